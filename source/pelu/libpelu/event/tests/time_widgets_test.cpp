// Time text, sprite frame names and the other time and progress widgets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <string>

#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_aligned_content.h"
#include "source/pelu/libpelu/event/event_clock_widget.h"
#include "source/pelu/libpelu/event/event_date_text.h"
#include "source/pelu/libpelu/event/event_layout_widgets.h"
#include "source/pelu/libpelu/event/event_mixed_text.h"
#include "source/pelu/libpelu/event/graph_canvas.h"
#include "source/pelu/libpelu/event/event_progress_bar.h"
#include "source/pelu/libpelu/event/event_sprite_image.h"
#include "source/pelu/libpelu/event/event_time_text.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;

class TimeWidgets : public EventTestEnv {
protected:
    PELUview* View(const std::string& inner) {
        static int n = 0;
        return Open("/mnt/assets/timewidgets/v" + std::to_string(++n) + ".view",
                    "<svg id=\"root\">" + inner + "</svg>");
    }
    int32_t Send(PELUview* v, const char* id, uint32_t code, int64_t w1 = U, int64_t w2 = U, int64_t w3 = U) {
        int32_t status = -1;
        InLoop([&] { status = call_event_handler(v, PELU_REF_SYSTEM, Elem(v, id), Now(), code, w1, w2, w3); });
        return status;
    }
    std::string Text(PELUview* v, const char* id) {
        char buffer[32] = {};
        int32_t count = 0;
        InLoop([&] {
            default_widget_event(v, PELU_REF_SYSTEM, Elem(v, id), Now(), kpelu_ev_gettext, 32,
                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(&count)),
                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(buffer)));
        });
        return buffer;
    }
};

std::string Part(const char* id) { return std::string("<text id=\"") + id + "\">????????</text>"; }

TEST(TimeTextFormat, UnitsDigitsAndSigns) {
    struct {
        const char* id;
        int64_t value;
        int top;
        const char* text;
    } rows[] = {
        {"minute-text", -75000, 1, "-1"},
        {"second-text", -75000, 1, "15"},
        {"hour-text", 3725004, 0, "1"},
        {"minute-text", 3725004, 0, "02"},
        {"second-text", 3725004, 0, "05"},
        {"millisecond-text", 3725004, 0, "004"},
        {"millisecond-text", 4, 5, "4"},
        {"minute-text", 90 * 60000, 1, "30"},
        {"second-text", 90 * 60000, 1, "00"},
        {"hour-text", 30 * 3600000LL, 0, "30"},
        {"hour-text-hundreds", 123 * 3600000LL, 0, "1"},
        {"hour-text-tens", 123 * 3600000LL, 0, "2"},
        {"hour-text-ones", 123 * 3600000LL, 0, "3"},
        {"decisecond-text", -1234, 3, "-2"},
        {"decisecond-text", -1234, 2, "2"},
        {"centisecond-text", 1234, 2, "23"},
        {"centisecond-text-tens", 1234, 2, "2"},
        {"centisecond-text-ones", 1234, 2, "3"},
        {"elapsed-time", (59 * 60 + 59) * 1000, -1, "59:59"},
        {"elapsed-time", 3600000, -1, "1:00:00"},
        {"elapsed-time", -61000, -1, "-1:01"},
        {"minus-sign", -1, -1, "-"},
        {"minus-sign", 5, -1, ""},
        {"sign", 5, -1, "+"},
        {"sign", -5, -1, "-"},
        {"sign", 0, -1, ""},
    };
    for (const auto& r : rows) {
        char out[16];
        EXPECT_TRUE(format_time_text_part(r.id, r.value, r.top, out, sizeof out)) << r.id;
        EXPECT_STREQ(out, r.text) << r.id << " " << r.value;
    }
    char out[16];
    EXPECT_FALSE(format_time_text_part("text", 0, -1, out, sizeof out));
}

