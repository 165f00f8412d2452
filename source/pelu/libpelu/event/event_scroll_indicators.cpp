// Page dots and scrollbar (see the header).
#include "source/pelu/libpelu/event/event_scroll_indicators.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_baseview_physics.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_ev_enable = 26;
constexpr uint32_t k_ev_disable = 27;
// Two state bits kept in the mode word above its low byte. Loading sets both, a scrollable bar has
// both clear, and 0x200 alone marks a bar with nothing to scroll.
constexpr uint32_t k_bar_state_bits = 0x300;
constexpr uint32_t k_bar_inactive = 0x200;
constexpr const char* k_dot_type = "scroll-indicator-pages-item";

uint32_t prv_mode(int64_t word) { return word == k_undef ? 0u : static_cast<uint32_t>(word) & 3u; }

// The word is the address of the caller's record. Undefined, 0 or a wrong tag give null, but the
// tag is read through the pointer, so any other word must point to readable memory. Handlers use
// the record during the call and don't keep it.
const PELUscrollData* prv_record(int64_t word) {
    if (word == k_undef || word == 0) return nullptr;
    auto* r = reinterpret_cast<const PELUscrollData*>(static_cast<intptr_t>(word));
    return r->tag == PELU_SCROLL_DATA_TAG ? r : nullptr;
}

// Reports and returns the error in one step, so that handlers can write it as their return
// statement.
int32_t prv_bad(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

bool prv_is_dot(PELUview* view, int32_t e) {
    // Untyped elements are ruled out before the type name is looked up. Dots with display "none"
    // don't count, so hiding one changes both the number of dots and their indexes.
    if (pelu_elem_type(view, e) == 0) return false;
    const char* type = get_svgelem_type(view, e);
    return type != nullptr && std::strcmp(type, k_dot_type) == 0 && get_svgml_display(view, e) != PELU_PROP_NONE;
}

// Calls f(element) for each element of the subtree below `root`, in order.
template <typename F>
void prv_each_below(PELUview* view, int32_t root, F f) {
    // The end is worked out once, so `f` must not add or remove elements.
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        f(e);
    }
}

// The end value of a length animation below the scrollbar; false when the
// element has no length end value.
bool prv_set_end_value(PELUview* view, int32_t element, int32_t pixels) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return false;
    PELUattributeHandle to = peluGetAttribute(view, h, "to");
    // The number goes into the third member, in pixels, with the first two left at zero.
    PELUlengthValue value = {0, 0.0f, static_cast<float>(pixels)};
    bool ok = to != 0 && peluSetLengthAttributeValue(view, h, to, &value) == 0;
    delete_xml_elem_handle(view, h);
    return ok;
}

}  // namespace

// Handles setvalue by lighting the dot that matches the scroll record; other events go to the
// default handler, except mouse moves, which stop here. It needs two walks over the subtree,
// because the number of dots must be known before the lit one can be chosen.
int32_t scroll_indicator_pages_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                     int64_t w1, int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (code != kpelu_ev_setvalue) return default_widget_event(view, source, target, time, code, w1, w2, w3);
    const PELUscrollData* data = prv_record(w3);
    if (data == nullptr || !pelu_is_widget_element(view, target))
        return prv_bad("scroll_indicator_pages_event", __LINE__);
    int32_t n = 0;
    prv_each_below(view, target, [&](int32_t e) { n += prv_is_dot(view, e) ? 1 : 0; });
    if (n == 0) return 0;
    int32_t lit = scroll_pages_lit_dot(n, data->position, data->visible, data->total);
    // The widget's value holds the index of the dot lit last time, which tells the walk below
    // which dot to turn off.
    int64_t was = pelu_widget_int(view, target, kpelu_attr_value);
    int32_t j = 0;
    uint32_t mode = prv_mode(w2);
    prv_each_below(view, target, [&](int32_t e) {
        if (!prv_is_dot(view, e)) return;
        // Animations start just for dots that change. Going from 1 to 2 unselects dot 1 and
        // selects dot 2; the same index again starts nothing. With no earlier index, the lit dot
        // is selected and none is unselected.
        if (j == lit && was != lit) start_event_animation(view, e, time, kpelu_ev_select, mode);
        if (j != lit && was == j) start_event_animation(view, e, time, kpelu_ev_unselect, mode);
        // Counts visible dots alone, to match the count `n` that the lit index was based on.
        ++j;
    });
    pelu_set_widget_int(view, target, kpelu_attr_value, lit);
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

