/*
 * Saves the window's frame as a raw picture file and reads back such a file's header.
 * Qx_Display_WriteRawScreenshot gets the frame's size and pixels, passes them to prv_write_file
 * and can then reopen the result for the caller. Writer and reader must agree on the header's
 * offsets: magic at 0, width at 4, height at 6, bits per pixel at 8.
 */
#include "products/common/src/vimo_stubs/qx_display_sim.h"

#include <cstddef>
#include <cstdlib>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"

void Qx_Display_ClearScreen() { Qx_ServiceSdl_ClearFrame(0.0f, 0.0f, 0.0f); }

// Low byte first whatever the host's own order: 400 (0x0190) is stored as 0x90, 0x01, and
// prv_get_u16 reverses it.
static void prv_put_u16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

static uint16_t prv_get_u16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

static eQxStatus prv_write_file(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    FILE* file = Qx_Vfs_Fopen(path, "wb");
    if (file == nullptr) {
        return kqx_invalid_param;
    }
    // Built byte by byte, not copied from tQxRawScreenshotHeader, which usual alignment pads to 12
    // bytes.
    uint8_t header[QX_RAW_SCREENSHOT_HEADER_SIZE];
    const uint32_t magic = QX_RAW_SCREENSHOT_MAGIC;
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(magic >> (8 * i));
    }
    prv_put_u16(header + 4, static_cast<uint16_t>(width));
    prv_put_u16(header + 6, static_cast<uint16_t>(height));
    prv_put_u16(header + 8, QX_RAW_SCREENSHOT_BPP);
    if (fwrite(header, 1, sizeof(header), file) != sizeof(header)) {
        Qx_Vfs_Fclose(file);
        Qx_Vfs_Remove(path);
        return kqx_error;
    }
    eQxStatus result = kqx_ok;
    for (int32_t y = 0; y < height; ++y) {
        // pitch is the distance between rows in bytes; widening y first keeps the product out of
        // 32-bit arithmetic.
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            // Frame pixels take four bytes; the first three are written and the fourth is dropped.
            if (fwrite(row + 4 * x, 1, 3, file) != 3) {
                result = kqx_error;
            }
        }
    }
    // A buffered write may fail only at closing, so this result counts as well.
    if (Qx_Vfs_Fclose(file) != 0) {
        result = kqx_error;
    }
    if (result != kqx_ok) {
        Qx_Vfs_Remove(path);
    }
    return result;
}

eQxStatus Qx_Display_WriteRawScreenshot(const char* path, FILE** reopened) {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    Qx_ServiceSdl_GetFrameSize(&width, &height, &pitch);
    auto* pixels = static_cast<uint8_t*>(calloc(static_cast<size_t>(height), static_cast<size_t>(pitch)));
    if (pixels == nullptr) {
        return kqx_no_resources;
    }
    // With no window there is no frame: nothing is written, and no empty picture
    // is left for the bridge to stream.
    if (width <= 0 || height <= 0 || Qx_ServiceSdl_ReadPixels(pixels) != kqx_ok) {
        free(pixels);
        return kqx_error;
    }
    eQxStatus result = prv_write_file(path, pixels, width, height, pitch);
    // *reopened is assigned only after a successful write; the caller then owns the stream and has
    // to close it.
    if (result == kqx_ok && reopened != nullptr) {
        *reopened = Qx_Vfs_Fopen(path, "rb");
        if (*reopened == nullptr) {
            Qx_Vfs_Remove(path);
            result = kqx_error;
        }
    }
    free(pixels);
    return result;
}

eQxStatus Qx_Display_ReadRawScreenshotHeader(FILE* file, uint16_t* width, uint16_t* height) {
    uint8_t header[QX_RAW_SCREENSHOT_HEADER_SIZE];
    if (file == nullptr || fread(header, 1, sizeof(header), file) != sizeof(header)) {
        return kqx_invalid_param;
    }
    const uint32_t magic = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
                           (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
    const uint16_t w = prv_get_u16(header + 4);
    const uint16_t h = prv_get_u16(header + 6);
    if (magic != QX_RAW_SCREENSHOT_MAGIC || prv_get_u16(header + 8) != QX_RAW_SCREENSHOT_BPP || w == 0 || h == 0) {
        return kqx_invalid_param;
    }
    // Either out may be null, and neither is written unless the whole header was accepted.
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    return kqx_ok;
}
