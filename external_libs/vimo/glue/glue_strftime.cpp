/*
 * Turns a pattern and a struct tm into text in the caller's buffer. glue_strftime copies plain
 * characters and hands what follows a percent sign to _formatConversion, which builds the text in
 * a Piece on the stack and then copies it out. Numbers come straight from the record, while names,
 * separator and clock type are asked of the host whose pointer sits in s_host. That pointer is the
 * one piece of shared state; GlueStrftime_SetHost has to run first for names to appear.
 */
#include "external_libs/vimo/glue/glue_strftime.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"

static constexpr char kQxSource[] = "external_libs/vimo/glue/glue_strftime";
static constexpr size_t kNameSize = 64;
// Four bytes and the NUL, enough for any one UTF-8 character.
static constexpr size_t kSeparatorSize = 5;
// Has to hold the longest conversion. For %r with fields in range that is three two-digit numbers,
// two separators of 4 bytes, a space and a meridiem of 63 bytes, 78 in all.
static constexpr size_t kPieceSize = 128;

// Holds the pointer and no copy, so the host struct must stay alive while it is installed. A
// helper loads it once into a local, so its null check and its calls see the same host.
static std::atomic<const tGlueStrftimeHost*> s_host{nullptr};

void GlueStrftime_SetHost(const tGlueStrftimeHost* host) { s_host.store(host); }

namespace {
// One conversion's text before it is copied out whole or not at all.
struct Piece {
    char text[kPieceSize];
    size_t length;
};

void prv_printf(Piece* piece, const char* format, ...) __attribute__((format(printf, 2, 3)));
void prv_printf(Piece* piece, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(piece->text, sizeof piece->text, format, args);
    va_end(args);
    // vsnprintf returns the length the text would have had, so 128 or more means it was cut; such
    // a text, like an error, counts as empty.
    piece->length = n < 0 || static_cast<size_t>(n) >= sizeof piece->text ? 0 : static_cast<size_t>(n);
}

bool prv_is_24_hour() {
    const tGlueStrftimeHost* host = s_host.load();
    return host != nullptr && host->is_24_hour_clock != nullptr && host->is_24_hour_clock() != 0;
}

// The system text of a key given by one of the host's key getters.
size_t prv_sys_text(int32_t (*key_of)(int32_t), int32_t index, char* buffer, size_t size) {
    // Emptied first, so the early returns below leave a valid empty string.
    buffer[0] = '\0';
    const tGlueStrftimeHost* host = s_host.load();
    if (host == nullptr || host->get_sys_text == nullptr || key_of == nullptr) {
        return 0;
    }
    const int32_t key = key_of(index);
    // Tested before the cast: -1 as an unsigned key would become 4294967295.
    if (key < 0) {
        return 0;
    }
    return host->get_sys_text(static_cast<uint32_t>(key), buffer, static_cast<uint32_t>(size));
}

void prv_time_separator(char* separator) {
    separator[0] = '\0';
    const tGlueStrftimeHost* host = s_host.load();
    if (host != nullptr && host->get_sys_text != nullptr && host->time_separator_key != nullptr) {
        // The length is not needed: without a text the separator stays empty, and 13:05 then
        // prints as (1305) for %R.
        host->get_sys_text(host->time_separator_key(), separator, kSeparatorSize);
    }
}

// Maps 0 to 12, leaves 1 to 12 as they are and turns 13 into 1.
int prv_hour12(int hour) {
    if (hour == 0) {
        return 12;
    }
    return hour > 12 ? hour - 12 : hour;
}

// Keeps the first n characters of a name; a byte that starts no character leaves
// it whole.
void prv_cut_chars(Piece* piece, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        if (at >= piece->length) {
            return;
        }
        // The first byte of a character gives its length, so the cut never falls inside a
        // sequence.
        const uint8_t step = Qxutil_Utf8_CharLength(static_cast<uint8_t>(piece->text[at]));
        if (step == 0) {
            return;
        }
        at += step;
    }
    if (at < piece->length) {
        // Clearing the tail keeps the text terminated at its new length: "jeudi" cut to 2
        // characters clears 3 bytes and leaves "je".
        memset(piece->text + at, 0, piece->length - at);
        piece->length = at;
    }
}

