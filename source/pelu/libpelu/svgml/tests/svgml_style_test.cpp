// Style selectors: compilation into the style record, its refusals, and
// matching against elements by kind, id, whole class words and ancestry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_style.h"
#include "source/pelu/libpelu/svgml/tests/svgml_attr_test.h"

namespace {

class SvgmlStyle : public SvgmlAttrDoc {
protected:
    // The handle is returned even for a refused selector, so that a test can look at the record it
    // left behind. Without a status pointer the result is dropped.
    PELUelementHandle style(const char* selector, int32_t* status = nullptr) {
        PELUelementHandle h = add(PELU_KIND_STYLE);
        int32_t s = parse_and_set_style_selector(view_, h, selector, std::strlen(selector));
        if (status != nullptr) *status = s;
        return h;
    }
    // A null id or class leaves that attribute unset, which differs from setting it to an empty
    // string. A parent of 0 appends the element without a parent.
    PELUelementHandle elem(const char* tag, PELUelementHandle parent = 0, const char* id = nullptr,
                           const char* cls = nullptr) {
        PELUelementHandle h = add(get_svgml_kind_by_name(tag, std::strlen(tag)), parent);
        if (id != nullptr) set("id", h, id);
        if (cls != nullptr) set("class", h, cls);
        return h;
    }
    void set(const char* attr, PELUelementHandle h, const char* value) {
        PELUattributeHandle d = find_xml_attribute_by_name(attr, std::strlen(attr));
        // This ASSERT ends only the helper; the calling test goes on with the failure recorded.
        ASSERT_EQ(parse_and_set_xml_elem_attribute(view_, h, d, value, std::strlen(value)), 0) << attr;
    }
    // The style is passed as a record pointer and the element as an offset, each with its own
    // view. Here both belong to the same document.
    bool matches(PELUelementHandle s, PELUelementHandle e) {
        return is_svgml_style_selector_matching(view_, rec(s), view_, off(e));
    }
};

TEST_F(SvgmlStyle, SpecificityAndWordsOfCompiledSelectors) {
    // A kind or * counts 1, a class word 10 and an id 1000: rect.big.red is 1 + 10 + 10 = 21, and
    // #a#b.c is 2 * 1000 + 10 = 2010. In bytes, each simple selector takes a 2-byte header plus 2
    // for every id or class: #a#b.c has one header and three words, 8 bytes.
    struct {
        const char* selector;
        uint16_t specificity;
        uint16_t bytes;
    } cases[] = {
        {"rect", 1, 2},          {"*", 1, 2},         {"#a", 1000, 4}, {"rect.big.red", 21, 6},
        {"g > rect#x", 1002, 6}, {"  svg g  ", 2, 4}, {"", 0, 0},      {"#a#b.c", 2010, 8},
    };
    for (const auto& c : cases) {
        int32_t status = -1;
        PELUelementHandle h = style(c.selector, &status);
        EXPECT_EQ(status, 0) << c.selector << ": " << all_reports();
        const uint8_t* r = rec(h);
        EXPECT_EQ(pelu_rd16(r + kPeluStyleSpecificity), c.specificity) << c.selector;
        EXPECT_EQ(pelu_rd16(r + kPeluStyleSelectorBytes), c.bytes) << c.selector;
    }
    // the trimmed text is the style's selector text
    const uint8_t* r = rec(style("  svg g  "));
    EXPECT_STREQ(get_svgml_name_string(view_, pelu_rd16(r + kPeluStyleSelectorText)), "svg g");
    // g > rect#x: the id word, then the headers of rect (child of g) and of g
    r = rec(style("g > rect#x"));
    uint32_t rect = get_svgml_kind_by_name("rect", 4) & PELU_KIND_INDEX_MASK;
    uint32_t g = get_svgml_kind_by_name("g", 1) & PELU_KIND_INDEX_MASK;
    // In memory the ancestor comes first and the rightmost simple selector last, with its id word
    // just before its header. A header keeps the kind index above its ten low bits.
    EXPECT_EQ(pelu_rd16(r + kPeluStyleWords), g << 10);
    EXPECT_EQ(pelu_rd16(r + kPeluStyleWords + 2), (1u << 8) | 9u);
    EXPECT_EQ(pelu_rd16(r + kPeluStyleWords + 4), (rect << 10) | 0x100u | 1u);
}

TEST_F(SvgmlStyle, RefusedSelectors) {
    struct {
        const char* selector;
        const char* report;
    } cases[] = {
        {"g + rect", "Unsupported selector combinator"},
        {"g+rect", "Unsupported selector combinator"},
        {"g > > rect", "Multiple combinators between selectors"},
        {"g >", "Missing simple selector after combinator"},
        {"rect.", "Empty simple selector"},
        {"#", "Empty simple selector"},
        {"re$ct", "Selector has illegal character"},
        {"blob", "Unknown element"},
    };
    for (const auto& c : cases) {
        // The search for the expected text must not find a report left by an earlier case.
        svgml_test_reports().clear();
        int32_t status = 0;
        PELUelementHandle h = style(c.selector, &status);
        EXPECT_EQ(status, PELU_ERR_INVALID) << c.selector;
        EXPECT_TRUE(reported(c.report)) << c.selector << ": " << all_reports();
        // A refused selector leaves no compiled words, not even for the part before the error,
        // such as the g in "g >".
        EXPECT_EQ(pelu_rd16(rec(h) + kPeluStyleSelectorBytes), 0u) << c.selector;
    }
    // The class name alone is 260 characters, and the selector is well formed apart from its
    // length.
    std::string far(260, 'a');
    far = "rect ." + far;
    int32_t status = 0;
    style(far.c_str(), &status);
    EXPECT_EQ(status, PELU_ERR_INVALID);
    EXPECT_TRUE(reported("exceeds supported maximum"));
}

TEST_F(SvgmlStyle, RecompilingReplacesTheWordsAndKeepsTheStringArea) {
    PELUelementHandle h = style("rect");
    uint8_t* r = rec(h);
    // a string area after the words, as declarations of unknown names leave it
    pelu_wr16(r + kPeluStyleStringBytes, 4);
    // The selector "rect" compiles to one 2-byte word, so the string area begins 2 bytes after the
    // start of the words. The 4 bytes copied include the closing zero.
    std::memcpy(r + kPeluStyleWords + 2, "abc", 4);
    ASSERT_EQ(parse_and_set_style_selector(view_, h, "#a.b.c g", 8), 0);
    // The pointer is fetched again because compiling a longer selector can grow the record.
    r = rec(h);
    // One header, an id and two classes make 8 bytes, and the header of g 2 more. The string area
    // therefore moves from 2 to 10 bytes after the start of the words.
    EXPECT_EQ(pelu_rd16(r + kPeluStyleSelectorBytes), 10u);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + kPeluStyleWords + 10), "abc");
    // An id, two classes and a kind: 1000 + 20 + 1.
    EXPECT_EQ(pelu_rd16(r + kPeluStyleSpecificity), 1021u);
}

