/*
 * Turns the content behind a path into the data, size and format of one cache slot.
 * load_cache_file takes the slot's old block, builds the full path, picks a loader by extension,
 * runs it without holding the cache lock, and then publishes the result under the lock. The
 * loaders share one contract: buffer and capacity describe a block that may be reused, replaced or
 * lost on failure, and the other outputs are written once the content has been read. PNG input
 * goes through libpng's progressive callbacks, which share a PngState, while the other loaders
 * read straight into the block. 9-patch insets are worked out from the finished pixels, so a
 * decoded PNG and a .txi texture go through the same scan. make_compiled_xml_path stands apart and
 * only builds a name.
 */
#include "source/pelu/libpelu/cache/load_cache_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "source/pelu/galem/load_cache_picojpeg.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/pelulib/pelu_hash.h"
#include "source/pelu/libpelu/pelulib/pelu_pixel.h"
#include "source/pelu/libpelu/pelulib/strlcat.h"

namespace {

constexpr const char* kSource = "source/pelu/libpelu/cache/load_cache_file";
constexpr int32_t kPoolImages = 2;
constexpr int32_t kPoolText = 3;
constexpr int32_t kPoolBinary = 12;
// Counts the terminating zero, so a full path has at most 255 characters.
constexpr size_t kPathBytes = 256;
// Both the smallest block the binary loader asks for and the step by which it grows.
constexpr int32_t kBinaryChunk = 20000;
constexpr size_t kPngPiece = 256;

// Hands the code back, so a caller can report and return in one statement.
int32_t prv_fail(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

// Every loader reads an open file or a block of memory.
bool prv_bad_source(const PELUcache* cache, const void* source, int32_t kind) {
    return cache == nullptr || source == nullptr || (kind != PELU_SOURCE_FILE && kind != PELU_SOURCE_MEMORY);
}

// The file error number, never 0: a failure must not read as success.
int32_t prv_file_error(PELUglueContext* ctx) {
    const int32_t err = glueFileError(ctx);
    return err != 0 ? err : PELU_ERR_INVALID;
}

// Text and binary content have a format of their own and no size.
void prv_not_an_image(uint32_t kind_format, uint32_t* format, int16_t* width, int16_t* height) {
    *format = kind_format;
    *width = 0;
    *height = 0;
}

// Makes the buffer at least bytes long without keeping its content.
bool prv_reserve(PELUglueContext* ctx, int32_t pool, int32_t bytes, int32_t* capacity, uint8_t** buffer) {
    // A block that is already large enough is kept as it is, with its old bytes and its real
    // capacity.
    if (*buffer != nullptr && *capacity >= bytes) {
        return true;
    }
    // The old block goes before the new one is requested, so the two are never held together. If
    // the request fails, the pair ends up as null and 0, and nobody can free the old block a
    // second time.
    if (*buffer != nullptr) {
        glueFreeMemory(ctx, *buffer);
    }
    *buffer = static_cast<uint8_t*>(glueAllocMemory(ctx, pool, static_cast<size_t>(bytes)));
    *capacity = *buffer != nullptr ? bytes : 0;
    return *buffer != nullptr;
}

// The length is compared first, so that the subtraction cannot point before the start of a text
// shorter than the tail.
bool prv_ends_with(const char* text, size_t length, const char* tail) {
    const size_t n = strlen(tail);
    return length >= n && memcmp(text + length - n, tail, n) == 0;
}

// ---- 9-patch insets ----

int32_t prv_marker_bytes(uint32_t format, uint8_t marker[4]) {
    // Builds the bytes of an opaque black pixel as they lie in memory and returns how many there
    // are. Formats without alpha keep the zeros; with alpha, the alpha bits are set, as in 00 F0
    // for 0x01104444. A return of 0 means that the format cannot be scanned.
    memset(marker, 0, 4);
    switch (format) {
        case 0x00080008u: return 1;
        case 0x00208888u:
        case 0x01208888u:
        case 0x02208888u: marker[3] = 0xFF; return 4;
        case 0x01100565u: return 2;
        case 0x01104444u: marker[1] = 0xF0; return 2;
        case 0x01180888u: return 3;
        default: return 0;
    }
}

// Counts the pixels before the first marker run and those after its end, along
// count pixels step bytes apart.
void prv_count_border(const uint8_t* p, int32_t count, int32_t step, const uint8_t* marker, int32_t bpp,
                      int32_t* before, int32_t* after) {
    // Example: with 10 pixels and the marker on pixels 3 to 6, before is 3 and after is 10 - 7 =
    // 3. Without a marker, before is count and after is 0. Only the first run counts; a later one
    // falls into after.
    int32_t i = 0;
    while (i < count && memcmp(p + static_cast<ptrdiff_t>(i) * step, marker, static_cast<size_t>(bpp)) != 0) {
        ++i;
    }
    *before = i;
    while (i < count && memcmp(p + static_cast<ptrdiff_t>(i) * step, marker, static_cast<size_t>(bpp)) == 0) {
        ++i;
    }
    *after = count - i;
}

// The top row of the image gives the left and right insets, the left column gives the top and
// bottom ones. The caller must pass the stride the pixels were stored with, because the column is
// walked one stride at a time.
void prv_nine_patch_insets(const uint8_t* data, uint32_t format, int32_t width, int32_t height, int32_t stride,
                           uint8_t insets[4], const char* path) {
    uint8_t marker[4];
    const int32_t bpp = prv_marker_bytes(format, marker);
    int32_t n = 0;
    int32_t t = 0;
    int32_t c = 0;
    int32_t m = 0;
    if (bpp > 0) {
        // The row moves on by one pixel per step and the column by one row, with the same marker
        // compared in both.
        prv_count_border(data, width, bpp, marker, bpp, &n, &t);
        prv_count_border(data, height, stride, marker, bpp, &c, &m);
    }
    // A missing marker, or one that touches either end of the border, leaves a count at 0 and the
    // file is refused. An unscannable format ends here too, because its counts were never filled.
    if (c > 0 && n > 0 && m > 0 && t > 0) {
        // The counts include the one-pixel border itself, so 1 comes off: 3 pixels before the
        // marker make an inset of 2. The order is top, bottom, left, right.
        insets[0] = static_cast<uint8_t>(c - 1);
        insets[1] = static_cast<uint8_t>(m - 1);
        insets[2] = static_cast<uint8_t>(n - 1);
        insets[3] = static_cast<uint8_t>(t - 1);
        return;
    }
    // The insets stay as the caller set them, and the load itself goes on.
    glueReportDocumentError(kSource, __LINE__, PELU_ERR_INVALID, "Invalid 9-patch file", path, nullptr);
}

// ---- PNG ----

struct PngState {
    PELUglueContext* ctx;
    // Set to 1 before decoding and cleared by prv_png_end. If it is still set when the input runs
    // out, the image was cut short.
    int32_t running;
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t stride;
    // The stride times the height of this image. The capacity below can be larger, when the block
    // comes from an earlier load.
    int32_t bytes;
    int32_t capacity;
    uint8_t* buffer;
};

// libpng passes back the glue context it was given at creation, so its own structures come from
// the same pool as the pixels.
png_voidp prv_png_alloc(png_structp png, png_alloc_size_t size) {
    return glueAllocMemory(static_cast<PELUglueContext*>(png_get_mem_ptr(png)), kPoolImages, size);
}

void prv_png_free(png_structp png, png_voidp block) {
    if (block != nullptr) {
        glueFreeMemory(static_cast<PELUglueContext*>(png_get_mem_ptr(png)), block);
    }
}

// libpng does not allow an error handler to return. The jump lands at the setjmp in
// prv_png_decode, also for the png_error calls that prv_png_info makes itself.
[[noreturn]] void prv_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings are dropped and decoding goes on.
void prv_png_warning(png_structp, png_const_charp) {}

// libpng calls this once the chunks before the image data are known. It chooses the output format,
// requests the conversions that lead to it, and prepares the block that prv_png_row fills.
void prv_png_info(png_structp png, png_infop info) {
    auto* st = static_cast<PngState*>(png_get_progressive_ptr(png));
    st->format = PELU_FORMAT_RGBA8888;
    // Lets libpng expand the passes of an interlaced image to full rows, which prv_png_row then
    // merges.
    png_set_interlace_handling(png);
    const png_byte color = png_get_color_type(png, info);
    if (color == PNG_COLOR_TYPE_RGB || color == PNG_COLOR_TYPE_PALETTE) {
        // These colour types carry no alpha channel, so an opaque byte is added after each pixel
        // to reach the four bytes of RGBA8888.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    if (color == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    // A tRNS chunk gives transparency to a type without an alpha channel; it is turned into real
    // alpha here.
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (trns) {
        png_set_tRNS_to_alpha(png);
    }
    if (png_get_bit_depth(png, info) == 16) {
        png_set_strip_16(png);
    }
    // Grey images take one byte per pixel, whatever depth they were stored with.
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
        st->format = PELU_FORMAT_GREY8;
        if (png_get_bit_depth(png, info) < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        if (color == PNG_COLOR_TYPE_GRAY_ALPHA || trns) {
            // GREY8 has no room for alpha, so the pixels are blended onto black and the alpha is
            // dropped: a fully transparent white pixel becomes 0.
            png_color_16 black = {};
            png_set_background(png, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
    }
    // Applies the requests above to the info structure. They must all come before it, and the row
    // size checked below is only right after it.
    png_read_update_info(png, info);
    st->width = static_cast<int32_t>(png_get_image_width(png, info));
    st->height = static_cast<int32_t>(png_get_image_height(png, info));
    // The loaders hand out width and height as int16_t, so a larger image would not survive the
    // conversion.
    if (st->width > INT16_MAX || st->height > INT16_MAX) {
        png_error(png, "image too large");
    }
    int32_t stride = 0;
    pelu_row_layout(st->format, st->width, 0, 0, nullptr, nullptr, &stride);
    // The row libpng hands over must fit the row the format gives it.
    if (static_cast<int64_t>(png_get_rowbytes(png, info)) > stride) {
        png_error(png, "unexpected row size");
    }
    st->stride = stride;
    // Computed in 64 bits: 32767 x 32767 pixels of four bytes are 4294705156 bytes, which passes
    // the size check above but not an int32_t.
    const int64_t bytes = static_cast<int64_t>(stride) * st->height;
    if (bytes > INT32_MAX ||
        !prv_reserve(st->ctx, kPoolImages, static_cast<int32_t>(bytes), &st->capacity, &st->buffer)) {
        png_error(png, "out of memory");
    }
    st->bytes = static_cast<int32_t>(bytes);
    // A reused block still holds the pixels of an earlier load, and interlaced passes merge into
    // what is there. The whole capacity is cleared, not just the part this image uses.
    memset(st->buffer, 0, static_cast<size_t>(st->capacity));
}

void prv_png_row(png_structp png, png_bytep row, png_uint_32 number, int) {
    auto* st = static_cast<PngState*>(png_get_progressive_ptr(png));
    // libpng passes a null row when an interlace pass brings nothing new for that line, and the
    // earlier content must stay.
    if (row == nullptr || static_cast<int32_t>(number) >= st->height) {
        return;
    }
    // For an interlaced image this writes only the pixels of the current pass; otherwise it copies
    // the whole row.
    png_progressive_combine_row(png, st->buffer + static_cast<ptrdiff_t>(number) * st->stride, row);
}

void prv_png_end(png_structp png, png_infop) { static_cast<PngState*>(png_get_progressive_ptr(png))->running = 0; }

// Runs the progressive reader over the input; 0 when the image ended.
int32_t prv_png_decode(PngState* st, void* source, int32_t kind, int32_t length) {
    // The library's own version string: a structure asked for under another
    // version is refused by libpng.
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, st, prv_png_error, prv_png_warning, st->ctx,
                                               prv_png_alloc, prv_png_free);
    if (png == nullptr) {
        return PELU_ERR_INVALID;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PELU_ERR_INVALID;
    }
    uint8_t piece[kPngPiece];
    // Each png_error raised from here on returns to this point, including those from the
    // callbacks. It is set once both structures exist, so both can be released. The pixel block
    // stays in st, which belongs to the caller.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PELU_ERR_INVALID;
    }
    png_set_progressive_read_fn(png, st, prv_png_info, prv_png_row, prv_png_end);
    auto* memory = static_cast<uint8_t*>(source);
    int32_t offset = 0;
    while (st->running != 0) {
        size_t got = 0;
        if (kind == PELU_SOURCE_FILE) {
            got = glueFileRead(st->ctx, piece, 1, sizeof(piece), static_cast<FILE*>(source));
            png_process_data(png, info, piece, got);
        } else {
            // The last piece is shorter: 600 bytes are fed as 256, 256 and 88, and a further round
            // would get 0.
            got = static_cast<size_t>(length - offset) < kPngPiece ? static_cast<size_t>(length - offset) : kPngPiece;
            png_process_data(png, info, memory + offset, got);
            offset += static_cast<int32_t>(got);
        }
        // The input is used up. If prv_png_end has not run by then, running is still 1 and the
        // result is an error.
        if (got == 0) {
            break;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // An image that never reached its end is not an image.
    return st->running == 0 ? 0 : PELU_ERR_INVALID;
}

// ---- .txi ----

// The sizes a slot can hold, and enough data for every row they describe: the
// renderer and the 9-patch scan read stride x padded height bytes.
bool prv_txi_fits(const PELUtxiHeader& h) {
    // Limits each value before the stride is computed, so the casts below keep them and width and
    // height fit the int16_t outputs.
    if (h.width < 0 || h.width > INT16_MAX || h.height < 0 || h.height > INT16_MAX || h.pad > INT16_MAX) {
        return false;
    }
    // A format without bits per pixel has no rows to measure. prv_marker_bytes knows none of these
    // formats either, so the 9-patch scan does not read them.
    if (((h.format >> 16) & 0xFF) == 0) {
        return true;
    }
    int32_t stride = 0;
    pelu_row_layout(h.format, h.width, static_cast<int32_t>(h.pad), static_cast<int32_t>(h.pad), nullptr, nullptr,
                    &stride);
    // Example: with a stride of 40, a height of 5 and a pad of 1, image_size must be at least 240.
    return static_cast<int64_t>(stride) * (h.height + static_cast<int64_t>(h.pad)) <= h.image_size;
}

// ---- full path and extension ----

bool prv_is_relative(const char* path) {
    // An empty path, a drive letter, a leading slash or backslash and an http address all count as
    // not relative. The test for an empty path comes before path[1] is read, which would otherwise
    // lie past the terminator.
    return strncmp(path, "http://", 7) != 0 && path[0] != '\0' && path[1] != ':' && path[0] != '/' && path[0] != '\\';
}

enum eLoader : int32_t { kLoaderText, kLoaderBinary, kLoaderPng, kLoaderJpeg, kLoaderTxi, kLoaderNone };

struct ExtensionRow {
    const char* extension;
    eLoader loader;
    // Whether a texture named like the file plus ".txi" is tried before the file itself.
    bool companion;
};

constexpr ExtensionRow kExtensions[] = {
    {".png", kLoaderPng, true},  {".jpg", kLoaderJpeg, false}, {".jpeg", kLoaderJpeg, false},
    {".bmp", kLoaderNone, true}, {".txi", kLoaderTxi, false},  {".ttf", kLoaderBinary, false},
};

ExtensionRow prv_choose_loader(const char* full) {
    // Takes everything from the last dot of the whole path, and the comparison is case-sensitive.
    // "a.PNG", a name without a dot, and "x.d/file" (where ".d/file" is compared) are therefore
    // all loaded as text.
    const char* dot = strrchr(full, '.');
    if (dot != nullptr) {
        for (const ExtensionRow& row : kExtensions) {
            if (strcmp(dot, row.extension) == 0) {
                return row;
            }
        }
    }
    return {"", kLoaderText, false};
}

// Collects the outcome of a load outside the slot, so the slot is changed only in one step at the
// end. While a load runs, this structure owns the buffer.
struct LoadResult {
    uint32_t format;
    uint32_t pad;
    int16_t width;
    int16_t height;
    int32_t data_size;
    int32_t capacity;
    uint8_t* buffer;
};

// Leaves the file open for the caller to close, on success and on failure.
int32_t prv_run_loader(PELUcache* cache, eLoader loader, FILE* file, LoadResult* r, const char* full) {
    switch (loader) {
        case kLoaderText:
            return load_cache_text(cache, file, PELU_SOURCE_FILE, &r->format, &r->width, &r->height, &r->data_size,
                                   &r->capacity, &r->buffer);
        case kLoaderBinary:
            return load_cache_binary(cache, file, PELU_SOURCE_FILE, &r->format, &r->width, &r->height, &r->data_size,
                                     &r->capacity, &r->buffer);
        case kLoaderPng:
            return load_cache_png(cache, file, PELU_SOURCE_FILE, &r->format, &r->width, &r->height, &r->data_size,
                                  &r->capacity, &r->buffer);
        case kLoaderJpeg:
            return load_cache_jpeg(cache, file, PELU_SOURCE_FILE, &r->format, &r->width, &r->height, &r->data_size,
                                   &r->capacity, &r->buffer);
        case kLoaderTxi:
            return load_cache_txi(cache, file, PELU_SOURCE_FILE, &r->format, &r->width, &r->height, &r->data_size,
                                  &r->capacity, &r->pad, &r->buffer);
        // The .bmp row leads here: such an image loads only through its companion texture.
        case kLoaderNone: break;
    }
    glueReportDocumentError(kSource, __LINE__, PELU_ERR_INVALID, "Invalid file type", full, nullptr);
    return PELU_ERR_INVALID;
}

// The ".txi" texture beside full, when there is one that loads.
bool prv_load_companion(PELUcache* cache, char* full, LoadResult* r) {
    PELUglueContext* ctx = cache->ctx;
    const size_t length = strlen(full);
    // Room is needed for four more characters and the terminator: a path of 251 characters still
    // fits into 256 bytes, one of 252 does not.
    if (length + 4 >= kPathBytes) {
        return false;
    }
    memcpy(full + length, ".txi", 5);
    FILE* file = is_cache_busy(cache) == 0 ? glueFileOpen(ctx, full, "rb") : nullptr;
    // Restored at once, because the caller still needs the original name to open the file, to
    // report errors and to recognise a 9-patch.
    full[length] = '\0';
    if (file == nullptr) {
        return false;
    }
    const int32_t rc = load_cache_txi(cache, file, PELU_SOURCE_FILE, &r->format, &r->width, &r->height, &r->data_size,
                                      &r->capacity, &r->pad, &r->buffer);
    glueFileClose(ctx, file);
    // The image fields go back to zero for the loader that runs next. The buffer and capacity are
    // kept, because the block, possibly a new one, still has to be reused or freed.
    if (rc != 0) {
        r->format = 0;
        r->pad = 0;
        r->width = 0;
        r->height = 0;
        r->data_size = 0;
    }
    return rc == 0;
}

}  // namespace

int32_t load_cache_file(PELUcacheSlot* slot, const char* path) {
    if (slot == nullptr || path == nullptr || slot->ctx == nullptr) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_file", __LINE__);
    }
    PELUglueContext* ctx = slot->ctx;
    auto* cache = static_cast<PELUcache*>(glueGetCacheContext(ctx));
    if (cache == nullptr) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_file", __LINE__);
    }
    {
        // The lock covers just this block. Reading and decoding below run without it, and the
        // extra count in busy marks the slot as in use until one of the two exits takes it back.
        PELUcacheLock lock(cache);
        slot->busy += 1;
    }
    char full[kPathBytes] = {};
    // An absolute path is appended to an empty text and so stays unchanged.
    if (prv_is_relative(path)) {
        glueGetWorkPath(ctx, full, sizeof(full));
    }
    pelu_strlcat(full, path, sizeof(full));

    LoadResult r = {};
    {
        PELUcacheLock lock(cache);
        // Ownership of the old block moves to r before the fields from pad onwards are cleared.
        // Its bytes leave held_bytes here, and the new capacity is added only when the load
        // succeeds.
        r.buffer = slot->data;
        r.capacity = slot->capacity;
        cache->held_bytes -= slot->capacity;
        memset(&slot->pad, 0, sizeof(PELUcacheSlot) - offsetof(PELUcacheSlot, pad));
    }
    const ExtensionRow row = prv_choose_loader(full);
    int32_t rc = 0;
    // The file itself is opened only if no companion is wanted or the companion did not load.
    if (!(row.companion && prv_load_companion(cache, full, &r))) {
        const bool ready = is_cache_busy(cache) == 0;
        FILE* file = ready ? glueFileOpen(ctx, full, "rb") : nullptr;
        if (file == nullptr) {
            rc = prv_file_error(ctx);
            // When the cache was busy no open was tried, so the path is not blamed in a report,
            // but the load still ends with an error.
            if (ready) {
                glueReportDocumentError(kSource, __LINE__, rc, "Invalid path", full, nullptr);
            }
        } else {
            rc = prv_run_loader(cache, row.loader, file, &r, full);
            glueFileClose(ctx, file);
        }
    }
    if (rc != 0) {
        // r may hold the slot's old block or one a loader allocated; either way this is its only
        // owner.
        if (r.buffer != nullptr) {
            glueFreeMemory(ctx, r.buffer);
        }
        PELUcacheLock lock(cache);
        __atomic_store_n(&slot->loading, 0, __ATOMIC_RELEASE);
        slot->busy -= 1;
        return rc;
    }
    uint8_t insets[4] = {};
    const size_t length = strlen(full);
    // full names the requested file even when its companion was loaded, so "a.9.png" is scanned in
    // both cases.
    if ((prv_ends_with(full, length, ".9.png") || prv_ends_with(full, length, ".9.png.txi")) && r.buffer != nullptr &&
        r.width > 0 && r.height > 0) {
        int32_t stride = 0;
        // Uses the pad from the load. It is 0 for a decoded PNG, which gives the same stride that
        // prv_png_info stored the rows with.
        pelu_row_layout(r.format, r.width, static_cast<int32_t>(r.pad), static_cast<int32_t>(r.pad), nullptr, nullptr,
                        &stride);
        prv_nine_patch_insets(r.buffer, r.format, r.width, r.height, stride, insets, full);
    }
    // Held until the function returns, so the new fields, the busy count and held_bytes change
    // together for whoever takes the lock.
    PELUcacheLock lock(cache);
    slot->version += 1;
    slot->format = r.format;
    slot->pad = r.pad;
    memcpy(slot->insets, insets, sizeof(insets));
    slot->width = r.width;
    slot->height = r.height;
    slot->data_size = r.data_size;
    slot->capacity = r.capacity;
    slot->data = r.buffer;
    // Written after the data fields, with release order: a thread that reads the 0 with acquire
    // order also sees the finished slot.
    __atomic_store_n(&slot->loading, 0, __ATOMIC_RELEASE);
    slot->busy -= 1;
    cache->held_bytes += r.capacity;
    return 0;
}

int32_t load_cache_text(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                        int32_t* data_size, int32_t* capacity, uint8_t** buffer) {
    if (prv_bad_source(cache, source, kind)) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_text", __LINE__);
    }
    PELUglueContext* ctx = cache->ctx;
    const int64_t size = kind == PELU_SOURCE_FILE ? glueFileSize(ctx, static_cast<FILE*>(source)) : *data_size;
    // INT32_MAX itself is refused too, because the terminator needs n + 1 bytes.
    if (size < 0 || size >= INT32_MAX) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_text", __LINE__);
    }
    const auto n = static_cast<int32_t>(size);
    // Equal is not enough: 10 characters need a capacity of 11.
    if (*capacity <= n || *buffer == nullptr) {
        if (!prv_reserve(ctx, kPoolText, n + 1, capacity, buffer)) {
            return prv_fail(PELU_ERR_NO_MEMORY, "load_cache_text", __LINE__);
        }
    }
    if (kind == PELU_SOURCE_FILE) {
        if (glueFileRead(ctx, *buffer, 1, static_cast<size_t>(n), static_cast<FILE*>(source)) !=
            static_cast<size_t>(n)) {
            return prv_fail(PELU_ERR_INVALID, "load_cache_text", __LINE__);
        }
    } else {
        memcpy(*buffer, source, static_cast<size_t>(n));
    }
    (*buffer)[n] = '\0';
    *data_size = n;
    prv_not_an_image(PELU_CACHE_FORMAT_TEXT, format, width, height);
    return 0;
}

