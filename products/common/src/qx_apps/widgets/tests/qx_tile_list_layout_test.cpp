// The tile list's layout, its events and the item animations.
#include <cstring>

#include "source/pelu/libpelu/event/event_scroll_indicators.h"
#include "products/common/src/qx_apps/widgets/tests/qx_tile_list_fixture.h"

namespace {

// Lays out tile lists of known heights and checks item positions, visibility, flags and the events
// that reach the view's root. Most tests open a list, change it through ScrollBy or a
// TileListWidget call, and then read the result back; animated changes also need Run to advance
// the clock. ScrollBy only edits the list's record, so positions change once Layout is called
// after it. Event records add up over a test, so they are cleared before the step being measured.
// The indicator test replaces a widget handler and collects what it receives in a static record.
class TileListLayoutTest : public TileListFixture {
protected:
    void ScrollBy(PELUview* v, int32_t dy) {
        TileListData* d = Data(v);
        // The offset and the anchor move by the same amount to stay in step. A negative dy moves
        // the content up, towards the end of the list.
        d->scroll_offset += dy;
        d->anchor_y += dy;
    }
};

// Three items of 50 make 150 in a view of 336, so there is nothing to scroll and offsets of 40,
// -40 and 30 are all dropped. A top separator of 8 shifts the whole stack up to -8 but does not
// change the returned total.
TEST_F(TileListLayoutTest, EntriesStackAndShortContentStaysAtTheTop) {
    struct {
        int32_t separator_top;
        int32_t offset;
        int32_t first_y;
    } rows[] = {{0, 0, 0}, {0, 40, 0}, {0, -40, 0}, {8, 0, -8}, {8, 30, -8}};
    for (const auto& r : rows) {
        PELUview* v = OpenList(Var("separator-height-top", r.separator_top) + Items(3, 50));
        ASSERT_NE(v, nullptr);
        ScrollBy(v, r.offset);
        EXPECT_EQ(Layout(v), 150);
        EXPECT_EQ(Y(v, "i0"), r.first_y) << r.separator_top << " " << r.offset;
        EXPECT_EQ(Y(v, "i1"), r.first_y + 50);
        EXPECT_EQ(Y(v, "i2"), r.first_y + 100);
        EXPECT_EQ(Data(v)->first_visible, 0);
        EXPECT_EQ(Data(v)->last_visible, 2);
    }
}

TEST_F(TileListLayoutTest, LongContentNeverShowsSpaceBelowItsEnd) {
    PELUview* v = OpenList(Items(10, 100));
    ASSERT_NE(v, nullptr);
    // Ten items of 100 in a view of 336 can scroll by 664 at most, so the layout must pull -900
    // back to -664, which puts the top of i9 at 236.
    ScrollBy(v, -900);  // past the end
    Layout(v);
    EXPECT_EQ(Y(v, "i9") + 100, 336) << "the last item's bottom comes down to the view's bottom";
}

TEST_F(TileListLayoutTest, CurrentItemIsTheFirstReachingThreeEighthsOfTheView) {
    // 3H/8 = 126: an entry whose top is at -10 and whose bottom is at 126 is current
    struct {
        int32_t offset;
        const char* current;
    } rows[] = {{-10, "i0"}, {-11, "i1"}, {0, "i0"}};
    // At -11 the bottom of i0 lands on 125, one pixel short of 126, so i1, whose bottom is at 261,
    // becomes current instead.
    for (const auto& r : rows) {
        PELUview* v = OpenList(Items(10, 136));
        ASSERT_NE(v, nullptr);
        ScrollBy(v, r.offset);
        Layout(v);
        for (int i = 0; i < 3; ++i) {
            std::string id = "i" + std::to_string(i);
            bool current = (TileList_ItemData(v, Elem(v, id.c_str()))->flags & QX_TI_CURRENT) != 0;
            EXPECT_EQ(current, id == r.current) << r.offset << " " << id;
        }
    }
}

// Scrolled by -200, the middle line falls on content pixel 368, inside i3 (300 to 400). Moving
// back by 100 puts it on 268, inside i2, and event 29 reports position 2 once. The first layout
// settles the focus before the records are cleared, so only later changes count.
TEST_F(TileListLayoutTest, DirectionEventsFollowTheFocusOnce) {
    PELUview* v = OpenList(Items(10, 100));
    ASSERT_NE(v, nullptr);
    ScrollBy(v, -200);  // the middle line (168) lies in i3
    Layout(v);
    event_records().clear();
    Layout(v);
    EXPECT_TRUE(AtRoot(28).empty());
    EXPECT_TRUE(AtRoot(29).empty()) << "a repeat layout sends nothing";
    ScrollBy(v, 100);  // now in i2
    Layout(v);
    ASSERT_EQ(AtRoot(29).size(), 1u);
    EXPECT_EQ(AtRoot(29)[0].first, 2) << "the new position";
    EXPECT_TRUE(AtRoot(28).empty());
    // Neither another layout nor the different mode repeats the event while the focus stays on i2.
    Layout(v, 2);
    EXPECT_EQ(AtRoot(29).size(), 1u);
}

// The hide is a timed slot: a delay of 267 ms, then 500 ms of shrinking. The item is marked hidden
// only on the tick after the slot ends, so for one tick the slot is already cleared while the item
// still counts as shown.
TEST_F(TileListLayoutTest, AnimatedHideShowsTheItemForDelayAndDuration) {
    PELUview* v = OpenList(Items(3, 50));
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list"), i1 = Elem(v, "i1");
    InLoop([&] { EXPECT_EQ(TileListWidget_HideItem(v, list, i1, 0), 0); });
    // Points at the item's live record, so the loop below sees the moment the layout clears the
    // slot's start time.
    TileListItemData* d = TileList_ItemData(v, i1);
    Run(260);
    EXPECT_EQ(Y(v, "i2"), 100) << "nothing moves before the 267 ms delay";
    // 260 + 500 = 760 ms, still 7 ms before the end of the slot.
    Run(500);
    EXPECT_FALSE(Hidden(v, "i1")) << "267 + 500 ms have not passed";
    // the slot ends at 767 ms; the tick after it hides the item and stops
    while (d->height.start != QX_TL_TIME_NONE) Run(10);
    EXPECT_NE(Data(v)->flags & QX_TL_TICK, 0u);
    EXPECT_FALSE(Hidden(v, "i1"));
    Run(10);
    EXPECT_TRUE(Hidden(v, "i1"));
    EXPECT_EQ(Data(v)->flags & QX_TL_TICK, 0u) << "the tick stops one tick after the last slot";
    EXPECT_EQ(Y(v, "i2"), 50);
    EXPECT_EQ(Data(v)->item_count, 3) << "hiding keeps the entry";
}

// Three ways to get a hide without animation: the no-animation flag, a tile built without its
// group, and flag 0x40000 passed through the handle layer. In each case i2 moves up from 100 to 50
// before the call returns, and no tick is left running.
TEST_F(TileListLayoutTest, UnanimatedHidesHappenAtOnce) {
    struct {
        bool group;
        uint32_t flags;
        bool handles;
    } rows[] = {{true, QX_TF_NO_ANIM, false}, {false, 0, false}, {true, 0x40000, true}};
    for (const auto& r : rows) {
        PELUview* v = OpenList(Items(3, 50, "", r.group));
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "list"), i1 = Elem(v, "i1");
        InLoop([&] {
            if (r.handles) {
                EXPECT_EQ(TileList_HideItem(v, create_temporary_xml_elem_handle(v, list),
                                            create_temporary_xml_elem_handle(v, i1), r.flags),
                          0);
            } else {
                EXPECT_EQ(TileListWidget_HideItem(v, list, i1, r.flags), 0);
            }
        });
        EXPECT_TRUE(Hidden(v, "i1")) << r.group << " " << r.flags;
        EXPECT_EQ(Y(v, "i2"), 50) << "the layout ran in the same call";
        EXPECT_EQ(Data(v)->flags & QX_TL_TICK, 0u);
    }
}

