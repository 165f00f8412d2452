// Text layout on the resource fonts: paragraphs, shaping runs, bidirectional
// order of the glyph records, wrapping into lines, the line limit and the
// ellipsis; and the UTF-8 helpers.
#include "source/pelu/libpelu/text/text_layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "source/pelu/libpelu/text/pelubidi.h"
#include "source/pelu/libpelu/text/tests/text_test_env.h"
#include "source/pelu/libpelu/text/text_shaper.h"

namespace {

// Lays out short strings with the test fonts and checks the glyph records, paragraphs, lines and
// error codes that result. Lay replaces the fixture's current layout, while Line, LineWidth and
// Paragraph read it back, so pointers into a layout are good only until the next Lay. Further
// tests cover the UTF-8 helpers and the character transform without a layout. The last one shapes
// the same text on three threads, each with its own glue, font and shaper contexts.
class TextLayout : public TextTest {
protected:
    void TearDown() override {
        // The layout is released through glue_, so it goes before the base fixture is torn down.
        delete_text_layout(glue_, layout_);
        layout_ = nullptr;
        TextTest::TearDown();
    }
    int32_t Lay(const std::string& text, const PELUtextStyle& style) {
        delete_text_layout(glue_, layout_);
        layout_ = nullptr;
        // The member keeps the bytes alive as long as the layout, whose paragraphs carry a start
        // pointer.
        text_ = text;
        const int32_t length = static_cast<int32_t>(text_.size());
        return create_text_layout(&fonts_, &layout_, &style, 1, &length, text_.c_str());
    }
    // The code points of line i.
    std::u32string Line(int32_t i) {
        int32_t width, baseline, top, bottom, count;
        uint32_t flags;
        const PELUglyph* glyphs = nullptr;
        EXPECT_EQ(get_text_line(layout_, i, &width, &baseline, &top, &bottom, &flags, &glyphs, &count), 0);
        std::u32string out;
        for (int32_t k = 0; k < count; ++k) out += static_cast<char32_t>(glyphs[k].glyph);
        return out;
    }
    // Callers check line_count first, since width has no value other than the one get_text_line
    // stores.
    int32_t LineWidth(int32_t i) {
        int32_t width, baseline, top, bottom, count;
        uint32_t flags;
        const PELUglyph* glyphs = nullptr;
        get_text_line(layout_, i, &width, &baseline, &top, &bottom, &flags, &glyphs, &count);
        return width;
    }
    // Reads the records of the whole paragraph, which works without PELU_TEXT_WRAP too, when the
    // layout has no lines.
    std::u32string Paragraph(int32_t i) {
        std::u32string out;
        const PELUglyphArray& a = layout_->paragraphs[i].glyphs;
        for (int32_t k = 0; k < a.count; ++k) out += static_cast<char32_t>(a.glyphs[k].glyph);
        return out;
    }
    PELUtextLayout* layout_ = nullptr;
    std::string text_;
};

TEST_F(TextLayout, LongLatinParagraphIsShapedInRunsOf65) {
    ASSERT_EQ(Lay(std::string(200, 'x'), Style(20, 0, 1000)), 0);
    ASSERT_NE(layout_, nullptr);
    const PELUglyphArray& a = layout_->paragraphs[0].glyphs;
    ASSERT_EQ(a.count, 200);
    EXPECT_GE(a.capacity, 204) << "four spare records";
    for (int32_t i = 0; i < 200; ++i) {
        // Clusters restart at 0 in each run: record 64 has 64, record 65 has 0, and record 199 has
        // 4 in the last run of five.
        ASSERT_EQ(a.glyphs[i].cluster, i % 65) << i;
        // The byte offset is stored as its complement, so record 0 holds -1 and record 199 holds
        // -200.
        ASSERT_EQ(a.glyphs[i].byte_position, static_cast<int16_t>(~i)) << i;
    }
}

// The spaces sit at 3, 7 and so on up to 63, and the next one, 67, is beyond the 65-character
// limit. The first run is therefore cut to the 63 characters 0 to 62.
TEST_F(TextLayout, CommonScriptRunEndsBeforeItsLastSpace) {
    // Digits and spaces are all of the Common script.
    std::string text;
    for (int i = 0; i < 20; ++i) text += "123 ";  // 80 characters, last space within 65 at index 63
    ASSERT_EQ(Lay(text, Style(20, 0, 1000)), 0);
    const PELUglyphArray& a = layout_->paragraphs[0].glyphs;
    EXPECT_EQ(a.glyphs[62].cluster, 62);
    EXPECT_EQ(a.glyphs[63].cluster, 0) << "the space starts the next run";
}

TEST_F(TextLayout, HebrewAfterLatinIsReversedInALeftToRightParagraph) {
    ASSERT_EQ(Lay(Utf8(U"abc \u05D0\u05D1\u05D2"), Style(20, 0, 1000)), 0);
    EXPECT_EQ(layout_->paragraphs[0].direction, 0u);
    EXPECT_EQ(Paragraph(0), U"abc \u05D2\u05D1\u05D0");
}

TEST_F(TextLayout, HebrewParagraphIsRightToLeft) {
    ASSERT_EQ(Lay(Utf8(U"\u05D0\u05D1 abc"), Style(20, 0, 1000)), 0);
    EXPECT_EQ(layout_->paragraphs[0].direction, PELU_TEXT_RTL);
    // Records run from the right edge leftwards: logical order for the Hebrew.
    EXPECT_EQ(Paragraph(0), U"\u05D0\u05D1 cba");
}

// Eleven embeddings are one more than PELU_BIDI_STACK, and the overflow code comes back as the
// result of the whole layout.
TEST_F(TextLayout, EmbeddingOverflowFailsTheLayout) {
    std::u32string text(11, U'\u202B');
    text += U"abc";
    EXPECT_EQ(Lay(Utf8(text), Style(20, 0, 1000)), PELU_ERR_OVERFLOW);
}

// Paragraphs are split at the newline either way; without the flag the line count stays 0, so only
// the paragraph records can be read.
TEST_F(TextLayout, LinesOnlyWithTheWrapFlag) {
    ASSERT_EQ(Lay("a\nb", Style(20, PELU_TEXT_WRAP, 1000)), 0);
    int32_t paragraphs = 0, lines = 0;
    get_text_layout_counts(layout_, &paragraphs, &lines);
    EXPECT_EQ(paragraphs, 2);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(Line(0), U"a");
    EXPECT_EQ(Line(1), U"b");
    ASSERT_EQ(Lay("a\nb", Style(20, 0, 1000)), 0);
    get_text_layout_counts(layout_, &paragraphs, &lines);
    EXPECT_EQ(paragraphs, 2);
    EXPECT_EQ(lines, 0);
}

TEST_F(TextLayout, TrailingSeparatorMakesAnEmptyParagraph) {
    ASSERT_EQ(Lay("ab\n", Style(20, PELU_TEXT_WRAP, 1000)), 0);
    EXPECT_EQ(layout_->paragraph_count, 2);
    // An empty paragraph has a null start but still takes up a line with no glyphs, so code
    // walking the paragraphs can't assume a text pointer.
    EXPECT_EQ(layout_->paragraphs[1].start, nullptr);
    EXPECT_EQ(layout_->line_count, 2);
    EXPECT_EQ(Line(1), U"");
}

TEST_F(TextLayout, AtMost25Lines) {
    std::string text;
    for (int i = 0; i < 26; ++i) text += "p\n";
    // Without this the last newline would add an empty 27th paragraph.
    text.pop_back();
    ASSERT_EQ(Lay(text, Style(20, PELU_TEXT_WRAP, 1000)), 0);
    EXPECT_EQ(layout_->paragraph_count, 26);
    // Reaching the line limit isn't an error: the paragraph is kept, only its line is missing.
    EXPECT_EQ(layout_->line_count, 25);
}

TEST_F(TextLayout, LineLimitsFromHeightAndMaxLines) {
    std::string text = "a\nb\nc\nd\ne";
    PELUtextStyle style = Style(20, PELU_TEXT_WRAP | PELU_TEXT_LIMIT_HEIGHT, 1000);
    ASSERT_EQ(Lay(text, style), 0);
    EXPECT_EQ(layout_->line_count, 0) << "no room for the first line";
    // Copied from the resolved style now, because the next Lay deletes this layout.
    const int32_t lh = layout_->style.line_height;
    // The first line needs baseline plus descent and each further line adds line_height, so this
    // is the exact height of two lines.
    style.max_height = layout_->style.baseline + layout_->style.descent + lh;  // two lines
    ASSERT_EQ(Lay(text, style), 0);
    EXPECT_EQ(layout_->line_count, 2);
    // With both limits set the smaller one counts: the height has room for two lines, max_lines
    // allows one.
    style.flags |= PELU_TEXT_LIMIT_LINES;
    style.max_lines = 1;
    ASSERT_EQ(Lay(text, style), 0);
    EXPECT_EQ(layout_->line_count, 1);
    int32_t w = 0, h = 0;
    get_text_layout_size(layout_, &w, &h);
    EXPECT_EQ(h, layout_->style.baseline + layout_->style.descent);
}

TEST_F(TextLayout, WordsWrapAtSpacesAndLongWordsAreCutHard) {
    // Widths are given in multiples of the measured letter, so the test doesn't depend on the
    // font's metrics. The extra half letter below lets five letters fit clearly and a sixth
    // clearly not.
    const int32_t a = Advance('a', 20);
    // Room for five letters.
    PELUtextStyle style = Style(20, PELU_TEXT_WRAP, 5 * a + a / 2);
    ASSERT_EQ(Lay("aaa aaaaa", style), 0);
    ASSERT_EQ(layout_->line_count, 2);
    EXPECT_EQ(Line(0), U"aaa");
    EXPECT_EQ(LineWidth(0), 3 * a) << "the space is not part of the width";
    EXPECT_EQ(Line(1), U"aaaaa");
    ASSERT_EQ(Lay("aaaaa   aa", style), 0);
    ASSERT_EQ(layout_->line_count, 2);
    EXPECT_EQ(Line(1), U"aa") << "following spaces are skipped";
    // With no space to break at, the eight letters are cut after the fifth, leaving three.
    ASSERT_EQ(Lay("aaaaaaaa", style), 0);
    ASSERT_EQ(layout_->line_count, 2);
    EXPECT_EQ(Line(0), U"aaaaa");
    EXPECT_EQ(Line(1), U"aaa");
}

TEST_F(TextLayout, SoftHyphenShowsOnlyWhereTheLineBreaks) {
    const int32_t a = Advance('a', 20);
    PELUtextStyle style = Style(20, PELU_TEXT_WRAP, 5 * a + a / 2);
    // Six letters don't fit in 5.5 widths, so the line breaks at the first soft hyphen, which then
    // shows as a hyphen. The remaining five letters fit, and their soft hyphen stays in the
    // records as U+00AD without using up the width.
    ASSERT_EQ(Lay(Utf8(U"aa\u00ADaaaa\u00ADa"), style), 0);
    ASSERT_EQ(layout_->line_count, 2);
    EXPECT_EQ(Line(0), U"aa-");
    EXPECT_EQ(Line(1), U"aaaa\u00ADa");
}

TEST_F(TextLayout, EllipsisEndsTheLastAllowedLineAfterTrimmingSpaces) {
    const int32_t a = Advance('a', 20);
    PELUtextStyle style = Style(20, PELU_TEXT_WRAP | PELU_TEXT_LIMIT_LINES, 6 * a + a / 4);
    style.max_lines = 2;
    style.overflow = PELU_OVERFLOW_ELLIPSIS;
    // The second line holds four letters and two spaces before a word that no longer fits. As text
    // remains after the last allowed line, the ellipsis replaces those spaces.
    ASSERT_EQ(Lay("aaaaa aaaa  aaaaa aaaaa", style), 0);
    ASSERT_EQ(layout_->line_count, 2);
    EXPECT_EQ(Line(0), U"aaaaa");
    EXPECT_EQ(Line(1), U"aaaa\u2026") << "spaces before the ellipsis are trimmed";
    EXPECT_LE(LineWidth(1), style.max_width);
    style.overflow = PELU_OVERFLOW_CLIP;
    ASSERT_EQ(Lay("aaaaa aaaa  aaaaa aaaaa", style), 0);
    EXPECT_EQ(Line(1).find(U'\u2026'), std::u32string::npos);
}

TEST_F(TextLayout, UppercaseTransformReachesTheGlyphs) {
    PELUtextStyle style = Style(20, 0, 1000);
    // The case transform is set in font_flags, apart from the wrap and limit bits in flags.
    style.font_flags = PELU_TEXT_UPPER;
    ASSERT_EQ(Lay("abc", style), 0);
    EXPECT_EQ(Paragraph(0), U"ABC");
}

TEST_F(TextLayout, NothingToLayOut) {
    PELUtextStyle style = Style(20, PELU_TEXT_WRAP, 1000);
    const int32_t zero = 0, three = 3;
    // A value that is neither null nor a real layout shows that the call itself stores null. It
    // must do so, or TearDown would delete this pointer.
    layout_ = reinterpret_cast<PELUtextLayout*>(1);
    // Each case here returns 0 with a null layout, so a caller has to test the pointer as well as
    // the result.
    EXPECT_EQ(create_text_layout(&fonts_, &layout_, &style, 1, &zero, "abc"), 0);
    EXPECT_EQ(layout_, nullptr);
    EXPECT_EQ(create_text_layout(&fonts_, &layout_, &style, 0, &three, "abc"), 0);
    EXPECT_EQ(layout_, nullptr);
    strncpy(style.family, "Nonesuch", sizeof(style.family));
    EXPECT_EQ(create_text_layout(&fonts_, &layout_, &style, 1, &three, "abc"), 0);
    EXPECT_EQ(layout_, nullptr);
    remove_text_shaper(&host_);
    // Restores a known font family, so that the missing shaper is the only reason left for having
    // no layout.
    style = Style(20, PELU_TEXT_WRAP, 1000);
    EXPECT_EQ(create_text_layout(&fonts_, &layout_, &style, 1, &three, "abc"), 0) << "no shaper: no layout";
    EXPECT_EQ(layout_, nullptr);
}

TEST_F(TextLayout, LineIndexOutOfRange) {
    ASSERT_EQ(Lay("ab", Style(20, PELU_TEXT_WRAP, 1000)), 0);
    int32_t width, baseline, top, bottom, count;
    uint32_t flags;
    const PELUglyph* glyphs = nullptr;
    // The text has a single line, so index 1 is the first one out of range.
    EXPECT_EQ(get_text_line(layout_, 1, &width, &baseline, &top, &bottom, &flags, &glyphs, &count), PELU_ERR_INVALID);
    EXPECT_EQ(get_text_line(layout_, 0, &width, &baseline, &top, &bottom, &flags, &glyphs, &count), 0);
    EXPECT_EQ(baseline, layout_->style.baseline);
    EXPECT_EQ(bottom, baseline + layout_->style.descent);
}

TEST(Utf8, DecodeRejectsBrokenAndOverlongForms) {
    struct {
        const char* bytes;
        uint32_t code_point;
        int32_t length;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x80\xA6", 0x2026, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", 0, 0},          // overlong NUL
        {"\xE0\x80\xAF", 0, 0},      // overlong '/'
        {"\xF0\x80\x80\x80", 0, 0},  // overlong
        {"\x80", 0, 0},              // continuation byte first
        {"\xC3(", 0, 0},             // broken continuation
        {"\xF8\x88\x80\x80\x80", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 proves that the length is stored on failure too. Length 0 is what marks a
        // failure, and the empty string gives it as well.
        int32_t length = -1;
        EXPECT_EQ(utf8_decode(c.bytes, &length), c.code_point) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
}

TEST(Utf8, LenientConversionAndCapacity) {
    uint32_t out[4];
    int32_t n = 0;
    // The length argument counts bytes: four bytes make three code points here, as é takes two.
    EXPECT_EQ(utf8_to_utf32("a\xC3\xA9z", 4, out, 4, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(out[1], 0xE9u);
    // Five code points don't fit in four entries, which is reported as an error.
    EXPECT_EQ(utf8_to_utf32("abcde", 5, out, 4, &n), PELU_ERR_OVERFLOW);
    EXPECT_EQ(utf8_count("a\xC3\xA9z", 4), 3);
    // These values lie at the edges of the encoded lengths: 0x7F is the last one-byte code point,
    // 0x800 the first of three bytes and 0x10000 the first of four.
    EXPECT_EQ(utf8_encoded_length(0x7F), 1);
    EXPECT_EQ(utf8_encoded_length(0x800), 3);
    EXPECT_EQ(utf8_encoded_length(0x10000), 4);
}

// A result of 0 means the character is dropped. Capitalizing depends on the previous character,
// where 0 or a space starts a word. A soft hyphen becomes visible only with is_last set, and the
// isolate 0x2068 passes through while the embedding 0x202B is removed.
TEST(TransformChar, CaseSoftHyphenAndDirectionControls) {
    struct {
        uint32_t flags;
        int32_t is_last;
        uint32_t previous;
        uint32_t c;
        uint32_t out;
    } cases[] = {
        {PELU_TEXT_UPPER, 0, 0, 'a', 'A'},
        {PELU_TEXT_LOWER, 0, 0, 'Q', 'q'},
        {PELU_TEXT_CAPITALIZE, 0, 0, 'w', 'W'},
        {PELU_TEXT_CAPITALIZE, 0, ' ', 'w', 'W'},
        {PELU_TEXT_CAPITALIZE, 0, 'o', 'w', 'w'},
        {0, 0, 0, 0xAD, 0},
        {0, 1, 0, 0xAD, '-'},
        {0, 0, 0, 0x200F, 0},
        {0, 0, 0, 0x202B, 0},
        {0, 0, 0, 0x2068, 0x2068},
        {0, 0, 0, 'a', 'a'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transform_char(nullptr, c.flags, c.is_last, c.previous, c.c), c.out) << std::hex << c.c;
    }
}

}  // namespace

namespace {

// One application's text set-up on its own thread: its own glue context, font
// context and shaper, as every application thread has.
struct tAppText {
    tQxGuiVimoCtx host = {};
    PELUglueContext* glue = nullptr;
    PELUfontContext fonts = {};
    PELUshaperContext shaper = {};
    // The contexts are linked to the glue context and the host before create_fonts and
    // install_text_shaper run, since those two receive only the font context and the host.
    bool Start() {
        glue = glueCreateContext(&host);
        if (glue == nullptr) return false;
        glueSetSystemContext(glue, &host, nullptr);
        host.glue_context = glue;
        fonts.glue = glue;
        shaper.glue = glue;
        glueSetFontContext(glue, &fonts);
        glueSetShaperContext(glue, &shaper);
        return create_fonts(&fonts) == 0 && install_text_shaper(&host) == 0;
    }
    // Undoes Start in reverse: shaper and fonts go while the glue context still exists, and its
    // pointers to members of this struct are cleared before it is deleted.
    void Stop() {
        remove_text_shaper(&host);
        delete_fonts(&fonts);
        glueSetFontContext(glue, nullptr);
        glueSetShaperContext(glue, nullptr);
        glueDeleteContext(glue);
    }
    // The code points of the first paragraph's glyphs.
    std::u32string Shape(const std::string& text) {
        PELUtextStyle style = TextTest::StyleFor(20, PELU_TEXT_WRAP, 200);
        PELUtextLayout* layout = nullptr;
        const int32_t length = static_cast<int32_t>(text.size());
        std::u32string out;
        // Creation can succeed without a layout, so both are tested. Either way the empty string
        // returned won't match the expected text and counts as wrong.
        if (create_text_layout(&fonts, &layout, &style, 1, &length, text.c_str()) == 0 && layout != nullptr) {
            const PELUglyphArray& a = layout->paragraphs[0].glyphs;
            for (int32_t k = 0; k < a.count; ++k) out += static_cast<char32_t>(a.glyphs[k].glyph);
        }
        delete_text_layout(glue, layout);
        return out;
    }
};

TEST_F(TextLayout, ApplicationsShapeOnTheirOwnThreadsAtOnce) {
    // The Hebrew and the number, characters 4 to 10, are reversed as one stretch and the digits
    // are turned back, so 123 is displayed to the left of the Hebrew word.
    const std::string text = Utf8(U"abc \u05D0\u05D1\u05D2 123 def");
    // The number joins the right-to-left run it follows.
    const std::u32string expected = U"abc 123 \u05D2\u05D1\u05D0 def";
    remove_text_shaper(&host_);  // the other applications remove theirs while these shape
    std::vector<std::thread> threads;
    std::atomic<int32_t> wrong{0};
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            tAppText app;
            if (!app.Start()) {
                ++wrong;
                return;
            }
            for (int i = 0; i < 30; ++i) {
                const std::u32string got = app.Shape(text);
                if (got != expected) {
                    // fetch_add returns the count before adding, so a mismatch is described only
                    // while the counter is still zero; later ones are just counted.
                    if (wrong.fetch_add(1) == 0) ADD_FAILURE() << "got " << got.size() << " glyphs";
                }
            }
            app.Stop();
        });
    }
    // The threads use text, expected and wrong by reference, so they must end before the count is
    // read and before these go out of scope.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Gives the fixture back the shaper removed at the start of the test.
    install_text_shaper(&host_);
}

}  // namespace
