#!/usr/bin/python3
"""No browser chrome over the game: the status bar, autofill lists, pinch zoom and swipe
navigation are off; the player's zoom stays across reloads and new web views, and Ctrl+0
brings 100 % back; copy, cut and paste stay the page's on runtimes of every age."""

import harness
from harness import GAME


class BrowserChrome(harness.WineTest):
    def test_settings_are_off_before_the_first_navigation_and_nothing_shows(self):
        client, hwnd = self.start_shown()
        log = client.log()
        first_navigation = next(e["n"] for e in log if e["what"] == "Navigate")
        put = {e["name"]: e["value"] for e in log if e["what"] == "settings.put" and e["n"] < first_navigation}
        for name in ("IsStatusBarEnabled", "IsGeneralAutofillEnabled", "IsPinchZoomEnabled",
                     "IsSwipeNavigationEnabled"):
            with self.subTest(setting=name):
                self.assertIs(put.get(name), False, "set off before the first document")
        # History the swipe could go back through.
        after = client.last_n()
        self.probe.send(hwnd, op="navigate", uri=GAME + "level/2")
        client.wait_entry("document", lambda e: e["uri"] == GAME + "level/2", after=after)
        # (command, what the stand-in logs, the field that says the browser showed or did it)
        cases = [
            ({"op": "hover_link", "uri": "https://elsewhere.example/"}, "status bar", "shown"),
            ({"op": "focus_field", "name": "chat"}, "autofill suggestions", "shown"),
            ({"op": "pinch", "scale": 2.0}, "page scale", "pinch_enabled"),
            ({"op": "swipe", "delta": -1}, "swipe", "swipe_enabled"),
        ]
        for command, what, field in cases:
            with self.subTest(command=command["op"]):
                after = client.last_n()
                self.probe.send(hwnd, **command)
                entry = client.wait_entry(what, after=after)
                self.assertFalse(entry[field], entry)
        self.settle(client, hwnd)
        self.assertEqual(client.entries("page scale")[-1]["scale"], 1.0, "the page keeps its scale")
        self.page_stays(client, after, GAME + "level/2")
        self.close(client, hwnd)

    def zoom_now(self, client):
        """The web view's zoom: the last one the stand-in reports or the host set."""
        changes = [e for e in client.log() if e["what"] in ("zoom", "put_ZoomFactor", "zoom after navigation")]
        return round(changes[-1]["factor"], 3) if changes else 1.0

    def test_the_players_zoom_is_kept_across_reloads_and_new_web_views(self):
        client, hwnd = self.start_shown()
        for _ in range(2):
            after = client.last_n()
            self.press(hwnd, "Ctrl+Plus")
            client.wait_entry("put_ZoomFactor", after=after)
        zoomed = self.zoom_now(client)
        self.assertEqual(zoomed, 1.25, "two steps of the zoom levels in")
        with self.subTest("F5"):
            after = client.last_n()
            self.press(hwnd, "F5")
            kept = client.wait_entry("zoom after navigation", after=after)
            self.assertEqual(round(kept["factor"], 3), zoomed)
        with self.subTest("a page of the game"):
            after = client.last_n()
            self.probe.send(hwnd, op="navigate", uri=GAME + "level/3")
            kept = client.wait_entry("zoom after navigation", after=after)
            self.assertEqual(round(kept["factor"], 3), zoomed)
        with self.subTest("a new web view after the browser process ended"):
            after = client.last_n()
            self.probe.send(hwnd, op="process_failed", kind="browser")
            client.wait_entry("document", after=after)
            self.assertEqual(round(client.wait_entry("put_ZoomFactor", after=after)["factor"], 3), zoomed)
            self.assertEqual(self.zoom_now(client), zoomed)
        with self.subTest("the engine's own zoom by Ctrl+wheel is kept too"):
            after = client.last_n()
            self.probe.send(hwnd, op="ctrl_wheel", delta=1)
            self.assertEqual(round(client.wait_entry("zoom", after=after)["factor"], 3), 1.375)
            self.assertEqual(round(client.wait_entry("put_ZoomFactor", after=after)["factor"], 3), 1.375,
                             "set again as the host's zoom")
            after = client.last_n()
            self.press(hwnd, "F5")
            self.assertEqual(round(client.wait_entry("zoom after navigation", after=after)["factor"], 3), 1.375)
            after = client.last_n()
            self.press(hwnd, "Ctrl+Plus")
            self.assertEqual(client.wait_entry("put_ZoomFactor", after=after)["factor"], 1.5,
                             "the zoom keys go on from there to the next level")
        with self.subTest("Ctrl+0 brings 100 % back, and keeps it"):
            after = client.last_n()
            self.press(hwnd, "Ctrl+0")
            self.assertEqual(client.wait_entry("put_ZoomFactor", after=after)["factor"], 1.0)
            self.press(hwnd, "F5")
            self.assertEqual(client.wait_entry("zoom after navigation", after=after)["factor"], 1.0)
        self.close(client, hwnd)

    def test_editing_keys_reach_the_page_on_every_runtime(self):
        # (stand-in switches, runtime)
        runtimes = [({}, "current"), ({"no_accelerator_args2": 1}, "without AcceleratorKeyPressedEventArgs2")]
        editing = ["Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+A", "Ctrl+Z", "Ctrl+Y"]
        for switches, runtime in runtimes:
            client, hwnd = self.start_shown(**switches)
            try:
                for key in editing:
                    with self.subTest(runtime=runtime, key=key):
                        after = client.last_n()
                        self.press(hwnd, key)
                        pressed = client.wait_entry("AcceleratorKeyPressed", after=after)
                        self.assertFalse(pressed["handled"], "not marked handled")
                        self.assertEqual(client.wait_entry("page input", after=after)["name"], key)
                if switches:
                    with self.subTest(runtime=runtime, key="F12"):
                        # There the browser's own feature keys are still kept from it.
                        after = client.last_n()
                        self.press(hwnd, "F12")
                        self.assertTrue(client.wait_entry("AcceleratorKeyPressed", after=after)["handled"])
                        self.settle(client, hwnd)
                        self.assertEqual([e for e in client.log() if e["n"] > after and
                                          e["what"] in ("browser feature", "page input")], [])
            finally:
                self.stop_now(client)


if __name__ == "__main__":
    harness.main()
