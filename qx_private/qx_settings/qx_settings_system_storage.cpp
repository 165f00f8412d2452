/*
 * Keeps setting values in a RAM area that is filled from the key-value store one setting at a
 * time, on first use. A read goes through prv_cached, which gives the setting a slot and loads its
 * record or its default. A write goes through QxSystemSettings_StoreWrite, which brings slot and
 * store to the same record, and is announced only when the value changed. Handle, offsets, filled
 * bits and area are shared state under the settings manager's lock; StoreWrite and the helpers in
 * the unnamed namespace expect the caller to hold it. Writes fail until QxSystemSettings_StoreOpen
 * has run.
 */
#include "qx_private/qx_settings/qx_settings_system_storage.h"

#include <array>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_private/qx_settings/qx_settings_system_storage";
static constexpr uint32_t kAssertType = 6;
// The service thread's queue, which hands every change to the manager's fan-out.
static constexpr char kServiceQueueName[] = "srvThrQ";

namespace {

tQxHandle s_kv = 0;
// Offset of each setting's slot in the area, by id; 0 = no slot yet.
std::array<uint16_t, QX_SYSTEM_SETTING_COUNT> s_offsets = {};
// Slots whose bytes are valid: a first write that the store refused leaves its
// slot allocated but unset, so the next read goes to the store again.
uint64_t s_filled = 0;
// Records lie one after another in the order of first use, so a setting's offset can differ from
// run to run and must be looked up in s_offsets.
std::array<uint8_t, QX_SETTINGS_CACHE_SIZE> s_area = {};
// Has to start above 0, because offset 0 means that a setting has no slot.
uint16_t s_next_free = QX_SETTINGS_CACHE_FIRST_OFFSET;

using tPrvLock = tQxVosCallsLock<Qx_SettingsMgr_Lock, Qx_SettingsMgr_Unlock>;

void prv_record_assert(uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&QxSystemSettings_StoreWrite), kQxSource, line, func, expr);
}

// Four stamp bytes, the value and the pad byte for an odd size: a 3-byte value gives 8, a 2-byte
// value 6 and the largest, 40 bytes, gives 44.
uint16_t prv_record_length(const tQxSystemSettingDef* def) {
    const uint16_t size = QxSystemSettings_DefSize(def);
    return static_cast<uint16_t>(4 + size + (size & 1));
}

uint16_t prv_key(const tQxSystemSettingDef* def) { return static_cast<uint16_t>(kqx_kv_key_setting_base + def->id); }

bool prv_filled(uint32_t id) { return ((s_filled >> id) & 1u) != 0; }

void prv_set_filled(uint32_t id, bool filled) {
    if (filled) {
        // The constant must be 64 bits wide, since ids reach 63. The mask has one bit per id and
        // no room for an id of 64 or more.
        s_filled |= 1ull << id;
    } else {
        s_filled &= ~(1ull << id);
    }
}

uint8_t* prv_slot(const tQxSystemSettingDef* def) {
    return s_offsets[def->id] == 0 ? nullptr : s_area.data() + s_offsets[def->id];
}

// Slots are handed out from the front and never returned singly; only prv_forget_all takes them
// back, all at once. The sum in the check is computed as int, so it cannot wrap at 16 bits.
eQxStatus prv_allocate(const tQxSystemSettingDef* def, uint8_t** slot) {
    const uint16_t length = prv_record_length(def);
    if (s_next_free + length > QX_SETTINGS_CACHE_SIZE) {
        prv_record_assert(__LINE__, "_allocate", "false");
        return kqx_no_resources;
    }
    s_offsets[def->id] = s_next_free;
    s_next_free = static_cast<uint16_t>(s_next_free + length);
    *slot = prv_slot(def);
    return kqx_ok;
}

// Unsigned arithmetic, so an early clock wraps instead of going negative: at 0 seconds the stamp
// is 3221225473.
uint32_t prv_default_stamp() { return Qx_Vos_GetRtcSeconds(nullptr) - QX_SETTINGS_DEFAULT_STAMP_AGE; }

