// Buttons, toggles and small widgets (see the header).
#include "products/common/src/qx_apps/widgets/qx_buttons.h"

#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_live_records.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Wraps the library's push, check, radio and container handlers with the product's own state and
// animation rules. A handler gets an event code and three argument words, adjusts the widget's
// value or mode, fires animation codes, then passes the event on or ends it with 0. Loading runs
// in passes: pass 1 sets defaults and checks data, while in pass 2 square buttons measure their
// labels and offer each other a font size. State lives in widget attributes, the tap button's
// private data and the fitted size kept with a text. The functions at the end play animations
// directly.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// Some of these numbers serve twice: select, unselect, enable and disable are events of their own
// and also the state word that QX_EV_SETSTATE carries in its last argument.
constexpr uint32_t k_keypress = 4, k_mouseout = 9, k_click = 10, k_activate = 17, k_select = 20, k_unselect = 21,
                   k_highlight = 22, k_unhighlight = 23, k_expand = 24, k_collapse = 25, k_enable = 26, k_disable = 27,
                   k_custom = 30, k_key_space = 32;

// Returns the error code as well as reporting it, so that a failing check can report and leave in
// one return statement.
int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// A negative source stands for no element and is ruled out before the tree is asked.
bool prv_inside(PELUview* view, int32_t element, int32_t source) {
    return source >= 0 && pelu_elem_contains(view, element, source);
}

int32_t prv_parent_or_application(PELUview* view, int32_t element) {
    int32_t p = pelu_elem_parent(view, element);
    return pelu_elem_valid(view, p) ? p : PELU_REF_APPLICATION;
}

// Unload and reload count here too, so the toggle view leaves its value alone in the first pass of
// all three events.
bool prv_load_pass1(uint32_t code, int64_t second) {
    return (code == QX_EV_LOAD || code == QX_EV_UNLOAD || code == QX_EV_RELOAD) && second == 1;
}

// The key word of a key press: only a word the library handed out.
void prv_clear_key(int64_t word) {
    // The lookup yields null for a word that is not a live record of this size, and then nothing
    // is written. Zeroing the key marks the press as used for whoever reads the same record later.
    if (auto* key = static_cast<uint32_t*>(pelu_live_record(word, sizeof(uint32_t)))) *key = 0;
}

// An element that is not valid falls back to element 0, which goes through animate_widget instead
// of Qx_Widget_Fire. A stale handle therefore animates the root and does not fail.
int32_t prv_animate(PELUview* view, int32_t element, uint32_t code, uint32_t flags) {
    int32_t e = pelu_elem_valid(view, element) ? element : 0;
    if (e == 0) return animate_widget(view, 0, code, flags);
    return Qx_Widget_Fire(view, e, glueGetTicks(), code, flags);
}

}  // namespace

// ---- checkbox tile ----

int32_t CheckboxTileEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    if (!pelu_is_widget_element(view, element)) return prv_report("CheckboxTileEvent", 40);
    // Events from inside the tile end here with 0 and do not reach check_button_event, so a
    // child's event cannot toggle the box.
    if (prv_inside(view, element, source)) {
        if (code == QX_EV_SETSIZE) {
            int32_t w = 0, h = 0;
            if (pelu_elem_valid(view, pelu_elem_parent(view, element)) &&
                get_element_container_size(view, static_cast<uint32_t>(source), &w, &h) == 0) {
                // The tile's height follows the content that reported a new size: content below 52
                // gives 88, anything else gets 36 added. A content height of 40 gives 88, 52 also
                // gives 88 and 60 gives 96, so there is no jump at the limit.
                int32_t height = h < 52 ? 88 : h + 36;
                Qx_Widget_SetWord(view, element, kpelu_attr_height, Qx_Length(0, height));
            }
        } else if ((code >= 17 && code <= 41) || (code >= 53 && code <= 55)) {
            widget_container_event(view, source, element, time, code, value, first, second);
        }
        return 0;
    }
    if (code == 0) return check_button_event(view, source, element, time, code, value, first, second);
    // The value is read before check_button_event sees the event, so the choice below rests on the
    // state before the click.
    int64_t v = pelu_widget_int(view, element, kpelu_attr_value);
    // The children get a translated event (t, tv, tf, ts), while check_button_event at the end
    // still gets the original one. Keep the two sets apart when adding a case.
    uint32_t t = code;
    int64_t tv = value, tf = first, ts = second;
    bool only_check = false;
    if (code == k_click) {
        // A click is turned into the state it leads to. An undefined value counts as unchecked,
        // and otherwise the low bit decides: value 0 sends select and value 1 sends unselect.
        t = (v == k_undef || (v & 1) == 0) ? k_select : k_unselect;
        tv = k_undef;
        tf = 0;
    } else if (code == QX_EV_SETVALUE) {
        // Setting the value the box already has sends nothing to the children, so their select
        // animation does not play again.
        if (second == v) {
            only_check = true;
        } else {
            t = second == 0 ? k_unselect : k_select;
        }
    } else if (code == QX_EV_SETSTATE) {
        t = second == k_enable ? k_enable : k_disable;
    }
    if (!only_check) {
        widget_container_event(view, source, element, time, t, tv, tf, ts);
        // The load itself does not tell the children whether the box starts checked, so a defined
        // value is followed by a matching select or unselect. An undefined value sends neither.
        if (code == QX_EV_LOAD && second == 1 && v != k_undef) {
            widget_container_event(view, source, element, time, v != 0 ? k_select : k_unselect, k_undef, 3, 1);
        }
    }
    return check_button_event(view, source, element, time, code, value, first, second);
}

