// The scrolling list driven as a document: load, drag, release and spring
// ticks on the fake clock, scroll to index, edges, windows, item operations,
// headers, commands and scroll indicators.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/event_baseview_internal.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_scroll_indicators.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

constexpr int64_t U = PELU_WORD_UNDEFINED;

std::string Items(int n, int height, const char* prefix = "i", const std::string& extra = "") {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += "<svg id=\"" + std::string(prefix) + std::to_string(i) +
               "\" type=\"baseview-item\" data-size=\"12\" x=\"0\" y=\"0\" width=\"336\" height=\"" +
               std::to_string(height) + "\">" + extra + "</svg>";
    }
    return out;
}

// What an indicator stand-in saw last.
PELUscrollData& last_record() {
    static PELUscrollData record;
    return record;
}

int32_t keep_record(PELUview*, int32_t, int32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t second) {
    if (code == kpelu_ev_setvalue && second != U && second != 0) {
        last_record() = *reinterpret_cast<const PELUscrollData*>(static_cast<intptr_t>(second));
    }
    return 0;
}

class BaseviewList : public EventTestEnv {
protected:
    // Views close with their unload events, which free a list's window.
    void TearDown() override {
        for (PELUview* v : lists_) {
            InLoop([&] { call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "list"), Now(), kpelu_ev_unload, U, U, 2); });
        }
        EventTestEnv::TearDown();
    }
    std::vector<PELUview*> lists_;

    // A list 300 px high in a recorder parent; `mode` is the list's "mode" text ("" none).
    PELUview* List(const std::string& mode, const std::string& parts, const std::string& vars = "") {
        static int n = 0;
        std::string m = mode.empty() ? "" : " mode=\"" + mode + "\"";
        PELUview* v = Open(
            "/mnt/assets/bvlist/v" + std::to_string(++n) + ".view",
            "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
            "<svg id=\"parent\" type=\"test-recorder\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
            "<svg id=\"list\" type=\"baseview\" data-size=\"192\" system-events=\"all\" pointer-events=\"monitor\" x=\"0\" "
            "y=\"0\" width=\"336\" height=\"300\"" +
                m + ">" + vars + parts + "</svg></svg></svg>");
        if (v != nullptr) lists_.push_back(v);
        return v;
    }
    PELUbaseviewState State(PELUview* v) {
        tBaseview bv{};
        InLoop([&] { EXPECT_EQ(baseview_open(v, Elem(v, "list"), &bv, true), 0); });
        return bv.st;
    }
    int32_t Offset(PELUview* v) { return State(v).offset; }
    // Where the part is drawn along the axis.
    int32_t Pos(PELUview* v, const char* id) {
        int32_t p = 0;
        InLoop([&] {
            tBaseview bv{};
            baseview_open(v, Elem(v, "list"), &bv, true);
            p = baseview_part_position(bv, Elem(v, id));
        });
        return p;
    }
    int32_t Send(PELUview* v, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
        int32_t status = 0;
        InLoop([&] { status = call_event_handler(v, PELU_REF_SYSTEM, Elem(v, "list"), Now(), code, w1, w2, w3); });
        return status;
    }
    void Press(PELUview* v, int32_t x, int32_t y) { Send(v, kpelu_ev_mousedown, x, y, 0); }
    void Move(PELUview* v, int32_t x, int32_t y) { Send(v, kpelu_ev_mousemove, x, y, 0); }
    void Release(PELUview* v, int32_t x, int32_t y) { Send(v, kpelu_ev_mouseup, x, y, 1); }
    void Drag(PELUview* v, int32_t y0, int32_t y1) {
        Press(v, 100, y0);
        Move(v, 100, y0 + (y1 > y0 ? 21 : -21));
        Move(v, 100, y1);
    }
    // Fires the list's 10 ms ticks until it rests (or `limit` ms pass); the time it came to rest.
    int64_t Settle(PELUview* v, int64_t limit = 5000) {
        int64_t start = Now();
        while (Now() - start < limit && (State(v).flags & PELU_BV_ANIMATING)) RunTimersAfter(10);
        return Now() - start;
    }
    bool Animating(PELUview* v) { return (State(v).flags & PELU_BV_ANIMATING) != 0; }
    int32_t Op(PELUview* v, int32_t (*f)(PELUview*, int32_t)) {
        int32_t r = 0;
        InLoop([&] { r = f(v, Elem(v, "list")); });
        return r;
    }
    std::string IdAt(PELUview* v, int32_t index) {
        std::string id;
        InLoop([&] {
            int32_t e = baseview_get_item_at(v, Elem(v, "list"), index);
            id = e == PELU_BV_UNDEF ? "" : pelu_elem_id_text(v, e);
        });
        return id;
    }
};

