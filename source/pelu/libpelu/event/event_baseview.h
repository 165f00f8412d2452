#pragma once
// The scrolling list's widget handlers. The list itself checks its "mode" on
// load and otherwise takes the default handling; its items pass their own
// events up to the list and ask it to lay out again when their state changes.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

int32_t baseview_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                       int64_t w2, int64_t w3);
// "baseview-item" and "baseview-header".
int32_t baseview_item_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                            int64_t w2, int64_t w3);