int32_t load_cache_binary(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width,
                          int16_t* height, int32_t* data_size, int32_t* capacity, uint8_t** buffer) {
    if (prv_bad_source(cache, source, kind)) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_binary", __LINE__);
    }
    PELUglueContext* ctx = cache->ctx;
    if (kind == PELU_SOURCE_MEMORY) {
        const int32_t n = *data_size;
        // At least one chunk is reserved, otherwise the content plus its terminator: 19999 bytes
        // still fit into 20000.
        if (n < 0 || !prv_reserve(ctx, kPoolBinary, n < kBinaryChunk ? kBinaryChunk : n + 1, capacity, buffer)) {
            return prv_fail(n < 0 ? PELU_ERR_INVALID : PELU_ERR_NO_MEMORY, "load_cache_binary", __LINE__);
        }
        memcpy(*buffer, source, static_cast<size_t>(n));
        (*buffer)[n] = '\0';
    } else {
        if (!prv_reserve(ctx, kPoolBinary, kBinaryChunk, capacity, buffer)) {
            return prv_fail(PELU_ERR_NO_MEMORY, "load_cache_binary", __LINE__);
        }
        int32_t used = 0;
        for (;;) {
            // One byte is held back for the terminator. Example for 30000 bytes and a fresh block:
            // the first read fills 19999, the block grows to 40000, and the next read gets 10001
            // of a possible 20000, which ends the loop.
            const size_t space = static_cast<size_t>(*capacity - used - 1);
            const size_t got = glueFileRead(ctx, *buffer + used, 1, space, static_cast<FILE*>(source));
            used += static_cast<int32_t>(got);
            if (got < space) {
                break;
            }
            // Grown in steps, keeping what was read.
            auto* grown = static_cast<uint8_t*>(
                glueReallocMemory(ctx, kPoolBinary, *buffer, static_cast<size_t>(*capacity) + kBinaryChunk));
            // buffer and capacity have not been changed yet, so the caller still sees the values
            // from before the attempt.
            if (grown == nullptr) {
                return prv_fail(PELU_ERR_NO_MEMORY, "load_cache_binary", __LINE__);
            }
            *buffer = grown;
            *capacity += kBinaryChunk;
        }
        (*buffer)[used] = '\0';
        *data_size = used;
    }
    prv_not_an_image(PELU_CACHE_FORMAT_BINARY, format, width, height);
    return 0;
}

