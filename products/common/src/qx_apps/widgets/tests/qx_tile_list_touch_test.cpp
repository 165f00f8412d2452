// The tile list's touch handling: taps, drags, flings, align mode, the saved
// state, and the long-press reorder with its order file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "products/common/src/qx_apps/widgets/tests/qx_tile_list_fixture.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "tests/support/qx_test_process.h"

namespace {

// Drives a tile list with pointer events and checks where its entries end up, during the gesture
// and after the animation has run. A test opens a list, sends press, move, long-press and lift
// events, lets time pass with Run, and reads positions through Y and the list's record through
// Data. The later reorder tests share this fixture and also read the order file that a drop
// writes. The last tests send their input through the system event dispatch instead of to the list
// element, so that capture and buttons inside items take part.
class TileListTouchTest : public TileListFixture {
protected:
    // Forty entries of 100 pixels make 4000 pixels of content in a view of 336, so the scroll
    // offset can run from 0 down to -3664.
    PELUview* LongList(const std::string& vars = "", int count = 40) { return OpenList(vars + Items(count, 100)); }
    // Puts entry `position` at the view's top without animation.
    void JumpTo(PELUview* v, int32_t position) {
        // The offset is minus the entry's top, so position 20 gives -2000.
        EXPECT_EQ(Send(v, Elem(v, "list"), QX_EV_SETVALUE, 0, QX_TF_NO_ANIM, position), 0);
    }
    // A drag from y0 to y1 (past the slop), ending without release.
    void Drag(PELUview* v, int32_t y0, int32_t y1) {
        // The first move goes 30 pixels in the drag's direction, which passes the slop and starts
        // the drag without scrolling. The second scrolls by the whole distance less 20: from 200
        // to 170 the list moves by -10, from 100 to 170 by 50. The pointer stays down, so the test
        // chooses how the gesture ends.
        int32_t list = Elem(v, "list");
        Pointer(v, list, QX_EV_MOUSEDOWN, 100, y0);
        Pointer(v, list, QX_EV_MOUSEMOVE, 100, y0 + (y1 > y0 ? 30 : -30));
        Pointer(v, list, QX_EV_MOUSEMOVE, 100, y1);
    }
    std::string ReadFile(const char* path) {
        FILE* f = glueFileOpen(ctx_, path, "rb");
        // The marker lets a test tell a file that was not written from an empty one.
        if (f == nullptr) return "<none>";
        char buffer[256] = {};
        // At most 255 bytes are read, which is plenty for the short id lists compared here.
        size_t n = glueFileRead(ctx_, buffer, 1, sizeof buffer - 1, f);
        glueFileClose(ctx_, f);
        return std::string(buffer, n);
    }
};

TEST_F(TileListTouchTest, ShortMoveIsATapAndADragTakesTheSlopFirst) {
    PELUview* v = LongList();
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 185);
    Pointer(v, list, QX_EV_MOUSEUP, 100, 185);
    EXPECT_EQ(Data(v)->scroll_offset, 0) << "15 pixels is a tap";
    EXPECT_EQ(Y(v, "i0"), 0);

    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 170);
    EXPECT_EQ(Y(v, "i0"), 0) << "the move that starts the drag scrolls nothing";
    EXPECT_NE(Data(v)->flags & QX_TL_CAPTURE, 0u);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 170);
    EXPECT_EQ(Y(v, "i0"), -10) << "the next move at the same point scrolls past the 20-pixel slop";
    Pointer(v, list, QX_EV_MOUSEUP, 100, 170, PELU_WORD_UNDEFINED);
    // The lift has to clear the capture, press and tap flags together, or the next press would
    // start from a stale gesture.
    EXPECT_EQ(Data(v)->flags & (QX_TL_CAPTURE | QX_TL_PRESSED | QX_TL_TAP), 0u);
}

