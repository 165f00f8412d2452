// The application grid's classes on a headless view: tiles and pages added in
// order, the layout of a load, the tile iteration, and the reorder drag with
// its swaps, its paging at the screen's edge and its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "products/common/src/qx_apps/switcher/switcher_grid.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "tests/support/qx_widget_test_env.h"

namespace {

// Calls the grid's event handler directly on a view opened from markup text, standing in for the
// pointer, the animations and the switcher that owns the grid. Build fills and lays out the grid,
// Pick starts a drag, and ToGrid then moves the pointer with code 12 and lifts it with code 14.
// Results are read back as the tile sequence, as pixel attributes, or from this list, which
// collects what the grid tells its owner. The list is shared by all views, so it is cleared before
// each test and between views whose events are counted apart.
std::vector<std::pair<uint32_t, int64_t>> g_owner;  // event, argument
// Handed to InitializeSlotInformation as the owner's callback. The tests look for event 36 when a
// drag starts, 37 when it ends and 51 when the grid asks for another page, whose index is the
// argument.
int32_t prv_owner(PELUview*, uint32_t, uint32_t, int64_t, uint32_t event, int64_t, int64_t, int64_t argument) {
    g_owner.push_back({event, argument});
    return 0;
}

// Builds a 336-pixel view with four slots of 120 pixels. Their centres lie at 84 and 252 on both
// axes, so neighbouring slots are 168 apart; the expected numbers in the tests rest on this. The
// page and tile in the defs are the templates that tiles are added from, and page_transform goes
// inside the grid, after the slots.
std::string GridView(int32_t swap_distance, const std::string& page_transform = "<g id=\"page-transform\"/>") {
    std::string vars;
    // With 0 the variable is left out altogether, and the grid falls back on its own swap
    // distance.
    if (swap_distance > 0) {
        vars = "<var id=\"tile-swap-distance\" value=\"" + std::to_string(swap_distance) + "\"/>";
    }
    return "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"><defs>"
           "<svg id=\"app-page\" type=\"grid-page\" x=\"0\" y=\"0\" width=\"336\" height=\"336\"/>"
           "<svg id=\"app-tile\" type=\"grid-item\" x=\"0\" y=\"0\" width=\"120\" height=\"120\" value=\"0\">"
           "<g id=\"item-transform\"><image id=\"image\" x=\"30\" y=\"30\" width=\"60\" height=\"60\"/></g>"
           "<animate id=\"move-x\" attributeName=\"x\" from=\"0\" to=\"0\" begin=\"forward\" dur=\"0.1s\"/>"
           "<animate id=\"move-y\" attributeName=\"y\" from=\"0\" to=\"0\" begin=\"forward\" dur=\"0.1s\"/>"
           "<animate id=\"reordered-item-pop\" attributeName=\"opacity\" from=\"1\" to=\"1\" begin=\"highlight\" "
           "dur=\"0.1s\"/></svg></defs>"
           "<svg id=\"view\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
           "<svg id=\"scroller\" x=\"0\" y=\"0\" width=\"672\" height=\"336\">"
           "<svg id=\"grid\" type=\"switcher-grid\" system-events=\"all\" x=\"0\" y=\"0\" width=\"336\" "
           "height=\"336\" value=\"0\">" +
           vars +
           "<rect id=\"slot-1\" x=\"24\" y=\"24\" width=\"120\" height=\"120\"/>"
           "<rect id=\"slot-2\" x=\"192\" y=\"24\" width=\"120\" height=\"120\"/>"
           "<rect id=\"slot-3\" x=\"24\" y=\"192\" width=\"120\" height=\"120\"/>"
           "<rect id=\"slot-4\" x=\"192\" y=\"192\" width=\"120\" height=\"120\"/>" +
           page_transform +
           "</svg></svg>"
           "<svg id=\"grid-scroll-observer\" type=\"scroll-indicator-grid-scroll-observer\" x=\"0\" y=\"0\" "
           "width=\"1\" height=\"1\"/></svg></svg>";
}

// Registers the switcher's class rows with the context, so that the grid types in the markup find
// their code. This needs the context made by the base SetUp, and TearDown takes the definition
// away again before the base class ends the environment.
class SwitcherGrid : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        def_ = {};
        def_.classes = kSwitcherClassRows;
        def_.class_count = kSwitcherClassRowCount;
        glueSetApplicationDefinition(ctx_, &def_);
        g_owner.clear();
    }
    void TearDown() override {
        glueSetApplicationDefinition(ctx_, nullptr);
        WidgetTestEnv::TearDown();
    }
    // Gives a temporary handle, so the tests ask for a new one inside each InLoop block instead of
    // keeping one between blocks.
    uint32_t H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    // A grid of `tiles` tiles, values 1.., laid out by a load.
    PELUview* Build(int tiles, int32_t swap_distance = 0, const std::string& page_transform = "") {
        // Gives every view a path of its own, also when one test builds several.
        static int views = 0;
        PELUview* v = Open("/mnt/assets/widgets/grid" + std::to_string(views++) + ".view",
                           page_transform.empty() ? GridView(swap_distance) : GridView(swap_distance, page_transform));
        if (v == nullptr) return nullptr;
        InLoop([&] {
            // The switcher fills its grid while the view preloads.
            v->flags_b |= PELU_VIEW_LOADING;
            update_svgml_view_coverage(v);
            const uint32_t grid = H(v, "grid");
            for (int i = 0; i < tiles; ++i) {
                // Returns a handle that the caller owns, hence the delete at the end of each pass;
                // 0 means that no tile was added.
                const uint32_t tile = SwitcherGrid_AddApplicationTile(v, grid, "app-page", "app-tile");
                ASSERT_NE(tile, 0u) << i;
                // The template's value is 0 for every tile. Numbering them from 1 in the order
                // they are added lets Order and FindTileByValue tell them apart after they have
                // moved.
                ASSERT_EQ(peluSetIntAttributeValue(v, tile, peluGetAttribute(v, tile, "value"), i + 1), 0);
                peluDeleteElementHandle(v, tile);
            }
            v->flags_b &= ~PELU_VIEW_LOADING;
            update_svgml_view_coverage(v);
            // The slots must be known before the load event below, which places each tile by its
            // slot.
            ASSERT_EQ(
                InitializeSlotInformation(v, H(v, "grid"), H(v, "view"), H(v, "scroller"), prv_owner, H(v, "root")), 0);
            ASSERT_EQ(SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, H(v, "grid"), Now(), 8, 0, 0, 1), 0);
        });
        return v;
    }
    // Lists the tiles' values in the grid's own iteration order, which is what a swap changes. The
    // cap of 20 ends the loop even if the iteration never returned 0.
    std::vector<int32_t> Order(PELUview* v) {
        std::vector<int32_t> out;
        InLoop([&] {
            const uint32_t grid = H(v, "grid");
            for (uint32_t t = SwitcherGrid_GetFirstTile(v, grid); t != 0 && out.size() < 20;
                 t = SwitcherGrid_GetNextTile(v, grid, t)) {
                int32_t value = 0;
                peluGetIntAttributeValue(v, t, peluGetAttribute(v, t, "value"), &value);
                out.push_back(value);
            }
        });
        return out;
    }
    int32_t Px(PELUview* v, const char* id, const char* attr) {
        int32_t out = -1;
        InLoop([&] {
            PELUlengthValue l = {};
            const uint32_t e = H(v, id);
            peluGetLengthAttributeValue(v, e, peluGetAttribute(v, e, attr), &l);
            out = static_cast<int32_t>(l.pixels);
        });
        return out;
    }
    // Sends a pointer event with a position in the grid's coordinates, which run on across the
    // pages: x = 336 + 250 is a point on the second page.
    int32_t ToGrid(PELUview* v, uint32_t code, int32_t x, int32_t y) {
        int32_t rc = 0;
        InLoop([&] { rc = SwitcherGridEvent(v, PELU_HANDLE_SYSTEM, H(v, "grid"), Now(), code, x, y, 0); });
        return rc;
    }
    // A long press on a tile and the end of its pop: the drag is on.
    void Pick(PELUview* v, const char* tile, int32_t x, int32_t y) {
        ASSERT_EQ(ToGrid(v, 22, x, y), 0);
        // The long press alone does not start the drag. Event 30 is the end of an animation, sent
        // here by hand with the pop as its sender, so no test has to wait for the pop to play.
        InLoop([&] {
            const uint32_t pop = peluGetElementById(v, H(v, tile), "reordered-item-pop", "*");
            ASSERT_NE(pop, 0u);
            ASSERT_EQ(SwitcherGridEvent(v, pop, H(v, "grid"), Now(), 30, 0, 0, 0), 0);
        });
    }
    // Copies the grid's state out while in the loop, so a test can check it afterwards.
    tSwitcherGridData Data(PELUview* v) {
        tSwitcherGridData d = {};
        InLoop([&] { d = *SwitcherGrid_Data(v, H(v, "grid")); });
        return d;
    }
    size_t OwnerCount(uint32_t event) {
        size_t n = 0;
        for (const auto& e : g_owner) n += e.first == event ? 1 : 0;
        return n;
    }

    // A member, because the context is given its address in SetUp and holds it until TearDown
    // passes null.
    PELUapplicationDefinition def_;
};

