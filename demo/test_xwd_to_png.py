#!/usr/bin/python3
"""The xwd reader and PNG writer the demo's screenshots go through: real dumps of an
Xvfb screen, hand-laid dumps for each pixel layout, and malformed input."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwd_to_png  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xwd_to_png.py")


def dump(width, height, pixels, bpp=32, byte_order=0, masks=(0xFF0000, 0xFF00, 0xFF), visual=4,
         version=7, name=b"screen\0", ncolors=2, pad=0):
    """An xwd file laid out field by field; pixels are (r, g, b) rows."""
    header_size = 100 + len(name)
    stride = width * bpp // 8 + pad
    fields = [header_size, version, 2, 24, width, height, 0, byte_order, 32, byte_order, 32, bpp, stride, visual,
              masks[0], masks[1], masks[2], 8, 256, ncolors, width, height, 0, 0, 0]
    data = struct.pack(">25I", *fields) + name + b"\xAB" * (12 * ncolors)
    for row in pixels:
        line = b""
        for r, g, b in row:
            value = 0
            for colour, mask in zip((r, g, b), masks):
                shift = (mask & -mask).bit_length() - 1
                value |= colour << shift
            line += value.to_bytes(bpp // 8, "little" if byte_order == 0 else "big")
        data += line + b"\xEE" * pad
    return data


def png_pixels(png):
    """(width, height, RGB bytes) of a PNG written by encode_png (8-bit RGB, filter 0)."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        crc = struct.unpack(">I", png[at + 8 + length:at + 12 + length])[0]
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF, kind
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride = zlib.decompress(idat), width * 3
    rows = [raw[y * (stride + 1):(y + 1) * (stride + 1)] for y in range(height)]
    assert all(row[0] == 0 for row in rows)
    return width, height, b"".join(row[1:] for row in rows)


PIXELS = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
          [(18, 52, 86), (1, 2, 3), (250, 128, 7)]]
FLAT = bytes(c for row in PIXELS for p in row for c in p)


class Layouts(unittest.TestCase):
    def test_pixel_layouts_decode_to_the_same_colours(self):
        cases = [
            ("32 bpp, LSB first", dict(bpp=32, byte_order=0)),
            ("32 bpp, MSB first", dict(bpp=32, byte_order=1)),
            ("24 bpp, LSB first", dict(bpp=24, byte_order=0)),
            ("24 bpp, MSB first", dict(bpp=24, byte_order=1)),
            ("BGR masks", dict(masks=(0xFF, 0xFF00, 0xFF0000))),
            ("padded rows", dict(pad=4)),
            ("direct colour, no colour map", dict(visual=5, ncolors=0)),
        ]
        for what, options in cases:
            with self.subTest(what):
                self.assertEqual(xwd_to_png.decode(dump(3, 2, PIXELS, **options)), (3, 2, FLAT))

    def test_png_holds_the_pixels(self):
        self.assertEqual(png_pixels(xwd_to_png.encode_png(3, 2, FLAT)), (3, 2, FLAT))

    def test_malformed_dumps_are_refused_with_a_reason(self):
        good = dump(3, 2, PIXELS)
        cases = [
            ("empty", b"", "too short"),
            ("version 6", dump(3, 2, PIXELS, version=6), "version 7"),
            ("palette", dump(3, 2, PIXELS, visual=3), "true-colour"),
            ("16 bpp", dump(3, 2, [[(0, 0, 0)] * 3] * 2, bpp=16, masks=(0xF800, 0x7E0, 0x1F)), "bits per pixel"),
            ("5-bit masks", dump(3, 2, [[(0, 0, 0)] * 3] * 2, masks=(0x1F0000, 0xFF00, 0xFF)), "whole bytes"),
            ("cut short", good[:-1], "ends before"),
            ("zero width", dump(0, 2, [[], []]), "impossible"),
        ]
        for what, data, reason in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(xwd_to_png.XwdError, reason):
                    xwd_to_png.decode(data)

    def test_command_line_writes_nothing_for_bad_input(self):
        work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, work)
        bad, out = os.path.join(work, "bad.xwd"), os.path.join(work, "out.png")
        with open(bad, "wb") as f:
            f.write(b"\0" * 50)
        done = subprocess.run([sys.executable, SCRIPT, bad, out], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("too short", done.stderr)
        self.assertFalse(os.path.exists(out))


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xwd"), "needs Xvfb and xwd")
class RealScreens(unittest.TestCase):
    def screen(self, size, *options):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"]
                                + list(options), pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.terminate)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = ":" + f.readline().strip()
        done = subprocess.run(["xwd", "-root", "-silent", "-display", display], capture_output=True, check=True)
        return done.stdout

    def test_a_black_and_a_white_screen(self):
        for what, size, options, value in [("black, 24 bit", "320x200x24", [], 0),
                                           ("white, 24 bit", "257x31x24", ["-wr"], 255)]:
            with self.subTest(what):
                width, height, rgb = xwd_to_png.decode(self.screen(size, *options))
                w, h = (int(n) for n in size.split("x")[:2])
                self.assertEqual((width, height), (w, h))
                self.assertEqual(rgb, bytes([value]) * (w * h * 3))
                self.assertEqual(png_pixels(xwd_to_png.encode_png(width, height, rgb)), (width, height, rgb))


if __name__ == "__main__":
    unittest.main(verbosity=2)
