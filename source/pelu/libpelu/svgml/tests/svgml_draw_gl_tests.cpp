// Documents drawn through the canvas and the renderer on an offscreen GL
// window, checked by the pixels save_graphics_image writes: views and layers,
// display, target sizes, rounded corners, cached surfaces and the drawing
// contexts of canvas elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/pelu/galem/tests/test_images.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/graphics/graphics_effects.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_surface.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/drawing_context.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/tests/svgml_gl_doc.h"

namespace {

// The dark fill is not pure black, so a pixel the viewport fill painted can be told from one left
// at zero.
constexpr tRgb kRgbDark = {0x20, 0x20, 0x20};
constexpr tRgb kRgbBlack = {0, 0, 0};
// Byte offset of the fill colour in a rect's record. The cached viewport test writes through it to
// recolour a rect without parsing the document again.
constexpr uint32_t kRectFill = 40;

class SvgmlDraw : public SvgmlGlDoc {
protected:
    // Expects rather than asserts, because gtest's fatal assertions need a function returning
    // void. After a failed draw the snapshot is still taken and the test goes on.
    tDisplayImage Draw(PELUview* v) {
        EXPECT_EQ(draw_svgml(v), 0);
        return Snapshot();
    }
};

TEST_F(SvgmlDraw, ARectOnAFilledViewport) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"#202020\" width=\"100%\" height=\"100%\">"
        "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"red\"/></svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    // The rect covers x 10 to 40 and y 20 to 60, so (25, 40) is inside, x = 45 is just past its
    // right edge and y = 65 just below its bottom.
    EXPECT_EQ(image.At(25, 40), kRgbRed);
    EXPECT_EQ(image.At(5, 5), kRgbDark);
    EXPECT_EQ(image.At(45, 40), kRgbDark);
    EXPECT_EQ(image.At(25, 65), kRgbDark);
    EXPECT_EQ(image.At(300, 300), kRgbDark);
}

TEST_F(SvgmlDraw, AnUpperViewCoveringTheViewportHidesTheOnesBelow) {
    PELUview* upper = Load(
        "<svg id=\"main\" viewport-fill=\"blue\"><rect x=\"100\" width=\"10\" height=\"10\" "
        "fill=\"lime\"/></svg>");
    // loaded later, it goes below
    PELUview* lower = Load(
        "<svg id=\"main\" viewport-fill=\"black\"><rect width=\"50\" height=\"50\" "
        "fill=\"red\"/></svg>");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    // Fixes the order the rest depends on: drawing starts from the lower view, and the later Load
    // must have put it beneath the first.
    ASSERT_EQ(upper->previous, lower);
    const tDisplayImage image = Draw(lower);
    // The lower view has a red rect here, so blue shows that the upper view's fill won.
    EXPECT_EQ(image.At(25, 25), kRgbBlue);
    EXPECT_EQ(image.At(105, 5), kRgbGreen);
    // Without the covering fill both are drawn, the lower one first.
    pelu_wr32(get_svgml_buffer_pointer(upper, upper->start) + 92, 0x80000000u);
    // The record's word at byte 92 and this flag bit are changed together, so that the view no
    // longer counts as covering the one below. The document itself is not reloaded.
    upper->flags_b &= ~(1u << 21);
    const tDisplayImage both = Draw(lower);
    // The same point that was blue before: the lower view's rect now shows through. At (200, 200)
    // neither view has a rect, which leaves the lower view's black fill.
    EXPECT_EQ(both.At(25, 25), kRgbRed);
    EXPECT_EQ(both.At(105, 5), kRgbGreen);
    EXPECT_EQ(both.At(200, 200), kRgbBlack);
}

TEST_F(SvgmlDraw, LayersAreDrawnInAscendingOrderAndNegativeOnesAtZero) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<rect x=\"0\" width=\"40\" height=\"40\" fill=\"red\" layer=\"0\"/>"
        "<rect x=\"0\" width=\"40\" height=\"40\" fill=\"lime\" layer=\"5\"/>"
        "<rect x=\"0\" width=\"40\" height=\"40\" fill=\"blue\" layer=\"3\"/>"
        "<rect x=\"100\" width=\"40\" height=\"40\" fill=\"blue\" layer=\"-2\"/>"
        "<rect x=\"200\" width=\"40\" height=\"40\" fill=\"red\" layer=\"3\"/>"
        "<rect x=\"200\" width=\"40\" height=\"40\" fill=\"lime\" layer=\"0\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    // Three rects share this place with layers 0, 5 and 3 in document order. Layer 5 wins although
    // the layer 3 rect comes last in the markup.
    EXPECT_EQ(image.At(20, 20), kRgbGreen);
    // Layer -2 must not drop the rect; it is still drawn over the viewport fill.
    EXPECT_EQ(image.At(120, 20), kRgbBlue);
    // The layer 0 rect comes later in the document than the layer 3 one, yet stays underneath: the
    // layer decides before document order does.
    EXPECT_EQ(image.At(220, 20), kRgbRed);
}

