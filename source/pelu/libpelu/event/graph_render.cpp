// Software rasteriser of the graph canvas: thick antialiased polylines into a
// pixel buffer of one of five formats, column statistics, background fill and
// the erase and fade ahead of a continuous graph's pen.
#include "source/pelu/libpelu/event/graph_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Turns a list of 0..1 points into pixels and keeps a small record per pixel column along the way.
// draw_graph_polyline walks the path with walk_graph_segments, whose callback scales, cuts and
// measures each segment before the band drawer computes coverage and prv_plot stores it. prv_plot
// also updates the column records, and both fill_graph_background and erase_graph_ahead read them
// to know which rows of a column hold line pixels. So the columns need a reset before a fresh
// drawing, and the line has to be drawn before the background is filled.
uint32_t prv_byte(uint32_t word, int n) { return (word >> (8 * n)) & 0xFFu; }

// The colour of a row for the gradient line modes.
uint32_t prv_blend(uint32_t upper, uint32_t lower, float t) {
    // The weight is 10-bit fixed point: t = 0 gives upper, t = 1 gives lower. With t = 0.5, m is
    // 512 and the bytes 200 and 100 mix to 150.
    auto m = static_cast<uint32_t>(std::clamp(t, 0.0f, 1.0f) * 1024.0f);
    uint32_t out = 0;
    for (int n = 0; n < 4; ++n) {
        uint32_t b = (m * prv_byte(lower, n) + (1024u - m) * prv_byte(upper, n)) / 1024u;
        out |= b << (8 * n);
    }
    return out;
}

// Row 0 is the top and takes the high colour. Both the low and the high flag must be set for a
// gradient, and a gradient background switches it off, leaving the plain line colour.
uint32_t prv_line_colour(const PELUgraphContext* g, int32_t row) {
    const uint32_t f = g->flags;
    const bool low_high = (f & PELU_GRAPH_LINE_LOW) && (f & PELU_GRAPH_LINE_HIGH);
    const bool gradient_background = (f & PELU_GRAPH_GRADIENT_BACKGROUND) != 0;
    if (!low_high || gradient_background) return g->line_colour;
    float t = g->height > 0 ? static_cast<float>(row) / static_cast<float>(g->height) : 0.0f;
    if (!(f & PELU_GRAPH_LINE)) return prv_blend(g->high_colour, g->low_colour, t);
    // With the middle colour enabled, the two halves are separate blends. For height 200, row 50
    // gives t = 0.25, which is halfway between the high and the line colour.
    if (t < 0.5f) return prv_blend(g->high_colour, g->line_colour, t * 2.0f);
    return prv_blend(g->line_colour, g->low_colour, (t - 0.5f) * 2.0f);
}

bool prv_has_line(const PELUgraphContext* g) {
    return (g->flags & (PELU_GRAPH_LINE | PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH)) != 0;
}

// Bits 16 to 23 of the format value are used as the bits per pixel. The stride comes from
// row_pixels, not width, so row addresses must go through this function.
int32_t prv_row_bytes(const PELUgraphContext* g) {
    uint32_t bits = (g->format >> 16) & 0xFFu;
    return static_cast<int32_t>(g->row_pixels * bits / 8);
}

// There is no range check on x here; prv_draw_band clips before plotting, and a new caller has to
// do the same.
void prv_note_column(PELUgraphContext* g, int32_t x, int32_t y, uint8_t c) {
    PELUgraphColumn* col = g->data != nullptr ? g->data->columns : nullptr;
    if (col == nullptr) return;
    PELUgraphColumn& e = col[x];
    // Equal coverage goes to the larger y, so across a thick line's fully covered rows the
    // strongest row ends up at the bottom one.
    if (c > e.coverage || (c == e.coverage && y > e.strongest_row)) {
        e.coverage = c;
        e.strongest_row = static_cast<int16_t>(y);
    }
    if (y > e.lowest_row) e.lowest_row = static_cast<int16_t>(y);
    if (y < e.highest_row) e.highest_row = static_cast<int16_t>(y);
}

