// Solid shapes drawn one after another share draws: what they look like, the
// order they land in and the state each was drawn under must stay as if each
// had been drawn on its own, also when the frame reaches the driver in parts.
#include <gtest/gtest.h>

#include "source/pelu/libpelu/graphics/graphics_effects.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_texture.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

struct tSpot {
    int32_t x, y;
    tRgb colour;
};

// A 12 x 12 grid of 20 x 20 cells, each holding one shape of the kind its
// index picks, in a colour of its own: far more shapes and vertices than one
// batch holds.
uint32_t prv_cell_colour(int32_t i) {
    return 0xFF000000u | static_cast<uint32_t>((i * 37) & 0xFF) | static_cast<uint32_t>((i * 11) & 0xFF) << 8 |
           static_cast<uint32_t>(255 - i) << 16;
}

tRgb prv_rgb(uint32_t colour) {
    return {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
            static_cast<uint8_t>((colour >> 16) & 0xFF)};
}

}  // namespace

// Every kind of solid shape, many times over, in turn: each strip joined to the
// one before must keep its winding (a flipped one is culled) and its colour.
TEST_F(GraphicsTest, ManySolidShapesInTurnEachLandInTheirOwnColour) {
    ClearDisplay();
    constexpr int32_t kCells = 12;
    for (int32_t i = 0; i < kCells * kCells; ++i) {
        const int32_t x = 8 + (i % kCells) * 26, y = 8 + (i / kCells) * 26;
        const uint32_t colour = prv_cell_colour(i);
        switch (i % 6) {
            case 0: draw_graphics_rect(g_, x, y, 0, 0, 20, 20, colour, kOne); break;
            case 1: draw_graphics_rect(g_, x, y, 4, 4, 20, 20, colour, kOne); break;
            case 2: draw_graphics_circle(g_, x + 10, y + 10, 10, colour, kOne); break;
            case 3:
                // A whole ring thick enough to cover its centre.
                draw_graphics_arc(g_, x, y, 20, 20, 10, 0, 360, colour, kOne);
                break;
            case 4: draw_graphics_line(g_, x, y + 10, x + 20, y + 10, 8, PELU_CAP_BUTT, colour, kOne); break;
            default: {
                // A strip of an odd number of vertices: the next strip must
                // still start on an even one.
                PELUvertex v[5] = {};
                const float corners[5][2] = {{0, 0}, {0, 20}, {10, 0}, {10, 20}, {20, 0}};
                for (int k = 0; k < 5; ++k) {
                    v[k].x = static_cast<float>(x) + corners[k][0];
                    v[k].y = static_cast<float>(y) + corners[k][1];
                }
                draw_graphics_strip(g_, v, 5, colour, kOne);
                break;
            }
        }
    }
    const tDisplayImage image = Snapshot();
    for (int32_t i = 0; i < kCells * kCells; ++i) {
        const int32_t x = 8 + (i % kCells) * 26, y = 8 + (i / kCells) * 26;
        EXPECT_EQ(image.At(x + 8, y + 8), prv_rgb(prv_cell_colour(i))) << "shape " << i;
        EXPECT_EQ(image.At(x + 23, y + 10), kRgbBackground) << "beside shape " << i;
    }
}

// Shapes queued before a draw that cannot join them lie under it, and shapes
// after it lie over it.
TEST_F(GraphicsTest, QueuedShapesKeepTheirOrderAroundOtherDraws) {
    ClearDisplay();
    draw_graphics_rect(g_, 20, 20, 0, 0, 100, 100, kRed, kOne);
    // A gradient of one colour, drawn by another program, over the left half.
    draw_graphics_gradient_rect(g_, 20, 20, 50, 100, kBlue, kOne, LINEAR_GRADIENT, 0, 0, 50, 0, kBlue, kBlue, kBlue,
                                kBlue);
    draw_graphics_rect(g_, 20, 20, 0, 0, 25, 100, kGreen, kOne);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(30, 60), kRgbGreen);
    EXPECT_EQ(image.At(55, 60), kRgbBlue);
    EXPECT_EQ(image.At(100, 60), kRgbRed);
}

