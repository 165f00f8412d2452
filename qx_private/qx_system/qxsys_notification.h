#pragma once
// The notification store of the notification centre.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the notification pool, its slots and its locks.
eQxStatus Qxsys_Notif_Init();
