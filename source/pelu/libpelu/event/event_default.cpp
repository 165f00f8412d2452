// Default widget handling and the simple built-in widgets.
#include "source/pelu/libpelu/event/event_default.h"

#include <algorithm>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_keys.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

// Gives widgets their shared behaviour and builds the check, radio and push buttons and the
// container on top of it. A button handler first turns a key, click or setvalue into a new value,
// stores it, and sends itself the matching select, unselect or setstate through
// default_widget_event, then passes the original event there as well. default_widget_event
// forwards events from inside the target to the parent; for others it applies styles, animations,
// text or image changes, marks the element for redraw, tells the parent and follows links. The
// three event words change meaning with the code, and w3 often holds an address, so handlers test
// it for zero and undefined before use.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// Kind indexes as pelu_elem_kind_index returns them.
constexpr uint32_t k_kind_image = 15, k_kind_text = 27, k_kind_text_arc = 28, k_kind_text_area = 29;
// Byte positions in an image record: the path is a fixed field of 96 bytes at 72, and the resource
// word is at 64.
constexpr uint32_t k_image_path = 72, k_image_path_size = 96, k_image_resource = 64;

// Turns an event word into a pointer, with null for both 0 and undefined, so optional outputs need
// one test.
template <typename T>
T* prv_ptr(int64_t word) {
    if (word == k_undef || word == 0) return nullptr;
    return reinterpret_cast<T*>(static_cast<intptr_t>(word));
}

uint32_t prv_mode(int64_t word) { return word == k_undef ? 0u : static_cast<uint32_t>(word); }

// The parent an event of the element goes to: its parent, or the view.
int32_t prv_parent_or_view(PELUview* view, int32_t element) {
    int32_t p = pelu_elem_parent(view, element);
    return pelu_elem_valid(view, p) ? p : PELU_REF_APPLICATION;
}

// Elements without an id don't notify their parent of their own events.
bool prv_has_id(PELUview* view, int32_t element) { return pelu_elem_id_name(view, element) != 0; }

// The codes a widget passes on to its parent.
bool prv_passes_on(uint32_t code) {
    if (code == kpelu_ev_change || code == kpelu_ev_setstate) return true;
    if (code < kpelu_ev_activate || code > kpelu_ev_resume) return false;
    return code != kpelu_ev_load && code != kpelu_ev_unload && code != kpelu_ev_reload && code != kpelu_ev_pause &&
           code != kpelu_ev_resume;
}

// Drops the cached surface first, so the requested redraw paints the new state and not the old
// picture.
void prv_stale(PELUview* view, int32_t element) {
    invalidate_svgml_rendering_surface(view, static_cast<uint32_t>(element));
    pelu_request_redraw(view->glue);
}

void prv_animate(PELUview* view, int32_t element, int64_t time, uint32_t code, uint32_t mode) {
    // Code 0 stands for a state without an animation; only the low two bits of the mode are handed
    // on.
    if (code == 0) return;
    trigger_event_animations(view, static_cast<uint32_t>(element), time, code, mode & 3u);
}

// The first element of the subtree (the element itself excluded) whose id is `id`.
int32_t prv_descendant_by_id(PELUview* view, int32_t element, const char* id) {
    int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
    for (int32_t e = pelu_elem_next(view, element); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
    }
    return PELU_REF_UNDEFINED;
}

bool prv_is_link_name(const char* id) { return std::strcmp(id, "link") == 0 || std::strcmp(id, "href") == 0; }

