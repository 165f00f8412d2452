#pragma once
// The assistant response override: on the desktop there is no assistant cloud
// service, so the service interface is answered here with logging stubs and the
// state the console sets on the simulated voice hook.
#include <cstdint>

#include "qx_libs/fw-voice/src/qx_voice_sim.h"

// What the hook's callback receives with event 1 (a response): the encoded
// tQxVaResponse, its length and the memory handle, the request id text that
// starts the response's own block. The receiver gives the handle back with
// Qx_Voice_AssistantOverride_Free_Memory once it has read the bytes.
struct tQxVaResponseEvent {
    const uint8_t* data;
    uint64_t length;
    const char* request_id;
};
static_assert(sizeof(tQxVaResponseEvent) == 24, "the response event payload is 24 bytes");

constexpr uint32_t QX_VA_RESPONSE_BUFFER_SIZE = 2048;
constexpr uint32_t QX_VA_LIST_RESPONSE_LIMIT = 1024;
constexpr uint32_t QX_VA_BUILD_CAPTIONS = 5;
constexpr uint32_t QX_VA_BUILD_LIST_ITEMS = 10;

bool Qx_Voice_AssistantOverride_RegisterCallback(tQxVoiceEventCallback callback, void* user);
void Qx_Voice_AssistantOverride_UnregisterCallback();
// The callback and user value last registered (copied into a hook when it is made).
void Qx_Voice_AssistantOverride_GetStoredCallback(tQxVoiceEventCallback* callback, void** user);
int32_t Qx_Voice_AssistantOverride_GetState(int32_t* error);
eQxStatus Qx_Voice_AssistantOverride_StartSession();
// What StartSession and StartListening answer from now on (0 at start): the
// console and the tests stand in for a service that refuses.
void Qx_Voice_AssistantOverride_SetStartSessionResult(eQxStatus status);
void Qx_Voice_AssistantOverride_SetStartListeningResult(eQxStatus status);
eQxStatus Qx_Voice_AssistantOverride_EndSession();
eQxStatus Qx_Voice_AssistantOverride_StartListening();
eQxStatus Qx_Voice_AssistantOverride_EndListeningContinueStreaming();
eQxStatus Qx_Voice_AssistantOverride_EndListeningAndStreaming();
eQxStatus Qx_Voice_AssistantOverride_AbortQuery();
eQxStatus Qx_Voice_AssistantOverride_SendSetAlertResponse(bool success, const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendDeleteAlertResponse(bool success, const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendDeleteAlertsResponse(bool success, const char* const* tokens,
                                                              uint32_t token_count);
eQxStatus Qx_Voice_AssistantOverride_SendAlertStarted(const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendAlertStopped(const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendAlertEnteredForeground(const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendAlertEnteredBackground(const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendAlertSnoozed(const char* token);
eQxStatus Qx_Voice_AssistantOverride_SendReportDoNotDisturb(bool enabled);
eQxStatus Qx_Voice_AssistantOverride_SendDoNotDisturbChanged(bool enabled);
// Logs the context and, when it is the handle of a response sent from here and
// not yet given back, frees that response's block.
void Qx_Voice_AssistantOverride_Free_Memory(const char* context);
// Responses sent and not yet given back.
uint32_t Qx_Voice_AssistantOverride_OutstandingResponses();

// ---- canned responses (nothing without the hook) ----
void Qx_Voice_AssistantOverride_Response_CC();
void Qx_Voice_AssistantOverride_Response_SV();
void Qx_Voice_AssistantOverride_Response_Default_Display_Card();
void Qx_Voice_AssistantOverride_Response_List_Display_Card();
void Qx_Voice_AssistantOverride_Response_Weather_Display_Card(uint32_t condition);
void Qx_Voice_AssistantOverride_Response_Continuation();
void Qx_Voice_AssistantOverride_Response_SetTimer();
void Qx_Voice_AssistantOverride_Response_DeleteTimer();
void Qx_Voice_AssistantOverride_Response_DeleteAlerts();
void Qx_Voice_AssistantOverride_Response_LaunchApp();
// Errors 1, 12 and 13; true when the event was sent.
bool Qx_Voice_AssistantOverride_Response_ErrorNoInternet();
bool Qx_Voice_AssistantOverride_Response_ErrorUnsupportedMedia();
bool Qx_Voice_AssistantOverride_Response_ErrorMissingResponse();

// ---- the response built piece by piece (the console's "build" menu) ----
// Each setter: true on success, false when the part exists, its slot is full
// or memory runs out.
bool Qx_Voice_AssistantOverride_Build_AddCaption(const char* text, const char* token);
bool Qx_Voice_AssistantOverride_Build_SetDefaultCardTitle(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetDefaultCardSubtitle(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetDefaultCardBody(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetListCardTitle(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetListCardSubtitle(const char* text);
bool Qx_Voice_AssistantOverride_Build_AddListItem(const char* left, const char* right);
bool Qx_Voice_AssistantOverride_Build_SetWeatherCardTitle(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetWeatherCardSubtitle(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetRequestId(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetAlertToken(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetAlertLabel(const char* text);
bool Qx_Voice_AssistantOverride_Build_SetAlertTime(uint32_t seconds_from_now);
// Frees every copied text and clears the parts; the content's presence and the
// request id stay, and a list card without items carries the ten canned ones.
void Qx_Voice_AssistantOverride_Build_Reinit();
// Frees everything the build holds, the request id too: the state of a fresh process.
void Qx_Voice_AssistantOverride_Build_ResetForTest();
// Encodes and sends the built response; true when sent.
bool FAKE_Voice_Assistant_Add_Dispatch();
