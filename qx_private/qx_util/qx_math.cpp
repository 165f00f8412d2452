/*
 * Converts signed binary fixed-point numbers to and from decimal text, and provides small integer
 * helpers for rounding, averages and sign extension. The printers pass their constants to one
 * formatter, the parsers to one shared parser and the splitters to one shared division.
 * Intermediate results are held in 64 bits, so scaling happens before the single rounding
 * division. Nothing is kept between calls. Failed checks go through QX_CHECK_AT, while the parsers
 * and averages answer 0 for null or empty input.
 */
#include "qx_private/qx_util/qx_math.h"

#include <climits>
#include <cstdlib>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qxutil_string.h"

static constexpr char kQxSource[] = "qx_private/qx_util/qx_math";

// scale must be 10 to the power decimals, and one is the raw count that stands for 1.0. Q4 value
// 25 (1.5625) gives r = (2500 + 80) / 160 = 16, split into 1 and 6: "1.6".
char* Qx_Math_FixedToString(int32_t value, uint32_t size, char* buf, uint32_t scale, uint8_t decimals, uint32_t one) {
    QX_CHECK_AT(buf != nullptr && size > 0 && scale > 0 && one > 0, kQxSource, __LINE__);
    char* p = buf;
    char* end = buf + size;
    // Widened before negation, since the magnitude of INT32_MIN does not fit 32 bits. Rounding
    // works on the magnitude, so -4 in Q4 (-0.25) prints as "-0.3".
    int64_t magnitude = value;
    if (value < 0) {
        QX_CHECK_AT(size > 1, kQxSource, __LINE__);
        *p++ = '-';
        magnitude = -magnitude;
    }
    // The value in units of 1/scale, rounded half up.
    uint64_t r = (10ull * scale * static_cast<uint64_t>(magnitude) + 5ull * one) / 10 / one;
    uint64_t integer = r / scale;
    QX_CHECK_AT(integer <= INT32_MAX, kQxSource, __LINE__);
    uint64_t room = static_cast<uint64_t>(end - p);
    // The size parameter is 8 bits wide: without the clamp, a room of 256 would arrive as 0.
    p = Qxutil_String_FromInt(static_cast<int32_t>(integer), p, static_cast<uint8_t>(room > 255 ? 255 : room), 10,
                              false, false);
    QX_CHECK_AT(p != nullptr, kQxSource, __LINE__);
    // The NUL's place becomes the '.', and the fraction with its own NUL must fit
    // after it: a shorter buffer would be written past its end.
    ptrdiff_t after_point = end - (p + 1);
    QX_CHECK_AT(after_point >= 2 && after_point >= static_cast<ptrdiff_t>(decimals) + 1, kQxSource, __LINE__);
    *p++ = '.';
    // The remainder has lost its leading zeros: Q7 value 130 gives r = 102 and remainder 2, which
    // means ".02". The width therefore comes from decimals, plus one for the NUL.
    p = Qxutil_String_FromInt(static_cast<int32_t>(r % scale), p, static_cast<uint8_t>(decimals + 1), 10, false, true);
    QX_CHECK_AT(p != nullptr, kQxSource, __LINE__);
    return p;
}

char* Qx_Math_Q4ToString(int32_t value, uint32_t size, char* buf) {
    return Qx_Math_FixedToString(value, size, buf, 10, 1, 16);
}
char* Qx_Math_Q7ToString(int32_t value, uint32_t size, char* buf) {
    return Qx_Math_FixedToString(value, size, buf, 100, 2, 128);
}
char* Qx_Math_Q10ToString(int32_t value, uint32_t size, char* buf) {
    return Qx_Math_FixedToString(value, size, buf, 1000, 3, 1024);
}
char* Qx_Math_Q14ToString(int32_t value, uint32_t size, char* buf) {
    return Qx_Math_FixedToString(value, size, buf, 10000, 4, 16384);
}
char* Qx_Math_Q17ToString(int32_t value, uint32_t size, char* buf) {
    return Qx_Math_FixedToString(value, size, buf, 100000, 5, 131072);
}
char* Qx_Math_Q20ToString(int32_t value, uint32_t size, char* buf) {
    return Qx_Math_FixedToString(value, size, buf, 1000000, 6, 1048576);
}

