// The idle policy with the display service, both played message by message under
// a fake clock: inactivity timeouts, wrist, touch and palm events, the always-on
// conditions (battery, sleep mode, the setting after system up), keeping the
// display on, and changes of the backlight delay.
#include "qx_private/qx_system/qxsys_app_idle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_wm.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_timers.h"

namespace {

constexpr int64_t kStartS = 1800000000;

class IdlePolicy : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(kStartS, 0);
        start_ = Qx_Vos_GetTicksMs();
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        QxSystemSettings_ResetForTest();  // the settings of a watch fresh from the factory
        service_ = QxTestSettings_ServiceQueue();
        QxTest_Drain(service_);  // nothing an earlier test queued reaches this one
        gui_ = Qx_Vos_MsgQueueCreate("guiTestQ", 16, 4);
        FakeWm_Install();
        Qxpub_Battery_SetLevel(50);
        static const bool table_made = Qx_ServiceDisplay_Init() == kqx_ok;  // once, as main does
        ASSERT_TRUE(table_made);
        Qx_ServiceDisplay_Setup();
        Qx_ServiceDisplay_Start();
        ASSERT_EQ(Qxsys_AppIdle_Init(service_), kqx_ok);
        Qxsys_AppIdle_SetGuiQueue(gui_);
        // Timer ids follow creation: the display's sampling timer, then dim and off.
        const std::vector<QxTestTimer> armed = QxTest_ArmedTimers();
        ASSERT_EQ(armed.size(), 3u);
        sampling_ = armed[0].id;
        dim_ = armed[1].id;
        off_ = armed[2].id;
        Pump();
    }
    // In TearDown, not SetUp: a fixture below reports the system up before this set-up runs.
    void TearDown() override {
        Qxsys_AppIdle_ResetForTest();
        Qx_ServiceDisplay_ResetForTest();
        if (gui_ > 0) {
            Qx_Vos_MsgQueueDelete(gui_);
        }
        FakeWm_Uninstall();
        FakeClock_Uninstall();
    }
    // Plays the service and display threads until both queues are empty.
    void Pump() {
        for (int round = 0; round < 50; ++round) {
            std::vector<QxTestMsg> msgs = QxTest_Drain(service_);
            for (const QxTestMsg& m : msgs) {
                if (m.type == kqx_msg_app_idle) {
                    Qxsys_AppIdle_HandleAppIdleMsg(static_cast<int16_t>(m.subtype), m.As<uint32_t>());
                } else if (m.type == kqx_msg_settings_changed) {
                    Qx_SettingsMgr_HandleChangeMsg(m.As<uint16_t>());
                    Qxsys_AppIdle_HandleSettingChange(m.As<uint16_t>());
                } else if (m.type == kqx_msg_timer) {
                    Qxsys_AppIdle_HandleTimerAlarmMsg(m.subtype);
                }
            }
            std::vector<QxTestMsg> display = QxTest_Drain(Qx_ServiceDisplay_GetQueue());
            for (const QxTestMsg& m : display) {
                Qx_ServiceDisplay_HandleMsg(m.type, m.subtype, m.payload.data(), m.payload.size());
            }
            if (msgs.empty() && display.empty()) {
                return;
            }
        }
        FAIL() << "the queues do not settle";
    }
    uint32_t Now() const { return Qx_Vos_GetTicksMs() - start_; }
    // Fires every timer due up to at_ms after the start, as "VOSTimers" would.
    void RunTo(uint32_t at_ms) {
        QxTest_RunTimersTo(
            kStartS, start_, at_ms, [this] { Pump(); }, [this](tQxVosTimerHandle id) { Fire(id); });
        Pump();
    }
    // As RunTo while the service thread is busy elsewhere: the expiries wait in
    // the queues with whatever else arrives meanwhile.
    void StallTo(uint32_t at_ms) {
        QxTest_RunTimersTo(
            kStartS, start_, at_ms, [] {}, [this](tQxVosTimerHandle id) { Fire(id); });
    }
    void Fire(tQxVosTimerHandle id) {
        const uint16_t subtype = id == dim_   ? QX_APP_IDLE_DIM_TIMER_SUBTYPE
                                 : id == off_ ? QX_APP_IDLE_OFF_TIMER_SUBTYPE
                                              : QX_DISPLAY_TIMER_SUBTYPE;
        const tQxVosMsgQueueHandle owner = id == sampling_ ? Qx_ServiceDisplay_GetQueue() : service_;
        Qx_Vos_MsgQueueSend(owner, kqx_msg_timer, subtype, 0, &id, 4);
    }
    // Milliseconds from now until a timer is due; -1 when it is not armed.
    int64_t DueIn(tQxVosTimerHandle id) const {
        if (!Qx_Vos_TimerIsEnabled(id)) {
            return -1;
        }
        return static_cast<int32_t>(Qx_Vos_TimerGetExpiryMs(id) - Qx_Vos_GetTicksMs());
    }
    std::vector<uint16_t> WakeNotices() {
        std::vector<uint16_t> subtypes;
        for (const QxTestMsg& m : QxTest_Drain(gui_)) {
            EXPECT_EQ(m.type, QX_APP_IDLE_WAKE_MSG_TYPE);
            subtypes.push_back(m.subtype);
        }
        return subtypes;
    }
    void EnableAodSetting() {
        const uint32_t aod[10] = {1, 0, 1, 1, 5, 3, 0, 82800, 25200, 1};
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
        Qxsys_AppIdle_SystemUp();
        Pump();
    }
    void SetSleepMode(uint32_t on) {
        const uint32_t sleep[5] = {on, 0, 0, 0, 0};
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep)), kqx_ok);
        Pump();
    }

    uint32_t start_ = 0;
    tQxVosMsgQueueHandle service_ = 0;
    tQxVosMsgQueueHandle gui_ = 0;
    tQxVosTimerHandle sampling_ = 0;
    tQxVosTimerHandle dim_ = 0;
    tQxVosTimerHandle off_ = 0;
};

