/*
 * Draws rectangles, circles, ring arcs, their gradient forms and straight lines, or hit-tests them
 * when the renderer is in selection mode. A drawing call fills a PELUdrawState, builds a placement
 * matrix that stretches ready-made geometry over the shape's box, and submits it with the current
 * modelview; lines compute their own triangle strip instead. In selection mode the shape becomes a
 * polygon, the colour argument serves as the hit value, and the result goes to graphics->hit while
 * the call returns 0, hit or not. Arcs and rounded corners pick coarser geometry when the shape is
 * small in device pixels. The geometry, coarse_rings and coarse_corners tables of PELUgraphics
 * must therefore be filled before the first draw.
 */
#include "source/pelu/libpelu/graphics/graphics_shapes.h"

#include <algorithm>
#include <cmath>

#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kCos5 = 0.9961947f;
constexpr float kSin5 = 0.087155744f;
constexpr float kCos45 = 0.70710677f;
// Seven steps give 8 points a side. With both sides and the closing point that makes 17, the size
// of the outline array and the most graphics_select_polygon takes before cutting the rest off, so
// this cannot grow alone.
constexpr int32_t kArcOutlineSteps = 7;
// Added to the outer radii only, so a touch slightly outside a thin arc still counts.
constexpr float kArcOutlineGrowth = 8.0f;
// One tip, 18 pairs for each end and the other tip: 1 + 36 + 36 + 1. It has to follow the loop
// counts in draw_graphics_line, which fills the array without a bounds check.
constexpr int32_t kRoundLineVertices = 74;

// 65536 maps to 1.0. Outlines carry this as their z, but hit_test_polygon projects them at depth
// 0, so it does not change which touches hit.
float prv_brightness_z(int32_t brightness) { return brightness / 65536.0f; }

// Tests the octagon inscribed in the circle, so a touch between a chord and the true edge misses;
// the gap is at most about 8% of r. Returns 1 on a hit, which lets the line code stop at the first
// part hit.
int32_t prv_select_circle(PELUgraphics* graphics, float cx, float cy, float r, int32_t value) {
    const float c = r * kCos45;
    const float octagon[16] = {cx + r, cy, cx + c, cy - c, cx, cy - r, cx - c, cy - c,
                               cx - r, cy, cx - c, cy + c, cx, cy + r, cx + c, cy + c};
    return graphics_select_polygon(graphics, 8, octagon, 0.0f, value);
}

// The arc's start (degrees from +x, clockwise on the display) and span after the
// sweep's sign and the limits are applied.
void prv_arc_range(int32_t start, int32_t sweep, bool selecting, int32_t* first_degree, int32_t* span) {
    int32_t s = sweep < 0 ? -sweep : sweep;
    // Past a full turn the outline would wrap over itself, and the even-odd rule of the hit test
    // would count the doubly covered part as outside.
    if (selecting) {
        s = std::min(s, 360);
    }
    s = std::min(s, 720);
    // A negative sweep is turned into a forward one from its far end: start 0 with sweep -90
    // becomes start -90 and span 90. Taking off another 90 below puts start 0 at the top of the
    // box, as the geometry counts from +x.
    if (sweep < 0) {
        start += sweep;
    }
    *first_degree = start - 90;
    *span = s;
}

