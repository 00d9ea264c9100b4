#!/usr/bin/python3
"""F11 and Alt+Enter take the window to fullscreen and back, from maximized and from
restored."""

import harness


class FullscreenKeys(harness.WineTest):
    def test_f11_and_alt_enter_from_maximized_and_from_restored(self):
        client, hwnd = self.start_shown()
        # (how the window is before the key, how it gets there, its client area then)
        starts = [("maximized", None, None), ("restored", "restore", [1280, 800])]
        for start, show, client_size in starts:
            if show:
                self.probe.ask(op="show", hwnd=hwnd, how=show)
            for key in ("F11", "Alt+Enter"):
                with self.subTest(key=key, start=start):
                    before = self.view_follows_client(hwnd)
                    self.assertEqual(before["maximized"], start == "maximized")
                    self.assert_fullscreen(self.toggle(client, hwnd, key))
                    after = self.toggle(client, hwnd, key)
                    self.assertEqual(after["maximized"], before["maximized"], "%s again" % start)
                    self.assertEqual(after["style"], before["style"])
                    self.assertEqual(after["window_rect"], before["window_rect"], "the placement comes back")
                    if client_size:
                        self.assertEqual(after["client_size"], client_size)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