void prv_fill(uint8_t* slot, const tQxSystemSettingDef* def, uint32_t stamp, const void* value) {
    const uint16_t size = QxSystemSettings_DefSize(def);
    memcpy(slot, &stamp, sizeof(stamp));
    memcpy(slot + 4, value, size);
    if ((size & 1) != 0) {
        // The pad byte is part of the record written to the store, so it is set rather than left
        // with whatever the slot held before.
        slot[4 + size] = 0;
    }
}

// Fills an empty slot from the store; anything but a whole, valid record there is
// replaced by the default.
void prv_kv_get(const tQxSystemSettingDef* def, uint8_t* slot) {
    const uint16_t length = prv_record_length(def);
    if (s_kv <= 0) {
        prv_record_assert(__LINE__, "_kvGet", "false");
    } else {
        uint8_t stored[4 + QX_SYSTEM_SETTING_MAX_SIZE + 1] = {};
        uint16_t got = 0;
        const eQxStatus rc = Qx_Kv_Read(s_kv, prv_key(def), length, &got, stored);
        // A missing key and a record longer than expected are ordinary cases that lead to the
        // default, so only other errors are logged.
        if (rc != kqx_ok && rc != kqx_kv_key_not_found && rc != kqx_kv_more_data_than_allocated) {
            prv_record_assert(__LINE__, "_kvGet", "false");
        }
        // The length must match exactly, because a shorter record would leave part of the value as
        // the zeros of the buffer. The validator runs here as well, so a stored value outside the
        // current limits is not served.
        if (rc == kqx_ok && got == length && QxSystemSettings_DefAccepts(def, stored + 4)) {
            memcpy(slot, stored, length);
            prv_set_filled(def->id, true);
            return;
        }
    }
    // The slot is filled before the store is touched, so the reader gets the default even when the
    // store is not open or the write below fails.
    prv_fill(slot, def, prv_default_stamp(), QxSystemSettings_DefDefault(def));
    prv_set_filled(def->id, true);
    if (s_kv > 0) {
        Qx_Kv_Delete(s_kv, prv_key(def));
        if (Qx_Kv_Write(s_kv, prv_key(def), length, slot) != kqx_ok) {
            prv_record_assert(__LINE__, "_kvGet", "false");
        }
    }
}

// The setting's cached record, read from the store on first use. Lock held.
eQxStatus prv_cached(const tQxSystemSettingDef* def, const uint8_t** record) {
    uint8_t* slot = prv_slot(def);
    if (slot == nullptr) {
        const eQxStatus rc = prv_allocate(def, &slot);
        if (rc != kqx_ok) {
            return rc;
        }
    }
    if (!prv_filled(def->id)) {
        prv_kv_get(def, slot);
    }
    *record = slot;
    return kqx_ok;
}

// Unknown id and wrong size both give null, which callers turn into kqx_invalid_param. It reads
// only the constant table and so can run before the lock is taken.
const tQxSystemSettingDef* prv_checked_def(uint32_t id, uint32_t size) {
    const tQxSystemSettingDef* def = QxSystemSettings_FindDef(id);
    if (def == nullptr || static_cast<uint16_t>(size) != QxSystemSettings_DefSize(def)) {
        return nullptr;
    }
    return def;
}

// After a write that changed the value: tell the service thread (which fans the
// change out to every subscriber) and push the setting into the platform. Lock held.
void prv_announce(uint32_t id) {
    const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueFind(kServiceQueueName);
    // Without a service queue the message is dropped, but the platform still receives the setting
    // through the call below.
    if (queue > 0) {
        Qx_Vos_MsgQueueSend(queue, kqx_msg_settings_changed, 0, 0, &id, sizeof(id));
    }
    QxSystemSettings_ApplyChange(id);
}

