// Tray handle, tray monitor and tray observer classes.
#include "source/pelu/libpelu/event/event_trays.h"

#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;
constexpr uint32_t k_mousemove = 12, k_mousedown = 13, k_mouseup = 14, k_forward = 42, k_backward = 43;

class Trays : public EventTestEnv {
protected:
    PELUview* View(const std::string& inner) {
        static int n = 0;
        return Open(
            "/mnt/assets/trays/v" + std::to_string(++n) + ".view",
            "<svg id=\"root\" x=\"0\" y=\"0\"><svg id=\"parent\" type=\"test-recorder\">" + inner + "</svg></svg>");
    }
    PELUelementHandle H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    // The tray element's x in pixels.
    int32_t TrayX(PELUview* v) {
        int32_t x = 0;
        InLoop([&] {
            PELUelementHandle root = H(v, "root");
            PELUlengthValue l = {};
            peluGetLengthAttributeValue(v, root, peluGetAttribute(v, root, "x"), &l);
            x = static_cast<int32_t>(l.pixels);
        });
        return x;
    }
    // No events recorded and a pointer history without speed.
    void Fresh() {
        event_records().clear();
        ec_->history_newest = 0;
        for (auto& t : ec_->history_time) t = 0;
    }
    void Drag(PELUview* v, uint32_t code, int64_t x, int64_t y) {
        InLoop([&] { tray_handle_drag(v, 1, H(v, "h"), nullptr, Now(), code, x, y, 1); });
    }
    // Lets the tray animate until it stops asking for steps.
    void Settle() {
        for (int i = 0; i < 400 && ArmedTimers(event_timer_callback) > 0; ++i) RunTimersAfter(10);
    }
    void Flick(int32_t vx) {
        ec_->history_newest = 0;
        ec_->history_time[0] = 100;
        ec_->history_time[1] = 0;
        ec_->history_x[0] = static_cast<int16_t>(vx / 10);
        ec_->history_x[1] = 0;
        ec_->history_y[0] = ec_->history_y[1] = 0;
    }
    bool Closing(PELUview* v) {
        for (PELUview* w = pelu_first_view(ctx_); w != nullptr; w = w->next) {
            if (w == v) return (v->flags_b & (PELU_VIEW_CLOSING | PELU_VIEW_UNLOADING | PELU_VIEW_REMOVED)) != 0;
        }
        return true;  // gone
    }
};

TEST(TrayModes, DigitsAndDefaults) {
    struct {
        int32_t mode;
        uint32_t n;
        uint32_t digit;
    } rows[] = {{0, 1, 2}, {0, 2, 1}, {0, 3, 4}, {0, 4, 1}, {0, 5, 1}, {0, 6, 0}, {30, 2, 3}, {30, 1, 2}};
    for (const auto& r : rows) EXPECT_EQ(pelu_mode_digit(r.mode, 11412, r.n), r.digit) << r.mode << " " << r.n;
}

TEST_F(Trays, SetModeDigitReplacesOnlyTheGivenDigits) {
    PELUview* v = View("<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"11412\"/>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        EXPECT_EQ(set_widget_mode_digit(v, H(v, "h"), 30), 11432);
        EXPECT_EQ(get_widget_mode_attribute(v, H(v, "h")), 11432);
        EXPECT_EQ(set_widget_mode_digit(v, H(v, "h"), 0), 11432);
        int32_t mode = 0;
        EXPECT_EQ(tray_handle_event(v, 1, H(v, "h"), Now(), 50, U, U, reinterpret_cast<intptr_t>(&mode)), 0);
        EXPECT_EQ(mode, 11432);
    });
}

