#!/usr/bin/python3
"""F11 and Alt+Enter take the window to fullscreen and back, from maximized and from
restored."""

import harness


class FullscreenKeys(harness.WineTest):
    def test_f11_and_alt_enter_from_maximized_and_from_restored(self):
        client, hwnd = self.start_shown()
        for key in ("F11", "Alt+Enter"):
            with self.subTest(key=key, start="maximized"):
                before = self.view_follows_client(hwnd)
                self.assertTrue(before["maximized"])
                self.assert_fullscreen(self.toggle(client, hwnd, key))
                after = self.toggle(client, hwnd, key)
                self.assertTrue(after["maximized"], "maximized again")
                self.assertEqual(after["style"], before["style"])
                self.assertEqual(after["window_rect"], before["window_rect"])
        self.probe.ask(op="show", hwnd=hwnd, how="restore")
        for key in ("F11", "Alt+Enter"):
            with self.subTest(key=key, start="restored"):
                before = self.view_follows_client(hwnd)
                self.assertFalse(before["maximized"])
                self.assert_fullscreen(self.toggle(client, hwnd, key))
                after = self.toggle(client, hwnd, key)
                self.assertFalse(after["maximized"])
                self.assertEqual(after["style"], before["style"])
                self.assertEqual(after["window_rect"], before["window_rect"], "the placement comes back")
                self.assertEqual(after["client_size"], [1280, 800])
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
