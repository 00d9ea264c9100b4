#!/usr/bin/python3
"""The main window: one window, its title, maximized at start, the restored and
minimum sizes, and the web view's bounds following the client area."""

import harness


class MainWindow(harness.WineTest):
    def test_window_title_state_sizes_and_bounds(self):
        client, hwnd = self.start_shown()
        self.assertEqual(len(self.probe.client_windows()), 1, "one top-level window")
        s = self.view_follows_client(hwnd)
        self.assertEqual(s["title"], "Quillabront")
        self.assertTrue(s["visible"] and s["maximized"], "shown maximized at start")
        self.assertTrue(s["view"]["focused"], "the web view has the keyboard focus")
        self.assert_bounds_logged(client, s)

        self.probe.ask(op="show", hwnd=hwnd, how="restore")
        s = self.view_follows_client(hwnd)
        self.assertFalse(s["maximized"])
        self.assertEqual(s["client_size"], [1280, 800], "the restored client area")
        self.assert_bounds_logged(client, s)

        frame_w = (s["window_rect"][2] - s["window_rect"][0]) - 1280
        frame_h = (s["window_rect"][3] - s["window_rect"][1]) - 800
        self.assertEqual(s["min_track"], [800 + frame_w, 600 + frame_h], "minimum tracking size, frame included")
        for width, height in [(300, 200), (1000, 200), (300, 900)]:
            self.probe.ask(op="resize", hwnd=hwnd, width=width, height=height)
            s = self.view_follows_client(hwnd)
            self.assertEqual(s["client_size"], [max(800, width - frame_w), max(600, height - frame_h)],
                             "asked for %d x %d" % (width, height))
            self.assert_bounds_logged(client, s)

        self.probe.ask(op="show", hwnd=hwnd, how="maximize")
        s = self.view_follows_client(hwnd)
        self.assertTrue(s["maximized"])
        self.assert_bounds_logged(client, s)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
