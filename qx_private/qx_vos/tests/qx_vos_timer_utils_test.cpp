// Calendar arithmetic, wrap-safe compares and weekday masks, run in a fixed zone
// (UTC+2, no daylight saving) with the clock injected.
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/fake_clock.h"

namespace {

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // POSIX zone strings count hours west of Greenwich as positive, so -2 means UTC+2; the
        // angle brackets allow a name with a sign and digits.
        setenv("TZ", "<+02>-2", 1);
        // Makes the C library take up the changed variable, which localtime_r need not do itself.
        tzset();
    }
    // Also runs after tests that installed no clock.
    void TearDown() override { FakeClock_Uninstall(); }
};

// One moment as seconds since 1970 and as its UTC date.
struct DateCase {
    uint32_t seconds;
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    uint8_t weekday;  // 0 Monday
};

// The rows sit at edges: the last second of a day, the leap day of 2000 and the day after it, a
// year end, and the largest 32-bit value. The 2106 row also depends on 2100 having no 29 February.
const DateCase kDates[] = {
    {0, 1970, 1, 1, 0, 0, 0, 3},
    {86399, 1970, 1, 1, 23, 59, 59, 3},
    {951782400, 2000, 2, 29, 0, 0, 0, 1},
    {951868800, 2000, 3, 1, 0, 0, 0, 2},
    {1767225599, 2025, 12, 31, 23, 59, 59, 2},
    {1798243200, 2026, 12, 26, 0, 0, 0, 5},
    {4102444800u, 2100, 1, 1, 0, 0, 0, 4},
    {4294967295u, 2106, 2, 7, 6, 28, 15, 6},
};

// Both directions are held against fixed values, so matching errors in the two cannot cancel out.
TEST_F(CalendarTest, SecondsAndDatesConvertBothWaysWithWeekday) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.seconds);
        uint16_t year = 0;
        uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
        EXPECT_EQ(kqx_ok, Qx_Vos_SecondsToDateTime(c.seconds, &year, &month, &day, &hour, &minute, &second));
        EXPECT_EQ(c.year, year);
        EXPECT_EQ(c.month, month);
        EXPECT_EQ(c.day, day);
        EXPECT_EQ(c.hour, hour);
        EXPECT_EQ(c.minute, minute);
        EXPECT_EQ(c.second, second);
        uint32_t out = 0;
        EXPECT_EQ(c.seconds, Qx_Vos_DateTimeToSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second, &out));
        EXPECT_EQ(c.seconds, out);
        EXPECT_EQ(c.weekday, Qx_Vos_DayOfWeek(c.year, c.month, c.day));
    }
}

TEST_F(CalendarTest, NullOutsAreSkipped) {
    uint8_t day = 0;
    EXPECT_EQ(kqx_ok, Qx_Vos_SecondsToDateTime(951782400, nullptr, nullptr, &day, nullptr, nullptr, nullptr));
    EXPECT_EQ(29, day);
    EXPECT_EQ(951782400u, Qx_Vos_DateTimeToSeconds(2000, 2, 29, 0, 0, 0, nullptr));
}

TEST_F(CalendarTest, LocalDateTimeOfSecondsUsesTheHostZone) {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0;
    // The input is 2025-12-31 23:59:59 UTC. Two hours on, the local hour, day, month and year have
    // all changed.
    Qx_Vos_SecondsToLocalDateTime(1767225599, &year, &month, &day, &hour, nullptr, nullptr);
    EXPECT_EQ(2026, year);
    EXPECT_EQ(1, month);
    EXPECT_EQ(1, day);
    EXPECT_EQ(1, hour);
}

// In the UTC+2 zone of the fixture the first pair falls on two local dates, so it passes only when
// the zone is ignored.
TEST_F(CalendarTest, SameDayComparesUtcDates) {
    EXPECT_TRUE(Qx_Vos_IsSameDay(951782400, 951782400 + 86399));
    EXPECT_FALSE(Qx_Vos_IsSameDay(951782400 - 1, 951782400));
}

