#pragma once
// Argument and property conversion: every native function and setter describes
// the values it expects with descriptors and hands its arguments to
// plumo_args_parse, which checks and converts each one into its native field.
// Also the colour parser of CSS-style colour texts.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

enum ePlumoArgType : int32_t {
    kqx_plumo_arg_uint8 = 0,
    kqx_plumo_arg_uint16 = 1,
    kqx_plumo_arg_uint32 = 2,
    kqx_plumo_arg_uint64 = 3,
    kqx_plumo_arg_int8 = 4,
    kqx_plumo_arg_int16 = 5,
    kqx_plumo_arg_int32 = 6,
    kqx_plumo_arg_int64 = 7,
    kqx_plumo_arg_double = 8,
    kqx_plumo_arg_boolean = 9,
    kqx_plumo_arg_string_buffer = 10,
    kqx_plumo_arg_string_alloc = 11,
    kqx_plumo_arg_enum = 12,
    kqx_plumo_arg_color = 13,
    kqx_plumo_arg_display = 14,
    kqx_plumo_arg_font_weight = 15,
    kqx_plumo_arg_text_decoration = 16,
    kqx_plumo_arg_visibility = 17,
    kqx_plumo_arg_unit_fraction = 18,
    kqx_plumo_arg_int16_or_unset = 19,
    kqx_plumo_arg_clamped_0_32 = 20,
    kqx_plumo_arg_any = 21,
    kqx_plumo_arg_function = 22,
    kqx_plumo_arg_string = 23,
    kqx_plumo_arg_kind_count = 24,
};

struct tPlumoArgDesc {
    void* destination;
    int32_t kind;
    uint8_t optional;
    uint64_t extra;  // kind 10: capacity in bytes; kind 12: the text table
};

// One row of a kind-12 text table; the table ends with a null text whose value
// is the default.
struct tPlumoEnumRow {
    const char* text;
    uint8_t value;
};

constexpr uint32_t kPlumoColorInherit = 0xC0000000u;
constexpr uint32_t kPlumoColorUnset = 0x80000000u;

// Undefined on success, else a TypeError value. Property mode (setters) counts
// only with exactly one descriptor.
tQxJsValue plumo_args_parse(uint32_t argc, const tQxJsValue* args, const tPlumoArgDesc* descs, uint32_t count,
                            bool property_mode);
// A colour text to 0xAARRGGBB.
bool plumo_color_parse(const char* text, uint32_t* colour);
// A number (its low 32 bits) or a colour text to 0xAARRGGBB.
bool plumo_color_from_value(tQxJsValue value, uint32_t* colour);
// "#RRGGBB" of a 0xAARRGGBB colour.
tQxJsValue plumo_color_to_string(uint32_t colour);
