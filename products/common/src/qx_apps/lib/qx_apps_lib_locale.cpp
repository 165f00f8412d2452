/*
 * Turns integers, distances, speeds, paces, durations and ages into short display text in the
 * caller's buffer. Most number routines scale and round in integer arithmetic, build the text in a
 * local array, and then pass it either to the digit grouping or to prv_finish, which copies it
 * whole or leaves an empty string. Mapping to alternate digits comes last, over the finished text,
 * so the integer and the fraction are covered by one pass. Separators and the group size are read
 * from the user configuration or the locale texts when needed and are not cached here, so the
 * routines share no state and need no call order.
 */
#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/lib/qx_apps_lib_locale";
static constexpr uint32_t kBriefType = 1;
// A space separator is the narrow no-break space, never an ASCII space.
static constexpr char kNarrowSpace[] = "\xE2\x80\xAF";
static constexpr uint32_t kSeparatorSize = 5;  // four bytes and the NUL
// Room for a sign, the 20 digits of the largest uint64_t, a separator, a short fraction and the
// NUL, so the local number texts are not cut.
static constexpr uint32_t kNumberSize = 48;

// Besides scaling distances, these two serve speed and pace: a length in mm divided by a speed in
// mm/s gives the seconds for one kilometre or mile.
static constexpr uint64_t kMmPerKm = 1000000;
static constexpr uint64_t kMmPerMile = 1609344;

// ---- settings ----

static char prv_read_separator(eQxStatus (*get)(char*, uint32_t, uint32_t*), uint32_t line) {
    // c stays NUL unless the getter writes it, and NUL is what prv_separator_text treats as "no
    // separator". The getter must still report a length of exactly 1. line is the caller's, so the
    // assert tells which setting failed.
    char c = 0;
    uint32_t length = 0;
    if (get(&c, 0, &length) != kqx_ok || length != 1) {
        QX_Assert_Fatal(kQxSource, line);
    }
    return c;
}

// The separator as written: nothing, U+202F for a space, else the character.
static uint32_t prv_separator_text(char c, char* out) {
    if (c == '\0') {
        out[0] = '\0';
        return 0;
    }
    if (c == ' ') {
        // Copies four bytes, the three of the character and the NUL, but returns 3. Callers test
        // for that 3 to recognise the narrow space and its larger need for room.
        memcpy(out, kNarrowSpace, sizeof kNarrowSpace);
        return 3;
    }
    out[0] = c;
    out[1] = '\0';
    return 1;
}

static uint32_t prv_decimal_text(char* out) {
    return prv_separator_text(prv_read_separator(Qxpub_UserConfig_DecimalSeparatorGet, __LINE__), out);
}

static uint16_t prv_group_size() {
    uint16_t size = 0;
    uint32_t length = 0;
    if (Qxpub_UserConfig_GroupSizeGet(&size, sizeof size, &length) != kqx_ok || length != sizeof size) {
        QX_Assert_Fatal(kQxSource, __LINE__);
    }
    return size;
}

static uint32_t prv_time_separator(char* out) {
    // The result is a locale text rather than a single configured character, so it can be several
    // bytes long; out must hold kSeparatorSize bytes.
    uint32_t length = 0;
    if (Uifwk_I18n_SysLocaleGetText(QX_LOCALE_TIME_SEPARATOR_KEY, out, kSeparatorSize, &length) != kqx_ok) {
        QX_Assert_Fatal(kQxSource, __LINE__);
    }
    return length;
}

// ---- pieces ----

