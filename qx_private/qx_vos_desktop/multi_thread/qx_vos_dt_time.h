#pragma once
// The time source: the host's wall clock read as the platform's real-time clock,
// in the shapes the rest of the system stamps messages, timers and logs with.
#include <cstdint>
#include <ctime>

#include "qx_private/qx_include/qx_status.h"

// Reads the current wall-clock time into out; tests install one to drive every
// clock of this module. nullptr restores the host clock.
typedef void (*tQxVosTimeSourceFn)(struct timespec* out);
void Qx_Vos_SetTimeSource(tQxVosTimeSourceFn source);

// The raw wall-clock time every reading below is derived from.
void Qx_Vos_GetTimeSpec(struct timespec* out);

// Microseconds on the monotonic clock, which every time limit of the OS layer
// runs on: a host clock change must not stretch or cut a wait. Not affected by
// the time source above.
uint64_t Qx_Vos_MonotonicUs();
// The monotonic time ms milliseconds from now, as an absolute clock-wait deadline.
struct timespec Qx_Vos_MonotonicDeadlineMs(uint32_t ms);

// Seconds since 1970; ms (may be null) gets the milliseconds of the current second.
uint32_t Qx_Vos_GetRtcSeconds(uint16_t* ms);
// seconds x 1000 + microseconds / 1000, wrapping: the message and timer stamp.
uint32_t Qx_Vos_GetTicksMs();
uint32_t Qx_Vos_GetTimeMs();
// Milliseconds since 1970.
eQxStatus Qx_Vos_GetTimeMs64(uint64_t* out);
// seconds x 1000000 + microseconds, wrapping.
uint32_t Qx_Vos_GetTimeUs();
uint32_t Qx_Vos_GetTimeSec();

// Local time; year = 2000 + (years since 1900 mod 100). Every out may be null.
eQxStatus Qx_Vos_GetLocalDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                  uint8_t* second);
eQxStatus Qx_Vos_GetUtcDateTime(uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* hour, uint8_t* minute,
                                uint8_t* second);
// The local date and time as seconds since 1970 without zone; ms (may be null) gets 0.
uint32_t Qx_Vos_GetLocalSeconds(uint16_t* ms);
// Local seconds minus UTC seconds.
int32_t Qx_Vos_GetUtcOffsetSec();
bool Qx_Vos_IsDst();
// The host clock cannot be set from here: always refused.
eQxStatus Qx_Vos_SetRtcTime(uint32_t seconds, uint32_t precision, uint32_t flags);
// The host clock's own zone is used; the offset is accepted and ignored.
eQxStatus Qx_Vos_SetUtcOffset(int32_t seconds, uint32_t second_argument);
