/*
 * Keeps the user's alarms in a packed table, with a second table mapping alarm indexes to the
 * applications that own them, and works out when alarms ring. Init reads both from the system
 * store, converting older layouts, then validates them and saves if that changed anything. Later
 * edits work on the copy in memory and tell the listeners; the tables reach the store when
 * Qx_UserAlarms_Save or Qx_PurgeAlarms is called, though alert strings are written and deleted at
 * once. The functions here do not take the lock themselves, so callers hold Qx_UserAlarms_Lock
 * around them. An index shifts when an earlier alarm is deleted, while the low half of an alarm's
 * id stays the same through edits.
 */
#include "qx_private/qx_system/qx_alarms.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_bitset.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_alarms.cpp";
static constexpr uint32_t kQxAssertType = 31;
static constexpr uint32_t kQxDay = 86400;
static constexpr uint32_t kQxWeek = 7 * kQxDay;
static constexpr uint32_t kQxListenerSlots = 2;
// A 4-byte head followed by 8 entries of 8 bytes: 4 + 64 = 68.
static constexpr uint32_t kQxV1MapSize = 68;
static constexpr uint8_t kQxV1MaxCount = 8;
static constexpr uint32_t kQxV1EntrySize = 8;

static tQxVosMutex s_lock;
static bool s_initialised = false;
// A value above 0 is an open handle; prv_open_store opens the store on first need and keeps it
// open.
static tQxHandle s_kv = 0;
// Slots 0 to count - 1 are in use without gaps, and each alarm's index field equals its position.
// The map refers to alarms by that position, so a change of positions must update both.
static tQxAlarmTable s_table;
static tQxAlarmAppMap s_map;
// A null slot is free.
static std::array<tQxUserAlarmsListener, kQxListenerSlots> s_listeners{};

static void prv_assert(uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(kQxAssertType, reinterpret_cast<uintptr_t>(&prv_assert), kQxSource, line, func, expr);
}

static uint32_t prv_now() { return Qx_Vos_GetTimeSec(); }

static bool prv_repeats(const tQxAlarm* a) { return (a->day_flags & QX_ALARM_REPEAT) != 0; }
// The low seven bits are weekdays, from Monday in bit 0 to Sunday in bit 6, as prv_day_bit lays
// them out.
static uint8_t prv_days(const tQxAlarm* a) { return a->day_flags & 0x7F; }

// The id points to the alarm that was added, changed or deleted; a null id says that the list as a
// whole was replaced or cleared.
static void prv_notify(uint32_t time, uint32_t kind, const uint64_t* id) {
    for (tQxUserAlarmsListener listener : s_listeners) {
        if (listener != nullptr) {
            listener(time, kind, id);
        }
    }
}

// Leaves a valid empty table rather than plain zeros: without magic and version,
// Qx_UserAlarms_Validate would wipe it again and report a change.
static void prv_empty() {
    memset(&s_table, 0, sizeof s_table);
    s_table.magic = QX_ALARM_MAGIC;
    s_table.version = QX_ALARM_VERSION;
    s_table.next_id = 1;
    memset(&s_map, 0, sizeof s_map);
}

static void prv_purge_logged(const char* name) {
    prv_empty();
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Any Alarms have been purged.", name);
}

static eQxStatus prv_open_store(const char* name) {
    if (s_kv > 0) {
        return kqx_ok;
    }
    eQxStatus res = Qx_Kv_Open(kqx_kv_store_system, &s_kv);
    if (res != kqx_ok) {
        prv_assert(__LINE__, name, "res == kqx_ok");
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot open KV store!", name);
        // Back to 0, so that the next caller tries to open the store again.
        s_kv = 0;
    }
    return res;
}

// The map follows the table: one entry per used slot, all of them the system's,
// which Clean never removes.
static void prv_rebuild_map(const char* name) {
    memset(&s_map, 0, sizeof s_map);
    s_map.map_count = s_table.count;
    for (uint8_t i = 0; i < s_table.count; i++) {
        s_map.entries[i].alarm_index = i;
        s_map.entries[i].app_id = QXAPPID_SYSTEM;
    }
    Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: KV entry for alarm map not found, rebuilt for %u alarms.", name,
                s_table.count);
}

static eQxStatus prv_read_map(const char* name) {
    uint16_t length = 0;
    eQxStatus res = Qx_Kv_Read(s_kv, kqx_kv_key_alarm_app_map, sizeof s_map, &length, &s_map);
    // Not found is returned even though the map has just been rebuilt and can be used.
    if (res == kqx_kv_key_not_found) {
        prv_rebuild_map(name);
    } else if (res != kqx_ok) {
        prv_assert(__LINE__, name, "res == kqx_ok");
    }
    return res;
}

// Copies the stored bytes aside and clears the table for the conversion.
static uint8_t* prv_copy_aside(const char* name) {
    // The caller owns the copy and frees it. When memory runs out the table is left unconverted,
    // and the caller's false makes Qx_UserAlarms_Read purge it.
    auto* old = static_cast<uint8_t*>(malloc(sizeof s_table));
    if (old == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not malloc memory for migration!", name);
        return nullptr;
    }
    memcpy(old, &s_table, sizeof s_table);
    // The older slots are shorter, so the fields they lack read as 0 after the conversion.
    memset(&s_table, 0, sizeof s_table);
    return old;
}

