// The Call popup: shown for an incoming-call record, it follows the phone call
// through the hands-free call service (two call slots, a third call that
// replaces one of them), and offers answering, declining, hanging up, swapping
// calls, moving the call audio, the keypad and the volume control.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_call.h"
#include "products/common/src/qx_apps/popups/qx_popup_dictation.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/qx_gui/qx_gui_popups_switchboard.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_util.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

#include <pb_decode.h>

static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_call.cpp";

namespace {

constexpr uint32_t kEventLogId = 110;
constexpr uint32_t kPopupShowEvent = 48;
constexpr uint32_t kRingPattern = 2;
constexpr uint8_t kFocusPriority = 4;
constexpr uint32_t kBatteryCheckMs = 1000;
constexpr uint32_t kRingDeadlineMs = 60000;
constexpr uint32_t kEndedDeadlineMs = 1500;
constexpr uint8_t kLowBattery = 15;
constexpr int32_t kCallStream = 3;
constexpr uint32_t kHolder = 12;

constexpr uint64_t kTimerSwap = 1234;
constexpr uint64_t kTimerAnswerWait = 1236;
constexpr uint64_t kTimerOtherEnded = 1237;
constexpr uint64_t kTimerCall = 0xA5A5A5A5u;
constexpr uint64_t kTimerAudioMove = 0xA5A5A5A7u;

constexpr uint32_t kStrUnknownCaller = 0x01E8539C;
constexpr uint32_t kStrConnecting = 0x04468DA2;
constexpr uint32_t kStrBtErrorIdle = 0x22BE6B42;
constexpr uint32_t kStrBtErrorCall = 0x1854786E;
constexpr uint32_t kStrEndedBefore = 0x075341A9;
constexpr uint32_t kStrEndedAfter = 0x015EA5C4;
constexpr uint32_t kStrLowBatRed = 0x265596AD;
constexpr uint32_t kStrLowBatWhite = 0x0CF1A9EC;
constexpr uint32_t kStrInform = 0x2F18A8B9;
constexpr uint32_t kStrInformAlt = 0x018B0883;
constexpr uint32_t kStrToWatch = 0x0C2F3E1C;
constexpr uint32_t kStrOnHold = 0x011BBD2C;
constexpr int32_t kTextClock1 = 0x0392886A;
constexpr int32_t kTextClockOther = 0x3C5BEDD6;

// Widget states as the library numbers them.
constexpr int32_t kStateExpand = 6;
constexpr int32_t kStateCollapse = 7;

const char* const kViews[13] = {
    "./Resources/popups/call_alert.view",
    "./Resources/popups/popup_call_in_progress.view",
    "./Resources/popups/popup_call_ended.view",
    "./Resources/popups/popup_call_ended.view",
    "./Resources/popups/popup_call_discard.view",
    "./Resources/popups/popup_call_more_opt.view",
    "./Resources/popups/popup_call_on_phone_watch.view",
    "./Resources/popups/popup_call_on_phone_watch.view",
    "./Resources/popups/popup_call_hands_free_discard.view",
    "./Resources/popups/popup_call_inform.view",
    "./Resources/popups/popup_call_inform.view",
    "./Resources/popups/popup_call_bt_error.view",
    "./Resources/popups/popup_call_low_bat.view",
};

// The live popup: its context and state (one Call popup at a time).
tQxPopupContext* s_context = nullptr;
tQxPopupCallData* s_live = nullptr;

tQxPopupCallData* prv_data(tQxPopupContext* context) {
    auto* d = static_cast<tQxPopupCallData*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(d != nullptr, kQxSource, 100);
    return d;
}

void prv_diag(uint32_t subtype, const uint8_t* bytes, uint32_t length) {
    (void)Qxsys_EventLog_Record(nullptr, kEventLogId, subtype, bytes, length);
}

void prv_diag1(uint32_t subtype, uint8_t value) { prv_diag(subtype, &value, 1); }

void prv_diag2(uint32_t subtype, uint32_t a, uint32_t b) {
    uint8_t bytes[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
    prv_diag(subtype, bytes, 2);
}

void prv_poke() { (void)Qxpub_Backlight_Poke(); }

// A request with the backlight poke every view change asks for.
void prv_request(tQxPopupContext* context, uint32_t bits) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetRequest(context, bits);
    }
    prv_poke();
}

bool prv_sys_text(uint32_t id, char* buffer, uint32_t size) {
    buffer[0] = '\0';
    uint32_t length = 0;
    return Qx_Vos_I18n_SysLocaleGetText(id, buffer, size, &length) == kqx_ok;
}

bool prv_is_passing(uint32_t state) {
    switch (state) {
        case kqx_popup_call_state_other_ended:
        case kqx_popup_call_state_discard:
        case kqx_popup_call_state_hands_free_discard:
        case kqx_popup_call_state_inform:
        case kqx_popup_call_state_inform_alt:
        case kqx_popup_call_state_bt_error:
        case kqx_popup_call_state_low_bat: return true;
        default: return false;
    }
}

void prv_reset_number(tQxCallNumber* number) {
    *number = tQxCallNumber{};
    number->text[0] = '0';
}

void prv_free_text(tQxPopupCallSlot* slot) {
    std::free(slot->caller_text);
    slot->caller_text = nullptr;
}

// The slot takes a new number: its text goes, its start is now.
void prv_slot_take(tQxPopupCallSlot* slot, const tQxCallNumber& number) {
    prv_free_text(slot);
    slot->number = number;
    slot->start_time = Qx_Vos_GetRtcSeconds(nullptr);
}

void prv_swap_slots(tQxPopupCallData* d) {
    tQxPopupCallSlot t = d->slot1;
    d->slot1 = d->slot2;
    d->slot2 = t;
}

bool prv_has_text(const char* text) { return text != nullptr && text[0] != '\0' && text[0] != '\n'; }

// A slot's shown text: its caller text, else its number, else the unknown-caller text.
void prv_slot_text(const tQxPopupCallSlot& slot, char* out, uint32_t size) {
    if (prv_has_text(slot.caller_text)) {
        std::snprintf(out, size, "%s", slot.caller_text);
    } else if (slot.number.text[0] != '\0') {
        std::snprintf(out, size, "%.*s", static_cast<int>(sizeof(slot.number.text)), slot.number.text);
    } else if (!prv_sys_text(kStrUnknownCaller, out, size)) {
        out[0] = '\0';
    }
}

// Popups in front of the call that matter less (priority 2 or more) go.
void prv_queue_cleanup() {
    for (uint8_t slot = 0;; ++slot) {
        const tQxPopupDescriptor* d = nullptr;
        uint16_t word = 0;
        uint8_t priority = 0;
        if (Qxgui_PopupMgr_GetQueueEntry(slot, &d, &word, &priority) != kqx_ok || d == nullptr ||
            d == &g_qx_popup_call) {
            return;
        }
        if ((word & kqx_popup_st_view_loaded) != 0 && (word & kqx_popup_st_deferred) == 0 && d->priority >= 2) {
            (void)Qxgui_PopupMgr_DiscardByDescriptor(d);
        }
    }
}

bool prv_quiet() { return Qxgui_PopupMgr_IsDndActive() || Qxgui_PopupMgr_IsSleepModeOn(); }

void prv_route_interrupt() { (void)Qxgui_Popups_RouteSystemMessage(kqx_msg_popup_interrupt, 2, nullptr); }

}  // namespace

static void prv_set_popup_state(tQxPopupCallData* d, uint32_t next) {
    if (next == d->state) {
        return;
    }
    prv_diag2(1, d->state, next);
    switch (next) {
        case kqx_popup_call_state_alert:
            prv_queue_cleanup();
            if (!prv_quiet() && d->answer_pending == 0) {
                (void)Qxsys_Vibration_Play(kRingPattern);
                prv_poke();
            }
            break;
        case kqx_popup_call_state_in_progress:
            if (s_context != nullptr) {
                (void)Qxgui_PopupMgr_SetTimeout(s_context, 0);
            }
            (void)Qxsys_Vibration_Stop();
            prv_route_interrupt();
            if (d->speaker_muted != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "Unmuting the speaker..");
                d->speaker_muted = 0;
                eQxStatus rc = Qxpub_Bluetooth_HandsfreeUnmute();
                if (rc != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to unmute the speaker 0x%x", kQxSource, __LINE__,
                                static_cast<unsigned>(rc));
                    next = kqx_popup_call_state_bt_error;
                    prv_queue_cleanup();
                }
            }
            break;
        case kqx_popup_call_state_ended:
            d->call_count = 0;
            prv_queue_cleanup();
            (void)Qxsys_Vibration_Stop();
            if (s_context != nullptr) {
                (void)Qxgui_PopupMgr_SetTimeout(s_context, kEndedDeadlineMs);
            }
            break;
        case kqx_popup_call_state_other_ended:
        case kqx_popup_call_state_inform:
        case kqx_popup_call_state_inform_alt:
        case kqx_popup_call_state_bt_error:
        case kqx_popup_call_state_low_bat: prv_queue_cleanup(); break;
        case kqx_popup_call_state_on_phone: d->audio_to_watch = 0; break;
        default: break;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Changed popup call state from %d to %d", static_cast<int>(d->state),
                static_cast<int>(next));
    if (!prv_is_passing(d->state)) {
        d->previous_state = d->state;
    }
    d->state = next;
}

