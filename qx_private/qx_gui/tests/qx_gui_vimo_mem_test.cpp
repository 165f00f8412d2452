// Block pools: splitting against taking the whole block, spilling into the next
// pools, merging freed neighbours, reallocation in place, and the counts.
#include "qx_private/qx_gui/qx_gui_vimo_mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// Holds up to four pools in one host record, each over its own memory. The used and peak counts
// live in the host record, indexed by pool, and not in the pool.
class VimoPools : public ::testing::Test {
protected:
    void Init(int32_t index, uint32_t size) {
        // Storing the area as 64-bit words gives the alignment the pool insists on. The extra word
        // covers sizes that are not a multiple of 8 and gives a pool of size 0 a real address.
        areas_[index].assign(size / 8 + 1, 0);
        QxGui_VimoMem_InitPool(&host_.pools[index], &host_, index, areas_[index].data(), size, "test");
    }
    // Walks the free list through a local copy of the free block's layout, a next pointer followed
    // by the size. The copy must change together with the pool's own header. Sizes include the
    // header, so free and used bytes add up to the pool size.
    uint64_t FreeBytes(int32_t index) {
        struct tFree {
            tFree* next;
            uint64_t size;
        };
        uint64_t total = 0;
        for (auto* f = static_cast<tFree*>(host_.pools[index].free_list); f != nullptr; f = f->next) {
            total += f->size;
        }
        return total;
    }
    tQxGuiVimoCtx host_ = {};
    std::vector<uint64_t> areas_[4];
};

// A block is the request plus 32 bytes of header, rounded up to 8: 900 gives 932 and then 936, and
// 1 gives 40. For 940 the block would be 976, and the remaining 24 bytes are too few to stand
// alone, so all 1000 are taken.
TEST_F(VimoPools, SplitsOnlyWhenTheRestIsWorthKeeping) {
    struct {
        uint32_t size;
        uint32_t used;  // the block taken
    } cases[] = {
        {900, 936},   // rest 64 stays free
        {940, 1000},  // rest 24 goes with the block
        {1, 40},
    };
    for (const auto& c : cases) {
        // Setting the pool up again also restarts its counts. The last case expects a peak of 40
        // although the one before it reached 1000.
        Init(1, 1000);
        void* p = QxGui_VimoMem_Alloc(c.size, &host_.pools[1]);
        ASSERT_NE(p, nullptr) << c.size;
        // The caller's memory begins right after the 32-byte header.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(p) - reinterpret_cast<uint8_t*>(areas_[1].data()), 32) << c.size;
        EXPECT_EQ(host_.pool_used[1], c.used) << c.size;
        EXPECT_EQ(FreeBytes(1), 1000 - c.used) << c.size;
        QxGui_VimoMem_Free(p);
        EXPECT_EQ(host_.pool_used[1], 0u);
        EXPECT_EQ(host_.pool_peak[1], c.used);
        EXPECT_EQ(FreeBytes(1), 1000u);
    }
}

TEST_F(VimoPools, TooLargeOrZeroGivesNone) {
    Init(1, 1000);
    // 969 plus 32 is 1001, one byte over the pool, while 968 fills it exactly.
    EXPECT_EQ(QxGui_VimoMem_Alloc(969, &host_.pools[1]), nullptr);
    EXPECT_EQ(QxGui_VimoMem_Alloc(0, &host_.pools[1]), nullptr);
    EXPECT_NE(QxGui_VimoMem_Alloc(968, &host_.pools[1]), nullptr);
}

