// The markup printer and the document statistics.
#include "source/pelu/libpelu/svgml/print_svgml.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/parse_text.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_style.h"
#include "source/pelu/libpelu/svgml/svgml_vocabulary.h"

namespace {

// These 32-bit markers share their top bits with the narrower ones tested below: 0x8000, 0xC000
// and 0xE000 in 16-bit values, and 0x80, 0xC0 and 0xE0 in one-byte enums.
constexpr uint32_t k_undef = 0x80000000u;
constexpr uint32_t k_inherit = 0xC0000000u;
constexpr uint32_t k_none = 0xE0000000u;
// prv_print_type passes this size to the type printers whatever buffer it is given, so a buffer
// handed to it or to prv_value must hold at least this many bytes.
constexpr uint32_t k_scratch = 256;
// The two-bit field read by prv_apply_state can hold 3, which stands for no state. It must not be
// used to index k_states, which has entries for 0 to 2 only.
constexpr uint32_t k_apply_unset = 3;

// Kind indexes, compared with a record's kind after PELU_KIND_INDEX_MASK is applied. The numbers
// are part of the record format: PELU_KIND_TSPAN, 0xC742A, ends in 0x2A, which is k_tspan, 42.
enum : uint32_t {
    k_a = 1,
    k_animate = 2,
    k_animate_color = 3,
    k_animate_transform = 4,
    k_arc = 5,
    k_audio = 6,
    k_canvas = 7,
    k_circle = 8,
    k_defs = 9,
    k_fe_blur = 10,
    k_filter = 11,
    k_g = 12,
    k_gradient_arc = 13,
    k_gradient_rect = 14,
    k_image = 15,
    k_keymap = 16,
    k_line = 17,
    k_link = 18,
    k_mask = 19,
    k_path = 20,
    k_rect = 21,
    k_section = 22,
    k_set = 23,
    k_style = 24,
    k_svg = 25,
    k_symbol = 26,
    k_text = 27,
    k_text_arc = 28,
    k_text_area = 29,
    k_use = 31,
    k_var = 32,
    k_animate_enum = 33,
    k_animate_fixed = 34,
    k_animate_shortfixed = 35,
    k_animate_length = 36,
    k_animate_short = 37,
    k_animate_rotate = 38,
    k_animate_scale = 39,
    k_animate_translate = 40,
    k_drawing = 41,
    k_tspan = 42,
    k_usefilter = 43,
    k_usemask = 44,
};

// ---- output ----

void prv_flush(PELUprintRecord* p) {
    // Flushing an empty line is harmless, so callers need not check. A record with both a file and
    // a memory buffer gets the line in both.
    if (p->line_used == 0) return;
    if (p->file != nullptr) glueFileWrite(p->glue, p->line, 1, p->line_used, p->file);
    if (p->memory != nullptr && p->memory_size > 0) {
        // One byte is kept back for the terminator. With memory_size 10 and 6 bytes used, room is
        // 3. As memory_used stays at or below memory_size - 1, the subtraction does not wrap.
        uint32_t room = p->memory_size - 1 - p->memory_used;
        // What does not fit is dropped without an error, and later flushes then find no room and
        // copy nothing.
        uint32_t n = p->line_used < room ? p->line_used : room;
        std::memcpy(p->memory + p->memory_used, p->line, n);
        p->memory_used += n;
        p->memory[p->memory_used] = '\0';
    }
    // The line is emptied even when the memory buffer could not take it all, so that formatting
    // can go on.
    p->line_used = 0;
}

// Formats into the free tail of the line buffer. If the text does not fit there, the line is
// flushed and the same text is formatted again at its start.
void prv_vformat(PELUprintRecord* p, const char* format, va_list args) {
    // Flushing at three quarters full leaves a good stretch of free space, so the second attempt
    // below is seldom needed.
    if (p->line_used >= p->line_size * 3 / 4) prv_flush(p);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy taken beforehand.
    va_copy(again, args);
    uint32_t room = p->line_size - p->line_used;
    int n = std::vsnprintf(p->line + p->line_used, room, format, args);
    // vsnprintf returns the length the whole text needs, without the terminator. A result equal to
    // room means the last character was lost, hence the strict comparison.
    if (n >= 0 && static_cast<uint32_t>(n) < room) {
        p->line_used += static_cast<uint32_t>(n);
    } else {
        // The failed attempt left a partial text behind line_used, but line_used was not moved, so
        // the flush sends only the complete text before it.
        prv_flush(p);
        n = std::vsnprintf(p->line, p->line_size, format, again);
        // A single piece longer than the whole line buffer is cut to line_size - 1 characters. On
        // a formatting error line_used stays at 0 after the flush.
        if (n > 0) p->line_used = static_cast<uint32_t>(n) < p->line_size ? static_cast<uint32_t>(n) : p->line_size - 1;
    }
    va_end(again);
}

void prv_out(PELUprintRecord* p, const char* format, ...) {
    va_list args;
    va_start(args, format);
    prv_vformat(p, format, args);
    va_end(args);
}

// Reports the error and hands back its code, so a caller can report and return in one statement.
// The line is the caller's own __LINE__.
int32_t prv_internal(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// ---- values ----

// Fixed-point digits: the integer part, '.', then the fraction's digits after
// adding half of the next digit but one, so 0.996 prints as 0.99.
void prv_decimals(char* out, uint32_t size, int64_t raw, uint32_t one, uint32_t digits) {
    // raw is 64 bits wide, so negating the lowest 32-bit value does not overflow. The sign is
    // printed apart because -0.5 has a whole part of 0, which would lose it.
    bool negative = raw < 0;
    uint64_t a = static_cast<uint64_t>(negative ? -raw : raw);
    uint64_t whole = a / one, fraction = a % one;
    uint64_t scale = 1;
    for (uint32_t k = 0; k < digits; k++) scale *= 10;
    // fraction / one + 5 / (scale x 100), in units of 1 / (scale x 100 x one)
    uint64_t shown = (fraction * scale * 100 + 5 * one) / (one * 100);
    // The addition can carry up to scale itself: a 16.16 fraction of 65535 gives 100 with two
    // digits. Without the cap this would print as .100, so it becomes .99.
    if (shown >= scale) shown = scale - 1;
    std::snprintf(out, size, "%s%llu.%0*llu", negative ? "-" : "", static_cast<unsigned long long>(whole),
                  static_cast<int>(digits), static_cast<unsigned long long>(shown));
}

// Uses the printer registered for the type. Returns out on success, and NULL when the type has no
// row, has no printer, or its printer fails.
const char* prv_print_type(PELUview* view, uint32_t type, const uint8_t* value, char* out) {
    const PELUvalueType* row = get_svgml_value_type(type);
    if (row == nullptr || row->print == nullptr || row->print(view, value, 0, out, k_scratch) != 0) return nullptr;
    return out;
}

// The printed form of a stored value, NULL when it is not set.
const char* prv_value(PELUview* view, uint32_t id, uint32_t type, const uint8_t* v, char* out) {
    // The low byte of this value is the id of the attribute being animated. Ids start at 1 while
    // the name table starts at 0, hence tid - 1 after the range check.
    if (id == kpelu_attr_attributeName) {
        uint32_t target = pelu_rd32(v);
        if (target == 0 || target == k_undef) return nullptr;
        uint32_t tid = target & 0xFF;
        if (tid == kpelu_attr_value_synonym) return PELU_VALUE_SYNONYM;
        const char* name = tid >= 1 && tid <= PELU_ATTRIBUTE_COUNT ? get_xml_attribute_name(tid - 1) : nullptr;
        return name != nullptr ? name : "UNKNOWN";
    }
    // Handled by id ahead of the switch: the value is a single enum byte with 0x80 for unset,
    // whatever type the caller passes.
    if (id == kpelu_attr_attributeType) {
        if (v[0] == 0x80) return nullptr;
        return get_svgml_enum_name(static_cast<int8_t>(v[0]), "UNKNOWN");
    }
    // Both widths are read before the type is known, so v must have four readable bytes even for
    // one-byte and two-byte types. Each case then tests the width its type is stored in.
    uint32_t w32 = pelu_rd32(v);
    uint16_t w16 = pelu_rd16(v);
    switch (type) {
        case kpelu_type_duration:
            if (w32 == k_undef) return nullptr;
            // Durations are held in thousandths, so 1500 prints as 1.500.
            prv_decimals(out, k_scratch, w32, 1000, 3);
            return out;
        case kpelu_type_enum: {
            if (v[0] == 0x80) return nullptr;
            if (v[0] == 0xE0) return "none";
            if (v[0] == 0xC0) return "inherit";
            return get_svgml_enum_name(static_cast<int8_t>(v[0]), "UNKNOWN");
        }
        case kpelu_type_short:
            if (w16 == 0x8000) return nullptr;
            if (w16 == 0xE000) return "none";
            if (w16 == 0xC000) return "inherit";
            // The indefinite marker counts only for repeatCount; in another short attribute the
            // same number is an ordinary value.
            if (id == kpelu_attr_repeatCount && w16 == PELU_REPEAT_INDEFINITE) return "indefinite";
            std::snprintf(out, k_scratch, "%d", static_cast<int16_t>(w16));
            return out;
        case kpelu_type_int:
            if (w32 == k_undef) return nullptr;
            if (w32 == k_none) return "none";
            if (w32 == k_inherit) return "inherit";
            std::snprintf(out, k_scratch, "%d", static_cast<int32_t>(w32));
            return out;
        case kpelu_type_event:
            if (w32 == k_undef) return nullptr;
            return get_xml_event_name(w32, "UNKNOWN");
        case kpelu_type_color:
            if (w32 == k_undef) return nullptr;
            if (w32 == k_none) return "none";
            if (w32 == k_inherit) return "inherit";
            return prv_print_type(view, type, v, out);
        case kpelu_type_fixed:
            if (w32 == k_undef) return nullptr;
            if (w32 == k_inherit) return "inherit";
            // The cast to a signed type brings back negative values: 0xFFFF8000 is -32768 and
            // prints as -0.50. The markers must be ruled out first, since they would otherwise
            // print as large negative numbers.
            prv_decimals(out, k_scratch, static_cast<int32_t>(w32), 0x10000, 2);
            return out;
        case kpelu_type_length:
            if (w32 == k_undef) return nullptr;
            if (w32 == PELU_LENGTH_INHERIT) return "inherit";
            return prv_print_type(view, type, v, out);
        case kpelu_type_name:
            if (w16 == 0) return nullptr;
            return get_svgml_name_string(view, w16);
        case kpelu_type_keycode:
            if (w16 == 0x8000) return nullptr;
            if (w16 == 0xC000) return "inherit";
            // Named keys come first, then letters and digits print as themselves. Other codes
            // print as a number, so an unnamed code 200 becomes #200.
            if (const char* key = get_svgml_key_name(w16, nullptr)) return key;
            if ((w16 >= 'a' && w16 <= 'z') || (w16 >= 'A' && w16 <= 'Z') || (w16 >= '0' && w16 <= '9')) {
                std::snprintf(out, k_scratch, "%c", static_cast<char>(w16));
            } else {
                std::snprintf(out, k_scratch, "#%d", w16);
            }
            return out;
        case kpelu_type_shortfixed:
            if (w16 == 0x8000) return nullptr;
            if (w16 == 0xC000) return "inherit";
            // Signed 8.8 fixed point: 0x0180 is 384, and 384 / 256 prints as 1.50.
            prv_decimals(out, k_scratch, static_cast<int16_t>(w16), 0x100, 2);
            return out;
        case kpelu_type_type:
            if (w16 == 0) return nullptr;
            return prv_print_type(view, type, v, out);
        case kpelu_type_path:
            // Zero and values with the top bit set count as no path, so only 1 to 0x7FFF reach the
            // printer.
            if (w16 == 0 || w16 == 0xFFFF || (w16 & 0x8000)) return nullptr;
            return prv_print_type(view, type, v, out);
        case kpelu_type_bitmask:
            if (w16 == 0x8000) return nullptr;
            if (w16 == 0xE000) return "none";
            return prv_print_type(view, type, v, out);
        // An unhandled type is reported, but the NULL makes the callers leave the attribute out
        // and go on with the dump.
        default: prv_internal("attr_value_to_string", __LINE__); return nullptr;
    }
}

// ---- one element ----

struct tPrvElem {
    // Set up by prv_element for one element and shared by its attribute printers, which change
    // only on_line.
    PELUprintRecord* p;
    PELUview* view;
    // Points into the view's buffer and is not owned. The fixed byte offsets used below count from
    // here.
    const uint8_t* r;
    PELUelementOffset offset;
    int32_t depth;
    // Continuation lines are padded by this length so that their attributes line up under those of
    // the first line.
    size_t tag_length;
    uint32_t on_line;  // attributes on the current line
};

void prv_indent(PELUprintRecord* p, int32_t depth) {
    for (int32_t k = 0; k < depth; k++) prv_out(p, "  ");
}

// Starts a new line once three attributes are on the current one, or at once when `always` is set.
// The count is tested only here, so attributes written without a call in between stay on one line.
void prv_continuation(tPrvElem* e, bool always) {
    if (!always && e->on_line < 3) return;
    prv_out(e->p, "\n");
    prv_indent(e->p, e->depth);
    // The extra 1 stands for the '<'. For "rect" at depth 1 this gives 2 + 5 spaces, and since
    // each attribute starts with its own space, it falls under the first attribute after "<rect".
    prv_out(e->p, "%*s", static_cast<int>(e->tag_length + 1), "");
    e->on_line = 0;
}

// Writes the characters of a value between apostrophes so that any XML reader
// reads them back: the markup characters as XML's own references, every other
// character past ASCII as a numeric reference (a named one such as &deg; is no
// XML). A control character, which XML cannot hold even as a reference (the
// fonts' alternate digits are the codes 16 to 25), is written as the private
// use character U+E000 plus its code, so the dump still tells them apart.
constexpr uint32_t kPrivateUseBase = 0xE000;

void prv_value_chars(tPrvElem* e, const char* text, size_t length) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    // Stops at a zero byte or at length, whichever comes first, so callers may pass the size of a
    // whole buffer as an upper bound.
    for (size_t i = 0; i < length && s[i] != 0;) {
        uint32_t n = get_utf8_sequence_length(s[i]);
        // A sequence cut off by the end of the text is shortened, so the decoding below does not
        // read past length.
        if (i + n > length) n = static_cast<uint32_t>(length - i);
        uint32_t cp = s[i];
        // For example, the bytes C2 B0 give 0x02 << 6 | 0x30 = 0xB0, which is printed as &#xB0;.
        if (n == 2)
            cp = (s[i] & 0x1Fu) << 6 | (s[i + 1] & 0x3Fu);
        else if (n == 3)
            cp = (s[i] & 0x0Fu) << 12 | (s[i + 1] & 0x3Fu) << 6 | (s[i + 2] & 0x3Fu);
        else if (n == 4)
            cp = (s[i] & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
        // Moves on by at least one byte, so the loop ends whatever the sequence length is.
        i += n > 0 ? n : 1;
        if (cp == '\'') {
            prv_out(e->p, "&apos;");
        } else if (cp == '"') {
            prv_out(e->p, "&quot;");
        } else if (cp == '&') {
            prv_out(e->p, "&amp;");
        } else if (cp == '<') {
            prv_out(e->p, "&lt;");
        } else if (cp == '\n' || (cp >= 32 && cp <= 127)) {
            // A newline is written as it is, so a text of several lines also takes several lines
            // in the dump.
            prv_out(e->p, "%c", static_cast<char>(cp));
        } else if (cp < 32 && cp != '\t' && cp != '\r') {
            // Code 16 comes out as &#xE010;. Tab and carriage return are allowed in XML and fall
            // through to the plain numeric form, &#x9; and &#xD;.
            prv_out(e->p, "&#x%X;", kPrivateUseBase + cp);
        } else {
            prv_out(e->p, "&#x%X;", cp);
        }
    }
}

// The value must be a terminated string. It is escaped on the way out, but the name is written as
// given.
void prv_pair(tPrvElem* e, const char* name, const char* value) {
    prv_out(e->p, " %s='", name);
    prv_value_chars(e, value, strlen(value));
    prv_out(e->p, "'");
    e->on_line++;
}

// The value of attribute `id` on the element; false when the kind lacks it.
bool prv_lookup(const tPrvElem* e, uint32_t id, uint32_t* type, const uint8_t** value) {
    // A resolved handle packs the value's type and its byte offset in the record. Without the
    // resolved flag that offset has no meaning here, so it is treated like a missing attribute.
    PELUattributeHandle d = resolve_xml_attribute_handle(e->r, id);
    if (d == 0 || !(d & PELU_ATTR_RESOLVED)) return false;
    uint32_t at = pelu_attr_offset(d);
    // An offset at or past the element's own bytes would point into its children or the next
    // element. On a false return type and value are left untouched.
    if (at >= pelu_rec_own(e->r)) return false;
    *type = pelu_attr_type(d);
    *value = e->r + at;
    return true;
}

// Prints a markup text as an attribute of the dump.
void prv_text(tPrvElem* e, const char* name, const char* text, size_t length) {
    // Takes an explicit length, unlike prv_pair, because text inside a record may fill its space
    // without a terminator.
    prv_out(e->p, " %s='", name);
    prv_value_chars(e, text, length);
    prv_out(e->p, "'");
    e->on_line++;
}

// A text field of the record (unset: 0x00 0x01).
void prv_text_field(tPrvElem* e, uint32_t id) {
    uint32_t type = 0;
    const uint8_t* v = nullptr;
    if (!prv_lookup(e, id, &type, &v)) return;
    // The second byte tells an unset field from an empty one: 0x00 0x01 prints nothing, while a
    // zero followed by another byte prints as an empty value.
    if (v[0] == 0 && v[1] == 1) return;
    // The field's text can run at most to the end of the element's own bytes; printing stops
    // earlier at a zero byte.
    size_t room = pelu_rec_own(e->r) - static_cast<size_t>(v - e->r);
    prv_text(e, get_xml_attribute_name(id - 1), reinterpret_cast<const char*>(v), room);
}

void prv_attr(tPrvElem* e, uint32_t id) {
    uint32_t type = 0;
    const uint8_t* v = nullptr;
    if (!prv_lookup(e, id, &type, &v)) return;
    // The text may point into scratch or at a fixed string, so scratch has to live until prv_pair
    // has written it.
    char scratch[k_scratch];
    const char* text = prv_value(e->view, id, type, v, scratch);
    if (text == nullptr) return;
    const char* name = id >= 1 && id <= PELU_ATTRIBUTE_COUNT ? get_xml_attribute_name(id - 1) : nullptr;
    prv_pair(e, name != nullptr ? name : "UNKNOWN", text);
}

// Formats the values only to see whether there is something to print. This keeps the meaning of
// "set" the same as in prv_attr.
bool prv_any_set(const tPrvElem* e, const uint8_t* ids, size_t count) {
    char scratch[k_scratch];
    for (size_t k = 0; k < count; k++) {
        uint32_t type = 0;
        const uint8_t* v = nullptr;
        if (prv_lookup(e, ids[k], &type, &v) && prv_value(e->view, ids[k], type, v, scratch) != nullptr) return true;
    }
    return false;
}

void prv_group(tPrvElem* e, uint32_t mask, const uint8_t* ids, size_t count) {
    // Without the prv_any_set test, a group with no set attributes could still start a
    // continuation line and leave it empty.
    if (!(pelu_rec_kind(e->r) & mask) || !prv_any_set(e, ids, count)) return;
    prv_continuation(e, false);
    // No line break is tried inside a group, so a group may put more than three attributes on one
    // line.
    for (size_t k = 0; k < count; k++) prv_attr(e, ids[k]);
}

// Kind attributes: a continuation line may start before each.
void prv_list(tPrvElem* e, std::initializer_list<uint8_t> ids) {
    for (uint8_t id : ids) {
        uint32_t type = 0;
        const uint8_t* v = nullptr;
        char scratch[k_scratch];
        // The value is tested before the continuation for the same reason as in prv_group;
        // prv_attr then looks it up and formats it again.
        if (!prv_lookup(e, id, &type, &v) || prv_value(e->view, id, type, v, scratch) == nullptr) continue;
        prv_continuation(e, false);
        prv_attr(e, id);
    }
}

// Prints a begin or end trigger. `at` is the byte offset of two 32-bit words in the record: the
// set word, then the time offset.
void prv_trigger(tPrvElem* e, uint32_t id, uint32_t at) {
    if (!(pelu_rec_kind(e->r) & PELU_KIND_ANIMATION_GROUP)) return;
    uint32_t set = pelu_rd32(e->r + at), offset = pelu_rd32(e->r + at + 4);
    // With no set word, a time offset of 0 is treated like an unset one, and the attribute is left
    // out.
    if (set == 0 && (offset == k_undef || offset == 0)) return;
    // The printer gets a copy, so an unset offset can be turned into 0 without touching the
    // record.
    uint8_t value[8];
    pelu_wr32(value, set);
    pelu_wr32(value + 4, offset == k_undef ? 0 : offset);
    char scratch[k_scratch];
    if (prv_print_type(e->view, kpelu_type_trigger, value, scratch) == nullptr) {
        // A printer failure is reported but does not stop the dump; only this attribute is
        // missing.
        prv_internal("print_anim_trigger", __LINE__);
        return;
    }
    prv_pair(e, get_xml_attribute_name(id - 1), scratch);
}

void prv_easing(tPrvElem* e) {
    if (!(pelu_rec_kind(e->r) & PELU_KIND_EASING)) return;
    constexpr uint32_t k_easing = 76;
    // The first of the four numbers carries the unset marker for the whole curve.
    if (pelu_rd16(e->r + k_easing) == 0x8000) return;
    prv_continuation(e, false);
    prv_out(e->p, " easing='(");
    for (uint32_t k = 0; k < 4; k++) {
        char number[32];
        // Four signed 8.8 numbers lie one after another from byte 76 to 83; 0x0040, for example,
        // prints as 0.25.
        prv_decimals(number, sizeof(number), static_cast<int16_t>(pelu_rd16(e->r + k_easing + 2 * k)), 0x100, 2);
        prv_out(e->p, "%s%s", k > 0 ? "," : "", number);
    }
    prv_out(e->p, ")'");
    e->on_line++;
}

// A 16.16 component, "inherit" for the inherit marker.
void prv_fixed_component(tPrvElem* e, uint32_t v, bool first) {
    char number[32];
    // This marker has to be caught before the conversion, where it would print as a negative
    // number.
    if (v == k_inherit)
        std::strcpy(number, "inherit");
    else
        prv_decimals(number, sizeof(number), static_cast<int32_t>(v), 0x10000, 2);
    prv_out(e->p, "%s%s", first ? "" : ",", number);
}

// Components of a translate (lengths) or of a rotate or scale (16.16) value.
void prv_components(tPrvElem* e, const uint8_t* v, uint32_t count, bool lengths) {
    // Finds the end of the set components, so that unset ones at the tail are dropped while unset
    // ones in between print as 0. (5, unset, 7) gives three numbers, (5, unset, unset) only one.
    uint32_t last = 0;
    for (uint32_t k = 0; k < count; k++) {
        if (pelu_rd32(v + 4 * k) != k_undef) last = k + 1;
    }
    for (uint32_t k = 0; k < last; k++) {
        uint32_t c = pelu_rd32(v + 4 * k);
        if (lengths) {
            char scratch[k_scratch];
            // Attribute id 0 is passed because only the type matters for a length. The fallback
            // "0" below covers a length the printer could not turn into text.
            const char* text = c == k_undef ? "0" : prv_value(e->view, 0, kpelu_type_length, v + 4 * k, scratch);
            prv_out(e->p, "%s%s", k > 0 ? "," : "", text != nullptr ? text : "0");
        } else {
            prv_fixed_component(e, c == k_undef ? 0 : c, k == 0);
        }
    }
}

// Prints the parts that have at least one set component, as one transform attribute. t is the
// start of the element's transform block.
void prv_transform(tPrvElem* e, const uint8_t* t) {
    struct {
        const char* name;
        uint32_t at, count;
        bool lengths;
    } parts[] = {{"translate", 0, 3, true}, {"scale", 28, 3, false}, {"rotate", 12, 4, false}};
    // A first pass over all components avoids writing an empty transform attribute when nothing is
    // set.
    bool any = false;
    for (const auto& part : parts) {
        for (uint32_t k = 0; k < part.count; k++) any = any || pelu_rd32(t + part.at + 4 * k) != k_undef;
    }
    if (!any) return;
    prv_continuation(e, false);
    prv_out(e->p, " transform='");
    bool first = true;
    for (const auto& part : parts) {
        bool set = false;
        for (uint32_t k = 0; k < part.count; k++) set = set || pelu_rd32(t + part.at + 4 * k) != k_undef;
        if (!set) continue;
        prv_out(e->p, "%s%s(", first ? "" : " ", part.name);
        prv_components(e, t + part.at, part.count, part.lengths);
        prv_out(e->p, ")");
        first = false;
    }
    prv_out(e->p, "'");
    e->on_line++;
}

// from, to and by of the transform animations: a 16.16 angle, or a scale or
// translate of three components.
void prv_transform_animation(tPrvElem* e, uint32_t index) {
    // The type name comes from the kind index, since each of these animations has a kind of its
    // own.
    const char* type = index == k_animate_rotate ? "rotate" : index == k_animate_scale ? "scale" : "translate";
    prv_continuation(e, false);
    prv_pair(e, "attributeType", type);
    struct {
        const char* name;
        uint32_t at;
    } values[] = {
        {"from", 84}, {"to", index == k_animate_rotate ? 88u : 96u}, {"by", index == k_animate_rotate ? 92u : 108u}};
    for (const auto& value : values) {
        const uint8_t* v = e->r + value.at;
        // The first component decides for the whole value: when it is unset, the value is skipped.
        if (pelu_rd32(v) == k_undef) continue;
        prv_continuation(e, false);
        prv_out(e->p, " %s='", value.name);
        if (index == k_animate_rotate)
            prv_fixed_component(e, pelu_rd32(v), true);
        else
            prv_components(e, v, 3, index == k_animate_translate);
        prv_out(e->p, "'");
        e->on_line++;
    }
}

void prv_style(tPrvElem* e) {
    const char* selector = get_svgml_name_string(e->view, pelu_rd16(e->r + kPeluStyleSelectorText));
    prv_pair(e, "selector", selector);
    for (uint32_t k = 0; k < e->r[kPeluStyleDeclarations]; k++) {
        const char* name = nullptr;
        const char* value = nullptr;
        // A declaration that cannot be read prints as "unprintable" for both name and value, so
        // the others after it still appear.
        if (get_style_declaration(e->r, k, &name, &value) != 0) name = value = nullptr;
        prv_continuation(e, false);
        prv_pair(e, name != nullptr && name[0] != '\0' ? name : "unprintable",
                 value != nullptr ? value : "unprintable");
    }
}

// Three kinds get their tag from the index here; the rest come from the kind table. The result is
// not NULL, so prv_element can measure it and use it again for the closing tag.
const char* prv_tag(uint32_t kind) {
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    if (index == k_tspan) return "tspan";
    if (index == k_usemask) return "usemask";
    if (index == k_usefilter) return "usefilter";
    const char* name = get_svgml_kind_name(kind);
    return name != nullptr ? name : "UNKNOWN";
}

// The state sits in bits 28 and 29 of the record's first word: 0x10000000 gives 1, which prints as
// "at-use".
uint32_t prv_apply_state(const uint8_t* r) { return pelu_rd32(r) >> 28 & 3u; }

// Prints what is particular to the kind, after the shared groups. A nonzero result ends the whole
// dump.
int32_t prv_kind_attributes(tPrvElem* e) {
    uint32_t index = pelu_rec_kind(e->r) & PELU_KIND_INDEX_MASK;
    switch (index) {
        case k_canvas:
        case k_svg:
        case k_use:
        case k_symbol:
        case k_mask:
        case k_usemask:
            // These kinds share one list although not each has all of the attributes; prv_lookup
            // drops those the kind lacks. The order of the ids is the order in the output.
            prv_list(e, {kpelu_attr_viewport_fill, kpelu_attr_viewport_orientation, kpelu_attr_x, kpelu_attr_y,
                         kpelu_attr_width, kpelu_attr_height, kpelu_attr_overflow, kpelu_attr_mode, kpelu_attr_value,
                         kpelu_attr_data_binding, kpelu_attr_filter});
            return 0;
        case k_rect:
        case k_section:
        case k_gradient_rect:
        case k_drawing: prv_list(e, {kpelu_attr_x, kpelu_attr_y, kpelu_attr_width, kpelu_attr_height}); return 0;
        case k_arc:
        case k_gradient_arc:
            prv_list(e, {kpelu_attr_x, kpelu_attr_y, kpelu_attr_width, kpelu_attr_height, kpelu_attr_arc_width,
                         kpelu_attr_start_angle, kpelu_attr_sweep_angle});
            return 0;
        case k_circle: prv_list(e, {kpelu_attr_cx, kpelu_attr_cy, kpelu_attr_r}); return 0;
        case k_line: prv_list(e, {kpelu_attr_x1, kpelu_attr_y1, kpelu_attr_x2, kpelu_attr_y2}); return 0;
        case k_path: prv_list(e, {kpelu_attr_d_length, kpelu_attr_d}); return 0;
        case k_image:
            prv_list(e, {kpelu_attr_x, kpelu_attr_y, kpelu_attr_width, kpelu_attr_height, kpelu_attr_load});
            // The href text is stored in the record itself, so it goes through prv_text_field and
            // not through the typed values of prv_list.
            prv_text_field(e, kpelu_attr_href);
            return 0;
        case k_a:
            prv_list(e, {kpelu_attr_actuate, kpelu_attr_target});
            prv_text_field(e, kpelu_attr_href);
            return 0;
        case k_audio: prv_text_field(e, kpelu_attr_href); return 0;
        case k_keymap: prv_list(e, {kpelu_attr_key, kpelu_attr_code}); return 0;
        case k_var: prv_list(e, {kpelu_attr_value}); return 0;
        case k_g:
            // The transform block of this kind starts at byte 60 of the record.
            prv_transform(e, e->r + 60);
            prv_list(e, {kpelu_attr_mode, kpelu_attr_value});
            return 0;
        case k_text:
        case k_text_arc:
        case k_text_area: {
            prv_list(e, {kpelu_attr_x, kpelu_attr_y, kpelu_attr_width, kpelu_attr_height, kpelu_attr_r,
                         kpelu_attr_start_angle, kpelu_attr_text_overflow, kpelu_attr_text_anchor,
                         kpelu_attr_display_align, kpelu_attr_max_tspans, kpelu_attr_baseline, kpelu_attr_rows,
                         kpelu_attr_text_length, kpelu_attr_cached_rows});
            uint32_t at = get_text_buffer_offset(pelu_rec_kind(e->r));
            uint32_t own = pelu_rec_own(e->r);
            // The text buffer must lie inside the element's own bytes, where it runs from `at` to
            // the end. The check also keeps own - at from wrapping.
            if (at == 0 || at >= own) return prv_internal("print_text", __LINE__);
            // Forces a new line, as the text is often the longest value of the element.
            prv_continuation(e, true);
            prv_text(e, "text-buffer", reinterpret_cast<const char*>(e->r + at), own - at);
            return 0;
        }
        case k_tspan: {
            // A line's text is a run of its text element's buffer.
            const uint8_t* parent = get_svgml_buffer_pointer(e->view, pelu_rec_parent(e->r));
            uint32_t at = parent != nullptr ? get_text_buffer_offset(pelu_rec_kind(parent)) : 0;
            uint32_t start = pelu_rd16(e->r + PELU_TEXT_START), length = pelu_rd16(e->r + PELU_TEXT_LENGTH);
            // The order of the tests matters: `at` is 0 without a parent, so pelu_rec_own is
            // reached only with a valid one. With at 100, start 10 and length 5, the parent needs
            // at least 115 bytes of its own.
            if (at == 0 || length == 0x8000 || at + start + length > pelu_rec_own(parent)) {
                return prv_internal("print_text", __LINE__);
            }
            prv_text(e, "text-buffer", reinterpret_cast<const char*>(parent + at + start), length);
            return 0;
        }
        case k_fe_blur: prv_list(e, {kpelu_attr_blur_radius, kpelu_attr_blur_angle, kpelu_attr_blur_step}); return 0;
        case k_animate:
        case k_animate_color:
        case k_animate_enum:
        case k_animate_fixed:
        case k_animate_shortfixed:
        case k_animate_length:
        case k_animate_short: prv_list(e, {kpelu_attr_from, kpelu_attr_to, kpelu_attr_by}); return 0;
        case k_animate_rotate:
        case k_animate_scale:
        case k_animate_translate: prv_transform_animation(e, index); return 0;
        case k_style: prv_style(e); return 0;
        // An animateTransform without its type has nothing more to print.
        case k_usefilter:
        case k_filter:
        case k_defs:
        case k_link:
        case k_set:
        case k_animate_transform: return 0;
        // A kind index without a case is an error that stops the dump, so a new kind needs a case
        // here even if it has nothing to print.
        default: return prv_internal("print_svgml_tree", __LINE__);
    }
}

// The ids are single bytes, so sizeof gives the number of entries that prv_group expects. The
// order in each table is the order in the output.
constexpr uint8_t k_id_group[] = {kpelu_attr_id, kpelu_attr_ns, kpelu_attr_class};
constexpr uint8_t k_core_group[] = {kpelu_attr_type,           kpelu_attr_shortcut,      kpelu_attr_focusable,
                                    kpelu_attr_pointer_events, kpelu_attr_system_events, kpelu_attr_script_events,
                                    kpelu_attr_cursor};
constexpr uint8_t k_paint_group[] = {kpelu_attr_mask,    kpelu_attr_display,        kpelu_attr_visibility,
                                     kpelu_attr_layer,   kpelu_attr_rendering_hint, kpelu_attr_brightness,
                                     kpelu_attr_opacity, kpelu_attr_fill_opacity,   kpelu_attr_fill};
constexpr uint8_t k_font_group[] = {kpelu_attr_font_family,     kpelu_attr_font_size,     kpelu_attr_font_weight,
                                    kpelu_attr_text_decoration, kpelu_attr_min_font_size, kpelu_attr_font_step_size,
                                    kpelu_attr_line_increment};
constexpr uint8_t k_tspan_group[] = {kpelu_attr_letter_spacing, kpelu_attr_writing_mode};
constexpr uint8_t k_gradient_group[] = {
    kpelu_attr_gradient_type,     kpelu_attr_gradient_x1,     kpelu_attr_gradient_y1,       kpelu_attr_gradient_x2,
    kpelu_attr_gradient_y2,       kpelu_attr_gradient_color1, kpelu_attr_gradient_opacity1, kpelu_attr_gradient_color2,
    kpelu_attr_gradient_opacity2, kpelu_attr_gradient_color3, kpelu_attr_gradient_opacity3, kpelu_attr_gradient_color4,
    kpelu_attr_gradient_opacity4};

// Declared ahead because prv_element and prv_tree call each other, once per nesting level.
int32_t prv_tree(PELUprintRecord* p, PELUview* view, PELUelementOffset first, PELUelementOffset end, int32_t depth);

int32_t prv_element(PELUprintRecord* p, PELUview* view, PELUelementOffset off, const uint8_t* r, int32_t depth,
                    bool first_in_range) {
    const char* tag = prv_tag(pelu_rec_kind(r));
    // The line break comes before an element and not after it, so the output does not start with
    // an empty line. Only the first element printed at depth 0 goes without.
    if (depth > 0 || !first_in_range) prv_out(p, "\n");
    prv_indent(p, depth);
    prv_out(p, "<%s", tag);
    tPrvElem e{p, view, r, off, depth, std::strlen(tag), 0};
    uint32_t state = prv_apply_state(r);
    const uint8_t* parent =
        pelu_rec_parent(r) != k_undef ? get_svgml_buffer_pointer(view, pelu_rec_parent(r)) : nullptr;
    uint32_t parent_state = parent != nullptr ? prv_apply_state(parent) : k_apply_unset;
    // The state is printed only where it differs from the parent's. An element without a parent is
    // compared with the unset state and so prints the state it has.
    if (state != k_apply_unset && state != parent_state) {
        static constexpr const char* k_states[] = {"at-parse", "at-use", "at-load"};
        prv_pair(&e, "apply-style", k_states[state]);
    }
    // Style records skip the shared groups; their selector and declarations are printed by
    // prv_style.
    if ((pelu_rec_kind(r) & PELU_KIND_INDEX_MASK) != k_style) {
        prv_group(&e, PELU_KIND_CORE, k_id_group, sizeof(k_id_group));
        prv_group(&e, PELU_KIND_INTERACTION, k_core_group, sizeof(k_core_group));
        prv_group(&e, PELU_KIND_PRESENTATION, k_paint_group, sizeof(k_paint_group));
        prv_group(&e, PELU_KIND_TEXT, k_font_group, sizeof(k_font_group));
        prv_group(&e, PELU_KIND_SPACING, k_tspan_group, sizeof(k_tspan_group));
        prv_group(&e, PELU_KIND_GRADIENT, k_gradient_group, sizeof(k_gradient_group));
        if (pelu_rec_kind(r) & PELU_KIND_ANIMATION_GROUP) {
            static constexpr uint8_t k_timing[] = {kpelu_attr_attributeName, kpelu_attr_dur, kpelu_attr_final,
                                                   kpelu_attr_repeatCount, kpelu_attr_repeatDur};
            prv_continuation(&e, false);
            prv_attr(&e, kpelu_attr_attributeName);
            // The triggers are read from fixed offsets, 40 and 52, and go between attributeName
            // and the other timing attributes. This is why the loop below starts at 1.
            prv_trigger(&e, kpelu_attr_begin, 40);
            prv_trigger(&e, kpelu_attr_end, 52);
            for (size_t k = 1; k < sizeof(k_timing); k++) prv_attr(&e, k_timing[k]);
        }
        prv_easing(&e);
    }
    if (prv_kind_attributes(&e) != 0) return PELU_ERR_INVALID;
    uint32_t own = pelu_rec_own(r), subtree = pelu_rec_subtree(r);
    // Children follow directly after the element's own bytes. With own 60 and subtree 100, they
    // fill off + 60 up to off + 100; equal sizes mean no children and a self-closing tag.
    if (subtree > own) {
        prv_out(p, ">");
        if (prv_tree(p, view, off + own, off + subtree, depth + 1) != 0) return PELU_ERR_INVALID;
        prv_out(p, "\n");
        prv_indent(p, depth);
        prv_out(p, "</%s>", tag);
    } else {
        prv_out(p, "/>");
    }
    return 0;
}

// Prints the sibling elements from first up to end, stepping by subtree size; prv_element descends
// into their children.
int32_t prv_tree(PELUprintRecord* p, PELUview* view, PELUelementOffset first, PELUelementOffset end, int32_t depth) {
    if (first >= end) {
        if (depth == 0) prv_out(p, "\n");
        return 0;
    }
    bool first_in_range = true;
    for (PELUelementOffset off = first; off < end;) {
        const uint8_t* r = get_svgml_buffer_pointer(view, off);
        // An own size of zero, or a subtree smaller than the element itself, would keep the walk
        // from moving on properly, so such a record ends the dump.
        if (r == nullptr || pelu_rec_own(r) == 0 || pelu_rec_subtree(r) < pelu_rec_own(r)) {
            return prv_internal("print_svgml_tree", __LINE__);
        }
        // A tspan whose start is 0x8000 has no run of text assigned. It is left out here, before
        // prv_kind_attributes would use the marker as a position.
        bool skipped = (pelu_rec_kind(r) & PELU_KIND_INDEX_MASK) == k_tspan && pelu_rd16(r + PELU_TEXT_START) == 0x8000;
        if (!skipped) {
            if (prv_element(p, view, off, r, depth, first_in_range) != 0) return PELU_ERR_INVALID;
            // Set only after an element was printed, so skipped ones at the front do not cause an
            // empty first line.
            first_in_range = false;
        }
        off += pelu_rec_subtree(r);
    }
    // Only the outermost level closes the output with a line break; nested levels leave that to
    // prv_element.
    if (depth == 0) prv_out(p, "\n");
    return 0;
}

// ---- statistics ----

struct tPrvStatRow {
    const char* name;
    uint32_t index;  // kind index, 0 for the unknown row
};
// The unknown row must stay last, because prv_stat_row falls back to it by position. Some names
// differ from the printed tags, such as "group" for k_g.
constexpr tPrvStatRow k_stat_rows[] = {
    {"a", k_a},
    {"animate", k_animate},
    {"animateColor", k_animate_color},
    {"animateEnum", k_animate_enum},
    {"animateFixed", k_animate_fixed},
    {"animateLength", k_animate_length},
    {"animateRotate", k_animate_rotate},
    {"animateScale", k_animate_scale},
    {"animateShort", k_animate_short},
    {"animateShortFixed", k_animate_shortfixed},
    {"animateTransform", k_animate_transform},
    {"animateTranslate", k_animate_translate},
    {"arc", k_arc},
    {"audio", k_audio},
    {"canvas", k_canvas},
    {"circle", k_circle},
    {"defs", k_defs},
    {"feBlur", k_fe_blur},
    {"filter", k_filter},
    {"gradientArc", k_gradient_arc},
    {"gradientRect", k_gradient_rect},
    {"group", k_g},
    {"image", k_image},
    {"keymap", k_keymap},
    {"line", k_line},
    {"link", k_link},
    {"mask", k_mask},
    {"rect", k_rect},
    {"section", k_section},
    {"set", k_set},
    {"style", k_style},
    {"svg", k_svg},
    {"symbol", k_symbol},
    {"text", k_text},
    {"textArc", k_text_arc},
    {"textArea", k_text_area},
    {"tspan", k_tspan},
    {"use", k_use},
    {"useMask", k_usemask},
    {"var", k_var},
    {"unknown", 0},
};
constexpr uint32_t k_stat_row_count = sizeof(k_stat_rows) / sizeof(k_stat_rows[0]);
static_assert(k_stat_row_count == 41, "the statistics table has 41 rows");

uint32_t prv_stat_row(uint32_t kind) {
    uint32_t index = kind & PELU_KIND_INDEX_MASK;
    // The search stops before the last row, which is the result for an index that no other row
    // has.
    for (uint32_t k = 0; k + 1 < k_stat_row_count; k++) {
        if (k_stat_rows[k].index == index) return k;
    }
    return k_stat_row_count - 1;
}

uint32_t prv_percent(uint32_t part, uint32_t whole) {
    // The product is formed in 64 bits, since in 32 bits it would overflow above 42949672. The
    // result is rounded down, so 1 of 3 gives 33.
    return whole == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(part) * 100 / whole);
}

uint32_t prv_average(uint32_t bytes, uint32_t count) { return count == 0 ? 0 : bytes / count; }

}  // namespace

