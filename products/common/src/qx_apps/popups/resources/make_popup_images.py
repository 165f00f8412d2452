#!/usr/bin/env python3
"""Draws the images the notification, music and battery popups show, as small
PNG files made here (flat discs, rings and marks), so that nothing is taken
from elsewhere:
  shared/notification_app_icons/icon_NNNN.png and large/icon_NNNN.png, the
    application icons 128 to 184 of notification records, each a disc in the
    icon's own colour with a mark that tells neighbouring ids apart;
  popups/images/music/*.png, the music remote's controls, its output and
    source buttons and the corner keys' shortcut to it;
  popups/images/corner_keys/*.png, the corner keys' functions and exercises;
  popups/images/battery/*.png, the battery popup's level rings and fill;
  popups/images/aod_clock/*.png, the always-on faces' goal gauge icons.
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


# ---- pictures in layers: each a list of (inside(u, v), colour) painted in
# order over a clear ground, edges smoothed by sampling each pixel 4 x 4 ----

def layered(size, layers):
    c = size / 2.0
    steps = [(i + 0.5) / 4.0 for i in range(4)]

    def pixel(x, y):
        acc = [0.0, 0.0, 0.0, 0.0]
        for sy in steps:
            for sx in steps:
                u = (x + sx - c) / c
                v = (y + sy - c) / c
                for inside, colour in reversed(layers):
                    if inside(u, v):
                        r, g, b = rgb(colour)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += 1
                        break
        n = acc[3]
        if n == 0:
            return (0, 0, 0, 0)
        return (int(acc[0] / n), int(acc[1] / n), int(acc[2] / n), int(255 * n / 16))

    return pixel


def disc(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda u, v: r0 * r0 <= (u - cx) ** 2 + (v - cy) ** 2 <= r1 * r1


def box(x0, y0, x1, y1, radius=0.0):
    def inside(u, v):
        if not (x0 <= u <= x1 and y0 <= v <= y1):
            return False
        if radius <= 0:
            return True
        dx = max(x0 + radius - u, 0, u - (x1 - radius))
        dy = max(y0 + radius - v, 0, v - (y1 - radius))
        return dx * dx + dy * dy <= radius * radius
    return inside


def line(x0, y0, x1, y1, width):
    """A stroke from (x0, y0) to (x1, y1) with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(u, v):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / length2))
        px, py = x0 + t * dx - u, y0 + t * dy - v
        return px * px + py * py <= (width / 2.0) ** 2
    return inside


def poly(points, width):
    segments = [line(a[0], a[1], b[0], b[1], width) for a, b in zip(points, points[1:])]
    return lambda u, v: any(s(u, v) for s in segments)


def arc(cx, cy, r, width, start, end):
    """A stretch of a ring, angles in degrees counted anticlockwise from the right."""
    def inside(u, v):
        d = math.hypot(u - cx, v - cy)
        if abs(d - r) > width / 2.0:
            return False
        a = math.degrees(math.atan2(-(v - cy), u - cx)) % 360
        return (start <= a <= end) if start <= end else (a >= start or a <= end)
    return inside


