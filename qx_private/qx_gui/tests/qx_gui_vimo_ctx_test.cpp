// The host font layer on the resource fonts (copies of DejaVu Sans): one open
// face per application, handles that go stale when the family changes, metrics
// scaled from the size a glyph was rendered at, and zero-width characters.
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"

#include <gtest/gtest.h>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "tests/support/qx_test_fonts.h"

namespace {

// Packs the letters with the first in the top byte, so the value is 0x656E7573.
constexpr uint32_t kEnUs = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';

// Each case gets its own glue context, host record and font state. The set-up order matters:
// create_fonts fails with PELU_ERR_INVALID on a font context that has no glue, so fonts_.glue is
// filled in first. Tear-down runs the other way round, with the font state deleted while its
// context still exists.
class VimoFonts : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        ASSERT_EQ(Qx_Gui_Font_SetLocale(kEnUs), kqx_ok);
        glue_ = glueCreateContext(&host_);
        ASSERT_NE(glue_, nullptr);
        glueSetSystemContext(glue_, &host_, nullptr);
        fonts_.glue = glue_;
        ASSERT_EQ(create_fonts(&fonts_), 0);
    }
    void TearDown() override {
        EXPECT_EQ(delete_fonts(&fonts_), 0);
        glueDeleteContext(glue_);
        Qx_Gui_FontDestroy();
    }
    tQxGuiVimoCtx host_ = {};
    PELUglueContext* glue_ = nullptr;
    PELUfontContext fonts_ = {};
};

// The handle stands for the open face and not for a size. Asking for 30 after 24 returns the same
// handle, and the size and line metrics read through it afterwards are those of the latest
// request.
TEST_F(VimoFonts, SameFamilyAndSizeKeepTheHandle) {
    const uint32_t a = get_font(&fonts_, "Barlow", 24, 0);
    ASSERT_NE(a, 0u);
    const int32_t face = fonts_.state->face;
    EXPECT_EQ(get_font(&fonts_, "Barlow", 24, 0), a);
    EXPECT_EQ(fonts_.state->face, face) << "no reopen";
    EXPECT_EQ(get_font(&fonts_, "Barlow", 30, 0), a) << "a new size keeps the face";
    EXPECT_EQ(get_font_size(&fonts_, a), 30);
    int32_t line = 0, ascender = 0, descender = 0;
    EXPECT_EQ(get_font_line_metrics(&fonts_, a, &line, &ascender, &descender), 0);
    EXPECT_GT(line, 30);
    EXPECT_GT(ascender, 0);
    EXPECT_LT(descender, 0);
    EXPECT_EQ(get_font_height(&fonts_, "Barlow", 30, 0), line);
}

// Changing only the style flag to bold counts as a switch of face. The old handle then fails
// softly: the metrics call returns an error, the size reads as 0, and the new handle keeps
// working.
TEST_F(VimoFonts, FamilySwitchMakesTheOldHandleStale) {
    const uint32_t a = get_font(&fonts_, "Barlow", 20, 0);
    const tQxHandle face_a = fonts_.state->face;
    const uint32_t b = get_font(&fonts_, "Barlow", 20, PELU_FONT_BOLD);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    PELUglyphMetrics m;
    EXPECT_EQ(get_glyph_metrics(&fonts_, a, 'A', &m), PELU_ERR_INVALID);
    EXPECT_EQ(get_glyph_metrics(&fonts_, b, 'A', &m), 0);
    EXPECT_EQ(get_font_size(&fonts_, a), 0);
    EXPECT_FALSE(Qx_Gui_Font_IsHandle(face_a)) << "the old face was released";
    // A family that cannot be found gives handle 0, which is why the other cases check for a
    // nonzero handle.
    EXPECT_EQ(get_font(&fonts_, "Nonesuch", 20, 0), 0u);
}

