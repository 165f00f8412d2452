#include "qx_private/qx_util/qxutil_string.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qx_libs/plumojs/src/port/galem/qx_plumoport_libc.h"
#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_private/qx_util/qxutil_string";
static constexpr char kQxDigits[] = "0123456789ABCDEF";

char* Qxutil_String_FromInt(int32_t value, char* buf, uint8_t size, uint32_t base, bool is_signed, bool zero_pad) {
    if (buf == nullptr) {
        return nullptr;
    }
    if (size < 2 || (base != 10 && base != 16)) {
        if (size > 0) {
            buf[size - 1] = '\0';
        }
        return nullptr;
    }
    bool negative = is_signed && base == 10 && value < 0;
    uint32_t magnitude = negative ? static_cast<uint32_t>(-static_cast<int64_t>(value)) : static_cast<uint32_t>(value);
    uint32_t room = size - 1u;  // characters, without the NUL
    uint32_t n = 0;
    // Digits go in least significant first; the reverse at the end puts the pad
    // on the left and the sign in front.
    do {
        if (n >= room) {
            buf[size - 1] = '\0';
            return nullptr;
        }
        buf[n++] = kQxDigits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    uint32_t sign = negative ? 1u : 0u;
    if (n + sign > room) {
        buf[size - 1] = '\0';
        return nullptr;
    }
    if (zero_pad) {
        while (n + sign < room) {
            buf[n++] = '0';
        }
    }
    if (negative) {
        buf[n++] = '-';
    }
    buf[n] = '\0';
    Qxutil_String_Reverse(buf, static_cast<uint16_t>(n));
    return buf + n;
}

bool Qxutil_String_FromFloat(char* buf, uint8_t size, uint8_t decimals, float value) {
    if (buf == nullptr || decimals > 9) {
        return false;
    }
    bool negative = value < 0.0f;
    if (size < 2 || (negative && size < 3)) {
        return false;
    }
    char* p = buf;
    char* end = buf + size;
    float magnitude = std::fabs(value);
    if (negative) {
        *p++ = '-';
    }
    uint16_t integer = static_cast<uint16_t>(static_cast<uint32_t>(magnitude));
    p = Qxutil_String_FromInt(integer, p, static_cast<uint8_t>(end - p), 10, false, false);
    if (p == nullptr) {
        return false;
    }
    // '.', the digits and the NUL must all fit behind the integer part.
    if (end - p < static_cast<ptrdiff_t>(decimals) + 2) {
        return false;
    }
    *p++ = '.';
    *p = '\0';
    if (decimals == 0) {
        return false;
    }
    float scale = 1.0f;
    for (uint8_t i = 0; i < decimals; i++) {
        scale *= 10.0f;
    }
    float fraction = magnitude - static_cast<float>(static_cast<uint32_t>(magnitude));
    uint16_t digits = static_cast<uint16_t>(static_cast<uint32_t>(fraction * scale));
    return Qxutil_String_FromInt(digits, p, static_cast<uint8_t>(decimals + 1), 10, false, true) != nullptr;
}

uint32_t Qxutil_String_ParseFixedWidth(const char* text, uint8_t width, uint32_t base) {
    if (text == nullptr || width > 10 || Qx_strnlen(text, width) < width) {
        return 0;
    }
    char field[11];
    std::memcpy(field, text, width);
    field[width] = '\0';
    return static_cast<uint32_t>(std::strtoul(field, nullptr, static_cast<int>(base)));
}

eQxStatus Qxutil_String_ParseLong(const char* text, int64_t* out) {
    if (text == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 0);
    if (end == text || value == LLONG_MAX || value == LLONG_MIN) {
        return kqx_object_unavailable;
    }
    *out = value;
    return kqx_ok;
}

int32_t Qxutil_String_BytesToHex(const uint8_t* bytes, uint32_t count, char* buf, uint32_t size) {
    if (buf != nullptr) {
        std::memset(buf, 0, size);
    }
    if (bytes == nullptr || buf == nullptr || static_cast<uint64_t>(size) < 2ull * count + 1) {
        return -1;
    }
    for (uint32_t i = 0; i < count; i++) {
        buf[2 * i] = kQxDigits[bytes[i] >> 4];
        buf[2 * i + 1] = kQxDigits[bytes[i] & 0x0F];
    }
    buf[2 * count] = '\0';
    return 0;
}

int32_t Qxutil_String_HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

static uint32_t prv_hex_to_bytes(const char* text, uint8_t* buf, uint32_t capacity, bool reversed) {
    if (text == nullptr || buf == nullptr) {
        return 0;
    }
    size_t length = std::strlen(text);
    if (length % 2 != 0 || length > 2ull * capacity) {
        return 0;
    }
    uint32_t count = static_cast<uint32_t>(length / 2);
    // Checked before writing, so a bad digit leaves the buffer as it was.
    for (size_t i = 0; i < length; i++) {
        if (Qxutil_String_HexValue(text[i]) < 0) {
            return 0;
        }
    }
    for (uint32_t i = 0; i < count; i++) {
        uint8_t byte =
            static_cast<uint8_t>(Qxutil_String_HexValue(text[2 * i]) << 4 | Qxutil_String_HexValue(text[2 * i + 1]));
        buf[reversed ? count - 1 - i : i] = byte;
    }
    return count;
}

uint32_t Qxutil_String_HexToBytes(const char* text, uint8_t* buf, uint32_t capacity) {
    return prv_hex_to_bytes(text, buf, capacity, false);
}

uint32_t Qxutil_String_HexToBytesReversed(const char* text, uint8_t* buf, uint32_t capacity) {
    return prv_hex_to_bytes(text, buf, capacity, true);
}

void Qxutil_String_Reverse(char* buf, uint16_t length) {
    if (buf == nullptr || length < 2) {
        return;
    }
    for (uint16_t i = 0, j = static_cast<uint16_t>(length - 1); i < j; i++, j--) {
        char c = buf[i];
        buf[i] = buf[j];
        buf[j] = c;
    }
}

void Qxutil_String_NulsToSpaces(char* buf, uint16_t length) {
    if (buf == nullptr) {
        return;
    }
    for (uint16_t i = 0; i < length; i++) {
        if (buf[i] == '\0') {
            buf[i] = ' ';
        }
    }
}

void Qxutil_String_TrimTrailingSpace(char* buf, uint16_t position) {
    if (buf != nullptr && position > 0 && buf[position - 1] == ' ') {
        buf[position - 1] = '\0';
    }
}

size_t Qxutil_String_Copy(char* dst, const char* src, size_t size) {
    QX_CHECK_AT(src != nullptr, kQxSource, __LINE__);
    size_t length = std::strlen(src);
    if (dst == nullptr || size == 0) {
        return length;
    }
    size_t n = length < size - 1 ? length : size - 1;
    std::memmove(dst, src, n);
    dst[n] = '\0';
    return length;
}

bool Qxutil_String_CopyZeroFill(char* dst, const char* src, size_t size) {
    QX_CHECK_AT(dst != nullptr && src != nullptr, kQxSource, __LINE__);
    if (size == 0) {
        return true;
    }
    size_t length = Qx_strnlen(src, size);
    size_t n = length < size - 1 ? length : size - 1;
    std::memmove(dst, src, n);
    std::memset(dst + n, 0, size - n);
    return length <= size - 1;
}

uint8_t Qxutil_Utf8_SeqLength(uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC0 || lead >= 0xFE) {
        return 0;
    }
    uint8_t n = 0;
    while (lead & 0x80) {
        n++;
        lead = static_cast<uint8_t>(lead << 1);
    }
    return n;
}

