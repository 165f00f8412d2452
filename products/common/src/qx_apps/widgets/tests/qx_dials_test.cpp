// Dials, their segments and dots, the segmented dial and the stat progress dial.
#include "products/common/src/qx_apps/widgets/qx_dials.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_shape_parts.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Sent as the value in one test as well: there its low 32 bits act as the number 0x80000000.
constexpr int64_t U = PELU_WORD_UNDEFINED;
constexpr int64_t k_no_time = static_cast<int64_t>(0x8000000000000000ull);

// A function-local static lets the plain function record_assert reach the list without a fixture
// pointer. It outlives each test, so SetUp has to empty it.
std::vector<std::string>& asserts() {
    static std::vector<std::string> lines;
    return lines;
}
// The line is copied into a std::string, so the record stays valid whatever the caller later does
// with its buffer.
void record_assert(const char* line) { asserts().push_back(line); }

// Every event fired on an element, as (id, code).
std::vector<std::pair<std::string, uint32_t>>& fired() {
    // Entries stay in firing order and outlive a test. SetUp clears them, and tests clear them
    // again to drop what loading a view has fired.
    static std::vector<std::pair<std::string, uint32_t>> f;
    return f;
}
void record_fire(PELUview* view, int32_t element, uint32_t code, uint32_t) {
    // The id text is stored rather than the element number, so elements that share an id can no
    // longer be told apart and are counted together.
    fired().emplace_back(pelu_elem_id_text(view, element), code);
}

// Builds one segment with its two arcs. The inner markup, usually range or gap vars, goes before
// the arcs. With fixed set, mode="1" makes a dial leave the segment's own range alone. A data-size
// of 4 instead of 8 would make the widget answer 22.
std::string Segment(const std::string& id, const std::string& inner = "", bool fixed = false) {
    return "<svg id=\"" + id + "\" type=\"dial-segment\" data-size=\"8\"" + (fixed ? " mode=\"1\"" : "") + ">" + inner +
           "<arc id=\"background\" arc-width=\"10\"/><arc id=\"value\" arc-width=\"10\"/></svg>";
}
std::string Var(const char* id, int32_t v) {
    return std::string("<var id=\"") + id + "\" value=\"" + std::to_string(v) + "\"/>";
}
// The box is 200 x 200, and the radius and gap numbers in the tests rest on that together with the
// arc width of 10. A null mode writes no mode attribute at all, and the start angle is present
// even when it is 0.
std::string Dial(const std::string& inner, int32_t start = 0, const char* mode = nullptr) {
    std::string m = mode != nullptr ? std::string(" mode=\"") + mode + "\"" : "";
    return "<svg id=\"d\" type=\"dial\" data-size=\"12\" x=\"0\" y=\"0\" width=\"200\" height=\"200\"" + m + ">" +
           Var("start-angle", start) + inner + "</svg>";
}

