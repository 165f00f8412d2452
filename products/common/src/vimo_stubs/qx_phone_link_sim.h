#pragma once
// The link to the paired phone. The desktop has no phone: deep links are
// taken as sent and there is never a Bluetooth LE connection.
#include <cstdint>

// 0 (sent) on the desktop; the phone link's own codes otherwise (-10003,
// -10000, ...).
int32_t Qx_PhoneLink_SendDeepLink(const char* link);
// Opens one of three fixed deep links on the phone (2: the weather app's
// permissions page): 0 when asked (at once on the desktop), 1 for an index above 2.
int32_t Qx_PhoneLink_OpenDeepLink(uint32_t index);
// Writes 0 and returns false on the desktop.
bool Qx_PhoneLink_HasActiveLeConnection(uint64_t* connection);
// The deep links sent so far and the last of them (tests and the console).
uint32_t Qx_PhoneLink_SentCount();
const char* Qx_PhoneLink_LastDeepLink();
void Qx_PhoneLink_ResetRecord();
