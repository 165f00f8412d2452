// The virtual list with a scripted client: requests, tile reuse, insertions
// and removals of virtual positions.
#include <map>
#include <vector>

#include "products/common/src/qx_apps/widgets/tests/qx_tile_list_fixture.h"

namespace {

// Drives a tile list in virtual mode, where a few tiles serve many positions and the list asks a
// client for each one it needs. Start registers Request with client_; Request logs the position
// and, while serve is true, places a tile from the pool, and Fill records which position that tile
// got. Refilling a tile overwrites its entry, so shown holds the last position per tile. The tests
// compare asked and shown with the list's own state, and direct calls that change the list run
// inside InLoop.
struct tClient {
    std::vector<int32_t> asked;
    std::map<int32_t, int32_t> shown;  // tile -> position it was filled with
    bool serve = true;
    const char* pool = "row";
};

int32_t Fill(PELUview*, int32_t tile, int32_t position, void* user) {
    static_cast<tClient*>(user)->shown[tile] = position;
    return 0;
}

int32_t Request(PELUview* v, int32_t list, int32_t position, void* user) {
    auto* c = static_cast<tClient*>(user);
    c->asked.push_back(position);
    // Leaves the request unanswered yet returns 0, so the list itself has to notice that no tile
    // came.
    if (!c->serve) return 0;
    return TileListWidget_VirtualListPlaceTile(v, list, position, c->pool, Fill, c);
}

class TileListVirtualTest : public TileListFixture {
protected:
    // Eight spares give row-0 to row-7, each 100 high. The pool's id must match the name in
    // tClient::pool, which Request passes on.
    PELUview* Rows(int spares) {
        std::string pool = "<svg id=\"row\" type=\"tile-list-pool\" data-size=\"16\">";
        for (int i = 0; i < spares; ++i) pool += Tile("row-" + std::to_string(i), 100);
        return OpenList(pool + "</svg>");
    }
    int32_t Start(PELUview* v, int32_t total, int32_t first) {
        int32_t status = 0;
        InLoop(
            [&] { status = TileListWidget_SetVirtualListMode(v, Elem(v, "list"), total, first, Request, &client_); });
        return status;
    }
    // The position shown by the tile that covers the view's top line.
    int32_t AtTop(PELUview* v) {
        for (const auto& [tile, position] : client_.shown) {
            int32_t y = TileListItemY(v, tile);
            // A tile at y 0 counts and one at y -100 doesn't, so in a column without gaps a single
            // tile matches. Hidden tiles are skipped because they may still have an entry in
            // shown.
            if (!TileListHidden(v, tile) && y <= 0 && y + 100 > 0) return position;
        }
        return QX_TL_NONE;
    }
    tClient client_;
};

TEST_F(TileListVirtualTest, EmptyTotalAsksNothing) {
    PELUview* v = Rows(8);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Start(v, 0, 0), 0);
    EXPECT_TRUE(client_.asked.empty());
    EXPECT_EQ(TileListWidget_GetNumberOfItems(v, Elem(v, "list")), 0);
    InLoop([&] {
        // The total of 10 is valid, so it is the missing callback that gets refused.
        EXPECT_EQ(TileListWidget_SetVirtualListMode(v, Elem(v, "list"), 10, 0, nullptr, nullptr), 22)
            << "a virtual list needs a client";
    });
}

