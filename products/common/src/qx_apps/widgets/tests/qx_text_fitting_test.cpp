// Text-fitting widgets: font-resize and text-resize.
#include "products/common/src/qx_apps/widgets/qx_text_fitting.h"

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"
#include "source/pelu/libpelu/event/event_queue.h"

namespace {

// Opens small generated views holding a font-resize or text-resize widget, then reads back the
// font sizes, boxes and visibility the widget left on its texts. Text2 writes one text, Row wraps
// texts in a widget of a given width, and FontRow fixes three texts of sizes 40, 30 and 30.
// Changed tells the widget that a text was altered, so a test first sets the text and then calls
// it. The list returned here is static and filled by the trace hook, so a test that counts from it
// clears it first.
std::vector<std::pair<int32_t, uint32_t>>& traced() {
    static std::vector<std::pair<int32_t, uint32_t>> t;
    return t;
}
// Keeps the target and the code of each traced event and drops the rest, because asks() in the
// last test filters on that pair alone.
void trace(PELUview*, int32_t, int32_t target, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    traced().emplace_back(target, code);
}

class TextFitting : public SmallWidgetTest {
protected:
    // Two-character texts: with the fake measurer a text is as wide as its font size.
    static std::string Text2(const char* id, int32_t size, const char* cls = "", int32_t min = 20, int32_t step = 2) {
        return std::string("<text id=\"") + id + "\" class=\"" + cls + "\" font-size=\"" + std::to_string(size) +
               "\" min-font-size=\"" + std::to_string(min) + "\" font-step-size=\"" + std::to_string(step) +
               "\">AB</text>";
    }
    PELUview* Row(const char* type, int32_t width, const std::string& inner, int32_t data_size) {
        // The counter lives across calls, so a test that opens several views in a loop gives each
        // a different path.
        static int n = 0;
        return Open("/mnt/assets/widgets/fit" + std::to_string(++n) + ".view",
                    std::string("<svg id=\"root\" type=\"test-recorder\" width=\"336\" height=\"336\"><svg id=\"w\" "
                                "type=\"") +
                        type + "\" data-size=\"" + std::to_string(data_size) +
                        "\" system-events=\"all\" x=\"0\" "
                        "y=\"0\" width=\"" +
                        std::to_string(width) + "\" height=\"40\">" + inner + "</svg></svg>");
    }
    PELUview* FontRow(int32_t width, const std::string& extra = "", int32_t data_size = 80) {
        return Row("font-resize", width, Text2("a", 40) + Text2("b", 30) + Text2("c", 30) + extra, data_size);
    }
    int32_t Size(PELUview* v, const char* id) {
        return static_cast<int16_t>(pelu_elem_attr(v, Elem(v, id), kpelu_attr_font_size, 0));
    }
    int32_t Box(PELUview* v, const char* id) {
        // This is the width left on the element after fitting, not the measured text, so a cut
        // text shows as a box narrower than its font size.
        return Qx_Widget_Resolve(Qx_Widget_Word(v, Elem(v, id), kpelu_attr_width), 0);
    }
    bool Shown(PELUview* v, const char* id) { return (Qx_Widget_Display(v, Elem(v, id)) & 0xFF) != QX_WIDGET_HIDDEN; }
    void Changed(PELUview* v, const char* id) {
        InLoop([&] {
            // Event 52 goes from the text to the widget "w", which answers by checking its fit
            // again.
            call_event_handler(v, Elem(v, id), Elem(v, "w"), Now(), 52, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                               PELU_WORD_UNDEFINED);
        });
    }
};

// Each round steps the largest text by 2, together with the texts no smaller than its new size.
// Width 99: 100 is too wide, a goes to 38, and 98 fits. Width 91: a falls 38, 36, 34, 32, still 92
// wide in total; the next round takes it to 30 and pulls b and c from 30 to 28, giving 86.
TEST_F(TextFitting, FontResizeStepsTheLargestTextsDownRoundByRound) {
    struct Case {
        int32_t width;
        int32_t a, b, c;
    } cases[] = {
        {100, 40, 30, 30},                    // room: nothing changes
        {99, 38, 30, 30},                     // the first alone steps
        {92, 32, 30, 30},  {91, 30, 28, 28},  // to 30, and the two lying between 30 and 32 go to 28
        {85, 28, 26, 26},                     // then all three each round
        {60, 20, 20, 20},
    };
    for (const Case& c : cases) {
        PELUview* v = FontRow(c.width);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Size(v, "a"), c.a) << c.width;
        EXPECT_EQ(Size(v, "b"), c.b) << c.width;
        EXPECT_EQ(Size(v, "c"), c.c) << c.width;
        for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(Shown(v, id)) << c.width << id;
    }
}

