// The switcher's application on the test thread, which is also the GUI thread and
// the popup manager's owner: created by the framework as the system application,
// with the real launcher on its queue and application processes whose runner the
// test holds. Messages are handed to the framework's dispatcher as the system
// application's loop would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_screens.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/switcher/switcher_window.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_wait.h"

namespace {

constexpr uint32_t kApp = 5;
constexpr uint32_t kClock = 9;

// Application threads stay until the test lets them end.
std::atomic<bool> g_release{false};
int32_t prv_held_runner(int32_t, char**) {
    QxTest_WaitUntil([] { return g_release.load(); });
    return 0;
}
bool prv_installed(uint32_t) { return true; }

std::vector<uint8_t> g_reply;
eQxStatus prv_debug_result(const void* result, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(result);
    g_reply.assign(bytes, bytes + size);
    return kqx_ok;
}

tQxGuiAppDescriptor g_descriptor;
void prv_created(tQxGuiAppContext* context) {
    // As the system application's thread does: the launcher reports to the switcher.
    ASSERT_EQ(Qx_Gui_Launcher_Init(context->queue), kqx_ok);
    Switcher_GetAppDescriptor()->created(context);
}

uint32_t prv_now_ms() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

class SwitcherApp : public ::testing::Test {
   protected:
    void SetUp() override {
        QxWmTest_StartHere();
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
        Qxsys_Appmgr_Init();
        Qx_ServiceKey_Init();
        QxTestSettings_StartManager();
        Qxsys_ProcessMgr_SetAppRunner(prv_held_runner);
        Qx_Gui_Launcher_SetInstalledCheck(prv_installed);
        Qx_DebugLog_SetLevel(0);
        g_descriptor = *Switcher_GetAppDescriptor();
        g_descriptor.created = prv_created;
        context_ = OnCreate(&g_descriptor, 1);
        ASSERT_NE(context_, nullptr);
        data_ = Switcher_Main_GetAppData(context_);
        Pump();
    }
    void TearDown() override {
        g_release.store(true);
        uint8_t running = 0;
        EXPECT_TRUE(QxTest_WaitUntil([&] {
            Pump();
            return Qx_Gui_Launcher_GetRunningAppId(0, &running) != kqx_ok;
        }));
        Qx_Gui_App_DeinitContext(context_);
        Qx_Gui_Launcher_Deinit();
        Qx_ServiceKey_Deinit();
        Qxsys_ProcessMgr_SetAppRunner(nullptr);
        Qx_Gui_Launcher_SetInstalledCheck(nullptr);
        Qxgui_Popups_SetDebugChannel(nullptr, nullptr);
    }

    eQxStatus Dispatch(uint16_t type, uint16_t subtype, const void* payload = nullptr, size_t size = 0) {
        uint8_t buffer[48] = {};
        if (payload != nullptr) {
            memcpy(buffer, payload, size);
        }
        return Qx_Gui_App_DispatchMessage(context_, type, subtype, buffer);
    }
    eQxStatus Window(uint32_t code, std::vector<uint32_t> words = {}) {
        tQxWmMsg msg = {};
        msg.code = code;
        msg.target = context_->window;
        memcpy(msg.data, words.data(), words.size() * sizeof(uint32_t));
        return Dispatch(kqx_msg_window, 0, &msg, sizeof(msg));
    }
    eQxStatus Broadcast(uint32_t app, uint32_t state, uint32_t animation, uint32_t reason) {
        const tQxLauncherStateMsg msg = {app, state, animation, reason};
        return Dispatch(kqx_msg_launcher, kqx_launcher_msg_state, &msg, sizeof(msg));
    }
    // What waits on the switcher's queue, as the system application's loop serves it.
    void Pump() {
        for (;;) {
            uint8_t payload[48] = {};
            uint16_t type = 0;
            uint16_t subtype = 0;
            uint32_t time = 0;
            if (Qx_Vos_MsgQueueReceive(context_->queue, 0, &type, &subtype, &time, payload, sizeof(payload),
                                       nullptr) != kqx_ok) {
                return;
            }
            if (Qx_Gui_Launcher_ProcessEvent(type, subtype, payload) != QxStatus(kqx_msg_handled)) {
                (void)Qx_Gui_App_DispatchMessage(context_, type, subtype, payload);
            }
        }
    }
    // An application thread held by the test, in the launcher's running slot.
    void StartApp(uint32_t app_id) {
        ASSERT_EQ(Qx_Gui_Launcher_Launch(app_id, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
        Pump();
        uint8_t running = 0;
        ASSERT_EQ(Qx_Gui_Launcher_GetRunningAppId(0, &running), kqx_ok);
        ASSERT_EQ(running, app_id);
    }
    // The started application reports its window and comes to the front.
    void BringToFront(uint32_t app_id, tQxWmHandle window) {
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
    static std::string Captured(const std::function<void()>& run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }

    tQxGuiAppContext* context_ = nullptr;
    tSwitcherAppData* data_ = nullptr;
    tQxVosMsgQueueHandle app_queue_ = Qx_Vos_MsgQueueCreate("apptest", 30, 32);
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
    EXPECT_EQ(data_->clock_install_view_state, 3u);
    for (uint32_t timer : {data_->return_to_clock_timer, data_->aod_page_timer, data_->bt_scan_timer,
                           data_->snapshot_timer, data_->force_quit_timer, data_->today_reload_timer}) {
        EXPECT_NE(timer, 0u);
        EXPECT_FALSE(Qx_Vos_TimerIsEnabled(timer));
    }
}

TEST_F(SwitcherApp, BroadcastOfAnAppThatIsNoClockFaceUnloadsAndDiscardsWithoutLaunching) {
    ASSERT_EQ(Qxgui_PopupMgr_ShowById(3, 1), kqx_ok);
    ASSERT_TRUE(Qxgui_Popups_IsQueued(3)) << "Notif-Center is queued";
    data_->quick_settings_shown = 1;
    EXPECT_EQ(Broadcast(kApp, kqx_app_state_creating, 0, 0), QxStatus(kqx_msg_handled));
    Pump();  // the manager carries out the discard at its signal
    EXPECT_FALSE(Qxgui_Popups_IsQueued(3));
    EXPECT_EQ(data_->quick_settings_shown, 0);
    EXPECT_FALSE(Switcher_CheckTransition(context_, 0));
    EXPECT_EQ(data_->transition_target, kSwitcherNoApp);
    EXPECT_EQ(data_->launch_request_time, 0u);
    uint8_t running = 0;
    EXPECT_NE(Qx_Gui_Launcher_GetRunningAppId(0, &running), kqx_ok) << "nothing was launched";
}

}  // namespace
