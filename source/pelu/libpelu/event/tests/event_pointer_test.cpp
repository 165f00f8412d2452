// Pointer input: press cycles, long taps, pass-through, focus on click, velocity.
#include <functional>

#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

using EventPointer = EventTestEnv;

// Copies the codes that are not in the drop list and keeps their order, so a test can leave out
// the hover events it does not care about.
std::vector<uint32_t> Without(std::vector<uint32_t> codes, std::initializer_list<uint32_t> drop) {
    std::vector<uint32_t> out;
    for (uint32_t c : codes) {
        bool skip = false;
        for (uint32_t d : drop) skip = skip || c == d;
        if (!skip) out.push_back(c);
    }
    return out;
}

// What the widget with this id was sent itself, without the moves and hovers and without the
// copies recorded by the view callback. Other codes stay in, so a stray longtap or focusout also
// shows up in a comparison.
std::vector<uint32_t> Presses(EventTestEnv* env, const std::string& id) {
    (void)env;
    std::vector<uint32_t> out;
    for (const tEventRecord& r : event_records()) {
        if (r.id == id && !r.from_view_callback && r.code != kpelu_ev_mousemove && r.code != kpelu_ev_mouseover &&
            r.code != kpelu_ev_mouseout) {
            out.push_back(r.code);
        }
    }
    return out;
}

// Cuts the 64-bit test clock to the 32-bit time that the glue callbacks take.
uint32_t Tick(int64_t t) { return static_cast<uint32_t>(t); }

TEST_F(EventPointer, PressAndReleaseOnOneElementGiveDownUpClick) {
    PELUview* v = Open("/mnt/assets/ptr/one.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    // 80 ms is well short of the long tap, and the release two pixels further on is still within
    // what counts as the same place.
    Advance(80);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 52, 50);
    EXPECT_EQ(Presses(this, "btn"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mouseup, kpelu_ev_click}));
    // Codes, unlike Presses, keeps the hover events. A press without any motion before it must
    // first tell the element that the pointer is over it.
    EXPECT_EQ(Codes("btn").front(), kpelu_ev_mouseover);  // hover came with the press
}

TEST_F(EventPointer, ReleaseOnAnotherElementGivesNoClick) {
    const char* markup =
        "<svg id=\"root\"><rect id=\"a\" type=\"test-recorder\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"100\" "
        "height=\"100\"/><rect id=\"b\" type=\"test-recorder\" pointer-events=\"all\" x=\"200\" y=\"0\" "
        "width=\"100\" height=\"100\"/></svg>";
    PELUview* v = Open("/mnt/assets/ptr/two.view", markup);
    ASSERT_NE(v, nullptr);
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    glue_motion(ctx_, Tick(Now()), 250, 50);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 250, 50);
    // The release goes to the element that was pressed, not to the one under the pointer. The
    // press is complete for a, but a click needs both ends on the same element, so neither a nor b
    // gets one.
    EXPECT_EQ(Presses(this, "a"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mouseup}));
    EXPECT_TRUE(Of(kpelu_ev_click).empty());
}

TEST_F(EventPointer, HoldingHalfASecondGivesLongtapAndNoClick) {
    PELUview* v = Open("/mnt/assets/ptr/long.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    // The press itself arms the timer, and a release or a large enough move before it fires keeps
    // the long tap away.
    EXPECT_EQ(ArmedTimers(longtap_timer_callback), 1);
    RunTimersAfter(PELU_LONGTAP_MS);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 50, 50);
    // The long tap takes the place of the click: the release that follows gives only mouseup.
    EXPECT_EQ(Presses(this, "btn"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_longtap, kpelu_ev_mouseup}));
}

TEST_F(EventPointer, MovingElevenPixelsCancelsTheLongtapButTenDoNot) {
    // The limit is ten pixels, inclusive, and holds in both directions: 10 still gives the long
    // tap, 11 and -11 do not.
    struct {
        int32_t dx;
        bool longtap;
    } cases[] = {{11, false}, {10, true}, {-11, false}};
    PELUview* v = Open("/mnt/assets/ptr/slop.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    for (const auto& c : cases) {
        event_records().clear();
        glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
        glue_motion(ctx_, Tick(Now()), 50 + c.dx, 50);
        // The timers run while the button is still down, so only the motion can have stopped the
        // long tap.
        RunTimersAfter(PELU_LONGTAP_MS);
        glue_mouse(ctx_, Tick(Now()), 0, 1, 50 + c.dx, 50);
        EXPECT_EQ(Of(kpelu_ev_longtap).size(), c.longtap ? 1u : 0u) << c.dx;
        // Each press ends in exactly one of the two. A cancelled long tap leaves an ordinary
        // click, because the pointer is still on the same element.
        EXPECT_EQ(Of(kpelu_ev_click).size(), c.longtap ? 0u : 1u) << c.dx;
    }
}

