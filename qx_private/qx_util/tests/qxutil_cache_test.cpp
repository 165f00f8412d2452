/*
 * Exercises a cache of fixed-size entries that keeps a sorted index for lookup and a use order for
 * eviction. The fixture builds a cache over a counting allocator, an owner callback that refuses
 * to release pinned keys, and a comparator that counts its calls. Tests insert and find through
 * small helpers, and some read the index tables directly to check what the lookups cannot show.
 * Teardown unpins, destroys the cache and expects the allocator to hold no live block, so the
 * fixture tests double as leak checks.
 */
#include "qx_private/qx_util/qxutil_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

struct tEntry {
    uint32_t key;
    uint32_t value;
};

// Counts live blocks and can refuse the n-th allocation.
struct tAllocator {
    // Maps each handed-out block to its size. An entry leaves the map when its block is freed, so
    // whatever remains at the end has leaked.
    std::map<void*, uint32_t> live;
    int calls = 0;
    // The call counter starts at 0 and only goes up, so -1 never matches and no allocation is
    // refused.
    int fail_at = -1;  // 0-based call index that returns null
};

void* prv_alloc(void* ctx, uint32_t word, uint32_t size) {
    auto* a = static_cast<tAllocator*>(ctx);
    // The word given to create has to arrive here unchanged on each allocation.
    EXPECT_EQ(word, 0x5Au);
    // The counter advances on the refused call too, so exactly one call fails and later ones would
    // succeed again.
    if (a->calls++ == a->fail_at) {
        return nullptr;
    }
    void* p = std::malloc(size);
    std::memset(p, 0xEE, size);  // the cache must zero what it relies on
    a->live[p] = size;
    return p;
}

void prv_free(void* ctx, void* block) {
    auto* a = static_cast<tAllocator*>(ctx);
    // Erase returns the number of entries removed. A second free of the same block, or a pointer
    // from elsewhere, gives 0 and fails here.
    EXPECT_EQ(a->live.erase(block), 1u) << "freed a block that was not allocated";
    std::free(block);
}

// Global because the comparator receives no context pointer. A test that measures lookups resets
// it just before the find.
int g_compares = 0;

int32_t prv_compare(const void* a, const void* b) {
    g_compares++;
    uint32_t ka = static_cast<const tEntry*>(a)->key;
    uint32_t kb = static_cast<const tEntry*>(b)->key;
    // Compares instead of subtracting: the keys are unsigned 32-bit, and a difference such as
    // 0xFFFFFFFF - 0 would turn into -1 as an int32_t and reverse the order.
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

// user_data: the set of keys the owner refuses to let go.
eQxStatus prv_may_evict(void* user, void* entry) {
    auto* pinned = static_cast<std::set<uint32_t>*>(user);
    return pinned->count(static_cast<tEntry*>(entry)->key) ? kqx_busy : kqx_ok;
}

class Cache : public ::testing::Test {
protected:
    // A failed ASSERT only leaves this helper, not the test that called it. The capacity is
    // per_block * max_blocks, so make(3, 1) holds three entries before an insert has to evict.
    void make(uint16_t per_block, uint8_t max_blocks) {
        ASSERT_EQ(Qxutil_Cache_Create(sizeof(tEntry), per_block, max_blocks, &alloc_, 0x5A, prv_alloc, prv_free,
                                      &pinned_, prv_may_evict, prv_compare, &cache_),
                  kqx_ok);
        ASSERT_NE(cache_, nullptr);
    }
    // The pins go first because destroy answers busy while the owner refuses an entry. Tests that
    // never call make have a null cache and only get the leak check.
    void TearDown() override {
        if (cache_ != nullptr) {
            pinned_.clear();
            EXPECT_EQ(Qxutil_Cache_Destroy(cache_), kqx_ok);
        }
        EXPECT_TRUE(alloc_.live.empty()) << alloc_.live.size() << " blocks leaked";
    }
    // The value is derived from the key so that a test can check the payload as well. The source
    // entry is a local, so the returned pointer has to refer to the cache's own copy.
    tEntry* insert(uint32_t key) {
        tEntry e{key, key * 10};
        return static_cast<tEntry*>(Qxutil_Cache_Insert(cache_, &e));
    }
    tEntry* find(uint32_t key) {
        // The value can stay 0 because the comparator reads only the key.
        tEntry k{key, 0};
        // Starts out non-null so that a miss passes the check below only if the cache itself
        // writes null.
        void* out = reinterpret_cast<void*>(1);
        eQxStatus s = Qxutil_Cache_Find(cache_, &k, &out);
        EXPECT_EQ(s == kqx_ok, out != nullptr);
        return static_cast<tEntry*>(out);
    }
    // The sorted index read straight from the block tables, in index order.
    std::vector<uint32_t> index_keys() {
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < cache_->count; i++) {
            // Splits a flat index into table and slot. With 3 entries per block, index 7 is slot 1
            // of table 2.
            tQxutilListNode* record =
                cache_->block_table[i / cache_->entries_per_block].pointers[i % cache_->entries_per_block];
            // The entry sits directly behind its list node, so stepping one node past the record
            // reaches it. Reading here rather than through find leaves the use order alone.
            keys.push_back(reinterpret_cast<tEntry*>(record + 1)->key);
        }
        return keys;
    }
    tAllocator alloc_;
    std::set<uint32_t> pinned_;
    tQxutilCache* cache_ = nullptr;
};

}  // namespace

