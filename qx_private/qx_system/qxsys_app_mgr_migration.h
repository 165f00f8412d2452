#pragma once
// Converts one application's display names from the older layout of the
// installed-application table (fixed 32-byte name slots for eleven built-in
// locales, version 0) to the locale list and packed entries of version 1. The
// properties it rewrites are backed up in store 122 while it works, so an
// interrupted conversion starts again from the values it found.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t kqx_kv_store_appmgr_v0 = 122;
constexpr uint32_t QXSYS_APPMGR_V0_SLOT_COUNT = 11;
constexpr uint32_t QXSYS_APPMGR_V0_NAME_SLOT = 32;     // bytes of one name slot
constexpr uint32_t QXSYS_APPMGR_V0_NAMES_PER_KEY = 4;  // slots of properties 15, 16 and 17
constexpr uint32_t QXSYS_APPMGR_V0_NAME_KEY_SIZE = 128;
constexpr uint16_t QXSYS_APPMGR_V0_FIRST_NAME_PROPERTY = 15;

// One row of the version-0 locale slot table.
struct tQxAppmgrLocaleSlot {
    const char* text;  // five characters: "en_us"
    uint32_t code;     // packed, first letter in the top byte
};

// The slot table in slot order.
const tQxAppmgrLocaleSlot* Qxsys_Appmgr_LocaleSlots(uint32_t* count);
// The slot of a locale code: the first full match, else the last slot of its
// language, else 0.
uint32_t Qxsys_Appmgr_LocaleSlot(uint32_t locale);
// Migrates the index when its display names are not in version 1; 0 or 768 are success.
eQxStatus Qxsys_Appmgr_MigrateDisplayNames(uint32_t index);
// Copies properties 14 to 17 of the index from store 114 into store, or back.
eQxStatus Qxsys_Appmgr_BackupNameKeys(uint32_t store, uint32_t index);
eQxStatus Qxsys_Appmgr_RestoreNameKeys(uint32_t store, uint32_t index);
