#pragma once
// Calls the attribute code makes into modules of the markup engine, the text
// layout and the fonts that are not in the tree yet. Each
// has the smallest body that keeps the attribute code working; the module that
// owns the call replaces it when it lands.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml.h"

// Sets the number of cached rows of a textArea's line cache.
int32_t resize_textarea_cache(PELUview* view, PELUelementHandle element, int32_t rows);
// Lays a textArea's cached lines out again.
int32_t init_textarea_line_cache(PELUview* view, PELUelementHandle element);
// A font handle for the family at a pixel size, 0 when the family is unknown.
uint32_t get_font(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags);