int32_t load_cache_png(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                       int32_t* data_size, int32_t* capacity, uint8_t** buffer) {
    if (prv_bad_source(cache, source, kind)) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_png", __LINE__);
    }
    PngState st = {};
    st.ctx = cache->ctx;
    st.running = 1;
    st.capacity = *capacity;
    st.buffer = *buffer;
    // data_size is an input here and counts only for a memory source. The block is copied back
    // before the result is checked, since prv_png_info may have replaced it even when decoding
    // failed.
    const int32_t rc = prv_png_decode(&st, source, kind, *data_size);
    *capacity = st.capacity;
    *buffer = st.buffer;
    if (rc != 0) {
        return prv_fail(rc, "load_cache_png", __LINE__);
    }
    *format = st.format;
    *width = static_cast<int16_t>(st.width);
    *height = static_cast<int16_t>(st.height);
    *data_size = st.bytes;
    return 0;
}

int32_t load_cache_txi(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                       int32_t* data_size, int32_t* capacity, uint32_t* pad, uint8_t** buffer) {
    if (prv_bad_source(cache, source, kind)) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_txi", __LINE__);
    }
    PELUglueContext* ctx = cache->ctx;
    PELUtxiHeader header = {};
    auto* file = static_cast<FILE*>(source);
    if (kind == PELU_SOURCE_FILE) {
        if (glueFileRead(ctx, &header, 1, sizeof(header), file) != sizeof(header)) {
            return prv_fail(PELU_ERR_INVALID, "load_cache_txi", __LINE__);
        }
    } else {
        if (*data_size < static_cast<int32_t>(sizeof(header))) {
            return prv_fail(PELU_ERR_INVALID, "load_cache_txi", __LINE__);
        }
        memcpy(&header, source, sizeof(header));
    }
    // Returns without an error report, unlike the other failures here.
    if (header.magic != PELU_TXI_MAGIC || header.header_word != PELU_TXI_HEADER_WORD) {
        return PELU_ERR_INVALID;
    }
    const int32_t size = header.image_size;
    if (size < 0 || !prv_txi_fits(header)) {
        return prv_fail(PELU_ERR_INVALID, "load_cache_txi", __LINE__);
    }
    // An image of size 0 still gets a one-byte block, so success always comes with a buffer.
    if (*capacity < size || *buffer == nullptr) {
        if (!prv_reserve(ctx, kPoolImages, size > 0 ? size : 1, capacity, buffer)) {
            return prv_fail(PELU_ERR_NO_MEMORY, "load_cache_txi", __LINE__);
        }
    }
    if (kind == PELU_SOURCE_FILE) {
        // After the header has been read, the file already stands at sizeof(header), so an offset
        // of 0 or of exactly that size needs no seek.
        if (header.data_offset != 0 && header.data_offset != sizeof(header) &&
            glueFileSeek(ctx, file, static_cast<long>(header.data_offset), SEEK_SET) != 0) {
            return prv_fail(prv_file_error(ctx), "load_cache_txi", __LINE__);
        }
        // A short read is a broken file, whatever the error number says.
        if (glueFileRead(ctx, *buffer, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            return prv_fail(prv_file_error(ctx), "load_cache_txi", __LINE__);
        }
    } else {
        if (*data_size - static_cast<int32_t>(sizeof(header)) < size) {
            return prv_fail(PELU_ERR_INVALID, "load_cache_txi", __LINE__);
        }
        memcpy(*buffer, static_cast<uint8_t*>(source) + sizeof(header), static_cast<size_t>(size));
    }
    *format = header.format;
    *pad = header.pad;
    *width = static_cast<int16_t>(header.width);
    *height = static_cast<int16_t>(header.height);
    *data_size = size;
    return 0;
}

