#pragma once
// The runtime's view of element records: range checks, the header fields, the
// interaction, presentation and core fields it reads, document-order walks
// that skip defs, mask and symbol subtrees, and the view list.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Kind indexes of the element kinds the runtime treats specially.
constexpr uint32_t PELU_KIND_INDEX_A = 1;
constexpr uint32_t PELU_KIND_INDEX_CANVAS = 7;
constexpr uint32_t PELU_KIND_INDEX_DEFS = 9;
constexpr uint32_t PELU_KIND_INDEX_KEYMAP = 16;
constexpr uint32_t PELU_KIND_INDEX_MASK_ELEM = 19;
constexpr uint32_t PELU_KIND_INDEX_SVG = 25;
constexpr uint32_t PELU_KIND_INDEX_SYMBOL = 26;
constexpr uint32_t PELU_KIND_INDEX_USE = 31;

bool pelu_elem_valid(PELUview* view, int32_t element);
// The record, null outside the view's elements (no report).
uint8_t* pelu_elem(PELUview* view, int32_t element);
uint32_t pelu_elem_kind_word(PELUview* view, int32_t element);
uint32_t pelu_elem_kind_index(PELUview* view, int32_t element);
int32_t pelu_elem_parent(PELUview* view, int32_t element);  // undefined at the top
uint32_t pelu_elem_subtree(PELUview* view, int32_t element);
uint32_t pelu_elem_own(PELUview* view, int32_t element);
// The widget type value (0 none).
uint16_t pelu_elem_type(PELUview* view, int32_t element);
// The id name id and text ("" when none).
uint16_t pelu_elem_id_name(PELUview* view, int32_t element);
const char* pelu_elem_id_text(PELUview* view, int32_t element);
// A byte, u16 or u32 attribute by attribute id; `missing` when the kind has none.
uint32_t pelu_elem_attr(PELUview* view, int32_t element, uint32_t attribute, uint32_t missing);
bool pelu_elem_has_attr(PELUview* view, int32_t element, uint32_t attribute);
uint8_t* pelu_elem_attr_pointer(PELUview* view, int32_t element, uint32_t attribute);
// The text of an attribute (href); "" when none.
void pelu_elem_attr_text(PELUview* view, int32_t element, uint32_t attribute, char* out, uint32_t size);

// Document order: the next element after `element` (entering its children), or
// after its subtree; PELU_REF_UNDEFINED at the end of the view.
int32_t pelu_elem_next(PELUview* view, int32_t element);
int32_t pelu_elem_skip(PELUview* view, int32_t element);
bool pelu_elem_skipped_kind(PELUview* view, int32_t element);  // defs, mask, symbol
// True when b lies inside a's subtree (a excluded).
bool pelu_elem_contains(PELUview* view, int32_t a, int32_t b);