// Versions 4 and 5: the same header, shorter slots packed one after the other.
static bool prv_migrate_v4_v5(const char* name, uint8_t version) {
    uint8_t* old = prv_copy_aside(name);
    if (old == nullptr) {
        return false;
    }
    tQxAlarmTable header;
    memcpy(&header, old, offsetof(tQxAlarmTable, alarms));
    // Checked before the loop, as a larger count would write beyond the table.
    bool ok = header.count <= QX_ALARM_MAX;
    if (ok) {
        const uint32_t entry = version == 5 ? 39 : 37;
        s_table.last_eval_time = header.last_eval_time;
        s_table.entry_mask = header.entry_mask;
        s_table.next_id = header.next_id;
        s_table.count = header.count;
        s_table.magic = QX_ALARM_MAGIC;
        s_table.version = QX_ALARM_VERSION;
        for (uint8_t i = 0; i < header.count; i++) {
            // Slots are found by their old size: in version 5, slot 2 starts 2 * 39 = 78 bytes
            // after the header.
            memcpy(&s_table.alarms[i], old + offsetof(tQxAlarmTable, alarms) + i * entry, entry);
        }
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Alarms migrated from V%u to V6.", name, version);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invalid V%u entry in KV store!", name, version);
    }
    free(old);
    return ok;
}

// Version 1: a count and the first 8 bytes of each slot; its map has at most 8 entries.
static bool prv_migrate_v1(const char* name) {
    uint8_t* old = prv_copy_aside(name);
    if (old == nullptr) {
        return false;
    }
    // In this layout the count is byte 4 and the slots follow from byte 5, so slot 2 starts at 5 +
    // 8 * 2 = 21.
    uint8_t count = old[4];
    bool ok = count <= kQxV1MaxCount;
    if (ok) {
        s_table.magic = QX_ALARM_MAGIC;
        s_table.version = QX_ALARM_VERSION;
        s_table.next_id = 1;
        s_table.count = count;
        for (uint8_t i = 0; i < count; i++) {
            tQxAlarm* a = &s_table.alarms[i];
            memcpy(a, old + 5 + kQxV1EntrySize * i, kQxV1EntrySize);
            // The 8 stored bytes are all that version 1 gives, so the string slot, id and index
            // are filled in here. Ids count up from 1 in table order.
            a->entry_slot = QX_ALARM_NO_ENTRY;
            a->id = QxAlarm_MakeId(1, s_table.next_id++);
            a->index = i;
        }
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Alarms migrated from V1 to V5.", name);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invalid V1 entry in KV store!", name);
        prv_assert(__LINE__, name, "false");
    }
    free(old);
    if (!ok) {
        return false;
    }
    uint8_t map[kQxV1MapSize] = {};
    uint16_t length = 0;
    // The map is read here rather than by prv_read_map, because it too has its older form and must
    // be checked against the smaller limit before it is copied.
    eQxStatus res = Qx_Kv_Read(s_kv, kqx_kv_key_alarm_app_map, sizeof map, &length, map);
    memset(&s_map, 0, sizeof s_map);
    if (res == kqx_kv_key_not_found) {
        prv_rebuild_map(name);
        return true;
    }
    if (map[0] > kQxV1MaxCount) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invalid V1 entry in KV store!", name);
        return false;
    }
    s_map.map_count = map[0];
    memcpy(s_map.entries, map + 4, kQxV1EntrySize * map[0]);
    return true;
}

// The status tells how the store read went, not whether the alarms survived: a table that cannot
// be used is replaced by an empty one and the status of the read is still returned.
eQxStatus Qx_UserAlarms_Read() {
    static const char* const kName = "Qx_UserAlarms_Read";
    eQxStatus res = prv_open_store(kName);
    if (res != kqx_ok) {
        return res;
    }
    uint16_t length = 0;
    res = Qx_Kv_Read(s_kv, kqx_kv_key_alarms, sizeof s_table, &length, &s_table);
    if (res == kqx_kv_key_not_found) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: KV entry for alarm info not found!", kName);
        uint16_t map_length = 0;
        // The map is read for its status alone, as the purge on the next line empties it along
        // with the table.
        eQxStatus map_res = Qx_Kv_Read(s_kv, kqx_kv_key_alarm_app_map, sizeof s_map, &map_length, &s_map);
        prv_purge_logged(kName);
        return map_res;
    }
    if (res != kqx_ok) {
        prv_assert(__LINE__, kName, "res == kqx_ok");
    }
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&s_table);
    if (s_table.magic == QX_ALARM_MAGIC && s_table.version == QX_ALARM_VERSION) {
        if (s_table.count > QX_ALARM_MAX) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invalid V6 entry in KV store!", kName);
            prv_purge_logged(kName);
            return res;
        }
    } else if (raw[5] != 0xAA) {
        if (!prv_migrate_v1(kName)) {
            prv_purge_logged(kName);
        }
        // Returns without prv_read_map, since prv_migrate_v1 has dealt with the map already.
        return res;
    } else if (s_table.version == 5 || s_table.version == 4) {
        if (!prv_migrate_v4_v5(kName, s_table.version)) {
            prv_purge_logged(kName);
            return res;
        }
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Invalid version in KV store!", kName);
        prv_purge_logged(kName);
        return res;
    }
    return prv_read_map(kName);
}

