#include "qx_private/qx_system/qxsys_app_idle.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_power_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_service/qx_service_wm_hooks.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_app_idle";
static constexpr uint32_t kAssertType = 56;
static constexpr uint32_t kDriverEventSource = 2;
static constexpr uint32_t kAodWaitChecks = 20;
static constexpr uint32_t kAodWaitStepMs = 20;
static constexpr uint32_t kOffHoldSettleMs = 50;
// Battery levels 1 to 7 are too low for the always-on display.
static constexpr uint8_t kAodMinBattery = 8;
static constexpr uint32_t kDelayLogEvent = 14;
static constexpr uint32_t kDelayLogSubtype = 42;

namespace {

struct tIdleState {
    std::atomic<tQxVosMsgQueueHandle> service_queue{0};
    tQxVosMsgQueueHandle gui_queue = 0;
    tQxVosTimerHandle dim_timer = 0;
    tQxVosTimerHandle off_timer = 0;
    std::atomic<uint32_t> backlight_delay{QX_APP_IDLE_DEFAULT_DELAY_MS};
    uint32_t timeout_ms = QX_APP_IDLE_DEFAULT_DELAY_MS;
    int32_t override_timeout = -1;
    uint8_t timers_enabled = 1;
    uint8_t cli_override = 0;
    int32_t driver_event = 0;
    std::atomic<uint8_t> off_hold{0};
    std::atomic<uint8_t> stay_on{0};
    uint8_t system_up = 0;
    uint8_t aod_dimmed = 0;
    uint8_t fwup_active = 0;
    // The dim timer's last arming has not been answered yet. An expiry already
    // queued when the timer is disarmed or armed again no longer applies.
    uint8_t dim_due = 0;
};

tIdleState s_idle;
// Start-up may report the system up before the service thread has set the
// policy up (it starts with the other threads but marks no stage): the report
// is kept here and taken over by the set-up, so it is never lost.
std::atomic<uint8_t> s_system_up_reported{0};

void prv_record(uint32_t line, const char* func, const char* expr) {
    ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_AppIdle_HandleAppIdleMsg), kQxSource, line, func, expr);
}

eQxStatus prv_post(uint16_t subtype, uint32_t value, const char* func) {
    const eQxStatus rc =
        Qx_Vos_MsgQueueSend(s_idle.service_queue.load(), kqx_msg_app_idle, subtype, Qx_Vos_GetTicksMs(), &value, 4);
    if (rc != kqx_ok) {
        prv_record(__LINE__, func, "status == kqx_ok");
    }
    return rc;
}

eQxStatus prv_event(uint32_t event, const char* func) { return prv_post(kqx_app_idle_msg_event, event, func); }

uint32_t prv_effective_timeout() {
    return s_idle.override_timeout != -1 ? static_cast<uint32_t>(s_idle.override_timeout) : s_idle.timeout_ms;
}

void prv_arm(tQxVosTimerHandle timer, uint32_t ms) {
    QX_CHECK_AT(Qx_Vos_TimerEnableRelNow(timer, ms) == kqx_ok, kQxSource, __LINE__);
    if (timer == s_idle.dim_timer) {
        s_idle.dim_due = 1;
    }
}

void prv_disarm(tQxVosTimerHandle timer) {
    QX_CHECK_AT(Qx_Vos_TimerDisable(timer) == kqx_ok, kQxSource, __LINE__);
    if (timer == s_idle.dim_timer) {
        s_idle.dim_due = 0;
    }
}

// The expiry being handled answers the dim timer's last arming: the timer has
// not been armed again since it fired, nor disarmed. A touch that wakes the
// always-on display as its 1500 ms dim timer fires leaves such a stale expiry
// behind, which must not take the display back into always-on mode.
bool prv_take_dim_expiry() {
    if (s_idle.dim_due == 0 || Qx_Vos_TimerIsEnabled(s_idle.dim_timer)) {
        return false;
    }
    s_idle.dim_due = 0;
    return true;
}

