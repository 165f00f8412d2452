#pragma once
// Calls the attribute code makes into modules of the markup engine, the text
// layout, the element search and the fonts that are not in the tree yet. Each
// has the smallest body that keeps the attribute code working; the module that
// owns the call replaces it when it lands.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// The reporting path of the markup parser and the value parsers: keeps the
// first nonzero code as the document's error and reports the message with its
// subject (text[0, length), or none for a negative length) and element name.
void report_parse_error(PELUview* view, uint32_t element_name_id, int32_t code, const char* message,
                        const char* text, int32_t length);
// The next child of `element` after `previous` (the first child for 0) when it
// is a tspan, else 0; `record` (may be NULL) gets its record pointer.
PELUelementHandle find_tspan_elem(PELUview* view, PELUelementHandle element, PELUelementHandle previous,
                                  uint8_t** record);
// Cuts text to at most capacity - 1 bytes without splitting a UTF-8 sequence and
// zero-fills what was cut: 0 unchanged, 84 cut, 22 a broken lead byte.
int32_t truncate_utf8(PELUview* view, char* text, uint32_t* length, uint32_t capacity, uint32_t element_name_id);
// Decodes an element's text buffer in place; the new length, or -1.
int32_t parse_xml_text(PELUview* view, PELUelementHandle element, uint32_t attribute, char* output,
                       uint32_t output_size, const char* text, uint32_t length);
// Matches the document's styles against one element and applies them.
int32_t is_matching_style(PELUview* view, PELUelementOffset element);
// A media query list: 31 when it holds, 32 when not.
int32_t evaluate_media_query(PELUview* view, uint32_t element_name_id, const char* text, uint32_t length);
// Sets the number of cached rows of a textArea's line cache.
int32_t resize_textarea_cache(PELUview* view, PELUelementHandle element, int32_t rows);
// Lays a textArea's cached lines out again.
int32_t init_textarea_line_cache(PELUview* view, PELUelementHandle element);
// Marks the element's rendering surface for redrawing.
void invalidate_svgml_rendering_surface(PELUview* view, PELUelementHandle element);
// A font handle for the family at a pixel size, 0 when the family is unknown.
uint32_t get_font(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags);
