#pragma once
// The 2D canvas's size as the canvas module gives it. The canvas module is not
// in the tree yet: until it lands, a canvas is just its size, and tests set
// the 336 x 336 test canvas on their glue context.
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

struct PELUcanvas {
    int32_t width;
    int32_t height;
    int32_t depth;
};

// The shared 336 x 336 test canvas.
PELUcanvas* get_test_canvas();
// The canvas's width and height; 22 without a canvas.
int32_t get_canvas_size(PELUcanvas* canvas, int32_t* width, int32_t* height);
// Drops the rendering kept in a surface so it is drawn again; 22 for -1.
int32_t invalidate_canvas_surface(PELUcanvas* canvas, int32_t surface);
