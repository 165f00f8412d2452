/*
 * Compares the library's own printf formatter with fixed strings, covering flags, widths,
 * precisions and length modifiers. Most cases go through prv_format, which also checks the
 * returned count; cut output is tested directly on pelu_snprintf. Several expectations differ from
 * the C library, such as digit grouping, the rounding of halves and unknown conversions.
 */
#include "source/pelu/libpelu/pelulib/pelu_printf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
std::string prv_format(const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    int n = pelu_vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // This holds for output of up to 255 characters; a cut one would return more than the buffer
    // holds.
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf)) << format;
    return buf;
}
}  // namespace

TEST(PeluPrintf, CutsButCountsTheWholeOutput) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(pelu_snprintf(buf, 4, "%s", "hello"), 5);
    EXPECT_STREQ(buf, "hel");
    EXPECT_EQ(buf[4], '#');
    EXPECT_EQ(pelu_snprintf(buf, 1, "%d", 12345), 5);
    EXPECT_EQ(buf[0], '\0');
    // The 'e' is left from "hel" above.
    EXPECT_EQ(buf[1], 'e');  // untouched beyond size
    EXPECT_EQ(pelu_snprintf(nullptr, 0, "%d-%d", 12, 345), 6);
}

TEST(PeluPrintf, Integers) {
    EXPECT_EQ(prv_format("%'d", 1234567), "1 234 567");
    EXPECT_EQ(prv_format("%'d", -1234), "-1 234");
    EXPECT_EQ(prv_format("%d|%i|%u", -5, 7, 4294967295u), "-5|7|4294967295");
    EXPECT_EQ(prv_format("%+d|% d|%+u", 5, 5, 5u), "+5| 5|5");
    // Zero padding goes between the sign and the digits and counts the sign in the width; the
    // minus flag overrides it.
    EXPECT_EQ(prv_format("%5d|%-5d|%05d|%-05d", 42, 42, -42, 42), "   42|42   |-0042|42   ");
    // A precision sets the least number of digits and turns zero padding off, so %06.3d pads with
    // spaces.
    EXPECT_EQ(prv_format("%.3d|%6.3d|%06.3d", 7, -7, 7), "007|  -007|   007");
    // A negative * width means left-aligned, and a negative * precision counts as none given.
    EXPECT_EQ(prv_format("%*d|%*d|%.*d", 4, 1, -4, 1, -2, 9), "   1|1   |9");
    EXPECT_EQ(prv_format("%x|%X|%#x|%#X|%#x", 255u, 255u, 255u, 255u, 0u), "ff|FF|0xff|0XFF|0");
    EXPECT_EQ(prv_format("%o|%#o|%#o", 8u, 8u, 0u), "10|010|0");
    // hh keeps the low byte: 0x1FF becomes 0xFF, which is -1 signed and 255 unsigned.
    EXPECT_EQ(prv_format("%hhd|%hhu|%hhx", 0x1FF, 0x1FF, 0x1AB), "-1|255|ab");
    EXPECT_EQ(prv_format("%lld|%llx", -(1LL << 40), 0x123456789ABCull), "-1099511627776|123456789abc");
    EXPECT_EQ(prv_format("%zu|%ld", static_cast<size_t>(1) << 33, -3L), "8589934592|-3");
    EXPECT_EQ(prv_format("%08x", 0xBEEFu), "0000beef");
}

TEST(PeluPrintf, PointersCharsStrings) {
    EXPECT_EQ(prv_format("%p", reinterpret_cast<void*>(255)), "0xff");
    EXPECT_EQ(prv_format("%P", reinterpret_cast<void*>(0xABCDEF0123ull)), "0XABCDEF0123");
    EXPECT_EQ(prv_format("%c|%3c|%-3c|", 'a', 'b', 'c'), "a|  b|c  |");
    EXPECT_EQ(prv_format("%5s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(prv_format("%.2s|%5s|%-5s|", "abc", "ab", "ab"), "ab|   ab|ab   |");
}

TEST(PeluPrintf, Floats) {
    // 0.25 is exact in binary, so this is a true tie and goes up; rounding to even would give 0.2.
    EXPECT_EQ(prv_format("%.1f", 0.25), "0.3");
    EXPECT_EQ(prv_format("%f", 1.5), "1.500000");
    EXPECT_EQ(prv_format("%.0f|%#.0f", 2.5, 2.5), "3|3.");
    // The double nearest to -1.005 lies slightly closer to zero, so it is no tie and gives -1.00.
    EXPECT_EQ(prv_format("%.2f|%+.1f|%8.2f|%-8.2f|%08.2f", -1.005, 2.0, 3.14159, 3.14159, -3.14159),
              "-1.00|+2.0|    3.14|3.14    |-0003.14");
    EXPECT_EQ(prv_format("%.3f", 1e20), "100000000000000000000.000");
    // The zero flag does not apply to nan, which is padded with spaces.
    EXPECT_EQ(prv_format("%f|%F|%f|%5f|%05F", INFINITY, INFINITY, -INFINITY, NAN, NAN), "inf|INF|-inf|  nan|  NAN");
}

TEST(PeluPrintf, UnknownConversionsPrintTheirLetter) {
    EXPECT_EQ(prv_format("100%%"), "100%");
    EXPECT_EQ(prv_format("%e|%3g|%d", 7), "e|  g|7");  // takes no argument
    EXPECT_EQ(prv_format("trailing %"), "trailing ");
}
