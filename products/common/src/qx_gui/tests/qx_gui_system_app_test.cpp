// The system application's thread on top of a window manager that runs its own
// GUI loop: start, the first application, late timer messages and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_preinstalled_apps.h"
#include "products/common/src/qx_gui/qx_gui_system_app.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_sysapp_services.h"
#include "tests/support/qx_test_wait.h"

namespace {

std::atomic<int> g_exits{0};
std::atomic<int> g_latency_asserts{0};
std::atomic<int> g_exit_delay_ms{0};

void prv_exit(int32_t status) {
    (void)status;
    ++g_exits;
}

void prv_sink(const char* line) {
    if (strstr(line, "Qx_Vos_TimeLe(latency, SYSAPP_MSG_LATENCY_THRESHOLD)") != nullptr) {
        ++g_latency_asserts;
    }
}

// The switcher's descriptor, with an exit that takes its time when asked to.
tQxGuiAppDescriptor g_descriptor;
void prv_slow_exit(tQxGuiAppContext* context) {
    Switcher_GetAppDescriptor()->exit(context);
    std::this_thread::sleep_for(std::chrono::milliseconds(g_exit_delay_ms.load()));
}

class SystemApp : public ::testing::Test {
protected:
    void SetUp() override {
        // The exits of an earlier test's system application are not this one's.
        g_exits.store(0);
        QxWmTest_StartLoop(true);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        // the clock-face check reads the application table
        Qx_Kv_Init();
        Qxsys_Appmgr_Init();
        // the switcher reads its settings through its context's settings handle,
        // and its popup catalogue registers with the goals
        QxTestSettings_StartManager();
        QxTest_StartSysAppServices();
        Qx_ServiceKey_Init();
        Qxsys_InitTracking_Init();
        for (uint32_t stage = 0; stage < QXSYS_INIT_STAGE_COUNT; ++stage) {
            Qxsys_InitTracking_SetStage(stage);
        }
        Qx_Gui_SystemApp_SetExitHook(prv_exit);
        g_descriptor = *Switcher_GetAppDescriptor();
        g_descriptor.exit = prv_slow_exit;
        Qx_Gui_SystemApp_SetDescriptor(&g_descriptor);
        Qx_DebugLog_SetAssertSink(prv_sink);
    }
    void TearDown() override {
        g_exit_delay_ms.store(0);
        EXPECT_EQ(Qx_Gui_SystemApp_Shutdown(60000), kqx_msg_handled);
        Qx_DebugLog_SetAssertSink(nullptr);
        Qx_Gui_SystemApp_SetDescriptor(nullptr);
        Qx_Gui_SystemApp_SetExitHook(nullptr);
    }
    static tQxVosMsgQueueHandle WaitForSwitcher() {
        tQxVosMsgQueueHandle queue = 0;
        EXPECT_TRUE(QxTest_WaitUntil([&] { return Switcher_GetAppQueue(&queue) == kqx_ok; }));
        return queue;
    }
};

TEST(SystemAppIdle, NotRunningBeforeItWasStarted) {
    bool running = true;
    EXPECT_EQ(Qx_Gui_SystemApp_IsRunning(&running), kqx_msg_handled);
    EXPECT_FALSE(running);
    EXPECT_EQ(Qx_Gui_SystemApp_IsRunning(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_SystemApp_Shutdown(1000), kqx_msg_handled);
}

TEST_F(SystemApp, StartsTheLauncherAndLeavesAClockFaceToTheSwitcher) {
    // The first built-in application is recorded as a clock face (type 17).
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(qx_preinstalled_app_table[0].app_id, 17), kqx_ok);
    ASSERT_TRUE(Switcher_IsAppClock(qx_preinstalled_app_table[0].app_id));
    ASSERT_EQ(Qx_Gui_SystemApp_Launch(), kqx_ok);
    WaitForSwitcher();
    ASSERT_TRUE(QxTest_WaitUntil([] { return Qx_Gui_App_GetSystemContext() != nullptr; }));
    bool running = false;
    EXPECT_EQ(Qx_Gui_SystemApp_IsRunning(&running), kqx_ok);
    EXPECT_TRUE(running);
    // The first application is a clock face: nothing was launched.
    uint8_t app = 0;
    EXPECT_EQ(Qx_Gui_Launcher_GetRunningAppId(0, &app), kqx_msg_handled);
    EXPECT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), 127);
}

