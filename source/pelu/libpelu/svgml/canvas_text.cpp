/*
 * Draws text in the current canvas context in three ways: one line, straight or bent round a
 * circle; an area wrapped line by line; and an area drawn from a prepared glyph layout. Each entry
 * point lays the element's font settings over the context's, places itself while moving the pen,
 * and then paints the text in stretches. get_canvas_text_run finds those stretches and gets their
 * paint from get_canvas_paint. Measurements, line lengths and layouts live in caches supplied with
 * the element, so the order of measuring, storing and drawing matters.
 */
#include "source/pelu/libpelu/svgml/canvas_text.h"

#include <cmath>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_text.h"
#include "source/pelu/libpelu/svgml/canvas_draw.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/text/text_measure.h"

namespace {

// Besides marking unset attributes, this value in a measurement cache means that nothing has been
// measured yet.
constexpr int16_t kUnset16 = static_cast<int16_t>(0x8000);
constexpr char kEllipsis[] = "\xE2\x80\xA6";
// Length of the UTF-8 sequence above in bytes, not characters, as the text calls count bytes.
constexpr int32_t kEllipsisBytes = 3;
constexpr float kPi = 3.14159265358979f;
// The code letters are compared directly with the element's bytes; any other anchor value is
// treated as the start of the text.
constexpr uint8_t kAnchorMiddle = 'G';
constexpr uint8_t kAnchorEnd = 'H';
constexpr uint8_t kAlignCenter = 'J';
constexpr uint8_t kAlignAfter = 'K';
constexpr uint8_t kWritingBidi = 'R';

// Ignores bit 14, so both 0x8000 and 0xC000 count as not given. Neither can be used as a real
// size, offset or spacing.
bool prv_skip16(int16_t v) { return (static_cast<uint16_t>(v) & 0xBFFF) == 0x8000; }

bool prv_skip32(uint32_t v) { return v == PELU_CANVAS_UNSET || v == PELU_CANVAS_INHERIT; }

// The element's font settings over the context's, as the font flags of the text calls.
struct tFont {
    // Borrowed from the element or the context, and null when neither names a family; callers have
    // to check it before using the font calls.
    const char* family;
    int32_t size;
    // This and the step are 0 when neither the element nor the context sets them.
    int32_t min_size;
    int32_t step;
    uint32_t flags;
    int32_t spacing;
};

// Settles each font attribute on its own. An empty family name counts as missing, and letters that
// match no case leave the context's flag bits alone.
tFont prv_font(const PELUcanvasContext* c, const char* family, int16_t size, int16_t min_size, int16_t step,
               uint8_t weight, uint8_t decoration, uint8_t transform, int16_t spacing, uint8_t writing_mode) {
    tFont f;
    f.family = family != nullptr && family[0] != '\0' ? family : c->font_family;
    f.size = prv_skip16(size) ? c->font_size : size;
    f.min_size = prv_skip16(min_size) ? c->min_font_size : min_size;
    f.step = prv_skip16(step) ? c->font_step_size : step;
    // The context's own value may be unset too, so the marker is tested again after the fallback.
    if (prv_skip16(static_cast<int16_t>(f.min_size))) f.min_size = 0;
    if (prv_skip16(static_cast<int16_t>(f.step))) f.step = 0;
    int32_t flags = c->font_flags;
    // Weight occupies bits 0 and 1. They are cleared before being set, otherwise 'N' over a
    // context weight of 1 would give 3 instead of 2.
    if (weight == 'N')
        flags = (flags & ~3) | 2;
    else if (weight == 'M')
        flags = (flags & ~3) | 1;
    else if (weight == 'L')
        flags &= ~3;
    if (decoration == 'O')
        flags |= 1 << 3;
    else if (decoration == PELU_CANVAS_NONE8)
        flags &= ~(1 << 3);
    // The three transforms share bits 5 to 7 and exclude each other, so the whole group is cleared
    // before one bit is set.
    if (transform == 'U')
        flags = (flags & ~0xE0) | (1 << 6);
    else if (transform == 'V')
        flags = (flags & ~0xE0) | (1 << 5);
    else if (transform == 'W')
        flags = (flags & ~0xE0) | (1 << 7);
    else if (transform == PELU_CANVAS_NONE8)
        flags &= ~0xE0;
    if (writing_mode == 'Q')
        flags |= 1 << 4;
    else if (writing_mode == 'P' || writing_mode == 'R')
        flags &= ~(1 << 4);
    f.flags = static_cast<uint32_t>(flags) & 0xFF;
    // Letter spacing is the exception to the fallback: when unset it becomes 0 and is not taken
    // from the context.
    f.spacing = prv_skip16(spacing) ? 0 : spacing;
    return f;
}

// A missing cache slot reads as unset, which makes the caller measure; prv_put16 ignores a missing
// slot in the same way.
int16_t prv_get16(const uint8_t* p) { return p != nullptr ? static_cast<int16_t>(pelu_rd16(p)) : kUnset16; }

void prv_put16(uint8_t* p, int32_t v) {
    if (p != nullptr) pelu_wr16(p, static_cast<uint16_t>(v));
}

// The run style of a table entry over entry 0.
PELUcanvasStyle prv_run_style(const PELUtextRun& run, const PELUtextRun& own, uint8_t visibility) {
    // Layer and display stay unset here: the draw calls test the element's own layer themselves,
    // and the context's display applies. A value the run leaves out comes from entry 0, and a fill
    // missing in both falls through to the context in get_canvas_paint.
    PELUcanvasStyle s = canvas_style_unset();
    s.visibility = visibility;
    auto pick = [](int16_t v, int16_t base) { return prv_skip16(v) ? base : v; };
    s.brightness = canvas_factor_from_short(static_cast<uint16_t>(pick(run.brightness, own.brightness)));
    s.opacity = canvas_factor_from_short(static_cast<uint16_t>(pick(run.opacity, own.opacity)));
    s.fill_opacity = canvas_factor_from_short(static_cast<uint16_t>(pick(run.fill_opacity, own.fill_opacity)));
    s.fill = prv_skip32(run.fill) ? own.fill : run.fill;
    return s;
}

PELUfontContext* prv_fonts(PELUcanvas* canvas) { return glueGetFontContext(canvas->glue); }

// A text area's box, unset sizes taking the context's: false when it is empty or
// clipped away (pen unchanged), else the pen moves to its far corner.
bool prv_area_box(PELUcanvas* canvas, PELUcanvasContext* c, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                  int32_t* bx, int32_t* by, int32_t* bw, int32_t* bh) {
    *bx = resolve_canvas_position(x, c->width, &c->pen_x);
    *by = resolve_canvas_position(y, c->height, &c->pen_y);
    *bw = prv_skip32(width) ? c->width : resolve_canvas_length(width, c->width);
    *bh = prv_skip32(height) ? c->height : resolve_canvas_length(height, c->height);
    // Unlike the shapes' boxes, an empty or clipped area returns before these pen writes.
    if (*bw <= 0 || *bh <= 0 || resolve_canvas_rect(canvas, *bx, *by, *bw, *bh)) return false;
    c->pen_x = *bx + *bw;
    c->pen_y = *by + *bh;
    return true;
}

// Draws [from, to) of the text run by run; the x after it and the last run's paint.
int32_t prv_draw_runs(PELUcanvas* canvas, PELUgraphics* g, uint8_t visibility, const tFont& f, int32_t x, int32_t y,
                      int32_t from, int32_t to, int32_t count, const PELUtextRun* runs, const char* text,
                      int32_t length, uint32_t* colour, int32_t* brightness, bool arc, int32_t radius, int32_t start_x,
                      float start_angle) {
    int32_t cursor = 0;
    int32_t pos = from;
    while (pos < to) {
        uint32_t c = 0;
        int32_t b = 0;
        // Gives the number of bytes up to the next change of style, at most to the end. A result
        // of zero or less ends the loop, which could not advance otherwise.
        const int32_t n = get_canvas_text_run(canvas, visibility, pos, to, count, runs, &cursor, &c, &b);
        if (n <= 0) break;
        if (c != 0 || b != 0) {
            *colour = c;
            *brightness = b;
            if (!arc) {
                // The whole text goes along with the byte range, and the returned advance places
                // the next run.
                x += draw_graphics_substring(g, x, y, c, b, f.family, f.size, f.flags, f.spacing, pos, n, length, text);
            } else {
                // On an arc x is only a running distance, since start_x and y stay fixed. The
                // distance becomes degrees along the circle: 157 pixels at radius 100 are about 90
                // degrees.
                const float angle =
                    static_cast<float>(x - start_x) * 180.0f / (kPi * static_cast<float>(radius)) + start_angle;
                x += draw_graphics_text_arc(g, start_x, y, radius, static_cast<int32_t>(lroundf(angle)), c, b, f.family,
                                            f.size, f.flags, f.spacing, pos, n, length, text);
            }
        }
        pos += n;
    }
    return x;
}

}  // namespace

