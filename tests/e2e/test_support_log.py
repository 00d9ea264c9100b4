#!/usr/bin/python3
"""The support log on the real client: in $XDG_STATE_HOME/<identifier>/support.log, one
line a start with the client's and the engine's versions, then load errors, crashes,
reloads and the fatal line that also goes to stderr; never a storage value, a cookie, or
an address's query or fragment."""

import json
import os
import signal

import harness
import test_resilience

from harness import values_for

IDENTIFIER = "com.quillabront.desktop"
SECRETS = ["SECRETQUERY", "SECRETFRAGMENT", "SECRETPORTQUERY", "level-7", "abc123"]


class SupportLog(harness.GameTest):
    def prepare_session(self):
        self.state_home = os.path.join(self.session.dir, "state")
        self.session.env["XDG_STATE_HOME"] = self.state_home

    def log_text(self):
        with open(os.path.join(self.state_home, IDENTIFIER, "support.log"), encoding="utf-8") as f:
            return f.read()

    def lines(self, event):
        return [line for line in self.log_text().splitlines() if line.split(" ")[1:2] == [event]]

    def test_the_log_holds_the_events_and_no_secrets(self):
        session, site = self.session, self.site
        (start,) = self.lines("start")
        self.assertRegex(start, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ start client 0\.\d+\.\d+, engine WebKitGTK 2\.\d+\.\d+")
        self.assertEqual(os.stat(os.path.join(self.state_home, IDENTIFIER)).st_mode & 0o777, 0o700)

        values = values_for("log")
        test_resilience.write_state(site, values)
        SECRETS.extend(values.values())
        site.run_js("setTimeout(function () { location.href = '/?token=SECRETQUERY#SECRETFRAGMENT'; }, 10); true")
        site.wait_load(2)
        site.run_js("true")

        # A crash and its reload.
        for pid in test_resilience.web_processes(session.client.pid):
            os.kill(pid, signal.SIGKILL)
        site.wait_load(3, timeout=60)
        session.wait_until(lambda: self.lines("reload"), what="the reload's line")
        (crash,) = self.lines("crash")
        self.assertIn("crashed: https://play.quillabront.com/", crash)

        # A load error: the game's host on a port where nothing listens.
        site.run_js("setTimeout(function () { location.href = 'https://play.quillabront.com:4321/?t=SECRETPORTQUERY'; },"
                    " 10); true")
        session.wait_until(lambda: self.lines("load-error"), what="the load error's line")
        self.assertIn("https://play.quillabront.com:4321/: ", self.lines("load-error")[0])

        text = self.log_text()
        for secret in SECRETS:
            self.assertNotIn(secret, text)
        self.assertNotIn("?", text)
        self.assertNotIn("#", text)

    def test_the_fatal_line_goes_to_the_log_too(self):
        session = self.session
        session.client.stop()
        # A data folder the client cannot make: the start ends with one fatal line.
        blocker = os.path.join(session.dir, "not-a-folder")
        open(blocker, "w").close()
        session.env["XDG_DATA_HOME"] = blocker
        client = session.start_client()
        self.assertEqual(client.wait(timeout=60), 101)
        stderr_line = session.stderr_text().strip().splitlines()[-1]
        self.assertIn("cannot use the data folder", stderr_line)
        (fatal,) = self.lines("fatal")
        self.assertTrue(fatal.endswith(" fatal " + stderr_line), json.dumps([fatal, stderr_line]))
        self.assertEqual(len(self.lines("start")), 2, "one start line for each start")


if __name__ == "__main__":
    harness.main()
