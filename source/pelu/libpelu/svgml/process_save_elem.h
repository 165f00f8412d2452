#pragma once
// Completing an element at the end of its start tag: top-level rules, symbol,
// mask and filter references, per-instance widget data, animation and `set`
// checks, `link` imports, and keeping or deleting the element.
#include <cstdint>

#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_media.h"

constexpr uint32_t PELU_KIND_USEMASK = 0x742C;
constexpr uint32_t PELU_KIND_USEFILTER = 0x42B;
constexpr uint32_t PELU_KIND_MASK = 0x87413;
constexpr uint32_t PELU_KIND_FILTER = 0x8040B;
// Animation records: the target attribute's descriptor and its field offset in
// the parent.
constexpr uint32_t PELU_ANIM_TARGET = 64;
constexpr uint32_t PELU_ANIM_FIELD = 20;

int32_t process_save_elem(PELUparser* parser);
// Finds the element a reference ("#id" or "file#id") names.
int32_t find_svgml_symbol(PELUview* view, uint32_t kind, const char* name, PELUview** out_view,
                          PELUelementHandle* out_handle);
int32_t add_use_elem(PELUview* view, PELUelementHandle element, const char* name, int32_t apply,
                     uint32_t referenced_kind, uint32_t new_kind);
int32_t use_svgml_symbol(PELUview* view, PELUelementHandle element, PELUview* other, PELUelementHandle referenced,
                         int32_t apply);
// `canvas`, `mask`, `svg`, `symbol`, `use` and the mask instance.
bool is_svgml_viewport_kind(uint32_t kind);
// Removes an element with everything behind it in the document.
int32_t delete_svgml_elem_to_end(PELUview* view, PELUelementHandle handle);
