/*
 * Lays out UTF-8 text: create_text_layout splits it into paragraphs at separators, decodes each to
 * code points, applies the case transform, finds the visual order and has the shaper turn it into
 * glyphs. With PELU_TEXT_WRAP set, the paragraphs are then broken into lines, which are index
 * ranges into the paragraphs' glyph arrays; hyphens and ellipses are written into those arrays.
 * The size, line and hit queries work on the stored lines and the completed style, so they find
 * nothing in a layout made without wrapping. delete_text_layout releases the whole with a glue
 * context.
 */
#include "source/pelu/libpelu/text/text_layout.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "source/pelu/libpelu/text/pelubidi.h"

namespace {

constexpr int32_t kAllocKindText = 3;

// CR (0x0D) is not a separator, so in "a\r\nb" it stays in the first paragraph as an ordinary code
// point.
bool prv_is_separator(uint32_t c) { return c == 0x0A || c == 0x0B || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Shapes one code point in the layout's style into glyphs (at most 4); their
// width with the spacing between them.
int32_t prv_shape_one(PELUfontContext* fonts, uint32_t font, const PELUtextLayout* layout, uint32_t c, PELUglyph* out,
                      int32_t* count, int32_t* width) {
    *count = 0;
    *width = 0;
    PELUshaperContext* shaper = glueGetShaperContext(fonts->glue);
    // Starting from null gives the release below a defined pointer even when the shaper fails
    // early.
    PELUglyphArray array = {nullptr, 0, 0};
    uint32_t direction = 0;
    const int32_t rc =
        shaper->shape(shaper, fonts, font, &c, 1, layout->style.flags, &array, &direction, nullptr, nullptr);
    if (rc == 0) {
        // The callers pass arrays of 4, so further glyphs are dropped.
        const int32_t n = array.count < 4 ? array.count : 4;
        for (int32_t i = 0; i < n; ++i) {
            out[i] = array.glyphs[i];
            *width += array.glyphs[i].advance + array.glyphs[i].x_offset;
            // Spacing goes between glyphs only: advances 8 and 8 with spacing 2 give 18.
            if (i > 0) *width += layout->style.letter_spacing;
        }
        *count = n;
    }
    glueFreeMemory(fonts->glue, array.glyphs);
    return rc;
}

// State shared by all paragraphs of one layout: limit counts lines over the whole layout, and the
// hyphen is shaped at most once, when a soft hyphen first needs its width.
struct tWrap {
    PELUfontContext* fonts;
    uint32_t font;
    PELUtextLayout* layout;
    int32_t limit;
    bool hyphen_known;
    PELUglyph hyphen[4];
    int32_t hyphen_count;
    int32_t hyphen_width;
};

int32_t prv_hyphen_width(tWrap& w) {
    if (!w.hyphen_known) {
        prv_shape_one(w.fonts, w.font, w.layout, '-', w.hyphen, &w.hyphen_count, &w.hyphen_width);
        // Set after a failed shaping too: count and width then stay 0 and it is not tried again.
        w.hyphen_known = true;
    }
    return w.hyphen_width;
}

// The last allowed line overflows at glyph index at: cut it, with an ellipsis in mode "T".
void prv_overflow(tWrap& w, PELUtextParagraph* p, PELUtextLine& line, int32_t at) {
    PELUtextLayout* layout = w.layout;
    // In the other modes the line simply keeps the glyphs that fitted.
    if (layout->style.overflow != PELU_OVERFLOW_ELLIPSIS) {
        return;
    }
    PELUglyph ellipsis[4];
    int32_t count = 0;
    int32_t width = 0;
    // An ellipsis that cannot be shaped, or is wider than the box itself, leaves the line clipped.
    if (prv_shape_one(w.fonts, w.font, layout, PELU_ELLIPSIS, ellipsis, &count, &width) != 0 || count == 0 ||
        width > layout->style.max_width) {
        return;
    }
    const int32_t spacing = layout->style.letter_spacing;
    PELUglyph* g = p->glyphs.glyphs;
    if (at > 1) {
        // Glyphs leave from the end until the ellipsis fits and does not follow a space. With
        // spacing 0, a box of 100 and an ellipsis of 12, a line of 95 loses its last glyph of 10:
        // 85 + 12 = 97.
        while (line.last >= 0 && (line.width + width > layout->style.max_width || g[line.last].glyph == 0x20)) {
            line.width -= g[line.last].advance + g[line.last].x_offset;
            if (line.last > line.first) line.width -= spacing;
            --line.last;
        }
    }
    int32_t write = line.last + 1;
    if (line.last == 0 && g[0].glyph == 0x20) {
        write = 0;
        line.width = 0;
        line.last = -1;
    }
    // The ellipsis goes into the paragraph's own glyph array, over the glyphs that were cut, and
    // must not run past its end.
    if (write + count > p->glyphs.capacity) {
        return;
    }
    // One spacing separates the last kept glyph from the ellipsis; an ellipsis standing alone gets
    // none.
    if (line.last >= line.first) line.width += spacing;
    for (int32_t i = 0; i < count; ++i) {
        g[write + i] = ellipsis[i];
    }
    line.width += width;
    line.last = write + count - 1;
}

// Wraps one paragraph into lines; false when the layout is full.
bool prv_wrap_paragraph(tWrap& w, PELUtextParagraph* p) {
    PELUtextLayout* layout = w.layout;
    const int32_t max_width = layout->style.max_width;
    const int32_t spacing = layout->style.letter_spacing;
    const int32_t n = p->glyphs.count;
    PELUglyph* g = p->glyphs.glyphs;
    int32_t start = 0;
    // The body runs once even for an empty paragraph, which thereby gets a line of width 0 and
    // keeps its height between its neighbours.
    do {
        if (layout->line_count >= w.limit) {
            return false;
        }
        // Decided before the line is taken: with a limit of 3 and two lines present, this is the
        // last one.
        const bool last_allowed = layout->line_count + 1 == w.limit;
        PELUtextLine& line = layout->lines[layout->line_count++];
        // A last one below first marks an empty range, so the line has 0 glyphs until one fits.
        line = {p, 0, start, start - 1};
        // The pen position, including the spacing after each glyph, while line.width leaves out
        // the spacing after the last. With advances of 10 and spacing 2, two glyphs have width 22
        // and leave sum at 24.
        int32_t sum = 0;
        int32_t cand = -1;
        int32_t cand_width = 0;
        bool cand_soft = false;
        int32_t next = n;
        for (int32_t i = start; i < n; ++i) {
            const int32_t wide = sum + g[i].x_offset + g[i].advance;
            if (wide <= max_width) {
                if (g[i].glyph == 0x20) {
                    // The latest space that fits wins. Its own width is included here and taken
                    // off again if the line breaks at it.
                    cand = i;
                    cand_width = wide;
                    cand_soft = false;
                } else if (g[i].glyph == 0xAD && wide + prv_hyphen_width(w) <= max_width) {
                    // A soft hyphen is a candidate only if a visible hyphen still fits behind it,
                    // because breaking here makes it visible.
                    cand = i;
                    cand_width = wide;
                    cand_soft = true;
                }
                line.width = wide;
                line.last = i;
                sum = wide + spacing;
                continue;
            }
            // No line may follow, so nothing is carried over: prv_overflow finishes this line, and
            // false keeps the later paragraphs from being wrapped.
            if (last_allowed) {
                prv_overflow(w, p, line, i - start);
                return false;
            }
            if (cand < 0) {
                // Taking at least this glyph moves start forward; without that the loop would
                // never end.
                if (i == start) {
                    // A glyph wider than the box takes a line of its own.
                    line.width = wide;
                    line.last = i;
                    next = i + 1;
                } else {
                    // With no candidate the line breaks inside the word, before glyph i.
                    next = i;
                }
            } else if (!cand_soft) {
                line.last = cand - 1;
                // Takes off the space and the spacing before it. Three glyphs of 10, a space of 5
                // and spacing 2 give a cand_width of 41, and 41 - 2 - 5 = 34, which is 3 * 10 + 2
                // * 2.
                line.width = cand_width - spacing - g[cand].x_offset - g[cand].advance;
                // A space that began the line had no spacing before it, so the subtraction would
                // leave -spacing.
                if (line.last < line.first) line.width = 0;
                next = cand + 1;
            } else {
                // The hyphen overwrites the soft hyphen in the glyph array. A hyphen of one glyph
                // takes exactly that slot, and the next line starts right after it.
                for (int32_t k = 0; k < w.hyphen_count && cand + k < p->glyphs.capacity; ++k) {
                    g[cand + k] = w.hyphen[k];
                }
                line.last = cand + w.hyphen_count - 1;
                line.width = cand_width + w.hyphen_width;
                next = cand + w.hyphen_count;
            }
            while (next < n && (g[next].glyph == 0x20 || g[next].glyph == 0xAD)) ++next;
            break;
        }
        // Spaces and soft hyphens skipped after a break belong to no line; when they reach n, the
        // paragraph ends without a blank line.
        start = next;
    } while (start < n);
    return true;
}

}  // namespace

// A result of 0 means that no sequence starts here: NUL, a continuation byte (0x80 to 0xBF) or a
// byte from 0xF8 up.
int32_t utf8_sequence_length(uint8_t lead) {
    if (lead == 0) return 0;
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 0;
}

// Failure and the terminating NUL both give 0 with a length of 0, so callers test the length and
// not the code point.
uint32_t utf8_decode(const char* bytes, int32_t* length) {
    if (length != nullptr) *length = 0;
    if (bytes == nullptr) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    const int32_t n = utf8_sequence_length(b[0]);
    if (n == 0) return 0;
    uint32_t c = n == 1 ? b[0] : n == 2 ? (b[0] & 0x1Fu) : n == 3 ? (b[0] & 0x0Fu) : (b[0] & 0x07u);
    for (int32_t i = 1; i < n; ++i) {
        // A NUL terminator fails this test, so a sequence cut short by it is not read beyond.
        if ((b[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b[i] & 0x3Fu);
    }
    // Rejects overlong forms: C1 81 decodes to 0x41, which fits in one byte.
    if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000)) return 0;
    if (length != nullptr) *length = n;
    return c;
}

int32_t utf8_encoded_length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Decodes without validating: the lead's marker is subtracted, then each continuation byte adds
// six bits. E2 80 A6 gives 2, then 2 * 64 + 0 = 128, then 128 * 64 + 38 = 8230, which is U+2026.
// create_text_layout passes only ranges that utf8_decode has accepted.
int32_t utf8_to_utf32(const char* bytes, int32_t length, uint32_t* out, int32_t capacity, int32_t* written) {
    int32_t count = 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < length;) {
        uint32_t c = b[i];
        if (c >= 0xF0)
            c -= 0xF0;
        else if (c >= 0xE0)
            c -= 0xE0;
        else if (c >= 0xC0)
            c -= 0xC0;
        ++i;
        while (i < length && (b[i] & 0xC0) == 0x80) {
            c = c * 64 + (b[i] - 0x80u);
            ++i;
        }
        // Checked before storing, so on overflow out holds exactly capacity code points and
        // written says so.
        if (count == capacity) {
            if (written != nullptr) *written = count;
            return PELU_ERR_OVERFLOW;
        }
        out[count++] = c;
    }
    if (written != nullptr) *written = count;
    return 0;
}

