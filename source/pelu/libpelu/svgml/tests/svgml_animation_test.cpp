// Animations advanced at explicit times: values, final rules, repetitions with
// catch-up, events, the next time to run, and the interpolators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "source/pelu/libpelu/svgml/svgml_animation.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

// The int `value` of a "g" and the animation record fields the tests read.
constexpr uint32_t kGValue = 104;
// Byte offsets into an animation record. The begin is read as 64 bits, the iteration as a signed
// 16-bit number and the state as one byte; the tests take state 4 to mean that the animation has
// ended.
constexpr uint32_t kAnimBegin = 24, kAnimIteration = 70, kAnimState = 73;

struct tEvent {
    uint32_t offset;
    uint32_t code;
    int64_t now;
};
// The callback is a plain function with no way to reach the fixture, so events go into one list
// that lives as long as the process. SetUp has to empty it, or a test would see the events of the
// test before.
std::vector<tEvent>& events() {
    static std::vector<tEvent> list;
    return list;
}
// Keeps the element offset, the code and the time in order of delivery, and returns 0 each time.
int32_t prv_record_event(PELUview*, uint32_t offset, uint32_t, int64_t now, uint32_t code, uint32_t, uint32_t,
                         uint32_t) {
    events().push_back({offset, code, now});
    return 0;
}

// Copies the bytes because p may point anywhere in a record, and reading an int64_t through an
// unaligned pointer is undefined.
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
        // The view count makes the path differ between loads, so a test or loop that loads several
        // documents does not write its markup over an earlier one.
        const std::string path = "/mnt/assets/anim" + std::to_string(views_.size()) + ".view";
        Markup(path, "<svg id=\"main\"><g id=\"t\" value=\"" + start_value + "\"><animate id=\"a\" " + animation +
                         "/></g></svg>");
        PELUview* v = Load(path);
        // ASSERT_NE needs a function that returns void, so a failed load is recorded here and
        // handed on as nullptr; callers assert on the result before using it.
        EXPECT_NE(v, nullptr);
        if (v == nullptr) return nullptr;
        // The flag and the callback must be in place before the load event is triggered: a pass
        // over a view without the flag does nothing and returns 0, and events sent before the
        // callback is set would not be recorded.
        v->flags_b |= PELU_VIEW_B_ANIMATED;
        v->data->callback = prv_record_event;
        EXPECT_EQ(trigger_event_animations(v, v->start, 0, kPeluEventLoad, 0), 0);
        return v;
    }
    // Runs one pass over the whole document as if the clock stood at now. The result is the time
    // at which the next pass is wanted, or 0 when nothing is left to run.
    int64_t At(PELUview* v, int64_t now) { return animate_one_svgml(v, now, v->start, v->end); }
    // Looks the target up by id on each call and reads the stored word as signed, which the
    // negative result of the 16-bit test below needs.
    int32_t Value(PELUview* v) { return static_cast<int32_t>(U32(v, "t", kGValue)); }
    // Leaves iteration events out, so that the sequence compared is just the starts and ends.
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
        PELUview* v = Animated(
            std::string("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"1000ms\" final=\"") + c.final_rule + "\"",
            "7");
        ASSERT_NE(v, nullptr);
        // No pass has run yet, but the markup's 7 is already gone: beginning the animation at the
        // load event writes the from value.
        EXPECT_EQ(Value(v), 0) << c.final_rule;
        At(v, 500);
        EXPECT_EQ(Value(v), 50) << c.final_rule;
        // The pass falls exactly on the end, 0 + 1000. With freeze the to value 100 stays; with
        // remove the value from before the animation, 7, comes back.
        At(v, 1000);
        EXPECT_EQ(Value(v), c.after) << c.final_rule;
        // The final rule decides the value left behind, not the state: both cases end in 4.
        EXPECT_EQ(Rec(v, "a")[kAnimState], 4) << c.final_rule;
    }
}

