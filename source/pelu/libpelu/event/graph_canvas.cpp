// The graph canvas widget: a line graph of the caller's points drawn into a
// pixel buffer of its own (see graph_render for the pixel work).
#include "source/pelu/libpelu/event/graph_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr uint32_t k_data_size = sizeof(PELUgraphContext);

uint32_t prv_type(const PELUgraphContext* g) { return (g->flags >> PELU_GRAPH_TYPE_SHIFT) & 0xFu; }

int prv_digit(int64_t mode, int n) {
    for (int i = 0; i < n; ++i) mode /= 10;
    return static_cast<int>(mode % 10);
}

void prv_bad(const char* name) { glueReportError(PELU_ERR_INVALID, name, __LINE__); }

uint32_t prv_bits(const PELUgraphContext* g) { return (g->format >> 16) & 0xFFu; }

}  // namespace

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

void parse_graph_mode(PELUgraphContext* g, int64_t mode) {
    g->flags &= PELU_GRAPH_RIGHT_TO_LEFT | PELU_GRAPH_LINE | PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH |
                PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND;
    static const uint32_t formats[] = {PELU_GRAPH_ALPHA8, PELU_GRAPH_RGB565, PELU_GRAPH_RGBA8888, PELU_GRAPH_BGRA8888,
                                       PELU_GRAPH_ALPHA4};
    int d = prv_digit(mode, 0);
    if (d >= 1 && d <= 5) g->format = formats[d - 1];
    else prv_bad("bcd_parse_texture_format");
    d = prv_digit(mode, 1);
    if (d >= 1) g->antialiasing = static_cast<float>(d - 1) * 0.5f;
    else prv_bad("bcd_parse_antialiasing");
    d = prv_digit(mode, 2);
    if (d == 2) g->flags |= PELU_GRAPH_EXTERNAL;
    else if (d != 1) prv_bad("bcd_parse_memory");
    d = prv_digit(mode, 3);
    if (d >= 1 && d <= 3) g->flags |= static_cast<uint32_t>(d) << PELU_GRAPH_TYPE_SHIFT;
    else prv_bad("bcd_parse_type");
    int d5 = prv_digit(mode, 4), d6 = prv_digit(mode, 5);
    if (prv_type(g) == 3) {
        if (d5 == 0) prv_bad("bcd_parse_erase_window");
        if (d6 == 0) prv_bad("bcd_parse_gradient_window");
        g->length_or_last_x = NAN;
        float nan = NAN;
        std::memcpy(&g->background1_or_last_y, &nan, 4);
        uint32_t erase = d5 > 0 ? static_cast<uint32_t>(d5 - 1) * 12u : 0u;
        uint32_t fade = d6 > 0 ? static_cast<uint32_t>(d6 - 1) * 12u : 0u;
        g->background2_or_windows = erase | (fade << 8);
        g->flags &= ~(PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND);
        return;  // no dithering or interpolation
    }
    if (d5 == 2) {
        if (g->format == PELU_GRAPH_ALPHA4 || g->format == PELU_GRAPH_RGB565) g->flags |= PELU_GRAPH_DITHER;
    } else if (d5 != 1) {
        prv_bad("bcd_parse_dithering");
    }
    if (d6 == 2) g->flags |= PELU_GRAPH_CUBIC30 << PELU_GRAPH_INTERPOLATION_SHIFT;
    else if (d6 == 3) g->flags |= PELU_GRAPH_CUBIC10 << PELU_GRAPH_INTERPOLATION_SHIFT;
    else if (d6 == 0) prv_bad("bcd_parse_interpolation");
}

int32_t reload_graph_context(PELUgraphContext* g, int16_t width, int16_t height) {
    if (g->data == nullptr) {
        g->data = static_cast<PELUgraphData*>(std::calloc(1, sizeof(PELUgraphData)));
        if (g->data == nullptr) return PELU_ERR_NO_MEMORY;
    }
    PELUgraphData* d = g->data;
    uint32_t bits = prv_bits(g);
    if (bits == 0 || width <= 0 || height <= 0) return PELU_ERR_INVALID;
    int32_t row_bytes = ((width * static_cast<int32_t>(bits) + 7) / 8 + 3) / 4 * 4;
    int32_t bytes = row_bytes * height;
    if (!(g->flags & PELU_GRAPH_EXTERNAL)) {
        if (d->pixels == nullptr || bytes != g->buffer_bytes) {
            std::free(d->pixels);
            d->pixels = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(bytes)));
            if (d->pixels == nullptr) {
                g->width = g->height = g->row_pixels = 0;
                g->buffer_bytes = 0;
                return PELU_ERR_NO_MEMORY;
            }
        }
        g->buffer_bytes = bytes;
    } else if (d->pixels != nullptr && g->buffer_bytes < bytes) {
        return 84;
    }
    std::free(d->dither);
    d->dither = nullptr;
    bool columns = (g->flags & (PELU_GRAPH_SOLID_BACKGROUND | PELU_GRAPH_GRADIENT_BACKGROUND)) || prv_type(g) == 3;
    if (columns) {
        if (d->columns == nullptr || width != g->width) {
            std::free(d->columns);
            d->columns = static_cast<PELUgraphColumn*>(std::calloc(static_cast<size_t>(width), sizeof(PELUgraphColumn)));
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
        g->length_or_last_x = NAN;
        if (d->pixels != nullptr) std::memset(d->pixels, 0, static_cast<size_t>(bytes));
    }
    return 0;
}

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
        if (copy == nullptr) return PELU_ERR_NO_MEMORY;
        std::memcpy(copy, points, static_cast<size_t>(count) * 8);
    } else {
        count = 0;
    }
    std::free(g->data->points);
    g->data->points = copy;
    g->data->count = static_cast<int16_t>(count);
    g->last_value = static_cast<int16_t>(0x8000);
    g->flags &= ~PELU_GRAPH_RIGHT_TO_LEFT;
    float length = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        float dx = copy[2 * i + 2] - copy[2 * i], dy = copy[2 * i + 3] - copy[2 * i + 1];
        length += std::sqrt((dy * g->height) * (dy * g->height) + (dx * g->width) * (dx * g->width));
        if (dx < 0) g->flags |= PELU_GRAPH_RIGHT_TO_LEFT;
    }
    if (prv_type(g) != 3) g->length_or_last_x = length;
    if (g->data->pixels != nullptr && g->buffer_bytes > 0) {
        std::memset(g->data->pixels, 0, static_cast<size_t>(g->buffer_bytes));
    }
    return 0;
}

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