// Builds a closed outline that runs along the inner edge and back along the outer one. A full turn
// gives two seven-sided rings joined by a seam that is walked both ways and so cancels out, which
// keeps the hole a miss.
void prv_select_arc(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, int32_t thickness,
                    int32_t first_degree, int32_t span, int32_t value, float z) {
    const float cx = x + w / 2.0f;
    const float cy = y + h / 2.0f;
    float outer_a = w / 2.0f + kArcOutlineGrowth;
    float outer_b = h / 2.0f + kArcOutlineGrowth;
    // Callers turn zero sizes away, so only a negative width or height gets here; its radii are
    // then used without the growth.
    if (w / 2.0f < 0.001f || h / 2.0f < 0.001f) {
        outer_a = w / 2.0f;
        outer_b = h / 2.0f;
    }
    // A thickness of half the box or more brings the inner radius to 0, and the outline becomes a
    // pie slice around the centre.
    float inner_a = std::max(w / 2.0f - thickness, 0.0f);
    float inner_b = std::max(h / 2.0f - thickness, 0.0f);
    inner_a = inner_a < 0.001f ? 0.0f : inner_a;
    inner_b = inner_b < 0.001f ? 0.0f : inner_b;
    // A seventh of the span in radians, as 1260 is 180 * 7: a span of 90 gives about 12.9 degrees
    // a step.
    const double step = span * kPi / 1260.0;
    const double first = first_degree * kPi / 180.0;
    float outline[2 * 17];
    int32_t n = 0;
    for (int32_t k = 0; k <= kArcOutlineSteps; ++k, ++n) {
        outline[2 * n] = cx + inner_a * static_cast<float>(cos(first + k * step));
        outline[2 * n + 1] = cy + inner_b * static_cast<float>(sin(first + k * step));
    }
    // The outer side runs backwards so that the polygon goes round the band instead of crossing
    // itself.
    for (int32_t k = kArcOutlineSteps; k >= 0; --k, ++n) {
        outline[2 * n] = cx + outer_a * static_cast<float>(cos(first + k * step));
        outline[2 * n + 1] = cy + outer_b * static_cast<float>(sin(first + k * step));
    }
    outline[2 * n] = outline[0];
    outline[2 * n + 1] = outline[1];
    graphics_select_polygon(graphics, n + 1, outline, z, value);
}

// The largest step (radians) whose chords stay within an eighth of a device
// pixel of a w x h ellipse: the sagitta of a step of t on radius r is about
// r t^2 / 8, so t may reach sqrt(1 / r) with r in device pixels.
double prv_max_step_radians(const float* modelview, int32_t w, int32_t h) {
    // The lengths of the transformed x and y axes give the scale in each direction, and they stay
    // right when the modelview also rotates.
    const float sx = std::sqrt(modelview[0] * modelview[0] + modelview[1] * modelview[1]);
    const float sy = std::sqrt(modelview[4] * modelview[4] + modelview[5] * modelview[5]);
    const float radius = std::max(std::abs(w) * sx, std::abs(h) * sy) / 2.0f * PELU_DISPLAY_SCALE;
    // A zero radius, or a NaN from a bad matrix, yields 0. No coarse step fits that, so callers
    // fall back on the finest geometry and the division below is avoided.
    if (!(radius > 0.0f)) {
        return 0.0;
    }
    return std::sqrt(1.0 / radius);
}

// The coarsest ring step, in degrees, within that bound.
int32_t prv_ring_step(const float* modelview, int32_t w, int32_t h) {
    const double max_degrees = prv_max_step_radians(modelview, w, h) * 180.0 / kPi;
    int32_t step = 1;
    // The last candidate that fits wins, so the table has to ascend for this to be the coarsest. A
    // radius of 100 device pixels allows 0.1 radians, about 5.7 degrees: a candidate of 5 would
    // fit, one of 6 would not.
    for (int32_t candidate : PELU_COARSE_RING_STEPS) {
        if (candidate <= max_degrees) {
            step = candidate;
        }
    }
    return step;
}

