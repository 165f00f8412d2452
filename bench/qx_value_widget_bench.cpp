// How long an exercise screen's elapsed time costs per change: one "setvalue" on
// an "elapsed-time-value" whose large block fits its primary and small texts by
// stepping font sizes, with texts that change on every call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_locale.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "tests/support/fake_switcher_strings.h"

namespace {

// Text widths without a font file: every byte is half the font size wide, so the
// texts overflow the block and the fitting steps sizes as it does on the watch.
int32_t prv_width(const char*, uint32_t size, uint32_t, const char*, int32_t length) {
    return length * static_cast<int32_t>(size / 2);
}

struct tBenchView : tQxBenchUi {
    PELUview* view = nullptr;
    int32_t widget = 0;
};

bool prv_setup(tBenchView& a) {
    constexpr const char* kPath = "/mnt/assets/bench/elapsed.view";
    if (Qx_Vfs_Init("apps/7/", "/private/data/", nullptr, 0) != kqx_ok) return false;
    FakeSwitcherStrings_Set(QX_LOCALE_TIME_SEPARATOR_KEY, ":");
    QxBenchUi_Open(&a);
    if (Qx_Widgets_Install() != 0) return false;
    Qx_Widget_SetTextMeasurer(prv_width);
    const std::string markup =
        "<svg id=\"root\"><svg id=\"elapsed\" type=\"elapsed-time-value\" system-events=\"all\" mode=\"1\">"
        "<svg id=\"block\" type=\"large-value\" system-events=\"all\" width=\"300\" height=\"120\">"
        "<svg id=\"value-layout\"><text id=\"primary\" font-size=\"96\" min-font-size=\"48\" font-step-size=\"4\">"
        "................</text><text id=\"small\" font-size=\"48\" min-font-size=\"24\" font-step-size=\"4\">"
        "................</text></svg><svg id=\"label-layout\"><text id=\"primary\" font-size=\"80\">"
        "................</text><text id=\"label\" font-size=\"24\">................</text></svg></svg></svg></svg>";
    QxBenchUi_WriteMarkup(kPath, markup);
    pelu_event_enter_actions(a.ctx);
    a.view = pelu_construct_view(nullptr, a.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (a.view == nullptr) return false;
    a.view->flags_b |= PELU_VIEW_WAITS_READ;
    pelu_event_leave_actions(a.ctx, glueGetTicks());
    a.widget = static_cast<int32_t>(find_relative_svgml_elem(a.view, 0, 0, PELU_FIND_FOLLOWING, 0, "elapsed"));
    return a.widget != static_cast<int32_t>(PELU_REF_UNDEFINED);
}

void prv_teardown(tBenchView& a) {
    QxBenchUi_Close(&a);
    Qx_Widget_SetTextMeasurer(nullptr);
    pelu_set_application_types(nullptr, 0);
}

void BM_ElapsedTimeSetValueLargeBlock(benchmark::State& state) {
    tBenchView a;
    if (!prv_setup(a)) {
        state.SkipWithError("set-up failed");
        return;
    }
    int64_t value = 3000000;  // 50 minutes: minutes, seconds and tenths change
    for (auto _ : state) {
        // one loop pass as a tick delivers it, the "change" it posts included
        pelu_event_enter_actions(a.ctx);
        benchmark::DoNotOptimize(
            call_event_handler(a.view, PELU_REF_APPLICATION, a.widget, glueGetTicks(), kpelu_ev_setvalue, 0, 0, value));
        pelu_event_leave_actions(a.ctx, glueGetTicks());
        value = value > 7000000 ? 3000000 : value + 1100;
    }
    prv_teardown(a);
}
BENCHMARK(BM_ElapsedTimeSetValueLargeBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("qx_value_widget_bench", argc, argv); }
