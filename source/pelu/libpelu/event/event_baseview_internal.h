#pragma once
// The list's steps shared by its handler, its layout pass and its motion. A
// step works on a copy of the state taken from the element's data area; the
// copy goes back to the element before anything that may call a handler at
// once (which may reach the same list) and is read again afterwards.
#include <cstdint>

#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/event_baseview_physics.h"

constexpr int32_t PELU_BV_UNDEF = static_cast<int32_t>(0x80000000u);
constexpr uint32_t PELU_BV_UNDEF_U = 0x80000000u;
constexpr uint32_t PELU_BV_DATA_SIZE = 192;
constexpr uint32_t PELU_BV_ITEM_DATA_SIZE = 12;
// The layout pass restarts its walk at most this many times.
constexpr int32_t PELU_BV_MAX_RESTARTS = 8;

// get_next_baseview_element flags.
constexpr uint32_t PELU_BV_NEXT_WRAP = 1u << 0;
constexpr uint32_t PELU_BV_NEXT_TREE = 1u << 1;
constexpr uint32_t PELU_BV_NEXT_HIDDEN = 1u << 2;

// Layout bits.
constexpr uint32_t PELU_BV_L_SELECT = 0x001, PELU_BV_L_HIGHLIGHT = 0x002, PELU_BV_L_ENABLE = 0x004,
                   PELU_BV_L_DISABLE = 0x008, PELU_BV_L_ACTIVATE = 0x010, PELU_BV_L_FEED = 0x020,
                   PELU_BV_L_SHOW = 0x040, PELU_BV_L_HIDE = 0x080, PELU_BV_L_COMMIT = 0x200, PELU_BV_L_HOLD = 0x400;

struct tBaseview {
    PELUview* view;
    int32_t list;
    PELUbaseviewState st;
    PELUbaseviewModes modes;
};

// The list's state: 22 (reported) when the element is no widget or its data
// area is not 192 bytes. `check_type` also refuses other widget types (no report).
int32_t baseview_open(PELUview* view, int32_t list, tBaseview* bv, bool check_type);
void baseview_store(tBaseview* bv);
void baseview_reload(tBaseview* bv);
void baseview_modes_from_state(tBaseview* bv);

// An item's record; false (after the size report) when the element has no 12-byte data area.
bool baseview_item_get(PELUview* view, int32_t item, PELUbaseviewItemData* data);
void baseview_item_put(PELUview* view, int32_t item, const PELUbaseviewItemData& data);
uint32_t baseview_item_state(PELUview* view, int32_t item);
void baseview_item_set_state(PELUview* view, int32_t item, uint32_t state);
int32_t baseview_part_of(const tBaseview& bv, int32_t element);  // ePeluBaseviewPart, -1 none
bool baseview_shown(PELUview* view, int32_t element);
void baseview_set_shown(PELUview* view, int32_t element, bool shown);
bool baseview_vertical_list(const tBaseview& bv);
// Length of a part along the axis (percentages of the view length), and its position.
int32_t baseview_part_length(const tBaseview& bv, int32_t element, int32_t view_length);
int32_t baseview_part_position(const tBaseview& bv, int32_t element);
void baseview_write_position(const tBaseview& bv, int32_t element, int64_t position);
int32_t baseview_view_length(const tBaseview& bv);
// 0 normal, 2 overlay, 3 leading, 4 not pointed; headers count as normal.
int32_t baseview_item_layout_mode(const tBaseview& bv, int32_t element);
void baseview_clear_extents(tBaseview* bv);

int32_t get_next_baseview_element(tBaseview* bv, int32_t* cursor, int32_t* type, uint32_t flags);
void baseview_resync_hidden(tBaseview* bv, int64_t time);
void baseview_unlink_item(tBaseview* bv, int32_t item);
void baseview_park_item(tBaseview* bv, int32_t item);
void baseview_unpark_item(tBaseview* bv, int32_t item);
void baseview_link_item(tBaseview* bv, int32_t index, int32_t item);
void baseview_finish_removal(tBaseview* bv, int64_t time, int32_t item);
void baseview_set_row_count(tBaseview* bv, int64_t time, int32_t rows);
bool baseview_is_listed(tBaseview* bv, int32_t item);

struct tBaseviewSection {
    int32_t index;
    int32_t start;
    int32_t length;
    int32_t header_length;
    int32_t element;
    int64_t mode;  // the element's "mode" attribute
};
int32_t find_section(tBaseview* bv, int32_t unit, int32_t view_length, int32_t index, int32_t position,
                     tBaseviewSection* out);
int32_t baseview_get_extents(tBaseview* bv, int32_t* count, int32_t* content, int32_t* minimum, int32_t* maximum);
int32_t baseview_layout(tBaseview* bv, int64_t time, uint32_t bits, uint32_t mode);
void baseview_set_focus_item(tBaseview* bv, int32_t item, int32_t fraction, uint32_t bits);
void baseview_set_selected_item(tBaseview* bv, int32_t item, int32_t index, int64_t time, uint32_t mode);
void find_pointed_item(tBaseview* bv, int32_t x, int32_t y, uint32_t bits);
void update_command_item(tBaseview* bv, int64_t time, int32_t command, int32_t offset, int32_t view_length,
                         uint32_t bits);
int32_t baseview_find_snap_target(tBaseview* bv, int32_t position, int32_t fling, int32_t snap, int32_t* target,
                                  int32_t* index, int32_t* element);
int32_t baseview_pointer_event(tBaseview* bv, int64_t time, uint32_t code, int64_t w1, int64_t w2, int64_t w3);
void baseview_detect_drag(tBaseview* bv, int32_t x, int32_t y);
int32_t baseview_release(tBaseview* bv, int64_t time, int32_t x, int32_t y);
int32_t baseview_animation_tick(tBaseview* bv, int64_t time);
int32_t baseview_scroll_to_index(tBaseview* bv, int64_t time, int32_t index, uint32_t mode);
void baseview_take_pointer(tBaseview* bv);
bool baseview_shift_window_forward(tBaseview* bv);
bool baseview_shift_window_backward(tBaseview* bv);
