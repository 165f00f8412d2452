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

// What the process manager knows of each process id's threads, under s_alive_mutex.
struct tQxProcessThreads {
    uint32_t running;           // threads of the process still running its steps; a kill waits for 0
    tQxVosThreadHandle thread;  // its last thread, joinable, until its release waits for its end
    uint32_t kind;              // the kind that thread was made for
};
pthread_mutex_t s_alive_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_alive_changed = PTHREAD_COND_INITIALIZER;
std::array<tQxProcessThreads, 256> s_processes = {};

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

void prv_thread_made(uint32_t app_id, uint32_t kind, tQxVosThreadHandle thread) {
    tQxVosLock lock(&s_alive_mutex);
    s_processes[app_id & 0xFF].thread = thread;
    s_processes[app_id & 0xFF].kind = kind;
}

// The standby application thread, one at a time: made while nothing else is to
// do, it prepares (preparing), waits for a process (ready) and is given one
// (given); once it has taken it, it is that process's thread and there is no
// standby (none) until the process manager makes the next one.
enum eQxStandbyState : uint32_t { kStandbyNone, kStandbyPreparing, kStandbyReady, kStandbyGiven };

struct tQxStandby {
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    eQxStandbyState state;
    bool ended;                 // told to end: no standby is made again
    tQxVosThreadHandle thread;  // the standby's joinable thread while there is one
    tQxProcessRecord* record;   // the process given to it
    tQxProcessStandbyHook prepare;
    tQxProcessStandbyHook discard;
};
tQxStandby s_standby = {
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, kStandbyNone, false, 0, nullptr, nullptr, nullptr};

void prv_run_process(tQxProcessRecord* record);
bool prv_enter_files(uint32_t app_id);
// The application whose process started last (not a service).
std::atomic<uint32_t> s_last_app{QXAPPID_INVALID};

// arg: the joinable thread of the process that ended before it, or 0.
void prv_standby_main(void* arg) {
    // That thread ends first, so that the standby takes over what it held (its
    // stack, its part of the heap) rather than adding its own beside them. One
    // that does not end in time leaves no standby: the next process gets a
    // thread of its own.
    const auto ended = static_cast<tQxVosThreadHandle>(reinterpret_cast<uintptr_t>(arg));
    const bool prepared = ended == 0 || Qx_Vos_ThreadJoin(ended, QX_PROCESS_KILL_WAIT_MS) == kqx_ok;
    if (!prepared) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "an ended application's thread still runs: no standby is made");
    }
    tQxProcessStandbyHook prepare = nullptr;
    tQxProcessStandbyHook discard = nullptr;
    {
        tQxVosLock lock(&s_standby.mutex);
        prepare = s_standby.prepare;
        discard = s_standby.discard;
    }
    if (prepared && prepare != nullptr) {
        // The application that ran last is the likeliest next: the standby
        // looks at its files, so that what it reads ahead is that
        // application's (the process it is given enters its own view first).
        const uint32_t last = s_last_app.load();
        if (last != QXAPPID_INVALID) {
            (void)prv_enter_files(last);
        }
        prepare();
    }
    tQxProcessRecord* record = nullptr;
    {
        tQxVosLock lock(&s_standby.mutex);
        if (prepared && s_standby.state == kStandbyPreparing && !s_standby.ended) {
            s_standby.state = kStandbyReady;
            pthread_cond_broadcast(&s_standby.changed);
        }
        while (s_standby.state == kStandbyReady && !s_standby.ended) {
            pthread_cond_wait(&s_standby.changed, &s_standby.mutex);
        }
        if (s_standby.state == kStandbyGiven) {
            record = s_standby.record;
            s_standby.record = nullptr;
        }
        s_standby.state = kStandbyNone;
        s_standby.thread = 0;
        pthread_cond_broadcast(&s_standby.changed);
    }
    if (record != nullptr) {
        QX_CHECK_AT(Qx_Vos_ThreadTakeProcessId(record->app_id) == kqx_ok, kQxSource, __LINE__);
        prv_run_process(record);
    }
    // What the process did not take (all that was made, without one).
    if (prepared && discard != nullptr) {
        discard();
    }
}

tQxVosThreadDesc s_standby_desc = {0, "SIMAPP", prv_standby_main, 1408, 14, 0, QXAPPID_INVALID, 1, {}};

// Makes the standby unless there is one, no hooks are set or the standbys were
// ended; it first waits for the thread ended (0: none). True when it was made.
bool prv_start_standby(tQxVosThreadHandle ended) {
    tQxVosLock lock(&s_standby.mutex);
    if (s_standby.prepare == nullptr || s_standby.ended || s_standby.state != kStandbyNone) {
        return false;
    }
    // Under the lock: the standby's handle is known before it can be given a
    // process.
    tQxVosThreadHandle thread = 0;
    if (Qx_Vos_ThreadCreateJoinable(&s_standby_desc, reinterpret_cast<void*>(static_cast<uintptr_t>(ended)), &thread) !=
        kqx_ok) {
        // No slot free: applications get threads of their own, as without it.
        return false;
    }
    s_standby.state = kStandbyPreparing;
    s_standby.thread = thread;
    return true;
}

