/*
 * Runs one supervised service process: a single slot under a recursive mutex records which
 * application runs in which process, and a dedicated thread serves the queue that drives it.
 * Starting and stopping change the slot directly and post a message that makes the thread arm or
 * disarm the ping timer. Each tick counts a ping, and the service's pong sets the count back to
 * zero. Process exits arrive on the same queue, where a per-process counter tells an exit caused
 * by a stop here from one the service made itself. Processes are created and killed through hooks,
 * which have to be set before a service is started.
 */
#include "qx_private/qx_system/qxsys_service_launcher.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_service_launcher.cpp";
// Highest application id the start walk accepts; the next one, 127, is QXSYS_SERVICE_NO_APP.
static constexpr uint32_t kLastServiceId = 126;
// Where the developer reads what to do about a service's full queue.
static constexpr char kQueueFullAdvice[] = "the project README (README.md, \"JavaScript services\")";

namespace {

struct tServiceSlot {
    // Kept after a stop; running alone tells whether the slot is in use.
    int32_t app_id;
    uint16_t process_id;
    uint8_t running;
    // Ticks since the last pong or start.
    uint8_t pings;
    // 0 until the service registers its own queue. Start and stop both clear it, so a handle isn't
    // carried over to the next process.
    tQxVosMsgQueueHandle queue;
};

// Both the "JsServices" thread and the switcher's thread start and stop the
// service, so the slot has one lock. It is recursive: a ping tick stops and
// starts under it.
tQxVosLazyMutex s_mutex = {{}, {}, "ServiceLauncher"};
tServiceSlot s_slot = {};
// Exits still to come of processes the supervisor stopped itself: they must
// not count as the running copy ending.
std::array<uint8_t, 128> s_stopped_exits = {};
// Atomic because it is also read without the slot's lock. Just the pointer is stored, so the table
// has to outlive its use.
std::atomic<const tQxServiceLauncherHooks*> s_hooks{nullptr};
// 0 until the thread creates the timer; arming and disarming do nothing before that.
tQxVosTimerHandle s_ping_timer = 0;

const tQxServiceLauncherHooks* prv_hooks() { return s_hooks.load(); }

// The service's diagnostic device events (id 111): the application, then up to
// three figures of the step, in 14 bytes.
constexpr uint32_t kServiceEventId = 111;
enum : uint32_t {
    kEventQueueReceived = 2,
    kEventStart = 4,
    kEventStop = 5,
    kEventPingRestart = 6,
    kEventExitRestart = 7,
};
// The figures are copied to offsets 0, 4, 8 and 12, which gives 4 + 4 + 4 + 2 = 14 bytes; a plain
// struct of them would be padded to 16.
void prv_record(uint32_t subtype, uint32_t app_id, uint32_t a = 0, uint32_t b = 0, uint16_t c = 0) {
    uint8_t record[14] = {};
    memcpy(record, &app_id, 4);
    memcpy(record + 4, &a, 4);
    memcpy(record + 8, &b, 4);
    memcpy(record + 12, &c, 2);
    Qxsys_EventLog_Record(nullptr, kServiceEventId, subtype, record, sizeof(record));
}

// Without the hook the text is dropped, so whatever must be kept also has to go to the debug log.
void prv_console(uint32_t kind, const char* text) {
    const tQxServiceLauncherHooks* h = prv_hooks();
    if (h != nullptr && h->send_console_message != nullptr) {
        h->send_console_message(kind, text);
    }
}

void prv_sleep(uint32_t ms) {
    const tQxServiceLauncherHooks* h = prv_hooks();
    if (h != nullptr && h->sleep_ms != nullptr) {
        h->sleep_ms(ms);
    } else {
        Qx_Vos_Sleep(ms);
    }
}

// Stamps a launcher message with the current ticks and queues it for the thread. Before the thread
// has made its queue, nothing is sent and the result is kqx_object_unavailable.
eQxStatus prv_post_service(uint16_t subtype, const void* payload, uint32_t length) {
    tQxVosMsgQueueHandle queue = Qx_JsServices_GetQueue();
    if (queue == 0) {
        return kqx_object_unavailable;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, subtype, Qx_Vos_GetTicksMs(), payload, length);
}

// Call with s_mutex held, so that both fields are read from the same state of the slot.
bool prv_runs(uint32_t app_id) { return s_slot.running != 0 && static_cast<uint32_t>(s_slot.app_id) == app_id; }

// Stops the slot's process; already_ended when its exit is what brought us here.
eQxStatus prv_stop(uint32_t app_id, bool already_ended) {
    tQxVosLock lock(&s_mutex);
    // The application is compared before the running flag: stopping the slot's last application a
    // second time gives kqx_ok, while another id gives kqx_error.
    if (static_cast<uint32_t>(s_slot.app_id) != app_id) {
        return kqx_error;
    }
    if (s_slot.running == 0) {
        return kqx_ok;
    }
    const tQxServiceLauncherHooks* h = prv_hooks();
    if (h != nullptr && h->notify_lifecycle != nullptr) {
        h->notify_lifecycle(app_id, 4);
    }
    prv_console(1, "Service Closed");
    uint16_t process = s_slot.process_id;
    if (!already_ended) {
        // A copy that is still running is asked to leave first, so that a new one
        // never runs beside it; the kill waits for it.
        if (s_slot.queue != 0) {
            Qx_Vos_MsgQueueSend(s_slot.queue, kqx_msg_launcher, QXSYS_SERVICE_TO_SERVICE_EXIT, Qx_Vos_GetTicksMs(),
                                nullptr, 0);
        }
        // Counted under the lock and before the kill, so the exit is already expected when its
        // message is handled. The bound keeps ids that don't fit the 128 counters from writing
        // past them.
        if (process < s_stopped_exits.size()) {
            ++s_stopped_exits[process];
        }
    }
    // Kill and release run also for a process that has already exited. A missing hook counts as
    // success.
    eQxStatus killed = h != nullptr && h->kill_process != nullptr ? h->kill_process(process) : kqx_ok;
    QX_CHECK_AT(killed == kqx_ok, kQxSource, __LINE__);
    eQxStatus released = h != nullptr && h->release_process != nullptr ? h->release_process(process) : kqx_ok;
    QX_CHECK_AT(released == kqx_ok, kQxSource, __LINE__);
    prv_record(kEventStop, app_id, process, static_cast<uint32_t>(killed), static_cast<uint16_t>(released));
    // Cleared only after kill and release have returned, with the lock held throughout, so a start
    // on another thread can't create a process before that.
    s_slot.running = 0;
    s_slot.queue = 0;
    // The thread handles the timer, so it is told by message. In a restart this message is queued
    // before the one from the start: the thread disarms first, then arms. The post's status
    // doesn't change the result of the stop.
    prv_post_service(QXSYS_SERVICE_MSG_TIMER_STOP, nullptr, 0);
    return kqx_ok;
}

// Speaks only for kqx_busy, since a failed process creation has already been logged by the start
// itself.
void prv_log_start_failure(uint32_t app_id, eQxStatus status) {
    if (status == kqx_busy) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to launch JS service ID %d since all slots are busy, skipping",
                    static_cast<int>(app_id));
    }
}

