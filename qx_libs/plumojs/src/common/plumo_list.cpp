/*
 * Links, walks and unlinks nodes that the caller owns, purely by rewriting next pointers. Append,
 * sorted insert and remove treat the list record as the node before the first, so a change at the
 * front needs no case of its own. The reading functions start from a node instead, and null stands
 * for an empty list. No tail or length is stored, so append and count walk the whole chain.
 */
#include "qx_libs/plumojs/src/common/plumo_list.h"

// The list record starts with the first-node pointer, so it walks as a node.
static tPlumoListNode* prv_head(tPlumoList* list) { return reinterpret_cast<tPlumoListNode*>(list); }

void plumo_list_prepend(tPlumoList* list, tPlumoListNode* node) {
    if (list == nullptr || node == nullptr) {
        return;
    }
    if (list->first != nullptr) {
        node->next = list->first;
    }
    list->first = node;
}

void plumo_list_append(tPlumoList* list, tPlumoListNode* node) {
    if (list == nullptr || node == nullptr) {
        return;
    }
    tPlumoListNode* last = prv_head(list);
    while (last->next != nullptr) {
        last = last->next;
    }
    // The node's own next pointer is not touched, so it must be null for the node to become the
    // last.
    last->next = node;
}

void plumo_list_insert_sorted(tPlumoList* list, tPlumoListNode* node, tPlumoListCompare compare, bool flag) {
    if (list == nullptr || node == nullptr || compare == nullptr) {
        return;
    }
    tPlumoListNode* prev = prv_head(list);
    while (prev->next != nullptr) {
        int c = compare(prev->next, node);
        // With the flag clear and a compare of existing minus added, adding 3 to 1, 3, 5 passes
        // the equal 3 and stops before 5.
        if (flag ? c < 0 : c > 0) {
            break;
        }
        prev = prev->next;
    }
    node->next = prev->next;
    prev->next = node;
}

void plumo_list_remove(tPlumoList* list, tPlumoListNode* node) {
    if (list == nullptr || node == nullptr || list->first == nullptr) {
        return;
    }
    for (tPlumoListNode* prev = prv_head(list); prev->next != nullptr; prev = prev->next) {
        if (prev->next == node) {
            prev->next = node->next;
            break;
        }
    }
    node->next = nullptr;
}

unsigned plumo_list_count(const tPlumoListNode* first) {
    unsigned n = 0;
    for (; first != nullptr; first = first->next) {
        ++n;
    }
    return n;
}

tPlumoListNode* plumo_list_next(const tPlumoListNode* node) { return node != nullptr ? node->next : nullptr; }

tPlumoListNode* plumo_list_nth(tPlumoListNode* first, unsigned n) {
    // Counting starts at 0; in a list of two nodes, n = 2 runs off the end and gives null.
    while (first != nullptr && n-- > 0) {
        first = first->next;
    }
    return first;
}

tPlumoListNode* plumo_list_find(tPlumoListNode* first, tPlumoListPredicate predicate, void* data) {
    if (predicate == nullptr) {
        return nullptr;
    }
    for (; first != nullptr; first = first->next) {
        if (predicate(first, data)) {
            return first;
        }
    }
    return nullptr;
}

void plumo_list_foreach(tPlumoListNode* first, tPlumoListPredicate visitor, void* data) {
    if (visitor == nullptr) {
        return;
    }
    while (first != nullptr) {
        tPlumoListNode* next = first->next;
        if (!visitor(first, data)) {
            return;
        }
        first = next;
    }
}
