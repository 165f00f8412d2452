// How long the today advanced widget's one-second timer step takes on the
// shipped tray view, after a full refresh: the 1000-ms tiles redrawn from the
// system's own sources, the food tile's gate passed every fifth step.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_switcher_store.h"
#include "bench/qx_bench_ui.h"
#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_test_string_table.h"

#ifndef QX_BENCH_TRAY_VIEW
#define QX_BENCH_TRAY_VIEW ""
#endif

namespace {

// The struct is filled by position, so the four functions have to stay in the order of its fields.
const tQxVosI18nSysStrings kSysStrings = {Switcher_Strings_Bind, Switcher_Strings_Get, Switcher_Strings_GetIndexed,
                                          Switcher_Strings_Count};
// The system texts the step's tiles read (the language files' own are not loaded here).
const uint32_t kSysIds[] = {30523175,  43459650,   860820617, 27166103,   161092492, 779987910, 35474861,
                            776317887, 287131309,  774745020, 1008550829, 977283246, 425309841, 374132521,
                            389452212, 1000023632, 729531187, 533604135,  271060063, 88160048,  556435147};

void BM_TodayAdvancedTimerStep(benchmark::State& state) {
    constexpr const char* kPath = "/mnt/assets/bench/today_tray.view";
    std::ifstream in(QX_BENCH_TRAY_VIEW);
    std::stringstream markup;
    // A file that did not open gives no characters, so markup stays empty and the check below ends
    // the run before anything is installed.
    markup << in.rdbuf();
    if (markup.str().empty() || Qx_Vfs_Init("apps/112/", "/", nullptr, 0) != kqx_ok) {
        state.SkipWithError("no tray view");
        return;
    }
    // The view is loaded through the virtual file system, so the markup has to stand at kPath
    // before pelu_construct_view below asks for it.
    QxBenchUi_WriteMarkup(kPath, markup.str());
    std::vector<QxTestString> texts;
    // The id itself is the key and the name stays empty; the first entry reads "text 30523175".
    for (uint32_t id : kSysIds) texts.push_back({"", id, "text " + std::to_string(id), 0});
    const std::vector<uint8_t> table = QxTest_BuildStringTable(texts);
    // The pointer goes into table's own storage, which lives until the function returns; the
    // bundle is set back to null before that.
    Switcher_Strings_SetBundle(table.data());
    Qx_Vos_I18n_SetSysStrings(&kSysStrings);
    tQxBenchUi ui;
    QxBenchUi_Open(&ui);
    (void)Qx_Widgets_Install();
    // The ops go in before the store is created and come out after it is closed, so one set serves
    // its whole life.
    SwitcherStore_SetKvOps(&kQxBenchMemoryStore);
    SwitcherStore_OnCreate(nullptr);

    static tSwitcherAppData data;
    tQxGuiAppDescriptor descriptor = {};
    descriptor.private_size = sizeof(tSwitcherAppData);
    tQxGuiAppContext app = {};
    app.descriptor = &descriptor;
    app.glue = ui.ctx;
    app.private_slots[0] = {&app, &data};
    (void)Qxapps_Lib_HeartRateInit(&app);

    Wgt_ResetProcessState();
    pelu_event_enter_actions(ui.ctx);
    PELUview* view =
        pelu_construct_view(nullptr, ui.ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
    if (view == nullptr) {
        // The failing path has to leave the actions too, since the enter above has already run;
        // the clean-up at the end then follows as usual.
        pelu_event_leave_actions(ui.ctx, glueGetTicks());
        state.SkipWithError("the tray view did not load");
    } else {
        view->flags_b |= PELU_VIEW_WAITS_READ;
        pelu_event_leave_actions(ui.ctx, glueGetTicks());
        pelu_event_enter_actions(ui.ctx);
        // The loading flag is up just for the coverage update and the tray's set-up, and comes
        // down before the first update of the row.
        view->flags_b |= PELU_VIEW_LOADING;
        update_svgml_view_coverage(view);
        prv_widget_tray_init(view, &app, 0);
        view->flags_b &= ~PELU_VIEW_LOADING;
        // A reference into the widget table, so the block set next is seen by the table's own
        // readers; the table is not reset until the loop is done.
        tWgtWidgetDef& row = Wgt_GetTable()[kWgtRowAdvancedToday];
        row.block[0] = 1;
        (void)row.ops->update(view, kWgtRowAdvancedToday, 1, 1);
        pelu_event_leave_actions(ui.ctx, glueGetTicks());
        // The timer is not paused in this loop, so entering and leaving the actions count as part
        // of the step. The view's construction, the tray set-up and the first update with 1, 1 lie
        // outside the measured time.
        for (auto _ : state) {
            pelu_event_enter_actions(ui.ctx);
            (void)row.ops->update(view, kWgtRowAdvancedToday, 0, 0);
            pelu_event_leave_actions(ui.ctx, glueGetTicks());
        }
    }
    // The library may call this function several times while it settles on an iteration count, so
    // process-wide state is put back here, also when the view did not load.
    Wgt_ResetProcessState();
    SwitcherStore_Close(nullptr);
    SwitcherStore_SetKvOps(nullptr);
    QxBenchUi_Close(&ui);
    pelu_set_application_types(nullptr, 0);
    Qx_Vos_I18n_SetSysStrings(nullptr);
    Switcher_Strings_SetBundle(nullptr);
}
BENCHMARK(BM_TodayAdvancedTimerStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("wgt_today_bench", argc, argv); }
