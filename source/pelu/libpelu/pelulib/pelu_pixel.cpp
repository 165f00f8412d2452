#include "source/pelu/libpelu/pelulib/pelu_pixel.h"

namespace {
struct tAlignRow {
    uint32_t format;
    uint32_t bytes;  // of 16 pixels
};
constexpr tAlignRow kAlignments[] = {
    {0x00040004u, 8},  {0x00080008u, 16}, {0x00082000u, 16}, {0x00082222u, 16}, {0x01082222u, 16},
    {0x00100565u, 32}, {0x00104000u, 32}, {0x00104444u, 32}, {0x01100565u, 32}, {0x01104444u, 32},
    {0x00208000u, 64}, {0x00208888u, 64}, {0x01208888u, 64},
};
}  // namespace

uint32_t pelu_row_alignment(PELUpixelFormat format) {
    uint32_t id = format & PELU_FORMAT_ID_MASK;
    for (const tAlignRow& row : kAlignments) {
        if (row.format == id) {
            return row.bytes;
        }
    }
    return 4;
}

void pelu_row_layout(PELUpixelFormat format, int32_t width, int32_t a, int32_t b, int32_t* first, int32_t* second,
                     int32_t* stride) {
    int64_t pixels = static_cast<int64_t>(width) + a;
    if (first != nullptr) {
        *first = static_cast<int32_t>(pixels);
    }
    if (second != nullptr) {
        *second = width + b;
    }
    if (stride != nullptr) {
        int64_t bits = pixels * ((format >> 16) & 0xFFu);
        int64_t bytes = (bits + 7) / 8;
        if ((format & PELU_FORMAT_UNPADDED_MASK) == 0) {
            bytes = (bytes + 3) & ~int64_t{3};
        }
        *stride = static_cast<int32_t>(bytes);
    }
}