TEST_F(BaseviewList, LoadReadsTheModeAndRefusesBadDigitsAndSizes) {
    PELUview* v = List("", Items(3, 100));
    ASSERT_NE(v, nullptr);
    PELUbaseviewState st = State(v);
    for (uint8_t digit : st.modes) EXPECT_EQ(digit, 1);  // undefined: every digit 1
    EXPECT_EQ(st.item_count, 3);
    EXPECT_EQ(st.damping, 0);  // the spring's default
    struct Case {
        const char* mode;
        int32_t status;
    } cases[] = {{"90", PELU_ERR_INVALID}, {"900000000", PELU_ERR_INVALID}, {"800000000", 0}, {"221042", 0}};
    for (const Case& c : cases) {
        int32_t status = -1;
        InLoop([&] {
            int32_t list = Elem(v, "list");
            pelu_set_widget_int(v, list, kpelu_attr_mode, std::atoi(c.mode));
            status = baseview_event(v, PELU_REF_SYSTEM, list, Now(), kpelu_ev_load, U, U, 1);
        });
        EXPECT_EQ(status, c.status) << c.mode;
    }
    // A data area of another size is refused.
    PELUview* bad = Open("/mnt/assets/bvlist/bad.view",
                         "<svg id=\"root\"><svg id=\"list\" type=\"baseview\" data-size=\"100\"/></svg>");
    ASSERT_NE(bad, nullptr);
    int32_t status = 0;
    InLoop(
        [&] { status = baseview_event(bad, PELU_REF_SYSTEM, Elem(bad, "list"), Now(), kpelu_ev_setvalue, U, 0, 1); });
    EXPECT_EQ(status, PELU_ERR_INVALID);
    // So is an item without its 12 bytes: the list stays unbuilt.
    PELUview* item = List("", Items(2, 100) + "<svg id=\"odd\" type=\"baseview-item\" width=\"336\" height=\"100\"/>");
    ASSERT_NE(item, nullptr);
    InLoop([&] { status = baseview_event(item, PELU_REF_SYSTEM, Elem(item, "list"), Now(), kpelu_ev_load, U, U, 1); });
    EXPECT_EQ(status, PELU_ERR_INVALID);
}

TEST_F(BaseviewList, DisabledListFreezesAndEnableResumesTheSpring) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setvalue, U, 0, 1);
    RunTimersAfter(10);
    RunTimersAfter(10);
    int32_t shown = Pos(v, "i0");
    Send(v, 27, 0, 0, 0);  // disable
    RunTimersAfter(300);
    Send(v, kpelu_ev_setvalue, U, 2, 4);
    Press(v, 100, 150);
    Move(v, 100, 250);
    EXPECT_EQ(Pos(v, "i0"), shown);  // nothing moved while frozen
    Release(v, 100, 250);
    Send(v, 26, 0, 0, 0);  // enable: the spring goes on from where it stood
    RunTimersAfter(10);
    EXPECT_LT(Pos(v, "i0"), shown);
    EXPECT_GT(Pos(v, "i0"), -100);
    Settle(v);
    EXPECT_EQ(Pos(v, "i1"), 0);
}

TEST_F(BaseviewList, SetdataOtherThanRowCountChangesNothing) {
    PELUview* v = List("", Items(4, 100));
    ASSERT_NE(v, nullptr);
    PELUbaseviewState before = State(v);
    Send(v, kpelu_ev_setdata, 11, U, 50);
    PELUbaseviewState after = State(v);
    EXPECT_EQ(after.window, nullptr);
    EXPECT_EQ(after.item_count, before.item_count);
    EXPECT_EQ(Op(v, baseview_get_item_count), 4);
    Send(v, kpelu_ev_setdata, 10, U, 50);
    EXPECT_EQ(Op(v, baseview_get_item_count), 50);
    EXPECT_EQ(Op(v, baseview_is_virtual), 1);
}

