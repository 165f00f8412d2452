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

// get_next_svgml_elem flags: step over subtrees (bit 0), only elements with an
// id (bit 1), only elements with a widget type (bit 2).
constexpr uint32_t PELU_NEXT_SIBLINGS = 1u << 0;
constexpr uint32_t PELU_NEXT_NAMED = 1u << 1;
constexpr uint32_t PELU_NEXT_TYPED = 1u << 2;
// The element after `current` below `parent` (0x80000000: the document, and
// for current the parent itself); 0x80000000 past the last, 0 on a bad argument.
PELUelementOffset get_next_svgml_elem(PELUview* view, PELUelementOffset parent, PELUelementOffset current,
                                      uint32_t kind, uint32_t flags);
// The definitions document along the opener chain holding "name#id" (any name
// when empty), with the element's offset; NULL when none.
PELUview* find_svgml_definition(PELUview* first, const char* reference, PELUelementOffset* offset);
const char* get_svgelem_class(PELUview* view, PELUelementOffset offset);
// The widget type name of the element's type handle.
const char* get_svgelem_type(PELUview* view, PELUelementOffset offset);
PELUelementOffset get_svgelem_owner(PELUview* view, PELUelementOffset offset);
const char* get_xml_elem_id(PELUview* view, PELUelementHandle handle);
const char* get_xml_elem_class(PELUview* view, PELUelementHandle handle);

// The view list, walked from any of its views: shown views have flag word B
// bit 20, views that cover the whole viewport bit 21.
// The view drawing starts with: the highest shown view covering the viewport,
// else the lowest shown view; NULL when none is shown.
PELUview* get_first_drawn_svgml_view(PELUview* view);
// Shown, and no shown view above it covers the viewport.
bool is_top_svgml_view(PELUview* view);
PELUview* get_topmost_svgml_view(PELUview* view);
// The first shown view below, NULL when the view covers the viewport.
PELUview* get_svgml_view_below(PELUview* view);