// A right-hand tray with the default mode drags at once on a press; where it is
// let go decides whether it opens or closes.
TEST_F(Trays, ReleaseHalfWayOpensOrClosesAndAFlickClosesFromAnywhere) {
    struct {
        int32_t moved;
        int32_t velocity;
        int32_t final_x;  // when it stays
        bool unloaded;
    } rows[] = {{167, 0, 0, false}, {169, 0, 336, true}, {40, 1024, 336, true}, {300, -1024, 0, false}};
    for (const auto& r : rows) {
        PELUview* v = View(
            "<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"0\"/><svg id=\"obs\" type=\"tray-observer\"/>");
        ASSERT_NE(v, nullptr);
        Fresh();
        Drag(v, k_mousedown, 10, 100);
        Drag(v, k_mousemove, 10, 100);  // a move where it was pressed moves nothing
        Drag(v, k_mousemove, 10 + r.moved, 100);
        EXPECT_EQ(TrayX(v), r.moved) << r.moved;
        Flick(r.velocity);
        Drag(v, k_mouseup, 10 + r.moved, 100);
        Settle();
        // the end action of closing (unload) runs only once the tray is at the closed position
        EXPECT_EQ(Closing(v), r.unloaded) << r.moved << " " << r.velocity;
        if (!r.unloaded) EXPECT_EQ(TrayX(v), r.final_x) << r.moved << " " << r.velocity;
        // the observer heard the drag start, the moves and the end, in that order
        std::vector<int64_t> kinds;
        for (const tEventRecord& e : Of(kpelu_ev_setdata)) kinds.push_back(e.value);
        ASSERT_GE(kinds.size(), 3u) << r.moved;
        EXPECT_EQ(kinds.front(), 1);
        EXPECT_EQ(kinds.back(), 2);
    }
}

// A drag started by the press follows the finger from where it was pressed:
// on a busy machine the finger's moves can reach the handle folded into one,
// and that one move still takes the tray the whole way.
TEST_F(Trays, ADragStartedByThePressFollowsTheFingerFromThePress) {
    struct {
        std::vector<int32_t> moves;
        int32_t tray_x;
    } rows[] = {{{120}, 117}, {{12, 21, 120}, 117}, {{60, 40}, 37}};
    for (const auto& r : rows) {
        PELUview* v = View("<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"11422\"/>");
        ASSERT_NE(v, nullptr);
        Drag(v, k_mousedown, 3, 168);
        for (int32_t x : r.moves) Drag(v, k_mousemove, x, 168);
        EXPECT_EQ(TrayX(v), r.tray_x) << r.moves.size() << " moves to " << r.moves.back();
        Drag(v, k_mouseup, r.moves.back(), 168);
        Settle();
    }
}

