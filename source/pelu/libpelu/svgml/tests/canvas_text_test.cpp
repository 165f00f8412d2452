// Canvas text on the renderer with the resource fonts: fitting a line to its
// width with the measurement kept, anchors and the pen, text areas with rows,
// the ellipsis and leading line feeds, and the bidirectional text area.
#include "source/pelu/libpelu/svgml/canvas_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "source/pelu/libpelu/graphics/graphics_text.h"
#include "source/pelu/libpelu/graphics/tests/graphics_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/text/text_measure.h"
#include "tests/support/qx_test_fonts.h"

namespace {

constexpr uint32_t kUnset = 0x80000000u;
// The locale tag packed into 32 bits with its first letter in the top byte.
constexpr uint32_t kEnUs = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';
// Drawing and measuring use this same family, so the widths from Width() apply to the drawn text.
constexpr const char kFamily[] = "Barlow";

// One glyph as the renderer reported it: its code point and where it was placed.
struct tSeen {
    uint32_t c;
    int32_t x;
    int32_t y;
};
// Kept outside the fixture because the observer is a plain function with no pointer to the test.
// It grows with each drawing, so tests that draw twice clear it in between.
std::vector<tSeen> s_seen;
void prv_observe(uint32_t c, int32_t x, int32_t y) { s_seen.push_back({c, x, y}); }

// Draws real text and checks it through the glyph observer, so the tests compare code points and
// positions and never look at pixels.
class CanvasText : public GraphicsTest {
protected:
    // The fonts and the locale are set up before the graphics base and destroyed after it, so they
    // outlive everything that draws with them.
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        ASSERT_EQ(Qx_Gui_Font_SetLocale(kEnUs), kqx_ok);
        GraphicsTest::SetUp();
        canvas_ = create_canvas(ctx_, 336, 336, 336, 0, 0);
        ASSERT_NE(canvas_, nullptr);
        set_canvas_color(canvas_, 2, 1, 0x10000, 0x10000, 0xFF0000FFu, 0x10000);
        fonts_ = glueGetFontContext(ctx_);
        // The run's length, 0x7FFF, is longer than the texts here, so one run colours a whole
        // text.
        run_ = {0x7FFF, 0, 0, 0x100, 0x100, 0x100, 0xFF0000FFu};
        s_seen.clear();
        set_graphics_glyph_observer(prv_observe);
    }
    void TearDown() override {
        // Detached first, so that nothing in the teardown is recorded.
        set_graphics_glyph_observer(nullptr);
        delete_canvas(canvas_);
        GraphicsTest::TearDown();
        Qx_Gui_FontDestroy();
    }
    // The result points into text_, run_ and cache_ of the fixture. Another call to Text() or
    // Area() replaces text_, so an earlier result must not be drawn after it.
    PELUcanvasText Text(const std::string& text, int16_t size) {
        text_ = text;
        PELUcanvasText t = {};
        t.radius = kUnset;
        t.start_angle = kUnset;
        t.display = PELU_CANVAS_UNSET8;
        t.visibility = PELU_CANVAS_UNSET8;
        t.font_family = kFamily;
        t.font_size = size;
        t.min_font_size = static_cast<int16_t>(0x8000);
        t.font_step_size = static_cast<int16_t>(0x8000);
        t.font_weight = PELU_CANVAS_UNSET8;
        t.text_decoration = PELU_CANVAS_UNSET8;
        t.text_transform = PELU_CANVAS_UNSET8;
        t.letter_spacing = static_cast<int16_t>(0x8000);
        // With 'S' a text that is too long gets no ellipsis; tests that want one set 'T'.
        t.text_overflow = 'S';
        t.text_anchor = PELU_CANVAS_UNSET8;
        t.writing_mode = PELU_CANVAS_UNSET8;
        // The cache holds the width in its first 16 bits and the font size in the next. 0x8000 in
        // both means not measured yet, so each new text is measured at its first drawing.
        pelu_wr16(cache_, 0x8000);
        pelu_wr16(cache_ + 2, 0x8000);
        t.cache = cache_;
        t.cache_size = cache_ + 2;
        t.run_count = 1;
        t.runs = &run_;
        t.text = text_.c_str();
        t.length = static_cast<int32_t>(text_.size());
        return t;
    }
    // Shares text_ and run_ with Text(), under the same rule: one prepared text at a time.
    PELUcanvasTextArea Area(const std::string& text, int16_t rows, uint8_t overflow) {
        text_ = text;
        PELUcanvasTextArea a = {};
        a.display = PELU_CANVAS_UNSET8;
        a.visibility = PELU_CANVAS_UNSET8;
        a.font_family = kFamily;
        a.font_size = 20;
        a.font_weight = PELU_CANVAS_UNSET8;
        a.text_decoration = PELU_CANVAS_UNSET8;
        a.text_transform = PELU_CANVAS_UNSET8;
        a.letter_spacing = static_cast<int16_t>(0x8000);
        a.text_overflow = overflow;
        a.text_anchor = PELU_CANVAS_UNSET8;
        a.display_align = PELU_CANVAS_UNSET8;
        a.writing_mode = PELU_CANVAS_UNSET8;
        a.baseline = static_cast<int16_t>(0x8000);
        // The distance from one line to the next, on which the line feed test relies.
        a.line_increment = 30;
        a.rows = rows;
        a.run_count = 1;
        a.runs = &run_;
        a.text = text_.c_str();
        a.length = static_cast<int32_t>(text_.size());
        return a;
    }
    // Measures with the same font context that the canvas draws with. The return value is the
    // width, and `advance` receives how far the pen moves; the two can differ.
    int32_t Width(const std::string& text, uint32_t size, int32_t* advance = nullptr) {
        return get_text_width(fonts_, kFamily, size, 0, 0, static_cast<int32_t>(text.size()), text.c_str(), advance);
    }
    // The code points in the order they were drawn, which for bidirectional text is not the order
    // in the string.
    std::u32string Seen() {
        std::u32string out;
        for (const tSeen& s : s_seen) out += static_cast<char32_t>(s.c);
        return out;
    }
    PELUcanvas* canvas_ = nullptr;
    PELUfontContext* fonts_ = nullptr;
    PELUtextRun run_ = {};
    std::string text_;
    uint8_t cache_[4] = {};
};