// Writes coverage c (1..255) of the line colour at (x, y).
void prv_plot(PELUgraphContext* g, int32_t x, int32_t y, uint32_t c) {
    // The column is recorded before the line check, so a graph with a background but no visible
    // line still gives the fill its shape.
    prv_note_column(g, x, y, static_cast<uint8_t>(c));
    if (!prv_has_line(g) || g->data == nullptr || g->data->pixels == nullptr) return;
    uint8_t* row = g->data->pixels + static_cast<std::ptrdiff_t>(y) * prv_row_bytes(g);
    uint32_t colour = prv_line_colour(g, y);
    uint32_t alpha = colour >> 24;
    switch (g->format) {
        case PELU_GRAPH_ALPHA8: {
            auto v = static_cast<uint8_t>(alpha * c / 255u);
            // Keeping the maximum instead of adding stops overlapping segment ends from building
            // up darker spots, and makes drawing a segment again harmless.
            if (v > row[x]) row[x] = v;
            break;
        }
        case PELU_GRAPH_ALPHA4: {
            // Both factors are cut to 0..15, so full coverage and full alpha give 15 * 15 / 15 =
            // 15. Even columns use the low nibble of the shared byte.
            uint32_t v = (c / 16u) * (alpha / 16u) / 15u;
            uint8_t& b = row[x / 2];
            uint32_t shift = (x & 1) ? 4u : 0u;
            if (v > ((b >> shift) & 0xFu)) b = static_cast<uint8_t>((b & ~(0xFu << shift)) | (v << shift));
            break;
        }
        case PELU_GRAPH_RGB565: {
            uint32_t r = (prv_byte(colour, 0) >> 3) * c / 255u;
            uint32_t gr = (prv_byte(colour, 1) >> 2) * c / 255u;
            uint32_t bl = (prv_byte(colour, 2) >> 3) * c / 255u;
            uint16_t old;
            std::memcpy(&old, row + 2 * x, 2);
            // This format has no alpha, so coverage is expressed by darkening the colour. The old
            // pixel stays only if it is at least as strong in all three channels; otherwise it is
            // replaced whole.
            if ((old >> 11) >= r && ((old >> 5) & 0x3Fu) >= gr && (old & 0x1Fu) >= bl) break;
            auto v = static_cast<uint16_t>((r << 11) | (gr << 5) | bl);
            std::memcpy(row + 2 * x, &v, 2);
            break;
        }
        case PELU_GRAPH_RGBA8888:
        case PELU_GRAPH_BGRA8888: {
            uint32_t a = alpha * c / 255u;
            uint32_t old;
            // Pixels are copied with memcpy because the byte buffer is not accessed through a
            // wider pointer type, which avoids aliasing and alignment trouble.
            std::memcpy(&old, row + 4 * x, 4);
            if (a <= (old >> 24)) break;
            // The colour is stored at full strength and coverage goes into the alpha byte alone,
            // so the values are not premultiplied.
            uint32_t rgb = colour & 0xFFFFFFu;
            if (g->format == PELU_GRAPH_BGRA8888) {
                rgb = (prv_byte(colour, 0) << 16) | (prv_byte(colour, 1) << 8) | prv_byte(colour, 2);
            }
            uint32_t v = rgb | (a << 24);
            std::memcpy(row + 4 * x, &v, 4);
            break;
        }
        default: break;
    }
}

bool prv_known_format(uint32_t f) {
    return f == PELU_GRAPH_ALPHA8 || f == PELU_GRAPH_ALPHA4 || f == PELU_GRAPH_RGB565 || f == PELU_GRAPH_RGBA8888 ||
           f == PELU_GRAPH_BGRA8888;
}

