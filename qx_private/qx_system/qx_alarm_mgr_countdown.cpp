// The alarm manager's countdown timers: three countdowns and the stopwatch, each
// counting elapsed milliseconds up to its rollover, kept Paused in the system store
// so that a restart finds them again.
#include "qx_private/qx_system/qx_alarm_mgr_countdown.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_alarm_mgr.h"
#include "qx_private/qx_system/qx_alarms.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_util/qxutil_bitset.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_alarm_mgr_countdown.cpp";
static constexpr uint32_t kQxAssertType = 31;
// Stands for "no timer": s_last_used holds it until a timer is chosen, and the event sent by
// prv_tell_timer_app carries it as its alarm_id.
static constexpr uint32_t kQxNoTimer = 4;
static constexpr uint32_t kQxMaxAgeSec = 86400;
static constexpr uint32_t kQxFutureToleranceSec = 300;
static constexpr uint32_t kQxCleanupLeadSec = 1800;
static constexpr uint32_t kQxDefaultLabelSize = 128;
static constexpr uint8_t kQxEmptyLabel[8] = {};

// The meaning of value depends on state. While a timer runs it is a base, the clock reading at
// which the elapsed time was 0; while paused it is the elapsed milliseconds themselves.
// ReprogramTimerInternal turns the second into the first and prv_timer_pause_by_id turns it back,
// so neither may run twice in a row.
static std::array<tQxCountdownTimer, QX_COUNTDOWN_TIMERS> s_timers{};
// Kept apart from s_timers so that clearing a record does not lose its system timer; the record's
// vos_timer is a copy refilled from here.
static std::array<tQxVosTimerHandle, QX_COUNTDOWN_TIMERS> s_handles{};
// Process id of the last start or resume, 0 for none. Owners are not written to the store, so
// timers restored after a restart have none and QxCountdown_FreeOrphans passes them over.
static std::array<uint32_t, QX_COUNTDOWN_TIMERS> s_owners{};
static tQxVosTimerHandle s_hourly = 0;
static uint32_t s_last_used = kQxNoTimer;
static tQxHandle s_kv = 0;

static uint8_t prv_no_foreground() { return QXAPPID_INVALID; }
static eQxStatus prv_no_queue(uint32_t, tQxVosMsgQueueHandle*) { return kqx_not_available; }
static const char* prv_no_string(uint32_t) { return nullptr; }
// These keep s_hooks callable before real hooks are set: no application is told of a cleanup, and
// a default label is a bare number.
static const tQxAlarmMgrHooks kQxStandInHooks = {prv_no_foreground, prv_no_queue, prv_no_string};
static tQxAlarmMgrHooks s_hooks = kQxStandInHooks;

void Qx_AlarmMgr_SetHooks(const tQxAlarmMgrHooks* hooks) {
    Qx_UserAlarms_Lock();
    s_hooks = hooks != nullptr ? *hooks : kQxStandInHooks;
    Qx_UserAlarms_Unlock();
}

static void prv_assert(uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(kQxAssertType, reinterpret_cast<uintptr_t>(&prv_assert), kQxSource, line, func, expr);
}

static uint32_t prv_now() { return Qx_Vos_GetTimeSec(); }

// Valid only while value is a base. With base 1000, rollover 60000 and the clock at 151000, 150000
// % 60000 gives 30000, so whole periods drop out and the result stays below the rollover. The test
// for 0 avoids a division by zero on a cleared record.
static uint32_t prv_elapsed(const tQxCountdownTimer* t) {
    return t->rollover != 0 ? (Qx_Vos_GetTimeMs() - t->value) % t->rollover : 0;
}

static void prv_write_timer(uint32_t i) {
    QX_CHECK_AT(i < QX_COUNTDOWN_TIMERS, kQxSource, __LINE__);
    // Until QxCountdown_Load has passed in an open store, the timers work in memory alone.
    if (s_kv <= 0) {
        return;
    }
    // Running timers are stored as Paused at the value they started from.
    tQxCountdownTimer stored = s_timers[i];
    if (stored.state == kqx_countdown_running) {
        stored.state = kqx_countdown_paused;
        // The elapsed count is stored rather than the base, because a later resume subtracts the
        // stored value from the clock of its own run.
        stored.value = prv_elapsed(&s_timers[i]);
    }
    if (Qx_Kv_Write(s_kv, kqx_kv_key_timer_base + i, sizeof stored, &stored) != kqx_ok) {
        prv_assert(__LINE__, "prv_write_timer", "res == kqx_ok");
    }
}

