#!/usr/bin/python3
"""The engine's profile in the data folder: a cookie database that is no database is set
aside with its journals before the engine opens it, as on Linux; a database is left alone;
a journal beside no database is removed."""

import glob
import os

import harness

SQLITE = b"SQLite format 3\0" + b"\1" * 84
PROFILE = ("EBWebView", "Default")


def data_folder():
    """The client's data folder in the session's prefix, made when no client has run yet."""
    local = [p for p in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local"))
             if os.sep + "Public" + os.sep not in p]
    folder = os.path.join(local[0], "com.quillabront.desktop")
    os.makedirs(folder, exist_ok=True)
    return folder


class Profile(harness.WineTest):
    def test_a_damaged_cookie_database_is_set_aside_before_the_engine_opens_it(self):
        # (where the engine keeps it, what the folder holds before, what it holds after, a line told)
        network = PROFILE + ("Network",)
        cases = [
            ("a damaged one", network, {"Cookies": b"garbage", "Cookies-journal": b"log"},
             {"Cookies.damaged": b"garbage", "Cookies.damaged-journal": b"log"}, True),
            ("a damaged one where older engines kept it", PROFILE, {"Cookies": b"not sqlite"},
             {"Cookies.damaged": b"not sqlite"}, True),
            ("a database", network, {"Cookies": SQLITE, "Cookies-journal": b"log"},
             {"Cookies": SQLITE, "Cookies-journal": b"log"}, False),
            ("a journal beside no database", network, {"Cookies-wal": b"log"}, {}, False),
            ("a damaged one replaces an earlier damaged set", network,
             {"Cookies": b"new garbage", "Cookies.damaged": b"old", "Cookies.damaged-wal": b"old log"},
             {"Cookies.damaged": b"new garbage"}, True),
        ]
        for what, where, before, after, told in cases:
            with self.subTest(what):
                folder = os.path.join(data_folder(), *where)
                os.makedirs(folder, exist_ok=True)
                for name in os.listdir(folder):
                    if name.startswith("Cookies"):
                        os.remove(os.path.join(folder, name))
                for name, content in before.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(content)
                client, hwnd = self.start_shown()
                self.assertTrue(self.probe.ask(op="close", hwnd=hwnd)["ok"])
                status, lines = client.wait_exit()
                found = {}
                for name in os.listdir(folder):
                    if name.startswith("Cookies"):
                        with open(os.path.join(folder, name), "rb") as f:
                            found[name] = f.read()
                self.assertEqual(found, after)
                self.assertEqual(status, 0)
                expected = [line for line in lines if "could not be read; moved it aside" in line]
                self.assertEqual(len(expected), 1 if told else 0, lines)
                self.assertEqual(lines, expected, "nothing else is said")


if __name__ == "__main__":
    harness.main()
