// Animations advanced at explicit times: values, final rules, repetitions with
// catch-up, events, the next time to run, and the interpolators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/pelu/libpelu/svgml/svgml_animation.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

// The int `value` of a "g" and the animation record fields the tests read.
constexpr uint32_t kGValue = 104;
constexpr uint32_t kAnimBegin = 24, kAnimIteration = 70, kAnimState = 73;

struct tEvent {
    uint32_t offset;
    uint32_t code;
    int64_t now;
};
std::vector<tEvent>& events() {
    static std::vector<tEvent> list;
    return list;
}
int32_t prv_record_event(PELUview*, uint32_t offset, uint32_t, int64_t now, uint32_t code, uint32_t, uint32_t,
                         uint32_t) {
    events().push_back({offset, code, now});
    return 0;
}

int64_t Rd64(const uint8_t* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

class SvgmlAnimation : public SvgmlLoadEnv {
  protected:
    void SetUp() override {
        SvgmlLoadEnv::SetUp();
        events().clear();
    }
    // A "g" whose value the animation's attributes animate, begun by the load at 0.
    PELUview* Animated(const std::string& animation, const std::string& start_value = "0") {
        const std::string path = "/mnt/assets/anim" + std::to_string(views_.size()) + ".view";
        Markup(path, "<svg id=\"main\"><g id=\"t\" value=\"" + start_value + "\"><animate id=\"a\" " + animation +
                         "/></g></svg>");
        PELUview* v = Load(path);
        EXPECT_NE(v, nullptr);
        if (v == nullptr) return nullptr;
        v->flags_b |= PELU_VIEW_B_ANIMATED;
        v->data->callback = prv_record_event;
        EXPECT_EQ(trigger_event_animations(v, v->start, 0, kPeluEventLoad, 0), 0);
        return v;
    }
    int64_t At(PELUview* v, int64_t now) { return animate_one_svgml(v, now, v->start, v->end); }
    int32_t Value(PELUview* v) { return static_cast<int32_t>(U32(v, "t", kGValue)); }
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> out;
        for (const tEvent& e : events()) {
            if (e.code != PELU_EVENT_ANIMATION_ITERATION) out.push_back(e.code);
        }
        return out;
    }
};

TEST_F(SvgmlAnimation, LinearValueAndTheFinalRules) {
    struct {
        const char* final_rule;
        int32_t after;
    } cases[] = {{"freeze", 100}, {"remove", 7}};
    for (const auto& c : cases) {
        PELUview* v = Animated(std::string("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"1000ms\" final=\"") +
                                   c.final_rule + "\"",
                               "7");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Value(v), 0) << c.final_rule;
        At(v, 500);
        EXPECT_EQ(Value(v), 50) << c.final_rule;
        At(v, 1000);
        EXPECT_EQ(Value(v), c.after) << c.final_rule;
        EXPECT_EQ(Rec(v, "a")[kAnimState], 4) << c.final_rule;
    }
}

TEST_F(SvgmlAnimation, ThreeRepetitionsDeliverThreeStartEndPairs) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"100ms\" repeatCount=\"3\"");
    ASSERT_NE(v, nullptr);
    for (int64_t t = 50; t <= 400; t += 50) At(v, t);
    const std::vector<uint32_t> expected = {42, 43, 42, 43, 42, 43};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(Rec(v, "a")[kAnimState], 4);
    for (const tEvent& e : events()) EXPECT_EQ(e.offset, Find(v, "a"));
}

TEST_F(SvgmlAnimation, APassAfterAPauseCatchesUpWholePeriods) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"100ms\" repeatCount=\"3\"");
    ASSERT_NE(v, nullptr);
    At(v, 250);
    EXPECT_EQ(Rd64(Rec(v, "a") + kAnimBegin), 200);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd16(Rec(v, "a") + kAnimIteration)), 2);
    EXPECT_EQ(Value(v), 50);
    At(v, 300);
    EXPECT_EQ(Rec(v, "a")[kAnimState], 4);
}

