#pragma once
// The UI library's profiler: per-slot hit counts and times, and a probe of the
// stack depth of one thread.
#include <cstdint>

constexpr uint32_t PELU_PROFILER_SLOTS = 4095;
constexpr uint32_t PELU_PROFILER_NAME_SIZE = 32;

// Clears every slot and the stack probe's owner, notes the time, stores enable.
void reset_profiler(int32_t enable);
// The first call (or restart != 0) makes the calling thread the probed one, its
// current stack address the top; afterwards the depth in bytes below that top,
// the lowest address seen kept for the peak.
int32_t probe_stack(int32_t restart);
// The stack meter of the event queue's guard, one per thread: reset != 0 sets
// the calling thread's baseline (its current stack address) and answers 0;
// afterwards the bytes in use below that baseline on this thread. A thread
// that never set a baseline answers 0.
uint32_t get_stack_depth(int32_t reset);
// Writes the peak stack size and every slot with hits and time to the log sink.
void print_profiler();
