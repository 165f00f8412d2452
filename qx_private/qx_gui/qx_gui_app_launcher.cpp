/*
 * Starts, moves and ends one application at a time, kept in a single running slot, with one more
 * request waiting in a pending record. Launch and state requests arrive through public calls,
 * while application reports, process exits and the heartbeat timer arrive as messages for
 * Qx_Gui_Launcher_ProcessEvent; both ways work on s_launcher under the "LAUNCHER" mutex. The
 * notify calls made by application threads just post to the owner queue, so they take no lock.
 * Qx_Gui_Launcher_Init has to come first, and an owner queue handle above 0 marks the launcher as
 * running. An application in the way is ended first, and the pending request starts once its slot
 * is free.
 */
#include "qx_private/qx_gui/qx_gui_app_launcher.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/vimo_stubs/qx_app_comm_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_util/qxutil_bitset.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_gui/qx_gui_app_launcher";
static constexpr uint32_t kLockMs = 10000;
// Where a take of "LAUNCHER" that outlasts kLockMs ends the process.
static constexpr uint32_t kLockLine = 70;
static constexpr uint32_t kEventCategory = 77;
static constexpr uint32_t kDevBridgeInitialized = 4;
static constexpr char kQueueFullHelpPath[] = "/kb/message-queue-full";

namespace {

// One launch request waiting for the slot. The record owns argv, a deep copy, so the code that
// drops or replaces a request must free it with prv_free_argv.
struct tQxLauncherPending {
    uint32_t app_id;
    uint32_t mode;
    uint32_t source;
    uint32_t animation;
    uint8_t active;
    // The time of the original request. It travels into the slot, so the measured launch duration
    // includes the wait for the previous application to end.
    uint32_t launch_time;
    char** argv;
};

// The launcher's whole state. While the launcher runs, the fields other than owner_queue are to be
// touched with the mutex held; the prv_ helpers expect their caller to have taken it.
struct tQxLauncherState {
    // Atomic because application threads read it in prv_post_owner without the mutex.
    std::atomic<tQxVosMsgQueueHandle> owner_queue{0};
    tQxVosMutex mutex;
    // True from the creating state to the terminated state. Both changes are checked, so two
    // overlapping application lives end in a fatal error.
    bool launching;
    tQxVosTimerHandle heartbeat;
    tQxLauncherSlot running;
    tQxLauncherPending pending;
    // The application whose end was requested while it was still being created, or 0. Valid ids
    // start at 1, so 0 is free to mean none.
    uint32_t deferred;
    tQxVosMsgQueueHandle switcher_queue;
    bool stopped;
    uint32_t termination_ms;
    uint32_t launch_ms;
    // Launches by UUID counted since rate_start, in RTC seconds; used to limit them in
    // Qx_Gui_Launcher_LaunchAppByUuid.
    uint32_t rate_count;
    uint32_t rate_start;
    // Exit reports still due from application threads that were ended before
    // they returned, by process id: they must not end the next instance.
    uint8_t late_exits[QX_LAUNCHER_NO_APP + 1];
    // The running application was asked to stop and its thread has not ended
    // yet: the slot stays taken until its exit report, so that a relaunch
    // waits in the pending slot and never runs beside it.
    bool awaiting_exit;
};

tQxLauncherState s_launcher;
// A copy of the foreground id for readers that must not wait for the mutex. prv_publish_foreground
// keeps it in step with the slot.
std::atomic<uint32_t> s_foreground_app{QX_LAUNCHER_NO_APP};
std::atomic<uint32_t> s_last_reason{0};
char s_help_base[96] = QX_LAUNCHER_DEFAULT_HELP_ADDRESS;

bool prv_initialised() { return s_launcher.owner_queue.load() > 0; }
bool prv_valid_id(uint32_t app_id) { return app_id >= 1 && app_id <= 126; }

void prv_assert(uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_Launcher_ProcessEvent), kQxSource, line, func, expr);
}

// To be called after a change of the slot's state, id or active flag; otherwise
// Qx_Gui_Launcher_GetForegroundAppIdNoLock goes on returning the old application.
void prv_publish_foreground() {
    const tQxLauncherSlot& slot = s_launcher.running;
    s_foreground_app.store(slot.active != 0 && slot.state == kqx_app_state_foreground ? slot.app_id
                                                                                      : QX_LAUNCHER_NO_APP);
}

// Copies the list and each string, so the caller may free its own at once. Null stays null.
char** prv_copy_argv(char** argv) {
    if (argv == nullptr) {
        return nullptr;
    }
    size_t count = 0;
    while (argv[count] != nullptr) {
        ++count;
    }
    // The extra zeroed entry is the null terminator: two arguments take three pointers.
    // prv_free_argv walks until it finds it.
    char** copy = static_cast<char**>(calloc(count + 1, sizeof(char*)));
    QX_CHECK_AT(copy != nullptr, kQxSource, 103);
    for (size_t i = 0; i < count; ++i) {
        copy[i] = strdup(argv[i]);
        QX_CHECK_AT(copy[i] != nullptr, kQxSource, 106);
    }
    return copy;
}

void prv_free_argv(char** argv) {
    if (argv == nullptr) {
        return;
    }
    for (size_t i = 0; argv[i] != nullptr; ++i) {
        free(argv[i]);
    }
    free(argv);
}

std::atomic<tQxLauncherInstalledFn> s_installed_check{nullptr};

bool prv_installed(uint32_t app_id) { return Qx_Gui_Launcher_IsInstalled(app_id); }

// The handle is cached once it is found. Until the switcher has a queue, each call asks again, and
// callers skip their message when the result is not above 0.
tQxVosMsgQueueHandle prv_switcher_queue() {
    if (s_launcher.switcher_queue <= 0) {
        tQxVosMsgQueueHandle queue = 0;
        if (Switcher_GetAppQueue(&queue) == kqx_ok) {
            s_launcher.switcher_queue = queue;
        }
    }
    return s_launcher.switcher_queue;
}

void prv_post_switcher_close() {
    const tQxVosMsgQueueHandle queue = prv_switcher_queue();
    if (queue > 0) {
        // The switcher must get this message, so a failed send is fatal here, unlike the sends to
        // an application's own queue.
        QX_CHECK_AT(Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, kqx_launcher_msg_close, Qx_Vos_GetTicksMs(), nullptr,
                                        0) == kqx_ok,
                    kQxSource, 140);
    }
}

eQxStatus prv_post_owner(uint16_t subtype, const void* payload, uint32_t size) {
    return Qx_Vos_MsgQueueSend(s_launcher.owner_queue.load(), kqx_msg_launcher, subtype, Qx_Vos_GetTicksMs(), payload,
                               size);
}

