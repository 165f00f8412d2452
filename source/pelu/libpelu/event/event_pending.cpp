// Smallest bodies of the engine calls the runtime makes (see the header).
#include "source/pelu/libpelu/event/event_pending.h"

#include <cstdlib>

#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr uint32_t k_pick_max = 64;
struct tPick {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t count = 0;
    int32_t hits[k_pick_max] = {};
};
// Pick mode is entered and left within one call on the application thread.
thread_local tPick s_pick;

int32_t prv_resolve(uint32_t length, uint32_t reference, int32_t fallback) {
    if (length == 0x80000000u) return fallback;
    int32_t pixels = static_cast<int16_t>(length & 0xFFFF);
    int32_t percent = static_cast<int32_t>(length << 4) >> 20;
    return pixels + static_cast<int32_t>(static_cast<int64_t>(percent) * static_cast<int32_t>(reference) / 100);
}

}  // namespace

PELUcanvas* create_canvas(PELUglueContext* ctx, int32_t width, int32_t height, int32_t depth, int32_t, int32_t) {
    if (!glueIsValidContext(ctx) || width <= 0 || height <= 0) return nullptr;
    auto* canvas = static_cast<PELUcanvas*>(std::calloc(1, sizeof(PELUcanvas)));
    if (canvas == nullptr) return nullptr;
    canvas->width = width;
    canvas->height = height;
    canvas->depth = depth;
    glueSetCanvasContext(ctx, canvas);
    return canvas;
}

int32_t delete_canvas(PELUcanvas* canvas) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    if (canvas != get_test_canvas()) std::free(canvas);
    return 0;
}

int32_t set_canvas_viewport(PELUcanvas* canvas, int32_t width, int32_t height, int32_t, int32_t, int32_t) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    if (width != static_cast<int32_t>(0x80000000u)) canvas->width = width;
    if (height != static_cast<int32_t>(0x80000000u)) canvas->height = height;
    return 0;
}

int32_t begin_canvas_pick(PELUcanvas* canvas, int32_t x, int32_t y) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    s_pick = tPick{};
    s_pick.x = x;
    s_pick.y = y;
    return 0;
}

int32_t draw_svgml_pick(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    // Document order is drawing order: later elements lie on top.
    bool turned = glueGetFlag(view->glue, PELU_OPT_ROTATED) != 0;
    int32_t e = static_cast<int32_t>(view->start);
    while (pelu_elem_valid(view, e)) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        int32_t x, y, w, h;
        bool boxed = get_elem_position_and_size(view, static_cast<uint32_t>(e), &x, &y, &w, &h) == 0;
        if (boxed && turned) {
            // drawn turned by 180 degrees, as the renderer does with this option
            x = static_cast<int32_t>(view->data->viewport_width) - x - w + 1;
            y = static_cast<int32_t>(view->data->viewport_height) - y - h + 1;
        }
        if (boxed && s_pick.x >= x &&
            s_pick.y >= y && s_pick.x < x + w && s_pick.y < y + h && s_pick.count < k_pick_max) {
            s_pick.hits[s_pick.count++] = e;
        }
        e = pelu_elem_next(view, e);
    }
    return 0;
}

int32_t end_canvas_pick(PELUcanvas* canvas) { return canvas != nullptr ? 0 : PELU_ERR_INVALID; }

int32_t get_canvas_pick(PELUcanvas*, int32_t index, int32_t fallback) {
    if (index < 0 || static_cast<uint32_t>(index) >= s_pick.count) return fallback;
    return s_pick.hits[s_pick.count - 1 - static_cast<uint32_t>(index)];
}

PELUview* get_topmost_svgml_view(PELUview* list) {
    PELUview* top = list;
    while (top != nullptr && top->next != nullptr) top = top->next;
    for (PELUview* v = top; v != nullptr; v = v->previous) {
        if (v->flags_b & PELU_VIEW_SHOWN) return v;
    }
    return nullptr;
}

PELUview* get_next_visible_svgml_view(PELUview* view) {
    if (view == nullptr || (view->flags_b & PELU_VIEW_COVERING)) return nullptr;
    for (PELUview* v = view->previous; v != nullptr; v = v->previous) {
        if (v->flags_b & PELU_VIEW_SHOWN) return v;
    }
    return nullptr;
}

int32_t draw_svgml(PELUview* first) { return first != nullptr ? 0 : PELU_ERR_INVALID; }

int32_t prepare_svgml_view(PELUview* view) { return view != nullptr ? 0 : PELU_ERR_INVALID; }

int32_t refresh_svgml_text_elems(PELUview* view) { return view != nullptr ? 0 : PELU_ERR_INVALID; }

int32_t get_elem_position_and_size(PELUview* view, uint32_t element, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height) {
    auto e = static_cast<int32_t>(element);
    if (!pelu_elem_valid(view, e)) return PELU_ERR_INVALID;
    uint32_t vw = view->data->viewport_width;
    uint32_t vh = view->data->viewport_height;
    if (!pelu_elem_has_attr(view, e, kpelu_attr_width) || !pelu_elem_has_attr(view, e, kpelu_attr_height)) {
        return PELU_ERR_INVALID;
    }
    bool root = pelu_elem_kind_index(view, e) == PELU_KIND_INDEX_SVG;
    int32_t full_w = static_cast<int32_t>(vw), full_h = static_cast<int32_t>(vh);
    *x = prv_resolve(pelu_elem_attr(view, e, kpelu_attr_x, 0x80000000u), vw, 0);
    *y = prv_resolve(pelu_elem_attr(view, e, kpelu_attr_y, 0x80000000u), vh, 0);
    *width = prv_resolve(pelu_elem_attr(view, e, kpelu_attr_width, 0x80000000u), vw, root ? full_w : 0);
    *height = prv_resolve(pelu_elem_attr(view, e, kpelu_attr_height, 0x80000000u), vh, root ? full_h : 0);
    return 0;
}

int32_t create_fonts(PELUglueContext* ctx) { return glueIsValidContext(ctx) ? 0 : PELU_ERR_INVALID; }
int32_t delete_fonts(PELUglueContext* ctx) { return glueIsValidContext(ctx) ? 0 : PELU_ERR_INVALID; }
uint32_t get_stack_depth(int32_t) { return 0; }
int32_t start_asset_monitor(PELUglueContext* ctx) { return glueIsValidContext(ctx) ? 0 : PELU_ERR_INVALID; }
int32_t autotest_views(PELUview* view) { return view != nullptr ? 0 : PELU_ERR_INVALID; }
