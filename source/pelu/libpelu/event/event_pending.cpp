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

}  // namespace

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


