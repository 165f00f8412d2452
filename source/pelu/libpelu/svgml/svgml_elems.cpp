// Element kinds, record layouts and the attribute schema.
#include "source/pelu/libpelu/svgml/svgml_elems.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/pelulib/pelu_hash.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Holds the static schema of element records: for each kind its attributes, byte offsets, style
// bits and record size, with the shared groups that several kinds carry. Name lookups turn tag and
// attribute text into kind words and handles, and the low bits of a kind word then pick its table
// row. Resetting a record fills it with 0x80, clears its style bytes, then lays the group defaults
// and the kind's own defaults over that. Style bits set on a record are turned back into
// descriptors by walking the same lists, so list order and bit numbers must agree. The schema hash
// is fed from these tables.
constexpr PELUattributeHandle prv_attr(uint32_t id, uint32_t type, uint32_t group, uint32_t offset, uint32_t bit) {
    return PELU_ATTR_RESOLVED | (bit << 25) | (offset << 16) | (group << 13) | (type << 8) | id;
}
// A table row of an attribute that belongs to no shared group: id and type only.
constexpr PELUattributeHandle prv_attr_id(uint32_t id, uint32_t type) {
    // The resolved mark, offset and style bit stay zero because they differ from kind to kind: x
    // sits at byte 48 with bit 19 in a rect, but at byte 72 with bit 33 in a text. A handle in
    // this form has to be matched to a kind before it can address a field;
    // set_xml_elem_attribute_style_bit rejects it as it stands.
    return (PELU_ATTR_OWN_GROUP << 13) | (type << 8) | id;
}

// Shared attribute groups, descriptors in list order.
static constexpr PELUattributeHandle k_group_core[] = {
    prv_attr(kpelu_attr_id, kpelu_type_name, 0, 14, 0),
    prv_attr(kpelu_attr_ns, kpelu_type_name, 0, 16, 1),
    prv_attr(kpelu_attr_class, kpelu_type_name, 0, 18, 2),
};
// Bits 3 to 9 here are the same numbers the interaction group uses, so a kind may carry one of the
// two groups but not both. With both, the counting in get_xml_elem_style_bit_attribute would give
// the second group bits 10 to 16 while its descriptors still said 3 to 9.
static constexpr PELUattributeHandle k_group_animation[] = {
    prv_attr(kpelu_attr_attributeName, kpelu_type_none, 1, 64, 3),
    prv_attr(kpelu_attr_begin, kpelu_type_trigger, 1, 40, 4),
    prv_attr(kpelu_attr_dur, kpelu_type_duration, 1, 48, 5),
    prv_attr(kpelu_attr_end, kpelu_type_trigger, 1, 52, 6),
    prv_attr(kpelu_attr_final, kpelu_type_enum, 1, 72, 7),
    prv_attr(kpelu_attr_repeatDur, kpelu_type_duration, 1, 60, 8),
    prv_attr(kpelu_attr_repeatCount, kpelu_type_short, 1, 68, 9),
};
// Offsets listed in addition to the attributes; some repeat an attribute's offset, as 64 does for
// attributeName. In this code they feed just the schema hash, so a field left out of such a list
// could move without the hash taking notice.
static constexpr uint16_t k_group_animation_private[] = {64, 20, 70, 73, 74, 24, 32};
// These fields occupy bytes 20 to 28, which animation records use for their own private fields at
// 20 and 24. Kinds without this group reuse the bytes too: section keeps x at 20 and y at 24.
static constexpr PELUattributeHandle k_group_interaction[] = {
    prv_attr(kpelu_attr_type, kpelu_type_type, 2, 20, 3),
    prv_attr(kpelu_attr_shortcut, kpelu_type_keycode, 2, 22, 4),
    prv_attr(kpelu_attr_focusable, kpelu_type_enum, 2, 24, 5),
    prv_attr(kpelu_attr_pointer_events, kpelu_type_enum, 2, 25, 6),
    prv_attr(kpelu_attr_system_events, kpelu_type_enum, 2, 26, 7),
    prv_attr(kpelu_attr_script_events, kpelu_type_enum, 2, 27, 8),
    prv_attr(kpelu_attr_cursor, kpelu_type_enum, 2, 28, 9),
};
// The list runs in style bit order, 10 to 18, not in offset order. Inserting an attribute here
// shifts the bits of the text, spacing and text box groups and of the own list in each kind that
// has this group, so all their bit numbers would have to move as well.
static constexpr PELUattributeHandle k_group_presentation[] = {
    prv_attr(kpelu_attr_display, kpelu_type_enum, 3, 29, 10),
    prv_attr(kpelu_attr_opacity, kpelu_type_shortfixed, 3, 34, 11),
    prv_attr(kpelu_attr_fill, kpelu_type_color, 3, 40, 12),
    prv_attr(kpelu_attr_fill_opacity, kpelu_type_shortfixed, 3, 36, 13),
    prv_attr(kpelu_attr_layer, kpelu_type_short, 3, 30, 14),
    prv_attr(kpelu_attr_visibility, kpelu_type_enum, 3, 46, 15),
    prv_attr(kpelu_attr_brightness, kpelu_type_shortfixed, 3, 32, 16),
    prv_attr(kpelu_attr_rendering_hint, kpelu_type_bitmask, 3, 38, 17),
    prv_attr(kpelu_attr_mask, kpelu_type_name, 3, 44, 18),
};
// Bytes 47 to 59 mean this just in kinds with the text group. Shapes without it reuse them: a line
// keeps stroke-linecap at 47 and x1 at 48, and a rect keeps its first style byte at 47.
static constexpr PELUattributeHandle k_group_text[] = {
    prv_attr(kpelu_attr_font_family, kpelu_type_name, 4, 48, 19),
    prv_attr(kpelu_attr_font_size, kpelu_type_short, 4, 50, 20),
    prv_attr(kpelu_attr_font_weight, kpelu_type_enum, 4, 47, 21),
    prv_attr(kpelu_attr_text_decoration, kpelu_type_enum, 4, 58, 22),
    prv_attr(kpelu_attr_min_font_size, kpelu_type_short, 4, 52, 23),
    prv_attr(kpelu_attr_font_step_size, kpelu_type_short, 4, 54, 24),
    prv_attr(kpelu_attr_line_increment, kpelu_type_short, 4, 56, 25),
    prv_attr(kpelu_attr_text_transform, kpelu_type_enum, 4, 59, 26),
};
// Bytes 62 and 64, listed as private below, hold the text start and text length. The group default
// sets both to 0, but kind 42 replaces them with the unset value afterwards.
static constexpr PELUattributeHandle k_group_spacing[] = {
    prv_attr(kpelu_attr_letter_spacing, kpelu_type_short, 5, 60, 27),
    prv_attr(kpelu_attr_writing_mode, kpelu_type_enum, 5, 66, 28),
};
static constexpr uint16_t k_group_spacing_private[] = {62, 64};
// Bits 29 to 32 follow 3 core, 7 interaction, 9 presentation, 8 text and 2 spacing attributes, so
// the own lists of text, textArc and textArea start at 33. Kind 42 lacks this group and starts its
// own list at 29.
static constexpr PELUattributeHandle k_group_textbox[] = {
    prv_attr(kpelu_attr_text_length, kpelu_type_short, 6, 70, 29),
    prv_attr(kpelu_attr_text_anchor, kpelu_type_enum, 6, 68, 30),
    prv_attr(kpelu_attr_text_overflow, kpelu_type_enum, 6, 69, 31),
    prv_attr(kpelu_attr_max_tspans, kpelu_type_short, 6, 92, 32),
};
static constexpr uint16_t k_group_textbox_private[] = {67, 88, 90};

