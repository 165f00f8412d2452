/*
 * Measures UTF-8 text by walking it one code point at a time, adding up advances, kerning and
 * spacing from the font's glyph metrics. Widths, fitted prefixes and the ellipsis come from plain
 * walks, while wrap_text_line also judges each pair of neighbours for a line break.
 * get_text_line_length turns that into the byte length of one line, and measure_text_lines repeats
 * it down a block, optionally recording the result in a line cache. A cache must be initialised
 * before use, and it may own a shaped layout that has to be released before the cache is reused.
 */
#include "source/pelu/libpelu/text/text_measure.h"

#include <algorithm>
#include <cstring>

#include "external_libs/vimo/source/i18n/uifwk_i18n.h"

namespace {

// The tables from here down to the no-start lists are searched with std::binary_search, so entries
// must stay in ascending order. An entry out of place makes some lookups miss without any error.
constexpr uint16_t kNewlines[] = {0x000A, 0x000B, 0x000C, 0x000D, 0x0085, 0x2028, 0x2029};
constexpr uint16_t kHyphens[] = {0x002D, 0x058A, 0x2E10, 0x2E17, 0x2E1A, 0x2E40, 0x30A0, 0xFE63, 0xFF0D};
constexpr uint16_t kSpaces[] = {0x0009, 0x0020, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
                                0x2006, 0x2008, 0x2009, 0x200A, 0x200B, 0x200C, 0x200D, 0x205F};
// A break is refused both before and after these characters, except where the hyphen or space rule
// in wrap_text_line has already settled the pair.
constexpr uint16_t kGlue[] = {0x00A0, 0x2007, 0x202F, 0x2060, 0xFEFF};
constexpr uint16_t kDashPunct[] = {0x2014, 0x2025, 0x2026, 0x3033, 0x3034, 0x3035};
// The no-end tables are tested against the character before a possible break, the no-start tables
// against the one after it. wrap_text_line consults the tables of all three groups for every pair
// that gets that far, whatever the language.
constexpr uint16_t kJaNoEnd[] = {0x0028, 0x005B, 0x00AB, 0x2018, 0x201C, 0x3008, 0x300A, 0x300C,
                                 0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301D, 0xFF5B, 0xFF5F};
constexpr uint16_t kZhsNoEnd[] = {0x0024, 0x0028, 0x002A, 0x002C, 0x00A3, 0x00A5, 0x00B7, 0x2018, 0x201C,
                                  0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0x301D, 0xFE57,
                                  0xFE59, 0xFE5B, 0xFF04, 0xFF08, 0xFF0E, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5};
constexpr uint16_t kZhtNoEnd[] = {0x0028, 0x005B, 0x007B, 0x00A3, 0x00A5, 0x2018, 0x201C, 0x2035, 0x3005, 0x3007,
                                  0x3009, 0x300B, 0x300D, 0x3014, 0x301D, 0xFE34, 0xFE36, 0xFE38, 0xFE3A, 0xFE3C,
                                  0xFE3E, 0xFE40, 0xFE42, 0xFE57, 0xFE59, 0xFE5B, 0xFF08, 0xFF5B};
constexpr uint16_t kJaNoStart[] = {
    0x0021, 0x0028, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x00BB, 0x2010, 0x2013, 0x2019, 0x201D, 0x203C,
    0x2047, 0x2048, 0x2049, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019,
    0x301C, 0x301F, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095,
    0x3096, 0x30A0, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6,
    0x30FB, 0x30FC, 0x30FD, 0x30FE, 0x31F0, 0x31F1, 0x31F2, 0x31F3, 0x31F4, 0x31F5, 0x31F6, 0x31F7, 0x31F8, 0x31F9,
    0x31FA, 0x31FB, 0x31FC, 0x31FD, 0x31FE, 0x31FF, 0xFF09, 0xFF3D, 0xFF5D, 0xFF60};
constexpr uint16_t kZhsNoStart[] = {
    0x0021, 0x0025, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003E, 0x003F, 0x005D, 0x007D, 0x00A2, 0x00A8,
    0x00B0, 0x00B7, 0x02C7, 0x02C9, 0x2015, 0x2016, 0x2019, 0x201D, 0x201E, 0x201F, 0x2020, 0x2021, 0x203A,
    0x2103, 0x2236, 0x3001, 0x3002, 0x3003, 0x3006, 0x3008, 0x300A, 0x300C, 0x300E, 0x3015, 0x3017, 0x301E,
    0xFE35, 0xFE39, 0xFE3D, 0xFE3F, 0xFE43, 0xFE58, 0xFE5A, 0xFE5C, 0xFF01, 0xFF02, 0xFF05, 0xFF07, 0xFF09,
    0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF40, 0xFF5C, 0xFF5D, 0xFF5E};
constexpr uint16_t kZhtNoStart[] = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00A2, 0x00B7, 0x2013, 0x2014,
    0x2019, 0x201D, 0x201E, 0x2020, 0x2022, 0x2025, 0x2027, 0x2574, 0x3001, 0x3002, 0x3006, 0x3008, 0x300A,
    0x300C, 0x300E, 0x3015, 0x301E, 0xFE30, 0xFE31, 0xFE32, 0xFE33, 0xFE35, 0xFE37, 0xFE39, 0xFE3B, 0xFE3D,
    0xFE3F, 0xFE41, 0xFE43, 0xFE4F, 0xFE50, 0xFE51, 0xFE52, 0xFE53, 0xFE54, 0xFE55, 0xFE56, 0xFE58, 0xFE5A,
    0xFE5C, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5C, 0xFF5D, 0xFF64};
