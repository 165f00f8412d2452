#include "qx_private/qx_system/qx_hr_zones.h"

#include <gtest/gtest.h>

namespace {

TEST(HrZones, ThresholdsByHeartRateReserve) {
    struct Case {
        uint8_t rest;
        uint8_t max;
        uint32_t zone1, zone2, zone3;
    };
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
        EXPECT_EQ(packed >> 16, c.zone3);
    }
}

}  // namespace
