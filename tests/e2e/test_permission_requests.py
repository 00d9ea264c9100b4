#!/usr/bin/python3
"""Permission requests on the real client: the game's page asks through the client's own
dialog (a top-level window of its own), the player's answer reaches the page and is kept
in the profile, so that a later request is answered from there with no dialog; the same
request from a frame of another site is refused with no dialog at all."""

import json
import os
import time

import harness

IDENTIFIER = "com.quillabront.desktop"
FRAME = "https://other.example:8443/frame.html"
# The engine lets a page ask for notifications only from the player's click (transient
# activation): the page asks at its next click, without waiting for the answer, which
# waits for the player; the page keeps it.
ASK = ("window.__answer = null; document.addEventListener('click', function () {"
       " Notification.requestPermission().then(function (p) { window.__answer = p; },"
       " function (e) { window.__answer = 'error: ' + e; }); }, {once: true}); true")
# The frame sits in the window's top left corner; the game's page is clicked away from it.
FRAME_AT = (150, 100)
PAGE_AT = (800, 500)


class PermissionRequests(harness.GameTest):
    def answers_file(self):
        return os.path.join(self.session.env["XDG_DATA_HOME"], IDENTIFIER, "permission-answers.json")

    def log_text(self):
        path = os.path.join(self.session.home, ".local", "state", IDENTIFIER, "support.log")
        with open(path, encoding="utf-8") as f:
            return f.read()

    def click(self, at):
        self.session.x(["xdotool", "mousemove", "--window", str(self.window), str(at[0]), str(at[1]), "click", "1"])

    def ask(self, site, at=PAGE_AT):
        site.run_js(ASK)
        self.click(at)

    def dialogs(self):
        return [w for w in self.session.client_windows() if w != self.window]

    def answer_on(self, site):
        return site.run_js("window.__answer")["result"]

    def wait_answer(self, site, what):
        return self.session.wait_until(lambda: self.answer_on(site), timeout=20, what=what)

    def test_the_player_answers_once_and_the_answer_is_kept(self):
        session, site = self.session, self.site
        self.assertEqual(site.run_js("Notification.permission")["result"], "default")
        self.ask(site)
        dialog = session.wait_until(self.dialogs, what="the client's permission dialog")[0]
        self.assertIsNone(self.answer_on(site), "the page waits for the player")
        session.key(dialog, "alt+a")  # Allow
        self.assertEqual(self.wait_answer(site, "the player's answer in the page"), "granted")
        session.wait_until(lambda: not self.dialogs(), what="the dialog to close")
        with open(self.answers_file()) as f:
            self.assertEqual(json.load(f), {"notifications": "granted"})
        self.assertIn("permission notifications allowed by the player", self.log_text())

        # A new start: the page finds the answer, and asking again raises no dialog.
        session.client.stop()
        session.start_client()
        self.window = session.main_window(timeout=60)
        site.wait_load(2, timeout=60)
        self.assertEqual(site.run_js("Notification.permission")["result"], "granted")
        self.ask(site)
        self.assertEqual(self.wait_answer(site, "the kept answer"), "granted")
        time.sleep(1)
        self.assertEqual(self.dialogs(), [], "no dialog for a kept answer")

    def test_a_refusal_is_kept_and_a_closed_dialog_keeps_nothing(self):
        session, site = self.session, self.site
        self.ask(site)
        dialog = session.wait_until(self.dialogs, what="the client's permission dialog")[0]
        session.key(dialog, "Escape")  # closed without an answer
        self.assertEqual(self.wait_answer(site, "the refusal of a closed dialog"), "denied")
        session.wait_until(lambda: not self.dialogs(), what="the dialog to close")
        self.assertFalse(os.path.exists(self.answers_file()), "nothing kept for a closed dialog")
        self.assertIn("permission notifications refused this time: the player closed the question", self.log_text())

        # The engine remembers a refusal for the rest of the run; a new start asks again.
        session.client.stop()
        session.start_client()
        self.window = session.main_window(timeout=60)
        site.wait_load(2, timeout=60)
        self.ask(site)
        dialog = session.wait_until(self.dialogs, what="the dialog after a new start")[0]
        session.key(dialog, "alt+d")  # Don't allow
        self.assertEqual(self.wait_answer(site, "the player's refusal"), "denied")
        with open(self.answers_file()) as f:
            self.assertEqual(json.load(f), {"notifications": "denied"})
        self.assertIn("permission notifications refused by the player", self.log_text())

    def test_a_frame_of_the_game_site_is_refused_in_the_frame_with_no_dialog(self):
        """Only the game's top document is asked: a frame of its own site gets "denied"
        at once (the page asks through the frame's own Notification, at its click)."""
        session, site = self.session, self.site
        # A document of the game site that runs no test driver of its own (a 404 page).
        site.run_js("var frame = document.createElement('iframe'); frame.id = 'own';"
                    " frame.src = '/no-such-frame.html';"
                    " frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0';"
                    " document.body.appendChild(frame); true")
        session.wait_until(lambda: site.run_js(
            "var f = document.getElementById('own'); !!(f.contentDocument && f.contentDocument.readyState"
            " === 'complete' && f.contentWindow.location.href.indexOf('no-such-frame') >= 0)")["result"],
            what="the game site's frame")
        self.assertEqual(site.run_js("document.getElementById('own').contentWindow.Notification.permission")["result"],
                         "denied")
        site.run_js("window.__answer = null; document.addEventListener('click', function () {"
                    " document.getElementById('own').contentWindow.Notification.requestPermission().then("
                    "function (p) { window.__answer = p; }, function (e) { window.__answer = 'error: ' + e; });"
                    " }, {once: true}); true")
        self.click(PAGE_AT)
        self.assertEqual(self.wait_answer(site, "the frame's answer"), "denied")
        time.sleep(1)
        self.assertEqual(self.dialogs(), [], "no dialog for a frame of the game site")
        self.assertFalse(os.path.exists(self.answers_file()))
        self.assertEqual(site.run_js("Notification.permission")["result"], "default", "the page itself is untouched")

    def test_a_frame_of_another_site_is_refused_with_no_dialog(self):
        session, site = self.session, self.site
        other = session.site(port=8443, name="other")
        site.run_js("var frame = document.createElement('iframe'); frame.src = %s;"
                    " frame.style = 'position: fixed; left: 0; top: 0; width: 400px; height: 300px; border: 0';"
                    " document.body.appendChild(frame); true" % json.dumps(FRAME))
        self.assertEqual(other.wait_load()["href"], FRAME)
        self.ask(other, FRAME_AT)
        self.assertEqual(self.wait_answer(other, "the frame's answer"), "denied")
        time.sleep(1)
        self.assertEqual(self.dialogs(), [], "no dialog for another site's frame")
        self.assertFalse(os.path.exists(self.answers_file()))
        # The game's own page is still asked.
        self.ask(site)
        dialog = session.wait_until(self.dialogs, what="the dialog for the game's page")[0]
        session.key(dialog, "alt+d")
        self.assertEqual(self.wait_answer(site, "the game page's answer"), "denied")


if __name__ == "__main__":
    harness.main()
