// Measuring on UTF-8: widths with kerning and spacing, the first line by the
// language's breaking rules, prefixes with an ellipsis, blocks of lines with
// their cache, and the largest font size that fits.
#include "source/pelu/libpelu/text/text_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/pelu/libpelu/text/tests/text_test_env.h"

namespace {

// The helpers measure a whole string in kTestFamily from its first byte, so a test varies just the
// text, the box and the mode.
class TextMeasure : public TextTest {
protected:
    // The width is returned; the pen advance is a separate result, written through advance when a
    // test asks for it.
    int32_t Width(const std::string& text, uint32_t size, int32_t spacing = 0, int32_t* advance = nullptr) {
        return get_text_width(&fonts_, kTestFamily, size, 0, spacing, static_cast<int32_t>(text.size()), text.c_str(),
                              advance);
    }
    // The result counts bytes, not characters, so a Hangul syllable adds 3.
    int32_t LineLength(const std::string& text, int32_t max_width, uint8_t mode = PELU_OVERFLOW_CLIP) {
        const int32_t n = static_cast<int32_t>(text.size());
        return get_text_line_length(&fonts_, max_width, kTestFamily, 20, 0, 0, mode, 0, n, n, text.c_str());
    }
};

TEST_F(TextMeasure, WidthAddsKerningAndSpacingButNoTrailingSpacing) {
    int32_t plain = 0, spaced = 0;
    const int32_t w = Width("AVA", 32, 0, &plain);
    Width("AVA", 32, 2, &spaced);
    // Three glyphs with spacing 2 add 3 * 2 = 6, one spacing more than the two gaps between them.
    EXPECT_EQ(spaced, plain + 6) << "the pen carries the spacing of every glyph";
    // The sum is built from single-character advances, which know no neighbours, so a kerned "AVA"
    // has to come out below it.
    const int32_t sum = Advance('A', 32) * 2 + Advance('V', 32);
    EXPECT_LT(plain, sum) << "A-V and V-A kern";
    EXPECT_GT(w, 0);
    EXPECT_LE(w, plain);
    EXPECT_EQ(Width("", 32), 0);
    // An unknown family measures 0 instead of returning an error code.
    EXPECT_EQ(get_text_width(&fonts_, "Nonesuch", 32, 0, 0, 3, "abc", nullptr), 0);
}

TEST_F(TextMeasure, RangeWidthChecksItsBounds) {
    int32_t advance = 0;
    // Start and count are checked together against the length: 2 + 3 = 5 reaches past the 4 bytes.
    EXPECT_EQ(get_text_range_width(&fonts_, kTestFamily, 20, 0, 0, 2, 3, 4, "abcd", &advance), PELU_ERR_INVALID);
    // A start equal to the length is refused even with a count of 0.
    EXPECT_EQ(get_text_range_width(&fonts_, kTestFamily, 20, 0, 0, 4, 0, 4, "abcd", &advance), PELU_ERR_INVALID);
    EXPECT_EQ(get_text_range_width(&fonts_, kTestFamily, 20, 0, 0, -1, 1, 4, "abcd", &advance), PELU_ERR_INVALID);
    // Start 1 and count 2 select "bc"; the letters around the range add nothing to its advance.
    EXPECT_EQ(get_text_range_width(&fonts_, kTestFamily, 20, 0, 0, 1, 2, 4, "abcd", &advance), Width("bc", 20));
}

TEST_F(TextMeasure, FirstLineEndsAtANewline) {
    // The newline ends the line and is not counted, although the box has room for more.
    EXPECT_EQ(LineLength("ab\ncd", 1000), 2);
    EXPECT_EQ(LineLength("ab cd", 1000), 5);
    EXPECT_EQ(LineLength("", 1000), 0);
    EXPECT_EQ(get_text_line_length(&fonts_, 100, kTestFamily, 20, 0, 0, 'S', 2, 3, 4, "abcd"), PELU_ERR_INVALID);
}

TEST_F(TextMeasure, WordsBreakAtSpacesOrHardWhenNoneFits) {
    const int32_t a = Advance('a', 20);
    // The box holds five and a half letters. "aaa aaaa" is too wide, so the line goes back to the
    // space and counts it: 3 + 1 = 4.
    EXPECT_EQ(LineLength("aaa aaaa a", 5 * a + a / 2), 4) << "after the space";
    EXPECT_EQ(LineLength("aaaaaaaaaa", 5 * a + a / 2), 5) << "hard break";
    // The word after the opportunity fits no line by itself: the line is filled.
    EXPECT_EQ(LineLength("a aaaaaaaaaa", 5 * a + a / 2), 6);
}

TEST_F(TextMeasure, HyphenBreaksOnlyInHyphenBreakingLanguages) {
    const int32_t a = Advance('a', 20);
    const std::string text = "aaa-aaa aa";
    // "aaa-aaa" is wider than six letters, so the line has to end at the hyphen or inside the
    // second half.
    const int32_t width = 6 * a;
    SetLanguage("dede");
    EXPECT_EQ(LineLength(text, width), 4) << "after the hyphen";
    SetLanguage("enus");
    // The hyphen gives no opportunity here, so the line is filled with "aaa-aa", six bytes.
    EXPECT_EQ(LineLength(text, width), 6) << "no opportunity: hard break";
}

TEST_F(TextMeasure, KoreanBreaksCjkTextOnlyAtSpacesOrOverflow) {
    // Hangul syllables (no glyphs in the font: each takes the missing glyph's advance).
    const std::string text = Utf8(U"\uAC00\uAC01\uAC02 \uAC03\uAC04\uAC05\uAC06 \uAC07\uAC08");
    const int32_t h = Advance(0xAC00, 20);
    ASSERT_GT(h, 0);
    // Room for five and a half syllables: the first word of three fits, but not together with the
    // second word of four.
    const int32_t width = 5 * h + h / 2;
    SetLanguage("enus");
    const int32_t other = LineLength(text, width);
    // More than 10 bytes means the line passes the first word and its space and ends inside the
    // second word.
    EXPECT_GT(other, 3 * 3 + 1) << "between any two CJK characters";
    SetLanguage("kokr");
    // Nine bytes are the three syllables without the space after them, unlike the Latin text
    // above, where the space is counted.
    EXPECT_EQ(LineLength(text, width), 3 * 3) << "the word stays whole";
    const std::string word = Utf8(U"\uAC00\uAC01\uAC02\uAC03\uAC04\uAC05\uAC06\uAC07\uAC08");
    int32_t opportunity = -1, hard = -1;
    const uint32_t font = get_font(&fonts_, kTestFamily, 20, 0);
    // The two kinds of break are reported apart: false says that no opportunity was found, while
    // hard still receives the byte where the box is full.
    EXPECT_FALSE(wrap_text_line(width, &fonts_, font, 0, 0, 0, static_cast<int32_t>(word.size()),
                                static_cast<int32_t>(word.size()), word.c_str(), &opportunity, &hard, nullptr))
        << "no opportunity at all";
    EXPECT_EQ(hard, 5 * 3);
    EXPECT_EQ(LineLength(word, width), 5 * 3);
}

TEST_F(TextMeasure, EllipsisModeCutsWithRoomForTheEllipsis) {
    const std::string text = "abcdefghijklmnop";
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t max = 0;
    // The box is exactly the pen advance of eight letters, so clipping keeps eight and an ellipsis
    // has to displace at least one.
    Width("abcdefgh", 20, 0, &max);
    int32_t width = 0, advance = 0, count = 0;
    ellipsize_text(&fonts_, &width, &advance, &count, max, kTestFamily, 20, 0, 0, 'T', 0, n, n, text.c_str());
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 8);
    EXPECT_LE(width, max);
    ellipsize_text(&fonts_, &width, &advance, &count, max, kTestFamily, 20, 0, 0, 'S', 0, n, n, text.c_str());
    EXPECT_EQ(count, 8) << "clip mode keeps what fits";
    ellipsize_text(&fonts_, &width, &advance, &count, 1000, kTestFamily, 20, 0, 0, 'T', 0, n, n, text.c_str());
    EXPECT_EQ(count, n) << "all fits: no ellipsis";
    // The line length in mode "T" has to agree with a plain prefix measured in the box less the
    // ellipsis. The bytes E2 80 A6 are U+2026.
    EXPECT_EQ(LineLength(text, max, 'T'),
              measure_text_prefix(&fonts_, kTestFamily, 20, 0, 0, max - Width("\xE2\x80\xA6", 20), nullptr, nullptr, 0,
                                  n, n, text.c_str()));
}

