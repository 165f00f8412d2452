// Element attributes: resolving descriptors, storing, reading, parsing and
// printing values, text buffers, tspans and widget data sizes.
#include "source/pelu/libpelu/svgml/svgml_attributes.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/graphics/graphics_path.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_media.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_style.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

constexpr const char* k_elems_source = "source/pelu/libpelu/svgml/svgml_elems";
// The 32-bit mark for "undefined"; the 16-bit fields of this module use 0x8000 instead. It is also
// returned as the offset when an attribute does not exist on a record.
constexpr uint32_t k_undef32 = 0x80000000u;
constexpr uint32_t k_view_b_modified = 1u << 14;
constexpr uint32_t k_scratch_size = 40;

// Kind indices and values this module specialises or recognises.
enum : uint32_t {
    // These are the low index bits of a kind word, as prv_index() extracts them, not whole kinds.
    // Indices 33 to 40 have no names here: they are the kinds an animation record turns into once
    // its value type is known, see prv_specialise().
    k_index_animate = 2,
    k_index_animate_color = 3,
    k_index_animate_transform = 4,
    k_index_canvas = 7,
    k_index_filter = 11,
    k_index_mask = 19,
    k_index_path = 20,
    k_index_svg = 25,
    k_index_symbol = 26,
    k_index_text = 27,
    k_index_text_arc = 28,
    k_index_text_area = 29,
    k_index_use = 31,
    k_index_tspan = 42,
    k_index_filter_instance = 43,
    k_index_mask_instance = 44,
};
constexpr uint32_t k_kind_style = PELU_KIND_STYLE;
constexpr uint32_t k_kind_image = 0x2340F;
// Whole first word of a new tspan record. Its low byte 0x2A is 42, the value of k_index_tspan.
constexpr uint32_t k_tspan_kind_word = 0x370C742Au;

// Text kinds: text start, text length, capacity, flags byte, buffer offset.
constexpr uint32_t k_text_start = 62;
// A tspan record keeps its own start and length at these same two offsets, so code that reads the
// length works for text elements and their tspans alike.
constexpr uint32_t k_text_length = 64;
constexpr uint32_t k_text_flags = 67;
// The capacity counts the terminator, so a buffer with capacity 21 takes at most 20 bytes of text.
constexpr uint32_t k_text_capacity = 90;
constexpr uint32_t k_text_max_tspans = 92;
constexpr uint8_t k_text_flag_new = 0x01;
constexpr uint8_t k_text_flag_line_cache = 0x02;
// Lengths and capacities live in 16-bit fields where 0x8000 means undefined, so 0x7FFF is the
// largest usable value.
constexpr uint32_t k_text_length_max = 0x7FFF;

// Animation records.
constexpr uint32_t k_anim_target = 64;
// Flag bits at this offset record what a change of the target affects: the line layout of a text
// area or the geometry of a viewport element. They are worked out once, when the target attribute
// is set.
constexpr uint32_t k_anim_flags = 74;
constexpr uint32_t k_anim_type = 75;
constexpr uint8_t k_anim_flag_text_layout = 1u << 3;
constexpr uint8_t k_anim_flag_viewport = 1u << 4;

// Path data starts with a 16-bit count of the bytes used, and the commands follow at offset 59.
// The offset is odd, so the fields must go through the pelu_rd16() and pelu_wr16() helpers, not
// through a cast pointer.
constexpr uint32_t k_path_data = 57;
constexpr uint32_t k_type_handle = 20;
// Counts the terminator: a family name of 31 characters passes and one of 32 is refused.
constexpr uint32_t k_font_family_max = 32;

uint32_t prv_index(const uint8_t* p) { return pelu_rec_kind(p) & PELU_KIND_INDEX_MASK; }
// Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
uint32_t prv_align4(uint32_t v) { return (v + 3) & ~3u; }

bool prv_is_viewport(uint32_t index) {
    return index == k_index_canvas || index == k_index_mask || index == k_index_svg || index == k_index_symbol ||
           index == k_index_use || index == k_index_mask_instance;
}
bool prv_is_text_kind(uint32_t index) {
    return index == k_index_text || index == k_index_text_arc || index == k_index_text_area;
}
// Content follows the fixed fields of the kind, whose size differs. Callers use 0 as "this kind
// has no text buffer", which is unambiguous because a record starts with its kind word.
uint32_t prv_text_buffer_offset(uint32_t index) {
    return index == k_index_text ? 106 : index == k_index_text_arc ? 114 : index == k_index_text_area ? 112 : 0;
}
// Takes positions in the style-bit numbering, not attribute ids. A change to one of these
// attributes makes a text area's cached lines wrong.
bool prv_text_layout_bit(uint32_t bit) {
    return (bit >= 19 && bit <= 31) || bit == 35 || bit == 36 || (bit >= 38 && bit <= 40);
}
// Style-bit positions whose change can alter the area an element covers. Bit 35 also belongs to
// the text layout set, so which effect it has depends on the kind the caller checked first.
bool prv_geometry_bit(uint32_t bit) { return (bit >= 27 && bit <= 30) || bit == 35; }

// Context name id of reports: the element's id name.
uint32_t prv_context(const uint8_t* p) {
    // The id field at offset 14 is read only for kinds of the core group; other records may hold
    // something else there. A null record is allowed and gives 0, so reports work without an
    // element.
    return p != nullptr && (pelu_rec_kind(p) & PELU_KIND_CORE) ? pelu_rd16(p + 14) : 0;
}

