#pragma once
// Text content: collecting the characters of text elements while a document is
// parsed, and decoding text (character references to UTF-8, UTF-8 checks, and
// inline tspan tags that split a text element's content into runs).
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml_elems.h"

struct PELUparser;

// The parser's action for content characters.
void add_text_elem(PELUparser* parser, char c);
// Decodes text into output (element 0, size 1-0x7FFF) or into the element's own
// text buffer (attribute = its text-buffer descriptor, output NULL, size 0).
// The output length, or -1 on a bad argument.
int32_t parse_xml_text(PELUview* view, PELUelementHandle element, uint32_t attribute, char* output, uint32_t size,
                       const char* text, uint32_t length);
int32_t parse_svgml_string(PELUview* view, char* output, int32_t size, const char* text, int32_t length);
// The child after `previous` (the first child for 0) when it is a tspan, else 0.
PELUelementHandle find_tspan_elem(PELUview* view, PELUelementHandle element, PELUelementHandle previous,
                                  uint8_t** record);
bool match_name(const char* candidate, const char* text, size_t length);
void trim_white_space(const char** text, size_t* length);
// Cuts text to at most capacity - 1 bytes without splitting a UTF-8 sequence.
int32_t truncate_utf8(PELUview* view, char* text, uint32_t* length, uint32_t capacity, uint32_t element_name);
const char* get_entity_name(uint32_t code_point);
// Code point of a named reference, 0 when unknown.
uint32_t get_entity_code_point(const char* name, size_t length);
// UTF-8 sequence length of a lead byte (1 for ASCII and stray continuation bytes).
uint32_t get_utf8_sequence_length(uint8_t lead);

constexpr uint32_t PELU_KIND_TSPAN = 0xC742A;

// Text buffer layout of the text kinds.
constexpr uint32_t PELU_TEXT_START = 62;
constexpr uint32_t PELU_TEXT_LENGTH = 64;
constexpr uint32_t PELU_TEXT_FLAGS = 67;
constexpr uint32_t PELU_TEXT_LENGTH_LIMIT = 70;  // text-length
constexpr uint32_t PELU_TEXT_CAPACITY = 90;
constexpr uint32_t PELU_TEXT_MAX_TSPANS = 92;
// Buffer offset of a text kind's content, 0 for other kinds.
uint32_t get_text_buffer_offset(uint32_t kind);