// The window manager merges a fast finger's moves into its lift: the list
// follows the finger to where it lifts, and a lift past the slop with no move
// seen is a drag (less the slop), not a tap.
TEST_F(TileListTouchTest, TheFingersLastStretchBeforeItLiftsMovesTheList) {
    struct Case {
        const char* name;
        int32_t move;  // the one move seen, or 0 for none
        int32_t lift;
        int32_t top;  // entry 0's y afterwards
    };
    // The first two cases end alike: the finger travels 80 pixels from 200 to 120, the slop takes
    // 20, and entry 0 ends at -60 whether or not a move came first. In the third the travel is 10,
    // inside the slop.
    const Case cases[] = {
        {"moves merged into the lift", 170, 120, -60},
        {"no move seen", 0, 120, -60},
        {"a lift inside the slop is a tap", 0, 190, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PELUview* v = LongList();
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "list");
        Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
        if (c.move != 0) Pointer(v, list, QX_EV_MOUSEMOVE, 100, c.move);
        Pointer(v, list, QX_EV_MOUSEUP, 100, c.lift, PELU_WORD_UNDEFINED);
        EXPECT_EQ(Y(v, "i0"), c.top);
        EXPECT_EQ(Data(v)->flags & (QX_TL_CAPTURE | QX_TL_PRESSED | QX_TL_TAP), 0u);
    }
}

TEST_F(TileListTouchTest, FlingMovesTheTargetByTheVelocityTimesPointFourSeven) {
    // The distance is the velocity, first held to max-velocity, times 0.47: 2000 gives 940, and a
    // limit of 1000 gives 470. A limit of 0 means no limit.
    struct {
        int32_t max_velocity;
        int32_t velocity;
        int32_t distance;
        int32_t spring_velocity;
    } rows[] = {{0, 2000, 940, 2000}, {1000, 2000, 470, 1000}, {0, -2000, -940, -2000}};
    for (const auto& r : rows) {
        PELUview* v = LongList(Var("max-velocity", r.max_velocity));
        ASSERT_NE(v, nullptr);
        // The velocity set for the row before must not carry over into this row's jump and drag.
        SetPointerVelocity(0);
        // Starting from entry 20 leaves room both ways: the targets -1070 and -2950 lie inside the
        // range from -3664 to 0, so no edge shortens a fling.
        JumpTo(v, 20);
        ASSERT_EQ(Data(v)->scroll_offset, -2000);
        Drag(v, 200, 170);
        ASSERT_EQ(Data(v)->scroll_offset, -2010);
        SetPointerVelocity(r.velocity);
        Pointer(v, Elem(v, "list"), QX_EV_MOUSEUP, 100, 170, 0);
        // The offset jumps to the target at the lift, while the spring distance holds the opposite
        // amount. For the first row that is -1070 and -940, which add up to the -2010 shown before
        // the lift.
        EXPECT_EQ(Data(v)->scroll_offset, -2010 + r.distance) << r.velocity << " " << r.max_velocity;
        EXPECT_EQ(Data(v)->spring_distance, -r.distance);
        EXPECT_EQ(Data(v)->spring_velocity, r.spring_velocity);
        EXPECT_NE(Data(v)->flags & QX_TL_SCROLLING, 0u);
        // the visible position does not jump; the spring carries it to the target
        EXPECT_EQ(Y(v, "i20"), -10);
        Run(3000);
        // Once the spring is at rest its tick must stop as well, and the visible position equals
        // the target.
        EXPECT_EQ(Data(v)->flags & (QX_TL_SCROLLING | QX_TL_TICK), 0u);
        EXPECT_EQ(Y(v, "i20"), -10 + r.distance);
    }
}

