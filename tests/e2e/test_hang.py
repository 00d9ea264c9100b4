#!/usr/bin/python3
"""A page stuck in a script loop comes back by itself: the client ends its web process
after a bounded wait and reloads it, with the six kept keys restored, as after a crash."""

import time

import harness
import test_resilience

from harness import MIRRORED, values_for

# Loops for ever one second from now, once per session: the cookie is on disk as soon as it
# is set, so the reloaded page (which runs the driver's last command again) does not loop.
HANG = ("if (document.cookie.indexOf('hangDone=1') < 0) {"
        " document.cookie = 'hangDone=1; path=/; max-age=600; SameSite=Lax';"
        " setTimeout(function () { for (;;) {} }, 1000); }"
        " true")


class HungPage(harness.GameTest):
    def test_a_page_that_loops_for_ever_is_reloaded_with_its_keys(self):
        session, site, window = self.session, self.site, self.window
        values = values_for("hung")
        test_resilience.write_state(site, values)
        hung_process = test_resilience.web_processes(session.client.pid)
        started = time.monotonic()
        site.run_js(HANG)

        second = site.wait_load(2, timeout=60)
        print("reloaded %.1f s after the page began to loop" % (time.monotonic() - started - 1))
        self.assertEqual(second["href"], "https://play.quillabront.com/")
        self.assertEqual({k: second["storage"].get(k) for k in MIRRORED}, values)
        self.assertIn("stopped answering", session.stderr_text())
        self.assertIsNone(session.client.popen.poll(), "the client still runs")
        self.assertEqual(session.client_windows(), [window], "the same one window")
        self.assertTrue(set(test_resilience.web_processes(session.client.pid)).isdisjoint(hung_process),
                        "a new web process serves the page")
        # The page works again, the host answers its calls, and it stays: one reload only.
        self.assertEqual(self.invoke("plugin:app|name"), {"ok": "Quillabront"})
        time.sleep(3)
        self.assertEqual(len(site.reports("load")), 2)


    def test_f5_on_a_page_whose_server_is_slow_is_a_reload(self):
        session, site = self.session, self.site
        serving = set(test_resilience.web_processes(session.client.pid))
        # The game goes to a page whose server answers after three seconds; the player
        # presses F5 while it waits, past the player's patience for a started page.
        site.run_js("setTimeout(function () { location.href = '/?delay_ms=3000'; }, 10); true")
        time.sleep(1.5)
        session.key(self.window, "F5")
        second = site.wait_load(2, timeout=30)
        self.assertEqual(second["href"].split("?")[0], "https://play.quillabront.com/")
        time.sleep(1)
        self.assertNotIn("stopped answering", session.stderr_text(), "a reload, not a hang")
        self.assertEqual(set(test_resilience.web_processes(session.client.pid)), serving,
                         "the page's web process was not ended")
        self.assertEqual(self.invoke("plugin:app|name"), {"ok": "Quillabront"})


if __name__ == "__main__":
    harness.main()
