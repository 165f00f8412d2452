#include "qx_libs/fw-voice/src/qx_voice_sim.h"

#include <cstdlib>

#include "qx_libs/fw-voice/src/qx_voice_assistant_override.h"

// The hook is created at the first callback registration and then stays for the
// life of the process; the console thread writes it and the system application
// thread reads it, one word at a time.
static tQxVoiceSimHook* s_hook = nullptr;

eQxStatus Qx_VoiceSim_EnableHook(uint8_t on) {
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
    Qx_Voice_AssistantOverride_GetStoredCallback(&hook->callback, &hook->user);
    s_hook = hook;
    return kqx_ok;
}

bool Qx_Voice_AssistantOverride_IsEnabled() { return s_hook != nullptr; }

tQxVoiceSimHook* Qx_VoiceSim_GetHook() { return s_hook; }

bool Qx_VoiceSim_RegisterAssistantCallback(tQxVoiceEventCallback callback, void* user) {
    eQxStatus rc = Qx_VoiceSim_EnableHook(1);
    if (rc != kqx_ok && rc != kqx_nothing_to_do) {
        return false;
    }
    s_hook->callback = callback;
    s_hook->user = user;
    return true;
}
