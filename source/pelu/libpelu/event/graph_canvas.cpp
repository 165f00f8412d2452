// The graph canvas widget: a line graph of the caller's points drawn into a
// pixel buffer of its own (see graph_render for the pixel work).
#include "source/pelu/libpelu/event/graph_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/canvas_draw.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Turns events sent to the widget element into pixels and marker positions. The handler copies a
// context out of the element's record, lets one event change the copy and writes it back. Load
// parses the mode digits, hides and records the styling children, then sizes the buffer; data
// events bring points or a caller's buffer. A static graph is drawn whole and clipped at paint, a
// type 2 graph is drawn along its length as the value grows, a continuous one is extended as
// points arrive. Some fields change meaning with the type, so the mode is parsed first.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_data_size = sizeof(PELUgraphContext);

// 1 is the static graph, 2 the one drawn along its length, 3 the continuous one. A zeroed context
// gives 0, which matches none of them.
uint32_t prv_type(const PELUgraphContext* g) { return (g->flags >> PELU_GRAPH_TYPE_SHIFT) & 0xFu; }

// Counts decimal digits from the right, starting at 0: for mode 111213, n = 0 gives 3 and n = 2
// gives 2.
int prv_digit(int64_t mode, int n) {
    for (int i = 0; i < n; ++i) mode /= 10;
    return static_cast<int>(mode % 10);
}

// The name is what tells the reports apart, since the line number passed on is the one in this
// function.
void prv_bad(const char* name) { glueReportError(PELU_ERR_INVALID, name, __LINE__); }

// Bits per pixel sit in bits 16 to 23 of the format word. A context whose format was never set
// gives 0, which reload_graph_context refuses before it divides by it.
uint32_t prv_bits(const PELUgraphContext* g) { return (g->format >> 16) & 0xFFu; }

// Found-marker bits (flag bits 20 to 23) and the marker they follow.
constexpr uint32_t k_marker_shift = 20;
constexpr uint32_t k_marker_mask = 0xFu << k_marker_shift;
// One bit per marker, so that any combination can be recorded in the four flag bits.
enum : uint32_t { k_min_marker = 1, k_max_marker = 2, k_start_marker = 4, k_end_marker = 8 };
struct tMarkerName {
    const char* id;
    uint32_t bit;
};
constexpr tMarkerName k_markers[] = {{"min-marker", k_min_marker},
                                     {"max-marker", k_max_marker},
                                     {"start-marker", k_start_marker},
                                     {"end-marker", k_end_marker}};
constexpr uint32_t k_max_line_width = 10;
constexpr uint32_t k_unset32 = 0x80000000u;

// An unnamed kind becomes an empty string, so callers can hand the result straight to strcmp.
const char* prv_kind(PELUview* view, int32_t e) {
    const char* kind = get_svgml_kind_name(pelu_elem_kind_word(view, e));
    return kind != nullptr ? kind : "";
}

void prv_show(PELUview* view, int32_t e, bool on) {
    uint8_t* p = pelu_elem_attr_pointer(view, e, kpelu_attr_visibility);
    if (p != nullptr) *p = on ? 1 : 0;
}

// An 8.8 opacity as an alpha byte: undefined gives 0, inherit and above 257 give 255.
uint32_t prv_alpha(uint32_t opacity) {
    // Both the 16-bit and the 32-bit undefined marks are tested before the range check, which
    // would otherwise turn them into 255.
    if (opacity == 0x8000u || opacity == k_unset32) return 0;
    if (opacity > 257) return 255;
    // 256 stands for 1.0 here, so 128 gives 128 * 255 / 256 = 127, and the largest value let
    // through, 257, gives 255 and still fits the byte.
    return opacity * 255 / 256;
}

