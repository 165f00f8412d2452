#pragma once
// The simulated display brightness that the display service sets and the control
// server's display status reports.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// 255 means automatic.
constexpr uint8_t QX_DISPLAY_BRIGHTNESS_AUTO = 255;
constexpr uint8_t QX_DISPLAY_BRIGHTNESS_MAX_PERCENT = 100;

// Percent 0..100 or 255; anything from 101 to 254 is taken as 100.
void Qx_DisplaySim_SetBrightness(uint8_t value);
uint8_t Qx_DisplaySim_GetBrightness();
// The backlight level the display service applies (101 to 254 are taken as 100).
void Qx_Backlight_SetLevel(uint8_t level);
// The public interface's name for GetBrightness.
uint8_t Qxpub_Backlight_GetBrightness();
// Writes 200 and 25 to the outs that are given.
eQxStatus Qx_DisplaySim_GetBrightnessRange(uint32_t display, uint8_t* high, uint8_t* low);
