#pragma once
// The module table that require searches (device modules by name, gated by the
// application's API version and, for services, by the service column), the
// numbered module-state slots, and require itself for relative script files.
#include <cstdint>

#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

enum eQxJsApiStateSlot : uint32_t {
    kqx_jsapi_slot_animation_frames = 0,
    kqx_jsapi_slot_tovane = 1,
    kqx_jsapi_slot_app_cluster_storage = 2,
    kqx_jsapi_slot_cbor = 3,
    kqx_jsapi_slot_clock = 4,
    kqx_jsapi_slot_unused = 5,
    kqx_jsapi_slot_display = 6,
    kqx_jsapi_slot_document = 7,
    kqx_jsapi_slot_events = 8,
    kqx_jsapi_slot_exercise = 9,
    kqx_jsapi_slot_fs = 10,
    kqx_jsapi_slot_file_transfer = 11,
    kqx_jsapi_slot_geolocation = 12,
    kqx_jsapi_slot_messaging = 13,
    kqx_jsapi_slot_api_util = 14,
    kqx_jsapi_slot_jpeg = 15,
    kqx_jsapi_slot_power = 16,
    kqx_jsapi_slot_promises = 17,
    kqx_jsapi_slot_require = 18,
    kqx_jsapi_slot_sensor_base = 19,
    kqx_jsapi_slot_sleep = 20,
    kqx_jsapi_slot_ui_assoc = 21,
    kqx_jsapi_slot_system = 22,
    kqx_jsapi_slot_timers = 23,
    kqx_jsapi_slot_user_activity = 24,
};

constexpr uint32_t kQxJsApiModuleCount = 35;

// One row of the module table. A row whose module this build does not have yet
// has no get: its name is found by the gates but gives "Cannot find module".
struct tQxJsApiModule {
    const char* name;
    tQxJsValue (*get)();
    void (*init)();
    void (*init_with_arg)(tQxJsValue sensor_base);
    void (*deinit)();
    const tQxJsApiVersion* since;
    const tQxJsApiVersion* until;
    uint64_t services;
};

extern const tQxJsApiModule s_js_api_modules[kQxJsApiModuleCount];

void* Qx_JsAPI_ModuleState_Alloc(uint32_t slot, uint32_t size);
void* Qx_JsAPI_ModuleState_Get(uint32_t slot);
void* Qx_JsAPI_ModuleState_Free(uint32_t slot);

void Qx_JsAPI_Require_Init();
void Qx_JsAPI_Require_Deinit();
// The module object (a new reference) or an error value.
tQxJsValue Qx_JsAPI_RequireModule(const char* name);
// The row require takes for a name under the gates, or -1.
int32_t Qx_JsAPI_Require_FindRow(const char* name);
// Rows loaded so far (bit n: row n), and how often a row's init ran.
uint64_t Qx_JsAPI_Require_LoadedMask();
uint32_t Qx_JsAPI_Require_InitCount(uint32_t row);

// False when a relative path's ".." components climb above the folder it starts in.
bool Qx_JsAPI_PathStaysInside(const char* path);

bool Qx_JsAPI_Version_IsSupportedByApp(const tQxJsApiVersion* version);
bool Qx_JsAPI_Version_InAppRange(const tQxJsApiVersion* since, const tQxJsApiVersion* until);