TEST_F(BaseviewList, SpringOnTicksShowsFourteenPixelsAtHalfASecondAndRestsNearTheTarget) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    int64_t t0 = Now();
    Send(v, kpelu_ev_setvalue, U, 0, 1);  // animated: 100 px to go
    PELUbaseviewState st = State(v);
    EXPECT_EQ(st.offset, -100);
    EXPECT_EQ(st.spring_displacement, 100);
    EXPECT_EQ(Pos(v, "i0"), 0);  // still shown where it was
    EXPECT_EQ(ArmedTimers(event_timer_callback), 1);
    while (Now() - t0 < 500) RunTimersAfter(10);
    EXPECT_EQ(Pos(v, "i0"), -100 + 14);
    int64_t rest = 500 + Settle(v);
    EXPECT_NEAR(static_cast<double>(rest), 1090.0, 10.0);
    EXPECT_EQ(Pos(v, "i0"), -100);
    EXPECT_EQ(Op(v, baseview_is_idle), 1);
    int64_t value = 0;
    InLoop([&] { value = pelu_widget_int(v, Elem(v, "list"), kpelu_attr_value); });
    EXPECT_EQ(value, 1);
}

TEST_F(BaseviewList, StepModeNeverShowsPastTheTarget) {
    PELUview* v = List("20000000", Items(6, 100));
    ASSERT_NE(v, nullptr);
    // A throw towards the target at speed: the free spring would overshoot it.
    InLoop([&] {
        tBaseview bv{};
        ASSERT_EQ(baseview_open(v, Elem(v, "list"), &bv, true), 0);
        baseview_set_focus_item(&bv, PELU_BV_UNDEF, 0, 0);
        bv.st.offset = -100;
        bv.st.spring_displacement = 100;
        bv.st.spring_velocity = -3000;
        bv.st.animation_start = Now();
        bv.st.flags |= PELU_BV_ANIMATING;
        baseview_store(&bv);
        set_event_timer(v, Elem(v, "list"), 10, 0);
    });
    int32_t lowest = 0;
    for (int i = 0; i < 200 && Animating(v); ++i) {
        RunTimersAfter(10);
        lowest = std::min(lowest, Pos(v, "i0"));
    }
    EXPECT_FALSE(Animating(v));
    EXPECT_GE(lowest, -100);
    EXPECT_EQ(Pos(v, "i0"), -100);
}

TEST_F(BaseviewList, DragStartsPastTwentyPixelsAndGivesUpAcross) {
    struct Case {
        const char* name;
        int32_t dx, dy;  // the first move from the press at (100, 150)
        bool dragging;
        int32_t shown;  // item 0 after a further move of 30 px down the axis
    } cases[] = {
        {"exactly twenty", 0, 20, false, 30},  // decides on the next move
        {"twenty-one", 0, 21, true, 31},
        {"across wins", 25, 20, false, 0},
        {"along wins", 15, 25, true, 35},
    };
    for (const Case& c : cases) {
        PELUview* v = List("", Items(6, 100));
        ASSERT_NE(v, nullptr);
        Press(v, 100, 150);
        Move(v, 100 + c.dx, 150 + c.dy);
        EXPECT_EQ((State(v).flags & PELU_BV_DRAGGING) != 0, c.dragging) << c.name;
        if (c.dragging) {
            EXPECT_EQ(Pos(v, "i0"), c.dy - 20) << c.name;  // from the 20 px point, no jump
        }
        Move(v, 100 + c.dx, 150 + c.dy + 30);
        EXPECT_EQ(Pos(v, "i0"), c.shown) << c.name;
        Release(v, 100 + c.dx, 150 + c.dy + 30);
        Settle(v);
        EXPECT_EQ(Pos(v, "i0"), 0) << c.name;  // rule 1 springs back to the start
        EXPECT_EQ(ArmedTimers(event_timer_callback), 0) << c.name;
    }
}

TEST_F(BaseviewList, TapLeavesAStillListWhereItIs) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setvalue, U, 2, 1);  // at rest at -100
    ASSERT_EQ(Offset(v), -100);
    Press(v, 100, 150);
    Move(v, 100, 160);
    Release(v, 100, 165);
    EXPECT_EQ(Offset(v), -100);
    EXPECT_FALSE(Animating(v));
    EXPECT_EQ(ArmedTimers(event_timer_callback), 0);
    EXPECT_EQ(Pos(v, "i1"), 0);
}

