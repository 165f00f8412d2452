#pragma once
// The window manager's display states and per-button flags as the services call
// them. Until the window manager is in place these hold only the state the
// services ask back: the display switches at once (there are no windows to tell)
// and the always-on display is not supported.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_WM_PROFILE_SLOTS = 14;

// 0; 15 when already in that state; 18 when the change did not take.
eQxStatus Qx_WM_DisplayOn();
eQxStatus Qx_WM_DisplayOff();
// 0; 15 when already in always-on mode; 18 when not supported.
eQxStatus Qx_WM_EnterAod();
bool Qx_WM_IsAodActive();
bool Qx_WM_IsDisplayOn();
// Stores a time stamp (microseconds) in a profiling slot.
void WM_ProfileMark(uint32_t slot);
uint32_t WM_ProfileGet(uint32_t slot);
// The per-button flags of buttons 0 and 2 and the kinds 0x08, 0x20, 0x40; other
// buttons and kinds are ignored (and read as 0).
eQxStatus Qx_WM_SetButtonEventFlag(uint8_t value, uint32_t button, uint32_t kind);
eQxStatus Qx_WM_GetButtonEventFlag(uint8_t* value, uint32_t button, uint32_t kind);
eQxStatus Qx_WM_SetCoverGestureEnabled(uint32_t enabled);
// Installs these calls as the services' window-manager hooks; called at start-up.
void Qx_WM_InstallServiceHooks();
