#pragma once
// The scrolling list: its state record kept in the list element's 192-byte
// data area, its items' 12-byte records, the window over more rows than item
// elements, the handlers of the list's part types and the list operations the
// product calls.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// A list showing more rows than it has item elements (allocated by the first
// "setdata" that sets a row count, freed on "unload").
struct PELUbaseviewWindow {
    int32_t row_count;
    int32_t start;  // row of the first item element
    int32_t first_position;
    int32_t first_length;
    int32_t last_position;
    int32_t last_length;
    int32_t direction;        // of the finger: positive towards smaller coordinates
    int32_t last_coordinate;  // along the axis
};
static_assert(sizeof(PELUbaseviewWindow) == 32, "window record");

// Indexes of the part types in PELUbaseviewState::type_handles.
enum ePeluBaseviewPart : uint32_t {
    kpelu_bv_background = 0,
    kpelu_bv_command = 1,
    kpelu_bv_header = 2,
    kpelu_bv_animated_header = 3,
    kpelu_bv_item = 4,
};

// Indexes of the mode digits in PELUbaseviewState::modes.
enum ePeluBaseviewDigit : uint32_t {
    kpelu_bv_wrap = 0,
    kpelu_bv_axis = 1,
    kpelu_bv_section = 2,
    kpelu_bv_snap = 3,
    kpelu_bv_end_limit = 4,
    kpelu_bv_alignment = 5,
    kpelu_bv_step = 6,
    kpelu_bv_overscroll = 7,
};

// The list's state (0x80000000 is undefined in every 32-bit field).
struct PELUbaseviewState {
    uint32_t reserved0;
    uint32_t reserved1;
    uint32_t flags;
    int32_t offset;
    int64_t animation_start;
    int32_t spring_displacement;
    int32_t spring_velocity;  // pixels per 1024 ms
    int32_t section_count;
    int32_t content_length;
    int16_t minimum_offset;  // 0x8000 undefined
    int16_t maximum_offset;
    int32_t range_min_index;
    int32_t range_min_position;
    int32_t pointer_start[2];
    int32_t pointer_current[2];
    int32_t velocity_override[2];
    int32_t wheel_position[2];
    int32_t page_step;
    int32_t page_remainder;
    uint32_t focus_item;
    int32_t focus_fraction;  // 16.16 of the focus item's length
    int32_t focus_position;
    int32_t current_index;
    uint32_t selected_item;
    int32_t highlighted_index;
    uint32_t highlighted_item;
    uint32_t active_command;
    uint32_t type_handles[5];  // ePeluBaseviewPart
    uint8_t modes[8];          // ePeluBaseviewDigit
    uint8_t wheel_enabled;
    uint8_t damping;
    uint16_t distance;
    uint32_t first_item;
    uint32_t last_item;
    uint32_t first_hidden;
    uint16_t item_count;
    uint16_t hidden_count;
    uint32_t background;
    uint32_t start_command;
    uint32_t end_command;
    PELUbaseviewWindow* window;
};
static_assert(sizeof(PELUbaseviewState) == 192, "the list's data area is 192 bytes");
static_assert(offsetof(PELUbaseviewState, animation_start) == 16, "state layout");
static_assert(offsetof(PELUbaseviewState, minimum_offset) == 40, "state layout");
static_assert(offsetof(PELUbaseviewState, type_handles) == 124, "state layout");
static_assert(offsetof(PELUbaseviewState, modes) == 144, "state layout");
static_assert(offsetof(PELUbaseviewState, first_item) == 156, "state layout");
static_assert(offsetof(PELUbaseviewState, window) == 184, "state layout");

