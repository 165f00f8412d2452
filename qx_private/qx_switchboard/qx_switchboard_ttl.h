#pragma once
// Time to live of notification records.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The time-to-live timer (type 13, subtype 122).
eQxStatus Qx_Switchboard_Ttl_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
