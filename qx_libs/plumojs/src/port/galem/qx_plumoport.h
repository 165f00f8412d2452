#pragma once
// The device port core: the one port context of a JavaScript process (its
// allocator, queue, process type and numbered extra fields), annotations, the
// hand-off of evaluation results and promise events, and the host's hooks into
// the tools above the runtime. Each JavaScript thread has its own context, so an
// application and a service run side by side.
#include <cstdint>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport_activity.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/generic/qx_plumoport_exercise.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_include/qx_status.h"

enum eQxPlumoportProcessType : uint32_t {
    kqx_plumoport_process_app = 0,
    kqx_plumoport_process_clockface = 1,
    kqx_plumoport_process_service = 2,
};

constexpr uint32_t kQxPlumoportClusterListSize = 65;
constexpr uint32_t kQxPlumoportPortStateSize = 512;  // the later ports' own fields
constexpr uint8_t kQxPlumoportRuntimeExtraFields = 4;

typedef void* (*tQxPlumoportAlloc)(void* user, uint32_t size);
typedef void (*tQxPlumoportFree)(void* user, void* block);

struct tQxPlumoportInit {
    void* app_entry_data;
    int32_t app_queue;
    void* alloc_user;
    void* reserved;
    tQxPlumoportAlloc alloc;
    tQxPlumoportFree free;
    uint8_t extra_count;
};

struct tQxPlumoportCtx {
    uint8_t port_state[kQxPlumoportPortStateSize];  // owned by the individual ports
    tQxPlumoportSensorCtx sensor;                   // the sensor port's
    tQxPlumoportActivityCtx activity;               // the activity port's goal subscription
    tQxPlumoportExerciseCtx exercise;               // the exercise port's
    // The geolocation port's request timer (0: none) and its position subscription's buffer.
    tQxVosTimerHandle geolocation_timeout_handle;
    tQxLocationCoordinates geolocation_position;
    int32_t annotation_handle;
    char cluster_list[kQxPlumoportClusterListSize];
    void* app_entry_data;
    int32_t app_queue;
    void* alloc_user;
    tQxPlumoportAlloc alloc;
    tQxPlumoportFree free;
    int32_t settings_handle;
    uint32_t process_type;
    // The host's launch arguments (argument count without the program, vector).
    int32_t launch_argc;
    char** launch_argv;
    // A file arrived before the file-transfer module was loaded: it is told of it
    // when it starts.
    uint8_t filetransfer_inbox_pending;
    uint8_t extra_count;
    void* extra[1];  // extra_count fields
};

struct tQxPlumoAnnotation {
    uint8_t type;
    uint16_t subtype;
    uint8_t header[2];  // 14 and 0 for every record of the runtime
    uint8_t data[128];
    uint8_t length;
};

// The tools above the runtime, reached through hooks the start-up installs.
struct tQxPlumoportHostHooks {
    eQxStatus (*send_eval_result)(bool success, const char* text, uint64_t request);
    eQxStatus (*notify_lifecycle)(uint32_t app_id, uint32_t kind);
    // kind 0 log, 1 info, 2 warn, 3 error; from the host, no source
    eQxStatus (*send_console_message)(uint32_t kind, const char* text);
    int32_t (*get_bridge_state)();                      // 4 when initialised
    void (*notify_app_status)(const uint32_t* record);  // {app id, state, animation, reason}
    // A script's console line (not from the host): bridge kind, zero-based position.
    eQxStatus (*send_console_at)(uint32_t kind, const char* source, int32_t line, int32_t column, const char* text);
    // A trace: kind 0 trace, 1 assert, 2 exception; zero-based frame positions.
    eQxStatus (*send_trace)(uint32_t kind, const char* text, uint64_t frame_count, char* const* sources,
                            const uint32_t* lines, const uint32_t* columns);
    // The heap snapshot asked for with request is written (or failed).
    eQxStatus (*heap_snapshot_ready)(bool success, int32_t request);
};
void Qx_Plumoport_SetHostHooks(const tQxPlumoportHostHooks* hooks);
const tQxPlumoportHostHooks* Qx_Plumoport_GetHostHooks();
// Tells the bridge how the heap snapshot asked for with request ended.
void Qx_Plumoport_HeapSnapshotReady(bool success, int32_t request);
// Console message to the developer, only while the bridge is initialised.
void Qx_Plumoport_SendHostConsoleMessage(uint32_t kind, const char* text);

tQxPlumoportCtx* Qx_Plumoport_Init(const tQxPlumoportInit* init);
void Qx_Plumoport_Deinit();
tQxPlumoportCtx* Qx_Plumoport_InitMinimal(const tQxPlumoportInit* init);
void Qx_Plumoport_DeinitMinimal();
tQxPlumoportCtx* Qx_Plumoport_GetContext();
// A context made with Qx_Plumoport_InitMinimal before its application was
// known becomes that application's full context, as Qx_Plumoport_Init would
// have made it with init (whose allocator must be the one it was made with).
void Qx_Plumoport_Attach(tQxPlumoportCtx* ctx, const tQxPlumoportInit* init);
// Takes the calling thread's context away (it stays as it is) and returns it;
// Qx_Plumoport_Restore makes it the thread's context again.
tQxPlumoportCtx* Qx_Plumoport_Detach();
void Qx_Plumoport_Restore(tQxPlumoportCtx* ctx);

void* Qx_Plumoport_Alloc(uint32_t size);
void Qx_Plumoport_Free(void* block);
void* Qx_Plumoport_GetExtraField(uint32_t index);
bool Qx_Plumoport_SetExtraField(uint32_t index, void* pointer);
uint32_t Qx_Plumoport_GetExtraFieldCount();
void* Qx_Plumoport_GetAppEntryData();
int32_t Qx_Plumoport_GetAppQueue();
uint32_t Qx_Plumoport_GetProcessType();
void Qx_Plumoport_SetProcessType(uint32_t type);

void Qx_Plumoport_Assert(bool condition, const char* text, const char* file, uint32_t line);
#define QX_PLUMOPORT_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, __FILE__, __LINE__)
[[noreturn]] void Qx_Plumoport_NotSupported();

void Qx_Plumoport_WriteAnnotation(const tQxPlumoAnnotation* record);
// Test hook: observes every annotation chunk written.
void Qx_Plumoport_SetAnnotationObserver(void (*observer)(uint8_t type, uint16_t subtype, const uint8_t* data,
                                                         uint8_t length));

void Qx_Plumoport_SendEvalResult(bool success, const char* text, uint64_t request);
bool Qx_Plumoport_EmitPromiseEvent();

// Application port.
bool Qx_Plumoport_App_Exit(uint32_t reason);
char** Qx_Plumoport_App_GetLaunchArgs(int32_t* count);
// The application's own UUID as text (37 bytes) and its build id ("%016llx",
// 20 bytes); false when unknown.
bool Qx_Plumoport_App_GetUuidText(char* buffer);
bool Qx_Plumoport_App_GetBuildIdText(char* buffer);
bool Qx_Plumoport_App_IsTimeoutEnabled();
void Qx_Plumoport_App_SetTimeoutEnabled(bool enabled);
bool Qx_Plumoport_Vibration_Play(uint32_t pattern_index);
bool Qx_Plumoport_Vibration_Stop();
bool Qx_Plumoport_HourlyActivity_CycleScenario();
uint32_t Qx_Plumoport_HourlyActivity_GetStepsThisHour();
uint32_t Qx_Plumoport_HourlyActivity_GetHoursMet();
uint32_t Qx_Plumoport_HourlyActivity_GetHourState(uint32_t hour);
int32_t Qx_Plumoport_GetRandom();
