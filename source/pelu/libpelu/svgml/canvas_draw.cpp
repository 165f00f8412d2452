// Canvas drawing operations.
#include "source/pelu/libpelu/svgml/canvas_draw.h"

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_path.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_surface.h"
#include "source/pelu/libpelu/graphics/graphics_texture.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"

namespace {

// Signed copies of the two markers, so the int32_t factor fields can be compared with them without
// a signed/unsigned mix.
constexpr int32_t k_unset32 = static_cast<int32_t>(PELU_CANVAS_UNSET);
constexpr int32_t k_inherit32 = static_cast<int32_t>(PELU_CANVAS_INHERIT);

// Masking out bit 6 lets one test match both 0x80 and 0xC0, the two byte values that mean the
// context decides.
bool prv_skip8(uint8_t v) { return (v & 0xBF) == 0x80; }
bool prv_skip32(int32_t v) { return v == k_unset32 || v == k_inherit32; }

// 16.16 product. The 64-bit intermediate is needed because two factors near one already overflow
// 32 bits: 0x8000 * 0x8000 >> 16 gives 0x4000, a half of a half.
int32_t prv_mul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16); }

// Multiplies an element's factor into the context's. Unset leaves the context's factor as it is,
// while the inherit marker applies it a second time, so an inherited 0x8000 becomes 0x4000.
int32_t prv_combine(int32_t inherited, int32_t own) {
    if (own == k_unset32) return inherited;
    if (own == k_inherit32) return prv_mul(inherited, inherited);
    return prv_mul(inherited, own);
}

int32_t prv_min_one(int32_t v) { return v > PELU_CANVAS_ONE ? PELU_CANVAS_ONE : v; }

// Display of the operation: false (nothing drawn, pen unchanged) for none.
bool prv_displayed(PELUcanvas* canvas, const PELUcanvasStyle* style) {
    // The draw calls test this before they resolve any position, because an element that is not
    // displayed must leave the pen where it was.
    uint8_t d = style->display;
    if (prv_skip8(d)) d = get_canvas_context(canvas)->display;
    return d != PELU_CANVAS_NONE8;
}

// Resolves a box against the context and moves the pen past it; false when it is empty.
bool prv_place_box(PELUcanvasContext* c, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t* px,
                   int32_t* py, int32_t* w, int32_t* h) {
    *px = resolve_canvas_position(x, c->width, &c->pen_x);
    *py = resolve_canvas_position(y, c->height, &c->pen_y);
    *w = resolve_canvas_length(width, c->width);
    *h = resolve_canvas_length(height, c->height);
    // The pen moves even when the box turns out empty, with a size below zero counted as zero, so
    // later relative elements still follow on from this position.
    c->pen_x = *px + (*w > 0 ? *w : 0);
    c->pen_y = *py + (*h > 0 ? *h : 0);
    return *w > 0 && *h > 0;
}

// An unset or negative stroke width is resolved the way lines take it.
int32_t prv_stroke_width(uint32_t value, int32_t reference) {
    // Either marker gives a stroke one pixel wide. This has to be tested before resolving, since a
    // marker is not a length.
    if (value == PELU_CANVAS_UNSET || value == PELU_CANVAS_INHERIT) return 1;
    const int32_t w = resolve_canvas_length(value, reference);
    return w < 0 ? 0 : w;
}

// Without a graphics object this answers false; the callers then reach their own null check and
// draw nothing.
bool prv_offscreen(PELUcanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr && is_rect_offscreen_margin(g, x, y, w, h) != 0;
}

// Start angle of an arc: absolute angles restart the running angle.
int32_t prv_start_angle(PELUcanvasContext* c, uint32_t start) {
    // An absolute start clears the angle left by the previous arc; a relative one is added to it
    // below.
    if (!is_canvas_relative(start)) c->angle = 0;
    const int32_t pixels = static_cast<int16_t>(start & 0xFFFF);
    // Shifting left by 4 and arithmetically right by 20 extracts bits 16 to 27 as a signed 12-bit
    // percentage, dropping the top four bits. A field of 25 adds 25 * 360 / 100 = 90 degrees to
    // the signed degrees in the low 16 bits.
    const int32_t percent = static_cast<int32_t>(start << 4) >> 20;
    return c->angle + pixels + percent * 360 / 100;
}

