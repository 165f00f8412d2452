#pragma once
// The JavaScript service launcher and its supervision thread: the one service
// slot (application, process, running flag, unanswered pings, the service's
// queue), starting and stopping the service's process, and the "JsServices"
// thread that pings the service every second, restarts it after ten
// unanswered pings and one second after it exits with a non-zero status.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Body of "JsServices": queue "service", stage 5, waits for all stages, supervises the service.
void Qx_JsServices_Thread(void* arg);
// The queue of "JsServices"; 0 before the thread made it. Each message of type 124
// (cluster storage) it receives delivers one pending cluster change.
tQxVosMsgQueueHandle Qx_JsServices_GetQueue();

// kqx_msg_launcher subtypes on the "service" queue.
constexpr uint16_t QXSYS_SERVICE_MSG_PONG = 1;
constexpr uint16_t QXSYS_SERVICE_MSG_TIMER_START = 2;
constexpr uint16_t QXSYS_SERVICE_MSG_TIMER_STOP = 3;
constexpr uint16_t QXSYS_SERVICE_MSG_FATAL = 4;
constexpr uint16_t QXSYS_SERVICE_MSG_SERVICE_STOP = 5;
constexpr uint16_t QXSYS_SERVICE_MSG_REGISTER_QUEUE = 103;
constexpr uint16_t QXSYS_SERVICE_MSG_STOP = 106;
// kqx_msg_launcher subtypes on the service's own queue.
constexpr uint16_t QXSYS_SERVICE_TO_SERVICE_PING = 0;
constexpr uint16_t QXSYS_SERVICE_TO_SERVICE_EXIT = 4;
// The ping timer's subtype (kqx_msg_timer) and period.
constexpr uint16_t QXSYS_SERVICE_PING_TIMER = 1;
constexpr uint32_t QXSYS_SERVICE_PING_MS = 1000;
constexpr uint32_t QXSYS_SERVICE_WARN_PINGS = 4;
constexpr uint32_t QXSYS_SERVICE_MAX_PINGS = 10;
constexpr uint32_t QXSYS_SERVICE_RESTART_DELAY_MS = 1000;
constexpr uint32_t QXSYS_SERVICE_MAX_ARGS = 10;
constexpr uint32_t QXSYS_SERVICE_NO_APP = 127;
constexpr uint32_t QXSYS_SERVICE_PROCESS_KIND = 2;

// The process manager and the tools above this layer, installed at start-up.
struct tQxServiceLauncherHooks {
    eQxStatus (*create_process)(uint32_t app_id, uint32_t kind, const char* const* args, uint16_t* pid);
    eQxStatus (*kill_process)(uint32_t process);
    eQxStatus (*release_process)(uint32_t process);
    eQxStatus (*register_exit_queue)(tQxVosMsgQueueHandle queue);
    eQxStatus (*notify_lifecycle)(uint32_t app_id, uint32_t kind);  // 4 serviceClosed
    // A console message from the host (kind 1 info, 3 error), only while the bridge is initialised.
    void (*send_console_message)(uint32_t kind, const char* text);
    void (*sleep_ms)(uint32_t ms);  // null: Qx_Vos_Sleep
};
void Qxsys_ServiceLauncher_SetHooks(const tQxServiceLauncherHooks* hooks);

// Clears the slot.
void Qxsys_ServiceLauncher_Init();
// Starts the one JavaScript service process with up to ten launch arguments;
// 17 while one runs.
eQxStatus Qxsys_ServiceLauncher_Start(uint32_t app_id, const char* const* args, uint32_t arg_count);
// Starts every installed service; a busy slot is logged and skipped.
eQxStatus Qxsys_ServiceLauncher_StartAll();
// 3 for another application; 0 when it is not running; else stops its process.
eQxStatus Qxsys_ServiceLauncher_Stop(uint32_t app_id);
// Posts the stop request (service-thread message 106) for the service; the post's status.
eQxStatus Qxsys_ServiceLauncher_RequestStop(uint32_t app_id);
eQxStatus Qxsys_ServiceLauncher_RequestStopSelf();
// 1 when the index is not a JavaScript service; else 0 and whether it runs.
eQxStatus Qxsys_ServiceLauncher_IsRunning(uint32_t app_id, bool* running);
// 0 and the slot's application for its process; else 14 and 127.
eQxStatus Qxsys_ServiceLauncher_GetAppIdByProcess(uint32_t process, uint32_t* app_id);
eQxStatus Qxsys_ServiceLauncher_SetServiceQueue(uint32_t app_id, tQxVosMsgQueueHandle queue);
eQxStatus Qxsys_ServiceLauncher_GetServiceQueue(uint32_t app_id, tQxVosMsgQueueHandle* queue);
eQxStatus Qxsys_ServiceLauncher_SendToService(uint16_t subtype);
eQxStatus Qxsys_ServiceLauncher_Pong(uint32_t app_id);
// The service's side: posts to the "service" queue with the calling process id.
eQxStatus Qxsys_ServiceLauncher_NotifyService(uint16_t subtype);
eQxStatus Qxsys_ServiceLauncher_RegisterServiceQueue(tQxVosMsgQueueHandle queue);
// One ping tick.
void Qxsys_ServiceLauncher_Ping();
// One message of the "service" queue as the thread handles it (the ping timer's
// re-arming is the thread's own).
void Qxsys_ServiceLauncher_HandleMessage(uint16_t type, uint16_t subtype, const void* payload, uint32_t length);
// The slot's unanswered pings (tests).
uint32_t Qxsys_ServiceLauncher_GetPingCount();