TEST_F(VimoPools, SpillsUpToPoolTwoButNeverIntoTheGlyphPool) {
    Init(0, 0);
    Init(1, 200);
    Init(2, 1000);
    Init(3, 4000);
    // The request starts at the empty pool 0, finds pool 1 too small with 200 bytes, and is served
    // by pool 2 with a block of 536.
    void* p = QxGui_VimoMem_Alloc(500, &host_.pools[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(host_.pool_used[2], 536u) << "the pool that gave the block counts it";
    EXPECT_EQ(host_.pool_used[0], 0u);
    EXPECT_EQ(QxGui_VimoMem_Alloc(2000, &host_.pools[1]), nullptr) << "pool 3 serves only itself";
    // With pool 2 emptied, a request for 300 fails even though pool 3 has 4000 bytes free. Pool 3
    // has to be asked directly.
    Init(2, 0);
    EXPECT_EQ(QxGui_VimoMem_Alloc(300, &host_.pools[2]), nullptr);
    EXPECT_NE(QxGui_VimoMem_Alloc(2000, &host_.pools[3]), nullptr);
}

TEST_F(VimoPools, FreedNeighboursMergeIntoOneBlock) {
    Init(1, 1000);
    void* a = QxGui_VimoMem_Alloc(100, &host_.pools[1]);
    void* b = QxGui_VimoMem_Alloc(100, &host_.pools[1]);
    void* c = QxGui_VimoMem_Alloc(100, &host_.pools[1]);
    ASSERT_TRUE(a && b && c);
    QxGui_VimoMem_Free(a);
    QxGui_VimoMem_Free(c);
    // b lies between two free blocks, so freeing it last has to join it with the one before and
    // the one after. If either join were missed, no single block of 1000 bytes would be left for
    // the request below.
    QxGui_VimoMem_Free(b);
    // Merged back into one block, the whole pool serves one allocation again.
    EXPECT_NE(QxGui_VimoMem_Alloc(968, &host_.pools[1]), nullptr);
}

TEST_F(VimoPools, ReallocKeepsGrowsInPlaceOrMoves) {
    Init(1, 2000);
    auto* p = static_cast<uint8_t*>(QxGui_VimoMem_Alloc(100, &host_.pools[1]));  // block 136
    memset(p, 0x5A, 100);
    // 80 bytes need a block of 112, which leaves 24 of the 136 spare, too little to split off.
    EXPECT_EQ(QxGui_VimoMem_Realloc(p, 80, &host_.pools[1]), p) << "within 32 bytes: kept";
    EXPECT_EQ(host_.pool_used[1], 136u);
    // 300 bytes need a block of 336, so 200 more are taken from the free block behind p and the
    // contents stay where they are.
    EXPECT_EQ(QxGui_VimoMem_Realloc(p, 300, &host_.pools[1]), p) << "the free block after it makes room";
    EXPECT_EQ(host_.pool_used[1], 336u);
    EXPECT_EQ(p[99], 0x5A);
    auto* q = static_cast<uint8_t*>(QxGui_VimoMem_Alloc(100, &host_.pools[1]));  // right after p
    ASSERT_NE(q, nullptr);
    // q now sits directly behind p and blocks growth, so the data is copied to a new block. The
    // count of 40 + 136 further down shows that p's old 336 bytes were given back.
    auto* moved = static_cast<uint8_t*>(QxGui_VimoMem_Realloc(p, 600, &host_.pools[1]));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, p);
    EXPECT_EQ(moved[0], 0x5A);
    EXPECT_EQ(moved[99], 0x5A);
    EXPECT_EQ(QxGui_VimoMem_Realloc(moved, 8, &host_.pools[1]), moved) << "cut down to 40 bytes";
    EXPECT_EQ(host_.pool_used[1], 40u + 136u);
    EXPECT_EQ(QxGui_VimoMem_Realloc(moved, 5000, &host_.pools[1]), nullptr);
}

TEST_F(VimoPools, CallocZeroesAndRefusesZeroCounts) {
    Init(1, 1000);
    auto* p = static_cast<uint8_t*>(QxGui_VimoMem_Alloc(200, &host_.pools[1]));
    // Dirties the memory first. The later request for 20 times 10 is the same 200 bytes, so stale
    // 0xFF values would show if the block were not cleared.
    memset(p, 0xFF, 200);
    QxGui_VimoMem_Free(p);
    auto* z = static_cast<uint8_t*>(QxGui_VimoMem_Calloc(20, 10, &host_.pools[1]));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(z[i], 0) << i;
    EXPECT_EQ(QxGui_VimoMem_Calloc(0, 10, &host_.pools[1]), nullptr);
    EXPECT_EQ(QxGui_VimoMem_Calloc(10, 0, &host_.pools[1]), nullptr);
}

TEST_F(VimoPools, BadPoolSetUpIsFatal) {
    // Four words are 32 aligned bytes, so each call below breaks just one rule: an index past the
    // last pool, an address off by one byte, or a null area with a nonzero size.
    uint64_t area[4];
    // The caller's file name is the one reported, with the check's line.
    EXPECT_DEATH(QxGui_VimoMem_InitPool(&host_.pools[0], &host_, 4, area, 32, "test"), QX_TEST_FATAL_AT("test", 131));
    EXPECT_DEATH(QxGui_VimoMem_InitPool(&host_.pools[0], &host_, 0, reinterpret_cast<uint8_t*>(area) + 1, 16, "test"),
                 QX_TEST_FATAL_AT("test", 131));
    EXPECT_DEATH(QxGui_VimoMem_InitPool(&host_.pools[0], &host_, 0, nullptr, 16, "test"),
                 QX_TEST_FATAL_AT("test", 131));
}

// The last 70000 bytes of the large region become pool 3 and the rest pool 2, so 1048576 bytes
// leave 978576 for pool 2. Pool 0 is given no memory and ends with an empty free list.
TEST(VimoCtx, InitSplitsTheRegionAndNeedsRoomForGlyphs) {
    tQxGuiVimoCtx host = {};
    // Set beforehand to show that initialising clears old state in the host record.
    host.glue.pointer_up = 1;
    std::vector<uint64_t> region(1 << 17);  // 1 MiB
    std::vector<uint64_t> own(512);
    QxGui_VimoCtx_Init(&host, 100, 200, 0, nullptr, 4096, own.data(), 1 << 20, region.data(), 0, 7);
    EXPECT_EQ(host.pools[2].size, (1u << 20) - 70000u);
    EXPECT_EQ(host.pools[3].size, 70000u);
    EXPECT_EQ(host.pools[3].free_list, reinterpret_cast<uint8_t*>(region.data()) + (1 << 20) - 70000);
    EXPECT_EQ(host.pools[0].free_list, nullptr);
    EXPECT_EQ(host.glyph_capacity, 100u);
    EXPECT_EQ(host.kerning_capacity, 200u);
    EXPECT_EQ(host.process_id, 7u);
    EXPECT_EQ(host.glue.pointer_up, 0);
    // One byte less than pool 3 needs, which is fatal instead of giving a smaller glyph pool.
    EXPECT_DEATH(QxGui_VimoCtx_Init(&host, 100, 200, 0, nullptr, 0, nullptr, 69999, region.data(), 0, 7),
                 QX_TEST_FATAL_AT("qx_gui_vimo_ctx.cpp", 253));
}

}  // namespace
