// Popups that report or steer a state of the device: "confirm" (the shared
// success and failure notice of pairing, music transfer and payment results),
// "FWUP" (firmware update progress), "Calibrate" (the wrist sensor's guided
// calibration), "AppCloseConfirm", "Blocked" (the wallet's security lock) and
// "ResetFail".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"

// Drives six device popups, each as a set of plain functions gathered in a descriptor at the end.
// A notice function takes an operation and a message, updates the private state held for that
// popup, and answers with request flags. The view-path function then picks the layout from that
// same state, and the view callback fills its widgets and turns touches and keys into state
// changes, timeouts or discard requests. State must therefore be written before a reload or
// replacement is requested, or the old layout is chosen. Two replaceable hooks, for the
// calibration reading and the event log, are shared by the whole process.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_device_state.cpp";

// ---- seams ----

static tQxPopupCalibratedFn s_calibrated_reader = nullptr;
static tQxPopupEventLogFn s_event_log = nullptr;

// Passing null puts the reading back on the off-wrist service. The pointer is a plain global
// without a lock, so set it before popups start to use it.
void Qxgui_PopupsDevice_SetCalibratedReader(tQxPopupCalibratedFn reader) { s_calibrated_reader = reader; }

// The status passes through unchanged from whichever source answered, so callers must check it
// before they rely on the output byte.
eQxStatus Qxgui_PopupsDevice_IsCalibrated(uint8_t* calibrated) {
    return s_calibrated_reader != nullptr ? s_calibrated_reader(calibrated)
                                          : Qx_ServiceOffWrist_IsCalibrated(calibrated);
}

void Qxgui_PopupsDevice_SetEventLog(tQxPopupEventLogFn log) { s_event_log = log; }

// The hook has the same parameters as the system call it replaces, including the leading null
// argument, so both receive identical records.
eQxStatus Qxgui_PopupsDevice_EventLog(uint32_t event_id, uint32_t subtype, const void* bytes, uint32_t length) {
    return s_event_log != nullptr ? s_event_log(nullptr, event_id, subtype, bytes, length)
                                  : Qxsys_EventLog_Record(nullptr, event_id, subtype, bytes, length);
}

namespace {

constexpr uint16_t kChannelRequest = 21;
constexpr uint32_t kMsgBt = 4;
constexpr uint32_t kMsgHrm = 8;
constexpr uint32_t kMsgMusic = 27;
constexpr uint32_t kMsgFwup = 63;
constexpr uint32_t kVibration = 4;
constexpr uint32_t kVibrationSuccess = 7;
constexpr uint32_t kMinuteMs = 60000;
constexpr uint32_t kQuickMs = 10000;
constexpr uint32_t kFront = kqx_popup_req_front;
// Payment results ask for the front like an ordinary front request, and add the hold and
// release-hold flags in the same answer.
constexpr uint32_t kPaymentResult = kqx_popup_req_front | kqx_popup_req_hold | kqx_popup_req_release_hold;
constexpr uint32_t kFocusWord = 0x20000;
constexpr uint32_t kWakeWord = 0x80041;

// A load of the view: the library announces it to the document's root.
bool prv_view_loaded(PELUview* view, uint32_t element, uint32_t code, int64_t second) {
    // The load can arrive on the document root or on the element called "popup", and either one
    // counts. Loads where second is not 2 are ignored, so the fill-in code does not run for them.
    return code == kqx_pelu_ev_load && second == 2 &&
           (Qxgui_PopupUtils_IsRoot(view, element) || QxPopup_IsElement(view, element, "popup"));
}

// Counts in 32-bit words: index 1 reads bytes 4 to 7. The memcpy allows an unaligned payload, and
// null reads as 0. No length is passed in, so the caller must know that the payload reaches (index
// + 1) * 4 bytes.
uint32_t prv_word(const void* payload, size_t index) {
    uint32_t w = 0;
    if (payload != nullptr) {
        std::memcpy(&w, static_cast<const uint8_t*>(payload) + index * 4, sizeof(w));
    }
    return w;
}

// For a state change the data argument carries the word in the pointer value itself. It must never
// be dereferenced in those branches.
uint32_t prv_changed(const void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)); }

// No alert while a relax session runs or another popup holds the focus.
bool prv_quiet() { return Qxgui_PopupMgr_IsRelaxInProgress() || Qxgui_PopupMgr_IsPopupFocused(); }

template <typename T>
T* prv_state(tQxPopupContext* context) {
    // The cast is not checked against the popup's real type, so each popup must ask for the type
    // that its descriptor reserves space for.
    auto* s = static_cast<T*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, 90);
    return s;
}

// ---- confirm ----

