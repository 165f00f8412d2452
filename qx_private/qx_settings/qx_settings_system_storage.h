#pragma once
// The store side of the system settings: the store-112 handle and the write into
// cache and store under the lock the caller holds.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_settings/qx_settings_system_definitions.h"

// Cache area: the 64 slots need 696 bytes after the reserved offsets 0 and 1.
constexpr uint32_t QX_SETTINGS_CACHE_SIZE = 698;
constexpr uint16_t QX_SETTINGS_CACHE_FIRST_OFFSET = 2;

// Opens store 112 (a failure ends the process) and keeps the handle.
void QxSystemSettings_StoreOpen();
void QxSystemSettings_StoreClose();
// Validates, then writes stamp and value into cache and store. 0; 1 refused; 16
// store not open; 2 no cache room; 833 same value and stamp (nothing written) or
// same value with a new stamp; else the store's error, the cache keeping its old
// value.
eQxStatus QxSystemSettings_StoreWrite(const tQxSystemSettingDef* def, const void* src, uint32_t stamp);
// Bytes of the cache area in use (next-free offset).
uint32_t QxSystemSettings_CacheUsed();
