#pragma once
// The "graph-canvas" widget: options from the "mode" digits, the graph's
// buffers and points, and the handler.
#include <cstdint>

#include "source/pelu/libpelu/event/graph_render.h"
#include "source/pelu/libpelu/event/pelu_event.h"

constexpr int32_t PELU_GRAPH_MAX_POINTS = 32767;

// Every 0 among the six digits becomes 1; undefined becomes 111111.
int64_t normalise_graph_mode(int64_t mode);
// Reads the six option digits into the context (flag bit 3 kept); invalid
// digits are reported with their option's name and take their fallbacks.
void parse_graph_mode(PELUgraphContext* g, int64_t mode);
// Buffers for a width x height graph; 12 when memory runs out.
int32_t reload_graph_context(PELUgraphContext* g, int16_t width, int16_t height);
// Copies `bytes` / 8 points (x, y floats); more than PELU_GRAPH_MAX_POINTS is
// refused with 22 and the old points kept. Computes the path length and the
// right-to-left flag, and forces a full redraw.
int32_t set_graph_points(PELUgraphContext* g, const float* points, int64_t bytes);
// Redraws a static or along-the-length graph up to value (0..1000) from scratch.
void redraw_graph(PELUgraphContext* g, int32_t value, PELUgraphMarkers* markers);
// Draws an along-the-length graph up to value (0..1000): from its start after
// new data, a smaller value or with a background, else on from where the last
// drawing ended. The markers get the drawn extent.
void draw_graph_along(PELUgraphContext* g, int32_t value, PELUgraphMarkers* markers);
// Frees every buffer and the data record, and clears the context.
void free_graph_context(PELUgraphContext* g);
int32_t graph_canvas_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