void prv_arm_both(uint32_t timeout) {
    prv_arm(s_idle.dim_timer, timeout);
    prv_arm(s_idle.off_timer, timeout + QX_APP_IDLE_OFF_EXTRA_MS);
}

uint32_t prv_first_word(uint32_t id, uint32_t size, bool* ok) {
    uint32_t words[10] = {};
    *ok = QxSystemSettings_Get(id, words, size) == kqx_ok;
    return words[0];
}

bool prv_sleep_mode_on() {
    bool ok = false;
    const uint32_t on = prv_first_word(kqx_system_setting_sleepmode_enabled, 20, &ok);
    return ok && on == 1;
}

bool prv_aod_allowed() {
    const uint8_t battery = Qxpub_Battery_GetLevel();
    if (battery != 0 && battery < kAodMinBattery) {
        return false;
    }
    if (prv_sleep_mode_on() || s_idle.fwup_active != 0) {
        return false;
    }
    bool ok = false;
    const uint32_t app_available = prv_first_word(kqx_system_setting_aod_app_available, 4, &ok);
    if (ok && app_available == 1) {
        return true;
    }
    const uint32_t aod_on = prv_first_word(kqx_system_setting_aod_enabled, 40, &ok);
    return ok && aod_on == 1 && s_idle.system_up != 0;
}

bool prv_lit() { return Qxpub_Display_IsOn() && !Qx_ServiceWm_IsAodActive(); }

void prv_leave_dimmed() {
    if (s_idle.aod_dimmed != 0) {
        s_idle.aod_dimmed = 0;
        QX_CHECK_AT(Qx_ServiceDisplay_SetDimmed(false) == kqx_ok, kQxSource, __LINE__);
    }
}

// Only out of the always-on display: back to full brightness.
void prv_wake_panel() {
    if (!Qx_ServiceWm_IsAodActive()) {
        return;
    }
    prv_leave_dimmed();
    // The always-on dimming no longer applies once the display is awake; the
    // timer restart that follows arms the inactivity timeout where it applies.
    prv_disarm(s_idle.dim_timer);
    const eQxStatus rc = Qx_ServiceWm_DisplayOn();
    if (rc != kqx_wm_hidden && rc != kqx_not_available) {
        Qx_DisplayDriver_SetPower(1);
    }
}

void prv_enter_aod() {
    if (Qxpub_Display_IsOn()) {
        const eQxStatus rc = Qx_ServiceWm_EnterAod();
        if (rc == kqx_wm_hidden || rc == kqx_not_available) {
            return;
        }
    } else {
        Qx_ServiceDisplay_Enable(true, QX_DISPLAY_REASON_AOD);
    }
    prv_arm(s_idle.dim_timer, QX_APP_IDLE_AOD_DIM_MS);
    prv_disarm(s_idle.off_timer);
    Qx_DisplayDriver_SetPower(0);
}

void prv_post_wake_notice(uint32_t event) {
    if (s_idle.gui_queue > 0) {
        const uint16_t notice = event == kqx_app_idle_event_wrist_up ? QX_APP_IDLE_WAKE_WRIST : QX_APP_IDLE_WAKE_OTHER;
        Qx_Vos_MsgQueueSend(s_idle.gui_queue, QX_APP_IDLE_WAKE_MSG_TYPE, notice, Qx_Vos_GetTicksMs(), nullptr, 0);
    }
}

void prv_touch(uint32_t event) {
    if (!prv_lit()) {
        prv_post_wake_notice(event);
    }
    if (!(event == kqx_app_idle_event_wrist_up && prv_sleep_mode_on())) {
        Qx_ServiceDisplay_Enable(true, 1);
    }
}

