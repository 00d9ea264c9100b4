#!/usr/bin/python3
"""The parts of the source tree and the includes that may run between them, as
docs/architecture.md draws them: the program sees only the shell's public headers, the
public headers see nothing else, the core sees no backend, the two backends do not see
each other and reach into the core only through its backend interface and its
page-policy, bridge and profile rules, and the libraries the generator links (common,
url, permissions) see nothing of the rest of the core. And the map's table names every
backend file, and the list of the backends' features (shell/features/features.hpp) holds:
each feature is defined by both backends in a file pair of one name, or by one backend
with a reason in its row, and each backend installs the list from one place. And state
lives with what it belongs to: no backend file keeps a variable for the whole process but
the few the process itself owns, and only the backend's own files see the backend class
and its window record.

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
SEARCH = ["shell/include", "shell/core", "shell/features", "shell/gtk", "shell/win32", "src/main",
          "configuration/generator"]

# The backend interface: what the core asks of a backend, what it hands back, the guard
# every native callback runs under, and the single-instance rule each backend's claim
# follows.
BACKEND_INTERFACE = {"shell/core/loop/backend.hpp", "shell/core/loop/window_facts.hpp",
                     "shell/core/loop/callback_guard.hpp", "shell/core/loop/instance_claim.hpp"}

CORE_LIBRARIES = ["common", "url", "permissions"]
CORE_REST = ["loop", "bridge", "builtins", "page_policy", "profile"]
CORE = ["core/" + family for family in CORE_LIBRARIES + CORE_REST]
PARTS = ["program", "generator", "public"] + CORE + ["backend interface", "features", "gtk", "win32"]

# What no drawing may allow: the program sees only the public headers, which see nothing;
# the core sees no backend nor their list of features; the libraries the generator links
# see only each other; the two backends do not see each other.
def forbidden(source, target):
    if source == "program":
        return target != "public"
    if source in ("public", "features"):
        return True
    if target in ("program", "generator"):
        return True
    if source.startswith("core/") or source in ("generator", "backend interface"):
        if target in ("gtk", "win32", "features"):
            return True
    if source in ("core/common", "core/url", "core/permissions"):
        return target not in ("public", "core/common", "core/url", "core/permissions")
    return source in ("gtk", "win32") and target in ("gtk", "win32")


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The map: its table of arrows (a part, the parts its includes may reach), and its table
# of behaviours, a row each, with its files by the part that holds them.
MAP = "docs/architecture.md"
BACKEND_COLUMNS = {"gtk": 2, "win32": 3}
CORE_COLUMN = 1


def map_tables(root):
    """The map's tables by the first cell of their header: lists of rows of cells."""
    with open(os.path.join(root, MAP), encoding="utf-8") as f:
        lines = f.read().split("\n")
    tables, current = {}, None
    for line in lines:
        if not line.startswith("|"):
            current = None
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if current is None:
            current = tables.setdefault(cells[0], [])
        elif not all(set(cell) <= set("-: ") for cell in cells):
            current.append(cells)
    return tables


def drawn_arrows(root):
    """part -> the parts the map lets its includes reach."""
    arrows = {}
    for cells in map_tables(root).get("Part", []):
        names = re.findall(r"`([^`]+)`", cells[0])
        if len(names) == 1:
            arrows[names[0]] = set(re.findall(r"`([^`]+)`", cells[-1]))
    return arrows


def arrow_mismatches(root):
    """What is wrong with the map's arrows themselves."""
    arrows = drawn_arrows(root)
    found = ["the map draws no arrows for %s" % part for part in PARTS if part not in arrows]
    for source, targets in sorted(arrows.items()):
        if source not in PARTS:
            found.append("the map draws an unknown part %s" % source)
        for target in sorted(targets):
            if target not in PARTS:
                found.append("the map draws %s -> an unknown part %s" % (source, target))
            elif forbidden(source, target):
                found.append("the map draws %s -> %s, which the layers forbid" % (source, target))
    return found


def part_of(path):
    """The part a file belongs to, by its path from the source root; None: no part."""
    if path in BACKEND_INTERFACE:
        return "backend interface"
    for prefix, part in [("src/", "program"), ("configuration/generator/", "generator"),
                         ("shell/include/", "public"), ("shell/features/", "features"), ("shell/gtk/", "gtk"),
                         ("shell/win32/", "win32")]:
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


def violations(root, arrows=None):
    """Every include that crosses from one part to a part the map draws no arrow to."""
    arrows = drawn_arrows(root) if arrows is None else arrows
    found = []
    for path, source, target_path, target in crossings(root):
        if target not in arrows.get(source, set()):
            found.append("%s (%s) includes %s (%s)" % (path, source, target_path, target))
    return found


