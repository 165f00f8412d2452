// Steps the dial and chart families share (see the header).
#include "products/common/src/qx_apps/widgets/qx_shape_parts.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_value_widget.h"
#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Reads and writes the parts of shapes, animations and groups. Attributes go through the library's
// calls, while animation values, durations and group transforms are accessed at fixed byte
// offsets, so each accessor checks the element's kind before touching memory. Animation values
// share one table that tells where a kind keeps them and how wide they are. On an element of the
// wrong kind those raw setters do nothing and the getters return 0x80000000. The child functions
// rely on subtree sizes to find where an element ends.
constexpr uint32_t k_kind_arc = 5, k_kind_gradient_arc = 13, k_kind_g = 12;
constexpr uint32_t k_group_transform = 60;  // translation x, y, z; rotation angle, axis x, y, z; scale
constexpr uint32_t k_anim_dur = 48;
// Also a possible stored word, so a caller cannot tell an undefined value from a refused read.
constexpr uint32_t k_unset32 = 0x80000000u;

// Where an animation kind keeps its start and end values.
struct tPrvAnimKind {
    uint32_t index;
    // Byte offsets from the element's start to the first component; further components follow at
    // steps of `width`.
    uint16_t from, to;
    uint8_t width;
    uint8_t components;
    // True when the values are length words, so a plain number has to pass through Qx_Length
    // first.
    bool length;
};
// In each row `to` is `from` plus width times components. Index 39 has three 4-byte components:
// starts at 84, 88 and 92, ends at 96, 100 and 104. A wrong entry here would make the setters
// overwrite neighbouring fields.
constexpr tPrvAnimKind k_anim_kinds[] = {
    {33, 76, 77, 1, 1, false}, {2, 84, 88, 4, 1, false},  {3, 84, 88, 4, 1, false}, {34, 84, 88, 4, 1, false},
    {38, 84, 88, 4, 1, false}, {35, 84, 86, 2, 1, false}, {36, 84, 88, 4, 1, true}, {37, 84, 86, 2, 1, false},
    {39, 84, 96, 4, 3, false}, {40, 84, 96, 4, 3, true},
};

// Null for elements that are not animations and for animation kinds the table does not list.
const tPrvAnimKind* prv_anim_kind(PELUview* view, int32_t anim) {
    if (!QxShape_IsAnimation(view, anim)) return nullptr;
    uint32_t index = pelu_elem_kind_index(view, anim);
    for (const tPrvAnimKind& k : k_anim_kinds) {
        if (k.index == index) return &k;
    }
    return nullptr;
}

// Sets *kind even on failure, to null; callers test the returned pointer before using it.
uint8_t* prv_anim_field(PELUview* view, int32_t anim, uint32_t component, bool to, const tPrvAnimKind** kind) {
    *kind = prv_anim_kind(view, anim);
    if (*kind == nullptr) return nullptr;
    // A component the kind lacks falls back to the first, so asking for y of a single-value
    // animation reaches its only value and stays inside the field.
    if (component >= (*kind)->components) component = 0;
    return pelu_elem(view, anim) + (to ? (*kind)->to : (*kind)->from) + (*kind)->width * component;
}

// Narrow fields keep only the low bits: 0x12345 written with width 2 stores 0x2345.
void prv_put(uint8_t* p, uint8_t width, uint32_t word) {
    if (width == 1)
        *p = static_cast<uint8_t>(word);
    else if (width == 2)
        pelu_wr16(p, static_cast<uint16_t>(word));
    else
        pelu_wr32(p, word);
}
uint32_t prv_get(const uint8_t* p, uint8_t width) {
    // A byte is widened without its sign, so 0xFF comes back as 255.
    return width == 1 ? p[0] : width == 2 ? pelu_rd16(p) : pelu_rd32(p);
}

}  // namespace

// Writes through a temporary handle, which is deleted whether or not the write succeeds.
int32_t QxShape_SetShort(PELUview* view, int32_t element, uint32_t attribute, int16_t value) {
    if (!pelu_elem_has_attr(view, element, attribute)) return PELU_ERR_INVALID;
    PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(element));
    if (h == 0) return PELU_ERR_NO_MEMORY;
    // Attribute numbers start at 1 and table rows at 0.
    const PELUattributeRow* row = get_xml_attribute_row(attribute - 1);
    int32_t status = set_xml_elem_attribute(view, h, row->descriptor, &value, sizeof value);
    delete_xml_elem_handle(view, h);
    return status;
}

