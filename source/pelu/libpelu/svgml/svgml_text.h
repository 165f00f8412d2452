#pragma once
// Text properties of the document's elements: font settings inherited through
// the tree, the measuring of text and textArc elements, the measuring of
// textArea elements (with a full bidirectional layout when asked), and the line
// cache a textArea keeps inside its record.
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/text/text_measure.h"

// Style flags of get_svgml_text_style_flags.
constexpr uint16_t PELU_TEXT_STYLE_BOLD = 0x01;
constexpr uint16_t PELU_TEXT_STYLE_LIGHT = 0x02;
constexpr uint16_t PELU_TEXT_STYLE_UNDERLINE = 0x08;
constexpr uint16_t PELU_TEXT_STYLE_RTL = 0x10;
constexpr uint16_t PELU_TEXT_STYLE_UPPER = 0x20;
constexpr uint16_t PELU_TEXT_STYLE_LOWER = 0x40;
constexpr uint16_t PELU_TEXT_STYLE_CAPITALIZE = 0x80;
// The size when nothing up the tree sets one, and the weight "regular".
constexpr int16_t PELU_DEFAULT_FONT_SIZE = 32;
constexpr int32_t PELU_FONT_WEIGHT_REGULAR = 76;

const char* get_svgml_font_family(PELUview* view, PELUelementOffset element);
int32_t get_svgml_font_size(PELUview* view, PELUelementOffset element);
int32_t get_svgml_min_font_size(PELUview* view, PELUelementOffset element);
int32_t get_svgml_font_step_size(PELUview* view, PELUelementOffset element);
int32_t get_svgml_line_increment(PELUview* view, PELUelementOffset element);
int32_t get_svgml_font_weight(PELUview* view, PELUelementOffset element);
uint16_t get_svgml_text_style_flags(PELUview* view, PELUelementOffset element);
int32_t get_svgml_letter_spacing(PELUview* view, PELUelementOffset element);

int32_t calculate_text_height(PELUview* view, PELUelementOffset element, const char* family, int32_t size,
                              uint32_t style, uint32_t reference_height, int32_t* height);
int32_t calculate_text_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                               int32_t* line_height, int32_t* font_size, int32_t* shown_length);
int32_t calculate_textarea_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                                   int32_t* shown_count, uint32_t max_height_in, uint32_t max_lines_in);
int32_t resize_textarea_cache(PELUview* view, PELUelementHandle element, int32_t rows);
PELUtextLineCache* get_textarea_line_cache(uint8_t* record);
// Forgets a textArea's cached lines and layout after its text or style changed.
int32_t init_textarea_line_cache(PELUview* view, PELUelementHandle element);
int32_t refresh_svgml_text_elems(PELUview* view);
// Lets go of every textArea layout of the document (before it is deleted).
int32_t release_svgml_text_layouts(PELUview* view);
// The record size of a textArea whose buffer holds capacity bytes, with rows cached.
uint32_t textarea_record_size(uint32_t capacity, int32_t rows);
// Where a textarea's line cache starts: the 4-byte aligned end of its buffer.
uint32_t textarea_line_cache_offset(uint32_t capacity);
