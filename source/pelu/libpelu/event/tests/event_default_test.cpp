// Default widget handling, the buttons, static widgets, the null type and the container.
#include <cstring>

#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

using EventDefault = EventTestEnv;
constexpr int64_t U = PELU_WORD_UNDEFINED;

// Event words are 64-bit integers, so buffers and result variables travel as addresses. What p
// points to must outlive the event that carries it.
int64_t W(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

// A recorder parent around the widgets of a test.
std::string in_parent(const std::string& inner) {
    return "<svg id=\"root\"><svg id=\"parent\" type=\"test-recorder\">" + inner + "</svg></svg>";
}

// Puts the widgets under a recorder parent, sends them events and reads back both their value and
// what reached the parent. The event log is shared by all the helpers, so a test clears it before
// counting a new step.
class Widgets : public EventDefault {
protected:
    PELUview* View(const std::string& inner) {
        static int n = 0;
        return Open("/mnt/assets/defaults/v" + std::to_string(++n) + ".view", in_parent(inner));
    }
    // Words left out are undefined, and the default source is the system, so the event counts as
    // coming from outside the widget.
    int32_t Send(PELUview* v, const char* id, uint32_t code, int64_t w1 = U, int64_t w2 = U, int64_t w3 = U,
                 int32_t source = PELU_REF_SYSTEM) {
        // Stays -1 if the handler does not run, which no test here accepts as a result.
        int32_t status = -1;
        InLoop([&] { status = call_event_handler(v, source, Elem(v, id), Now(), code, w1, w2, w3); });
        return status;
    }
    // Reads the attribute directly, so a test sees the stored value without relying on the
    // widget's own getvalue handling.
    int64_t Value(PELUview* v, const char* id) { return pelu_widget_int(v, Elem(v, id), kpelu_attr_value); }
    // What the recorder parent received, by code.
    std::vector<tEventRecord> AtParent(uint32_t code) {
        // The result holds copies in the order of arrival, so it stays usable after the log is
        // cleared. Records made by the view callback are left out, as they show what the
        // application got and not the parent.
        std::vector<tEventRecord> out;
        for (const tEventRecord& r : event_records()) {
            if (r.id == "parent" && r.code == code && !r.from_view_callback) out.push_back(r);
        }
        return out;
    }
};

// ---- default handling ----

TEST_F(Widgets, GettextCopiesWhatFitsAndRefusesAnEmptyBuffer) {
    PELUview* v = View("<svg id=\"w\" type=\"static-text\"><text id=\"text\">Hello</text></svg>");
    ASSERT_NE(v, nullptr);
    struct {
        int64_t size;
        int32_t status;
        const char* text;
        int32_t count;
    } rows[] = {{1, 0, "", 0}, {0, PELU_ERR_INVALID, "untouched", -1}, {3, 0, "He", 2}, {64, 0, "Hello", 5}};
    // The size includes the terminator and the count does not: size 3 gives "He" and a count of 2,
    // and size 1 leaves room for the terminator alone. Size 0 is refused before anything is
    // written, so the buffer and the count keep their first values.
    for (const auto& r : rows) {
        char buffer[64] = "untouched";
        int32_t count = -1;
        EXPECT_EQ(Send(v, "w", kpelu_ev_gettext, r.size, W(&count), W(buffer)), r.status) << r.size;
        EXPECT_STREQ(buffer, r.text) << r.size;
        EXPECT_EQ(count, r.count) << r.size;
    }
}

TEST_F(Widgets, SettextStoresTheTextAndTellsTheParentOnlyWhenTheWidgetHasAnId) {
    PELUview* v = View(
        "<svg id=\"named\" type=\"static-text\"><text id=\"text\">0123456789</text></svg>"
        "<svg type=\"static-text\"><text id=\"text\">b</text></svg>");
    ASSERT_NE(v, nullptr);
    const char* words = "changed";
    // The length is 7 without a terminator. The old text had ten characters, so a copy that failed
    // to end the string would read back as "changed789".
    EXPECT_EQ(Send(v, "named", kpelu_ev_settext, 7, U, W(words)), 0);
    char buffer[32] = {};
    int32_t count = 0;
    EXPECT_EQ(Send(v, "named", kpelu_ev_gettext, 32, W(&count), W(buffer)), 0);
    EXPECT_STREQ(buffer, "changed");
    EXPECT_EQ(AtParent(kpelu_ev_change).size(), 1u);
    // the widget without an id follows the named one's subtree
    event_records().clear();
    // Elem() needs an id, so this widget is reached by stepping over the named one's subtree. The
    // assert below makes sure that the step landed on the element without an id.
    int32_t anonymous = pelu_elem_skip(v, Elem(v, "named"));
    ASSERT_EQ(pelu_elem_id_text(v, anonymous)[0], '\0');
    // Calls the handler directly because Send() looks its target up by id.
    InLoop([&] {
        EXPECT_EQ(call_event_handler(v, PELU_REF_SYSTEM, anonymous, Now(), kpelu_ev_settext, 1, U, W("x")), 0);
    });
    EXPECT_TRUE(AtParent(kpelu_ev_change).empty());
}

TEST_F(Widgets, GetimageCopiesTheWholePathFieldWithoutATerminator) {
    PELUview* v = View("<svg id=\"w\" type=\"static-image\"><image id=\"image\" href=\"icons/a.png\"/></svg>");
    ASSERT_NE(v, nullptr);
    char buffer[200];
    // The filler makes unwritten bytes visible. The path has 11 characters, yet the count is 96:
    // the whole field is copied, and byte 96, the first one after it, must still be 'x'.
    std::memset(buffer, 'x', sizeof(buffer));
    int32_t count = -1;
    EXPECT_EQ(Send(v, "w", kpelu_ev_getimage, 200, W(&count), W(buffer)), 0);
    EXPECT_EQ(count, 96);
    EXPECT_STREQ(buffer, "icons/a.png");
    EXPECT_EQ(buffer[96], 'x');  // nothing past the field
    // The 9 given characters include the four dots. They replace a longer path, so if its tail
    // stayed behind, the read below would give "b.png....ng".
    EXPECT_EQ(Send(v, "w", kpelu_ev_setimage, 9, U, W("b.png....")), 0);
    EXPECT_EQ(Send(v, "w", kpelu_ev_getimage, 200, W(&count), W(buffer)), 0);
    EXPECT_STREQ(buffer, "b.png....");
}

TEST_F(Widgets, TextAndImageCallsWithoutTheirElementChangeNothing) {
    PELUview* v = View(
        "<svg id=\"w\" type=\"default-widget\"><rect id=\"text\"/></svg>"
        "<svg id=\"bare\" type=\"default-widget\"/>");
    ASSERT_NE(v, nullptr);
    char buffer[8] = "keep";
    // A missing element is not an error: the status is 0 and the buffer is left alone. An element
    // with the right id but of the wrong kind is refused further down.
    EXPECT_EQ(Send(v, "bare", kpelu_ev_gettext, 8, U, W(buffer)), 0);
    EXPECT_EQ(Send(v, "bare", kpelu_ev_getimage, 8, U, W(buffer)), 0);
    EXPECT_STREQ(buffer, "keep");
    // an element named "text" that is not a text element
    EXPECT_EQ(Send(v, "w", kpelu_ev_gettext, 8, U, W(buffer)), PELU_ERR_INVALID);
}

TEST_F(Widgets, SetstateOutsideTheStateEventsStartsNothingButPassesOn) {
    PELUview* v = View("<svg id=\"w\" type=\"default-widget\"/>");
    ASSERT_NE(v, nullptr);
    // Cleared first, so that finding the flag set afterwards proves that this setstate asked for
    // the redraw.
    ec_->loop_flags &= ~PELU_LOOP_REDRAW_REQUESTED;
    EXPECT_EQ(Send(v, "w", kpelu_ev_setstate, U, U, 28), 0);
    // the widget is marked stale: the next frame draws it again
    EXPECT_TRUE(ec_->loop_flags & PELU_LOOP_REDRAW_REQUESTED);
    ASSERT_EQ(AtParent(kpelu_ev_setstate).size(), 1u);
    // The 28 sent as the last word turns up in the record's second field; an unknown state is
    // passed on unchanged.
    EXPECT_EQ(AtParent(kpelu_ev_setstate)[0].second, 28);
}

TEST_F(Widgets, EventsFromInsideBubbleOnlyForThePassedCodes) {
    PELUview* v = View("<svg id=\"w\" type=\"default-widget\"><rect id=\"inner\"/></svg>");
    ASSERT_NE(v, nullptr);
    struct {
        uint32_t code;
        bool passes;
    } rows[] = {{kpelu_ev_activate, true},  {kpelu_ev_select, true}, {kpelu_ev_change, true},
                {kpelu_ev_setstate, true},  {kpelu_ev_load, false},  {kpelu_ev_pause, false},
                {kpelu_ev_setvalue, false}, {kpelu_ev_click, false}};
    for (const auto& r : rows) {
        event_records().clear();
        // The source lies inside the widget, so this tests the path for events from within. Codes
        // that do not pass stop here and leave no record at the parent.
        InLoop([&] { default_widget_event(v, Elem(v, "inner"), Elem(v, "w"), Now(), r.code, 1, 2, 3); });
        std::vector<tEventRecord> got = AtParent(r.code);
        EXPECT_EQ(got.size(), r.passes ? 1u : 0u) << r.code;
        // The record's value field holds the first word, which must arrive as it was sent.
        if (r.passes && !got.empty()) EXPECT_EQ(got[0].value, 1);
    }
}

TEST_F(Widgets, LinkStepFollowsTheLinkBoundToTheEventAndClosesItsOverlayOnTheOpposite) {
    // The link's href is relative, so the overlay's markup is placed in the directory that View()
    // uses, before the link is followed.
    Markup("/mnt/assets/defaults/overlay.view", one_button_markup());
    PELUview* v = View(
        "<svg id=\"w\" type=\"default-widget\" system-events=\"all\">"
        "<a id=\"link\" target=\"_overlay\" actuate=\"select\" href=\"overlay.view\"/></svg>");
    ASSERT_NE(v, nullptr);
    auto views = [&] {
        size_t n = 0;
        for (PELUview* w = pelu_first_view(ctx_); w != nullptr; w = w->next)
            n += w->flags_b & PELU_VIEW_CLOSING ? 0 : 1;
        return n;
    };
    size_t before = views();
    // Select is the event named in the link's actuate attribute, so it opens the overlay.
    // Unselect, its opposite, closes that same view, and the count returns to where it began.
    EXPECT_EQ(Send(v, "w", kpelu_ev_select, 0, 0, 0), 0);
    EXPECT_EQ(views(), before + 1);
    EXPECT_EQ(Send(v, "w", kpelu_ev_unselect, 0, 0, 0), 0);
    EXPECT_EQ(views(), before);
}

// ---- check and toggle buttons ----

TEST_F(Widgets, CheckButtonTogglesClicksAndKeepsSetValues) {
    PELUview* v = View("<svg id=\"c\" type=\"check-button\" value=\"5\"/><svg id=\"t\" type=\"toggle-button\"/>");
    ASSERT_NE(v, nullptr);
    struct {
        const char* id;
        uint32_t code;
        int64_t w3;
        int64_t after;
    } steps[] = {
        {"c", kpelu_ev_click, U, 0},                                  // 5 is checked: a click clears it
        {"c", kpelu_ev_setvalue, 2, 2},                               // stored as given
        {"c", kpelu_ev_click, U, 0},                                  // 2 is checked too and clears
        {"c", kpelu_ev_click, U, 1},    {"t", kpelu_ev_click, U, 1},  // undefined counts as 0
    };
    // The steps depend on their order, since each starts from the value that the one before it
    // left. The check button goes 5, 0, 2, 0, 1, and the getvalue after the loop reads that last
    // 1.
    for (const auto& s : steps) {
        EXPECT_EQ(Send(v, s.id, s.code, U, U, s.w3), 0);
        EXPECT_EQ(Value(v, s.id), s.after) << s.id << " " << s.code;
    }
    int32_t out = 0;
    EXPECT_EQ(Send(v, "c", kpelu_ev_getvalue, U, U, W(&out)), 0);
    EXPECT_EQ(out, 1);
}

TEST_F(Widgets, CheckButtonAnnouncesChangesAsSelectOrQuietlyAsState) {
    PELUview* v = View("<svg id=\"c\" type=\"check-button\"/>");
    ASSERT_NE(v, nullptr);
    // Takes the button from undefined to 1, so that the setvalue of 0 below is a real change.
    Send(v, "c", kpelu_ev_click);
    EXPECT_EQ(AtParent(kpelu_ev_select).size(), 1u);
    event_records().clear();
    // The 3 in the second word makes the change quiet: the parent gets a setstate that carries
    // unselect as its state, in place of an unselect event.
    Send(v, "c", kpelu_ev_setvalue, U, 3, 0);  // quiet
    EXPECT_TRUE(AtParent(kpelu_ev_unselect).empty());
    ASSERT_EQ(AtParent(kpelu_ev_setstate).size(), 1u);
    EXPECT_EQ(AtParent(kpelu_ev_setstate)[0].second, kpelu_ev_unselect);
    EXPECT_EQ(Value(v, "c"), 0);
    uint32_t key = PELU_KEY_SELECT;
    // The key goes in twice: as a plain number in the first word and by address in the last. The
    // handler writes 0 through the address to mark it as used, then toggles the value from 0 to 1
    // as a click would.
    Send(v, "c", kpelu_ev_keypress, PELU_KEY_SELECT, U, W(&key));
    EXPECT_EQ(key, 0u);  // consumed
    EXPECT_EQ(Value(v, "c"), 1);
}

TEST_F(Widgets, NonWidgetElementsAreRefusedByTheButtons) {
    PELUview* v = View("<rect id=\"r\"/>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // A rect has no widget type that could lead to these handlers, so they are called by name.
        // The container is tried with pause, a code it accepts on a real container, so the refusal
        // comes from the element and not from the code.
        int32_t r = Elem(v, "r");
        EXPECT_EQ(check_button_event(v, PELU_REF_SYSTEM, r, Now(), kpelu_ev_click, U, U, U), PELU_ERR_INVALID);
        EXPECT_EQ(radio_button_event(v, PELU_REF_SYSTEM, r, Now(), kpelu_ev_click, U, U, U), PELU_ERR_INVALID);
        EXPECT_EQ(panoramaview_button_event(v, PELU_REF_SYSTEM, r, Now(), kpelu_ev_click, U, U, U), PELU_ERR_INVALID);
        EXPECT_EQ(widget_container_event(v, PELU_REF_SYSTEM, r, Now(), kpelu_ev_pause, U, U, U), PELU_ERR_INVALID);
    });
}

