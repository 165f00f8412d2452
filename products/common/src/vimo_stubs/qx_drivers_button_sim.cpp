/*
 * Keeps one callback and a pressed flag for each button, and turns injected presses into callback
 * calls. Init empties both, RegisterCallback fills the slot, and Inject updates the flag that
 * IsReleased reads. InjectChecked turns away bad numbers before they reach the check in Inject
 * that ends the process.
 */
#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"

#include <array>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_drivers_button_sim";

namespace {
tQxButtonCallback button_callback = nullptr;
std::array<uint8_t, QX_BUTTON_COUNT> button_pressed = {};
}  // namespace

void Qx_ButtonDriver_Init() {
    button_callback = nullptr;
    button_pressed.fill(0);
}

bool Qx_ButtonDriver_IsValidButton(uint32_t button) {
    QX_CHECK_AT(button < QX_BUTTON_COUNT, kQxSource, __LINE__);
    return true;
}

eQxStatus Qx_ButtonDriver_RegisterCallback(void* ctx, tQxButtonCallback callback) {
    (void)ctx;
    // Registering the same callback again is accepted; switching to another one needs
    // Qx_ButtonDriver_Init first.
    QX_CHECK_AT(button_callback == nullptr || button_callback == callback, kQxSource, __LINE__);
    button_callback = callback;
    return kqx_ok;
}

eQxStatus Qx_ButtonDriver_RearmButton(uint32_t button) {
    (void)button;
    return kqx_ok;
}

uint8_t Qx_ButtonDriver_IsReleased(uint32_t button) {
    QX_CHECK_AT(button < QX_BUTTON_COUNT, kQxSource, __LINE__);
    return button_pressed[button] == 0 ? 1 : 0;
}

eQxStatus Qx_ButtonDriver_Inject(uint32_t button, uint8_t pressed) {
    QX_CHECK_AT(button < QX_BUTTON_COUNT, kQxSource, __LINE__);
    // Stored before the call, so a callback that asks IsReleased already gets the new state.
    button_pressed[button] = pressed;
    return button_callback != nullptr ? button_callback(button, pressed) : kqx_ok;
}

eQxStatus Qx_ButtonDriver_InjectChecked(uint32_t button, uint8_t pressed) {
    if (button >= QX_BUTTON_COUNT) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "button %u does not exist (0 to 2)", button);
        return kqx_invalid_param;
    }
    return Qx_ButtonDriver_Inject(button, pressed);
}
