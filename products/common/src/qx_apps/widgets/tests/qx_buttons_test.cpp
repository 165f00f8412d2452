// Buttons, toggles and small widgets.
#include "products/common/src/qx_apps/widgets/qx_buttons.h"

#include "products/common/src/qx_apps/widgets/qx_text_parts.h"
#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"
#include "source/pelu/libpelu/event/event_live_records.h"

#include <algorithm>

namespace {

using Buttons = SmallWidgetTest;

// Adds up the activations since the last clear, so callers empty event_records before the step
// they want to measure.
int32_t Activations() {
    int32_t n = 0;
    for (const tEventRecord& r : event_records()) n += r.code == 17 ? 1 : 0;
    return n;
}

TEST_F(Buttons, TapButtonMovedMoreThanTwentyPixelsGivesNoClick) {
    PELUview* v = Open("/mnt/assets/widgets/tap.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"tap\" type=\"tap-button\" data-size=\"24\" "
                       "system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"200\" height=\"200\"/>"
                       "</svg>");
    ASSERT_NE(v, nullptr);
    // The limit is 20 pixels and holds for each axis alone: 21 to either side cancels the click,
    // while 20 across and 20 up together still pass, although the straight distance is about 28.
    struct Case {
        int32_t dx, dy;
        int32_t activations;
    } cases[] = {{0, 0, 1}, {20, 0, 1}, {21, 0, 0}, {-21, 0, 0}, {0, 21, 0}, {20, -20, 1}};
    int32_t tap = Elem(v, "tap");
    // All cases share one view, so the last one, which must click, also relies on its press wiping
    // out the cancelling move of the case before.
    for (const Case& c : cases) {
        event_records().clear();
        Pointer(v, tap, QX_EV_MOUSEDOWN, 100, 100);
        // With dx 21 the pointer goes from 100 to 121, one pixel past the limit.
        Pointer(v, tap, QX_EV_MOUSEMOVE, 100 + c.dx, 100 + c.dy);
        Pointer(v, tap, QX_EV_MOUSEMOVE, 100, 100);  // back again: the move still counts
        Pointer(v, tap, 10, 100, 100);               // click
        EXPECT_EQ(Activations(), c.activations) << c.dx << "," << c.dy;
    }
    // a new press forgets the old move
    event_records().clear();
    Pointer(v, tap, QX_EV_MOUSEDOWN, 100, 100);
    Pointer(v, tap, 10, 100, 100);
    EXPECT_EQ(Activations(), 1);
}

TEST_F(Buttons, TapButtonWithTheWrongDataSizeIsRefusedAtLoad) {
    PELUview* v = Open("/mnt/assets/widgets/tap16.view",
                       "<svg id=\"root\"><svg id=\"tap\" type=\"tap-button\" data-size=\"16\" system-events=\"all\" "
                       "width=\"9\" height=\"9\"/><g id=\"g\"/></svg>");
    ASSERT_NE(v, nullptr);
    // The view itself opens despite the wrong size; the refusal shows in the status of the load
    // event. The accepted button in the test above has data-size 24.
    EXPECT_EQ(Send(v, Elem(v, "tap"), QX_EV_LOAD, 0, 0, 1), 22);
    // Called directly on a plain group element, which is no tap button, the handler must return an
    // error and not work on data that is not there.
    InLoop([&] { EXPECT_EQ(tap_button_event(v, PELU_REF_SYSTEM, Elem(v, "g"), Now(), QX_EV_MOUSEDOWN, 0, 0, 0), 22); });
}

TEST_F(Buttons, ToggleViewTogglesAndClearsOnlyALiveKeyWord) {
    PELUview* v = Open("/mnt/assets/widgets/toggle.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"tv\" type=\"toggle-view\" "
                       "system-events=\"all\" width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    int32_t tv = Elem(v, "tv");
    EXPECT_EQ(IntAttr(v, "tv", kpelu_attr_value), 0);
    Send(v, tv, 10, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    EXPECT_EQ(IntAttr(v, "tv", kpelu_attr_value), 1);
    Send(v, tv, 10, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    // From here on the value is followed through each step: 1 after the live key, 0 after the
    // stranger, 1 after the plain number. A step that fails to toggle therefore also upsets the
    // checks after it.
    EXPECT_EQ(IntAttr(v, "tv", kpelu_attr_value), 0) << "clicked twice: back at 0";
    // space: a word the runtime handed out is cleared
    uint32_t key = 32;
    {
        // The guard registers the word as live for the inner block only. It has to be gone before
        // the next step, which tests a word that is not registered.
        PeluLiveRecordGuard live(&key, sizeof key);
        Send(v, tv, 4, 32, PELU_WORD_UNDEFINED, Word(&key));
    }
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(IntAttr(v, "tv", kpelu_attr_value), 1);
    // a data word that is no such word is never written through
    uint32_t stranger = 32;
    // The event word holds the real address of a local variable, so a handler that wrote through
    // it unchecked would turn the 32 into 0 and be noticed.
    Send(v, tv, 4, 32, PELU_WORD_UNDEFINED, Word(&stranger));
    EXPECT_EQ(stranger, 32u);
    EXPECT_EQ(IntAttr(v, "tv", kpelu_attr_value), 0) << "the key still toggles";
    // Used as an address this number would most likely crash the test, so getting past this line
    // is the main check.
    Send(v, tv, 4, 32, PELU_WORD_UNDEFINED, 0x1234);  // a plain number: no crash
    EXPECT_EQ(IntAttr(v, "tv", kpelu_attr_value), 1);
}

TEST_F(Buttons, PressAndActiveAnimations) {
    PELUview* v = Open("/mnt/assets/widgets/press.view",
                       "<svg id=\"root\"><svg id=\"b\" type=\"push-button\" width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // drive two functions with different parameters.
    struct Case {
        int32_t (*call)(PELUview*, int32_t);
        uint32_t code, flags;
    } cases[] = {
        {[](PELUview* w, int32_t e) { return Qxgui_Button_AnimatePress(w, e, 1, 0); }, 24, 3},
        {[](PELUview* w, int32_t e) { return Qxgui_Button_AnimatePress(w, e, 1, 1); }, 24, 0},
        {[](PELUview* w, int32_t e) { return Qxgui_Button_AnimatePress(w, e, 0, 1); }, 25, 0},
        {[](PELUview* w, int32_t e) { return Qxgui_Button_AnimateActive(w, e, 1); }, 26, 0},
        {[](PELUview* w, int32_t e) { return Qxgui_Button_AnimateActive(w, e, 0); }, 27, 0},
    };
    // The third argument chooses between 24 for a press and 25 for a release. For a press the
    // fourth changes only the flags: 0 gives flags 3 and 1 gives flags 0.
    for (const Case& c : cases) {
        fired_events().clear();
        InLoop([&] { EXPECT_EQ(c.call(v, Elem(v, "b")), 0); });
        // Exactly one event is allowed; the ASSERT also protects the reads of element 0 below.
        ASSERT_EQ(fired_events().size(), 1u);
        EXPECT_EQ(fired_events()[0].id, "b");
        EXPECT_EQ(fired_events()[0].code, c.code);
        EXPECT_EQ(fired_events()[0].flags, c.flags);
    }
    InLoop([&] {
        // The handle is a temporary one, so it is created and used inside the same InLoop call.
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "b")));
        fired_events().clear();
        EXPECT_EQ(Qxgui_Button_AnimatePressHandle(v, h, 1, 0), 0);
        ASSERT_EQ(fired_events().size(), 1u);
        EXPECT_EQ(fired_events()[0].id, "b");
    });
    // A null view gives an error status and no crash.
    EXPECT_EQ(Qxgui_Button_AnimatePress(nullptr, 0, 1, 0), 22);
}

TEST_F(Buttons, CheckboxTileTakesItsHeightFromItsContent) {
    PELUview* v = Open("/mnt/assets/widgets/tile.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"tile\" type=\"checkbox-tile\" "
                       "system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" height=\"10\"><svg id=\"content\" x=\"0\" "
                       "y=\"0\" width=\"336\" height=\"40\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    // The results fit content plus 36 with a floor of 88: 40 would give 76 and 51 would give 87,
    // both raised to 88; 52 gives 88 exactly, and 60 gives 96.
    struct Case {
        const char* height;
        int32_t tile;
    } cases[] = {{"40", 88}, {"51", 88}, {"52", 88}, {"60", 96}};
    for (const Case& c : cases) {
        InLoop([&] {
            PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "content")));
            peluSetElementAttributeValue(v, h, "height", c.height);
            // Sends the size event from the content to the tile by hand, so that the tile computes
            // its height from the attribute just set.
            call_event_handler(v, Elem(v, "content"), Elem(v, "tile"), Now(), QX_EV_SETSIZE, PELU_WORD_UNDEFINED,
                               PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
        });
        // Compares the stored length word and not a pixel number, so a height kept in another unit
        // would fail too.
        EXPECT_EQ(Qx_Widget_Word(v, Elem(v, "tile"), kpelu_attr_height), Qx_Length(0, c.tile)) << c.height;
    }
}

TEST_F(Buttons, ComboButtonDisabledIgnoresKeysAndSpinnerIgnoresClicks) {
    PELUview* v = Open("/mnt/assets/widgets/combo.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"combo\" type=\"combo-button\" "
                       "system-events=\"all\" width=\"9\" height=\"9\"/><svg id=\"spin\" type=\"spinner\" "
                       "system-events=\"all\" width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(v, nullptr);
    int32_t combo = Elem(v, "combo");
    EXPECT_EQ(IntAttr(v, "combo", kpelu_attr_mode), 1);
    uint32_t key = 32;
    // Lives to the end of the test, since the same word is handed over with three key events.
    PeluLiveRecordGuard live(&key, sizeof key);
    event_records().clear();
    Send(v, combo, 4, 32, PELU_WORD_UNDEFINED, Word(&key));
    // Shows that the key works at all; without this the zero after disabling would prove nothing.
    EXPECT_EQ(Activations(), 1) << "enabled: space activates";
    Send(v, combo, 27, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    // Event 27 moves the mode from 1, enabled, to 2, disabled.
    EXPECT_EQ(IntAttr(v, "combo", kpelu_attr_mode), 2);
    event_records().clear();
    // The key before may have cleared the word, so it is filled again. Otherwise the next key
    // could be ignored for that reason and not because the button is disabled.
    key = 32;
    Send(v, combo, 4, 32, PELU_WORD_UNDEFINED, Word(&key));
    Send(v, combo, 4, 13, PELU_WORD_UNDEFINED, Word(&key));
    EXPECT_EQ(Activations(), 0) << "disabled: keys are dropped";
    event_records().clear();
    EXPECT_EQ(Send(v, Elem(v, "spin"), 10, 0, 0, 0), 0);
    EXPECT_TRUE(event_records().empty()) << "no default handling";
}

TEST_F(Buttons, CheckboxTileClickSelectsItsChildrenAndChecks) {
    PELUview* v =
        Open("/mnt/assets/widgets/tile2.view",
             "<svg id=\"root\" type=\"test-recorder\"><svg id=\"tile\" type=\"checkbox-tile\" "
             "system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" height=\"88\"><svg id=\"box\" "
             "type=\"test-recorder\" system-events=\"all\" x=\"0\" y=\"0\" width=\"40\" height=\"40\"/></svg></svg>");
    ASSERT_NE(v, nullptr);
    int32_t tile = Elem(v, "tile");
    event_records().clear();
    Send(v, tile, 10, 0, 0, 0);
    // Handles what the click left in the queue before the results are read; the events for the
    // children may still be waiting there.
    InLoop([&] { process_event_queue(ec_); });
    EXPECT_EQ(IntAttr(v, "tile", kpelu_attr_value), 1) << "the check button keeps the value";
    std::vector<uint32_t> box = Codes("box");
    EXPECT_NE(std::find(box.begin(), box.end(), 20u), box.end()) << "select handed to the children";
    event_records().clear();
    Send(v, tile, 10, 0, 0, 0);
    InLoop([&] { process_event_queue(ec_); });
    EXPECT_EQ(IntAttr(v, "tile", kpelu_attr_value), 0);
    box = Codes("box");
    // The second click hands the children 21, the counterpart of the 20 from the first.
    EXPECT_NE(std::find(box.begin(), box.end(), 21u), box.end());
}

TEST_F(Buttons, SquareButtonPressAndStateAnimationsFollowItsSelection) {
    PELUview* v = Open("/mnt/assets/widgets/square.view",
                       "<svg id=\"root\" type=\"test-recorder\"><svg id=\"sq\" type=\"square-button-toggle\" "
                       "system-events=\"all\" width=\"50\" height=\"50\"/></svg>");
    ASSERT_NE(v, nullptr);
    // With value 0 a press fires 22 and a release or event 9 fires 23; with value 1 pressing and
    // releasing fire nothing. State 27 gives 25 when unselected but 30 when selected, state 26
    // gives 24 and, when selected, 22 after it. State 20 stands for the states that fire nothing.
    struct Case {
        int32_t value;
        uint32_t code;
        int64_t state;
        std::vector<uint32_t> fired;
    } cases[] = {
        {0, QX_EV_MOUSEDOWN, 0, {22}},     {0, QX_EV_MOUSEUP, 0, {23}}, {0, 9, 0, {23}},
        {1, QX_EV_MOUSEDOWN, 0, {}},       {1, QX_EV_MOUSEUP, 0, {}},   {0, QX_EV_SETSTATE, 27, {25}},
        {0, QX_EV_SETSTATE, 26, {24}},     {0, QX_EV_SETSTATE, 20, {}}, {1, QX_EV_SETSTATE, 27, {30}},
        {1, QX_EV_SETSTATE, 26, {24, 22}},
    };
    int32_t sq = Elem(v, "sq");
    for (const Case& c : cases) {
        // The value is set before the clearing, so events caused by the change itself are not
        // taken for the answer to the event under test.
        InLoop([&] { pelu_set_widget_int(v, sq, kpelu_attr_value, c.value); });
        fired_events().clear();
        InLoop([&] { SquareButtonEvent(v, PELU_REF_SYSTEM, sq, Now(), c.code, 10, 10, c.state); });
        EXPECT_EQ(Fired("sq"), c.fired) << c.value << " " << c.code << " " << c.state;
    }
}

// ---- square buttons sharing one label size ----

// A group of square buttons; the labels are ten bytes, so with the fake
// measurer a label is five times its font size wide (24 by default: 120 px).
// Each label may take half its button: a button w wide fits at the largest
// size (24 down by 2) not above w / 10.
class SquareGroup : public SmallWidgetTest {
protected:
    struct Button {
        const char* id;
        int32_t width;
        const char* text_attributes;  // extra attributes of the label
    };
    // The last two parameters let a test take away one thing the fitting needs: another group id,
    // or nullptr to leave the width attribute off the labels.
    PELUview* OpenGroup(const std::vector<Button>& buttons, const char* group_id = "square-button-group",
                        const char* text_width = "50%") {
        // Shared by all tests of the fixture, so every group is loaded under a path of its own.
        static int n = 0;
        std::string inner;
        for (const Button& b : buttons) {
            inner += std::string("<svg id=\"") + b.id +
                     "\" type=\"square-button-toggle\" system-events=\"all\" "
                     "width=\"" +
                     std::to_string(b.width) + "\" height=\"50\"><text id=\"text\" font-size=\"24\" " +
                     (text_width != nullptr ? std::string("width=\"") + text_width + "\" " : std::string()) +
                     b.text_attributes + ">ABCDEFGHIJ</text></svg>";
        }
        return Open("/mnt/assets/widgets/square" + std::to_string(++n) + ".view",
                    std::string("<svg id=\"root\" type=\"test-recorder\"><svg id=\"") + group_id +
                        "\" min-font-size=\"10\" font-step-size=\"2\" width=\"336\" height=\"200\">" + inner +
                        "</svg></svg>");
    }
    // All labels have the same id "text", so the search has to start at the button. A search over
    // the whole view could not tell them apart.
    int32_t Label(PELUview* v, const char* button) { return Qx_Widget_FindBelow(v, Elem(v, button), "text"); }
    // The size drawing reads.
    int32_t Size(PELUview* v, const char* button) {
        // Reads the attribute as drawing would find it, narrowed to a signed 16-bit number. Fitted
        // below reads the separate record of the fitting, so the two are checked independently.
        return static_cast<int16_t>(pelu_elem_attr(v, Label(v, button), kpelu_attr_font_size, 0));
    }
    // The fitted size and width kept with the label (0, 0 when none).
    std::pair<int32_t, int32_t> Fitted(PELUview* v, const char* button) {
        int32_t size = 0, width = 0;
        // A label that was not fitted gives 0, 0, so tests can compare one pair without a separate
        // flag.
        if (!Qx_Text_Fitted(v, Label(v, button), &size, &width)) return {0, 0};
        return {size, width};
    }
    void Change(PELUview* v, const char* from, const char* to, int64_t size) {
        InLoop([&] {
            // Event 52 carries the offered font size in its last word, with the offering button as
            // source. Tests use it to play the part of a button that has just fitted itself.
            call_event_handler(v, Elem(v, from), Elem(v, to), Now(), 52, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                               size);
        });
    }
};

TEST_F(SquareGroup, ButtonsNeedingTwentyEighteenAndTwentyTwoSettleAtTwentyEighteenTwenty) {
    // Each label may be half its button wide and needs five times its font size. For b1 that is
    // 100 px: 24 needs 120 and 22 needs 110, both too wide, and 20 needs exactly 100. In the same
    // way b2 has 90 px for 18, and b3 has 110 px for 22.
    PELUview* v = OpenGroup({{"b1", 200, ""}, {"b2", 180, ""}, {"b3", 220, ""}});
    ASSERT_NE(v, nullptr);
    // b1 fits at 20 and offers it; b2 and b3 have no size yet and take it.
    // b2 then fits itself to 18 and offers that, which b1 and b3 (no own
    // minimum) ignore; b3 would fit at 22 but keeps the smaller 20.
    EXPECT_EQ(Size(v, "b1"), 20);
    EXPECT_EQ(Size(v, "b2"), 18);
    EXPECT_EQ(Size(v, "b3"), 20);
    EXPECT_EQ(Fitted(v, "b1"), std::make_pair(20, 100));
    EXPECT_EQ(Fitted(v, "b2"), std::make_pair(18, 90));
    EXPECT_EQ(Fitted(v, "b3"), std::make_pair(20, 100)) << "the width at the adopted size";
    // Fitting must not overwrite the markup size, since a later fit has to start from 24 again and
    // not from the reduced 20.
    InLoop([&] { EXPECT_EQ(Qx_Text_OwnFontSize(v, Label(v, "b3")), 24) << "the markup size is kept"; });
}

TEST_F(SquareGroup, ASiblingsSmallerSizeIsTakenOnlyWhenTheOwnMinimumIsNotBelowIt) {
    // "a" fits at 20; "b" is wide enough for 24 and keeps the 20 "a" offered,
    // so nothing more happens at load. Then "b" offers `offered` to "a".
    struct Case {
        const char* min;  // the label's own min-font-size attribute
        int32_t offered;
        std::pair<int32_t, int32_t> after;
    } cases[] = {
        {"", 18, {20, 100}},                      // unset counts as the lowest value
        {"min-font-size=\"16\"", 18, {20, 100}},  // a minimum below the offer: ignored
        {"min-font-size=\"18\"", 18, {18, 90}},   // at the offer: taken, with its width
        {"min-font-size=\"19\"", 14, {14, 70}},
        {"min-font-size=\"18\"", 20, {20, 100}},  // not smaller than the fitted size
        {"min-font-size=\"18\"", 22, {20, 100}},
    };
    // Each case opens its own group, because a size once taken stays with the label and would
    // change the start of the next case.
    for (const Case& c : cases) {
        PELUview* v = OpenGroup({{"a", 200, c.min}, {"b", 300, ""}});
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(Fitted(v, "a"), std::make_pair(20, 100)) << c.min;
        ASSERT_EQ(Fitted(v, "b"), std::make_pair(20, 100)) << c.min;
        // The own minimum only decides whether an offer is accepted; it is no floor for the
        // result. With a minimum of 19 the offer of 14 is taken and the label ends at 14, which is
        // 5 x 14 = 70 px wide.
        Change(v, "b", "a", c.offered);
        EXPECT_EQ(Fitted(v, "a"), c.after) << c.min << " " << c.offered;
        EXPECT_EQ(Size(v, "a"), c.after.first) << c.min << " " << c.offered;
    }
}

TEST_F(SquareGroup, OnlySiblingSquareButtonsChangeTheSize) {
    PELUview* v = Open("/mnt/assets/widgets/square-two.view",
                       "<svg id=\"root\" type=\"test-recorder\">"
                       "<svg id=\"square-button-group\" min-font-size=\"10\" font-step-size=\"2\" width=\"336\" "
                       "height=\"100\"><svg id=\"a\" type=\"square-button-toggle\" system-events=\"all\" width=\"200\" "
                       "height=\"50\"><text id=\"text\" font-size=\"24\" min-font-size=\"18\" width=\"50%\">ABCDEFGHIJ"
                       "</text></svg><svg id=\"plain\" system-events=\"all\" width=\"10\" height=\"10\"/></svg>"
                       "<svg id=\"other\" type=\"square-button-toggle\" system-events=\"all\" width=\"10\" "
                       "height=\"10\"/></svg>");
    ASSERT_NE(v, nullptr);
    // The label has a minimum of 18, so an offer of 18 from a proper sibling would be taken, as
    // the test above shows. If it stays at 20 below, the sender is the reason.
    ASSERT_EQ(Fitted(v, "a"), std::make_pair(20, 100));
    Change(v, "plain", "a", 18);  // not a square button
    Change(v, "other", "a", 18);  // a square button of another parent
    // The third wrong sender is an ancestor, neither a sibling nor a square button.
    Change(v, "root", "a", 18);
    EXPECT_EQ(Fitted(v, "a"), std::make_pair(20, 100));
}

TEST_F(SquareGroup, LabelsOutsideAGroupOrWithoutAWidthAreLeftAlone) {
    {
        // Same buttons and sizes as a real group; only the group's id differs, so the id alone
        // switches the fitting off.
        PELUview* v = OpenGroup({{"b1", 200, ""}, {"b2", 180, ""}}, "row");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Size(v, "b1"), 24) << "no square-button-group: no fitting";
        EXPECT_EQ(Fitted(v, "b2"), std::make_pair(0, 0));
    }
    testing::internal::CaptureStdout();
    PELUview* v = OpenGroup({{"b1", 200, ""}}, "square-button-group", nullptr);
    // The capture ends before the ASSERT, which could otherwise leave the function with standard
    // output still redirected.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(v, nullptr);
    // The message names the function and its source line, so moving that log call in the widget
    // means changing the number here.
    EXPECT_NE(out.find("[SquareButtonWidget_GetTextContainerWidth:302]"), std::string::npos) << out;
    EXPECT_EQ(Size(v, "b1"), 24);
    EXPECT_EQ(Fitted(v, "b1"), std::make_pair(0, 0));
    // the button still works
    fired_events().clear();
    // A missing width stops only the fitting; the press must still fire its highlight.
    InLoop([&] { SquareButtonEvent(v, PELU_REF_SYSTEM, Elem(v, "b1"), Now(), QX_EV_MOUSEDOWN, 10, 10, 0); });
    EXPECT_EQ(Fired("b1"), std::vector<uint32_t>{22});
}

}  // namespace