// The alpha replaces the top byte of the colour attribute, so opacity comes from its own attribute
// alone. An opacity that reads as undefined makes the colour fully transparent.
uint32_t prv_colour(PELUview* view, int32_t e, uint32_t colour_attribute, uint32_t opacity_attribute) {
    uint32_t colour = pelu_elem_attr(view, e, colour_attribute, 0);
    uint32_t alpha = prv_alpha(pelu_elem_attr(view, e, opacity_attribute, k_unset32));
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The line elements, markers and background among the widget's descendants:
// all hidden (the widget draws them itself) and recorded in the context.
void prv_find_children(PELUview* view, int32_t widget, PELUgraphContext* g) {
    // Cleared first because a mode change runs this again, and a child no longer found must not
    // leave its flag or line width behind.
    g->flags &= ~(PELU_GRAPH_LINE | PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH | PELU_GRAPH_SOLID_BACKGROUND |
                  PELU_GRAPH_GRADIENT_BACKGROUND | k_marker_mask);
    g->line_width = 0;
    const bool continuous = prv_type(g) == 3;
    int32_t canvas_width = 0, canvas_height = 0;
    PELUcanvas* canvas = glueGetCanvasContext(view->glue);
    if (canvas != nullptr) get_canvas_size(canvas, &canvas_width, &canvas_height);
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    // Descendants follow the widget directly in element order, so the walk ends at the widget's
    // offset plus the size of its subtree.
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        const char* id = pelu_elem_id_text(view, e);
        if (id[0] == '\0') continue;
        const char* kind = prv_kind(view, e);
        if (std::strcmp(kind, "g") == 0) {
            for (const tMarkerName& m : k_markers) {
                if (std::strcmp(id, m.id) != 0) continue;
                // Hidden even when the continuous graph does not record it; prv_place_markers
                // shows a recorded marker again once there is a position for it.
                prv_show(view, e, false);
                // the continuous graph follows only its pen
                if (!continuous || m.bit == k_end_marker) g->flags |= m.bit << k_marker_shift;
            }
            continue;
        }
        if (std::strcmp(kind, "line") == 0) {
            uint32_t* colour = nullptr;
            uint32_t flag = 0;
            if (std::strcmp(id, "graph-line") == 0)
                colour = &g->line_colour, flag = PELU_GRAPH_LINE;
            else if (std::strcmp(id, "graph-line-low") == 0)
                colour = &g->low_colour, flag = PELU_GRAPH_LINE_LOW;
            else if (std::strcmp(id, "graph-line-high") == 0)
                colour = &g->high_colour, flag = PELU_GRAPH_LINE_HIGH;
            // A line with another id is not part of the graph's styling and keeps its own
            // visibility.
            if (colour == nullptr) continue;
            prv_show(view, e, false);
            *colour = prv_colour(view, e, kpelu_attr_fill, kpelu_attr_opacity);
            g->flags |= flag;
            uint32_t stroke = pelu_elem_attr(view, e, kpelu_attr_stroke_width, k_unset32);
            if (stroke != k_unset32) {
                // The widest of the recognised lines sets the width for the whole graph, capped at
                // 10. Strokes of 2, 14 and 5 resolve to 2, 10 and 5, and 10 is kept.
                int32_t w = resolve_canvas_length(stroke, canvas_width);
                w = std::clamp<int32_t>(w, 0, static_cast<int32_t>(k_max_line_width));
                if (w > g->line_width) g->line_width = static_cast<int16_t>(w);
            }
            continue;
        }
        // A continuous graph keeps its last y and its erase and fade windows in the two background
        // words, so a background colour must not be stored over them.
        if (!continuous && std::strcmp(id, "graph-background") == 0) {
            if (std::strcmp(kind, "gradientRect") == 0) {
                prv_show(view, e, false);
                g->flags |= PELU_GRAPH_GRADIENT_BACKGROUND;
                // colour 2 at the top, colour 1 at the bottom
                g->background1_or_last_y =
                    prv_colour(view, e, kpelu_attr_gradient_color1, kpelu_attr_gradient_opacity1);
                g->background2_or_windows =
                    prv_colour(view, e, kpelu_attr_gradient_color2, kpelu_attr_gradient_opacity2);
            } else if (std::strcmp(kind, "rect") == 0) {
                prv_show(view, e, false);
                g->flags |= PELU_GRAPH_SOLID_BACKGROUND;
                g->background1_or_last_y = prv_colour(view, e, kpelu_attr_fill, kpelu_attr_opacity);
            }
        }
    }
    // over a gradient the line keeps to its plain colour
    if ((g->flags & PELU_GRAPH_GRADIENT_BACKGROUND) && (g->flags & (PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH)) &&
        (g->flags & PELU_GRAPH_LINE)) {
        // From here on the drawing sees one line colour; the low and high elements stay hidden
        // although their flags are gone.
        g->flags &= ~(PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH);
    }
    if (continuous) g->flags &= ~(0xFu << PELU_GRAPH_INTERPOLATION_SHIFT);
}

// Shows each found marker at its position while the graph has data, else hides it.
void prv_place_markers(PELUview* view, int32_t widget, const PELUgraphContext* g, const PELUgraphMarkers& m) {
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        const char* id = pelu_elem_id_text(view, e);
        if (id[0] == '\0' || std::strcmp(prv_kind(view, e), "g") != 0) continue;
        for (const tMarkerName& name : k_markers) {
            if (std::strcmp(id, name.id) != 0) continue;
            bool found = (g->flags & (name.bit << k_marker_shift)) != 0;
            // A marker group that was not recorded, such as the start marker of a continuous
            // graph, is kept hidden here as well.
            prv_show(view, e, found && m.has_data);
            if (!found || !m.has_data) continue;
            int32_t x = name.bit == k_min_marker     ? m.low_x
                        : name.bit == k_max_marker   ? m.high_x
                        : name.bit == k_start_marker ? m.start_x
                                                     : m.end_x;
            int32_t y = name.bit == k_min_marker     ? m.low_y
                        : name.bit == k_max_marker   ? m.high_y
                        : name.bit == k_start_marker ? m.start_y
                                                     : m.end_y;
            uint8_t* t = pelu_elem_attr_pointer(view, e, kpelu_attr_transform);
            if (t == nullptr) continue;
            // An undefined coordinate leaves that half of the transform as it was. The x goes into
            // the first word and the y into the second, both cut to 16 bits.
            if (x != static_cast<int32_t>(k_unset32)) pelu_wr32(t, static_cast<uint32_t>(x) & 0xFFFFu);
            if (y != static_cast<int32_t>(k_unset32)) pelu_wr32(t + 4, static_cast<uint32_t>(y) & 0xFFFFu);
        }
    }
}

