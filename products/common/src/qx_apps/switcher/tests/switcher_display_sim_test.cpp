// The display's state in the window of the real build/quorix-sim --headless:
// once the display times out the window is dark (or shows the always-on
// screen when always-on is on), and a touch lights it again.
#include "products/common/src/qx_apps/switcher/tests/switcher_home_journey.h"

namespace {

const Rgb kBlack = {0, 0, 0};

struct TimeoutCase {
    const char* name;
    const char* aod;  // the always-on setting
    bool dark;        // whether the window goes all black
};

void PrintTo(const TimeoutCase& c, std::ostream* out) { *out << c.name; }

class SwitcherDisplaySim : public testing::TestWithParam<TimeoutCase> {};

TEST_P(SwitcherDisplaySim, TheDisplayTimeoutChangesTheWindowAndATouchLightsItAgain) {
    const TimeoutCase& c = GetParam();
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    ASSERT_NE(watch.Console(std::string("settings aod ") + c.aod).find("PASS"), std::string::npos);
    watch.Tap(168, 168);
    std::vector<uint8_t> shot = watch.ShotUntil("lit", 168, 168, kFaceRed);
    ASSERT_EQ(PixelAt(shot, 168, 168), kFaceRed);

    // Five seconds after the next touch (the shortest delay the setting
    // takes) the display goes off.
    ASSERT_NE(watch.Console("settings set backlight_delay 136 19").find("PASS"), std::string::npos);
    watch.Tap(168, 168);
    ASSERT_TRUE(WaitPopupState(&watch, "display_on", 0)) << watch.sim_.output;
    ASSERT_NE(watch.Console("settings set backlight_delay 96 234").find("PASS"), std::string::npos);
    shot = Settled(&watch, std::string("off-") + c.name);
    if (c.dark) {
        EXPECT_EQ(CountColour(shot, kBlack), 336u * 336u) << "the window is dark";
    } else {
        // The always-on screen in place of the face's last frame.
        EXPECT_EQ(CountColour(shot, kFaceRed), 0u) << "the last frame stayed lit";
        EXPECT_LT(CountColour(shot, kBlack), 336u * 336u) << "the always-on screen shows";
    }

    // A touch wakes the display: the clock face is lit again.
    watch.Tap(168, 168);
    ASSERT_TRUE(WaitPopupState(&watch, "display_on", 1)) << watch.sim_.output;
    shot = watch.ShotUntil(std::string("woken-") + c.name, 168, 168, kFaceRed);
    EXPECT_EQ(PixelAt(shot, 168, 168), kFaceRed);
    EXPECT_EQ(PixelAt(shot, 20, 168), kFaceRed);
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwitcherDisplaySim,
                         testing::Values(TimeoutCase{"off", "0", true}, TimeoutCase{"aod", "1", false}),
                         [](const testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

}  // namespace
