// The application grid on a headless view with the switcher's classes:
// - population: a fresh view, 100 tiles added from their symbols with their
//   values, the slot geometry read and the grid laid out by its load;
// - drag frame: one pointer move of a dragged tile over a 100-tile grid, with its
//   swap evaluation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "products/common/src/qx_apps/switcher/switcher_grid.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// The markup is written to this path and the view is built from it, so both must use the same
// name.
constexpr const char* kPath = "/mnt/assets/bench/grid.view";

// The ids are a contract with the code below, which looks up grid, view, scroller, root and the
// two symbols by name. Four slots make a page: 24 + 132 + 24 + 132 + 24 fills the 336 width. The
// scroller is 8400 wide, which is 25 pages of 336, just enough for 100 tiles.
const char kMarkup[] =
    "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"><defs>"
    "<svg id=\"app-page\" type=\"grid-page\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"/>"
    "<svg id=\"app-tile\" type=\"grid-item\" x=\"0\" y=\"0\" width=\"132\" height=\"132\" value=\"0\">"
    "<g id=\"item-transform\"><image id=\"image\" x=\"36\" y=\"22\" width=\"60\" height=\"60\"/>"
    "<text id=\"text\" x=\"66\" y=\"120\">app</text></g>"
    "<animate id=\"move-x\" attributeName=\"x\" from=\"0\" to=\"0\" begin=\"forward\" dur=\"0.2s\"/>"
    "<animate id=\"move-y\" attributeName=\"y\" from=\"0\" to=\"0\" begin=\"forward\" dur=\"0.2s\"/>"
    "<animate id=\"reordered-item-pop\" attributeName=\"opacity\" from=\"1\" to=\"1\" begin=\"highlight\" "
    "dur=\"0.1s\"/></svg></defs>"
    "<svg id=\"view\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
    "<svg id=\"scroller\" x=\"0\" y=\"0\" width=\"8400\" height=\"336\">"
    "<svg id=\"grid\" type=\"switcher-grid\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" value=\"0\">"
    "<rect id=\"slot-1\" x=\"24\" y=\"24\" width=\"132\" height=\"132\"/>"
    "<rect id=\"slot-2\" x=\"180\" y=\"24\" width=\"132\" height=\"132\"/>"
    "<rect id=\"slot-3\" x=\"24\" y=\"180\" width=\"132\" height=\"132\"/>"
    "<rect id=\"slot-4\" x=\"180\" y=\"180\" width=\"132\" height=\"132\"/>"
    "<g id=\"page-transform\"/></svg></svg>"
    "<svg id=\"grid-scroll-observer\" type=\"scroll-indicator-grid-scroll-observer\" x=\"0\" y=\"0\" "
    "width=\"1\" height=\"1\"/></svg></svg>";

// Stands in for the grid's owner: it ignores every event and answers 0.
int32_t prv_owner(PELUview*, uint32_t, uint32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// Keeps the application definition beside the context it is installed in, so both last equally
// long.
struct tBenchGrid : tQxBenchUi {
    PELUapplicationDefinition def{};
};

// The file system comes first because the markup is written through it. The only failure happens
// before the UI is opened, so callers return without a teardown when this gives false.
bool prv_setup(tBenchGrid& a) {
    if (Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0) != kqx_ok) return false;
    QxBenchUi_Open(&a);
    a.def.classes = kSwitcherClassRows;
    a.def.class_count = kSwitcherClassRowCount;
    glueSetApplicationDefinition(a.ctx, &a.def);
    QxBenchUi_WriteMarkup(kPath, kMarkup);
    return true;
}

void prv_teardown(tBenchGrid& a) {
    // The definition is taken out of the context before the context is closed.
    glueSetApplicationDefinition(a.ctx, nullptr);
    QxBenchUi_Close(&a);
}

// The handle is temporary: it is released when the surrounding enter and leave pair of actions
// ends. Call this only inside such a pair, and look an element up again in the next one instead of
// keeping its handle.
uint32_t prv_h(PELUview* v, const char* id) {
    return create_temporary_xml_elem_handle(
        v, static_cast<uint32_t>(find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, id)));
}

