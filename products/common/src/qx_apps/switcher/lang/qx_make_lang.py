#!/usr/bin/env python3
"""Writes the system and switcher language files of the resource tree, one per
locale, in the localisation table layout, and the C++ rows that give each file's
size. Usage: qx_make_lang.py OUT_DIR ROWS_INC [--check SOURCE...]

With --check, every string id the given sources read (an integer literal of 7
to 10 digits, or hex of 7 or 8, with or without a u or l suffix, below 2^30)
must be in a bundle or be listed in NOT_TEXTS; otherwise the build stops and
names it. Literals from 2^30 up are left out: there the sources' colours,
masks and undefined-value markers outnumber the few string ids.

Table layout (little-endian): u16 count, u16 unused, count entries of {u32 key,
u16 text offset, u16 longest length over all locales} sorted by key, two bytes,
then the NUL-terminated texts. Keys are the low 30 bits of the checksum of the
name without its underscore; strings the code reads by number carry that number.
"""
import locale
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qx_popup_texts import NOT_TEXTS, POPUP_SWITCHER, POPUP_SYSTEM  # noqa: E402
from qx_popup_texts import TRANSLATIONS as POPUP_TRANSLATIONS  # noqa: E402
from qx_translations import TRANSLATIONS  # noqa: E402
from qx_tray_texts import TRAY_NAMED, TRAY_SWITCHER, TRAY_SYSTEM  # noqa: E402

LOCALES = ["fr_fr", "fi_fi", "it_it", "no_no", "nl_nl", "en_us", "ro_ro", "id_id", "ja_jp", "es_es", "ru_ru",
           "zh_tw", "pt_br", "da_dk", "ko_kr", "cs_cz", "de_de", "zh_cn", "sv_se", "pl_pl", "nb_no"]
LARGEST = "ru_ru"


def fletcher32(data: bytes) -> int:
    # Bytes count as signed, as the watch's compiler took them.
    b = [x - 256 if x > 127 else x for x in data]
    s1 = s2 = 0xFFFF
    at = 0
    fold = lambda v: (v & 0xFFFF) + ((v >> 16) & 0xFFFF)
    if len(b) & 1:
        s1 = (s1 + b[0]) & 0xFFFFFFFF
        at = 1
    words = len(b) // 2
    if words == 0:
        return 0xFFFF0000 | fold(s1)
    while words > 0:
        block = min(words, 358)
        words -= block
        for _ in range(block):
            w = ((b[at] << 8) | (b[at + 1] & 0xFFFFFFFF)) & 0xFFFFFFFF
            s1 = (s1 + w) & 0xFFFFFFFF
            s2 = (s2 + s1) & 0xFFFFFFFF
            at += 2
        s1 = fold(s1)
        s2 = fold(s2)
    s1 = fold(s1)
    s2 = fold(s2)
    return ((s2 << 16) | s1) & 0xFFFFFFFF


def key_of(name: str) -> int:
    return fletcher32(name[1:].encode()) & 0x3FFFFFFF


MONTH_IDS = [0x0117FC04, 0x0517FD04, 0x0917FE04, 0x0D17FF04, 0x11170005, 0x15170105, 0x19170205, 0x1D170305,
             0x21170405, 0x3D1CFB05, 0x011CFC05, 0x051CFD05]
SHORT_MONTH_IDS = [0x03D1FB85, 0x07D1FC85, 0x0BD1FD85, 0x0FD1FE85, 0x13D1FF85, 0x17D10086, 0x1BD10186, 0x1FD10286,
                   0x23D10386, 0x3FD6FA86, 0x03D6FB86, 0x07D6FC86]
DAY_IDS = [0x349414D2, 0x389415D2, 0x3C9416D2, 0x009417D2, 0x049418D2, 0x089419D2, 0x0C941AD2]
SHORT_DAY_IDS = [0x050EB1B5, 0x090EB2B5, 0x0D0EB3B5, 0x110EB4B5, 0x150EB5B5, 0x190EB6B5, 0x1D0EB7B5]
MERIDIEM_IDS = [(0x145792B8, 0x1D7293BA, "AM_STR", "AM"), (0x3958A1B8, 0x0273A2BA, "PM_STR", "PM")]

# Locales of the C library that give each bundle locale its names ("no" has none
# of its own there and is written as Norwegian Bokmal).
C_LOCALE = {"no_no": "nb_NO"}


