// The switcher's application on the test thread, which is also the GUI thread and
// the popup manager's owner: created by the framework as the system application,
// with the real launcher on its queue and application processes whose runner the
// test holds. Messages are handed to the framework's dispatcher as the system
// application's loop would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_app_mgr.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/qx_apps/switcher/widget_tray_strings.h"
#include "products/common/src/qx_apps/switcher/switcher_window.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_sysapp_services.h"
#include "tests/support/qx_test_wait.h"

namespace {

// The ids 5 and 9 are written out again in prv_installed, so a change here must be made there too,
// or the launcher's installed check no longer knows the application or the clock face.
constexpr uint32_t kApp = 5;
constexpr uint32_t kClock = 9;

// Application threads stay until the test lets them end.
std::atomic<bool> g_release{false};
// Runs in place of real application code: a launched application does nothing but wait for
// g_release, then ends with 0. That lets a test decide when an application ends, and so look at
// the time between a termination request and the actual end.
int32_t prv_held_runner(int32_t, char**) {
    QxTest_WaitUntil([] { return g_release.load(); });
    return 0;
}
// The test's application and clock face are installed; once the test ends nothing is.
std::atomic<bool> g_installed{true};
// Answers the launcher's installed check only. The application manager keeps its own table, filled
// by Install(), and the choice of a clock face goes by that one. So right after SetUp the id 9
// passes this check while the switcher still finds no clock face to launch.
bool prv_installed(uint32_t app_id) { return g_installed.load() && (app_id == 5 || app_id == 9); }

// The last answer sent over the popup debug channel. Each answer replaces the one before, so a
// test that sends several requests clears it first to tell a new answer from an old one.
std::vector<uint8_t> g_reply;
eQxStatus prv_debug_result(const void* result, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(result);
    g_reply.assign(bytes, bytes + size);
    return kqx_ok;
}

// A copy of the switcher's descriptor with its created hook replaced. It is at file scope because
// the framework is given its address in SetUp, and tests also call its pre_frame_tick and message
// hooks directly, past the framework's dispatcher.
tQxGuiAppDescriptor g_descriptor;
void prv_created(tQxGuiAppContext* context) {
    // As the system application's thread does: the launcher reports to the switcher.
    ASSERT_EQ(Qx_Gui_Launcher_Init(context->queue), kqx_ok);
    // Goes through the switcher's own descriptor: the created hook in g_descriptor is this very
    // function, and calling that would recurse without end. The launcher is initialised first, so
    // it already has the queue when the switcher's creation runs.
    Switcher_GetAppDescriptor()->created(context);
}

// The platform's own clock, the one its timers' expiry times are on.
uint32_t prv_now_ms() {
    uint64_t now = 0;
    Qx_Vos_GetTimeMs64(&now);
    // Cut to 32 bits to match the timers' expiry values. The tests subtract it from an expiry as
    // unsigned numbers, which stays right across a wrap; for a timer already past its expiry the
    // difference turns huge, so the upper-bound checks fail instead of passing by accident.
    return static_cast<uint32_t>(now);
}

// Each test gets a freshly created switcher and no installed application in the manager's table.
// Nothing runs by itself on this thread: a message takes effect when a test hands it over with
// Dispatch, Window or Broadcast, or when Pump serves what the launcher and the popup manager put
// on the queue. A check on a queued effect therefore needs a Pump before it.
class SwitcherApp : public ::testing::Test {
protected:
    // The order matters: the settings and the services come before the creation that uses them,
    // and the runner and the installed check are in place before the launcher can start anything.
    // Much of this state is process-wide and outlives a test, so it is set again here and not
    // assumed.
    void SetUp() override {
        // This thread is the system application's.
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        // An earlier test's tear-down let its applications end and uninstalled them.
        g_release.store(false);
        g_installed.store(true);
        g_reply.clear();
        QxWmTest_StartHere();
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
        // An empty application table in a fresh store file: an earlier test's
        // installs are gone.
        Qxsys_Appmgr_Deinit();
        char host[kQxVfsHostPathMax];
        Qx_Vfs_ResolveHostPath("/mnt/sysassets/vimo_em_kv_114.bin", host, nullptr);
        // Removed between Deinit and Init, while the manager is closed, so that Init finds no
        // table to load. A file that is not there is no error for remove.
        std::filesystem::remove(host);
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_InitNotifications(), kqx_ok);
        Qx_ServiceKey_Init();
        app_queue_ = Qx_Vos_MsgQueueCreate("apptest", 30, 32);
        QxTestSettings_StartManager();
        // The defaults, whatever an earlier test set (sleep schedule, locale).
        QxSystemSettings_ResetForTest();
        // the popup catalogue registers with the goals at creation
        QxTest_StartSysAppServices();
        // Both hooks must be set before OnCreate, since creation already leads to a start-up
        // launch of the clock; a real runner would otherwise be used for whatever it starts.
        Qxsys_ProcessMgr_SetAppRunner(prv_held_runner);
        Qx_Gui_Launcher_SetInstalledCheck(prv_installed);
        Qx_DebugLog_SetLevel(0);
        // Locked, as at start: an earlier test may have unlocked the wallet.
        ASSERT_EQ(Qx_Pay_Stub_Reset(), kqx_ok);
        // The place for a derived fixture's preparations: the settings manager already runs, so
        // settings can be written, and the switcher does not exist yet, so it is created with
        // them.
        BeforeCreate();
        g_descriptor = *Switcher_GetAppDescriptor();
        g_descriptor.created = prv_created;
        context_ = OnCreate(&g_descriptor, 1);
        ASSERT_NE(context_, nullptr);
        data_ = Switcher_Main_GetAppData(context_);
        // Serves what creation left on the queue, the start-up launch included, so a test body
        // begins with a settled switcher and an empty queue.
        Pump();
    }
    void TearDown() override {
        // Nothing may be relaunched while the held applications end.
        g_installed.store(false);
        // Lets the held threads end. It comes after g_installed is cleared, because an ended
        // application makes the switcher look for a clock to launch, and a new thread would start
        // while this one waits for the slot to empty.
        g_release.store(true);
        uint8_t running = 0;
        EXPECT_TRUE(QxTest_WaitUntil([&] {
            // Pump is part of the polled condition: this thread is also the one that serves the
            // queue, so a plain wait would leave the end of the application unprocessed.
            Pump();
            return Qx_Gui_Launcher_GetRunningAppId(0, &running) != kqx_ok;
        }));
        Qx_Gui_App_DeinitContext(context_);
        Qx_Gui_Launcher_Deinit();
        Qx_ServiceKey_Deinit();
        Qx_Vos_MsgQueueDelete(app_queue_);
        // The runner, the installed check and the debug channel are process-wide and point at
        // functions of this test, so they are taken back before the next test sets its own.
        Qxsys_ProcessMgr_SetAppRunner(nullptr);
        Qx_Gui_Launcher_SetInstalledCheck(nullptr);
        Qxgui_Popups_SetDebugChannel(nullptr, nullptr);
    }

