// The PIN keypad (see the header).
#include "products/common/src/qx_apps/widgets/qx_keypad.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

// Collects a four-digit PIN from pointer events on the keys and shows the entry on dots and a
// moving highlight. KeypadButtonWidget_Event posts a key's pointer events to its parent, the
// keypad, with the key as source. KeypadWidget_Event copies the private block into a KeypadCb,
// lets the event change that copy and writes it back at the end. Pressing or sliding only picks
// the current key; the lift enters its digit or deletes the last one. Dot n belongs to digits[n -
// 1], and digits at or beyond count are kept at 0.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_none = 0x80000000u;
constexpr uint32_t k_mouseover = 8, k_mouseout = 9, k_select = 20, k_highlight = 22, k_unhighlight = 23, k_enable = 26,
                   k_disable = 27, k_change = 52, k_settext = 58;
constexpr char k_highlight_id[] = "keypad-highlight";
constexpr char k_delete_id[] = "d";

bool prv_is_use(PELUview* view, int32_t element) {
    return pelu_elem_valid(view, element) && pelu_elem_kind_index(view, element) == PELU_KIND_INDEX_USE;
}

// Works on a copy, so a change takes effect for later events only once KeypadWidget_Event has
// copied it back.
KeypadCb prv_load(const uint8_t* data) {
    KeypadCb cb{};
    std::memcpy(&cb, data, sizeof cb);
    return cb;
}

// A fired event on a named part; a missing part is reported and the step goes on.
void prv_animate(PELUview* view, int32_t keypad, const char* id, int64_t time, uint32_t code) {
    int32_t part = Qx_Widget_FindBelow(view, keypad, id);
    if (!pelu_elem_valid(view, part)) {
        glueReportError(PELU_ERR_INVALID, "AnimateKeypadElement", 114);
        return;
    }
    Qx_Widget_Fire(view, part, time, code, 0);
}

void prv_animate_element(PELUview* view, int32_t element, int64_t time, uint32_t code) {
    if (!pelu_elem_valid(view, element)) {
        glueReportError(PELU_ERR_INVALID, "AnimateKeypadElement", 114);
        return;
    }
    Qx_Widget_Fire(view, element, time, code, 0);
}

void prv_dot_id(char* out, size_t size, uint32_t n) { std::snprintf(out, size, "keypad-dot-%u", n); }

void prv_animate_dot(PELUview* view, int32_t keypad, uint32_t n, int64_t time, uint32_t code) {
    char id[24];
    prv_dot_id(id, sizeof id, n);
    prv_animate(view, keypad, id, time, code);
}

// Drops every entered digit: none of them stays in the block.
void prv_reset(PELUview* view, int32_t keypad, KeypadCb& cb, int64_t time) {
    // With pressed cleared, lifting a finger that was down during the reset enters nothing. The
    // inside flag is left as it is.
    cb.pressed = 0;
    cb.current = k_none;
    cb.count = 0;
    std::memset(cb.digits, 0, sizeof cb.digits);
    prv_animate(view, keypad, k_delete_id, time, k_disable);
    prv_animate(view, keypad, k_highlight_id, time, k_unhighlight);
    for (uint32_t n = 1; n <= QX_KEYPAD_DIGITS; ++n) prv_animate_dot(view, keypad, n, time, k_unhighlight);
}

// The value of a key: its digit, 10 for the delete key, -1 for no key.
int32_t prv_key_value(PELUview* view, int32_t keypad, int32_t source) {
    // Undefined references are negative as int32, so a current key of k_none ends here as no key.
    if (source < 0 || !pelu_elem_valid(view, source) || !pelu_elem_contains(view, keypad, source)) return -1;
    const char* id = pelu_elem_id_text(view, source);
    // The id must be exactly one character long; "10" or "keypad-dot-1" is not a key.
    if (id[0] == '\0' || id[1] != '\0') return -1;
    if (id[0] >= '0' && id[0] <= '9') return id[0] - '0';
    return id[0] == 'd' ? static_cast<int32_t>(QX_KEYPAD_DELETE) : -1;
}