// Returns true when the table was altered and so needs saving. Alarms that are broken or can no
// longer ring are deleted, which also notifies the listeners.
bool Qx_UserAlarms_Validate() {
    static const char* const kName = "Qx_UserAlarms_Validate";
    if (s_table.magic != QX_ALARM_MAGIC || s_table.version != QX_ALARM_VERSION) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Config doesn't match so we have to wipe all alarms!", kName);
        prv_empty();
        return true;
    }
    if (s_table.count == 0) {
        return false;
    }
    uint32_t now = prv_now();
    bool changed = false;
    bool clear_one_shot_days = false;
    uint8_t i = 0;
    // The index moves on only past an alarm that is kept. A deletion shifts the next alarm into
    // slot i, so the same index is looked at again.
    while (i < s_table.count) {
        tQxAlarm* a = &s_table.alarms[i];
        // A repeating alarm without a weekday has no day on which to ring.
        if (prv_repeats(a) && prv_days(a) == 0) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Deleting alarm in index %d as days bits are invalid!.", kName,
                        i);
            prv_assert(__LINE__, kName, "false");
            Qx_UserAlarms_Delete(i, now);
            changed = true;
            continue;
        }
        // Weekday bits mean nothing for an alarm that rings once. They are noted here and cleared
        // for the whole table after the loop.
        if (!prv_repeats(a) && (a->day_flags & 0x7E) != 0) {
            changed = true;
            clear_one_shot_days = true;
        }
        if (!prv_repeats(a) && a->has_date &&
            (a->date.year == 0 || a->date.month < 1 || a->date.month > 12 || a->date.day < 1 || a->date.day > 31)) {
            Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Deleting alarm in index %d as date is invalid!.", kName, i);
            prv_assert(__LINE__, kName, "false");
            Qx_UserAlarms_Delete(i, now);
            changed = true;
            continue;
        }
        if (a->unix_time == 0 && a->creation_ts == 0) {
            // Qx_UserAlarms_FindNext looks for times after creation_ts, so a missing one is set to
            // now. This alone does not count as a change to save.
            a->creation_ts = now;
        }
        if (a->has_date) {
            uint32_t at = Qx_UserAlarms_DateToTime(a->date.year, a->date.month, a->date.day, QxAlarm_TimeOfDay(a));
            // A dated alarm that fell due while the system was off still rings once
            // after start-up; only one that can no longer ring goes.
            bool pending =
                QxAlarm_IsEnabled(a) && s_table.last_eval_time != 0 && Qx_Vos_TimeGt(at, s_table.last_eval_time);
            // For example, with the last evaluation at 1000 and now at 2000, an enabled alarm
            // dated 1500 stays because it has not been evaluated yet. One dated 900, a disabled
            // one, or either when the last evaluation time is 0, is deleted.
            if (Qx_Vos_TimeLe(at, now) && !pending) {
                Qx_DebugLog(kQxDebugLogLevel_Debug,
                            "%s: Deleting alarm in index %d (specified by date/expiration time has passed)", kName, i);
                prv_assert(__LINE__, kName, "false");
                Qx_UserAlarms_Delete(i, now);
                changed = true;
                continue;
            }
        }
        i++;
    }
    if (clear_one_shot_days) {
        for (uint8_t k = 0; k < s_table.count; k++) {
            if (!prv_repeats(&s_table.alarms[k])) {
                s_table.alarms[k].day_flags = 0;
            }
        }
    }
    if (changed) {
        prv_assert(__LINE__, kName, "list_altered == false");
    }
    return changed;
}

eQxStatus Qx_UserAlarms_Init() {
    QX_CHECK_AT(Qx_Vos_MutexCreate(&s_lock, "Alarms Mutex") == kqx_ok, kQxSource, __LINE__);
    // The empty table is in place before the read, so a store that cannot be opened leaves no
    // alarms rather than stale ones.
    prv_empty();
    if (s_kv > 0) {
        Qx_Kv_Close(s_kv);  // a start after an earlier one reads through a handle of its own
    }
    s_kv = 0;
    // Listeners from an earlier start are dropped, so they have to register after this call.
    s_listeners.fill(nullptr);
    // The status can be ignored, since what follows validates whatever table is left in memory.
    Qx_UserAlarms_Read();
    if (Qx_UserAlarms_Validate()) {
        Qx_UserAlarms_Save();
    }
    s_initialised = true;
    return kqx_ok;
}

bool Qx_UserAlarms_IsInitialised() { return s_initialised; }

// Removes the tables and the strings of every slot from the store, through a handle of its own if
// none is open, then clears the state in memory.
void Qx_UserAlarms_ResetForTest() {
    tQxHandle kv = s_kv;
    if (kv <= 0 && Qx_Kv_Open(kqx_kv_store_system, &kv) != kqx_ok) {
        kv = 0;
    }
    if (kv > 0) {
        Qx_Kv_Delete(kv, kqx_kv_key_alarms);
        Qx_Kv_Delete(kv, kqx_kv_key_alarm_app_map);
        for (uint16_t slot = 0; slot < QX_ALARM_ENTRY_SLOTS; slot++) {
            Qx_Kv_Delete(kv, kqx_kv_key_alarm_token_base + slot);
            Qx_Kv_Delete(kv, kqx_kv_key_alarm_message_base + slot);
        }
        Qx_Kv_Close(kv);
    }
    s_kv = 0;
    prv_empty();
    s_listeners.fill(nullptr);
    s_initialised = false;
}

// The mutex is made by Qx_UserAlarms_Init, which must have run. The wait has no limit, and a
// failure to lock is fatal.
void Qx_UserAlarms_Lock() {
    QX_CHECK_AT(Qx_Vos_MutexLock(&s_lock, QX_VOS_WAIT_FOREVER) == kqx_ok, kQxSource, __LINE__);
}

void Qx_UserAlarms_Unlock() { QX_CHECK_AT(Qx_Vos_MutexUnlock(&s_lock) == kqx_ok, kQxSource, __LINE__); }

eQxStatus Qx_UserAlarms_Save() {
    static const char* const kName = "Qx_UserAlarms_Save";
    eQxStatus res = prv_open_store(kName);
    if (res != kqx_ok) {
        return res;
    }
    // The store takes even lengths: the header, the used slots and the two bytes after them, rounded down.
    uint16_t length = static_cast<uint16_t>((19 + sizeof(tQxAlarm) * s_table.count) & ~1u);
    res = Qx_Kv_Write(s_kv, kqx_kv_key_alarms, length, &s_table);
    if (res != kqx_ok) {
        prv_assert(__LINE__, kName, "res == kqx_ok");
    }
    uint16_t map_length = static_cast<uint16_t>(4 + sizeof(tQxAlarmAppMapEntry) * s_map.map_count);
    // The map is written even when the table write failed; the first of the two errors is the one
    // returned.
    eQxStatus map_res = Qx_Kv_Write(s_kv, kqx_kv_key_alarm_app_map, map_length, &s_map);
    if (map_res != kqx_ok) {
        prv_assert(__LINE__, kName, "res == kqx_ok");
    }
    return res != kqx_ok ? res : map_res;
}

uint8_t Qx_UserAlarms_GetCount() { return s_table.count; }

