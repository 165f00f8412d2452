#pragma once
// The user alarm table, kept in the system key-value store.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the "Alarms Mutex" and reads and validates the alarm table.
eQxStatus Qx_UserAlarms_Init();
