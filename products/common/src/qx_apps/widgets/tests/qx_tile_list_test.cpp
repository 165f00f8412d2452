// The tile list's load: its records, the lists of entries and pools, and its settings.
#include "products/common/src/qx_apps/widgets/qx_tile_list.h"

#include <string>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_order.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_test_process.h"

namespace {

// Opens small views built from markup strings and checks what loading a tile list leaves behind:
// the links between entries and pools, the settings, item values, a stored order, and the answers
// of the lookup interface. Item and List build the markup, Open loads it, and the tests then read
// the list, item and pool records by element offset. Entries follows the next links that loading
// sets up. SetUp has to install the widget types before a test opens a view, and TearDown clears
// the application types again.
class TileListLoad : public EventTestEnv {
protected:
    void SetUp() override {
        EventTestEnv::SetUp();
        // A failed assertion in SetUp makes gtest skip the test body, so no test runs without the
        // widget types.
        ASSERT_EQ(Qx_Widgets_Install(), 0);
    }
    void TearDown() override {
        pelu_set_application_types(nullptr, 0);
        EventTestEnv::TearDown();
    }
    // 128 is the item record size the load accepts; WrongDataSizeIsRefused shows an item with 100
    // being turned down. The inner markup becomes the item's children.
    static std::string Item(const char* id, const char* type = "tile-list-item", const std::string& inner = "") {
        return std::string("<svg id=\"") + id + "\" type=\"" + type + "\" data-size=\"128\">" + inner + "</svg>";
    }
    static std::string List(const std::string& inner) {
        return "<svg id=\"main\"><svg id=\"list\" type=\"tile-list\" system-events=\"all\" data-size=\"352\">" + inner +
               "</svg></svg>";
    }
    // The ids of the entries in list order.
    std::vector<std::string> Entries(PELUview* v, int32_t sentinel, int32_t first) {
        std::vector<std::string> out;
        // The chain ends at its owner, not at 0, so the caller passes the list or the pool as the
        // sentinel. The cap of 20 turns a chain that misses its sentinel into a failed comparison
        // instead of an endless loop.
        for (int32_t e = first; e != sentinel && out.size() < 20;) {
            TileListItemData* d = TileList_ItemData(v, e);
            if (d == nullptr) break;
            out.push_back(pelu_elem_id_text(v, e));
            e = d->next;
        }
        return out;
    }
};

// With no entries the list element is its own first and last, so a walk that starts at first stops
// at once.
TEST_F(TileListLoad, EmptyListPointsAtItself) {
    PELUview* v = Open("/mnt/assets/widgets/e.view", List(""));
    ASSERT_NE(v, nullptr);
    TileListData* d = TileList_Data(v, Elem(v, "list"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->first, Elem(v, "list"));
    EXPECT_EQ(d->last, Elem(v, "list"));
    EXPECT_EQ(d->item_count, 0);
    EXPECT_EQ(d->value, 0);
    EXPECT_NE(d->flags & QX_TL_LOADED, 0u);
}

TEST_F(TileListLoad, CollectsEntriesButNotThoseInsideEntriesPoolsOrDefs) {
    // Each part of the markup tries one rule: a plain group around "a" is looked through, while
    // "inner" (in an entry), "hidden" (in defs) and s1 to s3 (in pools) must stay out of the
    // list's chain.
    std::string markup =
        List(Item("h", "tile-list-header") + "<g>" + Item("a") + "</g>" + Item("b", "tile-list-item", Item("inner")) +
             "<defs>" + Item("hidden") + "</defs>" + "<svg id=\"p1\" type=\"tile-list-pool\" data-size=\"16\">" +
             Item("s1") + Item("s2") + "</svg><svg id=\"p2\" type=\"tile-list-pool\" data-size=\"16\">" + Item("s3") +
             "</svg>" + Item("f", "tile-list-footer"));
    PELUview* v = Open("/mnt/assets/widgets/c.view", markup);
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list");
    TileListData* d = TileList_Data(v, list);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Entries(v, list, d->first), (std::vector<std::string>{"h", "a", "b", "f"}));
    // The header and footer count as entries, so h, a, b and f make 4; the pools' three items are
    // not added.
    EXPECT_EQ(d->item_count, 4);
    EXPECT_EQ(TileList_ItemData(v, d->last)->next, list);
    // two pools make a ring
    int32_t p1 = Elem(v, "p1"), p2 = Elem(v, "p2");
    // Pools have no sentinel: the last one links back to the first, so a walk over them has to
    // stop when it meets first_pool again.
    EXPECT_EQ(d->first_pool, p1);
    ASSERT_NE(TileList_PoolData(v, p1), nullptr);
    EXPECT_EQ(TileList_PoolData(v, p1)->next, p2);
    EXPECT_EQ(TileList_PoolData(v, p2)->next, p1);
    EXPECT_EQ(TileList_PoolData(v, p1)->count, 2u);
    EXPECT_EQ(Entries(v, p1, TileList_PoolData(v, p1)->first), (std::vector<std::string>{"s1", "s2"}));
    // The owner tells the chains apart: a pooled item names its pool, a listed one the list, even
    // with a group in between.
    EXPECT_EQ(TileList_ItemData(v, Elem(v, "s1"))->owner, p1);
    EXPECT_EQ(TileList_ItemData(v, Elem(v, "a"))->owner, list);
}

TEST_F(TileListLoad, SettingsTakeTheirDefaultsUnlessAVarSaysOtherwise) {
    // A row names the flags that must be set and those that must be clear; a mask of 0 checks
    // nothing. The value 2 leaves both reorder-enabled and align-mode at their defaults, a
    // negative max-velocity ends as 0, and a rect with a setting's id is not taken for a var.
    struct {
        const char* vars;
        uint32_t on, off;
        int32_t max_velocity, top;
    } rows[] = {
        {"", QX_TL_REORDER | QX_TL_PEEK | QX_TL_DIRECTION_EVENTS, QX_TL_ALIGN | QX_TL_READ_ORDER, 0, 0},
        {"<var id=\"reorder-enabled\" value=\"2\"/><var id=\"align-mode\" value=\"2\"/>", QX_TL_REORDER, QX_TL_ALIGN, 0,
         0},
        {"<var id=\"reorder-enabled\" value=\"0\"/><var id=\"align-mode\" value=\"1\"/>"
         "<var id=\"peek-enabled\" value=\"0\"/><var id=\"direction-events-enabled\" value=\"0\"/>",
         QX_TL_ALIGN, QX_TL_REORDER | QX_TL_PEEK | QX_TL_DIRECTION_EVENTS, 0, 0},
        {"<var id=\"max-velocity\" value=\"-5\"/><var id=\"separator-height-top\" value=\"8\"/>", 0, 0, 0, 8},
        {"<var id=\"max-velocity\" value=\"1000\"/><var id=\"read-reorder-enabled\" value=\"1\"/>", QX_TL_READ_ORDER, 0,
         1000, 0},
        {"<rect id=\"reorder-enabled\" value=\"0\"/>", QX_TL_REORDER, 0, 0, 0},
    };
    int n = 0;
    for (const auto& r : rows) {
        // A path of its own for each row keeps the views apart.
        std::string path = "/mnt/assets/widgets/s" + std::to_string(n++) + ".view";
        PELUview* v = Open(path, List(std::string(r.vars) + Item("a")));
        ASSERT_NE(v, nullptr);
        TileListData* d = TileList_Data(v, Elem(v, "list"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->flags & r.on, r.on) << r.vars;
        EXPECT_EQ(d->flags & r.off, 0u) << r.vars;
        EXPECT_EQ(d->max_velocity, r.max_velocity) << r.vars;
        EXPECT_EQ(d->separator_top, r.top) << r.vars;
    }
}

TEST_F(TileListLoad, ItemKeepsItsValue) {
    PELUview* v = Open("/mnt/assets/widgets/iv.view", List(Item("a")));
    ASSERT_NE(v, nullptr);
    int32_t a = Elem(v, "a");
    InLoop([&] {
        // Starting at -1 shows that the handler really wrote the 0.
        int32_t out = -1;
        // The last argument carries the address of the result for a get, and the value itself for
        // a set.
        EXPECT_EQ(call_event_handler(v, -1, a, Now(), QX_EV_GETVALUE, 0, 0, reinterpret_cast<intptr_t>(&out)), 0);
        EXPECT_EQ(out, 0) << "an undefined value becomes 0";
        call_event_handler(v, -1, a, Now(), QX_EV_SETVALUE, 0, 0, 7);
        EXPECT_EQ(call_event_handler(v, -1, a, Now(), QX_EV_GETVALUE, 0, 0, reinterpret_cast<intptr_t>(&out)), 0);
        EXPECT_EQ(out, 7);
    });
}

// The list asks for 352 and the item for 128; with 300 and 100 their handlers answer 22 instead of
// taking the value.
TEST_F(TileListLoad, WrongDataSizeIsRefused) {
    PELUview* v = Open("/mnt/assets/widgets/w.view",
                       "<svg id=\"main\"><svg id=\"list\" type=\"tile-list\" data-size=\"300\"/>"
                       "<svg id=\"item\" type=\"tile-list-item\" data-size=\"100\"/></svg>");
    ASSERT_NE(v, nullptr);
    InLoop([&] {
        EXPECT_EQ(call_event_handler(v, -1, Elem(v, "list"), Now(), QX_EV_SETVALUE, 0, 0, 1), 22);
        EXPECT_EQ(call_event_handler(v, -1, Elem(v, "item"), Now(), QX_EV_SETVALUE, 0, 0, 1), 22);
    });
}

TEST_F(TileListLoad, StoredOrderIsAppliedAtLoadAndClientsShareTheFile) {
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        // The stored order leaves "b" out on purpose: the load puts c and a first and appends the
        // unlisted b after them.
        std::vector<tQxTileOrderEntry> stored = {{"c", kQxTileItem, false}, {"a", kQxTileItem, false}};
        ASSERT_EQ(SaveItemOrder(ctx_, "abc", stored.data(), 2), 0);
        std::string markup =
            "<svg id=\"main\"><svg id=\"abc\" type=\"tile-list\" system-events=\"all\" "
            "data-size=\"352\">" +
            Item("a") + Item("b") + Item("c") + "</svg></svg>";
        PELUview* v = Open("/mnt/assets/widgets/order.view", markup);
        ASSERT_NE(v, nullptr);
        int32_t list = Elem(v, "abc");
        TileListData* d = TileList_Data(v, list);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Entries(v, list, d->first), (std::vector<std::string>{"c", "a", "b"}));
        EXPECT_EQ(TileListWidget_SaveOrderToCsv(v, list, "own,data", 8), 8);
        char buffer[16] = {};
        // One byte is held back from the zeroed buffer, so the text stays terminated for the
        // string comparison.
        EXPECT_EQ(TileListWidget_GetOrderFromCsv(v, list, buffer, sizeof buffer - 1), 8);
        EXPECT_STREQ(buffer, "own,data");
    });
}

