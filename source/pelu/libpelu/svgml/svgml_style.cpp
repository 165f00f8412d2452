// Style rules of documents: the apply-style state, compiled selectors and
// their matching against elements.
#include "source/pelu/libpelu/svgml/svgml_style.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

int32_t set_apply_style(PELUview* view, PELUelementHandle handle, const char* text, size_t length) {
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr || text == nullptr) return PELU_ERR_INVALID;
    // The index of the matching word is the value stored in the apply field: "at-parse" gives 0,
    // "at-use" 1 and "at-load" 2, so reordering this table changes what records mean. Lengths are
    // compared before bytes, so the text needs no terminator and a mere prefix such as "at-p" does
    // not match.
    static constexpr const char* k_states[] = {"at-parse", "at-use", "at-load"};
    for (uint32_t i = 0; i < 3; i++) {
        if (std::strlen(k_states[i]) == length && std::memcmp(k_states[i], text, length) == 0) {
            pelu_wr32(r, (pelu_rd32(r) & ~PELU_ELEM_APPLY_MASK) | (i << PELU_ELEM_APPLY_SHIFT));
            return 0;
        }
    }
    // The id field at byte 14 is read only for kinds with bit 0x400; for other kinds the report
    // carries id 0.
    uint32_t id = (pelu_rec_kind(r) & 0x400) ? pelu_rd16(r + 14) : 0;
    report_parse_error(view, id, PELU_ERR_INVALID, "Invalid value", text, static_cast<int32_t>(length));
    return PELU_ERR_INVALID;
}