// Follows the first link in the subtree, target included, whose actuate event equals the code. If
// there is none, it closes the overlay of the first link whose actuate event has this code as its
// opposite.
int32_t prv_link_step(PELUview* view, int32_t target, uint32_t code, int64_t w1, int64_t w2) {
    if (!element_accepts_event(view, target, code)) return 0;
    int32_t end = target + static_cast<int32_t>(pelu_elem_subtree(view, target));
    int32_t overlay = PELU_REF_UNDEFINED;
    for (int32_t e = target; pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (pelu_elem_kind_index(view, e) != PELU_KIND_INDEX_A || !prv_is_link_name(pelu_elem_id_text(view, e))) {
            continue;
        }
        uint32_t actuate = pelu_elem_attr(view, e, kpelu_attr_actuate, kpelu_ev_click);
        // These three values all count as unset and make the link react to a click.
        if (actuate == 0x80000000u || actuate == 0xFF || actuate == 0xFFFF) actuate = kpelu_ev_click;
        if (actuate == code) {
            return follow_svgml_links(view, e, code, w1, w2, pelu_view_application(view), pelu_view_callback(view), 0);
        }
        // Only remembered here, because an exact match further on takes precedence over closing.
        // The bound keeps codes beyond the opposites out of the comparison.
        if (overlay == PELU_REF_UNDEFINED && code <= PELU_EVENT_OPPOSITE_LAST && get_event_opposite(actuate) == code) {
            overlay = e;
        }
    }
    if (overlay != PELU_REF_UNDEFINED) return close_svgml_overlay(view, overlay, code);
    return 0;
}

// The last step of most handled events: redraw, notice to the parent, then links. The result is
// that of the link step.
int32_t prv_common_step(PELUview* view, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2,
                        int64_t w3) {
    prv_stale(view, target);
    if (prv_has_id(view, target) && prv_passes_on(code)) {
        post_event_handler(view, target, prv_parent_or_view(view, target), time, code, w1, w2, w3);
    }
    return prv_link_step(view, target, code, w1, w2);
}

int32_t prv_change_step(PELUview* view, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2) {
    // Only the three setting codes alter what is shown, so a getvalue that comes through here
    // causes no redraw and no change event.
    if (code == kpelu_ev_setvalue || code == kpelu_ev_settext || code == kpelu_ev_setmode) {
        prv_stale(view, target);
        if (prv_has_id(view, target)) {
            post_event_handler(view, target, prv_parent_or_view(view, target), time, kpelu_ev_change, k_undef, k_undef,
                               k_undef);
        }
    }
    return prv_link_step(view, target, code, w1, w2);
}

int32_t prv_text(PELUview* view, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    // Works on the target when it is a text element, else on its descendant with the id "text".
    // Finding neither is not an error and returns 0.
    int32_t text = pelu_is_text_element(view, target) ? target : prv_descendant_by_id(view, target, "text");
    if (text == PELU_REF_UNDEFINED) return 0;
    if (!pelu_is_text_element(view, text) || w3 == 0 || w3 == k_undef) return PELU_ERR_INVALID;
    if (code == kpelu_ev_gettext) {
        // For gettext w1 is the buffer size including the terminator, so it must be at least 1.
        if (w1 == k_undef || w1 < 1) return PELU_ERR_INVALID;
        const uint8_t* r = pelu_elem(view, text);
        uint32_t at = get_text_buffer_offset(pelu_rec_kind(r));
        uint32_t length = at != 0 ? pelu_rd16(r + PELU_TEXT_LENGTH) : 0;
        // Leaves room for the terminator: a text of 10 bytes and a buffer of 5 gives 4 bytes and a
        // zero at index 4.
        auto count = static_cast<uint32_t>(std::min<int64_t>(length, w1 - 1));
        char* out = prv_ptr<char>(w3);
        if (count > 0) std::memcpy(out, r + at, count);
        out[count] = '\0';
        // w2 is an optional address for the number of bytes copied, terminator not counted.
        if (int32_t* n = prv_ptr<int32_t>(w2)) *n = static_cast<int32_t>(count);
        return prv_link_step(view, target, code, w1, w2);
    }
    const char* in = prv_ptr<const char>(w3);
    // An undefined length means a zero-terminated text. A given length of 0 is valid and sets an
    // empty text.
    int64_t length = w1 == k_undef ? static_cast<int64_t>(std::strlen(in)) : w1;
    if (length < 0) return PELU_ERR_INVALID;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(text));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    PELUattributeHandle d = create_xml_elem_attribute_handle_by_name(view, h, "text-buffer", 11);
    int32_t n = parse_xml_text(view, h, d, nullptr, 0, in, static_cast<uint32_t>(length));
    // The temporary handle is released before the result is tested, so a failed parse doesn't
    // leave it behind.
    delete_xml_elem_handle(view, h);
    // A failed parse returns before the change step, so the parent isn't told of a change.
    if (n < 0) return PELU_ERR_INVALID;
    return prv_change_step(view, target, time, code, w1, w2);
}