// Own attribute lists of the kinds, style bits after the kind's groups. The
// viewport kinds (mask, svg, symbol, use, mask instance) share canvas's list.
static constexpr PELUattributeHandle k_own_1[] = {
    prv_attr(kpelu_attr_actuate, kpelu_type_event, 7, 32, 10),
    prv_attr(kpelu_attr_target, kpelu_type_enum, 7, 29, 11),
    prv_attr(kpelu_attr_href, kpelu_type_text, 7, 40, 12),
};
static constexpr uint16_t k_private_1[] = {36, 40};
// Own bits start at 10, after 3 core and 7 animation attributes. The values are one word each,
// with from at 84, to at 88 and by at 92; kinds 3, 34 and 36 use the same places with other types,
// which lets them share one case of defaults.
static constexpr PELUattributeHandle k_own_2[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_int, 7, 88, 11),
    prv_attr(kpelu_attr_from, kpelu_type_int, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_int, 7, 92, 13),
};
static constexpr uint16_t k_private_2[] = {75, 96, 102};
static constexpr PELUattributeHandle k_own_3[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_color, 7, 88, 11),
    prv_attr(kpelu_attr_from, kpelu_type_color, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_color, 7, 92, 13),
};
static constexpr uint16_t k_private_3[] = {75, 96, 102};
// Each of from, to and by takes 12 bytes here, so they start at 84, 96 and 108, with another
// 12-byte slot at 120. Kinds 39 and 40 keep this layout but give the values a concrete type
// instead of none.
static constexpr PELUattributeHandle k_own_4[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_attributeType, kpelu_type_enum, 7, 75, 11),
    prv_attr(kpelu_attr_to, kpelu_type_none, 7, 96, 12),
    prv_attr(kpelu_attr_from, kpelu_type_none, 7, 84, 13),
    prv_attr(kpelu_attr_by, kpelu_type_none, 7, 108, 14),
};
static constexpr uint16_t k_private_4[] = {84, 96, 108, 120, 134};
// A shape's own bits start at 19: 3 core, 7 interaction and 9 presentation attributes come first.
static constexpr PELUattributeHandle k_own_5[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 48, 19),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 52, 20),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 56, 21),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 60, 22),
    prv_attr(kpelu_attr_arc_width, kpelu_type_length, 7, 64, 23),
    prv_attr(kpelu_attr_start_angle, kpelu_type_length, 7, 68, 24),
    prv_attr(kpelu_attr_sweep_angle, kpelu_type_short, 7, 72, 25),
};
static constexpr uint16_t k_private_5[] = {77};
static constexpr PELUattributeHandle k_own_6[] = {
    prv_attr(kpelu_attr_href, kpelu_type_text, 7, 80, 10),
};
static constexpr uint16_t k_private_6[] = {75, 80, 78};
// Own bits start at 27, since these kinds carry the text group as well: 3 + 7 + 9 + 8. The list is
// shared, so moving a field here changes canvas, mask, svg, symbol, use and kind 44 together.
static constexpr PELUattributeHandle k_own_7[] = {
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 72, 27),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 76, 28),
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 64, 29),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 68, 30),
    prv_attr(kpelu_attr_data_size, kpelu_type_short, 7, 104, 31),
    prv_attr(kpelu_attr_value, kpelu_type_int, 7, 84, 32),
    prv_attr(kpelu_attr_mode, kpelu_type_int, 7, 80, 33),
    prv_attr(kpelu_attr_overflow, kpelu_type_enum, 7, 60, 34),
    prv_attr(kpelu_attr_viewport_fill, kpelu_type_color, 7, 92, 35),
    prv_attr(kpelu_attr_viewport_orientation, kpelu_type_enum, 7, 61, 36),
    prv_attr(kpelu_attr_data_binding, kpelu_type_name, 7, 102, 37),
    prv_attr(kpelu_attr_filter, kpelu_type_name, 7, 62, 38),
};
// Byte 96 holds the surface flags (PELU_VIEWPORT_SURFACE_FLAGS) and 112 is where the instance data
// area starts. The surface id is found from the end of the record and is not listed.
static constexpr uint16_t k_private_7[] = {88, 96, 106, 112};
static constexpr PELUattributeHandle k_own_8[] = {
    prv_attr(kpelu_attr_cx, kpelu_type_length, 7, 48, 19),
    prv_attr(kpelu_attr_cy, kpelu_type_length, 7, 52, 20),
    prv_attr(kpelu_attr_r, kpelu_type_length, 7, 56, 21),
};
static constexpr uint16_t k_private_8[] = {62};
static constexpr PELUattributeHandle k_own_9[] = {
    prv_attr(kpelu_attr_media, kpelu_type_enum, 7, 29, 10),
};
// With the core group alone in front, the own attributes start at bit 3 and byte 20.
static constexpr PELUattributeHandle k_own_10[] = {
    prv_attr(kpelu_attr_blur_radius, kpelu_type_short, 7, 20, 3),
    prv_attr(kpelu_attr_blur_angle, kpelu_type_short, 7, 24, 4),
    prv_attr(kpelu_attr_blur_step, kpelu_type_short, 7, 22, 5),
};
static constexpr uint16_t k_private_10[] = {27};
static constexpr uint16_t k_private_11[] = {21};
static constexpr PELUattributeHandle k_own_12[] = {
    prv_attr(kpelu_attr_transform, kpelu_type_transform, 7, 60, 27),
    prv_attr(kpelu_attr_mode, kpelu_type_int, 7, 100, 28),
    prv_attr(kpelu_attr_value, kpelu_type_int, 7, 104, 29),
};
// The gradient fields, bytes 47 to 87, lie exactly where gradientRect has them, so one group
// default can serve both kinds. The style bits differ: gradient-type is bit 26 here and 23 there,
// because the arc has three more attributes ahead of it. A descriptor of one kind must therefore
// not be used on the other.
static constexpr PELUattributeHandle k_own_13[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 88, 19),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 92, 20),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 96, 21),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 100, 22),
    prv_attr(kpelu_attr_arc_width, kpelu_type_length, 7, 104, 23),
    prv_attr(kpelu_attr_start_angle, kpelu_type_length, 7, 108, 24),
    prv_attr(kpelu_attr_sweep_angle, kpelu_type_short, 7, 112, 25),
    prv_attr(kpelu_attr_gradient_type, kpelu_type_enum, 7, 47, 26),
    prv_attr(kpelu_attr_gradient_x1, kpelu_type_length, 7, 48, 27),
    prv_attr(kpelu_attr_gradient_y1, kpelu_type_length, 7, 52, 28),
    prv_attr(kpelu_attr_gradient_x2, kpelu_type_length, 7, 56, 29),
    prv_attr(kpelu_attr_gradient_y2, kpelu_type_length, 7, 60, 30),
    prv_attr(kpelu_attr_gradient_color1, kpelu_type_color, 7, 64, 31),
    prv_attr(kpelu_attr_gradient_color2, kpelu_type_color, 7, 68, 32),
    prv_attr(kpelu_attr_gradient_color3, kpelu_type_color, 7, 72, 33),
    prv_attr(kpelu_attr_gradient_color4, kpelu_type_color, 7, 76, 34),
    prv_attr(kpelu_attr_gradient_opacity1, kpelu_type_shortfixed, 7, 80, 35),
    prv_attr(kpelu_attr_gradient_opacity2, kpelu_type_shortfixed, 7, 82, 36),
    prv_attr(kpelu_attr_gradient_opacity3, kpelu_type_shortfixed, 7, 84, 37),
    prv_attr(kpelu_attr_gradient_opacity4, kpelu_type_shortfixed, 7, 86, 38),
};
static constexpr uint16_t k_private_13[] = {119};
static constexpr PELUattributeHandle k_own_14[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 88, 19),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 92, 20),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 96, 21),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 100, 22),
    prv_attr(kpelu_attr_gradient_type, kpelu_type_enum, 7, 47, 23),
    prv_attr(kpelu_attr_gradient_x1, kpelu_type_length, 7, 48, 24),
    prv_attr(kpelu_attr_gradient_y1, kpelu_type_length, 7, 52, 25),
    prv_attr(kpelu_attr_gradient_x2, kpelu_type_length, 7, 56, 26),
    prv_attr(kpelu_attr_gradient_y2, kpelu_type_length, 7, 60, 27),
    prv_attr(kpelu_attr_gradient_color1, kpelu_type_color, 7, 64, 28),
    prv_attr(kpelu_attr_gradient_color2, kpelu_type_color, 7, 68, 29),
    prv_attr(kpelu_attr_gradient_color3, kpelu_type_color, 7, 72, 30),
    prv_attr(kpelu_attr_gradient_color4, kpelu_type_color, 7, 76, 31),
    prv_attr(kpelu_attr_gradient_opacity1, kpelu_type_shortfixed, 7, 80, 32),
    prv_attr(kpelu_attr_gradient_opacity2, kpelu_type_shortfixed, 7, 82, 33),
    prv_attr(kpelu_attr_gradient_opacity3, kpelu_type_shortfixed, 7, 84, 34),
    prv_attr(kpelu_attr_gradient_opacity4, kpelu_type_shortfixed, 7, 86, 35),
};
static constexpr uint16_t k_private_14[] = {109};
static constexpr PELUattributeHandle k_own_15[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 48, 19),     prv_attr(kpelu_attr_y, kpelu_type_length, 7, 52, 20),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 56, 21), prv_attr(kpelu_attr_height, kpelu_type_length, 7, 60, 22),
    prv_attr(kpelu_attr_load, kpelu_type_enum, 7, 47, 23),    prv_attr(kpelu_attr_href, kpelu_type_text, 7, 72, 24),
};
static constexpr uint16_t k_private_15[] = {64, 72};
static constexpr PELUattributeHandle k_own_16[] = {
    prv_attr(kpelu_attr_key, kpelu_type_keycode, 7, 30, 10),
    prv_attr(kpelu_attr_code, kpelu_type_keycode, 7, 32, 11),
};
static constexpr uint16_t k_private_16[] = {29};
static constexpr PELUattributeHandle k_own_17[] = {
    prv_attr(kpelu_attr_x1, kpelu_type_length, 7, 48, 19),
    prv_attr(kpelu_attr_y1, kpelu_type_length, 7, 52, 20),
    prv_attr(kpelu_attr_x2, kpelu_type_length, 7, 56, 21),
    prv_attr(kpelu_attr_y2, kpelu_type_length, 7, 60, 22),
    prv_attr(kpelu_attr_stroke_width, kpelu_type_length, 7, 64, 23),
    prv_attr(kpelu_attr_stroke_linecap, kpelu_type_enum, 7, 47, 24),
};
static constexpr PELUattributeHandle k_own_18[] = {
    prv_attr(kpelu_attr_rel, kpelu_type_enum, 7, 29, 10),
    prv_attr(kpelu_attr_media, kpelu_type_enum, 7, 30, 11),
};
static constexpr uint16_t k_private_18[] = {31};
// The path data starts at byte 57, right behind the style bytes 54 to 56, so it is not aligned and
// has to be read and written bytewise or through the unaligned helpers.
static constexpr PELUattributeHandle k_own_20[] = {
    prv_attr(kpelu_attr_stroke_width, kpelu_type_length, 7, 48, 19),
    prv_attr(kpelu_attr_stroke_linecap, kpelu_type_enum, 7, 47, 20),
    prv_attr(kpelu_attr_d_length, kpelu_type_short, 7, 52, 21),
    prv_attr(kpelu_attr_d, kpelu_type_path, 7, 57, 22),
};
static constexpr uint16_t k_private_20[] = {57};
static constexpr PELUattributeHandle k_own_21[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 48, 19),     prv_attr(kpelu_attr_y, kpelu_type_length, 7, 52, 20),
    prv_attr(kpelu_attr_rx, kpelu_type_length, 7, 56, 21),    prv_attr(kpelu_attr_ry, kpelu_type_length, 7, 60, 22),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 64, 23), prv_attr(kpelu_attr_height, kpelu_type_length, 7, 68, 24),
};
static constexpr uint16_t k_private_21[] = {75};
static constexpr PELUattributeHandle k_own_22[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 20, 3),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 24, 4),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 28, 5),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 32, 6),
};
static constexpr uint16_t k_private_22[] = {37};
// Ids 252 and 253 lie far above the row numbers of the attribute name table, so
// find_xml_attribute_by_name cannot return them; they are reached by descriptor or by style bit.
static constexpr PELUattributeHandle k_own_23[] = {
    prv_attr(kpelu_attr_href, kpelu_type_text, 7, 32, 10),
    prv_attr(252, kpelu_type_text, 7, 128, 11),
    prv_attr(253, kpelu_type_text, 7, 168, 12),
};
static constexpr uint16_t k_private_23[] = {31, 32, 128, 168};
// This kind has no shared group at all, so its selector takes bit 0 and byte 14, the place where
// kinds with the core group keep their id.
static constexpr PELUattributeHandle k_own_24[] = {
    prv_attr(kpelu_attr_selector, kpelu_type_name, 7, 14, 0),
};
static constexpr uint16_t k_private_24[] = {16, 18, 22, 20, 24, 28};
// The text buffer starts at 106 in a record of 108 bytes, which leaves room for just the two bytes
// of an unset text. The same holds for textArc, with 114 of 116, and for kind 42, with 74 of 76.
static constexpr PELUattributeHandle k_own_27[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 72, 33),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 76, 34),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 80, 35),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 84, 36),
    prv_attr(kpelu_attr_text_buffer, kpelu_type_text, 7, 106, 37),
};
static constexpr uint16_t k_private_27[] = {94, 96, 106, 103};
static constexpr PELUattributeHandle k_own_28[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 72, 33),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 76, 34),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 80, 35),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 84, 36),
    prv_attr(kpelu_attr_r, kpelu_type_length, 7, 96, 37),
    prv_attr(kpelu_attr_start_angle, kpelu_type_length, 7, 100, 38),
    prv_attr(kpelu_attr_text_buffer, kpelu_type_text, 7, 114, 39),
};
static constexpr uint16_t k_private_28[] = {94, 104, 114, 111};
static constexpr PELUattributeHandle k_own_29[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 72, 33),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 76, 34),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 80, 35),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 84, 36),
    prv_attr(kpelu_attr_text_buffer, kpelu_type_text, 7, 112, 37),
    prv_attr(kpelu_attr_display_align, kpelu_type_enum, 7, 102, 38),
    prv_attr(kpelu_attr_baseline, kpelu_type_short, 7, 94, 39),
    prv_attr(kpelu_attr_rows, kpelu_type_short, 7, 96, 40),
    prv_attr(kpelu_attr_cached_rows, kpelu_type_short, 7, 100, 41),
};
static constexpr uint16_t k_private_29[] = {98, 112, 109};
static constexpr PELUattributeHandle k_own_32[] = {
    prv_attr(kpelu_attr_value, kpelu_type_int, 7, 20, 3),
};
static constexpr uint16_t k_private_32[] = {25};
// Enum values take one byte each, at 76 to 78. That is where the other animation kinds keep their
// easing, and this kind has no easing attribute.
static constexpr PELUattributeHandle k_own_33[] = {
    prv_attr(kpelu_attr_to, kpelu_type_enum, 7, 77, 10),
    prv_attr(kpelu_attr_from, kpelu_type_enum, 7, 76, 11),
    prv_attr(kpelu_attr_by, kpelu_type_enum, 7, 78, 12),
};
static constexpr uint16_t k_private_33[] = {75, 79, 82};
static constexpr PELUattributeHandle k_own_34[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_fixed, 7, 88, 11),
    prv_attr(kpelu_attr_from, kpelu_type_fixed, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_fixed, 7, 92, 13),
};
static constexpr uint16_t k_private_34[] = {75, 96, 102};
// Values of two bytes are packed at 84, 86 and 88, so the style bytes come at 92 instead of 100
// and the record is 96 bytes long rather than 104.
static constexpr PELUattributeHandle k_own_35[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_shortfixed, 7, 86, 11),
    prv_attr(kpelu_attr_from, kpelu_type_shortfixed, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_shortfixed, 7, 88, 13),
};
static constexpr uint16_t k_private_35[] = {75, 90, 94};
static constexpr PELUattributeHandle k_own_36[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_length, 7, 88, 11),
    prv_attr(kpelu_attr_from, kpelu_type_length, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_length, 7, 92, 13),
};
static constexpr uint16_t k_private_36[] = {75, 96, 102};
static constexpr PELUattributeHandle k_own_37[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_short, 7, 86, 11),
    prv_attr(kpelu_attr_from, kpelu_type_short, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_short, 7, 88, 13),
};
static constexpr uint16_t k_private_37[] = {75, 90, 94};
// Byte 75 is the attributeType attribute in kinds 4, 38, 39 and 40, and a private field in the
// other animation kinds that list it.
static constexpr PELUattributeHandle k_own_38[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_attributeType, kpelu_type_enum, 7, 75, 11),
    prv_attr(kpelu_attr_to, kpelu_type_fixed, 7, 88, 12),
    prv_attr(kpelu_attr_from, kpelu_type_fixed, 7, 84, 13),
    prv_attr(kpelu_attr_by, kpelu_type_fixed, 7, 92, 14),
};
static constexpr uint16_t k_private_38[] = {96, 102};
static constexpr PELUattributeHandle k_own_39[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_attributeType, kpelu_type_enum, 7, 75, 11),
    prv_attr(kpelu_attr_to, kpelu_type_scale, 7, 96, 12),
    prv_attr(kpelu_attr_from, kpelu_type_scale, 7, 84, 13),
    prv_attr(kpelu_attr_by, kpelu_type_scale, 7, 108, 14),
};
static constexpr uint16_t k_private_39[] = {120, 134};
static constexpr PELUattributeHandle k_own_40[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_attributeType, kpelu_type_enum, 7, 75, 11),
    prv_attr(kpelu_attr_to, kpelu_type_translate, 7, 96, 12),
    prv_attr(kpelu_attr_from, kpelu_type_translate, 7, 84, 13),
    prv_attr(kpelu_attr_by, kpelu_type_translate, 7, 108, 14),
};
static constexpr uint16_t k_private_40[] = {120, 134};
static constexpr PELUattributeHandle k_own_41[] = {
    prv_attr(kpelu_attr_x, kpelu_type_length, 7, 48, 19),
    prv_attr(kpelu_attr_y, kpelu_type_length, 7, 52, 20),
    prv_attr(kpelu_attr_width, kpelu_type_length, 7, 56, 21),
    prv_attr(kpelu_attr_height, kpelu_type_length, 7, 60, 22),
};
static constexpr uint16_t k_private_41[] = {66, 72};
static constexpr PELUattributeHandle k_own_42[] = {
    prv_attr(kpelu_attr_text_buffer, kpelu_type_text, 7, 74, 29),
};
static constexpr uint16_t k_private_42[] = {74, 71};
static constexpr uint16_t k_private_43[] = {21};

