// The switcher's paged view class: vertical edge swipes on the clock page given
// back to the window manager, the page kept in step with the grid's reorder,
// frozen paging, the pages hidden while disabled, the clock's rectangle; and
// the status indicators' spacers.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "products/common/src/qx_apps/switcher/switcher_widget.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Tests the switcher's paged view class by calling its functions directly on a small view, without
// the shipped markup. A recorder stands in for the inner paged view: the switcher sends it
// set-value and get-value events, and its value attribute is the page the tests read back. Page 0
// is the clock and the grid's pages follow from 1. View work runs through InLoop, and each test
// starts from a newly opened view. The second group in the markup serves the indicator tests, with
// a spacer between two indicators that start hidden.
const char kView[] =
    "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
    "<svg id=\"switcher\" type=\"switcher\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" "
    "width=\"336\" height=\"336\" value=\"0\">"
    "<rect id=\"clock\" x=\"10\" y=\"20\" width=\"50%\" height=\"100\"/>"
    "<svg id=\"view\" type=\"test-recorder\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" value=\"0\"/></svg>"
    "<g id=\"ind-container\">"
    "<image id=\"comms-ind\" x=\"0\" y=\"0\" width=\"24\" height=\"24\" href=\"\" display=\"none\"/>"
    "<rect id=\"spacer\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" display=\"none\"/>"
    "<image id=\"special-ind\" x=\"0\" y=\"0\" width=\"24\" height=\"24\" href=\"\" display=\"none\"/>"
    "</g></svg>";

// The paged view stands in as a recorder that keeps its value.
int32_t prv_value_keeper(PELUview* view, int32_t, int32_t element, int64_t, uint32_t code, int64_t, int64_t,
                         int64_t second) {
    const uint32_t h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    const PELUattributeHandle value = peluGetAttribute(view, h, "value");
    // For a set, second is the new value itself; for a get, it is the address of an int32_t that
    // receives the value, hence the check against 0.
    if (code == kpelu_ev_setvalue) {
        peluSetIntAttributeValue(view, h, value, static_cast<int32_t>(second));
    } else if (code == kpelu_ev_getvalue && second != 0) {
        peluGetIntAttributeValue(view, h, value, reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)));
    }
    return 0;
}

class SwitcherWidget : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        // Installed before the view is opened, so the recorder keeps its value from its first
        // event on.
        widget_action() = prv_value_keeper;
        def_ = {};
        def_.classes = kSwitcherClassRows;
        def_.class_count = kSwitcherClassRowCount;
        glueSetApplicationDefinition(ctx_, &def_);
        // Counts up over the tests, so each one opens a path of its own: switcher0.view,
        // switcher1.view and so on.
        static int views = 0;
        v_ = Open("/mnt/assets/widgets/switcher" + std::to_string(views++) + ".view", kView);
        ASSERT_NE(v_, nullptr);
        v_->flags_b |= PELU_VIEW_INTERACTIVE;
        ASSERT_EQ(Send(8, 0, 0, 1), 0);
    }
    void TearDown() override {
        widget_action() = nullptr;
        glueSetApplicationDefinition(ctx_, nullptr);
        WidgetTestEnv::TearDown();
    }
    // The handle is a temporary one, so it is made anew at each use, inside InLoop, and not kept.
    uint32_t H(const char* id) { return create_temporary_xml_elem_handle(v_, static_cast<uint32_t>(Elem(v_, id))); }
    // Calls the class's event function itself, so the result is the switcher's own answer and no
    // dispatch comes between.
    int32_t Send(uint32_t code, int64_t value, int64_t first, int64_t second) {
        int32_t rc = 0;
        InLoop([&] {
            rc = SwitcherWidgetEvent(v_, PELU_HANDLE_SYSTEM, H("switcher"), Now(), code, value, first, second);
        });
        return rc;
    }
    // A pointer step's result: whether the pointer was reset.
    bool Gesture(int32_t x, int32_t y, int32_t dx, int32_t dy) {
        // Plants a click candidate so that a reset can be seen: it turns to PELUundefined only if
        // the switcher gave the pointer up.
        pelu_view_tracked(v_, kpelu_tracked_click_candidate) = static_cast<uint32_t>(Elem(v_, "root"));
        Send(13, x, y, 0);
        Send(12, x + dx, y + dy, 0);
        // Read after the move and before the release, so that the release cannot be what cleared
        // it.
        const bool reset = pelu_view_tracked(v_, kpelu_tracked_click_candidate) == PELUundefined;
        Send(14, x + dx, y + dy, 0);
        return reset;
    }
    int32_t Page() {
        // Starts at -1, which is no page, so a read that failed is not taken for the clock page.
        int32_t page = -1;
        InLoop([&] { peluGetIntAttributeValue(v_, H("view"), peluGetAttribute(v_, H("view"), "value"), &page); });
        return page;
    }
    std::string Attribute(const char* id, const char* name) {
        char text[16] = {};
        InLoop([&] { peluGetElementAttributeValue(v_, H(id), name, text, sizeof(text)); });
        return text;
    }
    std::string Display(const char* id) { return Attribute(id, "display"); }

    PELUapplicationDefinition def_;
    PELUview* v_ = nullptr;
};