// A missing system string becomes an empty one, since a null pointer must not reach %s. snprintf
// cuts a long result to size and terminates it.
static void prv_timer_get_default_label(uint32_t i, char* out, size_t size) {
    const char* before = s_hooks.system_string(QX_COUNTDOWN_LABEL_STRING_BEFORE);
    const char* after = s_hooks.system_string(QX_COUNTDOWN_LABEL_STRING_AFTER);
    snprintf(out, size, "%s%d%s", before != nullptr ? before : "", i == 0 ? 1 : static_cast<int>(i),
             after != nullptr ? after : "");
}

// No label, and an empty one, are kept as 8 zero bytes: the store cannot hold a
// value of length 0, so writing one would leave the previous label in place.
static void prv_write_timer_label_internal(uint32_t i, const char* label) {
    QX_CHECK_AT(i < QX_COUNTDOWN_TIMERS, kQxSource, __LINE__);
    char default_label[kQxDefaultLabelSize];
    // An empty label asks for the default one, while a null label means none. The stopwatch has no
    // default, so an empty label there is logged and then treated as null.
    if (label != nullptr && label[0] == 0) {
        if (i == QX_COUNTDOWN_STOPWATCH) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "%s: unexpected timer ID value [%d], set an empty label name",
                        "prv_timer_get_default_label", static_cast<int>(i));
            label = nullptr;
        } else {
            prv_timer_get_default_label(i, default_label, sizeof default_label);
            label = default_label;
        }
    }
    if (s_kv <= 0) {
        return;
    }
    size_t length = label != nullptr ? strlen(label) + 1 : 0;
    if (length > kQxKvMaxValue) {
        length = kQxKvMaxValue;
    }
    // The store takes even lengths, so an odd one loses its last byte, the terminator. "Tea" needs
    // 4 bytes and is kept whole; "Eggs" needs 5 and is stored as 4, and QxAlarms_ReadString puts
    // the terminator back. A label that is not null has at least 2 bytes here, so length 0 means
    // there was none.
    length &= ~static_cast<size_t>(1);
    eQxStatus res = length != 0
                        ? Qx_Kv_Write(s_kv, kqx_kv_key_timer_label_base + i, static_cast<uint16_t>(length), label)
                        : Qx_Kv_Write(s_kv, kqx_kv_key_timer_label_base + i, sizeof kQxEmptyLabel, kQxEmptyLabel);
    if (res != kqx_ok) {
        prv_assert(__LINE__, "prv_write_timer_label_internal", "res == kqx_ok");
    }
}

// Disables the system timer of a running countdown and leaves the state for the caller to set. It
// must therefore run before the caller overwrites the state, or the system timer would stay armed.
static void TimerStopInternal(uint32_t i) {
    switch (s_timers[i].state) {
        case kqx_countdown_running:
            if (Qx_Vos_TimerDisable(s_handles[i]) != kqx_ok) {
                prv_assert(__LINE__, "TimerStopInternal", "status == kqx_ok");
            }
            break;
        case kqx_countdown_stopped:
        case kqx_countdown_paused:
        case kqx_countdown_uninitialized: break;
        default: QX_FATAL_AT(kQxSource, __LINE__);
    }
}

// Arms the system timer for the rest of the current period: with a rollover of 60000 and 15000
// elapsed it is set to 45000 ms. It reads value as a base, so the record must already be in its
// running form.
static void prv_arm(uint32_t i) {
    tQxCountdownTimer* t = &s_timers[i];
    uint32_t elapsed = prv_elapsed(t);
    QX_CHECK_AT(elapsed <= t->rollover, kQxSource, __LINE__);
    if (Qx_Vos_TimerEnableRelNow(s_handles[i], t->rollover - elapsed) != kqx_ok) {
        prv_assert(__LINE__, "ReprogramTimerInternal", "status == kqx_ok");
    }
}

// The stored elapsed value becomes the base, and the timer runs.
static void ReprogramTimerInternal(uint32_t i) {
    // With the clock at 500000 and 20000 ms already elapsed the base becomes 480000, from which
    // prv_elapsed gives 20000 again. This has to come before prv_arm, which works from the base.
    s_timers[i].value = Qx_Vos_GetTimeMs() - s_timers[i].value;
    s_timers[i].state = kqx_countdown_running;
    prv_arm(i);
}

