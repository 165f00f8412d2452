#include <cstddef>
#include <cstdint>

#include "qx_private/qx_util/qxutil_string.h"

namespace {
struct tQxutilUtf8CasePair {
    uint16_t from;
    uint16_t to;
};

#include "qx_private/qx_util/qxutil_utf8_case.inc"

bool prv_is_continuation(uint8_t byte) { return (byte & 0xC0u) == 0x80u; }

uint32_t prv_title_case(uint32_t code_point) {
    size_t lo = 0;
    size_t hi = sizeof(kTitleCase) / sizeof(kTitleCase[0]);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (kTitleCase[mid].from == code_point) {
            return kTitleCase[mid].to;
        }
        if (kTitleCase[mid].from < code_point) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return code_point;
}
}  // namespace

uint8_t Qxutil_Utf8_CharLength(uint8_t lead) {
    if (lead == 0) {
        return 0;
    }
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF8 ? 4 : 0;
}

uint32_t Qxutil_Utf8_DecodeCharWithLength(const char* text, uint8_t* length) {
    if (length != nullptr) {
        *length = 0;
    }
    if (text == nullptr) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const uint8_t n = Qxutil_Utf8_CharLength(bytes[0]);
    if (n == 0) {
        return 0;
    }
    uint32_t value = n == 1 ? bytes[0] : bytes[0] & (0x7Fu >> n);
    for (uint8_t k = 1; k < n; ++k) {
        // The NUL is no continuation byte, so a cut character is never read past.
        if (!prv_is_continuation(bytes[k])) {
            return 0;
        }
        value = (value << 6) | (bytes[k] & 0x3Fu);
    }
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[n]) {
        return 0;
    }
    if (length != nullptr) {
        *length = n;
    }
    return value;
}

uint32_t Qxutil_Utf8_DecodeChar(const char* text) { return Qxutil_Utf8_DecodeCharWithLength(text, nullptr); }

uint32_t Qxutil_Utf8_PrefixLength(const char* text, uint32_t limit, uint32_t max_chars, bool* truncated) {
    if (truncated != nullptr) {
        *truncated = false;
        if (limit < 3) {
            return 0;
        }
    }
    if (text == nullptr || limit == 0 || max_chars == 0) {
        return 0;
    }
    uint32_t result = 0;
    uint32_t chars = 0;
    bool at_char_limit = false;
    for (;;) {
        if (text[result] == '\0') {
            return result;
        }
        if (chars >= max_chars) {
            at_char_limit = true;
            break;
        }
        uint8_t n = 0;
        Qxutil_Utf8_DecodeCharWithLength(text + result, &n);
        if (n == 0 || result + n > limit) {
            break;
        }
        result += n;
        ++chars;
    }
    if (truncated == nullptr) {
        return result;
    }
    *truncated = true;
    // Room for the three-byte ellipsis that the caller puts after the prefix.
    int64_t to_remove = static_cast<int64_t>(result) - limit + 3;
    if (at_char_limit && to_remove < 1) {
        to_remove = 1;
    }
    if (to_remove >= static_cast<int64_t>(result)) {
        return 0;
    }
    int64_t removed = 0;
    while (removed < to_remove && result > 0) {
        do {
            --result;
            ++removed;
        } while (result > 0 && prv_is_continuation(static_cast<uint8_t>(text[result])));
    }
    return result;
}

uint32_t Qxutil_Utf8_CopyChars(char* dst, const char* src, uint32_t size) {
    if (dst == nullptr || src == nullptr || size == 0) {
        return 0;
    }
    const uint32_t n = Qxutil_Utf8_PrefixLength(src, size - 1, QXUTIL_UTF8_NO_CHAR_LIMIT, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        dst[i] = src[i];
    }
    dst[n] = '\0';
    return n + 1;
}

void Qxutil_Utf8_CharToUpper(char* text) {
    if (text == nullptr) {
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(text);
    if (bytes[0] >= 'a' && bytes[0] <= 'z') {
        bytes[0] = static_cast<uint8_t>(bytes[0] - 0x20);
        return;
    }
    const uint8_t n = Qxutil_Utf8_CharLength(bytes[0]);
    if (n != 2 && n != 3) {
        return;
    }
    uint8_t length = 0;
    const uint32_t code_point = Qxutil_Utf8_DecodeCharWithLength(text, &length);
    if (length != n) {
        return;
    }
    const uint32_t upper = prv_title_case(code_point);
    if (upper != code_point) {
        // The table holds only capitals of the same length, so the text never moves.
        Qxutil_Utf8_Encode(upper, bytes, n);
    }
}

void Qxutil_Utf8_ToUpper(char* text, uint16_t length) {
    if (text == nullptr) {
        return;
    }
    uint32_t at = 0;
    while (at < length) {
        const uint8_t n = Qxutil_Utf8_CharLength(static_cast<uint8_t>(text[at]));
        if (n == 0) {
            return;
        }
        Qxutil_Utf8_CharToUpper(text + at);
        at += n;
    }
}

void Qxutil_Utf8_ToUpperInPlace(char* buf, uint16_t length) {
    if (buf == nullptr) {
        return;
    }
    size_t i = 0;
    while (i < length) {
        const uint8_t step = Qxutil_Utf8_SeqLength(static_cast<uint8_t>(buf[i]));
        // A character cut by the end of the range is left alone, and a byte that
        // starts no sequence is stepped over unchanged.
        if (step != 0 && i + step <= length) {
            Qxutil_Utf8_CharToUpper(buf + i);
        }
        i += step == 0 ? 1 : step;
    }
}