namespace {

// A compiled selector is a row of 16-bit words. An id or class takes one word: bit 15 for a class,
// bits 8-14 the name's length, bits 0-7 its offset in the selector text. Each compound ends in a
// header word: bits 10-15 the kind index, bits 8-9 the combinator to the compound on its left,
// bits 0-7 the number of id and class words before it.
constexpr uint32_t k_word_class = 0x8000;
constexpr uint32_t k_combinator_child = 0x100;
constexpr uint32_t k_combinator_descendant = 0x200;
constexpr uint32_t k_combinator_mask = 0x300;
// The two name limits follow from the word format: 8 bits of offset and 7 bits of length, because
// bit 15 is taken by the class mark.
constexpr uint32_t k_max_name_offset = 255;
constexpr uint32_t k_max_name_length = 127;
// Ids weigh 1000, classes 10, and element names and '*' 1 each. The sum is clamped to this when
// stored: 66 ids add up to 66000 and are kept as 65535.
constexpr uint32_t k_max_specificity = 0xFFFF;
constexpr uint32_t k_id_specificity = 1000;
constexpr uint32_t k_class_specificity = 10;
constexpr uint32_t k_kind_with_id = 0x400;
constexpr uint32_t k_id_field = 14;
constexpr uint32_t k_class_field = 18;

bool prv_is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool prv_is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

// Ends a name inside a compound selector.
bool prv_ends_name(char c) { return prv_is_white(c) || c == '#' || c == '+' || c == '.' || c == '>'; }

// Fails a selector compilation with its report.
int32_t prv_refuse(PELUview* view, const char* message, const char* subject, size_t length) {
    report_parse_error(view, 0, PELU_ERR_INVALID, message, subject, static_cast<int32_t>(length));
    return PELU_ERR_INVALID;
}

// Compiles the trimmed text into words; 0 or 22 with the failure reported.
int32_t prv_compile(PELUview* view, const char* t, uint32_t n, std::vector<uint16_t>* words, uint32_t* specificity) {
    // Example: "g.a > #b", with g a known element of index K, gives 0x8102 (class, length 1,
    // offset 2), the header K << 10 | 1, then 0x0107 (id, length 1, offset 7) and the header
    // 0x0101 (child, one word). The specificity is 1 + 10 + 1000 = 1011.
    uint32_t pos = 0;
    uint32_t combinator = 0;
    while (pos < n) {
        uint32_t kind_index = 0;
        uint32_t count = 0;
        uint32_t compound_start = pos;
        // Each pass takes one simple selector, and the loop ends at white space or a combinator. A
        // pass either moves pos forward or fails, so the loop cannot stall.
        while (pos < n && !prv_is_white(t[pos]) && t[pos] != '+' && t[pos] != '>') {
            char c = t[pos];
            if (c == '*') {
                // Kind index 0 matches every kind, yet '*' still adds 1 to the specificity, like
                // an element name.
                kind_index = 0;
                *specificity += 1;
                pos++;
                continue;
            }
            // c keeps the marker after pos has moved past it; the tests below use it to tell ids,
            // classes and element names apart.
            if (c == '#' || c == '.') pos++;
            uint32_t start = pos;
            for (; pos < n && !prv_ends_name(t[pos]); pos++) {
                if (!prv_is_name_char(t[pos])) return prv_refuse(view, "Selector has illegal character", t + pos, 1);
            }
            uint32_t length = pos - start;
            if (c != '#' && c != '.') {
                // An element name yields no word of its own. It ends up in the header's kind
                // index, so the offset and length limits below do not apply to it.
                uint32_t kind = get_svgml_kind_by_name(t + start, length);
                if (kind == PELUundefined) return prv_refuse(view, "Unknown element", t + start, length);
                kind_index = kind & PELU_KIND_INDEX_MASK;
                *specificity += 1;
                continue;
            }
            // Reached for input such as "#", "a." or ".#x", where the marker has no name behind
            // it; start - 1 points the report at the marker.
            if (length == 0) return prv_refuse(view, "Empty simple selector", t + start - 1, 1);
            *specificity += c == '#' ? k_id_specificity : k_class_specificity;
            // Without this check a larger offset or length would spill into the neighbouring bits
            // of the word. As each id or class takes at least two characters and must start by
            // offset 255, a compound holds at most 128 of them, so the count fits the header's low
            // byte.
            if (start > k_max_name_offset || length > k_max_name_length) {
                return prv_refuse(view, "Length of style selector or simple selector exceeds supported maximum",
                                  t + start, length);
            }
            words->push_back(static_cast<uint16_t>((c == '.' ? k_word_class : 0) | (length << 8) | start));
            count++;
        }
        // Happens when a compound begins with a combinator, as in "> a" or "+a"; the inner loop
        // then consumed nothing.
        if (pos == compound_start) return prv_refuse(view, "Empty simple selector", t + pos, 1);
        // The header goes after its words so that the last word of any compiled selector is a
        // header, which is where matching starts. The first compound has combinator 0, as nothing
        // stands to its left.
        words->push_back(static_cast<uint16_t>((kind_index << 10) | combinator | count));
        uint32_t children = 0;
        // White space around '>' is dropped, so "a>b" and "a > b" compile to the same combinator,
        // while white space alone means descendant. A second '>' before the next compound is
        // refused.
        for (;;) {
            while (pos < n && prv_is_white(t[pos])) pos++;
            if (pos < n && t[pos] == '+') return prv_refuse(view, "Unsupported selector combinator", "+", 1);
            if (pos >= n || t[pos] != '>') break;
            if (++children > 1) return prv_refuse(view, "Multiple combinators between selectors", t + pos, 1);
            pos++;
        }
        if (pos >= n && children > 0) {
            return prv_refuse(view, "Missing simple selector after combinator", t, n);
        }
        combinator = children > 0 ? k_combinator_child : k_combinator_descendant;
    }
    return 0;
}

// Makes room in the style record for `selector_bytes` of words (moving the
// string area behind them), `more_strings` further string bytes and one more
// declaration when `more_declarations`; the record grows with slack and keeps
// its declaration table at its end.
uint8_t* prv_style_room(PELUview* view, PELUelementHandle handle, uint32_t selector_bytes, uint32_t more_strings,
                        uint32_t more_declarations) {
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr) return nullptr;
    // A style record holds the selector words from kPeluStyleWords, then the string area, then
    // free space, then the declaration table of 8 bytes per entry flush with the record's end.
    uint32_t old_words = pelu_rd16(r + kPeluStyleSelectorBytes);
    uint32_t strings = pelu_rd16(r + kPeluStyleStringBytes);
    uint32_t table = 8u * r[kPeluStyleDeclarations];
    uint32_t own = pelu_rec_own(r);
    uint32_t needed = kPeluStyleWords + selector_bytes + strings + more_strings + table + 8u * more_declarations;
    // The string size is kept in 16 bits and the declaration count in 8. Both are checked before
    // anything is changed, so a refusal here leaves the record as it was.
    if (strings + more_strings > 0xFFFFu || r[kPeluStyleDeclarations] + more_declarations > 0xFFu) return nullptr;
    if (needed > own) {
        // The size is rounded up to whole 4-byte words: a need of 61 bytes becomes 61 + 124 + 3 =
        // 188.
        uint32_t size = (needed + kPeluStyleSlack + 3u) & ~3u;
        if (resize_xml_elem_in_svgml_buffer(view, handle, size) != 0) return nullptr;
        r = get_xml_elem_handle_pointer(view, handle, nullptr);
        if (r == nullptr) return nullptr;
        // The table must reach the new end before the strings move: with more selector bytes the
        // strings may slide over the place where the table used to be.
        std::memmove(r + size - table, r + own - table, table);
    }
    std::memmove(r + kPeluStyleWords + selector_bytes, r + kPeluStyleWords + old_words, strings);
    pelu_wr16(r + kPeluStyleSelectorBytes, static_cast<uint16_t>(selector_bytes));
    return r;
}

