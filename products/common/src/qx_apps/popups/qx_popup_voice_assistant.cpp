// The VoiceAssistant popup: the session with the voice assistant service, the
// popup's state machine, the decoding of the service's responses into the
// caption list and the kept card response, and its deadlines.
#include "products/common/src/qx_apps/popups/qx_popup_voice_assistant.h"

#include <pb_decode.h>

#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/popups/qx_popup_dictation.h"
#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_libs/fw-voice/src/qx_voice_assistant_response.pb.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_voice_assistant.cpp";

namespace {

constexpr uint32_t kAutoDismissMs = 60000;
constexpr uint32_t kSecondDeadlineMs = 30000;
constexpr uint32_t kListeningDeadlineMs = 10000;
constexpr uint32_t kContinuationDeadlineMs = 8000;
constexpr uint32_t kFocusDeadlineMs = 10000;
constexpr uint32_t kAlertListDeadlineMs = 1000;
constexpr uint8_t kFocusPriority = 4;
constexpr uint8_t kReleasePriority = 11;
constexpr uint32_t kNoChange = kqx_popup_req_no_change;
constexpr uint32_t kMgrQuiet = 0x2C0000u;  // do-not-disturb and sleep mode

// Reasons given to the voice service when the assistant leaves its active state.
constexpr uint32_t kExitInterrupted = 11;
constexpr uint32_t kExitUpdate = 12;
constexpr uint32_t kExitEnded = 13;

// The echo of a do-not-disturb change the assistant made itself.
bool s_dnd_echo = false;

const char* prv_flag_text(uint8_t flag) { return flag != 0 ? "DONE" : "NOT DONE"; }

// Setup counts as done only when both status words are 1. A failed read counts as not done, as
// does {1, 0}, and in either case prv_view_of shows the setup view.
bool prv_va_setup_done() {
    uint32_t status[2] = {};
    if (QxSystemSettings_Get(kqx_system_setting_va_status, status, sizeof(status)) != kqx_ok) {
        return false;
    }
    return status[0] == 1 && status[1] == 1;
}

// Picks the view file from setup status, state, error and response flags, in that order of
// precedence. Unfinished setup wins over every state. While responding, the first matching card
// bit decides: with both the default and the list bit set, the default card shows; with no card
// bit the caption view does. Errors 2, 14 and 15 share the setup view.
const char* prv_view_of(const tQxVaPopupState* s) {
    static constexpr char kMain[] = "./Resources/popups/popup_voice_assistant_main.view";
    static constexpr char kSetup[] = "./Resources/popups/popup_voice_assistant_setup.view";
    if (!prv_va_setup_done()) {
        return kSetup;
    }
    switch (s->state) {
        case kqx_va_error: return s->error == 2 || s->error == 14 || s->error == 15 ? kSetup : kMain;
        case kqx_va_responding:
            if ((s->response_flags & QX_VA_FLAG_DEFAULT_CARD) != 0) {
                return "./Resources/popups/popup_voice_assistant_response_default_card.view";
            }
            if ((s->response_flags & QX_VA_FLAG_LIST_CARD) != 0) {
                return "./Resources/popups/popup_voice_assistant_response_list_card.view";
            }
            if ((s->response_flags & QX_VA_FLAG_WEATHER_CARD) != 0) {
                return "./Resources/popups/popup_voice_assistant_response_weather_card.view";
            }
            return "./Resources/popups/popup_voice_assistant_response_caption.view";
        case kqx_va_alert_list: return "./Resources/popups/popup_voice_assistant_alert_list.view";
        default: return kMain;
    }
}

// These are raw state numbers, so they have to follow the kqx_va constants if those are
// renumbered. prv_popup_va_set_state compares the answer for the old and the new state and adjusts
// the app idle timeout when the two differ.
bool prv_keeps_display_on(uint32_t state) {
    return state == 0 || state == 1 || state == 2 || state == 3 || state == 9 || state == 12;
}

// Restarts the popup's own timeout. Like the other wrappers here it does nothing without a
// context, so the state code can call it unconditionally.
void prv_auto_dismiss(tQxPopupContext* context, uint32_t ms) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetTimeout(context, ms);
    }
}

// Separate from the auto-dismiss timeout. Its expiry comes back as kqx_popup_op_secondary_deadline
// and is handled by prv_second_deadline_expired, whose meaning depends on the state at that
// moment.
void prv_second_deadline(tQxPopupContext* context, uint32_t ms) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, ms);
    }
}

// Asks for focus and passes a secondary time along with it. focus_held records that the request
// was made, not its result. prv_second_deadline_expired reads the flag to tell a first expiry,
// which gives focus back, from a later one, which steps back.
void prv_focus(tQxPopupContext* context, tQxVaPopupState* s, uint32_t secondary_ms) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_RequestFocus(context, secondary_ms, kFocusPriority, 1);
    }
    s->focus_held = 1;
}

// Uses the same manager call as prv_focus, with the last argument 0 and the release priority.
// Clearing focus_held is what lets the next second deadline move the popup on.
void prv_release_focus(tQxPopupContext* context, tQxVaPopupState* s) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_RequestFocus(context, 0, kReleasePriority, 0);
    }
    s->focus_held = 0;
}

// Undoes prv_follow_up: the service is told to wait and the 60-second auto-dismiss, which the
// follow-up had set to 0, is put back. Some callers come here without a follow-up being armed, so
// the service call and the restart of the timeout happen then too.
void prv_leave_follow_up(tQxPopupContext* context, tQxVaPopupState* s) {
    Qx_Voice_Assistant_OnWaitState();
    s->follow_up_armed = 0;
    prv_auto_dismiss(context, kAutoDismissMs);
}

void prv_end_session() { (void)Qx_Voice_Assistant_EndSession(); }

// Entering idle already flushes the captions and releases the kept response, so the last two calls
// find nothing left and do no harm. The continuation flags are not touched by the state change and
// have to be cleared here.
void prv_return_to_idle(tQxPopupContext* context, tQxVaPopupState* s) {
    prv_popup_va_set_state(context, s, kqx_va_idle);
    QxPopupVa_ClearContinuation(s);
    QxPopupVa_ReleaseKept(s);
    QxPopupVa_FlushCaptions(s);
}

void prv_request(tQxPopupContext* context, uint32_t bits) {
    if (context != nullptr) {
        (void)Qxgui_PopupMgr_SetRequest(context, bits);
    }
}

// ---- captions of a response being decoded ----
struct tCaptionSink {
    tQxVaCaptionLink* head;
    // Address of the pointer that ends the list: head itself while the list is empty, otherwise
    // the last link's next. Appending therefore needs no walk and no empty case. Since it can
    // point into the sink itself, a copied sink would still append to the original.
    tQxVaCaptionLink** tail;
};