// Returns how many bytes from position share one style and writes that style's paint, or zeros if
// it is not painted. With length 20 and one run of 5 bytes at 5, position 0 gives 5, position 5
// gives 5 and position 10 gives 10.
int32_t get_canvas_text_run(PELUcanvas* canvas, uint8_t visibility, int32_t position, int32_t end, int32_t count,
                            const PELUtextRun* runs, int32_t* cursor, uint32_t* colour, int32_t* brightness) {
    (void)cursor;
    if (colour != nullptr) *colour = 0;
    if (brightness != nullptr) *brightness = 0;
    if (end <= position) return 0;
    // Without a run table the whole range is returned with zero paint, so the caller steps over it
    // without drawing.
    if (runs == nullptr || count <= 0) return end - position;
    int32_t until = end;
    int32_t chosen = 0;
    // Searched from the back, so where several runs cover the position the latest entry wins.
    // Entry 0 is left out, being the base style for everything no other run covers.
    for (int32_t k = count - 1; k >= 1; --k) {
        const int32_t s = runs[k].start, e = runs[k].start + runs[k].length;
        if (position >= s && position < e) {
            chosen = k;
            if (e < until) until = e;
            break;
        }
    }
    // Base-styled text lasts only until the nearest run that starts after the position.
    if (chosen == 0) {
        for (int32_t k = 1; k < count; ++k) {
            if (runs[k].start > position && runs[k].start < until) until = runs[k].start;
        }
    }
    const PELUcanvasStyle style = prv_run_style(runs[chosen], runs[0], visibility);
    uint32_t c = 0;
    int32_t b = 0;
    // A refused paint leaves the zeros in place, but the length is still returned so that the
    // caller can move on.
    if (canvas != nullptr && get_canvas_paint(canvas, &style, &c, &b)) {
        if (colour != nullptr) *colour = c;
        if (brightness != nullptr) *brightness = b;
    }
    return until - position;
}

