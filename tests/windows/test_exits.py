#!/usr/bin/python3
"""Set-up failures: each ends the client with status 101 and one line."""

import harness
from harness import GAME, SETUP_FAILED


class SetUpFailures(harness.WineTest):
    def test_each_injected_failure_ends_with_101_and_one_line(self):
        cases = [
            ("environment", "creating the WebView2 environment"),
            ("controller", "creating the web view"),
            ("navigate", "opening " + GAME),
        ]
        for failure, cause in cases:
            with self.subTest(failure=failure):
                client = self.start(fail=failure)
                line = self.assert_ends_with_one_line(client, "a set-up failure ends the client", cause)
                self.assertTrue(line.startswith(SETUP_FAILED + cause), line)


if __name__ == "__main__":
    harness.main()