constexpr uint32_t kConfirmKinds = 9;
// Indexed by the kind in the state: 0, 2, 4, 5 and 6 are successes, 1 and 3 plain failures, 7 and
// 8 contactless failures. A new kind needs a row here and a larger kConfirmKinds, or
// prv_confirm_view_path falls back to row 0.
const char* const kConfirmViews[kConfirmKinds] = {
    "./Resources/popups/popup_success.view",    "./Resources/popups/popup_failure.view",
    "./Resources/popups/popup_success.view",    "./Resources/popups/popup_failure.view",
    "./Resources/popups/popup_success.view",    "./Resources/popups/popup_success.view",
    "./Resources/popups/popup_success.view",    "./Resources/popups/popup_failure_nfc.view",
    "./Resources/popups/popup_failure_nfc.view"};
constexpr int32_t kConfirmStatusText[3] = {0x36379FD9, 0x2D2E3A7B, 0x2B8DA2CF};  // kinds 2, 3, 4

// Used both to admit a message and to derive its kind. A subtype added here alone would end up as
// kind 6, or as kind 8 when no card is given.
bool prv_payment_result(uint16_t subtype) { return subtype == 1 || subtype == 13 || subtype == 14; }

void prv_confirm_alert(const tQxConfirmState* s) {
    // Quiet times suppress the backlight as well as the vibration. The alert is not queued; it
    // comes back only if a later wake or focus word replays it.
    if (prv_quiet()) {
        return;
    }
    // Kinds 0 and 2 get the success pattern. Kinds 6 and 7, the two outcomes of payment subtype
    // 14, light the screen without vibrating, and the rest get the general pattern.
    if (s->kind == 0 || s->kind == 2) {
        (void)Qxsys_Vibration_Play(kVibrationSuccess);
    } else if (s->kind != 6 && s->kind != 7) {
        (void)Qxsys_Vibration_Play(kVibration);
    }
    (void)Qxpub_Backlight_Poke();
}

// The new-pairing byte of a Bluetooth result; a missing payload counts as new.
bool prv_new_pairing(const void* data) {
    // Logs and carries on, so that a pairing result without its payload is still shown instead of
    // being lost.
    if (data == nullptr) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_new_pairing), kQxSource, __LINE__, "Confirm_NoticeAction",
                   "new_pairing");
        return true;
    }
    return *static_cast<const uint8_t*>(data) != 0;
}

// Sets the kind from a message; false when the message sets none.
bool prv_confirm_kind(tQxConfirmState* s, uint32_t channel, uint16_t subtype, const void* data) {
    // The kind is left as it was when false is returned, so a live popup keeps its present meaning
    // if an unrelated message arrives.
    if (channel == kMsgBt) {
        switch (subtype) {
            case 2: s->kind = 1; return true;
            case 3: s->kind = 0; return true;
            case 4:
            case 6:
                // A zero byte means that the pairing is not new. The message then changes nothing,
                // which matches the 0 that the show operation answers for it.
                if (!prv_new_pairing(data)) {
                    return false;
                }
                s->kind = subtype == 4 ? 2 : 3;
                return true;
            default: return false;
        }
    }
    if (channel == kqx_msg_payment && prv_payment_result(subtype) && data != nullptr) {
        // The second word of a payment result names the card, and 0xFF stands for no card. For
        // example, subtype 13 with card 2 gives kind 5 and keeps 2 for the later name and balance
        // lookup, while subtype 13 with 0xFF gives kind 8.
        uint32_t card = prv_word(data, 1);
        if (card == 0xFF) {
            // Both kinds share one failure view; they differ in that kind 7 does not vibrate.
            s->kind = subtype == 14 ? 7 : 8;
        } else {
            // Subtype 1 becomes the plain success of kind 0, whose view gets no card name or
            // balance although the card is stored. Only kinds 5 and 6 look the card up.
            s->kind = subtype == 1 ? 0 : subtype == 13 ? 5 : 6;
            s->card = static_cast<uint8_t>(card);
        }
        return true;
    }
    // The first two words must both be 1 before the outcome is read from byte 8, so a non-null
    // payload needs at least 9 bytes. A non-zero byte gives the success with status text, and zero
    // gives the plain failure.
    if (channel == kMsgMusic && subtype == 64 && data != nullptr && prv_word(data, 0) == 1 && prv_word(data, 1) == 1) {
        s->kind = static_cast<const uint8_t*>(data)[8] != 0 ? 4 : 1;
        return true;
    }
    return false;
}

