/*
 * Turns the local time into on and off writes for two settings, with one timer armed for the
 * nearest window boundary. settings_scheduler_Initialize reads the windows and the stored set_by
 * marks and has to run first, as the other handlers assert that it did. The timer, clock and
 * settings handlers then share one tSettingsSchedulerState, find the next boundary with
 * prv_next_expiry and make their changes through Switcher_Scheduler_Apply. That function marks its
 * own writes as pending, which lets the settings handler tell the resulting notice from a change
 * by the user. Each handler saves the marks before it returns, so a user's lock outlasts a
 * restart.
 */
#include "products/common/src/qx_apps/switcher/settings_scheduler.h"

#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_settings.h"
#include "products/common/src/qx_apps/switcher/switcher_store.h"
#include "products/common/src/qx_gui/qx_gui_popups_product.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/settings_scheduler";

namespace {

constexpr uint8_t kPopupAodOffHours = 30;
constexpr uint32_t kSleepEntry = 0;
constexpr uint32_t kAodEntry = 1;

// Seconds since local midnight: 07:30:15 gives 25200 + 1800 + 15 = 27015. A clock that can't be
// read gives 0, which callers can't tell from midnight.
uint32_t prv_now_of_day() {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (Qx_Vos_GetLocalDateTime(&year, &month, &day, &hour, &minute, &second) != kqx_ok) {
        return 0;
    }
    return static_cast<uint32_t>(hour) * 3600 + static_cast<uint32_t>(minute) * 60 + second;
}

// The entry as its setting holds it now.
tSchedulerEntry prv_read_entry(uint32_t index) {
    tSchedulerEntry e{};
    if (index == kSleepEntry) {
        e.setting = kqx_system_setting_sleepmode_enabled;
        e.enabled = Switcher_Settings_GetSleepSchedule(&e.start, &e.end) ? 1 : 0;
    } else {
        e.setting = kqx_system_setting_aod_enabled;
        e.enabled = Switcher_Settings_GetAodSchedule(&e.start, &e.end) ? 1 : 0;
    }
    return e;
}

bool prv_entry_inside(const tSchedulerEntry& e, uint32_t t) {
    return e.enabled != 0 && Switcher_Scheduler_InWindow(e.start, e.end, t);
}

// Only the set_by marks are stored. The windows are read again from their settings at start, and
// the next expiry is worked out afresh. prv_load relies on this layout of two four-byte words,
// sleep mode first.
void prv_save(const tSettingsSchedulerState* state) {
    uint8_t bytes[8];
    std::memcpy(bytes, &state->set_by[0], 4);
    std::memcpy(bytes + 4, &state->set_by[1], 4);
    (void)SwitcherStore_Set(kswitcher_store_scheduler_set_by, bytes, sizeof(bytes));
}

void prv_load(tSettingsSchedulerState* state) {
    uint8_t bytes[8] = {};
    // A failed read leaves the marks as the caller set them. settings_scheduler_Initialize has
    // just zeroed them, and zero is kscheduler_set_by_pending.
    if (SwitcherStore_Get(kswitcher_store_scheduler_set_by, bytes, sizeof(bytes)) != kqx_ok) {
        return;
    }
    std::memcpy(&state->set_by[0], bytes, 4);
    std::memcpy(&state->set_by[1], bytes + 4, 4);
}

// The boundary nearest after r over the enabled entries (ties keep the first);
// with zero_is_day a boundary at r itself is a day away. False with none.
bool prv_next_expiry(const tSettingsSchedulerState* state, uint32_t r, bool zero_is_day, uint32_t* boundary,
                     uint32_t* delay) {
    bool found = false;
    for (uint32_t i = 0; i < state->count; ++i) {
        const tSchedulerEntry& e = state->entries[i];
        if (e.enabled == 0) {
            continue;
        }
        for (const uint32_t b : {e.start, e.end}) {
            // The subtraction is signed so that a boundary earlier in the day comes out negative
            // and moves to tomorrow. From 80000, a boundary at 25200 gives -54800, then 31600
            // seconds after adding a day.
            int64_t d = static_cast<int64_t>(b) - static_cast<int64_t>(r);
            // After an expiry the boundary just served has a distance of 0 and must count as a
            // full day away, or the timer would be set for it again at once. On a clock or
            // schedule change a boundary falling right now is still to be served, so 0 stays 0.
            if (d < 0 || (zero_is_day && d == 0)) {
                d += kSchedulerSecondsPerDay;
            }
            if (!found || static_cast<uint32_t>(d) < *delay) {
                found = true;
                *boundary = b;
                *delay = static_cast<uint32_t>(d);
            }
        }
    }
    // When this is false, boundary and delay have not been written.
    return found;
}

// Every enabled entry to its membership at t, outside a boundary; the first failure.
eQxStatus prv_apply_all(tSettingsSchedulerState* state, uint32_t t) {
    for (uint32_t i = 0; i < state->count; ++i) {
        const tSchedulerEntry& e = state->entries[i];
        if (e.enabled == 0) {
            continue;
        }
        // Passing false for at_boundary keeps a user's lock on either setting in force, because a
        // re-evaluation is not a window edge. An error stops the loop and leaves the later entries
        // as they were.
        const eQxStatus status = Switcher_Scheduler_Apply(e.setting, &state->set_by[i], prv_entry_inside(e, t), false);
        if (status != kqx_ok) {
            return status;
        }
    }
    return kqx_ok;
}

eQxStatus prv_time_change(uint32_t timer, tSettingsSchedulerState* state) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "settings_scheduler_HandleTimeChange");
    if (state == nullptr || state->initialised == 0) {
        QX_Assert_Fatal(kQxSource, __LINE__, "settings_scheduler_HandleTimeChange");
    }
    // The time is read once and used for both the timer and the memberships, so the two can't
    // disagree when a boundary passes during the call.
    const uint32_t now = prv_now_of_day();
    for (uint32_t i = 0; i < state->count; ++i) {
        const tSchedulerEntry& e = state->entries[i];
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule: setting %d enabled %d start %d end %d",
                    static_cast<int>(e.setting), static_cast<int>(e.enabled), static_cast<int>(e.start),
                    static_cast<int>(e.end));
    }
    uint32_t boundary = 0, delay = 0;
    if (prv_next_expiry(state, now, false, &boundary, &delay)) {
        state->next_expiry = boundary;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Next expiration after %d seconds", static_cast<int>(delay));
        // The timer is armed before any setting is touched, and a failure here returns without
        // applying the windows. The delay stays below a day, so the milliseconds stay below
        // 86,400,000 and fit in 32 bits.
        const eQxStatus armed = Qx_Vos_TimerEnableRelNow(timer, delay * 1000);
        if (armed != kqx_ok) {
            return armed;
        }
    } else {
        // The timer itself is left alone here. If it still fires, this marker equals no time of
        // day, so the expiry handler finds no boundary to serve and does not arm it again.
        state->next_expiry = kSchedulerNoExpiry;
    }
    return prv_apply_all(state, now);
}

}  // namespace

