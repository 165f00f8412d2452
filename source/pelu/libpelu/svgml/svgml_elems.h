#pragma once
// Element kinds, their record layouts and the attribute schema: the 44 kind rows,
// the seven shared attribute groups, the 107-row attribute name table, the packed
// attribute descriptor, style bits, the defaults of a new record and the schema
// hash that ties compiled images to these layouts.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// A packed attribute descriptor: id (bits 0-7), value type (8-12), group (13-15),
// byte offset in the record (16-24), style bit (25-30), resolved (31).
typedef uint32_t PELUattributeHandle;

constexpr uint32_t PELU_ATTR_RESOLVED = 0x80000000u;
constexpr uint32_t pelu_attr_id(PELUattributeHandle d) { return d & 0xFF; }
constexpr uint32_t pelu_attr_type(PELUattributeHandle d) { return (d >> 8) & 0x1F; }
constexpr uint32_t pelu_attr_group(PELUattributeHandle d) { return (d >> 13) & 0x7; }
constexpr uint32_t pelu_attr_offset(PELUattributeHandle d) { return (d >> 16) & 0x1FF; }
constexpr uint32_t pelu_attr_style_bit(PELUattributeHandle d) { return (d >> 25) & 0x3F; }
constexpr uint32_t PELU_ATTR_OWN_GROUP = 7;

// Value types of attributes; 0 means no stored value.
enum ePeluValueType : uint8_t {
    kpelu_type_none = 0,
    kpelu_type_enum = 1,
    kpelu_type_short = 2,
    kpelu_type_int = 3,
    kpelu_type_event = 4,
    kpelu_type_color = 5,
    kpelu_type_fixed = 6,
    kpelu_type_length = 7,
    kpelu_type_name = 8,
    kpelu_type_text = 9,
    kpelu_type_duration = 10,
    kpelu_type_eventset = 11,
    kpelu_type_keycode = 12,
    kpelu_type_translate = 13,
    kpelu_type_rotate = 14,
    kpelu_type_scale = 15,
    kpelu_type_transform = 16,
    kpelu_type_easing = 17,
    kpelu_type_shortfixed = 18,
    kpelu_type_trigger = 19,
    kpelu_type_type = 20,
    kpelu_type_path = 21,
    kpelu_type_bitmask = 22,
};