TEST_F(TimeWidgets, SetvalueWritesEveryPartAndTheTopUnitCarriesTheSign) {
    PELUview* v = View("<svg id=\"w\" type=\"time-text\">" + Part("minute-text") + Part("second-text") + Part("sign") +
                       "<svg id=\"hidden\" display=\"none\">" + Part("hour-text") + "</svg></svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Send(v, "w", kpelu_ev_setvalue, U, U, -75000), 0);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "w"), kpelu_attr_value), -75000);
    // the hidden hour does not take the top: the minutes carry the sign
    EXPECT_EQ(Text(v, "minute-text"), "-1");
    EXPECT_EQ(Text(v, "second-text"), "15");
    EXPECT_EQ(Text(v, "sign"), "-");
    // zero leaves the sign untouched
    EXPECT_EQ(Send(v, "w", kpelu_ev_setvalue, U, U, 0), 0);
    EXPECT_EQ(Text(v, "minute-text"), "0");
    EXPECT_EQ(Text(v, "sign"), "-");
}

TEST_F(TimeWidgets, TimeTextRefusesANonWidgetElement) {
    PELUview* v = View("<g id=\"g\"/>");
    ASSERT_NE(v, nullptr);
    int32_t status = -1;
    InLoop(
        [&] { status = time_text_widget_event(v, PELU_REF_SYSTEM, Elem(v, "g"), Now(), kpelu_ev_setvalue, U, U, 1); });
    EXPECT_EQ(status, PELU_ERR_INVALID);
}

TEST(SpriteFramePath, RewritesTheLastNumberBetweenUnderscoreAndDot) {
    struct {
        const char* path;
        int32_t frame;
        int32_t result;
        const char* out;
    } rows[] = {
        {"walk_07.png", 3, 1, "walk_03.png"},
        {"walk_07.png", 123, 1, "walk_123.png"},
        {"walk_007.png", 5, 1, "walk_005.png"},
        {"a_1.b.png", 2, 1, "a_2.b.png"},
        {"dir_9/x_10.png", 11, 1, "dir_9/x_11.png"},
        {"icon.png", 3, 0, "icon.png"},
        {"icon_.png", 3, 0, "icon_.png"},
        {"12.png", 3, 0, "12.png"},
    };
    for (const auto& r : rows) {
        char path[PELU_SPRITE_PATH_SIZE] = {};
        std::strcpy(path, r.path);
        EXPECT_EQ(make_sprite_frame_path(path, r.frame), r.result) << r.path;
        EXPECT_STREQ(path, r.out) << r.path;
    }
}

TEST(SpriteFramePath, ANumberThatWouldOverflowTheFieldKeepsTheOldOne) {
    char path[PELU_SPRITE_PATH_SIZE] = {};
    std::string name = std::string(PELU_SPRITE_PATH_SIZE - 7, 'x') + "_1.png";  // 95 characters
    std::strcpy(path, name.c_str());
    EXPECT_EQ(make_sprite_frame_path(path, 12), 1);
    EXPECT_EQ(std::string(path), name);
    EXPECT_EQ(make_sprite_frame_path(path, 7), 1);
    EXPECT_EQ(std::string(path).substr(name.size() - 6), "_7.png");
}

TEST(ProgressBar, SweepIsClampedAndCanRunCounterClockwise) {
    struct {
        int32_t percent;
        int64_t mode;
        int32_t sweep;
    } rows[] = {{25, U, 90}, {25, 2, -270}, {25, 12, -270}, {25, 21, 90}, {150, 0, 360}, {-5, 0, 0}, {0, 2, -360}};
    for (const auto& r : rows)
        EXPECT_EQ(progress_sweep_angle(r.percent, r.mode), r.sweep) << r.percent << " " << r.mode;
}

TEST_F(TimeWidgets, ProgressBarShowsTheClampedValueButAnswersTheStoredOne) {
    PELUview* v = View(R"(<svg id="arc" type="progress-bar" value="0"><arc id="progress" sweep-angle="0"/></svg>)"
                       R"(<svg id="bar" type="progress-bar" value="0"><rect id="progress-rect" width="0"/></svg>)");
    ASSERT_NE(v, nullptr);
    struct {
        int64_t value;
        int16_t sweep;
        uint32_t percent;
    } rows[] = {{150, 360, 100}, {-5, 0, 0}, {25, 90, 25}};
    for (const auto& r : rows) {
        EXPECT_EQ(Send(v, "arc", kpelu_ev_setvalue, U, 1, r.value), 0);
        EXPECT_EQ(Send(v, "bar", kpelu_ev_setvalue, U, 1, r.value), 0);
        int32_t answer = 0;
        EXPECT_EQ(Send(v, "arc", kpelu_ev_getvalue, U, U, static_cast<int64_t>(reinterpret_cast<intptr_t>(&answer))),
                  0);
        EXPECT_EQ(answer, r.value);
        EXPECT_EQ(static_cast<int16_t>(pelu_elem_attr(v, Elem(v, "progress"), kpelu_attr_sweep_angle, 0)), r.sweep);
        EXPECT_EQ((pelu_elem_attr(v, Elem(v, "progress-rect"), kpelu_attr_width, 0) >> 16) & 0xFFFu, r.percent);
    }
}

TEST_F(TimeWidgets, ProgressBarAnimatesOnlyAnAnimatedChangeThroughItsAnimation) {
    PELUview* v = View(R"(<svg id="bar" type="progress-bar" value="0"><rect id="progress-rect" width="0"/>)"
                       R"(<animate id="progress-anim" attributeName="width" to="0%" dur="1s"/></svg>)"
                       R"(<svg id="dial" type="progress-bar" mode="2" value="0"><arc id="progress" sweep-angle="0">)"
                       R"(<animate id="progress-anim" attributeName="sweep-angle" to="0" dur="1s"/></arc></svg>)");
    ASSERT_NE(v, nullptr);
    auto to = [&](const char* widget) {
        char text[32] = {};
        InLoop([&] {
            int32_t anim = static_cast<int32_t>(find_relative_svgml_elem(v, static_cast<uint32_t>(Elem(v, widget)), 0,
                                                                         PELU_FIND_FOLLOWING, 0, "progress-anim"));
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(anim));
            peluGetElementAttributeValue(v, h, "to", text, sizeof text);
        });
        return std::string(text);
    };
    auto width = [&] { return (pelu_elem_attr(v, Elem(v, "progress-rect"), kpelu_attr_width, 0) >> 16) & 0xFFFu; };
    // animated: the animation gets the end value, the bar itself waits for it
    EXPECT_EQ(Send(v, "bar", kpelu_ev_setvalue, U, 0, 40), 0);
    EXPECT_EQ(to("bar"), "40%");
    EXPECT_EQ(width(), 0u);
    // quiet: straight to the bar
    EXPECT_EQ(Send(v, "bar", kpelu_ev_setvalue, U, 1, 60), 0);
    EXPECT_EQ(width(), 60u);
    EXPECT_EQ(to("bar"), "40%");
    // an angle animation counter-clockwise
    EXPECT_EQ(Send(v, "dial", kpelu_ev_setvalue, U, 0, 25), 0);
    EXPECT_EQ(to("dial"), "-270");
}

TEST_F(TimeWidgets, ApplicationWidgetHandsEventsToItsView) {
    PELUview* v = View(R"(<svg id="app" type="application-widget"/>)");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    EXPECT_EQ(Send(v, "app", kpelu_ev_click, 1, 2, 3), 0);
    bool seen = false;
    for (const tEventRecord& r : event_records()) {
        if (r.from_view_callback && r.code == kpelu_ev_click && r.value == 1 && r.second == 3) seen = true;
    }
    EXPECT_TRUE(seen);
}

TEST(DateText, SecondsAreSeenOnlyInTheirConversions) {
    struct {
        const char* format;
        bool seconds;
    } rows[] = {{"%H:%M", false}, {"%H:%M:%S", true}, {"%T", true},  {"%r", true},   {"%c", true},   {"%X", true},
                {"%Ec", true},    {"%EX", true},      {"%OS", true}, {"%OH", false}, {"%%S", false}, {"%d.%m", false}};
    for (const auto& r : rows) EXPECT_EQ(time_format_shows_seconds(r.format), r.seconds) << r.format;
}

