#!/usr/bin/python3
"""The client on older WebView2 runtimes, as a table: each row a runtime level (the
stand-in answers QueryInterface only for what a runtime of that version has, from the
reference's "Applies to"), each column a behaviour that depends on it: who asked for a
permission, the keys, downloads and the browser chrome. Where a level cannot give what the
client promises, the row holds the safe outcome: the permission is refused without a
question rather than asked (docs/windows.md says so)."""

import os

import harness
from harness import GAME, wait_until

# What a level lacks decides each column.
UNTOLD = "the engine cannot tell whether a frame asked"
KEPT_BY_ENGINE = "the engine would keep the answer beyond the answers file"
# ICoreWebView2Settings4 (autofill), 5 (pinch zoom), 6 (swipe navigation).
CHROME_SETTINGS = {"IsGeneralAutofillEnabled", "IsPinchZoomEnabled", "IsSwipeNavigationEnabled"}

# (version, what it lacks, the top document's notification request: "asked" or the refusal's
# reason, a frame's request stops at its frame's handler, a browser feature key goes on to
# the page (one key's browser handling turned off, AcceleratorKeyPressedEventArgs2), the
# client has DownloadStarting, the browser-chrome settings it can turn off)
LEVELS = [
    ("1.0.864.35", "ICoreWebView2_4, ICoreWebView2Frame, ICoreWebView2Settings4-6, permission Args2/Args3, "
     "AcceleratorKeyPressedEventArgs2", UNTOLD, False, False, False, set()),
    ("1.0.1150.38", "ICoreWebView2Frame3, permission Args2/Args3, AcceleratorKeyPressedEventArgs2",
     UNTOLD, False, False, True, CHROME_SETTINGS),
    ("1.0.1587.40", "permission Args3, AcceleratorKeyPressedEventArgs2",
     KEPT_BY_ENGINE, True, False, True, CHROME_SETTINGS),
    ("1.0.2151.40", "AcceleratorKeyPressedEventArgs2",
     "asked", True, False, True, CHROME_SETTINGS),
    ("", "nothing (the newest runtime modelled)",
     "asked", True, True, True, CHROME_SETTINGS),
]