TEST_F(EventPointer, PassthroughHandsThePressToTheInteractiveViewBelow) {
    PELUview* below = Open("/mnt/assets/ptr/below.view", one_button_markup("under"));
    const char* glass =
        "<svg id=\"root\"><rect id=\"glass\" type=\"test-recorder\" pointer-events=\"passthrough\" x=\"0\" y=\"0\" "
        "width=\"200\" height=\"200\"/></svg>";
    PELUview* top = Open("/mnt/assets/ptr/glass.view", glass);
    ASSERT_TRUE(below && top);
    // The glass must lie on top, or the view below would get the press without anything being
    // passed through.
    ASSERT_EQ(get_topmost_svgml_view(pelu_first_view(ctx_)), top);
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 50, 50);
    // The lower view gets the whole press, the click included, as if nothing lay over it.
    EXPECT_EQ(Presses(this, "under"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mouseup, kpelu_ev_click}));
    // the pass-through element itself stops the event in its own view
    EXPECT_TRUE(Presses(this, "glass").empty());

    // a view below that is not interactive gets nothing
    below->flags_b &= ~PELU_VIEW_INTERACTIVE;
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 50, 50);
    EXPECT_TRUE(Presses(this, "under").empty());
}

TEST_F(EventPointer, ClickOnANonFocusableElementTakesTheFocusAway) {
    const char* markup =
        "<svg id=\"root\"><rect id=\"field\" type=\"test-recorder\" focusable=\"true\" pointer-events=\"all\" x=\"0\" "
        "y=\"0\" width=\"100\" height=\"100\"/><rect id=\"plain\" type=\"test-recorder\" pointer-events=\"all\" "
        "x=\"200\" y=\"0\" width=\"100\" height=\"100\"/></svg>";
    PELUview* v = Open("/mnt/assets/ptr/focus.view", markup);
    ASSERT_NE(v, nullptr);
    // The first click gives the focus to the field, so that there is a focus for the second click
    // to take away.
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 50, 50);
    EXPECT_EQ(static_cast<int32_t>(pelu_view_tracked(v, kpelu_tracked_focused)), Elem(v, "field"));
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 250, 50);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 250, 50);
    EXPECT_EQ(pelu_view_tracked(v, kpelu_tracked_focused), PELUundefined);
    // The pointer also leaves the field on its way to the other element, so the moves and the
    // mouseout are dropped. What remains is one focusout and no trace of the second click.
    EXPECT_EQ(Without(Codes("field"), {kpelu_ev_mousemove, kpelu_ev_mouseout}),
              (std::vector<uint32_t>{kpelu_ev_focusout}));
}