// Hands the code back so a caller can report and return in one statement. Functions that return a
// handle or a pointer use it with the comma operator to report and yield 0 or null.
int32_t prv_error(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

int32_t prv_report(PELUview* view, uint32_t context, int32_t code, const char* message, const char* subject) {
    report_parse_error(view, context, code, message, subject,
                       subject != nullptr ? static_cast<int32_t>(std::strlen(subject)) : -1);
    return code;
}

// Index of a kind's first own attribute in its style-bit numbering.
uint32_t prv_first_own_bit(uint32_t kind) {
    // Style bits number the attributes of the shared groups first, in group order and only for
    // groups the kind belongs to, then the kind's own. A kind in two groups of 5 and 7 attributes
    // has its own attributes from bit 12 on.
    uint32_t n = 0;
    for (uint32_t g = 0; g < PELU_GROUP_COUNT; g++) {
        const PELUattributeGroup* group = get_svgml_attribute_group(g);
        if (kind & group->kind_mask) n += group->count;
    }
    return n;
}

// The kind's own attribute with an id (the keycode list of kind 37 included).
PELUattributeHandle prv_find_own(const uint8_t* record, uint32_t id) {
    uint32_t kind = pelu_rec_kind(record);
    const PELUelementClass* cls = get_svgml_kind_class(kind);
    if (cls == nullptr) return 0;
    // Own attributes are looked up by position because their descriptors carry offsets that fit
    // this kind only. The search starts behind the shared groups, so a shared attribute is not
    // found here even if its id matches.
    uint32_t first = prv_first_own_bit(kind);
    for (uint32_t i = 0; i < cls->own_count; i++) {
        PELUattributeHandle d = get_xml_elem_style_bit_attribute(kind, first + i, record);
        if (pelu_attr_id(d) == id) return d;
    }
    return 0;
}

// Only the low byte changes; type, offset and style bit stay, so the result still addresses the
// same field.
PELUattributeHandle prv_with_id(PELUattributeHandle d, uint32_t id) { return (d & ~0xFFu) | id; }

// The element's `value` descriptor under the alias id when the element is a
// viewport kind with a widget type, else 0.
PELUattributeHandle prv_value_synonym(const uint8_t* record) {
    // The alias depends on the record's content and not only on its kind: without a widget type
    // handle the same element has no such attribute. The descriptor must therefore be asked for
    // again after the type changes.
    if (record == nullptr || !prv_is_viewport(prv_index(record)) || pelu_rd16(record + k_type_handle) == 0) return 0;
    PELUattributeHandle d = prv_find_own(record, kpelu_attr_value);
    return d != 0 ? prv_with_id(d, kpelu_attr_value_synonym) : 0;
}

uint8_t* prv_record(PELUview* view, PELUelementHandle handle) {
    // The result points into the element buffer. Calls that resize, add or remove records can move
    // it, so the code below fetches the pointer again after such calls.
    return view != nullptr ? get_xml_elem_handle_pointer(view, handle, nullptr) : nullptr;
}

void prv_fill_words(uint8_t* p, uint32_t from, uint32_t to, uint32_t word) {
    // The range is half open: from 84 to 100 writes the four words at 84, 88, 92 and 96.
    for (uint32_t o = from; o < to; o += 4) pelu_wr32(p + o, word);
}
void prv_fill_shorts(uint8_t* p, std::initializer_list<uint32_t> offsets, uint16_t value) {
    for (uint32_t o : offsets) pelu_wr16(p + o, value);
}

// Marks the cached text metrics of a text element stale.
void prv_metrics_stale(uint8_t* p) {
    // Each text kind keeps its metrics at other offsets, and 0x8000 is the undefined mark of
    // 16-bit fields. Other kinds are left untouched, so callers need not check the kind first.
    switch (prv_index(p)) {
        case k_index_text_area: prv_fill_shorts(p, {98}, 0x8000); break;
        case k_index_text_arc: prv_fill_shorts(p, {94, 104}, 0x8000); break;
        case k_index_text: prv_fill_shorts(p, {94, 96}, 0x8000); break;
        default: break;
    }
}

// Resizes a record while keeping a record pointer valid; the pointer is re-read.
int32_t prv_resize(PELUview* view, PELUelementHandle handle, uint32_t size, uint8_t** p) {
    // Pinning must surround the resize so the caller's pointer is known to the buffer while
    // records move. The pointer is read again even when the resize fails, and a record that can no
    // longer be found gives an error whatever the resize returned.
    pin_svgml_pointer(view, p);
    int32_t rc = resize_xml_elem_in_svgml_buffer(view, handle, size);
    unpin_svgml_pointer(view, p);
    *p = prv_record(view, handle);
    return *p == nullptr ? PELU_ERR_INVALID : rc;
}

// The kind of `animate` its target's type makes it.
struct tPrvAnimateKind {
    uint32_t target_type;
    uint32_t kind;
};
constexpr tPrvAnimateKind k_animate_kinds[] = {
    {kpelu_type_enum, 0x80D21},   {kpelu_type_short, 0x80F25},      {kpelu_type_keycode, 0x80F25},
    {kpelu_type_int, 0x80F02},    {kpelu_type_color, 0x80F03},      {kpelu_type_fixed, 0x80F22},
    {kpelu_type_length, 0x80F24}, {kpelu_type_shortfixed, 0x80F23},
};

// Turns the record into another animation kind with its value fields reset.
int32_t prv_specialise(PELUview* view, PELUelementHandle handle, uint8_t** p, uint32_t kind) {
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    // The resize comes before the kind is written: if it fails, the record keeps its old kind and
    // stays consistent with its old size.
    int32_t rc = prv_resize(view, handle, get_svgml_kind_record_size(kind), p);
    if (rc != 0) return rc;
    uint8_t* r = *p;
    // Only the low 20 bits hold the kind. The upper 12 bits belong to the element's state and must
    // survive the change.
    pelu_wr32(r, (pelu_rd32(r) & 0xFFF00000u) | kind);
    // The value fields get the undefined mark of their width: bytes 0x80 for the enum kind, shorts
    // 0x8000 for the 16-bit kinds, words for the rest. Indices 39 and 40 carry twelve words, 84 up
    // to 132, where the other word kinds carry four. The short behind the values starts at 0.
    switch (index) {
        case 33:
            pelu_wr16(r + 80, 0);
            r[76] = r[77] = r[78] = 0x80;
            break;
        case 35:
        case 37:
            pelu_wr16(r + 92, 0);
            prv_fill_shorts(r, {84, 86, 88, 90}, 0x8000);
            break;
        case 3:
        case 34:
        case 36:
        case 38:
            pelu_wr16(r + 100, 0);
            prv_fill_words(r, 84, 100, k_undef32);
            break;
        case 39:
        case 40:
            pelu_wr16(r + 132, 0);
            prv_fill_words(r, 84, 132, k_undef32);
            break;
        default: break;
    }
    return 0;
}

int32_t prv_set_attribute_name(PELUview* view, PELUelementHandle handle, uint8_t** p, PELUattributeHandle target,
                               uint32_t context) {
    // Checks that the animation can handle the target's type, turns a plain `animate` into the
    // kind for that type, then stores the target. The target is written last, so a refused
    // attribute leaves the animation without one.
    uint8_t* r = *p;
    if (!(pelu_rec_kind(r) & PELU_KIND_ANIMATION_GROUP)) {
        return prv_report(view, context, PELU_ERR_INVALID, "Cannot animate datatype", "attributeName");
    }
    // The value fields were laid out for the first target's type, so a second target is refused
    // while one is set. Setting the attribute to undefined clears this word.
    if (pelu_rd32(r + k_anim_target) != 0) {
        return prv_report(view, context, PELU_ERR_INVALID, "Duplicate set for attribute", "attributeName");
    }
    uint32_t index = prv_index(r);
    uint32_t type = pelu_attr_type(target);
    bool ok = false;
    // 38 to 40 are the kinds prv_set_attribute_type() makes from animateTransform, so
    // attributeType may come before attributeName.
    if (index == k_index_animate_transform || (index >= 38 && index <= 40)) {
        ok = type == kpelu_type_transform;
    } else if (index == k_index_animate_color) {
        ok = type == kpelu_type_color;
    } else if (index == k_index_animate) {
        // Specialising changes the record's size and kind, which is allowed only while the
        // document is parsed or loaded.
        if (!(view->flags_b & (PELU_VIEW_B_PARSING | PELU_VIEW_B_LOADING))) return PELU_ERR_BUSY;
        for (const tPrvAnimateKind& k : k_animate_kinds) {
            if (k.target_type != type) continue;
            ok = true;
            // A target type that plain `animate` already stores needs no conversion, so the resize
            // is skipped.
            if (k.kind != get_svgml_kind_class(k_index_animate)->kind) {
                int32_t rc = prv_specialise(view, handle, p, k.kind);
                if (rc != 0) return rc;
            }
        }
    }
    if (!ok) return prv_report(view, context, PELU_ERR_INVALID, "Cannot animate datatype", "attributeName");
    // Specialising may have moved the record, so the pointer taken at the start must not be used
    // any longer.
    r = *p;
    uint8_t flags = r[k_anim_flags];
    // The parent is the element being animated. Its handle is held only while the flags are worked
    // out and is released below, also when no record was found for it.
    PELUelementHandle parent = get_xml_elem_parent_handle(view, handle);
    const uint8_t* target_record = prv_record(view, parent);
    if (target_record != nullptr) {
        // The style bit alone says nothing about the effect: the same position means a layout
        // attribute only on a text area and a geometry attribute only on a viewport kind. Existing
        // flags are kept and only added to.
        uint32_t bit = pelu_attr_style_bit(target);
        uint32_t target_index = prv_index(target_record);
        if (target_index == k_index_text_area && prv_text_layout_bit(bit))
            flags |= k_anim_flag_text_layout;
        else if (prv_is_viewport(target_index) && prv_geometry_bit(bit))
            flags |= k_anim_flag_viewport;
    }
    if (parent != 0) delete_xml_elem_handle(view, parent);
    r[k_anim_flags] = flags;
    pelu_wr32(r + k_anim_target, target);
    return 0;
}

int32_t prv_set_attribute_type(PELUview* view, PELUelementHandle handle, uint8_t** p, int8_t value, uint32_t context) {
    if (!(view->flags_b & (PELU_VIEW_B_PARSING | PELU_VIEW_B_LOADING))) return PELU_ERR_BUSY;
    // The conversion below changes the index to 38, 39 or 40, so a second attributeType fails this
    // test. That is how a duplicate is detected without an extra flag.
    if (prv_index(*p) != k_index_animate_transform) {
        return prv_report(view, context, PELU_ERR_INVALID, "Duplicate set for attribute", "attributeType");
    }
    // The enum values 103 to 105 do not follow the order of the kinds: 104 gives index 38, 105
    // gives 39 and 103 gives 40.
    uint32_t kind = value == 104 ? 0x80D26 : value == 105 ? 0x80D27 : value == 103 ? 0x80D28 : 0;
    if (kind == 0) {
        return prv_report(view, context, PELU_ERR_INVALID, "Invalid transform type", get_svgml_enum_name(value, ""));
    }
    int32_t rc = prv_specialise(view, handle, p, kind);
    if (rc != 0) return rc;
    (*p)[k_anim_type] = static_cast<uint8_t>(value);
    return 0;
}

int32_t prv_set_max_tspans(PELUview* view, PELUelementHandle handle, uint8_t** p, int16_t value, uint32_t context) {
    if (!(view->flags_b & (PELU_VIEW_B_PARSING | PELU_VIEW_B_LOADING)))
        return prv_error(PELU_ERR_BUSY, "set_max_tspans", 8138);
    if (value < 0) return prv_report(view, context, PELU_ERR_INVALID, "Invalid value", "max-tspans");
    // The count is stored for whatever element carries the attribute, but spans are created only
    // for text kinds. The value was checked to be non-negative, so it stays clear of the 0x8000
    // mark.
    pelu_wr16(*p + k_text_max_tspans, static_cast<uint16_t>(value));
    // Every text kind draws styled runs from its spans, so each gets them.
    if (!prv_is_text_kind(prv_index(*p))) return 0;
    // Removing and adding spans can move the text element's record, so the caller's pointer stays
    // pinned until all spans are in place.
    pin_svgml_pointer(view, p);
    // The closed bit is set for the time the spans are searched and added. `added` remembers
    // whether this function set it, so an element that was already closed keeps the bit
    // afterwards.
    bool added = !(pelu_rd32(*p) & PELU_ELEM_CLOSED);
    if (added) pelu_wr32(*p, pelu_rd32(*p) | PELU_ELEM_CLOSED);
    int32_t rc = 0;
    int32_t kept = 0;
    PELUelementHandle previous = 0;
    // Keeps the first `value` spans and removes the others. `previous` is the last kept span and
    // the point the search resumes from, so it does not advance over a removed one. With three
    // spans and a value of 1, the first is kept and the other two go.
    while (true) {
        PELUelementHandle tspan = find_tspan_elem(view, handle, previous, nullptr);
        if (tspan == 0) break;
        if (kept < value) {
            if (previous != 0) delete_xml_elem_handle(view, previous);
            previous = tspan;
            kept++;
        } else if (remove_xml_elem_from_svgml_buffer(view, tspan) != 0) {
            rc = PELU_ERR_INVALID;
            break;
        }
    }
    if (previous != 0) delete_xml_elem_handle(view, previous);
    // Creates only what is missing: with one span kept and a value of 3, two are added. After a
    // failed removal nothing is added.
    for (; rc == 0 && kept < value; kept++) {
        // New spans go directly behind the text element's own record. The offset is worked out
        // anew in each round because the allocation before may have moved the element.
        PELUelementOffset at = get_xml_elem_handle_offset(view, handle) + pelu_rec_own(*p);
        PELUelementHandle tspan = alloc_xml_elem_to_svgml_buffer(view, at, handle, k_tspan_kind_word);
        if (tspan == 0)
            rc = PELU_ERR_NO_MEMORY;
        else
            delete_xml_elem_handle(view, tspan);
    }
    if (added) pelu_wr32(*p, pelu_rd32(*p) & ~PELU_ELEM_CLOSED);
    unpin_svgml_pointer(view, p);
    if (rc != 0) glueReportError(rc, "set_max_tspans", 8254);
    return rc;
}

int32_t prv_set_text_field(PELUview* view, uint8_t* p, PELUattributeHandle d, const void* data, uint32_t length,
                           uint32_t context) {
    // These fields have a fixed size inside the record, unlike the text buffer, and cannot grow.
    // The size includes the terminator, so an href holds at most 95 bytes.
    uint32_t id = pelu_attr_id(d);
    uint32_t capacity = id == kpelu_attr_set_text_252   ? 40
                        : id == kpelu_attr_set_text_253 ? 512
                        : id == kpelu_attr_href         ? 96
                                                        : 0;
    if (capacity == 0) return prv_error(14, "set_xml_elem_attribute", 8889);
    uint8_t* field = p + pelu_attr_offset(d);
    // This word of an image goes back to undefined whenever its href is set or cleared, so nothing
    // kept there outlives the old reference.
    if (id == kpelu_attr_href && pelu_rec_kind(p) == k_kind_image) pelu_wr32(p + 64, k_undef32);
    if (data == nullptr) {
        std::memset(field, 0, capacity);
        // A zero byte followed by 0x01 means undefined. It differs from an empty string, whose
        // bytes are all zero, and string functions still read it as empty.
        field[1] = 0x01;
        return 0;
    }
    const char* text = static_cast<const char*>(data);
    // The text need not be terminated. The scan ends at `length` or at an earlier zero byte,
    // whichever comes first.
    size_t n = strnlen(text, length);
    if (n >= capacity) {
        // The report takes a terminated string, so the text is copied first.
        std::string subject(text, n);
        prv_report(view, context, PELU_ERR_INVALID, "Too long string", subject.c_str());
        return PELU_ERR_TOO_LONG;
    }
    // Clearing the whole field supplies the terminator and also wipes the 0x01 of the undefined
    // mark. Without this, storing an empty string over an undefined field would still read as
    // undefined.
    std::memset(field, 0, capacity);
    std::memcpy(field, text, n);
    return 0;
}

// Re-styles the element and its subtree after its class changed.
int32_t prv_restyle_subtree(PELUview* view, PELUelementHandle handle) {
    // The walk works on duplicates so the caller's handle stays usable. `scope` limits it to this
    // element and its descendants and is released at the end.
    PELUelementHandle it = duplicate_xml_elem_handle(view, handle);
    PELUelementHandle scope = duplicate_xml_elem_handle(view, handle);
    int32_t rc = 0;
    while (it != 0) {
        // Styled values are reset before the styles are matched again, so those of the old class
        // do not stay behind. On failure the walk ends at once and the current handle, which the
        // walk would otherwise have moved on from, is released here.
        if (reset_styled_xml_elem_attributes(view, it) != 0) {
            rc = PELU_ERR_INVALID;
            delete_xml_elem_handle(view, it);
            break;
        }
        is_matching_style(view, get_xml_elem_handle_offset(view, it));
        it = get_next_xml_elem(view, 1, scope, it);
    }
    delete_xml_elem_handle(view, scope);
    return rc;
}

// Path data commands by letter.
int32_t prv_path_code(char c) {
    // Lower case letters are relative commands and upper case ones absolute; only the close
    // command means the same in both. -1 tells the caller the character is no command, and it then
    // tries to read a number.
    switch (c) {
        case 'Z':
        case 'z': return PELU_PATH_CLOSE;
        case 'm': return PELU_PATH_MOVE_REL;
        case 'M': return PELU_PATH_MOVE_ABS;
        case 'l': return PELU_PATH_LINE_REL;
        case 'L': return PELU_PATH_LINE_ABS;
        case 'h': return PELU_PATH_HLINE_REL;
        case 'H': return PELU_PATH_HLINE_ABS;
        case 'v': return PELU_PATH_VLINE_REL;
        case 'V': return PELU_PATH_VLINE_ABS;
        case 'C': return PELU_PATH_CUBIC_ABS;
        case 'c': return PELU_PATH_CUBIC_REL;
        case 'S': return PELU_PATH_SMOOTH_CUBIC_ABS;
        case 's': return PELU_PATH_SMOOTH_CUBIC_REL;
        case 'Q': return PELU_PATH_QUADRATIC_ABS;
        case 'q': return PELU_PATH_QUADRATIC_REL;
        case 'T': return PELU_PATH_SMOOTH_QUADRATIC_ABS;
        case 't': return PELU_PATH_SMOOTH_QUADRATIC_REL;
        case 'A': return PELU_PATH_ARC_ABS;
        case 'a': return PELU_PATH_ARC_REL;
        default: return -1;
    }
}

bool prv_path_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Exponent letters are not part of a number: in "1e3" the number ends after the 1 and the `e` is
// then refused as an unknown command.
bool prv_path_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// One path number: up to 19 characters of digits, signs and '.', read as an
// optional sign and decimal digits; anything else in it (a '.' too) makes it 0.
// False when the digits overflow.
bool prv_path_number(const char* text, size_t length, size_t* pos, int16_t* value) {
    size_t first = *pos, end = first;
    while (end < length && end - first < 19 && prv_path_number_char(text[end])) end++;
    *pos = end;
    // The position has already moved behind the whole run, so the caller goes on after it whatever
    // the digits give. For "-12" the sign is noted, the digits give 12 and the result is -12.
    size_t i = first;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t v = 0;
    size_t digits = i;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + static_cast<uint64_t>(text[i++] - '0');
        // Tested after each digit, so the 64-bit sum cannot wrap: it is at most 0xFFFFFFFF before
        // the next multiplication by 10.
        if (v > 0xFFFFFFFFull) return false;
    }
    // A lone sign counts as 0 too, not as an error.
    if (i == digits || i != end) v = 0;
    int64_t n = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    *value = static_cast<int16_t>(n);
    return true;
}