// The write of Put and PutIfNewer once the stamp is chosen. Lock held.
eQxStatus prv_write_and_announce(const tQxSystemSettingDef* def, const void* src, uint32_t stamp) {
    const eQxStatus rc = QxSystemSettings_StoreWrite(def, src, stamp);
    // The value is the same as before, so the caller gets success and nobody is notified, even if
    // a new stamp was stored.
    if (rc == kqx_settings_unchanged) {
        return kqx_ok;
    }
    if (rc != kqx_ok) {
        return rc;
    }
    prv_announce(def->id);
    return kqx_ok;
}

}  // namespace

void QxSystemSettings_StoreOpen() {
    tPrvLock lock;
    if (s_kv > 0) {
        return;
    }
    QX_CHECK_AT(Qx_Kv_Open(kqx_kv_store_system, &s_kv) == kqx_ok, kQxSource, __LINE__);
}

void QxSystemSettings_StoreClose() {
    tPrvLock lock;
    if (s_kv > 0) {
        Qx_Kv_Close(s_kv);
    }
    // Only the handle is cleared. Settings already in the cache can still be read, while writes
    // are refused until the store is opened again.
    s_kv = 0;
}

// Counts from the start of the area, so an empty cache reports the first offset and not 0.
uint32_t QxSystemSettings_CacheUsed() {
    tPrvLock lock;
    return s_next_free;
}

// Takes no lock itself. The value is compared with the cache and not with the store, so a write to
// a setting that has not been loaded yet counts as a change even if the store holds the same
// value.
eQxStatus QxSystemSettings_StoreWrite(const tQxSystemSettingDef* def, const void* src, uint32_t stamp) {
    if (!QxSystemSettings_DefAccepts(def, src)) {
        prv_record_assert(__LINE__, "QxSystemSettings_StoreWrite", "false");
        return kqx_invalid_param;
    }
    if (s_kv <= 0) {
        prv_record_assert(__LINE__, "QxSystemSettings_StoreWrite", "false");
        return kqx_no_registered_queue;
    }
    const uint16_t size = QxSystemSettings_DefSize(def);
    const uint16_t length = prv_record_length(def);
    eQxStatus result = kqx_ok;
    uint8_t* slot = prv_slot(def);
    if (slot == nullptr) {
        const eQxStatus rc = prv_allocate(def, &slot);
        if (rc != kqx_ok) {
            return rc;
        }
    } else if (prv_filled(def->id) && memcmp(slot + 4, src, size) == 0) {
        uint32_t cached_stamp = 0;
        memcpy(&cached_stamp, slot, sizeof(cached_stamp));
        if (cached_stamp == stamp) {
            return kqx_settings_unchanged;
        }
        // Same value with another stamp: the record is still written so that the stamp moves on,
        // but the result reports no change. If a setting holds 1 with stamp 100, a Put of 1 at
        // time 200 stores stamp 200 and announces nothing.
        result = kqx_settings_unchanged;
    }
    // The old bytes and the filled bit are saved before the slot is overwritten, as both are
    // needed to undo a failed store write.
    const bool was_filled = prv_filled(def->id);
    uint8_t previous[4 + QX_SYSTEM_SETTING_MAX_SIZE + 1];
    memcpy(previous, slot, length);
    prv_fill(slot, def, stamp, src);
    prv_set_filled(def->id, true);
    const eQxStatus rc = Qx_Kv_Write(s_kv, prv_key(def), length, slot);
    if (rc != kqx_ok) {
        // What readers see must be what the store holds.
        memcpy(slot, previous, length);
        prv_set_filled(def->id, was_filled);
        return rc;
    }
    return result;
}

eQxStatus QxSystemSettings_GetWithStamp(uint32_t id, void* dst, uint32_t size, uint32_t* stamp) {
    const tQxSystemSettingDef* def = prv_checked_def(id, size);
    if (def == nullptr) {
        return kqx_invalid_param;
    }
    // Stamp and value are copied under one lock, so they belong to the same write.
    tPrvLock lock;
    const uint8_t* record = nullptr;
    const eQxStatus rc = prv_cached(def, &record);
    if (rc != kqx_ok) {
        return rc;
    }
    if (stamp != nullptr) {
        memcpy(stamp, record, sizeof(*stamp));
    }
    if (dst != nullptr) {
        memcpy(dst, record + 4, QxSystemSettings_DefSize(def));
    }
    return kqx_ok;
}

