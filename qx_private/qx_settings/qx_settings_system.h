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
