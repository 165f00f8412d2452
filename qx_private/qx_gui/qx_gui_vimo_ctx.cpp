/*
 * Keeps one current font per font context, answers metrics and kerning queries from it, and sets
 * up the host's memory pools. create_fonts reaches the host through the glue and takes its cache
 * capacities from there, so QxGui_VimoCtx_Init has to run first. get_font then opens a face, sets
 * its size and returns a handle, with which glyph and kerning queries go through two caches.
 * delete_fonts gives back the face, the caches and the state.
 */
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"

#include <cmath>
#include <cstring>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_private/qx_gui/qx_gui_vimo_mem.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_gui_vimo_ctx.cpp";

namespace {

constexpr int32_t kAllocKindFonts = 7;
constexpr uint32_t kItalicSlantBits = 0x3E3851ECu;  // 0.18

// The caches receive this pair as their allocator with the glue as context, so they must be
// destroyed while the glue still exists.
void* prv_cache_alloc(void* context, uint32_t kind, uint32_t size) {
    return glueAllocMemory(static_cast<PELUglueContext*>(context), static_cast<int32_t>(kind), size);
}

void prv_cache_free(void* context, void* block) { glueFreeMemory(static_cast<PELUglueContext*>(context), block); }

tQxGuiVimoCtx* prv_host(PELUfontContext* fonts) {
    if (fonts == nullptr || fonts->glue == nullptr) {
        return nullptr;
    }
    return static_cast<tQxGuiVimoCtx*>(glueGetSystemContext(fonts->glue));
}

// The state when font is its current handle, else null (22 reported under name).
PELUfontState* prv_current(PELUfontContext* fonts, uint32_t font, const char* name, int32_t line) {
    PELUfontState* state = fonts != nullptr ? fonts->state : nullptr;
    // Only the handle of the face opened last passes: if get_font returned 3 and then opened
    // another face as 4, a query with 3 is refused.
    if (state == nullptr || font == 0 || font != state->font || state->face <= 0) {
        glueReportError(PELU_ERR_INVALID, name, line);
        return nullptr;
    }
    return state;
}

// Converts a measure from the rendered size to the current one; rendered must not be 0. The added
// half makes the truncating cast round a positive value to nearest: 7 at size 20, wanted at 30,
// gives 10.5 + 0.5 = 11.
int16_t prv_scale(int16_t value, uint32_t current, uint32_t rendered) {
    return static_cast<int16_t>(static_cast<float>(value) * static_cast<float>(current) / static_cast<float>(rendered) +
                                0.5f);
}

}  // namespace

// Covers soft hyphens, combining marks, joiners, direction controls, variation selectors and emoji
// skin tones. get_glyph_metrics answers these with zeros before it asks the cache, so they need no
// glyph.
bool is_zero_width_char(uint32_t c) {
    return c == 0x00AD || (c >= 0x0300 && c <= 0x036F) || c == 0x1806 || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFE0E || c == 0xFE0F || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

// Clears both hooks, so a caller that wants to hear of the creation must set fonts->created after
// this call and before create_fonts.
int32_t init_font_context(PELUfontContext* fonts) {
    if (fonts == nullptr) {
        return PELU_ERR_INVALID;
    }
    fonts->created = nullptr;
    fonts->deleted = nullptr;
    memset(fonts->words, 0, sizeof(fonts->words));
    return 0;
}

int32_t create_fonts(PELUfontContext* fonts) {
    tQxGuiVimoCtx* host = prv_host(fonts);
    if (host == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "create_fonts", __LINE__);
    }
    PELUglueContext* glue = fonts->glue;
    auto* state = static_cast<PELUfontState*>(glueAllocMemory(glue, kAllocKindFonts, sizeof(PELUfontState)));
    if (state == nullptr) {
        return pelu_fail(PELU_ERR_NO_MEMORY, "create_fonts", __LINE__);
    }
    memset(state, 0, sizeof(*state));
    // A capacity of 0 in the host selects the default, not an empty cache.
    const uint32_t glyphs = host->glyph_capacity != 0 ? host->glyph_capacity : QX_GUI_VIMO_GLYPH_CAPACITY;
    const uint32_t kerning = host->kerning_capacity != 0 ? host->kerning_capacity : QX_GUI_VIMO_KERNING_CAPACITY;
    state->glyphs = Qx_Gui_FontGlyphCacheCreate(static_cast<uint16_t>(glyphs), glue, kAllocKindFonts, kAllocKindFonts,
                                                prv_cache_alloc, prv_cache_free);
    state->kerning = Qx_Gui_FontKernCacheCreate(static_cast<uint16_t>(kerning), glue, kAllocKindFonts, prv_cache_alloc,
                                                prv_cache_free);
    if (state->glyphs == nullptr || state->kerning == nullptr) {
        // One cache may exist although the other failed, so each is tested before it is destroyed.
        if (state->glyphs != nullptr) Qx_Gui_FontCacheDestroy(state->glyphs);
        if (state->kerning != nullptr) Qx_Gui_FontKernCacheDestroy(state->kerning);
        glueFreeMemory(glue, state);
        return pelu_fail(PELU_ERR_NO_MEMORY, "create_fonts", __LINE__);
    }
    // The state is published only once both caches exist, and before the hook runs, so the hook
    // can already use it.
    fonts->state = state;
    if (fonts->created != nullptr) {
        fonts->created(fonts);
    }
    return 0;
}