eQxStatus QxSystemSettings_Get(uint32_t id, void* dst, uint32_t size) {
    // GetWithStamp allows a null dst, so it has to be refused here.
    if (dst == nullptr) {
        return kqx_invalid_param;
    }
    return QxSystemSettings_GetWithStamp(id, dst, size, nullptr);
}

eQxStatus QxSystemSettings_Put(uint32_t id, const void* src, uint32_t size) {
    const tQxSystemSettingDef* def = prv_checked_def(id, size);
    if (def == nullptr || src == nullptr) {
        return kqx_invalid_param;
    }
    tPrvLock lock;
    return prv_write_and_announce(def, src, Qx_Vos_GetRtcSeconds(nullptr));
}

eQxStatus QxSystemSettings_PutIfNewer(uint32_t id, const void* src, uint32_t size, uint32_t stamp) {
    const tQxSystemSettingDef* def = prv_checked_def(id, size);
    if (def == nullptr || src == nullptr) {
        return kqx_invalid_param;
    }
    // Held across the comparison and the write, so no other Put can store a later value in
    // between. GetWithStamp and its lock are entered while this one is held, so the mutex must let
    // the same thread lock it again.
    tPrvLock lock;
    uint32_t stored = 0;
    const eQxStatus rc = QxSystemSettings_GetWithStamp(id, nullptr, size, &stored);
    if (rc != kqx_ok) {
        return rc;
    }
    // An equal stamp does not count as newer: with 500 stored, 500 is refused and 501 is written.
    // For a setting never stored, the read above has just created the default with its old stamp.
    if (!Qx_Vos_TimeGt(stamp, stored)) {
        return kqx_settings_not_newer;
    }
    return prv_write_and_announce(def, src, stamp);
}

eQxStatus QxSystemSettings_PutIfNewerQuiet(uint32_t id, const void* src, uint32_t size, uint32_t stamp) {
    const eQxStatus rc = QxSystemSettings_PutIfNewer(id, src, size, stamp);
    return rc == kqx_settings_not_newer ? kqx_ok : rc;
}

// Deletes every stored setting and empties the cache, announcing nothing.
static void prv_forget_all(const char* caller) {
    uint32_t count = 0;
    const tQxSystemSettingDef* table = QxSystemSettings_DefTable(&count);
    // One lock covers the whole loop and the resets after it, so no reader meets a cache that is
    // half emptied.
    tPrvLock lock;
    for (uint32_t i = 0; i < count; ++i) {
        if (s_kv > 0) {
            const eQxStatus rc = Qx_Kv_Delete(s_kv, prv_key(&table[i]));
            if (rc != kqx_ok && rc != kqx_kv_key_not_found) {
                prv_record_assert(__LINE__, caller, "status == kqx_ok || status == kqx_kv_key_not_found");
            }
        }
        s_offsets[table[i].id] = 0;
    }
    // The area's bytes stay as they are; with offsets and filled bits cleared, nothing reads them
    // until a slot is allocated and filled again.
    s_filled = 0;
    s_next_free = QX_SETTINGS_CACHE_FIRST_OFFSET;
}

void QxSystemSettings_ResetForTest() { prv_forget_all("QxSystemSettings_ResetForTest"); }

void QxSystemSettings_Reset() {
    uint32_t count = 0;
    const tQxSystemSettingDef* table = QxSystemSettings_DefTable(&count);
    // Everything is deleted before the first announcement, so a subscriber that reads another
    // setting while being told of one already gets that setting's default.
    prv_forget_all("QxSystemSettings_Reset");
    for (uint32_t i = 0; i < count; ++i) {
        // Taken anew for each row, so other threads can get in between two announcements. The
        // manager is called directly here, without going through the service queue that
        // prv_announce uses.
        tPrvLock lock;
        Qx_SettingsMgr_HandleChangeMsg(static_cast<uint16_t>(table[i].id));
        QxSystemSettings_ApplyChange(table[i].id);
    }
}
