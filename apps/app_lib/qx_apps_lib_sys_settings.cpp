/*
 * Keeps an application's own copy of the system settings current and hands the values out. One
 * table, kFields, ties each setting id to the size and place of its member in the cache, and both
 * loading and refreshing go through it to prv_read. Qxapps_Lib_SysSettingsLoad must run first,
 * because it stores the handle that later reads use. After that,
 * Qxapps_Lib_SysSettingsHandleMessage re-reads one member at a time when a change message names
 * its id. The getters look only at the cache, so they return the value of the last load or
 * refresh, not what the store holds now.
 */
#include "apps/app_lib/qx_apps_lib_sys_settings.h"

#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "apps/app_lib/qx_apps_lib_sys_settings";
// Setting ids go up to 63; a change message naming one above 64 is corrupt.
static constexpr uint16_t kHighestChangeId = 64;

namespace {

// One row per held setting: which id to ask for, how many bytes must come back, and where in the
// cache they go.
struct tPrvField {
    uint16_t id;
    uint16_t size;
    size_t offset;
};

// Size and offset both come from the struct member, so changing a member's type also changes the
// length prv_read insists on. The groupSize row becomes id 8, size 2 and the offset of groupSize.
#define QX_FIELD(id, member) \
    { id, sizeof(tQxAppsLibSysSettings::member), offsetof(tQxAppsLibSysSettings, member) }

// In the order the settings are loaded.
const tPrvField kFields[] = {
    QX_FIELD(22, airplane_mode),
    QX_FIELD(12, backlight),
    QX_FIELD(13, backlight_delay),
    QX_FIELD(14, bt_classic),
    QX_FIELD(20, device_lock),
    QX_FIELD(21, glonass),
    QX_FIELD(18, hrm),
    QX_FIELD(17, notifications),
    QX_FIELD(15, wrist_flip),
    QX_FIELD(8, groupSize),
    QX_FIELD(2, measurementType),
    QX_FIELD(7, groupSeparator),
    QX_FIELD(6, decimalSeparator),
    QX_FIELD(10, firstDayOfWeek),
    QX_FIELD(5, clockType),
    QX_FIELD(23, exerciseStatus),
    QX_FIELD(29, relaxStatus),
    QX_FIELD(24, autoRun),
    QX_FIELD(26, runDetectFirstUse),
    QX_FIELD(28, runGps),
    QX_FIELD(9, dateTimeFormat),
    QX_FIELD(30, vibeStrength),
    QX_FIELD(38, mode_btn_long_press),
    QX_FIELD(36, aod_enabled),
    QX_FIELD(39, voice_assistant_dnd_enabled),
    QX_FIELD(41, microphone_enabled),
    QX_FIELD(45, sleepmode_enabled),
    QX_FIELD(63, status_indicators),
    QX_FIELD(43, dnd_enabled),
    QX_FIELD(44, exercise_dnd_enabled),
    QX_FIELD(40, voice_reply),
    QX_FIELD(46, va_status),
    QX_FIELD(58, halvon_asst_status),
    QX_FIELD(47, exercise_shortcut),
    QX_FIELD(48, azm_nudge),
    QX_FIELD(49, va_tts),
    QX_FIELD(50, long_press),
    QX_FIELD(52, light_press),
    QX_FIELD(51, double_press),
    QX_FIELD(53, long_press_shortcut),
    QX_FIELD(54, ck_top_left),
    QX_FIELD(55, ck_top_right),
    QX_FIELD(56, ck_bottom_left),
    QX_FIELD(57, ck_bottom_right),
    QX_FIELD(59, active_voice_asst),
    QX_FIELD(60, abnormal_hr_alerts),
    QX_FIELD(61, abnormal_hr_alerts_low),
    QX_FIELD(62, abnormal_hr_alerts_high),
};
#undef QX_FIELD

// Reads one setting straight into its cache member. The length reported back decides success:
// anything but the exact member size ends the process, since a partly filled value would otherwise
// be served by the getters.
void prv_read(const tPrvField& field, tQxAppsLibSysSettings* cache) {
    // Starting at 0 makes a read that never sets the length fail the check below, as no member has
    // size 0.
    uint32_t length = 0;
    // The offset counts bytes, so the cache pointer is cast to a byte pointer before adding; on
    // the struct pointer the same sum would step by whole structs.
    Qx_SettingsMgr_Get(cache->handle, field.id, reinterpret_cast<uint8_t*>(cache) + field.offset, field.size, &length);
    QX_CHECK_AT(length == field.size, kQxSource, __LINE__);
}

// Hands the pointer back so that a getter can check it and read a member in one expression.
const tQxAppsLibSysSettings* prv_checked(const tQxAppsLibSysSettings* cache) {
    QX_CHECK_AT(cache != nullptr, kQxSource, __LINE__);
    return cache;
}

// Copies size bytes without knowing how large the caller's buffer is, so out must have room for
// the whole member. The result is true on every return; a null out ends the process instead of
// giving false.
bool prv_copy(const uint8_t* field, size_t size, uint8_t* out) {
    QX_CHECK_AT(out != nullptr, kQxSource, __LINE__);
    memcpy(out, field, size);
    return true;
}

// The bound works because a char is one byte, which makes sizeof(kChars) the number of entries, 5.
// Value 3 picks the comma, while 5 and above fall back to a space. With a wider element type the
// bound would let indexes past the end through.
char prv_separator(uint32_t value) {
    static const char kChars[] = {'\0', ' ', '\'', ',', '.'};
    return value < sizeof(kChars) ? kChars[value] : ' ';
}

}  // namespace

