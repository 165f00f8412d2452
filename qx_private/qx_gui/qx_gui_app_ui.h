#pragma once
// The UI runtime calls an application thread makes: running the library on its
// views, ending it, the pause event, purging views and finding the top view.
// Start-up binds the UI runtime's event loop (qx_gui_app_pelu) for ordinary
// applications; unbound, the stand-ins keep every path of the framework running
// without views: the library "runs" with an empty view list and draws nothing.
// The system application stays on the stand-ins until the switcher brings
// views of its own: the runtime refuses a definition without any.
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

struct tQxGuiAppUiOps {
    // event_loop (markup list, x, y, application context, definition or document); 0 on success.
    int32_t (*event_loop)(PELUview* list, int32_t x, int32_t y, void* application, const void* definition);
    // peluExec (markup list, application context, document); 0 on success.
    int32_t (*exec)(PELUview* list, void* application, const void* document);
    // True when the markup list holds a loaded document.
    bool (*has_document)(PELUview* list);
    // terminate on the glue context's markup list, exit code; also when the
    // list is gone (a start that failed half way).
    int32_t (*terminate)(PELUglueContext* glue, int32_t code);
    // dispatch_system_event (markup list, time, code, 0, 0, 0).
    int32_t (*system_event)(PELUview* list, int64_t time, uint32_t code);
    // purge_svgml_views on the glue context.
    void (*purge_views)(PELUglueContext* glue);
    // get_topmost_svgml_view (markup list), or null.
    PELUview* (*topmost_view)(PELUview* list);
};

// For ordinary application contexts (system 0) or the system application's
// (system 1); null restores the stand-ins.
void Qx_Gui_App_SetUiOps(const tQxGuiAppUiOps* ops, uint8_t system);
const tQxGuiAppUiOps* Qx_Gui_App_GetUiOps(uint8_t system);
