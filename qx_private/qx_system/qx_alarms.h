#pragma once
// The user alarm table, kept in the system key-value store: up to 17 alarms of
// four kinds, the map from each alarm to the application that made it, and the
// alarms' alert strings. Callers after start-up bracket every operation with
// Qx_UserAlarms_Lock / Qx_UserAlarms_Unlock.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

constexpr uint32_t QX_ALARM_MAX = 17;
constexpr uint32_t QX_ALARM_ENTRY_SLOTS = 20;  // side-entry slots of the alert strings
constexpr uint8_t QX_ALARM_NO_ENTRY = 255;
constexpr uint16_t QX_ALARM_MAGIC = 0xAA00;
constexpr uint8_t QX_ALARM_VERSION = 6;
constexpr uint8_t QX_ALARM_REPEAT = 0x80;  // day_flags bit 7; bits 0..6 Monday..Sunday

constexpr uint16_t kqx_kv_key_alarms = 0x104;
constexpr uint16_t kqx_kv_key_alarm_app_map = 0x430;
constexpr uint16_t kqx_kv_key_alarm_token_base = 0x1000;
constexpr uint16_t kqx_kv_key_alarm_message_base = 0x1014;

enum eQxAlarmType : uint32_t {
    classic_alarm = 0,
    alert_alarm = 1,
    alert_reminder = 2,
    alert_timer = 3,
    alert_max = 4,   // list filter: matches nothing
    all_alerts = 5,  // list filter: kinds 1..3
    all_types = 6,
};

// Listener change kinds.
enum eQxAlarmChange : uint32_t {
    kqx_alarm_change_changed = 0,
    kqx_alarm_change_added = 1,
    kqx_alarm_change_deleted = 2,  // also the whole table replaced or cleared (no id)
};

#pragma pack(push, 1)
struct tQxAlarmDate {
    uint8_t day;
    uint8_t month;
    uint16_t year;
};

struct tQxAlarm {
    uint32_t time;  // (local seconds of the day << 1) | enabled
    uint16_t snooze_sec;
    uint8_t snooze_num;
    uint8_t day_flags;
    uint32_t unix_time;
    uint64_t id;  // low word: the alarm's number; high word: its revision
    uint32_t alert_type;
    uint8_t alert_state;
    uint8_t index;
    uint8_t snz_auto;
    uint8_t snz_count;
    uint8_t entry_slot;
    uint16_t alert_id_len;
    uint16_t alert_msg_len;
    uint32_t creation_ts;
    uint8_t is_smart_wake;
    uint8_t smart_wake_mins;
    uint8_t has_date;
    tQxAlarmDate date;
    uint8_t reserved;
};

struct tQxAlarmTable {
    uint32_t last_eval_time;
    uint16_t magic;
    uint8_t version;
    uint8_t reserved;
    uint32_t entry_mask;
    uint32_t next_id;
    uint8_t count;
    tQxAlarm alarms[QX_ALARM_MAX];
    uint8_t tail[2];
};

struct tQxAlarmAppMapEntry {
    uint8_t alarm_index;
    uint8_t reserved[3];
    uint32_t app_id;
};

struct tQxAlarmAppMap {
    uint8_t reserved0;
    uint8_t map_count;
    uint8_t reserved[2];
    tQxAlarmAppMapEntry entries[QX_ALARM_MAX];
};
#pragma pack(pop)
static_assert(sizeof(tQxAlarm) == 45, "alarm slots are 45 bytes");
static_assert(offsetof(tQxAlarm, id) == 12 && offsetof(tQxAlarm, creation_ts) == 33, "alarm slot layout");
static_assert(offsetof(tQxAlarm, smart_wake_mins) == 38 && offsetof(tQxAlarm, date) == 40, "alarm slot layout");
static_assert(sizeof(tQxAlarmTable) == 784 && offsetof(tQxAlarmTable, alarms) == 17, "alarm table layout");
static_assert(sizeof(tQxAlarmAppMap) == 140, "alarm map layout");

// Result of the table search: the earliest trigger time after a moment.
struct tQxAlarmNext {
    uint32_t time;
    uint32_t time_of_day;  // local seconds of the day
    uint8_t weekday;       // 0 Sunday .. 6 Saturday
    uint32_t due_mask;     // bit i: alarm index i triggers at time
};

typedef void (*tQxUserAlarmsListener)(uint32_t time, uint32_t kind, const uint64_t* id);

