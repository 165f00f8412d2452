/*
 * Serves system settings by id, both to the settings manager's provider table and to typed
 * callers, and converts between the settings store and an older 104-byte packed record. Sizes come
 * from the setting definitions, and values pass through the shared get and put calls of the store.
 * The bit tables below drive import and export alike, so one row fixes where a setting sits in
 * both directions. Initialising the provider opens the store first and then migrates a leftover
 * record into it.
 */
#include "qx_private/qx_settings/qx_settings_system.h"

#include <cctype>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "qx_private/qx_settings/qx_settings_system_definitions.h"
#include "qx_private/qx_settings/qx_settings_system_storage.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_settings/qx_settings_system";
static constexpr uint32_t kAssertType = 6;

// ---- The system provider ----

eQxStatus QxSystemSettings_ProviderInit() {
    QxSystemSettings_StoreOpen();
    // Comes after the store is opened because the import writes settings into it.
    QxSystemSettings_MigrateLegacyRecord();
    return kqx_ok;
}

void QxSystemSettings_ProviderDeinit() { QxSystemSettings_StoreClose(); }

eQxStatus QxSystemSettings_ProviderGet(uint16_t id, void* dst, uint16_t size, uint16_t* length) {
    const tQxSystemSettingDef* def = QxSystemSettings_FindDef(id);
    eQxStatus rc = kqx_invalid_param;
    // The size must match the definition exactly: asking for 2 bytes of a 4-byte setting gives
    // kqx_invalid_param and a length of 0, without a read. An unknown id ends the same way.
    if (def != nullptr && size == QxSystemSettings_DefSize(def)) {
        rc = QxSystemSettings_Get(id, dst, size);
    }
    if (length != nullptr) {
        *length = rc == kqx_ok ? size : 0;
    }
    return rc;
}

eQxStatus QxSystemSettings_ProviderSet(uint16_t id, const void* src, uint16_t size) {
    return QxSystemSettings_Put(id, src, size);
}

// ---- Typed accessors ----

uint32_t QxSystemSettings_Get_Primitive(uint32_t id) {
    const tQxSystemSettingDef* def = QxSystemSettings_FindDef(id);
    const uint16_t size = def != nullptr ? QxSystemSettings_DefSize(def) : 0;
    // An unknown id has size 0 here, so it is turned away together with settings that do not fit a
    // 32-bit value, such as a 16-byte clockface.
    if (size != 1 && size != 2 && size != 4) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&QxSystemSettings_Get_Primitive), kQxSource, __LINE__,
                   "QxSystemSettings_Get_Primitive", "false");
        return 0xFFFFFFFFu;
    }
    uint8_t bytes[4] = {};
    if (QxSystemSettings_Get(id, bytes, size) != kqx_ok) {
        ASSERT_Log(kAssertType, reinterpret_cast<uintptr_t>(&QxSystemSettings_Get_Primitive), kQxSource, __LINE__,
                   "QxSystemSettings_Get_Primitive", "status == kqx_ok");
        return 0xFFFFFFFFu;
    }
    uint32_t value = 0;
    // The upper bytes stay zero and no sign is extended: a two-byte setting holding -1 comes back
    // as 0x0000FFFF.
    memcpy(&value, bytes, size);  // little-endian: the narrower value widened
    return value;
}

eQxStatus QxSystemSettings_Set_Primitive(uint32_t id, uint32_t value) {
    const tQxSystemSettingDef* def = QxSystemSettings_FindDef(id);
    const uint16_t size = def != nullptr ? QxSystemSettings_DefSize(def) : 0;
    if (size != 1 && size != 2 && size != 4) {
        return kqx_invalid_param;
    }
    // Only the low bytes are stored on a little-endian machine: 0x1234 written to a one-byte
    // setting stores 0x34. Unlike the getter, a bad id or size is reported by status alone, with
    // no assertion.
    return QxSystemSettings_Put(id, &value, size);
}