// Packs a colour with a 16.16 opacity as alpha in the top byte; whatever the colour held there is
// discarded. The clamp keeps the alpha within 0 to 255.
uint32_t prv_corner(uint32_t rgb, int32_t opacity) {
    if (opacity > PELU_CANVAS_ONE) opacity = PELU_CANVAS_ONE;
    if (opacity < 0) opacity = 0;
    // Rounds down: 0x10000 gives 255 and 0x8000 gives 127.
    const uint32_t alpha = static_cast<uint32_t>(opacity) * 255u / 65536u;
    return (alpha << 24) | (rgb & 0xFFFFFFu);
}

// A gradient with its fallbacks settled: the points are pixels measured from the box's own corner,
// not from the canvas, and each colour already carries its alpha in the top byte.
struct tGradientCorners {
    int32_t type;
    int32_t x1, y1, x2, y2;
    uint32_t colours[4];
};

// Fills every field of out, also for a null gradient, which then runs from (0, 0) to (w, h) with
// the paint colour at all four corners. paint must be the result of get_canvas_paint, since its
// alpha scales the corners.
void prv_gradient(const PELUcanvasGradient* gr, uint32_t paint, int32_t w, int32_t h, tGradientCorners* out) {
    const uint8_t type = gr != nullptr ? gr->type : PELU_CANVAS_UNSET8;
    out->type = prv_skip8(type) ? 'B' : type;
    auto length = [](uint32_t v, int32_t ref, int32_t fallback) {
        return v == PELU_CANVAS_UNSET || v == PELU_CANVAS_INHERIT ? fallback : resolve_canvas_length(v, ref);
    };
    // The first point falls back to the box's origin and the second to its far corner, so unset
    // coordinates span the box diagonally.
    out->x1 = gr != nullptr ? length(gr->x1, w, 0) : 0;
    out->y1 = gr != nullptr ? length(gr->y1, h, 0) : 0;
    out->x2 = gr != nullptr ? length(gr->x2, w, w) : w;
    out->y2 = gr != nullptr ? length(gr->y2, h, h) : h;
    auto colour_set = [](uint32_t v) { return v != PELU_CANVAS_UNSET && v != PELU_CANVAS_INHERIT; };
    uint32_t c[4];
    // The first two colours fall back to the paint, the third to the first and the fourth to the
    // second. The order of these lines matters, as c[2] and c[3] read the settled values.
    c[0] = gr != nullptr && colour_set(gr->colours[0]) ? gr->colours[0] : paint;
    c[1] = gr != nullptr && colour_set(gr->colours[1]) ? gr->colours[1] : paint;
    c[2] = gr != nullptr && colour_set(gr->colours[2]) ? gr->colours[2] : c[0];
    c[3] = gr != nullptr && colour_set(gr->colours[3]) ? gr->colours[3] : c[1];
    // Widens the paint's alpha byte back to a 16.16 factor: 255 becomes 65536 and 128 becomes
    // 32896.
    const int32_t a = static_cast<int32_t>((paint >> 24) * 65536u / 255u);
    int32_t o[4];
    for (int i = 0; i < 2; ++i) {
        const uint16_t v = gr != nullptr ? gr->opacities[i] : PELU_CANVAS_UNSET16;
        // The mask matches 0x8000 and 0xC000, the two 16-bit markers. A set opacity is scaled by
        // the paint's alpha, so a faded element fades its gradient too.
        o[i] = (v & 0xBFFF) == 0x8000 ? a : prv_mul(a, canvas_factor_from_short(v));
    }
    for (int i = 2; i < 4; ++i) {
        const uint16_t v = gr != nullptr ? gr->opacities[i] : PELU_CANVAS_UNSET16;
        // o[i - 2] already contains the paint's alpha, so the fallback copies it without
        // multiplying again.
        o[i] = (v & 0xBFFF) == 0x8000 ? o[i - 2] : prv_mul(a, canvas_factor_from_short(v));
    }
    for (int i = 0; i < 4; ++i) out->colours[i] = prv_corner(c[i], o[i]);
}

}  // namespace