TEST_F(IdlePolicy, WithoutAlwaysOnTheDisplayGoesOffAfterTheBacklightDelayAndATouchWakesIt) {
    EXPECT_EQ(DueIn(dim_), 8000);
    EXPECT_EQ(DueIn(off_), 17900);
    RunTo(7999);
    EXPECT_TRUE(Qxpub_Display_IsOn());
    RunTo(8000);
    EXPECT_FALSE(Qxpub_Display_IsOn());
    EXPECT_EQ(FakeWm_Calls().display_off, 1u);
    EXPECT_EQ(DueIn(off_), 9900) << "the panel blanks 9900 ms after the display went off";
    RunTo(30000);
    EXPECT_FALSE(Qxpub_Display_IsOn());
    ASSERT_EQ(Qxsys_AppIdle_TouchEvent(), kqx_ok);
    Pump();
    EXPECT_TRUE(Qxpub_Display_IsOn());
    EXPECT_EQ(WakeNotices(), std::vector<uint16_t>{QX_APP_IDLE_WAKE_OTHER});
    EXPECT_EQ(DueIn(dim_), 8000);
    EXPECT_EQ(DueIn(off_), 17900);
    RunTo(30000 + 8000);
    EXPECT_FALSE(Qxpub_Display_IsOn()) << "and off again after the delay";
}

TEST_F(IdlePolicy, ActivityRestartsTheTimers) {
    RunTo(5000);
    ASSERT_EQ(Qxsys_AppIdle_ButtonPress(), kqx_ok);
    Pump();
    EXPECT_EQ(DueIn(dim_), 8000);
    RunTo(12999);
    EXPECT_TRUE(Qxpub_Display_IsOn());
    RunTo(13000);
    EXPECT_FALSE(Qxpub_Display_IsOn());
    EXPECT_TRUE(WakeNotices().empty()) << "a press while lit wakes nothing";
}

TEST_F(IdlePolicy, WristDownTurnsALitDisplayOffOnceWithoutAlwaysOn) {
    ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
    Pump();
    EXPECT_FALSE(Qxpub_Display_IsOn());
    EXPECT_EQ(DueIn(dim_), 8000);
    EXPECT_EQ(DueIn(off_), 9900);
    ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
    Qxsys_AppIdle_HandleAppIdleMsg(kqx_app_idle_msg_event, kqx_app_idle_event_wrist_down);
    EXPECT_TRUE(QxTest_Drain(Qx_ServiceDisplay_GetQueue()).empty()) << "dark: nothing is asked";
    EXPECT_EQ(FakeWm_Calls().display_off, 1u);
}