TEST_F(SwitcherGrid, PagesComeBeforeTheirFirstTilesAndFiveTilesMakeTwoPages) {
    PELUview* v = Build(5);
    ASSERT_NE(v, nullptr);
    std::vector<std::string> ids;
    // Walks the elements that follow the grid. The id filter leaves out the slots and the other
    // fixed markup, so only the added pages and tiles are compared.
    for (int32_t e = Elem(v, "grid"); e != PELU_REF_UNDEFINED; e = pelu_elem_next(v, e)) {
        const std::string id = pelu_elem_id_text(v, e);
        if (id.rfind("app-", 0) == 0) ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"app-page-1", "app-tile-1", "app-tile-2", "app-tile-3", "app-tile-4",
                                             "app-page-2", "app-tile-5"}));
    EXPECT_EQ(Px(v, "grid", "width"), 2 * 336);
    EXPECT_EQ(Px(v, "app-page-2", "x"), 336);
    // tile 5 sits in slot 0 of page index 1
    EXPECT_EQ(Px(v, "app-tile-5", "x"), 336 + 24);
    EXPECT_EQ(Px(v, "app-tile-5", "y"), 24);
    EXPECT_EQ(Px(v, "app-tile-4", "x"), 192);
    EXPECT_EQ(Px(v, "app-tile-4", "y"), 192);
    InLoop([&] {
        tSwitcherGridPage* page = SwitcherGrid_PageData(v, H(v, "app-page-2"));
        ASSERT_NE(page, nullptr);
        // The blocks hold four-byte fields only: the records give them that alignment.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % alignof(tSwitcherGridPage), 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(SwitcherGrid_Data(v, H(v, "grid"))) % alignof(tSwitcherGridData), 0u);
        // Page indices count from 0 while the ids count from 1, so app-page-2 has index 1.
        EXPECT_EQ(page->index, 1);
        // Handles are compared through peluIsSameElement, since two handles of one element need
        // not be equal numbers.
        EXPECT_TRUE(peluIsSameElement(v, page->quadrant[0], H(v, "app-tile-5")));
        EXPECT_EQ(page->quadrant[1], 0u);
        EXPECT_TRUE(peluIsSameElement(v, SwitcherGrid_FindTileByValue(v, H(v, "grid"), 3), H(v, "app-tile-3")));
        EXPECT_EQ(SwitcherGrid_FindTileByValue(v, H(v, "grid"), 9), 0u);
    });
    EXPECT_EQ(Order(v), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(SwitcherGrid, SlotMarkupMustNameFourSlotsFromOneToFour) {
    std::string markup = GridView(0);
    // Leaves slots 1, 2, 3 and 5: still four rectangles, but no fourth slot by name. Build is not
    // used here because it asserts that the slots are accepted.
    markup.replace(markup.find("slot-4"), 6, "slot-5");
    PELUview* v = Open("/mnt/assets/widgets/badslots.view", markup);
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        EXPECT_EQ(InitializeSlotInformation(v, H(v, "grid"), H(v, "view"), H(v, "scroller"), prv_owner, H(v, "root")),
                  22);
    });
}

