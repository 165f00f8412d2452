"""Tests of tools/first_run_check.py, CI's judge of the first run."""
import io
import os
import random
import struct
import sys
import tempfile
import unittest
import zlib
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import first_run_check as frc  # noqa: E402


def prv_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def prv_filter(kind, line, prev, channels):
    out = bytearray()
    for i, v in enumerate(line):
        a = line[i - channels] if i >= channels else 0
        b = prev[i]
        c = prev[i - channels] if i >= channels else 0
        out.append((v - (0, a, b, (a + b) // 2, frc.prv_paeth(a, b, c))[kind]) & 255)
    return out


def png(rows, alpha=False, filters=(0,), depth=8, interlace=0):
    """A PNG of rows of (r, g, b), its rows filtered by turns with the given filters."""
    height, width = len(rows), len(rows[0])
    channels = 4 if alpha else 3
    raw, prev = bytearray(), bytearray(width * channels)
    for y, row in enumerate(rows):
        line = bytearray()
        for p in row:
            line += bytes(p) + (b"\xff" if alpha else b"")
        kind = filters[y % len(filters)]
        raw += bytes([kind]) + (prv_filter(kind, line, prev, channels) if kind else line)
        prev = line
    head = struct.pack(">IIBBBBB", width, height, depth, 6 if alpha else 2, 0, 0, interlace)
    return b"\x89PNG\r\n\x1a\n" + prv_chunk(b"IHDR", head) + prv_chunk(b"IDAT", zlib.compress(bytes(raw))) + \
        prv_chunk(b"IEND", b"")


def screen(fill=(0, 0, 0)):
    return [[fill] * frc.SIZE for _ in range(frc.SIZE)]


def no_clock_page():
    """The no-clock page as it is drawn: two lines of white words on black below
    a grey ring."""
    rows = screen()
    for y in range(190, 230):
        for x in range(80, 250):
            rows[y][x] = (255, 255, 255)
    for dx, dy in ((0, -40), (0, 40), (-40, 0), (40, 0)):
        rows[120 + dy][168 + dx] = (128, 128, 128)
    return rows


NO_CLOCK = "<svg><g id='no-clock' display='inline'><text text-buffer='No clock face'/>" \
    "<text text-buffer='is installed'/></g></svg>"
FACE = "<svg><g id='no-clock' display='none'/><g id='face'/></svg>"


class ReadPng(unittest.TestCase):
    def test_every_row_filter_and_both_colour_kinds_read_back(self):
        rnd = random.Random(7)
        rows = [[tuple(rnd.randrange(256) for _ in range(3)) for _ in range(9)] for _ in range(10)]
        for alpha in (False, True):
            for kind in range(5):
                with self.subTest(alpha=alpha, filter=kind):
                    self.assertEqual(frc.read_png(png(rows, alpha, (kind,))), (9, 10, rows))
            with self.subTest(alpha=alpha, filter="each in turn"):
                self.assertEqual(frc.read_png(png(rows, alpha, (0, 1, 2, 3, 4))), (9, 10, rows))

    def test_what_it_cannot_read_is_said_not_raised(self):
        good = png(screen()[:4])
        cases = [
            ("not a PNG", b"GIF89a" + good[6:]),
            ("cut short", good[:60]),
            ("without its pixels", good[:33]),
            ("does not read", png([[(1, 2, 3)]], depth=16)),
            ("does not read", png([[(1, 2, 3)]], interlace=1)),
            ("not a PNG", b""),
        ]
        for words, data in cases:
            with self.subTest(words):
                answer = frc.read_png(data)
                self.assertIsInstance(answer, str)
                self.assertIn(words, answer)


class Judge(unittest.TestCase):
    def test_pictures_and_markups(self):
        face = screen((10, 20, 30))
        for y in range(100, 200):
            face[y] = [(200, 100, 0)] * frc.SIZE
        cases = [
            ("the no-clock page drawn whole", no_clock_page(), NO_CLOCK, None),
            ("a clock face of more than one colour", face, FACE, None),
            ("a black screen", screen(), NO_CLOCK, "not the no-clock page"),
            ("a face of one colour", screen((10, 20, 30)), FACE, "one colour"),
            ("the page without its words", no_clock_page(), NO_CLOCK.replace("is installed", "x"),
             "without its words ['is installed']"),
            ("another screen in front", no_clock_page(), "<svg><g id='menu'/></svg>", "not the home screen"),
            ("a small picture", no_clock_page()[:100], NO_CLOCK, "not 336x336"),
        ]
        for name, rows, markup, words in cases:
            with self.subTest(name):
                verdict = frc.judge(frc.read_png(png(rows)), markup)
                if words is None:
                    self.assertIsNone(verdict)
                else:
                    self.assertIn(words, verdict or "")


class Folder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.folder = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def shot(self, i, rows, markup):
        with open(os.path.join(self.folder, f"first{i:02d}.png"), "wb") as f:
            f.write(png(rows))
        with open(os.path.join(self.folder, f"autotest-front{i:02d}.xml"), "w") as f:
            f.write(markup)

    def run_main(self, *args):
        out = io.StringIO()
        with redirect_stdout(out):
            rc = frc.main(["first_run_check.py", *args])
        return rc, out.getvalue()

    def test_the_first_whole_home_screen_passes(self):
        self.shot(1, screen(), NO_CLOCK)  # the display not yet drawn
        self.shot(3, no_clock_page(), NO_CLOCK)
        rc, out = self.run_main("judge", self.folder)
        self.assertEqual(rc, 0)
        self.assertIn("picture 3 of 20", out)

    def test_a_run_that_never_shows_it_fails_and_says_what_each_picture_was(self):
        for i in range(1, frc.SHOTS + 1):
            self.shot(i, screen(), NO_CLOCK)
        rc, out = self.run_main("judge", self.folder)
        self.assertEqual(rc, 1)
        self.assertEqual(out.count("not the no-clock page"), frc.SHOTS)
        self.assertIn("never showed the home screen whole", out)

    def test_a_run_that_left_nothing_fails(self):
        rc, out = self.run_main("judge", self.folder)
        self.assertEqual(rc, 1)
        self.assertIn("picture 20: no picture or dump", out)

    def test_the_script_takes_every_picture_it_judges_and_quits(self):
        rc, out = self.run_main("script", "/f")
        self.assertEqual(rc, 0)
        lines = out.splitlines()
        self.assertEqual(lines[-1], "quit")
        for i in (1, frc.SHOTS):
            self.assertIn(f"sshot /f/first{i:02d} -sys", lines)
            self.assertIn(f"xml /f/autotest-front{i:02d}.xml", lines)


if __name__ == "__main__":
    unittest.main()