// Sets the next tick 1000 ms from now. The tick's handler calls this again, which keeps the pings
// coming.
void prv_arm_ping_timer() {
    if (s_ping_timer != 0) {
        QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_ping_timer, QXSYS_SERVICE_PING_MS) == kqx_ok, kQxSource, __LINE__);
    }
}

// A failure is just logged: a tick that still arrives after a stop finds running at 0 and counts
// no ping.
void prv_disarm_ping_timer() {
    if (s_ping_timer != 0) {
        eQxStatus rc = Qx_Vos_TimerDisable(s_ping_timer);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error disabling timer status %u", static_cast<unsigned>(rc));
        }
    }
}

// The payload is a 4-byte process id followed by a 4-byte exit status; whatever a shorter one
// lacks stays 0. For the slot's process 5, {5, 1} leads to a stop, a wait of 1000 ms and a new
// start, while {5, 0} leads to the stop alone. Exits that were expected and processes that aren't
// the service change nothing in the slot.
void prv_process_ended(const uint8_t* payload, uint32_t length) {
    uint32_t process = 0;
    int32_t status = 0;
    if (payload != nullptr && length >= sizeof(process)) {
        memcpy(&process, payload, sizeof(process));
    }
    if (payload != nullptr && length >= sizeof(process) + sizeof(status)) {
        memcpy(&status, payload + sizeof(process), sizeof(status));
    }
    uint32_t app_id = 0;
    {
        // One lock spans lookup and stop, so the slot can't change between them. Both callees take
        // the same mutex again, which works because it is recursive.
        tQxVosLock lock(&s_mutex);
        // Looked at before the slot: if the new copy was given the old one's process id, the old
        // exit would otherwise stop the new copy.
        if (process < s_stopped_exits.size() && s_stopped_exits[process] > 0) {
            // A copy the supervisor stopped: whatever runs now is another one.
            --s_stopped_exits[process];
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Qx_JsServices_Thread: proc_id %d exited with status %d",
                        static_cast<int>(process), static_cast<int>(status));
            return;
        }
        // The lookup also matches the process of a stopped slot, so the running flag has to be
        // tested as well.
        if (Qxsys_ServiceLauncher_GetAppIdByProcess(process, &app_id) != kqx_ok || s_slot.running == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Qx_JsServices_Thread: proc_id %d is not a JS service",
                        static_cast<int>(process));
            return;
        }
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Qx_JsServices_Thread: proc_id %d exited with status %d",
                    static_cast<int>(process), static_cast<int>(status));
        // With true, no exit request is sent and no further exit is counted, since this message
        // was the exit.
        if (prv_stop(app_id, true) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error stopping the js service with (app_id %u)", app_id);
        }
    }
    // Done outside the lock, so other threads can use the slot during the wait. If one of them
    // starts a service meanwhile, the start below returns kqx_busy and that service stays.
    if (status != 0) {
        prv_sleep(QXSYS_SERVICE_RESTART_DELAY_MS);
        // The new copy gets no launch arguments, whatever the ended one was given.
        eQxStatus rc = Qxsys_ServiceLauncher_Start(app_id, nullptr, 0);
        prv_record(kEventExitRestart, app_id, static_cast<uint32_t>(rc));
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Error restarting the js service with (app_id %u)", app_id);
        }
    }
}