TEST_F(VimoFonts, GlyphRenderedAtAnotherSizeIsScaled) {
    const uint32_t font = get_font(&fonts_, "Barlow", 30, 0);
    PELUglyphMetrics m;
    // This first lookup puts the glyph in the cache, so the record changed below is the one the
    // second lookup finds.
    ASSERT_EQ(get_glyph_metrics(&fonts_, font, 'x', &m), 0);
    // Make the cached glyph one rendered at 20 px with an advance of 10.
    const tQxGuiGlyph* glyph = nullptr;
    ASSERT_EQ(
        Qx_Gui_FontCacheGetGlyph(fonts_.state->glyphs, fonts_.state->face, fonts_.state->font_id, 30, 'x', &glyph),
        kqx_ok);
    // The write goes into the cache's own record. With a request of 30 against a stored size of 20
    // the factor is 1.5, so the advance 10 becomes 15 and the width 7 becomes 11.
    auto* cached = const_cast<tQxGuiGlyph*>(glyph);
    cached->size = 20;
    cached->advance = 10;
    cached->width = 7;  // 10.5 rounds up
    ASSERT_EQ(get_glyph_metrics(&fonts_, font, 'x', &m), 0);
    EXPECT_EQ(m.advance, 15);
    EXPECT_EQ(m.width, 11);
}

TEST_F(VimoFonts, ZeroWidthCharactersHaveNoMetrics) {
    const uint32_t font = get_font(&fonts_, "Barlow", 24, 0);
    // Zero width space, soft hyphen, combining acute accent, byte order mark and an emoji skin
    // tone modifier. The call succeeds for each of them, and the metrics start at 1 so that fields
    // left unwritten would show.
    for (uint32_t c : {0x200Bu, 0x00ADu, 0x0301u, 0xFEFFu, 0x1F3FBu}) {
        PELUglyphMetrics m = {1, 1, 1, 1, 1};
        EXPECT_EQ(get_glyph_metrics(&fonts_, font, c, &m), 0) << std::hex << c;
        EXPECT_EQ(m.advance + m.width + m.height + m.bearing_x + m.bearing_y, 0) << std::hex << c;
    }
    PELUglyphMetrics m;
    ASSERT_EQ(get_glyph_metrics(&fonts_, font, 'A', &m), 0);
    EXPECT_GT(m.advance, 10);
}

TEST_F(VimoFonts, KerningOfAPairAndNoneForAStaleHandle) {
    const uint32_t font = get_font(&fonts_, "Barlow", 32, 0);
    EXPECT_LT(get_glyph_kerning(&fonts_, font, 'A', 'V'), 0);
    // The return value is the kerning itself, so a handle that does not match yields 0, the same
    // as a pair without kerning.
    EXPECT_EQ(get_glyph_kerning(&fonts_, font + 1, 'A', 'V'), 0);
}

TEST_F(VimoFonts, UprightFaceHasNoSlant) {
    const uint32_t font = get_font(&fonts_, "Barlow", 32, 0);
    // Starts away from zero so that the 0.0 below has to come from the call.
    float slant = 1.0f;
    EXPECT_EQ(get_font_slant(&fonts_, font, &slant), 0);
    EXPECT_EQ(slant, 0.0f);
    EXPECT_EQ(get_font_slant(&fonts_, font, nullptr), PELU_ERR_INVALID);
}

// A context without glue or state must not crash the callers: lookups give 0, creation reports an
// error, and deletion succeeds with nothing to delete. The line metrics call returns 0, clears the
// output it was given and accepts null for the other two.
TEST(VimoFontsBare, NoStateOrHostRecord) {
    PELUfontContext fonts = {};
    EXPECT_EQ(get_font(&fonts, "Barlow", 20, 0), 0u);
    EXPECT_EQ(create_fonts(&fonts), PELU_ERR_INVALID);
    EXPECT_EQ(delete_fonts(&fonts), 0);
    int32_t line = 5;
    EXPECT_EQ(get_font_line_metrics(&fonts, 1, &line, nullptr, nullptr), 0);
    EXPECT_EQ(line, 0);
}

}  // namespace
