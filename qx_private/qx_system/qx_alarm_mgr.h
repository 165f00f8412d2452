#pragma once
// The alarm manager: turns the alarm table into ringing alarms on the service
// thread, keeps the detached snooze, the failsafe and smart wake, tells up to four
// client queues, and runs the countdown timers with the same lock and queue.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

constexpr uint16_t QX_ALARM_MGR_TIMER_SUBTYPE = 23;
constexpr uint16_t QX_ALARM_MGR_RESTART_TYPE = 22;
constexpr uint16_t QX_ALARM_MGR_RESTART_SUBTYPE = 24;
constexpr uint32_t QX_ALARM_MGR_CLIENTS = 4;
constexpr uint32_t QX_ALARM_MGR_SMART_WAKE_SLOTS = 8;
constexpr uint32_t QX_COUNTDOWN_TIMERS = 4;

enum eQxAlarmEvent : uint16_t {
    kqx_alarm_event_changed = 0,
    kqx_alarm_event_expired = 1,
    kqx_alarm_event_timer_expired = 2,
};

#pragma pack(push, 1)
struct tQxAlarmEvent {
    uint32_t channel;
    uint32_t reserved0;
    uint64_t alarm_id;  // subtype 2: the countdown index, then 4 zero bytes
    uint32_t reserved1;
    uint32_t time;
};
#pragma pack(pop)
static_assert(sizeof(tQxAlarmEvent) == 24 && offsetof(tQxAlarmEvent, time) == 20, "alarm events are 24 bytes");

// The public form of one alarm.
struct tQxAlarmInfo {
    uint64_t id;
    uint32_t time;  // local seconds of the day
    uint16_t day_flags;
    uint16_t snooze_sec;
    uint8_t snooze_num;
    uint8_t enabled;
    uint32_t unix_time;
    uint32_t alert_type;
    uint8_t smart_wake_mins;
    uint8_t alert_state;
    uint16_t snooze_remaining;  // 0xFFFF: not snoozed
    uint16_t snz_count;
    uint16_t snz_auto;
    uint32_t creation_ts;
    uint8_t is_smart_wake;
    uint8_t has_date;
    tQxAlarmDate date;
};

// Qxpub_AlarmMgr_GetExpiryCount fills the fourth u16 of the caller's statistics record.
struct tQxAlarmMgrStats {
    uint16_t reserved[3];
    uint16_t alarm_timer_expiries;
};

// Status values of the snooze, dismiss and public operations beyond the common ones.
constexpr eQxStatus kqx_alarm_cannot_snooze = QxStatus(7);
constexpr eQxStatus kqx_alarm_dismissed_instead = QxStatus(8);
constexpr eQxStatus kqx_alarm_not_ringing = QxStatus(18);
constexpr eQxStatus kqx_alarm_out_of_date = QxStatus(20);

// What the manager asks of the layers above it (the launcher and the system
// strings); the upper layer installs them at start-up.
struct tQxAlarmMgrHooks {
    uint8_t (*foreground_app_id)();
    eQxStatus (*get_app_queue)(uint32_t app_id, tQxVosMsgQueueHandle* queue);
    const char* (*system_string)(uint32_t string_id);
};
// Null restores the stand-ins: no application in the foreground, no queue, no strings.
void Qx_AlarmMgr_SetHooks(const tQxAlarmMgrHooks* hooks);

// Start-up on the service thread.
eQxStatus Qx_AlarmMgr_Init(uint32_t app_id, tQxVosMsgQueueHandle service_queue);
// Tests: stops the manager (its timers, clients and listener go) and deletes the
// stored countdowns; the alarm table has its own reset.
void Qx_AlarmMgr_ResetForTest();
// Alarm, snooze, failsafe, smart-wake, hourly and countdown expiries (type 13,
// subtype 23, payload the timer handle) and the restart request (type 22, subtype 24).
eQxStatus Qx_AlarmMgr_driver_service(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload);
void Qx_AlarmMgr_RestartAlarms();
eQxStatus Qx_AlarmMgr_SmartAlarmCallback(uint64_t alarm_id);

void AlarmTriggeredInternal(uint8_t index, uint32_t time, bool smart);
eQxStatus AlarmSnoozeInternal(uint64_t* id, bool automatic);
eQxStatus prv_alarm_mgr_dismiss(uint64_t* id, tQxAlarm* alarm);
eQxStatus prv_alarm_mgr_delete(uint64_t* id, tQxAlarm* alarm);
void AlarmsNotifyInternal(uint16_t subtype, tQxAlarmEvent* event);

// Public operations.
int32_t Qxpub_AlarmMgr_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_AlarmMgr_Unregister(int32_t channel);
bool Qxpub_AlarmMgr_IsRegistered(int32_t channel);
eQxStatus Qxpub_AlarmMgr_SetAlarm(tQxAlarmInfo* info);
eQxStatus Qxpub_AlarmMgr_SetEnabled(uint64_t* id, bool enabled);
eQxStatus Qxpub_AlarmMgr_SetMsgAndToken(uint64_t* id, const char* message, uint16_t message_length, const char* token,
                                        uint16_t token_length);