// nanopb passes the address of the field's arg, hence the extra dereference to reach the link
// being filled.
bool prv_popup_va_read_caption_to_link_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return QxPopupVa_ReadText(stream, &static_cast<tQxVaCaptionLink*>(*arg)->text,
                              "prv_popup_va_read_caption_to_link_callback");
}

bool prv_popup_va_read_token_to_link_callback(pb_istream_t* stream, const pb_field_t*, void** arg) {
    return QxPopupVa_ReadText(stream, &static_cast<tQxVaCaptionLink*>(*arg)->token,
                              "prv_popup_va_read_token_to_link_callback");
}

// Appends one caption to the list being built; the link stays in the list
// even when its strings fail, so that the list's flush frees it.
bool prv_popup_va_caption_link_create(pb_istream_t* stream, const pb_field_t*, void** arg) {
    auto* sink = static_cast<tCaptionSink*>(*arg);
    // The zeroed block matters: next must be null to end the list, and text and token must be null
    // because QxPopupVa_ReadText frees the old pointer before storing a new one and prv_free_link
    // frees both even if neither was decoded.
    auto* link = static_cast<tQxVaCaptionLink*>(std::calloc(1, sizeof(tQxVaCaptionLink)));
    if (link == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to malloc memory!", "prv_popup_va_caption_link_create");
        return false;
    }
    *sink->tail = link;
    sink->tail = &link->next;
    tQxVaCaption caption = tQxVaCaption_init_zero;
    caption.text.funcs.decode = &prv_popup_va_read_caption_to_link_callback;
    caption.text.arg = link;
    caption.token.funcs.decode = &prv_popup_va_read_token_to_link_callback;
    caption.token.arg = link;
    // Returning false here stops the outer pb_decode as well, so one bad caption makes
    // prv_popup_va_process_payload treat the whole response as undecodable.
    return pb_decode(stream, tQxVaCaption_fields, &caption);
}

void prv_free_link(tQxVaCaptionLink* link) {
    std::free(link->text);
    std::free(link->token);
    std::free(link);
}

// Frees the list from the front and leaves the head null, so a second flush is a no-op. The head
// moves on before the link is freed, because next is gone afterwards. Links with a token are
// logged as unseen; links without one go silently.
void prv_flush_list(tQxVaCaptionLink** head) {
    while (*head != nullptr) {
        tQxVaCaptionLink* link = *head;
        *head = link->next;
        if (link->token != nullptr) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Discarding unseen caption \"%s\" with token \"%s\".",
                        "prv_popup_va_caption_list_remove_link", link->text != nullptr ? link->text : "", link->token);
        }
        prv_free_link(link);
    }
}

// Moves the sink's links to the end of the popup's list: A, B plus a sink of C, D becomes A, B, C,
// D. The sink is emptied so that the flush at the end of prv_popup_va_process_payload does not
// free links the popup now owns. An empty sink changes nothing.
void prv_append_captions(tQxVaPopupState* s, tCaptionSink* sink) {
    tQxVaCaptionLink** end = &s->captions;
    while (*end != nullptr) {
        end = &(*end)->next;
    }
    *end = sink->head;
    sink->head = nullptr;
    sink->tail = &sink->head;
}

// The welcome state ends once the welcome animation ran and the service is ready.
bool prv_popup_va_welcome_state_end(tQxPopupContext* context, tQxVaPopupState* s) {
    // The welcome timer leads here whatever the state is, for example error after a session that
    // could not start. The guard leaves such a state as it is.
    if (s->state != kqx_va_welcome) {
        (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_popup_va_welcome_state_end), kQxSource, 240,
                         "prv_popup_va_welcome_state_end", "state");
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: We are in %d state not in welcome state",
                    "prv_popup_va_welcome_state_end", static_cast<int>(s->state));
        return false;
    }
    // The two flags can arrive in either order: one from the service's ready notice, the other
    // from the welcome timer. Whichever comes second finds both set and goes on; the first gets
    // false.
    if (s->init_done != 0 && s->welcome_done != 0) {
        // True means the welcome is over, not that listening began: prv_popup_va_start_listening
        // may equally answer the error or the busy state.
        prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
        prv_auto_dismiss(context, kAutoDismissMs);
        (void)Qxpub_Backlight_Poke();
        return true;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: listening is blocked, init is %s, welcome timeout is %s",
                "prv_popup_va_welcome_state_end", prv_flag_text(s->init_done), prv_flag_text(s->welcome_done));
    return false;
}

// Sets state and answers a reload when the view file changes, a refresh when not.
uint32_t prv_move(tQxPopupContext* context, tQxVaPopupState* s, uint32_t state) {
    // The old path has to be taken before the state changes. It depends on error and
    // response_flags too, so callers set the flags a new view needs before calling; only a
    // difference between the two looks asks for a reload.
    const char* before = prv_view_of(s);
    prv_popup_va_set_state(context, s, state);
    return std::strcmp(before, prv_view_of(s)) == 0 ? kqx_popup_req_refresh : kqx_popup_req_replace_over;
}

// ---- voice-assistant messages ----