TEST(DateText, ReArmsJustAfterTheNextMinuteOrSecond) {
    struct {
        int64_t interval;
        int64_t now;
        int64_t delay;
    } rows[] = {{60000, 1700000000000LL, 40005},
                {60000, 1700000039250LL, 750 + 5},
                {1000, 1700000000250LL, 755},
                {10, 1700000000250LL, 10}};
    for (const auto& r : rows) EXPECT_EQ(time_widget_delay(r.interval, r.now), r.delay) << r.interval << " " << r.now;
}

TEST_F(TimeWidgets, DateTextFormatsItsTimeAndShowsDashesWithoutAFormat) {
    PELUview* v = View(R"(<svg id="d" type="date-text" value="0"><text id="format">%H:%M</text>)"
                       R"(<text id="text">????????</text></svg>)"
                       R"(<svg id="e" type="date-text" value="0"><text id="format"></text>)"
                       R"(<svg id="inner"><text id="text">????????</text></svg></svg>)");
    ASSERT_NE(v, nullptr);
    // The fixture's clock stands still at 1700000000 s, 2023-11-14 22:13:20 UTC.
    ASSERT_EQ(glueGetTime(ctx_), 1700000000000LL);
    EXPECT_EQ(Send(v, "d", kpelu_ev_reload, U, U, 2), 0);
    EXPECT_EQ(Text(v, "d"), "22:13");
    // one hour east
    EXPECT_EQ(Send(v, "d", kpelu_ev_setvalue, U, U, 60), 0);
    EXPECT_EQ(Text(v, "d"), "23:13");
    EXPECT_EQ(Send(v, "e", kpelu_ev_reload, U, U, 2), 0);
    EXPECT_EQ(Text(v, "e"), "--");
}

TEST_F(TimeWidgets, GraphCanvasNormalisesItsModeClampsItsValueAndLimitsItsPoints) {
    PELUview* v = View(R"(<svg id="graph" type="graph-canvas" mode="0" value="0" width="100" height="50"/>)"
                       R"(<g id="group"/>)");
    ASSERT_NE(v, nullptr);
    auto send = [&](const char* id, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
        int32_t status = -1;
        InLoop([&] { status = graph_canvas_widget_event(v, PELU_REF_SYSTEM, Elem(v, id), Now(), code, w1, w2, w3); });
        return status;
    };
    send("graph", kpelu_ev_load, U, U, 1);
    send("graph", kpelu_ev_load, U, U, 2);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "graph"), kpelu_attr_mode), 111111);
    send("graph", kpelu_ev_setvalue, U, U, 1500);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "graph"), kpelu_attr_value), 1000);
    send("graph", kpelu_ev_setvalue, U, U, -3);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "graph"), kpelu_attr_value), 0);
    std::vector<float> points = {0.0f, 0.5f, 1.0f, 0.5f};
    EXPECT_EQ(send("graph", kpelu_ev_setdata, 101, 16, static_cast<int64_t>(reinterpret_cast<intptr_t>(points.data()))),
              0);
    std::vector<float> many(2 * (PELU_GRAPH_MAX_POINTS + 1), 0.5f);
    EXPECT_EQ(send("graph", kpelu_ev_setdata, 101, static_cast<int64_t>(many.size()) * 4,
                   static_cast<int64_t>(reinterpret_cast<intptr_t>(many.data()))),
              PELU_ERR_INVALID);
    PELUgraphContext g;
    std::memcpy(&g, pelu_elem(v, Elem(v, "graph")) + 112, sizeof g);
    ASSERT_NE(+g.data, nullptr);
    EXPECT_EQ(g.data->count, 2);
    EXPECT_EQ(g.width, 100);
    // an external buffer in internal-buffer mode is refused
    uint8_t buffer[16];
    EXPECT_EQ(send("graph", kpelu_ev_setdata, 102, 16, static_cast<int64_t>(reinterpret_cast<intptr_t>(buffer))),
              PELU_ERR_INVALID);
    send("graph", kpelu_ev_unload, U, U, 2);
    std::memcpy(&g, pelu_elem(v, Elem(v, "graph")) + 112, sizeof g);
    EXPECT_EQ(+g.data, nullptr);
    EXPECT_EQ(send("group", kpelu_ev_paint, U, U, U), PELU_ERR_INVALID);
}

class GraphWidget : public TimeWidgets {
protected:
    int32_t SendGraph(PELUview* v, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
        int32_t status = -1;
        InLoop(
            [&] { status = graph_canvas_widget_event(v, PELU_REF_SYSTEM, Elem(v, "graph"), Now(), code, w1, w2, w3); });
        return status;
    }
    PELUgraphContext Context(PELUview* v) {
        PELUgraphContext g;
        std::memcpy(&g, pelu_elem(v, Elem(v, "graph")) + 112, sizeof g);
        return g;
    }
    int32_t SetPoints(PELUview* v, const std::vector<float>& p) {
        return SendGraph(v, kpelu_ev_setdata, 101, static_cast<int64_t>(p.size()) * 4,
                         static_cast<int64_t>(reinterpret_cast<intptr_t>(p.data())));
    }
    static uint8_t Visibility(PELUview* v, int32_t e) { return *pelu_elem_attr_pointer(v, e, kpelu_attr_visibility); }
    static int16_t Translation(PELUview* v, int32_t e, int axis) {
        return static_cast<int16_t>(pelu_rd32(pelu_elem_attr_pointer(v, e, kpelu_attr_transform) + 4 * axis) & 0xFFFF);
    }
    void TearDownGraph(PELUview* v) { SendGraph(v, kpelu_ev_unload, U, U, 2); }
};

constexpr const char* kGraphChildren = R"(<line id="graph-line" fill="#ff0000" opacity="1" stroke-width="4"/>)"
                                       R"(<g id="end-marker"/><g id="min-marker"/><g id="start-marker"/>)"
                                       R"(<rect id="graph-background" fill="#00ff00" opacity="0.5"/>)";