// Dividing by two turns bytes into entries, as each is 16 bits wide. Adding or removing an entry
// means changing the count here too.
static_assert(sizeof(kJaNoStart) / 2 == 80 && sizeof(kZhsNoStart) / 2 == 62 && sizeof(kZhtNoStart) / 2 == 64,
              "no-start tables");
static_assert(sizeof(kZhsNoEnd) / 2 == 27 && sizeof(kZhtNoEnd) / 2 == 28, "no-end tables");

// The range test must come before the cast: without it 0x1000A would be cut to 0x000A and be found
// among the newlines.
template <size_t N>
bool prv_in(const uint16_t (&table)[N], uint32_t c) {
    return c <= 0xFFFF && std::binary_search(table, table + N, static_cast<uint16_t>(c));
}

// Two neighbours that both pass this test are kept together, which is what stops a line from
// breaking inside an ordinary word.
bool prv_is_word(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x10 && c <= 0x19) ||
           c == 0xA1 || (c >= 0xBF && c <= 0xF6) || (c >= 0xF8 && c <= 0x24F) || (c >= 0x370 && c <= 0x52F) ||
           c == 0x2018 || c == 0x2019 || c == 0xB2 || c == 0xB3 || c == 0xB9 || c == 0x2070 || c == 0x2071 ||
           (c >= 0x2074 && c <= 0x208E) || (c >= 0x2090 && c <= 0x209C);
}

bool prv_is_katakana(uint32_t c) { return (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF); }

// Position 0 is accepted even when total is 0, so empty text passes, but any other position must
// lie strictly inside the text: position 5 of total 5 is refused even with length 0.
bool prv_range_bad(int32_t position, int32_t length, int32_t total, const char* text) {
    return position < 0 || length < 0 || total < 0 || (position != 0 && position >= total) ||
           total < position + length || text == nullptr;
}

// The blank space to the right of the ink, never negative. An advance of 10 with bearing 1 and
// width 8 leaves 1. A glyph without ink, such as a space, gives 0, so its whole advance counts as
// width.
int32_t prv_rsb(const PELUglyphMetrics& m) {
    if (m.width <= 0) return 0;
    const int32_t r = m.advance - m.bearing_x - m.width;
    return r > 0 ? r : 0;
}

}  // namespace

PELUtextLayout* get_text_line_cache_layout(const PELUtextLineCache* cache) {
    int64_t word = PELU_LINE_CACHE_NO_LAYOUT;
    memcpy(&word, cache->layout, sizeof(word));
    // Zero counts as no layout as well as the marker, so a record that was merely zeroed is not
    // taken to hold a pointer.
    if (word == PELU_LINE_CACHE_NO_LAYOUT || word == 0) return nullptr;
    return reinterpret_cast<PELUtextLayout*>(static_cast<intptr_t>(word));
}

// Only overwrites the word. A layout already held is not deleted, so release it first or keep
// another pointer to it.
void set_text_line_cache_layout(PELUtextLineCache* cache, PELUtextLayout* layout) {
    const int64_t word =
        layout != nullptr ? static_cast<int64_t>(reinterpret_cast<intptr_t>(layout)) : PELU_LINE_CACHE_NO_LAYOUT;
    memcpy(cache->layout, &word, sizeof(word));
}