// A normalised point in buffer pixels, rounded and kept inside the buffer.
void prv_pixel(const PELUgraphContext* g, float x, float y, int32_t* px, int32_t* py) {
    *px = std::clamp<int32_t>(static_cast<int32_t>(std::lround(x * g->width)), 0, std::max(0, g->width - 1));
    *py = std::clamp<int32_t>(static_cast<int32_t>(std::lround((1.0f - y) * g->height)), 0, std::max(0, g->height - 1));
}

// The markers of a static graph revealed up to value: the line is cut where it crosses x = value / 1000.
PELUgraphMarkers prv_static_markers(const PELUgraphContext* g, int32_t value) {
    // The zeroed result has has_data false, so returning early makes prv_place_markers hide the
    // markers.
    PELUgraphMarkers m{};
    const PELUgraphData* d = g->data;
    if (d == nullptr || d->points == nullptr || d->count < 1) return m;
    const float* p = d->points;
    // Point coordinates are fractions of the widget's box, so value 500 cuts at x = 0.5.
    const float cut = static_cast<float>(value) / 1000.0f;
    // The first point seeds the lowest, highest and end positions, so these exist even when the
    // cut lies left of the whole line.
    float lo_x = p[0], lo_y = p[1], hi_x = p[0], hi_y = p[1], end_x = p[0], end_y = p[1];
    auto see = [&](float x, float y) {
        // Strict comparisons keep the earliest point when several share the lowest or highest y.
        if (y < lo_y) lo_x = x, lo_y = y;
        if (y > hi_y) hi_x = x, hi_y = y;
        end_x = x, end_y = y;
    };
    for (int32_t i = 1; i < d->count; ++i) {
        float ax = p[2 * i - 2], ay = p[2 * i - 1], bx = p[2 * i], by = p[2 * i + 1];
        if (bx <= cut) {
            see(bx, by);
            continue;
        }
        // The segment that crosses the cut ends in an interpolated point. From (0.4, 0.2) to (0.6,
        // 0.8) with the cut at 0.5, y is 0.2 + 0.6 * 0.1 / 0.2 = 0.5, and this point can itself be
        // the highest, lowest or end.
        if (ax < cut && bx > ax) see(cut, ay + (by - ay) * (cut - ax) / (bx - ax));
        // The first point right of the cut ends the walk, so the points are taken to run from left
        // to right.
        break;
    }
    prv_pixel(g, p[0], p[1], &m.start_x, &m.start_y);
    prv_pixel(g, end_x, end_y, &m.end_x, &m.end_y);
    prv_pixel(g, lo_x, lo_y, &m.low_x, &m.low_y);
    prv_pixel(g, hi_x, hi_y, &m.high_x, &m.high_y);
    m.has_data = true;
    return m;
}

// Draws the line a continuous graph receives from its last point on: 0, or 22
// for too many points.
int32_t prv_append(PELUgraphContext* g, const float* points, int64_t bytes, PELUgraphMarkers* markers) {
    PELUgraphData* d = g->data;
    // Without a buffer the points are dropped quietly. The markers stay without data, so the
    // caller hides them.
    if (d == nullptr || d->pixels == nullptr) return 0;
    float last_y = NAN;
    // The word holds the bits of a float in this type, hence the copy by bytes rather than a
    // conversion.
    std::memcpy(&last_y, &g->background1_or_last_y, 4);
    // Null points mean start over: the pixels are wiped and the last point is set to NaN, so the
    // next points do not join the old line.
    if (points == nullptr) {
        std::memset(d->pixels, 0, static_cast<size_t>(g->buffer_bytes));
        reset_graph_columns(g);
        g->length_or_last_x = NAN;
        float nan = NAN;
        std::memcpy(&g->background1_or_last_y, &nan, 4);
        return 0;
    }
    // A point is two 4-byte floats, x then y, so 8 bytes each. Leftover bytes that do not make a
    // whole point are ignored.
    if (bytes < 0 || bytes / 8 > PELU_GRAPH_MAX_POINTS) return PELU_ERR_INVALID;
    auto count = static_cast<int32_t>(bytes / 8);
    if (count < 1) return 0;
    int32_t first = 0;
    // NaN says there is no last point yet. The first new point then only sets the pen, and a
    // single point on an empty graph moves the end marker but draws no line.
    if (std::isnan(g->length_or_last_x) || std::isnan(last_y)) {
        g->length_or_last_x = points[0];
        last_y = points[1];
        first = 1;
    }
    if (first < count) {
        std::vector<float> line;
        line.reserve(static_cast<size_t>(count - first + 1) * 2);
        // The new stretch begins at the last drawn point so that it joins the existing line. With
        // two new points after an earlier one, three points are drawn.
        line.push_back(g->length_or_last_x);
        line.push_back(last_y);
        line.insert(line.end(), points + 2 * first, points + 2 * count);
        // Erasing comes before drawing, as the other way round it could wipe part of the new
        // stretch.
        erase_graph_ahead(g, g->length_or_last_x, points[2 * count - 2]);
        draw_graph_polyline(g, line.data(), static_cast<int32_t>(line.size() / 2), markers, true, -1.0f, 0);
        // The last point is stored only after the line and the erase have used the old one.
        g->length_or_last_x = points[2 * count - 2];
        last_y = points[2 * count - 1];
    }
    std::memcpy(&g->background1_or_last_y, &last_y, 4);
    markers->has_data = true;
    prv_pixel(g, g->length_or_last_x, last_y, &markers->end_x, &markers->end_y);
    return 0;
}

