// The application framework's UI calls on the UI runtime.
#include "qx_private/qx_gui/qx_gui_app_pelu.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_views.h"

namespace {

int32_t prv_run(PELUview* list, int32_t x, int32_t y, void* application, const void* definition) {
    return event_loop(list, x, y, application, static_cast<const PELUapplicationDefinition*>(definition));
}

// The application's own markup is an application definition run through the
// library's public interface: its callbacks see element handles.
int32_t prv_exec(PELUview* list, void* application, const void* document) {
    return peluExec(list, application, static_cast<const PELUapplicationDefinition*>(document));
}

bool prv_has_document(PELUview* list) { return list != nullptr && pelu_first_view(list->glue) != nullptr; }

// Ends the library's application: its exit callback frees the views, the
// renderer, the canvas, the cache and the event context.
int32_t prv_terminate(PELUglueContext* glue, int32_t code) { return glueExit(glue, code); }

int32_t prv_system_event(PELUview* list, int64_t time, uint32_t code) {
    return dispatch_system_event(list, time, code, 0, 0, 0);
}

void prv_purge(PELUglueContext* glue) { (void)purge_svgml_views(glue); }

PELUview* prv_topmost(PELUview* list) { return get_topmost_svgml_view(list); }

const tQxGuiAppUiOps kPeluUi = {prv_run,          prv_exec,  prv_has_document, prv_terminate,
                                prv_system_event, prv_purge, prv_topmost};

}  // namespace

const tQxGuiAppUiOps* Qx_Gui_App_PeluUiOps() { return &kPeluUi; }
