#pragma once
// The power module (row "power"): the charger and the battery with their
// "change" events, and the power port's charger and battery-level
// registrations on the application's queue.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Power_Init();
tQxJsValue Qx_JsAPI_Power_Get();
void Qx_JsAPI_Power_Deinit();
// kqx_msg_charger subtype 1: the charger's "onchange", then its "change" listeners.
void Qx_JsAPI_Power_OnChargerChange();
// kqx_msg_charger subtype 0 and kqx_msg_battery: the same on the battery.
void Qx_JsAPI_Power_OnBatteryChange();

// Power port.
void Qx_Plumoport_Power_Register();
// Also the free callback of the module object's native pointer.
void Qx_Plumoport_Power_Unregister(void* unused = nullptr);
