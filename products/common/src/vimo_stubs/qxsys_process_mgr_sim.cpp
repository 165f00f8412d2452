#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_resource_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static std::atomic<tQxProcessRunner> s_runner{nullptr};
static std::atomic<tQxProcessRunner> s_service_runner{nullptr};
static std::atomic<tQxProcessStopHook> s_stop_hook{nullptr};

void Qxsys_ProcessMgr_SetAppRunner(tQxProcessRunner runner) { s_runner = runner; }
void Qxsys_ProcessMgr_SetServiceRunner(tQxProcessRunner runner) { s_service_runner = runner; }
void Qxsys_ProcessMgr_SetStopHook(tQxProcessStopHook hook) { s_stop_hook = hook; }

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qxsys_process_mgr_sim";

namespace {

struct tQxProcessRecord {
    uint32_t app_id;
    uint32_t kind;
    uint32_t argc;
    char** argv;
};

constexpr uint32_t kAppIdTextSize = 4;  // ids up to 999

void prv_process_main(void* arg);

tQxVosThreadDesc s_simapp_desc = {0, "SIMAPP", prv_process_main, 1408, 14, 0, QXAPPID_INVALID, 1, {}};
// The descriptor's process id is rewritten for every creation; two launchers
// starting applications at once must not start one under the other's id.
tQxVosLazyMutex s_create_mutex = {{}, {}, "ProcessCreate"};
// Written at start-up by the two users and read by ending application threads.
std::array<std::atomic<tQxVosMsgQueueHandle>, QX_PROCESS_EXIT_QUEUE_SLOTS> s_exit_queues = {};
// Running threads per process id; a kill waits for its process's count to drop.
pthread_mutex_t s_alive_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_alive_changed = PTHREAD_COND_INITIALIZER;
std::array<uint32_t, 256> s_alive = {};

// Waits on cond (its mutex held) while busy() holds, up to timeout_ms: a timed
// wait may end a step early or on another change, so it waits again until
// busy() no longer holds or the deadline passes. True once it no longer holds.
template <typename tBusy>
bool prv_wait_while(pthread_cond_t* cond, pthread_mutex_t* mutex, uint32_t timeout_ms, tBusy busy) {
    const uint64_t deadline_us = Qx_Vos_MonotonicUs() + static_cast<uint64_t>(timeout_ms) * 1000u;
    while (busy()) {
        const uint64_t now_us = Qx_Vos_MonotonicUs();
        if (now_us >= deadline_us) {
            return false;
        }
        const uint32_t left_ms = static_cast<uint32_t>((deadline_us - now_us + 999u) / 1000u);
        Qx_Vos_CondTimedWait(cond, mutex, left_ms, nullptr);
    }
    return true;
}

void prv_free_record(tQxProcessRecord* record) {
    for (uint32_t i = 0; i < record->argc; ++i) {
        free(record->argv[i]);
    }
    free(record->argv);
    free(record);
}

// The standby thread: none, being made (preparing), waiting for its process
// (ready), given one (taken; the thread runs it and is no standby any more),
// or told to end (ended: no standby is started again).
enum eStandbyState : uint32_t { kStandbyNone, kStandbyPreparing, kStandbyReady, kStandbyEnded };
pthread_mutex_t s_standby_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_standby_changed = PTHREAD_COND_INITIALIZER;
eStandbyState s_standby = kStandbyNone;
tQxProcessRecord* s_standby_record = nullptr;  // the process given to the waiting standby
bool s_standby_taken = false;
std::atomic<tQxProcessStandbyHook> s_standby_prepare{nullptr};
std::atomic<tQxProcessStandbyHook> s_standby_discard{nullptr};
bool s_standby_alive = false;  // a standby thread runs and was given no process (yet)
tQxVosThreadHandle s_standby_thread = 0;

void prv_run_process(tQxProcessRecord* record);
void prv_start_standby(bool after_this_thread);

void prv_standby_main(void* arg) {
    // Made at an application's end by its own thread: that thread ends first,
    // so that the standby takes over what it held (its stack, its heap arena)
    // rather than adding its own beside them.
    if (arg != nullptr) {
        pthread_t* ending = static_cast<pthread_t*>(arg);
        struct timespec until = {};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += QX_PROCESS_KILL_WAIT_MS / 1000;
        (void)pthread_timedjoin_np(*ending, nullptr, &until);
        delete ending;
    }
    const tQxProcessStandbyHook prepare = s_standby_prepare.load();
    const tQxProcessStandbyHook discard = s_standby_discard.load();
    if (prepare != nullptr) {
        prepare();
    }
    tQxProcessRecord* record = nullptr;
    {
        tQxVosLock lock(&s_standby_mutex);
        if (s_standby == kStandbyPreparing) {
            s_standby = kStandbyReady;
        }
        pthread_cond_broadcast(&s_standby_changed);
        while (s_standby == kStandbyReady && !s_standby_taken) {
            pthread_cond_wait(&s_standby_changed, &s_standby_mutex);
        }
        record = s_standby_record;
        s_standby_record = nullptr;
        s_standby_taken = false;
        if (s_standby != kStandbyEnded) {
            s_standby = kStandbyNone;
        }
        if (record != nullptr) {
            s_standby_alive = false;  // an application's thread from here on
        }
    }
    pthread_cond_broadcast(&s_standby_changed);
    if (record != nullptr) {
        QX_CHECK_AT(Qx_Vos_ThreadTakeProcessId(record->app_id) == kqx_ok, kQxSource, __LINE__);
        prv_run_process(record);
    }
    if (discard != nullptr) {
        discard();
    }
    if (record == nullptr) {
        {
            tQxVosLock lock(&s_standby_mutex);
            s_standby_alive = false;
        }
        pthread_cond_broadcast(&s_standby_changed);
    }
}

tQxVosThreadDesc s_standby_desc = {0, "SIMAPP", prv_standby_main, 1408, 14, 0, QXAPPID_INVALID, 1, {}};

// Gives the process to the standby once it waits for one (one being made is
// waited for, up to the kill wait: it is that far from ready at most as the
// context it makes is from made on the launch path, and an application on a
// thread of its own beside it would take the host heap a part of its own).
// False when there is none.
bool prv_give_standby(tQxProcessRecord* record) {
    tQxVosLock lock(&s_standby_mutex);
    prv_wait_while(&s_standby_changed, &s_standby_mutex, QX_PROCESS_KILL_WAIT_MS,
                   [] { return s_standby == kStandbyPreparing; });
    if (s_standby != kStandbyReady || s_standby_taken) {
        return false;
    }
    // The thread is the process's before anyone can look for it.
    QX_CHECK_AT(Qx_Vos_ThreadGiveProcessId(s_standby_thread, record->app_id) == kqx_ok, kQxSource, __LINE__);
    s_standby_record = record;
    s_standby_taken = true;
    pthread_cond_broadcast(&s_standby_changed);
    return true;
}

void prv_process_main(void* arg) { prv_run_process(static_cast<tQxProcessRecord*>(arg)); }

void prv_run_process(tQxProcessRecord* record) {
    const uint32_t app_id = record->app_id;
    const uint32_t record_kind = record->kind;
    srand(static_cast<unsigned>(time(nullptr)));

    tQxAppApiVersion api = {};
    QX_CHECK_AT(Qxsys_Appmgr_GetApiVersion(app_id, &api) == kqx_ok, kQxSource, 90);
    char app_dir[32];
    snprintf(app_dir, sizeof(app_dir), "apps/%u/", app_id);
    uint64_t override_count = 0;
    const tQxVfsMountRow* overrides = Qx_Vfs_GetGenerationRows(api.generation, &override_count);
    Qx_Vfs_Init(app_dir, "/private/data/", overrides, override_count);

    tQxProcessRunner runner = record->kind == QX_PROCESS_KIND_JS_SERVICE ? s_service_runner.load() : s_runner.load();
    int32_t status = 0;
    if (runner != nullptr) {
        status = runner(static_cast<int32_t>(record->argc), record->argv);
    }

    // The application's queues, channels and other handles die with it, so its
    // quotas are free for its next start.
    Qxsys_ResourceMgr_CleanupApp(app_id);

    const tQxProcessExit exit_record = {app_id, status};
    for (auto& slot : s_exit_queues) {
        const tQxVosMsgQueueHandle queue = slot.load();
        if (queue != 0) {
            QX_CHECK_AT(Qx_Vos_MsgQueueSend(queue, kqx_msg_proc_state_change, QX_PROCESS_STATE_EXIT,
                                            Qx_Vos_GetTicksMs(), &exit_record, sizeof(exit_record)) == kqx_ok,
                        kQxSource, 113);
        }
    }
    prv_free_record(record);
    {
        tQxVosLock lock(&s_alive_mutex);
        --s_alive[app_id & 0xFF];
    }
    pthread_cond_broadcast(&s_alive_changed);
    // The next application's thread is made while the system has nothing else
    // to do.
    if (record_kind != QX_PROCESS_KIND_JS_SERVICE) {
        prv_start_standby(true);
    }
}

}  // namespace