// An "audio" element plays its pattern for its interval: the end of an interval
// of some length stops the vibration, as each repetition starts it again.
TEST_F(SvgmlAnimation, AnAudioIntervalsEndStopsTheVibration) {
    struct {
        const char* timing;
        int64_t during, after;
        bool on_after;
    } cases[] = {
        {"dur=\"500ms\"", 250, 500, false},
        {"dur=\"500ms\"", 250, 700, false},  // a late pass
        {"dur=\"0ms\"", 0, 100, true},       // no length: the pattern plays out on its own
    };
    for (const auto& c : cases) {
        const std::string path = "/mnt/assets/audio" + std::to_string(views_.size()) + ".view";
        Markup(path, std::string("<svg id=\"main\"><audio id=\"a\" href=\"vibe-alert\" ") + c.timing + "/></svg>");
        // Loaded without Animated(), since that helper wraps its animation in a "g" with a value
        // and an audio element has no such target.
        PELUview* v = Load(path);
        ASSERT_NE(v, nullptr);
        v->flags_b |= PELU_VIEW_B_ANIMATED;
        v->data->callback = prv_record_event;
        // Has to come before the trigger, so that the play count covers this case alone and not
        // the previous one.
        Qxsys_Vibration_ResetRecord();
        ASSERT_EQ(trigger_event_animations(v, v->start, 0, kPeluEventLoad, 0), 0);
        At(v, c.during);
        EXPECT_EQ(Qxsys_Vibration_PlayCount(), 1u) << c.timing;
        EXPECT_EQ(Qxsys_Vibration_LastPattern(), 3u) << c.timing;
        EXPECT_TRUE(Qxsys_Vibration_IsOn()) << c.timing << " at " << c.during;
        // At 500 the pass meets the end exactly; at 700 it comes 200 ms late and must still stop
        // the vibration. With a length of 0 there is no interval end to act on, so it is still on
        // at 100.
        At(v, c.after);
        EXPECT_EQ(Qxsys_Vibration_IsOn(), c.on_after) << c.timing << " at " << c.after;
        // The later pass must not start the pattern a second time.
        EXPECT_EQ(Qxsys_Vibration_PlayCount(), 1u) << c.timing;
    }
}

TEST_F(SvgmlAnimation, ThreeRepetitionsDeliverThreeStartEndPairs) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"100ms\" repeatCount=\"3\"");
    ASSERT_NE(v, nullptr);
    // The three periods end at 100, 200 and 300. The passes at 350 and 400 show that nothing more
    // is delivered afterwards.
    for (int64_t t = 50; t <= 400; t += 50) At(v, t);
    // Each repetition gives 42 at its start and 43 at its end.
    const std::vector<uint32_t> expected = {42, 43, 42, 43, 42, 43};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(Rec(v, "a")[kAnimState], 4);
    // Events carry the offset of the animation element itself, not that of the "g" it animates.
    for (const tEvent& e : events()) EXPECT_EQ(e.offset, Find(v, "a"));
}

TEST_F(SvgmlAnimation, APassAfterAPauseCatchesUpWholePeriods) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"100ms\" repeatCount=\"3\"");
    ASSERT_NE(v, nullptr);
    // One pass jumps over two period ends. The begin moves on by two whole periods, from 0 to 200,
    // the iteration becomes 2, and the 50 ms left over put the value at 50 of 100.
    At(v, 250);
    EXPECT_EQ(Rd64(Rec(v, "a") + kAnimBegin), 200);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd16(Rec(v, "a") + kAnimIteration)), 2);
    EXPECT_EQ(Value(v), 50);
    // 300 is the end of the third period counted from the moved begin, 200 + 100, so the repeat
    // count is used up.
    At(v, 300);
    EXPECT_EQ(Rec(v, "a")[kAnimState], 4);
}

TEST_F(SvgmlAnimation, IndefiniteRepetitionNeverCountsItsIterations) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"100ms\" repeatCount=\"indefinite\"");
    ASSERT_NE(v, nullptr);
    // Twenty passes cross ten periods; a counted repetition would have advanced its iteration on
    // the way.
    for (int64_t t = 50; t <= 1000; t += 50) At(v, t);
    EXPECT_NE(Rec(v, "a")[kAnimState], 4);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd16(Rec(v, "a") + kAnimIteration)), 0);
    // Half way through the period that began at 1000, so the begin still moves on although the
    // iteration stays 0.
    At(v, 1050);
    EXPECT_EQ(Value(v), 50);
}

TEST_F(SvgmlAnimation, AnIntTargetInterpolatesWithASixteenBitDifference) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"40000\" dur=\"1000ms\"");
    ASSERT_NE(v, nullptr);
    // The difference 40000 does not fit a signed 16-bit number and wraps to 40000 - 65536 =
    // -25536. Half of that is added to the from value 0, giving -12768 and not 20000.
    At(v, 500);
    EXPECT_EQ(Value(v), -25536 / 2);
}

