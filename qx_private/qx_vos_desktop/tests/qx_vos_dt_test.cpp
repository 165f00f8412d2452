/*
 * Exercises the desktop byte and block pools through their create, allocate and release calls. A
 * release takes only the block pointer, so a block has to lead back to the pool it came from. The
 * byte pool tests read the used field directly, which pins it to the sum of the requested sizes,
 * with no overhead counted.
 */
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VosBytePool, CapacityIsEnforcedUntilBlocksAreReleased) {
    tQxVosBytePool pool;
    ASSERT_EQ(Qx_Vos_BytePoolCreate(&pool, "test pool", nullptr, 100), kqx_ok);

    void* sixty = Qx_Vos_ByteAllocate(&pool, 60);
    ASSERT_NE(sixty, nullptr);
    memset(sixty, 0xA5, 60);
    EXPECT_EQ(pool.used, 60u);
    // 60 bytes in use plus 50 makes 110, past the capacity of 100.
    EXPECT_EQ(Qx_Vos_ByteAllocate(&pool, 50), nullptr);
    EXPECT_EQ(pool.used, 60u) << "a refusal leaves the accounting alone";

    EXPECT_EQ(Qx_Vos_ByteRelease(sixty), kqx_ok);
    EXPECT_EQ(pool.used, 0u);
    void* fifty = Qx_Vos_ByteAllocate(&pool, 50);
    EXPECT_NE(fifty, nullptr);
    void* rest = Qx_Vos_ByteAllocate(&pool, 50);
    EXPECT_NE(rest, nullptr) << "exactly the capacity fits";
    EXPECT_EQ(Qx_Vos_ByteAllocate(&pool, 1), nullptr);
    Qx_Vos_ByteRelease(fifty);
    Qx_Vos_ByteRelease(rest);
    EXPECT_EQ(pool.used, 0u);
    EXPECT_EQ(Qx_Vos_ByteRelease(nullptr), kqx_ok);
}

TEST(VosBytePool, HugeRequestDoesNotWrapPastTheCapacity) {
    tQxVosBytePool pool;
    ASSERT_EQ(Qx_Vos_BytePoolCreate(&pool, "byte pool 0", nullptr, 0xFFFFFFFF), kqx_ok);
    void* block = Qx_Vos_ByteAllocate(&pool, 64);
    ASSERT_NE(block, nullptr);
    // With 64 bytes in use, a 64-bit sum wraps: UINT64_MAX gives 63, UINT64_MAX - 63 gives 0 and
    // UINT64_MAX - 15 gives 48, all of which would pass a plain used + size check. 0xFFFFFFFF does
    // not wrap there, but goes past the capacity by 64.
    const uint64_t sizes[] = {UINT64_MAX, UINT64_MAX - 63, UINT64_MAX - 15, 0xFFFFFFFFull};
    for (uint64_t size : sizes) {
        EXPECT_EQ(Qx_Vos_ByteAllocate(&pool, size), nullptr) << size;
        EXPECT_EQ(pool.used, 64u);
    }
    Qx_Vos_ByteRelease(block);
}

TEST(VosBytePool, ReleaseReturnsSizeToTheBlocksOwnPool) {
    tQxVosBytePool a, b;
    Qx_Vos_BytePoolCreate(&a, "a", nullptr, 100);
    Qx_Vos_BytePoolCreate(&b, "b", nullptr, 100);
    void* from_a = Qx_Vos_ByteAllocate(&a, 30);
    void* from_b = Qx_Vos_ByteAllocate(&b, 40);
    ASSERT_NE(from_a, nullptr);
    ASSERT_NE(from_b, nullptr);
    Qx_Vos_ByteRelease(from_b);
    EXPECT_EQ(a.used, 30u);
    EXPECT_EQ(b.used, 0u);
    Qx_Vos_ByteRelease(from_a);
    EXPECT_EQ(a.used, 0u);
}

TEST(VosBlockPool, BlocksHaveThePoolsBlockSize) {
    tQxVosBlockPool pool;
    ASSERT_EQ(Qx_Vos_BlockPoolCreate(&pool, "ChannelHandles", nullptr, 24, 2560), kqx_ok);
    // 2560 bytes would hold 106 blocks of 24, and 200 blocks need 4800.
    void* blocks[200];
    // More blocks than the pool size would hold: the desktop keeps no count.
    for (void*& block : blocks) {
        block = Qx_Vos_BlockAllocate(&pool);
        ASSERT_NE(block, nullptr);
        memset(block, 0x5A, 24);
    }
    for (void* block : blocks) {
        EXPECT_EQ(Qx_Vos_BlockRelease(block), kqx_ok);
    }
    EXPECT_EQ(Qx_Vos_BlockPoolDelete(&pool), kqx_ok);
}

}  // namespace
