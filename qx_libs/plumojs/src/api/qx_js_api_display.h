#pragma once
// The display module (row "display") and the display port: the display state,
// automatic switch-off, the brightness override, the poke, the always-on
// display flags, and the "change" event; frames and invalidation of the
// application's window.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Display_Init();
tQxJsValue Qx_JsAPI_Display_Get();
void Qx_JsAPI_Display_Deinit();
// The display is on for this application (off during an always-on display it
// does not allow).
bool Qx_JsAPI_Display_IsOn();
// The display state changed: "onchange", then the "change" listeners.
void Qx_JsAPI_Display_OnChange();
// The user's always-on setting changed.
void Qx_JsAPI_Display_OnAodSettingChanged();

// Display port.
void Qx_Plumoport_Display_Register();
void Qx_Plumoport_Display_Unregister();
void Qx_Plumoport_Display_SetBrightness(double value);
void Qx_Plumoport_Display_SetBrightnessPreset(uint32_t preset);
void Qx_Plumoport_Display_ResetBrightness();
uint32_t Qx_Plumoport_Display_NearestPreset(uint32_t value, const uint32_t* levels, uint32_t count);
bool Qx_Plumoport_Display_IsAodEnabled();
bool Qx_Plumoport_Display_GetAppAod();
void Qx_Plumoport_Display_SetAppAod(bool allowed);
void Qx_Plumoport_Display_RequestFrame();
void Qx_Plumoport_Display_Invalidate();
// Test hooks: see every brightness sent and every frame requested.
void Qx_Plumoport_Display_SetObservers(void (*brightness)(uint8_t level), void (*frame)());