// Wrist down and clock-mode press. Answers whether the timers restart and how.
bool prv_wrist_down(bool* restart) {
    if (prv_aod_allowed()) {
        if (!Qx_ServiceWm_IsAodActive()) {
            prv_enter_aod();
        }
        return false;
    }
    if (!prv_lit()) {
        return false;
    }
    *restart = false;
    Qx_ServiceDisplay_Enable(false, 0);
    Qx_DisplayDriver_BlankHook(1);
    return true;
}

void prv_update_display_state(uint32_t event) {
    bool restart = true;
    bool timers = true;
    switch (event) {
        case kqx_app_idle_event_on:
        case kqx_app_idle_event_wrist_up:
        case kqx_app_idle_event_double_tap:
        case kqx_app_idle_event_backlight_poke:
            prv_wake_panel();
            prv_touch(event);
            break;
        case kqx_app_idle_event_touch:
            // In always-on mode the display service already counts the display
            // as on, so asking it for "on" would change nothing: a touch leaves
            // always-on mode the way a button press does.
            [[fallthrough]];
        case kqx_app_idle_event_button:
            if (Qx_ServiceWm_IsAodActive()) {
                prv_leave_dimmed();
                prv_wake_panel();
            } else {
                prv_wake_panel();
                prv_touch(event);
            }
            break;
        case kqx_app_idle_event_off:
            restart = false;
            if (prv_aod_allowed()) {
                if (!Qx_ServiceWm_IsAodActive()) {
                    prv_enter_aod();
                }
            } else {
                Qx_ServiceDisplay_Enable(false, 1);
            }
            break;
        case kqx_app_idle_event_off_timer:
            if (!Qx_ServiceWm_IsAodActive()) {
                Qx_DisplayDriver_SetPower(0);
            }
            timers = false;
            break;
        case kqx_app_idle_event_dim_timer:
            if (!prv_take_dim_expiry()) {
                timers = false;
            } else if (prv_aod_allowed() && Qx_ServiceWm_IsAodActive()) {
                if (!Qxpub_Display_IsOn()) {
                    Qxsys_AppIdle_EnterAodAndWait();
                }
                s_idle.aod_dimmed = 1;
                QX_CHECK_AT(Qx_ServiceDisplay_SetDimmed(true) == kqx_ok, kQxSource, __LINE__);
                timers = false;
            } else {
                timers = prv_wrist_down(&restart);
            }
            break;
        case kqx_app_idle_event_timeout_poke: break;
        case kqx_app_idle_event_large_object:
            if (prv_aod_allowed()) {
                if (!Qx_ServiceWm_IsAodActive()) {
                    prv_enter_aod();
                }
            } else {
                Qx_ServiceDisplay_Enable(false, 4);
                prv_disarm(s_idle.off_timer);
                Qx_DisplayDriver_SetPower(0);
            }
            timers = false;
            break;
        case kqx_app_idle_event_wrist_down:
        case kqx_app_idle_event_clock_mode: timers = prv_wrist_down(&restart); break;
        case kqx_app_idle_event_system_up: s_idle.system_up = 1; break;
        case kqx_app_idle_event_aod_settings:
            restart = false;
            if (Qx_ServiceWm_IsAodActive() && !prv_aod_allowed()) {
                prv_wake_panel();
                Qx_ServiceDisplay_Enable(false, 0);
            } else if (!Qxpub_Display_IsOn() && prv_aod_allowed()) {
                restart = Qxsys_AppIdle_EnterAodAndWait() != kqx_ok;
            }
            break;
        default: prv_record(__LINE__, "Qxsys_AppIdle_UpdateDisplayState", "0");
    }
    if (!timers || s_idle.timers_enabled == 0 || Qx_ServiceWm_IsAodActive() || s_idle.cli_override != 0) {
        return;
    }
    const uint32_t timeout = prv_effective_timeout();
    if (restart) {
        prv_arm_both(timeout);
    } else if (event != kqx_app_idle_event_aod_settings) {
        // The display was just switched off: blank the panel after the short wait.
        prv_arm(s_idle.dim_timer, timeout);
        prv_arm(s_idle.off_timer, QX_APP_IDLE_OFF_EXTRA_MS);
    }
}

}  // namespace