// Adds two recorders to the widget environment, one for assert lines and one for fired events, and
// helpers that read widget state back after an event has been sent.
class Dials : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        // Both lists are emptied before the hooks go in, so a test starts without records left by
        // the one before it.
        asserts().clear();
        fired().clear();
        Qx_DebugLog_SetAssertSink(record_assert);
        Qx_Widget_SetFireObserver(record_fire);
    }
    void TearDown() override {
        // The hooks are global, so they are removed before the base class tears down. Otherwise
        // teardown, and later tests with another fixture, would still write to these lists.
        Qx_Widget_SetFireObserver(nullptr);
        Qx_DebugLog_SetAssertSink(nullptr);
        WidgetTestEnv::TearDown();
    }
    PELUview* View(const std::string& inner) { return EventView("d", inner); }
    // Returns a copy of the widget's data block, so call it again after each event to see new
    // values. T must be no larger than the element's data-size, because sizeof(T) bytes are read.
    // The memcpy avoids any demand on the block's alignment.
    template <typename T>
    T Block(PELUview* v, const char* id) {
        T t{};
        std::memcpy(&t, Qx_Widget_Data(v, Elem(v, id)), sizeof t);
        return t;
    }
    std::pair<int32_t, int32_t> Range(PELUview* v, const char* id) {
        tQxDialSegmentData s = Block<tQxDialSegmentData>(v, id);
        return {s.range_begin, s.range_end};
    }
    int32_t Value(PELUview* v, const char* id) { return QxValue_Get(v, Elem(v, id), kpelu_attr_value); }
    int32_t Sweep(PELUview* v, int32_t arc) { return QxShape_Short(v, arc, kpelu_attr_sweep_angle); }
    int32_t Start(PELUview* v, int32_t arc) {
        return Qx_Widget_Resolve(Qx_Widget_Word(v, arc, kpelu_attr_start_angle), 0);
    }
    // Searches below one widget only. Each segment has arcs called "background" and "value", so a
    // search of the whole view could not say which segment's arc it had found.
    int32_t Part(PELUview* v, const char* widget, const char* id) { return QxValue_FindById(v, Elem(v, widget), id); }
    // Counts the entries that match both id and code. Elements with the same id add up, which the
    // segmented dial test uses on purpose.
    size_t Fired(const std::string& id, uint32_t code) {
        size_t n = 0;
        for (const auto& f : fired()) n += f.first == id && f.second == code ? 1 : 0;
        return n;
    }
    // Reads the animation's begin time straight from byte 24 of its element record. The offset is
    // tied to the record layout and must follow it if fields move. Tests compare the result with
    // Now() to see whether an event has just started the animation.
    int64_t AnimBegin(PELUview* v, const char* id) {
        int64_t t;
        std::memcpy(&t, pelu_elem(v, Elem(v, id)) + 24, 8);
        return t;
    }
};

// ---- layout ----

TEST_F(Dials, FreeSegmentsShareTheCircleAndFixedOnesKeepTheirRanges) {
    // Free segments divide 360 degrees by their own number: four get 90 each, three get 120. The
    // fixed segment at 10 to 20 lies inside the range of "a"; it neither takes a share nor shifts
    // its neighbours, so the other four still get 90.
    const struct {
        const char* name;
        std::string inner;
        std::vector<std::pair<const char*, std::pair<int32_t, int32_t>>> ranges;
    } cases[] = {
        {"four free",
         Segment("a") + Segment("b") + Segment("c") + Segment("e"),
         {{"a", {0, 90}}, {"b", {90, 180}}, {"c", {180, 270}}, {"e", {270, 360}}}},
        {"one fixed among five",
         Segment("a") + Segment("f", Var("range-begin", 10) + Var("range-end", 20), true) + Segment("b") +
             Segment("c") + Segment("e"),
         {{"a", {0, 90}}, {"f", {10, 20}}, {"b", {90, 180}}, {"c", {180, 270}}, {"e", {270, 360}}}},
        {"three free round their ends",
         Segment("a") + Segment("b") + Segment("c"),
         {{"a", {0, 120}}, {"b", {120, 240}}, {"c", {240, 360}}}},
    };
    for (const auto& c : cases) {
        PELUview* v = View(Dial(c.inner));
        ASSERT_NE(v, nullptr) << c.name;
        for (const auto& r : c.ranges) EXPECT_EQ(Range(v, r.first), r.second) << c.name << ": " << r.first;
        tQxDialData d = Block<tQxDialData>(v, "d");
        EXPECT_EQ(d.radius_offset, 95) << "round((200 - 10) / 2)";
    }
}

TEST_F(Dials, HiddenChildrenAndKeptLayoutAreLeftAlone) {
    // The hidden segment sits between the visible ones, so counting it would give shares of 120
    // and move "b" along, instead of 360 / 2 = 180.
    PELUview* v = View(
        Dial(Segment("a") + "<svg id=\"h\" type=\"dial-segment\" data-size=\"8\" display=\"none\"/>" + Segment("b")));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Range(v, "a"), std::make_pair(0, 180)) << "a hidden segment takes no share";
    EXPECT_EQ(Block<tQxDialData>(v, "d").segments, 2);
    // These segments have no range vars, so a begin that is still unset shows that the dial wrote
    // no layout of its own.
    PELUview* w = View(Dial(Segment("a") + Segment("b"), 0, "2"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Range(w, "a").first, QX_DIAL_UNSET) << "mode bit 1 keeps the markup's layout";
}

// ---- values ----

