#pragma once
// Calls the runtime makes into the UI engine's canvas, drawing, element
// geometry and view search, the fonts, the asset monitor and the autotest,
// which are not in the tree yet. Each has the smallest body that lets the
// runtime work headless; the module that owns the call replaces it when it
// lands (and this file loses that entry).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/svgml/canvas_pending.h"

// Canvas: a canvas is its size until the canvas module lands.
PELUcanvas* create_canvas(PELUglueContext* ctx, int32_t width, int32_t height, int32_t depth, int32_t x, int32_t y);
int32_t delete_canvas(PELUcanvas* canvas);
int32_t set_canvas_viewport(PELUcanvas* canvas, int32_t width, int32_t height, int32_t a, int32_t b, int32_t c);

// Pick mode: the elements covering a point, topmost first.
int32_t begin_canvas_pick(PELUcanvas* canvas, int32_t x, int32_t y);
int32_t draw_svgml_pick(PELUview* view);
int32_t end_canvas_pick(PELUcanvas* canvas);
int32_t get_canvas_pick(PELUcanvas* canvas, int32_t index, int32_t fallback);

// Views.
PELUview* get_topmost_svgml_view(PELUview* list);
PELUview* get_next_visible_svgml_view(PELUview* view);
int32_t draw_svgml(PELUview* first);
int32_t prepare_svgml_view(PELUview* view);
int32_t refresh_svgml_text_elems(PELUview* view);

// Geometry: the element's box in view pixels (x, y, width and height lengths
// resolved against the viewport, offsets of `svg`/`g` parents ignored).
int32_t get_elem_position_and_size(PELUview* view, uint32_t element, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height);

// Fonts, stack meter, asset monitor, autotest.
int32_t create_fonts(PELUglueContext* ctx);
int32_t delete_fonts(PELUglueContext* ctx);
uint32_t get_stack_depth(int32_t reset);
int32_t start_asset_monitor(PELUglueContext* ctx);
int32_t autotest_views(PELUview* view);