TEST_F(SvgmlAnimation, ActiveAnimationsAskForTheNextFrameAndLateOnesForTheirBegin) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"1000ms\"");
    ASSERT_NE(v, nullptr);
    // A running animation asks for a pass one millisecond after the current one.
    EXPECT_EQ(At(v, 10), 11);
    // The last step still asks for one more frame; then nothing is left.
    EXPECT_EQ(At(v, 1000), 1001);
    EXPECT_EQ(At(v, 1001), 0);
    PELUview* late = Animated("attributeName=\"value\" from=\"0\" to=\"100\" begin=\"2s\" dur=\"1s\"");
    ASSERT_NE(late, nullptr);
    // Before its begin the animation asks for no frames, just for a pass at 2000, so the caller
    // can sleep until then.
    EXPECT_EQ(At(late, 500), 2000);
    EXPECT_EQ(Value(late), 0);
    // An empty range gives what is stored.
    EXPECT_EQ(animate_one_svgml(late, 600, late->end, late->end), 2000);
}

TEST_F(SvgmlAnimation, ADocumentWithoutAnimationsIsLeftUntouched) {
    PELUview* v = Animated("attributeName=\"value\" from=\"0\" to=\"100\" dur=\"1000ms\"");
    ASSERT_NE(v, nullptr);
    // The snapshot is taken after the load event, so the from value already written is part of it
    // and any later difference comes from the pass.
    const std::vector<uint8_t> before = ElementBytes(v);
    v->flags_b &= ~PELU_VIEW_B_ANIMATED;
    EXPECT_EQ(At(v, 500), 0);
    EXPECT_EQ(ElementBytes(v), before);
}

// With by and no from, the range runs from the value the target holds when the animation begins to
// that value plus by: 30 to 40. Half way is 30 + 5 = 35.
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
    // 0x80000000 marks a missing end. Whichever of from and to is missing, the other one is the
    // result at any point; no arithmetic is done on the marker.
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, d, 10, static_cast<int32_t>(0x80000000u), nullptr), 10);
    // A duration of 0 gives the to value at once, and so never becomes a divisor.
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, 0, 10, 40, nullptr), 40);
    // Times outside the interval are clamped: one tick before the begin gives from, and exactly
    // begin + duration already gives to.
    EXPECT_EQ(interpolate_svgml_i32(b - 1, b, d, 10, 40, nullptr), 10);
    EXPECT_EQ(interpolate_svgml_i32(b + 1000, b, d, 10, 40, nullptr), 40);
    // kinds, half way
    EXPECT_EQ(interpolate_svgml_i32(b + 500, b, d, 0, 0x20000, nullptr), 0x10000);
    // Unlike the full 32-bit version above, the difference wraps to 16 bits: 40000 becomes -25536,
    // half of which is -12768.
    EXPECT_EQ(interpolate_svgml_i32_short(b + 500, b, d, 0, 40000, nullptr), -12768);
    EXPECT_EQ(interpolate_svgml_i16(b + 500, b, d, -10, 10, nullptr), 0);
    // 8.8 fixed values: half way from 1.0 (0x100) to 2.0 (0x200) is 1.5, stored as 0x180.
    EXPECT_EQ(interpolate_svgml_shortfixed(b + 500, b, d, 0x100, 0x200, nullptr), 0x180);
    // Each colour channel moves by itself. The low one falls from 0xFF to 0 while the third rises
    // from 0 to 0xFF, and both stand at 0x7F half way; treating the word as a single number would
    // carry between channels.
    EXPECT_EQ(interpolate_svgml_colour(b + 500, b, d, 0x000000FFu, 0x00FF0000u, nullptr), 0x007F007Fu);
    // The two 16-bit halves are separate lengths: 10 to 30 gives 20 in the low half, 20 to 40
    // gives 30 in the high half.
    EXPECT_EQ(interpolate_svgml_length(b + 500, b, d, 10u | (20u << 16), 30u | (40u << 16), nullptr),
              20u | (30u << 16));
    // Byte values are discrete: from holds up to the last tick before the end, then to takes over
    // in one step.
    EXPECT_EQ(interpolate_svgml_u8(b + 999, b, d, 1, 2), 1);
    EXPECT_EQ(interpolate_svgml_u8(b + 1000, b, d, 1, 2), 2);
}

}  // namespace

