#!/usr/bin/python3
"""Process failures: a dead renderer reloads the page; a dead browser process gets a
new web view; past the budget the window stays, with the client's page and Reload."""

import harness
from harness import GAME


class CrashRecovery(harness.WineTest):
    def test_a_dead_renderer_reloads_the_page(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="renderer")
        reloaded = client.wait_entry("Reload", after=after)
        client.wait_entry("document", lambda e: e["uri"] == GAME, after=reloaded["n"])
        self.close(client, hwnd)

    def rebuilt_after_browser_failure(self, client, hwnd):
        """Kills the browser process; returns the log entries of the web view built after it."""
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="browser")
        document = client.wait_entry("document", after=after)
        return [e for e in client.log() if after < e["n"] <= document["n"]]

    def test_a_new_environment_that_fails_once_is_tried_again(self):
        # (failures of the new environment, whether the client goes on)
        for failures, goes_on in ((1, True), (2, False)):
            with self.subTest(failures=failures):
                client, hwnd = self.start_shown()
                try:
                    self.probe.send(hwnd, op="fail_environments", count=failures)
                    if goes_on:
                        rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
                        self.assertEqual(rebuilt[-1]["uri"], GAME)
                        created = [e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]
                        self.assertEqual([e["fail"] for e in created], [True, False])
                        self.close(client, hwnd)
                    else:
                        self.probe.send(hwnd, op="process_failed", kind="browser")
                        self.assert_ends_with_one_line(client, "a second failure ends the client",
                                                       "no new web view could be made")
                finally:
                    self.stop_now(client)

    def test_a_dead_browser_process_gets_a_new_web_view_until_it_keeps_dying(self):
        client, hwnd = self.start_shown()
        for restart in (1, 2, 3):
            with self.subTest(restart=restart):
                rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
                steps = [e["what"] for e in rebuilt]
                for step in ("CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Controller",
                             "add_WebMessageReceived", "Navigate"):
                    self.assertIn(step, steps)
                scripts = [e for e in rebuilt if e["what"] == "AddScriptToExecuteOnDocumentCreated"]
                self.assertEqual(len(scripts), 3)
                self.assertIn("__bak_", scripts[1]["text"], "the page start-up script restores the keys")
                self.assertLess(steps.index("add_WebMessageReceived"), steps.index("Navigate"))
                self.assertEqual(rebuilt[-1]["uri"], GAME, "the page it showed")
                self.assertEqual(self.probe.client_windows(), [hwnd], "in the same window")
                self.view_follows_client(hwnd)
                answers = self.call(client, hwnd, GAME, {"id": restart, "cmd": "plugin:app|version", "args": {}})
                self.assertEqual(answers, [{"id": restart, "ok": True, "result": "0.7.6", "to": "top",
                                            "frame": None}], "the new web view's bridge answers")
        with self.subTest("the fourth within a minute: the client's page in a new web view"):
            after = client.last_n()
            self.probe.send(hwnd, op="process_failed", kind="browser")
            shown = client.wait_entry("NavigateToString", after=after)
            self.assertIn("Reload", shown["html"])
            client.wait_entry("document", lambda e: e["uri"].startswith("data:"), after=shown["n"])
            self.assertIsNone(client.process.poll(), "the client goes on")
            self.assertEqual(self.probe.client_windows(), [hwnd])
        with self.subTest("Reload on that page is the player's: the game, and a new budget"):
            after = client.last_n()
            # What the page's Reload link does: a navigation to the game.
            self.probe.send(hwnd, op="navigate", uri=GAME, user=True)
            client.wait_entry("document", lambda e: e["uri"] == GAME, after=after)
            rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
            self.assertEqual(rebuilt[-1]["uri"], GAME, "rebuilt again, not given up")
        self.close(client, hwnd)

    def test_a_renderer_that_keeps_crashing_leaves_the_clients_page(self):
        client, hwnd = self.start_shown()
        for crash in (1, 2, 3):
            after = client.last_n()
            self.probe.send(hwnd, op="process_failed", kind="renderer")
            client.wait_entry("document", lambda e: e["uri"] == GAME, after=after)
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="renderer")
        shown = client.wait_entry("NavigateToString", after=after)
        self.assertIn("Reload", shown["html"])
        self.assertEqual([e for e in client.log() if e["n"] > after and e["what"] == "Reload"], [])
        after = client.last_n()
        self.press(hwnd, "F5")
        client.wait_entry("document", lambda e: e["uri"] == GAME, after=after)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
