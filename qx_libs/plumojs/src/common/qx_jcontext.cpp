/*
 * Makes, keeps and ends the JavaScript context of a thread. The state lives in records hung on the
 * extra fields of the thread's port context, so the accessors here go through that context and
 * give null or a default without one. A launch either takes the context that was built earlier and
 * parked in a thread-local pointer, or builds one on the spot; both ways share the same build and
 * teardown helpers. The runtime state moves from initializing to running, and a failure, once
 * recorded, outlasts exit requests and teardown. Teardown runs backwards: API, engine, records,
 * and the port context last.
 */
#include "qx_libs/plumojs/src/common/qx_jcontext.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api.h"
#include "qx_libs/plumojs/src/api/qx_js_api_exec.h"
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_console.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/common/qx_jcontext.cpp";

// Indexes of the port context's extra fields. prv_build fills the engine, CBOR and runtime slots;
// the glue slot is filled by Qx_JContext_Create, so a context made ahead has none yet.
enum : uint32_t { kExtraEngine = 0, kExtraGlue = 1, kExtraCbor = 2, kExtraRuntime = 3 };

// Without an allocator in the options the runtime's blocks come zero-filled from
// the C heap (the glue context's allocator is the UI library's; this is the same
// heap).
static void* prv_default_alloc(void*, uint32_t size) { return calloc(1, size); }
// Pairs with the calloc above. The addresses of these two functions also serve as identity:
// Qx_JContext_Create compares them with a prepared context's pair to see whether both use the same
// allocator.
static void prv_default_free(void*, void* block) { free(block); }
static void* prv_cbor_alloc(uint32_t size) { return Qx_Plumoport_Alloc(size); }
static void prv_cbor_free(void* block) { Qx_Plumoport_Free(block); }

// The port context is tested first because the extra fields belong to it. Null therefore means
// either no port context or no runtime record on it.
static tQxPlumoJsRuntime* prv_runtime() {
    return Qx_Plumoport_GetContext() != nullptr
               ? static_cast<tQxPlumoJsRuntime*>(Qx_Plumoport_GetExtraField(kExtraRuntime))
               : nullptr;
}

// A service gets 128 KB whatever its version, and version is not looked at for it. Otherwise a
// version that 5.1.0 covers gets 64 * 2 = 128 KB and a later one 128 * 2 = 256 KB.
uint32_t Qx_JContext_HeapSizeKb(uint32_t process_type, const tQxJsApiVersion* version) {
    static const tQxJsApiVersion kSmallHeapUpTo = {5, 1, 0, ""};
    uint32_t kb;
    if (process_type == kqx_plumoport_process_service) {
        kb = 128;
    } else if (Qx_JsAPI_Version_IsSupportedBy(version, &kSmallHeapUpTo)) {
        kb = 64 * 2;
    } else {
        kb = 128 * 2;
    }
    // A power of two has a single bit set, so 256 & 255 is 0, while 192 & 191 is 128 and would
    // stop here. New sizes must keep to this and to the two bounds below.
    QX_CHECK_AT((kb & (kb - 1)) == 0, kQxSource, __LINE__);
    QX_CHECK_AT(kb >= MIN_JS_HEAP_SIZE, kQxSource, __LINE__);
    QX_CHECK_AT(kb <= MAX_JS_HEAP_SIZE, kQxSource, __LINE__);
    return kb;
}

static void prv_fail(const char* text) { plumo_log(4, text); }

// Undoes a partly built context: frees what exists and closes the port.
static void prv_undo() {
    tQxCborAllocator* cbor = static_cast<tQxCborAllocator*>(Qx_Plumoport_GetExtraField(kExtraCbor));
    tQxJContext* record = static_cast<tQxJContext*>(Qx_Plumoport_GetExtraField(kExtraEngine));
    tQxPlumoJsRuntime* runtime = static_cast<tQxPlumoJsRuntime*>(Qx_Plumoport_GetExtraField(kExtraRuntime));
    Qx_Plumoport_Free(cbor);
    Qx_Plumoport_Free(record);
    Qx_Plumoport_Free(runtime);
    Qx_Plumoport_Deinit();
}

static void prv_engine_fatal(uint32_t code) { Qx_JContext_OnEngineFatal(code); }

