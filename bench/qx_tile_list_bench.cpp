// How long a fling costs on a 50-tile list: the release works out the snapped
// distance over the laid-out tiles, then every 10 ms tick evaluates the spring.
// On a loaded view: one layout of a 50-tile list, and one animation tick of a
// running fling (spring step and layout).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_scroll.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Fifty spans laid end to end, with heights cycling through 96, 104 and 112. They total 5192, so
// the list runs from -4000 to 1192 and has tiles on both sides of 0. Every seventh tile, from
// index 3 on, has its last field false, so the distance search meets both kinds.
std::vector<tQxTileSpan> prv_tiles() {
    std::vector<tQxTileSpan> spans(50);
    int32_t y = -4000;
    for (size_t i = 0; i < spans.size(); ++i) {
        spans[i] = {y, 96 + static_cast<int32_t>(i % 3) * 8, i % 7 != 3};
        y += spans[i].height;
    }
    return spans;
}

void BM_TileListFlingRelease50(benchmark::State& state) {
    std::vector<tQxTileSpan> spans = prv_tiles();
    int32_t v = 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TileListFling_Distance(TileListFling_Velocity(v, 3000), true, spans.data(),
                                                        static_cast<uint32_t>(spans.size()), 4, 4));
        // Sweeps the release speed from 200 in steps of 37 to 8007, then starts again, so the
        // figure averages 212 speeds rather than one favourable case.
        v = v > 8000 ? 200 : v + 37;
    }
}
BENCHMARK(BM_TileListFlingRelease50)->Unit(benchmark::kMicrosecond);

void BM_TileListFlingTick(benchmark::State& state) {
    int64_t now = 1000;
    int32_t d = 0, vel = 0;
    for (auto _ : state) {
        // The third argument equals the first value of now, so the spring is evaluated at ages 0
        // to 2010 in steps of 10 before the sweep begins again.
        TileListSpring_Eval(-940, 2000, 1000, now, &d, &vel);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(vel);
        now = now > 3000 ? 1000 : now + 10;
    }
}
BENCHMARK(BM_TileListFlingTick)->Unit(benchmark::kMicrosecond);

// A headless UI context with the product widgets and one view of a 50-tile list.
struct tBenchList : tQxBenchUi {
    PELUview* view = nullptr;
    // Found by its id in the markup; meaningful only after prv_list_setup has returned true.
    int32_t list = 0;
};

// The order matters: the file system comes first because the markup is written to and loaded from
// a path in it, and the widgets are installed before the view is built because the markup names
// their types. Returns false at the first step that fails.
bool prv_list_setup(tBenchList& a) {
    constexpr const char* kPath = "/mnt/assets/bench/tiles.view";
    if (Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0) != kqx_ok) return false;
    QxBenchUi_Open(&a);
    if (Qx_Widgets_Install() != 0) return false;
    std::string markup =
        "<svg id=\"root\"><svg id=\"list\" type=\"tile-list\" system-events=\"all\" "
        "data-size=\"352\" width=\"336\" height=\"336\"><var id=\"reorder-enabled\" value=\"0\"/>";
    // Uses the same cycle of heights as prv_tiles, so the real list and the bare spans have the
    // same proportions.
    for (int i = 0; i < 50; ++i) {
        markup += "<svg id=\"t" + std::to_string(i) +
                  "\" type=\"tile-list-item\" data-size=\"128\" width=\"336\" "
                  "height=\"" +
                  std::to_string(96 + (i % 3) * 8) +
                  "\"><g id=\"transform\"><rect width=\"300\" "
                  "height=\"80\"/><text>tile</text></g></svg>";
    }
    markup += "</svg></svg>";
    QxBenchUi_WriteMarkup(kPath, markup);
    pelu_event_enter_actions(a.ctx);
    a.view = pelu_construct_view(nullptr, a.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (a.view == nullptr) return false;
    a.view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    a.list = static_cast<int32_t>(find_relative_svgml_elem(a.view, 0, 0, PELU_FIND_FOLLOWING, 0, "list"));
    TileListData* d = TileList_Data(a.view, a.list);
    // Insists on all 50 items, since a list that took in fewer would give a figure that looks too
    // good.
    return d != nullptr && d->item_count == 50;
}

// Closes the UI before the application types are cleared, the reverse of the order in which set-up
// made them.
void prv_list_teardown(tBenchList& a) {
    QxBenchUi_Close(&a);
    pelu_set_application_types(nullptr, 0);
}

void BM_TileListLayout50(benchmark::State& state) {
    tBenchList a;
    if (!prv_list_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    // One enter and leave pair encloses the whole loop, so its cost stays out of the time per
    // layout.
    pelu_event_enter_actions(a.ctx);
    TileListInfo info;
    GetTileListInfo(a.view, a.list, &info);
    int32_t offset = 0;
    for (auto _ : state) {
        // Moves the list by 37 each pass and wraps at 4000: after -3996 comes -33, not 0. As 37
        // and 4000 share no factor, 4000 passes go by before an offset repeats.
        info.data->scroll_offset = -(offset % 4000);
        info.data->anchor_length = QX_TL_NONE;
        benchmark::DoNotOptimize(TileListLayout(&info, a.view, glueGetTicks(), 0, nullptr, QX_TM_CURRENT));
        offset += 37;
    }
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    prv_list_teardown(a);
}
BENCHMARK(BM_TileListLayout50)->Unit(benchmark::kMicrosecond);

void BM_TileListFlingTickOnList(benchmark::State& state) {
    tBenchList a;
    if (!prv_list_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    pelu_event_enter_actions(a.ctx);
    TileListInfo info;
    GetTileListInfo(a.view, a.list, &info);
    int64_t start = glueGetTicks();
    int64_t t = 0;
    for (auto _ : state) {
        // a fling that is 10 to 1000 ms old, its target in the middle of the list
        info.data->scroll_offset = -2000;
        // The fling is put back in full on every pass, so no pass depends on what the tick before
        // it left in the list, and the list cannot come to rest part-way through the run.
        info.data->anchor_length = QX_TL_NONE;
        info.data->spring_distance = -940;
        info.data->spring_velocity = 2000;
        info.data->scroll_start = start;
        info.data->flags |= QX_TL_SCROLLING;
        // The tick's time is computed from start and not read from the clock, so the ages covered
        // do not depend on how fast the machine runs. At t = 990 the age is 1000, and the next
        // pass is back at 10.
        TileListTick(&info, a.view, start + 10 + t);
        t = (t + 10) % 1000;
    }
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    prv_list_teardown(a);
}
BENCHMARK(BM_TileListFlingTickOnList)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("qx_tile_list_bench", argc, argv); }
