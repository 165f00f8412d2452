#pragma once
// The resource cache: one fixed table of slots per glue context holding the
// images, textures, markup, fonts and text the UI library draws from or parses,
// keyed by the hash of the path they were opened by. Slots nobody holds are
// recycled least recently opened first; loading by extension is load_cache_file.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/pelulib/pelu_thread.h"

// One slot; a ROM file entry has the same layout.
struct PELUcacheSlot {
    PELUglueContext* ctx;  // owner's glue context, set when the slot is claimed
    uint32_t name_hash;    // pelu_hash of the path the file was opened by
    int32_t index;         // the slot's own number; a ROM entry holds minus its position
    uint32_t version;      // bumped on every reset and every successful load
    int16_t age;           // 0x7FFF when opened, lowered by one on every scan of an open
    uint8_t busy;          // open references, plus a load in progress
    uint8_t loading;       // the open type while the file is being loaded, else 0
    uint32_t format;       // PELUpixelFormat of an image; 1 text, 2 binary data
    uint32_t pad;          // pixels added to width and height for the row stride
    uint8_t insets[4];     // 9-patch top, bottom, left, right
    int16_t width;
    int16_t height;
    int32_t data_size;  // bytes of content (text without its NUL)
    int32_t capacity;   // bytes allocated for data, kept across reloads
    uint64_t mapping;   // externally mapped content; always 0 on this host
    uint8_t* data;      // NULL while nothing is loaded
};
static_assert(sizeof(PELUcacheSlot) == 64, "slot records are 64 bytes");
static_assert(offsetof(PELUcacheSlot, format) == 24 && offsetof(PELUcacheSlot, data) == 56, "slot layout");

// The longest path kept beside a slot; the loader never opens a longer one.
constexpr int32_t PELU_CACHE_PATH_MAX = 256;

// One allocation: this header, then slot_count slot records.
struct PELUcache {
    PELUglueContext* ctx;
    PELUthreadMutex* mutex;  // allocated on its own
    uint32_t state;
    int32_t held_bytes;           // sum of the slots' buffer capacities
    PELUcacheSlot* rom_files[2];  // ROM file tables, NULL when not installed
    int32_t slot_count;           // including slot 0, which is never handed out
    int32_t reserved;
    char (*paths)[PELU_CACHE_PATH_MAX];  // each slot's path, so equal hashes of different paths stay apart
};
static_assert(sizeof(PELUcache) == 56, "cache header is 56 bytes");
static_assert(offsetof(PELUcache, rom_files) == 24, "the glue reads the ROM tables at byte 24");

enum : uint32_t {
    PELU_CACHE_STATE_UNUSABLE = 0,
    PELU_CACHE_STATE_READY = 1,
    PELU_CACHE_STATE_BUSY = 2,  // being deleted or reset
};

constexpr int32_t PELU_CACHE_SLOT_COUNT = 51;
// The magic in a ROM table's header record (its index field).
constexpr int32_t PELU_ROM_TABLE_MAGIC = 0x20000040;
// Content formats of the slots that are not images.
constexpr uint32_t PELU_CACHE_FORMAT_TEXT = 1;
constexpr uint32_t PELU_CACHE_FORMAT_BINARY = 2;

// The slots follow the header.
inline PELUcacheSlot* cache_slots(PELUcache* cache) { return reinterpret_cast<PELUcacheSlot*>(cache + 1); }

PELUcache* create_cache(PELUglueContext* ctx);
int32_t delete_cache(PELUcache* cache);
// count 0 empties every slot; a positive count empties them and resizes the table
// to count usable slots (nothing at all when count is the current usable count).
int32_t reset_cache(PELUcache* cache, int32_t count);
// A slot holding one busy reference and data, or NULL (with a report).
PELUcacheSlot* open_cache_file(PELUcache* cache, const char* path, int32_t type);
int32_t close_cache_file(PELUcache* cache, PELUcacheSlot* slot);
PELUcacheSlot* get_cache_file(PELUcache* cache, int32_t index);
// Empties every unheld slot opened by path.
int32_t invalidate_cache_file(PELUcache* cache, const char* path);
int32_t lock_cache(PELUcache* cache);
int32_t unlock_cache(PELUcache* cache);
// release 1 frees the buffer; 0 zero-fills it and keeps it for the next load.
int32_t reset_cache_file(PELUcacheSlot* slot, int32_t release);
int32_t set_rom_files(PELUcache* cache, int32_t count, PELUcacheSlot* const* tables);
int32_t set_rom_file_table(PELUcache* cache, int32_t index, PELUcacheSlot* table);
// Nonzero when the cache is not ready; loads refuse to open files then.
int32_t is_cache_busy(const PELUcache* cache);

// Holds a cache's mutex for a scope. It keeps the mutex, not the record: a
// resize may move the record but never its mutex.
class PELUcacheLock {
public:
    explicit PELUcacheLock(PELUcache* cache);
    ~PELUcacheLock();
    PELUcacheLock(const PELUcacheLock&) = delete;
    PELUcacheLock& operator=(const PELUcacheLock&) = delete;

private:
    PELUthreadMutex* mutex_;
    bool locked_;
};

// Test seam: called in place of each 100 ms sleep between attempts and polls
// (null restores the sleep).
typedef void (*PELUcacheWaitFn)(uint32_t ms);
void set_cache_wait_hook(PELUcacheWaitFn hook);