TEST_F(CanvasText, LineShrinksToTheFirstSizeThatFitsAndKeepsIt) {
    const std::string text = "Shrink me";
    // The width at 28 serves as the limit. The sizes tried are 32, then 28, so the test also shows
    // that a text exactly as wide as its box fits.
    const int32_t limit = Width(text, 28);
    ASSERT_GT(Width(text, 32), limit);
    PELUcanvasText t = Text(text, 32);
    t.min_font_size = 24;
    t.font_step_size = 4;
    ASSERT_EQ(draw_canvas_text(canvas_, 0, 10, 100, static_cast<uint32_t>(limit), kUnset, &t), 0);
    EXPECT_EQ(pelu_rd16(cache_ + 2), 28) << "the size in use is kept";
    EXPECT_EQ(static_cast<int16_t>(pelu_rd16(cache_)), limit);
    ASSERT_EQ(s_seen.size(), text.size());
    EXPECT_EQ(Seen(), U"Shrink me");
    // A kept measurement is used as it stands: nothing is measured again.
    pelu_wr16(cache_ + 2, 40);
    s_seen.clear();
    draw_canvas_text(canvas_, 0, 10, 100, 1000, kUnset, &t);
    ASSERT_GE(s_seen.size(), 2u);
    int32_t advance = 0;
    Width("S", 40, &advance);
    // The gap between the first two glyphs is the advance of 'S' at 40 plus the kerning of the
    // pair.
    EXPECT_EQ(s_seen[1].x - s_seen[0].x,
              advance + get_glyph_kerning(fonts_, get_font(fonts_, kFamily, 40, 0), 'S', 'h'));
}

TEST_F(CanvasText, TooWideEvenAtTheSmallestSizeEndsWithAnEllipsis) {
    PELUcanvasText t = Text("A line much too long for its box", 32);
    t.min_font_size = 24;
    t.font_step_size = 4;
    t.text_overflow = 'T';
    // None of 32, 28 and 24 fits 80, so the text is cut short: fewer than 10 glyphs of its 32
    // characters, with U+2026 as the last.
    draw_canvas_text(canvas_, 0, 10, 100, 80, kUnset, &t);
    ASSERT_FALSE(s_seen.empty());
    EXPECT_EQ(s_seen.back().c, 0x2026u);
    EXPECT_LT(s_seen.size(), 10u);
}

