#pragma once
// The window manager's per-button flags and cover gesture as the services call
// them, and the hooks that hand the services the window manager's display calls.
// The button routing that reads the flags comes with the application framework;
// until then these only hold the state the services ask back.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_include/qx_status.h"

// The per-button flags of buttons 0 and 2 and the kinds 0x08, 0x20, 0x40; other
// buttons and kinds are ignored (and read as 0).
eQxStatus Qx_WM_SetButtonEventFlag(uint8_t value, uint32_t button, uint32_t kind);
eQxStatus Qx_WM_GetButtonEventFlag(uint8_t* value, uint32_t button, uint32_t kind);
eQxStatus Qx_WM_ResetButtonEventFlags();
eQxStatus Qx_WM_SetCoverGestureEnabled(uint32_t enabled);
// Installs the window manager's display calls and these as the services'
// window-manager hooks; called at start-up.
void Qx_WM_InstallServiceHooks();
