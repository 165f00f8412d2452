#pragma once
// The "popup-tray" class's private data and its flag bits (the class handler
// and the tracking setter are declared with the other classes).
#include <cstdint>

namespace popup_tray {

// Flag bits.
constexpr uint32_t k_bottom = 0x1, k_busy = 0x2, k_pressed = 0x4, k_tracking = 0x8, k_captured = 0x10,
                   k_dragging = 0x20, k_forwarding = 0x40, k_forward_call = 0x80, k_animating = 0x100,
                   k_peek_enabled = 0x200, k_is_peek = 0x400, k_is_closed = 0x800, k_is_open = 0x1000, k_fling = 0x2000,
                   k_armed = 0x4000, k_notifying = 0x8000, k_cancelled = 0x10000, k_quiet = 0x20000,
                   k_ignore_touch = 0x40000;
constexpr uint32_t k_state_bits = k_is_peek | k_is_closed | k_is_open;
constexpr uint32_t k_start = 0x80;  // internal: the settle animation starts

// Request flag bits of a set-state.
constexpr uint32_t k_req_peek_on = 0x10, k_req_peek_off = 0x20, k_req_quiet = 0x40, k_req_cancel = 0x8,
                   k_req_force = 0x100, k_req_content = 0x3;

// The tray's private data (kept unaligned by the library; copied in and out).
struct PopupTrayCb {
    uint32_t flags;
    uint64_t start_time;
    uint32_t duration;
    int32_t target;
    int32_t extent;
    int32_t start_position;
    int32_t touch_x;
    int32_t touch_y;
    int32_t last_x;
    int32_t last_y;
    uint32_t tray;
    uint32_t content;
    uint32_t tracking;
    uint32_t background;
    uint32_t page_background;
    uint32_t parent_tray;
    uint16_t easing[4];
};
static_assert(sizeof(PopupTrayCb) <= 100, "the tray's data fits its 100 bytes");

}  // namespace popup_tray
