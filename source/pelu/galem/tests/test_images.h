#pragma once
// Image files made by the tests themselves: PNG through libpng's writer and
// JPEG through libjpeg's compressor, so every fixture is built from known pixels.
#include <cstdint>
#include <string>
#include <vector>

struct tTestPng {
    int32_t width = 0;
    int32_t height = 0;
    int32_t color_type = 6;  // PNG_COLOR_TYPE_*
    int32_t bit_depth = 8;
    bool interlaced = false;
    std::vector<uint8_t> pixels;   // rows packed in the PNG's own sample layout
    std::vector<uint8_t> palette;  // R G B triples for palette images
    std::vector<uint8_t> trns;     // palette alpha values
};

// The encoded file.
std::vector<uint8_t> TestImage_Png(const tTestPng& png);
// A width x height RGBA image, pixels R G B A row by row.
std::vector<uint8_t> TestImage_RgbaPng(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

struct tTestJpeg {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 3;  // 1 greyscale, 3 colour
    int32_t h_samp = 2;      // luma sampling: 2 x 2 gives 16 x 16 MCUs
    int32_t v_samp = 2;
    bool progressive = false;
    int32_t quality = 95;
    std::vector<uint8_t> pixels;  // R G B (or grey) row by row
};

std::vector<uint8_t> TestImage_Jpeg(const tTestJpeg& jpeg);

// Writes bytes to a host file, making its folders; false on failure.
bool TestImage_WriteHostFile(const std::string& host_path, const std::vector<uint8_t>& bytes);
