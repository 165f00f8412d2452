#!/usr/bin/env python3
"""Draws the starfield's two star sequences as RGBA PNG frames.

star_a_01.png .. star_a_13.png (8 x 8) and star_b_01.png .. star_b_21.png
(14 x 14): a four-pointed white star that grows and brightens from the first
frame to the last. Usage: make_starfield.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys
import zlib


def png(path, size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


def star(size, progress):
    """One frame: a glowing core with four rays, scaled by progress (0..1]."""
    c = (size - 1) / 2.0
    reach = max(0.6, progress * size / 2.0)
    out = []
    for y in range(size):
        for x in range(size):
            dx, dy = abs(x - c), abs(y - c)
            core = max(0.0, 1.0 - math.hypot(dx, dy) / (reach * 0.55))
            ray = max(0.0, 1.0 - max(dx, dy) / reach) * max(0.0, 1.0 - min(dx, dy) / 0.9)
            a = min(1.0, max(core, ray)) * (0.35 + 0.65 * progress)
            out += [255, 255, 240, int(round(255 * a))]
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, size, frames in (("star_a", 8, 13), ("star_b", 14, 21)):
        for n in range(1, frames + 1):
            png(os.path.join(folder, "%s_%02d.png" % (name, n)), size, star(size, n / float(frames)))


if __name__ == "__main__":
    main()
