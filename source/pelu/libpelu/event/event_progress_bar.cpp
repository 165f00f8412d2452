// The "progress-bar" widget: a percentage shown as the width of a bar or the
// sweep of an arc.
#include "source/pelu/libpelu/event/event_progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;

// A kind that has no name matches neither string.
bool prv_kind(PELUview* view, int32_t e, const char* a, const char* b) {
    const char* name = get_svgml_kind_name(pelu_elem_kind_word(view, e));
    return name != nullptr && (std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0);
}

// The descendant with `id`, not entering subtrees of other elements that have ids.
int32_t prv_find(PELUview* view, int32_t widget, const char* id) {
    // The subtree size added to the widget's own ref gives the first ref past its last descendant,
    // so the walk can't run on into the widget's siblings.
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end;) {
        const char* name = pelu_elem_id_text(view, e);
        if (std::strcmp(name, id) == 0) return e;
        // An element with some other id is stepped over together with its subtree, so a "progress"
        // nested inside another named element isn't taken. An element without an id is entered.
        e = name[0] != '\0' ? pelu_elem_skip(view, e) : pelu_elem_next(view, e);
    }
    return PELU_REF_UNDEFINED;
}

// Writes one attribute through a short-lived handle, which is released whatever the write
// returned. Attribute numbers start at 1 and rows at 0, hence the minus one, so `attribute` must
// not be 0.
int32_t prv_write(PELUview* view, int32_t e, uint32_t attribute, const void* data, uint32_t size) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(e));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    int32_t status = set_xml_elem_attribute(view, h, row->descriptor, data, size);
    delete_xml_elem_handle(view, h);
    return status;
}

constexpr uint32_t k_ev_custom = 30;

// The descendant with `id` anywhere below the widget.
int32_t prv_find_any(PELUview* view, int32_t widget, const char* id) {
    // Unlike prv_find, this walk enters elements that have ids, so the animation is found even
    // inside the named shape.
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
    }
    return PELU_REF_UNDEFINED;
}

// The animation's end value: p percent for a length animation, else the sweep angle.
void prv_set_animation_end(PELUview* view, int32_t animation, int32_t percent, int64_t mode) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(animation));
    if (h == 0) return;
    PELUattributeHandle to = peluGetAttribute(view, h, "to");
    PELUlengthValue length = {};
    char text[16];
    // The present `to` value picks the format. If it reads as a length, the new end is text such
    // as "45%". Otherwise, or with no `to`, it is a whole angle: 45 with an undefined mode gives
    // "162".
    if (to != 0 && peluGetLengthAttributeValue(view, h, to, &length) == 0) {
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
    } else {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(progress_sweep_angle(percent, mode)));
    }
    peluSetElementAttributeValue(view, h, "to", text);
    delete_xml_elem_handle(view, h);
}

}  // namespace

// Integer arithmetic that drops the fraction. Clockwise, 25 gives 90 and 33 gives 118. With a mode
// ending in 2, 0 gives -360, 25 gives -270 and 100 gives 0, so the sweep shrinks towards zero as
// the bar fills.
int32_t progress_sweep_angle(int32_t percent, int64_t mode) {
    int32_t p = std::clamp(percent, 0, 100);
    bool counter = mode != k_undef && (mode % 10) == 2;
    return counter ? (p * 360 - 36000) / 100 : p * 360 / 100;
}

// Stores or returns the value, then redraws after a setvalue or the second load phase, either by
// retargeting the markup's animation or by writing the shape's attribute. Apart from mouse moves
// and a bad target, events end in default_widget_event.
int32_t progress_bar_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "progress_bar_event", __LINE__), PELU_ERR_INVALID;
    }
    int64_t mode = pelu_widget_int(view, target, kpelu_attr_mode);
    if (code == kpelu_ev_setvalue) {
        pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
        // Reaching 100 starts a further animation, for modes 20 to 29. The test uses the incoming
        // word, so a value above 100 counts too.
        if (mode != k_undef && w3 != k_undef && w3 >= 100 && (mode / 10) % 10 == 2 && mode >= 20 && mode <= 29) {
            start_event_animation(view, target, time, 25, 0);
        }
    }
    // For getvalue the last word is the address of an int32_t that receives the value; undefined
    // and 0 mean there is nowhere to write.
    if (code == kpelu_ev_getvalue && w3 != 0 && w3 != k_undef) {
        *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
            static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value));
    }
    // Read after the store above, so a setvalue draws its new value; on load this is the value
    // already in the markup.
    int64_t value = pelu_widget_int(view, target, kpelu_attr_value);
    if ((code == kpelu_ev_setvalue || (code == kpelu_ev_load && w3 == 2)) && value != k_undef) {
        // The clamp applies to the drawing alone: a value of 130 stays 130 in the attribute while
        // the bar shows 100.
        int32_t p = std::clamp(static_cast<int32_t>(value), 0, 100);
        int32_t animation = prv_find_any(view, target, "progress-anim");
        // an animated change (w2 & 3 clear) goes through the markup's animation
        if (animation != PELU_REF_UNDEFINED && (w2 & 3) == 0) {
            // The end value must be in place before the animation starts. The shape itself isn't
            // written on this path.
            prv_set_animation_end(view, animation, p, mode);
            start_event_animation(view, target, time, k_ev_custom, 0);
            return default_widget_event(view, source, target, time, code, w1, w2, w3);
        }
        int32_t shape = prv_find(view, target, "progress");
        if (shape == PELU_REF_UNDEFINED) shape = prv_find(view, target, "progress-rect");
        if (shape == PELU_REF_UNDEFINED) shape = prv_find(view, target, "progress-arc");
        if (shape != PELU_REF_UNDEFINED) {
            if (prv_kind(view, shape, "arc", "gradientArc")) {
                // The angle lies between -360 and 360, so it fits the 16-bit attribute.
                auto sweep = static_cast<int16_t>(progress_sweep_angle(p, mode));
                prv_write(view, shape, kpelu_attr_sweep_angle, &sweep, sizeof sweep);
            } else if (prv_kind(view, shape, "rect", "gradientRect") || pelu_is_widget_element(view, shape)) {
                // The percentage sits in the upper half of the word: 50 becomes 0x00320000.
                uint32_t width = (static_cast<uint32_t>(p) & 0xFFFu) << 16;  // p percent, no pixels
                prv_write(view, shape, kpelu_attr_width, &width, sizeof width);
            }
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}
