// Loading markup documents: parsing, errors with their lines, references and
// links, paths and creation flags.
#include "source/pelu/libpelu/svgml/read_svgml.h"

#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/process_save_elem.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

using SvgmlLoad = SvgmlLoadEnv;

// Reads the text of a text element: a 16-bit length at byte 64 and the characters from byte 106.
// It does not fit a textArea, whose characters start at byte 112.
std::string TextOf(const uint8_t* r) { return std::string(reinterpret_cast<const char*>(r + 106), pelu_rd16(r + 64)); }

TEST_F(SvgmlLoad, AViewLoadsWithItsValuesAndTheViewportSize) {
    Markup(
        "/mnt/assets/basic.view",
        "<svg id=\"main\" width=\"100%\" height=\"100%\"><rect id=\"r\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" "
        "fill=\"red\"/><text id=\"t\">a &amp; b</text></svg>");
    PELUview* v = Load("/mnt/assets/basic.view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(U32(v, "r", kTestRectX), 10u);
    EXPECT_EQ(U32(v, "r", kTestRectWidth), 30u);
    ASSERT_NE(Rec(v, "t"), nullptr);
    EXPECT_EQ(TextOf(Rec(v, "t")), "a & b");
    // Both sizes are 100% of the 336 pixels the view is loaded with.
    EXPECT_EQ(v->data->viewport_width, 336u);
    EXPECT_EQ(v->data->viewport_height, 336u);
    EXPECT_EQ(U32(v, "main", kTestRootWidth), 336u);  // pixels, no percentage left
    EXPECT_EQ(U32(v, "main", kTestRootHeight), 336u);
    EXPECT_TRUE(svgml_reports().empty()) << svgml_reports()[0].text;
}

TEST_F(SvgmlLoad, ARootOfHalfTheWidthHalvesTheViewport) {
    Markup("/mnt/assets/half.view", "<svg id=\"main\" width=\"50%\"><rect id=\"r\"/></svg>");
    PELUview* v = Load("/mnt/assets/half.view");
    ASSERT_NE(v, nullptr);
    // 50% of 336 is 168. The root's own width is rewritten to the same pixel value, so the two
    // must agree.
    EXPECT_EQ(v->data->viewport_width, 168u);
    EXPECT_EQ(U32(v, "main", kTestRootWidth), 168u);
    EXPECT_EQ(v->data->viewport_height, 336u);  // undefined: unchanged
}

TEST_F(SvgmlLoad, SelfClosedAndEndTaggedElementsAreTheSame) {
    Markup("/mnt/assets/same.view",
           "<svg id=\"main\"><rect id=\"a\" x=\"3\"/><rect id=\"b\" x=\"3\"></rect><!-- a -- comment --></svg>");
    PELUview* v = Load("/mnt/assets/same.view");
    ASSERT_NE(v, nullptr);
    const uint8_t* a = Rec(v, "a");
    const uint8_t* b = Rec(v, "b");
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // the same record apart from the id and how the tag was closed
    EXPECT_EQ(pelu_rec_kind(a), pelu_rec_kind(b));
    // Bytes 4 to 13 and everything from byte 16 to the end of the record must match. Bytes 0 to 3
    // and 14 to 15 are left out, and the kind is compared on its own above.
    EXPECT_EQ(std::memcmp(a + 4, b + 4, 10), 0);
    EXPECT_EQ(std::memcmp(a + 16, b + 16, pelu_rec_own(a) - 16), 0);
    EXPECT_TRUE(svgml_reports().empty());
}

// One faulty document and the report it must cause. The markup is loaded from a file of its own,
// named after the case.
struct tErrorCase {
    // Becomes part of the file path and of the test's name, so it must be unique and made of
    // letters, digits and underscores.
    const char* name;
    const char* markup;
    const char* message;
    // The line of the first matching report, counted from 1.
    int32_t line;
    // The exact number of matching reports. It must be at least 1, since the test reads the first
    // one.
    size_t count;
};

class SvgmlLoadErrors : public SvgmlLoadEnv, public ::testing::WithParamInterface<tErrorCase> {};

TEST_P(SvgmlLoadErrors, AreReportedWithTheirLine) {
    const tErrorCase& c = GetParam();
    std::string path = std::string("/mnt/assets/err_") + c.name + ".view";
    Markup(path, c.markup);
    // The result is not checked, because the cases are about the reports and not about whether a
    // document comes out.
    Load(path);
    std::vector<tSvgmlReport> hits = Reports(c.message);
    // Has to stop the test on a mismatch, as the next check reads hits[0].
    ASSERT_EQ(hits.size(), c.count) << c.markup;
    EXPECT_EQ(hits[0].line, c.line);
    // a document with parse errors is never written to the compiled cache
    EXPECT_FALSE(Exists(CompiledPath(path)));
}

INSTANTIATE_TEST_SUITE_P(
    Markup, SvgmlLoadErrors,
    ::testing::Values(
        tErrorCase{"unquoted", "<svg id=\"main\">\n<rect id=\"a\"/>\n<rect x=10/>\n</svg>", "Bad SVGML", 3, 1},
        tErrorCase{"doctype", "<!DOCTYPE svg>\n<svg id=\"main\"/>", "Bad SVGML", 1, 1},
        tErrorCase{"unknown", "<svg id=\"main\"><blob id=\"x\"><rect id=\"c\"/></blob></svg>", "Unknown element", 1, 2},
        tErrorCase{"unclosed", "<svg id=\"main\"><g id=\"g\"><rect id=\"r\">\n</g></svg>", "Unclosed element", 2, 1},
        tErrorCase{"attribute", "<svg id=\"main\">\n<rect bogus=\"1\" xlink:href=\"x\"/></svg>", "Unknown attribute", 2,
                   1},
        tErrorCase{"line_in_value", "<svg id=\"main\"><rect id=\"a\nb\"/>\n<zap/></svg>", "Unknown element", 3, 1},
        tErrorCase{"open_at_end", "<svg id=\"main\"><g id=\"g\">", "Unclosed element", 1, 2}),
    [](const ::testing::TestParamInfo<tErrorCase>& info) { return std::string(info.param.name); });

TEST_F(SvgmlLoad, TheChildrenOfAnUnknownElementLandInItsParent) {
    Markup("/mnt/assets/unknown.view", "<svg id=\"main\"><blob id=\"x\"><rect id=\"c\"/></blob><rect id=\"d\"/></svg>");
    PELUview* v = Load("/mnt/assets/unknown.view");
    ASSERT_NE(v, nullptr);
    // v->start is the offset of the root element. The blob gets no record, so its child c hangs
    // directly under main, like d.
    EXPECT_EQ(pelu_rec_parent(Rec(v, "c")), v->start);
    EXPECT_EQ(pelu_rec_parent(Rec(v, "d")), v->start);
    EXPECT_EQ(Find(v, "x"), PELUundefined);
}

TEST_F(SvgmlLoad, AnEndTagClosesTheElementsLeftOpenInsideIt) {
    Markup("/mnt/assets/close.view", "<svg id=\"main\"><g id=\"g\"><rect id=\"r\"></g><rect id=\"after\"/></svg>");
    PELUview* v = Load("/mnt/assets/close.view");
    ASSERT_NE(v, nullptr);
    PELUelementOffset g = Find(v, "g");
    // the rect closed with the g; the next rect is the g's sibling
    EXPECT_EQ(pelu_rec_parent(Rec(v, "r")), g);
    EXPECT_EQ(pelu_rec_parent(Rec(v, "after")), v->start);
    // A subtree size covers the element's own record and all its descendants. The sum of g and r
    // leaves no room for the later rect.
    EXPECT_EQ(pelu_rec_subtree(Rec(v, "g")), pelu_rec_own(Rec(v, "g")) + pelu_rec_own(Rec(v, "r")));
}

TEST_F(SvgmlLoad, TwoTopLevelElementsAreRefusedOutsideDefinitionFiles) {
    Markup("/mnt/assets/two.view", "<svg id=\"a\"/><svg id=\"b\"/>");
    EXPECT_EQ(Load("/mnt/assets/two.view"), nullptr);
    std::vector<tSvgmlReport> first =
        Reports("Invalid file, only definition files may have multiple top-level elements");
    std::vector<tSvgmlReport> failed = Reports("Failed to read SVGML");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(failed.size(), 1u);
    size_t first_at = 0, failed_at = 0;
    // Finds the positions of the two reports in the full list. Each text occurs once, as asserted
    // above, so the positions are unambiguous.
    for (size_t i = 0; i < svgml_reports().size(); i++) {
        if (svgml_reports()[i].text == first[0].text) first_at = i;
        if (svgml_reports()[i].text == failed[0].text) failed_at = i;
    }
    // The specific reason must come before the general failure message.
    EXPECT_LT(first_at, failed_at);
    // a definition file takes both
    Markup("/mnt/assets/two.defs", "<svg id=\"a\"/><svg id=\"b\"/>");
    // The markup is the same as in the refused view; the file name ending is what differs.
    PELUview* defs = Load("/mnt/assets/two.defs");
    ASSERT_NE(defs, nullptr);
    EXPECT_NE(Find(defs, "b"), PELUundefined);
}

TEST_F(SvgmlLoad, AViewMustStartWithSvgOrUse) {
    Markup("/mnt/assets/groot.view", "<g id=\"root\"/>");
    EXPECT_EQ(Load("/mnt/assets/groot.view"), nullptr);
    // A g is a known element, but not one that a view may have at its top.
    EXPECT_EQ(Reports("Invalid element (<svg> or <use> element required)").size(), 1u);
}

TEST_F(SvgmlLoad, AUseCopiesTheSymbolsChildrenAndFillsWhatItLeftUnset) {
    Markup(
        "/mnt/assets/use.view",
        "<svg id=\"main\"><symbol id=\"card\" x=\"7\" width=\"50\" fill=\"red\"><rect id=\"inner\" x=\"2\"/></symbol>"
        "<use id=\"u\" href=\"#card\" width=\"60\"/></svg>");
    PELUview* v = Load("/mnt/assets/use.view");
    ASSERT_NE(v, nullptr);
    PELUelementOffset u = Find(v, "u");
    ASSERT_NE(u, PELUundefined);
    EXPECT_EQ(U32(v, "u", 64), 7u);               // x from the symbol
    EXPECT_EQ(U32(v, "u", kTestRootWidth), 60u);  // its own width stays
    // Searched by kind as well as by id, so that the result is the symbol itself and not the use
    // made from it.
    PELUelementOffset card = find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, PELU_KIND_SYMBOL, "card");
    ASSERT_NE(card, PELUundefined);
    EXPECT_EQ(U32(v, "u", 40), pelu_rd32(get_svgml_elem(v, card, 0) + 40));  // fill
    // 0x80000000 is what an unset field holds. Without this check the comparison above would also
    // pass if neither element had a fill.
    EXPECT_NE(U32(v, "u", 40), 0x80000000u);
    // "inner" exists twice, in the symbol and below the use. Starting the search at u picks the
    // copy.
    PELUelementOffset copy = find_relative_svgml_elem(v, u, 0, 0, 0, "inner");
    ASSERT_NE(copy, PELUundefined);
    EXPECT_EQ(pelu_rec_parent(get_svgml_elem(v, copy, 0)), u);
    EXPECT_EQ(pelu_rd32(get_svgml_elem(v, copy, 0) + kTestRectX), 2u);
    EXPECT_TRUE(svgml_reports().empty()) << svgml_reports()[0].text;
}

