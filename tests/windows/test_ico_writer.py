#!/usr/bin/python3
"""Runs the generator's "ico" mode on real PNG files and checks the .ico it
writes, and that bad input is refused without touching the output file.

Usage: /usr/bin/python3 tests/windows/test_ico_writer.py path/to/context_generator
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "icons")
GENERATOR = None


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def make_png(width, height, colour_type=6, bit_depth=8):
    channels = {0: 1, 2: 3, 6: 4}[colour_type]
    raw = b"".join(b"\0" + bytes(width * channels) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def icon_file(name):
    with open(os.path.join(ICONS, name), "rb") as f:
        return f.read()


class IcoWriter(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write_inputs(self, images):
        paths = []
        for i, data in enumerate(images):
            path = os.path.join(self.folder.name, "in%d.png" % i)
            with open(path, "wb") as f:
                f.write(data)
            paths.append(path)
        return paths

    def run_ico(self, images, out):
        return subprocess.run([GENERATOR, "ico", out] + self.write_inputs(images),
                              capture_output=True, text=True, timeout=60)

    def test_entries_hold_the_pngs_unchanged_in_the_given_order(self):
        # Not sorted on purpose: the file keeps the caller's order.
        names = ["256x256.png", "16x16.png", "48x48.png", "32x32.png", "128x128.png", "64x64.png"]
        images = [icon_file(n) for n in names]
        out = os.path.join(self.folder.name, "app.ico")
        done = self.run_ico(images, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            ico = f.read()

        self.assertEqual(struct.unpack_from("<HHH", ico, 0), (0, 1, len(images)))
        # The images follow the directory back to back.
        offsets = [6 + 16 * len(images)]
        for data in images:
            offsets.append(offsets[-1] + len(data))
        for i, (name, data) in enumerate(zip(names, images)):
            with self.subTest(entry=i, file=name):
                size = int(name.split("x")[0])
                entry = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
                self.assertEqual(entry, (size % 256, size % 256, 0, 0, 1, 32, len(data), offsets[i]))
                self.assertEqual(ico[offsets[i]:offsets[i + 1]], data)
        self.assertEqual(len(ico), offsets[-1], "nothing after the last image")

    def test_non_square_sizes_come_from_each_header(self):
        out = os.path.join(self.folder.name, "wide.ico")
        done = self.run_ico([make_png(24, 10), make_png(1, 256)], out)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            ico = f.read()
        self.assertEqual(ico[6:8], bytes((24, 10)))
        self.assertEqual(ico[22:24], bytes((1, 0)))

    def test_bad_input_is_refused_and_leaves_the_output_alone(self):
        good = icon_file("16x16.png")
        corrupt_crc = bytearray(good)
        corrupt_crc[29] ^= 0xFF  # last byte of the IHDR chunk's CRC
        cases = [
            ("not a PNG", [good, b"GIF89a not an image at all"], "icon image 2"),
            ("truncated header", [good[:20]], "truncated"),
            ("IHDR not first", [good[:8] + chunk(b"gAMA", b"\0\0\xb1\x8f") + good[8:]], "IHDR"),
            ("bad IHDR CRC", [bytes(corrupt_crc)], "CRC"),
            ("wider than 256", [make_png(257, 16)], "257"),
            ("empty image", [make_png(0, 16)], "pixels"),
            ("grey image", [make_png(16, 16, colour_type=0)], "RGBA"),
            ("16-bit RGBA", [make_png(16, 16, bit_depth=16)], "RGBA"),
            ("no images", [], "usage"),
        ]
        for name, images, expected_text in cases:
            with self.subTest(case=name):
                out = os.path.join(self.folder.name, "keep.ico")
                with open(out, "wb") as f:
                    f.write(b"previous contents")
                done = self.run_ico(images, out)
                self.assertNotEqual(done.returncode, 0, "the generator accepted it")
                self.assertIn(expected_text, done.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), b"previous contents")


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    GENERATOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