// Writes two event records for one activity: the full UUID first, then a 10-byte summary. Kind 0
// is a finished creation and kind 2 an end; their summaries are recorded as types 3 and 4.
void prv_log_activity(uint32_t kind, uint32_t app_id, uint32_t duration, uint8_t reason, uint8_t source) {
    uint8_t uuid[16];
    if (Qxsys_Appmgr_GetAppUuidByIndex(app_id, uuid) != kqx_ok) {
        prv_assert(158, "LogActivity", "false");
        return;
    }
    (void)Qxsys_EventLog_Record(nullptr, kEventCategory, kind, uuid, sizeof(uuid));
    uint8_t info[10] = {};
    uint32_t uuid_id = 0;
    memcpy(&uuid_id, uuid, sizeof(uuid_id));
    // Bytes 0 to 3 hold the first four UUID bytes and 4 to 7 the duration in milliseconds. Bytes 8
    // and 9 hold the reason and the source for an end, and stay 0 for a creation.
    memcpy(info, &uuid_id, 4);
    memcpy(info + 4, &duration, 4);
    if (kind == 2) {
        info[8] = reason;
        info[9] = source;
    }
    (void)Qxsys_EventLog_Record(nullptr, kEventCategory, kind == 0 ? 3 : 4, info, sizeof(info));
}

void prv_console_message(const char* text) {
    int32_t state = 0;
    if (Qx_GuiTools_DevBridgeGetState(&state) != kqx_ok || state != static_cast<int32_t>(kDevBridgeInitialized)) {
        return;
    }
    (void)Qx_GuiTools_DevBridgeConsole(1, 3, text);
}

// Sends a message without payload to the running application and returns the send status, so that
// callers change the slot's state only when the message was really queued.
eQxStatus prv_send_app(uint16_t subtype) {
    tQxLauncherSlot& slot = s_launcher.running;
    const eQxStatus status = Qx_Vos_MsgQueueSend(static_cast<tQxVosMsgQueueHandle>(slot.queue), kqx_msg_launcher,
                                                 subtype, Qx_Vos_GetTicksMs(), nullptr, 0);
    // A full queue is reported but does not end the application. If it never catches up, the
    // rising heartbeat count does.
    if (status == kqx_queue_full) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "App %u has a full message queue", slot.app_id);
        char text[200];
        snprintf(text, sizeof(text), "App msg queue full, see %s%s for recommendations.", s_help_base,
                 kQueueFullHelpPath);
        prv_console_message(text);
    } else if (status == kqx_invalid_param) {
        // The application's queue is gone: it can only be ended.
        const uint32_t payload[2] = {slot.app_id, kqx_term_reason_requested};
        (void)prv_post_owner(kqx_launcher_msg_terminate, payload, sizeof(payload));
    }
    return status;
}

// The one place that announces a state. The new value is stored and published first, then the
// switcher, the application, the communication layer and the tools are told, and the launching
// flag comes last. Setting the current state again does nothing, so no announcement goes out
// twice.
void prv_set_state(uint32_t state) {
    tQxLauncherSlot& slot = s_launcher.running;
    if (slot.state == state) {
        return;
    }
    slot.state = state;
    prv_publish_foreground();
    // The last word has two meanings: the termination reason for the terminating state, and the
    // launch source for the others.
    const tQxLauncherStateMsg broadcast = {slot.app_id, state, slot.animation,
                                           state == kqx_app_state_terminating ? slot.reason : slot.source};
    const tQxVosMsgQueueHandle switcher = prv_switcher_queue();
    if (switcher > 0) {
        QX_CHECK_AT(Qx_Vos_MsgQueueSend(switcher, kqx_msg_launcher, kqx_launcher_msg_state, Qx_Vos_GetTicksMs(),
                                        &broadcast, sizeof(broadcast)) == kqx_ok,
                    kQxSource, 214);
    }
    // The queue is 0 until prv_created stores it, so the application is not sent its own creating
    // state.
    if (slot.queue > 0) {
        const tQxLauncherStateMsg own = {0, state, 0, 0};
        (void)Qx_Vos_MsgQueueSend(static_cast<tQxVosMsgQueueHandle>(slot.queue), kqx_msg_launcher,
                                  kqx_launcher_msg_state, Qx_Vos_GetTicksMs(), &own, sizeof(own));
    }
    if (state == kqx_app_state_background || state == kqx_app_state_terminated) {
        (void)Qx_AppComm_NotifyAppStopped(slot.app_id);
    }
    const tQxLauncherStateMsg status = {slot.app_id, state, 0, 0};
    (void)Qx_GuiTools_NotifyAppStatus(&status);
    if (state == kqx_app_state_creating) {
        QX_CHECK_AT(!s_launcher.launching, kQxSource, 229);
        s_launcher.launching = true;
    } else if (state == kqx_app_state_terminated) {
        // When the application started as the first one ends, the launcher stops as well. The stop
        // is posted, so it is handled after this termination is complete.
        if (slot.source == kqx_launch_source_first_app) {
            (void)prv_post_owner(kqx_launcher_msg_stop, nullptr, 0);
        }
        QX_CHECK_AT(s_launcher.launching, kQxSource, 236);
        s_launcher.launching = false;
        // A stop that found an application running could not close the switcher yet; this is where
        // it is made up for.
        if (s_launcher.stopped) {
            prv_post_switcher_close();
        }
    }
}

// Asks the running application to move and, once the message is queued, enters
// the state of the move; the status of sending.
eQxStatus prv_move_app(uint16_t subtype, uint32_t state) {
    const eQxStatus status = prv_send_app(subtype);
    if (status == kqx_ok) {
        prv_set_state(state);
    }
    return status;
}

// Names just the abnormal ends. For a requested or ordinary exit it returns null, and
// prv_report_reason then prints nothing.
const char* prv_reason_text(uint32_t reason) {
    switch (reason) {
        case kqx_term_reason_unresponsive: return "Unresponsive";
        case kqx_term_reason_memory_fault: return "Memory fault (stack overflow?)";
        case kqx_term_reason_bad_syscall: return "Bad syscall";
        case kqx_term_reason_unknown: return "Unknown error";
        default: return nullptr;
    }
}

void prv_report_reason(const tQxLauncherSlot& slot, uint32_t reason) {
    const char* text = prv_reason_text(reason);
    if (text != nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "Terminating app_id %u: %s", slot.app_id, text);
        char line[64];
        snprintf(line, sizeof(line), "Terminating app: %s", text);
        prv_console_message(line);
    }
}

