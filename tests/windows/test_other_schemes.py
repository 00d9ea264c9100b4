#!/usr/bin/python3
"""Other programs' schemes (mailto:, ms-settings:, ...) never start anything, whichever
way the page gets there."""

import harness
from harness import SHELL_EXECUTE


class OtherSchemes(harness.WineTest):
    def test_other_programs_schemes_never_start_anything(self):
        client, hwnd = self.start_shown()
        schemes = ["mailto:someone@example.com", "ms-settings:privacy", "search-ms:query=x",
                   "some-app://join/ROOM", "MS-SETTINGS:windowsupdate"]
        # Every way a page can get there: a script with or without the player's click, a
        # server's redirect, and a frame's own navigation.
        ways = [
            ("script", {}),
            ("clicked", {"user": True}),
            ("redirect", {"redirected": True}),
            ("frame, clicked", {"frame": "ad", "user": True}),
            ("frame, script", {"frame": "ad"}),
        ]
        after_frame = client.last_n()
        self.probe.send(hwnd, op="frame", name="ad", source="https://ads.example/frame.html")
        client.wait_entry("frame", after=after_frame)
        for uri in schemes:
            for way, extra in ways:
                with self.subTest(uri=uri, way=way):
                    after = client.last_n()
                    self.probe.send(hwnd, op="navigate", uri=uri, **extra)
                    self.settle(client, hwnd)
                    log = [e for e in client.log() if e["n"] > after]
                    whats = [e["what"] for e in log]
                    self.assertNotIn("external program launched", whats, "no dialog, no program")
                    self.assertEqual([e for e in log if e["what"] == SHELL_EXECUTE], [], "nothing handed to the desktop")
                    self.page_stays(client, after)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
