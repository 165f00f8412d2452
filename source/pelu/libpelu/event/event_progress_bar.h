#pragma once
// The "progress-bar" widget.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The sweep of an arc for `percent` (clamped to 0..100); a mode whose last
// digit is 2 fills counter-clockwise from -360 degrees.
int32_t progress_sweep_angle(int32_t percent, int64_t mode);
int32_t progress_bar_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