// A finger held still, then moved: whether its first move reaches the list
// just before the long tap or just after is the threads' affair, and either
// way the list follows the finger from there; on a busy machine the moves may
// even arrive merged into the release.
TEST_F(BaseviewList, APressHeldPastTheLongTapStillDragsTheListWhenTheFingerMoves) {
    const struct {
        const char* what;
        int64_t held;   // before the first move
        bool long_tap;  // the long tap reached the list first
        bool moves;     // false: the release comes at once, far off
    } cases[] = {
        {"moved before the long tap", 400, false, true},
        {"long tap just before the move", 505, true, true},
        {"held a second", 1000, true, true},
        {"long tap, then only the release", 505, true, false},
    };
    for (const auto& c : cases) {
        PELUview* v = List("", Items(6, 100));
        ASSERT_NE(v, nullptr);
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, 100, 280);
        RunTimersAfter(c.held);
        EXPECT_EQ(ec_->longtap_due == 0, c.long_tap) << c.what;
        if (c.moves) {
            for (int32_t y = 256; y >= 40; y -= 24) {
                Advance(5);
                glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, y);
            }
            EXPECT_LT(Pos(v, "i0"), -150) << c.what << ": the list follows the finger";
            Advance(300);  // held still before the release: no fling
            glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 40);
        }
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, 100, 40);
        Settle(v);
        EXPECT_LT(Offset(v), -150) << c.what;
        EXPECT_EQ(ec_->capture_depth, 0) << c.what;
        EXPECT_EQ(ec_->captures[0].internal_callback, nullptr) << c.what;
    }
}

// A long tap with the finger lifted where it rested leaves the list still.
TEST_F(BaseviewList, ALongTapReleasedInPlaceLeavesTheListWhereItIs) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setvalue, U, 2, 1);  // at rest at -100
    ASSERT_EQ(Offset(v), -100);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, 100, 150);
    RunTimersAfter(600);
    ASSERT_EQ(ec_->longtap_due, 0);
    glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 155);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, 100, 155);
    Settle(v);
    EXPECT_EQ(Offset(v), -100);
    EXPECT_EQ(ec_->captures[0].internal_callback, nullptr);
}

TEST_F(BaseviewList, PointerThroughTheMonitorDragsAndReleasesTheCapture) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, 100, 250);
    Advance(20);
    glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 200);
    Advance(20);
    glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 120);
    EXPECT_EQ(Pos(v, "i0"), -110);  // 130 px up, less the 20 px threshold
    Advance(400);
    glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 120);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, 100, 120);
    // The pointer's samples give 130 px up over 440 ms: -302 px per 1024 ms, a
    // fling of 470 x 302 / 1000 = 141 px more.
    EXPECT_EQ(State(v).spring_velocity, -302);
    Settle(v);
    EXPECT_EQ(Offset(v), -110 - 141);
    EXPECT_EQ(ec_->captures[0].internal_callback, nullptr);  // the capture is gone
}

