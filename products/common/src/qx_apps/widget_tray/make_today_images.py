#!/usr/bin/env python3
"""Draws the today tiles' images into resources/today: the food tile's limit
mark and the weight tile's three goal marks (flat discs with a white mark,
made here so that nothing is taken from elsewhere). Run it again after a
change and commit the images."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 32


def png(path, pixel):
    """Writes an RGBA PNG of SIZE x SIZE whose pixels pixel(x, y) gives."""
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def disc(colour, mark):
    def pixel(x, y):
        c = (SIZE - 1) / 2.0
        dx, dy = x - c, y - c
        if (dx * dx + dy * dy) ** 0.5 > c:
            return (0, 0, 0, 0)
        if mark(dx, dy):
            return (255, 255, 255, 255)
        return colour + (255,)

    return pixel


def up(x, y):  # an arrow pointing up: gain
    return (abs(x) <= 2 and -9 <= y <= 9) or (y <= -2 and abs(x) <= -y - 2 and y >= -10)


def down(x, y):  # an arrow pointing down: lose
    return up(x, -y)


def level(x, y):  # two bars: on the goal
    return abs(x) <= 9 and (abs(y - 4) <= 1.5 or abs(y + 4) <= 1.5)


def stop(x, y):  # a bar across: the day's limit reached
    return abs(x) <= 9 and abs(y) <= 2.5


def main():
    out = os.path.join(HERE, "resources", "today")
    os.makedirs(out, exist_ok=True)
    png(os.path.join(out, "food_limit.png"), disc((0xE0, 0x5A, 0x3C), stop))
    png(os.path.join(out, "weight_gain.png"), disc((0x3B, 0xAE, 0xEF), up))
    png(os.path.join(out, "weight_lose.png"), disc((0x2C, 0xB5, 0x74), down))
    png(os.path.join(out, "weight.png"), disc((0x80, 0x80, 0x80), level))


if __name__ == "__main__":
    main()
