// The payment popups over the simulated wallet: "PinPad" (the wallet's PIN
// entry), "ImplicitPayment" (raised when a payment starts without the Payment
// popup), "Payment" (the card carousel) and "iPass" (a transit confirmation).
// The wallet checks the PIN; the pad only submits what the user typed.
#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_elements.h"
#include "products/common/src/qx_apps/popups/qx_popups_device.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_payments_stub.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"

namespace {

// Drives each popup from two sides: a notice function turns popup-manager ops and wallet messages
// into a request code, and a view callback or handler fills the view and reacts to touches, keys
// and timers. The popups talk to each other through show, update and closed records on channel 21,
// so ImplicitPayment can hold while the pad is up and learn from its proceed flag whether to go
// on. The card carousel keeps its progress in flag bits of its private state, which the notices,
// element handlers and two view timers all read and change. Its element handlers need the current
// context to be set before dispatch.
constexpr uint16_t kChannelRequest = 21;
constexpr uint16_t kReqShow = 1;
constexpr uint16_t kReqUpdate = 2;
// Sent by the pad to the other queue entries when it is discarded. The record's data then points
// at the pad's proceed byte.
constexpr uint16_t kReqClosed = 4;
constexpr uint32_t kVibration = 4;
constexpr uint32_t kVibrationLong = 7;
constexpr uint32_t kDeadlineMs = 60000;
// How long the Payment popup stays up after a payment message that ends the session without
// reporting an error.
constexpr uint32_t kCloseMs = 400;
// Polling interval for the carousel position. The header follows a card's movement with at most
// about this much delay.
constexpr int64_t kCheckMs = 300;
// Wait after a selection change before the newly selected card is activated, so that swiping past
// several cards does not start an activation for each one.
constexpr int64_t kSettleMs = 800;
// Timer ids on the Payment view. The view callback tells the two apart by value, so they must stay
// distinct.
constexpr uint64_t kTimerSettle = 0;
constexpr uint64_t kTimerPosition = 1;
constexpr uint32_t kShortcutSetting = 53;
constexpr uint32_t kReleaseHold = kqx_popup_req_hold | kqx_popup_req_release_hold;     // 0x6000000
constexpr uint32_t kFrontLong = kqx_popup_req_front | kqx_popup_req_front_or_discard;  // 0x1100000
constexpr int32_t kStateOn = 8;
constexpr int32_t kStateOff = 9;
constexpr int32_t kSelectorFilled = 6;
constexpr int32_t kSelectorEmpty = 7;
// Stands for no card in shown_card. The card lookup returns a null handle for it, and the
// animation helper ignores null handles, so dropping a card when none is shown does nothing.
constexpr uint8_t kNoCard = 255;

// Text ids of the views' translation tables.
constexpr int32_t kTextReady = 209976470;
constexpr int32_t kTextError = 629266888;
constexpr int32_t kTextSplashCopy = 770667542;
constexpr int32_t kTextSplashHeader = 372042414;
constexpr int32_t kIPassHeader[3] = {6406097, 189518146, 875985433};
constexpr int32_t kIPassCopyKind2 = 172888574;
constexpr int32_t kIPassCopyBefore = 956728186;
constexpr int32_t kIPassCopyAfter = 313030406;
constexpr int32_t kIPassFooterBefore = 79552239;
constexpr int32_t kIPassFooterAfter = 131132513;

// Looks the element up by id and skips it when the view has none, so one code path can serve views
// that lack some parts.
void prv_state_of(PELUview* view, const char* id, int32_t state) {
    PELUelementHandle e = QxPopup_FindElement(view, id);
    if (e != 0) {
        (void)peluSetWidgetState(view, e, state, 0);
    }
}

void prv_animate(PELUview* view, PELUelementHandle e, uint32_t code) {
    if (e != 0) {
        (void)peluAnimateWidget(view, e, code, 0);
    }
}

// Reads the 32-bit word at the given index, so index 1 means bytes 4 to 7. A null payload reads as
// 0, which callers rely on instead of checking first. The copy through memcpy avoids any alignment
// demand on the payload, but its length is not checked: the caller must know the message holds
// that word.
uint32_t prv_word(const void* payload, size_t index) {
    uint32_t w = 0;
    if (payload != nullptr) {
        std::memcpy(&w, static_cast<const uint8_t*>(payload) + index * 4, sizeof(w));
    }
    return w;
}

// Yields a record only for channel 21, so a non-null result also proves that the message came as a
// popup request. The const is cast away because the notices answer the sender by writing into
// record->result.
tQxPopupShowRecord* prv_record(uint32_t channel, const void* data) {
    return channel == kChannelRequest ? static_cast<tQxPopupShowRecord*>(const_cast<void*>(data)) : nullptr;
}

// Accepts null because the evaluate functions also run for wallet messages and insertions, where
// no sender waits for a result.
void prv_set_result(tQxPopupShowRecord* record, uint32_t result) {
    if (record != nullptr) {
        record->result = result;
    }
}

bool prv_blocked_ui(uint32_t ui) { return ui == 5 || ui == 6; }

// A PIN is set and the wallet is locked, or the default card needs the PIN.
bool prv_lock_condition() { return Qx_Pay_Is_Pin_Set() && (!Qx_Pay_Is_Unlocked() || Qx_Pay_Is_Default_Card_Ready()); }

void prv_show_blocked(tQxPopupContext* context) {
    (void)Qxgui_Popups_Show(context, kqx_popup_blocked, 0, 255, nullptr);
}

// ---- ImplicitPayment ----

const char* prv_implicit_view_path(tQxPopupContext*) {
    // The words start at zero, so a failed read is handled like any value other than 4 and selects
    // the double-press view.
    uint32_t words[6] = {};
    if (QxSystemSettings_Get(kShortcutSetting, words, sizeof(words)) == kqx_ok && words[0] == 4) {
        return "./Resources/popups/payments/payment_implicit.view";
    }
    return "./Resources/popups/payments/payment_implicit_double_press.view";
}

// Decides from the wallet state what the popup does next, and is run again at each show, live
// message and insertion. The order matters: busy wins over everything, then the blocked states,
// then state 1, which leaves things as they are. Only state 3 with Qx_Pay_Is_Default_Card_Ready()
// false lets the payment go on. What remains needs the PIN, so the pad is shown and this popup
// holds.
uint32_t prv_implicit_evaluate(tQxPopupContext* context, tQxPopupShowRecord* record) {
    uint32_t result;
    uint32_t ui = Qx_Pay_Get_Wallet_Ui_State();
    if (Qx_Pay_Is_Busy()) {
        result = kqx_popup_req_discard;
    } else if (prv_blocked_ui(ui)) {
        prv_show_blocked(context);
        result = kqx_popup_req_discard;
    } else if (ui == 1) {
        result = kqx_popup_req_no_change;
    } else if (ui == 3 && !Qx_Pay_Is_Default_Card_Ready()) {
        (void)Qxgui_Popups_Update(context, kqx_popup_pin_pad, nullptr);
        // The update sent just before asks the pad to close. The pad obeys only if this popup is
        // its recorded requester.
        result = kReleaseHold;
    } else {
        (void)Qxgui_Popups_Show(context, kqx_popup_pin_pad, 0, 7, nullptr);
        result = kqx_popup_req_hold;
    }
    // Discarding is the one outcome reported as 18. Holding, releasing and no change all answer 0,
    // so the sender cannot tell them apart from the result.
    prv_set_result(record, result == kqx_popup_req_discard ? 18 : 0);
    return result;
}

// Matches a payment message of subtype 0 whose second word equals kind. ImplicitPayment asks for
// kind 2, while the pad's own show branch takes kind 1, so one message never raises both by this
// route.
bool prv_payment_start(uint32_t channel, uint16_t subtype, const void* data, uint32_t kind) {
    return channel == kqx_msg_payment && subtype == 0 && data != nullptr && prv_word(data, 1) == kind;
}

// Returns the request code that the popup manager acts on. The show op answers 0 for messages that
// are not meant for this popup; the live ops run while it is queued and mostly judge the wallet
// state anew.
uint32_t prv_implicit_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                             const void* data) {
    tQxPopupShowRecord* record = prv_record(channel, data);
    switch (op) {
        case kqx_popup_op_show:
            if (record != nullptr && subtype == kReqShow) {
                return prv_implicit_evaluate(context, record);
            }
            return prv_payment_start(channel, subtype, data, 2) ? prv_implicit_evaluate(context, nullptr) : 0;
        case kqx_popup_op_refused:
            if (record != nullptr && subtype == kReqShow) {
                prv_set_result(record, 18);
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
            if (record != nullptr) {
                if (subtype == kReqShow) {
                    return prv_implicit_evaluate(context, record);
                }
                if (subtype == kReqClosed) {
                    // The pad broadcasts its closing to the queue. Closed records from other
                    // popups say nothing about the PIN and are ignored with 0.
                    if (record->caller_id != kqx_popup_pin_pad) {
                        return 0;
                    }
                    // The data pointer refers to the pad's own proceed byte and is read during the
                    // call, not kept. Null or 0 means the pad closed without clearance, which
                    // discards this popup; any other value releases the hold.
                    const auto* proceed = static_cast<const uint8_t*>(record->data);
                    if (proceed == nullptr || *proceed == 0) {
                        return kqx_popup_req_discard;
                    }
                    prv_set_result(record, 0);
                    return kReleaseHold;
                }
                // The Payment popup sends an update when it is inserted. This popup then gives way
                // to the carousel.
                if (subtype == kReqUpdate) {
                    prv_set_result(record, 0);
                    return kqx_popup_req_discard;
                }
            }
            // A repeated payment start gets light and vibration even though the popup is already
            // there. Other messages reach the evaluation below silently.
            if (prv_payment_start(channel, subtype, data, 2)) {
                (void)Qxpub_Backlight_Poke();
                (void)Qxsys_Vibration_Play(kVibration);
            }
            return prv_implicit_evaluate(context, nullptr);
        case kqx_popup_op_secondary_deadline: return kqx_popup_req_discard;
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: {
            // The state is judged again on insertion because the wallet may have changed since the
            // show was accepted. Vibration is limited to the case where the payment can go on at
            // once; when the PIN is needed, the pad vibrates itself on insertion.
            uint32_t result = prv_implicit_evaluate(context, nullptr);
            if (result == kReleaseHold) {
                (void)Qxsys_Vibration_Play(kVibration);
            }
            (void)Qxpub_Backlight_Poke();
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kDeadlineMs);
            return result;
        }
        // Takes the pad down together with this popup, so that it does not stay up asking for a
        // PIN nobody waits for.
        case kqx_popup_op_discard:
            (void)Qxgui_Popups_Update(context, kqx_popup_pin_pad, nullptr);
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

// A swipe back only records a discard request, and the event still goes on to the default
// callback. The validity test comes first, since view events can arrive for a popup that is no
// longer valid.
int32_t prv_implicit_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                   int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle") &&
        Qxgui_PopupMgr_IsPopupValid(context)) {
        (void)Qxgui_PopupMgr_SetRequest(context, kqx_popup_req_discard);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

// ---- PinPad ----

uint32_t prv_pad_evaluate(tQxPinPadState* s, tQxPopupContext* context, tQxPopupShowRecord* record) {
    // The ladder matches the one in ImplicitPayment up to the PIN question, but the outcomes
    // differ: a state in which no PIN is needed discards the pad, since it has nothing to ask. The
    // state pointer may be null when the pad has no private data yet.
    uint32_t ui = Qx_Pay_Get_Wallet_Ui_State();
    if (Qx_Pay_Is_Busy()) {
        return kqx_popup_req_discard;
    }
    if (prv_blocked_ui(ui)) {
        prv_show_blocked(context);
        return kqx_popup_req_discard;
    }
    if (ui == 1) {
        prv_set_result(record, 18);
        return kqx_popup_req_discard;
    }
    if (ui == 3 && !Qx_Pay_Is_Default_Card_Ready()) {
        prv_set_result(record, 18);
        // Must be set before the discard is returned: the discard op broadcasts this byte, and a
        // waiting ImplicitPayment goes on only if it is not 0.
        if (s != nullptr) {
            s->proceed = 1;
        }
        return kqx_popup_req_discard;
    }
    // When the last result was a hold, the pad withdraws instead of adding itself.
    if (Qxgui_PopupMgr_GetLastResult() == kqx_popup_req_hold) {
        return kqx_popup_req_discard;
    }
    // With no record there is no requester, value or priority to take over, so a plain insert is
    // enough. The callers turn it into front or refresh where that fits better.
    if (record == nullptr) {
        return kqx_popup_req_insert;
    }
    record->result = 0;
    // A queued pad asked for at a higher priority than its own answers with an insert and leaves
    // its present requester alone. For example, a pad at priority 3 that gets a record with
    // priority 7 takes this path, while a record with priority 2 goes on to the takeover below.
    if (s != nullptr && Qxgui_PopupMgr_GetPriority(context) < record->priority &&
        Qxgui_Popups_IsQueued(kqx_popup_pin_pad)) {
        return kqx_popup_req_insert;
    }
    // From here the pad serves the new sender. The requester matters later, because only its
    // update records may close the pad.
    if (s != nullptr) {
        s->requester = record->caller_id;
        s->value = record->value;
    }
    (void)Qxsys_Vibration_Play(kVibration);
    (void)Qxgui_PopupMgr_SetTimeout(context, kDeadlineMs);
    // Caps the priority at 15 before it is packed into the request: 7 stays 7, while 255 becomes
    // 15.
    uint8_t priority = record->priority > 15 ? 15 : record->priority;
    return Qxgui_PopupMgr_MakeRequest(kqx_popup_req_resort, priority);
}

// Null means there is no context or no private data. Callers must test the result.
tQxPinPadState* prv_pad_or_null(tQxPopupContext* context) {
    return context != nullptr ? static_cast<tQxPinPadState*>(Qxgui_PopupMgr_GetPrivateData(context)) : nullptr;
}

// Tells every other queued popup that the pad closed, with the proceed flag.
void prv_pad_tell_queue(tQxPopupContext* context, tQxPinPadState* s) {
    // The pad's own slot is skipped, otherwise it would send itself the closed notice in the
    // middle of its discard.
    uint8_t own = Qxgui_PopupMgr_GetQueueIndex(&g_qx_popup_pin_pad);
    for (uint8_t slot = 0; slot < kQxPopupQueueSize; ++slot) {
        if (slot == own) {
            continue;
        }
        // A new record is built for each slot because receivers write into result; a reused one
        // would carry one popup's answer to the next. Its data pointer leads into the pad's
        // private state, so receivers may read it only during the call.
        tQxPopupShowRecord record{};
        record.caller_id = kqx_popup_pin_pad;
        record.priority = 255;
        record.data = &s->proceed;
        record.result = 3;
        // The first entry that does not return ok ends the walk, so later slots are not told.
        if (Qxgui_PopupMgr_ShowQueueEntry(slot, kChannelRequest, kReqClosed, &record) != kqx_ok) {
            break;
        }
    }
    (void)context;
}

uint32_t prv_pad_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype, const void* data) {
    tQxPopupShowRecord* record = prv_record(channel, data);
    tQxPinPadState* s = prv_pad_or_null(context);
    switch (op) {
        case kqx_popup_op_show:
            if (channel == kqx_msg_payment) {
                // Only kind 1 of subtype 0 raises the pad. A null payload reads as kind 0 and is
                // turned away here as well.
                if (subtype != 0 || prv_word(data, 1) != 1) {
                    return 0;
                }
                uint32_t result;
                uint32_t ui = Qx_Pay_Get_Wallet_Ui_State();
                if (Qx_Pay_Is_Busy()) {
                    result = kqx_popup_req_discard;
                } else if (prv_blocked_ui(ui)) {
                    prv_show_blocked(context);
                    result = kqx_popup_req_discard;
                } else if (ui == 1) {
                    result = kqx_popup_req_discard;
                } else if (ui == 3 && !Qx_Pay_Is_Default_Card_Ready()) {
                    if (s != nullptr) {
                        s->proceed = 1;
                    }
                    result = kqx_popup_req_discard;
                } else {
                    // Same test as in prv_pad_evaluate: after a hold the pad does not insert
                    // itself.
                    result = Qxgui_PopupMgr_GetLastResult() == kqx_popup_req_hold ? kqx_popup_req_discard
                                                                                  : kqx_popup_req_insert;
                }
                (void)Qxpub_Backlight_Poke();
                (void)Qxsys_Vibration_Play(kVibration);
                return result;
            }
            if (record != nullptr && subtype == kReqShow) {
                return prv_pad_evaluate(s, context, record);
            }
            return 0;
        case kqx_popup_op_shortcut: {
            uint32_t result = prv_pad_evaluate(s, context, nullptr);
            // A shortcut should bring the pad up in front, so a plain insert is raised to front.
            // Discards pass through unchanged.
            return result == kqx_popup_req_insert ? kqx_popup_req_front : result;
        }
        case kqx_popup_op_refused:
            if (record != nullptr && subtype == kReqShow) {
                record->result = 3;
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_live_show:
            if (record != nullptr) {
                if (subtype == kReqUpdate) {
                    // Only the popup that asked for the pad may close it. An update from another
                    // caller gets 18 and changes nothing, so a popup that goes away cannot remove
                    // a pad that now serves someone else.
                    bool mine = s != nullptr && record->caller_id == s->requester;
                    record->result = mine ? 0 : 18;
                    return mine ? kqx_popup_req_discard : 0;
                }
                if (subtype == kReqShow) {
                    return prv_pad_evaluate(s, context, record);
                }
                return 0;
            }
            // Reached when the channel is the request channel but the data is null, which leaves
            // no record to answer.
            if (channel == kChannelRequest) {
                return 0;
            }
            {
                uint32_t result = prv_pad_evaluate(s, context, nullptr);
                // The pad is already live here, so for subtype 5 an insert would be the wrong
                // answer; its view is refreshed instead. A discard from the evaluation is kept,
                // which is how the pad goes away once the wallet no longer needs the PIN.
                if (channel == kqx_msg_payment && subtype == 5 && result == kqx_popup_req_insert) {
                    (void)Qxsys_Vibration_Play(kVibration);
                    result = kqx_popup_req_refresh;
                }
                return result;
            }
        case kqx_popup_op_live_shortcut: (void)Qxsys_Vibration_Play(kVibrationLong); return kFrontLong;
        case kqx_popup_op_state_changed:
            // For this op the data pointer itself carries a code and must not be dereferenced. The
            // pad goes only when a touch timeout is reported and no time remains, so a timeout
            // that was extended meanwhile keeps it up.
            if (reinterpret_cast<uintptr_t>(data) == kqx_popupmgr_touch_timeout &&
                Qxgui_PopupMgr_GetTimeoutRemaining(context) == 0) {
                return kqx_popup_req_discard;
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_inserted_show:
            // Private data exists by now, so requester and value are stored here; at the show op
            // there may have been none to write to. The fallthrough shares the timeout and
            // vibration with the other insertions.
            if (s != nullptr && record != nullptr) {
                s->requester = record->caller_id;
                s->value = record->value;
            }
            [[fallthrough]];
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxgui_PopupMgr_SetTimeout(context, kDeadlineMs);
            (void)Qxsys_Vibration_Play(kVibration);
            return kqx_popup_req_no_change;
        case kqx_popup_op_discard:
            // The broadcast has to happen on discard, while the private state holding the proceed
            // byte is still there.
            if (s != nullptr) {
                prv_pad_tell_queue(context, s);
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

int32_t prv_pad_custom_handler(PELUview* view, int32_t element, tQxPopupContext* context, const tQxPopupEventArgs* args,
                               uint32_t code) {
    int64_t value = args != nullptr ? args->value : 0;
    // A negative element has no id text to ask for and gets the empty string, so it cannot match
    // the keypad and falls through to the default handling.
    const char* id = element >= 0 ? pelu_elem_id_text(view, element) : "";
    if (id != nullptr && std::strcmp(id, "payment-keypad") == 0) {
        if (code == kpelu_ev_change) {
            // -1 serves both as "no complete entry" and "value could not be read"; neither is
            // submitted. A full entry packs one digit per byte: on a little-endian machine
            // 0x04030201 becomes the digits 1, 2, 3, 4.
            int32_t pin = -1;
            if (get_widget_value(view, element, &pin) != 0) {
                pin = -1;
            }
            if (pin != -1) {
                uint8_t digits[QX_PAY_PIN_DIGITS];
                std::memcpy(digits, &pin, sizeof(digits));  // first digit in the lowest byte
                (void)Qx_Pay_Submit_Pin(digits);
                std::memset(digits, 0, sizeof(digits));
                // The keypad keeps its four digits until told otherwise: empty it
                // for the next try (a right PIN closes the pad anyway).
                (void)set_widget_value(view, element, PELU_WORD_UNDEFINED, 0);
            }
        }
        // Keypad events end here, whatever their code, and do not reach the default callback.
        return 0;
    }
    if (code == kpelu_ev_signal) {
        if (value == 13 || value == 15) {
            (void)Qxgui_PopupMgr_SetTimeout(context, 0);
        }
        // Any signal clears the stored value, not just 13 and 15, and the default callback still
        // gets the event afterwards.
        tQxPinPadState* s = prv_pad_or_null(context);
        if (s != nullptr) {
            s->value = 0;
        }
    }
    return Qxgui_Popups_DefaultCallback(view, element, context, code, value);
}

const char* prv_pad_view_path(tQxPopupContext*) { return "./Resources/popups/payments/payment_pad.view"; }

// ---- Payment ----

tQxPaymentPopupState* prv_pay(tQxPopupContext* context) {
    return context != nullptr ? static_cast<tQxPaymentPopupState*>(Qxgui_PopupMgr_GetPrivateData(context)) : nullptr;
}

// Turns activation mode off and cancels a running payment. Every way out of a payment goes through
// here: final messages, the deadline, discard and loss of the view.
void prv_end_session() {
    (void)Qx_Pay_Set_Activation_Mode(false);
    (void)Qx_Pay_Cancel_Payment();
}

PELUglueContext* prv_glue() { return static_cast<PELUglueContext*>(Qxgui_PopupMgr_GetGlueContext()); }

// The first-use byte; 0 when the file cannot be read.
uint8_t prv_read_first_use() {
    uint8_t byte = 0;
    PELUglueContext* ctx = prv_glue();
    FILE* f = ctx != nullptr ? glueFileOpen(ctx, QX_PAYMENT_FIRST_USE_FILE, "rb") : nullptr;
    if (f != nullptr) {
        // A short read, such as from an empty file, counts as never used.
        if (glueFileRead(ctx, &byte, 1, 1, f) != 1) {
            byte = 0;
        }
        (void)glueFileClose(ctx, f);
    }
    return byte;
}

// Returns true only if the byte was written and the file closed without error, since buffered data
// may fail as late as the close.
bool prv_write_first_use(uint8_t byte) {
    PELUglueContext* ctx = prv_glue();
    FILE* f = ctx != nullptr ? glueFileOpen(ctx, QX_PAYMENT_FIRST_USE_FILE, "wb") : nullptr;
    if (f == nullptr) {
        return false;
    }
    bool ok = glueFileWrite(ctx, &byte, 1, 1, f) == 1;
    // The close stands on the left of && so that it runs even after a failed write; the other way
    // round, the handle would leak.
    ok = glueFileClose(ctx, f) == 0 && ok;
    return ok;
}

// Wallet messages mostly just set or clear flags here. The visible work follows when a refresh
// loads the view again and prv_selector_load reads those flags, so a flag must be set before the
// request is returned.
uint32_t prv_payment_notice(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                            const void* data) {
    tQxPaymentPopupState* s = prv_pay(context);
    tQxPopupShowRecord* record = prv_record(channel, data);
    switch (op) {
        case kqx_popup_op_show:
            if (record != nullptr && subtype == kReqShow) {
                record->result = 0;
                return kqx_popup_req_insert;
            }
            return 0;
        case kqx_popup_op_live_show:
            if (channel == kqx_msg_payment && s != nullptr) {
                switch (subtype) {
                    case 1:
                    case 13:
                    case 14:
                        if (data == nullptr) {
                            return kqx_popup_req_no_change;
                        }
                        // The value 255 marks an error that the user should see, so the popup
                        // stays and the flag waits for the next load or position check. Any other
                        // value ends the session and closes the popup after 400 ms.
                        if (prv_word(data, 1) == 255) {
                            s->flags |= kqx_payment_error_pending;
                            return kqx_popup_req_no_change;
                        }
                        prv_end_session();
                        (void)Qxgui_PopupMgr_SetTimeout(context, kCloseMs);
                        return 0;
                    case 4:
                        if (data != nullptr && prv_word(data, 1) != 0) {
                            // A newly reported reader field also clears the back-key bit, so the
                            // next key press is swallowed once more before a press can close the
                            // popup.
                            s->flags =
                                static_cast<uint8_t>((s->flags & ~kqx_payment_back_key) | kqx_payment_reader_field);
                            // With the field present but the PIN still needed, the pad comes up.
                            // Otherwise only a default card of type 1 vibrates; a failed lookup
                            // leaves it silent.
                            if (prv_lock_condition()) {
                                (void)Qxgui_Popups_Show(context, kqx_popup_pin_pad, 1, 255, nullptr);
                            } else {
                                uint8_t card = 0;
                                uint32_t type = 0;
                                if (Qx_Pay_Get_Default_Card(&card) == 0 && Qx_Pay_Get_Card_Type(card, &type) == 0 &&
                                    type == 1) {
                                    (void)Qxsys_Vibration_Play(kVibration);
                                }
                            }
                            (void)Qxpub_Backlight_Poke();
                            return kqx_popup_req_signal;
                        }
                        s->flags = static_cast<uint8_t>(s->flags & ~kqx_payment_reader_field);
                        return kqx_popup_req_no_change;
                    case 7:
                        prv_end_session();
                        // The ended bit keeps the reload from starting an activation by itself.
                        // Clearing the requested bit lets the user start one again with the card
                        // button.
                        s->flags =
                            static_cast<uint8_t>((s->flags & ~kqx_payment_activation_requested) | kqx_payment_ended);
                        return kqx_popup_req_refresh;
                    // The activation is over, so the requested bit goes. The card-change bit is
                    // used up by the next selector load, which checks whether the active card is
                    // still the selected one.
                    case 11:
                        s->flags = static_cast<uint8_t>((s->flags & ~kqx_payment_activation_requested) |
                                                        kqx_payment_card_change);
                        return kqx_popup_req_no_change;
                    default: return kqx_popup_req_refresh;
                }
            }
            if (record != nullptr && subtype == kReqClosed) {
                record->result = 0;
                return 0;
            }
            if (record != nullptr && subtype == kReqShow) {
                record->result = 0;
                return kqx_popup_req_resort;
            }
            return kqx_popup_req_no_change;
        // This deadline starts when a card becomes ready, 60 seconds after which the session ends
        // as it does for subtype 7. The popup itself stays open.
        case kqx_popup_op_secondary_deadline:
            prv_end_session();
            if (s != nullptr) {
                s->flags = static_cast<uint8_t>((s->flags & ~kqx_payment_activation_requested) | kqx_payment_ended);
            }
            return kqx_popup_req_refresh;
        // Covers both losing the view and leaving the queue. In either case nothing may stay
        // armed, and the display must get its normal timeout back.
        case kqx_popup_op_view_taken:
        case kqx_popup_op_discard:
            prv_end_session();
            (void)Qxpub_Display_OverrideTimeout(false);
            return kqx_popup_req_no_change;
        case kqx_popup_op_state_changed: {
            // The pointer value is itself the code, as in the pad's handling of this op.
            uintptr_t word = reinterpret_cast<uintptr_t>(data);
            if (word == kqx_popupmgr_popup_focus) {
                return 0;
            }
            // Switching the display on counts as a fresh start: with the ended and requested bits
            // gone, the refresh may activate the selected card again and gives it a new deadline.
            if (word == kqx_popupmgr_display_on && s != nullptr) {
                s->flags = static_cast<uint8_t>((s->flags & ~(kqx_payment_ended | kqx_payment_activation_requested)) |
                                                kqx_payment_restart_deadline);
                return kqx_popup_req_refresh;
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id:
            (void)Qxgui_Popups_Update(context, kqx_popup_implicit_payment, nullptr);
            if (s != nullptr) {
                s->first_use = 0;
                s->selected_card = 0;
                s->shown_card = kNoCard;
                // Reader-field and back-key bits survive the insertion; an old error, ended or
                // header bit is dropped so that it cannot colour the new session.
                s->flags = static_cast<uint8_t>((s->flags & (kqx_payment_reader_field | kqx_payment_back_key)) |
                                                kqx_payment_restart_deadline);
                s->first_use = prv_read_first_use();
            }
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

bool prv_some_inactive(uint32_t session) {
    // Only sessions 2 to 4 can have inactive cards for this purpose. Session 3 with one inactive
    // card gives true; session 1 gives false without asking the wallet.
    if (session < 2 || session > 4) {
        return false;
    }
    uint32_t inactive = 0;
    uint8_t count = 0;
    // A failed call counts as false. The card count is fetched only for its success; its value
    // plays no part.
    return Qx_Pay_Count_Inactive_Cards(&inactive) == 0 && Qx_Pay_Get_Card_Count(&count) == 0 && inactive > 0;
}

PELUelementHandle prv_card_element(PELUview* view, uint8_t card) {
    // Card 3 maps to the element "card-3". The buffer of 16 is ample, as the longest id a uint8_t
    // can give is "card-255".
    if (card == kNoCard) {
        return 0;
    }
    char id[16];
    std::snprintf(id, sizeof(id), "card-%u", static_cast<unsigned>(card));
    return peluGetElementById(view, 0, id, "cards");
}

// The "y" position of a card element; 0 when it cannot be read.
float prv_card_y(PELUview* view, PELUelementHandle card) {
    if (card == 0) {
        return 0.0f;
    }
    PELUlengthValue y{};
    PELUattributeHandle a = peluGetAttribute(view, card, "y");
    // Zero is also the resting position, so a card that cannot be found or read looks settled to
    // the callers.
    if (a == 0 || peluGetLengthAttributeValue(view, card, a, &y) != 0) {
        return 0.0f;
    }
    return y.pixels;
}

void prv_drop_shown(PELUview* view, tQxPaymentPopupState* s) {
    // The animation needs the old index, so it must run before shown_card is reset.
    prv_animate(view, prv_card_element(view, s->shown_card), 39);
    s->shown_card = kNoCard;
}

// The header: 0 none, 1 ready, 2 error.
void prv_set_header(PELUview* view, tQxPaymentPopupState* s, uint32_t state) {
    QxPopup_SetText(view, "payment-header",
                    state == 0 ? "" : QxPopup_String(view, state == 2 ? kTextError : kTextReady));
    PELUelementHandle bg = QxPopup_FindElement(view, "payment-hdbg");
    if (state != 0) {
        prv_animate(view, bg, 38);
        // While a header shows, the position timer runs so that it can be taken down when the card
        // moves.
        s->flags |= kqx_payment_header_showing;
        (void)peluSetTimer(view, kCheckMs, kTimerPosition);
    } else {
        prv_animate(view, bg, 39);
        // Hiding the header also drops a pending error, so an error lasts for one showing and the
        // next header is the ready one.
        s->flags = static_cast<uint8_t>(s->flags & ~(kqx_payment_header_showing | kqx_payment_error_pending));
    }
    PELUelementHandle footer = QxPopup_FindElement(view, "balance-footer");
    if (footer != 0) {
        char balance[32] = "";
        bool low = false;
        // Uses the flag as just updated, so hiding the header hides the balance too. The caller
        // must set shown_card before asking for a header, or the balance is left out.
        if ((s->flags & kqx_payment_header_showing) != 0 && s->shown_card != kNoCard &&
            Qx_Pay_Get_Card_Balance_Text(s->shown_card, balance, sizeof(balance)) == 0 && balance[0] != '\0') {
            (void)peluSetWidgetText(view, footer, nullptr, nullptr, balance);
            (void)Qx_Pay_Is_Balance_Low(s->shown_card, &low);
            prv_animate(view, footer, low ? 40 : 36);
        } else {
            prv_animate(view, footer, 37);
        }
    }
    // The colour element is looked up inside the background, so this step is skipped when the view
    // has no background.
    if (state != 0 && bg != 0) {
        prv_animate(view, peluGetElementById(view, bg, state == 2 ? "color-error" : "color-ready", "*"), 44);
    }
}

void prv_request_activation(PELUview* view, tQxPaymentPopupState* s) {
    prv_state_of(view, "payment-spinner", kStateOn);
    (void)Qx_Pay_Activate_Card(s->selected_card);
    // Blocks further activations until a wallet message of subtype 7 or 11, the deadline or a
    // display-on clears it. It is set even if the activation call fails, as its result is not
    // looked at.
    s->flags |= kqx_payment_activation_requested;
}

void prv_fill_cards(PELUview* view, uint8_t count, uint8_t shown) {
    // The n-th card element stands for the wallet's n-th card, so the order of elements in the
    // view must match the wallet's indices. Elements beyond the count, or whose card cannot be
    // selected, are switched off.
    PELUelementHandle e = peluGetFirstElement(view, 0, "cards");
    for (uint32_t i = 0; e != 0; ++i, e = peluGetNextElement(view, 0, e, "cards")) {
        if (i >= count || !Qx_Pay_Is_Card_Selectable(i)) {
            (void)peluSetWidgetState(view, e, kStateOff, 0);
            continue;
        }
        char art[128] = "";
        if (Qx_Pay_Get_Card_Art(i, art, sizeof(art)) == 0) {
            (void)peluSetWidgetImage(view, e, nullptr, nullptr, art);
        }
        uint32_t type = 0;
        (void)Qx_Pay_Get_Card_Type(i, &type);
        char number[QX_PAY_NUMBER_TEXT_SIZE] = "";
        if (Qx_Pay_Get_Card_Number_Text(i, number) == 0) {
            // Types 2 to 4 show the number as it is; others get four middle dots in front, so
            // "1234" reads as "····1234". If the type cannot be read it stays 0 and gets the dots.
            bool transit = type >= 2 && type <= 4;
            // Each dot takes two bytes in UTF-8. The 8 extra bytes hold all four, and the
            // terminating zero is already counted in the number size.
            char text[QX_PAY_NUMBER_TEXT_SIZE + 8];
            std::snprintf(text, sizeof(text), transit ? "%s" : "\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7%s", number);
            (void)peluSetWidgetText(view, e, nullptr, nullptr, text);
            prv_animate(view, peluGetElementById(view, e, "card-effects", "*"), transit ? 40 : 41);
        }
        uint32_t colour = 0;
        PELUattributeHandle fill = peluGetAttribute(view, e, "fill");
        if (fill != 0 && Qx_Pay_Get_Card_Color(i, &colour) == 0) {
            (void)peluSetColorAttributeValue(view, e, fill, static_cast<int32_t>(colour));
        }
        (void)peluSetWidgetState(view, e, kStateOn, 0);
        // Leaves the shown card's animation alone, so a reload does not disturb it. With no card
        // shown, every selectable card gets the code.
        if (i != shown) {
            (void)peluAnimateWidget(view, e, 39, 0);
        }
    }
}

// Rebuilds the carousel from the wallet state at each load, since a refresh is how the notices get
// their changes onto the screen. It also decides whether to start an activation, keep the display
// on and start the deadline.
void prv_selector_load(PELUview* view, tQxPopupContext* context, tQxPaymentPopupState* s, PELUelementHandle selector) {
    uint32_t session = 0;
    // Session 0 is treated like a failed read: the cards are shown with a running spinner while
    // the state is unknown.
    bool session_error = Qx_Pay_Get_Session_State(&session) != 0 || session == 0;
    bool inactive = prv_some_inactive(session);
    uint8_t count = 0;
    (void)Qx_Pay_Get_Card_Count(&count);
    s->flags = static_cast<uint8_t>(s->flags & ~kqx_payment_reader_field);
    // Cards appear only if the PIN is not needed and there is something to activate. With two
    // cards in session 3, none of them inactive, the selector stays empty and the splash element
    // supplies the message.
    bool filled = !prv_lock_condition() && count > 0 && (session_error || inactive);
    bool kept_on = false;
    if (filled) {
        (void)peluSetWidgetState(view, selector, kSelectorFilled, 0);
        prv_fill_cards(view, count, s->shown_card);
        if (!session_error) {
            // No card is ready to pay, or the session has ended. Whatever was shown is taken down
            // before a new activation is considered.
            if ((s->flags & kqx_payment_ended) != 0 || !Qx_Pay_Is_Payment_Ready()) {
                (void)Qxpub_Display_OverrideTimeout(false);
                prv_drop_shown(view, s);
                prv_set_header(view, s, 0);
                // Activates on its own only for a valid index, and not after an ended session or
                // while a request is pending. Without the ended test, each refresh after the
                // deadline would start the payment again.
                if (s->selected_card < count &&
                    (s->flags & (kqx_payment_ended | kqx_payment_activation_requested)) == 0) {
                    prv_request_activation(view, s);
                } else {
                    prv_state_of(view, "payment-spinner", kStateOff);
                }
            } else {
                uint8_t card = 0;
                (void)Qx_Pay_Get_Default_Card(&card);
                // Compared before the assignment, so the previously ready card is dropped only
                // when the ready card really changed.
                if (s->shown_card != card) {
                    prv_drop_shown(view, s);
                }
                s->shown_card = card;
                prv_animate(view, peluGetElementById(view, selector, "payment-ready", "*"), 44);
                // The header belongs over a card at rest. If the card is still moving, the
                // position timer brings the header up later.
                if (prv_card_y(view, prv_card_element(view, card)) == 0.0f) {
                    prv_set_header(view, s, (s->flags & kqx_payment_error_pending) != 0 ? 2 : 1);
                } else {
                    (void)peluSetTimer(view, kCheckMs, kTimerPosition);
                }
                prv_state_of(view, "payment-spinner", kStateOff);
                (void)Qxpub_Display_OverrideTimeout(true);
                kept_on = true;
                // Used once and then cleared, so that further reloads do not keep extending the 60
                // seconds.
                if ((s->flags & kqx_payment_restart_deadline) != 0) {
                    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kDeadlineMs);
                    s->flags = static_cast<uint8_t>(s->flags & ~kqx_payment_restart_deadline);
                }
                // The user has moved on to another card while this one became ready. After the
                // settle time, prv_settle_check activates the selected one.
                if ((s->flags & kqx_payment_card_change) != 0 && s->selected_card != card) {
                    (void)peluSetTimer(view, kSettleMs, kTimerSettle);
                }
            }
            s->flags = static_cast<uint8_t>(s->flags & ~kqx_payment_card_change);
        } else {
            prv_set_header(view, s, 0);
            prv_animate(view, prv_card_element(view, s->shown_card), 39);
            prv_state_of(view, "payment-spinner", kStateOn);
        }
    } else {
        (void)peluSetWidgetState(view, selector, kSelectorEmpty, 0);
    }
    // Keeps the display from being held on along any path that did not end with a ready card,
    // including the empty selector and an unknown session.
    if (!kept_on) {
        (void)Qxpub_Display_OverrideTimeout(false);
    }
}

// Polls every 300 ms for as long as a card is shown. Returning without setting the timer ends the
// polling, so each branch that still needs it must arm it again.
void prv_position_check(PELUview* view, tQxPaymentPopupState* s) {
    if (s->shown_card == kNoCard) {
        return;
    }
    PELUelementHandle hdbg = QxPopup_FindElement(view, "payment-hdbg");
    PELUelementHandle parent = hdbg != 0 ? peluGetParentElement(view, hdbg, nullptr) : 0;
    char id[16];
    std::snprintf(id, sizeof(id), "card-%u", static_cast<unsigned>(s->shown_card));
    PELUelementHandle card = peluGetElementById(view, parent, id, "cards");
    // For a card at y = -40 the header goes away and polling goes on. When a later tick reads 0,
    // the header comes back, provided the card is still the ready default card.
    if (prv_card_y(view, card) != 0.0f) {
        if ((s->flags & kqx_payment_header_showing) != 0) {
            prv_set_header(view, s, 0);
        }
        (void)peluSetTimer(view, kCheckMs, kTimerPosition);
        return;
    }
    if ((s->flags & kqx_payment_header_showing) != 0) {
        (void)peluSetTimer(view, kCheckMs, kTimerPosition);
        return;
    }
    uint8_t card_default = kNoCard;
    (void)Qx_Pay_Get_Default_Card(&card_default);
    if (Qx_Pay_Is_Payment_Ready() && s->shown_card == card_default) {
        prv_set_header(view, s, (s->flags & kqx_payment_error_pending) != 0 ? 2 : 1);
        (void)peluSetTimer(view, kCheckMs, kTimerPosition);
    } else {
        // The card is at rest without a header and is no longer the one ready to pay. Forgetting
        // it ends the polling.
        s->shown_card = kNoCard;
    }
}

// Runs once when the settle timer fires and starts the switch to the selected card. With card 0
// shown, card 2 selected and card 2 at y = 0, it drops card 0 and activates card 2. If the card
// still moves it gives up without arming the timer again.
void prv_settle_check(PELUview* view, tQxPaymentPopupState* s) {
    if (s->selected_card == s->shown_card || (s->flags & kqx_payment_activation_requested) != 0) {
        return;
    }
    PELUelementHandle selector = QxPopup_FindElement(view, "payment-selector");
    char id[16];
    std::snprintf(id, sizeof(id), "card-%u", static_cast<unsigned>(s->selected_card));
    if (prv_card_y(view, peluGetElementById(view, selector, id, "*")) != 0.0f) {
        return;
    }
    prv_drop_shown(view, s);
    prv_request_activation(view, s);
}

// Element handlers (owner: the popup context through the dispatch's reserved word is not
// available, so they reach it through the module's current context).
tQxPopupContext* s_payment_context = nullptr;

int32_t prv_el_card_button(PELUview* view, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t,
                           int64_t, int64_t) {
    tQxPaymentPopupState* s = prv_pay(s_payment_context);
    if (code != kqx_pelu_ev_activate || s == nullptr) {
        return 0;
    }
    // The selected card is already active, or an activation is on its way. The press is consumed
    // but starts nothing, which avoids a second request.
    if ((s->shown_card != kNoCard && s->shown_card == s->selected_card) ||
        (s->flags & kqx_payment_activation_requested) != 0) {
        return 1;
    }
    prv_drop_shown(view, s);
    // A press on the button grants a new deadline, which starts when the card becomes ready.
    // Activation mode is switched on before the card is activated.
    s->flags |= kqx_payment_restart_deadline;
    (void)Qx_Pay_Set_Activation_Mode(true);
    prv_request_activation(view, s);
    return 1;
}

// True for a first load and for a reload alike, but only for the event whose second value is 2, so
// the elements fill themselves at one point of the load.
bool prv_loaded(uint32_t code, int64_t second) {
    return (code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload) && second == 2;
}

int32_t prv_el_error_splash(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                            int64_t, int64_t, int64_t second) {
    tQxPaymentPopupState* s = prv_pay(s_payment_context);
    if (s == nullptr) {
        return 0;
    }
    // Has to see the pending bit before the selector loads, because hiding the header there clears
    // it.
    if (prv_loaded(code, second) && (s->flags & kqx_payment_error_pending) != 0) {
        prv_animate(view, element, 44);
    } else if (code == kqx_pelu_ev_activate) {
        s->flags = static_cast<uint8_t>(s->flags & ~kqx_payment_error_pending);
        prv_animate(view, element, 43);
        return 1;
    }
    return 0;
}

int32_t prv_el_splash(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t,
                      int64_t, int64_t second) {
    tQxPaymentPopupState* s = prv_pay(s_payment_context);
    if (s == nullptr || !prv_loaded(code, second)) {
        return 0;
    }
    uint8_t count = 0;
    (void)Qx_Pay_Get_Card_Count(&count);
    // No cards and never used: the splash appears with the text that the view brings along.
    if (count == 0 && s->first_use == 0) {
        prv_animate(view, element, 36);
        return 0;
    }
    uint32_t session = 0;
    // An unreadable session or one with inactive cards leaves the place to the carousel. Otherwise
    // there is nothing to activate, so the splash gets other texts and its button receives the
    // opposite code.
    if (Qx_Pay_Get_Session_State(&session) != 0 || prv_some_inactive(session)) {
        prv_animate(view, element, 37);
        return 0;
    }
    prv_animate(view, element, 36);
    PELUelementHandle message = QxPopup_FindElement(view, "splash-message");
    if (message != 0) {
        PELUelementHandle copy = peluGetElementById(view, message, "copy", "*");
        PELUelementHandle header = peluGetElementById(view, message, "header", "*");
        if (copy != 0) {
            (void)peluSetWidgetText(view, copy, nullptr, nullptr, QxPopup_String(view, kTextSplashCopy));
        }
        if (header != 0) {
            (void)peluSetWidgetText(view, header, nullptr, nullptr, QxPopup_String(view, kTextSplashHeader));
        }
    }
    prv_animate(view, QxPopup_FindElement(view, "splash-button"), 37);
    return 0;
}

// The lock state is worked out on each load, and a press on the lock opens the PIN pad.
int32_t prv_el_lock(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code, int64_t,
                    int64_t, int64_t second) {
    if (prv_loaded(code, second)) {
        (void)peluSetWidgetState(view, element, prv_lock_condition() ? kStateOn : kStateOff, 0);
    } else if (code == kqx_pelu_ev_activate) {
        (void)Qxgui_Popups_Show(s_payment_context, kqx_popup_pin_pad, 1, 255, nullptr);
        return 1;
    }
    return 0;
}

int32_t prv_el_selector(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t, uint32_t code,
                        int64_t value, int64_t, int64_t second) {
    tQxPaymentPopupState* s = prv_pay(s_payment_context);
    if (s == nullptr) {
        return 0;
    }
    if (prv_loaded(code, second)) {
        prv_selector_load(view, s_payment_context, s, element);
        return 0;
    }
    uint8_t count = 0;
    (void)Qx_Pay_Get_Card_Count(&count);
    // Takes over the index only. Header, spinner and timers stay untouched, unlike for the select
    // event below.
    if (code == 40 && value >= 0 && value < count) {
        s->selected_card = static_cast<uint8_t>(value);
        return 1;
    }
    // The upper bound keeps the value within the uint8_t field; it is not compared with the card
    // count here.
    if (code == kqx_pelu_ev_select && value >= 0 && value < 256) {
        s->selected_card = static_cast<uint8_t>(value);
        // While an activation is pending only the index is noted. The later card-change message
        // compares it with the ready card and starts a switch if they differ.
        if ((s->flags & kqx_payment_activation_requested) == 0) {
            prv_state_of(view, "payment-spinner", kStateOff);
            prv_set_header(view, s, 0);
            uint32_t session = 0;
            // Moving to another card starts the settle wait and grants a new deadline. Returning
            // to the shown card needs neither, as it is already active.
            if (s->selected_card != s->shown_card) {
                if (Qx_Pay_Get_Session_State(&session) == 0) {
                    (void)peluSetTimer(view, kSettleMs, kTimerSettle);
                }
                s->flags |= kqx_payment_restart_deadline;
            }
        }
        return 1;
    }
    return 0;
}

int32_t prv_el_primary(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    (void)Qxgui_PopupMgr_RequestDiscard(s_payment_context);
    return 0;
}

int32_t prv_el_splash_button(PELUview*, PELUelementHandle, PELUelementHandle, int64_t, uint32_t code, int64_t, int64_t,
                             int64_t) {
    tQxPaymentPopupState* s = prv_pay(s_payment_context);
    if (code != kqx_pelu_ev_activate || s == nullptr) {
        return 0;
    }
    uint32_t session = 0;
    bool readable = Qx_Pay_Get_Session_State(&session) == 0;
    // The same conditions as for the splash: before first use, or with cards to activate, the
    // button leads on to the carousel; otherwise it closes the popup.
    if (s->first_use == 0 || (readable && prv_some_inactive(session))) {
        // The state follows the file only after a successful write. If the write fails, first_use
        // stays 0 and the next press tries again.
        if (prv_write_first_use(1)) {
            s->first_use = 1;
        }
        (void)Qxgui_PopupMgr_SetRequest(s_payment_context, kqx_popup_req_refresh);
    } else {
        (void)Qxgui_PopupMgr_RequestDiscard(s_payment_context);
    }
    return 1;
}

int32_t prv_el_swipe_back(PELUview* view, PELUelementHandle element, PELUelementHandle, int64_t time, uint32_t code,
                          int64_t value, int64_t first, int64_t second) {
    return Qxgui_PopupUtils_SwipeBackDiscards(view, element, s_payment_context, time, code, value, first, second);
}

// The order matters on load, where the view callback walks the rows from top to bottom:
// "p-error-splash" has to come before "payment-selector", whose load may clear the pending error.
constexpr PELUdispatchEntry kPaymentElements[] = {
    {"card-button", &prv_el_card_button},
    {"p-error-splash", &prv_el_error_splash},
    {"p-splash", &prv_el_splash},
    {"payment-lock", &prv_el_lock},
    {"payment-selector", &prv_el_selector},
    {"primary-button", &prv_el_primary},
    {"splash-button", &prv_el_splash_button},
    {"swipe-back-handle", &prv_el_swipe_back},
};

// Handles signals, keys and timers itself, then sends the event to the element table and, if no
// handler claimed it, to the default callback. Events for a popup that is no longer valid are
// dropped at once.
int32_t prv_payment_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxPaymentPopupState* s = prv_pay(context);
    if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_shown_again) {
        // The PIN may have been entered while another popup was in front, so the lock is worked
        // out again. The event then still goes through the normal dispatch.
        PELUelementHandle lock = QxPopup_FindElement(view, "payment-lock");
        if (lock != 0) {
            (void)peluSetWidgetState(view, lock, prv_lock_condition() ? kStateOn : kStateOff, 0);
        }
    } else if (code == kqx_pelu_ev_keypress) {
        // With the reader field present, the first key press is swallowed and noted; the second
        // one closes the popup. Without a field, the first press closes it.
        if ((s->flags & kqx_payment_reader_field) != 0 && (s->flags & kqx_payment_back_key) == 0) {
            s->flags |= kqx_payment_back_key;
            return 0;
        }
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return 0;
    } else if (code == kqx_pelu_ev_timer) {
        const int64_t timer = QxPopup_TimerValue(value, second);
        if (timer == static_cast<int64_t>(kTimerPosition)) {
            prv_position_check(view, s);
        } else if (timer == static_cast<int64_t>(kTimerSettle)) {
            prv_settle_check(view, s);
        }
        return 0;
    }
    // The previous context is put back after the dispatch, so a nested callback cannot leave the
    // outer one with the wrong popup. No return may be added between setting and restoring it.
    tQxPopupContext* saved = s_payment_context;
    s_payment_context = context;
    if (prv_loaded(code, second) && Qxgui_PopupUtils_IsRoot(view, element)) {
        // The view's load reaches its root: the parts that fill themselves on load.
        for (const PELUdispatchEntry& row : kPaymentElements) {
            PELUelementHandle e = QxPopup_FindElement(view, row.id);
            // Only these four parts fill themselves on load; the other rows react to user input
            // and must not be called here.
            if (e != 0 && (std::strcmp(row.id, "p-splash") == 0 || std::strcmp(row.id, "p-error-splash") == 0 ||
                           std::strcmp(row.id, "payment-lock") == 0 || std::strcmp(row.id, "payment-selector") == 0)) {
                (void)row.handler(view, e, element, time, code, value, first, second);
            }
        }
    }
    int32_t rc = peluDispatchEvent(view, element, element, time, code, value, first, second, kPaymentElements,
                                   static_cast<int32_t>(sizeof(kPaymentElements) / sizeof(kPaymentElements[0])), 0);
    s_payment_context = saved;
    // A nonzero result means that a handler consumed the event, so the default callback must not
    // act on it too.
    if (rc != 0) {
        return rc;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

const char* prv_payment_view_path(tQxPopupContext*) { return "./Resources/popups/popup_payment.view"; }

// ---- iPass ----

uint32_t prv_ipass_notice(uint32_t op, tQxPopupContext*, uint32_t, uint16_t, const void*) {
    if (op == kqx_popup_op_live_shortcut) {
        (void)Qxpub_Backlight_Poke();
    } else if (op == kqx_popup_op_shortcut) {
        (void)Qxpub_Backlight_Poke();
        (void)Qxsys_Vibration_Play(kVibration);
    }
    return kqx_popup_req_insert;
}

int32_t prv_ipass_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    const auto* s = static_cast<const tQxIPassState*>(Qxgui_PopupMgr_GetPrivateData(context));
    // Accepts the root or the "popup" element, so the texts are set whichever of them reports the
    // load. Filling them twice gives the same result.
    if (prv_loaded(code, second) &&
        (Qxgui_PopupUtils_IsRoot(view, element) || QxPopup_IsElement(view, element, "popup"))) {
        uint32_t kind = s->kind;
        if (kind == 2) {
            prv_animate(view, QxPopup_FindElement(view, "popup"), 41);
        } else if (kind == 0) {
            prv_animate(view, QxPopup_FindElement(view, "popup"), 40);
        }
        prv_animate(view, QxPopup_FindElement(view, "ipass-top"), kind == 1 ? 36 : 37);
        // Guards the table of three headers: a kind above 2 gets an empty header instead of a read
        // past its end.
        QxPopup_SetText(view, "header", kind <= 2 ? QxPopup_String(view, kIPassHeader[kind]) : "");
        char text[255];
        if (kind == 2) {
            std::snprintf(text, sizeof(text), "%s", QxPopup_String(view, kIPassCopyKind2));
        } else if (kind == 0) {
            // The count stands between two translated pieces, so each language can place its words
            // around the number. Longer text is cut to fit the buffer.
            std::snprintf(text, sizeof(text), "%s%d%s", QxPopup_String(view, kIPassCopyBefore), s->count,
                          QxPopup_String(view, kIPassCopyAfter));
        } else {
            text[0] = '\0';
        }
        QxPopup_SetText(view, "copy", text);
        // The buffer can be reused because the copy text has already been handed to the view. The
        // footer shows the amount for every kind.
        std::snprintf(text, sizeof(text), "%s%d%s", QxPopup_String(view, kIPassFooterBefore), s->amount,
                      QxPopup_String(view, kIPassFooterAfter));
        QxPopup_SetText(view, "footer", text);
        prv_animate(view, QxPopup_FindElement(view, "confirm-icon"), kind == 1 ? 36 : 37);
    } else if (code == kqx_pelu_ev_activate && QxPopup_IsElement(view, element, "swipe-back-handle")) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

const char* prv_ipass_view_path(tQxPopupContext*) { return "./Resources/popups/popup_ipass.view"; }

}  // namespace

// The pad is the one popup here with a custom element handler in place of a view callback. It also
// uses this descriptor to find its own queue slot when it announces its closing.
const tQxPopupDescriptor g_qx_popup_pin_pad = {
    "PinPad", &prv_pad_notice, &prv_pad_view_path, &prv_pad_custom_handler, 1, 8, 0, nullptr};
const tQxPopupDescriptor g_qx_popup_ipass = {"iPass", &prv_ipass_notice,       &prv_ipass_view_path, nullptr, 7, 5,
                                             1,       &prv_ipass_view_callback};
const tQxPopupDescriptor g_qx_popup_implicit_payment = {
    "ImplicitPayment", &prv_implicit_notice, &prv_implicit_view_path, nullptr, 7, 0, 1, &prv_implicit_view_callback};
const tQxPopupDescriptor g_qx_popup_payment = {
    "Payment", &prv_payment_notice, &prv_payment_view_path, nullptr, 11, 4, 1, &prv_payment_view_callback};