int16_t QxShape_Short(PELUview* view, int32_t element, uint32_t attribute) {
    // The cast turns the 0x8000 default into -32768, so a missing attribute looks the same as a
    // stored -32768.
    return static_cast<int16_t>(pelu_elem_attr(view, element, attribute, 0x8000u) & 0xFFFFu);
}

int32_t QxShape_SetPixels(PELUview* view, int32_t element, uint32_t attribute, int32_t pixels) {
    return Qx_Widget_SetWord(view, element, attribute, Qx_Length(0, pixels));
}

int32_t QxShape_Pixels(PELUview* view, int32_t element, uint32_t attribute, int32_t reference) {
    if (!pelu_elem_has_attr(view, element, attribute)) return 0;
    return Qx_Widget_Resolve(Qx_Widget_Word(view, element, attribute), reference);
}

bool QxShape_IsArc(PELUview* view, int32_t element) {
    if (!pelu_elem_valid(view, element)) return false;
    uint32_t k = pelu_elem_kind_index(view, element);
    return k == k_kind_arc || k == k_kind_gradient_arc;
}

// The start angle is a length attribute and the sweep a 16-bit one, hence two setters. If the
// start is refused the sweep is not tried; with both kept, the result is 0 and nothing changes.
int32_t QxShape_SetArc(PELUview* view, int32_t arc, int32_t start, int32_t sweep) {
    if (!QxShape_IsArc(view, arc)) return PELU_ERR_INVALID;
    int32_t status = 0;
    if (start != QX_SHAPE_KEEP) status = QxShape_SetPixels(view, arc, kpelu_attr_start_angle, start);
    if (status == 0 && sweep != QX_SHAPE_KEEP) {
        status = QxShape_SetShort(view, arc, kpelu_attr_sweep_angle, static_cast<int16_t>(sweep));
    }
    return status;
}

bool QxShape_IsAnimation(PELUview* view, int32_t element) {
    return pelu_elem_valid(view, element) && (pelu_elem_kind_word(view, element) & PELU_KIND_ANIMATION_GROUP) != 0;
}

void QxShape_AnimSetTo(PELUview* view, int32_t anim, uint32_t component, int32_t value) {
    const tPrvAnimKind* kind = prv_anim_kind(view, anim);
    if (kind == nullptr) return;
    // Only the plain number is wrapped here; QxShape_AnimSetToWord stores its word as given, so a
    // length is not wrapped twice.
    QxShape_AnimSetToWord(view, anim, component, kind->length ? Qx_Length(0, value) : static_cast<uint32_t>(value));
}

void QxShape_AnimSetFromWord(PELUview* view, int32_t anim, uint32_t component, uint32_t word) {
    const tPrvAnimKind* kind = nullptr;
    uint8_t* p = prv_anim_field(view, anim, component, false, &kind);
    if (p != nullptr) prv_put(p, kind->width, word);
}

void QxShape_AnimSetToWord(PELUview* view, int32_t anim, uint32_t component, uint32_t word) {
    const tPrvAnimKind* kind = nullptr;
    uint8_t* p = prv_anim_field(view, anim, component, true, &kind);
    if (p != nullptr) prv_put(p, kind->width, word);
}

uint32_t QxShape_AnimToWord(PELUview* view, int32_t anim, uint32_t component) {
    const tPrvAnimKind* kind = nullptr;
    const uint8_t* p = prv_anim_field(view, anim, component, true, &kind);
    return p != nullptr ? prv_get(p, kind->width) : k_unset32;
}

uint32_t QxShape_AnimFromWord(PELUview* view, int32_t anim, uint32_t component) {
    const tPrvAnimKind* kind = nullptr;
    const uint8_t* p = prv_anim_field(view, anim, component, false, &kind);
    return p != nullptr ? prv_get(p, kind->width) : k_unset32;
}

void QxShape_AnimSetDuration(PELUview* view, int32_t anim, uint32_t ms) {
    if (QxShape_IsAnimation(view, anim)) pelu_wr32(pelu_elem(view, anim) + k_anim_dur, ms);
}