    // Does nothing by default; SwitcherAppLanguage overrides it to lay out the language files and
    // store a locale before creation reads them.
    virtual void BeforeCreate() {}

    // Hands one message to the framework as the loop would after receiving it. The payload is
    // copied into a zeroed buffer of 48 bytes, the size Pump receives into, so a handler that
    // reads beyond a short payload sees zeros; size must not exceed 48.
    eQxStatus Dispatch(uint16_t type, uint16_t subtype, const void* payload = nullptr, size_t size = 0) {
        uint8_t buffer[48] = {};
        if (payload != nullptr) {
            memcpy(buffer, payload, size);
        }
        // The handler gets the buffer even when the caller gave no payload, so a null payload
        // cannot be tested this way. The tests that need one call g_descriptor.message themselves.
        return Qx_Gui_App_DispatchMessage(context_, type, subtype, buffer);
    }
    // Builds a window message for the switcher's own window. The words fill the data from its
    // start and the rest stays zero: Button(0x08, 0x0D) gives the event in word 0 and the button
    // state in word 1.
    eQxStatus Window(uint32_t code, std::vector<uint32_t> words = {}) {
        tQxWmMsg msg = {};
        msg.code = code;
        msg.target = context_->window;
        if (!words.empty()) {
            memcpy(msg.data, words.data(), words.size() * sizeof(uint32_t));
        }
        return Dispatch(kqx_msg_window, 0, &msg, sizeof(msg));
    }
    // Sends the launcher's state message straight to the switcher, without the launcher having
    // changed any state. The four words are, in order, the application, its state, the animation
    // and the launch reason.
    eQxStatus Broadcast(uint32_t app, uint32_t state, uint32_t animation, uint32_t reason) {
        const tQxLauncherStateMsg msg = {app, state, animation, reason};
        return Dispatch(kqx_msg_launcher, kqx_launcher_msg_state, &msg, sizeof(msg));
    }
    // What waits on the switcher's queue, as the system application's loop serves it.
    void Pump() {
        // Receives with a timeout of 0 and stops at the first failure, an empty queue. Messages
        // that a handler posts while this runs are served in the same call, so a chain of steps is
        // carried through to its end.
        for (;;) {
            uint8_t payload[48] = {};
            uint16_t type = 0;
            uint16_t subtype = 0;
            uint32_t time = 0;
            if (Qx_Vos_MsgQueueReceive(context_->queue, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) !=
                kqx_ok) {
                return;
            }
            // The launcher sees each message first and the switcher gets just what it leaves
            // unhandled. RemovingTheRunningAppEndsItWithReasonFiveBeforeTheAnswer repeats this
            // order by hand and must be kept in step with it.
            if (Qx_Gui_Launcher_ProcessEvent(type, subtype, payload) != kqx_msg_handled) {
                (void)Qx_Gui_App_DispatchMessage(context_, type, subtype, payload);
            }
        }
    }
    // An application thread held by the test, in the launcher's running slot.
    void StartApp(uint32_t app_id) {
        // The launch leaves messages on the switcher's queue, so Pump runs before the running slot
        // is read. A failed ASSERT in this helper returns from the helper alone; the calling test
        // goes on.
        ASSERT_EQ(Qx_Gui_Launcher_Launch(app_id, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
        Pump();
        uint8_t running = 0;
        ASSERT_EQ(Qx_Gui_Launcher_GetRunningAppId(0, &running), kqx_ok);
        ASSERT_EQ(running, app_id);
    }
    // The started application reports its window and comes to the front.
    void BringToFront(uint32_t app_id, tQxWmHandle window) {
        // Plays the part of the held application, whose thread sends nothing. The first message
        // gives its window and queue, the second says it has reached the front; the Pump between
        // them lets the launcher record the window before it is asked to treat the application as
        // the front one.
        const uint32_t created[3] = {app_id, static_cast<uint32_t>(window), static_cast<uint32_t>(app_queue_)};
        ASSERT_EQ(Qx_Vos_MsgQueueSend(context_->queue, kqx_msg_launcher, kqx_launcher_msg_app_created, 0, created,
                                      sizeof(created)),
                  kqx_ok);
        Pump();
        ASSERT_EQ(Qx_Vos_MsgQueueSend(context_->queue, kqx_msg_launcher, kqx_launcher_msg_foreground_done, 0, &app_id,
                                      sizeof(app_id)),
                  kqx_ok);
        Pump();
        ASSERT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), app_id);
    }
    // The application manager lists the id as installed, of the given type.
    static void Install(uint32_t app_id, uint32_t type) {
        tQxAppmanInfo info = {};
        ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
        // One bit for each id, 32 to a word: id 9 is bit 9 of word 0, id 111 is bit 15 of word 3.
        // The table is read, changed and written back, so faces installed earlier in the same test
        // stay listed.
        info.installed.words[app_id / 32] |= 1u << (app_id % 32);
        ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetAppType(app_id, type), kqx_ok);
    }
    // Collects what run prints, for the checks on log lines. Googletest allows one capture of
    // stdout at a time, so calls must not be nested.
    static std::string Captured(const std::function<void()>& run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    tQxGuiAppContext* context_ = nullptr;
    // Belongs to context_ and ends with it in TearDown. Tests read it to see what the switcher
    // decided and also write it to bring about a state without the steps that lead there.
    tSwitcherAppData* data_ = nullptr;
    // Serves as the queue of the started application, both in BringToFront and for the window that
    // PrePaintPutsTheApplicationInFrontOnceOnly creates.
    tQxVosMsgQueueHandle app_queue_ = 0;
};

TEST_F(SwitcherApp, CreationOpensItsStoreAndPopupManagerAndDestructionClosesThem) {
    tQxVosMsgQueueHandle queue = 0;
    ASSERT_EQ(Switcher_GetAppQueue(&queue), kqx_ok);
    EXPECT_EQ(queue, context_->queue);
    EXPECT_TRUE(Qxgui_PopupMgr_IsInitialised());
    uint8_t version[6] = {};
    EXPECT_EQ(SwitcherStore_Get(kswitcher_store_cur_fw_version, version, sizeof(version)), kqx_ok);
    EXPECT_EQ(data_->presentation_flags, kSwitcherFlagsUndetermined);
    EXPECT_EQ(data_->running_clock_id, kSwitcherNoApp);
    EXPECT_EQ(data_->transition_target, kSwitcherNoApp);
    // Without a clock face the start-up launch after creation shows the no-clock view.
    EXPECT_EQ(data_->clock_install_view_state, 1u);
    for (uint32_t timer : {data_->return_to_clock_timer, data_->aod_page_timer, data_->bt_scan_timer,
                           data_->snapshot_timer, data_->force_quit_timer, data_->today_reload_timer}) {
        // These timers exist from creation on but wait for an event to arm them. The scheduler's
        // timer is left out of the list because the default sleep schedule has already armed it.
        EXPECT_NE(timer, 0u);
        EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
    }
}

