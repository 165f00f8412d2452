/*
 * Schedules the alarms of the Qx_UserAlarms table, rings them, and carries out snooze, dismiss and
 * delete, telling registered clients over message channels. One timer is armed for the next due
 * alarm; its expiry reaches Qx_AlarmMgr_driver_service, which fires what is due and arms the timer
 * again. A classic alarm's snooze lives outside the table in the single s_snooze. Other timers
 * watch smart wake windows and, every minute, repeat ringing notices and catch a missed expiry.
 * Table changes come back through a listener that re-arms the timer, except while s_busy is set.
 */
#include "qx_private/qx_system/qx_alarm_mgr.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_alarm_mgr_countdown.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

static constexpr char kQxSource[] = "qx_alarm_mgr.cpp";
static constexpr uint32_t kQxAssertType = 31;
// How long an alarm may go on ringing, or lie in the past, before the minute check gives up on it:
// 30 minutes.
static constexpr uint32_t kQxFailsafeWindowSec = 1800;
static constexpr uint32_t kQxFailsafeLateSec = 5;
// The system timers count u32 milliseconds and compare due times wrap-safely, so
// one arming reaches at most this far; a later alarm is re-armed on that expiry.
static constexpr uint64_t kQxMaxTimerMs = 0x7FFFFFFFu;
static const char* const kQxWeekdays[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

static tQxVosMsgQueueHandle s_queue = 0;
// Set by a successful start; until then the service handler refuses each message.
static bool s_started = false;
static tQxHandle s_kv = 0;
static tQxAlarm s_snooze;  // the detached snooze: idlo always 0
// The wall-clock second at which the detached snooze ends, used for reporting and for checking an
// expiry. The timer runs on milliseconds of its own, so a clock change means working this out
// again.
static uint32_t s_snooze_end = 0;
// The alarm time the alarm timer is armed for, or 0 for none. An equal time is not armed again, so
// code that needs a fresh arming has to zero this first.
static uint32_t s_programmed = 0;
// True while due alarms are being fired. Firing changes the table, and without this flag each
// change would start another recalculation through the listener.
static bool s_busy = false;
static uint16_t s_expiries = 0;
// One channel for each client, 0 marking a free slot. The slot index is also the context of the
// channel's close callback.
static std::array<tQxVosMsgChannelHandle, QX_ALARM_MGR_CLIENTS> s_clients{};
// Holds the low half of the alarm ids, so a registration survives a new revision of its alarm. 0
// marks a free slot.
static std::array<uint32_t, QX_ALARM_MGR_SMART_WAKE_SLOTS> s_smart{};
static tQxVosTimerHandle s_snooze_timer = 0;
static tQxVosTimerHandle s_alarm_timer = 0;
static tQxVosTimerHandle s_failsafe_timer = 0;
static tQxVosTimerHandle s_smart_timer = 0;

static void prv_assert(uint32_t line, const char* func, const char* expr) {
    // The address logged is that of this helper, so the line and function arguments are what
    // identify the place that reported. Callers carry on afterwards.
    ASSERT_Log(kQxAssertType, reinterpret_cast<uintptr_t>(&prv_assert), kQxSource, line, func, expr);
}

static uint32_t prv_now() { return Qx_Vos_GetTimeSec(); }
static bool prv_repeats(const tQxAlarm* a) { return (a->day_flags & QX_ALARM_REPEAT) != 0; }
// An id has a revision in its high half and the alarm number in its low half. Revision 4 of alarm
// 7 becomes revision 5 of alarm 7, so an id a client kept from before no longer compares equal.
static uint64_t prv_next_revision(uint64_t id) { return QxAlarm_MakeId(QxAlarm_IdHi(id) + 1, QxAlarm_IdLo(id)); }
// Waiting to ring: the enabled bit is set and it is not ringing. Ringing clears that bit, so the
// two states do not overlap.
static bool prv_snooze_armed() { return QxAlarm_IsEnabled(&s_snooze) && s_snooze.alert_state == 0; }

static void prv_send(uint16_t subtype, uint64_t id, uint32_t time) {
    tQxAlarmEvent event{};
    event.alarm_id = id;
    event.time = time;
    AlarmsNotifyInternal(subtype, &event);
}

void AlarmsNotifyInternal(uint16_t subtype, tQxAlarmEvent* event) {
    uint32_t time = Qx_Vos_GetTicksMs();
    // Several callers already hold this lock when they get here, so the guard has to allow nesting
    // in one thread.
    tQxUserAlarmsGuard lock;
    for (tQxVosMsgChannelHandle channel : s_clients) {
        if (channel == 0) {
            continue;
        }
        // The caller's event is reused for each client with only the channel replaced, which is
        // why it is not const.
        event->channel = static_cast<uint32_t>(channel);
        eQxStatus status = Qx_Vos_MsgChannelSend(channel, kqx_msg_alarm, subtype, time, event, sizeof *event);
        // A client that cannot be reached is logged and the loop goes on, so one full or broken
        // queue does not silence the others.
        if (status != kqx_ok) {
            uint32_t data[2] = {static_cast<uint32_t>(status), subtype};
            ASSERT_Log_Data(kQxAssertType, reinterpret_cast<uintptr_t>(&AlarmsNotifyInternal), kQxSource, __LINE__,
                            "AlarmsNotifyInternal", "status == kqx_ok", reinterpret_cast<const uint8_t*>(data),
                            sizeof data);
        }
    }
}

static void prv_save() { Qx_UserAlarms_Save(); }

// Writes a changed copy of a table alarm back; the write failing is fatal where the
// caller cannot go on without it.
static void prv_write_back(tQxAlarm* copy, uint32_t now, uint32_t fatal_line) {
    // Callers hand copy->id to their client after this call, so the copy must be the object passed
    // to the table and not a further copy of it. A fatal_line of 0 means a failed write is
    // ignored.
    eQxStatus status = Qx_UserAlarms_SetAlarm(copy->index, copy, now);
    if (status != kqx_ok && fatal_line != 0) {
        QX_FATAL_AT(kQxSource, fatal_line);
    }
}

// --- Smart wake ---

static bool prv_smart_registered(uint32_t number, size_t* slot) {
    for (size_t k = 0; k < s_smart.size(); k++) {
        // Number 0 never matches, because it would otherwise find the free slots.
        if (number != 0 && s_smart[k] == number) {
            if (slot != nullptr) {
                *slot = k;
            }
            return true;
        }
    }
    return false;
}

// Only the slot here is cleared and the sleep service is not called. A callback that still arrives
// is ignored, because Qx_AlarmMgr_SmartAlarmCallback looks for the number in s_smart.
static void prv_ClearSmartWakeRegistrationIfNeeded(const tQxAlarm* a) {
    size_t slot = 0;
    if (prv_smart_registered(QxAlarm_IdLo(a->id), &slot)) {
        s_smart[slot] = 0;
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Clearing alarm_id %16.16llx from smart wake algo.",
                    "prv_ClearSmartWakeRegistrationIfNeeded", static_cast<unsigned long long>(a->id));
    }
}

// False when the sleep service refused.
static bool prv_DoSmartWakeRegistrationIfNeeded(const tQxAlarm* a) {
    uint32_t number = QxAlarm_IdLo(a->id);
    // Already registered counts as success without asking the service again, as the window check
    // runs repeatedly during one window.
    if (prv_smart_registered(number, nullptr)) {
        return true;
    }
    if (Qxpub_SleepService_RegisterSmartWake(number, a->smart_wake_mins, Qx_AlarmMgr_SmartAlarmCallback) != kqx_ok) {
        return false;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Registered alarm_id %16.16llx with smart wake algo.",
                "prv_DoSmartWakeRegistrationIfNeeded", static_cast<unsigned long long>(a->id));
    // With no slot free the first one is taken over; the alarm that held it then counts as
    // unregistered.
    auto free_slot = std::find(s_smart.begin(), s_smart.end(), 0u);
    *(free_slot != s_smart.end() ? free_slot : s_smart.begin()) = number;
    return true;
}

