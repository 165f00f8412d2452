// "Halvon Assistant": the voice assistant's screen as a machine of four popup
// states (idle, listening, processing, responding) driven by popup-manager
// notices, the assistant service's events and the view's events. This file is
// the catalogue row, the notice handler, the states and their transitions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "products/common/src/qx_apps/popups/qx_popup_halvon_asst.h"
#include "products/common/src/qx_apps/widgets/qx_assistant_widgets.h"
#include "products/common/src/vimo_stubs/qx_assistant_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "products/common/src/vimo_stubs/qx_voice_dep_settings_sim.h"
#include "qx_libs/fw-voice/src/qx_voice_dep_app.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"

// The path handed to the check and assert macros so that a failed check reports this source; the
// numbers passed next to it are fixed labels, not the current position in the text.
static constexpr char kQxSource[] = "products/common/src/qx_apps/popups/qx_popup_halvon_asst.cpp";

namespace {

constexpr uint32_t kPopupRequest = 21;  // requests between popups
constexpr uint32_t kDefault = kqx_popup_req_no_change;
constexpr uint32_t kRefresh = kqx_popup_req_refresh;
constexpr uint32_t kDiscard = kqx_popup_req_discard;
// Compared with the first 32-bit word of a kqx_msg_window payload; a match sets cover_gesture,
// which the responding state uses up later.
constexpr uint16_t kCoverGesture = 22;
// The setting id that a settings notice carries in its first word; a notice for this id discards
// the popup, and other ids are answered with 0.
constexpr uint32_t kSettingActiveVoiceAsst = 59;
// The pause before listening is tried again when the service answers kqx_msg_not_handled. It runs
// on the secondary timer, which the idle state also uses for kInvocationMs.
constexpr uint32_t kRetryMs = 200;
constexpr uint32_t kInvocationMs = 4000;

// The context of the popup now in use. It is set on entry and again on each notice that finds a
// current state, and cleared on exit if it still points to the popup that is leaving.
tQxPopupContext* s_context = nullptr;
// Supplies the message queue that service events are posted to. It must be set before the popup is
// inserted: with no source, entry skips both the callbacks and the session.
tQxHvQueueSourceFn s_queue_source = nullptr;
// One buffer for the whole file, also handed out through an accessor, so each fetch overwrites the
// text that earlier holders of the pointer see.
char s_transcription[QX_HV_TRANSCRIPTION_SIZE];
char s_screen_text[QX_HV_SCREEN_TEXT_SIZE];
bool s_invocation_shown = false;

// The override stands in for the service whenever it is on; the interface
// forwards to it on the desktop anyway, so the two paths meet.
eQxStatus prv_start_session() {
    // The override is asked on each call and not remembered, so switching it takes effect at the
    // next call. The wrappers below follow the same pattern.
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_StartSession() : Qx_HalvonAsst_StartSession();
}
eQxStatus prv_end_session() {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_EndSession() : Qx_HalvonAsst_EndSession();
}
eQxStatus prv_abort_query() {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_AbortQuery() : Qx_HalvonAsst_AbortQuery();
}
eQxStatus prv_start_listening_call() {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_StartListening() : Qx_HalvonAsst_StartListening();
}
void prv_free_response(const void* response) {
    // The override's call takes no pointer, so the response argument matters for the service path
    // alone.
    if (Qx_HalvonAsstOverride_IsEnabled()) {
        Qx_HalvonAsstOverride_FreeResponseMemory();
    } else {
        Qx_HalvonAsst_FreeResponseMemory(response);
    }
}
const char* prv_error_name(int32_t error) {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_ErrorToString(error)
                                             : Qx_HalvonAsst_ErrorToString(error);
}
const char* prv_state_name(int32_t state) {
    return Qx_HalvonAsstOverride_IsEnabled() ? Qx_HalvonAsstOverride_StateToString(state)
                                             : Qx_HalvonAsst_StateToString(state);
}

// The service's events become kqx_msg_hv_service messages on the queue given
// as user value.
void prv_service_callback(uint32_t event, const void* payload, void* queue) {
    (void)Qx_Voice_Dep_PostHvEvent(event, payload, queue);
}

// Gets the popup's private data for code that runs while the popup exists. Callers use the result
// without a null test of their own, so the context must already have its data; the notice handler,
// which may be called without a context, does its own lookup instead.
tQxHvAsstPopupState* prv_state(tQxPopupContext* context) {
    auto* s = context != nullptr ? static_cast<tQxHvAsstPopupState*>(Qxgui_PopupMgr_GetPrivateData(context)) : nullptr;
    QX_CHECK_AT(s != nullptr, kQxSource, 80);
    return s;
}

// Sets the main timeout, separate from the secondary one used for retries, the prompt and the
// microphone. Playback passes 0 here, and the end of playback puts QX_HV_AUTO_DISMISS_MS back.
void prv_auto_dismiss(tQxPopupContext* context, uint32_t ms) { (void)Qxgui_PopupMgr_SetTimeout(context, ms); }

// ---- listening ----

uint32_t prv_show_error(tQxPopupContext* context, int32_t kind, int32_t detail, uint8_t restart) {
    // The restart value is 1 for the errors that leave this popup in place and 0 where the caller
    // also requests a discard. The outcome of the show call is not passed on; callers get 0 either
    // way.
    tQxHvAsstErrorRequest request{kind, detail, restart, 0, {0, 0}};
    (void)Qxgui_Popups_Show(context, kqx_popup_halvon_assistant_error, 1, 11, &request);
    return 0;
}

// Asks the service to listen and sorts the answer into three results. Success and "busy, try
// later" both return kRefresh, so a caller that must tell them apart asks prv_retrying afterwards;
// any other answer shows the connection error and returns kDiscard.
uint32_t prv_start_listening(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    tQxHvAsstStateDesc* current = s->current;
    // The old retry mark is removed before the attempt, so that after the call the flag speaks for
    // this attempt alone.
    s->states[kqx_hv_popup_idle]->flags &= static_cast<uint8_t>(~kqx_hv_idle_retry);
    eQxStatus status = prv_start_listening_call();
    // A pending answer leads to starting a session and asking exactly once more. If the second
    // answer is pending too, it matches neither test below and ends in the error path, so this
    // cannot loop.
    if (status == kqx_pending) {
        (void)prv_start_session();
        status = prv_start_listening_call();
    }
    if (status == kqx_ok) {
        // A new query is now running, so an earlier barge-in request has been met. Leaving
        // barge_in_pending set would make the end of this query's voice input abort it.
        s->voice_active = 1;
        s->barge_in_pending = 0;
        return kRefresh;
    }
    // Busy is not an error: the flag and a 200 ms secondary timeout bring
    // prv_hv_state_idle_on_timeout back here. Each further busy answer arms another 200 ms, with
    // no limit on the number of rounds.
    if (status == kqx_msg_not_handled) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: Voice busy, retrying in %u ms!", "prv_start_listening", kRetryMs);
        current->flags |= kqx_hv_idle_retry;
        (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kRetryMs);
        return kRefresh;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot start HV service listening phase (%d)", "prv_start_listening",
                static_cast<int>(status));
    // Focus is given back before the error popup is shown and this one asks to be discarded, so
    // focus_held is already 0 when the exit code releases focus again.
    Qxgui_PopupHalvon_ReleaseFocus(context);
    (void)prv_show_error(context, kqx_hv_err_phone_connection, 0, 0);
    (void)Qxgui_PopupMgr_RequestDiscard(context);
    return kDiscard;
}

