#pragma once
// The display service: the panel's state (on, off, always-on mode) and backlight
// level, owned by the "Display" thread and changed through requests on its queue
// "dispsvQ". The idle policy decides when the display goes on and off.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_DISPLAY_CLIENTS = 3;
constexpr int16_t QX_DISPLAY_QUEUE_DEPTH = 8;
constexpr uint32_t QX_DISPLAY_QUEUE_MSG_SIZE = 4;
constexpr uint16_t QX_DISPLAY_TIMER_SUBTYPE = 5;
constexpr uint32_t QX_DISPLAY_LOCK_MS = 30000;
constexpr uint8_t QX_DISPLAY_BRIGHTNESS_NONE = 255;
// Interval of ambient sampling while no sample is ready.
constexpr uint32_t QX_DISPLAY_IDLE_SAMPLE_MS = 30;

// Requests on "dispsvQ" (type 45, subtype = request).
enum eQxDisplayRequest : uint16_t {
    kqx_display_req_on = 1,  // u32 reason; 5 = into always-on mode
    kqx_display_req_off = 2,
    kqx_display_req_off_reason3 = 3,
    kqx_display_req_off_reason4 = 4,
    kqx_display_req_quickview = 6,
    kqx_display_req_driver_off = 8,
    kqx_display_req_app_brightness = 9,
    kqx_display_req_forced_brightness = 10,
    kqx_display_req_nits = 11,
    kqx_display_req_touched = 12,
    kqx_display_req_mode = 13,
};
constexpr uint32_t QX_DISPLAY_REASON_AOD = 5;

// Notices to started clients (type 45, no payload).
enum eQxDisplayNotice : uint16_t {
    kqx_display_notice_state = 0,
    kqx_display_notice_brightness = 1,
};

// Creates the "Disp" handle table; called by main.
eQxStatus Qx_ServiceDisplay_Init();
// Body of "Display": set-up, stage 0, then serves its queue once all stages are up.
void Qx_ServiceDisplay_thread(void* arg);
// The thread's steps, for a test that plays the thread: the set-up (mutex, queue,
// timer, settings handle), the start once the system is up, one message.
void Qx_ServiceDisplay_Setup();
void Qx_ServiceDisplay_Start();
void Qx_ServiceDisplay_HandleMsg(uint16_t type, uint16_t subtype, const void* payload, uint32_t length);
tQxVosMsgQueueHandle Qx_ServiceDisplay_GetQueue();
// Tests: undoes the set-up (clients, queue, timer, settings handle) and forgets the
// levels, the display state and the ambient sample; the handle table stays.
void Qx_ServiceDisplay_ResetForTest();

// Requests; each returns the post status.
// 7 for a level above 100 other than 255.
eQxStatus Qxpub_Backlight_SetBrightness(uint8_t level);
eQxStatus Qx_ServiceDisplay_ForceBacklightBrightness(uint8_t level);
eQxStatus Qx_ServiceDisplay_ForceBacklightBrightnessNit(uint16_t nits);
eQxStatus Qx_ServiceDisplay_UserTouched();
eQxStatus Qx_ServiceDisplay_QuickviewPreFlip();
// Nothing when the display is not ready or already so; off asks with subtype 3 or
// 4 for those reasons, else 2.
eQxStatus Qx_ServiceDisplay_Enable(bool on, uint32_t reason);
// 1 for a mode above 2, 15 when the display is off.
eQxStatus Qxpub_Display_SetMode(uint32_t mode);
// 15 when the display is off.
eQxStatus Qx_ServiceDisplay_SetDimmed(bool dimmed);
// An application's brightness ends with it.
void Qx_ServiceDisplay_AppExitCallback(void* context);

// Queries, without the lock.
bool Qxpub_Display_IsOn();
bool Qxpub_Display_IsAodEnabled();
bool Qxpub_Display_TypeQuerySupported();
eQxStatus Qxpub_Display_GetAmbientLux(uint32_t* lux);
eQxStatus Qxpub_Display_GetAmbientLevel(uint8_t* level);
// In always-on mode, takes the scheduled sample now when it is nearly due.
void Qx_ServiceDisplay_CheckAodSample();

// Clients told of state and brightness changes once started.
// A handle; 0 when no slot, channel or handle; -1 for an invalid queue.
int32_t Qxpub_Display_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Display_Unregister(int32_t handle);
eQxStatus Qxpub_Display_Start(int32_t handle);
eQxStatus Qxpub_Display_Stop(int32_t handle);
bool Qxpub_Display_IsValidHandle(int32_t handle, bool check);
void Qx_ServiceDisplay_SetPowerQueue(tQxVosMsgQueueHandle queue);

// The idle policy's public forwarders.
eQxStatus Qxpub_Backlight_Poke();
eQxStatus Qxpub_Display_SetOn(bool on);
eQxStatus Qxpub_Display_OverrideTimeout(bool keep_on);
bool Qxpub_Display_IsStayOn();