// Dots have no behaviour of their own; the handler of the surrounding widget starts their
// animations.
int32_t scroll_indicator_pages_item_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                          int64_t w1, int64_t w2, int64_t w3) {
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

// Keeps the shown position in the value attribute and the bar's state in the mode attribute.
// Setvalue compares both with the scroll record and starts animations when something has changed.
int32_t scroll_indicator_scrollbar_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                         int64_t w1, int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_elem_valid(view, target) || pelu_elem_kind_index(view, target) != PELU_KIND_INDEX_USE) {
        return prv_bad("get_svgml_elem", __LINE__);
    }
    bool phase = w3 == 1 && (code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload);
    if (code == kpelu_ev_load && w3 == 1) {
        // With the value undefined, the first position that arrives counts as a change.
        pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(k_undef));
        int64_t mode = pelu_widget_int(view, target, kpelu_attr_mode);
        uint32_t m = mode == k_undef ? 0u : static_cast<uint32_t>(mode);
        uint32_t digit = (m & 0xFFu) % 10u;
        if (digit > 2) return prv_bad("scroll_indicator_scrollbar_event", __LINE__);
        // A low byte whose last digit is 0 moves up by one, so 0 becomes 1 and 10 becomes 11.
        // Digits above 2 have been refused already.
        if (digit == 0) m = (m & ~0xFFu) | ((m & 0xFFu) + 1u);
        pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(m | k_bar_state_bits));
    }
    // The first phase of load, unload and reload ends here without the default handler, after the
    // load setup above.
    if (phase) return 0;
    switch (code) {
        case kpelu_ev_setvalue: {
            const PELUscrollData* data = prv_record(w3);
            if (data == nullptr) return prv_bad("scroll_indicator_scrollbar_event", __LINE__);
            int64_t mode_word = pelu_widget_int(view, target, kpelu_attr_mode);
            uint32_t mode = mode_word == k_undef ? 0u : static_cast<uint32_t>(mode_word);
            // Turns the freshly loaded state 0x300 into 0x200. If the content fits, such a bar
            // already counts as inactive and no disable is sent; a bar with both bits clear is
            // disabled once.
            mode &= ~0x100u;
            if (data->visible >= data->total) {
                bool already = (mode & k_bar_state_bits) == k_bar_inactive;
                pelu_set_widget_int(view, target, kpelu_attr_mode,
                                    static_cast<int32_t>((mode & ~k_bar_state_bits) | k_bar_inactive));
                if (already) return 0;
                // Forgetting the position makes sure that the bar is enabled again later, even if
                // scrolling resumes at the same place.
                pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(k_undef));
                return default_widget_event(view, source, target, time, k_ev_disable, w1, 3, w3);
            }
            mode &= ~k_bar_state_bits;
            // Stored before the position check, so the bar is marked as scrollable even if that
            // check returns.
            pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(mode));
            int64_t shown = pelu_widget_int(view, target, kpelu_attr_value);
            if (shown == data->position) return 0;
            pelu_set_widget_int(view, target, kpelu_attr_value, data->position);
            default_widget_event(view, source, target, time, k_ev_enable, w1, 0, w3);
            int32_t width = 0, height = 0;
            int32_t parent = pelu_elem_parent(view, target);
            uint32_t container = pelu_elem_valid(view, parent) ? static_cast<uint32_t>(parent) : 0x80000000u;
            get_container_size(view, container, &width, &height);
            // A low byte of 2 measures the track along the container's width, and other values
            // along its height.
            bool horizontal = (mode & 0xFFu) == 2;
            int32_t track = horizontal ? width : height;
            int32_t length = 0, offset = 0;
            scrollbar_thumb(track, data->position, data->visible, data->total, &length, &offset);
            prv_each_below(view, target, [&](int32_t e) {
                const char* id = pelu_elem_id_text(view, e);
                bool position = std::strcmp(id, "position") == 0;
                if (!position && std::strcmp(id, "size") != 0) return;
                // The element called "position" gets the thumb's offset and "size" its length. One
                // without a length end value is left alone and isn't started.
                if (prv_set_end_value(view, e, position ? offset : length))
                    start_event_animation(view, e, time, k_ev_enable, prv_mode(w2));
            });
            // The setvalue has been dealt with, so the default handler is given a null event in
            // its place.
            return default_widget_event(view, source, target, time, kpelu_ev_null, w1, w2, w3);
        }
        // Enable, disable and setstate sent from outside reach the default handler as null events.
        // The bar's own enable and disable don't pass through here, because setvalue calls the
        // default handler directly.
        case k_ev_enable:
        case k_ev_disable:
        case kpelu_ev_setstate: return default_widget_event(view, source, target, time, kpelu_ev_null, w1, w2, w3);
        case kpelu_ev_getvalue:
        case kpelu_ev_getmode: {
            // The last word is the address of an int32_t to fill. A mode read this way still
            // includes the state bits.
            if (w3 != k_undef && w3 != 0) {
                int64_t v =
                    pelu_widget_int(view, target, code == kpelu_ev_getvalue ? kpelu_attr_value : kpelu_attr_mode);
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) = static_cast<int32_t>(v);
            }
            return default_widget_event(view, source, target, time, code, w1, w2, w3);
        }
        default: return default_widget_event(view, source, target, time, code, w1, w2, w3);
    }
}
