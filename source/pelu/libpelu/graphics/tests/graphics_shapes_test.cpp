// Rectangles, circles, arcs, gradients and lines, drawn and selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr intptr_t kName = 0x1000;
constexpr intptr_t kDefault = 0x77;

// The pixel at clock angle degrees (0 at 12 o'clock, clockwise) and radius r
// from (cx, cy).
tRgb prv_clock(const tDisplayImage& image, int32_t cx, int32_t cy, double degrees, double r) {
    const double a = degrees * kPi / 180.0;
    return image.At(static_cast<int32_t>(cx + r * sin(a)), static_cast<int32_t>(cy - r * cos(a)));
}

// Gradients are sampled per device pixel and averaged: allow a little.
bool prv_near(const tRgb& a, const tRgb& b, int tolerance = 4) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST_F(GraphicsTest, RoundedCornersAreCappedAtHalfTheBox) {
    ClearDisplay();
    draw_graphics_rect(g_, 50, 50, 100, 100, 40, 100, kRed, kOne);  // a stadium 40 wide
    draw_graphics_rect(g_, 150, 50, 0, 0, 40, 100, kGreen, kOne);   // square corners
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(51, 51), kRgbBackground);
    EXPECT_EQ(image.At(70, 51), kRgbRed);   // the top of the half disc
    EXPECT_EQ(image.At(51, 100), kRgbRed);  // straight sides
    EXPECT_EQ(image.At(70, 148), kRgbRed);
    EXPECT_EQ(image.At(51, 148), kRgbBackground);
    EXPECT_EQ(image.At(151, 51), kRgbGreen);
}

TEST_F(GraphicsTest, CircleFillsItsRadius) {
    ClearDisplay();
    draw_graphics_circle(g_, 100, 100, 30, kBlue, kOne);
    draw_graphics_circle(g_, 200, 200, 0, kBlue, kOne);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(100, 100), kRgbBlue);
    EXPECT_EQ(image.At(127, 100), kRgbBlue);
    EXPECT_EQ(image.At(100, 72), kRgbBlue);
    EXPECT_EQ(image.At(124, 124), kRgbBackground);  // past the circle on the diagonal
    EXPECT_EQ(image.At(200, 200), kRgbBackground);
}

TEST_F(GraphicsTest, ArcsStartAtTwelveAndRunClockwise) {
    struct tCase {
        int32_t start, sweep;
        double red_angle, background_angle;
    };
    const tCase cases[] = {
        {0, 90, 45, 315},   // 12 to 3 o'clock
        {0, -90, 315, 45},  // 9 to 12 o'clock
        {90, 90, 135, 45},  // 3 to 6 o'clock
        {180, -45, 157, 200},
    };
    for (const tCase& c : cases) {
        ClearDisplay();
        draw_graphics_arc(g_, 68, 68, 200, 200, 30, c.start, c.sweep, kRed, kOne);
        const tDisplayImage image = Snapshot();
        EXPECT_EQ(prv_clock(image, 168, 168, c.red_angle, 85), kRgbRed) << c.start << " " << c.sweep;
        EXPECT_EQ(prv_clock(image, 168, 168, c.background_angle, 85), kRgbBackground) << c.start << " " << c.sweep;
        // Inside the band only.
        EXPECT_EQ(prv_clock(image, 168, 168, c.red_angle, 60), kRgbBackground) << c.start << " " << c.sweep;
    }
}

TEST_F(GraphicsTest, SweepsPastTwoTurnsDrawTwoTurns) {
    // Half-transparent red over black shows how often each pixel was covered.
    auto coverage = [&](int32_t sweep, double angle) {
        const auto& gl = Qx_ServiceSdl_GlFunctions;
        gl.glClearColor(0, 0, 0, 1);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        draw_graphics_arc(g_, 68, 68, 200, 200, 20, 0, sweep, 0x800000FFu, kOne);
        return prv_clock(Snapshot(), 168, 168, angle, 90)[0];
    };
    const int32_t once = coverage(360, 40);
    const int32_t twice = coverage(720, 40);
    EXPECT_GT(twice, once);
    EXPECT_EQ(coverage(800, 40), twice);
    EXPECT_EQ(coverage(800, 200), twice);
}

TEST_F(GraphicsTest, ArcThicknessIsCappedAndHalfTheBoxMakesASector) {
    ClearDisplay();
    draw_graphics_arc(g_, 68, 68, 200, 200, 60, 0, 90, kRed, kOne);
    // A thickness of half the box reaches the centre: a filled sector.
    draw_graphics_arc(g_, 10, 200, 60, 60, 30, 270, 90, kGreen, kOne);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(prv_clock(image, 168, 168, 45, 90), kRgbRed);
    EXPECT_EQ(prv_clock(image, 168, 168, 45, 55), kRgbBackground);  // 60 would reach radius 40
    // Centre (40, 230); the quarter from 9 to 12 o'clock.
    EXPECT_EQ(image.At(37, 227), kRgbGreen);
    EXPECT_EQ(image.At(15, 228), kRgbGreen);
    EXPECT_EQ(image.At(45, 227), kRgbBackground);
}