// Kind 37 animating a keycode: the same offsets, typed as keycodes.
static constexpr PELUattributeHandle k_own_37_keycode[] = {
    prv_attr(kpelu_attr_easing, kpelu_type_easing, 7, 76, 10),
    prv_attr(kpelu_attr_to, kpelu_type_keycode, 7, 86, 11),
    prv_attr(kpelu_attr_from, kpelu_type_keycode, 7, 84, 12),
    prv_attr(kpelu_attr_by, kpelu_type_keycode, 7, 88, 13),
};

// The row number is the group number stored in a descriptor, and the row order is also the order
// in which style bits are counted. Reordering the rows would break both. The mask in each row
// tells which kinds carry the group.
const PELUattributeGroup k_groups[PELU_GROUP_COUNT] = {
    {k_group_core, nullptr, 3, 0, PELU_KIND_CORE},
    {k_group_animation, k_group_animation_private, 7, 7, PELU_KIND_ANIMATION_GROUP},
    {k_group_interaction, nullptr, 7, 0, PELU_KIND_INTERACTION},
    {k_group_presentation, nullptr, 9, 0, PELU_KIND_PRESENTATION},
    {k_group_text, nullptr, 8, 0, PELU_KIND_TEXT},
    {k_group_spacing, k_group_spacing_private, 2, 2, PELU_KIND_SPACING},
    {k_group_textbox, k_group_textbox_private, 4, 3, PELU_KIND_TEXT_BOX},
};