TEST_F(BaseviewList, CyclicScrollTakesTheShortWayAndJumpsOnMode2) {
    PELUview* v = List("2", Items(10, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setvalue, U, 0, 9);
    PELUbaseviewState st = State(v);
    EXPECT_EQ(((st.offset % 1000) + 1000) % 1000, 100);  // section 9 at the view start
    EXPECT_EQ(st.spring_displacement, -100);             // one section backwards, not nine forwards
    Settle(v);
    EXPECT_EQ(Pos(v, "i9"), 0);
    EXPECT_EQ(State(v).current_index, 9);

    Send(v, kpelu_ev_setvalue, U, 2, 3);  // immediate
    EXPECT_FALSE(Animating(v));
    EXPECT_EQ(Pos(v, "i3"), 0);

    // A second animated scroll starts from the shown position.
    Send(v, kpelu_ev_setvalue, U, 0, 6);
    RunTimersAfter(10);
    RunTimersAfter(10);
    RunTimersAfter(10);
    int32_t shown = Pos(v, "i6");
    ASSERT_NE(shown, 0);
    Send(v, kpelu_ev_setvalue, U, 0, 7);
    EXPECT_EQ(Pos(v, "i6"), shown);
    Settle(v);
    EXPECT_EQ(Pos(v, "i7"), 0);
}

TEST_F(BaseviewList, OverscrollRules) {
    struct Case {
        const char* mode;
        int32_t pull;
        int32_t shown;  // item 0 while the finger holds it
    } cases[] = {
        {"", 100, 100},         // rule 1: free
        {"200000000", 100, 0},  // rule 2: never past the edge
        {"500000000", 100, 100 - 100 * 100 / 2 / 300},
        {"500000000", 600, 150},  // at most half the view
    };
    for (const Case& c : cases) {
        PELUview* v = List(c.mode, Items(10, 100));
        ASSERT_NE(v, nullptr);
        Drag(v, 20, 20 + c.pull + 20);
        EXPECT_EQ(Pos(v, "i0"), c.shown) << c.mode << " " << c.pull;
        Release(v, 100, 20 + c.pull + 20);
        Settle(v);
        EXPECT_EQ(Pos(v, "i0"), 0) << c.mode;
    }
    // Past the end: rule 2 holds the content end at the view end.
    PELUview* v = List("200000000", Items(10, 100));
    ASSERT_NE(v, nullptr);
    Drag(v, 290, 290 - 20 - 900);
    EXPECT_EQ(Pos(v, "i9"), 200);
}

TEST_F(BaseviewList, WheelPagesSectionBySectionAndSnaps) {
    PELUview* v = List("2030", Items(8, 100));  // vertical with wheel input, snapping
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(State(v).wheel_enabled, 1);
    Send(v, kpelu_ev_wheelbegin, 0, 0, U);
    Send(v, kpelu_ev_wheel, 0, -30, U);
    EXPECT_NE(State(v).flags & PELU_BV_DRAGGING, 0u);
    Send(v, kpelu_ev_wheel, 0, -100, U);
    int32_t shown = Pos(v, "i0");
    EXPECT_LT(shown, -90);  // one section's step, eased
    EXPECT_GT(shown, -110);
    Send(v, kpelu_ev_wheelend, 0, 0, U);
    Settle(v);
    EXPECT_EQ(Pos(v, "i1"), 0);
    EXPECT_EQ(State(v).current_index, 1);
    EXPECT_EQ(State(v).flags & (PELU_BV_PAGING | PELU_BV_DRAGGING), 0u);
}

TEST_F(BaseviewList, LongContentKeepsItsExtentsAndPositionsWithinSixteenBits) {
    PELUview* v = List("", Items(500, 100));
    ASSERT_NE(v, nullptr);
    PELUbaseviewState st = State(v);
    EXPECT_EQ(st.minimum_offset, -32767);  // not wrapped, not undefined
    EXPECT_EQ(st.content_length, 50000);
    EXPECT_EQ(Pos(v, "i400"), 32767);
    EXPECT_EQ(Pos(v, "i300"), 30000);
    // Flinging far still ends inside the limits.
    Drag(v, 280, 20);
    Release(v, 100, 20);
    Settle(v);
    EXPECT_GE(Offset(v), -32767);
}

TEST_F(BaseviewList, ExtentsOfShortContentAndOfCentredEnds) {
    PELUview* v = List("", Items(2, 100));
    ASSERT_NE(v, nullptr);
    PELUbaseviewState st = State(v);
    EXPECT_EQ(st.minimum_offset, 0);
    EXPECT_EQ(st.maximum_offset, 0);
    // End limit 2 and centring: the first and the last section both centre.
    PELUview* c = List("220000", Items(5, 100));
    ASSERT_NE(c, nullptr);
    Send(c, kpelu_ev_setvalue, U, 2, 0);
    EXPECT_EQ(Pos(c, "i0"), 100);
    Send(c, kpelu_ev_setvalue, U, 2, 4);
    EXPECT_EQ(Pos(c, "i4"), 100);
}

TEST_F(BaseviewList, WindowRecyclesSixElementsOverAHundredRows) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setdata, 10, U, 100);
    EXPECT_EQ(Op(v, baseview_get_item_count), 100);
    // Scroll far down by hand: the elements move to the end and learn their rows.
    for (int i = 0; i < 8; ++i) {
        Drag(v, 280, 30);
        Release(v, 100, 30);
        Settle(v);
    }
    PELUbaseviewState st = State(v);
    ASSERT_NE(st.window, nullptr);
    EXPECT_GT(st.window->start, 5);
    // The rows the elements were last told cover the window.
    std::vector<int64_t> rows;
    for (const tEventRecord& r : event_records()) {
        if (r.code == 28 && r.id == "parent") rows.push_back(r.second);
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(*std::max_element(rows.begin(), rows.end()), st.window->start + 5);
    // The first element shown sits where its row's offset puts it.
    int32_t first = 0;
    InLoop([&] { first = baseview_get_first_item(v, Elem(v, "list")); });
    InLoop([&] {
        tBaseview bv{};
        baseview_open(v, Elem(v, "list"), &bv, true);
        EXPECT_EQ(baseview_part_position(bv, first), bv.st.offset);
    });

    // Inserting before the window start moves only the start.
    int32_t start = st.window->start;
    std::string before = IdAt(v, 0);
    InLoop([&] { EXPECT_EQ(baseview_insert_item(v, Elem(v, "list"), 0, PELU_BV_UNDEF, 1), 0); });
    st = State(v);
    EXPECT_EQ(st.window->start, start + 1);
    EXPECT_EQ(st.window->row_count, 101);
    EXPECT_EQ(IdAt(v, 0), before);
}

