#!/usr/bin/python3
"""A game minimized for six minutes still gets a timer tick every second: past five
minutes hidden, Chromium-based engines align chained timers to once a minute, and a game
that keeps its connection alive with a timer would drop out. Both an interval and a chain
of timeouts (what that throttling aligns) are watched, for six real minutes."""


import harness

SECONDS = 6 * 60

START = """(function () {
  window.__interval = []; window.__chained = [];
  setInterval(function () { window.__interval.push([performance.now(), document.visibilityState]); }, 1000);
  (function next() {
    window.__chained.push([performance.now(), document.visibilityState]);
    setTimeout(next, 1000);
  })();
  return true;
})()"""


def gaps_while_hidden(ticks):
    hidden = [t for t, state in ticks if state == "hidden"]
    return hidden, [(b - a) / 1000 for a, b in zip(hidden, hidden[1:])]


class MinimizedForLong(harness.GameTest):
    def prepare_session(self):
        # Timers measured to a tenth of a second for six minutes, while other tests run
        # beside this one: the client (and its web process) goes ahead of them, so that a
        # late tick is the engine's throttling, never a neighbour's load.
        self.session.client_priority = -10

    def test_timers_fire_every_second_through_six_minutes_minimized(self):
        self.run_page_script(START)
        self.minimize_for(SECONDS)
        for name in ["__interval", "__chained"]:
            hidden, gaps = gaps_while_hidden(self.site.run_js("window." + name).get("result"))
            print("%s while minimized: %d ticks, gaps %.3f..%.3f s"
                  % (name, len(hidden), min(gaps or [0]), max(gaps or [0])))
            self.assertGreaterEqual(len(hidden), SECONDS, name)
            # A chain drifts by its own run time each step; neither is ever a minute late.
            self.assertLessEqual(max(gaps), 1.1, (name, [g for g in gaps if g > 1.1]))


if __name__ == "__main__":
    harness.main()
