/*
 * Turns a run of code points into an array of glyphs with HarfBuzz. The install functions put
 * shape_text_run and one HarfBuzz font into the glue's shaper record, and shape_text_run refuses
 * to work without that font. A shape call points the font at the caller's metrics, cuts the text
 * into script runs, shapes them one after another through a single buffer, and writes the glyphs
 * to slots chosen by character index. The font is shared state whose data pointer changes with the
 * call, so two calls on one shaper record must not overlap.
 */
#include "source/pelu/libpelu/text/text_shaper.h"

#include <hb.h>

#include <cstring>

namespace {

constexpr int32_t kAllocKindText = 3;

// What the font functions answer from during one shape call.
struct tFontData {
    // Borrowed pointer: the struct lives on the stack of shape_text_run, so the font functions may
    // rely on it only while that call is running.
    PELUfontContext* fonts;
    uint32_t font;
};

// Advances, kerning and extents go to HarfBuzz in 26.6 units, like the batch
// advances, so that its fallback kerning and mark placement add up in one unit.
hb_position_t prv_advance(const tFontData* d, hb_codepoint_t glyph) {
    PELUglyphMetrics m;
    // A glyph without metrics takes no room but does not stop the shaping.
    if (get_glyph_metrics(d->fonts, d->font, glyph, &m) != 0) {
        return 0;
    }
    // Six fraction bits: an advance of 10 becomes 640.
    return static_cast<hb_position_t>(m.advance) * 64;
}

// Returning 1 tells HarfBuzz that the font has the character, so no missing-glyph id is put in its
// place and the glyph id read back later is still the code point.
hb_bool_t prv_nominal_glyph(hb_font_t*, void*, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
    *glyph = unicode;
    return 1;
}

unsigned int prv_nominal_glyphs(hb_font_t*, void*, unsigned int count, const hb_codepoint_t* first_unicode,
                                unsigned int unicode_stride, hb_codepoint_t* first_glyph, unsigned int glyph_stride,
                                void*) {
    for (unsigned int i = 0; i < count; ++i) {
        *first_glyph = *first_unicode;
        // Strides are in bytes, because HarfBuzz passes fields inside larger records; the step
        // therefore goes through a char pointer.
        first_unicode =
            reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(first_unicode) + unicode_stride);
        first_glyph = reinterpret_cast<hb_codepoint_t*>(reinterpret_cast<char*>(first_glyph) + glyph_stride);
    }
    // HarfBuzz reads this as how many characters were mapped from the front, so the full count
    // means none is missing.
    return count;
}

hb_position_t prv_h_advance(hb_font_t*, void* data, hb_codepoint_t glyph, void*) {
    return prv_advance(static_cast<const tFontData*>(data), glyph);
}

void prv_h_advances(hb_font_t*, void* data, unsigned int count, const hb_codepoint_t* first_glyph,
                    unsigned int glyph_stride, hb_position_t* first_advance, unsigned int advance_stride, void*) {
    for (unsigned int i = 0; i < count; ++i) {
        *first_advance = prv_advance(static_cast<const tFontData*>(data), *first_glyph);
        first_glyph =
            reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(first_glyph) + glyph_stride);
        first_advance = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(first_advance) + advance_stride);
    }
}

// Keeps the sign: a kerning of -2 becomes -128 and pulls the pair together.
hb_position_t prv_h_kerning(hb_font_t*, void* data, hb_codepoint_t left, hb_codepoint_t right, void*) {
    const auto* d = static_cast<const tFontData*>(data);
    return static_cast<hb_position_t>(get_glyph_kerning(d->fonts, d->font, left, right)) * 64;
}

hb_bool_t prv_glyph_extents(hb_font_t*, void* data, hb_codepoint_t glyph, hb_glyph_extents_t* extents, void*) {
    const auto* d = static_cast<const tFontData*>(data);
    PELUglyphMetrics m;
    // Cleared first, so that a failed lookup reports an empty box, not leftover values, along with
    // the success result.
    memset(extents, 0, sizeof(*extents));
    if (get_glyph_metrics(d->fonts, d->font, glyph, &m) == 0) {
        extents->x_bearing = m.bearing_x * 64;
        extents->y_bearing = m.bearing_y * 64;
        extents->width = m.width * 64;
        // HarfBuzz measures the height downwards from the top bearing with y growing upwards, so
        // it is negative: 12 becomes -768.
        extents->height = -m.height * 64;
    }
    return 1;
}

