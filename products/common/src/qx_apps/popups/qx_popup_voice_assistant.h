#pragma once
// The VoiceAssistant popup (catalogue popup 26): the screen of the "Orla"
// voice assistant. Its private state, the caption list its responses fill,
// and the steps the popup's files share: the session and state machine
// (qx_popup_voice_assistant.cpp), the views, captions and cards
// (qx_popup_voice_assistant_views.cpp) and the actions a response carries.
// Everything runs on the popup manager's owner thread.
#include <pb.h>

#include <cstdint>

#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "source/pelu/libpelu/event/pelu.h"

extern const tQxPopupDescriptor g_qx_popup_voice_assistant;  // 26, shortcut slot 53

enum eQxVaPopupState : uint32_t {
    kqx_va_ended = 0,
    kqx_va_welcome = 1,
    kqx_va_idle = 2,
    kqx_va_error = 3,
    kqx_va_listening = 4,
    kqx_va_busy = 5,
    kqx_va_hearing = 6,
    kqx_va_thinking = 7,
    kqx_va_responding = 9,
    kqx_va_waiting_ready = 10,
    kqx_va_alert_list = 12,
};

// The service's state as Qx_Voice_Assistant_GetState answers it.
enum eQxVaServiceState : int32_t {
    kqx_va_service_idle = 0,
    kqx_va_service_ready = 1,
    kqx_va_service_listening = 2,
    kqx_va_service_speech = 3,
    kqx_va_service_waiting = 4,
    kqx_va_service_received = 5,
};

// Kinds of a response (the popup's response flags).
constexpr uint32_t QX_VA_FLAG_SPEECH = 0x01;
constexpr uint32_t QX_VA_FLAG_DEFAULT_CARD = 0x02;
constexpr uint32_t QX_VA_FLAG_CONTINUATION = 0x04;
constexpr uint32_t QX_VA_FLAG_LIST_CARD = 0x08;
constexpr uint32_t QX_VA_FLAG_WEATHER_CARD = 0x10;

// Errors the popup shows besides the service's own (response errors 10 to 17).
enum eQxVaAlertRequestError : uint32_t {
    kqx_va_err_listen_unknown = 1,
    kqx_va_err_session = 2,
    kqx_va_err_listen_8 = 3,
    kqx_va_err_undecodable = 10,
    kqx_va_err_response_1 = 11,
    kqx_va_err_response_2 = 12,
    kqx_va_err_response_3 = 13,
    kqx_va_err_response_10 = 14,
    kqx_va_err_response_11 = 15,
    kqx_va_err_response_12 = 16,
    kqx_va_err_response_13 = 17,
};

// One caption of the list a response fills; the token is freed (null) once
// the caption has been shown.
struct tQxVaCaptionLink {
    char* text;
    char* token;
    tQxVaCaptionLink* next;
};
static_assert(sizeof(tQxVaCaptionLink) == 24, "a caption link is 24 bytes");

// The popup's private state (zeroed when the popup enters the queue).
struct tQxVaPopupState {
    uint64_t alert_alarm_ids[3];  // the alert list's alarm rows, 0 for an empty row
    uint32_t state;
    uint32_t previous_state;
    uint8_t ui_ready;
    uint8_t continuation_expected;
    uint8_t continuation_follow;
    uint8_t continuation_prompt_pending;
    uint8_t expanded;
    uint8_t expanded_widget_set;
    uint8_t focus_held;
    uint8_t set_alert_failed;
    uint8_t scrolled;
    uint8_t init_done;
    uint8_t welcome_done;
    uint8_t error_vibration_done;
    uint8_t response_spoken;
    uint8_t follow_up_armed;
    uint32_t second_deadline_armed;
    uint32_t response_flags;
    uint32_t error;
    const uint8_t* kept_data;
    uint64_t kept_length;
    const char* kept_memory;
    tQxVaCaptionLink* captions;
    uint8_t reserved[8];
};
static_assert(sizeof(tQxVaPopupState) == 104, "the VoiceAssistant popup's state is 104 bytes");