// Registers the alarms whose wake window is open now, drops the registration of the others, and
// arms the smart wake timer for the nearest window still to open.
static void prv_alarm_mgr_smart_wake_check(uint32_t now) {
    tQxUserAlarmsGuard lock;
    uint64_t ids[QX_ALARM_MGR_SMART_WAKE_SLOTS] = {};
    uint8_t count = 0;
    Qxpub_AlarmMgr_GetUpcoming(classic_alarm, QX_ALARM_MGR_SMART_WAKE_SLOTS, ids, &count);
    bool planned = false;
    uint32_t plan = 0;
    // The index is signed so that a count of 0 gives -1 and the loop does not run.
    for (int k = count - 1; k >= 0; k--) {
        uint64_t id = ids[k];
        tQxAlarm* a = Qx_UserAlarms_FindById(&id, false);
        if (a == nullptr) {
            continue;
        }
        // An alarm that has already had its early ring in this cycle has is_smart_wake set and is
        // left out until its set time has passed.
        bool smart = QxAlarm_IsEnabled(a) && a->smart_wake_mins != 0 && a->is_smart_wake == 0;
        uint32_t end = smart ? Qx_UserAlarms_GetNextTime(a, now) : 0;
        // An alarm at 07:00 with 30 minutes of smart wake has its window from 06:30 up to but not
        // including 07:00. When smart is false this subtraction can wrap, which does no harm
        // because the conditions below test smart first.
        uint32_t start = end - a->smart_wake_mins * 60u;
        if (smart && start <= now && now < end) {
            if (!prv_DoSmartWakeRegistrationIfNeeded(a)) {
                planned = true;
                plan = now + 1;  // the sleep service refused: ask again in a second
                break;
            }
            continue;
        }
        // Keeps the earliest opening among the windows that lie ahead.
        if (smart && start > now && (!planned || start < plan)) {
            planned = true;
            plan = start;
        }
        prv_ClearSmartWakeRegistrationIfNeeded(a);
    }
    if (planned) {
        // Never less than a second, even if the planned moment has been reached in the meantime.
        uint32_t seconds = plan > now ? plan - now : 1;
        Qx_DebugLog(kQxDebugLogLevel_Info,
                    "%s: Vos timer set to %d sec from now for next smart alarm window start at ts:%u.",
                    "prv_alarm_mgr_smart_wake_check", static_cast<int>(seconds), plan);
        if (Qx_Vos_TimerEnableRelNow(s_smart_timer, seconds * 1000u) != kqx_ok) {
            prv_assert(__LINE__, "prv_alarm_mgr_smart_wake_check", "status == kqx_ok");
        }
    } else if (Qx_Vos_TimerIsEnabled(s_smart_timer)) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "No upcoming smart alarm windows. Disabling Vos timer");
        Qx_Vos_TimerDisable(s_smart_timer);
    }
}

// --- Scheduling ---

static uint32_t prv_alarm_mgr_process_due(bool recalculate);

// Arms the alarm timer for the next alarm in the table. If that alarm is already due, it is fired
// first and the search starts again, so the loop ends only with a time in the future or with no
// alarm left.
static void prv_recalc_alarm_timer(uint32_t now) {
    tQxUserAlarmsGuard lock;
    uint32_t last = Qx_UserAlarms_GetLastEvalTime();
    // The search starts at the last evaluation if that lies in the past, so alarms that fell due
    // between then and now are found. 0 means there was none, and a value ahead of the clock is
    // not used.
    uint32_t from = last != 0 && last < now ? last : now;
    for (;;) {
        tQxAlarmNext r{};
        if (Qx_UserAlarms_FindNext(from, 0, &r, false) != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Info, "No upcoming alarms. Disabling alarm");
            if (Qx_Vos_TimerDisable(s_alarm_timer) != kqx_ok) {
                prv_assert(__LINE__, "prv_recalc_alarm_timer", "status == kqx_ok");
            }
            // With no alarm left there is nothing to catch up on later, and 0 stands for that.
            Qx_UserAlarms_SetLastEvalTime(0);
            s_programmed = 0;
            prv_alarm_mgr_smart_wake_check(now);
            prv_save();
            return;
        }
        // Read again because firing alarms in an earlier turn of the loop may have taken time.
        uint32_t n = prv_now();
        if (r.time > n) {
            Qx_UserAlarms_SetLastEvalTime(n);
            // Any table change leads here, mostly without altering the next alarm, so the timer is
            // touched only when the time differs.
            if (r.time != s_programmed) {
                s_programmed = r.time;
                Qx_DebugLog(kQxDebugLogLevel_Info,
                            "%s: Vos timer set to %d sec from now for next alarm: %u:%02u %s, ts:%u.",
                            "prv_recalc_alarm_timer", static_cast<int>(r.time - n), r.time_of_day / 3600,
                            (r.time_of_day / 60) % 60, kQxWeekdays[r.weekday % 7], r.time);
                // An alarm 30 days away needs 2,592,000,000 ms, more than the limit of
                // 2,147,483,647. The timer then runs for about 24.8 days, and its early expiry
                // fires nothing and arms it for the rest.
                uint64_t ms = std::min<uint64_t>(static_cast<uint64_t>(r.time - n) * 1000u, kQxMaxTimerMs);
                QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(s_alarm_timer, static_cast<uint32_t>(ms)) == kqx_ok, kQxSource,
                            __LINE__);
            }
            prv_alarm_mgr_smart_wake_check(n);
            prv_save();
            return;
        }
        // The search finds times later than its starting point, so the evaluation time goes one
        // second before the due alarm: for an alarm at 1000 it becomes 999, and process_due finds
        // 1000.
        Qx_UserAlarms_SetLastEvalTime(r.time - 1);
        // Passing false keeps process_due from calling back into this function, which would make
        // the two recurse.
        now = prv_alarm_mgr_process_due(false);
        from = now;
    }
}

// Fires the alarms that fell due since the last evaluation, in order of time. With an evaluation
// time of 100, a clock of 200 and alarms at 150, 200 and 300, it fires the first two and stops at
// the third. Returns the clock value it worked up to.
static uint32_t prv_alarm_mgr_process_due(bool recalculate) {
    tQxUserAlarmsGuard lock;
    bool was_busy = s_busy;
    s_busy = true;
    uint32_t now = prv_now();
    uint32_t t = Qx_UserAlarms_GetLastEvalTime();
    // An evaluation time of 0 means there is nothing to catch up on, and one ahead of the clock
    // means the clock was set back, so neither fires anything.
    if (t != 0 && t <= now) {
        for (;;) {
            tQxAlarmNext r{};
            if (Qx_UserAlarms_FindNext(t, 0, &r, false) != kqx_ok) {
                break;
            }
            if (r.time > now) {
                // The clock may have moved on during the firing, so it is read once more before
                // the alarm is judged to lie in the future.
                now = prv_now();
            }
            if (r.time <= now) {
                // Alarms sharing a second come back as one time with a bit for each table index,
                // and each of them has to ring.
                for (uint8_t i = 0; i < QX_ALARM_MAX; i++) {
                    if ((r.due_mask & (1u << i)) != 0) {
                        AlarmTriggeredInternal(i, r.time, false);
                    }
                }
            }
            // Moving on to the time just handled makes the next search look beyond it, which is
            // what lets the loop end.
            t = r.time;
            if (t > now) {
                break;
            }
        }
    }
    if (recalculate) {
        // Runs while s_busy is still set, so table changes made during the recalculation do not
        // start another one.
        prv_recalc_alarm_timer(now);
        s_busy = false;
    } else {
        // Firing from inside a recalculation leaves the flag as that found it, so
        // later table changes still re-arm the timer.
        s_busy = was_busy;
    }
    return now;
}

