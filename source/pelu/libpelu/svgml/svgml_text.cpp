/*
 * Works out the effective font, spacing and style of text elements and measures their text with
 * them. The getters read fields straight from an element's record and climb to ancestors that
 * carry text fields while a value is inherited or, for most fields, undefined. The metrics
 * functions combine these values with the container's size and hand them to the font context. A
 * text area can keep a line cache behind its text buffer; for bidirectional text that cache owns a
 * layout, which has to be released before the cache is moved, set up anew or dropped.
 */
#include "source/pelu/libpelu/svgml/svgml_text.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/text/pelubidi.h"

namespace {

// Kind indices, compared after masking with PELU_KIND_INDEX_MASK.
constexpr uint32_t kIndexText = 27;
constexpr uint32_t kIndexTextArc = 28;
constexpr uint32_t kIndexTextArea = 29;
constexpr uint32_t kIndexTspan = 42;

// Byte offsets of fields within an element's record. Which of them exist depends on the kind, so
// the kind has to be checked before a field is read.
constexpr uint32_t kFontWeight = 47;
constexpr uint32_t kFontFamily = 48;
constexpr uint32_t kFontSize = 50;
constexpr uint32_t kMinFontSize = 52;
constexpr uint32_t kFontStepSize = 54;
constexpr uint32_t kLineIncrement = 56;
constexpr uint32_t kTextDecoration = 58;
constexpr uint32_t kTextTransform = 59;
constexpr uint32_t kLetterSpacing = 60;
constexpr uint32_t kTextLength = 64;
constexpr uint32_t kWritingMode = 66;
constexpr uint32_t kTextFlags = 67;
constexpr uint32_t kTextOverflow = 69;
constexpr uint32_t kY = 76;
constexpr uint32_t kWidth = 80;
constexpr uint32_t kHeight = 84;
constexpr uint32_t kCapacity = 90;
constexpr uint32_t kCachedWidth = 94;
constexpr uint32_t kCachedHeight = 96;
// Shares byte 94 with kCachedWidth: text and text arc records are read there for a cached width,
// text areas for a baseline.
constexpr uint32_t kBaseline = 94;
constexpr uint32_t kCachedRows = 100;
constexpr uint32_t kTextAreaBuffer = 112;
constexpr uint8_t kFlagLineCache = 0x02;

// The marks for "undefined" and "inherit". Cast to int16_t, 0x8000 becomes -32768, whereas
// kInherit16 widened without a cast is 49152; the comparisons further down depend on which form a
// getter returns.
constexpr uint16_t kUndefined16 = 0x8000;
constexpr uint16_t kInherit16 = 0xC000;
constexpr uint8_t kUndefined8 = 0x80;
constexpr uint8_t kInherit8 = 0xC0;

constexpr uint8_t kWeightBold = 77;
constexpr uint8_t kWeightLight = 78;
constexpr uint8_t kDecorationUnderline = 79;
constexpr uint8_t kWritingRl = 81;
constexpr uint8_t kWritingBidi = 82;
constexpr uint8_t kTransformLower = 85;
constexpr uint8_t kTransformUpper = 86;
constexpr uint8_t kTransformCapitalize = 87;

uint8_t* prv_rec(PELUview* view, PELUelementOffset offset) {
    if (view == nullptr || offset == PELUundefined) return nullptr;
    return get_svgml_buffer_pointer(view, offset);
}

uint32_t prv_kind(const uint8_t* r) { return pelu_rec_kind(r); }
uint32_t prv_index(const uint8_t* r) { return prv_kind(r) & PELU_KIND_INDEX_MASK; }
bool prv_has_text(const uint8_t* r) { return r != nullptr && (prv_kind(r) & PELU_KIND_TEXT) != 0; }
bool prv_is_text_kind(const uint8_t* r) {
    const uint32_t i = prv_index(r);
    return i == kIndexText || i == kIndexTextArc || i == kIndexTextArea || i == kIndexTspan;
}

// The nearest ancestor with the text group, or null.
uint8_t* prv_text_parent(PELUview* view, const uint8_t* r) {
    // Ancestors without text fields are passed over, so a group between a text and its styled
    // ancestor does not break inheritance. An ancestor that cannot be read ends the climb.
    PELUelementOffset parent = pelu_rec_parent(r);
    while (parent != PELUundefined) {
        uint8_t* p = prv_rec(view, parent);
        if (p == nullptr) return nullptr;
        if (prv_has_text(p)) return p;
        parent = pelu_rec_parent(p);
    }
    return nullptr;
}

// A 16-bit field by inheritance; the default at the top for an undefined value.
int32_t prv_inherit16(PELUview* view, PELUelementOffset element, uint32_t field, int32_t fallback) {
    const uint8_t* r = prv_rec(view, element);
    // The error code comes back in place of a value, so callers have to pass an element that
    // carries text fields.
    if (!prv_has_text(r)) return PELU_ERR_INVALID;
    uint16_t last = kUndefined16;
    while (r != nullptr) {
        last = pelu_rd16(r + field);
        // The first real value on the way up is returned with its sign: a stored 0xFFFF gives -1.
        if (last != kUndefined16 && last != kInherit16) return static_cast<int16_t>(last);
        r = prv_text_parent(view, r);
    }
    // The topmost text ancestor decides when no value was found: if it says "inherit", the result
    // is 49152, and if it is undefined, the caller's fallback.
    return last == kInherit16 ? kInherit16 : fallback;
}

// Unlike the 16-bit version this takes no fallback: with no value found, the topmost mark, 0x80 or
// 0xC0, is returned as it stands and callers have to expect it.
uint8_t prv_inherit8(PELUview* view, const uint8_t* r, uint32_t field) {
    uint8_t last = kUndefined8;
    while (r != nullptr) {
        last = r[field];
        if (last != kUndefined8 && last != kInherit8) return last;
        r = prv_text_parent(view, r);
    }
    return last;
}

const char* prv_family_of(PELUview* view, const uint8_t* r) {
    const uint16_t id = pelu_rd16(r + kFontFamily);
    // Undefined, inherited, empty and "none" families all count as not set, so the climb in
    // get_svgml_font_family goes on past them.
    if (id == kUndefined16 || id == kInherit16 || id == PELU_NAME_EMPTY || id == PELU_NAME_NONE) return nullptr;
    const char* name = get_svgml_name_string(view, id);
    return name != nullptr && name[0] != '\0' ? name : nullptr;
}

// A length packs signed pixels in bits 0-15 and a signed 12-bit percentage in bits 16-27.
// 0x0032000A is 50% plus 10 pixels, which against a reference of 200 gives 10 + 100 = 110. A
// percentage field of 0xFFF is -1. The division drops fractions: 33% of 10 is 3.
int32_t prv_resolve(uint32_t length, int32_t reference) {
    const int32_t pixels = static_cast<int16_t>(length & 0xFFFF);
    int32_t percent = static_cast<int32_t>((length >> 16) & 0xFFF);
    if (percent & 0x800) percent -= 0x1000;
    return pixels + percent * reference / 100;
}

bool prv_length_undefined(uint32_t length) {
    // Bit 30 alone marks a length as having no value. Test this before calling prv_resolve, which
    // ignores the top four bits and would turn such a length into pixels.
    return length == PELUundefined || (length & 0xC0000000u) == 0xC0000000u || (length & 0x40000000u) != 0;
}

// The size the element at offset offers its children (the document's
// viewport above the top level), as the layout geometry works it out.
int32_t prv_container(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    return get_container_size(view, offset, width, height) == 0 ? 0 : PELU_ERR_INVALID;
}

// The container of an element's parent: what a text's own lengths refer to.
int32_t prv_parent_container(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height) {
    const uint8_t* r = view != nullptr ? get_svgml_buffer_pointer(view, element) : nullptr;
    if (r == nullptr) return PELU_ERR_INVALID;
    return prv_container(view, pelu_rec_parent(r), width, height);
}

PELUfontContext* prv_fonts(PELUview* view) { return view != nullptr ? glueGetFontContext(view->glue) : nullptr; }

// Rounds down; a caller that needs room has to add 3 first, as prv_buffer_end does.
uint32_t prv_align4(uint32_t v) { return v & ~3u; }

// Lets go of the layout a line cache holds; the document's glue owns its memory.
void prv_release(PELUview* view, PELUtextLineCache* cache) {
    if (cache == nullptr) return;
    PELUtextLayout* layout = get_text_line_cache_layout(cache);
    if (layout != nullptr) delete_text_layout(view->glue, layout);
    // Clearing the pointer makes a second release of the same cache harmless, which
    // resize_textarea_cache relies on.
    set_text_line_cache_layout(cache, nullptr);
}

void prv_release_all(PELUview* view) {
    // Goes through the records one after another by their size instead of following the tree, so
    // each text area is reached whatever its depth.
    PELUelementOffset offset = view->start;
    while (offset != PELUundefined && offset < view->end) {
        uint8_t* r = prv_rec(view, offset);
        if (r == nullptr) break;
        prv_release(view, get_textarea_line_cache(r));
        const uint32_t own = pelu_rec_own(r);
        // A record of size 0 would keep the walk on the same spot forever.
        if (own == 0) break;
        offset += own;
    }
}

uint32_t prv_buffer_end(uint32_t capacity) {
    // The offset just behind the text buffer, rounded up to 4 bytes; the line cache starts here.
    // Capacity 5 gives 5 + 112 + 3 = 120. Capacity 0 gives 0 + 1 + 112 + 3 = 116, so even an empty
    // text area has a buffer of 4 bytes.
    return prv_align4(capacity + (capacity < 2 ? 1 : 0) + kTextAreaBuffer + 3);
}

}  // namespace

