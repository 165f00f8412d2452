/*
 * Exercises a circular, doubly linked list whose nodes are embedded in the caller's items. The
 * fixture prepares an empty head and five unlinked items whose keys equal their array positions,
 * so the expected vectors read as item numbers. Tests link, move and remove nodes, then walk the
 * list forward and often backward, because a broken prev link would not show in a forward walk.
 * Null links mark a node as unlinked, and the refusal cases depend on that.
 */
#include "qx_private/qx_util/qxutil_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct tItem {
    // Has to stay the first member: the walks cast a node pointer straight to the item that holds
    // it.
    tQxutilListNode node;
    uint32_t key;
};

// True means the new node goes further along, past the listed one. With >= an equal key also
// passes, so duplicates would keep their insertion order.
bool prv_ascending(uint32_t new_key, uint32_t listed_key) { return new_key >= listed_key; }
bool prv_always(uint32_t, uint32_t) { return true; }

std::vector<uint32_t> prv_keys(const tQxutilList* head) {
    std::vector<uint32_t> keys;
    tQxutilListNode* node = nullptr;
    // The same variable is input and output: GetNext reads the current node from it and stores the
    // following one. Any status other than ok ends the loop, so an empty list gives an empty
    // vector.
    for (eQxStatus s = Qxutil_List_GetFirst(head, &node); s == kqx_ok; s = Qxutil_List_GetNext(head, &node)) {
        keys.push_back(reinterpret_cast<tItem*>(node)->key);
    }
    return keys;
}

std::vector<uint32_t> prv_keys_backward(const tQxutilList* head) {
    std::vector<uint32_t> keys;
    tQxutilListNode* node = nullptr;
    // Mirrors the forward walk through the prev links, starting at the tail.
    for (eQxStatus s = Qxutil_List_GetLast(head, &node); s == kqx_ok; s = Qxutil_List_GetPrev(head, &node)) {
        keys.push_back(reinterpret_cast<tItem*>(node)->key);
    }
    return keys;
}

class List : public ::testing::Test {
protected:
    void SetUp() override {
        // No order callback is set here, which is enough for head and tail inserts. The sorted
        // tests initialise the still empty head again with one.
        ASSERT_EQ(Qxutil_List_Init(&head_, nullptr), kqx_ok);
        for (uint32_t i = 0; i < 5; i++) {
            // The items start with indeterminate links, and an insert refuses a node that looks
            // linked, so each node must be cleared before its first use.
            Qxutil_List_NodeInit(&items_[i].node);
            items_[i].key = i;
        }
    }
    tQxutilList head_;
    tItem items_[5];
};

}  // namespace

TEST_F(List, EmptyListWalksNothing) {
    // Starts at a real node so that the null checks show the output was cleared and not merely
    // left alone.
    tQxutilListNode* node = &items_[0].node;
    EXPECT_EQ(Qxutil_List_GetFirst(&head_, &node), kqx_nothing_there);
    EXPECT_EQ(node, nullptr);
    node = &items_[0].node;
    EXPECT_EQ(Qxutil_List_GetLast(&head_, &node), kqx_nothing_there);
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(Qxutil_List_IsEmpty(&head_));
}

TEST_F(List, HeadAndTailInsertsKeepBothDirections) {
    ASSERT_EQ(Qxutil_List_InsertTail(&head_, &items_[1].node), kqx_ok);
    ASSERT_EQ(Qxutil_List_InsertTail(&head_, &items_[2].node), kqx_ok);
    ASSERT_EQ(Qxutil_List_InsertHead(&head_, &items_[0].node), kqx_ok);
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(prv_keys_backward(&head_), (std::vector<uint32_t>{2, 1, 0}));
    // Circular: the ends point back at the head.
    EXPECT_EQ(items_[2].node.next, &head_.links);
    EXPECT_EQ(items_[0].node.prev, &head_.links);
}

// Remove sets both links to null, and this is how the second remove of the same node can be told
// apart and refused. Taking out the middle node and then both ends covers each position.
TEST_F(List, RemoveUnlinksAndRefusesUnlinked) {
    for (int i = 0; i < 3; i++) {
        Qxutil_List_InsertTail(&head_, &items_[i].node);
    }
    ASSERT_EQ(Qxutil_List_Remove(&items_[1].node), kqx_ok);
    EXPECT_EQ(items_[1].node.next, nullptr);
    EXPECT_EQ(items_[1].node.prev, nullptr);
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(Qxutil_List_Remove(&items_[1].node), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_Remove(nullptr), kqx_invalid_param);
    ASSERT_EQ(Qxutil_List_Remove(&items_[0].node), kqx_ok);
    ASSERT_EQ(Qxutil_List_Remove(&items_[2].node), kqx_ok);
    EXPECT_TRUE(Qxutil_List_IsEmpty(&head_));
}