// The header constant is used rather than the struct size, because the struct already contains one
// line entry. Ten lines take 20 + 2 * 10 = 40 bytes.
int32_t text_line_cache_size(int32_t lines) { return lines <= 0 ? 0 : PELU_LINE_CACHE_HEADER + 2 * lines; }

// Covers nothing but the box: width 100 and height 50 give 13150. A change of text, font or
// spacing leaves the key the same, so the cache must then be reset by the caller.
uint32_t text_line_cache_key(int32_t width, int32_t height) {
    return static_cast<uint32_t>(width) * 131u + static_cast<uint32_t>(height);
}

// Writes every header field and the capacity entries after it, so the memory must have been sized
// with text_line_cache_size for at least this capacity. It drops any layout pointer without
// deleting it; use reset_text_line_cache on a cache that may hold one.
int32_t init_text_line_cache(PELUtextLineCache* cache, int32_t capacity) {
    if (cache == nullptr) {
        return PELU_ERR_INVALID;
    }
    if (capacity == 0x8000 || capacity < 0) capacity = 0;
    set_text_line_cache_layout(cache, nullptr);
    cache->key = PELU_LINE_CACHE_NO_KEY;
    cache->height = 0;
    cache->consumed = 0;
    cache->capacity = static_cast<int16_t>(capacity);
    cache->line_count = 0;
    for (int32_t i = 0; i < capacity; ++i) cache->lines[i] = PELU_LINE_UNSET;
    return 0;
}

// Deletes the held layout and stores the none marker, so a second call finds nothing to delete.
// The key and the measured lines stay valid.
int32_t release_text_line_cache(PELUfontContext* fonts, PELUtextLineCache* cache) {
    if (cache == nullptr) {
        return PELU_ERR_INVALID;
    }
    PELUtextLayout* layout = get_text_line_cache_layout(cache);
    if (layout != nullptr) {
        delete_text_layout(fonts != nullptr ? fonts->glue : nullptr, layout);
    }
    set_text_line_cache_layout(cache, nullptr);
    return 0;
}

int32_t reset_text_line_cache(PELUfontContext* fonts, PELUtextLineCache* cache, int32_t capacity) {
    if (cache == nullptr) {
        return PELU_ERR_INVALID;
    }
    // The release must come first, as the initialisation overwrites the only pointer the cache has
    // to its layout.
    release_text_line_cache(fonts, cache);
    return init_text_line_cache(cache, capacity);
}

// Entries are expected in order from index 0, because the line count becomes index + 1 whatever
// was stored before. An index beyond the capacity is ignored and still returns 0, so a text with
// more lines than the cache can hold keeps only the first ones.
int32_t add_text_line_cache_entry(PELUtextLineCache* cache, int32_t index, int32_t length) {
    if (cache == nullptr) {
        return PELU_ERR_INVALID;
    }
    if (index >= 0 && index < cache->capacity) {
        cache->lines[index] = static_cast<int16_t>(length);
        cache->line_count = static_cast<int16_t>(index + 1);
    }
    return 0;
}

// Covers the ASCII punctuation, without space, digits and letters, plus the dash table. In
// wrap_text_line a match on either side of a pair forbids a break there, unless the hyphen or
// space rule was decided first.
bool is_break_punctuation(uint32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E) || prv_in(kDashPunct, c);
}

int32_t get_font_metrics(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags,
                         int32_t* line_height, int32_t* ascender, int32_t* descender) {
    if (fonts == nullptr || family == nullptr || line_height == nullptr || ascender == nullptr ||
        descender == nullptr) {
        return PELU_ERR_INVALID;
    }
    const uint32_t font = get_font(fonts, family, size, flags & 0x03);
    // With no font the call still returns 0 and leaves the three outputs untouched, so callers
    // should set them beforehand.
    if (font == 0) {
        return 0;
    }
    return get_font_line_metrics(fonts, font, line_height, ascender, descender);
}

int32_t get_font_line_height(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags) {
    return get_font_height(fonts, family, size, flags & 0x03);
}