uint32_t prv_confirm_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                            const void* data) {
    switch (op) {
        // Decides from the message alone and leaves the context untouched. The kind is worked out
        // later, when the popup is inserted or updated.
        case kqx_popup_op_show:
            // The payload is not examined here, so a payment result without data is admitted at
            // this point but sets no kind in prv_confirm_kind.
            if (channel == kqx_msg_payment && prv_payment_result(subtype)) {
                return kFront;
            }
            if (channel == kMsgBt && (subtype == 2 || subtype == 3)) {
                return kqx_popup_req_no_change;
            }
            if (channel == kMsgBt && (subtype == 4 || subtype == 6)) {
                return prv_new_pairing(data) ? kqx_popup_req_no_change : 0;
            }
            if (channel == kMsgMusic && subtype == 64) {
                return kqx_popup_req_no_change;  // a music transfer result is one of confirm's triggers
            }
            return 0;
        case kqx_popup_op_live_show:
        case kqx_popup_op_inserted_show: {
            tQxConfirmState* s = prv_state<tQxConfirmState>(context);
            // Settling the kind comes first because both the alert and the view depend on it. A
            // message that sets none returns here, before it can restart the timeout or light the
            // screen.
            if (!prv_confirm_kind(s, channel, subtype, data)) {
                return 0;
            }
            (void)Qxpub_Backlight_Poke();
            (void)Qxgui_PopupMgr_SetTimeout(context, op == kqx_popup_op_inserted_show ? kMinuteMs
                                                     : s->quick != 0                  ? kQuickMs
                                                                                      : kMinuteMs);
            // On insertion the timeout is one minute whatever the quick flag says. A live update
            // shortens it to ten seconds if the view has signalled quick.
            prv_confirm_alert(s);
            if (channel == kqx_msg_payment) {
                return kPaymentResult;
            }
            // A live update may have moved to a kind with another layout, so it asks for a reload.
            // A popup just being inserted has no older layout to replace.
            return op == kqx_popup_op_live_show ? kqx_popup_req_resort_reload : kqx_popup_req_no_change;
        }
        case kqx_popup_op_state_changed: {
            uint32_t word = prv_changed(data);
            // Repeats the alert on wake or focus, because prv_quiet may have silenced it when the
            // popup was inserted behind another one.
            if (word == kWakeWord || word == kFocusWord) {
                prv_confirm_alert(prv_state<tQxConfirmState>(context));
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            // These two routes bring no message to interpret, so the kind already in the state
            // decides the vibration, and the quick flag the timeout.
            tQxConfirmState* s = prv_state<tQxConfirmState>(context);
            (void)Qxpub_Backlight_Poke();
            (void)Qxgui_PopupMgr_SetTimeout(context, s->quick != 0 ? kQuickMs : kMinuteMs);
            prv_confirm_alert(s);
            return kqx_popup_req_no_change;
        }
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_confirm_view_path(tQxPopupContext* context) {
    const auto* s = static_cast<const tQxConfirmState*>(Qxgui_PopupMgr_GetPrivateData(context));
    // The path can be requested without private data. That case and an out-of-range kind both show
    // the success view of row 0 instead of reading past the table.
    uint32_t kind = s != nullptr ? s->kind : 0;
    return kConfirmViews[kind < kConfirmKinds ? kind : 0];
}

int32_t prv_popup_confirm_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                        int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    // The owner pointer may refer to a popup that is no longer valid, so this test must come
    // before its private data is fetched.
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxConfirmState* s = prv_state<tQxConfirmState>(context);
    if (prv_view_loaded(view, element, code, second)) {
        // The range also guards the subtraction below: kinds 2, 3 and 4 map to text entries 0, 1
        // and 2. Kind 3, for example, takes entry 1.
        if (s->kind >= 2 && s->kind <= 4) {
            PELUelementHandle status = QxPopup_FindElement(view, "status-text");
            if (status != 0) {
                (void)peluSetWidgetText(view, status, nullptr, nullptr,
                                        QxPopup_String(view, kConfirmStatusText[s->kind - 2]));
                (void)peluAnimateWidget(view, status, 40, 1);
            }
        } else if (s->kind == 5 || s->kind == 6) {
            // Both buffers start empty and the lookup results are ignored, so a lookup that writes
            // nothing leaves blank text instead of stack contents.
            char name[QX_PAY_ISSUER_NAME_SIZE] = "";
            char balance[32] = "";
            bool low = false;
            (void)Qx_Pay_Get_Card_Name(s->card, name);
            (void)Qx_Pay_Get_Card_Balance_Text(s->card, balance, sizeof(balance));
            QxPopup_SetShownText(view, "header-text", name);
            QxPopup_SetShownText(view, "footer-text", balance);
            PELUelementHandle popup = QxPopup_FindElement(view, "popup");
            // The low-balance animation needs a successful query as well as the flag, so a failed
            // query never shows a warning.
            if (Qx_Pay_Is_Balance_Low(s->card, &low) == 0 && low && popup != 0) {
                (void)peluAnimateWidget(view, popup, kqx_pelu_ev_custom, 0);
            }
        }
    } else if (code == kqx_pelu_ev_signal) {
        // Signals from the view steer how long the popup stays. Signal 13 shortens the running
        // timeout to ten seconds and sets quick. Signal 15 and the group that clears quick leave
        // the running timeout alone and matter at the next live update or direct insertion.
        switch (value) {
            case 11:
            case 12: s->reserved = 0; break;
            case 13:
                (void)Qxgui_PopupMgr_SetTimeout(context, kQuickMs);
                s->quick = 1;
                break;
            case 15: s->quick = 1; break;
            case 14:
            case 16:
            case 17:
            case 18: s->quick = 0; break;
            default: break;
        }
    } else if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    // Handled events also continue to the shared handler, including the activation that has just
    // requested a discard.
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- FWUP ----

constexpr int32_t kFwupLeast = 5;
constexpr uint32_t kFwupSuccess = 3;  // the update service's "Success"
constexpr uint32_t kFwupDone = 4;
constexpr uint32_t kFwupDoneShownMs = 1000;

uint32_t prv_fwup_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    // Without a context there is no state to store into, so the answer is a plain refresh whatever
    // the message says.
    if (context == nullptr) {
        return kqx_popup_req_refresh;
    }
    tQxFwupState* s = prv_state<tQxFwupState>(context);
    // The message subtype is the update state, and the first payload word is the percentage. A
    // null payload gives 0 percent, which the view callback raises before drawing.
    auto store = [&] {
        s->state = subtype;
        s->percent = static_cast<int32_t>(prv_word(data, 0));
    };
    if (op == kqx_popup_op_live_show) {
        // The live path takes its state straight from the subtype, so a message from another
        // channel would be misread as progress. It is logged and the popup is discarded.
        if (channel != kMsgFwup) {
            ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_fwup_notice), kQxSource, __LINE__, "NoticeAction",
                       "kqx_msg_fwup");
            return kqx_popup_req_discard;
        }
        store();
        // States 0 to 2 are progress: the stored percentage is redrawn and no closing timeout is
        // set.
        if (s->state < kFwupSuccess) {
            return kqx_popup_req_refresh;
        }
        uint32_t result = kqx_popup_req_refresh;
        if (s->state <= kFwupDone) {
            // The update service ends a good update with its success state and
            // the popup's own done state is the one after it: either closes the
            // popup, once the full bar has been on the screen long enough to be seen.
            (void)Qxsys_AppIdle_EnableDisplay(true);
            (void)Qxgui_PopupMgr_SetTimeout(context, kFwupDoneShownMs);
        } else {
            (void)Qxsys_Vibration_Play(kVibration);
            (void)Qxgui_PopupMgr_SetTimeout(context, 3000);
            // States above 4 are failures and use a different layout, so a simple refresh is not
            // enough. State 5, for example, vibrates, stays for three seconds and reloads with the
            // failure view.
            result = kqx_popup_req_resort_reload;
        }
        (void)Qxsys_AppIdle_ModifyTimeout(true, 0);
        // Undoes the frame delay of 50 set at insertion, after success and failure alike.
        Qx_Gui_SetFrameDelay(0);
        return result;
    }
    if (op == kqx_popup_op_inserted_show && channel == kMsgFwup) {
        // Only an insertion caused by an update message has progress to store. The other two
        // routes keep what the state already holds.
        store();
    }
    if (op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut || op == kqx_popup_op_inserted_by_id) {
        (void)Qxsys_Vibration_Play(kVibration);
        (void)Qxsys_AppIdle_EnableDisplay(true);
        Qx_Gui_SetFrameDelay(50);
    }
    return kqx_popup_req_refresh;
}

