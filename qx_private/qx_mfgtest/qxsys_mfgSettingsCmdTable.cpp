#include "qx_private/qx_mfgtest/qxsys_mfgSettingsCmdTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_util/qx_uuid.h"

static constexpr char kQxSource[] = "qxsys_mfgSettingsCmdTable.cpp";

static constexpr uint32_t QX_MFG_SETTINGS_BRIGHTNESS_MAX = 3;
static constexpr uint32_t QX_MFG_SETTINGS_DIGITAL = 0;
static constexpr uint32_t QX_MFG_SETTINGS_ANALOG = 4;
static constexpr uint32_t QX_MFG_SETTINGS_HOUR_MAX = 23;
static constexpr uint32_t QX_MFG_SETTINGS_SECONDS_PER_HOUR = 3600;

const char* const qx_mfg_setting_names[QX_MFG_SETTINGS_NAME_COUNT] = {
    "time_zone",
    "locale",
    "measurementType",
    "weightUnits",
    "volumeUnits",
    "clockType",
    "decimalSeparator",
    "groupSeparator",
    "groupSize",
    "dateTimeFormat",
    "firstDayOfWeek",
    "vibe",
    "backlight",
    "backlight_delay",
    "bt_classic",
    "wrist_flip",
    "chatter",
    "notifications",
    "hrm",
    "payments",
    "device_lock",
    "glonass",
    "airplane_mode",
    "exerciseStatus",
    "autoRun",
    "runTile",
    "runDetectFirstUse",
    "musicTrackTimer",
    "runGps",
    "relaxStatus",
    "vibeStrength",
    "disableLiveData",
    "isDeveloper",
    nullptr,
    "user_selected_clockface",
    "active_clockface",
    "aod_enabled",
    "aod_app_available",
    "mode_btn_long_press",
    "voice_assistant_dnd_enabled",
    "voice_reply",
    "microphone_enabled",
    "snore_detect",
    "dnd_enabled",
    "exercise_dnd_enabled",
    "sleepmode_enabled",
    "va_status",
    "exercise_shortcut",
    "azm_nudge",
    "va_tts",
    "long_press",
    "double_press",
    "light_press",
    "long_press_shortcut",
    "ck_top_left",
    "ck_top_right",
    "ck_bottom_left",
    "ck_bottom_right",
    "halvon_asst_status",
    "active_voice_asst",
    "abnormal_hr_alerts",
    "abnormal_hr_alerts_low",
    "abnormal_hr_alerts_high",
    "status_indicators",
};

static const char* const kBrightnessNames[] = {"auto", "dim", "normal", "max"};

// Where a schedule lives in its record, and the names its data record uses.
struct tQxMfgSettingsSchedule {
    uint32_t setting;
    uint32_t flag_at;
    uint32_t start_at;
    uint32_t end_at;
    const char* status_field;
    const char* start_field;
    const char* end_field;
};
static constexpr tQxMfgSettingsSchedule kAodOffHours = {
    kqx_system_setting_aod_enabled, 24, 28, 32, "status", "aod_start", "aod_end"};
static constexpr tQxMfgSettingsSchedule kSleepSchedule = {
    kqx_system_setting_sleepmode_enabled, 4, 12, 16, "sleep_status", "sleep_start", "sleep_end"};

// An on/off shortcut over the first u32 of a setting.
struct tQxMfgSettingsSwitch {
    uint32_t setting;
    const char* label;  // "AOD Mode: %s\r\n" and its siblings
    const char* field;
};
static constexpr tQxMfgSettingsSwitch kAodSwitch = {kqx_system_setting_aod_enabled, "AOD Mode", "aod_mode"};
static constexpr tQxMfgSettingsSwitch kDndSwitch = {kqx_system_setting_dnd_enabled, "DnD Mode", "dnd_mode"};
static constexpr tQxMfgSettingsSwitch kWakeSwitch = {kqx_system_setting_wrist_flip, "Screen Wake Mode",
                                                     "screen_wake_mode"};
static constexpr tQxMfgSettingsSwitch kSleepSwitch = {kqx_system_setting_sleepmode_enabled, "Sleep Mode", "sleep_mode"};

static void prv_flush() { fflush(stdout); }

static int32_t prv_find_name(const char* name) {
    for (uint32_t id = 0; id < QX_MFG_SETTINGS_NAME_COUNT; ++id) {
        if (qx_mfg_setting_names[id] != nullptr && strcmp(qx_mfg_setting_names[id], name) == 0) {
            return static_cast<int32_t>(id);
        }
    }
    return -1;
}

