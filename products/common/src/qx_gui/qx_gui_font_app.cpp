/*
 * Keeps rendered glyphs and kerning values for one application in bounded entry caches, so that
 * the font system is asked only when a key is missing. A glyph miss runs the font system twice,
 * first for the size and then into a scratch block that the cache keeps, and stores a copy cut to
 * the size used. Records and glyph data come from the caller's allocator, and a glyph's data is
 * freed by the evict callback or on a failed insert. A cache has to be created first and must not
 * be used once destroyed.
 */
#include "products/common/src/qx_gui/qx_gui_font_app.h"

#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_gui_font_app.cpp";
// Each data block carries the allocator's own address just before the data.
static constexpr uint32_t kDataHeader = 8;

// Compares rather than subtracts, since an unsigned difference wraps: 1 - 0xFFFFFFFF is 2, which
// would sort 1 after 0xFFFFFFFF.
static int32_t prv_order(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Gives 0 only when code point, size and font id all match. The glyph itself is no part of the
// key, so a lookup entry needs just these fields.
static int32_t prv_glyph_compare(const void* a, const void* b) {
    const tQxGuiGlyphCacheEntry* x = static_cast<const tQxGuiGlyphCacheEntry*>(a);
    const tQxGuiGlyphCacheEntry* y = static_cast<const tQxGuiGlyphCacheEntry*>(b);
    if (int32_t c = prv_order(x->code_point, y->code_point)) return c;
    if (int32_t c = prv_order(x->pixel_size, y->pixel_size)) return c;
    return prv_order(x->font_id, y->font_id);
}

static int32_t prv_kern_compare(const void* a, const void* b) {
    const tQxGuiKernCacheEntry* x = static_cast<const tQxGuiKernCacheEntry*>(a);
    const tQxGuiKernCacheEntry* y = static_cast<const tQxGuiKernCacheEntry*>(b);
    if (int32_t c = prv_order(x->left, y->left)) return c;
    if (int32_t c = prv_order(x->right, y->right)) return c;
    if (int32_t c = prv_order(x->pixel_size, y->pixel_size)) return c;
    return prv_order(x->font_id, y->font_id);
}

// Takes the data pointer, not the allocator's: the block to free is read back from the header in
// front of it. Null is accepted, so glyphs without pixels and an unused scratch block need no test
// at the callers.
static void prv_data_free(tQxGuiGlyphCache* cache, uint8_t* data) {
    if (data == nullptr) {
        return;
    }
    void* raw = nullptr;
    std::memcpy(&raw, data - kDataHeader, sizeof(raw));
    cache->free_fn(cache->context, raw);
}

// Memory pressure is handled here: old glyphs go until the block fits.
static uint8_t* prv_data_alloc(tQxGuiGlyphCache* cache, uint32_t size) {
    void* raw = cache->alloc_fn(cache->context, cache->data_kind, size + kDataHeader);
    // Each pass evicts and tries again. An eviction that fails is fatal, so the function does not
    // return null and callers do not test for it.
    while (raw == nullptr) {
        QX_CHECK_AT(Qxutil_Cache_Evict(cache->cache) == kqx_ok, kQxSource, 101);
        raw = cache->alloc_fn(cache->context, cache->data_kind, size + kDataHeader);
    }
    // A raw block on an 8-byte boundary puts the data on one too: raw 0x1000 gives data at 0x1008,
    // with the value 0x1000 stored at 0x1000.
    QX_CHECK_AT(reinterpret_cast<uintptr_t>(raw) % kDataHeader == 0, kQxSource, 104);
    uint8_t* data = static_cast<uint8_t*>(raw) + kDataHeader;
    std::memcpy(data - kDataHeader, &raw, sizeof(raw));
    return data;
}

static eQxStatus prv_glyph_evict(void* user_data, void* entry) {
    tQxGuiGlyphCacheEntry* e = static_cast<tQxGuiGlyphCacheEntry*>(entry);
    prv_data_free(static_cast<tQxGuiGlyphCache*>(user_data), e->glyph.data);
    e->glyph.data = nullptr;
    return kqx_ok;
}

tQxGuiGlyphCache* Qx_Gui_FontGlyphCacheCreate(uint16_t count, void* context, uint32_t record_kind, uint32_t data_kind,
                                              tQxGuiFontAllocFn alloc_fn, tQxGuiFontFreeFn free_fn) {
    if (count == 0 || context == nullptr || alloc_fn == nullptr || free_fn == nullptr) {
        return nullptr;
    }
    tQxGuiGlyphCache* cache = static_cast<tQxGuiGlyphCache*>(alloc_fn(context, record_kind, sizeof(tQxGuiGlyphCache)));
    if (cache == nullptr) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_FontGlyphCacheCreate), kQxSource, 130,
                   "Qx_Gui_FontGlyphCacheCreate", "false");
        return nullptr;
    }
    std::memset(cache, 0, sizeof(*cache));
    cache->free_fn = free_fn;
    cache->alloc_fn = alloc_fn;
    cache->context = context;
    cache->record_kind = record_kind;
    cache->data_kind = data_kind;
    // The record is passed along as the evict callback's user data, so free_fn and context have to
    // be set before this call.
    if (Qxutil_Cache_Create(sizeof(tQxGuiGlyphCacheEntry), count, 1, context, record_kind, alloc_fn, free_fn, cache,
                            prv_glyph_evict, prv_glyph_compare, &cache->cache) != kqx_ok) {
        free_fn(context, cache);
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_FontGlyphCacheCreate), kQxSource, 142,
                   "Qx_Gui_FontGlyphCacheCreate", "false");
        return nullptr;
    }
    return cache;
}