TEST_F(SvgmlStyle, LongSelectorsGrowTheRecordWithTheDeclarationsAtItsEnd) {
    PELUelementHandle h = style("rect");
    uint8_t* r = rec(h);
    uint32_t own = pelu_rec_own(r);
    // A declaration takes 8 bytes and is counted back from the end of the record. Two recognizable
    // values stand in its place so that a move can be checked bit by bit.
    r[kPeluStyleDeclarations] = 1;
    pelu_wr32(r + own - 8, 0x12345678u);
    pelu_wr32(r + own - 4, 0x9ABCDEF0u);
    std::string many;
    // Ten class names are repeated seven times each. Repeats are not merged, so all 70 words are
    // stored.
    for (int i = 0; i < 70; i++) many += ".c" + std::to_string(i % 10);
    ASSERT_EQ(parse_and_set_style_selector(view_, h, many.c_str(), many.size()), 0) << all_reports();
    r = rec(h);
    uint32_t grown = pelu_rec_own(r);
    // One header and 70 class words are 2 + 140 = 142 bytes, and the declaration needs 8 more. The
    // record may have room to spare, so this is a lower bound.
    EXPECT_GE(grown, kPeluStyleWords + 142u + 8u);
    EXPECT_EQ(grown % 4, 0u);
    // The end has moved with the growth, and the declaration must have moved with it.
    EXPECT_EQ(pelu_rd32(r + grown - 8), 0x12345678u);
    EXPECT_EQ(pelu_rd32(r + grown - 4), 0x9ABCDEF0u);
}

