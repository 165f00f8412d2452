#pragma once
// The countdown timers' side of the alarm manager: what its start-up and its
// message handling call. Callers hold the alarms lock where noted.
#include <cstdint>

#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

// Resets the four timers to Uninitialized and creates their system timers and the
// hourly cleanup timer on the service queue.
void QxCountdown_CreateTimers(tQxVosMsgQueueHandle queue);
// Restores the stored timers (kv is the open system store).
void QxCountdown_Load(tQxHandle kv);
// Under the lock: frees every timer whose owner is set and no longer installed.
void QxCountdown_FreeOrphans();
// Under the lock: handles an expiry of the hourly timer or a countdown's timer;
// false when the handle is none of them.
bool QxCountdown_HandleTimer(tQxVosTimerHandle timer);
tQxVosTimerHandle QxCountdown_GetHourlyTimer();
tQxVosTimerHandle QxCountdown_GetTimer(uint32_t index);
// Tests: deletes the timers and the stored countdowns and labels (kv, the open
// system store, or 0), and restores the stand-in hooks.
void QxCountdown_ResetForTest(tQxHandle kv);