uint8_t* prv_set_selector_room(PELUview* view, PELUelementHandle handle, uint32_t selector_bytes) {
    return prv_style_room(view, handle, selector_bytes, 0, 0);
}

// The element's id or class text, empty for kinds without those fields.
const char* prv_field_text(PELUview* view, const uint8_t* r, uint32_t field) {
    if ((pelu_rd32(r) & k_kind_with_id) == 0) return "";
    uint32_t id = pelu_rd16(r + field);
    const char* text = id != 0 ? get_svgml_name_string(view, id) : nullptr;
    return text != nullptr ? text : "";
}

// The words are separated by spaces only and compared whole: "red" is found in "big red" but not
// in "redder". An empty word never matches.
bool prv_has_class_word(const char* classes, const char* word, size_t length) {
    for (const char* p = classes; *p != '\0';) {
        while (*p == ' ') p++;
        const char* end = p;
        while (*end != '\0' && *end != ' ') end++;
        if (static_cast<size_t>(end - p) == length && length > 0 && std::memcmp(p, word, length) == 0) return true;
        p = end;
    }
    return false;
}

// Whether the compound whose header is words[header] matches the record.
bool prv_compound_matches(PELUview* view, const uint8_t* r, const char* selector, const uint16_t* words,
                          uint32_t header) {
    // The caller must have checked that the header's count is not larger than its index, or header
    // - count would wrap. All simple selectors of the compound have to match.
    uint32_t h = words[header];
    uint32_t kind_index = h >> 10;
    if (kind_index != 0 && kind_index != (pelu_rec_kind(r) & PELU_KIND_INDEX_MASK)) return false;
    uint32_t count = h & 0xFF;
    for (uint32_t i = header - count; i < header; i++) {
        uint32_t w = words[i];
        const char* name = selector + (w & 0xFF);
        size_t length = (w >> 8) & 0x7F;
        if (w & k_word_class) {
            if (!prv_has_class_word(prv_field_text(view, r, k_class_field), name, length)) return false;
        } else {
            const char* id = prv_field_text(view, r, k_id_field);
            // Comparing the lengths first keeps memcmp inside both texts; a kind without an id
            // yields "" and so fails against any compiled id, which has at least one character.
            if (std::strlen(id) != length || std::memcmp(id, name, length) != 0) return false;
        }
    }
    return true;
}