static void prv_free(uint32_t i) {
    // Comes first because it looks at the state that the next line wipes.
    TimerStopInternal(i);
    s_timers[i] = {};
    s_timers[i].id = i;
    s_timers[i].vos_timer = s_handles[i];
    s_timers[i].state = kqx_countdown_uninitialized;
    s_timers[i].last_change = prv_now();
    // Overwriting the label and the record in the store keeps a later start from bringing the
    // freed timer back.
    prv_write_timer_label_internal(i, nullptr);
    prv_write_timer(i);
    s_owners[i] = 0;
}

static void prv_delete_timer(tQxVosTimerHandle* timer) {
    if (*timer != 0) {
        Qx_Vos_TimerDelete(*timer);
        *timer = 0;
    }
}

// A start after an earlier one replaces that start's system timers.
static void prv_delete_timers() {
    for (tQxVosTimerHandle& timer : s_handles) {
        prv_delete_timer(&timer);
    }
    prv_delete_timer(&s_hourly);
}

// Has to run before QxCountdown_Load, which copies the handles made here into the records. Any
// failure to create a timer is fatal.
void QxCountdown_CreateTimers(tQxVosMsgQueueHandle queue) {
    s_last_used = kQxNoTimer;
    s_owners.fill(0);
    prv_delete_timers();
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        QX_CHECK_AT(Qx_Vos_TimerCreate(&s_handles[i], queue, QX_ALARM_MGR_TIMER_SUBTYPE) == kqx_ok, kQxSource,
                    __LINE__);
        s_timers[i] = {};
        s_timers[i].state = kqx_countdown_uninitialized;
    }
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_hourly, queue, QX_ALARM_MGR_TIMER_SUBTYPE) == kqx_ok, kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Vos_TimerEnableRelClock(s_hourly, kqx_Hour) == kqx_ok, kQxSource, __LINE__);
}

// Tells whether a stored record could have been written for this slot. A running state is refused,
// as records are stored paused. The stopwatch has no rollover limit; the others need a value
// within the rollover, an uninitialized one must be all zero, and a stopped one needs a rollover
// with value 0.
static bool prv_is_timer_sane(const tQxCountdownTimer* t, uint32_t slot) {
    bool result;
    if (t->id == QX_COUNTDOWN_STOPWATCH) {
        result = t->state != kqx_countdown_running;
    } else if (t->state == kqx_countdown_running || t->rollover > QX_COUNTDOWN_MAX_ROLLOVER) {
        result = false;
    } else if (t->state == kqx_countdown_uninitialized) {
        result = t->id < QX_COUNTDOWN_TIMERS && t->value == 0 && t->rollover == 0;
    } else {
        result = t->value <= t->rollover && t->id < QX_COUNTDOWN_TIMERS;
        if (t->state == kqx_countdown_stopped) {
            result = result && t->rollover != 0 && t->value == 0;
        }
    }
    // System timer handles differ from run to run, so a record is matched to its
    // timer by its index alone.
    result = result && t->id == slot;
    if (!result) {
        prv_assert(__LINE__, "prv_is_timer_sane", "result");
    }
    return result;
}

// Ages are in seconds, and one of exactly 86400 still passes. A last_change in the future means
// the clock was set back: up to 299 seconds ahead is tolerated, 300 or more counts as too old.
// Comparing before subtracting keeps the unsigned difference from wrapping.
static bool prv_is_timer_too_old(const tQxCountdownTimer* t, uint32_t now) {
    if (t->last_change > now) {
        if (t->last_change - now >= kQxFutureToleranceSec) {
            prv_assert(__LINE__, "prv_is_timer_too_old", "false");
            return true;
        }
        return false;
    }
    return now - t->last_change > kQxMaxAgeSec;
}

