#pragma once
// The public user configuration (read-only views of a few system settings) and
// device identity.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Each reads its setting into buffer (size must be the setting's); length
// (optional) gets the size on success, 0 on failure.
eQxStatus Qxpub_UserConfig_DistanceUnitGet(void* buffer, uint32_t size, uint32_t* length);
eQxStatus Qxpub_UserConfig_ClockTypeGet(void* buffer, uint32_t size, uint32_t* length);
eQxStatus Qxpub_UserConfig_GroupSizeGet(void* buffer, uint32_t size, uint32_t* length);
eQxStatus Qxpub_UserConfig_DateTimeFormatGet(void* buffer, uint32_t size, uint32_t* length);
eQxStatus Qxpub_UserConfig_FirstDayOfWeekGet(void* buffer, uint32_t size, uint32_t* length);
// The separator character (0 for none); 1 when an output is null; length 1.
eQxStatus Qxpub_UserConfig_DecimalSeparatorGet(char* out, uint32_t ignored, uint32_t* length);
eQxStatus Qxpub_UserConfig_GroupSeparatorGet(char* out, uint32_t ignored, uint32_t* length);
// Only locale, units, clock type, first day, vibration, airplane mode and developer
// are readable; any other id gives 6.
eQxStatus Qxpub_UserConfig_Get(uint32_t id, void* buffer, uint32_t size, uint32_t* length);
eQxStatus Qxpub_UserConfig_NotImplemented();
eQxStatus Qxpub_Device_NotImplemented();

// Product code 44 and the firmware version; any output may be null, 1 when all are.
eQxStatus Qxpub_Version_GetFirmware(uint8_t* product, uint16_t* major, uint16_t* minor, uint16_t* patch);
// The 48-bit wire id in 6 bytes, most significant first; 1 when length is below 6.
eQxStatus Qxpub_Device_GetWireId(uint8_t* buffer, uint32_t length);
