/*
 * Holds the fixed row of each system setting and judges candidate values against it. The storage
 * code finds a row by id, takes size and default from it, and passes values through
 * QxSystemSettings_DefAccepts both before a write and after a read from the store. Number rows
 * share one validator that applies the row's min and max, while record rows name their own
 * validator and point to their default bytes. Validators get no length, so the buffer must hold
 * the row's full size. The table is constant and is read without a lock.
 */
#include "qx_private/qx_settings/qx_settings_system_definitions.h"

#include <array>
#include <cstring>

#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_settings/qx_settings_system_definitions";
static constexpr uint32_t kAssertType = 6;

namespace {

// The index counts words, so index 5 means bytes 20 to 23. memcpy is needed because values arrive
// as plain byte buffers, such as a store record read from offset 4, with no promise of alignment.
uint32_t prv_u32(const void* value, uint32_t index) {
    uint32_t word = 0;
    memcpy(&word, static_cast<const uint8_t*>(value) + index * 4, sizeof(word));
    return word;
}

bool prv_uuid_is_zero(const void* uuid) {
    static const uint8_t kZero[16] = {};
    return memcmp(uuid, kZero, sizeof(kZero)) == 0;
}

// Range check shared by the number rows. The value is widened to 32 bits unsigned according to the
// row's size, and both limits are included: the backlight delay row (2 bytes, 5000 to 60000) takes
// 5000 and refuses 4999.
bool prv_val_primitive(const tQxSystemSettingDef* def, const void* value) {
    uint32_t number = 0;
    switch (QxSystemSettings_DefSize(def)) {
        case 1: number = *static_cast<const uint8_t*>(value); break;
        case 2: {
            uint16_t half = 0;
            memcpy(&half, value, sizeof(half));
            number = half;
            break;
        }
        case 4: number = prv_u32(value, 0); break;
        default:
            // A row of any other size cannot be compared with min and max, so the case is logged
            // and the value refused.
            ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&prv_val_primitive), kQxSource, __LINE__,
                       "_ValPrimitive", "false");
            return false;
    }
    return number >= def->min && number <= def->max;
}

// Only the second 16-bit half is checked, as a signed number; the first half passes with any
// content. The default's -480 is in range, while 841 is refused.
bool prv_val_time_zone(const tQxSystemSettingDef* def, const void* value) {
    int16_t offset = 0;
    memcpy(&offset, static_cast<const uint8_t*>(value) + 2, sizeof(offset));
    return offset >= -840 && offset <= 840;
}

// The locales the watch offers, language letters then country letters.
constexpr std::array<const char*, 21> kLocales = {"cscz", "dadk", "dede", "enus", "eses", "fifi", "frfr",
                                                  "idid", "itit", "jajp", "kokr", "nbno", "nlnl", "nono",
                                                  "plpl", "ptbr", "roro", "ruru", "svse", "zhcn", "zhtw"};

// Puts the first letter in the top byte, so "enus" gives 0x656E7573. Each char goes through
// uint8_t first, because a negative char would otherwise sign-extend and set the bits of the
// letters above it.
constexpr uint32_t prv_pack(const char* text) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint8_t>(text[3]);
}

// The match with kLocales is exact, so upper-case letters are refused, and so is a known language
// with a country that is not listed, such as "engb".
bool prv_val_locale(const tQxSystemSettingDef* def, const void* value) {
    const uint32_t code = prv_u32(value, 0);
    for (const char* locale : kLocales) {
        if (prv_pack(locale) == code) {
            return true;
        }
    }
    return false;
}

bool prv_val_notifications(const tQxSystemSettingDef* def, const void* value) {
    return prv_u32(value, 0) <= 1 && prv_u32(value, 1) <= 7;
}

// The all-zero default of the two clock face rows does not pass this check. It gets into the cache
// because the storage code fills defaults without validating them; a caller cannot store it with a
// Put.
bool prv_val_clock_face(const tQxSystemSettingDef* def, const void* value) { return !prv_uuid_is_zero(value); }

