#include "source/pelu/libpelu/pelulib/pelu_profiler.h"

#include <pthread.h>

#include <cstring>

#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/pelulib/pelu_time.h"

namespace {
// One thread probes the stack at a time (the first after a reset), so none of
// this is locked.
struct tProfiler {
    bool probing;
    pthread_t owner;
    uintptr_t top;
    uintptr_t lowest;
    char names[PELU_PROFILER_SLOTS][PELU_PROFILER_NAME_SIZE];
    uint16_t counts[PELU_PROFILER_SLOTS];
    uint16_t times_ms[PELU_PROFILER_SLOTS];
    uint64_t reset_ms;
    int32_t enable;
};
tProfiler s_profiler;

uintptr_t prv_stack_address() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }
}  // namespace

void reset_profiler(int32_t enable) {
    memset(s_profiler.names, 0, sizeof s_profiler.names);
    memset(s_profiler.counts, 0, sizeof s_profiler.counts);
    memset(s_profiler.times_ms, 0, sizeof s_profiler.times_ms);
    s_profiler.probing = false;
    s_profiler.top = 0;
    s_profiler.lowest = 0;
    s_profiler.reset_ms = pelu_time_ms();
    s_profiler.enable = enable;
}

int32_t probe_stack(int32_t restart) {
    uintptr_t here = prv_stack_address();
    if (!s_profiler.probing || restart != 0) {
        s_profiler.probing = true;
        s_profiler.owner = pthread_self();
        s_profiler.top = here;
        s_profiler.lowest = here;
        return 0;
    }
    if (!pthread_equal(s_profiler.owner, pthread_self())) {
        return 0;  // another thread's stack says nothing about the probed one
    }
    if (here < s_profiler.lowest) {
        s_profiler.lowest = here;
    }
    return here < s_profiler.top ? static_cast<int32_t>(s_profiler.top - here) : 0;
}

namespace {
// Each application thread meters its own stack, so nothing here is shared.
thread_local uintptr_t t_stack_baseline = 0;
}  // namespace

uint32_t get_stack_depth(int32_t reset) {
    const uintptr_t here = prv_stack_address();
    if (reset != 0) {
        t_stack_baseline = here;
        return 0;
    }
    if (t_stack_baseline == 0 || here >= t_stack_baseline) {
        return 0;
    }
    return static_cast<uint32_t>(t_stack_baseline - here);
}

void print_profiler() {
    int32_t enable = s_profiler.enable;
    s_profiler.enable = 0;
    pelu_log("PELU: Peak stack size: %d", static_cast<int>(s_profiler.top - s_profiler.lowest));
    pelu_log("PELU:    TIME,  COUNT, OFFSET, NAME");
    for (uint32_t slot = 0; slot < PELU_PROFILER_SLOTS; ++slot) {
        uint32_t time = s_profiler.times_ms[slot];
        if (s_profiler.counts[slot] == 0 || time == 0) {
            continue;
        }
        pelu_log("PELU: %3u.%03u, %6u,   ?%03X, %s", time / 1000, time % 1000,
                 static_cast<unsigned>(s_profiler.counts[slot]), slot, s_profiler.names[slot]);
    }
    s_profiler.enable = enable;
}
