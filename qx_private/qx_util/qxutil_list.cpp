/*
 * Keeps elements in a ring of embedded nodes, with the head's own links closing the circle, so
 * inserting or removing at an end needs no special case. A node starts unlinked through
 * Qxutil_List_NodeInit, enters by one of the inserts and returns to the unlinked state in
 * Qxutil_List_Remove. The inserts rely on that null-link state to refuse a node already in use.
 * Nothing here locks or allocates, so the caller provides both the element's storage and any
 * serialisation.
 */
#include "qx_private/qx_util/qxutil_list.h"

#include <cstring>

static tQxutilListNode* prv_head_node(const tQxutilList* head) { return const_cast<tQxutilListNode*>(&head->links); }

static bool prv_is_unlinked(const tQxutilListNode* node) { return node->next == nullptr && node->prev == nullptr; }

// Reads the four bytes right behind the node, so an element given to the sorted insert must have
// its key there. The memcpy avoids reading through a pointer of the wrong type.
static uint32_t prv_key(const tQxutilListNode* node) {
    uint32_t key;
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(node) + sizeof(tQxutilListNode), sizeof key);
    return key;
}

// Both neighbours arrive as values, so overwriting the head's links midway does no harm. In an
// empty list both are the head, which ends up pointing at the node in both directions.
static void prv_link_between(tQxutilListNode* node, tQxutilListNode* before, tQxutilListNode* after) {
    node->prev = before;
    node->next = after;
    before->next = node;
    after->prev = node;
}

eQxStatus Qxutil_List_Init(tQxutilList* head, tQxutilListCompareFn compare) {
    if (head == nullptr) {
        return kqx_invalid_param;
    }
    head->links.next = &head->links;
    head->links.prev = &head->links;
    head->compare = compare;
    return kqx_ok;
}

// Needed before a node's first insert: leftover bytes in its links would make it look linked and
// be refused.
eQxStatus Qxutil_List_NodeInit(tQxutilListNode* node) {
    if (node == nullptr) {
        return kqx_invalid_param;
    }
    node->next = nullptr;
    node->prev = nullptr;
    return kqx_ok;
}

// A null head or one still zeroed also counts as empty, which lets the getters answer without
// following a null link.
bool Qxutil_List_IsEmpty(const tQxutilList* head) {
    return head == nullptr || head->links.next == nullptr || head->links.next == prv_head_node(head);
}

eQxStatus Qxutil_List_GetFirst(const tQxutilList* head, tQxutilListNode** out) {
    if (head == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    if (Qxutil_List_IsEmpty(head)) {
        *out = nullptr;
        return kqx_nothing_there;
    }
    *out = head->links.next;
    return kqx_ok;
}

eQxStatus Qxutil_List_GetLast(const tQxutilList* head, tQxutilListNode** out) {
    if (head == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    if (Qxutil_List_IsEmpty(head) || head->links.prev == nullptr) {
        *out = nullptr;
        return kqx_nothing_there;
    }
    *out = head->links.prev;
    return kqx_ok;
}

// To remove elements during a walk, step on before removing the current one: removal nulls its
// links, and stepping from it would end the walk.
eQxStatus Qxutil_List_GetNext(const tQxutilList* head, tQxutilListNode** node) {
    if (head == nullptr || node == nullptr) {
        return kqx_invalid_param;
    }
    if (*node == nullptr || (*node)->next == nullptr || (*node)->next == prv_head_node(head)) {
        *node = nullptr;
        return kqx_nothing_there;
    }
    *node = (*node)->next;
    return kqx_ok;
}

eQxStatus Qxutil_List_GetPrev(const tQxutilList* head, tQxutilListNode** node) {
    if (head == nullptr || node == nullptr) {
        return kqx_invalid_param;
    }
    if (*node == nullptr || (*node)->prev == nullptr || (*node)->prev == prv_head_node(head)) {
        *node = nullptr;
        return kqx_nothing_there;
    }
    *node = (*node)->prev;
    return kqx_ok;
}

eQxStatus Qxutil_List_InsertTail(tQxutilList* head, tQxutilListNode* node) {
    if (head == nullptr || node == nullptr || !prv_is_unlinked(node)) {
        return kqx_invalid_param;
    }
    if (head->links.prev == nullptr || head->links.next == nullptr) {
        return kqx_no_registered_queue;  // a head that was never initialised
    }
    prv_link_between(node, head->links.prev, &head->links);
    return kqx_ok;
}

eQxStatus Qxutil_List_InsertHead(tQxutilList* head, tQxutilListNode* node) {
    if (head == nullptr || node == nullptr || !prv_is_unlinked(node) || head->links.next == nullptr ||
        head->links.prev == nullptr) {
        return kqx_invalid_param;
    }
    prv_link_between(node, &head->links, head->links.next);
    return kqx_ok;
}

// The key is read even without a compare callback. With a callback that tests new > listed,
// inserting 20 into 10, 20, 30 passes 10 and stops at the listed 20, so the new node lands ahead
// of its equal; testing >= would place it behind.
eQxStatus Qxutil_List_InsertSorted(tQxutilList* head, tQxutilListNode* node) {
    if (head == nullptr || node == nullptr || !prv_is_unlinked(node) || head->links.next == nullptr ||
        head->links.prev == nullptr) {
        return kqx_invalid_param;
    }
    tQxutilListNode* end = &head->links;
    uint32_t key = prv_key(node);
    for (tQxutilListNode* at = head->links.next; at != end; at = at->next) {
        // Without a compare callback the list keeps insertion order.
        if (head->compare != nullptr && !head->compare(key, prv_key(at))) {
            prv_link_between(node, at->prev, at);
            return kqx_ok;
        }
    }
    prv_link_between(node, end->prev, end);
    return kqx_ok;
}

// Needs no head, because the neighbour at either end is the head's own links. A second removal
// finds null links and is refused.
eQxStatus Qxutil_List_Remove(tQxutilListNode* node) {
    if (node == nullptr || node->next == nullptr || node->prev == nullptr) {
        return kqx_invalid_param;
    }
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
    return kqx_ok;
}

eQxStatus Qxutil_List_MoveToHead(tQxutilList* head, tQxutilListNode* node) {
    if (head == nullptr || node == nullptr || head->links.next == nullptr || head->links.prev == nullptr ||
        node->next == nullptr || node->prev == nullptr) {
        return kqx_invalid_param;
    }
    if (head->links.next == node) {
        return kqx_ok;
    }
    // Unlink first, so that the head's next link read for the relinking is already the one without
    // this node.
    node->prev->next = node->next;
    node->next->prev = node->prev;
    prv_link_between(node, &head->links, head->links.next);
    return kqx_ok;
}
