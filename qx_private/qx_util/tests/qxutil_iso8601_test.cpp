/*
 * Checks timestamp formatting from epoch milliseconds, in UTC and with a local offset, and how a
 * short buffer is handled.
 */
#include "qx_private/qx_util/qxutil_iso8601.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

struct IsoCase {
    uint64_t ms;
    const char* expected;
};

// The year shows its last two digits behind a fixed 20, so 1994 reads 2094 and 2100 reads 2000.
TEST(FormatIso8601, UtcTableWithYearRule) {
    const IsoCase cases[] = {
        {0, "2070-01-01T00:00:00.000Z"},                // 1970 prints as 2070
        {784111777123ull, "2094-11-06T08:49:37.123Z"},  // 1994
        {951782400999ull, "2000-02-29T00:00:00.999Z"},  // 2000 as it is
        {4102444799000ull, "2099-12-31T23:59:59.000Z"},
        {4102444800000ull, "2000-01-01T00:00:00.000Z"},  // 2100 wraps
    };
    for (const IsoCase& c : cases) {
        char buf[40];
        int32_t n = Qxutil_FormatIso8601(buf, sizeof(buf), c.ms, true);
        EXPECT_STREQ(buf, c.expected);
        EXPECT_EQ(n, 24);
    }
}

TEST(FormatIso8601, ShortBufferCutsButCountsWholeLength) {
    // Room for nine characters and the terminator. The return value is still the full 24, and a
    // null buffer of size 0 only measures.
    char buf[10];
    EXPECT_EQ(Qxutil_FormatIso8601(buf, sizeof(buf), 0, true), 24);
    EXPECT_STREQ(buf, "2070-01-0");
    EXPECT_EQ(Qxutil_FormatIso8601(nullptr, 0, 0, true), 24);
}

TEST(FormatIso8601, LocalModeShowsOffset) {
    // POSIX TZ signs are inverted: UTC-1 is one hour ahead of UTC and prints +0100. The
    // five-character offset replaces the single Z, hence 28 instead of 24.
    setenv("TZ", "UTC-1", 1);
    tzset();
    char buf[40];
    EXPECT_EQ(Qxutil_FormatIso8601(buf, sizeof(buf), 0, false), 28);
    EXPECT_STREQ(buf, "2070-01-01T01:00:00.000+0100");
    setenv("TZ", "UTC+5", 1);
    // Makes the C library take up the changed variable. Five hours before the epoch falls in 1969,
    // printed as 2069.
    tzset();
    Qxutil_FormatIso8601(buf, sizeof(buf), 0, false);
    EXPECT_STREQ(buf, "2069-12-31T19:00:00.000-0500");
}

}  // namespace
