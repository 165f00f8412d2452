/*
 * Checks bit sets of 128 and 256 members kept in 32-bit words, where member n is bit n % 32 of
 * word n / 32. Copy forms return a new set and leave their input alone, while in-place forms
 * return a pointer to the changed set so that calls can be nested. Changes ignore numbers beyond
 * the set, membership tests read them as 0, and a search without a match gives -1. The 256 tests
 * repeat the edge cases at the larger size and cover copying by whole words.
 */
#include "qx_private/qx_util/qxutil_bitset.h"

#include <gtest/gtest.h>

namespace {

static tQxBitset128 prv_full128() { return Qxutil_Bitset128_NotCopy(Qxutil_Bitset128_Empty()); }

TEST(Bitset128, MembershipAndOutOfRangeNumbers) {
    tQxBitset128 set = Qxutil_Bitset128_Empty();
    Qxutil_Bitset128_Set(&set, 0);
    Qxutil_Bitset128_Set(&set, 31);
    Qxutil_Bitset128_Set(&set, 32);
    Qxutil_Bitset128_Set(&set, 127);
    // Members 0 and 31 are the lowest and highest bit of word 0, giving 0x80000001; member 32
    // starts word 1.
    EXPECT_EQ(set.words[0], 0x80000001u);
    EXPECT_EQ(set.words[1], 0x00000001u);
    EXPECT_EQ(set.words[3], 0x80000000u);
    EXPECT_EQ(Qxutil_Bitset128_Test(&set, 31), 1u);
    EXPECT_EQ(Qxutil_Bitset128_Test(&set, 30), 0u);
    EXPECT_EQ(Qxutil_Bitset128_Count(&set), 4u);

    // Members 200 and 128 would belong to words 6 and 4, but this set has only words 0 to 3.
    // Without a range check these calls would touch memory behind it.
    tQxBitset128 before = set;
    Qxutil_Bitset128_Set(&set, 200);
    Qxutil_Bitset128_Set(&set, 128);
    Qxutil_Bitset128_Clear(&set, 128);
    EXPECT_TRUE(Qxutil_Bitset128_Equal(&set, &before));

    // A full set exposes wrapping: if 128 were reduced to 0, the test would find a set bit and
    // return 1.
    tQxBitset128 full = prv_full128();
    EXPECT_EQ(Qxutil_Bitset128_Test(&full, 128), 0u);
    EXPECT_EQ(Qxutil_Bitset128_Test(&full, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(Qxutil_Bitset128_Count(&full), 128u);
}

TEST(Bitset128, CopyFormsLeaveTheirInputAlone) {
    tQxBitset128 a = Qxutil_Bitset128_SetCopy(Qxutil_Bitset128_Empty(), 5);
    tQxBitset128 b = Qxutil_Bitset128_SetCopy(a, 70);
    EXPECT_EQ(Qxutil_Bitset128_Count(&a), 1u);
    EXPECT_EQ(Qxutil_Bitset128_Count(&b), 2u);
    tQxBitset128 c = Qxutil_Bitset128_ClearCopy(b, 5);
    EXPECT_EQ(Qxutil_Bitset128_Test(&b, 5), 1u);
    EXPECT_EQ(Qxutil_Bitset128_Test(&c, 5), 0u);
    EXPECT_TRUE(Qxutil_Bitset128_NotEqual(&b, &c));

    // Here a is {5}, b is {5, 70} and c is {70}, so the union of a and c equals b and their
    // intersection is empty.
    tQxBitset128 u = Qxutil_Bitset128_OrCopy(a, c);
    EXPECT_TRUE(Qxutil_Bitset128_Equal(&u, &b));
    tQxBitset128 i = Qxutil_Bitset128_AndCopy(a, c);
    EXPECT_EQ(Qxutil_Bitset128_Count(&i), 0u);
}

TEST(Bitset128, InPlaceFormsChain) {
    tQxBitset128 a = Qxutil_Bitset128_Empty();
    tQxBitset128 b = Qxutil_Bitset128_Empty();
    Qxutil_Bitset128_SetRange(&a, 111, 0);
    Qxutil_Bitset128_SetRange(&b, 127, 100);
    // Each step works on what the last one left in a. 0..111 and 100..127 share 100..111, 12
    // members; adding b gives 100..127, 28 members; inverting leaves 0..99, 100 members.
    EXPECT_EQ(Qxutil_Bitset128_Count(Qxutil_Bitset128_And(&a, &b)), 12u);
    EXPECT_EQ(Qxutil_Bitset128_Count(Qxutil_Bitset128_Or(&a, &b)), 28u);
    EXPECT_EQ(Qxutil_Bitset128_Count(Qxutil_Bitset128_Not(&a)), 100u);
    EXPECT_EQ(Qxutil_Bitset128_Count(Qxutil_Bitset128_ClearAll(&a)), 0u);
}

TEST(Bitset128, FindNextTable) {
    tQxBitset128 only127 = Qxutil_Bitset128_SetCopy(Qxutil_Bitset128_Empty(), 127);
    tQxBitset128 empty = Qxutil_Bitset128_Empty();
    tQxBitset128 full = prv_full128();
    tQxBitset128 sparse = Qxutil_Bitset128_Empty();
    Qxutil_Bitset128_Set(&sparse, 3);
    Qxutil_Bitset128_Set(&sparse, 64);
    struct Case {
        const tQxBitset128* set;
        uint32_t from;
        int32_t next_set;
        int32_t next_clear;
    };
    // The start number itself counts as a candidate. In sparse, which holds 3 and 64, a search for
    // a set bit from 3 gives 3, and from 4 it crosses into word 2 and gives 64. From 128 no number
    // is left to look at, so even the empty set has no clear one.
    const Case cases[] = {
        {&only127, 127, 127, -1}, {&only127, 0, 127, 0}, {&empty, 0, -1, 0},    {&empty, 127, -1, 127},
        {&empty, 128, -1, -1},    {&full, 0, 0, -1},     {&full, 100, 100, -1}, {&sparse, 3, 3, 4},
        {&sparse, 4, 64, 4},      {&sparse, 33, 64, 33}, {&sparse, 65, -1, 65},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qxutil_Bitset128_FindNextSet(c.set, c.from), c.next_set) << c.from;
        EXPECT_EQ(Qxutil_Bitset128_FindNextClear(c.set, c.from), c.next_clear) << c.from;
    }
}

TEST(Bitset128, SetRangeTable) {
    struct Case {
        // The upper end comes first, in the argument order of SetRange; the rows below must be
        // read that way too.
        uint32_t last;
        uint32_t first;
        uint32_t count;
        int32_t lowest;
    };
    // Both ends belong to the range, so 0..111 gives 112 members and 31..31 gives one. The range
    // 120..200 keeps only 120..127, 8 members.
    const Case cases[] = {
        {111, 0, 112, 0},   {3, 5, 0, -1},  // first above last: nothing
        {200, 120, 8, 120},                 // members above 127 are skipped
        {300, 128, 0, -1},                  // first beyond the set: nothing
        {31, 31, 1, 31},
    };
    for (const Case& c : cases) {
        tQxBitset128 set = Qxutil_Bitset128_Empty();
        EXPECT_EQ(Qxutil_Bitset128_SetRange(&set, c.last, c.first), &set);
        EXPECT_EQ(Qxutil_Bitset128_Count(&set), c.count) << c.first << ".." << c.last;
        EXPECT_EQ(Qxutil_Bitset128_FindNextSet(&set, 0), c.lowest);
    }
    tQxBitset128 set = Qxutil_Bitset128_Empty();
    Qxutil_Bitset128_SetRange(&set, 111, 0);
    // Since 111 = 3 * 32 + 15, the range ends in the middle of word 3, and the search must pass
    // three full words before it finds 112.
    EXPECT_EQ(Qxutil_Bitset128_FindNextClear(&set, 0), 112);
}

TEST(Bitset256, SameRulesOverEightWords) {
    tQxBitset256 set = Qxutil_Bitset256_Empty();
    Qxutil_Bitset256_Set(&set, 255);
    Qxutil_Bitset256_Set(&set, 256);
    EXPECT_EQ(set.words[7], 0x80000000u);
    // Adding 256 had no effect, so 255 is the only member.
    EXPECT_EQ(Qxutil_Bitset256_Count(&set), 1u);
    EXPECT_EQ(Qxutil_Bitset256_FindNextSet(&set, 128), 255);
    EXPECT_EQ(Qxutil_Bitset256_FindNextClear(&set, 255), -1);
    tQxBitset256 full = Qxutil_Bitset256_NotCopy(Qxutil_Bitset256_Empty());
    EXPECT_EQ(Qxutil_Bitset256_Count(&full), 256u);
    EXPECT_EQ(Qxutil_Bitset256_Test(&full, 256), 0u);
    // 250..300 is cut at 255, which leaves 6 members.
    EXPECT_EQ(Qxutil_Bitset256_Count(Qxutil_Bitset256_SetRange(&set, 300, 250)), 6u);
}

TEST(Bitset256, CopyFirstWordsZeroesTheRest) {
    tQxBitset256 source = Qxutil_Bitset256_NotCopy(Qxutil_Bitset256_Empty());
    // The destination starts full, so a count of 96 (3 words of 32 bits) shows that the other five
    // words were zeroed and did not keep their old bits.
    tQxBitset256 destination = Qxutil_Bitset256_NotCopy(Qxutil_Bitset256_Empty());
    Qxutil_Bitset256_CopyFirstWords(&destination, &source, 3);
    EXPECT_EQ(Qxutil_Bitset256_Count(&destination), 96u);
    EXPECT_EQ(Qxutil_Bitset256_FindNextClear(&destination, 0), 96);
    EXPECT_EQ(Qxutil_Bitset256_FindNextSet(&destination, 96), -1);
    // A word count beyond the set copies the whole set and nothing more.
    Qxutil_Bitset256_CopyFirstWords(&destination, &source, 100);
    EXPECT_TRUE(Qxutil_Bitset256_Equal(&destination, &source));
    tQxBitset128 small_source = prv_full128();
    tQxBitset128 small = Qxutil_Bitset128_Empty();
    // With a word count of 0, nothing comes across from the full source.
    Qxutil_Bitset128_CopyFirstWords(&small, &small_source, 0);
    EXPECT_EQ(Qxutil_Bitset128_Count(&small), 0u);
}

}  // namespace