// Reads the mark on the idle descriptor, the one that the idle timeout handler also receives as
// its state.
bool prv_retrying(const tQxHvAsstPopupState* s) {
    return (s->states[kqx_hv_popup_idle]->flags & kqx_hv_idle_retry) != 0;
}

// ---- errors ----

uint32_t prv_get_popup_error(tQxPopupContext* context, const char* handler, int32_t error) {
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Halvon assistant state error: '%s'", handler, prv_error_name(error));
    int32_t kind = kqx_hv_err_general;
    // Service error codes and popup error kinds are separate enumerations, so each is translated
    // here. An unknown code becomes the general kind, which keeps this popup open, while the comms
    // and no-internet kinds end in a discard.
    switch (error) {
        case kqx_hv_error_general: kind = kqx_hv_err_general; break;
        case kqx_hv_error_comms: kind = kqx_hv_err_phone_connection; break;
        case kqx_hv_error_no_voice_timeout: kind = kqx_hv_err_no_voice_timeout; break;
        case kqx_hv_error_no_internet: kind = kqx_hv_err_no_internet; break;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unmapped error: '%s'", handler, prv_error_name(error));
            kind = kqx_hv_err_general;
            break;
    }
    return Qxgui_PopupHalvon_ErrorEvent(kind, context, 0);
}

uint32_t prv_unexpected_state(const char* handler, int32_t state) {
    // An unexpected state is logged and answered with 0; the popup state does not change.
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unexpected HV service state: '%s'", handler, prv_state_name(state));
    return 0;
}

uint32_t prv_unhandled_event(const char* handler, uint16_t subtype) {
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unhandled HV service event: %d", handler, static_cast<int>(subtype));
    return kDefault;
}

// ---- idle ----

uint32_t prv_hv_state_idle_enter(tQxPopupContext* context) {
    // Entry goes in a fixed order: microphone setting, reinvocation after hiding, then the choice
    // of how to listen. The timeout flag is read by that choice and must therefore be cleared
    // after it, at the end.
    tQxHvAsstPopupState* s = prv_state(context);
    (void)Qxsys_AppIdle_ModifyTimeout(false, 0);
    uint32_t microphone = 1;
    // If the setting cannot be read, the microphone counts as enabled, so a failed read does not
    // block the assistant.
    if (QxSystemSettings_Get(kqx_system_setting_microphone_enabled, &microphone, sizeof(microphone)) != kqx_ok) {
        microphone = 1;
    }
    // With the microphone off there is nothing to listen with, so the settings popup is shown and
    // this one leaves before any timer, focus or service call.
    if (microphone == 0) {
        (void)Qxgui_Popups_Show(context, kqx_popup_mic_config, 0, 0xFF, nullptr);
        (void)Qxgui_PopupMgr_RequestDiscard(context);
        return kDiscard;
    }
    prv_auto_dismiss(context, QX_HV_AUTO_DISMISS_MS);
    Qxgui_PopupHalvon_ReleaseFocus(context);
    // The hidden signal sets this flag when the popup disappears outside the responding state. The
    // next entry then shows the conversation start without listening at once, and uses up the flag
    // so that the entry after it behaves normally.
    if (s->reinvocation_pending != 0) {
        Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_conv_start);
        Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_None);
        s->reinvocation_pending = 0;
        return kRefresh;
    }
    uint32_t result = kRefresh;
    // Four cases, tested in this order. Voice already active: keep that query. Follow-up turn
    // without timeout: mark the voice active without a call here, since the responding state, when
    // no cover gesture was seen, has already asked for listening. Follow-up after a timeout: ask
    // again. Otherwise: start a first query with the invocation prompt.
    if (s->voice_active != 0) {
        result = kRefresh;
    } else if (s->multi_turn != 0 && s->timeout == 0) {
        s->voice_active = 1;
        result = kRefresh;
    } else if (s->multi_turn != 0) {
        result = prv_start_listening(context);
        if (!prv_retrying(s)) {
            Qxgui_PopupHalvon_TakeFocus(context, 0);
        }
    } else {
        result = prv_start_listening(context);
        // While a retry is due, the prompt has to wait: arming kInvocationMs here would replace
        // the 200 ms retry on the same secondary timer. The timeout handler does these steps once
        // listening has started.
        if (!prv_retrying(s) && result != kDiscard) {
            Qxgui_PopupHalvon_TakeFocus(context, 0);
            Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_invocation);
            s->states[kqx_hv_popup_idle]->flags |= kqx_hv_idle_prompt_up;
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kInvocationMs);
        }
    }
    // The timeout mark is used up here, and its one lasting trace is the widget state:
    // Reinvocation after a timeout, Invocation otherwise.
    if (s->timeout != 0) {
        s->timeout = 0;
        Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Reinvocation);
    } else {
        Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Invocation);
    }
    return result;
}

// Stops the secondary timer, because a deadline left over from idle would be delivered to the next
// state, and responding reads a deadline as the moment to show its microphone button. The retry
// flag is not touched; prv_start_listening resets it.
void prv_hv_state_idle_exit(tQxPopupContext* context) {
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 0);
    (void)Qxsys_AppIdle_ModifyTimeout(false, 0);
    prv_state(context)->states[kqx_hv_popup_idle]->flags &= static_cast<uint8_t>(~kqx_hv_idle_prompt_up);
}

uint32_t prv_hv_state_idle_on_notice(tQxPopupContext* context, tQxHvAsstStateDesc*, uint32_t notice, uint32_t, uint16_t,
                                     const void*) {
    tQxHvAsstPopupState* s = prv_state(context);
    if (notice == kqx_popup_op_state_changed) {
        // After a timeout the old response may still be on view, since leaving responding during a
        // follow-up turn does not disable it; this is where it goes.
        if (s->timeout != 0) {
            Qxgui_PopupHalvon_AnimateContainer(s, kqx_hv_container_response, "disable", 1);
        }
        return kDefault;
    }
    if (notice == kqx_popup_op_live_shortcut) {
        // Going from idle to idle is a real transition: exit and enter both run, and enter chooses
        // again how to listen. Without a follow-up or timeout the shortcut is answered with 0 and
        // the running attempt goes on.
        if (s->multi_turn != 0 || s->timeout != 0) {
            return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
        }
        return 0;
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unhandled notice: 0x%02x", "prv_hv_state_idle_on_notice", notice);
    return kDefault;
}

uint32_t prv_hv_state_idle_on_event(tQxPopupContext*, tQxHvAsstStateDesc*, uint16_t subtype, const void*) {
    return prv_unhandled_event("prv_hv_state_idle_on_hv_service_event", subtype);
}

uint32_t prv_hv_state_idle_on_state(tQxPopupContext* context, tQxHvAsstStateDesc*,
                                    const tQxHalvonAsstStateEvent* payload) {
    // The popup follows the service. The first two reports need no move, and processing may be
    // reached without passing through listening. A report of responding is unexpected here, which
    // matches prv_idle_may_enter.
    switch (payload->state) {
        case kqx_hv_idle:
        case kqx_hv_start_listening: return 0;
        case kqx_hv_active_listening: return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_listening);
        case kqx_hv_processing: return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_processing);
        default: return prv_unexpected_state("prv_hv_state_idle_hv_service_state_change", payload->state);
    }
}

