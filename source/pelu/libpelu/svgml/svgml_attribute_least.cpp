// Interim attribute calls of the parser: descriptor lookup by name, the common
// markup value forms, and the text buffers of text elements.
#include "source/pelu/libpelu/svgml/svgml_attribute_least.h"

#include <cstdlib>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

// Kind word that prv_set_tspans hands to the buffer allocator for the children it adds.
constexpr uint32_t k_kind_tspan_word = 0x370C742Au;

// Finds the descriptor under which the element at r carries attribute id, or 0 when it does not
// carry it. Ids start at 1 while the row table starts at 0, hence the id - 1 and the test before
// it. Attributes of a shared group are settled by the kind bits alone, the rest by searching the
// class's own list.
PELUattributeHandle prv_resolve(const uint8_t* r, uint32_t id) {
    const PELUattributeRow* row = id >= 1 ? get_xml_attribute_row(id - 1) : nullptr;
    if (r == nullptr || row == nullptr) return 0;
    uint32_t kind = pelu_rec_kind(r);
    PELUattributeHandle d = row->descriptor;
    if ((d & PELU_ATTR_RESOLVED) && pelu_attr_group(d) < PELU_ATTR_OWN_GROUP) {
        const PELUattributeGroup* g = get_svgml_attribute_group(pelu_attr_group(d));
        // Every bit of the group's mask must be set in the kind; sharing some of them is not
        // enough.
        return g != nullptr && (kind & g->kind_mask) == g->kind_mask ? d : 0;
    }
    const PELUelementClass* cls = get_svgml_kind_class(kind);
    if (cls == nullptr) return 0;
    for (uint32_t i = 0; i < cls->own_count; i++) {
        if (pelu_attr_id(cls->own[i]) == id) return cls->own[i];
    }
    return 0;
}

// A signed decimal number with an optional fraction, scaled by 2^shift; false
// for anything else before `end`.
bool prv_number(const char*& p, const char* end, int32_t shift, int64_t* out) {
    // p moves past whatever was read and may stop before end, so callers that need the whole text
    // to be a number must also compare p with end.
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
    // A digit or a point has to follow the sign, so ".5" is accepted and "-" or "px" is not.
    if (p >= end || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
    int64_t whole = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        whole = whole * 10 + (*p++ - '0');
        // Tested after each digit, which keeps whole within 31 bits: neither the next
        // multiplication by ten nor the later shift can overflow 64 bits.
        if (whole > 0x7FFFFFFF) return false;
    }
    int64_t frac = 0, scale = 1;
    if (p < end && *p == '.') {
        p++;
        while (p < end && *p >= '0' && *p <= '9') {
            // Six fraction digits count. Further ones are still consumed, so a long fraction does
            // not look like trailing text to the caller.
            if (scale < 1000000) {
                frac = frac * 10 + (*p - '0');
                scale *= 10;
            }
            p++;
        }
    }
    // The magnitude is scaled first and the sign applied afterwards, so rounding goes toward zero
    // on both sides. "-1.5" with shift 8 gives 256 + 1280 / 10 = 384, then -384.
    int64_t v = (whole << shift) + (frac << shift) / scale;
    *out = neg ? -v : v;
    return true;
}

// Gives -1 for a character that is no hex digit, which prv_color uses to refuse the text.
int32_t prv_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads #rgb, #rrggbb and #rrggbbaa, and looks up anything else as a colour name. Red lands in the
// lowest byte and alpha in the highest, so "#f80" becomes 0xFF0088FF.
bool prv_color(const char* t, size_t n, uint32_t* out) {
    if (n >= 1 && t[0] == '#' && (n == 4 || n == 7 || n == 9)) {
        // Alpha is preset to 0xFF and overwritten only by the nine-character form, so the shorter
        // forms come out opaque.
        uint32_t rgb[4] = {0, 0, 0, 0xFF};
        size_t digits = n == 4 ? 1 : 2;
        for (size_t i = 0; i < (n - 1) / digits; i++) {
            uint32_t v = 0;
            for (size_t k = 0; k < digits; k++) {
                int32_t h = prv_hex(t[1 + i * digits + k]);
                if (h < 0) return false;
                v = v * 16 + static_cast<uint32_t>(h);
            }
            // Multiplying by 17 repeats a single hex digit: 8 becomes 136, which is 0x88.
            rgb[i] = digits == 1 ? v * 17 : v;
        }
        *out = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16) | (rgb[3] << 24);
        return true;
    }
    uint32_t v = get_svgml_color_value(t, n);
    if (v == PELU_VOCAB_UNKNOWN) return false;
    *out = v | 0xFF000000u;  // the named colours are opaque
    return true;
}

