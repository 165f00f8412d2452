#pragma once
// Application processes: each application runs on its own thread whose process
// id is the application's id, with its own view of the file system; when it
// ends, the registered exit queues are told.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_PROCESS_EXIT_QUEUE_SLOTS = 2;
// Subtype of the process-state message that reports an ended process.
constexpr uint16_t QX_PROCESS_STATE_EXIT = 0;
// Kinds of process: a service runs the service runner, every other kind the
// application runner.
constexpr uint32_t QX_PROCESS_KIND_GUI_APP = 1;
constexpr uint32_t QX_PROCESS_KIND_JS_SERVICE = 2;
// How long a release, and the service supervisor's kill, wait for a thread to end.
constexpr uint32_t QX_PROCESS_KILL_WAIT_MS = 2000;

// The record of an ended process (kqx_msg_proc_state_change, QX_PROCESS_STATE_EXIT).
struct tQxProcessExit {
    uint32_t process_id;
    int32_t status;  // what the runner returned
};

// What an application's thread runs (argc, argv): start-up installs the JavaScript
// runner, Qxapp_RunJs_Main. Without one an application's process ends at once.
typedef int32_t (*tQxProcessRunner)(int32_t argc, char** argv);
void Qxsys_ProcessMgr_SetAppRunner(tQxProcessRunner runner);
// What a JavaScript service's thread runs: start-up installs the runner's service entry.
void Qxsys_ProcessMgr_SetServiceRunner(tQxProcessRunner runner);
// Starts the application's thread; pid gets the application id. args is a
// null-terminated list (or null). kqx_invalid_param, nothing started, for an id
// outside 1 to 126. An exhausted heap or thread table ends the process.
eQxStatus Qxsys_ProcessMgr_CreateProcess(uint32_t app_id, uint32_t kind, const char* const* args, uint16_t* pid);
// A third registration ends the process.
eQxStatus Qxsys_ProcessMgr_RegisterExitQueue(tQxVosMsgQueueHandle queue);
// A queue in neither slot ends the process.
eQxStatus Qxsys_ProcessMgr_UnregisterExitQueue(tQxVosMsgQueueHandle queue);
// Once the process has reported its exit: waits (up to 2 s) for its threads to
// run their last steps, makes the next standby (below), which waits for the
// process's thread to end, or without one waits for that end itself.
eQxStatus Qxsys_ProcessMgr_ReleaseProcess(uint32_t process);
// What stops a running process: true when a stop was asked of it. Start-up
// installs the JavaScript runner's, which interrupts the process's script.
typedef bool (*tQxProcessStopHook)(uint32_t process);
void Qxsys_ProcessMgr_SetStopHook(tQxProcessStopHook hook);
// Asks the process to stop and returns at once: an application ends when its
// runner returns, which its exit report tells. A process nothing can stop (a
// native application busy in its own code) is reported and runs on until it
// ends by itself. 0 in both cases, and when it has ended already.
eQxStatus Qxsys_ProcessMgr_KillProcess(uint32_t process);
// A standby application thread: started while the system is idle, it runs the
// prepare hook (what the application runner can make before it knows its
// application, on the thread that will run it) and waits; the next application
// process is given to it (one still being made is waited for, up to the kill
// wait; without one the process gets a thread of its own), and the standby,
// once its application has ended, runs the discard hook for what the
// application did not take. The release of an application's process makes the
// next standby, which prepares only once that application's thread has ended
// (it gives up, making none, when that takes longer than the kill wait).
// StartStandby does nothing without hooks, while a standby waits or is being
// made, or once the standbys were ended; EndStandby ends a waiting standby (its
// discard hook runs on it), waits for its thread to end, and starts no more
// until the hooks are set again (start-up sets them once).
typedef void (*tQxProcessStandbyHook)();
void Qxsys_ProcessMgr_SetStandbyHooks(tQxProcessStandbyHook prepare, tQxProcessStandbyHook discard);
void Qxsys_ProcessMgr_StartStandby();
void Qxsys_ProcessMgr_EndStandby();
// Whether the process's thread is still running.
bool Qxsys_ProcessMgr_IsAlive(uint32_t process);
// Waits up to timeout_ms for the process's threads to end; true once they have.
bool Qxsys_ProcessMgr_WaitEnded(uint32_t process, uint32_t timeout_ms);