// Takes a pointer to one of the host's getter members and returns the getter stored there. Without
// a host it returns null, which prv_sys_text turns into an empty name.
int32_t (*prv_pick(int32_t (*const tGlueStrftimeHost::*field)(int32_t)))(int32_t) {
    const tGlueStrftimeHost* host = s_host.load();
    return host == nullptr ? nullptr : host->*field;
}

void prv_name(Piece* piece, int32_t (*const tGlueStrftimeHost::*field)(int32_t), int32_t index) {
    piece->length = prv_sys_text(prv_pick(field), index, piece->text, kNameSize);
}

void prv_meridiem(Piece* piece, int32_t (*const tGlueStrftimeHost::*field)(int32_t), const struct tm* time) {
    // Noon is already afternoon: hour 11 gives 0, hour 12 gives 1 and midnight gives 0.
    prv_name(piece, field, time->tm_hour >= 12 ? 1 : 0);
}
}  // namespace

// Expects *pattern just behind the percent sign and reads an optional digit 1 or 2, the letter,
// and after a name an optional U or u. The pattern moves past what was read even when nothing is
// written, which keeps the caller's loop going.
size_t _formatConversion(PELUglueContext* context, char* out, size_t room, const char** pattern,
                         const struct tm* time) {
    (void)context;
    const char* p = *pattern;
    int modifier = 0;
    // The digit cuts weekday names to that many characters; 1 also drops the padding of k, l, e, X
    // and x. Other digits are taken as unknown letters, so "%3d" leaves a plain "d".
    if (*p == '1' || *p == '2') {
        modifier = *p - '0';
        ++p;
        if (*p == '1' || *p == '2') {
            ASSERT_Log(2, reinterpret_cast<uintptr_t>(&_formatConversion), kQxSource, __LINE__, "_formatConversion",
                       "0");
            *pattern = p + 1;
            return 0;
        }
    }
    const char c = *p;
    // The pattern ends right after the percent sign; it is left on the NUL so the caller stops
    // there and does not read past it.
    if (c == '\0') {
        *pattern = p;
        return 0;
    }
    ++p;
    // Starts with length 0, so an unknown letter, or Q and q on the 24-hour clock, writes nothing.
    Piece piece = {};
    bool is_name = false;
    char separator[kSeparatorSize];
    const int hour12 = prv_hour12(time->tm_hour);
    switch (c) {
        case '%': prv_printf(&piece, "%%"); break;
        case 'n': prv_printf(&piece, "\n"); break;
        case 't': prv_printf(&piece, "\t"); break;
        case 'A':
        case 'a':
            prv_name(&piece, c == 'A' ? &tGlueStrftimeHost::day_name_key : &tGlueStrftimeHost::day_short_name_key,
                     time->tm_wday);
            if (modifier != 0) {
                prv_cut_chars(&piece, modifier);
            }
            is_name = true;
            break;
        case 'B':
            prv_name(&piece, &tGlueStrftimeHost::month_name_key, time->tm_mon);
            is_name = true;
            break;
        case 'b':
        case 'h':
            prv_name(&piece, &tGlueStrftimeHost::month_short_name_key, time->tm_mon);
            is_name = true;
            break;
        // tm_year counts from 1900: 126 / 100 + 19 is 20, and 99 gives 19.
        case 'C': prv_printf(&piece, "%02d", time->tm_year / 100 + 19); break;
        case 'D': prv_printf(&piece, "%02d/%02d/%02d", time->tm_mon + 1, time->tm_mday, time->tm_year % 100); break;
        case 'F': prv_printf(&piece, "%4d-%02d-%02d", time->tm_year + 1900, time->tm_mon + 1, time->tm_mday); break;
        case 'H': prv_printf(&piece, "%02d", time->tm_hour); break;
        case 'I': prv_printf(&piece, "%02d", hour12); break;
        case 'k': prv_printf(&piece, modifier == 1 ? "%d" : "%2d", time->tm_hour); break;
        case 'l': prv_printf(&piece, modifier == 1 ? "%d" : "%2d", hour12); break;
        case 'M': prv_printf(&piece, "%02d", time->tm_min); break;
        case 'S': prv_printf(&piece, "%02d", time->tm_sec); break;
        case 'd': prv_printf(&piece, "%02d", time->tm_mday); break;
        case 'e': prv_printf(&piece, modifier == 1 ? "%d" : "%2d", time->tm_mday); break;
        case 'm': prv_printf(&piece, "%02d", time->tm_mon + 1); break;
        case 'Y': prv_printf(&piece, "%4d", time->tm_year + 1900); break;
        case 'y': prv_printf(&piece, "%02d", time->tm_year % 100); break;
        // Sunday is 0 in the record but 7 here, so the week runs from Monday 1 to Sunday 7; %w
        // keeps the 0.
        case 'u': prv_printf(&piece, "%d", time->tm_wday == 0 ? 7 : time->tm_wday); break;
        case 'w': prv_printf(&piece, "%d", time->tm_wday); break;
        case 'Q':
        case 'P':
            if (c == 'P' || !prv_is_24_hour()) {
                prv_meridiem(&piece, &tGlueStrftimeHost::am_pm_upper_key, time);
            }
            break;
        case 'q':
        case 'p':
            if (c == 'p' || !prv_is_24_hour()) {
                prv_meridiem(&piece, &tGlueStrftimeHost::am_pm_key, time);
            }
            break;
        case 'R':
            prv_time_separator(separator);
            prv_printf(&piece, "(%02d%s%02d)", time->tm_hour, separator, time->tm_min);
            break;
        case 'T':
            prv_time_separator(separator);
            prv_printf(&piece, "(%02d%s%02d%s%02d)", time->tm_hour, separator, time->tm_min, separator, time->tm_sec);
            break;
        case 'r': {
            prv_time_separator(separator);
            Piece meridiem = {};
            prv_meridiem(&meridiem, &tGlueStrftimeHost::am_pm_key, time);
            prv_printf(&piece, "%02d%s%02d%s%02d %s", hour12, separator, time->tm_min, separator, time->tm_sec,
                       meridiem.text);
            break;
        }
        case 'X':
        case 'x': {
            const int hour = prv_is_24_hour() ? time->tm_hour : hour12;
            // For hour 1, X gives "01", x gives " 1", and either with the modifier 1 gives "1".
            const char* format = modifier == 1 ? "%d" : c == 'X' ? "%02d" : "%2d";
            prv_printf(&piece, format, hour);
            break;
        }
        default: break;
    }
    // Looked at after names alone, so a literal u or U right behind a name is always taken as this
    // suffix. It works on the cut name: "%2aU" turns "jeu." into "JE".
    if (is_name && (*p == 'U' || *p == 'u')) {
        if (*p == 'U') {
            Qxutil_Utf8_ToUpper(piece.text, static_cast<uint16_t>(piece.length));
        } else {
            Qxutil_Utf8_CharToUpper(piece.text);
        }
        ++p;
    }
    *pattern = p;
    // A conversion that does not fit with the NUL after it writes nothing.
    if (piece.length == 0 || piece.length >= room) {
        return 0;
    }
    // The NUL is not copied; the caller adds it once at the end.
    memcpy(out, piece.text, piece.length);
    return piece.length;
}

size_t glue_strftime(PELUglueContext* context, char* buffer, size_t size, const char* pattern, const struct tm* time) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (pattern == nullptr || time == nullptr) {
        buffer[0] = '\0';
        return 1;
    }
    size_t at = 0;
    const char* p = pattern;
    // Two bytes must be left, one for the next character and one for the NUL. With size 4, "%H:%M"
    // gives "10:" and stops with one byte free.
    while (*p != '\0' && size - at >= 2) {
        if (*p == '%') {
            ++p;
            // A conversion that did not fit leaves at unchanged and the loop goes on, so shorter
            // text after it can still be written.
            at += _formatConversion(context, buffer + at, size - at, &p, time);
        } else {
            buffer[at++] = *p++;
        }
    }
    buffer[at] = '\0';
    return at;
}
