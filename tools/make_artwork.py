#!/usr/bin/python3
"""Draws the Quillabront emblem and writes the icon PNGs into icons/.

The emblem is a "Q" monogram on a rounded violet badge: a cream ring whose
tail is a golden quill feather. Every size is drawn from the geometry itself
(not scaled down from a big image), and the small sizes use simplified,
bolder geometry so they stay legible.

Anti-aliasing is done by supersampling: a pixel that every shape edge is far
away from takes one sample; a pixel near an edge is sampled on a regular
sub-pixel grid and the samples are averaged in premultiplied colour.

The PNG files are written by the small encoder at the bottom: 8-bit RGBA,
not interlaced, and only the IHDR, IDAT and IEND chunks, so the files go
into the Windows icon group byte for byte.

Standard library only; the output is deterministic.
Usage: tools/make_artwork.py [output folder]   (default: icons/ beside tools/)
"""

import math
import os
import struct
import sys
import zlib

# Square sizes written as NNxNN.png, and the large packaging image.
ICON_SIZES = (16, 32, 48, 64, 128, 256)
PACKAGING_SIZE = 512


# ---------------------------------------------------------------- geometry
# Signed distance functions in unit coordinates (0..1, y downwards):
# negative inside, positive outside. Each is exact, which the adaptive
# sampler relies on: |d| is the true distance to that shape's edge.

def circle(cx, cy, radius):
    def sdf(x, y):
        return math.hypot(x - cx, y - cy) - radius
    return sdf


def rounded_square(cx, cy, half, corner):
    inner = half - corner

    def sdf(x, y):
        qx = abs(x - cx) - inner
        qy = abs(y - cy) - inner
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - corner
    return sdf