// Parses path data into the path element's buffer, growing the record as needed.
int32_t prv_parse_path(PELUview* view, PELUelementHandle handle, const char* text, size_t length, uint32_t context) {
    // Commands are written into the record as they are read, and the buffer is initialised first,
    // so the old path is gone once parsing starts. An error later in the text returns at once and
    // does not take back the commands already added.
    uint8_t* p = prv_record(view, handle);
    if (p == nullptr || prv_index(p) != k_index_path) return PELU_ERR_INVALID;
    int32_t rc = path_init_d_buffer(p + k_path_data, pelu_rec_own(p) - k_path_data);
    if (rc != 0) return rc;
    size_t i = 0;
    while (i < length && prv_path_space(text[i])) i++;
    // -1 means no command has been read yet. Data that starts with a number is then taken as an
    // absolute move.
    int32_t current = -1;
    while (i < length) {
        int32_t code = prv_path_code(text[i]);
        if (code >= 0) {
            current = code;
            i++;
            while (i < length && prv_path_space(text[i])) i++;
        } else if (prv_path_number_char(text[i])) {
            // A number without a letter repeats the command; moves continue as lines.
            // A close takes no numbers, so a number after it would repeat it forever.
            if (current == PELU_PATH_CLOSE) return prv_report(view, context, PELU_ERR_INVALID, "Invalid value", "d");
            // "M 1 2 3 4" is thus a move to 1,2 and a line to 3,4, and "m" continues as a relative
            // line in the same way. Other commands repeat unchanged.
            if (current < 0 || current == PELU_PATH_MOVE_ABS)
                current = current < 0 ? PELU_PATH_MOVE_ABS : PELU_PATH_LINE_ABS;
            else if (current == PELU_PATH_MOVE_REL)
                current = PELU_PATH_LINE_REL;
        } else {
            return prv_report(view, context, PELU_ERR_INVALID, "Invalid value", "d");
        }
        int32_t count = path_command_arg_count(current);
        // Room for seven 16-bit numbers, which is what the longest SVG path command, the arc,
        // takes. A close command has none and skips the loop.
        uint8_t arguments[14];
        for (int32_t a = 0; a < count; a++) {
            if (a > 0) {
                while (i < length && prv_path_space(text[i])) i++;
                // At most one comma is accepted between two numbers; a second one is no number
                // character and makes the path invalid.
                if (i < length && text[i] == ',') i++;
                while (i < length && prv_path_space(text[i])) i++;
            }
            int16_t v = 0;
            // The end of the text is tested first, so a command with too few numbers is refused
            // instead of reading past the text.
            if (i >= length || !prv_path_number_char(text[i]) || !prv_path_number(text, length, &i, &v)) {
                return prv_report(view, context, PELU_ERR_INVALID, "Invalid value", "d");
            }
            pelu_wr16(arguments + 2 * a, static_cast<uint16_t>(v));
        }
        // The used count is read from the record for each command because adding the previous one
        // changed it. It does not include its own two bytes, hence the 2 in the size below.
        uint32_t used = pelu_rd16(p + k_path_data);
        uint32_t size = static_cast<uint32_t>(path_command_size(count));
        if (k_path_data + 2 + used + size > pelu_rec_own(p)) {
            // Grows by 64 bytes more than needed so that short commands do not each cause a
            // resize. With 100 bytes used and a command of 10, 169 bytes are needed, rounded to
            // 172, and the record becomes 236. The call also refreshes `p`, which may have moved.
            rc = prv_resize(view, handle, prv_align4(k_path_data + 2 + used + size) + 64, &p);
            if (rc != 0) return rc;
        }
        rc = path_add_command(p + k_path_data, pelu_rec_own(p) - k_path_data, current, arguments);
        if (rc != 0) return rc;
        while (i < length && prv_path_space(text[i])) i++;
        if (i < length && text[i] == ',') i++;
        while (i < length && prv_path_space(text[i])) i++;
    }
    return 0;
}

}  // namespace

// ---- descriptors ----

int32_t is_xml_elem_attribute_valid(const uint8_t* record, PELUattributeHandle descriptor) {
    // A descriptor without the resolved bit carries no dependable offset for a record, so it is
    // refused here; resolve_xml_attribute_handle() turns it into one that does.
    if (record == nullptr || !(descriptor & PELU_ATTR_RESOLVED)) return 0;
    uint32_t kind = pelu_rec_kind(record);
    if (get_svgml_kind_class(kind) == nullptr) return 0;
    uint32_t group = pelu_attr_group(descriptor);
    // Shared groups need only the kind's membership, whereas own attributes need the full
    // comparison below.
    if (group < PELU_ATTR_OWN_GROUP) return (kind & get_svgml_attribute_group(group)->kind_mask) != 0;
    if (pelu_attr_id(descriptor) == kpelu_attr_value_synonym) {
        // The alias shares its style bit with `value` but has another id, so the general
        // comparison would reject it. It is rebuilt from the record and compared whole.
        return prv_value_synonym(record) == descriptor;
    }
    // The whole descriptor must match, not just the id. One resolved for another kind may carry a
    // different offset or type, and using it would write over an unrelated field of this record.
    PELUattributeHandle own = get_xml_elem_style_bit_attribute(kind, pelu_attr_style_bit(descriptor), record);
    return own != 0 && pelu_attr_style_bit(descriptor) >= prv_first_own_bit(kind) && own == descriptor;
}

