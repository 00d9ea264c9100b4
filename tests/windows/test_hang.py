#!/usr/bin/python3
"""A page that stops responding gets a new web view, within the crash budget."""

import harness
from harness import GAME


class HungPage(harness.WineTest):
    def test_a_hung_page_gets_a_new_web_view_within_the_crash_budget(self):
        client, hwnd = self.start_shown()
        for hang in (1, 2, 3):
            with self.subTest(hang=hang):
                after = client.last_n()
                self.probe.send(hwnd, op="page_hangs", report_every_ms=1000)
                client.wait_entry("page hangs", after=after)
                # The engine judges a renderer by its answers to input: the player presses a key.
                self.press(hwnd, "A")
                document = client.wait_entry("document", after=after, timeout=20)
                self.assertEqual(document["uri"], GAME, "the game page comes back")
                rebuilt = [e for e in client.log() if after < e["n"] <= document["n"]]
                scripts = [e for e in rebuilt if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
                self.assertEqual(len(scripts), 3)
                self.assertIn("__bak_", scripts[1]["text"], "the page start-up script restores the keys")
                self.assertEqual(self.probe.client_windows(), [hwnd], "in the same window")
                self.assertEqual(len([e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]),
                                 0, "the browser process is fine; only the page's web view is replaced")
        after = client.last_n()
        self.probe.send(hwnd, op="page_hangs", report_every_ms=1000)
        client.wait_entry("page hangs", after=after)
        self.press(hwnd, "A")
        self.assert_ends_with_one_line(client, "a page that keeps hanging ends the client", "stopped responding")


if __name__ == "__main__":
    harness.main()
