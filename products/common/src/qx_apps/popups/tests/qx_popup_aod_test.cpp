// AodClock and AOD Off Hours.
#include <cstring>
#include <ctime>

#include "products/common/src/qx_apps/popups/tests/qx_popups_status_env.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_gui/qx_gui_vimo_localtime_r.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "tests/support/fake_clock.h"

namespace {

// What the reader below answers; a test sets both to choose how the application cover ticks, and
// SetUp puts them back to mode 0 and kqx_ok.
uint32_t g_tick_mode = 0;
eQxStatus g_tick_status = kqx_ok;
eQxStatus prv_tick_mode(uint32_t* mode) {
    *mode = g_tick_mode;
    return g_tick_status;
}

// Sets the always-on settings, enters or leaves the mode by window messages and calls the clock
// popup's tick by hand, then checks the view, its attributes and the next deadline.
class AodPopups : public StatusPopups {
protected:
    void SetUp() override {
        StatusPopups::SetUp();
        // The time texts follow the clock type as the running system's formatter does.
        QxGuiGlue_InstallLocaleHooks();
        for (const char* v : {"popup_aod_app_cover.view", "popup_aod_clock_minimal.view", "popup_aod_off_hours.view"}) {
            ShipView(v);
        }
        // The elements named here are those whose values the status bar test reads back with
        // LastValue.
        ShipRecorded("popup_aod_clock_digital.view", {"status-bar", "dial-1", "dial-2"});
        ShipRecorded("popup_aod_clock_analog.view", {"status-bar", "dial-1", "dial-2"});
        g_tick_mode = 0;
        g_tick_status = kqx_ok;
        Qxgui_PopupAod_SetTickModeReader(&prv_tick_mode);
        SetSetting(kqx_system_setting_aod_app_available, 0);
        SetSetting(kqx_system_setting_dnd_enabled, 0);
        // The starting point of the tests: mode 1, style 0 (the digital face), gauges 1 and 4, no
        // flags.
        Blob(1, 0, 1, 4, 0);
    }
    void TearDown() override {
        Qxgui_PopupMgr_SetAppRunning(false);
        StatusPopups::TearDown();
        // Taken out only after the base class has torn down, so the reader stays in place for as
        // long as the popups are up.
        Qxgui_PopupAod_SetTickModeReader(nullptr);
    }
    // Lays the setting out by byte offset: mode at 0, style at 4, the gauges at 12 and 16, flags
    // at 20. Bytes 8 to 11 and 21 to 39 stay zero.
    static void Blob(uint32_t mode, uint32_t style, uint32_t gauge_1, uint32_t gauge_2, uint8_t flags) {
        uint8_t blob[40] = {};
        std::memcpy(blob, &mode, 4);
        std::memcpy(blob + 4, &style, 4);
        std::memcpy(blob + 12, &gauge_1, 4);
        std::memcpy(blob + 16, &gauge_2, 4);
        blob[20] = flags;
        ASSERT_EQ(kqx_ok, QxSystemSettings_ProviderSet(kqx_system_setting_aod_enabled, blob, sizeof(blob)));
    }
    void Enter() {
        // Window code 20 enters the always-on mode and brings the clock up; code 21 leaves it and
        // discards the popup.
        const uint32_t code = 20;
        Route(kqx_msg_window, 0, &code);
    }
    tQxAodClockState* Aod() { return State<tQxAodClockState>(kqx_popup_aod_clock); }
    uint32_t Secondary() { return Context(kqx_popup_aod_clock)->secondary_deadline; }
    // Runs the secondary deadline's tick as the manager does when it passes.
    uint32_t Tick() {
        const tQxPopupDescriptor* d = Qxgui_Popups_GetDescriptor(kqx_popup_aod_clock);
        // Calls the notice directly, so the clock needn't reach the deadline, and the returned
        // bits go to the test and not to the manager.
        return d->notice(kqx_popup_op_secondary_deadline, Context(kqx_popup_aod_clock), 0, 0, nullptr);
    }
};

TEST_F(AodPopups, EnteringShowsTheFaceOfTheStyleAndLeavingDiscards) {
    struct {
        uint32_t style;
        const char* view;
    } const cases[] = {{4, "aod-clock-analog"}, {0, "aod-clock-digital"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Blob(1, c.style, 1, 4, 0);
        Enter();
        ASSERT_TRUE(Queued(kqx_popup_aod_clock));
        EXPECT_EQ(c.view, ViewIdOf(kqx_popup_aod_clock));
        const uint32_t code = 21;
        Route(kqx_msg_window, 0, &code);
        EXPECT_FALSE(Queued(kqx_popup_aod_clock));
    }
}

TEST_F(AodPopups, ClockOverARunningApplicationIsMinimalUntilItEnds) {
    // Set before entering, because a running application makes the clock come up with the minimal
    // face although the style asks for the analog one.
    Qxgui_PopupMgr_SetAppRunning(true);
    Blob(1, 4, 1, 4, 0);
    Enter();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    EXPECT_EQ("aod-clock-minimal", ViewIdOf(kqx_popup_aod_clock));
    EXPECT_EQ(0u, Tick()) << "still running";
    Qxgui_PopupMgr_SetAppRunning(false);
    EXPECT_EQ(0x80000u, Tick()) << "reloaded as the full face";
    // The path is checked and not the loaded view's id, since Tick hands the reload bit to the
    // test and no manager acts on it.
    EXPECT_STREQ("./Resources/popups/popup_aod_clock_analog.view", ViewPathOf(kqx_popup_aod_clock));
}

TEST_F(AodPopups, ApplicationCoverTicksOnTheSecondOrTheMinute) {
    SetSetting(kqx_system_setting_aod_app_available, 1);
    Enter();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    EXPECT_EQ("aod-app-cover", ViewIdOf(kqx_popup_aod_clock));
    // The clock stands at 22:13:20.000 UTC, 20 s into a minute in every zone.
    ASSERT_EQ(1700000000000LL, FakeClock_NowMs());
    // Mode 1 aims at the next full second, 1000 ms away. Mode 0 aims at the next full minute, 60 -
    // 20 = 40 s away. A reader that fails gives the minute as well, even with mode 1 written.
    struct {
        uint32_t mode;
        eQxStatus status;
        uint32_t left_ms;
    } const cases[] = {{1, kqx_ok, 1000}, {0, kqx_ok, 40000}, {1, static_cast<eQxStatus>(14), 40000}};
    for (const auto& c : cases) {
        g_tick_mode = c.mode;
        g_tick_status = c.status;
        EXPECT_EQ(0u, Tick());
        uint32_t left = Secondary();
        // The deadline is an absolute time, so the current time is taken off; the clock stands
        // still between the cases.
        EXPECT_NEAR(static_cast<double>(c.left_ms), static_cast<double>(left - Qx_Vos_GetTimeMs()), 1.0) << c.mode;
        EXPECT_EQ(1, Aod()->tick_due);
    }
}

TEST_F(AodPopups, MinuteArcsSweepWithTheMinute) {
    // On to a quarter past the hour, local time, worked out with the C library.
    const time_t now = static_cast<time_t>(FakeClock_NowMs() / 1000);
    struct tm local {};
    ASSERT_NE(nullptr, localtime_r(&now, &local));
    // Seconds to the next minute 15; adding 60 keeps the remainder from going negative. At 13
    // minutes 20 seconds it is 2 * 60 - 20 = 100.
    int64_t to = (15 - static_cast<int64_t>(local.tm_min) + 60) % 60 * 60 - local.tm_sec;
    Advance(to * 1000);
    Blob(1, 0, 1, 4, 0);
    Enter();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    for (const char* arc : {"m0", "m1", "m2", "m3"}) {
        // A minute is 6 degrees and the sweep is what remains of the circle, counted negative: at
        // minute 15 it is 90 - 360 = -270.
        EXPECT_EQ("-270", AttributeOf(kqx_popup_aod_clock, arc, "sweep-angle")) << arc;
    }
}

TEST_F(AodPopups, DigitalFaceShowsTheTimeInTheUsersClockType) {
    // Half past some hour of the test's clock.
    uint16_t year = 0, ms = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)Qx_Vos_SecondsToLocalDateTime(Qx_Vos_GetRtcSeconds(&ms), &year, &month, &day, &hour, &minute, &second);
    // From 13 minutes 20 seconds this is 17 * 60 - 20 = 1000 s. The time is read again afterwards
    // because hour may have changed on the way.
    Advance(((30 - static_cast<int64_t>(minute) + 60) % 60 * 60 - second) * 1000);
    (void)Qx_Vos_SecondsToLocalDateTime(Qx_Vos_GetRtcSeconds(&ms), &year, &month, &day, &hour, &minute, &second);
    ASSERT_EQ(30, minute);
    struct Case {
        uint32_t clock_type;
        unsigned hour;
    };
    // Clock type 1 shows the hour as it is, type 0 on a 12-hour dial where both 0 and 12 read 12:
    // hour 22 gives "22:30" and then "10:30".
    const Case cases[] = {{1, hour}, {0, hour % 12 == 0 ? 12u : hour % 12u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock_type);
        SetSetting(kqx_system_setting_clockType, c.clock_type);
        Blob(1, 0, 1, 4, 0);
        Enter();
        ASSERT_TRUE(Queued(kqx_popup_aod_clock));
        EXPECT_EQ(std::to_string(c.hour) + ":30", AttributeOf(kqx_popup_aod_clock, "time", "text-buffer"));
        const uint32_t code = 21;
        // Leaving discards the popup, so the next case builds its face anew under its own clock
        // type.
        Route(kqx_msg_window, 0, &code);
        Settle();
    }
}

// A long always-on stretch: each minute's tick brings the face's time and its
// minute arcs to the new minute, as a clock that goes on.
TEST_F(AodPopups, MinuteTickMovesTheDigitalTimeAndTheArcsOn) {
    uint16_t year = 0, ms = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    (void)Qx_Vos_SecondsToLocalDateTime(Qx_Vos_GetRtcSeconds(&ms), &year, &month, &day, &hour, &minute, &second);
    // Ten past some hour, in the 24-hour clock.
    Advance(((10 - static_cast<int64_t>(minute) + 60) % 60 * 60 - second) * 1000);
    (void)Qx_Vos_SecondsToLocalDateTime(Qx_Vos_GetRtcSeconds(&ms), &year, &month, &day, &hour, &minute, &second);
    ASSERT_EQ(10, minute);
    SetSetting(kqx_system_setting_clockType, 1);
    Blob(1, 0, 1, 4, 0);
    Enter();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    // Taken once for all steps: they end at 14 minutes past, within the same hour.
    const std::string h = std::to_string(hour);
    ASSERT_EQ(h + ":10", AttributeOf(kqx_popup_aod_clock, "time", "text-buffer"));
    const struct {
        int64_t advance_ms;
        const char* time;
        const char* sweep;
    } steps[] = {{60000, ":11", "-294"}, {60000, ":12", "-288"}, {120000, ":14", "-276"}};
    // The sweeps follow 6 * minute - 360, so minute 11 gives -294. The last step moves two minutes
    // with a single tick, which shows that the face reads the clock and doesn't count ticks.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.time);
        Advance(step.advance_ms);
        EXPECT_EQ(0u, Tick());
        Settle();
        EXPECT_EQ(h + step.time, AttributeOf(kqx_popup_aod_clock, "time", "text-buffer"));
        EXPECT_EQ(step.sweep, AttributeOf(kqx_popup_aod_clock, "m0", "sweep-angle"));
    }
}