TEST_F(EventPointer, VelocityComesFromTheFourSampleHistory) {
    PELUview* v = Open("/mnt/assets/ptr/vel.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    // The step is the whole way covered in 100 ms. The result is in pixels per 1024 ms: 50 * 1024
    // / 100 = 512. For 9 pixels it would be 92, which is reported as 0.
    struct {
        int32_t step;
        int32_t expected;
    } cases[] = {{50, 512}, {9, 0}};  // 9 px over 100 ms is 92: below the noise floor
    for (const auto& c : cases) {
        glue_mouse(ctx_, Tick(Now()), 0, 0, 10, 10);
        for (int i = 1; i <= 3; ++i) {
            // 100 / 3 is 33, so the last interval gets one more: 33 + 33 + 34 = 100 ms.
            Advance(100 / 3 + (i == 3 ? 1 : 0));
            // The press and these three moves fill the four samples. For a step of 50 they lie at
            // x = 10, 26, 43 and 60.
            glue_motion(ctx_, Tick(Now()), 10 + c.step * i / 3, 10);
        }
        // Started at -1, so that an output left unwritten cannot pass for a velocity of 0.
        int32_t vx = -1, vy = -1;
        // Read before the release, while the history still ends with the last move.
        EXPECT_EQ(get_pointer_velocity(v, &vx, &vy), 0);
        EXPECT_EQ(vx, c.expected) << c.step;
        EXPECT_EQ(vy, 0);
        glue_mouse(ctx_, Tick(Now()), 0, 1, 10 + c.step, 10);
    }
}

TEST_F(EventPointer, VisibleFillIsNeverAPointerTarget) {
    const char* markup =
        "<svg id=\"root\" pointer-events=\"none\"><rect id=\"vf\" type=\"test-recorder\" pointer-events=\"visibleFill\" "
        "x=\"0\" y=\"0\" width=\"100\" height=\"100\"/><rect id=\"gone\" type=\"test-recorder\" pointer-events=\"all\" "
        "display=\"none\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>";
    PELUview* v = Open("/mnt/assets/ptr/vf.view", markup);
    ASSERT_NE(v, nullptr);
    // The root has pointer-events none, so no ancestor can take the event in place of the rect.
    // Undefined then really means that visibleFill is not a target; the hidden rect is no target
    // either, although it says all.
    EXPECT_EQ(get_pointer_event_target(v, Elem(v, "vf")), PELU_REF_UNDEFINED);
    EXPECT_EQ(get_pointer_event_target(v, Elem(v, "gone")), PELU_REF_UNDEFINED);
    // Both rects cover this point, and the hit test agrees with the two direct questions above.
    EXPECT_EQ(pelu_hit_test(v, 50, 50), PELU_REF_UNDEFINED);
}

TEST_F(EventPointer, TurnedDisplayAndDisplaySizeMapPointerCoordinates) {
    const char* markup =
        "<svg id=\"root\"><rect id=\"corner\" type=\"test-recorder\" pointer-events=\"all\" x=\"0\" y=\"0\" "
        "width=\"40\" height=\"40\"/></svg>";
    PELUview* v = Open("/mnt/assets/ptr/turn.view", markup);
    ASSERT_NE(v, nullptr);
    // turned by 180 degrees, the far corner of the display is the view's origin
    glueSetFlag(ctx_, PELU_OPT_ROTATED, 1);
    event_records().clear();
    // On a display of 336 pixels the turn brings 330 to within a few pixels of the origin, inside
    // the 40 by 40 rect.
    glue_mouse(ctx_, Tick(Now()), 0, 0, 330, 330);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 330, 330);
    // Three events are a full press: down, up and click.
    EXPECT_EQ(Presses(this, "corner").size(), 3u);
    glueSetFlag(ctx_, PELU_OPT_ROTATED, 0);
    // a view shown at twice its viewport size gets halved coordinates
    v->data->target_width = 672;
    // 672 is twice the viewport's 336, so 60 becomes 30. Without the halving the point would miss
    // the rect, which ends at 40.
    v->data->target_height = 672;
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 60, 60);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 60, 60);
    std::vector<tEventRecord> downs = Of(kpelu_ev_mousedown);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs[0].id, "corner");
    // The value of a mouse event is its x, already in the view's own coordinates.
    EXPECT_EQ(downs[0].value, 30);
    // Undefined again, which means no display size of its own.
    v->data->target_width = PELUundefined;
    v->data->target_height = PELUundefined;
}

TEST_F(EventPointer, WidgetCallInterfaceDeliversSynchronously) {
    PELUview* v = Open("/mnt/assets/ptr/call.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] {
        PELUelementHandle h = create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, "btn")));
        // public setvalue with mode 0 arrives inside as mode 3
        EXPECT_EQ(peluCallWidgetEventHandler(v, PELU_HANDLE_APPLICATION, h, Now(), 51, 5, 0, 42), 0);
        // Without a target handle the call is refused with 22 and nothing is delivered, as the
        // single record below confirms.
        EXPECT_EQ(peluCallWidgetEventHandler(v, PELU_HANDLE_APPLICATION, 0, Now(), 51, 5, 0, 42), 22);
    });
    // Read straight after the call with no timer run in between, so the event must have arrived
    // while the call was still going on. The public code 51 is recorded here under the internal
    // setvalue code.
    std::vector<tEventRecord> got = Of(kpelu_ev_setvalue);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 3);
    EXPECT_EQ(got[0].second, 42);
}

