#!/usr/bin/env python3
"""Writes the segmented dial's mask images: a 336 x 336 grey-and-alpha ring,
opaque where a lit segment may show and clear in the gaps between segments,
one image per number of lit segments (segments_00.png ... segments_014.png,
named "segments_0" followed by the count). Uses only the standard library."""
import math
import os
import struct
import zlib

SIZE = 336
OUTER, INNER = 168, 140
GAP = 4  # degrees of clear ring between two segments
# first start and sweep of the lit segments, by count
ROWS = [(0, 0), (0, 360), (-10, 180), (45, 120), (-10, 90), (-10, 72), (-10, 60), (-10, 51),
        (-10, 45), (-10, 40), (-10, 36), (-10, 33), (-10, 30), (-10, 28), (-10, 26)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def in_gap(angle, count):
    if count < 2:
        return False
    start, sweep = ROWS[count]
    for i in range(count + 1):
        edge = start + i * sweep
        d = (angle - edge + 180) % 360 - 180
        if abs(d) < GAP / 2:
            return True
    return False


def mask(count):
    rows = bytearray()
    c = (SIZE - 1) / 2
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            dx, dy = x - c, y - c
            r = math.hypot(dx, dy)
            # angle 0 points up and grows clockwise, as the markup's arcs do
            angle = math.degrees(math.atan2(dx, -dy)) % 360
            opaque = INNER <= r <= OUTER and not in_gap(angle, count)
            rows += b"\xff\xff" if opaque else b"\x00\x00"
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 4, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + \
        chunk(b"IEND", b"")


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "widgets", "images", "segmented_dial")
    os.makedirs(out, exist_ok=True)
    for n in range(15):
        with open(os.path.join(out, "segments_0%d.png" % n), "wb") as f:
            f.write(mask(n))


if __name__ == "__main__":
    main()