// Draws the buffer as a texture in the widget's box (a static graph only up to its revealed part).
void prv_present(PELUview* view, const PELUgraphContext* g, int32_t value) {
    PELUcanvas* canvas = glueGetCanvasContext(view->glue);
    if (canvas == nullptr || g->data == nullptr || g->data->pixels == nullptr || g->width <= 0) return;
    // When the push fails there is nothing to pop, so the function leaves before the matching call
    // below.
    if (push_canvas_context(canvas) != 0) return;
    bool shown = true;
    if (prv_type(g) == 1) {
        // The buffer already holds the whole static line, so only the width of the box follows the
        // value: 500 on a buffer 280 wide reveals 140 pixels.
        const uint32_t revealed = static_cast<uint32_t>(value * g->width / 1000) & 0xFFFFu;
        shown = set_canvas_box(canvas, 0, 0, revealed, 100u << 16, 0) == 0;  // overflow hidden: clipped
    }
    if (shown) {
        PELUcanvasStyle style = canvas_style_unset();
        draw_canvas_texture(canvas, &style, 0, 0, static_cast<uint32_t>(g->width), static_cast<uint32_t>(g->height),
                            PELU_CANVAS_UNSET16, g->format, g->width, g->height, g->buffer_bytes, g->data->pixels);
    }
    // Reached even when the box could not be set, to keep push and pop in balance.
    pop_canvas_context(canvas);
}

}  // namespace

// Fills in the digits the caller left at 0 with 1, the default choice, and drops the sign. 3
// becomes 111113 and 20304 becomes 121314. Digits beyond the sixth are kept as they are, and an
// undefined mode gives 111111.
int64_t normalise_graph_mode(int64_t mode) {
    if (mode == k_undef) return 111111;
    int64_t out = 0, scale = 1;
    int64_t m = mode < 0 ? -mode : mode;
    for (int i = 0; i < 6; ++i, scale *= 10) {
        int d = static_cast<int>(m % 10);
        m /= 10;
        out += (d == 0 ? 1 : d) * scale;
    }
    return out + m * scale;
}

// Reads the digits from the right: format, antialiasing, memory, type, then two whose meaning
// depends on the type. 111213 is RGBA8888, no antialiasing, a caller's buffer and a static graph
// without dithering or interpolation. A bad digit is reported and parsing goes on, so a wrong
// format digit leaves the former format in place.
void parse_graph_mode(PELUgraphContext* g, int64_t mode) {
    // Direction belongs to the points and the line flags to the children, so they survive a new
    // mode. The marker bits do not, which is why both callers run prv_find_children afterwards.
    g->flags &= PELU_GRAPH_RIGHT_TO_LEFT | PELU_GRAPH_LINE | PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH |
                PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND;
    static const uint32_t formats[] = {PELU_GRAPH_ALPHA8, PELU_GRAPH_RGB565, PELU_GRAPH_RGBA8888, PELU_GRAPH_BGRA8888,
                                       PELU_GRAPH_ALPHA4};
    int d = prv_digit(mode, 0);
    if (d >= 1 && d <= 5)
        g->format = formats[d - 1];
    else
        prv_bad("bcd_parse_texture_format");
    d = prv_digit(mode, 1);
    // Steps of half a pixel: digit 1 gives 0, digit 2 gives 0.5, digit 3 gives 1.0.
    if (d >= 1)
        g->antialiasing = static_cast<float>(d - 1) * 0.5f;
    else
        prv_bad("bcd_parse_antialiasing");
    d = prv_digit(mode, 2);
    if (d == 2)
        g->flags |= PELU_GRAPH_EXTERNAL;
    else if (d != 1)
        prv_bad("bcd_parse_memory");
    d = prv_digit(mode, 3);
    if (d >= 1 && d <= 3)
        g->flags |= static_cast<uint32_t>(d) << PELU_GRAPH_TYPE_SHIFT;
    else
        prv_bad("bcd_parse_type");
    int d5 = prv_digit(mode, 4), d6 = prv_digit(mode, 5);
    // For the continuous graph the last two digits are window sizes in steps of 12. Digits 3 and 2
    // give an erase window of 24 and a fade window of 12, packed as 24 | 12 << 8. The largest
    // digit gives 96, so neither overflows its byte.
    if (prv_type(g) == 3) {
        if (d5 == 0) prv_bad("bcd_parse_erase_window");
        if (d6 == 0) prv_bad("bcd_parse_gradient_window");
        g->length_or_last_x = NAN;
        float nan = NAN;
        std::memcpy(&g->background1_or_last_y, &nan, 4);
        uint32_t erase = d5 > 0 ? static_cast<uint32_t>(d5 - 1) * 12u : 0u;
        uint32_t fade = d6 > 0 ? static_cast<uint32_t>(d6 - 1) * 12u : 0u;
        g->background2_or_windows = erase | (fade << 8);
        // The background words now hold the last y and the windows, and a leftover flag would have
        // them read as colours.
        g->flags &= ~(PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND);
        return;  // no dithering or interpolation
    }
    if (d5 == 2) {
        // Dithering is accepted but has no effect for the other formats, and no error is reported.
        if (g->format == PELU_GRAPH_ALPHA4 || g->format == PELU_GRAPH_RGB565) g->flags |= PELU_GRAPH_DITHER;
    } else if (d5 != 1) {
        prv_bad("bcd_parse_dithering");
    }
    if (d6 == 2)
        g->flags |= PELU_GRAPH_CUBIC30 << PELU_GRAPH_INTERPOLATION_SHIFT;
    else if (d6 == 3)
        g->flags |= PELU_GRAPH_CUBIC10 << PELU_GRAPH_INTERPOLATION_SHIFT;
    else if (d6 == 0)
        prv_bad("bcd_parse_interpolation");
}

