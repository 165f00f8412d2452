// Texture slots, uploads, pixel formats, run-length data, 9-patches and images
// from the resource cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/pelu/galem/tests/test_images.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_texture.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

constexpr uint32_t kFormatRgba = 0x00208888u;
constexpr uint32_t kFormatOneBit = 0x00010001u;
constexpr uint32_t kFormatRle565 = 0x11100565u;

// A 20 x 20 9-patch: a one-pixel marker frame (black), then 4-pixel red
// corners, green edges and a blue centre.
std::vector<uint8_t> prv_nine_patch() {
    std::vector<uint8_t> rgba(20 * 20 * 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = &rgba[(y * 20 + x) * 4];
            // The frame is tested first, so black wins in columns and rows 0 and 19. That leaves
            // 18 pixels inside: 1 to 4 and 15 to 18 are the 4-pixel borders, 5 to 14 the
            // stretchable middle.
            const bool frame = x == 0 || y == 0 || x == 19 || y == 19;
            const bool edge_x = x <= 4 || x >= 15;
            const bool edge_y = y <= 4 || y >= 15;
            tRgb c = kRgbBlue;
            if (frame) {
                c = {0, 0, 0};
            } else if (edge_x && edge_y) {
                c = kRgbRed;
            } else if (edge_x || edge_y) {
                c = kRgbGreen;
            }
            p[0] = c.v[0];
            p[1] = c.v[1];
            p[2] = c.v[2];
            p[3] = 255;
        }
    }
    return rgba;
}

}  // namespace

TEST_F(GraphicsTest, SameSlotAndVersionUploadsOnce) {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0xFF);
    GlCallCounter uploads(GlCallCounter::kTexSubImage);
    for (int i = 0; i < 2; ++i) {
        // The first draw records version 7 in slot 3; the second finds the same version there and
        // draws without uploading.
        draw_graphics_texture(g_, 0, 0, 40, 40, kRed, kOne, 3, 7, kFormatRgba, 0, 0, 0, 0, 0, 4, 4, 64, pixels.data());
    }
    EXPECT_EQ(uploads.count(), 1);
    // A new version of the cache slot uploads again.
    draw_graphics_texture(g_, 0, 0, 40, 40, kRed, kOne, 3, 8, kFormatRgba, 0, 0, 0, 0, 0, 4, 4, 64, pixels.data());
    EXPECT_EQ(uploads.count(), 2);
    // No cache slot: every draw uploads.
    for (int i = 0; i < 2; ++i) {
        draw_graphics_texture(g_, 0, 0, 40, 40, kRed, kOne, -1, 0, kFormatRgba, 0, 0, 0, 0, 0, 4, 4, 64, pixels.data());
    }
    EXPECT_EQ(uploads.count(), 4);
    // Slot 3 still holds version 8, so the draws without a cache slot left it alone.
    EXPECT_EQ(g_->textures[3].content_id, 8);
    EXPECT_EQ(g_->textures[3].allocated_width, 4);
}

TEST_F(GraphicsTest, OneBitImageExpandsLeastSignificantBitFirstInTheTint) {
    ClearDisplay();
    // Width 10: pixels 0, 2, 4, 6 and 9 set; rows padded to 4 bytes.
    const uint8_t bits[4] = {0x55, 0x02, 0, 0};
    // 0x55 has bits 0, 2, 4 and 6 set, and bit 1 of the second byte is pixel 8 + 1 = 9. Ten pixels
    // stretched over 100 make each 10 wide, hence the samples at 10 * i + 5. Clear bits draw
    // nothing, so the background shows through.
    draw_graphics_texture(g_, 0, 0, 100, 10, kGreen, kOne, 4, 1, kFormatOneBit, 0, 0, 0, 0, 0, 10, 1, 4, bits);
    const tDisplayImage image = Snapshot();
    const bool set[10] = {true, false, true, false, true, false, true, false, false, true};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(image.At(10 * i + 5, 5), set[i] ? kRgbGreen : kRgbBackground) << i;
    }
}