def calendar_texts(locale_name):
    """The month, weekday and AM/PM names of a locale, from the C library's
    locale data (Debian's locales-all) as it stands at build time."""
    lang, country = locale_name.split("_")
    c_name = C_LOCALE.get(locale_name, f"{lang}_{country.upper()}") + ".UTF-8"
    try:
        locale.setlocale(locale.LC_TIME, c_name)
    except locale.Error:
        sys.exit(f"qx_make_lang.py: the C library has no locale {c_name}; install Debian's locales-all")
    try:
        info = locale.nl_langinfo
        texts = {}
        for n, key in enumerate(MONTH_IDS, 1):
            texts[key] = info(getattr(locale, f"MON_{n}")).strip()
        for n, key in enumerate(SHORT_MONTH_IDS, 1):
            texts[key] = info(getattr(locale, f"ABMON_{n}")).strip()
        for n, key in enumerate(DAY_IDS, 1):
            texts[key] = info(getattr(locale, f"DAY_{n}")).strip()
        for n, key in enumerate(SHORT_DAY_IDS, 1):
            texts[key] = info(getattr(locale, f"ABDAY_{n}")).strip()
        for upper, lower, item, english in MERIDIEM_IDS:
            # A locale that keeps a 24-hour clock has none; a 12-hour clock
            # chosen there still needs a mark after the time.
            mark = info(getattr(locale, item)).strip() or english
            texts[upper] = mark
            texts[lower] = mark.lower()
        return texts
    finally:
        locale.setlocale(locale.LC_TIME, "C")


# The strings the system code reads by number: the month and weekday names
# and the meridiems (each locale's own, see calendar_texts), the time
# separator, the time-ago and timer labels, the dismiss text.
CALENDAR = "calendar"
SYSTEM_NUMBERED = (
    [(k, CALENDAR) for k in MONTH_IDS + SHORT_MONTH_IDS + DAY_IDS + SHORT_DAY_IDS] +
    [(k, CALENDAR) for upper, lower, _, _ in MERIDIEM_IDS for k in (upper, lower)] +
    [(0x179588C8, ":"),
     (0x2C6D322A, "Just now"), (0x04A50591, ""), (0x1C218D88, " min ago"), (0x1F1B9EAF, ""),
     (0x246DAC21, " hour ago"), (0x12DFA31E, ""), (0x110D1B26, " hours ago"), (0x16307C68, "Yesterday"),
     (0x1A8B9EA2, ""), (0x146C9F21, " days ago"), (0x199A6D17, "Timer "), (0x095B13F0, ""),
     (0x272CC9A0, "Dismiss")] +
    # The weather widget's units of the time-ago text, hour labels, sunrise and
    # sunset times and labels.
    [(500332030, "min"), (161092492, "h"), (214568720, "d"), (9488683, "%H"), (998623273, "%I %p"),
     (145471023, "%H:%M"), (60929325, "%I:%M %p"), (174521621, "Sunrise"), (1015327233, "Sunset")] +
    # The GPS indicator's and widget's states: connecting (the second id is the
    # widget's own while the location service runs in GPS mode 1), connected,
    # no signal.
    [(0x2B622EAF, "Connecting to GPS"), (0x05E63039, "Connecting to GPS"), (0x17CF3731, "GPS connected"),
     (0x20F63936, "No GPS signal")]
)


def three_forms(base, other, one):
    """A unit label of three forms: its ids base (zero and the rest), base + 1
    (exactly one) and base + 2 (more than one)."""
    return [(base, other), (base + 1, one), (base + 2, other)]