// A state change with its view change and the poke.
static void prv_move(tQxPopupContext* context, tQxPopupCallData* d, uint32_t next, uint32_t bits) {
    prv_set_popup_state(d, next);
    prv_request(context, bits);
}

static void prv_discard(tQxPopupContext* context) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        (void)Qxgui_PopupMgr_CheckPopup(context);
    }
    prv_poke();
}

bool Qxgui_PopupCall_CallsMatch(const tQxCallNumber* a, const tQxCallNumber* b) {
    bool match = false;
    char ta[21] = {};
    char tb[21] = {};
    std::memcpy(ta, a->text, 20);
    std::memcpy(tb, b->text, 20);
    if (a->type == b->type) {
        bool ea = ta[0] == '\0';
        bool eb = tb[0] == '\0';
        if (ea && eb) {
            match = true;
        } else if (!ea && !eb) {
            match = std::atoll(ta) == std::atoll(tb);
        }
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Diff the calls: [%s] vs [%s]: match: %s\n", ta, tb, match ? "yes" : "no");
    return match;
}

uint32_t Qxgui_PopupCall_CallServiceState(uint8_t in_call, uint8_t held, uint8_t incoming) {
    if (incoming != 0) {
        return in_call == 0 && held == 0 ? 1 : 2;
    }
    if (in_call != 0) {
        return held != 0 ? 4 : 3;
    }
    return held != 0 ? 5 : 6;
}

tQxPopupCallData* Qx_PopupSwitchboardCommon_GetState() { return s_live; }

// Sends an event list of the record (the answer or the decline actions).
static void prv_send_swb_event(tQxPopupContext* context, tQxPopupCallData* d, const tQxSwbEventListRef* ref) {
    if (Qx_PopupSwitchboardCommon_TryReferenceRecord(&d->common, context) != kqx_ok) {
        return;
    }
    eQxStatus rc = Qx_Switchboard_DispatchEvents(d->common.record_id, ref);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Failed to dispatch, err:%u", kQxSource, __LINE__,
                    static_cast<unsigned>(rc));
    }
    (void)Qx_Switchboard_RecordStore_ReleaseReference(d->common.record_id, kqx_swb_client_popup_mgr);
}

static void prv_answer(tQxPopupContext* context, tQxPopupCallData* d) {
    (void)Qxgui_PopupMgr_RequestFocus(context, 0, kFocusPriority, 1);
    (void)(d->call_count != 0 ? Qxpub_Bluetooth_HandsfreeAnswerWaiting() : Qxpub_Bluetooth_HandsfreeAnswer());
    Qx_DebugLog(kQxDebugLogLevel_Always, "Simulator: overwriting Qxpub_Bluetooth_HandsfreeAnswer return code");
}

static void prv_check_third_call(tQxPopupCallData* d, uint32_t call_state) {
    if (d->third_call_check != 0) {
        tQxCallNumber active{};
        prv_reset_number(&active);
        if (Qxpub_Bluetooth_HandsfreeGetActiveNumber(&active) == kqx_ok &&
            !Qxgui_PopupCall_CallsMatch(&active, &d->slot1.number) &&
            !Qxgui_PopupCall_CallsMatch(&active, &d->slot2.number)) {
            Qx_DebugLog(kQxDebugLogLevel_Info,
                        "3rd call detected (state %d): [%.20s]. Doesn't match [%.20s], [%.20s]\n",
                        static_cast<int>(call_state), active.text, d->slot1.number.text, d->slot2.number.text);
            if (call_state == 4) {
                tQxCallNumber held{};
                prv_reset_number(&held);
                if (Qxpub_Bluetooth_HandsfreeGetHeldNumber(&held) == kqx_ok) {
                    if (Qxgui_PopupCall_CallsMatch(&held, &d->slot1.number)) {
                        Qx_DebugLog(kQxDebugLogLevel_Info, "The 3rd call has replaced our held number");
                        prv_slot_take(&d->slot2, active);
                    } else if (Qxgui_PopupCall_CallsMatch(&held, &d->slot2.number)) {
                        Qx_DebugLog(kQxDebugLogLevel_Info, "The 3rd call has replaced our active number");
                        prv_slot_take(&d->slot1, active);
                    }
                }
            } else {
                Qx_DebugLog(kQxDebugLogLevel_Info, "3rd call accepted, all others calls have been closed");
                prv_slot_take(&d->slot1, active);
            }
        }
        d->third_call_check = 0;
    }
    tQxCallNumber active{};
    prv_reset_number(&active);
    if (Qxpub_Bluetooth_HandsfreeGetActiveNumber(&active) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Cannot read the BT active number");
        return;
    }
    if (Qxgui_PopupCall_CallsMatch(&active, &d->slot1.number)) {
        return;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Swap/Update the active caller: [%.20s] (new) vs [%.20s] (old)\n", active.text,
                d->slot1.number.text);
    if (d->call_count == 2) {
        prv_swap_slots(d);
    } else {
        prv_slot_take(&d->slot1, active);
    }
}

static void prv_read_number(eQxStatus (*read)(tQxCallNumber*), tQxPopupCallSlot* slot) {
    tQxCallNumber number = slot->number;
    if (read(&number) == kqx_ok) {
        prv_free_text(slot);
        slot->number = number;
    }
}

static void prv_get_call_state(tQxPopupContext* context, tQxPopupCallData* d) {
    uint8_t flags[3] = {0, 0, 0};
    if (Qxpub_Bluetooth_HandsfreeGetCallState(flags) != kqx_ok) {
        // Nothing could be read: no transition, the last state kept.
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: state unreadable", kQxSource, __LINE__);
        prv_diag2(2, d->last_call_state, d->last_call_state);
        return;
    }
    uint8_t in_call = flags[0], held = flags[1], incoming = flags[2];
    uint32_t cs = Qxgui_PopupCall_CallServiceState(in_call, held, incoming);
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%u: state: %d, in call: %d, incoming: %d, held: %d", kQxSource, __LINE__,
                static_cast<int>(cs), in_call, incoming, held);
    tQxCallNumber n{};
    if (incoming != 0 && Qxpub_Bluetooth_HandsfreeGetIncomingNumber(&n) == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Incoming call from: %.20s", n.text);
    }
    if (in_call != 0 && Qxpub_Bluetooth_HandsfreeGetActiveNumber(&n) == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Active call from: %.20s", n.text);
    }
    if (held != 0 && Qxpub_Bluetooth_HandsfreeGetHeldNumber(&n) == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Held call from: %.20s", n.text);
    }
    prv_diag2(2, d->last_call_state, cs);
    switch (cs) {
        case 1:
            prv_read_number(&Qxpub_Bluetooth_HandsfreeGetIncomingNumber, &d->slot1);
            d->slot1.start_time = 0;
            prv_move(context, d, kqx_popup_call_state_alert, kqx_popup_req_replace_over);
            break;
        case 2:
            if (d->call_count >= 2) {
                d->third_call_check = 1;
                break;
            }
            prv_read_number(&Qxpub_Bluetooth_HandsfreeGetIncomingNumber, &d->slot2);
            d->slot2.start_time = 0;
            prv_move(context, d, kqx_popup_call_state_alert, kqx_popup_req_replace_over);
            break;
        case 3: {
            d->answer_pending = 0;
            bool hung_up = false;
            if (d->hangup_after_resume != 0) {
                (void)Qxpub_Bluetooth_HandsfreeHangup();
                d->hangup_after_resume = 0;
                hung_up = true;
            }
            if (d->answered == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "The user answers from mobile phone. Discard the popup call");
                (void)Qxpub_Bluetooth_HandsfreeDisconnect();
                if (!hung_up) {
                    prv_set_popup_state(d, kqx_popup_call_state_ended);
                    prv_request(context, kqx_popup_req_discard);
                }
                break;
            }
            if (d->slot1.start_time == 0) {
                d->slot1.start_time = Qx_Vos_GetRtcSeconds(nullptr);
            }
            tQxCallNumber before = d->slot1.number;
            if (d->call_count == 0) {
                tQxCallNumber active = d->slot1.number;
                eQxStatus rc = Qxpub_Bluetooth_HandsfreeGetActiveNumber(&active);
                if (rc != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "Cannot read the active number: %d\r\n", static_cast<int>(rc));
                } else {
                    d->slot1.number = active;
                }
            }
            prv_check_third_call(d, 3);
            uint32_t target = kqx_popup_call_state_in_progress;
            bool change = !hung_up;
            if (d->call_count == 2) {
                prv_slot_text(d->slot2, d->ended_text, sizeof(d->ended_text));
                prv_free_text(&d->slot2);
                target = kqx_popup_call_state_other_ended;
            } else if (d->state == kqx_popup_call_state_other_ended || d->state == kqx_popup_call_state_in_progress) {
                if (d->state == kqx_popup_call_state_in_progress &&
                    std::memcmp(before.text, d->slot1.number.text, sizeof(before.text)) != 0) {
                    prv_request(context, kqx_popup_req_signal);
                }
                change = false;
            }
            d->on_hold = 0;
            d->call_count = 1;
            if (change) {
                prv_move(context, d, target, kqx_popup_req_replace_over);
            }
            break;
        }
        case 4:
            d->on_hold = 0;
            d->call_count = 2;
            (void)Qxsys_Vibration_Stop();
            prv_check_third_call(d, 4);
            if (d->slot1.start_time == 0) {
                d->slot1.start_time = Qx_Vos_GetRtcSeconds(nullptr);
            }
            prv_move(context, d, kqx_popup_call_state_in_progress, kqx_popup_req_replace_over);
            break;
        case 5:
            if (d->call_count == 2) {
                prv_swap_slots(d);
                d->call_count = 1;
            }
            d->on_hold = 1;
            prv_move(context, d, kqx_popup_call_state_in_progress, kqx_popup_req_replace_over);
            break;
        case 6:
            (void)Qxpub_Bluetooth_HandsfreeDisconnect();
            if (d->state != kqx_popup_call_state_ended) {
                prv_move(context, d, kqx_popup_call_state_ended, kqx_popup_req_replace_over);
            }
            break;
        default: QX_FATAL_AT(kQxSource, 420);
    }
    d->last_call_state = cs;
}