// The pointer leads into the live table, so a later deletion can put a different alarm behind it.
tQxAlarm* Qx_UserAlarms_GetByIndex(uint8_t index) { return index < s_table.count ? &s_table.alarms[index] : nullptr; }

tQxAlarm* Qx_UserAlarms_FindById(uint64_t* id, bool exact) {
    if (id == nullptr) {
        return nullptr;
    }
    for (uint8_t i = 0; i < s_table.count; i++) {
        tQxAlarm* a = &s_table.alarms[i];
        // The low half of an id names the alarm and the high half counts its edits. An alarm
        // created as (1, 7) becomes (2, 7) after one edit: an exact search for (1, 7) then gives
        // null with *id unchanged, while an unknown low half sets *id to 0, which lets the caller
        // tell an edited alarm from a deleted one.
        if (QxAlarm_IdLo(a->id) == QxAlarm_IdLo(*id)) {
            return !exact || a->id == *id ? a : nullptr;
        }
    }
    *id = 0;
    return nullptr;
}

static bool prv_bad_repeat(const tQxAlarm* a, uint32_t line, const char* name) {
    // A repeating alarm needs at least one weekday and may not carry a date.
    if (prv_repeats(a) && (prv_days(a) == 0 || a->has_date)) {
        prv_assert(line, name, "0");
        return true;
    }
    return false;
}

// Bit 0 of time is the enabled flag and the seconds since midnight sit above it. 07:30 is 27000
// seconds, stored as 54000 when disabled and 54001 when enabled; the flag is kept here.
static void prv_set_time_of_day(tQxAlarm* a, uint32_t tod) { a->time = (tod << 1) | (a->time & 1u); }

// The caller's struct is filled in too, so it holds the new id and index afterwards.
eQxStatus Qx_UserAlarms_SetNew(tQxAlarm* alarm, uint32_t time) {
    if (alarm == nullptr) {
        return kqx_error;
    }
    if (s_table.count >= QX_ALARM_MAX) {
        return kqx_invalid_param;
    }
    if (prv_bad_repeat(alarm, __LINE__, "Qx_UserAlarms_SetNew")) {
        return kqx_error;
    }
    if (alarm->unix_time != 0) {
        // Derives the time of day from the absolute time so that the two agree.
        prv_set_time_of_day(alarm, Qx_UserAlarms_TimeOfDay(alarm->unix_time));
    }
    alarm->alert_state = 0;
    alarm->snz_auto = 0;
    alarm->snz_count = 0;
    alarm->entry_slot = QX_ALARM_NO_ENTRY;
    alarm->alert_id_len = 0;
    alarm->alert_msg_len = 0;
    alarm->creation_ts = time;
    alarm->is_smart_wake = 0;
    alarm->index = s_table.count;
    alarm->id = QxAlarm_MakeId(1, s_table.next_id++);
    s_table.alarms[s_table.count] = *alarm;
    s_table.count++;
    // Comes after the alarm has its index, under which the calling process is recorded as owner.
    Qx_UserAlarms_AppMapSet(alarm->index, Qx_Vos_GetCurrentProcessId());
    uint64_t id = alarm->id;
    prv_notify(time, kqx_alarm_change_added, &id);
    return kqx_ok;
}

eQxStatus Qx_UserAlarms_SetAlarm(uint8_t index, tQxAlarm* alarm, uint32_t time) {
    if (index >= s_table.count || alarm == nullptr) {
        return kqx_error;
    }
    tQxAlarm* slot = &s_table.alarms[index];
    // While a snooze count is set, the time of day is left as given and may differ from unix_time.
    if (alarm->unix_time != 0 && alarm->snz_count == 0) {
        prv_set_time_of_day(alarm, Qx_UserAlarms_TimeOfDay(alarm->unix_time));
    }
    // Taking over the stored id first makes the comparison see real differences only. An unchanged
    // alarm returns here without a new edit number or a notification.
    alarm->id = slot->id;
    if (memcmp(alarm, slot, sizeof *slot) == 0) {
        return kqx_ok;
    }
    if (prv_bad_repeat(alarm, __LINE__, "Qx_UserAlarms_SetAlarm")) {
        return kqx_error;
    }
    alarm->id = QxAlarm_MakeId(QxAlarm_IdHi(slot->id) + 1, QxAlarm_IdLo(slot->id));
    // Switching an alarm on starts it afresh: with creation_ts at the present, times that passed
    // while it was off do not count.
    if (QxAlarm_IsEnabled(alarm) && !QxAlarm_IsEnabled(slot)) {
        alarm->creation_ts = time;
        alarm->is_smart_wake = 0;
    }
    // Listeners get the id from before the edit, which is the one they may already hold.
    uint64_t previous = slot->id;
    *slot = *alarm;
    prv_notify(time, kqx_alarm_change_changed, &previous);
    return kqx_ok;
}

eQxStatus Qx_UserAlarms_SetEnabled(uint8_t index, bool enabled, uint32_t time) {
    if (index >= s_table.count) {
        return kqx_error;
    }
    tQxAlarm* a = &s_table.alarms[index];
    // Asking for the state the alarm already has is an error, so neither the id nor the listeners
    // are touched.
    if (QxAlarm_IsEnabled(a) == enabled) {
        return kqx_error;
    }
    uint64_t previous = a->id;
    // Changes bit 0, the enabled flag, and leaves the time of day in the upper bits.
    a->time = (a->time & ~1u) | (enabled ? 1u : 0u);
    a->id = QxAlarm_MakeId(QxAlarm_IdHi(a->id) + 1, QxAlarm_IdLo(a->id));
    if (enabled) {
        a->creation_ts = time;
        a->is_smart_wake = 0;
    }
    prv_notify(time, kqx_alarm_change_changed, &previous);
    return kqx_ok;
}

