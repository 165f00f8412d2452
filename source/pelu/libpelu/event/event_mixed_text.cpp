// The "mixed-text" widget: stacks its displayed child widgets vertically,
// aligned in the widget, and honours a minimum height.
#include "source/pelu/libpelu/event/event_mixed_text.h"

#include <cstring>
#include <initializer_list>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

namespace {

// Lays out the displayed child widgets of one widget as a column, then passes the event on to the
// default handler. A setsize, or a load or reload whose w3 is 2, runs prv_adjust, which adds up
// the child heights, takes a start offset from the widget's value and writes each child's y.
// Settings come from var elements found by id: min-height and the ufs_ and dfs_ font steps. A dfs_
// step that changes a text ends the pass early, since the heights just added up no longer hold.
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

// Attribute numbers count from 1 and the rows from 0, hence the minus one. When no temporary
// handle can be had the write is dropped silently.
void prv_write_length(PELUview* view, int32_t e, uint32_t attribute, uint32_t word) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(e));
    if (h == 0) return;
    set_xml_elem_attribute(view, h, get_xml_attribute_row(attribute - 1)->descriptor, &word, sizeof word);
    delete_xml_elem_handle(view, h);
}

// The length's pixels plus its percentage of `reference`.
int32_t prv_length(uint32_t w, int32_t reference) {
    if (w == 0x80000000u) return 0;
    // Bits 16 to 27 hold a signed 12-bit percentage and the low 16 bits signed pixels. 0x0032000A
    // with a reference of 200 is 50 percent plus 10 pixels, so 110; a percentage field of 0xFFF
    // reads as -1.
    int32_t pct = static_cast<int32_t>((w >> 16) & 0xFFFu);
    if (pct & 0x800) pct -= 0x1000;
    return static_cast<int16_t>(w & 0xFFFFu) + pct * reference / 100;
}

// The children of the walk: no g, svg, use, defs, mask or symbol subtree is entered.
template <typename F>
void prv_children(PELUview* view, int32_t widget, F f) {
    // The end is fixed before the walk starts. An element of a listed kind is still passed to f
    // itself; only what lies below it is stepped over.
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end;) {
        f(e);
        e = prv_is(prv_kind(view, e), {"g", "svg", "use", "defs", "mask", "symbol"}) ? pelu_elem_skip(view, e)
                                                                                     : pelu_elem_next(view, e);
    }
}

bool prv_displayed(PELUview* view, int32_t e) { return get_svgml_display(view, e) != PELU_PROP_NONE; }

// The first element of the subtree below `root` with `id`.
int32_t prv_below(PELUview* view, int32_t root, const char* id) {
    // Unlike prv_children this search goes into every nested subtree, so a widget or text inside a
    // g is found as well.
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
    }
    return PELU_REF_UNDEFINED;
}

// Same as prv_write_length but for attributes two bytes wide; the size passed has to fit the
// attribute's descriptor.
void prv_write_short(PELUview* view, int32_t e, uint32_t attribute, uint16_t value) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(e));
    if (h == 0) return;
    set_xml_elem_attribute(view, h, get_xml_attribute_row(attribute - 1)->descriptor, &value, sizeof value);
    delete_xml_elem_handle(view, h);
}

// The font steps of one kind ("ufs_" at load, "dfs_" when the content is too
// tall): each var names a child widget whose "text" gets the font size of the
// var's low byte (and the line increment of its second byte when not 0); the
// changed widgets are told to reload. True when any text changed.
bool prv_font_steps(PELUview* view, int32_t widget, int64_t time, const char* prefix) {
    bool changed = false;
    const size_t n = std::strlen(prefix);
    prv_children(view, widget, [&](int32_t e) {
        const char* id = pelu_elem_id_text(view, e);
        if (std::strcmp(prv_kind(view, e), "var") != 0 || std::strncmp(id, prefix, n) != 0) return;
        // With the id dfs_title and the value 0x1C18, the text inside the element title gets font
        // size 24 (0x18) and line increment 28 (0x1C).
        int64_t v = pelu_widget_int(view, e, kpelu_attr_value);
        if (v == k_undef || v == 0) return;
        int32_t named = prv_below(view, widget, id + n);
        if (!pelu_elem_valid(view, named) || !pelu_is_widget_element(view, named) || !prv_displayed(view, named))
            return;
        int32_t text = prv_below(view, named, "text");
        if (!pelu_elem_valid(view, text) || !prv_is(prv_kind(view, text), {"text", "textArea"})) return;
        auto size = static_cast<uint16_t>(v & 0xFF);
        auto increment = static_cast<uint16_t>((v >> 8) & 0xFF);
        // An equal size counts as no change. This ends the cycle of shrink, reload and new layout:
        // on the second pass nothing differs, prv_font_steps answers false and prv_adjust goes on
        // to place the children.
        if (static_cast<uint16_t>(pelu_elem_attr(view, text, kpelu_attr_font_size, 0x8000u)) == size) return;
        prv_write_short(view, text, kpelu_attr_font_size, size);
        if (increment != 0) prv_write_short(view, text, kpelu_attr_line_increment, increment);
        post_event_handler(view, widget, named, time, kpelu_ev_reload, k_undef, k_undef, k_undef);
        changed = true;
    });
    return changed;
}