// A press that stops a fling leaves the fling's tick armed with nothing left to
// move; a reload that comes then (the pressed button hid an entry) is laid out
// all the same, by that tick.
TEST_F(TileListTouchTest, AReloadAfterAPressStoppedTheFlingIsLaidOut) {
    PELUview* v = LongList();
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    SetPointerVelocity(0);
    JumpTo(v, 20);
    Drag(v, 200, 170);
    SetPointerVelocity(2000);
    Pointer(v, list, QX_EV_MOUSEUP, 100, 170, 0);
    // 100 milliseconds is short of the time the spring needs, so the press lands while the list
    // still moves.
    Run(100);
    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
    Pointer(v, list, QX_EV_MOUSEUP, 100, 200);
    ASSERT_EQ(Data(v)->flags & QX_TL_SCROLLING, 0u) << "the press stopped the fling";
    ASSERT_NE(Data(v)->flags & QX_TL_TICK, 0u) << "its tick is still on its way";
    int n = 0;
    while (n < 38 && Y(v, "i" + std::to_string(n)) < 0) ++n;
    const std::string before = "i" + std::to_string(n), hidden = "i" + std::to_string(n + 1),
                      after = "i" + std::to_string(n + 2);
    // Two entries of 100 pixels lie between the two tops before the hide; afterwards only one
    // does. Comparing the difference makes the check independent of the scroll position.
    ASSERT_EQ(Y(v, after) - Y(v, before), 200);
    TileListSetDisplay(v, Elem(v, hidden.c_str()), QX_WIDGET_HIDDEN);
    Send(v, list, QX_EV_RELOAD, 0, 0, 0);
    Run(100);
    EXPECT_EQ(Y(v, after) - Y(v, before), 100) << "the hidden entry still takes its place";
    EXPECT_EQ(Data(v)->flags & QX_TL_TICK, 0u);
}

TEST_F(TileListTouchTest, AlignModeLandsAFlingOnAnItemTop) {
    // after the drag, i21 lies at y 90; a fling of x pixels leaves -(x + 90) of it above the top
    struct {
        int32_t velocity;  // trunc(v x 0.47) = x
        int32_t offset;
    } rows[] = {
        {-277, -2100},  // x -130: 40 pixels above, its own top comes to the top
        {-320, -2200},  // x -150: 60 pixels above, the next item's top does
    };
    // The plain targets are -2140 and -2160. They leave i21 cut by 40 and by 60 pixels, on either
    // side of half its height, so the first goes back to -2100 and the second on to i22 at -2200.
    for (const auto& r : rows) {
        PELUview* v = LongList(Var("align-mode", 1));
        ASSERT_NE(v, nullptr);
        JumpTo(v, 20);
        Drag(v, 200, 170);
        SetPointerVelocity(r.velocity);
        Pointer(v, Elem(v, "list"), QX_EV_MOUSEUP, 100, 170, 0);
        EXPECT_EQ(Data(v)->scroll_offset, r.offset) << r.velocity;
    }
}

TEST_F(TileListTouchTest, StateRestoresTheSavedEntryAtItsY) {
    PELUview* v = LongList("", 20);
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    // With i5 at y 40 the offset is -460, well inside the range of 20 entries, so no edge changes
    // the result.
    tQxTileListState state = {5, 40, {0, 0}};
    InLoop([&] { EXPECT_EQ(TileListWidget_RestoreState(v, list, &state), 0); });
    EXPECT_EQ(Y(v, "i5"), 40);
    tQxTileListState saved = {};
    EXPECT_EQ(TileListWidget_GetState(v, list, &saved), 0);
    // Entry 4 spans from -60 to 40 and is cut by the view's top; the state names entry 5, whose
    // top is inside the view.
    EXPECT_EQ(saved.position, 5);
    EXPECT_EQ(saved.y, 40);
    EXPECT_EQ(saved.reserved[0], QX_TL_NONE);

    tQxTileListState negative = {-1, 0, {0, 0}};
    // 22 covers both a negative position and a restore during a drag, while a null view has a code
    // of its own.
    EXPECT_EQ(TileListWidget_RestoreState(v, list, &negative), 22);
    Drag(v, 200, 100);  // the list holds the pointer
    EXPECT_EQ(TileListWidget_RestoreState(v, list, &state), 22);
    EXPECT_EQ(TileListWidget_RestoreState(nullptr, list, &state), QX_TILE_LIST_NO_VIEW);
    Pointer(v, list, QX_EV_MOUSEUP, 100, 100, PELU_WORD_UNDEFINED);
}