TEST_F(EventPointer, MonitorSeesThePressesThatStartInsideIt) {
    const char* markup =
        "<svg id=\"root\"><g id=\"watch\" type=\"test-recorder\" pointer-events=\"monitor\"><rect id=\"inner\" "
        "type=\"test-recorder\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"50\" height=\"50\"/></g>"
        "<rect id=\"outside\" type=\"test-recorder\" pointer-events=\"all\" x=\"100\" y=\"0\" width=\"50\" "
        "height=\"50\"/></svg>";
    PELUview* v = Open("/mnt/assets/ptr/monitor.view", markup);
    ASSERT_NE(v, nullptr);
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 10, 10);
    glue_motion(ctx_, Tick(Now()), 12, 10);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 12, 10);
    // The monitor follows the press alongside the element inside it and takes nothing from it:
    // inner still gets down, up and click. The click itself is not shown to the monitor.
    EXPECT_EQ(Codes("watch"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mousemove, kpelu_ev_mouseup}));
    EXPECT_EQ(Presses(this, "inner"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mouseup, kpelu_ev_click}));
    event_records().clear();
    // This press starts outside the group, so the monitor hears nothing of it.
    glue_mouse(ctx_, Tick(Now()), 0, 0, 110, 10);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 110, 10);
    EXPECT_TRUE(Codes("watch").empty());
}

TEST_F(EventPointer, WheelGestureGoesToTheElementWhereItBegan) {
    PELUview* v = Open("/mnt/assets/ptr/wheel.view", one_button_markup("list"));
    ASSERT_NE(v, nullptr);
    event_records().clear();
    // Begin and step in one record make two events, first wheelbegin with the position 20 and then
    // wheel with the amount 5.
    PELUwheelRecord begin = {PELU_WHEEL_BEGIN | PELU_WHEEL_STEP, 0, 20, 20, 0, 5, 0, 0};
    PELUwheelRecord step = {PELU_WHEEL_STEP, 0, 300, 300, 0, -3, 0, 0};  // away from the element
    PELUwheelRecord end = {PELU_WHEEL_END, 0, 300, 300, 0, 0, 7, 9};
    // The first record settles which element has the gesture. The other two lie at 300, 300 and
    // still go to the list.
    EXPECT_EQ(glue_wheel(ctx_, Tick(Now()), &begin), 0);
    EXPECT_EQ(glue_wheel(ctx_, Tick(Now()), &step), 0);
    EXPECT_EQ(glue_wheel(ctx_, Tick(Now()), &end), 0);
    // The end record gives the gesture up, so that a later wheel looks for its element afresh.
    EXPECT_EQ(ec_->wheel_active, 0);
    std::vector<std::pair<uint32_t, int64_t>> got;
    for (const tEventRecord& r : event_records()) {
        if (r.id == "list" && !r.from_view_callback && r.code >= kpelu_ev_wheelbegin && r.code <= kpelu_ev_wheel) {
            got.push_back({r.code, r.first});
        }
    }
    // The first argument changes its meaning with the code: the x position at the beginning, the
    // amount for a step, and the last field of the record, 9, at the end.
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, int64_t>>{
                       {kpelu_ev_wheelbegin, 20}, {kpelu_ev_wheel, 5}, {kpelu_ev_wheel, -3}, {kpelu_ev_wheelend, 9}}));
    EXPECT_EQ(glue_wheel(ctx_, Tick(Now()), nullptr), 22);
}

std::vector<std::pair<uint32_t, int64_t>> s_captured;
// A public callback sees handles and public event codes, not the internal element references and
// codes. The checks here hold for every call: the sender is the system handle and the element has
// a handle of at least 3.
int32_t capture_public(PELUview*, uint32_t system, uint32_t element, void*, int64_t, uint32_t code, int64_t x, int64_t,
                       int64_t) {
    EXPECT_EQ(system, PELU_HANDLE_SYSTEM);
    EXPECT_GE(element, 3u);
    s_captured.push_back({code, x});
    return 0;
}

