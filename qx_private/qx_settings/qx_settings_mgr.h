#pragma once
// The settings manager: providers, handles and change fan-out.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Creates the "Settings Mutex" and the "StgMgr" handle table and runs each provider's init.
eQxStatus Qx_SettingsMgr_Init();
// Forwards a change of setting id to every open settings handle with a queue.
eQxStatus Qx_SettingsMgr_HandleChangeMsg(uint16_t setting_id);