// ---- combo button ----

int32_t ComboButtonEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    // The mode is 1 for enabled and 2 for disabled. Pass 1 fills it in only when it is undefined,
    // so a button marked as disabled in the markup stays disabled.
    if (code == QX_EV_LOAD && second == 1 && pelu_widget_int(view, element, kpelu_attr_mode) == k_undef) {
        pelu_set_widget_int(view, element, kpelu_attr_mode, 1);
    } else if (code == k_disable) {
        pelu_set_widget_int(view, element, kpelu_attr_mode, 2);
    } else if (code == k_enable) {
        pelu_set_widget_int(view, element, kpelu_attr_mode, 1);
    } else if (code == k_keypress && pelu_widget_int(view, element, kpelu_attr_mode) == 2) {
        // A disabled button drops key presses here. Other events still go to push_button_event,
        // and the mode is already updated by the time that handler sees an enable or disable.
        return 0;
    }
    return push_button_event(view, source, element, time, code, value, first, second);
}

// ---- square button toggle ----
// The buttons of one group show their labels at one font size: each button
// shrinks its "text" into the text's width at load, keeps the size and width
// it reached beside the text's own size (qx_text_parts), and offers the size
// to its siblings with "change"; a sibling without a fitted size takes it.

namespace {

constexpr uint32_t k_change = 52;
constexpr int32_t k_default_step = 4;  // the text box measure's step when none is set
const char k_group_id[] = "square-button-group";
const char k_button_type[] = "square-button-toggle";

bool prv_is_square_button(PELUview* view, int32_t e) {
    // The validity test comes first because the type lookup takes an element offset, and the type
    // may be null, which strcmp must not get.
    const char* type = pelu_elem_valid(view, e) ? get_svgelem_type(view, static_cast<PELUelementOffset>(e)) : nullptr;
    return type != nullptr && std::strcmp(type, k_button_type) == 0;
}

int32_t prv_owner(PELUview* view, int32_t e) {
    return static_cast<int32_t>(get_svgelem_owner(view, static_cast<PELUelementOffset>(e)));
}

// The button's label when the button sits in a group; PELU_REF_UNDEFINED else.
int32_t prv_group_text(PELUview* view, int32_t button) {
    int32_t group = pelu_elem_parent(view, button);
    // Fitting applies to a direct child of an element whose id is exactly the group id. Callers
    // treat the undefined result as nothing to do, so a button outside a group loads without an
    // error.
    if (!pelu_elem_valid(view, group) || std::strcmp(pelu_elem_id_text(view, group), k_group_id) != 0) {
        return PELU_REF_UNDEFINED;
    }
    int32_t text = Qx_Widget_FindBelow(view, button, "text");
    return pelu_elem_valid(view, text) ? text : PELU_REF_UNDEFINED;
}

int32_t SquareButtonWidget_SetTextAttributes(PELUview* view, int32_t text, int32_t size, int32_t width) {
    if (!pelu_is_text_element(view, text) || pelu_elem_attr_pointer(view, text, kpelu_attr_font_size) == nullptr) {
        return prv_report("SquareButtonWidget_SetTextAttributes", 62);
    }
    // The result goes into the fitted record, not over the text's own size. A later fitting can
    // then start again from the markup's size and not from one that was already reduced.
    Qx_Text_WriteFitted(view, text, size, width);
    return 0;
}

// The text's own size (markup), and the inherited minimum and step of the shrinking.
int32_t SquareButtonWidget_GetTextAttributes(PELUview* view, int32_t text, int32_t* size, int32_t* min, int32_t* step) {
    *size = Qx_Text_OwnFontSize(view, text);
    if (!pelu_is_text_element(view, text) || *size <= 0 || *size == QX_TEXT_UNKNOWN) {
        return prv_report("SquareButtonWidget_GetTextAttributes", 96);
    }
    *min = Qx_Text_MinFontSize(view, text);
    *step = Qx_Text_StepSize(view, text);
    // The search goes down from the own size by this step, and a step of zero or less could not
    // bring the size down.
    if (*step <= 0) *step = k_default_step;
    return 0;
}

// The width the text may take: its "width" against its owner's container width.
int32_t SquareButtonWidget_GetTextContainerWidth(PELUview* view, int32_t text, int32_t* width) {
    *width = 0;
    int32_t owner = prv_owner(view, text);
    if (!pelu_elem_valid(view, owner)) return prv_report("SquareButtonWidget_GetTextContainerWidth", 280);
    int32_t cw = 0, ch = 0;
    if (get_element_container_size(view, static_cast<uint32_t>(owner), &cw, &ch) != 0) {
        return prv_report("SquareButtonWidget_GetTextContainerWidth", 291);
    }
    uint32_t word = Qx_Widget_Word(view, text, kpelu_attr_width);
    // A text without a width has nothing to be fitted into, so this is an error and not a width of
    // 0, which would force the smallest size.
    if (word == QX_LENGTH_UNDEFINED) return prv_report("SquareButtonWidget_GetTextContainerWidth", 302);
    *width = Qx_Widget_Resolve(word, cw);
    return 0;
}

int32_t SquareButtonWidget_GetTextWidth(PELUview* view, int32_t text, int32_t size, int32_t* width) {
    *width = 0;
    if (!pelu_is_text_element(view, text)) return prv_report("SquareButtonWidget_GetTextWidth", 325);
    *width = Qx_Text_WidthAt(view, text, size);
    return 0;
}

// The largest size from the own size down (by the step, to the minimum) at
// which the text fits `available`, and its width there.
int32_t SquareButtonWidget_UpdateTextSize(PELUview* view, int32_t text, int32_t available, int32_t* size,
                                          int32_t* width) {
    int32_t own = 0, min = 0, step = 0;
    int32_t status = SquareButtonWidget_GetTextAttributes(view, text, &own, &min, &step);
    if (status != 0) return status;
    // The text is measured at its own size first. If it fits there, size stays at the own size and
    // the step search is skipped.
    status = SquareButtonWidget_GetTextWidth(view, text, own, width);
    if (status != 0) return status;
    *size = own;
    if (*width <= available) return 0;
    *width = Qx_Text_FitBox(view, text, available, own, min, step, size);
    if (*size <= 0) return prv_report("SquareButtonWidget_UpdateTextSize", 246);
    return 0;
}

void SquareButtonWidget_NotifySiblings(PELUview* view, int32_t button, int64_t time, int32_t size) {
    int32_t group = pelu_elem_parent(view, button);
    // The group's offset plus its subtree size bounds the walk. pelu_elem_skip passes over a
    // child's whole subtree, so the walk visits direct children of the group and not buttons
    // nested deeper.
    int32_t end = group + static_cast<int32_t>(pelu_elem_subtree(view, group));
    for (int32_t e = pelu_elem_next(view, group); pelu_elem_valid(view, e) && e < end; e = pelu_elem_skip(view, e)) {
        if (e == button || !prv_is_square_button(view, e)) continue;
        // The size travels in the last argument and the sender is the source, which is what
        // SquareButtonWidget_HandleChangeEvent checks. That method does not notify in turn, so one
        // offer cannot set off a round of replies.
        call_event_handler(view, button, e, time, k_change, k_undef, k_undef, size);
    }
}

// Load pass 2: fits the label and offers a new size to the group.
int32_t SquareButtonWidget_UpdateTextAttributes(PELUview* view, int32_t button, int64_t time) {
    int32_t text = prv_group_text(view, button);
    if (text == PELU_REF_UNDEFINED) return 0;
    int32_t available = 0, size = 0, width = 0;
    int32_t status = SquareButtonWidget_GetTextContainerWidth(view, text, &available);
    if (status == 0) status = SquareButtonWidget_UpdateTextSize(view, text, available, &size, &width);
    if (status != 0) return prv_report("SquareButtonWidget_UpdateTextAttributes", 367);
    int32_t fitted = 0;
    // A smaller or equal size is already in place, for example one taken from a sibling that
    // loaded earlier. If this label would fit at 20 but holds 16, it keeps 16 and sends no offer.
    if (Qx_Text_Fitted(view, text, &fitted, nullptr) && fitted <= size) return 0;
    status = SquareButtonWidget_SetTextAttributes(view, text, size, width);
    if (status != 0) return status;
    SquareButtonWidget_NotifySiblings(view, button, time, size);
    return 0;
}

// "change" from a sibling offering `offered`.
int32_t SquareButtonWidget_HandleChangeEvent(PELUview* view, int32_t button, int32_t source, int64_t offered) {
    // "change" is accepted only from another square button with the same parent. One from
    // elsewhere is ignored without an error, since the code may reach the button for other
    // reasons.
    if (source == button || !prv_is_square_button(view, source) ||
        pelu_elem_parent(view, source) != pelu_elem_parent(view, button)) {
        return 0;
    }
    int32_t text = prv_group_text(view, button);
    if (text == PELU_REF_UNDEFINED || offered == k_undef) return 0;
    // The range is tested on the 64-bit word before the cast, so a large offer is reported and not
    // cut down to some small size.
    if (offered <= 0 || offered > 0x7FFF) return prv_report("SquareButtonWidget_HandleChangeEvent", 140);
    auto size = static_cast<int32_t>(offered);
    int32_t fitted = 0, fitted_width = 0;
    // A button without a fitted size, or with one whose width is unknown, skips this test and
    // takes the offer.
    if (Qx_Text_Fitted(view, text, &fitted, &fitted_width) && fitted_width != QX_TEXT_UNKNOWN) {
        // the text's own minimum, not an inherited one; unset reads as the lowest value
        uint8_t* p = pelu_elem_attr_pointer(view, text, kpelu_attr_min_font_size);
        int32_t own_min = p != nullptr ? static_cast<int16_t>(pelu_rd16(p)) : static_cast<int16_t>(0x8000);
        if (fitted <= size || own_min < size) return 0;
    }
    int32_t width = 0;
    // Siblings share the size but not the label, so the width is measured anew for this button's
    // own text.
    int32_t status = SquareButtonWidget_GetTextWidth(view, text, size, &width);
    if (status == 0) status = SquareButtonWidget_SetTextAttributes(view, text, size, width);
    if (status != 0) return prv_report("SquareButtonWidget_HandleChangeEvent", 140);
    return 0;
}

}  // namespace

