#pragma once
// The system settings: 64 small values with fixed ids, sizes and defaults, each
// kept as one record (write stamp, value) in the system store behind a RAM cache.
// Every operation takes the settings manager's "Settings Mutex".
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Key of setting id in the system store: a u32 write stamp, the value, a zero pad
// byte when the size is odd.
constexpr uint16_t kqx_kv_key_setting_base = 0x2C0;
// The record that held a group of settings before each had its own.
constexpr uint16_t kqx_kv_key_legacy_settings = 0x107;
constexpr uint32_t QX_LEGACY_SETTINGS_RECORD_SIZE = 104;
// Stamp of a value that comes from the definition table: this far before now, so
// that any stamp carried over from elsewhere is newer.
constexpr uint32_t QX_SETTINGS_DEFAULT_STAMP_AGE = 1073741823u;

// Copies the value; 1 for an unknown id or a size that is not the setting's.
eQxStatus QxSystemSettings_Get(uint32_t id, void* dst, uint32_t size);
// As Get, with the u32 write stamp; dst may be null to read the stamp alone.
eQxStatus QxSystemSettings_GetWithStamp(uint32_t id, void* dst, uint32_t size, uint32_t* stamp);
// Stores a new value stamped now and announces it; 0 also when nothing changed;
// 1 for an unknown id, a wrong size or a refused value; 16 before the store is open;
// else the store's error (the setting then keeps its old value).
eQxStatus QxSystemSettings_Put(uint32_t id, const void* src, uint32_t size);
// As Put with the given stamp, only when it is strictly later than the stored one
// (else 832, kqx_settings_not_newer).
eQxStatus QxSystemSettings_PutIfNewer(uint32_t id, const void* src, uint32_t size, uint32_t stamp);
// PutIfNewer with 832 turned into 0.
eQxStatus QxSystemSettings_PutIfNewerQuiet(uint32_t id, const void* src, uint32_t size, uint32_t stamp);
// Deletes every stored setting and announces each, in row order; the next read of
// each stores its default.
void QxSystemSettings_Reset();
// The same without the announcements: the store and cache of a fresh process,
// for a test that starts from nothing stored.
void QxSystemSettings_ResetForTest();

// The system provider's init (opens the store, imports the legacy record once)
// and deinit (releases the store).
eQxStatus QxSystemSettings_ProviderInit();
void QxSystemSettings_ProviderDeinit();
// The provider's read and write of a setting through a handle; length (optional)
// gets the size on success and 0 on failure.
eQxStatus QxSystemSettings_ProviderGet(uint16_t id, void* dst, uint16_t size, uint16_t* length);
eQxStatus QxSystemSettings_ProviderSet(uint16_t id, const void* src, uint16_t size);

// A setting of 4, 2 or 1 bytes as an integer; 0xFFFFFFFF for an unknown id or any
// other size (recorded).
uint32_t QxSystemSettings_Get_Primitive(uint32_t id);
// Put of the value cut to the setting's size of 4, 2 or 1 bytes; 1 for an unknown
// id or a setting of another size.
eQxStatus QxSystemSettings_Set_Primitive(uint32_t id, uint32_t value);
// The setting's size in bytes, 0 for an unknown id.
uint32_t QxSystemSettings_GetSize(uint32_t id);
// Reads the value as Get does and gives the length the value is stored with (0 on failure).
eQxStatus QxSystemSettings_GetWithLength(uint32_t id, void* dst, uint32_t size, uint32_t* length);
// True when setting 31 (live data off), respectively 32 (developer), reads as 1.
bool QxSystemSettings_IsLiveDataDisabled();
bool QxSystemSettings_IsDeveloper();

// Packed locale code (language letters in the top two bytes) to "en_US" and back;
// 1 for a missing pointer. out holds 6 bytes.
eQxStatus QxSystemSettings_LocaleToText(uint32_t code, char* out);
eQxStatus QxSystemSettings_LocaleFromText(const char* text, uint32_t* code);

// Start-up import of the legacy record (key 263): imported when it is exactly 104
// bytes, deleted in any case.
void QxSystemSettings_MigrateLegacyRecord();
// Direction 0 imports the 104-byte record into the settings, 1 exports the
// settings into it; 0, or 3 when a write (import) or read (export) failed.
eQxStatus QxSystemSettings_ConvertLegacyRecord(uint8_t* record, uint32_t direction);
eQxStatus QxSystemSettings_ImportLegacyRecord(const uint8_t* record);
eQxStatus QxSystemSettings_ExportLegacyRecord(uint8_t* record);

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