static uint32_t prv_handle_bt_msg(tQxPopupContext* context, tQxPopupCallData* d, uint16_t subtype) {
    uint8_t flags[3] = {0, 0, 0};
    if (Qxpub_Bluetooth_HandsfreeGetCallState(flags) != kqx_ok) {
        flags[0] = flags[1] = flags[2] = 0;
    }
    uint8_t diag[2] = {static_cast<uint8_t>(subtype),
                       static_cast<uint8_t>(flags[2] | (flags[0] << 1) | (flags[1] << 2))};
    prv_diag(0, diag, 2);
    switch (subtype) {
        case kqx_bt_event_hfp_connecting: Qx_DebugLog(kQxDebugLogLevel_Info, "BT msg: HFP connecting"); break;
        case kqx_bt_event_hfp_phone_source: Qx_DebugLog(kQxDebugLogLevel_Info, "BT msg: HFP audio on the phone"); break;
        case kqx_bt_event_hfp_connected:
            if (d->answer_pending != 0) {
                prv_answer(context, d);
            }
            break;
        case kqx_bt_event_hfp_disconnected:
            if (d->no_controls == 0 && d->state != kqx_popup_call_state_ended) {
                prv_move(context, d, kqx_popup_call_state_bt_error, kqx_popup_req_replace_over);
            }
            break;
        case kqx_bt_event_hfp_call_state: prv_get_call_state(context, d); break;
        case kqx_bt_event_hfp_watch_source: {
            if (d->speaker_muted != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Info, "Muting the speaker...");
                eQxStatus rc = Qxpub_Bluetooth_HandsfreeMute();
                if (rc != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to mute the speaker 0x%x", kQxSource, __LINE__,
                                static_cast<unsigned>(rc));
                    prv_move(context, d, kqx_popup_call_state_bt_error, kqx_popup_req_replace_over);
                }
            }
            if (d->microphone == 0) {
                uint32_t on = 1;
                (void)QxSystemSettings_Get(kqx_system_setting_microphone_enabled, &on, sizeof(on));
                if (on != 0) {
                    d->microphone = 2;
                } else {
                    d->microphone = 1;
                    Qx_DebugLog(kQxDebugLogLevel_Info, "BT msg: Mic is muted");
                }
            }
            break;
        }
        default: Qx_DebugLog(kQxDebugLogLevel_Info, "BT msg: HFP unknown MSG"); break;
    }
    return 0;
}

// ---- the notice handler ----

static uint32_t prv_insert(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                           const void* data) {
    tQxPopupCallData* d = prv_data(context);
    tQxPopupEvent found{};
    const tQxPopupEvent* event = static_cast<const tQxPopupEvent*>(data);
    if (op == kqx_popup_op_inserted_by_id) {
        if (Qxgui_PopupsSwitchboard_FindRecord(&g_qx_popup_call, &found) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "No record found with an Incoming Call popup expression, err:%u",
                        static_cast<unsigned>(kqx_not_found));
            std::memset(d, 0, sizeof(*d));
            (void)Qxgui_PopupMgr_RequestDiscard(context);
            return kqx_popup_req_no_change;
        }
        event = &found;
        channel = kqx_msg_switchboard;
        subtype = 1;
    }
    if (Qxpub_Bluetooth_HandsfreeObtainCoex() != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to obtain coex on _ReceiveIncomingCall() err: %u", 18u);
    }
    d->answered = 0;
    d->answer_pending = 0;
    d->call_count = 0;
    d->slot1.start_time = 0;
    d->slot2.start_time = 0;
    d->slot1.caller_text = nullptr;
    d->slot2.caller_text = nullptr;
    prv_reset_number(&d->slot1.number);
    prv_reset_number(&d->slot2.number);
    d->on_hold = 0;
    d->previous_state = 0;
    d->battery_overridden = 0;
    d->microphone = 0;
    d->low_battery_ack = 0;
    d->hangup_after_resume = 0;
    d->speaker_muted = 1;
    s_context = context;
    s_live = d;
    prv_set_popup_state(d, kqx_popup_call_state_alert);
    if (channel != kqx_msg_switchboard || subtype != 1 || event == nullptr || event->event_id != kPopupShowEvent) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_insert), kQxSource, __LINE__, "Call_NoticeAction",
                         "switchboard show event");
        return 0;
    }
    eQxStatus rc = Qx_PopupSwitchboardCommon_Initialize(&d->common, event->context);
    (void)Qx_Switchboard_RecordStore_ReleaseReference(event->record_id, kqx_swb_client_popup_mgr);
    if (rc != kqx_ok) {
        return kqx_popup_req_discard;
    }
    if (!prv_quiet()) {
        (void)Qxsys_Vibration_Play(kRingPattern);
        prv_poke();
    }
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kBatteryCheckMs);
    (void)Qxgui_PopupMgr_SetTimeout(context, kRingDeadlineMs);
    (void)Qxpub_Audio_SetActiveStream(kCallStream);
    return kqx_popup_req_no_change;
}

static uint32_t prv_battery_check(tQxPopupContext* context, tQxPopupCallData* d) {
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kBatteryCheckMs);
    if (d->low_battery_ack != 0 || d->call_count == 0) {
        return 0;
    }
    if (d->battery_overridden == 0) {
        d->battery_level = Qxpub_Battery_GetLevel();
    }
    if (d->battery_level <= kLowBattery && d->state != kqx_popup_call_state_ended &&
        d->state != kqx_popup_call_state_low_bat) {
        prv_move(context, d, kqx_popup_call_state_low_bat, kqx_popup_req_replace_over);
    }
    return 0;
}

static void prv_discarded(tQxPopupContext* context, tQxPopupCallData* d) {
    (void)Qxgui_PopupMgr_RequestFocus(context, 0, kFocusPriority, 0);
    (void)Qxpub_Bluetooth_HandsfreeDisconnect();
    prv_free_text(&d->slot1);
    prv_free_text(&d->slot2);
    (void)Qxsys_Vibration_Stop();
    // A popup shown by id without a record was never bound.
    if (d->common.state != kqx_popup_swb_idle) {
        Qx_PopupSwitchboardCommon_Dismissed(&d->common);
    }
    if (s_live == d) {
        s_live = nullptr;
        s_context = nullptr;
    }
}

