#!/usr/bin/python3
"""Writes pelubidi_tables.cpp from Python's Unicode database and the
BidiMirroring.txt of Debian's unicode-data package."""
import sys
import unicodedata

CLASSES = {'L': 1, 'R': 2, 'AL': 3, 'EN': 4, 'AN': 5, 'ES': 6, 'ET': 7, 'CS': 8, 'NSM': 9, 'BN': 10, 'B': 11,
           'S': 12, 'WS': 13, 'ON': 14, 'LRE': 17, 'RLE': 18, 'PDF': 19, 'LRO': 20, 'RLO': 21, 'LRI': 22,
           'RLI': 23, 'FSI': 24, 'PDI': 25}


def main(out_path, mirroring='/usr/share/unicode/BidiMirroring.txt'):
    rows, cur = [], None
    for cp in range(0x110000):
        c = CLASSES[unicodedata.bidirectional(chr(cp)) or 'L']
        if cur and cur[2] == c and cur[0] + cur[1] + 1 == cp and cur[1] < 0xFFFF:
            cur[1] += 1
            continue
        if cur and cur[2] != 1:
            rows.append(tuple(cur))
        cur = [cp, 0, c]
    if cur[2] != 1:
        rows.append(tuple(cur))
    mirrors = []
    for line in open(mirroring):
        line = line.split('#')[0].strip()
        if line:
            a, b = [int(x.strip(), 16) for x in line.split(';')]
            mirrors.append((a, b))
    mirrors.sort()
    out = ['// Bidirectional classes and mirrored pairs of the Unicode Character Database',
           '// (version %s), as sorted ranges; made by make_bidi_tables.py.' % unicodedata.unidata_version,
           '#include "source/pelu/libpelu/text/pelubidi_tables.h"', '',
           'const PELUbidiClassRange PELU_BIDI_CLASSES[] = {']
    out += ['    {0x%04X, %d, %d, 0},' % r for r in rows]
    out += ['};', 'const uint32_t PELU_BIDI_CLASS_COUNT = sizeof(PELU_BIDI_CLASSES) / sizeof(PELU_BIDI_CLASSES[0]);',
            '', 'const PELUbidiMirror PELU_BIDI_MIRRORS[] = {']
    out += ['    {0x%04X, 0x%04X},' % m for m in mirrors]
    out += ['};', 'const uint32_t PELU_BIDI_MIRROR_COUNT = sizeof(PELU_BIDI_MIRRORS) / sizeof(PELU_BIDI_MIRRORS[0]);']
    with open(out_path, 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'pelubidi_tables.cpp')