static void prv_alarm_mgr_on_alarms_changed(uint32_t time, uint32_t kind, const uint64_t* id) {
    // While alarms are being fired the running pass searches the table again anyway. Clients are
    // told of the change in both cases.
    if (!s_busy) {
        prv_recalc_alarm_timer(time);
    }
    prv_send(kqx_alarm_event_changed, id != nullptr ? *id : 0, 0);
}

// --- Ringing, snooze, dismiss, delete ---

void AlarmTriggeredInternal(uint8_t index, uint32_t time, bool smart) {
    tQxAlarm* slot = Qx_UserAlarms_GetByIndex(index);
    if (slot == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s retrieval of alarm at index:%d failed!", "AlarmTriggeredInternal",
                    index);
        return;
    }
    // The alarm is ringing now, so a later callback from the sleep service must find no
    // registration and be ignored.
    if (prv_smart_registered(QxAlarm_IdLo(slot->id), nullptr)) {
        prv_ClearSmartWakeRegistrationIfNeeded(slot);
    }
    // The change is made on a copy and stored with SetAlarm, so that the table handles it as an
    // edit instead of being altered underneath.
    tQxAlarm copy = *slot;
    // A second trigger of a ringing alarm sends no new event. If it rang early and its set time
    // has now come, the early mark is removed, so that dismissing it ends the whole cycle and not
    // just the early ring.
    if (slot->alert_state == 1) {
        if (slot->is_smart_wake == 1 && !smart) {
            copy.is_smart_wake = 0;
            Qx_UserAlarms_SetAlarm(index, &copy, time);
            prv_save();
        }
        return;
    }
    if (slot->is_smart_wake == 1 && prv_repeats(slot)) {
        // Its early ring was dismissed already: the set time only ends the cycle.
        if (smart) {
            return;
        }
        // Dismissing works only on a ringing alarm, and an early mark would take its short path.
        // So the alarm is stored as ringing without the mark and dismissed at once, which resets
        // its counters; no expired event goes out, and clients do not ring.
        copy.is_smart_wake = 0;
        copy.alert_state = 1;
        Qx_UserAlarms_SetAlarm(index, &copy, time);
        prv_save();
        uint64_t id = copy.id;
        // Looked up again because the dismissal works on the table's own entry, and the local copy
        // is not that.
        tQxAlarm* again = Qx_UserAlarms_GetByIndex(index);
        if (again != nullptr) {
            prv_alarm_mgr_dismiss(&id, again);
        }
        return;
    }
    copy.alert_state = 1;
    copy.is_smart_wake = smart ? 1 : 0;
    if (!prv_repeats(slot) && slot->unix_time == 0) {
        copy.time &= ~1u;  // a one-shot alarm turns itself off when it rings
    }
    Qx_UserAlarms_SetAlarm(index, &copy, time);
    prv_save();
    Qx_DebugLog(kQxDebugLogLevel_Info,
                "%s: Notifying alarm_id: %16.16llx at index %d triggered at %u, is_smart_wake:%u.",
                "AlarmTriggeredInternal", static_cast<unsigned long long>(copy.id), index, time, copy.is_smart_wake);
    // Sent after the store and save, with the id from the stored copy, so that a client answering
    // at once names the current revision.
    prv_send(kqx_alarm_event_expired, copy.id, time);
}

// Puts s_snooze into its waiting state and starts its timer. The caller must already have given it
// a new id. Only automatic snoozes raise snz_auto, the counter that is held against snooze_num.
static void prv_arm_detached_snooze(bool automatic, uint32_t now) {
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx snoozed.", "AlarmSnoozeInternal",
                static_cast<unsigned long long>(s_snooze.id));
    s_snooze.alert_state = 0;
    s_snooze.time |= 1u;
    s_snooze.snz_count++;
    s_snooze.snz_auto += automatic ? 1 : 0;
    s_snooze_end = now + s_snooze.snooze_sec;
    if (Qx_Vos_TimerEnableRelNow(s_snooze_timer, s_snooze.snooze_sec * 1000u) != kqx_ok) {
        prv_assert(__LINE__, "AlarmSnoozeInternal", "status == kqx_ok");
    }
}

// Snoozes a ringing alarm in one of three ways: the detached snooze is started again, an alarm
// with a timestamp is moved in the table, and a classic one is copied to s_snooze while the table
// alarm is dismissed. An alarm out of snoozes is dismissed instead, with a status that says so.
eQxStatus AlarmSnoozeInternal(uint64_t* id, bool automatic) {
    if (id == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    tQxAlarm* a = nullptr;
    if (QxAlarm_IdLo(*id) != 0) {
        // The lookup works on a copy, so that *id still has the caller's revision for the
        // comparison that follows.
        uint64_t probe = *id;
        a = Qx_UserAlarms_FindById(&probe, false);
        if (a == nullptr) {
            *id = 0;
            return kqx_invalid_param;
        }
        // The alarm exists but has changed since the caller got its id. *id is left alone, while
        // an unknown alarm sets it to 0.
        if (a->id != *id) {
            return kqx_alarm_out_of_date;
        }
    } else {
        if (*id != s_snooze.id) {
            *id = 0;
            return kqx_invalid_param;
        }
        a = &s_snooze;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id: %16.16llx at index %d snoozed.", "AlarmSnoozeInternal",
                static_cast<unsigned long long>(a->id), a->index);
    if (a->alert_state != 1) {
        return kqx_alarm_not_ringing;
    }
    // With snooze_num 3 the third automatic snooze passes (2 + 1 is not above 3) and the fourth is
    // refused (3 + 1 is). A manual snooze adds nothing to the sum. Stopping at 255 keeps snz_count
    // from going past that value.
    if (a->snz_auto + (automatic ? 1u : 0u) > a->snooze_num || a->snooze_num == 0 || a->snz_count == 255) {
        prv_alarm_mgr_dismiss(id, a);
        return kqx_alarm_dismissed_instead;
    }
    uint32_t now = prv_now();
    if (a == &s_snooze) {
        // Clients know the snooze by its old id, so the change is announced under that one after
        // the new revision has been set.
        uint64_t previous = s_snooze.id;
        s_snooze.id = prv_next_revision(s_snooze.id);
        prv_send(kqx_alarm_event_changed, previous, 0);
        *id = 0;
        prv_arm_detached_snooze(automatic, now);
        return kqx_ok;
    }
    if (a->alert_type == alert_reminder || a->alert_type == alert_timer) {
        return kqx_alarm_cannot_snooze;
    }
    // Such an alarm stays in the table and its timestamp simply moves to the end of the snooze.
    // The table change then re-arms the alarm timer, so the snooze timer is not used.
    if (a->unix_time != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx snoozed.", "prv_alarm_mgr_timestamped_snooze",
                    static_cast<unsigned long long>(a->id));
        tQxAlarm copy = *a;
        copy.snz_count++;
        copy.snz_auto += automatic ? 1 : 0;
        copy.unix_time = now + a->snooze_sec;
        copy.alert_state = 0;
        prv_write_back(&copy, now, __LINE__);
        *id = copy.id;
        prv_save();
        return kqx_ok;
    }
    uint64_t detached_id = s_snooze.id;
    // The copy must be taken before the dismissal, which may reset or delete the table alarm.
    // There is one detached snooze only, so an earlier one still waiting is replaced.
    s_snooze = *a;
    // Leaves the regular schedule of the alarm running. *id becomes the table alarm's new id, or 0
    // if it was deleted, and not the id of the snooze.
    prv_alarm_mgr_dismiss(id, a);
    // Continues the revisions of the previous snooze with number 0, so ids given out for that one
    // go stale.
    s_snooze.id = QxAlarm_MakeId(QxAlarm_IdHi(detached_id) + 1, 0);
    // Counting starts afresh for the detached snooze: after the arming below snz_count is 1, and
    // snz_auto is 1 only for an automatic one.
    s_snooze.snz_auto = 0;
    s_snooze.snz_count = 0;
    s_snooze.is_smart_wake = 0;
    s_snooze.smart_wake_mins = 0;
    prv_arm_detached_snooze(automatic, now);
    return kqx_ok;
}

