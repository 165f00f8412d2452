// What the switcher decides on every frame and every input event, and what a
// change of one of its stored fields costs (one whole-value write to the store).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

#include "bench/qx_bench_folder.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/switcher/switcher_window.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

void BM_SwitcherPrePaintDecision(benchmark::State& state) {
    tSwitcherFrameInput in = {};
    in.front_valid = true;
    in.front_is_clock = true;
    in.popup_displayed = true;
    uint32_t n = 0;
    for (auto _ : state) {
        in.clock_state = 1 + (n & 3u);
        in.prev_flags = (n & 7u) == 0 ? kSwitcherFlagsUndetermined : 6;
        tSwitcherFrame out;
        benchmark::DoNotOptimize(Switcher_Window_ComputeFrame(&in, &out));
        benchmark::DoNotOptimize(out);
        ++n;
    }
}
BENCHMARK(BM_SwitcherPrePaintDecision)->Unit(benchmark::kMicrosecond);

void BM_SwitcherInputRoutes(benchmark::State& state) {
    tSwitcherTouchInput touch = {};
    tSwitcherButtonInput button = {};
    button.clock_state = 1;
    uint32_t n = 0;
    for (auto _ : state) {
        touch.subtype = (n & 1u) != 0 ? kSwitcherTouchDown : 4;
        touch.app_running = (n & 2u) != 0;
        tSwitcherTouch t;
        benchmark::DoNotOptimize(Switcher_Window_RouteTouch(&touch, &t));
        button.event = 0x20 | (n & 3u);
        tSwitcherButton b;
        Switcher_Window_RouteButton(&button, &b);
        benchmark::DoNotOptimize(b);
        ++n;
    }
}
BENCHMARK(BM_SwitcherInputRoutes)->Unit(benchmark::kMicrosecond);

void BM_SwitcherStoreFieldChange(benchmark::State& state) {
    uint32_t id = 0;
    for (auto _ : state) {
        ++id;
        benchmark::DoNotOptimize(SwitcherStore_Set(kswitcher_store_orla_notif_id, &id, sizeof(id)));
    }
}
BENCHMARK(BM_SwitcherStoreFieldChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (!QxBench_EnterTempFolder("switcher_bench", &dir)) {
        return 2;
    }
    Qx_Vos_SetDefaultProcessId(112);
    Qx_Vos_Init(nullptr);
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    Qx_Kv_Init();
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
    SwitcherStore_OnCreate(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SwitcherStore_Close(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
