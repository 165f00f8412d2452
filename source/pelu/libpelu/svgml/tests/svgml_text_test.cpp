// Text properties of documents on the resource fonts: inherited font settings,
// measuring text elements, and the textArea line cache with its full layout.
#include "source/pelu/libpelu/svgml/svgml_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/tests/svgml_attr_test.h"
#include "source/pelu/libpelu/text/text_shaper.h"
#include "tests/support/qx_test_fonts.h"

namespace {

// These constants are the element codes that the tests pass to add(). A literal such as 0x23415
// further down is a code of the same sort.
constexpr uint32_t kG = 0x2740C;
constexpr uint32_t kSvg = 0x27419;
constexpr uint32_t kText = 0x6F41B;
constexpr uint32_t kTextArea = 0x6F41D;
// Four ASCII letters packed with the first in the highest byte: 'e' 0x65, 'n' 0x6E, 'u' 0x75 and
// 's' 0x73 give 0x656E7573.
constexpr uint32_t kEnUs = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';

// Adds real fonts and a text shaper to the attribute document of the base class, so that the tests
// measure glyphs and not stubs. Each expected width or line height comes from the font calls
// themselves, which keeps pixel constants of one font out of the tests.
class SvgmlText : public SvgmlAttrDoc {
protected:
    // The test fonts and the locale come first, then the base SetUp, and the contexts are wired to
    // ctx_ after that. A failed ASSERT here ends SetUp, and googletest then skips the test body
    // but still runs TearDown.
    void SetUp() override {
        QxTestFonts_Install();
        ASSERT_EQ(Qx_Gui_FontInit(), kqx_ok);
        ASSERT_EQ(Qx_Gui_Font_SetLocale(kEnUs), kqx_ok);
        SvgmlAttrDoc::SetUp();
        glueSetSystemContext(ctx_, &host_, nullptr);
        host_.glue_context = ctx_;
        // Both contexts get their glue pointer before create_fonts runs and before ctx_ is pointed
        // back at them, so neither is reachable from ctx_ without it.
        fonts_.glue = ctx_;
        shaper_.glue = ctx_;
        ASSERT_EQ(create_fonts(&fonts_), 0);
        glueSetFontContext(ctx_, &fonts_);
        glueSetShaperContext(ctx_, &shaper_);
        install_text_shaper(&host_);
    }
    void TearDown() override {
        // Undoes SetUp from the end: the shaper leaves the host, the fonts go, and ctx_ drops its
        // pointers to the two members before the base class tears down. The font library is
        // destroyed last, as it was started ahead of the base.
        remove_text_shaper(&host_);
        delete_fonts(&fonts_);
        glueSetFontContext(ctx_, nullptr);
        glueSetShaperContext(ctx_, nullptr);
        SvgmlAttrDoc::TearDown();
        Qx_Gui_FontDestroy();
    }
    PELUattributeHandle attr(PELUelementHandle h, const char* name) {
        return create_xml_elem_attribute_handle_by_name(view_, h, name, std::strlen(name));
    }
    // Looks the attribute up by name on each call and hands over the value with its length. The
    // result is the parser's own return code, 0 on success, so a test can assert on it directly.
    int32_t set(PELUelementHandle h, const char* name, const std::string& text) {
        return parse_and_set_xml_elem_attribute(view_, h, attr(h, name), text.data(), text.size());
    }
    // The expected width of a whole string in Barlow, taken from the same font context that the
    // measured elements use.
    int32_t Width(const std::string& text, uint32_t size) {
        return get_text_width(&fonts_, "Barlow", size, 0, 0, static_cast<int32_t>(text.size()), text.c_str(), nullptr);
    }
    // Value-initialised, so every field not set in SetUp starts at zero.
    PELUfontContext fonts_ = {};
    PELUshaperContext shaper_ = {};
};

TEST_F(SvgmlText, SizeInheritsFromTheNearestAncestorThatSetsIt) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle g = add(kG, svg);
    PELUelementHandle text = add(kText, g);
    // Size is set at two levels and family only at the top: the size lookup has to stop at g with
    // 20, while the family lookup has to pass g and go on to svg.
    ASSERT_EQ(set(svg, "font-size", "30"), 0);
    ASSERT_EQ(set(g, "font-size", "20"), 0);
    ASSERT_EQ(set(svg, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(text, "text-buffer", "Hello"), 0);
    EXPECT_EQ(get_svgml_font_size(view_, off(text)), 20);
    EXPECT_STREQ(get_svgml_font_family(view_, off(text)), "Barlow");
    int32_t width = 0, height = 0, line = 0, size = 0, shown = 0;
    ASSERT_EQ(calculate_text_metrics(view_, off(text), &width, &height, &line, &size, &shown), 0);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(width, Width("Hello", 20));
    // All five characters of "Hello" are shown, as nothing limits the width.
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(line, get_font_line_height(&fonts_, "Barlow", 20, 0));
    // An explicit "inherit" on g counts as not setting the size, so the lookup moves on and finds
    // the 30 of svg.
    ASSERT_EQ(set(g, "font-size", "inherit"), 0);
    EXPECT_EQ(get_svgml_font_size(view_, off(text)), 30);
}

TEST_F(SvgmlText, NoSizeAnywhereMeasuresAt32) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle text = add(kText, svg);
    ASSERT_EQ(set(text, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(text, "text-buffer", "Hi"), 0);
    int32_t width = 0, size = 0;
    // Outputs that the caller does not need may be null; here only the width and the size are
    // asked for.
    ASSERT_EQ(calculate_text_metrics(view_, off(text), &width, nullptr, nullptr, &size, nullptr), 0);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(width, Width("Hi", 32));
    EXPECT_EQ(get_svgml_font_weight(view_, off(text)), PELU_FONT_WEIGHT_REGULAR);
}

// A view that names no font draws in the default one; its texts are measured
// in it too (a width of 0 would squeeze a text that a view fits to its measure).
TEST_F(SvgmlText, NoFamilyAnywhereMeasuresInTheDefaultFont) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle text = add(kText, svg);
    ASSERT_EQ(set(text, "font-size", "24"), 0);
    ASSERT_EQ(set(text, "text-buffer", "Tea"), 0);
    // The family lookup reports "none set" as a null pointer. Choosing the default font is left to
    // the measuring call, so a caller of the lookup must handle null itself.
    EXPECT_EQ(get_svgml_font_family(view_, off(text)), nullptr);
    int32_t width = 0;
    ASSERT_EQ(calculate_text_metrics(view_, off(text), &width, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, get_text_width(&fonts_, "", 24, 0, 0, 3, "Tea", nullptr));
}

TEST_F(SvgmlText, WideTextIsCutWithAnEllipsis) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle text = add(kText, svg);
    ASSERT_EQ(set(text, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(text, "width", "60"), 0);
    // Both the width limit and the overflow mode are set before the text. No size is given, so the
    // text measures at 32, where the full line is wider than 60.
    ASSERT_EQ(set(text, "text-overflow", "ellipsis"), 0);
    ASSERT_EQ(set(text, "text-buffer", "A rather long line"), 0);
    int32_t width = 0, shown = 0;
    ASSERT_EQ(calculate_text_metrics(view_, off(text), &width, nullptr, nullptr, nullptr, &shown), 0);
    EXPECT_LE(width, 60);
    EXPECT_GT(shown, 0);
    // "A rather long line" has 18 characters, so fewer than 18 shown proves the cut, and more than
    // 0 proves that something is left of the text.
    EXPECT_LT(shown, 18);
}

TEST_F(SvgmlText, StyleFlagsAndLetterSpacingInheritance) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle g = add(kG, svg);
    PELUelementHandle text = add(kText, g);
    // Each flag comes from another level: bold from g, underline from the text itself and
    // uppercase from svg. The result has to combine all three, not stop at the first element that
    // sets any of them.
    ASSERT_EQ(set(g, "font-weight", "bold"), 0);
    ASSERT_EQ(set(text, "text-decoration", "underline"), 0);
    ASSERT_EQ(set(svg, "text-transform", "uppercase"), 0);
    EXPECT_EQ(get_svgml_text_style_flags(view_, off(text)),
              PELU_TEXT_STYLE_BOLD | PELU_TEXT_STYLE_UNDERLINE | PELU_TEXT_STYLE_UPPER);
    // Unlike the flags above, letter spacing is not looked up on ancestors by default: unset means
    // 0. Only an explicit "inherit" starts a search, and without a text ancestor that ends in the
    // 16-bit marker 0xC000.
    EXPECT_EQ(get_svgml_letter_spacing(view_, off(text)), 0);
    ASSERT_EQ(set(text, "letter-spacing", "inherit"), 0);
    EXPECT_EQ(get_svgml_letter_spacing(view_, off(text)), 0xC000) << "only text kinds pass letter-spacing on";
    ASSERT_EQ(set(text, "letter-spacing", "3"), 0);
    EXPECT_EQ(get_svgml_letter_spacing(view_, off(text)), 3);
    // The error code comes back in place of a size, so callers have to tell it from a real value.
    EXPECT_EQ(get_svgml_font_size(view_, off(add(0x23415))), PELU_ERR_INVALID) << "no text group";
}