PELUattributeHandle resolve_xml_attribute_handle(const uint8_t* record, PELUattributeHandle descriptor) {
    // Accepts a bare id, a table descriptor or a resolved one. An unresolved one is first replaced
    // by its table row, since that row may already be resolved for attributes that do not depend
    // on the kind.
    uint32_t id = pelu_attr_id(descriptor);
    if (!(descriptor & PELU_ATTR_RESOLVED) && id >= 1 && id <= PELU_ATTRIBUTE_COUNT) {
        descriptor = get_xml_attribute_row(id - 1)->descriptor;
    }
    // Without an element only what the table knows can be returned. A descriptor that is still
    // unresolved is of use only if it carries a type, for example to parse a value.
    if (record == nullptr) {
        if (descriptor & PELU_ATTR_RESOLVED) return descriptor;
        return pelu_attr_type(descriptor) != 0 ? descriptor : 0;
    }
    if (descriptor & PELU_ATTR_RESOLVED) return is_xml_elem_attribute_valid(record, descriptor) ? descriptor : 0;
    if (id == kpelu_attr_value_synonym) return prv_value_synonym(record);
    uint32_t index = prv_index(record);
    // The filter kinds do not offer their own attributes by id, and
    // get_xml_elem_attribute_handles() leaves them out of its list as well.
    if (index == k_index_filter || index == k_index_filter_instance) return 0;
    return prv_find_own(record, id);
}

int32_t is_xml_elem_attribute_valid_for_handle(PELUview* view, PELUelementHandle handle,
                                               PELUattributeHandle descriptor) {
    return is_xml_elem_attribute_valid(prv_record(view, handle), descriptor);
}

PELUattributeHandle create_xml_elem_attribute_handle(PELUview* view, PELUelementHandle handle,
                                                     PELUattributeHandle descriptor) {
    // Handle 0 is a valid request for a descriptor without an element. A handle that is not 0 but
    // has no record is an error.
    if (handle == 0) return resolve_xml_attribute_handle(nullptr, descriptor);
    const uint8_t* p = prv_record(view, handle);
    if (p == nullptr) return prv_error(PELU_ERR_INVALID, "create_xml_elem_attribute_handle", 11236), 0;
    return resolve_xml_attribute_handle(p, descriptor);
}

PELUattributeHandle create_xml_elem_attribute_handle_by_name(PELUview* view, PELUelementHandle handle, const char* name,
                                                             size_t length) {
    if (name == nullptr) return 0;
    const uint8_t* p = handle != 0 ? prv_record(view, handle) : nullptr;
    if (handle != 0 && p == nullptr) return 0;
    // The alias is not looked up in the attribute table but compared here. The lengths must be
    // equal because the name need not be terminated, and a mere prefix would match otherwise.
    // Without an element the result is 0, as the alias depends on the record.
    size_t n = std::strlen(PELU_VALUE_SYNONYM);
    if (length == n && std::strncmp(name, PELU_VALUE_SYNONYM, n) == 0) return prv_value_synonym(p);
    PELUattributeHandle d = find_xml_attribute_by_name(name, length);
    if (d == 0) return 0;
    return resolve_xml_attribute_handle(p, d);
}

PELUattributeHandle get_elem_attribute_handle(const uint8_t* record, PELUattributeHandle descriptor) {
    return resolve_xml_attribute_handle(record, descriptor);
}

uint32_t get_xml_attribute_id(PELUattributeHandle descriptor) { return pelu_attr_id(descriptor); }

uint32_t get_datatype_size(PELUattributeHandle descriptor) {
    uint32_t type = pelu_attr_type(descriptor);
    // Type 0 has no row in the type table. Callers get size 0 without a report and must know the
    // size themselves, as with the four bytes of attributeName.
    if (type == 0) return 0;
    const PELUvalueType* row = get_svgml_value_type(type);
    if (row == nullptr) return prv_error(PELU_ERR_INVALID, "get_datatype_size", 7516), 0;
    return row->size;
}

const char* xml_elem_attribute_handle_to_string(PELUview* view, PELUelementHandle handle,
                                                PELUattributeHandle descriptor) {
    uint32_t id = pelu_attr_id(descriptor);
    // The alias has no entry in the name table, and whether it exists depends on the element, so
    // this branch needs a record while other names do not.
    if (id == kpelu_attr_value_synonym) {
        const uint8_t* p = prv_record(view, handle);
        if (view == nullptr || p == nullptr)
            return prv_error(PELU_ERR_INVALID, "xml_elem_attribute_handle_to_string", 7465), nullptr;
        if (prv_value_synonym(p) == 0)
            return prv_error(PELU_ERR_UNSUPPORTED, "xml_elem_attribute_handle_to_string", 7480), nullptr;
        return PELU_VALUE_SYNONYM;
    }
    // Ids start at 1 and table rows at 0.
    return id >= 1 && id <= PELU_ATTRIBUTE_COUNT ? get_xml_attribute_name(id - 1) : nullptr;
}

int32_t get_xml_elem_attribute_handles(PELUview* view, PELUelementHandle handle, PELUattributeHandle* array,
                                       uint32_t capacity, uint32_t* count) {
    if (count != nullptr) *count = 0;
    const uint8_t* p = prv_record(view, handle);
    if (p == nullptr || array == nullptr) return PELU_ERR_INVALID;
    uint32_t kind = pelu_rec_kind(p);
    const PELUelementClass* cls = get_svgml_kind_class(kind);
    if (cls == nullptr) return prv_error(PELU_ERR_NO_ENTRY, "get_xml_elem_attribute_handles", 7375);
    // The list follows the style-bit numbering: shared groups first, then own attributes. An
    // attribute's index in the array is therefore its style bit.
    uint32_t total = prv_first_own_bit(kind);
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    if (index != k_index_filter && index != k_index_filter_instance) total += cls->own_count;
    uint32_t n = 0;
    for (uint32_t bit = 0; bit < total; bit++) {
        // A full array is not a total failure: it holds the first `capacity` descriptors, `count`
        // says how many, and the error tells the caller there are more.
        if (n >= capacity) {
            if (count != nullptr) *count = n;
            return PELU_ERR_TOO_LONG;
        }
        array[n++] = get_xml_elem_style_bit_attribute(kind, bit, p);
    }
    if (count != nullptr) *count = n;
    return 0;
}

uint32_t get_elem_attribute_offset(const uint8_t* record, PELUattributeHandle descriptor, uint32_t* type) {
    PELUattributeHandle d = record != nullptr ? resolve_xml_attribute_handle(record, descriptor) : 0;
    // The type is delivered in the second byte: type 5 is returned as 0x500. It is 0 when the
    // attribute does not exist, together with the undefined offset.
    if (type != nullptr) *type = d != 0 ? pelu_attr_type(d) << 8 : 0;
    return d != 0 ? pelu_attr_offset(d) : k_undef32;
}

uint32_t get_xml_elem_attribute_offset(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                       uint32_t* type) {
    return get_elem_attribute_offset(prv_record(view, handle), descriptor, type);
}

int32_t attr_is_stored_as_string_in_style(PELUattributeHandle descriptor) {
    switch (pelu_attr_type(descriptor)) {
        case 0:
        case 9:
        case 11:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 19:
        case 21: return 1;
        default:
            // Types outside the table are reported but still answered with 0, so the caller goes
            // on as if the value were stored in binary form.
            if (pelu_attr_type(descriptor) > PELU_VALUE_TYPE_COUNT) {
                prv_error(PELU_ERR_INVALID, "attr_is_stored_as_string_in_style", 6176);
            }
            return 0;
    }
}

// ---- values ----