// Counts the bytes that are not continuation bytes: 61 C3 A9 gives 2. For well-formed text this is
// the number of code points utf8_to_utf32 writes, which is why it can size that buffer.
int32_t utf8_count(const char* bytes, int32_t length) {
    int32_t count = 0;
    for (int32_t i = 0; i < length; ++i) {
        if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Of several case flags only one acts, in the order upper, lower, capitalize. A result of 0 means
// that the character produces nothing.
uint32_t transform_char(PELUfontContext* fonts, uint32_t case_flags, int32_t is_last, uint32_t previous, uint32_t c) {
    (void)fonts;
    const auto wc = static_cast<wint_t>(c);
    if (case_flags & PELU_TEXT_UPPER) {
        if (iswlower(wc)) c = static_cast<uint32_t>(towupper(wc));
    } else if (case_flags & PELU_TEXT_LOWER) {
        if (iswupper(wc)) c = static_cast<uint32_t>(towlower(wc));
    } else if (case_flags & PELU_TEXT_CAPITALIZE) {
        // A letter starts a word when the character before it is no letter; a previous of 0 stands
        // for the start of the paragraph.
        if (iswlower(wc) && (previous == 0 || !iswalpha(static_cast<wint_t>(previous)))) {
            c = static_cast<uint32_t>(towupper(wc));
        }
    }
    // Only a soft hyphen at the very end shows. create_text_layout does not send soft hyphens
    // through here, as its wrapping still needs them.
    if (c == 0xAD) {
        return is_last ? '-' : 0;
    }
    if (c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || c == 0x2066 || c == 0x2067 || c == 0x2069) {
        return 0;
    }
    return c;
}

// Returns 0 with a null layout when there is nothing to lay out, no shaper or no font. On a
// failure after the allocation, *layout_out already holds the partial layout, which the caller has
// to release with delete_text_layout.
int32_t create_text_layout(PELUfontContext* fonts, PELUtextLayout** layout_out, const PELUtextStyle* style,
                           int32_t shape, const int32_t* length, const char* text) {
    if (layout_out == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "create_text_layout", __LINE__);
    }
    *layout_out = nullptr;
    // Tested before the other pointers, so an empty text succeeds even with a null style.
    if (shape == 0 || length == nullptr || *length <= 0) {
        return 0;
    }
    if (fonts == nullptr || style == nullptr || text == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "create_text_layout", __LINE__);
    }
    PELUglueContext* glue = fonts->glue;
    PELUshaperContext* shaper = glueGetShaperContext(glue);
    if (shaper == nullptr || shaper->shape == nullptr) {
        return 0;
    }
    // The name may fill its field without a terminator; the extra byte supplies one.
    char family[sizeof(style->family) + 1];
    memcpy(family, style->family, sizeof(style->family));
    family[sizeof(style->family)] = '\0';
    // The low two bits of font_flags choose the font; the whole field serves again below as the
    // case flags.
    const uint32_t font = get_font(fonts, family, static_cast<uint32_t>(style->size), style->font_flags & 0x03);
    if (font == 0) {
        return 0;
    }
    // Zeroed memory means null pointers and counts of 0, so delete_text_layout can take the layout
    // at any later stage.
    auto* layout = static_cast<PELUtextLayout*>(glueCallocMemory(glue, kAllocKindText, 1, sizeof(PELUtextLayout)));
    if (layout == nullptr) {
        return pelu_fail(PELU_ERR_NO_MEMORY, "create_text_layout", __LINE__);
    }
    *layout_out = layout;
    layout->style = *style;
    int32_t line_height = 0, ascender = 0, descender = 0;
    get_font_line_metrics(fonts, font, &line_height, &ascender, &descender);
    PELUtextStyle& s = layout->style;
    // Here and below, values whose flag is not set come from the font: a line height of 24 and a
    // descender of -5 give descent 5 and baseline 24 - 5 = 19.
    s.descent = static_cast<int16_t>(std::abs(descender));
    if (!(s.flags & PELU_TEXT_SPACING)) s.letter_spacing = 0;
    if (!(s.flags & PELU_TEXT_LINE_HEIGHT)) s.line_height = static_cast<int16_t>(line_height);
    if (!(s.flags & PELU_TEXT_BASELINE)) s.baseline = static_cast<int16_t>(line_height - s.descent);

    // Paragraphs.
    const int32_t total = *length;
    // One pass counts the separators and a second records the ranges. Both stop at the same
    // malformed or cut-off sequence, so p stays below count; text from there on is left out.
    int32_t separators = 0;
    for (int32_t i = 0; i < total;) {
        int32_t n = 0;
        const uint32_t c = utf8_decode(text + i, &n);
        if (n == 0 || i + n > total) break;
        if (prv_is_separator(c)) ++separators;
        i += n;
    }
    // A trailing separator adds an empty paragraph: "a\n" makes two.
    const int32_t count = separators + 1;
    layout->paragraphs =
        static_cast<PELUtextParagraph*>(glueCallocMemory(glue, kAllocKindText, count, sizeof(PELUtextParagraph)));
    if (layout->paragraphs == nullptr) {
        return pelu_fail(PELU_ERR_NO_MEMORY, "split_text_paragraphs", __LINE__);
    }
    layout->paragraph_count = count;
    int32_t p = 0;
    int32_t begin = 0;
    int32_t end_of_text = 0;
    for (int32_t i = 0; i < total;) {
        int32_t n = 0;
        const uint32_t c = utf8_decode(text + i, &n);
        if (n == 0 || i + n > total) break;
        if (prv_is_separator(c)) {
            // Points into the caller's text instead of a copy, so it is usable only while that
            // text lives. "ab\ncd" gives offsets 0 and 3, each with length 2.
            layout->paragraphs[p].start = text + begin;
            layout->paragraphs[p].length = i - begin;
            ++p;
            begin = i + n;
        }
        i += n;
        end_of_text = i;
    }
    if (begin < end_of_text) {
        layout->paragraphs[p].start = text + begin;
        layout->paragraphs[p].length = end_of_text - begin;
    }
    int32_t longest = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t cps = utf8_count(layout->paragraphs[i].start, layout->paragraphs[i].length);
        if (cps > longest) longest = cps;
    }
    // One set of work buffers, sized for the longest paragraph, serves them all; the extra element
    // takes the 0 that ends utf32.
    auto* utf32 = static_cast<uint32_t*>(glueAllocMemory(glue, kAllocKindText, sizeof(uint32_t) * (longest + 1)));
    auto* positions = static_cast<int16_t*>(glueAllocMemory(glue, kAllocKindText, sizeof(int16_t) * (longest + 1)));
    auto* order = static_cast<int32_t*>(glueAllocMemory(glue, kAllocKindText, sizeof(int32_t) * (longest + 1)));
    int32_t rc = 0;
    if (utf32 == nullptr || positions == nullptr || order == nullptr) {
        rc = pelu_fail(PELU_ERR_NO_MEMORY, "create_text_layout", __LINE__);
    }
    int32_t before = 0;  // bytes of the earlier paragraphs
    for (int32_t i = 0; i < count && rc == 0; ++i) {
        PELUtextParagraph& para = layout->paragraphs[i];
        // An empty paragraph has no glyphs to shape but still gets its line when wrapping.
        if (para.length == 0) continue;
        int32_t n = 0;
        utf8_to_utf32(para.start, para.length, utf32, longest, &n);
        utf32[n] = 0;
        int32_t offset = before;
        uint32_t previous = 0;
        for (int32_t k = 0; k < n; ++k) {
            // The soft hyphen stays for the wrapping, and what transforms to
            // nothing (direction controls) stays for the bidirectional pass:
            // both have no width.
            const uint32_t original = utf32[k];
            uint32_t t =
                original == 0xAD ? original : transform_char(fonts, s.font_flags, k == n - 1, previous, original);
            if (t == 0) t = original;
            utf32[k] = t;
            previous = t;
            positions[k] = static_cast<int16_t>(~offset);
            offset += utf8_encoded_length(t);
        }
        before += para.length;
        int32_t direction = PELU_BIDI_AUTO;
        int32_t ltr = 0;
        // The direction goes in as PELU_BIDI_AUTO and comes back as the one found for this
        // paragraph.
        rc = pelubidi(glue, utf32, order, n, &direction, &ltr);
        if (rc != 0) break;
        para.direction = direction == 1 ? PELU_TEXT_RTL : 0;
        const PELUtextOrder visual = {order, ltr ? 0 : n};
        rc = shaper->shape(shaper, fonts, font, utf32, n, s.flags, &para.glyphs, &para.direction, &visual, positions);
    }
    glueFreeMemory(glue, utf32);
    glueFreeMemory(glue, positions);
    glueFreeMemory(glue, order);
    // Without wrapping the layout has glyphs but no lines, so get_text_layout_size reports 0 by 0.
    if (rc != 0 || !(s.flags & PELU_TEXT_WRAP)) {
        return rc;
    }
    int32_t limit = PELU_TEXT_MAX_LINES;
    if (s.flags & PELU_TEXT_LIMIT_HEIGHT) {
        if (s.max_height < s.baseline + s.descent) {
            limit = 0;
        } else if (s.line_height > 0) {
            // Inverts the height formula of get_text_layout_size. A max_height of 90 with baseline
            // 19, descent 5 and line height 24 gives 66 / 24 + 1 = 3 lines, 72 high; a fourth
            // would need 96.
            const int32_t fit = (s.max_height - s.baseline - s.descent) / s.line_height + 1;
            if (fit < limit) limit = fit;
        }
    }
    // This can only lower the limit; a negative max_lines allows no line.
    if ((s.flags & PELU_TEXT_LIMIT_LINES) && s.max_lines < limit) {
        limit = s.max_lines < 0 ? 0 : s.max_lines;
    }
    tWrap wrap = {fonts, font, layout, limit, false, {}, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        // Once the layout is full, the remaining paragraphs get no lines, and the call still
        // succeeds.
        if (!prv_wrap_paragraph(wrap, &layout->paragraphs[i])) break;
    }
    return 0;
}

