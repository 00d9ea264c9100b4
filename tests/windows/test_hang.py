#!/usr/bin/python3
"""A page that stops responding gets a new web view once it has been silent for the hang
wait, not at the engine's first report, and whether or not anyone touches it; past the
budget the client's own page with Reload stays in the window; F5 reloads a hung page at
once and starts a new budget, and on a page still waiting for its server it is a reload."""

import time

import harness
from harness import GAME

HANG_WAIT = 10  # seconds, the policy's hang wait


class HungPage(harness.WineTest):
    def hang(self, client, hwnd):
        """The page hangs, and the player presses a key (the engine judges a renderer by
        its answers to input); returns the log position before and the time of the key."""
        after = client.last_n()
        self.probe.send(hwnd, op="page_hangs", report_every_ms=1000)
        client.wait_entry("page hangs", after=after)
        self.press(hwnd, "A")
        return after, time.monotonic()

    def test_a_hung_page_gets_a_new_web_view_after_the_wait_and_then_the_clients_page(self):
        client, hwnd = self.start_shown()
        for hang in (1, 2, 3):
            with self.subTest(hang=hang):
                after, pressed = self.hang(client, hwnd)
                first_report = client.wait_entry("process failed", after=after, timeout=10)
                document = client.wait_entry("document", after=after, timeout=HANG_WAIT + 15)
                waited = time.monotonic() - pressed
                self.assertGreaterEqual(waited, HANG_WAIT - 1, "not at the engine's first report")
                reports = [e for e in client.log() if e["what"] == "process failed" and
                           first_report["n"] <= e["n"] < document["n"]]
                self.assertGreater(len(reports), 1, "the engine kept reporting while the client waited")
                self.assertEqual(document["uri"], GAME, "the game page comes back")
                rebuilt = [e for e in client.log() if after < e["n"] <= document["n"]]
                scripts = [e for e in rebuilt if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
                self.assertEqual(len(scripts), 3)
                self.assertIn("__bak_", scripts[1]["text"], "the page start-up script restores the keys")
                self.assertEqual(self.probe.client_windows(), [hwnd], "in the same window")
                self.assertEqual(len([e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]),
                                 0, "the browser process is fine; only the page's web view is replaced")
        with self.subTest("the fourth hang within a minute: the client's page, the window stays"):
            after, _ = self.hang(client, hwnd)
            shown = client.wait_entry("NavigateToString", after=after, timeout=HANG_WAIT + 15)
            self.assertIn("Reload", shown["html"])
            self.assertIn(GAME, shown["html"])
            client.wait_entry("document", lambda e: e["uri"].startswith("data:"), after=shown["n"])
            self.assertIsNone(client.process.poll(), "the client goes on")
            self.assertEqual(self.probe.client_windows(), [hwnd])
        with self.subTest("F5 there brings the game back, with a new budget"):
            after = client.last_n()
            self.press(hwnd, "F5")
            client.wait_entry("document", lambda e: e["uri"] == GAME, after=after)
            after, _ = self.hang(client, hwnd)
            document = client.wait_entry("document", after=after, timeout=HANG_WAIT + 15)
            self.assertEqual(document["uri"], GAME, "reloaded again, not given up")
        self.close(client, hwnd)

    def test_a_hung_page_nobody_touches_is_found_too(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="page_hangs", report_every_ms=1000)
        hung = client.wait_entry("page hangs", after=after)
        document = client.wait_entry("document", after=hung["n"], timeout=HANG_WAIT + 15)
        self.assertGreaterEqual(document["t"] - hung["t"], HANG_WAIT - 1, "the hang wait, not sooner")
        self.assertLess(document["t"] - hung["t"], HANG_WAIT + 4, "asked every second, without any input")
        self.assertEqual(document["uri"], GAME)
        between = [e["what"] for e in client.log() if hung["n"] < e["n"] <= document["n"]]
        self.assertNotIn("input to a hung page", between)
        self.assertNotIn("process failed", between, "no report from the engine: nobody touched the page")
        self.assertIn("CreateCoreWebView2Controller", between)
        self.close(client, hwnd)

    def test_f5_on_a_page_whose_server_is_slow_is_a_reload(self):
        client, hwnd = self.start_shown()
        self.probe.send(hwnd, op="slow_server", ms=3000)
        # (seconds into the navigation when the player presses F5): within and past the
        # player's patience for a started page
        for delay in (0.2, 1.5):
            with self.subTest(delay=delay):
                after = client.last_n()
                self.probe.send(hwnd, op="navigate", uri=GAME, user=True)
                client.wait_entry("server answers later", after=after)
                time.sleep(delay)
                pressed = client.last_n()
                self.press(hwnd, "F5")
                client.wait_entry("Reload", after=pressed, timeout=5)
                document = client.wait_entry("document", lambda e: e["uri"] == GAME, after=pressed, timeout=15)
                time.sleep(1.5)
                since = [e["what"] for e in client.log() if e["n"] > after]
                self.assertNotIn("CreateCoreWebView2Controller", since, "no new web view for a slow server")
                self.assertEqual(self.probe.client_windows(), [hwnd])
                self.assertGreaterEqual(document["t"] - client.entries("Reload")[-1]["t"], 2.5,
                                        "the reload waited for the server")
        self.close(client, hwnd)

    def test_f5_on_a_hung_page_reloads_it_at_once(self):
        client, hwnd = self.start_shown()
        for moment in ("before the engine reports it", "after the engine reported it"):
            with self.subTest(moment):
                after, _ = self.hang(client, hwnd)
                if moment.startswith("after"):
                    client.wait_entry("process failed", after=after, timeout=10)
                pressed = time.monotonic()
                self.press(hwnd, "F5")
                document = client.wait_entry("document", lambda e: e["uri"] == GAME, after=after, timeout=10)
                self.assertLess(time.monotonic() - pressed, 5, "no hang wait for the player's reload")
                rebuilt = [e for e in client.log() if after < e["n"] <= document["n"]]
                self.assertIn("CreateCoreWebView2Controller", [e["what"] for e in rebuilt],
                              "a new web view: the hung one would never take the reload")
                self.assertEqual(client.entries("input-synchronous call"), [],
                                 "the new web view is made after the key's handler, not inside it")
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