int32_t set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                               const void* data, uint32_t length) {
    // Resolves and checks the descriptor, builds the value in a scratch buffer, lets some
    // attributes handle themselves, then stores it and updates what depends on it. Null data means
    // undefined. Since several steps can move the record, `p` is fetched again after them.
    uint8_t* p = prv_record(view, handle);
    if (p == nullptr) return prv_error(PELU_ERR_INVALID, "set_xml_elem_attribute", 8334);
    uint32_t context = prv_context(p);
    view->flags_b |= k_view_b_modified;
    // A document being parsed has never been drawn, and without a canvas
    // nothing keeps a rendering: there is no surface to mark stale.
    if (!(view->flags_b & PELU_VIEW_B_PARSING) && glueGetCanvasContext(view->glue) != nullptr) {
        invalidate_svgml_rendering_surface(view, get_xml_elem_handle_offset(view, handle));
    }

    // A resolved descriptor that does not fit the element is a caller's mistake and gets a
    // document error. An unresolved one that the element lacks just returns the code below.
    if ((descriptor & PELU_ATTR_RESOLVED) && !is_xml_elem_attribute_valid(p, descriptor)) {
        glueReportDocumentError(k_elems_source, 9254, PELU_ERR_NO_ENTRY,
                                "Attribute handle is not valid for the element it is used with", nullptr, nullptr);
        return PELU_ERR_NO_ENTRY;
    }
    PELUattributeHandle d = resolve_xml_attribute_handle(p, descriptor);
    if (d == 0) return PELU_ERR_NO_ENTRY;
    uint32_t type = pelu_attr_type(d);
    uint32_t id = pelu_attr_id(d);
    // The caller's data was made for the type in its own descriptor, so that must agree with the
    // resolved one. A bare id carries no type and thus passes only for attributes whose own type
    // is 0, such as attributeName.
    if (pelu_attr_type(descriptor) != type) return prv_error(PELU_ERR_NO_ENTRY, "set_xml_elem_attribute", 8358);
    if (type > PELU_VALUE_TYPE_COUNT) return prv_error(PELU_ERR_NO_ENTRY, "set_xml_elem_attribute", 8927);
    const PELUvalueType* row = get_svgml_value_type(type);
    // Fixed-size types need the exact length. Type 0, text and path data vary in length and are
    // checked elsewhere.
    if (data != nullptr && type != 0 && type != kpelu_type_text && type != kpelu_type_path && length != row->size) {
        return prv_error(PELU_ERR_NO_ENTRY, "set_xml_elem_attribute", 8364);
    }
    // Values are prepared here and not in the record, so a refused value leaves the old one in
    // place. The buffer starts zeroed, which is also the value used for a type that has no
    // undefined pattern.
    uint8_t value[k_scratch_size] = {};
    uint32_t size = row != nullptr ? row->size : length;
    if (type != kpelu_type_text) {
        if (data == nullptr) {
            if (row != nullptr && row->undefined != nullptr) std::memcpy(value, row->undefined, size);
        } else {
            if (size > sizeof(value)) return PELU_ERR_INVALID;
            std::memcpy(value, data, size);
        }
    }
    // Inheritance of lengths is not carried out: the value is reported and replaced by 100%, or by
    // undefined for the height of a text or text arc. The report has code 0 and the call goes on.
    if (type == kpelu_type_length && pelu_rd32(value) == PELU_LENGTH_INHERIT) {
        report_parse_error(view, context, 0, "Invalid value", "inherit", 7);
        uint32_t index = prv_index(p);
        bool unset = id == kpelu_attr_height && (index == k_index_text || index == k_index_text_arc);
        pelu_wr32(value, unset ? k_undef32 : PELU_LENGTH_PERCENT_100);
    }
    bool parsing = (view->flags_b & PELU_VIEW_B_PARSING) != 0;
    bool loading = (view->flags_b & PELU_VIEW_B_LOADING) != 0;

    // A case that returns has stored the value or refused it itself, and the general store and its
    // follow-up are skipped. A case that breaks only checks or prepares.
    switch (id) {
        case kpelu_attr_font_family:
            if (data != nullptr) {
                // The value holds a name id, so it is turned back into the family name to check
                // that the font exists before anything is stored.
                int32_t rc = check_svgml_font_family(view, get_svgml_name_string(view, pelu_rd16(value)), context);
                if (rc != 0) return rc;
            }
            break;
        case kpelu_attr_cached_rows: return resize_textarea_cache(view, handle, static_cast<int16_t>(pelu_rd16(value)));
        case kpelu_attr_data_size:
            // The data size can be set only while the document is parsed.
            if (!parsing) return PELU_ERR_BUSY;
            break;
        case kpelu_attr_max_tspans:
            if (!parsing) return PELU_ERR_BUSY;
            return prv_set_max_tspans(view, handle, &p, static_cast<int16_t>(pelu_rd16(value)), context);
        case kpelu_attr_text_length: {
            uint16_t v = pelu_rd16(value);
            // The undefined mark 0x8000 must be let through before the sign test, because it reads
            // as a negative number.
            if (v != 0x8000 && prv_is_text_kind(prv_index(p))) {
                if (static_cast<int16_t>(v) < 0) return PELU_ERR_INVALID;
                if (parsing || loading) {
                    // One more byte for the terminator: a text length of 20 gives a capacity of
                    // 21. Outside parsing and loading the buffer does not grow, and the length
                    // must be below the present capacity.
                    int32_t rc = resize_text_elem(view, handle, v + 1u);
                    // The resize may have moved the record, and the store below writes through
                    // this pointer.
                    p = prv_record(view, handle);
                    if (rc != 0 || p == nullptr)
                        return prv_error(rc != 0 ? rc : PELU_ERR_INVALID, "set_xml_elem_attribute", 8777);
                } else if (v >= pelu_rd16(p + k_text_capacity)) {
                    return PELU_ERR_TOO_LONG;
                }
            }
            break;
        }
        case kpelu_attr_attributeName:
            // Clearing the target writes 0, its undefined value, and needs no check of the kind.
            // It also allows the next call to get past the duplicate test.
            if (data == nullptr) {
                pelu_wr32(p + k_anim_target, 0);
                return 0;
            }
            if (length != 4) return prv_error(PELU_ERR_NO_ENTRY, "set_xml_elem_attribute", 8364);
            std::memcpy(value, data, 4);
            return prv_set_attribute_name(view, handle, &p, pelu_rd32(value), context);
        case kpelu_attr_attributeType:
            // An undefined type leaves the kind alone and goes to the general store.
            if (data == nullptr) break;
            return prv_set_attribute_type(view, handle, &p, static_cast<int8_t>(value[0]), context);
        case kpelu_attr_writing_mode:
            if (prv_index(p) == k_index_text_area && value[0] == 82) {
                // The cache is brought to one row before the mode itself is stored. Its resize can
                // move the record, so the pointer is read again.
                resize_textarea_cache(view, handle, 1);
                p = prv_record(view, handle);
                if (p == nullptr) return PELU_ERR_INVALID;
            }
            break;
        default: break;
    }

    // Texts do not fit the scratch buffer and are stored from the caller's data: the text buffer
    // can be resized and decoded, the other text attributes go to fixed fields.
    if (type == kpelu_type_text) {
        if (id == kpelu_attr_text_buffer) {
            return set_text_buffer_attribute(view, handle, static_cast<const char*>(data), length, context);
        }
        return prv_set_text_field(view, p, d, data, length, context);
    }
    uint32_t offset = pelu_attr_offset(d);
    if (type == 0) size = data != nullptr ? length : 0;
    // The last guard before writing: a field of 4 bytes at offset 90 needs a record of at least 94
    // bytes.
    if (offset + size > pelu_rec_own(p)) return prv_error(14, "set_xml_elem_attribute", 8927);
    if (type == 0 && data != nullptr)
        std::memcpy(p + offset, data, size);
    else
        std::memcpy(p + offset, value, size);
    // While parsing, the follow-up work below is left out: there is no finished tree yet to
    // restyle or lay out.
    if (parsing) return 0;

    // A transformed text can have another width, so the measured values no longer hold.
    if (id == kpelu_attr_text_transform) prv_metrics_stale(p);
    // Setting the class to undefined does not restyle the subtree. The walk may change records,
    // which is why the pointer is fetched again below.
    if (id == kpelu_attr_class && data != nullptr && prv_restyle_subtree(view, handle) != 0) return PELU_ERR_INVALID;
    if (!loading) {
        p = prv_record(view, handle);
        if (p == nullptr) return 0;
        uint32_t bit = pelu_attr_style_bit(d);
        // A text area with cached lines lays them out again only if the attribute affects layout.
        // Otherwise a geometry change matters only on the root element, the one without a parent,
        // because it changes the area the view covers.
        if (prv_index(p) == k_index_text_area && (p[k_text_flags] & k_text_flag_line_cache)) {
            if (prv_text_layout_bit(bit)) init_textarea_line_cache(view, handle);
        } else if (pelu_rec_parent(p) == PELU_OFFSET_NONE && prv_geometry_bit(bit)) {
            update_svgml_view_coverage(view);
        }
    }
    return 0;
}

int32_t set_xml_elem_attribute_undefined(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor) {
    return set_xml_elem_attribute(view, handle, descriptor, nullptr, 0);
}

// Returns a pointer into the record, not a copy. It must be used before a call that can move or
// resize records.
int32_t get_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                               const uint8_t** value, uint32_t* length, uint32_t* type) {
    if (value != nullptr) *value = nullptr;
    if (length != nullptr) *length = 0;
    if (type != nullptr) *type = 0;
    const uint8_t* p = prv_record(view, handle);
    if (p == nullptr) return PELU_ERR_INVALID;
    if (pelu_attr_id(descriptor) == kpelu_attr_text_buffer) {
        const uint8_t* owner = p;
        PELUelementHandle parent = 0;
        // A tspan holds no text of its own, only a range of its parent's buffer. For a span that
        // starts at 5 in a plain text element, the value is the parent's record plus 106 plus 5,
        // and the length comes from the span itself.
        if (prv_index(p) == k_index_tspan) {
            parent = get_xml_elem_parent_handle(view, handle);
            owner = prv_record(view, parent);
        }
        uint32_t buffer = owner != nullptr ? prv_text_buffer_offset(prv_index(owner)) : 0;
        // The parent handle is needed only to find the record and is released on success and
        // failure alike.
        if (parent != 0) delete_xml_elem_handle(view, parent);
        if (buffer == 0) return PELU_ERR_NO_ENTRY;
        uint16_t start = prv_index(p) == k_index_tspan ? pelu_rd16(p + k_text_start) : 0;
        if (value != nullptr) *value = owner + buffer + start;
        if (length != nullptr) *length = pelu_rd16(p + k_text_length);
        if (type != nullptr) *type = kpelu_type_text;
        return 0;
    }
    if ((descriptor & PELU_ATTR_RESOLVED) && !is_xml_elem_attribute_valid(p, descriptor)) {
        glueReportDocumentError(k_elems_source, 9254, PELU_ERR_NO_ENTRY,
                                "Attribute handle is not valid for the element it is used with", nullptr, nullptr);
        return PELU_ERR_NO_ENTRY;
    }
    PELUattributeHandle d = resolve_xml_attribute_handle(p, descriptor);
    if (d == 0) return PELU_ERR_NO_ENTRY;
    uint32_t t = pelu_attr_type(d);
    const uint8_t* at = p + pelu_attr_offset(d);
    uint32_t n;
    if (pelu_attr_id(d) == kpelu_attr_attributeName) {
        // The attribute has type 0, for which the type table gives no size.
        n = 4;
    } else if (pelu_attr_id(d) == kpelu_attr_d) {
        // The length covers the count field and the commands behind it. 0xFFFF in the count means
        // no path, so only the two bytes of the field are returned.
        uint16_t used = pelu_rd16(at);
        n = 2 + (used == 0xFFFF ? 0 : used);
    } else if (pelu_attr_id(d) == kpelu_attr_href) {
        // The field has no stored length. The scan is limited to the size of the field and stops
        // at the terminator.
        n = static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(at), 96));
    } else if (t == kpelu_type_text || t == kpelu_type_path) {
        return prv_error(PELU_ERR_UNSUPPORTED, "get_xml_elem_attribute", 9197);
    } else {
        n = get_datatype_size(d);
    }
    if (value != nullptr) *value = at;
    if (length != nullptr) *length = n;
    if (type != nullptr) *type = t;
    return 0;
}

