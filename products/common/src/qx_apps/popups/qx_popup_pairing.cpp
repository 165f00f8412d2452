// Popups for what the phone side asked for: "Pairing" (the low-energy pairing
// code to confirm), "BtClassicPairing" (a classic pairing's six-digit passkey)
// and "Bat Signal" (the heart-rate alert with its time window).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "external_libs/vimo/glue/glue_strftime.h"
#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_pairing.cpp";

namespace {

constexpr uint16_t kChannelRequest = 21;
// Bluetooth messages arrive on this channel; subtype 0 belongs to the Pairing popup and subtype 28
// to the classic one.
constexpr uint32_t kMsgBt = 4;
constexpr uint16_t kPairCodeShow = 0;
constexpr uint16_t kClassicPasskey = 28;
constexpr uint32_t kVibration = 4;
constexpr uint32_t kVibrationAlert = 3;
// Brightness forced while the pairing alert is up; the discard notice sends 255 to end it.
constexpr uint8_t kBacklightForced = 100;
constexpr uint8_t kBacklightAuto = 255;
constexpr uint32_t kPlaceholderCode = 1234;
constexpr int32_t kPlaceholderPasskey = 123456;
// Marks a classic message that came without a payload; it differs from 0, which means there is no
// passkey to show.
constexpr int32_t kPasskeyUndefined = -1;
constexpr uint32_t kEventBatSignal = 98;
// Ten minutes, after which the secondary deadline discards the heart-rate alert.
constexpr uint32_t kBatSignalWindowMs = 600000;
// The phone hint stays for six seconds before the timer branch puts the original message back.
constexpr int64_t kPhoneHintMs = 6000;
constexpr uint64_t kPhoneHintTimer = 1;

// Rewritten on each pairing notice, so it is true only while the latest one was an insert by id.
// The view callback reads it to choose between the placeholder and the real passkey.
bool s_pairing_forced = false;
// Set by prv_classic_notice and read later when the screen loads: 0 shows nothing, -1 is logged as
// undefined, and other values are printed as six digits.
int32_t s_classic_passkey = 0;

// Load and reload are treated alike, so texts are filled in again after peluReloadView; both count
// only when second is 2.
bool prv_ready(uint32_t code, int64_t second) {
    return (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
}

// Accepts either the view's root or its "popup" element. If both deliver the event the fill runs
// twice, which only sets the same texts and attributes again.
bool prv_view_loaded(PELUview* view, uint32_t element, uint32_t code, int64_t second) {
    return prv_ready(code, second) &&
           (Qxgui_PopupUtils_IsRoot(view, element) || QxPopup_IsElement(view, element, "popup"));
}

// True while something else has the user's attention; the heart-rate alert then neither vibrates
// nor asks for a resort.
bool prv_quiet() { return Qxgui_PopupMgr_IsRelaxInProgress() || Qxgui_PopupMgr_IsPopupFocused(); }

// Signal 13 selects the pairing screen.
void prv_select_screen(PELUview* view) {
    PELUelementHandle screen = peluSearchElementById(view, "pairing-screen", "*");
    if (screen != 0) {
        (void)peluSetWidgetState(view, screen, 2, 1);
    }
}

// ---- Pairing ----

// The pairing alert; the request word, start being the caller's result.
uint32_t prv_pairing_alert(tQxPopupContext* context, uint32_t result) {
    (void)Qxsys_Vibration_Play(kVibration);
    (void)Qxsys_AppIdle_EnableDisplay(true);
    (void)Qx_ServiceDisplay_ForceBacklightBrightness(kBacklightForced);
    // On a locked device the PIN pad is requested first, and its answer shapes the result. If it
    // was shown, the hold bit is added; if it is not available, the caller's result stands; with
    // another status the pairing popup is discarded.
    if (Qxgui_PopupMgr_IsLocked()) {
        eQxStatus answer = Qxgui_Popups_Show(context, kqx_popup_pin_pad, 0, 0, nullptr);
        if (answer == kqx_ok) {
            // Adding the bit keeps what the caller asked for, so kqx_popup_req_resort_reload
            // becomes that request plus a hold.
            result |= kqx_popup_req_hold;
        } else if (answer != kqx_not_available) {
            // This replaces the whole word, since no earlier request makes sense together with a
            // discard.
            result = kqx_popup_req_discard;
        }
    }
    return result;
}

// Decides what happens to the Pairing popup at each step of its life. Show requests are checked
// against their channel and subtype, inserts raise the alert, and a discard takes the forced
// brightness back.
uint32_t prv_pairing_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                            const void* data) {
    s_pairing_forced = op == kqx_popup_op_inserted_by_id;
    switch (op) {
        case kqx_popup_op_show:
        case kqx_popup_op_live_show:
            // A request without data fails this test and the Bluetooth one below, and so ends in
            // the final discard.
            if (channel == kChannelRequest && subtype == 4 && data != nullptr) {
                // The answer is written back into the sender's record, so despite the const
                // parameter the sender must pass a record that can be modified.
                auto* record = static_cast<tQxPopupShowRecord*>(const_cast<void*>(data));
                const auto* byte = static_cast<const uint8_t*>(record->data);
                // The first payload byte decides: non-zero gives result 0 and keeps the popup,
                // while a zero byte or a missing payload gives result 18 and a discard.
                if (byte != nullptr && *byte != 0) {
                    record->result = 0;
                    return kqx_popup_req_hold | kqx_popup_req_release_hold;
                }
                record->result = 18;
                return kqx_popup_req_discard;
            }
            // The code can be shown only while Bluetooth still reports an active pairing, because
            // the view reads the passkey from there when it loads, not from this message.
            if (channel == kMsgBt && subtype == kPairCodeShow) {
                if (Qxpub_Bluetooth_IsPairingActive()) {
                    return prv_pairing_alert(context, kqx_popup_req_resort_reload);
                }
                ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_pairing_notice), kQxSource, __LINE__, "NoticeAction",
                           "pairing");
                Qx_Print_Format("popup_paring(%s): kqx_bt_event_paircode_show received but secret is not active!\r\n",
                                "NoticeAction");
                return kqx_popup_req_discard;
            }
            return kqx_popup_req_discard;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        // An inserted popup is already placed, so the alert starts from no change instead of a
        // resort and reload.
        case kqx_popup_op_inserted_by_id: return prv_pairing_alert(context, kqx_popup_req_no_change);
        case kqx_popup_op_state_changed: return 0;
        // Ends the brightness forced by prv_pairing_alert and sends an update to the PIN pad that
        // the alert may have requested.
        case kqx_popup_op_discard:
            (void)Qx_ServiceDisplay_ForceBacklightBrightness(kBacklightAuto);
            (void)Qxgui_Popups_Update(context, kqx_popup_pin_pad, nullptr);
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_pairing_view_path(tQxPopupContext*) { return "./Resources/popups/popup_pairing.view"; }

// Writes the code into the screen once the view is ready, then hands the event to the default
// callback. Two cases return 0 before that: an invalid popup context, and a key press during a
// real pairing.
int32_t prv_popup_pairing_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    PELUelementHandle screen = 0;
    // The screen's own ready event supplies the handle directly; a ready event from the root or
    // "popup" needs a lookup, which gives 0 when the element is missing.
    if (prv_ready(code, second) && QxPopup_IsElement(view, element, "pairing-screen")) {
        screen = element;
    } else if (prv_view_loaded(view, element, code, second)) {
        screen = QxPopup_FindElement(view, "pairing-screen");
    }
    if (screen != 0) {
        // Checked again here because the pairing may have ended between the notice and the load;
        // in that case the widget text is left alone.
        if (s_pairing_forced || Qxpub_Bluetooth_IsPairingActive()) {
            // Room for four digits and the terminator. The remainder by 10000 keeps the number
            // within that, so 987654 would print as 7654.
            char text[5];
            uint32_t code_value = s_pairing_forced ? kPlaceholderCode : Qxpub_Bluetooth_GetPairingPasskey();
            std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(code_value % 10000));
            (void)peluSetWidgetText(view, screen, nullptr, nullptr, text);
        } else {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_popup_pairing_view_callback), kQxSource, __LINE__,
                       "PairingScreenEvent", "pairing");
            Qx_Print_Format("popup_paring(%s): secret is not active!\r\n", "PairingScreenEvent");
        }
    } else if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_first_shown) {
        prv_select_screen(view);
    } else if (code == kqx_pelu_ev_keypress && !s_pairing_forced) {
        // Key presses stop here during a real pairing and do not reach the default callback; for a
        // popup inserted by id they pass through.
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- BtClassicPairing ----

uint32_t prv_classic_alert() {
    (void)Qxsys_Vibration_Play(kVibration);
    (void)Qxpub_Backlight_Poke();
    // Unlike prv_pairing_alert, this path looks at neither the lock nor the PIN pad and does not
    // force the brightness, so there is nothing to undo on discard.
    return kqx_popup_req_no_change;
}

// Stores the passkey for the later screen load and raises the alert. Messages of another channel
// or subtype leave the stored value untouched.
uint32_t prv_classic_notice(uint32_t op, tQxPopupContext*, uint32_t channel, uint16_t subtype, const void* data) {
    if ((op == kqx_popup_op_show || op == kqx_popup_op_live_show) && channel == kMsgBt && subtype == kClassicPasskey) {
        if (data == nullptr) {
            // Overwrites any passkey from an earlier pairing, so that old code cannot appear if
            // the screen is loaded anyway.
            s_classic_passkey = kPasskeyUndefined;
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_classic_notice), kQxSource, __LINE__, "NoticeAction",
                       "payload");
            Qx_DebugLog(40, "%s:%u: Received bt message without payoload", "NoticeAction",
                        static_cast<unsigned>(__LINE__));
            return kqx_popup_req_discard;
        }
        int32_t passkey = 0;
        // Copying the bytes avoids assuming that the payload is aligned for an int32_t; the
        // payload must hold at least four bytes.
        std::memcpy(&passkey, data, sizeof(passkey));
        // A passkey of zero means there is nothing to confirm: the stored value is cleared and the
        // popup dropped without vibration.
        if (passkey == 0) {
            s_classic_passkey = 0;
            return kqx_popup_req_discard;
        }
        s_classic_passkey = passkey;
        return prv_classic_alert();
    }
    if (op == kqx_popup_op_inserted_by_id) {
        s_classic_passkey = kPlaceholderPasskey;
        return prv_classic_alert();
    }
    // Inserts other than by id land here too, keeping the passkey that the show notice stored.
    return kqx_popup_req_no_change;
}