// ---- push buttons ----

TEST_F(Widgets, PushButtonSendsItsCommandNumberWithActivate) {
    PELUview* v = View(
        "<svg id=\"back-command\" type=\"push-button\"/><svg id=\"play\" type=\"push-button\"/>"
        "<svg id=\"ok-command\" type=\"baseview-command\"/>");
    ASSERT_NE(v, nullptr);
    struct {
        const char* id;
        int64_t command;
    } rows[] = {{"back-command", 3}, {"play", 0}, {"ok-command", 4}};
    // The command follows from the id and not from the type: "ok-command" gives 4 on a
    // baseview-command, and "play", which names no command, still activates but with 0.
    for (const auto& r : rows) {
        event_records().clear();
        EXPECT_EQ(Send(v, r.id, kpelu_ev_click, 10, 20), 0);
        std::vector<tEventRecord> got = AtParent(kpelu_ev_activate);
        ASSERT_EQ(got.size(), 1u) << r.id;
        EXPECT_EQ(got[0].second, r.command) << r.id;
    }
    EXPECT_EQ(pelu_command_code("select-command"), 6u);
    EXPECT_EQ(pelu_command_code("exit-command"), 1u);
    // The "-command" ending is part of the name; without it the result is 0, as for an id that
    // names no command.
    EXPECT_EQ(pelu_command_code("back"), 0u);
}