TEST_F(TileListTouchTest, LongPressWithoutReorderingHoldsTheListUntilRelease) {
    PELUview* v = LongList(Var("reorder-enabled", 0));
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
    Pointer(v, list, QX_EV_LONGTAP, 100, 200);
    EXPECT_EQ(Vibrations(), 0u);
    // The finger travels 150 pixels in all, far past the slop, so it is the long press that keeps
    // the list still.
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 100);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 50);
    EXPECT_EQ(Y(v, "i0"), 0) << "nothing scrolls";
    Pointer(v, list, QX_EV_MOUSEUP, 100, 50);
    EXPECT_EQ(Data(v)->flags & (QX_TL_DRAGGING | QX_TL_PRESSED), 0u);
    Drag(v, 200, 170);
    EXPECT_EQ(Y(v, "i0"), -10) << "the next gesture scrolls again";
}

// The observers are plain functions with no user pointer among their parameters, so they report
// through these variables.
int32_t s_overscroll = 0, s_top = QX_TL_NONE;
bool s_take = false;
// A non-zero value written through the last parameter tells the list that the observer takes over
// the gesture.
void Overscrolled(PELUview*, int32_t, int32_t, int32_t, int32_t amount, int32_t* take) {
    s_overscroll = amount;
    if (s_take) *take = 1;
}
void TopMoved(PELUview*, int32_t, int32_t, int32_t, int32_t top, int32_t*) { s_top = top; }

TEST_F(TileListTouchTest, ObserversSeeTheTopAndAPullPastTheEdge) {
    // The two passes differ only in the observer's answer: the same pull is reported either way,
    // but the list keeps its capture only when the observer leaves the gesture alone.
    for (bool take : {false, true}) {
        PELUview* v = LongList();
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "list");
        // Cleared for each pass, so the amount left by the first cannot satisfy the second.
        s_overscroll = 0;
        s_take = take;
        ASSERT_EQ(TileListWidget_SetOverscrollObserver(v, list, Overscrolled), 0);
        ASSERT_EQ(TileListWidget_SetTopPositionObserver(v, list, TopMoved), 0);
        Drag(v, 100, 170);  // pulls the top 50 pixels down (the slop taken)
        // A pull downwards at the top is reported as negative: 70 pixels of travel less the slop
        // of 20 give -50, while the top is reported as 50.
        EXPECT_EQ(s_overscroll, -50);
        EXPECT_EQ(s_top, 50) << "the content's top before it is kept at the view's top";
        EXPECT_EQ(Y(v, "i0"), 0);
        EXPECT_EQ((Data(v)->flags & QX_TL_CAPTURE) != 0, !take) << "the observer may take the gesture";
        Pointer(v, list, QX_EV_MOUSEUP, 100, 170, PELU_WORD_UNDEFINED);
        Run(2000);
        EXPECT_EQ(Data(v)->scroll_offset, 0) << "the release springs back inside the bounds";
    }
}

TEST_F(TileListTouchTest, TapOnAPartlyShownItemBringsItIntoView) {
    PELUview* v = LongList();
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    // i3 spans [300, 400): its bottom goes to the view's bottom
    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 320);
    Pointer(v, list, QX_EV_MOUSEUP, 100, 320);
    Run(2000);
    EXPECT_EQ(Y(v, "i3") + 100, 336);
    // The item's bottom at 400 has to rise to 336, so the offset moves by -64. The tap at 320 hits
    // the visible part of i3.
    EXPECT_EQ(Data(v)->scroll_offset, -64);
}

// ---- reordering ----

class TileListReorderTest : public TileListTouchTest {};

