#pragma once
// What the tests on the real simulator share about its screen: the picture
// "sshot" writes, read back as RGB pixels, and the screen taken until it shows
// what a step should bring. Header-only; a test that includes it links libpng
// and the simulator runner.
#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"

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

// The RGB colour of display pixel (x, y) of such a picture; black, as the
// glass around the round screen, for a place off the display or a picture too
// small to hold it.
inline std::array<uint8_t, 3> QxSim_ScreenPixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= 336 || y >= 336 || pixels.size() < static_cast<size_t>(336 * 336 * 3)) {
        return {0, 0, 0};
    }
    const uint8_t* p = pixels.data() + (y * 336 + x) * 3;
    return {p[0], p[1], p[2]};
}

// The composed screen as the console's "sshot PATH -sys" writes it to
// PATH.png, read back; empty when no picture came.
inline std::vector<uint8_t> QxSim_TakeScreen(QxSimProcess* sim, const std::string& path, int timeout_ms) {
    std::filesystem::remove(path + ".png");
    QxSim_RunConsoleLine(sim, "sshot " + path + " -sys", timeout_ms);
    return QxSim_ReadScreenPng(path + ".png");
}

// The screen taken until `wanted` holds for a picture (a screen settles a
// little after the step that changes it) or `tries` pictures were taken: the
// last picture.
inline std::vector<uint8_t> QxSim_TakeScreenUntil(QxSimProcess* sim, const std::string& path,
                                                  const std::function<bool(const std::vector<uint8_t>&)>& wanted,
                                                  int tries, int timeout_ms) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < tries; ++i) {
        pixels = QxSim_TakeScreen(sim, path, timeout_ms);
        if (!pixels.empty() && wanted(pixels)) {
            break;
        }
        QxSim_Drain(sim, 100);
    }
    return pixels;
}

// The screen once it has settled on what a step should bring: taken until
// `wanted` holds for two pictures in a row that are the same (a transition
// can show part of what is wanted for a frame or two, under what it covers),
// or `tries` pictures were taken: the last picture.
inline std::vector<uint8_t> QxSim_TakeSettledScreen(QxSimProcess* sim, const std::string& path,
                                                    const std::function<bool(const std::vector<uint8_t>&)>& wanted,
                                                    int tries, int timeout_ms) {
    std::vector<uint8_t> last;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < tries; ++i) {
        pixels = QxSim_TakeScreen(sim, path, timeout_ms);
        if (!pixels.empty() && pixels == last && wanted(pixels)) {
            break;
        }
        last = pixels;
        QxSim_Drain(sim, 100);
    }
    return pixels;
}