// Draws the ring over the arc's degrees with the band's shaping weight.
void prv_draw_ring(PELUgraphics* graphics, PELUdrawState* state, int32_t shader, int32_t x, int32_t y, int32_t w,
                   int32_t h, int32_t thickness, int32_t first_degree, int32_t span) {
    const int32_t band = std::min(std::min(h / 2, w / 2), thickness);
    // The weights are the band's share of each half axis: a 100 x 50 box with a thickness of 10
    // gives 0.2 and 0.4.
    float wx = 2.0f * band / w;
    float wy = 2.0f * band / h;
    // A band that reaches the centre one way is drawn as a full sector.
    if (wx == 1.0f) {
        wy = 1.0f;
    } else if (wy == 1.0f) {
        wx = 1.0f;
    }
    state->shaping_weight[0] = wx;
    state->shaping_weight[1] = wy;
    float placement[16];
    graphics_box_placement(placement, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h));
    // The remainder of a negative degree is negative in C++, hence the second step: -90 becomes
    // 270. The ranges below need a start that is not negative.
    const int32_t s = ((first_degree % 360) + 360) % 360;
    const float* modelview = graphics_modelview(graphics);
    const PELUgeometry* fine = &graphics->geometry[PELU_GEOMETRY_RING];
    const int32_t step = prv_ring_step(modelview, w, h);
    if (step == 1) {
        // The ring holds a pair of entries per degree, and an arc needs the pairs at both its
        // ends, hence the + 2: a span of 90 takes 182. With s below 360 and a span of up to 720,
        // the pairs read reach degree 1079, so the ring has to run past one turn.
        queue_geometry_range(graphics, shader, state, modelview, placement, fine, 2 * s, 2 * span + 2);
        return;
    }
    // The coarse ring covers the whole steps inside the arc; the fine ring adds
    // the odd degrees at either end, so the arc's ends stay where they were.
    const int32_t e = s + span;
    // Rounds the start up and the end down to whole steps. With a step of 5, s = 272 and a span of
    // 90, e is 362, a is 275 and b is 360: the fine ring draws 272 to 275, the coarse one 275 to
    // 360, and the fine one the last 2 degrees from b % 360 = 0.
    const int32_t a = (s + step - 1) / step * step;
    const int32_t b = e / step * step;
    // The arc is too short to hold a whole step, as 271 to 274 with a step of 5, where a is 275
    // and b is 270.
    if (a >= b) {
        queue_geometry_range(graphics, shader, state, modelview, placement, fine, 2 * s, 2 * span + 2);
        return;
    }
    if (a > s) {
        queue_geometry_range(graphics, shader, state, modelview, placement, fine, 2 * s, 2 * (a - s) + 2);
    }
    // A step other than 1 came out of PELU_COARSE_RING_STEPS, so the search finds it as long as
    // coarse_rings keeps the order and length of that table.
    const PELUgeometry* coarse = nullptr;
    for (int32_t r = 0; r < PELU_GRAPHICS_COARSE_RINGS; ++r) {
        if (PELU_COARSE_RING_STEPS[r] == step) {
            coarse = &graphics->coarse_rings[r];
        }
    }
    queue_geometry_range(graphics, shader, state, modelview, placement, coarse, 2 * (a / step),
                         2 * ((b - a) / step) + 2);
    if (e > b) {
        queue_geometry_range(graphics, shader, state, modelview, placement, fine, 2 * (b % 360), 2 * (e - b) + 2);
    }
}

// Gradient points clamped into the box.
void prv_clamp_gradient(int32_t w, int32_t h, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
    *x1 = std::min(std::max(*x1, 0), w);
    *x2 = std::min(w, std::max(*x2, *x1));
    *y1 = std::min(std::max(*y1, 0), h);
    *y2 = std::min(h, std::max(*y2, *y1));
}

// Rotates by the angle whose cosine and sine are given; a negated sine turns the other way. Both
// results are computed before either is stored, because each needs the old x and y.
void prv_rotate(float* x, float* y, float c, float s) {
    const float nx = *x * c - *y * s;
    const float ny = *x * s + *y * c;
    *x = nx;
    *y = ny;
}

// Clears the other fields too, since the callers' vertex arrays start out uninitialised.
void prv_set_xy(PELUvertex* v, float x, float y) {
    *v = {};
    v->x = x;
    v->y = y;
}

}  // namespace