TEST_F(BaseviewList, FlingRunsOnThroughTheRowsOfAWindow) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setdata, 10, U, 100);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, 100, 250);
    Advance(20);
    glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 200);
    Advance(20);
    glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, 100);
    glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, 100, 100);
    // 150 px in 40 ms: -3840 px per 1024 ms, a fling of 1804 px past the 130 px dragged.
    EXPECT_EQ(State(v).spring_velocity, -3840);
    Settle(v);
    PELUbaseviewState st = State(v);
    ASSERT_NE(st.window, nullptr);
    // The list came to rest 1934 px down: row 19 and a third at the view start.
    EXPECT_EQ(st.window->start * 100 - st.offset, 1934);
    EXPECT_LE(st.window->first_position, 0);
    EXPECT_GE(st.window->last_position + st.window->last_length, 300);
}

TEST_F(BaseviewList, WindowJumpsToAFarRowAndTellsTheElements) {
    PELUview* v = List("", Items(6, 100));
    ASSERT_NE(v, nullptr);
    Send(v, kpelu_ev_setdata, 10, U, 100);
    event_records().clear();
    Send(v, kpelu_ev_setvalue, U, 2, 60);
    PELUbaseviewState st = State(v);
    ASSERT_NE(st.window, nullptr);
    EXPECT_LE(st.window->start, 60);
    EXPECT_GT(st.window->start + st.item_count, 60);
    std::vector<int64_t> rows;
    for (const tEventRecord& r : event_records()) {
        if (r.code == 28 && r.id == "parent") rows.push_back(r.second);
    }
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], st.window->start + static_cast<int64_t>(i));
    int64_t value = 0;
    InLoop([&] { value = pelu_widget_int(v, Elem(v, "list"), kpelu_attr_value); });
    EXPECT_EQ(value, 60);
}

TEST_F(BaseviewList, MoveAndRemoveItems) {
    PELUview* v = List("", Items(6, 100, "i",
                                 "<animate id=\"collapse\" attributeName=\"height\" to=\"0\" begin=\"collapse\" "
                                 "dur=\"200ms\"/>"));
    ASSERT_NE(v, nullptr);
    InLoop([&] { EXPECT_EQ(baseview_move_item(v, Elem(v, "list"), 2, 5, 1), 0); });
    EXPECT_EQ(IdAt(v, 4), "i2");
    EXPECT_EQ(IdAt(v, 2), "i3");
    EXPECT_EQ(Op(v, baseview_get_item_count), 6);
    EXPECT_EQ(Pos(v, "i2"), 400);

    Send(v, kpelu_ev_setvalue, U, 2, 0);  // selects i0
    ASSERT_EQ(State(v).selected_item, static_cast<uint32_t>(Elem(v, "i0")));
    InLoop([&] { EXPECT_EQ(baseview_remove_widget_item(v, Elem(v, "list"), 0, 1), 0); });
    EXPECT_EQ(State(v).selected_item, PELU_BV_UNDEF_U);  // at once
    EXPECT_EQ(Op(v, baseview_get_item_count), 5);
    EXPECT_EQ(IdAt(v, 0), "i1");
    EXPECT_EQ(State(v).item_count, 6);  // still listed while it collapses
    RunTimersAfter(250);
    EXPECT_EQ(State(v).item_count, 5);
    EXPECT_EQ(State(v).hidden_count, 1);
    // A removed item comes back where it is asked for.
    InLoop([&] { EXPECT_EQ(baseview_insert_item(v, Elem(v, "list"), 1, Elem(v, "i0"), 1), 0); });
    EXPECT_EQ(IdAt(v, 1), "i0");
    EXPECT_EQ(Op(v, baseview_get_item_count), 6);
    // List operations refuse other elements.
    InLoop([&] {
        EXPECT_EQ(baseview_get_item_count(v, Elem(v, "parent")), PELU_ERR_INVALID);
        EXPECT_EQ(baseview_remove_widget_item(v, Elem(v, "parent"), 0, 0), PELU_ERR_INVALID);
    });
}

