// Self-sizing text and text rotation (see the header).
#include "source/pelu/libpelu/event/event_dynamic_text.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

// Upper bound on the bytes one UTF-8 character may take here. It also sizes the rotation buffers,
// so prv_lead_length must not return more than this.
constexpr int32_t k_max_char = 4;

bool prv_continuation(uint8_t b) { return (b & 0xC0u) == 0x80u; }

// Picks the length from the lead byte alone: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3. A
// continuation byte such as 0xA9 would also give 2, so callers must rule those out first.
int32_t prv_lead_length(uint8_t b) {
    if (b < 0x80u) return 1;
    if (b < 0xE0u) return 2;
    if (b < 0xF0u) return 3;
    return 4;
}

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_kind_text = 27;
constexpr uint32_t k_kind_text_area = 29;

// The element with id "text" below the widget (not entering other named
// elements), when it is of the kind; PELU_REF_UNDEFINED otherwise.
int32_t prv_text_child(PELUview* view, int32_t widget, uint32_t kind) {
    // The subtree size added to the widget's own offset bounds the search, so a "text" element
    // elsewhere in the document is not picked up.
    uint32_t end = static_cast<uint32_t>(widget) + pelu_elem_subtree(view, widget);
    PELUelementOffset e =
        find_relative_svgml_elem(view, static_cast<uint32_t>(widget), end, PELU_FIND_NAMED_CHILDREN, 0, "text");
    auto text = static_cast<int32_t>(e);
    if (e == PELUundefined || !pelu_elem_valid(view, text) || pelu_elem_kind_index(view, text) != kind) {
        return PELU_REF_UNDEFINED;
    }
    return text;
}

// A length attribute of the element in pixels; false when undefined.
bool prv_length(PELUview* view, int32_t element, const char* name, float* pixels) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    // Returns without writing *pixels, so callers initialise their variable before the call.
    if (h == 0) return false;
    PELUlengthValue l = {};
    bool ok = peluGetLengthAttributeValue(view, h, peluGetAttribute(view, h, name), &l) == 0 &&
              (l.flags & PELU_LENGTH_FLAG_UNDEFINED) == 0;
    // The temporary handle is released whether or not the length could be read.
    delete_xml_elem_handle(view, h);
    *pixels = ok ? l.pixels : 0.0f;
    return ok;
}

void prv_set_length(PELUview* view, int32_t element, const char* name, float pixels) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return;
    PELUlengthValue l = {0, 0.0f, pixels};
    peluSetLengthAttributeValue(view, h, peluGetAttribute(view, h, name), &l);
    delete_xml_elem_handle(view, h);
}

// Posts the event with the widget as source and its parent as target. A widget without a valid
// parent posts nothing.
void prv_tell_parent(PELUview* view, int32_t widget, int64_t time, uint32_t code) {
    int32_t parent = pelu_elem_parent(view, widget);
    if (pelu_elem_valid(view, parent)) post_event_handler(view, widget, parent, time, code, k_undef, k_undef, k_undef);
}

// Returns 0 so that a failed check can report and leave in one statement; the line passed in tells
// which check failed.
int32_t prv_bad_char(int32_t line) {
    glueReportError(PELU_ERR_INVALID, "utf8_char_length", line);
    return 0;
}

}  // namespace

// The sign of length gives the direction: positive measures the character starting at bytes,
// negative the one ending just before it, with the magnitude as the number of bytes available.
// Returns 0 after reporting null, empty, truncated or malformed input.
int32_t utf8_char_length(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length == 0) return prv_bad_char(__LINE__);
    if (length > 0) {
        if (prv_continuation(bytes[0])) return prv_bad_char(__LINE__);
        int32_t n = prv_lead_length(bytes[0]);
        if (n > length) return prv_bad_char(__LINE__);
        return n;
    }
    int32_t available = -length;
    // Steps back over continuation bytes until a lead byte is met. For C3 A9 with length -2,
    // bytes[-1] is A9, so n becomes 2; bytes[-2] is C3, which stops the loop, and its lead length
    // of 2 matches n.
    int32_t n = 1;
    while (n <= available && n <= k_max_char && prv_continuation(bytes[-n])) ++n;
    if (n > available || n > k_max_char) return prv_bad_char(__LINE__);
    if (prv_lead_length(bytes[-n]) != n) return prv_bad_char(__LINE__);
    return n;
}

// Moves the first whole character to the end, in place. The bytes C3 A9 61 62 become 61 62 C3 A9
// and 2 is returned. Returns 0 and leaves the buffer alone when no character can be measured.
int32_t rotate_text_left(uint8_t* buffer, int32_t length) {
    int32_t n = buffer == nullptr || length <= 0 ? 0 : utf8_char_length(buffer, length);
    if (n <= 0 || n > k_max_char) {
        glueReportError(0, "rotate_text_left", __LINE__);
        return 0;
    }
    uint8_t first[k_max_char];
    std::memcpy(first, buffer, static_cast<size_t>(n));
    // The ranges overlap, hence memmove; the first character must already be saved because this
    // overwrites it.
    std::memmove(buffer, buffer + n, static_cast<size_t>(length - n));
    std::memcpy(buffer + (length - n), first, static_cast<size_t>(n));
    return n;
}

