/*
 * Simulates the voice service on the desktop with two independent stores of state. The assistant
 * side keeps a heap-allocated hook: its setters change state and error silently, and a separate
 * fire call then tells the callback. The dictation side keeps state, error and text in static
 * variables. Its state and error setters notify the single client at once, so the text has to be
 * stored before the state that delivers it. The service entry points at the end touch neither
 * store.
 */
#include "qx_libs/fw-voice/src/qx_voice_sim.h"

#include <cstdlib>
#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"

// The hook is created at the first callback registration and then stays for the
// life of the process; the console thread writes it and the system application
// thread reads it, one word at a time.
static tQxVoiceSimHook* s_hook = nullptr;

eQxStatus Qx_VoiceSim_EnableHook(uint8_t on) {
    // Turning it off without a hook is harmless, as free accepts null. Pointers handed out by the
    // getter are invalid from then on.
    if (!on) {
        free(s_hook);
        s_hook = nullptr;
        return kqx_ok;
    }
    if (s_hook != nullptr) {
        return kqx_nothing_to_do;
    }
    tQxVoiceSimHook* hook = static_cast<tQxVoiceSimHook*>(calloc(1, sizeof(tQxVoiceSimHook)));
    if (hook == nullptr) {
        return kqx_no_resources;
    }
    // calloc has zeroed state and error, and the stored callback pair is asked for before the
    // block is published through s_hook.
    Qx_Voice_AssistantOverride_GetStoredCallback(&hook->callback, &hook->user);
    s_hook = hook;
    return kqx_ok;
}

bool Qx_Voice_AssistantOverride_IsEnabled() { return s_hook != nullptr; }

tQxVoiceSimHook* Qx_VoiceSim_GetHook() { return s_hook; }

bool Qx_VoiceSim_RegisterAssistantCallback(tQxVoiceEventCallback callback, void* user) {
    eQxStatus rc = Qx_VoiceSim_EnableHook(1);
    // An existing hook counts as success: its callback and user value are replaced, while state
    // and error stay as they were.
    if (rc != kqx_ok && rc != kqx_nothing_to_do) {
        return false;
    }
    s_hook->callback = callback;
    s_hook->user = user;
    return true;
}

void Qx_VoiceSim_SetState(int32_t state) {
    if (s_hook != nullptr) {
        s_hook->state = state;
    }
}

void Qx_VoiceSim_SetError(int32_t error) {
    if (s_hook != nullptr) {
        s_hook->error = error;
    }
}

void Qx_VoiceSim_FireHook() {
    if (s_hook != nullptr && s_hook->callback != nullptr) {
        // What the client's state query will read, for whoever follows the log.
        Qx_DebugLog(kQxDebugLogLevel_Debug, "%s: state %d, error %d", __func__, static_cast<int>(s_hook->state),
                    static_cast<int>(s_hook->error));
        s_hook->callback(0, nullptr, s_hook->user);
    }
}

// ---- dictation simulation ----

static constexpr char kTestResponse[] = "This is a simulated dictation.";

static uint32_t s_dict_state = 0;
static uint32_t s_dict_error = 0;
static char s_dict_text[QX_VOICE_SIM_DICT_TEXT_SIZE] = {};
static uint8_t s_dict_override = 0;
static tQxVoiceSimDictClient s_dict_client = nullptr;

bool Qx_VoiceSim_DictIsOverride() { return s_dict_override != 0; }
void Qx_VoiceSim_DictSetOverride(uint8_t flag) { s_dict_override = flag; }

uint32_t Qx_VoiceSim_DictGetState(uint32_t* error) {
    if (error != nullptr) {
        *error = s_dict_error;
    }
    return s_dict_state;
}