// Adds text to the same line buffer as the markup, so the two keep their order. Nothing is flushed
// here: the text may wait there until the next flush.
void format_message(PELUprintRecord* print, const char* format, ...) {
    if (print == nullptr || format == nullptr) return;
    va_list args;
    va_start(args, format);
    prv_vformat(print, format, args);
    va_end(args);
}

int32_t print_svgml_to_printfile(PELUprintRecord* print, PELUview* view, PELUelementOffset first, PELUelementOffset end,
                                 int32_t depth) {
    // A view without the printable flag is not an error: nothing is written and the result is 0.
    if (print == nullptr || view == nullptr || !(view->flags_b & PELU_VIEW_B_PRINTABLE)) return 0;
    if (view->cursor == nullptr || view->start == view->end) {
        if (depth == 0) prv_out(print, "\n");
        prv_flush(print);
        return 0;
    }
    if (first == 0) first = view->start;
    // An end of 0 means the end of the subtree at first, not of the view. With both given as 0,
    // only the first top-level fragment is printed.
    if (end == 0) {
        const uint8_t* r = get_svgml_buffer_pointer(view, first);
        if (r == nullptr) return prv_internal("print_svgml_to_printfile", __LINE__);
        end = first + pelu_rec_subtree(r);
    }
    if (first < view->start || end > view->end) return prv_internal("print_svgml_to_printfile", __LINE__);
    int32_t status = prv_tree(print, view, first, end, depth);
    // The flush also runs after a failure, so the part printed up to the bad record still reaches
    // the output.
    prv_flush(print);
    if (status != 0) glueReportError(status, "print_svgml_to_printfile", __LINE__);
    return status;
}

