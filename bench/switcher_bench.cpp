// The switcher's two per-frame and per-message costs, on the bench thread acting
// as the system application's (and the GUI) thread:
// - pre-paint: the decision of which window is in front, with the view loaded
//   and no application, the frame repeating (the common case between changes);
// - dispatch: a message that only changes the popup manager's state (sleep
//   detected on and off), through the framework's dispatcher and _onMessage.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/qx_bench_folder.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/tests/qx_gui_wm_env.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "tests/support/qx_test_settings.h"
#include "tests/support/qx_test_sysapp_services.h"

namespace {

tQxGuiAppContext* s_context = nullptr;
tQxGuiAppDescriptor s_descriptor;

void prv_created(tQxGuiAppContext* context) {
    (void)Qx_Gui_Launcher_Init(context->queue);
    Switcher_GetAppDescriptor()->created(context);
}

void BM_SwitcherPrePaint(benchmark::State& state) {
    tSwitcherAppData* data = Switcher_Main_GetAppData(s_context);
    data->view_loaded = 1;
    for (auto _ : state) {
        s_descriptor.pre_frame_tick(s_context);
    }
    data->view_loaded = 0;
    state.counters["flags"] = data->presentation_flags;
}
BENCHMARK(BM_SwitcherPrePaint)->Unit(benchmark::kMicrosecond);

void BM_SwitcherDispatchStateMessage(benchmark::State& state) {
    uint8_t payload[48] = {};
    uint16_t subtype = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qx_Gui_App_DispatchMessage(s_context, kqx_msg_sleep_state, subtype, payload));
        subtype ^= 1;
    }
}
BENCHMARK(BM_SwitcherDispatchStateMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!QxBench_EnterTempFolder("switcher_bench", &dir)) {
        return 2;
    }
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    Qx_DebugLog_SetAssertSink([](const char*) {});
    QxWmTest_StartHere();
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Kv_Init();
    Qxsys_Appmgr_Init();
    (void)Qxsys_Appmgr_InitNotifications();
    Qx_ServiceKey_Init();
    QxTestSettings_StartManager();
    // the popup catalogue registers with these at the switcher's creation
    QxTest_StartSysAppServices();
    s_descriptor = *Switcher_GetAppDescriptor();
    s_descriptor.created = prv_created;
    s_context = OnCreate(&s_descriptor, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Qx_Gui_App_DeinitContext(s_context);
    Qx_Gui_Launcher_Deinit();
    Qx_ServiceKey_Deinit();
    std::filesystem::remove_all(dir);
    return 0;
}