// Attribute ids: the row of the attribute table plus one.
enum ePeluAttributeId : uint8_t {
    kpelu_attr_actuate = 1,
    kpelu_attr_apply_style = 2,
    kpelu_attr_arc_width = 3,
    kpelu_attr_attributeName = 4,
    kpelu_attr_attributeType = 5,
    kpelu_attr_baseline = 6,
    kpelu_attr_begin = 7,
    kpelu_attr_blur_angle = 8,
    kpelu_attr_blur_radius = 9,
    kpelu_attr_blur_step = 10,
    kpelu_attr_brightness = 11,
    kpelu_attr_by = 12,
    kpelu_attr_cached_rows = 13,
    kpelu_attr_class = 14,
    kpelu_attr_code = 15,
    kpelu_attr_cursor = 16,
    kpelu_attr_cx = 17,
    kpelu_attr_cy = 18,
    kpelu_attr_d = 19,
    kpelu_attr_d_length = 20,
    kpelu_attr_data_binding = 21,
    kpelu_attr_data_size = 22,
    kpelu_attr_display = 23,
    kpelu_attr_display_align = 24,
    kpelu_attr_dur = 25,
    kpelu_attr_easing = 26,
    kpelu_attr_end = 27,
    kpelu_attr_fill = 28,
    kpelu_attr_fill_opacity = 29,
    kpelu_attr_filter = 30,
    kpelu_attr_final = 31,
    kpelu_attr_focusable = 32,
    kpelu_attr_font_family = 33,
    kpelu_attr_font_size = 34,
    kpelu_attr_font_step_size = 35,
    kpelu_attr_font_weight = 36,
    kpelu_attr_from = 37,
    kpelu_attr_gradient_color1 = 38,
    kpelu_attr_gradient_color2 = 39,
    kpelu_attr_gradient_color3 = 40,
    kpelu_attr_gradient_color4 = 41,
    kpelu_attr_gradient_opacity1 = 42,
    kpelu_attr_gradient_opacity2 = 43,
    kpelu_attr_gradient_opacity3 = 44,
    kpelu_attr_gradient_opacity4 = 45,
    kpelu_attr_gradient_type = 46,
    kpelu_attr_gradient_x1 = 47,
    kpelu_attr_gradient_x2 = 48,
    kpelu_attr_gradient_y1 = 49,
    kpelu_attr_gradient_y2 = 50,
    kpelu_attr_height = 51,
    kpelu_attr_href = 52,
    kpelu_attr_id = 53,
    kpelu_attr_key = 54,
    kpelu_attr_layer = 55,
    kpelu_attr_letter_spacing = 56,
    kpelu_attr_line_increment = 57,
    kpelu_attr_load = 58,
    kpelu_attr_mask = 59,
    kpelu_attr_max_tspans = 60,
    kpelu_attr_media = 61,
    kpelu_attr_min_font_size = 62,
    kpelu_attr_mode = 63,
    kpelu_attr_ns = 64,
    kpelu_attr_opacity = 65,
    kpelu_attr_overflow = 66,
    kpelu_attr_pointer_events = 67,
    kpelu_attr_r = 68,
    kpelu_attr_rel = 69,
    kpelu_attr_rendering_hint = 70,
    kpelu_attr_repeatCount = 71,
    kpelu_attr_repeatDur = 72,
    kpelu_attr_rows = 73,
    kpelu_attr_rx = 74,
    kpelu_attr_ry = 75,
    kpelu_attr_script_events = 76,
    kpelu_attr_selector = 77,
    kpelu_attr_shortcut = 78,
    kpelu_attr_start_angle = 79,
    kpelu_attr_stroke_linecap = 80,
    kpelu_attr_stroke_width = 81,
    kpelu_attr_sweep_angle = 82,
    kpelu_attr_system_events = 83,
    kpelu_attr_target = 84,
    kpelu_attr_text_anchor = 85,
    kpelu_attr_text_buffer = 86,
    kpelu_attr_text_decoration = 87,
    kpelu_attr_text_length = 88,
    kpelu_attr_text_overflow = 89,
    kpelu_attr_text_transform = 90,
    kpelu_attr_to = 91,
    kpelu_attr_transform = 92,
    kpelu_attr_type = 93,
    kpelu_attr_value = 94,
    kpelu_attr_viewport_fill = 95,
    kpelu_attr_viewport_orientation = 96,
    kpelu_attr_visibility = 97,
    kpelu_attr_width = 98,
    kpelu_attr_writing_mode = 99,
    kpelu_attr_x = 100,
    kpelu_attr_x1 = 101,
    kpelu_attr_x2 = 102,
    kpelu_attr_xmlns = 103,
    kpelu_attr_xmlns_xlink = 104,
    kpelu_attr_y = 105,
    kpelu_attr_y1 = 106,
    kpelu_attr_y2 = 107,
    kpelu_attr_set_text_252 = 252,
    kpelu_attr_set_text_253 = 253,
    kpelu_attr_value_synonym = 255,
};
constexpr uint32_t PELU_ATTRIBUTE_COUNT = 107;

