#pragma once
// The JavaScript service launcher and its supervision thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Body of "JsServices": queue "service", stage 5, waits for all stages, supervises the service.
void Qx_JsServices_Thread(void* arg);
// The queue of "JsServices"; 0 before the thread made it. Each message of type 124
// (cluster storage) it receives delivers one pending cluster change.
tQxVosMsgQueueHandle Qx_JsServices_GetQueue();

constexpr uint16_t QXSYS_SERVICE_MSG_STOP = 106;
constexpr uint32_t QXSYS_SERVICE_MAX_ARGS = 10;

// Starts the one JavaScript service process with up to ten launch arguments.
eQxStatus Qxsys_ServiceLauncher_Start(uint32_t app_id, const char* const* args, uint32_t arg_count);
// Posts the stop request (service-thread message 106) for the service; the post's status.
eQxStatus Qxsys_ServiceLauncher_RequestStop(uint32_t app_id);
// 1 when the index is not a JavaScript service; else 0 and whether it runs.
eQxStatus Qxsys_ServiceLauncher_IsRunning(uint32_t app_id, bool* running);
