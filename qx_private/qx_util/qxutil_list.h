#pragma once
// The intrusive circular doubly linked list that records chain themselves on:
// the node sits at the start of each element, so the list never allocates.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Embedded at the start of every element. Both links null means unlinked.
struct tQxutilListNode {
    tQxutilListNode* next;
    tQxutilListNode* prev;
};

// Sorted inserts compare the 32-bit key word that follows an element's node:
// (key of the new node, key of a listed node); the new node goes before the first
// listed node for which this is false.
typedef bool (*tQxutilListCompareFn)(uint32_t new_key, uint32_t listed_key);

// The head. links.next is the first node and links.prev the last, or the head's
// own links when the list is empty; the last node's next and the first node's
// prev point back at &links.
struct tQxutilList {
    tQxutilListNode links;
    tQxutilListCompareFn compare;  // optional, used only by Qxutil_List_InsertSorted
};

// Status values: 0 done, kqx_invalid_param bad argument (nothing changed),
// kqx_nothing_there empty list or end of a walk, kqx_no_registered_queue broken head.
eQxStatus Qxutil_List_Init(tQxutilList* head, tQxutilListCompareFn compare);
eQxStatus Qxutil_List_NodeInit(tQxutilListNode* node);
eQxStatus Qxutil_List_GetFirst(const tQxutilList* head, tQxutilListNode** out);
eQxStatus Qxutil_List_GetLast(const tQxutilList* head, tQxutilListNode** out);
// *node steps to its neighbour; null and kqx_nothing_there past either end.
eQxStatus Qxutil_List_GetNext(const tQxutilList* head, tQxutilListNode** node);
eQxStatus Qxutil_List_GetPrev(const tQxutilList* head, tQxutilListNode** node);
// Every insert refuses a node that is still linked anywhere.
eQxStatus Qxutil_List_InsertTail(tQxutilList* head, tQxutilListNode* node);
eQxStatus Qxutil_List_InsertHead(tQxutilList* head, tQxutilListNode* node);
eQxStatus Qxutil_List_InsertSorted(tQxutilList* head, tQxutilListNode* node);
eQxStatus Qxutil_List_Remove(tQxutilListNode* node);
eQxStatus Qxutil_List_MoveToHead(tQxutilList* head, tQxutilListNode* node);
// True when the list holds no node.
bool Qxutil_List_IsEmpty(const tQxutilList* head);