static void prv_alarm_mgr_snooze_expired() {
    tQxUserAlarmsGuard lock;
    uint32_t now = prv_now();
    // The difference is taken as signed, so the comparison holds when the seconds wrap. An expiry
    // that comes too early, or after the snooze was deleted, is ignored.
    if (!prv_snooze_armed() || static_cast<int32_t>(s_snooze_end - now) > 0) {
        return;
    }
    s_snooze.time &= ~1u;
    s_snooze.alert_state = 1;
    // Two messages go out: a change under the old id, then the ring under the new one, so clients
    // can retire the first before they meet the second.
    uint64_t previous = s_snooze.id;
    s_snooze.id = prv_next_revision(s_snooze.id);
    prv_send(kqx_alarm_event_changed, previous, 0);
    s_snooze_end = 0;
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: Notifying system that alarm_id: %16.16llx triggered at %u.",
                "SnoozeExpired", static_cast<unsigned long long>(s_snooze.id), now);
    prv_send(kqx_alarm_event_expired, s_snooze.id, now);
}

// Deletes a table alarm, or resets the detached snooze, which has no table entry to remove. A
// deleted table entry's place can be taken by the next alarm, so the pointer must not be used
// afterwards.
eQxStatus prv_alarm_mgr_delete(uint64_t* id, tQxAlarm* alarm) {
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx deleted.", "prv_alarm_mgr_delete",
                static_cast<unsigned long long>(alarm->id));
    if (alarm == &s_snooze) {
        // Once the snooze is ringing its timer has already run out, so there is only something to
        // stop while it is waiting.
        if (prv_snooze_armed()) {
            Qx_Vos_TimerDisable(s_snooze_timer);
        }
        s_snooze.time &= ~1u;
        s_snooze.alert_state = 0;
        uint64_t previous = s_snooze.id;
        s_snooze.id = prv_next_revision(s_snooze.id);
        prv_send(kqx_alarm_event_changed, previous, 0);
    } else {
        QX_CHECK_AT(Qx_UserAlarms_Delete(alarm->index, prv_now()) == kqx_ok, kQxSource, __LINE__);
        prv_save();
    }
    if (id != nullptr) {
        *id = 0;
    }
    return kqx_ok;
}

// Stops a ringing alarm and prepares its next occurrence. An alarm without one is deleted, and
// kqx_alarm_dismissed_instead tells the caller that it is gone. The id pointer must not be null,
// since the paths that keep the alarm write the new id through it.
eQxStatus prv_alarm_mgr_dismiss(uint64_t* id, tQxAlarm* alarm) {
    if (alarm->alert_state != 1) {
        return kqx_alarm_not_ringing;
    }
    uint32_t now = prv_now();
    // Dismissing an early ring leaves is_smart_wake set. That mark tells AlarmTriggeredInternal at
    // the set time that the user is already up, so a repeating alarm does not ring twice.
    if (alarm != &s_snooze && alarm->is_smart_wake == 1) {
        tQxAlarm copy = *alarm;
        copy.alert_state = 0;
        prv_write_back(&copy, now, __LINE__);
        *id = copy.id;
        prv_save();
        return kqx_ok;
    }
    // These have no further occurrence: the detached snooze, a timestamp that does not repeat, and
    // an alarm bound to a date.
    if (alarm == &s_snooze || (alarm->unix_time != 0 && !prv_repeats(alarm)) || alarm->has_date) {
        prv_alarm_mgr_delete(id, alarm);
        return kqx_alarm_dismissed_instead;
    }
    Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx dismissed.", "prv_alarm_mgr_dismiss",
                static_cast<unsigned long long>(alarm->id));
    tQxAlarm copy = *alarm;
    copy.alert_state = 0;
    copy.snz_auto = 0;
    copy.snz_count = 0;
    // A repeating alarm with a timestamp carries its next occurrence in the timestamp itself,
    // which a snooze may have moved, so it is worked out anew.
    if (copy.unix_time != 0) {
        copy.unix_time = Qx_UserAlarms_GetNextTime(alarm, now);
        copy.creation_ts = 0;
    } else {
        copy.creation_ts = now;  // no second ring before its next occurrence
    }
    prv_write_back(&copy, now, __LINE__);
    *id = copy.id;
    prv_save();
    return kqx_ok;
}

// --- Failsafe, restart, messages ---

static void prv_alarm_mgr_failsafe_timer_expired() {
    static const char* const kName = "prv_alarm_mgr_failsafe_timer_expired";
    uint64_t remembered = 0;
    uint32_t remembered_time = 0;
    {
        tQxUserAlarmsGuard lock;
        uint32_t now = prv_now();
        // A ringing detached snooze is announced first, and the table is then not searched at all.
        if (s_snooze.alert_state == 1) {
            remembered = s_snooze.id;
        } else {
            uint8_t i = 0;
            // The index is moved by hand, because deleting an entry brings the next alarm to the
            // same index and a plain counting loop would skip it.
            while (tQxAlarm* a = Qx_UserAlarms_GetByIndex(i)) {
                if (a->alert_state == 1) {
                    remembered = a->id;
                    if (a->unix_time != 0) {
                        remembered_time = a->unix_time;
                        break;
                    }
                    // Looks for the occurrence within the last 30 minutes. For a 07:00 alarm at
                    // 07:10 the search from 06:40 finds 07:00, so it is still current; at 07:31
                    // the search from 07:01 finds a later day, which lies ahead, so the alarm is
                    // dismissed.
                    uint32_t t = Qx_UserAlarms_GetNextTime(a, now - kQxFailsafeWindowSec);
                    if (a->is_smart_wake) {
                        // An early ring comes before the set time. For a 07:00 alarm with a 30
                        // minute window ringing since 06:40, the time becomes 06:30, which has
                        // passed, and the alarm is kept.
                        t -= a->smart_wake_mins * 60u;
                    }
                    if (now >= t) {
                        remembered_time = t;
                        break;
                    }
                    Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: alarm_id %16.16llx dismissed as >30 mins expired.",
                                kName, static_cast<unsigned long long>(a->id));
                    prv_assert(__LINE__, kName, "false");
                    // The dismissal may or may not delete the alarm, and the count tells which: if
                    // it is unchanged the entry is still there and the index has to move on.
                    uint8_t before = Qx_UserAlarms_GetCount();
                    uint64_t id = a->id;
                    prv_alarm_mgr_dismiss(&id, a);
                    remembered = 0;
                    if (Qx_UserAlarms_GetCount() == before) {
                        i++;
                    }
                    continue;
                }
                // A switched-off timestamp alarm that is more than 30 minutes past will not ring
                // again, so it is removed and its slot freed.
                if (!QxAlarm_IsEnabled(a) && !prv_repeats(a) && a->alert_type == alert_alarm && a->unix_time != 0 &&
                    now > a->unix_time + kQxFailsafeWindowSec) {
                    Qx_DebugLog(kQxDebugLogLevel_Warning, "%s: alarm_id %16.16llx deleted as >30 mins expired.", kName,
                                static_cast<unsigned long long>(a->id));
                    prv_assert(__LINE__, kName, "false");
                    uint64_t id = a->id;
                    prv_alarm_mgr_delete(&id, a);
                    continue;
                }
                i++;
            }
        }
        // The timer should have gone off by now, so the due alarms are fired from here. The margin
        // of 5 seconds leaves room for an expiry that is just being delivered.
        if (s_programmed != 0 && now > s_programmed + kQxFailsafeLateSec) {
            prv_assert(__LINE__, kName, "false");
            prv_alarm_mgr_process_due(true);  // the alarm timer was missed
        }
    }
    // Sent after the guard has gone out of scope, from values copied under it, so no table pointer
    // is used here.
    if (remembered != 0) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx expired msg sent.", kName,
                    static_cast<unsigned long long>(remembered));
        prv_send(kqx_alarm_event_expired, remembered, remembered_time);
    }
}

