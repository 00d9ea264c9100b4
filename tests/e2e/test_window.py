#!/usr/bin/python3
"""The main window: one window, title, maximized, sizes, first navigation, exit status,
and the site's storage kept across restarts."""

import os

import harness


class MainWindow(harness.GameTest):
    def test_window_opens_as_configured_and_closing_it_ends_with_status_0(self):
        session, site, client, window = self.session, self.site, self.client, self.window
        first = site.wait_load()

        # First navigation: the configured game site, root path with its trailing slash.
        self.assertEqual(first["href"], "https://play.quillabront.com/")
        requests = [r for r in site.records() if r["type"] == "request"]
        self.assertEqual(requests[0]["path"], "/")
        self.assertEqual(requests[0]["host"], "play.quillabront.com")
        self.assertEqual(first["shell"], "object", "every page gets the host's global script API object")

        self.assertEqual(session.title(window), "Quillabront")
        self.assertEqual(session.client_windows(), [window], "exactly one window")
        session.wait_until(lambda: {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= session.wm_state(window),
                           what="the window to be maximized")
        # The window's icon is our artwork: its 16 x 16 entry has the artwork's pixels.
        icons = harness.window_icons(session, window)
        _, _, artwork = harness.png_rgba(os.path.join(harness.ROOT, "icons", "16x16.png"))
        self.assertIn((16, 16), icons)
        # GTK hands the X server premultiplied colour; compare the artwork the same way.
        expected = harness.premultiplied(artwork)
        shown = icons[(16, 16)]
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(shown, expected)),
                        "the 16 x 16 window icon differs from icons/16x16.png")

        # Restored, the client area is 1280 x 800.
        session.x(["wmctrl", "-i", "-r", hex(window), "-b", "remove,maximized_vert,maximized_horz"])
        session.wait_until(lambda: session.size(window) == (1280, 800), what="the restored size 1280 x 800")

        # Resizing cannot go below 800 x 600.
        session.x(["xdotool", "windowsize", str(window), "300", "200"])
        session.wait_until(lambda: session.size(window) != (1280, 800), what="the resize to take effect")
        width, height = session.size(window)
        self.assertGreaterEqual(width, 800)
        self.assertGreaterEqual(height, 600)
        self.assertEqual((width, height), (800, 600), "the window stops at its minimum")

        session.close_window(window)
        self.assertEqual(client.wait(timeout=20), 0)

    def test_local_storage_and_cookies_survive_a_restart(self):
        session, site, client, window = self.session, self.site, self.client, self.window
        site.run_js("localStorage.setItem('progress', 'level-7'); "
                    "document.cookie = 'session=abc123; path=/; max-age=3600; SameSite=Lax'; true")
        session.close_window(window)
        self.assertEqual(client.wait(timeout=20), 0)

        session.start_client()
        session.main_window()
        second = site.wait_load(2)
        self.assertEqual(second["storage"].get("progress"), "level-7")
        self.assertIn("session=abc123", second["cookie"])


if __name__ == "__main__":
    harness.main()