TEST_F(TextMeasure, LinesOfABlockAndTheirCache) {
    const int32_t a = Advance('a', 20);
    const std::string text = "\naaa aaa aaa";
    const int32_t n = static_cast<int32_t>(text.size());
    std::vector<uint8_t> storage(text_line_cache_size(4) + 8);
    // The cache only points into storage, which has to outlive it.
    auto* cache = reinterpret_cast<PELUtextLineCache*>(storage.data());
    init_text_line_cache(cache, 4);
    int32_t height = 0, consumed = 0;
    ASSERT_EQ(measure_text_lines(&fonts_, &height, &consumed, 4 * a, static_cast<int32_t>(0x80000000), kTestFamily, 20,
                                 0, 0, 'S', 10, 5, 24, 0x8000, n, text.c_str(), cache),
              0);
    // The lines take 1 + 4 + 4 + 3 = 12 bytes, the whole text.
    EXPECT_EQ(consumed, n);
    // The 10 and 5 count once and the 24 once for each line after the first, 87 in all.
    EXPECT_EQ(height, 10 + 5 + 3 * 24) << "four lines: the newline makes the first";
    EXPECT_EQ(cache->line_count, 4);
    EXPECT_EQ(cache->lines[0], 1);
    EXPECT_EQ(cache->lines[1], 4) << "up to the opportunity after the space";
    // The same box is not measured again, even for another text.
    int32_t h2 = 0, c2 = 0;
    measure_text_lines(&fonts_, &h2, &c2, 4 * a, static_cast<int32_t>(0x80000000), kTestFamily, 20, 0, 0, 'S', 10, 5,
                       24, 0x8000, 1, "x", cache);
    EXPECT_EQ(h2, height);
    // Measuring "x" afresh would consume 1 byte; getting 12 shows that the cache answered. A
    // caller whose text changes has to initialize the cache again, as is done below.
    EXPECT_EQ(c2, consumed);
    // Two lines at most.
    init_text_line_cache(cache, 4);
    measure_text_lines(&fonts_, &height, &consumed, 4 * a, static_cast<int32_t>(0x80000000), kTestFamily, 20, 0, 0, 'S',
                       0, 0, 24, 2, n, text.c_str(), cache);
    EXPECT_EQ(height, 24);
    // The newline's line and "aaa " are consumed: 1 + 4 = 5.
    EXPECT_EQ(consumed, 5);
}

