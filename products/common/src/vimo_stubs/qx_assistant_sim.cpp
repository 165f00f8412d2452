#include "products/common/src/vimo_stubs/qx_assistant_sim.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

bool Qx_HalvonAsst_RegisterCallback(tQxHalvonAsstCallback callback, void* context) {
    Qx_HalvonAsstOverride_Enable(1);
    Qx_HalvonAsstOverride_RegisterCallback(callback, context);
    return true;
}

void Qx_HalvonAsst_UnregisterCallback() {
    Qx_HalvonAsstOverride_Enable(1);
    Qx_HalvonAsstOverride_UnregisterCallback();
}

eQxStatus Qx_HalvonAsst_StartSession() { return Qx_HalvonAsstOverride_StartSession(); }
eQxStatus Qx_HalvonAsst_EndSession() { return Qx_HalvonAsstOverride_EndSession(); }
eQxStatus Qx_HalvonAsst_StartListening() { return Qx_HalvonAsstOverride_StartListening(); }
eQxStatus Qx_HalvonAsst_StartTextQuery(const char* text) { return Qx_HalvonAsstOverride_StartTextQuery(text); }
eQxStatus Qx_HalvonAsst_EndListeningContinueStreaming() {
    return Qx_HalvonAsstOverride_EndListeningContinueStreaming();
}
int32_t Qx_HalvonAsst_GetState(int32_t* error) { return Qx_HalvonAsstOverride_GetState(error); }
eQxStatus Qx_HalvonAsst_AbortQuery() { return Qx_HalvonAsstOverride_AbortQuery(); }
eQxStatus Qx_HalvonAsst_GetScreenOut(const void* response, char* buffer, uint32_t size, uint32_t* length) {
    return Qx_HalvonAsstOverride_GetScreenOut(response, buffer, size, length);
}
const tQxHalvonAsstAlarmActionSet* Qx_HalvonAsst_GetAlarmAction(const void*) {
    return Qx_HalvonAsstOverride_GetAlarmAction();
}
const tQxHalvonAsstFitnessAction* Qx_HalvonAsst_GetFitnessAction(const void*) {
    return Qx_HalvonAsstOverride_GetFitnessAction();
}
const tQxHalvonAsstTimerActionSet* Qx_HalvonAsst_GetTimerAction(const void*) {
    return Qx_HalvonAsstOverride_GetTimerAction();
}
eQxStatus Qx_HalvonAsst_GetTranscription(char* buffer, uint32_t size, uint32_t* length) {
    return Qx_HalvonAsstOverride_GetTranscription(buffer, size, length);
}
void Qx_HalvonAsst_FreeResponseMemory(const void*) { Qx_HalvonAsstOverride_FreeResponseMemory(); }
const char* Qx_HalvonAsst_StateToString(int32_t state) { return Qx_HalvonAsstOverride_StateToString(state); }
const char* Qx_HalvonAsst_ErrorToString(int32_t error) { return Qx_HalvonAsstOverride_ErrorToString(error); }
tQxHalvonAsstSuggestionChips* Qx_HalvonAsst_GetSuggestionChips(tQxHalvonAsstSuggestionChips* chips) {
    Qx_HalvonAsstOverride_GetSuggestionChips(chips);
    return chips;
}
void Qx_HalvonAsst_NotifyUiState(uint32_t) {}
eQxStatus Qx_HalvonAsst_PlayTts() { return kqx_ok; }
void Qx_HalvonAsst_StopTts() {}
void Qx_HalvonAsst_ReportTimerActionResult(uint32_t, bool) {}
void Qx_HalvonAsst_ReportAlarmActionResult(uint32_t, bool) {}
void Qx_HalvonAsst_ReportFitnessActionResult(uint32_t, uint16_t, bool) {}

bool Qx_Voice_Assistant_RegisterCallback(tQxVoiceEventCallback callback, void* context) {
    Qx_VoiceSim_EnableHook(1);
    return Qx_Voice_AssistantOverride_RegisterCallback(callback, context);
}

void Qx_Voice_Assistant_UnregisterCallback() {
    Qx_VoiceSim_EnableHook(1);
    Qx_Voice_AssistantOverride_UnregisterCallback();
}

