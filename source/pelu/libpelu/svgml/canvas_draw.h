#pragma once
// Canvas drawing operations: each draws one thing in the current canvas context
// through the renderer, after taking the inherited style, resolving lengths,
// moving the pen, computing the paint colour and brightness, passing the layer
// gate and skipping what lies off the display. All return 0 also when nothing
// was drawn.
#include <cstdint>

#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml.h"

// The element's layer and style sextet; factors 16.16 with the canvas's markers.
struct PELUcanvasStyle {
    int16_t layer;
    uint8_t display;
    uint8_t visibility;
    int32_t brightness;
    int32_t opacity;
    uint32_t fill;
    int32_t fill_opacity;
};
// Everything unset: the context's style as it stands.
PELUcanvasStyle canvas_style_unset();

// The paint colour and brightness of a style in the current context, and
// whether it passes the display, alpha, brightness and layer gates.
bool get_canvas_paint(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t* colour, int32_t* brightness);

int32_t draw_canvas_rect(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y, uint32_t rx,
                         uint32_t ry, uint32_t width, uint32_t height);
int32_t draw_canvas_circle(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t cx, uint32_t cy, uint32_t r);
// sweep is whole degrees, 0x8000 meaning 360.
int32_t draw_canvas_arc(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height, uint32_t arc_width, uint32_t start_angle, int16_t sweep);
int32_t draw_canvas_line(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x1, uint32_t y1, uint32_t x2,
                         uint32_t y2, uint32_t stroke_width, uint8_t cap);
int32_t draw_canvas_path(PELUcanvas* canvas, const PELUcanvasStyle* style, const uint8_t* path, uint32_t stroke_width,
                         uint8_t cap);

// Gradient values as the element records hold them.
struct PELUcanvasGradient {
    uint8_t type;  // 'A' radial, 'B' linear, 'C' bilinear; unset is linear
    uint32_t x1, y1, x2, y2;
    uint32_t colours[4];
    uint16_t opacities[4];  // 8.8
};
int32_t draw_canvas_gradient_rect(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y,
                                  uint32_t width, uint32_t height, const PELUcanvasGradient* gradient);
int32_t draw_canvas_gradient_arc(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y,
                                 uint32_t width, uint32_t height, uint32_t arc_width, uint32_t start_angle,
                                 int16_t sweep, const PELUcanvasGradient* gradient);

// Draws the image over the whole context box; the file not being available
// is returned (2).
int32_t draw_canvas_image(PELUcanvas* canvas, int32_t open_type, const char* path, int32_t* rom_reference);
int32_t draw_canvas_texture(PELUcanvas* canvas, const PELUcanvasStyle* style, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height, uint16_t filters, uint32_t format, int32_t image_width,
                            int32_t image_height, int32_t data_size, const void* pixels);
int32_t draw_canvas_surface(PELUcanvas* canvas, int32_t surface);

// The callback gets (view, -1, a, b, c, context width, context height, the
// context's overflow-visible flag) inside a pushed renderer matrix.
int32_t draw_canvas_callback(PELUcanvas* canvas, uint8_t display, PELUview* view, uint32_t a, int64_t b, uint32_t c,
                             PELUviewCallback callback);