// exited: the application's thread has returned (its exit report came).
void prv_terminate_slot(uint32_t reason, bool exited) {
    // A living process that has not exited is told to stop, and the slot stays taken. Its later
    // exit report comes back here with exited set and frees the slot. A process that exited
    // unasked, or is dead with its report still under way, frees the slot in one pass.
    tQxLauncherSlot& slot = s_launcher.running;
    if (slot.state == kqx_app_state_terminated) {
        return;
    }
    if (s_launcher.awaiting_exit) {
        if (!exited) {
            return;  // already stopping: its exit ends the slot
        }
        // The reason for the stop outlives the exit status: an application stopped as unresponsive
        // is still recorded so, even if its thread then returns status 10.
        reason = slot.reason;
    }
    slot.reason = reason;
    s_last_reason.store(reason);
    if (!exited && Qxsys_ProcessMgr_IsAlive(slot.process_id)) {
        // The kill interrupts the application's script and returns at once; the
        // application is told to close itself and its exit report ends the slot.
        s_launcher.awaiting_exit = true;
        QX_CHECK_AT(Qxsys_ProcessMgr_KillProcess(slot.process_id) == kqx_ok, kQxSource, 273);
        (void)Qx_Gui_App_Abandon(slot.app_id);
        if (slot.state != kqx_app_state_terminating) {
            // An earlier orderly request has already set the time. Keeping it makes the duration
            // count from the first request.
            if (slot.termination_time == 0) {
                slot.termination_time = Qx_Vos_GetTimeMs();
            }
            prv_set_state(kqx_app_state_terminating);
        }
        prv_report_reason(slot, reason);
        return;
    }
    // In this case the reason was already printed when the stop was requested, so it is not
    // printed again below.
    const bool reported = s_launcher.awaiting_exit;
    s_launcher.awaiting_exit = false;
    bool is_js = false;
    if (Qxsys_Appmgr_IsJsApp(slot.app_id, &is_js) == kqx_ok && is_js) {
        (void)Qx_GuiTools_DevBridgeLifecycle(slot.app_id, 2);
    }
    // This must come before the slot is emptied, since the announcements read its id, queue and
    // source.
    prv_set_state(kqx_app_state_terminated);
    if (!exited) {
        // The thread has ended but its exit report is still on its way: it
        // belongs to this instance only.
        QX_CHECK_AT(Qxsys_ProcessMgr_KillProcess(slot.process_id) == kqx_ok, kQxSource, 273);
        // The array is indexed by process id, hence the bound. If process 5 is released here
        // before its report arrives, late_exits[5] becomes 1 and prv_process_exit swallows the
        // next report of process 5.
        if (slot.process_id <= QX_LAUNCHER_NO_APP) {
            ++s_launcher.late_exits[slot.process_id];
        }
    }
    QX_CHECK_AT(Qxsys_ProcessMgr_ReleaseProcess(slot.process_id) == kqx_ok, kQxSource, 274);
    if (!reported) {
        prv_report_reason(slot, reason);
    }
    s_launcher.termination_ms = Qx_Vos_GetTimeMs() - slot.termination_time;
    prv_log_activity(2, slot.app_id, s_launcher.termination_ms, static_cast<uint8_t>(reason),
                     static_cast<uint8_t>(slot.source));
    // An application asked to end while being created can end before it reports
    // its context (a package removed under it): its deferred termination ends
    // with it, or the next application's would be taken for a second one.
    if (s_launcher.deferred == slot.app_id) {
        s_launcher.deferred = 0;
    }
    // The slot becomes free only here, after the log entry and the announcements have used it.
    // prv_serve_pending, which the callers run afterwards, waits for active to be 0.
    slot.app_id = QX_LAUNCHER_NO_APP;
    slot.active = 0;
    prv_publish_foreground();
}

// The orderly end, in contrast to prv_terminate_slot. It puts the application into the terminating
// state; the heartbeat then repeats the close message until the exit report arrives or the missed
// count forces the end.
void prv_begin_termination(uint32_t app_id, uint32_t time, uint32_t reason) {
    if (!prv_valid_id(app_id)) {
        return;
    }
    tQxLauncherSlot& slot = s_launcher.running;
    if (slot.active != 0 && slot.app_id == app_id) {
        slot.reason = reason;
        // This range relies on the order of the state values: backgrounding, background,
        // foregrounding and foreground must stay together.
        if (slot.state >= kqx_app_state_backgrounding && slot.state <= kqx_app_state_foreground) {
            slot.termination_time = time;
            prv_set_state(kqx_app_state_terminating);
        } else if (slot.state == kqx_app_state_creating) {
            // An application being created has not reported its queue yet, so it cannot be told to
            // close. The wish is noted, and prv_created carries it out.
            QX_CHECK_AT(s_launcher.deferred == 0 || s_launcher.deferred == app_id, kQxSource, 312);
            s_launcher.deferred = app_id;
            slot.termination_time = time;
        }
        return;
    }
    // Reached when the id is not the running one. A relaunch waiting behind its own running
    // instance is therefore kept, while a waiting request for another application is cancelled
    // along with its arguments.
    tQxLauncherPending& pending = s_launcher.pending;
    if (pending.active != 0 && pending.app_id == app_id) {
        prv_free_argv(pending.argv);
        pending = {};
    }
}

// Starts the process for a slot that prv_launch has already filled. On failure the slot is emptied
// again, so the next launch finds it free.
eQxStatus prv_create_process(uint32_t app_id, char** argv) {
    tQxLauncherSlot& slot = s_launcher.running;
    const uint32_t started = Qx_Vos_GetTimeMs();
    uint16_t pid = 0;
    const eQxStatus status = Qxsys_ProcessMgr_CreateProcess(app_id, QX_PROCESS_KIND_GUI_APP, argv, &pid);
    slot.process_id = pid;
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Launcher: Process creation of app_id %u took %ums. Status:%d.", app_id,
                Qx_Vos_GetTimeMs() - started, static_cast<int>(status));
    if (status == kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Sending app launch notification for app_id %u", app_id);
        (void)Qx_AppComm_NotifyAppStarted(app_id);
        prv_set_state(kqx_app_state_creating);
        return kqx_ok;
    }
    prv_assert(341, "LaunchApp", "false && kqx_app_state_creation_failed");
    // The creating state was never entered, so launching is still false and the terminated step
    // that would clear it is not needed.
    prv_set_state(kqx_app_state_creation_failed);
    slot.app_id = QX_LAUNCHER_NO_APP;
    slot.active = 0;
    prv_publish_foreground();
    return status;
}

eQxStatus prv_launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t launch_time, uint32_t animation,
                     char** argv);

constexpr uint32_t QX_LAUNCHER_DAMAGED_NAME_SIZE = 127;  // an asset path and its terminator

eQxStatus prv_queue_pending(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t launch_time, uint32_t animation,
                            char** argv) {
    tQxLauncherPending& pending = s_launcher.pending;
    if (pending.active != 0) {
        // A request from the switcher never displaces one that already waits, yet the answer is
        // the same kqx_pending. Requests from other sources replace it.
        if (source == kqx_launch_source_switcher) {
            return kqx_pending;
        }
        // The waiting application can be removed before its turn (a console removal
        // beside a control-client launch); serving would drop it, so a new request
        // simply takes its place.
        if (!prv_installed(pending.app_id)) {
            prv_assert(362, "LaunchApp", "waiting application no longer installed");
        } else if (pending.app_id != app_id) {
            prv_assert(364, "LaunchApp", "pending->app_id == app_id");
        }
        // The old arguments belong to the record about to be overwritten and would leak otherwise.
        prv_free_argv(pending.argv);
    }
    pending = {app_id, mode, source, animation, 1, launch_time, prv_copy_argv(argv)};
    return kqx_pending;
}

