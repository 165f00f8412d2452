#pragma once
// Start and stop reports of the simulated devices. The control server sets one
// notification queue per device when it starts; a device then tells it when an
// application starts or stops sampling, so a test tool knows when to feed values.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Posts {type, subtype, time 0, payload} to queue when it is set (> 0). A report
// that cannot be posted (queue full or gone) is dropped with a warning naming
// source: a slow test tool must not take the watch down. Always 0.
eQxStatus Qx_SimDevice_Report(tQxVosMsgQueueHandle queue, uint16_t type, uint16_t subtype, const void* payload,
                              uint32_t length, const char* source);
