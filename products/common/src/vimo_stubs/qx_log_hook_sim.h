#pragma once
// The device's log hook: the watch hands every log line of level 20 and above to
// its flash log. The desktop keeps nothing.
#include <cstdarg>
#include <cstdint>

// prefix: the line's "[L][time][] " prefix; format and args: the caller's message.
// Returns 1 (nothing kept).
int32_t Qx_Sim_DeviceLogHook(uint32_t level, const char* prefix, const char* format, va_list args);
