#pragma once
// Stands in for the application launcher: a stop request is counted and posted,
// as the launcher would receive it, to a queue the test owns.
#include <cstdint>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

// The queue that receives the launcher's messages (0: none, requests are only counted).
void FakeLauncher_SetQueue(tQxVosMsgQueueHandle queue);
uint32_t FakeLauncher_StopRequests();
