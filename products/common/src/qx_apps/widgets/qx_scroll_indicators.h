#pragma once
// Scroll indicators that follow a scrolling list: "scroll-indicator", a row
// or column of pagination dots with a highlight dot sliding from page to page,
// and "scroll-indicator-cog-tracking", which rolls the cog parts of a bound
// "combo-button" along with the content. Both take the list's scroll record
// (the library's PELUscrollData) as the data word of "setvalue".
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// "mode" of a scroll indicator.
constexpr int32_t QX_DOTS_ROW = 0;         // each dot keeps its own width
constexpr int32_t QX_DOTS_ROW_SHARED = 1;  // dots share the page width
constexpr int32_t QX_DOTS_COLUMN = 2;

// The cog tracker's private data ("data-size" 4).
struct CogTrackingCb {
    uint32_t target;  // element offset of the bound button, 0x80000000 when none
};

int32_t pagination_dots_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
int32_t CogTrackingObserverEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second);

// Lays out n dots for page size P (mode 1 shares P between them).
void PaginationDots_Layout(PELUview* view, int32_t element, int32_t pages, int32_t page_size, int32_t mode);
// Places the highlight for position p: 0, or 22 without a highlight dot.
int32_t update_highlight_dot_position(PELUview* view, int32_t element, int32_t pages, int32_t position,
                                      int32_t page_size, int32_t mode);
