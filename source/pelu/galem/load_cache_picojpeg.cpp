/*
 * Decodes a JPEG into one RGB565 buffer and hands it to a cache slot or writes it to a ".txi"
 * file. Both routes use the same pair of functions: prv_decoder_setup starts the decoder and
 * allocates the image, then prv_decode_next adds an MCU row per call for as long as the result is
 * PELU_JPEG_MORE. In the stepwise conversion any other result goes through prv_finish, which
 * writes or deletes the target and frees the output record; a null work->output then marks the
 * conversion as over. The cache route does its own cleanup, because its record sits inside the
 * work block and its source file belongs to the caller.
 */
#include "source/pelu/galem/load_cache_picojpeg.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/pelulib/pelu_pixel.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"

namespace {

constexpr const char* kSource = "source/pelu/libpelu/../galem/load_cache_picojpeg";
constexpr int32_t kPoolImages = 2;
constexpr const char* kSaveFailed = "pjpeg_save_to_file returned Non-zero";

// The path may be null, as it is when decoding for the cache, where no file name is known.
void prv_document_error(const char* message, const char* path) {
    glueReportDocumentError(kSource, __LINE__, PELU_ERR_INVALID, message, path, nullptr);
}

// Elements are one byte, so the result of glueFileRead is a byte count and anything but the full
// count is a short read. In that case read is left untouched.
int32_t prv_fetch(PELUglueContext* ctx, FILE* file, uint8_t* buffer, int32_t count, int32_t* read, void*) {
    if (count > 0 && glueFileRead(ctx, buffer, 1, static_cast<size_t>(count), file) != static_cast<size_t>(count)) {
        return PELU_JPEG_KIT_READ_ERROR;
    }
    *read = count > 0 ? count : 0;
    return 0;
}

// Clearing the pointer lets prv_decode_next free the image on an error and prv_close_output pass
// here again without a double free.
void prv_free_image(PELUjpegOutput* out) {
    if (out->buffer != nullptr) {
        glueFreeMemory(out->ctx, out->buffer);
        out->buffer = nullptr;
    }
}

// Returns PELU_JPEG_MORE on success. On failure it frees nothing: the caller still has to release
// the kit state and the image, so work must have been zeroed beforehand.
int32_t prv_decoder_setup(PELUjpegDecoder* work) {
    PELUjpegOutput* out = work->output;
    switch (out->format) {
        case PELU_FORMAT_RGBA8888: work->bytes_per_pixel = 4; break;
        case PELU_FORMAT_RGB565: work->bytes_per_pixel = 2; break;
        case PELU_FORMAT_RGB888: work->bytes_per_pixel = 3; break;
        default: pelu_log("You passed an invalid output format to picojpeg"); return PELU_ERR_INVALID;
    }
    work->mcu_column = 0;
    work->mcu_row = 0;
    // A negative size becomes 0, which makes the decoder's first fetch fail as a read error.
    const int64_t size = glueFileSize(out->ctx, out->source);
    const int32_t status = pelu_jpeg_kit_init(&work->state, out->ctx, out->source, &work->info, prv_fetch, nullptr,
                                              out->reduce, size < 0 ? 0 : size);
    if (status != 0) {
        pelu_log("pjpeg_decode_init() failed with status %u\n", static_cast<unsigned>(status));
        if (status == PELU_JPEG_KIT_PROGRESSIVE) {
            pelu_log("Progressive JPEG files are not supported.\n");
            prv_document_error("Progressive jpeg files are not supported.",
                               out->target_path[0] != '\0' ? out->target_path : nullptr);
        }
        return PELU_ERR_INVALID;
    }
    out->width = work->info.width;
    out->height = work->info.height;
    // The stride may be larger than the pixels need: 17 RGB565 pixels take 34 bytes and get a
    // stride of 36.
    pelu_row_layout(out->format, out->width, 0, 0, nullptr, nullptr, &work->stride);
    // Multiplied in 64 bits and checked before the allocation, because buffer_size holds only 32
    // bits.
    const int64_t bytes = static_cast<int64_t>(work->stride) * out->height;
    if (bytes > INT32_MAX) {
        return PELU_ERR_NO_MEMORY;
    }
    out->buffer = static_cast<uint8_t*>(glueAllocMemory(out->ctx, kPoolImages, static_cast<size_t>(bytes)));
    if (out->buffer == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    // Pixel writes stop at the image width, so this is what gives the padding at the end of each
    // row a defined value of 0.
    memset(out->buffer, 0, static_cast<size_t>(bytes));
    out->buffer_size = static_cast<int32_t>(bytes);
    return PELU_JPEG_MORE;
}

// RGB565 goes out low byte first whatever the host's byte order. The last branch is RGB888, stored
// as B, G, R; prv_decoder_setup has already refused other formats.
void prv_store_pixel(uint8_t* p, uint32_t format, uint8_t r, uint8_t g, uint8_t b) {
    if (format == PELU_FORMAT_RGB565) {
        const uint16_t v = pelu_jpeg_rgb565(r, g, b);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    } else if (format == PELU_FORMAT_RGBA8888) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    } else {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
}

// One MCU row into the image; the decoder hands whole rows, already clipped to
// the image's width.
int32_t prv_decode_next(PELUjpegDecoder* work) {
    PELUjpegOutput* out = work->output;
    const int32_t status = pelu_jpeg_kit_decode_row(&work->state);
    if (status == PELU_JPEG_KIT_NO_MORE_ROWS) {
        // Reaching the end of the image is a success, so the buffer stays.
        return PELU_JPEG_DONE;
    }
    // The second test stops a row beyond the computed count from being written past the buffer.
    // Nothing is logged for it, since the decoder itself reported no error.
    if (status != 0 || work->mcu_row >= work->info.mcus_per_col) {
        if (status != 0) {
            pelu_log("pjpeg_decode_mcu() failed with status %u\n", static_cast<unsigned>(status));
        }
        prv_free_image(out);
        return PELU_ERR_INVALID;
    }
    const PELUjpegImageInfo& info = work->info;
    // Assumes full MCU rows above this one. In an image 50 rows high, MCU row 3 starts at 48 and
    // its rows_decoded of 2 fills rows 48 and 49.
    const int32_t first = work->mcu_row * info.mcu_height;
    for (int32_t y = 0; y < info.rows_decoded && first + y < out->height; ++y) {
        const uint8_t* src = info.rows + static_cast<size_t>(y) * static_cast<size_t>(info.width) * 3;
        uint8_t* dst = out->buffer + static_cast<size_t>(first + y) * static_cast<size_t>(work->stride);
        for (int32_t x = 0; x < out->width; ++x) {
            prv_store_pixel(dst + static_cast<size_t>(x) * work->bytes_per_pixel, out->format, src[3 * x],
                            src[3 * x + 1], src[3 * x + 2]);
        }
    }
    work->mcu_column = 0;
    work->mcu_row += 1;
    // Completion is reported together with the last row, so the caller needs no extra call to find
    // the end.
    return work->mcu_row >= info.mcus_per_col ? PELU_JPEG_DONE : PELU_JPEG_MORE;
}

// Closes whatever is still open, then frees the record last, because ctx and target_path are read
// from it until then. It fits only records allocated on their own, as convert_jpeg_to_txi_begin
// does; the work area itself stays with the caller.
void prv_close_output(PELUjpegDecoder* work, bool remove_target) {
    PELUjpegOutput* out = work->output;
    if (out->source != nullptr) {
        glueFileClose(out->ctx, out->source);
        out->source = nullptr;
    }
    // After prv_finish the target is already null, so a finished file is neither closed twice nor
    // deleted here.
    if (out->target != nullptr) {
        glueFileClose(out->ctx, out->target);
        out->target = nullptr;
        if (remove_target) {
            glueFileDelete(out->ctx, out->target_path);
        }
    }
    pelu_jpeg_kit_release(&work->state);
    prv_free_image(out);
    glueFreeMemory(out->ctx, out);
    work->output = nullptr;
}

// Takes 0 to write the file or an error to discard it; either way work->output is null afterwards.
// Each failure comes back as PELU_ERR_INVALID, even when setup ran out of memory.
int32_t prv_finish(PELUjpegDecoder* work, int32_t error) {
    PELUjpegOutput* out = work->output;
    glueFileClose(out->ctx, out->source);
    out->source = nullptr;
    if (error == 0) {
        PELUtxiHeader header = {};
        header.magic = PELU_TXI_MAGIC;
        header.header_word = PELU_TXI_HEADER_WORD;
        header.data_size = out->buffer_size;
        header.data_offset = 0;
        // Fixed to match the format convert_jpeg_to_txi_begin sets; the two must change together.
        header.format = PELU_FORMAT_RGB565;
        header.pad = 0;
        header.width = out->width;
        header.height = out->height;
        header.image_size = out->buffer_size;
        header.end_marker = PELU_TXI_END_MARKER;
        // Both writes count bytes. For a 17 x 9 image that is 40 for the header and 36 x 9 = 324
        // for the pixels.
        if (glueFileWrite(out->ctx, &header, 1, sizeof(header), out->target) != sizeof(header) ||
            glueFileWrite(out->ctx, out->buffer, 1, static_cast<size_t>(out->buffer_size), out->target) !=
                static_cast<size_t>(out->buffer_size)) {
            error = PELU_ERR_INVALID;
        }
    }
    // A file that does not close cleanly was not written whole either.
    const int close_rc = glueFileClose(out->ctx, out->target);
    out->target = nullptr;
    if (error == 0 && close_rc != 0) {
        error = PELU_ERR_INVALID;
    }
    if (error != 0) {
        prv_document_error(kSaveFailed, out->target_path);
        // Done only after the target is closed, so no open handle refers to the file being
        // removed.
        glueFileDelete(out->ctx, out->target_path);
    }
    prv_close_output(work, false);
    return error == 0 ? PELU_JPEG_DONE : PELU_ERR_INVALID;
}

}  // namespace

// Scales by 31/255 and 63/255 in fixed point, rounding down. The factors lie slightly above the
// exact ratios so that 255 still reaches 31 and 63. For 128 the results are 15, 31 and 15, packed
// as 0x7BEF. The largest product is about 2.1 billion, which fits in 32 unsigned bits.
uint16_t pelu_jpeg_rgb565(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t r5 = (static_cast<uint32_t>(r) * 8158456u) >> 26;
    const uint32_t g6 = (static_cast<uint32_t>(g) * 8290044u) >> 25;
    const uint32_t b5 = (static_cast<uint32_t>(b) * 8158456u) >> 26;
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

size_t convert_jpeg_to_txi_work_size() { return sizeof(PELUjpegDecoder); }

int32_t convert_jpeg_to_txi_begin(PELUjpegDecoder* work, PELUglueContext* ctx, const char* jpeg_path,
                                  const char* txi_path) {
    if (work == nullptr || ctx == nullptr || jpeg_path == nullptr || txi_path == nullptr) {
        prv_document_error(kSaveFailed, jpeg_path);
        return PELU_ERR_INVALID;
    }
    // Gives the kit the zeroed state it needs, so releasing works even if setup fails before the
    // decoder is created.
    memset(work, 0, sizeof(*work));
    auto* out = static_cast<PELUjpegOutput*>(glueAllocMemory(ctx, kPoolImages, sizeof(PELUjpegOutput)));
    if (out == nullptr) {
        return PELU_ERR_NO_MEMORY;
    }
    memset(out, 0, sizeof(*out));
    out->ctx = ctx;
    out->source = glueFileOpen(ctx, jpeg_path, "rb");
    // The target is opened only once the source is open, so a missing JPEG neither creates nor
    // truncates the ".txi" file.
    out->target = out->source != nullptr ? glueFileOpen(ctx, txi_path, "wb") : nullptr;
    if (out->source == nullptr || out->target == nullptr) {
        prv_document_error(kSaveFailed, jpeg_path);
        if (out->source != nullptr) {
            glueFileClose(ctx, out->source);
        }
        glueFreeMemory(ctx, out);
        return PELU_ERR_INVALID;
    }
    pelu_strlcpy(out->target_path, txi_path, sizeof(out->target_path));
    out->format = PELU_FORMAT_RGB565;
    out->reduce = 0;
    work->output = out;
    const int32_t rc = prv_decoder_setup(work);
    // A failed setup is finished at once: files closed, target deleted, record freed. The caller
    // then owes no call to convert_jpeg_to_txi_end.
    return rc == PELU_JPEG_MORE ? rc : prv_finish(work, rc);
}

// Call it only while the last result was PELU_JPEG_MORE. After a final result work->output is null
// and another step is reported as an error.
int32_t convert_jpeg_to_txi_step(PELUjpegDecoder* work) {
    if (work == nullptr || work->output == nullptr) {
        glueReportError(PELU_ERR_INVALID, "convert_jpeg_to_txi_step", __LINE__);
        return PELU_ERR_INVALID;
    }
    const int32_t rc = prv_decode_next(work);
    return rc == PELU_JPEG_MORE ? rc : prv_finish(work, rc);
}

int32_t convert_jpeg_to_txi_end(PELUjpegDecoder* work) {
    if (work == nullptr) {
        glueReportError(PELU_ERR_INVALID, "convert_jpeg_to_txi_end", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Null after a finished or failed conversion, which makes ending it again a success with no
    // effect.
    if (work->output != nullptr) {
        prv_close_output(work, true);
    }
    return 0;
}

int32_t convert_jpeg_to_txi(PELUglueContext* ctx, const char* jpeg_path, const char* txi_path) {
    auto* work = static_cast<PELUjpegDecoder*>(glueAllocMemory(ctx, kPoolImages, convert_jpeg_to_txi_work_size()));
    if (work == nullptr) {
        prv_document_error(kSaveFailed, jpeg_path);
        return PELU_ERR_NO_MEMORY;
    }
    int32_t rc = convert_jpeg_to_txi_begin(work, ctx, jpeg_path, txi_path);
    // The loop ends only on a final result, by which time begin or step has cleaned up, so just
    // the work area is left to free.
    while (rc == PELU_JPEG_MORE) {
        rc = convert_jpeg_to_txi_step(work);
    }
    glueFreeMemory(ctx, work);
    return rc;
}

int32_t load_cache_jpeg(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                        int32_t* data_size, int32_t* capacity, uint8_t** buffer) {
    if (cache == nullptr || source == nullptr || kind != PELU_SOURCE_FILE) {
        glueReportError(PELU_ERR_INVALID, "load_cache_jpeg", __LINE__);
        return PELU_ERR_INVALID;
    }
    PELUglueContext* ctx = cache->ctx;
    // The work area and the output record in one block.
    auto* work = static_cast<PELUjpegDecoder*>(
        glueAllocMemory(ctx, kPoolImages, sizeof(PELUjpegDecoder) + sizeof(PELUjpegOutput)));
    if (work == nullptr) {
        prv_document_error("pjpeg_load_from_file returned NULL", nullptr);
        return PELU_ERR_INVALID;
    }
    memset(work, 0, sizeof(PELUjpegDecoder) + sizeof(PELUjpegOutput));
    // The decoder's size is a multiple of its 16-byte alignment, so the record right behind it is
    // aligned too. The memset above left target null and target_path empty.
    auto* out = reinterpret_cast<PELUjpegOutput*>(work + 1);
    out->ctx = ctx;
    out->source = static_cast<FILE*>(source);
    out->format = PELU_FORMAT_RGB565;
    work->output = out;
    int32_t rc = prv_decoder_setup(work);
    while (rc == PELU_JPEG_MORE) {
        rc = prv_decode_next(work);
    }
    // Released on success and failure alike. The finished image is a separate allocation and
    // survives this.
    pelu_jpeg_kit_release(&work->state);
    // Slots keep their sizes in 16 bits.
    if (rc == PELU_JPEG_DONE && (out->width > INT16_MAX || out->height > INT16_MAX)) {
        rc = PELU_ERR_INVALID;
    }
    // Ownership of the image passes to the caller here. The old buffer is freed only now, so a
    // failed load leaves the caller's buffer and sizes as they were.
    if (rc == PELU_JPEG_DONE && out->buffer != nullptr) {
        if (*buffer != nullptr) {
            glueFreeMemory(ctx, *buffer);
        }
        *buffer = out->buffer;
        *format = PELU_FORMAT_RGB565;
        *width = static_cast<int16_t>(out->width);
        *height = static_cast<int16_t>(out->height);
        *data_size = out->buffer_size;
        *capacity = out->buffer_size;
    } else {
        // May find the buffer already freed by prv_decode_next. Whatever went wrong, the caller
        // gets PELU_ERR_INVALID.
        prv_free_image(out);
        prv_document_error(kSaveFailed, nullptr);
        rc = PELU_ERR_INVALID;
    }
    glueFreeMemory(ctx, work);
    return rc;
}
