// Decoding text: character references, UTF-8 checks and inline tspan runs.
#include "source/pelu/libpelu/svgml/parse_text.h"

#include "source/pelu/libpelu/svgml/parse_svgml.h"

#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

struct tDecodeCase {
    const char* in;
    const char* out;
};

std::string Decode(const std::string& in, int32_t size = 256) {
    std::vector<char> out(static_cast<size_t>(size));
    int32_t n = parse_svgml_string(nullptr, out.data(), size, in.data(), static_cast<int32_t>(in.size()));
    EXPECT_GE(n, 0);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    return std::string(out.data(), static_cast<size_t>(n));
}

TEST(SvgmlText, ReferencesDecodeToUtf8AndUnknownOnesStayVisible) {
    const tDecodeCase cases[] = {
        {"a &amp; b", "a & b"},
        {"&lt;&amp;&nbsp;", "<&\xC2\xA0"},
        {"&#8364;", "\xE2\x82\xAC"},
        {"&#x20AC;&#X41;",
         "\xE2\x82\xAC"
         "A"},
        {"&#65", "A"},           // no ';' at the end
        {"&foo; x", "&foo; x"},  // unknown, ';' kept
        {"&amp x", "& x"},       // known, the space kept
        {"&#0;", "&#0;"},        // value 0 kept as written
        {"&amp&lt;", "&<"},      // a reference ends the one before
        {"line&nl;two", "line\ntwo"},
        {"a<b", "a<b"},  // no inline tags: '<' is text
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const tDecodeCase& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.in;
    EXPECT_EQ(get_entity_name(160), std::string("nbsp"));
    EXPECT_EQ(get_entity_code_point("nl", 2), 10u);
    EXPECT_EQ(get_entity_code_point("am", 2), 0u);
}

class SvgmlTextReports : public SvgmlLoadEnv {};

TEST_F(SvgmlTextReports, ATruncatedDecodeKeepsWhatFitsAndSaysWhy) {
    EXPECT_EQ(Decode("abcde", 4), "abc");
    EXPECT_EQ(Reports("Not enough space, string truncated to").size(), 1u);
    // a lead byte whose sequence passes the end of the input
    EXPECT_EQ(Decode("ab\xE2\x82"), "ab");
    EXPECT_EQ(Reports("Bad input encoding, string truncated to").size(), 1u);
    // a NUL inside the given length ends the decode
    EXPECT_EQ(Decode(std::string("ab\0cd", 5)), "ab");
}

TEST(SvgmlText, Utf8IsCutOnlyBetweenSequences) {
    char text[8] =
        "a\xE2\x82\xAC"
        "b";
    uint32_t n = 5;
    EXPECT_EQ(truncate_utf8(nullptr, text, &n, 4, 0), 84);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(std::string(text, 1), "a");
    EXPECT_EQ(text[1], '\0');
    char fine[4] = "abc";
    n = 3;
    EXPECT_EQ(truncate_utf8(nullptr, fine, &n, 8, 0), 0);
    EXPECT_EQ(n, 3u);
}

TEST(SvgmlText, WhiteSpaceTrimAndNameMatch) {
    const char* t = " \t\r\nab c \n";
    size_t n = std::strlen(t);
    trim_white_space(&t, &n);
    EXPECT_EQ(std::string(t, n), "ab c");
    const char* blank = "  \n";
    n = 3;
    trim_white_space(&blank, &n);
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(match_name("inherit", "inherit!", 7));
    EXPECT_FALSE(match_name("inherit", "inher", 5));
}

// A textArea with tspan children, built the way the parser builds it.
class SvgmlTspans : public SvgmlLoadEnv {
protected:
    PELUview* Area(const char* markup) {
        Markup("/mnt/assets/tspans.view", markup);
        return Load("/mnt/assets/tspans.view");
    }
    void SetText(PELUview* v, const char* text) {
        v->flags_b |= PELU_VIEW_B_LOADING;
        update_svgml_view_coverage(v);
        PELUelementHandle h = create_persistent_xml_elem_handle(v, Find(v, "ta"));
        ASSERT_EQ(set_text_buffer_attribute(v, h, text, std::strlen(text), 0), 0);
        delete_xml_elem_handle(v, h);
        v->flags_b &= ~PELU_VIEW_B_LOADING;
        update_svgml_view_coverage(v);
    }
    std::string Content(PELUview* v) {
        const uint8_t* r = Rec(v, "ta");
        return std::string(reinterpret_cast<const char*>(r + 112), pelu_rd16(r + PELU_TEXT_LENGTH));
    }
    // Text start and length of the n-th tspan child.
    std::pair<uint32_t, uint32_t> Run(PELUview* v, uint32_t n) {
        PELUelementOffset off = Find(v, "ta");
        const uint8_t* r = get_svgml_elem(v, off, 0);
        off += pelu_rec_own(r);
        for (uint32_t i = 0; i < n; i++) off += pelu_rec_own(get_svgml_elem(v, off, 0));
        const uint8_t* t = get_svgml_elem(v, off, 0);
        EXPECT_EQ(pelu_rec_kind(t), PELU_KIND_TSPAN);
        return {pelu_rd16(t + PELU_TEXT_START), pelu_rd16(t + PELU_TEXT_LENGTH)};
    }
};

TEST_F(SvgmlTspans, InlineTspansRecordTheirRuns) {
    PELUview* v = Area("<svg id=\"main\"><textArea id=\"ta\" max-tspans=\"2\">x</textArea></svg>");
    ASSERT_NE(v, nullptr);
    SetText(v, "A<tspan>B</tspan>C");
    EXPECT_EQ(Content(v), "ABC");
    EXPECT_EQ(Run(v, 0), std::make_pair(1u, 1u));
    // a third run has no tspan left: reported, its characters still join the text
    SetText(v, "<tspan>a</tspan><tspan>b</tspan><tspan>c</tspan>d");
    EXPECT_EQ(Content(v), "abcd");
    EXPECT_EQ(Run(v, 1), std::make_pair(1u, 1u));
    EXPECT_EQ(Reports("Too many 'tspan' elements at").size(), 1u);
    SetText(v, "a</tspan>b");
    EXPECT_EQ(Reports("Extra '</tspan>' end tag at").size(), 1u);
    EXPECT_EQ(Content(v), "ab");
}

// Inline runs written in the markup itself, inside a text element that takes
// them: the run tags stay content for the decoding, every other tag is
// markup as before (the element's own end tag, a child element).
TEST_F(SvgmlTspans, InlineRunsInMarkupContentBecomeRuns) {
    struct tCase {
        const char* name;
        const char* element;  // opening tag of "ta"
        const char* content;
        const char* end;
        const char* text;
        std::pair<uint32_t, uint32_t> first_run;
    };
    const tCase cases[] = {
        {"text", "<text id=\"ta\" max-tspans=\"2\">", "A<tspan fill=\"red\">B</tspan>C", "</text>", "ABC", {1, 1}},
        {"text_area",
         "<textArea id=\"ta\" max-tspans=\"1\">",
         "one <tspan fill='#FF0000'>two</tspan> three",
         "</textArea>",
         "one two three",
         {4, 3}},
        {"quoted_angle",
         "<text id=\"ta\" max-tspans=\"1\">",
         "x<tspan class=\"a>b\">y</tspan>",
         "</text>",
         "xy",
         {1, 1}},
        {"empty_run", "<text id=\"ta\" max-tspans=\"1\">", "ab<tspan/>c", "</text>", "abc", {2, 0}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string markup = std::string("<svg id=\"main\">") + c.element + c.content + c.end + "</svg>";
        PELUview* v = Area(markup.c_str());
        ASSERT_NE(v, nullptr);
        const uint8_t* r = Rec(v, "ta");
        ASSERT_NE(r, nullptr);
        const uint32_t buffer = (pelu_rec_kind(r) & PELU_KIND_INDEX_MASK) == 29 ? 112 : 106;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + buffer), pelu_rd16(r + PELU_TEXT_LENGTH)), c.text);
        EXPECT_EQ(Run(v, 0), c.first_run);
        EXPECT_TRUE(Reports("Unknown element").empty());
        views_.erase(std::find(views_.begin(), views_.end(), v));
        delete_svgml(v);
    }
    // without max-tspans a tspan tag is an element the vocabulary does not know
    PELUview* plain = Area("<svg id=\"main\"><text id=\"ta\">A<tspan>B</tspan>C</text><rect id=\"after\"/></svg>");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(Reports("Unknown element 'tspan'").empty());
    // and a real child element inside a text with runs is still parsed as one
    PELUview* child = Area("<svg id=\"main\"><text id=\"ta\" max-tspans=\"1\">A<rect id=\"s\"/>B</text></svg>");
    ASSERT_NE(child, nullptr);
    EXPECT_NE(Find(child, "s"), PELUundefined);
}

TEST_F(SvgmlTspans, TextContentStartsAtItsFirstVisibleCharacter) {
    Markup("/mnt/assets/content.view", "<svg id=\"main\"><text id=\"t\">\n   two &lt; three  \n</text></svg>");
    PELUview* v = Load("/mnt/assets/content.view");
    ASSERT_NE(v, nullptr);
    const uint8_t* r = Rec(v, "t");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 106), pelu_rd16(r + PELU_TEXT_LENGTH)), "two < three");
}

}  // namespace

namespace {

TEST(SvgmlEasing, FourValuesComeOutIn16Dot16) {
    int32_t a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(parse_four_values(&a, &b, &c, &d, "cubic-bezier(0.25, 0.5, 0.75, 1)"), 0);
    EXPECT_EQ(a, 0x4000);
    EXPECT_EQ(b, 0x8000);
    EXPECT_EQ(c, 0xC000);
    EXPECT_EQ(d, 0x10000);
    ASSERT_EQ(parse_four_values(&a, &b, &c, &d, "inherit"), 0);
    EXPECT_EQ(static_cast<uint32_t>(a), 0xC0000000u);
    EXPECT_NE(parse_four_values(&a, &b, &c, &d, "sideways"), 0);
}

}  // namespace