TEST_F(TileListVirtualTest, TilesCoverTheViewAndScrollingDownReusesTheTopOnes) {
    PELUview* v = Rows(8);
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    ASSERT_EQ(Start(v, 500, 0), 0);
    // the view (336) and one view of margin below: positions 0 to 6
    EXPECT_EQ(client_.asked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(TileListWidget_GetNumberOfItems(v, list), 500);
    int32_t first = -1, count = -1;
    EXPECT_EQ(TileListWidget_GetStorageInfo(v, list, &first, &count), 0);
    EXPECT_EQ(first, 0);
    // Seven tiles of 100 reach 700 and cover the 672 of view and margin; six would end at 600.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(Data(v)->flags & QX_TL_REORDER, 0u) << "no reordering in a virtual list";

    // drag the content up by 700 pixels
    Pointer(v, list, QX_EV_MOUSEDOWN, 100, 320);
    Pointer(v, list, QX_EV_MOUSEMOVE, 100, 290);
    // The moves go from 290 down to -400 in steps of 30, and the release follows at -420.
    for (int32_t y = 290; y > 300 - 700 - 20; y -= 30) Pointer(v, list, QX_EV_MOUSEMOVE, 100, y);
    Pointer(v, list, QX_EV_MOUSEUP, 100, 300 - 720, PELU_WORD_UNDEFINED);
    Run(2000);
    EXPECT_GT(Data(v)->first_virtual, 0) << "tiles from the top were reused";
    EXPECT_EQ(Data(v)->item_count, 8) << "only the markup's tiles";
    // Position 7 spans 700 to 799, so the check holds for any scroll in that range and needs no
    // exact stop.
    EXPECT_EQ(AtTop(v), 7);
    // A position asked twice or skipped would break this chain of plus one.
    for (size_t i = 1; i < client_.asked.size(); ++i) {
        EXPECT_EQ(client_.asked[i], client_.asked[i - 1] + 1) << "each position asked once, in order";
    }

    // removing a position before the placed tiles only renumbers them
    int32_t before = Data(v)->first_virtual;
    InLoop([&] { EXPECT_EQ(TileListWidget_RemoveVirtualIndex(v, list, 0, QX_TF_KEEP), 0); });
    EXPECT_EQ(Data(v)->first_virtual, before - 1);
    EXPECT_EQ(TileListWidget_GetNumberOfItems(v, list), 499);
    // With 499 positions left, the last valid index is 498.
    InLoop([&] { EXPECT_EQ(TileListWidget_RemoveVirtualIndex(v, list, 499, 0), 22); });
}

TEST_F(TileListVirtualTest, AnInsertionTheClientDoesNotServeGives13) {
    PELUview* v = Rows(8);
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    ASSERT_EQ(Start(v, 50, 0), 0);
    // Seven of the eight tiles are placed by now, which leaves one in the pool for the served
    // insertion below.
    client_.serve = false;
    client_.asked.clear();
    InLoop([&] {
        // outside the placed range: no request, the total grows
        EXPECT_EQ(TileListWidget_InsertAtVirtualIndex(v, list, 40, QX_TF_KEEP), 0);
        EXPECT_TRUE(client_.asked.empty());
        EXPECT_EQ(TileListWidget_GetNumberOfItems(v, list), 51);
        // inside it: a request the client leaves unanswered
        EXPECT_EQ(TileListWidget_InsertAtVirtualIndex(v, list, 2, 0), 13);
        ASSERT_FALSE(client_.asked.empty());
        EXPECT_EQ(client_.asked.back(), 2);
        // A failed insertion must leave no request open, or the unasked placement below could pass
        // as its answer.
        EXPECT_EQ(Data(v)->flags & QX_TL_REQUEST, 0u);
        EXPECT_EQ(Data(v)->requested_position, QX_TL_NONE);
        EXPECT_EQ(TileListWidget_InsertAtVirtualIndex(v, list, 99, 0), 22);
        // a tile placed for a position nobody asked for is refused
        EXPECT_EQ(TileListWidget_VirtualListPlaceTile(v, list, 3, "row", Fill, &client_), 22);
    });
    // served, the tile grows in at its position
    client_.serve = true;
    InLoop([&] { EXPECT_EQ(TileListWidget_InsertAtVirtualIndex(v, list, 1, QX_TF_NO_ANIM), 0); });
    int32_t at1 = TileListWidget_FindItemByIndex(v, list, 1);
    ASSERT_NE(at1, 0);
    EXPECT_EQ(client_.shown[at1], 1);
    EXPECT_EQ(Y(v, pelu_elem_id_text(v, at1)), 0) << "the list moved to the new position first";
    // row-1 stood at position 1 until the new tile took that place.
    EXPECT_EQ(TileListWidget_FindItemByIndex(v, list, 2), Elem(v, "row-1")) << "the tile behind it moved down";
}

}  // namespace