// ---- shared steps (qx_popup_voice_assistant.cpp) ----
// The private state of a live popup; missing is fatal.
tQxVaPopupState* QxPopupVa_State(tQxPopupContext* context);
// Sets the state with its display-on and focus rules (null context: the state only).
void prv_popup_va_set_state(tQxPopupContext* context, tQxVaPopupState* s, uint32_t state);
// Calls StartListening and gives the state it leads to (the error set as it says).
uint32_t prv_popup_va_start_listening(tQxVaPopupState* s);
// Removes every caption from the head.
void QxPopupVa_FlushCaptions(tQxVaPopupState* s);
// Gives the kept card response back and clears it.
void QxPopupVa_ReleaseKept(tQxVaPopupState* s);
void QxPopupVa_ClearContinuation(tQxVaPopupState* s);
// The back action (swipe back, cancel key, alarms with close; second deadlines without).
void prv_popup_va_back_action(tQxPopupContext* context, tQxVaPopupState* s, bool close);
// The assistant button ("orla-button", "orla-small-button").
void QxPopupVa_AssistantButton(tQxPopupContext* context, tQxVaPopupState* s);
// The hidden signal (value 14) of the view.
void QxPopupVa_Hidden(tQxPopupContext* context, tQxVaPopupState* s);
// The welcome timer (153) fired.
void prv_popup_va_pelu_timer_event(tQxPopupContext* context, tQxVaPopupState* s);
// The decode callback of response field 3 (the actions); argument the popup's
// private state or null. Each action is decoded and carried out
// (qx_popup_voice_assistant_actions.cpp); false fails the response's decoding.
bool prv_popup_va_process_action_callback(pb_istream_t* stream, const pb_field_t* field, void** arg);
// The id of the assistant alert whose alert token is the text, 0 for none.
uint64_t prv_popup_va_find_alarm_from_alert_id(const char* token);
// Decodes a response payload (subtype 1) and gives the request word; null
// context when the popup is not queued.
uint32_t prv_popup_va_process_payload(tQxPopupContext* context, tQxVaPopupState* s, const void* payload);

// ---- views (qx_popup_voice_assistant_views.cpp) ----
constexpr uint32_t QX_VA_WELCOME_TIMER = 153;
constexpr uint32_t QX_VA_ALERT_TIMER = 102;
constexpr uint32_t QX_VA_CAPTION_LIMIT = 508;
constexpr uint32_t QX_VA_CARD_STRING_SIZE = 2048;
// The element handlers and the popup's handler table, sorted by id.
// Load, reload and unload at the document's root reach every element of the
// table present in the view.
int32_t QxPopupVa_DispatchElements(tQxPopupContext* context, PELUview* view, uint32_t element, int64_t time,
                                   uint32_t code, int64_t value, int64_t first, int64_t second);
// The caption text of the single caption view: the text, or when another
// caption follows, its first bytes (cut on a character boundary) and suffix,
// within limit bytes with the NUL.
void QxPopupVa_CaptionWithSuffix(const char* text, const char* suffix, char* out, uint32_t limit);
// Copies at most size - 1 bytes of text ending on a character boundary; the length.
// Reads a string field into a new buffer of its length plus one (the old one,
// if any, is freed); logs an allocation failure under the routine's name.
bool QxPopupVa_ReadText(pb_istream_t* stream, char** out, const char* routine);
uint32_t QxPopupVa_CutUtf8(const char* text, uint32_t length, char* out, uint32_t size);
// The alert list's view timer (102): the timer rows count down.
void QxPopupVa_AlertTimer(tQxPopupContext* context, PELUview* view);
// The module's more-indication flag (set when a caption view overflowed).
bool QxPopupVa_MoreIndication();
// The last animation code (36 show, 37 hide, 38 expand, 39 collapse, 45
// activate) the handlers started on an element id, 0 for none; cleared when a
// session starts.
uint32_t QxPopupVa_LastAnimation(const char* id);
void QxPopupVa_ClearAnimations();
// The echo flag of a do-not-disturb change the assistant made itself: the next
// change of setting 39 that reaches the popup clears it instead of answering.
void QxPopupVa_SetDndEcho(bool on);
