#!/usr/bin/python3
"""Downloads (DownloadStarting): into the player's Downloads folder, never over a file
already there nor over another download's in flight (whatever the case of its name), with
no engine flyout; a bar in the window names the file, or says why it cannot be saved;
another site's file is not saved; the support log says so without the address's query."""

import os
import re

import harness
from harness import GAME, wait_until, wine_path

class Downloads(harness.WineTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.downloads = harness.own_downloads_folder()

    @classmethod
    def tearDownClass(cls):
        harness.release_downloads_folder(cls.downloads)
        super().tearDownClass()

    def download(self, client, hwnd, **command):
        after = client.last_n()
        self.probe.send(hwnd, op="download", **command)
        return client.wait_entry("download saved", after=after, timeout=10) if "expect_cancel" not in command else None

    def notice_texts(self, hwnd):
        return [c["text"] for c in self.probe.ask(op="texts", hwnd=hwnd)["controls"]]

    def test_files_land_in_downloads_under_new_names(self):
        client, hwnd = self.start_shown()
        # (the server's name, the content, the name the file gets)
        cases = [
            ("map.png", "first map", "map.png"),
            ("map.png", "second map", "map (2).png"),
            ("map.png", "third map", "map (3).png"),
            ("save:game?.dat", "a save", "save_game_.dat"),
        ]
        for number, (name, content, saved_as) in enumerate(cases):
            with self.subTest(name=name, number=number):
                saved = self.download(client, hwnd, uri=GAME + "files/%d?token=secret%d" % (number, number),
                                      name=name, content=content)
                self.assertTrue(saved["written"], saved)
                self.assertFalse(saved["overwrote"], "never over a file already there")
                self.assertFalse(saved["download_dialog"], "no engine flyout over the game")
                self.assertEqual(saved["path"], wine_path(os.path.join(self.downloads, saved_as)))
                with open(os.path.join(self.downloads, saved_as), encoding="utf-8") as f:
                    self.assertEqual(f.read(), content)
                # The folder by its own name, as the player knows it.
                wait_until(lambda: "Saved %s in %s" % (saved_as, os.path.basename(self.downloads))
                           in self.notice_texts(hwnd), "the bar to name the file and its folder")
        with self.subTest("the bar's button shows the file in Explorer"):
            after = client.last_n()
            self.assertTrue(self.probe.ask(op="click", hwnd=hwnd, text="Open folder")["ok"])
            shown = client.wait_entry(harness.SHELL_EXECUTE, after=after)
            self.assertEqual(shown["file"], "explorer.exe")
            self.assertIn(wine_path(os.path.join(self.downloads, "save_game_.dat")), shown["parameters"])
        after = client.last_n()
        self.probe.send(hwnd, op="frame", name="ad", source="https://ads.example/frame.html")
        client.wait_entry("frame", after=after)
        # (what starts it, the file's address, whether it is saved)
        cases = [
            ("another site's frame goes to its file", {"frame": "ad", "uri": "https://ads.example/prize.exe"}, False),
            ("a file another site's script made", {"uri": "blob:https://ads.example/0f1e2d"}, False),
            ("a frame goes to a file of the game site", {"frame": "ad", "uri": GAME + "files/level.zip"}, True),
            ("the game's page links to a file elsewhere", {"uri": "https://cdn.example/replay.bin"}, True),
        ]
        for what, command, saved in cases:
            with self.subTest(what):
                name = what.replace(" ", "-").replace("'", "") + ".bin"
                after = client.last_n()
                self.probe.send(hwnd, op="download", name=name, content="x", **command)
                client.wait_entry("download saved" if saved else "download cancelled", after=after, timeout=10)
                self.assertEqual(os.path.exists(os.path.join(self.downloads, name)), saved)
        self.close(client, hwnd)
        log = harness.support_log_text()
        self.assertRegex(log, r"(?m)^\S+Z download saved %sfiles/1 as map \(2\)\.png in %s$"
                         % (re.escape(GAME), re.escape(wine_path(self.downloads))))
        self.assertRegex(log, r"(?m)^\S+Z download refused https://ads\.example/prize\.exe: made by a frame of another site$")
        self.assertNotIn("secret", log, "no address's query in the log")

    def test_downloads_at_once_never_share_a_file(self):
        client, hwnd = self.start_shown()
        # Held in flight together: every name is chosen before any file is written. The
        # folder ignores case, as Windows' do: Map.png and map.png are one file there.
        # (the server's name, the content, the name the file gets)
        cases = [
            ("Level.dat", "first", "Level.dat"),
            ("level.dat", "second", "level (2).dat"),
            ("LEVEL.DAT", "third", "LEVEL (3).DAT"),
            ("replay.bin", "fourth", "replay.bin"),
            ("replay.bin", "fifth", "replay (2).bin"),
        ]
        after = client.last_n()
        for number, (name, content, _) in enumerate(cases):
            self.probe.send(hwnd, op="download", uri=GAME + "together/%d" % number, name=name, content=content,
                            hold=True)
        wait_until(lambda: len([e for e in client.entries("download held") if e["n"] > after]) == len(cases),
                   "every download to be in flight")
        self.probe.send(hwnd, op="finish_downloads")
        saved = wait_until(lambda: (lambda found: found if len(found) == len(cases) else None)(
            [e for e in client.entries("download saved") if e["n"] > after]), "every download to be written")
        by_uri = {e["uri"]: e for e in saved}
        for number, (name, content, saved_as) in enumerate(cases):
            with self.subTest(name=name, number=number):
                entry = by_uri[GAME + "together/%d" % number]
                self.assertEqual(entry["path"], wine_path(os.path.join(self.downloads, saved_as)))
                self.assertFalse(entry["overwrote"], "never over another download's file")
                with open(os.path.join(self.downloads, saved_as), encoding="utf-8") as f:
                    self.assertEqual(f.read(), content)
        self.close(client, hwnd)

    def test_a_download_that_does_not_finish_says_so_and_frees_its_name(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="download", uri=GAME + "files/broken.zip?token=secret", name="broken.zip",
                        content="x", network_fails=True)
        client.wait_entry("download interrupted", after=after, timeout=10)
        wait_until(lambda: "The download of broken.zip did not finish: the network failed" in self.notice_texts(hwnd),
                   "the bar to say it did not finish, and why")
        self.assertNotIn("Open folder", self.notice_texts(hwnd), "no file to show")
        self.assertFalse(os.path.exists(os.path.join(self.downloads, "broken.zip")))
        # The name it held is free again: the next download of it takes it.
        saved = self.download(client, hwnd, uri=GAME + "files/broken.zip", name="broken.zip", content="whole")
        self.assertEqual(saved["path"], wine_path(os.path.join(self.downloads, "broken.zip")))
        self.close(client, hwnd)
        log = harness.support_log_text()
        self.assertRegex(log, r"(?m)^\S+Z download failed %sfiles/broken\.zip: the network failed \(interrupt reason 12\)$" % re.escape(GAME))
        self.assertNotIn("secret", log)

    def test_a_download_that_cannot_be_saved_says_why(self):
        # The Downloads folder on a share that is offline: the known folder cannot be made.
        unreachable = r"\\offline-share.invalid\downloads"
        harness.set_downloads_folder(unreachable)
        try:
            client, hwnd = self.start_shown()
            after = client.last_n()
            self.probe.send(hwnd, op="download", uri=GAME + "files/world.zip?token=secret", name="world.zip",
                            content="x")
            client.wait_entry("download cancelled", after=after, timeout=10)
            wait_until(lambda: "world.zip cannot be saved: the Downloads folder is not available"
                       in self.notice_texts(hwnd), "the bar to say why")
            self.assertNotIn("Open folder", self.notice_texts(hwnd), "no folder to open")
            self.close(client, hwnd)
        finally:
            harness.set_downloads_folder(wine_path(self.downloads))
        log = harness.support_log_text()
        self.assertRegex(log, r"(?m)^\S+Z download refused %sfiles/world\.zip: no Downloads folder$" % re.escape(GAME))
        self.assertNotIn("secret", log)
        self.assertNotIn("no free name", log)


if __name__ == "__main__":
    harness.main()
