#pragma once
// Shaping of the layout's paragraphs: a HarfBuzz font on an empty face whose font
// functions answer from the host glyph metrics, so that every code point is its
// own glyph. HarfBuzz gives the script runs, direction by script, default
// ignorables and fallback positioning (kerning and marks).
#include <cstdint>

#include "source/pelu/libpelu/text/text_layout.h"

// A shaping run holds at most this many characters.
constexpr int32_t PELU_SHAPE_RUN_MAX = 65;

// Installs the shape callback and the shaping font in the glue's shaper record.
int32_t install_text_shaper_for(PELUglueContext* glue);
int32_t remove_text_shaper_for(PELUglueContext* glue);
// The same for the application whose host record is given.
int32_t install_text_shaper(tQxGuiVimoCtx* host);
int32_t remove_text_shaper(tQxGuiVimoCtx* host);

int32_t shape_text_run(PELUshaperContext* shaper, PELUfontContext* fonts, uint32_t font, const uint32_t* text,
                       int32_t count, uint32_t style_flags, PELUglyphArray* glyphs, uint32_t* direction,
                       const PELUtextOrder* order, const int16_t* byte_positions);