TEST_F(SvgmlLoad, AFileReferenceResolvesOnlyFromAnOpenerEndingInThatFile) {
    Markup("/mnt/assets/lib/common.defs", "<svg id=\"deck\"/><symbol id=\"card\"><rect id=\"face\"/></symbol>");
    PELUview* defs = Load("/mnt/assets/lib/common.defs");
    ASSERT_NE(defs, nullptr);
    // A definition file carries both bits of 0x6, without the caller passing them.
    EXPECT_EQ(defs->flags_a & 0x6, 0x6u);
    Markup("/mnt/assets/lib/hand.view", "<svg id=\"main\"><use id=\"u\" href=\"common.defs#card\"/></svg>");
    // The third argument is the opener, the document in which "common.defs" is looked for.
    PELUview* v = Load("/mnt/assets/lib/hand.view", 0, defs);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(Find(v, "face"), PELUundefined);
    EXPECT_TRUE(Reports("Could not find symbol").empty());

    // an opener whose whole path is the file name does not match
    PELUview* bare = create_svgml(ctx_, "common.defs", 336, 336, 0x6, 0, 0, 0, nullptr);
    views_.push_back(bare);
    // The document is built by hand here, in the order a parser needs: create it, feed it the
    // markup, finish, then delete it.
    ASSERT_EQ(create_parser(bare), 0);
    ASSERT_EQ(parse_svgml_buffer(bare, -1, "<symbol id=\"card\"><rect id=\"face\"/></symbol>"), 0);
    ASSERT_EQ(parse_svgml_finish(bare), 0);
    delete_parser(bare);
    PELUview* child = create_svgml(ctx_, "x/child.view", 336, 336, 0, 0, 0, 0, nullptr);
    views_.push_back(child);
    // The opener is set directly, so the two lookups below differ in this one field and nothing
    // else.
    child->opener = bare;
    PELUview* found = nullptr;
    PELUelementHandle h = 0;
    // The opener's path is "common.defs" with no folder in front, and the lookup fails with 22.
    // With defs, whose path ends in "/common.defs", the same reference succeeds.
    EXPECT_EQ(find_svgml_symbol(child, PELU_KIND_SYMBOL, "common.defs#card", &found, &h), 22);
    child->opener = defs;
    EXPECT_EQ(find_svgml_symbol(child, PELU_KIND_SYMBOL, "common.defs#card", &found, &h), 0);
    EXPECT_EQ(found, defs);
}