// Shows the key's value in the next empty dot while the finger rests on it.
void prv_preview(PELUview* view, int32_t keypad, const KeypadCb& cb, int32_t key_value, int64_t time) {
    // With four digits entered there is no empty dot left. Otherwise the dot is count + 1: after
    // two digits the preview goes to keypad-dot-3.
    if (cb.count > QX_KEYPAD_DIGITS - 1) return;
    char id[24];
    prv_dot_id(id, sizeof id, cb.count + 1u);
    int32_t dot = Qx_Widget_FindBelow(view, keypad, id);
    if (!pelu_elem_valid(view, dot)) {
        glueReportError(PELU_ERR_INVALID, "SetKeypadDot", 159);
        return;
    }
    int32_t text = Qx_Widget_FindBelow(view, dot, "pin-text");
    if (!pelu_elem_valid(view, text)) {
        glueReportError(PELU_ERR_INVALID, "SetKeypadDot", 164);
        return;
    }
    // one character: the delete key's 10 shows as "1"
    char digits[12];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(key_value));
    const char shown[2] = {digits[0], '\0'};
    // The text is handed over as a pointer to a local buffer that ends with this function, so it
    // goes in a direct call and not through the event queue.
    default_widget_event(view, keypad, text, time, k_settext, static_cast<int64_t>(std::strlen(shown)), k_undef,
                         static_cast<int64_t>(reinterpret_cast<intptr_t>(shown)));
    Qx_Widget_Fire(view, text, time, k_select, 0);
    Qx_Widget_Fire(view, dot, time, k_select, 0);
}

void prv_press_onto(PELUview* view, int32_t keypad, KeypadCb& cb, int32_t key, int64_t time) {
    // The lift later acts on this stored key, not on the source of the mouseup. A failed highlight
    // move is reported but does not undo the press.
    cb.current = static_cast<uint32_t>(key);
    prv_animate_element(view, key, time, k_highlight);
    prv_animate(view, keypad, k_highlight_id, time, k_highlight);
    MoveKeypadHighlight(view, keypad, key);
}

// A lift on the current key enters its digit or deletes the last one.
void prv_release(PELUview* view, int32_t keypad, KeypadCb& cb, int64_t time) {
    // The inside flag is set by mouseover and not by mousedown, so a lift counts only after a
    // mouseover on a key with no mouseout since. Sliding off a key and lifting enters nothing.
    if (cb.pressed == 0 || cb.inside == 0) return;
    auto key = static_cast<int32_t>(cb.current);
    prv_animate_element(view, key, time, k_unhighlight);
    prv_animate(view, keypad, k_highlight_id, time, k_unhighlight);
    int32_t v = prv_key_value(view, keypad, key);
    if (v < 0) return;
    if (v < 10) {
        // Also the bound for the write below: a fifth digit is ignored until one is deleted.
        if (cb.count > QX_KEYPAD_DIGITS - 1) return;
        // The count goes up first, so it is then the number of the dot to fill: the first digit
        // goes to digits[0] and dot 1.
        cb.digits[cb.count++] = static_cast<uint8_t>(v);
        prv_animate_dot(view, keypad, cb.count, time, k_highlight);
        prv_animate_dot(view, keypad, cb.count, time, 21);
        prv_animate(view, keypad, k_delete_id, time, k_enable);
        if (cb.count == QX_KEYPAD_DIGITS && prv_is_use(view, keypad)) {
            int32_t parent = pelu_elem_parent(view, keypad);
            // Goes to the application when the keypad has no valid parent. The fourth digit
            // reaches the block only when KeypadWidget_Event copies it back, so a getvalue handled
            // before that would still give -1.
            post_event_handler(view, keypad, pelu_elem_valid(view, parent) ? parent : PELU_REF_APPLICATION, time,
                               k_change, k_undef, k_undef, k_undef);
        }
    } else if (cb.count > 0) {
        // The reverse of an entry: from count 3 it clears digits[2], leaves count 2 and empties
        // dot 3. The delete key goes back to disabled once nothing is left.
        cb.count--;
        cb.digits[cb.count] = 0;
        prv_animate_dot(view, keypad, cb.count + 1u, time, k_unhighlight);
        if (cb.count == 0) prv_animate(view, keypad, k_delete_id, time, k_disable);
    }
}

}  // namespace

int32_t Keypad_PinValue(const KeypadCb& cb) {
    if (cb.count != QX_KEYPAD_DIGITS) return QX_KEYPAD_NO_PIN;
    uint32_t pin = 0;
    // Digits 1, 2, 3, 4 give 0x04030201. Since a digit is at most 9, the result is never negative
    // and cannot be mistaken for QX_KEYPAD_NO_PIN.
    for (uint32_t i = 0; i < QX_KEYPAD_DIGITS; ++i) pin |= static_cast<uint32_t>(cb.digits[i]) << (8 * i);
    return static_cast<int32_t>(pin);
}

