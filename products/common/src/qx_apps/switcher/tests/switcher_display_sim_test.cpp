// The display's state in the window of the real build/quorix-sim --headless:
// once the display times out the window is dark (or shows the always-on
// screen when always-on is on), and a touch lights it again.
#include <ctime>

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

// The watch's own time in epoch seconds: the stamp of the last log record it
// wrote ("[I][2026-12-30T20:26:47.134Z]"); -1 when it wrote none.
long WatchNow(const std::string& output) {
    const size_t at = output.rfind("Z][");
    if (at == std::string::npos || at < 23) {
        return -1;
    }
    std::tm t = {};
    if (strptime(output.substr(at - 23, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &t) == nullptr) {
        return -1;
    }
    return static_cast<long>(timegm(&t));
}

// A ringing alarm keeps the display on while its screen is in front: past the
// display's timeout the alarm is still lit, and the first tap on Snooze
// snoozes it. The simulator's clock cannot be set, so the alarm is set a few
// seconds ahead of whatever its clock says; the daily schedules are taken out
// of the way, so the hour makes no difference.
TEST(SwitcherDisplayAlarmSim, ARingingAlarmStaysLitAndOneTapOnSnoozeSnoozesIt) {
    HomeJourney watch(false);
    ASSERT_TRUE(watch.StartWithAFace()) << watch.sim_.output;
    for (const char* line : {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0",
                             "settings set backlight_delay 136 19", "alarms create 07:00"}) {
        ASSERT_NE(watch.Console(line).find("PASS"), std::string::npos) << line;
    }
    const long now = WatchNow(watch.sim_.output);
    ASSERT_GT(now, 0) << watch.sim_.output;
    const long due = now + 3;
    ASSERT_NE(watch.Console("alarms set_unix_time 0 " + std::to_string(due)).find("*dat,PASS"), std::string::npos);
    ASSERT_NE(watch.Console("alarms enable 0").find("*dat,PASS"), std::string::npos);
    ASSERT_TRUE(QxSim_WaitForOutput(&watch.sim_, "Popup: \"Expired\"", kLimitMs)) << watch.sim_.output;
    ASSERT_NE(watch.DumpUntil("alarm", "alarms-alert").find("alarms-alert"), std::string::npos);

    // Longer than the five seconds after which the display would go off.
    QxSim_Drain(&watch.sim_, 8000);
    EXPECT_EQ(PopupState(&watch, "display_on"), 1) << "the display went off while the alarm rang";
    const std::vector<uint8_t> shot = watch.Shot("alarm-ringing");
    // Its Dismiss and Snooze buttons are drawn.
    EXPECT_NE(PixelAt(shot, 100, 198), kBlack) << "the alarm's screen is dark";
    EXPECT_NE(PixelAt(shot, 100, 264), kBlack) << "the alarm's screen is dark";

    // One tap on Snooze.
    const size_t snoozed = watch.Count(" snoozed.");
    watch.Tap(168, 264);
    EXPECT_TRUE(QxSim_WaitForCount(&watch.sim_, " snoozed.", snoozed + 1, kLimitMs)) << watch.sim_.output;
    EXPECT_EQ(watch.sim_.output.find("Fatal"), std::string::npos) << watch.sim_.output;
    QxSim_Kill(&watch.sim_);
}

}  // namespace