TEST_F(SwitcherWidget, VerticalEdgeSwipesOnTheClockPageResetThePointer) {
    // Pairs of near misses. From the bottom edge 70 pixels up resets the pointer and 60 does not,
    // and 70 up loses to 90 sideways. At the top edge the same 34 pixels down count from x 100 but
    // not from x 40.
    const struct {
        const char* what;
        int32_t x, y, dx, dy;
        bool reset;
    } cases[] = {
        {"bottom edge, up 70", 168, 300, 5, -70, true},       {"bottom edge, up 60", 168, 300, 5, -60, false},
        {"top edge, down 34", 100, 10, 3, 34, true},          {"top corner is no candidate", 40, 10, 3, 34, false},
        {"sideways more than up", 168, 300, -90, -70, false}, {"middle of the screen", 168, 168, 0, -90, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Gesture(c.x, c.y, c.dx, c.dy), c.reset) << c.what;
}

TEST_F(SwitcherWidget, ReorderKeepsThePageInStepUnlessPagingIsFrozen) {
    InLoop([&] { EXPECT_EQ(SwitcherWidget_ReorderControl(v_, H("switcher"), 0, Now(), 36, 0, 0, 0), 0); });
    EXPECT_EQ(Page(), 1) << "a reorder from the clock page goes to the grid";
    // Code 51 carries the grid's own page, counted from 0, and the clock page stands before it: 2
    // becomes page 3. A negative page is refused with 22 and leaves the page at 3.
    InLoop([&] { EXPECT_EQ(SwitcherWidget_ReorderControl(v_, H("switcher"), 0, Now(), 51, 0, 0, 2), 0); });
    EXPECT_EQ(Page(), 3);
    InLoop([&] { EXPECT_EQ(SwitcherWidget_ReorderControl(v_, H("switcher"), 0, Now(), 51, 0, 0, -1), 22); });
    // During the reorder a set value from outside is ignored.
    Send(51, 0, 0, 0);
    EXPECT_EQ(Page(), 3);
    // Code 37 ends the reorder, after which a page set from outside is taken again, as it is and
    // without the added 1.
    InLoop([&] { SwitcherWidget_ReorderControl(v_, H("switcher"), 0, Now(), 37, 0, 0, 0); });
    Send(51, 0, 0, 2);
    EXPECT_EQ(Page(), 2);
    // Frozen (state 99) until state 8.
    Send(48, 0, 0, 99);
    // While frozen, both ways of changing the page are ignored: this one would have led to page 1
    // and the next to page 0, but it stays at 2.
    InLoop([&] { SwitcherWidget_ReorderControl(v_, H("switcher"), 0, Now(), 51, 0, 0, 0); });
    Send(51, 0, 0, 0);
    EXPECT_EQ(Page(), 2);
    Send(48, 0, 0, 8);
    Send(51, 0, 0, 0);
    EXPECT_EQ(Page(), 0);
}

// Disabled while an application is in front, the switcher does not draw its
// pages over it (the no-clock page is opaque); enabled, they are back. Freezing
// the paging leaves them as they are.
TEST_F(SwitcherWidget, DisabledSwitcherHidesItsPagesAndEnabledShowsThem) {
    // State 99 comes once after hidden and once after visible, to show that it keeps whichever was
    // there.
    const struct {
        int64_t state;
        const char* visibility;
    } steps[] = {{9, "hidden"}, {99, "hidden"}, {8, "visible"}, {99, "visible"}, {9, "hidden"}, {8, "visible"}};
    for (const auto& step : steps) {
        Send(48, 0, 0, step.state);
        EXPECT_EQ(Attribute("view", "visibility"), step.visibility) << "state " << step.state;
    }
    // Hiding and showing the pages has not moved the switcher off the clock page.
    EXPECT_EQ(Page(), 0);
}

TEST_F(SwitcherWidget, ClockRectangleResolvesAgainstTheSwitchersSize) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    InLoop([&] { ASSERT_EQ(SwitcherWidget_GetClockPositionAndSize(v_, H("switcher"), &x, &y, &w, &h), 0); });
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // The markup gives the width as 50%, and half of the switcher's 336 is 168.
    EXPECT_EQ(w, 168);
    EXPECT_EQ(h, 100);
}

