// The display service played message by message on the test's thread: the level
// applied to the backlight from settings and applications, display on and off
// through the window manager (without "DISPSVC" held), clients and their notices.
#include "qx_private/qx_service/qx_service_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_display_brightness_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_wm.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_settings.h"

namespace {

// Starts the service afresh for each test and plays its messages by hand, so a request takes
// effect only when the test calls Deliver or passes the message on itself.
class DisplayService : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(1800000000, 0);
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        QxSystemSettings_ResetForTest();  // the settings of a watch fresh from the factory
        QxTestSettings_ServiceQueue();
        QxTestSettings_DeliverChanges();  // nothing an earlier test queued reaches this one
        FakeWm_Install();
        // The static is initialised in the first SetUp of the process only; should that Init fail,
        // the assertion below fails in every later test as well.
        static const bool table_made = Qx_ServiceDisplay_Init() == kqx_ok;  // once, as main does
        ASSERT_TRUE(table_made);
        Qx_ServiceDisplay_Setup();
        Qx_ServiceDisplay_Start();
        // Handles what the start queued, so that a test begins with an empty request queue and the
        // start level applied.
        Deliver();
    }
    void TearDown() override {
        // The reset comes before the deletions, so it still finds the client queues alive.
        Qx_ServiceDisplay_ResetForTest();
        for (tQxVosMsgQueueHandle queue : queues_) {
            Qx_Vos_MsgQueueDelete(queue);
        }
        FakeWm_Uninstall();
        FakeClock_Uninstall();
    }
    // A client queue the test owns, deleted when it ends.
    tQxVosMsgQueueHandle Queue(const char* name) {
        const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, 8, 4);
        // A failed creation is returned to the test but not recorded, so TearDown deletes valid
        // handles only.
        if (queue > 0) {
            queues_.push_back(queue);
        }
        return queue;
    }
    std::vector<tQxVosMsgQueueHandle> queues_;
    // Plays the "Display" thread: every queued request, and the settings changes
    // the service thread would fan out.
    void Deliver() {
        // Handling a message or a settings change may queue another request, so rounds repeat
        // until the queue is found empty. The limit of 10 keeps requests that go on queueing
        // others from looping forever.
        for (int round = 0; round < 10; ++round) {
            QxTestSettings_DeliverChanges();
            std::vector<QxTestMsg> msgs = QxTest_Drain(Qx_ServiceDisplay_GetQueue());
            if (msgs.empty()) {
                return;
            }
            for (const QxTestMsg& m : msgs) {
                Qx_ServiceDisplay_HandleMsg(m.type, m.subtype, m.payload.data(), m.payload.size());
            }
        }
    }
    void SetBacklight(uint32_t value) {
        // A failed assertion in this helper leaves the helper alone; the calling test goes on.
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_backlight, &value, 4), kqx_ok);
        Deliver();
    }
};

// The settings 0, 1, 2 and 3 stand for the levels 40, 1, 40 and 100. Setting 3 with application
// level 50 gives max(100, 50) = 100, setting 1 with 50 gives 50, and setting 2 with 0 stays at 40.
TEST_F(DisplayService, TheLargerOfTheApplicationAndTheSettingLevelWins) {
    EXPECT_EQ(Qx_DisplaySim_GetBrightness(), 40) << "normal at start";
    struct Case {
        uint32_t backlight;
        uint8_t app;  // 255: none
        uint8_t applied;
    } cases[] = {
        {0, 255, 40}, {1, 255, 1}, {2, 255, 40}, {3, 255, 100}, {3, 50, 100}, {1, 50, 50}, {2, 0, 40}, {1, 0, 1},
    };
    for (const Case& c : cases) {
        SetBacklight(c.backlight);
        ASSERT_EQ(Qxpub_Backlight_SetBrightness(c.app), kqx_ok);
        Deliver();
        EXPECT_EQ(Qx_DisplaySim_GetBrightness(), c.applied) << c.backlight << " with " << int(c.app);
    }
    SetBacklight(1);
    ASSERT_EQ(Qxpub_Backlight_SetBrightness(50), kqx_ok);
    Deliver();
    // Drops the application's 50, so the level falls back to the 1 of setting 1.
    Qx_ServiceDisplay_AppExitCallback(nullptr);
    Deliver();
    EXPECT_EQ(Qx_DisplaySim_GetBrightness(), 1) << "the application's level ends with it";
    // Levels 0 to 100 are accepted, and 255 withdraws the level; 101 and 254 are the two ends of
    // the refused range between them.
    EXPECT_EQ(Qxpub_Backlight_SetBrightness(101), kqx_object_unavailable);
    EXPECT_EQ(Qxpub_Backlight_SetBrightness(254), kqx_object_unavailable);
    EXPECT_EQ(Qxpub_Backlight_SetBrightness(100), kqx_ok);
    EXPECT_EQ(Qxpub_Backlight_SetBrightness(255), kqx_ok);
}

