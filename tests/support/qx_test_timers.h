#pragma once
// Plays the "VOSTimers" thread for a module under a fake clock: finds the timers
// that are armed, so a test can move the clock to the next due time and hand the
// expiry to the module itself.
#include <cstdint>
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