def capsule(ax, ay, bx, by, radius):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def sdf(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / length2
        t = min(1.0, max(0.0, t))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - radius
    return sdf


def half_plane(px, py, nx, ny):
    """Points on the side of (px, py) that the unit normal (nx, ny) points away from."""
    def sdf(x, y):
        return (x - px) * nx + (y - py) * ny
    return sdf


def wedge(tx, ty, ux, uy, half_angle):
    """Two half-planes whose intersection is a wedge with its tip at T,
    opening in the unit direction U by half_angle on either side."""
    sides = []
    for angle in (half_angle, -half_angle):
        lx = ux * math.cos(angle) - uy * math.sin(angle)
        ly = ux * math.sin(angle) + uy * math.cos(angle)
        # Normal pointing away from the wedge's inside for this edge line.
        nx, ny = -ly, lx
        if nx * ux + ny * uy > 0.0:
            nx, ny = -nx, -ny
        sides.append(half_plane(tx, ty, nx, ny))
    return tuple(sides)


def lens_circles(ax, ay, bx, by, half_width):
    """The two circles whose intersection is a pointed leaf from A to B."""
    length = math.hypot(bx - ax, by - ay)
    radius = (length * length / 4.0 + half_width * half_width) / (2.0 * half_width)
    offset = radius - half_width
    mx, my = (ax + bx) / 2.0, (ay + by) / 2.0
    nx, ny = -(by - ay) / length, (bx - ax) / length
    return (circle(mx + nx * offset, my + ny * offset, radius),
            circle(mx - nx * offset, my - ny * offset, radius))


# ------------------------------------------------------------------ colour

def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def mix(c0, c1, t):
    t = min(1.0, max(0.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


BADGE_TOP = hex_rgb("#7A5AF0")
BADGE_BOTTOM = hex_rgb("#3A2596")
BADGE_RIM = hex_rgb("#2B1A72")
RING = hex_rgb("#FFF4DE")
VANE_LIGHT = hex_rgb("#FFD45E")
VANE_DARK = hex_rgb("#F0962A")
SHAFT = hex_rgb("#8C4A12")


# ------------------------------------------------------------------ emblem

class Emblem:
    """The emblem's shapes for one level of detail.

    `primitives` lists every distance function used, for the sampler's
    edge test; `colour_at` returns the straight RGB and coverage (0 or 1)
    of one sample point.
    """

    def __init__(self, size):
        self.primitives = []
        detail = "full" if size >= 96 else "medium" if size >= 40 else "small" if size >= 24 else "tiny"
        self.detail = detail

        # Badge: small sizes fill the whole square, large ones keep a margin
        # like other application icons do.
        margin = {"full": 0.035, "medium": 0.03, "small": 0.0, "tiny": 0.0}[detail]
        half = 0.5 - margin
        corner = {"full": 0.2, "medium": 0.2, "small": 0.2, "tiny": 0.19}[detail]
        self.badge = self._add(rounded_square(0.5, 0.5, half, corner * 2 * half))
        self.badge_top = 0.5 - half
        self.badge_height = 2 * half
        # A darker rim gives the badge an edge on dark taskbars; at 16 px it
        # would be mostly blur, so there it is left out.
        rim = {"full": 0.012, "medium": 0.016, "small": 0.03, "tiny": 0.0}[detail]
        self.rim_width = rim
        if rim > 0.0:
            self._add(lambda x, y: self.badge(x, y) + rim)

        # The ring of the "Q". Smaller sizes get a relatively thicker ring.
        if detail == "tiny":
            cx, cy, outer, inner = 7.0 / 16, 7.0 / 16, 5.2 / 16, 3.0 / 16
        elif detail == "small":
            cx, cy, outer, inner = 0.47, 0.465, 0.33, 0.195
        else:
            cx, cy, outer, inner = 0.47, 0.465, 0.30, 0.19
        self.ring_outer = self._add(circle(cx, cy, outer))
        self.ring_inner = self._add(circle(cx, cy, inner))

        # The quill: a pointed vane along the diagonal, from inside the ring
        # out past its lower right edge, then a short bare shaft (the nib).
        # At 16 px the quill is hand-drawn instead (QUILL_16 below).
        self.has_quill = detail != "tiny"
        self.vane, self.vane_cut, self.notches = [], [], []
        if not self.has_quill:
            return
        d = 1.0 / math.sqrt(2.0)
        if detail == "small":
            start, end, vane_half, nib_end, gap = 0.02, 0.47, 0.075, 0.53, 0.035
        else:
            start, end, vane_half, nib_end, gap = 0.0, 0.44, 0.07, 0.52, 0.028
        ax, ay = cx + d * start, cy + d * start
        bx, by = cx + d * end, cy + d * end
        length = end - start
        self.axis = (ax, ay, d, d, length)
        self.vane = [self._add(f) for f in lens_circles(ax, ay, bx, by, vane_half)]
        # The cut that keeps the ring and the vane apart where they cross.
        self.vane_cut = [self._add(f) for f in lens_circles(ax - d * gap, ay - d * gap,
                                                            bx + d * gap, by + d * gap,
                                                            vane_half + gap)]

        nx, ny = cx + d * nib_end, cy + d * nib_end
        shaft_radius = {"full": 0.011, "medium": 0.016, "small": 0.022}[detail]
        self.nib = self._add(capsule(ax + d * 0.1, ay + d * 0.1, nx, ny, shaft_radius))
        # Inside the vane the shaft is drawn dark; it is too fine to show at
        # 32 px, where the nib alone continues the vane.
        self.shaft_in_vane = detail in ("full", "medium")

        # Narrow slits in the vane's edges suggest the barbs of a feather.
        # Like barbs, they slant from the edge towards the feather's tip.
        if detail == "full":
            lens_radius = (length * length / 4.0 + vane_half * vane_half) / (2.0 * vane_half)
            for along, side, depth in ((0.36, 1.0, 0.03), (0.56, 1.0, 0.026), (0.66, -1.0, 0.022)):
                s = (along - 0.5) * length
                half_width = math.sqrt(lens_radius * lens_radius - s * s) - (lens_radius - vane_half)
                ox, oy = d * side, -d * side  # outwards across the axis
                tipx = ax + d * along * length + ox * (half_width - depth)
                tipy = ay + d * along * length + oy * (half_width - depth)
                ux, uy = ox - 0.8 * d, oy - 0.8 * d
                norm = math.hypot(ux, uy)
                self.notches.append(wedge(tipx, tipy, ux / norm, uy / norm, math.radians(9)))
                self.primitives.extend(self.notches[-1])

    def _add(self, sdf):
        self.primitives.append(sdf)
        return sdf

    def _in_vane(self, x, y):
        return all(f(x, y) <= 0.0 for f in self.vane) and not any(
            a(x, y) <= 0.0 and b(x, y) <= 0.0 for a, b in self.notches)

    def colour_at(self, x, y):
        """Straight RGB and coverage of one sample."""
        if self.badge(x, y) > 0.0:
            return None
        t = (y - self.badge_top) / self.badge_height
        colour = mix(BADGE_TOP, BADGE_BOTTOM, t)
        if self.rim_width > 0.0 and self.badge(x, y) > -self.rim_width:
            colour = mix(colour, BADGE_RIM, 0.8)

        in_ring = self.ring_outer(x, y) <= 0.0 and self.ring_inner(x, y) > 0.0
        if in_ring and self.vane_cut and all(f(x, y) <= 0.0 for f in self.vane_cut):
            in_ring = False
        if in_ring:
            colour = RING
        if not self.has_quill:
            return colour

        ax, ay, ux, uy, length = self.axis
        along = ((x - ax) * ux + (y - ay) * uy) / length
        if self._in_vane(x, y):
            colour = mix(VANE_LIGHT, VANE_DARK, along)
            if self.shaft_in_vane and self.nib(x, y) <= 0.0:
                colour = SHAFT
        elif self.nib(x, y) <= 0.0:
            colour = SHAFT if self.shaft_in_vane else VANE_DARK
        return colour


# The quill at 16 px, drawn by hand over the ring: a two-pixel staircase on
# the diagonal reads better at this size than any scaled-down vane. Each row
# is (first column, pixels); "L" light gold, "D" dark gold, "N" the nib,
# "-" the badge (a gap in the ring where the quill crosses it).
QUILL_16_TOP = 8
QUILL_16 = (
    (8, "LD-"),
    (8, "DLD-"),
    (8, "-DLD"),
    (9, "-DLD"),
    (11, "DLD"),
    (12, "DN"),
)
QUILL_16_COLOURS = {"L": VANE_LIGHT, "D": VANE_DARK, "N": SHAFT}


def paint_quill_16(rows, emblem):
    for dy, (x0, pixels) in enumerate(QUILL_16):
        y = QUILL_16_TOP + dy
        row = bytearray(rows[y])
        for dx, mark in enumerate(pixels):
            x = x0 + dx
            if mark == "-":
                t = ((y + 0.5) / 16 - emblem.badge_top) / emblem.badge_height
                colour = mix(BADGE_TOP, BADGE_BOTTOM, t)
            else:
                colour = QUILL_16_COLOURS[mark]
            row[4 * x:4 * x + 4] = bytes(round(c * 255.0) for c in colour) + b"\xff"
        rows[y] = bytes(row)


def render(size, subsamples=8):
    """RGBA rows (bytes per row) of the emblem at `size` × `size` pixels."""
    emblem = Emblem(size)
    pixel = 1.0 / size
    # Half the pixel's diagonal: if every edge is farther than this from the
    # pixel's centre, no edge crosses the pixel and one sample is exact.
    reach = pixel * math.sqrt(0.5)
    offsets = [(i + 0.5) / subsamples for i in range(subsamples)]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            cx, cy = (px + 0.5) * pixel, (py + 0.5) * pixel
            near_edge = any(abs(f(cx, cy)) <= reach for f in emblem.primitives)
            if near_edge:
                points = [((px + ox) * pixel, (py + oy) * pixel) for oy in offsets for ox in offsets]
            else:
                points = [(cx, cy)]
            r = g = b = a = 0.0
            for x, y in points:
                colour = emblem.colour_at(x, y)
                if colour is not None:
                    r += colour[0]
                    g += colour[1]
                    b += colour[2]
                    a += 1.0
            row += straight_rgba(r, g, b, a, len(points))
        rows.append(bytes(row))
    if not emblem.has_quill:
        paint_quill_16(rows, emblem)
    return rows


def straight_rgba(r, g, b, a, count):
    """Averages premultiplied samples and returns non-premultiplied RGBA bytes."""
    if a == 0.0:
        return bytes(4)
    alpha = round(a / count * 255.0)
    return bytes((round(r / a * 255.0), round(g / a * 255.0), round(b / a * 255.0), alpha))


# ------------------------------------------------------------- PNG encoder

def png_chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


def paeth(left, up, up_left):
    p = left + up - up_left
    pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
    if pa <= pb and pa <= pc:
        return left
    return up if pb <= pc else up_left


def apply_filter(kind, row, previous, bpp=4):
    """The row filtered with PNG filter type `kind` (0 to 4), without the type byte."""
    out = bytearray(len(row))
    for i in range(len(row)):
        left = row[i - bpp] if i >= bpp else 0
        up = previous[i]
        up_left = previous[i - bpp] if i >= bpp else 0
        predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind] if kind else 0
        out[i] = (row[i] - predictor) & 0xFF
    return bytes(out)


def filter_row(row, previous):
    """Picks the filter with the smallest sum of absolute values (the usual heuristic)."""
    candidates = []
    for kind in range(5):
        data = apply_filter(kind, row, previous)
        cost = sum(v if v < 128 else 256 - v for v in data)
        candidates.append((cost, kind, data))
    cost, kind, data = min(candidates)
    return bytes((kind,)) + data


def encode_png(rows):
    """A PNG file: 8-bit RGBA, not interlaced, chunks IHDR, IDAT and IEND only."""
    height = len(rows)
    width = len(rows[0]) // 4
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        raw += filter_row(row, previous)
        previous = row
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


# -------------------------------------------------------------------- main

def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(here, os.pardir, "icons")
    os.makedirs(out_dir, exist_ok=True)
    outputs = [("%dx%d.png" % (s, s), s) for s in ICON_SIZES] + [("icon.png", PACKAGING_SIZE)]
    for name, size in outputs:
        data = encode_png(render(size))
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print("%-12s %4d px  %6d bytes" % (name, size, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