// Returns where the ink ends and gives the pen position in *advance. Two glyphs of advance 10,
// bearing 1 and width 8, with spacing 2 and no kerning, end their ink at 9 and then 12 + 9 = 21,
// while the pen stops at 24 because spacing follows the last glyph too. Trailing spaces move only
// the pen.
int16_t get_text_width(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                       int32_t length, const char* text, int32_t* advance) {
    if (advance != nullptr) *advance = 0;
    if (text == nullptr || length <= 0) return 0;
    const uint32_t font = get_font(fonts, family, size, flags & 0x03);
    if (font == 0) return 0;
    int32_t pen = 0;
    int32_t extent = 0;
    uint32_t previous = 0;
    bool drawn = false;
    for (int32_t i = 0; i < length;) {
        const uint32_t raw = next_text_code_point(text, length, &i);
        const uint32_t c = transform_char(fonts, flags, i >= length, previous, raw);
        // A character the transformation turns into 0 takes no room and does not become previous,
        // so kerning is applied between its neighbours.
        if (c == 0) continue;
        const int32_t k = previous != 0 ? get_glyph_kerning(fonts, font, previous, c) : 0;
        PELUglyphMetrics m = {};
        get_glyph_metrics(fonts, font, c, &m);
        if (m.width > 0) {
            extent = pen + k + std::min<int32_t>(m.advance, m.bearing_x + m.width);
        }
        pen += k + spacing + m.advance;
        previous = c;
        drawn = true;
    }
    // A slanted font leans past its last glyph, so both results grow by line height times slant.
    // This happens once for the whole text, not per glyph, and not at all when nothing was
    // measured.
    if (drawn) {
        float slant = 0.0f;
        get_font_slant(fonts, font, &slant);
        if (slant != 0.0f) {
            const int32_t extra = static_cast<int32_t>(static_cast<float>(fonts->state->metrics.line_height) * slant);
            extent += extra;
            pen += extra;
        }
    }
    // The font obtained may have another size than the one asked for, and then both results are
    // scaled: an extent of 40 measured at size 20 becomes 60 for size 30.
    const int32_t current = get_font_size(fonts, font);
    if (current != 0 && static_cast<uint32_t>(current) != size) {
        extent = extent * static_cast<int32_t>(size) / current;
        pen = pen * static_cast<int32_t>(size) / current;
    }
    if (advance != nullptr) *advance = pen;
    return static_cast<int16_t>(extent);
}

int32_t get_text_range_width(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                             int32_t position, int32_t length, int32_t total, const char* text, int32_t* advance) {
    if (prv_range_bad(position, length, total, text)) {
        return PELU_ERR_INVALID;
    }
    return get_text_width(fonts, family, size, flags, spacing, length, text + position, advance);
}

// Returns how many bytes from start fit into max_width, cutting between characters with no regard
// for words. With three advances of 10, spacing 2 and max_width 25, the candidates are 10, 22 and
// 34, so two characters are taken and *advance is 22.
int32_t measure_text_prefix(PELUfontContext* fonts, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                            int32_t max_width, int32_t* width, int32_t* advance, int32_t start, int32_t length,
                            int32_t total, const char* text) {
    if (prv_range_bad(start, length, total, text)) {
        return PELU_ERR_INVALID;
    }
    if (width != nullptr) *width = 0;
    if (advance != nullptr) *advance = 0;
    const uint32_t font = get_font(fonts, family, size, flags & 0x03);
    if (font == 0) return 0;
    const int32_t step = spacing < 0 ? 0 : spacing;
    int32_t pen = 0;
    int32_t consumed = 0;
    int32_t rsb = 0;
    uint32_t previous = 0;
    bool measured = false;
    while (consumed < length) {
        int32_t n = 0;
        const uint32_t raw = utf8_decode(text + start + consumed, &n);
        // A zero character or an empty decode ends the prefix early, so the result can be shorter
        // than length even though there was room.
        if (raw == 0 || n == 0) break;
        const uint32_t c = transform_char(fonts, flags, consumed + n >= length, previous, raw);
        int32_t k = 0;
        PELUglyphMetrics m = {};
        if (c != 0) {
            k = previous != 0 ? get_glyph_kerning(fonts, font, previous, c) : 0;
            get_glyph_metrics(fonts, font, c, &m);
        }
        const int32_t candidate = pen + k + m.advance;
        rsb = prv_rsb(m);
        if (candidate > max_width) break;
        pen = candidate + step;
        consumed += n;
        measured = true;
        if (c != 0) previous = c;
    }
    // Spacing was added after every character taken, including the last, and is removed once here;
    // with nothing measured there is none to remove.
    const int32_t value = measured ? pen - step : pen;
    if (advance != nullptr) *advance = value;
    if (width != nullptr) *width = value - rsb;
    return std::min(length, consumed);
}