TEST_F(DisplayService, SleepModeForcesTheLowestLevelOnAnyChange) {
    // Starts from the highest level, 100, so the drop to 1 can come only from sleep mode.
    SetBacklight(3);
    const uint32_t sleep[5] = {1, 0, 0, 0, 0};
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep)), kqx_ok);
    Deliver();
    EXPECT_EQ(Qx_DisplaySim_GetBrightness(), 1);
    // A setting unrelated to the light also makes the service look at its settings again; that
    // must not bring back the 100 of the backlight setting.
    const uint32_t chatter = 0;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_chatter, &chatter, 4), kqx_ok);
    Deliver();
    EXPECT_EQ(Qx_DisplaySim_GetBrightness(), 1);
    const uint32_t aod[10] = {1, 0, 1, 1, 5, 3, 0, 82800, 25200, 1};
    EXPECT_FALSE(Qxpub_Display_IsAodEnabled());
    // Sleep mode is still on here and does not keep the always-on setting from being reported as
    // enabled.
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_aod_enabled, aod, sizeof(aod)), kqx_ok);
    Deliver();
    EXPECT_TRUE(Qxpub_Display_IsAodEnabled());
}

// Requests are taken from the queue and handed over one at a time, so the test can look at the
// request itself, the window manager calls it causes and the notices that follow. One client is
// started and the other only registered, to tell the two apart.
TEST_F(DisplayService, OnAndOffGoThroughTheWindowManagerOnceAndTellStartedClients) {
    const tQxVosMsgQueueHandle started_q = Queue("client1");
    const tQxVosMsgQueueHandle silent_q = Queue("client2");
    const int32_t started = Qxpub_Display_Register(started_q);
    const int32_t silent = Qxpub_Display_Register(silent_q);
    ASSERT_GT(started, 0);
    ASSERT_GT(silent, 0);
    ASSERT_EQ(Qxpub_Display_Start(started), kqx_ok);

    EXPECT_EQ(Qx_ServiceDisplay_Enable(true, 1), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(Qx_ServiceDisplay_GetQueue()).empty()) << "already on: nothing is asked";
    // Passes an "on" request in directly, bypassing the check in Enable: the handler has to notice
    // for itself that the display is already on.
    Qx_ServiceDisplay_HandleMsg(kqx_msg_display, kqx_display_req_on, nullptr, 0);
    EXPECT_EQ(FakeWm_Calls().display_on, 0u);
    EXPECT_TRUE(QxTest_Drain(started_q).empty()) << "no notice when nothing changed";

    // Enable only queues the request. The reason shows both in the subtype and in the 4-byte
    // payload, and the display goes off when the message is handled.
    ASSERT_EQ(Qx_ServiceDisplay_Enable(false, 4), kqx_ok);
    std::vector<QxTestMsg> asked = QxTest_Drain(Qx_ServiceDisplay_GetQueue());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].subtype, kqx_display_req_off_reason4);
    EXPECT_EQ(asked[0].As<uint32_t>(), 4u);
    Qx_ServiceDisplay_HandleMsg(asked[0].type, asked[0].subtype, asked[0].payload.data(), 4);
    EXPECT_FALSE(Qxpub_Display_IsOn());
    EXPECT_EQ(FakeWm_Calls().display_off, 1u);
    std::vector<QxTestMsg> notices = QxTest_Drain(started_q);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, kqx_msg_display);
    EXPECT_EQ(notices[0].subtype, kqx_display_notice_state);
    EXPECT_TRUE(QxTest_Drain(silent_q).empty()) << "a client that did not start hears nothing";
    // Status 15 means that the call does not fit the display's present state, here that it is off.
    EXPECT_EQ(Qxpub_Display_SetMode(1), QxStatus(15)) << "no mode while off";
    EXPECT_EQ(Qx_ServiceDisplay_SetDimmed(true), QxStatus(15));

    ASSERT_EQ(Qx_ServiceDisplay_Enable(true, QX_DISPLAY_REASON_AOD), kqx_ok);
    Deliver();
    EXPECT_TRUE(Qxpub_Display_IsOn());
    EXPECT_EQ(FakeWm_Calls().enter_aod, 1u) << "reason 5 turns the display on into always-on mode";
    // Still 0 for the whole test: the first "on" changed nothing, and this one went through
    // enter_aod instead.
    EXPECT_EQ(FakeWm_Calls().display_on, 0u);
    EXPECT_EQ(QxTest_Drain(started_q).size(), 1u);
    // The display is on again, so this refusal is about the value 3 and not about the state.
    EXPECT_EQ(Qxpub_Display_SetMode(3), kqx_invalid_param);

    ASSERT_EQ(Qxpub_Display_Unregister(started), kqx_ok);
    // An unregistered handle is dead: neither starting it nor unregistering it again finds a
    // client.
    EXPECT_EQ(Qxpub_Display_Start(started), kqx_object_unavailable);
    EXPECT_EQ(Qxpub_Display_Unregister(started), kqx_object_unavailable);
}