// One secondary timer serves two purposes in idle, and the flags tell which one has run out. Retry
// is tested first, since the prompt is put up only after listening has started.
uint32_t prv_hv_state_idle_on_timeout(tQxPopupContext* context, tQxHvAsstStateDesc* state) {
    tQxHvAsstPopupState* s = prv_state(context);
    if ((state->flags & kqx_hv_idle_retry) != 0) {
        uint32_t result = prv_start_listening(context);
        // If the service is still busy, the new 200 ms timer must stay as it is; if the start
        // failed, the popup is on its way out. In both cases the prompt is not shown.
        if (!prv_retrying(s) && result != kDiscard) {
            Qxgui_PopupHalvon_TakeFocus(context, 0);
            Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_invocation);
            state->flags |= kqx_hv_idle_prompt_up;
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, kInvocationMs);
        }
        return result;
    }
    if ((state->flags & kqx_hv_idle_prompt_up) != 0) {
        Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_invocation);
    }
    return kRefresh;
}

// ---- listening and processing ----

void prv_empty_query_textarea(tQxHvAsstPopupState* s) {
    PELUelementHandle container = s->containers[kqx_hv_container_query].handle;
    // The lookup is skipped without a view or container handle, so 0 covers a missing view,
    // container or element alike, and all of them end in the same log line.
    PELUelementHandle textarea =
        s->view != nullptr && container != 0 ? peluGetElementById(s->view, container, "query-textarea", "*") : 0;
    if (textarea == 0) {
        // The log gives the name of the state entry that calls this helper, not the helper's own
        // name; the same habit is found in other messages here.
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Query textarea element not found", "prv_hv_state_listening_enter");
        return;
    }
    Qxgui_PopupHalvon_SetTextareaText(s->view, textarea, "");
}

uint32_t prv_hv_state_listening_enter(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Listening);
    prv_auto_dismiss(context, QX_HV_AUTO_DISMISS_MS);
    // Removes the previous query's words, which would otherwise stay in the field until the first
    // transcription event of the new query.
    prv_empty_query_textarea(s);
    Qxgui_PopupHalvon_TakeFocus(context, 0);
    return kRefresh;
}

// An exit for states with nothing to undo. SetPopupState calls the exit entry without a null test,
// so the descriptor needs a real function.
void prv_no_exit(tQxPopupContext*) {}

// Serves both listening and processing. The live shortcut means the user wants a new query: the
// present one is aborted, and the restart happens at once or after the voice input or speech has
// ended.
uint32_t prv_query_on_notice(tQxPopupContext* context, tQxHvAsstStateDesc*, uint32_t notice, uint32_t, uint16_t,
                             const void*) {
    tQxHvAsstPopupState* s = prv_state(context);
    if (notice == kqx_popup_op_live_shortcut) {
        (void)prv_abort_query();
        s->multi_turn = 0;
        // With no voice input and no speech playing there is nothing to wait for, so idle is
        // entered directly. Example: voice_active 1 sets barge_in_pending and returns 0; when the
        // voice input ends, the query is aborted again, and the service's idle report then leads
        // to popup idle and a new start.
        if (s->voice_active == 0 && s->tts_state != kqx_hv_tts_playing) {
            return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
        }
        s->barge_in_pending = 1;
        return 0;
    }
    // The text names listening even when the popup is processing, because both states share this
    // handler; the state's real name is in the notice line logged before it.
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unhandled notice: %d", "prv_hv_state_listening_on_notice",
                static_cast<int>(notice));
    return kDefault;
}

// The live transcription in the query container.
uint32_t prv_ui_query_container_set_transcription(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    // Clearing first keeps words of an earlier, longer transcription out of the buffer whatever
    // the getter writes.
    std::memset(s_transcription, 0, sizeof(s_transcription));
    uint32_t length = 0;
    eQxStatus status = Qx_HalvonAsstOverride_IsEnabled()
                           ? Qx_HalvonAsstOverride_GetTranscription(s_transcription, sizeof(s_transcription), &length)
                           : Qx_HalvonAsst_GetTranscription(s_transcription, sizeof(s_transcription), &length);
    // On failure nothing on screen has been touched yet, so the last good transcription stays
    // visible.
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: HV get transcription error: %d",
                    "prv_ui_query_container_set_transcription", static_cast<int>(status));
        return kDefault;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: HV transcription: '%s'", "prv_ui_query_container_set_transcription",
                s_transcription);
    PELUelementHandle container = s->containers[kqx_hv_container_query].handle;
    PELUelementHandle textarea =
        s->view != nullptr && container != 0 ? peluGetElementById(s->view, container, "query-textarea", "*") : 0;
    if (textarea == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Query textarea element not found",
                    "prv_ui_query_container_set_transcription");
        return kDefault;
    }
    Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_query);
    // The text has to be set before the size is read, because the position worked out below
    // depends on the height of the new text.
    Qxgui_PopupHalvon_SetTextareaText(s->view, textarea, s_transcription);
    int32_t width = 0;
    int32_t height = 0;
    (void)peluGetElementSize(s->view, textarea, &width, &height);
    char y[16] = "0";
    // Text taller than 152 moves the container up by half the excess, so the overflow is shared
    // between top and bottom: height 200 gives (152 - 200) / 2 = -24, and 152 gives 0. Shorter
    // text keeps "0", as does a size call that leaves height at its initial 0.
    if (height >= 152) {
        std::snprintf(y, sizeof(y), "%d", (152 - height) / 2);
    }
    (void)peluSetElementAttributeValue(s->view, container, "y", y);
    return kRefresh;
}

// Transcriptions are accepted in processing as well as in listening, so a late final text still
// reaches the screen.
uint32_t prv_query_on_event(tQxPopupContext* context, tQxHvAsstStateDesc*, uint16_t subtype, const void*) {
    if (subtype == kqx_hv_event_transcription) {
        return prv_ui_query_container_set_transcription(context);
    }
    return prv_unhandled_event("prv_hv_state_listening_on_hv_service_event", subtype);
}

uint32_t prv_hv_state_listening_on_state(tQxPopupContext* context, tQxHvAsstStateDesc*,
                                         const tQxHalvonAsstStateEvent* payload) {
    switch (payload->state) {
        case kqx_hv_start_listening:
        case kqx_hv_active_listening: return 0;
        case kqx_hv_idle: return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
        case kqx_hv_processing: return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_processing);
        default: return prv_unexpected_state("prv_hv_state_listening_hv_service_state_change", payload->state);
    }
}

// Listening and processing have no use for the secondary deadline, but the notice handler calls
// on_deadline for whichever state is current, so the entry must not be null.
uint32_t prv_default_deadline(tQxPopupContext*, tQxHvAsstStateDesc*) { return kDefault; }

