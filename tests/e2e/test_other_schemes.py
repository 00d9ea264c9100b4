#!/usr/bin/python3
"""Another program's address never replaces the game: navigations of the window or of a
frame to a scheme that no web view shows (mail, a desktop app's own scheme, local files)
are refused before they start, whatever starts them, and nothing is launched."""

import json
import os
import time

import harness

GAME = "https://play.quillabront.com/"
FRAME = "https://play.quillabront.com/plain-frame.html"

# (what starts it, code run in the game page one second after it loaded)
TOP = [
    ("script, app scheme", "location.href = 'some-app://join/ROOM'"),
    ("script, mail", "location.href = 'mailto:someone@example.org'"),
    ("script, local file", "location.href = 'file:///etc/hostname'"),
    ("script, replace", "location.replace('some-app://join/ROOM')"),
    ("server redirect", "location.href = '/__redirect?to=' + encodeURIComponent('some-app://join/ROOM')"),
    ("form", "var f = document.createElement('form'); f.method = 'get'; f.action = 'some-app://join/ROOM';"
             " document.body.appendChild(f); f.submit()"),
    ("meta refresh", "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                     " m.content = '0; url=some-app://join/ROOM'; document.head.appendChild(m)"),
]

# The same from inside a frame of the game site, about the frame's own location.
IN_FRAME = [
    ("frame script, app scheme", "location.href = 'some-app://join/ROOM'"),
    ("frame script, mail", "location.href = 'mailto:someone@example.org'"),
    ("frame redirect", "location.href = '/__redirect?to=' + encodeURIComponent('some-app://join/ROOM')"),
]

ADD_FRAME = """new Promise(function (resolve) {
  var old = document.getElementById("game-frame");
  if (old) old.remove();
  var frame = document.createElement("iframe");
  frame.id = "game-frame";
  frame.src = %s;
  frame.onload = function () { resolve(true); };
  document.body.appendChild(frame);
})"""


class OtherPrograms(harness.GameTest):
    def prepare_session(self):
        # A stand-in for the desktop's opener, first on PATH: it records any call.
        bin_dir = os.path.join(self.session.dir, "bin")
        os.makedirs(bin_dir)
        self.opened_log = os.path.join(self.session.dir, "opened.jsonl")
        for name in ["xdg-open", "gio", "some-app"]:
            opener = os.path.join(bin_dir, name)
            with open(opener, "w") as f:
                f.write("#!/bin/sh\necho \"%s $*\" >> %s\n" % (name, self.opened_log))
            os.chmod(opener, 0o755)
        self.session.env["PATH"] = bin_dir + ":" + self.session.env["PATH"]

    def setUp(self):
        super().setUp()
        # A frame page of the game site without the test driver, which would answer commands too.
        with open(os.path.join(self.site.root, "plain-frame.html"), "w") as f:
            f.write("<!doctype html><meta charset=utf-8><title>Frame</title><p>A frame of the game.</p>")

    def launched(self):
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as f:
            return f.read().splitlines()

    def assert_game_alive(self, what):
        answer = self.site.run_js("location.href", timeout=15)
        self.assertEqual(answer.get("result"), GAME, "the game page still answers (%s)" % what)
        self.assertEqual(len(self.site.reports("load")), 1, "no other document replaced it (%s)" % what)
        self.assertEqual(self.session.client_windows(), [self.window])

    def test_the_window_stays_on_the_game(self):
        for what, code in TOP:
            with self.subTest(what):
                self.site.run_js("setTimeout(function () { %s; }, 1000); true" % code)
                time.sleep(3)
                self.assert_game_alive(what)
        self.assertEqual(self.launched(), [], "nothing was launched")

    def test_a_frame_stays_on_its_page(self):
        for what, code in IN_FRAME:
            with self.subTest(what):
                self.assertEqual(self.site.run_js(ADD_FRAME % json.dumps(FRAME)).get("result"), True)
                self.site.run_js("document.getElementById('game-frame').contentWindow.eval(%s); true"
                                 % json.dumps("setTimeout(function () { %s; }, 500)" % code))
                time.sleep(2.5)
                where = self.site.run_js("var w = document.getElementById('game-frame').contentWindow;"
                                         " [w.location.href, w.document.body.textContent]")
                self.assertEqual(where.get("result"), [FRAME, "A frame of the game."],
                                 "the frame stays on its page (%s): %s" % (what, where))
                self.assert_game_alive(what)
        self.assertEqual(self.launched(), [], "nothing was launched")


if __name__ == "__main__":
    harness.main()