// The context made ahead for the thread's next application (Qx_JContext_Prepare):
// its port context, taken away from the thread until a launch takes it.
static thread_local tQxPlumoportCtx* t_prepared = nullptr;
// The counters are atomic because the prepared context is per thread while the counts are shared
// by all threads. A context made ahead ends up in one of the other two counts, so made_ahead less
// both is the number still waiting.
static std::atomic<uint32_t> s_made_ahead{0};
static std::atomic<uint32_t> s_taken{0};
static std::atomic<uint32_t> s_discarded{0};

// The runtime and engine records, the CBOR allocator, the engine and the API,
// on the thread's port context; the state stays initializing. On failure
// nothing of it is left but the port context.
static eQxStatus prv_build(const tQxJsApiVersion* version) {
    tQxPlumoJsRuntime* runtime = static_cast<tQxPlumoJsRuntime*>(Qx_Plumoport_Alloc(sizeof(tQxPlumoJsRuntime)));
    if (runtime == nullptr) {
        prv_fail("Failed to allocate PlumoJS context");
        return kqx_no_resources;
    }
    // The zero fill leaves failure_hook null until Qx_JContext_Create sets it. A fatal engine
    // error during the build thus finds no hook and ends in the check of Qx_JContext_OnFatalError.
    memset(runtime, 0, sizeof(*runtime));
    runtime->state = kqx_plumojs_state_initializing;
    Qx_JsAPI_Version_Copy(&runtime->api_version, version);
    runtime->display_width = kQxJContextDisplaySize;
    runtime->display_height = kQxJContextDisplaySize;
    // Once stored, the block is reached through its slot. When storing fails no slot holds it, so
    // it has to be freed through the local pointer.
    if (!Qx_Plumoport_SetExtraField(kExtraRuntime, runtime)) {
        prv_fail("Failed to set PlumoJS context in Plumoport");
        Qx_Plumoport_Free(runtime);
        return kqx_error;
    }
    tQxJContext* record = static_cast<tQxJContext*>(Qx_Plumoport_Alloc(sizeof(tQxJContext)));
    if (record == nullptr) {
        prv_fail("Failed to initialize PlumoJS context");
        prv_undo();
        return kqx_no_resources;
    }
    memset(record, 0, sizeof(*record));
    // The process type must be set before the build, since it decides the heap size. The size is
    // kept in the record so that prv_prepared_fits can compare it later.
    record->heap_size_kb = Qx_JContext_HeapSizeKb(Qx_Plumoport_GetProcessType(), version);
    if (!Qx_Plumoport_SetExtraField(kExtraEngine, record)) {
        prv_fail("Failed to set Jerry context in Plumoport");
        // The record did not reach its slot, where prv_undo looks for it, so it is freed here
        // first.
        Qx_Plumoport_Free(record);
        prv_undo();
        return kqx_error;
    }
    tQxCborAllocator* cbor = static_cast<tQxCborAllocator*>(Qx_Plumoport_Alloc(sizeof(tQxCborAllocator)));
    if (cbor == nullptr) {
        prv_fail("Failed to allocate SMO allocator");
        prv_undo();
        return kqx_no_resources;
    }
    cbor->allocate = prv_cbor_alloc;
    cbor->free = prv_cbor_free;
    Qx_Plumoport_SetExtraField(kExtraCbor, cbor);
    const tQxJsEngineHooks hooks = {prv_engine_fatal, Qx_JContext_OnJobEnqueued, Qx_JContext_GetCurrentTime};
    // The engine takes bytes: 128 KB becomes 131072. Unlike the allocations above, a failure here
    // is a failed check and not a returned status.
    QX_CHECK_AT(Qx_JsEngine_Create(record->heap_size_kb * 1024, &hooks) == kqx_ok, kQxSource, __LINE__);
    // What is stored is the port context's pointer, set after the engine was created.
    // Qx_JContext_Get hands it out, so null there means that no engine is ready.
    record->engine = Qx_Plumoport_GetContext();
    // The API is given the runtime record's copy of the version, which lives until prv_unbuild,
    // and not the caller's pointer.
    Qx_JsAPI_Init(&runtime->api_version);
    // The collection and measurement that settle the API's objects belong to
    // the making of the context, not to the application's first line.
    Qx_JsEngine_SettleBudget();
    return kqx_ok;
}