// The value of one markup text for the descriptor's type into `value` (size
// bytes written); false when the text is not of that form.
bool prv_parse(PELUview* view, PELUattributeHandle d, const char* t, size_t n, uint8_t* value, uint32_t* size) {
    const char* p = t;
    const char* end = t + n;
    int64_t v = 0;
    switch (pelu_attr_type(d)) {
    case kpelu_type_length: {
        // Lengths are whole numbers here: shift 0 drops the fraction, so "12.7" is stored as 12.
        if (!prv_number(p, end, 0, &v) || v < -32768 || v > 32767) return false;
        // The 16-bit cast keeps the upper half zero, so a negative pixel value does not spill into
        // the bits that hold a percentage.
        uint32_t word = static_cast<uint16_t>(v);
        if (p < end && *p == '%') {
            if (v < -2048 || v > 2047) return false;
            // A percentage sits in bits 16 to 27 as a signed 12-bit number, hence the range check
            // above. "50%" gives 0x00320000 and "-1%" gives 0x0FFF0000.
            word = (static_cast<uint32_t>(v) & 0xFFF) << 16;
            p++;
        } else if (end - p == 2 && p[0] == 'p' && p[1] == 'x') {
            p += 2;
        }
        if (p != end) return false;
        pelu_wr32(value, word);
        *size = 4;
        return true;
    }
    case kpelu_type_int:
    case kpelu_type_short:
    case kpelu_type_fixed:
    case kpelu_type_shortfixed: {
        uint32_t type = pelu_attr_type(d);
        int32_t shift = type == kpelu_type_fixed ? 16 : type == kpelu_type_shortfixed ? 8 : 0;
        // Trailing characters make the value invalid. For the plain integer types the shift is 0,
        // so "3.9" is taken as 3.
        if (!prv_number(p, end, shift, &v) || p != end) return false;
        bool wide = type == kpelu_type_int || type == kpelu_type_fixed;
        if (wide) {
            if (v < INT32_MIN || v > INT32_MAX) return false;
            pelu_wr32(value, static_cast<uint32_t>(v));
            *size = 4;
        } else {
            // The limit applies to the scaled value, so with shift 8 the text "127.5" fits as
            // 32640 while "128" would be 32768 and is refused.
            if (v < -32768 || v > 32767) return false;
            pelu_wr16(value, static_cast<uint16_t>(v));
            *size = 2;
        }
        return true;
    }
    case kpelu_type_color: {
        uint32_t c = 0;
        if (!prv_color(t, n, &c)) return false;
        pelu_wr32(value, c);
        *size = 4;
        return true;
    }
    case kpelu_type_enum: {
        char word[64];
        // The lookup takes a zero-terminated word, so one byte of the array is kept for the
        // terminator and words of 64 or more bytes are refused.
        if (n >= sizeof(word)) return false;
        std::memcpy(word, t, n);
        word[n] = '\0';
        int32_t e = get_svgml_enum_value(word);
        // The value is stored in a single byte, so only 0 to 255 can be kept.
        if (e == INT32_MIN || e < 0 || e > 0xFF) return false;
        value[0] = static_cast<uint8_t>(e);
        *size = 1;
        return true;
    }
    case kpelu_type_name:
    case kpelu_type_type: {
        uint32_t id = create_svgml_name_n(view, t, n);
        // Id 0 counts as a failure only for non-empty text; an empty name may be stored as 0.
        if (id == 0 && n != 0) return false;
        pelu_wr16(value, static_cast<uint16_t>(id));
        *size = 2;
        return true;
    }
    default:
        return false;
    }
}

// The inline text fields (type text) other than text buffers: capacity by id.
uint32_t prv_text_capacity(uint32_t id) {
    // The capacities include the terminating zero, so a href holds at most 95 bytes. 0 tells the
    // caller that the id has no inline field.
    switch (id) {
    case kpelu_attr_set_text_252: return 40;
    case kpelu_attr_set_text_253: return 512;
    case kpelu_attr_href: return 96;
    default: return 0;
    }
}