// i5 starts at 500, below the 336 pixel view. An animated hide first brings it to the top, so the
// shrinking happens where it can be seen, and i6 then ends up at 0.
TEST_F(TileListLayoutTest, AnimatedShrinkOutInTheMiddleScrollsTheItemToTheTop) {
    PELUview* v = OpenList(Items(20, 100));
    ASSERT_NE(v, nullptr);
    InLoop([&] { TileListWidget_HideItem(v, Elem(v, "list"), Elem(v, "i5"), 0); });
    EXPECT_EQ(Y(v, "i5"), 0);
    Run(1000);
    EXPECT_TRUE(Hidden(v, "i5"));
    EXPECT_EQ(Y(v, "i6"), 0) << "the next item takes its place";
}

TEST_F(TileListLayoutTest, InsertedSpareGrowsInAndShowAfterHideComesBack) {
    PELUview* v =
        OpenList(Items(3, 50) + "<svg id=\"p\" type=\"tile-list-pool\" data-size=\"16\">" + Tile("p-0", 40) + "</svg>");
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    int32_t spare = 0;
    InLoop([&] {
        spare = TileListWidget_FindItemFromPool(v, list, "p");
        ASSERT_EQ(spare, Elem(v, "p-0"));
        // Position 1 puts the spare between i0 and i1. Flags of 0 ask for the animation, so i1
        // stays at 50 until the tile has grown to its 40 pixels and pushed it to 90.
        EXPECT_EQ(TileListWidget_InsertItem(v, list, spare, 1, 1, 0), 0);
    });
    EXPECT_EQ(Order(v), (std::vector<std::string>{"i0", "p-0", "i1", "i2"}));
    EXPECT_EQ(TileListWidget_GetNumberOfItems(v, list), 4);
    EXPECT_EQ(TileListWidget_FindItemFromPool(v, list, "p"), 0) << "the pool is empty now";
    EXPECT_EQ(Y(v, "i1"), 50) << "the new tile starts with no height";
    Run(1000);
    EXPECT_EQ(Y(v, "i1"), 90);
    // A hidden entry stays in the list with no height, which is why i1 drops back to 50 and
    // ShowItem can restore 90 without a new insert.
    InLoop([&] { TileListWidget_HideItem(v, list, spare, QX_TF_NO_ANIM); });
    EXPECT_EQ(Y(v, "i1"), 50);
    InLoop([&] { TileListWidget_ShowItem(v, list, spare, 1, QX_TF_NO_ANIM); });
    EXPECT_FALSE(Hidden(v, "p-0"));
    EXPECT_EQ(Y(v, "i1"), 90);
    // a position past the end is refused
    InLoop([&] { EXPECT_EQ(TileListWidget_InsertItem(v, list, Elem(v, "i0"), 9, 1, 0), 22); });
}