int32_t delete_fonts(PELUfontContext* fonts) {
    if (fonts == nullptr || fonts->state == nullptr) {
        return 0;
    }
    if (prv_host(fonts) == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "delete_fonts", __LINE__);
    }
    PELUfontState* state = fonts->state;
    if (state->face > 0) {
        Qxpub_Font_FaceRelease(state->face);
    }
    Qx_Gui_FontCacheDestroy(state->glyphs);
    Qx_Gui_FontKernCacheDestroy(state->kerning);
    glueFreeMemory(fonts->glue, state);
    fonts->state = nullptr;
    if (fonts->deleted != nullptr) {
        fonts->deleted(fonts);
    }
    return 0;
}

// Makes the wanted font current and returns its handle, or 0 on failure. The handle stands for the
// face alone: the same face asked for at 24 and then at 32 gives the same handle, and its metrics
// are then those of 32.
uint32_t get_font(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags) {
    PELUfontState* state = fonts != nullptr ? fonts->state : nullptr;
    if (state == nullptr) {
        glueReportError(PELU_ERR_INVALID, "get_font", __LINE__);
        return 0;
    }
    const uint32_t weight = (flags & PELU_FONT_BOLD) ? 700 : (flags & PELU_FONT_LIGHT) ? 300 : 400;
    uint32_t font_id = 0;
    if (family == nullptr || Qxpub_Font_Find(family, 0, weight, 5, &font_id) != kqx_ok) {
        return 0;
    }
    if (state->face <= 0 || static_cast<uint32_t>(state->font_id) != font_id) {
        if (state->face > 0) {
            Qxpub_Font_FaceRelease(state->face);
            state->face = 0;
        }
        const tQxHandle face = Qxpub_Font_FaceOpen(font_id);
        if (face <= 0) {
            QX_Assert_Fatal(kQxSource, __LINE__, "get_font", "face open");
        }
        state->face = face;
        state->font_id = static_cast<int32_t>(font_id);
        state->font = static_cast<uint16_t>(state->font + 1);
        // The 16-bit counter wraps from 65535 to 0, which callers would read as failure, so it
        // moves on to 1.
        if (state->font == 0) {
            state->font = 1;
        }
        // The old metrics belong to the closed face. With the size at 0, any non-zero request gets
        // past the early return below, even one for the size used before.
        state->size = 0;
        memset(&state->metrics, 0, sizeof(state->metrics));
    }
    if (size == 0 || size == state->size) {
        return state->font;
    }
    if (Qxpub_Font_FaceSetSize(state->face, size, &state->metrics) != kqx_ok) {
        // Forgetting the size makes the next request set it again instead of matching the old
        // value and returning early.
        state->size = 0;
        glueReportError(PELU_ERR_INVALID, "get_font", __LINE__);
        return 0;
    }
    state->size = static_cast<uint16_t>(size);
    return state->font;
}

// The handle is not compared: the values are those of the last selection by get_font, or zeros
// without a state.
int32_t get_font_line_metrics(PELUfontContext* fonts, uint32_t font, int32_t* line_height, int32_t* ascender,
                              int32_t* descender) {
    (void)font;
    const PELUfontState* state = fonts != nullptr ? fonts->state : nullptr;
    if (line_height != nullptr) *line_height = state != nullptr ? state->metrics.line_height : 0;
    if (ascender != nullptr) *ascender = state != nullptr ? state->metrics.ascender : 0;
    if (descender != nullptr) *descender = state != nullptr ? state->metrics.descender : 0;
    return 0;
}

int32_t get_font_size(PELUfontContext* fonts, uint32_t font) {
    PELUfontState* state = fonts != nullptr ? fonts->state : nullptr;
    if (state == nullptr || font == 0 || font != state->font) {
        glueReportError(PELU_ERR_INVALID, "get_font_size", __LINE__);
        return 0;
    }
    return state->size;
}

// Measures by selecting, so afterwards the given font is the current one and a caller using
// another must select that again.
int32_t get_font_height(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags) {
    if (get_font(fonts, family, size, flags) == 0) {
        return 0;
    }
    return fonts->state->metrics.line_height;
}

int32_t get_font_slant(PELUfontContext* fonts, uint32_t font, float* slant) {
    if (fonts == nullptr || slant == nullptr || fonts->state == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "get_font_slant", __LINE__);
    }
    (void)font;
    *slant = 0.0f;
    tQxGuiFontInfo info;
    if (fonts->state->face > 0 && Qxpub_Font_FaceGetInfo(fonts->state->face, &info) == kqx_ok &&
        (info.style == kqx_gui_font_style_italic || info.style == kqx_gui_font_style_oblique)) {
        // The constant is a float's bit pattern, so its bytes are copied; an assignment would
        // convert the integer to about 1.04 billion.
        memcpy(slant, &kItalicSlantBits, sizeof(*slant));
    }
    return 0;
}