TEST_F(SvgmlDraw, DisplayNoneHidesTheSubtreeAlsoWhereChildrenInherit) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<g display=\"none\"><rect width=\"40\" height=\"40\" fill=\"red\"/>"
        "<rect x=\"50\" width=\"40\" height=\"40\" fill=\"red\" display=\"inherit\"/>"
        "<g display=\"inherit\"><rect x=\"100\" width=\"40\" height=\"40\" fill=\"red\"/></g></g>"
        "<g><rect x=\"150\" width=\"40\" height=\"40\" fill=\"red\" display=\"inherit\"/></g>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    EXPECT_EQ(image.At(20, 20), kRgbBlack);
    EXPECT_EQ(image.At(70, 20), kRgbBlack);
    EXPECT_EQ(image.At(120, 20), kRgbBlack);
    // The same display="inherit" under a group that is not hidden. It shows that the black pixels
    // above come from the parent's none and not from the inherit keyword itself.
    EXPECT_EQ(image.At(170, 20), kRgbRed);
}

// A flexible viewport takes the size of its content before it draws: a clip of
// 10 pixels grows to the 60 its rect needs, only on the flexible side.
TEST_F(SvgmlDraw, FlexibleViewportsAreSizedByTheirContentBeforeTheyDraw) {
    // One display value and the two colours that depend on it. Each sample crosses the clip in one
    // direction only, so width and height growth are told apart.
    struct Case {
        const char* display;
        tRgb at_x40;  // inside the rect, past the 10-pixel clip
        tRgb at_y40;
    };
    const Case cases[] = {
        {"inline", kRgbBlack, kRgbBlack},
        {"flexible", kRgbRed, kRgbRed},
        {"flexible-width", kRgbRed, kRgbBlack},
        {"flexible-height", kRgbBlack, kRgbRed},
    };
    std::string markup = "<svg id=\"main\" viewport-fill=\"black\">";
    for (int i = 0; i < 4; i++) {
        // The viewports start at x = 10, 90, 170 and 250. A rect grown to 60 pixels ends 20 before
        // the next one starts, so no case can colour another's samples.
        markup += "<svg x=\"" + std::to_string(10 + 80 * i) +
                  "\" y=\"100\" width=\"10\" height=\"10\" overflow=\"hidden\" display=\"" + cases[i].display +
                  "\"><rect width=\"60\" height=\"60\" fill=\"red\"/></svg>";
    }
    PELUview* v = Load(markup + "</svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    for (int i = 0; i < 4; i++) {
        const int x = 10 + 80 * i;
        // Inside the original 10 by 10 clip, so it is red in all four cases, including the one
        // that does not grow.
        EXPECT_EQ(image.At(x + 5, 105), kRgbRed) << cases[i].display;
        EXPECT_EQ(image.At(x + 40, 105), cases[i].at_x40) << cases[i].display;
        EXPECT_EQ(image.At(x + 5, 140), cases[i].at_y40) << cases[i].display;
        // 65 pixels down is past even the fully grown rect, which ends at y = 160, so it stays
        // black whatever the display value.
        EXPECT_EQ(image.At(x + 5, 165), kRgbBlack) << cases[i].display;
    }
}

TEST_F(SvgmlDraw, AFlexibleRootResizesTheViewport) {
    PELUview* root = Load(
        "<svg id=\"main\" display=\"flexible\"><rect x=\"5\" y=\"5\" width=\"20\" height=\"10\" "
        "fill=\"red\"/></svg>");
    ASSERT_NE(root, nullptr);
    // Loading alone must leave the viewport at its initial width; otherwise the check after the
    // draw would not prove that drawing did the resizing.
    ASSERT_EQ(root->data->viewport_width, 336u);
    EXPECT_EQ(draw_svgml(root), 0);
    // The size runs from the origin to the far edge of the content and so includes the rect's
    // offset: 5 + 20 = 25 wide and 5 + 10 = 15 high.
    EXPECT_EQ(root->data->viewport_width, 25u);
    EXPECT_EQ(root->data->viewport_height, 15u);
}

TEST_F(SvgmlDraw, ATargetSizeScalesTheView) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\"><rect x=\"100\" y=\"100\" width=\"100\" height=\"100\" "
        "fill=\"red\"/></svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage full = Draw(v);
    EXPECT_EQ(full.At(150, 150), kRgbRed);
    // Half of the 336-pixel viewport width that the flexible root test asserts. Only the view's
    // data changes between the draws; the document is not loaded again.
    v->data->target_width = 168;
    v->data->target_height = 168;
    const tDisplayImage half = Draw(v);
    // Halved, the rect runs from 50 to 100 on both axes: 75 is inside, 45 is just before it, and
    // 150, red at full size, is now outside.
    EXPECT_EQ(half.At(75, 75), kRgbRed);
    EXPECT_EQ(half.At(150, 150), kRgbBlack);
    EXPECT_EQ(half.At(45, 45), kRgbBlack);
}

