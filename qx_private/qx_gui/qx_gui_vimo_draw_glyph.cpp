/*
 * Draws one glyph of the open face by fetching its bitmap from the application's cache, scaling
 * placement and extent, and passing the pixels to the renderer as a texture.
 */
#include "qx_private/qx_gui/qx_gui_vimo_draw_glyph.h"

#include "source/pelu/libpelu/graphics/graphics_texture.h"

int32_t draw_glyph(PELUfontContext* fonts, int32_t x, int32_t y, uint32_t colour, int32_t factor, uint32_t font,
                   float scale, uint32_t code_point) {
    if (is_zero_width_char(code_point)) {
        return 0;
    }
    PELUfontState* state = fonts != nullptr ? fonts->state : nullptr;
    PELUgraphics* graphics = fonts != nullptr ? glueGetGraphicsContext(fonts->glue) : nullptr;
    // A handle from before another face opened no longer equals state->font and is refused, so old
    // text is not drawn with the new face.
    if (state == nullptr || graphics == nullptr || font == 0 || font != state->font || state->face <= 0) {
        return pelu_fail(PELU_ERR_INVALID, "draw_glyph", __LINE__);
    }
    const tQxGuiGlyph* glyph = nullptr;
    if (Qx_Gui_FontCacheGetGlyph(state->glyphs, state->face, static_cast<uint32_t>(state->font_id), state->size,
                                 code_point, &glyph) != kqx_ok ||
        glyph == nullptr || glyph->size == 0 || glyph->data == nullptr || glyph->data_size <= 0) {
        return 0;
    }
    // The cached bitmap may have another size than the font. Size 30 over a glyph of size 20 at
    // scale 1 gives 1.5, so 10 columns are drawn 15 wide. The check above keeps the divisor from
    // zero.
    const float f = static_cast<float>(state->size) / static_cast<float>(glyph->size) * scale;
    const int32_t gx = x + static_cast<int32_t>(static_cast<float>(glyph->left) * f);
    const int32_t gy = y - static_cast<int32_t>(static_cast<float>(glyph->top) * f);
    const int32_t w = static_cast<int32_t>(static_cast<float>(glyph->width) * f + 0.5f);
    const int32_t h = static_cast<int32_t>(static_cast<float>(glyph->rows) * f + 0.5f);
    const int32_t rc = draw_graphics_texture(graphics, gx, gy, w, h, colour, factor, -1, 0, glyph->format, 0, 0, 0, 0,
                                             0, glyph->width, glyph->rows, glyph->data_size, glyph->data);
    if (rc != 0) {
        return pelu_fail(rc, "draw_glyph", __LINE__);
    }
    return 0;
}
