// Element record access for the runtime.
#include "source/pelu/libpelu/event/event_elements.h"

#include <cstring>

#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Fixed fields of the shared groups.
constexpr uint32_t k_core_id = 14;
constexpr uint32_t k_interaction_type = 20;

}  // namespace

bool pelu_elem_valid(PELUview* view, int32_t element) {
    if (view == nullptr || element < 0) return false;
    auto off = static_cast<uint32_t>(element);
    return off >= view->start && off < view->end;
}

uint8_t* pelu_elem(PELUview* view, int32_t element) {
    if (!pelu_elem_valid(view, element)) return nullptr;
    return get_svgml_buffer_pointer(view, static_cast<uint32_t>(element));
}

uint32_t pelu_elem_kind_word(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    return r != nullptr ? pelu_rec_kind(r) : 0;
}

uint32_t pelu_elem_kind_index(PELUview* view, int32_t element) {
    return pelu_elem_kind_word(view, element) & PELU_KIND_INDEX_MASK;
}

int32_t pelu_elem_parent(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    if (r == nullptr) return PELU_REF_UNDEFINED;
    auto p = static_cast<int32_t>(pelu_rec_parent(r));
    return pelu_elem_valid(view, p) ? p : PELU_REF_UNDEFINED;
}

uint32_t pelu_elem_subtree(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    return r != nullptr ? pelu_rec_subtree(r) : 0;
}

uint32_t pelu_elem_own(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    return r != nullptr ? pelu_rec_own(r) : 0;
}

uint16_t pelu_elem_type(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    if (r == nullptr || (pelu_rec_kind(r) & PELU_KIND_INTERACTION) == 0) return 0;
    return pelu_rd16(r + k_interaction_type);
}

uint16_t pelu_elem_id_name(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    if (r == nullptr || (pelu_rec_kind(r) & PELU_KIND_CORE) == 0) return 0;
    return pelu_rd16(r + k_core_id);
}

const char* pelu_elem_id_text(PELUview* view, int32_t element) {
    uint16_t id = pelu_elem_id_name(view, element);
    return id != 0 ? get_svgml_name_string(view, id) : "";
}

uint8_t* pelu_elem_attr_pointer(PELUview* view, int32_t element, uint32_t attribute) {
    uint8_t* r = pelu_elem(view, element);
    if (r == nullptr || attribute == 0 || attribute > PELU_ATTRIBUTE_COUNT) return nullptr;
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    if (row == nullptr) return nullptr;
    uint32_t type = 0;
    uint32_t at = get_elem_attribute_offset(r, row->descriptor, &type);
    if (at == 0x80000000u || at == 0) return nullptr;
    return r + at;
}

bool pelu_elem_has_attr(PELUview* view, int32_t element, uint32_t attribute) {
    return pelu_elem_attr_pointer(view, element, attribute) != nullptr;
}

uint32_t pelu_elem_attr(PELUview* view, int32_t element, uint32_t attribute, uint32_t missing) {
    uint8_t* p = pelu_elem_attr_pointer(view, element, attribute);
    if (p == nullptr) return missing;
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    const PELUvalueType* type = get_svgml_value_type(pelu_attr_type(row->descriptor));
    uint32_t size = type != nullptr ? type->size : 4;
    if (size == 1) return *p;
    if (size == 2) return pelu_rd16(p);
    return pelu_rd32(p);
}

void pelu_elem_attr_text(PELUview* view, int32_t element, uint32_t attribute, char* out, uint32_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (!pelu_elem_has_attr(view, element, attribute)) return;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return;
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    if (get_xml_elem_attribute_string(view, h, row->descriptor, out, size) != 0) out[0] = '\0';
    delete_xml_elem_handle(view, h);
}

bool pelu_elem_skipped_kind(PELUview* view, int32_t element) {
    uint32_t k = pelu_elem_kind_index(view, element);
    return k == PELU_KIND_INDEX_DEFS || k == PELU_KIND_INDEX_MASK_ELEM || k == PELU_KIND_INDEX_SYMBOL;
}

int32_t pelu_elem_next(PELUview* view, int32_t element) {
    uint32_t own = pelu_elem_own(view, element);
    if (own == 0) return PELU_REF_UNDEFINED;
    int32_t next = element + static_cast<int32_t>(own);
    return pelu_elem_valid(view, next) ? next : PELU_REF_UNDEFINED;
}

int32_t pelu_elem_skip(PELUview* view, int32_t element) {
    uint32_t size = pelu_elem_subtree(view, element);
    if (size == 0) size = pelu_elem_own(view, element);
    if (size == 0) return PELU_REF_UNDEFINED;
    int32_t next = element + static_cast<int32_t>(size);
    return pelu_elem_valid(view, next) ? next : PELU_REF_UNDEFINED;
}

bool pelu_elem_contains(PELUview* view, int32_t a, int32_t b) {
    if (!pelu_elem_valid(view, a) || !pelu_elem_valid(view, b)) return false;
    return b >= a + static_cast<int32_t>(pelu_elem_own(view, a)) &&
           b < a + static_cast<int32_t>(pelu_elem_subtree(view, a));
}