// Evaluates everything again, for instance after the clock was set: due alarms ring, the alarm
// timer is armed anew, and the end of a running snooze is worked out afresh.
void Qx_AlarmMgr_RestartAlarms() {
    Qx_DebugLog(kQxDebugLogLevel_Info, "Restarting alarms");
    tQxUserAlarmsGuard lock;
    // Forces a new arming even if the next alarm time is unchanged, since the delay up to it may
    // be different now.
    s_programmed = 0;
    uint32_t now = prv_now();
    uint32_t t = Qx_UserAlarms_GetLastEvalTime();
    // After the clock was set back the stored time would lie in the future and process_due would
    // skip its search, so it is brought down to now.
    Qx_UserAlarms_SetLastEvalTime(t > now ? now : t);
    prv_alarm_mgr_process_due(true);
    if (prv_snooze_armed()) {
        // The snooze timer goes on by its own milliseconds when the wall clock jumps, so the end
        // is rebuilt from what it has left: 90,500 ms give now + 90 seconds. The signed difference
        // turns an expiry just passed into a negative number, which counts as 0.
        int32_t left = static_cast<int32_t>(Qx_Vos_TimerGetExpiryMs(s_snooze_timer) - Qx_Vos_GetTicksMs());
        s_snooze_end = prv_now() + static_cast<uint32_t>(std::max<int32_t>(left, 0) / 1000);
    }
}

eQxStatus Qx_AlarmMgr_SmartAlarmCallback(uint64_t alarm_id) {
    tQxUserAlarmsGuard lock;
    uint64_t id = alarm_id;
    tQxAlarm* a = Qx_UserAlarms_FindById(&id, false);
    // The registration is checked as well as the alarm, so a callback for a window that has
    // closed, or for an alarm already rung, does nothing. The service gets kqx_ok in both cases.
    if (a != nullptr && prv_smart_registered(QxAlarm_IdLo(a->id), nullptr)) {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx triggered by smart wake algo.",
                    "Qx_AlarmMgr_SmartAlarmCallback", static_cast<unsigned long long>(alarm_id));
        AlarmTriggeredInternal(a->index, prv_now(), true);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Info, "%s: alarm_id %16.16llx callback by smart wake algo ignored.",
                    "Qx_AlarmMgr_SmartAlarmCallback", static_cast<unsigned long long>(alarm_id));
    }
    return kqx_ok;
}

// A start after an earlier one replaces that start's timers.
static void prv_delete_timers() {
    // Zeroing the handles lets this run again before new timers exist.
    for (tQxVosTimerHandle* timer : {&s_snooze_timer, &s_alarm_timer, &s_failsafe_timer, &s_smart_timer}) {
        if (*timer != 0) {
            Qx_Vos_TimerDelete(*timer);
            *timer = 0;
        }
    }
}

eQxStatus Qx_AlarmMgr_Init(uint32_t app_id, tQxVosMsgQueueHandle service_queue) {
    (void)app_id;
    // Checked before any state is touched, so a failed start leaves s_started as it was.
    if (!Qx_UserAlarms_IsInitialised()) {
        // Nothing to schedule without the table: the manager stays off and its
        // messages are ignored.
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: alarm table not loaded, alarms stay off", "Qx_AlarmMgr_Init");
        return kqx_error;
    }
    s_started = true;
    s_queue = service_queue;
    s_clients.fill(0);
    s_smart.fill(0);
    s_busy = false;
    s_programmed = 0;
    s_expiries = 0;
    QX_CHECK_AT(Qx_UserAlarms_RegisterListener(prv_alarm_mgr_on_alarms_changed) == kqx_ok, kQxSource, __LINE__);
    // The service queue is not made an application-manager listener: the service
    // thread drops those announcements, and the manager would wait for an answer
    // that never comes before any install or removal could finish.
    memset(&s_snooze, 0, sizeof s_snooze);
    s_snooze_end = 0;
    prv_delete_timers();
    // The timers share one queue and one subtype; the service handler tells them apart by the
    // handle in the message.
    for (tQxVosTimerHandle* timer : {&s_snooze_timer, &s_alarm_timer, &s_failsafe_timer, &s_smart_timer}) {
        QX_CHECK_AT(Qx_Vos_TimerCreate(timer, service_queue, QX_ALARM_MGR_TIMER_SUBTYPE) == kqx_ok, kQxSource,
                    __LINE__);
    }
    QX_CHECK_AT(Qx_Vos_TimerEnableRelClock(s_failsafe_timer, kqx_Min) == kqx_ok, kQxSource, __LINE__);
    QxCountdown_CreateTimers(service_queue);
    if (s_kv > 0) {
        Qx_Kv_Close(s_kv);
    }
    s_kv = 0;
    if (Qx_Kv_Open(kqx_kv_store_system, &s_kv) != kqx_ok) {
        // A store that cannot be opened does not stop the start: the handle stays 0 and is passed
        // on like that.
        prv_assert(__LINE__, "Qx_AlarmMgr_Init", "status == kqx_ok");
        Qx_DebugLog(kQxDebugLogLevel_Error, "%s: Cannot open KV store!", "Qx_AlarmMgr_Init");
        s_kv = 0;
    }
    QxCountdown_Load(s_kv);
    // Needs the timers created above. Alarms missed while the watch was off ring here, when the
    // client list has just been emptied, which is why prv_tell_ringing tells a client when it
    // registers.
    Qx_AlarmMgr_RestartAlarms();
    tQxUserAlarmsGuard lock;
    QxCountdown_FreeOrphans();
    Qx_UserAlarms_Clean();
    prv_save();
    return kqx_ok;
}

void Qx_AlarmMgr_ResetForTest() {
    for (tQxVosMsgChannelHandle channel : s_clients) {
        if (channel != 0) {
            Qx_Vos_MsgChannelClose(channel);
        }
    }
    s_clients.fill(0);
    Qx_UserAlarms_UnregisterListener(prv_alarm_mgr_on_alarms_changed);
    prv_delete_timers();
    tQxHandle kv = s_kv;
    // The countdown reset gets a store handle even if the manager was not started or has none
    // open; whichever handle is used is closed again below.
    if (kv <= 0 && Qx_Kv_Open(kqx_kv_store_system, &kv) != kqx_ok) {
        kv = 0;
    }
    QxCountdown_ResetForTest(kv);
    if (kv > 0) {
        Qx_Kv_Close(kv);
    }
    s_kv = 0;
    s_started = false;
    s_queue = 0;
    memset(&s_snooze, 0, sizeof s_snooze);
    s_snooze_end = 0;
    s_programmed = 0;
    s_busy = false;
    s_expiries = 0;
    s_smart.fill(0);
}