// Refuses each of the first four allocations in turn. With fail_at 2, two blocks are already live
// when create fails, and it has to give both back before it returns.
TEST_F(Cache, CreateOutOfMemoryLeavesNothingAllocated) {
    // Record, block table, first pointer table, first entry area.
    for (int fail_at = 0; fail_at < 4; fail_at++) {
        tAllocator a;
        a.fail_at = fail_at;
        // A non-null start value shows that a failed create clears the output pointer.
        tQxutilCache* c = reinterpret_cast<tQxutilCache*>(1);
        EXPECT_EQ(
            Qxutil_Cache_Create(sizeof(tEntry), 4, 2, &a, 0x5A, prv_alloc, prv_free, nullptr, nullptr, prv_compare, &c),
            kqx_no_resources)
            << fail_at;
        EXPECT_EQ(c, nullptr);
        EXPECT_TRUE(a.live.empty()) << "fail at " << fail_at;
    }
}

// Each call breaks one argument: the allocate function, the free function, the allocator context,
// the block limit, then the entries per block. The death macro runs the statement in a child
// process, so the test itself carries on.
TEST(CacheDeath, CreateMisuseIsFatal) {
    tAllocator a;
    tQxutilCache* c = nullptr;
    EXPECT_DEATH(Qxutil_Cache_Create(8, 4, 2, &a, 0, nullptr, prv_free, nullptr, nullptr, prv_compare, &c),
                 "qxutil_cache");
    EXPECT_DEATH(Qxutil_Cache_Create(8, 4, 2, &a, 0, prv_alloc, nullptr, nullptr, nullptr, prv_compare, &c),
                 "qxutil_cache");
    EXPECT_DEATH(Qxutil_Cache_Create(8, 4, 2, nullptr, 0, prv_alloc, prv_free, nullptr, nullptr, prv_compare, &c),
                 "qxutil_cache");
    EXPECT_DEATH(Qxutil_Cache_Create(8, 4, 0, &a, 0, prv_alloc, prv_free, nullptr, nullptr, prv_compare, &c),
                 "qxutil_cache");
    EXPECT_DEATH(Qxutil_Cache_Create(8, 0, 2, &a, 0, prv_alloc, prv_free, nullptr, nullptr, prv_compare, &c),
                 "qxutil_cache");
}

// Five keys at four per block spill into a second block, and they arrive unsorted. The misses
// cover a gap between keys (35), a key below the smallest (5) and one above the largest (99).
TEST_F(Cache, InsertedEntriesAreFoundAndMissesAreNull) {
    make(4, 2);
    for (uint32_t key : {50u, 10u, 40u, 20u, 30u}) {
        tEntry* stored = insert(key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->value, key * 10);
    }
    for (uint32_t key : {10u, 20u, 30u, 40u, 50u}) {
        tEntry* hit = find(key);
        ASSERT_NE(hit, nullptr) << key;
        EXPECT_EQ(hit->key, key);
    }
    EXPECT_EQ(find(35), nullptr);
    EXPECT_EQ(find(5), nullptr);
    EXPECT_EQ(find(99), nullptr);
}

TEST_F(Cache, IndexStaysSortedAcrossBlockBoundaries) {
    make(3, 4);
    // Twelve keys fill four blocks of three exactly, so nothing is evicted while the index is
    // built.
    const uint32_t keys[] = {7, 3, 11, 1, 9, 5, 12, 2, 8, 10, 4, 6};
    for (uint32_t k : keys) {
        insert(k);
    }
    EXPECT_EQ(cache_->blocks, 4);
    std::vector<uint32_t> sorted(std::begin(keys), std::end(keys));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(index_keys(), sorted);
    // Evictions shift the index back down across the same boundaries.
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(Qxutil_Cache_Evict(cache_), kqx_ok);
    }
    std::vector<uint32_t> left = {5, 12, 2, 8, 10, 4, 6};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(index_keys(), left);
}

// 100 is the largest key, so each smaller key lands in front of it in the index. One plus seven
// entries fill the 2 * 4 places exactly; another insert would evict 100, the oldest entry.
TEST_F(Cache, StoredCopyStaysPutWhileOthersMove) {
    make(2, 4);
    tEntry* stored = insert(100);
    for (uint32_t k = 1; k <= 7; k++) {
        insert(k);  // every insert shifts 100's index slot
    }
    EXPECT_EQ(find(100), stored);
    EXPECT_EQ(stored->value, 1000u);
}

