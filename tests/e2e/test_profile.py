#!/usr/bin/python3
"""The player's profile: the data and cache folders are private to the player's account,
a profile that cannot be used ends the start with one clear error and status 101, and a
damaged local-storage or cookie database loses none of the six kept keys."""

import contextlib
import json
import os
import re
import stat
import subprocess
import unittest

import harness

IDENTIFIER = "com.quillabront.desktop"
from harness import MIRRORED, backup_cookies, values_for
# GLib's word about a machine without a session bus, where it has one to say.
BARE_MACHINE_NOISE = re.compile(
    r"^\(quillabront:\d+\): [A-Za-z-]+-WARNING \*\*: [\d:.]+: Unable to acquire session bus")
# Mesa's own word when its shader cache, also under XDG_CACHE_HOME, cannot be made: it
# comes while GTK starts, before any code of the client's runs.
SHADER_CACHE_NOISE = re.compile(r"^Failed to create \S+ for shader cache \([^)]*\)---disabling\.$")
GARBAGE = b"\x9c not a database \xff\xfe" * 512


def js(value):
    return json.dumps(value)


def mirrored(storage):
    return {k: storage.get(k) for k in MIRRORED}


def folders(session):
    return (os.path.join(session.env["XDG_DATA_HOME"], IDENTIFIER),
            os.path.join(session.env["XDG_CACHE_HOME"], IDENTIFIER))


def entries(folder):
    """(path, lstat) of everything under folder, links not followed."""
    found = []
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            found.append((path, os.lstat(path)))
    return found


def local_storage_files(data_folder):
    return [path for path, st in entries(data_folder)
            if stat.S_ISREG(st.st_mode) and "localstorage" in path.lower()]


def overwrite(path):
    with open(path, "wb") as f:
        f.write(GARBAGE)


class Runs:
    """Starts of the client on one profile, each ended by closing its window."""

    def __init__(self, test):
        self.test = test
        self.session = harness.Session(test)
        self.site = self.session.site()
        self.loads = 0

    def start(self):
        self.client = self.session.start_client()
        self.window = self.session.main_window(timeout=60)
        self.loads += 1
        return self.site.wait_load(self.loads, timeout=60)

    def write(self, values):
        code = "".join("localStorage.setItem(%s, %s);" % (js(k), js(v)) for k, v in values.items())
        self.site.run_js(code + "true")
        # The driver may run its last command again in a fresh document; make that one harmless.
        self.site.run_js("true")

    def cookie(self):
        return self.site.run_js("document.cookie").get("result")

    def close(self):
        self.session.close_window(self.window)
        self.test.assertEqual(self.client.wait(timeout=30), 0)


class PrivateProfile(unittest.TestCase):
    def setUp(self):
        # The player's usual umask, whatever the test runner's is.
        previous = os.umask(0o022)
        self.addCleanup(os.umask, previous)

    def test_folders_and_everything_in_them_are_the_players_alone(self):
        runs = Runs(self)
        data, cache = folders(runs.session)
        # A data folder left by an older client, open to everyone.
        os.makedirs(os.path.join(data, "old", "deeper"))
        for folder in (data, os.path.join(data, "old"), os.path.join(data, "old", "deeper")):
            os.chmod(folder, 0o755)
        with open(os.path.join(data, "old", "deeper", "left-over"), "w") as f:
            f.write("x")
        os.chmod(os.path.join(data, "old", "deeper", "left-over"), 0o644)
        outside = os.path.join(runs.session.home, "outside.txt")
        with open(outside, "w") as f:
            f.write("not the profile's")
        os.chmod(outside, 0o644)
        os.symlink(outside, os.path.join(data, "old", "link"))

        runs.start()
        runs.write(values_for("private"))
        runs.site.run_js("localStorage.setItem('progress', 'level-7'); true")
        runs.close()

        for folder in (data, cache):
            self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700, folder)
        # Parents are the player's own, made as mkdir -p makes them under the player's umask.
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(cache)).st_mode), 0o755)
        found = entries(data) + entries(cache)
        self.assertTrue(any(p.endswith("cookies.sqlite") for p, _ in found), [p for p, _ in found])
        self.assertTrue(local_storage_files(data), "the engine wrote its local-storage database")
        readable = ["%s %o" % (path, stat.S_IMODE(st.st_mode)) for path, st in found
                    if not stat.S_ISLNK(st.st_mode) and st.st_mode & 0o077]
        self.assertEqual(readable, [], "nothing under the profile is open to group or others")
        self.assertEqual(stat.S_IMODE(os.stat(outside).st_mode), 0o644, "a link out of the folder is not followed")