// At the minimums the texts need 20 + 20 + 20 = 60. In 50, a and b take 40 and c is cut to 10. In
// 35, b is cut to 15 and nothing is left for c, which is hidden with its box still at 20.
TEST_F(TextFitting, FontResizeCutsAndHidesWhatDoesNotFitAtTheMinimums) {
    struct Case {
        int32_t width;
        bool c_shown;
        int32_t b_box, c_box;
    } cases[] = {{50, true, 20, 10}, {35, false, 15, 20}};
    for (const Case& c : cases) {
        PELUview* v = FontRow(c.width);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Size(v, "a"), 20) << "stopped at the minimums";
        EXPECT_TRUE(Shown(v, "a"));
        EXPECT_TRUE(Shown(v, "b"));
        EXPECT_EQ(Box(v, "b"), c.b_box) << c.width;
        EXPECT_EQ(Shown(v, "c"), c.c_shown) << c.width;
        EXPECT_EQ(Box(v, "c"), c.c_box) << c.width;
    }
}

TEST_F(TextFitting, FontResizeRefitsOnlyBeyondItsTolerance) {
    struct Case {
        int32_t tolerance;
        int32_t a_after;
    } cases[] = {{20, 32}, {4, 40}};
    for (const Case& c : cases) {
        PELUview* v =
            FontRow(92, "<var class=\"font-resize-tolerance\" value=\"" + std::to_string(c.tolerance) + "\"/>");
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(Size(v, "a"), 32);
        // The row shrinks from 32 + 30 + 30 = 92 to 77, leaving 15 free. That is within a
        // tolerance of 20, so a stays at 32; it is beyond 4, so the row is fitted afresh and a
        // returns to 40, as 40 + 30 + 15 = 85 fits in 92.
        InLoop([&] { Qx_Text_Set(v, Elem(v, "w"), Elem(v, "c"), "A", 1); });  // 30 wide to 15
        Changed(v, "c");
        EXPECT_EQ(Size(v, "a"), c.a_after) << "tolerance " << c.tolerance;
    }
}

TEST_F(TextFitting, FontResizeTakesEightTextsAndRefusesAWrongDataSize) {
    std::string more;
    // With a, b and c ahead of them, x0 takes slot 3 and x4 takes slot 7, the last one; x5 is the
    // ninth text.
    for (int i = 0; i < 6; ++i) more += Text2(("x" + std::to_string(i)).c_str(), 10, "", 10, 2);
    PELUview* v = FontRow(200, more);
    ASSERT_NE(v, nullptr);
    FontResizeCb cb = Data<FontResizeCb>(v, "w");
    EXPECT_EQ(cb.texts[7].element, Elem(v, "x4"));
    for (const tQxFontResizeText& t : cb.texts) EXPECT_NE(t.element, Elem(v, "x5")) << "a ninth text is ignored";
    // One byte less than the 80 used elsewhere. At width 60 a working widget would bring all three
    // texts to 20, so a size of 40 shows that it did nothing.
    PELUview* w = FontRow(60, "", 79);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Size(w, "a"), 40) << "nothing fitted";
    EXPECT_EQ(Send(w, Elem(w, "w"), 56, 0, 0, 0), 22);
    EXPECT_EQ(Send(w, Elem(w, "w"), 5, 0, 0, 0), 0) << "but event 5";
}

TEST_F(TextFitting, TextResizeBudgetsByPriority) {
    // Both texts share one priority and want 60 + 40 = 100 in a width of 50, so each gets half of
    // what it wants: 30 and 20.
    PELUview* v = Row("text-resize", 50,
                      Text2("p", 60, "resize-priority-1", 2, 2) + Text2("q", 40, "resize-priority-1", 2, 2), 112);
    ASSERT_NE(v, nullptr);
    TextResizeCb cb = Data<TextResizeCb>(v, "w");
    EXPECT_EQ(cb.texts[0].width, 30);
    EXPECT_EQ(cb.texts[1].width, 20);
    EXPECT_EQ(Size(v, "p"), 30);
    EXPECT_EQ(Size(v, "q"), 20);
    EXPECT_TRUE(Shown(v, "p"));
    EXPECT_TRUE(Shown(v, "q"));
}

TEST_F(TextFitting, TextResizeWithOnlyFixedTextsAsksTheMarkupAtEveryLayout) {
    pelu_set_trace_hook(ctx_, trace);
    traced().clear();
    PELUview* v = Row("text-resize", 50, Text2("p", 40) + Text2("q", 40), 112);
    ASSERT_NE(v, nullptr);
    auto asks = [&] {
        int32_t n = 0;
        // Counts only event 25 sent to the widget itself, since the hook records events for other
        // targets too.
        for (const auto& t : traced()) n += t.first == Elem(v, "w") && t.second == 25 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(asks(), 1);
    InLoop([&] { Qx_Text_Set(v, Elem(v, "w"), Elem(v, "q"), "A", 1); });
    Changed(v, "q");
    EXPECT_GE(asks(), 2) << "a change laid out again";
    pelu_set_trace_hook(ctx_, nullptr);
    EXPECT_EQ(Size(v, "p"), 40) << "fixed texts keep their sizes";
    EXPECT_EQ(Size(v, "q"), 40);
    EXPECT_TRUE(Shown(v, "q"));
    // p keeps its 40 of the 50, so q, now one character and 20 wide, is left with 10.
    EXPECT_EQ(Box(v, "q"), 10) << "cut at the edge";
}

}  // namespace
