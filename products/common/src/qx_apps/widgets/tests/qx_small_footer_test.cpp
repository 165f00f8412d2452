// The small footer and small header.
#include "products/common/src/qx_apps/widgets/qx_small_footer.h"

#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"

namespace {

// Checks how the small footer divides its width among icon, prefix, text and unit, and how its
// setters change that division. Footer builds a view of a given width, with or without an icon
// source or a unit part, and ExpectPlaced compares what Placed reads back from the layout words.
// The expected numbers rest on the fake measurer, which makes a character half the font size wide,
// so 20 pixels at size 40.
class SmallFooter : public SmallWidgetTest {
protected:
    // Prefix "AB", text "CDEFG", unit "H" at font size 40: 40, 100 and 20 pixels
    // with the fake measurer; the text cannot go below 30 (75 pixels).
    PELUview* Footer(int32_t width, bool icon = false, bool unit = true) {
        // The counter lives across calls and tests, so each footer opens under a path of its own.
        static int n = 0;
        // Without an icon the image element is still there but has no href, and the layout gives
        // it no room: the prefix starts at 6, not at 44.
        std::string href = icon ? " href=\"/mnt/sysassets/widgets/images/starfield/star_b_01.png\"" : "";
        return Open("/mnt/assets/widgets/footer" + std::to_string(++n) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\"><svg id=\"f\" type=\"small-footer\" system-events=\"all\" "
                    "x=\"0\" y=\"0\" width=\"" +
                        std::to_string(width) +
                        "\" height=\"40\">"
                        "<image id=\"img\" class=\"image\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"" +
                        href +
                        "/>"
                        "<text id=\"p\" class=\"prefix\" x=\"0\" y=\"30\" font-size=\"40\" min-font-size=\"8\" "
                        "font-step-size=\"2\">AB</text>"
                        "<text id=\"t\" class=\"text\" x=\"0\" y=\"30\" font-size=\"40\" min-font-size=\"30\" "
                        "font-step-size=\"2\">CDEFG</text>" +
                        (unit ? "<text id=\"u\" class=\"unit\" x=\"0\" y=\"30\" font-size=\"40\" min-font-size=\"8\" "
                                "font-step-size=\"2\">H</text>"
                              : "") +
                        "</svg></svg>");
    }
    struct tPlaced {
        int32_t x, width;
        bool shown;
    };
    // Visibility is judged by the low byte of the display word alone.
    tPlaced Placed(PELUview* v, const char* id) {
        int32_t e = Elem(v, id);
        return {Qx_Widget_Resolve(Qx_Widget_Word(v, e, kpelu_attr_x), 0),
                Qx_Widget_Resolve(Qx_Widget_Word(v, e, kpelu_attr_width), 0),
                (Qx_Widget_Display(v, e) & 0xFF) != QX_WIDGET_HIDDEN};
    }
    void ExpectPlaced(PELUview* v, const char* id, tPlaced want) {
        tPlaced got = Placed(v, id);
        EXPECT_EQ(got.shown, want.shown) << id;
        // A hidden part is compared no further, so the zero x and width in the tables are fillers,
        // not expectations.
        if (!want.shown) return;
        EXPECT_EQ(got.x, want.x) << id;
        EXPECT_EQ(got.width, want.width) << id;
    }
};

TEST_F(SmallFooter, TextsShareTheWidthInProportionAndNeverPassWhatIsLeft) {
    struct Case {
        int32_t width;
        bool icon;
        tPlaced p, t, u;
    } cases[] = {
        // exactly the sum (160 + margins): own sizes
        {172, false, {6, 40, true}, {46, 100, true}, {146, 20, true}},
        {210, true, {44, 40, true}, {84, 100, true}, {184, 20, true}},
        // 80 available: r 0.5, budgets 20, 50, 10; the text's minimum is 75 wide
        // and takes only the 60 left, so the unit has no room
        {92, false, {6, 20, true}, {26, 60, true}, {0, 0, false}},
        // no room, or less than none
        {12, false, {0, 0, false}, {0, 0, false}, {0, 0, false}},
        {2, false, {0, 0, false}, {0, 0, false}, {0, 0, false}},
    };
    for (const Case& c : cases) {
        PELUview* v = Footer(c.width, c.icon);
        ASSERT_NE(v, nullptr);
        SCOPED_TRACE(c.width);
        ExpectPlaced(v, "p", c.p);
        ExpectPlaced(v, "t", c.t);
        ExpectPlaced(v, "u", c.u);
        if (c.icon) ExpectPlaced(v, "img", {6, 32, true});
    }
}

TEST_F(SmallFooter, SettersLayOutAgainAndAMissingPartIsRefused) {
    PELUview* v = Footer(172);
    ASSERT_NE(v, nullptr);
    int32_t f = Elem(v, "f");
    // The undefined reference as a length takes the string up to its terminator, while the -1
    // further down is refused.
    InLoop([&] { EXPECT_EQ(SmallFooterWidget_SetText(v, f, PELU_REF_UNDEFINED, "CD"), 0); });
    EXPECT_EQ(Text(v, "t"), "CD");
    // The shorter text is 2 * 20 = 40 wide, so the unit moves up to 6 + 40 + 40 = 86.
    ExpectPlaced(v, "u", {86, 20, true});
    InLoop([&] {
        EXPECT_EQ(SmallFooterWidget_SetUnit(v, f, 1, "KL"), 0);
        EXPECT_EQ(SmallFooterWidget_SetText(v, f, -1, "x"), 22);
        EXPECT_EQ(SmallFooterWidget_SetText(v, f, 1, nullptr), 22);
        EXPECT_EQ(SmallFooterWidget_SetText(v, 0, 1, "x"), 22) << "offset 0 is none";
    });
    EXPECT_EQ(Text(v, "u"), "K") << "the length given, not the terminator";
    PELUview* w = Footer(172, false, false);
    ASSERT_NE(w, nullptr);
    InLoop([&] {
        // The prefix part exists here, yet the setter still returns 22, because the layout it ends
        // in needs all the text parts.
        EXPECT_EQ(SmallFooterWidget_SetPrefix(w, Elem(w, "f"), 1, "Q"), 22) << "no unit part";
        EXPECT_EQ(SmallFooterWidgetAdjust(w, Elem(w, "f")), 22);
    });
}

}  // namespace
