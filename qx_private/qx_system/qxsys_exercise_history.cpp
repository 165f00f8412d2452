/*
 * Holds the ring of finished exercises in memory and mirrors it to a CBOR file. Init empties the
 * ring and fills it from the file; Add moves the newest mark, stores a copy and sets the dirty
 * flag; Save serializes the filled slots and writes them only when that flag is set. Get and
 * CountRecent read the ring alone. One mutex covers the ring, the mark, the flag and the word for
 * the exercise in progress, which is kept in memory only.
 */
#include "qx_private/qx_system/qxsys_exercise_history.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_util/qx_smo.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qxsys_exercise_history.cpp";

namespace {

// Stored as "v". The loader takes no entries from a file with another number, so raising it drops
// the history saved before.
constexpr int64_t kFileVersion = 1;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kSixDays = 6 * kSecondsPerDay;

struct tPrvSlot {
    uint8_t valid;
    tQxExerciseHistoryEntry entry;
};

std::once_flag s_mutex_once;
tQxVosMutex s_mutex;  // "ExHist"
std::array<tPrvSlot, QXSYS_EXHIST_SLOTS> s_slots{};
// Index of the latest entry. In an empty ring it is 0 and names an unfilled slot, which Add and
// the scan in prv_load both test for.
uint32_t s_newest = 0;
bool s_dirty = false;
uint64_t s_current = 0;

void prv_make_mutex() {
    std::call_once(s_mutex_once,
                   [] { QX_CHECK_AT(Qx_Vos_MutexCreate(&s_mutex, "ExHist") == kqx_ok, kQxSource, __LINE__); });
}

// The mutex is made by start-up's Init; a caller that comes first makes it itself.
void prv_lock() {
    prv_make_mutex();
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_mutex, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
}
void prv_unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_mutex) == kqx_ok, kQxSource, __LINE__); }
using tPrvLock = tQxVosCallsLock<prv_lock, prv_unlock>;

// The members of an entry in file order. The maximum speed has a name of its own,
// "ms"; a file written without it loads the speed as 0.
enum ePrvField : uint32_t { kT, kE, kX, kAh, kPh, kD, kEg, kCb, kS, kU, kPm, kPs, kMs, kAs, kFieldCount };
// Indexed by ePrvField for both loading and saving, so a new member needs its name at the same
// position as its enumerator.
constexpr const char* kNames[kFieldCount] = {"t",  "e", "x", "ah", "ph", "d",  "eg",
                                             "cb", "s", "u", "pm", "ps", "ms", "as"};

void prv_to_values(const tQxExerciseHistoryEntry& e, int64_t* v) {
    v[kT] = e.start_time;
    v[kE] = e.active_ms;
    v[kX] = e.type;
    v[kAh] = e.avg_hr;
    v[kPh] = e.peak_hr;
    v[kD] = e.distance_mm;
    v[kEg] = e.elevation;
    v[kCb] = e.calories;
    v[kS] = e.steps;
    v[kU] = e.unit;
    v[kPm] = e.pace_min;
    v[kPs] = e.pace_sec;
    v[kMs] = e.max_speed;
    v[kAs] = e.avg_speed;
}

// False when a member is missing (but the maximum speed) or out of range.
bool prv_from_tree(const tQxSmo* map, tQxExerciseHistoryEntry* e) {
    if (map == nullptr || Qx_Smo_GetType(map) != QX_SMO_TYPE_OBJECT) {
        return false;
    }
    // Starts as zeros because a missing "ms" skips its assignment below and must then read as 0.
    int64_t v[kFieldCount] = {};
    for (uint32_t f = 0; f < kFieldCount; ++f) {
        const tQxSmo* node = Qx_Smo_GetChildByName(map, kNames[f]);
        if (node == nullptr) {
            if (f == kMs) {
                continue;
            }
            return false;
        }
        const uint32_t kind = Qx_Smo_GetType(node);
        if (kind != QX_SMO_TYPE_INTEGER && kind != QX_SMO_TYPE_DOUBLE) {
            return false;
        }
        v[f] = Qx_Smo_GetInteger(node);
    }
    // An entry that starts later than the clock reads now is refused, so the result of a load
    // depends on the clock at that moment.
    if (v[kT] > static_cast<int64_t>(Qx_Vos_GetRtcSeconds(nullptr)) || v[kT] < 0) {
        return false;
    }
    for (uint32_t f : {kE, kAh, kPh, kD, kEg, kCb, kS, kPm, kPs}) {
        if (v[f] < 0) {
            return false;
        }
    }
    if (v[kU] != 0 && v[kU] != 1) {
        return false;
    }
    *e = {};
    // Nothing is written to the entry until every check has passed, so a refused item leaves the
    // slot as it was.
    e->start_time = static_cast<uint32_t>(v[kT]);
    e->active_ms = static_cast<uint32_t>(v[kE]);
    e->type = static_cast<uint16_t>(v[kX]);
    e->avg_hr = static_cast<uint8_t>(v[kAh]);
    e->peak_hr = static_cast<uint8_t>(v[kPh]);
    e->distance_mm = static_cast<uint32_t>(v[kD]);
    e->elevation = static_cast<uint16_t>(v[kEg]);
    e->calories = static_cast<uint16_t>(v[kCb]);
    e->steps = static_cast<uint16_t>(v[kS]);
    e->unit = static_cast<uint32_t>(v[kU]);
    e->pace_min = static_cast<uint16_t>(v[kPm]);
    e->pace_sec = static_cast<uint16_t>(v[kPs]);
    e->max_speed = static_cast<int32_t>(v[kMs]);
    e->avg_speed = static_cast<int32_t>(v[kAs]);
    return true;
}