// *count and the return value are bytes of the original text and leave out the ellipsis, while the
// width and advance include it when one is needed. The caller has to draw the ellipsis itself
// after that many bytes.
int32_t ellipsize_text(PELUfontContext* fonts, int32_t* width, int32_t* advance, int32_t* count, int32_t max_width,
                       const char* family, uint32_t size, uint32_t flags, int32_t spacing, uint8_t mode, int32_t start,
                       int32_t length, int32_t total, const char* text) {
    int32_t w = 0, a = 0, n = 0;
    if (length > 0) {
        n = measure_text_prefix(fonts, family, size, flags, spacing, max_width, &w, &a, start, length, total, text);
        if (n != length && mode == PELU_OVERFLOW_ELLIPSIS) {
            static const char kEllipsis[] = "\xE2\x80\xA6";
            int32_t ellipsis_advance = 0;
            const int32_t ellipsis =
                get_text_width(fonts, family, size, flags, spacing, 3, kEllipsis, &ellipsis_advance);
            // The prefix is measured again in what the ellipsis leaves free: with max_width 100
            // and an ellipsis of 12, the text gets 88. An ellipsis as wide as the space or wider
            // gives zero for all results instead of being cut.
            if (ellipsis < max_width) {
                n = measure_text_prefix(fonts, family, size, flags, spacing, max_width - ellipsis, &w, &a, start,
                                        length, total, text);
                a = w + ellipsis_advance;
                w = ellipsis + w;
            } else {
                w = a = n = 0;
            }
        } else if (n != length) {
            a = w;
        }
    }
    if (width != nullptr) *width = w;
    if (advance != nullptr) *advance = a;
    if (count != nullptr) *count = n;
    return n;
}