// Goes in a fixed order: measure or read the cache, shorten to the width, move the pen or the
// running angle, store a new measurement, and only then test layer and clip and draw. Text that
// ends up unseen has thus still moved what follows it.
int32_t draw_canvas_text(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         const PELUcanvasText* t) {
    if (canvas == nullptr || t == nullptr) return PELU_ERR_INVALID;
    if (t->display == PELU_CANVAS_NONE8) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    PELUfontContext* fonts = prv_fonts(canvas);
    PELUgraphics* g = get_canvas_graphics(canvas);
    const tFont f = prv_font(c, t->font_family, t->font_size, t->min_font_size, t->font_step_size, t->font_weight,
                             t->text_decoration, t->text_transform, t->letter_spacing, t->writing_mode);
    const bool rtl = (f.flags & PELU_TEXT_FLAG_RTL) != 0;
    const bool width_set = !prv_skip32(width);
    // An unset width becomes the largest 16-bit value, which serves as no limit; a negative one
    // becomes 0.
    int32_t limit = width_set ? resolve_canvas_length(width, c->width) : 0x7FFF;
    if (limit < 0) limit = 0;
    // Without a slot of its own the font size is kept in bytes 2 and 3 of the cache, after the
    // width in bytes 0 and 1, so such a cache needs four bytes.
    uint8_t* size_slot = t->cache_size != nullptr ? t->cache_size : (t->cache != nullptr ? t->cache + 2 : nullptr);
    int32_t used = prv_get16(size_slot);
    int32_t measured = prv_get16(t->cache);
    int32_t advance = measured;
    const int32_t length = t->length;
    bool fresh = false;
    // Width and size belong together, so if either is missing both are measured again. The size
    // goes in as the wanted one and may come back changed; everything below uses the returned
    // value.
    if (used == kUnset16 || measured == kUnset16) {
        used = f.size;
        measured = 0;
        advance = 0;
        if (fonts != nullptr && f.family != nullptr && length > 0) {
            measure_text_box(fonts, &measured, &advance, &used, limit, f.family, f.size, f.min_size, f.step, f.flags,
                             f.spacing, 0, length, length, t->text);
        }
        fresh = true;
    }
    // The selection pass tests the whole box a sized text is given. That box
    // is not the text's width: the measurement kept for the frames to come
    // stays the text's own, whichever pass measured it first (a view behind
    // another is picked before it is ever painted).
    const int32_t boxed = is_canvas_selecting(canvas) && width_set && limit <= 32766 ? limit : measured;
    tFont drawn_font = f;
    drawn_font.size = used;
    int32_t shown = length;
    int32_t drawn_width = boxed;
    // Only a measured width can exceed the limit here. ellipsize_text supplies the number of bytes
    // to show and their width, which replaces the full width for placing the text.
    if (boxed > limit && fonts != nullptr && f.family != nullptr) {
        int32_t w = 0, a = 0, n = 0;
        ellipsize_text(fonts, &w, &a, &n, limit, f.family, static_cast<uint32_t>(used), f.flags, f.spacing,
                       t->text_overflow, 0, length, length, t->text);
        shown = n;
        drawn_width = w;
    }
    int32_t line = 0, ascent = 0, descent = 0;
    if (fonts != nullptr && f.family != nullptr) {
        get_font_metrics(fonts, f.family, static_cast<uint32_t>(used), f.flags, &line, &ascent, &descent);
    }
    // Makes the descent positive whichever sign the metrics use, since it is subtracted below.
    descent = descent < 0 ? -descent : descent;
    int32_t box_h = prv_skip32(height) ? line : resolve_canvas_length(height, c->height);
    if (box_h < 0) box_h = 0;
    int32_t px = resolve_canvas_position(x, c->width, &c->pen_x);
    int32_t py = 0;
    if (prv_skip32(y)) {
        py = glueGetFlag(canvas->glue, kpelu_option_text_box_metrics) ? used + (c->height - line) / 2
                                                                      : (c->height + line) / 2 - descent;
    } else {
        py = resolve_canvas_position(y, c->height, &c->pen_y);
    }
    const int32_t u = width_set ? limit : (fresh ? advance : measured);
    const uint8_t anchor = t->text_anchor;
    // Distance from the anchor to where the pen goes. With u = 40, left-to-right text gives 41
    // from the start, 20 from the middle and -40 from the end; right-to-left text gives -41, -20
    // and 40, as ~u equals -u - 1.
    int32_t step = anchor == kAnchorMiddle ? (rtl ? -u / 2 : (u + 1) / 2)
                   : anchor == kAnchorEnd  ? (rtl ? u : -u)
                                           : (rtl ? ~u : u + 1);
    const bool arc = !prv_skip32(t->radius);
    int32_t radius = 0;
    float start_angle = 0.0f;
    if (!arc) {
        c->pen_x = px + step;
        c->pen_y = py + box_h;
        // An empty text anchored at its middle or end has no step and stops here; anchored at its
        // start it has a step of 1 and goes on.
        if (step == 0) return 0;
    } else {
        const int32_t smaller = c->width < c->height ? c->width : c->height;
        radius = resolve_canvas_length(t->radius, smaller);
        // Keeps the conversions from distance to angle below from dividing by zero.
        if (radius == 0) radius = 1;
        // As with arcs, an absolute start angle restarts the running angle; a percentage is
        // resolved against a full turn of 360.
        if (!is_canvas_relative(t->start_angle)) c->angle = 0;
        start_angle = static_cast<float>(c->angle) + static_cast<float>(resolve_canvas_length(t->start_angle, 360));
        // The running angle moves as a straight pen would: by the anchored advance.
        c->angle = static_cast<int16_t>(
            c->angle + lroundf(static_cast<float>(step) * 180.0f / (kPi * static_cast<float>(radius))));
    }
    // Stored before the drawing tests, so text on another layer or outside the clip need not be
    // measured again next time.
    if (fresh) {
        prv_put16(t->cache, measured);
        prv_put16(size_slot, used);
    }
    // The pen or the running angle has already moved, so these cases only skip the drawing.
    if (box_h == 0 || length <= 0 || used == 0 || g == nullptr || f.family == nullptr) return 0;
    if (anchor == kAnchorMiddle)
        px += rtl ? drawn_width / 2 : -drawn_width / 2;
    else if (anchor == kAnchorEnd)
        px += rtl ? drawn_width : -drawn_width;
    if (!is_canvas_layer_drawn(canvas, layer)) return 0;
    // The box runs from one font size above the baseline. Arc text skips this test because its
    // glyphs lie around a centre and not in this box.
    if (!arc && resolve_canvas_rect(canvas, px, py - used, width_set ? limit : drawn_width, box_h - descent)) return 0;
    // For picking, a white rectangle over the text's box replaces the glyphs, so gaps between
    // letters count as part of the text.
    if (is_canvas_selecting(canvas)) {
        draw_graphics_rect(g, px, py - used, 0, 0, width_set ? limit : drawn_width, box_h - descent, 0xFFFFFFFFu,
                           PELU_CANVAS_ONE);
        return 0;
    }
    uint32_t colour = 0;
    int32_t brightness = 0;
    // Uses the font with the measured size and stops at the shortened length. The last painted
    // run's colour comes back for the ellipsis.
    const int32_t end_x = prv_draw_runs(canvas, g, t->visibility, drawn_font, px, py, 0, shown, t->run_count, t->runs,
                                        t->text, length, &colour, &brightness, arc, radius, px, start_angle);
    // Added only when bytes were really left out and some run was painted; it continues at the
    // position where the last run ended.
    if (t->text_overflow == PELU_OVERFLOW_ELLIPSIS && shown < length && colour != 0) {
        if (!arc) {
            draw_graphics_text(g, end_x, py, colour, brightness, drawn_font.family, used, drawn_font.flags,
                               drawn_font.spacing, kEllipsisBytes, kEllipsis);
        } else {
            const float angle =
                static_cast<float>(end_x - px) * 180.0f / (kPi * static_cast<float>(radius)) + start_angle;
            draw_graphics_text_arc(g, px, py, radius, static_cast<int32_t>(lroundf(angle)), colour, brightness,
                                   drawn_font.family, used, drawn_font.flags, drawn_font.spacing, 0, kEllipsisBytes,
                                   kEllipsisBytes, kEllipsis);
        }
    }
    return 0;
}