uint32_t prv_service_state_changed(tQxPopupContext* context, tQxVaPopupState* s) {
    int32_t error = 0;
    int32_t service = Qx_Voice_Assistant_GetState(&error);
    uint32_t before = s->state;
    if (error != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Voice assistant error: \"%d\"", "prv_popup_va_notice_action",
                    static_cast<int>(error));
        // In welcome and in the states from kqx_va_error up to 8 there is no response on view to
        // protect, so whatever the error, the popup drops its captions and shows it.
        if (s->state == kqx_va_welcome || (s->state >= kqx_va_error && s->state <= 8)) {
            QxPopupVa_ClearContinuation(s);
            QxPopupVa_FlushCaptions(s);
            prv_popup_va_set_state(context, s, kqx_va_error);
            s->error = static_cast<uint32_t>(error);
        } else if (s->state == kqx_va_responding) {
            if (s->follow_up_armed != 0) {
                prv_leave_follow_up(context, s);
            }
            // While a response is on view, error 9 is the one that replaces it. Other errors end
            // an armed follow-up and leave the response where it is.
            if (error == 9) {
                QxPopupVa_ClearContinuation(s);
                if (s->focus_held != 0) {
                    prv_release_focus(context, s);
                }
                QxPopupVa_FlushCaptions(s);
                prv_popup_va_set_state(context, s, kqx_va_error);
                s->error = 9;
            }
        }
        // This holds when error 9 has just replaced a response, since prv_popup_va_set_state
        // recorded responding as the previous state. An error arriving in the error state records
        // error as the previous one and gets a plain refresh.
        if (s->previous_state == kqx_va_responding && s->state == kqx_va_error) {
            return kqx_popup_req_replace_under;
        }
        s->ui_ready = 1;
        return kqx_popup_req_refresh;
    }
    switch (service) {
        case kqx_va_service_idle:
            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Voice assistant is IDLE!", "prv_popup_va_notice_action");
            return 0;
        case kqx_va_service_received: return 0;
        case kqx_va_service_ready:
            // The second half of a delayed start: prv_restart and the assistant button park the
            // popup in this state while the service is still occupied, and the ready notice starts
            // the listening they wanted.
            if (s->state == kqx_va_waiting_ready) {
                prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
                return kqx_popup_req_replace_under;
            }
            // Ready during a response means the turn is finished on the service side. Focus is
            // given back and both deadlines start anew, so the response stays readable for a while
            // and then goes away.
            if (s->state == kqx_va_responding) {
                if (s->focus_held != 0) {
                    prv_release_focus(context, s);
                }
                s->second_deadline_armed = 1;
                prv_auto_dismiss(context, kAutoDismissMs);
                prv_second_deadline(context, kSecondDeadlineMs);
                s->follow_up_armed = 0;
                // A response that asked for a further answer goes straight back to listening. Both
                // flags count: one is set by a continuation that arrives while thinking, the other
                // by one that arrives during a response.
                if (s->continuation_expected != 0 || s->continuation_follow != 0) {
                    uint32_t next = prv_popup_va_start_listening(s);
                    if (next == kqx_va_error) {
                        (void)Qx_Voice_Assistant_AbortQuery();
                    } else {
                        // Replaces the 30 seconds set above with 8. If it runs out while
                        // listening, prv_second_deadline_expired sees the continuation flags and
                        // returns to the response instead of going idle.
                        prv_second_deadline(context, kContinuationDeadlineMs);
                    }
                    prv_popup_va_set_state(context, s, next);
                    return kqx_popup_req_replace_under;
                }
            } else if (s->state == kqx_va_welcome) {
                s->init_done = 1;
                // welcome_done is tested first so that a service that is ready before the
                // animation ends does not log a blocked start. In that case the welcome timer
                // makes the call later.
                if (s->welcome_done != 0 && prv_popup_va_welcome_state_end(context, s)) {
                    return kqx_popup_req_refresh;
                }
            }
            break;
        case kqx_va_service_listening:
            (void)Qxsys_Vibration_Play(12);
            prv_popup_va_set_state(context, s, kqx_va_listening);
            // Without this test the 10-second deadline would replace the 8 seconds already set for
            // a continuation.
            if (s->continuation_expected == 0 && s->continuation_follow == 0) {
                prv_second_deadline(context, kListeningDeadlineMs);
            }
            break;
        case kqx_va_service_speech: prv_popup_va_set_state(context, s, kqx_va_hearing); break;
        case kqx_va_service_waiting:
            prv_popup_va_set_state(context, s, kqx_va_thinking);
            // Must come before QxPopupVa_ClearContinuation, which clears the flag tested here.
            // After it the kept response of the previous turn would stay held.
            if (s->continuation_follow != 0) {
                QxPopupVa_ReleaseKept(s);
            }
            QxPopupVa_ClearContinuation(s);
            // prv_follow_up refuses to arm a follow-up while this is 0.
            s->response_spoken = 1;
            QxPopupVa_FlushCaptions(s);
            (void)Qxsys_Vibration_Play(24);
            break;
        default: break;
    }
    // A repeated notice for a state the popup is already in returns 0, so it causes no redraw.
    return s->state != before ? kqx_popup_req_refresh : 0;
}

// Arms a follow-up while a response is on view. It is refused in quiet modes and when spoken
// output is disabled, and the popup then keeps its normal timeouts.
uint32_t prv_follow_up(tQxPopupContext* context, tQxVaPopupState* s) {
    if (s->state != kqx_va_responding || s->response_spoken == 0 || (Qxgui_PopupMgr_GetState() & kMgrQuiet) != 0 ||
        Qx_Voice_IsTtsDisabled()) {
        return 0;
    }
    // follow_up_armed goes together with this 0: while it is set, prv_voice_message does not put
    // the 60 seconds back, and an expired second deadline does not leave the response.
    // prv_leave_follow_up reverses both.
    prv_auto_dismiss(context, 0);
    Qx_Voice_Assistant_OnFollowUpState();
    s->follow_up_armed = 1;
    return kqx_popup_req_refresh;
}

uint32_t prv_voice_message(tQxPopupContext* context, tQxVaPopupState* s, uint16_t subtype, const void* data) {
    // Voice traffic keeps the popup alive: each message restarts the 60 seconds, unless a
    // follow-up is armed, which runs without them.
    if (s->follow_up_armed == 0) {
        prv_auto_dismiss(context, kAutoDismissMs);
    }
    switch (subtype) {
        case 0: return prv_service_state_changed(context, s);
        case 1: return prv_popup_va_process_payload(context, s, data);
        case 2:
            // Retries a start that the service turned down as busy. If it answers 12 again, the
            // popup simply stays in busy until the next such message.
            if (s->state == kqx_va_busy) {
                prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
                return kqx_popup_req_refresh;
            }
            return 0;
        case 3: return prv_follow_up(context, s);
        default: return 0;
    }
}

// ---- lifecycle notices ----

uint32_t prv_session_start(tQxPopupContext* context, tQxVaPopupState* s) {
    QxPopupVa_ClearAnimations();
    (void)Qxpub_Audio_SetActiveStream(2);
    (void)Qxgui_Popups_Update(context, kqx_popup_halvon_assistant, nullptr);
    eQxStatus rc = Qx_Voice_Assistant_StartSession();
    s->welcome_done = 0;
    if (rc != kqx_ok) {
        prv_popup_va_set_state(context, s, kqx_va_error);
        s->init_done = 1;
        s->error = kqx_va_err_session;
    } else {
        prv_popup_va_set_state(context, s, kqx_va_welcome);
        s->init_done = 0;
        s->error = 0;
    }
    prv_auto_dismiss(context, kAutoDismissMs);
    return kNoChange;
}

// Begins a new turn when the shortcut is used on a popup that is already live. A running query is
// aborted, everything left from the old turn is dropped, and listening starts at once or after the
// service is ready. Leaving a response or the alert list asks for a view replacement, since their
// view files differ from the main one.
uint32_t prv_restart(tQxPopupContext* context, tQxVaPopupState* s) {
    uint32_t request = kqx_popup_req_refresh;
    if (s->state == kqx_va_listening || s->state == kqx_va_hearing || s->state == kqx_va_thinking) {
        Qx_Voice_Assistant_ReportEvent(6);
        (void)Qx_Voice_Assistant_AbortQuery();
    } else if (s->state == kqx_va_responding || s->state == kqx_va_alert_list) {
        request = kqx_popup_req_replace_under;
    }
    s->expanded = 0;
    s->expanded_widget_set = 0;
    QxPopupVa_ClearContinuation(s);
    s->scrolled = 0;
    QxPopupVa_ReleaseKept(s);
    QxPopupVa_FlushCaptions(s);
    int32_t error = 0;
    int32_t service = Qx_Voice_Assistant_GetState(&error);
    // In the other service states the popup waits in kqx_va_waiting_ready, and the ready notice
    // starts the listening.
    if (service == kqx_va_service_idle || service == kqx_va_service_ready) {
        prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
    } else {
        prv_popup_va_set_state(context, s, kqx_va_waiting_ready);
    }
    return request;
}

