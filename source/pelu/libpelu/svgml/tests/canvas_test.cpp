// Canvas state without a renderer: the context stack and its limit, boxes and
// the pen, clipping, filters, inherited paint, arcs and the layer gate.
#include <gtest/gtest.h>

#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/canvas_draw.h"

namespace {

// One in 16.16 fixed point, the scale of opacity, brightness and the scale factors here; kOne / 2
// is 0x8000, one half.
constexpr int32_t kOne = 0x10000;
// Marks an argument as not given. Signed parameters take it through a cast, where the same bits
// read as INT32_MIN.
constexpr uint32_t kUnset = 0x80000000u;
// As a position it continues from the pen, and as an arc's start angle it continues from the angle
// the last arc ended at.
constexpr uint32_t kRelative = 0x20000000u;

// Gives each test a fresh 336 by 336 canvas standing at its root context, index 0, so the expected
// pens and percentages can be worked out from 336.
class Canvas : public CacheTestEnv {
protected:
    // The base goes first because it provides ctx_. A failed ASSERT here skips the test body but
    // still runs TearDown, which is why that checks canvas_ for null.
    void SetUp() override {
        CacheTestEnv::SetUp();
        canvas_ = create_canvas(ctx_, 336, 336, 336, 0, 0);
        ASSERT_NE(canvas_, nullptr);
        ASSERT_EQ(glueGetCanvasContext(ctx_), canvas_);
    }
    // The canvas is deleted while ctx_ still exists, and deleting it must also unregister it from
    // ctx_.
    void TearDown() override {
        if (canvas_ != nullptr) {
            EXPECT_EQ(delete_canvas(canvas_), 0);
        }
        EXPECT_EQ(glueGetCanvasContext(ctx_), nullptr);
        CacheTestEnv::TearDown();
    }
    // Returns the current context, so the result changes with every push and pop; fetch it again
    // after either instead of keeping the pointer.
    PELUcanvasContext* Ctx() { return get_canvas_context(canvas_); }
    // Returns the top byte of the resolved colour. Zero is also the answer when get_canvas_paint
    // reports nothing to draw, so a zero alone does not tell the two apart.
    uint32_t Alpha(const PELUcanvasStyle& s) {
        uint32_t colour = 0;
        int32_t brightness = 0;
        if (!get_canvas_paint(canvas_, &s, &colour, &brightness)) return 0;
        return colour >> 24;
    }
    PELUcanvas* canvas_ = nullptr;
};

// The root takes index 0, so 15 pushes fill the stack up to index 15 and the sixteenth is refused
// with 22.
TEST_F(Canvas, AFullStackRefusesAPushWithoutMovingTheIndex) {
    for (int i = 0; i < 15; ++i) ASSERT_EQ(push_canvas_context(canvas_), 0) << i;
    EXPECT_EQ(canvas_->index, 15);
    const std::string out = CapturedStdout([&] { EXPECT_EQ(push_canvas_context(canvas_), 22); });
    EXPECT_NE(out.find("[push_canvas_context:"), std::string::npos);
    EXPECT_EQ(canvas_->index, 15);
    // The pops match the pushes that worked, and one more is refused.
    for (int i = 0; i < 15; ++i) ASSERT_EQ(pop_canvas_context(canvas_), 0) << i;
    EXPECT_EQ(canvas_->index, 0);
    CapturedStdout([&] { EXPECT_EQ(pop_canvas_context(canvas_), 22); });
    EXPECT_EQ(canvas_->index, 0);
}

TEST_F(Canvas, FiltersReportOnlyTheBitsTheyChanged) {
    // The result holds the newly set bits: with 0x01 already on, asking for 0x21 reports 0x20.
    EXPECT_EQ(enable_canvas_filters(canvas_, 0x01), 0x01);
    EXPECT_EQ(enable_canvas_filters(canvas_, 0x21), 0x20);
    EXPECT_NE(canvas_->flags & PELU_CANVAS_LAYER_FILTER, 0);
    EXPECT_EQ(disable_canvas_filters(canvas_, 0x20), 0x20);
    EXPECT_EQ(Ctx()->filters, 0x01);
    EXPECT_EQ(canvas_->flags & PELU_CANVAS_LAYER_FILTER, 0);
    // The markers mean none; 0xE000 with enable turns everything off.
    EXPECT_EQ(enable_canvas_filters(canvas_, 0x8000), 0);
    EXPECT_EQ(enable_canvas_filters(canvas_, 0x0C), 0x0C);
    EXPECT_NE(canvas_->flags & PELU_CANVAS_ALPHA_FILTER, 0);
    // The result again lists what changed, this time the bits turned off: 0x01 from the start of
    // the test and 0x0C from the step before make 0x0D.
    EXPECT_EQ(enable_canvas_filters(canvas_, 0xE000), 0x0D);
    EXPECT_EQ(Ctx()->filters, 0);
}

// The filter flags belong to the canvas and not to a context, so dropping the child's context is
// not enough: the pop has to clear the flag that the child's 0x08 raised.
TEST_F(Canvas, APopTurnsOffTheFiltersOnlyTheChildHad) {
    enable_canvas_filters(canvas_, 0x01);
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    enable_canvas_filters(canvas_, 0x08);
    EXPECT_NE(canvas_->flags & PELU_CANVAS_ALPHA_FILTER, 0);
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
    EXPECT_EQ(Ctx()->filters, 0x01);
    EXPECT_EQ(canvas_->flags & PELU_CANVAS_ALPHA_FILTER, 0);
}

// The expected alphas are 255 times the product, cut and not rounded: one half gives 127.5 and so
// 127, one half twice gives 63.75 and so 63.
TEST_F(Canvas, PaintAlphaMultipliesOpacitiesDownTheTree) {
    struct {
        int32_t context_opacity;
        int32_t opacity;
        int32_t fill_opacity;
        uint32_t alpha;
    } cases[] = {
        {static_cast<int32_t>(kUnset), 0x8000, static_cast<int32_t>(kUnset), 127},
        {0x8000, 0x8000, static_cast<int32_t>(kUnset), 63},
        {static_cast<int32_t>(kUnset), static_cast<int32_t>(kUnset), 0x8000, 127},
        // inherit squares what the context has
        {0x8000, static_cast<int32_t>(PELU_CANVAS_INHERIT), static_cast<int32_t>(kUnset), 63},
        // factors above one are capped
        {static_cast<int32_t>(kUnset), 2 * kOne, 2 * kOne, 255},
    };
    for (const auto& c : cases) {
        // Each case works in its own context, so the pop takes away its opacity before the next
        // case; otherwise the factors would multiply from case to case.
        ASSERT_EQ(push_canvas_context(canvas_), 0);
        // The colour's top byte is zero, so the alpha read back can come from the opacities alone.
        set_canvas_color(canvas_, PELU_CANVAS_UNSET8, PELU_CANVAS_UNSET8, static_cast<int32_t>(kUnset),
                         c.context_opacity, 0x0000FFu, static_cast<int32_t>(kUnset));
        PELUcanvasStyle s = canvas_style_unset();
        s.opacity = c.opacity;
        s.fill_opacity = c.fill_opacity;
        EXPECT_EQ(Alpha(s), c.alpha) << c.context_opacity << " " << c.opacity << " " << c.fill_opacity;
        ASSERT_EQ(pop_canvas_context(canvas_), 0);
    }
}

TEST_F(Canvas, HiddenNoneAndDarkPaintDrawNothingButStillMoveThePen) {
    PELUcanvasStyle s = canvas_style_unset();
    // An explicit fill makes sure that the zero below comes from the visibility and not from a
    // missing colour.
    s.fill = 0xFFu;
    s.visibility = 0;
    EXPECT_EQ(Alpha(s), 0u);
    draw_canvas_rect(canvas_, &s, 10, 10, 0, 0, 20, 20);
    EXPECT_EQ(Ctx()->pen_x, 30);
    s.visibility = 1;
    s.fill = PELU_CANVAS_COLOUR_NONE;
    EXPECT_EQ(Alpha(s), 0u);
    s.fill = 0xFFu;
    s.brightness = 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    // Called directly and not through Alpha, because the refusal itself is what is checked here.
    EXPECT_FALSE(get_canvas_paint(canvas_, &s, &colour, &brightness));
    // Display none leaves the pen where it was.
    s = canvas_style_unset();
    s.display = PELU_CANVAS_NONE8;
    // Had this rectangle counted, the pen would stand at 100 + 20 = 120.
    draw_canvas_rect(canvas_, &s, 100, 100, 0, 0, 20, 20);
    EXPECT_EQ(Ctx()->pen_x, 30);
}

TEST_F(Canvas, RelativePositionsContinueFromThePen) {
    const PELUcanvasStyle s = canvas_style_unset();
    draw_canvas_rect(canvas_, &s, 10, 5, 0, 0, 20, 30);
    EXPECT_EQ(Ctx()->pen_x, 30);
    EXPECT_EQ(Ctx()->pen_y, 35);
    // Both axes continue from the far corner of the first rectangle: 30 + 20 = 50 and 35 + 30 =
    // 65.
    draw_canvas_rect(canvas_, &s, kRelative, kRelative, 0, 0, 20, 30);
    EXPECT_EQ(Ctx()->pen_x, 50);
    EXPECT_EQ(Ctx()->pen_y, 65);
    // An absolute position starts again; a percentage is of the context's size.
    draw_canvas_rect(canvas_, &s, 50u << 16, 0, 0, 0, 10, 10);
    EXPECT_EQ(Ctx()->pen_x, 168 + 10);
    // A line's ends do not reset the pen, and the pen follows its far end.
    draw_canvas_line(canvas_, &s, 5, 5, 5, 5, kUnset, PELU_CANVAS_UNSET8);
    EXPECT_EQ(Ctx()->pen_x, 5);
    EXPECT_EQ(Ctx()->pen_y, 5);
}

TEST_F(Canvas, ArcsWithRelativeStartsChainAndComeBackToTheFirstStart) {
    const PELUcanvasStyle s = canvas_style_unset();
    draw_canvas_arc(canvas_, &s, 0, 0, 100, 100, 10, 30, 120);
    EXPECT_EQ(Ctx()->angle, 150);
    draw_canvas_arc(canvas_, &s, 0, 0, 100, 100, 10, kRelative, 120);
    // The running angle stays within one turn: 150 + 120 = 270, then 270 + 120 = 390, which comes
    // back as 30.
    draw_canvas_arc(canvas_, &s, 0, 0, 100, 100, 10, kRelative, 120);
    EXPECT_EQ(Ctx()->angle, 30);
    // A full sweep is 0x8000; a start percentage is a share of 360 degrees.
    draw_canvas_arc(canvas_, &s, 0, 0, 100, 100, 10, 25u << 16, static_cast<int16_t>(0x8000));
    EXPECT_EQ(Ctx()->angle, 90);
}

TEST_F(Canvas, BoxesSizeTheirContextAndMoveTheParentsPen) {
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    set_canvas_box(canvas_, 10, 20, 50u << 16, 100, 1);
    EXPECT_EQ(Ctx()->width, 168);
    EXPECT_EQ(Ctx()->height, 100);
    // The parent's pen moves to the box's far corner, 10 + 168 and 20 + 100. It is read from
    // contexts[0] because Ctx() is the child until the pop.
    EXPECT_EQ(canvas_->contexts[0].pen_x, 178);
    EXPECT_EQ(canvas_->contexts[0].pen_y, 120);
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
}

TEST_F(Canvas, AClippingBoxIntersectsWithItsParentsClipInItsOwnFrame) {
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    set_canvas_box(canvas_, 100, 100, 100, 100, 0);
    EXPECT_EQ(Ctx()->clip_flags & (PELU_CLIP_VALID | PELU_CLIP_RENDERER), PELU_CLIP_VALID | PELU_CLIP_RENDERER);
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    // The mask keeps -20 as a signed 16-bit offset in the lower half; without it the sign bits
    // would fill the upper half, where a percentage is held.
    set_canvas_box(canvas_, 50, static_cast<uint32_t>(-20) & 0xFFFFu, 100, 100, 0);
    const PELUcanvasContext* c = Ctx();
    // In the child's frame the parent's box runs from -50 to 50 across and from 20 to 120 down.
    // Cut with the child's own 0 to 100 on both axes, that leaves 0 to 50 and 20 to 100.
    EXPECT_EQ(c->clip_left, 0);
    EXPECT_EQ(c->clip_top, 20);
    EXPECT_EQ(c->clip_right, 50);
    EXPECT_EQ(c->clip_bottom, 100);
    // True means that nothing of the rectangle is left to draw: x = 60 lies beyond the right edge
    // at 50, while the next one, from 10 to 20, is inside the clip.
    EXPECT_TRUE(resolve_canvas_rect(canvas_, 60, 30, 10, 10));
    EXPECT_FALSE(resolve_canvas_rect(canvas_, 10, 30, 10, 10));
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
    // A box that holds the whole canvas needs no renderer clip.
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    set_canvas_box(canvas_, 0, 0, 336, 336, 0);
    EXPECT_EQ(Ctx()->clip_flags & (PELU_CLIP_WHOLE | PELU_CLIP_RENDERER), PELU_CLIP_WHOLE);
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
}

TEST_F(Canvas, MirroringScalesFlipTheFrontFaceAndInheritedFactorsMultiply) {
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    scale_canvas(canvas_, -kOne, kOne, kOne);
    EXPECT_EQ(Ctx()->front_face, 2);
    // Scales accumulate, so a second mirroring of the same axis restores the winding and with it
    // the first front face.
    scale_canvas(canvas_, -kOne, kOne, kOne);
    EXPECT_EQ(Ctx()->front_face, 1);
    set_canvas_color(canvas_, PELU_CANVAS_UNSET8, PELU_CANVAS_UNSET8, kOne / 2, kOne / 2, kUnset,
                     static_cast<int32_t>(kUnset));
    ASSERT_EQ(push_canvas_context(canvas_), 0);
    set_canvas_color(canvas_, PELU_CANVAS_UNSET8, PELU_CANVAS_UNSET8, kOne / 2, kOne / 2, kUnset,
                     static_cast<int32_t>(kUnset));
    // Half of the parent's half, 0x4000, for both factors.
    EXPECT_EQ(Ctx()->opacity, kOne / 4);
    EXPECT_EQ(Ctx()->brightness, kOne / 4);
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
    ASSERT_EQ(pop_canvas_context(canvas_), 0);
}

// The context's and the element's layers are added, and a negative sum counts as layer 0: 1 + 2 is
// drawn at 3, and 2 - 5 = -3 at 0. In the last case -1 + 3 = 2 is drawn at 2, so the context's
// layer is not raised to 0 before the addition.
TEST_F(Canvas, LayerGateDrawsTheRenderingLayerAndNegativeLayersAtZero) {
    struct {
        int16_t rendering;
        int16_t context;
        int16_t element;
        bool drawn;
    } cases[] = {
        {0, 0, static_cast<int16_t>(0x8000), true},
        {0, 0, 3, false},
        {3, 0, 3, true},
        {3, 1, 2, true},
        {0, 0, -2, true},
        {3, 0, -2, false},
        {0, 2, -5, true},
        {2, -1, 3, true},
    };
    for (const auto& c : cases) {
        // Starts each case from clean layers, so that none carries over from the case before.
        reset_canvas(canvas_);
        ASSERT_EQ(set_canvas_rendering_layer(canvas_, c.rendering), 0);
        set_canvas_layer(canvas_, c.context);
        EXPECT_EQ(is_canvas_layer_drawn(canvas_, c.element), c.drawn)
            << c.rendering << " " << c.context << " " << c.element;
    }
    CapturedStdout([&] { EXPECT_EQ(set_canvas_rendering_layer(canvas_, static_cast<int16_t>(0x8000)), 22); });
    // Inside a surface everything is drawn.
    reset_canvas(canvas_);
    set_canvas_rendering_layer(canvas_, 5);
    enable_canvas_filters(canvas_, 0x20);
    // Without the 0x20 filter, layer 0 would be held back while layer 5 is rendered.
    EXPECT_TRUE(is_canvas_layer_drawn(canvas_, 0));
}

TEST_F(Canvas, FontFlagsFollowWeightDecorationTransformAndDirection) {
    // The four letters are the weight, decoration, transform and direction, and each adds one bit
    // to the flags.
    set_canvas_font(canvas_, "DejaVu Sans", 20, static_cast<int16_t>(0x8000), static_cast<int16_t>(0x8000),
                    static_cast<int16_t>(0x8000), 'M', 'O', 'V', 'Q');
    EXPECT_EQ(Ctx()->font_flags, 1 | 8 | 0x20 | 0x10);
    EXPECT_STREQ(Ctx()->font_family, "DejaVu Sans");
    EXPECT_EQ(Ctx()->font_size, 20);
    // The second call replaces the flags instead of adding to them, leaving 2 alone. The size
    // marker 0xC000 keeps the earlier 20, and the 12 goes to the smallest size.
    set_canvas_font(canvas_, "", static_cast<int16_t>(0xC000), 12, static_cast<int16_t>(0x8000),
                    static_cast<int16_t>(0x8000), 'N', PELU_CANVAS_NONE8, PELU_CANVAS_NONE8, 'P');
    EXPECT_EQ(Ctx()->font_flags, 2);
    EXPECT_STREQ(Ctx()->font_family, "DejaVu Sans");
    EXPECT_EQ(Ctx()->font_size, 20);
    EXPECT_EQ(Ctx()->min_font_size, 12);
}

}  // namespace