TEST_F(SwitcherGrid, LongPressOnAnEmptyQuadrantOrOutsideStartsNothing) {
    PELUview* v = Build(5);
    ASSERT_NE(v, nullptr);
    // The first point is the bottom-right quadrant of page 2, which holds only tile 5 in its first
    // quadrant. The other two lie beyond the grid's width of 672 and left of its start.
    for (auto p : {std::pair<int32_t, int32_t>{336 + 250, 250}, {700, 10}, {-5, 10}}) {
        EXPECT_EQ(ToGrid(v, 22, p.first, p.second), 0);
        InLoop([&] { EXPECT_FALSE(SwitcherGrid_IsReordering(v, H(v, "grid"))); });
    }
    EXPECT_TRUE(g_owner.empty());
}

TEST_F(SwitcherGrid, SwapHappensWithinTheSwapDistanceOnly) {
    // The tile's centre starts at (84, 84); the bottom-right quadrant's centre is
    // (252, 252). Dragging below the page keeps the quadrant, not the distance.
    const struct {
        // The pointer ends in the column of tile 4's centre, so the distance is purely vertical.
        // With dy = 335 the tile's centre is at 419, 167 below 252, and it swaps; with 336 it is
        // 168 away and does not. The limit itself is therefore outside.
        int32_t dy;
        bool swaps;
    } cases[] = {{167 + 168, true}, {168 + 168, false}};
    for (const auto& c : cases) {
        g_owner.clear();
        PELUview* v = Build(4);
        ASSERT_NE(v, nullptr);
        Pick(v, "app-tile-1", 84, 84);
        ASSERT_EQ(ToGrid(v, 12, 84 + 168, 84 + c.dy), 0);
        ASSERT_EQ(ToGrid(v, 14, 84 + 168, 84 + c.dy), 0);
        EXPECT_EQ(Order(v), c.swaps ? (std::vector<int32_t>{4, 2, 3, 1}) : (std::vector<int32_t>{1, 2, 3, 4})) << c.dy;
        // The end of the drag is reported once whether or not anything was swapped.
        EXPECT_EQ(OwnerCount(37), 1u);
    }
}

