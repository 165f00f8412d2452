// Self-sizing text and text rotation (see the header).
#include "source/pelu/libpelu/event/event_dynamic_text.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/pelu_event.h"

namespace {

constexpr int32_t k_max_char = 4;

bool prv_continuation(uint8_t b) { return (b & 0xC0u) == 0x80u; }

int32_t prv_lead_length(uint8_t b) {
    if (b < 0x80u) return 1;
    if (b < 0xE0u) return 2;
    if (b < 0xF0u) return 3;
    return 4;
}

int32_t prv_bad_char(int32_t line) {
    glueReportError(PELU_ERR_INVALID, "utf8_char_length", line);
    return 0;
}

}  // namespace

int32_t utf8_char_length(const uint8_t* bytes, int32_t length) {
    if (bytes == nullptr || length == 0) return prv_bad_char(__LINE__);
    if (length > 0) {
        if (prv_continuation(bytes[0])) return prv_bad_char(__LINE__);
        int32_t n = prv_lead_length(bytes[0]);
        if (n > length) return prv_bad_char(__LINE__);
        return n;
    }
    int32_t available = -length;
    int32_t n = 1;
    while (n <= available && n <= k_max_char && prv_continuation(bytes[-n])) ++n;
    if (n > available || n > k_max_char) return prv_bad_char(__LINE__);
    if (prv_lead_length(bytes[-n]) != n) return prv_bad_char(__LINE__);
    return n;
}

int32_t rotate_text_left(uint8_t* buffer, int32_t length) {
    int32_t n = buffer == nullptr || length <= 0 ? 0 : utf8_char_length(buffer, length);
    if (n <= 0 || n > k_max_char) {
        glueReportError(0, "rotate_text_left", __LINE__);
        return 0;
    }
    uint8_t first[k_max_char];
    std::memcpy(first, buffer, static_cast<size_t>(n));
    std::memmove(buffer, buffer + n, static_cast<size_t>(length - n));
    std::memcpy(buffer + (length - n), first, static_cast<size_t>(n));
    return n;
}

int32_t rotate_text_right(uint8_t* buffer, int32_t position) {
    int32_t n = buffer == nullptr || position <= 0 ? 0 : utf8_char_length(buffer + position, -position);
    if (n <= 0 || n > k_max_char) {
        glueReportError(0, "rotate_text_right", __LINE__);
        return 0;
    }
    uint8_t last[k_max_char];
    std::memcpy(last, buffer + (position - n), static_cast<size_t>(n));
    std::memmove(buffer + n, buffer, static_cast<size_t>(position - n));
    std::memcpy(buffer, last, static_cast<size_t>(n));
    return n;
}