// Ends what prv_build made and leaves the port context.
static void prv_unbuild() {
    // The thread's current port context must be the one to end, as the records are found through
    // it. A failure state is left standing, so code that runs during the teardown can still see
    // it. The API goes before the engine that holds its objects.
    tQxPlumoJsRuntime* runtime = prv_runtime();
    QX_CHECK_AT(runtime != nullptr, kQxSource, __LINE__);
    if (runtime->state != kqx_plumojs_state_failure) {
        runtime->state = kqx_plumojs_state_deinitializing;
    }
    Qx_JsAPI_DropReadAhead();
    Qx_JsAPI_Deinit();
    Qx_JsEngine_Destroy();
    tQxJContext* record = Qx_JContext_GetRecord();
    // The record may be gone already, because Qx_JContext_FreeEngine empties its slot. The path
    // has to be freed before the record that points to it; it is null in a context no application
    // was attached to.
    if (record != nullptr) {
        Qx_Plumoport_Free(record->main_script_path);
    }
    Qx_Plumoport_SetExtraField(kExtraRuntime, nullptr);
    Qx_Plumoport_Free(runtime);
    Qx_Plumoport_Free(Qx_Plumoport_GetExtraField(kExtraCbor));
    Qx_Plumoport_SetExtraField(kExtraCbor, nullptr);
    Qx_Plumoport_Free(record);
    Qx_Plumoport_SetExtraField(kExtraEngine, nullptr);
}

// Mode and size must agree: a mode needs both dimensions, and no mode needs both zero. Mode 1 with
// 200 by 0 is refused, and so is mode 0 with 200 by 200.
static bool prv_compat_ok(const tQxJContextOptions* options) {
    return options->compat_mode != 0 ? (options->compat_width != 0 && options->compat_height != 0)
                                     : (options->compat_width == 0 && options->compat_height == 0);
}

// Tests for equality, tag included, and not for support: 5.1.0 and 5.1.1 differ here even if one
// can run the other's scripts.
static bool prv_same_version(const tQxJsApiVersion* a, const tQxJsApiVersion* b) {
    return a->major == b->major && a->minor == b->minor && a->patch == b->patch &&
           strncmp(a->tag, b->tag, sizeof(a->tag)) == 0;
}

// A context made ahead serves an application (not a service) on the port's
// own allocator, for exactly the API version it was made for: the version
// decides which members the API has.
static bool prv_prepared_fits(const tQxJContextOptions* options) {
    // Asked after the init hook, which may have changed the version or the process type. The heap
    // size is worked out again for that reason: a 256 KB context does not fit if the process type
    // has become a service, which gets 128 KB.
    tQxPlumoJsRuntime* runtime = prv_runtime();
    tQxJContext* record = Qx_JContext_GetRecord();
    return runtime != nullptr && record != nullptr && options->service == 0 &&
           prv_same_version(&runtime->api_version, &options->api_version) &&
           record->heap_size_kb == Qx_JContext_HeapSizeKb(Qx_Plumoport_GetProcessType(), &options->api_version);
}

eQxStatus Qx_JContext_Prepare(const tQxJsApiVersion* version) { return Qx_JContext_PrepareFor(version, nullptr); }

eQxStatus Qx_JContext_PrepareFor(const tQxJsApiVersion* version, const char* main_script_path) {
    // One prepared context per thread is enough, and it is kept even if this call names another
    // version or script. A wrong version is sorted out at the launch.
    if (t_prepared != nullptr) {
        return kqx_ok;
    }
    if (version == nullptr || !Qx_JsAPI_Version_IsSupportedBy(version, Qx_JsAPI_Version_GetCurrent())) {
        return kqx_invalid_param;
    }
    if (Qx_Plumoport_GetContext() != nullptr || Qx_JsEngine_Exists()) {
        return kqx_busy;
    }
    tQxPlumoportInit init = {};
    // The default allocator is fixed here, before the application is known. A launch that brings
    // its own cannot use these blocks and makes Qx_JContext_Create discard the context.
    init.alloc = prv_default_alloc;
    init.free = prv_default_free;
    init.extra_count = kQxPlumoportRuntimeExtraFields;
    Qx_Plumoport_InitMinimal(&init);
    eQxStatus rc = prv_build(version);
    if (rc != kqx_ok) {
        Qx_Plumoport_DeinitMinimal();
        return rc;
    }
    if (main_script_path != nullptr) {
        // Nothing read ahead is no failure: the launch reads for itself.
        (void)Qx_JsAPI_ReadAheadMainScript(main_script_path);
    }
    // From here the thread looks as if it had no context: Qx_JContext_GetState gives none and the
    // accessors give null until a launch attaches this one.
    t_prepared = Qx_Plumoport_Detach();
    s_made_ahead.fetch_add(1);
    return kqx_ok;
}