static uint32_t prv_format(char* buffer, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
static uint32_t prv_format(char* buffer, uint32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, which can exceed size; an
    // encoding error counts as an empty text.
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

// Appends text at *at when it fits with the NUL; false (nothing written) otherwise.
static bool prv_append(char* buffer, uint32_t size, uint32_t* at, const char* text) {
    const uint32_t n = static_cast<uint32_t>(strlen(text));
    // The 1 is for the NUL, which is copied with the text, so the buffer stays a terminated string
    // after each append and *at points at its NUL.
    if (*at + n + 1 > size) {
        return false;
    }
    memcpy(buffer + *at, text, n + 1);
    *at += n;
    return true;
}

// Walks whole UTF-8 characters, so the bytes of a narrow space or another multi-byte separator are
// stepped over. '7' (0x37) becomes 0x17. Mapped digits lie at 0x10 to 0x19, outside '0' to '9' and
// never NUL, so a second pass changes nothing more and strlen still works.
uint32_t Qxapps_Lib_LocaleToAltDigits(char* text, uint32_t size, uint32_t mode) {
    if (text == nullptr || size == 0 || mode == kqx_locale_digits_plain) {
        return 0;
    }
    uint32_t at = 0;
    while (at < size && text[at] != '\0') {
        const uint8_t step = Qxutil_Utf8_CharLength(static_cast<uint8_t>(text[at]));
        // A byte that cannot start a character ends the walk; without this the step of 0 would
        // loop forever.
        if (step == 0) {
            break;
        }
        // Only the very first byte counts as leading: "115" keeps its first 1 and maps the second,
        // while in "-15" the sign comes first and both digits are mapped.
        const bool keep_leading_one = mode == kqx_locale_digits_alternate_but_leading_one && at == 0 && text[0] == '1';
        if (step == 1 && text[at] >= '0' && text[at] <= '9' && !keep_leading_one) {
            text[at] = static_cast<char>(text[at] - 32);
        }
        at += step;
    }
    return at;
}

uint32_t Qxapps_Lib_LocaleGetDecimalSeparator(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    char text[kSeparatorSize];
    const uint32_t n = prv_decimal_text(text);
    // The narrow space needs more than its three bytes, any other character more than one.
    if (n == 0 || (n == 3 && size <= 3) || size <= 1) {
        buffer[0] = '\0';
        return 0;
    }
    memcpy(buffer, text, n + 1);
    return n;
}

uint32_t Qxapps_Lib_LocaleGetTimeSeparator(char* buffer, uint32_t size) {
    char text[kSeparatorSize];
    const uint32_t n = prv_time_separator(text);
    // Unlike the decimal separator routine, this leaves the buffer untouched when the text does
    // not fit, so a caller must look at the returned 0.
    if (buffer == nullptr || size < n + 1) {
        return 0;
    }
    memcpy(buffer, text, n + 1);
    return n;
}

// Copies character by character, counting in k how many integer digits are still to come, and puts
// a separator wherever that count is a multiple of the group size. The fraction is passed through
// ungrouped, and its mark must be '.', because that is the character the loop looks for.
uint32_t Qxapps_Lib_LocaleGroupDigits(const char* text, uint32_t length, uint32_t frac, char* buffer, uint32_t size,
                                      uint32_t mode) {
    if (buffer == nullptr || size == 0 || text == nullptr) {
        return 0;
    }
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    uint32_t at = 0;
    const char* in = text;
    if (*in == '-') {
        buffer[at++] = *in++;
    }
    char separator[kSeparatorSize];
    const uint32_t separator_length =
        prv_separator_text(prv_read_separator(Qxpub_UserConfig_GroupSeparatorGet, __LINE__), separator);
    const uint16_t group = prv_group_size();
    // A number no longer than one group needs no separator and is copied as it is. length includes
    // the fraction, so "12.5" with groups of 3 (length 4) still takes the loop below, which finds
    // no place for a separator.
    if (separator_length == 0 || group == 0 || group >= length) {
        while (*in != '\0' && at + 1 < size) {
            buffer[at++] = *in++;
        }
        buffer[at] = '\0';
        Qxapps_Lib_LocaleToAltDigits(buffer, size, mode);
        return at;
    }
    // For "1234567" with groups of 3, k is 6 after the '1' and 3 after the '4', so separators
    // follow these two, and it is 0 after the '7', which ends the loop: 1,234,567 with a comma.
    // The cast to a signed type comes before the subtraction so that k can go below zero instead
    // of wrapping.
    int64_t k = static_cast<int64_t>(length) - frac - 1;  // integer digits still to follow
    bool point_copied = false;
    bool complete = false;
    while (*in != '\0' && at + 1 < size) {
        point_copied = point_copied || *in == '.';
        buffer[at++] = *in++;
        const bool point_next = *in == '.';
        // On the last integer digit k has reached 0, which would end the loop, so the fraction's
        // length is added to carry on through it. "1234.5" has length 6 and frac 2: k starts at 3,
        // is 0 at the '4', becomes 2 there, and is 0 again at the '5'.
        if (point_next) {
            k += frac;
        }
        if (k == 0) {
            complete = true;
            break;
        }
        // No separator between the last integer digit and the decimal point.
        if (!point_copied && !point_next && k % group == 0) {
            // The separator's bytes plus one, so the NUL still has a place after it.
            const uint32_t needed = separator_length == 3 ? 4 : 2;
            if (size - at < needed) {
                ASSERT_Log_Brief(kBriefType, reinterpret_cast<uintptr_t>(&Qxapps_Lib_LocaleGroupDigits));
                break;
            }
            memcpy(buffer + at, separator, separator_length);
            at += separator_length;
        }
        --k;
    }
    buffer[at < size ? at : size - 1] = '\0';
    Qxapps_Lib_LocaleToAltDigits(buffer, size, mode);
    // With 0 returned the buffer still holds the terminated beginning of the number, so callers
    // must judge by the return value and not by the text.
    return complete ? at : 0;
}

static uint32_t prv_group_number(const char* number, char* buffer, uint32_t size, uint32_t mode) {
    const uint32_t n = static_cast<uint32_t>(strlen(number));
    // The grouping expects the length without the sign, although the text passed to it still
    // begins with the '-'.
    const uint32_t digits = number[0] == '-' ? n - 1 : n;
    return Qxapps_Lib_LocaleGroupDigits(number, digits, 0, buffer, size, mode);
}

uint32_t Qxapps_Lib_LocaleFormatInt(char* buffer, uint32_t size, int32_t value, uint32_t mode) {
    char number[kNumberSize];
    prv_format(number, sizeof number, "%d", value);
    return prv_group_number(number, buffer, size, mode);
}

uint32_t Qxapps_Lib_LocaleFormatUint(char* buffer, uint32_t size, uint32_t value, uint32_t mode) {
    char number[kNumberSize];
    prv_format(number, sizeof number, "%u", value);
    return prv_group_number(number, buffer, size, mode);
}

// Joins the grouped integer, the user's decimal separator and a fraction that has already been
// rounded. Only the fraction argument that matches decimals is read: tenths for 1, hundredths for
// 2, neither for 0.
uint32_t Qxapps_Lib_LocaleFormatUintPadded(char* buffer, uint32_t size, uint32_t integer, uint32_t tenths,
                                           uint32_t hundredths, uint32_t decimals, uint32_t mode) {
    // Plain digits for now; the mapping at the end takes in the fraction as well.
    uint32_t at = Qxapps_Lib_LocaleFormatUint(buffer, size, integer, kqx_locale_digits_plain);
    if (at == 0) {
        return 0;
    }
    if (decimals != 0) {
        char separator[kSeparatorSize];
        prv_decimal_text(separator);
        char digits[kNumberSize];
        // The width pads with zeros on the left: 5 hundredths must read "05", since "5" would mean
        // five tenths.
        prv_format(digits, sizeof digits, "%0*u", static_cast<int>(decimals), decimals == 1 ? tenths : hundredths);
        const uint32_t whole = at;
        if (!prv_append(buffer, size, &at, separator) || !prv_append(buffer, size, &at, digits)) {
            // Drops a separator that was appended without its digits, leaving the integer alone in
            // the buffer.
            buffer[whole] = '\0';
            return 0;
        }
    }
    Qxapps_Lib_LocaleToAltDigits(buffer, size, mode);
    return at;
}

namespace {
// The result of prv_round with any carry already added to integer. tenths is set only when
// rounding to one decimal; hundredths is the input passed on.
struct Rounded {
    uint64_t integer;
    uint32_t tenths;
    uint32_t hundredths;
};

// Whole units and hundredths rounded to 0, 1 or 2 decimals.
Rounded prv_round(uint64_t integer, uint32_t hundredths, uint32_t decimals) {
    Rounded r = {integer, 0, hundredths};
    if (decimals == 1) {
        r.tenths = hundredths / 10 + (hundredths % 10 > 4 ? 1 : 0);
        // Rounding up can fill the unit: 9 and 96 hundredths give 9 tenths plus 1, which is 10
        // tenths, and so become 10.0 and not 9.10.
        if (r.tenths == 10) {
            ++r.integer;
            r.tenths = 0;
        }
    } else if (decimals == 0 && hundredths > 49) {
        ++r.integer;
    }
    return r;
}

// Hundredths of a 1/128 value, rounded to the nearest.
uint64_t prv_q7_hundredths(int64_t value) { return static_cast<uint64_t>((value * 200 + 128) >> 8); }
}  // namespace

uint32_t Qxapps_Lib_LocaleFormatFixed(char* buffer, uint32_t size, int32_t value, uint32_t decimals, uint32_t mode) {
    // The magnitude is rounded and written, the sign put in front: a negative
    // value read as unsigned would print as some four billion.
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    const uint64_t h = prv_q7_hundredths(magnitude);
    const Rounded r = prv_round(h / 100, static_cast<uint32_t>(h % 100), decimals);
    const uint32_t shown = decimals == 1 ? r.tenths : decimals == 2 ? r.hundredths : 0;
    // The sign depends on the rounded figures, so that no "-0.0" appears: -1 is about -0.008,
    // rounds to 1 hundredth, and with one decimal shows 0.0 without a sign.
    const bool minus = value < 0 && (r.integer != 0 || shown != 0);
    if (!minus) {
        return Qxapps_Lib_LocaleFormatUintPadded(buffer, size, static_cast<uint32_t>(r.integer), r.tenths, r.hundredths,
                                                 decimals, mode);
    }
    if (buffer == nullptr || size < 2) {
        return 0;
    }
    buffer[0] = '-';
    // The text is written behind the sign, so the helper sees its first digit as the start: in the
    // "leading one" mode the 1 of "-1.5" keeps its plain form.
    const uint32_t n = Qxapps_Lib_LocaleFormatUintPadded(buffer + 1, size - 1, static_cast<uint32_t>(r.integer),
                                                         r.tenths, r.hundredths, decimals, mode);
    if (n == 0) {
        buffer[0] = '\0';
        return 0;
    }
    return n + 1;
}

// Rounds twice, first the metres to the wanted decimals and then the thousandths of the target
// unit. The unit numbering is the reverse of LocaleFormatDistance, so QX_LOCALE_UNIT_KM passed
// here selects miles.
uint32_t Qxapps_Lib_LocaleFormatDistanceQ7(char* buffer, uint32_t size, uint32_t metres_q7, uint32_t decimals,
                                           uint32_t unit, uint32_t mode) {
    // 64-bit throughout: hundredths of a metre times 1000 pass 32 bits from 42.9 km.
    const uint64_t h = prv_q7_hundredths(metres_q7);
    const Rounded metres = prv_round(h / 100, static_cast<uint32_t>(h % 100), decimals);
    // The rounded metres put back together as centimetres, which only the mile conversion uses; a
    // mile is taken as 160934 cm, so 160934 cm gives exactly 1000 thousandths.
    const uint64_t centimetres = metres.integer * 100 + (decimals == 1   ? metres.tenths * 10
                                                         : decimals == 2 ? metres.hundredths
                                                                         : 0);
    // Thousandths of a mile or of a kilometre.
    const uint64_t m = unit == 1 ? centimetres * 1000 / 160934 : metres.integer;
    uint64_t whole = m / 1000;
    const uint32_t q = static_cast<uint32_t>(m % 1000);
    uint32_t tenths = 0;
    uint32_t hundredths = 0;
    if (decimals == 1) {
        // 960 thousandths give 9 tenths plus 1 for the 6 that follows, so 10 tenths, which carry
        // into the whole part as 1.0.
        tenths = q / 100 + ((q / 10) % 10 > 4 ? 1 : 0);
        if (tenths == 10) {
            ++whole;
            tenths = 0;
        }
    } else if (decimals == 2) {
        // The third decimal is cut and not rounded, so 999 gives 99 and no carry can arise.
        hundredths = q / 10;
    } else if (q > 499) {
        ++whole;
    }
    return Qxapps_Lib_LocaleFormatUintPadded(buffer, size, static_cast<uint32_t>(whole), tenths, hundredths, decimals,
                                             mode);
}

// Hundredths of a kilometre or mile, rounded to the nearest.
static uint64_t prv_distance_hundredths(uint32_t millimetres, uint32_t unit) {
    // Adding half the unit before dividing rounds to the nearest: 4999 mm is 0 hundredths of a
    // kilometre and 5000 mm is 1. The product is taken in 64 bits because millimetres times 100
    // would overflow 32 bits from about 43 km.
    const uint64_t length = unit == QX_LOCALE_UNIT_KM ? kMmPerKm : kMmPerMile;
    return (static_cast<uint64_t>(millimetres) * 100 + length / 2) / length;
}

uint32_t Qxapps_Lib_LocaleFormatDistance(char* buffer, uint32_t size, uint32_t millimetres, uint32_t mode,
                                         uint32_t unit) {
    const uint64_t c = prv_distance_hundredths(millimetres, unit);
    // tenths is passed as 0 because with two decimals only the hundredths are read.
    return Qxapps_Lib_LocaleFormatUintPadded(buffer, size, static_cast<uint32_t>(c / 100), 0,
                                             static_cast<uint32_t>(c % 100), 2, mode);
}

bool Qxapps_Lib_LocaleDistanceIsZero(uint32_t millimetres, uint32_t unit) {
    return prv_distance_hundredths(millimetres, unit) == 0;
}

bool Qxapps_Lib_LocaleDistanceIsOne(uint32_t millimetres, uint32_t unit) {
    // Compares the rounded figure, so each distance from 995000 to 1004999 mm counts as one
    // kilometre, just as it is displayed as 1.00. The unit label is chosen with the same rounding
    // and therefore agrees with the number beside it.
    return prv_distance_hundredths(millimetres, unit) == 100;
}

uint32_t Qxapps_Lib_LocaleDistanceUnitStrId(uint32_t millimetres, uint32_t unit) {
    const bool km = unit == QX_LOCALE_UNIT_KM;
    if (Qxapps_Lib_LocaleDistanceIsZero(millimetres, unit)) {
        return km ? 793493559u : 795589689u;
    }
    if (Qxapps_Lib_LocaleDistanceIsOne(millimetres, unit)) {
        return km ? 105625911u : 107656505u;
    }
    return km ? 424326711u : 426422841u;
}

// Writes piece after the text when it fits whole, applying the mode; its length or 0.
static uint32_t prv_finish(char* buffer, uint32_t size, const char* piece, uint32_t mode) {
    const uint32_t n = static_cast<uint32_t>(strlen(piece));
    if (buffer == nullptr || n + 1 > size) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    memcpy(buffer, piece, n + 1);
    Qxapps_Lib_LocaleToAltDigits(buffer, size, mode);
    return n;
}

uint32_t Qxapps_Lib_LocaleFormatSpeed(char* buffer, uint32_t size, uint32_t speed, uint32_t mode, uint32_t unit) {
    const uint64_t length = unit == QX_LOCALE_UNIT_KM ? kMmPerKm : kMmPerMile;
    // 3600 seconds an hour times 10 for tenths gives 36000. The division cuts: 2778 mm/s is 100
    // tenths, or 10.0 km/h, while 2777 mm/s is 99, or 9.9.
    const uint64_t d = static_cast<uint64_t>(speed) * 36000 / length;
    char separator[kSeparatorSize];
    prv_decimal_text(separator);
    char text[kNumberSize];
    prv_format(text, sizeof text, "%llu%s%llu", static_cast<unsigned long long>(d / 10), separator,
               static_cast<unsigned long long>(d % 10));
    return prv_finish(buffer, size, text, mode);
}

uint32_t Qxapps_Lib_LocaleFormatPace(char* buffer, uint32_t size, uint32_t speed, uint32_t mode, uint32_t unit,
                                     uint32_t step) {
    const uint64_t length = unit == QX_LOCALE_UNIT_KM ? kMmPerKm : kMmPerMile;
    uint64_t minutes = 0;
    uint64_t seconds = 0;
    // A speed of 0 skips the division and shows as 0'00", not as "--".
    if (speed > 0) {
        minutes = length / (static_cast<uint64_t>(speed) * 60);
        seconds = (length / speed) % 60;
        if (step >= 2 && step <= 60 && seconds != 0) {
            // To the nearest multiple of the step.
            seconds += step / 2;
            seconds -= seconds % step;
            // Rounding can reach a full minute. At 2778 mm/s a kilometre takes 359 s, or 5'59";
            // with step 5, 59 becomes 61, then 60, and the pace reads 6'00". The carry comes
            // before the 100 minute test, so a pace rounded up to 100 minutes also shows "--".
            minutes += seconds / 60;
            seconds %= 60;
        }
    }
    char text[kNumberSize];
    if (minutes >= 100) {
        prv_format(text, sizeof text, "--");
    } else {
        prv_format(text, sizeof text, "%d'%02d\"", static_cast<int>(minutes), static_cast<int>(seconds));
    }
    return prv_finish(buffer, size, text, mode);
}

uint32_t Qxapps_Lib_LocaleFormatDouble(char* buffer, uint32_t size, uint32_t mode, double value) {
    double integer_part = std::trunc(value);
    uint64_t whole = static_cast<uint64_t>(std::fabs(integer_part));
    // Thousandths of the fraction, rounded; 1.9996 gives 1000, which the next step carries into
    // the whole part to make 2.
    uint32_t f = static_cast<uint32_t>(std::lround(std::fabs(value - integer_part) * 1000));
    if (f == 1000) {
        ++whole;
        f = 0;
    }
    // Taken from value because the whole part has lost the sign: -0.5 has a whole part of 0 and
    // would otherwise print as 0.5.
    const char* sign = value < 0 ? "-" : "";
    char text[kNumberSize];
    uint32_t frac = 0;
    if (f == 0) {
        prv_format(text, sizeof text, "%s%llu", sign, static_cast<unsigned long long>(whole));
    } else {
        uint32_t n = prv_format(text, sizeof text, "%s%llu.%03u", sign, static_cast<unsigned long long>(whole), f);
        // Strips trailing zeros: 0.05 is first written as "0.050" and ends as "0.05". f is not 0
        // here, so a non-zero digit stops the loop before it reaches the '.', and the strchr below
        // finds it.
        while (n > 0 && text[n - 1] == '0') {
            text[--n] = '\0';
        }
        frac = static_cast<uint32_t>(strlen(strchr(text, '.')));
    }
    const uint32_t n = static_cast<uint32_t>(strlen(text));
    return Qxapps_Lib_LocaleGroupDigits(text, text[0] == '-' ? n - 1 : n, frac, buffer, size, mode);
}

// Splits the time in two texts, so a caller can show them differently. Below an hour the main text
// has minutes and seconds and the fraction has tenths or hundredths; from an hour on the main text
// has hours and minutes and the fraction holds the seconds. 334320 ms with hundredths gives "5:34"
// and ".32" where the separators are ':' and '.'.
uint32_t Qxapps_Lib_LocaleFormatStopwatch(char* main, uint32_t main_size, char* fraction, uint32_t fraction_size,
                                          bool hundredths, uint32_t milliseconds) {
    const uint32_t hours = milliseconds / 3600000;
    const uint32_t minutes = (milliseconds / 60000) % 60;
    const uint32_t seconds = (milliseconds / 1000) % 60;
    const uint32_t tenths_value = (milliseconds % 1000) / 100;
    const uint32_t hundredths_value = (milliseconds % 1000) / 10;
    char ts[kSeparatorSize];
    prv_time_separator(ts);
    char ds[kSeparatorSize];
    prv_decimal_text(ds);
    char main_text[kNumberSize];
    char fraction_text[kNumberSize];
    // 36000000 ms is ten hours and 3600000 ms is one hour; the two branches differ only in the
    // padding width of the hours.
    if (milliseconds >= 36000000) {
        prv_format(main_text, sizeof main_text, "%02u%s%02u", hours, ts, minutes);
        prv_format(fraction_text, sizeof fraction_text, "%s%02u", ts, seconds);
    } else if (milliseconds >= 3600000) {
        prv_format(main_text, sizeof main_text, "%01u%s%02u", hours, ts, minutes);
        prv_format(fraction_text, sizeof fraction_text, "%s%02u", ts, seconds);
    } else {
        if (minutes >= 1) {
            prv_format(main_text, sizeof main_text, "%u%s%02u", minutes, ts, seconds);
        } else {
            prv_format(main_text, sizeof main_text, "%02u", seconds);
        }
        // Hundredths are shown only below ten minutes, and only when asked for; otherwise one cut
        // digit is shown, so 12 min 34.39 s ends in 3.
        if (minutes < 10 && hundredths) {
            prv_format(fraction_text, sizeof fraction_text, "%s%02u", ds, hundredths_value);
        } else {
            prv_format(fraction_text, sizeof fraction_text, "%s%01u", ds, tenths_value);
        }
    }
    // The two texts are fitted separately. The return value covers the fraction alone, so a main
    // text that did not fit shows only as an empty string.
    prv_finish(main, main_size, main_text, kqx_locale_digits_plain);
    return prv_finish(fraction, fraction_size, fraction_text, kqx_locale_digits_plain);
}

// One piece at *at within the buffer; its length as written.
static void prv_piece(char* buffer, uint32_t size, uint32_t* at, const char* format, int32_t value) {
    // Once the buffer is full the later pieces do nothing; this also keeps size - *at from
    // wrapping below zero.
    if (*at + 1 >= size) {
        return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // format comes from the caller and must take exactly one int. A piece that does not fit is
    // cut, and because snprintf returns the uncut length, the advance below is limited to the
    // position of the NUL.
    const int n = snprintf(buffer + *at, size - *at, format, value);
#pragma GCC diagnostic pop
    if (n > 0) {
        *at += static_cast<uint32_t>(n) < size - *at ? static_cast<uint32_t>(n) : size - *at - 1;
    }
}

static void prv_separator_piece(char* buffer, uint32_t size, uint32_t* at) {
    char ts[kSeparatorSize];
    prv_time_separator(ts);
    prv_append(buffer, size, at, ts);
}

uint32_t Qxapps_Lib_LocaleFormatMinSec(char* buffer, uint32_t size, const char* format, int32_t minutes,
                                       int32_t seconds) {
    // Six bytes are the least accepted, enough for two digits, a one-byte separator, two digits
    // and the NUL. format shapes only the minutes; the seconds always take two digits.
    if (buffer == nullptr || size <= 5) {
        ASSERT_Log_Brief(kBriefType, reinterpret_cast<uintptr_t>(&Qxapps_Lib_LocaleFormatMinSec));
        return 0;
    }
    uint32_t at = 0;
    buffer[0] = '\0';
    prv_piece(buffer, size, &at, format, minutes);
    prv_separator_piece(buffer, size, &at);
    prv_piece(buffer, size, &at, "%02d", seconds);
    return at;
}

uint32_t Qxapps_Lib_LocaleFormatHourMinSec(char* buffer, uint32_t size, const char* format, int32_t hours,
                                           int32_t minutes, int32_t seconds) {
    // Nine bytes are the least accepted: three pairs of digits, two one-byte separators and the
    // NUL.
    if (buffer == nullptr || size <= 8) {
        ASSERT_Log_Brief(kBriefType, reinterpret_cast<uintptr_t>(&Qxapps_Lib_LocaleFormatHourMinSec));
        return 0;
    }
    uint32_t at = 0;
    buffer[0] = '\0';
    prv_piece(buffer, size, &at, format, hours);
    prv_separator_piece(buffer, size, &at);
    prv_piece(buffer, size, &at, "%02d", minutes);
    prv_separator_piece(buffer, size, &at);
    prv_piece(buffer, size, &at, "%02d", seconds);
    return at;
}

uint32_t Qxapps_Lib_LocaleFormatDuration(char* buffer, uint32_t size, uint32_t seconds) {
    // The formatters below refuse a buffer that is too small without writing to it, so clearing it
    // first leaves an empty string instead of old text.
    if (buffer != nullptr) {
        memset(buffer, 0, size);
    }
    const uint16_t hours = static_cast<uint16_t>(seconds / 3600);
    const int32_t minutes = static_cast<int32_t>((seconds / 60) % 60);
    const int32_t secs = static_cast<int32_t>(seconds % 60);
    // The hours are left out when zero: 125 s reads 2:05 and 3725 s reads 1:02:05 where the
    // separator is ':'.
    if (hours != 0) {
        return Qxapps_Lib_LocaleFormatHourMinSec(buffer, size, "%d", hours, minutes, secs);
    }
    return Qxapps_Lib_LocaleFormatMinSec(buffer, size, "%d", minutes, secs);
}

namespace {
// One range of ages: a leading system text, then either seconds / divisor, fixed_number or no
// number, then an optional trailing system text.
struct AgeRow {
    uint32_t below;  // seconds
    uint32_t leading;
    uint32_t divisor;  // 0: no number
    uint32_t fixed_number;
    uint32_t trailing;  // 0: none
};
// Must stay in ascending order of below, since the first row whose limit lies above the age is
// taken. The dividing rows start at twice their divisor (120 s, 7200 s, 172800 s), so the number
// they print is at least 2.
constexpr AgeRow kAgeRows[] = {
    {120, 0x2C6D322A, 0, 0, 0},           {3600, 0x04A50591, 60, 0, 0x1C218D88},
    {7200, 0x1F1B9EAF, 0, 1, 0x246DAC21}, {86400, 0x12DFA31E, 3600, 0, 0x110D1B26},
    {172800, 0x16307C68, 0, 0, 0},        {0xFFFFFFFFu, 0x1A8B9EA2, 86400, 0, 0x146C9F21},
};

bool prv_append_sys_text(uint32_t key, char* buffer, uint32_t size, uint32_t* at) {
    uint32_t length = 0;
    if (Uifwk_I18n_SysLocaleGetText(key, buffer + *at, size - *at, &length) != kqx_ok) {
        // Puts the NUL back at the old end, so the pieces already written remain a proper string
        // whatever the failed call left behind.
        buffer[*at] = '\0';
        return false;
    }
    *at += length;
    return true;
}
}  // namespace

eQxStatus Qxapps_Lib_LocaleFormatTimeAgo(uint32_t seconds, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    buffer[0] = '\0';
    const AgeRow* row = kAgeRows;
    // The second test stops at the last row, which therefore also takes an age equal to its own
    // limit of 0xFFFFFFFF. 5400 s passes the first two rows and stops at 7200, which prints the
    // fixed 1; 7200 s moves on one row and prints 7200 / 3600 = 2.
    while (seconds >= row->below && row + 1 < kAgeRows + sizeof kAgeRows / sizeof kAgeRows[0]) {
        ++row;
    }
    uint32_t at = 0;
    if (!prv_append_sys_text(row->leading, buffer, size, &at)) {
        return kqx_error;
    }
    if (row->divisor != 0 || row->fixed_number != 0) {
        char number[kNumberSize];
        prv_format(number, sizeof number, "%u", row->divisor != 0 ? seconds / row->divisor : row->fixed_number);
        // On this failure, as when the trailing text is missing, the pieces already written stay
        // in the buffer, so the status decides whether the text may be used.
        if (!prv_append(buffer, size, &at, number)) {
            return kqx_error;
        }
    }
    if (row->trailing != 0 && !prv_append_sys_text(row->trailing, buffer, size, &at)) {
        return kqx_error;
    }
    return kqx_ok;
}
