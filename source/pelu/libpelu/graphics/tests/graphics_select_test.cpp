// Clipping fixed in eye space, render filters and the selection pass.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"

namespace {

constexpr intptr_t kNameA = 0x1000;
constexpr intptr_t kNameB = 0x2000;
// Differs from both names, so a returned default cannot be mistaken for a recorded hit.
constexpr intptr_t kDefault = 0x77;

}  // namespace

TEST_F(GraphicsTest, RotatedClipHoldsAndALaterTranslationDoesNotMoveIt) {
    ClearDisplay();
    // The turn lives only between this push and the pop, so the clip has to keep its own copy of
    // the geometry to stay turned afterwards.
    push_graphics_matrix(g_);
    // A quarter turn maps (x, y) to (-y, x): the clip (10, -60, 30, 50) covers
    // x 10..60, y 10..40 on the display.
    rotate_graphics(g_, 90 * kOne, 0, 0, kOne);
    set_graphics_clip_rect(g_, 10, -60, 30, 50);
    pop_graphics_matrix(g_);
    translate_graphics(g_, 100, 100, 0);
    // With the translation of 100 this starts at (0, 0) and covers the display, so whatever stays
    // background was cut by the clip.
    draw_graphics_rect(g_, -100, -100, 0, 0, kDisplay, kDisplay, kRed, kOne);
    const tDisplayImage image = Snapshot();
    EXPECT_EQ(image.At(50, 35), kRgbRed);
    EXPECT_EQ(image.At(11, 11), kRgbRed);
    EXPECT_EQ(image.At(35, 50), kRgbBackground);  // would be inside an unturned clip of the same size
    EXPECT_EQ(image.At(65, 20), kRgbBackground);
    EXPECT_EQ(image.At(150, 130), kRgbBackground);  // where a translated clip would be

    // An undefined size turns clipping off.
    set_graphics_clip_rect(g_, 0, 0, PELU_UNDEFINED, 10);
    // Clearing first means that red at (150, 130) can only come from the second rectangle.
    ClearDisplay();
    draw_graphics_rect(g_, -100, -100, 0, 0, kDisplay, kDisplay, kRed, kOne);
    EXPECT_EQ(Snapshot().At(150, 130), kRgbRed);
}

TEST_F(GraphicsTest, ClipPlanesMeasureDistancesToTheEdges) {
    set_graphics_clip_rect(g_, 10, 20, 30, 40);
    ASSERT_EQ(g_->clipping_enabled, 1);
    // With the identity model-view: h (X - x), h (x + w - X), w (y + h - Y), w (Y - y).
    const float expected[4][4] = {{40, 0, 0, -400}, {-40, 0, 0, 1600}, {0, -30, 0, 1800}, {0, 30, 0, -600}};
    // Each plane is zero on its own edge, positive inside, and reaches w * h = 1200 on the
    // opposite edge. For the left one, 40 * 10 - 400 = 0 and 40 * 40 - 400 = 1200.
    for (int p = 0; p < 4; ++p) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(g_->clip_planes[p][k], expected[p][k]) << p << " " << k;
        }
    }
}

TEST_F(GraphicsTest, LayerFilterRestoresTheStackAndSelectionIgnoresFilters) {
    // The offset of 7 marks the current matrix, so the checks below can tell it from the one the
    // filter pushes.
    translate_graphics(g_, 7, 0, 0);
    const int32_t index = g_->stack_index;
    enable_graphics_filter(g_, 32);
    EXPECT_EQ(g_->stack_index, index + 1);
    float top[16];
    get_graphics_matrix(g_, top);
    // Element 12 is the x translation of a column-major matrix; 0 shows that the pushed entry does
    // not inherit the 7.
    EXPECT_FLOAT_EQ(top[12], 0.0f);
    disable_graphics_filter(g_, 32);
    EXPECT_EQ(g_->stack_index, index);
    get_graphics_matrix(g_, top);
    EXPECT_FLOAT_EQ(top[12], 7.0f);

    begin_graphics_selection(g_, 1, 1);
    enable_graphics_filter(g_, 32);
    // Enabling pushed nothing during the pass, so no matching disable call is needed here.
    EXPECT_EQ(g_->stack_index, index);
    end_graphics_selection(g_);
    // Colour-only writes keep the alpha channel.
    enable_graphics_filter(g_, 2);
    GLboolean mask[4] = {};
    // The query fills four values in the order red, green, blue, alpha, so index 3 is the alpha
    // mask.
    Qx_ServiceSdl_GlFunctions.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[3], GL_FALSE);
    disable_graphics_filter(g_, 2);
    Qx_ServiceSdl_GlFunctions.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[3], GL_TRUE);
}

TEST_F(GraphicsTest, RectUnderThePointPushesThePreviousName) {
    begin_graphics_selection(g_, 15, 15);
    set_graphics_selection_name(g_, kNameA);
    draw_graphics_rect(g_, 10, 10, 0, 0, 20, 20, kRed, kOne);
    set_graphics_selection_name(g_, kNameB);
    draw_graphics_rect(g_, 100, 100, 0, 0, 20, 20, kRed, kOne);
    // The hit on the first name is recorded when the second name is set, not when the rectangle is
    // drawn. The second rectangle misses the point, so ending the pass adds nothing.
    EXPECT_EQ(g_->hit_count, 1);
    EXPECT_EQ(end_graphics_selection(g_), 0);
    EXPECT_EQ(g_->hit_count, 1);
    EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kNameA);
    EXPECT_EQ(get_graphics_select(g_, 1, kDefault), kDefault);

    // The runtime pushes the captured element after the pass; it reads first.
    EXPECT_EQ(push_graphics_name(g_, kNameB), 0);
    // Index 0 is the newest entry, so pushing a name moves the earlier hit to index 1.
    EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kNameB);
    EXPECT_EQ(get_graphics_select(g_, 1, kDefault), kNameA);
}