int32_t prv_adjust(PELUview* view, int32_t widget, int64_t time) {
    int32_t min_height = 0;
    prv_children(view, widget, [&](int32_t e) {
        if (std::strcmp(prv_kind(view, e), "var") == 0 && std::strcmp(pelu_elem_id_text(view, e), "min-height") == 0) {
            int64_t v = pelu_widget_int(view, e, kpelu_attr_value);
            if (v != k_undef && v >= 1) min_height = static_cast<int32_t>(v);
        }
    });
    if (min_height > 0) {
        // The cast to 16 bits leaves the percentage bits zero, so the height is stored as plain
        // pixels.
        prv_write_length(view, widget, kpelu_attr_height, static_cast<uint32_t>(static_cast<uint16_t>(min_height)));
    }
    int32_t w = 0, H = 0;
    if (get_elem_size(view, static_cast<PELUelementOffset>(widget), &w, &H) != 0) return PELU_ERR_INVALID;
    // The declared minimum replaces the measured height, so a widget that grew for earlier content
    // starts from its minimum again.
    if (min_height > 0) H = min_height;
    int32_t sum = 0;
    prv_children(view, widget, [&](int32_t e) {
        if (pelu_is_widget_element(view, e) && prv_displayed(view, e)) {
            sum += prv_length(pelu_elem_attr(view, e, kpelu_attr_height, 0x80000000u), H);
        }
    });
    // No displayed child widget has a height yet, so there is nothing to place and the parent is
    // not told.
    if (sum == 0) return 0;
    // too tall: smaller fonts first; the changed children report again
    if (sum > H && prv_font_steps(view, widget, time, "dfs_")) return 0;
    // Only a widget with a min-height grows. With a minimum of 80 and children adding up to 120
    // the height becomes 120, which leaves no spare room for the alignment below.
    if (min_height > 0 && min_height < sum) {
        prv_write_length(view, widget, kpelu_attr_height, static_cast<uint32_t>(static_cast<uint16_t>(sum)));
        H = sum;
    }
    int64_t align = pelu_widget_int(view, widget, kpelu_attr_value);
    // For a height of 100 and children of 60 in all, 2 starts at 40 (bottom), 1 at 20 (middle) and
    // other values at 0 (top).
    int32_t at = align == 2 ? H - sum : align == 1 ? (H - sum) / 2 : 0;
    bool moved = false;
    prv_children(view, widget, [&](int32_t e) {
        if (!pelu_is_widget_element(view, e) || !prv_displayed(view, e)) return;
        uint32_t y = pelu_elem_attr(view, e, kpelu_attr_y, 0x80000000u);
        // A y is written when it is unset, differs in pixels or carries a percentage. Leaving
        // equal values alone keeps a repeated layout from asking for another redraw.
        if (y == 0x80000000u || static_cast<int16_t>(y & 0xFFFFu) != at || (y & 0xFFFF0000u) != 0) {
            prv_write_length(view, e, kpelu_attr_y, static_cast<uint32_t>(static_cast<uint16_t>(at)));
            moved = true;
        }
        at += prv_length(pelu_elem_attr(view, e, kpelu_attr_height, 0x80000000u), H);
    });
    if (moved) {
        invalidate_svgml_rendering_surface(view, static_cast<PELUelementOffset>(widget));
        pelu_request_redraw(view->glue);
    }
    // A widget with a min-height may have changed its own height above, so its parent, or the
    // application when it has none, gets a setsize to lay itself out again.
    if (min_height > 0) {
        int32_t parent = pelu_elem_parent(view, widget);
        if (!pelu_elem_valid(view, parent)) parent = PELU_REF_APPLICATION;
        post_event_handler(view, widget, parent, time, kpelu_ev_setsize, k_undef, k_undef, k_undef);
    }
    return 0;
}

}  // namespace

int32_t mixed_text_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                                int64_t w2, int64_t w3) {
    // The load-time font steps come before the layout, so that prv_adjust already works with the
    // new font attributes in place.
    if (code == kpelu_ev_load && w3 == 2 && pelu_is_widget_element(view, target)) {
        prv_font_steps(view, target, time, "ufs_");
    }
    if (code == kpelu_ev_setsize || ((code == kpelu_ev_load || code == kpelu_ev_reload) && w3 == 2)) {
        if (!pelu_is_widget_element(view, target)) {
            // A target that is not a widget is reported, yet the event still reaches the default
            // handler, whose answer is the one returned.
            glueReportError(PELU_ERR_INVALID, "MixedTextWidgetAdjust", __LINE__);
        } else {
            prv_adjust(view, target, time);
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}