TEST_F(GraphWidget, ChildrenGiveTheLineTheBackgroundAndTheMarkersAndAreHidden) {
    PELUview* v = View(std::string(R"(<svg id="graph" type="graph-canvas" mode="111111" width="100" height="50">)") +
                       kGraphChildren + "</svg>");
    ASSERT_NE(v, nullptr);
    SendGraph(v, kpelu_ev_load, U, U, 1);
    SendGraph(v, kpelu_ev_load, U, U, 2);
    PELUgraphContext g = Context(v);
    const uint32_t flags = g.flags, colour = g.line_colour, background = g.background1_or_last_y;
    const int16_t width = g.line_width;
    EXPECT_NE(flags & PELU_GRAPH_LINE, 0u);
    EXPECT_NE(flags & PELU_GRAPH_SOLID_BACKGROUND, 0u);
    EXPECT_EQ(flags & (PELU_GRAPH_LINE_LOW | PELU_GRAPH_LINE_HIGH | PELU_GRAPH_GRADIENT_BACKGROUND), 0u);
    EXPECT_EQ((flags >> 20) & 0xFu, 0xDu);  // min, start and end markers
    EXPECT_EQ(width, 4);
    EXPECT_EQ(colour >> 24, 255u);
    EXPECT_EQ(background >> 24, 127u);  // 0.5 is 128 / 256
    for (const char* id : {"graph-line", "graph-background", "end-marker", "min-marker"}) {
        EXPECT_EQ(Visibility(v, Elem(v, id)), 0) << id;
    }
    TearDownGraph(v);
}

TEST_F(GraphWidget, StaticGraphMarkersFollowTheRevealedPartOfTheLine) {
    PELUview* v =
        View(std::string(R"(<svg id="graph" type="graph-canvas" mode="111111" value="500" width="100" height="50">)") +
             kGraphChildren + "</svg>");
    ASSERT_NE(v, nullptr);
    SendGraph(v, kpelu_ev_load, U, U, 1);
    SendGraph(v, kpelu_ev_load, U, U, 2);
    // markers stay hidden until there is data to follow
    SendGraph(v, kpelu_ev_paint, U, U, U);
    EXPECT_EQ(Visibility(v, Elem(v, "end-marker")), 0);
    ASSERT_EQ(SetPoints(v, {0.0f, 0.0f, 1.0f, 1.0f}), 0);
    SendGraph(v, kpelu_ev_paint, U, U, U);
    const int32_t end = Elem(v, "end-marker"), low = Elem(v, "min-marker"), start = Elem(v, "start-marker");
    EXPECT_EQ(Visibility(v, end), 1);
    EXPECT_EQ(Translation(v, end, 0), 50);  // where the line crosses the middle
    EXPECT_EQ(Translation(v, end, 1), 25);
    EXPECT_EQ(Translation(v, low, 0), 0);
    EXPECT_EQ(Translation(v, low, 1), 49);  // kept inside the buffer
    EXPECT_EQ(Translation(v, start, 0), 0);
    // the whole line: the end marker goes to the last point
    SendGraph(v, kpelu_ev_setvalue, U, U, 1000);
    SendGraph(v, kpelu_ev_paint, U, U, U);
    EXPECT_EQ(Translation(v, end, 0), 99);
    EXPECT_EQ(Translation(v, end, 1), 0);
    TearDownGraph(v);
}

TEST_F(GraphWidget, ContinuousGraphKeepsALonePointAndDrawsOnFromItWithTheEndMarker) {
    // 8-bit alpha, no soft edge, internal buffer, continuous, erase and gradient windows
    PELUview* v = View(std::string(R"(<svg id="graph" type="graph-canvas" mode="223111" width="100" height="50">)") +
                       kGraphChildren + "</svg>");
    ASSERT_NE(v, nullptr);
    SendGraph(v, kpelu_ev_load, U, U, 1);
    SendGraph(v, kpelu_ev_load, U, U, 2);
    PELUgraphContext g = Context(v);
    EXPECT_EQ((g.flags >> 20) & 0xFu, 0x8u);  // only the end marker
    ASSERT_EQ(SetPoints(v, {0.1f, 0.5f}), 0);
    g = Context(v);
    const float kept = g.length_or_last_x;
    EXPECT_FLOAT_EQ(kept, 0.1f);
    auto lit = [&] {
        PELUgraphContext c = Context(v);
        int32_t n = 0;
        for (int32_t i = 0; i < c.buffer_bytes; ++i) n += c.data->pixels[i] != 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lit(), 0);
    ASSERT_EQ(SetPoints(v, {0.3f, 0.5f, 0.5f, 0.5f}), 0);
    EXPECT_GT(lit(), 0);
    g = Context(v);
    const float last = g.length_or_last_x;
    EXPECT_FLOAT_EQ(last, 0.5f);
    EXPECT_EQ(Visibility(v, Elem(v, "end-marker")), 1);
    EXPECT_EQ(Translation(v, Elem(v, "end-marker"), 0), 50);
    // no points: the buffer is cleared and the pen forgotten
    EXPECT_EQ(SendGraph(v, kpelu_ev_setdata, 101, 0, 0), 0);
    EXPECT_EQ(lit(), 0);
    g = Context(v);
    EXPECT_TRUE(std::isnan(g.length_or_last_x));
    TearDownGraph(v);
}