const char* get_svgml_font_family(PELUview* view, PELUelementOffset element) {
    const uint8_t* r = prv_rec(view, element);
    if (!prv_has_text(r)) {
        glueReportError(PELU_ERR_INVALID, "get_svgml_font_family", 36);
        return nullptr;
    }
    const char* last = nullptr;
    // The nearest usable family wins. Null means that no element up to the top sets one;
    // calculate_text_metrics turns this into "" through prv_measured_family.
    while (r != nullptr) {
        const char* name = prv_family_of(view, r);
        if (name != nullptr) return name;
        r = prv_text_parent(view, r);
    }
    return last;
}

int32_t get_svgml_font_size(PELUview* view, PELUelementOffset element) {
    return prv_inherit16(view, element, kFontSize, PELU_DEFAULT_FONT_SIZE);
}

int32_t get_svgml_min_font_size(PELUview* view, PELUelementOffset element) {
    // A minimum size has no default: -32768 means that none is set, and 49152 that the topmost
    // element says "inherit". Callers have to test for both before using the number; the step size
    // and the line increment work the same way.
    return prv_inherit16(view, element, kMinFontSize, static_cast<int16_t>(kUndefined16));
}

int32_t get_svgml_font_step_size(PELUview* view, PELUelementOffset element) {
    return prv_inherit16(view, element, kFontStepSize, static_cast<int16_t>(kUndefined16));
}

