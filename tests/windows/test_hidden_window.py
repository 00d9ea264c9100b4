#!/usr/bin/python3
"""A game minimized for long keeps running, and a fast timer keeps its pace while hidden,
each with the browser switch that makes it so and without it. (The web view hidden with the
window and shown again is a behaviour row, area `hidden`.)"""

import time

import harness


class MinimizedWindow(harness.WineTest):
    def test_a_page_hidden_past_the_throttling_threshold_still_ticks_every_second(self):
        # The stand-in throttles a hidden page's chained timers to once a minute after
        # hidden_throttling_after_ms (five minutes in the engine), unless the browser runs
        # without intensive wake-up throttling. (stand-in switches, ticks a second wanted)
        threshold_ms = 2000
        cases = [({}, True), ({"browser_arguments_ignored": 1}, False)]
        for switches, keeps_ticking in cases:
            with self.subTest(browser_arguments="ignored" if switches else "the client's"):
                client, hwnd = self.start_shown(hidden_throttling_after_ms=threshold_ms, **switches)
                try:
                    features = client.entries("browser features")[-1]
                    self.assertEqual("IntensiveWakeUpThrottling" in features["disabled"], keeps_ticking)
                    # A keep-alive timer every 250 ms: chained five deep within two seconds.
                    after = client.last_n()
                    self.probe.send(hwnd, op="page_timer", every_ms=250)
                    harness.wait_until(lambda: len([e for e in client.entries("timer tick") if e["n"] > after]) >= 6,
                                       "the timer to run a while")
                    self.probe.ask(op="show", hwnd=hwnd, how="minimize")
                    hidden = client.wait_entry("page visibility", lambda e: e["hidden"], after=after)
                    window = (hidden["at_ms"] + threshold_ms + 1000, hidden["at_ms"] + threshold_ms + 7000)
                    time.sleep((window[1] - hidden["at_ms"]) / 1000 + 1)
                    ticks = [e["at_ms"] for e in client.entries("timer tick")
                             if e["hidden"] and window[0] <= e["at_ms"] <= window[1]]
                    if keeps_ticking:
                        self.assertGreaterEqual(len(ticks), 5, ticks)
                        gaps = [b - a for a, b in zip([window[0]] + ticks, ticks + [window[1]])]
                        self.assertLessEqual(max(gaps), 1500, "at least one tick a second")
                    else:
                        self.assertLessEqual(len(ticks), 1, "the model throttles: one wake-up a minute")
                finally:
                    self.stop_now(client)

    def test_a_hidden_pages_quarter_second_timer_keeps_its_pace(self):
        # The stand-in holds a hidden page's timers to 1-second aligned wake-ups unless the
        # browser runs without background timer throttling. (stand-in switches, the pace kept)
        for switches, keeps_pace in [({}, True), ({"browser_arguments_ignored": 1}, False)]:
            with self.subTest(browser_arguments="ignored" if switches else "the client's"):
                client, hwnd = self.start_shown(**switches)
                try:
                    features = client.entries("browser features")[-1]
                    self.assertEqual("disable-background-timer-throttling" in features["switches"], keeps_pace)
                    after = client.last_n()
                    self.probe.send(hwnd, op="page_timer", every_ms=250)
                    self.probe.ask(op="show", hwnd=hwnd, how="minimize")
                    hidden = client.wait_entry("page visibility", lambda e: e["hidden"], after=after)
                    window = (hidden["at_ms"] + 1000, hidden["at_ms"] + 5000)
                    time.sleep((window[1] - hidden["at_ms"]) / 1000 + 1)
                    ticks = [e["at_ms"] for e in client.entries("timer tick")
                             if e["hidden"] and window[0] <= e["at_ms"] <= window[1]]
                    if keeps_pace:
                        self.assertGreaterEqual(len(ticks), 14, ticks)
                    else:
                        self.assertLessEqual(len(ticks), 5, "the model holds it to once a second: %s" % ticks)
                finally:
                    self.stop_now(client)


if __name__ == "__main__":
    harness.main()
