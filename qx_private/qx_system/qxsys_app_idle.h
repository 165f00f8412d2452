#pragma once
// The display idle policy: dims and turns off the backlight after inactivity.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Reads the backlight delay, creates the dim and off timers on the service queue.
eQxStatus Qxsys_AppIdle_Init(tQxVosMsgQueueHandle service_queue);
// One idle-policy request (subtype = request kind).
eQxStatus Qxsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t value);
// The system is up: every start-up stage is marked.
void Qxsys_AppIdle_SystemUp();