const char* prv_fwup_view_path(tQxPopupContext* context) {
    const auto* s = static_cast<const tQxFwupState*>(Qxgui_PopupMgr_GetPrivateData(context));
    // This limit must agree with the notice function, where states above kFwupDone take the
    // failure branch.
    return s != nullptr && s->state >= 5 ? "./Resources/popups/popup_failure.view"
                                         : "./Resources/popups/popup_fwup.view";
}

int32_t prv_popup_fwup_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxFwupState* s = prv_state<tQxFwupState>(context);
    // Drops keys and touches up to and including the success state, so the user cannot dismiss the
    // popup through the shared handler while the update runs. From state 4 on they go through.
    if (s->state <= 3 && (code == kqx_pelu_ev_keypress || code == kqx_pelu_ev_activate)) {
        return 0;
    }
    // Load and reload events may come from the popup as a whole or from the bar itself. In the
    // first case the bar has to be looked up, and the failure view may not have one.
    bool root = second == 2 && (Qxgui_PopupUtils_IsRoot(view, element) || QxPopup_IsElement(view, element, "popup"));
    if (second == 2 && (root || QxPopup_IsElement(view, element, "progress-bar"))) {
        PELUelementHandle bar = root ? QxPopup_FindElement(view, "progress-bar") : element;
        if (bar == 0) {
            // no bar in this view
        } else if (code == kqx_pelu_ev_load) {
            (void)peluAnimateWidget(view, bar, kqx_pelu_ev_enable, 1);
        }
        // The value is set on a reload from either source, but on a load only when the root
        // reports it. A load reported by the bar itself just starts its enable animation.
        if (bar != 0 && (code == kqx_pelu_ev_reload || (code == kqx_pelu_ev_load && root))) {
            // Keeps a sliver of the bar visible at the start: 0 and 4 both become 5, and 5 stays
            // as it is. The raised value is written back to the state.
            if (s->percent <= 4) {
                s->percent = kFwupLeast;
            }
            (void)peluSetWidgetValue(view, bar, s->percent, 1);
            // The finishing animation needs exactly 100, so 99 draws a nearly full bar without it.
            if (s->percent == 100) {
                (void)peluAnimateWidget(view, bar, 40, 0);
            }
        }
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Calibrate ----

const char* const kCalibrateViews[7] = {"./Resources/popups/popup_calibration_start.view",
                                        "./Resources/popups/popup_calibration_start.view",
                                        "./Resources/popups/popup_calibration_instructions.view",
                                        "./Resources/popups/popup_calibration_status.view",
                                        "./Resources/popups/popup_success.view",
                                        "./Resources/popups/popup_failure.view",
                                        "./Resources/popups/popup_calibration_error.view"};

bool prv_is_calibrated() {
    uint8_t calibrated = 0;
    // A failed reading counts as not calibrated. The start button then continues the procedure,
    // and the timed check ends in failure, not in a false success.
    if (Qxgui_PopupsDevice_IsCalibrated(&calibrated) != kqx_ok) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_is_calibrated), kQxSource, __LINE__, "prv_IsCalibrated", "read");
        return false;
    }
    return calibrated != 0;
}

