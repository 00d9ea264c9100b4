#!/usr/bin/python3
"""Process failures: a dead renderer reloads the page; a dead browser process gets a
new web view once the old one has let go of the profile; a new web view that cannot be
made is tried again after longer waits, then the window shows the client's message with
Retry; past the budget the window stays, with the client's page and Reload. The window
never closes."""

import time

import harness
from harness import GAME, support_log_lines, wait_until


class CrashRecovery(harness.WineTest):
    def test_a_dead_renderer_reloads_the_page(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="renderer")
        reloaded = client.wait_entry("Reload", after=after)
        client.wait_entry("document", lambda e: e["uri"] == GAME, after=reloaded["n"])
        self.close(client, hwnd)

    def test_a_dead_renderer_is_logged_with_why_it_ended(self):
        # WebView2 gives the reason with ICoreWebView2ProcessFailedEventArgs2; the words are
        # the ones WebKitGTK's ended web process gets.
        for reason, words in ((None, "the page's process crashed"),
                              ("out of memory", "the page's process went over its memory limit")):
            with self.subTest(reason=reason):
                client, hwnd = self.start_shown()
                before = len(support_log_lines())
                self.probe.send(hwnd, op="process_failed", kind="renderer", **({"reason": reason} if reason else {}))
                wait_until(lambda: any(line.split(" ", 2)[1:2] == ["crash"] for line in support_log_lines()[before:]),
                           "the crash's line in the support log")
                crashes = [line.split(" ", 2)[2] for line in support_log_lines()[before:]
                           if line.split(" ", 2)[1:2] == ["crash"]]
                self.assertEqual(crashes, [f"{words}: {GAME}"])
                self.close(client, hwnd)

    def rebuilt_after_browser_failure(self, client, hwnd):
        """Kills the browser process; returns the log entries of the web view built after it."""
        after = client.last_n()
        self.probe.send(hwnd, op="process_failed", kind="browser")
        document = client.wait_entry("document", after=after)
        return [e for e in client.log() if after < e["n"] <= document["n"]]

    def message_texts(self, hwnd):
        return [c["text"] for c in self.probe.ask(op="texts", hwnd=hwnd)["controls"]]

    def test_a_new_environment_that_keeps_failing_is_tried_again_after_longer_waits(self):
        # (failures of the new environment in a row): each is tried again, later each time
        for failures in (1, 3):
            with self.subTest(failures=failures):
                client, hwnd = self.start_shown()
                try:
                    self.probe.send(hwnd, op="fail_environments", count=failures)
                    rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
                    self.assertEqual(rebuilt[-1]["uri"], GAME)
                    created = [e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]
                    self.assertEqual([e["fail"] for e in created], [True] * failures + [False])
                    self.assertEqual([e["folder_held"] for e in created], [False] * (failures + 1),
                                     "each try waits for the old browser process to let go of the folder")
                    gaps = [(b["t"] - a["t"]) for a, b in zip(created, created[1:])]
                    for earlier, later in zip(gaps, gaps[1:]):
                        self.assertGreater(later, earlier * 1.5, "the waits grow: %r" % gaps)
                    self.assertEqual(self.probe.client_windows(), [hwnd])
                    self.close(client, hwnd)
                finally:
                    self.stop_now(client)

    def test_no_web_view_at_all_leaves_the_window_with_the_clients_message_and_retry_brings_the_game_back(self):
        client, hwnd = self.start_shown()
        for retry in ("the button", "F5"):
            with self.subTest(retry=retry):
                after = client.last_n()
                # More failures than the client tries before it gives the player the word.
                self.probe.send(hwnd, op="fail_environments", count=5)
                self.probe.send(hwnd, op="process_failed", kind="browser")
                texts = wait_until(lambda: [t for t in self.message_texts(hwnd) if "Retry" in t],
                                   "the client's message", timeout=60)
                self.assertIn("Retry", texts)
                self.assertTrue(any("cannot show the game" in t for t in texts), texts)
                created = [e for e in client.entries("CreateCoreWebView2EnvironmentWithOptions") if e["n"] > after]
                self.assertEqual([e["fail"] for e in created], [True] * 5)
                self.assertIsNone(client.process.poll(), "the client goes on")
                self.assertEqual(self.probe.client_windows(), [hwnd], "in the same window")
                tries = len(client.entries("CreateCoreWebView2EnvironmentWithOptions"))
                time.sleep(2)
                self.assertEqual(len(client.entries("CreateCoreWebView2EnvironmentWithOptions")), tries,
                                 "no more tries until the player asks")
                before_retry = client.last_n()
                if retry == "F5":
                    self.probe.ask(op="foreground", hwnd=hwnd)
                    self.assertTrue(self.probe.ask(op="keys", keys="F5")["ok"])
                else:
                    self.assertTrue(self.probe.ask(op="click", hwnd=hwnd, text="Retry")["ok"])
                document = client.wait_entry("document", lambda e: e["uri"] == GAME, after=before_retry)
                made = [e for e in client.log() if before_retry < e["n"] <= document["n"]]
                self.assertIn("CreateCoreWebView2Controller", [e["what"] for e in made])
                wait_until(lambda: not any("Retry" in t for t in self.message_texts(hwnd)), "the message to go")
                self.view_follows_client(hwnd)
        self.assertEqual(client.entries("wrong thread"), [], "every call on the window's thread")
        self.close(client, hwnd)

    def test_the_new_environment_waits_for_the_old_browser_process_to_let_go(self):
        # (how long the old browser process holds the folder, whether it says so when done,
        # whether it says so before the web view's ProcessFailed)
        for hold_ms, says_so, first in ((3000, True, False), (2000, False, False), (0, True, True)):
            with self.subTest(hold_ms=hold_ms, says_so=says_so, first=first):
                client, hwnd = self.start_shown()
                try:
                    self.probe.send(hwnd, op="browser_exit", ms=hold_ms, event=says_so, first=first)
                    rebuilt = self.rebuilt_after_browser_failure(client, hwnd)
                    steps = [e["what"] for e in rebuilt]
                    created = [e for e in rebuilt if e["what"] == "CreateCoreWebView2EnvironmentWithOptions"]
                    self.assertEqual([e["fail"] for e in created], [False], "no try on a held folder")
                    let_go = next(e for e in rebuilt if e["what"] == "data folder let go")
                    if says_so:
                        exited = steps.index("BrowserProcessExited")
                        self.assertLess(exited, steps.index("CreateCoreWebView2EnvironmentWithOptions"))
                        self.assertLess(created[0]["t"] - let_go["t"], 1.0, "at once on the word")
                        if first:
                            self.assertLess(exited, steps.index("process failed"))
                    else:
                        self.assertNotIn("BrowserProcessExited", steps)
                        failed = next(e for e in rebuilt if e["what"] == "process failed")
                        self.assertGreater(created[0]["t"] - failed["t"], 4.5, "the bounded wait, five seconds")
                    self.assertEqual(rebuilt[-1]["uri"], GAME)
                    self.close(client, hwnd)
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