// Most states leave in two steps: the first expiry gives focus back or arms a further deadline, a
// later one steps back. Which step is due is read from focus_held and second_deadline_armed, both
// maintained by prv_popup_va_set_state.
uint32_t prv_second_deadline_expired(tQxPopupContext* context, tQxVaPopupState* s) {
    switch (s->state) {
        case kqx_va_welcome: return kNoChange;
        case kqx_va_error:
            // First expiry: focus goes back and another 30 seconds start. The next expiry finds no
            // focus held and returns to idle; close is false there, so even the setup errors do
            // not discard the popup.
            if (s->focus_held != 0) {
                prv_release_focus(context, s);
                prv_auto_dismiss(context, kAutoDismissMs);
                if (s->second_deadline_armed != 0) {
                    prv_second_deadline(context, kSecondDeadlineMs);
                }
                return kqx_popup_req_refresh;
            }
            prv_popup_va_back_action(context, s, false);
            return kNoChange;
        case kqx_va_listening:
            if (s->continuation_expected != 0 || s->continuation_follow != 0) {
                // The flags are cleared before returning to the response. Left set, the next ready
                // notice would find them in the responding state and start listening again.
                QxPopupVa_ClearContinuation(s);
                Qx_Voice_Assistant_ReportEvent(8);
                prv_popup_va_set_state(context, s, kqx_va_responding);
                s->continuation_prompt_pending = 1;
                // With no card bit left, prv_view_of chooses the caption view.
                s->response_flags = QX_VA_FLAG_CONTINUATION;
                (void)Qx_Voice_Assistant_AbortQuery();
                return kqx_popup_req_replace_over;
            }
            // The popup is idle before the query is aborted, so a ready notice that follows the
            // abort matches no branch in prv_service_state_changed and starts nothing.
            prv_popup_va_set_state(context, s, kqx_va_idle);
            s->continuation_follow = 0;
            Qx_Voice_Assistant_ReportEvent(7);
            QxPopupVa_FlushCaptions(s);
            (void)Qx_Voice_Assistant_AbortQuery();
            return kqx_popup_req_refresh;
        case kqx_va_responding:
            if (s->continuation_follow != 0 && s->follow_up_armed == 0) {
                s->continuation_follow = 0;
                s->continuation_prompt_pending = 1;
            }
            if (s->focus_held != 0) {
                prv_release_focus(context, s);
                return kqx_popup_req_refresh;
            }
            if (s->follow_up_armed == 0) {
                // An expanded card would make prv_popup_va_back_action merely collapse it and stay
                // in the response. Clearing the flag first lets the deadline leave the response in
                // one step.
                s->expanded = 0;
                s->expanded_widget_set = 0;
                prv_popup_va_back_action(context, s, false);
            }
            return kNoChange;
        case kqx_va_alert_list:
            // Both times are restarted before the focus test, so after focus is given back the
            // next 30 seconds are already running. When they end, the list is left for idle.
            prv_auto_dismiss(context, kAutoDismissMs);
            if (s->second_deadline_armed != 0) {
                prv_second_deadline(context, kSecondDeadlineMs);
            }
            if (s->focus_held == 0) {
                prv_popup_va_back_action(context, s, false);
                return 0;
            }
            prv_release_focus(context, s);
            return kqx_popup_req_refresh;
        case kqx_va_idle:
            // The deadline does no more than return focus here; an idle popup is closed by other
            // means, such as the auto-dismiss or the back key.
            if (s->focus_held != 0) {
                prv_release_focus(context, s);
                return kqx_popup_req_refresh;
            }
            return 0;
        default:
            // States that were entered with the deadline unarmed, such as hearing or thinking, get
            // one more 30-second period before the step back. kqx_va_waiting_ready is entered with
            // it armed and goes back on the first expiry.
            if (s->second_deadline_armed == 0) {
                s->second_deadline_armed = 1;
                prv_auto_dismiss(context, kAutoDismissMs);
                prv_second_deadline(context, kSecondDeadlineMs);
                return 0;
            }
            prv_popup_va_back_action(context, s, false);
            return kNoChange;
    }
}

// Final cleanup when the popup is discarded. The private state holds just pointers to the captions
// and the kept response, so both have to be given back here.
void prv_end(tQxPopupContext* context, tQxVaPopupState* s) {
    prv_popup_va_set_state(context, s, kqx_va_ended);
    Qx_Voice_ExitActiveState(kExitEnded);
    prv_end_session();
    QxPopupVa_ReleaseKept(s);
    QxPopupVa_FlushCaptions(s);
    (void)Qxgui_Popups_Update(context, kqx_popup_pin_pad, nullptr);
    s->response_spoken = 1;
}

void prv_dnd_setting_changed() {
    // Swallows a single notice: the one caused by the assistant's own change, announced through
    // QxPopupVa_SetDndEcho. Sending that back to the service would report its own action to it.
    if (s_dnd_echo) {
        s_dnd_echo = false;
        return;
    }
    uint32_t on = 0;
    (void)QxSystemSettings_Get(kqx_system_setting_voice_assistant_dnd_enabled, &on, sizeof(on));
    (void)Qx_Voice_Assistant_SendDoNotDisturbChanged(on == 1);
}

// Copies the bytes, so the message data need not be aligned. Null data reads as 0; otherwise at
// least four bytes must be present.
uint32_t prv_u32(const void* data) {
    uint32_t v = 0;
    if (data != nullptr) {
        std::memcpy(&v, data, sizeof(v));
    }
    return v;
}