// Handles one message of the service queue: a restart request or the expiry of a timer, whose
// handle is the payload. An expiry is answered with kqx_ok whether or not it led to anything.
eQxStatus Qx_AlarmMgr_driver_service(uint16_t type, uint16_t subtype, uint32_t time, uint64_t payload) {
    if (!s_started) {
        return kqx_error;
    }
    if (type == QX_ALARM_MGR_RESTART_TYPE) {
        Qx_AlarmMgr_RestartAlarms();
        // The payload is the address of the requester's record, or null. Its flag is cleared only
        // after the restart is done, so that a waiting requester does not go on too early, and the
        // record must stay alive until then.
        auto* done = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(payload));
        if (done != nullptr) {
            *done = 0;  // the requester's record starts with its completion flag
        }
        return kqx_ok;
    }
    if (type != kqx_msg_timer) {
        return kqx_invalid_param;
    }
    auto timer = static_cast<tQxVosTimerHandle>(payload);
    // Covers the comparison of the handles. Each branch has to release the lock itself, so a new
    // branch needs its own unlock.
    Qx_UserAlarms_Lock();
    if (timer == s_alarm_timer) {
        Qx_UserAlarms_Unlock();
        // The timer is re-armed whatever time comes next: an expiry before the alarm's
        // time (a delay cut to the timer's range) must not leave it off.
        {
            tQxUserAlarmsGuard lock;
            s_programmed = 0;
        }
        prv_alarm_mgr_process_due(true);
        s_expiries++;
    } else if (timer == s_snooze_timer) {
        prv_alarm_mgr_snooze_expired();
        Qx_UserAlarms_Unlock();
    } else if (timer == s_failsafe_timer) {
        // Released first, because otherwise the announcement at the end of the check would be sent
        // with the lock still held.
        Qx_UserAlarms_Unlock();
        prv_alarm_mgr_failsafe_timer_expired();
    } else if (timer == s_smart_timer) {
        prv_alarm_mgr_smart_wake_check(prv_now());
        Qx_UserAlarms_Unlock();
    } else if (QxCountdown_HandleTimer(timer)) {
        Qx_UserAlarms_Unlock();
    } else {
        Qx_UserAlarms_Unlock();
        // The handle belongs to no timer known here or to the countdown code, which is logged and
        // otherwise ignored.
        prv_assert(__LINE__, "Qx_AlarmMgr_driver_service", "false");
    }
    return kqx_ok;
}

tQxAlarmMgrTimers Qx_AlarmMgr_GetTimers() {
    tQxAlarmMgrTimers timers{};
    timers.snooze = s_snooze_timer;
    timers.alarm = s_alarm_timer;
    timers.failsafe = s_failsafe_timer;
    timers.smart_wake = s_smart_timer;
    timers.hourly = QxCountdown_GetHourlyTimer();
    for (uint32_t i = 0; i < QX_COUNTDOWN_TIMERS; i++) {
        timers.countdown[i] = QxCountdown_GetTimer(i);
    }
    return timers;
}

uint32_t Qx_AlarmMgr_GetProgrammedTime() { return s_programmed; }

// --- Public operations ---

static void prv_close_client(void* ctx) {
    tQxUserAlarmsGuard lock;
    // The context is the slot index cast to a pointer, so a null pointer is valid and means slot
    // 0.
    s_clients[reinterpret_cast<uintptr_t>(ctx)] = 0;
}

// An alarm can start ringing before anyone listens (one missed while the
// watch was off rings at start-up): a new client hears of it at once, not only
// at the next minute's announcement.
static void prv_tell_ringing(tQxVosMsgChannelHandle channel) {
    // Only one alarm is announced: the detached snooze if it is ringing, otherwise the first
    // ringing alarm in table order.
    uint64_t ringing = s_snooze.alert_state == 1 ? s_snooze.id : 0;
    for (uint8_t i = 0; ringing == 0; ++i) {
        const tQxAlarm* a = Qx_UserAlarms_GetByIndex(i);
        if (a == nullptr) {
            break;
        }
        if (a->alert_state == 1) {
            ringing = a->id;
        }
    }
    if (ringing == 0) {
        return;
    }
    tQxAlarmEvent event{};
    event.channel = static_cast<uint32_t>(channel);
    event.alarm_id = ringing;
    event.time = prv_now();
    (void)Qx_Vos_MsgChannelSend(channel, kqx_msg_alarm, kqx_alarm_event_expired, Qx_Vos_GetTicksMs(), &event,
                                sizeof event);
}

// Returns the channel handle, -1 for a queue that the calling process cannot use or whose messages
// are too small for an event, or -2 when the client slots are taken.
int32_t Qxpub_AlarmMgr_Register(tQxVosMsgQueueHandle queue) {
    if (!Qx_Vos_MsgQueueIsAccessible(queue, Qx_Vos_GetCurrentProcessId()) ||
        Qx_Vos_MsgQueueGetMaxMsgSize(queue) < sizeof(tQxAlarmEvent)) {
        return -1;
    }
    // Held from the search to the storing of the channel, so two callers cannot end up with the
    // same slot.
    tQxUserAlarmsGuard lock;
    auto free_slot = std::find(s_clients.begin(), s_clients.end(), 0);
    if (free_slot == s_clients.end()) {
        return -2;
    }
    uintptr_t slot = static_cast<uintptr_t>(free_slot - s_clients.begin());
    tQxVosMsgChannelHandle channel =
        Qx_Vos_MsgChannelOpen(queue, kqx_msg_alarm, prv_close_client, reinterpret_cast<void*>(slot));
    // If opening fails the slot stays 0 and free, and the failed result goes back to the caller.
    if (channel > 0) {
        *free_slot = channel;
        prv_tell_ringing(channel);
    }
    return channel;
}

eQxStatus Qxpub_AlarmMgr_Unregister(int32_t channel) { return Qx_Vos_MsgChannelClose(channel); }

bool Qxpub_AlarmMgr_IsRegistered(int32_t channel) { return Qx_Vos_MsgChannelIsValid(channel, kqx_msg_alarm); }

static void prv_alarm_mgr_to_info(const tQxAlarm* a, tQxAlarmInfo* info, uint32_t now) {
    info->id = a->id;
    info->time = QxAlarm_TimeOfDay(a);
    info->day_flags = a->day_flags;
    info->snooze_sec = a->snooze_sec;
    info->snooze_num = a->snooze_num;
    info->enabled = QxAlarm_IsEnabled(a) ? 1 : 0;
    info->unix_time = a->unix_time;
    info->alert_type = a->alert_type;
    info->smart_wake_mins = a->smart_wake_mins;
    info->alert_state = a->alert_state;
    // 0xFFFF means not snoozed. Otherwise the value is the seconds left, taken from the moved
    // timestamp or from the end of the detached snooze, and 0 once that time has passed.
    if (a->snz_count == 0) {
        info->snooze_remaining = 0xFFFF;
    } else if (a->unix_time != 0) {
        info->snooze_remaining = static_cast<uint16_t>(a->unix_time > now ? a->unix_time - now : 0);
    } else if (prv_snooze_armed()) {
        info->snooze_remaining = static_cast<uint16_t>(s_snooze_end > now ? s_snooze_end - now : 0);
    } else {
        info->snooze_remaining = 0;
    }
    info->snz_count = a->snz_count;
    info->snz_auto = a->snz_auto;
    info->creation_ts = a->creation_ts;
    info->is_smart_wake = a->is_smart_wake;
    info->has_date = a->has_date ? 1 : 0;
    if (a->has_date) {
        info->date = a->date;
    }
}

// The most alarms of each kind, indexed by alert_type: 8 of the first and 3 of each other, 17 in
// all. That total also keeps the one-bit-per-alarm masks within 32 bits.
static constexpr std::array<uint32_t, 4> kQxKindLimits = {8, 3, 3, 3};

static void prv_count_kinds(std::array<uint32_t, 4>* counts) {
    counts->fill(0);
    for (uint8_t i = 0; i < Qx_UserAlarms_GetCount(); i++) {
        uint32_t kind = Qx_UserAlarms_GetByIndex(i)->alert_type;
        // The kind is used as an index right after this, so a value out of range must be caught
        // first.
        QX_CHECK_AT(kind <= alert_timer, kQxSource, __LINE__);
        (*counts)[kind]++;
    }
}

