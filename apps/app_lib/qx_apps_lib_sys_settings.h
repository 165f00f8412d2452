#pragma once
// The application settings library: a copy of 48 system settings in the
// application's own memory, loaded when it starts and refreshed by the change
// messages its queue receives, so that drawing a screen costs no lock and no store
// access. Writes go through the settings manager with the application's handle.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"

struct tQxAppsLibSysSettings {
    uint32_t airplane_mode;
    uint32_t backlight;
    uint16_t backlight_delay;
    uint32_t bt_classic;
    uint32_t device_lock;
    uint32_t glonass;
    uint32_t hrm;
    uint8_t notifications[8];
    uint32_t wrist_flip;
    uint16_t groupSize;
    uint32_t measurementType;
    uint32_t groupSeparator;
    uint32_t decimalSeparator;
    uint32_t firstDayOfWeek;
    uint32_t clockType;
    uint32_t dateTimeFormat;
    uint32_t exerciseStatus;
    uint32_t relaxStatus;
    uint32_t autoRun;
    uint32_t runDetectFirstUse;
    uint32_t exercise_shortcut;
    uint32_t runGps;
    uint32_t vibeStrength;
    uint8_t aod_enabled[40];
    uint32_t mode_btn_long_press;
    uint32_t voice_assistant_dnd_enabled;
    uint32_t microphone_enabled;
    uint32_t dnd_enabled;
    uint32_t exercise_dnd_enabled;
    uint8_t sleepmode_enabled[20];
    uint32_t voice_reply;
    uint8_t va_status[8];
    uint32_t azm_nudge;
    uint32_t va_tts;
    uint32_t long_press;
    uint32_t light_press;
    uint32_t double_press;
    uint8_t long_press_shortcut[24];
    uint8_t ck_top_left[24];
    uint8_t ck_top_right[24];
    uint8_t ck_bottom_left[24];
    uint8_t ck_bottom_right[24];
    uint8_t halvon_asst_status[8];
    uint32_t active_voice_asst;
    uint32_t abnormal_hr_alerts;
    uint32_t abnormal_hr_alerts_low;
    uint32_t abnormal_hr_alerts_high;
    uint32_t status_indicators;
    int32_t handle;
};

// Stores the context's settings handle and reads every held setting through it
// at its exact size; a short read ends the process.
void Qxapps_Lib_SysSettingsLoad(const tQxGuiAppContext* context, tQxAppsLibSysSettings* cache);
// Nothing to release; null.
void* Qxapps_Lib_SysSettingsUnload(tQxAppsLibSysSettings* cache);
// A type-60 message of subtype 0 re-reads the held setting its payload names;
// always 12 (not handled), so that other handlers see the message too.
int32_t Qxapps_Lib_SysSettingsHandleMessage(const tQxGuiAppContext* context, uint16_t type, uint16_t subtype,
                                            const void* payload, tQxAppsLibSysSettings* cache);
// The handle; one of 0 or less ends the process.
int32_t Qxapps_Lib_SysSettingsGetHandle(const tQxAppsLibSysSettings* cache);
// Separator settings as characters: 0 NUL, 1 space, 2 apostrophe, 3 comma, 4 full
// stop, anything else a space.
char Qxapps_Lib_SysSettingsGetGroupSeparatorChar(const tQxAppsLibSysSettings* cache);
char Qxapps_Lib_SysSettingsGetDecimalSeparatorChar(const tQxAppsLibSysSettings* cache);

// Getters by setting id; each ends the process on a null cache (or output).
uint32_t Qxapps_Lib_SysSettingsGetSetting2(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting5(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting9(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting10(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting12(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting14(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting15(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting18(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting20(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting21(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting22(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting23(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting24(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting26(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting28(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting30(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting38(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting39(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting41(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting43(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting44(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting47(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting48(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting49(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting50(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting51(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting52(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting59(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting60(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting61(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting62(const tQxAppsLibSysSettings* cache);
uint32_t Qxapps_Lib_SysSettingsGetSetting63(const tQxAppsLibSysSettings* cache);
uint16_t Qxapps_Lib_SysSettingsGetSetting8(const tQxAppsLibSysSettings* cache);
uint16_t Qxapps_Lib_SysSettingsGetSetting13(const tQxAppsLibSysSettings* cache);
bool Qxapps_Lib_SysSettingsGetSetting17(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 8 bytes
bool Qxapps_Lib_SysSettingsGetSetting46(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 8 bytes
bool Qxapps_Lib_SysSettingsGetSetting58(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 8 bytes
bool Qxapps_Lib_SysSettingsGetSetting36(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 40 bytes
bool Qxapps_Lib_SysSettingsGetSetting45(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 20 bytes
bool Qxapps_Lib_SysSettingsGetSetting53(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 24 bytes
bool Qxapps_Lib_SysSettingsGetSetting54(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 24 bytes
bool Qxapps_Lib_SysSettingsGetSetting55(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 24 bytes
bool Qxapps_Lib_SysSettingsGetSetting56(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 24 bytes
bool Qxapps_Lib_SysSettingsGetSetting57(const tQxAppsLibSysSettings* cache, uint8_t* out);  // 24 bytes