TEST_F(Widgets, EnterConsumesTheKeyAndActivatesOnlyOnKeypress) {
    PELUview* v = View("<svg id=\"home-command\" type=\"push-button\"/>");
    ASSERT_NE(v, nullptr);
    struct {
        uint32_t code;
        uint32_t key;
        uint32_t key_after;
        size_t activations;
    } rows[] = {{kpelu_ev_keydown, PELU_KEY_ENTER, 0, 0},
                {kpelu_ev_keyup, PELU_KEY_SELECT, 0, 0},
                {kpelu_ev_keypress, PELU_KEY_ENTER, 0, 1},
                {kpelu_ev_keypress, 'a', 'a', 0}};
    // Enter and select are used up on the way down and on the way up as well, so nothing else acts
    // on them, but the command goes out once, on keypress. Any other key keeps its value: 'a'
    // comes back as 'a'.
    for (const auto& r : rows) {
        event_records().clear();
        uint32_t key = r.key;
        Send(v, "home-command", r.code, r.key, U, W(&key));
        EXPECT_EQ(key, r.key_after) << r.code;
        EXPECT_EQ(AtParent(kpelu_ev_activate).size(), r.activations) << r.code;
    }
}

// ---- radio buttons ----

TEST_F(Widgets, RadioClearsItsGroupButNotNestedGroupsThatTakeSystemEvents) {
    PELUview* v = View(
        "<svg id=\"a\" type=\"radio-button\" value=\"0\"/>"
        "<svg id=\"b\" type=\"radio-button\" value=\"1\"/>"
        "<g><svg id=\"c\" type=\"radio-button\" value=\"1\"/></g>"
        "<g system-events=\"all\"><svg id=\"d\" type=\"radio-button\" value=\"1\"/></g>"
        "<svg id=\"e\" type=\"check-button\" value=\"1\"/>");
    ASSERT_NE(v, nullptr);
    // The other buttons all start at 1, so a value that is still 1 afterwards shows that the
    // search passed it over.
    EXPECT_EQ(Send(v, "a", kpelu_ev_click), 0);
    EXPECT_EQ(Value(v, "a"), 1);
    EXPECT_EQ(Value(v, "b"), 0);
    EXPECT_EQ(Value(v, "c"), 0);  // inside an element whose system-events is none
    EXPECT_EQ(Value(v, "d"), 1);  // a nested group
    EXPECT_EQ(Value(v, "e"), 1);  // another type
}