TEST_F(CanvasText, MiddleAnchorWithoutWidthCentresAndMovesThePen) {
    PELUcanvasText t = Text("mid", 20);
    t.text_anchor = 'G';
    int32_t advance = 0;
    const int32_t w = Width("mid", 20, &advance);
    draw_canvas_text(canvas_, 0, 100, 100, kUnset, kUnset, &t);
    // The two halves come from different measures: the pen moves by half of the advance plus one,
    // while the first glyph below starts half the width left of the anchor.
    EXPECT_EQ(get_canvas_context(canvas_)->pen_x, 100 + (advance + 1) / 2);
    ASSERT_FALSE(s_seen.empty());
    EXPECT_EQ(s_seen[0].x, 100 - w / 2);
}

// A pick may reach a view before it is ever painted (one behind another):
// the selection pass tests the text's whole box, and the first painting after
// it still centres the text by its own width, or ends a long one in an ellipsis.
TEST_F(CanvasText, ASelectionPassFirstLeavesTheTextItsOwnWidth) {
    const struct {
        const char* text;
        bool fits;
    } kCases[] = {{"App 01", true}, {"Breathing Coach Deluxe", false}};
    // Centred on 100, the box reaches from 36 to 164.
    constexpr uint32_t kBox = 128;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        PELUcanvasText t = Text(c.text, 18);
        t.min_font_size = 15;
        t.font_step_size = 1;
        t.text_anchor = 'G';
        t.text_overflow = 'T';
        ASSERT_EQ(begin_canvas_selection(canvas_, 100, 100), 0);
        ASSERT_EQ(draw_canvas_text(canvas_, 0, 100, 100, kBox, kUnset, &t), 0);
        ASSERT_EQ(end_canvas_selection(canvas_), 0);
        // Sets the same paint as SetUp again, so that the second drawing does not depend on what
        // the selection pass left in the context.
        set_canvas_color(canvas_, 2, 1, 0x10000, 0x10000, 0xFF0000FFu, 0x10000);
        const int32_t used = pelu_rd16(cache_ + 2);
        // The size may have shrunk to anything from 18 down to 15, so the expected width is
        // measured at the size that was kept. Had the pass stored the box's width, the cache would
        // hold 128 here.
        const int32_t own = Width(c.text, static_cast<uint32_t>(used));
        EXPECT_EQ(static_cast<int16_t>(pelu_rd16(cache_)), own) << "the kept measurement is the text's";
        s_seen.clear();
        ASSERT_EQ(draw_canvas_text(canvas_, 0, 100, 100, kBox, kUnset, &t), 0);
        ASSERT_FALSE(s_seen.empty());
        if (c.fits) {
            EXPECT_EQ(s_seen.front().x, 100 - own / 2);
            EXPECT_EQ(s_seen.size(), strlen(c.text));
        } else {
            EXPECT_EQ(s_seen.back().c, 0x2026u);
            // A cut text still has to start inside the box, at 36 or further right.
            EXPECT_GE(s_seen.front().x, 100 - static_cast<int32_t>(kBox) / 2);
        }
    }
}

TEST_F(CanvasText, TextAreaDrawsItsRowsAndEndsTheLastWithAnEllipsis) {
    PELUcanvasTextArea a = Area("first line\nsecond line\nthird line", 2, 'T');
    ASSERT_EQ(draw_canvas_textarea(canvas_, 0, 10, 10, 300, 300, &a), 0);
    const std::u32string seen = Seen();
    EXPECT_EQ(seen.find(U"third"), std::u32string::npos);
    ASSERT_FALSE(seen.empty());
    // The second row fits its width by itself; it gets the ellipsis because a third line is left
    // over.
    EXPECT_EQ(seen.back(), U'\u2026');
    EXPECT_EQ(seen.substr(0, 10), U"first line");
    s_seen.clear();
    a = Area("first line\nsecond line\nthird line", 2, 'S');
    draw_canvas_textarea(canvas_, 0, 10, 10, 300, 300, &a);
    EXPECT_EQ(Seen().find(U'\u2026'), std::u32string::npos);
}

TEST_F(CanvasText, LeadingLineFeedsMoveTheFirstLineDown) {
    PELUcanvasTextArea a = Area("x", 0x7FFF, 'S');
    draw_canvas_textarea(canvas_, 0, 10, 10, 300, 300, &a);
    // Line feeds draw no glyph, so both drawings record just the 'x' and s_seen[0] can be compared
    // directly.
    ASSERT_EQ(s_seen.size(), 1u);
    const int32_t first = s_seen[0].y;
    s_seen.clear();
    a = Area("\n\nx", 0x7FFF, 'S');
    draw_canvas_textarea(canvas_, 0, 10, 10, 300, 300, &a);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].y, first + 2 * 30);
}

