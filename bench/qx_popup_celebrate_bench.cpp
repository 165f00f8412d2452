// What one frame of the goal celebration costs the system thread: the busiest
// fireworks frame (found by playing the show through at its 15 ms pace) and a
// rainbow step while most stripe modules sweep.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/popups/qx_popups_status.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

void BM_FireworksBusiestFrame(benchmark::State& state) {
    uint32_t primitive = Qx_GfxDriver_AllocPrimitive(256, 2);
    // Play the show through once to find the frame with the most drawing calls.
    Qxgui_PopupGoals_FireworksInit(1000);
    int32_t busiest = 0;
    uint32_t most = 0;
    for (int32_t t = 0; t <= 8000; t += 15) {
        uint32_t calls = Qxgui_PopupGoals_FireworksFrame(primitive, t, 336, 336);
        if (calls > most) {
            most = calls;
            busiest = t;
        }
    }
    // Bring the bursts up to that frame again, then draw it over and over.
    Qxgui_PopupGoals_FireworksInit(1000);
    for (int32_t t = 0; t < busiest; t += 15) {
        (void)Qxgui_PopupGoals_FireworksFrame(primitive, t, 336, 336);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qxgui_PopupGoals_FireworksFrame(primitive, busiest, 336, 336));
    }
    Qxgui_PopupGoals_FireworksEnd();
    (void)Qx_GfxDriver_FreePrimitive(primitive);
    state.counters["frame_ms"] = busiest;
    state.counters["drawing_calls"] = most;
}
BENCHMARK(BM_FireworksBusiestFrame)->Unit(benchmark::kMicrosecond);

void BM_RainbowStep(benchmark::State& state) {
    if (Qx_Vfs_Init("apps/7/", "/mnt/assets/", nullptr, 0) != kqx_ok) {
        state.SkipWithError("no file system");
        return;
    }
    tQxBenchUi ui;
    QxBenchUi_Open(&ui);
    std::ifstream in(std::string(QX_POPUP_VIEWS_DIR) + "/popup_celebrate_rainbow.view");
    std::stringstream text;
    text << in.rdbuf();
    constexpr char kPath[] = "./Resources/popups/popup_celebrate_rainbow.view";
    QxBenchUi_WriteMarkup(kPath, text.str());
    pelu_event_enter_actions(ui.ctx);
    PELUview* view =
        pelu_construct_view(nullptr, ui.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (view == nullptr) {
        pelu_event_leave_actions(ui.ctx, glueGetTicks());
        QxBenchUi_Close(&ui);
        state.SkipWithError("the rainbow view does not load");
        return;
    }
    view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(ui.ctx, glueGetTicks());
    // 1500 ms in: the first rainbow and black modules and the first green ones all sweep.
    constexpr int64_t kAt = 1500;
    for (auto _ : state) {
        // Each step is one pass of the event loop, as the view timer runs it.
        pelu_event_enter_actions(ui.ctx);
        tQxGoalsState s{};
        s.run = kqx_goals_running;
        s.elapsed = static_cast<int32_t>(kAt - 33);
        Qxgui_PopupGoals_RainbowStep(view, &s, kAt);
        benchmark::DoNotOptimize(s.finished_modules);
        pelu_event_leave_actions(ui.ctx, glueGetTicks());
    }
    QxBenchUi_Close(&ui);
}
BENCHMARK(BM_RainbowStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("qx_popup_celebrate_bench", argc, argv); }