class OlderRuntimes(harness.WineTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.downloads = harness.own_downloads_folder()

    @classmethod
    def tearDownClass(cls):
        harness.release_downloads_folder(cls.downloads)
        super().tearDownClass()

    def forget(self):
        """No stored answer and no log from the row before; an empty Downloads folder."""
        harness.forget_profile_files("permission-answers.json", "support.log", "support.old.log")
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))

    def request(self, client, hwnd, **command):
        after = client.last_n()
        self.probe.send(hwnd, op="permission", **command)
        return after

    def check_permissions(self, client, hwnd, top, frames_told):
        pid = client.pid()
        after = self.request(client, hwnd, kind="notifications")
        if top == "asked":
            dialog = wait_until(lambda: next(iter(self.probe.dialogs(pid)), None), "the client's question")
            self.assertTrue(self.probe.ask(op="click", hwnd=dialog, text="Don't allow")["ok"])
            answer = client.wait_entry("permission answered", after=after)
            self.assertEqual((answer["state"], answer["saved_in_profile"]), ("deny", False))
        else:
            answer = client.wait_entry("permission answered", after=after)
            self.assertEqual((answer["state"], answer["by"]), ("deny", "host"), "refused, not the engine's prompt")
            self.assertEqual(self.probe.dialogs(pid), [], "no question the client cannot stand behind")
            self.assertIn("notifications refused for %s: %s" % (GAME.rstrip("/"), top), harness.support_log_text())
        # Frames: of the game site and of another site, refused without a question at every
        # level. The frame guard (a document script, on every runtime) refuses the kinds a
        # player is asked about in the frame itself; for the others, where frames are told,
        # the frame's own handler answers.
        for name, source in (("own", GAME + "frame.html"), ("ad", "https://ads.example/frame.html")):
            self.probe.send(hwnd, op="frame", name=name, source=source)
        for name in ("own", "ad"):
            with self.subTest(frame=name):
                after = self.request(client, hwnd, kind="microphone", frame=name)
                answer = client.wait_entry("permission answered", after=after)
                self.assertEqual((answer["state"], answer["by"]), ("deny", "page script"))
                after = self.request(client, hwnd, kind="automatic_downloads", frame=name)
                answer = client.wait_entry("permission answered", after=after)
                self.assertEqual((answer["state"], answer["by"]), ("deny", "host"))
                self.assertEqual(answer["handled"], frames_told)
                self.assertEqual(self.probe.dialogs(pid), [])

    def check_keys(self, client, hwnd, feature_keys_reach_page):
        # Editing keys are the page's; the browser's own feature keys never act. Where the
        # runtime cannot turn off one key's browser handling, a feature key is marked
        # handled, and the page loses it.
        after = client.last_n()
        self.press(hwnd, "Ctrl+V")
        self.assertFalse(client.wait_entry("AcceleratorKeyPressed", after=after)["handled"])
        self.assertEqual(client.wait_entry("page input", after=after)["name"], "Ctrl+V")
        after = client.last_n()
        self.press(hwnd, "F12")
        pressed = client.wait_entry("AcceleratorKeyPressed", after=after)
        self.assertEqual(pressed["handled"], not feature_keys_reach_page)
        self.settle(client, hwnd)
        later = [e for e in client.log() if e["n"] > after]
        self.assertEqual([e for e in later if e["what"] == "browser feature"], [])
        self.assertEqual([e["name"] for e in later if e["what"] == "page input"],
                         ["F12"] if feature_keys_reach_page else [])

    def check_downloads(self, client, hwnd, has_downloads):
        saved = []
        for content in ("first", "second"):
            after = client.last_n()
            self.probe.send(hwnd, op="download", uri=GAME + "map.png", name="map.png", content=content)
            saved.append(client.wait_entry("download saved", after=after, timeout=10))
        if has_downloads:
            self.assertEqual([os.path.basename(e["path"].replace("\\", "/")) for e in saved], ["map.png", "map (2).png"])
            self.assertEqual([e["overwrote"] for e in saved], [False, False], "never over a file already there")
            self.assertFalse(any(e["download_dialog"] for e in saved), "the client's own bar, no engine flyout")
        else:
            # No DownloadStarting: the engine's own download, with its own dialog.
            self.assertTrue(all(e["download_dialog"] for e in saved))

    def check_chrome(self, client, settings):
        put = {e["name"] for e in client.entries("settings.put") if e["value"] is False}
        self.assertIn("IsStatusBarEnabled", put, "on every runtime")
        self.assertEqual(put & CHROME_SETTINGS, settings)

    def test_each_level_gives_the_contract_or_the_safe_outcome(self):
        for version, lacks, top, frames_told, keys_reach_page, has_downloads, settings in LEVELS:
            self.forget()
            switches = {"runtime": version} if version else {}
            client, hwnd = self.start_shown(**switches)
            try:
                with self.subTest(runtime=version or "newest", lacks=lacks, column="permissions"):
                    self.check_permissions(client, hwnd, top, frames_told)
                with self.subTest(runtime=version or "newest", lacks=lacks, column="keys"):
                    self.check_keys(client, hwnd, keys_reach_page)
                with self.subTest(runtime=version or "newest", lacks=lacks, column="downloads"):
                    self.check_downloads(client, hwnd, has_downloads)
                with self.subTest(runtime=version or "newest", lacks=lacks, column="browser chrome"):
                    self.check_chrome(client, settings)
                with self.subTest(runtime=version or "newest", lacks=lacks, column="the game stays"):
                    self.page_stays(client, 0)
                self.close(client, hwnd)
            finally:
                self.stop_now(client)


if __name__ == "__main__":
    harness.main()
