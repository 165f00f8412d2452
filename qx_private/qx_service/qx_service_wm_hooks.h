#pragma once
// The window manager's display and button controls as the services reach them:
// the GUI core installs its calls at start-up. Until it does (and in tests that
// install none) each call answers as a display without windows would: on and off
// take at once, the always-on display is not supported, flags are accepted.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct tQxServiceWmHooks {
    eQxStatus (*display_on)();   // 0; 15 already on; 18 did not take
    eQxStatus (*display_off)();  // 0; 15 already off; 18 did not take
    eQxStatus (*enter_aod)();    // 0; 15 already; 18 not supported
    bool (*is_aod_active)();
    void (*profile_mark)(uint32_t slot);
    eQxStatus (*set_button_event_flag)(uint8_t value, uint32_t button, uint32_t kind);
    eQxStatus (*set_cover_gesture_enabled)(uint32_t enabled);
};

// Installs the calls (null: none). The record must outlive every call.
void Qx_ServiceWm_SetHooks(const tQxServiceWmHooks* hooks);

eQxStatus Qx_ServiceWm_DisplayOn();
eQxStatus Qx_ServiceWm_DisplayOff();
eQxStatus Qx_ServiceWm_EnterAod();
bool Qx_ServiceWm_IsAodActive();
void Qx_ServiceWm_ProfileMark(uint32_t slot);
eQxStatus Qx_ServiceWm_SetButtonEventFlag(uint8_t value, uint32_t button, uint32_t kind);
eQxStatus Qx_ServiceWm_SetCoverGestureEnabled(uint32_t enabled);
