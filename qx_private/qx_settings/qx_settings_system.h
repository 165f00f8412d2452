#pragma once
// The system settings: fixed ids, fixed sizes and defaults, read and written by
// every part of the watch.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Copies the current value of a setting; 1 for an unknown id or a size that is
// not the setting's (the destination is then left as the caller preset it).
eQxStatus QxSystemSettings_Get(uint32_t id, void* dst, uint32_t size);
// Stores a new value; 1 for an unknown id or a size that is not the setting's.
eQxStatus QxSystemSettings_Put(uint32_t id, const void* src, uint32_t size);

// The ids of the system settings.
enum eQxSystemSetting : uint32_t {
    kqx_system_setting_time_zone = 0,
    kqx_system_setting_locale = 1,
    kqx_system_setting_measurementType = 2,
    kqx_system_setting_weightUnits = 3,
    kqx_system_setting_volumeUnits = 4,
    kqx_system_setting_clockType = 5,
    kqx_system_setting_decimalSeparator = 6,
    kqx_system_setting_groupSeparator = 7,
    kqx_system_setting_groupSize = 8,
    kqx_system_setting_dateTimeFormat = 9,
    kqx_system_setting_firstDayOfWeek = 10,
    kqx_system_setting_vibe = 11,
    kqx_system_setting_backlight = 12,
    kqx_system_setting_backlight_delay = 13,
    kqx_system_setting_bt_classic = 14,
    kqx_system_setting_wrist_flip = 15,
    kqx_system_setting_chatter = 16,
    kqx_system_setting_notifications = 17,
    kqx_system_setting_hrm = 18,
    kqx_system_setting_payments = 19,
    kqx_system_setting_device_lock = 20,
    kqx_system_setting_glonass = 21,
    kqx_system_setting_airplane_mode = 22,
    kqx_system_setting_exerciseStatus = 23,
    kqx_system_setting_autoRun = 24,
    kqx_system_setting_runTile = 25,
    kqx_system_setting_runDetectFirstUse = 26,
    kqx_system_setting_musicTrackTimer = 27,
    kqx_system_setting_runGps = 28,
    kqx_system_setting_relaxStatus = 29,
    kqx_system_setting_vibeStrength = 30,
    kqx_system_setting_disableLiveData = 31,
    kqx_system_setting_isDeveloper = 32,
    kqx_system_setting_33 = 33,
    kqx_system_setting_user_selected_clockface = 34,
    kqx_system_setting_active_clockface = 35,
    kqx_system_setting_aod_enabled = 36,
    kqx_system_setting_aod_app_available = 37,
    kqx_system_setting_mode_btn_long_press = 38,
    kqx_system_setting_voice_assistant_dnd_enabled = 39,
    kqx_system_setting_voice_reply = 40,
    kqx_system_setting_microphone_enabled = 41,
    kqx_system_setting_snore_detect = 42,
    kqx_system_setting_dnd_enabled = 43,
    kqx_system_setting_exercise_dnd_enabled = 44,
    kqx_system_setting_sleepmode_enabled = 45,
    kqx_system_setting_va_status = 46,
    kqx_system_setting_exercise_shortcut = 47,
    kqx_system_setting_azm_nudge = 48,
    kqx_system_setting_va_tts = 49,
    kqx_system_setting_long_press = 50,
    kqx_system_setting_double_press = 51,
    kqx_system_setting_light_press = 52,
    kqx_system_setting_long_press_shortcut = 53,
    kqx_system_setting_ck_top_left = 54,
    kqx_system_setting_ck_top_right = 55,
    kqx_system_setting_ck_bottom_left = 56,
    kqx_system_setting_ck_bottom_right = 57,
    kqx_system_setting_halvon_asst_status = 58,
    kqx_system_setting_active_voice_asst = 59,
    kqx_system_setting_abnormal_hr_alerts = 60,
    kqx_system_setting_abnormal_hr_alerts_low = 61,
    kqx_system_setting_abnormal_hr_alerts_high = 62,
    kqx_system_setting_status_indicators = 63,
};