// Starting point for callers without a full style of their own: draw_canvas_image uses it as it
// is, and the text runs overwrite the fields they know.
PELUcanvasStyle canvas_style_unset() {
    PELUcanvasStyle s;
    s.layer = static_cast<int16_t>(PELU_CANVAS_UNSET16);
    s.display = PELU_CANVAS_UNSET8;
    s.visibility = PELU_CANVAS_UNSET8;
    s.brightness = k_unset32;
    s.opacity = k_unset32;
    s.fill = PELU_CANVAS_UNSET;
    s.fill_opacity = k_unset32;
    return s;
}

// Writes colour and brightness only when it returns true, so callers set both to zero beforehand.
// The pen is not touched here; the callers have moved it already, which lets an invisible element
// still take up its place.
bool get_canvas_paint(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t* colour, int32_t* brightness) {
    const PELUcanvasContext* c = get_canvas_context(canvas);
    if (!prv_displayed(canvas, style)) return false;
    uint32_t paint = 0xFFFFFFFFu;
    // In the selection pass the paint stays opaque white, and visibility, opacity and fill are not
    // consulted. An element that is invisible on screen can therefore still be picked; display,
    // brightness and layer still apply.
    if (!is_canvas_selecting(canvas)) {
        const uint8_t visibility = prv_skip8(style->visibility) ? c->visibility : style->visibility;
        // Opacity multiplies with the context's, but the fill opacity below replaces it when set.
        const int32_t opacity = prv_combine(c->opacity, style->opacity);
        const uint32_t fill =
            style->fill == PELU_CANVAS_UNSET || style->fill == PELU_CANVAS_INHERIT ? c->fill : style->fill;
        const int32_t fill_opacity = prv_skip32(style->fill_opacity) ? c->fill_opacity : style->fill_opacity;
        int32_t alpha = 0;
        if (visibility != 0 && fill != PELU_CANVAS_COLOUR_NONE) {
            // Both factors are clamped before multiplying, so an opacity of 2.0 with a fill
            // opacity of 0.5 gives 0.5 and not 1.0.
            int32_t a = prv_min_one(opacity);
            int32_t b = prv_min_one(fill_opacity);
            if (a < 0) a = 0;
            if (b < 0) b = 0;
            alpha = prv_mul(a, b);
        }
        const uint32_t alpha_byte = static_cast<uint32_t>(alpha) * 255u / 65536u;
        // Tested on the byte and not on the factor: any alpha below 258 of 65536 rounds down to 0
        // and would draw nothing.
        if (alpha_byte == 0) return false;
        paint = (alpha_byte << 24) | (fill & 0xFFFFFFu);
    }
    // Brightness is capped at one after combining, and an element at zero or below is not drawn at
    // all.
    int32_t b = prv_combine(c->brightness, style->brightness);
    if (b > PELU_CANVAS_ONE) b = PELU_CANVAS_ONE;
    if (b <= 0) return false;
    if (!is_canvas_layer_drawn(canvas, style->layer)) return false;
    *colour = paint;
    *brightness = b;
    return true;
}

// Radii are resolved against the rectangle's own size and not the context's, so the box has to be
// placed first.
int32_t draw_canvas_rect(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y, uint32_t rx,
                         uint32_t ry, uint32_t width, uint32_t height) {
    if (canvas == nullptr || style == nullptr || !prv_displayed(canvas, style)) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    int32_t px = 0, py = 0, w = 0, h = 0;
    if (!prv_place_box(c, x, y, width, height, &px, &py, &w, &h)) return 0;
    // A corner radius given alone serves both ways, as markup writes a
    // rounded button: <rect rx="28" .../>.
    int32_t rxv = resolve_canvas_length(rx, w);
    int32_t ryv = resolve_canvas_length(ry, h);
    // Copies the resolved pixels and not the raw value, so a percentage given for rx is taken of
    // the width on both axes. The inherit marker does not trigger the copy.
    if (ry == PELU_CANVAS_UNSET) ryv = rxv;
    if (rx == PELU_CANVAS_UNSET) rxv = ryv;
    if (rxv < 0) rxv = 0;
    if (ryv < 0) ryv = 0;
    // Opposite corners may not overlap: in a box 20 wide a radius of 28 is cut to 10.
    if (2 * rxv > w) rxv = w >> 1;
    if (2 * ryv > h) ryv = h >> 1;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, px, py, w, h)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) draw_graphics_rect(g, px, py, rxv, ryv, w, h, colour, brightness);
    return 0;
}