TEST_F(GraphWidget, AnExternalBufferStartsClearedWithoutALastPointAndHidesTheMarkers) {
    // 8-bit alpha, no soft edge, external buffer, continuous
    PELUview* v = View(std::string(R"(<svg id="graph" type="graph-canvas" mode="223211" width="100" height="50">)") +
                       kGraphChildren + "</svg>");
    ASSERT_NE(v, nullptr);
    SendGraph(v, kpelu_ev_load, U, U, 1);
    SendGraph(v, kpelu_ev_load, U, U, 2);
    std::vector<uint8_t> first(100 * 50, 0xFF), second(100 * 50, 0xFF);
    auto hand_over = [&](std::vector<uint8_t>& b) {
        return SendGraph(v, kpelu_ev_setdata, 102, static_cast<int64_t>(b.size()),
                         static_cast<int64_t>(reinterpret_cast<intptr_t>(b.data())));
    };
    ASSERT_EQ(hand_over(first), 0);
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), 100 * 50);
    ASSERT_EQ(SetPoints(v, {0.1f, 0.5f, 0.3f, 0.5f}), 0);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint8_t p) { return p != 0; }), 0);
    const int32_t end = Elem(v, "end-marker");
    EXPECT_EQ(Visibility(v, end), 1);
    ASSERT_EQ(hand_over(second), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), 0), 100 * 50);
    EXPECT_EQ(Visibility(v, end), 0);
    PELUgraphContext g = Context(v);
    EXPECT_TRUE(std::isnan(g.length_or_last_x));
    EXPECT_EQ(g.last_value, static_cast<int16_t>(0x8000));
    // the next point starts a new line: nothing is drawn from the old pen
    ASSERT_EQ(SetPoints(v, {0.6f, 0.5f}), 0);
    EXPECT_EQ(std::count(second.begin(), second.end(), 0), 100 * 50);
    TearDownGraph(v);
}

TEST_F(GraphWidget, AnExternalBufferTooSmallIsRefusedAndNeverWrittenPast) {
    // 8-bit alpha, no soft edge, external buffer, static: 100 x 50 needs 5000 bytes
    PELUview* v = View(std::string(R"(<svg id="graph" type="graph-canvas" mode="111211" width="100" height="50">)") +
                       kGraphChildren + "</svg>");
    ASSERT_NE(v, nullptr);
    SendGraph(v, kpelu_ev_load, U, U, 1);
    SendGraph(v, kpelu_ev_load, U, U, 2);
    constexpr size_t kGiven = 1000;
    std::vector<uint8_t> memory(kGiven + 5000, 0xAB);  // the caller's buffer, then what lies beyond it
    EXPECT_EQ(SendGraph(v, kpelu_ev_setdata, 102, static_cast<int64_t>(kGiven),
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(memory.data()))),
              84);
    PELUgraphContext g = Context(v);
    EXPECT_EQ(g.data->pixels, nullptr);
    ASSERT_EQ(SetPoints(v, {0.0f, 0.0f, 1.0f, 1.0f}), 0);
    SendGraph(v, kpelu_ev_paint, U, U, U);
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 0xAB), static_cast<std::ptrdiff_t>(memory.size()))
        << "a refused buffer is neither cleared nor drawn into, nor what follows it";
    // A buffer allocated at exactly its given size: under AddressSanitizer any
    // read or write past it, by the data, a clearing or a paint, stops the test.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[kGiven]);
    std::fill(exact.get(), exact.get() + kGiven, 0xAB);
    EXPECT_EQ(SendGraph(v, kpelu_ev_setdata, 102, static_cast<int64_t>(kGiven),
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(exact.get()))),
              84);
    ASSERT_EQ(SetPoints(v, {0.0f, 0.0f, 1.0f, 1.0f}), 0);
    SendGraph(v, kpelu_ev_paint, U, U, U);
    EXPECT_EQ(SendGraph(v, kpelu_ev_setdata, 101, 0, 0), 0);
    EXPECT_EQ(std::count(exact.get(), exact.get() + kGiven, 0xAB), static_cast<std::ptrdiff_t>(kGiven));
    // a buffer of the full size is taken and drawn into
    std::vector<uint8_t> enough(5000, 0xAB);
    ASSERT_EQ(SendGraph(v, kpelu_ev_setdata, 102, static_cast<int64_t>(enough.size()),
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(enough.data()))),
              0);
    ASSERT_EQ(SetPoints(v, {0.0f, 0.0f, 1.0f, 1.0f}), 0);
    EXPECT_GT(std::count_if(enough.begin(), enough.end(), [](uint8_t p) { return p != 0 && p != 0xAB; }), 0);
    TearDownGraph(v);
}