// Uses memcpy because a byte payload promises no alignment. Extra bytes are ignored; a missing or
// short payload gives 0.
int32_t prv_payload_id(const void* payload, uint32_t length) {
    int32_t id = 0;
    if (payload != nullptr && length >= sizeof(id)) {
        memcpy(&id, payload, sizeof(id));
    }
    return id;
}

}  // namespace

void Qxsys_ServiceLauncher_SetHooks(const tQxServiceLauncherHooks* hooks) { s_hooks = hooks; }

// Resets the bookkeeping only: a running process isn't killed and the timer isn't disarmed, so
// call this before a service is started.
void Qxsys_ServiceLauncher_Init() {
    tQxVosLock lock(&s_mutex);
    s_slot = {};
    s_stopped_exits = {};
}

// Found by name, so that a test standing in for the thread can make the queue itself.
tQxVosMsgQueueHandle Qx_JsServices_GetQueue() {
    // The search has its own value for "not found"; it is turned into 0 so that callers need a
    // single test.
    const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind("service");
    return queue == QX_VOS_MSG_QUEUE_NOT_FOUND ? 0 : queue;
}

// The lock is held from the busy check until the slot is filled, so of two threads starting at
// once the second gets kqx_busy. The slot is written only after the process exists; a failed
// creation leaves it free for the next try.
eQxStatus Qxsys_ServiceLauncher_Start(uint32_t app_id, const char* const* args, uint32_t arg_count) {
    tQxVosLock lock(&s_mutex);
    if (s_slot.running != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "A Js service process already running ");
        return kqx_busy;
    }
    // One more place than the ten arguments, and all null at first, so the list ends with a null.
    // With arg_count 12 the first ten are passed and argv[10] stays null; a null args gives an
    // empty list.
    const char* argv[QXSYS_SERVICE_MAX_ARGS + 1] = {};
    uint32_t count = arg_count < QXSYS_SERVICE_MAX_ARGS ? arg_count : QXSYS_SERVICE_MAX_ARGS;
    for (uint32_t i = 0; i < count && args != nullptr; ++i) {
        argv[i] = args[i];
    }
    const tQxServiceLauncherHooks* h = prv_hooks();
    uint16_t process = 0;
    eQxStatus rc = h != nullptr && h->create_process != nullptr
                       ? h->create_process(app_id, QXSYS_SERVICE_PROCESS_KIND, argv, &process)
                       : kqx_not_available;
    // Recorded before the status is tested, so that failed starts leave an event too.
    prv_record(kEventStart, app_id, process, static_cast<uint32_t>(rc));
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error creating JS service process: %d", static_cast<int>(rc));
        return rc;
    }
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Created JS service process %d", static_cast<int>(process));
    s_slot.app_id = static_cast<int32_t>(app_id);
    s_slot.process_id = process;
    s_slot.running = 1;
    s_slot.pings = 0;
    s_slot.queue = 0;
    // The slot is already marked as running here, so a status other than kqx_ok from the post
    // doesn't mean that no process was created.
    return prv_post_service(QXSYS_SERVICE_MSG_TIMER_START, nullptr, 0);
}