// The middle entry has no id. It keeps its place in the list but cannot be named in the file, so
// three entries give "x,y".
TEST_F(TileListReorderTest, DropInPlaceWritesTheIdsOfTheEntries) {
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        std::string inner =
            Tile("x", 100) + "<svg type=\"tile-list-item\" data-size=\"128\" height=\"100\"/>" + Tile("y", 100);
        PELUview* v = OpenList(inner, "abc");
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "abc");
        Pointer(v, list, QX_EV_MOUSEDOWN, 100, 50);
        Pointer(v, list, QX_EV_LONGTAP, 100, 50);
        EXPECT_EQ(LastVibration(), 33u) << "a lift plays the reorder pattern";
        int32_t raw = -1;
        // While an item is lifted the call returns its element and position; after the drop it
        // returns 0.
        EXPECT_EQ(TileListWidget_GetReorderedItem(v, list, &raw), Elem(v, "x"));
        EXPECT_EQ(raw, 0);
        // Time passes with the item lifted, but the finger stays where it was, so the drop puts
        // the item back in place.
        Run(50);
        Pointer(v, list, QX_EV_MOUSEUP, 100, 50);
        EXPECT_EQ(TileListWidget_GetReorderedItem(v, list, &raw), 0);
        EXPECT_EQ(ReadFile("/private/data/abc-order.csv"), "x,y");
        EXPECT_EQ(Order(v, "abc")[0], "x");
        EXPECT_EQ(Order(v, "abc")[2], "y");
        Run(1000);
        EXPECT_EQ(Data(v, "abc")->flags & (QX_TL_TICK | QX_TL_DEFER | QX_TL_DRAGGING), 0u);
        // Entry y still lies at 200, below x and the entry without an id, once the drop has
        // settled.
        EXPECT_EQ(Y(v, "y"), 200);
    });
}

TEST_F(TileListReorderTest, AHideDuringADragWaitsUntilNothingMoves) {
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        PELUview* v = OpenList(Items(3, 100), "held");
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "held"), i2 = Elem(v, "i2");
        Pointer(v, list, QX_EV_MOUSEDOWN, 100, 50);
        Pointer(v, list, QX_EV_LONGTAP, 100, 50);
        // The call succeeds at once even though an item is lifted; the hide is kept as a flag on
        // the entry until the list is at rest.
        InLoop([&] { EXPECT_EQ(TileListWidget_HideItem(v, list, i2, 0), 0); });
        EXPECT_NE(TileList_ItemData(v, i2)->flags & QX_TI_DEFER_SHRINK, 0u) << "recorded, not started";
        Run(500);
        // Half a second with the item still held must not start the hide.
        EXPECT_FALSE(Hidden(v, "i2"));
        Pointer(v, list, QX_EV_MOUSEUP, 100, 50);
        Run(2000);
        EXPECT_TRUE(Hidden(v, "i2")) << "it runs once the drop has settled";
        EXPECT_EQ(Data(v, "held")->flags & (QX_TL_DEFER | QX_TL_TICK), 0u);
    });
}

TEST_F(TileListReorderTest, LongPressOnAHeaderLiftsNothing) {
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        PELUview* v = OpenList(Tile("h", 50, true, "tile-list-header") + Items(6, 100), "hl");
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "hl");
        Pointer(v, list, QX_EV_MOUSEDOWN, 100, 20);
        Pointer(v, list, QX_EV_LONGTAP, 100, 20);
        EXPECT_EQ(TileListWidget_GetReorderedItem(v, list, nullptr), 0);
        // The dragged position stays unset, so the lift that follows has nothing to drop and no
        // order file is written.
        EXPECT_EQ(Data(v, "hl")->dragged_position, QX_TL_NONE);
        // The header and six items make 650 pixels, so the list could scroll; it stays put because
        // the long press holds the gesture.
        Pointer(v, list, QX_EV_MOUSEMOVE, 100, 200);
        Pointer(v, list, QX_EV_MOUSEMOVE, 100, 100);
        EXPECT_EQ(Y(v, "h"), 0) << "the list does not scroll until the finger is lifted";
        Pointer(v, list, QX_EV_MOUSEUP, 100, 100);
        EXPECT_EQ(ReadFile("/private/data/hl-order.csv"), "<none>") << "nothing was dropped";
    });
}

