#pragma once
// What the tests on the real simulator share about its screen: the picture
// "sshot" writes, read back as RGB pixels. Header-only; a test that includes
// it links libpng.
#include <png.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The RGB pixels of a 336 x 336 PNG file; empty when it cannot be read.
inline std::vector<uint8_t> QxSim_ReadScreenPng(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0 || image.width != 336 || image.height != 336) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        return {};
    }
    return pixels;
}

// The RGB colour of display pixel (x, y) of such a picture.
inline std::array<uint8_t, 3> QxSim_ScreenPixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = pixels.data() + (y * 336 + x) * 3;
    return {p[0], p[1], p[2]};
}
