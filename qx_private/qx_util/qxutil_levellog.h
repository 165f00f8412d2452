#pragma once
// The voice layer's own small dependency interface on the desktop: a levelled
// printf logger, the assertion hook, a debugger trap and an 8-byte hex dump.
#include <cstddef>
#include <cstdint>

// Prints nothing below level 40; "[%c]:  " for 40..99, "[%-8s] " for 100.
void Qxutil_LevelLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void Qx_Voice_Dep_AssertShim(const char* file, int32_t line, uint32_t value);
[[noreturn]] void Qx_Voice_Dep_Assert(const char* file, int32_t line, uint32_t value);
void Qxutil_DebugTrap();
void Qxutil_HexDump(const uint8_t* bytes, size_t length);