TEST_F(SvgmlStyle, ResizingByOffsetKeepsTheDeclarationsAtTheEnd) {
    PELUelementHandle h = style("rect");
    ASSERT_EQ(add_style_declaration(view_, h, "fill", 4, "red", 3), 0);
    ASSERT_EQ(add_style_declaration(view_, h, "opacity", 7, "0.5", 3), 0);
    // The record is looked up anew for each declaration, so the lambda can be used again after a
    // resize.
    auto declarations = [&] {
        std::string out;
        for (uint32_t k = 0; k < 2; k++) {
            const char* name = nullptr;
            const char* value = nullptr;
            // Both returns must have the same type for the lambda's type to be deduced, hence the
            // explicit string.
            if (get_style_declaration(rec(h), k, &name, &value) != 0) return std::string("broken");
            out += std::string(name) + "=" + value + ";";
        }
        return out;
    };
    uint32_t before = pelu_rec_own(rec(h));
    // room for 300 more bytes
    ASSERT_EQ(resize_style_elem(view_, off(h), 300), 0);
    uint32_t grown = pelu_rec_own(rec(h));
    // The 16 at the end of the sum stands for the two declarations of 8 bytes each.
    uint32_t used =
        kPeluStyleWords + pelu_rd16(rec(h) + kPeluStyleSelectorBytes) + pelu_rd16(rec(h) + kPeluStyleStringBytes) + 16;
    EXPECT_GE(grown, used + 300);
    EXPECT_EQ(grown % 4, 0u);
    EXPECT_EQ(declarations(), "fill=red;opacity=0.5;");
    // room that is there already changes nothing
    ASSERT_EQ(resize_style_elem(view_, off(h), 8), 0);
    EXPECT_EQ(pelu_rec_own(rec(h)), grown);
    // extra 0: the exact size, rounded up to 4
    ASSERT_EQ(resize_style_elem(view_, off(h), 0), 0);
    // Adding 3 and clearing the two low bits rounds up: 41 becomes 44, while 44 stays 44.
    EXPECT_EQ(pelu_rec_own(rec(h)), (used + 3) & ~3u);
    EXPECT_LE(pelu_rec_own(rec(h)), before);
    EXPECT_EQ(declarations(), "fill=red;opacity=0.5;");
    // only style records
    PELUelementHandle r = elem("rect");
    EXPECT_EQ(resize_style_elem(view_, off(r), 0), PELU_ERR_INVALID);
}

TEST_F(SvgmlStyle, MatchingByKindIdClassWordsAndAncestry) {
    // The tree is svg > g#grp, which holds r1 and an unnamed g around the grandchild; the top rect
    // r3 lies directly in the svg.
    PELUelementHandle root = elem("svg");
    PELUelementHandle g = elem("g", root, "grp");
    PELUelementHandle child = elem("rect", g, "r1", "small big");
    PELUelementHandle inner = elem("g", g);
    PELUelementHandle grandchild = elem("rect", inner, nullptr, "bigger");
    PELUelementHandle top = elem("rect", root, "r3", "big");
    // Ids compare whole, so #r does not match r1. The grandchild satisfies "g > rect" through the
    // inner g, but not "#grp > rect", because that g has no id; the descendant form "#grp rect"
    // does reach it. "g svg rect" fails as no g lies above the svg, and an empty selector matches
    // nothing.
    struct {
        const char* selector;
        bool child, grandchild, top;
    } cases[] = {
        {"rect", true, true, true},       {"*", true, true, true},
        {".big", true, false, true},      {"rect.big.small", true, false, false},
        {"#r1", true, false, false},      {"#r", false, false, false},
        {"g > rect", true, true, false},  {"#grp > rect", true, false, false},
        {"#grp rect", true, true, false}, {"svg > g > g > rect", false, true, false},
        {"svg rect", true, true, true},   {"g svg rect", false, false, false},
        {"circle", false, false, false},  {"", false, false, false},
    };
    for (const auto& c : cases) {
        PELUelementHandle s = style(c.selector);
        EXPECT_EQ(matches(s, child), c.child) << c.selector;
        EXPECT_EQ(matches(s, grandchild), c.grandchild) << c.selector;
        EXPECT_EQ(matches(s, top), c.top) << c.selector;
    }
}

}  // namespace