TEST_F(BaseviewList, StickyHeaderPinsUntilTheNextHeaderPushesIt) {
    std::string parts =
        "<svg id=\"h0\" type=\"baseview-header\" data-size=\"12\" width=\"336\" height=\"40\"/>" + Items(3, 100, "a") +
        "<svg id=\"h1\" type=\"baseview-header\" data-size=\"12\" width=\"336\" height=\"40\"/>" + Items(5, 100, "b");
    PELUview* v = List("", parts);
    ASSERT_NE(v, nullptr);
    struct Case {
        int32_t offset;
        int32_t h0, h1;
    } cases[] = {{0, 0, 340}, {-150, 0, 190}, {-320, -20, 20}, {-400, -100, 0}};
    for (const Case& c : cases) {
        Send(v, kpelu_ev_setvalue, U, 2, 0);
        InLoop([&] {
            tBaseview bv{};
            baseview_open(v, Elem(v, "list"), &bv, true);
            baseview_set_focus_item(&bv, PELU_BV_UNDEF, 0, 0);
            bv.st.offset = c.offset;
            baseview_layout(&bv, Now(), 0x12E, 3);
            baseview_store(&bv);
        });
        EXPECT_EQ(Pos(v, "h0"), c.h0) << c.offset;
        EXPECT_EQ(Pos(v, "h1"), c.h1) << c.offset;
    }
}

TEST_F(BaseviewList, PullCommandEnablesPastFiveEighthsAndDisablesBelowThreeEighths) {
    std::string parts = "<svg id=\"cmd\" type=\"baseview-command\" width=\"336\" height=\"80\"/>" + Items(6, 100);
    PELUview* v = List("", parts);
    ASSERT_NE(v, nullptr);
    uint32_t cmd = static_cast<uint32_t>(Elem(v, "cmd"));
    struct Step {
        int32_t pull;
        bool enabled;
    } steps[] = {{50, false}, {51, true}, {31, true}, {29, false}, {40, false}};
    Press(v, 100, 20);
    Move(v, 100, 41);
    for (const Step& s : steps) {
        Move(v, 100, 40 + s.pull);
        EXPECT_EQ(State(v).active_command == cmd, s.enabled) << s.pull;
    }
    EXPECT_EQ(Pos(v, "cmd"), 40 - 80);
    Move(v, 100, 40 + 70);
    event_records().clear();
    Release(v, 100, 40 + 70);
    process_event_queue(ec_);
    std::vector<uint32_t> codes = Codes("parent");
    EXPECT_NE(std::find(codes.begin(), codes.end(), kpelu_ev_activate), codes.end());
}

TEST_F(BaseviewList, AnimatedHeaderHearsEachCrossingOnce) {
    std::string parts =
        Items(2, 100, "a") +
        "<svg id=\"ah\" type=\"baseview-animated-header\" data-size=\"12\" system-events=\"all\" width=\"336\" "
        "height=\"50\"/>" +
        Items(6, 100, "b");
    PELUview* v = List("", parts);
    ASSERT_NE(v, nullptr);
    auto states = [&] {
        std::vector<int64_t> out;
        for (const tEventRecord& r : event_records()) {
            if (r.code == kpelu_ev_setstate && r.id == "parent") out.push_back(r.second);
        }
        return out;
    };
    EXPECT_EQ(states(), (std::vector<int64_t>{27}));  // announced at the first pass
    event_records().clear();
    Drag(v, 280, 60);
    Move(v, 100, 40);
    Move(v, 100, 30);
    EXPECT_EQ(states(), (std::vector<int64_t>{26}));
    event_records().clear();
    Move(v, 100, 200);
    Move(v, 100, 250);
    EXPECT_EQ(states(), (std::vector<int64_t>{27}));
}

