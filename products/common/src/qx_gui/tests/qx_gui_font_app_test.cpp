// Per-application glyph and kerning caches: hits that never reach the font
// system, eviction with its data block, glyphs without data, and the allocator's
// blocks all given back.
#include "products/common/src/qx_gui/qx_gui_font_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "tests/support/qx_test_fonts.h"

namespace {

// The caches pass these tags back to the allocator with each request, so record blocks and glyph
// data blocks can be told apart. The values must differ, or data_allocs would count records too.
constexpr uint32_t kRecordKind = 7;
constexpr uint32_t kDataKind = 8;

// Counts what the caches take and give back, per kind.
struct CountingAllocator {
    // An entry leaves when its block is given back, so an empty map after a cache is destroyed
    // means nothing leaked. Addresses in freed stay there even if malloc hands them out again.
    std::map<void*, uint32_t> live;  // block -> kind
    std::set<void*> freed;
    uint32_t data_allocs = 0;
    // Matches neither kind, so nothing is refused until a test sets it.
    uint32_t refuse_kind = 0xFFFFFFFF;

    // The caches take plain function pointers, so the object comes in through ctx. A refused
    // request returns before anything is recorded and leaves live and data_allocs unchanged.
    static void* Alloc(void* ctx, uint32_t kind, uint32_t size) {
        CountingAllocator* self = static_cast<CountingAllocator*>(ctx);
        if (kind == self->refuse_kind) return nullptr;
        void* p = std::malloc(size);
        self->live[p] = kind;
        if (kind == kDataKind) ++self->data_allocs;
        return p;
    }
    // erase gives 0 for a foreign block or one already given back, which fails the running test.
    static void Free(void* ctx, void* block) {
        CountingAllocator* self = static_cast<CountingAllocator*>(ctx);
        EXPECT_EQ(self->live.erase(block), 1u) << "freed a block it was not given";
        self->freed.insert(block);
        std::free(block);
    }
};

// First letter in the top byte: "enus" packs to 0x656E7573.
constexpr uint32_t kEnUs = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';

// Each test gets a fresh allocator and a running font system with one open face. Caches keep using
// alloc_, so a test destroys its cache before it ends.
class FontCaches : public ::testing::Test {
protected:
    // The test fonts must be installed before the font system starts. A failed ASSERT here keeps
    // the test body from running.
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        ASSERT_EQ(Qx_Gui_Font_SetLocale(kEnUs), kqx_ok);
        ASSERT_EQ(Qxpub_Font_Find("Vorna-Regular", 0, 400, 5, &font_id_), kqx_ok);
        font_ = Qxpub_Font_FaceOpen(font_id_);
        ASSERT_GT(font_, 0);
    }
    // Also runs after tests that already shut the font system down, so a second destroy has to be
    // harmless.
    void TearDown() override { Qx_Gui_FontDestroy(); }
    tQxGuiGlyphCache* MakeGlyphCache(uint16_t count) {
        return Qx_Gui_FontGlyphCacheCreate(count, &alloc_, kRecordKind, kDataKind, CountingAllocator::Alloc,
                                           CountingAllocator::Free);
    }
    uint32_t font_id_ = 0;
    tQxHandle font_ = 0;
    CountingAllocator alloc_;
};

TEST_F(FontCaches, HitNeverReachesTheFontSystem) {
    tQxGuiGlyphCache* cache = MakeGlyphCache(100);
    ASSERT_NE(cache, nullptr);
    const tQxGuiGlyph* first = nullptr;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'A', &first), kqx_ok);
    ASSERT_NE(first->data, nullptr);
    EXPECT_EQ(first->width, 17);
    // The data sits 8 bytes into its block, so it keeps the 8-byte alignment malloc gives.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->data) % 8, 0u);
    const uint32_t allocs = alloc_.data_allocs;
    // With the font system down, only a hit can answer.
    Qx_Gui_FontDestroy();
    const tQxGuiGlyph* again = nullptr;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'A', &again), kqx_ok);
    EXPECT_EQ(again, first);
    EXPECT_EQ(alloc_.data_allocs, allocs);
    const tQxGuiGlyph* miss = nullptr;
    // B was never cached, so the lookup goes on to the stopped font system and fails.
    EXPECT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'B', &miss), kqx_object_unavailable);
    EXPECT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'A', nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_FontCacheDestroy(cache), kqx_ok);
    EXPECT_TRUE(alloc_.live.empty());
}

TEST_F(FontCaches, FullCacheEvictsTheOldestWithItsData) {
    tQxGuiGlyphCache* cache = MakeGlyphCache(2);
    ASSERT_NE(cache, nullptr);
    const tQxGuiGlyph* g = nullptr;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'A', &g), kqx_ok);
    // Copied now, because eviction frees these bytes and the next lookup repoints g.
    std::vector<uint8_t> a_bytes(g->data, g->data + g->data_size);
    // The data block's allocation starts 8 bytes before the data.
    void* a_block = g->data - 8;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'B', &g), kqx_ok);
    // With room for two glyphs, A and B fill the cache and C pushes out A.
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'C', &g), kqx_ok);
    EXPECT_EQ(alloc_.freed.count(a_block), 1u) << "the evicted glyph's data went back";
    const uint32_t allocs = alloc_.data_allocs;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, 'A', &g), kqx_ok);
    EXPECT_GT(alloc_.data_allocs, allocs) << "rendered again";
    EXPECT_EQ(std::vector<uint8_t>(g->data, g->data + g->data_size), a_bytes);
    // Size and font are part of the key.
    const tQxGuiGlyph* bigger = nullptr;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 48, 'A', &bigger), kqx_ok);
    EXPECT_EQ(bigger->size, 48);
    // A is 17 pixels wide at 24, so about 34 at 48; a wrong hit on the smaller glyph would fail
    // here.
    EXPECT_GT(bigger->width, 30);
    EXPECT_EQ(Qx_Gui_FontCacheDestroy(cache), kqx_ok);
    EXPECT_TRUE(alloc_.live.empty());
}