TEST_F(GraphWidget, AlongTheLengthGraphDrawsOnlyItsRevealedLength) {
    PELUview* v = View(R"(<svg id="graph" type="graph-canvas" mode="112111" value="500" width="100" height="50">)"
                       R"(<line id="graph-line" fill="#ffffff" opacity="1" stroke-width="2"/></svg>)");
    ASSERT_NE(v, nullptr);
    SendGraph(v, kpelu_ev_load, U, U, 1);
    SendGraph(v, kpelu_ev_load, U, U, 2);
    ASSERT_EQ(SetPoints(v, {0.0f, 0.5f, 1.0f, 0.5f}), 0);
    auto column_lit = [&](int32_t x) {
        PELUgraphContext c = Context(v);
        for (int32_t y = 0; y < c.height; ++y) {
            if (c.data->pixels[y * c.row_pixels + x] != 0) return true;
        }
        return false;
    };
    SendGraph(v, kpelu_ev_paint, U, U, U);
    EXPECT_TRUE(column_lit(20));
    EXPECT_FALSE(column_lit(80));
    SendGraph(v, kpelu_ev_setvalue, U, U, 1000);
    SendGraph(v, kpelu_ev_paint, U, U, U);
    EXPECT_TRUE(column_lit(20));  // kept from the first part
    EXPECT_TRUE(column_lit(80));
    TearDownGraph(v);
}

std::string ClockPart(const char* id) {
    return std::string("<svg id=\"") + id + "\"><text id=\"text\">????????</text></svg>";
}

TEST_F(TimeWidgets, ClockHoursFollowTheTimeStyle) {
    constexpr int64_t k_midnight = 1699920000;  // 00:00 UTC
    struct {
        int64_t seconds;  // after midnight
        int32_t mode;
        const char* hour;
        const char* tens;
        const char* ones;
    } rows[] = {
        {7 * 60, 0, "00", "0", "0"},
        {7 * 60, 40, "12", "1", "2"},
        {7 * 60, 20, "12", "1", "2"},
        {13 * 3600 + 5 * 60, 20, "01", "0", "1"},
        {13 * 3600 + 5 * 60, 30, "13", "1", "3"},
        {13 * 3600 + 5 * 60, 70, "13", "1", "3"},  // above 5 counts as 24-hour
    };
    for (const auto& r : rows) {
        PELUview* v =
            View(R"(<svg id="c" type="clock-widget" mode="0" value="0">)" + ClockPart("hour-text") +
                 ClockPart("hour-text-tens") + ClockPart("hour-text-ones") + ClockPart("minute-text") + "</svg>");
        ASSERT_NE(v, nullptr);
        glueSetTime(ctx_, (k_midnight + r.seconds) * 1000);
        pelu_set_widget_int(v, Elem(v, "c"), kpelu_attr_mode, r.mode);
        Send(v, "c", kpelu_ev_load, U, U, 1);
        EXPECT_EQ(Send(v, "c", kpelu_ev_setvalue, U, 0, 0), 0);
        EXPECT_EQ(Text(v, "hour-text"), r.hour) << r.mode << " " << r.seconds;
        EXPECT_EQ(Text(v, "hour-text-tens"), r.tens) << r.mode << " " << r.seconds;
        EXPECT_EQ(Text(v, "hour-text-ones"), r.ones) << r.mode << " " << r.seconds;
        EXPECT_EQ(Text(v, "minute-text"), r.seconds < 3600 ? "07" : "05");
    }
}

// A hand's rotation in degrees (16.16 in its transform), NaN when undefined.
double HandAngle(PELUview* v, int32_t e) {
    uint8_t* t = pelu_elem_attr_pointer(v, e, kpelu_attr_transform);
    if (t == nullptr) return -1000;
    uint32_t a = pelu_rd32(t + 12);
    return a == 0x80000000u ? -2000 : static_cast<int32_t>(a) / 65536.0;
}

TEST_F(TimeWidgets, ClockHandsTurnWithTheTimeAndTheirOwnTurnAndShift) {
    constexpr int64_t k_midnight = 1699920000;  // 00:00 UTC
    PELUview* v = View(R"(<svg id="c" type="clock-widget" value="0">)"
                       R"(<g id="hour-hand"/><g id="minute-hand" value="5"/>)"
                       R"x(<g id="second-hand" transform="rotate(180)"/><g id="sweep-second-hand"/>)x"
                       R"(<g id="third-hand"/><g id="fourth-hand"/></svg>)");
    ASSERT_NE(v, nullptr);
    // 15:30:15.250
    glueSetTime(ctx_, (k_midnight + 15 * 3600 + 30 * 60 + 15) * 1000 + 250);
    Send(v, "c", kpelu_ev_load, U, U, 1);
    Send(v, "c", kpelu_ev_setvalue, U, 0, 0);
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "hour-hand")), 360.0 * (3 * 60 + 30) / 720);
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "minute-hand")), 35 * 6.0);  // shifted by 5 minutes
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "second-hand")), 15 * 3.0);  // a half turn per minute
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "sweep-second-hand")), 15250 * 360.0 / 60000);
    // the spinning hands step on every paint and keep within a turn
    for (int i = 0; i < 61; ++i) Send(v, "c", kpelu_ev_paint);
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "third-hand")), std::fmod(61 * 6.0, 360.0));
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "fourth-hand")), -std::fmod(61 * 4.0, 360.0));
}

TEST_F(TimeWidgets, ClockReArmsAsFinelyAsItsPartsNeedAndOnlyOnTheTopmostView) {
    constexpr int64_t k_midnight = 1699920000;
    struct {
        const char* parts;
        int64_t delay;
    } rows[] = {
        {R"(<g id="minute-hand"/>)", 60005 - 15250},
        {R"(<g id="minute-hand"/><g id="second-hand"/>)", 1000 + 5 - 250},
        {R"(<g id="minute-hand"/><g id="sweep-minute-hand"/>)", 10},
    };
    for (const auto& r : rows) {
        PELUview* v = View(std::string(R"(<svg id="c" type="clock-widget" value="0">)") + r.parts + "</svg>");
        ASSERT_NE(v, nullptr);
        glueSetTime(ctx_, (k_midnight + 30 * 60 + 15) * 1000 + 250);
        Send(v, "c", kpelu_ev_load, U, U, 1);
        ec_->topmost = v;
        Send(v, "c", kpelu_ev_setvalue, U, 0, 0);
        int64_t delay = -1;
        for (const PELUeventTimer& t : ec_->timers) {
            if (t.view == v && t.target == Elem(v, "c")) delay = t.due - Now();
        }
        EXPECT_EQ(delay, r.delay) << r.parts;
        cancel_event_timers(v);
        // covered: no timer
        ec_->topmost = nullptr;
        Send(v, "c", kpelu_ev_setvalue, U, 0, 0);
        bool armed = false;
        for (const PELUeventTimer& t : ec_->timers) armed = armed || (t.view == v && t.target == Elem(v, "c"));
        EXPECT_FALSE(armed) << r.parts;
    }
}