// Decides what a launch means now: a free slot starts a process, a slot taken by another or by a
// terminating application queues the request, and the same application is moved or restarted by
// its state and mode (1 asks for the background). kqx_pending does not by itself end another
// running application; the caller has to request that.
eQxStatus prv_launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t launch_time, uint32_t animation,
                     char** argv) {
    if (!prv_valid_id(app_id)) {
        return kqx_invalid_param;
    }
    if (s_launcher.stopped) {
        return kqx_not_available;
    }
    // Files changed by hand since the install would run as some other program;
    // the application stays (with its data) until an install writes them anew.
    // A mark ending in "/" names a folder that went as a whole.
    char damaged[QX_LAUNCHER_DAMAGED_NAME_SIZE];
    // Checked before the slot or the pending record is touched, so a refused launch disturbs
    // neither.
    if (Qxsys_Appmgr_GetDamagedFile(app_id, damaged, sizeof(damaged))) {
        const size_t length = strlen(damaged);
        if (length > 0 && damaged[length - 1] == '/') {
            Qx_DebugLog(kQxDebugLogLevel_Error, "App %u will not start: %s is gone; install the application again",
                        app_id, damaged);
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Error,
                        "App %u will not start: its file %s is not the one installed; install the application again",
                        app_id, damaged);
        }
        return kqx_error;
    }
    tQxLauncherSlot& slot = s_launcher.running;
    // The same id also has to wait while it is terminating, because the old instance still owns
    // the slot.
    if (slot.active != 0 && (slot.app_id != app_id || slot.state == kqx_app_state_terminating)) {
        return prv_queue_pending(app_id, mode, source, launch_time, animation, argv);
    }
    if (slot.active == 0) {
        // Clearing the slot drops the queue, window, heartbeat, paint and always-on tick values of
        // the previous application. A termination_time of 0 then means that no end has been
        // requested.
        slot = {};
        slot.app_id = app_id;
        slot.state = kqx_app_state_idle;
        slot.source = source;
        slot.reason = kqx_term_reason_requested;
        slot.active = 1;
        slot.launch_time = launch_time;
        slot.mode = mode;
        slot.animation = animation;
        // A launch from another source that takes a free slot gives launches by UUID a fresh
        // allowance.
        if (source != kqx_launch_source_uuid) {
            s_launcher.rate_count = 0;
            s_launcher.rate_start = Qx_Vos_GetRtcSeconds(nullptr);
        }
        return prv_create_process(app_id, argv);
    }
    switch (slot.state) {
        case kqx_app_state_idle:
            slot.mode = mode;
            slot.animation = animation;
            return prv_create_process(app_id, argv);
        case kqx_app_state_creating:
            Qx_DebugLog(kQxDebugLogLevel_Info, "Launcher: Already launching app (app_id %u) with animation %u'\r\n",
                        app_id, animation);
            // No second process is started. prv_created reads the mode when the application
            // reports, so the latest request decides whether it goes to the front or the
            // background.
            slot.mode = mode;
            slot.animation = animation;
            return kqx_ok;
        case kqx_app_state_backgrounding:
        case kqx_app_state_background:
            if (mode == 1) {
                Qx_DebugLog(kQxDebugLogLevel_Info,
                            "Launcher: Relaunch background app (app_id %u) with animation %u'\r\n", app_id, animation);
                // A relaunch is an end followed by a launch. The slot is terminating after this
                // call, so the nested prv_launch takes the queueing branch and goes no deeper.
                prv_begin_termination(app_id, Qx_Vos_GetTimeMs(), kqx_term_reason_requested);
                return prv_launch(app_id, mode, source, launch_time, animation, argv);
            }
            Qx_DebugLog(kQxDebugLogLevel_Info,
                        "Launcher: Foregrounding background app (app_id %u) with animation %u'\r\n", app_id, animation);
            return prv_move_app(kqx_launcher_msg_to_foreground, kqx_app_state_foregrounding);
        case kqx_app_state_foregrounding:
        case kqx_app_state_foreground:
            // For an application in front or on its way there, mode 1 sends it to the background
            // and mode 0 restarts it.
            if (mode == 1) {
                Qx_DebugLog(kQxDebugLogLevel_Info,
                            "Launcher: Backgrounding foregrounding app (app_id %u) with animation %u'\r\n", app_id,
                            animation);
                return prv_move_app(kqx_launcher_msg_to_background, kqx_app_state_backgrounding);
            }
            Qx_DebugLog(kQxDebugLogLevel_Info, "Launcher: Relaunch foreground app (app_id %u) with animation %u'\r\n",
                        app_id, animation);
            prv_begin_termination(app_id, Qx_Vos_GetTimeMs(), kqx_term_reason_requested);
            return prv_launch(app_id, mode, source, launch_time, animation, argv);
        default: QX_FATAL_AT(kQxSource, 446);
    }
}

void prv_serve_pending() {
    // Starts the waiting request if the slot is free; otherwise it does nothing, so it may be
    // called after any event.
    tQxLauncherPending& pending = s_launcher.pending;
    if (s_launcher.running.active != 0 || pending.active == 0) {
        return;
    }
    const tQxLauncherPending request = pending;
    // Cleared before the launch, so a request that fails is dropped and not tried again at each
    // event. The local copy keeps the arguments until they are freed below.
    pending = {};
    if (prv_installed(request.app_id)) {
        (void)prv_launch(request.app_id, request.mode, request.source, request.launch_time, request.animation,
                         request.argv);
    }
    prv_free_argv(request.argv);
}

// Translates the exit status of a process that ended unasked. Values other than 10, 11 and 12,
// including 0, count as an ordinary exit.
uint32_t prv_reason_for_exit(uint32_t status) {
    switch (status) {
        case 10: return kqx_term_reason_bad_syscall;
        case 11: return kqx_term_reason_requested;
        case 12: return kqx_term_reason_memory_fault;
        default: return kqx_term_reason_exited;
    }
}

// The running application named by a message from it; null (reported) when the
// id is not the running one.
tQxLauncherSlot* prv_running_for(const void* payload) {
    // A null payload leaves the id at 0, which the check below rejects. Handlers that get a slot
    // back may therefore read the payload.
    uint32_t app_id = 0;
    if (payload != nullptr) {
        memcpy(&app_id, payload, sizeof(app_id));
    }
    tQxLauncherSlot& slot = s_launcher.running;
    // Ids 112 to 126 can pass prv_valid_id but are refused as senders of these reports.
    if (!prv_valid_id(app_id) || app_id >= 112) {
        prv_assert(488, "GetRunningAppSlot", "0");
        prv_assert(489, "Qx_Gui_Launcher_ProcessEvent", "false");
        return nullptr;
    }
    if (slot.active == 0 || slot.app_id != app_id) {
        prv_assert(493, "Qx_Gui_Launcher_ProcessEvent", "false");
        return nullptr;
    }
    return &slot;
}

