#pragma once
// Element attributes: descriptors resolved for an element's kind, values stored
// into and read from element records with their side effects (animation kinds,
// text buffers, tspans, re-styling), and the conversion between markup text and
// stored values.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

// The alias "value-synonym": the element's `value` attribute under id 255.
constexpr PELUattributeHandle PELU_ATTR_VALUE_DESCRIPTOR = 0x35E;
constexpr const char* PELU_VALUE_SYNONYM = "value-synonym";
constexpr PELUelementOffset PELU_OFFSET_NONE = 0x80000000u;

// Descriptors.
PELUattributeHandle resolve_xml_attribute_handle(const uint8_t* record, PELUattributeHandle descriptor);
int32_t is_xml_elem_attribute_valid(const uint8_t* record, PELUattributeHandle descriptor);
int32_t is_xml_elem_attribute_valid_for_handle(PELUview* view, PELUelementHandle handle,
                                               PELUattributeHandle descriptor);
PELUattributeHandle create_xml_elem_attribute_handle(PELUview* view, PELUelementHandle handle,
                                                     PELUattributeHandle descriptor);
PELUattributeHandle create_xml_elem_attribute_handle_by_name(PELUview* view, PELUelementHandle handle, const char* name,
                                                             size_t length);
PELUattributeHandle get_elem_attribute_handle(const uint8_t* record, PELUattributeHandle descriptor);
uint32_t get_xml_attribute_id(PELUattributeHandle descriptor);
uint32_t get_datatype_size(PELUattributeHandle descriptor);
const char* xml_elem_attribute_handle_to_string(PELUview* view, PELUelementHandle handle,
                                                PELUattributeHandle descriptor);
int32_t get_xml_elem_attribute_handles(PELUview* view, PELUelementHandle handle, PELUattributeHandle* array,
                                       uint32_t capacity, uint32_t* count);
// Offset of the value in the record (0x80000000 when it does not resolve) and its type.
uint32_t get_xml_elem_attribute_offset(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                       uint32_t* type);
uint32_t get_elem_attribute_offset(const uint8_t* record, PELUattributeHandle descriptor, uint32_t* type);
int32_t attr_is_stored_as_string_in_style(PELUattributeHandle descriptor);

// Values.
// Stores a value of the descriptor's type in the element's record; with no
// data the attribute becomes undefined (the value type's undefined pattern).
int32_t set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                               const void* data, uint32_t length);
int32_t set_xml_elem_attribute_undefined(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor);
int32_t get_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                               const uint8_t** value, uint32_t* length, uint32_t* type);
int32_t is_xml_elem_attribute_undefined(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor);
int32_t parse_attribute_value(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                              void* destination, uint32_t destination_size, const char* text, size_t length);
int32_t parse_and_set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                         const char* text, size_t length);
int32_t print_attribute_value_to_string(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                        const void* value, uint32_t value_length, char* output, uint32_t output_size);
int32_t print_attribute_value(PELUview* view, const PELUvalueType* type, PELUattributeHandle descriptor,
                              const void* value, uint32_t value_length, char* output, uint32_t output_size);
int32_t get_xml_elem_attribute_string(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                      char* output, uint32_t output_size);

// Text buffers of the text kinds.
int32_t set_text_buffer_attribute(PELUview* view, PELUelementHandle handle, const char* text, uint32_t length,
                                  uint32_t context);
int32_t resize_text_elem(PELUview* view, PELUelementHandle handle, uint32_t capacity);
int32_t localize_text_elem(PELUview* view, PELUelementHandle handle);
int32_t check_svgml_font_family(PELUview* view, const char* family, uint32_t context);

// Widget data sizes of an element with a composite widget type.
int32_t calculate_svgml_elem_data_size(PELUview* view, const uint8_t* record, int32_t* class_kind, uint32_t* data_size,
                                       uint32_t* origin_size);
int32_t get_base_and_origin_context_size(PELUview* view, uint32_t type_handle, uint32_t* base_size,
                                         uint32_t* origin_size);
