#pragma once
// The system module (row "system"): the engine heap and native memory figures,
// the memory-pressure level with its "memorypressurechange" event, launching
// another application and asking whether one is installed; and the system port
// (the pressure poll timer, launches, install checks, native memory, clocks).
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

enum eQxJsMemoryPressure : uint32_t {
    kqx_js_memory_pressure_normal = 0,
    kqx_js_memory_pressure_high = 1,
    kqx_js_memory_pressure_critical = 2,
};

// kqx_msg_js_port subtype the memory-release callback posts after it recorded
// "critical": the event is delivered from the queue, outside the engine.
constexpr uint16_t kQxJsPortMemoryCritical = 4;

void Qx_JsAPI_System_Init();
tQxJsValue Qx_JsAPI_System_Get();
void Qx_JsAPI_System_Deinit();
// kqx_msg_timer subtype kqx_msg_poll_memory_pressure: one poll tick.
void Qx_JsAPI_System_PollMemoryPressure();
// kqx_msg_js_port subtype kQxJsPortMemoryCritical: delivers the critical level.
void Qx_JsAPI_System_OnMemoryCritical();
uint32_t Qx_JsAPI_System_GetPressure();
// Test hook: where the poll reads the engine heap's figures (null: the engine).
void Qx_JsAPI_System_SetHeapStatsSource(void (*source)(tQxJsHeapStats* stats));

// System port.
void Qx_Plumoport_System_StartMemoryPoll();
void Qx_Plumoport_System_StopMemoryPoll();
bool Qx_Plumoport_System_LaunchApp(const char* uuid_text, bool has_args, char* args);
bool Qx_Plumoport_System_IsAppInstalled(const char* uuid_text);
uint32_t Qx_Plumoport_System_GetNativeMemoryTotal();
uint32_t Qx_Plumoport_System_GetNativeMemoryUsed();
uint32_t Qx_Plumoport_System_GetNativeMemoryPeak();
uint64_t Qx_Plumoport_System_GetTimeMs();
int64_t Qx_Plumoport_System_GetUtcOffsetMs();
// Test hook: stands in for the launcher's launch by UUID (null: the launcher).
void Qx_Plumoport_System_SetLaunchHook(eQxStatus (*launch)(const uint8_t* uuid, char** argv, uint8_t flag));