// Maps geometry spanning -0.5 to 0.5 around the origin onto the box. With x = 10 and w = 100 the
// centre goes to 60, and a point at -0.5 lands on 60 - 50 = 10.
void graphics_box_placement(float* m, float x, float y, float w, float h) {
    load_identity_matrix(m);
    translate_matrix(m, x + w / 2.0f, y + h / 2.0f, 0.0f);
    scale_matrix(m, w, h, 1.0f);
}

// The corners go round the perimeter; in any crossing order the even-odd test would see two
// triangles. The outcome is left in graphics->hit, where a value of 0 reads as no hit when the
// next selection name is set.
void graphics_select_rect(PELUgraphics* graphics, float x, float y, float w, float h, float z, int32_t value) {
    const float corners[8] = {x, y, x, y + h, x + w, y + h, x + w, y};
    graphics_select_polygon(graphics, 4, corners, z, value);
}

int32_t draw_graphics_rect(PELUgraphics* graphics, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t w, int32_t h,
                           uint32_t colour, int32_t brightness) {
    if (graphics->selection_mode != 0) {
        graphics_select_rect(graphics, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                             static_cast<float>(h), prv_brightness_z(brightness), static_cast<int32_t>(colour));
        return 0;
    }
    if (w == 0 || h == 0) {
        return 0;
    }
    // Radii are held between 0 and half the side, so opposite corners can meet but not overlap.
    rx = std::min(w / 2, std::max(rx, 0));
    ry = std::min(h / 2, std::max(ry, 0));
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    float placement[16];
    graphics_box_placement(placement, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h));
    if (rx == 0 && ry == 0) {
        const PELUgeometry* quad = &graphics->geometry[PELU_GEOMETRY_QUAD];
        return queue_geometry_range(graphics, SOLID_SHADER, &state, graphics_modelview(graphics), placement, quad, 0,
                                    quad->index_count);
    }
    state.shaping_weight[0] = 2.0f * rx / w;
    state.shaping_weight[1] = 2.0f * ry / h;
    // Small corners take fewer steps: the chords stay within an eighth of a
    // device pixel, as for arcs.
    const float* modelview = graphics_modelview(graphics);
    // The four corners together make an ellipse of 2 * rx by 2 * ry, so its size sets the step and
    // not that of the whole rectangle.
    const double step = prv_max_step_radians(modelview, 2 * rx, 2 * ry);
    const PELUgeometry* geometry = &graphics->geometry[PELU_GEOMETRY_ROUNDED_RECT];
    // Runs from the end of the table and takes the first fit, which is the coarsest only if later
    // entries have fewer steps. At a radius of 16 device pixels the bound is 0.25 radians, so a
    // quarter turn needs at least 7 steps. When nothing fits, the full geometry stays.
    for (int32_t r = PELU_GRAPHICS_COARSE_CORNERS - 1; r >= 0; --r) {
        if (kPi / 2 / PELU_COARSE_CORNER_STEPS[r] <= step) {
            geometry = &graphics->coarse_corners[r];
            break;
        }
    }
    return queue_geometry_range(graphics, SOLID_SHAPING_SHADER, &state, modelview, placement, geometry, 0,
                                geometry->index_count);
}

int32_t draw_graphics_circle(PELUgraphics* graphics, int32_t cx, int32_t cy, int32_t r, uint32_t colour,
                             int32_t brightness) {
    if (r <= 0) {
        return 0;
    }
    if (graphics->selection_mode != 0) {
        prv_select_circle(graphics, static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r),
                          static_cast<int32_t>(colour));
        return 0;
    }
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    float placement[16];
    load_identity_matrix(placement);
    translate_matrix(placement, static_cast<float>(cx), static_cast<float>(cy), 0.0f);
    // The circle geometry has a diameter of 1, so it is scaled by the diameter and not by r.
    scale_matrix(placement, 2.0f * r, 2.0f * r, 1.0f);
    const PELUgeometry* circle = &graphics->geometry[PELU_GEOMETRY_CIRCLE];
    return queue_geometry_range(graphics, SOLID_SHADER, &state, graphics_modelview(graphics), placement, circle, 0,
                                circle->index_count);
}

