#!/usr/bin/python3
"""A game that keeps hanging: the client reloads it three times within the minute, then
shows its own page, saying what happened, with Reload; the window stays open, and Reload
brings the game back with a new budget. F5 on a page that does not answer reloads it at
once, without waiting out the hang wait."""

import os
import time

import harness

IDENTIFIER = "com.quillabront.desktop"
HANG_WAIT = 10  # seconds, as the recovery policy says
# Counts its loads in a cookie (on disk as soon as it is set, so it outlives the ended
# process) and loops for ever two seconds into each of its first four.
HANGS_FOUR_TIMES = """<!doctype html>
<html><head><meta charset="utf-8"><title>Hangs</title></head>
<body><h1>Hangs</h1>
<script src="/driver.js"></script>
<script>
  var loads = Number((document.cookie.match(/(?:^|; )loads=(\\d+)/) || [0, "0"])[1]) + 1;
  document.cookie = "loads=" + loads + "; path=/; max-age=600; SameSite=Lax";
  if (loads <= 4) setTimeout(function () { for (;;) {} }, 2000);
</script>
</body></html>
"""
# Loops for ever a second from now, once per session.
HANG_ONCE = ("if (document.cookie.indexOf('hangDone=1') < 0) {"
             " document.cookie = 'hangDone=1; path=/; max-age=600; SameSite=Lax';"
             " setTimeout(function () { for (;;) {} }, 1000); }"
             " true")
# The gave-up page's background, #17141f.
PAGE_BACKGROUND = (0x17, 0x14, 0x1f)


class GaveUp(harness.GameTest):
    def log_text(self):
        path = os.path.join(self.session.home, ".local", "state", IDENTIFIER, "support.log")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def loads_of(self, path):
        return [r for r in self.site.reports("load") if r["href"].endswith(path)]

    def corner_colours(self):
        width, height, stride, pixels, (r, g, b) = harness.screenshot(self.session, self.window)
        found = set()
        for x, y in [(20, 20), (width - 20, 20), (20, height - 20), (width - 20, height - 20)]:
            at = y * stride + x * 4
            found.add((pixels[at + r], pixels[at + g], pixels[at + b]))
        return found

    def test_a_page_that_keeps_hanging_ends_on_the_clients_page_and_reload_brings_it_back(self):
        session, site = self.session, self.site
        with open(os.path.join(site.root, "hangs.html"), "w") as f:
            f.write(HANGS_FOUR_TIMES)
        site.run_js("setTimeout(function () { location.href = '/hangs.html'; }, 10); true")
        site.wait_for(lambda b: b.get("event") == "load" and b["href"].endswith("/hangs.html"), what="hangs.html")
        # The driver may run its last command again in a reloaded document: a harmless one.
        site.run_js("true")
        # The first load and three automatic reloads, each hung; the fourth hang gives up.
        session.wait_until(lambda: "gave-up" in self.log_text(), timeout=4 * (HANG_WAIT + 8),
                           what="the client to give up")
        self.assertEqual(len(self.loads_of("/hangs.html")), 4)
        self.assertIn("hung 4 times within a minute", self.log_text())
        self.assertIn("showing the gave-up page", session.stderr_text())
        session.wait_until(lambda: self.corner_colours() == {PAGE_BACKGROUND}, what="the gave-up page on screen")
        self.assertIsNone(session.client.popen.poll(), "the client still runs")
        self.assertEqual(session.client_windows(), [self.window], "the same one window")
        time.sleep(2)
        self.assertEqual(len(self.loads_of("/hangs.html")), 4, "no more automatic reloads")

        # Reload has the focus: Return follows it back to the game, which now answers.
        session.key(self.window, "Return")
        fifth = site.wait_for(lambda b: b.get("event") == "load" and b["href"].endswith("/hangs.html")
                              and len(self.loads_of("/hangs.html")) >= 5, timeout=30, what="the game again")
        self.assertEqual(fifth["href"], "https://play.quillabront.com/hangs.html")
        self.assertIn("by the player, from the gave-up page", self.log_text())
        self.assertEqual(site.run_js("document.title")["result"], "Hangs")
        self.assertNotEqual(self.corner_colours(), {PAGE_BACKGROUND})

    def test_f5_on_a_page_that_does_not_answer_reloads_it_at_once(self):
        session, site = self.session, self.site
        site.run_js(HANG_ONCE)
        time.sleep(2)  # a second into the loop
        pressed = time.monotonic()
        session.key(self.window, "F5")
        site.wait_load(2, timeout=30)
        took = time.monotonic() - pressed
        print("the game was back %.1f s after F5" % took)
        self.assertLess(took, HANG_WAIT - 1, "reloaded before the hang wait ran out")
        self.assertIn("reload by the player, the page not answering", self.log_text())
        self.assertNotIn(" hang ", self.log_text(), "the hang detector did not do the work")
        self.assertEqual(self.invoke("plugin:app|name"), {"ok": "Quillabront"})


if __name__ == "__main__":
    harness.main()