const char* prv_classic_view_path(tQxPopupContext*) { return "./Resources/popups/popup_bt_classic_pairing.view"; }

// Fills in the passkey on the ready event. It is reached through the dispatch table when the
// screen itself gets the event, and by a direct call when the root or "popup" does.
int32_t prv_popup_pairing_screen_event(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t,
                                       uint32_t code, int64_t, int64_t, int64_t second) {
    if (!prv_ready(code, second)) {
        return 0;
    }
    if (s_classic_passkey == kPasskeyUndefined) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_popup_pairing_screen_event), kQxSource, __LINE__,
                   "prv_popup_pairing_screen_event", "passkey");
        Qx_DebugLog(40, "%s:%u: pair key undefined", "prv_popup_pairing_screen_event", static_cast<unsigned>(__LINE__));
    } else if (s_classic_passkey != 0) {
        // Six digits and the terminator. Leading zeros matter when comparing with the other
        // device, so 42 prints as 000042. Converting to unsigned before the remainder rules out a
        // minus sign, which would not fit.
        char text[7];
        std::snprintf(text, sizeof(text), "%06u", static_cast<unsigned>(s_classic_passkey) % 1000000u);
        (void)peluSetWidgetText(view, element, nullptr, nullptr, text);
    }
    return 0;
}

