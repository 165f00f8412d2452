// The Keypad popup: the dial pad of a phone call. A touch on a key highlights
// it; the release sends the key under the finger to the phone as a tone digit
// and adds it to a short line of the digits sent. It closes after 10 seconds
// without a touch.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_call.h"
#include "products/common/src/qx_apps/popups/qx_popup_dictation.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"

// Pointer events reach Keypad_Callback, which turns the touched element's id into a key character
// and tracks the press in the popup's private data. That data holds the pressed flag, the current
// key and a ring of the last eight digits. A release passes the current key to prv_send_digit,
// which stores it in the ring, sends it and redraws the line. Other events go through an element
// table, whose handlers find the popup through s_keypad_context, so the callback must set that
// pointer before it dispatches.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_keypad.cpp";

namespace {

constexpr uint32_t kIdleMs = 10000;
// Used only as a membership set, so the order of the characters has no effect.
constexpr char kKeys[] = "0123456789*#";

tQxPopupKeypadData* prv_data(tQxPopupContext* context) {
    auto* d = static_cast<tQxPopupKeypadData*>(Qxgui_PopupMgr_GetPrivateData(context));
    // The pointer is checked here, so callers use the result without a null test of their own.
    QX_CHECK_AT(d != nullptr, kQxSource, 30);
    return d;
}

// Only the first character of the id counts. Returns 0 for no element, no id or an id that starts
// with anything else, so "button-highlight" is not a key.
char prv_key_of(PELUview* view, PELUelementHandle element) {
    const char* id = element != 0 ? peluGetElementId(view, element) : nullptr;
    // The empty id needs its own test because strchr also matches the terminating null, which
    // would make it look like a key.
    if (id == nullptr || id[0] == '\0' || std::strchr(kKeys, id[0]) == nullptr) {
        return 0;
    }
    return id[0];
}

void prv_unhighlight(PELUview* view) {
    PELUelementHandle highlight = peluSearchElementById(view, "button-highlight", "*");
    if (highlight == 0) {
        (void)glueReportError(22, "prv_set_digit_highlight", 195);
        return;
    }
    (void)peluAnimateWidget(view, highlight, peluGetEventCode("unhighlight"), 1);
}

}  // namespace

static void prv_set_digit_highlight(PELUview* view, char key) {
    PELUelementHandle highlight = peluSearchElementById(view, "button-highlight", "*");
    if (highlight == 0) {
        (void)glueReportError(22, "prv_set_digit_highlight", 195);
        return;
    }
    if (key == 0) {
        (void)peluAnimateWidget(view, highlight, peluGetEventCode("unhighlight"), 1);
        return;
    }
    // A button's id is the key character itself, so key '5' becomes the string "5" for the search.
    char id[2] = {key, '\0'};
    PELUelementHandle button = peluSearchElementById(view, id, "*");
    if (button == 0) {
        (void)glueReportError(22, "prv_set_digit_highlight", 207);
        return;
    }
    // Copies the button's position to the single highlight element, so that one element serves all
    // keys. A coordinate that cannot be read on either side stays as it was.
    for (const char* name : {"x", "y"}) {
        PELUlengthValue length{};
        PELUattributeHandle from = peluGetAttribute(view, button, name);
        PELUattributeHandle to = peluGetAttribute(view, highlight, name);
        if (from != 0 && to != 0 && peluGetLengthAttributeValue(view, button, from, &length) == 0) {
            (void)peluSetLengthAttributeValue(view, highlight, to, &length);
        }
    }
    (void)peluAnimateWidget(view, highlight, peluGetEventCode("highlight"), 1);
}

// Searches inside the header only. The caller passes its own name and line so that the report of
// an absent header points to it; an absent child just returns 0.
static PELUelementHandle prv_header_child(PELUview* view, const char* id, const char* routine, int32_t line) {
    PELUelementHandle header = peluSearchElementById(view, "keypad-header", "*");
    if (header == 0) {
        (void)glueReportError(22, routine, line);
        return 0;
    }
    return peluGetElementById(view, header, id, "*");
}