// The routed messages and popup requests.
uint32_t prv_message(uint32_t op, tQxPopupContext* context, tQxVaPopupState* s, uint32_t channel, uint16_t subtype,
                     const void* data) {
    // Tells a popup that is already in the queue from a mere request. Most channels below act for
    // a queued popup alone.
    bool queued = op == kqx_popup_op_live_show;
    if (channel == kqx_msg_popup_request) {
        auto* record = static_cast<tQxPopupShowRecord*>(const_cast<void*>(data));
        switch (subtype) {
            case 1:
                if (!queued) {
                    if (record != nullptr) record->result = 0;
                    return kqx_popup_req_refresh;
                }
                if (record != nullptr) {
                    record->result = 0;
                    return kqx_popup_req_resort;
                }
                return kNoChange;
            case 4: {
                // This request needs a non-empty text to go ahead. A missing record, a null
                // pointer or an empty string all discard the popup, with 18 as the result where
                // there is a record to put it in.
                const char* text = record != nullptr ? static_cast<const char*>(record->data) : nullptr;
                if (text != nullptr && text[0] != '\0') {
                    if (record != nullptr) record->result = 0;
                    return kqx_popup_req_hold | kqx_popup_req_release_hold;
                }
                if (record != nullptr) record->result = 18;
                return kqx_popup_req_discard;
            }
            case 2:
                Qx_Voice_ExitActiveState(kExitUpdate);
                prv_end_session();
                return kqx_popup_req_discard;
            default: return kNoChange;
        }
    }
    if (channel == kqx_msg_voice_assistant) {
        if (!queued) {
            // A response reaches the popup even when it is not queued: its
            // actions run, nothing is shown, its memory is given back.
            return subtype == 1 ? prv_popup_va_process_payload(nullptr, nullptr, data) : 0;
        }
        return prv_voice_message(context, s, subtype, data);
    }
    // The channels below work on the popup's state, which an unqueued popup does not have.
    if (!queued) {
        return 0;
    }
    switch (channel) {
        case kqx_msg_alarm:
            // With close set, the effect depends on the state: a query in progress is aborted and
            // the popup goes idle, an expanded card collapses, and an idle popup is discarded.
            if (subtype == 1 || subtype == 2) {
                prv_popup_va_back_action(context, s, true);
                return kNoChange;
            }
            if (s->state == kqx_va_alert_list) {
                prv_auto_dismiss(context, kAutoDismissMs);
                return kNoChange;
            }
            return 0;
        case kqx_msg_settings:
            if (subtype == 0) {
                uint32_t id = prv_u32(data);
                // A different active assistant makes this popup's session pointless, so it is
                // discarded.
                if (id == kqx_system_setting_active_voice_asst) {
                    return kqx_popup_req_discard;
                }
                if (id == kqx_system_setting_voice_assistant_dnd_enabled) {
                    prv_dnd_setting_changed();
                    return 0;
                }
            }
            return kNoChange;
        case kqx_msg_window:
            // Ends the follow-up and forgets any continuation, but leaves the response on view.
            if (prv_u32(data) == 22 && s->state == kqx_va_responding && s->follow_up_armed != 0) {
                prv_leave_follow_up(context, s);
                QxPopupVa_ClearContinuation(s);
                return kqx_popup_req_refresh;
            }
            return kNoChange;
        case kqx_msg_popup_interrupt:
            // Subtypes 0 and 1 form a pair: the first ends the session while the popup stays
            // queued, the second opens a new one. Subtype 2 ends the session and discards the
            // popup.
            if (subtype == 0) {
                Qx_Voice_ExitActiveState(kExitInterrupted);
                prv_end_session();
                prv_leave_follow_up(context, s);
                QxPopupVa_ClearContinuation(s);
                return 0;
            }
            if (subtype == 1) {
                (void)Qx_Voice_Assistant_StartSession();
                return 0;
            }
            if (subtype == 2) {
                Qx_Voice_ExitActiveState(kExitInterrupted);
                prv_end_session();
                return kqx_popup_req_discard;
            }
            return 0;
        default: return kNoChange;
    }
}

// Entry point for the popup manager's notices. The return value is a set of request bits for the
// manager. A null context gives a null state, so branches that can run before the popup exists
// must not touch it.
uint32_t prv_popup_va_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel, uint16_t subtype,
                                    const void* data) {
    tQxVaPopupState* s = context != nullptr ? QxPopupVa_State(context) : nullptr;
    uint16_t ms = 0;
    Qx_DebugLog(kQxDebugLogLevel_Info, "[%d] Received new notice 0x%02x, type %d subtype %d current VA state %d\r\n",
                static_cast<int>(Qx_Vos_GetRtcSeconds(&ms)), static_cast<unsigned>(op), static_cast<int>(channel),
                static_cast<int>(subtype), s != nullptr ? static_cast<int>(s->state) : 0);
    switch (op) {
        case kqx_popup_op_show:
        case kqx_popup_op_live_show: return prv_message(op, context, s, channel, subtype, data);
        case kqx_popup_op_shortcut:
            // On a locked device the PIN pad is shown first and this popup is held behind it. If
            // the PIN pad is not available, the request goes on as on an unlocked device.
            if (Qxgui_PopupMgr_IsLocked()) {
                eQxStatus rc =
                    Qxgui_Popups_Show(nullptr, kqx_popup_pin_pad, 1, g_qx_popup_voice_assistant.priority, nullptr);
                if (rc == kqx_ok) return kqx_popup_req_hold;
                if (rc == kqx_not_available) return kNoChange;
                return 0;
            }
            return kNoChange;
        case kqx_popup_op_live_shortcut: return prv_restart(context, s);
        case kqx_popup_op_secondary_deadline: return prv_second_deadline_expired(context, s);
        // The session starts once the popup has been inserted, not when it is requested, so a
        // request that is refused or held opens none.
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: return prv_session_start(context, s);
        case kqx_popup_op_discard: prv_end(context, s); return kNoChange;
        default: return kNoChange;
    }
}

const char* prv_popup_va_get_view_path(tQxPopupContext* context) { return prv_view_of(QxPopupVa_State(context)); }

// Routes view events to the state code and then passes every one on to the default callback,
// including those handled here. The owner may no longer be a valid popup, so that is checked
// before its state is read.
int32_t prv_popup_va_view_callback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                   int64_t value, int64_t first, int64_t second) {
    auto* context = static_cast<tQxPopupContext*>(owner);
    if (!Qxgui_PopupMgr_IsPopupValid(context)) {
        return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
    }
    tQxVaPopupState* s = QxPopupVa_State(context);
    if (code == kqx_pelu_ev_signal && value == kqx_popup_sig_hidden) {
        QxPopupVa_Hidden(context, s);
    } else if (code == kqx_pelu_ev_keypress && value == static_cast<int64_t>(peluGetKeyCode("cancel"))) {
        prv_popup_va_back_action(context, s, true);
        prv_auto_dismiss(context, kAutoDismissMs);
    } else if (code == kqx_pelu_ev_timer) {
        // The timer's id is in value, or in second when value is undefined. The mask drops the
        // sign extension of a 32-bit id widened to 64 bits: -5 becomes 0xFFFFFFFB and compares
        // equal to the unsigned form.
        uint64_t timer =
            static_cast<uint64_t>(static_cast<int32_t>(value) == PELU_UNDEFINED_VALUE ? second : value) & 0xFFFFFFFFu;
        if (timer == QX_VA_WELCOME_TIMER) {
            prv_popup_va_pelu_timer_event(context, s);
        } else if (timer == QX_VA_ALERT_TIMER && s->state == kqx_va_alert_list) {
            QxPopupVa_AlertTimer(context, view);
        }
    } else {
        (void)QxPopupVa_DispatchElements(context, view, element, time, code, value, first, second);
    }
    return Qxgui_Popups_DefaultViewCallback(view, element, owner, time, code, value, first, second);
}

}  // namespace