TEST_F(TileListReorderTest, AnItemStaysBetweenItsHeaderAndFooter) {
    // h0 [0, 50), a [50, 150), b [150, 250), f [250, 300), c [300, 400)
    std::string inner = Tile("h0", 50, true, "tile-list-header") + Tile("a", 100) + Tile("b", 100) +
                        Tile("f", 50, true, "tile-list-footer") + Tile("c", 100);
    struct {
        int32_t to;
        std::vector<std::string> order;
    } rows[] = {
        {5, {"h0", "b", "a", "f", "c"}},    // up past h0: lands right below it
        {335, {"h0", "a", "b", "f", "c"}},  // down past f: stays above it
        {90, {"h0", "b", "a", "f", "c"}},   // up over a
    };
    int n = 0;
    for (const auto& r : rows) {
        std::string id = "bounded" + std::to_string(n++);
        QxTest_RunAsProcess(5, [&] {
            Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
            PELUview* v = OpenList(inner, id.c_str());
            ASSERT_NE(v, nullptr);
            int32_t list = Elem(v, id.c_str());
            // 200 lies in b, so b is the item moved in each row.
            Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
            Pointer(v, list, QX_EV_LONGTAP, 100, 200);
            for (int32_t y = 200; y != r.to;) {
                // Steps of at most 10 pixels, the last one cut to what is left, reach the target
                // exactly and end the loop. From 200 to 335 that is thirteen steps of 10 and one
                // of 5. The time after each step lets the list follow the finger.
                y += (r.to > y ? 1 : -1) * std::min(10, std::abs(r.to - y));
                Pointer(v, list, QX_EV_MOUSEMOVE, 100, y);
                Run(20);
            }
            Run(300);
            Pointer(v, list, QX_EV_MOUSEUP, 100, r.to);
            EXPECT_EQ(Order(v, id.c_str()), r.order) << r.to;
            // The file names all five entries, header and footer included, in the order seen on
            // the screen.
            EXPECT_EQ(ReadFile(("/private/data/" + id + "-order.csv").c_str()),
                      r.order[0] + "," + r.order[1] + "," + r.order[2] + "," + r.order[3] + "," + r.order[4]);
            Run(1000);
        });
    }
}

TEST_F(TileListReorderTest, AutoScrollNearTheTopMovesTowardsTheStart) {
    // 3H/8 = 126: a finger 10 pixels from the top scrolls at 375 x 116 / 126, about 345 pixels per second
    struct {
        // The bands near the two edges are 126 pixels deep. The middle finger is 168 from both
        // edges and must not scroll; the outer two are 10 pixels from an edge and scroll in
        // opposite directions.
        int32_t finger;
        int32_t low, high;
    } rows[] = {{10, 330, 360}, {168, 0, 0}, {326, -360, -330}};
    for (const auto& r : rows) {
        QxTest_RunAsProcess(5, [&] {
            Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
            PELUview* v = OpenList(Items(40, 100), "auto");
            ASSERT_NE(v, nullptr);
            int32_t list = Elem(v, "auto");
            // Starting at entry 20 leaves over 1600 pixels on either side, so a second of
            // scrolling at about 345 pixels does not reach an edge.
            EXPECT_EQ(Send(v, list, QX_EV_SETVALUE, 0, QX_TF_NO_ANIM, 20), 0);
            // The lift at 150 is outside both bands, so scrolling starts only with the move that
            // follows.
            Pointer(v, list, QX_EV_MOUSEDOWN, 100, 150);
            Pointer(v, list, QX_EV_LONGTAP, 100, 150);
            Pointer(v, list, QX_EV_MOUSEMOVE, 100, r.finger);
            Run(10);
            // The first reading is taken after a short run, so the difference over the next 1000
            // milliseconds can be read as pixels per second.
            int32_t before = Data(v, "auto")->autoscroll_step;
            Run(1000);
            int32_t moved = Data(v, "auto")->autoscroll_step - before;
            EXPECT_GE(moved, r.low) << r.finger;
            EXPECT_LE(moved, r.high) << r.finger;
            Pointer(v, list, QX_EV_MOUSEUP, 100, r.finger);
            Run(1000);
        });
    }
}

}  // namespace

