#pragma once
// Snoozed notification records.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The snooze timer (type 13, subtype 117).
eQxStatus Qx_Switchboard_Snooze_HandleTimer(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload);
