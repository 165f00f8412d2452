// The time source read through an injected clock in fixed zones.
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "tests/support/fake_clock.h"

namespace {

// TearDown removes the fake clock but leaves TZ as it was last set, so a test whose result depends
// on the zone has to call UseZone itself.
class TimeSourceTest : public ::testing::Test {
protected:
    void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        // Makes the C library take up the changed TZ.
        tzset();
    }
    void TearDown() override { FakeClock_Uninstall(); }
};

// 2026-12-21 08:00:00.123456789 UTC.
constexpr int64_t kInstant = 1798243200 - 5 * 86400 + 8 * 3600;

TEST_F(TimeSourceTest, ClockReadingsShareOneInstant) {
    // The fraction of 123456789 ns is cut, not rounded, to 123 ms and 123456 us in the readings
    // below.
    FakeClock_Install(kInstant, 123456789);
    uint16_t ms = 0;
    EXPECT_EQ(static_cast<uint32_t>(kInstant), Qx_Vos_GetRtcSeconds(&ms));
    EXPECT_EQ(123, ms);
    EXPECT_EQ(static_cast<uint32_t>(kInstant), Qx_Vos_GetTimeSec());
    uint64_t ms64 = 0;
    EXPECT_EQ(kqx_ok, Qx_Vos_GetTimeMs64(&ms64));
    EXPECT_EQ(static_cast<uint64_t>(kInstant) * 1000 + 123, ms64);
    // The 32-bit stamps wrap instead of saturating.
    EXPECT_EQ(static_cast<uint32_t>(ms64), Qx_Vos_GetTicksMs());
    EXPECT_EQ(Qx_Vos_GetTicksMs(), Qx_Vos_GetTimeMs());
    // Microseconds cut to 32 bits wrap about every 71.6 minutes, so this stamp is good for short
    // differences, not for a date.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(kInstant) * 1000000 + 123456), Qx_Vos_GetTimeUs());
}

TEST_F(TimeSourceTest, LocalAndUtcDateTimeInAFixedZone) {
    // POSIX zone strings count the offset westwards: "-2" lies two hours ahead of UTC, so 08:00
    // UTC reads as 10:00 local.
    UseZone("<+02>-2");
    FakeClock_Install(kInstant, 0);
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second);
    EXPECT_EQ(2026, year);
    EXPECT_EQ(12, month);
    EXPECT_EQ(21, day);
    EXPECT_EQ(10, hour);
    // Fields that are not wanted may be null; hour goes from the local 10 to the UTC 8.
    Qx_Vos_GetUtcDateTime(nullptr, nullptr, nullptr, &hour, nullptr, nullptr);
    EXPECT_EQ(8, hour);
    EXPECT_EQ(7200, Qx_Vos_GetUtcOffsetSec());
    EXPECT_FALSE(Qx_Vos_IsDst());
    // Starts nonzero so that the 0 below proves the call wrote it.
    uint16_t ms = 7;
    EXPECT_EQ(static_cast<uint32_t>(kInstant + 7200), Qx_Vos_GetLocalSeconds(&ms));
    EXPECT_EQ(0, ms);
}

TEST_F(TimeSourceTest, DaylightSavingIsSeenInSummer) {
    // Summer time runs from the last Sunday of March to the last Sunday of October: 1 July is two
    // hours ahead of UTC, and the December instant one.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    FakeClock_Install(Qx_Vos_DateTimeToSeconds(2026, 7, 1, 12, 0, 0, nullptr), 0);
    EXPECT_TRUE(Qx_Vos_IsDst());
    EXPECT_EQ(7200, Qx_Vos_GetUtcOffsetSec());
    FakeClock_Set(kInstant, 0);
    EXPECT_FALSE(Qx_Vos_IsDst());
    EXPECT_EQ(3600, Qx_Vos_GetUtcOffsetSec());
}

TEST_F(TimeSourceTest, LocalYearKeepsOnlyTwoDigits) {
    UseZone("UTC0");
    // One second before 2000 is 1999-12-31 23:59:59; its year keeps the 99, which is added to
    // 2000.
    FakeClock_Install(Qx_Vos_DateTimeToSeconds(2000, 1, 1, 0, 0, 0, nullptr) - 1, 0);
    uint16_t year = 0;
    Qx_Vos_GetLocalDateTime(&year, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(2099, year);  // 1999 reads back as 2099
}

TEST_F(TimeSourceTest, SettingTheClockIsRefusedWithoutEndingTheProcess) {
    EXPECT_NE(kqx_ok, Qx_Vos_SetRtcTime(1000, 3, 0));
    EXPECT_EQ(kqx_ok, Qx_Vos_SetUtcOffset(3600, 10));
}

// Every timed wait of the OS layer hands this deadline to the host; a fraction
// that is not carried into the seconds is refused there or waits a second short.
TEST(MonotonicDeadline, CarriesTheFractionAndLiesTheLimitAhead) {
    // 999 ms crosses into the next second from almost any starting fraction: at x.500 s it must
    // give x+1 seconds and 499 ms.
    for (uint32_t ms : {0u, 1u, 999u, 1000u, 1999u, 123456u}) {
        // The two readings bracket the one taken inside the call, so the deadline must lie between
        // them, each moved on by the limit, however long the thread is held up.
        const uint64_t before_us = Qx_Vos_MonotonicUs();
        const struct timespec deadline = Qx_Vos_MonotonicDeadlineMs(ms);
        const uint64_t after_us = Qx_Vos_MonotonicUs();
        EXPECT_GE(deadline.tv_nsec, 0) << ms;
        EXPECT_LT(deadline.tv_nsec, 1000000000L) << ms;
        const uint64_t deadline_us =
            static_cast<uint64_t>(deadline.tv_sec) * 1000000u + static_cast<uint64_t>(deadline.tv_nsec) / 1000u;
        EXPECT_GE(deadline_us, before_us + ms * 1000ull) << ms;
        EXPECT_LE(deadline_us, after_us + ms * 1000ull) << ms;
    }
}

}  // namespace