// While the capture holds, the pointer goes to the callback wherever it is, and the element itself
// is not told.
TEST_F(EventPointer, CaptureTakesEveryPointerEventUntilReleased) {
    PELUview* v = Open("/mnt/assets/ptr/cap.view", one_button_markup());
    ASSERT_NE(v, nullptr);
    s_captured.clear();
    InLoop([&] { EXPECT_EQ(capture_pointer_events(v, Elem(v, "btn"), nullptr, capture_public), 0); });
    event_records().clear();
    glue_mouse(ctx_, Tick(Now()), 0, 0, 200, 200);  // outside the element
    glue_mouse(ctx_, Tick(Now()), 0, 1, 210, 200);
    EXPECT_TRUE(Presses(this, "btn").empty());
    ASSERT_EQ(s_captured.size(), 2u);
    // 13 and 14 are the public codes of mousedown and mouseup, and the second number is x. There
    // are two calls in all, so the capture gets no click.
    EXPECT_EQ(s_captured[0], (std::pair<uint32_t, int64_t>{13, 200}));  // public mousedown
    EXPECT_EQ(s_captured[1], (std::pair<uint32_t, int64_t>{14, 210}));
    InLoop([&] { EXPECT_EQ(release_event_pointer(v, Elem(v, "btn")), 0); });
    glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);
    glue_mouse(ctx_, Tick(Now()), 0, 1, 50, 50);
    // Still two after another press: the callback is out of the way and the button gets its three
    // events again.
    EXPECT_EQ(s_captured.size(), 2u);
    EXPECT_EQ(Presses(this, "btn").size(), 3u);
    InLoop([&] {
        // Every call takes a slot of its own, even for the same element. Once the table is full
        // the next capture is refused with 22, and cancelling empties all of the view's slots.
        for (uint32_t i = 0; i < PELU_CAPTURES; ++i) {
            EXPECT_EQ(capture_pointer_events(v, Elem(v, "btn"), nullptr, capture_public), 0);
        }
        EXPECT_EQ(capture_pointer_events(v, Elem(v, "btn"), nullptr, capture_public), 22);
        EXPECT_EQ(cancel_event_pointer_captures(v), 0);
        // The table has room again here, so this 22 comes from the undefined element.
        EXPECT_EQ(capture_pointer_events(v, PELU_REF_UNDEFINED, nullptr, capture_public), 22);
    });
}

// Internal captures that record what reached them and act on it, as a dragged
// list does: it lets the pointer go on the release.
struct tCaptureLog {
    std::vector<std::pair<int, uint32_t>> seen;  // {capture id, code}
    // Run by the callback after it has logged the event, which lets a test release or forward from
    // inside a delivery. Empty means just record.
    std::function<void(int, uint32_t)> act;
};
// Shared by all captures and longer-lived than a test, so the fixture resets it at both ends.
tCaptureLog s_log;
// The user pointer is a small number that tells the captures apart. The event is logged before act
// runs; when act forwards it, the outer capture therefore stands before the inner one in the log.
int32_t capture_logged(PELUview*, int32_t, void* user, int64_t, uint32_t code, int64_t, int64_t, int64_t) {
    int id = static_cast<int>(reinterpret_cast<intptr_t>(user));
    s_log.seen.push_back({id, code});
    if (s_log.act) s_log.act(id, code);
    return 0;
}
// Packs the number into the pointer argument. It is only turned back into a number and never
// followed.
void* CaptureId(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

// Lets a braced list be written inside EXPECT_EQ: the preprocessor splits macro arguments at
// commas within braces, but not within the parentheses of a call.
std::vector<std::pair<int, uint32_t>> Seen(std::initializer_list<std::pair<int, uint32_t>> l) { return l; }

// Button a spans x 0 to 100 and b 200 to 300, so a tap at 50 hits a and one at 250 hits b.
const char* two_buttons_markup() {
    return "<svg id=\"root\"><rect id=\"a\" type=\"test-recorder\" pointer-events=\"all\" x=\"0\" y=\"0\" "
           "width=\"100\" height=\"100\"/><rect id=\"b\" type=\"test-recorder\" pointer-events=\"all\" x=\"200\" "
           "y=\"0\" width=\"100\" height=\"100\"/></svg>";
}

// Fixture for the internal captures: it keeps the log clean and offers the gestures and the count
// of used slots that the tests share.
class EventPointerCapture : public EventTestEnv {
protected:
    void SetUp() override {
        EventTestEnv::SetUp();
        s_log = tCaptureLog{};
    }
    void TearDown() override {
        // act holds references to locals of the test that has just ended, so it is dropped before
        // the base teardown could set off another callback.
        s_log = tCaptureLog{};
        EventTestEnv::TearDown();
    }
    void Capture(PELUview* v, const char* id, int capture) {
        InLoop([&] { EXPECT_EQ(capture_event_pointer(v, Elem(v, id), CaptureId(capture), capture_logged), 0); });
    }
    void Tap(int32_t x, int32_t y) {
        glue_mouse(ctx_, Tick(Now()), 0, 0, x, y);
        glue_mouse(ctx_, Tick(Now()), 0, 1, x, y);
    }
    // Press, move by 40 pixels and release, which is far enough that no long tap can come of it.
    void Drag(int32_t x, int32_t y) {
        glue_mouse(ctx_, Tick(Now()), 0, 0, x, y);
        glue_motion(ctx_, Tick(Now()), x, y + 40);
        glue_mouse(ctx_, Tick(Now()), 0, 1, x, y + 40);
    }
    // A slot is in use if it has either kind of callback. Together with capture_depth this shows
    // whether a release has cleaned up both the table and the nesting.
    int32_t Used() {
        int32_t n = 0;
        for (const PELUcaptureSlot& s : ec_->captures)
            n += s.internal_callback != nullptr || s.public_callback != nullptr;
        return n;
    }
};

// The release a drag makes from its own callback once lowered the depth to -1,
// and the next press read the slot before the table.
TEST_F(EventPointerCapture, ReleaseInsideItsCallbackHandsLaterGesturesBack) {
    PELUview* v = Open("/mnt/assets/ptr/drag.view", two_buttons_markup());
    ASSERT_NE(v, nullptr);
    s_log.act = [&](int, uint32_t code) {
        // The release happens while the table is still delivering this very mouseup, which is the
        // hard moment for the slot and the depth.
        if (code == kpelu_ev_mouseup) {
            EXPECT_EQ(release_event_pointer(v, Elem(v, "a")), 0);
        }
    };
    // Three rounds, because an error in the depth would add up and show only in the next gesture.
    for (int round = 0; round < 3; ++round) {
        Capture(v, "a", 1);
        s_log.seen.clear();
        event_records().clear();
        // The drag runs over b, but the capture made for a takes it all and b sees nothing.
        Drag(250, 20);
        EXPECT_EQ(s_log.seen, Seen({{1, kpelu_ev_mousedown}, {1, kpelu_ev_mousemove}, {1, kpelu_ev_mouseup}})) << round;
        EXPECT_EQ(ec_->capture_depth, 0) << round;
        EXPECT_EQ(Used(), 0) << round;
        EXPECT_TRUE(Presses(this, "b").empty()) << round;
        // With the capture gone, the same place belongs to b again and a plain tap gives it a full
        // press.
        Tap(250, 20);
        EXPECT_EQ(Presses(this, "b"), (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mouseup, kpelu_ev_click}))
            << round;
    }
}

