#!/usr/bin/python3
"""Makes the watch's font files from free fonts of Debian packages.

The font registry finds each font by the PostScript and family names in its own
name table, so every file here is a copy of a free font whose name table, weight,
width and italic bits are set to the registry's. The table below says which
free font stands for which name. The fonts' licences are copied beside them.

    make_fonts.py OUTPUT_FOLDER
"""
import os
import shutil
import sys

from fontTools.ttLib import TTCollection, TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
LICENCES = ["fonts-dejavu-core", "fonts-dejavu-extra", "fonts-noto-cjk", "fonts-noto-color-emoji"]

SANS = DEJAVU + "DejaVuSans.ttf"
SANS_BOLD = DEJAVU + "DejaVuSans-Bold.ttf"
SANS_LIGHT = DEJAVU + "DejaVuSans-ExtraLight.ttf"
COND = DEJAVU + "DejaVuSansCondensed.ttf"
COND_BOLD = DEJAVU + "DejaVuSansCondensed-Bold.ttf"
SERIF = DEJAVU + "DejaVuSerif.ttf"
SERIF_BOLD = DEJAVU + "DejaVuSerif-Bold.ttf"
SERIF_ITALIC = DEJAVU + "DejaVuSerif-Italic.ttf"
SERIF_BOLD_ITALIC = DEJAVU + "DejaVuSerif-BoldItalic.ttf"
SERIF_COND = DEJAVU + "DejaVuSerifCondensed.ttf"
SERIF_COND_BOLD = DEJAVU + "DejaVuSerifCondensed-Bold.ttf"
MONO = DEJAVU + "DejaVuSansMono.ttf"
MONO_BOLD = DEJAVU + "DejaVuSansMono-Bold.ttf"

# file name: (source, face index in a collection, weight class, width class, italic)
# The PostScript name is the file name without ".ttf"; the family name is the part
# before its first "-".
FONTS = {
    "AkzidenzGroteskBE-Ex": (SANS, 0, 400, 5, False),
    "Barlow-Bold": (SANS_BOLD, 0, 700, 5, False),
    "BarlowCondensed-Black": (COND_BOLD, 0, 900, 3, False),
    "BarlowCondensed-Bold": (COND_BOLD, 0, 700, 3, False),
    "BarlowCondensed-Light": (SANS_LIGHT, 0, 300, 3, False),
    "BarlowCondensed-Medium": (COND, 0, 500, 3, False),
    "BarlowCondensed-Regular": (COND, 0, 400, 3, False),
    "BarlowCondensed-Thin": (SANS_LIGHT, 0, 100, 3, False),
    "Barlow-Medium": (SANS, 0, 500, 5, False),
    "Barlow-Regular": (SANS, 0, 400, 5, False),
    "Barlow-Thin": (SANS_LIGHT, 0, 100, 5, False),
    "BebasNeue-Book": (COND, 0, 400, 3, False),
    "BebasNeue-Light": (SANS_LIGHT, 0, 300, 3, False),
    "QXCondensed-Regular": (COND, 0, 400, 3, False),
    "QXNucleon-Black": (SANS_BOLD, 0, 900, 5, False),
    "QXNucleon-Bold": (SANS_BOLD, 0, 700, 5, False),
    "QXNucleon-Light": (SANS_LIGHT, 0, 300, 5, False),
    "QXNucleon-Medium": (SANS, 0, 500, 5, False),
    "QXNucleon-Regular": (SANS, 0, 400, 5, False),
    "QXNucleon-Thin": (SANS_LIGHT, 0, 100, 5, False),
    "QXRational-Black": (SERIF_BOLD, 0, 900, 5, False),
    "QXRational-Bold": (SERIF_BOLD, 0, 700, 5, False),
    "QXRational-Regular": (SERIF, 0, 400, 5, False),
    "QuorixGothicAK-Regular": (SANS, 0, 400, 5, False),
    "Pictella": (EMOJI, 0, 400, 5, False),
    "NotoSansCJK-Light": (NOTO_CJK, 0, 300, 5, False),
    "NotoSansCJKjp-Light": (NOTO_CJK, 0, 300, 5, False),
    "NotoSansCJKkr-Light": (NOTO_CJK, 1, 300, 5, False),
    "NotoSansCJKsc-Light": (NOTO_CJK, 2, 300, 5, False),
    "NotoSansCJKtc-Light": (NOTO_CJK, 3, 300, 5, False),
    "OpenSans-Bold": (SANS_BOLD, 0, 700, 5, False),
    "OpenSans-Light": (SANS_LIGHT, 0, 300, 5, False),
    "OpenSans-Regular": (SANS, 0, 400, 5, False),
    "Vorna-Bold": (SANS_BOLD, 0, 700, 5, False),
    "Vorna-ExtraBold": (SANS_BOLD, 0, 800, 5, False),
    "Vorna-Light": (SANS_LIGHT, 0, 300, 5, False),
    "Vorna-Regular": (SANS, 0, 400, 5, False),
    "Seville-Bold": (SERIF_BOLD, 0, 700, 5, False),
    "Seville-Bold-Condensed": (SERIF_COND_BOLD, 0, 700, 3, False),
    "Seville-Bold-Italic": (SERIF_BOLD_ITALIC, 0, 700, 5, True),
    "Seville-Book": (SERIF, 0, 400, 5, False),
    "Seville-Book-Condensed": (SERIF_COND, 0, 400, 3, False),
    "Seville-Book-Italic": (SERIF_ITALIC, 0, 400, 5, True),
    "Seville-Condensed": (SERIF_COND, 0, 400, 3, False),
    "Seville-Italic": (SERIF_ITALIC, 0, 400, 5, True),
    "Seville-Regular": (SERIF, 0, 400, 5, False),
    "SevilleSharp-Bold": (MONO_BOLD, 0, 700, 5, False),
    "SevilleSharp-Book": (MONO, 0, 400, 5, False),
    "SevilleSharp-Regular": (MONO, 0, 400, 5, False),
    "Welcome-Light": (SANS_LIGHT, 0, 300, 5, False),
}

# Family, full, PostScript, typographic family and subfamily names.
RENAMED_IDS = (1, 3, 4, 6, 16, 17)


def rename(font, ps_name, weight, width, italic):
    family = ps_name.split("-")[0]
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in RENAMED_IDS]
    for text, name_id in ((family, 1), (ps_name, 3), (ps_name, 4), (ps_name, 6)):
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.usWidthClass = width
    os2.fsSelection &= ~((1 << 0) | (1 << 9))
    if italic:
        os2.fsSelection |= 1 << 0


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    collections = {}
    for ps_name, (source, index, weight, width, italic) in FONTS.items():
        if source.endswith(".ttc"):
            if source not in collections:
                collections[source] = TTCollection(source, lazy=True)
            font = collections[source].fonts[index]
        else:
            font = TTFont(source, lazy=True)
        rename(font, ps_name, weight, width, italic)
        target = os.path.join(out, ps_name + ".ttf")
        font.save(target + ".part")
        os.replace(target + ".part", target)
    licences = os.path.join(out, "LICENSES")
    os.makedirs(licences, exist_ok=True)
    for package in LICENCES:
        shutil.copyfile("/usr/share/doc/%s/copyright" % package, os.path.join(licences, package + ".txt"))


if __name__ == "__main__":
    main()