// Reports against the element's id, read at offset 14 only when the kind has the core bit,
// otherwise against 0. The result is a fixed error code, so callers can return the call directly.
int32_t prv_report(PELUview* view, PELUelementHandle handle, const char* message, const char* text, size_t n) {
    const uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    uint32_t id = r != nullptr && (pelu_rec_kind(r) & PELU_KIND_CORE) ? pelu_rd16(r + 14) : 0;
    report_parse_error(view, id, PELU_ERR_INVALID, message, text, static_cast<int32_t>(n));
    return PELU_ERR_INVALID;
}

// Grows or shrinks the tspan children of a textArea to `count`.
int32_t prv_set_tspans(PELUview* view, PELUelementHandle handle, uint32_t count) {
    PELUelementOffset off;
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, &off);
    if (r == nullptr) return PELU_ERR_INVALID;
    uint32_t word = pelu_rd32(r);
    // Remembers whether the closed flag is set only for the duration of this edit, so that an
    // element that was still open gets that state back at the end.
    bool added = !(word & PELU_ELEM_CLOSED);
    pelu_wr32(r, word | PELU_ELEM_CLOSED);
    int32_t status = 0;
    uint32_t have = 0;
    PELUelementHandle t = 0;
    // The first count children are stepped over and counted in have, and each one after them is
    // removed. With count 2 and four children, the third and fourth go.
    while ((t = find_tspan_elem(view, handle, t, nullptr)) != 0) {
        if (have < count) {
            have++;
            continue;
        }
        PELUelementHandle doomed = t;
        // The removed handle can no longer serve as the search position, so the walk starts again
        // from the front and skips the have children already kept.
        t = 0;
        // restart after the kept ones
        for (uint32_t i = 0; i < have; i++) t = find_tspan_elem(view, handle, t, nullptr);
        remove_xml_elem_from_svgml_buffer(view, doomed);
    }
    for (; have < count && status == 0; have++) {
        // The record is looked up anew for each child, because the previous insertion changed the
        // buffer. The new child goes right behind the parent's own bytes.
        r = get_xml_elem_handle_pointer(view, handle, &off);
        PELUelementHandle h = alloc_xml_elem_to_svgml_buffer(view, off + pelu_rec_own(r), handle, k_kind_tspan_word);
        if (h == 0) status = PELU_ERR_NO_MEMORY;
    }
    r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (added && r != nullptr) pelu_wr32(r, pelu_rd32(r) & ~PELU_ELEM_CLOSED);
    return status;
}

}  // namespace

// Offset of the text bytes within the record, by element kind. Callers treat 0 as "this element
// has no text buffer".
uint32_t get_text_buffer_offset(uint32_t kind) {
    switch (kind & PELU_KIND_VALUE_MASK) {
    case 0x6F41B: return 106;
    case 0x6F41C: return 114;
    case 0x6F41D: return 112;
    default: return 0;
    }
}

PELUattributeHandle create_xml_elem_attribute_handle_by_name(PELUview* view, PELUelementHandle handle,
                                                             const char* name, size_t length) {
    PELUattributeHandle d = find_xml_attribute_by_name(name, length);
    if (d == 0) return 0;
    // Without an element the descriptor is returned as the name lookup gave it;
    // parse_and_set_xml_elem_attribute resolves such a descriptor later, against the element it is
    // applied to.
    if (handle == 0) return d;
    return prv_resolve(get_xml_elem_handle_pointer(view, handle, nullptr), pelu_attr_id(d));
}