eQxStatus Qxpub_AlarmMgr_Snooze(uint64_t* id);
eQxStatus Qxpub_AlarmMgr_AutoSnooze(uint64_t* id);
eQxStatus Qxpub_AlarmMgr_Dismiss(uint64_t* id);
eQxStatus Qxpub_AlarmMgr_Delete(uint64_t* id);
eQxStatus Qxpub_AlarmMgr_GetAlarm(uint64_t* id, tQxAlarmInfo* info);
eQxStatus Qxpub_AlarmMgr_GetTriggeredAlarm(tQxAlarmInfo* info);
eQxStatus Qxpub_AlarmMgr_GetAlertToken(uint64_t* id, uint16_t size, char* buffer, uint16_t* length);
eQxStatus Qxpub_AlarmMgr_GetAlertMessage(uint64_t* id, uint16_t size, char* buffer, uint16_t* length);
eQxStatus Qxpub_AlarmMgr_GetUpcoming(uint32_t filter, uint8_t maximum, uint64_t* ids, uint8_t* count);
eQxStatus Qxpub_AlarmMgr_GetAlarmTime(uint64_t* id, uint32_t* time, bool previous, bool include_snooze);
uint16_t Qxpub_AlarmMgr_GetExpiryCount(tQxAlarmMgrStats* stats);
// The local time of day of an instant (seconds since 1970), in seconds:
// hour x 3600 + minute x 60 + second.
uint32_t Qxsys_Alarm_LocalSecondsOfDay(uint32_t seconds);

// --- Countdown timers ---

constexpr uint16_t kqx_kv_key_timer_label_base = 0x1031;
constexpr uint16_t kqx_kv_key_timer_base = 0x1036;
constexpr uint32_t QX_COUNTDOWN_MAX_ROLLOVER = 59999000;
constexpr uint32_t QX_COUNTDOWN_STOPWATCH = 1;
constexpr uint32_t QX_COUNTDOWN_TIMER_APP_ID = 0x13ED;  // the built-in timer application
constexpr uint32_t QX_COUNTDOWN_LABEL_STRING_BEFORE = 0x199A6D17;
constexpr uint32_t QX_COUNTDOWN_LABEL_STRING_AFTER = 0x095B13F0;

enum eQxCountdownTimerState : uint32_t {
    kqx_countdown_stopped = 0,
    kqx_countdown_paused = 1,
    kqx_countdown_running = 2,
    kqx_countdown_uninitialized = 3,
};

#pragma pack(push, 1)
struct tQxCountdownTimer {
    uint32_t id;
    uint32_t value;  // Stopped, Paused: elapsed ms; Running: now_ms minus the elapsed ms
    uint32_t rollover;
    uint32_t vos_timer;
    uint32_t last_change;
    uint32_t state;
    uint8_t notify;
    uint8_t stop;
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(tQxCountdownTimer) == 28 && offsetof(tQxCountdownTimer, notify) == 24, "timer records");

struct tQxCountdownTimerInfo {
    uint32_t id;
    uint32_t state;
    uint32_t value;  // elapsed ms now
    uint32_t rollover;
    uint8_t stop;
    uint8_t notify;
    uint32_t last_change;
};

eQxStatus Qxpub_AlarmMgr_TimerStart(uint32_t id, uint32_t value, uint32_t rollover, bool stop, bool notify);
eQxStatus Qxpub_AlarmMgr_TimerStartWithLabel(uint32_t id, uint32_t value, uint32_t rollover, bool stop, bool notify,
                                             const char* label);
eQxStatus Qxpub_AlarmMgr_TimerPause(uint32_t id);
eQxStatus Qxpub_AlarmMgr_TimerResume(uint32_t id);
eQxStatus Qxpub_AlarmMgr_TimerStop(uint32_t id);
eQxStatus Qxpub_AlarmMgr_TimerFree(uint32_t id);
eQxStatus Qxpub_AlarmMgr_TimerReprogram(const tQxCountdownTimerInfo* info);
eQxStatus Qxpub_AlarmMgr_TimerGet(uint32_t id, tQxCountdownTimerInfo* info);
eQxStatus Qxpub_AlarmMgr_TimerGetLabel(uint32_t id, uint16_t size, char* buffer, uint16_t* length);
eQxStatus Qxpub_AlarmMgr_TimerSetLastUsed(uint32_t id);
eQxStatus Qxpub_AlarmMgr_TimerGetLastUsed(tQxCountdownTimerInfo* info);

// The manager's system timers, for the console and for tests that deliver expiries themselves.
struct tQxAlarmMgrTimers {
    tQxVosTimerHandle snooze;
    tQxVosTimerHandle alarm;
    tQxVosTimerHandle failsafe;
    tQxVosTimerHandle smart_wake;
    tQxVosTimerHandle hourly;
    tQxVosTimerHandle countdown[QX_COUNTDOWN_TIMERS];
};
tQxAlarmMgrTimers Qx_AlarmMgr_GetTimers();
// The trigger time the alarm timer is armed for; 0 when it is off.
uint32_t Qx_AlarmMgr_GetProgrammedTime();