TEST_F(SvgmlAnimation, IndefiniteRepetitionNeverCountsItsIterations) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"100ms\" repeatCount=\"indefinite\"");
    ASSERT_NE(v, nullptr);
    for (int64_t t = 50; t <= 1000; t += 50) At(v, t);
    EXPECT_NE(Rec(v, "a")[kAnimState], 4);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd16(Rec(v, "a") + kAnimIteration)), 0);
    At(v, 1050);
    EXPECT_EQ(Value(v), 50);
}

TEST_F(SvgmlAnimation, AnIntTargetInterpolatesWithASixteenBitDifference) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"40000\" dur=\"1000ms\"");
    ASSERT_NE(v, nullptr);
    At(v, 500);
    EXPECT_EQ(Value(v), -25536 / 2);
}

TEST_F(SvgmlAnimation, ActiveAnimationsAskForTheNextFrameAndLateOnesForTheirBegin) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"1000ms\"");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(At(v, 10), 11);
    // The last step still asks for one more frame; then nothing is left.
    EXPECT_EQ(At(v, 1000), 1001);
    EXPECT_EQ(At(v, 1001), 0);
    PELUview* late = Animated("attributeName=\"value\" from=\"0\" to=\"100\" begin=\"2s\" dur=\"1s\"");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(At(late, 500), 2000);
    EXPECT_EQ(Value(late), 0);
    // An empty range gives what is stored.
    EXPECT_EQ(animate_one_svgml(late, 600, late->end, late->end), 2000);
}

TEST_F(SvgmlAnimation, ADocumentWithoutAnimationsIsLeftUntouched) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"1000ms\"");
    ASSERT_NE(v, nullptr);
    const std::vector<uint8_t> before = ElementBytes(v);
    v->flags_b &= ~PELU_VIEW_B_ANIMATED;
    EXPECT_EQ(At(v, 500), 0);
    EXPECT_EQ(ElementBytes(v), before);
}

TEST_F(SvgmlAnimation, ByTakesTheTargetsValueAtTheBegin) {
    PELUview* v = Animated("attributeName=\"value\" by=\"10\" dur=\"1000ms\" final=\"freeze\"", "30");
    ASSERT_NE(v, nullptr);
    At(v, 500);
    EXPECT_EQ(Value(v), 35);
    At(v, 1000);
    EXPECT_EQ(Value(v), 40);
}

TEST_F(SvgmlAnimation, InterpolatorsSettleTheEdgesAndWorkPerKind) {
    constexpr int64_t b = 1000;
    constexpr uint32_t d = 1000;
    // edges
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, d, static_cast<int32_t>(0x80000000u), 40, nullptr), 40);
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, d, 10, static_cast<int32_t>(0x80000000u), nullptr), 10);
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, 0, 10, 40, nullptr), 40);
    EXPECT_EQ(interpolate_svgml_i32(b - 1, b, d, 10, 40, nullptr), 10);
    EXPECT_EQ(interpolate_svgml_i32(b + 1000, b, d, 10, 40, nullptr), 40);
    // kinds, half way
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, d, 0, 0x20000, nullptr), 0x10000);
    EXPECT_EQ(interpolate_svgml_i32_short(b + 500, b, d, 0, 40000, nullptr), -12768);
    EXPECT_EQ(interpolate_svgml_i16(b + 500, b, d, -10, 10, nullptr), 0);
    EXPECT_EQ(interpolate_svgml_shortfixed(b + 500, b, d, 0x100, 0x200, nullptr), 0x180);
    EXPECT_EQ(interpolate_svgml_colour(b + 500, b, d, 0x000000FFu, 0x00FF0000u, nullptr), 0x007F007Fu);
    EXPECT_EQ(interpolate_svgml_length(b + 500, b, d, 10u | (20u << 16), 30u | (40u << 16), nullptr),
              20u | (30u << 16));
    EXPECT_EQ(interpolate_svgml_u8(b + 999, b, d, 1, 2), 1);
    EXPECT_EQ(interpolate_svgml_u8(b + 1000, b, d, 1, 2), 2);
}

}  // namespace