// Places the circle by its centre, then leaves the pen at the bottom right corner of its bounding
// square.
int32_t draw_canvas_circle(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t cx, uint32_t cy, uint32_t r) {
    if (canvas == nullptr || style == nullptr || !prv_displayed(canvas, style)) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    const int32_t x = resolve_canvas_position(cx, c->width, &c->pen_x);
    const int32_t y = resolve_canvas_position(cy, c->height, &c->pen_y);
    // The radius is resolved against the shorter side of the context, so a percentage gives a
    // circle that suits both directions.
    const int32_t radius = resolve_canvas_length(r, c->width < c->height ? c->width : c->height);
    c->pen_x = x + radius;
    c->pen_y = y + radius;
    if (radius <= 0) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    // The test takes a corner and a size: centre 100 with radius 20 is tested from 80 with a size
    // of 40.
    if (prv_offscreen(canvas, x - radius, y - radius, 2 * radius, 2 * radius)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) draw_graphics_circle(g, x, y, radius, colour, brightness);
    return 0;
}

namespace {

// Resolved arc: box and thickness in pixels, start and sweep in whole degrees, with a negative
// sweep turning the other way.
struct tArcBox {
    int32_t x, y, w, h, thickness, start, sweep;
};

// Geometry shared by the plain and the gradient arc; false when nothing is drawn.
bool prv_arc_geometry(PELUcanvas* canvas, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t arc_width,
                      uint32_t start_angle, int16_t sweep, tArcBox* out) {
    PELUcanvasContext* c = get_canvas_context(canvas);
    // The result is kept instead of returning at once, because an arc with an empty box must still
    // advance the running angle below.
    const bool boxed = prv_place_box(c, x, y, width, height, &out->x, &out->y, &out->w, &out->h);
    out->thickness = resolve_canvas_length(arc_width, c->width);
    out->start = prv_start_angle(c, start_angle);
    out->sweep = static_cast<uint16_t>(sweep) == 0x8000 ? 360 : sweep;
    // Stores the end angle wrapped into 0 to 359 for the next relative arc. The second addition is
    // for negative sums: 0 - 90 gives 270, while 300 + 120 gives 60.
    c->angle = static_cast<int16_t>(((out->start + out->sweep) % 360 + 360) % 360);
    return boxed && out->sweep != 0 && out->thickness > 0;
}

}  // namespace

// By the time the paint is computed, prv_arc_geometry has moved both the pen and the running
// angle, so an arc rejected by a later test still positions its successors.
int32_t draw_canvas_arc(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height, uint32_t arc_width, uint32_t start_angle, int16_t sweep) {
    if (canvas == nullptr || style == nullptr || !prv_displayed(canvas, style)) return 0;
    tArcBox a;
    if (!prv_arc_geometry(canvas, x, y, width, height, arc_width, start_angle, sweep, &a)) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, a.x, a.y, a.w, a.h)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) draw_graphics_arc(g, a.x, a.y, a.w, a.h, a.thickness, a.start, a.sweep, colour, brightness);
    return 0;
}