TEST_F(SvgmlDraw, GroupOpacityAndFillOpacityBlendTheRect) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<g opacity=\"0.5\"><rect width=\"40\" height=\"40\" fill=\"red\" opacity=\"0.5\"/></g>"
        "<rect x=\"100\" width=\"40\" height=\"40\" fill=\"red\" fill-opacity=\"0.5\"/>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    // The group's and the rect's opacity multiply: 0.5 * 0.5 * 255 is about 63 over black. The
    // second rect has a single factor, giving about 127. The tolerance of 2 allows for rounding in
    // the blend.
    EXPECT_NEAR(image.At(20, 20)[0], 63, 2);
    EXPECT_NEAR(image.At(120, 20)[0], 127, 2);
}

TEST_F(SvgmlDraw, CornerRadiiAreCappedAtHalfTheSize) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<rect x=\"100\" y=\"100\" width=\"10\" height=\"10\" rx=\"8\" ry=\"8\" fill=\"red\"/>"
        "<rect x=\"200\" y=\"100\" width=\"10\" height=\"10\" rx=\"5\" ry=\"5\" fill=\"red\"/></svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    // The same shape as radius 5: a disc.
    for (const auto& p : {std::pair<int, int>{100, 100}, {105, 101}, {101, 105}, {105, 105}, {109, 109}}) {
        // The second rect lies exactly 100 pixels to the right, so each sample of the radius 8
        // rect is compared with its counterpart in the radius 5 one.
        EXPECT_EQ(image.At(p.first, p.second), image.At(p.first + 100, p.second)) << p.first << "," << p.second;
    }
    // Guards against both shapes being wrong in the same way: the corner pixel must be cut off and
    // the centre filled, which two equal plain squares would fail.
    EXPECT_EQ(image.At(100, 100), kRgbBlack);
    EXPECT_EQ(image.At(105, 105), kRgbRed);
}

TEST_F(SvgmlDraw, HiddenOverflowClipsAndGroupsTransformTheirChildren) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<svg x=\"10\" y=\"10\" width=\"50\" height=\"50\" overflow=\"hidden\">"
        "<rect width=\"100\" height=\"100\" fill=\"red\"/></svg>"
        "<svg x=\"100\" y=\"10\" width=\"50\" height=\"50\" overflow=\"visible\">"
        "<rect width=\"100\" height=\"100\" fill=\"red\"/></svg>"
        "<g transform=\"translate(10,200)\"><rect width=\"20\" height=\"20\" fill=\"lime\"/></g>"
        "<g transform=\"translate(100,200) scale(2)\"><rect width=\"20\" height=\"20\" fill=\"blue\"/></g>"
        "</svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    EXPECT_EQ(image.At(30, 30), kRgbRed);
    // Inside the 100-pixel rect but past the viewport's edge at 60, so only the clip can make it
    // black.
    EXPECT_EQ(image.At(80, 80), kRgbBlack);
    // The counterpart with visible overflow: the viewport ends at x = 150 and y = 60, and the rect
    // still paints at (170, 90).
    EXPECT_EQ(image.At(170, 90), kRgbRed);
    EXPECT_EQ(image.At(20, 210), kRgbGreen);
    EXPECT_EQ(image.At(5, 205), kRgbBlack);
    // Scaled by two, the 20-pixel rect covers x 100 to 140 and y 200 to 240. This point is
    // red-free proof of the scale, since an unscaled rect would end at 120; the translation itself
    // is not doubled.
    EXPECT_EQ(image.At(135, 235), kRgbBlue);
    EXPECT_EQ(image.At(145, 245), kRgbBlack);
}

TEST_F(SvgmlDraw, RelativePositionsFlowOnFromWhatWasDrawnLast) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"red\"/>"
        "<rect x=\"$\" y=\"10\" width=\"20\" height=\"20\" fill=\"blue\"/>"
        "<g transform=\"translate(100,100)\"><rect width=\"20\" height=\"20\" fill=\"red\"/></g>"
        "<rect x=\"$\" y=\"$\" width=\"20\" height=\"20\" fill=\"lime\"/>"
        "<svg x=\"200\" y=\"200\" width=\"30\" height=\"30\"/>"
        "<rect x=\"$+5\" y=\"$-10\" width=\"10\" height=\"10\" fill=\"blue\"/></svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    EXPECT_EQ(image.At(20, 20), kRgbRed);
    // "$" resolves to the far edge of the previous rect, 10 + 20 = 30, so the blue one covers x 30
    // to 50 and (55, 20) is already past it.
    EXPECT_EQ(image.At(40, 20), kRgbBlue);
    EXPECT_EQ(image.At(55, 20), kRgbBlack);
    EXPECT_EQ(image.At(110, 110), kRgbRed);
    // The previous rect sat in a translated group. Its far corner counts after the transform, 100
    // + 20 = 120 on both axes, so the lime rect covers 120 to 140.
    EXPECT_EQ(image.At(130, 130), kRgbGreen);
    // An empty viewport moves the position on as well. It ends at (230, 230), so "$+5" gives x =
    // 235 and "$-10" gives y = 220, and the 10-pixel rect contains this point.
    EXPECT_EQ(image.At(240, 225), kRgbBlue);
}