TEST_F(Trays, HandleArmedOnPressDragsOnlyIntoTheOpeningDirection) {
    PELUview* v = View(
        "<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"2000\"/><svg id=\"obs\" type=\"tray-observer\"/>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    Drag(v, k_mousedown, 100, 100);
    Drag(v, k_mousemove, 95, 100);  // inside the slop: nothing yet
    EXPECT_TRUE(Of(kpelu_ev_setdata).empty());
    Drag(v, k_mousemove, 125, 100);  // more than 20 px toward the right: the drag starts
    EXPECT_EQ(Of(kpelu_ev_setdata).size(), 1u);
    Drag(v, k_mousemove, 175, 100);
    EXPECT_EQ(TrayX(v), 50);
}

// A press that is let go without a drag ends there: the next finger's moves,
// with no press of their own reaching the handle, start no drag measured from
// the old press.
TEST_F(Trays, AnArmedPressLetGoStartsNoDragFromTheNextMoves) {
    PELUview* v = View(
        "<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"2000\"/><svg id=\"obs\" type=\"tray-observer\"/>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    Drag(v, k_mousedown, 100, 100);
    Drag(v, k_mouseup, 100, 100);
    Drag(v, k_mousemove, 150, 100);
    Drag(v, k_mousemove, 200, 100);
    EXPECT_TRUE(Of(kpelu_ev_setdata).empty()) << "a drag started without a press";
    EXPECT_EQ(TrayX(v), 0);
}

// A list inside the handle passes its own "forward" and "backward" (it
// scrolled) on through the handle; only a command to the handle itself moves
// the tray.
TEST_F(Trays, ForwardAndBackwardPassedOnFromInsideTheHandleAreNoCommands) {
    struct {
        const char* name;
        bool from_inside;
        uint32_t code;
        bool moves;
    } rows[] = {{"backward from the list", true, k_backward, false},
                {"forward from the list", true, k_forward, false},
                {"backward to the handle", false, k_backward, true},
                {"forward to the handle", false, k_forward, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Forward starts a drag (digit 5 is 2); closing unloads (digit 2 is 1).
        PELUview* v = View(
            "<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"20012\">"
            "<svg id=\"list\" system-events=\"all\"/></svg><svg id=\"obs\" type=\"tray-observer\"/>");
        ASSERT_NE(v, nullptr);
        event_records().clear();
        InLoop([&] {
            const PELUelementHandle source = r.from_inside ? H(v, "list") : PELU_HANDLE_APPLICATION;
            tray_handle_event(v, source, H(v, "h"), Now(), r.code, 3, 6, 9);
        });
        Settle();
        // A command tells the observers that the tray starts to move.
        EXPECT_EQ(Of(kpelu_ev_setdata).empty(), !r.moves);
        if (r.code == k_backward) {
            EXPECT_EQ(Closing(v), r.moves);
        }
        if (!r.moves) {
            EXPECT_EQ(TrayX(v), 0);
        }
    }
}

class Monitor : public Trays {
protected:
    // The swipe direction the monitor announced, 0 for none.
    int64_t Swipe(PELUview* v, int32_t dx, int32_t dy) {
        event_records().clear();
        InLoop([&] {
            PELUelementHandle m = H(v, "m");
            tray_monitor_event(v, 1, m, Now(), k_mousedown, 100, 100, 1);
            for (int step = 1; step <= 4; ++step) {
                tray_monitor_event(v, 1, m, Now(), k_mousemove, 100 + dx * step / 4, 100 + dy * step / 4, 1);
            }
            tray_monitor_event(v, 1, m, Now(), k_mouseup, 100 + dx, 100 + dy, 1);
        });
        for (const tEventRecord& r : event_records()) {
            if (r.id == "parent" && r.code == kpelu_ev_activate) return r.second;
        }
        return 0;
    }
};

TEST_F(Monitor, ModeDecidesWhichSwipesCount) {
    PELUview* all = View("<svg id=\"m\" type=\"tray-monitor\" system-events=\"all\" mode=\"2222\"/>");
    PELUview* none = View("<svg id=\"m\" type=\"tray-monitor\" system-events=\"all\"/>");
    PELUview* down_only = View("<svg id=\"m\" type=\"tray-monitor\" system-events=\"all\" mode=\"1112\"/>");
    ASSERT_TRUE(all && none && down_only);
    struct {
        int32_t dx, dy;
        int64_t direction;
    } swipes[] = {{0, 60, 1}, {0, -60, 2}, {60, 0, 3}, {-60, 0, 4}};
    for (const auto& s : swipes) {
        EXPECT_EQ(Swipe(all, s.dx, s.dy), s.direction) << s.direction;
        EXPECT_EQ(Swipe(none, s.dx, s.dy), 0) << s.direction;
    }
    // the units digit is "down": 2 there lets only the swipe down through
    EXPECT_EQ(Swipe(down_only, 0, 60), 1);
    EXPECT_EQ(Swipe(down_only, -60, 0), 0);
}

// A back-swipe observer (end action 3): dragged out past half way, its view
// stays loaded and the application is told "backward" from the handle, once
// the tray has reached the closed position.
TEST_F(Trays, AClosedBackSwipeObserverTellsTheApplicationBackward) {
    PELUview* v = View("<svg id=\"h\" type=\"tray-handle\" system-events=\"all\" mode=\"11432\"/>");
    ASSERT_NE(v, nullptr);
    Fresh();
    Drag(v, k_mousedown, 10, 100);
    Drag(v, k_mousemove, 200, 100);
    Drag(v, k_mouseup, 200, 100);
    // The application's "backward" is the markup's code 29.
    constexpr uint32_t k_markup_backward = 29;
    EXPECT_TRUE(Of(k_markup_backward).empty()) << "told before the tray was out";
    Settle();
    EXPECT_FALSE(Closing(v)) << "the handle unloaded its view itself";
    EXPECT_EQ(TrayX(v), 336);
    std::vector<tEventRecord> told = Of(k_markup_backward);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].from_view_callback);
    EXPECT_EQ(told[0].id, "h");
}

TEST_F(Trays, ObserverPassesEverythingToTheApplication) {
    PELUview* v = View("<svg id=\"obs\" type=\"tray-observer\"/>");
    ASSERT_NE(v, nullptr);
    event_records().clear();
    InLoop([&] { call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "obs"), Now(), kpelu_ev_activate, 1, 2, 3); });
    std::vector<tEventRecord> got = Of(kpelu_ev_activate);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].from_view_callback);
    EXPECT_EQ(got[0].second, 3);
}

}  // namespace