def map_mismatches(root):
    """Backend files the map's table does not name in its GTK and Windows columns, and core
    files it names neither by name nor by their folder in its core column."""
    rows = map_tables(root).get("Behaviour", [])
    named = {side: set() for side in BACKEND_COLUMNS}
    core_named = set()
    for cells in rows:
        for side, column in BACKEND_COLUMNS.items():
            named[side] |= set(re.findall(r"`([A-Za-z0-9_]+)`", cells[column]))
        for name in re.findall(r"`([^`]+)`", cells[CORE_COLUMN]):
            core_named |= {name, name.split("/")[-1]}
    found = []
    for side in BACKEND_COLUMNS:
        folder = os.path.join(root, "shell", side)
        files = {name.rsplit(".", 1)[0] for name in os.listdir(folder) if name.endswith((".cpp", ".hpp"))}
        found += ["shell/%s/%s is not on the map" % (side, name) for name in sorted(files - named[side])]
    for family in CORE_LIBRARIES + CORE_REST:
        folder = os.path.join(root, "shell", "core", family)
        if not os.path.isdir(folder):
            continue
        for name in sorted({n.rsplit(".", 1)[0] for n in os.listdir(folder) if n.endswith((".cpp", ".hpp"))}):
            if not {family + "/", family + "/" + name, name} & core_named:
                found.append("shell/core/%s/%s is not on the map" % (family, name))
    return found


# The list of the backends' features.
FEATURES = "shell/features/features.hpp"
# Each list and the call that installs it.
LISTS = {"SHELL_PROCESS_FEATURES": "install_process_features", "SHELL_ENGINE_FEATURES": "install_engine_features",
         "SHELL_WINDOW_FEATURES": "install_window_features"}
ROW = re.compile(r'X\(\s*(\w+)\s*,\s*(\w+)\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\)')
DEFINITION = re.compile(r"^void shell::feature::(\w+)\(", re.M)


