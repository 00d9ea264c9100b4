#!/usr/bin/python3
"""Checks the icon files in icons/: their PNG structure, their sizes, and that
they are exactly what tools/make_artwork.py draws today.

Run: /usr/bin/python3 tests/artwork/test_artwork.py [path/to/icons]
"""

import os
import struct
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
ICONS = os.path.join(ROOT, "icons")
sys.path.insert(0, os.path.join(ROOT, "tools"))

import make_artwork  # noqa: E402

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
EXPECTED = {
    "16x16.png": 16,
    "32x32.png": 32,
    "48x48.png": 48,
    "64x64.png": 64,
    "128x128.png": 128,
    "256x256.png": 256,
    "icon.png": 512,
}


def read_chunks(data):
    """(type, body, stored crc) for each chunk; raises ValueError on a truncated file."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("bad PNG signature")
    chunks = []
    pos = 8
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("truncated chunk header at %d" % pos)
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise ValueError("truncated %r chunk" % kind)
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        chunks.append((kind, body, crc))
        pos += 12 + length
    return chunks


def unfilter(raw, width, height):
    """Undoes PNG row filters for 8-bit RGBA; returns the rows of pixel bytes."""
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise ValueError("image data is %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind > 4:
            raise ValueError("row %d has unknown filter type %d" % (y, kind))
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            predictor = (0, left, up, (left + up) // 2, make_artwork.paeth(left, up, up_left))[kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return rows


def image_data(data):
    """The concatenated IDAT bodies of a PNG file."""
    return b"".join(body for kind, body, _ in read_chunks(data) if kind == b"IDAT")


def load(name):
    with open(os.path.join(ICONS, name), "rb") as f:
        return f.read()


class IconFolderTest(unittest.TestCase):
    def test_folder_holds_exactly_the_expected_files(self):
        self.assertEqual(sorted(os.listdir(ICONS)), sorted(EXPECTED))


class PngStructureTest(unittest.TestCase):
    def test_every_icon_is_a_plain_rgba_png_of_its_size(self):
        for name, size in EXPECTED.items():
            with self.subTest(file=name):
                chunks = read_chunks(load(name))
                self.assertEqual([kind for kind, _, _ in chunks], [b"IHDR", b"IDAT", b"IEND"])
                for kind, body, crc in chunks:
                    self.assertEqual(zlib.crc32(kind + body) & 0xFFFFFFFF, crc, "CRC of %r" % kind)
                ihdr = chunks[0][1]
                self.assertEqual(len(ihdr), 13)
                width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", ihdr)
                self.assertEqual((width, height), (size, size))
                self.assertEqual(depth, 8, "bit depth")
                self.assertEqual(colour, 6, "colour type (RGBA)")
                self.assertEqual((compression, filtering), (0, 0))
                self.assertEqual(interlace, 0, "interlace")
                self.assertEqual(chunks[2][1], b"", "IEND is empty")

    def test_image_data_decodes_and_shows_a_badge(self):
        for name, size in EXPECTED.items():
            with self.subTest(file=name):
                rows = unfilter(zlib.decompress(image_data(load(name))), size, size)
                centre = rows[size // 2][4 * (size // 2) + 3]
                corner = rows[0][3]
                self.assertEqual(centre, 255, "the badge is opaque in the middle")
                self.assertLess(corner, 128, "the badge's rounded corner leaves the corner pixel clear")


class ArtworkGeneratorTest(unittest.TestCase):
    def test_committed_icons_match_a_fresh_run_of_the_generator(self):
        with tempfile.TemporaryDirectory() as out:
            with open(os.devnull, "w") as quiet:
                stdout, sys.stdout = sys.stdout, quiet
                try:
                    make_artwork.main(["make_artwork.py", out])
                finally:
                    sys.stdout = stdout
            self.assertEqual(sorted(os.listdir(out)), sorted(EXPECTED))
            for name in EXPECTED:
                with self.subTest(file=name), open(os.path.join(out, name), "rb") as f:
                    self.assertEqual(f.read(), load(name), "icons/%s is stale; rerun tools/make_artwork.py" % name)

    def test_each_row_filter_undoes_exactly(self):
        width, height = 9, 5
        rows = [bytes(((x * 37 + y * 11) ^ (x * y * 5)) & 0xFF for x in range(width * 4)) for y in range(height)]
        for kind in range(5):
            with self.subTest(filter=kind):
                raw = bytearray()
                previous = bytes(width * 4)
                for row in rows:
                    raw += bytes((kind,)) + make_artwork.apply_filter(kind, row, previous)
                    previous = row
                self.assertEqual(unfilter(bytes(raw), width, height), rows)

    def test_encoded_png_decodes_to_the_rendered_pixels(self):
        rows = make_artwork.render(32)
        decoded = unfilter(zlib.decompress(image_data(make_artwork.encode_png(rows))), 32, 32)
        self.assertEqual(decoded, rows)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ICONS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