int32_t parse_and_set_xml_elem_attribute(PELUview* view, PELUelementHandle handle, PELUattributeHandle descriptor,
                                         const char* text, size_t length) {
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr || descriptor == 0 || text == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "parse_and_set_xml_elem_attribute", 11070), PELU_ERR_INVALID;
    }
    uint32_t id = pelu_attr_id(descriptor);
    // An already resolved descriptor is used as it is; otherwise the element's kind decides, and 0
    // means the element does not have this attribute.
    PELUattributeHandle d = (descriptor & PELU_ATTR_RESOLVED) ? descriptor : prv_resolve(r, id);
    if (d == 0) {
        const char* name = id >= 1 ? get_xml_attribute_name(id - 1) : nullptr;
        return prv_report(view, handle, "Unknown attribute", name != nullptr ? name : "", name != nullptr ? std::strlen(name) : 0);
    }
    // Handled before the general text case, since this text can grow the record and has to be
    // decoded.
    if (id == kpelu_attr_text_buffer) return set_text_buffer_attribute(view, handle, text, length, 0);
    if (pelu_attr_type(d) == kpelu_type_text) {
        uint32_t cap = prv_text_capacity(id);
        uint32_t off = pelu_attr_offset(d);
        // The whole field has to lie within the element's own bytes, or the writes below would run
        // into the next record.
        if (cap == 0 || off + cap > pelu_rec_own(r)) return glueReportError(14, "set_xml_elem_attribute", 8889), 14;
        // A text as long as the capacity is refused too, because the terminating zero needs a
        // byte.
        if (length >= cap) {
            prv_report(view, handle, "Too long string", text, length);
            return 84;
        }
        // Clearing the full field removes the tail of a longer old text and supplies the
        // terminator.
        std::memset(r + off, 0, cap);
        std::memcpy(r + off, text, length);
        return 0;
    }
    if (id == kpelu_attr_max_tspans) {
        const char* p = text;
        int64_t v = 0;
        if (!prv_number(p, text + length, 0, &v) || p != text + length || v < 0 || v > 64) {
            return prv_report(view, handle, "Invalid value", "max-tspans", 10);
        }
        // Stored before the children are added or removed, because r must not be relied on once
        // the buffer has changed.
        pelu_wr16(r + PELU_TEXT_MAX_TSPANS, static_cast<uint16_t>(v));
        return prv_set_tspans(view, handle, static_cast<uint32_t>(v));
    }
    if (id == kpelu_attr_text_length) {
        const char* p = text;
        int64_t v = 0;
        if (!prv_number(p, text + length, 0, &v) || p != text + length || v < 0 || v >= 0x7FFF) {
            return prv_report(view, handle, "Invalid value", text, length);
        }
        pelu_wr16(r + pelu_attr_offset(d), static_cast<uint16_t>(v));
        return 0;
    }
    uint8_t value[16];
    uint32_t size = 0;
    if (length == 7 && std::memcmp(text, "inherit", 7) == 0 && pelu_attr_type(d) == kpelu_type_length) {
        // The inherit marker cannot collide with a parsed length, as prv_parse sets no bit above
        // 27.
        pelu_wr32(value, 0xC0000000u);
        size = 4;
    } else if (!prv_parse(view, d, text, length, value, &size)) {
        // forms this module does not read yet are left unset without a report
        uint32_t type = pelu_attr_type(d);
        // A failed parse of any other type, enum and name included, returns 0, so a zero status
        // does not prove that a value was stored.
        bool known = type == kpelu_type_length || type == kpelu_type_int || type == kpelu_type_short ||
                     type == kpelu_type_color || type == kpelu_type_fixed || type == kpelu_type_shortfixed;
        return known ? prv_report(view, handle, "Invalid value", text, length) : 0;
    }
    return set_xml_elem_attribute(view, handle, d, value, size);
}