int32_t get_svgml_line_increment(PELUview* view, PELUelementOffset element) {
    return prv_inherit16(view, element, kLineIncrement, static_cast<int16_t>(kUndefined16));
}

int32_t get_svgml_font_weight(PELUview* view, PELUelementOffset element) {
    const uint8_t* r = prv_rec(view, element);
    if (!prv_has_text(r)) return PELU_ERR_INVALID;
    const uint8_t v = prv_inherit8(view, r, kFontWeight);
    // Only "undefined" becomes the regular weight; an "inherit" left at the top is returned as
    // 0xC0.
    return v == kUndefined8 ? PELU_FONT_WEIGHT_REGULAR : v;
}

uint16_t get_svgml_text_style_flags(PELUview* view, PELUelementOffset element) {
    const uint8_t* r = prv_rec(view, element);
    if (!prv_has_text(r)) return PELU_ERR_INVALID;
    uint16_t flags = 0;
    const uint8_t weight = prv_inherit8(view, r, kFontWeight);
    if (weight == kWeightBold) flags |= PELU_TEXT_STYLE_BOLD;
    if (weight == kWeightLight) flags |= PELU_TEXT_STYLE_LIGHT;
    if (prv_inherit8(view, r, kTextDecoration) == kDecorationUnderline) flags |= PELU_TEXT_STYLE_UNDERLINE;
    // The writing mode is taken from the element alone, not from its ancestors, and the kind tests
    // come first so that the field is read only from kinds meant to have it.
    if (prv_is_text_kind(r) && (prv_kind(r) & PELU_KIND_SPACING) && r[kWritingMode] == kWritingRl) {
        flags |= PELU_TEXT_STYLE_RTL;
    }
    const uint8_t transform = prv_inherit8(view, r, kTextTransform);
    if (transform == kTransformUpper) flags |= PELU_TEXT_STYLE_UPPER;
    if (transform == kTransformLower) flags |= PELU_TEXT_STYLE_LOWER;
    if (transform == kTransformCapitalize) flags |= PELU_TEXT_STYLE_CAPITALIZE;
    return flags;
}