// Flag bits of the list's state.
constexpr uint32_t PELU_BV_BUSY = 1u << 0;
constexpr uint32_t PELU_BV_POINTER_DOWN = 1u << 1;
constexpr uint32_t PELU_BV_UNDECIDED = 1u << 2;
constexpr uint32_t PELU_BV_DRAGGING = 1u << 3;
constexpr uint32_t PELU_BV_ANIMATING = 1u << 4;
constexpr uint32_t PELU_BV_APP_ANIMATION = 1u << 5;
constexpr uint32_t PELU_BV_CONTINUED_PRESS = 1u << 6;
constexpr uint32_t PELU_BV_REBUILDING = 1u << 7;
constexpr uint32_t PELU_BV_FROZEN = 1u << 8;
constexpr uint32_t PELU_BV_HAS_INDICATORS = 1u << 12;
constexpr uint32_t PELU_BV_INDICATORS_REQUESTED = 1u << 13;
constexpr uint32_t PELU_BV_INDICATORS_SHOWN = 1u << 14;
constexpr uint32_t PELU_BV_INDICATORS_IN_RANGE = 1u << 15;
constexpr uint32_t PELU_BV_HEADERS_CHANGED = 1u << 16;
constexpr uint32_t PELU_BV_PAGING = 1u << 17;
constexpr uint32_t PELU_BV_INITIAL_VALUE = 1u << 20;

// An item's, header's or animated header's 12-byte record.
struct PELUbaseviewItemData {
    uint32_t previous;
    uint32_t next;
    int32_t state;
};
static_assert(sizeof(PELUbaseviewItemData) == 12, "item data area");

constexpr uint32_t PELU_BV_ITEM_SELECTED = 1u << 0;
constexpr uint32_t PELU_BV_ITEM_HIGHLIGHTED = 1u << 1;
constexpr uint32_t PELU_BV_ITEM_FOCUS = 1u << 2;
constexpr uint32_t PELU_BV_ITEM_FIT_WIDTH = 1u << 3;
constexpr uint32_t PELU_BV_ITEM_FIT_HEIGHT = 1u << 4;
constexpr uint32_t PELU_BV_ITEM_APP_FOCUS = 1u << 5;
constexpr uint32_t PELU_BV_ITEM_NEW = 1u << 6;
constexpr uint32_t PELU_BV_ITEM_REMOVING = 1u << 7;
// An animated header's state word.
constexpr uint32_t PELU_BV_HEADER_BEFORE_VIEW = 1u << 0;
constexpr uint32_t PELU_BV_HEADER_ANNOUNCE = 1u << 1;

// Handlers of the part types.
int32_t baseview_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                       int64_t w2, int64_t w3);
// "baseview-item" and "baseview-header".
int32_t baseview_item_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                            int64_t w2, int64_t w3);
int32_t baseview_animated_header_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                       int64_t w1, int64_t w2, int64_t w3);
// Returns 0 for every event and does nothing else.
int32_t baseview_background_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3);

// List operations (element offsets; 0x80000000 undefined). Each answers 22
// for an element that is not a loaded list.
int32_t baseview_is_idle(PELUview* view, int32_t list);
int32_t baseview_is_virtual(PELUview* view, int32_t list);
int32_t baseview_get_item_count(PELUview* view, int32_t list);
int32_t baseview_get_first_item(PELUview* view, int32_t list);
int32_t baseview_get_last_item(PELUview* view, int32_t list);
int32_t baseview_get_next_item(PELUview* view, int32_t list, int32_t item);
int32_t baseview_get_previous_item(PELUview* view, int32_t list, int32_t item);
int32_t baseview_get_item_at(PELUview* view, int32_t list, int32_t index);
int32_t baseview_insert_item(PELUview* view, int32_t list, int32_t index, int32_t item, int32_t quiet);
// `element` is the list (the index names the item) or one of its items.
int32_t baseview_remove_widget_item(PELUview* view, int32_t element, int32_t index, int32_t animate);
int32_t baseview_move_item(PELUview* view, int32_t list, int32_t from, int32_t to, int32_t quiet);
int32_t baseview_capture_pointer(PELUview* view, int32_t list, int32_t x, int32_t y);
