#pragma once
// The heap thresholds the simulator's start-up sets, for benchmarks whose
// figure depends on them: freed memory stays mapped instead of going back to
// the kernel and faulting in again on the next frame or message.
#include <malloc.h>

inline void QxBench_SimulatorHeap() {
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}