TEST_F(SvgmlText, TextAreaCacheFollowsItsRows) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle area = add(kTextArea, svg);
    // Zero rows is valid and means a textArea without a cache, not an error.
    ASSERT_EQ(resize_textarea_cache(view_, area, 0), 0);
    EXPECT_EQ(get_textarea_line_cache(rec(area)), nullptr);
    // The capacity of the text buffer is a 16-bit field at byte 90 of the record. It is read once
    // and used for both size checks, so a resize of the cache that changed the buffer would show
    // up.
    const uint32_t capacity = pelu_rd16(rec(area) + 90);
    EXPECT_EQ(pelu_rec_own(rec(area)), textarea_record_size(capacity, 0));
    // The buffer starts at 112 and takes at least 2 bytes, which makes 114, rounded up to a
    // multiple of four: 116.
    EXPECT_EQ(textarea_record_size(0, 0), 116u) << "a buffer of at least two bytes at 112";
    ASSERT_EQ(resize_textarea_cache(view_, area, 3), 0);
    // Fetched after the resize and not before, because the record has just grown and a pointer
    // from earlier need not hold.
    PELUtextLineCache* cache = get_textarea_line_cache(rec(area));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->capacity, 3);
    EXPECT_EQ(pelu_rec_own(rec(area)), textarea_record_size(capacity, 0) + 28) << "26 bytes of cache, rounded to words";
    // A negative row count is refused, and so is an element that is not a textArea, even with a
    // valid count.
    EXPECT_EQ(resize_textarea_cache(view_, area, -2), PELU_ERR_INVALID);
    EXPECT_EQ(resize_textarea_cache(view_, svg, 1), PELU_ERR_INVALID);
}