uint32_t prv_hv_state_processing_enter(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    // After a chip press the widget state is left as it is for this one entry, and the flag is
    // used up; any other way into processing shows Thinking.
    if (s->chip_pressed != 0) {
        s->chip_pressed = 0;
    } else {
        Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Thinking);
    }
    prv_auto_dismiss(context, QX_HV_AUTO_DISMISS_MS);
    Qxgui_PopupHalvon_TakeFocus(context, 0);
    return kRefresh;
}

uint32_t prv_hv_state_processing_on_state(tQxPopupContext* context, tQxHvAsstStateDesc*,
                                          const tQxHalvonAsstStateEvent* payload) {
    // Processing has two ways on: back to idle or forward to responding. A second processing
    // report is logged as unexpected and changes nothing.
    switch (payload->state) {
        case kqx_hv_idle: return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
        case kqx_hv_responding: return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_responding);
        default: return prv_unexpected_state("prv_hv_state_processing_hv_service_state_change", payload->state);
    }
}

// ---- responding ----

uint32_t prv_hv_state_responding_enter(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    prv_auto_dismiss(context, QX_HV_AUTO_DISMISS_MS);
    tQxHvAsstStateDesc* responding = s->states[kqx_hv_popup_responding];
    // Each response starts with the microphone button hidden and the timer button mark cleared;
    // other flag bits are kept. The hidden mark is removed by the secondary deadline or by a
    // follow-up turn.
    responding->flags = static_cast<uint8_t>((responding->flags & ~kqx_hv_resp_timer_button) | kqx_hv_resp_mic_hidden);
    return kRefresh;
}

void prv_hv_state_responding_exit(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    // In a follow-up turn the response stays on view while the next question is asked. This works
    // because multi_turn is updated before SetPopupState runs this exit.
    if (s->multi_turn == 0) {
        Qxgui_PopupHalvon_AnimateContainer(s, kqx_hv_container_response, "disable", 1);
    }
    (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 0);
    (void)Qxsys_AppIdle_ModifyTimeout(false, 0);
}

uint32_t prv_hv_state_responding_on_notice(tQxPopupContext* context, tQxHvAsstStateDesc*, uint32_t notice, uint32_t,
                                           uint16_t, const void*) {
    tQxHvAsstPopupState* s = prv_state(context);
    if (notice == kqx_popup_op_live_shortcut) {
        // In a multi-turn conversation the shortcut is answered with 0, without aborting.
        if (s->multi_turn != 0) {
            return 0;
        }
        (void)prv_abort_query();
        s->multi_turn = 0;
        // While voice input or speech is running, the new query waits: the service's next idle
        // report finds barge_in_pending and enters popup idle. Otherwise the move is made right
        // away.
        if (s->voice_active != 0 || s->tts_state == kqx_hv_tts_playing) {
            s->barge_in_pending = 1;
            return 0;
        }
        return Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
    }
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Unhandled notice: %d", "prv_hv_state_responding_on_notice",
                static_cast<int>(notice));
    return kDefault;
}

uint32_t prv_hv_state_responding_on_event(tQxPopupContext* context, tQxHvAsstStateDesc* state, uint16_t subtype,
                                          const void* payload) {
    if (subtype == kqx_hv_event_response_ready) {
        return Qxgui_PopupHalvon_OnResponse(context, state, payload);
    }
    (void)prv_unhandled_event("prv_hv_state_responding_on_hv_service_event", subtype);
    if (subtype == kqx_hv_event_response_ready && payload != nullptr) {
        prv_free_response(static_cast<const tQxHvResponseEvent*>(payload)->response);
    }
    return kDefault;
}

uint32_t prv_hv_state_responding_hv_service_state_change(tQxPopupContext* context, tQxHvAsstStateDesc*,
                                                         const tQxHalvonAsstStateEvent* payload) {
    tQxHvAsstPopupState* s = prv_state(context);
    int32_t state = payload->state;
    // Idle, processing and responding all reach the code below, since each of these reports can
    // carry the follow-up flag; the listening states are logged and ignored.
    if (state != kqx_hv_idle && state != kqx_hv_processing && state != kqx_hv_responding) {
        return prv_unexpected_state("prv_hv_state_responding_hv_service_state_change", state);
    }
    uint32_t result = 0;
    // The delayed half of the shortcut handler: the service has gone idle, so the waiting query
    // can start by entering popup idle. The mark is cleared first so that it counts once.
    if (state == kqx_hv_idle && s->barge_in_pending != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: User-initiated barge-in. Starting a fresh query!",
                    "prv_hv_state_responding_hv_service_state_change");
        s->barge_in_pending = 0;
        result = Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
    }
    // A nonzero flag announces a follow-up turn. Example without a cover gesture: listening starts
    // and sets voice_active to 1, multi_turn becomes 1, exit therefore keeps the response on view,
    // and the idle entry sees the active voice and makes no second start call.
    if (payload->flag != 0) {
        // A cover gesture is used up here and takes the timeout path in place of a start call at
        // this point. The timeout flag is set only when the widget is not yet in Timeout, so the
        // idle entry treats the turn as timed out once.
        if (s->cover_gesture != 0) {
            s->cover_gesture = 0;
            if (s->widget_state != kQxHalvonAsstWidget_Timeout) {
                s->timeout = 1;
            }
            Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Timeout);
        } else {
            (void)prv_start_listening(context);
        }
        s->multi_turn = 1;
        s->current->flags &= static_cast<uint8_t>(~kqx_hv_resp_mic_hidden);
        result = Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
    } else {
        s->multi_turn = 0;
        // No follow-up: the microphone button is brought in 1000 ms later by the deadline handler.
        // Once it has been shown the flag is clear, and further reports do not arm the timer
        // again.
        if ((s->current->flags & kqx_hv_resp_mic_hidden) != 0) {
            (void)Qxgui_PopupMgr_SetSecondaryTimeout(context, 1000);
        }
        (void)Qxsys_AppIdle_ModifyTimeout(true, 0);
    }
    if (state == kqx_hv_responding) {
        s->chip_pressed = 0;
    }
    return result;
}

uint32_t prv_hv_state_responding_on_timeout(tQxPopupContext* context, tQxHvAsstStateDesc* state) {
    tQxHvAsstPopupState* s = prv_state(context);
    // Clearing the flag makes this a one-time step for each response; later deadlines fall through
    // to a plain refresh.
    if ((state->flags & kqx_hv_resp_mic_hidden) != 0) {
        state->flags &= static_cast<uint8_t>(~kqx_hv_resp_mic_hidden);
        PELUelementHandle container = s->containers[kqx_hv_container_response].handle;
        PELUelementHandle mic = s->view != nullptr && container != 0
                                    ? peluGetElementById(s->view, container, "mic-button-container", "*")
                                    : 0;
        if (mic == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: mic not found", "prv_hv_state_responding_on_timeout");
        } else {
            (void)peluAnimateWidget(s->view, mic, peluGetEventCode("enable"), 1);
        }
        // The bottom padding is disabled as the microphone is enabled. The two lookups are
        // independent, so if one element is missing it is logged and the other is still animated.
        PELUelementHandle padding = s->view != nullptr && container != 0
                                        ? peluGetElementById(s->view, container, "response-padding-bottom", "*")
                                        : 0;
        if (padding == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: padding bottom not found", "prv_hv_state_responding_on_timeout");
        } else {
            (void)peluAnimateWidget(s->view, padding, peluGetEventCode("disable"), 1);
        }
        // A response that held focus now gives it back and gets a main timeout of 50000 ms
        // instead; without focus the timeout already running is left alone.
        if (s->focus_held != 0) {
            Qxgui_PopupHalvon_ReleaseFocus(context);
            prv_auto_dismiss(context, 50000);
        }
    }
    return kRefresh;
}

