// TextElement's overflow test: whether the element's layout shows all of its text.
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

namespace {

// Lays the element out again on each read and compares the count the layout reports as shown with
// the stored length. The result is also written to the binding's status word, so reading the
// property overwrites whatever that word held.
tQxJsValue prv_text_overflowing(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    auto offset = plumo_assoc_offset(b);
    const uint8_t* r = pelu_elem(b->view, static_cast<int32_t>(offset));
    if (r == nullptr) return Qx_JsEngine_Boolean(false);
    int32_t length = pelu_rd16(r + PELU_TEXT_LENGTH);
    uint32_t kind = pelu_elem_kind_word(b->view, static_cast<int32_t>(offset)) & PELU_KIND_VALUE_MASK;
    // shown starts at the full length, so a layout call that leaves it alone reads as no overflow.
    int32_t width = 0, height = 0, shown = length;
    if (kind == 0x6F41D) {
        // No height of its own: only its row limit stops the layout.
        uint32_t rows = pelu_elem_attr(b->view, static_cast<int32_t>(offset), kpelu_attr_rows, 0x8000);
        calculate_textarea_metrics(b->view, offset, &width, &height, &shown, 0x80000000u, rows);
    } else {
        int32_t line = 0, size = 0;
        calculate_text_metrics(b->view, offset, &width, &height, &line, &size, &shown);
    }
    // A stored length of 16 with 12 shown gives true and status 1; with 16 shown it gives false
    // and status 0.
    bool overflowing = shown < length;
    b->status = overflowing ? 1 : 0;
    return Qx_JsEngine_Boolean(overflowing);
}

}  // namespace

void plumo_text_class_init(tQxJsValue prototype) {
    plumo_define_accessor(prototype, plumo_magic_id_of("textOverflowing"), prv_text_overflowing, nullptr);
}