int32_t SquareButtonEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    if (!pelu_is_widget_element(view, element)) return prv_report("SquareButtonEvent", 545);
    // Undefined and 0 both mean not selected. The state is taken before radio_button_event runs,
    // so the animations below match what was shown when the event came in.
    int64_t s = pelu_widget_int(view, element, kpelu_attr_value);
    bool selected = s != k_undef && s != 0;
    if (code == QX_EV_LOAD && second == 2) {
        SquareButtonWidget_UpdateTextAttributes(view, element, time);
    } else if (code == k_change) {
        // A failed "change" is reported, yet the event still goes on to radio_button_event.
        if (SquareButtonWidget_HandleChangeEvent(view, element, source, second) != 0) {
            prv_report("SquareButtonEvent", 490);
        }
    } else if (code == QX_EV_MOUSEDOWN && !selected) {
        // Press feedback is for an unselected button. A selected one gets no highlight here, and
        // the release must not remove the highlight it has.
        Qx_Widget_Fire(view, element, time, k_highlight, 0);
    } else if ((code == QX_EV_MOUSEUP || code == k_mouseout) && !selected) {
        Qx_Widget_Fire(view, element, time, k_unhighlight, 0);
    } else if (code == QX_EV_SETSTATE) {
        // Enabling and disabling use different animations for the two selection states. An enabled
        // selected button first plays expand and then highlight, in that order, to end in its
        // selected look.
        if (!selected) {
            if (second == k_disable) Qx_Widget_Fire(view, element, time, k_collapse, 0);
            if (second == k_enable) Qx_Widget_Fire(view, element, time, k_expand, 0);
        } else {
            if (second == k_disable) Qx_Widget_Fire(view, element, time, k_custom, 0);
            if (second == k_enable) {
                Qx_Widget_Fire(view, element, time, k_expand, 0);
                Qx_Widget_Fire(view, element, time, k_highlight, 0);
            }
        }
    }
    return radio_button_event(view, source, element, time, code, value, first, second);
}