TEST_F(Widgets, ClickingASetRadioSendsNoSecondSelect) {
    PELUview* v = View("<svg id=\"a\" type=\"radio-button\"/>");
    ASSERT_NE(v, nullptr);
    Send(v, "a", kpelu_ev_click);
    EXPECT_EQ(AtParent(kpelu_ev_select).size(), 1u);
    event_records().clear();
    // A radio button cannot be cleared by clicking it, unlike a check button. As its value stays
    // 1, there is no change to announce.
    Send(v, "a", kpelu_ev_click);
    EXPECT_EQ(Value(v, "a"), 1);
    EXPECT_TRUE(AtParent(kpelu_ev_select).empty());
}

TEST_F(Widgets, RadioSetvalueKeepsTheLowestBit) {
    PELUview* v = View("<svg id=\"a\" type=\"radio-button\"/><svg id=\"l\" type=\"layout\" value=\"1\"/>");
    ASSERT_NE(v, nullptr);
    struct {
        const char* id;
        int64_t value;
        int64_t after;
    } rows[] = {{"a", 3, 1}, {"a", 2, 0}, {"l", 2, 0}};
    // 3 is stored as 1 and 2 as 0, where a check button would keep the 2. The layout starts at 1,
    // so its 0 must come from the write.
    for (const auto& r : rows) {
        Send(v, r.id, kpelu_ev_setvalue, U, U, r.value);
        EXPECT_EQ(Value(v, r.id), r.after) << r.id << " " << r.value;
    }
}