// The position must lie within the map. Later entries move down in order, and the vacated last one
// is marked as unused.
static void prv_map_remove_at(uint8_t position) {
    for (uint8_t k = position; k + 1 < s_map.map_count; k++) {
        s_map.entries[k] = s_map.entries[k + 1];
    }
    s_map.entries[s_map.map_count - 1] = {QX_ALARM_NO_ENTRY, {0, 0, 0}, 0};
    s_map.map_count--;
}

static void prv_decrement_alarm_index_app_map(uint8_t deleted) {
    for (uint8_t k = 0; k < s_map.map_count; k++) {
        tQxAlarmAppMapEntry* e = &s_map.entries[k];
        // After alarm 2 is deleted, entries for alarms 3 and 4 become 2 and 3. The deleted alarm's
        // own entry has to be gone by now; a leftover one for index 0 cannot be lowered, so it is
        // reported and marked unused.
        if (e->alarm_index >= deleted && e->alarm_index != QX_ALARM_NO_ENTRY) {
            if (e->alarm_index == 0) {
                prv_assert(__LINE__, "prv_decrement_alarm_index_app_map", "false");
                e->alarm_index = QX_ALARM_NO_ENTRY;
            } else {
                e->alarm_index--;
            }
        }
    }
}

eQxStatus Qx_UserAlarms_Delete(uint8_t index, uint32_t time) {
    if (index >= s_table.count) {
        return kqx_error;
    }
    tQxAlarm* a = &s_table.alarms[index];
    // Copied now because the shift below overwrites this slot, and the listeners still need the
    // id.
    uint64_t id = a->id;
    // The strings go before the slot does, while its entry_slot and lengths can still be read. A
    // string that was not set is not looked for, and a failed delete is logged without stopping
    // the removal.
    if (a->entry_slot != QX_ALARM_NO_ENTRY && a->entry_slot < QX_ALARM_ENTRY_SLOTS && s_kv > 0) {
        if (a->alert_id_len != 0 && Qx_Kv_Delete(s_kv, kqx_kv_key_alarm_token_base + a->entry_slot) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Could not delete Alert Token");
        }
        if (a->alert_msg_len != 0 && Qx_Kv_Delete(s_kv, kqx_kv_key_alarm_message_base + a->entry_slot) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Could not delete Alert Message");
        }
        s_table.entry_mask &= ~(1u << a->entry_slot);
    }
    for (uint8_t k = index; k + 1 < s_table.count; k++) {
        // Closes the gap: deleting index 1 of 4 moves alarms 2 and 3 to 1 and 2 and corrects their
        // index fields. Pointers and indexes held by callers past this point no longer match.
        s_table.alarms[k] = s_table.alarms[k + 1];
        s_table.alarms[k].index = k;
    }
    s_table.count--;
    memset(&s_table.alarms[s_table.count], 0, sizeof(tQxAlarm));
    for (uint8_t k = 0; k < s_map.map_count; k++) {
        if (s_map.entries[k].alarm_index == index) {
            prv_map_remove_at(k);
            break;
        }
    }
    // Must follow the removal of the deleted alarm's entry, or that entry would be lowered as well
    // and point to its neighbour.
    prv_decrement_alarm_index_app_map(index);
    prv_notify(time, kqx_alarm_change_deleted, &id);
    return kqx_ok;
}

static eQxStatus prv_write_string(uint16_t key, const char* text, uint16_t length) {
    // The store takes even lengths, so 5 bytes are written as 4 and a single byte is not written
    // at all.
    uint16_t even = length & ~1u;
    if (even == 0) {
        return kqx_ok;  // nothing the store can hold; the recorded length still says what was given
    }
    return Qx_Kv_Write(s_kv, key, even, text);
}

eQxStatus Qx_UserAlarms_SetMsgAndToken(uint8_t index, const char* message, uint16_t message_length, const char* token,
                                       uint16_t token_length) {
    static const char* const kName = "Qx_UserAlarms_SetMsgAndToken";
    if (index >= s_table.count) {
        return kqx_invalid_param;
    }
    if (prv_open_store(kName) != kqx_ok) {
        return kqx_no_resources;
    }
    tQxAlarm* a = &s_table.alarms[index];
    if (a->entry_slot == QX_ALARM_NO_ENTRY) {
        uint8_t s = 0;
        // Takes the lowest free bit: with mask 1011 in binary, slots 0, 1 and 3 are taken and s
        // stops at 2. The token and the message share this number under separate key bases.
        while (s < QX_ALARM_ENTRY_SLOTS && (s_table.entry_mask & (1u << s)) != 0) {
            s++;
        }
        if (s == QX_ALARM_ENTRY_SLOTS) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Could not find key", kName);
            return kqx_no_resources;
        }
        s_table.entry_mask |= 1u << s;
        a->entry_slot = s;
    }
    if (token != nullptr && token_length != 0) {
        if (prv_write_string(kqx_kv_key_alarm_token_base + a->entry_slot, token, token_length) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: KV store write for Alert Token failed", kName);
            return kqx_no_resources;
        }
        // The length recorded is the one given, not the even one stored, so a caller asking for
        // the size learns the original.
        a->alert_id_len = token_length;
        // Each string written counts as an edit of its own, so setting both raises the high half
        // by 2. The listeners are not called.
        a->id = QxAlarm_MakeId(QxAlarm_IdHi(a->id) + 1, QxAlarm_IdLo(a->id));
    }
    if (message != nullptr && message_length != 0) {
        if (prv_write_string(kqx_kv_key_alarm_message_base + a->entry_slot, message, message_length) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: KV store write for Alert Message failed", kName);
            return kqx_no_resources;
        }
        a->alert_msg_len = message_length;
        a->id = QxAlarm_MakeId(QxAlarm_IdHi(a->id) + 1, QxAlarm_IdLo(a->id));
    }
    return kqx_ok;
}

