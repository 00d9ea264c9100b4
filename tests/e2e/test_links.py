#!/usr/bin/python3
"""Outside links: a page's request for a new window hands http and https addresses to the
player's default browser (xdg-open) and refuses every other scheme; the client keeps its one
window. A link to another site that the player clicks in the window goes to the browser too,
while what the site drives itself (redirects, scripts, form posts) stays in the window."""

import json
import os
import time

import harness

class OutsideLinks(harness.GameTest):
    def prepare_session(self):
        # A stand-in for the desktop's opener, first on PATH: it records how it was called.
        bin_dir = os.path.join(self.session.dir, "bin")
        os.makedirs(bin_dir)
        self.opened_log = os.path.join(self.session.dir, "xdg-open.jsonl")
        opener = os.path.join(bin_dir, "xdg-open")
        self.opener_umask = os.path.join(self.session.dir, "xdg-open.umask")
        with open(opener, "w") as f:
            f.write("#!/usr/bin/python3\nimport json, os, sys\nwith open(%r, 'w') as f:\n"
                    "    f.write('%%o' %% os.umask(0))\nwith open(%r, 'a') as log:\n"
                    "    log.write(json.dumps(sys.argv[1:]) + '\\n')\n" % (self.opener_umask, self.opened_log))
        os.chmod(opener, 0o755)
        # The client's profile is kept under umask 077; what it starts for the player is not.
        previous = os.umask(0o022)
        self.addCleanup(os.umask, previous)
        self.session.env["PATH"] = bin_dir + ":" + self.session.env["PATH"]

    def opened(self):
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def click(self, kind, href, target="_blank", arrived=None):
        """Clicks the control once it covers the page, until the page has seen the click."""
        # Past the flood guard's second since the last address went to the browser.
        time.sleep(1.1)
        made = self.site.run_js(harness.OVERLAY % (json.dumps(kind), json.dumps(href), json.dumps(target)))
        self.assertEqual(made.get("result"), True, made)
        arrived = arrived or (lambda: self.site.run_js("window.__overlayClicks || 0").get("result", 0) >= 1)
        if not self.session.click_until(self.window, arrived):
            self.fail("the page never saw the click on its %s control for %s" % (kind, href))

    def wait_opened(self, count):
        return self.session.wait_until(lambda: len(self.opened()) >= count and self.opened(), timeout=30,
                                       what="%d call(s) of the opener; seen %s" % (count, self.opened()))

    def assert_one_window_showing_the_game(self, href="https://play.quillabront.com/"):
        self.assertEqual(self.session.client_windows(), [self.window], "exactly one window")
        self.assertEqual(self.site.run_js("location.href").get("result"), href, "the window stays on its page")

    def test_web_addresses_go_to_the_default_browser(self):
        cases = [
            ("link", "https://example.org/"),
            ("open", "https://example.org/news?from=game&lang=en"),
            ("click", "http://example.org/plain-http"),
            ("link", "HTTPS://Example.ORG/Mixed%20Case"),
        ]
        expected = []
        for kind, href in cases:
            with self.subTest(kind=kind, href=href):
                self.click(kind, href)
                expected.append([href.replace("HTTPS://Example.ORG", "https://example.org")])
                self.assertEqual(self.wait_opened(len(expected)), expected, "one call, with the address alone")
                self.assert_one_window_showing_the_game()
        with open(self.opener_umask) as f:
            self.assertEqual(f.read(), "22", "the browser starts under the player's umask")

    def test_other_schemes_are_refused(self):
        refused = [
            ("link", "javascript:document.title='ran'"),
            ("open", "javascript:document.title='ran'"),
            ("open", "file:///etc/hostname"),
            ("link", "data:text/html,<p>new window</p>"),
            ("open", "about:blank"),
            ("link", "mailto:someone@example.org"),
        ]
        for kind, href in refused:
            with self.subTest(kind=kind, href=href):
                self.click(kind, href)
                self.assert_one_window_showing_the_game()
        self.assertEqual(self.site.run_js("document.title").get("result"), "Stand-in game", "no script ran")
        # The requests are decided in order on the client's loop: once an accepted one after
        # them reaches the opener, a wrongly accepted one would have reached it first.
        self.click("link", "https://example.org/after-refusals")
        self.assertEqual(self.wait_opened(1), [["https://example.org/after-refusals"]])
        self.assert_one_window_showing_the_game()
        self.assertEqual(self.opened(), [["https://example.org/after-refusals"]])

    def test_a_flood_of_new_windows_opens_one_browser_window(self):
        self.click("flood", "https://flood.example/", target="40")
        self.assertEqual(self.wait_opened(1), [["https://flood.example/0"]])
        time.sleep(2)
        self.assertEqual(self.opened(), [["https://flood.example/0"]], "the rest of the flood is dropped")
        self.assert_one_window_showing_the_game()
        # A second later the next click opens again.
        self.click("link", "https://example.org/after-the-flood")
        self.assertEqual(self.wait_opened(2)[1], ["https://example.org/after-the-flood"])

    def test_the_games_own_back_button_goes_back(self):
        game = "https://play.quillabront.com/"
        loads = len(self.site.reports("load"))
        self.site.run_js("location.href = %s; true" % json.dumps(game + "?level-2"))
        self.site.wait_load(loads + 1)
        self.click("back", "", target="", arrived=lambda: len(self.site.reports("load")) >= loads + 2)
        self.assertEqual(self.site.wait_load(loads + 2)["href"], game, "back on the game's first page")
        self.assert_one_window_showing_the_game(game)
        self.assertEqual(self.opened(), [], "nothing went to the browser")

    def loaded(self, href):
        return lambda: any(body["href"] == href for body in self.site.reports("load"))

    def test_a_clicked_link_to_another_site_goes_to_the_browser_and_the_game_stays(self):
        for count, target in enumerate(["", "_self", "_top"], 1):
            with self.subTest(target=target):
                href = "https://other.example/?clicked=" + target
                self.click("link", href, target=target)
                self.assertEqual(self.wait_opened(count)[count - 1], [href])
                self.assert_one_window_showing_the_game()
        self.assertEqual(len(self.opened()), 3, "one browser call per click")
        self.assertFalse(any(r["host"] == "other.example" for r in self.site.records() if r["type"] == "request"),
                         "the window never asked the other site for anything")

    def test_links_within_the_game_site_stay_in_the_window(self):
        self.click("link", "https://play.quillabront.com/?next", target="",
                   arrived=self.loaded("https://play.quillabront.com/?next"))
        self.click("link", "https://play.quillabront.com/?back", target="_self",
                   arrived=self.loaded("https://play.quillabront.com/?back"))
        self.assert_one_window_showing_the_game("https://play.quillabront.com/?back")
        self.assertEqual(self.opened(), [], "the opener is only for other sites")

    def test_what_the_site_drives_through_another_host_comes_back(self):
        home = "https://play.quillabront.com/?signed-in=%s"
        bounce = "https://other.example/bounce.html?to=" + home
        redirect = "https://other.example/__redirect?to=" + home
        # (how the round trip starts, the address it starts with, the page it should end on)
        trips = [
            ("script in the player's click", "script", bounce % "script-click"),
            ("player's POST form", "submit", redirect % "form-post"),
            ("script", None, bounce % "script"),
            ("server redirect", None, redirect % "redirect"),
        ]
        for what, kind, start in trips:
            with self.subTest(what):
                back = start.split("to=", 1)[1]
                seen = len(self.site.records())
                if kind:
                    self.click(kind, start, target="", arrived=self.loaded(back))
                else:
                    self.site.run_js("location.href = %s; true" % json.dumps(start))
                    self.session.wait_until(self.loaded(back), timeout=30, what="the window to come back to " + back)
                self.assertTrue(any(r["host"] == "other.example" for r in self.site.records()[seen:]
                                    if r["type"] == "request"), "the window went through the other host")
                self.assert_one_window_showing_the_game(back)
        self.assertEqual(self.opened(), [], "nothing the site drove went to the browser")


if __name__ == "__main__":
    harness.main()