// Matches words[0, end) from the right against the element and its ancestors.
bool prv_selector_matches(PELUview* view, PELUelementOffset element, const char* selector, const uint16_t* words,
                          uint32_t end) {
    // The rightmost compound is tested against the element itself, then the words left of it
    // against its ancestors by recursion. Each level passes a smaller end, so the depth is bounded
    // by the number of compounds.
    const uint8_t* r = get_svgml_elem(view, element, 0);
    if (r == nullptr || end == 0) return false;
    uint32_t header = end - 1;
    // The count comes from the record, so it is checked against the words available before it is
    // used as a distance.
    if ((words[header] & 0xFF) > header || !prv_compound_matches(view, r, selector, words, header)) return false;
    uint32_t rest = header - (words[header] & 0xFF);
    if (rest == 0) return true;
    uint32_t combinator = words[header] & k_combinator_mask;
    for (PELUelementOffset a = pelu_rec_parent(r); a != PELUundefined;) {
        // For a descendant combinator every ancestor is tried, not just the nearest match. For "a
        // > b c" the closest b may have no a as its parent while a b further up does, and stopping
        // early would miss it. A child combinator gives up after the parent.
        if (prv_selector_matches(view, a, selector, words, rest)) return true;
        if (combinator != k_combinator_descendant) return false;
        const uint8_t* ar = get_svgml_elem(view, a, 0);
        a = ar != nullptr ? pelu_rec_parent(ar) : PELUundefined;
    }
    return false;
}

}  // namespace

int32_t parse_and_set_style_selector(PELUview* view, PELUelementHandle handle, const char* text, size_t length) {
    // The old words and specificity go first, so a text that fails to compile leaves a style
    // without words, which finish_style_elem refuses to link.
    uint8_t* r = prv_set_selector_room(view, handle, 0);
    if (r == nullptr || text == nullptr) return PELU_ERR_INVALID;
    pelu_wr16(r + kPeluStyleSpecificity, 0);
    while (length > 0 && prv_is_white(text[0])) text++, length--;
    while (length > 0 && prv_is_white(text[length - 1])) length--;
    // The compiled words hold offsets into the trimmed text, and matching looks that text up by
    // this name. The name must therefore be made from exactly the characters passed to
    // prv_compile.
    uint32_t name = length > 0 ? create_svgml_name_n(view, text, length) : 0;
    if (length > 0 && !is_valid_svgml_name(name)) return PELU_ERR_INVALID;
    r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr) return PELU_ERR_INVALID;
    pelu_wr16(r + kPeluStyleSelectorText, static_cast<uint16_t>(name));
    std::vector<uint16_t> words;
    uint32_t specificity = 0;
    if (prv_compile(view, text, static_cast<uint32_t>(length), &words, &specificity) != 0) return PELU_ERR_INVALID;
    // The words are compiled into a vector and given room only once their number is known. Empty
    // text passes as well and leaves zero words.
    r = prv_set_selector_room(view, handle, static_cast<uint32_t>(words.size() * 2));
    if (r == nullptr) return PELU_ERR_INVALID;
    if (!words.empty()) {  // a selector of no words copies nothing (and has no buffer to copy from)
        std::memcpy(r + kPeluStyleWords, words.data(), words.size() * 2);
    }
    // the stored specificity is a u16 of the compiled format; matching ranks in a wider type
    pelu_wr16(r + kPeluStyleSpecificity,
              static_cast<uint16_t>(specificity < k_max_specificity ? specificity : k_max_specificity));
    return 0;
}

bool is_svgml_style_selector_matching(PELUview* style_view, const uint8_t* style, PELUview* view,
                                      PELUelementOffset element) {
    if (style == nullptr) return false;
    uint32_t bytes = pelu_rd16(style + kPeluStyleSelectorBytes);
    // The selector text comes from the style's own view and the element's names from `view`. Names
    // are compared as text, so the two documents need not share name numbers.
    const char* selector = get_svgml_name_string(style_view, pelu_rd16(style + kPeluStyleSelectorText));
    if (bytes == 0 || (bytes & 1) != 0 || selector == nullptr) return false;
    // the words are copied out: a record's words need not be 2-byte aligned
    uint16_t local[128];
    std::vector<uint16_t> large;
    uint16_t* words = local;
    // Up to 256 bytes, or 128 words, stay on the stack; longer selectors use the vector.
    if (bytes > sizeof(local)) {
        large.resize(bytes / 2);
        words = large.data();
    }
    std::memcpy(words, style + kPeluStyleWords, bytes);
    return prv_selector_matches(view, element, selector, words, bytes / 2);
}