bool Switcher_Scheduler_InWindow(uint32_t start, uint32_t end, uint32_t t) {
    if (start == end) {
        return false;
    }
    if (start < end) {
        return start <= t && t < end;
    }
    // For a window from 79200 to 25200 (22:00 to 07:00), 82800 passes the first test, 3600 passes
    // the second and 43200 fails both. With an end of 0 the window simply runs from its start to
    // midnight.
    return t >= start || (end != 0 && t < end);
}

eQxStatus Switcher_Scheduler_Apply(uint32_t setting, uint32_t* set_by, bool wanted_on, bool at_boundary) {
    if (setting == kqx_system_setting_aod_enabled) {
        if (Switcher_Settings_IsAodOn() != wanted_on) {
            // A user's lock on the always-on display holds even at a window boundary, unlike the
            // one on sleep mode below. Returning kqx_ok makes a respected lock count as success.
            if (*set_by == kscheduler_set_by_user) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "AOD setting NOT CHANGED (locked by user)");
                return kqx_ok;
            }
            const eQxStatus status = Switcher_Settings_SetAod(wanted_on);
            if (status != kqx_ok) {
                return status;
            }
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule %d changed AOD setting to %s", static_cast<int>(setting),
                        wanted_on ? "ON" : "OFF");
            *set_by = kscheduler_set_by_pending;
            uint8_t shown = 0;
            // The popup belongs to a switch-off at the window's end, not to one caused by a clock
            // or schedule change. It is shown only while its stored flag reads as 0; a failed read
            // also suppresses it.
            if (at_boundary && !wanted_on &&
                SwitcherStore_Get(kswitcher_store_aod_off_hours_shown, &shown, 1) == kqx_ok && shown == 0) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "settings scheduler: show AOD off hour popup");
                (void)Qxgui_Popups_Show(nullptr, kPopupAodOffHours, 0, 255, nullptr);
                shown = 1;
                (void)SwitcherStore_Set(kswitcher_store_aod_off_hours_shown, &shown, 1);
            }
            return kqx_ok;
        }
    } else if (setting == kqx_system_setting_sleepmode_enabled) {
        if (Switcher_Settings_IsSleepModeOn() != wanted_on) {
            // The user's choice for sleep mode lasts only until the next boundary, where the
            // schedule takes over again.
            if (!at_boundary && *set_by == kscheduler_set_by_user) {
                Qx_DebugLog(kQxDebugLogLevel_Debug,
                            "Schedule %d change ignored as last changed by user and not boundary.",
                            static_cast<int>(setting));
                return kqx_ok;
            }
            if (!wanted_on) {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "settings scheduler: turn sleep mode off");
            } else {
                Qx_DebugLog(kQxDebugLogLevel_Debug, "settings scheduler: turn sleep mode on");
                // Theater mode is ended before sleep mode is switched on. Its result is ignored,
                // so a failure there does not hold back sleep mode.
                if (Switcher_Settings_IsTheaterModeOn()) {
                    Qx_DebugLog(kQxDebugLogLevel_Debug, "settings scheduler: turn theater mode off");
                    (void)Switcher_Settings_TheaterModeOff();
                }
            }
            // The mark changes to pending only after a successful write. After a failed one no
            // notice is expected, and a pending mark would swallow the user's next change.
            const eQxStatus status = Switcher_Settings_SetSleepMode(wanted_on);
            if (status != kqx_ok) {
                return status;
            }
            *set_by = kscheduler_set_by_pending;
            return kqx_ok;
        }
    } else {
        return kqx_error;
    }
    // Already where the schedule wants it.
    Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule %d already in correct state", static_cast<int>(setting));
    // An always-on display that is off as wanted keeps its lock. Suppose the user switches it off
    // inside the window: at the end it is already off, and clearing the lock there would let the
    // next start switch it on again. Only finding it on when it should be on clears the lock here,
    // whereas sleep mode clears it on any agreement.
    const bool clears = setting == kqx_system_setting_sleepmode_enabled || wanted_on;
    if (clears && *set_by == kscheduler_set_by_user) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule %d set by user determination cleared", static_cast<int>(setting));
        *set_by = kscheduler_set_by_scheduler;
    }
    return kqx_ok;
}