// Oldest first, the order goes 1,2,3, then 2,3,1 after find(1). Inserting 4 drops 2 and leaves
// 3,1,4; find(3) makes it 1,4,3, so inserting 5 drops 1. The missed find(2) changes nothing.
TEST_F(Cache, LruOrderFollowsLookups) {
    make(3, 1);
    insert(1);
    insert(2);
    insert(3);
    ASSERT_NE(find(1), nullptr);  // 2 is now the oldest
    insert(4);
    EXPECT_EQ(find(2), nullptr);
    ASSERT_NE(find(3), nullptr);  // 1 is now the oldest
    insert(5);
    EXPECT_EQ(find(1), nullptr);
    EXPECT_NE(find(3), nullptr);
    EXPECT_NE(find(4), nullptr);
    EXPECT_NE(find(5), nullptr);
    EXPECT_EQ(cache_->count, 3u);
}

TEST_F(Cache, RefusedEntriesAreSkipped) {
    make(3, 1);
    insert(1);
    insert(2);
    insert(3);
    pinned_ = {1, 2};
    insert(4);  // full: the least recently used entry the owner lets go is 3
    EXPECT_EQ(cache_->count, 3u);
    EXPECT_EQ(find(3), nullptr);
    EXPECT_NE(find(1), nullptr);
    EXPECT_NE(find(2), nullptr);
    // The three remaining keys are now pinned, so eviction walks past them and reports not found
    // without removing anything.
    pinned_ = {1, 2, 4};
    EXPECT_EQ(Qxutil_Cache_Evict(cache_), kqx_not_found);
    EXPECT_EQ(cache_->count, 3u);
}

// An insert into a full cache needs a victim, and with both entries pinned there is none. The
// insert runs in a child process, so the parent's cache still holds 1 and 2 for teardown.
TEST_F(Cache, InsertWhenEveryEntryRefusesIsFatal) {
    make(2, 1);
    insert(1);
    insert(2);
    pinned_ = {1, 2};
    EXPECT_DEATH(insert(3), "Calling QX_Assert_Fatal:\r\n  file: qx_private/qx_util/qxutil_cache");
}

// Two of the four places are free, so it is the repeated key that ends the process and not a lack
// of room.
TEST_F(Cache, DuplicateKeyIsFatal) {
    make(4, 1);
    insert(1);
    insert(2);
    EXPECT_DEATH(insert(1), "qxutil_cache");
}

// last_found is a position in the sorted index, not a pointer. Evicting 10 from index 0 shifts 30
// from position 2 to 1, and the stored position has to follow or it would no longer name the entry
// that was found.
TEST_F(Cache, EvictBeforeLastFoundKeepsItsEntry) {
    make(8, 1);
    insert(10);
    insert(20);
    insert(30);
    ASSERT_NE(find(30), nullptr);
    ASSERT_EQ(cache_->last_found, 2u);
    ASSERT_EQ(Qxutil_Cache_Evict(cache_), kqx_ok);  // 10, at index 0
    EXPECT_EQ(cache_->last_found, 1u);
    EXPECT_EQ(index_keys()[cache_->last_found], 30u);
}

TEST_F(Cache, RepeatedLookupTakesTheShortcut) {
    make(16, 1);
    for (uint32_t k = 1; k <= 15; k++) {
        insert(k * 2);
    }
    insert(17);
    // Reset here because the inserts above call the comparator too. One compare has to be enough
    // right after the insert, and again after a hit.
    g_compares = 0;
    ASSERT_NE(find(17), nullptr);  // the entry just inserted
    EXPECT_EQ(g_compares, 1);
    g_compares = 0;
    ASSERT_NE(find(17), nullptr);
    EXPECT_EQ(g_compares, 1);
}

TEST_F(Cache, EvictOnEmptyCacheFindsNothing) {
    make(2, 1);
    // An empty cache gives the same status as one whose entries are all refused, so callers cannot
    // tell the two apart by status.
    EXPECT_EQ(Qxutil_Cache_Evict(cache_), kqx_not_found);
}

// Destroy releases 1 and 3 but not the pinned 2, then returns busy. The cache survives with that
// single entry and has to keep serving finds and inserts until a later destroy succeeds.
TEST_F(Cache, DestroyWithRefusedEntryKeepsItUsable) {
    make(2, 2);
    insert(1);
    insert(2);
    insert(3);
    pinned_ = {2};
    EXPECT_EQ(Qxutil_Cache_Destroy(cache_), kqx_busy);
    EXPECT_EQ(cache_->count, 1u);
    EXPECT_NE(find(2), nullptr);
    EXPECT_EQ(find(1), nullptr);
    EXPECT_NE(insert(4), nullptr);
    // TearDown unpins and destroys, checking every block came back.
}
