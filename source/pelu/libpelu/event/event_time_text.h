#pragma once
// The "time-text" widget.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The text the child `id` shows for a duration of `value` ms when unit
// `top_unit` (0 hours ... 5 milliseconds, -1 none) is on top. False for an id
// that is not a part; an empty text means nothing is sent.
bool format_time_text_part(const char* id, int64_t value, int top_unit, char* out, size_t size);
int32_t time_text_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                               int64_t value, int64_t first, int64_t second);
