/*
 * Checks heart rate zones in two stages: three thresholds computed from a resting and a maximum
 * rate, then periods of samples averaged and classified against thresholds. An accumulator is
 * initialised with its thresholds, takes samples one at a time and is then evaluated, which yields
 * a zone and a credit and clears the samples for the next period. The last test covers an
 * accumulator whose initialisation failed.
 */
#include "qx_private/qx_system/qx_hr_zones.h"

#include <gtest/gtest.h>

namespace {

TEST(HrZones, ThresholdsByHeartRateReserve) {
    struct Case {
        uint8_t rest;
        uint8_t max;
        uint32_t zone1, zone2, zone3;
    };
    // The expected values are rest plus 40, 60 and 85 percent of the span from rest to max,
    // rounded down. For 56 and 190 the span is 134, so 56 + 53.6, 56 + 80.4 and 56 + 113.9 give
    // 109, 136 and 169.
    const Case cases[] = {
        {60, 180, 108, 132, 162},
        {56, 190, 109, 136, 169},
        {0, 255, 102, 153, 216},
        {80, 80, 80, 80, 80},
    };
    for (const Case& c : cases) {
        uint32_t packed = Qx_HrZones_ComputeThresholds(c.rest, c.max);
        EXPECT_EQ(packed & 0xFF, c.zone1) << static_cast<int>(c.rest) << "/" << static_cast<int>(c.max);
        EXPECT_EQ((packed >> 8) & 0xFF, c.zone2);
        // Not masked, so bits 24 to 31 must be zero as well.
        EXPECT_EQ(packed >> 16, c.zone3);
    }
}

// A period of n samples of bpm against the thresholds 108, 132, 162.
tQxHrZoneResult Period(tQxHrZoneAccumulator* acc, uint8_t bpm, int n) {
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Qx_HrZones_AddSample(acc, bpm, true), 0);
    }
    return Qx_HrZones_Evaluate(acc, true, false);
}

// Thresholds are inclusive: an average of 132 is zone 2, 131 is zone 1. Zones 2 and 3 both earn a
// credit of 2.
TEST(HrZones, PeriodsOfThirtySamplesAreClassified) {
    const uint8_t thresholds[3] = {108, 132, 162};
    tQxHrZoneAccumulator* acc = Qx_HrZones_GetAccumulator();
    ASSERT_EQ(Qx_HrZones_Init(acc, thresholds), 0);
    struct Case {
        uint8_t bpm;
        int samples;
        uint32_t credit, zone;
        uint16_t average;
    } cases[] = {
        {170, 29, 0, 0, 0},  // too few: no result, and the period restarts anyway
        {170, 30, 2, 3, 170}, {132, 30, 2, 2, 132}, {131, 40, 1, 1, 131},
        {108, 30, 1, 1, 108}, {107, 30, 0, 0, 107}, {162, 30, 2, 3, 162},
    };
    for (const Case& c : cases) {
        const tQxHrZoneResult r = Period(acc, c.bpm, c.samples);
        EXPECT_EQ(r.credit, c.credit) << int(c.bpm) << " x" << c.samples;
        EXPECT_EQ(r.zone, c.zone) << int(c.bpm) << " x" << c.samples;
        EXPECT_EQ(acc->average, c.average);
        EXPECT_EQ(acc->zone, c.zone);
        EXPECT_EQ(acc->sample_count, 0);
        EXPECT_EQ(acc->sample_sum, 0);
    }
    // Uncounted samples and an evaluation without either flag classify nothing.
    for (int i = 0; i < 30; ++i) {
        Qx_HrZones_AddSample(acc, 170, false);
    }
    EXPECT_EQ(Qx_HrZones_Evaluate(acc, false, true).zone, 0u);
    for (int i = 0; i < 30; ++i) {
        Qx_HrZones_AddSample(acc, 170, true);
    }
    // Thirty counted samples are enough for a result, so only the missing flags hold it back. The
    // samples are discarded all the same.
    EXPECT_EQ(Qx_HrZones_Evaluate(acc, false, false).zone, 0u);
    EXPECT_EQ(acc->sample_count, 0);
}

TEST(HrZones, AccumulatorWithoutThresholdsRefusesSamples) {
    tQxHrZoneAccumulator acc = {};
    // Starts nonzero so that the check after the failed Init can show the clearing.
    acc.sample_count = 9;
    EXPECT_EQ(Qx_HrZones_Init(&acc, nullptr), -2);
    EXPECT_EQ(acc.sample_count, 0) << "zeroed anyway";
    EXPECT_EQ(acc.valid, 0);
    EXPECT_EQ(Qx_HrZones_AddSample(&acc, 170, true), -1);
    EXPECT_EQ(Qx_HrZones_Evaluate(&acc, true, true).credit, 0u);
    const uint8_t thresholds[3] = {100, 120, 140};
    EXPECT_EQ(Qx_HrZones_SetThresholds(&acc, thresholds), 0);
    EXPECT_EQ(Qx_HrZones_AddSample(&acc, 170, true), -1) << "setting thresholds does not make it valid";
    EXPECT_EQ(Qx_HrZones_SetThresholds(nullptr, thresholds), -2);
    EXPECT_EQ(Qx_HrZones_SetThresholds(&acc, nullptr), -2);
    EXPECT_EQ(Qx_HrZones_Init(nullptr, thresholds), -2);
}

}  // namespace