// Glyph arrays go before the paragraphs that point to them, and those before the layout. Null and
// partial layouts are accepted.
int32_t delete_text_layout(PELUglueContext* glue, PELUtextLayout* layout) {
    if (layout == nullptr) {
        return 0;
    }
    if (layout->paragraphs != nullptr) {
        for (int32_t i = 0; i < layout->paragraph_count; ++i) {
            glueFreeMemory(glue, layout->paragraphs[i].glyphs.glyphs);
        }
        glueFreeMemory(glue, layout->paragraphs);
    }
    glueFreeMemory(glue, layout);
    return 0;
}

int32_t get_text_layout_size(const PELUtextLayout* layout, int32_t* width, int32_t* height) {
    if (width == nullptr || height == nullptr) {
        return pelu_fail(PELU_ERR_INVALID, "get_text_layout_size", __LINE__);
    }
    *width = 0;
    *height = 0;
    if (layout == nullptr || layout->line_count == 0) {
        return 0;
    }
    for (int32_t i = 0; i < layout->line_count; ++i) {
        if (layout->lines[i].width > *width) *width = layout->lines[i].width;
    }
    // The first line takes baseline plus descent and each further one a line height: three lines
    // give 19 + 5 + 2 * 24 = 72.
    const PELUtextStyle& s = layout->style;
    *height = s.baseline + s.descent + (layout->line_count - 1) * s.line_height;
    return 0;
}