static void prv_copy_creation_ts(const tQxAlarmInfo* info, tQxAlarm* slot) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "WITH_DESIGNER: COPY CREATION TIMESTAMP [%d] ALSO",
                static_cast<int>(info->creation_ts));
    slot->creation_ts = info->creation_ts;
}

// Copies the settings a client may choose. The time, the creation time, the ringing state and the
// snooze counters are left alone, so the caller has to set the time itself.
static void prv_fill_from_info(const tQxAlarmInfo* info, tQxAlarm* slot) {
    slot->day_flags = static_cast<uint8_t>(info->day_flags);
    slot->snooze_sec = info->snooze_sec;
    slot->snooze_num = info->snooze_num;
    slot->unix_time = info->unix_time;
    slot->alert_type = info->alert_type;
    slot->smart_wake_mins = info->smart_wake_mins;
    slot->has_date = info->has_date ? 1 : 0;
    if (info->has_date) {
        slot->date = info->date;
    }
}

// Creates an alarm when the id is UINT64_MAX and changes an existing one otherwise. On success the
// structure is filled again from the stored alarm, so the caller gets the new id back.
eQxStatus Qxpub_AlarmMgr_SetAlarm(tQxAlarmInfo* info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t now = prv_now();
    if (info->alert_type > alert_timer) {
        return kqx_alarm_not_ringing;
    }
    // Snoozes without a length would end at once, so these two kinds must give one if they allow
    // any.
    if (info->snooze_sec == 0 && info->snooze_num != 0 &&
        (info->alert_type == classic_alarm || info->alert_type == alert_alarm)) {
        return kqx_alarm_not_ringing;
    }
    // Only a classic alarm without repeat can have a date, and the date with its time must not lie
    // in the past.
    if (info->has_date &&
        (info->alert_type != classic_alarm || (info->day_flags & QX_ALARM_REPEAT) != 0 ||
         Qx_UserAlarms_DateToTime(info->date.year, info->date.month, info->date.day, info->time) < now)) {
        return kqx_alarm_not_ringing;
    }
    tQxUserAlarmsGuard lock;
    std::array<uint32_t, 4> counts;
    prv_count_kinds(&counts);
    uint8_t index = 0;
    eQxStatus status = kqx_ok;
    if (info->id == UINT64_MAX) {
        if (counts[info->alert_type] >= kQxKindLimits[info->alert_type]) {
            return kqx_no_resources;
        }
        tQxAlarm slot{};
        // The time is stored shifted left by one with the enabled flag in bit 0: 07:00 is 25,200
        // seconds, so an enabled alarm holds 50,401.
        slot.time = (info->time << 1) | (info->enabled ? 1u : 0u);
        prv_fill_from_info(info, &slot);
        if (info->creation_ts != 0) {
            prv_copy_creation_ts(info, &slot);
        }
        status = Qx_UserAlarms_SetNew(&slot, now);
        index = slot.index;
    } else {
        uint64_t id = info->id;
        tQxAlarm* current = Qx_UserAlarms_FindById(&id, true);
        if (current == nullptr) {
            info->id = 0;
            return kqx_invalid_param;
        }
        // The limit matters only when the alarm moves to another kind, because an alarm that keeps
        // its kind is already part of that count.
        if (current->alert_type != info->alert_type && counts[info->alert_type] >= kQxKindLimits[info->alert_type]) {
            return kqx_no_resources;
        }
        tQxAlarm slot = *current;
        slot.time = (info->time << 1) | (info->enabled ? 1u : 0u);
        // The time of day follows the timestamp, except for a snoozed alarm: there the timestamp
        // is the end of the snooze and would replace the real alarm time.
        if (info->unix_time != 0 && current->snz_count == 0) {
            slot.time = (Qx_UserAlarms_TimeOfDay(info->unix_time) << 1) | (slot.time & 1u);
        }
        prv_fill_from_info(info, &slot);
        if (info->creation_ts != 0) {
            prv_copy_creation_ts(info, &slot);
        } else if (info->unix_time == 0) {
            // As in the dismissal, a creation time of now keeps the edited alarm from ringing for
            // an occurrence that has already passed.
            slot.creation_ts = now;
        }
        index = current->index;
        status = Qx_UserAlarms_SetAlarm(index, &slot, now);
    }
    if (status != kqx_ok) {
        return kqx_error;
    }
    prv_save();
    tQxAlarm* stored = Qx_UserAlarms_GetByIndex(index);
    QX_CHECK_AT(stored != nullptr, kQxSource, __LINE__);
    prv_alarm_mgr_to_info(stored, info, now);
    // A timestamp already in the past rings at once. That stores the alarm again, so the id handed
    // back is read anew.
    if (info->unix_time != 0 && info->unix_time < now) {
        AlarmTriggeredInternal(index, info->unix_time, false);
        stored = Qx_UserAlarms_GetByIndex(index);
        QX_CHECK_AT(stored != nullptr, kQxSource, __LINE__);
        info->id = stored->id;
    }
    return kqx_ok;
}

// The table alarm of the id's current revision, or the detached snooze by its full id.
static tQxAlarm* prv_find_current(uint64_t* id, eQxStatus* status) {
    if (QxAlarm_IdLo(*id) == 0) {
        // The detached snooze counts as existing only while it waits or rings. Its leftover
        // contents after a dismissal cannot be reached, even with a matching id.
        if (*id == s_snooze.id && (QxAlarm_IsEnabled(&s_snooze) || s_snooze.alert_state == 1)) {
            return &s_snooze;
        }
        *id = 0;
        *status = kqx_invalid_param;
        return nullptr;
    }
    uint64_t probe = *id;
    tQxAlarm* a = Qx_UserAlarms_FindById(&probe, false);
    if (a == nullptr) {
        *id = 0;
        *status = kqx_invalid_param;
        return nullptr;
    }
    // *id keeps its value here, so the caller can tell an outdated id from an alarm that is gone.
    if (a->id != *id) {
        *status = kqx_alarm_out_of_date;
        return nullptr;
    }
    return a;
}

