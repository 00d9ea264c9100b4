#!/usr/bin/python3
"""Builds the Windows installer with cpack from the cross build and runs it under Wine
in a throwaway prefix: a silent install, then a silent uninstall that must leave the
player's data folder alone.

Usage: test_nsis_installer.py BUILD-WINDOWS/CPackConfig.cmake
Exits with 77 (skipped) when wine or makensis is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import pefile

APP_ID = "com.quillabront.desktop"
INSTALLER = "quillabront-0.7.6-win64.exe"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\" + APP_ID
SKIPPED = 77


def run(args, env=None, timeout=600):
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(args), done.returncode, done.stdout, done.stderr))
    return done.stdout


class Installer(unittest.TestCase):
    config = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quillabront-nsis-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        out = os.path.join(cls.work, "out")
        run(["cpack", "-G", "NSIS", "--config", cls.config, "-B", out])
        cls.installer = os.path.join(out, INSTALLER)
        cls.staged = os.path.join(out, "_CPack_Packages", "win64", "NSIS", INSTALLER[:-len(".exe")])

        cls.env = dict(os.environ, WINEPREFIX=os.path.join(cls.work, "prefix"), WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
        cls.env.pop("DISPLAY", None)
        cls.addClassCleanup(subprocess.run, ["wineserver", "-k"], env=cls.env, capture_output=True)
        cls.wine(["wineboot", "-i"])
        cls.drive_c = os.path.join(cls.env["WINEPREFIX"], "drive_c")
        cls.program_dir = os.path.join(cls.drive_c, "Program Files", "Quillabront")
        cls.shortcut_dir = os.path.join(cls.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                        "Programs", "Quillabront")
        local = cls.wine(["wine", "cmd", "/c", "echo", "%LOCALAPPDATA%"]).strip()
        cls.data_dir = os.path.join(cls.wine(["winepath", "-u", local]).strip(), APP_ID)

    @classmethod
    def wine(cls, args):
        # Installers hand work to child processes; wineserver -w waits for all of them.
        out = run(args, env=cls.env)
        run(["wineserver", "-w"], env=cls.env)
        return out

    def installed_files(self):
        found = set()
        for folder, _, files in os.walk(self.program_dir):
            found.update(os.path.relpath(os.path.join(folder, f), self.program_dir).replace(os.sep, "/")
                         for f in files)
        return found

    def registry(self, key):
        done = subprocess.run(["wine", "reg", "query", key], env=self.env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else None

    def test_install_then_uninstall_keeps_the_players_data(self):
        installer = pefile.PE(self.installer, fast_load=True)
        self.assertEqual(installer.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])

        # What the client would have written in an earlier run.
        profile = os.path.join(self.data_dir, "EBWebView", "Default", "Local Storage", "leveldb")
        os.makedirs(profile)
        marker = os.path.join(profile, "000003.log")
        with open(marker, "w") as f:
            f.write("playerId=1234")

        self.wine(["wine", self.installer, "/S"])
        self.assertEqual(self.installed_files(), {"Uninstall.exe", "bin/quillabront.exe", "bin/WebView2Loader.dll"})
        for name in ["quillabront.exe", "WebView2Loader.dll"]:
            with open(os.path.join(self.program_dir, "bin", name), "rb") as a, \
                    open(os.path.join(self.staged, "bin", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        shortcut = os.path.join(self.shortcut_dir, "Quillabront.lnk")
        with open(shortcut, "rb") as f:
            link = f.read()
        self.assertTrue(b"quillabront.exe" in link or "quillabront.exe".encode("utf-16-le") in link,
                        "the Start menu shortcut does not lead to quillabront.exe")
        entry = self.registry(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no Add/Remove Programs entry")
        self.assertRegex(entry, r"DisplayName\s+REG_SZ\s+Quillabront\n")
        self.assertRegex(entry, r"DisplayVersion\s+REG_SZ\s+0\.7\.6\n")

        self.wine(["wine", os.path.join(self.program_dir, "Uninstall.exe"), "/S"])
        self.assertFalse(os.path.exists(self.program_dir))
        self.assertFalse(os.path.exists(self.shortcut_dir))
        self.assertIsNone(self.registry(UNINSTALL_KEY))
        with open(marker) as f:
            self.assertEqual(f.read(), "playerId=1234", "the uninstaller touched the player's data")


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: %s BUILD-WINDOWS/CPackConfig.cmake" % sys.argv[0])
    if not os.path.isfile(sys.argv[1]):
        raise SystemExit("%s: no such file; configure the Windows build first (cmake --preset windows)" % sys.argv[1])
    missing = [tool for tool in ["wine", "wineserver", "makensis"] if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        sys.exit(SKIPPED)
    Installer.config = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
