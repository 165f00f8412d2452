/*
 * Holds the interface version and the operations on version records: text in both directions,
 * ordering, a support test and copying. Comparisons go through major, minor and patch in that
 * order, and the first difference decides. Tags are kept zero-terminated within their fixed array,
 * which the string calls here rely on.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_version.h"

#include <cstdio>
#include <cstring>

static const tQxJsApiVersion kCurrent = {8, 2, 0, ""};

const tQxJsApiVersion* Qx_JsAPI_Version_GetCurrent() { return &kCurrent; }

void Qx_JsAPI_Version_ToString(const tQxJsApiVersion* version, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    if (version == nullptr) {
        buffer[0] = '\0';
        return;
    }
    // The dash is printed only with a tag: {8, 2, 0, ""} gives "8.2.0". snprintf cuts longer text
    // to the buffer and terminates it.
    snprintf(buffer, size, "%hu.%hu.%hu%s%s", version->major, version->minor, version->patch,
             version->tag[0] != '\0' ? "-" : "", version->tag);
}

bool Qx_JsAPI_Version_IsZero(const tQxJsApiVersion* version) {
    return version == nullptr || (version->major == 0 && version->minor == 0 && version->patch == 0);
}

// Reads decimal digits and moves *p past them. On failure neither *p nor *out changes.
static bool prv_number(const char** p, uint16_t* out) {
    const char* s = *p;
    if (*s < '0' || *s > '9') {
        return false;
    }
    uint32_t n = 0;
    while (*s >= '0' && *s <= '9') {
        n = n * 10 + static_cast<uint32_t>(*s - '0');
        // Checked after each digit, so n stays far below the 32-bit limit before the next
        // multiplication.
        if (n > 0xFFFFFFu) {
            return false;
        }
        ++s;
    }
    *out = static_cast<uint16_t>(n);  // kept in 16 bits
    *p = s;
    return true;
}

bool Qx_JsAPI_Version_Parse(const char* text, tQxJsApiVersion* out) {
    if (text == nullptr || out == nullptr) {
        return false;
    }
    if (strcmp(text, "*") == 0) {
        *out = kCurrent;
        return true;
    }
    // Filled locally so that out changes only on success; the zeroed tag supplies the terminator
    // after memcpy.
    tQxJsApiVersion v = {};
    const char* p = text;
    // Short-circuiting stops at the first mismatch, so p does not run past the end of a short text
    // such as "8.2".
    if (!prv_number(&p, &v.major) || *p++ != '.' || !prv_number(&p, &v.minor) || *p++ != '.' ||
        !prv_number(&p, &v.patch)) {
        return false;
    }
    if (*p == '-') {
        ++p;
        size_t n = strlen(p);
        if (n == 0 || n >= QX_JSAPI_VERSION_TAG_SIZE) {
            return false;
        }
        memcpy(v.tag, p, n);
    } else if (*p != '\0') {
        return false;
    }
    *out = v;
    return true;
}

static int32_t prv_sign(int32_t d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

uint32_t Qx_JsAPI_Version_Compare(const tQxJsApiVersion* a, const tQxJsApiVersion* b, int32_t* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return 2;
    }
    // The uint16_t fields are promoted to int, so the difference can be negative without wrapping.
    // With a = 7.0.0 and b = 8.2.0 the result is 1.
    int32_t d = prv_sign(b->major - a->major);
    if (d == 0) d = prv_sign(b->minor - a->minor);
    if (d == 0) d = prv_sign(b->patch - a->patch);
    if (d == 0) {
        bool at = a->tag[0] != '\0';
        bool bt = b->tag[0] != '\0';
        if (at && !bt) {
            d = 1;  // a tagged version is older than the release
        } else if (!at && bt) {
            d = -1;
        } else if (at && bt) {
            d = prv_sign(strncmp(b->tag, a->tag, QX_JSAPI_VERSION_TAG_SIZE - 1));
        }
    }
    *out = d;
    return 0;
}

bool Qx_JsAPI_Version_IsSupportedBy(const tQxJsApiVersion* a, const tQxJsApiVersion* b) {
    // The zero test also catches null, so it must come before the tags are read.
    if (Qx_JsAPI_Version_IsZero(a) || Qx_JsAPI_Version_IsZero(b) ||
        strncmp(a->tag, b->tag, QX_JSAPI_VERSION_TAG_SIZE) != 0) {
        return false;
    }
    // 8.1.9 is supported by 8.2.0: the minor numbers decide and the patch is not looked at.
    if (a->major != b->major) return a->major < b->major;
    if (a->minor != b->minor) return a->minor < b->minor;
    return a->patch <= b->patch;
}

uint32_t Qx_JsAPI_Version_Copy(tQxJsApiVersion* destination, const tQxJsApiVersion* source) {
    if (destination == nullptr || source == nullptr) {
        return 2;
    }
    destination->major = source->major;
    destination->minor = source->minor;
    destination->patch = source->patch;
    // Clearing all 16 bytes and copying at most 15 keeps the tag terminated.
    memset(destination->tag, 0, sizeof(destination->tag));
    strncpy(destination->tag, source->tag, QX_JSAPI_VERSION_TAG_SIZE - 1);
    return 0;
}
