#pragma once
// The text measuring calls the layout geometry makes: inherited font settings,
// measured text sizes and font line metrics. The text modules are not in the
// tree yet: until they land, a text measures only what its record caches and
// no font is found.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Effective font settings of a text element (family NULL when none is set).
const char* get_svgml_font_family(PELUview* view, PELUelementOffset element);
int32_t get_svgml_font_size(PELUview* view, PELUelementOffset element);
uint32_t get_svgml_text_style_flags(PELUview* view, PELUelementOffset element);
// Height of a text box: its height attribute, else its font's line height.
int32_t calculate_text_height(PELUview* view, PELUelementOffset element, const char* family, int32_t size,
                              uint32_t style, uint32_t reference_height, int32_t* height);
// Measured size of a `text` or `textArc`.
int32_t calculate_text_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                               int32_t* line_height, int32_t* font_size, int32_t* shown_length);
// Measured size of a `textArea` within a height limit and a number of lines.
int32_t calculate_textarea_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                                   int32_t* shown_count, uint32_t maximum_height, uint32_t maximum_lines);
// Line metrics of a font; 0 without touching the outputs when no font is found.
int32_t get_font_metrics(PELUglueContext* ctx, const char* family, int32_t size, uint32_t flags,
                         int32_t* line_height, int32_t* ascender, int32_t* descender);
