// Cycle view, transition cycle and tumbler view.
#include "products/common/src/qx_apps/widgets/qx_cycle_views.h"

#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"

namespace {

class CycleViews : public SmallWidgetTest {
protected:
    PELUview* Cycle(int32_t items, int32_t page = 336) {
        std::string inner;
        for (int32_t i = 0; i < items; ++i) {
            inner += "<svg id=\"i" + std::to_string(i) +
                     "\" type=\"cycleview-item\" x=\"0\" y=\"0\" width=\"336\" "
                     "height=\"100%\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></svg>";
        }
        return Open("/mnt/assets/widgets/cycle" + std::to_string(items) + "_" + std::to_string(page) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\"><svg id=\"cv\" type=\"cycleview\" data-size=\"48\" "
                    "system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" height=\"" +
                        std::to_string(page) + "\">" + inner + "</svg></svg>");
    }
    int32_t ItemY(PELUview* v, const char* id) {
        return static_cast<int16_t>(Qx_Widget_Word(v, Elem(v, id), kpelu_attr_y) & 0xFFFF);
    }
    int32_t GetValue(PELUview* v, const char* id) {
        int32_t out = -1;
        Send(v, Elem(v, id), QX_EV_GETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, Word(&out));
        return out;
    }
    // Lets the spring run until it stops (at most 5 s of fake time).
    void Settle(PELUview* v) {
        for (int32_t i = 0; i < 500 && (Data<CycleviewCb>(v, "cv").flags & QX_CYCLE_ANIMATING) != 0; ++i) Run(10);
    }
};

TEST(CycleSpring, DecaysToRestAndStopsExactly) {
    int32_t x = 0, v = 0;
    Qx_Cycle_Spring(336, 0, 0, &x, &v);
    EXPECT_EQ(x, 336);
    EXPECT_EQ(v, 0);
    Qx_Cycle_Spring(336, 0, 64, &x, &v);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 336);
    EXPECT_LT(v, 0) << "heading back to rest";
    Qx_Cycle_Spring(336, 0, 2000, &x, &v);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(v, 0);
}

TEST_F(CycleViews, GoingBackToTheFirstItemMovesForwardAndSettlesModuloTheCount) {
    PELUview* v = Cycle(3);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Data<CycleviewCb>(v, "cv").count, 3);
    ASSERT_EQ(Send(v, Elem(v, "cv"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, 2, 2), 0);  // at once
    EXPECT_EQ(Data<CycleviewCb>(v, "cv").index, 2);
    EXPECT_EQ(ItemY(v, "i2"), 0);
    EXPECT_EQ(Data<CycleviewCb>(v, "cv").centre, 2);
    ASSERT_EQ(Send(v, Elem(v, "cv"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, 0, 0), 0);  // animated
    CycleviewCb cb = Data<CycleviewCb>(v, "cv");
    EXPECT_EQ(cb.index, 3) << "forward to item 0, never back";
    EXPECT_NE(cb.flags & QX_CYCLE_ANIMATING, 0u);
    EXPECT_EQ(cb.x, 336);
    EXPECT_EQ(GetValue(v, "cv"), 0);
    EXPECT_EQ(ItemY(v, "i2"), 0) << "the spring starts where the view was";
    Run(100);
    int32_t midway = ItemY(v, "i0");
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 336) << "item 0 comes in from below";
    Settle(v);
    cb = Data<CycleviewCb>(v, "cv");
    EXPECT_EQ(cb.flags & QX_CYCLE_ANIMATING, 0u);
    EXPECT_EQ(cb.index, 0);
    EXPECT_EQ(cb.centre, 0);
    EXPECT_EQ(ItemY(v, "i0"), 0);
}

