#pragma once
// The application grid: pages of four tiles side by side, filled by the
// switcher, laid out on load, reordered by a long press and drag that pages at
// the screen's edges.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu.h"

constexpr int32_t kSwitcherGridUnset = static_cast<int32_t>(0x80000000u);
constexpr uint32_t kSwitcherGridDisplayWidth = 336;

enum eSwitcherGridFlag : uint32_t {
    kswitcher_grid_busy = 0x01,
    kswitcher_grid_capture = 0x02,
    kswitcher_grid_picked = 0x04,
    kswitcher_grid_dragging = 0x08,
    kswitcher_grid_transition = 0x10,
    kswitcher_grid_margin_guard = 0x20,
    kswitcher_grid_right_margin = 0x40,
    kswitcher_grid_left_margin = 0x80,
};

// The grid's owner: (view, owner element, 0, time, event, 0, 0, argument).
typedef int32_t (*tSwitcherGridOwnerCb)(PELUview* view, uint32_t owner, uint32_t zero, int64_t time, uint32_t event,
                                        int64_t value, int64_t first, int64_t argument);

// The grid's private block. Every field is four bytes wide so that the block
// needs no more than the four-byte alignment of the element records.
struct tSwitcherGridData {
    uint32_t due_lo;  // pagination due time (ms of the UI clock), INT64_MIN none
    uint32_t due_hi;
    uint32_t owner_cb_lo;
    uint32_t owner_cb_hi;
    uint32_t owner;
    uint32_t flags;
    int32_t start_x, start_y;      // pointer start in grid coordinates
    int32_t pointer_x, pointer_y;  // current pointer in screen coordinates
    int32_t tiles;
    int32_t slot_x[4], slot_y[4];
    uint32_t first_page, first_tile, container, scroller, page_transform;
    int32_t width, height;
    int32_t origin_x, origin_y;
    uint32_t reorder_tile;
    int32_t tile_start_x, tile_start_y;
    int32_t current_page;
    uint32_t pending_page;
    int32_t image_dx, image_dy;
    int32_t swap_distance, pagination_margin, pagination_delay;
    int32_t vacancy_quadrant;
    uint32_t vacancy_page;
    uint8_t slot_by_quadrant[4];
    uint8_t quadrant_by_slot[4];
};
static_assert(sizeof(tSwitcherGridData) <= 216, "the grid's block");

struct tSwitcherGridPage {
    uint32_t next, self, previous;
    int32_t index;
    uint32_t quadrant[4];
};
static_assert(sizeof(tSwitcherGridPage) <= 64, "the page's block");

struct tSwitcherGridItem {
    uint32_t next, self;
};

// One tile per call, pages as needed; the tile's persistent handle or 0.
uint32_t SwitcherGrid_AddApplicationTile(PELUview* view, uint32_t grid, const char* page_symbol,
                                         const char* tile_symbol);
int32_t InitializeSlotInformation(PELUview* view, uint32_t grid, uint32_t container, uint32_t scroller,
                                  tSwitcherGridOwnerCb owner_cb, uint32_t owner);
uint32_t SwitcherGrid_GetFirstTile(PELUview* view, uint32_t grid);
uint32_t SwitcherGrid_GetNextTile(PELUview* view, uint32_t grid, uint32_t tile);
uint32_t SwitcherGrid_FindTileByValue(PELUview* view, uint32_t grid, int32_t value);
bool SwitcherGrid_IsReordering(PELUview* view, uint32_t grid);
// The grid's block (null when the element is no svg or use).
tSwitcherGridData* SwitcherGrid_Data(PELUview* view, uint32_t grid);
tSwitcherGridPage* SwitcherGrid_PageData(PELUview* view, uint32_t page);
int32_t PageCoordinatesToQuadrantIndex(int32_t width, int32_t height, int32_t x, int32_t y);
// The tile's "item-transform" group takes the page-transform group's scale,
// placed about the centre of the tile's page (while it moves, along its move).
int32_t UpdateTileScaleAndTranslation(PELUview* view, uint32_t tile, tSwitcherGridData* d, uint32_t group,
                                      int64_t time);
