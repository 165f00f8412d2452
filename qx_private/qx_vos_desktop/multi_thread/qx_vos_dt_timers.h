#pragma once
// Software timers. A timer belongs to a queue: on expiry the "VOSTimers" thread
// posts a kqx_msg_timer message with the owner's subtype and the timer id to that
// queue, so the owner handles it in its own loop and no callback crosses threads.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_VOS_MAX_TIMERS = 110;

// From one process-wide counter starting at 1; never reused while it runs.
typedef uint32_t tQxVosTimerHandle;

// Periods of Qx_Vos_TimerEnableRelClock; the first expiry is aligned to the clock.
enum eQxVosClockPeriod : uint32_t {
    kqx_Day = 1,
    kqx_Min = 2,
    kqx_30Sec = 3,
    kqx_10Sec = 4,
    kqx_Sec = 5,
    kqx_500ms = 6,
    kqx_100ms = 7,
    kqx_50ms = 8,
    kqx_25ms = 9,
    kqx_Hour = 10,
};

// First free slot, not armed; kqx_object_unavailable when all 110 are taken.
eQxStatus Qx_Vos_TimerCreate(tQxVosTimerHandle* out, tQxVosMsgQueueHandle queue, uint16_t subtype);
eQxStatus Qx_Vos_DailyTimerCreate(tQxVosTimerHandle* out, tQxVosMsgQueueHandle queue, uint16_t subtype);
// An expiry message already posted stays in the queue.
eQxStatus Qx_Vos_TimerDelete(tQxVosTimerHandle id);
eQxStatus Qx_Vos_DailyTimerDelete(tQxVosTimerHandle id);
// One-shot, due now + ms.
eQxStatus Qx_Vos_TimerEnableRelNow(tQxVosTimerHandle id, uint32_t ms);
// Periodic; kqx_invalid_param for a code outside eQxVosClockPeriod.
eQxStatus Qx_Vos_TimerEnableRelClock(tQxVosTimerHandle id, uint32_t code);
// Next local second_of_day on a day the mask allows; kqx_invalid_param (left
// unarmed) when there is no next occurrence.
eQxStatus Qx_Vos_DailyTimerEnableSec(tQxVosTimerHandle id, uint32_t second_of_day, uint16_t mask);
eQxStatus Qx_Vos_DailyTimerEnable(tQxVosTimerHandle id, uint8_t hour, uint8_t minute, uint8_t second, uint16_t mask);
eQxStatus Qx_Vos_TimerDisable(tQxVosTimerHandle id);
eQxStatus Qx_Vos_DailyTimerDisable(tQxVosTimerHandle id);
// False for an id that names no timer.
bool Qx_Vos_TimerIsEnabled(tQxVosTimerHandle id);
bool Qx_Vos_DailyTimerIsEnabled(tQxVosTimerHandle id);
// Due time in milliseconds since 1970, truncated to 32 bits; 0 for an unknown id.
uint32_t Qx_Vos_TimerGetExpiryMs(tQxVosTimerHandle id);

// Body of "VOSTimers"; returns after Qx_VosTimers_Stop.
void Qx_VosTimers_Service(void* arg);
void Qx_VosTimers_Stop();
// Makes the service look at the clock again now: for a time source that was
// set (a test's clock moved by hand), which no kernel timer follows.
void Qx_VosTimers_Rescan();
// Frees every timer (ids stay unused); for a test that starts from an empty table.
void Qx_VosTimers_ResetForTest();