eQxStatus settings_scheduler_Initialize(uint32_t timer, tSettingsSchedulerState* state) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "settings_scheduler_Initialize");
    if (state == nullptr) {
        QX_Assert_Fatal(kQxSource, __LINE__, "settings_scheduler_Initialize");
    }
    *state = tSettingsSchedulerState{};
    state->next_expiry = kSchedulerNoExpiry;
    for (uint32_t i = 0; i < kSchedulerEntryCount; ++i) {
        state->entries[i] = prv_read_entry(i);
    }
    // The marks have to be loaded before the first evaluation below, which would otherwise
    // override a lock kept from the last run.
    prv_load(state);
    // An always-on display found off with no change of the scheduler's pending was the user's doing.
    if (!Switcher_Settings_IsAodOn() && state->set_by[kAodEntry] == kscheduler_set_by_pending) {
        state->set_by[kAodEntry] = kscheduler_set_by_user;
    }
    // Both fields are needed before prv_time_change, which asserts on initialised and walks only
    // count entries.
    state->count = kSchedulerEntryCount;
    state->initialised = 1;
    const eQxStatus status = prv_time_change(timer, state);
    // Saved even when the status is a failure, as one entry may have been changed before the other
    // failed.
    prv_save(state);
    return status;
}

// Uses the windows already held in the state; only the time is read again.
eQxStatus settings_scheduler_HandleTimeChange(uint32_t timer, tSettingsSchedulerState* state) {
    const eQxStatus status = prv_time_change(timer, state);
    prv_save(state);
    return status;
}

eQxStatus settings_scheduler_HandleTimerExpiration(uint32_t timer, tSettingsSchedulerState* state) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "settings_scheduler_HandleTimerExpiration");
    if (state == nullptr || state->initialised == 0) {
        QX_Assert_Fatal(kQxSource, __LINE__, "settings_scheduler_HandleTimerExpiration");
    }
    // Boundaries are matched against the planned time and not the clock, so a timer that fires
    // some seconds late still finds its boundary. All entries are checked, which serves two
    // windows that share one.
    const uint32_t expired = state->next_expiry;
    eQxStatus last = kqx_ok;
    for (uint32_t i = 0; i < state->count; ++i) {
        const tSchedulerEntry& e = state->entries[i];
        if (e.enabled == 0) {
            continue;
        }
        if (expired == e.start) {
            last = Switcher_Scheduler_Apply(e.setting, &state->set_by[i], true, true);
        }
        if (expired == e.end) {
            last = Switcher_Scheduler_Apply(e.setting, &state->set_by[i], false, true);
        }
    }
    // A setting that couldn't be changed is only logged. The timer is still armed for the next
    // boundary, and the returned status is that of arming it.
    if (last != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to change a setting");
    }
    uint32_t boundary = 0, delay = 0;
    eQxStatus status = kqx_ok;
    if (expired != kSchedulerNoExpiry && prv_next_expiry(state, expired, true, &boundary, &delay)) {
        state->next_expiry = boundary;
        // The timer may have fired late; the next boundary stays where the day puts it.
        int64_t passed = static_cast<int64_t>(prv_now_of_day()) - static_cast<int64_t>(expired);
        // Midnight may lie between the planned time and now: planned 86390 and now 10 gives
        // -86380, corrected to 20 seconds.
        if (passed < 0) {
            passed += kSchedulerSecondsPerDay;
        }
        // The delay counts from the planned boundary, so the lateness is taken off. From 25200 to
        // 79200 is 54000 seconds; fired 5 seconds late, the wait is 53,995,000 ms. If the next
        // boundary has passed as well, the wait is 0 and missed boundaries are worked through one
        // expiry at a time.
        const int64_t wait_ms = static_cast<int64_t>(delay) * 1000 - passed * 1000;
        const uint32_t ms = wait_ms > 0 ? static_cast<uint32_t>(wait_ms) : 0;
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Next expiration after %d seconds", static_cast<int>(ms / 1000));
        status = Qx_Vos_TimerEnableRelNow(timer, ms);
    }
    prv_save(state);
    return status;
}

