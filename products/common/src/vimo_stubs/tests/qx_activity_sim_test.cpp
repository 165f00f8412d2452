#include "products/common/src/vimo_stubs/qx_activity_sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "tests/support/fake_clock.h"

namespace {

constexpr int64_t kMidnight = 1767225600;  // 2026-01-01T00:00:00Z

// The local time of day drives the derived values; the tests run in UTC.
class Activity : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        FakeClock_Install(kMidnight, 0);
        Qxsys_ActivitySim_ResetForTest();
        Qx_UserProfileSim_ResetForTest();
        Qx_HeartRateZones_Init();
    }
    void TearDown() override { FakeClock_Uninstall(); }
    static void At(int hour, int minute, int second) {
        FakeClock_Set(kMidnight + hour * 3600 + minute * 60 + second, 0);
    }
};

TEST_F(Activity, DerivedValuesFollowTimeOfDay) {
    At(1, 0, 0);  // the pattern heart rate is below 66 here: nothing grows
    EXPECT_EQ(Qxsys_ActivitySim_GetDistance(0), 360000u);
    EXPECT_EQ(Qxsys_ActivitySim_GetSteps(1), 450u);
    EXPECT_EQ(Qxsys_ActivitySim_GetCaloriesTotal(0), 100);
    EXPECT_EQ(Qxsys_ActivitySim_GetFloors(0), 10);
    EXPECT_EQ(Qxsys_ActivitySim_GetActiveMinutes(0), 1);
    EXPECT_EQ(Qxsys_ActivitySim_GetCalories(0), 10) << "pattern heart rate below 66";
}

// 32 minutes between two reads at a burn rate of 3969 units a second: the
// product of the gap and the rate is far beyond 32 bits.
TEST_F(Activity, LongGapBetweenReadsDoesNotWrapDistance) {
    At(1, 0, 0);
    ASSERT_EQ(Qxsys_ActivitySim_GetDistance(0), 360000u);
    At(1, 32, 0);  // pattern heart rate 148
    ASSERT_EQ(Qx_HeartRateSim_GetDefault(), 148);
    ASSERT_EQ(Qx_HeartRateSim_GetBurnRate(), 3969u);
    EXPECT_EQ(Qxsys_ActivitySim_GetDistance(0), 360000u + 1920000ull * 3969 / 1000);
    EXPECT_EQ(Qxsys_ActivitySim_GetSteps(0), (360000u + 7620480u) / 800);
    EXPECT_EQ(Qxsys_ActivitySim_GetActiveMinutesBase(), 33) << "active time grows while the rate is not 0";
    EXPECT_EQ(Qxsys_ActivitySim_GetCalories(0), 60);
}

TEST_F(Activity, InjectedValuesWinUntilNextZoneUpdate) {
    At(1, 0, 0);
    ASSERT_EQ(Qxsys_ActivitySim_SetSteps(1234), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_SetStepsAdjusted(99), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_SetDistance(5000), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_SetCaloriesAdjusted(321), kqx_ok);
    EXPECT_TRUE(Qxsys_ActivitySim_IsInjected());
    EXPECT_EQ(Qxsys_ActivitySim_GetSteps(0), 1234u);
    EXPECT_EQ(Qxsys_ActivitySim_GetSteps(1), 99u);
    EXPECT_EQ(Qxsys_ActivitySim_GetDistance(0), 5000u);
    EXPECT_EQ(Qxsys_ActivitySim_GetCaloriesTotal(1), 321);
    EXPECT_EQ(Qxsys_ActivitySim_GetCaloriesTotal(0), 0);

    // The control server runs the zone update after every heart-rate reading.
    ASSERT_EQ(Qx_HeartRateSim_SetValue(120), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_UpdateAzm(), kqx_ok);
    EXPECT_FALSE(Qxsys_ActivitySim_IsInjected());
    EXPECT_EQ(Qxsys_ActivitySim_GetSteps(0), 450u);
}

TEST_F(Activity, ElevationAloneDoesNotMarkInjected) {
    At(1, 0, 0);
    ASSERT_EQ(Qxsys_ActivitySim_SetElevation(55), kqx_ok);
    EXPECT_FALSE(Qxsys_ActivitySim_IsInjected());
    EXPECT_EQ(Qxsys_ActivitySim_GetFloors(0), 10) << "still derived";
    ASSERT_EQ(Qxsys_ActivitySim_SetActiveMinutes(7), kqx_ok);
    EXPECT_EQ(Qxsys_ActivitySim_GetFloors(0), 55);
    EXPECT_EQ(Qxsys_ActivitySim_GetActiveMinutes(0), 7);
}