// Handlers in the dispatch table do not receive the popup context, so the view callback places it
// here for the length of one dispatch. Outside a dispatch it is null.
tQxPopupContext* s_classic_context = nullptr;

int32_t prv_classic_swipe_back(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t,
                               int64_t, int64_t) {
    if (code == kqx_pelu_ev_activate) {
        (void)Qxgui_PopupMgr_RequestDiscard(s_classic_context);
    }
    return 0;
}

// Maps element ids to handlers. The dispatch call passes the entry count as a literal 2, so a row
// added here needs that number changed as well.
constexpr PELUdispatchEntry kClassicElements[] = {
    {"pairing-screen", &prv_popup_pairing_screen_event},
    {"swipe-back-handle", &prv_classic_swipe_back},
};

// Splits events three ways: the first-shown signal selects the screen, a ready view gets its
// passkey, and the rest goes through kClassicElements. The default callback follows in all three
// cases.
int32_t prv_popup_bt_classic_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_first_shown) {
        prv_select_screen(view);
    } else if (prv_view_loaded(view, element, code, second) && QxPopup_FindElement(view, "pairing-screen") != 0) {
        (void)prv_popup_pairing_screen_event(view, QxPopup_FindElement(view, "pairing-screen"), element, time, code,
                                             value, first, second);
    } else {
        // Restoring the earlier value instead of null keeps an outer dispatch working if a handler
        // causes another dispatch inside this one.
        tQxPopupContext* saved = s_classic_context;
        s_classic_context = context;
        (void)peluDispatchEvent(view, element, element, time, code, value, first, second, kClassicElements, 2, 0);
        s_classic_context = saved;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Bat Signal ----

// Kind 0 / kind 1 texts of the alert sentence.
struct tBatTexts {
    // t1 to t4 are the pieces of text around the three inserted values; a and b name strings whose
    // first digit gives the order of those values.
    int32_t t1, t2, t3, t4, a, b;
};
// Indexed by the alert's kind, as is kBatHeader, so a kind above 1 must be filtered out before
// either is read.
constexpr tBatTexts kBatTexts[2] = {
    {0x03B1B09A, 0x222991DD, 0x222A91DE, 0x01A39733, 0x1552189D, 0x155718A2},
    {0x17578577, 0x29336EB2, 0x29346EB3, 0x08AD7408, 0x3F87F571, 0x3F8CF576},
};
constexpr int32_t kBatHeader[2] = {0x12E8015B, 0x3F67EF1E};
constexpr int32_t kTextOpenMobile = 0x265BF933;
constexpr int32_t kTextDeeplink = 0x0E1B7EAA;
constexpr int32_t kTimeFormatType1 = 0x0392886A;  // the 24-hour clock
constexpr int32_t kTimeFormatOther = 0x3C5BEDD6;

// Fetches the alert's state from the popup manager. A missing state trips the check here instead
// of failing later at a field access.
tQxBatSignalState* prv_bat(tQxPopupContext* context) {
    auto* s = static_cast<tQxBatSignalState*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, 300);
    return s;
}