// There is one slot, so from a free slot with services 3 and 8, 3 is started, 8 gets kqx_busy and
// is skipped, and the result is still kqx_ok. Another kind of failure ends the walk at once.
eQxStatus Qxsys_ServiceLauncher_StartAll() {
    uint32_t app_id = 0;
    for (eQxStatus walk = Qxsys_Appmgr_GetFirstService(&app_id); walk == kqx_ok && app_id <= kLastServiceId;
         walk = Qxsys_Appmgr_GetNextService(app_id, &app_id)) {
        eQxStatus rc = Qxsys_ServiceLauncher_Start(app_id, nullptr, 0);
        if (rc == kqx_busy) {
            prv_log_start_failure(app_id, rc);
        } else if (rc != kqx_ok) {
            return rc;
        }
    }
    return kqx_ok;
}

// With false, the process is taken to be alive: it is asked to leave, and its coming exit is
// counted as expected.
eQxStatus Qxsys_ServiceLauncher_Stop(uint32_t app_id) { return prv_stop(app_id, false); }

// Only queues the request. The thread then forwards an exit message to the service's own queue and
// kills nothing; a service that leaves with status 0 isn't started again.
eQxStatus Qxsys_ServiceLauncher_RequestStop(uint32_t app_id) {
    int32_t id = static_cast<int32_t>(app_id);
    return prv_post_service(QXSYS_SERVICE_MSG_STOP, &id, sizeof(id));
}

eQxStatus Qxsys_ServiceLauncher_RequestStopSelf() {
    int32_t id = static_cast<int32_t>(Qx_Vos_GetCurrentProcessId());
    return prv_post_service(QXSYS_SERVICE_MSG_STOP, &id, sizeof(id));
}

eQxStatus Qxsys_ServiceLauncher_IsRunning(uint32_t app_id, bool* running) {
    uint32_t type = 0;
    // Ids outside 1 to 126, other kinds of application and a null result pointer are refused
    // before the slot is touched, and *running is then left unwritten.
    if (running == nullptr || app_id == QXSYS_SERVICE_NO_APP || app_id < 1 || app_id > QXSYS_SERVICE_NO_APP ||
        Qxsys_Appmgr_GetAppType(app_id, &type) != kqx_ok || type != QXSYS_APP_TYPE_JS_SERVICE) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&s_mutex);
    *running = prv_runs(app_id);
    return kqx_ok;
}

// Answers for the process the slot held last, even after a stop, because prv_stop leaves app_id in
// place; an app_id of 0 means that nothing was started since the slot was cleared. A null app_id
// asks only whether the process is known.
eQxStatus Qxsys_ServiceLauncher_GetAppIdByProcess(uint32_t process, uint32_t* app_id) {
    tQxVosLock lock(&s_mutex);
    if (s_slot.app_id != 0 && process == s_slot.process_id) {
        if (app_id != nullptr) {
            *app_id = static_cast<uint32_t>(s_slot.app_id);
        }
        return kqx_ok;
    }
    if (app_id != nullptr) {
        *app_id = QXSYS_SERVICE_NO_APP;
    }
    return kqx_not_found;
}

// A registration from an application other than the running one is refused, so it can't redirect
// the pings.
eQxStatus Qxsys_ServiceLauncher_SetServiceQueue(uint32_t app_id, tQxVosMsgQueueHandle queue) {
    tQxVosLock lock(&s_mutex);
    if (!prv_runs(app_id)) {
        return kqx_error;
    }
    s_slot.queue = queue;
    return kqx_ok;
}

// A queue of 0 together with kqx_ok means that the service runs but hasn't registered its queue
// yet.
eQxStatus Qxsys_ServiceLauncher_GetServiceQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue) {
    tQxVosLock lock(&s_mutex);
    if (!prv_runs(app_id) || queue == nullptr) {
        return kqx_error;
    }
    *queue = s_slot.queue;
    return kqx_ok;
}

