#pragma once
// The two assistant interfaces the popups call. On the desktop each forwards to
// its simulated assistant: the override for the first, the voice layer's
// response override for the second.
#include <cstdint>

#include "products/common/src/vimo_stubs/qx_halvon_asst_override.h"
#include "qx_libs/fw-voice/src/qx_voice_sim.h"

// First interface.
bool Qx_HalvonAsst_RegisterCallback(tQxHalvonAsstCallback callback, void* context);
void Qx_HalvonAsst_UnregisterCallback();
eQxStatus Qx_HalvonAsst_StartSession();
eQxStatus Qx_HalvonAsst_EndSession();
eQxStatus Qx_HalvonAsst_StartListening();
eQxStatus Qx_HalvonAsst_StartTextQuery(const char* text);
eQxStatus Qx_HalvonAsst_EndListeningContinueStreaming();
int32_t Qx_HalvonAsst_GetState(int32_t* error);
eQxStatus Qx_HalvonAsst_AbortQuery();
eQxStatus Qx_HalvonAsst_GetScreenOut(const void* response, char* buffer, uint32_t size, uint32_t* length);
const tQxHalvonAsstAlarmActionSet* Qx_HalvonAsst_GetAlarmAction(const void* response);
const tQxHalvonAsstFitnessAction* Qx_HalvonAsst_GetFitnessAction(const void* response);
const tQxHalvonAsstTimerActionSet* Qx_HalvonAsst_GetTimerAction(const void* response);
eQxStatus Qx_HalvonAsst_GetTranscription(char* buffer, uint32_t size, uint32_t* length);
void Qx_HalvonAsst_FreeResponseMemory(const void* response);
const char* Qx_HalvonAsst_StateToString(int32_t state);
const char* Qx_HalvonAsst_ErrorToString(int32_t error);
tQxHalvonAsstSuggestionChips* Qx_HalvonAsst_GetSuggestionChips(tQxHalvonAsstSuggestionChips* chips);
// UI state codes: 3 speech output switched off, 4 speech output closed.
void Qx_HalvonAsst_NotifyUiState(uint32_t code);
// The speech output of the current answer: the desktop has no speech (0, nothing).
eQxStatus Qx_HalvonAsst_PlayTts();
void Qx_HalvonAsst_StopTts();
// An action's outcome for the service; nothing records them on the desktop.
void Qx_HalvonAsst_ReportTimerActionResult(uint32_t type, bool success);
void Qx_HalvonAsst_ReportAlarmActionResult(uint32_t type, bool success);
void Qx_HalvonAsst_ReportFitnessActionResult(uint32_t action, uint16_t exercise_type, bool success);

// Second interface.
bool Qx_Voice_Assistant_RegisterCallback(tQxVoiceEventCallback callback, void* context);
void Qx_Voice_Assistant_UnregisterCallback();
eQxStatus Qx_Voice_Assistant_StartSession();
eQxStatus Qx_Voice_Assistant_EndSession();
eQxStatus Qx_Voice_Assistant_StartListening();
eQxStatus Qx_Voice_Assistant_EndListeningContinueStreaming();
eQxStatus Qx_Voice_Assistant_EndListeningAndStreaming();
int32_t Qx_Voice_Assistant_GetState(int32_t* error);
eQxStatus Qx_Voice_Assistant_AbortQuery();
eQxStatus Qx_Voice_Assistant_SendSetAlertResponse(bool success, const char* token);
eQxStatus Qx_Voice_Assistant_SendDeleteAlertResponse(bool success, const char* token);
eQxStatus Qx_Voice_Assistant_SendDeleteAlertsResponse(bool success, const char* const* tokens, uint32_t count);
eQxStatus Qx_Voice_Assistant_SendAlertStarted(const char* token);
eQxStatus Qx_Voice_Assistant_SendAlertStopped(const char* token);
eQxStatus Qx_Voice_Assistant_SendAlertEnteredForeground(const char* token);
eQxStatus Qx_Voice_Assistant_SendAlertEnteredBackground(const char* token);
eQxStatus Qx_Voice_Assistant_SendAlertSnoozed(const char* token);
eQxStatus Qx_Voice_Assistant_SendReportDoNotDisturb(bool enabled);
eQxStatus Qx_Voice_Assistant_SendDoNotDisturbChanged(bool enabled);
void Qx_Voice_Assistant_FreeMemory(const char* response);
// reason: 11 interrupted by a call or a notification, 12 and 13 other exits.
// Nothing to tell on the desktop; the last reason is kept for the tests.
void Qx_Voice_ExitActiveState(uint32_t reason);
uint32_t Qx_Voice_GetLastExitReason();
// A VoiceAssistant popup event for the voice service: nothing records it on
// the desktop except the hook a test installs (null removes it).
void Qx_Voice_Assistant_ReportEvent(uint32_t code);
typedef void (*tQxVoiceReportEventHook)(uint32_t code);
void Qx_Voice_Assistant_SetReportEventHook(tQxVoiceReportEventHook hook);
// Dictation and canned-reply events (0 reply sent, 1 retry, 3 review closed
// with back, 4 done, 5 cancelled, 6 and 7 back while listening or processing)
// and dictation session events (6 the listen retries used up): nothing
// records them on the desktop.
void Qx_Dictation_ReportEvent(uint32_t code);
void Qx_Dictation_ReportSessionEvent(uint32_t code);

// The developer bridge's credential, kept for its next connection. Never logged.
eQxStatus Qx_DevBridge_SetAuthorization(const char* text);
// Copies the kept credential into buffer (terminated); false when none is kept
// or it does not fit.
bool Qx_DevBridge_GetAuthorization(char* buffer, uint32_t size);
// The bridge's lookup of a stored site value: nothing is stored on the desktop.
eQxStatus Qx_DevBridge_GetStoredSiteValue(char* buffer, uint32_t size);