// These predicates form the transition table that SetPopupState consults. Each state may enter
// itself and idle; responding can be reached only from processing or from itself, so a jump from
// idle or listening is refused.
bool prv_idle_may_enter(int32_t target) {
    return target == kqx_hv_popup_idle || target == kqx_hv_popup_listening || target == kqx_hv_popup_processing;
}
bool prv_listening_may_enter(int32_t target) { return prv_idle_may_enter(target); }
bool prv_processing_may_enter(int32_t target) {
    return target == kqx_hv_popup_idle || target == kqx_hv_popup_processing || target == kqx_hv_popup_responding;
}
bool prv_responding_may_enter(int32_t target) {
    return target == kqx_hv_popup_idle || target == kqx_hv_popup_responding;
}

// The descriptors are shared by the whole file and their last field, flags, changes at run time,
// so two popups of this kind alive together would share their flags. The values are positional: a
// new field in the struct must be added at the same place in all four, and id must match the slot
// in states[].
tQxHvAsstStateDesc s_idle = {&prv_hv_state_idle_enter,
                             &prv_hv_state_idle_exit,
                             &prv_hv_state_idle_on_notice,
                             &prv_hv_state_idle_on_event,
                             &prv_hv_state_idle_on_state,
                             &prv_hv_state_idle_on_timeout,
                             &prv_idle_may_enter,
                             "idle",
                             kqx_hv_popup_idle,
                             0};
tQxHvAsstStateDesc s_listening = {&prv_hv_state_listening_enter,
                                  &prv_no_exit,
                                  &prv_query_on_notice,
                                  &prv_query_on_event,
                                  &prv_hv_state_listening_on_state,
                                  &prv_default_deadline,
                                  &prv_listening_may_enter,
                                  "listening",
                                  kqx_hv_popup_listening,
                                  0};
tQxHvAsstStateDesc s_processing = {&prv_hv_state_processing_enter,
                                   &prv_no_exit,
                                   &prv_query_on_notice,
                                   &prv_query_on_event,
                                   &prv_hv_state_processing_on_state,
                                   &prv_default_deadline,
                                   &prv_processing_may_enter,
                                   "processing",
                                   kqx_hv_popup_processing,
                                   0};
tQxHvAsstStateDesc s_responding = {&prv_hv_state_responding_enter,
                                   &prv_hv_state_responding_exit,
                                   &prv_hv_state_responding_on_notice,
                                   &prv_hv_state_responding_on_event,
                                   &prv_hv_state_responding_hv_service_state_change,
                                   &prv_hv_state_responding_on_timeout,
                                   &prv_responding_may_enter,
                                   "responding",
                                   kqx_hv_popup_responding,
                                   kqx_hv_resp_mic_hidden};

// Used for the log line of a refused transition, where the target may itself be out of range;
// hence the bounds test before the lookup. The names must stay in the order of the state
// enumeration.
const char* popup_halvon_asst_get_state_name(int32_t id) {
    static const char* const kNames[] = {"idle", "listening", "processing", "responding"};
    if (id < 0 || id >= kqx_hv_popup_state_count) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invalid state: %d", "popup_halvon_asst_get_state_name", id);
        return "invalid_state";
    }
    return kNames[id];
}

// ---- entering and leaving the queue ----

uint32_t prv_hv_enter_active_state(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    (void)Qxpub_Audio_SetActiveStream(2);
    s_context = context;
    // A second insertion notice for a popup that already has a state keeps its session, callbacks
    // and flags, and only refreshes the audio stream and s_context.
    if (s->current != nullptr) {
        return kDefault;
    }
    s->states[kqx_hv_popup_idle] = &s_idle;
    s->states[kqx_hv_popup_listening] = &s_listening;
    s->states[kqx_hv_popup_processing] = &s_processing;
    s->states[kqx_hv_popup_responding] = &s_responding;
    // The descriptors outlive each popup, so flags left by the previous one, such as a pending
    // retry, have to be reset by hand here.
    s_idle.flags = 0;
    s_listening.flags = 0;
    s_processing.flags = 0;
    s_responding.flags = kqx_hv_resp_mic_hidden;
    s->current = &s_idle;
    s->timer_parameter = static_cast<int32_t>(QX_HV_TIMER_NONE);
    Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Invocation);
    s->multi_turn = 0;
    tQxVosMsgQueueHandle queue = 0;
    // Without a queue, service events would have nowhere to go, so the failure is logged and
    // neither callbacks nor session are set up. The popup itself still has a valid idle state.
    eQxStatus status = s_queue_source != nullptr ? s_queue_source(&queue) : kqx_error;
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot get switcher queue (%d)", "prv_hv_enter_active_state",
                    static_cast<int>(status));
    } else {
        // The pointer only carries the queue's number through the callback's user value; it is not
        // an address and must not be dereferenced.
        void* user = reinterpret_cast<void*>(static_cast<intptr_t>(queue));
        (void)Qx_HalvonAsstOverride_RegisterCallback(&prv_service_callback, user);
        (void)Qx_HalvonAsst_RegisterCallback(&prv_service_callback, user);
        // A failure here is logged and not final: if listening later gets a pending answer,
        // prv_start_listening tries to start a session again.
        status = Qx_HalvonAsst_StartSession();
        if (status != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot start HV service session (%d)", "prv_hv_enter_active_state",
                        static_cast<int>(status));
        }
    }
    // Seeds the C library's generator, which the whole process shares, with the time in seconds;
    // two entries within one second give the same sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    s->tts_state = kqx_hv_tts_none;
    return kDefault;
}

// Undoes the entry: the session ends first, then both callbacks are removed, since both were
// registered whichever source was in use. A failure to end the session is logged and the remaining
// steps still run.
uint32_t prv_hv_exit_active_state(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    Qx_Voice_ExitActiveState(12);
    eQxStatus status = prv_end_session();
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot end HV service session (%d)", "prv_hv_exit_active_state",
                    static_cast<int>(status));
    }
    Qx_HalvonAsstOverride_UnregisterCallback();
    Qx_HalvonAsst_UnregisterCallback();
    (void)Qxsys_AppIdle_ModifyTimeout(true, 0);
    (void)Qxgui_Popups_Update(context, kqx_popup_pin_pad, nullptr);
    Qxgui_PopupHalvon_ReleaseFocus(context);
    // Clears the pointer only if it is still this popup's, so that leaving does not wipe out the
    // context of another one that has since taken its place.
    if (s_context == context) {
        s_context = nullptr;
    }
    return kDefault;
}

