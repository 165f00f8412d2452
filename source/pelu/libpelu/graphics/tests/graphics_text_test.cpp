// Text drawing on the renderer with the resource fonts: kerning pairs by
// direction, spacing, the underline, glyph runs and text on an arc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_text.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"
#include "tests/support/qx_test_fonts.h"

namespace {

constexpr const char kFamily[] = "Barlow";
constexpr uint32_t kEnUs = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';

struct tSeen {
    uint32_t c;
    int32_t x;
};
// Global because the observer is a plain function pointer with no argument through which a test
// could pass its own list.
std::vector<tSeen> s_seen;

void prv_observe(uint32_t c, int32_t x, int32_t) { s_seen.push_back({c, x}); }

class GraphicsText : public GraphicsTest {
protected:
    // The fonts are installed and the font layer started before the base class builds the glue
    // context and the renderer. The list of seen glyphs is cleared because it outlives a single
    // test.
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        ASSERT_EQ(Qx_Gui_Font_SetLocale(kEnUs), kqx_ok);
        GraphicsTest::SetUp();
        fonts_ = glueGetFontContext(ctx_);
        ASSERT_NE(fonts_, nullptr);
        s_seen.clear();
        set_graphics_glyph_observer(prv_observe);
    }
    void TearDown() override {
        set_graphics_glyph_observer(nullptr);
        GraphicsTest::TearDown();
        Qx_Gui_FontDestroy();
    }
    // Expected widths are taken from the font through the same family and size the drawing uses,
    // so the tests hold no literal glyph widths.
    int32_t Advance(uint32_t c, int32_t size) {
        const uint32_t font = get_font(fonts_, kFamily, size, 0);
        PELUglyphMetrics m = {};
        get_glyph_metrics(fonts_, font, c, &m);
        return m.advance;
    }
    int32_t Kern(uint32_t a, uint32_t b, int32_t size) {
        const uint32_t font = get_font(fonts_, kFamily, size, 0);
        return get_glyph_kerning(fonts_, font, a, b);
    }
    int32_t Text(const std::string& text, uint32_t flags, int32_t spacing = 0, int32_t x = 100) {
        return draw_graphics_text(g_, x, 100, kRed, kOne, kFamily, 32, flags, spacing,
                                  static_cast<int32_t>(text.size()), text.c_str());
    }
    PELUfontContext* fonts_ = nullptr;
};

TEST_F(GraphicsText, KerningPairFollowsTheDirection) {
    const int32_t plain = Advance('T', 32) + Advance('e', 32);
    ASSERT_NE(Kern('T', 'e', 32), Kern('e', 'T', 32)) << "an asymmetric pair shows which one is used";
    EXPECT_EQ(Text("Te", 0), plain + Kern('T', 'e', 32));
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[1].x, 100 + Advance('T', 32) + Kern('T', 'e', 32)) << "kerning before the second glyph";
    s_seen.clear();
    // Right to left the pen moves leftwards and the pair is (e, T); the width
    // counts one pixel more, as the end pen is the last pixel covered.
    const int32_t rtl = Text("Te", PELU_TEXT_FLAG_RTL, 0, 200);
    EXPECT_EQ(rtl, -(plain + Kern('e', 'T', 32) + 1));
    ASSERT_EQ(s_seen.size(), 2u);
    // The pen moves before the glyph is placed, so x is the glyph's left side and the first one is
    // already a full advance left of 200.
    EXPECT_EQ(s_seen[0].x, 200 - Advance('T', 32));
    EXPECT_EQ(s_seen[1].x, 200 - Advance('T', 32) - Kern('e', 'T', 32) - Advance('e', 32));
}

TEST_F(GraphicsText, SpacingBetweenGlyphsButNotAfterTheLast) {
    const int32_t none = Text("ooo", 0);
    // Three glyphs have two gaps, so a spacing of 2 adds 4; any kerning between the letters is in
    // both widths and cancels out.
    EXPECT_EQ(Text("ooo", 0, 2), none + 4);
    EXPECT_EQ(Text("", 0), 0);
}

TEST_F(GraphicsText, ZeroWidthAndTransformedCharacters) {
    // C2 AD is the soft hyphen in UTF-8. The literal is split because b is a hex digit and would
    // otherwise be read as part of the escape. The hyphen does not reach the observer, and the
    // letters reach it already in upper case.
    Text(
        "a\xC2\xAD"
        "b",
        0x20);  // a soft hyphen inside draws nothing; upper case
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].c, static_cast<uint32_t>('A'));
    EXPECT_EQ(s_seen[1].c, static_cast<uint32_t>('B'));
}

TEST_F(GraphicsText, BoldUnderlineIsTwoPixelsTwoBelowTheBaseline) {
    ClearDisplay();
    // The letter m has nothing below the baseline at y 100, so what is red in rows 101 to 104 can
    // come from the underline alone.
    const int32_t width = draw_graphics_text(g_, 100, 100, kRed, kOne, kFamily, 32,
                                             PELU_TEXT_FLAG_UNDERLINE | PELU_TEXT_FLAG_BOLD, 0, 4, "mmmm");
    ASSERT_GT(width, 20);
    const tDisplayImage image = Snapshot();
    const int32_t x = 100 + width / 2;
    EXPECT_EQ(image.At(x, 102), kRgbRed);
    EXPECT_EQ(image.At(x, 103), kRgbRed);
    EXPECT_EQ(image.At(x, 104), kRgbBackground);
    EXPECT_EQ(image.At(x, 101), kRgbBackground);
    EXPECT_EQ(image.At(100 + width + 1, 102), kRgbBackground) << "as wide as the text";
}

