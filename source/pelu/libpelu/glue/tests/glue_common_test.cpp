// The library side of the glue: slots, option bits, size conversion, clocks and
// the disabled widget list.
#include "source/pelu/libpelu/glue/glue_common.h"

#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

namespace {

class GlueCommon : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override { glueDeleteContext(ctx_); }

    tQxGuiVimoCtx host_ = {};
    PELUglueContext* ctx_ = nullptr;
};

TEST_F(GlueCommon, SlotsKeepWhatWasStored) {
    int a = 0;
    int b = 0;
    EXPECT_EQ(glueSetEventContext(ctx_, &a), 0);
    EXPECT_EQ(glueSetHandleContext(ctx_, &b), 0);
    EXPECT_EQ(glueSetApplicationDefinition(ctx_, &b), 0);
    EXPECT_EQ(glueGetEventContext(ctx_), &a);
    EXPECT_EQ(glueGetHandleContext(ctx_), &b);
    EXPECT_EQ(glueGetApplicationDefinition(ctx_), &b);
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    EXPECT_EQ(ctx_->event, &a) << "the slot is the context's own field";
}

TEST_F(GlueCommon, SmallValuesAreStoredAtTheirWidth) {
    glueSetValue(ctx_, 1, 0x12345);
    glueSetValue(ctx_, 4, 7);
    glueSetValue(ctx_, 5, 0x1FF);
    glueSetValue(ctx_, 8, 0x10008);
    glueSetValue(ctx_, 12, 0x12345678);
    EXPECT_EQ(ctx_->values1to4[0], 0x2345);
    EXPECT_EQ(ctx_->values1to4[3], 7);
    EXPECT_EQ(ctx_->value5, 0xFF);
    EXPECT_EQ(ctx_->value8, 8);
    EXPECT_EQ(ctx_->value12, 0x12345678u);
}

TEST_F(GlueCommon, FlagsGiveThePreviousBit) {
    EXPECT_EQ(glueSetFlag(ctx_, 12, 1), 0);
    EXPECT_EQ(glueSetFlag(ctx_, 12, 1), 1);
    EXPECT_EQ(glueGetFlag(ctx_, 12), 1);
    EXPECT_EQ(ctx_->options, 1u << 12);
    EXPECT_EQ(glueSetFlag(ctx_, 12, 0), 1);
    EXPECT_EQ(glueGetFlag(ctx_, 12), 0);
    EXPECT_EQ(glueGetFlag(nullptr, 12), 0);
}

TEST_F(GlueCommon, SizesConvertWithTheScaleAndRoundHalfUp) {
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(glueConvertCanvasSizeToWindowSize(ctx_, 336, 100, &w, &h), 0);
    EXPECT_EQ(w, 336) << "an unset scale counts as 1";
    EXPECT_FLOAT_EQ(ctx_->window_scale, 1.0f);
    ctx_->window_scale = 1.5f;
    glueConvertCanvasSizeToWindowSize(ctx_, 3, 5, &w, &h);
    EXPECT_EQ(w, 5);  // 4.5 rounds up
    EXPECT_EQ(h, 8);  // 7.5
    glueConvertWindowSizeToCanvasSize(ctx_, 5, 8, &w, &h);
    EXPECT_EQ(w, 3);  // 3.33
    EXPECT_EQ(h, 5);  // 5.33
}

TEST_F(GlueCommon, TimeOffsetMovesTheLibraryClock) {
    int64_t wall = glueGetTime(PELU_GLUE_WALL_CLOCK);
    EXPECT_GT(wall, 1600000000000);
    const int64_t target = 4102444800000;  // 2100-01-01
    ASSERT_EQ(glueSetTime(ctx_, target), 0);
    int64_t now = glueGetTime(ctx_);
    EXPECT_GE(now, target);
    EXPECT_LT(now, target + 60000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueSetTime(PELU_GLUE_WALL_CLOCK, target), 22);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[glueSetTime:"), std::string::npos);
}

TEST_F(GlueCommon, DisabledWidgetsMustBeStrictlyAscending) {
    const char* sorted[] = {"a", "b", "c"};
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, sorted, 3), 0);
    uint32_t count = 0;
    const char* const* list = glueGetDisabledWidgets(ctx_, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_NE(list, sorted) << "the pointer array is copied";
    EXPECT_EQ(list[1], sorted[1]) << "the strings are not";
    const char* unsorted[] = {"a", "c", "b"};
    const char* repeated[] = {"a", "a"};
    for (const char* const* names : {unsorted, repeated}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(glueSetDisabledWidgets(ctx_, names, names == unsorted ? 3 : 2), 22);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("[glueSetDisabledWidgets:"), std::string::npos);
        EXPECT_EQ(glueGetDisabledWidgets(ctx_, &count), nullptr) << "the old list is gone too";
        EXPECT_EQ(count, 0u);
    }
    ASSERT_EQ(glueSetDisabledWidgets(ctx_, sorted, 3), 0);
    EXPECT_EQ(glueSetDisabledWidgets(ctx_, nullptr, 3), 0);
    EXPECT_EQ(glueGetDisabledWidgets(ctx_, &count), nullptr);
}

TEST(GlueCommonClock, EpochSecondsAreTheHostTime) {
    int64_t seconds = 0;
    EXPECT_EQ(glueGetEpochSeconds(&seconds), 0);
    EXPECT_GT(seconds, 1600000000);
}

}  // namespace
