// Steps the small widget families share (see the header).
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"

#include <atomic>
#include <cstring>

#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {
// One observer serves the whole process rather than one per view; null, the starting value, means
// nobody watches.
std::atomic<tQxWidgetFireObserver> s_observer{nullptr};
}  // namespace

// Bits 28 to 31 play no part in the sum, so a word carrying QX_LENGTH_RELATIVE resolves to its
// bare offset. For example, Qx_Length(50, -10) against 336 gives 168 - 10 = 158.
int32_t Qx_Widget_Resolve(uint32_t length, int32_t reference) {
    if (length == QX_LENGTH_UNDEFINED) return 0;
    int32_t px = static_cast<int16_t>(length & 0xFFFF);
    auto pct = static_cast<int32_t>((length >> 16) & 0xFFF);
    // Sign-extends the 12-bit per cent field: 0xFFF becomes -1.
    if (pct & 0x800) pct -= 0x1000;
    return px + pct * reference / 100;
}

int32_t Qx_Widget_FindBelow(PELUview* view, int32_t root, const char* id) {
    if (!pelu_elem_valid(view, root) || id == nullptr) return PELU_REF_UNDEFINED;
    // The subtree's extent added to root gives the first reference past it; without this bound the
    // walk would run on into the elements after root.
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    for (int32_t e = pelu_elem_next(view, root); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return e;
    }
    return PELU_REF_UNDEFINED;
}

uint8_t Qx_Widget_Display(PELUview* view, int32_t element) { return get_svgml_display(view, element); }

void Qx_Widget_SetDisplay(PELUview* view, int32_t element, uint8_t display) {
    uint8_t* p = pelu_elem_attr_pointer(view, element, kpelu_attr_display);
    // Written straight into the element's record; an element without a display attribute is left
    // alone, and the caller is not told.
    if (p != nullptr) *p = display;
}

int32_t Qx_Widget_SetWord(PELUview* view, int32_t element, uint32_t attribute, uint32_t word) {
    // Tested before the handle exists, so this exit has nothing to release.
    if (!pelu_elem_has_attr(view, element, attribute)) return PELU_ERR_INVALID;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    // Attribute numbers start at 1 and rows at 0, so attribute 1 is row 0.
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    int32_t status = set_xml_elem_attribute(view, h, row->descriptor, &word, sizeof word);
    delete_xml_elem_handle(view, h);
    return status;
}

uint32_t Qx_Widget_Word(PELUview* view, int32_t element, uint32_t attribute) {
    // An absent attribute reads as the undefined length, which Qx_Widget_Resolve turns into 0.
    return pelu_elem_attr(view, element, attribute, QX_LENGTH_UNDEFINED);
}

int32_t Qx_Widget_SetFloat(PELUview* view, int32_t element, const char* name, float value) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    PELUattributeHandle a = peluGetAttribute(view, h, name);
    // An unknown name becomes a status instead of an early return, so the temporary handle is
    // still deleted below.
    int32_t status = a != 0 ? peluSetFloatAttributeValue(view, h, a, value) : PELU_ERR_INVALID;
    delete_xml_elem_handle(view, h);
    return status;
}

int32_t Qx_Widget_SetAttrText(PELUview* view, int32_t element, const char* name, const char* text) {
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    int32_t status = peluSetElementAttributeValue(view, h, name, text);
    delete_xml_elem_handle(view, h);
    return status;
}

int32_t Qx_Widget_Fire(PELUview* view, int32_t element, int64_t time, uint32_t code, uint32_t flags) {
    if (!pelu_elem_valid(view, element)) return PELU_ERR_INVALID;
    // Loaded once, so the null test and the call see the same pointer even if the observer is
    // replaced in between. It runs before the trigger and so sees the event whatever status the
    // library returns.
    tQxWidgetFireObserver observer = s_observer.load();
    if (observer != nullptr) observer(view, element, code, flags);
    return trigger_event_animations(view, static_cast<uint32_t>(element), time, code, flags);
}

void Qx_Widget_SetFireObserver(tQxWidgetFireObserver observer) { s_observer.store(observer); }
