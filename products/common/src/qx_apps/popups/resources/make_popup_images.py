#!/usr/bin/env python3
"""Draws the images the notification, music and battery popups show, as small
PNG files made here (flat discs, rings and marks), so that nothing is taken
from elsewhere:
  shared/notification_app_icons/icon_NNNN.png and large/icon_NNNN.png, the
    application icons 128 to 184 of notification records, each a disc in the
    icon's own colour with a mark that tells neighbouring ids apart;
  popups/images/music/*.png, the music remote's controls;
  popups/images/battery/*.png, the battery popup's level rings and fill.
Usage: make_popup_images.py <Resources folder>"""
import math
import os
import struct
import sys
import zlib

# The colour of each application icon (0xRRGGBB); ids named after a theme
# colour take that colour.
ICON_COLOURS = {
    128: 0xFF6666, 129: 0xFF5967, 130: 0xFF5967, 131: 0x72B314, 133: 0x0084FF, 134: 0x0084FF, 135: 0x48F0E8,
    136: 0xDE5448, 137: 0x1BA261, 138: 0xFFFFFF, 139: 0x3096FF, 140: 0xFFFFFF, 141: 0xFFE812, 142: 0x00B900,
    143: 0x178FF8, 144: 0xDB0A21, 145: 0xFFFFFF, 146: 0x4664C8, 147: 0x00B0ED, 148: 0xFFFFFF, 149: 0xFFFC00,
    150: 0x1DA1F2, 151: 0x8053FF, 152: 0x2DC100, 153: 0x26D045, 154: 0x9940FF, 155: 0xFF9900, 156: 0x6E55EB,
    157: 0xF52828, 158: 0xFFC107, 159: 0x4285F4, 160: 0x0DA960, 161: 0x2196F3, 162: 0x36BBF7, 163: 0xFFFFFF,
    164: 0x78C159, 165: 0x82BC23, 166: 0x0077B7, 167: 0xFF00BF, 168: 0x00B246, 169: 0xFFFFFF, 170: 0x3E6CF6,
    171: 0x106E33, 172: 0xEF4D23, 173: 0xFFFFFF, 174: 0xE44614, 175: 0xFFFFFF, 176: 0x5375BF, 177: 0x3C94CE,
    178: 0xFF0000, 179: 0xB0B0B0, 180: 0xFF752D, 181: 0x8173FF, 182: 0x2CB574, 183: 0xC658FB, 184: 0xFA4D61,
}
ICON_FALLBACK = 0x808080  # id 132 has no colour of its own


