// The bar chart and the column chart.
#include "products/common/src/qx_apps/widgets/qx_charts.h"

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_shape_parts.h"
#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Fills the event words that a test leaves undefined, to keep the calls short.
constexpr int64_t U = PELU_WORD_UNDEFINED;

// Kept for the whole process, so SetUp empties it and a test that wants only the newest assertions
// clears it again.
std::vector<std::string>& asserts() {
    static std::vector<std::string> lines;
    return lines;
}
// The text is copied into a string, so the caller's buffer may go away afterwards.
void record_assert(const char* line) { asserts().push_back(line); }

// The assertion sink is installed for all chart tests, so an assertion recorded while a view loads
// lands in asserts() too.
class Charts : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        asserts().clear();
        Qx_DebugLog_SetAssertSink(record_assert);
    }
    void TearDown() override {
        Qx_DebugLog_SetAssertSink(nullptr);
        WidgetTestEnv::TearDown();
    }
    PELUview* View(const std::string& inner) { return EventView("c", inner); }
    int32_t Px(PELUview* v, int32_t e, uint32_t attribute) {
        // Lengths are stored as words with a unit, so they are resolved to plain pixels before a
        // test compares them.
        return Qx_Widget_Resolve(Qx_Widget_Word(v, e, attribute), 0);
    }
    int32_t Value(PELUview* v, int32_t e) { return QxValue_Get(v, e, kpelu_attr_value); }
    int64_t AnimBegin(PELUview* v, const char* id) {
        int64_t t;
        // Takes the begin time straight from bytes 24 to 31 of the animation's element record.
        // memcpy avoids trouble with alignment and aliasing, but the offset is tied to the record
        // layout: if that changes, this still compiles and reads something else.
        std::memcpy(&t, pelu_elem(v, Elem(v, id)) + 24, 8);
        return t;
    }
};

// ---- bar chart ----

std::string Bar(const std::string& id, int32_t value, const std::string& inner = "") {
    // Each bar holds an animation that begins on "highlight". Its begin time, read with AnimBegin,
    // tells whether and when the bar was highlighted. The inner markup comes first, ahead of the
    // bar's own rect.
    return "<svg id=\"" + id + "\" type=\"bar-chart-item\" value=\"" + std::to_string(value) + "\">" + inner +
           "<rect width=\"1\" height=\"1\"><animate id=\"" + id +
           "-hl\" attributeName=\"x\" to=\"1\" dur=\"1s\" begin=\"highlight\"/></rect></svg>";
}

TEST_F(Charts, BarColumnsShareTheWidthAndGrowFromTheBottom) {
    PELUview* v = View("<svg id=\"c\" type=\"bar-chart\" x=\"0\" y=\"0\" width=\"100\" height=\"50\">" + Bar("a", 0) +
                       "<g>" + Bar("b", 150) + "</g>" + Bar("e", 50) + "</svg>");
    ASSERT_NE(v, nullptr);
    // The columns are 30 wide and 4 apart, so they start at 0, 34 and 68 and end at 98 of 100.
    // Heights run from 4 to 50 px: value x 46 / 100 + 4. The top edge is 50 minus the height, so
    // value 50 gives 27 high at y 23.
    const struct {
        const char* id;
        int32_t x, value, y, height;
    } cases[] = {
        {"a", 0, 0, 46, 4},     // 0 still shows 4 px
        {"b", 34, 100, 0, 50},  // 150 is stored as 100; found at any depth
        {"e", 68, 50, 23, 27},  // 50 x 46 / 100 + 4
    };
    for (const auto& c : cases) {
        int32_t e = Elem(v, c.id);
        EXPECT_EQ(Px(v, e, kpelu_attr_x), c.x) << c.id;
        EXPECT_EQ(Px(v, e, kpelu_attr_width), 30) << c.id;
        EXPECT_EQ(Value(v, e), c.value) << c.id;
        EXPECT_EQ(Px(v, e, kpelu_attr_y), c.y) << c.id;
        EXPECT_EQ(Px(v, e, kpelu_attr_height), c.height) << c.id;
        EXPECT_EQ(QxValue_Get(v, e, kpelu_attr_mode), 0) << c.id << ": an undefined chart mode gives 0";
        // "b" sits in a plain group. The chart's layout still finds it there, but a value set on
        // the item itself works against its direct parent, which here is no svg.
        if (std::string(c.id) == "b") {
            EXPECT_EQ(Send(v, e, QX_EV_SETVALUE, U, U, 100), 22) << "its own value needs an svg parent";
        } else {
            ASSERT_EQ(Send(v, e, QX_EV_SETVALUE, U, U, 100), 0) << c.id;
            EXPECT_EQ(Px(v, e, kpelu_attr_height), 50) << c.id << ": its own value grows it";
        }
    }
}

