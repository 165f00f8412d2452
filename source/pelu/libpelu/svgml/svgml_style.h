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
