/*
 * Drives the singly linked plumo list through sorted insertion, appending, prepending, removal,
 * lookup and walking. The nodes are embedded in tItem, so the tests own the items: they live on
 * the stack, except where a visitor deletes heap items during the walk. Where order matters, items
 * are numbered as they are declared and those numbers are read back through prv_orders.
 */
#include "qx_libs/plumojs/src/common/plumo_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// node has to stay the first member: the casts from tPlumoListNode* back to tItem* rely on both
// having the same address.
struct tItem {
    tPlumoListNode node;
    int key;
    int order;
};

std::vector<int> prv_orders(tPlumoList* list) {
    std::vector<int> out;
    for (tPlumoListNode* n = list->first; n != nullptr; n = n->next) {
        out.push_back(reinterpret_cast<tItem*>(n)->order);
    }
    return out;
}

int prv_by_key(const tPlumoListNode* existing, const tPlumoListNode* added) {
    return reinterpret_cast<const tItem*>(added)->key - reinterpret_cast<const tItem*>(existing)->key;
}
int prv_all_equal(const tPlumoListNode*, const tPlumoListNode*) { return 0; }

TEST(PlumoList, SortedInsertPutsEqualKeysLastAndAllEqualKeepsInsertionOrder) {
    tItem items[5] = {{{nullptr}, 3, 0}, {{nullptr}, 1, 1}, {{nullptr}, 3, 2}, {{nullptr}, 2, 3}, {{nullptr}, 0, 4}};
    tPlumoList list = {nullptr};
    for (tItem& it : items) {
        plumo_list_insert_sorted(&list, &it.node, prv_by_key, true);
    }
    // The keys 3, 1, 3, 2, 0 sort to 0, 1, 2, 3, 3; the later 3 (order 2) lands behind the earlier
    // one (order 0).
    EXPECT_EQ((std::vector<int>{4, 1, 3, 0, 2}), prv_orders(&list));

    tItem same[3] = {{{nullptr}, 5, 0}, {{nullptr}, 1, 1}, {{nullptr}, 9, 2}};
    tPlumoList plain = {nullptr};
    for (tItem& it : same) {
        plumo_list_insert_sorted(&plain, &it.node, prv_all_equal, true);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), prv_orders(&plain));
}

TEST(PlumoList, RemovingANodeNotInTheListKeepsTheListAndClearsItsNext) {
    tItem a = {{nullptr}, 0, 0}, b = {{nullptr}, 0, 1}, stray = {{nullptr}, 0, 9}, other = {{nullptr}, 0, 8};
    tPlumoList list = {nullptr};
    plumo_list_append(&list, &a.node);
    plumo_list_append(&list, &b.node);
    // A non-null next is planted so that the null check below shows remove clearing it even for a
    // node it did not find.
    stray.node.next = &other.node;
    plumo_list_remove(&list, &stray.node);
    EXPECT_EQ((std::vector<int>{0, 1}), prv_orders(&list));
    EXPECT_EQ(nullptr, stray.node.next);
    plumo_list_remove(&list, &a.node);
    EXPECT_EQ((std::vector<int>{1}), prv_orders(&list));
    EXPECT_EQ(nullptr, a.node.next);
}

TEST(PlumoList, NthCountAndFindWalkFromTheGivenNode) {
    tItem items[3] = {{{nullptr}, 0, 0}, {{nullptr}, 7, 1}, {{nullptr}, 0, 2}};
    tPlumoList list = {nullptr};
    for (tItem& it : items) {
        plumo_list_append(&list, &it.node);
    }
    EXPECT_EQ(3u, plumo_list_count(list.first));
    EXPECT_EQ(&items[0].node, plumo_list_nth(list.first, 0));
    // Positions count from 0, so 3 is one past the last of three nodes.
    EXPECT_EQ(nullptr, plumo_list_nth(list.first, 3));
    auto is_seven = [](tPlumoListNode* n, void*) { return reinterpret_cast<tItem*>(n)->key == 7; };
    EXPECT_EQ(&items[1].node, plumo_list_find(list.first, is_seven, nullptr));
    EXPECT_EQ(nullptr, plumo_list_find(list.first, nullptr, nullptr));
}

TEST(PlumoList, VisitorMayFreeItsNodeAndStopsTheWalkWithFalse) {
    tPlumoList list = {nullptr};
    for (int i = 0; i < 4; ++i) {
        tItem* it = new tItem{{nullptr}, i, i};
        plumo_list_append(&list, &it->node);
    }
    int visited = 0;
    auto free_it = [](tPlumoListNode* n, void* data) {
        ++*static_cast<int*>(data);
        // Poison before freeing: a walk that reads next afterwards would crash under ASan.
        n->next = reinterpret_cast<tPlumoListNode*>(0x1);
        delete reinterpret_cast<tItem*>(n);
        return true;
    };
    plumo_list_foreach(list.first, free_it, &visited);
    EXPECT_EQ(4, visited);

    tItem a = {{nullptr}, 0, 0}, b = {{nullptr}, 0, 1};
    tPlumoList two = {nullptr};
    plumo_list_prepend(&two, &b.node);
    plumo_list_prepend(&two, &a.node);
    int seen = 0;
    // The first call raises the counter to 1, and 1 < 1 is false, so the walk ends before b.
    plumo_list_foreach(
        two.first, [](tPlumoListNode*, void* d) { return ++*static_cast<int*>(d) < 1; }, &seen);
    EXPECT_EQ(1, seen);
}

}  // namespace