// What changes between two shapes (the transform, the clip rectangle, a
// filter, the target) applies to the second one only.
TEST_F(GraphicsTest, StateChangedBetweenQueuedShapesAppliesToTheLaterOnly) {
    struct tCase {
        const char* what;
        void (*between)(PELUgraphics* g);
        void (*after)(PELUgraphics* g);
        tSpot first, second;
    };
    const tCase cases[] = {
        {"transform",
         [](PELUgraphics* g) {
             push_graphics_matrix(g);
             translate_graphics(g, 100, 0, 0);
         },
         [](PELUgraphics* g) { pop_graphics_matrix(g); },
         {30, 30, kRgbRed},
         {130, 30, kRgbGreen}},
        {"clip rectangle",
         [](PELUgraphics* g) { set_graphics_clip_rect(g, 0, 0, 40, 336); },
         [](PELUgraphics* g) { set_graphics_clip_rect(g, 0, 0, PELU_UNDEFINED, PELU_UNDEFINED); },
         {45, 30, kRgbRed},
         {30, 30, kRgbGreen}},
        // Only alpha is written: the second shape leaves the colours as they are.
        {"alpha-only filter",
         [](PELUgraphics* g) { enable_graphics_filter(g, PELU_FILTER_ALPHA_ONLY); },
         [](PELUgraphics* g) { disable_graphics_filter(g, PELU_FILTER_ALPHA_ONLY); },
         {45, 30, kRgbRed},
         {30, 30, kRgbRed}},
        {"clear",
         [](PELUgraphics* g) { clear_graphics(g, 0xFF1E140Au); },
         [](PELUgraphics*) {},
         {45, 30, kRgbBackground},
         {30, 30, kRgbGreen}},
    };
    for (const tCase& c : cases) {
        ClearDisplay();
        draw_graphics_rect(g_, 20, 20, 0, 0, 40, 40, kRed, kOne);
        c.between(g_);
        draw_graphics_rect(g_, 20, 20, 0, 0, 20, 40, kGreen, kOne);
        c.after(g_);
        const tDisplayImage image = Snapshot();
        EXPECT_EQ(image.At(c.first.x, c.first.y), c.first.colour) << c.what;
        EXPECT_EQ(image.At(c.second.x, c.second.y), c.second.colour) << c.what;
    }
}

// Consecutive solid shapes under one transform go out in a few draws, not one
// each; the frame's end sends them.
TEST_F(GraphicsTest, SolidShapesShareDrawsUntilTheFrameEnds) {
    ClearDisplay();
    GlCallCounter draws(GlCallCounter::kDrawElements);
    for (int32_t i = 0; i < 100; ++i) {
        draw_graphics_rect(g_, i * 3, 10, i % 2 == 0 ? 0 : 3, i % 2 == 0 ? 0 : 3, 12, 12, kRed, kOne);
    }
    EXPECT_EQ(draws.count(), 0);
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    EXPECT_EQ(draws.count(), 1);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(300, 16), kRgbRed);
}

// Shapes each moved by a transform of its own still go out in one draw, and
// each lands where its own transform puts it, in its own colour.
TEST_F(GraphicsTest, ShapesUnderDifferentTransformsShareADrawEachWhereItsTransformPutsIt) {
    ClearDisplay();
    GlCallCounter draws(GlCallCounter::kDrawElements);
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kRed};
    for (int32_t i = 0; i < 4; ++i) {
        push_graphics_matrix(g_);
        translate_graphics(g_, 60 * i, 30 * i, 0);
        draw_graphics_rect(g_, 20, 20, i % 2 == 0 ? 0 : 4, i % 2 == 0 ? 0 : 4, 40, 20, colours[i], kOne);
        pop_graphics_matrix(g_);
    }
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    EXPECT_EQ(draws.count(), 1);
    const tDisplayImage image = Snapshot();
    const tRgb expected[4] = {kRgbRed, kRgbGreen, kRgbBlue, kRgbRed};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image.At(40 + 60 * i, 30 + 30 * i), expected[i]) << "shape " << i;
        EXPECT_EQ(image.At(40 + 60 * i, 45 + 30 * i), kRgbBackground) << "below shape " << i;
    }
}

