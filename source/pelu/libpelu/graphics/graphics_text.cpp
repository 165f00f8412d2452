/*
 * Draws text by walking a pen along the characters and collecting textured quads into batches that
 * go to GL as one triangle strip each. The straight-line functions select a font, convert the
 * start to the font's own units, place each glyph, and then share a finishing step that flushes
 * the batch, draws the underline and returns a signed width. Text on an arc rotates the matrix for
 * each character and reuses the straight-line path. The pending batch lives in the graphics
 * object, so its colour, brightness and texture must stay the same until it is flushed.
 */
#include "source/pelu/libpelu/graphics/graphics_text.h"

#include <cmath>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_gui/qx_gui_vimo_draw_glyph.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/text/text_measure.h"

namespace {

// A full batch takes 128 vertices and 192 indices, which the arrays in PELUgraphics must be able
// to hold.
constexpr int32_t kGlyphBatchQuads = 32;
constexpr float kPi = 3.14159265358979f;

// One observer serves every graphics object; null turns it off.
PELUglyphObserver s_observer = nullptr;

// The font chosen for one call, with the factor from its own size to the requested one. Pens and
// advances stay in the font's units; the factor is handed on with each glyph.
struct tTextSetup {
    PELUfontContext* fonts;
    uint32_t font;
    float scale;
};

// Selects the font; false when nothing is to be drawn.
bool prv_setup(PELUgraphics* graphics, const char* family, int32_t size, uint32_t flags, tTextSetup* setup) {
    setup->fonts = glueGetFontContext(graphics->glue);
    if (setup->fonts == nullptr) return false;
    setup->font = get_font(setup->fonts, family, static_cast<uint32_t>(size), flags & 0x03);
    if (setup->font == 0) return false;
    const int32_t current = get_font_size(setup->fonts, setup->font);
    // A request for 24 met by a font of size 16 gives 1.5. A font that reports no positive size is
    // drawn unscaled.
    setup->scale = current > 0 ? static_cast<float>(size) / static_cast<float>(current) : 1.0f;
    return true;
}

void prv_glyph(PELUgraphics* graphics, const tTextSetup& t, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
               uint32_t c) {
    // The observer gets the pen position in font units, before scaling.
    if (s_observer != nullptr) s_observer(c, x, y);
    (void)graphics;
    draw_glyph(t.fonts, x, y, colour, brightness, t.font, t.scale, c);
}

int32_t prv_advance(const tTextSetup& t, uint32_t c) {
    // Zeroed first, so a lookup that fills nothing in yields an advance of 0.
    PELUglyphMetrics m = {};
    get_glyph_metrics(t.fonts, t.font, c, &m);
    return m.advance;
}

// Width from the start and final pens, the underline, and the signed result.
int32_t prv_finish(PELUgraphics* graphics, const tTextSetup& t, int32_t x, int32_t y, uint32_t colour,
                   int32_t brightness, uint32_t flags, int32_t spacing, int32_t start, int32_t pen) {
    // Spacing after the last glyph is taken off again. Left to right from 10, two advances of 8
    // with spacing 2 leave the pen at 30, end at 28 and u at 18. Right to left from 100 the pen
    // ends at 80, end is 81 and u is 19. A pen that has not moved gives width 0 and no underline.
    int32_t end = start;
    int32_t u = 0;
    if (pen > start) {
        end = pen - spacing;
        u = end - start;
    } else if (pen < start) {
        end = pen + spacing - 1;
        u = start - end;
    }
    const int32_t width = static_cast<int32_t>(roundf(t.scale * static_cast<float>(u)));
    // The glyphs are flushed first so that the underline is drawn after them.
    end_glyph_batch(graphics);
    const bool rtl = (flags & PELU_TEXT_FLAG_RTL) != 0;
    if ((flags & PELU_TEXT_FLAG_UNDERLINE) && width > 0) {
        draw_graphics_rect(graphics, rtl ? end : x, y + 2, 0, 0, width, static_cast<int32_t>(flags & 1) + 1, colour,
                           brightness);
    }
    // The sign gives the direction of travel, which the arc function relies on when it adds up its
    // total.
    return rtl ? -width : width;
}

}  // namespace

void set_graphics_glyph_observer(PELUglyphObserver observer) { s_observer = observer; }

// Drops pending quads without drawing them; flush first if they are still wanted.
int32_t reset_glyph_batch(PELUgraphics* graphics) {
    if (graphics == nullptr) return PELU_ERR_INVALID;
    graphics->glyph_count = 0;
    return 0;
}