TEST_F(SvgmlText, BidiTextAreaMeasuresWithAFullLayout) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle area = add(kTextArea, svg);
    ASSERT_EQ(set(area, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(area, "font-size", "20"), 0);
    ASSERT_EQ(set(area, "width", "100"), 0);
    ASSERT_EQ(set(area, "text-buffer", "one two three four five"), 0);
    // Set last, when the text is already in the record, so the cache has to be fitted in behind an
    // existing buffer. The parsed cases below cover the other order.
    ASSERT_EQ(set(area, "writing-mode", "bidi"), 0);
    PELUtextLineCache* cache = get_textarea_line_cache(rec(area));
    ASSERT_NE(cache, nullptr) << "bidi gives the textArea a cache";
    int32_t width = 0, height = 0, shown = 0;
    // The undefined-length marker 0x80000000 goes in as the height limit, so only the width of 100
    // shapes the lines.
    ASSERT_EQ(calculate_textarea_metrics(view_, off(area), &width, &height, &shown, 0x80000000u, 0x8000), 0);
    // Looked up again because the measuring call works on the same record; the pointer from before
    // the call is not reused.
    cache = get_textarea_line_cache(rec(area));
    EXPECT_EQ(cache->key, 1u);
    const PELUtextLayout* layout = get_text_line_cache_layout(cache);
    ASSERT_NE(layout, nullptr);
    // More than one line shows that the text was wrapped at 100, and the height above 20 agrees
    // with that.
    EXPECT_GT(layout->line_count, 1);
    EXPECT_LE(width, 100);
    EXPECT_GT(height, 20);
    // Refreshing drops the layout but keeps the cache itself, so a layout pointer must not be held
    // across this call.
    EXPECT_EQ(refresh_svgml_text_elems(view_), 0);
    EXPECT_EQ(get_text_line_cache_layout(get_textarea_line_cache(rec(area))), nullptr) << "the layout is let go";
}