TEST_F(Charts, HorizontalBarsStackWithTheDividerGap) {
    PELUview* v = View(
        "<svg id=\"c\" type=\"bar-chart\" mode=\"1\" x=\"0\" y=\"0\" width=\"100\" height=\"64\">"
        "<rect id=\"bar-divider-px\" width=\"1\" height=\"2\"/>" +
        Bar("a", 25) + Bar("b", 100) + "</svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Px(v, Elem(v, "a"), kpelu_attr_y), 0);
    // The divider's height of 2 is the gap: (64 - 2) / 2 = 31 px for each bar, so the second
    // starts at 31 + 2 = 33.
    EXPECT_EQ(Px(v, Elem(v, "b"), kpelu_attr_y), 33);
    EXPECT_EQ(Px(v, Elem(v, "b"), kpelu_attr_height), 31);
    EXPECT_EQ(Px(v, Elem(v, "a"), kpelu_attr_width), 28) << "25 x 96 / 100 + 4";
    EXPECT_EQ(QxValue_Get(v, Elem(v, "a"), kpelu_attr_mode), 1);
    // an item's own setvalue applies the length against its parent
    ASSERT_EQ(Send(v, Elem(v, "a"), QX_EV_SETVALUE, U, U, -20), 0);
    // -20 is stored as 0, and a bar of 0 still shows the smallest length of 4.
    EXPECT_EQ(Value(v, Elem(v, "a")), 0);
    EXPECT_EQ(Px(v, Elem(v, "a"), kpelu_attr_width), 4);
}

TEST_F(Charts, ItemsReachingTheThresholdAreHighlightedAtEveryLayout) {
    PELUview* v = View("<svg id=\"c\" type=\"bar-chart\" value=\"50\" x=\"0\" y=\"0\" width=\"100\" height=\"50\">" +
                       Bar("a", 49) + Bar("b", 50) + "</svg>");
    ASSERT_NE(v, nullptr);
    // Time moves on first, so that a highlight given at load has an older begin time and cannot
    // pass for one from this layout.
    Advance(100);
    ASSERT_EQ(Send(v, Elem(v, "c"), QX_EV_SETSIZE, U, U, U), 0);
    // The chart's own value, 50, is the threshold. 50 reaches it and 49 does not.
    EXPECT_EQ(AnimBegin(v, "b-hl"), Now());
    EXPECT_NE(AnimBegin(v, "a-hl"), Now());
    Advance(100);
    ASSERT_EQ(Send(v, Elem(v, "c"), QX_EV_SETSIZE, U, U, U), 0);
    EXPECT_EQ(AnimBegin(v, "b-hl"), Now()) << "again at the next layout";
    Advance(100);
    ASSERT_EQ(Send(v, Elem(v, "a"), QX_EV_SETVALUE, U, U, 70), 0);
    EXPECT_EQ(AnimBegin(v, "a-hl"), Now()) << "an item's own value reaching it";
}

TEST_F(Charts, GradientColours) {
    // Equal positions give 0, so there is no division by a distance of zero. Before the first
    // position its colour is kept, and at the second the second colour is reached. In between each
    // channel is mixed and rounded to the nearest: 255 x 0.5 = 127.5 gives 0x80, and 255 x 0.75 =
    // 191.25 gives 0xBF.
    const struct {
        int32_t p, p0;
        uint32_t c0;
        int32_t p1;
        uint32_t c1, expected;
    } cases[] = {
        {50, 10, 0xFF000000u, 10, 0xFFFFFFFFu, 0},  // equal positions
        {5, 10, 0xFF102030u, 90, 0xFF00FF00u, 0xFF102030u},  {90, 10, 0xFF102030u, 90, 0xFF00FF00u, 0xFF00FF00u},
        {50, 0, 0xFF000000u, 100, 0xFF0000FFu, 0xFF000080u},  // 127.5 rounds up
        {25, 0, 0x00FF0000u, 100, 0x00000000u, 0x00BF0000u},  // 191.25
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QxChart_GradientColour(c.p, c.p0, c.c0, c.p1, c.c1), c.expected) << c.p;
    }
    // The case of equal positions again, this time through the markup: both ends lie at 20, so the
    // computed colour 0 replaces the green fill of each bar.
    PELUview* v = View(
        "<svg id=\"c\" type=\"bar-chart\" x=\"0\" y=\"0\" width=\"100\" height=\"50\">"
        "<gradientRect id=\"gradient-specification\" gradient-x1=\"20\" gradient-x2=\"20\" "
        "gradient-color1=\"#ff0000\" gradient-color2=\"#0000ff\"/>" +
        Bar("a", 10, "<rect id=\"visual\" fill=\"#00ff00\"/>") +
        Bar("b", 10, "<rect id=\"visual\" fill=\"#00ff00\"/>") + "</svg>");
    ASSERT_NE(v, nullptr);
    for (const char* id : {"a", "b"}) {
        EXPECT_EQ(Qx_Widget_Word(v, QxValue_FindById(v, Elem(v, id), "visual"), kpelu_attr_fill), 0u) << id;
    }
}