TEST_F(GraphicsTest, ClipExcludingThePointBlocksEveryHit) {
    begin_graphics_selection(g_, 15, 15);
    set_graphics_clip_rect(g_, 100, 100, 10, 10);
    // Setting a clip during the pass tests the selection point at once: (15, 15) is outside 100 to
    // 110.
    EXPECT_EQ(g_->clipped_away, 1);
    set_graphics_selection_name(g_, kNameA);
    // This rectangle, the circle and the line all cover (15, 15), so only the clip can keep the
    // name from being recorded.
    draw_graphics_rect(g_, 10, 10, 0, 0, 20, 20, kRed, kOne);
    draw_graphics_circle(g_, 15, 15, 10, kRed, kOne);
    draw_graphics_line(g_, 0, 15, 40, 15, 10, PELU_CAP_ROUND, kRed, kOne);
    EXPECT_EQ(end_graphics_selection(g_), 0);
    EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kDefault);

    // A clip that contains the point lets hits through again.
    begin_graphics_selection(g_, 15, 15);
    set_graphics_clip_rect(g_, 0, 0, 50, 50);
    set_graphics_selection_name(g_, kNameA);
    draw_graphics_circle(g_, 15, 15, 10, kRed, kOne);
    end_graphics_selection(g_);
    EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kNameA);
}

TEST_F(GraphicsTest, MoreHitsThanTheStackHoldsGiveTheDefault) {
    begin_graphics_selection(g_, 15, 15);
    // Every rectangle covers the point, so each of the 31 names is a hit of its own. A name is
    // recorded when the next one is set, which leaves the last to the end call.
    for (intptr_t name = 1; name <= 31; ++name) {
        set_graphics_selection_name(g_, name);
        draw_graphics_rect(g_, 10, 10, 0, 0, 20, 20, kRed, kOne);
    }
    const std::string out = CapturedStdout([&] {
        // The overflow is reported by the end of the pass; drawing and naming give no sign of it
        // here.
        EXPECT_EQ(end_graphics_selection(g_), PELU_ERR_INVALID);
        EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kDefault);
        // Nothing may be written past the stack after the overflow.
        EXPECT_EQ(push_graphics_name(g_, kNameA), PELU_ERR_INVALID);
    });
    EXPECT_NE(out.find("[get_graphics_select:"), std::string::npos);
    // -1 marks the overflow. It outlasts both the read and the refused push, so later reads keep
    // giving the default.
    EXPECT_EQ(g_->hit_count, -1);
}

TEST_F(GraphicsTest, PushedNamesAreRefusedDuringSelectionAndWhenFull) {
    const std::string out = CapturedStdout([&] {
        begin_graphics_selection(g_, 1, 1);
        // While a pass is running, names may come only from hits, so a direct push is refused.
        EXPECT_EQ(push_graphics_name(g_, kNameA), PELU_ERR_INVALID);
        end_graphics_selection(g_);
        // All these pushes succeed, which also shows that the refused one took no slot.
        for (int i = 0; i < PELU_GRAPHICS_HIT_STACK; ++i) {
            EXPECT_EQ(push_graphics_name(g_, kNameA + i), 0);
        }
        EXPECT_EQ(push_graphics_name(g_, kNameB), PELU_ERR_NO_MEMORY);
    });
    // The push refused for lack of room leaves the last accepted name on top.
    EXPECT_EQ(get_graphics_select(g_, 0, kDefault), kNameA + PELU_GRAPHICS_HIT_STACK - 1);
    EXPECT_NE(out.find("[push_graphics_name:"), std::string::npos);
}

TEST_F(GraphicsTest, HitTestFollowsTheModelViewAndRefusesNoPoints) {
    // One element gives the call a valid pointer, so the refusal is down to the count of zero.
    PELUvertex none[1] = {};
    EXPECT_EQ(hit_test_polygon(g_, 0, none), PELU_ERR_INVALID);
    begin_graphics_selection(g_, 115, 115);
    // Moves the square from 10..30 to 110..130, around the point (115, 115); without the
    // model-view it would miss.
    translate_graphics(g_, 100, 100, 0);
    PELUvertex square[4] = {};
    const float xy[4][2] = {{10, 10}, {10, 30}, {30, 30}, {30, 10}};
    for (int i = 0; i < 4; ++i) {
        square[i].x = xy[i][0];
        square[i].y = xy[i][1];
    }
    // The call overwrites the array with the transformed points, so the same array must be filled
    // again before another test.
    EXPECT_EQ(hit_test_polygon(g_, 4, square), 1);
    // The points now hold window coordinates.
    EXPECT_NEAR(square[0].x, 110.0f, 1e-3f);
    EXPECT_NEAR(square[2].y, 130.0f, 1e-3f);
    end_graphics_selection(g_);
}
