/*
 * Answers the launcher's calls from values that a test sets, and counts the requests it receives.
 * No application is started: a launch or terminate request is merely noted, while a stop request
 * is also posted to the queue if one is set. Whether an application counts as running with its
 * interface loaded follows from its entry in the queue table, separately from the foreground and
 * running ids.
 */
#include "tests/support/fake_launcher.h"

#include <array>
#include <atomic>
#include <string>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_key.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

namespace {
std::atomic<tQxVosMsgQueueHandle> s_queue{0};
std::atomic<uint32_t> s_stops{0};
std::atomic<int32_t> s_launch_result{18};
std::atomic<uint32_t> s_launches{0};
std::atomic<uint8_t> s_foreground{127};
std::atomic<uint8_t> s_running{127};
std::atomic<uint32_t> s_terminates{0};
std::atomic<uint32_t> s_terminated_app{0};
tFakeLauncherLaunch s_last_launch = {};
// Indexed by application id, 0 to 127; a zero handle means that the application is not running.
std::array<std::atomic<tQxVosMsgQueueHandle>, 128> s_app_queues{};
std::string s_first_arg;
}  // namespace

// Also takes the key service's stop requests, as start-up hands them to the launcher.
void FakeLauncher_SetQueue(tQxVosMsgQueueHandle queue) {
    s_queue = queue;
    Qx_ServiceKey_SetStopHook(Qx_Gui_Launcher_RequestStop);
}

uint32_t FakeLauncher_StopRequests() { return s_stops.load(); }

uint16_t FakeLauncher_StopSubtype() { return kqx_launcher_msg_stop; }

eQxStatus Qx_Gui_Launcher_Init(tQxVosMsgQueueHandle owner_queue) {
    s_queue = owner_queue;
    return kqx_ok;
}

eQxStatus Qx_Gui_Launcher_RequestStop() {
    // Counted before the queue is looked at, so a request without a queue still shows up in
    // FakeLauncher_StopRequests and succeeds.
    ++s_stops;
    const tQxVosMsgQueueHandle queue = s_queue.load();
    if (queue == 0) {
        return kqx_ok;
    }
    return Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, kqx_launcher_msg_stop, Qx_Vos_GetTicksMs(), nullptr, 0);
}

// Unless a test says otherwise no application runs under the fake: the same
// answers as an idle launcher, kept here so the real launcher's object is never
// pulled in beside this one.
uint8_t Qx_Gui_Launcher_GetForegroundAppId() { return s_foreground.load(); }

eQxStatus Qx_Gui_Launcher_GetRunningAppId(uint8_t reserved, uint8_t* app_id) {
    if (app_id == nullptr) {
        return kqx_error;
    }
    if (reserved != 0) {
        return kqx_invalid_param;
    }
    const uint8_t running = s_running.load();
    // With no running application the result is kqx_msg_handled and *app_id keeps its old value,
    // so callers must check the status first.
    if (running == 127) {
        return kqx_msg_handled;
    }
    *app_id = running;
    return kqx_ok;
}

void FakeLauncher_SetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle queue) {
    // An id of 128 or more is ignored here and reads back as not running.
    if (app_id < s_app_queues.size()) {
        s_app_queues[app_id] = queue;
    }
}

eQxStatus Qx_Gui_Launcher_GetAppQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue) {
    // The handle is written even when the answer is unavailable, in which case it is 0; a null
    // pointer asks for the status alone.
    const tQxVosMsgQueueHandle held = app_id < s_app_queues.size() ? s_app_queues[app_id].load() : 0;
    if (queue != nullptr) {
        *queue = held;
    }
    return held > 0 ? kqx_ok : kqx_object_unavailable;
}

void FakeLauncher_SetLaunchResult(eQxStatus status) { s_launch_result = static_cast<int32_t>(status); }
uint32_t FakeLauncher_Launches() { return s_launches.load(); }
tFakeLauncherLaunch FakeLauncher_LastLaunch() { return s_last_launch; }
void FakeLauncher_SetForegroundApp(uint8_t app_id) { s_foreground = app_id; }
void FakeLauncher_SetRunningApp(uint8_t app_id) { s_running = app_id; }
uint32_t FakeLauncher_TerminateRequests() { return s_terminates.load(); }
uint32_t FakeLauncher_LastTerminatedApp() { return s_terminated_app.load(); }

eQxStatus Qx_Gui_Launcher_Launch(uint32_t app_id, uint32_t mode, uint32_t source, uint32_t animation, char** argv) {
    uint32_t argc = 0;
    // The vector ends with a null pointer, which is not counted: "app", "x", null gives 2. A null
    // vector gives 0.
    while (argv != nullptr && argv[argc] != nullptr) {
        ++argc;
    }
    // Copied because the caller's words need not outlive the call; first_arg points into this
    // copy, which the next launch overwrites.
    s_first_arg = argc != 0 ? argv[0] : "";
    s_last_launch = {app_id, mode, source, animation, argc, argc != 0 ? s_first_arg.c_str() : nullptr};
    ++s_launches;
    // The launch is recorded whatever result the test has chosen, so refused launches count too.
    return static_cast<eQxStatus>(s_launch_result.load());
}

eQxStatus Qx_Gui_Launcher_RequestTerminateApp(uint32_t app_id, uint32_t reason) {
    (void)reason;
    ++s_terminates;
    s_terminated_app = app_id;
    return kqx_ok;
}

// An application with a queue runs with its user interface loaded (state 5).
eQxStatus Qx_Gui_Launcher_GetAppState(uint32_t app_id, uint32_t* state) {
    tQxVosMsgQueueHandle queue = 0;
    // The state is derived from the queue table, so giving an application a queue changes it from
    // 0 to 5.
    if (state != nullptr) {
        *state = Qx_Gui_Launcher_GetAppQueue(app_id, &queue) == kqx_ok ? 5u : 0u;
    }
    return kqx_ok;
}

bool Qx_Gui_Launcher_IsUiLoaded(uint32_t app_id) {
    tQxVosMsgQueueHandle queue = 0;
    // Ids 0 and 127 are refused even if the table holds a queue for them, although GetAppState
    // would report 5.
    return app_id >= 1 && app_id <= 126 && Qx_Gui_Launcher_GetAppQueue(app_id, &queue) == kqx_ok;
}