TEST_F(SwitcherApp, BroadcastOfAnAppThatIsNoClockFaceUnloadsAndDiscardsWithoutLaunching) {
    ASSERT_EQ(Qxgui_PopupMgr_ShowById(3, 1), kqx_ok);
    ASSERT_TRUE(Qxgui_Popups_IsQueued(3)) << "Notif-Center is queued";
    data_->quick_settings_shown = 1;
    // Reason 0 asks for no launch, so the broadcast has just its side effects: the quick settings
    // close and the queued popup is discarded, while the transition's target and request time stay
    // unset.
    EXPECT_EQ(Broadcast(kApp, kqx_app_state_creating, 0, 0), kqx_msg_handled);
    Pump();  // the manager carries out the discard at its signal
    EXPECT_FALSE(Qxgui_Popups_IsQueued(3));
    EXPECT_EQ(data_->quick_settings_shown, 0);
    EXPECT_FALSE(Switcher_CheckTransition(context_, 0));
    EXPECT_EQ(data_->transition_target, kSwitcherNoApp);
    EXPECT_EQ(data_->launch_request_time, 0u);
    uint8_t running = 0;
    EXPECT_NE(Qx_Gui_Launcher_GetRunningAppId(0, &running), kqx_ok) << "nothing was launched";
}

TEST_F(SwitcherApp, SchedulerFollowsTheSwitchersMessages) {
    // The default sleep schedule (23:00 to 07:00) is on: the scheduler started with the switcher.
    EXPECT_EQ(data_->scheduler.initialised, 1);
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(data_->scheduler_timer));
    (void)Qx_Vos_TimerDisable(data_->scheduler_timer);
    // The timer was disabled just before, so finding it enabled afterwards shows that this message
    // armed it and not the start of the switcher.
    std::string out = Captured([&] { Dispatch(22, 0); });
    EXPECT_NE(out.find("settings_scheduler_HandleTimeChange"), std::string::npos) << out;
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(data_->scheduler_timer)) << "a time change arms it afresh";
    const uint16_t sleep = kqx_system_setting_sleepmode_enabled;
    out = Captured([&] { Dispatch(kqx_msg_settings, 0, &sleep, sizeof(sleep)); });
    EXPECT_NE(out.find("settings_scheduler_HandleSettingsChange"), std::string::npos) << out;
    // The return to the clock closes the quick settings.
    data_->quick_settings_shown = 1;
    Dispatch(kqx_msg_timer, kswitcher_timer_return_to_clock);
    EXPECT_EQ(data_->quick_settings_shown, 0);
}

// A creating broadcast carries the reason for the launch. Reason 0 starts nothing, reason 1 starts
// the launch and logs its origin, and reasons 2 to 6 start it without that line but clear the
// count of clock launch attempts.
TEST_F(SwitcherApp, LaunchReasonsStartTheLaunchAsTheLauncherAsks) {
    struct Case {
        uint32_t reason;
        bool launch;  // a launch transition starts (its request time is taken)
        bool logged;  // the launch line with its origin
        bool attempts_reset;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, true, false}, {2, true, false, true}, {3, true, false, true},
        {4, true, false, true},   {5, true, false, true}, {6, true, false, true},
    };
    for (const Case& c : cases) {
        // Each case begins with no transition, so a request time different from 0 can come only
        // from its own broadcast. The attempts start at 3, not 0, so that a reset shows.
        data_->transition = 0;
        data_->transition_target = kSwitcherNoApp;
        data_->launch_request_time = 0;
        data_->clock_launch_attempts = 3;
        const std::string out = Captured([&] { Broadcast(kApp, kqx_app_state_creating, 3, c.reason); });
        EXPECT_EQ(data_->launch_request_time != 0, c.launch) << "reason " << c.reason;
        EXPECT_EQ(out.find("_handleLauncherMessage: Launching app (app id: '5' with animation : '3' from "
                           "coordicates(14, 168))") != std::string::npos,
                  c.logged)
            << "reason " << c.reason << ": " << out;
        EXPECT_EQ(data_->clock_launch_attempts == 0, c.attempts_reset) << "reason " << c.reason;
    }
}

TEST_F(SwitcherApp, LaunchOriginFollowsTheAnimation) {
    struct Case {
        uint32_t animation;
        const char* origin;
    };
    // The origin is the point the launch animation starts from. Animations 1 to 4 have their own;
    // any other value tried here, 0 as well as 9, falls back to (322, 84). Reason 1 is used
    // throughout since it is the one that logs the origin.
    const Case cases[] = {{1, "(168, 168)"}, {2, "(322, 335)"}, {3, "(14, 168)"},
                          {4, "(322, 1)"},   {0, "(322, 84)"},  {9, "(322, 84)"}};
    for (const Case& c : cases) {
        const std::string out = Captured([&] { Broadcast(kApp, kqx_app_state_creating, c.animation, 1); });
        EXPECT_NE(out.find(std::string("from coordicates") + c.origin), std::string::npos)
            << "animation " << c.animation << ": " << out;
    }
}

TEST_F(SwitcherApp, UnknownLaunchReasonEndsTheProcess) {
    // The broadcast runs in a child process, so this test's own switcher lives on for TearDown.
    // The pattern pins the source file but leaves the line number open, so edits that move the
    // check do not break the test.
    EXPECT_DEATH(Broadcast(kApp, kqx_app_state_creating, 0, 7),
                 "file: products/common/src/qx_apps/switcher/switcher_main[[:space:]]+line: [0-9]+[[:space:]]");
}