int32_t prv_image(PELUview* view, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    int32_t image = pelu_is_image_element(view, target) ? target : prv_descendant_by_id(view, target, "image");
    if (image == PELU_REF_UNDEFINED) return 0;
    if (!pelu_is_image_element(view, image) || w3 == 0 || w3 == k_undef) return PELU_ERR_INVALID;
    uint8_t* r = pelu_elem(view, image);
    if (code == kpelu_ev_getimage) {
        int64_t want = w1 == k_undef || w1 < 0 ? 0 : w1;
        // Copies raw bytes of the path field without adding a terminator. A request for 200 is cut
        // to 96, and an undefined or negative size copies nothing.
        auto count = static_cast<uint32_t>(std::min<int64_t>(want, k_image_path_size));
        std::memcpy(prv_ptr<char>(w3), r + k_image_path, count);
        if (int32_t* n = prv_ptr<int32_t>(w2)) *n = static_cast<int32_t>(count);
        return prv_link_step(view, target, code, w1, w2);
    }
    const char* in = prv_ptr<const char>(w3);
    int64_t length = w1 == k_undef ? static_cast<int64_t>(std::strlen(in)) : w1;
    if (length < 0) return PELU_ERR_INVALID;
    char path[k_image_path_size] = {};
    // Parses into a local buffer, so a bad path leaves the old one in the record untouched.
    if (parse_svgml_string(view, path, k_image_path_size, in, static_cast<int32_t>(length)) < 0) {
        return PELU_ERR_INVALID;
    }
    // The record is looked up again after the parse, so the write doesn't rely on the pointer
    // taken before it.
    r = pelu_elem(view, image);
    std::memcpy(r + k_image_path, path, k_image_path_size);
    // Sets the resource word back to undefined along with the new path, so it no longer refers to
    // what belonged to the old one.
    pelu_wr32(r + k_image_resource, 0x80000000u);
    return prv_change_step(view, target, time, code, w1, w2);
}

}  // namespace

// Widgets are the svg and use elements; the button and container handlers accept no others as
// targets.
bool pelu_is_widget_element(PELUview* view, int32_t element) {
    uint32_t k = pelu_elem_kind_index(view, element);
    return pelu_elem_valid(view, element) && (k == PELU_KIND_INDEX_SVG || k == PELU_KIND_INDEX_USE);
}

bool pelu_is_text_element(PELUview* view, int32_t element) {
    uint32_t k = pelu_elem_kind_index(view, element);
    return pelu_elem_valid(view, element) && (k == k_kind_text || k == k_kind_text_arc || k == k_kind_text_area);
}

bool pelu_is_image_element(PELUview* view, int32_t element) {
    return pelu_elem_valid(view, element) && pelu_elem_kind_index(view, element) == k_kind_image;
}

// Reads an attribute as a signed number. 0x80000000 means undefined and becomes k_undef, so that
// bit pattern can't be used as a value.
int64_t pelu_widget_int(PELUview* view, int32_t element, uint32_t attribute) {
    uint32_t v = pelu_elem_attr(view, element, attribute, 0x80000000u);
    if (v == 0x80000000u) return k_undef;
    return static_cast<int32_t>(v);
}

int32_t pelu_set_widget_int(PELUview* view, int32_t element, uint32_t attribute, int32_t value) {
    // Elements that don't carry the attribute are refused, so this can change a value but not add
    // one.
    if (!pelu_elem_has_attr(view, element, attribute)) return PELU_ERR_INVALID;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    // Attribute numbers start at 1 and rows at 0.
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    int32_t status = set_xml_elem_attribute(view, h, row->descriptor, &value, sizeof(value));
    delete_xml_elem_handle(view, h);
    return status;
}

// Passes the mode on unmasked, unlike prv_animate, and both reports and returns a failure.
int32_t start_event_animation(PELUview* view, int32_t element, int64_t time, uint32_t code, uint32_t mode) {
    int32_t status = trigger_event_animations(view, static_cast<uint32_t>(element), time, code, mode);
    if (status != 0) glueReportError(status, "start_event_animation", __LINE__);
    return status;
}

