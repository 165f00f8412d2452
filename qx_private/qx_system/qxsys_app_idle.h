#pragma once
// The display idle policy: turns gestures, touches, buttons, wrist movements,
// settings and applications into display requests, and keeps the dim and off
// timers that measure inactivity. Runs on the service thread; callers post.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint16_t QX_APP_IDLE_DIM_TIMER_SUBTYPE = 57;
constexpr uint16_t QX_APP_IDLE_OFF_TIMER_SUBTYPE = 58;
constexpr uint16_t QX_APP_IDLE_AOD_TIMER_SUBTYPE = 18;
constexpr uint32_t QX_APP_IDLE_DEFAULT_DELAY_MS = 8000;
// The off timer runs this much longer than the dim timer.
constexpr uint32_t QX_APP_IDLE_OFF_EXTRA_MS = 9900;
// Dim timer after entering the always-on display.
constexpr uint32_t QX_APP_IDLE_AOD_DIM_MS = 1500;
// Wake notices to the GUI queue (type 76).
constexpr uint16_t QX_APP_IDLE_WAKE_MSG_TYPE = 76;
constexpr uint16_t QX_APP_IDLE_WAKE_WRIST = 17;
constexpr uint16_t QX_APP_IDLE_WAKE_OTHER = 16;

// Messages of type 56 on the service queue.
enum eQxAppIdleMsg : uint16_t {
    kqx_app_idle_msg_reload_delay = 1,
    kqx_app_idle_msg_stay_on = 2,
    kqx_app_idle_msg_cli_override_on = 3,
    kqx_app_idle_msg_set_timeout = 4,
    kqx_app_idle_msg_cli_override_off = 5,
    kqx_app_idle_msg_event = 6,
    kqx_app_idle_msg_driver_off = 7,
};

// Display events (message 6).
enum eQxAppIdleEvent : uint32_t {
    kqx_app_idle_event_on = 1,
    kqx_app_idle_event_off = 2,
    kqx_app_idle_event_off_timer = 3,
    kqx_app_idle_event_dim_timer = 4,
    kqx_app_idle_event_timeout_poke = 5,
    kqx_app_idle_event_large_object = 6,
    kqx_app_idle_event_wrist_down = 7,
    kqx_app_idle_event_wrist_up = 8,
    kqx_app_idle_event_touch = 9,
    kqx_app_idle_event_button = 10,
    kqx_app_idle_event_double_tap = 11,
    kqx_app_idle_event_clock_mode = 12,
    kqx_app_idle_event_backlight_poke = 13,
    kqx_app_idle_event_system_up = 14,
    kqx_app_idle_event_aod_settings = 15,
};

// Reads the backlight delay, creates and arms the dim and off timers on the
// service queue.
eQxStatus Qxsys_AppIdle_Init(tQxVosMsgQueueHandle service_queue);
// Tests: deletes the policy's timers and forgets its state, the system-up report too.
void Qxsys_AppIdle_ResetForTest();
// One message of type 56 (subtype = eQxAppIdleMsg).
eQxStatus Qxsys_AppIdle_HandleAppIdleMsg(int16_t subtype, uint32_t value);
// The backlight_delay setting, 8000 when it cannot be read.
uint32_t Qxsys_AppIdle_UpdateBacklightDelay();
// enable: the timers run with timeout_ms (0: the backlight delay); else they stop
// and the display stays on.
eQxStatus Qxsys_AppIdle_ModifyTimeout(bool enable, uint32_t timeout_ms);
eQxStatus Qxsys_AppIdle_ModifyTimeoutCliOverride(bool enable, uint32_t timeout_ms);
eQxStatus Qxsys_AppIdle_EnableDisplay(bool on);
eQxStatus Qxsys_AppIdle_DisplayTimeoutPokeEvent();
eQxStatus Qxsys_AppIdle_LargeObjectDetected();
// Not posted while the display is kept on.
eQxStatus Qxsys_AppIdle_WristDown();
eQxStatus Qxsys_AppIdle_WristUp();
eQxStatus Qxsys_AppIdle_TouchEvent();
eQxStatus Qxsys_AppIdle_ButtonPress();
eQxStatus Qxsys_AppIdle_DoubleTap();
eQxStatus Qxsys_AppIdle_ClockModePress();
eQxStatus Qxsys_AppIdle_BacklightPoke();
// The system is up: every start-up stage is marked.
void Qxsys_AppIdle_SystemUp();
// The service thread's timer messages of subtypes 57, 58 and 18.
void Qxsys_AppIdle_HandleTimerAlarmMsg(uint16_t subtype);
// A changed setting: the backlight delay and the always-on settings matter.
void Qxsys_AppIdle_HandleSettingChange(uint32_t id);
eQxStatus Qxsys_AppIdle_BacklightTimeoutSettingChanged();
void Qxsys_AppIdle_HandleFwUpMsg(uint16_t type, uint32_t state);
bool Qxsys_AppIdle_IsTimeoutOverridden();
bool Qxsys_AppIdle_IsAodActive();
void Qxsys_AppIdle_SetGuiQueue(tQxVosMsgQueueHandle queue);
// The previous value.
bool Qxsys_AppIdle_SetOffHold(bool hold);
void Qxsys_AppIdle_LogBacklightDelay();
// Enters the always-on display (true) or wakes from it (false).
void Qxsys_AppIdle_SwitchAod(bool on);
// 0 once the display is on in always-on mode, 4 after twenty checks 20 ms apart.
eQxStatus Qxsys_AppIdle_EnterAodAndWait();