// Rows 1-32 are named and sorted by name; row 30 repeats row 29 as "textarea".
const PELUelementClass k_kinds[PELU_KIND_COUNT] = {
    {"a", k_own_1, k_private_1, 0x21401, 136, 3, 2, {30, 31, 0, 0, 0, 0, 0, 0}},
    {"animate", k_own_2, k_private_2, 0x80F02, 104, 4, 3, {100, 101, 0, 0, 0, 0, 0, 0}},
    {"animateColor", k_own_3, k_private_3, 0x80F03, 104, 4, 3, {100, 101, 0, 0, 0, 0, 0, 0}},
    {"animateTransform", k_own_4, k_private_4, 0x80F04, 136, 5, 5, {132, 133, 0, 0, 0, 0, 0, 0}},
    {"arc", k_own_5, k_private_5, 0x23405, 80, 7, 1, {47, 74, 75, 76, 0, 0, 0, 0}},
    {"audio", k_own_6, k_private_6, 0xA0506, 176, 1, 3, {76, 77, 0, 0, 0, 0, 0, 0}},
    {"canvas", k_own_7, k_private_7, 0x27407, 120, 12, 4, {97, 98, 99, 100, 101, 0, 0, 0}},
    {"circle", k_own_8, k_private_8, 0x23408, 64, 3, 1, {47, 60, 61, 0, 0, 0, 0, 0}},
    {"defs", k_own_9, nullptr, 0x81409, 32, 1, 0, {30, 31, 0, 0, 0, 0, 0, 0}},
    {"feBlur", k_own_10, k_private_10, 0x0040A, 32, 3, 1, {26, 0, 0, 0, 0, 0, 0, 0}},
    {"filter", nullptr, k_private_11, 0x8040B, 24, 0, 1, {20, 0, 0, 0, 0, 0, 0, 0}},
    {"g", k_own_12, nullptr, 0x2740C, 112, 3, 0, {108, 109, 110, 111, 0, 0, 0, 0}},
    {"gradientArc", k_own_13, k_private_13, 0x3340D, 120, 20, 1, {114, 115, 116, 117, 118, 0, 0, 0}},
    {"gradientRect", k_own_14, k_private_14, 0x3340E, 112, 17, 1, {104, 105, 106, 107, 108, 0, 0, 0}},
    {"image", k_own_15, k_private_15, 0x2340F, 168, 6, 2, {68, 69, 70, 71, 0, 0, 0, 0}},
    {"keymap", k_own_16, k_private_16, 0xA1410, 36, 2, 1, {34, 35, 0, 0, 0, 0, 0, 0}},
    {"line", k_own_17, nullptr, 0x23411, 72, 6, 0, {68, 69, 70, 71, 0, 0, 0, 0}},
    {"link", k_own_18, k_private_18, 0x81412, 36, 2, 1, {34, 35, 0, 0, 0, 0, 0, 0}},
    {"mask", k_own_7, k_private_7, 0x87413, 120, 12, 4, {97, 98, 99, 100, 101, 0, 0, 0}},
    {"path", k_own_20, k_private_20, 0x23414, 64, 4, 1, {54, 55, 56, 0, 0, 0, 0, 0}},
    {"rect", k_own_21, k_private_21, 0x23415, 76, 6, 1, {47, 72, 73, 74, 0, 0, 0, 0}},
    {"section", k_own_22, k_private_22, 0x20416, 40, 4, 1, {36, 0, 0, 0, 0, 0, 0, 0}},
    {"set", k_own_23, k_private_23, 0x81417, 680, 3, 4, {29, 30, 0, 0, 0, 0, 0, 0}},
    {"style", k_own_24, k_private_24, 0x80018, 152, 1, 6, {23, 0, 0, 0, 0, 0, 0, 0}},
    {"svg", k_own_7, k_private_7, 0x27419, 120, 12, 4, {97, 98, 99, 100, 101, 0, 0, 0}},
    {"symbol", k_own_7, k_private_7, 0x8741A, 120, 12, 4, {97, 98, 99, 100, 101, 0, 0, 0}},
    {"text", k_own_27, k_private_27, 0x6F41B, 108, 5, 4, {98, 99, 100, 101, 102, 0, 0, 0}},
    {"textArc", k_own_28, k_private_28, 0x6F41C, 116, 7, 4, {106, 107, 108, 109, 110, 0, 0, 0}},
    {"textArea", k_own_29, k_private_29, 0x6F41D, 116, 9, 3, {103, 104, 105, 106, 107, 108, 0, 0}},
    {"textarea", k_own_29, k_private_29, 0x6F41D, 116, 9, 3, {103, 104, 105, 106, 107, 108, 0, 0}},
    {"use", k_own_7, k_private_7, 0x2741F, 120, 12, 4, {97, 98, 99, 100, 101, 0, 0, 0}},
    {"var", k_own_32, k_private_32, 0xA0420, 28, 1, 1, {24, 0, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_33, k_private_33, 0x80D21, 88, 3, 3, {80, 81, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_34, k_private_34, 0x80F22, 104, 4, 3, {100, 101, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_35, k_private_35, 0x80F23, 96, 4, 3, {92, 93, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_36, k_private_36, 0x80F24, 104, 4, 3, {100, 101, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_37, k_private_37, 0x80F25, 96, 4, 3, {92, 93, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_38, k_private_38, 0x80D26, 104, 5, 2, {100, 101, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_39, k_private_39, 0x80D27, 136, 5, 2, {132, 133, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_40, k_private_40, 0x80D28, 136, 5, 2, {132, 133, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_41, k_private_41, 0x23429, 80, 4, 2, {47, 64, 65, 0, 0, 0, 0, 0}},
    {nullptr, k_own_42, k_private_42, 0xC742A, 76, 1, 2, {67, 68, 69, 70, 0, 0, 0, 0}},
    {nullptr, nullptr, k_private_43, 0x0042B, 24, 0, 1, {20, 0, 0, 0, 0, 0, 0, 0}},
    {nullptr, k_own_7, k_private_7, 0x0742C, 120, 12, 4, {97, 98, 99, 100, 101, 0, 0, 0}},
};
// Rows from 33 on have a null tag, so the binary search must stop here: strncmp may not be given a
// null string.
constexpr uint32_t k_named_kinds = 32;

// Sorted by name (strcmp); the id is the row number plus one.
const PELUattributeRow k_attributes[PELU_ATTRIBUTE_COUNT] = {
    {"actuate", prv_attr_id(kpelu_attr_actuate, kpelu_type_event)},
    {"apply-style", prv_attr_id(kpelu_attr_apply_style, kpelu_type_none)},
    {"arc-width", prv_attr_id(kpelu_attr_arc_width, kpelu_type_length)},
    {"attributeName", prv_attr(kpelu_attr_attributeName, kpelu_type_none, 1, 64, 3)},
    {"attributeType", prv_attr_id(kpelu_attr_attributeType, kpelu_type_enum)},
    {"baseline", prv_attr_id(kpelu_attr_baseline, kpelu_type_short)},
    {"begin", prv_attr(kpelu_attr_begin, kpelu_type_trigger, 1, 40, 4)},
    {"blur-angle", prv_attr_id(kpelu_attr_blur_angle, kpelu_type_short)},
    {"blur-radius", prv_attr_id(kpelu_attr_blur_radius, kpelu_type_short)},
    {"blur-step", prv_attr_id(kpelu_attr_blur_step, kpelu_type_short)},
    {"brightness", prv_attr(kpelu_attr_brightness, kpelu_type_shortfixed, 3, 32, 16)},
    {"by", prv_attr_id(kpelu_attr_by, kpelu_type_none)},
    {"cached-rows", prv_attr_id(kpelu_attr_cached_rows, kpelu_type_short)},
    {"class", prv_attr(kpelu_attr_class, kpelu_type_name, 0, 18, 2)},
    {"code", prv_attr_id(kpelu_attr_code, kpelu_type_keycode)},
    {"cursor", prv_attr(kpelu_attr_cursor, kpelu_type_enum, 2, 28, 9)},
    {"cx", prv_attr_id(kpelu_attr_cx, kpelu_type_length)},
    {"cy", prv_attr_id(kpelu_attr_cy, kpelu_type_length)},
    {"d", prv_attr_id(kpelu_attr_d, kpelu_type_path)},
    {"d-length", prv_attr_id(kpelu_attr_d_length, kpelu_type_short)},
    {"data-binding", prv_attr_id(kpelu_attr_data_binding, kpelu_type_name)},
    {"data-size", prv_attr_id(kpelu_attr_data_size, kpelu_type_short)},
    {"display", prv_attr(kpelu_attr_display, kpelu_type_enum, 3, 29, 10)},
    {"display-align", prv_attr_id(kpelu_attr_display_align, kpelu_type_enum)},
    {"dur", prv_attr(kpelu_attr_dur, kpelu_type_duration, 1, 48, 5)},
    {"easing", prv_attr_id(kpelu_attr_easing, kpelu_type_easing)},
    {"end", prv_attr(kpelu_attr_end, kpelu_type_trigger, 1, 52, 6)},
    {"fill", prv_attr(kpelu_attr_fill, kpelu_type_color, 3, 40, 12)},
    {"fill-opacity", prv_attr(kpelu_attr_fill_opacity, kpelu_type_shortfixed, 3, 36, 13)},
    {"filter", prv_attr_id(kpelu_attr_filter, kpelu_type_name)},
    {"final", prv_attr(kpelu_attr_final, kpelu_type_enum, 1, 72, 7)},
    {"focusable", prv_attr(kpelu_attr_focusable, kpelu_type_enum, 2, 24, 5)},
    {"font-family", prv_attr(kpelu_attr_font_family, kpelu_type_name, 4, 48, 19)},
    {"font-size", prv_attr(kpelu_attr_font_size, kpelu_type_short, 4, 50, 20)},
    {"font-step-size", prv_attr(kpelu_attr_font_step_size, kpelu_type_short, 4, 54, 24)},
    {"font-weight", prv_attr(kpelu_attr_font_weight, kpelu_type_enum, 4, 47, 21)},
    {"from", prv_attr_id(kpelu_attr_from, kpelu_type_none)},
    {"gradient-color1", prv_attr_id(kpelu_attr_gradient_color1, kpelu_type_color)},
    {"gradient-color2", prv_attr_id(kpelu_attr_gradient_color2, kpelu_type_color)},
    {"gradient-color3", prv_attr_id(kpelu_attr_gradient_color3, kpelu_type_color)},
    {"gradient-color4", prv_attr_id(kpelu_attr_gradient_color4, kpelu_type_color)},
    {"gradient-opacity1", prv_attr_id(kpelu_attr_gradient_opacity1, kpelu_type_shortfixed)},
    {"gradient-opacity2", prv_attr_id(kpelu_attr_gradient_opacity2, kpelu_type_shortfixed)},
    {"gradient-opacity3", prv_attr_id(kpelu_attr_gradient_opacity3, kpelu_type_shortfixed)},
    {"gradient-opacity4", prv_attr_id(kpelu_attr_gradient_opacity4, kpelu_type_shortfixed)},
    {"gradient-type", prv_attr_id(kpelu_attr_gradient_type, kpelu_type_enum)},
    {"gradient-x1", prv_attr_id(kpelu_attr_gradient_x1, kpelu_type_length)},
    {"gradient-x2", prv_attr_id(kpelu_attr_gradient_x2, kpelu_type_length)},
    {"gradient-y1", prv_attr_id(kpelu_attr_gradient_y1, kpelu_type_length)},
    {"gradient-y2", prv_attr_id(kpelu_attr_gradient_y2, kpelu_type_length)},
    {"height", prv_attr_id(kpelu_attr_height, kpelu_type_length)},
    {"href", prv_attr_id(kpelu_attr_href, kpelu_type_text)},
    {"id", prv_attr(kpelu_attr_id, kpelu_type_name, 0, 14, 0)},
    {"key", prv_attr_id(kpelu_attr_key, kpelu_type_keycode)},
    {"layer", prv_attr(kpelu_attr_layer, kpelu_type_short, 3, 30, 14)},
    {"letter-spacing", prv_attr(kpelu_attr_letter_spacing, kpelu_type_short, 5, 60, 27)},
    {"line-increment", prv_attr(kpelu_attr_line_increment, kpelu_type_short, 4, 56, 25)},
    {"load", prv_attr_id(kpelu_attr_load, kpelu_type_enum)},
    {"mask", prv_attr(kpelu_attr_mask, kpelu_type_name, 3, 44, 18)},
    {"max-tspans", prv_attr(kpelu_attr_max_tspans, kpelu_type_short, 6, 92, 32)},
    {"media", prv_attr_id(kpelu_attr_media, kpelu_type_enum)},
    {"min-font-size", prv_attr(kpelu_attr_min_font_size, kpelu_type_short, 4, 52, 23)},
    {"mode", prv_attr_id(kpelu_attr_mode, kpelu_type_int)},
    {"ns", prv_attr(kpelu_attr_ns, kpelu_type_name, 0, 16, 1)},
    {"opacity", prv_attr(kpelu_attr_opacity, kpelu_type_shortfixed, 3, 34, 11)},
    {"overflow", prv_attr_id(kpelu_attr_overflow, kpelu_type_enum)},
    {"pointer-events", prv_attr(kpelu_attr_pointer_events, kpelu_type_enum, 2, 25, 6)},
    {"r", prv_attr_id(kpelu_attr_r, kpelu_type_length)},
    {"rel", prv_attr_id(kpelu_attr_rel, kpelu_type_enum)},
    {"rendering-hint", prv_attr(kpelu_attr_rendering_hint, kpelu_type_bitmask, 3, 38, 17)},
    {"repeatCount", prv_attr(kpelu_attr_repeatCount, kpelu_type_short, 1, 68, 9)},
    {"repeatDur", prv_attr(kpelu_attr_repeatDur, kpelu_type_duration, 1, 60, 8)},
    {"rows", prv_attr_id(kpelu_attr_rows, kpelu_type_short)},
    {"rx", prv_attr_id(kpelu_attr_rx, kpelu_type_length)},
    {"ry", prv_attr_id(kpelu_attr_ry, kpelu_type_length)},
    {"script-events", prv_attr(kpelu_attr_script_events, kpelu_type_enum, 2, 27, 8)},
    {"selector", prv_attr_id(kpelu_attr_selector, kpelu_type_name)},
    {"shortcut", prv_attr(kpelu_attr_shortcut, kpelu_type_keycode, 2, 22, 4)},
    {"start-angle", prv_attr_id(kpelu_attr_start_angle, kpelu_type_length)},
    {"stroke-linecap", prv_attr_id(kpelu_attr_stroke_linecap, kpelu_type_enum)},
    {"stroke-width", prv_attr_id(kpelu_attr_stroke_width, kpelu_type_length)},
    {"sweep-angle", prv_attr_id(kpelu_attr_sweep_angle, kpelu_type_short)},
    {"system-events", prv_attr(kpelu_attr_system_events, kpelu_type_enum, 2, 26, 7)},
    {"target", prv_attr_id(kpelu_attr_target, kpelu_type_enum)},
    {"text-anchor", prv_attr(kpelu_attr_text_anchor, kpelu_type_enum, 6, 68, 30)},
    {"text-buffer", prv_attr_id(kpelu_attr_text_buffer, kpelu_type_text)},
    {"text-decoration", prv_attr(kpelu_attr_text_decoration, kpelu_type_enum, 4, 58, 22)},
    {"text-length", prv_attr(kpelu_attr_text_length, kpelu_type_short, 6, 70, 29)},
    {"text-overflow", prv_attr(kpelu_attr_text_overflow, kpelu_type_enum, 6, 69, 31)},
    {"text-transform", prv_attr(kpelu_attr_text_transform, kpelu_type_enum, 4, 59, 26)},
    {"to", prv_attr_id(kpelu_attr_to, kpelu_type_none)},
    {"transform", prv_attr_id(kpelu_attr_transform, kpelu_type_transform)},
    {"type", prv_attr(kpelu_attr_type, kpelu_type_type, 2, 20, 3)},
    {"value", prv_attr_id(kpelu_attr_value, kpelu_type_int)},
    {"viewport-fill", prv_attr_id(kpelu_attr_viewport_fill, kpelu_type_color)},
    {"viewport-orientation", prv_attr_id(kpelu_attr_viewport_orientation, kpelu_type_enum)},
    {"visibility", prv_attr(kpelu_attr_visibility, kpelu_type_enum, 3, 46, 15)},
    {"width", prv_attr_id(kpelu_attr_width, kpelu_type_length)},
    {"writing-mode", prv_attr(kpelu_attr_writing_mode, kpelu_type_enum, 5, 66, 28)},
    {"x", prv_attr_id(kpelu_attr_x, kpelu_type_length)},
    {"x1", prv_attr_id(kpelu_attr_x1, kpelu_type_length)},
    {"x2", prv_attr_id(kpelu_attr_x2, kpelu_type_length)},
    {"xmlns", prv_attr_id(kpelu_attr_xmlns, kpelu_type_none)},
    {"xmlns:xlink", prv_attr_id(kpelu_attr_xmlns_xlink, kpelu_type_none)},
    {"y", prv_attr_id(kpelu_attr_y, kpelu_type_length)},
    {"y1", prv_attr_id(kpelu_attr_y1, kpelu_type_length)},
    {"y2", prv_attr_id(kpelu_attr_y2, kpelu_type_length)},
};

}  // namespace

namespace {

// Bounded writes into a record of `size` bytes: a record shorter than its kind's
// layout never gets bytes written past its end.
struct tPrvRecordWriter {
    // Borrowed pointer into the document. A record may move when an attribute is set, so a writer
    // must not be kept across such a call.
    uint8_t* p;
    // Taken from the record's own length, not from the kind table, so the bounds follow the real
    // record.
    uint32_t size;
    void fill(uint32_t from, uint32_t to, uint8_t v) const {
        // Clamping comes first, so a range that starts past the end becomes empty and is skipped.
        // With a size of 120, fill(40, 136, 0) clears bytes 40 to 119.
        if (to > size) to = size;
        if (from < to) std::memset(p + from, v, to - from);
    }
    void u8(uint32_t off, uint8_t v) const {
        if (off + 1 <= size) p[off] = v;
    }
    void u16(uint32_t off, uint16_t v) const {
        // A value is written whole or not at all; a u16 at 57 needs a record of at least 59 bytes.
        if (off + 2 <= size) pelu_wr16(p + off, v);
    }
    void u32(uint32_t off, uint32_t v) const {
        if (off + 4 <= size) pelu_wr32(p + off, v);
    }
    void u64(uint32_t off, uint64_t v) const {
        // The low half goes to the lower address. Each half is checked on its own, so in a record
        // that ends between them just the low half is written.
        u32(off, static_cast<uint32_t>(v));
        u32(off + 4, static_cast<uint32_t>(v >> 32));
    }
    // Every u32 of [from, to] (both ends included) set to v.
    void words(uint32_t from, uint32_t to, uint32_t v) const {
        // words(48, 60, v) writes four words, at 48, 52, 56 and 60. The end is the offset of the
        // last word, unlike fill, whose end is exclusive.
        for (uint32_t o = from; o <= to; o += 4) u32(o, v);
    }
    // An unset inline text: an empty string marked unset.
    void unset_text(uint32_t off) const {
        // The leading zero makes the text read as empty, and the 1 behind it tells this apart from
        // a text that was set to the empty string.
        u8(off, 0x00);
        u8(off + 1, 0x01);
    }
};

// The unset values of 32-bit and 16-bit fields. They are the most negative signed numbers, so 0
// remains usable as a real value. The 0x80 fill of reset_xml_elem yields 0x80808080 and 0x8080
// instead, which is why wide fields have to be written one by one.
constexpr uint32_t U32 = 0x80000000u;
constexpr uint16_t U16 = 0x8000u;

// Writes the defaults of each shared group the kind carries. One-byte enums are mostly left out
// because the 0x80 fill has already made them undefined. Runs before prv_kind_defaults, which may
// overwrite what is set here.
void prv_group_defaults(const tPrvRecordWriter& w, uint32_t kind) {
    if (kind & PELU_KIND_CORE) {
        w.u16(14, 0);
        w.u16(16, 0);
        w.u16(18, 0);
    }
    if (kind & PELU_KIND_INTERACTION) {
        w.u16(20, 0);
        // The shortcut is a keycode and uses the 16-bit unset value; the enums at 24 to 28 keep
        // their 0x80 from the fill.
        w.u16(22, U16);
    }
    if (kind & PELU_KIND_PRESENTATION) {
        w.u16(30, U16);  // layer
        w.u16(32, U16);  // brightness
        w.u16(34, U16);  // opacity
        w.u16(36, U16);  // fill-opacity
        w.u16(38, U16);  // rendering-hint
        w.u16(44, 0);    // mask name
        w.u32(40, U32);  // fill
    }
    if (kind & PELU_KIND_TEXT) {
        w.u16(48, 0);
        // Font size, minimum size, step size and line increment. The font family before them is a
        // name, and unset names are 0 rather than 0x8000.
        for (uint32_t o : {50u, 52u, 54u, 56u}) w.u16(o, U16);
    }
    if (kind & PELU_KIND_SPACING) {
        w.u16(60, U16);
        w.u16(62, 0);  // text start
        w.u16(64, 0);  // text length
    }
    if (kind & PELU_KIND_TEXT_BOX) {
        w.u16(70, U16);
        w.u16(88, U16);
        w.u16(90, 1);  // text capacity
        w.u16(92, U16);
        w.u8(67, 0);
    }
    if (kind & PELU_KIND_GRADIENT) {
        // Eight words: the four gradient coordinates at 48 to 60 and the four colours at 64 to 76.
        // The line below it covers the four opacities. These offsets hold for both gradient kinds.
        w.words(48, 76, U32);
        for (uint32_t o : {80u, 82u, 84u, 86u}) w.u16(o, U16);
    }
    if (kind & PELU_KIND_ANIMATION_GROUP) {
        w.u32(64, 0);  // attributeName
        w.u32(20, U32);
        w.u32(40, 0);  // begin and end event sets
        w.u32(52, 0);
        // The unset value of a 64-bit time: low word 0, high word 0x80000000. The byte fill alone
        // would have left 0x8080808080808080, a different number.
        w.u64(24, 0x8000000000000000ull);  // begin and end times
        w.u64(32, 0x8000000000000000ull);
        // 48 and 60 are dur and repeatDur; 44 and 56 are the words right behind the begin and end
        // event sets.
        for (uint32_t o : {44u, 56u, 48u, 60u}) w.u32(o, U32);
        w.u16(68, U16);  // repeatCount
        w.u16(70, 0);    // repeat counter
        w.u8(73, 1);     // state
        w.u8(74, 0);
    }
    if (kind & PELU_KIND_EASING) {
        // The easing takes four 16-bit fields, bytes 76 to 83, which is why the animated values
        // start at 84.
        for (uint32_t o : {76u, 78u, 80u, 82u}) w.u16(o, U16);
    }
}

// The defaults of each kind's own fields; false for an index without a row.
bool prv_kind_defaults(const tPrvRecordWriter& w, uint32_t index) {
    // The cases follow the row numbers of the kind table, so adding a row means adding a case.
    // Offsets written here must stay clear of the kind's style bytes: they were zeroed before, and
    // a stray 0x80 there would read as set style bits.
    switch (index) {
        case 10:  // feBlur
            w.u16(20, U16);
            w.u16(22, U16);
            w.u16(24, U16);
            return true;
        case 7:
        case 19:
        case 25:
        case 26:
        case 31:
        case 44:  // canvas, mask, svg, symbol, use, mask instance
            // Position, size, mode, value and viewport fill, plus the private word at 88. The
            // enums at 60 and 61 stay at 0x80.
            for (uint32_t o : {64u, 68u, 72u, 76u, 80u, 84u, 92u, 88u}) w.u32(o, U32);
            w.u8(96, 0);
            w.u16(102, 0);
            w.u16(104, 0);
            w.u16(62, 0);
            w.u32(112, U32);
            // The surface id, -1 for none. In a record of 120 bytes this is the last word, where
            // pelu_viewport_surface looks for it.
            w.u32(116, 0xFFFFFFFFu);
            return true;
        case 22:  // section
            w.words(20, 32, U32);
            return true;
        case 1:  // a
            w.u32(32, U32);
            w.u32(36, 0);
            // The text area is zeroed first and marked afterwards; the other way round, the fill
            // would wipe the unset mark at byte 41.
            w.fill(40, 136, 0);
            w.unset_text(40);
            return true;
        case 5:  // arc
            w.words(48, 68, U32);
            w.u16(72, U16);
            return true;
        case 8:  // circle
            w.words(48, 56, U32);
            return true;
        case 15:  // image
            w.words(48, 64, U32);
            w.fill(72, 168, 0);
            w.unset_text(72);
            return true;
        case 17:  // line
            w.words(48, 64, U32);
            return true;
        case 20:  // path
            w.u32(48, U32);
            w.u16(52, U16);
            // Bytes 57 and 58, the start of the path data, get 0xFFFF and not the usual 0x8000.
            w.u16(57, 0xFFFF);
            return true;
        case 21:  // rect
            w.words(48, 68, U32);
            return true;
        case 41:  // drawing record
            w.words(48, 60, U32);
            w.fill(72, 80, 0);
            return true;
        case 12:  // g
            w.words(60, 104, U32);
            return true;
        case 13:  // gradientArc
            w.words(88, 108, U32);
            w.u16(112, U16);
            return true;
        case 14:  // gradientRect
            w.words(88, 100, U32);
            return true;
        case 27:  // text
            w.words(72, 84, U32);
            w.u16(94, U16);
            w.u16(96, U16);
            w.unset_text(106);
            return true;
        case 28:  // textArc
            w.words(72, 84, U32);
            w.u16(94, U16);
            w.u32(96, U32);
            w.u32(100, U32);
            w.u16(104, U16);
            w.unset_text(114);
            return true;
        case 29:
        case 30:  // textArea
            w.words(72, 84, U32);
            for (uint32_t o : {94u, 96u, 98u, 100u}) w.u16(o, U16);
            w.unset_text(112);
            return true;
        case 24:  // style
            w.u16(14, 0);
            w.u32(24, U32);
            // The end is exclusive, so this clears 18 to 22 and stops before the style byte at 23.
            w.fill(18, 23, 0);
            w.fill(28, 152, 0);
            return true;
        case 2:
        case 3:
        case 34:
        case 36:
        case 38:  // animate of ints, colours, fixeds, lengths; rotate
            // Four words: from at 84, to at 88, by at 92 and the private one at 96. The last ends
            // at byte 99, just before the style bytes at 100.
            w.words(84, 96, U32);
            return true;
        case 39:
        case 40:  // animateTransform scale and translate
            // Twelve words, that is four values of three words each at 84, 96, 108 and 120. They
            // end at 131 and the style bytes follow at 132.
            w.words(84, 128, U32);
            return true;
        case 4:  // animateTransform
            w.words(84, 128, U32);
            return true;
        case 35:
        case 37:  // animate of shortfixeds and shorts
            for (uint32_t o : {84u, 86u, 88u, 90u}) w.u16(o, U16);
            return true;
        case 9:
        case 18:  // defs, link: media stays undefined (0x80)
            return true;
        case 6:  // audio
            w.unset_text(80);
            w.fill(88, 176, 0);
            return true;
        case 16:  // keymap
            w.u16(30, U16);
            w.u16(32, U16);
            return true;
        case 42:  // tspan
            // Replaces the 0 that the spacing group wrote to the text start and length, so this
            // must run after prv_group_defaults.
            w.u16(62, U16);
            w.u16(64, U16);
            w.u16(74, 0);
            return true;
        case 23:  // set
            // Two ranges are cleared around the text at 128, which is marked separately below.
            // Bytes 34 to 39 and 130 to 135 keep the 0x80 of the fill.
            w.fill(40, 128, 0);
            w.fill(136, 168, 0);
            w.unset_text(32);
            w.unset_text(128);
            w.unset_text(168);
            return true;
        case 32:  // var
            w.u32(20, U32);
            return true;
        case 11:
        case 33:
        case 43:  // filter, animate of an enum, filter instance
            // Nothing to write: the enum values of kind 33 are single bytes and already hold 0x80.
            return true;
        default: return false;
    }
}

// Animations of shorts and of keycodes share kind 37, since both values take two bytes. What tells
// them apart is the type field of the descriptor at byte 64: an animated shortcut, for example,
// carries the keycode type there.
bool prv_has_keycode_target(uint32_t index, const uint8_t* record) {
    // attributeName holds the descriptor of the animated attribute
    return index == 37 && record != nullptr && pelu_attr_type(pelu_rd32(record + 64)) == kpelu_type_keycode;
}

// Finds the record behind a handle and reads its own length. The size is written just when a
// record is found, so callers start it at 0 and test the pointer first.
uint8_t* prv_record(PELUview* view, PELUelementHandle handle, uint32_t* size) {
    uint8_t* p = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (p != nullptr) *size = pelu_rec_own(p);
    return p;
}

}  // namespace

const PELUelementClass* get_svgml_kind_class(uint32_t kind) {
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    // Index 0 is no kind, and the rows count from 1. The flag bits above the index play no part,
    // so any kind word with a valid index finds its row.
    if (index < 1 || index > PELU_KIND_COUNT) return nullptr;
    return &k_kinds[index - 1];
}

const PELUattributeGroup* get_svgml_attribute_group(uint32_t group) {
    return group < PELU_GROUP_COUNT ? &k_groups[group] : nullptr;
}

// Binary search over the named rows, which must stay sorted by strcmp, capitals before small
// letters. The name need not end in a zero, because its length is given. Returns the whole kind
// word with its flags: "g" gives 0x2740C. Both "textArea" and "textarea" give index 29, so later
// lookups use row 29 for either. A null or unknown name gives PELUundefined.
uint32_t get_svgml_kind_by_name(const char* name, size_t length) {
    if (name == nullptr) return PELUundefined;
    size_t lo = 0, hi = k_named_kinds;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const char* tag = k_kinds[mid].tag;
        int c = std::strncmp(tag, name, length);
        // strncmp compares just length characters, so "gradientArc" looks equal to "g". The
        // character behind the match is "r" and not the end of the string, so the search goes on
        // in the lower half and reaches "g". An empty name is treated as smaller than every row
        // and finds nothing.
        if (c == 0 && tag[length] != '\0') c = 1;  // the row is longer than the name
        if (c == 0) return k_kinds[mid].kind;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return PELUundefined;
}

const char* get_svgml_kind_name(uint32_t kind) {
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    if (index >= 1 && index <= k_named_kinds) return k_kinds[index - 1].tag;
    // These unnamed rows are typed variants of two tags, so they report the tag they stand for:
    // kind 36, which animates lengths, is called "animate". Indexes from 41 on have no name and
    // give null.
    if (index >= 33 && index <= 37) return "animate";
    if (index >= 38 && index <= 40) return "animateTransform";
    return nullptr;
}

uint32_t get_svgml_kind_record_size(uint32_t kind) {
    const PELUelementClass* cls = get_svgml_kind_class(kind);
    // This is the fixed size of the layout. Inline text or instance data can make a real record
    // longer, so use the record's own length to walk or to check bounds.
    return cls != nullptr ? cls->size : PELU_KIND_UNKNOWN_SIZE;
}

PELUattributeHandle find_xml_attribute_by_name(const char* name, size_t length) {
    if (name == nullptr) return 0;
    size_t lo = 0, hi = PELU_ATTRIBUTE_COUNT;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        const char* row = k_attributes[mid].name;
        int c = std::strncmp(row, name, length);
        if (c == 0 && row[length] != '\0') c = 1;
        // Keeps the type and id, bits 0 to 12, and drops group, offset and style bit even where
        // the row has them. Callers thus get the same unresolved form for "fill", which is in a
        // shared group, as for "x", which is not.
        if (c == 0) return k_attributes[mid].descriptor & 0x1FFF;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// Rows count from 0 while ids count from 1, so the name of id 1 is in row 0. A row past the end
// gives null.
const char* get_xml_attribute_name(uint32_t row) {
    return row < PELU_ATTRIBUTE_COUNT ? k_attributes[row].name : nullptr;
}

const PELUattributeRow* get_xml_attribute_row(uint32_t row) {
    return row < PELU_ATTRIBUTE_COUNT ? &k_attributes[row] : nullptr;
}

// Turns a style bit back into a descriptor by counting through the groups the kind carries and
// then its own list. For a rect, bits 0 to 2 are core, 3 to 9 interaction and 10 to 18
// presentation, so bit 20 is entry 1 of the own list, which is y. A bit beyond the last attribute
// gives 0. The record matters just for kind 37; with null the values are typed as shorts.
PELUattributeHandle get_xml_elem_style_bit_attribute(uint32_t kind, uint32_t bit, const uint8_t* record) {
    const PELUelementClass* cls = get_svgml_kind_class(kind);
    if (cls == nullptr) return 0;
    uint32_t n = 0;
    for (const PELUattributeGroup& g : k_groups) {
        if ((kind & g.kind_mask) == 0) continue;
        if (bit < n + g.count) return g.attributes[bit - n];
        n += g.count;
    }
    // The keycode list has the same length, offsets and bits as the plain one and differs in the
    // value type, so the bounds check below can use own_count for either.
    const PELUattributeHandle* own =
        prv_has_keycode_target(kind & PELU_KIND_INDEX_MASK, record) ? k_own_37_keycode : cls->own;
    if (bit < n + cls->own_count) return own[bit - n];
    return 0;
}

// Puts a record back to its unset state without changing its kind or its length. The kind is read
// from the record, so the header must be filled in before this is called.
int32_t reset_xml_elem(PELUview* view, PELUelementHandle handle) {
    uint32_t size = 0;
    uint8_t* p = prv_record(view, handle, &size);
    if (p == nullptr) return glueReportError(PELU_ERR_INVALID, "reset_xml_elem", 5722), PELU_ERR_INVALID;
    uint32_t kind = pelu_rec_kind(p);
    const PELUelementClass* cls = get_svgml_kind_class(kind);
    if (cls == nullptr) return glueReportError(14, "reset_xml_elem", 5730), 14;
    tPrvRecordWriter w{p, size};
    // Makes each one-byte enum undefined in a single step. The header in front is left alone, as
    // it holds the kind and length used here.
    w.fill(PELU_REC_HEADER, size, 0x80);
    // The subtree length becomes the record's own length, so from here on the record counts as
    // holding nothing but itself.
    pelu_wr32(p + PELU_REC_SUBTREE, size);
    for (uint8_t off : cls->style_bytes) {
        // The list ends at the first 0. The bytes must be cleared because the fill set bit 7 in
        // each: in a rect, byte 47 would claim that style bit 7, system-events, is set.
        if (off == 0) break;
        w.u8(off, 0);
    }
    prv_group_defaults(w, kind);
    // The result can be ignored: the class lookup above has already ruled out an index without a
    // row.
    prv_kind_defaults(w, kind & PELU_KIND_INDEX_MASK);
    return 0;
}

// Marks one attribute in the record's style bits. The descriptor must have been resolved for this
// very kind, since the same attribute has other bit numbers elsewhere: y is bit 20 in a rect but
// 34 in a text. The function checks that the byte exists, not that the attribute belongs to the
// kind.
int32_t set_xml_elem_attribute_style_bit(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor) {
    uint32_t size = 0;
    uint8_t* p = prv_record(view, handle, &size);
    const PELUelementClass* cls = p != nullptr ? get_svgml_kind_class(pelu_rec_kind(p)) : nullptr;
    if (cls == nullptr || !(descriptor & PELU_ATTR_RESOLVED)) {
        return glueReportError(PELU_ERR_INVALID, "set_xml_elem_attribute_style_bit", 5790), PELU_ERR_INVALID;
    }
    uint32_t bit = pelu_attr_style_bit(descriptor);
    uint32_t byte = bit / 8;
    // The range test comes first, as it guards the two table reads after it. A 0 means that the
    // kind has no such style byte, and the last test keeps the write inside a record that is
    // shorter than its layout.
    if (byte >= 6 || cls->style_bytes[byte] == 0 || cls->style_bytes[byte] >= size) {
        return glueReportError(PELU_ERR_INVALID, "set_xml_elem_attribute_style_bit", 5797), PELU_ERR_INVALID;
    }
    // For bit 20 of a rect, byte is 2, so the style byte is at 73 and the mask is 1 << 4, or 16.
    p[cls->style_bytes[byte]] |= static_cast<uint8_t>(1u << (bit % 8));
    return 0;
}

// Calls set_xml_elem_attribute with a null value for each attribute whose style bit is set, in
// ascending bit order. It stops at the first failure, and attributes handled before that stay as
// they are then.
int32_t reset_styled_xml_elem_attributes(PELUview* view, PELUelementHandle handle) {
    uint32_t size = 0;
    uint8_t* p = prv_record(view, handle, &size);
    const PELUelementClass* cls = p != nullptr ? get_svgml_kind_class(pelu_rec_kind(p)) : nullptr;
    if (cls == nullptr)
        return glueReportError(PELU_ERR_INVALID, "reset_styled_xml_elem_attributes", 5812), PELU_ERR_INVALID;
    uint32_t kind = pelu_rec_kind(p);
    // A style record uses byte 23 for its own selector bit and is left untouched, which counts as
    // success.
    if (kind == PELU_KIND_STYLE) return 0;
    for (uint32_t byte = 0; byte < 6 && cls->style_bytes[byte] != 0; byte++) {
        for (uint32_t bit = 0; bit < 8; bit++) {
            // the record may move while an attribute is set, so read it afresh
            p = get_xml_elem_handle_pointer(view, handle, nullptr);
            // The handle is resolved again for each bit because a pointer from the last round may
            // be stale. The class pointer stays good, as it points into a static table, and the
            // kind was copied before the loop.
            if (p == nullptr) return PELU_ERR_INVALID;
            if (!(p[cls->style_bytes[byte]] & (1u << bit))) continue;
            PELUattributeHandle d = get_xml_elem_style_bit_attribute(kind, byte * 8 + bit, p);
            // A set bit that matches no attribute, such as bit 31 in a rect, gives d = 0 and is
            // reported as an error, just like a failed set.
            if (d == 0 || set_xml_elem_attribute(view, handle, d, nullptr, 0) != 0) {
                return glueReportError(PELU_ERR_INVALID, "reset_styled_xml_elem_attributes", 5826), PELU_ERR_INVALID;
            }
        }
    }
    return 0;
}

// Folds the record layout into one number: attribute offsets, private offsets, style byte places
// and record sizes. Names, types, ids and bit numbers are not fed in as such, so retyping an
// attribute in place leaves the result the same. The feeding order is part of the result.
uint32_t get_svgml_schema_hash() {
    uint32_t h;
    pelu_hash_init(&h, 20200414u);
    for (uint32_t v : {0u, 4u, 8u, 12u}) pelu_hash_add(&h, v);
    for (uint32_t g = 0; g < PELU_GROUP_COUNT; g++) {
        // Offsets go in list order, so moving a field or swapping two entries with different
        // offsets alters the input of the hash.
        for (uint32_t i = 0; i < k_groups[g].count; i++) pelu_hash_add(&h, pelu_attr_offset(k_groups[g].attributes[i]));
        for (uint32_t i = 0; i < k_groups[g].private_count; i++) pelu_hash_add(&h, k_groups[g].private_fields[i]);
    }
    for (const PELUelementClass& cls : k_kinds) {
        for (uint32_t i = 0; i < cls.own_count; i++) pelu_hash_add(&h, pelu_attr_offset(cls.own[i]));
        for (uint32_t i = 0; i < cls.private_count; i++) pelu_hash_add(&h, cls.private_fields[i]);
        // Six places are fed in for each kind, unused ones as 0; the table has eight, but the code
        // that sets style bits uses no more than six. The repeated textarea row is fed in like any
        // other.
        for (uint32_t i = 0; i < 6; i++) pelu_hash_add(&h, cls.style_bytes[i]);
        pelu_hash_add(&h, cls.size);
    }
    pelu_hash_add(&h, 0);
    pelu_hash_add(&h, 4);
    return pelu_hash_get(&h);
}
