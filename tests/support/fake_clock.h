#pragma once
// A wall clock that tests set by hand. Installed as the OS layer's time source, it
// drives every clock reading (ticks, seconds, local date and time, timer due
// times); the host clock is back once it is uninstalled.
#include <cstdint>

// Installs the fake clock at the given instant (seconds since 1970 and nanoseconds).
void FakeClock_Install(int64_t seconds, int64_t nanoseconds);
void FakeClock_Uninstall();
void FakeClock_Set(int64_t seconds, int64_t nanoseconds);
void FakeClock_AdvanceMs(int64_t ms);
// The instant in milliseconds since 1970.
int64_t FakeClock_NowMs();
