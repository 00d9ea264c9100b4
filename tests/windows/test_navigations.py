#!/usr/bin/python3
"""Top-level navigations by their cause: only a clicked link to another site goes to
the default browser; what the site drives stays in the window, a local file nowhere."""

import json

import harness
from harness import GAME, OTHER_SITE, SHELL_EXECUTE


class Navigations(harness.WineTest):
    def test_top_level_navigations_by_cause(self):
        # (what the page does, where the window then is, what goes to the default browser)
        cases = [
            ("a script goes to another site", {"uri": OTHER_SITE}, OTHER_SITE, []),
            ("a sign-in button's click handler sets location", {"uri": OTHER_SITE, "user": True}, OTHER_SITE, []),
            ("a server redirects to another site", {"uri": OTHER_SITE, "redirected": True}, OTHER_SITE, []),
            ("a script goes to a local file", {"uri": "file:///C:/Windows/win.ini"}, GAME, []),
            ("a clicked link within the game", {"uri": GAME + "level/2", "user": True, "link": True},
             GAME + "level/2", []),
            ("a clicked link to another site", {"uri": OTHER_SITE, "user": True, "link": True}, GAME, [OTHER_SITE]),
        ]
        for name, command, stays_on, opened in cases:
            with self.subTest(name):
                client, hwnd = self.start_shown()
                try:
                    after = client.last_n()
                    if command.pop("link", False):
                        # What the client's own document script posts when the player clicks a link.
                        self.probe.send(hwnd, op="message", source=GAME, json=json.dumps({"link": command["uri"]}))
                        client.wait_entry("page message", after=after)
                    self.probe.send(hwnd, op="navigate", **command)
                    self.settle(client, hwnd)
                    self.page_stays(client, after, stays_on)
                    self.assertEqual([e["file"] for e in client.entries(SHELL_EXECUTE) if e["n"] > after], opened)
                finally:
                    self.stop_now(client)


if __name__ == "__main__":
    harness.main()