def feature_rows(root):
    """(call, engines, reason, list) for each row of the feature lists, in their order."""
    with open(os.path.join(root, FEATURES), encoding="utf-8") as f:
        text = f.read()
    # One logical line per macro: the continuations and the comments go.
    text = re.sub(r"/\*.*?\*/", "", text.replace("\\\n", " "), flags=re.S)
    rows = []
    for line in text.split("\n"):
        for name in LISTS:
            if line.startswith("#define %s(X)" % name):
                for call, engines, strings in ROW.findall(line):
                    rows.append((call, engines, "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', strings)), name))
    return rows


def backend_sources(root, side):
    folder = os.path.join(root, "shell", side)
    for name in sorted(os.listdir(folder)):
        if name.endswith((".cpp", ".hpp")):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                yield name, f.read()


def feature_mismatches(root):
    """Where the backends and the list of features disagree."""
    rows = feature_rows(root)
    found = []
    if not rows:
        return ["%s lists no feature" % FEATURES]
    listed = {row[0] for row in rows}
    defined = {side: {} for side in BACKEND_COLUMNS}
    for side in BACKEND_COLUMNS:
        installs = {installer: [] for installer in LISTS.values()}
        for name, text in backend_sources(root, side):
            for call in DEFINITION.findall(text):
                defined[side].setdefault(call, []).append(name)
            for installer in LISTS.values():
                if re.search(r"\b%s<feature::engines::%s>\(" % (installer, side), text):
                    installs[installer].append(name)
            # A feature is installed through the list, never called on its own.
            for call in listed:
                if re.search(r"\bfeature::%s\((?!const setup&|engine_options&|process_options&)" % call, text):
                    found.append("shell/%s/%s calls feature::%s itself" % (side, name, call))
        for name, installer in LISTS.items():
            files = installs[installer]
            needed = any(row[3] == name and row[1] in ("both", side) for row in rows)
            if len(files) != (1 if needed else 0) and (needed or files):
                found.append("shell/%s installs %s from %s, not from one place" % (side, installer, files or "nowhere"))
        for call in sorted(set(defined[side]) - listed):
            found.append("shell/%s defines feature::%s, which the list does not hold" % (side, call))
    for call, engines, reason, _ in rows:
        sides = list(BACKEND_COLUMNS) if engines == "both" else [engines]
        if engines != "both" and engines not in BACKEND_COLUMNS:
            found.append("%s is for no known engine (%s)" % (call, engines))
            continue
        if (engines == "both") == bool(reason.strip()):
            found.append("%s: %s" % (call, "a feature of both engines needs no reason" if engines == "both"
                                     else "a feature of one engine says why"))
        for side in BACKEND_COLUMNS:
            files = defined[side].get(call, [])
            if side in sides and len(files) != 1:
                found.append("shell/%s defines feature::%s in %s" % (side, call, files or "no file"))
            if side not in sides and files:
                found.append("shell/%s defines feature::%s, listed for %s only" % (side, call, engines))
        if engines == "both":
            stems = {side: [name.split("_", 1)[1].rsplit(".", 1)[0] for name in defined[side].get(call, [])]
                     for side in BACKEND_COLUMNS}
            if all(len(names) == 1 for names in stems.values()) and stems["gtk"] != stems["win32"]:
                found.append("feature::%s is not a file pair: gtk_%s and win32_%s" % (call, stems["gtk"][0],
                                                                                     stems["win32"][0]))
    return found


# What a backend may keep for the whole process, by file and name, and why: each belongs
# to the process, never to one window. Anything else a window's or a web view's feature
# keeps lives with its window (on the widget, in win32_window_state) or in its handlers.
PROCESS_WIDE = {
    ("gtk", "gtk_profile.cpp", "player_umask"): "the umask is the process's; the profile's replaces it once",
    ("gtk", "gtk_support_log.cpp", "started"): "one support log for the process",
    ("win32", "win32_support_log.cpp", "started"): "one support log for the process",
    ("win32", "win32_dpi.cpp", "once"): "the process's DPI awareness is set once and cannot change",
}
# A variable with static storage, at a namespace's level or `static` in a function or a
# class: its type and name, up to its initializer or its end. A function's declaration
# has a parenthesis before any `=`; a constant holds no state.
NAMESPACE_VARIABLE = re.compile(r"^(?:static\s+|inline\s+)*(?!(?:const|constexpr|using|namespace|return|typedef|"
                                r"extern|template|class|struct|enum|union|friend|delete|goto)\b)"
                                r"[A-Za-z_][\w:<>,\t *&]*?[\t *&>](\w+)[\t ]*(?:=[^;]*|\{[^;]*\})?;", re.M)
STATIC_VARIABLE = re.compile(r"^[ \t]+static\s+(?!(?:const|constexpr|inline\s+constexpr)\b)"
                             r"[A-Za-z_][\w:<>,\t *&]*?[\t *&>](\w+)[\t ]*(?:=|;|\{)", re.M)
# The backend's own files: the loop, the native window, the web view, the facts; only
# they see the backend class and its window record.
OWN_FILES = {"backend", "window", "webview", "window_facts"}


def code_of(text):
    """The text without its comments and strings, so that neither is read as code."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', text)


def kept_state(root):
    """Variables the backends keep for the whole process, and what is wrong with them."""
    found = []
    for side in BACKEND_COLUMNS:
        for name, text in backend_sources(root, side):
            code = code_of(text)
            # A namespace's level: the lines outside a function's or a class's braces. A
            # namespace's own braces count for nothing.
            outer, depth = [], 0
            for line in code.split("\n"):
                if depth == 0:
                    outer.append(line)
                    if re.match(r"\s*(?:inline\s+)?namespace\b[^;{]*\{\s*$", line) or re.match(r"\s*\}\s*$", line):
                        continue
                depth = max(0, depth + line.count("{") - line.count("}"))
            matches = list(NAMESPACE_VARIABLE.finditer("\n".join(outer))) + list(STATIC_VARIABLE.finditer(code))
            # A constant, however it is spelled, holds no state.
            variables = {m.group(1) for m in matches if not re.search(r"\bconstexpr\b", m.group(0))
                         and not re.match(r"\s*(?:(?:static|inline)\s+)*const\b", m.group(0))}
            for variable in sorted(variables):
                if (side, name, variable) not in PROCESS_WIDE:
                    found.append("shell/%s/%s keeps %s for the whole process" % (side, name, variable))
    return found


def backend_class_readers(root):
    """Backend files outside the backend's own that see its class or its window record."""
    found = []
    for side in BACKEND_COLUMNS:
        for name, text in backend_sources(root, side):
            own = name.split("_", 1)[1].rsplit(".", 1)[0] in OWN_FILES
            if not own and re.search(r'#\s*include\s+"%s_backend\.hpp"' % side, text):
                found.append("shell/%s/%s sees the backend class" % (side, name))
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
        self.assertEqual(arrow_mismatches(root), [])
        self.assertEqual(violations(root), [])

    def test_the_map_names_every_backend_file(self):
        root = sys.argv[1] if len(sys.argv) > 1 else ROOT
        self.assertEqual(map_mismatches(root), [])

    def test_each_feature_is_declared_once_and_installed_from_one_place(self):
        root = sys.argv[1] if len(sys.argv) > 1 else ROOT
        # The list is read, or an empty check would pass.
        self.assertIn(("carry_page_calls", "both", "", "SHELL_WINDOW_FEATURES"), feature_rows(root))
        self.assertEqual(feature_mismatches(root), [])

    def test_each_way_a_backend_strays_from_the_list_is_found(self):
        tree = tempfile.mkdtemp(prefix="layers-features-")
        self.addCleanup(shutil.rmtree, tree)
        files = {
            FEATURES: "#define SHELL_ENGINE_FEATURES(X) \\\n    X(sound, both, \"\")\n"
                      "#define SHELL_WINDOW_FEATURES(X) \\\n"
                      "    /* the bridge */ X(bridge, both, \"\") \\\n"
                      "    X(chrome, win32, \"only WebView2 \" \\\n      \"has one\") \\\n"
                      "    X(drops, both, \"\") X(keys, gtk, \"\") X(zoom, both, \"a reason\") X(menus, both, \"\")\n",
            # sound: a pair of other names; bridge: a pair; drops: missing on Windows; menus:
            # defined twice on GTK; keys: no reason, and defined on Windows too.
            "shell/gtk/gtk_sound.cpp": "void shell::feature::sound(engine_options& options) {}\n",
            "shell/win32/win32_options.cpp": "void shell::feature::sound(engine_options& options) {}\n",
            "shell/gtk/gtk_bridge.cpp": "void shell::feature::bridge(const setup& on) {}\n",
            "shell/win32/win32_bridge.cpp": "void shell::feature::bridge(const setup& on) {}\n"
                                            "void shell::feature::chrome(const setup& on) {}\n",
            "shell/gtk/gtk_drops.cpp": "void shell::feature::drops(const setup& on) {}\n"
                                       "void shell::feature::keys(const setup& on) {}\n",
            "shell/win32/win32_keys.cpp": "void shell::feature::keys(const setup& on) {}\n"
                                          "void shell::feature::zoom(const setup& on) {}\n"
                                          "void shell::feature::menus(const setup& on) {}\n"
                                          "void shell::feature::gone(const setup& on) {}\n",
            "shell/gtk/gtk_zoom.cpp": "void shell::feature::zoom(const setup& on) {}\n"
                                      "void shell::feature::menus(const setup& on) {}\n",
            "shell/gtk/gtk_menus.cpp": "void shell::feature::menus(const setup& on) {}\n",
            # GTK installs its window features from two places and calls one feature itself.
            "shell/gtk/gtk_window.cpp": "feature::install_engine_features<feature::engines::gtk>(options);\n"
                                        "feature::install_window_features<feature::engines::gtk>(s);\n",
            "shell/gtk/gtk_webview.cpp": "feature::install_window_features<feature::engines::gtk>(s);\n"
                                         "feature::drops(s);\n",
            "shell/win32/win32_webview.cpp": "feature::install_engine_features<feature::engines::win32>(o);\n"
                                             "feature::install_window_features<feature::engines::win32>(s);\n",
        }
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        self.assertEqual([row[:2] for row in feature_rows(tree)],
                         [("sound", "both"), ("bridge", "both"), ("chrome", "win32"), ("drops", "both"),
                          ("keys", "gtk"), ("zoom", "both"), ("menus", "both")])
        self.assertEqual(feature_rows(tree)[2][2], "only WebView2 has one")
        self.assertEqual(sorted(feature_mismatches(tree)), sorted([
            "shell/gtk/gtk_webview.cpp calls feature::drops itself",
            "shell/gtk installs install_window_features from ['gtk_webview.cpp', 'gtk_window.cpp'], not from one place",
            "shell/win32 defines feature::gone, which the list does not hold",
            "feature::sound is not a file pair: gtk_sound and win32_options",
            "shell/win32 defines feature::drops in no file",
            "keys: a feature of one engine says why",
            "shell/win32 defines feature::keys, listed for gtk only",
            "zoom: a feature of both engines needs no reason",
            "feature::zoom is not a file pair: gtk_zoom and win32_keys",
            "shell/gtk defines feature::menus in ['gtk_menus.cpp', 'gtk_zoom.cpp']",
        ]))

    def test_state_lives_with_what_it_belongs_to(self):
        root = sys.argv[1] if len(sys.argv) > 1 else ROOT
        self.assertEqual(kept_state(root), [])
        self.assertEqual(backend_class_readers(root), [])

    def test_state_kept_for_the_whole_process_is_found(self):
        tree = tempfile.mkdtemp(prefix="layers-state-")
        self.addCleanup(shutil.rmtree, tree)
        files = {
            "shell/win32/win32_zoom.cpp":
                "namespace shell::win32 {\nnamespace {\n// kept for every window\n"
                "std::map<HWND, double> kept_zoom;\nconstexpr double step = 0.1;\nconst wchar_t* const name = L\"x\";\n"
                "class zoom_keeper {\n    double level_ = 1.0;\n    static std::vector<HWND> windows_;\n};\n"
                "void remember(HWND window);\n} // namespace\n"
                "std::map<UINT_PTR, int>& hang_timers() {\n    static std::map<UINT_PTR, int> timers;\n"
                "    static const char tag = 0;\n    std::string local = \"static int x;\";\n    return timers;\n}\n"
                "} // namespace shell::win32\n",
            "shell/win32/win32_dpi.cpp": "void aware() {\n    static std::once_flag once;\n}\n",
            "shell/gtk/gtk_offline_page.cpp":
                "namespace shell::gtk {\nstatic GHashTable* pending_retries = nullptr;\n"
                "static gboolean retry_now(gpointer data) {\n    return FALSE;\n}\n"
                "gtk_backend::gtk_backend() = default;\n} // namespace shell::gtk\n",
            "shell/gtk/gtk_webview.cpp": '#include "gtk_backend.hpp"\n',
            "shell/gtk/gtk_downloads.cpp": '#include "gtk_downloads.hpp"\n#include "gtk_backend.hpp"\n',
            "shell/win32/win32_crash_recovery.cpp": '#include "win32_backend.hpp"\n',
        }
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(text)
        self.assertEqual(sorted(kept_state(tree)), sorted([
            "shell/win32/win32_zoom.cpp keeps kept_zoom for the whole process",
            "shell/win32/win32_zoom.cpp keeps windows_ for the whole process",
            "shell/win32/win32_zoom.cpp keeps timers for the whole process",
            "shell/gtk/gtk_offline_page.cpp keeps pending_retries for the whole process",
        ]))
        self.assertEqual(sorted(backend_class_readers(tree)), [
            "shell/gtk/gtk_downloads.cpp sees the backend class",
            "shell/win32/win32_crash_recovery.cpp sees the backend class",
        ])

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
        self.assertEqual(sorted(violations(tree, drawn_arrows(ROOT))), sorted([
            "shell/include/shell/app.hpp (public) includes shell/core/loop/runtime.hpp (core/loop)",
            "shell/core/loop/runtime.hpp (core/loop) includes shell/gtk/gtk_backend.hpp (gtk)",
            "shell/core/url/url.cpp (core/url) includes shell/core/loop/runtime.hpp (core/loop)",
            "shell/gtk/gtk_backend.hpp (gtk) includes shell/win32/win32_text.hpp (win32)",
            "shell/gtk/gtk_backend.hpp (gtk) includes shell/core/loop/runtime.hpp (core/loop)",
            "src/main/main.cpp (program) includes shell/core/bridge/protocol.hpp (core/bridge)",
        ]))


    def test_an_arrow_that_breaks_the_layers_is_found(self):
        tree = tempfile.mkdtemp(prefix="layers-arrows-")
        self.addCleanup(shutil.rmtree, tree)
        os.makedirs(os.path.join(tree, "docs"))
        rows = {part: "`public`" for part in PARTS}
        rows.update({"public": "nothing", "program": "`public`, `core/loop`", "core/loop": "`public`, `gtk`",
                     "core/url": "`core/profile`", "gtk": "`win32`, `features`", "features": "`public`",
                     "core/bridge": "`public`, `core/elsewhere`"})
        del rows["win32"]
        with open(os.path.join(tree, MAP), "w") as f:
            f.write("| Part | Holds | May include |\n|---|---|---|\n")
            f.write("".join("| `%s` | somewhere | %s |\n" % item for item in rows.items()))
        self.assertEqual(drawn_arrows(tree)["public"], set())
        self.assertEqual(sorted(arrow_mismatches(tree)), sorted([
            "the map draws no arrows for win32",
            "the map draws program -> core/loop, which the layers forbid",
            "the map draws core/loop -> gtk, which the layers forbid",
            "the map draws core/url -> core/profile, which the layers forbid",
            "the map draws gtk -> win32, which the layers forbid",
            "the map draws features -> public, which the layers forbid",
            "the map draws core/bridge -> an unknown part core/elsewhere",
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