int32_t add_style_declaration(PELUview* view, PELUelementHandle handle, const char* name, size_t name_length,
                              const char* value, size_t value_length) {
    const uint8_t* cur = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (cur == nullptr || name == nullptr || value == nullptr || name_length == 0) return PELU_ERR_INVALID;
    // Passing the present word count back to prv_style_room keeps the selector and the existing
    // strings where they are and only makes room for the new entry. That call may resize the
    // record before name and value are copied, so neither may point into it.
    uint32_t words = pelu_rd16(cur + kPeluStyleSelectorBytes);
    uint32_t more = static_cast<uint32_t>(name_length + value_length + 2);
    uint8_t* r = prv_style_room(view, handle, words, more, 1);
    if (r == nullptr) return PELU_ERR_INVALID;
    uint32_t strings = pelu_rd16(r + kPeluStyleStringBytes);
    uint8_t* area = r + kPeluStyleWords + words;
    // Both texts are stored with a terminator. With an empty area, "fill" and "red" take 4 + 3 + 2
    // = 9 bytes, the name at offset 0 and the value at 5; the next name starts at 9.
    std::memcpy(area + strings, name, name_length);
    area[strings + name_length] = 0;
    std::memcpy(area + strings + name_length + 1, value, value_length);
    area[strings + name_length + 1 + value_length] = 0;
    pelu_wr16(r + kPeluStyleStringBytes, static_cast<uint16_t>(strings + more));
    uint32_t n = r[kPeluStyleDeclarations] + 1u;
    r[kPeluStyleDeclarations] = static_cast<uint8_t>(n);
    // The table grows downwards from the record's end: entry 0 takes the last 8 bytes, entry 1 the
    // 8 before them. The record size is read after the resize, since the end may have moved.
    uint8_t* slot = r + pelu_rec_own(r) - 8u * n;
    pelu_wr32(slot, kPeluStyleNameKey + strings);
    pelu_wr32(slot + 4, strings + static_cast<uint32_t>(name_length) + 1);
    return 0;
}

int32_t get_style_declaration(const uint8_t* style, uint32_t index, const char** name, const char** value) {
    if (style == nullptr || (index & 0x8000u) != 0 || index >= style[kPeluStyleDeclarations]) return PELU_ERR_INVALID;
    const uint8_t* slot = style + pelu_rec_own(style) - 8u * (index + 1);
    const char* area =
        reinterpret_cast<const char*>(style + kPeluStyleWords + pelu_rd16(style + kPeluStyleSelectorBytes));
    uint32_t strings = pelu_rd16(style + kPeluStyleStringBytes);
    uint32_t key = pelu_rd32(slot) & ~kPeluStyleNameKey;
    uint32_t text = pelu_rd32(slot + 4);
    // Offsets outside the string area are refused rather than followed. The texts returned point
    // into the record itself and last only as long as it stays in place.
    if (key >= strings || text >= strings) return PELU_ERR_INVALID;
    if (name != nullptr) *name = area + key;
    if (value != nullptr) *value = area + text;
    return 0;
}