// Walks one line while remembering the last place it may break. The text must already end before
// any newline, since newlines get no special treatment here. Running out of text counts as success
// with both lengths at the end, so when only asking, true can also mean that the whole rest fits.
bool wrap_text_line(int32_t max_width, PELUfontContext* fonts, uint32_t font, uint32_t flags, int32_t spacing,
                    int32_t start, int32_t length, int32_t total, const char* text, int32_t* opportunity_length,
                    int32_t* hard_length, int32_t* hyphen_width) {
    (void)total;
    const bool ask_only = opportunity_length == nullptr && hard_length == nullptr;
    int32_t hyphen_breaking = 0, korean = 0;
    get_line_break_language_flags(fonts->glue, &hyphen_breaking, &korean);
    int32_t pen = 0;
    uint32_t previous = 0;
    int32_t previous_rsb = 0;
    int32_t hyphen = -1;
    int32_t opportunity = -1;
    int32_t at = 0;
    while (at < length) {
        int32_t n = 0;
        const uint32_t raw = utf8_decode(text + start + at, &n);
        if (raw == 0 || n == 0 || at + n > length) break;
        // The soft hyphen skips the transformation so that the branch below is sure to recognise
        // it.
        const uint32_t c = raw == 0xAD ? raw : transform_char(fonts, flags, 0, previous, raw);
        const int32_t k = (previous != 0 && c != 0) ? get_glyph_kerning(fonts, font, previous, c) : 0;
        PELUglyphMetrics m = {};
        if (c != 0) get_glyph_metrics(fonts, font, c, &m);
        const int32_t rsb = prv_rsb(m);
        // The pen leaves out the right bearing of the last glyph, so blank space at the line's end
        // never causes an overflow. Two glyphs of advance 10 with bearing 1 add 9 and then 1 + 10
        // - 1 = 10, putting the pen at 19.
        const int32_t effective = previous_rsb + m.advance - rsb;
        if (c == 0xAD) {
            if (hyphen < 0) {
                PELUglyphMetrics h = {};
                get_glyph_metrics(fonts, font, '-', &h);
                hyphen = h.advance - h.bearing_x;
                if (hyphen < 1) hyphen = h.advance;
                if (hyphen_width != nullptr) *hyphen_width = hyphen;
            }
            // A soft hyphen is a break only if a visible hyphen would still fit after the text so
            // far. The opportunity lies behind it, so its bytes stay on this line, but neither pen
            // nor previous changes, as it shows nothing when no break is taken.
            if (pen + previous_rsb + hyphen <= max_width) {
                if (ask_only) return true;
                opportunity = at + n;
                at += n;
                continue;
            }
            if (hard_length != nullptr) *hard_length = at;
            if (opportunity >= 0) {
                if (opportunity_length != nullptr) *opportunity_length = opportunity;
                return true;
            }
            if (opportunity_length != nullptr) *opportunity_length = at;
            return false;
        }
        // The order of these tests matters. A break after a hyphen, when the language flag allows
        // it, and one before the first space of a run are settled first; otherwise the punctuation
        // rules would close the pair in "a-b". The later rules mostly close pairs, and whatever
        // passes them all is open unless both characters are katakana.
        if (c != 0 && previous != 0) {
            bool open = false;
            bool decided = false;
            if (hyphen_breaking && prv_in(kHyphens, previous)) {
                open = decided = true;
            } else if (!prv_in(kSpaces, previous) && prv_in(kSpaces, c)) {
                open = decided = true;
            }
            if (!decided) {
                if (is_break_punctuation(previous) || is_break_punctuation(c) || prv_in(kGlue, c)) {
                    open = false;
                } else if (prv_in(kGlue, previous) || prv_in(kJaNoEnd, previous) || prv_in(kZhsNoEnd, previous) ||
                           prv_in(kZhtNoEnd, previous)) {
                    open = false;
                } else if (prv_in(kJaNoStart, c) || prv_in(kZhsNoStart, c) || prv_in(kZhtNoStart, c)) {
                    // With this flag set, breaks remain only where the two rules above decided the
                    // pair, and at soft hyphens.
                    open = false;
                } else if (korean) {
                    open = false;
                } else if (prv_is_word(previous) && prv_is_word(c)) {
                    open = false;
                } else if (prv_in(kHyphens, previous) || prv_in(kHyphens, c)) {
                    open = false;
                } else {
                    open = !prv_is_katakana(previous) || !prv_is_katakana(c);
                }
            }
            // The break before c is recorded ahead of the overflow test, so a character that does
            // not fit can still start the next line. The pen does not include c yet, which makes
            // this a test of the text left on the line.
            if (open && pen <= max_width) {
                if (ask_only && at != 0) return true;
                opportunity = at;
            }
        }
        // The hard length ends right before the character that overflows, and is 0 if not even the
        // first one fits. Without an opportunity both lengths get this value and the result is
        // false.
        if (pen + k + effective > max_width) {
            if (hard_length != nullptr) *hard_length = at;
            if (opportunity > 0) {
                if (opportunity_length != nullptr) *opportunity_length = opportunity;
                return true;
            }
            if (opportunity_length != nullptr) *opportunity_length = at;
            return false;
        }
        pen += k + spacing + effective;
        if (c != 0) {
            previous = c;
            previous_rsb = rsb;
        }
        at += n;
    }
    if (opportunity_length != nullptr) *opportunity_length = at;
    if (hard_length != nullptr) *hard_length = at;
    return true;
}

// Returns the byte length of the first line from start, without the newline that ends it; the
// caller has to step over that. In ellipsis mode words are ignored and the count is what fits in
// front of the ellipsis. Otherwise the line is wrapped, and 0 means that nothing fits or there is
// no font.
int32_t get_text_line_length(PELUfontContext* fonts, int32_t max_width, const char* family, uint32_t size,
                             uint32_t flags, int32_t spacing, uint8_t mode, int32_t start, int32_t length,
                             int32_t total, const char* text) {
    if (length <= 0 || total <= 0 || text == nullptr) {
        return 0;
    }
    if (start < 0 || total < start + length) {
        return pelu_fail(PELU_ERR_INVALID, "get_text_line_length", __LINE__);
    }
    int32_t line = length;
    for (int32_t i = 0; i < length; ++i) {
        int32_t n = 0;
        const uint32_t c = utf8_decode(text + start + i, &n);
        if (n != 0 && prv_in(kNewlines, c)) {
            line = i;
            break;
        }
    }
    if (mode == PELU_OVERFLOW_ELLIPSIS) {
        int32_t count = 0;
        ellipsize_text(fonts, nullptr, nullptr, &count, max_width, family, size, flags, spacing, mode, start, line,
                       total, text);
        return count;
    }
    const uint32_t font = get_font(fonts, family, size, flags & 0x03);
    if (font == 0 || line == 0) {
        return 0;
    }
    int32_t opportunity = 0, hard = 0, hyphen = 0;
    if (!wrap_text_line(max_width, fonts, font, flags, spacing, start, line, total, text, &opportunity, &hard,
                        &hyphen)) {
        return hard;
    }
    // Both lengths are equal when the whole line fits, or when the overflowing character itself
    // follows a break.
    if (opportunity >= hard) {
        return opportunity;
    }
    // Fill the line rather than push a word that fits no line to the next.
    if (wrap_text_line(max_width, fonts, font, flags, spacing, start + opportunity, length - opportunity, total, text,
                       nullptr, nullptr, nullptr)) {
        return opportunity;
    }
    // With characters 10 wide and max_width 60, "a" followed by a space and twelve "b" has its
    // opportunity at 2 and its hard length at 6. Twelve "b" do not fit a line of their own, so 6
    // is returned; with only six "b" the answer would be 2.
    return hard;
}

