#pragma once
// The ISO 8601 time stamp of log lines and JSON texts.
#include <cstddef>
#include <cstdint>

// Writes "YYYY-MM-DDTHH:MM:SS.mmm" and "Z" (utc) or the local offset ("+0100")
// into buf; the length snprintf counts (the text is cut to size when longer).
// The year printed is 2000 + (year mod 100): 1970 prints as 2070.
int32_t Qxutil_FormatIso8601(char* buf, size_t size, uint64_t ms_since_1970, bool utc);