// Fits the buffers to the widget's size and the current format. Run it after parse_graph_mode, as
// format, type and buffer owner come from there. The new width and height are stored only once the
// buffers are in place, so most failures leave the old size standing.
int32_t reload_graph_context(PELUgraphContext* g, int16_t width, int16_t height) {
    if (g->data == nullptr) {
        g->data = static_cast<PELUgraphData*>(std::calloc(1, sizeof(PELUgraphData)));
        if (g->data == nullptr) return PELU_ERR_NO_MEMORY;
    }
    PELUgraphData* d = g->data;
    uint32_t bits = prv_bits(g);
    if (bits == 0 || width <= 0 || height <= 0) return PELU_ERR_INVALID;
    // Rows are padded to whole 4-byte words. 101 pixels at 4 bits need 51 bytes, which become 52,
    // and row_pixels below is then 104 rather than 101.
    int32_t row_bytes = ((width * static_cast<int32_t>(bits) + 7) / 8 + 3) / 4 * 4;
    int32_t bytes = row_bytes * height;
    if (!(g->flags & PELU_GRAPH_EXTERNAL)) {
        // A buffer of the right byte size is reused with its contents, so clearing it is left to
        // the code that draws.
        if (d->pixels == nullptr || bytes != g->buffer_bytes) {
            std::free(d->pixels);
            d->pixels = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(bytes)));
            if (d->pixels == nullptr) {
                // The old buffer is already freed, so the sizes go to zero with it and later
                // drawing finds nothing to write to.
                g->width = g->height = g->row_pixels = 0;
                g->buffer_bytes = 0;
                return PELU_ERR_NO_MEMORY;
            }
        }
        g->buffer_bytes = bytes;
    } else if (d->pixels != nullptr && g->buffer_bytes < bytes) {
        // A caller's buffer too small for the widget is not kept: every later
        // drawing, clearing and paint would reach past its end.
        d->pixels = nullptr;
        g->buffer_bytes = 0;
        return 84;
    }
    std::free(d->dither);
    d->dither = nullptr;
    // Per-column data is needed only to fill a background under the line or for the continuous
    // graph.
    bool columns = (g->flags & (PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND)) || prv_type(g) == 3;
    if (columns) {
        // Compares with the old width, so this has to stay ahead of the assignment to g->width
        // below.
        if (d->columns == nullptr || width != g->width) {
            std::free(d->columns);
            d->columns =
                static_cast<PELUgraphColumn*>(std::calloc(static_cast<size_t>(width), sizeof(PELUgraphColumn)));
            if (d->columns == nullptr) return PELU_ERR_NO_MEMORY;
        }
    } else {
        std::free(d->columns);
        d->columns = nullptr;
    }
    g->width = width;
    g->height = height;
    g->row_pixels = static_cast<int16_t>(row_bytes * 8 / static_cast<int32_t>(bits));
    reset_graph_columns(g);
    if (prv_type(g) == 3) {
        // One NaN coordinate is enough for prv_append to start a new line, so the last y can stay.
        // The pixels are wiped because a kept buffer still shows the old line.
        g->length_or_last_x = NAN;
        if (d->pixels != nullptr) std::memset(d->pixels, 0, static_cast<size_t>(bytes));
    }
    return 0;
}