def png(path, width, height, pixel):
    """Writes an RGBA PNG whose pixels pixel(x, y) gives as (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def rgb(word):
    return ((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF)


# Marks on a unit square centred on 0 (u, v in -1..1).
def mark_bubble(u, v):
    return (u * u / 0.45 + (v + 0.08) ** 2 / 0.25 <= 1.0) or (-0.45 <= u <= -0.1 and 0.3 <= v <= 0.62 and v - 0.3 <= (u + 0.45))


def mark_ring(u, v):
    d = math.hypot(u, v)
    return 0.32 <= d <= 0.58


def mark_bars(u, v):
    return abs(v) <= 0.5 and any(abs(u - c) <= 0.1 for c in (-0.35, 0.0, 0.35))


def mark_envelope(u, v):
    inside = abs(u) <= 0.6 and abs(v) <= 0.4
    edge = abs(u) >= 0.5 or abs(v) >= 0.3
    flap = abs(v + 0.4 - abs(u) * 0.75) <= 0.09 and v <= 0.1
    return inside and (edge or flap)


def mark_dot(u, v):
    return math.hypot(u, v) <= 0.3


MARKS = (mark_bubble, mark_ring, mark_bars, mark_envelope, mark_dot)


def icon(size, colour, mark):
    r, g, b = rgb(colour)
    light = 0.299 * r + 0.587 * g + 0.114 * b > 170
    ink = (0x20, 0x20, 0x20, 255) if light else (255, 255, 255, 255)
    c = (size - 1) / 2.0

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        if d > c + 0.5:
            return (0, 0, 0, 0)
        alpha = 255 if d <= c - 0.5 else int(255 * (c + 0.5 - d))
        if mark((x - c) / c, (y - c) / c):
            return ink[:3] + (alpha,)
        return (r, g, b, alpha)

    return pixel


def shape(size, colour, inside):
    """A white (or coloured) shape on a clear ground: inside(u, v) on -1..1."""
    r, g, b = rgb(colour)
    c = (size - 1) / 2.0

    def pixel(x, y):
        return (r, g, b, 255) if inside((x - c) / c, (y - c) / c) else (0, 0, 0, 0)

    return pixel


def triangle_right(u, v, left=-0.45, right=0.5):
    return left <= u <= right and abs(v) <= 0.55 * (right - u) / (right - left)


def music_controls(root):
    music = os.path.join(root, "popups", "images", "music")
    white = 0xFFFFFF
    png(os.path.join(music, "icn_btn_play.png"), 60, 60, shape(60, white, lambda u, v: triangle_right(u, v)))
    png(os.path.join(music, "icn_btn_pause.png"), 60, 60,
        shape(60, white, lambda u, v: abs(v) <= 0.55 and 0.12 <= abs(u) <= 0.4))
    png(os.path.join(music, "icn_btn_next.png"), 60, 60,
        shape(60, white, lambda u, v: triangle_right(u, v, -0.5, 0.3) or (0.32 <= u <= 0.46 and abs(v) <= 0.55)))
    png(os.path.join(music, "icn_btn_prev.png"), 60, 60,
        shape(60, white, lambda u, v: triangle_right(-u, v, -0.5, 0.3) or (0.32 <= -u <= 0.46 and abs(v) <= 0.55)))
    # an open ring with an arrow head at its top end
    def replay(u, v):
        d = math.hypot(u, v)
        angle = math.degrees(math.atan2(-v, u)) % 360
        arc = 0.38 <= d <= 0.55 and not (60 <= angle <= 110)
        head = -0.05 <= u <= 0.25 and abs(v + 0.46) <= 0.28 * (0.25 - u) / 0.3
        return arc or head
    png(os.path.join(music, "icn_btn_replay.png"), 60, 60, shape(60, white, replay))
    # a speaker and two sound waves
    def volume(u, v):
        box = -0.6 <= u <= -0.35 and abs(v) <= 0.2
        cone = -0.35 <= u <= 0.0 and abs(v) <= 0.2 + (u + 0.35) * 1.0
        d = math.hypot(u - 0.0, v)
        waves = u > 0.05 and abs(v) < u * 1.4 and (0.28 <= d <= 0.38 or 0.5 <= d <= 0.6)
        return box or cone or waves
    png(os.path.join(music, "icn_btn_volume.png"), 48, 48, shape(48, white, volume))


def battery_levels(root):
    """Rings around the battery: one red ring for a low level, two amber for a
    medium one, three green for a high one; the fill a bar of the same colour."""
    battery = os.path.join(root, "popups", "images", "battery")
    levels = {"low": (0xFF4040, 1, 0.3), "medium": (0xFFC020, 2, 0.6), "high": (0x40D060, 3, 1.0)}
    size = 200
    c = (size - 1) / 2.0
    for name, (colour, count, fill) in levels.items():
        r, g, b = rgb(colour)
        bands = [(0.92 - i * 0.16, 0.98 - i * 0.16) for i in range(count)]

        def ring(x, y, bands=bands, r=r, g=g, b=b):
            d = math.hypot(x - c, y - c) / c
            return (r, g, b, 255) if any(lo <= d <= hi for lo, hi in bands) else (0, 0, 0, 0)

        png(os.path.join(battery, "rings_%s.png" % name), size, size, ring)

        def bar(x, y, fill=fill, r=r, g=g, b=b):
            outline = x < 3 or x >= 37 or y < 3 or y >= 77
            level = y >= 80 - int(74 * fill) - 3 and 6 <= x < 34 and y < 74
            return (r, g, b, 255) if outline or level else (0, 0, 0, 0)

        png(os.path.join(battery, "fill_%s.png" % name), 40, 80, bar)


def main():
    root = sys.argv[1]
    icons = os.path.join(root, "shared", "notification_app_icons")
    for n in range(128, 185):
        colour = ICON_COLOURS.get(n, ICON_FALLBACK)
        mark = MARKS[n % len(MARKS)]
        png(os.path.join(icons, "icon_%04u.png" % n), 32, 32, icon(32, colour, mark))
        png(os.path.join(icons, "large", "icon_%04u.png" % n), 80, 80, icon(80, colour, mark))
    music_controls(root)
    battery_levels(root)
    with open(os.path.join(icons, ".made"), "w") as f:
        f.write("popup images\n")


if __name__ == "__main__":
    main()