bool Qx_JContext_HasPrepared() { return t_prepared != nullptr; }

void Qx_JContext_DiscardPrepared() {
    if (t_prepared == nullptr) {
        return;
    }
    // The teardown helpers work on the thread's current port context, so the prepared one is put
    // in place for the time being and whatever was current is restored afterwards.
    tQxPlumoportCtx* current = Qx_Plumoport_Detach();
    Qx_Plumoport_Restore(t_prepared);
    t_prepared = nullptr;
    prv_unbuild();
    Qx_Plumoport_DeinitMinimal();
    Qx_Plumoport_Restore(current);
    s_discarded.fetch_add(1);
}

// The three loads are separate, so a launch on another thread may fall between them and the
// numbers need not add up at that instant.
void Qx_JContext_GetWarmStats(tQxJContextWarmStats* out) {
    if (out != nullptr) {
        out->made_ahead = s_made_ahead.load();
        out->taken = s_taken.load();
        out->discarded = s_discarded.load();
    }
}

eQxStatus Qx_JContext_Create(tQxJContextOptions* options) {
    QX_CHECK_AT(options != nullptr, kQxSource, __LINE__);
    tQxPlumoportInit init = {};
    init.app_entry_data = options->app_entry_data;
    init.app_queue = options->app_queue;
    init.alloc_user = options->glue_context;
    // Each of the two falls back on its own, so a caller must give both or neither; otherwise
    // blocks from one allocator would go to the free of another.
    init.alloc = options->alloc != nullptr ? options->alloc : prv_default_alloc;
    init.free = options->free != nullptr ? options->free : prv_default_free;
    init.extra_count = kQxPlumoportRuntimeExtraFields;
    // A context made ahead serves only what it was made for; a service or an
    // allocator of its own starts from nothing.
    if (t_prepared != nullptr && (options->service != 0 || init.alloc != t_prepared->alloc ||
                                  init.free != t_prepared->free || Qx_Plumoport_GetContext() != nullptr)) {
        Qx_JContext_DiscardPrepared();
    }
    // Remembered in a local because t_prepared is cleared right after the attach, while the
    // failure paths below still need to know that an engine and records exist already.
    const bool ahead = t_prepared != nullptr;
    if (ahead) {
        Qx_Plumoport_Attach(t_prepared, &init);
        t_prepared = nullptr;
    } else {
        Qx_Plumoport_Init(&init);
    }
    // Has to come before the build, which reads the process type to choose the heap size.
    if (options->service != 0) {
        Qx_Plumoport_SetProcessType(kqx_plumoport_process_service);
    }
    // The hook gets the options writable. Its changes to the version, the compat fields, the
    // script path and init_failed count, since these are read afterwards; the entry data, the
    // queue and the allocator were already taken above.
    if (options->init_hook != nullptr) {
        options->init_hook(options);
    }
    if (options->init_failed || !prv_compat_ok(options)) {
        if (!options->init_failed) {
            prv_fail("Failed to initialize PlumoJS context");
        }
        // At this point a context made ahead has an engine and records to end, while a fresh start
        // has the port context alone.
        if (ahead) {
            prv_unbuild();
            s_discarded.fetch_add(1);
        }
        Qx_Plumoport_Deinit();
        return options->init_failed ? kqx_error : kqx_invalid_param;
    }
    bool taken = ahead && prv_prepared_fits(options);
    if (ahead && !taken) {
        // Made for another version: this application gets one of its own.
        prv_unbuild();
        s_discarded.fetch_add(1);
    }
    // After a misfit the attached port context stays in use and only its content is built anew. If
    // the context was made for 5.0.0 and the hook chose 5.2.0, the 128 KB engine ends and a 256 KB
    // one takes its place.
    if (!taken) {
        eQxStatus rc = prv_build(&options->api_version);
        if (rc != kqx_ok) {
            Qx_Plumoport_Deinit();
            return rc;
        }
    } else {
        s_taken.fetch_add(1);
        Qx_Js_LogMessage(3, "Context made ahead taken\n");
    }
    tQxPlumoJsRuntime* runtime = prv_runtime();
    tQxJContext* record = Qx_JContext_GetRecord();
    runtime->failure_hook = options->failure_hook;
    runtime->compat_mode = options->compat_mode;
    runtime->compat_width = options->compat_width;
    runtime->compat_height = options->compat_height;
    // Ownership moves here. Before this line a failure leaves the path with the caller; after it
    // prv_unbuild frees it through the port, so it must come from the port's allocator.
    record->main_script_path = options->main_script_path;
    options->main_script_path = nullptr;  // the record owns it now
    if (!Qx_Plumoport_SetExtraField(kExtraGlue, options->glue_context)) {
        prv_fail("Failed to set Glue context in Plumoport");
        prv_unbuild();
        Qx_Plumoport_Deinit();
        return kqx_error;
    }
    Qx_JsAPI_Start();
    // Set last, so that anything asking for the state while the API starts does not yet see it
    // running.
    runtime->state = kqx_plumojs_state_running;
    return kqx_ok;
}