TEST_F(TextMeasure, LineCacheRecord) {
    EXPECT_EQ(text_line_cache_size(0), 0);
    EXPECT_EQ(text_line_cache_size(3), 26);
    // The order of the arguments matters: 100 and 50 give 13150, while 50 and 100 would give 6650.
    EXPECT_EQ(text_line_cache_key(100, 50), 100u * 131u + 50u);
    std::vector<uint8_t> storage(64);
    auto* cache = reinterpret_cast<PELUtextLineCache*>(storage.data());
    // 0x8000 is 32768, one more than an int16_t can hold; the record is left with no room for
    // lines.
    init_text_line_cache(cache, 0x8000);
    EXPECT_EQ(cache->capacity, 0);
    init_text_line_cache(cache, 2);
    EXPECT_EQ(cache->lines[1], PELU_LINE_UNSET);
    // A capacity of 2 allows the indexes 0 and 1, so an entry at 2 is ignored.
    add_text_line_cache_entry(cache, 2, 9);
    EXPECT_EQ(cache->line_count, 0) << "beyond the capacity";
    EXPECT_EQ(reset_text_line_cache(&fonts_, nullptr, 2), PELU_ERR_INVALID);
}

TEST_F(TextMeasure, BoxTakesTheLargestGridSizeThatFits) {
    const std::string text = "Measure me";
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t max : {40, 60, 90, 120, 150, 400}) {
        int32_t width = 0, advance = 0, chosen = 0;
        ASSERT_EQ(measure_text_box(&fonts_, &width, &advance, &chosen, max, kTestFamily, 32, 12, 4, 0, 0, 0, n, n,
                                   text.c_str()),
                  0);
        // The expected size by trying every size of the grid, largest first.
        int32_t expect = 12;
        // Tries 32, 28, 24, 20, 16 and 12. If none fits, expect keeps the smallest size and the
        // width compared below is larger than the box.
        for (int32_t s = 32; s >= 12; s -= 4) {
            if (Width(text, s) <= max) {
                expect = s;
                break;
            }
        }
        EXPECT_EQ(chosen, expect) << max;
        EXPECT_EQ(width, Width(text, expect)) << max;
    }
    // The width starts at 1 so that the 0 expected below proves it was written.
    int32_t width = 1, chosen = 0;
    measure_text_box(&fonts_, &width, nullptr, &chosen, 0, kTestFamily, 32, 12, 4, 0, 0, 0, n, n, text.c_str());
    EXPECT_EQ(width, 0);
    // A box of 0 reports the largest size instead of searching down to the smallest.
    EXPECT_EQ(chosen, 32);
}

TEST_F(TextMeasure, FontMetricsOfAFamily) {
    int32_t line = -1, ascender = -1, descender = -1;
    EXPECT_EQ(get_font_metrics(&fonts_, "Nonesuch", 20, 0, &line, &ascender, &descender), 0);
    // The call returns 0 for an unknown family too, so a caller can notice it only by presetting
    // the outputs.
    EXPECT_EQ(line, -1) << "untouched without a font";
    EXPECT_EQ(get_font_metrics(&fonts_, kTestFamily, 20, 0, &line, &ascender, &descender), 0);
    EXPECT_EQ(line, get_font_line_height(&fonts_, kTestFamily, 20, 0));
    EXPECT_EQ(get_font_metrics(&fonts_, kTestFamily, 20, 0, nullptr, &ascender, &descender), PELU_ERR_INVALID);
}

}  // namespace