int32_t draw_graphics_arc(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, int32_t thickness,
                          int32_t start, int32_t sweep, uint32_t colour, int32_t brightness) {
    if (w == 0 || h == 0 || sweep == 0) {
        return 0;
    }
    const bool selecting = graphics->selection_mode != 0;
    int32_t first_degree = 0, span = 0;
    prv_arc_range(start, sweep, selecting, &first_degree, &span);
    thickness = std::min(thickness, PELU_MAX_LINE_WIDTH);
    if (selecting) {
        prv_select_arc(graphics, x, y, w, h, thickness, first_degree, span, static_cast<int32_t>(colour),
                       prv_brightness_z(brightness));
        return 0;
    }
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    prv_draw_ring(graphics, &state, SOLID_SHAPING_SHADER, x, y, w, h, thickness, first_degree, span);
    return 0;
}

int32_t draw_graphics_gradient_arc(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h,
                                   int32_t thickness, int32_t start, int32_t sweep, uint32_t colour, int32_t brightness,
                                   int32_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour1,
                                   uint32_t colour2, uint32_t colour3, uint32_t colour4) {
    if (w == 0 || h == 0 || sweep == 0) {
        return 0;
    }
    if (graphics->selection_mode != 0) {
        // Only the outline matters here, so the plain arc does the test, with colour as the hit
        // value and the gradient colours ignored.
        return draw_graphics_arc(graphics, x, y, w, h, thickness, start, sweep, colour, 0);
    }
    int32_t first_degree = 0, span = 0;
    prv_arc_range(start, sweep, false, &first_degree, &span);
    // The second point is also held at or beyond the first: with w = 100, x1 = 80 and x2 = 20, x2
    // becomes 80.
    prv_clamp_gradient(w, h, &x1, &y1, &x2, &y2);
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    state.gradient_type = type;
    state.gradient_x1 = static_cast<float>(x1) / w;
    state.gradient_x2 = static_cast<float>(x2) / w;
    state.gradient_y1 = static_cast<float>(y1) / h;
    state.gradient_y2 = static_cast<float>(y2) / h;
    state.gradient_colours[0] = colour1;
    state.gradient_colours[1] = colour2;
    state.gradient_colours[2] = colour3;
    state.gradient_colours[3] = colour4;
    prv_draw_ring(graphics, &state, GRADIENT_SHAPING_SHADER, x, y, w, h, thickness, first_degree, span);
    return 0;
}

int32_t draw_graphics_gradient_rect(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                                    int32_t brightness, int32_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4) {
    if (graphics->selection_mode != 0) {
        return draw_graphics_rect(graphics, x, y, 0, 0, w, h, colour, 0);
    }
    if (w == 0 || h == 0) {
        return 0;
    }
    prv_clamp_gradient(w, h, &x1, &y1, &x2, &y2);
    // A linear gradient needs its points apart along at least one axis, other types along both.
    // The check comes after clamping, which can merge points: with w = 100, 120 and 150 both
    // become 100. An unusable gradient draws nothing at all, not a plain fill.
    const bool usable = type == LINEAR_GRADIENT ? (x1 != x2 || y1 != y2) : (x1 != x2 && y1 != y2);
    if (!usable) {
        return 0;
    }
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    state.gradient_type = type;
    // Pixel centres.
    state.gradient_x1 = (x1 + 0.5f) / w;
    state.gradient_x2 = (x2 + 0.5f) / w;
    state.gradient_y1 = (y1 + 0.5f) / h;
    state.gradient_y2 = (y2 + 0.5f) / h;
    if (type == BILINEAR_GRADIENT) {
        // The shader mixes 1 with 3 along x and 4 with 2: this puts colour1 at
        // (x1, y1), colour2 at (x2, y1), colour3 at (x1, y2) and colour4 at (x2, y2).
        state.gradient_colours[0] = colour1;
        state.gradient_colours[1] = colour4;
        state.gradient_colours[2] = colour2;
        state.gradient_colours[3] = colour3;
    } else {
        state.gradient_colours[0] = colour1;
        state.gradient_colours[1] = colour2;
        state.gradient_colours[2] = colour3;
        state.gradient_colours[3] = colour4;
    }
    float placement[16];
    graphics_box_placement(placement, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h));
    return draw_geometry(graphics, GRADIENT_SHADER, &state, graphics_modelview(graphics), placement,
                         &graphics->geometry[PELU_GEOMETRY_QUAD]);
}