bool prv_in(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

// Words 3 and 4 must each lie in 1 to 5 and differ from one another, as 1 and 5 do in the default.
// To swap them, a caller has to write both in one record, since a step that makes them equal is
// refused.
bool prv_val_aod(const tQxSystemSettingDef* def, const void* value) {
    const uint32_t style = prv_u32(value, 1);
    const uint32_t first = prv_u32(value, 3);
    const uint32_t second = prv_u32(value, 4);
    return prv_u32(value, 0) <= 1 && (style == 0 || style == 4) && prv_u32(value, 2) <= 1 && prv_in(first, 1, 5) &&
           prv_in(second, 1, 5) && first != second && prv_u32(value, 5) <= 3 && prv_u32(value, 6) <= 1 &&
           prv_u32(value, 7) <= 86399 && prv_u32(value, 8) <= 86399 && prv_u32(value, 9) <= 1;
}

// The 3-byte snore setting uses this, so its length is the only thing checked when its record is
// read from the store.
bool prv_val_unchecked(const tQxSystemSettingDef* def, const void* value) { return true; }

// The words are checked one by one, with no order between words 3 and 4. The default has 82800
// before 25200, so code that uses the pair must not assume that it ascends.
bool prv_val_sleep_mode(const tQxSystemSettingDef* def, const void* value) {
    return prv_u32(value, 0) <= 1 && prv_u32(value, 1) <= 1 && prv_u32(value, 2) <= 1 && prv_u32(value, 3) <= 86399 &&
           prv_u32(value, 4) <= 86399;
}

bool prv_val_assistant_status(const tQxSystemSettingDef* def, const void* value) {
    return prv_u32(value, 0) <= 1 && prv_u32(value, 1) <= 1;
}

// Shortcut kinds whose UUID field is fixed: an application needs one, the
// exercise shortcut carries its exercise in the parameter instead.
constexpr uint32_t kShortcutKindExercise = 6;
constexpr uint32_t kShortcutKindApplication = 12;

// The 24 bytes are the kind word, 16 UUID bytes from offset 4 and the parameter word at offset 20.
bool prv_val_shortcut(const tQxSystemSettingDef* def, const void* value) {
    const uint32_t kind = prv_u32(value, 0);
    const bool zero_uuid = prv_uuid_is_zero(static_cast<const uint8_t*>(value) + 4);
    if (kind > 13 || prv_u32(value, 5) > 65535) {
        return false;
    }
    if (kind == kShortcutKindApplication && zero_uuid) {
        return false;
    }
    // Kind 6 passes only with a zero UUID; the other kinds still possible here pass whatever the
    // UUID is. Kind 1 with a zero UUID, the default of the top left shortcut, is therefore
    // accepted.
    return kind != kShortcutKindExercise || zero_uuid;
}

// Record defaults, as the fields' little-endian bytes.
const int16_t kDefTimeZone[2] = {0, -480};
const uint32_t kDefLocale = prv_pack("enus");
const uint32_t kDefNotifications[2] = {1, 3};
// Shared by rows of different size: the clock faces copy 16 bytes, the long press shortcut all 24.
// A larger row must not point here unless the array grows, as nothing checks its length.
const uint8_t kDefZero[24] = {};
const uint32_t kDefAod[10] = {0, 0, 1, 1, 5, 3, 0, 82800, 25200, 1};
const uint8_t kDefSnore[3] = {0, 1, 2};
const uint32_t kDefSleepMode[5] = {0, 1, 0, 82800, 25200};
// Default of both assistant status rows, so a change here affects the two settings alike.
const uint32_t kDefAssistantStatus[2] = {1, 0};
const uint32_t kDefShortcut1[6] = {1, 0, 0, 0, 0, 0};
const uint32_t kDefShortcut2[6] = {2, 0, 0, 0, 0, 0};
const uint32_t kDefShortcut3[6] = {3, 0, 0, 0, 0, 0};
const uint32_t kDefShortcut4[6] = {4, 0, 0, 0, 0, 0};

// The uint64_t parameter makes the union pick its number constructor. Shifting the size leaves bit
// 0 clear: size 2 is kept as 4.
constexpr tQxSystemSettingDef prv_number(uint32_t id, uint16_t size, uint64_t value, uint32_t min, uint32_t max) {
    return {id, static_cast<uint16_t>(size << 1), prv_val_primitive, value, min, max};
}

// Size 40 becomes 81, with bit 0 marking a record. The row keeps only the pointer, so the default
// bytes need static lifetime and at least the given size. min and max stay 0 because no record
// validator reads them.
constexpr tQxSystemSettingDef prv_record(uint32_t id, uint16_t size, tQxSystemSettingValidator validator,
                                         const void* value) {
    return {id, static_cast<uint16_t>((size << 1) | 1), validator, value, 0, 0};
}

// Row order is the order in which a reset announces the settings.
const tQxSystemSettingDef kDefs[QX_SYSTEM_SETTING_COUNT] = {
    prv_record(kqx_system_setting_time_zone, 4, prv_val_time_zone, kDefTimeZone),
    prv_record(kqx_system_setting_locale, 4, prv_val_locale, &kDefLocale),
    prv_number(kqx_system_setting_measurementType, 4, 0, 0, 1),
    prv_number(kqx_system_setting_weightUnits, 4, 0, 0, 2),
    prv_number(kqx_system_setting_volumeUnits, 4, 0, 0, 1),
    prv_number(kqx_system_setting_clockType, 4, 0, 0, 1),
    prv_number(kqx_system_setting_decimalSeparator, 4, 4, 0, 4),
    prv_number(kqx_system_setting_groupSeparator, 4, 3, 0, 4),
    prv_number(kqx_system_setting_groupSize, 2, 3, 0, 9),
    prv_number(kqx_system_setting_dateTimeFormat, 4, 0, 0, 1),
    prv_number(kqx_system_setting_firstDayOfWeek, 4, 0, 0, 1),
    prv_number(kqx_system_setting_vibe, 4, 1, 0, 1),
    prv_number(kqx_system_setting_vibeStrength, 4, 0, 0, 1),
    prv_number(kqx_system_setting_backlight, 4, 2, 0, 3),
    prv_number(kqx_system_setting_backlight_delay, 2, 8000, 5000, 60000),
    prv_number(kqx_system_setting_bt_classic, 4, 0, 0, 2),
    prv_number(kqx_system_setting_wrist_flip, 4, 1, 0, 1),
    prv_number(kqx_system_setting_chatter, 4, 1, 0, 1),
    prv_record(kqx_system_setting_notifications, 8, prv_val_notifications, kDefNotifications),
    prv_number(kqx_system_setting_hrm, 4, 2, 0, 3),
    prv_number(kqx_system_setting_33, 4, 0, 0, 1),
    prv_number(kqx_system_setting_payments, 4, 0, 0, 1),
    prv_number(kqx_system_setting_device_lock, 4, 0, 0, 2),
    prv_number(kqx_system_setting_glonass, 4, 1, 0, 1),
    prv_number(kqx_system_setting_airplane_mode, 4, 0, 0, 1),
    prv_number(kqx_system_setting_exerciseStatus, 4, 0, 0, 1),
    prv_number(kqx_system_setting_relaxStatus, 4, 0, 0, 1),
    prv_number(kqx_system_setting_autoRun, 4, 1, 0, 1),
    prv_number(kqx_system_setting_runTile, 4, 1, 0, 1),
    prv_number(kqx_system_setting_runDetectFirstUse, 4, 1, 0, 1),
    prv_number(kqx_system_setting_musicTrackTimer, 4, 0, 0, 1),
    prv_number(kqx_system_setting_runGps, 4, 1, 0, 1),
    prv_number(kqx_system_setting_disableLiveData, 4, 0, 0, 1),
    prv_number(kqx_system_setting_isDeveloper, 4, 0, 0, 1),
    prv_record(kqx_system_setting_user_selected_clockface, 16, prv_val_clock_face, kDefZero),
    prv_record(kqx_system_setting_active_clockface, 16, prv_val_clock_face, kDefZero),
    prv_record(kqx_system_setting_aod_enabled, 40, prv_val_aod, kDefAod),
    prv_number(kqx_system_setting_aod_app_available, 4, 0, 0, 1),
    prv_number(kqx_system_setting_mode_btn_long_press, 4, 0, 0, 11),
    prv_number(kqx_system_setting_dnd_enabled, 4, 0, 0, 1),
    prv_number(kqx_system_setting_exercise_dnd_enabled, 4, 1, 0, 1),
    prv_number(kqx_system_setting_voice_assistant_dnd_enabled, 4, 0, 0, 1),
    prv_number(kqx_system_setting_voice_reply, 4, 2, 0, 2),
    prv_number(kqx_system_setting_microphone_enabled, 4, 1, 0, 1),
    prv_record(kqx_system_setting_snore_detect, 3, prv_val_unchecked, kDefSnore),
    prv_record(kqx_system_setting_sleepmode_enabled, 20, prv_val_sleep_mode, kDefSleepMode),
    prv_record(kqx_system_setting_va_status, 8, prv_val_assistant_status, kDefAssistantStatus),
    prv_number(kqx_system_setting_exercise_shortcut, 4, 0, 0, 65535),
    prv_number(kqx_system_setting_azm_nudge, 4, 1, 0, 1),
    prv_number(kqx_system_setting_va_tts, 4, 1, 0, 1),
    prv_number(kqx_system_setting_long_press, 4, 1, 0, 1),
    prv_number(kqx_system_setting_double_press, 4, 1, 0, 1),
    prv_number(kqx_system_setting_light_press, 4, 1, 0, 1),
    prv_record(kqx_system_setting_long_press_shortcut, 24, prv_val_shortcut, kDefZero),
    prv_record(kqx_system_setting_ck_top_left, 24, prv_val_shortcut, kDefShortcut1),
    prv_record(kqx_system_setting_ck_top_right, 24, prv_val_shortcut, kDefShortcut2),
    prv_record(kqx_system_setting_ck_bottom_left, 24, prv_val_shortcut, kDefShortcut3),
    prv_record(kqx_system_setting_ck_bottom_right, 24, prv_val_shortcut, kDefShortcut4),
    prv_record(kqx_system_setting_halvon_asst_status, 8, prv_val_assistant_status, kDefAssistantStatus),
    prv_number(kqx_system_setting_active_voice_asst, 4, 0, 0, 2),
    prv_number(kqx_system_setting_abnormal_hr_alerts, 4, 1, 0, 1),
    prv_number(kqx_system_setting_abnormal_hr_alerts_low, 4, 1, 0, 1),
    prv_number(kqx_system_setting_abnormal_hr_alerts_high, 4, 1, 0, 1),
    prv_number(kqx_system_setting_status_indicators, 4, 1, 0, 1),
};

}  // namespace

// Searches by id because rows do not stand in id order: id 30 follows id 11, so using the id as an
// index would pick the wrong row.
const tQxSystemSettingDef* QxSystemSettings_FindDef(uint32_t id) {
    for (const tQxSystemSettingDef& def : kDefs) {
        if (def.id == id) {
            return &def;
        }
    }
    return nullptr;
}

const tQxSystemSettingDef* QxSystemSettings_DefTable(uint32_t* count) {
    if (count != nullptr) {
        *count = QX_SYSTEM_SETTING_COUNT;
    }
    return kDefs;
}

// For a number the result points at the 64-bit default inside the row, of which callers copy the
// first size bytes. This relies on little-endian order: 8000 is 0x1F40, so a 2-byte copy takes 40
// 1F.
const void* QxSystemSettings_DefDefault(const tQxSystemSettingDef* def) {
    return QxSystemSettings_DefIsRecord(def) ? def->default_value.record : &def->default_value.number;
}

bool QxSystemSettings_DefAccepts(const tQxSystemSettingDef* def, const void* value) {
    return def->validator == nullptr || def->validator(def, value);
}