// Walks the text once: each pass finds how many bytes fit the width, aligns and draws them, then
// steps over the spaces or line break that ended the line. The pen has moved past the box before
// any line is laid out.
int32_t draw_canvas_textarea(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                             const PELUcanvasTextArea* t) {
    if (canvas == nullptr || t == nullptr) return PELU_ERR_INVALID;
    if (t->display == PELU_CANVAS_NONE8 || t->run_count <= 0 || t->runs == nullptr) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    PELUfontContext* fonts = prv_fonts(canvas);
    PELUgraphics* g = get_canvas_graphics(canvas);
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    if (!prv_area_box(canvas, c, x, y, width, height, &bx, &by, &bw, &bh)) return 0;
    if (g == nullptr || fonts == nullptr) return 0;
    if (is_canvas_selecting(canvas)) {
        draw_graphics_rect(g, bx, by, 0, 0, bw, bh, 0xFFFFFFFFu, PELU_CANVAS_ONE);
        return 0;
    }
    // The unset minimum size and step are placeholders: an area does not shrink its font and uses
    // f.size throughout.
    const tFont f = prv_font(c, t->font_family, t->font_size, kUnset16, kUnset16, t->font_weight, t->text_decoration,
                             t->text_transform, t->letter_spacing, t->writing_mode);
    if (f.family == nullptr) return 0;
    const bool rtl = (f.flags & PELU_TEXT_FLAG_RTL) != 0;
    int32_t line = 0, ascent = 0, descent = 0;
    get_font_metrics(fonts, f.family, static_cast<uint32_t>(f.size), f.flags, &line, &ascent, &descent);
    descent = descent < 0 ? -descent : descent;
    int32_t offset = t->baseline;
    if (prv_skip16(t->baseline) || (glueGetFlag(canvas->glue, kpelu_option_text_box_metrics) && t->baseline < f.size)) {
        offset = line - descent;
    }
    const int32_t increment = prv_skip16(t->line_increment) ? line : t->line_increment;
    // If not even the first line fits above the bottom edge, nothing is drawn.
    if (offset + descent > bh) return 0;
    const int32_t rows = prv_skip16(t->rows) || t->rows <= 0 ? 0x7FFF : t->rows;
    const int32_t length = t->length;
    const char* text = t->text;
    // Centred and bottom-aligned text needs its total height before the first line is drawn, so
    // the lines are measured ahead with the same limits.
    if (t->display_align == kAlignCenter || t->display_align == kAlignAfter) {
        int32_t total = 0, consumed = 0;
        measure_text_lines(fonts, &total, &consumed, bw, bh, f.family, static_cast<uint32_t>(f.size), f.flags,
                           f.spacing, t->text_overflow, offset, descent, increment, rows, length, text,
                           static_cast<PELUtextLineCache*>(t->layout_cache));
        const int32_t shift = t->display_align == kAlignCenter ? (bh - total) / 2 : bh - total;
        // With 60 of 100 pixels used the shift is 20 for centre and 40 for after. Text taller than
        // the box gives a negative shift, which is ignored so that it still begins at the top.
        if (shift > 0) offset += shift;
    }
    PELUtextLineCache* cache = static_cast<PELUtextLineCache*>(t->layout_cache);
    int32_t at = 0;
    int32_t drawn_lines = 0;
    int32_t ellipsis_w = 0;
    while (at < length) {
        // Line breaks met at the start of a line are blank lines: each uses up one row and one
        // increment, which is why the limits are tested again after this loop.
        while (at < length && text[at] == '\n') {
            offset += increment;
            ++at;
            ++drawn_lines;
        }
        if (at >= length || offset + descent > bh || drawn_lines >= rows) break;
        // True when no further line would fit. With height 50, increment 20 and descent 4, a
        // baseline at 16 is not last, since 16 + 20 + 4 = 40, but one at 36 is, since that makes
        // 60.
        const bool last = offset + increment + descent > bh || drawn_lines + 1 >= rows;
        const uint8_t mode = last ? t->text_overflow : PELU_OVERFLOW_CLIP;
        int32_t n = 0;
        // Cached lengths are indexed by row, blank ones included. The last line is always worked
        // out afresh because only it uses the overflow mode, which can change its length.
        if (cache != nullptr && drawn_lines < cache->line_count && cache->lines[drawn_lines] != PELU_LINE_UNSET &&
            !last) {
            n = cache->lines[drawn_lines];
        } else {
            n = get_text_line_length(fonts, bw, f.family, static_cast<uint32_t>(f.size), f.flags, f.spacing, mode, at,
                                     length - at, length, text);
        }
        // A line without bytes would keep at in place and loop for ever, so it is treated as an
        // error.
        if (n <= 0) return pelu_fail(PELU_ERR_INVALID, "draw_canvas_textarea", __LINE__);
        // Trailing spaces are left out of the width, so they do not push centred or end-aligned
        // text aside; n still counts them when moving on.
        int32_t visible = n;
        while (visible > 0 && text[at + visible - 1] == ' ') --visible;
        const bool ellipsis = mode == PELU_OVERFLOW_ELLIPSIS && at + n < length;
        // Measured at the first line that needs it and not before.
        if (ellipsis && ellipsis_w == 0) {
            ellipsis_w = get_text_width(fonts, f.family, static_cast<uint32_t>(f.size), f.flags, f.spacing,
                                        kEllipsisBytes, kEllipsis, nullptr);
        }
        int32_t line_w = 0;
        get_text_range_width(fonts, f.family, static_cast<uint32_t>(f.size), f.flags, f.spacing, at, visible, length,
                             text, &line_w);
        const int32_t full = line_w + (ellipsis ? ellipsis_w : 0);
        // Right-to-left lines are placed by their right edge. For a box at 10, 100 wide, with 60
        // of text, the end anchor gives 50, or 70 right-to-left, and the middle gives 30 or 90.
        int32_t lx = rtl ? bx + bw : bx;
        if (t->text_anchor == kAnchorEnd)
            lx = rtl ? bx + full : bx + bw - full;
        else if (t->text_anchor == kAnchorMiddle)
            lx = rtl ? bx + (bw + full) / 2 : bx + (bw - full) / 2;
        const int32_t baseline_y = by + offset;
        if (is_canvas_layer_drawn(canvas, layer)) {
            uint32_t colour = 0;
            int32_t brightness = 0;
            const int32_t end_x =
                prv_draw_runs(canvas, g, t->visibility, f, lx, baseline_y, at, at + visible, t->run_count, t->runs,
                              text, length, &colour, &brightness, false, 0, 0, 0.0f);
            if (ellipsis && colour != 0) {
                draw_graphics_text(g, end_x, baseline_y, colour, brightness, f.family, f.size, f.flags, f.spacing,
                                   kEllipsisBytes, kEllipsis);
            }
        }
        at += n;
        while (at < length && text[at] == ' ') ++at;
        // Takes just the one line break that ended this line; a second one stays and becomes a
        // blank line at the top of the loop.
        if (at < length && text[at] == '\n') ++at;
        offset += increment;
        ++drawn_lines;
        if (last) break;
    }
    return 0;
}

