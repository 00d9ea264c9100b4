#!/usr/bin/python3
"""The client as the .deb installs it: started from the installed desktop entry's command,
it opens its window on the game site (the local stand-in) and ends cleanly.

Run by packaging/test_deb_install.sh after apt-get has installed the package; needs
root, like the end-to-end tests whose harness it uses.
"""

import configparser
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
import harness  # noqa: E402

APP_ID = "com.quillabront.desktop"
DESKTOP_ENTRY = "/usr/share/applications/%s.desktop" % APP_ID


def desktop_command():
    """The installed desktop entry's program, looked up on PATH as a launcher does."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    if not entry.read(DESKTOP_ENTRY, encoding="utf-8"):
        raise AssertionError("no desktop entry at %s" % DESKTOP_ENTRY)
    return shutil.which(entry["Desktop Entry"]["Exec"].split()[0], path="/usr/bin:/bin")


class InstalledClient(unittest.TestCase):
    def test_the_desktop_entry_starts_the_installed_client_on_the_game_site(self):
        self.assertEqual(desktop_command(), "/usr/bin/quillabront")
        self.assertEqual(harness.CLIENT, "/usr/bin/quillabront", "set QUILLABRONT_CLIENT=/usr/bin/quillabront")

        session = harness.Session(self)
        site = session.site()
        client = session.start_client()
        self.assertEqual(os.readlink("/proc/%d/exe" % client.pid), "/usr/bin/quillabront")
        window = session.main_window()
        first = site.wait_load()
        self.assertEqual(first["href"], "https://play.quillabront.com/")
        self.assertEqual(first["shell"], "object")
        self.assertEqual(session.title(window), "Quillabront")

        session.close_window(window)
        self.assertEqual(client.wait(timeout=20), 0, session.stderr_text())


if __name__ == "__main__":
    harness.main()