// ---- tap button ----

int32_t tap_button_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second) {
    bool widget = pelu_is_widget_element(view, element);
    if (code == QX_EV_LOAD && second == 1) {
        if (!widget) return prv_report("tap_button_event", 60);
        uint32_t size = Qx_Widget_DataSize(view, element);
        if (size != QX_TAP_BUTTON_SIZE) {
            pelu_log("tap_button_widget: expected data size %d, have %d", static_cast<int>(QX_TAP_BUTTON_SIZE),
                     static_cast<int>(size));
            return prv_report("tap_button_event", 68);
        }
    }
    // Data of another size gives null. The handler then works on a zeroed local copy and skips the
    // writes, so it does not touch a block whose layout it does not know. The struct itself is
    // smaller than the 24 bytes.
    uint8_t* d = Qx_Widget_DataSize(view, element) == QX_TAP_BUTTON_SIZE ? Qx_Widget_Data(view, element) : nullptr;
    TapButtonCb cb{};
    if (d != nullptr) std::memcpy(&cb, d, sizeof cb);
    if (code == QX_EV_MOUSEDOWN) {
        if (!widget) return prv_report("tap_button_event", 77);
        // A new press clears the moved flag and stores its starting point, which the moves below
        // are measured from.
        cb = {0, static_cast<int32_t>(value), static_cast<int32_t>(first)};
        if (d != nullptr) std::memcpy(d, &cb, sizeof cb);
    } else if (code == QX_EV_MOUSEMOVE) {
        if (!widget) return prv_report("tap_button_event", 92);
        // The limit is strict and counts per axis: after a press at x 100, a move to 120 is still
        // a tap and one to 121 is not. Once set, the flag stays, so moving back to the start does
        // not make it a tap again.
        if (std::llabs(value - cb.down_x) > QX_TAP_SLOP || std::llabs(first - cb.down_y) > QX_TAP_SLOP) {
            cb.moved = 1;
            if (d != nullptr) std::memcpy(d, &cb, sizeof cb);
        }
    } else if (code == k_click || code == k_activate) {
        if (!widget) return prv_report("tap_button_event", 123);
        // The flag is not cleared here but by the next press, so a click and an activate that
        // follow the same dragged press are both dropped.
        if (cb.moved != 0) return 0;
    }
    return push_button_event(view, source, element, time, code, value, first, second);
}