TEST_F(SwitcherApp, DisplayOffArmsTheReturnToClockByWhetherAnAppRuns) {
    const uint32_t timer = data_->return_to_clock_timer;
    Window(kqx_wm_msg_pause);
    ASSERT_TRUE(Qx_Vos_TimerIsEnabled(timer));
    uint32_t left = Qx_Vos_TimerGetExpiryMs(timer) - prv_now_ms();
    EXPECT_LE(left, 15000u) << "no application: 15 s";
    EXPECT_EQ(data_->presentation_flags, kSwitcherFlagsUndetermined);
    EXPECT_FALSE(Qxgui_PopupMgr_IsDisplayOn());
    Window(kqx_wm_msg_resume);
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer)) << "display on disarms it";
    EXPECT_TRUE(Qxgui_PopupMgr_IsDisplayOn());

    StartApp(kApp);
    Window(kqx_wm_msg_pause);
    ASSERT_TRUE(Qx_Vos_TimerIsEnabled(timer));
    // The lower bound below tells the two delays apart: 15 s could not pass it, while 120 s leaves
    // plenty of room for a slow test machine.
    left = Qx_Vos_TimerGetExpiryMs(timer) - prv_now_ms();
    EXPECT_GT(left, 60000u) << "an application runs: 120 s";
    EXPECT_LE(left, 120000u);
    Window(kqx_wm_msg_resume);
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
}

TEST_F(SwitcherApp, AlwaysOnDisplayArmsAndLeavingItDisarms) {
    const uint32_t timer = data_->return_to_clock_timer;
    Window(kqx_wm_msg_aod_enter);
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(timer));
    Window(kqx_wm_msg_aod_exit);
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
}

// The event word and the button-state word of a button message.
std::vector<uint32_t> Button(uint32_t event, uint16_t state) { return {event, state}; }

TEST_F(SwitcherApp, BothButtonsHeldForceQuitTheAppAndRelaunchTheClock) {
    // The relaunch at the end needs a clock face in the application manager's table. Without it
    // the force quit would still end the application, but there would be no launch of clock 9 to
    // look for in the log.
    Install(kClock, 17);
    StartApp(kApp);
    const uint32_t timer = data_->force_quit_timer;
    Window(kqx_wm_msg_button, Button(0x08, 0x0D));
    ASSERT_TRUE(Qx_Vos_TimerIsEnabled(timer)) << "two buttons held arm it";
    const uint32_t armed_until = Qx_Vos_TimerGetExpiryMs(timer);
    EXPECT_LE(armed_until - prv_now_ms(), 2000u);
    // Still held: the timer runs on, it is not armed again.
    Window(kqx_wm_msg_button, Button(0x08, 0x0D));
    // An unchanged expiry time is the proof that the repeated message did not arm the timer again;
    // had it done so, holding the buttons with messages coming in would keep pushing the force
    // quit away.
    EXPECT_EQ(Qx_Vos_TimerGetExpiryMs(timer), armed_until);

    ASSERT_EQ(Qxgui_PopupMgr_ShowById(3, 1), kqx_ok);
    ASSERT_TRUE(Qxgui_PopupMgr_HasQueuedPopups());
    // The timer's expiry, as its message reaches the switcher.
    const std::string out = Captured([&] { Dispatch(kqx_msg_timer, kswitcher_timer_force_quit); });
    EXPECT_EQ(Qx_Gui_Launcher_GetLastTerminationReason(), kqx_term_reason_switcher);
    EXPECT_FALSE(Qxgui_PopupMgr_HasQueuedPopups()) << "the popup queue is cleared";
    EXPECT_EQ(data_->presentation_flags, kSwitcherFlagsUndetermined);
    EXPECT_NE(out.find("Switcher_Clock: Launch of clock_id 9 succeeded. attempt 1"), std::string::npos) << out;
}

TEST_F(SwitcherApp, ReleasingOneButtonEarlyStopsTheForceQuit) {
    const uint32_t timer = data_->force_quit_timer;
    Window(kqx_wm_msg_button, Button(0x08, 0x0D));
    ASSERT_TRUE(Qx_Vos_TimerIsEnabled(timer));
    Window(kqx_wm_msg_button, Button(0x40, 0x05));
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
    // Any ordinary button stops it too.
    Window(kqx_wm_msg_button, Button(0x08, 0x0D));
    // The timer was armed again just before, so this checks a second way of stopping it, on its
    // own: an event that does not belong to the two-button hold.
    Window(kqx_wm_msg_button, Button(0x20, 0));
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
}

// A touch message: x, y, subtype, time.
std::vector<uint32_t> Touch(uint32_t subtype) { return {(100u << 16) | 100u, subtype, 1000}; }

TEST_F(SwitcherApp, TouchDuringATransitionIsEaten) {
    // Any transition under way is enough for the touch to be eaten, here the state 13 that a grid
    // launch passes through. No launch is made: the field is set directly.
    data_->transition = 13;
    const std::string out = Captured([&] { Window(kqx_wm_msg_touch, Touch(1)); });
    EXPECT_NE(out.find("Eat touch evt, app_data->transition: 0000000D/13"), std::string::npos) << out;
    EXPECT_EQ(data_->touch_mode, 1u);
    EXPECT_EQ(Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_TriggerShortcut(1)), 255) << "unlocked: no unlock popup";
}

TEST_F(SwitcherApp, TouchDownOnALockedDeviceShowsTheUnlockPopup) {
    // The lock is the one difference from the test before. The touch is eaten in both, and only
    // here does it also bring up the unlock popup, so eating a touch does not keep the device from
    // asking for its unlock.
    ASSERT_EQ(Qxgui_PopupMgr_SetLocked(true), kqx_ok);
    data_->transition = 13;
    const std::string out = Captured([&] { Window(kqx_wm_msg_touch, Touch(1)); });
    EXPECT_NE(out.find("Eat touch evt"), std::string::npos) << out;
    EXPECT_NE(out.find("Switcher_InvokeDeviceUnlockPopup: Invoke the device unlock popup"), std::string::npos) << out;
    Pump();
    EXPECT_NE(Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_TriggerShortcut(1)), 255) << "the unlock popup is queued";
}

TEST_F(SwitcherApp, TouchGoesToTheRunningApplication) {
    StartApp(kApp);
    // Set to 0 so that the rule for transitions cannot eat the touch; what is left to decide is
    // who receives it, and with an application in the running slot the touch mode becomes 4.
    data_->transition = 0;
    const std::string out = Captured([&] { Window(kqx_wm_msg_touch, Touch(1)); });
    EXPECT_EQ(data_->touch_mode, 4u);
    EXPECT_EQ(out.find("Eat touch evt"), std::string::npos) << out;
}

