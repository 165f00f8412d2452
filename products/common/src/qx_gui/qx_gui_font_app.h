#pragma once
// Per-application glyph and kerning caches over the font system: a glyph is
// rendered once per application, font, size and code point, and the font
// system's mutex is taken only on a miss. Both caches are bounded; when full the
// least recently used entry goes (with its glyph data). A cache belongs to one
// application thread and has no lock.
#include <cstdint>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qxutil_cache.h"

typedef void* (*tQxGuiFontAllocFn)(void* context, uint32_t kind, uint32_t size);
typedef void (*tQxGuiFontFreeFn)(void* context, void* block);

struct tQxGuiGlyphCache {
    tQxGuiFontFreeFn free_fn;
    tQxGuiFontAllocFn alloc_fn;
    void* context;
    uint32_t record_kind;
    uint32_t data_kind;
    tQxutilCache* cache;
    uint8_t* scratch;  // kept between misses; only grows
    uint32_t scratch_size;
};

struct tQxGuiKernCache {
    tQxGuiFontFreeFn free_fn;
    tQxGuiFontAllocFn alloc_fn;
    void* context;
    uint32_t kind;
    tQxutilCache* cache;
};

// One cached glyph; its glyph's data pointer owns the data block.
struct tQxGuiGlyphCacheEntry {
    uint32_t code_point;
    uint32_t font_id;
    uint16_t pixel_size;
    tQxGuiGlyph glyph;
};

struct tQxGuiKernCacheEntry {
    uint32_t left;
    uint32_t right;
    uint16_t pixel_size;
    uint32_t font_id;
    int16_t kerning;
};
static_assert(sizeof(tQxGuiKernCacheEntry) == 20, "kerning cache entries are 20 bytes");

// Null for count 0 or a missing context or callback, or when memory runs out.
tQxGuiGlyphCache* Qx_Gui_FontGlyphCacheCreate(uint16_t count, void* context, uint32_t record_kind, uint32_t data_kind,
                                              tQxGuiFontAllocFn alloc_fn, tQxGuiFontFreeFn free_fn);
// Null for count 0 or when memory runs out; a missing context or callback is fatal.
tQxGuiKernCache* Qx_Gui_FontKernCacheCreate(uint16_t count, void* context, uint32_t kind, tQxGuiFontAllocFn alloc_fn,
                                            tQxGuiFontFreeFn free_fn);
eQxStatus Qx_Gui_FontCacheDestroy(tQxGuiGlyphCache* cache);
eQxStatus Qx_Gui_FontKernCacheDestroy(tQxGuiKernCache* cache);
// The cached glyph, rendered on a miss: 0; 1 for a null out; 2 when it cannot be
// stored; or the font system's error. The record stays valid until the entry is
// evicted (the next miss may do that).
eQxStatus Qx_Gui_FontCacheGetGlyph(tQxGuiGlyphCache* cache, tQxHandle font, uint32_t font_id, uint16_t pixel_size,
                                   uint32_t code_point, const tQxGuiGlyph** glyph);
// Kerning in pixels; 0 (and no lookup) when either code point is 0; 1 for a null
// out; the font system's error with 0 given.
eQxStatus Qx_Gui_FontCacheGetKerning(tQxGuiKernCache* cache, tQxHandle font, uint32_t font_id, uint16_t pixel_size,
                                     uint32_t left, uint32_t right, int32_t* pixels);