int32_t get_svgml_letter_spacing(PELUview* view, PELUelementOffset element) {
    const uint8_t* r = prv_rec(view, element);
    if (r == nullptr || !prv_is_text_kind(r)) return PELU_ERR_INVALID;
    uint16_t v = pelu_rd16(r + kLetterSpacing);
    // Letter spacing differs from the font fields: an element that leaves it undefined gets 0 at
    // once and does not look at its ancestors. Only an explicit "inherit" climbs.
    if (v == kUndefined16) return 0;
    // During the climb an undefined ancestor no longer means 0 but passes the search on, and
    // ancestors that are not text kinds are skipped. With no text kind left, the last mark
    // decides: undefined gives 0, "inherit" gives kInherit16.
    while (v == kInherit16 || v == kUndefined16) {
        const uint8_t* p = prv_text_parent(view, r);
        while (p != nullptr && !prv_is_text_kind(p)) p = prv_text_parent(view, p);
        if (p == nullptr) return v == kUndefined16 ? 0 : kInherit16;
        r = p;
        v = pelu_rd16(r + kLetterSpacing);
    }
    return static_cast<int16_t>(v);
}

// A height attribute of the element wins over the font's line height. Callers may pass 0x8000 for
// size or style and 0x80000000 for the reference height to have them looked up;
// calculate_text_metrics passes the size it has settled on.
int32_t calculate_text_height(PELUview* view, PELUelementOffset element, const char* family, int32_t size,
                              uint32_t style, uint32_t reference_height, int32_t* height) {
    if (height == nullptr) return PELU_ERR_INVALID;
    *height = 0;
    const uint8_t* r = prv_rec(view, element);
    // Kinds without a text box succeed with a height of 0.
    if (r == nullptr || !(prv_kind(r) & PELU_KIND_TEXT_BOX)) return 0;
    const uint32_t length = pelu_rd32(r + kHeight);
    int32_t pixels = 0;
    if (prv_length_undefined(length)) {
        if (family == nullptr) family = get_svgml_font_family(view, element);
        if (size == 0x8000) size = get_svgml_font_size(view, element);
        if (style == 0x8000u) style = get_svgml_text_style_flags(view, element);
        int32_t line = 0, ascender = 0, descender = 0;
        if (family != nullptr) {
            get_font_metrics(prv_fonts(view), family, static_cast<uint32_t>(size), static_cast<uint32_t>(style), &line,
                             &ascender, &descender);
        }
        pixels = line;
    } else {
        int32_t reference = static_cast<int32_t>(reference_height);
        // The parent's container is worked out only when the caller gave no reference. A height of
        // 50% against a reference of 300 gives 150; a negative result ends up as 0.
        if (reference_height == 0x80000000u) {
            int32_t w = 0;
            if (prv_parent_container(view, element, &w, &reference) != 0) return PELU_ERR_INVALID;
        }
        pixels = prv_resolve(length, reference);
    }
    *height = pixels > 0 ? pixels : 0;
    return 0;
}

// The family a text is measured in: the drawing's default ("") where no
// element above sets one, so a measure agrees with what is drawn.
static const char* prv_measured_family(PELUview* view, PELUelementOffset element) {
    const char* family = get_svgml_font_family(view, element);
    return family != nullptr ? family : "";
}

