/*
 * Hands out blocks from fixed memory areas and takes them back. A block's header names its pool
 * and full size, and the word just ahead of the caller's pointer leads to that header, which is
 * how free and realloc find both. Free spans carry their own list node. Spans given back go
 * through prv_release, which merges neighbours, while prv_count_used keeps the host's counters in
 * whole block sizes. No lock is taken here, so callers must keep calls on one host's pools apart.
 */
#include "qx_private/qx_gui/qx_gui_vimo_mem.h"

#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_gui_vimo_mem.cpp";

namespace {

struct tFreeBlock {
    tFreeBlock* next;
    uint64_t size;
};

// size is the whole block with its header and any uncut rest, not the bytes asked for.
struct tBlockHeader {
    tQxGuiVimoPool* pool;
    uint64_t size;
};

// Adds the header and rounds up to 8: 10 bytes need 48.
uint32_t prv_need(uint32_t size) { return (size + QX_GUI_VIMO_MEM_HEADER + 7u) & ~7u; }

// Writes the header of a block and returns the caller's pointer.
void* prv_mark(uint8_t* block, tQxGuiVimoPool* pool, uint64_t size) {
    auto* header = reinterpret_cast<tBlockHeader*>(block);
    header->pool = pool;
    header->size = size;
    uint8_t* after = block + sizeof(tBlockHeader);
    // An area needs only 4-byte alignment, so there are two layouts. With the guard, the caller's
    // bytes start at offset 32; without it, the word holds the block's address and they start at
    // 24. The 32 bytes of prv_need cover both.
    if (reinterpret_cast<uintptr_t>(after) % 8 == 0) {
        const uint64_t guard = QX_GUI_VIMO_MEM_GUARD;
        memcpy(after, &guard, sizeof(guard));
        uint8_t* back = after;
        memcpy(after + 8, &back, sizeof(back));
        return after + 16;
    }
    memcpy(after, &block, sizeof(block));
    return after + 8;
}

// The header a caller's pointer belongs to: the word before it leads there.
tBlockHeader* prv_header(void* pointer) {
    uint8_t* word = nullptr;
    memcpy(&word, static_cast<uint8_t*>(pointer) - sizeof(word), sizeof(word));
    if (word == nullptr) {
        return nullptr;
    }
    uint64_t guard = 0;
    memcpy(&guard, word, sizeof(guard));
    // In the layout without a guard, word is the block itself and the pointer lies 24 past it, so
    // the distance of 16 tells the layouts apart even if the first word equals the guard.
    if (guard == QX_GUI_VIMO_MEM_GUARD && word + 16 == pointer) {
        return reinterpret_cast<tBlockHeader*>(word - sizeof(tBlockHeader));
    }
    return reinterpret_cast<tBlockHeader*>(word);
}

int32_t prv_index(const tQxGuiVimoPool* pool) { return pool->index; }

void prv_count_used(tQxGuiVimoPool* pool, int64_t delta) {
    tQxGuiVimoCtx* host = pool->owner;
    const int32_t i = prv_index(pool);
    host->pool_used[i] = static_cast<uint32_t>(static_cast<int64_t>(host->pool_used[i]) + delta);
    if (host->pool_used[i] > host->pool_peak[i]) {
        host->pool_peak[i] = host->pool_used[i];
    }
}

// Unlinks the free block whose start or end matches, if any.
tFreeBlock* prv_take_adjacent(tQxGuiVimoPool* pool, uint8_t* start, uint8_t* end) {
    // link is the address of the pointer that leads to f, so the head and a middle node unlink
    // alike.
    auto** link = reinterpret_cast<tFreeBlock**>(&pool->free_list);
    for (tFreeBlock* f = *link; f != nullptr; link = &f->next, f = f->next) {
        uint8_t* fs = reinterpret_cast<uint8_t*>(f);
        if ((start != nullptr && fs + f->size == start) || (end != nullptr && fs == end)) {
            *link = f->next;
            return f;
        }
    }
    return nullptr;
}

// Returns a span to the pool's free list, merged with its free neighbours.
void prv_release(tQxGuiVimoPool* pool, uint8_t* start, uint64_t size) {
    for (;;) {
        tFreeBlock* before = prv_take_adjacent(pool, start, nullptr);
        if (before == nullptr) {
            break;
        }
        start = reinterpret_cast<uint8_t*>(before);
        size += before->size;
    }
    for (;;) {
        tFreeBlock* after = prv_take_adjacent(pool, nullptr, start + size);
        if (after == nullptr) {
            break;
        }
        size += after->size;
    }
    // The span goes to the head, so the list is not in address order and prv_take_adjacent has to
    // search it.
    auto* block = reinterpret_cast<tFreeBlock*>(start);
    block->size = size;
    block->next = static_cast<tFreeBlock*>(pool->free_list);
    pool->free_list = block;
}

void* prv_alloc_from(tQxGuiVimoPool* pool, uint32_t need) {
    auto** link = reinterpret_cast<tFreeBlock**>(&pool->free_list);
    for (tFreeBlock* f = *link; f != nullptr; link = &f->next, f = f->next) {
        if (f->size < need) {
            continue;
        }
        uint8_t* start = reinterpret_cast<uint8_t*>(f);
        uint64_t size = f->size;
        // For a need of 48, a span of 104 is cut and leaves 56; a span of 88 would leave 40 and is
        // handed out whole, with 88 in its header.
        if (size - need > QX_GUI_VIMO_MEM_MIN_SPLIT) {
            auto* rest = reinterpret_cast<tFreeBlock*>(start + need);
            rest->next = f->next;
            rest->size = size - need;
            *link = rest;
            size = need;
        } else {
            *link = f->next;
        }
        prv_count_used(pool, static_cast<int64_t>(size));
        // Must come last: the header overwrites the list node, whose next and size were read
        // above.
        return prv_mark(start, pool, size);
    }
    return nullptr;
}

}  // namespace