TEST_F(SvgmlDraw, GradientColoursDefaultToThePaint) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<gradientRect x=\"10\" y=\"10\" width=\"60\" height=\"60\" fill=\"red\"/>"
        "<gradientRect x=\"100\" y=\"10\" width=\"60\" height=\"60\" fill=\"red\" "
        "gradient-color1=\"blue\"/></svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage image = Draw(v);
    // Four points near the corners and one in the middle: with no gradient colour set, the rect
    // must be one flat red everywhere along the gradient.
    for (const auto& p : {std::pair<int, int>{12, 12}, {67, 12}, {12, 67}, {67, 67}, {40, 40}}) {
        EXPECT_EQ(image.At(p.first, p.second), kRgbRed) << p.first << "," << p.second;
    }
    // Colour 1 at the start of the gradient, colour 2 (the paint) at its end.
    EXPECT_GT(image.At(102, 12)[2], 200);
    // The samples lie 2 to 3 pixels inside the box, where the colours have already begun to mix,
    // hence a threshold of 200 in place of an exact colour.
    EXPECT_GT(image.At(157, 67)[0], 200);
}

TEST_F(SvgmlDraw, ACachedViewportDrawsFromItsSurfaceUntilInvalidated) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<svg id=\"c\" x=\"10\" y=\"10\" width=\"100\" height=\"100\" rendering-hint=\"texture\">"
        "<rect id=\"r\" x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    const tDisplayImage first = Draw(v);
    EXPECT_EQ(first.At(40, 40), kRgbRed);
    // Inside the cached viewport but outside its rect. The root's black shows, so the surface does
    // not paint its empty area in another colour.
    EXPECT_EQ(first.At(15, 15), kRgbBlack);
    // Read only after a draw, and as signed, because a negative value would mean that there is no
    // surface to test with.
    const int32_t surface = static_cast<int32_t>(pelu_rd32(pelu_viewport_surface(Rec(v, "c"))));
    ASSERT_GE(surface, 0);
    // A change below the cached element stays unseen while the surface lives.
    pelu_wr32(Rec(v, "r") + kRectFill, 0x00FF0000u);
    EXPECT_EQ(Draw(v).At(40, 40), kRgbRed);
    EXPECT_EQ(static_cast<int32_t>(pelu_rd32(pelu_viewport_surface(Rec(v, "c")))), surface);
    // Invalidating by surface id is what makes the next draw pick up the blue fill; the document
    // is not touched again in between.
    EXPECT_EQ(invalidate_canvas_surface(canvas_, surface), 0);
    EXPECT_EQ(Draw(v).At(40, 40), kRgbBlue);
}

// A cached element with an instance data area keeps its surface id after the
// data, so neither overwrites the other.
TEST_F(SvgmlDraw, ACachedViewportWithInstanceDataKeepsBothItsDataAndItsSurface) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<svg id=\"c\" x=\"10\" y=\"10\" width=\"100\" height=\"100\" data-size=\"16\" rendering-hint=\"texture\">"
        "<rect id=\"r\" x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Draw(v).At(40, 40), kRgbRed);
    const uint8_t* c = Rec(v, "c");
    const int32_t surface = static_cast<int32_t>(pelu_rd32(pelu_viewport_surface(c)));
    EXPECT_GT(surface, 0);
    // The 16 bytes of data-size are four words starting at byte 112 of the record. All must still
    // hold 0x80000000 after the draw has stored a surface id.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(pelu_rd32(c + 112 + 4 * i), 0x80000000u) << i;
    // drawn again from its surface
    EXPECT_EQ(Draw(v).At(40, 40), kRgbRed);
    EXPECT_EQ(static_cast<int32_t>(pelu_rd32(pelu_viewport_surface(Rec(v, "c")))), surface);
}