TEST_F(SwitcherGrid, InTheEdgeMarginEveryCoveredTileSwaps) {
    // A swap distance of 1 rules out a swap by distance: the dragged centre at (300, 40) is about
    // 65 pixels from tile 2's centre at (252, 84). Only the rule for the margin can make this
    // swap.
    PELUview* v = Build(4, 1);
    ASSERT_NE(v, nullptr);
    Pick(v, "app-tile-1", 84, 84);
    // Far from tile 2's centre, but the pointer is in the right margin.
    ASSERT_EQ(ToGrid(v, 12, 300, 40), 0);
    ASSERT_EQ(ToGrid(v, 14, 300, 40), 0);
    EXPECT_EQ(Order(v), (std::vector<int32_t>{2, 1, 3, 4}));
}

TEST_F(SwitcherGrid, HoldingAtTheRightEdgePagesOnceAndPointerUpEndsOnce) {
    PELUview* v = Build(5);
    ASSERT_NE(v, nullptr);
    Pick(v, "app-tile-1", 84, 84);
    EXPECT_EQ(OwnerCount(36), 1u);
    ASSERT_EQ(ToGrid(v, 12, 300, 84), 0);
    // A high word of 0x80000000 stands for no due time.
    EXPECT_NE(Data(v).due_hi, 0x80000000u) << "a page change is due";
    // The two runs bracket the delay: nothing after 490, one request by 520.
    Run(490);
    EXPECT_EQ(OwnerCount(51), 0u) << "not before the delay";
    Run(30);
    ASSERT_EQ(OwnerCount(51), 1u);
    // The request names the page to show by its index, so 1 is the second page.
    EXPECT_EQ(g_owner.back().second, 1);
    // Held on: no second page change while the view's transition runs.
    Run(1000);
    EXPECT_EQ(OwnerCount(51), 1u);
    ASSERT_EQ(ToGrid(v, 14, 300, 84), 0);
    EXPECT_EQ(OwnerCount(37), 1u);
    // The first tile of page 2 moved into the last slot of page 1; the dragged
    // tile dropped into the first free slot of page 2.
    EXPECT_EQ(Order(v), (std::vector<int32_t>{2, 3, 4, 5, 1}));
    EXPECT_FALSE(Data(v).flags & (kswitcher_grid_picked | kswitcher_grid_dragging));
    // A further pointer up ends nothing.
    ASSERT_EQ(ToGrid(v, 14, 300, 84), 0);
    EXPECT_EQ(OwnerCount(37), 1u);
}