// Anything that cannot be read counts as undefined, also a missing element or an attribute the
// element lacks. A caller that must tell these apart has to read the value itself.
int32_t is_xml_elem_attribute_undefined(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor) {
    if (descriptor == 0) return prv_error(PELU_ERR_INVALID, "is_xml_elem_attribute_undefined", 9034), 1;
    const uint8_t* value = nullptr;
    uint32_t length = 0, type = 0;
    if (get_xml_elem_attribute(view, handle, descriptor, &value, &length, &type) != 0 || value == nullptr) return 1;
    // Its undefined value is 0 and it has no row in the type table, so it must be answered before
    // the table is used.
    if (pelu_attr_id(descriptor) == kpelu_attr_attributeName) return pelu_rd32(value) == 0;
    const PELUvalueType* row = get_svgml_value_type(type);
    if (row == nullptr || row->undefined == nullptr) return 0;
    // Only the two-byte mark counts; an empty text, with both bytes zero, is defined.
    if (type == kpelu_type_text) return value[0] == 0 && value[1] == 0x01;
    return is_svgml_value_pattern(row, value, row->undefined);
}

// Turns markup into the binary form and writes it to `destination`; the element is not changed.
// Attributes with their own syntax come first, then the words "inherit" and "none", and the parser
// of the value type last.
int32_t parse_attribute_value(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                              void* destination, uint32_t destination_size, const char* text, size_t length) {
    if (view == nullptr || destination == nullptr || text == nullptr) return PELU_ERR_INVALID;
    const uint8_t* p = handle != 0 ? prv_record(view, handle) : nullptr;
    uint32_t context = prv_context(p);
    PELUattributeHandle d = descriptor;
    // A descriptor that already has a type is used as it is, so values can be parsed without an
    // element. attributeName is exempt because it has type 0 even when complete.
    if (!(d & PELU_ATTR_RESOLVED) && pelu_attr_type(d) == 0 && pelu_attr_id(d) != kpelu_attr_attributeName) {
        d = resolve_xml_attribute_handle(p, d);
        if (d == 0) return prv_error(PELU_ERR_NO_ENTRY, "parse_attribute_value", 7571);
    }
    uint32_t type = pelu_attr_type(d);
    if (type > PELU_VALUE_TYPE_COUNT) return prv_error(PELU_ERR_INVALID, "parse_attribute_value", 7586);
    const PELUvalueType* row = get_svgml_value_type(type);
    // Checked before anything is written, so the branches below can rely on room for the type's
    // value.
    if (row != nullptr && destination_size < row->size) return PELU_ERR_TOO_LONG;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // A terminated copy for comparisons and reports, as the markup text is only delimited by its
    // length.
    std::string subject(text, length);

    switch (pelu_attr_id(d)) {
        case kpelu_attr_attributeName: {
            if (destination_size < 4) return PELU_ERR_TOO_LONG;
            // A style has no parent element to animate, so the name cannot be resolved to an
            // offset. Only the low 13 bits of the table descriptor are kept, and an unknown name
            // gives 0 without an error.
            if (p != nullptr && pelu_rec_kind(p) == k_kind_style) {
                pelu_wr32(out, find_xml_attribute_by_name(text, length) & 0x1FFF);
                return 0;
            }
            // The name belongs to the animated element, so it is looked up on the parent. An
            // animation without a parent ends in "Unknown attribute".
            PELUelementHandle parent = p != nullptr ? get_xml_elem_parent_handle(view, handle) : 0;
            PELUattributeHandle target =
                parent != 0 ? create_xml_elem_attribute_handle_by_name(view, parent, text, length) : 0;
            if (parent != 0) delete_xml_elem_handle(view, parent);
            if (target == 0) return prv_report(view, context, PELU_ERR_INVALID, "Unknown attribute", subject.c_str());
            uint32_t index = prv_index(p);
            // Also refused when stored, but here the report can name the attribute as written.
            if ((index == k_index_animate_transform || (index >= 38 && index <= 40)) &&
                pelu_attr_type(target) != kpelu_type_transform) {
                return prv_report(view, context, PELU_ERR_INVALID, "Cannot animate attribute", subject.c_str());
            }
            pelu_wr32(out, target);
            return 0;
        }
        case kpelu_attr_attributeType: {
            // A word missing from the enum table gives the default, which lies outside 103 to 105
            // and is refused by the same test as a wrong word.
            int64_t v = get_svgml_table_value_n(k_svgml_enum_table, text, length, k_undef32);
            if (v < 103 || v > 105)
                return prv_report(view, context, PELU_ERR_INVALID, "Invalid transform type", subject.c_str());
            out[0] = static_cast<uint8_t>(v);
            return 0;
        }
        case kpelu_attr_media:
            // The query is evaluated now and only its result is kept, so a later change of the
            // view does not affect the stored byte.
            out[0] = static_cast<uint8_t>(evaluate_media_query(view, context, text, static_cast<uint32_t>(length)));
            return 0;
        case kpelu_attr_repeatCount: {
            uint16_t v;
            if (subject == "inherit") {
                v = 0xC000;
            } else if (subject == "indefinite") {
                v = PELU_REPEAT_INDEFINITE;
            } else {
                uint32_t n = 0;
                // Only plain digits are accepted, so "-1", "2.5" and an empty text are refused.
                bool ok = length > 0;
                for (size_t i = 0; i < length && ok; i++) {
                    ok = text[i] >= '0' && text[i] <= '9';
                    n = n * 10 + static_cast<uint32_t>(text[i] - '0');
                    // The limit is tested after each digit, which also keeps the sum from
                    // overflowing: at "32768" the step 3276 * 10 + 8 exceeds 32767 and the loop
                    // ends.
                    ok = ok && n <= 32767;
                }
                if (!ok) return prv_report(view, context, PELU_ERR_INVALID, "Invalid value", subject.c_str());
                v = static_cast<uint16_t>(n);
            }
            pelu_wr16(out, v);
            return 0;
        }
        default: break;
    }
    if (row == nullptr || row->parse == nullptr) return PELU_ERR_INVALID;
    // The two words are recognised only for types that have a pattern for them. For other types
    // the text goes on to the type's parser, which decides about it.
    if (subject == "inherit" && row->inherit != nullptr) {
        std::memcpy(out, row->inherit, row->size);
        return 0;
    }
    if (subject == "none" && row->none != nullptr) {
        std::memcpy(out, row->none, row->size);
        return 0;
    }
    int32_t rc = row->parse(view, text, length, destination, destination_size, context);
    // The report uses the type's own message and is made here for all type parsers.
    if (rc != 0) report_parse_error(view, context, rc, row->error, text, static_cast<int32_t>(length));
    return rc;
}

int32_t parse_and_set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                         const char* text, size_t length) {
    if (handle == 0) return prv_error(PELU_ERR_INVALID, "parse_and_set_xml_elem_attribute", 11070);
    if (descriptor == 0) return prv_error(PELU_ERR_INVALID, "parse_and_set_xml_elem_attribute", 11073);
    uint8_t* p = prv_record(view, handle);
    if (p == nullptr || text == nullptr) return PELU_ERR_INVALID;
    uint32_t context = prv_context(p);
    // The resolved descriptor is used for storing. The original one is kept because it has to be
    // resolved again if the record's kind changes below.
    PELUattributeHandle d = resolve_xml_attribute_handle(p, descriptor);
    uint32_t id = pelu_attr_id(descriptor);
    if (d == 0) {
        const char* name = id == kpelu_attr_value_synonym          ? PELU_VALUE_SYNONYM
                           : id >= 1 && id <= PELU_ATTRIBUTE_COUNT ? get_xml_attribute_name(id - 1)
                                                                   : "";
        return prv_report(view, context, PELU_ERR_INVALID, "Unknown attribute", name);
    }
    id = pelu_attr_id(d);
    // These three hold values of the target's type, and the layout for them exists only once the
    // target is known. If it is not set, an animateTransform assumes the parent's transform, while
    // other animations are refused: their attributeName must come first in the markup.
    if (id == kpelu_attr_by || id == kpelu_attr_from || id == kpelu_attr_to) {
        if ((pelu_rec_kind(p) & PELU_KIND_ANIMATION_GROUP) && pelu_rd32(p + k_anim_target) == 0) {
            uint32_t index = prv_index(p);
            if (index == k_index_animate_transform || (index >= 38 && index <= 40)) {
                PELUelementHandle parent = get_xml_elem_parent_handle(view, handle);
                PELUattributeHandle target =
                    parent != 0 ? create_xml_elem_attribute_handle(view, parent, kpelu_attr_transform) : 0;
                if (parent != 0) delete_xml_elem_handle(view, parent);
                if (target == 0)
                    return prv_report(view, context, PELU_ERR_INVALID, "Cannot animate attribute", "transform");
                int32_t rc = set_xml_elem_attribute(view, handle, kpelu_attr_attributeName, &target, 4);
                if (rc != 0) return rc;
            } else {
                return prv_report(view, context, PELU_ERR_INVALID, "Undefined attribute", "attributeName");
            }
            // Setting the target can change the record's kind and size, so both the pointer and
            // the descriptor must be fetched anew. The old offset could point at another field.
            p = prv_record(view, handle);
            d = p != nullptr ? resolve_xml_attribute_handle(p, descriptor) : 0;
            if (d == 0) return PELU_ERR_INVALID;
        }
    }
    // Path data has no fixed size, so it is parsed straight into the record and does not pass
    // through the scratch buffer.
    if (id == kpelu_attr_d) return prv_parse_path(view, handle, text, length, context);
    // Text is stored as written; for the text buffer, decoding happens in
    // set_text_buffer_attribute().
    if (pelu_attr_type(d) == kpelu_type_text) {
        return set_xml_elem_attribute(view, handle, d, text, static_cast<uint32_t>(length));
    }
    uint8_t scratch[k_scratch_size];
    std::memset(scratch, 0, sizeof(scratch));
    int32_t rc = parse_attribute_value(view, handle, d, scratch, sizeof(scratch), text, length);
    if (rc != 0) return rc;
    // Type 0 gives size 0 in the type table, but the parser wrote a 4-byte target descriptor.
    uint32_t size = id == kpelu_attr_attributeName ? 4 : get_datatype_size(d);
    return set_xml_elem_attribute(view, handle, d, scratch, size);
}