void Qxsys_ProcessMgr_SetStandbyHooks(tQxProcessStandbyHook prepare, tQxProcessStandbyHook discard) {
    s_standby_prepare = prepare;
    s_standby_discard = discard;
}

void Qxsys_ProcessMgr_StartStandby() { prv_start_standby(false); }

namespace {

void prv_start_standby(bool after_this_thread) {
    if (s_standby_prepare.load() == nullptr) {
        return;
    }
    // Under the lock: the standby's handle is known before it can be given a
    // process.
    tQxVosLock lock(&s_standby_mutex);
    if (s_standby != kStandbyNone) {
        return;
    }
    pthread_t* ending = after_this_thread ? new pthread_t(pthread_self()) : nullptr;
    if (Qx_Vos_ThreadCreate(&s_standby_desc, ending, &s_standby_thread) != kqx_ok) {
        // No slot free: applications get threads of their own, as without it.
        delete ending;
        return;
    }
    s_standby = kStandbyPreparing;
    s_standby_alive = true;
}

}  // namespace

void Qxsys_ProcessMgr_EndStandby() {
    tQxVosLock lock(&s_standby_mutex);
    s_standby = kStandbyEnded;
    pthread_cond_broadcast(&s_standby_changed);
    // The standby given no process ends now; what it made is gone before the
    // process ends (within the kill wait, like any process).
    if (!prv_wait_while(&s_standby_changed, &s_standby_mutex, QX_PROCESS_KILL_WAIT_MS,
                        [] { return s_standby_alive; })) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "the standby application thread still runs at the end");
    }
}

