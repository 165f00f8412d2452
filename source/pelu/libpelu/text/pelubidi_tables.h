#pragma once
// The character tables of the bidirectional ordering, searched by binary search.
#include <cstdint>

struct PELUbidiClassRange {
    uint32_t first;
    uint16_t count_less_one;
    uint8_t bidi_class;
    uint8_t zero;
};
static_assert(sizeof(PELUbidiClassRange) == 8, "a class row is 8 bytes");

struct PELUbidiMirror {
    uint32_t code_point;
    uint32_t mirrored;
};

// Code points outside every range are L.
extern const PELUbidiClassRange PELU_BIDI_CLASSES[];
extern const uint32_t PELU_BIDI_CLASS_COUNT;
extern const PELUbidiMirror PELU_BIDI_MIRRORS[];
extern const uint32_t PELU_BIDI_MIRROR_COUNT;