TEST_F(GraphicsTest, RunLengthTextureDecodesRunsAndLiterals) {
    ClearDisplay();
    // RGB 565: a run of three red pixels, then two literal pixels, green and blue.
    const uint8_t data[] = {0x83, 0x00, 0xF8, 0x02, 0xE0, 0x07, 0x1F, 0x00};
    // The top bit of 0x83 marks a run and the rest is its length, 3, followed by one pixel, low
    // byte first: 00 F8 is 0xF800, red. 0x02 has no top bit and announces two literal pixels,
    // 0x07E0 green and 0x001F blue. The white tint leaves the colours as they are.
    draw_graphics_texture(g_, 0, 0, 50, 10, 0xFFFFFFFFu, kOne, 5, 1, kFormatRle565, 0, 0, 0, 0, 0, 5, 1, sizeof(data),
                          data);
    const tDisplayImage image = Snapshot();
    const tRgb expected[5] = {kRgbRed, kRgbRed, kRgbRed, kRgbGreen, kRgbBlue};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(image.At(10 * i + 5, 5), expected[i]) << i;
    }
}

TEST_F(GraphicsTest, ConvertedFormatsAndUnknownOnesAreReported) {
    ClearDisplay();
    // 4-4-4-4 bytes (G << 4 | R, A << 4 | B): red, opaque.
    const uint8_t rgba4444[4] = {0x0F, 0xF0, 0x0F, 0xF0};
    draw_graphics_texture(g_, 0, 0, 20, 10, 0xFFFFFFFFu, kOne, 6, 1, 0x00104444u, 0, 0, 0, 0, 0, 2, 1, 4, rgba4444);
    // Uncompressed 6-6-6-6: red in bits 0-5, alpha in 18-23.
    const uint8_t abgr6666[8] = {0x3F, 0x00, 0xFC, 0x3F, 0x00, 0xFC, 0, 0};
    // Three bytes a pixel, low byte first: 3F 00 FC is 0xFC003F, which holds 63 in bits 0-5 and 63
    // in bits 18-23. Two pixels take 6 bytes, and the row is padded to 8.
    draw_graphics_texture(g_, 0, 20, 20, 10, 0xFFFFFFFFu, kOne, 7, 1, 0x02186666u, 0, 0, 0, 0, 0, 2, 1, 8, abgr6666);
    const std::string out = CapturedStdout([&] {
        const uint8_t junk[4] = {};
        draw_graphics_texture(g_, 0, 40, 20, 10, kRed, kOne, 8, 1, 0x00123456u, 0, 0, 0, 0, 0, 1, 1, 4, junk);
        // Slot 8 and version 1 again. Had the failed draw before it recorded that version, this
        // one would skip the upload and the empty run-length data would not be reported.
        draw_graphics_texture(g_, 0, 40, 20, 10, kRed, kOne, 8, 1, 0x11100565u, 0, 0, 0, 0, 0, 1, 1, 0, junk);
    });
    EXPECT_NE(out.find("[convert_texture_for_opengl:"), std::string::npos) << out;
    EXPECT_NE(out.find("PELU error = 45"), std::string::npos) << out;
    EXPECT_NE(out.find("[uncompress_texture:"), std::string::npos) << out;
    // Failed uploads keep the slot's content id, so the next draw tries again.
    EXPECT_EQ(g_->textures[8].content_id, 0);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(5, 5), kRgbRed);
    EXPECT_EQ(image.At(5, 25), kRgbRed);
}

TEST_F(GraphicsTest, RowsArePaddedAndCompressedSixBitColoursWidened) {
    ClearDisplay();
    // RGB, width 3: each row padded to 12 bytes. Row 0 red, green, blue; row 1 blue, blue, red.
    const uint8_t rgb[24] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 0, 0, 255, 0, 0, 255, 255, 0, 0, 9, 9, 9};
    // Three pixels take 9 bytes, so the 9s fill each row up to 12. Were the padding ignored, row 1
    // would start on them and the samples at y 15 would be off.
    draw_graphics_texture(g_, 0, 0, 30, 20, 0xFFFFFFFFu, kOne, 11, 1, 0x00180888u, 0, 0, 0, 0, 0, 3, 2, 24, rgb);
    // Compressed 6-6-6-6: one run of two pixels, red in bits 18-23 and alpha in bits 0-5.
    const uint8_t six[4] = {0x82, 0x3F, 0x00, 0xFC};
    // 0x82 is a run of 2 and 3F 00 FC is 0xFC003F, with 63 in both red and alpha. The exact
    // comparison with 255 below shows that the six-bit maximum is widened to the eight-bit one.
    draw_graphics_texture(g_, 0, 40, 20, 10, 0xFFFFFFFFu, kOne, 12, 1, 0x12186666u, 0, 0, 0, 0, 0, 2, 1, 4, six);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(5, 5), kRgbRed);
    EXPECT_EQ(image.At(15, 5), kRgbGreen);
    EXPECT_EQ(image.At(25, 5), kRgbBlue);
    EXPECT_EQ(image.At(5, 15), kRgbBlue);
    EXPECT_EQ(image.At(25, 15), kRgbRed);
    EXPECT_EQ(image.At(5, 45), kRgbRed);
    EXPECT_EQ(image.At(15, 45), kRgbRed);
}

