#pragma once
// Plays the "VOSTimers" thread for a module under a fake clock: finds the timers
// that are armed, so a test can move the clock to the next due time and hand the
// expiry to the module itself.
#include <cstdint>
#include <functional>
#include <vector>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

struct QxTestTimer {
    tQxVosTimerHandle id;
    uint32_t due_ms;  // on the 32-bit scale of Qx_Vos_GetTicksMs
};

// Every timer armed now, oldest id first (ids are never reused within a process,
// so a module's timers keep the order it created them in).
std::vector<QxTestTimer> QxTest_ArmedTimers();
// The armed timer due first, or {0, 0} when none is.
QxTestTimer QxTest_NextTimer();
// Runs the fake clock (at start_s seconds when start_ticks was read) up to until_ms
// after that start: pump hands queued messages to the module, then each timer due
// by then is disarmed, the clock set to its due time and fire called with it.
void QxTest_RunTimersTo(int64_t start_s, uint32_t start_ticks, uint32_t until_ms, const std::function<void()>& pump,
                        const std::function<void(tQxVosTimerHandle)>& fire);