// ---- column chart ----

std::string Chart(int columns, const char* size = "48", int area_width = 80) {
    // The active area starts at 10 in a chart of 100, so the default width of 80 leaves an inset
    // of 10 on every side. A width of 0 makes the area empty, and a size other than "48" makes the
    // chart refuse its events.
    std::string s = std::string("<svg id=\"c\" type=\"chart\" data-size=\"") + size +
                    "\" x=\"0\" y=\"0\" width=\"100\" height=\"100\">"
                    "<rect id=\"chart-active-area-size\" x=\"10\" y=\"10\" width=\"" +
                    std::to_string(area_width) +
                    "\" height=\"80\"/><rect id=\"chart-min-value-color\" fill=\"#0000ff\"/>"
                    "<rect id=\"chart-max-value-color\" fill=\"#ff0000\"/>";
    for (int i = 0; i < columns; ++i) {
        // Columns are named by number, "0col", "1col" and so on, and each has a group "value".
        // That id repeats, so it has to be looked up below its own column.
        s += "<svg id=\"" + std::to_string(i) +
             "col\" x=\"0\" y=\"0\" width=\"4\" height=\"100\"><g id=\"value\">"
             "<rect width=\"1\" height=\"1\"/></g></svg>";
    }
    return s +
           "<rect id=\"indicator\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" fill=\"#00ff00\">"
           "<animate id=\"x-anim\" attributeName=\"x\" to=\"0\" dur=\"1s\" begin=\"highlight\" end=\"unhighlight\"/>"
           "<animate id=\"y-anim\" attributeName=\"y\" to=\"0\" dur=\"1s\" begin=\"highlight\" end=\"unhighlight\"/>"
           "<animateColor id=\"c-anim\" attributeName=\"fill\" to=\"#000000\" dur=\"1s\" begin=\"highlight\" "
           "end=\"unhighlight\"/></rect></svg>";
}

// Adds helpers that read the column chart from three sides: its private data block, the attributes
// of its columns, and the events that arrive at the root.
class ColumnChart : public Charts {
protected:
    tQxChartData Data(PELUview* v) {
        tQxChartData d;
        // A copy of the block at this moment, so it must be fetched again after each event.
        std::memcpy(&d, Qx_Widget_Data(v, Elem(v, "c")), sizeof d);
        return d;
    }
    int32_t Create(PELUview* v, const std::vector<int32_t>& values, uint8_t direction = 0) {
        int32_t pitch = 0;
        int32_t status = 0;
        InLoop([&] {
            // The status is checked here for all callers, which therefore only deal with the
            // pitch. A test that expects a refusal has to call ChartWidget_CreateChart itself.
            status = ChartWidget_CreateChart(v, Elem(v, "c"), nullptr, values.data(),
                                             static_cast<int32_t>(values.size()), direction, 0, 1, &pitch);
        });
        EXPECT_EQ(status, 0);
        return pitch;
    }
    int32_t ValueY(PELUview* v, int column) {
        std::string id = std::to_string(column) + "col";
        // The column stays put and the group inside it is moved, so the place of the value is the
        // vertical translation of that group.
        return Qx_Widget_Resolve(QxShape_Translate(v, QxValue_FindById(v, Elem(v, id.c_str()), "value"), 1), 0);
    }
    int32_t Kind(PELUview* v, int column) {
        std::string id = std::to_string(column) + "col";
        // The chart stores its mark in the column's own value: 1 for the shortest, 2 for the
        // tallest and 0 for the others.
        return Value(v, Elem(v, id.c_str()));
    }
    uint32_t Duration(PELUview* v, const char* id) { return QxShape_AnimDuration(v, Elem(v, id)); }
    int32_t Selected(PELUview* v) { return Value(v, Elem(v, "c")); }
    size_t AtRoot(uint32_t code, int64_t data) {
        size_t n = 0;
        // Adds one for each record where the root, the code and the event's second word all match;
        // that word holds the column number.
        for (const tEventRecord& r : event_records()) n += r.id == "root" && r.code == code && r.second == data;
        return n;
    }
};

