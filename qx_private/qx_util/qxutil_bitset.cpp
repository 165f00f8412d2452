#include "qx_private/qx_util/qxutil_bitset.h"

// Both families share one body over their word arrays: Words is 4 or 8.
template <typename Set, uint32_t Words>
struct tPrvBitset {
    static constexpr uint32_t kBits = Words * 32;

    static bool Equal(const Set* a, const Set* b) {
        for (uint32_t i = 0; i < Words; ++i) {
            if (a->words[i] != b->words[i]) {
                return false;
            }
        }
        return true;
    }

    static uint32_t Test(const Set* set, uint32_t n) { return n < kBits ? (set->words[n / 32] >> (n % 32)) & 1u : 0u; }

    static Set* ClearAll(Set* set) {
        for (uint32_t i = 0; i < Words; ++i) {
            set->words[i] = 0;
        }
        return set;
    }

    static Set* Clear(Set* set, uint32_t n) {
        if (n < kBits) {
            set->words[n / 32] &= ~(1u << (n % 32));
        }
        return set;
    }

    static Set* Add(Set* set, uint32_t n) {
        if (n < kBits) {
            set->words[n / 32] |= 1u << (n % 32);
        }
        return set;
    }

    static Set* Not(Set* set) {
        for (uint32_t i = 0; i < Words; ++i) {
            set->words[i] = ~set->words[i];
        }
        return set;
    }

    static Set* Or(Set* a, const Set* b) {
        for (uint32_t i = 0; i < Words; ++i) {
            a->words[i] |= b->words[i];
        }
        return a;
    }

    static Set* And(Set* a, const Set* b) {
        for (uint32_t i = 0; i < Words; ++i) {
            a->words[i] &= b->words[i];
        }
        return a;
    }

    // Lowest bit >= n of the words, each first XORed with flip (all ones looks
    // for clear bits).
    static int32_t FindNext(const Set* set, uint32_t n, uint32_t flip) {
        if (n >= kBits) {
            return -1;
        }
        uint32_t word = n / 32;
        uint32_t bits = (set->words[word] ^ flip) & (~0u << (n % 32));
        while (true) {
            if (bits != 0) {
                return static_cast<int32_t>(word * 32 + static_cast<uint32_t>(__builtin_ctz(bits)));
            }
            if (++word == Words) {
                return -1;
            }
            bits = set->words[word] ^ flip;
        }
    }

    static uint32_t Count(const Set* set) {
        uint32_t count = 0;
        for (uint32_t i = 0; i < Words; ++i) {
            count += static_cast<uint32_t>(__builtin_popcount(set->words[i]));
        }
        return count;
    }

    static Set* SetRange(Set* set, uint32_t last, uint32_t first) {
        if (first >= kBits || first > last) {
            return set;
        }
        if (last >= kBits) {
            last = kBits - 1;
        }
        for (uint32_t n = first; n <= last; ++n) {
            set->words[n / 32] |= 1u << (n % 32);
        }
        return set;
    }

    static Set* CopyFirstWords(Set* destination, const Set* source, uint32_t n) {
        for (uint32_t i = 0; i < Words; ++i) {
            destination->words[i] = i < n ? source->words[i] : 0u;
        }
        return destination;
    }
};

using tPrv128 = tPrvBitset<tQxBitset128, QXUTIL_BITSET128_WORDS>;
using tPrv256 = tPrvBitset<tQxBitset256, QXUTIL_BITSET256_WORDS>;

