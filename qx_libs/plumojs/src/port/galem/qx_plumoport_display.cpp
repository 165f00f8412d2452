/*
 * Controls the display for an application: event registration, brightness, the always-on settings
 * and redraw requests. All brightness setters end in one sender, which tells the observer before
 * the backlight. The always-on functions work through the settings handle of the port context and
 * do nothing in a service process. Frame requests and invalidation share a helper that acts only
 * once the application has a window.
 */
#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_display.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_gui/qx_gui_wm.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_service/qx_service_display.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_display.cpp";
#define DISP_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, kQxSource, __LINE__)

// Non-zero while this thread is registered, so Register and Unregister must run on the same
// thread.
static thread_local int32_t t_display_handle;
static void (*s_brightness_observer)(uint8_t) = nullptr;
static void (*s_frame_observer)() = nullptr;

// The index is the preset number. The levels must stay in ascending order for the nearest-level
// search.
static const uint32_t kPresetLevels[3] = {1, 40, 100};

void Qx_Plumoport_Display_SetObservers(void (*brightness)(uint8_t level), void (*frame)()) {
    s_brightness_observer = brightness;
    s_frame_observer = frame;
}

static void prv_send(uint8_t level) {
    if (s_brightness_observer != nullptr) {
        s_brightness_observer(level);
    }
    Qxpub_Backlight_SetBrightness(level);
}

void Qx_Plumoport_Display_Register() {
    if (t_display_handle != 0) {
        return;
    }
    int32_t handle = Qxpub_Display_Register(Qx_Plumoport_GetAppQueue());
    DISP_ASSERT(handle != 0);
    // A negative handle is not stored, so a later call can try again.
    if (handle < 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register for Display events [%d]", static_cast<int>(handle));
        return;
    }
    // Stored before the start, so Unregister has the handle whatever the start returns.
    t_display_handle = handle;
    eQxStatus rc = Qxpub_Display_Start(handle);
    DISP_ASSERT(rc == kqx_ok);
}

void Qx_Plumoport_Display_Unregister() {
    if (t_display_handle == 0) {
        return;
    }
    eQxStatus rc = Qxpub_Display_Unregister(t_display_handle);
    // The handle is kept on failure, so Unregister can be tried again; until it succeeds, Register
    // does nothing.
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Failed to unregister from Display events [%d]", static_cast<int>(rc));
        return;
    }
    t_display_handle = 0;
}

// Walks up while the next level is at least as near and stops at the first that is farther, so the
// levels must be sorted. With 1, 40 and 100, a value of 20 stays at 1 (19 against 20), and 70 lies
// 30 from both neighbours and goes to 100.
uint32_t Qx_Plumoport_Display_NearestPreset(uint32_t value, const uint32_t* levels, uint32_t count) {
    if (levels == nullptr || count == 0) {
        plumo_log(4, "Invalid predefined brightness values");
        return 0;
    }
    uint32_t i = 0;
    // Subtracts the smaller from the larger, since an unsigned difference would wrap.
    auto dist = [value](uint32_t level) { return level > value ? level - value : value - level; };
    while (i + 1 < count && dist(levels[i + 1]) <= dist(levels[i])) {
        ++i;
    }
    return levels[i];
}

// The value is a fraction, expected from 0 to 1 as nothing here clamps it. With type query support
// it is rounded to a percentage and moved to a preset, so 0.5 becomes 50 and then 40; otherwise 50
// is sent as it is.
void Qx_Plumoport_Display_SetBrightness(double value) {
    uint32_t level = 0;
    if (Qxpub_Display_TypeQuerySupported()) {
        level = Qx_Plumoport_Display_NearestPreset(static_cast<uint32_t>(std::lround(value * 100.0)), kPresetLevels, 3);
    } else {
        level = static_cast<uint32_t>(value * 100.0);
    }
    prv_send(static_cast<uint8_t>(level));
}

void Qx_Plumoport_Display_SetBrightnessPreset(uint32_t preset) {
    if (preset > 2) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Invalid predefined brightness value.");
        return;
    }
    prv_send(static_cast<uint8_t>(kPresetLevels[preset]));
}

// 255 lies above the 0 to 100 scale of the other setters, so it cannot be mistaken for a level.
void Qx_Plumoport_Display_ResetBrightness() { prv_send(255); }

static int32_t prv_settings() {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    return ctx != nullptr ? ctx->settings_handle : 0;
}

static bool prv_is_service() { return Qx_Plumoport_GetProcessType() == kqx_plumoport_process_service; }

bool Qx_Plumoport_Display_IsAodEnabled() {
    if (!Qxpub_Display_TypeQuerySupported() || prv_is_service()) {
        return false;
    }
    uint32_t words[10] = {};
    uint32_t length = 0;
    eQxStatus rc = Qx_SettingsMgr_Get(prv_settings(), kqx_system_setting_aod_enabled, words, sizeof(words), &length);
    DISP_ASSERT(rc == kqx_ok);
    // Only the first word counts, and only the value 1 means enabled; the app setting below takes
    // any non-zero value as true.
    return words[0] == 1;
}

bool Qx_Plumoport_Display_GetAppAod() {
    if (prv_is_service()) {
        return false;
    }
    uint32_t value = 0;
    uint32_t length = 0;
    eQxStatus rc =
        Qx_SettingsMgr_Get(prv_settings(), kqx_system_setting_aod_app_available, &value, sizeof(value), &length);
    DISP_ASSERT(rc == kqx_ok);
    return value != 0;
}

void Qx_Plumoport_Display_SetAppAod(bool allowed) {
    if (prv_is_service()) {
        return;
    }
    uint32_t value = allowed ? 1 : 0;
    // An unchanged value is not written again, which also spares the backlight poke below.
    if (Qx_Plumoport_Display_GetAppAod() == allowed) {
        return;
    }
    eQxStatus rc = Qx_SettingsMgr_SetSetting37(prv_settings(), &value, sizeof(value));
    DISP_ASSERT(rc == kqx_ok);
    // The poke is made only if the system-wide setting is on too.
    if (Qx_Plumoport_Display_IsAodEnabled()) {
        Qxpub_Backlight_Poke();
    }
}

static void prv_invalidate(uint32_t delay_ms) {
    tQxGuiAppContext* gui = static_cast<tQxGuiAppContext*>(Qx_Plumoport_GetAppEntryData());
    // The entry data or its window may not exist yet; the request is then dropped, not kept for
    // later.
    if (gui != nullptr && gui->window != 0) {
        Qx_WM_InvalidateRect(gui->window, nullptr, delay_ms);
    }
}

// The observer is told even when there is no window to redraw. The delay is 1 ms here, against 0
// in Invalidate.
void Qx_Plumoport_Display_RequestFrame() {
    if (s_frame_observer != nullptr) {
        s_frame_observer();
    }
    prv_invalidate(1);
}

void Qx_Plumoport_Display_Invalidate() { prv_invalidate(0); }
