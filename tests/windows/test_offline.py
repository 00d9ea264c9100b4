#!/usr/bin/python3
"""The offline page: it appears, retries until the site answers, and takes F11 and
Alt+Enter."""

import harness
from harness import GAME, wait_until


class OfflinePage(harness.WineTest):
    def test_offline_page_appears_and_retries_until_the_site_answers(self):
        client = self.start(offline=1)
        pid = client.pid()
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(pid)), None), "the client's window")
        shown = client.wait_entry("NavigateToString")
        self.assertIn("Retry", shown["html"])
        self.assertIn(GAME, shown["html"])
        offline = client.wait_entry("document", lambda e: e["uri"].startswith("data:"), after=shown["n"])
        self.assertEqual(offline["scripts"], ["1", "2", "3"],
                         "the page start-up script runs on the offline page too, with F11 and Alt+Enter")
        retry = client.wait_entry("Navigate", lambda e: e["uri"] == GAME, after=shown["n"], timeout=10)
        self.probe.send(hwnd, op="offline", on=False)
        document = client.wait_entry("document", lambda e: e["uri"] == GAME, after=retry["n"], timeout=20)
        self.assertEqual(document["scripts"], ["1", "2", "3"])
        self.close(client, hwnd)

    def test_f11_and_alt_enter_work_on_the_offline_page(self):
        client = self.start(offline=1)
        pid = client.pid()
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(pid)), None), "the client's window")
        client.wait_entry("document", lambda e: e["uri"].startswith("data:"))
        for key in ("F11", "Alt+Enter"):
            with self.subTest(key=key):
                before = self.view_follows_client(hwnd)
                self.assert_fullscreen(self.toggle(client, hwnd, key))
                after = self.toggle(client, hwnd, key)
                self.assertEqual(after["window_rect"], before["window_rect"], "the placement comes back")
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