uint32_t QxSystemSettings_GetSize(uint32_t id) {
    const tQxSystemSettingDef* def = QxSystemSettings_FindDef(id);
    // 0 stands for an unknown id.
    return def != nullptr ? QxSystemSettings_DefSize(def) : 0;
}

eQxStatus QxSystemSettings_GetWithLength(uint32_t id, void* dst, uint32_t size, uint32_t* length) {
    const eQxStatus rc = QxSystemSettings_Get(id, dst, size);
    // The length reported is the setting's defined size, not the size the caller passed, and it is
    // 0 after a failed read.
    if (length != nullptr) {
        *length = rc == kqx_ok ? QxSystemSettings_GetSize(id) : 0;
    }
    return rc;
}

static bool prv_reads_one(uint32_t id) {
    uint32_t value = 0;
    // A failed read counts as false, and so does any stored value other than 1.
    return QxSystemSettings_Get(id, &value, sizeof(value)) == kqx_ok && value == 1;
}

bool QxSystemSettings_IsLiveDataDisabled() { return prv_reads_one(kqx_system_setting_disableLiveData); }

bool QxSystemSettings_IsDeveloper() { return prv_reads_one(kqx_system_setting_isDeveloper); }

eQxStatus QxSystemSettings_LocaleToText(uint32_t code, char* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    // The code packs four letters, highest byte first: 0x656E7573 gives "en_US". out needs room
    // for six characters, including the terminator. The casts to uint8_t keep toupper from getting
    // a negative argument.
    out[0] = static_cast<char>(code >> 24);
    out[1] = static_cast<char>(code >> 16);
    out[2] = '_';
    out[3] = static_cast<char>(toupper(static_cast<uint8_t>(code >> 8)));
    out[4] = static_cast<char>(toupper(static_cast<uint8_t>(code)));
    out[5] = '\0';
    return kqx_ok;
}

