#pragma once
// The built-in scroll indicators: a row of page dots and a scrollbar whose
// thumb two length animations move and size. A scrolling list feeds them
// position records with "setvalue".
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t PELU_SCROLL_DATA_TAG = 0x10010;
// w3 of "setvalue" (w1 = 1, w2 the sender's mode).
struct PELUscrollData {
    uint32_t tag;
    int32_t position;  // how far the list has scrolled, pixels
    int32_t visible;   // visible length
    int32_t total;     // total length
};
static_assert(sizeof(PELUscrollData) == 16, "position record");

int32_t scroll_indicator_pages_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                     int64_t w1, int64_t w2, int64_t w3);
int32_t scroll_indicator_pages_item_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                          int64_t w1, int64_t w2, int64_t w3);
int32_t scroll_indicator_scrollbar_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                         int64_t w1, int64_t w2, int64_t w3);