// Takes over the window and queue of an application that has finished creating, then sends it on
// its way: to its deferred end, the background or the foreground.
void prv_created(tQxLauncherSlot* slot, const void* payload) {
    if (slot->state != kqx_app_state_creating) {
        prv_assert(501, "Qx_Gui_Launcher_ProcessEvent", "false");
        return;
    }
    tQxLauncherCreatedMsg created;
    memcpy(&created, payload, sizeof(created));
    slot->window = created.window;
    slot->queue = created.queue;
    // The count has risen since the process was started, as the heartbeat counts in the creating
    // state too. The application begins with a clean count.
    slot->missed_heartbeats = 0;
    slot->reprieve_used = 0;
    s_launcher.launch_ms = Qx_Vos_GetTimeMs() - slot->launch_time;
    prv_log_activity(0, slot->app_id, s_launcher.launch_ms, 0, 0);
    if (s_launcher.deferred != 0) {
        s_launcher.deferred = 0;
        // Set directly, so nobody is told of a foreground that never happens. Leaving it at
        // creating would make prv_begin_termination defer the end again.
        slot->state = kqx_app_state_foreground;
        prv_publish_foreground();
        // The time noted when the end was requested is handed on, so the wait for creation counts
        // towards the termination duration.
        prv_begin_termination(slot->app_id, slot->termination_time, kqx_term_reason_requested);
    } else if (slot->mode == 1) {
        (void)prv_move_app(kqx_launcher_msg_to_background, kqx_app_state_backgrounding);
    } else {
        (void)prv_move_app(kqx_launcher_msg_to_foreground, kqx_app_state_foregrounding);
    }
}

eQxStatus prv_launcher_message(uint16_t subtype, const void* payload) {
    tQxLauncherSlot& running = s_launcher.running;
    switch (subtype) {
        case kqx_launcher_msg_app_exited:
        case kqx_launcher_msg_app_created:
        case kqx_launcher_msg_foreground_done:
        case kqx_launcher_msg_background_done:
        case kqx_launcher_msg_alive:
        case kqx_launcher_msg_first_paint: {
            tQxLauncherSlot* slot = prv_running_for(payload);
            if (slot == nullptr) {
                return kqx_msg_handled;
            }
            if (subtype == kqx_launcher_msg_app_exited) {
                // The report itself changes nothing. The slot ends with the process exit message,
                // which proves that the thread has returned.
                QX_CHECK_AT(slot->state == kqx_app_state_terminating, kQxSource, 540);
            } else if (subtype == kqx_launcher_msg_app_created) {
                prv_created(slot, payload);
            } else if (subtype == kqx_launcher_msg_foreground_done) {
                if (slot->state == kqx_app_state_foregrounding) {
                    prv_set_state(kqx_app_state_foreground);
                }
                // Tested apart from the change above because the heartbeat repeats the request to
                // an application already in front, and its answer has to reset the count too. An
                // answer for the other direction is ignored.
                if (slot->state == kqx_app_state_foregrounding || slot->state == kqx_app_state_foreground) {
                    slot->missed_heartbeats = 0;
                    slot->reprieve_used = 0;
                }
            } else if (subtype == kqx_launcher_msg_background_done) {
                if (slot->state == kqx_app_state_backgrounding) {
                    prv_set_state(kqx_app_state_background);
                }
                if (slot->state == kqx_app_state_backgrounding || slot->state == kqx_app_state_background) {
                    slot->missed_heartbeats = 0;
                    slot->reprieve_used = 0;
                }
            } else if (subtype == kqx_launcher_msg_alive) {
                // An alive message buys one fresh count. The next one has no effect until a
                // foreground or background answer clears the flag, so a busy application can delay
                // its forced end but not put it off for good.
                if (slot->reprieve_used == 0) {
                    slot->missed_heartbeats = 0;
                    slot->reprieve_used = 1;
                }
                return kqx_msg_not_handled;
            } else {
                slot->first_frame_painted = 1;
            }
            return kqx_msg_handled;
        }
        case kqx_launcher_msg_stop:
            // From here on prv_launch refuses requests. A running application is ended first, and
            // prv_set_state closes the switcher when it is gone; without one the switcher is
            // closed at once.
            s_launcher.stopped = true;
            if (running.active != 0 && running.state != kqx_app_state_idle &&
                running.state != kqx_app_state_terminated) {
                prv_begin_termination(running.app_id, Qx_Vos_GetTimeMs(), kqx_term_reason_requested);
            } else {
                prv_post_switcher_close();
            }
            return kqx_nothing_there;
        case kqx_launcher_msg_terminate: {
            // Word 0 is the application id and word 1 the reason. Without a payload the id is 0,
            // which prv_begin_termination ignores.
            uint32_t words[2] = {};
            if (payload != nullptr) {
                memcpy(words, payload, sizeof(words));
            }
            prv_begin_termination(words[0], Qx_Vos_GetTimeMs(), words[1]);
            return kqx_msg_handled;
        }
        default: return kqx_msg_not_handled;
    }
}

eQxStatus prv_heartbeat() {
    // Armed again before anything else, so the early returns below cannot stop the beat.
    QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_launcher.heartbeat, QX_LAUNCHER_HEARTBEAT_MS) == kqx_ok, kQxSource, 596);
    tQxLauncherSlot& slot = s_launcher.running;
    // The stop has already been sent, and just the exit report can finish it, so there is nothing
    // to count.
    if (slot.active == 0 || s_launcher.awaiting_exit) {
        return kqx_msg_handled;
    }
    // Each beat counts as missed until an answer clears it. An application in creation is sent
    // nothing but is counted as well, so one that never reports is ended as unresponsive.
    ++slot.missed_heartbeats;
    if (slot.missed_heartbeats >= QX_LAUNCHER_MAX_MISSED) {
        prv_terminate_slot(kqx_term_reason_unresponsive, false);
        return kqx_msg_handled;
    }
    // From the fourth missed beat on each one is reported, ahead of the limit that ends the
    // application.
    if (slot.missed_heartbeats >= 4) {
        prv_assert(607, "HandleTimeouts", "false");
    }
    // The heartbeat has no message of its own: it repeats the request for the current state, and
    // the answer to that request resets the count.
    switch (slot.state) {
        case kqx_app_state_backgrounding:
        case kqx_app_state_background: (void)prv_send_app(kqx_launcher_msg_to_background); break;
        case kqx_app_state_foregrounding:
        case kqx_app_state_foreground: (void)prv_send_app(kqx_launcher_msg_to_foreground); break;
        case kqx_app_state_terminating: (void)prv_send_app(kqx_launcher_msg_close); break;
        default: break;
    }
    return kqx_msg_handled;
}

