#!/usr/bin/python3
"""Turns an X window dump (xwd) of a true-colour screen into a PNG.

    xwd -root -display :N | demo/xwd_to_png.py > screen.png
    demo/xwd_to_png.py screen.xwd screen.png

Reads the 24/32-bit ZPixmap dumps that X servers give for true-colour screens (what
Xvfb and ordinary desktops use); anything else is refused with a message.
"""

import struct
import sys
import zlib

HEADER_FIELDS = [
    "header_size", "file_version", "pixmap_format", "pixmap_depth", "pixmap_width", "pixmap_height",
    "xoffset", "byte_order", "bitmap_unit", "bitmap_bit_order", "bitmap_pad", "bits_per_pixel",
    "bytes_per_line", "visual_class", "red_mask", "green_mask", "blue_mask", "bits_per_rgb",
    "colormap_entries", "ncolors", "window_width", "window_height", "window_x", "window_y",
    "window_bdrwidth",
]
Z_PIXMAP = 2
TRUE_COLOR = 4
DIRECT_COLOR = 5
COLOR_ENTRY_SIZE = 12


class XwdError(ValueError):
    pass


def decode(data):
    """(width, height, RGB bytes, rows top to bottom) of an xwd dump."""
    if len(data) < 4 * len(HEADER_FIELDS):
        raise XwdError("too short for an xwd header")
    header = dict(zip(HEADER_FIELDS, struct.unpack(">%dI" % len(HEADER_FIELDS), data[:4 * len(HEADER_FIELDS)])))
    if header["file_version"] != 7:
        raise XwdError("not an xwd dump of version 7 (found %d)" % header["file_version"])
    if header["pixmap_format"] != Z_PIXMAP or header["visual_class"] not in (TRUE_COLOR, DIRECT_COLOR):
        raise XwdError("only true-colour ZPixmap dumps are supported")
    bpp = header["bits_per_pixel"]
    if bpp not in (24, 32):
        raise XwdError("only 24 and 32 bits per pixel are supported (found %d)" % bpp)
    width, height, stride = header["pixmap_width"], header["pixmap_height"], header["bytes_per_line"]
    if width == 0 or height == 0 or stride < width * bpp // 8:
        raise XwdError("impossible image size %dx%d, %d bytes a row" % (width, height, stride))

    # Where each colour's byte sits inside a pixel, from its mask and the byte order.
    pixel_bytes = bpp // 8
    positions = []
    for name in ("red_mask", "green_mask", "blue_mask"):
        mask = header[name]
        shift = (mask & -mask).bit_length() - 1 if mask else -1
        if shift < 0 or shift % 8 or mask >> shift != 0xFF or shift // 8 >= pixel_bytes:
            raise XwdError("colour masks other than whole bytes are not supported (%s %#x)" % (name, mask))
        index = shift // 8
        positions.append(index if header["byte_order"] == 0 else pixel_bytes - 1 - index)

    start = header["header_size"] + header["ncolors"] * COLOR_ENTRY_SIZE
    if len(data) < start + stride * height:
        raise XwdError("the dump ends before its last row")
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[start + y * stride:start + y * stride + width * pixel_bytes]
        out = y * width * 3
        for channel, index in enumerate(positions):
            rgb[out + channel:out + width * 3:3] = row[index::pixel_bytes]
    return width, height, bytes(rgb)


def encode_png(width, height, rgb):
    """An 8-bit RGB PNG of the pixels."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    stride = width * 3
    raw = b"".join(b"\x00" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6))
            + chunk(b"IEND", b""))


def main(argv):
    if len(argv) > 2:
        print("usage: xwd_to_png.py [IN.xwd [OUT.png]]  (standard input and output by default)", file=sys.stderr)
        return 2
    data = open(argv[0], "rb").read() if argv else sys.stdin.buffer.read()
    try:
        png = encode_png(*decode(data))
    except XwdError as error:
        print("xwd_to_png.py: %s" % error, file=sys.stderr)
        return 1
    if len(argv) == 2:
        with open(argv[1], "wb") as f:
            f.write(png)
    else:
        sys.stdout.buffer.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
