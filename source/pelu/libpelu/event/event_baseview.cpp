// Scrolling list handlers (see the header).
#include "source/pelu/libpelu/event/event_baseview.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_baseview_physics.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;

int32_t prv_parent(PELUview* view, int32_t element) {
    int32_t p = pelu_elem_parent(view, element);
    return pelu_elem_valid(view, p) ? p : PELU_REF_APPLICATION;
}

}  // namespace

int32_t baseview_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                       int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_is_widget_element(view, target)) {
        glueReportError(PELU_ERR_INVALID, "baseview_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (code == kpelu_ev_load && w3 == 1) {
        PELUbaseviewModes modes{};
        if (baseview_read_mode(pelu_widget_int(view, target, kpelu_attr_mode), &modes) != 0) {
            glueReportError(PELU_ERR_INVALID, "baseview_load_phase_1_event", __LINE__);
            glueReportError(PELU_ERR_INVALID, "baseview_event", __LINE__);
            return PELU_ERR_INVALID;
        }
        if (modes.highlight_set) {
            glueReportDocumentError(nullptr, 0, 0,
                                    "baseview: highlight mode (digit 7 from the right) is deprecated, consider "
                                    "setting to '0' in 'mode' attribute",
                                    nullptr, view->data != nullptr ? view->data->name : nullptr);
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t baseview_item_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                            int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_elem_valid(view, target)) {
        glueReportError(PELU_ERR_INVALID, "baseview_item_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (source == target || pelu_elem_contains(view, target, source)) {
        return post_event_handler(view, source, prv_parent(view, target), time, code, w1, w2, w3);
    }
    switch (code) {
    case kpelu_ev_setstate:
        default_widget_event(view, source, target, time, code, w1, w2, w3);
        post_event_handler(view, target, prv_parent(view, target), time, kpelu_ev_setsize, k_undef, k_undef, k_undef);
        code = kpelu_ev_null;
        break;
    case kpelu_ev_getvalue:
        if (w3 != k_undef && w3 != 0) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
                static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value));
        }
        break;
    case kpelu_ev_setvalue:
        pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
        break;
    default:
        break;
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}