void print_svgml(FILE* file, PELUview* view, PELUelementOffset first, PELUelementOffset end, int32_t depth) {
    if (view == nullptr) return;
    // The record starts zeroed, so its memory buffer is NULL and output goes to the file alone.
    PELUprintRecord print{};
    print.glue = view->glue;
    print.file = file;
    print.line_size = PELU_PRINT_LINE_BYTES;
    print_svgml_to_printfile(&print, view, first, end, depth);
}

int32_t print_svgml_to_memory(char* buffer, uint32_t size, PELUview* view, PELUelementOffset first,
                              PELUelementOffset end, int32_t depth) {
    if (buffer == nullptr || size == 0) return PELU_ERR_INVALID;
    // Terminated at once, so the caller has a valid empty string even when nothing is printed, as
    // for a NULL view.
    buffer[0] = '\0';
    PELUprintRecord print{};
    print.glue = view != nullptr ? view->glue : nullptr;
    print.memory = buffer;
    // A dump that is too long is cut to size - 1 characters; the result tells only whether the
    // printing itself worked.
    print.memory_size = size;
    print.line_size = PELU_PRINT_LINE_BYTES;
    return print_svgml_to_printfile(&print, view, first, end, depth);
}

// Writes one character for each entry of k_letters, then a two-letter code for each set flag of
// the other tables. On PELU_ERR_TOO_LONG the buffer still holds, terminated, what fitted.
int32_t get_svgml_state_as_string(PELUview* view, char* buffer, uint32_t size) {
    if (view == nullptr || buffer == nullptr || size == 0) return PELU_ERR_INVALID;
    struct tFlag {
        uint32_t bit;
        const char* text;
    };
    // These flags print "-" when clear, so a letter's position is fixed. It tells the two "a"
    // entries apart.
    static constexpr tFlag k_letters[] = {{0x10000, "r"},  {0x20000, "w"},   {0x40000, "m"},  {0x80000, "a"},
                                          {0x100000, "d"}, {0x400000, "e"},  {0x200000, "o"}, {0x400, "h"},
                                          {0x800000, "c"}, {0x1000000, "a"}, {0x800, "C"},    {0x1000, "A"}};
    static constexpr tFlag k_creation[] = {{0x1, " IV"},  {0x2, " DF"},       {0x4, " RO"},
                                           {0x8, " NB"},  {0x10, " CB"},      {0x20, " NL"},
                                           {0x40, " DO"}, {0x1000000, " NC"}, {0x10000, " DL"}};
    static constexpr tFlag k_state[] = {{0x2, " RB"},  {0x4, " RX"},   {0x10, " PR"}, {0x20, " RR"},
                                        {0x40, " CO"}, {0x100, " UL"}, {0x200, " FI"}};
    // With all flags set the text has 12 + 9 x 3 + 7 x 3 = 60 characters, so it fits this limit
    // and the 64-byte buffers used below.
    constexpr uint32_t k_max = 63;
    uint32_t limit = size - 1 < k_max ? size - 1 : k_max;
    uint32_t used = 0;
    buffer[0] = '\0';
    auto put = [&](const char* text) {
        size_t n = std::strlen(text);
        // A piece goes in whole or not at all, so a code is not cut in half. The limit already
        // leaves out the terminator.
        if (used + n > limit) return false;
        std::memcpy(buffer + used, text, n);
        used += static_cast<uint32_t>(n);
        buffer[used] = '\0';
        return true;
    };
    for (const tFlag& f : k_letters) {
        if (!put((view->flags_b & f.bit) ? f.text : "-"))
            return glueReportError(PELU_ERR_TOO_LONG, "get_svgml_state_as_string", __LINE__), PELU_ERR_TOO_LONG;
    }
    for (const tFlag& f : k_creation) {
        if ((view->flags_a & f.bit) && !put(f.text))
            return glueReportError(PELU_ERR_TOO_LONG, "get_svgml_state_as_string", __LINE__), PELU_ERR_TOO_LONG;
    }
    for (const tFlag& f : k_state) {
        if ((view->flags_b & f.bit) && !put(f.text))
            return glueReportError(PELU_ERR_TOO_LONG, "get_svgml_state_as_string", __LINE__), PELU_ERR_TOO_LONG;
    }
    return 0;
}