// Steps through the text line by line and reports the bytes used and the y of the last line, not
// its bottom edge. With first_offset 15, line_height 20 and max_height 50, lines lie at 15 and 35,
// the next at 55 is too low, and *height is 35.
int32_t measure_text_lines(PELUfontContext* fonts, int32_t* height, int32_t* consumed, int32_t max_width,
                           int32_t max_height, const char* family, uint32_t size, uint32_t flags, int32_t spacing,
                           uint8_t mode, int32_t y_offset, int32_t first_offset, int32_t line_height, int32_t max_lines,
                           int32_t length, const char* text, PELUtextLineCache* cache) {
    if (height == nullptr || consumed == nullptr) {
        return PELU_ERR_INVALID;
    }
    *height = 0;
    *consumed = 0;
    if (length <= 0 || text == nullptr) {
        return 0;
    }
    if (cache != nullptr) {
        const uint32_t key = text_line_cache_key(max_width, max_height);
        // A matching key returns the stored numbers without looking at the text, so this is right
        // only while everything but the box is unchanged.
        if (cache->key == key) {
            *height = cache->height;
            *consumed = cache->consumed;
            return 0;
        }
        cache->key = key;
        cache->line_count = 0;
    }
    // 0x8000 stands for no line limit here, as 0x80000000 does for the height below.
    if (max_lines == 0x8000) max_lines = 0x7FFF;
    const bool unbounded = static_cast<uint32_t>(max_height) == 0x80000000u;
    int32_t y = y_offset + first_offset;
    int32_t lines = 0;
    int32_t at = 0;
    while (at < length && lines < max_lines && (unbounded || y <= max_height)) {
        // A newline at the start of a line is an empty line of length 1. The one ending a line
        // with text is skipped further down instead, so "a\n\nb" makes three lines, not four.
        if (text[at] == '\n') {
            if (cache != nullptr) add_text_line_cache_entry(cache, lines, 1);
            ++at;
        } else {
            // The overflow mode applies only to the last line that can be shown, either by count
            // or because the next would lie below max_height. Earlier lines are always wrapped.
            const bool last = lines + 1 >= max_lines || (!unbounded && y + line_height > max_height);
            const int32_t k = get_text_line_length(fonts, max_width, family, size, flags, spacing,
                                                   last ? mode : PELU_OVERFLOW_CLIP, at, length - at, length, text);
            // The entry holds the line before the spaces and newline behind it are skipped, so the
            // entries need not add up to *consumed. Code that walks the text by them has to do the
            // same skipping.
            if (cache != nullptr) add_text_line_cache_entry(cache, lines, k);
            // Without this, a width too small for one character would repeat the same position
            // without moving on.
            if (k <= 0) break;
            at += k;
            while (at < length && text[at] == ' ') ++at;
            if (at < length && text[at] == '\n') ++at;
        }
        ++lines;
        y += line_height;
    }
    *height = lines > 0 ? y_offset + first_offset + (lines - 1) * line_height : 0;
    *consumed = at;
    if (cache != nullptr) {
        cache->height = static_cast<int16_t>(*height);
        cache->consumed = static_cast<int16_t>(*consumed);
    }
    return 0;
}

