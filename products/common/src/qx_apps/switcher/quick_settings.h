#pragma once
// The quick settings: the tray of toggles and shortcuts pulled over the clock
// (do-not-disturb, sleep mode, always-on display, screen wake, brightness and
// volume), its brightness and volume views and the one-time explanation shown
// the first time each setting is used. They run on the switcher's thread inside
// the UI library's event loop; every view callback is handed the switcher's
// application context.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/pelu.h"

// Quick setting types, also the bit numbers of the first-use flags.
enum eQuickSettingType : uint32_t {
    kqs_type_dnd = 0,
    kqs_type_sleep_mode = 1,
    kqs_type_aod = 2,
    kqs_type_screen_wake = 3,
    kqs_type_brightness = 4,
    kqs_type_volume = 5,
    kqs_type_count = 6,
};

constexpr char kQuickSettingsTrayView[] = "./Resources/switcher/quick_settings_tray.view";
constexpr char kQuickSettingsCornerKeysView[] = "./Resources/switcher/quick_settings_cornerkeys.view";
constexpr char kQuickSettingsBrightnessView[] = "./Resources/switcher/quick_settings_brightness.view";
constexpr char kQuickSettingsVolumeView[] = "./Resources/switcher/quick_settings_volume.view";
constexpr char kQuickSettingsFirstUseView[] = "./Resources/switcher/quick_settings_first_time.view";
constexpr char kQuickSettingsFirstUseFile[] = "/private/data/quick_settings_first_use_data.bin";
// The battery level below which brightness and the always-on display are off limits.
constexpr uint8_t kQuickSettingsLowBattery = 9;
// The view timer value that closes the first-use view.
constexpr uint64_t kQuickSettingsFirstUseTimer = 24250;

// The views' callbacks.
int32_t Switcher_QuickSettings_Callback(PELUview* view, uint32_t element, void* application, int64_t time,
                                        uint32_t code, int64_t value, int64_t first, int64_t second);
int32_t Switcher_QuickSettings_BrightnessCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                                  uint32_t code, int64_t value, int64_t first, int64_t second);
int32_t Switcher_QuickSettings_VolumeCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                              uint32_t code, int64_t value, int64_t first, int64_t second);
int32_t Switcher_QuickSettings_FirstUseCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                                uint32_t code, int64_t value, int64_t first, int64_t second);
// Unloads the quick settings view when one is loaded.
void Switcher_QuickSettings_Close(tQxGuiAppContext* context);

// True when sleep mode or a low battery forbids the type; an unreadable sleep
// mode setting ends the process.
bool Switcher_QuickSettings_IsDisabled(uint32_t type);
// The type's system setting (word 0 of the multi-word ones); 0 for the volume
// and unknown types. Brightness reads a stored 0 as 2.
uint32_t QuickSettings_GetValue(uint32_t type);
// Writes the type's system setting (the always-on display also clears word 9);
// the volume and unknown types change nothing.
eQxStatus QuickSettings_SetValue(uint32_t type, uint32_t value);
// The frame of a quick setting's multi-frame image for a value.
int32_t QuickSettings_ImageIndex(uint32_t type, int32_t value);
// The first-use file into the flags (a file that cannot be opened leaves them).
void QuickSettings_ReadFirstUse(uint16_t* flags);
// Sets the type's bit and writes the 2-byte file (not written when it cannot be opened).
void QuickSettings_WriteFirstUse(uint16_t* flags, uint32_t type);
// Opens the first-use view of a type over view; other types do nothing.
void QuickSettings_ShowFirstUse(PELUview* view, tQxGuiAppContext* context, uint32_t type);
// The context the views' handlers work for (set by every callback).
tQxGuiAppContext* QuickSettings_Context();
void QuickSettings_SetContext(tQxGuiAppContext* context);