void Qx_VoiceSim_DictNotify() {
    Qx_DebugLog(kQxDebugLogLevel_Always, "notifying client! state: %s, error %s", Qx_VoiceSim_StateName(s_dict_state),
                Qx_VoiceSim_ErrorName(s_dict_error));
    if (s_dict_client == nullptr) {
        return;
    }
    // State 5 delivers the text, other states only signal a change. With "hi" stored, state 5
    // calls the client with (1, "hi", 2), and setting an error while in state 5 delivers the text
    // again.
    if (s_dict_state == 5) {
        s_dict_client(1, s_dict_text, static_cast<uint32_t>(std::strlen(s_dict_text)));
    } else {
        s_dict_client(0, nullptr, 0);
    }
}

void Qx_VoiceSim_DictSetState(uint32_t state) {
    s_dict_state = state;
    Qx_VoiceSim_DictNotify();
}

void Qx_VoiceSim_DictSetError(uint32_t error) {
    s_dict_error = error;
    Qx_VoiceSim_DictNotify();
}

void Qx_VoiceSim_DictSetResponse(const char* text) {
    // The scan stops at 499, so a 600-character text is cut to 499 and the terminator lands in the
    // last element. Null or empty text leaves an empty string, and the copy is skipped so that
    // memcpy never gets a null pointer.
    size_t n = text == nullptr ? 0 : strnlen(text, sizeof(s_dict_text) - 1);
    if (n != 0) {
        std::memcpy(s_dict_text, text, n);
    }
    s_dict_text[n] = '\0';
}

const char* Qx_VoiceSim_DictGetResponse() { return s_dict_text; }

eQxStatus Qx_VoiceSim_DictAbort() { return kqx_ok; }

eQxStatus Qx_VoiceSim_DictRegisterClient(tQxVoiceSimDictClient client) {
    // One client at a time: a new one replaces the last, and null stops the calls.
    s_dict_client = client;
    return kqx_ok;
}

void Qx_VoiceSim_DictInjectTestResponse() {
    // The variables are written directly so that the client is notified once, not once per setter.
    // State 1 is not 5, so the client gets event 0 and has to fetch the text itself.
    s_dict_state = 1;
    s_dict_error = 0;
    Qx_VoiceSim_DictSetResponse(kTestResponse);
    Qx_VoiceSim_DictNotify();
}

void Qx_VoiceSim_DictInjectListening() {
    s_dict_state = 2;
    s_dict_error = 0;
    Qx_VoiceSim_DictNotify();
}

eQxStatus Qx_VoiceSim_DictConnect() { return kqx_ok; }
eQxStatus Qx_VoiceSim_DictDisconnect() { return kqx_ok; }
eQxStatus Qx_VoiceSim_DictReset() { return kqx_ok; }

// ---- voice service entry points: the desktop has no voice service ----

uint32_t Qx_VoiceSim_GetStatus(uint32_t* error) {
    if (error != nullptr) {
        *error = 0;
    }
    return 0;
}

eQxStatus Qx_VoiceSim_Acquire() { return kqx_object_unavailable; }
void Qx_VoiceSim_Release() {}
eQxStatus Qx_VoiceSim_RegisterDictationCallback(tQxVoiceDictationCallback) { return kqx_object_unavailable; }
eQxStatus Qx_VoiceSim_StartDictation(uint32_t) { return kqx_object_unavailable; }
eQxStatus Qx_VoiceSim_StopDictation(uint32_t) { return kqx_object_unavailable; }
eQxStatus Qx_VoiceSim_CancelDictation() { return kqx_object_unavailable; }
eQxStatus Qx_VoiceSim_AbortDictation() { return kqx_object_unavailable; }
const char* Qx_VoiceSim_StateName(uint32_t) { return ""; }
const char* Qx_VoiceSim_ErrorName(uint32_t) { return ""; }
void Qx_VoiceSim_SetAssistantMode(uint32_t, uint32_t) {}
void Qx_VoiceSim_Suspend() {}
void Qx_VoiceSim_Resume() {}
eQxStatus Qx_VoiceSim_Flush() { return kqx_ok; }