void Qx_JContext_Destroy() {
    prv_unbuild();
    Qx_Plumoport_Deinit();
}

// Ends the engine and its record but keeps the runtime record, so the state can still be read
// while Qx_JContext_Get gives null. The slot is emptied before the free so that no lookup finds a
// freed block.
void Qx_JContext_FreeEngine() {
    tQxJContext* record = Qx_JContext_GetRecord();
    QX_CHECK_AT(record != nullptr, kQxSource, __LINE__);
    Qx_JsEngine_Destroy();
    Qx_Plumoport_SetExtraField(kExtraEngine, nullptr);
    Qx_Plumoport_Free(record);
}

// Marks the state and tears nothing down. A failure is not overwritten, so it stays visible as the
// reason for the end.
void Qx_JContext_RequestExit() {
    tQxPlumoJsRuntime* runtime = prv_runtime();
    QX_CHECK_AT(runtime != nullptr, kQxSource, __LINE__);
    if (runtime->state != kqx_plumojs_state_failure) {
        runtime->state = kqx_plumojs_state_exiting;
    }
}

uint32_t Qx_JContext_GetState() {
    tQxPlumoJsRuntime* runtime = prv_runtime();
    return runtime != nullptr ? runtime->state : kqx_plumojs_state_none;
}

// Gives 2 for a null pointer, 9 without a runtime and 0 on success; on an error the output is not
// written.
uint32_t Qx_JContext_GetCompatMode(uint8_t* out) {
    if (out == nullptr) {
        return 2;
    }
    tQxPlumoJsRuntime* runtime = prv_runtime();
    if (runtime == nullptr) {
        return 9;
    }
    *out = runtime->compat_mode;
    return 0;
}

uint32_t Qx_JContext_CopySize(uint16_t* destination, const uint16_t* source) {
    if (destination == nullptr || source == nullptr) {
        return 2;
    }
    destination[0] = source[0];
    destination[1] = source[1];
    return 0;
}

// The size is a constant, so this works without a context, unlike the compat mode.
uint32_t Qx_JContext_GetDisplaySize(uint16_t* out) {
    if (out == nullptr) {
        return 2;
    }
    out[0] = kQxJContextDisplaySize;
    out[1] = kQxJContextDisplaySize;
    return 0;
}

tQxJContext* Qx_JContext_GetRecord() {
    return Qx_Plumoport_GetContext() != nullptr ? static_cast<tQxJContext*>(Qx_Plumoport_GetExtraField(kExtraEngine))
                                                : nullptr;
}

void* Qx_JContext_Get() {
    tQxJContext* record = Qx_JContext_GetRecord();
    return record != nullptr ? record->engine : nullptr;
}

tQxPlumoJsRuntime* Qx_JContext_GetRuntime() { return prv_runtime(); }

