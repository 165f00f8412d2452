#pragma once
// Drawing one glyph bitmap from the application's glyph cache as a texture of
// the renderer in the glue's graphics slot.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"

// y is the baseline; scale multiplies the font's own size. 0 when nothing is drawn.
int32_t draw_glyph(PELUfontContext* fonts, int32_t x, int32_t y, uint32_t colour, int32_t factor, uint32_t font,
                   float scale, uint32_t code_point);
