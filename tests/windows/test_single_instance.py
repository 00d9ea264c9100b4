#!/usr/bin/python3
"""One client at a time: a second start hands over to a running first, also to one that is
still setting up, unless the first does not answer; the guard goes with the window."""

import time

import harness
from harness import wait_until


class SingleInstance(harness.WineTest):
    def test_a_second_start_hands_over_to_a_running_first(self):
        first, hwnd = self.start_shown()
        self.probe.ask(op="show", hwnd=hwnd, how="minimize")
        wait_until(lambda: self.probe.state(hwnd)["minimized"], "the first window to be minimized")
        second = self.start()
        status, lines = second.wait_exit()
        self.assertEqual((status, lines), (0, []))
        self.assertEqual([e["what"] for e in second.log() if e["what"].startswith("CreateCoreWebView2")], [],
                         "the second start never made a web view")
        self.assertEqual(self.probe.client_windows(), [hwnd], "still one window")
        s = wait_until(lambda: (lambda s: s if not s["minimized"] else None)(self.probe.state(hwnd)),
                       "the first window to come forward")
        self.assertTrue(s["foreground"])
        self.close(first, hwnd)

    def test_a_second_start_while_the_first_is_still_setting_up_hands_over(self):
        # The first's engine takes eight seconds to start: it has taken the name, and has no
        # window shown yet, when the second start comes.
        first = self.start(slow_start=8000)
        first.wait_entry("CreateCoreWebView2EnvironmentWithOptions")
        second = self.start()
        status, lines = second.wait_exit()
        self.assertEqual((status, lines), (0, []))
        self.assertEqual([e["what"] for e in second.log() if e["what"].startswith("CreateCoreWebView2")], [],
                         "the second start never made a web view")
        self.assertEqual(first.entries("CreateCoreWebView2EnvironmentWithOptions completed"), [],
                         "the second start ended while the first was still setting up")
        hwnd = wait_until(lambda: next(iter(self.probe.client_windows(first.pid())), None), "the first's window",
                          timeout=30)
        first.wait_entry("document")
        self.assertEqual(self.probe.client_windows(), [hwnd], "still one window")
        self.close(first, hwnd)

    def test_a_second_start_runs_normally_when_the_first_window_does_not_answer(self):
        first, hwnd = self.start_shown()
        self.probe.send(hwnd, op="hang", ms=15000)
        first.wait_entry("command", lambda e: "hang" in e["text"])
        time.sleep(1)
        second, second_hwnd = self.start_shown()
        self.assertEqual(sorted(self.probe.client_windows()), sorted([hwnd, second_hwnd]))
        self.close(second, second_hwnd)
        first.wait_entry("hang over", timeout=30)
        self.close(first, hwnd)

    def test_the_guard_is_released_with_the_window(self):
        first, hwnd = self.start_shown(slow_exit=8000)
        self.probe.ask(op="close", hwnd=hwnd)
        wait_until(lambda: not self.probe.client_windows(), "the first window to go")
        self.assertIsNone(first.process.poll(), "the first process is still ending")
        second, second_hwnd = self.start_shown()
        self.assertEqual(first.wait_exit()[0], 0)
        self.close(second, second_hwnd)


if __name__ == "__main__":
    harness.main()
