#pragma once
// The simulated voice service: the voice-assistant hook through which state
// changes and responses reach the assistant popups.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Event callback of the assistant client: (event, payload or null, user value).
typedef void (*tQxVoiceEventCallback)(uint32_t event, const void* payload, void* user);

typedef struct {
    int32_t state;
    int32_t error;
    tQxVoiceEventCallback callback;
    void* user;
} tQxVoiceSimHook;

// on: creates the hook (13 when one exists, 2 when memory runs out); off: frees it.
eQxStatus Qx_VoiceSim_EnableHook(uint8_t on);
bool Qx_Voice_AssistantOverride_IsEnabled();
// Enables the hook when it is not there yet and gives it the callback; false
// when the hook cannot be made.
bool Qx_VoiceSim_RegisterAssistantCallback(tQxVoiceEventCallback callback, void* user);
// The hook while it exists, else null.
tQxVoiceSimHook* Qx_VoiceSim_GetHook();
