#pragma once
// Fixed answers of platform features the desktop does not have.
#include <cstdint>

// The device's 48-bit wire id as read from its hardware source; the desktop has
// none and answers 0.
uint64_t Qx_Platform_GetWireId();
