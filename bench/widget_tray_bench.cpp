// How long the widget tray's set-up takes at its view's preload, on the
// shipped tray view: the tray state from the switcher store (a store in
// memory), the widgets' templates copied into the list and the footer appended.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/qx_bench_main.h"
#include "bench/qx_bench_switcher_store.h"
#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_apps/widget_tray/wgt_common.h"
#include "products/common/src/qx_apps/widget_tray/widget_tray.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

#ifndef QX_BENCH_TRAY_VIEW
#define QX_BENCH_TRAY_VIEW ""
#endif

namespace {

void BM_WidgetTraySetUpAtPreload(benchmark::State& state) {
    constexpr const char* kPath = "/mnt/assets/bench/widget_tray.view";
    std::ifstream in(QX_BENCH_TRAY_VIEW);
    std::stringstream markup;
    markup << in.rdbuf();
    if (markup.str().empty() || Qx_Vfs_Init("apps/112/", "/private/data/", nullptr, 0) != kqx_ok) {
        state.SkipWithError("no tray view");
        return;
    }
    char host_path[kQxVfsHostPathMax] = {};
    // The standard library knows nothing of the virtual path, so the file is written through the
    // host path it maps to.
    Qx_Vfs_ResolveHostPath(kPath, host_path, nullptr);
    std::error_code ec;
    // An ofstream creates no folders, so the parents are made first; with ec given, a failure is
    // stored there instead of thrown.
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path(), ec);
    // The unnamed stream closes at the end of this statement, so the whole text is on disk before
    // the first view is loaded.
    std::ofstream(host_path) << markup.str();

    tQxGuiVimoCtx host{};
    PELUglueContext* ctx = glueCreateContext(&host);
    // A system context is set just when the new context came without one.
    if (ctx->system == nullptr) glueSetSystemContext(ctx, &host, nullptr);
    host.glue.window = 1;
    create_cache(ctx);
    // calloc leaves the remaining fields zero. This function owns the block: it detaches it from
    // the context and frees it at the end.
    auto* events = static_cast<PELUeventContext*>(std::calloc(1, sizeof(PELUeventContext)));
    events->glue = ctx;
    events->pointer_down = PELU_REF_UNDEFINED;
    glueSetEventContext(ctx, events);
    create_canvas(ctx, 336, 336, 336, 0, 0);
    glueSetTypeToTypeHandleCallback(ctx, search_type_callback);
    glueSetTypeHandleToTypeCallback(ctx, get_type_callback);
    (void)Qx_Widgets_Install();
    SwitcherStore_SetKvOps(&kQxBenchMemoryStore);
    SwitcherStore_OnCreate(nullptr);

    static tSwitcherAppData data;
    tQxGuiAppDescriptor descriptor = {};
    descriptor.private_size = sizeof(tSwitcherAppData);
    tQxGuiAppContext app = {};
    app.descriptor = &descriptor;
    app.private_slots[0] = {&app, &data};

    for (auto _ : state) {
        // The timer is stopped for the whole round except the one call to prv_widget_tray_init.
        state.PauseTiming();
        Wgt_ResetProcessState();
        // Process state and app data both start over, so the set-up does not find the tray state
        // of the round before.
        data = tSwitcherAppData{};
        pelu_event_enter_actions(ctx);
        PELUview* view =
            pelu_construct_view(nullptr, ctx, kPath, 336, 336, PELU_BUILD_INITIAL, nullptr, nullptr, nullptr);
        if (view == nullptr) {
            pelu_event_leave_actions(ctx, glueGetTicks());
            state.SkipWithError("the tray view did not load");
            // SkipWithError does not leave the loop by itself. The break skips the deletion of a
            // view that does not exist, and the clean-up after the loop still runs.
            break;
        }
        view->flags_b |= PELU_VIEW_WAITS_READ;
        pelu_event_leave_actions(ctx, glueGetTicks());
        pelu_event_enter_actions(ctx);
        view->flags_b |= PELU_VIEW_LOADING;
        update_svgml_view_coverage(view);
        state.ResumeTiming();
        prv_widget_tray_init(view, &app, 0);
        state.PauseTiming();
        view->flags_b &= ~PELU_VIEW_LOADING;
        pelu_event_leave_actions(ctx, glueGetTicks());
        // The view goes at the end of its round, after the actions are left, so views do not pile
        // up over the iterations.
        delete_svgml(view);
        // The library stops the timer itself after the last round and PauseTiming expects it
        // running, so a round has to end with it on.
        state.ResumeTiming();
    }
    Wgt_ResetProcessState();
    SwitcherStore_Close(nullptr);
    SwitcherStore_SetKvOps(nullptr);
    // Detached before the free below, so the context never holds a pointer to freed memory.
    glueSetEventContext(ctx, nullptr);
    std::free(events);
    // Canvas, handle table and cache are fetched through the context, so they have to be deleted
    // before glueDeleteContext.
    if (PELUcanvas* canvas = glueGetCanvasContext(ctx)) delete_canvas(canvas);
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx)));
    delete_cache(glueGetCacheContext(ctx));
    glueDeleteContext(ctx);
    pelu_set_application_types(nullptr, 0);
}
BENCHMARK(BM_WidgetTraySetUpAtPreload)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QxBench_RunInTempFolder("widget_tray_bench", argc, argv); }
