#!/usr/bin/python3
"""The offline page: it appears, retries until the site answers, and tries the site at
once on F5. (F11 and Alt+Enter there are behaviour rows, area `offline`.)"""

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

    def test_f5_on_the_offline_page_tries_the_site_and_the_retries_go_on(self):
        client = self.start(offline=1)
        pid = client.pid()
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(pid)), None), "the client's window")
        first = client.wait_entry("NavigateToString")
        self.assertIn('data-seconds="2"', first["html"])
        client.wait_entry("document", lambda e: e["uri"].startswith("data:"), after=first["n"])
        after = client.last_n()
        self.press(hwnd, "F5")
        # The site is tried at once (not the offline page reloaded), fails again, and the
        # next page counts the second failure.
        tried = client.wait_entry("Navigate", lambda e: e["uri"] == GAME, after=after, timeout=10)
        second = client.wait_entry("NavigateToString", after=tried["n"], timeout=10)
        self.assertIn('data-seconds="4"', second["html"])
        self.assertEqual([e for e in client.log() if after < e["n"] < second["n"] and e["what"] == "Reload"], [],
                         "the offline page is not reloaded")
        # The automatic retry goes on, and a site that answers again replaces the page.
        client.wait_entry("document", lambda e: e["uri"].startswith("data:"), after=second["n"])
        self.probe.send(hwnd, op="offline", on=False)
        client.wait_entry("document", lambda e: e["uri"] == GAME, after=second["n"], timeout=20)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