// Gives the process to the standby once it waits for one (one being made is
// waited for, up to the kill wait: it is that far from ready at most as the
// context it makes is from made on the launch path, and an application on a
// thread of its own beside it would take the host heap a part of its own).
// The standby's thread, or 0 when there is none.
tQxVosThreadHandle prv_give_standby(tQxProcessRecord* record) {
    tQxVosLock lock(&s_standby.mutex);
    prv_wait_while(&s_standby.changed, &s_standby.mutex, QX_PROCESS_KILL_WAIT_MS,
                   [] { return s_standby.state == kStandbyPreparing && !s_standby.ended; });
    if (s_standby.state != kStandbyReady || s_standby.ended) {
        return 0;
    }
    // The thread is the process's before anyone can look for it.
    QX_CHECK_AT(Qx_Vos_ThreadGiveProcessId(s_standby.thread, record->app_id) == kqx_ok, kQxSource, __LINE__);
    prv_thread_made(record->app_id, record->kind, s_standby.thread);
    s_standby.record = record;
    s_standby.state = kStandbyGiven;
    pthread_cond_broadcast(&s_standby.changed);
    return s_standby.thread;
}

void prv_process_main(void* arg) { prv_run_process(static_cast<tQxProcessRecord*>(arg)); }

// Gives the calling thread the application's own view of the file system;
// false, changing nothing, for an application that is not installed.
bool prv_enter_files(uint32_t app_id) {
    tQxAppApiVersion api = {};
    if (Qxsys_Appmgr_GetApiVersion(app_id, &api) != kqx_ok) {
        return false;
    }
    char app_dir[32];
    snprintf(app_dir, sizeof(app_dir), "apps/%u/", app_id);
    uint64_t override_count = 0;
    const tQxVfsMountRow* overrides = Qx_Vfs_GetGenerationRows(api.generation, &override_count);
    Qx_Vfs_Init(app_dir, "/private/data/", overrides, override_count);
    return true;
}

void prv_run_process(tQxProcessRecord* record) {
    const uint32_t app_id = record->app_id;
    srand(static_cast<unsigned>(time(nullptr)));

    QX_CHECK_AT(prv_enter_files(app_id), kQxSource, 90);
    if (record->kind != QX_PROCESS_KIND_JS_SERVICE) {
        s_last_app.store(app_id);
    }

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
        --s_processes[app_id & 0xFF].running;
    }
    pthread_cond_broadcast(&s_alive_changed);
}

}  // namespace

void Qxsys_ProcessMgr_SetStandbyHooks(tQxProcessStandbyHook prepare, tQxProcessStandbyHook discard) {
    tQxVosLock lock(&s_standby.mutex);
    s_standby.prepare = prepare;
    s_standby.discard = discard;
    s_standby.ended = false;
}

void Qxsys_ProcessMgr_StartStandby() { (void)prv_start_standby(0); }

void Qxsys_ProcessMgr_EndStandby() {
    tQxVosThreadHandle waiting = 0;
    {
        tQxVosLock lock(&s_standby.mutex);
        s_standby.ended = true;
        if (s_standby.state == kStandbyPreparing || s_standby.state == kStandbyReady) {
            waiting = s_standby.thread;
        }
        pthread_cond_broadcast(&s_standby.changed);
    }
    // The standby given no process ends now; what it made is gone before the
    // process ends (within the kill wait, like any process). One given a
    // process runs it to its end.
    if (waiting != 0 && Qx_Vos_ThreadJoin(waiting, QX_PROCESS_KILL_WAIT_MS) != kqx_ok) {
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

    {
        tQxVosLock lock(&s_alive_mutex);
        ++s_processes[app_id & 0xFF].running;
    }
    tQxVosThreadHandle thread = kind != QX_PROCESS_KIND_JS_SERVICE ? prv_give_standby(record) : 0;
    if (thread == 0) {
        tQxVosLock lock(&s_create_mutex);
        s_simapp_desc.process_id = static_cast<uint8_t>(app_id);
        QX_CHECK_AT(Qx_Vos_ThreadCreateJoinable(&s_simapp_desc, record, &thread) == kqx_ok, kQxSource, 148);
        prv_thread_made(app_id, kind, thread);
        QX_CHECK_AT(Qx_Vos_ThreadStart(thread) == kqx_ok, kQxSource, 149);
    }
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
        return kqx_ok;
    }
    tQxVosThreadHandle thread = 0;
    uint32_t kind = 0;
    {
        tQxVosLock lock(&s_alive_mutex);
        thread = s_processes[process & 0xFF].thread;
        kind = s_processes[process & 0xFF].kind;
        s_processes[process & 0xFF].thread = 0;
    }
    if (thread == 0) {
        return kqx_ok;
    }
    // The next application's thread is made now that the system has nothing
    // else to do, and waits for this one's end itself; without a new standby
    // the release waits for it.
    if (kind != QX_PROCESS_KIND_JS_SERVICE && prv_start_standby(thread)) {
        return kqx_ok;
    }
    if (Qx_Vos_ThreadJoin(thread, QX_PROCESS_KILL_WAIT_MS) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "the thread of process %u still runs after its last step", process);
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
                          [process] { return s_processes[process & 0xFF].running != 0; });
}

bool Qxsys_ProcessMgr_IsAlive(uint32_t process) {
    tQxVosLock lock(&s_alive_mutex);
    return s_processes[process & 0xFF].running != 0;
}
