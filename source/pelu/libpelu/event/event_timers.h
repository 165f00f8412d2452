#pragma once
// Event timers: up to 256 "timer" events per application, multiplexed onto
// the host's one-shot glue timers.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t set_event_timer(PELUview* view, int32_t target, int64_t delay, uint64_t value);
int32_t event_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t due);
int32_t cancel_event_timers(PELUview* view);