tQxGuiKernCache* Qx_Gui_FontKernCacheCreate(uint16_t count, void* context, uint32_t kind, tQxGuiFontAllocFn alloc_fn,
                                            tQxGuiFontFreeFn free_fn) {
    QX_CHECK_AT(context != nullptr && alloc_fn != nullptr && free_fn != nullptr, kQxSource, 150);
    if (count == 0) {
        return nullptr;
    }
    tQxGuiKernCache* cache = static_cast<tQxGuiKernCache*>(alloc_fn(context, kind, sizeof(tQxGuiKernCache)));
    if (cache == nullptr) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_FontKernCacheCreate), kQxSource, 156,
                   "Qx_Gui_FontKernCacheCreate", "false");
        return nullptr;
    }
    std::memset(cache, 0, sizeof(*cache));
    cache->free_fn = free_fn;
    cache->alloc_fn = alloc_fn;
    cache->context = context;
    cache->kind = kind;
    // No evict callback: a kerning entry holds plain numbers and owns no block.
    if (Qxutil_Cache_Create(sizeof(tQxGuiKernCacheEntry), count, 1, context, kind, alloc_fn, free_fn, cache, nullptr,
                            prv_kern_compare, &cache->cache) != kqx_ok) {
        free_fn(context, cache);
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&Qx_Gui_FontKernCacheCreate), kQxSource, 167,
                   "Qx_Gui_FontKernCacheCreate", "false");
        return nullptr;
    }
    return cache;
}

eQxStatus Qx_Gui_FontCacheDestroy(tQxGuiGlyphCache* cache) {
    QX_CHECK_AT(cache != nullptr && cache->free_fn != nullptr && cache->context != nullptr, kQxSource, 175);
    // The record goes last, because prv_glyph_evict and prv_data_free read free_fn and context
    // from it.
    QX_CHECK_AT(Qxutil_Cache_Destroy(cache->cache) == kqx_ok, kQxSource, 176);
    prv_data_free(cache, cache->scratch);
    cache->free_fn(cache->context, cache);
    return kqx_ok;
}

eQxStatus Qx_Gui_FontKernCacheDestroy(tQxGuiKernCache* cache) {
    QX_CHECK_AT(cache != nullptr && cache->free_fn != nullptr && cache->context != nullptr, kQxSource, 183);
    QX_CHECK_AT(Qxutil_Cache_Destroy(cache->cache) == kqx_ok, kQxSource, 184);
    cache->free_fn(cache->context, cache);
    return kqx_ok;
}

