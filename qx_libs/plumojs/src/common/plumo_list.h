#pragma once
// The runtime's intrusive singly linked list: a node is any record whose first
// field is the next-node pointer; a list is a record whose first field is the
// first node, so the list itself can be walked like a node. Never allocates.

struct tPlumoListNode {
    tPlumoListNode* next;
};

struct tPlumoList {
    tPlumoListNode* first;
};

typedef int (*tPlumoListCompare)(const tPlumoListNode* existing, const tPlumoListNode* added);
typedef bool (*tPlumoListPredicate)(tPlumoListNode* node, void* data);

void plumo_list_prepend(tPlumoList* list, tPlumoListNode* node);
void plumo_list_append(tPlumoList* list, tPlumoListNode* node);
// Before the first node for which compare is negative (flag set) or positive
// (flag clear); equal nodes keep their insertion order.
void plumo_list_insert_sorted(tPlumoList* list, tPlumoListNode* node, tPlumoListCompare compare, bool flag);
// Unlinks the node when present; its next pointer is cleared in any case.
void plumo_list_remove(tPlumoList* list, tPlumoListNode* node);
unsigned plumo_list_count(const tPlumoListNode* first);
tPlumoListNode* plumo_list_next(const tPlumoListNode* node);
tPlumoListNode* plumo_list_nth(tPlumoListNode* first, unsigned n);
tPlumoListNode* plumo_list_find(tPlumoListNode* first, tPlumoListPredicate predicate, void* data);
// Takes each next pointer before the visit, so a visitor may free its node;
// stops when the visitor returns false.
void plumo_list_foreach(tPlumoListNode* first, tPlumoListPredicate visitor, void* data);
