#pragma once
// Interim attribute calls the parser needs from the element attribute module
// (descriptors by name, storing a markup value, the text buffer of text
// elements). Only the common value forms are understood here; this file goes
// away when the attribute module provides these calls.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml_elems.h"

// Resolved descriptor of a named attribute for the element, 0 when it has none.
PELUattributeHandle create_xml_elem_attribute_handle_by_name(PELUview* view, PELUelementHandle handle,
                                                             const char* name, size_t length);
// Parses a markup value and stores it; errors are reported as document errors.
int32_t parse_and_set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                         const char* text, size_t length);
// Sets a text element's content (decoded, character references and inline runs).
int32_t set_text_buffer_attribute(PELUview* view, PELUelementHandle handle, const char* text, size_t length,
                                  uint32_t context_name);
// Makes a text element's buffer hold `capacity` bytes.
int32_t resize_text_elem(PELUview* view, PELUelementHandle handle, uint32_t capacity);

// Text buffer layout of the text kinds.
constexpr uint32_t PELU_TEXT_START = 62;
constexpr uint32_t PELU_TEXT_LENGTH = 64;
constexpr uint32_t PELU_TEXT_FLAGS = 67;
constexpr uint32_t PELU_TEXT_CAPACITY = 90;
constexpr uint32_t PELU_TEXT_MAX_TSPANS = 92;
// Buffer offset of a text kind's content, 0 for other kinds.
uint32_t get_text_buffer_offset(uint32_t kind);