TEST_F(SvgmlDraw, ACachedViewportInsideAnotherDrawsIntoTheOuterSurface) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<svg id=\"outer\" x=\"10\" y=\"10\" width=\"200\" height=\"200\" rendering-hint=\"texture\">"
        "<rect width=\"20\" height=\"20\" fill=\"lime\"/>"
        "<svg id=\"inner\" x=\"50\" y=\"50\" width=\"100\" height=\"100\" rendering-hint=\"texture\">"
        "<rect x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"red\"/></svg>"
        "<rect x=\"150\" y=\"150\" width=\"20\" height=\"20\" fill=\"blue\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    // The first frame has to fill the surfaces, the second can draw from them. Both must give the
    // same picture.
    for (int frame = 0; frame < 2; ++frame) {
        const tDisplayImage image = Draw(v);
        EXPECT_EQ(image.At(20, 20), kRgbGreen) << frame;
        // Offsets add up through the nesting: 10 + 50 + 10 = 70, so the red rect covers 70 to 100.
        // At 65 the inner viewport is still empty.
        EXPECT_EQ(image.At(85, 85), kRgbRed) << frame;
        EXPECT_EQ(image.At(65, 65), kRgbBlack) << frame;
        // This rect follows the inner viewport in the markup, so it appears only if drawing goes
        // back to the outer surface once the inner one is done.
        EXPECT_EQ(image.At(170, 170), kRgbBlue) << frame;
    }
    // A surface id of -1 must be refused with 22 and not be taken for a surface. The capture keeps
    // anything the call prints out of the test log.
    CapturedStdout([&] { EXPECT_EQ(invalidate_canvas_surface(canvas_, -1), 22); });
}

TEST_F(SvgmlDraw, MasksAndBlurFiltersRenderThroughTheElementsSurface) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\"><defs>"
        "<filter id=\"f\"><feBlur blur-radius=\"4\" blur-step=\"1\" blur-angle=\"0\"/></filter>"
        "<mask id=\"m\"><rect width=\"10\" height=\"10\" fill=\"white\"/></mask></defs>"
        "<svg x=\"0\" y=\"0\" width=\"50\" height=\"50\" mask=\"m\">"
        "<rect width=\"20\" height=\"20\" fill=\"red\"/></svg>"
        "<svg x=\"100\" y=\"0\" width=\"80\" height=\"80\" filter=\"f\">"
        "<rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" fill=\"red\"/></svg>"
        "<svg x=\"200\" y=\"0\" width=\"80\" height=\"80\">"
        "<rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" fill=\"red\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        const tDisplayImage image = Draw(v);
        // Only where the mask is opaque.
        EXPECT_EQ(image.At(5, 5), kRgbRed) << frame;
        // The red rect reaches 20 but the mask's rect only 10, so this point is black because of
        // the mask alone.
        EXPECT_EQ(image.At(15, 15), kRgbBlack) << frame;
        // The blur spreads the edge out; the same rect unfiltered has a hard one.
        EXPECT_EQ(image.At(140, 40), kRgbRed) << frame;
        // The filtered rect's left edge is at x = 120. Three pixels outside it, within the blur
        // radius of 4, some red must have arrived.
        EXPECT_GT(image.At(117, 40)[0], 0) << frame;
        // One pixel inside the same edge, some red must have been lost. The unfiltered rect, 100
        // pixels to the right, is pure black and pure red at the matching points.
        EXPECT_LT(image.At(121, 40)[0], 255) << frame;
        EXPECT_EQ(image.At(217, 40), kRgbBlack) << frame;
        EXPECT_EQ(image.At(221, 40), kRgbRed) << frame;
    }
}

TEST_F(SvgmlDraw, SelectionNamesTheElementsUnderThePointTopmostFirst) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<rect id=\"a\" x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"red\"/>"
        "<rect id=\"b\" x=\"30\" y=\"30\" width=\"50\" height=\"50\" fill=\"blue\"/>"
        "<svg id=\"box\" x=\"200\" y=\"200\" width=\"50\" height=\"50\" pointer-events=\"interior\">"
        "<rect id=\"inside\" width=\"20\" height=\"20\" fill=\"red\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    // A point and the ids expected at index 0 and 1, where null means no entry. Rects a and b
    // overlap from 30 to 60, and b is drawn later, so it comes first at (40, 40). With
    // pointer-events="interior" the box is named both over its child and over its empty part, and
    // the child is not listed.
    struct {
        int32_t x, y;
        const char* first;
        const char* second;
    } cases[] = {{40, 40, "b", "a"},           {15, 15, "a", nullptr},     {70, 70, "b", nullptr},
                 {150, 150, nullptr, nullptr}, {205, 205, "box", nullptr}, {240, 240, "box", nullptr}};
    for (const auto& c : cases) {
        // Selection wraps an ordinary draw: begin sets the point, the draw collects the hits, and
        // the results are read after end.
        ASSERT_EQ(begin_canvas_selection(canvas_, c.x, c.y), 0);
        EXPECT_EQ(draw_svgml(v), 0);
        EXPECT_EQ(end_canvas_selection(canvas_), 0);
        // The fallback passed to get_canvas_selection, which comes back when the index has no
        // entry. An element's offset is not expected to equal it.
        const intptr_t none = -1;
        EXPECT_EQ(get_canvas_selection(canvas_, 0, none),
                  c.first != nullptr ? static_cast<intptr_t>(Find(v, c.first)) : none)
            << c.x << "," << c.y;
        EXPECT_EQ(get_canvas_selection(canvas_, 1, none),
                  c.second != nullptr ? static_cast<intptr_t>(Find(v, c.second)) : none)
            << c.x << "," << c.y;
    }
    // Drawing afterwards is not in selection mode any more.
    EXPECT_EQ(Draw(v).At(40, 40), kRgbBlue);
}

