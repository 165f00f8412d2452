#pragma once
// The Halvon assistant popups: "Halvon Assistant" (a conversation with the
// assistant service: listening, the live transcription, thinking, the answer
// with its device actions and suggestion chips) and "Halvon Assistant Error".
// Their private states and the steps the assistant's files share. Everything
// runs on the popup manager's owner thread; there is one assistant at a time.
#include <cstdint>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// ---- catalogue rows ----
extern const tQxPopupDescriptor g_qx_popup_halvon_assistant;        // 37, shortcut slot 54
extern const tQxPopupDescriptor g_qx_popup_halvon_assistant_error;  // 38

// ---- service events (kqx_msg_hv_service subtypes) ----
enum eQxHvServiceEvent : uint16_t {
    kqx_hv_event_state_changed = 0,
    kqx_hv_event_response_ready = 1,
    kqx_hv_event_voice_input_ended = 2,
    kqx_hv_event_transcription = 3,
    kqx_hv_event_tts_ready = 4,
    kqx_hv_event_tts_finished = 5,
};
enum eQxHvServiceState : int32_t {
    kqx_hv_session_inactive = 0,
    kqx_hv_idle = 1,
    kqx_hv_start_listening = 2,
    kqx_hv_active_listening = 3,
    kqx_hv_processing = 4,
    kqx_hv_responding = 5,
};
enum eQxHvServiceError : int32_t {
    kqx_hv_error_none = 0,
    kqx_hv_error_general = 1,
    kqx_hv_error_voice_disabled = 2,
    kqx_hv_error_comms = 3,
    kqx_hv_error_timeout = 4,
    kqx_hv_error_no_voice_timeout = 5,
    kqx_hv_error_no_internet = 6,
};
// The payload of a response-ready event: the response, freed by the receiver.
struct tQxHvResponseEvent {
    const void* response;
    uint8_t reserved[8];
};
static_assert(sizeof(tQxHvResponseEvent) == 16, "service events carry 16 bytes");

// ---- the assistant popup ----
enum eQxHvAsstPopupState : int32_t {
    kqx_hv_popup_idle = 0,
    kqx_hv_popup_listening = 1,
    kqx_hv_popup_processing = 2,
    kqx_hv_popup_responding = 3,
    kqx_hv_popup_state_count = 4,
};
enum eQxHvAsstTtsState : int32_t {
    kqx_hv_tts_none = 0,
    kqx_hv_tts_pending = 1,
    kqx_hv_tts_starting = 2,
    kqx_hv_tts_closing = 3,
    kqx_hv_tts_playing = 4,
};
// Idle flags: the invocation prompt is up; a listening start is to be retried.
constexpr uint8_t kqx_hv_idle_prompt_up = 0x01;
constexpr uint8_t kqx_hv_idle_retry = 0x02;
// Responding flags: show the timer button; the microphone is hidden until the
// second deadline.
constexpr uint8_t kqx_hv_resp_timer_button = 0x01;
constexpr uint8_t kqx_hv_resp_mic_hidden = 0x02;

constexpr uint32_t QX_HV_TIMER_NONE = 4;
constexpr uint32_t QX_HV_TRANSCRIPTION_SIZE = 513;
constexpr uint32_t QX_HV_SCREEN_TEXT_SIZE = 1025;
constexpr uint32_t QX_HV_AUTO_DISMISS_MS = 60000;

struct tQxHvAsstStateDesc;
typedef int32_t (*tQxHvAsstContainerHook)(PELUelementHandle* slot);
struct tQxHvAsstContainerSlot {
    PELUelementHandle handle;
    tQxHvAsstContainerHook hook;
};
enum eQxHvAsstContainer : uint32_t {
    kqx_hv_container_invocation = 0,
    kqx_hv_container_conv_start = 1,
    kqx_hv_container_query = 2,
    kqx_hv_container_response = 3,
    kqx_hv_container_count = 4,
};

struct tQxHvAsstPopupState {
    tQxHvAsstStateDesc* states[kqx_hv_popup_state_count];
    tQxHvAsstStateDesc* current;
    uint8_t multi_turn;
    uint8_t timeout;
    uint8_t voice_active;
    uint8_t chip_pressed;
    uint8_t focus_held;
    uint8_t reinvocation_pending;
    uint8_t barge_in_pending;
    uint8_t volume_opened;
    uint8_t cover_gesture;
    int32_t timer_parameter;
    int32_t tts_state;
    int32_t widget_state;
    const char* chips[QX_HALVON_ASST_CHIP_COUNT];
    uint8_t chip_count;
    PELUview* view;
    tQxHvAsstContainerSlot containers[kqx_hv_container_count];
};
static_assert(sizeof(tQxHvAsstPopupState) == 184, "the assistant keeps 184 bytes");

