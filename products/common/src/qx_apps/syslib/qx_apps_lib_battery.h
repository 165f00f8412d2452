#pragma once
// Battery level and charger changes for an application, as callbacks on its own
// thread: one library state per process, subscriptions made while a callback
// needs them, fed by the application's loop with its battery and charger messages.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

// Event mask bits.
constexpr uint32_t QX_APPS_BATTERY_LEVEL = 1;
constexpr uint32_t QX_APPS_BATTERY_CHARGER = 2;
constexpr uint32_t QX_APPS_BATTERY_CHARGER_EVENTS = 15;

typedef void (*tQxAppsBatteryCallback)(uint8_t percent, uint32_t charger_state, void* context);

// 0; 18 when already initialised; a null context or a queue of 0 or less ends the process.
eQxStatus Qxapps_Lib_BatteryInit(tQxGuiAppContext* context);
// 0; 18 for another application's queue; removes the active subscriptions.
eQxStatus Qxapps_Lib_BatteryUninit(tQxGuiAppContext* context);
// 0; 1 null callback or mask outside 1..3; 2 no memory; 3 the charger
// subscription failed. A registered pair only gets the new mask.
eQxStatus Qxapps_Lib_BatteryRegisterCallback(tQxGuiAppContext* context, tQxAppsBatteryCallback callback,
                                             void* callback_context, uint32_t mask, bool call_now);
// 0; 14 when the pair is not registered.
eQxStatus Qxapps_Lib_BatteryUnregisterCallback(tQxGuiAppContext* context, tQxAppsBatteryCallback callback,
                                               void* callback_context);
// Calls the clients of the message's bit; 1 for a type other than battery and charger.
eQxStatus Qxapps_Lib_BatteryEvent(tQxGuiAppContext* context, uint16_t type, uint16_t subtype);
eQxStatus Qxapps_Lib_BatteryGetBatteryPercent(uint8_t* percent);
eQxStatus Qxapps_Lib_BatteryGetChargerState(uint32_t* state);