// Lengths of a text refer to the box it is laid out in, not to the display.
TEST_F(SvgmlText, TextMeasuresAgainstItsContainer) {
    PELUelementHandle svg = add(kSvg);
    // A nested svg acts as the container. Its 120 by 80 differs from the display in both
    // directions, so a length taken from the wrong box cannot pass by chance.
    PELUelementHandle panel = add(kSvg, svg);
    ASSERT_EQ(set(panel, "width", "120"), 0);
    ASSERT_EQ(set(panel, "height", "80"), 0);
    PELUelementHandle area = add(kTextArea, panel);
    ASSERT_EQ(set(area, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(area, "font-size", "20"), 0);
    ASSERT_EQ(set(area, "text-buffer", "one"), 0);
    int32_t width = 0, height = 0, shown = 0;
    ASSERT_EQ(calculate_textarea_metrics(view_, off(area), &width, &height, &shown, 0x80000000u, 0x8000), 0);
    // A textArea without a width takes the whole container, and it reports that box and not the
    // narrower word "one" in it.
    EXPECT_EQ(width, 120) << "the panel's width, not the display's 336";
    ASSERT_EQ(set(area, "width", "50%"), 0);
    ASSERT_EQ(calculate_textarea_metrics(view_, off(area), &width, nullptr, nullptr, 0x80000000u, 0x8000), 0);
    // 50% of the panel's 120.
    EXPECT_EQ(width, 60);

    PELUelementHandle text = add(kText, panel);
    ASSERT_EQ(set(text, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(text, "font-size", "20"), 0);
    ASSERT_EQ(set(text, "width", "50%"), 0);
    ASSERT_EQ(set(text, "text-buffer", "a long line of text that cannot fit"), 0);
    int32_t line = 0, size = 0;
    ASSERT_EQ(calculate_text_metrics(view_, off(text), &width, &height, &line, &size, &shown), 0);
    // A text reports what is drawn after the cut, so the limit of 60 is an upper bound here,
    // whereas the textArea above gives exactly 60.
    EXPECT_LE(width, 60) << "half of the panel";
    EXPECT_GT(width, 0);
    ASSERT_EQ(set(text, "height", "50%"), 0);
    // The reference height is passed as undefined, yet the percentage resolves: 50% of the panel's
    // 80 is 40.
    ASSERT_EQ(calculate_text_height(view_, off(text), nullptr, 0x8000, 0x8000, 0x80000000u, &height), 0);
    EXPECT_EQ(height, 40) << "half of the panel's height";
}

TEST_F(SvgmlText, PlainTextAreaMeasuresInLines) {
    PELUelementHandle svg = add(kSvg);
    PELUelementHandle area = add(kTextArea, svg);
    ASSERT_EQ(set(area, "font-family", "Barlow"), 0);
    ASSERT_EQ(set(area, "font-size", "20"), 0);
    ASSERT_EQ(set(area, "width", "100"), 0);
    ASSERT_EQ(set(area, "text-buffer", "one\ntwo"), 0);
    int32_t width = 0, height = 0, shown = 0;
    ASSERT_EQ(calculate_textarea_metrics(view_, off(area), &width, &height, &shown, 0x80000000u, 0x8000), 0);
    EXPECT_EQ(width, 100);
    int32_t line = 0, ascender = 0, descender = 0;
    get_font_metrics(&fonts_, "Barlow", 20, 0, &line, &ascender, &descender);
    EXPECT_EQ(height, 2 * line) << "baseline + descent + one line increment";
    // The line break counts as a character: 3 + 1 + 3.
    EXPECT_EQ(shown, 7);
}

// Text areas parsed from markup: the line cache that an attribute gives the
// element before its text arrives must stay whole while the text buffer grows
// under it, one character at a time.
struct tParsedArea {
    const char* name;
    const char* attributes;
    const char* text;
    int16_t rows;  // of the line cache
    bool bidi;
};

// The bidi rows name no row count and still expect a cache of one row. In the escaped strings the
// space after the last escape matters: a hex escape swallows every hex digit that follows it.
const tParsedArea kParsedAreas[] = {
    {"cached_rows_before_text", "cached-rows=\"2\"", "cached rows text area that wraps over lines", 2, false},
    {"rows_then_cached_rows", "rows=\"3\" cached-rows=\"3\"", "three rows of text that wrap", 3, false},
    {"bidi_english_hebrew", "writing-mode=\"bidi\"", "Hello \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world", 1, true},
    {"bidi_english_arabic", "writing-mode=\"bidi\"", "Hello \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 world", 1, true},
};

TEST_F(SvgmlText, ParsedTextAreaKeepsItsLineCacheWhileTheTextGrows) {
    for (const tParsedArea& c : kParsedAreas) {
        SCOPED_TRACE(c.name);
        // Each case parses into a view of its own, so no record of an earlier case can shift the
        // offsets computed below.
        PELUview* v = create_svgml(ctx_, "area.view", 336, 336, 0, 0, 0, 0, nullptr);
        ASSERT_NE(v, nullptr);
        const std::string markup = std::string(
                                       "<svg id=\"m\"><textArea id=\"a\" x=\"10\" width=\"150\" height=\"60\" "
                                       "font-family=\"Barlow\" font-size=\"18\" ") +
                                   c.attributes + ">" + c.text + "</textArea></svg>";
        // The parser lives only from here to delete_parser. The checks after that read what it
        // left in the view's buffer.
        ASSERT_EQ(create_parser(v), 0);
        EXPECT_EQ(parse_svgml_buffer(v, static_cast<int32_t>(markup.size()), markup.c_str()), 0);
        EXPECT_EQ(parse_svgml_finish(v), 0);
        delete_parser(v);
        // the text area is the record after the root
        ASSERT_GT(v->end, v->start);
        // Records lie one after another, so the offset of the root plus the root's own size gives
        // the first child.
        const PELUelementOffset at = v->start + pelu_rec_own(get_svgml_buffer_pointer(v, v->start));
        uint8_t* r = get_svgml_buffer_pointer(v, at);
        ASSERT_NE(r, nullptr);
        // The text sits in the record at byte 112 and ends with a zero byte, so it can be compared
        // in place. Cache data written over it, or text written over the cache, would show here or
        // in the checks below.
        EXPECT_STREQ(reinterpret_cast<const char*>(r + 112), c.text);
        PELUtextLineCache* cache = get_textarea_line_cache(r);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->capacity, c.rows);
        // Parsing makes room for the cache but builds no layout; that waits for the first
        // measurement.
        EXPECT_EQ(get_text_line_cache_layout(cache), nullptr);
        // The size is worked out from the final buffer capacity, so the record must hold exactly
        // the grown text buffer plus the cache, with no leftover from the steps between.
        EXPECT_EQ(pelu_rec_own(r), textarea_record_size(pelu_rd16(r + 90), c.rows));
        if (c.bidi) {
            // the full layout is built once and kept until the cache is let go
            int32_t width = 0, height = 0, shown = 0;
            ASSERT_EQ(calculate_textarea_metrics(v, at, &width, &height, &shown, 0x80000000u, 0x8000), 0);
            const PELUtextLayout* first =
                get_text_line_cache_layout(get_textarea_line_cache(get_svgml_buffer_pointer(v, at)));
            ASSERT_NE(first, nullptr);
            EXPECT_GT(width, 0);
            ASSERT_EQ(calculate_textarea_metrics(v, at, &width, &height, &shown, 0x80000000u, 0x8000), 0);
            // Comparing pointers, not contents, proves that the second measurement reused the
            // layout instead of building an equal one.
            EXPECT_EQ(get_text_line_cache_layout(get_textarea_line_cache(get_svgml_buffer_pointer(v, at))), first);
        }
        delete_svgml(v);
    }
}

}  // namespace
