#include "qx_private/qx_util/qxutil_cache.h"

#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_util/qxutil_cache";
// Entry counts stay below this so index arithmetic never reaches the sign bit.
static constexpr uint32_t QXUTIL_CACHE_MAX_COUNT = 0x7FFFFFFFu;

// Entry records are a list node followed by the entry bytes, padded so that the
// next record's node stays pointer-aligned.
static uint32_t prv_record_size(const tQxutilCache* cache) {
    uint32_t bytes = (cache->entry_size + 7u) & ~7u;
    return static_cast<uint32_t>(sizeof(tQxutilListNode)) + bytes;
}

static uint8_t* prv_bytes(tQxutilListNode* record) {
    return reinterpret_cast<uint8_t*>(record) + sizeof(tQxutilListNode);
}

static tQxutilListNode* prv_index_get(const tQxutilCache* cache, uint32_t i) {
    return cache->block_table[i / cache->entries_per_block].pointers[i % cache->entries_per_block];
}

static void prv_index_set(tQxutilCache* cache, uint32_t i, tQxutilListNode* record) {
    cache->block_table[i / cache->entries_per_block].pointers[i % cache->entries_per_block] = record;
}

static uint32_t prv_capacity(const tQxutilCache* cache) {
    return static_cast<uint32_t>(cache->entries_per_block) * cache->blocks;
}

static eQxStatus prv_add_block(tQxutilCache* cache) {
    if (cache->blocks >= cache->max_blocks) {
        return kqx_no_resources;
    }
    uint32_t epb = cache->entries_per_block;
    uint32_t table_bytes = epb * static_cast<uint32_t>(sizeof(tQxutilListNode*));
    auto* pointers = static_cast<tQxutilListNode**>(cache->alloc_fn(cache->alloc_ctx, cache->alloc_word, table_bytes));
    if (pointers == nullptr) {
        return kqx_no_resources;
    }
    std::memset(pointers, 0, table_bytes);
    uint32_t record_size = prv_record_size(cache);
    auto* entries = static_cast<uint8_t*>(cache->alloc_fn(cache->alloc_ctx, cache->alloc_word, epb * record_size));
    if (entries == nullptr) {
        cache->free_fn(cache->alloc_ctx, pointers);
        return kqx_no_resources;
    }
    for (uint32_t i = 0; i < epb; i++) {
        auto* record = reinterpret_cast<tQxutilListNode*>(entries + i * record_size);
        Qxutil_List_NodeInit(record);
        std::memset(prv_bytes(record), 0, cache->entry_size);
        Qxutil_List_InsertHead(&cache->free_list, record);
    }
    cache->block_table[cache->blocks].pointers = pointers;
    cache->block_table[cache->blocks].entries = entries;
    cache->blocks++;
    return kqx_ok;
}

// Looks key up in the sorted index. On a miss *index is the last probe, from which
// the insertion point is at most one step forward.
static bool prv_search(const tQxutilCache* cache, const void* key, uint32_t* index) {
    if (cache->last_found < cache->count &&
        cache->compare(prv_bytes(prv_index_get(cache, cache->last_found)), key) == 0) {
        *index = cache->last_found;
        return true;
    }
    int64_t lo = 1;
    int64_t hi = cache->count;
    uint32_t probe = 0;
    while (lo <= hi) {
        int64_t mid = (lo + hi) / 2;
        probe = static_cast<uint32_t>(mid - 1);
        int32_t order = cache->compare(key, prv_bytes(prv_index_get(cache, probe)));
        if (order < 0) {
            hi = mid - 1;
        } else if (order > 0) {
            lo = mid + 1;
        } else {
            *index = probe;
            return true;
        }
    }
    *index = probe;
    return false;
}

eQxStatus Qxutil_Cache_Create(uint32_t entry_size, uint16_t entries_per_block, uint8_t max_blocks, void* alloc_ctx,
                              uint32_t alloc_word, tQxutilCacheAllocFn alloc_fn, tQxutilCacheFreeFn free_fn,
                              void* user_data, tQxutilCacheMayEvictFn may_evict, tQxutilCacheCompareFn compare,
                              tQxutilCache** out) {
    QX_CHECK_AT(alloc_fn != nullptr, kQxSource, __LINE__);
    QX_CHECK_AT(free_fn != nullptr, kQxSource, __LINE__);
    QX_CHECK_AT(alloc_ctx != nullptr, kQxSource, __LINE__);
    QX_CHECK_AT(max_blocks != 0, kQxSource, __LINE__);
    QX_CHECK_AT(entries_per_block != 0, kQxSource, __LINE__);
    QX_CHECK_AT(compare != nullptr, kQxSource, __LINE__);
    QX_CHECK_AT(out != nullptr, kQxSource, __LINE__);
    *out = nullptr;

    auto* cache = static_cast<tQxutilCache*>(alloc_fn(alloc_ctx, alloc_word, sizeof(tQxutilCache)));
    if (cache == nullptr) {
        return kqx_no_resources;
    }
    std::memset(cache, 0, sizeof *cache);
    uint32_t table_bytes = max_blocks * static_cast<uint32_t>(sizeof(tQxutilCacheBlock));
    cache->block_table = static_cast<tQxutilCacheBlock*>(alloc_fn(alloc_ctx, alloc_word, table_bytes));
    if (cache->block_table == nullptr) {
        free_fn(alloc_ctx, cache);
        return kqx_no_resources;
    }
    std::memset(cache->block_table, 0, table_bytes);
    cache->free_fn = free_fn;
    cache->alloc_fn = alloc_fn;
    cache->alloc_ctx = alloc_ctx;
    cache->alloc_word = alloc_word;
    cache->user_data = user_data;
    cache->may_evict = may_evict;
    cache->compare = compare;
    cache->entries_per_block = entries_per_block;
    cache->max_blocks = max_blocks;
    cache->entry_size = entry_size;
    cache->count = 0;
    cache->blocks = 0;
    cache->last_found = 0;
    Qxutil_List_Init(&cache->free_list, nullptr);
    Qxutil_List_Init(&cache->used_list, nullptr);
    if (prv_add_block(cache) != kqx_ok) {
        free_fn(alloc_ctx, cache->block_table);
        free_fn(alloc_ctx, cache);
        return kqx_no_resources;
    }
    *out = cache;
    return kqx_ok;
}

