#!/usr/bin/env python3
"""Makes the switcher's resource tree: its views and default grid order copied
from this folder, and its icons and the system's shared images drawn here as
small PNG files (flat discs, marks and bars, made by this script, so that
nothing is taken from elsewhere)."""
import os
import shutil
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, size, pixel):
    """Writes an RGBA PNG whose pixels pixel(x, y) gives as (r, g, b, a)."""
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def disc(colour, mark=None):
    r, g, b = colour

    def pixel(x, y, size=60):
        c = (size - 1) / 2.0
        d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
        if d > c:
            return (0, 0, 0, 0)
        if mark is not None and mark(x - c, y - c):
            return (255, 255, 255, 255)
        return (r, g, b, 255)

    return pixel


def ring(x, y):
    d = (x * x + y * y) ** 0.5
    return 12 <= d <= 18


def bar(x, y):
    return abs(y) <= 4 and abs(x) <= 18


def cross(x, y):
    return abs(abs(x) - abs(y)) <= 3 and abs(x) <= 16


def moon(x, y):
    return (x * x + y * y) ** 0.5 <= 18 and ((x - 8) ** 2 + (y + 6) ** 2) ** 0.5 > 14


# The quick settings' images, 60 pixels square, white marks on nothing so the
# toggle's own disc shows through. A setting's image number is its value plus
# its type squared plus 6 (a negative value gives the type itself), so each
# frame below is named by that number.
WHITE, GREY = (255, 255, 255, 255), (110, 110, 110, 255)
NONE = (0, 0, 0, 0)


def qs_dnd(x, y):
    d = (x * x + y * y) ** 0.5
    return WHITE if 16 <= d <= 20 or (abs(y) <= 3 and abs(x) <= 11) else NONE


def qs_moon(x, y):
    return WHITE if moon(x, y) else NONE


def qs_clock(x, y):
    d = (x * x + y * y) ** 0.5
    hands = (abs(x) <= 2 and -13 <= y <= 0) or (abs(y) <= 2 and 0 <= x <= 9)
    return WHITE if 16 <= d <= 20 or hands else NONE


def qs_wake(lit):
    def pixel(x, y):
        screen = abs(x) <= 9 and abs(y) <= 13
        inner = abs(x) <= 5 and abs(y) <= 9
        if screen and not inner:
            return WHITE if lit else GREY
        if lit and inner:
            return WHITE
        if lit and ((14 <= abs(x) <= 19 and abs(y) <= 2) or (abs(x) <= 2 and 17 <= abs(y) <= 21)):
            return WHITE
        return NONE
    return pixel


def qs_sun(x, y):
    d = (x * x + y * y) ** 0.5
    ray = 14 <= d <= 21 and (abs(x) <= 2 or abs(y) <= 2 or abs(abs(x) - abs(y)) <= 2)
    return WHITE if d <= 9 or ray else NONE


def qs_bars(lit):
    # Three bars of rising height, the first `lit` of them white.
    def pixel(x, y):
        for i in range(3):
            left = -19 + i * 14
            if left <= x <= left + 9 and 16 - (i + 1) * 10 <= y <= 16:
                return WHITE if i < lit else GREY
        return NONE
    return pixel


def qs_speaker(level):
    # A speaker and up to four waves, as loud as the level.
    def pixel(x, y):
        if -20 <= x <= -12 and abs(y) <= 6:
            return WHITE
        if -12 <= x <= -4 and abs(y) <= 6 + (x + 12):
            return WHITE
        d = ((x + 4) ** 2 + y * y) ** 0.5
        for i in range(4):
            r = 8 + i * 6
            if x > -2 and r <= d <= r + 2.5 and abs(y) < d * 0.8:
                return WHITE if i < level else GREY
        return NONE
    return pixel


