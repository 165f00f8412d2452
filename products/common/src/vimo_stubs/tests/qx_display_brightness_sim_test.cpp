/*
 * Checks that the simulated display starts out automatic, that percentages above 100 are clamped,
 * and which range it reports.
 */
#include "products/common/src/vimo_stubs/qx_display_brightness_sim.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayBrightness, StartsAutomaticAndClampsPercent) {
    EXPECT_EQ(Qx_DisplaySim_GetBrightness(), QX_DISPLAY_BRIGHTNESS_AUTO);
    struct Case {
        uint8_t set;
        uint8_t stored;
    };
    // 255 comes back unchanged while its neighbour 254 becomes 100, so exactly one value above 100
    // escapes the clamp.
    const Case cases[] = {{180, 100}, {255, 255}, {254, 100}, {101, 100}, {100, 100}, {0, 0}, {42, 42}};
    for (const Case& c : cases) {
        Qx_DisplaySim_SetBrightness(c.set);
        EXPECT_EQ(Qx_DisplaySim_GetBrightness(), c.stored) << static_cast<int>(c.set);
    }
    uint8_t high = 0, low = 0;
    ASSERT_EQ(Qx_DisplaySim_GetBrightnessRange(0, &high, &low), kqx_ok);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(low, 25);
    // Automatic again, as at the process's start, for a later run (--gtest_repeat).
    Qx_DisplaySim_SetBrightness(QX_DISPLAY_BRIGHTNESS_AUTO);
}

}  // namespace