eQxStatus prv_process_exit(uint16_t subtype, const void* payload) {
    if (subtype != QX_PROCESS_STATE_EXIT) {
        prv_assert(629, "Qx_Gui_Launcher_ProcessEvent", "kqx_proc_state_change_exit == subtype");
    }
    uint32_t words[2] = {};
    if (payload != nullptr) {
        memcpy(words, payload, sizeof(words));
    }
    // The process id is in the low 16 bits of word 0, and word 1 is the exit status.
    const uint16_t pid = static_cast<uint16_t>(words[0] & 0xFFFF);
    // With late_exits[5] at 1, this report of process 5 belongs to the earlier instance. It is
    // consumed before the slot is compared, since a new application may be running under the same
    // process id.
    if (pid <= QX_LAUNCHER_NO_APP && s_launcher.late_exits[pid] != 0) {
        // The thread of an instance ended earlier has returned at last.
        --s_launcher.late_exits[pid];
        return kqx_msg_handled;
    }
    tQxLauncherSlot& slot = s_launcher.running;
    uint32_t service = 0;
    if (slot.active != 0 && slot.process_id == pid) {
        prv_terminate_slot(prv_reason_for_exit(words[1]), true);
    } else if (Qxsys_ServiceLauncher_GetAppIdByProcess(pid, &service) == kqx_ok) {
        // The JavaScript service's processes are the service supervisor's.
    } else {
        prv_assert(645, "Qx_Gui_Launcher_ProcessEvent", "false");
    }
    return kqx_msg_handled;
}

}  // namespace

// A registered check replaces the application manager's list entirely. Without one, ids from 128
// on are turned away first because the set has 128 bits.
bool Qx_Gui_Launcher_IsInstalled(uint32_t app_id) {
    const tQxLauncherInstalledFn check = s_installed_check.load();
    if (check != nullptr) {
        return check(app_id);
    }
    if (app_id >= 128) {
        return false;
    }
    tQxBitset128 installed = {};
    return Qxsys_Appmgr_GetInstalledSet(&installed) == kqx_ok && Qxutil_Bitset128_Test(&installed, app_id);
}

void Qx_Gui_Launcher_SetInstalledCheck(tQxLauncherInstalledFn check) { s_installed_check.store(check); }

// ---- life of the launcher ----

eQxStatus Qx_Gui_Launcher_Init(tQxVosMsgQueueHandle owner_queue) {
    // A second start without Qx_Gui_Launcher_Deinit in between is fatal, as is an invalid queue.
    QX_CHECK_AT(!prv_initialised() && owner_queue > 0, kQxSource, 655);
    s_launcher.launching = false;
    s_launcher.running = {};
    s_launcher.running.app_id = QX_LAUNCHER_NO_APP;
    s_launcher.pending = {};
    s_launcher.deferred = 0;
    s_launcher.switcher_queue = 0;
    s_launcher.stopped = false;
    s_launcher.termination_ms = 0;
    s_launcher.launch_ms = 0;
    s_launcher.rate_count = 0;
    s_launcher.rate_start = 0;
    memset(s_launcher.late_exits, 0, sizeof(s_launcher.late_exits));
    s_launcher.awaiting_exit = false;
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_launcher.mutex, "LAUNCHER") == kqx_ok, kQxSource, 668);
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_launcher.heartbeat, owner_queue, QX_LAUNCHER_TIMER_HEARTBEAT) == kqx_ok,
                kQxSource, 670);
    QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_launcher.heartbeat, QX_LAUNCHER_HEARTBEAT_MS) == kqx_ok, kQxSource, 672);
    // Process exits now reach the same queue as the application messages and the heartbeat, so one
    // thread can feed them to Qx_Gui_Launcher_ProcessEvent.
    QX_CHECK_AT(Qxsys_ProcessMgr_RegisterExitQueue(owner_queue) == kqx_ok, kQxSource, 673);
    s_foreground_app.store(QX_LAUNCHER_NO_APP);
    // Stored last because a positive handle is what other threads test. Once they see it, the
    // mutex, the timer and the cleared slot exist.
    s_launcher.owner_queue.store(owner_queue);
    return kqx_ok;
}

void Qx_Gui_Launcher_Deinit() {
    if (!prv_initialised()) {
        return;
    }
    // Taken away first, so new calls are refused before the timer and the mutex are deleted. The
    // old value is still needed to unregister the queue.
    const tQxVosMsgQueueHandle owner = s_launcher.owner_queue.exchange(0);
    QX_CHECK_AT(Qx_Vos_TimerDelete(s_launcher.heartbeat) == kqx_ok, kQxSource, 684);
    QX_CHECK_AT(Qxsys_ProcessMgr_UnregisterExitQueue(owner) == kqx_ok, kQxSource, 685);
    QX_CHECK_AT(Qx_Vos_MutexDelete(&s_launcher.mutex) == kqx_ok, kQxSource, 686);
    prv_free_argv(s_launcher.pending.argv);
    s_launcher.pending = {};
    s_launcher.running = {};
    s_launcher.running.app_id = QX_LAUNCHER_NO_APP;
    s_foreground_app.store(QX_LAUNCHER_NO_APP);
}

eQxStatus Qx_Gui_Launcher_ProcessEvent(uint16_t type, uint16_t subtype, const void* payload) {
    QX_CHECK_AT(prv_initialised(), kQxSource, 695);
    // Held until the function returns, so the event and the pending launch after it form one step
    // for other threads.
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    eQxStatus result = kqx_msg_not_handled;
    if (type == kqx_msg_proc_state_change) {
        result = prv_process_exit(subtype, payload);
    } else if (type == kqx_msg_timer) {
        if (subtype == QX_LAUNCHER_TIMER_HEARTBEAT) {
            result = prv_heartbeat();
        }
    } else if (type == kqx_msg_launcher) {
        result = prv_launcher_message(subtype, payload);
    }
    // Tried after each event, whatever its type, because a number of them can free the slot.
    prv_serve_pending();
    return result;
}

// ---- public operations ----

eQxStatus Qx_Gui_Launcher_Launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t animation, char** argv) {
    if (!prv_valid_id(app_id) || mode > 1) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    // kqx_pending means that the request waits for the running application, which this call does
    // not end unless it is a restart of the same one.
    return prv_launch(app_id, mode, source, Qx_Vos_GetTimeMs(), animation, argv);
}

