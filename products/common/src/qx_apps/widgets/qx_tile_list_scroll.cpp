// The tile list's scrolling arithmetic.
#include "products/common/src/qx_apps/widgets/qx_tile_list_scroll.h"

#include <cmath>
#include <cstdlib>

// Turns pointer positions into scroll steps and computes fling distances, spring motion, resting
// offsets and the shift that brings an entry into view. The gesture struct is the only state kept
// between calls: a press resets it, and moves return 0 until one has marked it as tracked. The
// remaining functions depend on their arguments alone, so they can be called in any order. Offsets
// grow more negative as the list scrolls towards its end.
void TileListGesture_Press(tQxTileGesture* g, int32_t x, int32_t y) {
    g->press_x = g->last_x = x;
    g->press_y = g->last_y = y;
    g->tracked = true;
    g->tap = true;
    g->dragging = false;
}

int32_t TileListGesture_Move(tQxTileGesture* g, int32_t x, int32_t y, int32_t view_height, int32_t velocity,
                             int32_t max_velocity) {
    if (!g->tracked) return 0;
    if (g->tap) {
        int32_t dy = y - g->press_y;
        // Leaving the view starts a drag even within the slop; `slop` is then the whole dy.
        if (y < 0 || y > view_height || std::abs(dy) > QX_TILE_DRAG_SLOP) {
            g->tap = false;
            g->dragging = true;
            int32_t slop = dy < -QX_TILE_DRAG_SLOP  ? -QX_TILE_DRAG_SLOP
                           : dy > QX_TILE_DRAG_SLOP ? QX_TILE_DRAG_SLOP
                                                    : dy;
            // Only the slop is swallowed. With a press at 100 and a move to 100 + slop + 5, last_y
            // becomes 100 + slop, so the 5 still counts in the next step.
            g->press_y += slop;
            g->last_x = g->press_x;
            g->last_y = g->press_y;
            return 0;  // the slop is taken: nothing scrolls yet
        } else if (std::abs(x - g->press_x) > QX_TILE_DRAG_SLOP) {
            // A sideways move ends the tap without starting a drag, so later moves return 0 until
            // the next press.
            g->tap = false;
            return 0;
        }
    }
    if (!g->dragging) return 0;
    int32_t step = y - g->last_y;
    int32_t size = std::abs(velocity);
    if (max_velocity > 0 && size > max_velocity) {
        // Scales the step down by the excess speed: 30 at velocity 2000 with a limit of 1000 gives
        // 15. The product is taken in 64 bits so it cannot overflow.
        step = static_cast<int32_t>(static_cast<int64_t>(step) * max_velocity / size);
    }
    g->last_x = x;
    g->last_y = y;
    return step;
}

int32_t TileListFling_Velocity(int32_t velocity, int32_t max_velocity) {
    // A limit of zero or less means no limit, as in TileListGesture_Move.
    if (max_velocity <= 0) return velocity;
    if (velocity > max_velocity) return max_velocity;
    if (velocity < -max_velocity) return -max_velocity;
    return velocity;
}

int32_t TileListFling_Distance(int32_t velocity, bool align, const tQxTileSpan* spans, uint32_t count,
                               int32_t separator_top, int32_t separator_bottom) {
    auto x = static_cast<int32_t>(static_cast<double>(velocity) * 0.47);
    if (!align) return x;
    for (uint32_t i = 0; i < count; ++i) {
        if (!spans[i].shown) continue;
        int32_t t = x + spans[i].y + separator_top;
        int32_t c = spans[i].height - separator_top - separator_bottom;
        // Picks the entry whose content would straddle the top edge after moving by x.
        if (t <= 0 && t + c > 0) {
            // Under half hidden, its top snaps to 0; otherwise it is scrolled out by its full
            // height. With x = -470, height 100 and no separators, y = 440 gives -440 and y = 400
            // gives -500.
            return -t < c / 2 ? x - t : x - t - spans[i].height;
        }
    }
    return x;
}

void TileListSpring_Eval(int32_t distance, int32_t velocity, int64_t start, int64_t now, int32_t* displacement,
                         int32_t* velocity_out) {
    // Unsigned 32-bit subtraction keeps the difference right when the low half of the clock wraps.
    auto elapsed = static_cast<uint32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
    float tau = static_cast<float>(elapsed) / 1024.0f;
    auto X = static_cast<float>(distance);
    auto V = static_cast<float>(velocity);
    // Closed form of a critically damped spring, so any moment is computed directly without
    // earlier frames. Distance 100 at rest gives displacement 14 and velocity -74 after 512 ticks.
    float g = (7.0f * X + V) * tau;
    float f = std::exp(-7.0f * tau);
    auto d = static_cast<int32_t>(std::round((X + g) * f));
    auto v = static_cast<int32_t>(std::round((V - 7.0f * g) * f));
    // Velocity can still round to non-zero once displacement rounds to 0; clearing it lets both
    // reach zero together.
    if (d == 0 && g * f > -1.0f && g * f < 1.0f) v = 0;
    *displacement = d;
    *velocity_out = v;
}

// The returned offset plus `spring_delta` equals the input offset in each branch. With total 1000,
// view 400 and no separators, -700 settles at -600 with delta -100, and 30 settles at 0 with delta
// 30.
int32_t TileListSettle_Offset(int32_t offset, int32_t total, int32_t view_height, int32_t separator_top,
                              int32_t separator_bottom, int32_t* spring_delta) {
    *spring_delta = 0;
    if (offset <= -separator_top) {
        int32_t h = total;
        if (h >= separator_top + separator_bottom) h -= separator_top + separator_bottom;
        if (offset + h < view_height) {
            int32_t n = view_height - h < 0 ? view_height - h : 0;
            *spring_delta = offset - n;
            return n;
        }
        return offset;
    }
    *spring_delta = offset + separator_top;
    return -separator_top;
}

void TileListPeek_Delta(const tQxTileSpan* spans, uint32_t count, int32_t pointer_y, int32_t view_height,
                        int32_t separator_top, int32_t separator_bottom, int32_t* position, int32_t* delta) {
    *position = QX_TILE_NONE;
    *delta = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const tQxTileSpan& s = spans[i];
        // Both edges are inclusive, so on a shared edge the earlier entry wins.
        if (!s.shown || pointer_y < s.y || pointer_y > s.y + s.height) continue;
        int32_t m = separator_top;
        int32_t c = s.height - separator_top - separator_bottom;
        int32_t b = s.y + m + c;
        *position = static_cast<int32_t>(i);
        // The bottom edge takes precedence: content taller than the view is aligned by its bottom.
        // In a view of 400, a bottom at 450 gives -50.
        if (view_height < c || view_height < b) {
            *delta = view_height - b;
        } else if (s.y + m < 0) {
            *delta = -(s.y + m);
        }
        return;
    }
}