// A positive result is a client handle, -1 refuses an invalid queue and 0 says that no slot is
// left. The same queue may hold several slots, so one queue is enough to fill all three.
TEST_F(DisplayService, ThreeClientsAtMost) {
    const tQxVosMsgQueueHandle q = Queue("clients");
    EXPECT_EQ(Qxpub_Display_Register(0), -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(Qxpub_Display_Register(q), 0) << i;
    }
    EXPECT_EQ(Qxpub_Display_Register(q), 0);
}

// Asks for "DISPSVC" from another thread while the window manager turns the
// display off: it must be free, since windows may query the display meanwhile.
std::atomic<int32_t> g_client{0};
std::atomic<bool> g_lock_was_free{false};
// Runs inside the fake window manager's off call. The question must come from a second thread,
// because this one is the thread handling the request. Qxpub_Display_Start needs the lock, so an
// answer within 10 s shows that it was free; a timeout stores false.
void ProbeLock() {
    std::packaged_task<eQxStatus()> task([] { return Qxpub_Display_Start(g_client.load()); });
    std::future<eQxStatus> done = task.get_future();
    std::thread probe(std::move(task));
    g_lock_was_free.store(done.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    probe.join();
}

TEST_F(DisplayService, TheServiceLockIsFreeWhileTheWindowManagerSwitchesOff) {
    const tQxVosMsgQueueHandle q = Queue("client");
    g_client.store(Qxpub_Display_Register(q));
    ASSERT_GT(g_client.load(), 0);
    // Both ways of switching off have to release the lock around the window manager call.
    for (uint16_t request : {kqx_display_req_off, kqx_display_req_driver_off}) {
        // The first pass leaves the display off, and an "off" request would then have nothing to
        // switch.
        if (!Qxpub_Display_IsOn()) {
            Qx_ServiceDisplay_HandleMsg(kqx_msg_display, kqx_display_req_on, nullptr, 0);
        }
        // Cleared for each pass, so a true left by the first request cannot pass for the second;
        // the hook is armed again for the same reason, as it serves one call.
        g_lock_was_free.store(false);
        FakeWm_OnNextDisplayOff(ProbeLock);
        Qx_ServiceDisplay_HandleMsg(kqx_msg_display, request, nullptr, 0);
        EXPECT_TRUE(g_lock_was_free.load()) << "request " << request;
        EXPECT_FALSE(Qxpub_Display_IsOn());
    }
}

// Tries an unknown timer, an unknown display request and a message type meant for another service;
// none may change the display state, the level or the window manager's call count.
TEST_F(DisplayService, UnknownRequestsAndTimersAreIgnored) {
    const uint8_t level = Qx_DisplaySim_GetBrightness();
    Qx_ServiceDisplay_HandleMsg(kqx_msg_timer, 6, nullptr, 0);
    Qx_ServiceDisplay_HandleMsg(kqx_msg_display, 7, nullptr, 0);
    Qx_ServiceDisplay_HandleMsg(kqx_msg_button, 0, nullptr, 0);
    EXPECT_TRUE(Qxpub_Display_IsOn());
    EXPECT_EQ(Qx_DisplaySim_GetBrightness(), level);
    EXPECT_EQ(FakeWm_Calls().display_off, 0u);
}

TEST_F(DisplayService, AmbientLightIsSampledOnceAfterTheDisplayComesBack) {
    // Starts at 1, so the 0 read below proves that the call wrote the value.
    uint32_t lux = 1;
    ASSERT_EQ(Qxpub_Display_GetAmbientLux(&lux), kqx_ok);
    EXPECT_EQ(lux, 0u) << "no sample while the panel has none ready";
    // One off and on cycle makes the service take a sample; the simulated panel then reads 200.
    Qx_ServiceDisplay_HandleMsg(kqx_msg_display, kqx_display_req_off, nullptr, 0);
    Qx_ServiceDisplay_HandleMsg(kqx_msg_display, kqx_display_req_on, nullptr, 0);
    ASSERT_EQ(Qxpub_Display_GetAmbientLux(&lux), kqx_ok);
    EXPECT_EQ(lux, 200u);
    uint8_t level = 0;
    ASSERT_EQ(Qxpub_Display_GetAmbientLevel(&level), kqx_ok);
    EXPECT_EQ(level, 0) << "25 / 128 rounds to 0";
    EXPECT_EQ(Qxpub_Display_GetAmbientLevel(nullptr), kqx_object_unavailable);
}

}  // namespace
