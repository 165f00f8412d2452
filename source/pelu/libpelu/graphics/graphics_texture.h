#pragma once
// Images on the screen: each kept in one of the renderer's 51 texture slots
// (cache slot n in texture slot n, slot 0 the scratch slot), uploaded only when
// its content changed, converted when OpenGL cannot take its pixel format,
// optionally run-length compressed, drawn tinted and, with insets, as a 9-patch.
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"
#include "source/pelu/libpelu/pelulib/pelu_pixel.h"

// Bit 28 of a pixel format: run-length compressed data.
constexpr uint32_t PELU_FORMAT_COMPRESSED = 0x10000000u;
constexpr int32_t PELU_ERR_UNSUPPORTED = 45;

// Always 0: problems are reported. slot < 0 uploads into the scratch slot every time.
int32_t draw_graphics_texture(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                              int32_t brightness, int32_t slot, int32_t content_id, PELUpixelFormat format, int32_t pad,
                              int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t image_width,
                              int32_t image_height, int32_t data_size, const void* pixels);
// Draws the source rectangle of the bound texture into the box.
int32_t draw_texture_quad(PELUgraphics* graphics, uint32_t colour, int32_t brightness, PELUpixelFormat format, float x,
                          float y, float w, float h, float source_x, float source_y, float source_w, float source_h,
                          float texture_width, float texture_height);
// Opens path through the resource cache (or the ROM entry *rom_reference names,
// when it is not PELU_UNDEFINED) and draws it: 0, 2 when nothing opens, 22 for an
// empty image, a missing cache or a slot past the texture table.
int32_t draw_graphics_image(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                            int32_t brightness, int32_t open_type, const char* path, int32_t* rom_reference);

// True for the formats drawn with the tint's colour and the texel's alpha only.
bool is_alpha_texture_format(PELUpixelFormat format);