// The handle is copied under the lock and the message sent outside it, so the send doesn't hold up
// other users of the slot.
eQxStatus Qxsys_ServiceLauncher_SendToService(uint16_t subtype) {
    tQxVosMsgQueueHandle queue = 0;
    {
        tQxVosLock lock(&s_mutex);
        queue = s_slot.queue;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, subtype, Qx_Vos_GetTicksMs(), nullptr, 0);
}

// One pong clears the whole count, not just one ping: after seven unanswered ticks it goes from 7
// to 0.
eQxStatus Qxsys_ServiceLauncher_Pong(uint32_t app_id) {
    tQxVosLock lock(&s_mutex);
    if (!prv_runs(app_id)) {
        return kqx_error;
    }
    s_slot.pings = 0;
    return kqx_ok;
}

eQxStatus Qxsys_ServiceLauncher_NotifyService(uint16_t subtype) {
    int32_t id = static_cast<int32_t>(Qx_Vos_GetCurrentProcessId());
    return prv_post_service(subtype, &id, sizeof(id));
}

// Sends two 4-byte values, the caller's id and the handle. The receiver compares the first with
// the slot's application and stores the handle only if that one runs.
eQxStatus Qxsys_ServiceLauncher_RegisterServiceQueue(tQxVosMsgQueueHandle queue) {
    int32_t record[2] = {static_cast<int32_t>(Qx_Vos_GetCurrentProcessId()), static_cast<int32_t>(queue)};
    return prv_post_service(QXSYS_SERVICE_MSG_REGISTER_QUEUE, record, sizeof(record));
}

uint32_t Qxsys_ServiceLauncher_GetPingCount() {
    tQxVosLock lock(&s_mutex);
    return s_slot.pings;
}

// Without a pong, ticks 1 to 9 each send a ping, with a warning from the fourth on, and the tenth
// stops and restarts the service instead of sending. At 1000 ms a tick, that is about ten seconds
// after the start.
void Qxsys_ServiceLauncher_Ping() {
    tQxVosLock lock(&s_mutex);
    if (s_slot.running == 0) {
        return;
    }
    ++s_slot.pings;
    const uint32_t app_id = static_cast<uint32_t>(s_slot.app_id);
    if (s_slot.pings < QXSYS_SERVICE_MAX_PINGS) {
        if (s_slot.pings >= QXSYS_SERVICE_WARN_PINGS) {
            Qx_DebugLog(kQxDebugLogLevel_Debug,
                        "Js Service is not responding after %d pings, will terminate after %d pings! (app_id %u)",
                        static_cast<int>(s_slot.pings), static_cast<int>(QXSYS_SERVICE_MAX_PINGS), app_id);
        }
        // A failed send is reported, but its ping stays counted, so a service that can't be
        // reached is restarted after the same ten ticks.
        eQxStatus rc = Qx_Vos_MsgQueueSend(s_slot.queue, kqx_msg_launcher, QXSYS_SERVICE_TO_SERVICE_PING,
                                           Qx_Vos_GetTicksMs(), nullptr, 0);
        if (rc == kqx_queue_full) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "App %u has a full message queue", app_id);
            char text[160];
            snprintf(text, sizeof(text), "Js Services msg queue full, see %s for recommendations.", kQueueFullAdvice);
            prv_console(3, text);
        } else if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Can't comunicate with js service %u", app_id);
        }
        return;
    }
    // Holding the lock over stop and start keeps another thread from taking the slot in between.
    // The stop also counts the old process's exit as expected; otherwise its exit message would be
    // taken for that of the new copy or cause a second restart.
    eQxStatus stopped = Qxsys_ServiceLauncher_Stop(app_id);
    prv_record(kEventPingRestart, app_id, static_cast<uint32_t>(stopped));
    if (stopped != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error Request stop Js Service %uwith status", app_id);
        return;
    }
    if (Qxsys_ServiceLauncher_Start(app_id, nullptr, 0) != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Error restarting the js service with (app_id %u)", app_id);
    }
}

