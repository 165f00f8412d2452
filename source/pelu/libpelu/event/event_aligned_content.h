#pragma once
// The "aligned-content" widget.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Values 0-3, 10-13, 20-23 and 30-33.
bool aligned_content_value_valid(int64_t value);
// Moves the widget's children by the offset that aligns their bounding box.
int32_t align_content(PELUview* view, int32_t widget);
int32_t aligned_content_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                     int64_t value, int64_t first, int64_t second);