// The reference time lives in the widget's data area, written by other code.
TEST_F(TimeWidgets, CountDownPastItsReferenceShowsZeroHighlightsItselfAndStops) {
    constexpr int64_t k_reference = 1699920000 + 3600;
    PELUview* v = View(R"(<svg id="c" type="clock-widget" data-size="16" mode="200" value="0">)" +
                       ClockPart("hour-text") + ClockPart("minute-text") + ClockPart("second-text") + "</svg>");
    ASSERT_NE(v, nullptr);
    const int32_t c = Elem(v, "c");
    ASSERT_GE(pelu_elem_own(v, c), 112u + 16u);
    Send(v, "c", kpelu_ev_load, U, U, 1);
    pelu_wr32(pelu_elem(v, c) + 112 + 4, static_cast<uint32_t>(k_reference));
    ec_->topmost = v;
    struct {
        int64_t now;  // seconds
        const char* hour;
        const char* minute;
        const char* second;
        bool expired;
    } rows[] = {
        {k_reference - 3725, "01", "02", "05", false},
        {k_reference - 1, "00", "00", "01", false},
        {k_reference, "00", "00", "00", true},
        {k_reference + 500, "00", "00", "00", true},
    };
    for (const auto& r : rows) {
        glueSetTime(ctx_, r.now * 1000);
        cancel_event_timers(v);
        ASSERT_EQ(pelu_event_enter_actions(ctx_), 1);
        const int32_t before = ec_->queue_write;
        call_event_handler(v, PELU_REF_SYSTEM, c, Now(), kpelu_ev_setvalue, U, 0, 0);
        bool highlighted = false;
        for (int32_t i = before; i != ec_->queue_write;) {
            i = (i + 1) % static_cast<int32_t>(PELU_EVENT_RING);
            const PELUevent& ev = ec_->ring[i];
            highlighted = highlighted || (ev.view == v && ev.target == c && ev.code == 22u);  // highlight
        }
        bool armed = false;
        for (const PELUeventTimer& t : ec_->timers) armed = armed || (t.view == v && t.target == c);
        pelu_event_leave_actions(ctx_, Now());
        EXPECT_EQ(Text(v, "hour-text"), r.hour) << r.now;
        EXPECT_EQ(Text(v, "minute-text"), r.minute) << r.now;
        EXPECT_EQ(Text(v, "second-text"), r.second) << r.now;
        EXPECT_EQ(highlighted, r.expired) << r.now;
        EXPECT_EQ(armed, !r.expired) << r.now;
    }
}

TEST_F(TimeWidgets, OvalHandFollowsTheLastHandAngle) {
    constexpr int64_t k_midnight = 1699920000;
    // 00:15: the minute hand at 90 degrees, so the oval is met at 0 degrees
    PELUview* v = View(R"(<svg id="c" type="clock-widget" value="0"><g id="minute-hand"/>)"
                       R"(<svg id="oval-clock-hand" type="test-recorder" x="0" y="0" width="100" height="60"/></svg>)");
    ASSERT_NE(v, nullptr);
    glueSetTime(ctx_, (k_midnight + 15 * 60) * 1000);
    Send(v, "c", kpelu_ev_load, U, U, 1);
    Send(v, "c", kpelu_ev_setvalue, U, 0, 0);
    EXPECT_DOUBLE_EQ(HandAngle(v, Elem(v, "minute-hand")), 90.0);
    uint8_t* y = pelu_elem_attr_pointer(v, Elem(v, "oval-clock-hand"), kpelu_attr_y);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd32(y) & 0xFFFF), 30 - 50);
}

TEST_F(TimeWidgets, GraphCanvasWithAnotherDataSizeIsLoggedAndRefusesEveryEvent) {
    PELUview* v = View(R"(<svg id="g" type="test-recorder" width="100" height="50"/>)");
    ASSERT_NE(v, nullptr);
    for (uint32_t code : {kpelu_ev_load, kpelu_ev_setvalue, kpelu_ev_paint}) {
        int32_t status = 0;
        InLoop([&] { status = graph_canvas_widget_event(v, PELU_REF_SYSTEM, Elem(v, "g"), Now(), code, U, U, 1); });
        EXPECT_EQ(status, PELU_ERR_INVALID) << code;
    }
    EXPECT_FALSE(Reports("graph-canvas: expected data size 60, have").empty());
}

TEST_F(TimeWidgets, ClockSetmodeReplacesOnlyTheGivenDigits) {
    PELUview* v = View(R"(<svg id="c" type="clock-widget" value="0">)" + ClockPart("hour-text") + "</svg>");
    ASSERT_NE(v, nullptr);
    Send(v, "c", kpelu_ev_load, U, U, 1);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "c"), kpelu_attr_mode), U);
    Send(v, "c", kpelu_ev_setmode, U, U, 3);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "c"), kpelu_attr_mode), 13);
    Send(v, "c", kpelu_ev_setmode, U, U, 240);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "c"), kpelu_attr_mode), 243);
    int32_t mode = 0;
    Send(v, "c", kpelu_ev_getmode, U, U, static_cast<int64_t>(reinterpret_cast<intptr_t>(&mode)));
    EXPECT_EQ(mode, 243);
}

TEST_F(TimeWidgets, SpriteImageWritesTheFrameIntoItsImagesAndReportsNamesWithoutOne) {
    PELUview* v = View(R"(<svg id="s" type="sprite-image" value="0"><image id="walk" href="walk_07.png"/>)"
                       R"(<image id="icon" href="icon.png"/></svg>)");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Send(v, "s", kpelu_ev_setvalue, U, U, 3), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(pelu_elem(v, Elem(v, "walk")) + 72), "walk_03.png");
    EXPECT_STREQ(reinterpret_cast<const char*>(pelu_elem(v, Elem(v, "icon")) + 72), "icon.png");
    int32_t value = 0;
    EXPECT_EQ(Send(v, "s", kpelu_ev_getvalue, U, U, static_cast<int64_t>(reinterpret_cast<intptr_t>(&value))), 0);
    EXPECT_EQ(value, 3);
}

TEST_F(TimeWidgets, AlignedContentMovesItsChildrenAndIgnoresInvalidValues) {
    PELUview* v = View(R"(<svg id="a" type="aligned-content" value="22" width="100" height="100">)"
                       R"(<rect id="r" x="7" y="9" width="10" height="10"/></svg>)");
    ASSERT_NE(v, nullptr);
    auto px = [&](uint32_t attribute) {
        return static_cast<int16_t>(pelu_elem_attr(v, Elem(v, "r"), attribute, 0) & 0xFFFF);
    };
    Send(v, "a", kpelu_ev_load, U, U, 2);
    EXPECT_EQ(px(kpelu_attr_x), 0);
    EXPECT_EQ(px(kpelu_attr_y), 0);
    EXPECT_EQ(Send(v, "a", kpelu_ev_setvalue, U, U, 14), 0);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "a"), kpelu_attr_value), 22);
    EXPECT_EQ(Send(v, "a", kpelu_ev_setvalue, U, U, 13), 0);
    EXPECT_EQ(pelu_widget_int(v, Elem(v, "a"), kpelu_attr_value), 13);
    EXPECT_EQ(px(kpelu_attr_x), 90);
    EXPECT_EQ(px(kpelu_attr_y), 45);
    for (int64_t bad : {int64_t{U}, int64_t{-1}, int64_t{4}, int64_t{34}, int64_t{40}})
        EXPECT_FALSE(aligned_content_value_valid(bad)) << bad;
    for (int64_t good : {int64_t{0}, int64_t{3}, int64_t{10}, int64_t{23}, int64_t{33}})
        EXPECT_TRUE(aligned_content_value_valid(good)) << good;
}