TEST_F(SvgmlDraw, EffectPassesEndInTheSourceSurface) {
    // Odd and even numbers of passes are both covered, since the result has to be in the same
    // surface however many passes ran.
    for (int32_t count = 1; count <= 3; ++count) {
        const int32_t surface = new_graphics_surface(g_, 60, 60);
        ASSERT_GE(surface, 0);
        ASSERT_EQ(set_graphics_target(g_, surface, 1), 0);
        draw_graphics_rect(g_, 0, 0, 0, 0, 60, 60, kRed, kOne);
        // The target is put back before the effects run, so the passes do not start with their own
        // source still bound as the target.
        ASSERT_EQ(set_graphics_target(g_, -1, 0), 0);
        std::vector<PELUgraphicsEffect> passes(static_cast<size_t>(count));
        for (PELUgraphicsEffect& e : passes) e = {EFFECT_BLUR_SHADER, {2.0f, 2.0f, 1.0f, 0.0f}};
        EXPECT_EQ(apply_graphics_effects(g_, surface, 60, 60, passes.data(), count), 0);
        ClearDisplay();
        EXPECT_EQ(draw_graphics_surface(g_, surface), 0);
        const tDisplayImage image = Snapshot();
        // The surface was filled evenly, so its centre stays pure red after any number of blurs.
        // (100, 100) is outside the 60 by 60 surface and keeps the cleared background.
        EXPECT_EQ(image.At(30, 30), kRgbRed) << count;
        EXPECT_EQ(image.At(100, 100), kRgbBackground) << count;
        EXPECT_EQ(free_graphics_surface(g_, surface), 0);
    }
}

TEST_F(SvgmlDraw, AnImageFillsItsBoxAndAMissingOneTurnsItsLoadAsync) {
    std::vector<uint8_t> rgba(8 * 8 * 4);
    // Only red and alpha are set, four bytes per pixel; green and blue stay at the zero the vector
    // was filled with.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 255;
        rgba[i + 3] = 255;
    }
    WriteFile("/mnt/assets/red.png", TestImage_RgbaPng(8, 8, rgba));
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<image x=\"30\" y=\"30\" width=\"40\" height=\"40\" href=\"red.png\" load=\"sync\"/>"
        "<image id=\"gone\" x=\"100\" width=\"40\" height=\"40\" href=\"none.png\" load=\"sync\"/></svg>");
    ASSERT_NE(v, nullptr);
    tDisplayImage image;
    // The image is declared outside because the draw runs in a lambda, where the missing file may
    // cause output that should not reach the test log.
    CapturedStdout([&] { image = Draw(v); });
    EXPECT_EQ(image.At(50, 50), kRgbRed);
    // The 8 by 8 picture is stretched to its 40-pixel box, which ends at x = 70, so this point is
    // just outside.
    EXPECT_EQ(image.At(75, 50), kRgbBlack);
    EXPECT_EQ(image.At(120, 20), kRgbBlack);
    // The markup asked for load="sync"; after the failed load, byte 47 of the record must hold 61.
    EXPECT_EQ(Rec(v, "gone")[47], 61);
}

TEST_F(SvgmlDraw, TheDebugOverlayDrawsAGridAndOutlinesTheInspectedElement) {
    PELUview* v = Load(
        "<svg id=\"main\" viewport-fill=\"black\">"
        "<rect id=\"r\" x=\"100\" y=\"100\" width=\"40\" height=\"40\" fill=\"blue\"/></svg>");
    ASSERT_NE(v, nullptr);
    // The overlay picks its element by offset, the same value Find returns.
    v->data->inspected = Find(v, "r");
    glueSetFlag(ctx_, kpelu_option_grid, 1);
    const tDisplayImage image = Draw(v);
    // The option belongs to the context and not to the view, so it is switched off as soon as the
    // picture is taken.
    glueSetFlag(ctx_, kpelu_option_grid, 0);
    // Takes the strongest value of one channel along a short run of pixels, so the checks do not
    // depend on which exact pixel a thin line lands on.
    auto most = [&](int channel, int x0, int x1, int y) {
        int best = 0;
        for (int x = x0; x <= x1; ++x) best = std::max(best, static_cast<int>(image.At(x, y)[channel]));
        return best;
    };
    // The outline's left and far edges, the element inside untouched.
    EXPECT_GT(most(0, 99, 101, 117), 100);
    EXPECT_GT(most(0, 137, 139, 117), 100);
    // Both coordinates avoid the grid: the nearest lines are at x = 120 and 128 and at y = 112 and
    // 120.
    EXPECT_EQ(image.At(122, 117), kRgbBlue);
    // Grid lines every 8 pixels, brighter every 32.
    EXPECT_GT(most(1, 63, 65, 3), most(1, 71, 73, 3));
    // 64 is a multiple of 32 and 72 only of 8, so the run around 64 must be the brighter one,
    // while the fainter line must still be visible. x = 60 falls between lines.
    EXPECT_GT(most(1, 71, 73, 3), 0);
    EXPECT_EQ(image.At(60, 3), kRgbBlack);
}