// Launches at once or queues the request and asks the running application to leave. A launch that
// was not queued gives kqx_wm_hidden whatever prv_launch returned; a queued one gives the status
// of the posted termination request.
eQxStatus Qx_Gui_Launcher_LaunchAppByUuid(const uint8_t* uuid, char** argv, uint8_t allow_self) {
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    uint8_t index = 0;
    const eQxStatus lookup = Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index);
    if (lookup != kqx_ok) {
        return lookup;
    }
    // An application may restart itself only when the caller allows it. The process id of an
    // application thread is its application id.
    if (allow_self == 0 && index == Qx_Vos_GetCurrentProcessId()) {
        return kqx_invalid_param;
    }
    uint32_t running = QX_LAUNCHER_NO_APP;
    {
        tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
        const uint32_t now = Qx_Vos_GetRtcSeconds(nullptr);
        // The window is fixed and starts with its first launch. Refused attempts are counted too
        // but do not move rate_start, so launches work again once more than
        // QX_LAUNCHER_RATE_WINDOW_S seconds have passed since then.
        if (s_launcher.rate_count == 0 || now - s_launcher.rate_start > QX_LAUNCHER_RATE_WINDOW_S) {
            s_launcher.rate_count = 0;
            s_launcher.rate_start = now;
        }
        ++s_launcher.rate_count;
        if (s_launcher.rate_count > QX_LAUNCHER_RATE_MAX) {
            return kqx_error;
        }
        // Read before the launch, because a successful one fills the slot with the new
        // application. If the launch is queued, this is the application that has to make way.
        if (s_launcher.running.active != 0) {
            running = s_launcher.running.app_id;
        }
        const eQxStatus status = prv_launch(index, 0, kqx_launch_source_uuid, Qx_Vos_GetTimeMs(), 0, argv);
        if (status != kqx_pending) {
            return kqx_wm_hidden;
        }
    }
    if (running == QX_LAUNCHER_NO_APP) {
        return kqx_msg_handled;
    }
    // The mutex has been released by now. The request is posted, and the pending launch follows
    // once the owner has seen the application end.
    return Qx_Gui_Launcher_RequestTerminateApp(running, kqx_term_reason_requested);
}

// Just posts, so any thread may call it without holding the mutex. kqx_ok means that the request
// was queued, not that the application has ended.
eQxStatus Qx_Gui_Launcher_RequestTerminateApp(uint32_t app_id, uint32_t reason) {
    const uint32_t payload[2] = {app_id, reason};
    return prv_post_owner(kqx_launcher_msg_terminate, payload, sizeof(payload));
}

eQxStatus Qx_Gui_Launcher_RequestStop() { return prv_post_owner(kqx_launcher_msg_stop, nullptr, 0); }

eQxStatus Qx_Gui_Launcher_NotifyAppExited(uint32_t app_id) {
    if (!prv_valid_id(app_id)) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    tQxLauncherSlot& slot = s_launcher.running;
    // Accepted only during an orderly end. This also keeps the posted report in line with the
    // fatal state check in prv_launcher_message, which expects the terminating state.
    if (slot.active == 0 || slot.app_id != app_id || slot.state != kqx_app_state_terminating) {
        return kqx_object_unavailable;
    }
    QX_CHECK_AT(prv_post_owner(kqx_launcher_msg_app_exited, &app_id, sizeof(app_id)) == kqx_ok, kQxSource, 772);
    return prv_send_app(kqx_launcher_msg_close);
}

// Ends the running application by force, without waiting for it to answer a close message. If its
// process still lives, the slot stays taken until the exit report.
eQxStatus Qx_Gui_Launcher_TerminateApp(uint32_t app_id) {
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    tQxLauncherSlot& slot = s_launcher.running;
    if (slot.active == 0 || slot.app_id != app_id) {
        return kqx_not_found;
    }
    // A time set by an earlier orderly request is kept, so the duration covers both attempts.
    if (slot.termination_time == 0) {
        slot.termination_time = Qx_Vos_GetTimeMs();
    }
    prv_terminate_slot(kqx_term_reason_switcher, false);
    // This path does not pass through Qx_Gui_Launcher_ProcessEvent, so a slot freed at once has to
    // be refilled here.
    prv_serve_pending();
    return kqx_ok;
}

eQxStatus Qx_Gui_Launcher_ForegroundApp(uint32_t app_id) {
    if (!prv_valid_id(app_id)) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    tQxLauncherSlot& slot = s_launcher.running;
    // Naming an application that is not running is fatal here, whereas
    // Qx_Gui_Launcher_BackgroundApp returns kqx_object_unavailable for it.
    QX_CHECK_AT(slot.active != 0 && slot.app_id == app_id, kQxSource, 800);
    // The range depends on the order of the state values from creating to background.
    if (slot.state >= kqx_app_state_creating && slot.state <= kqx_app_state_background) {
        return prv_move_app(kqx_launcher_msg_to_foreground, kqx_app_state_foregrounding);
    }
    if (slot.state == kqx_app_state_foregrounding || slot.state == kqx_app_state_foreground) {
        return kqx_ok;
    }
    return kqx_object_unavailable;
}

eQxStatus Qx_Gui_Launcher_BackgroundApp(uint32_t app_id) {
    if (!prv_valid_id(app_id)) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    tQxLauncherSlot& slot = s_launcher.running;
    if (slot.active == 0 || slot.app_id != app_id) {
        return kqx_object_unavailable;
    }
    if (slot.state == kqx_app_state_creating || slot.state == kqx_app_state_foregrounding ||
        slot.state == kqx_app_state_foreground) {
        return prv_move_app(kqx_launcher_msg_to_background, kqx_app_state_backgrounding);
    }
    if (slot.state == kqx_app_state_backgrounding || slot.state == kqx_app_state_background) {
        return kqx_ok;
    }
    return kqx_object_unavailable;
}