// ---- panorama buttons, static and null types, the container ----

TEST_F(Widgets, PanoramaButtonSetsItsParentsValueWhenActivatedFromInside) {
    PELUview* v = View("<svg id=\"p\" type=\"panoramaview-button\" value=\"4\"><rect id=\"inner\"/></svg>");
    ASSERT_NE(v, nullptr);
    // The source is inside the button, which is what makes the activate count. The button then
    // sends its own value, 4, to the parent as a setvalue.
    InLoop([&] { panoramaview_button_event(v, Elem(v, "inner"), Elem(v, "p"), Now(), kpelu_ev_activate, U, U, U); });
    std::vector<tEventRecord> got = AtParent(kpelu_ev_setvalue);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 4);
    event_records().clear();
    Send(v, "p", kpelu_ev_activate);  // from outside: no value
    EXPECT_TRUE(AtParent(kpelu_ev_setvalue).empty());
}

TEST_F(Widgets, NullTypeAbsorbsEverything) {
    PELUview* v = View("<svg id=\"n\" type=\"null-type\"><rect id=\"inner\"/></svg>");
    ASSERT_NE(v, nullptr);
    // Absorbing still reports success, so a sender cannot tell from the status that nothing was
    // done.
    EXPECT_EQ(Send(v, "n", kpelu_ev_click), 0);
    EXPECT_EQ(Send(v, "inner", kpelu_ev_activate), 0);
    // Looks at the records of all codes, because a leaked event might reach the parent under a
    // code other than the one sent.
    for (const tEventRecord& r : event_records()) EXPECT_NE(r.id, "parent") << r.code;
}

