#pragma once
// The button service: debounce and long-press state machine on the service thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Creates the debounce and long-press timer (subtype 5) on the service queue.
eQxStatus Qx_ServiceButton_Init(uint32_t process_id, tQxVosMsgQueueHandle service_queue);
// A button message (type 46) or the service's timer (type 13, subtype 5).
eQxStatus Qx_ServiceButton_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