// A frame of little work reaches the driver whole at its end; a large one is
// handed over in parts as it is drawn (so the driver's rasterisers start early),
// but not after every batch.
TEST_F(GraphicsTest, LargeFramesGoToTheDriverInPartsSmallOnesWhole) {
    ClearDisplay();
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    GlCallCounter flushes(GlCallCounter::kFlush);
    for (int32_t i = 0; i < 20; ++i) {
        draw_graphics_rect(g_, i * 10, 10, 0, 0, 8, 8, kRed, kOne);
    }
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    EXPECT_EQ(flushes.count(), 0);
    // 3000 quads of 4 to 8 vertices each (with the repeated ones that join
    // them), in batches of at most 128 shapes: a hand-off per batch would be
    // far more than one per PELU_HAND_OFF_VERTICES.
    constexpr int32_t kQuads = 3000;
    for (int32_t i = 0; i < kQuads; ++i) {
        draw_graphics_rect(g_, (i % 100) * 3, 40 + (i / 100) * 3, 0, 0, 2, 2, i == kQuads - 1 ? kGreen : kRed, kOne);
    }
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    EXPECT_GE(flushes.count(), kQuads * 4 / PELU_HAND_OFF_VERTICES - 1);
    EXPECT_LE(flushes.count(), kQuads * 8 / PELU_HAND_OFF_VERTICES);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(0, 40), kRgbRed);
    EXPECT_EQ(image.At(99 * 3, 40 + 29 * 3), kRgbGreen);
}

// Solid shapes queued around textured quads of two alternating textures, over
// and over, so the frame is handed to the driver in parts somewhere inside the
// run: each quad still lands with its own texture, over the shape before it and
// under the one after it.
TEST_F(GraphicsTest, AlternatingTexturesAndSolidShapesKeepTheirOrderAcrossHandOffs) {
    ClearDisplay();
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    constexpr uint32_t kFormatRgba = 0x00208888u;
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    const uint8_t blue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    constexpr int32_t kCells = 12;
    constexpr int32_t kRounds = 60;
    GlCallCounter flushes(GlCallCounter::kFlush);
    for (int32_t round = 0; round < kRounds; ++round) {
        for (int32_t i = 0; i < kCells; ++i) {
            const int32_t x = 10 + 26 * i;
            draw_graphics_rect(g_, x, 40, 0, 0, 24, 40, kRed, kOne);
            const bool odd = i % 2 != 0;
            draw_graphics_texture(g_, x + 12, 40, 12, 40, kWhite, kOne, odd ? 2 : 1, 1, kFormatRgba, 0, 0, 0, 0, 0, 2,
                                  2, 16, odd ? green : blue);
            draw_graphics_rect(g_, x + 12, 40, 0, 0, 12, 20, kWhite, kOne);
        }
    }
    EXPECT_EQ(finish_graphics_frame(g_), 0);
    EXPECT_GE(flushes.count(), 1) << "the run never crossed a hand-off";
    const tDisplayImage image = Snapshot();
    for (int32_t i = 0; i < kCells; ++i) {
        const int32_t x = 10 + 26 * i;
        EXPECT_EQ(image.At(x + 5, 70), kRgbRed) << "cell " << i;
        EXPECT_EQ(image.At(x + 18, 70), i % 2 != 0 ? kRgbGreen : kRgbBlue) << "cell " << i;
        EXPECT_EQ(image.At(x + 18, 45), (tRgb{255, 255, 255})) << "cell " << i;
    }
}