class SvgmlDrawingContext : public SvgmlDraw {
protected:
    // The canvas fills the whole viewport, so coordinates given to its drawing context are also
    // pixel positions in the snapshot.
    PELUview* CanvasView() {
        return Load(
            "<svg id=\"main\" viewport-fill=\"black\"><canvas id=\"cv\" width=\"100%\" height=\"100%\"/></svg>");
    }
    // Makes a new handle on each call. Contexts are found by the element behind it, so two handles
    // for "cv" lead to the same context.
    PELUelementHandle Element(PELUview* v) { return create_temporary_xml_elem_handle(v, Find(v, "cv")); }
};

TEST_F(SvgmlDrawingContext, RetainedCommandsBecomeElementsDrawnEveryFrame) {
    PELUview* v = CanvasView();
    ASSERT_NE(v, nullptr);
    PELUdrawingContext* c = get_drawing_context(v, Element(v), 0);
    ASSERT_NE(c, nullptr);
    // Retained mode records into a document of its own; the checks below walk it directly.
    ASSERT_NE(c->private_view, nullptr);
    c->states[0].fill = 0x000000FFu;
    EXPECT_EQ(drawing_context_push_state(c), 0);
    EXPECT_EQ(drawing_context_translate(c, 10.0f, 0.0f), 0);
    EXPECT_EQ(drawing_context_fill_rect(c, 0.0f, 0.0f, 10.0f, 10.0f), 0);
    EXPECT_EQ(drawing_context_pop_state(c), 0);
    // Issued after the pop, so the translation by 10 no longer applies and the rect covers x 0 to
    // 10.
    EXPECT_EQ(drawing_context_fill_rect(c, 0.0f, 20.0f, 10.0f, 10.0f), 0);
    // Two rect elements in the private document.
    int rects = 0;
    // Records lie one after another, and each step skips only the record's own size. Rects nested
    // in a group are therefore visited too.
    for (PELUelementOffset off = c->private_view->start; off < c->private_view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(c->private_view, off);
        ASSERT_NE(r, nullptr);
        // The kind is in the low six bits; the mask drops whatever else shares the value. 21 is a
        // rect.
        if ((pelu_rec_kind(r) & 0x3F) == 21) ++rects;
        off += pelu_rec_own(r);
    }
    EXPECT_EQ(rects, 2);
    for (int frame = 0; frame < 2; ++frame) {
        const tDisplayImage image = Draw(v);
        EXPECT_EQ(image.At(15, 5), kRgbRed) << frame;
        // Black here shows that the first rect was really moved and not drawn at the origin; (15,
        // 25) likewise shows that the second was not moved.
        EXPECT_EQ(image.At(5, 5), kRgbBlack) << frame;
        EXPECT_EQ(image.At(5, 25), kRgbRed) << frame;
        EXPECT_EQ(image.At(15, 25), kRgbBlack) << frame;
    }
    // The same element gives the same context; the other mode is refused.
    EXPECT_EQ(get_drawing_context(v, Element(v), 0), c);
    CapturedStdout([&] { EXPECT_EQ(drawing_context_reset(c), 0); });
    // The recorded rects are gone after the reset, so the next frame has nothing to replay.
    EXPECT_EQ(Draw(v).At(15, 5), kRgbBlack);
}