void QxGui_VimoMem_InitPool(tQxGuiVimoPool* pool, tQxGuiVimoCtx* host, int32_t index, void* area, uint32_t size,
                            const char* file) {
    if (pool == nullptr || index < 0 || index >= static_cast<int32_t>(QX_GUI_VIMO_POOLS) ||
        reinterpret_cast<uintptr_t>(area) % 4 != 0 || (area == nullptr && size != 0)) {
        QX_Assert_Fatal(file != nullptr ? file : kQxSource, __LINE__, "QxGui_VimoMem_InitPool");
    }
    pool->index = static_cast<int8_t>(index);
    pool->owner = host;
    pool->size = size;
    pool->free_list = nullptr;
    // An area too small for a list node gives a pool with nothing free.
    if (area != nullptr && size >= sizeof(tFreeBlock)) {
        auto* block = static_cast<tFreeBlock*>(area);
        block->next = nullptr;
        block->size = size;
        pool->free_list = block;
    }
    if (host != nullptr) {
        host->pool_used[index] = 0;
        host->pool_peak[index] = 0;
    }
}

void* QxGui_VimoMem_Alloc(uint32_t size, tQxGuiVimoPool* pool) {
    if (size == 0 || pool == nullptr) {
        return nullptr;
    }
    const uint32_t need = prv_need(size);
    void* p = prv_alloc_from(pool, need);
    const int32_t index = prv_index(pool);
    // The header records the pool that served the block, not the one asked for, so a spilled block
    // goes back to the right list and counter.
    if (p == nullptr && index < 2 && pool->owner != nullptr) {
        for (int32_t next = index + 1; next <= 2 && p == nullptr; ++next) {
            p = prv_alloc_from(&pool->owner->pools[next], need);
        }
    }
    return p;
}