// Stores a copy of the points, so the caller may release its array after the call. Null points or
// less than one whole point leave the graph empty.
int32_t set_graph_points(PELUgraphContext* g, const float* points, int64_t bytes) {
    if (bytes < 0 || bytes / 8 > PELU_GRAPH_MAX_POINTS) return PELU_ERR_INVALID;
    if (g->data == nullptr) {
        g->data = static_cast<PELUgraphData*>(std::calloc(1, sizeof(PELUgraphData)));
        if (g->data == nullptr) return PELU_ERR_NO_MEMORY;
    }
    auto count = static_cast<int32_t>(bytes / 8);
    float* copy = nullptr;
    if (count > 0 && points != nullptr) {
        copy = static_cast<float*>(std::malloc(static_cast<size_t>(count) * 8));
        // The copy is made before the old points are freed, so running out of memory leaves the
        // previous graph intact.
        if (copy == nullptr) return PELU_ERR_NO_MEMORY;
        std::memcpy(copy, points, static_cast<size_t>(count) * 8);
    } else {
        count = 0;
    }
    std::free(g->data->points);
    g->data->points = copy;
    g->data->count = static_cast<int16_t>(count);
    // As a signed 16-bit number this is -32768, outside the range 0 to 1000, so the next paint
    // sees a changed value whatever it is.
    g->last_value = static_cast<int16_t>(0x8000);
    g->flags &= ~PELU_GRAPH_RIGHT_TO_LEFT;
    float length = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        float dx = copy[2 * i + 2] - copy[2 * i], dy = copy[2 * i + 3] - copy[2 * i + 1];
        // The length is measured in pixels of the current buffer size: a step of 0.5 across and
        // 1.0 up on 200 by 100 is 100 and 100, about 141.4 long.
        length += std::sqrt((dy * g->height) * (dy * g->height) + (dx * g->width) * (dx * g->width));
        if (dx < 0) g->flags |= PELU_GRAPH_RIGHT_TO_LEFT;
    }
    // In a continuous graph this field is the last x and must not be overwritten with a length.
    if (prv_type(g) != 3) g->length_or_last_x = length;
    if (g->data->pixels != nullptr && g->buffer_bytes > 0) {
        std::memset(g->data->pixels, 0, static_cast<size_t>(g->buffer_bytes));
    }
    return 0;
}

// Draws from an empty buffer: wipe, reset the columns, draw the line, then fill the background. A
// negative limit means the whole line, which is what the static graph gets, as its reveal happens
// in prv_present.
void redraw_graph(PELUgraphContext* g, int32_t value, PELUgraphMarkers* markers) {
    PELUgraphData* d = g->data;
    if (d == nullptr || d->pixels == nullptr) return;
    std::memset(d->pixels, 0, static_cast<size_t>(g->buffer_bytes));
    reset_graph_columns(g);
    value = std::clamp(value, 0, 1000);
    float limit = -1.0f;
    if (prv_type(g) == 2) limit = value >= 1000 ? g->length_or_last_x + 1.0f : g->length_or_last_x * value / 1000.0f;
    draw_graph_polyline(g, d->points, d->count, markers, false, limit, 0);
    fill_graph_background(g);
    g->last_value = static_cast<int16_t>(value);
}

// Draws a type 2 graph up to value thousandths of its length, adding to the pixels already there
// where it can. With a length of 400, value 250 ends the line at 100 pixels.
void draw_graph_along(PELUgraphContext* g, int32_t value, PELUgraphMarkers* markers) {
    PELUgraphData* d = g->data;
    if (d == nullptr || d->pixels == nullptr) return;
    value = std::clamp(value, 0, 1000);
    const float total = g->length_or_last_x;
    // At full value the limit lies one pixel past the end, so rounding in the summed length cannot
    // cut off the last bit of line.
    const float limit = value >= 1000 ? total + 1.0f : total * static_cast<float>(value) / 1000.0f;
    // Drawn pixels cannot be taken back, so a smaller value starts from an empty buffer. So does a
    // graph with a background, or one with no earlier drawing.
    const bool restart = g->last_value == static_cast<int16_t>(0x8000) || value < g->last_value ||
                         (g->flags & (PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND)) != 0;
    float skip = 0;
    if (restart) {
        std::memset(d->pixels, 0, static_cast<size_t>(g->buffer_bytes));
        reset_graph_columns(g);
    } else {
        // go on where the last drawing ended, overlapping by the line's width
        skip =
            static_cast<float>(g->last_value) * total / 1000.0f - (static_cast<float>(g->line_width) + g->antialiasing);
    }
    // Going on from value 500 of a length of 400, with line width 4 and antialiasing 1, skips the
    // first 195 pixels.
    draw_graph_polyline(g, d->points, d->count, markers, false, limit, skip);
    fill_graph_background(g);
    g->last_value = static_cast<int16_t>(value);
}

// Leaves a caller's pixel buffer alone and zeroes the whole context, mode flags and size included.
// With the data pointer null, a second call frees nothing.
void free_graph_context(PELUgraphContext* g) {
    if (g->data != nullptr) {
        if (!(g->flags & PELU_GRAPH_EXTERNAL)) std::free(g->data->pixels);
        std::free(g->data->points);
        std::free(g->data->columns);
        std::free(g->data->dither);
        std::free(g->data);
    }
    std::memset(g, 0, sizeof *g);
}

