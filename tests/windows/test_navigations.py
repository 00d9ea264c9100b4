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


    def test_the_games_own_back_button_goes_back_and_the_engines_ways_back_do_not(self):
        # (what asks for the step back, the page's history note first, where the window ends)
        cases = [
            ("the game's Back button, in the player's click", {"user": True}, True, GAME),
            ("the game's script, no click", {"user": False}, True, GAME),
            ("the engine's own step (a side button's)", {"user": True}, False, GAME + "level/2"),
            ("the engine's own step, not by the player", {"user": False}, False, GAME + "level/2"),
        ]
        client, hwnd = self.start_shown()
        for name, command, noted, ends_on in cases:
            with self.subTest(name):
                after = client.last_n()
                self.probe.send(hwnd, op="navigate", uri=GAME + "level/2")
                client.wait_entry("document", lambda e: e["uri"] == GAME + "level/2", after=after)
                after = client.last_n()
                if noted:
                    # What the client's own document script posts before the page's step.
                    self.probe.send(hwnd, op="message", source=GAME, json=json.dumps({"history": "back"}))
                    client.wait_entry("page message", after=after)
                self.probe.send(hwnd, op="page_history", delta=-1, **command)
                client.wait_entry("NavigationStarting", after=after)
                self.settle(client, hwnd)
                self.page_stays(client, after, ends_on)
                self.assertEqual([e for e in client.entries(SHELL_EXECUTE) if e["n"] > after], [])
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