eQxStatus Qx_Voice_Assistant_StartSession() { return Qx_Voice_AssistantOverride_StartSession(); }
eQxStatus Qx_Voice_Assistant_EndSession() { return Qx_Voice_AssistantOverride_EndSession(); }
eQxStatus Qx_Voice_Assistant_StartListening() { return Qx_Voice_AssistantOverride_StartListening(); }
eQxStatus Qx_Voice_Assistant_EndListeningContinueStreaming() {
    return Qx_Voice_AssistantOverride_EndListeningContinueStreaming();
}
eQxStatus Qx_Voice_Assistant_EndListeningAndStreaming() {
    return Qx_Voice_AssistantOverride_EndListeningAndStreaming();
}
int32_t Qx_Voice_Assistant_GetState(int32_t* error) { return Qx_Voice_AssistantOverride_GetState(error); }
eQxStatus Qx_Voice_Assistant_AbortQuery() { return Qx_Voice_AssistantOverride_AbortQuery(); }
eQxStatus Qx_Voice_Assistant_SendSetAlertResponse(bool success, const char* token) {
    return Qx_Voice_AssistantOverride_SendSetAlertResponse(success, token);
}
eQxStatus Qx_Voice_Assistant_SendDeleteAlertResponse(bool success, const char* token) {
    return Qx_Voice_AssistantOverride_SendDeleteAlertResponse(success, token);
}
eQxStatus Qx_Voice_Assistant_SendDeleteAlertsResponse(bool success, const char* const* tokens, uint32_t count) {
    return Qx_Voice_AssistantOverride_SendDeleteAlertsResponse(success, tokens, count);
}
eQxStatus Qx_Voice_Assistant_SendAlertStarted(const char* token) {
    return Qx_Voice_AssistantOverride_SendAlertStarted(token);
}
eQxStatus Qx_Voice_Assistant_SendAlertStopped(const char* token) {
    return Qx_Voice_AssistantOverride_SendAlertStopped(token);
}
eQxStatus Qx_Voice_Assistant_SendAlertEnteredForeground(const char* token) {
    return Qx_Voice_AssistantOverride_SendAlertEnteredForeground(token);
}
eQxStatus Qx_Voice_Assistant_SendAlertEnteredBackground(const char* token) {
    return Qx_Voice_AssistantOverride_SendAlertEnteredBackground(token);
}
eQxStatus Qx_Voice_Assistant_SendAlertSnoozed(const char* token) {
    return Qx_Voice_AssistantOverride_SendAlertSnoozed(token);
}
eQxStatus Qx_Voice_Assistant_SendReportDoNotDisturb(bool enabled) {
    return Qx_Voice_AssistantOverride_SendReportDoNotDisturb(enabled);
}
eQxStatus Qx_Voice_Assistant_SendDoNotDisturbChanged(bool enabled) {
    return Qx_Voice_AssistantOverride_SendDoNotDisturbChanged(enabled);
}
void Qx_Voice_Assistant_FreeMemory(const char* response) { Qx_Voice_AssistantOverride_Free_Memory(response); }
static std::atomic<uint32_t> s_exit_reason{0};
static std::atomic<tQxVoiceReportEventHook> s_report_hook{nullptr};
void Qx_Voice_ExitActiveState(uint32_t reason) { s_exit_reason = reason; }
uint32_t Qx_Voice_GetLastExitReason() { return s_exit_reason; }
void Qx_Voice_Assistant_ReportEvent(uint32_t code) {
    tQxVoiceReportEventHook hook = s_report_hook;
    if (hook != nullptr) {
        hook(code);
    }
}
void Qx_Voice_Assistant_SetReportEventHook(tQxVoiceReportEventHook hook) { s_report_hook = hook; }
void Qx_Dictation_ReportEvent(uint32_t) {}
void Qx_Dictation_ReportSessionEvent(uint32_t) {}

// The credential is secret: it is kept only in memory, never printed, and the
// old copy is wiped before it is released.
static tQxVosLazyMutex s_auth_lock = {{}, {}, "AssistantAuth"};
static char* s_authorization = nullptr;

static void prv_wipe_authorization() {
    if (s_authorization != nullptr) {
        volatile char* p = s_authorization;
        while (*p != '\0') {
            *p++ = '\0';
        }
        free(s_authorization);
        s_authorization = nullptr;
    }
}

eQxStatus Qx_DevBridge_SetAuthorization(const char* text) {
    tQxVosLock guard(&s_auth_lock);
    prv_wipe_authorization();
    if (text != nullptr) {
        s_authorization = strdup(text);
        if (s_authorization == nullptr) {
            return kqx_no_resources;
        }
    }
    return kqx_ok;
}

bool Qx_DevBridge_GetAuthorization(char* buffer, uint32_t size) {
    tQxVosLock guard(&s_auth_lock);
    if (s_authorization == nullptr || buffer == nullptr) {
        return false;
    }
    size_t len = strlen(s_authorization);
    if (len >= size) {
        return false;
    }
    memcpy(buffer, s_authorization, len + 1);
    return true;
}

eQxStatus Qx_DevBridge_GetStoredSiteValue(char*, uint32_t) { return kqx_object_unavailable; }
