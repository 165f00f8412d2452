#pragma once
// Renderer state every primitive consults: the clip rectangle (four planes fixed
// in eye space), the render filters, and selection, the pass in which primitives
// test their outline against a point instead of drawing.
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

// Render filters.
enum : int32_t {
    PELU_FILTER_DITHER = 1,
    PELU_FILTER_COLOUR_ONLY = 2,
    PELU_FILTER_ALPHA_ONLY = 8,
    PELU_FILTER_LAYER = 32,
};

// w or h PELU_UNDEFINED turns clipping off.
int32_t set_graphics_clip_rect(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t enable_graphics_filter(PELUgraphics* graphics, int32_t filter);
int32_t disable_graphics_filter(PELUgraphics* graphics, int32_t filter);

int32_t begin_graphics_selection(PELUgraphics* graphics, int32_t x, int32_t y);
int32_t set_graphics_selection_name(PELUgraphics* graphics, intptr_t name);
// 22 when more names were hit than the stack holds.
int32_t end_graphics_selection(PELUgraphics* graphics);
// 22 in selection mode or after an overflow, 12 with the stack full.
int32_t push_graphics_name(PELUgraphics* graphics, intptr_t name);
// Index 0 is the name hit last (drawn topmost).
intptr_t get_graphics_select(PELUgraphics* graphics, int32_t index, intptr_t fallback);
// 1 inside, 0 outside or clipped away, 22 for count < 1. The points (x, y, z
// used) are overwritten with their window coordinates.
int32_t hit_test_polygon(PELUgraphics* graphics, int32_t count, PELUvertex* points);

// Selection mode helper of the primitives: hit-tests the polygon of count (x, y)
// points at depth z and, on a hit, stores value as the current hit and returns 1.
int32_t graphics_select_polygon(PELUgraphics* graphics, int32_t count, const float* xy, float z, int32_t value);