// Restored timers stay paused with their elapsed value; nothing is armed until someone resumes
// them. A slot with no stored record is left uninitialized.
void QxCountdown_Load(tQxHandle kv) {
    tQxUserAlarmsGuard lock;
    s_kv = kv;
    uint32_t t = prv_now();
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        s_timers[i] = {};
        s_timers[i].state = kqx_countdown_uninitialized;
        s_timers[i].vos_timer = s_handles[i];
        if (s_kv <= 0) {
            continue;
        }
        tQxCountdownTimer record{};
        uint16_t length = 0;
        eQxStatus res = Qx_Kv_Read(s_kv, kqx_kv_key_timer_base + i, sizeof record, &length, &record);
        if (res == kqx_kv_key_not_found) {
            continue;
        }
        // This case is reported and the stored bytes are left alone, whereas the last branch below
        // overwrites them through prv_free.
        if (res != kqx_ok && length == sizeof record) {
            prv_assert(__LINE__, "prv_load_timers", "false");
            continue;
        }
        // The length and state are tested first, so a record that fails them does not reach
        // prv_is_timer_sane, which reports an assertion for what it refuses.
        if (res == kqx_ok && length == sizeof record && record.state == kqx_countdown_paused &&
            prv_is_timer_sane(&record, i) && !prv_is_timer_too_old(&record, t)) {
            s_timers[i] = record;
            // The stored handle belongs to the run that wrote it, so the current one replaces it.
            s_timers[i].vos_timer = s_handles[i];
        } else {
            prv_free(i);
        }
    }
}

void QxCountdown_FreeOrphans() {
    tQxBitset128 installed;
    // Without the list of installed applications no owner can be judged, so nothing is freed.
    if (Qxsys_Appmgr_GetInstalledSet(&installed) != kqx_ok) {
        return;
    }
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        uint32_t owner = s_owners[i];
        // The range test stands before the bitset test so that an id from QXAPPID_INVALID upwards
        // is not used as a bit number; such an owner loses its timer too.
        if (owner != 0 && !Qx_AppId_IsSystem(owner) &&
            (owner >= QXAPPID_INVALID || !Qxutil_Bitset128_Test(&installed, owner))) {
            prv_free(i);
        }
    }
}

// The timer application refreshes its list when told of timer 4 (none in particular).
static void prv_tell_timer_app() {
    uint8_t foreground = s_hooks.foreground_app_id();
    if (foreground >= QXAPPID_INVALID) {
        return;
    }
    // The foreground application is known by its index, so both sides are turned into UUIDs to
    // compare them. If any step fails, the message is simply not sent.
    uint8_t timer_app[16];
    uint8_t shown[16];
    if (Qxutil_AppInfo_AppIdToUuid(QX_COUNTDOWN_TIMER_APP_ID, timer_app) != kqx_ok ||
        Qxsys_Appmgr_GetAppUuidByIndex(foreground, shown) != kqx_ok || memcmp(timer_app, shown, sizeof shown) != 0) {
        return;
    }
    tQxVosMsgQueueHandle queue = 0;
    if (s_hooks.get_app_queue(foreground, &queue) != kqx_ok || queue <= 0) {
        return;
    }
    tQxAlarmEvent event{};
    event.alarm_id = kQxNoTimer;
    Qx_Vos_MsgQueueSend(queue, kqx_msg_alarm, kqx_alarm_event_timer_expired, Qx_Vos_GetTicksMs(), &event, sizeof event);
}

static void prv_hourly_cleanup() {
    // Looking 1800 seconds ahead frees a timer once its last change is more than 84600 seconds
    // (23.5 hours) old. With a check every hour it goes at between 23.5 and 24.5 hours, around the
    // one-day limit. Running timers and the stopwatch are left alone.
    uint32_t t = prv_now() + kQxCleanupLeadSec;
    bool freed = false;
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        const tQxCountdownTimer* timer = &s_timers[i];
        if (i == QX_COUNTDOWN_STOPWATCH ||
            (timer->state != kqx_countdown_stopped && timer->state != kqx_countdown_paused) ||
            !prv_is_timer_too_old(timer, t)) {
            continue;
        }
        prv_free(i);
        freed = true;
    }
    // One message covers however many timers were freed in this pass.
    if (freed) {
        prv_tell_timer_app();
    }
}