// Coverage of pixel (px, py) by the segment a-b of half width w and soft edge aa.
uint32_t prv_coverage(float px, float py, float ax, float ay, float bx, float by, float len, float w, float aa) {
    float dx = bx - ax, dy = by - ay;
    float d2;
    // The projection is not divided by the length, which is why it is compared with len * len
    // below. Before a or past b the distance to that end point counts, which gives round caps; a
    // zero-length segment becomes a dot.
    float proj = (px - ax) * dx + (py - ay) * dy;
    if (len <= 0.0f || proj <= 0.0f) {
        d2 = (px - ax) * (px - ax) + (py - ay) * (py - ay);
    } else if (proj >= len * len) {
        d2 = (px - bx) * (px - bx) + (py - by) * (py - by);
    } else {
        float cross = dx * (py - ay) - (px - ax) * dy;
        d2 = cross * cross / (len * len);
    }
    if (d2 <= w * w) return 255u;
    // Rejects far pixels before the square root is taken. The added 1 only makes the test looser;
    // the check on v below catches the rest.
    if (aa <= 0.0f || d2 > (w + aa) * (w + aa) + 1.0f) return 0u;
    // Coverage falls linearly across the soft edge: with w = 1.5, aa = 1 and a distance of 2, v is
    // 0.5 * 255, stored as 127.
    float v = (1.0f - (std::sqrt(d2) - w) / aa) * 255.0f;
    if (v <= 0.0f) return 0u;
    return static_cast<uint32_t>(std::min(v, 255.0f));
}

// Steps along the axis on which the segment is longer and visits a strip across it at each step.
// The end points must be ordered so that the coordinate on that axis does not fall, or the loop
// covers too little.
void prv_draw_band(PELUgraphContext* g, float ax, float ay, float bx, float by) {
    const float w = static_cast<float>(g->line_width) / 2.0f, aa = g->antialiasing;
    float dx = bx - ax, dy = by - ay;
    float len = std::sqrt(dx * dx + dy * dy);
    const bool major_x = std::fabs(dx) >= std::fabs(dy);
    float cos_t = len > 0.0f ? (major_x ? std::fabs(dx) : std::fabs(dy)) / len : 1.0f;
    float r = w + 2.0f + aa;
    float start = major_x ? ax : ay, end = major_x ? bx : by;
    // A slanted band is wider when measured along the minor axis. At 45 degrees cos_t is about
    // 0.707, so a reach of 3.5 pixels becomes about 4.95.
    float half = (w + 1.0f + aa) / cos_t;
    const int32_t W = g->width, H = g->height;
    // Only the part of the band inside the buffer is visited.
    const float major_size = static_cast<float>(major_x ? W : H), minor_size = static_cast<float>(major_x ? H : W);
    auto from = static_cast<int32_t>(std::max(0.0f, std::floor(start - r * cos_t)));
    auto to = static_cast<int32_t>(std::min(major_size - 1.0f, std::ceil(end + r * cos_t)));
    for (int32_t i = from; i <= to; ++i) {
        float along = static_cast<float>(i);
        float centre;
        if (major_x)
            centre = dx != 0.0f ? ay + (along - ax) * dy / dx : ay;
        else
            centre = dy != 0.0f ? ax + (along - ay) * dx / dy : ax;
        // Clamping to one step outside the buffer before the integer conversion bounds the loop.
        // The negated comparison below also skips a centre that is not a number.
        float lo_f = std::max(-1.0f, centre - half), hi_f = std::min(minor_size, centre + half);
        if (!(lo_f <= hi_f)) continue;
        auto lo = static_cast<int32_t>(std::lround(lo_f));
        auto hi = static_cast<int32_t>(std::lround(hi_f));
        for (int32_t j = lo; j <= hi; ++j) {
            int32_t x = major_x ? i : j, y = major_x ? j : i;
            if (x < 0 || y < 0 || x >= W || y >= H) continue;
            uint32_t c = prv_coverage(static_cast<float>(x), static_cast<float>(y), ax, ay, bx, by, len, w, aa);
            if (c != 0u) prv_plot(g, x, y, c);
        }
    }
}

// State carried from one segment callback to the next during a single walk. limit and skip are
// path lengths in pixels and shrink as segments pass.
struct tDraw {
    PELUgraphContext* g;
    PELUgraphMarkers* markers;
    float limit;  // < 0 none
    // Length still to be passed over without drawing.
    float skip;
    bool first;
};