// clang-format off
bool Qxutil_Bitset128_Equal(const tQxBitset128* a, const tQxBitset128* b) { return tPrv128::Equal(a, b); }
bool Qxutil_Bitset128_NotEqual(const tQxBitset128* a, const tQxBitset128* b) { return !tPrv128::Equal(a, b); }
uint32_t Qxutil_Bitset128_Test(const tQxBitset128* set, uint32_t n) { return tPrv128::Test(set, n); }
tQxBitset128* Qxutil_Bitset128_ClearAll(tQxBitset128* set) { return tPrv128::ClearAll(set); }
tQxBitset128 Qxutil_Bitset128_Empty() { tQxBitset128 s; return *tPrv128::ClearAll(&s); }
tQxBitset128* Qxutil_Bitset128_Clear(tQxBitset128* set, uint32_t n) { return tPrv128::Clear(set, n); }
tQxBitset128 Qxutil_Bitset128_ClearCopy(tQxBitset128 set, uint32_t n) { return *tPrv128::Clear(&set, n); }
tQxBitset128* Qxutil_Bitset128_Set(tQxBitset128* set, uint32_t n) { return tPrv128::Add(set, n); }
tQxBitset128 Qxutil_Bitset128_SetCopy(tQxBitset128 set, uint32_t n) { return *tPrv128::Add(&set, n); }
tQxBitset128* Qxutil_Bitset128_Not(tQxBitset128* set) { return tPrv128::Not(set); }
tQxBitset128 Qxutil_Bitset128_NotCopy(tQxBitset128 set) { return *tPrv128::Not(&set); }
tQxBitset128* Qxutil_Bitset128_Or(tQxBitset128* a, const tQxBitset128* b) { return tPrv128::Or(a, b); }
tQxBitset128 Qxutil_Bitset128_OrCopy(tQxBitset128 a, tQxBitset128 b) { return *tPrv128::Or(&a, &b); }
tQxBitset128* Qxutil_Bitset128_And(tQxBitset128* a, const tQxBitset128* b) { return tPrv128::And(a, b); }
tQxBitset128 Qxutil_Bitset128_AndCopy(tQxBitset128 a, tQxBitset128 b) { return *tPrv128::And(&a, &b); }
int32_t Qxutil_Bitset128_FindNextSet(const tQxBitset128* set, uint32_t n) { return tPrv128::FindNext(set, n, 0u); }
int32_t Qxutil_Bitset128_FindNextClear(const tQxBitset128* set, uint32_t n) { return tPrv128::FindNext(set, n, ~0u); }
uint32_t Qxutil_Bitset128_Count(const tQxBitset128* set) { return tPrv128::Count(set); }
tQxBitset128* Qxutil_Bitset128_SetRange(tQxBitset128* set, uint32_t last, uint32_t first) { return tPrv128::SetRange(set, last, first); }
tQxBitset128* Qxutil_Bitset128_CopyFirstWords(tQxBitset128* destination, const tQxBitset128* source, uint32_t n) { return tPrv128::CopyFirstWords(destination, source, n); }

bool Qxutil_Bitset256_Equal(const tQxBitset256* a, const tQxBitset256* b) { return tPrv256::Equal(a, b); }
bool Qxutil_Bitset256_NotEqual(const tQxBitset256* a, const tQxBitset256* b) { return !tPrv256::Equal(a, b); }
uint32_t Qxutil_Bitset256_Test(const tQxBitset256* set, uint32_t n) { return tPrv256::Test(set, n); }
tQxBitset256* Qxutil_Bitset256_ClearAll(tQxBitset256* set) { return tPrv256::ClearAll(set); }
tQxBitset256 Qxutil_Bitset256_Empty() { tQxBitset256 s; return *tPrv256::ClearAll(&s); }
tQxBitset256* Qxutil_Bitset256_Clear(tQxBitset256* set, uint32_t n) { return tPrv256::Clear(set, n); }
tQxBitset256 Qxutil_Bitset256_ClearCopy(tQxBitset256 set, uint32_t n) { return *tPrv256::Clear(&set, n); }
tQxBitset256* Qxutil_Bitset256_Set(tQxBitset256* set, uint32_t n) { return tPrv256::Add(set, n); }
tQxBitset256 Qxutil_Bitset256_SetCopy(tQxBitset256 set, uint32_t n) { return *tPrv256::Add(&set, n); }
tQxBitset256* Qxutil_Bitset256_Not(tQxBitset256* set) { return tPrv256::Not(set); }
tQxBitset256 Qxutil_Bitset256_NotCopy(tQxBitset256 set) { return *tPrv256::Not(&set); }
tQxBitset256* Qxutil_Bitset256_Or(tQxBitset256* a, const tQxBitset256* b) { return tPrv256::Or(a, b); }
tQxBitset256 Qxutil_Bitset256_OrCopy(tQxBitset256 a, tQxBitset256 b) { return *tPrv256::Or(&a, &b); }
tQxBitset256* Qxutil_Bitset256_And(tQxBitset256* a, const tQxBitset256* b) { return tPrv256::And(a, b); }
tQxBitset256 Qxutil_Bitset256_AndCopy(tQxBitset256 a, tQxBitset256 b) { return *tPrv256::And(&a, &b); }
int32_t Qxutil_Bitset256_FindNextSet(const tQxBitset256* set, uint32_t n) { return tPrv256::FindNext(set, n, 0u); }
int32_t Qxutil_Bitset256_FindNextClear(const tQxBitset256* set, uint32_t n) { return tPrv256::FindNext(set, n, ~0u); }
uint32_t Qxutil_Bitset256_Count(const tQxBitset256* set) { return tPrv256::Count(set); }
tQxBitset256* Qxutil_Bitset256_SetRange(tQxBitset256* set, uint32_t last, uint32_t first) { return tPrv256::SetRange(set, last, first); }
tQxBitset256* Qxutil_Bitset256_CopyFirstWords(tQxBitset256* destination, const tQxBitset256* source, uint32_t n) { return tPrv256::CopyFirstWords(destination, source, n); }
// clang-format on
