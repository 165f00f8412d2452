#pragma once
// Event timers: up to 256 "timer" events per application, multiplexed onto
// the host's one-shot glue timers.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t set_event_timer(PELUview* view, int32_t target, int64_t delay, uint64_t value);
// A timer for the element of the topmost view only (elsewhere nothing is armed,
// result 0). A delay of a minute or more ends 5 ms past the next whole minute of
// the wall clock; one of a second or more ends 5 ms past a whole second of
// `time` (delay - time % 1000 + 5). The event code is not used.
int32_t set_aligned_event_timer(PELUview* view, int32_t element, uint32_t code, int64_t time, int64_t delay);
// The delay set_aligned_event_timer arms for `delay` at `time` and wall-clock
// milliseconds `wall_ms`.
int64_t aligned_event_timer_delay(int64_t time, int64_t delay, int64_t wall_ms);
int32_t event_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t due);
int32_t cancel_event_timers(PELUview* view);