# The value widgets' unit labels (the ids of qx_value_types.h): the large
# block's label, then the medium block's shorter one.
VALUE_UNITS = (
    three_forms(0x5A3C0100, "calories", "calorie") + three_forms(0x5A3C0110, "cal", "cal") +
    three_forms(0x5A3C0200, "miles", "mile") + three_forms(0x5A3C0210, "mi", "mi") +
    three_forms(0x5A3C0220, "kilometers", "kilometer") + three_forms(0x5A3C0230, "km", "km") +
    three_forms(0x5A3C0240, "meters", "meter") + three_forms(0x5A3C0250, "yards", "yard") +
    three_forms(0x5A3C0260, "feet", "foot") + three_forms(0x5A3C0270, "meters", "meter") +
    [(0x5A3C0300, "time")] +
    [(0x5A3C0400, "bpm"), (0x5A3C0410, "resting bpm"), (0x5A3C0420, "avg bpm")] +
    three_forms(0x5A3C0500, "lengths", "length") +
    [(0x5A3C0600, "/mi"), (0x5A3C0610, "/km"), (0x5A3C0620, "/km")] +
    [(0x5A3C0700, "mph"), (0x5A3C0710, "km/h"), (0x5A3C0720, "avg mph"), (0x5A3C0730, "avg km/h")] +
    three_forms(0x5A3C0800, "steps", "step") + three_forms(0x5A3C0810, "steps", "step") +
    three_forms(0x5A3C0900, "zone minutes", "zone minute") + [(0x5A3C0910, "min")] +
    # The subtitle under a rate bound to the heart rate, by the zone minutes the
    # rate earns: none below the zones, one a minute in fat burn, two in cardio
    # and peak alike.
    [(0x5A3C0A00, "Below zones"), (0x5A3C0A01, "Fat burn"), (0x5A3C0A02, "Cardio or peak")]
)
SYSTEM_NUMBERED = SYSTEM_NUMBERED + VALUE_UNITS

# The widget tray's own texts read by number (the time-ago format, the
# temperature unit suffix).
TRAY_NUMBERED = [(266386483, "%d %s ago"), (916446295, "\u00b0")]
SWITCHER_NAMED = [("_TIME_SEPARATOR", ":"), ("_WGT_TODAY", "Today"), ("_QS_TITLE", "Quick settings"),
                  ("_WGT_WEATHER", "Weather"), ("_LOCKED", "Locked")] + TRAY_NAMED

# The quick settings' texts, read by number.
QUICK_SETTINGS_NUMBERED = [
    (138134606, "Do not disturb"), (650003634, "Sleep mode"), (860012879, "Always-on display"),
    (348839075, "Screen wake"), (209731539, "Brightness"), (942179736, "Volume"),
    (937289169, "Silences calls and notifications until you turn it off."),
    (738682421, "Dims the screen and silences the watch while you sleep."),
    (668245776, "Keeps the time on the screen when your wrist is down."),
    (358321789, "Turns the screen on when you raise your wrist."),
    (543580502, "Sets how bright the screen is."),
    (405904249, "Sets how loud the watch and your headphones play."),
    (254829900, "Not available in sleep mode"), (418588245, "Not available on low battery"),
    (937245628, "Screen wake on"), (752198426, "Screen wake off"), (1048471674, "On"), (621380301, "Off"),
    (997744119, "Battery too low to change brightness"), (1035582120, "Brightness is low in sleep mode"),
    (210096982, "Low"), (499500978, "Medium"), (77777770, "High"),
    (278598802, "Volume"),
]

SWITCHER_NUMBERED = TRAY_NUMBERED + QUICK_SETTINGS_NUMBERED + POPUP_SWITCHER + TRAY_SWITCHER
SYSTEM_NUMBERED = SYSTEM_NUMBERED + POPUP_SYSTEM + TRAY_SYSTEM

BUNDLES = [
    # folder, buffer size (the largest file, which is padded to it), numbered, named
    ("system", 9308, SYSTEM_NUMBERED, [("_SYS_DONE", "Done"), ("_SYS_CANCEL", "Cancel")]),
    ("switcher", 34349, SWITCHER_NUMBERED, SWITCHER_NAMED),
]


def file_name(locale: str) -> str:
    lang, country = locale.split("_")
    return f"{lang}_{country.upper()}.bin"


def build(entries):
    """entries: list of (key, text bytes, longest)."""
    entries = sorted(entries)
    head = struct.pack("<HH", len(entries), 0)
    body = b""
    table = b""
    for key, text, longest in entries:
        table += struct.pack("<IHH", key, len(body), longest)
        body += text + b"\0"
    return head + table + b"\0\0" + body