int32_t print_attribute_value(PELUview* view, const PELUvalueType* type, PELUattributeHandle descriptor,
                              const void* value, uint32_t value_length, char* output, uint32_t output_size) {
    (void)value_length;
    if (output == nullptr || output_size == 0 || value == nullptr) return PELU_ERR_INVALID;
    // The output is a valid empty string from here on, also when an error is returned before
    // anything is written.
    output[0] = '\0';
    if (pelu_attr_type(descriptor) > PELU_VALUE_TYPE_COUNT)
        return prv_error(PELU_ERR_INVALID, "print_attribute_value", 7854);
    if (type == nullptr) return PELU_ERR_INVALID;
    // Reserved patterns are turned into words before the type's printer is called, because that
    // would print them as ordinary values. The repeat count is tested first, as its "indefinite"
    // is known by the attribute and not by the type.
    const char* word = nullptr;
    const uint8_t* v = static_cast<const uint8_t*>(value);
    if (pelu_attr_id(descriptor) == kpelu_attr_repeatCount && pelu_rd16(v) == PELU_REPEAT_INDEFINITE)
        word = "indefinite";
    else if (pelu_attr_type(descriptor) == kpelu_type_text)
        word = v[0] == 0 && v[1] == 0x01 ? "undefined" : nullptr;
    else if (is_svgml_value_pattern(type, v, type->undefined))
        word = "undefined";
    else if (is_svgml_value_pattern(type, v, type->inherit))
        word = "inherit";
    else if (is_svgml_value_pattern(type, v, type->none))
        word = "none";
    if (word != nullptr) {
        // The terminator needs room too: "inherit" has 7 characters and takes an output of at
        // least 8 bytes.
        if (std::strlen(word) >= output_size) return PELU_ERR_TOO_LONG;
        std::strcpy(output, word);
        return 0;
    }
    if (type->print == nullptr) return PELU_ERR_INVALID;
    return type->print(view, value, 0, output, output_size);
}

int32_t print_attribute_value_to_string(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                        const void* value, uint32_t value_length, char* output, uint32_t output_size) {
    if (output == nullptr || output_size == 0 || value == nullptr) return PELU_ERR_INVALID;
    output[0] = '\0';
    const uint8_t* p = prv_record(view, handle);
    if (pelu_attr_id(descriptor) == kpelu_attr_attributeName) {
        PELUattributeHandle target = pelu_rd32(static_cast<const uint8_t*>(value));
        const char* name = "undefined";
        PELUelementHandle parent = 0;
        // The stored target is a descriptor of the parent, so its name is asked for on the parent;
        // the alias has a name only there. 0 means no target and is printed as "undefined".
        if (target != 0) {
            parent = p != nullptr ? get_xml_elem_parent_handle(view, handle) : 0;
            name = xml_elem_attribute_handle_to_string(view, parent, target);
        }
        int32_t rc = 0;
        if (name == nullptr)
            rc = PELU_ERR_INVALID;
        else if (std::strlen(name) >= output_size)
            rc = PELU_ERR_TOO_LONG;
        else
            std::strcpy(output, name);
        // Released after the name has been copied, on each path through this branch.
        if (parent != 0) delete_xml_elem_handle(view, parent);
        return rc;
    }
    PELUattributeHandle d =
        p != nullptr ? resolve_xml_attribute_handle(p, descriptor) : resolve_xml_attribute_handle(nullptr, descriptor);
    if (d == 0) return PELU_ERR_NO_ENTRY;
    return print_attribute_value(view, get_svgml_value_type(pelu_attr_type(d)), d, value, value_length, output,
                                 output_size);
}

int32_t get_xml_elem_attribute_string(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                      char* output, uint32_t output_size) {
    const uint8_t* value = nullptr;
    uint32_t length = 0;
    int32_t rc = get_xml_elem_attribute(view, handle, descriptor, &value, &length, nullptr);
    if (rc != 0) return rc;
    // The text buffer is copied by its length because a tspan's text ends in the middle of its
    // parent's buffer, where no terminator stands.
    if (pelu_attr_id(descriptor) == kpelu_attr_text_buffer) {
        if (output == nullptr || output_size == 0) return PELU_ERR_INVALID;
        // One byte is kept for the terminator. A text of 5 bytes with an output of 4 gives the
        // first 3 bytes and PELU_ERR_TOO_LONG, so the caller still has usable text.
        uint32_t n = length < output_size ? length : output_size - 1;
        std::memcpy(output, value, n);
        output[n] = '\0';
        return n < length ? PELU_ERR_TOO_LONG : 0;
    }
    return print_attribute_value_to_string(view, handle, descriptor, value, length, output, output_size);
}

// ---- text buffers ----

int32_t resize_text_elem(PELUview* view, PELUelementHandle handle, uint32_t capacity) {
    // Gives the text buffer a new capacity, which includes the terminator, and keeps as much of
    // the text as fits. The record can move, so callers must fetch their pointer again, also when
    // the capacity stays the same.
    uint8_t* p = prv_record(view, handle);
    if (p == nullptr || !prv_is_text_kind(prv_index(p))) return prv_error(PELU_ERR_INVALID, "resize_text_elem", 6068);
    if (capacity < 1 || capacity > k_text_length_max) return prv_error(PELU_ERR_INVALID, "resize_text_elem", 6071);
    uint32_t buffer = prv_text_buffer_offset(prv_index(p));
    uint32_t old_capacity = pelu_rd16(p + k_text_capacity);
    uint32_t text_length = pelu_rd16(p + k_text_length);
    uint32_t context = prv_context(p);
    // The text would lose its end or its terminator. This is reported with code 0, and the resize
    // goes on.
    if (text_length >= capacity) {
        report_parse_error(view, context, 0, "Too long string", reinterpret_cast<const char*>(p + buffer),
                           static_cast<int32_t>(text_length));
    }
    if (capacity < old_capacity) {
        uint32_t n = text_length;
        char* text = reinterpret_cast<char*>(p + buffer);
        // The text is cut before the record shrinks, at a character boundary, so the length never
        // points past the new buffer.
        if (n + 1 > capacity) truncate_utf8(view, text, &n, capacity, context);
        pelu_wr16(p + k_text_length, static_cast<uint16_t>(n));
    }
    uint32_t old_bytes = old_capacity > 2 ? old_capacity : 2;
    // At least two bytes are reserved because the undefined mark needs them. A plain text with
    // capacity 21 takes 106 + 21 = 127 bytes, rounded to 128.
    uint32_t size = prv_align4(buffer + (capacity > 2 ? capacity : 2));
    // A textarea's line cache is the record's tail after the buffer: it moves
    // with the buffer's end, or the next look at it reads text as a layout.
    const bool cached = prv_index(p) == k_index_text_area && (p[k_text_flags] & k_text_flag_line_cache) != 0;
    const uint32_t cache_from = cached ? textarea_line_cache_offset(old_capacity) : 0;
    const uint32_t cache_bytes = cached && pelu_rec_own(p) > cache_from ? pelu_rec_own(p) - cache_from : 0;
    const uint32_t cache_to = cached ? textarea_line_cache_offset(capacity) : size;
    if (cached) size = cache_to + cache_bytes;
    // When the buffer shrinks, the cache must move down before the resize, which cuts off the
    // record's end. When it grows, the move has to wait until the resize has made room. The ranges
    // can overlap, hence memmove.
    if (cache_bytes > 0 && cache_to < cache_from) std::memmove(p + cache_to, p + cache_from, cache_bytes);
    if (size != pelu_rec_own(p)) {
        int32_t rc = prv_resize(view, handle, size, &p);
        if (rc != 0) return rc;
    }
    if (cache_bytes > 0 && cache_to > cache_from) std::memmove(p + cache_to, p + cache_from, cache_bytes);
    if (capacity > old_capacity) {
        bool unset = text_length == 0 && p[buffer] == 0 && p[buffer + 1] == 0x01;
        // Keeps the text with its terminator, or the two bytes of the undefined mark, which would
        // turn into an empty string if cleared. A text of 5 bytes in an old buffer of 10 keeps 6.
        uint32_t keep = unset ? 2 : text_length + 1 > old_bytes ? old_bytes : text_length + 1;
        // With a line cache the clearing ends where the cache begins, otherwise at the end of the
        // record.
        const uint32_t buffer_end = cached ? cache_to : pelu_rec_own(p);
        std::memset(p + buffer + keep, 0, buffer_end - buffer - keep);
    }
    pelu_wr16(p + k_text_capacity, static_cast<uint16_t>(capacity));
    return 0;
}

int32_t localize_text_elem(PELUview* view, PELUelementHandle handle) {
    uint8_t* p = prv_record(view, handle);
    if (p == nullptr || !prv_is_text_kind(prv_index(p))) return PELU_ERR_INVALID;
    uint32_t context = prv_context(p);
    char* text = reinterpret_cast<char*>(p + prv_text_buffer_offset(prv_index(p)));
    uint32_t capacity = pelu_rd16(p + k_text_capacity);
    uint32_t length = pelu_rd16(p + k_text_length);
    // The key in the buffer is replaced by its translation in place, so the buffer must already be
    // large enough; set_text_buffer_attribute() sees to that. The result is the length of the
    // translation or a negative error.
    int32_t n = Uifwk_I18n_LocalizeViewText(view, length, capacity, text);
    int32_t rc = 0;
    if (n < 0) {
        report_parse_error(view, context, 0, "Localization returned error, text remains as", text,
                           static_cast<int32_t>(length));
        return PELU_ERR_INVALID;
    }
    // The result must be less than the capacity because the terminator takes the last byte.
    if (static_cast<uint32_t>(n) < capacity) {
        length = static_cast<uint32_t>(n);
    } else {
        length = capacity - 1;
        report_parse_error(view, context, PELU_ERR_TOO_LONG, "Localization output didn't fit, text truncated to", text,
                           static_cast<int32_t>(length));
        rc = PELU_ERR_TOO_LONG;
    }
    text[length] = '\0';
    // Cutting at a byte count can split a UTF-8 character, so the length is corrected before it is
    // stored.
    truncate_utf8(view, text, &length, capacity, context);
    pelu_wr16(p + k_text_length, static_cast<uint16_t>(length));
    return rc;
}

