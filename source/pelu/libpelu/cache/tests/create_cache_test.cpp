// The slot table: sharing, busy counts, reuse order, full-table retries,
// failed loads, invalidation, equal hashes and resets.
#include "source/pelu/libpelu/cache/create_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "source/pelu/libpelu/pelulib/pelu_hash.h"

namespace {

constexpr int32_t kUsable = PELU_CACHE_SLOT_COUNT - 1;

std::string prv_file(int32_t i) { return "/private/data/cache/f" + std::to_string(i) + ".txt"; }

std::atomic<int32_t> s_waits{0};
std::atomic<uint32_t> s_wait_ms{0};

void prv_count_wait(uint32_t ms) {
    s_waits += 1;
    s_wait_ms = ms;
}

class CacheTable : public CacheTestEnv {
protected:
    void WriteFiles(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            WriteText(prv_file(i), "content " + std::to_string(i));
        }
    }
};

}  // namespace

TEST_F(CacheTable, CreatesFiftyOneNumberedSlotsInTheGlueContext) {
    EXPECT_EQ(glueGetCacheContext(ctx_), cache_);
    EXPECT_EQ(cache_->slot_count, 51);
    EXPECT_EQ(cache_->state, PELU_CACHE_STATE_READY);
    for (int32_t i = 1; i < 51; ++i) {
        ASSERT_EQ(get_cache_file(cache_, i)->index, i);
    }
}

TEST_F(CacheTable, SlotIndexOutsideTheTableIsRefused) {
    std::string out = CapturedStdout([&] {
        EXPECT_EQ(get_cache_file(cache_, 0), nullptr);
        EXPECT_EQ(get_cache_file(cache_, 51), nullptr);
    });
    EXPECT_NE(out.find("PELU error = 9"), std::string::npos) << out;
}

TEST_F(CacheTable, SamePathSharesOneSlotAndCountsItsHolders) {
    WriteText("/private/data/cache/a.txt", "alpha");
    PELUcacheSlot* first = open_cache_file(cache_, "/private/data/cache/a.txt", 2);
    PELUcacheSlot* second = open_cache_file(cache_, "/private/data/cache/a.txt", 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->busy, 2);
    EXPECT_EQ(first->format, PELU_CACHE_FORMAT_TEXT);
    EXPECT_STREQ(reinterpret_cast<const char*>(first->data), "alpha");
    EXPECT_EQ(close_cache_file(cache_, first), 0);
    EXPECT_EQ(close_cache_file(cache_, first), 0);
    EXPECT_EQ(first->busy, 0);
    std::string out = CapturedStdout([&] { EXPECT_EQ(close_cache_file(cache_, first), 22); });
    EXPECT_NE(out.find("[close_cache_file:"), std::string::npos) << out;
}

TEST_F(CacheTable, FailedLoadIsNotRetriedUntilInvalidated) {
    const std::string path = "/private/data/cache/late.txt";
    CapturedStdout([&] { EXPECT_EQ(open_cache_file(cache_, path.c_str(), 2), nullptr); });
    WriteText(path, "here now");
    // The slot remembers the failure: the file now exists but is not read again.
    EXPECT_EQ(OpenText(path), "<none>");
    EXPECT_EQ(invalidate_cache_file(cache_, path.c_str()), 0);
    EXPECT_EQ(OpenText(path), "here now");
}

