#pragma once
// The x131 string hash of resource path keys and the markup schema: h = h * 131 + b
// over the bytes taken as signed 8-bit values, in 32-bit wrap-around arithmetic.
#include <cstddef>
#include <cstdint>

// 0 for a null pointer or a length below 1.
int32_t pelu_hash(const void* bytes, int64_t length);
// The same hash fed value by value.
void pelu_hash_init(uint32_t* h, uint32_t value);
void pelu_hash_add(uint32_t* h, int32_t value);
int32_t pelu_hash_get(const uint32_t* h);