// Expects the lock held and the slots empty, as Init arranges. An early return leaves the ring
// empty with s_newest at 0.
void prv_load() {
    FILE* file = Qx_Vfs_Fopen(QXSYS_EXHIST_PATH, "rb");
    if (file == nullptr) {
        return;
    }
    uint64_t size = 0;
    QX_CHECK_AT(Qxutil_FileSystem_GetFileSizeStream(file, &size) == 0, kQxSource, __LINE__);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const bool read = size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    Qx_Vfs_Fclose(file);
    tQxSmo* root = nullptr;
    if (!read || size == 0 ||
        Qx_Smo_Deserialize_CBOR(nullptr, nullptr, bytes.data(), static_cast<uint32_t>(size), &root) != kqx_ok ||
        root == nullptr) {
        return;
    }
    const tQxSmo* version = Qx_Smo_GetChildByName(root, "v");
    const tQxSmo* list = Qx_Smo_GetChildByName(root, "h");
    if (version != nullptr && Qx_Smo_GetType(version) == QX_SMO_TYPE_INTEGER &&
        Qx_Smo_GetInteger(version) == kFileVersion && list != nullptr && Qx_Smo_GetType(list) == QX_SMO_TYPE_ARRAY) {
        uint32_t slot = 0;
        for (const tQxSmo* item = Qx_Smo_GetFirstChild(list); item != nullptr && slot < QXSYS_EXHIST_SLOTS;
             item = Qx_Smo_GetNext(item)) {
            // The slot advances for accepted items only, so a refused one leaves no gap: if the
            // second of three is bad, the first and third land in slots 0 and 1.
            if (prv_from_tree(item, &s_slots[slot].entry)) {
                s_slots[slot].valid = 1;
                ++slot;
            }
        }
    }
    Qx_Smo_Delete(root);
    s_newest = 0;
    // The file is in slot order, not by age, so the newest is found by start time. For start times
    // 400, 200 and 300 slot 0 wins, and Get then steps back through slot 2 (300) and slot 1 (200).
    // On equal times the lower slot stays.
    for (uint32_t slot = 0; slot < QXSYS_EXHIST_SLOTS; ++slot) {
        if (s_slots[slot].valid != 0 &&
            (s_slots[s_newest].valid == 0 || s_slots[slot].entry.start_time > s_slots[s_newest].entry.start_time)) {
            s_newest = slot;
        }
    }
}

// Hangs a new node below a container; a node that cannot be hung is freed.
bool prv_add(tQxSmo* container, const char* name, tQxSmo* child) {
    if (child == nullptr) {
        return false;
    }
    const uint32_t length = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0;
    if (Qx_Smo_AddChild(container, name, length, child) != kqx_ok) {
        Qx_Smo_Delete(child);
        return false;
    }
    return true;
}

