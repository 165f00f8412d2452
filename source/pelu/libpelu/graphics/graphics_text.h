#pragma once
// The renderer's text: shaped glyph runs, UTF-8 strings left to right or right to
// left with kerning, and strings placed along a circle. Each glyph is drawn by the
// host font layer as a texture; underlines are rectangles (arcs on a circle).
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"
#include "source/pelu/libpelu/text/text_layout.h"

// Font flags of the text calls.
constexpr uint32_t PELU_TEXT_FLAG_BOLD = 0x01;
constexpr uint32_t PELU_TEXT_FLAG_UNDERLINE = 0x08;
constexpr uint32_t PELU_TEXT_FLAG_RTL = 0x10;

// y is the baseline; the result is the width drawn, negative right to left.
int32_t draw_graphics_glyphs(PELUgraphics* graphics, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
                             const char* family, int32_t size, uint32_t flags, int32_t spacing, int32_t count,
                             const PELUglyph* records, int32_t* out_end);
int32_t draw_graphics_text(PELUgraphics* graphics, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
                           const char* family, int32_t size, uint32_t flags, int32_t spacing, int32_t count,
                           const char* text);
int32_t draw_graphics_substring(PELUgraphics* graphics, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
                                const char* family, int32_t size, uint32_t flags, int32_t spacing, int32_t offset,
                                int32_t count, int32_t ignored, const char* text);
// The total advance along the circle, or 22 for a byte range outside the buffer.
int32_t draw_graphics_text_arc(PELUgraphics* graphics, int32_t cx, int32_t cy, int32_t radius, int32_t start_angle,
                               uint32_t colour, int32_t brightness, const char* family, int32_t size, uint32_t flags,
                               int32_t spacing, int32_t offset, int32_t count, int32_t length, const char* text);

// The glyph batch: up to 32 quads of one texture, colour and brightness.
int32_t reset_glyph_batch(PELUgraphics* graphics);
int32_t set_glyph_batch_texture(PELUgraphics* graphics, uint32_t texture);
int32_t add_glyph_batch_quad(PELUgraphics* graphics, uint32_t colour, int32_t brightness, float x, float y, float w,
                             float h, float tx, float ty, float tw, float th);
int32_t flush_glyph_batch_if_pending(PELUgraphics* graphics);
int32_t flush_glyph_batch(PELUgraphics* graphics);
int32_t end_glyph_batch(PELUgraphics* graphics);

// Observes every glyph the text calls hand to the font layer (tests); null stops.
typedef void (*PELUglyphObserver)(uint32_t code_point, int32_t x, int32_t y);
void set_graphics_glyph_observer(PELUglyphObserver observer);
