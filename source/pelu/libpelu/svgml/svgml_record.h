#pragma once
// Little-endian field access inside element records (records are byte arrays
// with unaligned fields).
#include <cstdint>
#include <cstring>

inline uint16_t pelu_rd16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t pelu_rd32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void pelu_wr16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void pelu_wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The record header shared by every kind.
constexpr uint32_t PELU_REC_KIND = 0;
constexpr uint32_t PELU_REC_PARENT = 4;
constexpr uint32_t PELU_REC_SUBTREE = 8;
constexpr uint32_t PELU_REC_OWN = 12;
constexpr uint32_t PELU_REC_HEADER = 14;
// A style element's link to the next style element.
constexpr uint32_t PELU_REC_STYLE_NEXT = 24;

inline uint32_t pelu_rec_kind(const uint8_t* r) { return pelu_rd32(r + PELU_REC_KIND) & 0xFFFFFu; }
inline uint32_t pelu_rec_parent(const uint8_t* r) { return pelu_rd32(r + PELU_REC_PARENT); }
inline uint32_t pelu_rec_subtree(const uint8_t* r) { return pelu_rd32(r + PELU_REC_SUBTREE); }
inline uint32_t pelu_rec_own(const uint8_t* r) { return pelu_rd16(r + PELU_REC_OWN); }