void NoObserver(PELUview*, int32_t, int32_t, int32_t, int32_t, int32_t*) {}

TEST_F(TileListLoad, InterfaceFindsEntriesAndSkipsThoseBeingRemoved) {
    std::string markup =
        "<svg id=\"main\"><svg id=\"list\" type=\"tile-list\" system-events=\"all\" data-size=\"352\">" +
        Item("a", "tile-list-item", "<g><rect id=\"inside-a\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/></g>") +
        Item("b") + Item("c") + "</svg><svg id=\"other\" type=\"tile-list\" system-events=\"all\" data-size=\"352\">" +
        Item("oh", "tile-list-header", "<rect id=\"inside-oh\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>") +
        "</svg><rect id=\"loose\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/></svg>";
    PELUview* v = Open("/mnt/assets/widgets/api.view", markup);
    ASSERT_NE(v, nullptr);
    int32_t list = Elem(v, "list"), other = Elem(v, "other");
    EXPECT_EQ(TileListWidget_GetNumberOfItems(v, list), 3);
    EXPECT_EQ(TileListWidget_FindItemByIndex(v, list, 1), Elem(v, "b"));
    // Positions run from 0 to 2 here, and one past the end gives 0, not the list's own element.
    EXPECT_EQ(TileListWidget_FindItemByIndex(v, list, 3), 0);

    int32_t l = 0, item = 0, position = 0;
    EXPECT_EQ(TileListWidget_FindItemAndLists(v, &l, &item, &position, Elem(v, "inside-a")), 0);
    EXPECT_EQ(l, list);
    EXPECT_EQ(item, Elem(v, "a"));
    EXPECT_EQ(position, 0);
    // An element outside any list is no error: the call returns 0 but overwrites the results left
    // by the lookup before, with INT32_MIN as the position.
    EXPECT_EQ(TileListWidget_FindItemAndLists(v, &l, &item, &position, Elem(v, "loose")), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(position, INT32_MIN);
    // "inside-oh" belongs to the other list, so asking this one finds nothing; in its own list the
    // header holds index 0.
    EXPECT_EQ(TileListWidget_GetTileIndexForWidget(v, list, Elem(v, "inside-oh")), INT32_MIN);
    EXPECT_EQ(TileListWidget_GetTileIndexForWidget(v, other, Elem(v, "inside-oh")), 0);

    // the first entry fades out: the interface no longer counts it
    TileList_ItemData(v, Elem(v, "a"))->flags |= 0x400;
    int32_t first_position = -1;
    // The entry is still linked, but positions are counted without it: b moves from 1 to 0 and c
    // from 2 to 1.
    EXPECT_EQ(TileListWidget_GetFirstItem(v, list, &first_position), Elem(v, "b"));
    EXPECT_EQ(first_position, 0);
    EXPECT_EQ(TileListWidget_FindItemById(v, list, "a", &position), 0);
    EXPECT_EQ(TileListWidget_FindItemById(v, list, "c", &position), Elem(v, "c"));
    EXPECT_EQ(position, 1);
    EXPECT_EQ(TileListWidget_GetNextItem(v, list, Elem(v, "b")), Elem(v, "c"));
    // The last entry links to the list itself, yet the interface reports 0 for the end.
    EXPECT_EQ(TileListWidget_GetNextItem(v, list, Elem(v, "c")), 0);

    // handles in, handles out
    PELUelementHandle h = TileList_FindItemByIndex(v, create_temporary_xml_elem_handle(v, list), 0);
    ASSERT_NE(h, 0u);
    // Index 0 gives b, so the handle version skips the flagged entry too.
    EXPECT_EQ(static_cast<int32_t>(get_xml_elem_handle_offset(v, h)), Elem(v, "b"));
    EXPECT_EQ(TileList_GetNumberOfItems(nullptr, h), 0);

    // a null view is refused, a null observer clears
    EXPECT_EQ(TileListWidget_FindItemAndLists(nullptr, &l, &item, &position, list), 1);
    EXPECT_EQ(TileListWidget_SetOverscrollObserver(nullptr, list, NoObserver), 1);
    EXPECT_EQ(TileListWidget_SetOverscrollObserver(v, list, NoObserver), 0);
    EXPECT_NE(TileList_Data(v, list)->overscroll_observer, nullptr);
    EXPECT_EQ(TileListWidget_SetOverscrollObserver(v, list, nullptr), 0);
    EXPECT_EQ(TileList_Data(v, list)->overscroll_observer, nullptr);
    // An item element is not a list, so the observer is refused with 22, unlike the 1 for a null
    // view.
    EXPECT_EQ(TileListWidget_SetTopPositionObserver(v, Elem(v, "a"), NoObserver), 22);
}

}  // namespace
