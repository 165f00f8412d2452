#pragma once
// What the renderer tests share: a hidden GL window (offscreen when there is no
// display), a glue context with its cache, a renderer created on the window's
// context, and the display read back through save_graphics_image.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"

constexpr int32_t kDisplay = 336;
constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFFFF0000u;
constexpr int32_t kOne = 0x10000;

// One pixel as saved: red, green, blue.
struct tRgb {
    uint8_t v[3];
    uint8_t operator[](int i) const { return v[i]; }
    bool operator==(const tRgb& other) const { return v[0] == other.v[0] && v[1] == other.v[1] && v[2] == other.v[2]; }
};
constexpr tRgb kRgbRed = {255, 0, 0};
constexpr tRgb kRgbGreen = {0, 255, 0};
constexpr tRgb kRgbBlue = {0, 0, 255};
// The background every drawing test clears to.
constexpr tRgb kRgbBackground = {10, 20, 30};

// The display as saved: 336 x 336 RGB.
struct tDisplayImage {
    std::vector<uint8_t> rgb;
    tRgb At(int32_t x, int32_t y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * kDisplay + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

class GraphicsTest : public CacheTestEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // Clears the display to the background.
    void ClearDisplay();
    // Presents what was drawn and reads it back as saved.
    tDisplayImage Snapshot();

    PELUgraphics* g_ = nullptr;
};

// Counts calls of one GL entry point while it lives, then puts the real one back.
class GlCallCounter {
public:
    enum eWhich { kTexSubImage, kDrawElements, kLinkProgram, kFlush };
    explicit GlCallCounter(eWhich which);
    ~GlCallCounter();
    int32_t count() const;

private:
    eWhich which_;
};

std::ostream& operator<<(std::ostream& out, const tRgb& rgb);