static uint32_t Call_NoticeAction(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                  const void* data) {
    uint32_t result = kqx_popup_req_no_change;
    switch (op) {
        case kqx_popup_op_show: {
            const auto* event = static_cast<const tQxPopupEvent*>(data);
            if (channel != kqx_msg_switchboard || subtype != 1) {
                result = 0;
            } else if (event == nullptr || event->event_id != kPopupShowEvent) {
                (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&Call_NoticeAction), kQxSource, __LINE__,
                                 "Call_NoticeAction", "popup show event");
                result = 0;
            } else if (Qxgui_PopupMgr_IsRelaxInProgress()) {
                (void)Qx_Switchboard_RecordStore_ReleaseReference(event->record_id, kqx_swb_client_popup_mgr);
                result = 0;
            }
            return result;
        }
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_by_id:
            result = prv_insert(op, context, channel, subtype, data);
            prv_diag1(3, static_cast<uint8_t>(op));
            return result;
        case kqx_popup_op_refused:
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "Incoming call received but popup mgr queue full AND this is the "
                        "lowest-priority popup, ignoring");
            if (data != nullptr && channel == kqx_msg_switchboard) {
                (void)Qx_Switchboard_RecordStore_ReleaseReference(static_cast<const tQxPopupEvent*>(data)->record_id,
                                                                  kqx_swb_client_popup_mgr);
            }
            return kqx_popup_req_no_change;
        case kqx_popup_op_shortcut:
        case kqx_popup_op_live_shortcut:
        case kqx_popup_op_inserted_shortcut:
            Qx_Print_Format("Incoming Call popup not shortcut-enabled\r\n");
            QX_FATAL_AT(kQxSource, 520);
        case kqx_popup_op_live_show: {
            tQxPopupCallData* d = prv_data(context);
            if (channel == kqx_msg_bt) {
                return prv_handle_bt_msg(context, d, subtype);
            }
            if (channel == kqx_msg_switchboard) {
                prv_diag1(3, static_cast<uint8_t>(op));
                if (subtype == 1) {
                    Qx_DebugLog(kQxDebugLogLevel_Info, "Ignore swb events. Popup already displayed.");
                    if (data != nullptr) {
                        (void)Qx_Switchboard_RecordStore_ReleaseReference(
                            static_cast<const tQxPopupEvent*>(data)->record_id, kqx_swb_client_popup_mgr);
                    }
                    return 0;
                }
                if (subtype == 2) {
                    if (Qx_PopupSwitchboardCommon_CheckIfDeleted(&d->common, data) == kqx_nothing_there &&
                        d->call_count == 0) {
                        return d->answer_pending != 0 ? 0 : kqx_popup_req_discard;
                    }
                }
                return 0;
            }
            if (channel == kqx_msg_popup_request) {
                // The request's data word is the value itself (the manager's
                // shortcut notice carries its index there), never followed.
                const auto* record = static_cast<const tQxPopupShowRecord*>(data);
                if (record == nullptr || record->data == nullptr) {
                    return 0;
                }
                auto value = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(record->data));
                if (value == 2) {
                    prv_set_popup_state(d, kqx_popup_call_state_inform);
                    return kqx_popup_req_replace_over;
                }
                if (value == 11) {
                    prv_set_popup_state(d, kqx_popup_call_state_inform_alt);
                    return kqx_popup_req_replace_over;
                }
                return 0;
            }
            return kqx_popup_req_no_change;
        }
        case kqx_popup_op_secondary_deadline: return prv_battery_check(context, prv_data(context));
        case kqx_popup_op_state_changed:
            // The manager passes the change code itself in the payload word.
            return reinterpret_cast<uintptr_t>(data) == 0x200u ? kqx_popup_req_discard : 0;
        case kqx_popup_op_discard:
            prv_discarded(context, prv_data(context));
            prv_diag1(3, static_cast<uint8_t>(op));
            return kqx_popup_req_no_change;
        default: return kqx_popup_req_no_change;
    }
}

static const char* Call_GetViewPath(tQxPopupContext* context) {
    uint32_t state = prv_data(context)->state;
    return state <= kqx_popup_call_state_low_bat ? kViews[state] : kViews[0];
}

// ---- view helpers ----

namespace {

uint32_t prv_ev(const char* name) { return peluGetEventCode(name); }

PELUelementHandle prv_find(PELUview* view, const char* id) { return peluSearchElementById(view, id, "*"); }

void prv_set_text(PELUview* view, PELUelementHandle element, const char* text) {
    if (element != 0) {
        (void)peluSetWidgetText(view, element, nullptr, nullptr, text);
    }
}

void prv_animate(PELUview* view, PELUelementHandle element, const char* animation, uint8_t mode = 1) {
    if (element != 0) {
        (void)peluAnimateWidget(view, element, prv_ev(animation), mode);
    }
}

void prv_state_and_animate(PELUview* view, const char* id, int32_t state, const char* animation) {
    PELUelementHandle e = prv_find(view, id);
    if (e != 0) {
        (void)peluSetWidgetState(view, e, state, 1);
        prv_animate(view, e, animation);
    }
}

void prv_hide(PELUview* view, const char* id) {
    PELUelementHandle e = prv_find(view, id);
    if (e != 0) {
        (void)peluSetElementAttributeValue(view, e, "display", "none");
    }
}

bool prv_phase2(int64_t second) { return second == 2; }

bool prv_is_load(uint32_t code) { return code == kqx_pelu_ev_load || code == kqx_pelu_ev_reload; }

// Sets the primary text of the alert when the view is the topmost one.
void prv_set_primary_text(PELUview* view, const char* text) {
    if (view == nullptr || text == nullptr || (peluGetViewState(view) & 4u) == 0) {
        return;
    }
    PELUelementHandle primary = prv_find(view, "primary-text");
    if (primary == 0) {
        return;
    }
    prv_set_text(view, peluGetElementById(view, primary, "text", "*"), text);
    (void)peluSetWidgetState(view, primary, kStateExpand, 1);
    prv_animate(view, primary, "enable");
}

void prv_set_call_tile_texts(PELUview* view, PELUelementHandle tile, const tQxPopupCallSlot& slot) {
    if (tile == 0) {
        return;
    }
    char text[QX_POPUP_CALL_TEXT_SIZE + 1] = {};
    if (prv_has_text(slot.caller_text)) {
        std::snprintf(text, sizeof(text), "%s", slot.caller_text);
    } else if (slot.number.text[0] != '\0') {
        std::snprintf(text, sizeof(text), "%.20s", slot.number.text);
    } else if (!prv_sys_text(kStrUnknownCaller, text, sizeof(text))) {
        return;
    }
    for (const char* button : {"active-btn", "paused-btn"}) {
        PELUelementHandle b = peluGetElementById(view, tile, button, "*");
        if (b != 0) {
            prv_set_text(view, peluGetElementById(view, b, "text", "*"), text);
        }
    }
}

// ---- the alert's template ----

struct tTemplateCtx {
    tQxPopupCallData* data;
    PELUview* view;
    PELUelementHandle alert;
    PELUelementHandle primary;
    char* buffer;
    uint32_t size;
};

bool prv_read_string(pb_istream_t* stream, char* buffer, uint32_t size) {
    size_t n = stream->bytes_left;
    size_t take = n < size - 1 ? n : size - 1;
    if (!pb_read(stream, reinterpret_cast<pb_byte_t*>(buffer), take)) {
        return false;
    }
    buffer[take] = '\0';
    if (stream->bytes_left > 0 && !pb_read(stream, nullptr, stream->bytes_left)) {
        return false;
    }
    size_t len = std::strlen(buffer);
    while (len > 0 &&
           (buffer[len - 1] == ' ' || buffer[len - 1] == '\t' || buffer[len - 1] == '\r' || buffer[len - 1] == '\n')) {
        buffer[--len] = '\0';
    }
    return true;
}

// One event {event id (1), context (2)}; true when it decodes.
bool prv_decode_event(pb_istream_t* stream) {
    bool has_id = false;
    while (stream->bytes_left > 0) {
        pb_wire_type_t type{};
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &type, &tag, &eof)) {
            return eof && has_id;
        }
        if (tag == 1 && type == PB_WT_VARINT) {
            uint64_t v = 0;
            if (!pb_decode_varint(stream, &v)) return false;
            has_id = true;
        } else if (!pb_skip_field(stream, type)) {
            return false;
        }
    }
    return has_id;
}

