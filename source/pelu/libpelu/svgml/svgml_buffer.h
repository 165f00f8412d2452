#pragma once
// The element buffer: a document's element records in document order, each
// followed by the records of its subtree, kept in a chain of fixed-capacity
// blocks and addressed by element offsets. Every structural edit (insert,
// remove, resize, copy, move, compaction) fixes up the stored parent offsets,
// subtree sizes, handles and pinned pointers while bytes move.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// One block of element bytes (48 bytes; the record with memory class 11, its
// data with class 4).
struct svgmlbuffer {
    svgmlbuffer* next;      // block holding the following offsets
    svgmlbuffer* previous;  // block holding the preceding offsets
    uint32_t flags;         // PELU_BLOCK_OWNS_DATA
    uint32_t planned;       // used size after the move being planned
    uint32_t start;         // element offset of the first byte
    uint32_t used;
    uint32_t allocated;
    uint8_t* data;
};
static_assert(sizeof(svgmlbuffer) == 48, "block record layout");

constexpr uint32_t PELU_BLOCK_OWNS_DATA = 1u << 0;
constexpr uint32_t PELU_BLOCK_BYTES = 20000;  // block capacities are multiples of this
constexpr uint32_t PELU_RECORD_MAX_BYTES = 20000;
constexpr int32_t PELU_MEM_BLOCK = 11;
constexpr int32_t PELU_MEM_BLOCK_DATA = 4;

// Pointer to the byte at offset, NULL (reported) when no block holds it.
uint8_t* get_svgml_buffer_pointer(PELUview* view, PELUelementOffset offset);
// Offset of a pointer into element data, 0x80000000 when no block holds it.
PELUelementOffset get_svgml_buffer_offset(PELUview* view, const void* pointer);
// 1 when offset lies strictly inside the ancestor's subtree.
int32_t svgelem_contains(PELUview* view, PELUelementOffset ancestor, PELUelementOffset offset);
// A new unlinked block with its capacity rounded up to 20000 (0: no data).
svgmlbuffer* create_svgml_buffer(PELUview* view, uint32_t size);
// First block of the chain, NULL when the document has none.
svgmlbuffer* get_svgml_first_buffer(PELUview* view);
// Block holding offset, searched from `from` (or the view's cursor); NULL when
// none holds it. Does not report.
svgmlbuffer* find_svgml_buffer(PELUview* view, svgmlbuffer* from, PELUelementOffset offset);

// A new element record of `kind` at offset with its defaults; its temporary handle or 0.
PELUelementHandle alloc_xml_elem_to_svgml_buffer(PELUview* view, PELUelementOffset offset, PELUelementHandle parent,
                                                 uint32_t kind);
// The same at the end of the space, marked complete.
PELUelementHandle append_xml_elem_to_svgml_buffer(PELUview* view, PELUelementHandle parent, uint32_t kind);
// Opens `count` bytes at offset; with a source the opened room is laid out for
// the source's records (none split across blocks).
int32_t insert_svgml_block(PELUview* view, PELUelementOffset offset, PELUelementOffset parent, uint32_t count,
                           PELUview* source, PELUelementOffset source_offset);
// Deletes `count` bytes at offset.
int32_t remove_svgml_block(PELUview* view, PELUelementOffset offset, PELUelementOffset parent, uint32_t count);
// Changes one record's own size, keeping its subtree.
int32_t resize_xml_elem_in_svgml_buffer(PELUview* view, PELUelementHandle handle, uint32_t size);
// Removes the element with its subtree and deletes the handle.
int32_t remove_xml_elem_from_svgml_buffer(PELUview* view, PELUelementHandle handle);
// Copies a run of whole records from a source document (or this one) to target.
int32_t copy_elems_to_svgml_buffer(PELUview* view, PELUelementOffset target, PELUelementOffset parent, PELUview* source,
                                   PELUelementOffset source_offset, uint32_t count);
// Inserts a copy of a source element's subtree; the copy's temporary handle or 0.
PELUelementHandle insert_xml_elem(PELUview* view, PELUelementOffset target, PELUelementHandle parent, const char* id,
                                  PELUview* source, PELUelementHandle element);
PELUelementHandle insert_xml_elem_after(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                        const char* id, PELUview* source, PELUelementHandle element);
PELUelementHandle insert_xml_elem_before(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                         const char* id, PELUview* source, PELUelementHandle element);
int32_t delete_xml_elem(PELUview* view, PELUelementHandle handle);
PELUelementHandle move_xml_elem_before(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                       PELUelementHandle element);
PELUelementHandle move_xml_elem_after(PELUview* view, PELUelementHandle reference, PELUelementHandle parent,
                                      PELUelementHandle element);
// Contiguous mode only: sets the single block's capacity.
int32_t realloc_svgml_buffer(PELUview* view, uint32_t size);
int32_t compact_svgml_buffer(PELUview* view);
int32_t clear_svgml_buffer(PELUview* view);
// Fills an empty document with one top-level subtree of another.
int32_t copy_svgml_to_new_svgml_buffer(PELUview* view, PELUview* source, PELUelementOffset source_offset);

// Edit fix-up: the end, the first-style offset, the parents and style links of
// the records from `first` on, the closed ancestors from `parent` and the handles.
int32_t update_svgml_offsets(PELUview* view, PELUelementOffset changed, PELUelementOffset first,
                             PELUelementOffset parent, int32_t delta);

// Caller variables holding raw record pointers that must follow moved bytes.
int32_t pin_svgml_pointer(PELUview* view, uint8_t** variable);
int32_t unpin_svgml_pointer(PELUview* view, uint8_t** variable);

int32_t print_svgml_memory_usage(PELUview* view);
int32_t get_svgml_memory_usage(PELUview* view, uint32_t* fixed, uint32_t* names, uint32_t* block_records,
                               uint32_t* block_data);