TEST_F(SvgmlDrawingContext, ImmediateDrawingWorksOnlyInsideTheCanvasCallback) {
    PELUview* v = CanvasView();
    ASSERT_NE(v, nullptr);
    std::string out = CapturedStdout([&] { EXPECT_EQ(get_drawing_context(v, Element(v), 1), nullptr); });
    EXPECT_NE(out.find("[get_drawing_context:"), std::string::npos);
    // Static because the callback is a lambda without captures, which can reach the handle and the
    // counter only this way. Both are set again before use, as statics outlive a single run of the
    // test.
    static PELUelementHandle s_element;
    static int s_calls;
    s_element = Element(v);
    s_calls = 0;
    v->data->callback = [](PELUview* view, uint32_t offset, uint32_t, int64_t, uint32_t code, uint32_t, uint32_t,
                           uint32_t) -> int32_t {
        // The callback also receives other events. Only the canvas draw event with the offset
        // 0xFFFFFFFF is acted on; the rest return 0.
        if (code != PELU_EVENT_CANVAS_DRAW || offset != 0xFFFFFFFFu) return 0;
        ++s_calls;
        // The same request that was refused before the draw has to succeed here, while the draw is
        // in progress.
        PELUdrawingContext* c = get_drawing_context(view, s_element, 1);
        if (c == nullptr) return 22;
        c->states[0].fill = 0x0000FF00u;
        drawing_context_fill_rect(c, 50.0f, 50.0f, 20.0f, 20.0f);
        return 0;
    };
    const tDisplayImage image = Draw(v);
    // One draw must raise the event exactly once.
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(image.At(60, 60), kRgbGreen);
    // A retained request for the element that has an immediate context is refused.
    out = CapturedStdout([&] { EXPECT_EQ(get_drawing_context(v, Element(v), 0), nullptr); });
    EXPECT_NE(out.find("[get_drawing_context:"), std::string::npos);
    v->data->callback = nullptr;
}

}  // namespace

namespace {

TEST_F(SvgmlDrawingContext, StatesNestFifteenDeepAndPopOnlyWhatWasPushed) {
    PELUview* v = CanvasView();
    ASSERT_NE(v, nullptr);
    PELUdrawingContext* c = get_drawing_context(v, Element(v), 0);
    ASSERT_NE(c, nullptr);
    std::string out = CapturedStdout([&] {
        for (int i = 0; i < 15; ++i) EXPECT_EQ(drawing_context_push_state(c), 0) << i;
        // The initial state and fifteen pushed ones are the limit: the next push fails with 12 and
        // must leave the stack as it was, since exactly fifteen pops succeed afterwards.
        EXPECT_EQ(drawing_context_push_state(c), 12);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(drawing_context_pop_state(c), 0) << i;
        // The initial state cannot be popped, so one pop too many returns 22.
        EXPECT_EQ(drawing_context_pop_state(c), 22);
    });
    EXPECT_NE(out.find("[drawing_context_push_state:"), std::string::npos);
    // Fifteen nested groups leave no room for the canvas contexts of more;
    // a reset empties the document and the states.
    ASSERT_EQ(drawing_context_reset(c), 0);
    EXPECT_EQ(c->private_view->end, c->private_view->start);
    EXPECT_EQ(c->state_index, 0);
    // Set after the reset, which also clears the states and with them any earlier fill.
    c->states[0].fill = 0x000000FFu;
    // Each transform nests inside the one before, so a point is scaled first, then rotated, then
    // translated.
    EXPECT_EQ(drawing_context_translate(c, 100.0f, 100.0f), 0);
    EXPECT_EQ(drawing_context_rotate(c, 90.0f), 0);
    EXPECT_EQ(drawing_context_scale(c, 2.0f, 2.0f), 0);
    EXPECT_EQ(drawing_context_fill_rect(c, 0.0f, 0.0f, 10.0f, 10.0f), 0);
    const uint8_t* last = nullptr;
    int depth = 0;
    for (PELUelementOffset off = c->private_view->start; off < c->private_view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(c->private_view, off);
        ASSERT_NE(r, nullptr);
        // Ends up at the record added last, which is the rect because it was the final command.
        last = r;
        off += pelu_rec_own(r);
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(pelu_rec_kind(last) & 0x3F, 21u);
    // The rect's parents: the scale, rotation and translation groups, then the top.
    for (PELUelementOffset p = pelu_rec_parent(last); p != PELUundefined;) {
        const uint8_t* r = get_svgml_buffer_pointer(c->private_view, p);
        ASSERT_NE(r, nullptr);
        // Every ancestor must be a group, kind 12. The climb ends at PELUundefined, the parent of
        // a top-level record.
        EXPECT_EQ(pelu_rec_kind(r) & 0x3F, 12u);
        ++depth;
        p = pelu_rec_parent(r);
    }
    // One group for each transform call, none merged and none left over from the fifteen pushes
    // before the reset.
    EXPECT_EQ(depth, 3);
    // Scaled by two after a quarter turn about (100, 100): the rect turns
    // from the quadrant below right into the one below left.
    const tDisplayImage image = Draw(v);
    EXPECT_EQ(image.At(110, 110), kRgbBlack);
    // Scaling makes the rect 20 by 20, and the turn maps (x, y) to (-y, x), so it covers x 80 to
    // 100 and y 100 to 120.
    EXPECT_EQ(image.At(90, 110), kRgbRed);
    // 15 pixels from the pivot on both axes, which the unscaled 10-pixel rect would not reach. The
    // other three quadrants stay black.
    EXPECT_EQ(image.At(85, 115), kRgbRed);
    EXPECT_EQ(image.At(110, 90), kRgbBlack);
    EXPECT_EQ(image.At(90, 90), kRgbBlack);
}

}  // namespace
