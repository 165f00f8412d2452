#include "qx_private/qx_settings/qx_settings_system.h"

#include <cstring>
#include <mutex>

// Until the settings store is in place, only the settings the platform reads
// are kept, in memory, with their defaults.
namespace {
struct tSetting {
    uint32_t id;
    uint32_t size;
    uint8_t value[8];
};

tSetting s_settings[] = {
    {49, 4, {1, 0, 0, 0}},  // speech output: 1 = on
    // The locale ("enus" packed big-endian, stored little-endian) and its number format.
    {1, 4, {'s', 'u', 'n', 'e'}},
    {2, 4, {0, 0, 0, 0}},  // measurement: 0 metric
    {6, 4, {4, 0, 0, 0}},
    {7, 4, {3, 0, 0, 0}},
    {8, 2, {3, 0}},
    // Notifications: on, and the second word 3.
    {17, 8, {1, 0, 0, 0, 3, 0, 0, 0}},
};
std::mutex s_lock;

tSetting* prv_find(uint32_t id, uint32_t size) {
    for (tSetting& s : s_settings) {
        if (s.id == id) {
            return s.size == size ? &s : nullptr;
        }
    }
    return nullptr;
}
}  // namespace

eQxStatus QxSystemSettings_Get(uint32_t id, void* dst, uint32_t size) {
    std::lock_guard<std::mutex> guard(s_lock);
    tSetting* s = prv_find(id, size);
    if (s == nullptr || dst == nullptr) {
        return kqx_invalid_param;
    }
    memcpy(dst, s->value, size);
    return kqx_ok;
}

eQxStatus QxSystemSettings_Put(uint32_t id, const void* src, uint32_t size) {
    std::lock_guard<std::mutex> guard(s_lock);
    tSetting* s = prv_find(id, size);
    if (s == nullptr || src == nullptr) {
        return kqx_invalid_param;
    }
    memcpy(s->value, src, size);
    return kqx_ok;
}