bool prv_is_plugged() {
    uint32_t state = 0;
    // If the charger state cannot be read the watch counts as unplugged, so the user is shown the
    // instructions and not the measuring step.
    if (Qxpub_Charger_GetState(&state) != kqx_ok) {
        ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_is_plugged), kQxSource, __LINE__, "prv_IsPlugged", "read");
        return false;
    }
    return state == 1 || state == 2;
}

void prv_calibrate_alert(uint32_t step, uint32_t from) {
    if (prv_quiet()) {
        return;
    }
    // Step 2 vibrates only when reached from step 3, that is when the charger was removed during
    // the measurement. Going there from the start screen is silent, as are steps 0 and 6.
    if (step == 1 || step == 3 || step == 4 || step == 5 || (step == 2 && from == 3)) {
        (void)Qxsys_Vibration_Play(kVibration);
    }
}

void prv_calibrate_enter(tQxPopupContext* context, uint32_t* step, uint32_t next) {
    // Steps 3 and 5 use the secondary timer because its expiry moves the popup on: after 20
    // seconds step 3 is judged, and after a minute step 5 becomes step 6. Step 4 uses the ordinary
    // timeout. Steps 2 and 6 set no timer, and a deadline left from step 3 is ignored if it fires
    // in step 2.
    if (next == 5) {
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kMinuteMs);
    } else if (next == 4) {
        (void)Qxgui_PopupMgr_SetTimeout(context, kMinuteMs);
    } else if (next == 3) {
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 20000);
    }
    // Must run before the step is overwritten, because the alert depends on the step being left.
    prv_calibrate_alert(next, *step);
    *step = next;
}

