#pragma once
// The "date-text" widget and the time-format text step the clock widgets share.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "source/pelu/libpelu/event/pelu_event.h"

// True when a strftime format shows seconds (%c %r %S %T %X %Ec %EX %OS; "%%" skipped).
bool time_format_shows_seconds(const char* format);
// Formats `time` by target's "format" text into out; "--" when it is missing,
// empty or fails. Returns whether the format shows seconds.
bool format_time_text(PELUview* view, int32_t target, const struct tm* time, char* out, size_t size);
// Broken-down time of `seconds`: local when the offset is undefined, else UTC plus the offset in minutes.
void broken_down_time(int64_t seconds, int64_t utc_offset_minutes, struct tm* out);
// The re-arm delay of a clock part updated every `interval` ms (60000, 1000 or 10).
int64_t time_widget_delay(int64_t interval, int64_t now_ms);
int32_t date_text_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second);