TEST_F(IdlePolicy, AlwaysOnNeedsTheSettingAfterSystemUpABatteryOfZeroOrAtLeastEightAndNoSleepMode) {
    struct Case {
        const char* what;
        bool setting;
        uint8_t battery;
        uint32_t sleep;
        bool enters_aod;
    } cases[] = {
        {"setting on", true, 50, 0, true},    {"battery 8", true, 8, 0, true},  {"battery 0", true, 0, 0, true},
        {"battery 7", true, 7, 0, false},     {"battery 1", true, 1, 0, false}, {"sleep mode", true, 50, 1, false},
        {"setting off", false, 50, 0, false},
    };
    for (const Case& c : cases) {
        FakeWm_Install();
        if (!Qxpub_Display_IsOn()) {
            Qx_ServiceDisplay_HandleMsg(kqx_msg_display, kqx_display_req_on, nullptr, 0);
        }
        const uint32_t aod[10] = {c.setting ? 1u : 0u, 0, 1, 1, 5, 3, 0, 82800, 25200, 1};
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
        Qxsys_AppIdle_SystemUp();
        SetSleepMode(c.sleep);
        Qxpub_Battery_SetLevel(c.battery);
        Pump();
        ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
        Pump();
        EXPECT_EQ(FakeWm_IsAod(), c.enters_aod) << c.what;
        EXPECT_EQ(Qxpub_Display_IsOn(), c.enters_aod) << c.what << ": always-on keeps the display on";
        if (c.enters_aod) {
            EXPECT_EQ(DueIn(dim_), 1500) << c.what;
            EXPECT_EQ(DueIn(off_), -1) << c.what;
        }
    }
}

// A person who turned always-on on wakes the watch by touching it as by
// pressing a button: both leave always-on mode for the lit display.
TEST_F(IdlePolicy, ATouchOrAButtonLeavesAlwaysOnMode) {
    struct Case {
        const char* what;
        eQxStatus (*send)();
    } cases[] = {
        {"touch", Qxsys_AppIdle_TouchEvent},
        {"button", Qxsys_AppIdle_ButtonPress},
    };
    EnableAodSetting();
    for (const Case& c : cases) {
        ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
        Pump();
        ASSERT_TRUE(FakeWm_IsAod()) << c.what;
        const uint32_t woken = FakeWm_Calls().display_on;
        ASSERT_EQ(c.send(), kqx_ok);
        Pump();
        EXPECT_FALSE(FakeWm_IsAod()) << c.what;
        EXPECT_EQ(FakeWm_Calls().display_on, woken + 1) << c.what;
        EXPECT_TRUE(Qxpub_Display_IsOn()) << c.what;
    }
}

// Always-on mode dims itself 1500 ms after it begins. A touch around that
// moment may reach the service thread with the dim expiry still queued, before
// or after it: the touch wakes the display and the expiry, which no longer
// applies, must not take it back into always-on mode.
TEST_F(IdlePolicy, ATouchAtAnyMomentOfAlwaysOnWakesTheDisplayAndItStaysAwake) {
    EnableAodSetting();
    for (const uint32_t lag : {0u, 20u, 60u}) {
        for (uint32_t offset = 1000; offset <= 2000; offset += 50) {
            ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
            Pump();
            ASSERT_TRUE(FakeWm_IsAod());
            const uint32_t begun = Now();
            ASSERT_EQ(DueIn(dim_), 1500);
            RunTo(begun + offset - lag);
            StallTo(begun + offset);
            ASSERT_EQ(Qxsys_AppIdle_TouchEvent(), kqx_ok);
            StallTo(begun + offset + lag);
            Pump();
            RunTo(begun + offset + 200);
            EXPECT_FALSE(FakeWm_IsAod()) << "touch " << offset << " ms into always-on, handled " << lag << " ms late";
            EXPECT_TRUE(Qxpub_Display_IsOn()) << offset << " ms, " << lag << " ms late";
            EXPECT_EQ(DueIn(dim_), 8000 - 200 + lag) << "the inactivity timeout runs from the touch's handling";
        }
    }
}

// Kept on by an application, the display still enters always-on mode when it
// is asked off; once a touch wakes it, nothing dims it or takes it back.
TEST_F(IdlePolicy, ATouchOutOfAlwaysOnWhileKeptOnStaysAwake) {
    EnableAodSetting();
    ASSERT_EQ(Qxpub_Display_OverrideTimeout(true), kqx_ok);
    Pump();
    ASSERT_EQ(Qxsys_AppIdle_EnableDisplay(false), kqx_ok);
    Pump();
    ASSERT_TRUE(FakeWm_IsAod());
    RunTo(Now() + 1000);
    ASSERT_EQ(Qxsys_AppIdle_TouchEvent(), kqx_ok);
    Pump();
    RunTo(Now() + 60000);
    EXPECT_FALSE(FakeWm_IsAod());
    EXPECT_TRUE(Qxpub_Display_IsOn());
    EXPECT_EQ(DueIn(dim_), -1);
}

TEST_F(IdlePolicy, TheAlwaysOnSettingCountsOnlyOnceTheSystemIsUp) {
    const uint32_t aod[10] = {1, 0, 1, 1, 5, 3, 0, 82800, 25200, 1};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
    Pump();
    ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
    Pump();
    EXPECT_FALSE(FakeWm_IsAod());
    EXPECT_FALSE(Qxpub_Display_IsOn());
}

