#pragma once
// The tile list's scrolling arithmetic: the drag gesture with its slop, the
// fling distance (with the snap of align mode), the critically damped spring
// that carries the visible position to the scroll offset, the settle bounds
// and the peek delta. Pixels relative to the top of the list's container;
// velocities in pixels per 1024 ms.
#include <cstdint>

constexpr int32_t QX_TILE_NONE = INT32_MIN;  // 0x80000000
constexpr int32_t QX_TILE_DRAG_SLOP = 20;

// One laid-out entry as the scrolling code sees it.
struct tQxTileSpan {
    int32_t y;       // top on screen
    int32_t height;  // laid-out height, separators included
    bool shown;
};

// The pointer state of one gesture.
struct tQxTileGesture {
    int32_t press_x, press_y;
    int32_t last_x, last_y;
    bool tracked;   // a press is being tracked
    bool tap;       // not moved past the slop
    bool dragging;  // the list holds the pointer
};

void TileListGesture_Press(tQxTileGesture* g, int32_t x, int32_t y);
// A pointer move: the pixels the content scrolls by (0 while still a tap
// candidate, and on the move that starts the drag: the slop is taken off the
// press point). `view_height` is the container height; `velocity` the pointer
// velocity's size and `max_velocity` the list's limit (0 none).
int32_t TileListGesture_Move(tQxTileGesture* g, int32_t x, int32_t y, int32_t view_height, int32_t velocity,
                             int32_t max_velocity);

// The release velocity clamped to the limit (0 none).
int32_t TileListFling_Velocity(int32_t velocity, int32_t max_velocity);
// The fling distance for a release velocity: trunc(v x 0.47); in align mode
// corrected so that a content top lands at the view's top.
int32_t TileListFling_Distance(int32_t velocity, bool align, const tQxTileSpan* spans, uint32_t count,
                               int32_t separator_top, int32_t separator_bottom);

// The spring at `now` for a start displacement X and start velocity V.
void TileListSpring_Eval(int32_t distance, int32_t velocity, int64_t start, int64_t now, int32_t* displacement,
                         int32_t* velocity_out);

// The scroll offset that keeps content of height `total` inside a view of
// height `view_height`; the offset moves there and the spring distance takes
// the difference (returned through `spring_delta`).
int32_t TileListSettle_Offset(int32_t offset, int32_t total, int32_t view_height, int32_t separator_top,
                              int32_t separator_bottom, int32_t* spring_delta);

// The entry under the pointer y and the delta that brings its content into
// view; position none and delta 0 without a hit.
void TileListPeek_Delta(const tQxTileSpan* spans, uint32_t count, int32_t pointer_y, int32_t view_height,
                        int32_t separator_top, int32_t separator_bottom, int32_t* position, int32_t* delta);
