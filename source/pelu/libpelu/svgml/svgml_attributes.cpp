// Setting element attributes: storing a value, or the undefined pattern of its
// type, at the descriptor's place in the record.
#include "source/pelu/libpelu/svgml/svgml_attributes.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Stored size and undefined pattern (one repeated word) of each value type.
struct tPrvValueType {
    uint8_t size;
    uint8_t word;  // width of the repeated word
    uint32_t undefined;
};
constexpr tPrvValueType k_value_types[23] = {
    {0, 0, 0},            // none
    {1, 1, 0x80},         // enum
    {2, 2, 0x8000},       // short
    {4, 4, 0x80000000u},  // int
    {4, 4, 0x80000000u},  // event
    {4, 4, 0x80000000u},  // color
    {4, 4, 0x80000000u},  // fixed
    {4, 4, 0x80000000u},  // length
    {2, 2, 0},            // name
    {2, 2, 0x0100},       // text: the bytes 0x00 0x01
    {4, 4, 0x80000000u},  // duration
    {4, 4, 0},            // event set: empty
    {2, 2, 0x8000},       // keycode
    {12, 4, 0x80000000u}, // translate
    {16, 4, 0x80000000u}, // rotate
    {12, 4, 0x80000000u}, // scale
    {40, 4, 0x80000000u}, // transform
    {8, 2, 0x8000},       // easing
    {2, 2, 0x8000},       // shortfixed
    {8, 4, 0},            // animation trigger: empty set, then an undefined offset
    {2, 2, 0},            // type
    {2, 2, 0xFFFF},       // path
    {2, 2, 0x8000},       // bitmask
};

}  // namespace

int32_t set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                               const void* data, uint32_t length) {
    uint8_t* p = get_xml_elem_handle_pointer(view, handle, nullptr);
    uint32_t type = pelu_attr_type(descriptor);
    if (p == nullptr || !(descriptor & PELU_ATTR_RESOLVED) || type > 22) {
        return glueReportError(PELU_ERR_INVALID, "set_xml_elem_attribute", 9240), PELU_ERR_INVALID;
    }
    const tPrvValueType& t = k_value_types[type];
    uint32_t off = pelu_attr_offset(descriptor);
    if (t.size == 0) return 0;
    if (off + t.size > pelu_rec_own(p)) return glueReportError(14, "set_xml_elem_attribute", 9254), 14;
    if (data != nullptr) {
        if (length != t.size) return glueReportError(14, "set_xml_elem_attribute", 9262), 14;
        std::memcpy(p + off, data, t.size);
        return 0;
    }
    for (uint32_t i = 0; i < t.size; i += t.word) {
        if (t.word == 1) p[off + i] = static_cast<uint8_t>(t.undefined);
        else if (t.word == 2) pelu_wr16(p + off + i, static_cast<uint16_t>(t.undefined));
        else pelu_wr32(p + off + i, t.undefined);
    }
    if (type == kpelu_type_trigger) pelu_wr32(p + off + 4, 0x80000000u);
    return 0;
}