// Linking a node twice would overwrite its links while its neighbours in the first list still
// point at it. The refusal therefore has to come before either list is touched.
TEST_F(List, InsertOfLinkedNodeChangesNeitherList) {
    tQxutilList other;
    Qxutil_List_Init(&other, nullptr);
    Qxutil_List_InsertTail(&head_, &items_[0].node);
    Qxutil_List_InsertTail(&head_, &items_[1].node);
    EXPECT_EQ(Qxutil_List_InsertTail(&other, &items_[1].node), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_InsertHead(&other, &items_[1].node), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_InsertSorted(&other, &items_[1].node), kqx_invalid_param);
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(Qxutil_List_IsEmpty(&other));
}

TEST_F(List, BadArgumentsAndBrokenHead) {
    EXPECT_EQ(Qxutil_List_Init(nullptr, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_NodeInit(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_GetFirst(&head_, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_GetNext(&head_, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxutil_List_InsertTail(nullptr, &items_[0].node), kqx_invalid_param);
    // A head with null links was never initialised, since an empty one points at itself. A tail
    // insert reports this with its own status, not as a bad parameter.
    tQxutilList broken{{nullptr, nullptr}, nullptr};
    EXPECT_EQ(Qxutil_List_InsertTail(&broken, &items_[0].node), kqx_no_registered_queue);
    EXPECT_EQ(Qxutil_List_MoveToHead(&broken, &items_[0].node), kqx_invalid_param);
    // The refused insert has to leave the node unlinked, so that it can still go into a proper
    // list.
    EXPECT_EQ(items_[0].node.next, nullptr);
}

TEST_F(List, SortedInsertPlacesBeforeFirstFalse) {
    Qxutil_List_Init(&head_, prv_ascending);
    // Traced: 3 goes in alone, 1 stops before 3, 4 passes both and is appended, 0 stops before 1,
    // and 2 passes 0 and 1 and stops before 3.
    const uint32_t keys[] = {3, 1, 4, 0, 2};
    for (uint32_t k : keys) {
        ASSERT_EQ(Qxutil_List_InsertSorted(&head_, &items_[k].node), kqx_ok);
    }
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(prv_keys_backward(&head_), (std::vector<uint32_t>{4, 3, 2, 1, 0}));
}

TEST_F(List, SortedInsertEdgeCases) {
    Qxutil_List_Init(&head_, prv_always);
    // With an empty list there is no node to compare against, and the new node becomes both first
    // and last.
    ASSERT_EQ(Qxutil_List_InsertSorted(&head_, &items_[3].node), kqx_ok);
    tQxutilListNode* first = nullptr;
    tQxutilListNode* last = nullptr;
    Qxutil_List_GetFirst(&head_, &first);
    Qxutil_List_GetLast(&head_, &last);
    EXPECT_EQ(first, &items_[3].node);
    EXPECT_EQ(last, &items_[3].node);
    // A callback that is true for every node appends.
    Qxutil_List_InsertSorted(&head_, &items_[0].node);
    Qxutil_List_InsertSorted(&head_, &items_[1].node);
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{3, 0, 1}));
}

TEST_F(List, MoveToHead) {
    for (int i = 0; i < 4; i++) {
        Qxutil_List_InsertTail(&head_, &items_[i].node);
    }
    // Item 0 is already first, so moving it must succeed and leave its next link as it was.
    tQxutilListNode* before_next = items_[0].node.next;
    EXPECT_EQ(Qxutil_List_MoveToHead(&head_, &items_[0].node), kqx_ok);
    EXPECT_EQ(items_[0].node.next, before_next);
    ASSERT_EQ(Qxutil_List_MoveToHead(&head_, &items_[3].node), kqx_ok);  // the last node
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{3, 0, 1, 2}));
    EXPECT_EQ(prv_keys_backward(&head_), (std::vector<uint32_t>{2, 1, 0, 3}));
    // Takes a node from the middle: 3,0,1,2 becomes 1,3,0,2. Together with the moves above, the
    // first, last and inner positions are covered.
    ASSERT_EQ(Qxutil_List_MoveToHead(&head_, &items_[1].node), kqx_ok);
    EXPECT_EQ(prv_keys(&head_), (std::vector<uint32_t>{1, 3, 0, 2}));
    EXPECT_EQ(Qxutil_List_MoveToHead(&head_, &items_[4].node), kqx_invalid_param);  // not linked
}
