#pragma once
// The font and shaper records the renderer creates for each application and
// keeps in the glue's font and shaper slots. Their fonts and glyph caches are
// the host font layer's, the shaping the text module's.
#include <cstdint>

#include "source/pelu/libpelu/glue/glue_common.h"

constexpr int32_t PELU_FONT_CONTEXT_SIZE = 64;
constexpr int32_t PELU_SHAPER_CONTEXT_SIZE = 24;

// Allocates, links and stores both records: 0, or 12 when memory runs out.
int32_t create_graphics_text_contexts(PELUglueContext* glue);
// Creates the fonts of the font context and installs the shaper: 0, or the error.
int32_t create_graphics_fonts(PELUglueContext* glue);
// Deletes the fonts, frees both records and clears the slots.
void delete_graphics_text_contexts(PELUglueContext* glue);
