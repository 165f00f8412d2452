#pragma once
// The JavaScript interface version of this runtime and its text form.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_JSAPI_VERSION_TAG_SIZE = 16;
constexpr uint32_t QX_JSAPI_VERSION_TEXT_SIZE = 32;

struct tQxJsApiVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
    char tag[QX_JSAPI_VERSION_TAG_SIZE];  // empty for a release
};

// The runtime's current version record (8.2.0).
const tQxJsApiVersion* Qx_JsAPI_Version_GetCurrent();
// "major.minor.patch", then "-" and the tag when there is one.
void Qx_JsAPI_Version_ToString(const tQxJsApiVersion* version, char* buffer, uint32_t size);