TEST_F(AodPopups, StatusBarCarriesLevelChargingAndDoNotDisturb) {
    ASSERT_EQ(kqx_ok, Qxpub_Battery_SetLevel(80));
    ASSERT_EQ(kqx_ok, Qxpub_Charger_SetState(2, 1));
    SetSetting(kqx_system_setting_dnd_enabled, 1);
    Blob(1, 0, 1, 4, 3);
    Enter();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    // The level sits from bit 14 up: 80 * 16384 = 1310720. The lower bits add 1024 + 7, so the
    // value is 1311751.
    EXPECT_EQ(static_cast<int64_t>(80u << 14 | 0x400 | 7), LastValue("status-bar"));
    // The gauges: steps and calories, with their progress.
    EXPECT_EQ(Qxpub_Goals_GetProgress(0), LastValue("dial-1"));
    // Gauge number 4 shows goal 1 and gauge number 1 shows goal 0, so the numbers in the setting
    // aren't the goals' own.
    EXPECT_EQ(Qxpub_Goals_GetProgress(1), LastValue("dial-2"));
    (void)Qxpub_Charger_SetState(0, 0);
    (void)Qxpub_Battery_SetLevel(50);
}

TEST_F(AodPopups, BackIsSwallowedUnlessForced) {
    Enter();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    // With no element named, the key goes to the popup itself, which keeps the clock up.
    Deliver(kqx_popup_aod_clock, nullptr, kqx_pelu_ev_keypress, peluGetKeyCode("cancel"));
    Settle();
    EXPECT_TRUE(Queued(kqx_popup_aod_clock));
    Qxgui_PopupMgr_ClearQueue();
    Settle();
    // The queue was emptied first so that this makes a new clock. Shown by id with 1, it is marked
    // as forced, and the same key then closes it.
    ASSERT_EQ(kqx_ok, Qxgui_PopupMgr_ShowById(kqx_popup_aod_clock, 1));
    Settle();
    ASSERT_TRUE(Queued(kqx_popup_aod_clock));
    EXPECT_EQ(1, Aod()->forced);
    Deliver(kqx_popup_aod_clock, nullptr, kqx_pelu_ev_keypress, peluGetKeyCode("cancel"));
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_aod_clock)) << "a forced clock goes on back";
}

TEST_F(AodPopups, OffHoursNoticeGoesOnSwipeBack) {
    ShowById(kqx_popup_aod_off_hours);
    ASSERT_TRUE(Queued(kqx_popup_aod_off_hours));
    // The handle's activation stands for a finished back swipe, so no touch has to be played.
    Deliver(kqx_popup_aod_off_hours, "swipe-back-handle", kqx_pelu_ev_activate);
    Settle();
    EXPECT_FALSE(Queued(kqx_popup_aod_off_hours));
}

}  // namespace
