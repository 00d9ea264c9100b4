#!/usr/bin/python3
"""Set-up failures: each ends the client with status 101 and one line, and that line is
in the support log after the start's own line, which was written before the first
WebView2 call."""

import harness
from harness import GAME, SETUP_FAILED, support_log_lines


class SetUpFailures(harness.WineTest):
    def test_each_injected_failure_ends_with_101_and_one_line_also_in_the_support_log(self):
        cases = [
            ("environment", "creating the WebView2 environment"),
            ("controller", "creating the web view"),
            ("navigate", "opening " + GAME),
        ]
        for failure, cause in cases:
            with self.subTest(failure=failure):
                before = len(support_log_lines())
                client = self.start(fail=failure)
                line = self.assert_ends_with_one_line(client, "a set-up failure ends the client", cause)
                self.assertTrue(line.startswith(SETUP_FAILED + cause), line)
                events = [entry.split(" ", 2)[1:] for entry in support_log_lines()[before:]]
                self.assertEqual([e[0] for e in events], ["start", "fatal"], events)
                self.assertIn("engine WebView2 0.0.0.0 stand-in", events[0][1])
                self.assertEqual(events[1][1], line, "the fatal line as it went to stderr")


if __name__ == "__main__":
    harness.main()