TEST_F(CycleViews, AClickOnASingleItemSpringsItInAgain) {
    PELUview* v = Cycle(1);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Send(v, Elem(v, "cv"), 10, 0, 0, 0), 0);
    CycleviewCb cb = Data<CycleviewCb>(v, "cv");
    EXPECT_EQ(cb.index, 1);
    EXPECT_EQ(cb.x, 336);
    EXPECT_EQ(cb.v, 0);
    Settle(v);
    EXPECT_EQ(Data<CycleviewCb>(v, "cv").index, 0);
    EXPECT_EQ(ItemY(v, "i0"), 0);
}

TEST_F(CycleViews, APageHeightOfZeroEndsTheLayout) {
    PELUview* v = Cycle(3, 0);
    ASSERT_NE(v, nullptr);
    // would never reach a page of height 0 if the wrap-around ran
    InLoop([&] { EXPECT_EQ(move_cycleview_items(v, Elem(v, "cv"), Now(), -40, true), 0); });
    EXPECT_EQ(Send(v, Elem(v, "cv"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, 2, 1), 0);
}

class TransitionCycle : public SmallWidgetTest {
protected:
    PELUview* Cycle4() {
        std::string inner;
        for (int32_t i = 0; i < 4; ++i) {
            inner += "<svg id=\"t" + std::to_string(i) +
                     "\" type=\"transition-cycle-item\" x=\"0\" y=\"0\" width=\"100%\" height=\"100%\"/>";
        }
        return Open("/mnt/assets/widgets/tc.view",
                    "<svg id=\"root\" type=\"test-recorder\"><svg id=\"tc\" type=\"transition-cycle\" "
                    "data-size=\"16\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"336\" "
                    "height=\"336\">" +
                        inner + "</svg></svg>");
    }
};

TEST_F(TransitionCycle, TapsAndSwipesStepByTheDirectionAndSteepness) {
    PELUview* v = Cycle4();
    ASSERT_NE(v, nullptr);
    struct Case {
        int32_t dx, dy;
        int64_t index;      // after the release, from index 3
        uint32_t new_item;  // fired on the new item; 0 when nothing changes
        uint32_t others;    // fired on the other items
    } cases[] = {
        {0, 0, 0, 22, 23},     // tap: forward to 0
        {19, -19, 0, 22, 23},  // still a tap
        {-40, 5, 2, 24, 25},   // swipe back
        {30, 25, 3, 0, 0},     // ratio 1.2: too steep
        {20, 0, 3, 0, 0},      // neither a tap nor a swipe
        {21, 0, 0, 22, 23},    // level swipe forward: dy 0 counts
        {-25, 0, 2, 24, 25},   // level swipe back
        {-30, 20, 2, 24, 25},  // ratio exactly 1.5
    };
    int32_t tc = Elem(v, "tc");
    for (const Case& c : cases) {
        ASSERT_EQ(Send(v, tc, QX_EV_SETVALUE, PELU_WORD_UNDEFINED, 3, 3), 0);
        fired_events().clear();
        EXPECT_EQ(Pointer(v, tc, QX_EV_MOUSEDOWN, 150, 150), 0);
        EXPECT_EQ(Pointer(v, tc, QX_EV_MOUSEUP, 150 + c.dx, 150 + c.dy, 1), 0);
        EXPECT_EQ(IntAttr(v, "tc", kpelu_attr_value), c.index) << c.dx << "," << c.dy;
        if (c.new_item == 0) {
            EXPECT_TRUE(fired_events().empty()) << c.dx << "," << c.dy;
            continue;
        }
        for (int64_t i = 0; i < 4; ++i) {
            std::string id = "t" + std::to_string(i);
            EXPECT_EQ(LastFired(id), i == c.index ? c.new_item : c.others) << id << " " << c.dx << "," << c.dy;
        }
    }
}

TEST_F(TransitionCycle, ARestAtTheSameIndexAppliesTheEndStateAndSelects) {
    PELUview* v = Cycle4();
    ASSERT_NE(v, nullptr);
    int32_t tc = Elem(v, "tc");
    ASSERT_EQ(Send(v, tc, QX_EV_SETVALUE, PELU_WORD_UNDEFINED, 0, 1), 0);
    fired_events().clear();
    event_records().clear();
    ASSERT_EQ(Send(v, tc, QX_EV_SETVALUE, PELU_WORD_UNDEFINED, 0, 1), 0);
    ASSERT_FALSE(fired_events().empty());
    for (const tFired& f : fired_events()) EXPECT_EQ(f.flags & 3u, 3u) << f.id;
    EXPECT_EQ(Data<TransitionCycleCb>(v, "tc").selected, 1);
    // a release without a press does nothing
    fired_events().clear();
    EXPECT_EQ(Pointer(v, tc, QX_EV_MOUSEUP, 10, 10, 1), 0);
    EXPECT_TRUE(fired_events().empty());
}

TEST_F(CycleViews, LeadingZeroLimitNeedsItsVarElement) {
    PELUview* v = Open("/mnt/assets/widgets/tumbler.view",
                       "<svg id=\"root\"><svg id=\"tumbler\" x=\"0\" y=\"0\" width=\"10\" height=\"10\">" +
                           Var("leading-zero-limit", 0) +
                           "</svg><svg id=\"other\"><rect id=\"leading-zero-limit\"/>"
                           "</svg></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        EXPECT_EQ(TumblerviewWidget_SetLeadingZeroLimit(v, Elem(v, "tumbler"), 2), 0);
        EXPECT_EQ(pelu_widget_int(v, Find(v, "leading-zero-limit"), kpelu_attr_value), 2);
        EXPECT_EQ(TumblerviewWidget_SetLeadingZeroLimit(v, Elem(v, "other"), 2), 22) << "not a var";
        EXPECT_EQ(TumblerviewWidget_SetLeadingZeroLimit(v, Elem(v, "root") + 0, 3), 0);
    });
}

