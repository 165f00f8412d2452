/*
 * Answers four user-configuration reads from one shared record, which a test replaces whole
 * through FakeUserConfig_Set. The separator reads share one helper, the group size and clock type
 * another, and both helpers refuse while the record's fail flag is set. The record is touched only
 * under s_mutex, so a test may change it while another thread reads.
 */
#include "tests/support/fake_user_config.h"

#include <cstring>
#include <mutex>

#include "qx_private/qx_public_api/qxpub_user_config.h"

namespace {
std::mutex s_mutex;
FakeUserConfig s_config;

// The member pointer picks the separator. A failing read sets length to 0 and leaves out as it
// was; a good one writes one char and no terminator.
eQxStatus prv_separator(char FakeUserConfig::*field, char* out, uint32_t* length) {
    if (out == nullptr || length == nullptr) {
        return kqx_invalid_param;
    }
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_config.fail) {
        *length = 0;
        return kqx_error;
    }
    *out = s_config.*field;
    *length = 1;
    return kqx_ok;
}

// The size must match exactly: a 4-byte buffer for the 2-byte group size is refused with length 0.
// Here length may be null.
eQxStatus prv_value(const void* value, uint32_t value_size, void* buffer, uint32_t size, uint32_t* length) {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_config.fail || buffer == nullptr || size != value_size) {
        if (length != nullptr) {
            *length = 0;
        }
        return kqx_invalid_param;
    }
    memcpy(buffer, value, size);
    if (length != nullptr) {
        *length = size;
    }
    return kqx_ok;
}
}  // namespace

void FakeUserConfig_Set(const FakeUserConfig& config) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_config = config;
}

eQxStatus Qxpub_UserConfig_DecimalSeparatorGet(char* out, uint32_t, uint32_t* length) {
    return prv_separator(&FakeUserConfig::decimal_separator, out, length);
}

eQxStatus Qxpub_UserConfig_GroupSeparatorGet(char* out, uint32_t, uint32_t* length) {
    return prv_separator(&FakeUserConfig::group_separator, out, length);
}

eQxStatus Qxpub_UserConfig_GroupSizeGet(void* buffer, uint32_t size, uint32_t* length) {
    uint16_t value;
    {
        // The lock ends with this block because prv_value takes the same non-recursive mutex and
        // would deadlock.
        std::lock_guard<std::mutex> lock(s_mutex);
        value = s_config.group_size;
    }
    return prv_value(&value, sizeof value, buffer, size, length);
}

eQxStatus Qxpub_UserConfig_ClockTypeGet(void* buffer, uint32_t size, uint32_t* length) {
    uint32_t value;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        value = s_config.clock_type;
    }
    return prv_value(&value, sizeof value, buffer, size, length);
}