int32_t graph_canvas_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3) {
    if (code == kpelu_ev_mousemove) return 0;
    uint32_t kind = pelu_elem_kind_index(view, target);
    if (kind != PELU_KIND_INDEX_CANVAS && kind != PELU_KIND_INDEX_MASK_ELEM && kind != PELU_KIND_INDEX_SVG &&
        kind != PELU_KIND_INDEX_SYMBOL && kind != PELU_KIND_INDEX_USE && kind != 44) {
        prv_bad("get_element_and_context");
        return PELU_ERR_INVALID;
    }
    uint8_t* r = pelu_elem(view, target);
    uint32_t own = pelu_elem_own(view, target);
    uint32_t have = own > 112 ? own - 112 : 0;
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
    std::memcpy(&pointer, r + 112 + k_data_size - sizeof(void*), sizeof(void*));
    if (pointer == fresh) std::memset(&g, 0, sizeof g);
    int32_t status = 0;
    switch (code) {
    case kpelu_ev_load:
        if (w3 == 1) {
            int64_t mode = normalise_graph_mode(pelu_widget_int(view, target, kpelu_attr_mode));
            pelu_set_widget_int(view, target, kpelu_attr_mode, static_cast<int32_t>(mode));
            parse_graph_mode(&g, mode);
            g.line_colour = 0xFF000000u;
            g.flags |= PELU_GRAPH_LINE;
            g.line_width = 2;
            g.last_value = static_cast<int16_t>(0x8000);
        } else if (w3 == 2) {
            int32_t x = 0, y = 0, w = 0, h = 0;
            if (get_elem_position_and_size(view, static_cast<PELUelementOffset>(target), &x, &y, &w, &h) == 0) {
                status = reload_graph_context(&g, static_cast<int16_t>(w), static_cast<int16_t>(h));
            }
        }
        break;
    case kpelu_ev_unload:
        if (w3 == 2) free_graph_context(&g);
        break;
    case kpelu_ev_setvalue:
        pelu_set_widget_int(view, target, kpelu_attr_value,
                            static_cast<int32_t>(std::clamp<int64_t>(w3 == k_undef ? 0 : w3, 0, 1000)));
        break;
    case kpelu_ev_getvalue:
    case kpelu_ev_getmode:
        if (w3 != 0 && w3 != k_undef) {
            int64_t v = pelu_widget_int(view, target, code == kpelu_ev_getvalue ? kpelu_attr_value : kpelu_attr_mode);
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
                code == kpelu_ev_getmode && v == k_undef ? 0 : static_cast<int32_t>(v);
        }
        break;
    case kpelu_ev_setdata:
        if (w1 == 100) {
            free_graph_context(&g);
        } else if (w1 == 101) {
            status = set_graph_points(&g, reinterpret_cast<const float*>(static_cast<intptr_t>(w3)), w2);
            if (status == 0 && prv_type(&g) == 1) {
                redraw_graph(&g, static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value) == k_undef
                                                          ? 1000
                                                          : pelu_widget_int(view, target, kpelu_attr_value)),
                             nullptr);
            }
            pelu_request_redraw(view->glue);
        } else if (w1 == 102) {
            if (!(g.flags & PELU_GRAPH_EXTERNAL)) {
                prv_bad("data_event_texture");
                status = PELU_ERR_INVALID;
            } else if (g.data != nullptr) {
                g.last_value = static_cast<int16_t>(0x8000);
                g.data->pixels = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(w3));
                g.buffer_bytes = static_cast<int32_t>(w2);
                status = reload_graph_context(&g, g.width, g.height);
                if (status == 0 && g.data->pixels != nullptr) std::memset(g.data->pixels, 0, static_cast<size_t>(w2));
            }
        }
        break;
    case kpelu_ev_paint:
        if (g.data != nullptr && g.data->pixels != nullptr && prv_type(&g) != 3) {
            int64_t v = pelu_widget_int(view, target, kpelu_attr_value);
            auto value = static_cast<int32_t>(v == k_undef ? 1000 : std::clamp<int64_t>(v, 0, 1000));
            if (value != g.last_value) redraw_graph(&g, value, nullptr);
        }
        break;
    default:
        break;
    }
    std::memcpy(r + 112, &g, sizeof g);
    int32_t passed = default_widget_event(view, source, target, time, code, w1, w2, w3);
    return status != 0 ? status : passed;
}