// Walks the view twice: once over all elements to count them by kind, then over the top-level
// fragments only. The first walk finishes before anything is logged.
int32_t print_svgml_statistics(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    uint32_t counts[k_stat_row_count] = {};
    uint32_t bytes[k_stat_row_count] = {};
    uint32_t elements = 0, element_bytes = 0;
    bool any = view->cursor != nullptr && view->start < view->end;
    for (PELUelementOffset off = view->start; any && off < view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(view, off);
        // An own size of zero would keep the loop on the same record forever.
        if (r == nullptr || pelu_rec_own(r) == 0) return PELU_ERR_INVALID;
        uint32_t row = prv_stat_row(pelu_rec_kind(r));
        counts[row]++;
        bytes[row] += pelu_rec_own(r);
        elements++;
        element_bytes += pelu_rec_own(r);
        // Stepping by the own size leads into the children, as they follow their parent directly;
        // the walk below steps by subtree and so passes over them.
        off += pelu_rec_own(r);
    }
    const char* path = view->data->name;
    uint32_t range = view->end - view->start;
    pelu_log("");
    pelu_log("%42s: Element offsets %u .. %u", path, view->start, view->end);
    pelu_log("");
    pelu_log("%42s:            offsets,    size", "top-level fragments");
    for (PELUelementOffset off = view->start; any && off < view->end;) {
        const uint8_t* r = get_svgml_buffer_pointer(view, off);
        if (r == nullptr || pelu_rec_subtree(r) == 0) return PELU_ERR_INVALID;
        uint32_t size = pelu_rec_subtree(r);
        // Only kinds with the core group have an id, whose name is read at byte 14. Others are
        // listed as unnamed.
        const char* id = (pelu_rec_kind(r) & PELU_KIND_CORE) ? get_svgml_name_string(view, pelu_rd16(r + 14)) : "";
        pelu_log("%42s: %7u .. %7u, %7u (%2u%%)", id[0] != '\0' ? id : "<unnamed>", off, off + size, size,
                 prv_percent(size, range));
        off += size;
    }
    pelu_log("");
    tPeluNameStats names{};
    if (get_svgml_name_stats(view, &names) != 0) return PELU_ERR_INVALID;
    // Only elements and RAM strings make up the total that the percentages refer to. ROM strings
    // are listed for information, with 0 percent.
    uint32_t ram_total = element_bytes + names.ram_used;
    uint32_t ram_count = elements + names.ram_names;
    const char* row_format = "%42s: %6d * %4d = %8d %3d%%";
    pelu_log(row_format, "total size of elements and strings in RAM", ram_count, prv_average(ram_total, ram_count),
             ram_total, 100);
    pelu_log(row_format, "elements in the SVG buffers", elements, prv_average(element_bytes, elements), element_bytes,
             prv_percent(element_bytes, ram_total));
    pelu_log(row_format, "strings in the RAM name buffer", names.ram_names,
             prv_average(names.ram_used, names.ram_names), names.ram_used, prv_percent(names.ram_used, ram_total));
    pelu_log(row_format, "strings in the ROM name buffer", names.rom_names,
             prv_average(names.rom_bytes, names.rom_names), names.rom_bytes, 0);
    for (uint32_t k = 0; k < k_stat_row_count; k++) {
        // For a kind that does not occur, the size column shows the size of one such record in
        // place of an average. This also avoids a division by zero.
        uint32_t size = counts[k] != 0              ? bytes[k] / counts[k]
                        : k_stat_rows[k].index != 0 ? get_svgml_kind_record_size(k_stat_rows[k].index)
                                                    : PELU_KIND_UNKNOWN_SIZE;
        pelu_log(row_format, k_stat_rows[k].name, counts[k], size, bytes[k], prv_percent(bytes[k], ram_total));
    }
    pelu_log("");
    return print_svgml_memory_usage(view) != 0 ? PELU_ERR_INVALID : 0;
}