void Qxapps_Lib_SysSettingsLoad(const tQxGuiAppContext* context, tQxAppsLibSysSettings* cache) {
    QX_CHECK_AT(cache != nullptr, kQxSource, __LINE__);
    // The handle has to be stored before the loop, because prv_read takes it from the cache. It is
    // not tested here; one that cannot be read through shows up as a wrong length on the first
    // row.
    cache->handle = Qx_Gui_App_GetSettingsHandle(context);
    for (const tPrvField& field : kFields) {
        prv_read(field, cache);
    }
}

// Leaves the cache as it is and does not close the handle, which was obtained from the context.
void* Qxapps_Lib_SysSettingsUnload(tQxAppsLibSysSettings* cache) { return nullptr; }

// Refreshes at most one member per message. The cache must have been loaded before, since the
// re-read uses its stored handle.
int32_t Qxapps_Lib_SysSettingsHandleMessage(const tQxGuiAppContext* context, uint16_t type, uint16_t subtype,
                                            const void* payload, tQxAppsLibSysSettings* cache) {
    // This test comes before the pointer checks so that other messages may arrive with a null
    // payload.
    if (type != kqx_msg_settings || subtype != 0) {
        return kqx_msg_not_handled;
    }
    QX_CHECK_AT(cache != nullptr && payload != nullptr, kQxSource, __LINE__);
    uint16_t id = 0;
    // Takes the first two bytes of the payload as the id; memcpy does this whatever the payload's
    // alignment.
    memcpy(&id, payload, sizeof(id));
    // The limit itself passes: 64 has no row in kFields and changes nothing, while 65 ends the
    // process.
    QX_CHECK_AT(id <= kHighestChangeId, kQxSource, __LINE__);
    // An id without a row runs through the loop and leaves the cache untouched, so a change of a
    // setting not held here is no error.
    for (const tPrvField& field : kFields) {
        if (field.id == id) {
            prv_read(field, cache);
            break;
        }
    }
    return kqx_msg_not_handled;
}

int32_t Qxapps_Lib_SysSettingsGetHandle(const tQxAppsLibSysSettings* cache) {
    // A cache that is zeroed but not yet loaded has handle 0 and stops here.
    QX_CHECK_AT(prv_checked(cache)->handle > 0, kQxSource, __LINE__);
    return cache->handle;
}

// Setting value 0 gives a NUL, which would end a C string if written into one, so callers have to
// deal with it before adding it to text.
char Qxapps_Lib_SysSettingsGetGroupSeparatorChar(const tQxAppsLibSysSettings* cache) {
    return prv_separator(prv_checked(cache)->groupSeparator);
}

char Qxapps_Lib_SysSettingsGetDecimalSeparatorChar(const tQxAppsLibSysSettings* cache) {
    return prv_separator(prv_checked(cache)->decimalSeparator);
}

