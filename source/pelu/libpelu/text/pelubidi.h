#pragma once
// Display order of one paragraph of UTF-32 text by the bidirectional algorithm:
// explicit embeddings and overrides on a 10-entry stack, isolates treated like
// boundary neutrals, weak and neutral types per level run, paired parentheses
// and square brackets, then reordering and mirroring.
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

enum ePeluBidiClass : uint8_t {
    kpelu_bidi_L = 1,
    kpelu_bidi_R = 2,
    kpelu_bidi_AL = 3,
    kpelu_bidi_EN = 4,
    kpelu_bidi_AN = 5,
    kpelu_bidi_ES = 6,
    kpelu_bidi_ET = 7,
    kpelu_bidi_CS = 8,
    kpelu_bidi_NSM = 9,
    kpelu_bidi_BN = 10,
    kpelu_bidi_B = 11,
    kpelu_bidi_S = 12,
    kpelu_bidi_WS = 13,
    kpelu_bidi_ON = 14,
    kpelu_bidi_LRE = 17,
    kpelu_bidi_RLE = 18,
    kpelu_bidi_PDF = 19,
    kpelu_bidi_LRO = 20,
    kpelu_bidi_RLO = 21,
    kpelu_bidi_LRI = 22,
    kpelu_bidi_RLI = 23,
    kpelu_bidi_FSI = 24,
    kpelu_bidi_PDI = 25,
};

constexpr int32_t PELU_BIDI_LTR = 0;
constexpr int32_t PELU_BIDI_RTL = 1;
constexpr int32_t PELU_BIDI_AUTO = 2;
constexpr int32_t PELU_BIDI_STACK = 10;
constexpr int32_t PELU_BIDI_BRACKETS = 15;
constexpr int32_t PELU_ERR_OVERFLOW = 84;

uint8_t pelubidi_class(uint32_t c);
// The mirrored code point, or c itself.
uint32_t pelubidi_mirror(uint32_t c);
// Orders text in place (mirroring) and fills order[visual] = logical index unless
// the text is purely left to right (then *left_to_right = 1 and order is untouched).
// *direction: 0, 1 or 2 (automatic) in, the paragraph level out.
int32_t pelubidi(PELUglueContext* glue, uint32_t* text, int32_t* order, int32_t count, int32_t* direction,
                 int32_t* left_to_right);