// Moves the character that ends at byte offset position to the front, leaving bytes from position
// onwards untouched. With position 4, 61 62 C3 A9 becomes C3 A9 61 62, which undoes
// rotate_text_left over the same length.
int32_t rotate_text_right(uint8_t* buffer, int32_t position) {
    int32_t n = buffer == nullptr || position <= 0 ? 0 : utf8_char_length(buffer + position, -position);
    if (n <= 0 || n > k_max_char) {
        glueReportError(0, "rotate_text_right", __LINE__);
        return 0;
    }
    uint8_t last[k_max_char];
    std::memcpy(last, buffer + (position - n), static_cast<size_t>(n));
    std::memmove(buffer + n, buffer, static_cast<size_t>(position - n));
    std::memcpy(buffer, last, static_cast<size_t>(n));
    return n;
}

// Runs the default handling, then measures the text child and stores the result as the widget's
// width. The parent gets a setsize event only when the width was undefined or has changed, for
// example from 80 to 96.
int32_t dynamic_text_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                           int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t text =
        pelu_is_widget_element(view, target) ? prv_text_child(view, target, k_kind_text) : PELU_REF_UNDEFINED;
    if (text == PELU_REF_UNDEFINED) {
        glueReportError(PELU_ERR_INVALID, "dynamic_text_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if ((code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1) return 0;
    // Read before the default handler runs, since that handler may itself change the widget or its
    // text.
    float before = 0.0f;
    bool had = prv_length(view, target, "width", &before);
    int32_t status = default_widget_event(view, source, target, time, code, w1, w2, w3);
    int32_t width = 0;
    if (calculate_text_metrics(view, static_cast<uint32_t>(text), &width, nullptr, nullptr, nullptr, nullptr) != 0) {
        return status;
    }
    if (!had || static_cast<float>(width) != before) {
        prv_set_length(view, target, "width", static_cast<float>(width));
        prv_tell_parent(view, target, time, kpelu_ev_setsize);
    }
    return status;
}

namespace {

// These two codes serve as the requested state in a setstate event, as the event posted to the
// parent and as the code that starts the animation.
constexpr uint32_t k_ev_expand = 24;
constexpr uint32_t k_ev_collapse = 25;
constexpr uint32_t k_ev_animation_end = 43;
constexpr uint32_t k_ev_animation_iteration = 44;
constexpr int32_t k_no_limit = 0x8000;

int32_t prv_named_below(PELUview* view, int32_t widget, const char* id) {
    uint32_t end = static_cast<uint32_t>(widget) + pelu_elem_subtree(view, widget);
    PELUelementOffset e =
        find_relative_svgml_elem(view, static_cast<uint32_t>(widget), end, PELU_FIND_NAMED_CHILDREN, 0, id);
    return e == PELUundefined ? PELU_REF_UNDEFINED : static_cast<int32_t>(e);
}

// Sets a length animation's end value; false when the element has none.
bool prv_set_animation_end(PELUview* view, int32_t animation, int32_t pixels) {
    if (!pelu_elem_valid(view, animation)) return false;
    float current = 0.0f;
    // A "to" attribute that exists but has no defined length still counts as an animation to fill
    // in, so a failed read is followed by a check for the attribute itself.
    if (!prv_length(view, animation, "to", &current)) {
        PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(animation));
        bool has = h != 0 && peluGetAttribute(view, h, "to") != 0;
        if (h != 0) delete_xml_elem_handle(view, h);
        if (!has) return false;
    }
    prv_set_length(view, animation, "to", static_cast<float>(pixels));
    return true;
}

}  // namespace

// Measures the height of the text area when limited to the given number of lines; k_no_limit asks
// for the full height. A missing text area, a widget that is not displayed, or a line count of
// zero or less gives 0.
int32_t dynamic_textarea_height(PELUview* view, int32_t widget, int32_t lines) {
    int32_t text = prv_text_child(view, widget, k_kind_text_area);
    if (text == PELU_REF_UNDEFINED || get_svgml_display(view, widget) == PELU_PROP_NONE) return 0;
    if (lines != k_no_limit && lines <= 0) return 0;
    int32_t height = 0;
    calculate_textarea_metrics(view, static_cast<uint32_t>(text), nullptr, &height, nullptr, 0x7FFFFFFFu,
                               static_cast<uint32_t>(lines));
    return height;
}