TEST_F(EventPointerCapture, ReleaseInsideItsCallbackPassesThePointerToTheNextCapture) {
    PELUview* v = Open("/mnt/assets/ptr/two.view", two_buttons_markup());
    ASSERT_NE(v, nullptr);
    // The earlier capture comes first: as long as 1 is there, 2 gets nothing.
    Capture(v, "a", 1);
    Capture(v, "b", 2);
    s_log.act = [&](int id, uint32_t code) {
        // The mouseup on which 1 lets go is not handed on to 2 as well. 2 starts with the next
        // press, so it never sees a release without its press.
        if (id == 1 && code == kpelu_ev_mouseup) release_event_pointer(v, Elem(v, "a"));
    };
    Tap(50, 50);
    Tap(50, 50);
    EXPECT_EQ(s_log.seen,
              Seen({{1, kpelu_ev_mousedown}, {1, kpelu_ev_mouseup}, {2, kpelu_ev_mousedown}, {2, kpelu_ev_mouseup}}));
    EXPECT_EQ(ec_->capture_depth, 0);
    EXPECT_EQ(Used(), 1);
}

// A callback that forwards the event sends it to the next slot, not to itself;
// the inner callback letting the outer capture go leaves the depth consistent.
TEST_F(EventPointerCapture, NestedCaptureForwardsToTheNextSlotAndSurvivesReleasingTheOuter) {
    PELUview* v = Open("/mnt/assets/ptr/nest.view", two_buttons_markup());
    ASSERT_NE(v, nullptr);
    Capture(v, "a", 1);
    Capture(v, "b", 2);
    s_log.act = [&](int id, uint32_t code) {
        if (id == 1) {
            // Sends the event in again from inside capture 1. It has to go on to capture 2; coming
            // back to 1 it would recurse without end.
            dispatch_system_event(pelu_first_view(ctx_), Now(), code, 10, 10, 1);
            if (code == kpelu_ev_mousedown) {
                // After the inner delivery has returned, the depth is back at 1, the level of the
                // callback still running.
                EXPECT_EQ(ec_->capture_depth, 1);
            }
        }
        // Capture 2 takes away the slot of 1 while the callback of 1 is still waiting for it to
        // return, so the depth must come down to 0 without relying on that slot.
        if (id == 2 && code == kpelu_ev_mouseup) release_event_pointer(v, Elem(v, "a"));
    };
    event_records().clear();
    Tap(50, 50);
    EXPECT_EQ(s_log.seen,
              Seen({{1, kpelu_ev_mousedown}, {2, kpelu_ev_mousedown}, {1, kpelu_ev_mouseup}, {2, kpelu_ev_mouseup}}));
    EXPECT_EQ(ec_->capture_depth, 0);
    // Forwarding passes from capture to capture and does not fall through to the button under the
    // pointer.
    EXPECT_TRUE(Presses(this, "a").empty());
    // what was the second capture is the only one left and takes the next press
    s_log.seen.clear();
    Tap(250, 50);
    EXPECT_EQ(s_log.seen, Seen({{2, kpelu_ev_mousedown}, {2, kpelu_ev_mouseup}}));
    EXPECT_EQ(ec_->capture_depth, 0);
    EXPECT_EQ(Used(), 1);
}

