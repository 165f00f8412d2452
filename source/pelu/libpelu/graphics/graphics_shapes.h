#pragma once
// The renderer's filled primitives in logical pixels: rectangles (rounded or
// not), circles, arcs measured clockwise from 12 o'clock, gradients and thick
// lines. In selection mode each tests its outline instead of drawing. All return 0.
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

// Line caps: "butt" and "round"; any other value gives half discs past the ends.
constexpr int32_t PELU_CAP_BUTT = 'D';
constexpr int32_t PELU_CAP_ROUND = 'E';
// Lines (and arcs) are at most this thick.
constexpr int32_t PELU_MAX_LINE_WIDTH = 32;

int32_t draw_graphics_rect(PELUgraphics* graphics, int32_t x, int32_t y, int32_t rx, int32_t ry, int32_t w, int32_t h,
                           uint32_t colour, int32_t brightness);
int32_t draw_graphics_circle(PELUgraphics* graphics, int32_t cx, int32_t cy, int32_t r, uint32_t colour,
                             int32_t brightness);
int32_t draw_graphics_arc(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, int32_t thickness,
                          int32_t start, int32_t sweep, uint32_t colour, int32_t brightness);
int32_t draw_graphics_gradient_arc(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h,
                                   int32_t thickness, int32_t start, int32_t sweep, uint32_t colour, int32_t brightness,
                                   int32_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour1,
                                   uint32_t colour2, uint32_t colour3, uint32_t colour4);
int32_t draw_graphics_gradient_rect(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                                    int32_t brightness, int32_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4);
int32_t draw_graphics_line(PELUgraphics* graphics, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                           int32_t cap, uint32_t colour, int32_t brightness);
// The line body's corners c0..c3 as (x, y) pairs; grow widens the half-width by 1.
void get_line_corners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t cap, int32_t grow,
                      float corners[8]);

// Box placement of (x, y, w, h): translate to the centre, scale to the size.
void graphics_box_placement(float* m, float x, float y, float w, float h);
// Selection test of a rectangle's corners at depth z, storing value on a hit.
void graphics_select_rect(PELUgraphics* graphics, float x, float y, float w, float h, float z, int32_t value);
