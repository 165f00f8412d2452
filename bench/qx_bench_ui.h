#pragma once
// A headless UI context for the benchmarks: one application's glue context with
// its resource cache, event context, canvas and widget type callbacks, and
// markup written where a view path of that application points.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

struct tQxBenchUi {
    tQxGuiVimoCtx host{};
    PELUglueContext* ctx = nullptr;
    PELUeventContext* ec = nullptr;
};

inline void QxBenchUi_Open(tQxBenchUi* ui) {
    ui->ctx = glueCreateContext(&ui->host);
    if (ui->ctx->system == nullptr) glueSetSystemContext(ui->ctx, &ui->host, nullptr);
    ui->host.glue.window = 1;
    create_cache(ui->ctx);
    ui->ec = static_cast<PELUeventContext*>(std::calloc(1, sizeof(PELUeventContext)));
    ui->ec->glue = ui->ctx;
    ui->ec->pointer_down = PELU_REF_UNDEFINED;
    glueSetEventContext(ui->ctx, ui->ec);
    create_canvas(ui->ctx, 336, 336, 336, 0, 0);
    glueSetTypeToTypeHandleCallback(ui->ctx, search_type_callback);
    glueSetTypeHandleToTypeCallback(ui->ctx, get_type_callback);
}

// Deletes every view, then the context and what it holds.
inline void QxBenchUi_Close(tQxBenchUi* ui) {
    for (PELUview* v = pelu_first_view(ui->ctx); v != nullptr; v = pelu_first_view(ui->ctx)) delete_svgml(v);
    glueSetEventContext(ui->ctx, nullptr);
    std::free(ui->ec);
    ui->ec = nullptr;
    if (PELUcanvas* canvas = glueGetCanvasContext(ui->ctx)) delete_canvas(canvas);
    delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ui->ctx)));
    delete_cache(glueGetCacheContext(ui->ctx));
    glueDeleteContext(ui->ctx);
    ui->ctx = nullptr;
}

// Writes markup to the host file behind a view path of the current application.
inline void QxBenchUi_WriteMarkup(const char* path, const std::string& markup) {
    char host[kQxVfsHostPathMax] = {};
    Qx_Vfs_ResolveHostPath(path, host, nullptr);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    std::ofstream(host) << markup;
}