// ---- toggle view ----

int32_t toggle_view_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    if (!pelu_is_widget_element(view, element)) return prv_report("toggle_view_event", 53);
    if (prv_inside(view, element, source)) {
        // Animation events of the children end here and do not go to the container handler.
        if (code >= QX_EV_ANIMATIONSTART && code <= QX_EV_ANIMATIONITERATION) return 0;
        return widget_container_event(view, source, element, time, code, value, first, second);
    }
    int64_t v = pelu_widget_int(view, element, kpelu_attr_value);
    // A value given in the markup is played as a state at load, so the look matches it. This runs
    // before an undefined value becomes 0 below, so a view without a value plays no state at load.
    if (code == QX_EV_LOAD && second == 1 && v != k_undef) {
        default_widget_event(view, source, element, time, QX_EV_SETSTATE, k_undef, k_undef,
                             v != 0 ? k_select : k_unselect);
    }
    if (v == k_undef) {
        v = 0;
        pelu_set_widget_int(view, element, kpelu_attr_value, 0);
    }
    if (!prv_load_pass1(code, second)) {
        int64_t next = v;
        // The space bar acts like a click. The key record is cleared and the arguments are
        // blanked, so default_widget_event below does not see a space key as well.
        if (code == k_keypress && value == k_key_space) {
            prv_clear_key(second);
            next = v != 0 ? 0 : 1;
            value = first = second = k_undef;
        } else if (code == k_click) {
            next = v != 0 ? 0 : 1;
            second = k_undef;
        } else if (code == QX_EV_SETVALUE) {
            next = second;
        } else if (code == QX_EV_GETVALUE) {
            // The last argument is the address of a 32-bit integer for the answer. With 0 or an
            // undefined word there is nowhere to write, and the request passes on unanswered.
            if (second != 0 && second != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = static_cast<int32_t>(v);
            }
        }
        // The value is stored and the view told only on a change, so setting the same value twice
        // plays one transition.
        if (next != v) {
            pelu_set_widget_int(view, element, kpelu_attr_value, static_cast<int32_t>(next));
            // With either of the two low bits set in its flags, a set value is shown as a state
            // that carries those flags, and the method leaves early. Without them the select or
            // unselect event below plays the transition.
            if (code == QX_EV_SETVALUE && first != k_undef && (first & 0x3) != 0) {
                default_widget_event(view, source, element, time, QX_EV_SETSTATE, k_undef, first,
                                     next != 0 ? k_select : k_unselect);
                return default_widget_event(view, source, element, time, code, value, first, second);
            }
            default_widget_event(view, source, element, time, next != 0 ? k_select : k_unselect, k_undef, k_undef,
                                 k_undef);
        }
        if (code >= 17 && code <= 41) widget_container_event(view, source, element, time, code, value, first, value);
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// ---- spinner ----

int32_t SpinnerEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second) {
    if (prv_inside(view, element, source)) {
        // What happens inside the spinner is handed to its parent, or to the application when
        // there is no valid parent, with the original source kept.
        post_event_handler(view, source, prv_parent_or_application(view, element), time, code, value, first, second);
        return 0;
    }
    uint32_t fire = 0;
    if (code == k_enable || code == k_disable) fire = code;
    // Direct enable and disable events and the state form end up as one code. A state other than
    // enable counts as disable.
    if (code == QX_EV_SETSTATE) fire = second == k_enable ? k_enable : k_disable;
    if (fire == 0 || !pelu_elem_valid(view, element)) return 0;
    int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
    int32_t e = pelu_elem_next(view, element);
    while (pelu_elem_valid(view, e) && e < end) {
        // Outermost match wins: an element that accepts the event gets it and its subtree is
        // passed over, so nested acceptors are not fired a second time. Other elements are
        // entered, except the skipped kinds.
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
        } else if (element_accepts_event(view, e, fire)) {
            Qx_Widget_Fire(view, e, time, fire, 0);
            e = pelu_elem_skip(view, e);
        } else {
            e = pelu_elem_next(view, e);
        }
    }
    return 0;
}