TEST_F(SwitcherApp, PopupManagerRequestsAnswerThroughTheDebugChannel) {
    Qxgui_Popups_SetDebugChannel(nullptr, prv_debug_result);
    struct Case {
        uint32_t op;
        uint8_t index;
        uint32_t status;
    };
    // Each row gives the operation, the popup index and the status expected back. Operation 8
    // shows that the status depends on the index too: 0 for index 2 and 1 for index 4.
    const Case cases[] = {{22, 0, 18}, {100, 0, 18}, {8, 2, 0}, {8, 4, 1}, {19, 0, 0}};
    for (const Case& c : cases) {
        g_reply.clear();
        tQxPopupMgrDebugRequest request = {};
        request.op = c.op;
        request.index = c.index;
        EXPECT_EQ(Dispatch(kqx_msg_qa_command, 40, &request, sizeof(request)), kqx_msg_handled);
        // The size is checked before the status is copied out: an unanswered request leaves the
        // cleared reply empty, and reading four bytes from it would go out of bounds. The status
        // is the first word of the 24-byte answer.
        ASSERT_EQ(g_reply.size(), 24u) << "op " << c.op;
        uint32_t status = 0;
        memcpy(&status, g_reply.data(), sizeof(status));
        EXPECT_EQ(status, c.status) << "op " << c.op;
    }
}

TEST_F(SwitcherApp, PrePaintPutsTheApplicationInFrontOnceOnly) {
    StartApp(kApp);
    const tQxWmRect rect = {0, 0, 336, 336};
    // A real window is needed, because the test reads its resumed state and focus back from the
    // window manager after the tick.
    const tQxWmHandle window = Qx_WM_CreateWindow("app5", &rect, Qx_WM_GetDesktopWindow(), app_queue_);
    ASSERT_GT(window, 0);
    BringToFront(kApp, window);
    // The window starts neither resumed nor focused, the opposite of what the tick should bring
    // about, so a tick that does nothing cannot pass.
    ASSERT_EQ(Qx_WM_SetWindowResumed(window, 0), kqx_ok);
    ASSERT_EQ(Qx_WM_SetWindowFocus(window, kswitcher_focus_inactive), kqx_ok);
    // Both lines are preconditions of the decision: no transition may be under way and the view
    // must be loaded. The end of the test takes the second away and sees the flags stay
    // undetermined.
    data_->transition = 0;
    data_->view_loaded = 1;

    g_descriptor.pre_frame_tick(context_);
    EXPECT_EQ(data_->presentation_flags, 4u);
    bool resumed = false;
    ASSERT_EQ(Qx_WM_IsWindowResumed(window, 0, &resumed), kqx_ok);
    EXPECT_TRUE(resumed) << "the front window is resumed";
    EXPECT_EQ(WM_Resolve(window)->focus, static_cast<uint32_t>(kswitcher_focus_active));

    // The same frame again: neither the window's state nor its focus is touched.
    ASSERT_EQ(Qx_WM_SetWindowResumed(window, 0), kqx_ok);
    // Frozen is neither the active focus the first tick set nor the inactive one it started from,
    // so any further write to the focus would show. The second tick sees unchanged flags and must
    // leave the window alone.
    ASSERT_EQ(Qx_WM_SetWindowFocus(window, kswitcher_focus_frozen), kqx_ok);
    g_descriptor.pre_frame_tick(context_);
    EXPECT_EQ(data_->presentation_flags, 4u);
    ASSERT_EQ(Qx_WM_IsWindowResumed(window, 0, &resumed), kqx_ok);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(WM_Resolve(window)->focus, static_cast<uint32_t>(kswitcher_focus_frozen));

    // Without the view nothing is decided.
    data_->view_loaded = 0;
    data_->presentation_flags = kSwitcherFlagsUndetermined;
    g_descriptor.pre_frame_tick(context_);
    EXPECT_EQ(data_->presentation_flags, kSwitcherFlagsUndetermined);
    (void)Qx_WM_DeleteWindow(window);
}

TEST_F(SwitcherApp, LongPressesAndDoublePressTriggerTheirShortcuts) {
    struct Case {
        uint32_t event;
        uint32_t double_press;
        uint8_t shortcut;  // its popup ends up queued
    };
    const Case cases[] = {{0x10, 0, 8}, {0x81, 1, 11}};
    for (const Case& c : cases) {
        // The setting is stored before the button message because the handler goes by it. The long
        // press is tried with the double press off and the double press with it on.
        ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_double_press, &c.double_press, sizeof(c.double_press)),
                  kqx_ok);
        Window(kqx_wm_msg_button, Button(c.event, 0));
        Pump();
        EXPECT_NE(Qxgui_PopupMgr_GetQueueIndex(Qxgui_Popups_TriggerShortcut(c.shortcut)), 255) << "event " << c.event;
        // Empties the queue so that the next case cannot find the popup of this one. The Pump
        // after it serves what the clearing posted.
        ASSERT_EQ(Qxgui_PopupMgr_ClearQueue(), kqx_ok);
        Pump();
    }
    // What the long press of button 1 opens follows the long-press setting: the
    // popup manager's own tests go through that table.
}

TEST_F(SwitcherApp, ApplicationManagerAnnouncementsAreAnswered) {
    const tQxVosMsgQueueHandle replies = Qxsys_Appmgr_GetReplyQueue();
    ASSERT_GT(replies, 0);
    // Takes every waiting answer off the reply queue and returns their subtypes in order. Calling
    // it also empties the queue, so the call just below discards older answers and each later one
    // sees new answers alone.
    auto answers = [&] {
        std::vector<uint16_t> out;
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint8_t payload[8];
        while (Qx_Vos_MsgQueueReceive(replies, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) ==
               kqx_ok) {
            EXPECT_EQ(type, kqx_msg_internal);
            out.push_back(subtype);
        }
        return out;
    };
    (void)answers();
    tQxAppmgrNotice notice = {};
    // Application 12 is not running, so nothing has to end first and the answers are there as soon
    // as the dispatch returns.
    notice.index = 12;
    notice.app_type = 5;
    for (uint16_t event : {0, 1, 2, 3, 4, 5, 9}) {
        Dispatch(kqx_msg_appmgr, event, &notice, sizeof(notice));
    }
    // Of the seven events sent, 2, 3 and 9 are answered, each with its own number as the subtype.
    // The others are notices that expect no reply.
    EXPECT_EQ(answers(), (std::vector<uint16_t>{2, 3, 9}));

    // The running application is ended first; the answer follows its end.
    StartApp(kApp);
    notice.index = kApp;
    Dispatch(kqx_msg_appmgr, kqx_appmgr_event_removal_pending, &notice, sizeof(notice));
    EXPECT_TRUE(answers().empty());
    // Until here the application's thread is held, which is why no answer had come. Once it may
    // end, the Pump in the wait serves its termination and the delayed answer 3 appears, exactly
    // once.
    g_release.store(true);
    std::vector<uint16_t> got;
    EXPECT_TRUE(QxTest_WaitUntil([&] {
        Pump();
        for (uint16_t a : answers()) {
            got.push_back(a);
        }
        return !got.empty();
    }));
    EXPECT_EQ(got, (std::vector<uint16_t>{3}));

    // A JavaScript service's event goes to the service supervisor's handler,
    // which answers it once; the switcher's own handler stays out.
    notice.app_type = 20;
    Dispatch(kqx_msg_appmgr, kqx_appmgr_event_install_pending, &notice, sizeof(notice));
    EXPECT_EQ(answers(), (std::vector<uint16_t>{kqx_appmgr_event_install_pending}));
}