static void prv_expired(uint32_t i) {
    tQxCountdownTimer* t = &s_timers[i];
    if (t->state != kqx_countdown_running) {
        return;  // an expiry posted before a pause or stop
    }
    uint32_t now = prv_now();
    if (t->stop) {
        // Called while the state still says running, since otherwise it would disable nothing.
        TimerStopInternal(i);
        t->state = kqx_countdown_stopped;
    } else {
        // Moving the base by one period instead of to the present keeps late handling from adding
        // up. With base 10000 and rollover 60000, an expiry handled at 70250 gives base 70000, so
        // 250 ms have elapsed and 59750 remain.
        t->value += t->rollover;
        prv_arm(i);
    }
    if (t->notify) {
        tQxAlarmEvent event{};
        event.alarm_id = i;
        event.time = now;
        AlarmsNotifyInternal(kqx_alarm_event_timer_expired, &event);
    }
    // A repeating timer thus reports its first expiry and runs on silently until it is started
    // again with notify set.
    t->notify = 0;
    t->last_change = now;
}

bool QxCountdown_HandleTimer(tQxVosTimerHandle timer) {
    if (timer == s_hourly) {
        prv_hourly_cleanup();
        return true;
    }
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        if (timer == s_handles[i]) {
            prv_expired(i);
            return true;
        }
    }
    return false;
}

tQxVosTimerHandle QxCountdown_GetHourlyTimer() { return s_hourly; }

tQxVosTimerHandle QxCountdown_GetTimer(uint32_t index) { return index < QX_COUNTDOWN_TIMERS ? s_handles[index] : 0; }

// --- Public operations ---

static eQxStatus prv_start(uint32_t id, uint32_t value, uint32_t rollover, bool stop, bool notify, const char* label) {
    uint32_t caller = Qx_Vos_GetCurrentProcessId();
    tQxUserAlarmsGuard lock;
    // Requiring value below rollover also rules out a rollover of 0 and leaves at least 1 ms to
    // wait. The checks come before any change, so a refused start leaves the old countdown
    // running.
    if (value >= rollover || id >= QX_COUNTDOWN_TIMERS || rollover >= 0x80000000u) {
        return kqx_invalid_param;
    }
    TimerStopInternal(id);
    tQxCountdownTimer* t = &s_timers[id];
    t->id = id;
    // The record is set up and stored as paused, the one state that QxCountdown_Load restores, and
    // only then does ReprogramTimerInternal turn value into a base.
    t->state = kqx_countdown_paused;
    t->value = value;
    t->rollover = rollover;
    t->notify = notify ? 1 : 0;
    t->stop = stop ? 1 : 0;
    t->last_change = prv_now();
    prv_write_timer_label_internal(id, label);
    prv_write_timer(id);
    ReprogramTimerInternal(id);
    s_owners[id] = caller;
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_TimerStart(uint32_t id, uint32_t value, uint32_t rollover, bool stop, bool notify) {
    return prv_start(id, value, rollover, stop, notify, nullptr);
}

eQxStatus Qxpub_AlarmMgr_TimerStartWithLabel(uint32_t id, uint32_t value, uint32_t rollover, bool stop, bool notify,
                                             const char* label) {
    // Null is refused here because prv_start takes it to mean no label; an empty string is
    // accepted and yields the default label.
    if (label == nullptr) {
        return kqx_invalid_param;
    }
    return prv_start(id, value, rollover, stop, notify, label);
}

static void prv_timer_pause_by_id(uint32_t id) {
    tQxCountdownTimer* t = &s_timers[id];
    if (Qx_Vos_TimerDisable(s_handles[id]) != kqx_ok) {
        prv_assert(__LINE__, "prv_timer_pause_by_id", "status == kqx_ok");
    }
    // Turns the base back into elapsed time, so the timer must be running when this is called.
    t->value = prv_elapsed(t);
    t->state = kqx_countdown_paused;
    t->last_change = prv_now();
    prv_write_timer(id);
}

eQxStatus Qxpub_AlarmMgr_TimerPause(uint32_t id) {
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS) {
        return kqx_invalid_param;
    }
    // Pausing a paused timer would treat its elapsed value as a base and spoil it.
    if (s_timers[id].state != kqx_countdown_running) {
        return kqx_object_unavailable;
    }
    prv_timer_pause_by_id(id);
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_TimerResume(uint32_t id) {
    uint32_t caller = Qx_Vos_GetCurrentProcessId();
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS) {
        return kqx_invalid_param;
    }
    if (s_timers[id].state != kqx_countdown_paused) {
        return kqx_object_unavailable;
    }
    // The store is not written on resume, so a restart goes back to the last value stored, such as
    // that of the latest pause.
    ReprogramTimerInternal(id);
    s_timers[id].last_change = prv_now();
    s_owners[id] = caller;
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_TimerStop(uint32_t id) {
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS) {
        return kqx_invalid_param;
    }
    // Rollover, label and flags survive a stop and can still be read; Qxpub_AlarmMgr_TimerFree is
    // what wipes them.
    TimerStopInternal(id);
    s_timers[id].state = kqx_countdown_stopped;
    s_timers[id].last_change = prv_now();
    s_owners[id] = 0;
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_TimerFree(uint32_t id) {
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS) {
        return kqx_invalid_param;
    }
    prv_free(id);
    return kqx_ok;
}

