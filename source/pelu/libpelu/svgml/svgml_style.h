#pragma once
// Style rules of documents: the apply-style state and style selectors.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Sets the element's apply-style state from "at-parse", "at-use" or "at-load";
// other values report "Invalid value" and give 22.
int32_t set_apply_style(PELUview* view, PELUelementHandle handle, const char* text, size_t length);
// Compiles a style element's selector text into its record.
int32_t parse_and_set_style_selector(PELUview* view, PELUelementHandle handle, const char* text, size_t length);
// Whether the style's compiled selector matches the element of `view` (the
// style may belong to another document).
bool is_svgml_style_selector_matching(PELUview* style_view, const uint8_t* style, PELUview* view,
                                      PELUelementOffset element);

// Style record fields.
constexpr uint32_t kPeluStyleSelectorText = 14;
constexpr uint32_t kPeluStyleSelectorBytes = 16;
constexpr uint32_t kPeluStyleStringBytes = 18;
constexpr uint32_t kPeluStyleSpecificity = 20;
constexpr uint32_t kPeluStyleDeclarations = 22;
constexpr uint32_t kPeluStylePrevious = 24;
constexpr uint32_t kPeluStyleWords = 28;
// A style record grows by this much slack at a time.
constexpr uint32_t kPeluStyleSlack = 124;
// A declaration key with this bit holds the string-area offset of its name.
constexpr uint32_t kPeluStyleNameKey = 0x80000000u;

// Adds a declaration (its name and its value text, parsed when applied).
int32_t add_style_declaration(PELUview* view, PELUelementHandle handle, const char* name, size_t name_length,
                              const char* value, size_t value_length);
// The index-th declaration added (0 first): its name and value texts.
int32_t get_style_declaration(const uint8_t* style, uint32_t index, const char** name, const char** value);
// Makes room for `extra` more bytes in a style record (the declaration table
// moves to the new end), or with extra 0 shrinks it to its exact size.
int32_t resize_style_elem(PELUview* view, PELUelementOffset style, uint32_t extra);
// Shrinks a completed style to its exact size and links it as the document's
// last style; 22 for a style without a usable selector, which is not kept.
int32_t finish_style_elem(PELUview* view, PELUelementHandle handle);
// Matches the styles of the document and of the definition files that opened
// it against one element and fills its unset attributes from them.
int32_t is_matching_style(PELUview* view, PELUelementOffset element);
