#pragma once
// Attribute value types: the 22 stored forms of attribute values, their
// special patterns (undefined, inherit, none), their markup text parsers and
// printers, event sets and the eased progress of an easing value.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Parses text[0, length) into destination (of destination_size bytes); reports
// go out with the context name id as element name.
typedef int32_t (*PELUparseValueFn)(PELUview* view, const char* text, size_t length, void* destination,
                                    uint32_t destination_size, uint32_t context);
// Prints a stored value: 0, or 84 when the output is too small (never written
// past output_size).
typedef int32_t (*PELUprintValueFn)(PELUview* view, const void* value, uint32_t unused, char* output,
                                    uint32_t output_size);

enum ePeluValueClass : uint32_t {
    kpelu_value_plain = 0,
    kpelu_value_compound = 2,
    kpelu_value_variable = 3,  // text kept inside the record
};

// One value type row (the row of type t is t - 1).
struct PELUvalueType {
    uint32_t id;  // type x 0x100
    uint32_t zero;
    uint32_t value_class;
    uint32_t size;
    const void* undefined;  // NULL when the type has none
    const void* inherit;
    const void* none;
    const char* error;  // reported when parsing fails
    PELUparseValueFn parse;
    PELUprintValueFn print;
};
static_assert(sizeof(PELUvalueType) == 64, "value type row layout");

constexpr uint32_t PELU_VALUE_TYPE_COUNT = 22;
constexpr int32_t PELU_ERR_UNSUPPORTED = 45;
constexpr int32_t PELU_ERR_TOO_LONG = 84;

// The row of a value type 1-22, NULL otherwise.
const PELUvalueType* get_svgml_value_type(uint32_t type);
// 1 when the stored value equals the pattern (NULL pattern: 0).
int32_t is_svgml_value_pattern(const PELUvalueType* type, const void* value, const void* pattern);

// Splits text at ',' and parses each trimmed entry with the type's parser into
// consecutive entries of destination; "inherit" fills all `maximum` entries with
// the inherit pattern when the type has one.
int32_t parse_array_values(PELUview* view, const PELUvalueType* type, void* destination, uint32_t minimum,
                           uint32_t maximum, uint32_t* count, const char* text, size_t length, uint32_t context);

// Type values: widget type handles (0xFF01-0xFFFE) or document name ids.
int32_t parse_typehandle_value(PELUview* view, const char* text, size_t length, void* destination,
                               uint32_t destination_size, uint32_t context);
uint32_t get_typehandle_by_name(PELUview* view, const char* name);
const char* get_svgml_name_or_type_string(PELUview* view, uint32_t id);

// Event sets: up to five 6-bit codes in ascending order from bit 0.
int32_t EVENTSET_SET(uint32_t* set, uint32_t code);
int32_t eventset_contains(uint32_t set, uint32_t code);
struct PELUeventsetIterator {
    uint32_t rest;
};
void eventset_iterate_begin(PELUeventsetIterator* iterator, uint32_t set);
uint32_t eventset_iterate_next(PELUeventsetIterator* iterator);

// Eased progress (16.16) of now within [begin, begin + duration); easing is four
// 8.8 control values, x1 0x8000 meaning linear.
int32_t get_easing_progress(int64_t now, int64_t begin, int64_t duration, const int16_t easing[4]);
float get_cubic_bezier_progress(float x1, float y1, float x2, float y2, float progress);

// Stored forms the attribute code names.
constexpr uint32_t PELU_LENGTH_INHERIT = 0x40000000u;
constexpr uint32_t PELU_LENGTH_RELATIVE = 1u << 29;
constexpr uint32_t PELU_LENGTH_PERCENT_100 = 0x640000u;
constexpr uint16_t PELU_REPEAT_INDEFINITE = 0x7FFF;
constexpr uint32_t PELU_EVENT_LOAD = 35;
