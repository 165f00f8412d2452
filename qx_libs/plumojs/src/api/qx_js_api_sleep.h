#pragma once
// The sleep module (row "sleep"): whether the user is awake or asleep, with a
// "change" event; and the sleep port over the sleep service.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

// Sleep states as scripts see them.
enum eQxPlumoportSleepState : uint32_t {
    kqx_plumoport_sleep_unknown = 0,
    kqx_plumoport_sleep_awake = 1,
    kqx_plumoport_sleep_asleep = 2,
};

void Qx_JsAPI_Sleep_Init();
tQxJsValue Qx_JsAPI_Sleep_Get();
void Qx_JsAPI_Sleep_Deinit();
// kqx_msg_sleep_state: one "change" when the state differs from the last one.
void Qx_JsAPI_Sleep_HandleStateChange();

// Sleep port.
uint32_t Qx_Plumoport_Sleep_GetState();
void Qx_Plumoport_Sleep_Register();
void Qx_Plumoport_Sleep_Unregister();