inline bool QxAlarm_IsEnabled(const tQxAlarm* a) { return (a->time & 1u) != 0; }
inline uint32_t QxAlarm_TimeOfDay(const tQxAlarm* a) { return a->time >> 1; }
inline uint32_t QxAlarm_IdLo(uint64_t id) { return static_cast<uint32_t>(id); }
inline uint32_t QxAlarm_IdHi(uint64_t id) { return static_cast<uint32_t>(id >> 32); }
inline uint64_t QxAlarm_MakeId(uint32_t hi, uint32_t lo) { return (static_cast<uint64_t>(hi) << 32) | lo; }

// Start-up: creates "Alarms Mutex", loads, checks and, when the check changed it, saves the table.
eQxStatus Qx_UserAlarms_Init();
bool Qx_UserAlarms_IsInitialised();
// Tests: forgets the table, its listeners and its stored records (table, map and
// alert strings), so the next start-up finds an empty store.
void Qx_UserAlarms_ResetForTest();
void Qx_UserAlarms_Lock();
void Qx_UserAlarms_Unlock();
// Holds "Alarms Mutex" for a scope.
using tQxUserAlarmsGuard = tQxVosCallsLock<Qx_UserAlarms_Lock, Qx_UserAlarms_Unlock>;
// Loads the table and the map, migrating older formats; the map read's status.
eQxStatus Qx_UserAlarms_Read();
// True when the start-up check changed the table.
bool Qx_UserAlarms_Validate();
eQxStatus Qx_UserAlarms_Save();
uint8_t Qx_UserAlarms_GetCount();
tQxAlarm* Qx_UserAlarms_GetByIndex(uint8_t index);
// The slot with the id's number (with exact, also its revision); none sets *id to 0.
tQxAlarm* Qx_UserAlarms_FindById(uint64_t* id, bool exact);
eQxStatus Qx_UserAlarms_SetNew(tQxAlarm* alarm, uint32_t time);
eQxStatus Qx_UserAlarms_SetAlarm(uint8_t index, tQxAlarm* alarm, uint32_t time);
eQxStatus Qx_UserAlarms_SetEnabled(uint8_t index, bool enabled, uint32_t time);
eQxStatus Qx_UserAlarms_Delete(uint8_t index, uint32_t time);
eQxStatus Qx_UserAlarms_SetMsgAndToken(uint8_t index, const char* message, uint16_t message_length, const char* token,
                                       uint16_t token_length);
eQxStatus Qx_UserAlarms_GetAlertToken(uint8_t index, uint16_t size, char* buffer, uint16_t* length);
eQxStatus Qx_UserAlarms_GetAlertMessage(uint8_t index, uint16_t size, char* buffer, uint16_t* length);
// Deletes the alarms whose application is no longer installed; the caller saves.
eQxStatus Qx_UserAlarms_Clean();
void Qx_UserAlarms_Clear(uint32_t time);
bool Qx_PurgeAlarms();
eQxStatus Qx_UserAlarms_SetTable(const tQxAlarmTable* table, uint32_t time);
bool Qx_UserAlarms_AnyEnabled();
uint32_t Qx_UserAlarms_GetLastEvalTime();
// Also lowers every creation_ts later than t to t.
void Qx_UserAlarms_SetLastEvalTime(uint32_t t);
eQxStatus Qx_UserAlarms_RegisterListener(tQxUserAlarmsListener listener);
eQxStatus Qx_UserAlarms_UnregisterListener(tQxUserAlarmsListener listener);
uint8_t Qx_UserAlarms_AppMapSet(uint8_t alarm_index, uint32_t app_id);
uint8_t Qx_UserAlarms_AppMapRemove(uint8_t alarm_index);
// The map as it is in RAM (for the console and tests).
const tQxAlarmAppMap* Qx_UserAlarms_GetAppMap();

// Reads a string kept in a store: at most size bytes, terminated; length is what was
// read plus the terminator the store could not keep. The read's status.
eQxStatus QxAlarms_ReadString(tQxHandle kv, uint16_t key, uint16_t size, char* buffer, uint16_t* length);

// When alarms ring.
uint32_t Qx_UserAlarms_TimeOfDay(uint32_t t);
uint32_t Qx_UserAlarms_DateToTime(uint16_t year, uint8_t month, uint8_t day, uint32_t time_of_day);
// Next occurrence after t (a dated alarm: its date time when not before t, else 0).
uint32_t Qx_UserAlarms_GetNextTime(const tQxAlarm* alarm, uint32_t t);
// Latest occurrence at or before t (a dated alarm: its date time when before t, else 0).
uint32_t Qx_UserAlarms_GetPrevTime(const tQxAlarm* alarm, uint32_t t);
// Earliest trigger after from (until 0: no bound); 2 when no alarm qualifies.
eQxStatus Qx_UserAlarms_FindNext(uint32_t from, uint32_t until, tQxAlarmNext* out, bool include_disabled);
