#include "qx_private/qx_util/qx_uuid.h"

#include <cstdio>
#include <cstring>

#include "qx_private/qx_util/qxutil_string.h"

static const uint8_t kZeroUuid[QX_UUID_SIZE] = {};

bool Qx_Uuid_IsEqual(const uint8_t* a, const uint8_t* b) {
    return a != nullptr && b != nullptr && memcmp(a, b, QX_UUID_SIZE) == 0;
}

bool Qx_Uuid_IsNull(const uint8_t* uuid) { return uuid == nullptr || memcmp(uuid, kZeroUuid, QX_UUID_SIZE) == 0; }

bool Qx_Uuid_IsSet(const uint8_t* uuid) { return !Qx_Uuid_IsNull(uuid); }

void Qx_Uuid_ToString(const uint8_t* uuid, char* buf) {
    if (buf == nullptr) {
        return;
    }
    if (uuid == nullptr) {
        snprintf(buf, QX_UUID_STRING_SIZE, "(NULL PTR)");
        return;
    }
    char* p = buf;
    for (size_t i = 0; i < QX_UUID_SIZE; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            *p++ = '-';
        }
        p += snprintf(p, 3, "%02hhx", uuid[i]);
    }
    *p = '\0';
}

bool Qx_Uuid_FromString(const char* text, uint8_t* out) {
    if (out == nullptr) {
        return false;
    }
    memset(out, 0, QX_UUID_SIZE);
    if (text == nullptr) {
        return false;
    }
    size_t digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '-') {
            continue;
        }
        int v = Qxutil_String_HexValue(*p);
        if (v < 0 || digits == 2 * QX_UUID_SIZE) {
            memset(out, 0, QX_UUID_SIZE);
            return false;
        }
        out[digits / 2] = static_cast<uint8_t>(out[digits / 2] | (digits % 2 == 0 ? v << 4 : v));
        ++digits;
    }
    if (digits != 2 * QX_UUID_SIZE) {
        memset(out, 0, QX_UUID_SIZE);
        return false;
    }
    return true;
}
