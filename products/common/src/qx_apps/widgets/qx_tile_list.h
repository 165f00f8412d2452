#pragma once
// The tile list's records and its element handlers: the list, its items
// (headers and footers alike) and its pools of spare items. Positions on
// screen are pixels from the top of the list's container; none is 0x80000000.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t QX_TILE_LIST_DATA_SIZE = 352;
constexpr uint32_t QX_TILE_ITEM_DATA_SIZE = 128;
constexpr uint32_t QX_TILE_POOL_DATA_SIZE = 16;

// List flags.
constexpr uint32_t QX_TL_LOADED = 0x1;
constexpr uint32_t QX_TL_REORDER = 0x2;
constexpr uint32_t QX_TL_PEEK = 0x4;
constexpr uint32_t QX_TL_ALIGN = 0x8;
constexpr uint32_t QX_TL_READ_ORDER = 0x100000;
constexpr uint32_t QX_TL_INDICATORS = 0x200000;
constexpr uint32_t QX_TL_DIRECTION_EVENTS = 0x400000;

// The records live in element data blocks, which the engine keeps on 4-byte
// boundaries: no field may need more.
#pragma pack(push, 4)
struct TileListAnim {
    int64_t start;
    int32_t from;
    int32_t to;
};
struct TileListAnimParams {
    int32_t duration;
    int32_t reserved;
    int32_t easing[4];
};

struct TileListData {
    int64_t scroll_start;
    int64_t autoscroll_time;
    int64_t next_tick;
    TileListAnimParams height_change, appear, disappear, move, shift;
    uint32_t flags;
    int32_t scroll_offset;
    int32_t anchor_length;
    int32_t anchor_y;
    int32_t displacement;
    int32_t press_x, press_y, last_x, last_y;
    int32_t spring_distance, spring_velocity;
    int32_t value;
    int32_t direction_index;
    int32_t first_visible, last_visible;
    int32_t item_count;
    int32_t virtual_total;
    int32_t virtual_margin;
    int32_t first_virtual;
    int32_t first_tile_top, last_tile_bottom;
    int32_t requested_position;
    int32_t request_direction;
    int32_t reserved;
    void* tile_request;
    void* tile_request_user;
    int32_t first, last;
    int32_t first_pool;
    uint32_t name_ids[4];
    int32_t peek_position;
    int32_t dragged_position;
    int32_t upper_boundary, lower_boundary;
    int32_t dragged_centre;
    int32_t autoscroll_accumulator;
    int32_t autoscroll_step;
    int32_t drop_position, drop_gap;
    int32_t separator_top, separator_bottom;
    void* overscroll_observer;
    void* top_observer;
    int32_t max_velocity;
};
static_assert(sizeof(TileListData) <= QX_TILE_LIST_DATA_SIZE, "the list's private block");

struct TileListItemData {
    TileListAnim height, scale, translate_x, translate_y, shift_anim, opacity;
    int32_t height_fraction;
    int32_t shift;
    int32_t saved_layer;
    int32_t next, previous;
    int32_t owner;
    uint32_t flags;
};
static_assert(sizeof(TileListItemData) <= QX_TILE_ITEM_DATA_SIZE, "an item's private block");

struct TileListPoolData {
    uint32_t count;
    int32_t next;
    int32_t first;
    int32_t last;
};
#pragma pack(pop)
static_assert(sizeof(TileListPoolData) == QX_TILE_POOL_DATA_SIZE, "a pool's private block");
static_assert(alignof(TileListData) == 4 && alignof(TileListItemData) == 4, "4-byte records");

// The element's records; null when it is not a list / item / pool of the right size.
TileListData* TileList_Data(PELUview* view, int32_t element);
TileListItemData* TileList_ItemData(PELUview* view, int32_t element);
TileListPoolData* TileList_PoolData(PELUview* view, int32_t element);

int32_t TileListEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second);
int32_t TileListItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
int32_t TileListPoolEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second);