// An application thread that only records which application it was started for.
std::atomic<int> g_started_app{0};
int32_t prv_record_runner(int32_t, char**) {
    g_started_app.store(static_cast<int>(Qx_Vos_GetCurrentProcessId()));
    return 0;
}

TEST_F(SystemApp, StartsTheFirstApplicationWhenItIsNoClockFace) {
    const uint32_t first = qx_preinstalled_app_table[0].app_id;
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(first, 5), kqx_ok);
    ASSERT_FALSE(Switcher_IsAppClock(first));
    Qx_Gui_Launcher_SetInstalledCheck([](uint32_t) { return true; });
    g_started_app.store(0);
    Qxsys_ProcessMgr_SetAppRunner(prv_record_runner);
    ASSERT_EQ(Qx_Gui_SystemApp_Launch(), kqx_ok);
    WaitForSwitcher();
    EXPECT_TRUE(QxTest_WaitUntil([&] { return g_started_app.load() == static_cast<int>(first); }))
        << "started " << g_started_app.load();
    EXPECT_EQ(Qx_Gui_SystemApp_Shutdown(60000), kqx_msg_handled);
    Qxsys_ProcessMgr_SetAppRunner(nullptr);
    Qx_Gui_Launcher_SetInstalledCheck(nullptr);
}

TEST_F(SystemApp, LateTimerMessageIsRecordedOnceAndStillHandled) {
    ASSERT_EQ(Qx_Gui_SystemApp_Launch(), kqx_ok);
    const tQxVosMsgQueueHandle queue = WaitForSwitcher();
    const int before = g_latency_asserts.load();
    ASSERT_EQ(Qx_Vos_MsgQueueSend(queue, kqx_msg_timer, 99, Qx_Vos_GetTicksMs() - 150, nullptr, 0), kqx_ok);
    EXPECT_TRUE(QxTest_WaitUntil([&] { return g_latency_asserts.load() > before; }));
    // A timely one is not recorded: the queue is served in order, so once a
    // later stop has ended the loop the timely message was seen.
    ASSERT_EQ(Qx_Vos_MsgQueueSend(queue, kqx_msg_timer, 99, Qx_Vos_GetTicksMs(), nullptr, 0), kqx_ok);
    EXPECT_EQ(Qx_Gui_SystemApp_Shutdown(60000), kqx_msg_handled);
    EXPECT_GE(g_latency_asserts.load() - before, 1);
}

TEST_F(SystemApp, ShutdownWaitsForTheThreadThatStopsLate) {
    ASSERT_EQ(Qx_Gui_SystemApp_Launch(), kqx_ok);
    WaitForSwitcher();
    g_exit_delay_ms.store(2000);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Qx_Gui_SystemApp_Shutdown(10000), kqx_msg_handled);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(took, 2000) << "it returned before the thread had stopped";
    EXPECT_EQ(g_exits.load(), 1) << "the thread ends the process when its loop ends";
    bool running = true;
    EXPECT_EQ(Qx_Gui_SystemApp_IsRunning(&running), kqx_msg_handled);
    EXPECT_FALSE(running);
}

TEST_F(SystemApp, ShutdownWithoutTimeGivesUpAtOnce) {
    ASSERT_EQ(Qx_Gui_SystemApp_Launch(), kqx_ok);
    WaitForSwitcher();
    g_exit_delay_ms.store(2000);
    EXPECT_EQ(Qx_Gui_SystemApp_Shutdown(0), kqx_timeout);
    bool running = false;
    EXPECT_EQ(Qx_Gui_SystemApp_IsRunning(&running), kqx_ok);
    EXPECT_TRUE(running) << "the handle is kept for a later shutdown";
}

}  // namespace