int32_t set_glyph_batch_texture(PELUgraphics* graphics, uint32_t texture) {
    if (graphics == nullptr) return PELU_ERR_INVALID;
    // A batch samples a single texture, so quads already queued must be drawn with the old one
    // before it is replaced.
    flush_glyph_batch_if_pending(graphics);
    graphics->glyph_texture = texture;
    return 0;
}

int32_t add_glyph_batch_quad(PELUgraphics* graphics, uint32_t colour, int32_t brightness, float x, float y, float w,
                             float h, float tx, float ty, float tw, float th) {
    if (graphics == nullptr) return PELU_ERR_INVALID;
    // Colour and brightness belong to the whole draw call, not to the vertices, so a change of
    // either ends the batch, as does a full one.
    if (graphics->glyph_count > 0 && (graphics->glyph_count == kGlyphBatchQuads || graphics->glyph_colour != colour ||
                                      graphics->glyph_brightness != brightness)) {
        flush_glyph_batch(graphics);
    }
    graphics->glyph_colour = colour;
    graphics->glyph_brightness = brightness;
    const int32_t q = graphics->glyph_count;
    PELUvertex* v = graphics->glyph_vertices + q * 4;
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float ss[4] = {tx, tx + tw, tx + tw, tx};
    const float ts[4] = {ty, ty, ty + th, ty + th};
    for (int32_t i = 0; i < 4; ++i) {
        v[i] = {xs[i], ys[i], 0.0f, 0.0f, ss[i], ts[i], 0.0f, 0.0f, 0.0f};
    }
    // Repeated indices join the quads into one strip.
    const auto base = static_cast<uint16_t>(q * 4);
    // Quad 0 gives 0 0 1 3 2 2 and quad 1 gives 4 4 5 7 6 6. The doubled ends form triangles of no
    // area between quads, and six indices per quad, an even number, keep the winding the same for
    // each.
    uint16_t* idx = graphics->glyph_indices + q * 6;
    const uint16_t order[6] = {base,
                               base,
                               static_cast<uint16_t>(base + 1),
                               static_cast<uint16_t>(base + 3),
                               static_cast<uint16_t>(base + 2),
                               static_cast<uint16_t>(base + 2)};
    memcpy(idx, order, sizeof(order));
    graphics->glyph_count = q + 1;
    return 0;
}

int32_t flush_glyph_batch_if_pending(PELUgraphics* graphics) {
    if (graphics == nullptr) return PELU_ERR_INVALID;
    return graphics->glyph_count > 0 ? flush_glyph_batch(graphics) : 0;
}

int32_t flush_glyph_batch(PELUgraphics* graphics) {
    if (graphics == nullptr) return PELU_ERR_INVALID;
    const int32_t quads = graphics->glyph_count;
    if (quads > 0) {
        const auto& gl = Qx_ServiceSdl_GlFunctions;
        PELUgeometry* geometry = &graphics->geometry[graphics->glyph_buffer];
        gl.glBindBuffer(GL_ARRAY_BUFFER, geometry->vertex_buffer);
        // Both buffers are filled again with just the pending quads: three quads send 12 vertices
        // and 18 indices.
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(PELUvertex)),
                        graphics->glyph_vertices, GL_DYNAMIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->index_buffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 6 * sizeof(uint16_t)),
                        graphics->glyph_indices, GL_DYNAMIC_DRAW);
        geometry->index_count = quads * 6;
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, graphics->glyph_texture);
        PELUdrawState state;
        init_graphics_draw_state(&state, graphics->glyph_colour, graphics->glyph_brightness);
        // The vertices already hold their positions, so no placement is applied beyond the current
        // modelview.
        float identity[16];
        load_identity_matrix(identity);
        draw_geometry(graphics, TEXTURED_ALPHA_SHADER, &state, graphics_modelview(graphics), identity, geometry);
        // The two glyph geometries take turns, so the next upload does not overwrite the buffers
        // this draw has just used.
        graphics->glyph_buffer =
            graphics->glyph_buffer == PELU_GEOMETRY_GLYPHS_A ? PELU_GEOMETRY_GLYPHS_B : PELU_GEOMETRY_GLYPHS_A;
    }
    graphics->glyph_count = 0;
    return 0;
}

int32_t end_glyph_batch(PELUgraphics* graphics) {
    flush_glyph_batch_if_pending(graphics);
    return reset_glyph_batch(graphics);
}