TEST_F(CanvasText, BidiTextAreaDrawsTheLayoutsLines) {
    // The four escaped bytes are the UTF-8 form of U+05D0 and U+05D1, so the length passed on is 8
    // bytes for 6 characters. The Hebrew pair comes out reversed and the Latin part keeps its
    // order.
    PELUcanvasTextArea a = Area("abc \xD7\x90\xD7\x91", 0x7FFF, 'S');
    a.writing_mode = 'R';
    ASSERT_EQ(draw_canvas_bidi_textarea(canvas_, 0, 10, 10, 300, 300, &a, nullptr), 0);
    EXPECT_EQ(Seen(), U"abc \u05D1\u05D0") << "visual order";
}

TEST_F(CanvasText, RunsSplitTheTextAndLaterEntriesWin) {
    // A run starts with its length and then its first position: the first covers 0 to 9, the
    // second 4 to 6 on top of it.
    const PELUtextRun runs[2] = {{10, 0, 0, 0x100, 0x100, 0x100, 0xFF0000FFu},
                                 {3, 4, 0, 0x100, 0x100, 0x100, 0xFF00FF00u}};
    int32_t cursor = 0;
    uint32_t colour = 0;
    int32_t brightness = 0;
    // The result is how many characters share the run's paint from the given position: 4 until the
    // second run begins, 3 inside it, and 3 from 7 to the end at 10.
    EXPECT_EQ(get_canvas_text_run(canvas_, 1, 0, 10, 2, runs, &cursor, &colour, &brightness), 4);
    // The top byte carries the alpha, so it is masked off and the colours alone are compared.
    EXPECT_EQ(colour & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(get_canvas_text_run(canvas_, 1, 4, 10, 2, runs, &cursor, &colour, &brightness), 3);
    EXPECT_EQ(colour & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(get_canvas_text_run(canvas_, 1, 7, 10, 2, runs, &cursor, &colour, &brightness), 3);
}

}  // namespace

namespace {

TEST_F(CanvasText, ArcTextIsPlacedGlyphByGlyphAndAdvancesTheRunningAngle) {
    PELUcanvasText t = Text("arc", 20);
    t.radius = 100;
    t.start_angle = 0;
    int32_t advance = 0;
    Width("arc", 20, &advance);
    draw_canvas_text(canvas_, 0, 168, 168, kUnset, kUnset, &t);
    EXPECT_EQ(Seen(), U"arc");
    const int32_t u = advance + 1;  // anchor start
    // An arc length u on radius r covers u * 180 / (pi * r) degrees, rounded to whole degrees; on
    // radius 100 a length of 50 gives 28.6 and so 29.
    EXPECT_EQ(get_canvas_context(canvas_)->angle, static_cast<int16_t>(lroundf(u * 180.0f / (3.14159265f * 100))));
    s_seen.clear();
    t = Text("a much longer arc text", 20);
    t.radius = 100;
    t.start_angle = 0;
    t.text_overflow = 'T';
    // The width of 60 limits the text along the arc, as it would along a straight line.
    draw_canvas_text(canvas_, 0, 168, 168, 60, kUnset, &t);
    ASSERT_FALSE(s_seen.empty());
    EXPECT_EQ(s_seen.back().c, 0x2026u) << "the ellipsis follows on the arc";
}

// The running angle advances by the anchored advance, as the straight pen does:
// U + 1 from the start, (U + 1) / 2 from the middle, back by U from the end.
TEST_F(CanvasText, ArcTextAdvancesTheRunningAngleByItsAnchoredAdvance) {
    int32_t advance = 0;
    Width("along the arc", 20, &advance);
    // Keeps the three expected angles well apart: on radius 50 an advance of 61 gives about 71
    // degrees from the start, 36 from the middle and -70 from the end.
    ASSERT_GT(advance, 60);
    const struct {
        uint8_t anchor;
        int32_t step;
    } cases[] = {{'F', advance + 1}, {'G', (advance + 1) / 2}, {'H', -advance}};
    for (const auto& c : cases) {
        PELUcanvasText t = Text("along the arc", 20);
        t.radius = 50;
        // A fixed start in each case keeps the angle left by the previous anchor out of the
        // result.
        t.start_angle = 0;
        t.text_anchor = c.anchor;
        draw_canvas_text(canvas_, 0, 168, 168, kUnset, kUnset, &t);
        EXPECT_EQ(get_canvas_context(canvas_)->angle,
                  static_cast<int16_t>(lroundf(c.step * 180.0f / (3.14159265f * 50))))
            << "anchor " << c.anchor;
    }
}

}  // namespace
