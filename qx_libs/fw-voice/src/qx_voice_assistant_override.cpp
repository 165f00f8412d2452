#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"

#include "qx_private/qx_system/qx_debug_log.h"

// Module copies of the registration: a hook made later starts with them.
static tQxVoiceEventCallback s_callback = nullptr;
static void* s_user = nullptr;

bool Qx_Voice_AssistantOverride_RegisterCallback(tQxVoiceEventCallback callback, void* user) {
    s_callback = callback;
    s_user = user;
    if (tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook()) {
        hook->callback = callback;
        hook->user = user;
    }
    return true;
}

void Qx_Voice_AssistantOverride_UnregisterCallback() {
    if (tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook()) {
        hook->callback = nullptr;
        hook->user = nullptr;
    }
}

void Qx_Voice_AssistantOverride_GetStoredCallback(tQxVoiceEventCallback* callback, void** user) {
    *callback = s_callback;
    *user = s_user;
}

int32_t Qx_Voice_AssistantOverride_GetState(int32_t* error) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__);
    tQxVoiceSimHook* hook = Qx_VoiceSim_GetHook();
    if (hook == nullptr) {
        return 0;
    }
    if (error != nullptr) {
        *error = hook->error;
    }
    return hook->state;
}

#define QX_VOICE_OVERRIDE_STUB(name)                                  \
    eQxStatus name() {                                                \
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s called.", __func__); \
        return kqx_ok;                                                \
    }

QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_StartSession)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_EndSession)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_StartListening)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_EndListeningContinueStreaming)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_EndListeningAndStreaming)
QX_VOICE_OVERRIDE_STUB(Qx_Voice_AssistantOverride_AbortQuery)

static const char* prv_text(const char* text) { return text != nullptr ? text : "(null)"; }

eQxStatus Qx_Voice_AssistantOverride_SendSetAlertResponse(bool success, const char* token) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with success:%d, token:\"%s\".", __func__, success,
                prv_text(token));
    return kqx_ok;
}

eQxStatus Qx_Voice_AssistantOverride_SendDeleteAlertResponse(bool success, const char* token) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with success:%d, token:\"%s\".", __func__, success,
                prv_text(token));
    return kqx_ok;
}

eQxStatus Qx_Voice_AssistantOverride_SendDeleteAlertsResponse(bool success, const char* const* tokens,
                                                              uint32_t token_count) {
    (void)tokens;
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with success:%d, token_count:%d.", __func__, success,
                static_cast<int>(token_count));
    return kqx_ok;
}

#define QX_VOICE_OVERRIDE_TOKEN_STUB(name)                                                                   \
    eQxStatus name(const char* token) {                                                                     \
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with token:\"%s\".", __func__, prv_text(token));    \
        return kqx_ok;                                                                                      \
    }

QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertStarted)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertStopped)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertEnteredForeground)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertEnteredBackground)
QX_VOICE_OVERRIDE_TOKEN_STUB(Qx_Voice_AssistantOverride_SendAlertSnoozed)

eQxStatus Qx_Voice_AssistantOverride_SendReportDoNotDisturb(bool enabled) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with enabled:\"%d\".", __func__, enabled);
    return kqx_ok;
}

eQxStatus Qx_Voice_AssistantOverride_SendDoNotDisturbChanged(bool enabled) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with enabled:\"%d\".", __func__, enabled);
    return kqx_ok;
}

void Qx_Voice_AssistantOverride_Free_Memory(const char* context) {
    Qx_DebugLog(kQxDebugLogLevel_Always, "%s called with context from \"%s\".", __func__, prv_text(context));
}