uint32_t prv_popup_calibrate_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                           const void* data) {
    if (context == nullptr) {
        return kqx_popup_req_no_change;
    }
    auto* step = prv_state<uint32_t>(context);
    switch (op) {
        case kqx_popup_op_live_show:
            // The sensor's message ends the procedure at once from the instructions or the
            // measuring step, without waiting for the deadline or asking for the calibration
            // reading. In other steps it is ignored.
            if (channel == kMsgHrm && subtype == 132 && (*step == 2 || *step == 3)) {
                (void)Qxgui_PopupMgr_SetTimeout(context, kMinuteMs);
                prv_calibrate_alert(4, *step);
                *step = 4;
                return kqx_popup_req_replace_over;
            }
            return 0;
        case kqx_popup_op_secondary_deadline:
            // The failure notice gives way to the error view when its minute is up. The back key
            // reaches the same step earlier.
            if (*step == 5) {
                *step = 6;
                return kqx_popup_req_replace_over;
            }
            if (*step == 3) {
                // The 20 seconds are over, so the calibration reading decides between success and
                // failure. Either way the new step needs another layout, hence the replacement.
                prv_calibrate_enter(context, step, prv_is_calibrated() ? 4 : 5);
                return kqx_popup_req_replace_over;
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_state_changed: {
            uint32_t word = prv_changed(data);
            // These four words only prompt a fresh look at the charger; the word itself is not
            // taken as the plug state.
            if (word == 0x10 || word == 0x11 || word == 0x800 || word == 0x801) {
                bool plugged = prv_is_plugged();
                // Reads the charger a second time and requires both readings to agree on plugged.
                // If either says otherwise, the watch counts as unplugged.
                plugged = prv_is_plugged() && plugged;
                // Plugging in moves the instructions to measuring and starts a new 20-second
                // deadline. Unplugging goes the other way, so each return to the charger gets the
                // full time again.
                if (*step == 2 && plugged) {
                    prv_calibrate_enter(context, step, 3);
                    return kqx_popup_req_replace_over;
                }
                if (*step == 3 && !plugged) {
                    prv_calibrate_enter(context, step, 2);
                    return kqx_popup_req_replace_over;
                }
                return kqx_popup_req_no_change;
            }
            if (word == kWakeWord) {
                // Waking repeats the vibration of the current step, except for the instructions:
                // step 2 is passed as 0, which is silent.
                prv_calibrate_alert(*step == 2 ? 0 : *step, 0);
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            // Each insertion starts again at step 1, whatever step the state held before.
            prv_calibrate_alert(1, *step);
            *step = 1;
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_calibrate_view_path(tQxPopupContext* context) {
    const auto* step = static_cast<const uint32_t*>(Qxgui_PopupMgr_GetPrivateData(context));
    return kCalibrateViews[step != nullptr && *step < 7 ? *step : 0];
}

int32_t prv_popup_calibrate_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                          int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    auto* step = prv_state<uint32_t>(context);
    uint32_t next = *step;
    // The back key is treated like the primary button and the swipe handle, so all three follow
    // the same rule for leaving a step.
    bool back = code == kqx_pelu_ev_keypress && value == kqx_pelu_back_key;
    if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "start-button")) {
        // Skips what is not needed: an already calibrated sensor goes straight to success, a watch
        // on the charger starts measuring, and any other case shows the instructions first.
        next = prv_is_calibrated() ? 4 : prv_is_plugged() ? 3 : 2;
    } else if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "later-button")) {
        next = 0;
    } else if (back || (code == kqx_pelu_ev_activate && (QxPopup_IsElement(view, element, "primary-button") ||
                                                         QxPopup_IsElement(view, element, "swipe-back-handle")))) {
        // Leaving depends on the step. From 5 it leads to the error view, in 3 it has no effect so
        // the measurement is not cut short, and from 1, 2, 4 or 6 it closes the popup.
        next = *step == 5 ? 6 : *step == 3 ? 3 : 0;
    } else if (prv_view_loaded(view, element, code, second)) {
        PELUelementHandle spinner = QxPopup_FindElement(view, "spinner");
        // Only some of the layouts have a spinner, so a missing one is normal and not an error.
        if (spinner != 0) {
            (void)peluSetWidgetState(view, spinner, 8, 1);
        }
        return 0;
    } else if (code == kqx_pelu_ev_signal) {
        // Signals are the one event passed on to the shared handler. The back key therefore cannot
        // close the popup behind this function's step rules.
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    } else {
        return 0;
    }
    // An unchanged step does nothing, which is how back is ignored while measuring: next stays 3
    // and no timer restarts.
    if (next != *step) {
        if (next == 0) {
            *step = 0;
            (void)Qxgui_PopupMgr_RequestDiscard(context);
        } else {
            // A view callback has no request flags to return, so the replacement is posted to the
            // manager. The step must already be stored by then, since prv_calibrate_view_path
            // picks the new layout from it.
            prv_calibrate_enter(context, step, next);
            (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_replace_over);
        }
    }
    return 0;
}

// ---- AppCloseConfirm ----

constexpr char kExerciseUuid[] = "000013f2-0000-4000-8000-0000005c0a93";
constexpr int32_t kTextCloseLead = 0x0755DEF5;
constexpr int32_t kTextCloseMiddle = 0x3C39DAEC;
constexpr int32_t kTextCloseTail = 0x2119F261;
constexpr int32_t kTextCloseNote = 0x339B80E9;
constexpr int32_t kTextSameLead = 0x1509918C;
constexpr int32_t kTextSameTail = 0x16D88914;
constexpr uint32_t kReasonNote = 18;

