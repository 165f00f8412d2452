#pragma once
// The notification record store.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Start-up scan and clean-up (type 95) and the store's timer (type 13, subtype 95).
eQxStatus Qx_Switchboard_RecordStore_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