// A view unloaded or deleted while it holds the pointer: the view below gets
// the next press. A slot left pointing at a view no longer listed is dropped
// without following its pointer.
TEST_F(EventPointerCapture, ViewGoneWhileCapturingGivesThePointerBack) {
    // Three ways to lose the view: unloaded and then purged, deleted at once, or replaced in the
    // slot by a pointer that is in no list.
    enum class Gone { kUnloaded, kDeleted, kUnlisted };
    const struct {
        Gone how;
        // The button that gets the next press. In the last case the upper view is still open, so
        // the press goes to it and not to the one below.
        const char* pressed;
    } cases[] = {{Gone::kUnloaded, "under"}, {Gone::kDeleted, "under"}, {Gone::kUnlisted, "over"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        PELUview* below = Open("/mnt/assets/ptr/below.view", one_button_markup("under"));
        PELUview* top = Open("/mnt/assets/ptr/top.view", one_button_markup("over"));
        ASSERT_TRUE(below && top);
        s_log.seen.clear();
        Capture(top, "over", 1);
        glue_mouse(ctx_, Tick(Now()), 0, 0, 50, 50);  // a drag under way
        // A zeroed view that never enters the list. It is marked interactive so that it cannot be
        // turned away for lack of that flag; what counts is that it is not listed.
        auto* unlisted = static_cast<PELUview*>(std::calloc(1, sizeof(PELUview)));
        unlisted->flags_b = PELU_VIEW_INTERACTIVE;
        switch (c.how) {
            case Gone::kUnloaded:
                InLoop([&] { EXPECT_EQ(unload_svgml_view(top, 0), 0); });
                // The unload comes first and the purge in a loop pass of its own, after which top
                // must not be touched.
                InLoop([&] { purge_svgml_views(ctx_); });
                top = nullptr;
                break;
            case Gone::kDeleted:
                pelu_delete_view(top);
                top = nullptr;
                break;
            case Gone::kUnlisted: ec_->captures[0].view = unlisted; break;
        }
        // Ends the drag that was under way. Nobody receives this release: the log below still
        // holds the one mousedown from before the view was lost.
        glue_mouse(ctx_, Tick(Now()), 0, 1, 50, 50);
        event_records().clear();
        Tap(50, 50);
        EXPECT_EQ(s_log.seen, Seen({{1, kpelu_ev_mousedown}}));
        EXPECT_EQ(Presses(this, c.pressed),
                  (std::vector<uint32_t>{kpelu_ev_mousedown, kpelu_ev_mouseup, kpelu_ev_click}));
        EXPECT_EQ(Used(), 0);
        EXPECT_EQ(ec_->capture_depth, 0);
        // Freed only after the checks, when the slot that pointed at it has already been dropped.
        std::free(unlisted);
        // Only the unlisted case still has its upper view. Both are removed so that the next case
        // starts with an empty list.
        if (top != nullptr) pelu_delete_view(top);
        pelu_delete_view(below);
    }
}

}  // namespace