TEST_F(BaseviewList, ScrollIndicatorsGetThePositionAndShowWhileMoving) {
    ASSERT_EQ(register_event_handler(ctx_, "scroll-indicator-test", record_widget), 0);
    widget_action() = keep_record;
    std::string parts = Items(9, 100) + "<svg id=\"ind\" type=\"scroll-indicator-test\"/>";
    PELUview* v = List("", parts);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(State(v).flags & PELU_BV_HAS_INDICATORS, 0u);
    event_records().clear();
    Drag(v, 280, 80);
    PELUscrollData r = last_record();
    EXPECT_EQ(r.tag, PELU_SCROLL_DATA_TAG);
    EXPECT_EQ(r.total, 900);
    EXPECT_EQ(r.visible, 300);
    EXPECT_EQ(r.position, 180);
    std::vector<int64_t> states;
    for (const tEventRecord& e : event_records()) {
        if (e.id == "ind" && e.code == kpelu_ev_setstate) states.push_back(e.second);
    }
    EXPECT_EQ(states, (std::vector<int64_t>{26}));
    Release(v, 100, 80);
    Settle(v);
    states.clear();
    for (const tEventRecord& e : event_records()) {
        if (e.id == "ind" && e.code == kpelu_ev_setstate) states.push_back(e.second);
    }
    EXPECT_EQ(states, (std::vector<int64_t>{26, 27}));
    widget_action() = nullptr;
    unregister_event_handler(ctx_, "scroll-indicator-test");
}

TEST_F(BaseviewList, HiddenItemLeavesTheListAndComesBackWithExpand) {
    PELUview* v = List("", Items(4, 100));
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        uint8_t* d = pelu_elem_attr_pointer(v, Elem(v, "i1"), kpelu_attr_display);
        ASSERT_NE(d, nullptr);
        *d = 0xE0;
    });
    Send(v, 43, U, U, U);  // an animation ended
    EXPECT_EQ(Op(v, baseview_get_item_count), 3);
    EXPECT_EQ(Pos(v, "i2"), 100);
    InLoop([&] { *pelu_elem_attr_pointer(v, Elem(v, "i1"), kpelu_attr_display) = 2; });
    Send(v, kpelu_ev_setsize, U, U, U);
    EXPECT_EQ(Op(v, baseview_get_item_count), 4);
    EXPECT_EQ(IdAt(v, 1), "i1");
    EXPECT_EQ(Pos(v, "i2"), 200);
}

// Every drag captures the pointer and its release lets the capture go from
// inside the capture callback; the second drag once read the slot before the
// capture table and crashed.
TEST_F(BaseviewList, DraggedUpAndDownThreeTimesFollowsEveryDrag) {
    PELUview* v = List("2011", Items(12, 100));
    ASSERT_NE(v, nullptr);
    auto drag = [&](int32_t from, int32_t to) {
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 0, 100, from);
        for (int step = 1; step <= 4; ++step) {
            Advance(30);
            glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, from + (to - from) * step / 4);
        }
        Advance(300);  // held still before the release: no fling
        glue_motion(ctx_, static_cast<uint32_t>(Now()), 100, to);
        glue_mouse(ctx_, static_cast<uint32_t>(Now()), 0, 1, 100, to);
        Settle(v);
    };
    int32_t value = State(v).current_index;
    ASSERT_EQ(value, 0);
    for (int round = 0; round < 3; ++round) {
        drag(260, 40);
        const int32_t up = State(v).current_index;
        EXPECT_GT(up, value) << round;
        EXPECT_EQ(ec_->capture_depth, 0) << round;
        EXPECT_EQ(ec_->captures[0].internal_callback, nullptr) << round;
        drag(40, 160);
        const int32_t down = State(v).current_index;
        EXPECT_LT(down, up) << round;
        EXPECT_EQ(ec_->capture_depth, 0) << round;
        EXPECT_EQ(ec_->captures[0].internal_callback, nullptr) << round;
        EXPECT_EQ(pelu_widget_int(v, Elem(v, "list"), kpelu_attr_value), down) << round;
        value = down;
    }
}

}  // namespace
