// Media queries on the 336 x 336 test canvas: the evaluator's results and the
// reports of the forms it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_media.h"
#include "source/pelu/libpelu/svgml/tests/svgml_attr_test.h"

namespace {

// The canvas supplies the width and height that queries read. It is created in the context the
// base class sets up, so it is deleted before the base class tears that down.
class SvgmlMedia : public SvgmlAttrDoc {
protected:
    void SetUp() override {
        SvgmlAttrDoc::SetUp();
        canvas_ = create_canvas(ctx_, 336, 336, 336, 0, 0);
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override {
        if (canvas_ != nullptr) delete_canvas(canvas_);
        SvgmlAttrDoc::TearDown();
    }
    PELUcanvas* canvas_ = nullptr;
    // Passes the length without the terminating NUL, so the evaluator works from an explicit
    // length; the other way to end a query has its own test.
    int32_t eval(const char* query) {
        return evaluate_media_query(view_, 0, query, static_cast<uint32_t>(std::strlen(query)));
    }
};

// A refused query gives the same false as one that simply does not match, so the report is what
// tells the two apart.
struct tQueryCase {
    const char* query;
    int32_t result;
    const char* report;  // a report the query must give, "" for none at all
};

// With both sides at 336, "(200 < width < 300)" fails on its second half, and "(300 < width <=
// 336)" holds on both. A comma means "or": "screen, all" is true through its second part. Blank
// text counts as true, and a bare "(width)" is false without a report. "(width > 300) and (height
// > 300)" is refused although both comparisons hold, because the combination needs parentheses
// around it. "(min-width: 300)" is listed twice since it gives two reports and a row can name one.
const tQueryCase k_queries[] = {
    {"all", kPeluMediaTrue, ""},
    {"", kPeluMediaTrue, ""},
    {" \t\n", kPeluMediaTrue, ""},
    {"screen", kPeluMediaFalse, ""},
    {"not screen", kPeluMediaTrue, ""},
    {"not all", kPeluMediaFalse, ""},
    {"screen, all", kPeluMediaTrue, ""},
    {"all and (width > 400)", kPeluMediaFalse, ""},
    {"all and (height = 336)", kPeluMediaTrue, ""},
    {"(width > 300)", kPeluMediaTrue, ""},
    {"(width >= 336)", kPeluMediaTrue, ""},
    {"(336 = width)", kPeluMediaTrue, ""},
    {"(width == 336)", kPeluMediaTrue, ""},
    {"(width <= 335.99)", kPeluMediaFalse, ""},
    {"(width < 337)", kPeluMediaTrue, ""},
    {"(200 < width < 300)", kPeluMediaFalse, ""},
    {"(300 < width <= 336)", kPeluMediaTrue, ""},
    {"(width)", kPeluMediaFalse, ""},
    {"((width > 300) and (height < 400))", kPeluMediaTrue, ""},
    {"((width > 400) or (height > 300))", kPeluMediaTrue, ""},
    {"((width > 400) or (height > 400))", kPeluMediaFalse, ""},
    {"(not (width > 400))", kPeluMediaTrue, ""},
    {"(width > 400), (height = 336)", kPeluMediaTrue, ""},
    {"(width > 300) and (height > 300)", kPeluMediaFalse, "Unexpected token"},
    {"((width > 1) and (height > 1) or (width > 2))", kPeluMediaFalse,
     "Ambiguous comparison operators, use parentheses"},
    {"(width > 300px)", kPeluMediaFalse, "Invalid number"},
    {"(min-width: 300)", kPeluMediaFalse, "Unknown feature name"},
    {"(min-width: 300)", kPeluMediaFalse, "Invalid media feature"},
    {"(width != 336)", kPeluMediaFalse, "Invalid comparison operator"},
    {"(width =< 336)", kPeluMediaFalse, "Invalid comparison operator"},
    {"(1 < 2 < 3 < 4)", kPeluMediaFalse, "Invalid media feature"},
    {"(width >)", kPeluMediaFalse, "Invalid media feature"},
    {"not (width > 1)", kPeluMediaFalse, "Invalid media query"},
    {"all and screen", kPeluMediaFalse, "Invalid media query"},
    {"all, screen tv", kPeluMediaFalse, "Combine operator ',' missing"},
    {"(screen, all)", kPeluMediaFalse, "Invalid media attribute"},
    {"(())", kPeluMediaFalse, ""},
    {"(() ())", kPeluMediaFalse, "Invalid media condition"},
};

TEST_F(SvgmlMedia, QueriesOnTheTestCanvas) {
    for (const tQueryCase& c : k_queries) {
        // Reports add up across evaluations, so they are cleared for each query; otherwise one
        // refused form would fail the later rows that must give none.
        svgml_test_reports().clear();
        EXPECT_EQ(eval(c.query), c.result) << c.query;
        if (c.report[0] == '\0') {
            EXPECT_TRUE(svgml_test_reports().empty()) << c.query << ": " << all_reports();
        } else {
            EXPECT_TRUE(reported(c.report)) << c.query << ": " << all_reports();
        }
    }
}

// One refusal is reported at several levels, from the detail outwards: first the token, then the
// condition, and last the attribute that held the query.
TEST_F(SvgmlMedia, RefusedQueriesEndWithTheAttributeReport) {
    EXPECT_EQ(eval("(width > 300) and (height > 300)"), kPeluMediaFalse);
    ASSERT_GE(svgml_test_reports().size(), 3u) << all_reports();
    EXPECT_NE(svgml_test_reports().front().find("Unexpected token"), std::string::npos) << all_reports();
    EXPECT_TRUE(reported("Invalid media condition"));
    EXPECT_NE(svgml_test_reports().back().find("Invalid media attribute"), std::string::npos) << all_reports();
    // the first query of the text has no missing comma
    EXPECT_FALSE(reported("Combine operator"));
}

// The special length makes the evaluator find the end of the text itself. The two queries differ
// in their limit alone, so the result shows that the text was read.
TEST_F(SvgmlMedia, QueryUpToTheNul) {
    EXPECT_EQ(evaluate_media_query(view_, 0, "(width > 300)", kPeluMediaToNul), kPeluMediaTrue);
    EXPECT_EQ(evaluate_media_query(view_, 0, "(width > 400)", kPeluMediaToNul), kPeluMediaFalse);
}

// Signs may be repeated and each minus flips the result: "--5" is 5 and "+-2.25" is -2.25. Digits
// may be missing on either side of the point, and a lone "-" counts as 0. The feature names give
// the canvas size.
TEST_F(SvgmlMedia, NumbersAndFeatureNames) {
    struct {
        const char* text;
        float value;
    } numbers[] = {{"-.5", -0.5f}, {"--5", 5.0f},     {"+-2.25", -2.25f}, {"7.", 7.0f},
                   {"-", 0.0f},    {"width", 336.0f}, {"height", 336.0f}};
    for (const auto& n : numbers) {
        EXPECT_FLOAT_EQ(get_feature_value(view_, 0, n.text, static_cast<uint32_t>(std::strlen(n.text))), n.value)
            << n.text;
    }
    // Checked before the refused texts below, which add reports of their own.
    EXPECT_TRUE(svgml_test_reports().empty()) << all_reports();
    // NaN marks a value that could not be read, as 0 is a valid number. The whole text has to
    // match: "widths" is not taken as "width", nor "-3x" as -3.
    EXPECT_TRUE(std::isnan(get_feature_value(view_, 0, "widths", 6)));
    EXPECT_TRUE(reported("Unknown feature name"));
    EXPECT_TRUE(std::isnan(get_feature_value(view_, 0, "-3x", 3)));
    EXPECT_TRUE(reported("Invalid number"));
}

TEST_F(SvgmlMedia, WithoutCanvasFeaturesCannotBeRead) {
    // Takes the canvas away from the context but not from canvas_, so TearDown still deletes it.
    glueSetCanvasContext(ctx_, nullptr);
    EXPECT_TRUE(std::isnan(get_feature_value(view_, 0, "width", 5)));
    EXPECT_TRUE(std::isnan(get_feature_value(nullptr, 0, "width", 5)));
    // A comparison that needs the width comes out false, while "all" reads no feature and stays
    // true.
    EXPECT_EQ(eval("(width > 1)"), kPeluMediaFalse);
    EXPECT_EQ(eval("all"), kPeluMediaTrue);
}

// The tokenizer works on plain text, without a view or canvas. Keywords count as whole words:
// "nothing" and "ore" are types, though they begin with "not" and "or", and "and(" ends at the
// parenthesis. A parenthesised token is returned without its outer pair, as a condition if it
// holds further parentheses and as a feature if not. A missing closing parenthesis is accepted,
// and the token then runs to the end of the text.
TEST(SvgmlMediaTokens, Kinds) {
    struct {
        const char* text;
        int32_t kind;
        const char* token;
    } cases[] = {
        {"  not screen", kPeluMediaTokenNot, "not"},
        {"nothing", kPeluMediaTokenType, "nothing"},
        {"and(", kPeluMediaTokenAnd, "and"},
        {"or ", kPeluMediaTokenOr, "or"},
        {"ore", kPeluMediaTokenType, "ore"},
        {", all", kPeluMediaTokenComma, ","},
        {"(width > 1) x", kPeluMediaTokenFeature, "width > 1"},
        {"((a) or (b))", kPeluMediaTokenCondition, "(a) or (b)"},
        {"(width > 1", kPeluMediaTokenFeature, "width > 1"},
        {"min-width:3_a.b", kPeluMediaTokenType, "min-width:3_a.b"},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a call that leaves the kind unset does not pass for a match.
        int32_t kind = -1;
        uint32_t start = 0;
        uint32_t length = 0;
        EXPECT_EQ(next_media_token(c.text, static_cast<uint32_t>(std::strlen(c.text)), &kind, &start, &length), 1);
        EXPECT_EQ(kind, c.kind) << c.text;
        // The start is an offset into the text passed in, past any leading spaces or opening
        // parenthesis.
        EXPECT_EQ(std::string(c.text + start, length), c.token) << c.text;
    }
    int32_t kind = -1;
    // A space and two bytes that belong to no token leave nothing to return: the result is 0 and
    // the kind is the end. The start and length pointers may be null here.
    EXPECT_EQ(next_media_token(" \x01\xff", 3, &kind, nullptr, nullptr), 0);
    EXPECT_EQ(kind, kPeluMediaTokenEnd);
}

}  // namespace