int32_t calculate_text_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                               int32_t* line_height, int32_t* font_size, int32_t* shown_length) {
    uint8_t* r = prv_rec(view, element);
    if (r == nullptr || (prv_index(r) != kIndexText && prv_index(r) != kIndexTextArc)) {
        return PELU_ERR_INVALID;
    }
    int32_t* outs[] = {width, height, line_height, font_size, shown_length};
    // The outputs are cleared before anything else can fail, so after a later error they hold 0 or
    // a cached size, not leftovers. Each of them may be null.
    for (int32_t* o : outs) {
        if (o != nullptr) *o = 0;
    }
    const int32_t length = static_cast<int16_t>(pelu_rd16(r + kTextLength));
    if (length <= 0) return 0;
    const uint16_t cached_w = pelu_rd16(r + kCachedWidth);
    const uint16_t cached_h = pelu_rd16(r + kCachedHeight);
    // The cached size counts only if both halves are set. It answers a call for width and height
    // alone; the other outputs still need a measurement. The cache is only read here, so whoever
    // changes the text or its font must also reset these fields, or the old size is returned.
    if (cached_w != kUndefined16 && cached_h != kUndefined16) {
        if (width != nullptr) *width = static_cast<int16_t>(cached_w);
        if (height != nullptr) *height = static_cast<int16_t>(cached_h);
        if (line_height == nullptr && font_size == nullptr && shown_length == nullptr) return 0;
    }
    int32_t container_w = 0, container_h = 0;
    if (prv_parent_container(view, element, &container_w, &container_h) != 0) return PELU_ERR_INVALID;
    const uint32_t width_attr = pelu_rd32(r + kWidth);
    // A text without a width gets the largest int, so it can never exceed its limit and is never
    // shortened.
    const int32_t max_width = prv_length_undefined(width_attr) ? 0x7FFFFFFF : prv_resolve(width_attr, container_w);
    const char* family = prv_measured_family(view, element);
    const int32_t size = get_svgml_font_size(view, element);
    int32_t min_size = get_svgml_min_font_size(view, element);
    int32_t step = get_svgml_font_step_size(view, element);
    // Both marks mean that no shrinking was asked for and turn into 0 before the values reach the
    // measurement.
    if (min_size == static_cast<int16_t>(kUndefined16) || min_size == kInherit16) min_size = 0;
    if (step == static_cast<int16_t>(kUndefined16) || step == kInherit16) step = 0;
    const uint16_t style = get_svgml_text_style_flags(view, element);
    const int32_t spacing = get_svgml_letter_spacing(view, element);
    const int32_t spacing_px = spacing == kInherit16 ? 0 : spacing;
    // Only the text kinds that own a buffer are measured here.
    const uint32_t buffer = prv_index(r) == kIndexText ? 106 : 114;
    const char* text = reinterpret_cast<const char*>(r + buffer);
    int32_t w = 0, advance = 0, chosen = size;
    PELUfontContext* fonts = prv_fonts(view);
    // The family is never null here, so it is the font context that decides; without one the width
    // stays 0, the size is the element's own and all characters count as shown.
    if (family != nullptr && fonts != nullptr) {
        measure_text_box(fonts, &w, &advance, &chosen, max_width, family, size, min_size, step, style, spacing_px, 0,
                         length, length, text);
    }
    int32_t shown = length;
    // Text still too wide is cut: w and advance are replaced by those of the shortened text, and
    // shown becomes the number of characters that remain. The chosen size is used, not the
    // original one, so that both steps agree.
    if (w > max_width && fonts != nullptr && family != nullptr) {
        int32_t count = 0;
        ellipsize_text(fonts, &w, &advance, &count, max_width, family, static_cast<uint32_t>(chosen), style, spacing_px,
                       r[kTextOverflow], 0, length, length, text);
        shown = count;
    }
    // Cached values have already been written above and are not overwritten by the fresh
    // measurement.
    if (cached_w == kUndefined16 || cached_h == kUndefined16) {
        if (width != nullptr) *width = w;
        if (height != nullptr) *height = advance;
    }
    if (font_size != nullptr) *font_size = chosen;
    if (shown_length != nullptr) *shown_length = shown;
    if (line_height != nullptr) {
        calculate_text_height(view, element, family, chosen, style, 0x80000000u, line_height);
    }
    return 0;
}