uint32_t prv_live_popup_request(tQxPopupContext* context, tQxHvAsstPopupState* s, uint16_t subtype,
                                const void* payload) {
    // The handler's payload is declared const, but the record is also the way to answer: result is
    // written back through it, which is why the const is cast away.
    auto* request = static_cast<tQxPopupShowRecord*>(const_cast<void*>(payload));
    switch (subtype) {
        case 4:
            // A first data byte other than zero releases the hold that the shortcut path asks for
            // when it puts up the pin pad. No record, no data or a zero byte discards the popup.
            if (request != nullptr && request->data != nullptr && *static_cast<const uint8_t*>(request->data) != 0) {
                request->result = 0;
                return kqx_popup_req_release_hold;
            }
            if (request != nullptr) {
                request->result = 18;
            }
            return kDiscard;
        case 3:
            // A request from the assistant's error popup brings this popup back to idle, which the
            // transition table allows from each state, and entering idle normally starts a new
            // query. The transition's own result is dropped in favour of kDefault.
            if (request != nullptr && request->caller_id == kqx_popup_halvon_assistant_error) {
                (void)Qxgui_PopupHalvon_SetPopupState(context, kqx_hv_popup_idle);
            }
            return kDefault;
        case 2:
            Qx_Voice_ExitActiveState(13);
            (void)prv_end_session();
            return kDiscard;
        case 1:
            if (request != nullptr) {
                request->result = 0;
                return kqx_popup_req_resort;
            }
            return kDefault;
        default: (void)s; return kDefault;
    }
}

uint32_t prv_live_service_event(tQxPopupContext* context, tQxHvAsstPopupState* s, uint16_t subtype,
                                const void* payload) {
    switch (subtype) {
        case kqx_hv_event_state_changed: {
            // The event is copied into a zeroed local, so a missing payload gives zero fields and
            // the handlers always receive a valid pointer.
            tQxHalvonAsstStateEvent event{};
            if (payload != nullptr) {
                std::memcpy(&event, payload, sizeof(event));
            }
            // Errors are dealt with before the state handlers are asked, so none of them has to
            // look at the error field.
            if (event.error != kqx_hv_error_none) {
                return prv_get_popup_error(context, "prv_hv_service_state_change", event.error);
            }
            return s->current->on_service_state(context, s->current, &event);
        }
        case kqx_hv_event_voice_input_ended:
            // The voice phase is over, so a waiting barge-in can now abort the query; the restart
            // follows when the service reports idle. Clearing multi_turn keeps the old
            // conversation from continuing.
            s->voice_active = 0;
            if (s->barge_in_pending != 0) {
                (void)prv_abort_query();
                s->multi_turn = 0;
            }
            return kDefault;
        case kqx_hv_event_tts_ready:
            // Speech may be ready before the response is on screen; it is then marked pending and
            // not played here. If the speech is already being closed, the service is notified and
            // playback is skipped.
            if (s->current->id != kqx_hv_popup_responding) {
                s->tts_state = kqx_hv_tts_pending;
            } else if (s->tts_state == kqx_hv_tts_closing) {
                Qx_HalvonAsst_NotifyUiState(4);
                s->tts_state = kqx_hv_tts_none;
            } else {
                // Must be set before the call: StartTts changes the state to playing on success,
                // and setting it afterwards would undo that and mislead the barge-in checks.
                s->tts_state = kqx_hv_tts_starting;
                Qxgui_PopupHalvon_StartTts(context);
            }
            return kDefault;
        case kqx_hv_event_tts_finished: {
            int32_t error = 0;
            if (payload != nullptr) {
                std::memcpy(&error, payload, sizeof(error));
            }
            if (error != 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: TTS finished playing with error %d",
                            "prv_popup_halvon_assistant_notice_action", static_cast<int>(error));
            }
            PELUelementHandle container = s->containers[kqx_hv_container_response].handle;
            PELUelementHandle area = s->view != nullptr && container != 0
                                         ? peluGetElementById(s->view, container, "tts-done-touch-area", "*")
                                         : 0;
            if (area == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "%s: TTS done toucharea element not found",
                            "prv_ui_response_tts_container_show_hide");
                (void)glueReportError(22, "prv_ui_response_tts_container_show_hide", 3140);
            } else {
                (void)peluAnimateWidget(s->view, area, peluGetEventCode("disable"), 0);
            }
            // Resetting this lets a later shortcut act at once instead of waiting for speech to
            // end, and the next line restores the timeout that StartTts had replaced with 0.
            s->tts_state = kqx_hv_tts_none;
            prv_auto_dismiss(context, QX_HV_AUTO_DISMISS_MS);
            return kDefault;
        }
        default: return s->current->on_service_event(context, s->current, subtype, payload);
    }
}

uint32_t prv_live_show(tQxPopupContext* context, tQxHvAsstPopupState* s, uint32_t channel, uint16_t subtype,
                       const void* payload) {
    // Sorts live messages by channel. Requests, settings, window and interrupt messages are
    // handled here for all states alike; some service events go on to the current state.
    switch (channel) {
        case kPopupRequest: return prv_live_popup_request(context, s, subtype, payload);
        case kqx_msg_settings:
            if (subtype == 0) {
                QX_CHECK_AT(payload != nullptr, kQxSource, 560);
                return *static_cast<const uint32_t*>(payload) == kSettingActiveVoiceAsst ? kDiscard : 0;
            }
            return 0;
        case kqx_msg_window:
            if (payload != nullptr && *static_cast<const uint32_t*>(payload) == kCoverGesture) {
                // The gesture is only noted here. It takes effect at the next follow-up report in
                // responding, and is dropped if the popup is shown again first.
                s->cover_gesture = 1;
            }
            return kDefault;
        case kqx_msg_hv_service: return prv_live_service_event(context, s, subtype, payload);
        case kqx_msg_popup_interrupt:
            // Three kinds of interruption: 2 ends the session and discards the popup, 0 ends the
            // session but keeps the popup, and 1 starts a session again.
            if (subtype == 2) {
                Qx_Voice_ExitActiveState(11);
                (void)prv_end_session();
                return kDiscard;
            }
            if (subtype == 1) {
                (void)prv_start_session();
                return 0;
            }
            if (subtype == 0) {
                Qx_Voice_ExitActiveState(11);
                (void)prv_end_session();
                return 0;
            }
            return kDefault;
        // The state handlers do not recognise this notice, so such a message ends in their
        // "Unhandled notice" log and kDefault.
        default: return s->current->on_notice(context, s->current, kqx_popup_op_live_show, channel, subtype, payload);
    }
}