TEST_F(SwitcherGrid, TheLastPagesRightEdgeNeverPages) {
    PELUview* v = Build(3);
    ASSERT_NE(v, nullptr);
    // Three tiles make a single page, so there is nothing to the right to turn to. The run of 600
    // below is longer than the paging delay.
    Pick(v, "app-tile-1", 84, 84);
    ASSERT_EQ(ToGrid(v, 12, 300, 84), 0);
    EXPECT_EQ(Data(v).due_hi, 0x80000000u) << "no due time";
    Run(600);
    EXPECT_EQ(OwnerCount(51), 0u);
    ASSERT_EQ(ToGrid(v, 14, 300, 84), 0);
}

}  // namespace

namespace {

// The page-transform group at half size: pages shrink about their centres and
// every tile's item-transform follows the group, placed about its page's centre.
TEST_F(SwitcherGrid, PageScaleShrinksPagesAndTilesAboutTheirPageCentres) {
    PELUview* v = Build(5, 0,
                        "<g id=\"page-transform\" transform=\"translate(10,0) scale(0.5)\">"
                        "<animate id=\"page-scale\" attributeName=\"opacity\" from=\"1\" to=\"1\" begin=\"collapse\" "
                        "dur=\"0.1s\"/></g>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        const uint32_t scale = peluGetElementById(v, H(v, "grid"), "page-scale", "*");
        ASSERT_NE(scale, 0u);
        // The end of the page-scale animation makes the grid read the transform of the group
        // around it and apply it to pages and tiles.
        ASSERT_EQ(SwitcherGridEvent(v, scale, H(v, "grid"), Now(), 30, 0, 0, 0), 0);
    });
    // page index 1: x = W + tx + (W - W/2) / 2
    EXPECT_EQ(Px(v, "app-page-2", "x"), 336 + 10 + 84);
    // Half of 336 is 168, and the other 168 is shared by both sides, which gives the offset of 84.
    // The group's translation has no vertical part, so nothing is added here.
    EXPECT_EQ(Px(v, "app-page-2", "y"), 84);
    EXPECT_EQ(Px(v, "app-page-2", "width"), 168);
    EXPECT_EQ(Px(v, "app-page-1", "x"), 10 + 84);
    // Reads the transform as text, so the expected strings must match the grid's number format and
    // spacing exactly.
    auto transform = [&](const char* tile) {
        char text[64] = {};
        InLoop([&] {
            const uint32_t item = peluGetElementById(v, H(v, tile), "item-transform", "*");
            ASSERT_NE(item, 0u);
            peluGetElementAttributeValue(v, item, "transform", text, sizeof(text));
        });
        return std::string(text);
    };
    // tile 1 at (24, 24), 120 wide, page centre (168, 168): left = 168 + (84 - 168) / 2 - 30 = 96,
    // so it moves by tx + 96 - 24.
    EXPECT_EQ(transform("app-tile-1"), "translate(82,72) scale(0.5)");
    // tile 4 at (192, 192): left = 168 + (252 - 168) / 2 - 30 = 180.
    EXPECT_EQ(transform("app-tile-4"), "translate(-2,-12) scale(0.5)");
    // tile 5 on the second page scales about that page's centre (504, 168).
    EXPECT_EQ(transform("app-tile-5"), "translate(82,72) scale(0.5)");
}

// Here the animation sits in an svg element, not in a group, so there is no transform to take a
// scale from. The handler answers with an error, and the page keeps the place and width the load
// gave it.
TEST_F(SwitcherGrid, PageScaleOutsideAGroupChangesNothing) {
    PELUview* v =
        Build(1, 0,
              "<g id=\"page-transform\"/><svg id=\"box\"><animate id=\"page-scale\" attributeName=\"opacity\" "
              "from=\"1\" to=\"1\" begin=\"collapse\" dur=\"0.1s\"/></svg>");
    ASSERT_NE(v, nullptr);
    int32_t rc = 0;
    InLoop([&] {
        const uint32_t scale = peluGetElementById(v, H(v, "grid"), "page-scale", "*");
        ASSERT_NE(scale, 0u);
        rc = SwitcherGridEvent(v, scale, H(v, "grid"), Now(), 30, 0, 0, 0);
    });
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Px(v, "app-page-1", "x"), 0);
    EXPECT_EQ(Px(v, "app-page-1", "width"), 336);
}

}  // namespace
