/*
 * Runs libjpeg on memory the caller provides, pulling the file in small pieces and giving back RGB
 * rows one MCU row at a time. libjpeg's callbacks find the shared KitState through client_data,
 * whatever call they were made from. A failure inside a callback stores a status and jumps back to
 * the setjmp of the entry point that is running, which returns that status. Init has to succeed
 * before rows can be decoded, and release is needed after a failed init too, because init returns
 * early without freeing what it already holds.
 */
#include "source/pelu/galem/jpeg_decoder_kit.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace {

// Lies inside the caller's opaque bytes and must stay at one address: libjpeg keeps pointers to
// errors, source and the state itself.
struct KitState {
    struct jpeg_decompress_struct cinfo;
    struct jpeg_error_mgr errors;
    struct jpeg_source_mgr source;
    jmp_buf recover;
    PELUjpegFetchFn fetch;
    void* fetch_data;
    PELUglueContext* ctx;
    FILE* file;
    PELUjpegImageInfo* info;
    int64_t file_size;
    int64_t fetched;
    int32_t status;  // what a failed callback wants reported
    int32_t created;
    uint8_t* rows;
    uint8_t piece[PELU_JPEG_KIT_PIECE];
};
static_assert(sizeof(KitState) <= sizeof(PELUjpegKitState), "the caller's state holds the decoder");
static_assert(alignof(KitState) <= alignof(PELUjpegKitState), "the caller's state is aligned for the decoder");

KitState* prv_kit(PELUjpegKitState* state) { return reinterpret_cast<KitState*>(state->opaque); }

constexpr int32_t kPoolImages = 2;
// Two vertical samples of 8-row blocks make 16 rows. It sizes the line pointer array in
// decode_row, so init must refuse taller MCUs.
constexpr int32_t kMaxUnitRows = 16;

KitState* prv_state(j_common_ptr cinfo) { return static_cast<KitState*>(cinfo->client_data); }

// libjpeg requires that error_exit does not return, hence the longjmp. A status that is already
// set is kept; otherwise the error counts as a bad stream.
[[noreturn]] void prv_error_exit(j_common_ptr cinfo) {
    KitState* state = prv_state(cinfo);
    if (state->status == 0) {
        state->status = PELU_JPEG_KIT_BAD_STREAM;
    }
    longjmp(state->recover, 1);
}

// libjpeg's own messages would go to standard error; the callers report instead.
void prv_output_message(j_common_ptr) {}

// Nothing to prime: the zeroed state starts with bytes_in_buffer at 0, so libjpeg asks for the
// first piece as soon as it reads.
void prv_init_source(j_decompress_ptr) {}

