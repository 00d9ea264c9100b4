#!/usr/bin/python3
"""A page's own fullscreen (ContainsFullScreenElementChanged) takes the window along."""

import harness
from harness import WS_CAPTION, WS_THICKFRAME, wait_until


class PageFullscreen(harness.WineTest):
    def window_fullscreen(self, hwnd, wanted):
        def check():
            s = self.probe.state(hwnd)
            framed = s["style"] & (WS_CAPTION | WS_THICKFRAME) != 0
            covers = s["window_rect"] == s["monitor"]
            return s if (not framed and covers) == wanted else None
        return wait_until(check, "the window to be %s" % ("fullscreen" if wanted else "framed"))

    def test_the_window_follows_the_page(self):
        client, hwnd = self.start_shown()
        before = self.view_follows_client(hwnd)
        with self.subTest("the page enters and leaves"):
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            self.window_fullscreen(hwnd, True)
            self.probe.send(hwnd, op="page_fullscreen", on=False)
            self.window_fullscreen(hwnd, False)
            wait_until(lambda: (lambda s: (s["window_rect"], s["maximized"]) == (before["window_rect"], True))(
                self.probe.state(hwnd)), "the window to be maximized where it was")
        with self.subTest("a window already fullscreen by F11 stays so after the page lets go"):
            self.toggle(client, hwnd, "F11")
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            client.wait_entry("page fullscreen", lambda e: e["on"])
            self.probe.send(hwnd, op="page_fullscreen", on=False)
            client.wait_entry("page fullscreen", lambda e: not e["on"])
            self.window_fullscreen(hwnd, True)
            self.toggle(client, hwnd, "F11")
            self.window_fullscreen(hwnd, False)
        with self.subTest("leaving the window's fullscreen asks the page to leave its own"):
            after = client.last_n()
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            self.window_fullscreen(hwnd, True)
            self.toggle(client, hwnd, "F11")
            client.wait_entry("ExecuteScript", lambda e: "exitFullscreen" in e["text"], after=after)
            client.wait_entry("page fullscreen", lambda e: not e["on"], after=after)
            self.window_fullscreen(hwnd, False)
        with self.subTest("Escape leaves the page's fullscreen, as the engine does"):
            after = client.last_n()
            self.probe.send(hwnd, op="page_fullscreen", on=True)
            self.window_fullscreen(hwnd, True)
            self.press(hwnd, "Escape")
            self.assertEqual(client.wait_entry("browser feature", after=after)["feature"], "exit fullscreen")
            client.wait_entry("page fullscreen", lambda e: not e["on"], after=after)
            self.window_fullscreen(hwnd, False)
        with self.subTest("otherwise Escape is the page's"):
            after = client.last_n()
            self.press(hwnd, "Escape")
            self.assertEqual(client.wait_entry("page input", after=after)["name"], "Escape")
            self.assertEqual([e for e in client.log() if e["n"] > after and e["what"] == "browser feature"], [])
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
