#pragma once
// Sets of the numbers 0..127 and 0..255: number n is bit n % 32 of word n / 32.
// Numbers beyond the range are never stored: setting or clearing them changes
// nothing and testing them gives 0. In-place forms take and return a pointer so
// calls chain; the Copy forms take and return values.
#include <cstdint>

constexpr uint32_t QXUTIL_BITSET128_WORDS = 4;
constexpr uint32_t QXUTIL_BITSET256_WORDS = 8;

struct tQxBitset128 {
    uint32_t words[QXUTIL_BITSET128_WORDS];
};

struct tQxBitset256 {
    uint32_t words[QXUTIL_BITSET256_WORDS];
};

bool Qxutil_Bitset128_Equal(const tQxBitset128* a, const tQxBitset128* b);
bool Qxutil_Bitset128_NotEqual(const tQxBitset128* a, const tQxBitset128* b);
// 1 when n is a member, else 0 (also for n > 127).
uint32_t Qxutil_Bitset128_Test(const tQxBitset128* set, uint32_t n);
tQxBitset128* Qxutil_Bitset128_ClearAll(tQxBitset128* set);
tQxBitset128 Qxutil_Bitset128_Empty();
tQxBitset128* Qxutil_Bitset128_Clear(tQxBitset128* set, uint32_t n);
tQxBitset128 Qxutil_Bitset128_ClearCopy(tQxBitset128 set, uint32_t n);
tQxBitset128* Qxutil_Bitset128_Set(tQxBitset128* set, uint32_t n);
tQxBitset128 Qxutil_Bitset128_SetCopy(tQxBitset128 set, uint32_t n);
tQxBitset128* Qxutil_Bitset128_Not(tQxBitset128* set);
tQxBitset128 Qxutil_Bitset128_NotCopy(tQxBitset128 set);
// Union into a / returned.
tQxBitset128* Qxutil_Bitset128_Or(tQxBitset128* a, const tQxBitset128* b);
tQxBitset128 Qxutil_Bitset128_OrCopy(tQxBitset128 a, tQxBitset128 b);
// Intersection into a / returned.
tQxBitset128* Qxutil_Bitset128_And(tQxBitset128* a, const tQxBitset128* b);
tQxBitset128 Qxutil_Bitset128_AndCopy(tQxBitset128 a, tQxBitset128 b);
// Smallest member >= n, or -1 when there is none or n > 127.
int32_t Qxutil_Bitset128_FindNextSet(const tQxBitset128* set, uint32_t n);
// Smallest non-member >= n, or -1 when there is none or n > 127.
int32_t Qxutil_Bitset128_FindNextClear(const tQxBitset128* set, uint32_t n);
uint32_t Qxutil_Bitset128_Count(const tQxBitset128* set);
// Adds first..last inclusive (nothing when first > last or first > 127).
tQxBitset128* Qxutil_Bitset128_SetRange(tQxBitset128* set, uint32_t last, uint32_t first);
// Copies the first n words (at most 4) and zeroes the rest of destination.
tQxBitset128* Qxutil_Bitset128_CopyFirstWords(tQxBitset128* destination, const tQxBitset128* source, uint32_t n);

bool Qxutil_Bitset256_Equal(const tQxBitset256* a, const tQxBitset256* b);
bool Qxutil_Bitset256_NotEqual(const tQxBitset256* a, const tQxBitset256* b);
uint32_t Qxutil_Bitset256_Test(const tQxBitset256* set, uint32_t n);
tQxBitset256* Qxutil_Bitset256_ClearAll(tQxBitset256* set);
tQxBitset256 Qxutil_Bitset256_Empty();
tQxBitset256* Qxutil_Bitset256_Clear(tQxBitset256* set, uint32_t n);
tQxBitset256 Qxutil_Bitset256_ClearCopy(tQxBitset256 set, uint32_t n);
tQxBitset256* Qxutil_Bitset256_Set(tQxBitset256* set, uint32_t n);
tQxBitset256 Qxutil_Bitset256_SetCopy(tQxBitset256 set, uint32_t n);
tQxBitset256* Qxutil_Bitset256_Not(tQxBitset256* set);
tQxBitset256 Qxutil_Bitset256_NotCopy(tQxBitset256 set);
tQxBitset256* Qxutil_Bitset256_Or(tQxBitset256* a, const tQxBitset256* b);
tQxBitset256 Qxutil_Bitset256_OrCopy(tQxBitset256 a, tQxBitset256 b);
tQxBitset256* Qxutil_Bitset256_And(tQxBitset256* a, const tQxBitset256* b);
tQxBitset256 Qxutil_Bitset256_AndCopy(tQxBitset256 a, tQxBitset256 b);
int32_t Qxutil_Bitset256_FindNextSet(const tQxBitset256* set, uint32_t n);
int32_t Qxutil_Bitset256_FindNextClear(const tQxBitset256* set, uint32_t n);
uint32_t Qxutil_Bitset256_Count(const tQxBitset256* set);
tQxBitset256* Qxutil_Bitset256_SetRange(tQxBitset256* set, uint32_t last, uint32_t first);
// Copies the first n words (at most 8) and zeroes the rest of destination.
tQxBitset256* Qxutil_Bitset256_CopyFirstWords(tQxBitset256* destination, const tQxBitset256* source, uint32_t n);