TEST_F(Dials, ValueFillsTheSegmentsItHasPassed) {
    // With the start angle at 30 the four shares of 90 begin at 30, 120, 210 and 300. A segment
    // reads 100 once the angle reaches its end, and 0 while the angle is no further than its
    // begin.
    PELUview* v = View(Dial(Segment("a") + Segment("b") + Segment("c") + Segment("e"), 30));
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, U, U, 50), 0);
    // 50 per cent is 180 degrees, sent as 210 from the start angle 30
    EXPECT_EQ(Value(v, "a"), 100);
    EXPECT_EQ(Value(v, "b"), 100) << "120 to 210 is passed";
    EXPECT_EQ(Value(v, "c"), 0) << "210 to 300 is not";
    // Both steps drop the fraction: 33 per cent of 360 is 118.8 and becomes 118, and 2800 / 90 is
    // 31.1 and becomes 31.
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, U, U, 33), 0);
    EXPECT_EQ(Value(v, "b"), 31) << "33 per cent is 118 degrees, sent as 148: (148 - 120) x 100 / 90";
    // the computed gap: arc width 10 at the mean radius of a 200 x 200 box, 10 x 57 / 100
    EXPECT_EQ(Block<tQxDialSegmentData>(v, "b").visual_gap, 5);
    // Both arcs start half a gap in, but their full length is the range less the whole gap: 90 - 5
    // = 85. As 5 / 2 is 2, the background runs from 122 to 207 and leaves 2 degrees before it and
    // 3 after it.
    int32_t value_arc = Part(v, "b", "value");
    int32_t background = Part(v, "b", "background");
    EXPECT_EQ(Start(v, background), 122) << "begin + gap / 2";
    EXPECT_EQ(Sweep(v, background), 85);
    EXPECT_EQ(Start(v, value_arc), 122);
    EXPECT_EQ(Sweep(v, value_arc), 26) << "round(31 x 85 / 100)";
    // The last argument carries the address of an int32_t for the answer. The dial returns the 33
    // it was given, not the angle or a segment's share.
    int32_t out = 0;
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_GETVALUE, U, U, static_cast<int64_t>(reinterpret_cast<intptr_t>(&out))), 0);
    EXPECT_EQ(out, 33);
}

TEST_F(Dials, UndefinedValueIsAddedWithWrappingArithmetic) {
    // 0x80000000 + (-10) wraps to 0x7FFFFFF6: past every segment end
    PELUview* v = View(Dial(Segment("a") + Segment("b"), -10));
    ASSERT_NE(v, nullptr);
    // If the sum did not wrap it would lie far below both segments, and neither would count as
    // passed.
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, 2, 2, U), 0);
    EXPECT_EQ(Value(v, "a"), 100);
    EXPECT_EQ(Value(v, "b"), 100);
}

TEST_F(Dials, SegmentWithItsOwnRangeHasNoGap) {
    // These segments stand without a dial. "s" has both ends, so its background covers exactly 40
    // to 100 with nothing cut off. "g" lacks range-end and takes its gap from the var.
    PELUview* v = View(Segment("s", Var("range-begin", 40) + Var("range-end", 100)) +
                       Segment("g", Var("range-begin", 40) + Var("visual-gap", 6)));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Block<tQxDialSegmentData>(v, "s").visual_gap, 0);
    EXPECT_EQ(Sweep(v, Part(v, "s", "background")), 60);
    EXPECT_EQ(Start(v, Part(v, "s", "background")), 40);
    EXPECT_EQ(Block<tQxDialSegmentData>(v, "g").visual_gap, 6) << "one end missing: the var's gap";
    // a setvalue from anyone fills by the angle
    ASSERT_EQ(Send(v, Elem(v, "s"), QX_EV_SETVALUE, U, U, 70), 0);
    EXPECT_EQ(Value(v, "s"), 50);
    EXPECT_EQ(Sweep(v, Part(v, "s", "value")), 30);
}

