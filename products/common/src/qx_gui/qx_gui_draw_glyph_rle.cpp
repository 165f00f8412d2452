/*
 * Packs the coverage spans of a glyph into run-length packets in a buffer the caller provides.
 * After Qx_Gui_Rle_Init, Qx_Gui_Rle_Spans takes the rows from top to bottom, turns the gaps
 * between spans into zero runs and passes everything to Qx_Gui_Rle_AddRun. That merges runs into
 * one open block, either a repeated value or a list of literal values, and rle_flush writes the
 * block out when it cannot grow. Qx_Gui_Rle_Finish must come last, as it fills the rest of the
 * grid and writes the block still open.
 */
#include "products/common/src/qx_gui/qx_gui_draw_glyph_rle.h"

#include <cstring>

#include "qx_private/qx_system/qx_debug_log.h"

static constexpr char kQxSource[] = "qx_gui_draw_glyph_rle.cpp";
static constexpr int32_t kDropped = 22;

void Qx_Gui_Rle_Init(tQxGuiRle* state, uint8_t* buffer, int32_t width, int32_t rows, int32_t left, int32_t top,
                     uint32_t capacity) {
    std::memset(state, 0, sizeof(*state));
    state->out = buffer;
    state->capacity = capacity;
    state->width = width;
    state->rows = rows;
    state->left = left;
    state->top = top;
    // Stands just before the grid, so a first span at column 0 has a gap of 1 and needs no zeros
    // in front.
    state->last_column = -1;
    state->last_row = 0;
    state->size_left = width * rows;
}

// Ends a stream that ran out of room: one packet that stands for what is left
// (at most 64 pixels, at least one), so a decoder that stops at the grid's end
// never reads past the buffer.
static void prv_terminate(tQxGuiRle* state) {
    ASSERT_Log(2, reinterpret_cast<uintptr_t>(&rle_flush), kQxSource, 116, "rle_flush", "0");
    state->overflow = 1;
    int32_t left = state->size_left;
    uint8_t header = left > 63 ? 0xC0 : static_cast<uint8_t>(0x80 | (left < 1 ? 1 : left));
    // rle_flush keeps two bytes free, so this fails only when the whole buffer is smaller than
    // that.
    if (static_cast<uint64_t>(state->position) + 2 <= state->capacity) {
        state->out[state->position++] = header;
        state->out[state->position++] = 0;
    }
    state->count = 0;
}

void rle_flush(tQxGuiRle* state) {
    if (state->overflow || state->count == 0) {
        return;
    }
    // Two bytes always stay free for the terminator.
    const int64_t room = static_cast<int64_t>(state->capacity) - 2;
    const int64_t pos = state->position;
    // Both forms count the header byte. With a capacity of 10 the room is 8: a literal block of 7
    // takes 8 bytes and fits, one of 8 does not.
    const bool fits = state->repeat ? pos + 2 <= room : pos + static_cast<int64_t>(state->count) < room;
    if (!fits) {
        prv_terminate(state);
        return;
    }
    uint8_t* out = state->out + state->position;
    // The top bit marks a repeat and the low seven hold the count: five equal pixels give 0x85,
    // five literal ones 0x05.
    out[0] = static_cast<uint8_t>((state->repeat ? 0x80 : 0x00) | (state->count & 0x7F));
    uint32_t written;
    if (state->repeat) {
        out[1] = state->block[0];
        written = 2;
    } else {
        std::memcpy(out + 1, state->block, state->count);
        written = 1 + state->count;
    }
    state->position += written;
    state->size_left -= static_cast<int32_t>(written);
    state->count = 0;
    state->repeat = 0;
}

// A repeat block past one packet goes out 64 at a time; the rest stays open.
static void prv_split(tQxGuiRle* state) {
    // A run of 150 goes out as 64 and 64 and leaves 22 open. A run of exactly 128 leaves 64 open,
    // since more equal pixels may still follow.
    while (state->count > QX_GUI_RLE_BLOCK) {
        const uint32_t rest = state->count - QX_GUI_RLE_BLOCK;
        const uint8_t value = state->block[0];
        state->count = QX_GUI_RLE_BLOCK;
        state->repeat = 1;
        rle_flush(state);
        // rle_flush has closed the block, so value, count and kind are set up again for the rest.
        // A rest of 1 counts as a literal.
        state->block[0] = value;
        state->count = rest;
        state->repeat = rest > 1 ? 1 : 0;
    }
}

static void prv_begin(tQxGuiRle* state, uint32_t length, uint8_t value) {
    state->block[0] = value;
    state->count = length;
    state->repeat = length > 1 ? 1 : 0;
    prv_split(state);
}

