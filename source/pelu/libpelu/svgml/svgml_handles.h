#pragma once
// Element handles: generation-checked references into one table of slots per
// glue context that the element buffer keeps up to date on every edit.
// Temporary handles live until the runtime purges them (or their stack frame
// closes), persistent ones until deleted or until their document goes away.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

struct svgmlbuffer;

struct PELUhandleSlot {
    PELUview* owner;     // NULL on the free list and for stack markers
    svgmlbuffer* block;  // block holding the element, NULL when none
    uint32_t offset;     // 0x80000000 when the handle names nothing
    uint16_t generation;
    uint16_t flags;
    uint16_t next;
    uint16_t previous;  // the list number for the first slot of a list
    uint32_t unused;
};
static_assert(sizeof(PELUhandleSlot) == 32, "handle slot layout");

constexpr uint32_t PELU_PINNED_MAX = 5;

// The handle context: this header, then (count + 4) slots.
struct PELUhandleTable {
    PELUglueContext* glue;
    uint64_t document_counter;
    uint8_t** pinned[PELU_PINNED_MAX];
    uint32_t pinned_count;
    uint32_t slot_count;  // count + 4
};
static_assert(sizeof(PELUhandleTable) == 64, "handle context header layout");

inline PELUhandleSlot* pelu_handle_slots(PELUhandleTable* table) {
    return reinterpret_cast<PELUhandleSlot*>(table + 1);
}

constexpr uint16_t PELU_HANDLE_LOCKED = 1u << 0;  // a temporary stack marker
constexpr uint16_t PELU_HANDLE_TEMPORARY = 1u << 1;
constexpr uint16_t PELU_HANDLE_PERSISTENT = 1u << 2;
constexpr uint32_t PELU_LIST_FREE = 1;
constexpr uint32_t PELU_LIST_TEMPORARY = 2;
constexpr uint32_t PELU_LIST_PERSISTENT = 3;
constexpr uint32_t PELU_HANDLE_RESERVED = 4;
constexpr uint32_t PELU_HANDLE_STACK_NONE = 0x80000000u;
constexpr uint32_t PELU_MEM_HANDLES = 4;

int32_t create_handle_context(PELUview* view);
void delete_handle_context(PELUhandleTable* table);
uint64_t get_svgml_handle(PELUview* view);
PELUview* find_svgml_by_handle(PELUglueContext* ctx, uint64_t document_id);

PELUelementHandle create_xml_elem_handle_to_list(PELUview* view, PELUelementOffset offset, uint32_t list);
PELUelementHandle create_temporary_xml_elem_handle(PELUview* view, PELUelementOffset offset);
PELUelementHandle create_persistent_xml_elem_handle(PELUview* view, PELUelementOffset offset);
PELUelementHandle duplicate_xml_elem_handle(PELUview* view, PELUelementHandle handle);
PELUelementOffset get_xml_elem_handle_offset(PELUview* view, PELUelementHandle handle);
// Record pointer of a handle (NULL without a block); the offset is written first.
uint8_t* get_xml_elem_handle_pointer(PELUview* view, PELUelementHandle handle, PELUelementOffset* offset);
PELUview* get_xml_elem_handle_svgml(PELUview* view, PELUelementHandle handle);
PELUelementHandle get_xml_elem_parent_handle(PELUview* view, PELUelementHandle handle);
int32_t is_top_level_xml_elem(PELUview* view, PELUelementHandle handle);
uint32_t get_xml_elem_handle_kind(PELUview* view, PELUelementHandle handle);
// First child of an element, or with 0 the document's first top-level element.
PELUelementHandle get_first_child_xml_elem(PELUview* view, PELUelementHandle handle);
// Advances an iterator in place: mode 1 enters children, any other mode skips
// the subtree; 0 (and the iterator released) when the walk ends.
PELUelementHandle get_next_xml_elem(PELUview* view, uint32_t mode, PELUelementHandle scope, PELUelementHandle iterator);
PELUelementHandle promote_to_persistent_xml_elem_handle(PELUview* view, PELUelementHandle handle);
int32_t delete_xml_elem_handle(PELUview* view, PELUelementHandle handle);
uint32_t create_temporary_handle_stack(PELUglueContext* ctx);
int32_t delete_temporary_handle_stack(PELUglueContext* ctx, uint32_t marker);
int32_t purge_temporary_xml_elem_handles(PELUglueContext* ctx);
// Edit fix-up of one list: handles of the view in [from, to) move by delta
// (removed ones become empty); with delta 0 only their blocks are found again.
void update_xml_elem_handles(PELUview* view, uint32_t list, PELUelementOffset from, PELUelementOffset to,
                             int32_t delta);
// Handles of the view naming exactly `from` are moved to `to`.
void move_xml_elem_handles(PELUview* view, PELUelementOffset from, PELUelementOffset to);
// Every handle of the view becomes empty (its element space is gone).
void empty_svgml_handles(PELUview* view);
void delete_svgml_handles(PELUview* view);
// Pinned pointers lying in [from, from + length) are moved by `delta` bytes.
void shift_svgml_pinned_pointers(PELUview* view, const uint8_t* from, uint32_t length, ptrdiff_t delta);