// One answer or decline action reveals its button (and, for the answer, the pulse).
bool prv_decode_action(pb_istream_t* stream, tTemplateCtx* ctx, const char* button, bool pulse) {
    if (!prv_decode_event(stream)) {
        return false;
    }
    prv_state_and_animate(ctx->view, button, kStateExpand, "enable");
    if (pulse) {
        prv_state_and_animate(ctx->view, "pulse", kStateExpand, "enable");
    }
    return true;
}

bool prv_decode_answer_action(pb_istream_t* stream, tTemplateCtx* ctx) {
    return prv_decode_action(stream, ctx, "alert-answer", true);
}

bool prv_decode_decline_action(pb_istream_t* stream, tTemplateCtx* ctx) {
    return prv_decode_action(stream, ctx, "alert-hangup", false);
}

// The caller text into the buffer and onto "primary-text" (only when it has none, for field 2).
bool prv_decode_caller(pb_istream_t* stream, tTemplateCtx* ctx, bool only_if_empty) {
    if (!prv_read_string(stream, ctx->buffer, ctx->size)) {
        return false;
    }
    if (ctx->primary == 0) {
        return true;
    }
    if (only_if_empty) {
        char current[10] = {};
        if (peluGetWidgetText(ctx->view, ctx->primary, nullptr, nullptr, current, sizeof(current)) == 0 &&
            current[0] != '\0') {
            return true;
        }
    }
    char shown[QX_POPUP_CALL_TEXT_SIZE + 1] = {};
    std::snprintf(shown, sizeof(shown), "%s", ctx->buffer);
    (void)PopupNotifCommon_SetTextLimited(ctx->view, ctx->primary, sizeof(shown), shown,
                                          QX_POPUP_TEXT_ELLIPSIS | QX_POPUP_TEXT_LIMIT_CHARS);
    return true;
}

bool prv_sub(pb_istream_t* stream, bool (*fn)(pb_istream_t*, tTemplateCtx*), tTemplateCtx* ctx) {
    pb_istream_t sub{};
    if (!pb_make_string_substream(stream, &sub)) {
        return false;
    }
    bool ok = fn(&sub, ctx);
    return pb_close_string_substream(stream, &sub) && ok;
}

bool prv_caller_first(pb_istream_t* s, tTemplateCtx* c) { return prv_decode_caller(s, c, false); }
bool prv_caller_second(pb_istream_t* s, tTemplateCtx* c) { return prv_decode_caller(s, c, true); }

bool parseIncomingCallTemplate(pb_istream_t* stream, tTemplateCtx* ctx) {
    PELUelementHandle primary = peluGetElementById(ctx->view, ctx->alert, "primary-text", "*");
    ctx->primary = primary != 0 ? peluGetElementById(ctx->view, primary, "text", "*") : 0;
    if (ctx->primary == 0) {
        ctx->primary = primary;
    }
    if (ctx->primary != 0) {
        (void)peluSetWidgetText(ctx->view, ctx->primary, nullptr, nullptr, "");
    }
    (void)Qx_Switchboard_Util_GetEventListRef(stream, 3, &ctx->data->answer_events);
    (void)Qx_Switchboard_Util_GetEventListRef(stream, 4, &ctx->data->decline_events);
    while (stream->bytes_left > 0) {
        pb_wire_type_t type{};
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &type, &tag, &eof)) {
            if (!eof)
                Qx_Print_Format("%s:%u:  oops:  '%s'\n", kQxSource, __LINE__, Qx_Switchboard_Util_ErrText(stream));
            return eof;
        }
        bool ok = true;
        if (type == PB_WT_STRING && tag >= 1 && tag <= 4) {
            static bool (*const kFields[4])(pb_istream_t*, tTemplateCtx*) = {
                &prv_caller_first, &prv_caller_second, &prv_decode_answer_action, &prv_decode_decline_action};
            ok = prv_sub(stream, kFields[tag - 1], ctx);
        } else {
            ok = pb_skip_field(stream, type);
        }
        if (!ok) {
            Qx_Print_Format("%s:%u:  oops:  '%s'\n", kQxSource, __LINE__, Qx_Switchboard_Util_ErrText(stream));
            return false;
        }
    }
    return true;
}

// The PopupExpression with only its field 5 (the incoming-call template) read.
eQxStatus parsePopupExpression(tQxPopupCallData* d, PELUview* view, PELUelementHandle alert) {
    uint32_t record_id = 0;
    FILE* file = nullptr;
    uint32_t length = 0;
    eQxStatus rc = Qx_Switchboard_DataAccess_GetSectionById(d->common.section_id, &record_id, &file, &length, kHolder);
    if (rc != kqx_ok) {
        Qx_Print_Format("%s:%u:  Failed to get notification popup section %u, err=%d\r\n", kQxSource, __LINE__,
                        d->common.section_id, static_cast<int>(rc));
        return rc;
    }
    pb_istream_t stream{};
    (void)Qx_Switchboard_Util_FileInputStream(file, length, &stream);
    tTemplateCtx ctx{d, view, alert, 0, d->slot1.caller_text, QX_POPUP_CALL_TEXT_SIZE};
    bool ok = true;
    while (ok && stream.bytes_left > 0) {
        pb_wire_type_t type{};
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(&stream, &type, &tag, &eof)) {
            ok = eof;
            break;
        }
        ok = tag == 5 && type == PB_WT_STRING ? prv_sub(&stream, &parseIncomingCallTemplate, &ctx)
                                              : pb_skip_field(&stream, type);
    }
    if (!ok) {
        Qx_Print_Format("%s:%u:  Failed to decode %u:%u [%s]\r\n", kQxSource, __LINE__, record_id, d->common.section_id,
                        Qx_Switchboard_Util_ErrText(&stream));
        rc = kqx_not_found_handle;
    }
    (void)Qx_Switchboard_RecordStore_ReleaseReference(record_id, kHolder);
    std::fclose(file);
    return rc;
}

eQxStatus populateIncomingCall(tQxPopupCallData* d, PELUview* view, PELUelementHandle alert) {
    if (d->slot1.caller_text == nullptr) {
        d->slot1.caller_text = static_cast<char*>(std::calloc(1, QX_POPUP_CALL_TEXT_SIZE));
        if (d->slot1.caller_text == nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Error allocating caller_info popup expression", kQxSource,
                        __LINE__);
            return kqx_error;
        }
    }
    d->slot1.caller_text[0] = '\n';
    Qx_DebugLog(kQxDebugLogLevel_Info, "Populating notification contents");
    Qx_Print_Format("%s:%u:  Parsing notification popup expression section %u\r\n", kQxSource, __LINE__,
                    d->common.section_id);
    eQxStatus rc = parsePopupExpression(d, view, alert);
    if (rc != kqx_ok) {
        Qx_Print_Format("%s:%u:  Error parsing notification popup expression, err:%u\r\n", kQxSource, __LINE__,
                        static_cast<unsigned>(rc));
    }
    return rc;
}

}  // namespace

// ---- element handlers ----

#define QX_CALL_HANDLER(name)                                                                              \
    static int32_t name(PELUview* view, PELUelementHandle element, PELUelementHandle source, int64_t time, \
                        uint32_t code, int64_t value, int64_t first, int64_t second)

static tQxPopupCallData* prv_live_data() { return s_live; }

QX_CALL_HANDLER(prv_popup_call_primary_view_event) {
    tQxPopupCallData* d = prv_live_data();
    if (code == kqx_pelu_ev_unload) {
        d->alert_view = nullptr;
        return 0;
    }
    if (code != kqx_pelu_ev_load || !prv_phase2(second)) {
        return 0;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s:%u:  %s is %p", kQxSource, __LINE__, "view", static_cast<void*>(view));
    if (d->call_count != 0) {
        d->alert_view = view;
        for (const char* id : {"alert-answer", "alert-hangup", "pulse"}) {
            prv_state_and_animate(view, id, kStateExpand, "enable");
        }
        char text[QX_POPUP_CALL_TEXT_SIZE + 1] = {};
        prv_slot_text(d->slot2, text, sizeof(text));
        prv_set_primary_text(view, text);
        return 0;
    }
    if (d->answer_pending != 0) {
        for (const char* id : {"alert-answer", "alert-hangup", "flavor-text"}) {
            prv_hide(view, id);
        }
        char text[256] = {};
        if (prv_sys_text(kStrConnecting, text, sizeof(text))) {
            prv_set_primary_text(view, text);
        }
        return 0;
    }
    for (const char* id : {"dismiss-button", "alert-answer", "alert-hangup", "pulse"}) {
        prv_state_and_animate(view, id, kStateCollapse, "disable");
    }
    eQxStatus rc = populateIncomingCall(d, view, element);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u:  Error populating notification contents, err:%u", kQxSource,
                    __LINE__, static_cast<unsigned>(rc));
        prv_discard(s_context);
        return 0;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "Call number from swb msg: %s", d->slot1.caller_text);
    (void)Qx_PopupSwitchboardCommon_Shown(&d->common, s_context);
    return 0;
}

