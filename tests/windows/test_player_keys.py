#!/usr/bin/python3
"""The player's keys and the mouse's side buttons: keys that help the player work;
keys and buttons that would strand the player do nothing, and the page still gets them."""

import time

import harness
from harness import GAME


class PlayerKeys(harness.WineTest):
    def test_keys(self):
        client, hwnd = self.start_shown()
        # (key, what the client does: reload, reload past the cache, zoom to a factor, or
        # nothing). Every key reaches the page as well, and the browser acts on none.
        cases = [
            ("F5", "reload"), ("Shift+F5", "reload"), ("Ctrl+R", "reload"),
            ("Ctrl+F5", "reload past the cache"), ("Ctrl+Shift+F5", "reload past the cache"),
            ("Ctrl+Shift+R", "reload past the cache"),
            ("Alt+F5", "nothing"), ("Win+F5", "nothing"), ("Ctrl+Alt+R", "nothing"), ("R", "nothing"),
            ("Ctrl+Plus", 1.1), ("Ctrl+Plus", 1.25), ("Ctrl+Minus", 1.1), ("Ctrl+0", 1.0), ("Ctrl+Minus", 0.9),
            ("Ctrl+0", 1.0),
            ("Alt+Left", "nothing"), ("Alt+Right", "nothing"), ("Backspace", "nothing"),
            ("BrowserBack", "nothing"), ("BrowserForward", "nothing"),
            ("Ctrl+P", "nothing"), ("Ctrl+F", "nothing"), ("F3", "nothing"), ("F7", "nothing"),
            ("Ctrl+S", "nothing"), ("Ctrl+U", "nothing"), ("F12", "nothing"),
            ("Ctrl+Shift+I", "nothing"), ("Ctrl+Shift+J", "nothing"), ("Ctrl+Shift+C", "nothing"),
        ]
        # History to go back to: an in-site navigation first.
        after = client.last_n()
        self.probe.send(hwnd, op="navigate", uri=GAME + "level/2")
        client.wait_entry("document", lambda e: e["uri"] == GAME + "level/2", after=after)
        for key, does in cases:
            with self.subTest(key=key, does=does):
                after = client.last_n()
                self.press(hwnd, key)
                seen = client.wait_entry("page input", after=after)
                self.assertEqual(seen["name"], key, "the page gets the key")
                if does in ("reload", "reload past the cache"):
                    document = client.wait_entry("document", after=after)
                    self.assertEqual(document["uri"], GAME + "level/2", "the same page again")
                    self.assertEqual(len(document["scripts"]), 3, "its start-up script restores the keys")
                    self.assertEqual(document["past_cache"], does == "reload past the cache")
                    log = [e for e in client.log() if e["n"] > after]
                    devtools = [(e["method"], e["parameters"]) for e in log if e["what"] == "CallDevToolsProtocolMethod"]
                    self.assertEqual(devtools, [("Page.reload", {"ignoreCache": True})]
                                     if does == "reload past the cache" else [])
                    self.assertEqual(len([e for e in log if e["what"] == "Reload"]), 1 if does == "reload" else 0)
                    self.assertEqual([e["feature"] for e in log if e["what"] == "browser feature"], [])
                    continue
                if isinstance(does, float):
                    # The host's zoom, a step of the zoom levels, which navigations keep.
                    self.assertEqual(client.wait_entry("put_ZoomFactor", after=after)["factor"], does)
                    log = [e for e in client.log() if e["n"] > after]
                    self.assertEqual([e["feature"] for e in log if e["what"] == "browser feature"], [])
                    continue
                # The browser acts on its keys instead of passing them on; a key that
                # reached the page was left alone.
                time.sleep(0.5)
                log = [e for e in client.log() if e["n"] > after]
                self.assertEqual([e["feature"] for e in log if e["what"] == "browser feature"], [])
                self.assertEqual([e for e in log if e["what"] in ("document", "NavigationStarting", "put_ZoomFactor")],
                                 [])
        self.close(client, hwnd)

    def test_side_buttons_reach_the_page_and_do_not_go_back_or_forward(self):
        client, hwnd = self.start_shown()
        after = client.last_n()
        self.probe.send(hwnd, op="navigate", uri=GAME + "level/2")
        client.wait_entry("document", lambda e: e["uri"] == GAME + "level/2", after=after)
        for button, page_button in ((1, "3"), (2, "4"), (1, "3")):
            with self.subTest(button=button):
                after = client.last_n()
                self.probe.ask(op="foreground", hwnd=hwnd)
                self.assertTrue(self.probe.ask(op="side_button", hwnd=hwnd, button=button)["ok"])
                seen = client.wait_entry("page input", after=after)
                self.assertEqual((seen["input"], seen["name"]), ("mouse button", page_button))
                time.sleep(1)
                documents = [e["uri"] for e in client.entries("document") if e["n"] > after]
                self.assertEqual(documents, [], "the page stays")
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