eQxStatus settings_scheduler_HandleSettingsChange(uint16_t setting, uint32_t timer, tSettingsSchedulerState* state) {
    Qx_DebugLog(kQxDebugLogLevel_Debug, "settings_scheduler_HandleSettingsChange");
    if (state == nullptr || state->initialised == 0) {
        QX_Assert_Fatal(kQxSource, __LINE__, "settings_scheduler_HandleSettingsChange");
    }
    const uint32_t now = prv_now_of_day();
    eQxStatus status = kqx_ok;
    for (uint32_t i = 0; i < state->count; ++i) {
        if (state->entries[i].setting != setting) {
            continue;
        }
        const tSchedulerEntry fresh = prv_read_entry(i);
        tSchedulerEntry& stored = state->entries[i];
        // One setting carries both the schedule and the switch, so a notice may mean either.
        // Comparing the stored window with a fresh read tells them apart.
        if (fresh.enabled != stored.enabled || fresh.start != stored.start || fresh.end != stored.end) {
            // The schedule itself changed.
            const bool was_inside = prv_entry_inside(stored, now);
            const bool is_inside = prv_entry_inside(fresh, now);
            // Both memberships have to be taken before this line, and the search for the next
            // expiry must come after it to see the new window.
            stored = fresh;
            // Disabling a schedule inside its window counts as leaving it and switches the setting
            // off, unless the user has locked it.
            if (was_inside != is_inside) {
                status = Switcher_Scheduler_Apply(setting, &state->set_by[i], is_inside, false);
            }
            uint32_t boundary = 0, delay = 0;
            if (prv_next_expiry(state, now, false, &boundary, &delay)) {
                state->next_expiry = boundary;
                Qx_DebugLog(kQxDebugLogLevel_Debug, "Expiration after %d seconds", static_cast<int>(delay));
                status = Qx_Vos_TimerEnableRelNow(timer, delay * 1000);
                if (status == kqx_ok) {
                    status = prv_apply_all(state, now);
                }
            } else {
                state->next_expiry = kSchedulerNoExpiry;
                // With no enabled entry left there is no boundary to wait for, so a running timer
                // is stopped.
                if (Qx_Vos_TimerIsEnabled(timer)) {
                    Qx_DebugLog(kQxDebugLogLevel_Debug, "Disabling timer");
                    (void)Qx_Vos_TimerDisable(timer);
                }
            }
        } else if (state->set_by[i] == kscheduler_set_by_pending) {
            // The notice of the scheduler's own write.
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule %d set by scheduler", static_cast<int>(setting));
            // The mark absorbs a single notice. The next one that leaves the schedule unchanged is
            // judged as a change from outside.
            state->set_by[i] = kscheduler_set_by_scheduler;
        } else if (setting == kqx_system_setting_aod_enabled) {
            // Only switching the display off while it should be on locks it.
            const bool user = !Switcher_Settings_IsAodOn() && prv_entry_inside(stored, now);
            // Any other combination, such as switching the display back on or changing it outside
            // the window, gives control back to the schedule.
            state->set_by[i] = user ? kscheduler_set_by_user : kscheduler_set_by_scheduler;
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule %d %s", static_cast<int>(setting),
                        user ? "set by user" : "set by scheduler");
            Qx_DebugLog(kQxDebugLogLevel_Debug, "AOD Setting is %s",
                        user ? "LOCKED (off-hours will have no effect)" : "NOT LOCKED");
        } else {
            Qx_DebugLog(kQxDebugLogLevel_Debug, "Schedule %d set by user", static_cast<int>(setting));
            // For sleep mode a change in either direction locks it, inside or outside the window.
            state->set_by[i] = kscheduler_set_by_user;
        }
        break;
    }
    prv_save(state);
    return status;
}
