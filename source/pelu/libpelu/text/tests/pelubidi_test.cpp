// The bidirectional ordering of one paragraph: paragraph level, reordering of
// right-to-left runs, numbers, overrides, mirroring and the limits.
#include "source/pelu/libpelu/text/pelubidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "tests/support/qx_test_syslog.h"

namespace {

// Runs pelubidi on short paragraphs and compares the text in visual order, the paragraph level and
// the purely left-to-right flag with expected values. The fixture creates a glue context for each
// test. Visual orders a copy of the string and reads it back through the order array, and it
// expects success. Tests of failing calls therefore call pelubidi directly with buffers of their
// own. The last test needs no context and looks characters up in the class and mirror tables.
class Bidi : public ::testing::Test {
protected:
    void SetUp() override { glue_ = glueCreateContext(&host_); }
    void TearDown() override { glueDeleteContext(glue_); }
    // The text in visual order (and the resolved paragraph level).
    std::u32string Visual(const std::u32string& logical, int32_t direction, int32_t* level = nullptr,
                          int32_t* ltr_out = nullptr) {
        // The ordering writes mirrored characters into its input, so it works on a copy. Filling
        // order with -1, which is no valid index, shows whether it was written.
        std::vector<uint32_t> text(logical.begin(), logical.end());
        std::vector<int32_t> order(text.size(), -1);
        int32_t ltr = -1;
        EXPECT_EQ(pelubidi(glue_, text.data(), order.data(), static_cast<int32_t>(text.size()), &direction, &ltr), 0);
        // The call has replaced the requested direction with the paragraph level.
        if (level != nullptr) *level = direction;
        if (ltr_out != nullptr) *ltr_out = ltr;
        if (ltr == 1) {
            for (int32_t o : order) EXPECT_EQ(o, -1) << "order left as it was";
            return std::u32string(text.begin(), text.end());
        }
        std::u32string out;
        // Mirroring has already changed text, so only positions remain to be applied. Alef ( bet )
        // becomes alef ) bet ( in the buffer, and order 3, 2, 1, 0 then reads ( bet ) alef.
        for (int32_t o : order) out += static_cast<char32_t>(text[o]);
        return out;
    }
    tQxGuiVimoCtx host_ = {};
    PELUglueContext* glue_ = nullptr;
};

// Hebrew letters alef, bet, gimel.
constexpr char32_t A = U'\u05D0', B = U'\u05D1', G = U'\u05D2';

// The level is independent of the reordering: the Hebrew word forced to left-to-right is reversed
// and still reports 0. In the number case order is 5, 4, 2, 3, 1, 0, so only the digits at 2 and 3
// keep rising.
TEST_F(Bidi, VisualOrderOfMixedText) {
    struct {
        std::u32string logical;
        int32_t direction;
        std::u32string visual;
        int32_t level;
    } cases[] = {
        {U"abc", PELU_BIDI_AUTO, U"abc", 0},
        {std::u32string{A, B, G}, PELU_BIDI_LTR, std::u32string{G, B, A}, 0},
        {std::u32string{U'a', U'b', U'c', U' ', A, B, G}, PELU_BIDI_AUTO,
         std::u32string{U'a', U'b', U'c', U' ', G, B, A}, 0},
        {std::u32string{A, B, U' ', U'a', U'b'}, PELU_BIDI_AUTO, std::u32string{U'a', U'b', U' ', B, A}, 1},
        // Numbers keep their order inside right-to-left text.
        {std::u32string{A, U' ', U'1', U'2', U' ', B}, PELU_BIDI_AUTO, std::u32string{B, U' ', U'1', U'2', U' ', A}, 1},
        // A right-to-left override turns Latin letters around.
        {std::u32string{U'\u202E', U'a', U'b', U'c', U'\u202C'}, PELU_BIDI_LTR,
         U"\u202E"
         U"cba"
         U"\u202C",
         0},
        // Brackets in right-to-left text are mirrored.
        {std::u32string{A, U'(', B, U')'}, PELU_BIDI_AUTO, std::u32string{U'(', B, U')', A}, 1},
    };
    for (const auto& c : cases) {
        int32_t level = -1;
        EXPECT_EQ(Visual(c.logical, c.direction, &level), c.visual);
        EXPECT_EQ(level, c.level);
    }
}

// Digits and spaces alone don't force a reordering at level 0, but the same Latin letters at level
// 1 do.
TEST_F(Bidi, PurelyLeftToRightLeavesTheOrder) {
    int32_t ltr = -1;
    Visual(U"abc 123", PELU_BIDI_AUTO, nullptr, &ltr);
    EXPECT_EQ(ltr, 1);
    Visual(U"abc", PELU_BIDI_RTL, nullptr, &ltr);
    EXPECT_EQ(ltr, 0) << "an odd paragraph level needs the order";
}

TEST_F(Bidi, ElevenEmbeddingsOverflowTheStack) {
    std::vector<uint32_t> text(10, 0x202B);
    text.push_back('a');
    std::vector<int32_t> order(12);
    int32_t direction = PELU_BIDI_AUTO, ltr = 0;
    EXPECT_EQ(pelubidi(glue_, text.data(), order.data(), 11, &direction, &ltr), 0) << "ten fit";
    text.assign(11, 0x202B);
    text.push_back('a');
    // The first call overwrote direction with the level it found, so automatic has to be requested
    // again.
    direction = PELU_BIDI_AUTO;
    EXPECT_EQ(pelubidi(glue_, text.data(), order.data(), 12, &direction, &ltr), PELU_ERR_OVERFLOW);
}

// Too many open brackets are logged, not returned as an error: Visual still expects 0. The limit
// is PELU_BIDI_BRACKETS, so 15 must stay quiet and 16 must not. The leading alef keeps the text
// from being purely left to right.
TEST_F(Bidi, SixteenOpenBracketsAreTooComplex) {
    std::u32string text{A};
    text += std::u32string(16, U'(');
    text += U"b";
    const auto lines = QxTestSyslog_During([&] { Visual(text, PELU_BIDI_AUTO); });
    bool logged = false;
    for (const std::string& l : lines) logged = logged || l.find("Too complex paired brackets") != std::string::npos;
    EXPECT_TRUE(logged);
    text = std::u32string{A} + std::u32string(15, U'(') + U"b";
    const auto quiet = QxTestSyslog_During([&] { Visual(text, PELU_BIDI_AUTO); });
    for (const std::string& l : quiet) EXPECT_EQ(l.find("Too complex"), std::string::npos) << l;
}

TEST_F(Bidi, BadArguments) {
    uint32_t text[1] = {'a'};
    int32_t order[1];
    int32_t direction = 3, ltr = 0;
    EXPECT_EQ(pelubidi(glue_, text, order, 1, &direction, &ltr), PELU_ERR_INVALID);
    // A valid direction again, so that the next two results depend on the zero count and the null
    // text.
    direction = 0;
    EXPECT_EQ(pelubidi(glue_, text, order, 0, &direction, &ltr), 0);
    EXPECT_EQ(pelubidi(glue_, nullptr, order, 1, &direction, &ltr), PELU_ERR_INVALID);
}

TEST(BidiTables, ClassesAndMirrors) {
    EXPECT_EQ(pelubidi_class('a'), kpelu_bidi_L);
    EXPECT_EQ(pelubidi_class(0x05D0), kpelu_bidi_R);
    EXPECT_EQ(pelubidi_class(0x0627), kpelu_bidi_AL);
    EXPECT_EQ(pelubidi_class('5'), kpelu_bidi_EN);
    EXPECT_EQ(pelubidi_class(0x0661), kpelu_bidi_AN);
    EXPECT_EQ(pelubidi_class(' '), kpelu_bidi_WS);
    EXPECT_EQ(pelubidi_class(0x202B), kpelu_bidi_RLE);
    EXPECT_EQ(pelubidi_class(0x4E00), kpelu_bidi_L);
    EXPECT_EQ(pelubidi_mirror('('), static_cast<uint32_t>(')'));
    EXPECT_EQ(pelubidi_mirror(0xFF62), 0xFF63u);
    // A character without a mirror comes back unchanged.
    EXPECT_EQ(pelubidi_mirror('a'), static_cast<uint32_t>('a'));
}

}  // namespace