// Rows grow downwards, so the low point has the largest y. On equal rows the first point seen is
// kept.
void prv_mark(PELUgraphMarkers* m, int32_t x, int32_t y) {
    if (!m->has_data || y > m->low_y) m->low_x = x, m->low_y = y;
    if (!m->has_data || y < m->high_y) m->high_x = x, m->high_y = y;
    m->has_data = true;
}

void prv_draw_segment(void* user, float nax, float nay, float nbx, float nby) {
    auto* d = static_cast<tDraw*>(user);
    PELUgraphContext* g = d->g;
    // Once the limit is used up, the remaining callbacks do nothing, since the walk itself cannot
    // be stopped early.
    if (d->limit == 0.0f) return;
    const float W = g->width, H = g->height;
    // Graph y runs upwards while rows run downwards, so y = 1 lands on row 0.
    float ax = nax * W, ay = (1.0f - nay) * H, bx = nbx * W, by = (1.0f - nby) * H;
    // Points far outside 0..1 (or not numbers) are not drawn.
    for (float v : {nax, nay, nbx, nby}) {
        if (!(v >= -4.0f && v <= 4.0f)) return;
    }
    float len = std::hypot(bx - ax, by - ay);
    float consumed = len;
    if (d->limit >= 0.0f && len > d->limit) {
        float k = d->limit / len;
        bx = ax + (bx - ax) * k;
        by = ay + (by - ay) * k;
        // The extra pixel pushes the remaining limit below zero, so it clamps to exactly 0 and
        // ends the drawing in spite of float rounding.
        consumed = d->limit + 1.0f;
    }
    d->markers->end_x = static_cast<int32_t>(std::lround(bx));
    d->markers->end_y = static_cast<int32_t>(std::lround(by));
    d->skip -= consumed;
    // A segment is either passed over or drawn whole. With skip = 25 and segments of 10 pixels,
    // the first two leave 15 and 5 and are passed over; the third leaves -5 and is drawn from its
    // own start, overlapping what was there.
    if (d->skip <= 1.0f) {
        float sx = ax, sy = ay, ex = bx, ey = by;
        const bool major_x = std::fabs(ex - sx) >= std::fabs(ey - sy);
        if ((major_x && ex < sx) || (!major_x && ey < sy)) std::swap(sx, ex), std::swap(sy, ey);
        prv_draw_band(g, sx, sy, ex, ey);
    }
    // Passed-over segments are marked too, so the extent covers the path from its start and not
    // just the newly drawn part.
    prv_mark(d->markers, static_cast<int32_t>(std::lround(ax)), static_cast<int32_t>(std::lround(ay)));
    prv_mark(d->markers, static_cast<int32_t>(std::lround(bx)), static_cast<int32_t>(std::lround(by)));
    if (d->limit >= 0.0f) d->limit = std::max(0.0f, d->limit - consumed);
}

// With wrap, an x that falls means the pen crossed the right edge. The segment is then sent twice,
// one width apart: 0.95 to 0.05 becomes 0.95 to 1.05 and -0.05 to 0.05, and clipping keeps the
// visible part of each.
void prv_emit(PELUgraphSegmentFunc func, void* user, bool wrap, float ax, float ay, float bx, float by) {
    if (wrap && bx < ax) {
        func(user, ax, ay, bx + 1.0f, by);
        func(user, ax - 1.0f, ay, bx, by);
        return;
    }
    func(user, ax, ay, bx, by);
}

}  // namespace