size_t Qxutil_Utf8_CopyWhole(char* dst, const char* src, size_t size) {
    if (dst == nullptr || src == nullptr || size == 0) {
        return 0;
    }
    size_t at = 0;
    while (src[at] != '\0') {
        uint8_t n = Qxutil_Utf8_SeqLength(static_cast<uint8_t>(src[at]));
        if (n == 0 || at + n > size - 1) {
            break;
        }
        // A sequence cut short (by the NUL or a stray byte) is not whole.
        bool whole = true;
        for (uint8_t k = 1; k < n; k++) {
            if ((static_cast<uint8_t>(src[at + k]) & 0xC0) != 0x80) {
                whole = false;
                break;
            }
        }
        if (!whole) {
            break;
        }
        std::memcpy(dst + at, src + at, n);
        at += n;
    }
    dst[at] = '\0';
    return at + 1;
}

bool Qxutil_String_StartsWith(const char* text, size_t bound, const char* prefix, size_t prefix_length) {
    if (text == nullptr || prefix == nullptr) {
        return false;
    }
    if (Qx_strnlen(text, bound) < prefix_length) {
        return false;
    }
    return std::memcmp(text, prefix, prefix_length) == 0;
}

const char* Qxutil_String_FindN(const char* text, size_t n, const char* needle) {
    if (text == nullptr || needle == nullptr) {
        return nullptr;
    }
    size_t needle_length = std::strlen(needle);
    if (needle_length == 0) {
        return text;
    }
    for (size_t i = 0; i < n && text[i] != '\0'; i++) {
        if (text[i] != needle[0]) {
            continue;
        }
        if (i + needle_length > n) {
            return nullptr;
        }
        if (std::strncmp(text + i, needle, needle_length) == 0) {
            return text + i;
        }
    }
    return nullptr;
}

const char* Qxutil_String_FindWithin(const char* text, const char* needle, size_t n) {
    return Qxutil_String_FindN(text, n, needle);
}

