#pragma once
// OS-layer initialisation and the memory pools. The pools keep the interface of
// the watch's fixed pools but take their memory from the host heap; the byte pool
// still enforces its capacity.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct tQxVosBlockPool {
    uint64_t block_size;
};

// Caller-owned. No lock of its own: each pool's users serialise their calls.
struct tQxVosBytePool {
    uint64_t used;
    uint64_t capacity;
};

// Bytes in front of every byte-pool block: {u64 size, pool pointer}.
constexpr uint64_t QX_VOS_BYTE_BLOCK_HEADER = 16;

// Initialises the OS layer's tables; a failure ends the process. arg is ignored.
eQxStatus Qx_Vos_Init(void* arg);

// Records the block size; name, memory and pool size are not used.
eQxStatus Qx_Vos_BlockPoolCreate(tQxVosBlockPool* pool, const char* name, void* memory, uint64_t block_size,
                                 uint64_t pool_size);
eQxStatus Qx_Vos_BlockPoolDelete(tQxVosBlockPool* pool);
// One heap block of the pool's block size, or null.
void* Qx_Vos_BlockAllocate(tQxVosBlockPool* pool);
eQxStatus Qx_Vos_BlockRelease(void* block);

eQxStatus Qx_Vos_BytePoolCreate(tQxVosBytePool* pool, const char* name, void* memory, uint64_t capacity);
eQxStatus Qx_Vos_BytePoolDelete(tQxVosBytePool* pool);
// Null when the block would take the pool past its capacity or the heap is exhausted.
void* Qx_Vos_ByteAllocate(tQxVosBytePool* pool, uint64_t size);
// Null is ignored; gives the block's size back to its pool.
eQxStatus Qx_Vos_ByteRelease(void* block);