TEST_F(Dials, ValueAnimationUnlessTheArgumentSaysAtOnce) {
    PELUview* v = View(Dial(Segment("a") + "<animate id=\"value-anim\" attributeName=\"value\" from=\"0\" to=\"0\" "
                                           "dur=\"1s\" begin=\"highlight\"/>"));
    ASSERT_NE(v, nullptr);
    int32_t anim = Elem(v, "value-anim");
    ASSERT_TRUE(QxShape_IsAnimation(v, anim));
    // Drops whatever opening the view has fired, so that the count of code 22 belongs to the next
    // event alone.
    fired().clear();
    // Argument 0 lets the animation do the work: its end becomes 40 and code 22 is fired on the
    // dial to start it. No time passes before the checks, so the dial still shows the start value
    // 0.
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, U, 0, 40), 0);
    EXPECT_EQ(Value(v, "d"), 0) << "the animation moves the value, from its start";
    EXPECT_EQ(static_cast<int32_t>(QxShape_AnimToWord(v, anim, 0)), 40);
    EXPECT_EQ(Fired("d", 22), 1u);
    EXPECT_EQ(AnimBegin(v, "value-anim"), Now());
    fired().clear();
    // The value is written directly and code 22 is not fired. 60 per cent is 216 degrees, which is
    // again 60 per cent of a segment that spans all 360.
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, U, 2, 60), 0);
    EXPECT_EQ(Value(v, "d"), 60) << "bit 1 of the argument: at once";
    EXPECT_EQ(Value(v, "a"), 60) << "a single segment round the circle";
    EXPECT_EQ(Fired("d", 22), 0u);
}

TEST_F(Dials, DotSelectsWhenReachedAndUnselectsBelow) {
    std::string dot =
        "<svg id=\"dot\" type=\"dial-dot\" data-size=\"4\"><g id=\"rotate\"><circle id=\"visual\" "
        "r=\"4\"/></g><rect width=\"1\" height=\"1\"><animate id=\"on\" attributeName=\"x\" to=\"1\" "
        "dur=\"1s\" begin=\"select\"/><animate id=\"off\" attributeName=\"x\" to=\"0\" dur=\"1s\" "
        "begin=\"unselect\"/></rect></svg>";
    PELUview* v = View(Dial(Segment("a") + dot, 90, "1"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Value(v, "dot"), 90) << "a single free dot sits at the start angle";
    // The angle sits in the upper 16 bits, as 16.16 fixed point. The circle itself is only moved
    // up by the radius offset; rotating the group around it brings it to 90 degrees.
    EXPECT_EQ(QxShape_Rotation(v, Elem(v, "rotate")), 90u << 16);
    int32_t circle = Elem(v, "visual");
    EXPECT_EQ(Qx_Widget_Resolve(Qx_Widget_Word(v, circle, kpelu_attr_cy), 0), -95) << "the radius offset above";
    auto flags = [&] { return Block<uint32_t>(v, "dot"); };
    // Moves the clock on before each change, so a begin time equal to Now() can only come from the
    // event that follows, not from loading or the earlier step.
    Advance(10);
    // With mode 1 the dial takes the value as degrees, not per cent, and adds the start angle: 0
    // gives 90. Being exactly at the dot's angle counts as reached.
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, U, U, 0), 0);  // degrees: 90
    EXPECT_EQ(flags() & QX_DIAL_DOT_REACHED, QX_DIAL_DOT_REACHED);
    EXPECT_EQ(AnimBegin(v, "on"), Now());
    Advance(10);
    ASSERT_EQ(Send(v, Elem(v, "d"), QX_EV_SETVALUE, U, U, -1), 0);  // 89
    EXPECT_EQ(flags() & QX_DIAL_DOT_REACHED, 0u);
    EXPECT_EQ(AnimBegin(v, "off"), Now());
    // a setvalue from anyone else places the dot
    ASSERT_EQ(Send(v, Elem(v, "dot"), QX_EV_SETVALUE, U, U, 45), 0);
    EXPECT_EQ(Value(v, "dot"), 45);
    EXPECT_EQ(QxShape_Rotation(v, Elem(v, "rotate")), 45u << 16);
}