def union(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


def minus(shape, *holes):
    return lambda u, v: shape(u, v) and not any(h(u, v) for h in holes)


WHITE = 0xFFFFFF

# Glyphs, white on the discs of the corner keys and music controls.
def glyph_note(u, v):
    return union(disc(-0.2, 0.38, 0.2), box(-0.04, -0.5, 0.06, 0.38), poly([(0.01, -0.5), (0.35, -0.3), (0.35, -0.08)], 0.12))(u, v)


def glyph_headphones():
    band = arc(0, 0.05, 0.48, 0.1, 0, 180)
    sides = union(box(-0.53, 0.05, -0.43, 0.3), box(0.43, 0.05, 0.53, 0.3))
    cups = union(box(-0.6, 0.1, -0.3, 0.55, 0.08), box(0.3, 0.1, 0.6, 0.55, 0.08))
    return union(band, sides, cups)


def glyph_phone():
    body = minus(box(-0.3, -0.6, 0.3, 0.6, 0.1), box(-0.22, -0.45, 0.22, 0.38))
    return union(body, disc(0, 0.49, 0.05))


def glyph_watch():
    face = minus(box(-0.32, -0.34, 0.32, 0.34, 0.12), box(-0.23, -0.25, 0.23, 0.25, 0.06))
    straps = union(box(-0.2, -0.62, 0.2, -0.34), box(-0.2, 0.34, 0.2, 0.62))
    hands = union(line(0, 0, 0, -0.16, 0.07), line(0, 0, 0.12, 0.04, 0.07))
    return union(face, straps, hands)


def glyph_speaker():
    cone = lambda u, v: -0.1 <= u <= 0.15 and abs(v) <= 0.14 + (u + 0.1) * 1.3
    return union(box(-0.45, -0.15, -0.1, 0.15), cone)


def slash(u, v):
    return line(-0.55, -0.55, 0.55, 0.55, 0.12)(u, v)


def glyph_sliders(u, v):
    rails = union(line(-0.45, -0.22, 0.45, -0.22, 0.08), line(-0.45, 0.22, 0.45, 0.22, 0.08))
    knobs = union(disc(0.18, -0.22, 0.14), disc(-0.2, 0.22, 0.14))
    return union(rails, knobs)(u, v)


def glyph_card_holes():
    return union(box(-0.45, -0.15, 0.45, -0.02), box(-0.32, 0.12, -0.05, 0.2))


def glyph_mic():
    head = box(-0.14, -0.5, 0.14, 0.12, 0.14)
    cradle = arc(0, -0.05, 0.28, 0.08, 180, 360)
    foot = union(line(0, 0.23, 0, 0.43, 0.08), line(-0.18, 0.45, 0.18, 0.45, 0.08))
    return union(head, cradle, foot)


def glyph_bubble_dots():
    return union(disc(-0.22, -0.05, 0.08), disc(0, -0.05, 0.08), disc(0.22, -0.05, 0.08))


def bubble(u, v):
    return (u * u / 0.36 + (v + 0.05) ** 2 / 0.2 <= 1.0) or poly([(-0.3, 0.25), (-0.42, 0.5), (-0.05, 0.35)], 0.12)(u, v)


# Exercise glyphs by exercise number.
def glyph_run():
    return union(disc(0.12, -0.45, 0.1),
                 poly([(0.05, -0.28), (-0.08, 0.05)], 0.13),
                 poly([(-0.08, 0.05), (0.15, 0.25), (0.08, 0.5)], 0.11),
                 poly([(-0.08, 0.05), (-0.25, 0.25), (-0.45, 0.25)], 0.11),
                 poly([(0.03, -0.2), (0.28, -0.08), (0.4, -0.2)], 0.1),
                 poly([(0.03, -0.2), (-0.22, -0.12), (-0.3, 0.02)], 0.1))


def glyph_walk():
    return union(disc(0.03, -0.47, 0.1),
                 poly([(0.0, -0.3), (-0.02, 0.05)], 0.13),
                 poly([(-0.02, 0.05), (0.15, 0.5)], 0.11),
                 poly([(-0.02, 0.05), (-0.18, 0.5)], 0.11),
                 poly([(0.0, -0.22), (0.18, 0.0)], 0.1),
                 poly([(0.0, -0.22), (-0.18, 0.0)], 0.1))


def glyph_bike():
    return union(ring(-0.32, 0.2, 0.16, 0.25), ring(0.32, 0.2, 0.16, 0.25),
                 poly([(-0.32, 0.2), (-0.05, -0.15), (0.2, -0.15), (0.32, 0.2)], 0.08),
                 poly([(-0.05, -0.15), (0.02, 0.2), (0.2, -0.15)], 0.08),
                 line(-0.1, -0.3, 0.05, -0.3, 0.08), line(0.2, -0.15, 0.25, -0.35, 0.08))


def glyph_swim():
    def wave(y):
        return lambda u, v: abs(u) <= 0.55 and abs(v - (y + 0.07 * math.sin(u * 9))) <= 0.05
    return union(wave(0.2), wave(0.42), disc(0.25, -0.3, 0.1), poly([(-0.35, 0.02), (0.0, -0.2), (0.15, 0.02)], 0.11))


def glyph_treadmill():
    return union(glyph_walk_small(), line(-0.5, 0.45, 0.45, 0.45, 0.08), line(0.45, 0.45, 0.5, 0.0, 0.08))


def glyph_walk_small():
    return union(disc(0.0, -0.5, 0.09),
                 poly([(0.0, -0.35), (-0.02, -0.02)], 0.11),
                 poly([(-0.02, -0.02), (0.13, 0.35)], 0.1),
                 poly([(-0.02, -0.02), (-0.16, 0.35)], 0.1),
                 poly([(0.0, -0.28), (0.16, -0.08)], 0.09),
                 poly([(0.0, -0.28), (-0.16, -0.08)], 0.09))


def glyph_stopwatch():
    return union(ring(0, 0.08, 0.38, 0.48), box(-0.1, -0.62, 0.1, -0.5), line(0, 0.08, 0, -0.2, 0.09),
                 line(0, 0.08, 0.15, 0.12, 0.09))


def glyph_mountain():
    def peaks(u, v):
        return v <= 0.45 and (v >= -0.45 + abs(u + 0.1) * 1.6 and u <= 0.45 or v >= -0.05 + abs(u - 0.3) * 1.5)
    return union(peaks, line(-0.55, 0.45, 0.55, 0.45, 0.08))


def glyph_wheel():
    spokes = union(*[line(0, 0, 0.4 * math.cos(a), 0.4 * math.sin(a), 0.07) for a in (0, 1.047, 2.094, 3.141, 4.189, 5.236)])
    return union(ring(0, 0, 0.38, 0.5), spokes, disc(0, 0, 0.1))


def glyph_dumbbell():
    return union(box(-0.35, -0.06, 0.35, 0.06), box(-0.5, -0.3, -0.36, 0.3, 0.05), box(0.36, -0.3, 0.5, 0.3, 0.05),
                 box(-0.6, -0.18, -0.5, 0.18, 0.04), box(0.5, -0.18, 0.6, 0.18, 0.04))


def glyph_heart():
    # the heart curve (x^2 + y^2 - 1)^3 <= x^2 y^3, y upwards
    def inside(u, v):
        x, y = u / 0.45, -(v + 0.02) / 0.45
        return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0
    return inside


EXERCISE_GLYPHS = {
    2: glyph_run, 4: glyph_bike, 5: glyph_swim, 21: glyph_treadmill, 22: glyph_heart, 23: glyph_walk,
    24: glyph_stopwatch, 25: glyph_mountain, 26: glyph_wheel, 27: glyph_heart, 28: glyph_dumbbell,
    29: glyph_stopwatch, 30: glyph_run, 31: glyph_walk, 32: glyph_dumbbell, 33: glyph_heart,
    36: glyph_dumbbell, 37: glyph_stopwatch, 38: glyph_heart,
}
EXERCISE_COLOUR = 0xF07828


def corner_key_icons(root):
    """The corner keys' pictures, 64 x 64, each a disc of the key's colour
    with a white mark: a note for music, two sliders for quick settings, a
    card for payments, a speech bubble and a microphone for the assistants,
    and a figure or tool of the sport for each exercise."""
    keys = os.path.join(root, "popups", "images", "corner_keys")
    size = 64
    ground = disc(0, 0, 0.98)
    png(os.path.join(keys, "icn_app_music.png"), size, size,
        layered(size, [(ground, 0xFB58C6), (glyph_note, WHITE)]))
    png(os.path.join(keys, "icn_app_quick_settings.png"), size, size,
        layered(size, [(ground, 0x3D7BE0), (glyph_sliders, WHITE)]))
    card = box(-0.55, -0.36, 0.55, 0.36, 0.1)
    png(os.path.join(keys, "icn_app_payments.png"), size, size,
        layered(size, [(ground, 0x1BA261), (card, WHITE), (glyph_card_holes(), 0x1BA261)]))
    png(os.path.join(keys, "icn_app_orla.png"), size, size,
        layered(size, [(ground, 0x8053FF), (bubble, WHITE), (glyph_bubble_dots(), 0x8053FF)]))
    png(os.path.join(keys, "icn_app_voice_assistant.png"), size, size,
        layered(size, [(ground, 0x4060FF), (glyph_mic(), WHITE)]))
    for number, glyph in EXERCISE_GLYPHS.items():
        png(os.path.join(keys, "%d.png" % number), size, size,
            layered(size, [(ground, EXERCISE_COLOUR), (glyph(), WHITE)]))


def music_devices(root):
    """The music remote's output and source buttons, 48 x 48: headphones for
    the audio output (blue when connected, grey with a white edge when known
    but not connected, grey and struck through when none is paired, a phone
    when the phone plays), a watch or a phone for the music's source (struck
    through while that source has none), and the tick of the source chosen."""
    music = os.path.join(root, "popups", "images", "music")
    size = 48
    ground = disc(0, 0, 0.98)
    edge = ring(0, 0, 0.88, 0.98)
    grey = 0x404040
    outputs = {
        "icn_btn_output_connected.png": [(ground, 0x3D7BE0), (glyph_headphones(), WHITE)],
        "icn_btn_output_not_connected.png": [(ground, grey), (edge, WHITE), (glyph_headphones(), WHITE)],
        "icn_btn_output_not_paired.png": [(ground, grey), (glyph_headphones(), 0x9A9A9A), (slash, 0xFF6666)],
        "icn_btn_output_remote.png": [(ground, 0x3D7BE0), (glyph_phone(), WHITE), (glyph_speaker_small(), WHITE)],
        "icn_btn_source_local.png": [(ground, 0xFB58C6), (glyph_watch(), WHITE)],
        "icn_btn_source_no_local.png": [(ground, grey), (glyph_watch(), 0x9A9A9A), (slash, 0xFF6666)],
        "icn_btn_source_remote.png": [(ground, 0xFB58C6), (glyph_phone(), WHITE)],
        "icn_btn_source_no_remote.png": [(ground, grey), (glyph_phone(), 0x9A9A9A), (slash, 0xFF6666)],
    }
    for name, layers in outputs.items():
        png(os.path.join(music, name), size, size, layered(size, layers))
    tick = poly([(-0.42, 0.02), (-0.12, 0.32), (0.42, -0.3)], 0.16)
    png(os.path.join(music, "icn_tick.png"), 32, 32, layered(32, [(ground, 0x3D7BE0), (tick, WHITE)]))
    png(os.path.join(music, "icn_btn_shortcut.png"), size, size,
        layered(size, [(ground, 0xFB58C6), (glyph_note, WHITE)]))


def glyph_speaker_small():
    # sound waves to the phone's right
    return union(arc(0.3, 0, 0.25, 0.07, 300, 60), arc(0.3, 0, 0.42, 0.07, 310, 50))


def glyph_footprints():
    # two shoe prints, the left one behind the right: a sole, a heel and toes
    def foot(cx, cy):
        sole = lambda u, v: ((u - cx) / 0.15) ** 2 + ((v - cy + 0.06) / 0.2) ** 2 <= 1.0
        heel = disc(cx, cy + 0.31, 0.1)
        toes = union(disc(cx - 0.1, cy - 0.36, 0.055), disc(cx + 0.02, cy - 0.4, 0.055), disc(cx + 0.12, cy - 0.34, 0.05))
        return union(sole, heel, toes)
    return union(foot(-0.22, 0.08), foot(0.22, -0.14))


def glyph_flame():
    # a drop that narrows to a point at the top
    def inside(u, v):
        if v >= 0.12:
            return u * u + (v - 0.12) ** 2 <= 0.4 ** 2
        top = -0.62
        half = 0.4 * (v - top) / (0.12 - top)
        return v >= top and abs(u + 0.06 * math.sin((v - top) * 4)) <= half
    return inside


def glyph_inner_flame():
    def inside(u, v):
        if v >= 0.28:
            return u * u + (v - 0.28) ** 2 <= 0.2 ** 2
        top = -0.1
        return v >= top and abs(u) <= 0.2 * (v - top) / (0.28 - top)
    return inside


def glyph_pin():
    head = disc(0, -0.2, 0.32)
    point = lambda u, v: -0.2 <= v <= 0.42 and abs(u) <= 0.3 * (0.42 - v) / 0.62
    return minus(union(head, point), disc(0, -0.2, 0.13))


def glyph_path_dots():
    return union(disc(-0.5, 0.58, 0.06), disc(-0.28, 0.52, 0.06), disc(0.28, 0.52, 0.06), disc(0.5, 0.58, 0.06))


def glyph_stairs():
    # a staircase of four steps rising to the right
    def steps(u, v):
        if not (-0.55 <= u <= 0.55 and v <= 0.5):
            return False
        step = min(3, int((u + 0.55) / 0.275))
        return v >= 0.5 - (step + 1) * 0.25
    return steps


def glyph_pulse():
    return poly([(-0.5, 0.0), (-0.2, 0.0), (-0.08, -0.22), (0.06, 0.22), (0.16, 0.0), (0.5, 0.0)], 0.09)


def aod_gauge_icons(root):
    """The always-on faces' gauge icons, 36 x 36, each a dark disc with the
    goal's mark in its colour: shoe prints for steps, a flame for calories, a
    pin over a dotted path for distance, stairs for floors and a heart with a
    pulse for active-zone minutes."""
    aod = os.path.join(root, "popups", "images", "aod_clock")
    size = 36
    ground = (disc(0, 0, 0.98), 0x262626)
    icons = {
        "gauge_stat_steps_icon.png": [ground, (glyph_footprints(), 0x2DB4F0)],
        "gauge_stats_calories_icon.png": [ground, (glyph_flame(), 0xF0603C), (glyph_inner_flame(), 0xFFC83C)],
        "gauge_stats_distance_icon.png": [ground, (glyph_path_dots(), 0x9A9A9A), (glyph_pin(), 0x3CC864)],
        "gauge_stats_floors_icon.png": [ground, (glyph_stairs(), 0xB478F0)],
        "gauge_stats_azm_icon.png": [ground, (glyph_heart(), 0xF07828), (glyph_pulse(), 0x262626)],
    }
    for name, layers in icons.items():
        png(os.path.join(aod, name), size, size, layered(size, layers))


def main():
    root = sys.argv[1]
    icons = os.path.join(root, "shared", "notification_app_icons")
    for n in range(128, 185):
        colour = ICON_COLOURS.get(n, ICON_FALLBACK)
        mark = MARKS[n % len(MARKS)]
        png(os.path.join(icons, "icon_%04u.png" % n), 32, 32, icon(32, colour, mark))
        png(os.path.join(icons, "large", "icon_%04u.png" % n), 80, 80, icon(80, colour, mark))
    music_controls(root)
    music_devices(root)
    corner_key_icons(root)
    battery_levels(root)
    aod_gauge_icons(root)
    with open(os.path.join(icons, ".made"), "w") as f:
        f.write("popup images\n")


if __name__ == "__main__":
    main()
