#pragma once
// The switcher store's key-value operations kept in memory, for popup tests
// that read and write the store: every key a record of its own; a key never
// written reads as missing (768). Clear qx_popups_memory_kv between tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_store.h"

inline std::map<uint16_t, std::vector<uint8_t>> qx_popups_memory_kv;

inline const tSwitcherStoreKvOps kQxPopupsMemoryStore = {
    [](uint32_t, tQxHandle* h) {
        *h = 1;
        return kqx_ok;
    },
    [](tQxHandle) { return kqx_ok; },
    [](tQxHandle, uint16_t key, uint16_t size, uint16_t* length, void* buffer) {
        auto it = qx_popups_memory_kv.find(key);
        if (it == qx_popups_memory_kv.end()) return kqx_kv_key_not_found;
        uint16_t n = static_cast<uint16_t>(std::min<size_t>(size, it->second.size()));
        std::memcpy(buffer, it->second.data(), n);
        *length = n;
        return kqx_ok;
    },
    [](tQxHandle, uint16_t key, uint16_t length, const void* data) {
        const auto* p = static_cast<const uint8_t*>(data);
        qx_popups_memory_kv[key] = std::vector<uint8_t>(p, p + length);
        return kqx_ok;
    },
};