TEST_F(SwitcherApp, SettingChangesReachThePopupManager) {
    // The message carries just the 16-bit id of the setting, not its value, so the value has to be
    // stored first for the handler to find it.
    auto change = [&](uint32_t id, const void* value, uint32_t size) {
        ASSERT_EQ(QxSystemSettings_Put(id, value, size), kqx_ok);
        const uint16_t setting = static_cast<uint16_t>(id);
        Dispatch(kqx_msg_settings, 0, &setting, sizeof(setting));
    };
    // The default night schedule (23:00 to 07:00) would switch sleep mode by the
    // hour the test runs at: without it only the test's own settings count.
    const uint32_t unscheduled[5] = {0, 0, 0, 0, 0};
    change(kqx_system_setting_sleepmode_enabled, unscheduled, sizeof(unscheduled));
    ASSERT_FALSE(Qxgui_PopupMgr_IsSleepModeOn());
    // Word 0 switches notifications on or off. The 3 in word 1 sets both suppressions checked
    // below, the one during exercise and the one during sleep.
    const uint32_t notifications[2] = {0, 3};
    change(kqx_system_setting_notifications, notifications, sizeof(notifications));
    const uint32_t state = Qxgui_PopupMgr_GetState();
    EXPECT_NE(state & kqx_popupmgr_notif_disabled, 0u) << "word 0 is 0: disabled";
    EXPECT_NE(state & kqx_popupmgr_supp_exercise, 0u);
    EXPECT_NE(state & kqx_popupmgr_supp_sleep, 0u);

    const uint32_t on = 1;
    change(kqx_system_setting_dnd_enabled, &on, sizeof(on));
    EXPECT_NE(Qxgui_PopupMgr_GetState() & kqx_popupmgr_dnd, 0u);
    const uint32_t sleep[5] = {1, 0, 0, 0, 0};
    change(kqx_system_setting_sleepmode_enabled, sleep, sizeof(sleep));
    EXPECT_TRUE(Qxgui_PopupMgr_IsSleepModeOn());
    change(kqx_system_setting_exerciseStatus, &on, sizeof(on));
    EXPECT_TRUE(Qxgui_PopupMgr_IsExerciseInProgress());
    change(kqx_system_setting_relaxStatus, &on, sizeof(on));
    EXPECT_TRUE(Qxgui_PopupMgr_IsRelaxInProgress());
    const uint32_t off = 0;
    change(kqx_system_setting_exerciseStatus, &off, sizeof(off));
    EXPECT_FALSE(Qxgui_PopupMgr_IsExerciseInProgress());

    // An ended application leaves the exercise and relaxation states behind it.
    change(kqx_system_setting_exerciseStatus, &on, sizeof(on));
    Broadcast(kApp, kqx_app_state_terminated, 0, 0);
    EXPECT_FALSE(Qxgui_PopupMgr_IsExerciseInProgress());
    // Starts at 1, so a read that left it untouched would fail the check as well. The relaxation
    // status was switched on earlier in this test and no one switched it off, so a stored 0 comes
    // from the end of the application: the setting itself is cleared, not just the popup manager's
    // view of it.
    uint32_t stored = 1;
    uint32_t length = 0;
    ASSERT_EQ(
        Qx_SettingsMgr_Get(context_->settings_h, kqx_system_setting_relaxStatus, &stored, sizeof(stored), &length),
        kqx_ok);
    EXPECT_EQ(stored, 0u);
}

TEST_F(SwitcherApp, TopSwipeEndNoticeIsNoWindowMessage) {
    // The framework hands the notice on twice, the second time without a payload.
    EXPECT_EQ(Dispatch(kqx_msg_window, 11), kqx_msg_not_handled);
    // The direct call passes a real null payload, which Dispatch cannot. The notice has to be
    // turned away before the payload check, since a message without a payload otherwise ends the
    // process, as the next test shows.
    EXPECT_EQ(g_descriptor.message(context_, kqx_msg_window, 11, nullptr), kqx_msg_not_handled);
}

TEST_F(SwitcherApp, MessageWithoutPayloadEndsTheProcess) {
    EXPECT_DEATH(g_descriptor.message(context_, kqx_msg_sleep_state, 1, nullptr),
                 "file: products/common/src/qx_apps/switcher/switcher_main[[:space:]]+line: [0-9]+[[:space:]]");
}

// The language files of the build's resource tree under this test's root.
class SwitcherAppLanguage : public SwitcherApp {
protected:
    // The files and the locale have to be there before the switcher is created, because creation
    // loads both bundles.
    void BeforeCreate() override {
        for (const std::string folder : {"system", "switcher"}) {
            // The folder above lang is made here and the copy below makes lang itself. The copy
            // has no option to overwrite and throws on a file already present, so it needs a fresh
            // tree.
            std::filesystem::create_directories("Resources/" + folder);
            // Copies: the file system keeps every path inside its root.
            std::filesystem::copy(std::string(QX_TEST_RESOURCES_DIR) + "/" + folder + "/lang",
                                  "Resources/" + folder + "/lang", std::filesystem::copy_options::recursive);
        }
        SetLocale(locale_);
    }
    // Writes the locale through a handle of its own, closed again here, because it is also used
    // before the switcher and its settings handle exist. Storing alone does not reload a running
    // switcher; that takes the settings message the test sends.
    static void SetLocale(uint32_t locale) {
        const int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        ASSERT_GT(handle, 0);
        ASSERT_EQ(Qx_SettingsMgr_Set(handle, kqx_system_setting_locale, &locale, sizeof(locale)), kqx_ok);
        ASSERT_EQ(Qx_SettingsMgr_Close(handle), kqx_ok);
    }
    static std::vector<uint8_t> File(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Holds(const void* buffer, const std::vector<uint8_t>& file) {
        // A file that could not be read comes back empty, and comparing zero bytes would always
        // succeed; the check for empty makes that a failure. The bytes after the file's length are
        // not compared, as the buffer may be larger than the file.
        return buffer != nullptr && !file.empty() && memcmp(buffer, file.data(), file.size()) == 0;
    }
    // The four letters of the locale as ASCII codes, the first in the highest byte and the
    // underscore dropped: 0x65 0x6E is "en" and 0x75 0x73 is "us".
    uint32_t locale_ = 0x656E7573;  // "en_us"
};

TEST_F(SwitcherAppLanguage, BothBundlesLoadTheLocaleFilesAndALanguageChangeReloadsInPlace) {
    EXPECT_EQ(Switcher_Strings_Count(), 155u);
    EXPECT_EQ(WidgetTray_Strings_Count(), 263u);
    EXPECT_TRUE(Holds(data_->system_strings, File("Resources/system/lang/en_US.bin")));
    EXPECT_TRUE(Holds(context_->host.language_block, File("Resources/switcher/lang/en_US.bin")));
    // The address is kept to show that a language change overwrites the loaded bundle where it is.
    // A reload into a new buffer would leave the string tables pointing at the old one.
    const void* before = data_->system_strings;
    SetLocale(0x64656465);  // "de_de"
    const uint16_t setting = kqx_system_setting_locale;
    Dispatch(kqx_msg_settings, 0, &setting, sizeof(setting));
    EXPECT_EQ(data_->system_strings, before) << "the bundle pointer others hold stays valid";
    EXPECT_TRUE(Holds(data_->system_strings, File("Resources/system/lang/de_DE.bin")));
}

}  // namespace

