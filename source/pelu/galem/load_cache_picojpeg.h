#pragma once
// JPEG images for the image cache: decoded into RGB565 in memory, or converted
// once, step by step, into a ".txi" texture file that later loads without
// decoding. Also the ".txi" file header.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "source/pelu/galem/jpeg_decoder_kit.h"
#include "source/pelu/libpelu/cache/create_cache.h"

// The ".txi" file: this header (little-endian), then the pixel rows.
struct PELUtxiHeader {
    uint32_t magic;        // "txi\n"
    uint32_t header_word;  // header size 40 in the low half, 0x2000 above
    int32_t data_size;
    uint32_t data_offset;  // 0 or 40: the data follows the header
    uint32_t format;       // PELUpixelFormat
    uint32_t pad;          // pixels added to width and height for the row stride
    int32_t width;
    int32_t height;
    int32_t image_size;   // the copy of the data size readers take
    uint32_t end_marker;  // 0xDEADBEEF
};
static_assert(sizeof(PELUtxiHeader) == 40, "the .txi header is 40 bytes");
static_assert(offsetof(PELUtxiHeader, image_size) == 32, ".txi header layout");

constexpr uint32_t PELU_TXI_MAGIC = 0x0A697874u;
constexpr uint32_t PELU_TXI_HEADER_WORD = 0x20000028u;
constexpr uint32_t PELU_TXI_END_MARKER = 0xDEADBEEFu;

struct PELUjpegOutput {
    FILE* source;
    FILE* target;  // NULL when decoding to memory
    char target_path[256];
    uint32_t format;
    int32_t reduce;
    PELUglueContext* ctx;
    int32_t buffer_size;
    uint8_t* buffer;
    int32_t width;
    int32_t height;
};

// The work area of one decoding.
struct PELUjpegDecoder {
    int32_t bytes_per_pixel;
    int32_t mcu_column;
    int32_t mcu_row;  // one step decodes one MCU row
    int32_t stride;
    PELUjpegImageInfo info;
    PELUjpegOutput* output;
    PELUjpegKitState state;
};

// Results of the conversion calls.
enum : int32_t {
    PELU_JPEG_DONE = 0,
    PELU_JPEG_MORE = 35,
};

size_t convert_jpeg_to_txi_work_size();
// 35 when the conversion is set up, else its final result (22 or 12).
int32_t convert_jpeg_to_txi_begin(PELUjpegDecoder* work, PELUglueContext* ctx, const char* jpeg_path,
                                  const char* txi_path);
// Decodes one MCU row: 35 while rows remain, then 0 with the file written, or 22.
int32_t convert_jpeg_to_txi_step(PELUjpegDecoder* work);
// Ends a conversion that has not finished: both files closed, the partial
// ".txi" removed, every buffer freed. 0; nothing to do after the last step.
int32_t convert_jpeg_to_txi_end(PELUjpegDecoder* work);
// The whole conversion in one call.
int32_t convert_jpeg_to_txi(PELUglueContext* ctx, const char* jpeg_path, const char* txi_path);

// The image cache's loader for ".jpg" and ".jpeg": a new RGB565 buffer (the one
// passed in is freed on success).
int32_t load_cache_jpeg(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                        int32_t* data_size, int32_t* capacity, uint8_t** buffer);

// One pixel in RGB565 as the decoder writes it.
uint16_t pelu_jpeg_rgb565(uint8_t r, uint8_t g, uint8_t b);
