#include "source/pelu/libpelu/pelulib/pelu_hash.h"

int32_t pelu_hash(const void* bytes, int64_t length) {
    if (bytes == nullptr || length < 1) {
        return 0;
    }
    const auto* p = static_cast<const int8_t*>(bytes);
    uint32_t h = 0;
    for (int64_t i = 0; i < length; ++i) {
        h = h * 131u + static_cast<uint32_t>(static_cast<int32_t>(p[i]));
    }
    return static_cast<int32_t>(h);
}

void pelu_hash_init(uint32_t* h, uint32_t value) {
    if (h != nullptr) {
        *h = value;
    }
}

void pelu_hash_add(uint32_t* h, int32_t value) {
    if (h != nullptr) {
        *h = *h * 131u + static_cast<uint32_t>(value);
    }
}

int32_t pelu_hash_get(const uint32_t* h) { return h != nullptr ? static_cast<int32_t>(*h) : 0; }
