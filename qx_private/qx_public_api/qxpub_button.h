#pragma once
// The public button and gesture calls: the double-press mode the button service
// reports by, and forwards to the button service and the window manager.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

eQxStatus Qxpub_Button_SetDoublePressMode(uint32_t mode);
// 7 for a null output.
eQxStatus Qxpub_Button_GetDoublePressMode(uint32_t* mode);
eQxStatus Qxpub_Button_SetEcgSensitivity();
eQxStatus Qxpub_Button_UpdateSensitivity();
eQxStatus Qxpub_Button_Hook3();
eQxStatus Qxpub_Button_Hook4();
// The window manager's per-button flag of an event kind.
eQxStatus Qxpub_Button_SetEventFlag(uint32_t button, uint32_t event, uint8_t value);
// 0 disables, 1 enables the cover gesture; any other mode gives 1.
eQxStatus Qxpub_Gesture_SetCoverEnabled(uint32_t mode);
// 7 for a null output, else 1 and 0.
eQxStatus Qxpub_Button_GetFeatureFlag(uint32_t* out);
