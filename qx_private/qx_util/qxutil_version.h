#pragma once
// The firmware version record and its text forms.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

struct tQxutilVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
};

// The built-in version, reported unless an override is set.
constexpr tQxutilVersion QXUTIL_VERSION_DEFAULT = {255, 2, 9999};
// The product code that leads the full version text.
constexpr uint8_t QXUTIL_VERSION_PRODUCT_CODE = 44;

// The override when set, else the default; a null record is fatal.
eQxStatus Qxutil_Version_Get(tQxutilVersion* out);
// Sets the override; null clears it.
eQxStatus Qxutil_Version_Set(const tQxutilVersion* version);
// "major.minor.patch"; true when the whole text fit into buf. A null buf is fatal.
bool Qxutil_Version_ToString(char* buf, size_t size);
// "44.major.minor.patch"; true when the whole text fit into buf. A null buf is fatal.
bool Qxutil_Version_ToStringFull(char* buf, size_t size);
