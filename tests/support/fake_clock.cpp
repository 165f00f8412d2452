#include "tests/support/fake_clock.h"

#include <mutex>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

namespace {
std::mutex g_mutex;
int64_t g_seconds = 0;
int64_t g_nanoseconds = 0;

void FakeClock_Read(struct timespec* out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    out->tv_sec = static_cast<time_t>(g_seconds);
    out->tv_nsec = static_cast<long>(g_nanoseconds);
}
}  // namespace

// The timer service sleeps on the host's clock for the time the clock said was
// left: each move of this clock makes it look again, as the host's own clock
// never jumps.
void FakeClock_Install(int64_t seconds, int64_t nanoseconds) {
    FakeClock_Set(seconds, nanoseconds);
    Qx_Vos_SetTimeSource(FakeClock_Read);
    Qx_VosTimers_Rescan();
}

void FakeClock_Uninstall() {
    Qx_Vos_SetTimeSource(nullptr);
    Qx_VosTimers_Rescan();
}

void FakeClock_Set(int64_t seconds, int64_t nanoseconds) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_seconds = seconds + nanoseconds / 1000000000;
        g_nanoseconds = nanoseconds % 1000000000;
    }
    Qx_VosTimers_Rescan();
}

void FakeClock_AdvanceMs(int64_t ms) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        int64_t ns = g_nanoseconds + (ms % 1000) * 1000000;
        g_seconds += ms / 1000 + ns / 1000000000;
        g_nanoseconds = ns % 1000000000;
    }
    Qx_VosTimers_Rescan();
}

int64_t FakeClock_NowMs() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_seconds * 1000 + g_nanoseconds / 1000000;
}