eQxStatus Qxsys_AppIdle_Init(tQxVosMsgQueueHandle service_queue) {
    s_idle.service_queue.store(service_queue);
    s_idle.backlight_delay.store(Qxsys_AppIdle_UpdateBacklightDelay());
    s_idle.timeout_ms = s_idle.backlight_delay.load();
    s_idle.timers_enabled = 1;
    s_idle.override_timeout = -1;
    s_idle.off_hold.store(0);
    s_idle.stay_on.store(0);
    s_idle.system_up = s_system_up_reported.load();
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_idle.dim_timer, service_queue, QX_APP_IDLE_DIM_TIMER_SUBTYPE) == kqx_ok,
                kQxSource, __LINE__);
    QX_CHECK_AT(Qx_Vos_TimerCreate(&s_idle.off_timer, service_queue, QX_APP_IDLE_OFF_TIMER_SUBTYPE) == kqx_ok,
                kQxSource, __LINE__);
    prv_arm_both(s_idle.timeout_ms);
    QX_CHECK_AT(
        Qx_DisplayDriver_RegisterEvent(kDriverEventSource, static_cast<uint32_t>(service_queue), kqx_msg_app_idle,
                                       kqx_app_idle_msg_driver_off, &s_idle.driver_event) == kqx_ok,
        kQxSource, __LINE__);
    return kqx_ok;
}

void Qxsys_AppIdle_ResetForTest() {
    for (tQxVosTimerHandle* timer : {&s_idle.dim_timer, &s_idle.off_timer}) {
        if (*timer != 0) {
            Qx_Vos_TimerDelete(*timer);
            *timer = 0;
        }
    }
    s_idle.service_queue.store(0);
    s_idle.gui_queue = 0;
    s_idle.backlight_delay.store(QX_APP_IDLE_DEFAULT_DELAY_MS);
    s_idle.timeout_ms = QX_APP_IDLE_DEFAULT_DELAY_MS;
    s_idle.override_timeout = -1;
    s_idle.timers_enabled = 1;
    s_idle.cli_override = 0;
    s_idle.driver_event = 0;
    s_idle.off_hold.store(0);
    s_idle.stay_on.store(0);
    s_idle.system_up = 0;
    s_idle.aod_dimmed = 0;
    s_idle.fwup_active = 0;
    s_idle.dim_due = 0;
    s_system_up_reported.store(0);
}

uint32_t Qxsys_AppIdle_UpdateBacklightDelay() {
    uint16_t delay = 0;
    if (QxSystemSettings_Get(kqx_system_setting_backlight_delay, &delay, sizeof(delay)) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&Qxsys_AppIdle_UpdateBacklightDelay), kQxSource, __LINE__,
                   "Qxsys_AppIdle_UpdateBacklightDelay", "ret == kqx_ok");
        return QX_APP_IDLE_DEFAULT_DELAY_MS;
    }
    return delay;
}

eQxStatus Qxsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t value) {
    switch (subtype) {
        case kqx_app_idle_msg_reload_delay:
            s_idle.backlight_delay.store(Qxsys_AppIdle_UpdateBacklightDelay());
            return prv_post(kqx_app_idle_msg_set_timeout, s_idle.backlight_delay.load(),
                            "Qxsys_AppIdle_HandleAppIdleMsg");
        case kqx_app_idle_msg_cli_override_on: s_idle.cli_override = 1; [[fallthrough]];
        case kqx_app_idle_msg_stay_on:
            s_idle.timers_enabled = 0;
            prv_disarm(s_idle.dim_timer);
            prv_disarm(s_idle.off_timer);
            break;
        case kqx_app_idle_msg_set_timeout:
            s_idle.timeout_ms = value;
            s_idle.timers_enabled = 1;
            if (s_idle.cli_override == 0) {
                prv_arm_both(prv_effective_timeout());
            }
            break;
        case kqx_app_idle_msg_cli_override_off:
            s_idle.cli_override = 0;
            s_idle.override_timeout = static_cast<int32_t>(value);
            s_idle.timers_enabled = 1;
            prv_arm_both(prv_effective_timeout());
            break;
        case kqx_app_idle_msg_event: prv_update_display_state(value); break;
        case kqx_app_idle_msg_driver_off:
            Qx_DisplayDriver_SetPower(0);
            // The simulated driver raises no event, so there is none to acknowledge.
            break;
        default: prv_record(__LINE__, "Qxsys_AppIdle_HandleAppIdleMsg", "0");
    }
    return kqx_ok;
}