eQxStatus Qxsys_ProcessMgr_CreateProcess(uint32_t app_id, uint32_t kind, const char* const* args, uint16_t* pid) {
    // The thread's process id is one byte and argv[0] holds three digits: an id
    // outside the application and system range would run as another process.
    if (!Qx_AppId_IsApp(app_id) && !Qx_AppId_IsSystem(app_id)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "no process for application id %u: out of range", app_id);
        return kqx_invalid_param;
    }
    uint32_t given = 0;
    while (args != nullptr && args[given] != nullptr) {
        ++given;
    }
    auto* record = static_cast<tQxProcessRecord*>(calloc(1, sizeof(tQxProcessRecord)));
    QX_CHECK_AT(record != nullptr, kQxSource, 134);
    record->app_id = app_id;
    record->kind = kind;
    record->argc = given + 1;
    record->argv = static_cast<char**>(calloc(record->argc + 1, sizeof(char*)));
    QX_CHECK_AT(record->argv != nullptr, kQxSource, 134);
    record->argv[0] = static_cast<char*>(calloc(1, kAppIdTextSize));
    QX_CHECK_AT(record->argv[0] != nullptr, kQxSource, 134);
    snprintf(record->argv[0], kAppIdTextSize, "%u", app_id);
    for (uint32_t i = 0; i < given; ++i) {
        record->argv[i + 1] = strdup(args[i]);
        QX_CHECK_AT(record->argv[i + 1] != nullptr, kQxSource, 134);
    }

    tQxVosThreadHandle thread = 0;
    {
        tQxVosLock lock(&s_alive_mutex);
        ++s_alive[app_id & 0xFF];
    }
    if (kind != QX_PROCESS_KIND_JS_SERVICE && prv_give_standby(record)) {
        if (pid != nullptr) {
            *pid = static_cast<uint16_t>(app_id);
        }
        return kqx_ok;
    }
    {
        tQxVosLock lock(&s_create_mutex);
        s_simapp_desc.process_id = static_cast<uint8_t>(app_id);
        QX_CHECK_AT(Qx_Vos_ThreadCreate(&s_simapp_desc, record, &thread) == kqx_ok, kQxSource, 148);
    }
    QX_CHECK_AT(Qx_Vos_ThreadStart(thread) == kqx_ok, kQxSource, 149);
    if (pid != nullptr) {
        *pid = static_cast<uint16_t>(app_id);
    }
    return kqx_ok;
}

eQxStatus Qxsys_ProcessMgr_RegisterExitQueue(tQxVosMsgQueueHandle queue) {
    for (auto& slot : s_exit_queues) {
        tQxVosMsgQueueHandle empty = 0;
        if (slot.compare_exchange_strong(empty, queue)) {
            return kqx_ok;
        }
    }
    QX_FATAL_AT(kQxSource, 165);
}

eQxStatus Qxsys_ProcessMgr_UnregisterExitQueue(tQxVosMsgQueueHandle queue) {
    for (auto& slot : s_exit_queues) {
        tQxVosMsgQueueHandle held = queue;
        if (queue != 0 && slot.compare_exchange_strong(held, 0)) {
            return kqx_ok;
        }
    }
    QX_FATAL_AT(kQxSource, 172);
}

eQxStatus Qxsys_ProcessMgr_ReleaseProcess(uint32_t process) {
    // After its exit report a thread has only its last steps to run; one that
    // reported early is not waited for without end.
    if (!Qxsys_ProcessMgr_WaitEnded(process, QX_PROCESS_KILL_WAIT_MS)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "process %u still runs after its exit report", process);
    }
    return kqx_ok;
}

eQxStatus Qxsys_ProcessMgr_KillProcess(uint32_t process) {
    if (!Qxsys_ProcessMgr_IsAlive(process)) {
        return kqx_ok;
    }
    const tQxProcessStopHook hook = s_stop_hook.load();
    if (hook == nullptr || !hook(process)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "process %u cannot be stopped: it keeps its slot until it ends", process);
    }
    return kqx_ok;
}

bool Qxsys_ProcessMgr_WaitEnded(uint32_t process, uint32_t timeout_ms) {
    tQxVosLock lock(&s_alive_mutex);
    return prv_wait_while(&s_alive_changed, &s_alive_mutex, timeout_ms,
                          [process] { return s_alive[process & 0xFF] != 0; });
}

bool Qxsys_ProcessMgr_IsAlive(uint32_t process) {
    tQxVosLock lock(&s_alive_mutex);
    return s_alive[process & 0xFF] != 0;
}
