/*
 * Pins the edge cases of the port's C library functions: a bounded string length, and the
 * conversion of 64-bit seconds into calendar fields, in UTC and in the host's zone. The time
 * functions hand back the caller's record on success and null on failure.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

TEST(QxStrnlen, StopsAtNulOrLimit) {
    EXPECT_EQ(Qx_strnlen("abc", 2), 2u);
    EXPECT_EQ(Qx_strnlen("abc", 10), 3u);
    EXPECT_EQ(Qx_strnlen("", 10), 0u);
    EXPECT_EQ(Qx_strnlen(nullptr, 10), 0u);
    // A buffer without any NUL must not be read past the limit.
    char raw[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(Qx_strnlen(raw, sizeof(raw)), 4u);
}

TEST(QxGmtime, EpochAndKnownDate) {
    struct tm t;
    int64_t zero = 0;
    ASSERT_EQ(Qx_gmtime(&zero, &t), &t);
    EXPECT_EQ(t.tm_year, 70);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
    // Weekdays count from Sunday as 0, so 4 is a Thursday.
    EXPECT_EQ(t.tm_wday, 4);
    EXPECT_EQ(t.tm_hour, 0);

    int64_t leap_day = 951782400;  // 2000-02-29 00:00:00 UTC
    ASSERT_NE(Qx_gmtime(&leap_day, &t), nullptr);
    // Years count from 1900 and months from 0.
    EXPECT_EQ(t.tm_year, 100);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_mday, 29);
    // Also counted from 0: 31 days of January plus 28 of February come before it.
    EXPECT_EQ(t.tm_yday, 59);
}

TEST(QxGmtime, FailureClearsRecord) {
    struct tm t;
    // The non-zero fill lets the zeros checked below prove that the failed call cleared the
    // record.
    memset(&t, 0x5A, sizeof(t));
    // Far beyond any year an int can hold.
    int64_t huge = INT64_MAX;
    EXPECT_EQ(Qx_gmtime(&huge, &t), nullptr);
    EXPECT_EQ(t.tm_year, 0);
    EXPECT_EQ(t.tm_mday, 0);

    memset(&t, 0x5A, sizeof(t));
    EXPECT_EQ(Qx_gmtime(nullptr, &t), nullptr);
    EXPECT_EQ(t.tm_mon, 0);
    int64_t zero = 0;
    EXPECT_EQ(Qx_gmtime(&zero, nullptr), nullptr);
}

TEST(QxLocaltime, FollowsHostZone) {
    // POSIX counts TZ offsets westwards, hence the minus sign.
    setenv("TZ", "UTC-2", 1);  // two hours east of UTC
    tzset();
    struct tm t;
    int64_t zero = 0;
    ASSERT_EQ(Qx_localtime(&zero, &t), &t);
    EXPECT_EQ(t.tm_hour, 2);
    EXPECT_EQ(t.tm_gmtoff, 7200);
}