TEST_F(SvgmlLoad, AMissingMaskIsReportedOnceAndCleared) {
    Markup("/mnt/assets/mask.view", "<svg id=\"main\"><rect id=\"r\" mask=\"nothing\"/></svg>");
    PELUview* v = Load("/mnt/assets/mask.view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Reports("Could not find mask").size(), 1u);
    // The 16-bit mask field is set back to 0, as if the rect had no mask. The document itself
    // still loads.
    EXPECT_EQ(pelu_rd16(Rec(v, "r") + 44), 0u);
}

TEST_F(SvgmlLoad, AFoundMaskBecomesAMaskInstanceChild) {
    Markup("/mnt/assets/mask2.view",
           "<svg id=\"main\"><mask id=\"m\" width=\"9\"><rect id=\"hole\"/></mask><rect id=\"r\" mask=\"m\"/></svg>");
    PELUview* v = Load("/mnt/assets/mask2.view");
    ASSERT_NE(v, nullptr);
    PELUelementOffset r = Find(v, "r");
    const uint8_t* rec = get_svgml_elem(v, r, 0);
    // The subtree must be larger than the element's own record; otherwise there is no child and
    // the next read would hit whatever follows r.
    ASSERT_GT(pelu_rec_subtree(rec), pelu_rec_own(rec));
    // The first child starts right after its parent's own record.
    const uint8_t* instance = get_svgml_elem(v, r + pelu_rec_own(rec), 0);
    EXPECT_EQ(pelu_rec_kind(instance), PELU_KIND_USEMASK);
    // The instance takes over the mask's width and, as the next check shows, its id.
    EXPECT_EQ(pelu_rd32(instance + kTestRootWidth), 9u);
    EXPECT_STREQ(get_svgelem_id(v, r + pelu_rec_own(rec)), "m");
}

TEST_F(SvgmlLoad, ASetChangesOnlyAnEarlierSiblingAndLeavesNothingBehind) {
    Markup("/mnt/assets/set.view",
           "<svg id=\"main\"><rect id=\"a\" x=\"1\"/><set href=\"a\" attributeName=\"x\" to=\"5\"/>"
           "<set href=\"b\" attributeName=\"x\" to=\"7\"/><rect id=\"b\" x=\"2\"/></svg>");
    PELUview* v = Load("/mnt/assets/set.view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(U32(v, "a", kTestRectX), 5u);
    // The second set stands before b, so b is not found: it keeps its x of 2 and the one report
    // below comes from this set.
    EXPECT_EQ(U32(v, "b", kTestRectX), 2u);
    EXPECT_EQ(Reports("Could not find element").size(), 1u);
    // main, a and b only
    const uint8_t* root = get_svgml_elem(v, v->start, 0);
    // Both rects have records of the same size, so the root's subtree is the root plus two of
    // them. A set that left a record would make it larger.
    EXPECT_EQ(pelu_rec_subtree(root), pelu_rec_own(root) + 2 * pelu_rec_own(Rec(v, "a")));
}

TEST_F(SvgmlLoad, ALinkImportsMarkupUnlessItsMediaIsFalse) {
    Markup("/mnt/assets/links/part.view", "<rect id=\"imported\" x=\"4\"/>");
    Markup("/mnt/assets/links/with.view",
           "<svg id=\"main\"><link rel=\"import\" href=\"part.view\"/><rect id=\"own\"/></svg>");
    Markup("/mnt/assets/links/without.view",
           "<svg id=\"main\"><link rel=\"import\" href=\"part.view\" media=\"false\"/><rect id=\"own\"/></svg>");
    PELUview* with = Load("/mnt/assets/links/with.view");
    ASSERT_NE(with, nullptr);
    // The href is relative to the folder of the linking document.
    EXPECT_EQ(U32(with, "imported", kTestRectX), 4u);
    EXPECT_EQ(pelu_rec_parent(Rec(with, "imported")), with->start);
    // Imported elements take the place of the link, so they come before what follows it.
    EXPECT_LT(Find(with, "imported"), Find(with, "own"));
    PELUview* without = Load("/mnt/assets/links/without.view");
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(Find(without, "imported"), PELUundefined);
    EXPECT_NE(Find(without, "own"), PELUundefined);
    // Skipping a link because of its media is normal and causes no report.
    EXPECT_TRUE(svgml_reports().empty()) << svgml_reports()[0].text;
}

TEST_F(SvgmlLoad, DataSizeSizesTheInstanceDataOfAContainer) {
    Markup("/mnt/assets/data.view",
           "<svg id=\"main\"><canvas id=\"c\" data-size=\"16\"/><canvas id=\"big\" data-size=\"400\"/></svg>");
    PELUview* v = Load("/mnt/assets/data.view");
    ASSERT_NE(v, nullptr);
    const uint8_t* c = Rec(v, "c");
    ASSERT_NE(c, nullptr);
    // four data words from byte 112, then the rendering surface id (none yet)
    EXPECT_EQ(pelu_rec_own(c), 132u);
    // The data words start out as unset, 0x80000000, and not as zero.
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(pelu_rd32(c + 112 + 4 * i), 0x80000000u) << i;
    EXPECT_EQ(pelu_rd32(c + 128), 0xFFFFFFFFu);
    // A data-size of 400 is out of range. The whole element is dropped, not just the attribute.
    EXPECT_EQ(Find(v, "big"), PELUundefined);
    EXPECT_EQ(Reports("Invalid value 'data-size'").size(), 1u);
}

TEST_F(SvgmlLoad, DefinitionFilesAreReadOnlyAndElementPathsNeedOne) {
    Markup("/mnt/assets/flags/a.defs", "<svg id=\"panel\" width=\"100%\"/>");
    PELUview* defs = Load("/mnt/assets/flags/a.defs");
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(defs->flags_a & 0x6, 0x6u);
    // 0x2 without 0x4 is refused, while definition files load with both bits, 0x6.
    EXPECT_EQ(construct_svgml(nullptr, ctx_, "/mnt/assets/flags/b.view", 336, 336, 0x2, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(Reports("Invalid flag combination, definitions must be read-only, ").size(), 1u);
    // With the definition flags set, a path that names one element is refused even though panel
    // exists.
    EXPECT_EQ(construct_svgml(defs, ctx_, "a.defs#panel", 336, 336, 0x6, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(Reports("Invalid path, cannot load just one element from a definition file").size(), 1u);
    // without the flag, one element of a loaded definition file makes a document
    PELUview* one = Load("/mnt/assets/flags/a.defs#panel", 0, defs);
    ASSERT_NE(one, nullptr);
    // The new document holds exactly the bytes of panel's subtree and nothing around it.
    EXPECT_EQ(one->end - one->start, pelu_rec_subtree(Rec(defs, "panel")));
    EXPECT_EQ(Load("/mnt/assets/flags/a.defs#nothing", 0, defs), nullptr);
    EXPECT_EQ(Reports("Could not find referred element").size(), 1u);
}

// A document's path, a reference found in it, and the path the two must give.
struct tPathCase {
    const char* base;
    const char* path;
    const char* expected;
};

TEST(SvgmlPaths, ResolveAgainstTheBasesFolder) {
    // A fragment replaces the base's own fragment. A path that starts with "./" or "/", or has a
    // scheme or a drive letter, is taken as it stands. "../" is appended to the base's folder
    // without being resolved, the separator style of the base is kept, and an empty path stays
    // empty.
    const tPathCase cases[] = {
        {"a/b/c.view", "d.view", "a/b/d.view"},
        {"a/b/c.view", "#e", "a/b/c.view#e"},
        {"a/b/c.view#x", "#e", "a/b/c.view#e"},
        {"a\\b\\c.view", "d.view", "a\\b\\d.view"},
        {"a/b/c.view", "./d.view", "./d.view"},
        {"a/b/c.view", "/d.view", "/d.view"},
        {"a/b/c.view", "http://h/d.view", "http://h/d.view"},
        {"a/b/c.view", "C:d.view", "C:d.view"},
        {"a/b/c.view", "../d.view", "a/b/../d.view"},
        {"c.view", "d.view", "d.view"},
        {"a/b/c.view", "", ""},
    };
    for (const tPathCase& c : cases) {
        char out[256];
        ASSERT_EQ(make_svgml_path(c.base, c.path, out, sizeof(out)), 0) << c.path;
        EXPECT_STREQ(out, c.expected) << c.base << " + " << c.path;
    }
    char out[8];
    // A null base gives 14 and a buffer of size 0 gives 22; both are errors the caller must check
    // for.
    EXPECT_EQ(make_svgml_path(nullptr, "x", out, sizeof(out)), 14);
    EXPECT_EQ(make_svgml_path("a", "x", out, 0), 22);
    // A result that is too long is cut without an error: 8 bytes hold "a/abcde" and the NUL.
    EXPECT_EQ(make_svgml_path("a/", "abcdefghij", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "a/abcde");
}

TEST_F(SvgmlLoad, PathsMustBePrintable) {
    // DEL is not printable. An empty path and one that is just a fragment name no file, so they
    // fail too.
    EXPECT_EQ(check_svgml_path(nullptr, "a\x7f.view"), 22);
    EXPECT_EQ(check_svgml_path(nullptr, ""), 22);
    EXPECT_EQ(check_svgml_path(nullptr, "#top"), 22);
    EXPECT_EQ(check_svgml_path(nullptr, "a.view"), 0);
    // One report for each of the three refused paths and none for "a.view".
    EXPECT_EQ(Reports("Invalid path").size(), 3u);
}

TEST_F(SvgmlLoad, FindByPathSkipsDocumentsLeftOutOfLookups) {
    Markup("/mnt/assets/find/a.view", "<svg id=\"main\"/>");
    Markup("/mnt/assets/find/b.view", "<svg id=\"main\"/>");
    PELUview* a = Load("/mnt/assets/find/a.view");
    PELUview* b = Load("/mnt/assets/find/b.view", 0, a);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // The bare name is looked up from b, which lies in the same folder as a. Asking twice shows
    // that a lookup does not change the outcome of the next.
    EXPECT_EQ(find_svgml_by_path(b, "a.view"), a);
    EXPECT_EQ(find_svgml_by_path(b, "a.view"), a);
    // This bit leaves a document out of lookups by path, though it stays loaded.
    a->flags_b |= 0x100;
    EXPECT_EQ(find_svgml_by_path(b, "a.view"), nullptr);
}

}  // namespace

namespace {

TEST_F(SvgmlLoad, OverlongNamesAreCutAndStillReported) {
    // a malformed tag longer than the parser's buffer
    Markup("/mnt/assets/long_bad.view", "<svg id=\"main\"><" + std::string(600, '#') + "></svg>");
    Load("/mnt/assets/long_bad.view");
    std::vector<tSvgmlReport> bad = Reports("Bad SVGML");
    ASSERT_EQ(bad.size(), 1u);
    // The message keeps a part of the tag, even though the tag did not fit.
    EXPECT_NE(bad[0].text.find("###"), std::string::npos);
    // a tag name of 600 letters is cut to 511 and looked up as such
    Markup("/mnt/assets/long_name.view", "<svg id=\"main\"><rect" + std::string(600, 'x') + "/></svg>");
    PELUview* v = Load("/mnt/assets/long_name.view");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Reports("Unknown element").size(), 1u);
    // The document ends where the root's own record ends, so the unknown element added nothing.
    EXPECT_EQ(v->end - v->start, pelu_rec_own(get_svgml_elem(v, v->start, 0)));
}

}  // namespace

namespace {

TEST_F(SvgmlLoad, AnimationsNeedATargetAndRestoreItsValue) {
    Markup("/mnt/assets/anim.view",
           "<svg id=\"main\"><rect id=\"r\" x=\"7\"><animate id=\"a\" attributeName=\"x\" to=\"5\" dur=\"1s\" "
           "final=\"restore\"/></rect><rect id=\"q\"><animate id=\"b\" dur=\"1s\"/></rect>"
           "<rect id=\"p\"><animate id=\"c\" attributeName=\"x\"><rect id=\"inside\"/></animate></rect></svg>");
    PELUview* v = Load("/mnt/assets/anim.view");
    ASSERT_NE(v, nullptr);
    const uint8_t* a = Rec(v, "a");
    ASSERT_NE(a, nullptr);
    // The animation stores its target as a byte offset into the parent's record.
    EXPECT_EQ(pelu_rd32(a + PELU_ANIM_FIELD), kTestRectX);  // the parent's x
    EXPECT_EQ(pelu_rd32(a + 96), 7u);                       // restore value
    // With no "from", the start is taken from the parent's current x, 7.
    EXPECT_EQ(pelu_rd32(a + 84), 7u);                       // and the start, which was not set
    // An animation without attributeName has no target and is dropped, with the one report checked
    // below.
    EXPECT_EQ(Find(v, "b"), PELUundefined);
    EXPECT_EQ(Reports("Undefined attribute 'attributeName'").size(), 1u);
    EXPECT_NE(Find(v, "c"), PELUundefined);
    // The rect inside c leads to a report that the animate was left open, but c itself stays in
    // the document.
    EXPECT_EQ(Reports("Unclosed element 'animate'").size(), 1u);
}

TEST_F(SvgmlLoad, CompletingALoadTurnsADoubleTildeIntoOne) {
    Markup("/mnt/assets/tilde.view", "<svg id=\"main\"><text id=\"t\">~~home</text></svg>");
    PELUview* v = Load("/mnt/assets/tilde.view");
    ASSERT_NE(v, nullptr);
    // A step of its own after the load, and it rewrites the text in place: "~~home" becomes
    // "~home" and the stored length drops to 5.
    ASSERT_EQ(complete_svgml_load(v), 0);
    const uint8_t* r = Rec(v, "t");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 106), pelu_rd16(r + 64)), "~home");
}

}  // namespace

namespace {

TEST_F(SvgmlLoad, ElementIdsAndTheirSpecialOffsets) {
    Markup("/mnt/assets/ids.view", "<svg id=\"main\"><rect id=\"r\"/><g/></svg>");
    PELUview* v = Load("/mnt/assets/ids.view");
    ASSERT_NE(v, nullptr);
    // Offsets that stand for no element have fixed names, and so does a null document. They can be
    // passed to a message without a check.
    EXPECT_STREQ(get_svgelem_id(v, PELUundefined), "UNDEFINED");
    EXPECT_STREQ(get_svgelem_id(v, 0xFFFFFFFFu), "SYSTEM");
    EXPECT_STREQ(get_svgelem_id(v, 0xFFFFFFFEu), "APPLICATION");
    EXPECT_STREQ(get_svgelem_id(nullptr, v->start), "NULL");
    EXPECT_STREQ(get_svgelem_id(v, Find(v, "r")), "r");
    // The g has no id to search for. As r has no children, the g starts right after r's own
    // record.
    PELUelementOffset g = Find(v, "r") + pelu_rec_own(get_svgml_elem(v, Find(v, "r"), 0));
    EXPECT_STREQ(get_svgelem_id(v, g), "");  // the g has no id
    // The end of the document is not an element. Unlike the g without an id, which gives an empty
    // string, this gives null, so the result must be checked before use.
    EXPECT_EQ(get_svgelem_id(v, v->end), nullptr);
    // The third argument is the kind the element must have, and 0 accepts any kind. A mismatch
    // gives null; 0x23415 is the kind of a rect.
    EXPECT_EQ(get_svgml_elem(v, Find(v, "r"), 0x2740C), nullptr);  // not a g
    EXPECT_NE(get_svgml_elem(v, Find(v, "r"), 0x23415), nullptr);
    // No element starts at offset 2, so null comes back instead of a pointer into the middle of a
    // record.
    EXPECT_EQ(get_svgml_elem(v, 2, 0), nullptr);
}

TEST_F(SvgmlLoad, RelativePathsWalkIntoNamedElements) {
    Markup(
        "/mnt/assets/rel.view",
        "<svg id=\"main\"><g id=\"list\"><g><rect id=\"item\"/></g></g><rect id=\"item\" x=\"1\"/><g id=\"\"/></svg>");
    PELUview* v = Load("/mnt/assets/rel.view");
    ASSERT_NE(v, nullptr);
    PELUelementOffset list = Find(v, "list");
    // The unnamed g between "list" and "item" does not have to appear in the path.
    PELUelementOffset nested = find_relative_svgml_elem(v, v->start, 0, 0, 0, "list/item");
    EXPECT_GT(nested, list);
    // Two elements are called "item". The one inside the list has no x, the other has x 1, which
    // tells them apart.
    EXPECT_EQ(pelu_rd32(get_svgml_elem(v, nested, 0) + kTestRectX), 0x80000000u);
    // named children step over "list", whose id is not the one sought
    PELUelementOffset own = find_relative_svgml_elem(v, v->start, 0, PELU_FIND_NAMED_CHILDREN, 0, "./#item");
    EXPECT_EQ(pelu_rd32(get_svgml_elem(v, own, 0) + kTestRectX), 1u);
    // "." is the element the search starts from.
    EXPECT_EQ(find_relative_svgml_elem(v, v->start, 0, 0, 0, "."), v->start);
    // A kind given to the search applies together with the id: both items are rects, so asking for
    // a g finds nothing.
    EXPECT_EQ(find_relative_svgml_elem(v, v->start, 0, 0, 0x2740C, "item"), PELUundefined);  // no g has that id
}

// The names of a view hold more than ids (classes, types, other words): a search
// finds only the element whose id is the whole segment.
TEST_F(SvgmlLoad, AnIdSearchFindsOnlyTheElementWhoseIdIsTheSegment) {
    Markup("/mnt/assets/ids.view",
           "<svg id=\"main\"><rect id=\"a\" class=\"item\" x=\"1\"/><g id=\"list\"><rect id=\"item\" x=\"2\"/>"
           "</g><rect id=\"items\" x=\"3\"/><rect x=\"4\"/></svg>");
    PELUview* v = Load("/mnt/assets/ids.view");
    ASSERT_NE(v, nullptr);
    // Each rect has its own x, so the x shows which element was found. The "item" case must skip
    // a, which has that word as its class. "ite" and "itemsx" are shorter and longer than existing
    // ids, and "a/item" fails because a has no children.
    const struct {
        const char* path;
        uint32_t x;  // 0: nothing found
    } cases[] = {
        {"item", 2}, {"#items", 3}, {"list/item", 2}, {"a", 1},
        {"ite", 0},  {"itemsx", 0}, {"nowhere", 0},   {"a/item", 0},
    };
    for (const auto& c : cases) {
        // Starting at 0 with this flag searches the whole document.
        PELUelementOffset found = find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, c.path);
        if (c.x == 0) {
            EXPECT_EQ(found, PELUundefined) << c.path;
        } else {
            ASSERT_NE(found, PELUundefined) << c.path;
            EXPECT_EQ(pelu_rd32(get_svgml_elem(v, found, 0) + kTestRectX), c.x) << c.path;
        }
    }
    // A name made after the load is an id only once an element carries it.
    ASSERT_NE(create_svgml_name(v, "later"), 0u);
    EXPECT_EQ(find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, "later"), PELUundefined);
    EXPECT_TRUE(svgml_reports().empty()) << svgml_reports()[0].text;
}

TEST_F(SvgmlLoad, AReadOnlyDocumentKeepsItsRootSize) {
    Markup("/mnt/assets/ro/sized.defs", "<svg id=\"panel\" width=\"50%\"/>");
    PELUview* defs = Load("/mnt/assets/ro/sized.defs");
    ASSERT_NE(defs, nullptr);
    EXPECT_EQ(Reports("Read-only svgml must not contain width or height").size(), 1u);
    // The width stays a percentage, 50 in the upper 16 bits. In a writable view it would have
    // become 168 pixels, as in the test with half the width.
    EXPECT_EQ(U32(defs, "panel", kTestRootWidth), 50u << 16);  // not rewritten
}

}  // namespace