// Kind value bits (bits 0-19 of a record's kind word; bits 0-5 the kind index).
constexpr uint32_t PELU_KIND_INDEX_MASK = 0x3F;
constexpr uint32_t PELU_KIND_VALUE_MASK = 0xFFFFF;
constexpr uint32_t PELU_KIND_ANIMATION_GROUP = 0x100;
constexpr uint32_t PELU_KIND_EASING = 0x200;
constexpr uint32_t PELU_KIND_CORE = 0x400;
constexpr uint32_t PELU_KIND_ANIMATION = 0x800;
constexpr uint32_t PELU_KIND_INTERACTION = 0x1000;
constexpr uint32_t PELU_KIND_PRESENTATION = 0x2000;
constexpr uint32_t PELU_KIND_TEXT = 0x4000;
constexpr uint32_t PELU_KIND_TEXT_BOX = 0x8000;
constexpr uint32_t PELU_KIND_GRADIENT = 0x10000;
constexpr uint32_t PELU_KIND_CONTENT = 0x20000;  // may be copied with insert_xml_elem
constexpr uint32_t PELU_KIND_SPACING = 0x40000;
constexpr uint32_t PELU_KIND_NOT_DRAWN = 0x80000;
constexpr uint32_t PELU_KIND_COUNT = 44;
constexpr uint32_t PELU_KIND_UNKNOWN_SIZE = 20;  // record size of an index outside 1-44

// Kind values the document model names.
constexpr uint32_t PELU_KIND_STYLE = 0x80018;
constexpr uint32_t PELU_KIND_SVG = 0x27419;
constexpr uint32_t PELU_KIND_SYMBOL = 0x8741A;
constexpr uint32_t PELU_KIND_USE = 0x2741F;

// Record flags in bits 20-31 of the kind word.
constexpr uint32_t PELU_ELEM_PARSED = 1u << 24;
constexpr uint32_t PELU_ELEM_CLOSED = 1u << 26;  // the subtree size is final

// One shared attribute group; a kind has it when its kind value holds the mask.
struct PELUattributeGroup {
    const PELUattributeHandle* attributes;
    const uint16_t* private_fields;
    uint8_t count;
    uint8_t private_count;
    uint32_t kind_mask;
};
constexpr uint32_t PELU_GROUP_COUNT = 7;

// One element kind row.
struct PELUelementClass {
    const char* tag;  // NULL for the internal kinds
    const PELUattributeHandle* own;
    const uint16_t* private_fields;
    uint32_t kind;
    uint16_t size;
    uint8_t own_count;
    uint8_t private_count;
    uint8_t style_bytes[8];  // record offsets of the style bytes, ended by 0
};
static_assert(sizeof(PELUelementClass) == 40, "element class row layout");

struct PELUattributeRow {
    const char* name;
    PELUattributeHandle descriptor;
};
static_assert(sizeof(PELUattributeRow) == 16, "attribute row layout");

// Kind value of a tag name, 0x80000000 when unknown.
uint32_t get_svgml_kind_by_name(const char* name, size_t length);
// Tag name of a kind value; NULL for the internal kinds 41-44 and outside 1-44.
const char* get_svgml_kind_name(uint32_t kind);
// Record size of a kind value; 20 for an index outside 1-44.
uint32_t get_svgml_kind_record_size(uint32_t kind);
// The kind row of a kind value's index, NULL outside 1-44.
const PELUelementClass* get_svgml_kind_class(uint32_t kind);
// Shared group 0-6, NULL outside.
const PELUattributeGroup* get_svgml_attribute_group(uint32_t group);
// Id and type of an attribute name, 0 when unknown.
PELUattributeHandle find_xml_attribute_by_name(const char* name, size_t length);
// Name of the attribute table row 0-106, NULL outside.
const char* get_xml_attribute_name(uint32_t row);
// The table row (with the resolved descriptor of a shared-group attribute).
const PELUattributeRow* get_xml_attribute_row(uint32_t row);
// Resolved descriptor of a kind's style bit, 0 when the kind has no such bit.
// `record` (may be NULL) lets kind 37 with a keycode target use its keycode list.
PELUattributeHandle get_xml_elem_style_bit_attribute(uint32_t kind, uint32_t bit, const uint8_t* record);

// Writes the defaults of a new record (kind, parent and own size kept).
int32_t reset_xml_elem(PELUview* view, PELUelementHandle handle);
// Sets the descriptor's style bit in the record.
int32_t set_xml_elem_attribute_style_bit(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor);
// Sets every attribute whose style bit is set back to undefined.
int32_t reset_styled_xml_elem_attributes(PELUview* view, PELUelementHandle handle);
uint32_t get_svgml_schema_hash();