int32_t get_glyph_metrics(PELUfontContext* fonts, uint32_t font, uint32_t code_point, PELUglyphMetrics* metrics) {
    if (metrics == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "get_glyph_metrics", __LINE__);
    }
    PELUfontState* state = prv_current(fonts, font, "get_glyph_metrics", __LINE__);
    if (state == nullptr) {
        return PELU_ERR_INVALID;
    }
    memset(metrics, 0, sizeof(*metrics));
    if (is_zero_width_char(code_point)) {
        return 0;
    }
    const tQxGuiGlyph* glyph = nullptr;
    if (Qx_Gui_FontCacheGetGlyph(state->glyphs, state->face, static_cast<uint32_t>(state->font_id), state->size,
                                 code_point, &glyph) != kqx_ok ||
        glyph == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "get_glyph_metrics", __LINE__);
    }
    metrics->advance = glyph->advance;
    metrics->bearing_x = glyph->left;
    metrics->bearing_y = glyph->top;
    metrics->width = glyph->width;
    metrics->height = glyph->rows;
    // A cached glyph may have been rendered at another size, so all five measures are scaled alike
    // to keep matching. A rendered size of 0 skips this, which avoids a division by zero.
    const uint32_t rendered = static_cast<uint16_t>(glyph->size);
    if (rendered != 0 && rendered != state->size) {
        metrics->advance = prv_scale(metrics->advance, state->size, rendered);
        metrics->bearing_x = prv_scale(metrics->bearing_x, state->size, rendered);
        metrics->bearing_y = prv_scale(metrics->bearing_y, state->size, rendered);
        metrics->width = prv_scale(metrics->width, state->size, rendered);
        metrics->height = prv_scale(metrics->height, state->size, rendered);
    }
    return 0;
}

// An error also returns 0, so the caller spaces the pair as if it had no kerning.
int32_t get_glyph_kerning(PELUfontContext* fonts, uint32_t font, uint32_t left, uint32_t right) {
    PELUfontState* state = prv_current(fonts, font, "get_glyph_kerning", __LINE__);
    if (state == nullptr) {
        return 0;
    }
    int32_t pixels = 0;
    if (Qx_Gui_FontCacheGetKerning(state->kerning, state->face, static_cast<uint32_t>(state->font_id), state->size,
                                   left, right, &pixels) != kqx_ok) {
        glueReportError(PELU_ERR_INVALID, "get_glyph_kerning", __LINE__);
        return 0;
    }
    return pixels;
}

void QxGui_VimoCtx_Init(tQxGuiVimoCtx* host, uint32_t glyph_capacity, uint32_t kerning_capacity, uint32_t pool0_size,
                        void* pool0_area, uint32_t pool1_size, void* pool1_area, uint32_t region_size, void* region,
                        tQxVosMsgQueueHandle queue, uint32_t process_id) {
    if (host == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "QxGui_VimoCtx_Init");
    }
    host->queue = queue;
    host->process_id = process_id;
    // The product is formed in 64 bits so that large capacities cannot wrap round and pass the
    // size test below.
    const uint64_t glyph_bytes = static_cast<uint64_t>(glyph_capacity) * QX_GUI_VIMO_GLYPH_BYTES;
    if (region_size < glyph_bytes) {
        QX_Assert_Fatal(kQxSource, __LINE__, "QxGui_VimoCtx_Init");
    }
    QxGui_VimoMem_InitPool(&host->pools[0], host, 0, pool0_area, pool0_size, kQxSource);
    QxGui_VimoMem_InitPool(&host->pools[1], host, 1, pool1_area, pool1_size, kQxSource);
    auto* bytes = static_cast<uint8_t*>(region);
    // Glyphs take the end of the region and the general pool the front: with 1000 bytes and 600
    // for glyphs, pool 2 gets bytes 0 to 399 and pool 3 bytes 400 to 999. An empty part is passed
    // as null.
    const uint32_t general = region_size - static_cast<uint32_t>(glyph_bytes);
    QxGui_VimoMem_InitPool(&host->pools[2], host, 2, general != 0 ? bytes : nullptr, general, kQxSource);
    QxGui_VimoMem_InitPool(&host->pools[3], host, 3, glyph_bytes != 0 ? bytes + general : nullptr,
                           static_cast<uint32_t>(glyph_bytes), kQxSource);
    host->glyph_capacity = glyph_capacity;
    host->kerning_capacity = kerning_capacity;
    memset(&host->glue, 0, sizeof(host->glue));
}

void QxGui_VimoCtx_Deinit(PELUglueContext* glue, tQxGuiVimoCtx* host) {
    if (host == nullptr) {
        return;
    }
    // The pool areas came from the caller of QxGui_VimoCtx_Init and are not released here; only
    // the bookkeeping is cleared.
    memset(host->pools, 0, sizeof(host->pools));
    // The language block comes from the glue's allocator when a language loads.
    if (host->language_block != nullptr && glue != nullptr) {
        glueFreeMemory(glue, host->language_block);
    }
    host->language_block = nullptr;
    host->language_size = 0;
}