eQxStatus Qxutil_Cache_Evict(tQxutilCache* cache) {
    QX_CHECK_AT(cache != nullptr, kQxSource, __LINE__);
    if (cache->count == 0) {
        return kqx_not_found;
    }
    tQxutilListNode* victim = nullptr;
    for (Qxutil_List_GetLast(&cache->used_list, &victim); victim != nullptr;
         Qxutil_List_GetPrev(&cache->used_list, &victim)) {
        if (cache->may_evict == nullptr || cache->may_evict(cache->user_data, prv_bytes(victim)) != kqx_busy) {
            break;
        }
    }
    if (victim == nullptr) {
        return kqx_not_found;
    }
    Qxutil_List_Remove(victim);
    Qxutil_List_InsertHead(&cache->free_list, victim);

    uint32_t index = 0;
    bool hit = prv_search(cache, prv_bytes(victim), &index);
    QX_CHECK_AT(hit && prv_index_get(cache, index) == victim, kQxSource, __LINE__);
    std::memset(prv_bytes(victim), 0, cache->entry_size);

    if (index < cache->last_found) {
        cache->last_found--;
    } else if (index == cache->last_found) {
        cache->last_found = 0;
    }
    for (uint32_t i = index; i + 1 < cache->count; i++) {
        prv_index_set(cache, i, prv_index_get(cache, i + 1));
    }
    prv_index_set(cache, cache->count - 1, nullptr);
    cache->count--;
    return kqx_ok;
}

void* Qxutil_Cache_Insert(tQxutilCache* cache, const void* entry) {
    QX_CHECK_AT(cache != nullptr && entry != nullptr, kQxSource, __LINE__);
    if (cache->count >= prv_capacity(cache)) {
        if (prv_add_block(cache) != kqx_ok) {
            // Every block is in use: make exactly one place, or the owner has
            // pinned more entries than the cache can ever hold.
            QX_CHECK_AT(Qxutil_Cache_Evict(cache) == kqx_ok, kQxSource, __LINE__);
        }
    }
    QX_CHECK_AT(cache->count < QXUTIL_CACHE_MAX_COUNT, kQxSource, __LINE__);

    tQxutilListNode* record = nullptr;
    QX_CHECK_AT(Qxutil_List_GetLast(&cache->free_list, &record) == kqx_ok, kQxSource, __LINE__);
    Qxutil_List_Remove(record);
    Qxutil_List_InsertHead(&cache->used_list, record);
    uint8_t* bytes = prv_bytes(record);
    std::memcpy(bytes, entry, cache->entry_size);

    uint32_t at = 0;
    QX_CHECK_AT(!prv_search(cache, bytes, &at), kQxSource, __LINE__);
    while (at < cache->count && cache->compare(prv_bytes(prv_index_get(cache, at)), bytes) != 1) {
        at++;
    }
    for (uint32_t i = cache->count; i > at; i--) {
        prv_index_set(cache, i, prv_index_get(cache, i - 1));
    }
    prv_index_set(cache, at, record);
    cache->count++;
    cache->last_found = at;
    return bytes;
}

eQxStatus Qxutil_Cache_Find(tQxutilCache* cache, const void* key, void** out) {
    QX_CHECK_AT(cache != nullptr && key != nullptr && out != nullptr, kQxSource, __LINE__);
    uint32_t index = 0;
    if (!prv_search(cache, key, &index)) {
        *out = nullptr;
        return kqx_not_found;
    }
    cache->last_found = index;
    tQxutilListNode* record = prv_index_get(cache, index);
    Qxutil_List_MoveToHead(&cache->used_list, record);
    *out = prv_bytes(record);
    return kqx_ok;
}

eQxStatus Qxutil_Cache_Destroy(tQxutilCache* cache) {
    QX_CHECK_AT(cache != nullptr, kQxSource, __LINE__);
    while (Qxutil_Cache_Evict(cache) == kqx_ok) {
    }
    if (cache->count != 0) {
        return kqx_busy;
    }
    for (uint32_t b = 0; b < cache->blocks; b++) {
        cache->free_fn(cache->alloc_ctx, cache->block_table[b].pointers);
        cache->free_fn(cache->alloc_ctx, cache->block_table[b].entries);
    }
    cache->free_fn(cache->alloc_ctx, cache->block_table);
    tQxutilCacheFreeFn free_fn = cache->free_fn;
    void* ctx = cache->alloc_ctx;
    free_fn(ctx, cache);
    return kqx_ok;
}