// Corners 0 and 3 lie at one end of the line and 1 and 2 at the other, in all three branches;
// draw_graphics_line relies on this to find the end centres. The order in which the two points are
// given does not matter. A non-zero grow widens the line by 1 on each side for hit tests.
void get_line_corners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t cap, int32_t grow,
                      float corners[8]) {
    const float g = width / 2.0f + (grow != 0 ? 1.0f : 0.0f);
    const bool round = cap == PELU_CAP_ROUND;
    if (y1 == y2) {
        float lo = static_cast<float>(std::min(x1, x2));
        float hi = static_cast<float>(std::max(x1, x2));
        // Round ends are pulled in by the cap's radius so that the discs finish at the given
        // points: 10 to 50 with a width of 4 becomes 12 to 48. A line no longer than its width is
        // left alone, as its ends would cross: 10 to 12 would become 12 to 10.
        if (round && width < hi - lo) {
            lo += g;
            hi -= g;
        }
        const float y = static_cast<float>(y1);
        const float c[8] = {lo, y - g, hi, y - g, hi, y + g, lo, y + g};
        std::copy(c, c + 8, corners);
        return;
    }
    if (x1 == x2) {
        float lo = static_cast<float>(std::min(y1, y2));
        float hi = static_cast<float>(std::max(y1, y2));
        if (round && width < hi - lo) {
            lo += g;
            hi -= g;
        }
        const float x = static_cast<float>(x1);
        const float c[8] = {x + g, lo, x + g, hi, x - g, hi, x - g, lo};
        std::copy(c, c + 8, corners);
        return;
    }
    // Going left to right keeps fx positive, so the first side is the upper one, as for a
    // horizontal line.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float dx = static_cast<float>(x2 - x1);
    const float dy = static_cast<float>(y2 - y1);
    // The length cannot be 0, because equal points were handled by the horizontal branch. From (0,
    // 0) to (30, 40) with a width of 5, the direction is (0.6, 0.8) and the offset to the first
    // side (2, -1.5).
    const float len = std::sqrt(dx * dx + dy * dy);
    const float fx = dx / len, fy = dy / len;
    // The side a horizontal line puts above comes first.
    const float nx = fy * g, ny = -fx * g;
    float ax = static_cast<float>(x1), ay = static_cast<float>(y1);
    float bx = static_cast<float>(x2), by = static_cast<float>(y2);
    if (round) {
        ax += fx * g;
        ay += fy * g;
        bx -= fx * g;
        by -= fy * g;
    }
    const float c[8] = {ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny};
    std::copy(c, c + 8, corners);
}