TEST_F(GraphicsTest, ArcSelectionTestsOneTurnOfTheBand) {
    for (double angle : {20.0, 100.0, 200.0, 300.0}) {
        begin_graphics_selection(g_, static_cast<int32_t>(168 + 85 * sin(angle * kPi / 180)),
                                 static_cast<int32_t>(168 - 85 * cos(angle * kPi / 180)));
        set_graphics_selection_name(g_, kName);
        draw_graphics_arc(g_, 68, 68, 200, 200, 30, 0, 800, kRed, kOne);
        end_graphics_selection(g_);
        EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kName) << angle;
    }
    begin_graphics_selection(g_, 168, 168);
    set_graphics_selection_name(g_, kName);
    draw_graphics_arc(g_, 68, 68, 200, 200, 30, 0, 800, kRed, kOne);
    end_graphics_selection(g_);
    EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kDefault);
}

TEST_F(GraphicsTest, GradientsNeedDistinctPointsAndPlaceTheirColours) {
    ClearDisplay();
    // Radial with x1 = x2: nothing.
    draw_graphics_gradient_rect(g_, 0, 0, 50, 50, kRed, kOne, RADIAL_GRADIENT, 10, 10, 10, 40, kRed, kGreen, 0, 0);
    // Linear with x1 = x2 but y1 != y2: a vertical gradient from red to blue.
    draw_graphics_gradient_rect(g_, 100, 0, 50, 100, kRed, kOne, LINEAR_GRADIENT, 0, 0, 0, 99, kRed, kBlue, 0, 0);
    // Bilinear: colour1 top-left, colour2 top-right, colour3 bottom-left, colour4 bottom-right.
    draw_graphics_gradient_rect(g_, 200, 0, 100, 100, kRed, kOne, BILINEAR_GRADIENT, 0, 0, 99, 99, kRed, kGreen, kBlue,
                                0xFFFFFFFFu);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(25, 25), kRgbBackground);
    EXPECT_TRUE(prv_near(image.At(125, 0), kRgbRed)) << image.At(125, 0);
    EXPECT_TRUE(prv_near(image.At(125, 99), kRgbBlue)) << image.At(125, 99);
    EXPECT_TRUE(prv_near(image.At(125, 50), tRgb{127, 0, 127}, 8)) << image.At(125, 50);
    EXPECT_TRUE(prv_near(image.At(200, 0), kRgbRed)) << image.At(200, 0);
    EXPECT_TRUE(prv_near(image.At(299, 0), kRgbGreen)) << image.At(299, 0);
    EXPECT_TRUE(prv_near(image.At(200, 99), kRgbBlue)) << image.At(200, 99);
    EXPECT_TRUE(prv_near(image.At(299, 99), tRgb{255, 255, 255})) << image.At(299, 99);
}

TEST_F(GraphicsTest, GradientArcRunsAcrossItsBox) {
    ClearDisplay();
    // Linear from red at the box's left edge to blue at its right edge.
    draw_graphics_gradient_arc(g_, 68, 68, 200, 200, 30, 0, 360, kRed, kOne, LINEAR_GRADIENT, 0, 0, 200, 0, kRed, kBlue,
                               0, 0);
    const tDisplayImage image = Snapshot();
    const tRgb left = image.At(75, 168);
    const tRgb right = image.At(261, 168);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 55);
    EXPECT_GT(right[2], 200);
    EXPECT_LT(right[0], 55);
    EXPECT_EQ(image.At(168, 168), kRgbBackground);  // a band, not a disc
}

TEST_F(GraphicsTest, LineCornersFollowTheCap) {
    float c[8];
    get_line_corners(0, 5, 100, 5, 10, PELU_CAP_ROUND, 0, c);
    const float round[8] = {5, 0, 95, 0, 95, 10, 5, 10};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(c[i], round[i]) << i;
    }
    get_line_corners(100, 5, 0, 5, 10, PELU_CAP_BUTT, 1, c);
    const float butt[8] = {0, -1, 100, -1, 100, 11, 0, 11};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(c[i], butt[i]) << i;
    }
    // A diagonal: both ends moved out along the normal by half the width.
    get_line_corners(0, 0, 30, 40, 10, PELU_CAP_BUTT, 0, c);
    EXPECT_NEAR(std::hypot(c[0] - c[6], c[1] - c[7]), 10.0, 1e-4);
    EXPECT_NEAR(std::hypot(c[2] - c[0], c[3] - c[1]), 50.0, 1e-4);
}