// One popup state: its handlers, its name and id, and flags kept across visits.
struct tQxHvAsstStateDesc {
    uint32_t (*enter)(tQxPopupContext* context);
    void (*exit)(tQxPopupContext* context);
    uint32_t (*on_notice)(tQxPopupContext* context, tQxHvAsstStateDesc* state, uint32_t notice, uint32_t type,
                          uint16_t subtype, const void* payload);
    uint32_t (*on_service_event)(tQxPopupContext* context, tQxHvAsstStateDesc* state, uint16_t subtype,
                                 const void* payload);
    uint32_t (*on_service_state)(tQxPopupContext* context, tQxHvAsstStateDesc* state,
                                 const tQxHalvonAsstStateEvent* payload);
    uint32_t (*on_deadline)(tQxPopupContext* context, tQxHvAsstStateDesc* state);
    bool (*may_enter)(int32_t target);
    const char* name;
    int32_t id;
    uint8_t flags;
};

// ---- the error popup ----
enum eQxHvAsstErrorKind : int32_t {
    kqx_hv_err_general = 0,
    kqx_hv_err_phone_connection = 1,
    kqx_hv_err_no_voice_timeout = 2,
    kqx_hv_err_no_internet = 3,
    kqx_hv_err_app_not_installed = 4,
    kqx_hv_err_action_failed = 5,
    kqx_hv_err_too_many = 6,
};
enum eQxHvAsstErrorDetail : int32_t {
    kqx_hv_detail_none = 0,
    kqx_hv_detail_timer = 1,
    kqx_hv_detail_alarm = 2,
    kqx_hv_detail_exercise = 3,
};
struct tQxHvAsstErrorRequest {
    int32_t kind;
    int32_t detail;
    uint8_t restart;
    uint8_t deep_link;
    uint8_t spare[2];
};
static_assert(sizeof(tQxHvAsstErrorRequest) == 12, "the error popup keeps 12 bytes");

// ---- seams ----
// The queue the service's events are posted to (the switcher's). Installed at
// start-up; unset, the popup logs that it has none.
typedef eQxStatus (*tQxHvQueueSourceFn)(tQxVosMsgQueueHandle* queue);
void Qxgui_PopupHalvon_SetQueueSource(tQxHvQueueSourceFn source);
// The update the assistant sends the other assistant popup on load, so that
// only one assistant runs; null restores Qxgui_Popups_Update (tests replace it).
typedef eQxStatus (*tQxHvUpdateFn)(tQxPopupContext* caller, uint8_t popup_id, const void* data);
void Qxgui_PopupHalvon_SetUpdateSender(tQxHvUpdateFn sender);
eQxStatus Qxgui_PopupHalvon_SendUpdate(tQxPopupContext* caller, uint8_t popup_id);

// ---- shared by the assistant's files ----
tQxHvAsstPopupState* Qxgui_PopupHalvon_State(tQxPopupContext* context);
// The assistant's live context, null while it is not queued.
tQxPopupContext* Qxgui_PopupHalvon_Context();
// The module's buffers.
char* Qxgui_PopupHalvon_Transcription();
char* Qxgui_PopupHalvon_ScreenText();
bool* Qxgui_PopupHalvon_InvocationShown();
// A text area's text: its "text" element's when it has one.
void Qxgui_PopupHalvon_SetTextareaText(PELUview* view, PELUelementHandle textarea, const char* text);
void Qxgui_PopupHalvon_SetWidgetState(tQxHvAsstPopupState* state, int32_t widget_state);
uint32_t Qxgui_PopupHalvon_SetPopupState(tQxPopupContext* context, int32_t target);
uint32_t Qxgui_PopupHalvon_ErrorEvent(int32_t kind, tQxPopupContext* context, int32_t detail);
void Qxgui_PopupHalvon_TakeFocus(tQxPopupContext* context, uint32_t secondary_ms);
void Qxgui_PopupHalvon_ReleaseFocus(tQxPopupContext* context);
// Runs a container's hook and then its "enable" animation.
void Qxgui_PopupHalvon_ShowContainer(tQxPopupContext* context, uint32_t container);
// The container's "disable" (or another) animation with a mode.
void Qxgui_PopupHalvon_AnimateContainer(tQxHvAsstPopupState* state, uint32_t container, const char* event,
                                        uint8_t mode);
void Qxgui_PopupHalvon_StartTts(tQxPopupContext* context);
// The popup's view callback (view file).
int32_t Qxgui_PopupHalvon_ViewCallback(PELUview* view, uint32_t element, void* owner, int64_t time, uint32_t code,
                                       int64_t value, int64_t first, int64_t second);
// The view's container hooks (view file).
int32_t prv_ui_invocation_container_on_show(PELUelementHandle* slot);
int32_t prv_ui_conv_start_container_on_show(PELUelementHandle* slot);
int32_t prv_ui_query_container_on_show(PELUelementHandle* slot);
int32_t prv_ui_response_container_on_show(PELUelementHandle* slot);
// Responding state, response ready (actions file).
uint32_t Qxgui_PopupHalvon_OnResponse(tQxPopupContext* context, tQxHvAsstStateDesc* state, const void* payload);
// The timer button (actions file): the request word.
uint32_t Qxgui_PopupHalvon_TimerButton(tQxPopupContext* context);
// The view signal (state machine file).
void Qxgui_PopupHalvon_OnSignal(tQxPopupContext* context, int64_t signal);
// The key handler (view file); the request asked for, 0 none.
void Qxgui_PopupHalvon_KeyPress(tQxPopupContext* context, int64_t key);