int32_t default_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                             int64_t w2, int64_t w3) {
    // Tested before the target, so these two codes return 0 even for an invalid view or element.
    if (code == kpelu_ev_null || code == kpelu_ev_mousemove) return 0;
    if (view == nullptr || !pelu_elem_valid(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "default_widget_event", __LINE__), PELU_ERR_INVALID;
    }
    // An event from inside the target moves one level up and leaves the target's own state alone.
    if (pelu_elem_contains(view, target, source)) {
        if (prv_passes_on(code)) {
            post_event_handler(view, source, prv_parent_or_view(view, target), time, code, w1, w2, w3);
        }
        return 0;
    }
    switch (code) {
        case kpelu_ev_setstate: {
            int64_t state = w3;
            uint32_t event = 0;
            // w3 names the state. 20 to 27 and 30 start the animation of that code; any other
            // state still gets the redraw, notice and links.
            if ((state >= 20 && state <= 27) || state == 30) event = static_cast<uint32_t>(state);
            prv_animate(view, target, time, event, prv_mode(w2));
            return prv_common_step(view, target, time, code, w1, w2, w3);
        }
        case kpelu_ev_select:
        // Style first, then the shared animation step of codes 22 to 27 below.
        case kpelu_ev_unselect: apply_event_style(view, target, code); [[fallthrough]];
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
            prv_animate(view, target, time, code, prv_mode(w2));
            return prv_common_step(view, target, time, code, w1, w2, w3);
        case kpelu_ev_activate:
            // The mode is fixed at 0 because w2 is not read as a mode for an activate.
            prv_animate(view, target, time, code, 0);
            return prv_common_step(view, target, time, code, w1, w2, w3);
        case kpelu_ev_focusin:
        case kpelu_ev_focusout:
            // Focus changes the style and starts no animation here.
            apply_event_style(view, target, code);
            return prv_common_step(view, target, time, code, w1, w2, w3);
        case kpelu_ev_settext:
        case kpelu_ev_gettext: return prv_text(view, target, time, code, w1, w2, w3);
        case kpelu_ev_setimage:
        case kpelu_ev_getimage: return prv_image(view, target, time, code, w1, w2, w3);
        default: break;
    }
    if (code >= kpelu_ev_activate && code <= kpelu_ev_resume) {
        // On the first lifecycle pass links are followed, but nothing is redrawn or sent to the
        // parent.
        if ((code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1) {
            return prv_link_step(view, target, code, w1, w2);
        }
        return prv_common_step(view, target, time, code, w1, w2, w3);
    }
    return prv_change_step(view, target, time, code, w1, w2);
}

// The value attribute is the state, 0 for unselected and anything else for selected. A user action
// flips it, a setvalue sets it, and only a real change sends a select or unselect.
int32_t check_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                           int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "check_button_event", __LINE__), PELU_ERR_INVALID;
    }
    int64_t state = pelu_widget_int(view, target, kpelu_attr_value);
    bool first_pass = (code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1;
    // Shows the stored value at the first load with a setstate. It comes before the default of 0
    // below, so a button without a value sends none.
    if (code == kpelu_ev_load && w3 == 1 && state != k_undef) {
        default_widget_event(view, source, target, time, kpelu_ev_setstate, k_undef, k_undef,
                             state != 0 ? kpelu_ev_select : kpelu_ev_unselect);
    }
    if (state == k_undef) {
        state = 0;
        pelu_set_widget_int(view, target, kpelu_attr_value, 0);
    }
    // First passes end here, so the lines below work on ordinary events with a defined value.
    if (first_pass) return default_widget_event(view, source, target, time, code, w1, w2, w3);
    int64_t next = state;
    uint32_t mode = 0;
    bool setvalue = false;
    if (code == kpelu_ev_keypress && w1 == PELU_KEY_SELECT) {
        // Zeroing the key through w3 marks it as used. The words are then cleared, so the key's
        // address doesn't travel on with the event.
        if (uint32_t* key = prv_ptr<uint32_t>(w3)) *key = 0;
        next = state != 0 ? 0 : 1;
        w1 = w2 = w3 = k_undef;
    } else if (code == kpelu_ev_click) {
        next = state != 0 ? 0 : 1;
        w3 = k_undef;
    } else if (code == kpelu_ev_setvalue) {
        // An undefined value unselects. Other numbers are kept as they are, so setting 5 stores 5,
        // and the next click makes it 0.
        next = w3 == k_undef ? 0 : static_cast<int32_t>(w3);
        mode = prv_mode(w2);
        setvalue = true;
    } else if (code == kpelu_ev_getvalue) {
        if (int32_t* out = prv_ptr<int32_t>(w3)) *out = static_cast<int32_t>(state);
    }
    if (next != state) {
        // Stored before the events go out, so a handler that asks for the value gets the new one.
        pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(next));
        uint32_t shown = next != 0 ? kpelu_ev_select : kpelu_ev_unselect;
        // A setvalue with a mode in its low two bits is shown as a setstate, with the select or
        // unselect code in w3. Without one the select or unselect is sent as an event of its own,
        // which also applies the style.
        if (setvalue && (mode & 3u) != 0) {
            default_widget_event(view, source, target, time, kpelu_ev_setstate, k_undef, mode, shown);
        } else {
            default_widget_event(view, source, target, time, shown, 0, mode, 0);
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t toggle_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                            int64_t w2, int64_t w3) {
    return check_button_event(view, source, target, time, code, w1, w2, w3);
}

int32_t push_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                          int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (view == nullptr || !pelu_elem_valid(view, target)) return PELU_ERR_INVALID;
    // Key events end as either activate or null, and default_widget_event drops null. Pressing
    // Enter gives a keydown that goes no further and a keypress that activates.
    if (code >= kpelu_ev_keydown && code <= kpelu_ev_keypress) {
        if (w1 == PELU_KEY_SELECT || w1 == PELU_KEY_ENTER) {
            // The key is zeroed for each of the key codes in the range, so select and enter are
            // used up even when no activate follows.
            if (uint32_t* key = prv_ptr<uint32_t>(w3)) *key = 0;
            if (code == kpelu_ev_keypress) {
                code = kpelu_ev_activate;
                w1 = w2 = k_undef;
            } else {
                code = kpelu_ev_null;
            }
        } else {
            code = kpelu_ev_null;
        }
    }
    if (code == kpelu_ev_click || code == kpelu_ev_activate) {
        code = kpelu_ev_activate;
        // The command comes from the button's id. It also replaces w3, which held the key's
        // address in the keypress case.
        w3 = pelu_command_code(pelu_elem_id_text(view, target));
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

// Keeps one button of a group selected. A click or the select key sets the value to 1 even when it
// is 1 already, so a user can't switch the button off directly; that happens when another one is
// chosen.
int32_t radio_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                           int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "radio_button_event", __LINE__), PELU_ERR_INVALID;
    }
    int64_t value = pelu_widget_int(view, target, kpelu_attr_value);
    if (code == kpelu_ev_load && w3 == 1 && value != k_undef) {
        default_widget_event(view, source, target, time, kpelu_ev_setstate, k_undef, k_undef,
                             value != 0 ? kpelu_ev_select : kpelu_ev_unselect);
    }
    if (value == k_undef) {
        value = 0;
        pelu_set_widget_int(view, target, kpelu_attr_value, 0);
    }
    if ((code == kpelu_ev_load || code == kpelu_ev_unload || code == kpelu_ev_reload) && w3 == 1) {
        return default_widget_event(view, source, target, time, code, w1, w2, 1);
    }
    int64_t next = value;
    bool setvalue = code == kpelu_ev_setvalue;
    // Only a setvalue can ask for the quiet form, and the same setting is handed to the buttons it
    // clears.
    uint32_t quiet = setvalue ? prv_mode(w2) & 3u : 0u;
    if (code == kpelu_ev_keypress && w1 == PELU_KEY_SELECT) {
        if (uint32_t* key = prv_ptr<uint32_t>(w3)) *key = 0;
        next = 1;
        w1 = w2 = w3 = k_undef;
    } else if (code == kpelu_ev_click) {
        next = 1;
        w3 = k_undef;
    } else if (setvalue) {
        // Only the lowest bit counts, so 3 selects and 2 unselects.
        next = w3 == k_undef ? 0 : (w3 & 1);
    } else if (code == kpelu_ev_getvalue) {
        if (int32_t* out = prv_ptr<int32_t>(w3)) *out = static_cast<int32_t>(value);
    }
    // The new value is stored before the others are cleared.
    if (next != value) pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(next));
    // Only a change from 0 to 1 clears the group. The nested calls below set 0, so they don't get
    // here and the recursion ends after one level.
    if (value == 0 && next == 1) {
        int32_t parent = pelu_elem_parent(view, target);
        if (pelu_elem_valid(view, parent)) {
            uint16_t type = pelu_elem_type(view, target);
            int32_t end = parent + static_cast<int32_t>(pelu_elem_subtree(view, parent));
            int32_t e = pelu_elem_next(view, parent);
            while (pelu_elem_valid(view, e) && e < end) {
                // A group is the set of widget elements with the same type below the same parent.
                if (e != target && pelu_is_widget_element(view, e) && pelu_elem_type(view, e) == type) {
                    int64_t other = pelu_widget_int(view, e, kpelu_attr_value);
                    if (other != 0 && other != k_undef) {
                        radio_button_event(view, target, e, time, kpelu_ev_setvalue, k_undef, quiet, 0);
                    }
                }
                // Goes into elements that have no system events and passes over those that do,
                // along with their contents, so buttons nested in them are not cleared.
                e = get_svgml_system_events(view, e) == PELU_PROP_NONE ? pelu_elem_next(view, e)
                                                                       : pelu_elem_skip(view, e);
            }
        }
    }
    // Announced after the others were cleared, so the unselect calls come before the select of
    // this button.
    if (next != value) {
        uint32_t shown = next != 0 ? kpelu_ev_select : kpelu_ev_unselect;
        if (quiet != 0) {
            default_widget_event(view, source, target, time, kpelu_ev_setstate, k_undef, k_undef, shown);
        } else {
            default_widget_event(view, source, target, time, shown, 0, 0, 0);
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t panoramaview_button_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3) {
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "panoramaview_button_event", __LINE__), PELU_ERR_INVALID;
    }
    // An activate from inside the button first sets the parent's value to this button's value,
    // with the system as source, and is then passed up by the default handling.
    if (code == kpelu_ev_activate && pelu_elem_contains(view, target, source)) {
        int64_t value = pelu_widget_int(view, target, kpelu_attr_value);
        call_event_handler(view, PELU_REF_SYSTEM, prv_parent_or_view(view, target), time, kpelu_ev_setvalue, 0, 0,
                           value);
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t static_image_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                           int64_t w2, int64_t w3) {
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t static_text_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                          int64_t w2, int64_t w3) {
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t static_textarea_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                              int64_t w2, int64_t w3) {
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

// Accepts any event and does nothing, so it also stops the default handling for its element.
int32_t null_type_event(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) { return 0; }

// Sends events in two directions: those from inside go up to the parent, the rest go down to the
// elements that accept them.
int32_t widget_container_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                               int64_t w2, int64_t w3) {
    if (!pelu_is_widget_element(view, target)) {
        return glueReportError(PELU_ERR_INVALID, "widget_container_event", __LINE__), PELU_ERR_INVALID;
    }
    // A source inside the container goes up first, whatever the code.
    if (pelu_elem_contains(view, target, source)) {
        post_event_handler(view, source, prv_parent_or_view(view, target), time, code, w1, w2, w3);
        return 0;
    }
    bool handled = (code >= kpelu_ev_activate && code <= kpelu_ev_resume) ||
                   (code >= kpelu_ev_change && code <= kpelu_ev_setstate);
    // Codes outside the two ranges, when they come from outside the container, are refused and
    // reach no child.
    if (!handled) return PELU_ERR_INVALID;
    int32_t end = target + static_cast<int32_t>(pelu_elem_subtree(view, target));
    int32_t e = pelu_elem_next(view, target);
    while (pelu_elem_valid(view, e) && e < end) {
        // Skipped kinds are passed over with everything inside them.
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
        } else if (element_accepts_event(view, e, code)) {
            post_event_handler(view, target, e, time, code, w1, w2, w3);
            // Elements below a receiver get no copy from here; handing the event further down is
            // the receiver's task.
            e = pelu_elem_skip(view, e);
        } else {
            // An element that doesn't accept the code may still contain one that does, so the walk
            // goes into it.
            e = pelu_elem_next(view, e);
        }
    }
    return 0;
}