int32_t set_text_buffer_attribute(PELUview* view, PELUelementHandle handle, const char* text, uint32_t length,
                                  uint32_t context) {
    // Stores a text and brings everything derived from it up to date: decides between literal text
    // and localization key, makes room, copies, localizes or decodes, then refreshes metrics and
    // cached lines. The copy comes first because both later steps work inside the buffer.
    if (length > k_text_length_max) return prv_error(PELU_ERR_INVALID, "set_text_buffer_attribute", 4800);
    uint8_t* p = prv_record(view, handle);
    if (p == nullptr || !prv_is_text_kind(prv_index(p))) return PELU_ERR_INVALID;
    uint32_t buffer = prv_text_buffer_offset(prv_index(p));
    if (text == nullptr) {
        uint32_t capacity = pelu_rd16(p + k_text_capacity);
        std::memset(p + buffer, 0, capacity > 2 ? capacity : 2);
        // Marks the text undefined, as opposed to empty. The buffer has at least two bytes even if
        // the capacity is smaller.
        p[buffer + 1] = 0x01;
        pelu_wr16(p + k_text_length, 0);
        return 0;
    }
    p[k_text_flags] &= static_cast<uint8_t>(~k_text_flag_new);
    bool key = false;
    uint32_t needed;
    // Two underscores are an escape for a text that begins with one: "__abc" is stored as "_abc"
    // and needs 5 bytes. A single one starts a localization key, but only while parsing or
    // loading; later such a text is taken literally.
    if (length >= 2 && text[0] == '_' && text[1] == '_') {
        text++;
        length--;
        needed = length + 1;
    } else if (length >= 1 && text[0] == '_' && (view->flags_b & (PELU_VIEW_B_PARSING | PELU_VIEW_B_LOADING))) {
        key = true;
        uint32_t translated = Uifwk_I18n_ViewTextMaxLength(view, length, text);
        // The key is stored first and then replaced in place, so the buffer must hold the longer
        // of the two.
        needed = (translated > length ? translated : length) + 1;
    } else {
        needed = length + 1;
    }
    if (needed > k_text_length_max) needed = k_text_length_max;
    uint32_t capacity = pelu_rd16(p + k_text_capacity);
    if (capacity < needed) {
        // Only an editable view can enlarge the buffer. Otherwise the loss is reported and the
        // text is cut to the present capacity below.
        if (view->flags_b & PELU_VIEW_B_EDITABLE) {
            uint8_t* source = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
            // The text may itself lie in the element buffer, for instance when it is copied from
            // another element. Pinning lets the pointer follow if the resize moves it.
            pin_svgml_pointer(view, &source);
            int32_t rc = resize_text_elem(view, handle, needed);
            unpin_svgml_pointer(view, &source);
            text = reinterpret_cast<const char*>(source);
            if (rc != 0) return prv_error(rc, "set_text_buffer_attribute", 4905);
            p = prv_record(view, handle);
            if (p == nullptr) return PELU_ERR_INVALID;
            capacity = pelu_rd16(p + k_text_capacity);
        } else {
            const char* where = context != 0 ? get_svgml_name_string(view, context) : nullptr;
            glueReportDocumentError(view->data->name, 0, PELU_ERR_TOO_LONG, "Too long string", nullptr,
                                    where != nullptr && *where ? where : nullptr);
        }
    }
    char* out = reinterpret_cast<char*>(p + buffer);
    uint32_t bytes = capacity > 2 ? capacity : 2;
    uint32_t n = length < capacity ? length : capacity;
    // Source and target may overlap when the text comes from this same buffer, so memcpy would not
    // do.
    std::memmove(out, text, n);
    // Clears the rest, so the terminator is present unless the text fills the buffer. With a
    // capacity of 5 and a text of 8, n is 5 and the next step cuts it to make room for the
    // terminator.
    std::memset(out + n, 0, bytes - n);
    if (n + 1 > capacity) truncate_utf8(view, out, &n, capacity, context);
    pelu_wr16(p + k_text_length, static_cast<uint16_t>(n));
    if (key) {
        if (localize_text_elem(view, handle) != 0) {
            p = prv_record(view, handle);
            out = reinterpret_cast<char*>(p + buffer);
            // After a failed localization the key normally stays visible as the text. A text that
            // starts with a single '~' is made empty instead; it is cleared to zero bytes and so
            // counts as empty, not as undefined.
            if (n > 1 && out[0] == '~' && out[1] != '~') {
                report_parse_error(view, context, PELU_ERR_INVALID, "Text set to empty, bad localization input", out,
                                   static_cast<int32_t>(n));
                std::memset(out, 0, n);
                pelu_wr16(p + k_text_length, 0);
            }
        }
    } else {
        // Decoding works in place on the stored copy and gives the final length, which is stored
        // only if it is not negative. Localized texts do not pass through here.
        int32_t decoded = parse_xml_text(view, handle, kpelu_attr_text_buffer, nullptr, 0, out, n);
        if (decoded >= 0) pelu_wr16(p + k_text_length, static_cast<uint16_t>(decoded));
    }
    // Localizing and decoding work through the handle, so the pointer is not relied on after them.
    p = prv_record(view, handle);
    if (p == nullptr) return PELU_ERR_INVALID;
    prv_metrics_stale(p);
    if (prv_index(p) == k_index_text_area && (p[k_text_flags] & k_text_flag_line_cache)) {
        init_textarea_line_cache(view, handle);
    }
    return 0;
}

int32_t check_svgml_font_family(PELUview* view, const char* family, uint32_t context) {
    // No family is a valid choice and is not looked up.
    if (family == nullptr || family[0] == '\0') return 0;
    if (std::strlen(family) >= k_font_family_max)
        return prv_report(view, context, PELU_ERR_INVALID, "Too long string", family);
    if (get_font(view != nullptr ? glueGetFontContext(view->glue) : nullptr, family, 0, 0) == 0) {
        return prv_report(view, context, PELU_ERR_INVALID, "Invalid font", family);
    }
    return 0;
}

// ---- widget data sizes ----

int32_t get_base_and_origin_context_size(PELUview* view, uint32_t type_handle, uint32_t* base_size,
                                         uint32_t* origin_size) {
    // Both callbacks are needed: one resolves handles of registered types, the other resolves
    // types by name, and the chain of base classes is given by name.
    PELUtypeToTypeHandleCallback to_handle = view != nullptr ? glueGetTypeToTypeHandleCallback(view->glue) : nullptr;
    PELUtypeHandleToTypeCallback to_type = view != nullptr ? glueGetTypeHandleToTypeCallback(view->glue) : nullptr;
    if (to_handle == nullptr || to_type == nullptr || base_size == nullptr || origin_size == nullptr) {
        return prv_error(PELU_ERR_INVALID, "get_base_and_origin_context_size", 11345);
    }
    *base_size = 0;
    *origin_size = 0;
    int32_t kind = 0;
    void* handler = nullptr;
    uint32_t size = 0;
    const char* base = nullptr;
    // Handles in this range go directly to the handle callback. Others are ids of names, so the
    // type is looked up by its name. Of this first lookup only the base class is used; the type's
    // own size is added by the caller.
    if (type_handle >= 0xFF01 && type_handle <= 0xFFFE) {
        to_type(view, type_handle, &kind, &handler, &size, &base);
    } else {
        to_handle(view, get_svgml_name_string(view, type_handle), &kind, &handler, &size, &base);
    }
    // Each base class adds its private data, rounded up to 4 bytes.
    for (uint32_t depth = 0; base != nullptr && *base != '\0' && depth < 64; depth++) {
        // Reset for each class so that a callback that leaves it alone ends the chain.
        const char* next = nullptr;
        size = 0;
        // An unknown base class ends the walk without an error, and the sum so far is returned.
        // The limit of 64 levels stops a chain that refers back to itself.
        if (to_handle(view, base, &kind, &handler, &size, &next) == 0) break;
        *base_size += prv_align4(size);
        *origin_size = prv_align4(size);
        // The last class reached is the origin, so its size remains in `origin_size`. Bases of 10
        // and 6 bytes add 12 and 8: the base size is 20 and the origin size 8.
        base = next;
    }
    return 0;
}

int32_t calculate_svgml_elem_data_size(PELUview* view, const uint8_t* record, int32_t* class_kind, uint32_t* data_size,
                                       uint32_t* origin_size) {
    if (view == nullptr || record == nullptr || class_kind == nullptr || data_size == nullptr ||
        origin_size == nullptr) {
        return prv_error(PELU_ERR_INVALID, "calculate_svgml_elem_data_size", 11405);
    }
    *class_kind = 0;
    *data_size = 0;
    *origin_size = 0;
    // Only interaction kinds have the type handle at this offset; for others the field is not
    // read. An element without a type needs no data and succeeds with all results 0.
    uint32_t type_handle = (pelu_rec_kind(record) & PELU_KIND_INTERACTION) ? pelu_rd16(record + k_type_handle) : 0;
    if (type_handle == 0) return 0;
    PELUtypeHandleToTypeCallback to_type = glueGetTypeHandleToTypeCallback(view->glue);
    if (to_type == nullptr) return 0;
    void* handler = nullptr;
    uint32_t own = 0;
    const char* base = nullptr;
    to_type(view, type_handle, class_kind, &handler, &own, &base);
    // Data is reserved only for types of class kind 2. For others the sizes stay 0, but the class
    // kind is still returned to the caller.
    if (*class_kind != 2) return 0;
    // A derived type needs the data of its base classes and its own: with bases of 20 bytes and 10
    // of its own the size is 30. A type without a base is its own origin, so both sizes are the
    // same.
    if (base != nullptr && *base != '\0') {
        uint32_t total = 0, origin = 0;
        int32_t rc = get_base_and_origin_context_size(view, type_handle, &total, &origin);
        if (rc != 0) return rc;
        *data_size = total + own;
        *origin_size = origin;
    } else {
        *data_size = own;
        *origin_size = own;
    }
    return 0;
}