hb_font_t* prv_create_font() {
    hb_face_t* face = hb_face_create(nullptr, 0);
    if (face == nullptr) {
        return nullptr;
    }
    hb_font_t* font = hb_font_create(face);
    // The font holds its own reference to the face, so the local one can go at once; the same
    // holds for the function table below.
    hb_face_destroy(face);
    // HarfBuzz signals a failed allocation with its shared empty object, hence the comparison
    // beside the null test.
    if (font == nullptr || font == hb_font_get_empty()) {
        return nullptr;
    }
    hb_font_funcs_t* funcs = hb_font_funcs_create();
    if (funcs == nullptr || funcs == hb_font_funcs_get_empty()) {
        hb_font_destroy(font);
        return nullptr;
    }
    hb_font_funcs_set_nominal_glyph_func(funcs, prv_nominal_glyph, nullptr, nullptr);
    hb_font_funcs_set_nominal_glyphs_func(funcs, prv_nominal_glyphs, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advance_func(funcs, prv_h_advance, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advances_func(funcs, prv_h_advances, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_kerning_func(funcs, prv_h_kerning, nullptr, nullptr);
    hb_font_funcs_set_glyph_extents_func(funcs, prv_glyph_extents, nullptr, nullptr);
    // No font data is attached yet; shape_text_run must set it before hb_shape, since the metric
    // functions read through it.
    hb_font_set_funcs(font, funcs, nullptr, nullptr);
    hb_font_funcs_destroy(funcs);
    return font;
}

// Rounds 26.6 units up towards positive infinity: 65 gives 2, 64 gives 1, and -65 gives -1 because
// the division drops the remainder.
int32_t prv_ceil64(hb_position_t v) { return v >= 0 ? (v + 63) / 64 : -((-v) / 64); }

PELUshaperContext* prv_shaper(PELUglueContext* glue) { return glue != nullptr ? glueGetShaperContext(glue) : nullptr; }

}  // namespace

int32_t install_text_shaper_for(PELUglueContext* glue) {
    PELUshaperContext* shaper = prv_shaper(glue);
    if (shaper == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "install_text_shaper", __LINE__);
    }
    // Installing again replaces the font, so the earlier one is released first.
    if (shaper->font != nullptr) {
        hb_font_destroy(static_cast<hb_font_t*>(shaper->font));
    }
    shaper->shape = shape_text_run;
    shaper->font = prv_create_font();
    return 0;
}

// A missing glue or shaper record counts as success here, unlike in the install. Clearing the font
// pointer lets the removal be repeated without a double release.
int32_t remove_text_shaper_for(PELUglueContext* glue) {
    PELUshaperContext* shaper = prv_shaper(glue);
    if (shaper == nullptr) {
        return 0;
    }
    // HarfBuzz's process-wide language list and Unicode functions stay: other
    // application threads may be shaping with them.
    if (shaper->font != nullptr) {
        hb_font_destroy(static_cast<hb_font_t*>(shaper->font));
        shaper->font = nullptr;
    }
    shaper->shape = nullptr;
    return 0;
}

int32_t install_text_shaper(tQxGuiVimoCtx* host) {
    return install_text_shaper_for(host != nullptr ? host->glue_context : nullptr);
}

int32_t remove_text_shaper(tQxGuiVimoCtx* host) {
    return remove_text_shaper_for(host != nullptr ? host->glue_context : nullptr);
}

int32_t shape_text_run(PELUshaperContext* shaper, PELUfontContext* fonts, uint32_t font, const uint32_t* text,
                       int32_t count, uint32_t style_flags, PELUglyphArray* glyphs, uint32_t* direction,
                       const PELUtextOrder* order, const int16_t* byte_positions) {
    (void)style_flags;
    if (shaper == nullptr || fonts == nullptr || font == 0 || text == nullptr || glyphs == nullptr ||
        direction == nullptr || count < 0 || shaper->font == nullptr) {
        return PELU_ERR_INVALID;
    }
    // The direction is both input and output: the caller's wish only decides the final reversal,
    // while HarfBuzz takes its direction from the script of the run.
    const bool rtl = *direction == PELU_TEXT_RTL;
    PELUglueContext* glue = fonts->glue;
    // Four spare slots are kept beyond the text, so 10 characters need a capacity of 14.
    if (glyphs->capacity < count + 4) {
        const size_t bytes = static_cast<size_t>(count) * sizeof(PELUglyph) + 4 * sizeof(PELUglyph);
        auto* grown = static_cast<PELUglyph*>(glueReallocMemory(glue, kAllocKindText, glyphs->glyphs, bytes));
        if (grown == nullptr) {
            // Zero capacity sends the next call through the allocation again.
            glyphs->capacity = 0;
            glyphs->count = 0;
            return PELU_ERR_NO_ENTRY;
        }
        glyphs->glyphs = grown;
        glyphs->capacity = count + 4;
    }
    // Clears the whole capacity, because a slot that receives no glyph would otherwise show one
    // from an earlier call.
    memset(glyphs->glyphs, 0, sizeof(PELUglyph) * glyphs->capacity);
    glyphs->count = 0;
    auto* hb = static_cast<hb_font_t*>(shaper->font);
    tFontData data = {fonts, font};
    hb_font_set_funcs_data(hb, &data, nullptr);
    hb_buffer_t* buffer = hb_buffer_create();
    if (buffer == nullptr || !hb_buffer_allocation_successful(buffer)) {
        hb_buffer_destroy(buffer);
        return PELU_ERR_INVALID;
    }
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    int32_t start = 0;
    while (start < count) {
        const hb_script_t script = hb_unicode_script(unicode, text[start]);
        int32_t end = start + 1;
        while (end < count) {
            const hb_script_t s = hb_unicode_script(unicode, text[end]);
            // Inherited characters, such as combining accents, stay with their base. Spaces have
            // the Common script, so "ab cd" becomes three runs: "ab", the space, "cd".
            if (s != script && s != HB_SCRIPT_INHERITED) break;
            if (end - start == PELU_SHAPE_RUN_MAX) {
                // Cut before the last space or line feed, so that words stay whole.
                int32_t cut = end;
                // Stopping above start keeps at least one character in the run, which the outer
                // loop needs to advance. With no space found the cut stays at the limit: 70 Latin
                // letters become runs of 65 and 5.
                for (int32_t k = end - 1; k > start; --k) {
                    if (text[k] == 0x20 || text[k] == 0x0A) {
                        cut = k;
                        break;
                    }
                }
                end = cut;
                break;
            }
            ++end;
        }
        hb_buffer_clear_contents(buffer);
        hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
        // The text handed over begins at the run, so clusters count from 0 in it, and neither
        // joining context nor kerning crosses a run boundary.
        hb_buffer_add_utf32(buffer, text + start, end - start, 0, -1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_INVALID);
        hb_buffer_set_script(buffer, script);
        // Fills in just what is unset: the direction follows from the script given above and the
        // language from the process default. It needs the Unicode content type set before.
        hb_buffer_guess_segment_properties(buffer);
        // Keeps invisible characters such as the zero-width joiner as glyphs of their own, so
        // their slots are filled too.
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_PRESERVE_DEFAULT_IGNORABLES);
        hb_shape(hb, buffer, nullptr, 0);
        unsigned int n = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        // Limits the run to the room left after the glyphs already counted.
        if (static_cast<int32_t>(n) > glyphs->capacity - glyphs->count) {
            n = static_cast<unsigned int>(glyphs->capacity - glyphs->count);
        }
        // No cluster has this value, so the first glyph starts with same at 0.
        uint32_t last_cluster = 0xFFFFFFFFu;
        int32_t same = 0;
        for (unsigned int i = 0; i < n; ++i) {
            const uint32_t c = infos[i].cluster;
            // Glyphs that share a cluster take successive slots: with start 10, clusters 0, 0, 2
            // go to 10, 11, 12. Placing by cluster also brings a right-to-left run, which HarfBuzz
            // returns in visual order, back into text order.
            same = c == last_cluster ? same + 1 : 0;
            last_cluster = c;
            const int32_t a = start + static_cast<int32_t>(c) + same;
            int32_t target = a;
            // Finds the place where the order lists this character: with order 2, 0, 1, character
            // 0 goes to slot 1. A character that isn't listed keeps its own index.
            if (order != nullptr && order->order != nullptr && order->count > 0) {
                for (int32_t j = 0; j < order->count; ++j) {
                    if (order->order[j] == a) {
                        target = j;
                        break;
                    }
                }
            }
            if (target < 0 || target >= glyphs->capacity) continue;
            PELUglyph& g = glyphs->glyphs[target];
            // After shaping, this field holds the glyph id, which here equals the code point.
            g.glyph = static_cast<int32_t>(infos[i].codepoint);
            g.advance = static_cast<int16_t>(prv_ceil64(positions[i].x_advance));
            g.x_offset = static_cast<int16_t>(prv_ceil64(positions[i].x_offset));
            g.cluster = static_cast<uint16_t>(c);
            // A glyph pushed into the spare slots has no character of its own, so the table is not
            // read past count.
            if (byte_positions != nullptr && a < count) g.byte_position = byte_positions[a];
        }
        glyphs->count += static_cast<int32_t>(n);
        start = end;
    }
    if (rtl) {
        // Mirrors the first count slots and leaves the spare ones alone; with 5 characters, slots
        // 0 and 4 and slots 1 and 3 change places.
        for (int32_t i = 0, j = count - 1; i < j; ++i, --j) {
            const PELUglyph t = glyphs->glyphs[i];
            glyphs->glyphs[i] = glyphs->glyphs[j];
            glyphs->glyphs[j] = t;
        }
    }
    hb_buffer_destroy(buffer);
    *direction = rtl ? PELU_TEXT_RTL : 0;
    return 0;
}
