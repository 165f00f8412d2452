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
