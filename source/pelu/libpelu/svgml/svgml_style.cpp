// Style rules of documents: the apply-style state. Selectors are not compiled
// yet, so style elements are not kept.
#include "source/pelu/libpelu/svgml/svgml_style.h"

#include <cstring>

#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

int32_t set_apply_style(PELUview* view, PELUelementHandle handle, const char* text, size_t length) {
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr || text == nullptr) return PELU_ERR_INVALID;
    static constexpr const char* k_states[] = {"at-parse", "at-use", "at-load"};
    for (uint32_t i = 0; i < 3; i++) {
        if (std::strlen(k_states[i]) == length && std::memcmp(k_states[i], text, length) == 0) {
            pelu_wr32(r, (pelu_rd32(r) & ~PELU_ELEM_APPLY_MASK) | (i << PELU_ELEM_APPLY_SHIFT));
            return 0;
        }
    }
    uint32_t id = (pelu_rec_kind(r) & 0x400) ? pelu_rd16(r + 14) : 0;
    report_parse_error(view, id, PELU_ERR_INVALID, "Invalid value", text, static_cast<int32_t>(length));
    return PELU_ERR_INVALID;
}

int32_t parse_and_set_style_selector(PELUview* view, PELUelementHandle handle, const char* text, size_t length) {
    (void)view;
    (void)handle;
    (void)text;
    (void)length;
    return 0;
}