int32_t draw_canvas_line(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x1, uint32_t y1, uint32_t x2,
                         uint32_t y2, uint32_t stroke_width, uint8_t cap) {
    if (canvas == nullptr || style == nullptr || !prv_displayed(canvas, style)) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    // Adds the pen by hand for relative values and does not use resolve_canvas_position, so both
    // ends are measured from the pen as it stood before the line. With the pen at 10, relative
    // ends 5 and 20 run from 15 to 30.
    auto coord = [](uint32_t v, int32_t ref, int32_t pen) {
        return resolve_canvas_length(v, ref) + (is_canvas_relative(v) ? pen : 0);
    };
    const int32_t ax = coord(x1, c->width, c->pen_x);
    const int32_t ay = coord(y1, c->height, c->pen_y);
    const int32_t bx = coord(x2, c->width, c->pen_x);
    const int32_t by = coord(y2, c->height, c->pen_y);
    const int32_t width = prv_stroke_width(stroke_width, c->width);
    // The pen ends at the second point, also for a line of no length, which returns just below.
    c->pen_x = bx;
    c->pen_y = by;
    if (ax == bx && ay == by) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    const int32_t left = ax < bx ? ax : bx;
    const int32_t top = ay < by ? ay : by;
    const int32_t right = ax < bx ? bx : ax;
    const int32_t bottom = ay < by ? by : ay;
    // One pixel of margin on each side keeps a horizontal or vertical line from being tested as a
    // box without area: a line at y = 50 is tested from 49 with height 2.
    if (prv_offscreen(canvas, left - 1, top - 1, right - left + 2, bottom - top + 2)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    const int32_t line_cap = prv_skip8(cap) ? PELU_CAP_BUTT : cap;
    if (g != nullptr) draw_graphics_line(g, ax, ay, bx, by, width, line_cap, colour, brightness);
    return 0;
}

// The path brings its own coordinates, so the pen is not an input here; it is only moved to the
// bottom right of the path's bounds.
int32_t draw_canvas_path(PELUcanvas* canvas, const PELUcanvasStyle* style, const uint8_t* path, uint32_t stroke_width,
                         uint8_t cap) {
    if (canvas == nullptr || style == nullptr || path == nullptr || !prv_displayed(canvas, style)) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    const int32_t width = prv_stroke_width(stroke_width, c->width);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // If the bounds cannot be had, nothing is drawn and the pen stays put, but the call still
    // returns 0.
    if (get_graphics_path_bounds(canvas->glue, path, width, &left, &top, &right, &bottom) != 0) return 0;
    c->pen_x = right;
    c->pen_y = bottom;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, left, top, right - left, bottom - top)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    const int32_t line_cap = prv_skip8(cap) ? PELU_CAP_BUTT : cap;
    // The path call reports a position through these two; it is not used, as the pen was already
    // set from the bounds.
    int32_t ox = 0, oy = 0;
    if (g != nullptr) draw_graphics_path(g, path, width, line_cap, colour, brightness, &ox, &oy);
    return 0;
}

// The ordinary paint is computed first because it supplies the gradient's alpha and its fallback
// colours. Outside the selection pass, a fill of none therefore suppresses the gradient as well.
int32_t draw_canvas_gradient_rect(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y,
                                  uint32_t width, uint32_t height, const PELUcanvasGradient* gradient) {
    if (canvas == nullptr || style == nullptr || !prv_displayed(canvas, style)) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    int32_t px = 0, py = 0, w = 0, h = 0;
    if (!prv_place_box(c, x, y, width, height, &px, &py, &w, &h)) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, px, py, w, h)) return 0;
    tGradientCorners gc;
    prv_gradient(gradient, colour, w, h, &gc);
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) {
        draw_graphics_gradient_rect(g, px, py, w, h, colour, brightness, gc.type, gc.x1, gc.y1, gc.x2, gc.y2,
                                    gc.colours[0], gc.colours[1], gc.colours[2], gc.colours[3]);
    }
    return 0;
}

int32_t draw_canvas_gradient_arc(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y,
                                 uint32_t width, uint32_t height, uint32_t arc_width, uint32_t start_angle,
                                 int16_t sweep, const PELUcanvasGradient* gradient) {
    if (canvas == nullptr || style == nullptr || !prv_displayed(canvas, style)) return 0;
    tArcBox a;
    if (!prv_arc_geometry(canvas, x, y, width, height, arc_width, start_angle, sweep, &a)) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, a.x, a.y, a.w, a.h)) return 0;
    tGradientCorners gc;
    // The gradient is resolved against the arc's box, so its default span is that whole box and
    // not the length of the curve.
    prv_gradient(gradient, colour, a.w, a.h, &gc);
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) {
        draw_graphics_gradient_arc(g, a.x, a.y, a.w, a.h, a.thickness, a.start, a.sweep, colour, brightness, gc.type,
                                   gc.x1, gc.y1, gc.x2, gc.y2, gc.colours[0], gc.colours[1], gc.colours[2],
                                   gc.colours[3]);
    }
    return 0;
}

// Takes no style and does not move the pen: the context's style alone decides whether and how
// strongly the image shows. The renderer's result is passed back, so unlike the shape calls this
// one can return something other than 0.
int32_t draw_canvas_image(PELUcanvas* canvas, int32_t open_type, const char* path, int32_t* rom_reference) {
    if (canvas == nullptr || path == nullptr) return 0;
    const PELUcanvasStyle style = canvas_style_unset();
    const PELUcanvasContext* c = get_canvas_context(canvas);
    if (!prv_displayed(canvas, &style) || c->width <= 0 || c->height <= 0) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, &style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, 0, 0, c->width, c->height)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g == nullptr) return 0;
    // The image keeps its own colours: the paint only lends its alpha.
    const uint32_t tint = (colour & 0xFF000000u) | 0x00FFFFFFu;
    return draw_graphics_image(g, 0, 0, c->width, c->height, tint, brightness, open_type, path, rom_reference);
}