QX_CALL_HANDLER(prv_popup_alert_answer_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    tQxPopupContext* context = s_context;
    d->answered = 1;
    (void)Qxsys_Vibration_Stop();
    prv_diag1(4, 0);
    if (d->call_count == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "Call Qxpub_Bluetooth_HandsfreeConnect");
        eQxStatus rc = Qxpub_Bluetooth_HandsfreeConnect();
        if (rc == kqx_nothing_there) {
            prv_send_swb_event(context, d, &d->answer_events);
            d->no_controls = 1;
            Qx_DebugLog(kQxDebugLogLevel_Info, "No hands-free controls paired: the phone answers");
            prv_discard(context);
            return 0;
        }
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "There was an error with starting HFP, err:%u\r\n",
                        static_cast<unsigned>(rc));
            prv_move(context, d, kqx_popup_call_state_bt_error, kqx_popup_req_replace_under);
            return 0;
        }
    }
    if (Qxpub_Bluetooth_HandsfreeIsConnected() != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "User accepted the call. Hfp is connected");
        d->answer_pending = 1;
        prv_answer(context, d);
        return 0;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "User accepted the call. Hfp is not yet connected");
    d->answer_pending = 1;
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%u: Show the connecting message ...", kQxSource, __LINE__);
    (void)peluSetTimer(view, 9000, kTimerAnswerWait);
    for (const char* id : {"alert-answer", "alert-hangup", "flavor-text"}) {
        prv_hide(view, id);
    }
    char text[256] = {};
    if (prv_sys_text(kStrConnecting, text, sizeof(text))) {
        prv_set_primary_text(view, text);
    }
    (void)peluReloadView(view);
    return 0;
}

QX_CALL_HANDLER(prv_popup_alert_hangup_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    prv_diag1(4, 1);
    if (d->call_count != 0) {
        return 0;
    }
    eQxStatus rc = Qxpub_Bluetooth_HandsfreeHangup();
    prv_send_swb_event(s_context, d, &d->decline_events);
    prv_discard(s_context);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to hang up 0x%x", kQxSource, __LINE__,
                    static_cast<unsigned>(rc));
    }
    return 0;
}

static void prv_hang_up(tQxPopupCallData* d) {
    if (d->call_count == 1 && d->on_hold != 0) {
        (void)Qxpub_Bluetooth_HandsfreeReleaseHeld();
        d->hangup_after_resume = 1;
    } else {
        eQxStatus rc = Qxpub_Bluetooth_HandsfreeHangup();
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to hang up 0x%x", kQxSource, __LINE__,
                        static_cast<unsigned>(rc));
            prv_move(s_context, d, kqx_popup_call_state_bt_error, kqx_popup_req_replace_over);
        }
    }
    prv_diag1(4, 5);
}

QX_CALL_HANDLER(prv_popup_hangup_event) {
    if (code == kqx_pelu_ev_activate) prv_hang_up(prv_live_data());
    return 0;
}

QX_CALL_HANDLER(prv_popup_yes_btn) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    switch (d->state) {
        case kqx_popup_call_state_discard: prv_hang_up(d); break;
        case kqx_popup_call_state_low_bat:
            (void)Qxpub_Bluetooth_HandsfreeDisconnect();
            prv_discard(s_context);
            break;
        case kqx_popup_call_state_hands_free_discard: prv_discard(s_context); break;
        default: break;
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_no_btn) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    uint32_t next = kqx_popup_call_state_in_progress;
    if (d->state == kqx_popup_call_state_low_bat) {
        d->low_battery_ack = 1;
    } else if (d->state == kqx_popup_call_state_hands_free_discard) {
        next = kqx_popup_call_state_on_phone;
    }
    prv_move(s_context, d, next, kqx_popup_req_replace_under);
    return 0;
}

QX_CALL_HANDLER(prv_popup_ok_btn) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    if (d->state == kqx_popup_call_state_bt_error) {
        prv_discard(s_context);
    } else {
        prv_move(s_context, d, d->previous_state, kqx_popup_req_replace_under);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_active_btn_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    prv_move(s_context, d, d->call_count == 0 ? kqx_popup_call_state_alert : kqx_popup_call_state_in_progress,
             kqx_popup_req_replace_under);
    return 0;
}

QX_CALL_HANDLER(prv_popup_more_opt_event) {
    if (code == kqx_pelu_ev_activate) {
        prv_move(s_context, prv_live_data(), kqx_popup_call_state_more_opt, kqx_popup_req_replace_over);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_swipe_back_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    tQxPopupContext* context = s_context;
    switch (d->state) {
        case kqx_popup_call_state_alert:
            prv_send_swb_event(context, d, &d->decline_events);
            prv_discard(context);
            break;
        case kqx_popup_call_state_in_progress:
            prv_move(context, d, kqx_popup_call_state_discard, kqx_popup_req_replace_under);
            break;
        case kqx_popup_call_state_ended:
        case kqx_popup_call_state_bt_error: prv_discard(context); break;
        case kqx_popup_call_state_more_opt:
        case kqx_popup_call_state_on_watch:
            prv_move(context, d, kqx_popup_call_state_in_progress, kqx_popup_req_replace_under);
            break;
        case kqx_popup_call_state_on_phone:
            prv_move(context, d, kqx_popup_call_state_hands_free_discard, kqx_popup_req_replace_under);
            break;
        case kqx_popup_call_state_low_bat:
            d->low_battery_ack = 1;
            prv_move(context, d, d->previous_state, kqx_popup_req_replace_under);
            break;
        default: prv_move(context, d, d->previous_state, kqx_popup_req_replace_under); break;
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_paused_btn_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    prv_diag1(4, 4);
    (void)Qxpub_Bluetooth_HandsfreeReleaseHeld();
    PELUelementHandle tile = peluGetParentElement(view, element, "*");
    if (tile != 0) {
        prv_animate(view, tile, "enable", 3);
        const char* tile_id = peluGetElementId(view, tile);
        const char* other_id =
            tile_id != nullptr && std::strcmp(tile_id, "tile-call1") == 0 ? "tile-call2" : "tile-call1";
        PELUelementHandle parent = peluGetParentElement(view, tile, "*");
        PELUelementHandle other = parent != 0 ? peluGetElementById(view, parent, other_id, "*") : 0;
        prv_animate(view, other, "disable", 3);
    }
    (void)peluSetTimer(view, 500, kTimerSwap);
    return 0;
}

QX_CALL_HANDLER(prv_popup_microphone_event) {
    bool activate = code == kqx_pelu_ev_activate;
    if (!activate && !(code == kqx_pelu_ev_load && prv_phase2(second))) return 0;
    tQxPopupCallData* d = prv_live_data();
    if (activate) {
        if (d->on_hold != 0) {
            (void)Qxpub_Bluetooth_HandsfreeReleaseHeld();
            d->on_hold = 0;
            prv_diag1(4, 6);
        } else if (d->microphone == 1) {
            d->microphone = 2;
            prv_diag1(4, 3);
        } else {
            d->microphone = 1;
            prv_diag1(4, 2);
        }
    }
    const char* icon = "./Resources/popups/images/call/mic_on.png";
    const char* animation = "highlight";
    if (d->on_hold != 0) {
        icon = "./Resources/popups/images/call/hold_icon.png";
        animation = "expand";
    } else if (d->microphone == 1) {
        icon = "./Resources/popups/images/call/mic_muted.png";
        animation = "unhighlight";
    }
    prv_animate(view, element, animation);
    PELUelementHandle image = peluGetElementById(view, element, "image", "*");
    if (image != 0) {
        (void)peluSetElementAttributeValue(view, image, "href", icon);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_on_watch) {
    tQxPopupCallData* d = prv_live_data();
    if (prv_is_load(code) && code == kqx_pelu_ev_load) {
        if (d->state == kqx_popup_call_state_on_watch) {
            prv_animate(view, element, "highlight");
            prv_animate(view, prv_find(view, "on-phone"), "unhighlight");
        }
        return 0;
    }
    if (code != kqx_pelu_ev_activate) return 0;
    if (d->state != kqx_popup_call_state_on_watch) {
        prv_set_popup_state(d, kqx_popup_call_state_on_watch);
    }
    if (d->audio_to_watch != 0) return 0;
    eQxStatus rc = Qxpub_Bluetooth_HandsfreeAudioToWatch();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to switch on watch 0x%x", kQxSource, __LINE__,
                    static_cast<unsigned>(rc));
        prv_move(s_context, d, kqx_popup_call_state_bt_error, kqx_popup_req_replace_over);
        return 0;
    }
    (void)peluSetTimer(view, 1500, kTimerAudioMove);
    d->audio_to_watch = 1;
    prv_animate(view, element, "highlight");
    prv_animate(view, prv_find(view, "on-phone"), "unhighlight");
    char text[256] = {};
    if (prv_sys_text(kStrToWatch, text, sizeof(text))) {
        prv_set_text(view, prv_find(view, "source-message"), text);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_on_phone_event) {
    if (code == kqx_pelu_ev_activate) Qx_DebugLog(kQxDebugLogLevel_Info, "on-phone activate");
    return 0;
}

QX_CALL_HANDLER(prv_popup_source_message_event) {
    if (code != kqx_pelu_ev_load || prv_live_data()->state != kqx_popup_call_state_on_watch) return 0;
    char text[256] = {};
    if (prv_sys_text(kStrToWatch, text, sizeof(text))) prv_set_text(view, element, text);
    return 0;
}

QX_CALL_HANDLER(prv_popup_tile_phone_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    tQxPopupCallData* d = prv_live_data();
    eQxStatus rc = Qxpub_Bluetooth_HandsfreeAudioToPhone();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to switch on phone 0x%x", kQxSource, __LINE__,
                    static_cast<unsigned>(rc));
        prv_set_popup_state(d, kqx_popup_call_state_bt_error);
    } else if (d->state != kqx_popup_call_state_on_phone) {
        prv_set_popup_state(d, kqx_popup_call_state_on_phone);
    }
    prv_request(s_context, kqx_popup_req_replace_over);
    return 0;
}

