// The voice assistant screens' element classes.
#include "products/common/src/qx_apps/widgets/qx_assistant_widgets.h"

#include <string>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"
#include "qx_private/qx_system/qx_debug_log.h"

namespace {

// One list for the whole process, kept between tests, so a test that reads it has to clear it
// first.
std::vector<std::string>& assert_lines() {
    static std::vector<std::string> lines;
    return lines;
}
void keep_assert_line(const char* line) { assert_lines().emplace_back(line); }

// Tests build one widget with Halvon or Voice, change its state with SetValue and look at two
// separate logs: fired_events, read with Fired, for what was fired on the parts, and
// event_records, read with AppCodes, for what reached the application side.
class Assistants : public SmallWidgetTest {
protected:
    void SetUp() override {
        SmallWidgetTest::SetUp();
        UseApplicationClasses();
    }
    PELUview* View(const std::string& inner) {
        // The counter is shared by all tests of the fixture, so each view gets a path of its own,
        // even when one test opens several in a loop.
        static int n = 0;
        return Open("/mnt/assets/assistant/v" + std::to_string(++n) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\" width=\"336\" height=\"336\">" + inner + "</svg>");
    }
    PELUview* Halvon(int32_t value) {
        // The ids are picked to catch sloppy matching: "s-12" also begins with "s-1", "s-2x" has a
        // tail after its number, and "t-2" has the right number behind the wrong letter and must
        // not fire.
        return View("<svg id=\"a\" type=\"halvon-assistant\" system-events=\"all\" value=\"" + std::to_string(value) +
                    "\" width=\"336\" height=\"336\"><g id=\"s-1\"/><g id=\"s-12\"/><g id=\"s-2x\"/><g id=\"s-4\"/>"
                    "<g id=\"s-5\"/><g id=\"t-2\"/></svg>");
    }
    PELUview* Voice(int32_t value) {
        // The order of the children matters: "before" stands ahead of "anchor" and the other parts
        // follow it, so a test can tell where the walk over the parts begins.
        return View("<svg id=\"a\" type=\"voice-assistant\" system-events=\"all\" value=\"" + std::to_string(value) +
                    "\" width=\"336\" height=\"336\"><g id=\"before\"/><g id=\"anchor\"/><g id=\"bg\"/>"
                    "<g id=\"d-fill\"/><g id=\"a-fill\"/><g id=\"p-2\"/><g id=\"p-3\"/><g id=\"indicators\"/>"
                    "<g id=\"blink\"/><svg id=\"orla-button\" type=\"test-recorder\" width=\"9\" height=\"9\"/></svg>");
    }
    void SetValue(PELUview* v, int32_t value) {
        // The new state travels in the last word of the event; the other two are left undefined.
        Send(v, Elem(v, "a"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, value);
    }
    // What the default handling handed on for the widget's event (view callback codes).
    std::vector<uint32_t> AppCodes() {
        // Keeps the order and any repeats. Callers only ask through Has whether a code is present,
        // so an event recorded in more than one place does no harm.
        std::vector<uint32_t> out;
        for (const tEventRecord& r : event_records()) {
            if (r.from_view_callback || r.id == "root") out.push_back(r.code);
        }
        return out;
    }
    static bool Has(const std::vector<uint32_t>& codes, uint32_t code) {
        for (uint32_t c : codes) {
            if (c == code) return true;
        }
        return false;
    }
};

TEST_F(Assistants, HalvonStateNames) {
    // The index is the state number, so the order of the names is part of what is tested: 0 is
    // "none" and 5 is "reinvocation".
    const char* names[] = {"none", "invocation", "listening", "thinking", "timeout", "reinvocation"};
    Qx_DebugLog_SetAssertSink(keep_assert_line);
    assert_lines().clear();
    for (int32_t s = 0; s < 6; ++s) EXPECT_STREQ(Qx_HalvonAsst_Widget_StateToString(s), names[s]);
    EXPECT_TRUE(assert_lines().empty());
    // 6 is the first number past the last state and -1 the first below the lowest, so both ends of
    // the range are tried.
    for (int32_t s : {6, -1, 12}) EXPECT_STREQ(Qx_HalvonAsst_Widget_StateToString(s), "unknown") << s;
    // Taken back before the ASSERT below, which would leave the function on failure and keep the
    // sink installed for later tests.
    Qx_DebugLog_SetAssertSink(nullptr);
    ASSERT_EQ(assert_lines().size(), 3u) << "a non-fatal assertion for each";
    // The record carries the source line of the assertion, so moving that assertion within the
    // widget's source means changing this number.
    EXPECT_NE(assert_lines()[0].find("line: 67"), std::string::npos) << assert_lines()[0];
}

TEST_F(Assistants, HalvonFiresOnThePartsOfItsStateOnly) {
    struct Case {
        int32_t state;
        std::vector<std::string> custom;  // ids that get "custom"
    } cases[] = {
        {1, {"s-1", "s-12"}},  // ids beginning with "s-1"
        {2, {"s-2x"}},
        {12, {"s-12"}},  // a two-digit state has its own ids
        {123456, {}},    // no overrun for a long state
        {-7, {}},
    };
    for (const Case& c : cases) {
        // A fresh view in state 0 for each case, so every SetValue is a real change; setting the
        // value already held would fire nothing.
        PELUview* v = Halvon(0);
        ASSERT_NE(v, nullptr);
        fired_events().clear();
        SetValue(v, c.state);
        std::vector<std::string> custom;
        for (const tFired& f : fired_events()) {
            if (f.code == 30) {
                custom.push_back(f.id);
                EXPECT_EQ(f.flags, 1u);
            }
        }
        // Compares the whole list, so an extra part or another order fails as well as a missing
        // one.
        EXPECT_EQ(custom, c.custom) << c.state;
        // This holds for 123456 and -7 too: a state without parts still collapses the widget once
        // and is stored as its value.
        EXPECT_EQ(Fired("a"), std::vector<uint32_t>{25}) << "collapse on the widget first";
        EXPECT_EQ(IntAttr(v, "a", kpelu_attr_value), c.state);
    }
    PELUview* v = Halvon(0);
    fired_events().clear();
    SetValue(v, 5);
    EXPECT_EQ(Fired("s-5"), (std::vector<uint32_t>{30, 22})) << "reinvocation highlights";
    SetValue(v, 4);
    // No clearing is needed after state 5, because that state fires on "s-5" only and leaves
    // nothing on "s-4". The order counts: 30 comes before the extra 23.
    EXPECT_EQ(Fired("s-4"), (std::vector<uint32_t>{30, 23})) << "timeout unhighlights";
    fired_events().clear();
    SetValue(v, 4);
    EXPECT_TRUE(fired_events().empty()) << "the same value again changes nothing";
}

TEST_F(Assistants, HalvonClickActivatesOnlyInTimeout) {
    for (int32_t state : {4, 2}) {
        // The state comes from the markup's value, so this also shows that a state set at load
        // governs clicks.
        PELUview* v = Halvon(state);
        ASSERT_NE(v, nullptr);
        event_records().clear();
        Send(v, Elem(v, "a"), 10, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
        // Event 10 is the click and 17 the activation it may turn into; in state 2 the click has
        // to end at the widget.
        EXPECT_EQ(Has(AppCodes(), 17), state == 4) << state;
    }
}

TEST_F(Assistants, VoiceFromThreeToFourHighlightsTheIndicatorsAndEnablesTheBackground) {
    PELUview* v = Voice(3);
    ASSERT_NE(v, nullptr);
    // Nothing was cleared after opening, so these are the events fired while the view loaded in
    // state 3.
    EXPECT_EQ(Fired("indicators"), std::vector<uint32_t>{26}) << "state 3 enables them";
    EXPECT_EQ(Fired("a-fill"), std::vector<uint32_t>{30});
    EXPECT_TRUE(Fired("before").empty()) << "the walk starts after the anchor";
    fired_events().clear();
    SetValue(v, 4);
    // Only differences are fired. State 3 already enabled the indicators with 26, so state 4 adds
    // just the highlight, 22, and does not enable them again.
    EXPECT_EQ(Fired("indicators"), std::vector<uint32_t>{22});
    EXPECT_EQ(Fired("bg"), std::vector<uint32_t>{26});
    EXPECT_TRUE(Fired("a-fill").empty()) << "the fill stays";
    EXPECT_TRUE(Fired("d-fill").empty());
    EXPECT_TRUE(Fired("p-2").empty()) << "the pattern stays";
    fired_events().clear();
    SetValue(v, 5);
    // Leaving state 4 undoes both steps, first the enabling with 27 and then the highlight with
    // 23.
    EXPECT_EQ(Fired("indicators"), (std::vector<uint32_t>{27, 23}));
    fired_events().clear();
    SetValue(v, 5);
    EXPECT_TRUE(fired_events().empty()) << "the same value again changes nothing";
}

TEST_F(Assistants, VoiceDropsTheOrlaButtonsActivateRightAfterStateThirteen) {
    auto activate_passes = [&](PELUview* v) {
        // Cleared on every call, so an activation that passed earlier cannot answer for this one.
        event_records().clear();
        int32_t result = 0;
        InLoop([&] {
            result = call_event_handler(v, Elem(v, "orla-button"), Elem(v, "a"), Now(), 17, PELU_WORD_UNDEFINED,
                                        PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
        });
        return Has(AppCodes(), 17);
    };
    PELUview* v = Voice(13);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(activate_passes(v)) << "loaded with 13";
    SetValue(v, 5);
    // The state left behind decides, not the one shown: 13 to 5 still drops the activation, while
    // 12 to 13 lets it through although the widget now shows 13. A view loaded with 13 counts as
    // coming from 13.
    EXPECT_FALSE(activate_passes(v)) << "reached from 13";
    SetValue(v, 12);
    SetValue(v, 13);
    EXPECT_TRUE(activate_passes(v)) << "12 to 13";
}

}  // namespace