// All three checks come before the first write, so a failure leaves the highlight where it was.
// Both elements must be use elements, whose x and y words are copied unchanged.
int32_t MoveKeypadHighlight(PELUview* view, int32_t keypad, int32_t key) {
    int32_t highlight = Qx_Widget_FindBelow(view, keypad, k_highlight_id);
    if (!pelu_elem_valid(view, highlight)) {
        glueReportError(PELU_ERR_INVALID, "MoveKeypadHighlight", 85);
        return PELU_ERR_INVALID;
    }
    if (!prv_is_use(view, highlight)) {
        glueReportError(PELU_ERR_INVALID, "MoveKeypadHighlight", 90);
        return PELU_ERR_INVALID;
    }
    if (!prv_is_use(view, key)) {
        glueReportError(PELU_ERR_INVALID, "MoveKeypadHighlight", 95);
        return PELU_ERR_INVALID;
    }
    Qx_Widget_SetWord(view, highlight, kpelu_attr_x, Qx_Widget_Word(view, key, kpelu_attr_x));
    Qx_Widget_SetWord(view, highlight, kpelu_attr_y, Qx_Widget_Word(view, key, kpelu_attr_y));
    return 0;
}

int32_t KeypadButtonWidget_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEDOWN) reset_longtap_detection(view->glue);
    if (code == QX_EV_MOUSEDOWN || code == QX_EV_MOUSEUP || code == k_mouseover || code == k_mouseout) {
        if (!prv_is_use(view, element)) {
            glueReportError(PELU_ERR_INVALID, "KeypadButtonWidget_Event", 571);
            return PELU_ERR_INVALID;
        }
        int32_t parent = pelu_elem_parent(view, element);
        // The key is passed as the source, which is how prv_key_value in the keypad tells which
        // key was touched. Only the direct parent gets the event, so keys must be children of the
        // keypad.
        if (pelu_elem_valid(view, parent)) post_event_handler(view, element, parent, time, code, value, first, second);
    }
    return push_button_event(view, source, element, time, code, value, first, second);
}

int32_t KeypadWidget_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second) {
    int32_t result = 0;
    if (!Qx_Widget_Begin(view, element, code, "KeypadWidget_Event", QX_KEYPAD_DATA_SIZE, &result)) return result;
    uint8_t* data = Qx_Widget_Data(view, element);
    if (data == nullptr) return PELU_ERR_INVALID;
    KeypadCb cb = prv_load(data);
    bool consumed = false;
    // Pass 1 only fills in the block, while pass 2 also fires events on the delete key, the
    // highlight and the dots.
    if ((code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 1) {
        cb = KeypadCb{};
        cb.current = k_none;
    } else if ((code == QX_EV_LOAD || code == QX_EV_RELOAD) && second == 2) {
        prv_reset(view, element, cb, time);
    } else if (code == QX_EV_MOUSEUP) {
        // A mouseup whose second word is undefined changes nothing, and pressed stays set.
        // Otherwise pressed is cleared even when the lift entered no digit.
        if (second != k_undef) {
            prv_release(view, element, cb, time);
            cb.pressed = 0;
        }
    } else {
        int32_t key = prv_key_value(view, element, source);
        if (key < 0) {
            if (code == QX_EV_SETVALUE) {
                // Clearing is the one value that can be set; only the low 32 bits are compared.
                // Other values return before the copy back, so the entry stays as it was.
                if (static_cast<int32_t>(second) != static_cast<int32_t>(k_none)) {
                    glueReportError(PELU_ERR_INVALID, "KeypadWidget_Event", 527);
                    return PELU_ERR_INVALID;
                }
                prv_reset(view, element, cb, time);
                consumed = true;
            } else if (code == QX_EV_GETVALUE) {
                // The second word is the address of an int32_t that receives the PIN, or -1 before
                // the fourth digit. With 0 or undefined nothing is written, yet the event still
                // counts as handled.
                if (second != 0 && second != k_undef) {
                    *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = Keypad_PinValue(cb);
                }
                consumed = true;
            }
        } else if (code == k_mouseout) {
            // When a finger slides between keys, the mouseout of the old key has to arrive before
            // the mouseover of the new one; the other way round, inside ends at 0 and the lift is
            // ignored.
            cb.inside = 0;
            if (cb.pressed != 0) {
                prv_animate_element(view, source, time, k_unhighlight);
                prv_animate(view, element, k_highlight_id, time, k_unhighlight);
            }
        } else if (code == k_mouseover) {
            cb.inside = 1;
            // Sliding with the finger down moves the highlight and previews the new key; without a
            // press only the inside flag changes.
            if (cb.pressed != 0) {
                prv_press_onto(view, element, cb, source, time);
                prv_preview(view, element, cb, key, time);
            }
        } else if (code == QX_EV_MOUSEDOWN) {
            cb.pressed = 1;
            prv_press_onto(view, element, cb, source, time);
        }
    }
    // The only place where the block is written, so a new branch that returns earlier loses its
    // changes.
    std::memcpy(data, &cb, sizeof cb);
    // A PIN read or clear ends here and does not reach the default handler.
    if (consumed) return 0;
    return default_widget_event(view, source, element, time, code, value, first, second);
}
