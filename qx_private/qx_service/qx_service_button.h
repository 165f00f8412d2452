#pragma once
// The button service: turns the raw up and down transitions of the three buttons
// into press, long press, single, double and release events for at most two
// interceptors. Runs on the service thread; the driver's callback only posts.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QX_BUTTON_SERVICE_BUTTONS = 3;
constexpr uint16_t QX_BUTTON_TIMER_SUBTYPE = 5;
constexpr uint32_t QX_BUTTON_DEBOUNCE_MS = 10;
constexpr uint32_t QX_BUTTON_LONG_PRESS_MS = 500;
constexpr uint16_t QX_BUTTON_DOUBLE_CLICK_MS = 200;
constexpr uint32_t QX_BUTTON_INTERCEPTORS = 2;
constexpr uint32_t QX_BUTTON_DURATION_ROWS = 2;
constexpr uint32_t QX_BUTTON_DURATION_COLUMNS = 9;

// Event word bits; the button index is in bits 0-1.
enum eQxButtonEvent : uint32_t {
    kqx_button_event_press = 8,
    kqx_button_event_long_press = 16,
    kqx_button_event_single = 32,
    kqx_button_event_release = 64,
    kqx_button_event_double = 128,
};

// Receives every event word; any answer but 0 ends the process.
typedef eQxStatus (*tQxButtonInterceptor)(uint32_t event);

// Per-button statistics since the last flush.
struct tQxButtonStats {
    uint16_t single[QX_BUTTON_SERVICE_BUTTONS];
    uint16_t long_press[QX_BUTTON_SERVICE_BUTTONS];
    uint16_t double_press[QX_BUTTON_SERVICE_BUTTONS];
    // Button 1: milliseconds from a long press to the next 64-only report.
    uint16_t durations[QX_BUTTON_DURATION_ROWS][QX_BUTTON_DURATION_COLUMNS];
    uint32_t duration_count;
};

// Creates the timer (subtype 5) on the service queue, resets the driver and
// registers with it.
eQxStatus Qx_ServiceButton_Init(uint32_t process_id, tQxVosMsgQueueHandle service_queue);
// Deletes the timer and forgets the interceptors, the window and the statistics:
// a fresh process's service, for tests.
void Qx_ServiceButton_ResetForTest();
// The driver's callback: posts a button message (type 46, subtype = index).
eQxStatus Qx_ServiceButton_OnDriverChange(uint32_t index, uint8_t pressed);
// A button message (type 46) or the service's timer (type 13, subtype 5).
eQxStatus Qx_ServiceButton_HandleMsg(uint16_t type, uint16_t subtype, uint32_t time, const void* payload);
// 0, or 3 when both slots are taken.
eQxStatus Qx_ServiceButton_RegisterInterceptor(tQxButtonInterceptor callback);
void Qx_ServiceButton_SetDoubleClickTime(uint16_t ms);
uint16_t Qx_ServiceButton_GetDoubleClickTime();
// Re-arms every button that is not debouncing; a debouncing one gets its wake-up.
void Qx_ServiceButton_Resume();
// Writes the statistics to the diagnostic event log and clears them.
void Qx_ServiceButton_FlushStats();
tQxButtonStats Qx_ServiceButton_GetStats();
// Driver configuration the simulated buttons do not have: 18 each.
eQxStatus Qx_ServiceButton_SetEcgSensitivity();
eQxStatus Qx_ServiceButton_UpdateSensitivity();
eQxStatus Qx_ServiceButton_Hook3();
eQxStatus Qx_ServiceButton_Hook4();
