// Pointer moves with hit testing on a 336 x 336 view of 300 widgets, and the
// cost of one event delivery with 300 live persistent handles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Loads one view of 300 widgets in two ways: pointer positions fed to glue_passive_motion, and
// events sent with call_event_handler to elements looked up beforehand. Each benchmark builds its
// own view in prv_setup and closes it in prv_teardown. Both read the steady clock around a large
// batch and publish the mean per operation as a counter, so the library's time column shows whole
// batches. The widgets' handler does nothing but count, which keeps its own share of the result
// small.
constexpr int kWidgets = 300;
constexpr const char* kPath = "/mnt/assets/bench/grid.view";
int64_t s_delivered = 0;

int32_t count_widget(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    ++s_delivered;
    return 0;
}

struct tBenchApp : tQxBenchUi {
    PELUview* view = nullptr;
};

bool prv_setup(tBenchApp& a) {
    if (Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0) != kqx_ok) return false;
    QxBenchUi_Open(&a);
    // The name must match the type attribute in the markup below, which ties the rectangles to
    // count_widget. Registered before the view is built.
    register_event_handler(a.ctx, "bench-widget", count_widget);
    // 20 x 15 cells of 16 x 22 pixels cover the display.
    std::string markup = "<svg id=\"root\">";
    for (int i = 0; i < kWidgets; ++i) {
        // Widget 47 sits in column 7 of row 2, at x = 112, y = 44. The whole grid spans 320 x 330
        // pixels.
        markup += "<rect id=\"w" + std::to_string(i) + "\" type=\"bench-widget\" pointer-events=\"all\" x=\"" +
                  std::to_string((i % 20) * 16) + "\" y=\"" + std::to_string((i / 20) * 22) +
                  "\" width=\"16\" height=\"22\"/>";
    }
    markup += "</svg>";
    QxBenchUi_WriteMarkup(kPath, markup);
    pelu_event_enter_actions(a.ctx);
    a.view = pelu_construct_view(nullptr, a.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (a.view == nullptr) return false;
    a.view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    // The flag is read only after the actions are left.
    return (a.view->flags_b & PELU_VIEW_INTERACTIVE) != 0;
}

void prv_teardown(tBenchApp& a) { QxBenchUi_Close(&a); }

void BM_PointerMoveWithHitTest(benchmark::State& state) {
    tBenchApp a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    constexpr int kMoves = 2000;
    double us = 0;
    for (auto _ : state) {
        // Reset for each iteration, so the deliveries counter describes the last batch alone and
        // is divided by kMoves, not by the iterations too.
        s_delivered = 0;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kMoves; ++i) {
            // 37 and 53 share no factor with 336, so each coordinate takes all 336 values before
            // it repeats, and successive moves land far apart. i = 10 gives (34, 194), in column 2
            // of row 8, widget 162; i = 9 gives x = 333, to the right of the last column.
            glue_passive_motion(a.ctx, glueGetTicks(), (i * 37) % 336, (i * 53) % 336);
        }
        auto t1 = std::chrono::steady_clock::now();
        us += std::chrono::duration<double, std::micro>(t1 - t0).count() / kMoves;
    }
    state.counters["us_per_move"] = us / static_cast<double>(state.iterations());
    state.counters["deliveries_per_move"] = static_cast<double>(s_delivered) / kMoves;
    prv_teardown(a);
}
BENCHMARK(BM_PointerMoveWithHitTest)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DispatchWith300Handles(benchmark::State& state) {
    tBenchApp a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<PELUelementHandle> handles;
    std::vector<int32_t> targets;
    for (int i = 0; i < kWidgets; ++i) {
        std::string id = "w" + std::to_string(i);
        PELUelementOffset off = find_relative_svgml_elem(a.view, 0, 0, PELU_FIND_FOLLOWING, 0, id.c_str());
        targets.push_back(static_cast<int32_t>(off));
        // The events below do not use these handles. They are kept alive as the load under which a
        // delivery is timed; the offsets in targets choose the receivers.
        handles.push_back(create_persistent_xml_elem_handle(a.view, off));
    }
    constexpr int kEvents = 100000;
    double us = 0;
    pelu_event_enter_actions(a.ctx);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kEvents; ++i) {
            // Goes round all the widgets in turn: 100000 events are 333 full rounds and 100 more,
            // so no single element is favoured.
            call_event_handler(a.view, PELU_REF_APPLICATION, targets[static_cast<size_t>(i % kWidgets)], glueGetTicks(),
                               kpelu_ev_custom, i, 0, 0);
        }
        auto t1 = std::chrono::steady_clock::now();
        us += std::chrono::duration<double, std::micro>(t1 - t0).count() / kEvents;
    }
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    state.counters["us_per_event"] = us / static_cast<double>(state.iterations());
    // The handles were made on this view, so they are deleted while it still exists.
    for (PELUelementHandle h : handles) delete_xml_elem_handle(a.view, h);
    prv_teardown(a);
}
BENCHMARK(BM_DispatchWith300Handles)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("pelu_event_bench", argc, argv); }
