#!/usr/bin/python3
"""Builds the .deb with cpack from a configured and built tree, unpacks it with dpkg -x
into a throwaway root, and checks its control fields and its files.

Usage: test_deb_package.py BUILD/CPackConfig.cmake
"""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
APP_ID = "com.quillabront.desktop"
PACKAGE = "quillabront"
VERSION = "0.7.6"
ICON_SIZES = [16, 32, 48, 64, 128, 256]
HICOLOR = "usr/share/icons/hicolor"


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, text=True, **kw)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(args), done.returncode, done.stdout, done.stderr))
    return done.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


class DebPackage(unittest.TestCase):
    config = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quillabront-deb-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        run(["cpack", "-G", "DEB", "--config", cls.config, "-B", os.path.join(cls.work, "out")])
        cls.arch = run(["dpkg", "--print-architecture"]).strip()
        cls.debs = sorted(f for f in os.listdir(os.path.join(cls.work, "out")) if f.endswith(".deb"))
        cls.deb = os.path.join(cls.work, "out", "%s_%s_%s.deb" % (PACKAGE, VERSION, cls.arch))
        cls.root = os.path.join(cls.work, "root")
        if os.path.exists(cls.deb):
            run(["dpkg", "-x", cls.deb, cls.root])

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).strip()

    def test_one_package_named_after_name_version_and_architecture(self):
        self.assertEqual(self.debs, [os.path.basename(self.deb)])

    def test_control_fields(self):
        for name, expected in [("Package", PACKAGE), ("Version", VERSION), ("Architecture", self.arch),
                               ("Section", "games"), ("Priority", "optional"),
                               ("Homepage", "https://play.quillabront.com/")]:
            with self.subTest(field=name):
                self.assertEqual(self.field(name), expected)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        summary, *body = self.field("Description").splitlines()
        self.assertEqual(summary, "Desktop client of the online game Quillabront")
        self.assertTrue(body, "no long description")
        for line in body:
            self.assertRegex(line, r"^ \S.{0,78}$", "long description lines: one space, then at most 79 characters")
            self.assertNotEqual(line.strip(), summary)

    def test_depends_names_the_runtime_and_only_installed_runtime_packages(self):
        depends = {}
        for item in self.field("Depends").split(","):
            match = re.fullmatch(r"\s*([a-z0-9][a-z0-9+.-]*)(?:\s*\(([<>=]+)\s*([^)\s]+)\))?\s*", item)
            self.assertIsNotNone(match, "unexpected Depends item %r" % item)
            depends[match.group(1)] = (match.group(2), match.group(3))
        # The media plugins for the game's sound formats (Vorbis, Opus, MP3, AAC) are loaded
        # at run time, so no library link names them.
        for needed in ["libwebkitgtk-6.0-4", "libgtk-4-1", "libglib2.0-0", "libc6", "libstdc++6", "ca-certificates",
                       "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-libav"]:
            self.assertIn(needed, depends)
        for name, (relation, version) in depends.items():
            with self.subTest(package=name):
                self.assertFalse(name.endswith("-dev"), "a development package is not a runtime dependency")
                # This machine runs the client, so it has every package the client needs,
                # at a version that satisfies the relation.
                status = subprocess.run(["dpkg-query", "-W", "-f", "${Status} ${Version}", name],
                                        capture_output=True, text=True)
                self.assertTrue(status.stdout.startswith("install ok installed"), status.stdout + status.stderr)
                if relation:
                    installed = status.stdout.split()[-1]
                    self.assertEqual(subprocess.run(["dpkg", "--compare-versions", installed, relation, version])
                                     .returncode, 0, "%s %s %s %s" % (name, installed, relation, version))

    def test_file_list(self):
        found = set()
        for folder, _, files in os.walk(self.root):
            found.update(os.path.relpath(os.path.join(folder, f), self.root) for f in files)
        icons = ["%s/%dx%d/apps/%s.png" % (HICOLOR, s, s, APP_ID) for s in ICON_SIZES + [512]]
        expected = {"usr/bin/quillabront",
                    "usr/share/applications/%s.desktop" % APP_ID,
                    "usr/share/metainfo/%s.metainfo.xml" % APP_ID} | set(icons)
        self.assertEqual(found, expected)

    def test_owners_and_modes(self):
        listing = run(["dpkg-deb", "-c", self.deb]).splitlines()
        self.assertTrue(listing)
        for line in listing:
            mode, owner = line.split()[:2]
            path = line.split()[-1]
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                if mode.startswith("d") or path.endswith("/bin/quillabront"):
                    self.assertEqual(mode[1:], "rwxr-xr-x")
                else:
                    self.assertEqual(mode[1:], "rw-r--r--")

    def test_icons_are_the_artwork_at_their_folder_sizes(self):
        sources = {s: os.path.join(ROOT, "icons", "%dx%d.png" % (s, s)) for s in ICON_SIZES}
        sources[512] = os.path.join(ROOT, "icons", "icon.png")
        for size, source in sources.items():
            with self.subTest(size=size):
                installed = os.path.join(self.root, HICOLOR, "%dx%d" % (size, size), "apps", APP_ID + ".png")
                self.assertEqual(png_size(installed), (size, size))
                with open(installed, "rb") as a, open(source, "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_executable_is_stripped_and_finds_its_libraries(self):
        binary = os.path.join(self.root, "usr", "bin", "quillabront")
        sections = run(["readelf", "-S", "-W", binary])
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)
        self.assertNotIn("not found", run(["ldd", binary]))

    def test_desktop_entry_metainfo_and_icons_agree(self):
        desktop = os.path.join(self.root, "usr", "share", "applications", APP_ID + ".desktop")
        run(["desktop-file-validate", desktop])
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertEqual(section["Name"], "Quillabront")
        self.assertEqual(section["Categories"], "Game;")
        program = section["Exec"].split()[0]
        self.assertTrue(os.access(os.path.join(self.root, "usr", "bin", program), os.X_OK), program)
        self.assertEqual(section["Icon"], APP_ID)
        self.assertTrue(os.path.isfile(os.path.join(self.root, HICOLOR, "48x48", "apps", section["Icon"] + ".png")))

        metainfo = ET.parse(os.path.join(self.root, "usr", "share", "metainfo", APP_ID + ".metainfo.xml")).getroot()
        self.assertEqual(metainfo.get("type"), "desktop-application")
        self.assertEqual(metainfo.findtext("id"), APP_ID)
        self.assertEqual(metainfo.findtext("name"), section["Name"])
        self.assertEqual(metainfo.find("launchable[@type='desktop-id']").text, os.path.basename(desktop))
        self.assertEqual([r.get("version") for r in metainfo.iter("release")], [VERSION])
        self.assertEqual(metainfo.find("url[@type='homepage']").text, self.field("Homepage"))


def main():
    if len(sys.argv) != 2 or not os.path.isfile(sys.argv[1]):
        raise SystemExit("usage: %s BUILD/CPackConfig.cmake" % sys.argv[0])
    DebPackage.config = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
