/*
 * Keeps loaded files in a fixed table of slots shared between threads, and hands out pointers into
 * that table. An open looks in the ROM tables first, then scans the slots under the mutex, takes a
 * busy reference on a match or on a recycled slot, and loads new content with the mutex released.
 * A close gives the reference back but leaves the content for later opens. The busy count is what
 * keeps a slot from being recycled, emptied or moved by a resize while someone uses it. Delete and
 * reset first mark the cache busy, then wait a limited time for references to be returned.
 */
#include "source/pelu/libpelu/cache/create_cache.h"

#include <atomic>
#include <cstring>

#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/pelulib/pelu_hash.h"
#include "source/pelu/libpelu/pelulib/pelu_thread.h"

namespace {

constexpr const char* kSource = "source/pelu/libpelu/cache/create_cache";
constexpr int32_t kPoolCache = 5;
constexpr int32_t kPoolMutex = 0;
// With kWaitMs this bounds a full run of waits to about 100 x 100 ms = 10 seconds.
constexpr int32_t kMaxAttempts = 100;
constexpr uint32_t kWaitMs = 100;
constexpr int32_t kTypeLookupOnly = 0;
constexpr int32_t kTypeSkipRom = 3;
constexpr int32_t kMutexLock = PELU_MUTEX_LOCK;

std::atomic<PELUcacheWaitFn> s_wait_hook{nullptr};

void prv_wait() {
    // Loaded once, so the null check and the call see the same pointer even if another thread
    // changes the hook in between.
    PELUcacheWaitFn hook = s_wait_hook.load();
    if (hook != nullptr) {
        hook(kWaitMs);
    } else {
        pelu_sleep(static_cast<int32_t>(kWaitMs));
    }
}

// The state word is read without the lock by every loader.
uint32_t prv_state(const PELUcache* cache) { return __atomic_load_n(&cache->state, __ATOMIC_ACQUIRE); }

// The release store pairs with the acquire load in prv_state: a thread that reads READY also sees
// the fields written before it.
void prv_set_state(PELUcache* cache, uint32_t state) { __atomic_store_n(&cache->state, state, __ATOMIC_RELEASE); }

// For the default 51 slots this is 56 + 64 * 51 = 3320 bytes.
size_t prv_record_bytes(int32_t slot_count) {
    return sizeof(PELUcache) + sizeof(PELUcacheSlot) * static_cast<size_t>(slot_count);
}

// Wipes and numbers the slots from the given index up. slot_count and paths must already describe
// the new table, since both are used here; a resize passes the number of slots it copied so that
// those survive.
void prv_number_slots(PELUcache* cache, int32_t from) {
    PELUcacheSlot* slots = cache_slots(cache);
    for (int32_t i = from; i < cache->slot_count; ++i) {
        memset(&slots[i], 0, sizeof(PELUcacheSlot));
        slots[i].index = i;
        cache->paths[i][0] = '\0';
    }
}

// Delete and reset wait for slots still held, but only so long: one budget of
// 100 waits serves the whole walk, and then they go on regardless.
void prv_wait_for_busy_slots(PELUcache* cache) {
    int32_t budget = kMaxAttempts;
    PELUcacheSlot* slots = cache_slots(cache);
    // The mutex is held for the check alone and is free again during the wait; otherwise a holder
    // could not get through close_cache_file to drop its reference.
    auto busy = [&](int32_t i) {
        PELUcacheLock lock(cache);
        return slots[i].busy != 0;
    };
    for (int32_t i = 1; i < cache->slot_count && budget > 0; ++i) {
        while (budget > 0 && busy(i)) {
            prv_wait();
            --budget;
        }
    }
}

int32_t prv_fail(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

bool prv_same_file(PELUcache* cache, int32_t index, uint32_t hash, const char* path) {
    const PELUcacheSlot& slot = cache_slots(cache)[index];
    // The comparison stops at 255 characters because longer paths are stored cut to that length;
    // comparing the whole string would never match them again.
    return slot.name_hash == hash && strncmp(cache->paths[index], path, PELU_CACHE_PATH_MAX - 1) == 0;
}

// Binary search by hash over a ROM table sorted by the hash read as a signed number, so 0x80000000
// comes before 0x00000001. Record 0 is a header whose age field counts all records including
// itself: with age 8 the entries are 1 to 7 and the first probe is 4.
PELUcacheSlot* prv_find_rom(PELUcacheSlot* table, uint32_t hash) {
    if (table == nullptr) {
        return nullptr;
    }
    const int32_t wanted = static_cast<int32_t>(hash);
    int32_t low = 1;
    int32_t high = table[0].age - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int32_t key = static_cast<int32_t>(table[mid].name_hash);
        if (key == wanted) {
            return &table[mid];
        }
        if (wanted < key) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return nullptr;
}

}  // namespace

PELUcacheLock::PELUcacheLock(PELUcache* cache) : mutex_(cache->mutex) {
    // Remembers whether the lock was obtained, so the destructor does not release a mutex this
    // object never took.
    locked_ = lock_thread_mutex(mutex_, kMutexLock) == 0;
}

PELUcacheLock::~PELUcacheLock() {
    if (locked_) {
        unlock_thread_mutex(mutex_);
    }
}

void set_cache_wait_hook(PELUcacheWaitFn hook) { s_wait_hook = hook; }

PELUcache* create_cache(PELUglueContext* ctx) {
    auto* mutex = static_cast<PELUthreadMutex*>(glueAllocMemory(ctx, kPoolMutex, sizeof(PELUthreadMutex)));
    auto* cache = static_cast<PELUcache*>(glueAllocMemory(ctx, kPoolCache, prv_record_bytes(PELU_CACHE_SLOT_COUNT)));
    auto* paths = static_cast<char(*)[PELU_CACHE_PATH_MAX]>(
        glueAllocMemory(ctx, kPoolCache, static_cast<size_t>(PELU_CACHE_PATH_MAX) * PELU_CACHE_SLOT_COUNT));
    if (mutex == nullptr || cache == nullptr || paths == nullptr) {
        glueFreeMemory(ctx, mutex);
        glueFreeMemory(ctx, cache);
        glueFreeMemory(ctx, paths);
        glueReportError(PELU_ERR_NO_MEMORY, "create_cache", __LINE__);
        return nullptr;
    }
    memset(mutex, 0, sizeof(PELUthreadMutex));
    // Zeroing also sets the state to UNUSABLE, so lock_cache and unlock_cache refuse the cache
    // until it is marked READY at the end.
    memset(cache, 0, prv_record_bytes(PELU_CACHE_SLOT_COUNT));
    cache->ctx = ctx;
    cache->mutex = mutex;
    cache->slot_count = PELU_CACHE_SLOT_COUNT;
    cache->paths = paths;
    prv_number_slots(cache, 0);
    glueSetCacheContext(ctx, cache);
    const int32_t rc = create_thread_mutex(mutex);
    if (rc != 0) {
        // The cache was already registered with the glue context, so that link is cut before the
        // memory behind it is freed.
        glueSetCacheContext(ctx, nullptr);
        glueFreeMemory(ctx, paths);
        glueFreeMemory(ctx, cache);
        glueFreeMemory(ctx, mutex);
        glueReportError(rc, "create_cache", __LINE__);
        return nullptr;
    }
    prv_set_state(cache, PELU_CACHE_STATE_READY);
    return cache;
}

// Tears the cache down even if the mutex cannot be deleted; that error is reported and becomes the
// return value. A slot still held after the wait is refused by reset_cache_file and reported.
int32_t delete_cache(PELUcache* cache) {
    if (cache == nullptr) {
        return prv_fail(PELU_ERR_INVALID, "delete_cache", __LINE__);
    }
    prv_set_state(cache, PELU_CACHE_STATE_BUSY);
    prv_wait_for_busy_slots(cache);
    // Comes after the wait, which takes this mutex for every check.
    const int32_t rc = delete_thread_mutex(cache->mutex);
    if (rc != 0) {
        glueReportError(rc, "delete_cache", __LINE__);
    }
    prv_set_state(cache, PELU_CACHE_STATE_UNUSABLE);
    PELUcacheSlot* slots = cache_slots(cache);
    // Runs while the cache is still registered, because reset_cache_file finds the cache through
    // the glue context to adjust held_bytes.
    for (int32_t i = 1; i < cache->slot_count; ++i) {
        if (reset_cache_file(&slots[i], 1) != 0) {
            glueReportDocumentError(kSource, __LINE__, PELU_ERR_INVALID, "Cannot reset cache file", cache->paths[i],
                                    nullptr);
        }
    }
    cache->held_bytes = 0;
    PELUglueContext* ctx = cache->ctx;
    glueSetCacheContext(ctx, nullptr);
    glueFreeMemory(ctx, cache->mutex);
    glueFreeMemory(ctx, cache->paths);
    glueFreeMemory(ctx, cache);
    return rc;
}

// After a successful resize the record has moved: the pointer passed in is dead, and the current
// one is found through the glue context.
int32_t reset_cache(PELUcache* cache, int32_t count) {
    if (cache == nullptr || count < 0) {
        return prv_fail(PELU_ERR_INVALID, "reset_cache", __LINE__);
    }
    // Slot 0 is not counted as usable, so a 51-slot table already has the size asked for when
    // count is 50.
    if (count > 0 && count == cache->slot_count - 1) {
        return 0;
    }
    // Kept so that the end of the function restores the earlier state instead of assuming READY.
    const uint32_t state = prv_state(cache);
    prv_set_state(cache, PELU_CACHE_STATE_BUSY);
    prv_wait_for_busy_slots(cache);
    PELUglueContext* ctx = cache->ctx;
    int32_t rc = 0;
    {
        PELUcacheLock lock(cache);
        PELUcacheSlot* slots = cache_slots(cache);
        // A resize frees the old record, and with it every slot pointer a caller holds, so one
        // busy slot is enough to refuse it before anything is emptied.
        if (count > 0) {
            for (int32_t i = 1; i < cache->slot_count; ++i) {
                if (slots[i].busy != 0) {
                    rc = prv_fail(PELU_ERR_INVALID, "reset_and_resize_cache", __LINE__);
                    break;
                }
            }
        }
        for (int32_t i = 1; rc == 0 && i < cache->slot_count; ++i) {
            // Reached with count 0 only: a held slot is reported and skipped, and the others are
            // still emptied.
            if (slots[i].busy != 0) {
                glueReportDocumentError(kSource, __LINE__, 13, "Cannot reset cache file", cache->paths[i], nullptr);
                continue;
            }
            rc = reset_cache_file(&slots[i], 1);
            // reset_cache_file leaves the path alone, so it is cleared here.
            cache->paths[i][0] = '\0';
        }
        if (rc == 0 && count > 0) {
            // Both new blocks first, so a failure leaves the old table whole.
            const int32_t old_count = cache->slot_count;
            // The smaller of the old and new record counts. Going from 51 records to count 20
            // keeps 21; going to count 80 keeps 51 and numbers 51 to 80 as new.
            const int32_t kept = old_count < count + 1 ? old_count : count + 1;
            auto* grown = static_cast<PELUcache*>(glueAllocMemory(ctx, kPoolCache, prv_record_bytes(count + 1)));
            auto* paths = static_cast<char(*)[PELU_CACHE_PATH_MAX]>(
                glueAllocMemory(ctx, kPoolCache, static_cast<size_t>(PELU_CACHE_PATH_MAX) * (count + 1)));
            if (grown == nullptr || paths == nullptr) {
                glueFreeMemory(ctx, grown);
                glueFreeMemory(ctx, paths);
                rc = prv_fail(PELU_ERR_NO_MEMORY, "reset_cache", __LINE__);
            } else {
                // The copy carries the header too, so the mutex, ROM tables and held_bytes move
                // along; the copied paths and slot_count are stale and are replaced before
                // prv_number_slots uses them.
                memcpy(grown, cache, prv_record_bytes(kept));
                memcpy(paths, cache->paths, static_cast<size_t>(PELU_CACHE_PATH_MAX) * kept);
                glueFreeMemory(ctx, cache->paths);
                glueFreeMemory(ctx, cache);
                cache = grown;
                cache->paths = paths;
                cache->slot_count = count + 1;
                prv_number_slots(cache, kept);
                glueSetCacheContext(ctx, cache);
            }
        }
    }
    prv_set_state(cache, state);
    return rc;
}

// Takes no lock itself; reset_cache, open_cache_file and invalidate_cache_file call it with the
// mutex held. ROM entries, with their negative index, and busy slots are refused, the latter
// without a report so that the caller can decide.
int32_t reset_cache_file(PELUcacheSlot* slot, int32_t release) {
    if (slot == nullptr || slot->index < 0) {
        return prv_fail(PELU_ERR_INVALID, "reset_cache_file", __LINE__);
    }
    if (slot->busy != 0) {
        return PELU_ERR_INVALID;
    }
    slot->name_hash = 0;
    slot->age = 0;
    slot->busy = 0;
    __atomic_store_n(&slot->loading, 0, __ATOMIC_RELEASE);
    slot->format = 0;
    memset(slot->insets, 0, sizeof(slot->insets));
    slot->width = 0;
    slot->height = 0;
    slot->data_size = 0;
    slot->version += 1;
    // Buffer, capacity and held_bytes all stay as they are on this path, since the memory is still
    // owned by the slot.
    if (release == 0) {
        if (slot->data != nullptr && slot->capacity > 0) {
            memset(slot->data, 0, static_cast<size_t>(slot->capacity));
        }
        return 0;
    }
    // Content is never mapped on this host, so releasing is freeing.
    if (slot->data != nullptr) {
        glueFreeMemory(slot->ctx, slot->data);
    }
    PELUcache* cache = slot->ctx != nullptr ? static_cast<PELUcache*>(glueGetCacheContext(slot->ctx)) : nullptr;
    if (cache != nullptr) {
        // Must come before capacity is cleared, or the total would not go down. A slot that was
        // never claimed has no ctx and skips this.
        cache->held_bytes -= slot->capacity;
    }
    slot->capacity = 0;
    slot->mapping = 0;
    slot->data = nullptr;
    return 0;
}

// Looks for the path in the ROM tables, then in the slots, and loads it into a recycled slot if
// neither has it. Type 3 skips the ROM tables, types 4 and 5 look nowhere else, and type 1 is
// handled as 2.
PELUcacheSlot* open_cache_file(PELUcache* cache, const char* path, int32_t type) {
    if (cache == nullptr || path == nullptr) {
        glueReportError(PELU_ERR_INVALID, "open_cache_file", __LINE__);
        return nullptr;
    }
    if (type == 1) {
        type = 2;
    }
    const auto hash = static_cast<uint32_t>(pelu_hash(path, static_cast<int64_t>(strlen(path))));
    if (type != kTypeSkipRom) {
        for (PELUcacheSlot* table : cache->rom_files) {
            PELUcacheSlot* entry = prv_find_rom(table, hash);
            if (entry != nullptr) {
                // The first table holding the hash decides, even when its entry has no data. ROM
                // entries match by hash alone and take no busy reference; close_cache_file ignores
                // them by their negative index.
                return entry->data != nullptr ? entry : nullptr;
            }
        }
        if (type == 4 || type == 5) {
            return nullptr;
        }
    }
    for (int32_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
        PELUcacheSlot* slot = nullptr;
        bool fresh = false;
        {
            PELUcacheLock lock(cache);
            PELUcacheSlot* slots = cache_slots(cache);
            int32_t victim = 0;
            // One pass finds the path, picks a slot to recycle and ages the table, so it does not
            // stop at a match. An opened slot starts at 32767 and drops by one per scan: after 10
            // scans without being opened again it is at 32757. The age stops at 0.
            for (int32_t i = 1; i < cache->slot_count; ++i) {
                PELUcacheSlot& s = slots[i];
                if (slot == nullptr && prv_same_file(cache, i, hash, path)) {
                    slot = &s;
                }
                // A slot that is held or being loaded is not a candidate, so victim stays 0 when
                // no slot is free.
                if (s.busy == 0 && s.loading == 0 && (victim == 0 || s.age < slots[victim].age)) {
                    victim = i;
                }
                if (s.age > 0) {
                    s.age -= 1;
                }
            }
            if (slot == nullptr && victim != 0) {
                slot = &slots[victim];
                // Frees the old content and clears the hash and loading mark, so it has to come
                // before the new values are written.
                reset_cache_file(slot, 1);
                slot->name_hash = hash;
                slot->ctx = cache->ctx;
                __atomic_store_n(&slot->loading, static_cast<uint8_t>(type), __ATOMIC_RELEASE);
                strncpy(cache->paths[victim], path, PELU_CACHE_PATH_MAX - 1);
                cache->paths[victim][PELU_CACHE_PATH_MAX - 1] = '\0';
                fresh = true;
            }
            if (slot != nullptr) {
                slot->age = 0x7FFF;
                // Taken under the same lock as the search, so no other thread can recycle the slot
                // before this one uses it.
                slot->busy += 1;
            }
        }
        if (slot == nullptr) {
            // Every slot is held or loading; wait for a close and scan again. This is the only
            // case that repeats the outer loop.
            prv_wait();
            continue;
        }
        // The load runs without the mutex, so other threads can use the cache meanwhile. With type
        // 0 loading stays 0, so a fresh slot is not loaded and the call ends in NULL below.
        if (fresh && slot->loading != 0) {
            if (load_cache_file(slot, path) == 0 && slot->data != nullptr) {
                return slot;
            }
        } else {
            // The loader clears loading under the lock; it is polled without it.
            for (int32_t poll = 0; poll < kMaxAttempts && __atomic_load_n(&slot->loading, __ATOMIC_ACQUIRE) != 0;
                 ++poll) {
                prv_wait();
            }
        }
        {
            // Decides under the lock whether there is content. A failed load or a wait that ran
            // out gives the reference back, so the slot does not stay held for good.
            PELUcacheLock lock(cache);
            if (slot->loading == 0 && slot->data != nullptr) {
                return slot;
            }
            slot->busy -= 1;
        }
        return nullptr;
    }
    glueReportError(PELU_ERR_NO_MEMORY, "open_cache_file", __LINE__);
    return nullptr;
}

int32_t close_cache_file(PELUcache* cache, PELUcacheSlot* slot) {
    if (cache == nullptr || slot == nullptr) {
        return prv_fail(PELU_ERR_INVALID, "close_cache_file", __LINE__);
    }
    if (slot->index < 0) {
        return 0;
    }
    PELUcacheLock lock(cache);
    // Without this check an extra close would wrap the 8-bit count from 0 to 255 and the slot
    // would look held.
    if (slot->busy == 0) {
        return prv_fail(PELU_ERR_INVALID, "close_cache_file", __LINE__);
    }
    slot->busy -= 1;
    return 0;
}

PELUcacheSlot* get_cache_file(PELUcache* cache, int32_t index) {
    // Valid numbers are 1 to slot_count - 1, so 1 to 50 in a default table. The returned slot gets
    // no busy reference.
    if (cache == nullptr || index <= 0 || index >= cache->slot_count) {
        glueReportError(9, "get_cache_file", __LINE__);
        return nullptr;
    }
    return &cache_slots(cache)[index];
}

int32_t invalidate_cache_file(PELUcache* cache, const char* path) {
    if (cache == nullptr || path == nullptr) {
        return prv_fail(PELU_ERR_INVALID, "invalidate_cache_file", __LINE__);
    }
    const auto hash = static_cast<uint32_t>(pelu_hash(path, static_cast<int64_t>(strlen(path))));
    PELUcacheLock lock(cache);
    PELUcacheSlot* slots = cache_slots(cache);
    for (int32_t i = 1; i < cache->slot_count; ++i) {
        // A held slot is passed over and keeps its old content. Finding no match still counts as
        // success.
        if (slots[i].busy == 0 && prv_same_file(cache, i, hash, path)) {
            reset_cache_file(&slots[i], 1);
            cache->paths[i][0] = '\0';
        }
    }
    return 0;
}

int32_t lock_cache(PELUcache* cache) {
    // Checked before the mutex is touched, which may not exist in the UNUSABLE state. A cache
    // marked BUSY can still be locked.
    if (cache == nullptr || prv_state(cache) == PELU_CACHE_STATE_UNUSABLE) {
        return prv_fail(PELU_ERR_INVALID, "lock_cache", __LINE__);
    }
    const int32_t rc = lock_thread_mutex(cache->mutex, kMutexLock);
    if (rc != 0) {
        glueReportError(rc, "lock_cache", __LINE__);
    }
    return rc;
}

int32_t unlock_cache(PELUcache* cache) {
    if (cache == nullptr || prv_state(cache) == PELU_CACHE_STATE_UNUSABLE) {
        return prv_fail(PELU_ERR_INVALID, "unlock_cache", __LINE__);
    }
    const int32_t rc = unlock_thread_mutex(cache->mutex);
    if (rc != 0) {
        glueReportError(rc, "unlock_cache", __LINE__);
    }
    return rc;
}

// Installs or, with a null table, removes one ROM table. The cache stores the pointer and does not
// copy the records, so they must stay valid while installed.
int32_t set_rom_file_table(PELUcache* cache, int32_t index, PELUcacheSlot* table) {
    if (cache == nullptr) {
        return prv_fail(PELU_ERR_INVALID, "set_rom_file_table", __LINE__);
    }
    if (index < 0 || index >= 2) {
        return prv_fail(6, "set_rom_file_table", __LINE__);
    }
    if (table != nullptr && table[0].index != PELU_ROM_TABLE_MAGIC) {
        return prv_fail(PELU_ERR_INVALID, "set_rom_file_table", __LINE__);
    }
    // An age of 1 means a header with no entries, which prv_find_rom handles: its range 1 to 0 is
    // empty. An age below 1 installs nothing.
    cache->rom_files[index] = table != nullptr && table[0].age >= 1 ? table : nullptr;
    return 0;
}

int32_t set_rom_files(PELUcache* cache, int32_t count, PELUcacheSlot* const* tables) {
    if (cache == nullptr || count < 0 || (count > 0 && tables == nullptr)) {
        return prv_fail(PELU_ERR_INVALID, "set_rom_files", __LINE__);
    }
    if (count > 2) {
        return prv_fail(6, "set_rom_files", __LINE__);
    }
    // Goes through both positions whatever the count, so a call with one table also removes an
    // older second one, and count 0 removes both. An error at the second position leaves the first
    // already changed.
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t rc = set_rom_file_table(cache, i, i < count ? tables[i] : nullptr);
        if (rc != 0) {
            return rc;
        }
    }
    return 0;
}

// A null cache, one being deleted or reset, and one not yet ready all count as busy.
int32_t is_cache_busy(const PELUcache* cache) {
    return cache == nullptr || prv_state(cache) != PELU_CACHE_STATE_READY ? 1 : 0;
}