TEST_F(ColumnChart, LoadReadsTheActiveAreaAndTheColours) {
    PELUview* v = View(Chart(5));
    ASSERT_NE(v, nullptr);
    tQxChartData d = Data(v);
    EXPECT_EQ(d.width, 100);
    EXPECT_EQ(d.left, 10);
    // The insets on the far sides are derived: 100 - (10 + 80) = 10.
    EXPECT_EQ(d.right, 10);
    EXPECT_EQ(d.top, 10);
    EXPECT_EQ(d.bottom, 10);
    EXPECT_EQ(d.value_colour, 0x80000000u) << "no value colour child";
    EXPECT_NE(d.max_colour, 0x80000000u);
    EXPECT_EQ(d.selection_events, 1);
}

TEST_F(ColumnChart, ColumnsAreMarkedAndPlacedByValue) {
    PELUview* v = View(Chart(6));
    ASSERT_NE(v, nullptr);
    // Five columns have four gaps, so the pitch is 80 / (5 - 1) = 20.
    EXPECT_EQ(Create(v, {0, 50, 100, 25, 75}), 20) << "80 / 4";
    // Values are spread between the shortest at the bottom, y 90, and the tallest at the top, y
    // 10. 25 lies a quarter of the way up: 90 - 80 / 4 = 70. Columns start at the left inset and
    // go up by the pitch: 10, 30, 50, 70, 90.
    const struct { int32_t kind, y, x; } cases[] = {{1, 90, 10}, {0, 50, 30}, {2, 10, 50}, {0, 70, 70}, {0, 30, 90}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Kind(v, i), cases[i].kind) << i;
        EXPECT_EQ(ValueY(v, i), cases[i].y) << i;
        std::string id = std::to_string(i) + "col";
        EXPECT_EQ(Px(v, Elem(v, id.c_str()), kpelu_attr_x), cases[i].x) << i;
        EXPECT_EQ(Px(v, Elem(v, id.c_str()), kpelu_attr_width), 20) << i;
    }
    EXPECT_EQ(Qx_Widget_Display(v, Elem(v, "5col")), QX_WIDGET_HIDDEN) << "a column past the count";
    // all equal: every column is the tallest, at the top inset
    Create(v, {7, 7, 7});
    for (int i = 0; i < 3; ++i) {
        // When the largest value is also the smallest, the mark for the tallest wins.
        EXPECT_EQ(Kind(v, i), 2) << i;
        EXPECT_EQ(ValueY(v, i), 10) << i;
    }
    EXPECT_EQ(Qx_Widget_Display(v, Elem(v, "3col")), QX_WIDGET_HIDDEN);
    // right to left from the right inset
    Create(v, {1, 2, 3}, QX_CHART_RIGHT_TO_LEFT);
    // Three columns have a pitch of 80 / 2 = 40, counted from 90 leftwards, so the second stands
    // at 50.
    EXPECT_EQ(Px(v, Elem(v, "0col"), kpelu_attr_x), 90);
    EXPECT_EQ(Px(v, Elem(v, "1col"), kpelu_attr_x), 50);
}

