// Two roads of the application framework, with the real GUI loop on its own
// thread and real application threads (their views are the UI runtime's, which
// here has nothing to load):
// - touch to verdict: from a touch-down handed to the window manager to the
//   moment the application's window has taken it (its verdict came back);
// - launch to foreground: from the launch request to the launcher's foreground
//   state, through the process, OnCreate, message 103, the foreground request
//   and its acknowledgement; each round then ends the application.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/qx_bench_folder.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

using Clock = std::chrono::steady_clock;

static constexpr uint32_t kTouchRounds = 500;
static constexpr uint32_t kLaunchRounds = 40;

static double prv_percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

static tQxGuiAppDescriptor prv_descriptor() {
    tQxGuiAppDescriptor d = {};
    d.heap_alloc = malloc;
    d.heap_free = free;
    return d;
}
static const tQxGuiAppDescriptor s_descriptor = prv_descriptor();

static int32_t prv_runner(int32_t argc, char** argv) {
    (void)argc;
    (void)argv;
    Qx_Gui_App_Run(&s_descriptor);
    return 0;
}

// The system application's part: the launcher sees the owner queue's messages.
static void prv_pump(tQxVosMsgQueueHandle owner, int32_t wait_ms) {
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    if (Qx_Vos_MsgQueueReceive(owner, wait_ms, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        (void)Qx_Gui_Launcher_ProcessEvent(type, subtype, payload);
    }
}

static bool prv_pump_until(tQxVosMsgQueueHandle owner, uint32_t app_id, uint32_t state) {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
    for (;;) {
        uint32_t now = 0;
        Qx_Gui_Launcher_GetAppState(app_id, &now);
        if (now == state) {
            return true;
        }
        if (Clock::now() > limit) {
            std::fprintf(stderr, "qx_gui_app_bench: application %u stayed in state %u\n", app_id, now);
            return false;
        }
        prv_pump(owner, 5);
    }
}

int main() {
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    Qx_DebugLog_SetAssertSink([](const char*) {});
    std::string dir;
    if (!QxBench_EnterTempFolder("qx_gui_app_bench", &dir)) {
        return 1;
    }
    // The GUI thread and this one act for the system application.
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    QxWmTest_StartLoop(true);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_ServiceKey_Init();
    Qxsys_ProcessMgr_SetAppRunner(prv_runner);
    tQxVosMsgQueueHandle owner = Qx_Vos_MsgQueueCreate("sysq", 60, 32);
    Qx_Gui_Launcher_Init(owner);

    std::vector<double> launch_ms;
    std::vector<double> touch_us;
    for (uint32_t round = 0; round < kLaunchRounds; ++round) {
        const Clock::time_point start = Clock::now();
        if (Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr) != kqx_ok ||
            !prv_pump_until(owner, 5, kqx_app_state_foreground)) {
            std::fprintf(stderr, "qx_gui_app_bench: the application did not come to the foreground\n");
            return 1;
        }
        launch_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (round == 0) {
            // The application's window takes every touch-down offered to it.
            const tQxWmHandle window = static_cast<tQxWmHandle>(Qx_Gui_Launcher_GetAppWindow(5));
            for (uint32_t i = 0; i < kTouchRounds; ++i) {
                QxWmTest_WaitLoopIdle();
                const Clock::time_point down = Clock::now();
                Qx_WM_InjectTouch(1, 100, 150, 0);
                // Polled gently: the window manager's lock is a timed one that
                // naps while it is contended.
                while (WM_GetTouchCaptureWindow() != window) {
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
                touch_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - down).count());
                Qx_WM_InjectTouch(2, 100, 150, 0);
                while (WM_GetTouchCaptureWindow() != 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
            }
        }
        // No timer service runs here: the close goes out at once, as the
        // switcher sends it, not with the next heartbeat.
        Qx_Gui_Launcher_RequestTerminateApp(5, kqx_term_reason_requested);
        if (!prv_pump_until(owner, 5, kqx_app_state_terminating)) {
            return 1;
        }
        Qx_Gui_Launcher_NotifyAppExited(5);
        if (!prv_pump_until(owner, 5, 0)) {
            std::fprintf(stderr, "qx_gui_app_bench: the application did not end\n");
            return 1;
        }
    }
    std::printf("touch-down to application verdict: median %.1f us, p99 %.1f us (%u touches)\n",
                prv_percentile(touch_us, 0.5), prv_percentile(touch_us, 0.99), kTouchRounds);
    std::printf("launch request to foreground: median %.2f ms, p99 %.2f ms (aim < 200 ms, %u launches)\n",
                prv_percentile(launch_ms, 0.5), prv_percentile(launch_ms, 0.99), kLaunchRounds);
    std::fflush(stdout);
    // Threads of the window manager are left running: leave without unwinding them.
    _exit(0);
}
