// A PNG written by the display saver reads back through the cache: the writer
// and the progressive reader agree on rows, order and colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_window_shell.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "source/pelu/libpelu/graphics/save_graphics_image.h"

namespace {

constexpr int32_t kW = 336;
constexpr int32_t kH = 336;

class PngRoundTrip : public CacheTestEnv {
protected:
    void SetUp() override {
        Qx_Vos_Init(nullptr);
        // A hidden offscreen window whatever display the developer has.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(Qx_ServiceSdl_Init("Quorix Simulator", kW, kH, true), kqx_ok);
        CacheTestEnv::SetUp();
    }

    // Fills logical pixels (x, y from the top, w x h) with one opaque colour 0xRRGGBB.
    static void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
        Qx_ServiceSdl_FillFrameRect(x, y, w, h, (rgb << 8) | 0xFFu);
    }
};

}  // namespace

TEST_F(PngRoundTrip, SavedDisplayLoadsBackAsTheSamePixels) {
    Qx_ServiceSdl_GlContextAcquire();
    Fill(0, 0, kW, kH, 0x000000);
    Fill(0, 0, 1, 1, 0xFFFFFF);
    Fill(kW - 1, 0, 1, 1, 0xFF0000);
    Fill(0, kH - 1, 1, 1, 0x0000FF);
    Qx_ServiceSdl_GlContextRelease();
    Qx_ServiceSdl_UpdateDisplay(nullptr);

    PELUgraphics graphics = {ctx_, kW, kH};
    FILE* file = fopen(HostPath("/private/data/shot.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    Qx_ServiceSdl_GlContextAcquire();
    const int32_t saved = save_graphics_image(&graphics, file);
    Qx_ServiceSdl_GlContextRelease();
    fclose(file);
    ASSERT_EQ(saved, 0);

    PELUcacheSlot* slot = open_cache_file(cache_, "/private/data/shot.png", 2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->format, PELU_FORMAT_RGBA8888);
    EXPECT_EQ(slot->width, kW);
    EXPECT_EQ(slot->height, kH);
    EXPECT_EQ(slot->data_size, kW * kH * 4);
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = slot->data + (static_cast<size_t>(y) * kW + x) * 4;
        return std::vector<uint8_t>(p, p + 4);
    };
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(at(kW - 1, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(at(0, kH - 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(at(1, 1), (std::vector<uint8_t>{0, 0, 0, 255}));
    close_cache_file(cache_, slot);
}
