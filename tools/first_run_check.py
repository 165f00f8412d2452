#!/usr/bin/env python3
"""What a newcomer sees on a fresh clone, as CI checks it.

    first_run_check.py script FOLDER   the console script: a picture of the system
                                       screen and a dump of the markup in front,
                                       once a second for twenty seconds, then quit
    first_run_check.py judge FOLDER    passes when one picture and its dump are the
                                       home screen whole; else says what each was

The screen comes up a moment after the console, and a watch left alone turns
its display off (the screen then reads black), so one of the twenty must show
the home screen whole. A fresh watch has no clock face: the home screen is the
page that says so, its words in the markup and drawn. Where a face is
installed it is a picture of more than one colour. A screen that is only ever
black, or one of an error, fails.

Only the standard library: CI runs this before anything else is installed.
"""
import os
import re
import struct
import sys
import zlib

SHOTS = 20
SIZE = 336


def script(folder):
    """The console script that takes the pictures and dumps into folder."""
    lines = []
    for i in range(1, SHOTS + 1):
        lines += ["sleep 1000", f"sshot {folder}/first{i:02d} -sys", f"xml {folder}/autotest-front{i:02d}.xml"]
    return "\n".join(lines + ["quit"]) + "\n"


def prv_paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG that is not
    interlaced; a str saying why when data is not one."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "not a PNG"
    at, idat, head = 8, b"", None
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length:
            return "a PNG cut short"
        if kind == b"IHDR" and length == 13:
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if head is None:
        return "a PNG without its header"
    if not idat:
        return "a PNG without its pixels"
    width, height, depth, colour, _, _, interlace = head
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        return f"a PNG this check does not read (depth {depth}, colour {colour}, interlace {interlace})"
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        return f"a PNG whose pixels do not unpack ({e})"
    stride = width * channels
    if len(raw) < height * (stride + 1):
        return "a PNG with fewer rows than its header says"
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind > 4:
            return f"a PNG with an unknown row filter ({kind})"
        for i in range(stride if kind else 0):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, prv_paeth(a, b, c))[kind]) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def judge(picture, markup):
    """None when the picture (read_png's answer) and the markup are the home
    screen whole, else what is wrong."""
    if isinstance(picture, str):
        return picture
    if picture[:2] != (SIZE, SIZE):
        return f"a {picture[0]}x{picture[1]} picture, not {SIZE}x{SIZE}"
    rows = picture[2]
    no_clock = re.search(r"<g id='no-clock' display='(\w+)'", markup)
    if no_clock is None:
        return "not the home screen: no no-clock page in the markup in front"
    if no_clock.group(1) == "inline":
        words = [w for w in ("No clock face", "is installed") if f"text-buffer='{w}'" not in markup]
        if words:
            return f"the no-clock page without its words {words}"
        # The two lines of words, white on black below the clock sign, and the sign's ring.
        drawn = sum(min(rows[y][x]) >= 200 for y in range(180, 245) for x in range(60, 276))
        ring = [rows[120 + dy][168 + dx] for dx, dy in ((0, -40), (0, 40), (-40, 0), (40, 0))]
        corners = [rows[y][x] for x in (5, 330) for y in (5, 330)]
        if drawn < 300 or any(max(p) < 80 for p in ring) or any(max(p) > 40 for p in corners):
            return f"not the no-clock page ({drawn} light pixels in its words, ring {ring}, corners {corners})"
        return None
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    if max(counts.values()) > 0.98 * SIZE * SIZE:
        return "a clock face of one colour: nothing was drawn"
    return None


def judge_folder(folder):
    """(number of the first picture that is the home screen whole or None,
    [(number, what is wrong)] of the pictures before it)."""
    seen = []
    for i in range(1, SHOTS + 1):
        try:
            with open(os.path.join(folder, f"first{i:02d}.png"), "rb") as f:
                picture = read_png(f.read())
            with open(os.path.join(folder, f"autotest-front{i:02d}.xml"), errors="replace") as f:
                markup = f.read()
        except OSError as e:
            seen.append((i, f"no picture or dump ({e})"))
            continue
        verdict = judge(picture, markup)
        if verdict is None:
            return i, seen
        seen.append((i, verdict))
    return None, seen


def main(argv):
    if len(argv) != 3 or argv[1] not in ("script", "judge"):
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == "script":
        sys.stdout.write(script(argv[2]))
        return 0
    found, seen = judge_folder(argv[2])
    if found is not None:
        print(f"ci: the first run showed the home screen whole (picture {found} of {SHOTS})")
        return 0
    for i, verdict in seen:
        print(f"ci: the first run's picture {i}: {verdict}")
    print("ci: the first run never showed the home screen whole")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