// Replaces the whole piece, so it may run only when the previous one is used up. A 600-byte file
// arrives as 252, 252 and 96 bytes, and a fourth request finds count 0 and ends as a read error.
boolean prv_fill_input(j_decompress_ptr cinfo) {
    KitState* state = prv_state(reinterpret_cast<j_common_ptr>(cinfo));
    const int64_t left = state->file_size - state->fetched;
    const int32_t count = left < PELU_JPEG_KIT_PIECE ? static_cast<int32_t>(left) : PELU_JPEG_KIT_PIECE;
    int32_t got = 0;
    // Never more than the file holds: a file that ends before its image does is
    // a read error, not an image padded with made-up data.
    if (count <= 0 || state->fetch(state->ctx, state->file, state->piece, count, &got, state->fetch_data) != 0 ||
        got != count) {
        state->status = PELU_JPEG_KIT_READ_ERROR;
        longjmp(state->recover, 1);
    }
    state->fetched += got;
    state->source.next_input_byte = state->piece;
    state->source.bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

// A skip can run past the buffered bytes. With 100 bytes buffered and 300 to skip, it drops 100,
// fetches 252 and drops 200 of them, leaving 52. The loop cannot run on past the end of the file,
// because prv_fill_input jumps out there.
void prv_skip_input(j_decompress_ptr cinfo, long count) {
    KitState* state = prv_state(reinterpret_cast<j_common_ptr>(cinfo));
    while (count > 0) {
        if (state->source.bytes_in_buffer == 0) {
            prv_fill_input(cinfo);
        }
        const size_t step = static_cast<size_t>(count) < state->source.bytes_in_buffer ? static_cast<size_t>(count)
                                                                                       : state->source.bytes_in_buffer;
        state->source.next_input_byte += step;
        state->source.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

// The FILE belongs to the caller, so there is nothing to close here.
void prv_term_source(j_decompress_ptr) {}

// Rounds up for positive sizes: 17 pixels in 16-pixel MCUs give (17 + 15) / 16 = 2.
int32_t prv_ceil_div(int32_t a, int32_t b) { return (a + b - 1) / b; }

}  // namespace

int32_t pelu_jpeg_kit_init(PELUjpegKitState* caller, PELUglueContext* ctx, FILE* file, PELUjpegImageInfo* info,
                           PELUjpegFetchFn fetch, void* fetch_data, int32_t reduce, int64_t file_size) {
    if (caller == nullptr || info == nullptr || fetch == nullptr) {
        return PELU_JPEG_KIT_BAD_STREAM;
    }
    KitState* state = prv_kit(caller);
    // Forgets any pointers held before, so a state that still holds a decoder must be released
    // first.
    memset(state, 0, sizeof(*state));
    memset(info, 0, sizeof(*info));
    state->fetch = fetch;
    state->fetch_data = fetch_data;
    state->ctx = ctx;
    state->file = file;
    state->info = info;
    state->file_size = file_size;

    state->cinfo.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = prv_error_exit;
    state->errors.output_message = prv_output_message;
    // jpeg_create_decompress clears cinfo but keeps err and client_data, so both are set before it
    // and errors during creation still find the state.
    state->cinfo.client_data = state;
    // Must be armed before the first libjpeg call that can fail. The jump target is valid only
    // while this function runs, so decode_row arms its own.
    if (setjmp(state->recover) != 0) {
        return state->status;
    }
    jpeg_create_decompress(&state->cinfo);
    state->created = 1;
    state->source.init_source = prv_init_source;
    state->source.fill_input_buffer = prv_fill_input;
    state->source.skip_input_data = prv_skip_input;
    state->source.resync_to_restart = jpeg_resync_to_restart;
    state->source.term_source = prv_term_source;
    state->cinfo.src = &state->source;

    jpeg_read_header(&state->cinfo, TRUE);
    if (state->cinfo.progressive_mode) {
        return PELU_JPEG_KIT_PROGRESSIVE;
    }
    // Greyscale is expanded to RGB as well, so a row takes width x 3 bytes whatever the number of
    // components.
    state->cinfo.out_color_space = JCS_RGB;
    if (reduce != 0) {
        state->cinfo.scale_num = 1;
        state->cinfo.scale_denom = 8;
    }
    jpeg_start_decompress(&state->cinfo);
    const jpeg_decompress_struct& c = state->cinfo;
    // A scan of one component is coded in single blocks whatever its sampling.
    const int32_t block = c.min_DCT_scaled_size;
    const int32_t h = c.num_components == 1 ? 1 : c.max_h_samp_factor;
    const int32_t v = c.num_components == 1 ? 1 : c.max_v_samp_factor;
    info->width = static_cast<int32_t>(c.output_width);
    info->height = static_cast<int32_t>(c.output_height);
    info->components = c.num_components;
    info->scan_type = c.num_components == 1 ? 0 : 1;
    info->mcu_width = h * block;
    info->mcu_height = v * block;
    // A vertical factor of 4 at full size would need 32 rows, more than decode_row has line
    // pointers for.
    if (info->mcu_height > kMaxUnitRows || info->width <= 0 || info->height <= 0) {
        state->status = PELU_JPEG_KIT_BAD_STREAM;
        return state->status;
    }
    info->mcus_per_row = prv_ceil_div(info->width, info->mcu_width);
    info->mcus_per_col = prv_ceil_div(info->height, info->mcu_height);
    // One MCU row, reused by each decode_row call, so the caller must copy the pixels out before
    // asking for the next.
    state->rows = static_cast<uint8_t*>(glueAllocMemory(
        ctx, kPoolImages, static_cast<size_t>(info->width) * 3 * static_cast<size_t>(info->mcu_height)));
    if (state->rows == nullptr) {
        return PELU_JPEG_KIT_NO_MEMORY;
    }
    info->rows = state->rows;
    return 0;
}

int32_t pelu_jpeg_kit_decode_row(PELUjpegKitState* caller) {
    KitState* state = caller != nullptr ? prv_kit(caller) : nullptr;
    if (state == nullptr || state->created == 0 || state->rows == nullptr) {
        return PELU_JPEG_KIT_BAD_STREAM;
    }
    PELUjpegImageInfo* info = state->info;
    // Cleared first, so a call that fails or finds no more rows leaves no stale count behind.
    info->rows_decoded = 0;
    if (state->cinfo.output_scanline >= state->cinfo.output_height) {
        return PELU_JPEG_KIT_NO_MORE_ROWS;
    }
    // The error path reads only state, which does not change after setjmp; got and lines may hold
    // undefined values after the jump.
    if (setjmp(state->recover) != 0) {
        return state->status;
    }
    JSAMPROW lines[kMaxUnitRows];
    const size_t row_bytes = static_cast<size_t>(info->width) * 3;
    for (int32_t i = 0; i < info->mcu_height; ++i) {
        lines[i] = state->rows + static_cast<size_t>(i) * row_bytes;
    }
    int32_t got = 0;
    // libjpeg may return fewer lines than asked for, so this repeats until the MCU row is full or
    // the image ends. For 50 rows in 16-row MCUs the calls yield 16, 16, 16 and 2.
    while (got < info->mcu_height && state->cinfo.output_scanline < state->cinfo.output_height) {
        const JDIMENSION n =
            jpeg_read_scanlines(&state->cinfo, lines + got, static_cast<JDIMENSION>(info->mcu_height - got));
        if (n == 0) {
            break;
        }
        got += static_cast<int32_t>(n);
    }
    info->rows_decoded = got;
    return 0;
}

// Each resource is tested and then cleared, which makes a second call harmless. The info passed to
// init must still exist, since its rows pointer into the freed buffer is reset here.
void pelu_jpeg_kit_release(PELUjpegKitState* caller) {
    if (caller == nullptr) {
        return;
    }
    KitState* state = prv_kit(caller);
    if (state->created != 0) {
        jpeg_destroy_decompress(&state->cinfo);
        state->created = 0;
    }
    if (state->rows != nullptr) {
        glueFreeMemory(state->ctx, state->rows);
        state->rows = nullptr;
    }
    if (state->info != nullptr) {
        state->info->rows = nullptr;
    }
}