uint32_t prv_popup_bat_signal_notice_action(uint32_t op, tQxPopupContext* context, uint32_t, uint16_t,
                                            const void* data) {
    switch (op) {
        case kqx_popup_op_show:
        // While the device is locked the alert is held back, not dropped.
        case kqx_popup_op_shortcut: return Qxgui_PopupMgr_IsLocked() ? kqx_popup_req_hold : kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            (void)Qxpub_Backlight_Poke();
            // Read once so that the vibration and the returned request agree even if the popup
            // manager's state changes in between.
            bool quiet = prv_quiet();
            if (!quiet) {
                (void)Qxsys_Vibration_Play(kVibrationAlert);
            }
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kBatSignalWindowMs);
            tQxBatSignalState* s = prv_bat(context);
            // Only this insert carries a new alert; the shortcut and by-id inserts work with what
            // the private state already holds.
            if (data != nullptr && op == kqx_popup_op_inserted_show) {
                // The payload must be at least as large as the state structure. The copy has to
                // come before the log calls, which read the state and its heart rate.
                std::memcpy(s, data, sizeof(*s));
            }
            (void)Qxgui_PopupsDevice_EventLog(kEventBatSignal, 1, s, 16);
            (void)Qxgui_PopupsDevice_EventLog(kEventBatSignal, 2, &s->heart_rate, 1);
            (void)Qxgui_PopupsDevice_EventLog(kEventBatSignal, 3, nullptr, 0);
            return quiet ? kqx_popup_req_no_change : kqx_popup_req_resort_reload;
        }
        // Arrives when the ten-minute window set at insertion runs out; it is logged under its own
        // number, apart from the user's own choices.
        case kqx_popup_op_secondary_deadline:
            (void)Qxgui_PopupsDevice_EventLog(kEventBatSignal, 6, nullptr, 0);
            return kqx_popup_req_discard;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_bat_view_path(tQxPopupContext*) { return "./Resources/popups/popup_bat_signal.view"; }

// Formats a time in milliseconds as local hour and minute. On failure the result is an empty
// string, so the sentence is still built, just without that time.
void prv_popup_bat_signal_time_text(PELUview* view, uint64_t ms, char* out, size_t size) {
    uint8_t hour = 0;
    uint8_t minute = 0;
    out[0] = '\0';
    // The division drops the fraction, so 90500 ms becomes 90 seconds. The date parts are not
    // needed and are passed as null.
    if (Qx_Vos_SecondsToLocalDateTime(static_cast<uint32_t>(ms / 1000), nullptr, nullptr, nullptr, &hour, &minute,
                                      nullptr) != kqx_ok) {
        return;
    }
    // Only hour and minute are filled in; a format string that also used date fields would print
    // values from the zeroed structure.
    struct tm calendar {};
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    // Starting from 0 means that a setting which could not be read selects the format for clocks
    // other than type 1.
    uint32_t clock = 0;
    (void)QxSystemSettings_Get(kqx_system_setting_clockType, &clock, sizeof(clock));
    const char* format = QxPopup_String(view, clock == 1 ? kTimeFormatType1 : kTimeFormatOther);
    // A zero return counts as failure, and the buffer is emptied because its contents cannot be
    // relied on then.
    if (glue_strftime(view->glue, out, size, format, &calendar) == 0) {
        out[0] = '\0';
    }
}