// Whole part and fraction are scaled separately, then added. "-1.25" with 4 bits and 2 digits
// gives -16 and (25 * 16 + 50) / 100 = 4, so -20.
static int32_t prv_parse_fixed(const char* text, uint32_t bits, uint32_t kept_digits) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    int64_t result = static_cast<int64_t>(std::atoi(text)) * (int64_t{1} << bits);
    const char* point = text;
    while (*point != '\0' && *point != '.') {
        point++;
    }
    if (*point != '.') {
        return static_cast<int32_t>(result);
    }
    // Missing digits count as '0', extra ones are ignored.
    int64_t f = 0;
    int64_t power = 1;
    const char* digit = point + 1;
    for (uint32_t i = 0; i < kept_digits; i++) {
        f *= 10;
        power *= 10;
        if (*digit >= '0' && *digit <= '9') {
            f += *digit - '0';
            digit++;
        } else {
            digit = "";  // the digits ended
        }
    }
    int64_t fraction = (f * (int64_t{1} << bits) + power / 2) / power;
    // The sign is taken from the text because atoi turns "-0" into 0, which would make "-0.5"
    // positive.
    result += text[0] == '-' ? -fraction : fraction;
    return static_cast<int32_t>(result);
}

// Each parser keeps one digit more than the matching printer writes.
int32_t Qx_Math_ParseQ4(const char* text) { return prv_parse_fixed(text, 4, 2); }
int32_t Qx_Math_ParseQ7(const char* text) { return prv_parse_fixed(text, 7, 3); }
int32_t Qx_Math_ParseQ10(const char* text) { return prv_parse_fixed(text, 10, 4); }
int32_t Qx_Math_ParseQ14(const char* text) { return prv_parse_fixed(text, 14, 5); }
int32_t Qx_Math_ParseQ17(const char* text) { return prv_parse_fixed(text, 17, 6); }
int32_t Qx_Math_ParseQ20(const char* text) { return prv_parse_fixed(text, 20, 7); }

// Same rounding as Qx_Math_FixedToString with the products worked out by callers: times is 10 *
// parts, half is 5 units and divisor 10 units of 1.0.
static void prv_split(int32_t value, int64_t times, int64_t half, int64_t divisor, uint32_t parts, uint32_t* integer,
                      uint32_t* fraction) {
    uint32_t r = static_cast<uint32_t>((static_cast<int64_t>(value) * times + half) / divisor);
    if (integer != nullptr) {
        *integer = r / parts;
    }
    if (fraction != nullptr) {
        *fraction = r % parts;
    }
}

void Qx_Math_Q4ToTenths(int32_t value, uint32_t* integer, uint32_t* tenths) {
    prv_split(value, 100, 80, 160, 10, integer, tenths);
}

void Qx_Math_Q7ToHundredths(int32_t value, uint32_t* integer, uint32_t* hundredths) {
    prv_split(value, 1000, 640, 1280, 100, integer, hundredths);
}

void Qx_Math_Q14ToTenThousandths(int32_t value, uint32_t* integer, uint32_t* fraction) {
    prv_split(value, 100000, 81920, 163840, 10000, integer, fraction);
}

int32_t Qx_Math_DivRound(int32_t a, int32_t b) {
    QX_CHECK_AT(b != 0, kQxSource, __LINE__);
    int64_t na = a < 0 ? -static_cast<int64_t>(a) : a;
    int64_t nb = b < 0 ? -static_cast<int64_t>(b) : b;
    // Adds half the divisor in doubled terms, which stays exact for odd divisors: 7 / 2 gives (14
    // + 2) / 4 = 4, and -7 / 2 gives -4.
    int64_t q = (2 * na + nb) / (2 * nb);
    return static_cast<int32_t>((a < 0) != (b < 0) ? -q : q);
}

int32_t Qx_Math_MeanS32(const int32_t* values, uint32_t count) {
    if (values == nullptr || count == 0) {
        return 0;
    }
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; i++) {
        sum += values[i];
    }
    return static_cast<int32_t>(sum / count);
}

uint64_t Qx_Math_VarianceS32(const int32_t* values, uint32_t count) {
    if (values == nullptr || count == 0) {
        return 0;
    }
    // The mean has already lost its fraction: 1, 2, 6 has mean 3 and variance 14 / 3 = 4.
    int64_t mean = Qx_Math_MeanS32(values, count);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; i++) {
        int64_t d = values[i] - mean;
        sum += static_cast<uint64_t>(d * d);
    }
    return sum / count;
}

int32_t Qx_Math_SignExtend(uint32_t value, uint8_t bits) {
    if (bits >= 32) {
        return static_cast<int32_t>(value);
    }
    if (bits == 0) {
        return 0;
    }
    uint32_t mask = (1u << bits) - 1;
    uint32_t low = value & mask;
    uint32_t sign = 1u << (bits - 1);
    // Flipping the sign bit and subtracting it extends without a branch: with 4 bits, 15 becomes 7
    // - 8 = -1, and 7 becomes 15 - 8 = 7.
    return static_cast<int32_t>((low ^ sign) - sign);
}

// With 8 bits, from 250 to 4 is 10, and from 4 to 250 is -10. The result is the true distance only
// while that lies within -128 to 127.
int32_t Qx_Math_WrapDiff(uint32_t a, uint32_t b, uint8_t bits) { return Qx_Math_SignExtend(b - a, bits); }
