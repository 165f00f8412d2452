#pragma once
// The system settings started as the system process starts them: the file system,
// the OS layer and the store, then the settings manager, which opens the system
// store (writes are refused until it does).
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// Gives the OS layer's start status.
eQxStatus QxTestSettings_Init();
// The settings manager alone, for set-ups that bring up the platform themselves.
void QxTestSettings_StartManager();
// Plays the service thread for the settings: creates "srvThrQ" once, and hands
// every change queued there to the manager's fan-out; gives how many it handed.
tQxVosMsgQueueHandle QxTestSettings_ServiceQueue();
uint32_t QxTestSettings_DeliverChanges();
