#pragma once
// The notification record scheduler.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The scheduler's timer (type 13, subtype 91).
eQxStatus Qx_Switchboard_Scheduler_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
