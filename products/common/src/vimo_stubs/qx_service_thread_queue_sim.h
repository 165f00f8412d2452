#pragma once
// The service thread's queue "srvThrQ". Start-up creates it; services post their
// work for the service thread to it, so it lives below them in the platform.
#include <cstdint>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr int16_t QX_SIM_SERVICE_QUEUE_DEPTH = 20;
constexpr uint32_t QX_SIM_SERVICE_QUEUE_MSG_SIZE = 48;

// The "srvThrQ" handle for selector 0, else 0.
tQxVosMsgQueueHandle Qxsys_ServiceThread_GetQueue(uint32_t selector);
// Creates "srvThrQ" and keeps its handle; a failure ends the process.
void Qxsys_ServiceThread_CreateQueue();
