#pragma once
// The run-length coding of an 8-bit coverage glyph (pixel format 0x10080008),
// written in one pass from the rasteriser's spans. The grid is width x rows
// values, top row first, each row left to right, cut into packets: a header byte
// (bit 7 repeat, bits 0-6 a count of 1 to 64, 64 written as 0x40) followed by one
// value byte (repeat) or count value bytes (literal).
#include <cstdint>

// Largest number of pixels one packet carries.
constexpr uint32_t QX_GUI_RLE_BLOCK = 64;

// One run of equal coverage on a row, laid out as the rasteriser hands it over.
struct tQxGuiRleSpan {
    int16_t x;
    uint16_t length;
    uint8_t coverage;
};

// Lives on the caller's stack for one glyph.
struct tQxGuiRle {
    uint8_t* out;
    uint32_t capacity;
    int32_t width;
    int32_t rows;
    int32_t left;         // x of the grid's first column in span coordinates
    int32_t top;          // rows above the baseline
    int32_t last_column;  // -1 at the start
    int32_t last_row;
    uint8_t block[QX_GUI_RLE_BLOCK];  // a repeat block keeps its value in block[0]
    uint8_t repeat;
    uint32_t count;  // 0: no open block
    uint32_t position;
    int32_t size_left;  // width x rows less the bytes written
    uint8_t overflow;
};

void Qx_Gui_Rle_Init(tQxGuiRle* state, uint8_t* buffer, int32_t width, int32_t rows, int32_t left, int32_t top,
                     uint32_t capacity);
// One batch of spans on the rasteriser's row y (upwards from the baseline).
// 0 when every span was taken, 22 when the batch or its rest was dropped (a
// row out of the grid or before the last one, a span past the right edge, left
// of the grid, or overlapping the last one).
int32_t Qx_Gui_Rle_Spans(int32_t y, int32_t count, const tQxGuiRleSpan* spans, tQxGuiRle* state);
void Qx_Gui_Rle_AddRun(tQxGuiRle* state, uint32_t length, uint8_t value);
// Writes the open block as one packet. When the buffer has no room for it, ends
// the stream with a terminator packet instead and writes nothing more.
void rle_flush(tQxGuiRle* state);
// Pads the grid with zeros to its end and writes the last packet; the stream's
// length in bytes.
void Qx_Gui_Rle_Finish(tQxGuiRle* state, uint32_t* byte_count);
// The end coordinates of a bitmap at (x, y) of the given size, and its row
// pitch in bytes for the format word's bits per pixel (bits 16 to 23): the end
// x times the bits, rounded up to whole bytes plus three, cut to a multiple of 4.
void Qx_Gui_Rle_BitmapSize(uint32_t format, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* end_x,
                           int32_t* end_y, uint32_t* pitch);