// Spare tiles stand where the markup put them, over the list's first entries:
// they are hidden until the list takes one, so an empty list draws none.
TEST_F(TileListLayoutTest, SpareTilesStayHiddenUntilTheListTakesOne) {
    PELUview* v = OpenList(Items(1, 50) + "<svg id=\"p\" type=\"tile-list-pool\" data-size=\"16\">" + Tile("p-0", 40) +
                           Tile("p-1", 40) + "</svg>");
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(Hidden(v, "i0"));
    EXPECT_TRUE(Hidden(v, "p-0"));
    EXPECT_TRUE(Hidden(v, "p-1"));
    int32_t list = Elem(v, "list");
    InLoop([&] {
        int32_t spare = TileListWidget_FindItemFromPool(v, list, "p");
        // The pool hands out its tiles in markup order, so p-0 comes before p-1.
        ASSERT_EQ(spare, Elem(v, "p-0"));
        ASSERT_EQ(TileListWidget_InsertItem(v, list, spare, 1, 1, QX_TF_NO_ANIM), 0);
    });
    EXPECT_FALSE(Hidden(v, "p-0"));
    EXPECT_TRUE(Hidden(v, "p-1")) << "the spare left in the pool shows";
    EXPECT_EQ(Y(v, "p-0"), 50);
}

