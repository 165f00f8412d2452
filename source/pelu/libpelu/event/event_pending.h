#pragma once
// Calls the runtime makes into the UI engine's canvas, drawing, element
// geometry and view search, which are not in the tree yet.
// Each has the smallest body that lets the runtime work headless; the module
// that owns the call replaces it when it lands (and this file loses that entry).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"

// Canvas viewport: the canvas keeps its own size.
int32_t set_canvas_viewport(PELUcanvas* canvas, int32_t width, int32_t height, int32_t a, int32_t b, int32_t c);

// Pick mode: the elements drawn over a point, topmost first. With a renderer
// the document is drawn in its selection pass, so transforms, shapes and
// clipping decide; without one the element boxes of the layout geometry do.
int32_t begin_canvas_pick(PELUcanvas* canvas, int32_t x, int32_t y);
int32_t draw_svgml_pick(PELUview* view);
int32_t end_canvas_pick(PELUcanvas* canvas);
int32_t get_canvas_pick(PELUcanvas* canvas, int32_t index, int32_t fallback);