namespace {

TEST_F(SvgmlLoad, OpenedDocumentsGoToTheBottomOrDirectlyBelowTheirOpener) {
    Markup("/mnt/assets/list/a.view", "<svg id=\"main\"/>");
    PELUview* a = Load("/mnt/assets/list/a.view");
    // The same file is loaded three times and gives three separate documents.
    PELUview* b = Load("/mnt/assets/list/a.view", 0, a);
    // 0x100000 asks for the place directly below the opener; b, loaded without it, goes to the
    // bottom.
    PELUview* c = Load("/mnt/assets/list/a.view", 0x100000, a);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // bottom to top: b, c, a
    EXPECT_EQ(b->previous, nullptr);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->previous, c);
    // Puts a directly below b. That was the bottom, so a becomes the new bottom and c, which had a
    // above it, the new top.
    EXPECT_EQ(move_svgml(a, b), 0);  // a, b, c
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(move_svgml(nullptr, b), 22);
}

}  // namespace

namespace {

// A composite widget class "Card" with 24 bytes of its own data and no base.
const char* CardClass(PELUview* view, uint32_t type, int32_t* kind, void** handler, uint32_t* size, const char** base) {
    *handler = nullptr;
    *base = nullptr;
    // type is a name of this view, so it is turned into its string through the view before it is
    // compared.
    bool card = std::strcmp(get_svgml_name_string(view, type), "Card") == 0;
    *kind = card ? 2 : 1;
    *size = card ? 24 : 0;
    // Any other type is reported as "Plain", with kind 1 and no data of its own.
    return card ? "Card" : "Plain";
}

TEST_F(SvgmlLoad, ACompositeClassSizesItsInstanceData) {
    // Set before the load, because the class decides how large the record is made while the markup
    // is read.
    glueSetTypeHandleToTypeCallback(ctx_, CardClass);
    Markup(
        "/mnt/assets/card.view",
        "<svg id=\"main\"><canvas id=\"c\" type=\"Card\"/><canvas id=\"wrong\" type=\"Card\" data-size=\"16\"/></svg>");
    PELUview* v = Load("/mnt/assets/card.view");
    ASSERT_NE(v, nullptr);
    // 24 + 115 is 139, rounded down to 136, plus 4 is 140. The same sum gives 132 for the 16 bytes
    // of data-size in the earlier test.
    EXPECT_EQ(pelu_rec_own(Rec(v, "c")), 140u);  // 24 + 115, rounded down to 4, and the surface id word
    // Byte 104 holds the size of the instance data.
    EXPECT_EQ(pelu_rd16(Rec(v, "c") + 104), 24u);
    EXPECT_EQ(Reports("Invalid attribute 'data-size'").size(), 1u);
    // A class that sets its own size does not take data-size. The attribute is reported and
    // ignored, but the element stays, unlike the canvas with the invalid value 400.
    EXPECT_EQ(pelu_rd16(Rec(v, "wrong") + 104), 24u);
}

}  // namespace