int32_t resize_style_elem(PELUview* view, PELUelementOffset style, uint32_t extra) {
    uint8_t* r = get_svgml_buffer_pointer(view, style);
    if (r == nullptr || pelu_rec_kind(r) != PELU_KIND_STYLE) return PELU_ERR_INVALID;
    uint32_t table = 8u * r[kPeluStyleDeclarations];
    uint32_t own = pelu_rec_own(r);
    uint32_t used =
        kPeluStyleWords + pelu_rd16(r + kPeluStyleSelectorBytes) + pelu_rd16(r + kPeluStyleStringBytes) + table;
    // With 60 bytes used of 188, extra 0 shrinks the record to 60, extra 100 fits and changes
    // nothing, and extra 200 grows it to (60 + 200 + 124 + 3) & ~3 = 384.
    uint32_t size = extra == 0 ? (used + 3u) & ~3u : (used + extra + kPeluStyleSlack + 3u) & ~3u;
    if (used > own || (extra != 0 && used + extra <= own) || size == own) return used > own ? PELU_ERR_INVALID : 0;
    // The handle lets the record be found again after the resize; it is deleted before the status
    // is looked at, so no path leaves it behind.
    PELUelementHandle h = create_persistent_xml_elem_handle(view, style);
    if (h == 0) return PELU_ERR_INVALID;
    // The declaration table stays at the record's end.
    if (size < own) std::memmove(r + size - table, r + own - table, table);
    // The table's move depends on the direction: when shrinking it is pulled in before the resize
    // cuts off the tail, when growing it can follow only once the new tail exists.
    int32_t status = resize_xml_elem_in_svgml_buffer(view, h, size);
    r = get_xml_elem_handle_pointer(view, h, nullptr);
    delete_xml_elem_handle(view, h);
    if (status != 0 || r == nullptr) return PELU_ERR_INVALID;
    if (size > own) std::memmove(r + size - table, r + own - table, table);
    return 0;
}

int32_t finish_style_elem(PELUview* view, PELUelementHandle handle) {
    uint8_t* r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr) return PELU_ERR_INVALID;
    uint32_t words = pelu_rd16(r + kPeluStyleSelectorBytes);
    if (words == 0) return PELU_ERR_INVALID;
    if (resize_style_elem(view, get_xml_elem_handle_offset(view, handle), 0) != 0) return PELU_ERR_INVALID;
    r = get_xml_elem_handle_pointer(view, handle, nullptr);
    if (r == nullptr) return PELU_ERR_INVALID;
    // Styles form a list from the newest to the oldest, linked by offsets. The offset is taken
    // after the shrink. Call this once per style: linking the list's head a second time would make
    // it its own predecessor.
    pelu_wr32(r + kPeluStylePrevious, view->data->first_style);
    view->data->first_style = get_xml_elem_handle_offset(view, handle);
    return 0;
}

namespace {

constexpr uint32_t k_max_matches = 10;
constexpr uint32_t k_creation_definitions = 0x2;
constexpr int32_t k_err_broken_style = 14;

// Matches are kept as a view and an offset, and the record is looked up again when the style is
// applied, because a pointer might not outlast the attribute changes made by an earlier match.
struct tStyleMatch {
    uint64_t priority;  // specificity above the collection order; never negative
    PELUview* view;
    PELUelementOffset style;
};

// Fills the element's unset attributes from one style; false when a name
// cannot be re-created for the element's document.
void prv_apply_style(PELUview* view, PELUelementHandle element, const uint8_t* style) {
    uint32_t count = style[kPeluStyleDeclarations];
    // Runs from the last declaration to the first. As only undefined attributes are set, the later
    // of two declarations with one name wins: with fill "red" and then "blue", "blue" is set and
    // "red" is skipped.
    for (uint32_t i = count; i-- > 0;) {
        const char* name = nullptr;
        const char* value = nullptr;
        if (get_style_declaration(style, i, &name, &value) != 0) continue;
        std::string n(name);
        std::string v(value);
        PELUattributeHandle d = create_xml_elem_attribute_handle_by_name(view, element, n.c_str(), n.size());
        // Whatever already has a value is left alone, be it from the element itself or from a
        // style of higher priority applied before.
        if (d == 0 || is_xml_elem_attribute_undefined(view, element, d) != 1) continue;
        int32_t status = parse_and_set_xml_elem_attribute(view, element, d, v.c_str(), v.size());
        if (status != 0) {
            report_parse_error(view, 0, status, "Failed to set styled attribute", n.c_str(), -1);
            continue;
        }
        set_xml_elem_attribute_style_bit(view, element, d);
    }
}

}  // namespace