uint32_t textarea_record_size(uint32_t capacity, int32_t rows) {
    // Records are whole 4-byte words: a cache of an odd number of rows rounds up.
    const uint32_t cache = static_cast<uint32_t>(text_line_cache_size(rows == 0x8000 ? 0 : rows));
    // The end of the buffer is already a multiple of 4, so rounding the cache size up is enough to
    // keep the whole record aligned. 0x8000 rows means no row count was set and counts as 0.
    return prv_buffer_end(capacity) + ((cache + 3) & ~3u);
}

uint32_t textarea_line_cache_offset(uint32_t capacity) { return prv_buffer_end(capacity); }

PELUtextLineCache* get_textarea_line_cache(uint8_t* record) {
    if (record == nullptr || prv_index(record) != kIndexTextArea || !(record[kTextFlags] & kFlagLineCache)) {
        return nullptr;
    }
    // A cache that does not fit its record is no cache: reading it would take
    // bytes of the next record for a layout pointer.
    const uint32_t at = prv_buffer_end(pelu_rd16(record + kCapacity));
    const uint32_t own = pelu_rec_own(record);
    // The header must be known to lie inside the record before cache->capacity can be read; that
    // capacity is then checked against the record's size in turn.
    if (own < at + PELU_LINE_CACHE_HEADER) return nullptr;
    auto* cache = reinterpret_cast<PELUtextLineCache*>(record + at);
    if (cache->capacity < 0 || at + static_cast<uint32_t>(text_line_cache_size(cache->capacity)) > own) return nullptr;
    return cache;
}

