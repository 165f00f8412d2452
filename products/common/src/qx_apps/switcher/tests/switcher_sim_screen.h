#pragma once
// What the switcher's tests on the real simulator share: the composed screen
// its "sshot" writes, read back as RGB pixels.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// The RGB pixels of a 336 x 336 PNG file; empty when it cannot be read.
inline std::vector<uint8_t> SwitcherSim_ReadPng(const std::string& path) {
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