int32_t get_text_layout_counts(const PELUtextLayout* layout, int32_t* paragraphs, int32_t* lines) {
    if (paragraphs != nullptr) *paragraphs = layout != nullptr ? layout->paragraph_count : 0;
    if (lines != nullptr) *lines = layout != nullptr ? layout->line_count : 0;
    return 0;
}

// The glyphs returned lie in the layout's own array, so the caller must not free them or use them
// after delete_text_layout. An empty line gives a count of 0.
int32_t get_text_line(const PELUtextLayout* layout, int32_t index, int32_t* width, int32_t* baseline_y, int32_t* top_y,
                      int32_t* bottom_y, uint32_t* paragraph_flags, const PELUglyph** glyphs, int32_t* glyph_count) {
    if (layout == nullptr || width == nullptr || baseline_y == nullptr || top_y == nullptr || bottom_y == nullptr ||
        paragraph_flags == nullptr || glyphs == nullptr || glyph_count == nullptr) {
        return PELU_ERR_INVALID;
    }
    if (index < 0 || index >= layout->line_count) {
        return pelu_fail(PELU_ERR_INVALID, "get_text_line", __LINE__);
    }
    const PELUtextLine& line = layout->lines[index];
    *width = line.width;
    *top_y = index * layout->style.line_height;
    *baseline_y = *top_y + layout->style.baseline;
    *bottom_y = *baseline_y + layout->style.descent;
    *paragraph_flags = line.paragraph->direction;
    *glyphs = line.paragraph->glyphs.glyphs != nullptr ? line.paragraph->glyphs.glyphs + line.first : nullptr;
    *glyph_count = line.last - line.first + 1;
    return 0;
}

int32_t get_text_layout_hit(const PELUtextLayout* layout, int32_t x, int32_t y, int32_t* count) {
    if (layout == nullptr || count == nullptr) {
        return PELU_ERR_INVALID;
    }
    *count = 0;
    const int32_t lh = layout->style.line_height;
    // The last line stands when y lies in no row, above the text as well as below it.
    int32_t reached = layout->line_count - 1;
    for (int32_t n = 0; n < layout->line_count; ++n) {
        if (lh > 0 && n * lh <= y && y < (n + 1) * lh) {
            reached = n;
            break;
        }
    }
    for (int32_t n = 0; n < reached; ++n) {
        const PELUtextLine& line = layout->lines[n];
        int32_t run = 0;
        for (int32_t i = line.first; i <= line.last; ++i) {
            const PELUglyph& g = line.paragraph->glyphs.glyphs[i];
            run += g.advance + g.x_offset;
            if (run > x) break;
            ++*count;
        }
    }
    return 0;
}