TEST_F(CacheTable, PathsWithEqualHashesLoadTheirOwnContent) {
    // h * 131 + b: "Ba" and "C" followed by the byte -34 hash alike.
    const std::string one = "/private/data/cache/Ba.txt";
    const std::string two = "/private/data/cache/C\xDE.txt";
    ASSERT_EQ(pelu_hash(one.c_str(), static_cast<int32_t>(one.size())),
              pelu_hash(two.c_str(), static_cast<int32_t>(two.size())));
    WriteText(one, "first file");
    WriteText(two, "second file");
    PELUcacheSlot* a = open_cache_file(cache_, one.c_str(), 2);
    PELUcacheSlot* b = open_cache_file(cache_, two.c_str(), 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_STREQ(reinterpret_cast<const char*>(a->data), "first file");
    EXPECT_STREQ(reinterpret_cast<const char*>(b->data), "second file");
    close_cache_file(cache_, a);
    close_cache_file(cache_, b);

    // Invalidating one of them leaves the other loaded.
    const uint32_t kept = b->version;
    invalidate_cache_file(cache_, one.c_str());
    EXPECT_EQ(a->data, nullptr);
    EXPECT_NE(b->data, nullptr);
    EXPECT_EQ(b->version, kept);
}

TEST_F(CacheTable, FullTableReplacesTheLeastRecentlyOpenedSlot) {
    WriteFiles(kUsable + 2);
    for (int32_t i = 0; i < kUsable; ++i) {
        PELUcacheSlot* slot = open_cache_file(cache_, prv_file(i).c_str(), 2);
        ASSERT_NE(slot, nullptr);
        // Slots never opened since the reset go first, lowest number first.
        ASSERT_EQ(slot->index, i + 1);
        close_cache_file(cache_, slot);
    }
    // Opening f0 again makes f1 (slot 2) the least recently opened.
    close_cache_file(cache_, open_cache_file(cache_, prv_file(0).c_str(), 2));
    PELUcacheSlot* next = open_cache_file(cache_, prv_file(kUsable).c_str(), 2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->index, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(next->data), "content 50");
    close_cache_file(cache_, next);
    // f1 is gone and f0 stayed.
    EXPECT_EQ(get_cache_file(cache_, 1)->data != nullptr, true);
    EXPECT_STREQ(reinterpret_cast<const char*>(get_cache_file(cache_, 1)->data), "content 0");

    // After a reset every slot is unopened again: slot 1 is taken first.
    EXPECT_EQ(reset_cache(cache_, 0), 0);
    PELUcacheSlot* fresh = open_cache_file(cache_, prv_file(kUsable + 1).c_str(), 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->index, 1);
    close_cache_file(cache_, fresh);
}

TEST_F(CacheTable, WithEverySlotHeldAnOpenRetriesAHundredTimesThenGivesUp) {
    WriteFiles(kUsable + 1);
    std::vector<PELUcacheSlot*> held;
    for (int32_t i = 0; i < kUsable; ++i) {
        held.push_back(open_cache_file(cache_, prv_file(i).c_str(), 2));
        ASSERT_NE(held.back(), nullptr);
    }
    s_waits = 0;
    set_cache_wait_hook(prv_count_wait);
    PELUcacheSlot* none = nullptr;
    std::string out = CapturedStdout([&] { none = open_cache_file(cache_, prv_file(kUsable).c_str(), 2); });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(s_waits.load(), 100);
    EXPECT_EQ(s_wait_ms.load(), 100u);
    EXPECT_NE(out.find("[open_cache_file:"), std::string::npos) << out;
    EXPECT_NE(out.find("PELU error = 12"), std::string::npos) << out;
    // Held slots were left as they were.
    for (PELUcacheSlot* slot : held) {
        EXPECT_EQ(slot->busy, 1);
        close_cache_file(cache_, slot);
    }
}

TEST_F(CacheTable, ResetToTheCurrentSizeChangesNothing) {
    WriteFiles(3);
    for (int32_t i = 0; i < 3; ++i) {
        close_cache_file(cache_, open_cache_file(cache_, prv_file(i).c_str(), 2));
    }
    const uint32_t version = get_cache_file(cache_, 1)->version;
    EXPECT_EQ(reset_cache(cache_, kUsable), 0);
    EXPECT_EQ(glueGetCacheContext(ctx_), cache_);
    EXPECT_EQ(cache_->slot_count, 51);
    EXPECT_EQ(get_cache_file(cache_, 1)->version, version);
    EXPECT_STREQ(reinterpret_cast<const char*>(get_cache_file(cache_, 1)->data), "content 0");
}

TEST_F(CacheTable, ResizeGrowsOrShrinksEmptiedAndRefusesWhileASlotIsHeld) {
    WriteFiles(2);
    PELUcacheSlot* held = open_cache_file(cache_, prv_file(0).c_str(), 2);
    ASSERT_NE(held, nullptr);
    set_cache_wait_hook(prv_count_wait);
    CapturedStdout([&] { EXPECT_EQ(reset_cache(cache_, 10), 22); });
    EXPECT_EQ(cache_->state, PELU_CACHE_STATE_READY);
    EXPECT_EQ(cache_->slot_count, 51);
    close_cache_file(cache_, held);

    EXPECT_EQ(reset_cache(cache_, 60), 0);
    PELUcache* grown = glueGetCacheContext(ctx_);
    ASSERT_NE(grown, nullptr);
    cache_ = grown;
    EXPECT_EQ(cache_->slot_count, 61);
    EXPECT_EQ(get_cache_file(cache_, 60)->index, 60);
    EXPECT_EQ(get_cache_file(cache_, 1)->data, nullptr);
    EXPECT_EQ(cache_->held_bytes, 0);
    EXPECT_EQ(OpenText(prv_file(1)), "content 1");

    EXPECT_EQ(reset_cache(cache_, 10), 0);
    cache_ = glueGetCacheContext(ctx_);
    ASSERT_NE(cache_, nullptr);
    EXPECT_EQ(cache_->slot_count, 11);
    CapturedStdout([&] { EXPECT_EQ(get_cache_file(cache_, 11), nullptr); });
    EXPECT_EQ(OpenText(prv_file(0)), "content 0");
}

TEST_F(CacheTable, ResetWithoutReleaseKeepsAZeroedBuffer) {
    WriteText(prv_file(0), "keep me");
    PELUcacheSlot* slot = open_cache_file(cache_, prv_file(0).c_str(), 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(reset_cache_file(slot, 0), 22) << "a held slot is never reset";
    close_cache_file(cache_, slot);
    uint8_t* buffer = slot->data;
    const int32_t capacity = slot->capacity;
    const uint32_t version = slot->version;
    EXPECT_EQ(reset_cache_file(slot, 0), 0);
    EXPECT_EQ(slot->data, buffer);
    EXPECT_EQ(slot->capacity, capacity);
    EXPECT_EQ(slot->data_size, 0);
    EXPECT_EQ(slot->version, version + 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(reset_cache_file(slot, 1), 0);
    EXPECT_EQ(slot->data, nullptr);
    EXPECT_EQ(cache_->held_bytes, 0);
}

TEST_F(CacheTable, TypeZeroOnlyFindsWhatIsAlreadyLoaded) {
    WriteText(prv_file(0), "loaded");
    WriteText(prv_file(1), "never read");
    close_cache_file(cache_, open_cache_file(cache_, prv_file(0).c_str(), 2));
    PELUcacheSlot* found = open_cache_file(cache_, prv_file(0).c_str(), 0);
    ASSERT_NE(found, nullptr);
    close_cache_file(cache_, found);
    EXPECT_EQ(open_cache_file(cache_, prv_file(1).c_str(), 0), nullptr);
}

TEST_F(CacheTable, RomTablesNeedTheirMagic) {
    PELUcacheSlot table[2] = {};
    table[0].index = 1234;
    table[0].age = 2;
    CapturedStdout([&] {
        EXPECT_EQ(set_rom_file_table(cache_, 0, table), 22);
        EXPECT_EQ(set_rom_file_table(cache_, 2, nullptr), 6);
    });
    // An installed table is searched first by hash.
    static const char kText[] = "from rom";
    table[0].index = PELU_ROM_TABLE_MAGIC;
    table[1].index = -1;
    table[1].name_hash = pelu_hash("/rom/a.txt", 10);
    table[1].data = reinterpret_cast<uint8_t*>(const_cast<char*>(kText));
    EXPECT_EQ(set_rom_file_table(cache_, 0, table), 0);
    PELUcacheSlot* entry = open_cache_file(cache_, "/rom/a.txt", 2);
    EXPECT_EQ(entry, &table[1]);
    EXPECT_EQ(close_cache_file(cache_, entry), 0);
    EXPECT_EQ(open_cache_file(cache_, "/rom/b.txt", 4), nullptr) << "type 4 looks in the ROM tables only";
    EXPECT_EQ(set_rom_file_table(cache_, 0, nullptr), 0);
}

TEST_F(CacheTable, ThreadsOpeningTheSameFilesShareSlotsAndLeaveNothingHeld) {
    constexpr int32_t kFiles = 8;
    WriteFiles(kFiles);
    std::atomic<int32_t> wrong{0};
    auto worker = [&](int32_t seed) {
        for (int32_t round = 0; round < 200; ++round) {
            const int32_t i = (seed + round) % kFiles;
            PELUcacheSlot* slot = open_cache_file(cache_, prv_file(i).c_str(), 2);
            if (slot == nullptr ||
                strcmp(reinterpret_cast<const char*>(slot->data), ("content " + std::to_string(i)).c_str()) != 0) {
                wrong += 1;
            }
            if (slot != nullptr) {
                close_cache_file(cache_, slot);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t) {
        threads.emplace_back(worker, t);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    for (int32_t i = 1; i < cache_->slot_count; ++i) {
        EXPECT_EQ(get_cache_file(cache_, i)->busy, 0) << i;
    }
}

TEST_F(CacheTable, DeleteClearsTheGlueContextsCacheSlot) {
    WriteText(prv_file(0), "x");
    close_cache_file(cache_, open_cache_file(cache_, prv_file(0).c_str(), 2));
    EXPECT_EQ(delete_cache(cache_), 0);
    EXPECT_EQ(glueGetCacheContext(ctx_), nullptr);
    EXPECT_EQ(delete_cache(nullptr), 22);
    cache_ = nullptr;
}

TEST_F(CacheTable, DeleteWaitsForAHeldSlotOnlySoLongThenGoesOn) {
    WriteText(prv_file(0), "held");
    PELUcacheSlot* held = open_cache_file(cache_, prv_file(0).c_str(), 2);
    ASSERT_NE(held, nullptr);
    // The holder keeps its content past the table's end and frees it when done.
    uint8_t* content = held->data;
    s_waits = 0;
    set_cache_wait_hook(prv_count_wait);
    std::string out = CapturedStdout([&] { EXPECT_EQ(delete_cache(cache_), 0); });
    EXPECT_EQ(s_waits.load(), 100);
    EXPECT_NE(out.find("Cannot reset cache file"), std::string::npos) << out;
    EXPECT_EQ(glueGetCacheContext(ctx_), nullptr);
    cache_ = nullptr;
    glueFreeMemory(ctx_, content);
}