eQxStatus Qxsys_AppIdle_ModifyTimeout(bool enable, uint32_t timeout_ms) {
    // Written here, before the message, so that wrist-down events stop at once.
    s_idle.stay_on.store(enable ? 0 : 1);
    if (!enable) {
        return prv_post(kqx_app_idle_msg_stay_on, 0xFFFFFFFFu, "Qxsys_AppIdle_ModifyTimeout");
    }
    const uint32_t timeout = timeout_ms != 0 ? timeout_ms : s_idle.backlight_delay.load();
    return prv_post(kqx_app_idle_msg_set_timeout, timeout, "Qxsys_AppIdle_ModifyTimeout");
}

eQxStatus Qxsys_AppIdle_ModifyTimeoutCliOverride(bool enable, uint32_t timeout_ms) {
    if (!enable) {
        return prv_post(kqx_app_idle_msg_cli_override_on, 0xFFFFFFFFu, "Qxsys_AppIdle_ModifyTimeoutCliOverride");
    }
    return prv_post(kqx_app_idle_msg_cli_override_off, timeout_ms != 0 ? timeout_ms : 0xFFFFFFFFu,
                    "Qxsys_AppIdle_ModifyTimeoutCliOverride");
}

eQxStatus Qxsys_AppIdle_EnableDisplay(bool on) {
    return prv_event(on ? kqx_app_idle_event_on : kqx_app_idle_event_off, "Qxsys_AppIdle_EnableDisplay");
}

eQxStatus Qxsys_AppIdle_DisplayTimeoutPokeEvent() {
    return prv_event(kqx_app_idle_event_timeout_poke, "Qxsys_AppIdle_DisplayTimeoutPokeEvent");
}
eQxStatus Qxsys_AppIdle_LargeObjectDetected() {
    return prv_event(kqx_app_idle_event_large_object, "Qxsys_AppIdle_LargeObjectDetected");
}
eQxStatus Qxsys_AppIdle_WristDown() {
    if (s_idle.stay_on.load() != 0) {
        return kqx_ok;
    }
    return prv_event(kqx_app_idle_event_wrist_down, "Qxsys_AppIdle_WristDown");
}
eQxStatus Qxsys_AppIdle_WristUp() { return prv_event(kqx_app_idle_event_wrist_up, "Qxsys_AppIdle_WristUp"); }
eQxStatus Qxsys_AppIdle_TouchEvent() { return prv_event(kqx_app_idle_event_touch, "Qxsys_AppIdle_TouchEvent"); }
eQxStatus Qxsys_AppIdle_ButtonPress() { return prv_event(kqx_app_idle_event_button, "Qxsys_AppIdle_ButtonPress"); }
eQxStatus Qxsys_AppIdle_DoubleTap() { return prv_event(kqx_app_idle_event_double_tap, "Qxsys_AppIdle_DoubleTap"); }
eQxStatus Qxsys_AppIdle_ClockModePress() {
    return prv_event(kqx_app_idle_event_clock_mode, "Qxsys_AppIdle_ClockModePress");
}
eQxStatus Qxsys_AppIdle_BacklightPoke() {
    return prv_event(kqx_app_idle_event_backlight_poke, "Qxsys_AppIdle_BacklightPoke");
}
void Qxsys_AppIdle_SystemUp() {
    s_system_up_reported.store(1);
    if (s_idle.service_queue.load() != 0) {
        prv_event(kqx_app_idle_event_system_up, "Qxsys_AppIdle_SystemUp");
    }
}

