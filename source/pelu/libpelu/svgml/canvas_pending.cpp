// Smallest body of the 2D canvas's size until the canvas module lands.
#include "source/pelu/libpelu/svgml/canvas_pending.h"

namespace {
PELUcanvas s_test_canvas = {336, 336, 336};
}  // namespace

PELUcanvas* get_test_canvas() { return &s_test_canvas; }

int32_t get_canvas_size(PELUcanvas* canvas, int32_t* width, int32_t* height) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    if (width != nullptr) *width = canvas->width;
    if (height != nullptr) *height = canvas->height;
    return 0;
}

int32_t invalidate_canvas_surface(PELUcanvas* canvas, int32_t surface) {
    if (canvas == nullptr || surface == -1) return PELU_ERR_INVALID;
    return 0;
}