struct ZoneCase {
    uint8_t bpm;
    tQxAzmRecord after_90s;
    tQxAzmRecord after_120s;  // the 30 s left over count towards the next minute
};

class ActivityZoneMinutes : public Activity, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ActivityZoneMinutes, ZoneCreditsWholeMinutesAndKeepsRemainder) {
    const ZoneCase& c = GetParam();
    At(0, 10, 0);  // nothing to credit for the time before start-up
    ASSERT_EQ(Qx_HeartRateSim_SetValue(c.bpm), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_UpdateAzm(), kqx_ok);
    FakeClock_AdvanceMs(90000);
    ASSERT_EQ(Qxsys_ActivitySim_UpdateAzm(), kqx_ok);
    tQxAzmRecord azm{};
    ASSERT_EQ(Qxsys_ActivitySim_GetAzmAll(0, &azm), kqx_ok);
    EXPECT_EQ(azm.fat_burn, c.after_90s.fat_burn);
    EXPECT_EQ(azm.cardio, c.after_90s.cardio);
    EXPECT_EQ(azm.peak, c.after_90s.peak);
    EXPECT_EQ(azm.total, c.after_90s.total);
    FakeClock_AdvanceMs(30000);
    ASSERT_EQ(Qxsys_ActivitySim_UpdateAzm(), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_GetAzmAll(0, &azm), kqx_ok);
    EXPECT_EQ(azm.fat_burn, c.after_120s.fat_burn);
    EXPECT_EQ(azm.cardio, c.after_120s.cardio);
    EXPECT_EQ(azm.peak, c.after_120s.peak);
    EXPECT_EQ(azm.total, c.after_120s.total);
}

// Default thresholds of the initial profile (resting 56, age 30): 109, 136, 169.
INSTANTIATE_TEST_SUITE_P(DefaultZones, ActivityZoneMinutes,
                         ::testing::Values(ZoneCase{100, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                           ZoneCase{120, {1, 0, 0, 1}, {2, 0, 0, 2}},
                                           ZoneCase{150, {0, 2, 0, 2}, {0, 4, 0, 4}},
                                           ZoneCase{180, {0, 0, 2, 2}, {0, 0, 4, 4}}));

TEST_F(Activity, FirstZoneUpdateCreditsTimeAlreadySpentToday) {
    At(10, 0, 0);  // 600 minutes: 5, 2 and 1
    ASSERT_EQ(Qx_HeartRateSim_SetValue(100), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_UpdateAzm(), kqx_ok);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_fat_burn, 0), 5);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_cardio, 0), 2);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_peak, 0), 1);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_total, 0), 8);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(9, 0), 0);
}

TEST_F(Activity, AdjustedTotalIsAnOffsetOverLocalTotal) {
    ASSERT_EQ(Qxsys_ActivitySim_SetAzmZone(kqx_azm_fat_burn, 10), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_SetAzmZone(kqx_azm_cardio, 4), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_SetAzmZone(kqx_azm_peak, 6), kqx_ok);
    ASSERT_EQ(Qxsys_ActivitySim_SetAzmAdjustedTotal(kqx_azm_total, 25), kqx_ok);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_total, 0), 20);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_total, 1), 25);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzmTotal(), 20);
    tQxAzmRecord azm{};
    ASSERT_EQ(Qxsys_ActivitySim_GetAzmAll(1, &azm), kqx_ok);
    EXPECT_EQ(azm.total, 25);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzmAll(1, nullptr), kqx_invalid_param);

    // Injected: time passing at a zone heart rate changes nothing.
    ASSERT_EQ(Qx_HeartRateSim_SetValue(180), kqx_ok);
    FakeClock_AdvanceMs(600000);
    EXPECT_EQ(Qxsys_ActivitySim_GetAzm(kqx_azm_peak, 0), 6);

    // Adding clears the injected mark again.
    ASSERT_EQ(Qxsys_ActivitySim_AddAzmZone(kqx_azm_peak, 3), kqx_ok);
    EXPECT_FALSE(Qxsys_ActivitySim_IsInjected());
    EXPECT_EQ(Qxsys_ActivitySim_GetAzmTotal(), 23);
}