// Reads the rest of the stream into a new zero-terminated string. nanopb limits the stream to the
// current field, so bytes_left is the string's length: 5 bytes give a block of 6. The caller owns
// the result.
bool QxPopupVa_ReadText(pb_istream_t* stream, char** out, const char* routine) {
    size_t length = stream->bytes_left;
    auto* text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Failed to malloc memory!", routine);
        return false;
    }
    if (!pb_read(stream, reinterpret_cast<pb_byte_t*>(text), length)) {
        std::free(text);
        return false;
    }
    text[length] = '\0';
    // *out must be null or a malloc block. It is replaced only after a complete read, so a failure
    // keeps the old text, and a field that occurs twice ends up with the last value.
    std::free(*out);
    *out = text;
    return true;
}

// The size given here and the cast in QxPopupVa_State must name the same type, since the manager's
// private data is used as that structure.
const tQxPopupDescriptor g_qx_popup_voice_assistant = {"VoiceAssistant",
                                                       &prv_popup_va_notice_action,
                                                       &prv_popup_va_get_view_path,
                                                       nullptr,
                                                       11,
                                                       sizeof(tQxVaPopupState),
                                                       1,
                                                       &prv_popup_va_view_callback};

tQxVaPopupState* QxPopupVa_State(tQxPopupContext* context) {
    auto* s = static_cast<tQxVaPopupState*>(Qxgui_PopupMgr_GetPrivateData(context));
    QX_CHECK_AT(s != nullptr, kQxSource, 100);
    return s;
}

// The single place where the state changes. It keeps the previous state, the idle timeout, focus
// and the second-deadline flag in step, but does not set error, which is left to the callers.
// Setting the current state again makes previous_state equal to it.
void prv_popup_va_set_state(tQxPopupContext* context, tQxVaPopupState* s, uint32_t state) {
    s->previous_state = s->state;
    s->state = state;
    bool was_on = prv_keeps_display_on(s->previous_state);
    bool is_on = prv_keeps_display_on(state);
    // The idle timeout is changed only when the popup crosses between the two groups of states;
    // moving from state 3 to 9, for example, makes no call.
    if (is_on && !was_on) {
        (void)Qxsys_AppIdle_ModifyTimeout(true, 0);
    } else if (!is_on && was_on) {
        (void)Qxsys_AppIdle_ModifyTimeout(false, 0);
    }
    switch (state) {
        case kqx_va_ended:
            if (s->focus_held != 0) {
                prv_release_focus(context, s);
            }
            s->second_deadline_armed = 0;
            break;
        // Going idle drops the captions and the kept response, so code that still needs either
        // must use it before this change. The fall-through then gives idle the same short focus as
        // the alert list.
        case kqx_va_idle:
            QxPopupVa_FlushCaptions(s);
            QxPopupVa_ReleaseKept(s);
            [[fallthrough]];
        case kqx_va_alert_list:
            prv_focus(context, s, kAlertListDeadlineMs);
            s->second_deadline_armed = 1;
            break;
        case kqx_va_listening:
        case kqx_va_busy:
        case kqx_va_hearing:
        case kqx_va_thinking:
        case 8:
            // No secondary time is passed and the flag is cleared, because these states last as
            // long as the service or the speaker needs. The service notices set a deadline for
            // listening themselves.
            prv_focus(context, s, 0);
            s->second_deadline_armed = 0;
            break;
        case kqx_va_waiting_ready: prv_leave_follow_up(context, s); [[fallthrough]];
        case kqx_va_error:
        case kqx_va_responding:
            prv_focus(context, s, kFocusDeadlineMs);
            s->second_deadline_armed = 1;
            break;
        default: break;
    }
}

// Asks the service to listen and translates its answer into the state to enter next; the caller
// must still pass that to prv_popup_va_set_state. A failure leaves its reason in error, and
// success clears an old one.
uint32_t prv_popup_va_start_listening(tQxVaPopupState* s) {
    eQxStatus rc = Qx_Voice_Assistant_StartListening();
    switch (static_cast<int32_t>(rc)) {
        case 0: s->error = 0; return kqx_va_listening;
        case 4: s->error = kqx_va_err_session; return kqx_va_error;
        case 8: s->error = kqx_va_err_listen_8; return kqx_va_error;
        // Busy is not an error, so error keeps its value. A later voice message of subtype 2 tries
        // again.
        case 12: return kqx_va_busy;
        default: s->error = kqx_va_err_listen_unknown; return kqx_va_error;
    }
}

void QxPopupVa_FlushCaptions(tQxVaPopupState* s) { prv_flush_list(&s->captions); }

// The memory handle is what goes back to the service; the data pointer must not be used after
// that. All three fields are cleared, so releasing twice is harmless.
void QxPopupVa_ReleaseKept(tQxVaPopupState* s) {
    if (s->kept_memory != nullptr) {
        Qx_Voice_Assistant_FreeMemory(s->kept_memory);
    }
    s->kept_data = nullptr;
    s->kept_length = 0;
    s->kept_memory = nullptr;
}

// Either flag alone makes the next ready notice start listening, so the two are cleared together
// whenever a conversation is broken off.
void QxPopupVa_ClearContinuation(tQxVaPopupState* s) {
    s->continuation_expected = 0;
    s->continuation_follow = 0;
}

// Goes back one level rather than closing at once: a query is aborted, an expanded card collapses,
// a response or list gives way to idle. close tells whether the last level may discard the popup;
// the deadlines pass false and so end in idle.
void prv_popup_va_back_action(tQxPopupContext* context, tQxVaPopupState* s, bool close) {
    switch (s->state) {
        case kqx_va_listening:
        case kqx_va_hearing:
        case kqx_va_thinking:
        case 8:
            if (s->continuation_expected != 0) {
                QxPopupVa_FlushCaptions(s);
                QxPopupVa_ClearContinuation(s);
            }
            // Thinking is reported as 4 and the earlier states as 5. The state is read here,
            // before the fall-through changes it to idle.
            Qx_Voice_Assistant_ReportEvent(s->state == kqx_va_thinking ? 4 : 5);
            (void)Qx_Voice_Assistant_AbortQuery();
            [[fallthrough]];
        case kqx_va_error:
            // These are the errors that prv_view_of answers with the setup view. There is nothing
            // to return to from it, so a closing back discards the popup.
            if ((s->error == 2 || s->error == 14 || s->error == 15) && close) {
                if (context != nullptr) (void)Qxgui_PopupMgr_RequestDiscard(context);
                return;
            }
            prv_request(context, kqx_popup_req_refresh);
            prv_return_to_idle(context, s);
            return;
        case kqx_va_responding:
            // The first back only collapses the card; a second one leaves the response.
            if (s->expanded != 0) {
                s->expanded = 0;
                s->expanded_widget_set = 0;
                prv_request(context, kqx_popup_req_refresh);
                return;
            }
            s->scrolled = 0;
            prv_leave_follow_up(context, s);
            [[fallthrough]];
        case kqx_va_alert_list:
            prv_request(context, kqx_popup_req_replace_under);
            prv_return_to_idle(context, s);
            return;
        default:
            if (close) {
                if (context != nullptr) (void)Qxgui_PopupMgr_RequestDiscard(context);
                return;
            }
            prv_return_to_idle(context, s);
            return;
    }
}

