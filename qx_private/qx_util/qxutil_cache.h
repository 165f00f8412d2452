#pragma once
// A block cache of fixed-size entries kept sorted by the owner's compare callback
// (binary search), evicting the least recently used entry the owner lets go. All
// memory comes in whole blocks from the owner's allocator callbacks. No lock: the
// owner serialises every call.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_util/qxutil_list.h"

typedef void (*tQxutilCacheFreeFn)(void* alloc_ctx, void* block);
typedef void* (*tQxutilCacheAllocFn)(void* alloc_ctx, uint32_t alloc_word, uint32_t size);
// kqx_busy keeps the entry; anything else lets it go.
typedef eQxStatus (*tQxutilCacheMayEvictFn)(void* user_data, void* entry);
// -1 when a < b, 0 when equal, 1 when a > b: defines both the key and the order.
typedef int32_t (*tQxutilCacheCompareFn)(const void* a, const void* b);

// One block: a table of entries_per_block index pointers and the entry records.
struct tQxutilCacheBlock {
    tQxutilListNode** pointers;
    uint8_t* entries;
};

struct tQxutilCache {
    tQxutilCacheFreeFn free_fn;
    tQxutilCacheAllocFn alloc_fn;
    void* alloc_ctx;
    uint32_t alloc_word;
    void* user_data;
    tQxutilCacheMayEvictFn may_evict;  // optional
    tQxutilCacheCompareFn compare;
    uint16_t entries_per_block;
    uint8_t max_blocks;
    uint8_t blocks;
    uint32_t entry_size;
    uint32_t count;
    tQxutilList free_list;
    tQxutilList used_list;  // most recently used first
    uint32_t last_found;
    tQxutilCacheBlock* block_table;  // max_blocks rows
};

// kqx_no_resources (and a null *out) when memory runs out; missing callbacks, a
// null allocator context or a zero size end the process.
eQxStatus Qxutil_Cache_Create(uint32_t entry_size, uint16_t entries_per_block, uint8_t max_blocks, void* alloc_ctx,
                              uint32_t alloc_word, tQxutilCacheAllocFn alloc_fn, tQxutilCacheFreeFn free_fn,
                              void* user_data, tQxutilCacheMayEvictFn may_evict, tQxutilCacheCompareFn compare,
                              tQxutilCache** out);
// Copies entry_size bytes in; the returned copy stays put until it is evicted. A key
// that is already stored ends the process.
void* Qxutil_Cache_Insert(tQxutilCache* cache, const void* entry);
// kqx_not_found and a null *out when the key is not stored; a hit becomes most recent.
eQxStatus Qxutil_Cache_Find(tQxutilCache* cache, const void* key, void** out);
// Evicts the least recently used entry the owner lets go; kqx_not_found when none.
eQxStatus Qxutil_Cache_Evict(tQxutilCache* cache);
// Evicts everything and frees all memory; kqx_busy (cache still usable, holding the
// refused entries) when some entry refuses.
eQxStatus Qxutil_Cache_Destroy(tQxutilCache* cache);
