#!/usr/bin/python3
"""A minimized game keeps running: its one-second timer keeps firing at least once a
second while the window manager has the window minimized, and a faster timer keeps its own
pace (no once-a-second floor)."""


import harness

SECONDS = 20

START = """(function () {
  window.__ticks = [];
  setInterval(function () { window.__ticks.push([performance.now(), document.visibilityState]); }, 1000);
  return true;
})()"""


FAST = """(function () {
  window.__fast = [];
  setInterval(function () { window.__fast.push([performance.now(), document.visibilityState]); }, 250);
  return true;
})()"""


def hidden_ticks(ticks):
    return [t for t, state in ticks if state == "hidden"]


class MinimizedWindow(harness.GameTest):
    def test_a_one_second_interval_fires_every_second_while_minimized(self):
        self.run_page_script(START)
        self.minimize_for(SECONDS)
        ticks = self.site.run_js("window.__ticks").get("result")
        hidden = hidden_ticks(ticks)
        gaps = [(b - a) / 1000 for a, b in zip(hidden, hidden[1:])]
        print("while minimized: %d ticks, gaps %.2f..%.2f s" % (len(hidden), min(gaps or [0]), max(gaps or [0])))
        self.assertGreaterEqual(len(hidden), SECONDS, "the page was hidden, and ticked every second: %s" % gaps)
        # A second and a little: a tick is never early, and the loop may be a few ms late.
        self.assertLessEqual(max(gaps), 1.1, gaps)

    def test_a_quarter_second_interval_keeps_its_pace_while_minimized(self):
        self.run_page_script(FAST)
        self.minimize_for(8)
        hidden = hidden_ticks(self.site.run_js("window.__fast").get("result"))
        gaps = [(b - a) / 1000 for a, b in zip(hidden, hidden[1:])]
        print("while minimized: %d ticks, gaps %.2f..%.2f s" % (len(hidden), min(gaps or [0]), max(gaps or [0])))
        # Four a second for eight seconds; held to once a second it would be about eight.
        self.assertGreaterEqual(len(hidden), 28, gaps)
        self.assertLessEqual(max(gaps), 0.5, gaps)


if __name__ == "__main__":
    harness.main()