void Qxsys_AppIdle_HandleTimerAlarmMsg(uint16_t subtype) {
    if (subtype == QX_APP_IDLE_DIM_TIMER_SUBTYPE) {
        prv_event(kqx_app_idle_event_dim_timer, "Qxsys_AppIdle_HandleTimerAlarmMsg");
    } else if (subtype == QX_APP_IDLE_OFF_TIMER_SUBTYPE) {
        if (s_idle.off_hold.load() == 0) {
            prv_event(kqx_app_idle_event_off_timer, "Qxsys_AppIdle_HandleTimerAlarmMsg");
        }
    } else if (subtype == QX_APP_IDLE_AOD_TIMER_SUBTYPE) {
        prv_event(kqx_app_idle_event_aod_settings, "Qxsys_AppIdle_HandleTimerAlarmMsg");
    }
}

eQxStatus Qxsys_AppIdle_BacklightTimeoutSettingChanged() {
    return prv_post(kqx_app_idle_msg_reload_delay, 0, "Qxsys_AppIdle_BacklightTimeoutSettingChanged");
}

void Qxsys_AppIdle_HandleSettingChange(uint32_t id) {
    if (id == kqx_system_setting_backlight_delay) {
        Qxsys_AppIdle_BacklightTimeoutSettingChanged();
    } else if (id == kqx_system_setting_aod_enabled || id == kqx_system_setting_aod_app_available ||
               id == kqx_system_setting_sleepmode_enabled) {
        prv_event(kqx_app_idle_event_aod_settings, "Qxsys_AppIdle_HandleSettingChange");
    }
}

void Qxsys_AppIdle_HandleFwUpMsg(uint16_t type, uint32_t state) {
    if (type != kqx_msg_fwup) {
        prv_record(__LINE__, "Qxsys_AppIdle_HandleFwUpMsg", "0");
        return;
    }
    s_idle.fwup_active = state == 1 || state == 2 ? 1 : 0;
}

bool Qxsys_AppIdle_IsTimeoutOverridden() { return s_idle.stay_on.load() != 0; }

bool Qxsys_AppIdle_IsAodActive() { return Qx_ServiceWm_IsAodActive(); }

void Qxsys_AppIdle_SetGuiQueue(tQxVosMsgQueueHandle queue) { s_idle.gui_queue = queue; }

bool Qxsys_AppIdle_SetOffHold(bool hold) {
    const bool previous = s_idle.off_hold.exchange(hold ? 1 : 0) != 0;
    if (hold) {
        Qx_Platform_OffHoldHook(1);
        Qx_Vos_Sleep(kOffHoldSettleMs);
    }
    return previous;
}

void Qxsys_AppIdle_LogBacklightDelay() {
    const uint32_t record[2] = {Qx_Vos_GetRtcSeconds(nullptr), s_idle.backlight_delay.load()};
    Qxsys_EventLog_Record(nullptr, kDelayLogEvent, kDelayLogSubtype, record, sizeof(record));
}

void Qxsys_AppIdle_SwitchAod(bool on) {
    if (on) {
        prv_enter_aod();
    } else {
        prv_wake_panel();
    }
}

eQxStatus Qxsys_AppIdle_EnterAodAndWait() {
    prv_enter_aod();
    for (uint32_t i = 0; i < kAodWaitChecks; ++i) {
        if (Qxpub_Display_IsOn() && Qx_ServiceWm_IsAodActive()) {
            return kqx_ok;
        }
        Qx_Vos_Sleep(kAodWaitStepMs);
    }
    return kqx_not_found_handle;
}