// Reads a position from the text's first character: "2" gives 2, while an empty text or one
// starting with a letter gives 0.
int prv_marker(PELUview* view, int32_t id) {
    const char* t = QxPopup_String(view, id);
    return t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : 0;
}

// Builds the alert sentence in an order chosen by the marker texts, so word order can differ
// without a code change. The kind must be 0 or 1, since it indexes the table unchecked.
void prv_bat_sentence(PELUview* view, const tQxBatSignalState* s, char* out, size_t size) {
    const tBatTexts& t = kBatTexts[s->kind];
    char start[16];
    char end[16];
    prv_popup_bat_signal_time_text(view, s->window_start, start, sizeof(start));
    prv_popup_bat_signal_time_text(view, s->window_end, end, sizeof(end));
    // Of the three slots between t1 and t4, a is the one for the number and b the one for the
    // start time; the end time takes the slot left over.
    int a = prv_marker(view, t.a);
    int b = prv_marker(view, t.b);
    int r = s->second_number;
    const char* t1 = QxPopup_String(view, t.t1);
    const char* t2 = QxPopup_String(view, t.t2);
    const char* t3 = QxPopup_String(view, t.t3);
    const char* t4 = QxPopup_String(view, t.t4);
    // With a = 1 and b = 2 the sentence reads t1, number, t2, start, t3, end, t4; with b = 3 the
    // two times change places.
    if (a == 1) {
        std::snprintf(out, size, "%s%d%s%s%s%s%s", t1, r, t2, b == 2 ? start : end, t3, b == 2 ? end : start, t4);
    } else if (a == 3) {
        std::snprintf(out, size, "%s%s%s%s%s%d%s", t1, b == 1 ? start : end, t2, b == 1 ? end : start, t3, r, t4);
    } else {
        // Used for a = 2 and also when the marker has no usable digit. With a = 2 and b = 1 it
        // reads t1, start, t2, number, t3, end, t4.
        std::snprintf(out, size, "%s%s%s%d%s%s%s", t1, b == 1 ? start : end, t2, r, t3, b == 1 ? end : start, t4);
    }
}

// An element that is not in the view is skipped, so callers can switch several parts without
// checking each one.
void prv_display(PELUview* view, const char* id, const char* value) {
    PELUelementHandle e = QxPopup_FindElement(view, id);
    if (e != 0) {
        (void)peluSetElementAttributeValue(view, e, "display", value);
    }
}