// Pass 0x80000000 as max_height and 0x8000 as max_lines for no limit. With both height and
// shown_count null, only the box width is worked out and no text is measured.
int32_t calculate_textarea_metrics(PELUview* view, PELUelementOffset element, int32_t* width, int32_t* height,
                                   int32_t* shown_count, uint32_t max_height_in, uint32_t max_lines_in) {
    const auto max_height = static_cast<int32_t>(max_height_in);
    const auto max_lines = static_cast<int32_t>(max_lines_in);
    uint8_t* r = prv_rec(view, element);
    if (r == nullptr || prv_index(r) != kIndexTextArea) {
        glueReportError(PELU_ERR_INVALID, "calculate_textarea_metrics", 607);
        return PELU_ERR_INVALID;
    }
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    if (shown_count != nullptr) *shown_count = 0;
    PELUfontContext* fonts = prv_fonts(view);
    const char* family = get_svgml_font_family(view, element);
    const int32_t size = get_svgml_font_size(view, element);
    const uint16_t style = get_svgml_text_style_flags(view, element);
    int32_t spacing = get_svgml_letter_spacing(view, element);
    if (spacing == kInherit16) spacing = 0;
    int32_t line = 0, ascender = 0, descender = 0;
    if (family != nullptr && fonts != nullptr) {
        get_font_metrics(fonts, family, static_cast<uint32_t>(size), style, &line, &ascender, &descender);
    }
    // The descender is accepted with either sign.
    const int32_t descent = descender < 0 ? -descender : descender;
    const uint16_t baseline_attr = pelu_rd16(r + kBaseline);
    const bool baseline_set = baseline_attr != kUndefined16 && baseline_attr != kInherit16;
    // Without a baseline attribute it is derived from the font: a line of 20 with a descender of
    // -5 puts it at 15.
    const int32_t baseline = baseline_set ? static_cast<int16_t>(baseline_attr) : line - descent;
    int32_t increment = get_svgml_line_increment(view, element);
    const bool increment_set = increment != static_cast<int16_t>(kUndefined16) && increment != kInherit16;
    if (!increment_set) increment = line;
    int32_t box_w = 0, box_h = 0;
    if (prv_container(view, element, &box_w, &box_h) != 0) return PELU_ERR_INVALID;
    const uint32_t width_attr = pelu_rd32(r + kWidth);
    if (!prv_length_undefined(width_attr)) box_w = prv_resolve(width_attr, box_w);
    if (width != nullptr) *width = box_w;
    if (height == nullptr && shown_count == nullptr) return 0;
    const bool given_height = static_cast<uint32_t>(max_height) != 0x80000000u;
    if (given_height) box_h = max_height;
    const int32_t length = static_cast<int16_t>(pelu_rd16(r + kTextLength));
    const char* text = reinterpret_cast<const char*>(r + kTextAreaBuffer);
    PELUtextLineCache* cache = get_textarea_line_cache(r);
    int32_t h = 0;
    // Bidirectional text uses a full layout, but only when the record has a cache to keep it in;
    // everything else is measured line by line, with the cache passed along if there is one.
    if (cache != nullptr && r[kWritingMode] == kWritingBidi) {
        PELUtextLayout* layout = get_text_line_cache_layout(cache);
        // A layout is built only while the key says there is none, and later calls reuse it with
        // the width, height and line limits of the call that built it.
        if (cache->key == PELU_LINE_CACHE_NO_KEY) {
            prv_release(view, cache);
            layout = nullptr;
            PELUtextStyle request;
            memset(&request, 0, sizeof(request));
            request.size = static_cast<int16_t>(size);
            request.font_flags = style;
            // The structure was zeroed and the last byte is left out of the copy, so the family
            // stays terminated even when it is cut to fit.
            if (family != nullptr) strncpy(request.family, family, sizeof(request.family) - 1);
            request.max_width = box_w;
            request.flags = 0xC02;
            request.flags |= PELU_TEXT_LIMIT_HEIGHT;
            request.max_height = box_h;
            request.letter_spacing = static_cast<int16_t>(spacing);
            request.flags |= PELU_TEXT_SPACING;
            if (max_lines != 0x8000) {
                request.flags |= PELU_TEXT_LIMIT_LINES;
                request.max_lines = static_cast<int16_t>(max_lines);
            }
            if (increment_set) {
                request.flags |= PELU_TEXT_LINE_HEIGHT;
                request.line_height = static_cast<int16_t>(increment);
            }
            // With the box metrics option on, a baseline smaller than the font size is left out of
            // the request: 12 at size 16 is dropped, 16 is kept. With the option off any baseline
            // that is set is passed.
            if (baseline_set && (baseline >= size || !glueGetFlag(view->glue, kpelu_option_text_box_metrics))) {
                request.flags |= PELU_TEXT_BASELINE;
                request.baseline = static_cast<int16_t>(baseline);
            }
            request.overflow = r[kTextOverflow];
            // The record may move while the layout allocates: keep the text.
            pin_svgml_pointer(view, &r);
            const int32_t rc = create_text_layout(fonts, &layout, &request, 1, &length, text);
            unpin_svgml_pointer(view, &r);
            // The cache lies inside the record, so its address is worked out again from r after
            // the layout was created.
            cache = get_textarea_line_cache(r);
            // The key is not set on failure, so the next call tries to build the layout again.
            if (rc != 0) {
                delete_text_layout(view->glue, layout);
                return rc;
            }
            set_text_line_cache_layout(cache, layout);
            cache->key = 1;
        }
        int32_t lw = 0;
        get_text_layout_size(layout, &lw, &h);
        if (width != nullptr) *width = lw;
        // The count is taken as a hit far to the right at the height limit. Without a given height
        // shown_count keeps the 0 set at the start.
        if (shown_count != nullptr && given_height) {
            get_text_layout_hit(layout, 0x7FFFFFFF, max_height, shown_count);
        }
    } else {
        int32_t consumed = 0;
        measure_text_lines(fonts, &h, &consumed, box_w, given_height ? box_h : static_cast<int32_t>(0x80000000u),
                           family, static_cast<uint32_t>(size), style, spacing, r[kTextOverflow], baseline, descent,
                           increment, max_lines, length, text, cache);
        if (shown_count != nullptr) *shown_count = consumed;
    }
    // The height includes the pixel part of y, read as a signed 16-bit number: 40 pixels of lines
    // at y 10 give 50. A percentage in y is not counted.
    if (height != nullptr) *height = h + static_cast<int16_t>(pelu_rd32(r + kY) & 0xFFFF);
    return 0;
}

