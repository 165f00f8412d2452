/*
 * Draws images as tinted textures, keeping uploaded pixels in the renderer's texture slots.
 * draw_graphics_image resolves a path or ROM reference to a cache entry and hands its pixels,
 * version and slot number to draw_graphics_texture. That binds the slot's texture, has
 * load_texture_image upload when the content id differs, and draws one quad or up to nine patches
 * through draw_texture_quad. Loading expands or converts pixels in temporary buffers from the
 * glue's allocator and frees them again. A slot's allocated size can exceed its image, so texture
 * coordinates are divided by the allocated size, not the image size.
 */
#include "source/pelu/libpelu/graphics/graphics_texture.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"

namespace {

constexpr int32_t kAllocKindImages = 2;
constexpr const char* kSourcePath = "source/pelu/libpelu/graphics/draw_graphics_texture";
constexpr GLint kClampWrap = 0x2900;  // GL_CLAMP of the desktop context
constexpr uint32_t kAlpha8 = 0x00080008u;
constexpr uint32_t kRgba8888 = 0x00208888u;
constexpr uint32_t kRgba4444 = 0x00104444u;
constexpr uint32_t kAbgr6666 = 0x02186666u;
// What the compressed 6-6-6-6 layout is uploaded as once widened.
constexpr uint32_t kWidened6666 = 0x02208888u;
// Limits the cleared columns as well as the cleared rows.
constexpr int32_t kMarginRows = 4;
// Holds 4 x 64 pixels of 4 bytes, the widest pixel in kUploads.
constexpr int32_t kZeroBlockBytes = 1024;

// One layout OpenGL takes without conversion, with the arguments for glTexImage2D and
// glTexSubImage2D. internal_format is also compared with the slot's, so two layouts that share it,
// such as 0x00208888 and 0x01208888, can reuse the same storage.
struct tUpload {
    uint32_t format;
    GLint internal_format;
    GLenum pixel_format;
    GLenum type;
};
// The GL_UNSIGNED_BYTE rows are read byte by byte in memory order; the packed types are read as
// whole 16-bit or 32-bit words in the host's byte order. A layout added here is uploaded as it
// stands, unless convert_texture_for_opengl picks it out for conversion first.
constexpr tUpload kUploads[] = {
    {0x00080008u, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {0x00180888u, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {0x00208888u, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {0x01100565u, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {0x01104444u, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {0x01105551u, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {0x01180888u, GL_RGB, GL_BGR, GL_UNSIGNED_BYTE},
    {0x01208888u, GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {0x02101555u, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {0x02208888u, GL_RGBA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8},
};
// Layouts that supply coverage only. Of these just 0x00080008 is uploaded directly; the others
// pass through prv_alpha_of, so a new entry needs a case there unless its pixel is already one
// alpha byte.
constexpr uint32_t kAlphaFormats[] = {0x00010001u, 0x00020002u, 0x00040004u, 0x00080008u, 0x00082000u,
                                      0x00082222u, 0x00104000u, 0x00208000u, 0x01082222u};

const tUpload* prv_upload_of(uint32_t layout) {
    for (const tUpload& u : kUploads) {
        if (u.format == layout) {
            return &u;
        }
    }
    return nullptr;
}

// One byte of alpha for pixel i of a row.
uint8_t prv_alpha_of(uint32_t layout, const uint8_t* row, int32_t i) {
    // Small fields are scaled so that their maximum becomes 255: two bits by 85 (2 gives 170),
    // four bits by 17 (9 gives 153). In the packed layouts the leftmost pixel sits in the lowest
    // bits, so pixel 5 of a 2-bit row is bits 2-3 of byte 1.
    switch (layout) {
        case 0x00010001u: return ((row[i / 8] >> (i % 8)) & 1) != 0 ? 255 : 0;
        case 0x00020002u: return static_cast<uint8_t>(((row[i / 4] >> (2 * (i % 4))) & 3) * 85);
        case 0x00040004u: return static_cast<uint8_t>((i % 2 == 0 ? row[i / 2] & 15 : row[i / 2] >> 4) * 17);
        case 0x00082000u:
        case 0x00082222u:
        case 0x01082222u: return static_cast<uint8_t>((row[i] >> 6) * 85);
        case 0x00104000u: return static_cast<uint8_t>((row[2 * i + 1] >> 4) * 17);
        case 0x00208000u: return row[4 * i + 3];
        default: return row[i];
    }
}

// Copies the top two bits into the bottom ones so that the full range is reached: 0 stays 0, 32
// gives 130 and 63 gives 255. A plain shift would stop at 252.
uint8_t prv_widen6(uint32_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

// Formats OpenGL cannot take become alpha bytes or RGBA bytes. Returns the
// converted buffer (or null with nothing to convert) and updates format and pad.
int32_t convert_texture_for_opengl(PELUgraphics* graphics, uint32_t* format, int32_t* pad, int32_t width,
                                   int32_t height, const uint8_t* pixels, uint8_t** converted) {
    *converted = nullptr;
    // The flag bits outside the mask play no part in choosing a conversion.
    const uint32_t layout = *format & PELU_FORMAT_ID_MASK;
    const bool alpha = is_alpha_texture_format(layout) && layout != kAlpha8;
    const bool rgba = layout == kRgba4444 || layout == kAbgr6666;
    // A layout found in kUploads needs no work: *converted stays null, and format and pad keep
    // their values, so the caller uploads the original pixels with their own row padding.
    if (!alpha && !rgba) {
        if (prv_upload_of(layout) != nullptr) {
            return 0;
        }
        glueReportError(PELU_ERR_UNSUPPORTED, "convert_texture_for_opengl", __LINE__);
        return PELU_ERR_UNSUPPORTED;
    }
    // Source and target strides are worked out separately because the source may carry padding and
    // a different pixel size, while the target is always laid out with pad 0.
    int32_t source_stride = 0;
    pelu_row_layout(*format, *pad, width, height, nullptr, nullptr, &source_stride);
    const uint32_t target = alpha ? kAlpha8 : kRgba8888;
    int32_t target_stride = 0;
    pelu_row_layout(target, 0, width, height, nullptr, nullptr, &target_stride);
    auto* out = static_cast<uint8_t*>(
        glueAllocMemory(graphics->glue, kAllocKindImages, static_cast<size_t>(target_stride) * height));
    if (out == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "convert_texture_for_opengl", __LINE__);
        return PELU_ERR_NO_MEMORY;
    }
    // The loop below writes width pixels a row; clearing first gives any bytes left over up to the
    // stride a defined value.
    memset(out, 0, static_cast<size_t>(target_stride) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * source_stride;
        uint8_t* dst = out + static_cast<size_t>(y) * target_stride;
        for (int32_t i = 0; i < width; ++i) {
            if (alpha) {
                dst[i] = prv_alpha_of(layout, row, i);
            } else if (layout == kRgba4444) {
                const uint8_t b0 = row[2 * i], b1 = row[2 * i + 1];
                dst[4 * i] = static_cast<uint8_t>((b0 & 15) * 17);
                dst[4 * i + 1] = static_cast<uint8_t>((b0 >> 4) * 17);
                dst[4 * i + 2] = static_cast<uint8_t>((b1 & 15) * 17);
                dst[4 * i + 3] = static_cast<uint8_t>((b1 >> 4) * 17);
            } else {
                const uint8_t* p = row + 3 * i;
                // Four 6-bit fields share three bytes, lowest byte first. The bytes 3F 00 00
                // therefore give 255 in the first output byte and 0 in the other three.
                const uint32_t v = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
                for (int32_t c = 0; c < 4; ++c) {
                    dst[4 * i + c] = prv_widen6((v >> (6 * c)) & 63u);
                }
            }
        }
    }
    *format = target;
    *pad = 0;
    *converted = out;
    return 0;
}

// Expands run-length packets: a header with bit 7 set repeats the one pixel that
// follows (header & 0x7F) times, else that many pixels follow as they are.
int32_t uncompress_texture(PELUgraphics* graphics, uint32_t format, int32_t data_size, const uint8_t* data,
                           uint8_t** out, int32_t* out_size) {
    *out = nullptr;
    // Bytes per pixel, taken from the format's size field: 0x00208888 gives 4, 0x02186666 gives 3
    // and 0x00080008 gives 1. Layouts below eight bits, such as 0x00040004, give 0 and are refused
    // below, as a packet could not address their pixels.
    const int32_t pixel_size = static_cast<int32_t>((format >> 19) & 0x1Fu);
    if (data_size <= 0 || data == nullptr || pixel_size == 0) {
        glueReportError(PELU_ERR_INVALID, "uncompress_texture", __LINE__);
        return PELU_ERR_INVALID;
    }
    // The first pass only counts pixels, so that the buffer can be allocated once at its final
    // size. It must step through packets and stop exactly as the second pass does, or the copy
    // would outrun the allocation.
    int64_t pixels = 0;
    for (int32_t at = 0; at < data_size;) {
        const uint8_t header = data[at++];
        const int32_t n = header & 0x7F;
        // A run stores one pixel whatever its count. With 3-byte pixels, header 0x83 is followed
        // by 3 bytes and yields 9, while header 0x02 is followed by 6 bytes and yields 6.
        const int32_t bytes = (header & 0x80) != 0 ? pixel_size : n * pixel_size;
        if (at + bytes > data_size) {
            break;  // a packet cut short ends the data
        }
        pixels += n;
        at += bytes;
    }
    // Data without a complete pixel still gets room for one, so the request is never zero bytes
    // and a null result means that memory ran out.
    auto* expanded = static_cast<uint8_t*>(
        glueAllocMemory(graphics->glue, kAllocKindImages, static_cast<size_t>(pixels > 0 ? pixels : 1) * pixel_size));
    if (expanded == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "uncompress_texture", __LINE__);
        return PELU_ERR_NO_MEMORY;
    }
    uint8_t* dst = expanded;
    for (int32_t at = 0; at < data_size;) {
        const uint8_t header = data[at++];
        const int32_t n = header & 0x7F;
        const bool run = (header & 0x80) != 0;
        const int32_t bytes = run ? pixel_size : n * pixel_size;
        if (at + bytes > data_size) {
            break;
        }
        if (run) {
            for (int32_t k = 0; k < n; ++k, dst += pixel_size) {
                memcpy(dst, data + at, static_cast<size_t>(pixel_size));
            }
        } else {
            memcpy(dst, data + at, static_cast<size_t>(bytes));
            dst += bytes;
        }
        at += bytes;
    }
    *out = expanded;
    *out_size = static_cast<int32_t>(pixels * pixel_size);
    return 0;
}

// The compressed 6-6-6-6 layout: bits 0-5, 6-11, 12-17 and 18-23 become bytes
// 0 to 3, uploaded as one 8-8-8-8 word (so bits 18-23 are red).
int32_t convert_abgr6666_to_abgr8888(PELUgraphics* graphics, const uint8_t* pixels, int32_t count, uint8_t** out) {
    // The caller owns the new buffer and still owns the source. As above, a count of zero
    // allocates one pixel.
    auto* wide = static_cast<uint8_t*>(
        glueAllocMemory(graphics->glue, kAllocKindImages, static_cast<size_t>(count > 0 ? count : 1) * 4));
    if (wide == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "convert_abgr6666_to_abgr8888", __LINE__);
        return PELU_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 3 * i;
        const uint32_t v = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        for (int32_t c = 0; c < 4; ++c) {
            // Scales by 255/63 and rounds down, so 63 gives 255 and 32 gives 129.
            wide[4 * i + c] = static_cast<uint8_t>(((v >> (6 * c)) & 63u) * 255u / 63u);
        }
    }
    *out = wide;
    return 0;
}

// Clears up to four columns right of and rows below the image in a larger
// storage, so linear filtering at its edge does not pick up an older image.
void prv_clear_margins(const tUpload* upload, int32_t w, int32_t h, int32_t allocated_w, int32_t allocated_h) {
    static const uint8_t kZero[kZeroBlockBytes] = {};
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    if (allocated_w > w) {
        const int32_t columns = allocated_w - w < kMarginRows ? allocated_w - w : kMarginRows;
        // Rows per upload, chosen so that a strip fits the zero block at up to 4 bytes a pixel: 4
        // columns allow 64 rows, 3 columns allow 85. This also covers rows padded to a 4-byte
        // alignment. An image 60 wide and 50 high in a 100 x 100 storage clears columns 60-63 in
        // one call.
        const int32_t strip = kZeroBlockBytes / columns / 4;
        for (int32_t y = 0; y < h; y += strip) {
            const int32_t rows = h - y < strip ? h - y : strip;
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, w, y, columns, rows, upload->pixel_format, upload->type, kZero);
        }
    }
    if (allocated_h > h) {
        const int32_t rows = allocated_h - h < kMarginRows ? allocated_h - h : kMarginRows;
        const int32_t strip = kZeroBlockBytes / rows / 4;
        // Runs over the full storage width, not just the image's, so the corner diagonally beyond
        // the image is cleared too. In the same example rows 50-53 are cleared in pieces of 64 and
        // 36 columns.
        for (int32_t x = 0; x < allocated_w; x += strip) {
            const int32_t columns = allocated_w - x < strip ? allocated_w - x : strip;
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, h, columns, rows, upload->pixel_format, upload->type, kZero);
        }
    }
}

// Uploads the image into the bound texture of the slot; on any failure the slot
// keeps its content id, so the next draw tries again.
void load_texture_image(PELUgraphics* graphics, PELUtextureSlot* slot, int32_t content_id, uint32_t format, int32_t pad,
                        int32_t width, int32_t height, int32_t data_size, const uint8_t* pixels) {
    // At most two temporary buffers exist: converted holds expanded or converted pixels, widened
    // the 8-bit form of expanded 6-6-6-6 data. source points at whichever is to be uploaded and
    // owns nothing.
    uint8_t* converted = nullptr;
    uint8_t* widened = nullptr;
    const uint8_t* source = pixels;
    const bool compressed = (format & PELU_FORMAT_COMPRESSED) != 0;
    uint32_t layout = format & PELU_FORMAT_ID_MASK;
    // Compressed data skips convert_texture_for_opengl. Apart from the 6-6-6-6 layout, it must
    // therefore expand to a layout listed in kUploads, or it is rejected below.
    if (compressed) {
        int32_t size = 0;
        if (uncompress_texture(graphics, format, data_size, pixels, &converted, &size) != 0) {
            glueReportError(PELU_ERR_NO_MEMORY, "load_texture_image", __LINE__);
            return;
        }
        source = converted;
        if (layout == kAbgr6666) {
            if (convert_abgr6666_to_abgr8888(graphics, converted, size / 3, &widened) != 0) {
                glueReportError(PELU_ERR_NO_MEMORY, "load_texture_image", __LINE__);
                glueFreeMemory(graphics->glue, converted);
                return;
            }
            source = widened;
            layout = kWidened6666;
            // Four bytes a pixel now, still packed row after row.
            format = PELU_FORMAT_COMPRESSED | layout;
        }
    } else {
        if (convert_texture_for_opengl(graphics, &format, &pad, width, height, pixels, &converted) != 0) {
            return;
        }
        if (converted != nullptr) {
            source = converted;
        }
        // The conversion may have replaced format and pad, so the layout is read again before the
        // upload row is looked up.
        layout = format & PELU_FORMAT_ID_MASK;
    }
    const tUpload* upload = prv_upload_of(layout);
    if (upload == nullptr) {
        char text[16];
        snprintf(text, sizeof(text), "0x%08X", format);
        glueReportDocumentError(kSourcePath, __LINE__, PELU_ERR_INVALID, "Invalid texture format", text, nullptr);
        glueFreeMemory(graphics->glue, converted);
        glueFreeMemory(graphics->glue, widened);
        return;
    }
    int32_t w = 0, h = 0;
    pelu_row_layout(format, pad, width, height, &w, &h, nullptr);
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    // Storage is kept when the internal format matches and the image fits, which saves a
    // reallocation when images of different sizes pass through one slot. Otherwise it takes
    // exactly the new size, even if one side shrinks: a 50 x 40 image turns 100 x 20 storage into
    // 50 x 40.
    if (slot->internal_format != upload->internal_format || slot->allocated_width < w || slot->allocated_height < h) {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, upload->internal_format, w, h, 0, upload->pixel_format, upload->type,
                        nullptr);
        slot->internal_format = upload->internal_format;
        slot->allocated_width = w;
        slot->allocated_height = h;
    }
    // Set only after the steps that can return early, so a failed load is not mistaken for the
    // requested content on the next draw.
    slot->content_id = content_id;
    // Expanded pixels follow one another without row padding, so a 3-byte layout of odd width
    // would be read skewed at alignment 4. Unconverted and converted rows use 4, which is also the
    // GL default restored after the upload.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, compressed ? 1 : 4);
    prv_clear_margins(upload, w, h, slot->allocated_width, slot->allocated_height);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, upload->pixel_format, upload->type, source);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glueFreeMemory(graphics->glue, converted);
    glueFreeMemory(graphics->glue, widened);
}

// Changes the texture currently bound, and the setting stays with that texture until it is changed
// again.
void prv_filters(GLint min_filter, GLint mag_filter) {
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
}

}  // namespace

// Gives the same answer before and after conversion, because alpha layouts become 0x00080008,
// which is in the table too. Callers can therefore pass an image's original format to
// draw_texture_quad.
bool is_alpha_texture_format(PELUpixelFormat format) {
    const uint32_t layout = format & PELU_FORMAT_ID_MASK;
    for (uint32_t f : kAlphaFormats) {
        if (f == layout) {
            return true;
        }
    }
    return false;
}

int32_t draw_texture_quad(PELUgraphics* graphics, uint32_t colour, int32_t brightness, PELUpixelFormat format, float x,
                          float y, float w, float h, float source_x, float source_y, float source_w, float source_h,
                          float texture_width, float texture_height) {
    // The quad's coordinates run from 0 to 1, and the column-major matrix scales and then shifts
    // them onto the source rectangle. A source x of 10 and width of 20 in a texture 100 wide maps
    // them to 0.1 to 0.3. The texture sizes must not be zero.
    PELUdrawState state;
    init_graphics_draw_state(&state, colour, brightness);
    state.texture_transform[0] = source_w / texture_width;
    state.texture_transform[4] = source_h / texture_height;
    state.texture_transform[6] = source_x / texture_width;
    state.texture_transform[7] = source_y / texture_height;
    float placement[16];
    graphics_box_placement(placement, x, y, w, h);
    const int32_t shader = is_alpha_texture_format(format) ? TEXTURED_ALPHA_SHADER : TEXTURED_IMAGE_SHADER;
    return draw_geometry(graphics, shader, &state, graphics_modelview(graphics), placement,
                         &graphics->geometry[PELU_GEOMETRY_TEXTURED_QUAD]);
}

int32_t draw_graphics_texture(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                              int32_t brightness, int32_t slot, int32_t content_id, PELUpixelFormat format, int32_t pad,
                              int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t image_width,
                              int32_t image_height, int32_t data_size, const void* pixels) {
    // Selection mode only tests the box against the selection point; no texture is bound or
    // uploaded. Brightness is converted from 16.16, so 0x10000 becomes 1.0.
    if (graphics->selection_mode != 0) {
        graphics_select_rect(graphics, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                             static_cast<float>(h), brightness / 65536.0f, -1);
        return 0;
    }
    if (slot >= graphics->texture_count) {
        glueReportError(PELU_ERR_INVALID, "draw_graphics_texture", __LINE__);
        return 0;
    }
    PELUtextureSlot* entry = &graphics->textures[slot < 0 ? 0 : slot];
    // An id one above the stored one can't match it, which forces the upload below. Images sharing
    // the scratch slot thus never show each other's pixels by an accidental match.
    if (slot < 0) {
        content_id = entry->content_id + 1;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glActiveTexture(GL_TEXTURE0);
    // Filters and wrap modes belong to the texture object, so they are set once, when it is
    // created. The minifying filter has to be set because the GL default expects mipmaps, which
    // are never uploaded here.
    if (entry->texture == 0) {
        gl.glGenTextures(1, &entry->texture);
        gl.glBindTexture(GL_TEXTURE_2D, entry->texture);
        prv_filters(GL_LINEAR, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampWrap);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampWrap);
    }
    gl.glBindTexture(GL_TEXTURE_2D, entry->texture);
    // The internal format is checked as well because a slot that was never filled may hold an id
    // equal to the requested one.
    if (entry->content_id != content_id || entry->internal_format == 0) {
        load_texture_image(graphics, entry, content_id, format, pad, image_width, image_height, data_size,
                           static_cast<const uint8_t*>(pixels));
    }
    // Nothing was ever stored in this slot, so there is nothing to show and the sizes can't serve
    // as divisors.
    if (entry->allocated_width <= 0 || entry->allocated_height <= 0) {
        return 0;
    }
    const float tw = static_cast<float>(entry->allocated_width);
    const float th = static_cast<float>(entry->allocated_height);
    if (top == 0 && bottom == 0 && left == 0 && right == 0) {
        draw_texture_quad(graphics, colour, brightness, format, static_cast<float>(x), static_cast<float>(y),
                          static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, static_cast<float>(image_width),
                          static_cast<float>(image_height), tw, th);
        return 0;
    }
    // The corners are not shrunk: a box smaller than its insets draws nothing. A box of exactly
    // their size passes, and its empty middle patches are skipped in the loop.
    if (h < top + bottom || w < left + right) {
        return 0;
    }
    // The source carries a one-pixel frame of 9-patch markers round its content.
    const float sx[3] = {1.0f, static_cast<float>(left + 1), static_cast<float>(image_width - right - 1)};
    // The 2 removes the marker frame from both ends. For an image 22 wide with left and right
    // insets of 5, the source columns start at 1, 6 and 16 with widths 5, 10 and 5, which leaves
    // out columns 0 and 21.
    const float sw[3] = {static_cast<float>(left), static_cast<float>(image_width - left - right - 2),
                         static_cast<float>(right)};
    const float sy[3] = {1.0f, static_cast<float>(top + 1), static_cast<float>(image_height - bottom - 1)};
    const float sh[3] = {static_cast<float>(top), static_cast<float>(image_height - top - bottom - 2),
                         static_cast<float>(bottom)};
    // On the screen the insets keep their pixel size and the middle takes the rest. With x 0, w
    // 100 and insets of 5, the columns start at 0, 5 and 95 with widths 5, 90 and 5.
    const float dx[3] = {static_cast<float>(x), static_cast<float>(x + left), static_cast<float>(x + w - right)};
    const float dw[3] = {static_cast<float>(left), static_cast<float>(w - left - right), static_cast<float>(right)};
    const float dy[3] = {static_cast<float>(y), static_cast<float>(y + top), static_cast<float>(y + h - bottom)};
    const float dh[3] = {static_cast<float>(top), static_cast<float>(h - top - bottom), static_cast<float>(bottom)};
    // Linear filtering would blend texels across patch borders and draw in the marker frame, so
    // sampling is nearest while the patches are drawn.
    prv_filters(GL_NEAREST, GL_NEAREST);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (dw[column] <= 0.0f || dh[row] <= 0.0f) {
                continue;
            }
            draw_texture_quad(graphics, colour, brightness, format, dx[column], dy[row], dw[column], dh[row],
                              sx[column], sy[row], sw[column], sh[row], tw, th);
        }
    }
    // Back to the filters set at creation; later draws from this slot do not set them again.
    prv_filters(GL_LINEAR, GL_NEAREST);
    return 0;
}