// Fills the alert when the view is ready and handles its buttons and the hint timer. Opening on
// the phone swaps the message for a hint, and the timer swaps it back.
int32_t prv_popup_bat_signal_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxBatSignalState* s = prv_bat(context);
    bool activate = code == kqx_pelu_ev_activate;
    if (prv_view_loaded(view, element, code, second)) {
        PELUelementHandle icon = QxPopup_FindElement(view, "heart-rate-icon");
        // Other kinds keep the icon class that the view file gave them.
        if (icon != 0 && s->kind <= 1) {
            (void)peluSetElementAttributeValue(view, icon, "class", s->kind == 0 ? "elevated" : "decrease");
        }
        char text[256];
        std::snprintf(text, sizeof(text), "%d", s->heart_rate);
        QxPopup_SetText(view, "heart-rate-text", text);
        // An unknown kind gets an empty header, and its info text below is not written.
        QxPopup_SetText(view, "bat-header-text", s->kind <= 1 ? QxPopup_String(view, kBatHeader[s->kind]) : "");
        // Keeps prv_bat_sentence from indexing kBatTexts beyond its two entries.
        if (s->kind <= 1) {
            prv_bat_sentence(view, s, text, sizeof(text));
            QxPopup_SetText(view, "bat-info-text", text);
        }
        QxPopup_SetText(view, "open-mobile-message", QxPopup_String(view, kTextOpenMobile));
        QxPopup_SetText(view, "deeplink-helper", QxPopup_String(view, kTextDeeplink));
    } else if (activate && QxPopup_IsElement(view, element, "open-mobile")) {
        (void)Qxsys_BatSignal_OpenOnPhone(s);
        (void)Qxgui_PopupsDevice_EventLog(kEventBatSignal, 5, nullptr, 0);
        // These three switches are the exact reverse of those in the timer branch, so a part added
        // to the hint must be changed in both places.
        prv_display(view, "open-mobile-message", "none");
        prv_display(view, "phone", "flexible-height");
        prv_display(view, "deeplink-text", "flexible-height");
        PELUelementHandle popup = QxPopup_FindElement(view, "popup");
        if (popup != 0) {
            (void)peluAnimateWidget(view, popup, kqx_pelu_ev_disable, 0);
        }
        (void)peluReloadView(view);
        (void)peluSetTimer(view, kPhoneHintMs, kPhoneHintTimer);
    } else if (code == kqx_pelu_ev_timer &&
               QxPopup_TimerValue(value, second) == static_cast<int64_t>(kPhoneHintTimer)) {
        // The hint time is over: the original message returns and the two phone parts are hidden
        // again.
        prv_display(view, "open-mobile-message", "flexible-height");
        prv_display(view, "phone", "none");
        prv_display(view, "deeplink-text", "none");
        PELUelementHandle open = QxPopup_FindElement(view, "open-mobile");
        if (open != 0) {
            (void)peluAnimateWidget(view, open, kqx_pelu_ev_enable, 0);
        }
        (void)peluReloadView(view);
    } else if (activate && QxPopup_IsElement(view, element, "dismiss-button")) {
        (void)Qxsys_Vibration_Stop();
        (void)Qxgui_PopupsDevice_EventLog(kEventBatSignal, 4, nullptr, 0);
    } else if (activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxsys_Vibration_Stop();
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    // Button presses handled above are passed on as well. This matters for "dismiss-button", whose
    // branch requests no discard itself, unlike the one for "swipe-back-handle".
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// The entries are positional: name, notice action and view path come first and the view callback
// last, so their order must follow tQxPopupDescriptor.
const tQxPopupDescriptor g_qx_popup_pairing = {
    "Pairing", &prv_pairing_notice, &prv_pairing_view_path, nullptr, 0, 0, 1, &prv_popup_pairing_view_callback};
const tQxPopupDescriptor g_qx_popup_bt_classic_pairing = {"BtClassicPairing",
                                                          &prv_classic_notice,
                                                          &prv_classic_view_path,
                                                          nullptr,
                                                          0,
                                                          0,
                                                          1,
                                                          &prv_popup_bt_classic_view_callback};
const tQxPopupDescriptor g_qx_popup_bat_signal = {"Bat Signal",
                                                  &prv_popup_bat_signal_notice_action,
                                                  &prv_bat_view_path,
                                                  nullptr,
                                                  11,
                                                  24,
                                                  1,
                                                  &prv_popup_bat_signal_view_callback};

// Maps a popup id to its constant descriptor, which the caller does not own. An id without a case
// gives null, so callers must check for it, and a new popup needs a case here to be found.
const tQxPopupDescriptor* Qxgui_PopupsDevice_Descriptor(uint8_t popup_id) {
    switch (popup_id) {
        case kqx_popup_pin_pad: return &g_qx_popup_pin_pad;
        case kqx_popup_ipass: return &g_qx_popup_ipass;
        case kqx_popup_implicit_payment: return &g_qx_popup_implicit_payment;
        case kqx_popup_payment: return &g_qx_popup_payment;
        case kqx_popup_confirm: return &g_qx_popup_confirm;
        case kqx_popup_fwup: return &g_qx_popup_fwup;
        case kqx_popup_calibrate: return &g_qx_popup_calibrate;
        case kqx_popup_app_close_confirm: return &g_qx_popup_app_close_confirm;
        case kqx_popup_blocked: return &g_qx_popup_blocked;
        case kqx_popup_reset_fail: return &g_qx_popup_reset_fail;
        case kqx_popup_pairing: return &g_qx_popup_pairing;
        case kqx_popup_bt_classic_pairing: return &g_qx_popup_bt_classic_pairing;
        case kqx_popup_bat_signal: return &g_qx_popup_bat_signal;
        default: return nullptr;
    }
}
