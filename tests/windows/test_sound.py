#!/usr/bin/python3
"""Sound from the start: the browser's autoplay policy needs no click."""

import harness


class SoundFromTheStart(harness.WineTest):
    def test_sound_starts_without_a_click(self):
        client, hwnd = self.start_shown()
        created = client.entries("CreateCoreWebView2EnvironmentWithOptions")[0]
        self.assertIn("--autoplay-policy=no-user-gesture-required", created["browser_arguments"].split())
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
