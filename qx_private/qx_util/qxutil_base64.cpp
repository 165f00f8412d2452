#include "qx_private/qx_util/qxutil_base64.h"

#include <mbedtls/base64.h>

#include <algorithm>
#include <cstring>

// Characters decoded per call into the stack buffer; a multiple of 4.
static constexpr size_t kDecodeChunk = 256;
// Bytes encoded per call; a multiple of 3.
static constexpr size_t kEncodeChunk = 48;

static bool prv_is_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// mbedTLS also skips spaces and line breaks; stored and received texts are held
// to the strict form, so the text is checked here before it is decoded.
static bool prv_is_strict_base64(const char* text, size_t length) {
    if (length % 4 != 0) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (prv_is_alphabet(c)) {
            continue;
        }
        if (c != '=') {
            return false;
        }
        size_t from_end = length - i;  // 1 for the last character
        if (from_end == 1) {
            continue;
        }
        if (from_end == 2 && text[length - 1] == '=') {
            continue;
        }
        return false;
    }
    return true;
}

size_t Qxutil_Base64_DecodeInPlace(char* text, size_t length) {
    if (text == nullptr || length == 0 || !prv_is_strict_base64(text, length)) {
        return 0;
    }
    // Each chunk is decoded into a stack buffer before it is written back, and the
    // output (3 bytes per 4 characters) never reaches text not yet decoded.
    size_t written = 0;
    for (size_t pos = 0; pos < length; pos += kDecodeChunk) {
        size_t n = std::min(kDecodeChunk, length - pos);
        unsigned char piece[kDecodeChunk / 4 * 3];
        size_t olen = 0;
        if (mbedtls_base64_decode(piece, sizeof(piece), &olen, reinterpret_cast<const unsigned char*>(text + pos), n) !=
            0) {
            return 0;
        }
        memcpy(text + written, piece, olen);
        written += olen;
    }
    return written;
}

// Encodes data into exactly 4 * ceil(length / 3) characters at dst, with no
// terminator (the caller may have room for the characters only).
static int32_t prv_encode_exact(char* dst, const uint8_t* data, size_t length) {
    size_t out = 0;
    for (size_t pos = 0; pos < length; pos += kEncodeChunk) {
        size_t n = std::min(kEncodeChunk, length - pos);
        unsigned char piece[kEncodeChunk / 3 * 4 + 1];
        size_t olen = 0;
        int rc = mbedtls_base64_encode(piece, sizeof(piece), &olen, data + pos, n);
        if (rc != 0) {
            return rc;
        }
        memcpy(dst + out, piece, olen);
        out += olen;
    }
    return 0;
}

int32_t Qxutil_Base64_EncodeAppend(char* buffer_start, size_t buffer_size, char* text_end, size_t* appended,
                                   const uint8_t* data, size_t length) {
    if (appended != nullptr) {
        *appended = 0;
    }
    if (appended == nullptr || buffer_start == nullptr || text_end == nullptr || text_end < buffer_start ||
        text_end > buffer_start + buffer_size || (data == nullptr && length != 0)) {
        return QXUTIL_BASE64_ERR_NO_ROOM;
    }
    size_t room = static_cast<size_t>(buffer_start + buffer_size - text_end);
    size_t need = (length + 2) / 3 * 4;
    if (room < need) {
        return QXUTIL_BASE64_ERR_NO_ROOM;
    }
    size_t text_length = static_cast<size_t>(text_end - buffer_start);

    // A padded last group still has room for data: refill it so that a stream
    // appended in pieces reads the same as one encoding of the whole.
    if (text_length >= 4 && text_end[-1] == '=' && length > 0) {
        unsigned char group[4];
        size_t glen = 0;
        int rc = mbedtls_base64_decode(group, sizeof(group), &glen, reinterpret_cast<unsigned char*>(text_end - 4), 4);
        if (rc != 0) {
            return rc;
        }
        size_t take = std::min(static_cast<size_t>(3) - std::min(glen, static_cast<size_t>(3)), length);
        memcpy(group + glen, data, take);
        rc = prv_encode_exact(text_end - 4, group, glen + take);
        if (rc != 0) {
            return rc;
        }
        data += take;
        length -= take;
    }

    if (length > 0) {
        int rc = prv_encode_exact(text_end, data, length);
        if (rc != 0) {
            return rc;
        }
        *appended = (length + 2) / 3 * 4;
    }
    if (room > *appended) {
        text_end[*appended] = '\0';
    }
    return 0;
}