TEST_F(CycleViews, TumblerPadsShortNumbersUpToTheLimit) {
    std::string items;
    for (const char* id : {"a", "b", "c"}) {
        items += std::string("<svg id=\"") + id +
                 "\" type=\"baseview-item\" x=\"0\" y=\"0\" width=\"336\" height=\"100\">"
                 "<text id=\"leading-zeroes\">zzzz</text><text id=\"value\">??????</text></svg>";
    }
    PELUview* v = Open("/mnt/assets/widgets/tumbler2.view",
                       "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"><svg id=\"tumbler\" "
                       "type=\"tumblerview\" data-size=\"192\" system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" "
                       "height=\"300\">" +
                           Var("leading-zero-limit", 2) + items + "</svg></svg>");
    ASSERT_NE(v, nullptr);
    struct Case {
        const char* item;
        const char* value;
        const char* zeroes;  // after the change
    } cases[] = {{"a", "5", "0"}, {"b", "12", "zzzz"}, {"c", "", "zzzz"}};
    for (const Case& c : cases) {
        InLoop([&] {
            int32_t text = Qx_Widget_FindBelow(v, Elem(v, c.item), "value");
            default_widget_event(v, PELU_REF_APPLICATION, text, Now(), 58, static_cast<int64_t>(std::strlen(c.value)),
                                 PELU_WORD_UNDEFINED, Word(c.value));
            EXPECT_EQ(TumblerviewEvent(v, Elem(v, c.item), Elem(v, "tumbler"), Now(), 52, PELU_WORD_UNDEFINED,
                                       PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED),
                      0);
        });
        char buffer[16] = {};
        int32_t length = 0;
        InLoop([&] {
            int32_t zeroes = Qx_Widget_FindBelow(v, Elem(v, c.item), "leading-zeroes");
            default_widget_event(v, PELU_REF_APPLICATION, zeroes, Now(), 59, sizeof buffer, Word(&length),
                                 Word(buffer));
        });
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.zeroes) << c.item;
    }
}

}  // namespace