// Sorts by message type first; just kqx_msg_launcher goes on to the subtypes below. An unknown
// type is logged and dropped, whereas an unknown launcher subtype is fatal.
void Qxsys_ServiceLauncher_HandleMessage(uint16_t type, uint16_t subtype, const void* payload, uint32_t length) {
    switch (type) {
        case kqx_msg_proc_state_change: prv_process_ended(static_cast<const uint8_t*>(payload), length); return;
        case kqx_msg_cluster_storage: Qxsys_ClusterStorage_DispatchEvent(); return;
        case kqx_msg_timer:
            if (subtype == QXSYS_SERVICE_PING_TIMER) {
                // Armed before the ping is counted: if the ping restarts the service, the timer
                // messages that posts are handled later and have the last word.
                prv_arm_ping_timer();
                Qxsys_ServiceLauncher_Ping();
            }
            return;
        case kqx_msg_launcher: break;
        default:
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "Qx_JsServices_Thread received message for js service, not know mtype %hd",
                        static_cast<short>(type));
            return;
    }
    int32_t id = prv_payload_id(payload, length);
    switch (subtype) {
        case QXSYS_SERVICE_MSG_PONG: Qxsys_ServiceLauncher_Pong(static_cast<uint32_t>(id)); break;
        case QXSYS_SERVICE_MSG_TIMER_START: prv_arm_ping_timer(); break;
        case QXSYS_SERVICE_MSG_TIMER_STOP: prv_disarm_ping_timer(); break;
        case QXSYS_SERVICE_MSG_SERVICE_STOP: Qxsys_ServiceLauncher_Stop(static_cast<uint32_t>(id)); break;
        // A payload under 8 bytes leaves both values at 0 instead of being read past its end.
        case QXSYS_SERVICE_MSG_REGISTER_QUEUE: {
            int32_t record[2] = {0, 0};
            if (payload != nullptr && length >= sizeof(record)) {
                memcpy(record, payload, sizeof(record));
            }
            prv_record(kEventQueueReceived, static_cast<uint32_t>(record[0]));
            Qxsys_ServiceLauncher_SetServiceQueue(static_cast<uint32_t>(record[0]), record[1]);
            break;
        }
        // Asks the service to leave by itself, in contrast to QXSYS_SERVICE_MSG_SERVICE_STOP,
        // which kills the process and frees the slot.
        case QXSYS_SERVICE_MSG_STOP: Qxsys_ServiceLauncher_SendToService(QXSYS_SERVICE_TO_SERVICE_EXIT); break;
        default:
            // 4 and unknown subtypes are broken invariants of the senders.
            QX_FATAL_AT(kQxSource, __LINE__);
    }
}

// The order of the set-up matters: the queue comes first so that posts find it, then the wait for
// the other stages, then the services. Timer messages posted by these starts wait in the queue
// until the loop runs, when the timer exists.
void Qx_JsServices_Thread(void* arg) {
    (void)arg;
    if (Qx_JsServices_GetQueue() != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Attempting to create a queue when one is already available!");
        QX_FATAL_AT(kQxSource, __LINE__);
    }
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("service", 20, 8);
    if (queue <= 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Unable to create queue!");
        QX_FATAL_AT(kQxSource, __LINE__);
    }
    Qxsys_InitTracking_SetStage(kqx_init_stage_js_services);
    Qxsys_InitTracking_WaitAll();
    // The call sits inside the check, as do others below, so the macro has to evaluate its
    // condition in every build.
    QX_CHECK_AT(Qxsys_ServiceLauncher_StartAll() == kqx_ok, kQxSource, __LINE__);
    const tQxServiceLauncherHooks* h = prv_hooks();
    if (h != nullptr && h->register_exit_queue != nullptr) {
        QX_CHECK_AT(h->register_exit_queue(queue) == kqx_ok, kQxSource, __LINE__);
    }
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_ping_timer, queue, QXSYS_SERVICE_PING_TIMER) == kqx_ok, kQxSource, __LINE__);
    // A service started before the timer existed still gets its pings.
    {
        tQxVosLock lock(&s_mutex);
        if (s_slot.running != 0) {
            prv_arm_ping_timer();
        }
    }
    for (;;) {
        // Eight bytes hold the largest messages read here, a queue registration and a process
        // exit, each made of two 4-byte values.
        uint8_t payload[8];
        uint16_t type = 0;
        uint16_t subtype = 0;
        uint32_t time = 0;
        uint32_t length = 0;
        QX_CHECK_AT(
            Qx_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length) == kqx_ok,
            kQxSource, __LINE__);
        // A message without data goes on with a null payload, which the handlers read as zeros.
        Qxsys_ServiceLauncher_HandleMessage(type, subtype, length > 0 ? payload : nullptr, length);
    }
}
