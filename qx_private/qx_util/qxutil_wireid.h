#pragma once
// The device's 48-bit wire id.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr size_t QXUTIL_WIREID_SIZE = 6;
// 12 hex digits and a terminator.
constexpr size_t QXUTIL_WIREID_HEX_SIZE = 13;

// The 6 bytes of the wire id, most significant first; a null buf or a length
// below 6 is fatal.
eQxStatus Qxutil_WireId_Get(uint8_t* buf, size_t length);
// The wire id as 12 upper-case hex digits and a NUL; a null buf or a length below
// 13 is fatal. True when the text was written.
bool Qxutil_WireId_ToHex(char* buf, size_t length);
