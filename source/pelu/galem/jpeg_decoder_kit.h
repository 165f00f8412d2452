#pragma once
// The baseline JPEG decoder under the image cache, over libjpeg-turbo: a state
// owned by the caller, input fetched through a callback in pieces of at most
// 252 bytes, and output one MCU row at a time as 8-bit RGB rows. Progressive
// files are refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

// Statuses of the decoder (0 success).
enum : int32_t {
    PELU_JPEG_KIT_NO_MORE_ROWS = 1,  // every MCU row has been handed out
    PELU_JPEG_KIT_BAD_STREAM = 2,    // not a JPEG this decoder takes, or broken data
    PELU_JPEG_KIT_NO_MEMORY = 3,
    PELU_JPEG_KIT_READ_ERROR = 33,  // the fetch callback came back short
    PELU_JPEG_KIT_PROGRESSIVE = 37,
};

constexpr int32_t PELU_JPEG_KIT_PIECE = 252;

// Reads count bytes of file into buffer; 0, or PELU_JPEG_KIT_READ_ERROR when fewer came.
typedef int32_t (*PELUjpegFetchFn)(PELUglueContext* ctx, FILE* file, uint8_t* buffer, int32_t count, int32_t* read,
                                   void* data);

struct PELUjpegImageInfo {
    int32_t width;
    int32_t height;
    int32_t components;
    int32_t mcus_per_row;
    int32_t mcus_per_col;
    int32_t scan_type;  // 0 greyscale, 1 colour
    int32_t mcu_width;  // 8 or 16 (1 or 2 in the 1/8-size mode)
    int32_t mcu_height;
    const uint8_t* rows;  // the last MCU row: rows_decoded rows of width x 3 bytes, R G B
    int32_t rows_decoded;
};

// The decoder's state, owned by the caller (zero-filled before the first call);
// what is inside is the decoder's own.
constexpr size_t PELU_JPEG_KIT_STATE_SIZE = 2048;
struct PELUjpegKitState {
    alignas(16) uint8_t opaque[PELU_JPEG_KIT_STATE_SIZE];
};

// Reads the headers and prepares decoding; info is filled and kept up to date.
int32_t pelu_jpeg_kit_init(PELUjpegKitState* state, PELUglueContext* ctx, FILE* file, PELUjpegImageInfo* info,
                           PELUjpegFetchFn fetch, void* fetch_data, int32_t reduce, int64_t file_size);
// Decodes the next MCU row into info->rows: 0, PELU_JPEG_KIT_NO_MORE_ROWS, or an error.
int32_t pelu_jpeg_kit_decode_row(PELUjpegKitState* state);
// Frees everything the decoder holds; safe to call twice and after a failed init.
void pelu_jpeg_kit_release(PELUjpegKitState* state);