TEST_F(GraphicsTest, NinePatchKeepsItsCornersAndStretchesTheRest) {
    ClearDisplay();
    const std::vector<uint8_t> rgba = prv_nine_patch();
    // The insets of 4 count from inside the marker frame, which is not drawn: the box's first
    // pixel is expected to be red, not black.
    draw_graphics_texture(g_, 20, 20, 100, 50, 0xFFFFFFFFu, kOne, 9, 1, kFormatRgba, 0, 4, 4, 4, 4, 20, 20,
                          static_cast<int32_t>(rgba.size()), rgba.data());
    // Insets larger than the box: nothing.
    draw_graphics_texture(g_, 200, 20, 6, 6, 0xFFFFFFFFu, kOne, 9, 1, kFormatRgba, 0, 4, 4, 4, 4, 20, 20,
                          static_cast<int32_t>(rgba.size()), rgba.data());
    const tDisplayImage image = Snapshot();
    struct tProbe {
        int32_t x, y;
        tRgb colour;
    };
    // The box covers x 20 to 119 and y 20 to 69, so the corners end at 23 and start again at 116
    // and 66. The probes sit on both sides of these borders: (115, 65) is the last pixel of the
    // centre and (116, 66) the first of the corner. (201, 21) lies in the 6 x 6 box, too small for
    // insets of 4 + 4.
    const tProbe probes[] = {
        {20, 20, kRgbRed},        {23, 23, kRgbRed},         {24, 22, kRgbGreen}, {22, 24, kRgbGreen},
        {70, 21, kRgbGreen},      {21, 45, kRgbGreen},       {24, 24, kRgbBlue},  {70, 45, kRgbBlue},
        {115, 65, kRgbBlue},      {116, 66, kRgbRed},        {119, 69, kRgbRed},  {120, 70, kRgbBackground},
        {19, 19, kRgbBackground}, {201, 21, kRgbBackground},
    };
    for (const tProbe& p : probes) {
        EXPECT_EQ(image.At(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST_F(GraphicsTest, ImageComesFromTheCacheAndSelectsAsMinusOne) {
    std::vector<uint8_t> rgba(8 * 8 * 4);
    // Just the red and alpha bytes are set, which makes every pixel opaque red.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 3] = 255;
    }
    WriteFile("/private/data/red.png", TestImage_RgbaPng(8, 8, rgba));
    ClearDisplay();
    int32_t rom = PELU_UNDEFINED;
    EXPECT_EQ(draw_graphics_image(g_, 30, 30, 40, 40, 0xFFFFFFFFu, kOne, 2, "/private/data/red.png", &rom), 0);
    EXPECT_EQ(rom, PELU_UNDEFINED);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(50, 50), kRgbRed);
    EXPECT_EQ(image.At(75, 50), kRgbBackground);
    CapturedStdout([&] {
        EXPECT_EQ(draw_graphics_image(g_, 0, 0, 10, 10, 0xFFFFFFFFu, kOne, 2, "/private/data/none.png", &rom),
                  PELU_ERR_NO_ENTRY);
    });

    // The point (50, 50) lies inside the image's box, 30 to 69 both ways. The name is set before
    // the draw so that the hit is recorded under it.
    begin_graphics_selection(g_, 50, 50);
    set_graphics_selection_name(g_, 0x1000);
    EXPECT_EQ(draw_graphics_image(g_, 30, 30, 40, 40, 0xFFFFFFFFu, kOne, 2, "/private/data/red.png", &rom), 0);
    EXPECT_EQ(g_->hit, -1);
    end_graphics_selection(g_);
    // Read after the selection has ended: entry 0 carries the name that was current when the image
    // was hit.
    EXPECT_EQ(get_graphics_select(g_, 0, 0), 0x1000);
}