// count is in points, each two floats. Coordinates passed to the callback stay in graph units;
// width and height serve only to choose how finely a curve is split.
void walk_graph_segments(const PELUgraphContext* g, const float* p, int32_t count, bool wrap, PELUgraphSegmentFunc func,
                         void* user) {
    if (p == nullptr || count < 2) return;
    uint32_t interpolation = (g->flags >> PELU_GRAPH_INTERPOLATION_SHIFT) & 0xFu;
    float step = interpolation == PELU_GRAPH_CUBIC30 ? 30.0f : interpolation == PELU_GRAPH_CUBIC10 ? 10.0f : 0.0f;
    const float W = g->width, H = g->height;
    for (int32_t i = 0; i + 1 < count; ++i) {
        float x0 = p[2 * i], y0 = p[2 * i + 1], x1 = p[2 * i + 2], y1 = p[2 * i + 3];
        int32_t n = 0;
        // n is the number of extra points inside the segment. A 100-pixel segment at step 30 gives
        // n = 3 and so four pieces; one shorter than the step stays straight, as do wrapped
        // graphs.
        if (step > 0.0f && !wrap) n = static_cast<int32_t>(std::hypot((x1 - x0) * W, (y1 - y0) * H) / step);
        if (n == 0) {
            prv_emit(func, user, wrap, x0, y0, x1, y1);
            continue;
        }
        // The curve needs a neighbour on both sides. At the ends of the list it is made by
        // mirroring the inner point through the end point.
        float xm = i > 0 ? p[2 * i - 2] : 2 * x0 - x1, ym = i > 0 ? p[2 * i - 1] : 2 * y0 - y1;
        float x2 = i + 2 < count ? p[2 * i + 4] : 2 * x1 - x0, y2 = i + 2 < count ? p[2 * i + 5] : 2 * y1 - y0;
        // The coefficients make the curve pass through both points, with a slope at each equal to
        // the difference between that point's neighbours. Adjacent curved segments share that
        // slope, so they join without a kink.
        float c3x = x2 - x1 - xm + x0, c2x = xm - x0 - c3x, c1x = x1 - xm;
        float c3y = y2 - y1 - ym + y0, c2y = ym - y0 - c3y, c1y = y1 - ym;
        float px = x0, py = y0;
        for (int32_t k = 1; k <= n + 1; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(n + 1);
            float qx = ((c3x * t + c2x) * t + c1x) * t + x0, qy = ((c3y * t + c2y) * t + c1y) * t + y0;
            // The last piece ends on the exact input point, so rounding in the polynomial cannot
            // leave a gap before the next segment.
            if (k == n + 1) qx = x1, qy = y1;
            func(user, px, py, qx, qy);
            px = qx, py = qy;
        }
    }
}

// Coverage and lowest row only ever grow while drawing, so without this reset rows of an earlier
// curve would still shape the fill. 0x7FFF is the start for the highest row, which the first
// plotted pixel then lowers.
void reset_graph_columns(PELUgraphContext* g) {
    if (g->data == nullptr || g->data->columns == nullptr) return;
    for (int32_t x = 0; x < g->width; ++x) g->data->columns[x] = PELUgraphColumn{0, 0, 0x7FFF, 0, 0};
}

// A negative limit means no limit, while 0 sets the start and end markers and draws nothing.
// has_data is not cleared here, so markers reused across calls keep widening the same extent.
void draw_graph_polyline(PELUgraphContext* g, const float* points, int32_t count, PELUgraphMarkers* markers, bool wrap,
                         float limit, float skip) {
    if (!prv_known_format(g->format) || points == nullptr || count < 1) return;
    // Only the first point is checked here, because it is rounded to integers for the markers;
    // later ones are screened per segment.
    if (!std::isfinite(points[0]) || !std::isfinite(points[1])) return;
    PELUgraphMarkers local{};
    PELUgraphMarkers* m = markers != nullptr ? markers : &local;
    m->start_x = m->end_x = static_cast<int32_t>(std::lround(points[0] * g->width));
    m->start_y = m->end_y = static_cast<int32_t>(std::lround((1.0f - points[1]) * g->height));
    tDraw d{g, m, limit < 0.0f ? -1.0f : limit, skip, true};
    walk_graph_segments(g, points, count, wrap, prv_draw_segment, &d);
}