int32_t draw_graphics_line(PELUgraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                           int32_t cap, uint32_t colour, int32_t brightness) {
    float c[8];
    if (graphics->selection_mode != 0) {
        get_line_corners(x1, y1, x2, y2, width, cap, 1, c);
        const int32_t value = static_cast<int32_t>(colour);
        // The body is tested first, then the disc at each end, stopping at the first hit.
        if (graphics_select_polygon(graphics, 4, c, prv_brightness_z(brightness), value) == 0 &&
            cap == PELU_CAP_ROUND &&
            prv_select_circle(graphics, (c[0] + c[6]) / 2, (c[1] + c[7]) / 2, width / 2.0f, value) == 0) {
            prv_select_circle(graphics, (c[2] + c[4]) / 2, (c[3] + c[5]) / 2, width / 2.0f, value);
        }
        return 0;
    }
    width = std::min(width, PELU_MAX_LINE_WIDTH);
    get_line_corners(x1, y1, x2, y2, width, cap, 0, c);
    if (cap == PELU_CAP_BUTT) {
        PELUvertex v[4];
        // A strip needs its vertices in pairs across the line, one pair per end, not in perimeter
        // order.
        const int order[4] = {0, 3, 1, 2};
        for (int i = 0; i < 4; ++i) {
            // The half pixel lines edges up with whole pixels: a horizontal line of width 1 at y =
            // 10 spans 9.5 to 10.5, and the shift makes it 10 to 11.
            prv_set_xy(&v[i], c[2 * order[i]] + 0.5f, c[2 * order[i] + 1] + 0.5f);
        }
        return draw_graphics_strip(graphics, v, 4, colour, brightness);
    }
    // Half discs around both end centres in 5-degree steps; the pairs at 90
    // degrees are the body's corners.
    const float ax = (c[0] + c[6]) / 2, ay = (c[1] + c[7]) / 2;
    const float bx = (c[2] + c[4]) / 2, by = (c[3] + c[5]) / 2;
    const float radius = std::sqrt((c[0] - ax) * (c[0] - ax) + (c[1] - ay) * (c[1] - ay));
    // Unit vector pointing out of the first end, away from the second. If the ends coincide, any
    // direction gives the same disc, so a fixed one avoids dividing by 0.
    float ox = ax - bx, oy = ay - by;
    const float olen = std::sqrt(ox * ox + oy * oy);
    if (olen > 0.0f) {
        ox /= olen;
        oy /= olen;
    } else {
        ox = -1.0f;
        oy = 0.0f;
    }
    PELUvertex v[kRoundLineVertices];
    const float cax = ax + 0.5f, cay = ay + 0.5f, cbx = bx + 0.5f, cby = by + 0.5f;
    prv_set_xy(&v[0], cax + radius * ox, cay + radius * oy);
    float px = ox, py = oy, mx = ox, my = oy;
    float plus[18][2], minus[18][2];
    // Turns 5 degrees further each time, one way for plus and the other for minus, so k = 17
    // stands at 90 degrees from the tip.
    for (int k = 0; k < 18; ++k) {
        prv_rotate(&px, &py, kCos5, kSin5);
        prv_rotate(&mx, &my, kCos5, -kSin5);
        plus[k][0] = px;
        plus[k][1] = py;
        minus[k][0] = mx;
        minus[k][1] = my;
    }
    int n = 1;
    // From the first tip towards the body, each pair spans the disc. The strip then joins the last
    // pair here to the first pair of the far end, and that quad is the line's body.
    for (int k = 0; k < 18; ++k) {
        prv_set_xy(&v[n++], cax + radius * minus[k][0], cay + radius * minus[k][1]);
        prv_set_xy(&v[n++], cax + radius * plus[k][0], cay + radius * plus[k][1]);
    }
    // The far end's outward direction is the opposite one, so the same angles
    // fall on the other sides there: its pairs come plus first.
    for (int k = 17; k >= 0; --k) {
        prv_set_xy(&v[n++], cbx - radius * plus[k][0], cby - radius * plus[k][1]);
        prv_set_xy(&v[n++], cbx - radius * minus[k][0], cby - radius * minus[k][1]);
    }
    prv_set_xy(&v[n++], cbx - radius * ox, cby - radius * oy);
    return draw_graphics_strip(graphics, v, n, colour, brightness);
}