namespace {

TEST_F(TileListTouchTest, PlatformPointerInputScrollsTheList) {
    PELUview* v = LongList();
    ASSERT_NE(v, nullptr);
    auto send = [&](uint32_t code, int32_t y, int64_t value) {
        // The event goes to the view with a point, not to a chosen element, so finding the target
        // and following the capture are part of the test.
        InLoop([&] { dispatch_system_event(v, Now(), code, 100, y, value); });
        Advance(10);
    };
    send(QX_EV_MOUSEDOWN, 200, 0);
    send(QX_EV_MOUSEMOVE, 170, 1);
    send(QX_EV_MOUSEMOVE, 160, 1);
    EXPECT_EQ(Y(v, "i0"), -20) << "the slop taken, the drag follows the finger through the capture";
    send(QX_EV_MOUSEUP, 160, 0);
    EXPECT_EQ(Data(v)->flags & QX_TL_CAPTURE, 0u);
}

// A finger put on a button of an item is the list's as well: let go where it
// was put, the button is clicked (on a partly shown item too, which the list
// leaves where it is); moved past the slop, the list scrolls and the button's
// press is cancelled, also when the moves come folded into the lift.
TEST_F(TileListTouchTest, APressOnAnItemsButtonBecomesADragPastTheSlop) {
    const std::string button =
        "<svg id=\"button\" type=\"push-button\" system-events=\"all\" pointer-events=\"all\" x=\"0\" y=\"0\" "
        "width=\"336\" height=\"100\"><rect x=\"0\" y=\"0\" width=\"336\" height=\"100\" fill=\"#303030\"/></svg>";
    std::string items;
    // The button fills its item completely, so each press in this test lands on a button and not
    // on the bare item.
    for (int i = 0; i < 40; ++i) items += Tile("i" + std::to_string(i), 100, false, "tile-list-item", button);
    PELUview* v = OpenList(items);
    ASSERT_NE(v, nullptr);
    auto send = [&](uint32_t code, int32_t y, int64_t value) {
        InLoop([&] { dispatch_system_event(v, Now(), code, 100, y, value); });
        Advance(10);
    };
    // The count adds up over the whole test, so a number that stays at 2 means that no further
    // click came through.
    auto activations = [&] { return AtRoot(kpelu_ev_activate).size(); };

    send(QX_EV_MOUSEDOWN, 250, 0);
    send(QX_EV_MOUSEUP, 250, 1);
    EXPECT_EQ(activations(), 1u) << "a tap on the button";
    EXPECT_EQ(Y(v, "i0"), 0);
    // i3 spans [300, 400): a tap on its button clicks it, with no peek.
    send(QX_EV_MOUSEDOWN, 320, 0);
    send(QX_EV_MOUSEUP, 320, 1);
    Run(2000);
    EXPECT_EQ(activations(), 2u) << "a tap on a partly shown item's button";
    // A tap at the same height on a bare item would scroll by -64; the button takes the tap, and
    // i3 stays at 300.
    EXPECT_EQ(Y(v, "i3"), 300) << "the list peeked for a button";

    send(QX_EV_MOUSEDOWN, 250, 0);
    send(QX_EV_MOUSEMOVE, 220, 1);
    send(QX_EV_MOUSEMOVE, 200, 1);
    // The finger goes from 250 to 200; less the slop of 20 that leaves -30.
    EXPECT_EQ(Y(v, "i0"), -30) << "the drag follows the finger less the slop";
    send(QX_EV_MOUSEUP, 200, 1);
    EXPECT_EQ(activations(), 2u) << "the drag pressed the button";
    EXPECT_EQ(Data(v)->flags & (QX_TL_CAPTURE | QX_TL_PRESSED), 0u);

    // The list may still stand where the drag left it, so the next check compares with this
    // position and not with 0.
    const int32_t before = Y(v, "i0");
    send(QX_EV_MOUSEDOWN, 250, 0);
    send(QX_EV_MOUSEUP, 150, 1);
    EXPECT_LT(Y(v, "i0"), before) << "a lift far from the press drags the list";
    EXPECT_EQ(activations(), 2u) << "a lift far from the press clicked the button";
}

}  // namespace