// A view with a laid-out grid of `tiles` tiles; null on failure.
PELUview* prv_grid_view(tBenchGrid& a, int tiles) {
    pelu_event_enter_actions(a.ctx);
    PELUview* v = pelu_construct_view(nullptr, a.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (v == nullptr) {
        // Every enter needs its leave, on the failure path too.
        pelu_event_leave_actions(a.ctx, glueGetTicks());
        return nullptr;
    }
    v->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    pelu_event_enter_actions(a.ctx);
    // The tiles are added while the view is marked as loading. Coverage is updated after the flag
    // is set and again after it is cleared, so it always matches the flag.
    v->flags_b |= PELU_VIEW_LOADING;
    update_svgml_view_coverage(v);
    const uint32_t grid = prv_h(v, "grid");
    bool ok = true;
    for (int i = 0; i < tiles && ok; ++i) {
        const uint32_t tile = SwitcherGrid_AddApplicationTile(v, grid, "app-page", "app-tile");
        // A zero handle means the tile could not be added, and it ends the loop.
        ok = tile != 0;
        if (ok) {
            peluSetIntAttributeValue(v, tile, peluGetAttribute(v, tile, "value"), i + 1);
            // Released at once, so 100 tiles do not pile up 100 handles.
            peluDeleteElementHandle(v, tile);
        }
    }
    v->flags_b &= ~PELU_VIEW_LOADING;
    update_svgml_view_coverage(v);
    // Slot geometry must be read before the event below lays the grid out by it. Both calls report
    // success as 0. After an earlier failure they are skipped, but the loading flag is still
    // cleared and the actions are still left.
    ok = ok && InitializeSlotInformation(v, prv_h(v, "grid"), prv_h(v, "view"), prv_h(v, "scroller"), prv_owner,
                                         prv_h(v, "root")) == 0;
    ok = ok && SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, prv_h(v, "grid"), glueGetTicks(), 8, 0, 0, 1) == 0;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    return ok ? v : nullptr;
}

void BM_SwitcherGridPopulate100(benchmark::State& state) {
    tBenchGrid a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        PELUview* v = prv_grid_view(a, 100);
        if (v == nullptr) {
            state.SkipWithError("grid failed");
            // Leaves the loop without returning, so the teardown below still runs.
            break;
        }
        // Deleting the view is not part of the measured population, but building it from the
        // markup is.
        state.PauseTiming();
        delete_svgml(v);
        state.ResumeTiming();
    }
    prv_teardown(a);
}
BENCHMARK(BM_SwitcherGridPopulate100)->Unit(benchmark::kMillisecond);

void BM_SwitcherGridDragFrame(benchmark::State& state) {
    tBenchGrid a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    PELUview* v = prv_grid_view(a, 100);
    if (v == nullptr) {
        state.SkipWithError("grid failed");
        prv_teardown(a);
        return;
    }
    pelu_event_enter_actions(a.ctx);
    uint32_t grid = prv_h(v, "grid");
    // Setting up the drag is done once, outside the measured loop. The point (90, 90) lies in
    // slot-1, which covers 24 to 156 both ways.
    SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, grid, glueGetTicks(), 22, 90, 90, 0);
    const uint32_t pop = peluGetElementById(v, prv_h(v, "app-tile-1"), "reordered-item-pop", "*");
    // Sent with the animation's handle as its source, unlike the other events here, which come
    // from the system handle.
    SwitcherGridEvent(v, pop, grid, glueGetTicks(), 30, 0, 0, 0);
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    int32_t step = 0;
    for (auto _ : state) {
        // back and forth over the page's four quadrants, away from the edges
        const int32_t x = 80 + (step % 2) * 170;
        // Steps 0 to 3 give (80, 80), (250, 80), (80, 250) and (250, 250), then repeat. Each point
        // is inside another slot, since 80 lies within 24 to 156 and 250 within 180 to 312, so
        // every move enters a new one.
        const int32_t y = 80 + ((step / 2) % 2) * 170;
        // One pointer event as the loop delivers it, its handles released after.
        pelu_event_enter_actions(a.ctx);
        // The grid is looked up again on every pass because its handle ends with the actions, so
        // that search is part of the measured time.
        benchmark::DoNotOptimize(
            SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, prv_h(v, "grid"), glueGetTicks(), 12, x, y, 0));
        pelu_event_leave_actions(a.ctx, glueGetTicks());
        ++step;
    }
    pelu_event_enter_actions(a.ctx);
    // The handle from before the loop was released with its own actions, so a new one is needed.
    grid = prv_h(v, "grid");
    SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, grid, glueGetTicks(), 14, 80, 80, 0);
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    prv_teardown(a);
}
BENCHMARK(BM_SwitcherGridDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("switcher_grid_bench", argc, argv); }