// Fills each column from its strongest line row down to the bottom, between the first and last
// column that hold line pixels. Run it once per drawing: a second pass would blend a translucent
// background into rows that already contain it.
void fill_graph_background(PELUgraphContext* g) {
    if (g->data == nullptr || g->data->columns == nullptr || g->data->pixels == nullptr) return;
    if (!(g->flags & (PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND))) return;
    // The fill relies on one line row per column.
    if (g->flags & PELU_GRAPH_RIGHT_TO_LEFT) return;
    const PELUgraphColumn* col = g->data->columns;
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < g->width; ++x) {
        if (col[x].coverage == 0) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return;
    const bool gradient = (g->flags & PELU_GRAPH_GRADIENT_BACKGROUND) != 0;
    auto background = [&](int32_t y) {
        // Both colour fields have a second use, as their names show; erase_graph_ahead reads
        // background2_or_windows as percentages, so one context cannot serve both functions with
        // the same value.
        if (!gradient) return g->background1_or_last_y;
        return prv_blend(g->background2_or_windows, g->background1_or_last_y,
                         static_cast<float>(y) / static_cast<float>(g->height));
    };
    const int32_t stride = prv_row_bytes(g);
    // Error diffusion of the gradient: per channel one error row for this
    // column and one for the next, swapped per column.
    const bool dither = gradient && (g->flags & PELU_GRAPH_DITHER) &&
                        (g->format == PELU_GRAPH_ALPHA4 || g->format == PELU_GRAPH_RGB565);
    const int32_t channels = g->format == PELU_GRAPH_RGB565 ? 3 : 1;
    std::vector<uint32_t> errors(dither ? static_cast<size_t>(2 * channels * g->height) : 0, 0);
    auto err = [&](int32_t which, int32_t channel, int32_t y) -> uint32_t& {
        return errors[(static_cast<size_t>(which) * channels + channel) * g->height + y];
    };
    int32_t current = 0;
    uint32_t carry_up[3] = {0, 0, 0};
    // The quantised gradient colour of row y, its remainders passed on.
    auto dithered = [&](uint32_t bg, int32_t y) {
        const int32_t next = 1 - current;
        if (g->format == PELU_GRAPH_ALPHA4) {
            // Quantises alpha to its high nibble and spreads the remainder: 0x79 leaves 9, of
            // which 3 goes to the row above, 2 to the same row of the next column and 1 to the row
            // below that. The cap at 255 keeps added error from wrapping to transparent.
            uint32_t v = std::min<uint32_t>((bg >> 24) + err(current, 0, y) + carry_up[0], 255u);
            uint32_t e = v & 0xFu;
            carry_up[0] = e * 7 / 16;
            err(next, 0, y) += e * 5 / 16;
            if (y + 1 < g->height) err(next, 0, y + 1) += e * 3 / 16;
            return (bg & 0x00FFFFFFu) | ((v & 0xF0u) << 24);
        }
        uint32_t out = bg & 0xFF000000u;
        for (int32_t n = 0; n < 3; ++n) {
            const bool six = n == 1;  // the green field has six bits
            uint32_t v = std::min<uint32_t>(prv_byte(bg, n) + err(current, n, y) + carry_up[n], 255u);
            // The remainder is exactly the bits the 565 packing will drop: two for green, three
            // for red and blue.
            uint32_t e = v & (six ? 0x3u : 0x7u);
            if (six) {
                carry_up[n] = e / 3;
            } else {
                carry_up[n] = e * 7 / 16;
                err(next, n, y) += e * 5 / 16;
                if (y + 1 < g->height) err(next, n, y + 1) += e / 6;
            }
            out |= (v & ~e & 0xFFu) << (8 * n);
        }
        return out;
    };
    int32_t carried = col[first].strongest_row;  // an empty column in the span fills from its neighbour's line
    for (int32_t x = first; x <= last; ++x) {
        if (col[x].coverage != 0) carried = col[x].strongest_row;
        int32_t from = std::max<int32_t>(0, carried);
        std::fill(std::begin(carry_up), std::end(carry_up), 0u);
        // bottom row first, so that the error climbs the column
        for (int32_t i = 0; i < g->height - from; ++i) {
            const int32_t y = dither ? g->height - 1 - i : from + i;
            uint8_t* row = g->data->pixels + static_cast<std::ptrdiff_t>(y) * stride;
            uint32_t bg = dither ? dithered(background(y), y) : background(y);
            uint32_t a = bg >> 24;
            // Rows down to the lowest plotted one may hold line pixels and are combined with the
            // background; those below are simply overwritten.
            bool under_line = col[x].coverage != 0 && y <= col[x].lowest_row;
            switch (g->format) {
                case PELU_GRAPH_ALPHA8:
                    row[x] = static_cast<uint8_t>(under_line ? std::max<uint32_t>(a, row[x]) : a);
                    break;
                case PELU_GRAPH_ALPHA4: {
                    uint32_t shift = (x & 1) ? 4u : 0u;
                    uint32_t v = a >> 4, old = (row[x / 2] >> shift) & 0xFu;
                    uint32_t out = under_line ? std::max(v, old) : v;
                    row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xFu << shift)) | (out << shift));
                    break;
                }
                case PELU_GRAPH_RGB565: {
                    uint16_t old;
                    std::memcpy(&old, row + 2 * x, 2);
                    uint32_t br = prv_byte(bg, 0) >> 3, bgr = prv_byte(bg, 1) >> 2, bb = prv_byte(bg, 2) >> 3;
                    uint32_t out = (br << 11) | (bgr << 5) | bb;
                    if (under_line && old != 0) {
                        uint32_t lc = g->line_colour;
                        uint32_t lr = prv_byte(lc, 0) >> 3, lg = prv_byte(lc, 1) >> 2, lb = prv_byte(lc, 2) >> 3;
                        // Without alpha, the line's share is estimated from how close the stored
                        // colour comes to the full line colour. A red of 15 where the line has 31
                        // gives k of about 0.48, and the strongest channel decides.
                        float k = 0.0f;
                        if (lr) k = std::max(k, static_cast<float>(old >> 11) / lr);
                        if (lg) k = std::max(k, static_cast<float>((old >> 5) & 0x3F) / lg);
                        if (lb) k = std::max(k, static_cast<float>(old & 0x1F) / lb);
                        k = std::min(k, 1.0f);
                        auto mix = [k](uint32_t l, uint32_t b) {
                            return static_cast<uint32_t>(l * k + b * (1.0f - k));
                        };
                        out = (mix(lr, br) << 11) | (mix(lg, bgr) << 5) | mix(lb, bb);
                    }
                    auto v = static_cast<uint16_t>(out);
                    std::memcpy(row + 2 * x, &v, 2);
                    break;
                }
                case PELU_GRAPH_RGBA8888:
                case PELU_GRAPH_BGRA8888: {
                    uint32_t b = bg;
                    if (g->format == PELU_GRAPH_BGRA8888) {
                        b = (bg & 0xFF00FF00u) | (prv_byte(bg, 0) << 16) | prv_byte(bg, 2);
                    }
                    uint32_t old;
                    std::memcpy(&old, row + 4 * x, 4);
                    uint32_t out = b;
                    if (under_line && (old >> 24) != 0) {
                        // The line is laid over the background by its own alpha. With sa = 128,
                        // channel values 200 and 100 give 150, and an opaque background gives an
                        // alpha of 255.
                        uint32_t sa = old >> 24;
                        out = 0;
                        for (int n = 0; n < 3; ++n) {
                            uint32_t v = (prv_byte(old, n) * sa + prv_byte(b, n) * (255u - sa)) / 255u;
                            out |= v << (8 * n);
                        }
                        uint32_t oa = sa + (prv_byte(b, 3) * (255u - sa)) / 255u;
                        out |= oa << 24;
                    }
                    std::memcpy(row + 4 * x, &out, 4);
                    break;
                }
                default: return;
            }
        }
        // The used error row is cleared before the swap because it becomes the next column's
        // target, where errors are added up.
        if (dither) {
            for (int32_t c = 0; c < channels; ++c) {
                for (int32_t y = 0; y < g->height; ++y) err(current, c, y) = 0;
            }
            current = 1 - current;
        }
    }
}