static void prv_set_preview_digit(PELUview* view, char key) {
    PELUelementHandle preview = prv_header_child(view, "preview", "prv_set_preview_digit", 174);
    if (preview == 0) {
        return;
    }
    // Key 0 means no preview: the text becomes a blank and the element is hidden.
    char text[2] = {key != 0 ? key : ' ', '\0'};
    (void)peluSetWidgetText(view, preview, nullptr, nullptr, text);
    (void)peluSetElementAttributeValue(view, preview, "display", key != 0 ? "inline" : "none");
}

static void prv_set_digits(PELUview* view, const tQxPopupKeypadData* d) {
    PELUelementHandle digits = prv_header_child(view, "digits", "prv_set_digits", 161);
    if (digits == 0) {
        return;
    }
    // The longest text is 3 bytes of ellipsis, 8 digits and the terminator, 12 bytes in all.
    char text[16] = {};
    size_t n = 0;
    if (d->wrapped != 0) {
        // These three bytes are the UTF-8 form of one ellipsis character, which shows that older
        // digits have dropped off the line.
        std::memcpy(text, "\xE2\x80\xA6", 3);
        n = 3;
    }
    // Starts at next, the oldest slot once the ring is full, so digits come out in the order sent.
    // With only "12" sent, next is 2: slots 2 to 7 are empty and skipped, then slots 0 and 1 give
    // "12".
    for (uint32_t i = 0; i < 8; ++i) {
        char c = d->ring[(d->next + i) % 8];
        if (c != 0) {
            text[n++] = c;
        }
    }
    text[n] = '\0';
    (void)peluSetWidgetText(view, digits, nullptr, nullptr, text);
    (void)peluSetElementAttributeValue(view, digits, "display", n != 0 ? "inline" : "none");
}

static void prv_send_digit(PELUview* view, tQxPopupContext* context, tQxPopupKeypadData* d, char key) {
    // A filled slot at next means the ring is full and its oldest digit is about to be lost. After
    // 1 to 8, sending 9 overwrites the 1 in slot 0, and the line reads 23456789 behind the
    // ellipsis.
    if (d->ring[d->next] != 0) {
        d->wrapped = 1;
    }
    d->ring[d->next] = key;
    d->next = d->next == 7 ? 0 : d->next + 1;
    char digits[2] = {key, '\0'};
    if (Qxpub_Bluetooth_HandsfreeSendDtmf(digits) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Logging of hfp digits failed\n");
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        (void)Qxgui_PopupMgr_CheckPopup(context);
    }
    prv_set_digits(view, d);
}

static int32_t prv_popup_keypad_event(PELUview* view, PELUelementHandle element, PELUelementHandle source, int64_t time,
                                      uint32_t code, int64_t value, int64_t first, int64_t second);

// Element handlers get no context argument, so Keypad_Callback leaves the current one here for
// them.
static tQxPopupContext* s_keypad_context = nullptr;

static int32_t prv_swipe_back(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    return Qxgui_PopupUtils_SwipeBackDiscards(view, element, s_keypad_context, time, code, value, first, second);
}

// The dispatch call in Keypad_Callback passes the entry count as a literal 2, so a new entry needs
// both places changed.
static const PELUdispatchEntry kKeypadElements[2] = {
    {"popup-keypad", &prv_popup_keypad_event},
    {"swipe-back-handle", &prv_swipe_back},
};

