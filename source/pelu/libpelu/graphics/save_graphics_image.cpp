#include "source/pelu/libpelu/graphics/save_graphics_image.h"

#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"

namespace {

constexpr int32_t kDeviceScale = QX_SDL_DEVICE_SCALE;
constexpr int32_t kAllocKindImages = 2;

png_voidp prv_png_alloc(png_structp png, png_alloc_size_t size) {
    auto* glue = static_cast<PELUglueContext*>(png_get_mem_ptr(png));
    return glueAllocMemory(glue, kAllocKindImages, size);
}

void prv_png_free(png_structp png, png_voidp block) {
    auto* glue = static_cast<PELUglueContext*>(png_get_mem_ptr(png));
    if (block != nullptr) {
        glueFreeMemory(glue, block);
    }
}

// The panel is 4x4 device pixels per logical pixel, so each PNG pixel averages
// one block, exactly as the window shell's read-back does.
void prv_average_row(const uint8_t* device_rows, int32_t device_row_bytes, int32_t width, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) {
        uint32_t sum[3] = {0, 0, 0};
        for (int32_t k = 0; k < kDeviceScale; ++k) {
            const uint8_t* p = device_rows + static_cast<ptrdiff_t>(k) * device_row_bytes + x * kDeviceScale * 3;
            for (int32_t i = 0; i < kDeviceScale; ++i) {
                sum[0] += p[3 * i];
                sum[1] += p[3 * i + 1];
                sum[2] += p[3 * i + 2];
            }
        }
        out[3 * x] = static_cast<uint8_t>(sum[0] >> 4);
        out[3 * x + 1] = static_cast<uint8_t>(sum[1] >> 4);
        out[3 * x + 2] = static_cast<uint8_t>(sum[2] >> 4);
    }
}

// A failed write leaves a truncated picture that looks like a screenshot: the
// regular file behind the stream is removed (found through the descriptor's
// link, and only when that name still is this file). The caller's close then
// leaves nothing; a device such as a pipe is left alone.
void prv_remove_partial(FILE* file) {
    struct stat open_st;
    if (fstat(fileno(file), &open_st) != 0 || !S_ISREG(open_st.st_mode)) {
        return;
    }
    char link[64];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fileno(file));
    char path[4096];
    ssize_t n = readlink(link, path, sizeof(path) - 1);
    if (n <= 0) {
        return;
    }
    path[n] = '\0';
    struct stat named_st;
    if (stat(path, &named_st) == 0 && named_st.st_dev == open_st.st_dev && named_st.st_ino == open_st.st_ino) {
        unlink(path);
    }
}

}  // namespace

int32_t save_graphics_image(PELUgraphics* graphics, FILE* file) {
    if (graphics == nullptr || file == nullptr || graphics->width <= 0 || graphics->height <= 0) {
        glueReportError(PELU_ERR_INVALID, "save_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    PELUglueContext* glue = graphics->glue;
    const int32_t width = graphics->width;
    const int32_t height = graphics->height;
    const int32_t device_w = width * kDeviceScale;
    const int32_t device_row_bytes = device_w * 3;

    // The library's own version string: a structure asked for under another
    // version is refused by libpng.
    png_structp png =
        png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, glue, prv_png_alloc, prv_png_free);
    if (png == nullptr) {
        glueReportError(PELU_ERR_INVALID, "save_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        glueReportError(PELU_ERR_INVALID, "save_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    auto* device_rows =
        static_cast<uint8_t*>(glueAllocMemory(glue, kAllocKindImages, static_cast<size_t>(device_row_bytes) * 4));
    auto* row = static_cast<uint8_t*>(glueAllocMemory(glue, kAllocKindImages, static_cast<size_t>(width) * 3));
    // volatile: they are read again after a longjmp out of libpng.
    uint8_t* volatile keep_device_rows = device_rows;
    uint8_t* volatile keep_row = row;
    if (device_rows == nullptr || row == nullptr) {
        if (device_rows != nullptr) {
            glueFreeMemory(glue, device_rows);
        }
        if (row != nullptr) {
            glueFreeMemory(glue, row);
        }
        png_destroy_write_struct(&png, &info);
        glueReportError(PELU_ERR_INVALID, "save_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }

    // Set while the GL lock is held, so an error out of libpng gives it back.
    volatile bool holding_gl = false;
    if (setjmp(png_jmpbuf(png)) != 0) {
        if (holding_gl) {
            Qx_ServiceSdl_GlContextRelease();
        }
        glueFreeMemory(glue, keep_device_rows);
        glueFreeMemory(glue, keep_row);
        png_destroy_write_struct(&png, &info);
        prv_remove_partial(file);
        glueReportError(PELU_ERR_INVALID, "save_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    // The frame is read on whichever thread asks for the picture: the GL
    // context must be current here for the read (the lock is recursive, so a
    // caller that holds it already keeps it).
    Qx_ServiceSdl_GlContextAcquire();
    holding_gl = true;
    const tQxServiceSdlGlFunctions& gl = Qx_ServiceSdl_GlFunctions;
    GLint read_buffer = GL_BACK;
    gl.glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    gl.glReadBuffer(Qx_ServiceSdl_PresentedBuffer());
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A dark panel shows black: its last frame is not what a person sees.
    const bool dark = Qx_ServiceSdl_IsPanelDark();
    if (dark) {
        memset(keep_row, 0, static_cast<size_t>(width) * 3);
    }
    for (int32_t y = 0; y < height; ++y) {
        if (!dark) {
            // GL rows count from the bottom: logical row y covers device rows
            // 4(height - y) - 4 .. 4(height - y) - 1, read here lowest first.
            const int32_t first = kDeviceScale * (height - y) - kDeviceScale;
            gl.glReadPixels(0, first, device_w, kDeviceScale, GL_RGB, GL_UNSIGNED_BYTE, keep_device_rows);
            prv_average_row(keep_device_rows, device_row_bytes, width, keep_row);
        }
        png_write_row(png, keep_row);
    }
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
    gl.glReadBuffer(static_cast<GLenum>(read_buffer));
    Qx_ServiceSdl_GlContextRelease();
    holding_gl = false;
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    glueFreeMemory(glue, keep_device_rows);
    glueFreeMemory(glue, keep_row);
    // The stream's buffer still holds the image's tail: a full device or a
    // file-size limit shows only when it is written out.
    if (fflush(file) != 0 || ferror(file) != 0) {
        prv_remove_partial(file);
        glueReportError(PELU_ERR_INVALID, "save_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    return 0;
}
