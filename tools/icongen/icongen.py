#!/usr/bin/env python3
"""Draws the game's icon, a girl's smiling face on a sunny rounded square, as PNG files at the given
sizes: OUT/NxN/apps/schoolday.png (the desktop's hicolor layout). Only the standard library: the shapes are
tested per sample and each pixel averages a grid of samples, so the small sizes stay smooth.

    icongen.py OUT_DIR SIZE...
"""
import math
import os
import struct
import sys
import zlib

SKY_TOP = (255, 205, 64)
SKY_BOTTOM = (255, 128, 58)
HAIR = (92, 56, 40)
SKIN = (255, 219, 186)
EYE = (50, 34, 30)
CHEEK = (255, 150, 150)
MOUTH = (196, 52, 64)
BOW = (226, 40, 90)
WHITE = (255, 255, 255)


def inside_rounded_square(x, y, margin=0.04, radius=0.2):
    lo, hi = margin + radius, 1.0 - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def colour_at(x, y):
    """The icon's colour at (x, y) in 0..1, y down; None where it is transparent. Painted back to front."""
    if not inside_rounded_square(x, y):
        return None
    t = y
    colour = tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM))
    # Pigtails and the back of the hair.
    if in_circle(x, y, 0.2, 0.62, 0.11) or in_circle(x, y, 0.8, 0.62, 0.11) or in_circle(x, y, 0.5, 0.52, 0.33):
        colour = HAIR
    # Bows on the pigtails.
    for cx in (0.2, 0.8):
        if in_ellipse(x, y, cx - 0.045, 0.5, 0.05, 0.035) or in_ellipse(x, y, cx + 0.045, 0.5, 0.05, 0.035):
            colour = BOW
        if in_circle(x, y, cx, 0.5, 0.025):
            colour = BOW
    # The face, with a fringe across its top.
    if in_circle(x, y, 0.5, 0.6, 0.265):
        colour = SKIN
        fringe = 0.45 + 0.035 * math.cos((x - 0.5) * 28.0)
        if y < fringe:
            colour = HAIR
        # Eyes with a spark of light.
        for cx in (0.4, 0.6):
            if in_ellipse(x, y, cx, 0.6, 0.032, 0.045):
                colour = EYE
                if in_circle(x, y, cx + 0.01, 0.585, 0.011):
                    colour = WHITE
        # Rosy cheeks, half see-through.
        for cx in (0.33, 0.67):
            if in_ellipse(x, y, cx, 0.69, 0.05, 0.032):
                colour = tuple(round((a + b) / 2) for a, b in zip(colour, CHEEK))
        # The smile: a thick arc under the eyes.
        d = math.hypot(x - 0.5, y - 0.64)
        if 0.085 <= d <= 0.115 and y > 0.675:
            colour = MOUTH
    return colour


def render(size):
    samples = 4 if size <= 64 else 3
    step = 1.0 / (size * samples)
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type 0 for the row
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                y = (py * samples + sy + 0.5) * step
                for sx in range(samples):
                    c = colour_at((px * samples + sx + 0.5) * step, y)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = samples * samples
            if a == 0:
                row += b"\0\0\0\0"
            else:
                # Colour averaged over the covered samples, coverage as alpha.
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    for text in argv[2:]:
        size = int(text)
        folder = os.path.join(out, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "schoolday.png")
        with open(path + ".tmp", "wb") as f:
            f.write(png(size, render(size)))
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
