#!/usr/bin/python3
"""The window's icons: the 16-pixel artwork, big and small."""

import os

import check_pe  # the PNG reader
import harness
from harness import ICONS


class WindowIcons(harness.WineTest):
    def test_window_icons_are_the_16_pixel_artwork(self):
        client, hwnd = self.start_shown()
        self.probe.send(hwnd, op="inspect_window")
        icons = client.wait_entry("window icons")
        with open(os.path.join(ICONS, "16x16.png"), "rb") as f:
            rgba = check_pe.decode_rgba(f.read())
        bgra = bytearray()
        for i in range(0, len(rgba), 4):
            bgra += bytes([rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]])
        for which in ("big", "small"):
            icon = icons[which]
            self.assertIsNotNone(icon, "the window has a %s icon" % which)
            self.assertEqual((icon["width"], icon["height"]), (16, 16), which)
            self.assertEqual(bytes.fromhex(icon["bgra"]), bytes(bgra), "the %s icon's pixels" % which)
        self.close(client, hwnd)


if __name__ == "__main__":
    harness.main()