// Reads a stored string the way every caller expects: terminated, with the length
// of what was read plus the terminator that the store could not keep.
eQxStatus QxAlarms_ReadString(tQxHandle kv, uint16_t key, uint16_t size, char* buffer, uint16_t* length) {
    uint16_t n = 0;
    eQxStatus res = Qx_Kv_Read(kv, key, size, &n, buffer);
    // A value too big for the buffer is treated as a success that was cut short, while any other
    // failure yields an empty string.
    if (res != kqx_ok && res != kqx_kv_more_data_than_allocated) {
        n = 0;
        if (size != 0) {
            buffer[0] = 0;
        }
    } else {
        // With "Eggs" stored as 4 bytes and a buffer of 16, n becomes 5 and the terminator goes to
        // buffer[4]. With a buffer of 4 there is no room to add one, so it replaces the last
        // character and leaves "Egg".
        if (n < size) {
            n++;
        }
        if (n != 0) {
            buffer[n - 1] = 0;
        }
    }
    if (length != nullptr) {
        *length = n;
    }
    return res;
}

static eQxStatus prv_get_string(uint8_t index, bool token, uint16_t size, char* buffer, uint16_t* length) {
    if (index >= s_table.count) {
        return kqx_invalid_param;
    }
    const tQxAlarm* a = &s_table.alarms[index];
    uint16_t recorded = token ? a->alert_id_len : a->alert_msg_len;
    if (a->entry_slot == QX_ALARM_NO_ENTRY) {
        if (length != nullptr) {
            *length = 0;
        }
        return kqx_kv_key_not_found;
    }
    // A null buffer asks for the size: the recorded length comes back with the "more data" status,
    // or "not found" if no such string was set.
    if (buffer == nullptr) {
        if (length != nullptr) {
            *length = recorded;
        }
        return recorded != 0 ? kqx_kv_more_data_than_allocated : kqx_kv_key_not_found;
    }
    if (prv_open_store("prv_get_string") != kqx_ok) {
        return kqx_kv_key_not_found;
    }
    uint16_t base = token ? kqx_kv_key_alarm_token_base : kqx_kv_key_alarm_message_base;
    return QxAlarms_ReadString(s_kv, base + a->entry_slot, size, buffer, length);
}

eQxStatus Qx_UserAlarms_GetAlertToken(uint8_t index, uint16_t size, char* buffer, uint16_t* length) {
    return prv_get_string(index, true, size, buffer, length);
}

eQxStatus Qx_UserAlarms_GetAlertMessage(uint8_t index, uint16_t size, char* buffer, uint16_t* length) {
    return prv_get_string(index, false, size, buffer, length);
}

// Removes alarms whose owner is no longer installed, going by the map. The result stays in memory
// until it is saved. If the installed set cannot be read, nothing is removed.
eQxStatus Qx_UserAlarms_Clean() {
    static const char* const kName = "Qx_UserAlarms_Clean";
    tQxBitset128 installed;
    eQxStatus res = Qxsys_Appmgr_GetInstalledSet(&installed);
    if (res != kqx_ok) {
        return res;
    }
    uint8_t k = 0;
    while (k < s_map.map_count) {
        // A copy, because the removals below move the entries of the map.
        const tQxAlarmAppMapEntry e = s_map.entries[k];
        bool system = e.app_id >= QXAPPID_SYSTEM && e.app_id < QXAPPID_INVALID;
        // Ids from QXAPPID_SYSTEM up to QXAPPID_INVALID are kept without looking them up, and the
        // range tests come before the bitset is read.
        if (system || (e.app_id > 0 && e.app_id < QXAPPID_INVALID && Qxutil_Bitset128_Test(&installed, e.app_id))) {
            k++;
            continue;
        }
        prv_assert(__LINE__, kName, "false");
        // An entry without a usable owner or alarm index is dropped by itself; no alarm is deleted
        // for it.
        if (e.app_id == 0 || e.app_id >= QXAPPID_INVALID || e.alarm_index >= s_table.count) {
            prv_map_remove_at(k);
            continue;
        }
        Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: Deleting alarm in index %d as app_id %d is invalid!.", kName,
                    e.alarm_index, static_cast<int>(e.app_id));
        // Deleting the alarm takes its map entry along, so k stays where it is and meets the next
        // entry.
        Qx_UserAlarms_Delete(e.alarm_index, prv_now());
    }
    return kqx_ok;
}

void Qx_UserAlarms_Clear(uint32_t time) {
    prv_empty();
    prv_notify(time, kqx_alarm_change_deleted, nullptr);
}

// Empties memory first and then writes both tables at once, without telling the listeners. False
// means the store may still hold old alarms, although memory is empty.
bool Qx_PurgeAlarms() {
    static const char* const kName = "Qx_PurgeAlarms";
    prv_empty();
    Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Any Alarms have been purged.", kName);
    if (prv_open_store(kName) != kqx_ok) {
        return false;
    }
    eQxStatus res_alarm = Qx_Kv_Write(s_kv, kqx_kv_key_alarms, sizeof s_table, &s_table);
    if (res_alarm != kqx_ok) {
        prv_assert(__LINE__, kName, "resAlarm == kqx_ok");
    }
    eQxStatus res_map = Qx_Kv_Write(s_kv, kqx_kv_key_alarm_app_map, sizeof s_map, &s_map);
    if (res_map != kqx_ok) {
        prv_assert(__LINE__, kName, "resAlarmMap == kqx_ok");
    }
    return res_alarm == kqx_ok && res_map == kqx_ok;
}

eQxStatus Qx_UserAlarms_SetTable(const tQxAlarmTable* table, uint32_t time) {
    if (table == nullptr) {
        return kqx_error;
    }
    if (table->count > QX_ALARM_MAX) {
        return kqx_invalid_param;
    }
    memcpy(&s_table, table, sizeof s_table);
    // The given alarms get new ids and no string slots, since their strings are not part of the
    // table. Only the alarms' own settings and the last evaluation time carry over.
    s_table.entry_mask = 0;
    s_table.next_id = 1;
    memset(&s_map, 0, sizeof s_map);
    uint32_t owner = Qx_Vos_GetCurrentProcessId();
    for (uint8_t i = 0; i < QX_ALARM_MAX; i++) {
        if (i < s_table.count) {
            tQxAlarm* a = &s_table.alarms[i];
            a->index = i;
            a->entry_slot = QX_ALARM_NO_ENTRY;
            a->alert_id_len = 0;
            a->alert_msg_len = 0;
            a->id = QxAlarm_MakeId(1, s_table.next_id++);
            s_map.entries[i] = {i, {0, 0, 0}, owner};
        } else {
            s_map.entries[i] = {QX_ALARM_NO_ENTRY, {0, 0, 0}, 0};
        }
    }
    s_map.map_count = s_table.count;
    // Runs once table and map agree, because it may delete alarms and that edits both.
    Qx_UserAlarms_Validate();
    prv_notify(time, kqx_alarm_change_deleted, nullptr);
    return kqx_ok;
}

