/*
 * Starts the message queue table and serves the pool calls from malloc and free. Block pools only
 * remember a size, so their blocks carry no link back to the pool. Byte-pool blocks have a header
 * in front that lets a release find the pool and lower its used count, so the pool struct must
 * outlive its blocks.
 */
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

#include <cstdlib>

#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

static constexpr char kQxSource[] = "qx_private/qx_vos_desktop/qx_vos_dt";

// In front of every byte-pool block, so a release finds its pool and size.
struct tQxVosByteBlockHeader {
    uint64_t size;
    tQxVosBytePool* pool;
};
static_assert(sizeof(tQxVosByteBlockHeader) == QX_VOS_BYTE_BLOCK_HEADER, "byte-pool header is 16 bytes");

eQxStatus Qx_Vos_Init(void* arg) {
    (void)arg;
    // The 24 is a literal and does not move with the code.
    QX_CHECK_AT(Qx_Vos_MsgQueueInit() == kqx_ok, kQxSource, 24);
    return kqx_ok;
}

eQxStatus Qx_Vos_BlockPoolCreate(tQxVosBlockPool* pool, const char* name, void* memory, uint64_t block_size,
                                 uint64_t pool_size) {
    (void)name;
    (void)memory;
    (void)pool_size;
    if (pool == nullptr) {
        return kqx_invalid_param;
    }
    pool->block_size = block_size;
    return kqx_ok;
}

eQxStatus Qx_Vos_BlockPoolDelete(tQxVosBlockPool* pool) {
    (void)pool;
    return kqx_ok;
}

void* Qx_Vos_BlockAllocate(tQxVosBlockPool* pool) {
    if (pool == nullptr) {
        return nullptr;
    }
    return malloc(pool->block_size);
}

eQxStatus Qx_Vos_BlockRelease(void* block) {
    free(block);
    return kqx_ok;
}

eQxStatus Qx_Vos_BytePoolCreate(tQxVosBytePool* pool, const char* name, void* memory, uint64_t capacity) {
    (void)name;
    (void)memory;
    if (pool == nullptr) {
        return kqx_invalid_param;
    }
    pool->used = 0;
    pool->capacity = capacity;
    return kqx_ok;
}

eQxStatus Qx_Vos_BytePoolDelete(tQxVosBytePool* pool) {
    (void)pool;
    return kqx_ok;
}

// Only the payload counts against the capacity, not the header: with capacity 100 and used 60, a
// request of 40 can succeed and one of 41 returns null.
void* Qx_Vos_ByteAllocate(tQxVosBytePool* pool, uint64_t size) {
    if (pool == nullptr) {
        return nullptr;
    }
    // Compared as room left rather than used + size, which could wrap past the capacity.
    if (pool->used > pool->capacity || size > pool->capacity - pool->used ||
        size > UINT64_MAX - QX_VOS_BYTE_BLOCK_HEADER) {
        return nullptr;
    }
    tQxVosByteBlockHeader* header = static_cast<tQxVosByteBlockHeader*>(malloc(size + QX_VOS_BYTE_BLOCK_HEADER));
    if (header == nullptr) {
        return nullptr;
    }
    header->size = size;
    header->pool = pool;
    pool->used += size;
    // The caller's pointer starts 16 bytes into the malloc block, so it must go back through
    // Qx_Vos_ByteRelease, not free.
    return header + 1;
}

eQxStatus Qx_Vos_ByteRelease(void* block) {
    if (block == nullptr) {
        return kqx_ok;
    }
    tQxVosByteBlockHeader* header = static_cast<tQxVosByteBlockHeader*>(block) - 1;
    // Must come before free, which takes the header with it.
    header->pool->used -= header->size;
    free(header);
    return kqx_ok;
}