int32_t resize_text_elem(PELUview* view, PELUelementHandle handle, uint32_t capacity) {
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    uint32_t buf = r != nullptr ? get_text_buffer_offset(pelu_rec_kind(r)) : 0;
    if (buf == 0) return glueReportError(PELU_ERR_INVALID, "resize_text_elem", 6068), PELU_ERR_INVALID;
    if (capacity < 1 || capacity > 0x7FFF) return glueReportError(PELU_ERR_INVALID, "resize_text_elem", 6071), PELU_ERR_INVALID;
    uint32_t old_cap = pelu_rd16(r + PELU_TEXT_CAPACITY);
    // Rounds the record up to a multiple of four and reserves at least two text bytes, since the
    // unset mark occupies the second one. Offset 106 with capacity 11 gives 117, rounded to 120.
    uint32_t size = (buf + (capacity < 2 ? 2 : capacity) + 3) & ~3u;
    if (size > PELU_RECORD_MAX_BYTES) return glueReportError(PELU_ERR_NO_MEMORY, "resize_text_elem", 6080), PELU_ERR_NO_MEMORY;
    // Capacities that round to the same record size need no move: at offset 106, both 9 and 10
    // give 116 bytes.
    if (size != pelu_rec_own(r)) {
        int32_t status = resize_xml_elem_in_svgml_buffer(view, handle, size);
        if (status != 0) return status;
        // Resizing can move the record, so the old pointer must not be used after it.
        r = get_xml_elem_handle_pointer(view, handle, nullptr);
    }
    if (capacity > old_cap) {
        std::memset(r + buf + old_cap, 0, capacity - old_cap);
        // A zero byte followed by 1 marks a text that was never set. With an old capacity of 1 the
        // clearing above starts at that second byte, so the mark has to be written again.
        if (old_cap <= 1 && r[buf] == 0) r[buf + 1] = 1;  // an unset empty text stays unset
    } else {
        uint32_t len = pelu_rd16(r + PELU_TEXT_LENGTH);
        // A length equal to the capacity is already too long, as the terminator needs the last
        // byte.
        if (len >= capacity) {
            int32_t n = static_cast<int32_t>(len);
            truncate_utf8(view, reinterpret_cast<char*>(r + buf), &n, capacity, 0);
            pelu_wr16(r + PELU_TEXT_LENGTH, static_cast<uint16_t>(n));
        }
    }
    // Written only after the resize has succeeded, so a failed call leaves the old capacity in
    // place.
    pelu_wr16(r + PELU_TEXT_CAPACITY, static_cast<uint16_t>(capacity));
    return 0;
}

int32_t set_text_buffer_attribute(PELUview* view, PELUelementHandle handle, const char* text, size_t length,
                                  uint32_t context_name) {
    (void)context_name;
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    uint32_t buf = r != nullptr ? get_text_buffer_offset(pelu_rec_kind(r)) : 0;
    if (buf == 0 || length > 0x7FFF) return glueReportError(PELU_ERR_INVALID, "set_text_buffer_attribute", 4800), PELU_ERR_INVALID;
    uint32_t cap = pelu_rd16(r + PELU_TEXT_CAPACITY);
    // A null text means unset, not empty: the buffer is cleared and the second byte set to 1, the
    // mark that resize_text_elem preserves.
    if (text == nullptr) {
        std::memset(r + buf, 0, cap);
        if (cap >= 2) r[buf + 1] = 1;
        pelu_wr16(r + PELU_TEXT_LENGTH, 0);
        return 0;
    }
    r[PELU_TEXT_FLAGS] &= ~1u;
    // A leading "__" is dropped before the capacity check, so it takes no room: "__abc" is stored
    // as "abc" with length 3.
    if (length >= 2 && text[0] == '_' && text[1] == '_') {
        text++;
        length--;
    }
    // One byte beyond the text is needed for the terminator. An editable view grows the element;
    // any other view reports the text and goes on with as much as fits, so capacity 8 keeps 7
    // bytes.
    if (cap < length + 1) {
        if (!(view->flags_b & PELU_VIEW_B_EDITABLE)) {
            report_parse_error(view, 0, 84, "Too long string", text, static_cast<int32_t>(length));
            length = cap > 0 ? cap - 1 : 0;
        } else {
            int32_t status = resize_text_elem(view, handle, static_cast<uint32_t>(length + 1));
            if (status != 0) return status;
        }
    }
    // decode from a copy: the text may come from the element's own buffer
    char* copy = static_cast<char*>(glueAllocMemory(view->glue, 3, length + 1));
    if (copy == nullptr) return glueReportError(PELU_ERR_NO_MEMORY, "set_text_buffer_attribute", 4905), PELU_ERR_NO_MEMORY;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    // The element is looked up again because resize_text_elem may have moved it since r was taken.
    PELUattributeHandle d = prv_resolve(get_xml_elem_handle_pointer(view, handle, nullptr), kpelu_attr_text_buffer);
    int32_t n = parse_xml_text(view, handle, d, nullptr, 0, copy, static_cast<int32_t>(length));
    // Freed before the result is examined, so success and failure both release the copy.
    glueFreeMemory(view->glue, copy);
    return n < 0 ? PELU_ERR_INVALID : 0;
}