TEST_F(ColumnChart, TapDragAndSetValueSelect) {
    PELUview* v = View(Chart(5));
    ASSERT_NE(v, nullptr);
    Create(v, {0, 50, 100, 25, 75});
    int32_t c = Elem(v, "c");
    // The rows build on each other. An animation takes 280 ms for each column crossed: 0 to 2
    // gives 560, and 4 back to 1 gives 840. The rows that select nothing still show 560 from the
    // first tap, and a drag sets 0. Positions go to a column by the pitch: 71 lies just past
    // column 3 at 70. A tap may end up to 19 px away; at 20 it no longer counts.
    const struct {
        const char* name;
        int32_t down_x, down_y, move_x, up_x, up_y;
        int32_t selected;
        uint32_t duration;
    } cases[] = {
        {"a tap on column 2 animates two columns at pitch 20", 50, 50, -1, 55, 69, 2, 560},
        {"released 20 px away selects nothing", 30, 50, -1, 10, 50, 2, 560},
        {"released 20 px below selects nothing", 30, 50, -1, 30, 70, 2, 560},
        {"a 21 px move drags and selects at once", 50, 50, 71, 71, 50, 3, 0},
        {"a drag to column 4", 50, 50, 90, 90, 50, 4, 0},
        {"a tap back on column 1", 30, 10, -1, 31, 10, 1, 840},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(Pointer(v, c, QX_EV_MOUSEDOWN, k.down_x, k.down_y), 0) << k.name;
        // A negative move_x marks a plain tap without a move event.
        if (k.move_x >= 0) {
            ASSERT_EQ(Pointer(v, c, QX_EV_MOUSEMOVE, k.move_x, k.down_y), 0) << k.name;
            EXPECT_EQ(Selected(v), k.selected) << k.name << ": at once while moving";
        }
        ASSERT_EQ(Pointer(v, c, QX_EV_MOUSEUP, k.up_x, k.up_y), 0) << k.name;
        EXPECT_EQ(Selected(v), k.selected) << k.name;
        EXPECT_EQ(Data(v).selected, k.selected) << k.name;
        EXPECT_EQ(Duration(v, "x-anim"), k.duration) << k.name;
        EXPECT_EQ(Duration(v, "y-anim"), k.duration) << k.name;
        EXPECT_EQ(Duration(v, "c-anim"), k.duration) << k.name;
        EXPECT_EQ(Data(v).touching, 0) << k.name;
    }
    // the indicator's targets for column 1: x 30, the value's place 50
    EXPECT_EQ(Qx_Widget_Resolve(QxShape_AnimToWord(v, Elem(v, "x-anim"), 0), 0), 30);
    EXPECT_EQ(Qx_Widget_Resolve(QxShape_AnimToWord(v, Elem(v, "y-anim"), 0), 0), 50);
    // The second word carries the flags and the last the column: 2 moves without animation, 0
    // animates.
    ASSERT_EQ(Send(v, c, QX_EV_SETVALUE, U, 2, 3), 0);
    EXPECT_EQ(Selected(v), 3);
    EXPECT_EQ(Duration(v, "x-anim"), 0u) << "flags 2 move at once";
    // Five columns are numbered 0 to 4, so 5 is the first refused, and the earlier selection must
    // stay.
    EXPECT_EQ(Send(v, c, QX_EV_SETVALUE, U, 0, 5), 22) << "no column 5";
    EXPECT_EQ(Selected(v), 3);
    ASSERT_EQ(Send(v, c, QX_EV_SETVALUE, U, 0, 2), 0);
    // From column 3 to 2 is one step, so a single 280.
    EXPECT_EQ(Duration(v, "x-anim"), 280u);
    // the shortest column's colour for the indicator
    ASSERT_EQ(Send(v, c, QX_EV_SETVALUE, U, 2, 0), 0);
    // Column 0 holds the smallest value, so the colour animation must aim at the minimum colour.
    EXPECT_EQ(QxShape_AnimToWord(v, Elem(v, "c-anim"), 0), Data(v).min_colour);
}