int32_t draw_graphics_image(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                            int32_t brightness, int32_t open_type, const char* path, int32_t* rom_reference) {
    if (graphics->selection_mode != 0) {
        graphics_select_rect(graphics, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                             static_cast<float>(h), brightness / 65536.0f, -1);
        return 0;
    }
    PELUcache* cache = glueGetCacheContext(graphics->glue);
    if (cache == nullptr) {
        glueReportError(PELU_ERR_INVALID, "draw_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    // A null reference or one still holding PELU_UNDEFINED means the image is opened by path.
    const bool from_rom = rom_reference != nullptr && *rom_reference != PELU_UNDEFINED;
    const PELUcacheSlot* file = nullptr;
    PELUcacheSlot* opened = nullptr;
    if (from_rom) {
        // The low 8 bits select the ROM table and the bits above them the entry, the reverse of
        // the packing further down.
        const uint32_t reference = static_cast<uint32_t>(*rom_reference);
        file = get_rom_file(cache, reference & 0xFFu, static_cast<int32_t>(reference >> 8));
    } else {
        opened = open_cache_file(cache, path, open_type);
        file = opened;
    }
    if (file == nullptr) {
        return PELU_ERR_NO_ENTRY;
    }
    // Balances open_cache_file only; an entry fetched by ROM reference was not opened here and
    // must not be closed. Each return after this point has to call it.
    auto close = [&] {
        if (opened != nullptr) {
            close_cache_file(cache, opened);
        }
    };
    if (file->data_size == 0) {
        close();
        return PELU_ERR_INVALID;
    }
    // draw_graphics_texture would also refuse this slot, but it returns 0, so the check here is
    // what lets the caller see the error.
    if (file->index >= graphics->texture_count) {
        close();
        glueReportError(PELU_ERR_INVALID, "draw_graphics_image", __LINE__);
        return PELU_ERR_INVALID;
    }
    // A ROM entry found by path: remember where it is, so the next call opens it directly.
    if (file->index < 0 && file->index >= -255 && rom_reference != nullptr && !from_rom) {
        // Entries found in a ROM carry negative indices. Table 2 and index -5 are stored as 2 + 5
        // * 256 = 1282, which the next call splits into table 2 and entry 5. The limit of -255
        // bounds the entry number.
        const int32_t table = glueGetRomFileIndex(cache, file);
        if (table != PELU_UNDEFINED) {
            *rom_reference = table + (-file->index) * 256;
        }
    }
    if (file->width <= 0 || file->height <= 0 || file->data == nullptr) {
        close();
        return 0;
    }
    // The file's version serves as content id, so a changed version causes a new upload. A
    // negative index selects the scratch slot and uploads on each draw. The file is closed only
    // afterwards, since the upload reads file->data.
    draw_graphics_texture(graphics, x, y, w, h, colour, brightness, file->index, static_cast<int32_t>(file->version),
                          file->format, static_cast<int32_t>(file->pad), file->insets[0], file->insets[1],
                          file->insets[2], file->insets[3], file->width, file->height, file->data_size, file->data);
    close();
    return 0;
}