void Qx_Gui_Rle_AddRun(tQxGuiRle* state, uint32_t length, uint8_t value) {
    if (length == 0) {
        return;
    }
    if (state->count == 0) {
        prv_begin(state, length, value);
        return;
    }
    if (value == state->block[0] && (state->repeat || state->count == 1)) {
        state->repeat = 1;
        state->count += length;
        prv_split(state);
        return;
    }
    if (length == 1) {
        if (!state->repeat) {
            if (state->count < QX_GUI_RLE_BLOCK) {
                state->block[state->count++] = value;
                return;
            }
        } else if (state->count == 2) {
            // Turns a repeat of two into a literal block: 5, 5 and then 7 become 5, 5, 7. A repeat
            // keeps its value in block[0] only, so block[1] has to be filled first.
            state->block[1] = state->block[0];
            state->block[2] = value;
            state->count = 3;
            state->repeat = 0;
            return;
        }
        rle_flush(state);
        prv_begin(state, 1, value);
        return;
    }
    if (length == 2) {
        if (!state->repeat) {
            // Two equal pixels cost two bytes either way, so they join the literal block and save
            // closing it.
            if (state->count <= QX_GUI_RLE_BLOCK - 2) {
                state->block[state->count++] = value;
                state->block[state->count++] = value;
                return;
            }
            if (state->count == QX_GUI_RLE_BLOCK - 1) {
                state->block[state->count++] = value;
                rle_flush(state);
                prv_begin(state, 1, value);
                return;
            }
        }
        rle_flush(state);
        prv_begin(state, 2, value);
        return;
    }
    rle_flush(state);
    prv_begin(state, length, value);
}

int32_t Qx_Gui_Rle_Spans(int32_t y, int32_t count, const tQxGuiRleSpan* spans, tQxGuiRle* state) {
    // y grows upwards and rows count downwards: with top 10, y 9 is row 0.
    const int32_t row = state->top - 1 - y;
    if (row >= state->rows || row < state->last_row) {
        return kDropped;
    }
    // The row is entered only with its first span taken: a batch dropped whole
    // must not skip the rows in between.
    int32_t advanced = row - state->last_row;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t column = spans[i].x - state->left;
        const int32_t length = spans[i].length;
        if (column < 0 || column + length > state->width) {
            return kDropped;
        }
        const int32_t gap = column - state->last_column;
        if (advanced == 0 && gap < 1) {
            return kDropped;
        }
        bool zeros;
        if (advanced == 0) {
            zeros = gap > 1;
        } else if (advanced == 1) {
            zeros = !(column == 0 && state->last_column == state->width - 1);
        } else {
            zeros = true;
        }
        if (zeros) {
            // Counts the pixels skipped across row ends. With width 10, from column 7 to column 2
            // of the next row: gap -5, plus 10, minus 1, gives 4 zeros for columns 8, 9, 0 and 1.
            const int32_t run = gap + state->width * advanced - 1;
            if (run > 0) {
                Qx_Gui_Rle_AddRun(state, static_cast<uint32_t>(run), 0);
            }
        }
        state->last_row = row;
        Qx_Gui_Rle_AddRun(state, static_cast<uint32_t>(length), spans[i].coverage);
        state->last_column = column + length - 1;
        // Later spans of this call lie in the same row and are measured from the previous span's
        // end.
        advanced = 0;
    }
    return 0;
}

void Qx_Gui_Rle_Finish(tQxGuiRle* state, uint32_t* byte_count) {
    const bool complete = state->last_row == state->rows - 1 && state->last_column == state->width - 1;
    if (!complete && state->rows > 0 && state->width > 0) {
        tQxGuiRleSpan last = {static_cast<int16_t>(state->left + state->width - 1), 1, 0};
        // One zero pixel in the bottom right corner is enough: y = top - rows maps to the last
        // row, and the gap logic fills in everything before it.
        Qx_Gui_Rle_Spans(state->top - state->rows, 1, &last, state);
    }
    rle_flush(state);
    if (byte_count != nullptr) {
        *byte_count = state->position;
    }
}

void Qx_Gui_Rle_BitmapSize(uint32_t format, int32_t x, int32_t y, int32_t width, int32_t height, int32_t* end_x,
                           int32_t* end_y, uint32_t* pitch) {
    const int32_t ex = x + width;
    const int32_t ey = y + height;
    const uint32_t bits = (format >> 16) & 0xFFu;
    if (end_x != nullptr) *end_x = ex;
    if (end_y != nullptr) *end_y = ey;
    // Rounds a row up to whole 32-bit words: 10 pixels of 8 bits give (80 + 31) / 8 = 13, cut down
    // to 12 bytes. The width used is ex, so the x offset is part of each row.
    if (pitch != nullptr) *pitch = ((static_cast<uint32_t>(ex) * bits + 31u) / 8u) & ~3u;
}
