#pragma once
// The assistant response override: on the desktop there is no assistant cloud
// service, so the service interface is answered here with logging stubs and the
// state the console sets on the simulated voice hook.
#include <cstdint>

#include "qx_libs/fw-voice/src/qx_voice_sim.h"

bool Qx_Voice_AssistantOverride_RegisterCallback(tQxVoiceEventCallback callback, void* user);
void Qx_Voice_AssistantOverride_UnregisterCallback();
// The callback and user value last registered (copied into a hook when it is made).
void Qx_Voice_AssistantOverride_GetStoredCallback(tQxVoiceEventCallback* callback, void** user);
int32_t Qx_Voice_AssistantOverride_GetState(int32_t* error);
eQxStatus Qx_Voice_AssistantOverride_StartSession();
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
void Qx_Voice_AssistantOverride_Free_Memory(const char* context);