class UnusableProfile(unittest.TestCase):
    def mount_read_only(self, folder, mode=0o755):
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, mode)
        subprocess.run(["mount", "--bind", folder, folder], check=True)
        self.mounts.callback(subprocess.run, ["umount", folder], check=False)
        subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)

    def fill(self, folder):
        """A tiny file system at folder, full to the last byte."""
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", folder], check=True)
        self.mounts.callback(subprocess.run, ["umount", folder], check=False)
        with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
            except OSError:
                pass

    def test_a_folder_that_cannot_be_used_ends_the_start_with_one_line_and_status_101(self):
        session = harness.Session(self)
        home = session.home
        blocker = os.path.join(home, "a-file")
        with open(blocker, "w") as f:
            f.write("in the way")
        data, cache = folders(session)
        # (what, environment changes, set-up, the folder named, the reason)
        cases = [
            ("data folder under a regular file", {"XDG_DATA_HOME": blocker}, None,
             "data folder", os.path.join(blocker, IDENTIFIER), "Not a directory"),
            ("cache folder under a regular file", {"XDG_CACHE_HOME": os.path.join(blocker, "cache")}, None,
             "cache folder", os.path.join(blocker, "cache", IDENTIFIER), "Not a directory"),
            # Already private: the write itself fails. Still open: making it private fails first.
            ("read-only data folder", {}, lambda: self.mount_read_only(data, 0o700),
             "data folder", data, "Read-only file system"),
            ("read-only cache folder", {}, lambda: self.mount_read_only(cache, 0o755),
             "cache folder", cache, "Read-only file system"),
            ("read-only home, no data folder yet", {"XDG_DATA_HOME": os.path.join(home, "ro", "share")},
             lambda: self.mount_read_only(os.path.join(home, "ro")),
             "data folder", os.path.join(home, "ro", "share", IDENTIFIER), "Read-only file system"),
            ("full disk under the cache folder", {"XDG_CACHE_HOME": os.path.join(home, "full")},
             lambda: self.fill(os.path.join(home, "full")),
             "cache folder", os.path.join(home, "full", IDENTIFIER), "No space left on device"),
            # Left by another account, or a run under sudo where this one is root.
            ("cache folder of another account", {"XDG_CACHE_HOME": os.path.join(home, "theirs")},
             lambda: given_away(os.path.join(home, "theirs", IDENTIFIER)),
             "cache folder", os.path.join(home, "theirs", IDENTIFIER), "it belongs to another user (uid 65534)"),
        ]
        base_env = dict(session.env)
        for what, env, prepare, role, folder, reason in cases:
            with self.subTest(what), contextlib.ExitStack() as self.mounts:
                if prepare:
                    prepare()
                session.env = dict(base_env, **env)
                client = session.start_client()
                self.assertEqual(client.wait(timeout=60), 101)
                lines = [line for line in session.stderr_text().splitlines()
                         if not BARE_MACHINE_NOISE.match(line) and not SHADER_CACHE_NOISE.match(line)]
                self.assertEqual(lines, ["Failed to setup app: error encountered during setup hook: "
                                         "cannot use the %s %s: %s" % (role, folder, reason)])
        session.env = base_env
        self.assertEqual(open(blocker).read(), "in the way", "the file in the way is left as it was")


def given_away(folder, uid=65534):
    os.makedirs(folder)
    os.chown(folder, uid, uid)


class DamagedStore(unittest.TestCase):
    def first_run(self, label, settle_ms=0):
        """A run in which the site writes its keys, then closes: the runs, the data folder
        and the keys written."""
        runs = Runs(self)
        data, _ = folders(runs.session)
        values = values_for(label)
        runs.start()
        runs.write(values)
        if settle_ms:
            runs.site.run_js("new Promise(function (done) { setTimeout(function () { done(true); }, %d); })"
                             % settle_ms)
        runs.close()
        return runs, data, values

    def test_a_damaged_local_storage_database_is_refilled_from_the_backups(self):
        runs, data, values = self.first_run("storage")
        damaged = local_storage_files(data)
        self.assertTrue(damaged, "the engine wrote its local-storage database")
        for path in damaged:
            overwrite(path)

        second = runs.start()
        self.assertEqual(mirrored(second["firstScriptSaw"]["storage"]), values, "back before the page's scripts")
        self.assertEqual(backup_cookies(second["cookie"]), values)
        self.assertIsNone(runs.client.popen.poll(), "the client still runs")
        runs.close()

    def test_a_damaged_cookie_database_loses_nothing_and_the_backups_come_back(self):
        runs, data, values = self.first_run("cookies", settle_ms=2000)
        overwrite(os.path.join(data, "cookies.sqlite"))

        second = runs.start()
        self.assertEqual(mirrored(second["storage"]), values, "local storage still holds the keys")
        # The site writes its keys again, as it does in play: the backups are written with them.
        again = values_for("again")
        runs.write(again)
        self.assertEqual(backup_cookies(runs.cookie()), again)
        runs.close()

        # And they are kept: a third start finds them on disk.
        third = runs.start()
        self.assertEqual(backup_cookies(third["cookie"]), again)
        self.assertEqual(mirrored(third["storage"]), again)
        runs.close()


if __name__ == "__main__":
    harness.main()