void print_svgml_list(PELUview* view) {
    if (view == nullptr) return;
    // Goes back to the head of the list first, so any view in it gives the same listing.
    PELUview* v = view;
    while (v->previous != nullptr) v = v->previous;
    pelu_log(
        "                             Path                             Strings        XML        Sum    Total  State");
    uint32_t total = 0;
    for (; v != nullptr; v = v->next) {
        // A view without data still gets a row, with an empty path and no string bytes.
        uint32_t strings = v->data != nullptr ? v->data->ram_name_used : 0;
        uint32_t xml = v->end - v->start;
        // A running sum: the Total column shows the bytes of this view and those listed before it.
        total += strings + xml;
        char state[64];
        get_svgml_state_as_string(v, state, sizeof(state));
        pelu_log("%60s %8d + %8d = %8d %8d  %s", v->data != nullptr ? v->data->name : "", strings, xml, strings + xml,
                 total, state);
    }
}

void print_svgml_summary(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return;
    // Starting at zero keeps the sum defined even for a part that is not filled in.
    uint32_t fixed = 0, names = 0, records = 0, data = 0;
    get_svgml_memory_usage(view, &fixed, &names, &records, &data);
    char state[64];
    get_svgml_state_as_string(view, state, sizeof(state));
    pelu_log("%40s, RAM size: %8d, State: %s", view->data->name, fixed + names + records + data, state);
}
