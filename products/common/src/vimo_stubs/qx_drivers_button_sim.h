#pragma once
// The simulated button driver: the watch's three hardware buttons, pressed by the
// window's Escape and x keys, the console and the control server.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_BUTTON_COUNT = 3;

// The button service's press callback: (button, pressed) → its status.
typedef eQxStatus (*tQxButtonCallback)(uint32_t button, uint8_t pressed);

// Clears the callback and the pressed flags.
void Qx_ButtonDriver_Init();
// True for 0 to 2; any other button ends the process.
bool Qx_ButtonDriver_IsValidButton(uint32_t button);
// Registering a different callback while one is stored ends the process.
eQxStatus Qx_ButtonDriver_RegisterCallback(void* ctx, tQxButtonCallback callback);
eQxStatus Qx_ButtonDriver_RearmButton(uint32_t button);
// 1 when the button is not pressed; a button above 2 ends the process.
uint8_t Qx_ButtonDriver_IsReleased(uint32_t button);
// Stores the pressed flag and returns the callback's result (0 without one); a
// button above 2 ends the process.
eQxStatus Qx_ButtonDriver_Inject(uint32_t button, uint8_t pressed);
// For button numbers that come from outside (a console line, a control request):
// kqx_invalid_param for a button above 2, else Qx_ButtonDriver_Inject.
eQxStatus Qx_ButtonDriver_InjectChecked(uint32_t button, uint8_t pressed);