// Recycling with animation takes the entry out of the count and the id lookup at once, while the
// tile itself is still fading. The calls share one InLoop and no Run comes between them, so the
// fade cannot end by itself: asking the pool for the spare is what finishes it.
TEST_F(TileListLayoutTest, RecycledEntryGoesBackToItsPool) {
    PELUview* v =
        OpenList(Items(2, 50) + "<svg id=\"p\" type=\"tile-list-pool\" data-size=\"16\">" + Tile("p-0", 40) + "</svg>");
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    InLoop([&] {
        int32_t spare = TileListWidget_FindItemFromPool(v, list, "p");
        ASSERT_EQ(TileListWidget_InsertItem(v, list, spare, 0, 1, QX_TF_NO_ANIM), 0);
        EXPECT_EQ(TileListWidget_RecycleItem(v, list, spare, 0), 0);
        EXPECT_EQ(TileListWidget_GetNumberOfItems(v, list), 2) << "no longer counted while it fades";
        EXPECT_EQ(TileListWidget_FindItemById(v, list, "p-0", nullptr), 0);
        // a spare asked for while it still fades ends the fade at once
        EXPECT_EQ(TileListWidget_FindItemFromPool(v, list, "p"), spare);
        EXPECT_EQ(Order(v), (std::vector<std::string>{"i0", "i1"}));
        EXPECT_TRUE(Hidden(v, "p-0"));
        EXPECT_EQ(TileListWidget_RecycleItem(v, list, spare, 0), 22) << "not in the list";
        // an entry the markup put straight into the list is left in no list
        EXPECT_EQ(TileListWidget_RecycleItem(v, list, Elem(v, "i0"), QX_TF_NO_ANIM), 0);
    });
    EXPECT_EQ(Order(v), (std::vector<std::string>{"i1"}));
    // i0 came from no pool, so it has nowhere to return to and its link to a next entry is simply
    // cleared.
    EXPECT_EQ(TileList_ItemData(v, Elem(v, "i0"))->next, QX_TL_NONE);
    EXPECT_EQ(Y(v, "i1"), 0);
}

TEST_F(TileListLayoutTest, AnItemThatMeasuresOtherwiseTakesItsNewHeight) {
    // The tile is declared 100 high, but its content measures 60 for c plus 15 for d placed below
    // it, 75 in all.
    std::string content =
        "<g id=\"transform\"><svg id=\"c\" x=\"0\" y=\"0\" width=\"10\" height=\"60\"/>"
        "<svg id=\"d\" x=\"0\" y=\"$\" width=\"10\" height=\"15\"/></g>";
    PELUview* v = OpenList(Tile("a", 100, false, "tile-list-item", content) + Tile("b", 50));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Y(v, "b"), 100);
    event_records().clear();
    Send(v, Elem(v, "a"), QX_EV_SETSIZE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    EXPECT_EQ(Y(v, "b"), 75) << "60 pixels and 15 below them; the list laid out again";
    // Measuring again finds the same 75, so a repeated event leaves the layout as it is.
    Send(v, Elem(v, "a"), QX_EV_SETSIZE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED);
    EXPECT_EQ(Y(v, "b"), 75);
    // a child's event inside an entry passes through the list to its parent
    event_records().clear();
    // The event is sent from c to the list, and the root must receive it with its last value, 3,
    // intact.
    InLoop([&] { call_event_handler(v, Elem(v, "c"), Elem(v, "list"), Now(), 30, 1, 2, 3); });
    ASSERT_EQ(AtRoot(30).size(), 1u);
    EXPECT_EQ(AtRoot(30)[0].second, 3);
}

// The deferred hide only marks the layout as pending, so the flag has to be checked before
// anything asks about the list. GetVisibleRange runs the waiting layout first and then answers, so
// it already sees i0 as hidden and i1 at 0.
TEST_F(TileListLayoutTest, DeferredRedrawWaitsForTheNextQuestion) {
    PELUview* v = OpenList(Items(3, 50));
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    InLoop([&] { TileListWidget_HideItem(v, list, Elem(v, "i0"), QX_TF_NO_ANIM | QX_TF_DEFER); });
    EXPECT_NE(Data(v)->flags & QX_TL_PENDING, 0u);
    int32_t first = -1, last = -1;
    EXPECT_EQ(TileListWidget_GetVisibleRange(v, list, &first, &last), 0);
    EXPECT_EQ(Data(v)->flags & QX_TL_PENDING, 0u);
    EXPECT_EQ(first, 1) << "a hidden entry is not visible";
    EXPECT_EQ(last, 2);
    EXPECT_EQ(Y(v, "i1"), 0);
}

