#pragma once
// Element search and access: relative id paths, records by offset, and id texts.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Traversal flags of find_relative_svgml_elem.
constexpr uint32_t PELU_FIND_SIBLINGS = 1u << 0;
constexpr uint32_t PELU_FIND_NAMED_CHILDREN = 1u << 1;
constexpr uint32_t PELU_FIND_FOLLOWING = 1u << 3;

// The element a relative id path names in [start, end), 0x80000000 when none.
PELUelementOffset find_relative_svgml_elem(PELUview* view, PELUelementOffset start, PELUelementOffset end,
                                           uint32_t flags, uint32_t kind, const char* path);
// The record at offset (of the kind, when given); NULL reported with 22.
uint8_t* get_svgml_elem(PELUview* view, PELUelementOffset offset, uint32_t kind);
// The element's id text (see the special offsets in the source).
const char* get_svgelem_id(PELUview* view, PELUelementOffset offset);
