#pragma once
// The device module (row "device"): the watch's model, firmware, colour, last
// phone sync and screen size; and the device port the module and the context
// read them through.
#include <cstdint>
#include <ctime>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Device_Init();
tQxJsValue Qx_JsAPI_Device_Get();

// Device port; false when the platform gives no answer.
bool Qx_Plumoport_Device_GetLastSyncTime(struct tm* local_time);
bool Qx_Plumoport_Device_GetFirmwareVersion(char* buffer, uint32_t size);  // at most 23 characters
bool Qx_Plumoport_Device_GetModelId(char* buffer, uint32_t size);          // at most 2 characters
bool Qx_Plumoport_Device_GetType(char* buffer, uint32_t size);
bool Qx_Plumoport_Device_GetModelName(char* buffer, uint32_t size);  // at most 11 characters
bool Qx_Plumoport_Device_GetBodyColor(char* buffer, uint32_t size);  // at most 16 characters
uint16_t Qx_Plumoport_Device_GetDisplayWidth();
uint16_t Qx_Plumoport_Device_GetDisplayHeight();
// Dictation results have no reader here.
void Qx_Plumoport_Device_OnDictation(uint16_t subtype, const void* payload);