void* Qx_JContext_GetGlueContext() {
    return Qx_Plumoport_GetContext() != nullptr ? Qx_Plumoport_GetExtraField(kExtraGlue) : nullptr;
}

tQxCborAllocator* Qx_JContext_GetSmoAllocator() {
    return Qx_Plumoport_GetContext() != nullptr ? static_cast<tQxCborAllocator*>(Qx_Plumoport_GetExtraField(kExtraCbor))
                                                : nullptr;
}

void Qx_JContext_EvalToString(const char* expression, uint64_t request) {
    plumo_value_t r = Qx_JsEngine_Eval(expression, static_cast<uint32_t>(strlen(expression)), "");
    // The console's loop asks with no request: its answer is printed here,
    // where the bridge has no one to send it to.
    const bool console = request == kQxJContextConsoleRequest;
    if (Qx_JsEngine_IsError(r)) {
        // A failed evaluation is answered on the bridge without text; the error itself is printed
        // below in both cases.
        if (!console) {
            Qx_Plumoport_SendEvalResult(false, nullptr, request);
        }
        plumo_print_unhandled(r);
    } else {
        char text[256];
        // The zero fill keeps text a valid empty string should the conversion write nothing.
        memset(text, 0, sizeof(text));
        plumo_value_to_cstring(r, text, sizeof(text));
        if (console) {
            // Room for the longest result: 255 characters, the two line-end characters and the
            // terminator make 258, which is 256 + 2.
            char line[sizeof(text) + 2];
            snprintf(line, sizeof(line), "%s\r\n", text);
            Qx_Print_String(line);
        } else {
            Qx_Plumoport_SendEvalResult(true, text, request);
        }
    }
    Qx_JsEngine_Release(r);
}

// Codes without a name are printed as numbers. The longest named message has 54 characters, which
// fits the 64 bytes. The message goes out before Qx_JContext_OnFatalError, since the failure hook
// or the check there may not return.
void Qx_JContext_OnEngineFatal(uint32_t code) {
    const char* name = nullptr;
    switch (code) {
        case 10: name = "ERR_OUT_OF_MEMORY"; break;
        case 11: name = "ERR_SYSCALL"; break;
        case 12: name = "ERR_REF_COUNT_LIMIT"; break;
        case 120: name = "ERR_FAILED_INTERNAL_ASSERTION"; break;
        default: break;
    }
    char text[64];
    if (name != nullptr) {
        snprintf(text, sizeof(text), "Fatal Jerryscript Error: %s", name);
    } else {
        snprintf(text, sizeof(text), "Fatal Jerryscript Error: %u", code);
    }
    Qx_Plumoport_Console_Log(4, "", 0, 0, text, true);
    Qx_JContext_OnFatalError(code);
}

void Qx_JContext_OnFatalError(uint32_t code) {
    tQxPlumoJsRuntime* runtime = prv_runtime();
    if (runtime != nullptr) {
        // Set before the hook runs, so the hook already sees the failure. Without a hook a nonzero
        // code fails the check at the end, and 0 simply returns.
        runtime->state = kqx_plumojs_state_failure;
    }
    if (runtime != nullptr && runtime->failure_hook != nullptr) {
        runtime->failure_hook(code);
        return;
    }
    QX_CHECK_AT(code == 0, kQxSource, __LINE__);
}

void Qx_Js_LogMessage(uint32_t level, const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Turns a log level into the console's kind: 0 to 4, 1 to 3, 2 to 1, 3 to 0, and higher levels
    // to 2. Text beyond 127 characters has been cut by then.
    static const uint32_t kKind[4] = {4, 3, 1, 0};
    uint32_t kind = level < 4 ? kKind[level] : 2;
    Qx_Plumoport_Console_Print(kind, buffer);
}

// The scripts' clock is the system's (the system port's), so Date follows the
// watch's time.
double Qx_JContext_GetCurrentTime() { return static_cast<double>(Qx_Plumoport_System_GetTimeMs()); }

double Qx_JContext_GetLocalTimeZoneAdjustment() { return static_cast<double>(Qx_Plumoport_System_GetUtcOffsetMs()); }

void Qx_JContext_OnJobEnqueued() { Qx_JsAPI_Promises_OnEnqueued(); }

void Qx_JContext_EnableLimitGc() { Qx_JsEngine_EnableLimitGc(); }