eQxStatus Qx_Gui_FontCacheGetGlyph(tQxGuiGlyphCache* cache, tQxHandle font, uint32_t font_id, uint16_t pixel_size,
                                   uint32_t code_point, const tQxGuiGlyph** glyph) {
    QX_CHECK_AT(cache != nullptr, kQxSource, 191);
    if (glyph == nullptr) {
        return kqx_invalid_param;
    }
    tQxGuiGlyphCacheEntry entry;
    // Zeroing leaves glyph.data null, which turns the first Qx_Gui_Font_LoadGlyph below into a
    // size query.
    std::memset(&entry, 0, sizeof(entry));
    // The key holds the font id, not the handle, so two handles on one font share their glyphs.
    entry.code_point = code_point;
    entry.font_id = font_id;
    entry.pixel_size = pixel_size;
    void* found = nullptr;
    if (Qxutil_Cache_Find(cache->cache, &entry, &found) == kqx_ok) {
        *glyph = &static_cast<tQxGuiGlyphCacheEntry*>(found)->glyph;
        return kqx_ok;
    }
    tQxGuiGlyph& g = entry.glyph;
    eQxStatus rc = Qx_Gui_Font_LoadGlyph(font, pixel_size, code_point, &g);
    if (rc != kqx_ok) {
        return rc;
    }
    if (g.data_size > 0) {
        const uint32_t needed = static_cast<uint32_t>(g.data_size);
        // The old block is freed before the larger one is requested, so the two are not held
        // together. Pointer and size are cleared at once, because prv_data_alloc may run evictions
        // and the record must not name a freed block meanwhile.
        if (cache->scratch_size < needed) {
            prv_data_free(cache, cache->scratch);
            cache->scratch = nullptr;
            cache->scratch_size = 0;
            cache->scratch = prv_data_alloc(cache, needed);
            cache->scratch_size = needed;
        }
        g.data = cache->scratch;
        // The whole scratch size is offered, which may exceed needed; the second load replaces it
        // with the bytes written.
        g.data_size = static_cast<int32_t>(cache->scratch_size);
        rc = Qx_Gui_Font_LoadGlyph(font, pixel_size, code_point, &g);
        if (rc != kqx_ok) {
            return rc;
        }
        // Coded glyphs are kept at the size they took, not the worst case.
        uint8_t* data = nullptr;
        if (g.data_size > 0) {
            data = prv_data_alloc(cache, static_cast<uint32_t>(g.data_size));
            std::memcpy(data, cache->scratch, static_cast<size_t>(g.data_size));
        }
        g.data = data;
    } else {
        // A glyph without pixels, such as a space, is cached too, so its metrics are not loaded
        // again.
        g.data = nullptr;
        g.data_size = 0;
    }
    void* stored = Qxutil_Cache_Insert(cache->cache, &entry);
    if (stored == nullptr) {
        // The evict callback covers only stored entries, so the unstored copy is freed here.
        prv_data_free(cache, g.data);
        return kqx_no_resources;
    }
    *glyph = &static_cast<tQxGuiGlyphCacheEntry*>(stored)->glyph;
    return kqx_ok;
}

eQxStatus Qx_Gui_FontCacheGetKerning(tQxGuiKernCache* cache, tQxHandle font, uint32_t font_id, uint16_t pixel_size,
                                     uint32_t left, uint32_t right, int32_t* pixels) {
    QX_CHECK_AT(cache != nullptr, kQxSource, 250);
    if (pixels == nullptr) {
        return kqx_invalid_param;
    }
    *pixels = 0;
    if (left == 0 || right == 0) {
        return kqx_ok;
    }
    tQxGuiKernCacheEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.left = left;
    entry.right = right;
    entry.pixel_size = pixel_size;
    entry.font_id = font_id;
    void* found = nullptr;
    if (Qxutil_Cache_Find(cache->cache, &entry, &found) == kqx_ok) {
        *pixels = static_cast<tQxGuiKernCacheEntry*>(found)->kerning;
        return kqx_ok;
    }
    int32_t kerning = 0;
    const eQxStatus rc = Qx_Gui_Font_GetKerning(font, pixel_size, left, right, &kerning);
    if (rc != kqx_ok) {
        return rc;
    }
    entry.kerning = static_cast<int16_t>(kerning);
    // The result can be ignored: the value is handed out from the local, and a failed insert only
    // means asking the font system again.
    Qxutil_Cache_Insert(cache->cache, &entry);
    *pixels = kerning;
    return kqx_ok;
}