TEST_F(SwitcherWidget, SpacerShowsOnlyBetweenTwoShownIndicators) {
    InLoop([&] { EXPECT_EQ(SwitcherWidget_UpdateCommsIndicator(v_, 0), 0u); });
    EXPECT_EQ(Display("comms-ind"), "inline");
    EXPECT_EQ(Display("spacer"), "none") << "nothing shown after it";
    InLoop([&] {
        peluSetElementAttributeValue(v_, H("special-ind"), "display", "inline");
        // The attribute was set by hand, so the spacer follows only once this is called.
        SwitcherWidget_UpdateSpacers(v_, H("ind-container"));
    });
    EXPECT_EQ(Display("spacer"), "inline");
    // State 2 hides the indicator, where 0 showed it. The spacer goes too without a separate call,
    // so this function brings the spacers up to date itself.
    InLoop([&] { EXPECT_EQ(SwitcherWidget_UpdateCommsIndicator(v_, 2), 0u); });
    EXPECT_EQ(Display("comms-ind"), "none");
    EXPECT_EQ(Display("spacer"), "none");
    // Starts at 9 so that the 1 must come from signal 108. Signal 110 has no state and is answered
    // with 1 instead of 0.
    uint32_t state = 9;
    EXPECT_EQ(SwitcherWidget_CommsStateFromSignal(108, &state), 0u);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(SwitcherWidget_CommsStateFromSignal(110, &state), 1u);
}

// The indicators as the status bar has them (24 pixels each, a 24-pixel
// spacer between): whatever is shown stands centred on the screen, so a lone
// indicator sits in its middle, and a pair from 132 to 204.
TEST_F(SwitcherWidget, ShownIndicatorsStandCentredOnTheirSpan) {
    // Side by side the three cover 132 to 156, 156 to 180 and 180 to 204, a span whose middle is
    // 168, the centre of the screen.
    InLoop([&] {
        peluSetElementAttributeValue(v_, H("comms-ind"), "x", "132");
        peluSetElementAttributeValue(v_, H("spacer"), "x", "156");
        peluSetElementAttributeValue(v_, H("spacer"), "width", "24");
        peluSetElementAttributeValue(v_, H("special-ind"), "x", "180");
    });
    struct Case {
        bool comms, special;
        const char* comms_x;
        const char* special_x;
    };
    // A lone indicator belongs at 168 - 12 = 156. The pair comes last, when both have been moved
    // to 156, so it also shows that they return to 132 and 180.
    for (const Case& c :
         {Case{false, true, "132", "156"}, Case{true, false, "156", "156"}, Case{true, true, "132", "180"}}) {
        InLoop([&] {
            peluSetElementAttributeValue(v_, H("comms-ind"), "display", c.comms ? "inline" : "none");
            peluSetElementAttributeValue(v_, H("special-ind"), "display", c.special ? "inline" : "none");
            SwitcherWidget_UpdateSpacers(v_, H("ind-container"));
        });
        // A hidden indicator's position is not checked; the x given for it in the case is only a
        // filler.
        if (c.comms) {
            EXPECT_EQ(Attribute("comms-ind", "x"), c.comms_x) << c.comms << c.special;
        }
        if (c.special) {
            EXPECT_EQ(Attribute("special-ind", "x"), c.special_x) << c.comms << c.special;
        }
    }
    EXPECT_EQ(Display("spacer"), "inline") << "both shown";
    EXPECT_EQ(Attribute("spacer", "x"), "156");
}

}  // namespace