// The file's tree; null when a node could not be made.
tQxSmo* prv_build() {
    tQxSmo* root = Qx_Smo_CreateObject(nullptr);
    if (root == nullptr) {
        return nullptr;
    }
    tQxSmo* list = Qx_Smo_CreateArray(nullptr);
    bool ok = prv_add(root, "v", Qx_Smo_CreateInteger(nullptr, kFileVersion)) && prv_add(root, "h", list);
    for (uint32_t slot = 0; ok && slot < QXSYS_EXHIST_SLOTS; ++slot) {
        if (s_slots[slot].valid == 0) {
            continue;
        }
        int64_t v[kFieldCount];
        prv_to_values(s_slots[slot].entry, v);
        tQxSmo* map = Qx_Smo_CreateObject(nullptr);
        ok = prv_add(list, nullptr, map);
        for (uint32_t f = 0; ok && f < kFieldCount; ++f) {
            ok = prv_add(map, kNames[f], Qx_Smo_CreateInteger(nullptr, v[f]));
        }
    }
    if (!ok) {
        Qx_Smo_Delete(root);
        return nullptr;
    }
    return root;
}

}  // namespace

// Running it again drops entries that were added but not saved; the word for the exercise in
// progress stays.
eQxStatus Qxsys_ExerciseHistory_Init() {
    tPrvLock lock;
    s_slots.fill({});
    s_newest = 0;
    s_dirty = false;
    prv_load();
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseHistory_Add(const tQxExerciseHistoryEntry* entry) {
    if (entry == nullptr) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    // The mark moves only off a filled slot, so the first entry goes to slot 0. With all three
    // filled and the mark at 2, (2 + 1) % 3 gives 0, the slot of the oldest entry.
    if (s_slots[s_newest].valid != 0) {
        s_newest = (s_newest + 1) % QXSYS_EXHIST_SLOTS;
    }
    s_slots[s_newest].entry = *entry;
    s_slots[s_newest].valid = 1;
    s_dirty = true;
    return kqx_ok;
}

uint32_t Qxsys_ExerciseHistory_CountRecent() {
    const uint32_t local = Qx_Vos_GetLocalSeconds(nullptr);
    // Local midnight, then shifted to UTC to match the stored start times. With local time 1000000
    // and an offset of 3600, midnight is 950400 and the limit 950400 - 3600 - 518400 = 428400.
    // Signed values keep a small clock from wrapping.
    const int64_t midnight = static_cast<int64_t>(local - local % kSecondsPerDay);
    const int64_t limit = midnight - Qx_Vos_GetUtcOffsetSec() - kSixDays;
    tPrvLock lock;
    uint32_t count = 0;
    for (const tPrvSlot& slot : s_slots) {
        if (slot.valid != 0 && static_cast<int64_t>(slot.entry.start_time) >= limit) {
            ++count;
        }
    }
    return count;
}

eQxStatus Qxsys_ExerciseHistory_Get(uint32_t n, tQxExerciseHistoryEntry* out) {
    if (n >= QXSYS_EXHIST_SLOTS || out == nullptr) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    // Adding the slot count before taking n away keeps the unsigned sum from wrapping: with the
    // newest at 0 and n = 1, (0 + 3 - 1) % 3 is slot 2.
    const tPrvSlot& slot = s_slots[(s_newest + QXSYS_EXHIST_SLOTS - n) % QXSYS_EXHIST_SLOTS];
    if (slot.valid == 0) {
        return kqx_not_found;
    }
    *out = slot.entry;
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseHistory_Save() {
    tPrvLock lock;
    if (!s_dirty) {
        return kqx_ok;
    }
    s_dirty = false;
    tQxSmo* root = prv_build();
    if (root == nullptr) {
        return kqx_error;
    }
    uint32_t size = 0;
    std::vector<char> bytes;
    // The first call has no buffer and yields the size; the second fills a buffer of that size.
    eQxStatus status = Qx_Smo_Serialize_CBOR(root, nullptr, &size);
    if (status == kqx_ok) {
        bytes.resize(size);
        status = Qx_Smo_Serialize_CBOR(root, bytes.data(), &size);
    }
    Qx_Smo_Delete(root);
    if (status != kqx_ok) {
        return kqx_error;
    }
    if (Qx_Vfs_MkdirRecursive(QXSYS_EXHIST_FOLDER, 0777) != kqx_ok ||
        Qxutil_FileSystem_WriteFile(QXSYS_EXHIST_PATH, bytes.data(), size) != kqx_ok) {
        return kqx_error;
    }
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseHistory_GetCurrentExercise(uint64_t* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    // Copied under the lock so that a reader cannot see half of a 64-bit write by
    // SetCurrentExercise.
    tPrvLock lock;
    *out = s_current;
    return kqx_ok;
}

eQxStatus Qxsys_ExerciseHistory_SetCurrentExercise(const uint64_t* in) {
    if (in == nullptr) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    s_current = *in;
    return kqx_ok;
}