// from and to are the pen's old and new x as fractions of the width. The low byte of the window
// field is the gap in percent of the width, the next byte the faded share of that gap: width 200
// with 20 and 50 gives E = 40 and G = 20.
void erase_graph_ahead(PELUgraphContext* g, float from, float to) {
    if (g->data == nullptr || g->data->pixels == nullptr || g->data->columns == nullptr || g->width <= 0) return;
    const int32_t W = g->width;
    const float E = W * static_cast<float>(g->background2_or_windows & 0xFFu) / 100.0f;
    const float G = E * static_cast<float>((g->background2_or_windows >> 8) & 0xFFu) / 100.0f;
    const float step = G < 1.0f ? 1.0f : 255.0f / G;
    // Starts the erasing beyond the line's half width and soft edge, so the cap just drawn at the
    // pen is kept.
    const float margin = static_cast<float>(g->line_width) / 2.0f + g->antialiasing + 1.0f;
    auto start = static_cast<int32_t>(std::floor(from * W + margin));
    auto end = static_cast<int32_t>(std::ceil(to * W + margin + (E - G)));
    if (end < start) end += W;  // the pen wrapped past the right edge
    const int32_t stride = prv_row_bytes(g);
    PELUgraphColumn* col = g->data->columns;
    // Scales a column's pixels by num / den, visiting only the rows its record says were plotted.
    // An empty column is left alone.
    auto scale_column = [&](int32_t x, uint32_t num, uint32_t den) {
        PELUgraphColumn& c = col[x];
        if (c.coverage == 0) return;
        for (int32_t y = std::max<int32_t>(0, c.highest_row); y <= c.lowest_row && y < g->height; ++y) {
            uint8_t* row = g->data->pixels + static_cast<std::ptrdiff_t>(y) * stride;
            // The cap at v means a pixel is never brightened, even if num exceeds den.
            auto s = [&](uint32_t v) { return den == 0 ? 0u : std::min<uint32_t>(v * num / den, v); };
            switch (g->format) {
                case PELU_GRAPH_ALPHA8: row[x] = static_cast<uint8_t>(s(row[x])); break;
                case PELU_GRAPH_ALPHA4: {
                    uint32_t shift = (x & 1) ? 4u : 0u;
                    uint32_t v = s((row[x / 2] >> shift) & 0xFu);
                    row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xFu << shift)) | (v << shift));
                    break;
                }
                case PELU_GRAPH_RGB565: {
                    uint16_t p;
                    std::memcpy(&p, row + 2 * x, 2);
                    auto v = static_cast<uint16_t>((s(p >> 11) << 11) | (s((p >> 5) & 0x3F) << 5) | s(p & 0x1F));
                    std::memcpy(row + 2 * x, &v, 2);
                    break;
                }
                default: {
                    uint32_t p;
                    std::memcpy(&p, row + 4 * x, 4);
                    p = (p & 0xFFFFFFu) | (s(p >> 24) << 24);
                    std::memcpy(row + 4 * x, &p, 4);
                    break;
                }
            }
        }
        // A fully erased column must lose its record too, or its old rows and coverage would
        // outlive the pixels.
        if (num == 0) c = PELUgraphColumn{0, 0, 0x7FFF, 0, 0};
    };
    // Stops after one full turn, and the double modulo also folds negative columns into the
    // buffer.
    for (int32_t i = start; i < end && i < start + W; ++i) scale_column(((i % W) + W) % W, 0, 1);
    const int32_t moved = std::max<int32_t>(0, end - start);
    for (int32_t n = 1; n <= static_cast<int32_t>(G) && n < W; ++n) {
        auto factor = [&](int32_t dist) { return std::min<uint32_t>(static_cast<uint32_t>(dist * step), 255u); };
        // Scales by the ratio of two fade factors rather than by the current one alone, as earlier
        // calls may have dimmed the pixels already. With step 12.75, n = 10 and moved = 20 the
        // factors are 127 and 255, so about half remains.
        uint32_t now = factor(n), before = factor(n + moved);
        int32_t x = (((end + n - 1) % W) + W) % W;
        if (now == 0 || before == 0)
            scale_column(x, 0, 1);
        else
            scale_column(x, now, before);
    }
}