// The button's effect depends on the state: it interrupts a query and starts a new one, starts
// listening from idle, a response or the alert list, and is ignored during welcome and listening.
// From an error it returns to idle, so listening takes another press.
void QxPopupVa_AssistantButton(tQxPopupContext* context, tQxVaPopupState* s) {
    switch (s->state) {
        case kqx_va_welcome:
        case kqx_va_listening: return;
        case kqx_va_error:
            prv_popup_va_set_state(context, s, kqx_va_idle);
            prv_request(context, kqx_popup_req_replace_under);
            return;
        case kqx_va_hearing:
        case kqx_va_thinking:
            if (s->continuation_expected != 0) {
                QxPopupVa_FlushCaptions(s);
                QxPopupVa_ClearContinuation(s);
            }
            Qx_Voice_Assistant_ReportEvent(3);
            (void)Qx_Voice_Assistant_AbortQuery();
            [[fallthrough]];
        case kqx_va_idle:
            prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
            prv_request(context, kqx_popup_req_refresh);
            return;
        case kqx_va_responding: {
            // Captions of a conversation that is still going on are kept, so the next turn can add
            // to them. Otherwise the new question starts with an empty list.
            if (s->continuation_expected == 0 && s->continuation_follow == 0) {
                QxPopupVa_FlushCaptions(s);
            }
            QxPopupVa_ReleaseKept(s);
            int32_t error = 0;
            // Relies on the order of the service constants: a value above ready means the service
            // is still working, so the popup waits for its ready notice instead of starting now.
            if (Qx_Voice_Assistant_GetState(&error) > kqx_va_service_ready) {
                prv_popup_va_set_state(context, s, kqx_va_waiting_ready);
                prv_request(context, kqx_popup_req_replace_under);
                return;
            }
            prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
            prv_request(context, kqx_popup_req_replace_under);
            return;
        }
        case kqx_va_alert_list:
            prv_popup_va_set_state(context, s, prv_popup_va_start_listening(s));
            prv_request(context, kqx_popup_req_replace_under);
            return;
        default: prv_popup_va_set_state(context, s, kqx_va_ended); return;
    }
}

void QxPopupVa_Hidden(tQxPopupContext* context, tQxVaPopupState* s) {
    // While listening, a display that merely went dark is woken and the query goes on. It is
    // cancelled below when the popup was really hidden.
    if (s->state == kqx_va_listening && !Qxgui_PopupMgr_IsDisplayOn() && Qxgui_PopupMgr_IsPopupDisplayed()) {
        (void)Qxpub_Backlight_Poke();
        return;
    }
    // A response, an error or the alert list has no query to cancel and survives being hidden.
    if (s->state == kqx_va_listening || s->state == kqx_va_hearing || s->state == kqx_va_thinking) {
        QxPopupVa_ClearContinuation(s);
        QxPopupVa_FlushCaptions(s);
        Qx_Voice_Assistant_ReportEvent(9);
        (void)Qx_Voice_Assistant_AbortQuery();
        prv_popup_va_set_state(context, s, kqx_va_idle);
        prv_request(context, kqx_popup_req_refresh);
    }
}

// Runs when the welcome animation's timer fires. It supplies the second of the two conditions for
// listening, after checking that the microphone is on.
void prv_popup_va_pelu_timer_event(tQxPopupContext* context, tQxVaPopupState* s) {
    s->ui_ready = 1;
    s->welcome_done = 1;
    uint32_t microphone = 1;
    if (QxSystemSettings_Get(kqx_system_setting_microphone_enabled, &microphone, sizeof(microphone)) != kqx_ok) {
        // The failed call may have altered the value, so it is set again: an unreadable setting
        // counts as a microphone that is on.
        microphone = 1;
    }
    // Returning here skips the end of the welcome, so no listening starts with the microphone off.
    // The settings popup takes this one's place.
    if (microphone == 0) {
        (void)Qxgui_Popups_Show(context, kqx_popup_mic_config, 0, 255, nullptr);
        prv_request(context, kqx_popup_req_discard);
        return;
    }
    if (s->init_done == 0) {
        int32_t error = 0;
        if (Qx_Voice_Assistant_GetState(&error) == kqx_va_service_ready && error != 0) {
            s->init_done = 1;
            (void)ASSERT_Log(0, reinterpret_cast<uintptr_t>(&prv_popup_va_pelu_timer_event), kQxSource, 700,
                             "prv_popup_va_pelu_timer_event", "init");
        }
    }
    (void)prv_popup_va_welcome_state_end(context, s);
    prv_request(context, kqx_popup_req_refresh);
}