bool Qx_UserAlarms_AnyEnabled() {
    for (uint8_t i = 0; i < s_table.count; i++) {
        // Flags equal to QX_ALARM_REPEAT alone mean a repeating alarm without weekdays, which
        // cannot ring and does not count.
        if (QxAlarm_IsEnabled(&s_table.alarms[i]) && s_table.alarms[i].day_flags != QX_ALARM_REPEAT) {
            return true;
        }
    }
    return false;
}

uint32_t Qx_UserAlarms_GetLastEvalTime() { return s_table.last_eval_time; }

void Qx_UserAlarms_SetLastEvalTime(uint32_t t) {
    s_table.last_eval_time = t;
    if (t == 0) {
        return;  // "nothing pending" is no moment to move creation times back to
    }
    for (uint8_t i = 0; i < s_table.count; i++) {
        // creation_ts is a lower bound for the next ring, so one later than the evaluation time
        // would hold the alarm back, for example after the clock was set back. With t at 1000, a
        // creation time of 5000 becomes 1000.
        if (s_table.alarms[i].creation_ts > t) {
            s_table.alarms[i].creation_ts = t;
        }
    }
}

// Takes the first free slot and fails when both are in use. A listener registered twice is called
// twice.
eQxStatus Qx_UserAlarms_RegisterListener(tQxUserAlarmsListener listener) {
    for (tQxUserAlarmsListener& slot : s_listeners) {
        if (slot == nullptr) {
            slot = listener;
            return kqx_ok;
        }
    }
    return kqx_no_resources;
}

eQxStatus Qx_UserAlarms_UnregisterListener(tQxUserAlarmsListener listener) {
    for (tQxUserAlarmsListener& slot : s_listeners) {
        // Without the null test, unregistering null would match a free slot and report success.
        if (slot == listener && listener != nullptr) {
            slot = nullptr;
            return kqx_ok;
        }
    }
    return kqx_no_resources;
}

// Keeps one entry per alarm: a known index gets its owner replaced, a new one is appended. A full
// map is left as it is, and the count is returned either way.
uint8_t Qx_UserAlarms_AppMapSet(uint8_t alarm_index, uint32_t app_id) {
    for (uint8_t k = 0; k < s_map.map_count; k++) {
        if (s_map.entries[k].alarm_index == alarm_index) {
            s_map.entries[k].app_id = app_id;
            return s_map.map_count;
        }
    }
    if (s_map.map_count < QX_ALARM_MAX) {
        s_map.entries[s_map.map_count] = {alarm_index, {0, 0, 0}, app_id};
        s_map.map_count++;
    }
    return s_map.map_count;
}

uint8_t Qx_UserAlarms_AppMapRemove(uint8_t alarm_index) {
    for (uint8_t k = 0; k < s_map.map_count; k++) {
        if (s_map.entries[k].alarm_index == alarm_index) {
            prv_map_remove_at(k);
            break;
        }
    }
    return s_map.map_count;
}

const tQxAlarmAppMap* Qx_UserAlarms_GetAppMap() { return &s_map; }

// --- When alarms ring ---

static bool prv_local(uint32_t t, struct tm* out) {
    // Widened because Qx_localtime reads its time through a 64-bit pointer.
    int64_t seconds = t;
    return Qx_localtime(&seconds, out) != nullptr;
}

// Seconds since local midnight. A failed conversion gives 0, which looks the same as midnight.
uint32_t Qx_UserAlarms_TimeOfDay(uint32_t t) {
    struct tm local;
    if (!prv_local(t, &local)) {
        return 0;
    }
    return static_cast<uint32_t>(local.tm_sec + 60 * local.tm_min + 3600 * local.tm_hour);
}

static uint32_t prv_weekday(uint32_t t) {
    struct tm local;
    return prv_local(t, &local) ? static_cast<uint32_t>(local.tm_wday) : 0;
}

// tm_wday counts from Sunday as 0, the day flags from Monday as bit 0: Monday (1 + 6) % 7 gives
// bit 0 and Sunday (0 + 6) % 7 gives bit 6.
static uint8_t prv_day_bit(uint32_t weekday) { return static_cast<uint8_t>(1u << ((weekday + 6) % 7)); }

uint32_t Qx_UserAlarms_DateToTime(uint16_t year, uint8_t month, uint8_t day, uint32_t time_of_day) {
    // The time of day is local, so the UTC offset is taken off: 07:00 is 25200 seconds, and with
    // an offset of 3600 it lies 21600 after the date's midnight. A negative offset works through
    // unsigned wraparound, which then adds.
    return Qx_Vos_DateTimeToSeconds(year, month, day, 0, 0, 0, nullptr) + time_of_day -
           static_cast<uint32_t>(Qx_Vos_GetUtcOffsetSec());
}

static uint32_t prv_date_time(const tQxAlarm* a) {
    return Qx_UserAlarms_DateToTime(a->date.year, a->date.month, a->date.day, QxAlarm_TimeOfDay(a));
}

