#include <atomic>

#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_system.cpp";

// The pressure poll of this thread's JavaScript process.
static thread_local tQxVosTimerHandle t_memory_pressure_timer_handle = 0;
static std::atomic<eQxStatus (*)(const uint8_t*, char**, uint8_t)> s_launch_hook{nullptr};

void Qx_Plumoport_System_SetLaunchHook(eQxStatus (*launch)(const uint8_t* uuid, char** argv, uint8_t flag)) {
    s_launch_hook = launch;
}

void Qx_Plumoport_System_StartMemoryPoll() {
    tQxVosMsgQueueHandle queue_handle = Qx_Plumoport_GetAppQueue();
    Qx_Plumoport_Assert(
        Qx_Vos_TimerCreate(&t_memory_pressure_timer_handle, queue_handle, kqx_msg_poll_memory_pressure) == kqx_ok,
        "Qx_Vos_TimerCreate(&ctx->memory_pressure_timer_handle, queue_handle, kqx_msg_poll_memory_pressure) == kqx_ok",
        kQxSource, __LINE__);
    Qx_Plumoport_Assert(Qx_Vos_TimerEnableRelClock(t_memory_pressure_timer_handle, kqx_Sec) == kqx_ok,
                        "Qx_Vos_TimerEnableRelClock(ctx->memory_pressure_timer_handle, kqx_Sec) == kqx_ok", kQxSource,
                        __LINE__);
}

void Qx_Plumoport_System_StopMemoryPoll() {
    if (t_memory_pressure_timer_handle < 1) {
        return;
    }
    Qx_Plumoport_Assert(Qx_Vos_TimerDisable(t_memory_pressure_timer_handle) == kqx_ok,
                        "Qx_Vos_TimerDisable(ctx->memory_pressure_timer_handle) == kqx_ok", kQxSource, __LINE__);
    Qx_Plumoport_Assert(Qx_Vos_TimerDelete(t_memory_pressure_timer_handle) == kqx_ok,
                        "Qx_Vos_TimerDelete(ctx->memory_pressure_timer_handle) == kqx_ok", kQxSource, __LINE__);
    t_memory_pressure_timer_handle = 0;
}

bool Qx_Plumoport_System_LaunchApp(const char* uuid_text, bool has_args, char* args) {
    uint8_t uuid[16] = {};
    if (uuid_text == nullptr || !Qx_Uuid_FromString(uuid_text, uuid)) {
        return false;
    }
    char* argv[2] = {has_args ? args : nullptr, nullptr};
    auto hook = s_launch_hook.load();
    eQxStatus status = hook != nullptr ? hook(uuid, has_args ? argv : nullptr, 0)
                                       : Qx_Gui_Launcher_LaunchAppByUuid(uuid, has_args ? argv : nullptr, 0);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to launch app: %d", static_cast<int>(status));
        return false;
    }
    return true;
}

bool Qx_Plumoport_System_IsAppInstalled(const char* uuid_text) {
    uint8_t uuid[16] = {};
    if (uuid_text == nullptr || !Qx_Uuid_FromString(uuid_text, uuid)) {
        return false;
    }
    bool installed = false;
    eQxStatus status = Qxpub_App_IsInstalled(uuid, &installed);
    if (status != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to check app install status: %d", static_cast<int>(status));
    }
    return installed;
}

// This port has no native heap of its own to measure.
uint32_t Qx_Plumoport_System_GetNativeMemoryTotal() { return 1; }
uint32_t Qx_Plumoport_System_GetNativeMemoryUsed() { return 0; }
uint32_t Qx_Plumoport_System_GetNativeMemoryPeak() { return 0; }

uint64_t Qx_Plumoport_System_GetTimeMs() {
    uint64_t now = 0;
    Qx_Vos_GetTimeMs64(&now);
    return now;
}

int64_t Qx_Plumoport_System_GetUtcOffsetMs() { return static_cast<int64_t>(Qx_Vos_GetUtcOffsetSec()) * 1000; }