TEST_F(IdlePolicy, WristUpInSleepModeOnlyPostsTheWakeNotice) {
    SetSleepMode(1);
    ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
    Pump();
    ASSERT_FALSE(Qxpub_Display_IsOn());
    ASSERT_EQ(Qxsys_AppIdle_WristUp(), kqx_ok);
    Pump();
    EXPECT_FALSE(Qxpub_Display_IsOn());
    EXPECT_EQ(WakeNotices(), std::vector<uint16_t>{QX_APP_IDLE_WAKE_WRIST});
    SetSleepMode(0);
    ASSERT_EQ(Qxsys_AppIdle_WristUp(), kqx_ok);
    Pump();
    EXPECT_TRUE(Qxpub_Display_IsOn());
}

TEST_F(IdlePolicy, KeepingTheDisplayOnStopsTheTimersAndWristDown) {
    ASSERT_EQ(Qxpub_Display_OverrideTimeout(true), kqx_ok);
    EXPECT_TRUE(Qxpub_Display_IsStayOn());
    Pump();
    EXPECT_EQ(DueIn(dim_), -1);
    EXPECT_EQ(DueIn(off_), -1);
    ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(service_).empty()) << "not even posted";
    RunTo(60000);
    EXPECT_TRUE(Qxpub_Display_IsOn());
    ASSERT_EQ(Qxpub_Display_OverrideTimeout(false), kqx_ok);
    Pump();
    EXPECT_FALSE(Qxpub_Display_IsStayOn());
    EXPECT_EQ(DueIn(dim_), 8000);
    EXPECT_EQ(DueIn(off_), 17900);
    ASSERT_EQ(Qxsys_AppIdle_ModifyTimeout(true, 15000), kqx_ok);
    Pump();
    EXPECT_EQ(DueIn(dim_), 15000);
    EXPECT_EQ(DueIn(off_), 24900);
}

TEST_F(IdlePolicy, AChangedBacklightDelayIsPickedUp) {
    const uint16_t delay = 20000;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight_delay, &delay, 2), kqx_ok);
    Pump();
    EXPECT_EQ(DueIn(dim_), 20000);
    EXPECT_EQ(Qxsys_AppIdle_UpdateBacklightDelay(), 20000u);
    RunTo(19999);
    EXPECT_TRUE(Qxpub_Display_IsOn());
    RunTo(20000);
    EXPECT_FALSE(Qxpub_Display_IsOn());
}

TEST_F(IdlePolicy, APalmTurnsTheDisplayOffWithReasonFour) {
    ASSERT_EQ(Qxsys_AppIdle_LargeObjectDetected(), kqx_ok);
    Qxsys_AppIdle_HandleAppIdleMsg(kqx_app_idle_msg_event, QxTest_Drain(service_).at(0).As<uint32_t>());
    std::vector<QxTestMsg> asked = QxTest_Drain(Qx_ServiceDisplay_GetQueue());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].subtype, kqx_display_req_off_reason4);
    EXPECT_EQ(DueIn(off_), -1);
    EXPECT_EQ(DueIn(dim_), 8000) << "left as it was";
}

TEST_F(IdlePolicy, UnknownEventsAreRecordedAndStillRestartTheTimers) {
    for (uint32_t event : {0u, 16u}) {
        RunTo(Now() + 3000);
        Qxsys_AppIdle_HandleAppIdleMsg(kqx_app_idle_msg_event, event);
        EXPECT_EQ(DueIn(dim_), 8000) << event;
        EXPECT_EQ(DueIn(off_), 17900) << event;
    }
    Qxsys_AppIdle_HandleAppIdleMsg(99, 0);
    EXPECT_TRUE(Qxpub_Display_IsOn());
}

}  // namespace

namespace {

// Start-up reports the system up once all stages are marked, and the service
// thread, which marks none, may set the policy up only after that.
class IdlePolicySystemUpFirst : public IdlePolicy {
protected:
    void SetUp() override {
        Qxsys_AppIdle_SystemUp();
        IdlePolicy::SetUp();
    }
};

TEST_F(IdlePolicySystemUpFirst, AReportBeforeTheSetUpStillAllowsAlwaysOn) {
    const uint32_t aod[10] = {1, 0, 1, 1, 5, 3, 0, 82800, 25200, 1};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
    Pump();
    ASSERT_EQ(Qxsys_AppIdle_WristDown(), kqx_ok);
    Pump();
    EXPECT_TRUE(FakeWm_IsAod());
}

}  // namespace