TEST_F(TimeWidgets, AlignedContentMovesLinesGroupsAndSkipsHiddenChildren) {
    // content box: the line from (5, 8) to (25, 18) and the group's rectangle at (10, 10)
    PELUview* v = View(R"(<svg id="a" type="aligned-content" value="22" width="100" height="100">)"
                       R"(<line id="l" x1="5" y1="8" x2="25" y2="18"/>)"
                       R"x(<g id="g" transform="translate(10,10)"><rect width="5" height="5"/></g>)x"
                       R"(<rect id="hidden" display="none" x="50" y="50" width="5" height="5"/></svg>)");
    ASSERT_NE(v, nullptr);
    auto px = [&](const char* id, uint32_t attribute) {
        return static_cast<int16_t>(pelu_elem_attr(v, Elem(v, id), attribute, 0) & 0xFFFF);
    };
    Send(v, "a", kpelu_ev_load, U, U, 2);
    EXPECT_EQ(px("l", kpelu_attr_x1), 0);
    EXPECT_EQ(px("l", kpelu_attr_x2), 20);
    EXPECT_EQ(px("l", kpelu_attr_y1), 0);
    EXPECT_EQ(px("l", kpelu_attr_y2), 10);
    uint8_t* t = pelu_elem_attr_pointer(v, Elem(v, "g"), kpelu_attr_transform);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd32(t) & 0xFFFF), 5);
    EXPECT_EQ(static_cast<int16_t>(pelu_rd32(t + 4) & 0xFFFF), 2);
    EXPECT_EQ(px("hidden", kpelu_attr_x), 50);  // not displayed: left where it is
}

TEST_F(TimeWidgets, MixedTextFontStepsShrinkTooTallContentAndApplyLoadStepsFirst) {
    PELUview* v =
        View(R"(<svg id="m" type="mixed-text" width="100" height="50">)"
             R"(<var id="ufs_a" value="20"/><var id="dfs_b" value="3084"/>)"
             R"(<svg id="a" type="test-recorder" height="30"><text id="text" font-size="30">A</text></svg>)"
             R"(<svg id="b" type="test-recorder" height="40"><text id="text" font-size="30">B</text></svg></svg>)");
    ASSERT_NE(v, nullptr);
    auto font = [&](const char* widget) {
        int32_t w = Elem(v, widget);
        int32_t end = w + static_cast<int32_t>(pelu_elem_subtree(v, w));
        for (int32_t e = pelu_elem_next(v, w); e < end; e = pelu_elem_next(v, e)) {
            if (std::strcmp(pelu_elem_id_text(v, e), "text") == 0) {
                return std::make_pair(static_cast<int16_t>(pelu_elem_attr(v, e, kpelu_attr_font_size, 0)),
                                      static_cast<int16_t>(pelu_elem_attr(v, e, kpelu_attr_line_increment, 0)));
            }
        }
        return std::make_pair(int16_t{-1}, int16_t{-1});
    };
    event_records().clear();
    Send(v, "m", kpelu_ev_load, U, U, 2);
    EXPECT_EQ(font("a").first, 20);  // the load step
    // 70 px of content in 50: the too-tall step, 12 px with a line increment of 12, and b reloads
    EXPECT_EQ(font("b").first, 12);
    EXPECT_EQ(font("b").second, 12);
    bool reloaded = false;
    for (const tEventRecord& e : event_records()) reloaded = reloaded || (e.id == "b" && e.code == kpelu_ev_reload);
    EXPECT_TRUE(reloaded);
    // a second pass finds the step applied: no further reload, and the children are placed
    event_records().clear();
    Send(v, "m", kpelu_ev_reload, U, U, 2);
    for (const tEventRecord& e : event_records()) EXPECT_FALSE(e.id == "b" && e.code == kpelu_ev_reload);
}

TEST_F(TimeWidgets, MixedTextStacksItsChildrenAndGrowsToItsContent) {
    struct {
        const char* extra;
        int64_t align;
        int32_t first_y, second_y, height;
    } rows[] = {
        {"", 1, 15, 45, 100},
        {"", 2, 30, 60, 100},
        {"", 0, 0, 30, 100},
        {R"(<var id="min-height" value="50"/>)", 0, 0, 30, 70},
    };
    for (const auto& r : rows) {
        PELUview* v =
            View(std::string(R"(<svg id="parent" type="test-recorder"><svg id="m" type="mixed-text" value=")") +
                 std::to_string(r.align) + R"(" width="100" height="100">)" + r.extra +
                 R"(<svg id="a" y="3" height="30"/><svg id="b" height="40"/></svg></svg>)");
        ASSERT_NE(v, nullptr);
        event_records().clear();
        Send(v, "m", kpelu_ev_reload, U, U, 2);
        auto px = [&](const char* id, uint32_t attribute) {
            return static_cast<int16_t>(pelu_elem_attr(v, Elem(v, id), attribute, 0) & 0xFFFF);
        };
        EXPECT_EQ(px("a", kpelu_attr_y), r.first_y) << r.align << r.extra;
        EXPECT_EQ(px("b", kpelu_attr_y), r.second_y) << r.align << r.extra;
        EXPECT_EQ(px("m", kpelu_attr_height), r.height) << r.align << r.extra;
        bool told = false;
        for (const tEventRecord& e : event_records()) told = told || (e.id == "parent" && e.code == kpelu_ev_setsize);
        EXPECT_EQ(told, r.extra[0] != '\0') << r.align << r.extra;
    }
}

}  // namespace
