#pragma once
// Program-wide C-library helpers of the JavaScript runtime's port layer that the
// platform uses too: bounded string length and reentrant broken-down time.
#include <cstddef>
#include <cstdint>
#include <ctime>

// Bytes before the first NUL, at most limit; 0 for a null text.
size_t Qx_strnlen(const char* text, size_t limit);
// The UTC broken-down time of *seconds (since 1970) in the caller's record, which is
// cleared first; null (the record left cleared) when the conversion fails.
struct tm* Qx_gmtime(const int64_t* seconds, struct tm* out);
// The same in the host's local time zone.
struct tm* Qx_localtime(const int64_t* seconds, struct tm* out);