eQxStatus Qxutil_String_EscapeChar(char* buf, char ch, size_t size) {
    if (buf == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    size_t last = size - 1;  // always the NUL
    size_t i = 0;
    while (i < last && buf[i] != '\0') {
        if (buf[i] != ch) {
            i++;
            continue;
        }
        if (i + 1 >= last) {
            // The escaped character would land on the final NUL: drop it whole.
            buf[i] = '\0';
            break;
        }
        std::memmove(buf + i + 1, buf + i, last - (i + 1));
        buf[i] = '\\';
        i += 2;
    }
    buf[last] = '\0';
    return kqx_ok;
}

uint8_t Qxutil_Utf8_Encode(uint32_t code_point, uint8_t* dst, uint8_t size) {
    uint8_t length;
    if (code_point <= 0x7F) {
        length = 1;
    } else if (code_point <= 0x7FF) {
        length = 2;
    } else if (code_point <= 0xFFFF) {
        length = 3;
    } else if (code_point <= 0x1FFFFF) {
        length = 4;
    } else {
        return 0;
    }
    if (dst == nullptr) {
        return length;
    }
    if (size == 0 || size < length) {
        return 0;
    }
    switch (length) {
        case 1: dst[0] = static_cast<uint8_t>(code_point); break;
        case 2:
            dst[0] = static_cast<uint8_t>(0xC0 | (code_point >> 6));
            dst[1] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
            break;
        case 3:
            dst[0] = static_cast<uint8_t>(0xE0 | (code_point >> 12));
            dst[1] = static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
            dst[2] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
            break;
        default:
            dst[0] = static_cast<uint8_t>(0xF0 | (code_point >> 18));
            dst[1] = static_cast<uint8_t>(0x80 | ((code_point >> 12) & 0x3F));
            dst[2] = static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
            dst[3] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
            break;
    }
    return length;
}

uint32_t Qxutil_Utf8_Decode(const char* seq) {
    if (seq == nullptr) {
        return 0;
    }
    auto* bytes = reinterpret_cast<const uint8_t*>(seq);
    uint8_t n = Qxutil_Utf8_SeqLength(bytes[0]);
    if (n == 0) {
        return 0;
    }
    if (n == 1) {
        return bytes[0];
    }
    uint32_t code_point = bytes[0] & (0x7Fu >> n);
    for (uint8_t k = 1; k < n; k++) {
        // Stops at the NUL too, so a short sequence is never read past its end.
        if ((bytes[k] & 0xC0) != 0x80) {
            return 0;
        }
        code_point = (code_point << 6) | (bytes[k] & 0x3Fu);
    }
    return code_point;
}

bool Qxutil_Csv_NeedsQuoting(const char* text) { return text != nullptr && std::strpbrk(text, "\",\r\n") != nullptr; }

size_t Qxutil_Csv_QuotedSize(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t length = std::strlen(text);
    if (!Qxutil_Csv_NeedsQuoting(text)) {
        return length + 1;
    }
    size_t quotes = 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == '"') {
            quotes++;
        }
    }
    return length + 1 + quotes + 2;
}

eQxStatus Qxutil_Csv_Quote(const char* text, char* dst, size_t size) {
    if (text == nullptr || dst == nullptr || size == 0) {
        return kqx_invalid_param;
    }
    if (!Qxutil_Csv_NeedsQuoting(text)) {
        return kqx_nothing_to_do;
    }
    if (Qxutil_Csv_QuotedSize(text) > size) {
        return kqx_insufficient_space;
    }
    size_t at = 0;
    dst[at++] = '"';
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == '"') {
            dst[at++] = '"';
        }
        dst[at++] = *p;
    }
    dst[at++] = '"';
    dst[at] = '\0';
    return kqx_ok;
}

uint32_t Qxutil_MaxU32(uint32_t a, uint32_t b) { return a > b ? a : b; }
uint32_t Qxutil_MinU32(uint32_t a, uint32_t b) { return a < b ? a : b; }
int32_t Qxutil_MaxS32(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Qxutil_MinS32(int32_t a, int32_t b) { return a < b ? a : b; }
uint16_t Qxutil_MaxU16(uint16_t a, uint16_t b) { return a > b ? a : b; }
uint16_t Qxutil_MinU16(uint16_t a, uint16_t b) { return a < b ? a : b; }
int16_t Qxutil_MaxS16(int16_t a, int16_t b) { return a > b ? a : b; }
int16_t Qxutil_MinS16(int16_t a, int16_t b) { return a < b ? a : b; }
uint8_t Qxutil_MaxU8(uint8_t a, uint8_t b) { return a > b ? a : b; }
uint8_t Qxutil_MinU8(uint8_t a, uint8_t b) { return a < b ? a : b; }
int8_t Qxutil_MaxS8(int8_t a, int8_t b) { return a > b ? a : b; }
int8_t Qxutil_MinS8(int8_t a, int8_t b) { return a < b ? a : b; }
float Qxutil_MaxFloat(float a, float b) { return a > b ? a : b; }
float Qxutil_MinFloat(float a, float b) { return a < b ? a : b; }
double Qxutil_MaxDouble(double a, double b) { return a > b ? a : b; }
double Qxutil_MinDouble(double a, double b) { return a < b ? a : b; }

int32_t Qxutil_ClampS32(int32_t value, int32_t low, int32_t high) {
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return value;
}