TEST_F(Dials, DotStateChangesOnlyOnce) {
    PELUview* v = View("<svg id=\"dot\" type=\"dial-dot\" data-size=\"4\"><g id=\"rotate\"/></svg>");
    ASSERT_NE(v, nullptr);
    int32_t dot = Elem(v, "dot");
    ASSERT_EQ(Send(v, dot, QX_EV_SETSTATE, U, U, 27), 0);
    EXPECT_EQ(Qx_Widget_Display(v, dot), QX_WIDGET_HIDDEN);
    EXPECT_EQ(Block<uint32_t>(v, "dot"), QX_DIAL_DOT_DISABLED);
    // A repeated 27 has to leave the flag set. If the event toggled the state, the dot would be
    // enabled again here.
    ASSERT_EQ(Send(v, dot, QX_EV_SETSTATE, U, U, 27), 0);
    EXPECT_EQ(Block<uint32_t>(v, "dot"), QX_DIAL_DOT_DISABLED);
    ASSERT_EQ(Send(v, dot, QX_EV_SETSTATE, U, U, 26), 0);
    EXPECT_EQ(Qx_Widget_Display(v, dot), QX_WIDGET_SHOWN);
    EXPECT_EQ(Block<uint32_t>(v, "dot"), 0u);
}

TEST_F(Dials, WrongDataSizeIsRefusedWithABriefRecord) {
    const struct {
        const char* markup;
    } cases[] = {
        {"<svg id=\"x\" type=\"dial\" data-size=\"8\"/>"},
        {"<svg id=\"x\" type=\"dial-segment\" data-size=\"4\"/>"},
        {"<svg id=\"x\" type=\"dial-dot\" data-size=\"8\"/>"},
    };
    for (const auto& c : cases) {
        PELUview* v = View(c.markup);
        ASSERT_NE(v, nullptr) << c.markup;
        // Opening the view may already have recorded something, so the list is emptied to make its
        // first line belong to the setvalue below.
        asserts().clear();
        EXPECT_EQ(Send(v, Elem(v, "x"), QX_EV_SETVALUE, U, U, 1), 22) << c.markup;
        // Has to stop the test on an empty list, since the next line calls front().
        ASSERT_FALSE(asserts().empty()) << c.markup;
        EXPECT_NE(asserts().front().find("Type: 14"), std::string::npos) << asserts().front();
        EXPECT_EQ(Send(v, Elem(v, "x"), QX_EV_MOUSEMOVE, 0, 0, 0), 0) << "a mouse move returns first";
    }
}

// ---- segmented dial ----

std::string Segmented() {
    // Builds a dial with 14 holders, segment-0 to segment-13. The arcs inside them all have the id
    // "segment-id", so an arc can only be found through its holder.
    std::string s = "<svg id=\"sd\" type=\"segmented-dial\"><image id=\"mask-id\" width=\"10\" height=\"10\"/>";
    for (int i = 0; i < 14; ++i) {
        s += "<g id=\"segment-" + std::to_string(i) + "\"><arc id=\"segment-id\" arc-width=\"4\"/></g>";
    }
    return s + "</svg>";
}

TEST_F(Dials, SegmentedDialLightsItsCountThroughTheMask) {
    PELUview* v = View(Segmented());
    ASSERT_NE(v, nullptr);
    int32_t sd = Elem(v, "sd");
    fired().clear();
    ASSERT_EQ(Send(v, sd, QX_EV_SETVALUE, U, U, 3), 0);
    // Three lit segments share the circle: 360 / 3 = 120 degrees each, with the first starting at
    // 45.
    const int32_t starts[] = {45, 165, 285};
    for (int i = 0; i < 14; ++i) {
        std::string holder = "segment-" + std::to_string(i);
        int32_t arc = QxValue_FindById(v, Elem(v, holder.c_str()), "segment-id");
        if (i < 3) {
            EXPECT_EQ(Start(v, arc), starts[i]) << i;
            EXPECT_EQ(Sweep(v, arc), 120) << i;
        }
    }
    // every arc has the same id: the counts tell lit from unlit
    EXPECT_EQ(Fired("segment-id", 26), 3u);
    EXPECT_EQ(Fired("segment-id", 23), 3u);
    EXPECT_EQ(Fired("segment-id", 27), 11u);
    char path[200] = {};
    int32_t n = 0;
    InLoop([&] {
        // Reads back the path of the mask image, with its length going to n. The lit count picks
        // the image, and 3 appears in the file name as 03.
        EXPECT_EQ(default_widget_event(v, sd, Elem(v, "mask-id"), Now(), 61, sizeof path,
                                       static_cast<int64_t>(reinterpret_cast<intptr_t>(&n)),
                                       static_cast<int64_t>(reinterpret_cast<intptr_t>(path))),
                  0);
    });
    EXPECT_STREQ(path, "/mnt/sysassets/widgets/images/segmented_dial/segments_03.png");
    // no geometry row outside 0 to 14: refused, nothing changes
    for (int64_t bad : {int64_t{15}, int64_t{-1}}) {
        fired().clear();
        EXPECT_EQ(Send(v, sd, QX_EV_SETVALUE, U, U, bad), 22) << bad;
        EXPECT_EQ(Value(v, "sd"), 3) << bad;
        EXPECT_TRUE(fired().empty()) << bad;
    }
    fired().clear();
    ASSERT_EQ(Send(v, sd, QX_EV_SETVALUE, U, U, 14), 0);
    EXPECT_EQ(Fired("segment-id", 26), 14u);
    int32_t last = QxValue_FindById(v, Elem(v, "segment-13"), "segment-id");
    // The row for 14 starts at -10 and steps by 26 degrees, so the last segment begins at 328.
    EXPECT_EQ(Start(v, last), -10 + 13 * 26);
}