TEST_F(Widgets, ContainerForwardsToOutermostWidgetsThatTakeSystemEvents) {
    PELUview* v = View(
        "<svg id=\"box\" type=\"widget-container\">"
        "<svg id=\"w1\" type=\"test-recorder\" system-events=\"all\">"
        "<svg id=\"w2\" type=\"test-recorder\" system-events=\"all\"/></svg>"
        "<svg id=\"w3\" type=\"test-recorder\"/>"
        "<defs><svg id=\"w4\" type=\"test-recorder\" system-events=\"all\"/></defs></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // w1 gets the pause and the search stops there, so w2 inside it gets nothing from the
    // container. w3 does not take system events, and w4 sits in a defs element, which is skipped
    // although the widget itself would take them.
    EXPECT_EQ(Send(v, "box", kpelu_ev_pause), 0);
    EXPECT_EQ(Codes("w1"), std::vector<uint32_t>{kpelu_ev_pause});
    EXPECT_TRUE(Codes("w2").empty());
    EXPECT_TRUE(Codes("w3").empty());
    EXPECT_TRUE(Codes("w4").empty());
    event_records().clear();
    // A mouse press is not a code that the container forwards: it is refused with an error before
    // any child hears of it.
    EXPECT_EQ(Send(v, "box", kpelu_ev_mousedown), PELU_ERR_INVALID);
    EXPECT_TRUE(Codes("w1").empty());
}

TEST_F(Widgets, ContainerPassesEventsFromInsideToItsParent) {
    PELUview* v = View("<svg id=\"box\" type=\"widget-container\"><svg id=\"w1\" system-events=\"all\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        // The source decides the direction. An event from a child goes up to the parent with its
        // words unchanged, and is not sent down again to the children.
        EXPECT_EQ(widget_container_event(v, Elem(v, "w1"), Elem(v, "box"), Now(), kpelu_ev_click, 1, 2, 3), 0);
    });
    std::vector<tEventRecord> got = AtParent(kpelu_ev_click);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 1);
}

}  // namespace

namespace {

// A press and release on a push button reach the application as "activate" with its command.
TEST_F(EventDefault, TappingABackButtonTellsTheApplicationCommandThree) {
    PELUview* v = Open("/mnt/assets/defaults/tap.view",
                       "<svg id=\"root\"><svg id=\"back-command\" type=\"push-button\" pointer-events=\"all\" x=\"0\" "
                       "y=\"0\" width=\"100\" height=\"100\"/></svg>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // Both points are 50,50, inside the 100 by 100 button, and the clock moves by 80 between press
    // and release so that they form a tap.
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, 50, 50);
    Advance(80);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, 50, 50);
    std::vector<tEventRecord> got;
    for (const tEventRecord& r : Of(kpelu_ev_activate)) {
        // Keeps what the view callback recorded, which is the application's side. This is the
        // reverse of the filter in AtParent().
        if (r.from_view_callback) got.push_back(r);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, "back-command");
    EXPECT_EQ(got[0].second, 3);
}

}  // namespace