TEST_F(CalendarTest, WrappingComparesTreatNearValuesAcrossTheWrapAsLater) {
    struct {
        uint32_t a, b;
        bool gt, lt, ge, le;
    } cases[] = {
        {5, 0xFFFFFFF0u, true, false, true, false},
        {0xFFFFFFF0u, 5, false, true, false, true},
        {7, 7, false, false, true, true},
        {0x80000001u, 1, false, true, false, true},  // 2^31 apart: b counts as later
        {0x7FFFFFFFu, 0, true, false, true, false},
    };
    // Rows state all four answers, since equal values must satisfy Ge and Le but neither strict
    // compare.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(c.gt, Qx_Vos_TimeGt(c.a, c.b));
        EXPECT_EQ(c.lt, Qx_Vos_TimeLt(c.a, c.b));
        EXPECT_EQ(c.ge, Qx_Vos_TimeGe(c.a, c.b));
        EXPECT_EQ(c.le, Qx_Vos_TimeLe(c.a, c.b));
    }
    EXPECT_EQ(4u, Qx_Vos_TimeAdd(0xFFFFFFFEu, 6));
    EXPECT_EQ(0xFFFFFFFEu, Qx_Vos_TimeSub(4, 6));
}

// 0x80 counts as valid here although it names no day; the death test below shows what a search
// with it does.
TEST_F(CalendarTest, DayMaskValidity) {
    struct {
        uint16_t mask;
        bool valid;
    } cases[] = {
        {0x01, true},  {0x40, true},   {0x03, false},  {0x83, true}, {0xFF, true},
        {0x200, true}, {0x100, false}, {0x201, false}, {0, false},   {0x80, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.valid, Qx_Vos_IsValidDayMask(c.mask)) << std::hex << c.mask;
    }
}

// Monday 2026-12-21 10:00:00 local is 08:00:00 UTC.
const uint32_t kMonday10 = 1798243200u - 5 * 86400 + 8 * 3600;

TEST_F(CalendarTest, NextTimeOfDayFromMondayTenOClock) {
    // The local second of day is 36000 on weekday 0. For 09:00 and mask 0x81 the first candidate
    // is Tuesday, 82800 seconds on; six more days give 601200, which is 7 * 86400 - 3600.
    FakeClock_Install(kMonday10, 0);
    struct {
        uint32_t t;
        uint16_t mask;
        eQxStatus rc;
        uint32_t out;
    } cases[] = {
        {9 * 3600, 0x200, kqx_invalid_param, 0},                  // once, already passed today
        {11 * 3600, 0x200, kqx_ok, kMonday10 + 3600},             // once, later today
        {9 * 3600, 0x81, kqx_ok, kMonday10 + 7 * 86400 - 3600},   // repeating Monday: next week
        {9 * 3600, 0x01, kqx_ok, kMonday10 + 7 * 86400 - 3600},   // single Monday: the same
        {11 * 3600, 0x84, kqx_ok, kMonday10 + 2 * 86400 + 3600},  // Wednesday
        {10 * 3600, 0x81, kqx_ok, kMonday10 + 7 * 86400},         // exactly now counts as passed
        {9 * 3600, 0x03, kqx_invalid_param, 0xDEAD},              // two days without repeat: refused
        {86400, 0x81, kqx_invalid_param, 0xDEAD},                 // no such second of day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " mask " << std::hex << c.mask);
        // Tells a refused argument, which leaves 0xDEAD, from a passed one-time request, which
        // stores 0.
        uint32_t out = 0xDEAD;
        EXPECT_EQ(c.rc, Qx_Vos_NextTimeOfDay(c.t, c.mask, &out));
        EXPECT_EQ(c.out, out);
    }
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_NextTimeOfDay(9 * 3600, 0x81, nullptr));
}

TEST_F(CalendarTest, AdvanceToNextMaskedDayStepsWholeDays) {
    FakeClock_Install(kMonday10, 0);
    struct {
        uint16_t mask;
        uint32_t days;
    } cases[] = {
        {0x81, 7},  // only Monday: one week on
        {0x89, 3},  // Monday and Thursday: Thursday
        {0xFF, 1},
        {0xC0, 6},  // Sunday
    };
    for (const auto& c : cases) {
        // A start other than 0 shows that the days are added to the value.
        uint32_t ms = 1000;
        EXPECT_EQ(kqx_ok, Qx_Vos_AdvanceToNextMaskedDay(c.mask, &ms));
        EXPECT_EQ(1000 + c.days * 86400000u, ms) << std::hex << c.mask;
    }
}

using CalendarDeathTest = CalendarTest;

// The alias gives the fixture a suite name ending in DeathTest, which GoogleTest runs ahead of the
// others.
TEST_F(CalendarDeathTest, RepeatingMaskWithoutDaysEndsTheProcess) {
    FakeClock_Install(kMonday10, 0);
    uint32_t out = 0;
    // The mask passes the validity test, then the search goes round the week to Monday, where it
    // began, and the check fails; 99 is the number given to that check.
    EXPECT_DEATH(Qx_Vos_NextTimeOfDay(11 * 3600, 0x80, &out), "99");
}

}  // namespace