TEST_F(Activity, DefaultZonesComeFromProfile) {
    tQxHrZoneConfig config{};
    ASSERT_EQ(Qx_HeartRateZones_GetConfig(&config), kqx_ok);
    EXPECT_EQ(config.max_hr, 190);
    EXPECT_EQ(config.zone1, 109);
    EXPECT_EQ(config.zone2, 136);
    EXPECT_EQ(config.zone3, 169);
    EXPECT_FALSE(Qx_HeartRateZones_IsCustom());
    EXPECT_EQ(Qxpub_HeartRate_GetResting(), 190) << "answers the maximum";

    struct Case {
        uint8_t bpm;
        uint8_t zone;
    };
    const Case cases[] = {{108, 0}, {109, 1}, {135, 1}, {136, 2}, {168, 2}, {169, 3}, {255, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_HeartRateZones_ZoneOf(c.bpm), c.zone) << static_cast<int>(c.bpm);
        EXPECT_EQ(Qx_HeartRateZones_DefaultZoneOf(c.bpm), c.zone) << static_cast<int>(c.bpm);
    }
}

TEST_F(Activity, ZoneConfigWithoutCustomBitKeepsDefaults) {
    tQxHrZoneConfig plain{1, 2, 3, 0, 0, 0};
    ASSERT_EQ(Qx_HeartRateZones_SetConfig(&plain), kqx_ok);
    tQxHrZoneConfig config{};
    ASSERT_EQ(Qx_HeartRateZones_GetConfig(&config), kqx_ok);
    EXPECT_EQ(config.zone1, 109);
    EXPECT_EQ(config.zone2, 136);
    EXPECT_EQ(config.zone3, 169);
    EXPECT_EQ(Qx_HeartRateZones_SetConfig(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_HeartRateZones_GetConfig(nullptr), kqx_invalid_param);
}

// The control server's zone requests give no maximum; the defaults computed at the
// next zone update must still use the profile's maximum.
TEST_F(Activity, ZoneRequestWithoutMaximumKeepsMaximum) {
    tQxHrZoneConfig plain{120, 140, 160, 0, 0, 0};
    ASSERT_EQ(Qx_HeartRateZones_SetConfig(&plain), kqx_ok);
    EXPECT_EQ(Qx_HeartRateZones_GetMaxHeartRate(), 190);
    ASSERT_EQ(Qxsys_ActivitySim_UpdateAzm(), kqx_ok);
    tQxHrZoneDefaults defaults{};
    ASSERT_EQ(Qx_HeartRateZones_GetDefaults(&defaults), kqx_ok);
    EXPECT_EQ(defaults.default1, 109);
    EXPECT_EQ(defaults.default2, 136);
    EXPECT_EQ(defaults.default3, 169);
}

TEST_F(Activity, CustomZonesEndAtTwo) {
    tQxHrZoneConfig custom{100, 150, 0, QX_HR_ZONE_FLAG_CUSTOM, 0, 0};
    ASSERT_EQ(Qx_HeartRateZones_SetConfig(&custom), kqx_ok);
    EXPECT_TRUE(Qx_HeartRateZones_IsCustom());
    EXPECT_EQ(Qx_HeartRateZones_ZoneOf(99), 0);
    EXPECT_EQ(Qx_HeartRateZones_ZoneOf(100), 1);
    EXPECT_EQ(Qx_HeartRateZones_ZoneOf(200), 2);
    EXPECT_EQ(Qx_HeartRateZones_DefaultZoneOf(200), 3) << "defaults ignore the custom rule";
    // New defaults do not replace custom thresholds.
    tQxHrZoneDefaults defaults{90, 110, 130};
    ASSERT_EQ(Qx_HeartRateZones_SetDefaults(&defaults), kqx_ok);
    EXPECT_EQ(Qx_HeartRateZones_ZoneOf(100), 1);
    EXPECT_EQ(Qx_HeartRateZones_DefaultZoneOf(130), 3);
}

// The control server's user profile request sends its zone limits this way.
TEST_F(Activity, ProfileZoneRequestSetsZoneRecord) {
    const uint8_t custom[6] = {100, 150, 0, QX_HR_ZONE_FLAG_CUSTOM, 0, 0};
    ASSERT_EQ(Qxpub_UserProfile_SetHeartRateZones(custom), kqx_ok);
    EXPECT_TRUE(Qx_HeartRateZones_IsCustom());
    EXPECT_EQ(Qx_HeartRateZones_ZoneOf(149), 1);
    EXPECT_EQ(Qx_HeartRateZones_ZoneOf(150), 2);
    EXPECT_EQ(Qx_HeartRateZones_GetMaxHeartRate(), 190);
    EXPECT_EQ(Qxpub_UserProfile_SetHeartRateZones(nullptr), kqx_invalid_param);
}

TEST_F(Activity, PatternHeartRateFollowsTenMinuteCycle) {
    struct Case {
        int minute;
        int second;
        uint8_t bpm;
        uint32_t burn;
    };
    const Case cases[] = {
        {0, 1, 61, 0},      {0, 3, 61, 0},      {0, 7, 67, 95},    {10, 0, 58, 0},     {1, 10, 125, 2869},
        {2, 8, 152, 4160},  {3, 59, 179, 5452}, {4, 0, 181, 5547}, {5, 20, 160, 4543}, {6, 30, 141, 3634},
        {7, 45, 122, 2726}, {8, 30, 92, 1291},  {9, 59, 60, 0},    {9, 0, 59, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minute << ":" << c.second);
        At(0, c.minute, c.second);
        EXPECT_EQ(Qx_HeartRateSim_GetDefault(), c.bpm);
        EXPECT_EQ(Qx_HeartRateSim_GetBurnRate(), c.burn);
    }
}

TEST_F(Activity, HourlyScenarioCyclesThroughThree) {
    EXPECT_EQ(Qxsys_HourlyActivity_GetHoursMet(), 5u);
    EXPECT_EQ(Qxsys_HourlyActivity_GetHourState(4), 2u);
    EXPECT_EQ(Qxsys_HourlyActivity_GetStepsThisHour(), 123u);
    EXPECT_FALSE(Qxsys_HourlyActivity_CycleSimScenario());
    EXPECT_EQ(Qxsys_HourlyActivity_GetHoursMet(), 9u);
    EXPECT_EQ(Qxsys_HourlyActivity_GetHourState(4), 1u);
    EXPECT_TRUE(Qxsys_HourlyActivity_CycleSimScenario());
    EXPECT_EQ(Qxsys_HourlyActivity_GetHoursMet(), 14u);
    EXPECT_EQ(Qxsys_HourlyActivity_GetHourState(4), 0u);
    EXPECT_EQ(Qxsys_HourlyActivity_GetStepsThisHour(), 163u);
    EXPECT_FALSE(Qxsys_HourlyActivity_CycleSimScenario());
    EXPECT_EQ(Qxsys_HourlyActivity_GetHoursMet(), 5u) << "back where it started";
    EXPECT_EQ(Qxsys_HourlyActivity_GetHourState(14), 0u);
    EXPECT_EQ(Qxsys_HourlyActivity_GetHourlyStepGoal(), 250u);
}

TEST_F(Activity, DailyHistoryFillsAtMostFourteenDays) {
    int32_t values[20];
    for (int32_t& v : values) {
        v = -1;
    }
    ASSERT_EQ(Qx_ActivitySim_GetDailyHistory(2, values, 20), kqx_ok);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(values[i], 100000 + i * 50000) << i;
    }
    EXPECT_EQ(values[13], 750000);
    EXPECT_EQ(values[14], -1) << "nothing past the fourteenth day";

    struct Case {
        uint32_t kind;
        int32_t first;
        int32_t second;
    };
    const Case cases[] = {{0, 1000, 1500}, {1, 1500, 1650}, {3, 0, 1000}, {4, 10, 30}, {5, 50, 55}, {6, 22, 44}};
    for (const Case& c : cases) {
        int32_t two[3] = {-1, -1, -1};
        ASSERT_EQ(Qx_ActivitySim_GetDailyHistory(c.kind, two, 2), kqx_ok);
        EXPECT_EQ(two[0], c.first) << c.kind;
        EXPECT_EQ(two[1], c.second) << c.kind;
        EXPECT_EQ(two[2], -1) << c.kind;
    }
    EXPECT_EQ(Qx_ActivitySim_GetDailyHistory(7, values, 5), kqx_invalid_param);
    EXPECT_EQ(Qx_ActivitySim_GetDailyHistory(0, nullptr, 5), kqx_invalid_param);
    EXPECT_EQ(Qx_ActivitySim_GetDailyHistory(0, values, 0), kqx_invalid_param);
}

}  // namespace
