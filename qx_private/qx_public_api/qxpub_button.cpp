/*
 * Keeps the double-press mode in one atomic, so the application's calls and the service thread
 * share it without a lock, and passes most other settings to the button service or the window
 * manager, whose status goes back unchanged. The feature flag is a constant here.
 */
#include "qx_private/qx_public_api/qxpub_button.h"

#include <atomic>

#include "qx_private/qx_service/qx_service_button.h"
#include "qx_private/qx_service/qx_service_wm_hooks.h"

// Read by the button service's state machine on the service thread.
static std::atomic<uint32_t> s_double_press_mode{0};

eQxStatus Qxpub_Button_SetDoublePressMode(uint32_t mode) {
    s_double_press_mode.store(mode);
    return kqx_ok;
}

eQxStatus Qxpub_Button_GetDoublePressMode(uint32_t* mode) {
    if (mode == nullptr) {
        return kqx_object_unavailable;
    }
    *mode = s_double_press_mode.load();
    return kqx_ok;
}

eQxStatus Qxpub_Button_SetEcgSensitivity() { return Qx_ServiceButton_SetEcgSensitivity(); }
eQxStatus Qxpub_Button_UpdateSensitivity() { return Qx_ServiceButton_UpdateSensitivity(); }
eQxStatus Qxpub_Button_Hook3() { return Qx_ServiceButton_Hook3(); }
eQxStatus Qxpub_Button_Hook4() { return Qx_ServiceButton_Hook4(); }

// The window manager's call takes the value first, ahead of button and event, so the arguments
// change places here.
eQxStatus Qxpub_Button_SetEventFlag(uint32_t button, uint32_t event, uint8_t value) {
    return Qx_ServiceWm_SetButtonEventFlag(value, button, event);
}

// The range check comes first, so a mode such as 2 never reaches the window manager.
eQxStatus Qxpub_Gesture_SetCoverEnabled(uint32_t mode) {
    if (mode > 1) {
        return kqx_invalid_param;
    }
    return Qx_ServiceWm_SetCoverGestureEnabled(mode);
}

eQxStatus Qxpub_Button_GetFeatureFlag(uint32_t* out) {
    if (out == nullptr) {
        return kqx_object_unavailable;
    }
    *out = 1;
    return kqx_ok;
}
