// The application framework's UI calls on the UI runtime.
#include "qx_private/qx_gui/qx_gui_app_pelu.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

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

// A screen length in the document's own units: a document drawn scaled to
// its target size (an application made for a smaller screen) is placed in
// its units, so that it lands where the window is.
static uint32_t prv_document_length(int16_t screen, uint32_t own, uint32_t target) {
    int32_t length = screen;
    if (target != PELUundefined && target != 0 && own != 0 && own != target) {
        length = static_cast<int32_t>(static_cast<int64_t>(screen) * static_cast<int64_t>(own) /
                                      static_cast<int64_t>(target));
    }
    // A length as the markup stores it: its pixels in the low half.
    return static_cast<uint16_t>(length);
}

void Qx_Gui_App_PlaceViews(PELUglueContext* glue, int16_t x, int16_t y) {
    const PELUattributeHandle x_attribute = get_xml_attribute_row(kpelu_attr_x - 1)->descriptor;
    const PELUattributeHandle y_attribute = get_xml_attribute_row(kpelu_attr_y - 1)->descriptor;
    for (PELUview* view = glue != nullptr ? pelu_first_view(glue) : nullptr; view != nullptr; view = view->next) {
        if ((view->flags_b & PELU_VIEW_REMOVED) != 0) {
            break;
        }
        if (view->data == nullptr ||
            pelu_elem_kind_index(view, static_cast<int32_t>(view->start)) != PELU_KIND_INDEX_SVG) {
            continue;
        }
        const PELUelementHandle root = create_temporary_xml_elem_handle(view, view->start);
        if (root == 0) {
            continue;
        }
        const uint32_t x_length = prv_document_length(x, view->data->viewport_width, view->data->target_width);
        const uint32_t y_length = prv_document_length(y, view->data->viewport_height, view->data->target_height);
        (void)set_xml_elem_attribute(view, root, x_attribute, &x_length, sizeof(x_length));
        (void)set_xml_elem_attribute(view, root, y_attribute, &y_length, sizeof(y_length));
        // What was drawn of the document at its old place is stale.
        (void)invalidate_svgml_rendering_surface(view, view->start);
        (void)delete_xml_elem_handle(view, root);
    }
}
