// Document records and their name buffers.
#include "source/pelu/libpelu/svgml/svgml.h"

#include "source/pelu/libpelu/svgml/tests/svgml_test_doc.h"

namespace {

using SvgmlNames = SvgmlDoc;

TEST_F(SvgmlNames, NamesUpTo255CharactersAreTaken) {
    std::string longest(255, 'n');
    uint32_t id = create_svgml_name(view_, longest.c_str());
    EXPECT_NE(id, 0u);
    EXPECT_EQ(get_svgml_name_string(view_, id), longest);
    // Errors are printed to standard output. The capture starts only after the valid name, so the
    // text examined comes from the refused one.
    testing::internal::CaptureStdout();
    // One character too many is refused outright: the result is 0, and the name is not shortened
    // to fit.
    EXPECT_EQ(create_svgml_name(view_, std::string(256, 'n').c_str()), 0u);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PELU error = 22"), std::string::npos);
}

TEST_F(SvgmlNames, AKnownNameKeepsItsId) {
    // the first buffer opens with a 4-byte header and the entry "*"
    EXPECT_EQ(create_svgml_name(view_, "panel"), 7u);
    EXPECT_EQ(find_svgml_name(view_, "*"), 4u);
    // An id is the entry's byte position. An entry takes its text plus 2 bytes, so "panel" at 7
    // fills 7 bytes and the next entry begins at 14.
    EXPECT_EQ(create_svgml_name(view_, "button"), 14u);
    EXPECT_EQ(create_svgml_name(view_, "panel"), 7u);
    // Only the first 6 characters are taken, which spell the existing "button".
    EXPECT_EQ(create_svgml_name_n(view_, "buttons", 6), 14u);
    EXPECT_EQ(find_svgml_name(view_, "button"), 14u);
    // Lookup compares whole names, so a prefix is not found. The empty name has a result of its
    // own, distinct from not found.
    EXPECT_EQ(find_svgml_name(view_, "butto"), PELU_NAME_NONE);
    EXPECT_EQ(find_svgml_name(view_, ""), PELU_NAME_EMPTY);
    EXPECT_FALSE(is_valid_svgml_name(find_svgml_name(view_, "absent")));
    EXPECT_STREQ(get_svgml_name_string(view_, 8), "");  // not the start of an entry
    EXPECT_STREQ(get_svgml_name_string(view_, 0), "");
}

TEST_F(SvgmlNames, TheBufferGrowsInStepsAndStopsBelowItsLimit) {
    char text[16];
    uint32_t last = 0;
    std::string last_text;
    int made = 0;
    testing::internal::CaptureStdout();
    // The count is only an upper bound; the loop is expected to stop at the first refused name.
    for (int i = 0; i < 20000; i++) {
        std::snprintf(text, sizeof(text), "name%05d", i);
        uint32_t id = create_svgml_name(view_, text);
        if (id == 0) break;
        last = id;
        last_text = text;
        made++;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PELU error = 12"), std::string::npos);
    EXPECT_LT(last, PELU_NAME_MAX_BYTES);
    // The 7 is the 4-byte header plus the 3 bytes of "*". This gives 65272 / 11 = 5933 names, with
    // the remainder too small for another entry.
    EXPECT_EQ(made, (65280 - 7 - 1) / 11);  // 11-byte entries after header and "*"
    tPeluNameStats stats;
    ASSERT_EQ(get_svgml_name_stats(view_, &stats), 0);
    EXPECT_EQ(stats.ram_capacity, 65280u);
    // The extra one is the "*" entry that every new buffer here starts with.
    EXPECT_EQ(stats.ram_names, static_cast<uint32_t>(made) + 1);
    EXPECT_EQ(compact_svgml_names(view_), 0);
    ASSERT_EQ(get_svgml_name_stats(view_, &stats), 0);
    // Compacting cuts the capacity down to the bytes in use. Ids given out before stay valid, as
    // the lookup below shows.
    EXPECT_EQ(stats.ram_capacity, stats.ram_used);
    EXPECT_EQ(get_svgml_name_string(view_, last), last_text);
}

TEST_F(SvgmlNames, AMappedDocumentTakesNoNewNamesUnlessParsed) {
    view_->flags_b |= PELU_VIEW_B_READ_ONLY;
    EXPECT_EQ(create_svgml_name(view_, "late"), 0u);
    // The read-only flag stays set; the parsing flag overrides it for new names.
    view_->flags_b |= PELU_VIEW_B_PARSING;
    EXPECT_NE(create_svgml_name(view_, "late"), 0u);
}

using SvgmlDocuments = SvgmlDoc;

TEST_F(SvgmlDocuments, ANewDocumentIsEmptyAndTheFirstViewOfItsContext) {
    EXPECT_EQ(glueGetSvgmlContext(ctx_), view_);
    // Equal start and end mean that there are no records yet; offsets begin at 4, not at 0.
    EXPECT_EQ(view_->start, 4u);
    EXPECT_EQ(view_->end, 4u);
    EXPECT_EQ(view_->cursor, nullptr);
    EXPECT_STREQ(view_->data->name, "test.view");
    EXPECT_EQ(view_->data->viewport_width, 336u);
    EXPECT_EQ(view_->data->target_width, PELUundefined);
    EXPECT_EQ(view_->data->first_style, PELUundefined);
    EXPECT_NE(view_->handles, nullptr);
    PELUview* second = other(false);
    // Creating another document does not displace the first view of the context.
    EXPECT_EQ(glueGetSvgmlContext(ctx_), view_);
    EXPECT_EQ(second->handles, view_->handles);  // one handle context per glue context
    EXPECT_EQ(second->flags_b & PELU_VIEW_B_EDITABLE, 0u);
}

TEST_F(SvgmlDocuments, NamesAreCutAt255Characters) {
    std::string name(300, 'p');
    PELUview* v = create_svgml(ctx_, name.c_str(), 1, 1, 0, 0, 0, 0, nullptr);
    // Handing the view to the fixture's list gets it deleted in TearDown.
    extra_.push_back(v);
    EXPECT_EQ(std::string(v->data->name), name.substr(0, 255));
}

TEST_F(SvgmlDocuments, DeletingUnlinksTheViewAndMovesTheFirstView) {
    PELUview* above = other();
    PELUview* opened = other();
    // The views are linked by hand here, as creating them does not stack them for this test.
    view_->next = above;
    above->previous = view_;
    above->next = opened;
    opened->previous = above;
    opened->opener = above;
    // The test deletes these views itself, so they must leave the list or TearDown would delete
    // them again.
    extra_.clear();
    delete_svgml(view_);
    EXPECT_EQ(glueGetSvgmlContext(ctx_), above);
    EXPECT_EQ(above->previous, nullptr);
    delete_svgml(above);
    // The opener is reset on deletion, so the opened view keeps no pointer to a freed one.
    EXPECT_EQ(opened->opener, nullptr);
    EXPECT_EQ(opened->previous, nullptr);
    EXPECT_EQ(glueGetSvgmlContext(ctx_), opened);
    view_ = opened;  // the fixture deletes it
}

TEST_F(SvgmlDocuments, TheMemoryReportCountsBlocks) {
    PELUelementHandle root = add(PELU_KIND_SVG);
    (void)root;
    uint32_t fixed, names, records, data;
    ASSERT_EQ(get_svgml_memory_usage(view_, &fixed, &names, &records, &data), 0);
    EXPECT_EQ(fixed, 580u);
    EXPECT_EQ(records, 48u);
    // A single element already gives this figure, far more than its record needs, because whole
    // blocks are counted.
    EXPECT_EQ(data, 20000u);
    EXPECT_EQ(print_svgml_memory_usage(view_), 0);
}

}  // namespace