// Finds a layout in three steps: the one passed in, the one cached for this box size, or a newly
// built one. It then draws the layout's lines glyph by glyph. The selection pass has no rectangle
// here; the glyphs are drawn with the white paint from get_canvas_paint.
int32_t draw_canvas_bidi_textarea(PELUcanvas* canvas, int16_t layer, uint32_t x, uint32_t y, uint32_t width,
                                  uint32_t height, const PELUcanvasTextArea* t, void* layout_object) {
    if (canvas == nullptr || t == nullptr) return PELU_ERR_INVALID;
    if (t->display == PELU_CANVAS_NONE8 || t->run_count <= 0 || t->runs == nullptr) return 0;
    PELUcanvasContext* c = get_canvas_context(canvas);
    PELUfontContext* fonts = prv_fonts(canvas);
    PELUgraphics* g = get_canvas_graphics(canvas);
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    if (!prv_area_box(canvas, c, x, y, width, height, &bx, &by, &bw, &bh)) return 0;
    if (g == nullptr || fonts == nullptr) return 0;
    const tFont f = prv_font(c, t->font_family, t->font_size, kUnset16, kUnset16, t->font_weight, t->text_decoration,
                             t->text_transform, t->letter_spacing, t->writing_mode);
    if (f.family == nullptr) return 0;
    auto* layout = static_cast<PELUtextLayout*>(layout_object);
    // Holds a layout only while this call has to free it; one that was passed in or came from the
    // cache is not freed at the end.
    PELUtextLayout* own = nullptr;
    // The element's line cache keeps the layout between frames, for the box it
    // was built for; a text or style change unsets it and the next draw builds again.
    auto* cache = static_cast<PELUtextLineCache*>(t->layout_cache);
    // The key covers just the width and height, so it cannot notice a change of text or font.
    const uint32_t key = text_line_cache_key(bw, bh);
    if (layout == nullptr && cache != nullptr && cache->key == key) layout = get_text_line_cache_layout(cache);
    if (layout == nullptr) {
        PELUtextStyle style;
        memset(&style, 0, sizeof(style));
        style.flags = 0x06 | 0xC00;
        // Copies at most one byte less than the field holds; the zeroed structure supplies the
        // terminator, so longer names are cut off.
        strncpy(style.family, f.family, sizeof(style.family) - 1);
        style.size = static_cast<int16_t>(f.size);
        style.font_flags = f.flags;
        style.max_width = bw;
        style.max_height = bh;
        // The flag goes together with the value, so an unset line height leaves both untouched.
        if (!prv_skip16(t->line_increment)) {
            style.flags |= PELU_TEXT_LINE_HEIGHT;
            style.line_height = t->line_increment;
        }
        if (!prv_skip16(t->rows) && t->rows > 0) {
            style.flags |= PELU_TEXT_LIMIT_LINES;
            style.max_lines = t->rows;
        }
        style.flags |= PELU_TEXT_SPACING;
        style.letter_spacing = static_cast<int16_t>(f.spacing);
        style.overflow = t->text_overflow;
        const int32_t length = t->length;
        // One style spans the whole text. The runs' colours are not part of the layout; they are
        // looked up while drawing.
        if (create_text_layout(fonts, &own, &style, 1, &length, t->text) != 0 || own == nullptr) {
            delete_text_layout(canvas->glue, own);
            return 0;
        }
        layout = own;
        if (cache != nullptr) {
            // the cache owns it from now on
            PELUtextLayout* old = get_text_line_cache_layout(cache);
            // The cache holds a single layout, so one kept for another box size is deleted before
            // the new one takes its place.
            if (old != nullptr) delete_text_layout(canvas->glue, old);
            set_text_line_cache_layout(cache, own);
            cache->key = key;
            own = nullptr;
        }
    }
    int32_t total_w = 0, total_h = 0;
    get_text_layout_size(layout, &total_w, &total_h);
    int32_t top = by;
    if (t->display_align == kAlignCenter)
        top += (bh - total_h) / 2;
    else if (t->display_align == kAlignAfter)
        top += bh - total_h;
    for (int32_t i = 0; i < layout->line_count; ++i) {
        int32_t lw = 0, baseline = 0, ltop = 0, bottom = 0, count = 0;
        uint32_t direction = 0;
        const PELUglyph* glyphs = nullptr;
        if (get_text_line(layout, i, &lw, &baseline, &ltop, &bottom, &direction, &glyphs, &count) != 0) break;
        // Lines are taken from top to bottom, so the first one below the clip ends the loop, while
        // one above it is only skipped.
        if ((c->clip_flags & PELU_CLIP_VALID) && top + ltop >= c->clip_bottom) break;
        if (count <= 0 || ((c->clip_flags & PELU_CLIP_VALID) && top + bottom < c->clip_top)) continue;
        // Direction belongs to each line here, so one area can hold lines aligned from either
        // side.
        const bool rtl = (direction & PELU_TEXT_RTL) != 0;
        int32_t lx = rtl ? bx + bw : bx;
        if (t->text_anchor == kAnchorMiddle)
            lx = rtl ? bx + (bw + lw) / 2 : bx + (bw - lw) / 2;
        else if (t->text_anchor == kAnchorEnd)
            lx = rtl ? bx + lw : bx + bw - lw;
        if (!is_canvas_layer_drawn(canvas, layer)) continue;
        // Stretches of glyphs of one styled run, found from each glyph's source offset.
        int32_t k = 0;
        while (k < count) {
            int32_t cursor = 0;
            uint32_t colour = 0;
            int32_t brightness = 0;
            // Glyphs store the complement of their byte offset, so a stored -6 means byte 5.
            // Glyphs may stand in a different order from the text, which is why each one is looked
            // up by its source.
            const int32_t source = ~glyphs[k].byte_position;
            // Only the paint is wanted, so the range asked for is a single byte.
            const int32_t span = get_canvas_text_run(canvas, t->visibility, source, source + 1, t->run_count, t->runs,
                                                     &cursor, &colour, &brightness);
            (void)span;
            int32_t n = 1;
            // Extends the stretch while the paint stays the same, so neighbouring runs with equal
            // colour and brightness are drawn in one call.
            while (k + n < count) {
                uint32_t c2 = 0;
                int32_t b2 = 0;
                const int32_t s2 = ~glyphs[k + n].byte_position;
                get_canvas_text_run(canvas, t->visibility, s2, s2 + 1, t->run_count, t->runs, &cursor, &c2, &b2);
                if (c2 != colour || b2 != brightness) break;
                ++n;
            }
            // The line's direction overrides the one in the font settings, so a left-to-right line
            // inside a right-to-left element is drawn its own way.
            const uint32_t flags = rtl ? (f.flags | PELU_TEXT_FLAG_RTL) : (f.flags & ~PELU_TEXT_FLAG_RTL);
            if (colour != 0) {
                lx += draw_graphics_glyphs(g, lx, top + baseline, colour, brightness, f.family, f.size, flags,
                                           f.spacing, n, glyphs + k, nullptr);
            }
            k += n;
        }
    }
    // own is set here only if a layout was built and there was no cache to take it over; otherwise
    // it is null.
    delete_text_layout(canvas->glue, own);
    return 0;
}
