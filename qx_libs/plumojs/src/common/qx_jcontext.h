#pragma once
// The JavaScript context: the one engine instance of a JavaScript thread, its
// heap budget, the runtime state that decides whether messages reach
// JavaScript, the engine's port hooks and evaluation for the developer tools.
#include <cstdint>

#include "qx_libs/plumojs/src/api/qx_js_api_version.h"
#include "qx_private/qx_include/qx_status.h"

enum eQxPlumoJsState : uint32_t {
    kqx_plumojs_state_none = 0,
    kqx_plumojs_state_initializing = 1,
    kqx_plumojs_state_running = 2,
    kqx_plumojs_state_failure = 3,
    kqx_plumojs_state_exiting = 4,
    kqx_plumojs_state_deinitializing = 5,
};

constexpr uint32_t MIN_JS_HEAP_SIZE = 16;   // KB
constexpr uint32_t MAX_JS_HEAP_SIZE = 512;  // KB
constexpr uint16_t kQxJContextDisplaySize = 336;

struct tQxJContextOptions;
typedef void (*tQxJContextInitHook)(tQxJContextOptions* options);
typedef void (*tQxJContextFailureHook)(uint32_t code);

struct tQxJContextOptions {
    void* app_entry_data;
    int32_t app_queue;
    void* glue_context;
    void* reserved;
    tQxJContextInitHook init_hook;
    tQxJContextFailureHook failure_hook;
    tQxJsApiVersion api_version;
    uint32_t engine_init_flags;
    uint8_t compat_mode;
    uint16_t compat_width;
    uint16_t compat_height;
    char* main_script_path;
    void* (*alloc)(void* user, uint32_t size);
    void (*free)(void* user, void* block);
    uint32_t service;
    // False after the init hook refused the application (its manifest).
    bool init_failed;
};

struct tQxPlumoJsRuntime {
    uint32_t state;
    tQxJContextFailureHook failure_hook;
    tQxJsApiVersion api_version;
    uint8_t compat_mode;
    uint16_t compat_width;
    uint16_t compat_height;
    uint16_t display_width;
    uint16_t display_height;
    uint16_t exit_reason;
};

constexpr uint32_t kQxJsApiStateSlots = 25;

struct tQxJContext {
    void* engine;  // the thread's engine context exists while this is set
    void* slots[kQxJsApiStateSlots];
    uint32_t heap_size_kb;
    char* main_script_path;
};

struct tQxCborAllocator {
    void* (*allocate)(uint32_t size);
    void (*free)(void* block);
};

// Returns kqx_ok with the state running, or an error after a printed failure
// (then no port context is left).
eQxStatus Qx_JContext_Create(tQxJContextOptions* options);
void Qx_JContext_Destroy();
// The next application's context made ahead, on the thread that will run it
// (an engine context is bound to its thread), while that thread has nothing
// else to do: the port context with the allocator only, the records, a fresh
// engine context with its own global and the API of the given version. The
// next Qx_JContext_Create on the thread takes it for an application (not a
// service, on the default allocator) of exactly that version, and only
// attaches the application (queue, GUI and glue contexts, settings); for
// anything else it is ended and a context made as without it. Never used
// twice: every launch ends it or takes it. kqx_ok also when one is made
// already; kqx_busy while the thread has a context.
eQxStatus Qx_JContext_Prepare(const tQxJsApiVersion* version);
// The same, and the given main script's snapshot read, checked and decoded
// ahead for that launch (Qx_JsAPI_ReadAheadMainScript): a context whose main
// script turns out to be another, or whose files changed, reads them anew.
eQxStatus Qx_JContext_PrepareFor(const tQxJsApiVersion* version, const char* main_script_path);
bool Qx_JContext_HasPrepared();
// Ends the thread's context made ahead, if any (before the thread ends).
void Qx_JContext_DiscardPrepared();
struct tQxJContextWarmStats {
    uint32_t made_ahead;  // contexts made ahead, all threads
    uint32_t taken;       // launches that took one
    uint32_t discarded;   // ended unused (another version, a service, a refused start)
};
void Qx_JContext_GetWarmStats(tQxJContextWarmStats* out);
void Qx_JContext_FreeEngine();
void Qx_JContext_RequestExit();
uint32_t Qx_JContext_GetState();
uint32_t Qx_JContext_GetCompatMode(uint8_t* out);
uint32_t Qx_JContext_CopySize(uint16_t* destination, const uint16_t* source);
uint32_t Qx_JContext_GetDisplaySize(uint16_t* out);
void* Qx_JContext_Get();
tQxJContext* Qx_JContext_GetRecord();
tQxPlumoJsRuntime* Qx_JContext_GetRuntime();
void* Qx_JContext_GetGlueContext();
tQxCborAllocator* Qx_JContext_GetSmoAllocator();
// The heap size the context gives a process type and version, in KB.
uint32_t Qx_JContext_HeapSizeKb(uint32_t process_type, const tQxJsApiVersion* version);
// The request of an evaluation typed at the console, which has no bridge
// request behind it.
constexpr uint64_t kQxJContextConsoleRequest = 0;
// Evaluates an expression: the result goes to the bridge for its request, or
// is printed for the console's.
void Qx_JContext_EvalToString(const char* expression, uint64_t request);
void Qx_JContext_OnEngineFatal(uint32_t code);
void Qx_JContext_OnFatalError(uint32_t code);
void Qx_Js_LogMessage(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
double Qx_JContext_GetCurrentTime();
double Qx_JContext_GetLocalTimeZoneAdjustment();
void Qx_JContext_OnJobEnqueued();
// Limit-triggered collection, enabled by the host once the main script ran.
void Qx_JContext_EnableLimitGc();