def bundle_files(folder, buffer_size, numbered, named):
    """Every locale's file holds the same ids: the locale's own text where it
    has one (its calendar names, its translations), the English text where it
    has none, so a screen never shows a stand-in."""
    fixed = [(k, t) for k, t in numbered] + [(key_of(n), t) for n, t in named]
    keys = {k for k, _ in fixed}
    # One id with two texts would keep only the one sorted last.
    if len(keys) != len(fixed):
        seen = set()
        twice = sorted({k for k, _ in fixed if k in seen or seen.add(k)})
        sys.exit(f"qx_make_lang.py: {folder}: ids given twice: {', '.join(str(k) for k in twice)}")
    calendars = {l: calendar_texts(l) for l in LOCALES} if any(t == CALENDAR for _, t in fixed) else {}

    def texts_of(locale_name):
        own = {}
        for name, text in TRANSLATIONS.get(locale_name, {}).items():
            key = key_of(name) if isinstance(name, str) else name
            if key in keys:
                own[key] = text
        # The popups' own translations, by id.
        for key, text in POPUP_TRANSLATIONS.get(locale_name, {}).items():
            if key in keys:
                own[key] = text
        return {k: (calendars[locale_name][k] if t == CALENDAR else own.get(k, t)).encode() for k, t in fixed}

    texts = {l: texts_of(l) for l in LOCALES}
    # The longest text in bytes, the size a buffer needs in every language.
    longest = {k: max(len(texts[l][k]) for l in LOCALES) for k in keys}
    files = {}
    for locale in LOCALES:
        files[locale] = build([(k, texts[locale][k], longest[k]) for k in keys])
    too_big = [l for l in LOCALES if len(files[l]) > buffer_size]
    if too_big:
        sys.exit(f"qx_make_lang.py: {folder}: {', '.join(too_big)} do not fit the buffer of {buffer_size} bytes")
    # The largest file fills the buffer: NULs after its last text keep the table
    # as it is (a table ends on a NUL).
    files[LARGEST] += b"\0" * (buffer_size - len(files[LARGEST]))
    return files


def check_translations():
    """A translation must name a text of a bundle: a misspelt name would be
    lost without a word."""
    known = {k for _, _, numbered, named in BUNDLES for k in [k for k, _ in numbered] + [key_of(n) for n, _ in named]}
    stray = [f"{l}: {n}" for l, table in TRANSLATIONS.items() for n in table
             if (key_of(n) if isinstance(n, str) else n) not in known]
    stray += [f"{l}: {hex(k)}" for l, table in POPUP_TRANSLATIONS.items() for k in table if k not in known]
    locales = set(TRANSLATIONS) | set(POPUP_TRANSLATIONS)
    if stray or locales - set(LOCALES):
        sys.exit("qx_make_lang.py: translations of no text or locale:\n  " +
                 "\n  ".join(stray + sorted(locales - set(LOCALES))))


ID_LITERAL = re.compile(r"(?<![\w.])(0x[0-9A-Fa-f]{7,8}|[1-9][0-9]{6,9})(?:[uU][lL]{0,2}|[lL]{1,2}[uU]?)?(?![\w.])")


def check_sources(paths):
    """Names every id literal of the sources that no bundle holds."""
    known = {k for _, _, numbered, _ in BUNDLES for k, _ in numbered} | set(NOT_TEXTS)
    missing = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                code = line.split("//")[0]
                for m in ID_LITERAL.finditer(code):
                    value = int(m.group(1), 0)
                    if value < 1 << 30 and value not in known:
                        missing.append(f"{path}:{number}: {m.group(1)}")
    if missing:
        sys.exit("qx_make_lang.py: string ids without a text in the bundles:\n  " + "\n  ".join(missing))


def main():
    out_dir, rows_inc = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == "--check":
        check_sources(sys.argv[4:])
    check_translations()
    lines = ["// Written by qx_make_lang.py: the language files and their sizes.\n"]
    for folder, buffer_size, numbered, named in BUNDLES:
        files = bundle_files(folder, buffer_size, numbered, named)
        lang_dir = os.path.join(out_dir, folder, "lang")
        os.makedirs(lang_dir, exist_ok=True)
        lines.append(f"static const tUifwkI18nLocaleRow k_{folder}_lang_rows[{len(LOCALES)}] = {{\n")
        for locale in LOCALES:
            path = os.path.join(lang_dir, file_name(locale))
            blob = files[locale]
            old = open(path, "rb").read() if os.path.exists(path) else None
            if old != blob:
                with open(path, "wb") as f:
                    f.write(blob)
            lines.append(f'    {{"{locale}", {len(blob)}, "/mnt/sysassets/{folder}/lang/{file_name(locale)}"}},\n')
        lines.append("};\n")
    text = "".join(lines)
    old = open(rows_inc).read() if os.path.exists(rows_inc) else None
    if old != text:
        with open(rows_inc, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