TEST_F(ColumnChart, ReportsCustomAtTheStartAndSelectAfterEveryEnd) {
    PELUview* v = View(Chart(5));
    ASSERT_NE(v, nullptr);
    Create(v, {0, 50, 100, 25, 75});
    int32_t c = Elem(v, "c");
    event_records().clear();
    ASSERT_EQ(Send(v, c, QX_EV_SETVALUE, U, 0, 2), 0);
    // One each for x, y and colour; the select event waits until this has counted down to 0.
    EXPECT_EQ(Data(v).pending, 3) << "three animations to end";
    EXPECT_EQ(AtRoot(kpelu_ev_custom, 2), 1u) << "once as the animations begin, with the column";
    EXPECT_EQ(AtRoot(kpelu_ev_select, 2), 0u);
    // Two columns take 560 ms, so the check at 300 falls before the end and the one at 600 after
    // it.
    Run(300);
    InLoop([] {});
    EXPECT_EQ(AtRoot(kpelu_ev_select, 2), 0u) << "560 ms have not passed";
    Run(300);
    InLoop([] {});
    EXPECT_EQ(AtRoot(kpelu_ev_select, 2), 1u) << "after every animation ended";
    EXPECT_EQ(AtRoot(kpelu_ev_custom, 2), 1u);
    EXPECT_EQ(Data(v).pending, 0);
    // a new selection while the animations run: the cut ones do not report
    event_records().clear();
    ASSERT_EQ(Send(v, c, QX_EV_SETVALUE, U, 0, 4), 0);
    // Only 100 of the 560 ms from column 2 to 4 pass before the next selection cuts in. That one
    // goes from 4 to 1 in 840 ms, so the 1000 below are enough for it.
    Run(100);
    ASSERT_EQ(Send(v, c, QX_EV_SETVALUE, U, 0, 1), 0);
    Run(1000);
    InLoop([] {});
    // The cut selection announced its start but must not announce an end, or the application would
    // take column 4 for the settled one.
    EXPECT_EQ(AtRoot(kpelu_ev_select, 4), 0u);
    EXPECT_EQ(AtRoot(kpelu_ev_select, 1), 1u);
    EXPECT_EQ(AtRoot(kpelu_ev_custom, 4), 1u);
    EXPECT_EQ(AtRoot(kpelu_ev_custom, 1), 1u);
}

TEST_F(ColumnChart, RefusedCharts) {
    PELUview* v = View(Chart(3, "40"));
    ASSERT_NE(v, nullptr);
    // Drops anything recorded while the view loaded, so the check below sees only what the pointer
    // event caused.
    asserts().clear();
    EXPECT_EQ(Pointer(v, Elem(v, "c"), QX_EV_MOUSEDOWN, 10, 10), 22);
    EXPECT_FALSE(asserts().empty()) << "a wrong data-size leaves an assertion record";
    int32_t values[] = {1, 2, 3};
    int32_t pitch = -1;
    int32_t status = 0;
    InLoop([&] { status = ChartWidget_CreateChart(v, Elem(v, "c"), nullptr, values, 3, 0, 0, 1, &pitch); });
    EXPECT_EQ(status, 22);
    // an empty active area takes no touches
    PELUview* w = View(Chart(3, "48", 0));
    ASSERT_NE(w, nullptr);
    int32_t c = Elem(w, "c");
    // Both press and release are refused, and the chart must not be left believing that it is
    // being touched.
    EXPECT_EQ(Pointer(w, c, QX_EV_MOUSEDOWN, 10, 10), 22);
    EXPECT_EQ(Pointer(w, c, QX_EV_MOUSEUP, 10, 10), 22);
    EXPECT_EQ(Data(w).touching, 0);
    // a chart without an indicator refuses everything
    PELUview* x = View("<svg id=\"c\" type=\"chart\" data-size=\"48\"/>");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Send(x, Elem(x, "c"), QX_EV_SETVALUE, U, 0, 1), 22);
    // a count below 1 changes nothing
    PELUview* y = View(Chart(2));
    ASSERT_NE(y, nullptr);
    InLoop([&] { status = ChartWidget_CreateChart(y, Elem(y, "c"), nullptr, values, 0, 0, 0, 1, &pitch); });
    // A count of 0 is not an error, unlike the refusals above: the call reports success and leaves
    // the chart without columns.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Data(y).count, 0);
}

TEST(ChartDeathTest, MissingArgumentsAreFatal) {
    int32_t values[] = {1};
    int32_t pitch = 0;
    // The call runs in a child process, so its abort does not end the test run. The last argument
    // is a pattern that must turn up in what the child writes to standard error.
    EXPECT_DEATH(ChartWidget_CreateChart(nullptr, 5, nullptr, values, 1, 0, 0, 1, &pitch), "chart_widget");
}

}  // namespace
