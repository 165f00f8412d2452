#pragma once
// The switcher's copy of the system settings (the application settings library's
// cache) and the small accessors over it. Reads come from the copy; writes go
// through the copy's settings handle and return the settings manager's status.
#include <cstdint>

#include "apps/app_lib/qx_apps_lib_sys_settings.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

// Opens the copy with the context's settings handle and reads it whole.
void Switcher_Settings_Load(const tQxGuiAppContext* context);
void Switcher_Settings_Unload();
// The switcher's pre-message hook: refreshes a changed setting; always not
// handled (12), so that the message hook sees the message too.
eQxStatus Switcher_Settings_HandleMessage(tQxGuiAppContext* context, uint16_t type, uint16_t subtype,
                                          const void* payload);
// The copy itself, for the library's own getters.
const tQxAppsLibSysSettings* Switcher_Settings_Cache();

bool Switcher_Settings_IsWristFlipOn();
eQxStatus Switcher_Settings_SetWristFlip(uint32_t value);
bool Switcher_Settings_AreNotificationsOn();
eQxStatus Switcher_Settings_SetNotifications(uint32_t value);
bool Switcher_Settings_IsAudioOutputActive();
bool Switcher_Settings_IsAudioOutputFlagSet();
uint32_t Switcher_Settings_GetDeviceLock();
eQxStatus Switcher_Settings_SetDeviceLock();
bool Switcher_Settings_IsExerciseActive();
bool Switcher_Settings_IsAodOn();
eQxStatus Switcher_Settings_SetAod(bool on);
// Seconds of the day; true when the schedule is enabled.
bool Switcher_Settings_GetAodSchedule(uint32_t* start, uint32_t* end);
bool Switcher_Settings_IsSleepModeOn();
eQxStatus Switcher_Settings_SetSleepMode(bool on);
bool Switcher_Settings_GetSleepSchedule(uint32_t* start, uint32_t* end);
bool Switcher_Settings_IsTheaterModeOn();
// There is no theater mode on this watch: 9.
eQxStatus Switcher_Settings_TheaterModeOff();
bool Switcher_Settings_IsDndOn();
eQxStatus Switcher_Settings_SetDnd(uint32_t value);