static int32_t prv_popup_keypad_event(PELUview* view, PELUelementHandle element, PELUelementHandle source, int64_t time,
                                      uint32_t code, int64_t value, int64_t first, int64_t second) {
    (void)view;
    (void)element;
    (void)source;
    (void)time;
    (void)value;
    (void)first;
    // Resetting the private data on this load clears the digits, the wrapped mark and any press in
    // progress.
    if ((code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2 && s_keypad_context != nullptr) {
        *prv_data(s_keypad_context) = tQxPopupKeypadData{};
    }
    return 0;
}

static uint32_t Keypad_NoticeAction(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                    const void* data) {
    // The record type is assumed only for this channel and subtype; other notices may carry
    // different data or none.
    if ((op == kqx_popup_op_live_show || op == kqx_popup_op_inserted_show) && channel == kqx_msg_popup_request &&
        subtype == 1 && data != nullptr) {
        static_cast<tQxPopupShowRecord*>(const_cast<void*>(data))->result = 0;
    }
    if (op == kqx_popup_op_live_show || op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut ||
        op == kqx_popup_op_inserted_by_id) {
        (void)Qxgui_PopupMgr_SetTimeout(context, kIdleMs);
    }
    return kqx_popup_req_no_change;
}

static const char* Keypad_GetViewPath(tQxPopupContext*) { return "./Resources/popups/popup_keypad.view"; }

static int32_t Keypad_Callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // Checked before the private data is fetched, since an event for a popup that is no longer
    // valid must not touch it.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxPopupKeypadData* d = prv_data(context);
    s_keypad_context = context;
    if (peluIsPointerEvent(view, code) == 1) {
        char key = prv_key_of(view, element);
        if (key != 0) {
            if (code == peluGetEventCode("mousemove")) {
                // Acts only when the finger reaches a different key, so moves within one key do
                // not restart the animation. Pressing 4 and sliding to 5 makes 5 the current key,
                // and the release sends 5.
                if (d->pressed != 0 && key != d->current_key) {
                    d->current_key = key;
                    prv_set_digit_highlight(view, key);
                    prv_set_preview_digit(view, key);
                }
            } else if (code == peluGetEventCode("mousedown")) {
                d->pressed = 1;
                d->current_key = key;
                prv_set_digit_highlight(view, key);
                prv_set_preview_digit(view, key);
                (void)Qxgui_PopupMgr_SetTimeout(context, 0);
            } else if (code == peluGetEventCode("mouseup")) {
                // Sends the tracked key, not the one from this event. A release without a press,
                // or after the finger left the keys, finds a zero and sends nothing.
                if (d->pressed != 0 && d->current_key != 0) {
                    prv_send_digit(view, context, d, d->current_key);
                }
                d->pressed = 0;
                d->current_key = 0;
                prv_unhighlight(view);
                prv_set_preview_digit(view, 0);
                (void)Qxgui_PopupMgr_SetTimeout(context, kIdleMs);
            } else if (code == peluGetEventCode("mouseout")) {
                // The press itself stays on, so sliding onto a key again highlights it through
                // mousemove.
                if (d->pressed != 0) {
                    d->current_key = 0;
                    prv_unhighlight(view);
                    prv_set_preview_digit(view, 0);
                }
            }
        } else if (code == peluGetEventCode("mouseup")) {
            // A release anywhere ends the press; off the keys it sends nothing.
            d->pressed = 0;
            if (d->current_key != 0) {
                d->current_key = 0;
                prv_unhighlight(view);
                prv_set_preview_digit(view, 0);
            }
        } else if (d->pressed != 0 && d->current_key != 0) {
            // The pointer is on something other than a key while still pressed: drop the key but
            // keep the press, as for mouseout.
            d->current_key = 0;
            prv_unhighlight(view);
            prv_set_preview_digit(view, 0);
        }
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    }
    if ((code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && Qxgui_PopupUtils_IsRoot(view, element)) {
        // The library announces a (re)load to the document's root.
        PELUelementHandle root = peluSearchElementById(view, "popup-keypad", "*");
        // The handler is called directly with the popup's own element, because the event arrived
        // for the root and not for an id in the table.
        if (root != 0) {
            (void)prv_popup_keypad_event(view, root, 1, time, code, value, first, second);
        }
    } else {
        (void)peluDispatchEvent(view, element, 1, time, code, value, first, second, kKeypadElements, 2, 0);
    }
    // A dispatched handler such as swipe back can discard the popup, so validity is tested again
    // before the default handling uses it.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// The initialisers are positional, so their order must follow the descriptor's fields.
const tQxPopupDescriptor g_qx_popup_keypad = {"Keypad", &Keypad_NoticeAction, &Keypad_GetViewPath, nullptr, 2, 20,
                                              1,        &Keypad_Callback};
