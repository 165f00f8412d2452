// Styles of loaded markup: which style gives an element which value.
#include <gtest/gtest.h>

#include <string>

#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

// Styles are observed from outside: a test loads markup, then compares the text that an attribute
// reads back as.
class SvgmlStyleLoad : public SvgmlLoadEnv {
protected:
    // The same path is rewritten for each call. A fatal ASSERT cannot be used here, as it returns
    // without a value, so a failed load is recorded and the null pointer is still returned.
    PELUview* view(const std::string& body) {
        Markup("/mnt/assets/styled.view", "<svg id=\"main\">" + body + "</svg>");
        PELUview* v = Load("/mnt/assets/styled.view");
        EXPECT_NE(v, nullptr);
        return v;
    }
    // The attribute's value as markup text.
    std::string attr(PELUview* v, const char* id, const char* name) {
        PELUelementOffset off = Find(v, id);
        EXPECT_NE(off, PELUundefined) << id;
        // EXPECT does not leave the function, so a missing id has to return here before its offset
        // is turned into a handle.
        if (off == PELUundefined) return "";
        // The marker is taken before the temporary handles are made, and deleting down to it
        // releases both. The text has been copied into out by then, so it outlives them.
        uint32_t marker = create_temporary_handle_stack(v->glue);
        PELUelementHandle h = create_temporary_xml_elem_handle(v, off);
        PELUattributeHandle d = create_xml_elem_attribute_handle_by_name(v, h, name, std::strlen(name));
        char out[128] = "";
        int32_t status = get_xml_elem_attribute_string(v, h, d, out, sizeof(out));
        delete_temporary_handle_stack(v->glue, marker);
        // A failed read gives its status in brackets, for example "(5)", which cannot be mistaken
        // for an expected value.
        return status == 0 ? out : "(" + std::to_string(status) + ")";
    }
    std::string fill(PELUview* v, const char* id) { return attr(v, id, "fill"); }
};

TEST_F(SvgmlStyleLoad, MarkupValuesBeatStylesAndStylesFillTheRest) {
    PELUview* v = view(
        "<style selector=\"rect\" fill=\"blue\"/>"
        "<rect id=\"plain\"/><rect id=\"red\" fill=\"red\"/><circle id=\"c\"/>");
    std::string unset = fill(v, "c");
    EXPECT_EQ(fill(v, "plain"), "blue");
    EXPECT_EQ(fill(v, "red"), "red");
    // No style matches the circle, and an attribute that nobody sets reads as the word undefined,
    // not as an empty string.
    EXPECT_EQ(unset, "undefined");
}

TEST_F(SvgmlStyleLoad, SpecificityThenDocumentOrderThenTheLastDeclaration) {
    PELUview* v = view(
        "<style selector=\"#a\" fill=\"red\"/>"
        "<style selector=\".k\" fill=\"green\" opacity=\"0.25\"/>"
        "<style selector=\"circle\" fill=\"black\"/>"
        "<style selector=\"circle\" fill=\"white\"/>"
        "<style selector=\"#l\" opacity=\"0.25\" opacity=\"0.75\"/>"
        "<rect id=\"a\" class=\"k\"/><circle id=\"c\"/><rect id=\"l\"/>");
    // Both #a (1000) and .k (10) match this element. The choice is made per attribute: fill comes
    // from the more specific style, and opacity still comes from .k because #a does not declare
    // it.
    EXPECT_EQ(fill(v, "a"), "red");
    EXPECT_EQ(attr(v, "a", "opacity"), "0.25");
    // Two selectors of equal specificity match, so the later one in the document wins.
    EXPECT_EQ(fill(v, "c"), "white");
    // The attribute is declared twice within a single style, and the last declaration counts.
    EXPECT_EQ(attr(v, "l", "opacity"), "0.75");
}

TEST_F(SvgmlStyleLoad, ChildCombinatorAndWholeClassWords) {
    PELUview* v = view(
        "<style selector=\"g > rect\" fill=\"blue\"/>"
        "<style selector=\".big\" opacity=\"0.25\"/>"
        "<g><rect id=\"child\" class=\"small big\"/><g><rect id=\"deep\" class=\"bigger\"/></g></g>"
        "<rect id=\"top\"/>");
    EXPECT_EQ(fill(v, "child"), "blue");
    // The parent of this rect is the inner g, so the child combinator holds here too. The top rect
    // sits directly in the svg and gets nothing.
    EXPECT_EQ(fill(v, "deep"), "blue");
    EXPECT_NE(fill(v, "top"), "blue");
    EXPECT_EQ(attr(v, "child", "opacity"), "0.25");
    // "bigger" begins with "big" but is a different word, so the class selector does not match.
    EXPECT_EQ(attr(v, "deep", "opacity"), "undefined");
}

TEST_F(SvgmlStyleLoad, UnsupportedCombinatorDropsTheStyle) {
    PELUview* v = view("<style selector=\"g + rect\" fill=\"blue\"/><g/><rect id=\"r\"/>");
    EXPECT_EQ(Reports("Unsupported selector combinator").size(), 1u);
    EXPECT_NE(fill(v, "r"), "blue");
    // The refused style was the only one, and the document's list of styles stays empty: it is
    // dropped as a whole, not kept as a style that matches nothing.
    EXPECT_EQ(v->data->first_style, PELUundefined);
}

