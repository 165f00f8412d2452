#pragma once
// The switcher store kept in memory for the benchmarks: one record, written
// and read back whole, so a run neither reads nor leaves a key-value file.
#include <cstdint>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_store.h"

namespace qx_bench_store {

inline uint8_t s_store[kSwitcherStoreSize + 8];
inline uint16_t s_store_length = 0;

inline eQxStatus Open(uint32_t, tQxHandle* h) {
    *h = 1;
    return kqx_ok;
}
inline eQxStatus Close(tQxHandle) { return kqx_ok; }
inline eQxStatus Read(tQxHandle, uint16_t, uint16_t size, uint16_t* length, void* buffer) {
    const uint16_t n = s_store_length < size ? s_store_length : size;
    std::memcpy(buffer, s_store, n);
    *length = n;
    return kqx_ok;
}
inline eQxStatus Write(tQxHandle, uint16_t, uint16_t length, const void* data) {
    std::memcpy(s_store, data, length);
    s_store_length = length;
    return kqx_ok;
}

}  // namespace qx_bench_store

inline const tSwitcherStoreKvOps kQxBenchMemoryStore = {qx_bench_store::Open, qx_bench_store::Close,
                                                        qx_bench_store::Read, qx_bench_store::Write};