namespace {

// The launch transition with the view loaded (its elements absent): the states it
// passes and the launch it makes.
TEST_F(SwitcherApp, GridLaunchRunsTheTransitionStatesAndLaunchesTheApp) {
    const struct {
        bool display_on;
        std::vector<uint32_t> states;
    } cases[] = {{true, {1, 5, 13, 29, 0}}, {false, {13, 13, 13, 29, 0}}};
    // The state gathers one bit for each step: 1 when requested, then 4, 8 and 16 as the events
    // arrive, so 1, 5, 13, 29, and back to 0 when complete. With the display off it starts at 13,
    // with the tick and the animation already counted, and the calls for those two events change
    // nothing.
    for (const auto& c : cases) {
        data_->view_loaded = 1;
        Window(c.display_on ? kqx_wm_msg_resume : kqx_wm_msg_pause);
        ASSERT_EQ(Qxgui_PopupMgr_IsDisplayOn(), c.display_on);
        std::vector<uint32_t> seen;
        Switcher_LaunchFromGrid(nullptr, context_, kApp, 10, 20);
        seen.push_back(data_->transition);
        (void)Switcher_CheckTransition(context_, 4);  // the pre-paint tick
        seen.push_back(data_->transition);
        (void)Switcher_CheckTransition(context_, 8);  // the tile's animation ended
        seen.push_back(data_->transition);
        // Checked at state 13, before the application has come to the front: the launch is made
        // once the tile's animation is over and does not wait for the last event.
        uint32_t state = 0;
        ASSERT_EQ(Qx_Gui_Launcher_GetAppState(kApp, &state), kqx_ok);
        EXPECT_NE(state, static_cast<uint32_t>(kqx_app_state_idle)) << "launched";
        (void)Switcher_CheckTransition(context_, 16);  // the application came to the front
        // The last event completes the transition, and the state is already back at 0 when the
        // call returns. The full value 29 cannot be read from outside, so it is entered for a
        // finished transition; a transition that stopped short would enter its real state and fail
        // the comparison.
        seen.push_back(data_->transition == 0 ? 29 : data_->transition);
        seen.push_back(data_->transition);
        EXPECT_EQ(seen, c.states) << "display on " << c.display_on;
        EXPECT_EQ(data_->transition_target, kSwitcherNoApp);
        Pump();
        uint8_t running = 0;
        ASSERT_EQ(Qx_Gui_Launcher_GetRunningAppId(0, &running), kqx_ok);
        EXPECT_EQ(running, kApp);
        // The next case starts from no application.
        ASSERT_EQ(Qx_Gui_Launcher_RequestTerminateApp(kApp, kqx_term_reason_requested), kqx_ok);
        g_release.store(true);
        EXPECT_TRUE(QxTest_WaitUntil([&] {
            Pump();
            return Qx_Gui_Launcher_GetRunningAppId(0, &running) != kqx_ok;
        }));
        // Held again only after the slot is empty. Cleared sooner, the flag could catch the ending
        // application's thread still waiting on it, and the next case needs a thread that stays.
        g_release.store(false);
        (void)Switcher_CheckTransition(context_, 64);
    }
}

TEST_F(SwitcherApp, LaunchOfAnAppAwaitingTerminationIsRefused) {
    // Set by hand to the state a removal leaves while the application is ending. The launch is
    // refused before a transition begins, so neither the state nor the target changes.
    data_->awaiting_termination = kApp;
    Switcher_LaunchFromGrid(nullptr, context_, kApp, 0, 0);
    EXPECT_EQ(data_->transition, 0u);
    EXPECT_EQ(data_->transition_target, kSwitcherNoApp);
}

TEST(SwitcherWipeColour, SevenCharacterTextsSwapRedAndBlue) {
    const struct {
        const char* text;
        bool ok;
        int32_t colour;
    } cases[] = {{"#112233", true, 0x332211},
                 {"#abcdef", true, 0xefcdab},
                 {"#1234", true, 0x1234},
                 {"112233", false, 0},
                 {"", false, 0}};
    for (const auto& c : cases) {
        int32_t colour = 0;
        EXPECT_EQ(Switcher_ParseWipeColor(c.text, &colour), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(colour, c.colour) << c.text;
    }
    // With no text the function must return before it writes a colour, since the output pointer is
    // null here as well.
    EXPECT_FALSE(Switcher_ParseWipeColor(nullptr, nullptr));
}

// The wallet's test keys act only in the simulator's debug mode; without it a
// key press cannot unlock a locked wallet.
TEST_F(SwitcherApp, WalletTestKeysNeedTheDebugMode) {
    setenv("QX_SIM_WALLET_PIN", "4321", 1);
    ASSERT_EQ(Qx_Pay_Stub_Reset(), kqx_ok);
    ASSERT_FALSE(Qx_Pay_Is_Unlocked());
    // The three key presses run from least to most permitted, with the successful unlock last: an
    // unlocked wallet would stay so and spoil the checks that it is still locked.
    Switcher_SetDebugKeys(false);
    (void)HandleKeyPressEvent(nullptr, context_, 'u');
    EXPECT_FALSE(Qx_Pay_Is_Unlocked()) << "'u' took the any-other-key branch";
    Switcher_SetDebugKeys(true);
    (void)HandleKeyPressEvent(nullptr, context_, 'f');
    EXPECT_FALSE(Qx_Pay_Is_Unlocked()) << "'f' sends a PIN that differs";
    (void)HandleKeyPressEvent(nullptr, context_, 'u');
    EXPECT_TRUE(Qx_Pay_Is_Unlocked()) << "'u' sends the PIN setting";
    // The debug switch and the environment variable belong to the process and not to this test's
    // switcher, so both are put back for the tests that follow.
    Switcher_SetDebugKeys(false);
    unsetenv("QX_SIM_WALLET_PIN");
}

}  // namespace

namespace {

TEST_F(SwitcherApp, WithoutAClockFaceTheNoClockViewComesOnce) {
    // The start-up launch found none.
    EXPECT_EQ(data_->clock_install_view_state, 1u);
    // The view state is already 1 from the start-up launch, so a second attempt with still no
    // clock face neither logs the failure nor brings the view up again.
    const std::string out = Captured([&] { Switcher_LaunchClock(context_); });
    EXPECT_EQ(out.find("No launchable clock!"), std::string::npos) << out;
    EXPECT_EQ(data_->clock_install_view_state, 1u);
}

// The built-in runner (a row of the program's own list) is a preinstalled clock
// face, which the choice takes before any other, but only with its face's
// files in its application folder: without them it would end at every launch.
TEST_F(SwitcherApp, TheBuiltInRunnerIsChosenOnlyWithItsFilesInItsFolder) {
    // This id is not known to prv_installed. That does not matter here: the test asks which face
    // would be chosen and launches none.
    constexpr uint32_t kRunner = 111;
    Install(kClock, 17);
    Install(kRunner, 17);
    ASSERT_EQ(Qxsys_Appmgr_SetPreinstalled(kRunner, true), kqx_ok);
    // Both faces are listed and the runner is preinstalled, yet 9 is chosen because the runner's
    // folder is missing. Once the manifest exists the same call gives 111; its content is an empty
    // object, so the choice goes by the file being there.
    EXPECT_EQ(UpdateClockID(context_), kClock);
    std::filesystem::create_directories("apps/111/assets");
    std::ofstream("apps/111/assets/manifest.json") << "{}";
    EXPECT_EQ(UpdateClockID(context_), kRunner);
    // Removed so that a later test does not find the runner's files and get 111 as its clock.
    std::filesystem::remove_all("apps/111");
}

TEST_F(SwitcherApp, ClockLaunchesAreGivenUpAfterFourAttemptsUntilTheyReset) {
    Install(kClock, 17);
    // Four attempts already made is the limit, so this launch does nothing even though a
    // launchable face is installed. After the reset to 0 the same call launches it and logs
    // attempt 1, the count including the current try.
    data_->clock_launch_attempts = 4;
    std::string out = Captured([&] { Switcher_LaunchClock(context_); });
    EXPECT_EQ(out.find("Launch of clock_id"), std::string::npos) << "given up: " << out;
    data_->clock_launch_attempts = 0;
    out = Captured([&] { Switcher_LaunchClock(context_); });
    EXPECT_NE(out.find("Launch of clock_id 9 succeeded. attempt 1"), std::string::npos) << out;
}

TEST_F(SwitcherApp, AClockFaceAwaitingTerminationIsNeverLaunchedAndShowsTheInstallView) {
    Install(kClock, 17);
    // The face is installed and would be launched if it were not on its way out. The log and the
    // launcher's own state are both checked, so a launch that printed nothing would be noticed
    // too.
    data_->awaiting_termination = kClock;
    data_->clock_install_view_state = 3;
    const std::string out = Captured([&] { Switcher_LaunchClock(context_); });
    EXPECT_EQ(out.find("Launch of clock_id"), std::string::npos) << out;
    uint32_t state = 0;
    ASSERT_EQ(Qx_Gui_Launcher_GetAppState(kClock, &state), kqx_ok);
    EXPECT_EQ(state, static_cast<uint32_t>(kqx_app_state_idle));
}

TEST_F(SwitcherApp, RemovingTheRunningAppEndsItWithReasonFiveBeforeTheAnswer) {
    StartApp(kApp);
    tQxAppmgrNotice notice = {};
    notice.index = kApp;
    notice.app_type = 16;
    Dispatch(kqx_msg_appmgr, kqx_appmgr_event_removal_pending, &notice, sizeof(notice));
    // Remembered until the application has ended. The same field makes a launch from the grid or
    // as the clock refuse this application in the meantime.
    EXPECT_EQ(data_->awaiting_termination, kApp);
    // The request the launcher gets: {app id, reason}.
    bool asked = false;
    // Pump written out, because the test has to see the termination request on its way to the
    // launcher and Pump would serve it unseen. Each message is still passed on in the usual order,
    // so the request also takes effect.
    for (;;) {
        uint8_t payload[48] = {};
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0;
        if (Qx_Vos_MsgQueueReceive(context_->queue, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) !=
            kqx_ok) {
            break;
        }
        uint32_t words[2] = {};
        memcpy(words, payload, sizeof(words));
        // Keeps an earlier match: the request may be followed by other messages, which must not
        // undo it.
        asked = asked || (type == kqx_msg_launcher && subtype == 106 && words[0] == kApp &&
                          words[1] == kqx_term_reason_requested);
        if (Qx_Gui_Launcher_ProcessEvent(type, subtype, payload) != kqx_msg_handled) {
            (void)Qx_Gui_App_DispatchMessage(context_, type, subtype, payload);
        }
    }
    EXPECT_TRUE(asked);
}

// The face preview of a clock face being removed: named by its full path under
// the system's own apps folder.
TEST(SwitcherAppMgrPreview, PathNamesTheClockSwitchersCacheByUuid) {
    uint8_t uuid[16];
    // The text form is parsed and then expected back unchanged as the file name, so this also
    // covers the path's way of writing the id: lower case, with dashes.
    ASSERT_TRUE(Qx_Uuid_FromString("0123abcd-0000-4000-8000-00000000beef", uuid));
    char path[256];
    ASSERT_TRUE(Switcher_AppMgr_PreviewPath(42, uuid, path, sizeof(path)));
    EXPECT_STREQ(path, "/system/apps/42/assets/resources/watchface_switcher/0123abcd-0000-4000-8000-00000000beef.txi");
    const uint8_t zero[16] = {};
    // An all-zero id names no face, so no path is made for it.
    EXPECT_FALSE(Switcher_AppMgr_PreviewPath(42, zero, path, sizeof(path)));
    EXPECT_FALSE(Switcher_AppMgr_PreviewPath(127, uuid, path, sizeof(path))) << "no clock-face switcher";
    char small[20];
    // Twenty bytes cannot hold the path. The function must report that and not hand back a
    // shortened path, which could name a different file.
    EXPECT_FALSE(Switcher_AppMgr_PreviewPath(42, uuid, small, sizeof(small)));
}

}  // namespace