// Decodes a response, turns it into an error g and flag bits b, and applies them according to the
// current state. Without a context and state it still runs the directives, shows nothing and
// returns 0. Captions and memory that no state took over are released at the end.
uint32_t prv_popup_va_process_payload(tQxPopupContext* context, tQxVaPopupState* s, const void* payload) {
    if (payload == nullptr) {
        return 0;
    }
    tQxVaResponseEvent event{};
    std::memcpy(&event, payload, sizeof(event));
    if (event.data == nullptr) {
        return 0;
    }
    // The handle that gives the response's memory back. It is set to null when the popup keeps the
    // response, and whatever is still here at the end is freed.
    const char* memory = event.request_id;
    tCaptionSink sink{nullptr, nullptr};
    sink.tail = &sink.head;
    tQxVaResponse response = tQxVaResponse_init_zero;
    response.content.captions.funcs.decode = &prv_popup_va_caption_link_create;
    response.content.captions.arg = &sink;
    // Directives run inside pb_decode, as they are met, before the flags below are worked out.
    // Those already decoded have taken effect even if a later part of the message is malformed.
    // The argument is null when the popup is not queued.
    response.directives.funcs.decode = &prv_popup_va_process_action_callback;
    response.directives.arg = s;
    pb_istream_t stream = pb_istream_from_buffer(event.data, static_cast<size_t>(event.length));
    uint32_t g = 0;
    uint32_t b = 0;
    if (!pb_decode(&stream, tQxVaResponse_fields, &response)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Can't unpack response payload", "prv_popup_va_process_payload");
        g = kqx_va_err_undecodable;
    } else {
        const tQxVaContent& c = response.content;
        if (c.has_weather_card) b |= QX_VA_FLAG_WEATHER_CARD;
        if (c.has_list_card) b |= QX_VA_FLAG_LIST_CARD;
        if (c.has_default_card) b |= QX_VA_FLAG_DEFAULT_CARD;
        if (c.has_continuation && c.continuation == 1) b |= QX_VA_FLAG_CONTINUATION;
        if (c.has_view && c.view == 1) b |= QX_VA_FLAG_SPEECH;
        bool captions = sink.head != nullptr;
        // Content that is present but has nothing to show is an error. A response with directives
        // alone has no content and is not, so it leaves both g and b at 0.
        if (response.has_content && b == 0 && !captions) {
            g = kqx_va_err_response_12;
        }
        if (captions) b |= QX_VA_FLAG_SPEECH;
        if (response.has_error) {
            switch (response.error) {
                case 1: g = kqx_va_err_response_1; break;
                case 2: g = kqx_va_err_response_2; break;
                case 3: g = kqx_va_err_response_3; break;
                case 10: g = kqx_va_err_response_10; break;
                case 11: g = kqx_va_err_response_11; break;
                case 12: g = kqx_va_err_response_12; break;
                case 13: g = kqx_va_err_response_13; break;
                // An unlisted code keeps an error found above: code 7 with empty content stays
                // kqx_va_err_response_12, while with a caption it becomes kqx_va_err_undecodable.
                default: g = g != 0 ? g : kqx_va_err_undecodable; break;
            }
        }
    }
    uint32_t request = 0;
    if (context != nullptr && s != nullptr && (g != 0 || b != 0)) {
        bool settled = false;
        if (g == kqx_va_err_response_10) {
            uint32_t status[2] = {};
            (void)QxSystemSettings_Get(kqx_system_setting_va_status, status, sizeof(status));
            // With the second status word 0 the setup check fails as well, so the reload brings up
            // the setup view. Otherwise this error is treated like the others below.
            if (status[1] == 0) {
                prv_end_session();
                prv_popup_va_set_state(context, s, kqx_va_error);
                request = kqx_popup_req_replace_over;
                settled = true;
            }
        }
        // Errors take over the popup in the states before a response is on view. One that arrives
        // during a response does not displace it.
        if (!settled && g != 0 && (s->state == kqx_va_welcome || (s->state >= kqx_va_error && s->state <= 8))) {
            // Error 13 ends the turn quietly: the popup goes idle and error keeps its old value.
            uint32_t next = g == kqx_va_err_response_13 ? kqx_va_idle : kqx_va_error;
            if (next == kqx_va_error) {
                s->error = g;
            }
            if (s->continuation_follow != 0) {
                QxPopupVa_ReleaseKept(s);
            }
            QxPopupVa_ClearContinuation(s);
            QxPopupVa_FlushCaptions(s);
            (void)Qx_Voice_Assistant_AbortQuery();
            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: switching to error state. error:%d.",
                        "prv_popup_va_process_payload", static_cast<int>(g));
            request = prv_move(context, s, next);
            settled = true;
        }
        if (!settled) {
            switch (s->state) {
                case kqx_va_responding:
                    // A continuation normally turns the popup to captions. While a list or weather
                    // card is on view it is treated as ordinary speech instead, so its captions
                    // are added and the card stays.
                    if ((b & QX_VA_FLAG_CONTINUATION) == 0 ||
                        (s->response_flags & (QX_VA_FLAG_LIST_CARD | QX_VA_FLAG_WEATHER_CARD)) != 0) {
                        if ((b & QX_VA_FLAG_SPEECH) != 0) {
                            // After a failed alert the captions already listed no longer fit, so
                            // the new ones replace them; otherwise they are added at the end.
                            if (s->set_alert_failed != 0) {
                                Qx_DebugLog(kQxDebugLogLevel_Warning,
                                            "%s: Got \"expected\" response so switching to it.",
                                            "prv_popup_va_process_payload");
                                QxPopupVa_FlushCaptions(s);
                            }
                            prv_append_captions(s, &sink);
                            request = prv_move(context, s, kqx_va_responding);
                        } else {
                            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Unexpected response of type:%d.",
                                        "prv_popup_va_process_payload", static_cast<int>(b & ~QX_VA_FLAG_CONTINUATION));
                        }
                    } else {
                        // Makes the ready notice after this response start listening again.
                        s->continuation_follow = 1;
                        prv_append_captions(s, &sink);
                        s->response_flags = QX_VA_FLAG_CONTINUATION;
                        request = prv_move(context, s, kqx_va_responding);
                    }
                    break;
                case kqx_va_listening:
                case kqx_va_busy:
                case kqx_va_hearing:
                    // Captions are accepted here only as part of an expected continuation. Others
                    // stay in the sink and are freed at the end.
                    if ((b & QX_VA_FLAG_SPEECH) != 0 && s->continuation_expected != 0) {
                        prv_append_captions(s, &sink);
                        request = kqx_popup_req_refresh;
                    }
                    break;
                case kqx_va_thinking:
                    // Compares just the bits 0x04, 0x08 and 0x10: the continuation flag must be
                    // the only one of them set, and bits outside the mask play no part.
                    if ((b & 0x1Cu) == QX_VA_FLAG_CONTINUATION) {
                        s->continuation_expected = 1;
                        prv_append_captions(s, &sink);
                        s->response_flags = QX_VA_FLAG_CONTINUATION;
                    } else {
                        if ((b & (QX_VA_FLAG_DEFAULT_CARD | QX_VA_FLAG_LIST_CARD | QX_VA_FLAG_WEATHER_CARD)) != 0) {
                            // One response is kept for the card views: one still
                            // kept from before a follow-up is given back first.
                            QxPopupVa_ReleaseKept(s);
                            // The popup now owns this memory; QxPopupVa_ReleaseKept gives it back
                            // later. Clearing the local handle keeps the end of this function from
                            // freeing it too.
                            s->kept_data = event.data;
                            s->kept_length = event.length;
                            s->kept_memory = memory;
                            memory = nullptr;
                        }
                        s->response_flags = b & ~QX_VA_FLAG_CONTINUATION;
                        // The old links must be freed before the head is overwritten, or they
                        // would be lost. The emptied sink then leaves the final flush nothing to
                        // free.
                        QxPopupVa_FlushCaptions(s);
                        s->captions = sink.head;
                        sink.head = nullptr;
                        sink.tail = &sink.head;
                    }
                    // The flags are already set at this point, so the new path names the right
                    // card view and the difference from the thinking view requests the reload.
                    request = prv_move(context, s, kqx_va_responding);
                    break;
                default: break;
            }
        }
    }
    prv_flush_list(&sink.head);
    if (memory != nullptr) {
        Qx_Voice_Assistant_FreeMemory(memory);
    }
    return request;
}

// Call with true only when a change notice for the setting will follow, since the flag stays set
// until one arrives and then suppresses exactly that one.
void QxPopupVa_SetDndEcho(bool on) { s_dnd_echo = on; }