// ---- size trigger ----

int32_t SizeTriggerEvent(PELUview* view, int32_t, int32_t element, int64_t time, uint32_t code, int64_t, int64_t,
                         int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    // The first load pass is ignored. The second pass, and other events apart from mouse moves,
    // ask the parent to measure again. With a checkbox tile as parent this leads to the height
    // rule in CheckboxTileEvent.
    if ((code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 1) return 0;
    int32_t parent = pelu_elem_parent(view, element);
    if (pelu_elem_valid(view, parent)) {
        post_event_handler(view, element, parent, time, QX_EV_SETSIZE, k_undef, k_undef, k_undef);
    }
    return 0;
}

// ---- press and active animations ----

int32_t Qxgui_Button_AnimatePress(PELUview* view, int32_t element, int32_t pressed, int32_t animate) {
    if (view == nullptr) return PELU_ERR_INVALID;
    // A pressed value other than 1 counts as released. Flags 3 ask for the end state at once, and
    // 0 lets the animation run.
    return prv_animate(view, element, pressed == 1 ? k_expand : k_collapse, animate == 0 ? 3u : 0u);
}

int32_t Qxgui_Button_AnimateActive(PELUview* view, int32_t element, int32_t active) {
    if (view == nullptr) return PELU_ERR_INVALID;
    return prv_animate(view, element, active == 1 ? k_enable : k_disable, 0);
}

int32_t Qxgui_Button_AnimatePressHandle(PELUview* view, PELUelementHandle element, int32_t pressed, int32_t animate) {
    // The view is tested here too, since the handle is resolved against it before the inner method
    // makes its own test.
    if (view == nullptr) return PELU_ERR_INVALID;
    return Qxgui_Button_AnimatePress(view, pelu_handle_to_offset(view, element), pressed, animate);
}

int32_t Qxgui_Button_AnimateActiveHandle(PELUview* view, PELUelementHandle element, int32_t active) {
    if (view == nullptr) return PELU_ERR_INVALID;
    return Qxgui_Button_AnimateActive(view, pelu_handle_to_offset(view, element), active);
}