// Places glyphs by the offsets and advances in the records, without kerning lookups. The early
// returns leave out_end unwritten, so the caller should set it beforehand.
int32_t draw_graphics_glyphs(PELUgraphics* graphics, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
                             const char* family, int32_t size, uint32_t flags, int32_t spacing, int32_t count,
                             const PELUglyph* records, int32_t* out_end) {
    if (graphics == nullptr || flags > 255) return PELU_ERR_INVALID;
    if (graphics->selection_mode) return 0;
    tTextSetup t;
    if (!prv_setup(graphics, family, size, flags, &t)) return 0;
    const bool rtl = (flags & PELU_TEXT_FLAG_RTL) != 0;
    // The pen runs in font units: x 100 at scale 2 starts at 50.
    const int32_t start = static_cast<int32_t>(roundf(static_cast<float>(x) / t.scale));
    const int32_t base = static_cast<int32_t>(roundf(static_cast<float>(y) / t.scale));
    int32_t pen = start;
    reset_glyph_batch(graphics);
    uint32_t previous = 0;
    for (int32_t i = 0; records != nullptr && i < count; ++i) {
        const PELUglyph& g = records[i];
        const uint32_t c =
            transform_char(t.fonts, flags, i == count - 1, rtl ? 0 : previous, static_cast<uint32_t>(g.glyph));
        // A character transformed to 0 is skipped: it moves no pen and does not become the
        // previous one.
        if (c == 0) continue;
        if (!rtl) {
            prv_glyph(graphics, t, pen + g.x_offset, base, colour, brightness, c);
            // The offset stays in the pen and so shifts later glyphs too. From pen 10, offset 1,
            // advance 8 and spacing 2 draw at 11 and move the pen to 21.
            pen += g.x_offset + spacing + g.advance;
            previous = c;
        } else {
            // Right to left the pen marks the glyph's right edge: from 100, an advance of 8 draws
            // at 92, and spacing 2 then moves the pen to 90.
            const int32_t left = pen + g.x_offset - g.advance;
            prv_glyph(graphics, t, left, base, colour, brightness, c);
            pen = left - spacing;
        }
    }
    // Reported in font units, with the spacing after the last glyph still included.
    if (out_end != nullptr) *out_end = pen;
    return prv_finish(graphics, t, x, y, colour, brightness, flags, spacing, start, pen);
}

int32_t draw_graphics_text(PELUgraphics* graphics, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
                           const char* family, int32_t size, uint32_t flags, int32_t spacing, int32_t count,
                           const char* text) {
    if (graphics == nullptr || flags > 255) return PELU_ERR_INVALID;
    if (graphics->selection_mode) return 0;
    tTextSetup t;
    if (!prv_setup(graphics, family, size, flags, &t)) return 0;
    const bool rtl = (flags & PELU_TEXT_FLAG_RTL) != 0;
    const int32_t start = static_cast<int32_t>(roundf(static_cast<float>(x) / t.scale));
    const int32_t base = static_cast<int32_t>(roundf(static_cast<float>(y) / t.scale));
    int32_t pen = start;
    reset_glyph_batch(graphics);
    uint32_t previous = 0;
    for (int32_t i = 0; text != nullptr && i < count;) {
        const uint32_t raw = next_text_code_point(text, count, &i);
        // The index is already past this character, so reaching count marks it as the last one.
        const uint32_t c = transform_char(t.fonts, flags, i >= count, previous, raw);
        if (c == 0) continue;
        if (!rtl) {
            const int32_t k = previous != 0 ? get_glyph_kerning(t.fonts, t.font, previous, c) : 0;
            prv_glyph(graphics, t, pen + k, base, colour, brightness, c);
            pen += k + spacing + prv_advance(t, c);
        } else {
            // The pair is swapped because the new glyph stands to the left of the previous one. A
            // kerning of -1 and an advance of 8 from pen 100 put it at 93.
            const int32_t k = previous != 0 ? get_glyph_kerning(t.fonts, t.font, c, previous) : 0;
            const int32_t left = pen - k - prv_advance(t, c);
            prv_glyph(graphics, t, left, base, colour, brightness, c);
            pen = left - spacing;
        }
        previous = c;
    }
    return prv_finish(graphics, t, x, y, colour, brightness, flags, spacing, start, pen);
}