uint32_t prv_popup_halvon_assistant_notice_action(uint32_t op, tQxPopupContext* context, uint32_t channel,
                                                  uint16_t subtype, const void* payload) {
    // A response can arrive after the popup has gone. No state is left to take it over, so its
    // memory has to be released here or it would be lost.
    if (context == nullptr && channel == kqx_msg_hv_service && subtype == kqx_hv_event_response_ready) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Dropping unexpected HV voice response, notice: %d",
                    "prv_popup_halvon_assistant_notice_action", static_cast<int>(op));
        if (payload != nullptr) {
            const void* response = static_cast<const tQxHvResponseEvent*>(payload)->response;
            if (response != nullptr) {
                prv_free_response(response);
            }
        }
        return 0;
    }
    // Looked up without prv_state because a missing context or missing data is normal here: show
    // and shortcut requests are handled before the popup is active.
    tQxHvAsstPopupState* s =
        context != nullptr ? static_cast<tQxHvAsstPopupState*>(Qxgui_PopupMgr_GetPrivateData(context)) : nullptr;
    if (s != nullptr && s->current != nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Info,
                    "%s: notice=%d type=%d subtype=%d popup-state=%s widget-state=%s is-timeout=%d "
                    "is-multiturn=%d is-voice-active=%d",
                    "prv_popup_halvon_assistant_notice_action", static_cast<int>(op), static_cast<int>(channel),
                    static_cast<int>(subtype), s->current->name, Qx_HalvonAsst_Widget_StateToString(s->widget_state),
                    s->timeout, s->multi_turn, s->voice_active);
        s_context = context;
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: notice=%d type=%d subtype=%d popup-state=inactive",
                    "prv_popup_halvon_assistant_notice_action", static_cast<int>(op), static_cast<int>(channel),
                    static_cast<int>(subtype));
    }
    switch (op) {
        case kqx_popup_op_show:
            if (channel == kPopupRequest && subtype == 1 && payload != nullptr) {
                static_cast<tQxPopupShowRecord*>(const_cast<void*>(payload))->result = 0;
                return kRefresh;
            }
            return kDefault;
        case kqx_popup_op_shortcut: {
            // An unlocked device goes straight on. When locked, the pin pad is put up first and
            // the assistant is held behind it; if the pin pad is not available the request
            // proceeds as if unlocked, and any other failure returns 0.
            if (!Qxgui_PopupMgr_IsLocked()) {
                return kDefault;
            }
            eQxStatus result = Qxgui_Popups_Show(nullptr, kqx_popup_pin_pad, 1, 0xFF, nullptr);
            if (result == kqx_ok) {
                return kqx_popup_req_hold;
            }
            if (result == kqx_not_available) {
                return kDefault;
            }
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot show pinpad popup, not available.",
                        "prv_popup_halvon_assistant_notice_action");
            return 0;
        }
        case kqx_popup_op_live_show:
            if (s == nullptr || s->current == nullptr) {
                return kDefault;
            }
            return prv_live_show(context, s, channel, subtype, payload);
        case kqx_popup_op_live_shortcut:
            // The shortcut reaches the current state only while this popup is the one on screen;
            // when it is covered or inactive the answer is 0.
            if (s != nullptr && s->current != nullptr && Qxgui_Popups_IsOnScreen(kqx_popup_halvon_assistant)) {
                return s->current->on_notice(context, s->current, op, channel, subtype, payload);
            }
            return 0;
        case kqx_popup_op_secondary_deadline:
            if (s == nullptr || s->current == nullptr) {
                return kDefault;
            }
            return s->current->on_deadline(context, s->current);
        case kqx_popup_op_inserted_show:
        case kqx_popup_op_inserted_shortcut:
        case kqx_popup_op_inserted_by_id: return prv_hv_enter_active_state(context);
        case kqx_popup_op_discard: return s != nullptr ? prv_hv_exit_active_state(context) : kDefault;
        // Notices not named above go to the current state. This is how kqx_popup_op_state_changed
        // arrives at the idle handler.
        default:
            if (s == nullptr || s->current == nullptr) {
                return 0;
            }
            return s->current->on_notice(context, s->current, op, channel, subtype, payload);
    }
}

const char* prv_view_path(tQxPopupContext*) { return "./Resources/popups/popup_halvon_assistant_main.view"; }

}  // namespace

// ---- shared steps ----

void Qxgui_PopupHalvon_SetQueueSource(tQxHvQueueSourceFn source) { s_queue_source = source; }

static tQxHvUpdateFn s_update_sender = nullptr;
void Qxgui_PopupHalvon_SetUpdateSender(tQxHvUpdateFn sender) { s_update_sender = sender; }
eQxStatus Qxgui_PopupHalvon_SendUpdate(tQxPopupContext* caller, uint8_t popup_id) {
    // An installed sender replaces the popup manager's update call completely; setting it to null
    // brings the normal route back.
    return s_update_sender != nullptr ? s_update_sender(caller, popup_id, nullptr)
                                      : Qxgui_Popups_Update(caller, popup_id, nullptr);
}

tQxHvAsstPopupState* Qxgui_PopupHalvon_State(tQxPopupContext* context) { return prv_state(context); }
// Null before the first entry and after the current popup has left, so callers must test it.
tQxPopupContext* Qxgui_PopupHalvon_Context() { return s_context; }
char* Qxgui_PopupHalvon_Transcription() { return s_transcription; }
// This accessor and its neighbours hand out the file's own storage, not copies: writers must keep
// within the matching size constant, and all users see each other's changes.
char* Qxgui_PopupHalvon_ScreenText() { return s_screen_text; }
bool* Qxgui_PopupHalvon_InvocationShown() { return &s_invocation_shown; }

void Qxgui_PopupHalvon_SetTextareaText(PELUview* view, PELUelementHandle textarea, const char* text) {
    // Writes to the child named "text" if there is one and otherwise to the element itself, so
    // callers may pass either kind of element.
    PELUelementHandle inner = peluGetElementById(view, textarea, "text", "*");
    (void)peluSetWidgetText(view, inner != 0 ? inner : textarea, nullptr, nullptr, text);
}

// Records the new value and logs the change, but animates nothing. The old value is logged before
// it is overwritten, and current may still be null, which is shown as "inactive".
void Qxgui_PopupHalvon_SetWidgetState(tQxHvAsstPopupState* state, int32_t widget_state) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: popup-state=%s widget-state=%s new widget-state=%s",
                "prv_popup_halvon_asst_set_widget_state", state->current != nullptr ? state->current->name : "inactive",
                Qx_HalvonAsst_Widget_StateToString(state->widget_state),
                Qx_HalvonAsst_Widget_StateToString(widget_state));
    state->widget_state = widget_state;
}

uint32_t Qxgui_PopupHalvon_SetPopupState(tQxPopupContext* context, int32_t target) {
    tQxHvAsstPopupState* s = prv_state(context);
    QX_CHECK_AT(s->current != nullptr, kQxSource, 700);
    tQxHvAsstStateDesc* current = s->current;
    // The range test must come first, as target is later used as an index into states[]. A refused
    // change is asserted and logged, returns 0 and runs neither exit nor enter.
    if (target < 0 || target >= kqx_hv_popup_state_count || !current->may_enter(target)) {
        (void)ASSERT_Log(71, reinterpret_cast<uintptr_t>(&Qxgui_PopupHalvon_SetPopupState), kQxSource, 706,
                         "prv_popup_halvon_asst_set_popup_state", "false");
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: state change NOT allowed from '%s' (%d) to '%s' (%d)",
                    "prv_popup_halvon_asst_set_popup_state", current->name, current->id,
                    popup_halvon_asst_get_state_name(target), target);
        return 0;
    }
    current->exit(context);
    // The switch lies between exit and enter for a reason: the idle entry may call
    // prv_start_listening, which puts the retry mark on the current descriptor, and prv_retrying
    // looks for it on the idle one. The result of enter is passed up and may be kDiscard.
    s->current = s->states[target];
    uint32_t result = s->current->enter(context);
    Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: popup state changed from '%s' (%d) to '%s' (%d)",
                "prv_popup_halvon_asst_set_popup_state", current->name, current->id, s->current->name, s->current->id);
    return result;
}