int32_t resize_textarea_cache(PELUview* view, PELUelementHandle element, int32_t rows) {
    PELUelementOffset offset = PELUundefined;
    uint8_t* r = view != nullptr ? get_xml_elem_handle_pointer(view, element, &offset) : nullptr;
    if (r == nullptr || prv_index(r) != kIndexTextArea) {
        glueReportError(PELU_ERR_INVALID, "resize_textarea_cache", 8036);
        return PELU_ERR_INVALID;
    }
    // 0x8000 stands for an unset row count and passes; other values must not be negative.
    if (rows != 0x8000 && rows < 0) return PELU_ERR_INVALID;
    const uint32_t capacity = pelu_rd16(r + kCapacity);
    const uint32_t need = textarea_record_size(capacity, rows);
    const uint32_t have = pelu_rec_own(r);
    if (need != have) {
        // The record's size may change only while the document is parsed or loaded. Afterwards a
        // cache that needs more room is refused with PELU_ERR_OVERFLOW, while a smaller one is set
        // up in the existing record and the rest stays unused.
        if (view->flags_b & (PELU_VIEW_B_PARSING | PELU_VIEW_B_LOADING)) {
            // The old cache may hold a layout: let it go before the bytes move.
            PELUtextLineCache* old = get_textarea_line_cache(r);
            if (old != nullptr) prv_release(view, old);
            if (resize_xml_elem_in_svgml_buffer(view, element, need) != 0) return PELU_ERR_INVALID;
            r = get_xml_elem_handle_pointer(view, element, &offset);
            if (r == nullptr) return PELU_ERR_INVALID;
        } else if (have < need) {
            return PELU_ERR_OVERFLOW;
        }
    }
    pelu_wr16(r + kCachedRows, static_cast<uint16_t>(rows));
    const int32_t cached = rows == 0x8000 ? 0 : rows;
    if (text_line_cache_size(cached) != 0) {
        // Covers the case where the record kept its size and still holds a live cache: setting up
        // the new one over it would lose the layout pointer. After a resize the layout is already
        // gone and this does nothing.
        PELUtextLineCache* old = get_textarea_line_cache(r);
        if (old != nullptr) prv_release(view, old);
        r[kTextFlags] |= kFlagLineCache;
        // The bytes there are not a cache yet: the checked getter would refuse them.
        auto* fresh = reinterpret_cast<PELUtextLineCache*>(r + prv_buffer_end(capacity));
        if (init_text_line_cache(fresh, cached) != 0) {
            glueReportError(PELU_ERR_INVALID, "resize_textarea_cache", 8101);
            return PELU_ERR_INVALID;
        }
    } else {
        // The release has to come before the flag is cleared, because get_textarea_line_cache
        // finds no cache without the flag and the layout would be left behind.
        PELUtextLineCache* old = get_textarea_line_cache(r);
        if (old != nullptr) prv_release(view, old);
        r[kTextFlags] &= static_cast<uint8_t>(~kFlagLineCache);
    }
    return 0;
}

// Empties the cache but keeps its number of rows. A null view, a dead handle or an element without
// a cache is no error and gives 0.
int32_t init_textarea_line_cache(PELUview* view, PELUelementHandle element) {
    uint8_t* r = view != nullptr ? get_xml_elem_handle_pointer(view, element, nullptr) : nullptr;
    PELUtextLineCache* cache = get_textarea_line_cache(r);
    if (cache == nullptr) return 0;
    prv_release(view, cache);
    return init_text_line_cache(cache, cache->capacity);
}

int32_t refresh_svgml_text_elems(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    // With bit 11 of the flags set the layouts are kept; release_svgml_text_layouts drops them
    // regardless of that bit.
    if (view->flags_b & (1u << 11)) return 0;
    prv_release_all(view);
    return 0;
}

int32_t release_svgml_text_layouts(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    prv_release_all(view);
    return 0;
}