TEST_F(SvgmlStyleLoad, TheEleventhMatchEndsTheCollection) {
    // the styles are collected from the last backwards: the first one is the eleventh
    std::string body = "<style selector=\"rect\" fill=\"red\"/>";
    // These ten styles fill the collection before the red one at the front is reached. That is why
    // opacity arrives, fill stays undefined, and ten matches are reported beside one overflow.
    for (int i = 0; i < 10; i++) body += "<style selector=\"rect\" opacity=\"0.5\"/>";
    PELUview* v = view(body + "<rect id=\"r\"/>");
    EXPECT_EQ(Reports("Too many matching styles").size(), 1u);
    EXPECT_EQ(Reports("Info: matched style with selector").size(), 10u);
    EXPECT_EQ(attr(v, "r", "opacity"), "0.5");
    EXPECT_EQ(fill(v, "r"), "undefined");
}

TEST_F(SvgmlStyleLoad, DefinitionFilesAlongTheOpenerChainRankBelowTheDocument) {
    Markup("/mnt/assets/lib/theme.defs",
           "<svg id=\"deck\"><style selector=\"rect\" fill=\"red\" opacity=\"0.5\"/></svg>");
    PELUview* defs = Load("/mnt/assets/lib/theme.defs");
    ASSERT_NE(defs, nullptr);
    // Loading a definition file sets this bit in flags_a; the view below then names the file's
    // view as its opener.
    ASSERT_NE(defs->flags_a & 0x2, 0u);
    Markup("/mnt/assets/lib/screen.view",
           "<svg id=\"main\"><style selector=\"rect\" fill=\"blue\"/><rect id=\"r\"/></svg>");
    PELUview* v = Load("/mnt/assets/lib/screen.view", 0, defs);
    ASSERT_NE(v, nullptr);
    // Both selectors are a plain rect with specificity 1, so rank decides: the document's own
    // style wins for fill. Opacity is declared only in the definition file and is still taken from
    // there.
    EXPECT_EQ(fill(v, "r"), "blue");
    EXPECT_EQ(attr(v, "r", "opacity"), "0.5");
}

// A view linking (before its rects) a style sheet.
class SvgmlStyleSheet : public SvgmlStyleLoad {
protected:
    void SetUp() override {
        // The base fixture has to run first, because the canvas is created on its context.
        SvgmlStyleLoad::SetUp();
        canvas_ = create_canvas(ctx_, 336, 336, 336, 0, 0);
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, so the canvas may be null. It goes before
        // the base fixture, which provides the context it was created on.
        if (canvas_ != nullptr) delete_canvas(canvas_);
        SvgmlStyleLoad::TearDown();
    }
    PELUcanvas* canvas_ = nullptr;
    PELUview* linked(const std::string& sheet, const std::string& body) {
        // The sheet has to be written before the view is loaded, since the link in the markup
        // names it.
        Markup("/mnt/assets/sheet.css", sheet);
        return view("<link rel=\"stylesheet\" href=\"sheet.css\"/>" + body);
    }
};

TEST_F(SvgmlStyleSheet, MediaBlocksOnTheTestCanvas) {
    // On a canvas 336 wide the first query holds and its fill applies; the second asks for more
    // than 400 and its block is passed over.
    PELUview* v = linked(
        "@media (width = 336) { rect { fill: blue } }\n"
        "@media (width > 400) { rect { width: 5 } }\n",
        "<rect id=\"plain\" width=\"20\"/><rect id=\"red\" fill=\"red\"/>");
    EXPECT_EQ(fill(v, "plain"), "blue");
    EXPECT_EQ(attr(v, "plain", "width"), "20");
    EXPECT_EQ(fill(v, "red"), "red");
    // The message is built only when the check fails, that is, when there is a report for front()
    // to return.
    EXPECT_TRUE(svgml_reports().empty()) << svgml_reports().front().text;
}

TEST_F(SvgmlStyleSheet, RulesCommentsQuotedValuesAndSkippedBlocks) {
    // Spaces around the colon and either kind of quote are dropped from the value. The skipped
    // screen block contains another block with braces of its own, so skipping has to find the
    // matching outer brace for the #b rule to be read.
    PELUview* v = linked(
        "/* shapes */ rect.a { fill : 'blue' ; opacity: 0.5; }\n"
        "@media screen { rect { fill: red } @media all { rect { fill: red } } }\n"
        "#b { fill: \"green\" }",
        "<rect id=\"a\" class=\"a\"/><rect id=\"b\"/>");
    EXPECT_EQ(fill(v, "a"), "blue");
    EXPECT_EQ(attr(v, "a", "opacity"), "0.5");
    EXPECT_EQ(fill(v, "b"), "green");
    EXPECT_EQ(attr(v, "b", "opacity"), "undefined");
    EXPECT_TRUE(svgml_reports().empty()) << svgml_reports().front().text;
}

TEST_F(SvgmlStyleSheet, StyleSheetErrors) {
    struct {
        const char* sheet;
        const char* report;
    } cases[] = {
        {"rect { fill: blue red } g > rect { fill: red }", "Bad SVGML"},
        {"@import 'other.css';", "Invalid media query"},
        {"@font-face { x: y }", "Invalid media query"},
        {"g + rect { fill: red }", "Unsupported selector combinator"},
    };
    for (const auto& c : cases) {
        // Reports pile up over several loads, and the exact count of one below is meant for this
        // case alone.
        svgml_reports().clear();
        PELUview* v = linked(c.sheet, "<rect id=\"r\"/>");
        EXPECT_EQ(Reports(c.report).size(), 1u) << c.sheet;
        EXPECT_NE(fill(v, "r"), "red") << c.sheet;
    }
}

}  // namespace
