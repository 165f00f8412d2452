#pragma once
// Pixel-format arithmetic. A format code (PELUpixelFormat) holds the bits per
// pixel in bits 16-23; bits 28-29 mark a format whose rows are not padded to 4
// bytes; the low 28 bits identify the format.
#include <cstdint>

typedef uint32_t PELUpixelFormat;

constexpr uint32_t PELU_FORMAT_ID_MASK = 0x0FFFFFFFu;
constexpr uint32_t PELU_FORMAT_UNPADDED_MASK = 0x30000000u;

// The bytes of 16 pixels for the formats the renderer knows, else 4.
uint32_t pelu_row_alignment(PELUpixelFormat format);
// first = width + a, second = width + b, stride = bytes of (width + a) pixels,
// rounded up to 4 unless the format is unpadded. Any output may be null.
void pelu_row_layout(PELUpixelFormat format, int32_t width, int32_t a, int32_t b, int32_t* first, int32_t* second,
                     int32_t* stride);