// Finds the largest size on a grid going down from size whose text fits max_width, first guessing
// from the width at full size and then halving the interval. For size 40, min_size 20, step 4,
// max_width 100 and a full width of 160, the guess is 28; if that is 112 wide and 24 is 96 wide,
// the answer is 24.
int32_t measure_text_box(PELUfontContext* fonts, int32_t* width, int32_t* advance, int32_t* size_out, int32_t max_width,
                         const char* family, int32_t size, int32_t min_size, int32_t step, uint32_t flags,
                         int32_t spacing, int32_t start, int32_t length, int32_t total, const char* text) {
    if (width == nullptr || size_out == nullptr) {
        return PELU_ERR_INVALID;
    }
    *width = 0;
    if (advance != nullptr) *advance = 0;
    *size_out = size;
    if (max_width <= 0 || length <= 0) {
        return 0;
    }
    // Without a minimum the text is not shrunk at all: the full size is returned even if it is too
    // wide.
    if (min_size <= 0) min_size = size;
    if (step <= 0) step = 4;
    const bool bad = prv_range_bad(start, length, total, text);
    auto measure = [&](int32_t at, int32_t* a) -> int32_t {
        if (bad) {
            *a = PELU_ERR_INVALID;
            return PELU_ERR_INVALID;
        }
        return get_text_width(fonts, family, static_cast<uint32_t>(at), flags, spacing, length, text + start, a);
    };
    int32_t a = 0;
    int32_t w = measure(size, &a);
    if (w <= max_width || min_size >= size) {
        *width = w;
        if (advance != nullptr) *advance = a;
        return 0;
    }
    // Candidates are size - k x step for k = 1..last, none below min size; widths
    // grow with the size. k = 0 is known to be too wide.
    const int32_t last = (size - min_size) / step;
    int32_t too_wide = 0;
    int32_t fits = last + 1;  // none known yet
    int32_t fit_w = 0, fit_a = 0;
    // Takes the width as proportional to the size. In the example above the excess is 40 - 25 =
    // 15, cut to 12 so that the guess of 28 lies on the grid and errs towards the larger size.
    const int32_t excess = size - size * max_width / (w > 0 ? w : 1);
    int32_t guess = size - (excess - excess % step);
    if (guess > size - step) guess = size - step;
    if (guess < min_size) guess = min_size;
    int32_t k = (size - guess + step - 1) / step;
    if (k > last) k = last;
    // Keeps too_wide as a step known not to fit and fits as one known to fit, or last + 1 while
    // there is none. The search ends when the two are neighbours.
    while (last >= 1 && k > too_wide && k < fits) {
        int32_t aa = 0;
        const int32_t ww = measure(size - k * step, &aa);
        if (ww <= max_width) {
            fits = k;
            fit_w = ww;
            fit_a = aa;
            if (ww == max_width) break;
        } else {
            too_wide = k;
        }
        if (fits - too_wide <= 1) break;
        // The midpoint, rounded towards the larger size.
        k = too_wide + (fits - too_wide) / 2;
        if (fits == last + 1 && k > last) k = last;
    }
    int32_t fit = size - fits * step;
    // No step fitted, so min_size itself is measured and returned even if it is too wide. It need
    // not lie on the grid: from 41 in steps of 4 the last candidate is 21, while the minimum may
    // be 20.
    if (fits > last) {
        fit = min_size;
        fit_w = measure(min_size, &fit_a);
    }
    *width = fit_w;
    if (advance != nullptr) *advance = fit_a;
    *size_out = fit;
    return 0;
}

int32_t text_init(PELUgraphics* graphics) { return graphics == nullptr ? PELU_ERR_INVALID : 0; }

int32_t text_deinit(PELUgraphics* graphics) { return graphics == nullptr ? PELU_ERR_INVALID : 0; }

// *i must be below end on entry, because the first byte is read before any check. At least one
// byte is always passed, so loops over malformed text still end.
uint32_t next_text_code_point(const char* text, int32_t end, int32_t* i) {
    const auto* b = reinterpret_cast<const uint8_t*>(text);
    uint32_t c = b[*i];
    if (c >= 0xF0)
        c -= 0xF0;
    else if (c >= 0xE0)
        c -= 0xE0;
    else if (c >= 0xC0)
        c -= 0xC0;
    ++*i;
    // Takes every continuation byte that follows instead of the number the lead announces. E2 80
    // A6 gives 2, then 2 * 64 + 0 = 0x80, then 0x80 * 64 + 0x26 = 0x2026.
    while (*i < end && (b[*i] & 0xC0) == 0x80) {
        c = c * 64 + (b[*i] - 0x80u);
        ++*i;
    }
    return c;
}
