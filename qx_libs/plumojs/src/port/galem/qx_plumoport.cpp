/*
 * Ties each JavaScript thread to one context block through a thread-local pointer, and serves
 * allocation, extra fields, queue and process type from that block. A full context also opens
 * settings, the annotation log and file transfer. A minimal one skips these until it is attached
 * to its application, and each kind has its own teardown. The host hooks and the annotation
 * observer are shared by all threads, hence atomic. Many calls stop on a failed check when the
 * thread has no context, while others fall back to a default, so look at the function before
 * calling it early.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_filetransfer.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

#include <atomic>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_util/qx_random.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport.cpp";
// Payload bytes per log write. The two header bytes come on top, so a write holds at most 18
// bytes.
static constexpr uint32_t kAnnotationChunk = 16;

// One port context per JavaScript thread.
static thread_local tQxPlumoportCtx* t_ctx = nullptr;
// Holds only a pointer to the caller's table, which must stay valid for as long as it is
// installed. Null means that no host is connected.
static std::atomic<const tQxPlumoportHostHooks*> s_hooks{nullptr};
static std::atomic<void (*)(uint8_t, uint16_t, const uint8_t*, uint8_t)> s_annotation_observer{nullptr};

void Qx_Plumoport_SetHostHooks(const tQxPlumoportHostHooks* hooks) { s_hooks = hooks; }
const tQxPlumoportHostHooks* Qx_Plumoport_GetHostHooks() { return s_hooks.load(); }

// The hook table is loaded once, so the checks and the call see the same table even if another
// thread installs a new one in between. Without a ready bridge the message is dropped without a
// log line.
void Qx_Plumoport_SendHostConsoleMessage(uint32_t kind, const char* text) {
    const tQxPlumoportHostHooks* h = s_hooks.load();
    if (h == nullptr || h->send_console_message == nullptr || h->get_bridge_state == nullptr ||
        h->get_bridge_state() != 4) {
        return;
    }
    h->send_console_message(kind, text);
}

void Qx_Plumoport_Assert(bool condition, const char* text, const char* file, uint32_t line) {
    (void)text;
    if (!condition) {
        QX_Assert_Fatal(file, line);
    }
}

// Takes the block from the caller's allocator and keeps that allocator in the block, so the
// teardown can release it without the init record.
static tQxPlumoportCtx* prv_alloc_ctx(const tQxPlumoportInit* init) {
    QX_CHECK_AT(init != nullptr, kQxSource, __LINE__);
    QX_CHECK_AT(init->alloc != nullptr && init->free != nullptr, kQxSource, __LINE__);
    // The struct already contains one extra slot, so only the slots beyond the first add to the
    // size: 4 fields add 3 pointers, while 0 and 1 both give the bare struct.
    uint32_t size = sizeof(tQxPlumoportCtx) + sizeof(void*) * (init->extra_count > 0 ? init->extra_count - 1 : 0);
    tQxPlumoportCtx* ctx = static_cast<tQxPlumoportCtx*>(init->alloc(init->alloc_user, size));
    QX_CHECK_AT(ctx != nullptr, kQxSource, __LINE__);
    // Later code relies on the zeroes: extra fields start as null, the process type as application
    // and the goals handle as not subscribed.
    memset(ctx, 0, size);
    ctx->app_entry_data = init->app_entry_data;
    ctx->app_queue = init->app_queue;
    ctx->alloc_user = init->alloc_user;
    ctx->alloc = init->alloc;
    ctx->free = init->free;
    ctx->extra_count = init->extra_count;
    // Zero is not used for "no log" here; -1 is also what Qx_Plumoport_WriteAnnotation passes when
    // the thread has no context.
    ctx->annotation_handle = -1;
    return ctx;
}

// What an application's context holds beyond its allocator: the settings and
// annotation handles and the file-transfer registration.
static void prv_open(tQxPlumoportCtx* ctx) {
    // Settings are required, so a bad handle is fatal, whereas a failed annotation log is only
    // reported and the context stays usable.
    ctx->settings_handle = Qx_SettingsMgr_Open(1, 0);
    QX_CHECK_AT(ctx->settings_handle >= 1, kQxSource, __LINE__);
    ctx->annotation_handle = static_cast<int32_t>(Qx_AnnotationLog_Open());
    if (ctx->annotation_handle < 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error opening annotation log");
    }
    // Set before the file-transfer registration, so that call already runs with a current context.
    t_ctx = ctx;
    Qx_Plumoport_FileTransfer_Register();
}

tQxPlumoportCtx* Qx_Plumoport_Init(const tQxPlumoportInit* init) {
    tQxPlumoportCtx* ctx = prv_alloc_ctx(init);
    prv_open(ctx);
    return ctx;
}

// Process type and extra fields keep the values they got while the context was minimal. prv_open
// also makes the context current, so a detached one needs no Qx_Plumoport_Restore first.
void Qx_Plumoport_Attach(tQxPlumoportCtx* ctx, const tQxPlumoportInit* init) {
    QX_CHECK_AT(ctx != nullptr && init != nullptr, kQxSource, __LINE__);
    // The block is later released through ctx->free, so the functions must match. alloc_user is
    // not compared but replaced below, and the new one is then used for the context block as well.
    QX_CHECK_AT(init->alloc == ctx->alloc && init->free == ctx->free, kQxSource, __LINE__);
    // The extra array got its size at allocation and cannot grow here.
    QX_CHECK_AT(init->extra_count == ctx->extra_count, kQxSource, __LINE__);
    ctx->app_entry_data = init->app_entry_data;
    ctx->app_queue = init->app_queue;
    ctx->alloc_user = init->alloc_user;
    prv_open(ctx);
}

// Closes and frees nothing. The caller must keep the returned pointer, which is null if the thread
// had no context.
tQxPlumoportCtx* Qx_Plumoport_Detach() {
    tQxPlumoportCtx* ctx = t_ctx;
    t_ctx = nullptr;
    return ctx;
}

void Qx_Plumoport_Restore(tQxPlumoportCtx* ctx) { t_ctx = ctx; }

// Undoes Qx_Plumoport_Init or Qx_Plumoport_Attach. The ports are shut down while the context is
// still current, and the thread pointer is cleared before the block is freed, so it never points
// to released memory.
void Qx_Plumoport_Deinit() {
    tQxPlumoportCtx* ctx = t_ctx;
    QX_CHECK_AT(ctx != nullptr, kQxSource, __LINE__);
    Qx_Plumoport_Sensor_Deinit();
    Qx_Plumoport_FileTransfer_Unregister();
    Qx_Plumoport_Icomm_Close();
    Qx_AnnotationLog_Close(static_cast<uint32_t>(ctx->annotation_handle));
    Qx_SettingsMgr_Close(ctx->settings_handle);
    t_ctx = nullptr;
    ctx->free(ctx->alloc_user, ctx);
}

// Opens no settings, annotation log or file transfer, so the annotation handle stays at -1.
tQxPlumoportCtx* Qx_Plumoport_InitMinimal(const tQxPlumoportInit* init) {
    tQxPlumoportCtx* ctx = prv_alloc_ctx(init);
    t_ctx = ctx;
    return ctx;
}

// Only for a context that is still minimal. Once attached it holds open handles, which
// Qx_Plumoport_Deinit closes and this does not.
void Qx_Plumoport_DeinitMinimal() {
    tQxPlumoportCtx* ctx = t_ctx;
    QX_CHECK_AT(ctx != nullptr, kQxSource, __LINE__);
    Qx_Plumoport_Icomm_Close();
    t_ctx = nullptr;
    ctx->free(ctx->alloc_user, ctx);
}

tQxPlumoportCtx* Qx_Plumoport_GetContext() { return t_ctx; }

// The allocator's result is passed on unchecked, so callers test for null themselves.
void* Qx_Plumoport_Alloc(uint32_t size) {
    QX_CHECK_AT(t_ctx != nullptr, kQxSource, __LINE__);
    return t_ctx->alloc(t_ctx->alloc_user, size);
}

// A null block is ignored, but the context check comes first and applies to it too.
void Qx_Plumoport_Free(void* block) {
    QX_CHECK_AT(t_ctx != nullptr, kQxSource, __LINE__);
    if (block != nullptr) {
        t_ctx->free(t_ctx->alloc_user, block);
    }
}

// Null can mean a missing context, an index out of range or a field that was never set. With 4
// fields the valid indexes are 0 to 3.
void* Qx_Plumoport_GetExtraField(uint32_t index) {
    if (t_ctx == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to read extra field without a Plumoport context.");
        return nullptr;
    }
    if (index >= t_ctx->extra_count) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Extra field index %d is out of bounds. Extra fields used: %d.",
                    static_cast<int>(index), t_ctx->extra_count);
        return nullptr;
    }
    return t_ctx->extra[index];
}

// Stores the bare pointer. The teardown frees the context block but not what its extra fields
// point to.
bool Qx_Plumoport_SetExtraField(uint32_t index, void* pointer) {
    if (t_ctx == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to set extra field without a Plumoport context.");
        return false;
    }
    if (index >= t_ctx->extra_count) {
        Qx_DebugLog(kQxDebugLogLevel_Error,
                    "Failed to set extra field: index %d is out of bounds. Extra fields count: %d.",
                    static_cast<int>(index), t_ctx->extra_count);
        return false;
    }
    t_ctx->extra[index] = pointer;
    return true;
}

uint32_t Qx_Plumoport_GetExtraFieldCount() { return t_ctx != nullptr ? t_ctx->extra_count : 0; }

void* Qx_Plumoport_GetAppEntryData() {
    QX_CHECK_AT(t_ctx != nullptr, kQxSource, __LINE__);
    return t_ctx->app_entry_data;
}

int32_t Qx_Plumoport_GetAppQueue() {
    QX_CHECK_AT(t_ctx != nullptr, kQxSource, __LINE__);
    return t_ctx->app_queue;
}

uint32_t Qx_Plumoport_GetProcessType() {
    QX_CHECK_AT(t_ctx != nullptr, kQxSource, __LINE__);
    return t_ctx->process_type;
}

// Set this before the application calls below are used: the service type changes how exit, launch
// arguments and the timeout behave.
void Qx_Plumoport_SetProcessType(uint32_t type) {
    QX_CHECK_AT(t_ctx != nullptr, kQxSource, __LINE__);
    t_ctx->process_type = type;
}

void Qx_Plumoport_NotSupported() {
    Qx_DebugLog(kQxDebugLogLevel_Error, "not supported yet for galem");
    QX_Assert_Fatal(kQxSource, __LINE__);
}

void Qx_Plumoport_SetAnnotationObserver(void (*observer)(uint8_t, uint16_t, const uint8_t*, uint8_t)) {
    s_annotation_observer = observer;
}

// Splits the data into chunks and repeats the two header bytes in front of each. A length of 40
// gives payloads of 16, 16 and 8 bytes, written as 18, 18 and 10.
void Qx_Plumoport_WriteAnnotation(const tQxPlumoAnnotation* record) {
    if (record == nullptr || record->length == 0) {
        return;
    }
    int32_t handle = t_ctx != nullptr ? t_ctx->annotation_handle : -1;
    // The length byte can hold up to 255 but the data array has 128 bytes, so the copy is capped
    // there.
    uint32_t length = record->length < sizeof(record->data) ? record->length : sizeof(record->data);
    for (uint32_t offset = 0; offset < length; offset += kAnnotationChunk) {
        uint32_t n = length - offset < kAnnotationChunk ? length - offset : kAnnotationChunk;
        uint8_t chunk[2 + kAnnotationChunk];
        chunk[0] = record->header[0];
        chunk[1] = record->header[1];
        memcpy(chunk + 2, record->data + offset, n);
        auto observer = s_annotation_observer.load();
        // The observer is called before the write, so it sees a chunk even if the log then refuses
        // it. A failed write does not stop the chunks that follow.
        if (observer != nullptr) {
            observer(record->type, record->subtype, chunk, static_cast<uint8_t>(n + 2));
        }
        eQxStatus rc =
            Qx_AnnotationLog_Write(static_cast<uint32_t>(handle), record->type, record->subtype, chunk, n + 2);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error %d writing annotation with type: %d", static_cast<int>(rc),
                        record->type);
        }
    }
}

// A missing hook is treated like a failed send: it is logged, and the caller gets no result.
void Qx_Plumoport_SendEvalResult(bool success, const char* text, uint64_t request) {
    const tQxPlumoportHostHooks* h = s_hooks.load();
    eQxStatus rc = (h != nullptr && h->send_eval_result != nullptr) ? h->send_eval_result(success, text, request)
                                                                    : kqx_not_implemented;
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to send eval result: %d", static_cast<int>(rc));
    }
}

void Qx_Plumoport_HeapSnapshotReady(bool success, int32_t request) {
    const tQxPlumoportHostHooks* h = s_hooks.load();
    if (h != nullptr && h->heap_snapshot_ready != nullptr) {
        h->heap_snapshot_ready(success, request);
    }
}

// Posts a jobs message to the thread's own application queue. Without a context there is no queue,
// so that case takes the same failure path as a refused send.
bool Qx_Plumoport_EmitPromiseEvent() {
    eQxStatus rc = t_ctx != nullptr
                       ? Qx_Vos_MsgQueueSend(t_ctx->app_queue, kqx_msg_js_jobs, 0, Qx_Vos_GetTimeMs(), nullptr, 0)
                       : kqx_invalid_param;
    if (rc == kqx_ok) {
        return true;
    }
    tQxPlumoAnnotation a = {};
    a.type = 5;
    a.subtype = 1;
    a.header[0] = 14;
    // The status is cut to 16 bits, so the record carries two data bytes and goes out as a single
    // chunk of four.
    uint16_t status = static_cast<uint16_t>(rc);
    memcpy(a.data, &status, sizeof(status));
    a.length = sizeof(status);
    Qx_Plumoport_WriteAnnotation(&a);
    Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to emit promise event: status=%d", static_cast<int>(rc));
    return false;
}

// Reason 1 becomes launcher reason 6; 0 and unknown values become 0, the latter with a log line.
// The result is true even when the stop request fails, so it does not prove that the exit is under
// way.
bool Qx_Plumoport_App_Exit(uint32_t reason) {
    uint32_t launcher_reason = 0;
    if (reason == 1) {
        launcher_reason = 6;
    } else if (reason != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid termination reason received: %d", static_cast<int>(reason));
    }
    if (t_ctx != nullptr && t_ctx->process_type == kqx_plumoport_process_service) {
        // A service is no launcher's: its supervisor sends it the exit request.
        eQxStatus rc = Qxsys_ServiceLauncher_RequestStopSelf();
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to ask the service launcher to stop: %d", static_cast<int>(rc));
        }
        return true;
    }
    Qx_Gui_Launcher_RequestTerminateApp(Qx_Vos_GetCurrentProcessId(), launcher_reason);
    return true;
}

// Returns the context's own vector, not a copy, so it must not be used after the context is freed.
// The count is cleared first, so a null result comes with a count of 0.
char** Qx_Plumoport_App_GetLaunchArgs(int32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    if (t_ctx == nullptr || t_ctx->process_type == kqx_plumoport_process_service || t_ctx->app_entry_data == nullptr) {
        return nullptr;
    }
    if (count != nullptr) {
        *count = t_ctx->launch_argc;
    }
    return t_ctx->launch_argv;
}

bool Qx_Plumoport_App_GetUuidText(char* buffer) {
    if (buffer == nullptr) {
        return false;
    }
    // Terminated before the query, so the buffer does not keep its earlier text if the query fails
    // without writing.
    buffer[0] = '\0';
    return Qxpub_App_GetOwnUuidText(buffer) == kqx_ok;
}

bool Qx_Plumoport_App_GetBuildIdText(char* buffer) {
    if (buffer == nullptr) {
        return false;
    }
    buffer[0] = '\0';
    return Qxpub_App_GetOwnBuildIdText(buffer) == kqx_ok;
}

// A service always reads as disabled, and the setter below ignores it, so a service never touches
// the system's timeout setting.
bool Qx_Plumoport_App_IsTimeoutEnabled() {
    if (t_ctx != nullptr && t_ctx->process_type == kqx_plumoport_process_service) {
        return false;
    }
    return Qxsys_AppTimeout_IsEnabled();
}

void Qx_Plumoport_App_SetTimeoutEnabled(bool enabled) {
    if (t_ctx != nullptr && t_ctx->process_type == kqx_plumoport_process_service) {
        return;
    }
    eQxStatus rc = Qxsys_AppTimeout_SetEnabled(enabled);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to set app timeout enabled [%d]", static_cast<int>(rc));
    }
}

bool Qx_Plumoport_Vibration_Play(uint32_t pattern_index) {
    // Indexes 0 to 8 map to themselves and 9 maps to 11. The bound below must change together with
    // the table.
    static constexpr uint32_t kPatterns[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
    if (pattern_index >= 10) {
        return false;
    }
    return Qxsys_Vibration_Play(kPatterns[pattern_index]) == kqx_ok;
}

bool Qx_Plumoport_Vibration_Stop() {
    eQxStatus rc = Qxsys_Vibration_Stop();
    // A hidden status also counts as success.
    return rc == kqx_ok || rc == kqx_wm_hidden;
}

bool Qx_Plumoport_HourlyActivity_CycleScenario() { return Qxsys_HourlyActivity_CycleSimScenario(); }
uint32_t Qx_Plumoport_HourlyActivity_GetStepsThisHour() { return Qxsys_HourlyActivity_GetStepsThisHour(); }
uint32_t Qx_Plumoport_HourlyActivity_GetHoursMet() { return Qxsys_HourlyActivity_GetHoursMet(); }
uint32_t Qx_Plumoport_HourlyActivity_GetHourState(uint32_t hour) {
    // Larger hours are clamped rather than refused: 7 reads the state of 3.
    return Qxsys_HourlyActivity_GetHourState(hour > 3 ? 3 : hour);
}

int32_t Qx_Plumoport_GetRandom() { return Qx_Random_Get(); }