// Runs fn on the alarm the id names by its current revision, under the lock.
template <typename Fn>
static eQxStatus prv_on_current(uint64_t* id, Fn fn) {
    if (id == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    eQxStatus status = kqx_ok;
    tQxAlarm* a = prv_find_current(id, &status);
    return a != nullptr ? fn(a) : status;
}

eQxStatus Qxpub_AlarmMgr_SetEnabled(uint64_t* id, bool enabled) {
    return prv_on_current(id, [&](tQxAlarm* a) {
        eQxStatus dismissed = kqx_ok;
        uint8_t index = a->index;
        // Switching off a ringing alarm dismisses it first. If that deleted it, there is nothing
        // left to switch off and the status says so.
        if (a->alert_state == 1 && !enabled) {
            dismissed = prv_alarm_mgr_dismiss(id, a);
            if (dismissed == kqx_alarm_dismissed_instead) {
                return dismissed;
            }
        }
        // Uses the index saved before the dismissal, and the id is then read from the table again
        // because both steps can change the revision.
        if (Qx_UserAlarms_SetEnabled(index, enabled, prv_now()) != kqx_ok) {
            return kqx_alarm_not_ringing;
        }
        *id = Qx_UserAlarms_GetByIndex(index)->id;
        prv_save();
        return dismissed;
    });
}

eQxStatus Qxpub_AlarmMgr_SetMsgAndToken(uint64_t* id, const char* message, uint16_t message_length, const char* token,
                                        uint16_t token_length) {
    return prv_on_current(id, [&](tQxAlarm* a) {
        // The texts are stored by table index, and the detached snooze has no entry of its own.
        if (a == &s_snooze) {
            return kqx_invalid_param;
        }
        if (Qx_UserAlarms_SetMsgAndToken(a->index, message, message_length, token, token_length) != kqx_ok) {
            return kqx_error;
        }
        *id = a->id;
        prv_save();
        return kqx_ok;
    });
}

eQxStatus Qxpub_AlarmMgr_Snooze(uint64_t* id) { return AlarmSnoozeInternal(id, false); }

// Differs from the manual call only in counting towards snooze_num, so an alarm nobody answers is
// dismissed in the end, while a user can go on snoozing.
eQxStatus Qxpub_AlarmMgr_AutoSnooze(uint64_t* id) { return AlarmSnoozeInternal(id, true); }

eQxStatus Qxpub_AlarmMgr_Dismiss(uint64_t* id) {
    return prv_on_current(id, [&](tQxAlarm* a) { return prv_alarm_mgr_dismiss(id, a); });
}

eQxStatus Qxpub_AlarmMgr_Delete(uint64_t* id) {
    return prv_on_current(id, [&](tQxAlarm* a) { return prv_alarm_mgr_delete(id, a); });
}

// Any revision: readers only need the alarm's number.
static tQxAlarm* prv_find_any(uint64_t* id) {
    if (QxAlarm_IdLo(*id) == 0) {
        // The detached snooze has number 0 in each revision, so here the full id has to match.
        return *id == s_snooze.id ? &s_snooze : nullptr;
    }
    return Qx_UserAlarms_FindById(id, false);
}

eQxStatus Qxpub_AlarmMgr_GetAlarm(uint64_t* id, tQxAlarmInfo* info) {
    if (id == nullptr && info == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    // The id argument wins over the one inside info, and either pointer may be null as long as the
    // other is not. The lookup uses a copy, and *id is then set to the current revision.
    uint64_t probe = id != nullptr ? *id : info->id;
    tQxAlarm* a = prv_find_any(&probe);
    if (a == nullptr) {
        if (id != nullptr) {
            *id = 0;
        }
        return kqx_invalid_param;
    }
    if (info != nullptr) {
        prv_alarm_mgr_to_info(a, info, prv_now());
    }
    if (id != nullptr) {
        *id = a->id;
    }
    return kqx_ok;
}

eQxStatus Qxpub_AlarmMgr_GetTriggeredAlarm(tQxAlarmInfo* info) {
    if (info == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    // Reports the detached snooze in whatever state it is, so the caller has to look at
    // alert_state to see whether it rings.
    prv_alarm_mgr_to_info(&s_snooze, info, prv_now());
    return kqx_ok;
}

static eQxStatus prv_get_string(uint64_t* id, bool token, uint16_t size, char* buffer, uint16_t* length) {
    if (id == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    if (QxAlarm_IdLo(*id) == 0) {
        return kqx_invalid_param;
    }
    tQxAlarm* a = Qx_UserAlarms_FindById(id, false);
    if (a == nullptr) {
        return kqx_invalid_param;
    }
    return token ? Qx_UserAlarms_GetAlertToken(a->index, size, buffer, length)
                 : Qx_UserAlarms_GetAlertMessage(a->index, size, buffer, length);
}

eQxStatus Qxpub_AlarmMgr_GetAlertToken(uint64_t* id, uint16_t size, char* buffer, uint16_t* length) {
    return prv_get_string(id, true, size, buffer, length);
}

eQxStatus Qxpub_AlarmMgr_GetAlertMessage(uint64_t* id, uint16_t size, char* buffer, uint16_t* length) {
    return prv_get_string(id, false, size, buffer, length);
}

static bool prv_kind_passes(uint32_t filter, uint32_t kind) {
    if (filter == all_types) {
        return true;
    }
    if (filter == all_alerts) {
        return kind >= alert_alarm && kind <= alert_timer;
    }
    return kind == filter;
}

// Lists up to maximum alarm ids that pass the filter, overdue alarms first and then the coming
// ones by time. Each alarm appears at most once, at its first occurrence.
eQxStatus Qxpub_AlarmMgr_GetUpcoming(uint32_t filter, uint8_t maximum, uint64_t* ids, uint8_t* count) {
    if (ids == nullptr || count == nullptr) {
        return kqx_invalid_param;
    }
    *count = 0;
    if (maximum == 0) {
        return kqx_ok;
    }
    uint32_t now = prv_now();
    tQxUserAlarmsGuard lock;
    // One bit for each table index still to be listed: three alarms give binary 111.
    uint32_t candidates = (1u << Qx_UserAlarms_GetCount()) - 1;
    auto pass = [&](uint32_t from, uint32_t until) {
        while (candidates != 0 && *count < maximum && from != 0) {
            tQxAlarmNext r{};
            if (Qx_UserAlarms_FindNext(from, until, &r, true) != kqx_ok) {
                return;
            }
            for (uint8_t i = 0; i < QX_ALARM_MAX && *count < maximum; i++) {
                uint32_t bit = 1u << i;
                if ((r.due_mask & candidates & bit) != 0 &&
                    prv_kind_passes(filter, Qx_UserAlarms_GetByIndex(i)->alert_type)) {
                    ids[(*count)++] = Qx_UserAlarms_GetByIndex(i)->id;
                }
            }
            // Alarms that the filter turned down are removed too. Otherwise a repeating alarm
            // would come up again at each occurrence, and the search would not run out of
            // candidates.
            candidates &= ~r.due_mask;
            from = r.time;
        }
    };
    // The first pass covers the time up to now, for alarms whose moment has passed. The second has
    // no upper end and starts one second early, since the search looks beyond its starting point
    // and would miss an alarm due at this very second.
    pass(1, now);
    pass(now - 1, 0);
    return kqx_ok;
}

// Gives the next or previous time of an alarm. The detached snooze and alarms with a timestamp
// have a single time instead, which is given only if the caller asked for snoozes to be included.
eQxStatus Qxpub_AlarmMgr_GetAlarmTime(uint64_t* id, uint32_t* time, bool previous, bool include_snooze) {
    if (id == nullptr || time == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserAlarmsGuard lock;
    uint32_t now = prv_now();
    if (QxAlarm_IdLo(*id) == 0) {
        if (!include_snooze || *id != s_snooze.id || !prv_snooze_armed()) {
            return kqx_invalid_param;
        }
        *time = s_snooze_end;
        return kqx_ok;
    }
    tQxAlarm* a = Qx_UserAlarms_FindById(id, false);
    if (a == nullptr) {
        return kqx_invalid_param;
    }
    if (a->unix_time != 0) {
        if (!include_snooze) {
            return kqx_alarm_not_ringing;
        }
        *time = a->unix_time;
        return kqx_ok;
    }
    uint32_t t = previous ? Qx_UserAlarms_GetPrevTime(a, now) : Qx_UserAlarms_GetNextTime(a, now);
    // A dated alarm occurs once, so there may be no time in the direction asked for; that is an
    // error rather than a time of 0.
    if (a->has_date && t == 0) {
        return kqx_error;
    }
    *time = t;
    return kqx_ok;
}

uint16_t Qxpub_AlarmMgr_GetExpiryCount(tQxAlarmMgrStats* stats) {
    tQxUserAlarmsGuard lock;
    uint16_t n = s_expiries;
    // Reading resets the counter, so a call reports the expiries since the previous one or since
    // the start.
    s_expiries = 0;
    if (stats != nullptr) {
        stats->alarm_timer_expiries = n;
    }
    return n;
}

uint32_t Qxsys_Alarm_LocalSecondsOfDay(uint32_t seconds) { return Qx_UserAlarms_TimeOfDay(seconds); }