QS_FRAMES = {0: qs_dnd, 1: qs_moon, 2: qs_clock, 3: qs_wake(True), 4: qs_sun, 5: qs_speaker(2),
             6: qs_dnd, 7: qs_moon, 8: qs_moon, 10: qs_clock, 11: qs_clock, 15: qs_wake(False), 16: qs_wake(True),
             22: qs_sun, 23: qs_bars(1), 24: qs_bars(2), 25: qs_bars(3)}
QS_FRAMES.update({31 + level: qs_speaker(level) for level in range(5)})


def main():
    root = sys.argv[1]
    switcher = os.path.join(root, "switcher")
    os.makedirs(switcher, exist_ok=True)
    for name in ("Switcher.view", "quick_settings_cornerkeys.view", "quick_settings_tray.view",
                 "quick_settings_brightness.view", "quick_settings_volume.view", "quick_settings_first_time.view",
                 "widget_tray.view", "grid_order_default.cfg"):
        shutil.copyfile(os.path.join(HERE, name), os.path.join(switcher, name))
    icons = os.path.join(switcher, "icons")
    png(os.path.join(icons, "icn_voice_assistant.png"), 60, disc((0x00, 0xB0, 0xB9), ring))
    png(os.path.join(icons, "icn_wallet.png"), 60, disc((0x2C, 0xB5, 0x74), bar))
    png(os.path.join(icons, "icn_orla.png"), 60, disc((0x3B, 0xAE, 0xEF), ring))
    png(os.path.join(icons, "icn_unknown.png"), 60, disc((0x80, 0x80, 0x80), cross))
    for frame in range(36):
        mark = QS_FRAMES.get(frame, lambda x, y: NONE)
        png(os.path.join(switcher, "qs_icons", "qs_%02d.png" % frame), 60, lambda x, y, m=mark: m(x - 29.5, y - 29.5))
    comms = os.path.join(switcher, "comms_indicator")
    small = lambda colour, mark: (lambda x, y: disc(colour, mark)(x * 60 // 24, y * 60 // 24))
    png(os.path.join(comms, "icn_no_connection.png"), 24, small((0xE0, 0x40, 0x40), cross))
    png(os.path.join(comms, "icn_sleep.png"), 24, small((0x50, 0x50, 0xC0), moon))
    png(os.path.join(comms, "icn_dnd.png"), 24, small((0x90, 0x40, 0xC0), bar))
    png(os.path.join(root, "qxos5", "images", "icn_halvon_assistant.png"), 60, disc((0x40, 0x60, 0xE0), ring))
    # The images the system's views share: goal icons and their first spin
    # frames, the volume levels of both assistants, and a blank.
    shared = os.path.join(root, "shared")
    png(os.path.join(shared, "blank.png"), 1, lambda x, y: (0, 0, 0, 0))
    goals = {"steps": (0x00, 0xA0, 0xE0), "floors": (0x30, 0xC0, 0x60), "distance": (0xE0, 0x90, 0x20),
             "calories": (0xE0, 0x50, 0x30), "activity": (0xC0, 0x40, 0xB0)}
    for goal, colour in goals.items():
        png(os.path.join(shared, "goal_icons", "icn_%s.png" % goal), 60, disc(colour, ring))
        png(os.path.join(shared, "icn_spins", "icn_spin_%s_01.png" % goal), 60, disc(colour, bar))
    for level in range(4):
        # One bar more for each level.
        bars = lambda x, y, n=level: any(abs(x - (i * 10 - 15)) <= 3 and y >= 10 - i * 8 and y <= 14
                                         for i in range(n + 1))
        png(os.path.join(shared, "volume", "volume_level_%d.png" % level), 40,
            lambda x, y, b=bars: (255, 255, 255, 255) if b(x - 20, y - 20) else (0, 0, 0, 0))
        png(os.path.join(shared, "volume", "hv_volume_level_%d.png" % level), 40,
            lambda x, y, b=bars: (0x40, 0x60, 0xE0, 255) if b(x - 20, y - 20) else (0, 0, 0, 0))
    with open(os.path.join(switcher, ".made"), "w") as f:
        f.write("switcher resources\n")


if __name__ == "__main__":
    main()
