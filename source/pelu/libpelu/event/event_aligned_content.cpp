// The "aligned-content" widget: moves its children so that their bounding box
// is centred in the widget or pushed to one of its edges.
#include "source/pelu/libpelu/event/event_aligned_content.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;

const char* prv_kind(PELUview* view, int32_t e) {
    const char* name = get_svgml_kind_name(pelu_elem_kind_word(view, e));
    return name != nullptr ? name : "";
}

bool prv_is(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (std::strcmp(name, n) == 0) return true;
    }
    return false;
}

// Adds d pixels to a length attribute, keeping its percentage; a length in the
// special (relative) form moves only with the first child moved.
void prv_move_length(PELUview* view, int32_t e, uint32_t attribute, int32_t d, bool first = true) {
    if (d == 0 || !pelu_elem_has_attr(view, e, attribute)) return;
    uint32_t w = pelu_elem_attr(view, e, attribute, 0x80000000u);
    if (w == 0x80000000u) return;
    if ((w >> 28) == 2 && !first) return;
    auto pixels = static_cast<int16_t>(w & 0xFFFFu);
    w = (w & 0xFFFF0000u) | static_cast<uint16_t>(pixels + d);
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(e));
    if (h == 0) return;
    set_xml_elem_attribute(view, h, get_xml_attribute_row(attribute - 1)->descriptor, &w, sizeof w);
    delete_xml_elem_handle(view, h);
}

}  // namespace

bool aligned_content_value_valid(int64_t value) {
    return value != k_undef && value >= 0 && value <= 33 && value % 10 <= 3;
}

int32_t align_content(PELUview* view, int32_t widget) {
    int64_t value = pelu_widget_int(view, widget, kpelu_attr_value);
    if (value == k_undef || value == 0) return 0;
    int32_t wx = 0, wy = 0, W = 0, H = 0, x = 0, y = 0, w = 0, h = 0;
    if (get_elem_position_and_size(view, static_cast<PELUelementOffset>(widget), &wx, &wy, &W, &H) != 0 ||
        get_content_position_and_size(view, static_cast<PELUelementOffset>(widget), &x, &y, &w, &h, 0, nullptr, 0) !=
            0 ||
        x == static_cast<int32_t>(0x80000000u)) {
        return glueReportError(PELU_ERR_INVALID, "align", __LINE__), PELU_ERR_INVALID;
    }
    auto offset = [](int digit, int32_t size, int32_t at, int32_t extent) -> int32_t {
        double d = 0;
        if (digit == 1)
            d = (size - extent) / 2.0 - at;
        else if (digit == 2)
            d = -at;
        else if (digit == 3)
            d = size - (at + extent);
        return std::fabs(d) <= 0.5 ? 0 : static_cast<int32_t>(std::lround(d));
    };
    int32_t dx = offset(static_cast<int>(value % 10), W, x, w);
    int32_t dy = offset(static_cast<int>(value / 10), H, y, h);
    if (dx == 0 && dy == 0) return 0;
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    bool first_moved = true;
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end;) {
        const char* kind = prv_kind(view, e);
        if (prv_is(kind, {"defs", "mask", "symbol", "style", "var"}) || pelu_elem_kind_index(view, e) == 44) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (std::strcmp(kind, "a") == 0) {
            e = pelu_elem_next(view, e);
            continue;
        }
        if (get_svgml_display(view, e) == PELU_PROP_NONE) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        if (prv_is(kind, {"svg", "use", "rect", "image", "canvas", "gradientRect", "text", "textArea", "section"})) {
            prv_move_length(view, e, kpelu_attr_x, dx, first_moved);
            prv_move_length(view, e, kpelu_attr_y, dy, first_moved);
        } else if (prv_is(kind, {"circle", "arc", "gradientArc"})) {
            prv_move_length(view, e, kpelu_attr_cx, dx, first_moved);
            prv_move_length(view, e, kpelu_attr_cy, dy, first_moved);
        } else if (std::strcmp(kind, "line") == 0) {
            prv_move_length(view, e, kpelu_attr_x1, dx, first_moved);
            prv_move_length(view, e, kpelu_attr_x2, dx, first_moved);
            prv_move_length(view, e, kpelu_attr_y1, dy, first_moved);
            prv_move_length(view, e, kpelu_attr_y2, dy, first_moved);
        } else if (std::strcmp(kind, "g") == 0) {
            // the group's translation (x, y of its transform)
            uint8_t* t = pelu_elem_attr_pointer(view, e, kpelu_attr_transform);
            if (t != nullptr) {
                for (int axis = 0; axis < 2; ++axis) {
                    int32_t d = axis == 0 ? dx : dy;
                    uint32_t v = pelu_rd32(t + 4 * axis);
                    if (d == 0) continue;
                    if (v == 0x80000000u) v = 0;
                    if ((v >> 28) == 2 && !first_moved) continue;
                    pelu_wr32(t + 4 * axis,
                              (v & 0xFFFF0000u) | static_cast<uint16_t>(static_cast<int16_t>(v & 0xFFFFu) + d));
                }
            }
        } else {
            return glueReportError(PELU_ERR_INVALID, "add_offset", __LINE__), PELU_ERR_INVALID;
        }
        first_moved = false;
        e = pelu_elem_skip(view, e);
    }
    invalidate_svgml_rendering_surface(view, static_cast<PELUelementOffset>(widget));
    pelu_request_redraw(view->glue);
    return 0;
}

int32_t aligned_content_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                     int64_t w1, int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "aligned_content_event", __LINE__), PELU_ERR_INVALID;
    }
    int32_t status = 0;
    if (source >= 0 && pelu_elem_contains(view, target, source)) {
        status = widget_container_event(view, source, target, time, code, w1, w2, w3);
        if (code == kpelu_ev_change || code == kpelu_ev_setsize) align_content(view, target);
        return status;
    }
    const bool first = w3 == 1 && (code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload);
    if (code == kpelu_ev_getvalue) {
        if (w3 != 0 && w3 != k_undef) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
                static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value));
        }
        return 0;
    }
    if (code == kpelu_ev_setvalue) {
        if (aligned_content_value_valid(w3) && w3 != pelu_widget_int(view, target, kpelu_attr_value)) {
            pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
            align_content(view, target);
        }
        return 0;
    }
    if (first) {
        if (code == kpelu_ev_load && pelu_widget_int(view, target, kpelu_attr_value) == k_undef) {
            pelu_set_widget_int(view, target, kpelu_attr_value, 22);
        }
        return 0;
    }
    if (code == kpelu_ev_setsize || ((code == kpelu_ev_load || code == kpelu_ev_reload) && w3 == 2)) {
        status = widget_container_event(view, source, target, time, code, w1, w2, w3);
        align_content(view, target);
    } else if (code != 0 && code != kpelu_ev_load && code != kpelu_ev_unload && code != kpelu_ev_reload) {
        status = widget_container_event(view, source, target, time, code, w1, w2, w3);
    }
    if (code == 22 || code == 23) return default_widget_event(view, source, target, time, code, w1, w2, w3);
    return status;
}