// Treats "value" as the number of lines shown when collapsed. The switch turns the event into at
// most one change, expand or collapse, and the code after it works out the goal height and reaches
// it by animation or directly. While "value" is undefined, clicks and expand or collapse requests
// change nothing.
int32_t dynamic_textarea_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                               int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    int32_t text =
        pelu_is_widget_element(view, target) ? prv_text_child(view, target, k_kind_text_area) : PELU_REF_UNDEFINED;
    if (text == PELU_REF_UNDEFINED) {
        glueReportError(PELU_ERR_INVALID, "dynamic_textarea_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Expand and collapse requests are handled entirely here and bypass the default handler; other
    // states still go through it.
    bool own_state = code == kpelu_ev_setstate && (w3 == k_ev_expand || w3 == k_ev_collapse);
    int32_t status = own_state ? 0 : default_widget_event(view, source, target, time, code, w1, w2, w3);
    bool phase = (code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1;
    if (phase) return status;
    int64_t value = pelu_widget_int(view, target, kpelu_attr_value);
    float shown = 0.0f;
    bool has_height = prv_length(view, text, "height", &shown);
    int32_t full = dynamic_textarea_height(view, target, k_no_limit);
    // Heights are compared in whole pixels: 40.6 shown against a full height of 40 is not
    // collapsed, while 32 against 80 is.
    bool collapsed = has_height && static_cast<int32_t>(shown) < full;
    uint32_t change = 0;  // k_ev_expand or k_ev_collapse
    // Only the low two bits of w2 are kept as the animation mode, so 6 becomes 2; an undefined w2
    // gives 0.
    uint32_t mode = w2 == k_undef ? 0u : static_cast<uint32_t>(w2) & 3u;
    switch (code) {
        case kpelu_ev_load:
            // The second phase: a defined "value" starts the text collapsed to it.
            if (value != k_undef) {
                // The initial collapse sets both heights at once, with no animation and no event
                // to the parent.
                int32_t h = dynamic_textarea_height(view, target, static_cast<int32_t>(value));
                if (h < full) {
                    prv_set_length(view, text, "height", static_cast<float>(h));
                    prv_set_length(view, target, "height", static_cast<float>(h));
                }
            }
            return status;
        case k_ev_animation_iteration: prv_tell_parent(view, target, time, kpelu_ev_setsize); return 0;
        case k_ev_animation_end: prv_tell_parent(view, target, time, kpelu_ev_setsize); return status;
        case kpelu_ev_setvalue:
            if (static_cast<int16_t>(w3) == value || w3 == k_undef) return status;
            pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
            // The goal height below is measured from this local, so it has to follow the attribute
            // just written.
            value = w3;
            change = k_ev_collapse;
            break;
        case kpelu_ev_getvalue:
            // w3 carries the address of an int32_t that the sender provides and that must be
            // writable; undefined and 0 are skipped.
            if (w3 != k_undef && w3 != 0)
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) = static_cast<int32_t>(value);
            return status;
        case kpelu_ev_setstate:
            if (own_state && value != k_undef) change = static_cast<uint32_t>(w3);
            break;
        case kpelu_ev_click:
            // A click toggles: a text shown at 32 of 80 pixels expands, one shown at 80 collapses.
            if (value != k_undef) change = collapsed ? k_ev_expand : k_ev_collapse;
            mode = 0;
            break;
        default: break;
    }
    if (change == 0) {
        // Keep the shown height of an expanded text in step with its text.
        if (!collapsed && has_height && static_cast<int32_t>(shown) != full) {
            prv_set_length(view, text, "height", static_cast<float>(full));
            prv_set_length(view, target, "height", static_cast<float>(full));
            prv_tell_parent(view, target, time, kpelu_ev_setsize);
        }
        return status;
    }
    int32_t goal = change == k_ev_expand ? full : dynamic_textarea_height(view, target, static_cast<int32_t>(value));
    prv_tell_parent(view, target, time, change);
    int32_t animation = prv_named_below(view, target, change == k_ev_expand ? "expand" : "collapse");
    // The end value is set before the animation starts so that it runs to the height just
    // measured. On this path the widget's own height is not written here; the parent hears of size
    // changes through the animation iteration and end events.
    if (prv_set_animation_end(view, animation, goal)) {
        start_event_animation(view, target, time, change, mode);
        prv_set_length(view, text, "height", static_cast<float>(goal));
        return status;
    }
    // Without a usable animation the text and widget jump to the goal together. If the height is
    // already right, no setsize is posted, though the parent has still received the expand or
    // collapse event.
    if (!has_height || static_cast<int32_t>(shown) != goal) {
        prv_set_length(view, text, "height", static_cast<float>(goal));
        prv_set_length(view, target, "height", static_cast<float>(goal));
        prv_tell_parent(view, target, time, kpelu_ev_setsize);
    }
    return status;
}