// The memory digit says whose the pixel buffer is. A caller's buffer is never
// the widget's to free or to go on drawing into once it has one of its own; the
// widget's own buffer is freed when a caller's is to come.
static void prv_buffer_owner_changed(PELUgraphContext* g, bool was_external) {
    // The flags already hold the new mode here, so the caller has to save the old owner before
    // parse_graph_mode runs.
    const bool external = (g->flags & PELU_GRAPH_EXTERNAL) != 0;
    if (g->data == nullptr || was_external == external) return;
    if (!was_external) std::free(g->data->pixels);
    g->data->pixels = nullptr;
    // With no pixels and no size, reload_graph_context allocates a buffer of the widget's own, or
    // waits for the caller's.
    g->buffer_bytes = 0;
}

// Works on a local copy of the context between the checks at the top and the copy back at the end.
// For data events w1 selects the operation, w2 is a size in bytes and w3 an address.
int32_t graph_canvas_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3) {
    // Mouse moves leave before any lookup and do not reach the default handler.
    if (code == kpelu_ev_mousemove) return 0;
    uint32_t kind = pelu_elem_kind_index(view, target);
    if (kind != PELU_KIND_INDEX_CANVAS && kind != PELU_KIND_INDEX_MASK_ELEM && kind != PELU_KIND_INDEX_SVG &&
        kind != PELU_KIND_INDEX_SYMBOL && kind != PELU_KIND_INDEX_USE && kind != 44) {
        prv_bad("get_element_and_context");
        return PELU_ERR_INVALID;
    }
    uint8_t* r = pelu_elem(view, target);
    uint32_t own = pelu_elem_own(view, target);
    // the record's last word is its rendering surface id, not instance data
    uint32_t have = own > 116 ? own - 116 : 0;
    // The size has to match exactly: 112 bytes ahead of the context, the context itself and 4
    // bytes after it. A record of another size would make the copies below read or write the wrong
    // words.
    if (r == nullptr || have != k_data_size) {
        char message[64];
        std::snprintf(message, sizeof message, "graph-canvas: expected data size %d, have %d",
                      static_cast<int>(k_data_size), static_cast<int>(have));
        glueReportDocumentError("source/pelu/libpelu/event/graph_canvas", __LINE__, PELU_ERR_INVALID, message, "",
                                "graph_canvas_event");
        return PELU_ERR_INVALID;
    }
    PELUgraphContext g;
    std::memcpy(&g, r + 112, sizeof g);
    // A fresh widget's data area holds undefined words: it starts out empty.
    uint64_t fresh = 0x8000000080000000ull, pointer = 0;
    // The data pointer is the context's last member, so its bytes tell whether the area was ever
    // filled. Without the reset the undefined words would be used as an address.
    std::memcpy(&pointer, r + 112 + k_data_size - sizeof(void*), sizeof(void*));
    if (pointer == fresh) std::memset(&g, 0, sizeof g);
    int32_t status = 0;
    switch (code) {
        case kpelu_ev_load:
            // Load comes in two passes. The first reads the mode and the children, the second
            // takes the element's size and allocates the buffer.
            if (w3 == 1) {
                int64_t mode = normalise_graph_mode(pelu_widget_int(view, target, kpelu_attr_mode));
                // The filled-in mode is written back, so a later getmode returns six full digits.
                pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(mode));
                parse_graph_mode(&g, mode);
                prv_find_children(view, target, &g);
                if (g.data == nullptr) {
                    g.data = static_cast<PELUgraphData*>(std::calloc(1, sizeof(PELUgraphData)));
                    if (g.data == nullptr) status = PELU_ERR_NO_MEMORY;
                }
                g.last_value = static_cast<int16_t>(0x8000);
            } else if (w3 == 2) {
                int32_t x = 0, y = 0, w = 0, h = 0;
                if (get_elem_position_and_size(view, static_cast<PELUelementOffset>(target), &x, &y, &w, &h) == 0) {
                    status = reload_graph_context(&g, static_cast<int16_t>(w), static_cast<int16_t>(h));
                }
            }
            break;
        case kpelu_ev_unload:
            // The zeroed context is copied back at the end, so the record keeps no pointer to
            // freed memory.
            if (w3 == 2) free_graph_context(&g);
            break;
        case kpelu_ev_setvalue:
            pelu_set_widget_int(view, target, kpelu_attr_value,
                                static_cast<int32_t>(std::clamp<int64_t>(w3 == k_undef ? 0 : w3, 0, 1000)));
            break;
        case kpelu_ev_setmode:
            if (w3 != k_undef) {
                int64_t mode = normalise_graph_mode(pelu_widget_int(view, target, kpelu_attr_mode));
                int64_t scale = 1;
                for (int i = 0; i < 6; ++i, scale *= 10) {
                    // A 0 digit means leave this setting alone. Setting 3000 on mode 111213
                    // changes just the fourth digit from the right and gives 113213.
                    int64_t digit = (w3 / scale) % 10;
                    if (digit != 0) mode = mode - ((mode / scale) % 10) * scale + digit * scale;
                }
                pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(mode));
                const bool was_external = (g.flags & PELU_GRAPH_EXTERNAL) != 0;
                parse_graph_mode(&g, mode);
                prv_buffer_owner_changed(&g, was_external);
                prv_find_children(view, target, &g);
                int32_t x = 0, y = 0, w = 0, h = 0;
                if (get_elem_position_and_size(view, static_cast<PELUelementOffset>(target), &x, &y, &w, &h) == 0) {
                    status = reload_graph_context(&g, static_cast<int16_t>(w), static_cast<int16_t>(h));
                }
                if (status == 0 && prv_type(&g) == 1) {
                    redraw_graph(&g, 1000, nullptr);
                    g.last_value = static_cast<int16_t>(0x8000);  // the next paint places the markers
                }
            }
            break;
        case kpelu_ev_getvalue:
        case kpelu_ev_getmode:
            // w3 is the address of the caller's 32-bit result, so 0 and the undefined word are not
            // written to. An undefined mode is reported as 0.
            if (w3 != 0 && w3 != k_undef) {
                int64_t v =
                    pelu_widget_int(view, target, code == kpelu_ev_getvalue ? kpelu_attr_value : kpelu_attr_mode);
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
                    code == kpelu_ev_getmode && v == k_undef ? 0 : static_cast<int32_t>(v);
            }
            break;
        case kpelu_ev_setdata:
            if (w1 == 100) {
                free_graph_context(&g);
            } else if (w1 == 101 && prv_type(&g) == 3) {
                PELUgraphMarkers markers{};
                status = prv_append(&g, reinterpret_cast<const float*>(static_cast<intptr_t>(w3)), w2, &markers);
                // After a reset by null points the markers carry no data, and this call hides
                // them.
                if (status == 0) prv_place_markers(view, target, &g, markers);
                pelu_request_redraw(view->glue);
            } else if (w1 == 101) {
                status = set_graph_points(&g, reinterpret_cast<const float*>(static_cast<intptr_t>(w3)), w2);
                if (status == 0 && prv_type(&g) == 1) {
                    // No markers are asked for: their places depend on the current value, which
                    // paint works out.
                    redraw_graph(&g, 1000, nullptr);
                    g.last_value = static_cast<int16_t>(0x8000);  // the next paint places the markers
                }
                pelu_request_redraw(view->glue);
            } else if (w1 == 102) {
                if (!(g.flags & PELU_GRAPH_EXTERNAL)) {
                    prv_bad("data_event_texture");
                    status = PELU_ERR_INVALID;
                } else if (g.data != nullptr) {
                    g.last_value = static_cast<int16_t>(0x8000);
                    // The buffer stays the caller's and has to outlive its use here. Its size is
                    // set before the reload, which drops a buffer too small for the widget.
                    g.data->pixels = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(w3));
                    g.buffer_bytes = static_cast<int32_t>(w2);
                    status = reload_graph_context(&g, g.width, g.height);
                    if (prv_type(&g) == 3) {
                        // the new buffer starts without a last point
                        g.length_or_last_x = NAN;
                        float nan = NAN;
                        std::memcpy(&g.background1_or_last_y, &nan, 4);
                    }
                    if (status == 0 && g.data->pixels != nullptr)
                        std::memset(g.data->pixels, 0, static_cast<size_t>(w2));
                    // Empty markers hide the old ones until new drawing places them again.
                    prv_place_markers(view, target, &g, PELUgraphMarkers{});
                }
            }
            break;
        case kpelu_ev_paint:
            if (g.data != nullptr && g.data->pixels != nullptr) {
                int64_t v = pelu_widget_int(view, target, kpelu_attr_value);
                // A widget with no value set shows the complete graph.
                auto value = static_cast<int32_t>(v == k_undef ? 1000 : std::clamp<int64_t>(v, 0, 1000));
                // The line is already in the buffer, so a changed value only moves the markers;
                // the reveal itself is done in prv_present.
                if (prv_type(&g) == 1 && value != g.last_value) {
                    prv_place_markers(view, target, &g, prv_static_markers(&g, value));
                    g.last_value = static_cast<int16_t>(value);
                } else if (prv_type(&g) == 2 && value != g.last_value) {
                    PELUgraphMarkers markers{};
                    draw_graph_along(&g, value, &markers);
                    prv_place_markers(view, target, &g, markers);
                }
                prv_present(view, &g, value);
            }
            break;
        default: break;
    }
    // Copied back on errors too, since an operation may have freed or replaced buffers before it
    // failed.
    std::memcpy(r + 112, &g, sizeof g);
    int32_t passed = default_widget_event(view, source, target, time, code, w1, w2, w3);
    // The default handler sees the event even after an error here, but the widget's own error is
    // the one returned.
    return status != 0 ? status : passed;
}