QX_CALL_HANDLER(prv_popup_tile_keypad_event) {
    if (code != kqx_pelu_ev_activate) return 0;
    eQxStatus rc = Qxgui_Popups_Show(s_context, kqx_popup_keypad, 0, 255, nullptr);
    if (rc != kqx_ok) {
        (void)glueReportError(22, "prv_popup_tile_keypad_event", __LINE__);
        return 22;
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_volume_event) {
    if (prv_is_load(code)) {
        (void)Qxgui_PopupUtils_SetVolumeButtonIcon(view, element, 0);
    } else if (code == kqx_pelu_ev_activate) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s:%d: launching volume conrol popup", kQxSource, __LINE__);
        (void)Qxgui_Popups_Show(s_context, kqx_popup_volume_control, 0, 2, nullptr);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_caller_event) {
    if (!prv_is_load(code) && code != kqx_pelu_ev_signal) return 0;
    char text[QX_POPUP_CALL_TEXT_SIZE + 1] = {};
    prv_slot_text(prv_live_data()->slot1, text, sizeof(text));
    prv_set_text(view, element, text);
    return 0;
}

QX_CALL_HANDLER(prv_popup_tile_call1_event) {
    if (code == kqx_pelu_ev_load) prv_set_call_tile_texts(view, element, prv_live_data()->slot1);
    return 0;
}

QX_CALL_HANDLER(prv_popup_tile_call2_event) {
    if (code == kqx_pelu_ev_load) prv_set_call_tile_texts(view, element, prv_live_data()->slot2);
    return 0;
}

QX_CALL_HANDLER(prv_popup_bt_error_msg_event) {
    if (code != kqx_pelu_ev_load || !prv_phase2(second)) return 0;
    char text[256] = {};
    if (prv_sys_text(prv_live_data()->call_count == 0 ? kStrBtErrorIdle : kStrBtErrorCall, text, sizeof(text))) {
        prv_set_text(view, peluGetElementById(view, element, "text", "*"), text);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_message_event) {
    if (code != kqx_pelu_ev_load) return 0;
    char text[256] = {};
    if (prv_sys_text(prv_live_data()->state == kqx_popup_call_state_inform_alt ? kStrInformAlt : kStrInform, text,
                     sizeof(text))) {
        prv_set_text(view, element, text);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_call_ended_msg_event) {
    if (code != kqx_pelu_ev_load || !prv_phase2(second)) return 0;
    tQxPopupCallData* d = prv_live_data();
    if (d->state != kqx_popup_call_state_other_ended) return 0;
    char before[256] = {};
    char after[256] = {};
    (void)prv_sys_text(kStrEndedBefore, before, sizeof(before));
    (void)prv_sys_text(kStrEndedAfter, after, sizeof(after));
    char text[768] = {};
    std::snprintf(text, sizeof(text), "%s %.200s %s", before, d->ended_text, after);
    prv_set_text(view, element, text);
    (void)peluSetTimer(view, 1000, kTimerOtherEnded);
    return 0;
}

QX_CALL_HANDLER(prv_popup_multicall_event) {
    if (code == kqx_pelu_ev_load && prv_phase2(second) && prv_live_data()->call_count == 2) {
        (void)peluSetElementAttributeValue(view, element, "display", "inline");
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_call_low_bat_event) {
    if (code != kqx_pelu_ev_load || !prv_phase2(second)) return 0;
    uint8_t level = prv_live_data()->battery_level;
    if (level > kLowBattery) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Battery popup invoked. Bat percentage not in expected range");
        return 0;
    }
    const char* colour = level <= 5 ? "qx-red" : "qx-white";
    uint32_t id = level <= 5 ? kStrLowBatRed : kStrLowBatWhite;
    PELUelementHandle image = prv_find(view, "low-bat-img");
    if (image != 0) {
        (void)peluSetElementAttributeValue(view, image, "fill", colour);
    }
    char text[256] = {};
    PELUelementHandle header = prv_find(view, "call-low-bat-header");
    if (header != 0 && prv_sys_text(id, text, sizeof(text))) {
        prv_set_text(view, header, text);
        (void)peluSetElementAttributeValue(view, header, "fill", colour);
    }
    return 0;
}

QX_CALL_HANDLER(prv_popup_tiny_clock_event) {
    if (!prv_is_load(code) || !prv_phase2(second)) return 0;
    uint32_t type = 0;
    uint32_t length = 0;
    bool one = Qxpub_UserConfig_ClockTypeGet(&type, sizeof(type), &length) != kqx_ok || type == 1;
    PELUelementHandle format = peluGetElementById(view, element, "format", "*");
    const char* text = appCommon_GetText(view, one ? kTextClock1 : kTextClockOther);
    if (format != 0 && text != nullptr) {
        prv_set_text(view, format, text);
    }
    (void)peluSetWidgetValue(view, element, static_cast<int32_t>(0x80000000u), 0);
    return 0;
}

QX_CALL_HANDLER(prv_popup_call_more_opt_event) {
    if (code != prv_ev("preload")) return 0;
    tQxPopupCallData* d = prv_live_data();
    tQxPopupCallSlot* slots[2] = {&d->slot1, &d->slot2};
    for (int i = 0; i < 2; ++i) {
        if (slots[i]->caller_text == nullptr) {
            slots[i]->caller_text = static_cast<char*>(std::calloc(1, QX_POPUP_CALL_TEXT_SIZE));
            if (slots[i]->caller_text != nullptr) {
                std::snprintf(slots[i]->caller_text, 13, "Call number%d", i + 1);
            }
        }
    }
    PELUelementHandle scroll = prv_find(view, "scrollmain");
    PELUelementHandle keypad = prv_find(view, "tile-keypad");
    PELUelementHandle infos = prv_find(view, "tile-call-infos");
    if (scroll != 0 && keypad != 0 && infos != 0) {
        (void)peluInsertBeforeElement(view, scroll, infos, keypad);
    }
    return 0;
}

// The call timer text; 1 when a system string cannot be read.
static int32_t prv_update_call_timer_text(PELUview* view, PELUelementHandle element, tQxPopupCallData* d) {
    if (element == 0) return 0;
    if (d->on_hold != 0) {
        char text[256] = {};
        (void)prv_sys_text(kStrOnHold, text, sizeof(text));
        prv_set_text(view, element, text);
        return 0;
    }
    uint16_t elapsed = 0;
    if (d->slot1.start_time != 0) {
        elapsed = static_cast<uint16_t>(Qx_Vos_GetRtcSeconds(nullptr) - d->slot1.start_time);
    }
    unsigned minutes = elapsed / 60u;
    unsigned seconds = elapsed % 60u;
    uint32_t ids[4];
    if (elapsed < 60) {
        ids[0] = 0x3C8FD076, ids[1] = 0x07637353;
    } else if (elapsed < 120) {
        ids[0] = 0x3C34D06F, ids[1] = 0x2C626C53;
    } else {
        ids[0] = 0x3C0DD06C, ids[1] = 0x05626953;
    }
    if (seconds == 0) {
        ids[2] = 0x0449CC71, ids[3] = 0x07266E4F;
    } else if (seconds == 1) {
        ids[2] = 0x03EECC6A, ids[3] = 0x2C26674F;
    } else {
        ids[2] = 0x03C7CC67, ids[3] = 0x0526644F;
    }
    char parts[4][32];
    for (int i = 0; i < 4; ++i) {
        if (!prv_sys_text(ids[i], parts[i], sizeof(parts[i]))) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s:%u: failed to get system strings", kQxSource, __LINE__);
            return 1;
        }
    }
    char text[256];
    std::snprintf(text, sizeof(text), "%s %d %s %s %d %s", parts[0], static_cast<int>(minutes), parts[1], parts[2],
                  static_cast<int>(seconds), parts[3]);
    prv_set_text(view, element, text);
    return 0;
}

QX_CALL_HANDLER(prv_popup_call_in_progress_event) {
    if (!prv_is_load(code)) return 0;
    (void)peluSetTimer(view, 1000, kTimerCall);
    (void)prv_update_call_timer_text(view, prv_find(view, "call-timer"), prv_live_data());
    return 0;
}

#define QX_ROW(id, fn) \
    PELUdispatchEntry { id, &fn }
static const PELUdispatchEntry kCallElements[29] = {
    QX_ROW("active-btn", prv_popup_active_btn_event),
    QX_ROW("alert-answer", prv_popup_alert_answer_event),
    QX_ROW("alert-hangup", prv_popup_alert_hangup_event),
    QX_ROW("bt-error-msg", prv_popup_bt_error_msg_event),
    QX_ROW("call-alert", prv_popup_call_primary_view_event),
    QX_ROW("call-ended-msg", prv_popup_call_ended_msg_event),
    QX_ROW("call-in-progress", prv_popup_call_in_progress_event),
    QX_ROW("call-low-bat", prv_popup_call_low_bat_event),
    QX_ROW("call-more-opt", prv_popup_call_more_opt_event),
    QX_ROW("caller", prv_popup_caller_event),
    QX_ROW("hangup", prv_popup_hangup_event),
    QX_ROW("message", prv_popup_message_event),
    QX_ROW("microphone", prv_popup_microphone_event),
    QX_ROW("more-opt", prv_popup_more_opt_event),
    QX_ROW("multicall", prv_popup_multicall_event),
    QX_ROW("no-button", prv_popup_no_btn),
    QX_ROW("ok-btn", prv_popup_ok_btn),
    QX_ROW("on-phone", prv_popup_on_phone_event),
    QX_ROW("on-watch", prv_popup_on_watch),
    QX_ROW("paused-btn", prv_popup_paused_btn_event),
    QX_ROW("source-message", prv_popup_source_message_event),
    QX_ROW("swipe-back-handle", prv_popup_swipe_back_event),
    QX_ROW("tile-call1", prv_popup_tile_call1_event),
    QX_ROW("tile-call2", prv_popup_tile_call2_event),
    QX_ROW("tile-keypad-btn", prv_popup_tile_keypad_event),
    QX_ROW("tile-phone", prv_popup_tile_phone_event),
    QX_ROW("tiny-clock", prv_popup_tiny_clock_event),
    QX_ROW("volume", prv_popup_volume_event),
    QX_ROW("yes-button", prv_popup_yes_btn),
};
#undef QX_ROW

// Load, reload, unload and preload reach the document's root: each element of
// the table present in the view hears it as the markup would deliver it.
static void prv_dispatch(PELUview* view, uint32_t element, int64_t time, uint32_t code, int64_t value, int64_t first,
                         int64_t second) {
    // A signal (the manager's refresh) is for the whole view, whichever element hears it.
    bool lifecycle = prv_is_load(code) || code == kqx_pelu_ev_unload || code == prv_ev("preload");
    if (code == kqx_pelu_ev_signal || (lifecycle && Qxgui_PopupUtils_IsRoot(view, element))) {
        // The root hears a load, reload or unload twice; its elements hear the second.
        if ((prv_is_load(code) || code == kqx_pelu_ev_unload) && !prv_phase2(second)) {
            return;
        }
        for (const PELUdispatchEntry& row : kCallElements) {
            // only this view's own elements: the views under the popup (the
            // clock face's "tiny-clock") have ids of the table too
            PELUelementHandle e = peluGetElementById(view, 0, row.id, "*");
            if (e != 0 && s_live != nullptr) {
                (void)row.handler(view, e, 1, time, code, value, first, second);
            }
        }
        return;
    }
    (void)peluDispatchEvent(view, element, 1, time, code, value, first, second, kCallElements, 29, 0);
}

static void prv_back(tQxPopupContext* context, tQxPopupCallData* d) {
    if (d->state == kqx_popup_call_state_bt_error) {
        prv_discard(context);
        return;
    }
    if (d->call_count == 0) {
        prv_send_swb_event(context, d, &d->decline_events);
        prv_discard(context);
        return;
    }
    switch (d->state) {
        case kqx_popup_call_state_discard:
        case kqx_popup_call_state_hands_free_discard:
            prv_move(context, d, d->previous_state, kqx_popup_req_replace_under);
            break;
        case kqx_popup_call_state_on_phone:
            prv_move(context, d, kqx_popup_call_state_hands_free_discard, kqx_popup_req_replace_over);
            break;
        case kqx_popup_call_state_on_watch:
            prv_move(context, d, kqx_popup_call_state_in_progress, kqx_popup_req_replace_under);
            break;
        default:
            if (d->previous_state == kqx_popup_call_state_on_phone) {
                prv_move(context, d, kqx_popup_call_state_hands_free_discard, kqx_popup_req_replace_over);
            } else {
                prv_move(context, d, kqx_popup_call_state_discard, kqx_popup_req_replace_under);
            }
            break;
    }
}

static int32_t Call_Callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code, int64_t value,
                             int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    tQxPopupCallData* d = prv_data(context);
    if (code == kqx_pelu_ev_timer) {
        uint64_t timer =
            static_cast<uint64_t>(static_cast<int32_t>(value) == PELU_UNDEFINED_VALUE ? second : value) & 0xFFFFFFFFu;
        switch (timer) {
            case kTimerSwap:
                if (d->state == kqx_popup_call_state_more_opt) {
                    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s:%u:  event 0x%x", kQxSource, __LINE__,
                                static_cast<unsigned>(code));
                    prv_move(context, d,
                             d->call_count == 0 ? kqx_popup_call_state_alert : kqx_popup_call_state_in_progress,
                             kqx_popup_req_replace_under);
                }
                break;
            case kTimerAnswerWait:
                if (d->answer_pending != 0) {
                    d->answer_pending = 0;
                    prv_answer(context, d);
                    prv_get_call_state(context, d);
                }
                break;
            case kTimerOtherEnded:
                if (d->state == kqx_popup_call_state_other_ended) {
                    prv_move(context, d, kqx_popup_call_state_in_progress, kqx_popup_req_replace_over);
                }
                break;
            case kTimerCall:
                (void)peluSetTimer(view, 1000, kTimerCall);
                (void)prv_update_call_timer_text(view, prv_find(view, "call-timer"), d);
                return 0;
            case kTimerAudioMove:
                if (d->audio_to_watch != 0) {
                    prv_move(context, d, kqx_popup_call_state_in_progress, kqx_popup_req_replace_under);
                    d->audio_to_watch = 0;
                }
                break;
            default: break;
        }
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    }
    if (code == kqx_pelu_ev_keypress) {
        if (value == static_cast<int64_t>(peluGetKeyCode("cancel"))) {
            prv_back(context, d);
            return 0;
        }
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    }
    if (code == kqx_pelu_ev_signal && (value == kqx_popup_sig_hidden || value == kqx_popup_sig_shown_again)) {
        if (value == kqx_popup_sig_hidden) {
            if (Qxgui_PopupMgr_IsDisplayOn()) (void)Qxsys_Vibration_Stop();
        } else if (d->state == kqx_popup_call_state_alert && d->answer_pending == 0) {
            (void)Qxsys_Vibration_Play(kRingPattern);
        }
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    }
    prv_dispatch(view, element, time, code, value, first, second);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return 0;
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

const tQxPopupDescriptor g_qx_popup_call = {"Call", &Call_NoticeAction, &Call_GetViewPath, nullptr, 2, 416,
                                            1,      &Call_Callback};