TEST_F(FontCaches, GlyphWithoutPixelsHasNoDataBlock) {
    tQxGuiGlyphCache* cache = MakeGlyphCache(4);
    ASSERT_NE(cache, nullptr);
    const tQxGuiGlyph* g = nullptr;
    ASSERT_EQ(Qx_Gui_FontCacheGetGlyph(cache, font_, font_id_, 24, ' ', &g), kqx_ok);
    EXPECT_EQ(g->data, nullptr);
    EXPECT_EQ(g->data_size, 0);
    EXPECT_EQ(g->advance, 8);
    EXPECT_EQ(alloc_.data_allocs, 0u);
    EXPECT_EQ(Qx_Gui_FontCacheDestroy(cache), kqx_ok);
    EXPECT_TRUE(alloc_.live.empty());
}

TEST_F(FontCaches, KerningCache) {
    tQxGuiKernCache* cache =
        Qx_Gui_FontKernCacheCreate(8, &alloc_, kRecordKind, CountingAllocator::Alloc, CountingAllocator::Free);
    ASSERT_NE(cache, nullptr);
    // 99 is no expected answer, so a 0 below proves the call wrote it.
    int32_t px = 99;
    // Code point 0 answers 0 without a lookup: even a bad font handle does.
    EXPECT_EQ(Qx_Gui_FontCacheGetKerning(cache, 0, font_id_, 24, 0, 'V', &px), kqx_ok);
    EXPECT_EQ(px, 0);
    ASSERT_EQ(Qx_Gui_FontCacheGetKerning(cache, font_, font_id_, 24, 'A', 'V', &px), kqx_ok);
    // The font's kerning is -64 in 26.6 units, and -64 / 64 is -1 pixel.
    EXPECT_EQ(px, -1);
    Qx_Gui_FontDestroy();
    px = 99;
    ASSERT_EQ(Qx_Gui_FontCacheGetKerning(cache, font_, font_id_, 24, 'A', 'V', &px), kqx_ok) << "a hit";
    EXPECT_EQ(px, -1) << "sign-extended";
    // The pair is ordered: V then A misses although A then V is cached. The failed lookup still
    // overwrites the earlier -1 with 0.
    EXPECT_EQ(Qx_Gui_FontCacheGetKerning(cache, font_, font_id_, 24, 'V', 'A', &px), kqx_object_unavailable);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(Qx_Gui_FontCacheGetKerning(cache, font_, font_id_, 24, 'A', 'V', nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_FontKernCacheDestroy(cache), kqx_ok);
    EXPECT_TRUE(alloc_.live.empty());
}

TEST_F(FontCaches, CreationRefusals) {
    EXPECT_EQ(Qx_Gui_FontGlyphCacheCreate(0, &alloc_, kRecordKind, kDataKind, CountingAllocator::Alloc,
                                          CountingAllocator::Free),
              nullptr);
    EXPECT_EQ(Qx_Gui_FontGlyphCacheCreate(4, nullptr, kRecordKind, kDataKind, CountingAllocator::Alloc,
                                          CountingAllocator::Free),
              nullptr);
    EXPECT_EQ(Qx_Gui_FontGlyphCacheCreate(4, &alloc_, kRecordKind, kDataKind, nullptr, CountingAllocator::Free),
              nullptr);
    // Stays set for both calls below: each cache needs a record block at creation, so each must
    // return null and keep nothing.
    alloc_.refuse_kind = kRecordKind;
    EXPECT_EQ(Qx_Gui_FontGlyphCacheCreate(4, &alloc_, kRecordKind, kDataKind, CountingAllocator::Alloc,
                                          CountingAllocator::Free),
              nullptr);
    EXPECT_EQ(Qx_Gui_FontKernCacheCreate(4, &alloc_, kRecordKind, CountingAllocator::Alloc, CountingAllocator::Free),
              nullptr);
    EXPECT_TRUE(alloc_.live.empty());
}

// Needs no fixture, since the call dies before any font is used. A missing free function ends the
// process, unlike the glyph cache's null returns above, and the pattern looks for the source
// file's name in the death message.
TEST(FontCachesDeathTest, KerningCacheNeedsItsAllocator) {
    CountingAllocator alloc;
    EXPECT_DEATH(Qx_Gui_FontKernCacheCreate(4, &alloc, kRecordKind, CountingAllocator::Alloc, nullptr),
                 "qx_gui_font_app.cpp");
}

}  // namespace
