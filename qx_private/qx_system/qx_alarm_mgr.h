#pragma once
// The alarm manager: turns the alarm table into ringing alarms on the service thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Opens the system store and creates the alarm timers on the service queue.
eQxStatus Qx_AlarmMgr_Init(uint32_t app_id, tQxVosMsgQueueHandle service_queue);
// Alarm, snooze and countdown expiries (type 13, subtype 23) and the restart request (type 22, subtype 24).
eQxStatus Qx_AlarmMgr_driver_service(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload);