eQxStatus QxSystemSettings_LocaleFromText(const char* text, uint32_t* code) {
    // The reverse of QxSystemSettings_LocaleToText: "en_US" gives 0x656E7573. The third character
    // is skipped without a look, and the text must have at least five characters. Only the last
    // two are lowercased, so "EN_US" gives 0x454E7573.
    if (text == nullptr || code == nullptr) {
        return kqx_invalid_param;
    }
    *code = (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
            (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
            (static_cast<uint32_t>(static_cast<uint8_t>(tolower(static_cast<uint8_t>(text[3])))) << 8) |
            static_cast<uint8_t>(tolower(static_cast<uint8_t>(text[4])));
    return kqx_ok;
}

// ---- The legacy settings record ----

namespace {

// Field offsets of the 104-byte record.
constexpr uint32_t kLegacyBitsA = 0;
constexpr uint32_t kLegacyStampVibe = 26;
constexpr uint32_t kLegacyStampBacklight = 30;
constexpr uint32_t kLegacyStampBtClassic = 34;
constexpr uint32_t kLegacyStampWristFlip = 38;
constexpr uint32_t kLegacyStampChatter = 42;
constexpr uint32_t kLegacyBacklightDelay = 46;
constexpr uint32_t kLegacyTimeZone = 48;
constexpr uint32_t kLegacyBitsB = 52;
constexpr uint32_t kLegacyLocale = 54;
constexpr uint32_t kLegacyBitsC = 59;
constexpr uint32_t kLegacyStampNotifications = 60;
constexpr uint32_t kLegacyStampPayments = 64;
constexpr uint32_t kLegacyUserClockface = 68;
constexpr uint32_t kLegacyStampUserClockface = 84;
// The 16 bytes from here end at 104, the end of the record. The export fills them, but the import
// does not read them back.
constexpr uint32_t kLegacyActiveClockface = 88;
// The text fills bytes 54 to 58 with no terminator, since byte 59 already holds kLegacyBitsC.
constexpr uint32_t kLegacyLocaleChars = 5;

// A setting held in a bit field of the record: its id, its field, first bit and width.
struct tPrvLegacyBits {
    uint32_t id;
    uint32_t field;  // kLegacyBitsA, kLegacyBitsB or kLegacyBitsC
    uint8_t shift;
    uint8_t width;
    // 0 can mean "no stamp" because offset 0 belongs to kLegacyBitsA.
    uint32_t stamp;  // offset of its stamp, 0 for a plain write
};

// Import order: the stamped group, then (after the delay and the time zone) the
// number format group, then the rest.
constexpr tPrvLegacyBits kLegacyStamped[] = {
    {kqx_system_setting_vibe, kLegacyBitsA, 0, 1, kLegacyStampVibe},
    {kqx_system_setting_backlight, kLegacyBitsA, 1, 3, kLegacyStampBacklight},
    {kqx_system_setting_bt_classic, kLegacyBitsA, 4, 2, kLegacyStampBtClassic},
    {kqx_system_setting_wrist_flip, kLegacyBitsA, 6, 1, kLegacyStampWristFlip},
    {kqx_system_setting_chatter, kLegacyBitsA, 7, 1, kLegacyStampChatter},
};
// The eight kLegacyBitsB rows cover all 16 bits of that field. kLegacyBitsC is shared with
// kLegacyRest and with the notifications bit, bit 0, which is handled on its own.
constexpr tPrvLegacyBits kLegacyFormat[] = {
    {kqx_system_setting_measurementType, kLegacyBitsB, 0, 1, 0},
    {kqx_system_setting_clockType, kLegacyBitsB, 1, 1, 0},
    {kqx_system_setting_decimalSeparator, kLegacyBitsB, 2, 3, 0},
    {kqx_system_setting_groupSize, kLegacyBitsB, 5, 2, 0},
    {kqx_system_setting_groupSeparator, kLegacyBitsB, 7, 3, 0},
    {kqx_system_setting_dateTimeFormat, kLegacyBitsB, 10, 2, 0},
    {kqx_system_setting_weightUnits, kLegacyBitsB, 12, 2, 0},
    {kqx_system_setting_volumeUnits, kLegacyBitsB, 14, 2, 0},
    {kqx_system_setting_disableLiveData, kLegacyBitsC, 3, 1, 0},
    {kqx_system_setting_isDeveloper, kLegacyBitsC, 4, 1, 0},
};
constexpr tPrvLegacyBits kLegacyRest[] = {
    {kqx_system_setting_firstDayOfWeek, kLegacyBitsC, 1, 1, 0},
    {kqx_system_setting_payments, kLegacyBitsC, 2, 1, kLegacyStampPayments},
};

uint32_t prv_read_le(const uint8_t* record, uint32_t offset, uint32_t bytes) {
    uint32_t value = 0;
    // Copied byte by byte because fields such as the stamp at offset 26 are not aligned. bytes may
    // be at most 4, and a shorter field is widened with zeros.
    memcpy(&value, record + offset, bytes);
    return value;
}

void prv_write_le(uint8_t* record, uint32_t offset, uint32_t value, uint32_t bytes) {
    memcpy(record + offset, &value, bytes);
}

// kLegacyBitsC is a single byte right before the notifications stamp at 60, so a two-byte access
// would run into that stamp.
uint32_t prv_field_bytes(uint32_t field) { return field == kLegacyBitsC ? 1 : 2; }

// A write of the import; false when it failed (a conditional write that was not
// newer counts as done).
bool prv_import_write(uint32_t id, const void* value, uint32_t size, const uint8_t* record, uint32_t stamp_offset) {
    // Without a stamp the value replaces whatever the store holds. With one, the store decides by
    // comparing stamps.
    if (stamp_offset == 0) {
        return QxSystemSettings_Put(id, value, size) == kqx_ok;
    }
    const eQxStatus rc = QxSystemSettings_PutIfNewer(id, value, size, prv_read_le(record, stamp_offset, 4));
    return rc == kqx_ok || rc == kqx_settings_not_newer;
}

bool prv_import_bits(const tPrvLegacyBits& row, const uint8_t* record) {
    const uint32_t bits = prv_read_le(record, row.field, prv_field_bytes(row.field));
    // Shifts the field down and keeps width bits: for backlight (shift 1, width 3) a field of
    // 0x000B gives 5. The write then takes as many low bytes of value as the setting's definition
    // says.
    const uint32_t value = (bits >> row.shift) & ((1u << row.width) - 1);
    return prv_import_write(row.id, &value, QxSystemSettings_GetSize(row.id), record, row.stamp);
}

// Reads a setting into a bit field of the record (its low bits) and, for stamped
// ones, its stamp; false when the read failed.
bool prv_export_bits(const tPrvLegacyBits& row, uint8_t* record) {
    uint32_t value = 0;
    uint32_t stamp = 0;
    if (QxSystemSettings_GetWithStamp(row.id, &value, QxSystemSettings_GetSize(row.id), &stamp) != kqx_ok) {
        return false;
    }
    const uint32_t bytes = prv_field_bytes(row.field);
    const uint32_t mask = ((1u << row.width) - 1) << row.shift;
    // Replaces only this row's bits and keeps its neighbours. For backlight the mask is 0x0E, so a
    // field of 0x00F1 and a value of 5 give 0x00FB. A value too wide for the field is cut off by
    // the mask.
    const uint32_t bits = (prv_read_le(record, row.field, bytes) & ~mask) | ((value << row.shift) & mask);
    prv_write_le(record, row.field, bits, bytes);
    if (row.stamp != 0) {
        prv_write_le(record, row.stamp, stamp, 4);
    }
    return true;
}

}  // namespace

eQxStatus QxSystemSettings_ImportLegacyRecord(const uint8_t* record) {
    bool all = true;
    for (const tPrvLegacyBits& row : kLegacyStamped) {
        // The call stands before "&& all" so that it still runs after an earlier failure. The
        // other order would stop importing at the first setting that fails.
        all = prv_import_bits(row, record) && all;
    }
    const uint16_t delay = static_cast<uint16_t>(prv_read_le(record, kLegacyBacklightDelay, 2));
    all = prv_import_write(kqx_system_setting_backlight_delay, &delay, sizeof(delay), record, 0) && all;
    all = prv_import_write(kqx_system_setting_time_zone, record + kLegacyTimeZone, 4, record, 0) && all;
    for (const tPrvLegacyBits& row : kLegacyFormat) {
        all = prv_import_bits(row, record) && all;
    }
    // The setting is two words but the record holds just one bit of it, so the second word is
    // written as zero.
    const uint32_t notifications[2] = {record[kLegacyBitsC] & 1u, 0};
    all = prv_import_write(kqx_system_setting_notifications, notifications, sizeof(notifications), record,
                           kLegacyStampNotifications) &&
          all;
    for (const tPrvLegacyBits& row : kLegacyRest) {
        all = prv_import_bits(row, record) && all;
    }
    // The locale is imported only if everything before it succeeded. The clockface below is tried
    // either way.
    if (all) {
        char text[kLegacyLocaleChars + 1] = {};
        // The extra zeroed byte in text terminates the five copied characters.
        memcpy(text, record + kLegacyLocale, kLegacyLocaleChars);
        uint32_t code = 0;
        QxSystemSettings_LocaleFromText(text, &code);
        all = prv_import_write(kqx_system_setting_locale, &code, sizeof(code), record, 0);
    }
    all = prv_import_write(kqx_system_setting_user_selected_clockface, record + kLegacyUserClockface, 16, record,
                           kLegacyStampUserClockface) &&
          all;
    return all ? kqx_ok : kqx_error;
}

eQxStatus QxSystemSettings_ExportLegacyRecord(uint8_t* record) {
    bool all = true;
    for (const tPrvLegacyBits& row : kLegacyStamped) {
        // Updates the caller's record in place. A setting that cannot be read leaves its bits as
        // they were, the rest are still exported, and the result becomes kqx_error.
        all = prv_export_bits(row, record) && all;
    }
    for (const tPrvLegacyBits& row : kLegacyFormat) {
        all = prv_export_bits(row, record) && all;
    }
    for (const tPrvLegacyBits& row : kLegacyRest) {
        all = prv_export_bits(row, record) && all;
    }
    all = QxSystemSettings_Get(kqx_system_setting_backlight_delay, record + kLegacyBacklightDelay, 2) == kqx_ok && all;
    all = QxSystemSettings_Get(kqx_system_setting_time_zone, record + kLegacyTimeZone, 4) == kqx_ok && all;
    uint32_t notifications[2] = {};
    uint32_t stamp = 0;
    if (QxSystemSettings_GetWithStamp(kqx_system_setting_notifications, notifications, sizeof(notifications), &stamp) ==
        kqx_ok) {
        // Keeps the other bits of the byte, which the loops above have already filled in, and
        // drops the second notifications word.
        record[kLegacyBitsC] = static_cast<uint8_t>((record[kLegacyBitsC] & ~1u) | (notifications[0] & 1u));
        prv_write_le(record, kLegacyStampNotifications, stamp, 4);
    } else {
        all = false;
    }
    if (QxSystemSettings_GetWithStamp(kqx_system_setting_user_selected_clockface, record + kLegacyUserClockface, 16,
                                      &stamp) == kqx_ok) {
        prv_write_le(record, kLegacyStampUserClockface, stamp, 4);
    } else {
        all = false;
    }
    all =
        QxSystemSettings_Get(kqx_system_setting_active_clockface, record + kLegacyActiveClockface, 16) == kqx_ok && all;
    // A locale that cannot be read leaves the text as it was.
    uint32_t code = 0;
    // This read does not touch all, so a missing locale does not turn the result into an error.
    if (QxSystemSettings_Get(kqx_system_setting_locale, &code, sizeof(code)) == kqx_ok) {
        char text[kLegacyLocaleChars + 1];
        QxSystemSettings_LocaleToText(code, text);
        // Copies the five characters without the terminator, which would land on byte 59 and wipe
        // the bits already stored there.
        memcpy(record + kLegacyLocale, text, kLegacyLocaleChars);
    }
    return all ? kqx_ok : kqx_error;
}

eQxStatus QxSystemSettings_ConvertLegacyRecord(uint8_t* record, uint32_t direction) {
    // Only 1 exports; every other value, 0 included, imports and so writes to the settings store.
    return direction == 1 ? QxSystemSettings_ExportLegacyRecord(record) : QxSystemSettings_ImportLegacyRecord(record);
}

void QxSystemSettings_MigrateLegacyRecord() {
    tQxHandle kv = 0;
    // If the key-value store cannot be opened, nothing is read or deleted, and the record stays
    // for the next provider init.
    if (Qx_Kv_Open(kqx_kv_store_system, &kv) != kqx_ok) {
        return;
    }
    uint8_t record[QX_LEGACY_SETTINGS_RECORD_SIZE] = {};
    uint16_t length = 0;
    // Only a record of exactly the full size is imported. A shorter one is skipped, yet still
    // deleted below, and after that later inits find nothing to import.
    if (Qx_Kv_Read(kv, kqx_kv_key_legacy_settings, sizeof(record), &length, record) == kqx_ok &&
        length == sizeof(record)) {
        QxSystemSettings_ImportLegacyRecord(record);
    }
    // Deleted whatever happened, so a record that fails part-way is never retried.
    Qx_Kv_Delete(kv, kqx_kv_key_legacy_settings);
    Qx_Kv_Close(kv);
}