namespace {

// One animation per value kind on a target of its own: the target field half
// way through and at the end.
TEST_F(SvgmlAnimation, EveryValueKindReachesItsTargetField) {
    // field is a byte offset in the target's record and width the bytes to read there. half and
    // end are raw stored bits in the field's own format, so 45 degrees in 16.16 is 45u << 16.
    struct {
        const char* target;
        const char* animation;
        uint32_t field;
        uint32_t width;
        uint32_t half;
        uint32_t end;
    } cases[] = {
        // rect fill, an RGB colour
        {"rect", "animateColor attributeName=\"fill\" from=\"red\" to=\"blue\"", 40, 4, 0x007F007Fu, 0x00FF0000u},
        // rect x, a length
        {"rect", "animate attributeName=\"x\" from=\"0\" to=\"100\"", 48, 4, 50, 100},
        // opacity, 8.8 fixed
        {"rect", "animate attributeName=\"opacity\" from=\"0\" to=\"1\"", 34, 2, 0x80, 0x100},
        // sweep-angle of an arc, a short
        {"arc", "animate attributeName=\"sweep-angle\" from=\"0\" to=\"90\"", 72, 2, 45, 90},
        // a group's rotation angle (16.16) inside its transform
        {"g", "animateTransform attributeName=\"transform\" attributeType=\"rotate\" from=\"0\" to=\"90\"", 72, 4,
         45u << 16, 90u << 16},
        // a group's translation and scale, three components each (x checked)
        {"g",
         "animateTransform attributeName=\"transform\" attributeType=\"translate\" from=\"0,0\" "
         "to=\"100,40\"",
         60, 4, 50, 100},
        {"g", "animateTransform attributeName=\"transform\" attributeType=\"scale\" from=\"1\" to=\"3\"", 88, 4,
         2u << 16, 3u << 16},
        // display, an enum: discrete
        {"rect", "animate attributeName=\"display\" from=\"inline\" to=\"none\"", 29, 1, 2, 0xE0},
    };
    for (const auto& c : cases) {
        const std::string path = "/mnt/assets/kind" + std::to_string(views_.size()) + ".view";
        // The animation string starts with its element name, so it goes straight after the "<".
        // The freeze keeps the end value in the field, where the pass at 1000 would otherwise put
        // the old value back.
        Markup(path, std::string("<svg id=\"main\"><") + c.target + " id=\"t\"><" + c.animation +
                         " id=\"a\" dur=\"1000ms\" final=\"freeze\"/></" + c.target + "></svg>");
        PELUview* v = Load(path);
        ASSERT_NE(v, nullptr) << c.animation;
        // Checks that the loader kept the animation element, and prints the last report if it did
        // not; otherwise the case would just show an unchanged field.
        ASSERT_NE(Find(v, "a"), PELUundefined)
            << c.animation << (svgml_reports().empty() ? "" : svgml_reports().back().text);
        v->flags_b |= PELU_VIEW_B_ANIMATED;
        ASSERT_EQ(trigger_event_animations(v, v->start, 0, kPeluEventLoad, 0), 0);
        // Finds the record anew on each call and reads 1, 2 or 4 bytes by the case's width.
        auto field = [&] {
            const uint8_t* r = Rec(v, "t");
            return c.width == 1 ? r[c.field] : c.width == 2 ? pelu_rd16(r + c.field) : pelu_rd32(r + c.field);
        };
        At(v, 500);
        // The display case still holds its from value here, since an enum does not change before
        // the end.
        EXPECT_EQ(field(), c.half) << c.animation;
        At(v, 1000);
        EXPECT_EQ(field(), c.end) << c.animation;
    }
}

}  // namespace

namespace {

TEST_F(SvgmlAnimation, AnUnloadAnimationGivesTheDocumentItsGracePeriod) {
    Markup("/mnt/assets/unload.view",
           "<svg id=\"main\"><g id=\"t\" value=\"0\"><animate id=\"a\" attributeName=\"value\" from=\"0\" "
           "to=\"100\" begin=\"unload\" dur=\"500ms\"/></g></svg>");
    PELUview* v = Load("/mnt/assets/unload.view");
    ASSERT_NE(v, nullptr);
    v->flags_b |= PELU_VIEW_B_ANIMATED;
    // Nothing runs before the unload.
    EXPECT_EQ(animate_one_svgml(v, 0, v->start, v->end), 0);
    EXPECT_EQ(v->data->running_unload, 0u);
    // The tick is read before the call, so the unload time, set from a clock that may have moved
    // on, can be checked with "at least".
    const int64_t before = glueGetTicks();
    ASSERT_EQ(unload_svgml(v, 0), 0);
    EXPECT_EQ(v->data->running_unload, 1u);
    EXPECT_GE(v->data->unload_time, before + kPeluUnloadGraceMs);
    // Once it has run its course a whole pass counts nothing any more.
    animate_one_svgml(v, v->data->unload_time + 10000, v->start, v->end);
    // That pass lies far beyond the 500 ms the animation lasts, so the count raised by the unload
    // is back to 0.
    EXPECT_EQ(v->data->running_unload, 0u);
}

}  // namespace