// focus_held makes this and ReleaseFocus harmless to repeat, so states can call them without
// knowing what happened before. If focus is already held, secondary_ms has no effect.
void Qxgui_PopupHalvon_TakeFocus(tQxPopupContext* context, uint32_t secondary_ms) {
    tQxHvAsstPopupState* s = prv_state(context);
    if (s->focus_held == 0) {
        (void)Qxgui_PopupMgr_RequestFocus(context, secondary_ms, 4, 1);
        s->focus_held = 1;
    }
}

void Qxgui_PopupHalvon_ReleaseFocus(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    if (s->focus_held != 0) {
        (void)Qxgui_PopupMgr_RequestFocus(context, 0, 11, 0);
        s->focus_held = 0;
    }
}

uint32_t Qxgui_PopupHalvon_ErrorEvent(int32_t kind, tQxPopupContext* context, int32_t detail) {
    tQxHvAsstPopupState* s = prv_state(context);
    Qxgui_PopupHalvon_ReleaseFocus(context);
    // Errors fall into three groups. General, app-not-installed and action-failed abort the query
    // but keep the popup for a restart; a voice timeout shows no error popup; the rest, unknown
    // kinds included, show the error and discard this popup.
    switch (kind) {
        // The vibration belongs to the general kind alone; the fall-through then gives it the same
        // treatment as the two kinds below.
        case kqx_hv_err_general: (void)Qxsys_Vibration_Play(23); [[fallthrough]];
        case kqx_hv_err_app_not_installed:
        case kqx_hv_err_action_failed:
            (void)prv_abort_query();
            s->multi_turn = 0;
            prv_auto_dismiss(context, QX_HV_AUTO_DISMISS_MS);
            return prv_show_error(context, kind, detail, 1);
        case kqx_hv_err_no_voice_timeout:
            (void)Qxsys_AppIdle_ModifyTimeout(true, 0);
            // The flag tells the next idle entry that the last turn timed out. If the widget
            // already shows Timeout, the flag is left as it is, so a repeated timeout does not set
            // it again.
            if (s->widget_state != kQxHalvonAsstWidget_Timeout) {
                s->timeout = 1;
            }
            Qxgui_PopupHalvon_SetWidgetState(s, kQxHalvonAsstWidget_Timeout);
            // In a multi-turn conversation the response may still be on view, so the conversation
            // start is not shown over it.
            if (s->multi_turn == 0) {
                Qxgui_PopupHalvon_ShowContainer(context, kqx_hv_container_conv_start);
            }
            return kRefresh;
        case kqx_hv_err_phone_connection:
        case kqx_hv_err_no_internet:
        case kqx_hv_err_too_many: break;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Halvon assistant state error %d not handled",
                        "prv_popup_halvon_assistant_error_event", static_cast<int>(kind));
            break;
    }
    (void)prv_show_error(context, kind, detail, 0);
    (void)Qxgui_PopupMgr_RequestDiscard(context);
    return kDiscard;
}

void Qxgui_PopupHalvon_AnimateContainer(tQxHvAsstPopupState* state, uint32_t container, const char* event,
                                        uint8_t mode) {
    // container indexes the array directly and must be one of the container constants. Without a
    // view or a handle the call does nothing.
    PELUelementHandle handle = state->containers[container].handle;
    if (state->view != nullptr && handle != 0) {
        (void)peluAnimateWidget(state->view, handle, peluGetEventCode(event), mode);
    }
}

void Qxgui_PopupHalvon_ShowContainer(tQxPopupContext* context, uint32_t container) {
    tQxHvAsstPopupState* s = prv_state(context);
    tQxHvAsstContainerSlot& slot = s->containers[container];
    // The container's "enable" starts every "enable" below it (each chip, the timer button), so
    // it runs first and the hook then shows and hides the parts one by one.
    Qxgui_PopupHalvon_AnimateContainer(s, container, "enable", 1);
    // The hook runs even when the handle is 0 and the animation was skipped. It gets the address
    // of the slot's handle, not a copy.
    if (slot.hook != nullptr) {
        (void)slot.hook(&slot.handle);
    }
}

void Qxgui_PopupHalvon_StartTts(tQxPopupContext* context) {
    tQxHvAsstPopupState* s = prv_state(context);
    // With speech turned off the service is told so and the function returns, leaving the popup's
    // timeout and touch area as they were. A failed start below also returns before any of these
    // change.
    if (Qx_Voice_IsTtsDisabled()) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: TTS not enabled!", "prv_ui_start_tts");
        Qx_HalvonAsst_NotifyUiState(3);
        return;
    }
    eQxStatus status = Qx_HalvonAsst_PlayTts();
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Start play TTS failed with %d", "prv_ui_start_tts",
                    static_cast<int>(status));
        return;
    }
    // From here on the live shortcut waits for the end of speech before it starts a new query. The
    // touch area enabled below is disabled again by the finished event.
    s->tts_state = kqx_hv_tts_playing;
    PELUelementHandle container = s->containers[kqx_hv_container_response].handle;
    PELUelementHandle area =
        s->view != nullptr && container != 0 ? peluGetElementById(s->view, container, "tts-done-touch-area", "*") : 0;
    if (area == 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: TTS done toucharea element not found",
                    "prv_ui_response_tts_container_show_hide");
        (void)glueReportError(22, "prv_ui_response_tts_container_show_hide", 3140);
    } else {
        (void)peluAnimateWidget(s->view, area, peluGetEventCode("enable"), 0);
    }
    prv_auto_dismiss(context, 0);
}

void Qxgui_PopupHalvon_OnSignal(tQxPopupContext* context, int64_t signal) {
    tQxHvAsstPopupState* s = prv_state(context);
    // A gesture noted before the popup was hidden must not affect the conversation after it comes
    // back.
    if (signal == kqx_popup_sig_shown_again) {
        s->cover_gesture = 0;
        return;
    }
    if (signal != kqx_popup_sig_hidden || s->current == nullptr) {
        return;
    }
    // Hidden before there was a response: the query is aborted and the next idle entry will show
    // the conversation start instead of listening immediately.
    if (s->current->id != kqx_hv_popup_responding) {
        s->reinvocation_pending = 1;
        (void)prv_abort_query();
        s->multi_turn = 0;
        s->current->flags &= static_cast<uint8_t>(~kqx_hv_idle_prompt_up);
        s->volume_opened = 0;
    } else if (s->volume_opened != 0) {
        s->volume_opened = 0;
    } else {
        (void)prv_abort_query();
        s->multi_turn = 0;
    }
}

// The popup manager's entry for this popup, filled in by position. The sizeof value is the size of
// the private data that prv_state fetches from the context, so it must stay tied to
// tQxHvAsstPopupState.
const tQxPopupDescriptor g_qx_popup_halvon_assistant = {"Halvon Assistant",
                                                        &prv_popup_halvon_assistant_notice_action,
                                                        &prv_view_path,
                                                        nullptr,
                                                        11,
                                                        sizeof(tQxHvAsstPopupState),
                                                        1,
                                                        &Qxgui_PopupHalvon_ViewCallback};