// Takes just the id and the rollover from info and ignores its other fields.
eQxStatus Qxpub_AlarmMgr_TimerReprogram(const tQxCountdownTimerInfo* info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    // A rollover of 0 leaves no period to count in.
    if (info->id >= QX_COUNTDOWN_TIMERS || info->rollover == 0 || info->rollover > QX_COUNTDOWN_MAX_ROLLOVER) {
        return kqx_invalid_param;
    }
    tQxCountdownTimer* t = &s_timers[info->id];
    bool running = t->state == kqx_countdown_running;
    if (running) {
        // Pausing first takes the elapsed time under the old rollover. With 50000 ms elapsed and a
        // new rollover of 30000, the restart counts 50000 % 30000 = 20000 as elapsed and arms the
        // timer for the 10000 ms left.
        prv_timer_pause_by_id(info->id);
    }
    t->rollover = info->rollover;
    t->last_change = prv_now();
    if (running) {
        ReprogramTimerInternal(info->id);
    } else {
        prv_write_timer(info->id);
    }
    return kqx_ok;
}

static void prv_to_info(uint32_t id, tQxCountdownTimerInfo* info) {
    const tQxCountdownTimer* t = &s_timers[id];
    info->id = id;
    info->state = t->state;
    // Callers get elapsed milliseconds in both the running and the paused state and do not see the
    // base; any other state reads as 0.
    info->value = t->state == kqx_countdown_paused ? t->value : t->state == kqx_countdown_running ? prv_elapsed(t) : 0;
    info->rollover = t->rollover;
    info->stop = t->stop ? 1 : 0;
    info->notify = t->notify ? 1 : 0;
    info->last_change = t->last_change;
}

eQxStatus Qxpub_AlarmMgr_TimerGet(uint32_t id, tQxCountdownTimerInfo* info) {
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS || info == nullptr) {
        return kqx_invalid_param;
    }
    prv_to_info(id, info);
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_TimerGetLabel(uint32_t id, uint16_t size, char* buffer, uint16_t* length) {
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS || buffer == nullptr) {
        return kqx_invalid_param;
    }
    if (s_kv <= 0) {
        return kqx_kv_key_not_found;
    }
    return QxAlarms_ReadString(s_kv, kqx_kv_key_timer_label_base + id, size, buffer, length);
}

eQxStatus Qxpub_AlarmMgr_TimerSetLastUsed(uint32_t id) {
    tQxUserAlarmsGuard lock;
    if (id >= QX_COUNTDOWN_TIMERS) {
        return kqx_invalid_param;
    }
    s_last_used = id;
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_TimerGetLastUsed(tQxCountdownTimerInfo* info) {
    tQxUserAlarmsGuard lock;
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    // Covers kQxNoTimer, the value held until Qxpub_AlarmMgr_TimerSetLastUsed is called.
    if (s_last_used >= QX_COUNTDOWN_TIMERS) {
        return kqx_object_unavailable;
    }
    prv_to_info(s_last_used, info);
    return kqx_ok;
}

// Takes no lock, so nothing else may be using the timers meanwhile. The stored keys go as well, so
// that a following load finds nothing.
void QxCountdown_ResetForTest(tQxHandle kv) {
    prv_delete_timers();
    if (kv > 0) {
        for (uint16_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
            Qx_Kv_Delete(kv, kqx_kv_key_timer_base + i);
            Qx_Kv_Delete(kv, kqx_kv_key_timer_label_base + i);
        }
    }
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        s_timers[i] = {};
        s_timers[i].state = kqx_countdown_uninitialized;
    }
    s_owners.fill(0);
    s_last_used = kQxNoTimer;
    s_kv = 0;
    s_hooks = kQxStandInHooks;
}