// The number in each getter's name is the setting id from kFields, not a position in the struct.
// Ids 29 and 40 are held without a getter, and the separators, 6 and 7, are offered only as
// characters.
uint32_t Qxapps_Lib_SysSettingsGetSetting2(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->measurementType;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting5(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->clockType; }
uint32_t Qxapps_Lib_SysSettingsGetSetting9(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->dateTimeFormat;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting10(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->firstDayOfWeek;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting12(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->backlight;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting14(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->bt_classic;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting15(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->wrist_flip;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting18(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->hrm; }
uint32_t Qxapps_Lib_SysSettingsGetSetting20(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->device_lock;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting21(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->glonass; }
uint32_t Qxapps_Lib_SysSettingsGetSetting22(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->airplane_mode;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting23(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->exerciseStatus;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting24(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->autoRun; }
uint32_t Qxapps_Lib_SysSettingsGetSetting26(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->runDetectFirstUse;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting28(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->runGps; }
uint32_t Qxapps_Lib_SysSettingsGetSetting30(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->vibeStrength;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting38(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->mode_btn_long_press;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting39(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->voice_assistant_dnd_enabled;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting41(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->microphone_enabled;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting43(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->dnd_enabled;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting44(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->exercise_dnd_enabled;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting47(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->exercise_shortcut;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting48(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->azm_nudge;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting49(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->va_tts; }
uint32_t Qxapps_Lib_SysSettingsGetSetting50(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->long_press;
}
// Id 51 is double_press and 52 is light_press, although the struct and the table list light_press
// first; the id in the table row decides.
uint32_t Qxapps_Lib_SysSettingsGetSetting51(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->double_press;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting52(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->light_press;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting59(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->active_voice_asst;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting60(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->abnormal_hr_alerts;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting61(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->abnormal_hr_alerts_low;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting62(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->abnormal_hr_alerts_high;
}
uint32_t Qxapps_Lib_SysSettingsGetSetting63(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->status_indicators;
}
// This member and backlight_delay are two bytes wide, hence the 16-bit results.
uint16_t Qxapps_Lib_SysSettingsGetSetting8(const tQxAppsLibSysSettings* cache) { return prv_checked(cache)->groupSize; }
uint16_t Qxapps_Lib_SysSettingsGetSetting13(const tQxAppsLibSysSettings* cache) {
    return prv_checked(cache)->backlight_delay;
}

// The array getters take sizeof on the member itself. Inside prv_copy the array has become a plain
// pointer, whose size would say nothing about the setting.
bool Qxapps_Lib_SysSettingsGetSetting17(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->notifications, sizeof(cache->notifications), out);
}
bool Qxapps_Lib_SysSettingsGetSetting46(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->va_status, sizeof(cache->va_status), out);
}
bool Qxapps_Lib_SysSettingsGetSetting58(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->halvon_asst_status, sizeof(cache->halvon_asst_status), out);
}
// This is the largest of the array settings, so a buffer of 40 bytes is enough for any of these
// getters.
bool Qxapps_Lib_SysSettingsGetSetting36(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->aod_enabled, sizeof(cache->aod_enabled), out);
}
bool Qxapps_Lib_SysSettingsGetSetting45(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->sleepmode_enabled, sizeof(cache->sleepmode_enabled), out);
}
bool Qxapps_Lib_SysSettingsGetSetting53(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->long_press_shortcut, sizeof(cache->long_press_shortcut), out);
}
// The four ck_ members have the same size, so a mix-up between them would pass every length check
// and only show as a wrong value.
bool Qxapps_Lib_SysSettingsGetSetting54(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->ck_top_left, sizeof(cache->ck_top_left), out);
}
bool Qxapps_Lib_SysSettingsGetSetting55(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->ck_top_right, sizeof(cache->ck_top_right), out);
}
bool Qxapps_Lib_SysSettingsGetSetting56(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->ck_bottom_left, sizeof(cache->ck_bottom_left), out);
}
bool Qxapps_Lib_SysSettingsGetSetting57(const tQxAppsLibSysSettings* cache, uint8_t* out) {
    prv_checked(cache);
    return prv_copy(cache->ck_bottom_right, sizeof(cache->ck_bottom_right), out);
}