void QxGui_VimoMem_Free(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    tBlockHeader* header = prv_header(pointer);
    if (header == nullptr || header->pool == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "QxGui_VimoMem_Free");
    }
    tQxGuiVimoPool* pool = header->pool;
    const int32_t index = prv_index(pool);
    if (index < 0 || index >= static_cast<int32_t>(QX_GUI_VIMO_POOLS) || pool->owner == nullptr ||
        pool->owner->pool_used[index] < header->size) {
        QX_Assert_Fatal(kQxSource, __LINE__, "QxGui_VimoMem_Free");
    }
    // Read before the release, which writes a list node over the header.
    const uint64_t size = header->size;
    prv_count_used(pool, -static_cast<int64_t>(size));
    prv_release(pool, reinterpret_cast<uint8_t*>(header), size);
}

// Tries to shrink in place, then to grow into the free span behind, then to move. pool counts only
// for a null pointer or a move.
void* QxGui_VimoMem_Realloc(void* pointer, uint32_t size, tQxGuiVimoPool* pool) {
    if (pointer == nullptr) {
        return QxGui_VimoMem_Alloc(size, pool);
    }
    // Size 0 does not free the block; it keeps the 40 bytes that sizes 1 to 8 need.
    const uint32_t need = size < 9 ? 40u : prv_need(size);
    tBlockHeader* header = prv_header(pointer);
    if (header == nullptr || header->pool == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "QxGui_VimoMem_Realloc");
    }
    tQxGuiVimoPool* own = header->pool;
    uint8_t* start = reinterpret_cast<uint8_t*>(header);
    const uint64_t have = header->size;
    if (have >= need) {
        if (have - need <= 32) {
            return pointer;
        }
        header->size = need;
        prv_count_used(own, -static_cast<int64_t>(have - need));
        prv_release(own, start + need, have - need);
        return pointer;
    }
    tFreeBlock* after = prv_take_adjacent(own, nullptr, start + have);
    if (after != nullptr) {
        if (have + after->size >= need) {
            uint64_t total = have + after->size;
            uint64_t grown = total;
            // A block of 48 with 96 free behind it and a need of 64 grows to 64 and gives 80 back.
            if (total - need > QX_GUI_VIMO_MEM_MIN_SPLIT) {
                grown = need;
                prv_release(own, start + need, total - need);
            }
            header->size = grown;
            prv_count_used(own, static_cast<int64_t>(grown - have));
            return pointer;
        }
        // The search unlinked the span, so one that is too small must go back.
        prv_release(own, reinterpret_cast<uint8_t*>(after), after->size);
    }
    void* block = QxGui_VimoMem_Alloc(size, pool != nullptr ? pool : own);
    // On failure the old block stays valid and still belongs to the caller.
    if (block == nullptr) {
        ASSERT_Log(2, reinterpret_cast<uintptr_t>(&QxGui_VimoMem_Realloc), kQxSource, 529, "QxGui_VimoMem_Realloc",
                   "(NULL != block)");
        return nullptr;
    }
    // The bytes the old block can hold behind the pointer: 104 with an offset of 32 leaves 72.
    const uint64_t payload = have - (static_cast<uint8_t*>(pointer) - start);
    memcpy(block, pointer, payload < size ? payload : size);
    QxGui_VimoMem_Free(pointer);
    return block;
}

void* QxGui_VimoMem_Calloc(uint32_t count, uint32_t size, tQxGuiVimoPool* pool) {
    if (pool == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "QxGui_VimoMem_Calloc");
    }
    if (count == 0 || size == 0) {
        return nullptr;
    }
    const uint64_t total = static_cast<uint64_t>(count) * size;
    // Leaves room for the header and rounding that prv_need adds in 32 bits.
    if (total > 0xFFFFFFFFull - 64) {
        return nullptr;
    }
    void* p = QxGui_VimoMem_Alloc(static_cast<uint32_t>(total), pool);
    if (p != nullptr) {
        memset(p, 0, total);
    }
    return p;
}