int32_t make_compiled_xml_path(PELUglueContext* ctx, const char* path, char* out, size_t size, int32_t in_cache_folder,
                               int32_t by_hash) {
    if (path == nullptr || out == nullptr || size == 0) {
        return prv_fail(PELU_ERR_INVALID, "make_compiled_xml_path", __LINE__);
    }
    static constexpr char kFolder[] = "/mnt/cache/";
    out[0] = '\0';
    size_t at = 0;
    if (in_cache_folder != 0) {
        // The folder has 11 characters, so out needs at least 12 bytes for it and the terminator.
        if (size <= sizeof(kFolder) - 1) {
            return prv_fail(7, "make_compiled_xml_path", __LINE__);
        }
        memcpy(out, kFolder, sizeof(kFolder));
        at = sizeof(kFolder) - 1;
    }
    if (strncmp(path, "http://", 7) == 0) {
        path += 7;
    }
    if (by_hash != 0) {
        // Eight hex digits and the terminator. The hash covers the path up to its end, including a
        // '#' part, and this form gets no suffix.
        if (size - at < 9) {
            return prv_fail(PELU_ERR_INVALID, "make_compiled_xml_path", __LINE__);
        }
        snprintf(out + at, size - at, "%08X",
                 static_cast<uint32_t>(pelu_hash(path, static_cast<int64_t>(strlen(path)))));
        return 0;
    }
    static constexpr char kSuffix[] = ".cache";
    // Flattens the path into a single file name and stops at a '#'. Example: "/ui/home.xml#top"
    // becomes "#ui-home.xml.cache".
    for (size_t i = 0; path[i] != '\0' && path[i] != '#'; ++i) {
        if (at + 1 >= size) {
            return prv_fail(7, "make_compiled_xml_path", __LINE__);
        }
        char c = path[i];
        // A separator or dot at the very start becomes '#', later separators become '-', and later
        // dots stay.
        if (i == 0 && (c == '.' || c == '/' || c == ':' || c == '\\')) {
            c = '#';
        } else if (c == '/' || c == ':' || c == '\\') {
            c = '-';
        }
        out[at++] = c;
    }
    // sizeof(kSuffix) includes the terminator, so this checks for all 7 bytes.
    if (at + sizeof(kSuffix) > size) {
        return prv_fail(7, "make_compiled_xml_path", __LINE__);
    }
    memcpy(out + at, kSuffix, sizeof(kSuffix));
    at += sizeof(kSuffix);
    // Clears the rest of out, so no old bytes remain behind the name.
    memset(out + at, 0, size - at);
    return 0;
}