// A dated alarm may return t itself, or 0 once its time has passed. The others return a time later
// than t.
uint32_t Qx_UserAlarms_GetNextTime(const tQxAlarm* alarm, uint32_t t) {
    if (alarm->has_date) {
        uint32_t d = prv_date_time(alarm);
        return d >= t ? d : 0;
    }
    uint32_t s = Qx_UserAlarms_TimeOfDay(t);
    uint32_t tod = QxAlarm_TimeOfDay(alarm);
    // Today if the time of day is still ahead, otherwise tomorrow. At 08:00 (28800) an alarm for
    // 07:30 (27000) gives t - 28800 + 27000 + 86400, which is 23.5 hours on.
    uint32_t first = t - s + tod + (s < tod ? 0 : kQxDay);
    if (!prv_repeats(alarm)) {
        return first;
    }
    uint32_t weekday = prv_weekday(first);
    // Walks on from the first possible day to a selected weekday. If that day is a Tuesday and
    // Friday alone is set, k reaches 3 and three days are added.
    for (uint32_t k = 0; k < 7; k++) {
        if ((alarm->day_flags & prv_day_bit((weekday + k) % 7)) != 0) {
            return first + k * kQxDay;
        }
    }
    return first + kQxWeek;
}

uint32_t Qx_UserAlarms_GetPrevTime(const tQxAlarm* alarm, uint32_t t) {
    if (alarm->has_date) {
        uint32_t d = prv_date_time(alarm);
        return d < t ? d : 0;
    }
    uint32_t s = Qx_UserAlarms_TimeOfDay(t);
    uint32_t tod = QxAlarm_TimeOfDay(alarm);
    // Mirrors Qx_UserAlarms_GetNextTime, except that a time of day equal to the present counts as
    // already reached and gives t itself. A dated alarm at exactly t is not previous and gives 0.
    uint32_t first = t - s + tod - (s >= tod ? 0 : kQxDay);
    if (!prv_repeats(alarm)) {
        return first;
    }
    uint32_t weekday = prv_weekday(first);
    for (uint32_t k = 0; k < 7; k++) {
        // Adding 7 before taking k away keeps the unsigned weekday from going below 0.
        if ((alarm->day_flags & prv_day_bit((weekday + 7 - k) % 7)) != 0) {
            return first - k * kQxDay;
        }
    }
    return first - kQxWeek;
}

// Finds the earliest ring after from and the set of alarms due at that moment. An until of 0 means
// no limit; otherwise only alarms with a date or an absolute time are looked at. The table is not
// changed.
eQxStatus Qx_UserAlarms_FindNext(uint32_t from, uint32_t until, tQxAlarmNext* out, bool include_disabled) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    struct tm local;
    if (!prv_local(from, &local)) {
        return kqx_no_resources;
    }
    // Local midnight of the Sunday that starts this week. On a Wednesday at 10:00 that takes off
    // 36000 + 3 * 86400 = 295200 seconds. Signed 64-bit values let the later differences be
    // negative.
    const int64_t week_start = static_cast<int64_t>(from) - (local.tm_sec + 60 * local.tm_min + 3600 * local.tm_hour +
                                                             static_cast<int64_t>(kQxDay) * local.tm_wday);
    const uint8_t today_bit = prv_day_bit(static_cast<uint32_t>(local.tm_wday));
    int64_t best = 0x7FFFFFFF;
    uint32_t due = 0;

    auto consider = [&](uint8_t index, int64_t delta, uint32_t tod, uint8_t weekday) {
        // A sooner alarm restarts the mask, an equally near one joins it: if alarms 0 and 3 are
        // both 600 seconds away, the mask is 1001 in binary.
        if (delta < best) {
            best = delta;
            due = 1u << index;
            out->time_of_day = tod;
            out->weekday = weekday;
        } else if (delta == best) {
            due |= 1u << index;
        }
    };

    for (uint8_t i = 0; i < s_table.count; i++) {
        const tQxAlarm* a = &s_table.alarms[i];
        if (!QxAlarm_IsEnabled(a) && !include_disabled) {
            continue;
        }
        if (a->has_date || a->unix_time != 0) {
            uint32_t t = a->has_date ? prv_date_time(a) : a->unix_time;
            if (t <= from || (until != 0 && t > until)) {
                continue;
            }
            consider(i, static_cast<int64_t>(t) - from, Qx_UserAlarms_TimeOfDay(t),
                     static_cast<uint8_t>(prv_weekday(t)));
            continue;
        }
        if (until != 0) {
            continue;
        }
        // An enabled alarm must ring after its creation time. A disabled one has no such history
        // that counts, so the search time is used.
        const int64_t bound = QxAlarm_IsEnabled(a) ? a->creation_ts : from;
        const int64_t step = prv_repeats(a) ? kQxWeek : kQxDay;
        const uint32_t tod = QxAlarm_TimeOfDay(a);
        for (uint8_t b = 0; b < 7; b++) {
            uint8_t bit = static_cast<uint8_t>(1u << b);
            // A repeating alarm is tried on its selected weekdays; any other is tried once,
            // starting from today, whatever its weekday bits say.
            if (prv_repeats(a) ? (a->day_flags & bit) == 0 : bit != today_bit) {
                continue;
            }
            uint8_t weekday = static_cast<uint8_t>((b + 1) % 7);
            int64_t candidate = week_start + static_cast<int64_t>(kQxDay) * weekday + tod;
            if (candidate <= bound) {
                // Moves on by whole steps to the first time strictly after the bound. If the bound
                // is 100000 seconds ahead and the step is a day, two steps are added, 172800,
                // which lands 72800 beyond it.
                candidate += ((bound - candidate) / step + 1) * step;
            }
            int64_t delta = candidate - from;
            // The candidate lies in the current week and may be over already. For a Monday 07:00
            // weekly alarm looked up on Monday at 10:00, delta is -10800, and one week more gives
            // 594000.
            if (delta <= 0) {
                delta += kQxWeek;
            }
            consider(i, delta, tod, weekday);
        }
    }
    if (best == 0x7FFFFFFF) {
        return kqx_no_resources;
    }
    out->time = static_cast<uint32_t>(from + best);
    out->due_mask = due;
    return kqx_ok;
}
