#!/usr/bin/python3
"""The parts of the source tree and the includes that may run between them, as
docs/architecture.md draws them: the program sees only the shell's public headers, the
public headers see nothing else, the core sees no backend, the two backends do not see
each other and reach into the core only through its backend interface and its
page-policy, bridge and profile rules, and the libraries the generator links (common,
url, permissions) see nothing of the rest of the core. And the map's table names every
backend file.

Run: /usr/bin/python3 tests/layers/test_layers.py [source root]
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Where a quoted include is looked for after the including file's own folder: the
# include folders the build gives, in the order it gives them.
SEARCH = ["shell/include", "shell/core", "shell/gtk", "shell/win32", "src/main", "configuration/generator"]

# The backend interface: what the core asks of a backend, what it hands back, the guard
# every native callback runs under, and the single-instance rule each backend's claim
# follows.
BACKEND_INTERFACE = {"shell/core/loop/backend.hpp", "shell/core/loop/window_facts.hpp",
                     "shell/core/loop/callback_guard.hpp", "shell/core/loop/instance_claim.hpp"}

CORE_LIBRARIES = ["common", "url", "permissions"]
CORE_REST = ["loop", "bridge", "builtins", "page_policy", "profile"]
CORE = ["core/" + family for family in CORE_LIBRARIES + CORE_REST]

# part -> the parts its includes may reach (a part always reaches itself).
ALLOWED = {
    "program": {"public"},
    # The generator writes the permission tables, so it sees the libraries it links.
    "generator": {"public", "core/common", "core/url", "core/permissions"},
    "public": set(),
    "core/common": {"public"},
    "core/url": {"core/common", "public"},
    "core/permissions": {"core/url", "core/common", "public"},
    "gtk": {"public", "backend interface", "core/common", "core/bridge", "core/page_policy", "core/profile"},
    "win32": {"public", "backend interface", "core/common", "core/bridge", "core/page_policy", "core/profile"},
}
for family in CORE_REST:
    ALLOWED["core/" + family] = set(CORE) | {"public", "backend interface"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The map's table: a row per behaviour, its files by the part that holds them.
MAP = "docs/architecture.md"
BACKEND_COLUMNS = {"gtk": 2, "win32": 3}


def part_of(path):
    """The part a file belongs to, by its path from the source root; None: no part."""
    if path in BACKEND_INTERFACE:
        return "backend interface"
    for prefix, part in [("src/", "program"), ("configuration/generator/", "generator"),
                         ("shell/include/", "public"), ("shell/gtk/", "gtk"), ("shell/win32/", "win32")]:
        if path.startswith(prefix):
            return part
    for family in CORE_LIBRARIES + CORE_REST:
        if path.startswith("shell/core/%s/" % family):
            return "core/" + family
    return None


def resolve(root, including, name):
    """The file a quoted include names, from the source root, or None for one the tree
    does not hold (a generated or vendor header)."""
    for folder in [os.path.dirname(including)] + SEARCH:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def crossings(root):
    """(file, its part, included file, that file's part) for every include from one part
    into another."""
    for top in ["src", "configuration/generator", "shell"]:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith((".cpp", ".hpp", ".h", ".c")):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root)
                source = part_of(path)
                if source is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for name in INCLUDE.findall(text):
                    target_path = resolve(root, path, name)
                    target = part_of(target_path) if target_path else None
                    if target is not None and target != source:
                        yield path, source, target_path, target


def violations(root):
    """Every include that crosses from one part to a part it may not reach."""
    found = []
    for path, source, target_path, target in crossings(root):
        reach = ALLOWED["core/loop"] if source == "backend interface" else ALLOWED[source]
        if target not in reach:
            found.append("%s (%s) includes %s (%s)" % (path, source, target_path, target))
    return found


def map_mismatches(root):
    """Backend files the map's table does not name in its GTK and Windows columns."""
    with open(os.path.join(root, MAP), encoding="utf-8") as f:
        rows = [line for line in f.read().split("\n") if line.startswith("| ") and "`" in line]
    named = {side: set() for side in BACKEND_COLUMNS}
    for row in rows:
        cells = [cell.strip() for cell in row.strip().strip("|").split("|")]
        for side, column in BACKEND_COLUMNS.items():
            named[side] |= set(re.findall(r"`([A-Za-z0-9_]+)`", cells[column]))
    found = []
    for side in BACKEND_COLUMNS:
        folder = os.path.join(root, "shell", side)
        files = {name.rsplit(".", 1)[0] for name in os.listdir(folder) if name.endswith((".cpp", ".hpp"))}
        found += ["shell/%s/%s is not on the map" % (side, name) for name in sorted(files - named[side])]
    return found


class Layers(unittest.TestCase):
    def test_the_tree_keeps_to_its_layers(self):
        root = sys.argv[1] if len(sys.argv) > 1 else ROOT
        self.assertTrue(os.path.isdir(os.path.join(root, "shell", "core")), root)
        # The scan sees the crossings every build has, so an empty list means something.
        seen = {(source, target) for _, source, _, target in crossings(root)}
        for expected in [("program", "public"), ("gtk", "backend interface"), ("win32", "backend interface"),
                         ("core/loop", "public")]:
            self.assertIn(expected, seen)
        self.assertEqual(violations(root), [])

    def test_the_map_names_every_backend_file(self):
        root = sys.argv[1] if len(sys.argv) > 1 else ROOT
        self.assertEqual(map_mismatches(root), [])

    def test_each_forbidden_kind_of_include_is_found(self):
        tree = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, tree)
        files = {
            "shell/include/shell/app.hpp": '#include "loop/runtime.hpp"\n',
            "shell/core/loop/runtime.hpp": '#include "gtk_backend.hpp"\n#include "bridge/protocol.hpp"\n',
            "shell/core/loop/backend.hpp": '#include "shell/app.hpp"\n',
            "shell/core/bridge/protocol.hpp": "",
            "shell/core/url/url.cpp": '#include "loop/runtime.hpp"\n#include "common/base64.hpp"\n',
            "shell/core/common/base64.hpp": "",
            "shell/gtk/gtk_backend.hpp": '#include "win32_text.hpp"\n#include "loop/backend.hpp"\n'
                                         '#include "loop/runtime.hpp"\n#include <gtk/gtk.h>\n#include "WebKit.h"\n',
            "shell/win32/win32_text.hpp": "",
            "src/main/main.cpp": '#include "shell/app.hpp"\n#include "bridge/protocol.hpp"\n',
        }
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        self.assertEqual(sorted(violations(tree)), sorted([
            "shell/include/shell/app.hpp (public) includes shell/core/loop/runtime.hpp (core/loop)",
            "shell/core/loop/runtime.hpp (core/loop) includes shell/gtk/gtk_backend.hpp (gtk)",
            "shell/core/url/url.cpp (core/url) includes shell/core/loop/runtime.hpp (core/loop)",
            "shell/gtk/gtk_backend.hpp (gtk) includes shell/win32/win32_text.hpp (win32)",
            "shell/gtk/gtk_backend.hpp (gtk) includes shell/core/loop/runtime.hpp (core/loop)",
            "src/main/main.cpp (program) includes shell/core/bridge/protocol.hpp (core/bridge)",
        ]))


    def test_a_backend_file_off_the_map_is_found(self):
        tree = tempfile.mkdtemp(prefix="layers-map-")
        self.addCleanup(shutil.rmtree, tree)
        for path in ["shell/gtk/gtk_drops.cpp", "shell/gtk/gtk_drops.hpp", "shell/gtk/gtk_sound.cpp",
                     "shell/win32/win32_drops.cpp"]:
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            open(os.path.join(tree, path), "w").close()
        os.makedirs(os.path.join(tree, "docs"))
        with open(os.path.join(tree, MAP), "w") as f:
            f.write("| Behaviour | Core | GTK | Windows | Tests |\n|---|---|---|---|---|\n"
                    "| Drops | `drop_guard` | `gtk_drops` | `win32_drops` | e2e `gtk_sound` |\n")
        self.assertEqual(map_mismatches(tree), ["shell/gtk/gtk_sound is not on the map"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