int32_t draw_canvas_texture(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height, uint16_t filters, uint32_t format, int32_t image_width,
                            int32_t image_height, int32_t data_size, const void* pixels) {
    // Missing arguments are reported and returned as an error here, where the shape calls quietly
    // return 0.
    if (canvas == nullptr || style == nullptr || pixels == nullptr) {
        glueReportError(PELU_ERR_INVALID, "draw_canvas_texture", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (!prv_displayed(canvas, style)) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    const int32_t px = resolve_canvas_position(x, c->width, &c->pen_x);
    const int32_t py = resolve_canvas_position(y, c->height, &c->pen_y);
    // An unset size means the image's own pixel size; the inherit marker does not and goes through
    // the normal resolution.
    const int32_t w = width == PELU_CANVAS_UNSET ? image_width : resolve_canvas_length(width, c->width);
    const int32_t h = height == PELU_CANVAS_UNSET ? image_height : resolve_canvas_length(height, c->height);
    c->pen_x = px + (w > 0 ? w : 0);
    c->pen_y = py + (h > 0 ? h : 0);
    if (w <= 0 || h <= 0) return 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    if (!get_canvas_paint(canvas, style, &colour, &brightness)) return 0;
    if (prv_offscreen(canvas, px, py, w, h)) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g == nullptr) return 0;
    // Switched on only after the last early return, so no path leaves the filters enabled. The
    // returned value must reach disable_canvas_filters once the texture is drawn.
    const int32_t enabled = enable_canvas_filters(canvas, filters);
    // Alpha-only textures have no colour of their own and take the full paint; others get white,
    // so that just the paint's alpha affects them.
    const uint32_t tint = is_alpha_texture_format(format) ? colour : ((colour & 0xFF000000u) | 0x00FFFFFFu);
    draw_graphics_texture(g, px, py, w, h, tint, brightness, -1, 0, format, 0, 0, 0, 0, 0, image_width, image_height,
                          data_size, pixels);
    disable_canvas_filters(canvas, static_cast<uint16_t>(enabled));
    return 0;
}

// Has no style gates: the pen goes to the far corner of the context and the surface is drawn if
// the context has an area.
int32_t draw_canvas_surface(PELUcanvas* canvas, int32_t surface) {
    if (canvas == nullptr) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    c->pen_x = c->width;
    c->pen_y = c->height;
    if (c->width <= 0 || c->height <= 0) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr ? draw_graphics_surface(g, surface) : 0;
}

int32_t draw_canvas_callback(PELUcanvas* canvas, uint8_t display, PELUview* view, uint32_t a, int64_t b, uint32_t c,
                             PELUviewCallback callback) {
    if (canvas == nullptr || callback == nullptr) {
        glueReportError(PELU_ERR_INVALID, "draw_canvas_callback", __LINE__);
        return PELU_ERR_INVALID;
    }
    const PELUcanvasContext* ctx = get_canvas_context(canvas);
    const uint8_t d = prv_skip8(display) ? ctx->display : display;
    if (d == PELU_CANVAS_NONE8) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    // The callback is not run in the selection pass; a white rectangle over the whole context box
    // stands in for whatever it would draw.
    if (is_canvas_selecting(canvas)) {
        if (g != nullptr) draw_graphics_rect(g, 0, 0, 0, 0, ctx->width, ctx->height, 0xFFFFFFFFu, PELU_CANVAS_ONE);
        return 0;
    }
    // Pushed so that matrix changes made by the callback end with it; if the push fails, the
    // callback is not run. Without a graphics object the callback still runs, with no matrix
    // around it.
    if (g != nullptr && push_graphics_matrix(g) != 0) return PELU_ERR_INVALID;
    callback(view, 0xFFFFFFFFu, a, b, c, static_cast<uint32_t>(ctx->width), static_cast<uint32_t>(ctx->height),
             ctx->overflow_visible);
    if (g != nullptr && pop_graphics_matrix(g) != 0) return PELU_ERR_INVALID;
    return 0;
}