// Two passes: a null view with a real handle, then the real view with handle 0. In both, every
// call returns 0 rather than an error code such as the 22 that the TileListWidget functions give.
TEST_F(TileListLayoutTest, HandleLayerRefusesANullViewOrAStaleHandle) {
    PELUview* v = OpenList(Items(2, 50));
    ASSERT_NE(v, nullptr);
    PELUelementHandle list = create_temporary_xml_elem_handle(v, static_cast<PELUelementOffset>(Elem(v, "list")));
    PELUelementHandle item = create_temporary_xml_elem_handle(v, static_cast<PELUelementOffset>(Elem(v, "i0")));
    tQxTileListState state = {};
    int32_t a = 0, b = 0;
    // The cast gives both list elements the same type; a bare nullptr beside a PELUview* would not
    // compile here.
    for (PELUview* view : {static_cast<PELUview*>(nullptr), v}) {
        PELUelementHandle l = view == nullptr ? list : 0;  // a null view, or an empty handle
        EXPECT_EQ(TileList_GetNumberOfItems(view, l), 0);
        EXPECT_EQ(TileList_HideItem(view, l, item, 0), 0);
        EXPECT_EQ(TileList_ShowItem(view, l, item, 1, 0), 0);
        EXPECT_EQ(TileList_InsertItem(view, l, item, 0, 1, 0), 0);
        EXPECT_EQ(TileList_RecycleItem(view, l, item, 0), 0);
        EXPECT_EQ(TileList_FindItemFromPool(view, l, "p"), 0u);
        EXPECT_EQ(TileList_AlignItem(view, l, item, 1, 0), 0);
        EXPECT_EQ(TileList_Redraw(view, l), 0);
        EXPECT_EQ(TileList_GetVisibleRange(view, l, &a, &b), 0);
        EXPECT_EQ(TileList_GetReorderedItem(view, l, &a), 0u);
        EXPECT_EQ(TileList_GetState(view, l, &state), 0);
        EXPECT_EQ(TileList_RestoreState(view, l, &state), 0);
        EXPECT_EQ(TileList_GetStorageInfo(view, l, &a, &b), 0);
        EXPECT_EQ(TileList_SaveOrderToCsv(view, l, "x", 1), 0);
    }
    EXPECT_FALSE(Hidden(v, "i0")) << "nothing changed";
    // The same handle still works with its own view, so the zeros above came from the refused
    // arguments.
    EXPECT_EQ(TileList_GetNumberOfItems(v, list), 2);
}

struct tIndicatorSeen {
    std::vector<int64_t> states;
    std::vector<int32_t> positions;
};
// A widget handler is a plain function with no argument for test data, so what it sees has to go
// into static storage.
tIndicatorSeen& Seen() {
    static tIndicatorSeen seen;
    return seen;
}
int32_t RecordingIndicator(PELUview*, int32_t, int32_t, int64_t, uint32_t code, int64_t, int64_t, int64_t second) {
    if (code == QX_EV_SETSTATE) Seen().states.push_back(second);
    if (code == QX_EV_SETVALUE && second != 0) {
        // The value is a pointer carried as an integer. The position is copied during the call, so
        // nothing here depends on how long the scroll data lives.
        Seen().positions.push_back(reinterpret_cast<const PELUscrollData*>(static_cast<intptr_t>(second))->position);
    }
    return 0;
}

TEST_F(TileListLayoutTest, ScrollIndicatorsFollowAScrollMotion) {
    PELUwidgetType rows[QX_WIDGET_TYPES];
    // Copies the application's type table and swaps one handler, so every other widget type
    // behaves as usual. The table is set before the view is opened.
    for (uint32_t i = 0; i < QX_WIDGET_TYPES; ++i) {
        rows[i] = Qx_Widgets_Types().rows[i];
        if (std::strcmp(rows[i].name, "scroll-indicator") == 0) rows[i].handler = RecordingIndicator;
    }
    ASSERT_EQ(pelu_set_application_types(rows, QX_WIDGET_TYPES), 0);
    Seen() = {};
    PELUview* v = OpenList("<svg id=\"dots\" type=\"scroll-indicator\"/>" + Items(10, 100));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(Data(v)->flags & QX_TL_INDICATORS, 0u);
    int32_t list = Elem(v, "list");
    // Drops whatever the indicators were sent while the view opened, so that the first recorded
    // state is the answer to the press.
    Seen() = {};
    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 200);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 170);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 120);
    ASSERT_FALSE(Seen().states.empty());
    EXPECT_EQ(Seen().states.front(), 26) << "a press enables them";
    ASSERT_FALSE(Seen().positions.empty());
    // The pointer moves up 80 pixels in all, from 200 to 120, while the expected scroll position
    // is 60.
    EXPECT_EQ(Seen().positions.back(), 60) << "how far the list has scrolled";
    Pointer(v, list, QX_EV_MOUSEUP, 100, 120, PELU_WORD_UNDEFINED);
    // Gives the motion started by the release time to finish, since the disabling state is sent at
    // its end.
    Run(1000);
    EXPECT_EQ(Seen().states.back(), 27) << "the end of the motion disables them";
}

}  // namespace
