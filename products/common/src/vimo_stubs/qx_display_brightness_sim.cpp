/*
 * Keeps one atomic brightness byte, initially automatic, that the backlight and simulator
 * functions share through the same setter and getter, while the range query answers with
 * constants.
 */
#include "products/common/src/vimo_stubs/qx_display_brightness_sim.h"

#include <atomic>

static std::atomic<uint8_t> s_brightness{QX_DISPLAY_BRIGHTNESS_AUTO};

void Qx_DisplaySim_SetBrightness(uint8_t value) {
    // The automatic value lies above the maximum and must escape the clamp: 180 becomes 100, but
    // 255 stays 255.
    if (value > QX_DISPLAY_BRIGHTNESS_MAX_PERCENT && value != QX_DISPLAY_BRIGHTNESS_AUTO) {
        value = QX_DISPLAY_BRIGHTNESS_MAX_PERCENT;
    }
    s_brightness.store(value);
}

uint8_t Qx_DisplaySim_GetBrightness() { return s_brightness.load(); }

void Qx_Backlight_SetLevel(uint8_t level) { Qx_DisplaySim_SetBrightness(level); }

uint8_t Qxpub_Backlight_GetBrightness() { return Qx_DisplaySim_GetBrightness(); }

eQxStatus Qx_DisplaySim_GetBrightnessRange(uint32_t display, uint8_t* high, uint8_t* low) {
    (void)display;
    if (high != nullptr) {
        *high = 200;
    }
    if (low != nullptr) {
        *low = 25;
    }
    return kqx_ok;
}