static uint32_t prv_u32_at(const uint8_t* record, uint32_t at) {
    uint32_t value = 0;
    memcpy(&value, record + at, sizeof(value));
    return value;
}

static void prv_put_u32_at(uint8_t* record, uint32_t at, uint32_t value) { memcpy(record + at, &value, sizeof(value)); }

// The whole value of a setting into record (which holds QX_MFG_SETTINGS_MAX_VALUE bytes).
static eQxStatus prv_read(uint32_t id, uint8_t* record, uint32_t* size) {
    *size = QxSystemSettings_GetSize(id);
    QX_CHECK_AT(*size <= QX_MFG_SETTINGS_MAX_VALUE, kQxSource, __LINE__);
    memset(record, 0, QX_MFG_SETTINGS_MAX_VALUE);
    return QxSystemSettings_Get(id, record, *size);
}

// A whole number word, in any base strtol takes.
static bool prv_parse_long(const char* text, long* value) {
    char* end = nullptr;
    *value = strtol(text, &end, 0);
    return end != text && *end == '\0';
}

eQxStatus Qx_MfgSettings_PrintSetting(uint32_t id, bool hex) {
    const uint32_t size = QxSystemSettings_GetSize(id);
    QX_CHECK_AT(size <= QX_MFG_SETTINGS_MAX_VALUE, kQxSource, __LINE__);
    uint8_t value[QX_MFG_SETTINGS_MAX_VALUE] = {};
    uint32_t length = 0;
    const eQxStatus rc = QxSystemSettings_GetWithLength(id, value, size, &length);
    const char* name =
        id < QX_MFG_SETTINGS_NAME_COUNT && qx_mfg_setting_names[id] != nullptr ? qx_mfg_setting_names[id] : "<unknown>";
    Qx_Print_Format("%20.20s @%x:", name, static_cast<unsigned>(length));
    if (rc != kqx_ok) {
        Qx_Print_Format("*********");
    } else {
        for (uint32_t i = 0; i < size; ++i) {
            Qx_Print_Format(hex ? "%x " : "%d ", static_cast<unsigned>(value[i]));
        }
    }
    Qx_Print_Format("\r\n");
    prv_flush();
    return rc;
}

