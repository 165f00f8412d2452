#pragma once
// The settings the voice feature depends on, answered on the desktop.
#include <cstdint>

// Copies "America/New_York", terminated within the buffer; size 0 is fatal.
bool Qx_VoiceDepSettings_GetTimeZone(char* buffer, uint32_t buf_size);
// True when speech output (system setting 49) is not on.
bool Qx_Voice_IsTtsDisabled();
// Writes the four default values of the voice feature.
void Qx_VoiceDepSettings_GetDefaults(uint32_t out[4]);
const char* Qx_VoiceDepSettings_PhoneOsName(uint32_t id);