uint32_t Qx_Gui_Launcher_GetAppWindow(uint32_t app_id) {
    if (!prv_initialised()) {
        return 0;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    // Also 0 while the application is being created, as its window is known only from its created
    // message.
    return slot.active != 0 && slot.app_id == app_id ? slot.window : 0;
}

eQxStatus Qx_Gui_Launcher_GetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue) {
    // The switcher never occupies the running slot, so its queue is asked for directly, even when
    // the launcher is not initialised.
    if (app_id == QX_APPID_SWITCHER) {
        return Switcher_GetAppQueue(queue);
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    // An application that has not reported its queue yet counts as unavailable. The output pointer
    // may be null when just the status matters.
    if (slot.active != 0 && slot.app_id == app_id && slot.queue > 0) {
        if (queue != nullptr) {
            *queue = static_cast<tQxVosMsgQueueHandle>(slot.queue);
        }
        return kqx_ok;
    }
    return kqx_object_unavailable;
}

eQxStatus Qx_Gui_Launcher_GetAppState(uint32_t app_id, uint32_t* state) {
    if (!prv_valid_id(app_id) || state == nullptr) {
        return kqx_invalid_param;
    }
    // The switcher has no slot state, so it counts as in the foreground whenever it has a queue.
    if (app_id == QX_APPID_SWITCHER) {
        tQxVosMsgQueueHandle queue = 0;
        *state = Switcher_GetAppQueue(&queue) == kqx_ok ? kqx_app_state_foreground : 0;
        return kqx_ok;
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    *state = slot.active != 0 && slot.app_id == app_id ? slot.state : 0;
    return kqx_ok;
}

// Reads the slot itself and may wait for the mutex; Qx_Gui_Launcher_GetForegroundAppIdNoLock
// returns the published copy instead.
uint8_t Qx_Gui_Launcher_GetForegroundAppId() {
    if (!prv_initialised()) {
        return QX_LAUNCHER_NO_APP;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    return static_cast<uint8_t>(slot.active != 0 && slot.state == kqx_app_state_foreground ? slot.app_id
                                                                                           : QX_LAUNCHER_NO_APP);
}

uint8_t Qx_Gui_Launcher_GetForegroundAppIdNoLock() { return static_cast<uint8_t>(s_foreground_app.load()); }

eQxStatus Qx_Gui_Launcher_GetRunningAppId(uint8_t reserved, uint8_t* app_id) {
    if (app_id == nullptr) {
        return kqx_error;
    }
    if (reserved != 0) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        return kqx_msg_handled;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    // These states have no living application behind them. The answer is then kqx_msg_handled and
    // the output is left untouched, so callers must test the status before they use the id.
    if (slot.active == 0 || slot.state == kqx_app_state_idle || slot.state == kqx_app_state_terminated ||
        slot.state == kqx_app_state_creation_failed) {
        return kqx_msg_handled;
    }
    *app_id = static_cast<uint8_t>(slot.app_id);
    return kqx_ok;
}

static bool prv_in_front(const tQxLauncherSlot& slot) {
    return slot.active != 0 && slot.state == kqx_app_state_foreground;
}

eQxStatus Qx_Gui_Launcher_GetAodTickMode(uint32_t* mode) {
    if (mode == nullptr) {
        return kqx_invalid_param;
    }
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    if (!prv_in_front(slot)) {
        return kqx_msg_handled;
    }
    // A separate flag tells "never set" from a mode of 0. It is cleared with the slot, so the next
    // application does not inherit the mode.
    if (slot.aod_tick_registered == 0) {
        return kqx_not_found;
    }
    *mode = slot.aod_tick_mode;
    return kqx_ok;
}

eQxStatus Qx_Gui_Launcher_SetAodTickMode(uint32_t mode) {
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    tQxLauncherSlot& slot = s_launcher.running;
    // Only the application in the foreground can have a tick mode; in other states the request is
    // dropped with kqx_msg_handled.
    if (!prv_in_front(slot)) {
        return kqx_msg_handled;
    }
    slot.aod_tick_registered = 1;
    slot.aod_tick_mode = mode;
    return kqx_ok;
}

// The flag is set by the application's first-paint message and cleared when the slot is filled
// anew, so a relaunched application starts as unpainted.
bool Qx_Gui_Launcher_HasPainted(uint32_t app_id) {
    if (!prv_initialised()) {
        return false;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    const tQxLauncherSlot& slot = s_launcher.running;
    return slot.active != 0 && slot.app_id == app_id && slot.first_frame_painted != 0;
}

bool Qx_Gui_Launcher_IsUiLoaded(uint32_t app_id) {
    return app_id >= 1 && app_id <= 126 && Qx_Gui_Launcher_HasPainted(app_id);
}

eQxStatus Qx_Gui_Launcher_GetAppTimeoutValue(uint32_t* value) {
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    if (s_launcher.running.active == 0) {
        return kqx_msg_handled;
    }
    if (value != nullptr) {
        *value = s_launcher.running.timeout_value;
    }
    return kqx_ok;
}

eQxStatus Qx_Gui_Launcher_SetAppTimeoutValue(uint32_t value) {
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    if (s_launcher.running.active == 0) {
        return kqx_msg_handled;
    }
    // Kept for the running application and cleared with its slot. The heartbeat does not use it;
    // its limits are constants.
    s_launcher.running.timeout_value = value;
    return kqx_ok;
}

// Gives the last completed launch and termination, either 0 if there was none since
// Qx_Gui_Launcher_Init. A null pointer skips that value.
eQxStatus Qx_Gui_Launcher_GetDurations(uint32_t* launch_ms, uint32_t* termination_ms) {
    if (!prv_initialised()) {
        return kqx_not_available;
    }
    tQxVosLock lock(&s_launcher.mutex, kLockMs, kQxSource, kLockLine);
    if (launch_ms != nullptr) {
        *launch_ms = s_launcher.launch_ms;
    }
    if (termination_ms != nullptr) {
        *termination_ms = s_launcher.termination_ms;
    }
    return kqx_ok;
}

// ---- what applications post ----

static eQxStatus prv_post_from_app(uint16_t subtype, const uint32_t* words, uint32_t count) {
    // Applications see one failure code, kqx_not_found_handle, whether the queue was full or the
    // launcher was not running.
    return prv_post_owner(subtype, words, count * sizeof(uint32_t)) == kqx_ok ? kqx_ok : kqx_not_found_handle;
}

eQxStatus Qx_Gui_Launcher_NotifyAppCreated(uint32_t window, uint32_t queue) {
    // The words must follow the layout of tQxLauncherCreatedMsg, which prv_created copies them
    // into. The process id comes first because prv_running_for reads it as the application id.
    const uint32_t words[3] = {Qx_Vos_GetCurrentProcessId(), window, queue};
    return prv_post_from_app(kqx_launcher_msg_app_created, words, 3);
}

eQxStatus Qx_Gui_Launcher_NotifyForegroundDone() {
    const uint32_t words[1] = {Qx_Vos_GetCurrentProcessId()};
    return prv_post_from_app(kqx_launcher_msg_foreground_done, words, 1);
}

eQxStatus Qx_Gui_Launcher_NotifyBackgroundDone() {
    const uint32_t words[1] = {Qx_Vos_GetCurrentProcessId()};
    return prv_post_from_app(kqx_launcher_msg_background_done, words, 1);
}

eQxStatus Qx_Gui_Launcher_RequestTerminateSelf(uint32_t reason) {
    // The same two words as in Qx_Gui_Launcher_RequestTerminateApp, with the id taken from the
    // calling thread.
    const uint32_t words[2] = {Qx_Vos_GetCurrentProcessId(), reason};
    return prv_post_from_app(kqx_launcher_msg_terminate, words, 2);
}

eQxStatus Qx_Gui_Launcher_NotifyAlive() {
    const uint32_t words[1] = {Qx_Vos_GetCurrentProcessId()};
    return prv_post_from_app(kqx_launcher_msg_alive, words, 1);
}

eQxStatus Qx_Gui_Launcher_NotifyFirstPaint() {
    const uint32_t words[1] = {Qx_Vos_GetCurrentProcessId()};
    return prv_post_from_app(kqx_launcher_msg_first_paint, words, 1);
}

void Qx_Gui_Launcher_SetHelpAddress(const char* address) {
    // Null brings back the default. An address longer than 95 characters is cut to fit the buffer.
    snprintf(s_help_base, sizeof(s_help_base), "%s", address != nullptr ? address : QX_LAUNCHER_DEFAULT_HELP_ADDRESS);
}

// Keeps the reason of the last termination after the slot has been emptied, and needs no mutex
// because the value is atomic.
uint32_t Qx_Gui_Launcher_GetLastTerminationReason() { return s_last_reason.load(); }
