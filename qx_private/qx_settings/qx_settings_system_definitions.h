#pragma once
// The definition table of the system settings: size, kind, default and the check
// every value passes before it is stored or accepted from the store.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_SYSTEM_SETTING_COUNT = 64;
// Largest value of any setting (the always-on display record).
constexpr uint32_t QX_SYSTEM_SETTING_MAX_SIZE = 40;

struct tQxSystemSettingDef;
// True when the candidate value may be stored.
typedef bool (*tQxSystemSettingValidator)(const tQxSystemSettingDef* def, const void* value);

struct tQxSystemSettingDef {
    uint32_t id;
    uint16_t size_kind;  // size << 1, bit 0 set for a record setting
    tQxSystemSettingValidator validator;
    union tDefault {
        constexpr tDefault(uint64_t value) : number(value) {}
        constexpr tDefault(const void* bytes) : record(bytes) {}
        uint64_t number;     // number setting: its first `size` bytes, little-endian
        const void* record;  // record setting: `size` bytes
    } default_value;
    uint32_t min;  // number settings only
    uint32_t max;
};

// The row of a setting id; null for an unknown id.
const tQxSystemSettingDef* QxSystemSettings_FindDef(uint32_t id);
// The table in row order (the order of a reset's notifications).
const tQxSystemSettingDef* QxSystemSettings_DefTable(uint32_t* count);
inline uint16_t QxSystemSettings_DefSize(const tQxSystemSettingDef* def) { return def->size_kind >> 1; }
inline bool QxSystemSettings_DefIsRecord(const tQxSystemSettingDef* def) { return (def->size_kind & 1) != 0; }
// The default value's bytes (size of the row).
const void* QxSystemSettings_DefDefault(const tQxSystemSettingDef* def);
// True when the row has no validator or its validator accepts the value.
bool QxSystemSettings_DefAccepts(const tQxSystemSettingDef* def, const void* value);