// The offset counts bytes and is added to the pointer unchecked; the caller must keep offset plus
// count inside the text and start on a whole character.
int32_t draw_graphics_substring(PELUgraphics* graphics, int32_t x, int32_t y, uint32_t colour, int32_t brightness,
                                const char* family, int32_t size, uint32_t flags, int32_t spacing, int32_t offset,
                                int32_t count, int32_t ignored, const char* text) {
    (void)ignored;
    return draw_graphics_text(graphics, x, y, colour, brightness, family, size, flags, spacing, count,
                              text != nullptr ? text + offset : nullptr);
}

// Sets text around a circle whose centre is (cx, cy + r), so (cx, cy) lies on the baseline circle.
// A negative radius puts the centre above that point.
int32_t draw_graphics_text_arc(PELUgraphics* graphics, int32_t cx, int32_t cy, int32_t radius, int32_t start_angle,
                               uint32_t colour, int32_t brightness, const char* family, int32_t size, uint32_t flags,
                               int32_t spacing, int32_t offset, int32_t count, int32_t length, const char* text) {
    if (text == nullptr || offset < 0 || count < 0 || length < 0 || length < offset + count) {
        return pelu_fail(PELU_ERR_INVALID, "draw_graphics_text_arc", __LINE__);
    }
    if (graphics == nullptr || graphics->selection_mode) return 0;
    tTextSetup t;
    if (!prv_setup(graphics, family, size, flags, &t)) return 0;
    // r must not reach 0, because it divides below: 0 becomes 1, -5 becomes -4 and -1 stays.
    int32_t r = radius;
    if (r == 0)
        r = 1;
    else if (r < -1)
        r += 1;
    // Degrees per pixel of arc length, about 0.573 for r = 100.
    const float k = 180.0f / (kPi * static_cast<float>(r));
    const bool rtl = (flags & PELU_TEXT_FLAG_RTL) != 0;
    const int32_t step = rtl ? -spacing : spacing;
    // The underline is left out of the single characters and drawn once as an arc at the end.
    const uint32_t glyph_flags = flags & ~PELU_TEXT_FLAG_UNDERLINE;
    int32_t total = 0;
    uint32_t previous = 0;
    const char* bytes = text + offset;
    for (int32_t i = 0; i < count;) {
        const int32_t from = i;
        const uint32_t raw = next_text_code_point(bytes, count, &i);
        const uint32_t c = transform_char(t.fonts, flags, i >= count, previous, raw);
        if (c == 0) continue;
        int32_t a = prv_advance(t, c);
        if (rtl) a = -a;
        push_graphics_matrix(graphics);
        translate_graphics(graphics, cx, cy + r, 0);
        // Half the advance is added so that the glyph's middle touches the circle. With r 100,
        // start angle 0, total 50 and advance 10, the angle is 55 * 0.573, about 31.5 degrees.
        const float degrees =
            (static_cast<float>(a) / 2.0f + static_cast<float>(total)) * k + static_cast<float>(start_angle);
        // The angle is 16.16 fixed point, and the axis is z.
        rotate_graphics(graphics, static_cast<int32_t>(degrees * 65536.0f), 0, 0, 0x10000);
        // Passes just this character's bytes, drawn half an advance to the left and r above the
        // rotated centre.
        const int32_t drawn = draw_graphics_text(graphics, -a / 2, -r, colour, brightness, family, size, glyph_flags,
                                                 step, i - from, bytes + from);
        pop_graphics_matrix(graphics);
        // Both terms carry the direction's sign. At scale 1, an advance of 8 with spacing 2 adds
        // 10; the last character's spacing stays in the result.
        total += step + drawn;
        previous = c;
    }
    if (flags & PELU_TEXT_FLAG_UNDERLINE) {
        // Undoes the step towards zero made above: radius -5 became r = -4, and big_r is 5 again.
        const int32_t big_r = r < 0 ? 1 - r : r;
        // The share of the full circumference, cut to whole degrees: 157 pixels at r = 100 give
        // 89. A negative r reverses the sweep, and the arc then starts from the opposite side of
        // the circle.
        const int32_t sweep = static_cast<int32_t>(static_cast<float>(total) * 360.0f / (2.0f * kPi * r));
        draw_graphics_arc(graphics, cx - big_r, cy + r - big_r, 2 * big_r, 2 * big_r,
                          static_cast<int32_t>(flags & 1) + 1, r < 0 ? start_angle + 180 : start_angle, sweep, colour,
                          brightness);
    }
    return total;
}