eQxStatus Qx_MfgCmd_settings_list(int32_t count, char** words) {
    const bool hex = !(count >= 2 && atoi(words[1]) == 1);
    for (uint32_t id = 0; id < QX_MFG_SETTINGS_NAME_COUNT; ++id) {
        Qx_MfgSettings_PrintSetting(id, hex);
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_settings_set(int32_t count, char** words) {
    const int32_t id = prv_find_name(words[1]);
    if (id < 0) {
        Qx_Print_Format("Unknown setting.\r\n");
        prv_flush();
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    const uint32_t size = QxSystemSettings_GetSize(static_cast<uint32_t>(id));
    QX_CHECK_AT(size <= QX_MFG_SETTINGS_MAX_VALUE, kQxSource, __LINE__);
    uint8_t value[QX_MFG_SETTINGS_MAX_VALUE] = {};
    if (id == kqx_system_setting_user_selected_clockface || id == kqx_system_setting_active_clockface) {
        if (count < 3 || !Qx_Uuid_FromString(words[2], value)) {
            Qx_Print_Format("Not enough data.\r\n");
            prv_flush();
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
    } else {
        if (static_cast<uint32_t>(count - 2) < size) {
            Qx_Print_Format("Not enough data.\r\n");
            prv_flush();
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
        for (uint32_t i = 0; i < size; ++i) {
            value[i] = static_cast<uint8_t>(atoi(words[2 + i]));
        }
    }
    const eQxStatus rc = QxSystemSettings_Put(static_cast<uint32_t>(id), value, size);
    Qx_MfgSettings_PrintSetting(static_cast<uint32_t>(id), true);
    Qx_Mftest_Result(static_cast<int32_t>(rc));
    return rc;
}

eQxStatus Qx_MfgCmd_settings_get(int32_t count, char** words) {
    bool hex = false;
    int32_t id = -1;
    for (int32_t i = 1; i < count; ++i) {
        if (strcmp(words[i], "-x") == 0) {
            hex = true;
            continue;
        }
        id = prv_find_name(words[i]);
        if (id < 0) {
            Qx_Print_Format("Error can't find %s", words[i]);
            prv_flush();
            Qx_Mftest_Fail(-1);
            return kqx_invalid_param;
        }
    }
    if (id < 0) {
        Qx_Print_Format("Error no setting specified");
        prv_flush();
        Qx_Mftest_Fail(-1);
        return kqx_invalid_param;
    }
    const eQxStatus rc = Qx_MfgSettings_PrintSetting(static_cast<uint32_t>(id), hex);
    Qx_Mftest_Result(static_cast<int32_t>(rc));
    return rc;
}

eQxStatus Qx_MfgCmd_settings_reset(int32_t count, char** words) {
    (void)count;
    (void)words;
    QxSystemSettings_Reset();
    Qx_Mftest_Pass();
    return kqx_ok;
}

// Shows or sets an on/off setting; the write's status is not reported.
static eQxStatus prv_switch(const tQxMfgSettingsSwitch& sw, int32_t count, char** words) {
    uint8_t record[QX_MFG_SETTINGS_MAX_VALUE];
    uint32_t size = 0;
    prv_read(sw.setting, record, &size);
    uint32_t value = prv_u32_at(record, 0);
    if (count < 2) {
        Qx_Print_Format("%s: %s\r\n", sw.label, value == 1 ? "ON" : "OFF");
        prv_flush();
    } else {
        value = strtol(words[1], nullptr, 0) != 0 ? 1 : 0;
        prv_put_u32_at(record, 0, value);
        QxSystemSettings_Put(sw.setting, record, size);
    }
    Qx_Mftest_DataResult(0, 1, sw.field, kqx_mftest_text, value == 1 ? "ON" : "OFF");
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_settings_aod(int32_t count, char** words) { return prv_switch(kAodSwitch, count, words); }
eQxStatus Qx_MfgCmd_settings_dnd(int32_t count, char** words) { return prv_switch(kDndSwitch, count, words); }
eQxStatus Qx_MfgCmd_settings_screenwake(int32_t count, char** words) { return prv_switch(kWakeSwitch, count, words); }
eQxStatus Qx_MfgCmd_settings_sleep(int32_t count, char** words) { return prv_switch(kSleepSwitch, count, words); }

eQxStatus Qx_MfgCmd_settings_aod_clock(int32_t count, char** words) {
    if (count < 2) {
        Qx_Print_Format("Digital:\t%d..%d\r\n", QX_MFG_SETTINGS_DIGITAL, QX_MFG_SETTINGS_DIGITAL);
        Qx_Print_Format("Analog:\t%d..%d\r\n", QX_MFG_SETTINGS_ANALOG, QX_MFG_SETTINGS_ANALOG);
        prv_flush();
    } else {
        long kind = 0;
        if (!prv_parse_long(words[1], &kind) || (kind != QX_MFG_SETTINGS_DIGITAL && kind != QX_MFG_SETTINGS_ANALOG)) {
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
        uint8_t record[QX_MFG_SETTINGS_MAX_VALUE];
        uint32_t size = 0;
        prv_read(kqx_system_setting_aod_enabled, record, &size);
        prv_put_u32_at(record, 4, static_cast<uint32_t>(kind));
        QxSystemSettings_Put(kqx_system_setting_aod_enabled, record, size);
    }
    Qx_Mftest_DataResult(0, 4, "digital_min", kqx_mftest_u32, QX_MFG_SETTINGS_DIGITAL, "digital_max", kqx_mftest_u32,
                         QX_MFG_SETTINGS_DIGITAL, "analog_min", kqx_mftest_u32, QX_MFG_SETTINGS_ANALOG, "analog_max",
                         kqx_mftest_u32, QX_MFG_SETTINGS_ANALOG);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_settings_brightness(int32_t count, char** words) {
    uint32_t level = QxSystemSettings_Get_Primitive(kqx_system_setting_backlight);
    if (count < 2) {
        Qx_Print_Format("Brightness: %s\r\n",
                        level <= QX_MFG_SETTINGS_BRIGHTNESS_MAX ? kBrightnessNames[level] : "ERROR");
        prv_flush();
    } else {
        char* end = nullptr;
        const unsigned long wanted = strtoul(words[1], &end, 0);
        // A minus sign wraps strtoul's answer far above the range, so it is refused too.
        if (end == words[1] || *end != '\0' || wanted > QX_MFG_SETTINGS_BRIGHTNESS_MAX) {
            Qx_Print_Format("Valid arguments are 0..%d\r\n", QX_MFG_SETTINGS_BRIGHTNESS_MAX);
            prv_flush();
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
        level = static_cast<uint32_t>(wanted);
        QxSystemSettings_Set_Primitive(kqx_system_setting_backlight, level);
    }
    Qx_Mftest_DataResult(0, 1, "brightness", kqx_mftest_u32, level);
    return kqx_ok;
}

// A line that ends in a carriage return, and the line feed after it.
static void prv_line(const char* text) {
    Qx_Print_Format("%s\r\n", text);
    prv_flush();
}

static eQxStatus prv_schedule(const tQxMfgSettingsSchedule& schedule, int32_t count, char** words) {
    uint8_t record[QX_MFG_SETTINGS_MAX_VALUE];
    uint32_t size = 0;
    prv_read(schedule.setting, record, &size);
    uint32_t enabled = prv_u32_at(record, schedule.flag_at);
    uint32_t start = prv_u32_at(record, schedule.start_at);
    uint32_t end = prv_u32_at(record, schedule.end_at);
    if (count < 2) {
        Qx_Print_Format("Enabled:\t%s\r\n", enabled == 1 ? "YES" : "NO");
        Qx_Print_Format("Time:\t\t%02u:%02u - %02u:%02u\r\n", start / 3600, start % 3600 / 60, end / 3600,
                        end % 3600 / 60);
        prv_flush();
    } else {
        if (strcmp(words[1], "0") != 0 && strcmp(words[1], "1") != 0) {
            prv_line("Enabled argument must be 0 or 1");
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
        if (count == 3) {
            prv_line("Both start and end hours are needed");
            Qx_Mftest_Fail(1);
            return kqx_invalid_param;
        }
        enabled = words[1][0] == '1' ? 1 : 0;
        if (count == 4) {
            const long hours[2] = {atol(words[2]), atol(words[3])};
            for (long hour : hours) {
                if (hour < 0 || hour > static_cast<long>(QX_MFG_SETTINGS_HOUR_MAX)) {
                    prv_line("Hour must be 0..23");
                    Qx_Mftest_Fail(1);
                    return kqx_invalid_param;
                }
            }
            start = static_cast<uint32_t>(hours[0]) * QX_MFG_SETTINGS_SECONDS_PER_HOUR;
            end = static_cast<uint32_t>(hours[1]) * QX_MFG_SETTINGS_SECONDS_PER_HOUR;
        }
        prv_put_u32_at(record, schedule.flag_at, enabled);
        prv_put_u32_at(record, schedule.start_at, start);
        prv_put_u32_at(record, schedule.end_at, end);
        QxSystemSettings_Put(schedule.setting, record, size);
    }
    Qx_Mftest_DataResult(0, 3, schedule.status_field, kqx_mftest_text, enabled == 1 ? "ON" : "OFF",
                         schedule.start_field, kqx_mftest_u32, start, schedule.end_field, kqx_mftest_u32, end);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_settings_aod_oh(int32_t count, char** words) { return prv_schedule(kAodOffHours, count, words); }
eQxStatus Qx_MfgCmd_settings_sleep_s(int32_t count, char** words) { return prv_schedule(kSleepSchedule, count, words); }

const tQxMftestCmd qxsys_mfgSettingsCmdTable[QX_MFG_SETTINGS_ROW_COUNT + 1] = {
    {"list", "List all settings: list <#> display values in 0==hex(default), 1==decimal", Qx_MfgCmd_settings_list,
     0x01},
    {"set", "Set a generic setting: set <name> <val-1>, <val-2>, etc.", Qx_MfgCmd_settings_set, 0x02},
    {"get", "Print a generic setting. Pass `-x` to show hex: get <name> [-h]", Qx_MfgCmd_settings_get, 0x32},
    {"reset", "Reset all settings", Qx_MfgCmd_settings_reset, 0x01},
    {"aod", "<0|1> disable|enable AOD setting", Qx_MfgCmd_settings_aod, 0x21},
    {"aod_clock", "<N> to select the UI or <cr> to list the options", Qx_MfgCmd_settings_aod_clock, 0x21},
    {"aod_oh", "<0|1> and optional <start> <end> hours, or <cr> to list off-hour settings", Qx_MfgCmd_settings_aod_oh,
     0x41},
    {"brightness", "<0..3> set brightness (0=auto,...,3=max)", Qx_MfgCmd_settings_brightness, 0x21},
    {"dnd", "<0|1> disable|enable DnD Mode", Qx_MfgCmd_settings_dnd, 0x21},
    {"screenwake", "<0|1> disable|enable Screen Wake Mode (aka. wrist flip)", Qx_MfgCmd_settings_screenwake, 0x21},
    {"sleep", "<0|1> disable|enable Sleep Mode", Qx_MfgCmd_settings_sleep, 0x21},
    {"sleep_s", "<0|1> and optional <start> <end> hours, or <cr> to list schedule settings", Qx_MfgCmd_settings_sleep_s,
     0x41},
    {nullptr, nullptr, nullptr, 0},
};