TEST_F(GraphicsText, GlyphsAreDrawnAsTextures) {
    ClearDisplay();
    draw_graphics_text(g_, 100, 150, kRed, kOne, kFamily, 48, 0, 0, 1, "I");
    const tDisplayImage image = Snapshot();
    int32_t red = 0;
    for (int32_t y = 110; y < 150; ++y) {
        for (int32_t x = 100; x < 130; ++x) {
            // An exact match leaves out the blended pixels at the glyph's edges, so just the solid
            // part of the stem is counted.
            red += image.At(x, y) == kRgbRed ? 1 : 0;
        }
    }
    EXPECT_GT(red, 60) << "the stem of the I";
}

TEST_F(GraphicsText, GlyphRunsUseTheirOwnAdvances) {
    const PELUglyph run[3] = {{'a', 10, 0, 0, 0}, {'b', 12, 2, 1, 0}, {'c', 8, 0, 2, 0}};
    int32_t end = 0;
    // The 2 in b's entry shifts the glyph and also widens its step to 12 + 2 = 14. With two gaps
    // of 1 the width is 10 + 14 + 8 + 2 = 34.
    EXPECT_EQ(draw_graphics_glyphs(g_, 50, 100, kRed, kOne, kFamily, 32, 0, 1, 3, run, &end), 10 + 14 + 8 + 2);
    // The end pen, unlike the width, includes the spacing after the last glyph: 50 + 32 + 3 = 85.
    EXPECT_EQ(end, 50 + 10 + 14 + 8 + 3);
    ASSERT_EQ(s_seen.size(), 3u);
    EXPECT_EQ(s_seen[1].x, 50 + 10 + 1 + 2);
    s_seen.clear();
    // Right to left the shift still points right, so b's step shrinks to 12 - 2 = 10 and the
    // result is -(10 + 10 + 8 + 1) = -29.
    EXPECT_EQ(draw_graphics_glyphs(g_, 200, 100, kRed, kOne, kFamily, 32, PELU_TEXT_FLAG_RTL, 0, 3, run, &end),
              -(10 + 12 - 2 + 8 + 1));
    EXPECT_EQ(s_seen[0].x, 200 - 10);
}

TEST_F(GraphicsText, NothingInSelectionModeOrWithoutAFont) {
    EXPECT_EQ(draw_graphics_text(nullptr, 0, 0, kRed, kOne, kFamily, 32, 0, 0, 1, "a"), PELU_ERR_INVALID);
    EXPECT_EQ(draw_graphics_text(g_, 0, 0, kRed, kOne, kFamily, 32, 256, 0, 1, "a"), PELU_ERR_INVALID);
    // An unknown family is not an error: nothing is drawn and the width is 0.
    EXPECT_EQ(draw_graphics_text(g_, 0, 0, kRed, kOne, "Nonesuch", 32, 0, 0, 1, "a"), 0);
    begin_graphics_selection(g_, 10, 10);
    EXPECT_EQ(Text("abc", 0), 0);
    end_graphics_selection(g_);
    // The list was empty from SetUp on, so this covers the refused calls above as well as the one
    // in selection mode.
    EXPECT_TRUE(s_seen.empty());
}

TEST_F(GraphicsText, TextOnAnArc) {
    const std::string text = "arc";
    const int32_t n = static_cast<int32_t>(text.size());
    // Three spacings for three glyphs: on an arc the last glyph's spacing counts too, while
    // straight text leaves it out.
    const int32_t total = Advance('a', 32) + Advance('r', 32) + Advance('c', 32) + 3 * 2;
    EXPECT_EQ(draw_graphics_text_arc(g_, 168, 168, 100, 0, kRed, kOne, kFamily, 32, 0, 2, 0, n, n, text.c_str()),
              total - 3 * 2 + 3 * 2 - 0)
        << "every glyph's width and the spacing after it";
    // Radius 0 is drawn as radius 1: the same glyphs, nothing degenerate.
    s_seen.clear();
    EXPECT_EQ(draw_graphics_text_arc(g_, 168, 168, 0, 0, kRed, kOne, kFamily, 32, 0, 0, 0, n, n, text.c_str()),
              draw_graphics_text_arc(g_, 168, 168, 1, 0, kRed, kOne, kFamily, 32, 0, 0, 0, n, n, text.c_str()));
    EXPECT_EQ(s_seen.size(), 6u);
    // Two bytes starting at byte 2 would end at 4, past the text's 3; the next call starts before
    // its beginning. Both ranges are refused.
    EXPECT_EQ(draw_graphics_text_arc(g_, 168, 168, 50, 0, kRed, kOne, kFamily, 32, 0, 0, 2, 2, 3, text.c_str()),
              PELU_ERR_INVALID);
    EXPECT_EQ(draw_graphics_text_arc(g_, 168, 168, 50, 0, kRed, kOne, kFamily, 32, 0, 0, -1, 1, 3, text.c_str()),
              PELU_ERR_INVALID);
}

}  // namespace
