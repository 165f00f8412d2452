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
// "*" is the current version; otherwise "major.minor.patch", optionally "-tag"
// (1 to 15 characters). True when the text parses.
bool Qx_JsAPI_Version_Parse(const char* text, tQxJsApiVersion* out);
// False when either is 0.0.0 or their tags differ; otherwise a is not newer than b.
bool Qx_JsAPI_Version_IsSupportedBy(const tQxJsApiVersion* a, const tQxJsApiVersion* b);
// 2 for a missing argument, else 0 with out the sign of b minus a.
uint32_t Qx_JsAPI_Version_Compare(const tQxJsApiVersion* a, const tQxJsApiVersion* b, int32_t* out);
// 2 for a missing argument; copies the numbers and at most 15 tag characters.
uint32_t Qx_JsAPI_Version_Copy(tQxJsApiVersion* destination, const tQxJsApiVersion* source);
bool Qx_JsAPI_Version_IsZero(const tQxJsApiVersion* version);
