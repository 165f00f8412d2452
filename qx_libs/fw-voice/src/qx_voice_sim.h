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
// Store into the hook; nothing without one.
void Qx_VoiceSim_SetState(int32_t state);
void Qx_VoiceSim_SetError(int32_t error);
// Calls the hook's callback with event 0, no payload and its user value.
void Qx_VoiceSim_FireHook();

// ---- dictation simulation (the console's "dict" menu) ----
constexpr uint32_t QX_VOICE_SIM_DICT_TEXT_SIZE = 500;  // 499 characters and the NUL
// The dictation client: (event 0 state, 1 text; text or null; its length).
typedef void (*tQxVoiceSimDictClient)(uint32_t event, const char* text, uint32_t length);
bool Qx_VoiceSim_DictIsOverride();
void Qx_VoiceSim_DictSetOverride(uint8_t flag);
// The state; the error through error when given.
uint32_t Qx_VoiceSim_DictGetState(uint32_t* error);
// Store and notify the client.
void Qx_VoiceSim_DictSetState(uint32_t state);
void Qx_VoiceSim_DictSetError(uint32_t error);
// Keeps at most 499 characters.
void Qx_VoiceSim_DictSetResponse(const char* text);
const char* Qx_VoiceSim_DictGetResponse();
eQxStatus Qx_VoiceSim_DictAbort();
eQxStatus Qx_VoiceSim_DictRegisterClient(tQxVoiceSimDictClient client);
// Entry points nothing calls: a canned text response (state 1), listening
// (state 2), a bare notification, and three that answer 0.
void Qx_VoiceSim_DictInjectTestResponse();
void Qx_VoiceSim_DictInjectListening();
void Qx_VoiceSim_DictNotify();
eQxStatus Qx_VoiceSim_DictConnect();
eQxStatus Qx_VoiceSim_DictDisconnect();
eQxStatus Qx_VoiceSim_DictReset();

// ---- voice service entry points ----
// The dictation callback the service would call: (event, data, size).
typedef eQxStatus (*tQxVoiceDictationCallback)(uint32_t event, const void* data, uint32_t size);
// State 0 (idle); error 0 when error is given.
uint32_t Qx_VoiceSim_GetStatus(uint32_t* error);
// The entry points below that the desktop does not support answer 7.
eQxStatus Qx_VoiceSim_Acquire();
void Qx_VoiceSim_Release();
eQxStatus Qx_VoiceSim_RegisterDictationCallback(tQxVoiceDictationCallback callback);
eQxStatus Qx_VoiceSim_StartDictation(uint32_t language);
eQxStatus Qx_VoiceSim_StopDictation(uint32_t session);
eQxStatus Qx_VoiceSim_CancelDictation();
eQxStatus Qx_VoiceSim_AbortDictation();
const char* Qx_VoiceSim_StateName(uint32_t state);
const char* Qx_VoiceSim_ErrorName(uint32_t error);
// kind 3; source 0 mode button, 1 corner key, 2 switcher shortcut.
void Qx_VoiceSim_SetAssistantMode(uint32_t kind, uint32_t source);
// Uncalled entry points of the service.
void Qx_VoiceSim_Suspend();
void Qx_VoiceSim_Resume();
eQxStatus Qx_VoiceSim_Flush();