uint32_t QxShape_AnimDuration(PELUview* view, int32_t anim) {
    return QxShape_IsAnimation(view, anim) ? pelu_rd32(pelu_elem(view, anim) + k_anim_dur) : k_unset32;
}

bool QxShape_IsGroup(PELUview* view, int32_t element) {
    return pelu_elem_valid(view, element) && pelu_elem_kind_index(view, element) == k_kind_g;
}

void QxShape_SetTranslate(PELUview* view, int32_t group, uint32_t component, uint32_t word) {
    // Component 3 would land on the rotation angle, which follows the three translation words.
    if (!QxShape_IsGroup(view, group) || component > 2) return;
    pelu_wr32(pelu_elem(view, group) + k_group_transform + 4 * component, word);
}

uint32_t QxShape_Translate(PELUview* view, int32_t group, uint32_t component) {
    if (!QxShape_IsGroup(view, group) || component > 2) return k_unset32;
    return pelu_rd32(pelu_elem(view, group) + k_group_transform + 4 * component);
}

void QxShape_SetRotation(PELUview* view, int32_t group, int64_t degrees) {
    if (!QxShape_IsGroup(view, group)) return;
    uint8_t* r = pelu_elem(view, group) + k_group_transform + 12;
    // Tested before the multiplication, which would overflow 32 bits outside this range. 90
    // degrees is stored as 0x5A0000; 40000 is stored as undefined.
    bool fits = degrees >= -32768 && degrees <= 32767;
    pelu_wr32(r, fits ? static_cast<uint32_t>(static_cast<int32_t>(degrees) * 65536) : k_unset32);
    // The axis is rewritten each time as (0, 0, 1.0), so an axis set earlier does not tilt the
    // rotation.
    pelu_wr32(r + 4, 0);
    pelu_wr32(r + 8, 0);
    pelu_wr32(r + 12, 0x10000u);
}

uint32_t QxShape_Rotation(PELUview* view, int32_t group) {
    if (!QxShape_IsGroup(view, group)) return k_unset32;
    return pelu_rd32(pelu_elem(view, group) + k_group_transform + 12);
}

// The element after the parent is its first child only if it starts before the parent's end; for a
// childless parent it lies at or past that end.
int32_t QxShape_FirstChild(PELUview* view, int32_t parent) {
    if (!pelu_elem_valid(view, parent)) return PELU_REF_UNDEFINED;
    int32_t end = parent + static_cast<int32_t>(pelu_elem_subtree(view, parent));
    int32_t c = pelu_elem_next(view, parent);
    return pelu_elem_valid(view, c) && c < end ? c : PELU_REF_UNDEFINED;
}

int32_t QxShape_NextSibling(PELUview* view, int32_t parent, int32_t child) {
    if (!pelu_elem_valid(view, parent) || !pelu_elem_valid(view, child)) return PELU_REF_UNDEFINED;
    int32_t end = parent + static_cast<int32_t>(pelu_elem_subtree(view, parent));
    // Jumps over the child's whole subtree, so its descendants are not taken for siblings. For a
    // parent at 100 of size 300 and a child at 140 of size 80, the next is at 220, below the end
    // at 400.
    int32_t c = child + static_cast<int32_t>(pelu_elem_subtree(view, child));
    return pelu_elem_valid(view, c) && c < end ? c : PELU_REF_UNDEFINED;
}

// Deeper elements with the same id are not considered, which matters when nested widgets reuse
// ids.
int32_t QxShape_DirectChild(PELUview* view, int32_t parent, const char* id) {
    for (int32_t c = QxShape_FirstChild(view, parent); c != PELU_REF_UNDEFINED;
         c = QxShape_NextSibling(view, parent, c)) {
        if (std::strcmp(pelu_elem_id_text(view, c), id) == 0) return c;
    }
    return PELU_REF_UNDEFINED;
}

int32_t QxShape_Enclosing(PELUview* view, int32_t element, const char* type) {
    // Climbs through the parents until one matches or the parent is no longer a valid element.
    for (int32_t e = element; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        if (QxValue_IsType(view, e, type)) return e;
    }
    return PELU_REF_UNDEFINED;
}