TEST_F(GraphicsTest, LinesFaceTheViewerWithEitherCap) {
    ClearDisplay();
    draw_graphics_line(g_, 20, 100, 120, 100, 10, PELU_CAP_BUTT, kRed, kOne);
    draw_graphics_line(g_, 20, 200, 120, 200, 10, PELU_CAP_ROUND, kGreen, kOne);
    draw_graphics_line(g_, 200, 20, 300, 120, 60, PELU_CAP_BUTT, kBlue, kOne);  // drawn 32 wide
    draw_graphics_line(g_, 300, 200, 200, 300, 10, PELU_CAP_ROUND, kRed, kOne);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(70, 100), kRgbRed);
    EXPECT_EQ(image.At(19, 100), kRgbBackground);
    EXPECT_EQ(image.At(70, 106), kRgbBackground);
    EXPECT_EQ(image.At(70, 200), kRgbGreen);
    EXPECT_EQ(image.At(21, 200), kRgbGreen);  // the cap reaches the end point
    EXPECT_EQ(image.At(18, 200), kRgbBackground);
    EXPECT_EQ(image.At(250, 70), kRgbBlue);
    EXPECT_EQ(image.At(264, 56), kRgbBackground);  // 20 px off the axis: past half of 32
    EXPECT_EQ(image.At(250, 250), kRgbRed);
}

TEST_F(GraphicsTest, RoundCapIsHitJustPastTheBody) {
    struct tCase {
        int32_t x, y;
        intptr_t expected;
    };
    const tCase cases[] = {{70, 200, kName}, {117, 200, kName}, {124, 200, kDefault}, {70, 210, kDefault}};
    for (const tCase& c : cases) {
        begin_graphics_selection(g_, c.x, c.y);
        set_graphics_selection_name(g_, kName);
        draw_graphics_line(g_, 20, 200, 120, 200, 10, PELU_CAP_ROUND, kRed, kOne);
        end_graphics_selection(g_);
        EXPECT_EQ(get_graphics_select(g_, 0, kDefault), c.expected) << c.x << "," << c.y;
    }
}

// Translucent rounded rectangles of every corner step count (one, three and six
// pixel radii take 4 and 8 steps, larger ones the 5-degree strip), elliptic ones
// and ones whose corners meet: each pixel is blended once, so nothing inside is
// darker than a plain rectangle of the colour (no piece overlaps another), the
// inside away from the corners is exactly that colour (no piece is missing or
// turned away) and the box's very corners stay background.
TEST_F(GraphicsTest, RoundedRectanglesBlendEachPixelOnce) {
    struct tCase {
        int32_t w, h, rx, ry;
    };
    const tCase kCases[] = {
        {40, 30, 1, 1},   {40, 30, 3, 3}, {40, 30, 6, 6},   {40, 30, 6, 3},
        {40, 30, 10, 10}, {12, 30, 6, 6}, {40, 30, 20, 15},
    };
    constexpr uint32_t kTranslucentRed = 0x800000FFu;
    ClearDisplay();
    draw_graphics_rect(g_, 10, 200, 0, 0, 40, 30, kTranslucentRed, kOne);
    int32_t x = 10;
    for (const tCase& c : kCases) {
        draw_graphics_rect(g_, x, 40, c.rx, c.ry, c.w, c.h, kTranslucentRed, kOne);
        x += c.w + 6;
    }
    const tDisplayImage image = Snapshot();
    const tRgb once = image.At(30, 215);
    ASSERT_FALSE(once == kRgbBackground);
    x = 10;
    for (const tCase& c : kCases) {
        for (int32_t py = 40; py < 40 + c.h; ++py) {
            for (int32_t px = x; px < x + c.w; ++px) {
                const tRgb pixel = image.At(px, py);
                for (int i = 0; i < 3; ++i) {
                    const int lo = std::min(once[i], kRgbBackground[i]), hi = std::max(once[i], kRgbBackground[i]);
                    EXPECT_TRUE(pixel[i] >= lo && pixel[i] <= hi)
                        << "radii " << c.rx << "x" << c.ry << " at (" << px - x << ", " << py - 40 << ")";
                }
                const bool inside =
                    (px >= x + c.rx && px < x + c.w - c.rx) || (py >= 40 + c.ry && py < 40 + c.h - c.ry);
                if (inside) {
                    EXPECT_EQ(pixel, once)
                        << "radii " << c.rx << "x" << c.ry << " at (" << px - x << ", " << py - 40 << ")";
                }
            }
        }
        // The corner pixel lies wholly outside the quarter ellipse when its
        // inner corner does.
        const double dx = (c.rx - 1.0) / c.rx, dy = (c.ry - 1.0) / c.ry;
        if (dx * dx + dy * dy > 1.0) {
            EXPECT_EQ(image.At(x, 40), kRgbBackground) << "radii " << c.rx << "x" << c.ry;
            EXPECT_EQ(image.At(x + c.w - 1, 40 + c.h - 1), kRgbBackground) << "radii " << c.rx << "x" << c.ry;
        }
        x += c.w + 6;
    }
}