// At most 29 characters and the terminator, whether or not the source was terminated.
void prv_copy_name(char* dst, const char* src) {
    // The destination must hold QX_APP_CLOSE_NAME_SIZE bytes. A 40-character name is cut to its
    // first 29, with the terminator at index 29.
    size_t n = strnlen(src, QX_APP_CLOSE_NAME_SIZE - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void prv_free_params(tQxAppCloseConfirmState* s) {
    // The strings belong to the popup state and must come from malloc or a compatible allocator.
    // Clearing each pointer makes a second call harmless, since freeing null does nothing.
    for (char*& p : s->params) {
        std::free(p);
        p = nullptr;
    }
    s->param_count = 0;
}

uint32_t prv_popup_app_close_confirm_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel,
                                                   uint16_t subtype, const void* data) {
    if (context == nullptr) {
        return kqx_popup_req_no_change;
    }
    auto* s = prv_state<tQxAppCloseConfirmState>(context);
    switch (op) {
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut: {
            // A show request on channel 21 wraps the close details in a record that also carries a
            // result. Any other source passes the details directly, so the two cases must be told
            // apart before the cast below.
            auto* record = channel == kChannelRequest && subtype == 1
                               ? static_cast<tQxPopupShowRecord*>(const_cast<void*>(data))
                               : nullptr;
            const auto* in = static_cast<const tQxAppCloseConfirmState*>(record != nullptr ? record->data : data);
            // Missing details leave the state as it is, while a show record still gets its result
            // further down.
            if (in != nullptr) {
                prv_copy_name(s->open_name, in->open_name);
                prv_copy_name(s->close_name, in->close_name);
                s->reason = in->reason;
                std::memcpy(s->uuid, in->uuid, sizeof(s->uuid));
                // Limits the count to the slots available, so that later code can index params by
                // param_count.
                s->param_count = in->param_count < QX_APP_CLOSE_MAX_PARAMS ? in->param_count : QX_APP_CLOSE_MAX_PARAMS;
                for (uint32_t i = 0; i < QX_APP_CLOSE_MAX_PARAMS; ++i) {
                    // Takes over the pointers without copying the strings. They are freed when
                    // this popup is discarded, so the sender must not free or reuse them. Unused
                    // slots become null, which keeps the cleanup loop valid.
                    s->params[i] = i < s->param_count ? in->params[i] : nullptr;
                }
            }
            if (record != nullptr) {
                // Reports success back to the requester through its own record, which is why the
                // const was cast away above.
                record->result = 0;
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_inserted_by_id:
            // Insertion by identifier carries no details, so fixed names and a fixed application
            // identifier fill the popup. The reason and the parameters are not touched.
            prv_copy_name(s->open_name, "OpenApp");
            prv_copy_name(s->close_name, "StartingApp");
            (void)Qx_Uuid_FromString(kExerciseUuid, s->uuid);
            return kqx_popup_req_no_change;
        case kqx_popup_op_state_changed: {
            uint32_t word = prv_changed(data);
            if (word == 2) {
                (void)Qxgui_PopupMgr_SetTimeout(context, 0);
            } else if (word == 3) {
                (void)Qxgui_PopupMgr_SetTimeout(context, kQuickMs);
            } else if (word == kqx_popupmgr_touch_timeout) {
                return kqx_popup_req_discard;
            }
            return kqx_popup_req_no_change;
        }
        // The one place that releases the parameter strings, so they stay valid for the launch
        // button until the popup is discarded.
        case kqx_popup_op_discard: prv_free_params(s); return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

const char* prv_app_close_view_path(tQxPopupContext*) { return "./Resources/popups/popup_app_close_confirm.view"; }

int32_t prv_popup_app_close_confirm_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time,
                                                  uint32_t code, int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    auto* s = prv_state<tQxAppCloseConfirmState>(context);
    // The text element is found through the popup's load or, just below, through its own load
    // event. Whichever arrives fills in the text, and doing it twice gives the same result.
    PELUelementHandle copy = prv_view_loaded(view, element, code, second) ? QxPopup_FindElement(view, "copy") : 0;
    if (code == kqx_pelu_ev_load && second == 2 && QxPopup_IsElement(view, element, "copy")) {
        copy = element;
    }
    if (copy != 0) {
        char text[256];
        // Different names mean that one application must close for another to open, so the
        // sentence names both. Equal names use a shorter sentence that gives the name once.
        if (std::strcmp(s->open_name, s->close_name) != 0) {
            std::snprintf(text, sizeof(text), "%s%s%s%s%s ", QxPopup_String(view, kTextCloseLead), s->close_name,
                          QxPopup_String(view, kTextCloseMiddle), s->open_name, QxPopup_String(view, kTextCloseTail));
            // The first sentence ends in a space so that this note can follow directly. The append
            // is bounded by the whole buffer size, so a long text is cut at 255 characters and
            // stays terminated.
            if (s->reason == kReasonNote) {
                (void)pelu_strlcat(text, QxPopup_String(view, kTextCloseNote), sizeof(text));
            }
        } else {
            std::snprintf(text, sizeof(text), "%s%s%s", QxPopup_String(view, kTextSameLead), s->open_name,
                          QxPopup_String(view, kTextSameTail));
        }
        (void)peluSetWidgetText(view, copy, nullptr, nullptr, text);
    } else if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    } else if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "primary-button")) {
        (void)Qxgui_Popups_LaunchApp(s->uuid, s->param_count > 0 ? s->params[0] : nullptr,
                                     s->param_count > 1 ? s->params[1] : "2");
    }
    // The branches above all continue to here, so the shared handler also sees the touch that
    // launched the application or requested the discard.
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- Blocked ----

uint32_t prv_popup_blocked_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                         const void* data) {
    // This popup keeps no private state, so the context serves only for its timeout and everything
    // else is asked of the wallet on each call.
    bool inserted =
        op == kqx_popup_op_inserted_show || op == kqx_popup_op_inserted_shortcut || op == kqx_popup_op_inserted_by_id;
    if (inserted) {
        (void)Qxsys_Vibration_Play(kVibration);
        (void)Qxgui_PopupMgr_SetTimeout(context, kQuickMs);
    }
    // Both a new insertion and a repeated request while the popup is up are acknowledged. This
    // happens before the busy test, so the requester gets its result even when the wallet is busy.
    if ((inserted || op == kqx_popup_op_live_show) && channel == kChannelRequest && subtype == 1 && data != nullptr) {
        static_cast<tQxPopupShowRecord*>(const_cast<void*>(data))->result = 0;
    }
    // While the wallet is busy its state is not consulted, so the popup is neither inserted nor
    // discarded on the strength of it.
    if (Qx_Pay_Is_Busy()) {
        return 0;
    }
    uint32_t ui = Qx_Pay_Get_Wallet_Ui_State();
    // Runs for every operation, not just insertion. Any notice that arrives after the wallet has
    // left states 5 and 6 therefore answers with a discard.
    return ui == 5 || ui == 6 ? kqx_popup_req_insert : kqx_popup_req_discard;
}

const char* prv_blocked_view_path(tQxPopupContext*) { return "./Resources/popups/security_locked.view"; }

int32_t prv_blocked_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second) {
    // Keys and touches stop here, so the user cannot dismiss the popup by hand. It goes away
    // through its ten-second timeout or when the notice function asks for a discard.
    if (code != kqx_pelu_ev_signal) {
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- ResetFail ----

const char* prv_reset_fail_view_path(tQxPopupContext*) { return "./Resources/popups/popup_reset_fail.view"; }

int32_t prv_popup_reset_fail_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                           int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "primary-button")) {
        // Clears the recorded failure before the popup is asked to close, so pressing the button
        // acknowledges the failure as well as hiding it.
        Qxsys_Reset_ClearFailure();
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return 0;
    }
    // Swallows the back key, which would otherwise reach the shared handler. Leaving that way
    // would skip the clearing step above.
    if (code == kqx_pelu_ev_keypress && value == kqx_pelu_back_key) {
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// The sixth value is the size of the private state in bytes, as the sizeof in the AppCloseConfirm
// entry shows. It must cover tQxConfirmState, so adding fields there means checking the 8 here.
const tQxPopupDescriptor g_qx_popup_confirm = {
    "confirm", &prv_confirm_notice, &prv_confirm_view_path, nullptr, 7, 8, 1, &prv_popup_confirm_view_callback};
const tQxPopupDescriptor g_qx_popup_fwup = {
    "FWUP", &prv_fwup_notice, &prv_fwup_view_path, nullptr, 0, 8, 1, &prv_popup_fwup_view_callback};
// Four bytes of private state hold the single 32-bit step that the three calibration functions
// share.
const tQxPopupDescriptor g_qx_popup_calibrate = {
    "Calibrate", &prv_popup_calibrate_notice_action, &prv_calibrate_view_path, nullptr, 7, 4,
    1,           &prv_popup_calibrate_view_callback};
const tQxPopupDescriptor g_qx_popup_app_close_confirm = {"AppCloseConfirm",
                                                         &prv_popup_app_close_confirm_notice_action,
                                                         &prv_app_close_view_path,
                                                         nullptr,
                                                         3,
                                                         sizeof(tQxAppCloseConfirmState),
                                                         1,
                                                         &prv_popup_app_close_confirm_view_callback};
// With a private size of 0 there is nothing to fetch, so these functions must not call prv_state.
const tQxPopupDescriptor g_qx_popup_blocked = {
    "Blocked", &prv_popup_blocked_notice_action, &prv_blocked_view_path, nullptr, 0, 0, 1, &prv_blocked_view_callback};
// There is no notice function, so no message or state word changes this popup; its behaviour lies
// in the view callback alone.
const tQxPopupDescriptor g_qx_popup_reset_fail = {"ResetFail", nullptr, &prv_reset_fail_view_path,          nullptr, 0,
                                                  0,           1,       &prv_popup_reset_fail_view_callback};