TEST_F(Dials, SegmentedDialItemHighlightsByValue) {
    PELUview* v = View("<svg id=\"i\" type=\"segmented-dial-item\"/>");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Send(v, Elem(v, "i"), QX_EV_SETVALUE, U, U, 1), 0);
    ASSERT_EQ(Send(v, Elem(v, "i"), QX_EV_SETVALUE, U, U, 0), 0);
    // The list has not been cleared since before the view was opened, so a count of 1 also shows
    // that loading fired neither code.
    EXPECT_EQ(Fired("i", 22), 1u);
    EXPECT_EQ(Fired("i", 23), 1u);
    EXPECT_EQ(Value(v, "i"), 0);
}

// ---- stat progress dial ----

TEST_F(Dials, StatProgressDialCompletesOnlyAtAHundred) {
    // The three arcs each hold an animation with the id "arc-anim", so anim_to first finds the arc
    // and then searches below it.
    std::string arcs;
    for (const char* id : {"arc-focused", "arc-unfocused", "arc-complete"}) {
        arcs += std::string("<gradientArc id=\"") + id +
                "\" arc-width=\"6\"><animate id=\"arc-anim\" attributeName=\"sweep-angle\" to=\"0\" "
                "dur=\"1s\"/></gradientArc>";
    }
    PELUview* v = View("<svg id=\"p\" type=\"stat-progress-dial\">" + arcs + "</svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Value(v, "p"), 0) << "an undefined value becomes 0 at load";
    auto anim_to = [&](const char* arc) {
        return static_cast<int16_t>(QxShape_AnimToWord(v, QxValue_FindById(v, Elem(v, arc), "arc-anim"), 0));
    };
    // The sweep is value x 360 / 100 without the fraction, so 99 gives 356. Values are held to 0
    // to 100 first: 150 acts as 100 and -5 as 0. One view serves all the rows, so the 0 after 150
    // also checks that the complete arc goes back from 360 to 0.
    const struct {
        int64_t value;
        int32_t sweep, complete;
    } cases[] = {{99, 356, 0}, {100, 360, 360}, {150, 360, 360}, {0, 0, 0}, {-5, 0, 0}, {50, 180, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(Send(v, Elem(v, "p"), QX_EV_SETVALUE, U, U, c.value), 0);
        EXPECT_EQ(Sweep(v, Elem(v, "arc-focused")), c.sweep) << c.value;
        EXPECT_EQ(Sweep(v, Elem(v, "arc-unfocused")), c.sweep) << c.value;
        EXPECT_EQ(Sweep(v, Elem(v, "arc-complete")), c.complete) << c.value;
        // The animation's end must match the sweep just set, or running it would leave the arc at
        // a different length.
        EXPECT_EQ(anim_to("arc-focused"), c.sweep) << c.value;
        EXPECT_EQ(anim_to("arc-unfocused"), c.sweep) << c.value;
        EXPECT_EQ(anim_to("arc-complete"), c.complete) << c.value;
    }
}

}  // namespace
