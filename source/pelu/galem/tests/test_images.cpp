/*
 * Turns pixels supplied by a test into complete PNG or JPEG files in memory, and saves byte
 * buffers to disk. The RGBA helper fills a description struct and goes through the general PNG
 * path. libpng hands its output to a callback that grows the result vector, while libjpeg fills a
 * buffer of its own that is copied out at the end.
 */
#include "source/pelu/galem/tests/test_images.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <fstream>

namespace {

// The io pointer is the vector given to png_set_write_fn; libpng delivers the file in consecutive
// pieces, so appending them in call order rebuilds it.
void prv_png_write(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void prv_png_flush(png_structp) {}

int32_t prv_png_channels(int32_t color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

}  // namespace

std::vector<uint8_t> TestImage_Png(const tTestPng& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler installed, libpng reports a fatal error by jumping back here, so a
    // failed encode ends as an empty vector.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, prv_png_write, prv_png_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bit_depth, image.color_type, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        std::vector<png_color> colors(image.palette.size() / 3);
        for (size_t i = 0; i < colors.size(); ++i) {
            colors[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
        }
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    }
    if (!image.trns.empty()) {
        png_set_tRNS(png, info, image.trns.data(), static_cast<int>(image.trns.size()), nullptr);
    }
    png_write_info(png, info);
    // Rows start on a byte boundary, so the bit count is rounded up: 10 palette pixels at 4 bits
    // are 40 bits, (40 + 7) / 8 = 5 bytes.
    const size_t row_bytes =
        (static_cast<size_t>(image.width) * prv_png_channels(image.color_type) * image.bit_depth + 7) / 8;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.pixels.data()) + row_bytes * static_cast<size_t>(y);
    }
    // Given the whole image, libpng makes the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> TestImage_RgbaPng(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    tTestPng image;
    image.width = width;
    image.height = height;
    image.pixels = rgba;
    return TestImage_Png(image);
}

std::vector<uint8_t> TestImage_Jpeg(const tTestJpeg& image) {
    jpeg_compress_struct cinfo = {};
    jpeg_error_mgr errors = {};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // libjpeg allocates this buffer and may replace it as it grows, so data and size are final
    // only after jpeg_finish_compress, and freeing it falls to this function.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = image.components;
    cinfo.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the sampling
    // factors, so those follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, image.quality, TRUE);
    if (image.components == 3) {
        // Component 0 is luma; chroma stays at 1 x 1, so 2 x 2 here halves the chroma resolution
        // both ways.
        cinfo.comp_info[0].h_samp_factor = image.h_samp;
        cinfo.comp_info[0].v_samp_factor = image.v_samp;
    }
    if (image.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const size_t row_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data()) + row_bytes * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(data, data + size);
    jpeg_destroy_compress(&cinfo);
    free(data);
    return out;
}

bool TestImage_WriteHostFile(const std::string& host_path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The error code overload keeps a failure from throwing; a folder that is still missing then
    // makes the open below fail.
    std::filesystem::create_directories(std::filesystem::path(host_path).parent_path(), ec);
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