int32_t is_matching_style(PELUview* view, PELUelementOffset element) {
    uint8_t* r = get_svgml_elem(view, element, 0);
    if (r == nullptr) return 0;
    uint32_t state = (pelu_rd32(r) & PELU_ELEM_APPLY_MASK) >> PELU_ELEM_APPLY_SHIFT;
    // Clearing leaves 0 in the field, the same value that "at-parse" stores.
    if (state != kpelu_apply_unset) pelu_wr32(r, pelu_rd32(r) & ~PELU_ELEM_APPLY_MASK);
    tStyleMatch matches[k_max_matches];
    uint32_t found = 0;
    // Counts down with each match so that, at equal specificity, the style found first wins: the
    // newest of the nearest document. Two matches of specificity 10 get 10 * 65536 + 65535 =
    // 720895 and 720894. No two priorities are equal, so the unstable sort still gives one fixed
    // order.
    uint32_t order = 0xFFFF;
    bool full = false;
    // Starts at the element's own document and climbs through its openers. An opener takes part
    // only if it has the definitions flag; one without it is skipped, but the climb goes on above
    // it.
    for (PELUview* doc = view; doc != nullptr && !full; doc = doc->opener) {
        if (doc != view && (doc->flags_a & k_creation_definitions) == 0) continue;
        if (doc->data == nullptr) continue;
        for (PELUelementOffset s = doc->data->first_style; s != PELUundefined && !full;) {
            const uint8_t* sr = get_svgml_elem(doc, s, 0);
            if (sr == nullptr) break;
            PELUelementOffset previous = pelu_rd32(sr + kPeluStylePrevious);
            uint32_t bytes = pelu_rd16(sr + kPeluStyleSelectorBytes);
            if (bytes == 0 || (bytes & 1) != 0) {
                glueReportError(k_err_broken_style, "is_matching_style", __LINE__);
            } else if (is_svgml_style_selector_matching(doc, sr, view, element)) {
                // An eleventh match is reported together with the ten already held, and the search
                // ends. Those ten are still applied; they are the first ones found, not
                // necessarily the most specific.
                if (found == k_max_matches) {
                    const char* id = get_svgelem_id(view, element);
                    uint32_t id_name = id != nullptr ? find_svgml_name(view, id) : 0;
                    report_parse_error(view, is_valid_svgml_name(id_name) ? id_name : 0, PELU_ERR_INVALID,
                                       "Too many matching styles", id != nullptr ? id : "", -1);
                    for (uint32_t i = 0; i < found; i++) {
                        const uint8_t* m = get_svgml_elem(matches[i].view, matches[i].style, 0);
                        const char* text =
                            m != nullptr ? get_svgml_name_string(matches[i].view, pelu_rd16(m + kPeluStyleSelectorText))
                                         : nullptr;
                        report_parse_error(view, 0, PELU_ERR_INVALID, "Info: matched style with selector",
                                           text != nullptr ? text : "", -1);
                    }
                    full = true;
                    break;
                }
                uint64_t specificity = pelu_rd16(sr + kPeluStyleSpecificity);
                matches[found++] = {(specificity << 16) | order, doc, s};
                order--;
            }
            s = previous;
        }
    }
    if (found == 0) return 0;
    std::sort(matches, matches + found,
              [](const tStyleMatch& a, const tStyleMatch& b) { return a.priority > b.priority; });
    uint32_t marker = create_temporary_handle_stack(view->glue);
    PELUelementHandle h = create_temporary_xml_elem_handle(view, element);
    // The highest priority goes first, since prv_apply_style never replaces a value that is
    // already set.
    for (uint32_t i = 0; i < found && h != 0; i++) {
        const uint8_t* sr = get_svgml_elem(matches[i].view, matches[i].style, 0);
        if (sr == nullptr) continue;
        // the declarations are read from a copy: setting attributes may move records
        std::vector<uint8_t> copy(sr, sr + pelu_rec_own(sr));
        prv_apply_style(view, h, copy.data());
    }
    // Releases the temporary element handle along with anything else put on the handle stack since
    // the marker.
    delete_temporary_handle_stack(view->glue, marker);
    return 0;
}
