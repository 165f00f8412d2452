// Layout geometry: container sizes, element boxes, the layout walk, content
// bounds, flexible containers and stale surfaces.
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_path.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"
#include "source/pelu/libpelu/text/text_measure.h"

namespace {

// In a length, 0x80000000 means no value is stored. The same pattern serves as the missing offset,
// for example as the parent of a top-level element.
constexpr uint32_t k_undef = 0x80000000u;
constexpr uint32_t k_special_bits = 0xC0000000u;  // undefined and inherit
constexpr uint32_t k_relative = PELU_LENGTH_RELATIVE;
constexpr uint32_t k_percent_100 = PELU_LENGTH_PERCENT_100;
// Glue option: text boxes are measured the way the newer runtimes expect.
constexpr uint32_t k_flag_text_box_metrics = 12;

// Kind indices.
enum : uint32_t {
    // These equal bits 0-5 of the kind value, so they compare against a masked kind word and not
    // against the full value. PELU_KIND_SVG, 0x27419, masked with 0x3F gives 0x19, which is 25.
    k_a = 1,
    k_arc = 5,
    k_canvas = 7,
    k_circle = 8,
    k_g = 12,
    k_gradient_arc = 13,
    k_gradient_rect = 14,
    k_image = 15,
    k_line = 17,
    k_link = 18,
    k_mask = 19,
    k_path = 20,
    k_rect = 21,
    k_section = 22,
    k_style = 24,
    k_svg = 25,
    k_symbol = 26,
    k_text = 27,
    k_text_arc = 28,
    k_text_area = 29,
    k_use = 31,
    k_mask_instance = 44,
};

// Byte offsets into a record. A display byte belongs to the presentation group, so the kind word
// is tested for PELU_KIND_PRESENTATION before r[k_display] is read.
constexpr uint32_t k_display = 29;
constexpr uint8_t k_display_none = 0xE0;
constexpr uint8_t k_display_inline = 2;
// The two offsets of 96 do not clash: one is read from text_area records and the other from
// text_arc records.
constexpr uint32_t k_text_anchor = 68, k_writing_mode = 66, k_text_rows = 96, k_text_arc_r = 96;
constexpr int8_t k_anchor_middle = 71, k_anchor_end = 72;
constexpr uint32_t k_path_stroke = 48, k_path_data = 57;
constexpr uint32_t k_group_transform = 60;
// Limits the nested `g` elements one walk can have open at once; prv_walk_group leaves out the
// transform of a deeper one.
constexpr uint32_t k_max_group_matrices = 5;

uint32_t prv_index(const uint8_t* r) { return pelu_rec_kind(r) & PELU_KIND_INDEX_MASK; }

// These kinds share one layout: x at 64, y at 68, width at 72, height at 76.
// set_flexible_element_size writes 72 and 76 on the strength of this test, so a kind added here
// must have the same layout.
bool prv_canvas_like(uint32_t i) {
    return i == k_canvas || i == k_mask || i == k_svg || i == k_symbol || i == k_use || i == k_mask_instance;
}
// Kinds that open a coordinate system of their own in the layout walk.
bool prv_container(uint32_t i) {
    return i == k_canvas || i == k_svg || i == k_use || i == k_section || i == k_image || i == k_mask_instance;
}

// Offsets of x, y, width and height by kind; false for kinds without them.
bool prv_box_fields(uint32_t i, uint32_t* x) {
    // Gives the offset of x alone. The caller finds y at +4, width at +8 and height at +12. `rect`
    // is left out because its width does not follow its y, and prv_box handles it separately.
    switch (i) {
        case k_canvas:
        case k_mask:
        case k_svg:
        case k_symbol:
        case k_use:
        case k_mask_instance: *x = 64; return true;
        case k_section: *x = 20; return true;
        case k_gradient_arc:
        case k_gradient_rect: *x = 88; return true;
        case k_arc:
        case k_image: *x = 48; return true;
        case k_text:
        case k_text_arc:
        case k_text_area: *x = 72; return true;
        default: return false;
    }
}

// The low 16 bits are signed pixels: 0xFFF6 is -10. Undefined reads as 0 here, so a caller that
// must tell it from zero has to test for it first.
int32_t prv_px(uint32_t l) { return static_cast<int16_t>(l & 0xFFFF); }
// Bits 16-27 are a signed percentage. The left shift drops the four mark bits and the arithmetic
// right shift extends the sign: 0x00320000 gives 50 and 0x0FFF0000 gives -1.
int32_t prv_pct(uint32_t l) { return static_cast<int32_t>(l << 4) >> 20; }
// Keeps 16 bits of the pixel count and sets no percentage or mark, so the result is an absolute
// length. Values outside -32768 to 32767 wrap.
uint32_t prv_pixels(int32_t px) { return static_cast<uint16_t>(px); }

// A + B of two lengths: pixels modulo 2^16, percentages in 12 bits, bit 28 of
// A and the relative mark of either.
uint32_t prv_add(uint32_t a, uint32_t b) {
    // Both parts are masked so that a carry out of the pixels cannot reach the percentage: 5 plus
    // -10 is 0x0005 + 0xFFF6 = 0xFFFB, or -5. An undefined operand would count as 0 and lose its
    // mark, so callers replace undefined values first.
    uint32_t px = (a + b) & 0xFFFF;
    uint32_t pct = ((a >> 16) + (b >> 16)) & 0xFFF;
    return px | pct << 16 | (a & (1u << 28)) | ((a | b) & k_relative);
}
// Negates pixels and percentage separately and drops the marks. In prv_add(x, prv_negate(w)) the
// relative mark therefore comes from x alone.
uint32_t prv_negate(uint32_t l) { return prv_pixels(-prv_px(l)) | (static_cast<uint32_t>(-prv_pct(l)) & 0xFFF) << 16; }

float prv_resolve(uint32_t l, int32_t reference) {
    // An undefined reference counts as 0, which leaves the pixel part. With a reference of 200, a
    // length of 50% plus 10 pixels gives 110.
    float s = reference == PELU_SIZE_UNDEFINED ? 0.0f : static_cast<float>(reference);
    return s * static_cast<float>(prv_pct(l)) / 100.0f + static_cast<float>(prv_px(l));
}
float prv_edge(uint32_t l, int32_t reference, float base) {
    float v = prv_resolve(l, reference);
    // A relative length counts from the base position, which is where the previous sibling ended.
    // The special bits are checked because an undefined or inherited value must not pick up the
    // base.
    if ((l & k_relative) && !(l & k_special_bits)) v += base;
    return v;
}
// Integer arithmetic that truncates toward zero: 50% of 333 is 166. Unlike prv_resolve it does not
// turn PELU_SIZE_UNDEFINED into 0, so the caller must pass a real reference.
int32_t prv_resolve_int(uint32_t l, int32_t reference) { return reference * prv_pct(l) / 100 + prv_px(l); }

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t prv_round(float v) { return static_cast<int32_t>(std::lround(v)); }

int32_t prv_fail(int32_t line, const char* name) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

const uint8_t* prv_record(PELUview* view, PELUelementOffset offset) {
    // Null means the offset is outside the view or the record sizes are impossible. The walks rely
    // on own being above zero and subtree being at least own: they step by these sizes, and a zero
    // would keep them on the same record forever.
    if (view == nullptr || view->cursor == nullptr || offset < view->start || offset >= view->end) return nullptr;
    const uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr || pelu_rec_own(r) == 0 || pelu_rec_subtree(r) < pelu_rec_own(r)) return nullptr;
    return r;
}

// The display value an element shows with: its own, else that of its nearest
// ancestor with the presentation group and a value, else inline.
uint8_t prv_effective_display(PELUview* view, PELUelementOffset offset) {
    // Two things bound the climb: the step count, and the rule that a parent lies at a lower
    // offset than its child. A chain that breaks either one, or reaches a bad record, ends with
    // the inline default.
    for (uint32_t guard = 0; offset != k_undef && guard < 4096; guard++) {
        const uint8_t* r = prv_record(view, offset);
        if (r == nullptr) break;
        if (pelu_rec_kind(r) & PELU_KIND_PRESENTATION) {
            uint8_t d = r[k_display];
            // The mask folds 0x80 and 0xC0, the undefined and inherit values, into one test.
            // Either one sends the search on to the parent.
            if ((d & 0xBF) != 0x80) return d;
        }
        if (pelu_rec_parent(r) != k_undef && pelu_rec_parent(r) >= offset) break;  // parents come first
        offset = pelu_rec_parent(r);
    }
    return k_display_inline;
}
bool prv_flexible_width(uint8_t d) { return d == PELU_DISPLAY_FLEXIBLE || d == PELU_DISPLAY_FLEXIBLE_WIDTH; }
bool prv_flexible_height(uint8_t d) { return d == PELU_DISPLAY_FLEXIBLE || d == PELU_DISPLAY_FLEXIBLE_HEIGHT; }

// Font line metrics of a text element as it inherits its font.
void prv_font_metrics(PELUview* view, PELUelementOffset offset, int32_t* line_height, int32_t* ascender,
                      int32_t* descender, int32_t* size) {
    *line_height = *ascender = *descender = 0;
    *size = get_svgml_font_size(view, offset);
    get_font_metrics(glueGetFontContext(view->glue), get_svgml_font_family(view, offset), static_cast<uint32_t>(*size),
                     get_svgml_text_style_flags(view, offset), line_height, ascender, descender);
}

// Sizes that replace a flexible container's width or height fields while its
// content is measured (PELUundefined: the field as stored).
struct tPrvOverride {
    // Kept apart from the record so that a read-only view, whose fields cannot be written, still
    // gets a box of the measured size.
    uint32_t width = k_undef;
    uint32_t height = k_undef;
};

// Writes left, top, right and bottom to out, in the coordinates of the current level. Positions
// and sizes stay packed lengths until the last step, so pixels, percentages and the relative mark
// combine before they are resolved. (bx, by) is the base for relative lengths, and rw and rh are
// the references for percentages, either of which may be PELU_SIZE_UNDEFINED. The result is 0 for
// every kind; one without a box gets an empty box at the base.
int32_t prv_box(PELUview* view, PELUelementOffset offset, const uint8_t* r, float bx, float by, int32_t rw, int32_t rh,
                const tPrvOverride& over, float* out) {
    uint32_t i = prv_index(r);
    // This option changes three things below: how a text without y is centred, whether measured
    // text sizes replace stored ones, and whether y is moved up by the ascender.
    bool flag12 = glueGetFlag(view->glue, k_flag_text_box_metrics) != 0;
    uint32_t x = 0, y = 0, w = 0, h = 0;
    uint32_t x2 = 0, y2 = 0;
    bool sized = true;  // x2 and y2 are x + width and y + height
    uint32_t at = 0;
    if (prv_box_fields(i, &at) || i == k_rect) {
        // `rect` keeps x and y at 48 and 52 but width and height at 64 and 68, so the usual
        // distance of 8 from x to width does not hold.
        uint32_t wat = i == k_rect ? 64 : at + 8;
        if (i == k_rect) at = 48;
        x = pelu_rd32(r + at);
        y = pelu_rd32(r + at + 4);
        w = over.width != k_undef ? over.width : pelu_rd32(r + wat);
        h = over.height != k_undef ? over.height : pelu_rd32(r + wat + 4);
    } else if (i == k_circle) {
        uint32_t cx = pelu_rd32(r + 48), cy = pelu_rd32(r + 52), rad = pelu_rd32(r + 56);
        if (cx == k_undef) cx = 0;
        if (cy == k_undef) cy = 0;
        if (rad == k_undef) rad = 0;
        // The edges are built as lengths, so a centre in percent works: cx of 50% and r of 10
        // pixels give 50% - 10 and 50% + 10. With cx 50 and r 20 the box runs from 30 to 70.
        x = prv_add(cx, prv_negate(rad));
        y = prv_add(cy, prv_negate(rad));
        x2 = prv_add(cx, rad);
        y2 = prv_add(cy, rad);
        sized = false;
    } else if (i == k_line) {
        x = pelu_rd32(r + 48);
        y = pelu_rd32(r + 52);
        x2 = pelu_rd32(r + 56);
        y2 = pelu_rd32(r + 60);
        for (uint32_t* v : {&x, &y, &x2, &y2}) {
            if (*v == k_undef) *v = 0;
        }
        sized = false;
    } else if (i == k_path) {
        uint32_t stroke = pelu_rd32(r + k_path_stroke);
        // A missing stroke width counts as 1 and a negative one as 0. A percentage is taken of the
        // reference width.
        int32_t sw = stroke == k_undef ? 1 : prv_round(prv_resolve(stroke, rw));
        if (sw < 0) sw = 0;
        int32_t l = 0, t = 0, rr = 0, b = 0;
        // the outline is measured only when it lies wholly inside the record
        uint32_t bytes = k_path_data + 2 <= pelu_rec_own(r) ? pelu_rd16(r + k_path_data) : 0xFFFF;
        // The 16-bit count at 57 is followed by that many bytes of data, so a count of 100 needs a
        // record of at least 57 + 2 + 100 = 159 bytes. A record too short for the count itself
        // yields 0xFFFF above, whose top bit fails this same test. On failure the box stays all
        // zero.
        if (!(bytes & 0x8000) && k_path_data + 2 + bytes <= pelu_rec_own(r)) {
            get_graphics_path_bounds(view->glue, r + k_path_data, sw, &l, &t, &rr, &b);
        }
        // A path box comes from the outline's own coordinates, so the base position is not added.
        out[0] = static_cast<float>(l);
        out[1] = static_cast<float>(t);
        out[2] = static_cast<float>(rr);
        out[3] = static_cast<float>(b);
        return 0;
    } else {
        // An empty box at the base position means that a walk stepping over this element leaves
        // its base unchanged.
        out[0] = out[2] = bx;
        out[1] = out[3] = by;
        return 0;
    }

    if (sized) {
        // Rule 1: undefined positions.
        if (x == k_undef) x = 0;
        if (y == k_undef) {
            y = 0;
            if (rh != PELU_SIZE_UNDEFINED && i == k_text) {
                int32_t lh, asc, desc, size;
                prv_font_metrics(view, offset, &lh, &asc, &desc, &size);
                // Centres the line in the reference height. With rh 100, a line height of 20 and a
                // descender value of 4, y is 4 + 60 = 64. With the option set and a font size of
                // 16 it is 16 + 40 = 56.
                y = prv_pixels(flag12 ? size + (rh - lh) / 2 : desc + (lh + rh) / 2);
            } else if (rh != PELU_SIZE_UNDEFINED && i == k_text_arc) {
                y = prv_pixels(rh / 2);
            }
        }
        // Rule 2: undefined sizes, measured texts.
        bool fills = prv_canvas_like(i) || i == k_image || i == k_section;
        bool measured = false;
        // Without the option, stored sizes win and measuring fills in the undefined ones. With it,
        // the measured width and height replace whatever the record holds.
        if (i == k_text && (flag12 || w == k_undef || h == k_undef)) {
            int32_t mw = 0, mh = 0;
            calculate_text_metrics(view, offset, &mw, &mh, nullptr, nullptr, nullptr);
            if (flag12 || w == k_undef) {
                w = prv_pixels(mw);
                // Remembers that the width came from measuring, because the anchor shift further
                // down applies to such a text and not to one with a stored width.
                measured = true;
            }
            if (flag12 || h == k_undef) h = prv_pixels(mh);
        } else if (i == k_text_area && (w == k_undef || h == k_undef)) {
            int32_t mw = 0, mh = 0, count = 0;
            // A known height limits the measurement; k_undef stands for no limit. A percentage
            // height without a reference contributes its pixel part alone.
            uint32_t limit = h != k_undef ? static_cast<uint32_t>(prv_round(prv_resolve(h, rh))) : k_undef;
            calculate_textarea_metrics(view, offset, &mw, &mh, &count, limit, pelu_rd16(r + k_text_rows));
            if (w == k_undef) w = prv_pixels(mw);
            if (h == k_undef) h = prv_pixels(mh);
        }
        // Containers, images and sections without a size fill their reference, while other kinds
        // collapse to zero.
        if (w == k_undef) w = fills ? k_percent_100 : 0;
        if (h == k_undef) h = fills ? k_percent_100 : 0;
        // Rule 3: percentages without a reference become the base position.
        if (rw == PELU_SIZE_UNDEFINED) {
            // With no width known, an x of 50% becomes a zero length with the relative mark, which
            // prv_edge later places at bx. A width treated this way passes its mark on to x2
            // through prv_add.
            if (prv_pct(x) != 0) x = k_relative;
            if (prv_pct(w) != 0) w = k_relative;
        }
        if (rh == PELU_SIZE_UNDEFINED) {
            if (prv_pct(y) != 0) y = k_relative;
            if (prv_pct(h) != 0) h = k_relative;
        }
        // The test is on the resolved value, since a length can mix signs: 50% minus 60 pixels at
        // a reference of 100 is -10, and the width becomes 0.
        if (prv_resolve(w, rw) < 0.0f) w = 0;
        if (prv_resolve(h, rh) < 0.0f) h = 0;

        uint32_t x1 = x, y1 = y;
        if (i == k_text_arc) {
            // The arc's radius and text height set the box around (x, y).
            int32_t smaller = rw == PELU_SIZE_UNDEFINED ? 0 : rw;
            int32_t rh0 = rh == PELU_SIZE_UNDEFINED ? 0 : rh;
            if (rh0 < smaller) smaller = rh0;
            uint32_t rl = pelu_rd32(r + k_text_arc_r);
            int32_t rad = rl == k_undef ? 0 : prv_resolve_int(rl, smaller);
            int32_t t = 0;
            calculate_text_height(view, offset, nullptr, 0x8000, 0x8000,
                                  rh == PELU_SIZE_UNDEFINED ? k_undef : static_cast<uint32_t>(rh), &t);
            // The sign of the radius picks the side of y. With x 100, y 200 and radius -50 the box
            // is 50 to 150 by 100 to 200, ending at y. With radius 50 and text height 10 it is 40
            // to 160 by 190 to 310, starting just above y and leaving room for the text around the
            // circle.
            if (rad < 0) {
                x1 = prv_add(x, prv_pixels(rad));
                y1 = prv_add(y, prv_pixels(2 * rad));
                x2 = prv_add(x, prv_pixels(-rad));
                y2 = y;
            } else {
                x1 = prv_add(x, prv_pixels(-rad - t));
                y1 = prv_add(y, prv_pixels(-t));
                x2 = prv_add(x, prv_pixels(rad + t));
                y2 = prv_add(y, prv_pixels(2 * rad + t));
            }
        } else {
            if (i == k_text && measured) {
                int8_t anchor = static_cast<int8_t>(r[k_text_anchor]);
                bool mode_bit4 =
                    (r[k_writing_mode] & 0x10) != 0 && r[k_writing_mode] != 0x80 && r[k_writing_mode] != 0xC0;
                int32_t wpx = prv_px(w);
                // Without bit 4 in the writing mode the text runs rightward, so the anchor moves
                // the left edge back. For x 100 and a measured width of 40, middle gives 80 to
                // 120, end gives 60 to 100, and other anchors leave 100 to 140.
                if (!mode_bit4) {
                    if (anchor == k_anchor_middle)
                        x1 = prv_add(x, prv_pixels(-(wpx / 2)));
                    else if (anchor == k_anchor_end)
                        x1 = prv_add(x, prv_negate(w));
                } else if (anchor == k_anchor_middle) {
                    int32_t ref = rw == PELU_SIZE_UNDEFINED ? 0 : rw;
                    x1 = prv_add(x, prv_pixels((prv_pct(w) * (ref + 1) / 100 + wpx) / 2));
                } else if (anchor == k_anchor_end) {
                    x1 = prv_add(x, w);
                } else {
                    x1 = prv_add(x, prv_pixels(-wpx - 1));
                }
            }
            // Without a height to centre in, a text's y is its baseline.
            if (i == k_text && (rh == PELU_SIZE_UNDEFINED || rh == 0) && !flag12) {
                int32_t lh, asc, desc, size;
                prv_font_metrics(view, offset, &lh, &asc, &desc, &size);
                // Moves the top edge up from the baseline by the ascender: y 100 with an ascender
                // of 12 and a height of 16 gives a box from 88 to 104.
                y1 = prv_add(y, prv_pixels(-asc));
            }
            // Percentages add up before they are resolved: x of 25% and a width of 50% make x2
            // 75%, which is 150 at a reference of 200. A relative mark on x carries over to x2, so
            // both edges move with the base.
            x2 = prv_add(x1, w);
            y2 = prv_add(y1, h);
        }
        x = x1;
        y = y1;
    }
    out[0] = prv_edge(x, rw, bx);
    out[1] = prv_edge(y, rh, by);
    out[2] = prv_edge(x2, rw, bx);
    out[3] = prv_edge(y2, rh, by);
    return 0;
}

// Whether the text lays out from its right edge, so the next sibling starts
// left of it.
bool prv_anchored_end(const uint8_t* r) {
    if (prv_index(r) != k_text || static_cast<int8_t>(r[k_text_anchor]) != k_anchor_end) return false;
    uint8_t mode = r[k_writing_mode];
    // An undefined or inherited writing mode counts as one without bit 4, the same reading prv_box
    // uses when it shifts the text. The two tests must agree, or the next sibling would start on
    // the wrong side.
    return (mode & 0xBF) == 0x80 || (mode & 0x10) == 0;
}

bool prv_contains(const uint8_t* r, PELUelementOffset offset, PELUelementOffset target) {
    // The element itself does not count as inside, so callers test for equality separately.
    return target > offset && target < offset + pelu_rec_subtree(r);
}

// The state of one layout walk.
struct tPrvWalk {
    // matrix places the level that holds the target, while pushed holds the `g` elements the walk
    // is merely passing through, innermost last, with the offsets where they end. base_x and
    // base_y are where the last sibling ended, in the coordinates of the current level. ref_w and
    // ref_h are what percentages refer to. The struct is copied to fork a walk, so it must stay
    // copyable by plain assignment.
    PELUview* view;
    float matrix[16];
    float pushed[k_max_group_matrices][16];
    PELUelementOffset pushed_end[k_max_group_matrices];
    uint32_t depth;
    float base_x, base_y;
    int32_t ref_w, ref_h;
};

void prv_walk_begin(tPrvWalk* w, PELUview* view, int32_t rw, int32_t rh) {
    w->view = view;
    load_identity_matrix(w->matrix);
    w->depth = 0;
    w->base_x = w->base_y = 0.0f;
    w->ref_w = rw;
    w->ref_h = rh;
}

// Leaves every pushed `g` whose subtree ends at or before offset: the base
// position moves into the outer coordinates.
void prv_walk_leave(tPrvWalk* w, PELUelementOffset offset) {
    // Several groups can end at the same offset, hence the loop. They close from the innermost
    // out, each moving the base one level up: a base x of 50 inside a group translated by 30
    // becomes 80 outside. This has to run before the record at offset is laid out.
    while (w->depth > 0 && offset >= w->pushed_end[w->depth - 1]) {
        const float v[4] = {w->base_x, w->base_y, 0.0f, 1.0f};
        float o[4];
        transform_vector(o, w->pushed[w->depth - 1], v);
        w->base_x = o[0];
        w->base_y = o[1];
        w->depth--;
    }
}

// The matrix that places the elements at the current level.
const float* prv_walk_matrix(const tPrvWalk* w, float* scratch) {
    // The result may point at the walk's own matrix, so use it before the walk changes. Otherwise
    // the product is built in scratch, outermost group first; scratch is both factor and result,
    // which multiply_matrix has to allow.
    if (w->depth == 0) return w->matrix;
    std::memcpy(scratch, w->matrix, sizeof(w->matrix));
    for (uint32_t k = 0; k < w->depth; k++) multiply_matrix(scratch, w->pushed[k], scratch);
    return scratch;
}

void prv_corners(const float* m, const float* box, float* out) {
    // The order is top left, top right, bottom right, bottom left. prv_position depends on it,
    // taking the width from the first two corners and the height from the first and third.
    const float pts[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    for (int k = 0; k < 4; k++) {
        const float v[4] = {pts[k][0], pts[k][1], 0.0f, 1.0f};
        float o[4];
        transform_vector(o, m, v);
        out[2 * k] = o[0];
        out[2 * k + 1] = o[1];
    }
}

// Enters a `g`: its transform goes onto the current matrix when it holds the
// target, else onto a matrix of its own that is undone when the walk leaves it.
void prv_walk_group(tPrvWalk* w, PELUelementOffset off, const uint8_t* r, bool holds_target) {
    if (holds_target) {
        // No undo is needed here, because the walk ends at the target before it can leave this
        // group.
        apply_group_transform(w->matrix, r, w->ref_w, w->ref_h);
    } else if (w->depth < k_max_group_matrices) {
        // Once five groups are open, a further one is entered without its transform and without an
        // entry to close. Its children are then placed by the groups already on the stack.
        load_identity_matrix(w->pushed[w->depth]);
        apply_group_transform(w->pushed[w->depth], r, w->ref_w, w->ref_h);
        w->pushed_end[w->depth] = off + pelu_rec_subtree(r);
        w->depth++;
    }
    // Children of a group start from its own origin, whether or not its transform was stored.
    w->base_x = w->base_y = 0.0f;
}

// Walks from `start` to the target and writes its corners.
int32_t prv_walk_to(tPrvWalk* w, PELUelementOffset start, PELUelementOffset origin, PELUelementOffset target,
                    float* vertexes) {
    PELUview* view = w->view;
    const uint8_t* sr = prv_record(view, start);
    if (sr == nullptr) return PELU_ERR_INVALID;
    // From the view start the walk covers the whole view, including siblings of the first element;
    // from another start it stays inside that subtree.
    PELUelementOffset end = start == view->start ? view->end : start + pelu_rec_subtree(sr);
    PELUelementOffset off = start;
    while (off < end) {
        prv_walk_leave(w, off);
        const uint8_t* r = prv_record(view, off);
        if (r == nullptr) return PELU_ERR_INVALID;
        uint32_t kind = pelu_rec_kind(r);
        uint32_t i = kind & PELU_KIND_INDEX_MASK;
        uint32_t own = pelu_rec_own(r), subtree = pelu_rec_subtree(r);
        // The target is recognised before the display test, so a hidden element still gets its own
        // box. `a`, `g` and `link` have no box and report zeros.
        if (off == target) {
            if (i == k_a || i == k_g || i == k_link) {
                std::memset(vertexes, 0, 8 * sizeof(float));
                return 0;
            }
            float box[4];
            prv_box(view, off, r, w->base_x, w->base_y, w->ref_w, w->ref_h, tPrvOverride{}, box);
            float scratch[16];
            prv_corners(prv_walk_matrix(w, scratch), box, vertexes);
            return 0;
        }
        bool holds = prv_contains(r, off, target);
        // The origin is entered without adding its position, which makes the result relative to
        // it. An undefined origin matches no record, so the box of the root then counts as well.
        if (off == origin) {
            off += own;
            continue;
        }
        bool presentation = (kind & PELU_KIND_PRESENTATION) != 0;
        // Hidden elements, styles and most kinds outside the presentation group take no part in
        // layout and are stepped over with their contents. A target inside such a subtree is not
        // reached.
        if ((presentation && r[k_display] == k_display_none) || i == k_style ||
            (!presentation && i != k_a && i != k_link && i != k_section)) {
            off += subtree;
            continue;
        }
        // Links are transparent: their children are laid out as siblings at the current level and
        // the base position carries on.
        if (i == k_a || i == k_link) {
            off += own;
            continue;
        }
        if (i == k_g) {
            prv_walk_group(w, off, r, holds);
            off += own;
            continue;
        }
        float box[4];
        prv_box(view, off, r, w->base_x, w->base_y, w->ref_w, w->ref_h, tPrvOverride{}, box);
        if (holds && prv_container(i)) {
            // A container around the target becomes the new coordinate system: its corner is the
            // origin, its size, cut to whole pixels, is the new reference, and the base restarts
            // at 0. Changing matrix directly is right because no passed group can still be open
            // around an element that holds the target.
            translate_matrix(w->matrix, box[0], box[1], 0.0f);
            w->ref_w = static_cast<int32_t>(box[2] - box[0]);
            w->ref_h = static_cast<int32_t>(box[3] - box[1]);
            w->base_x = w->base_y = 0.0f;
            off += own;
        } else if (!holds) {
            // The next sibling's relative x starts at the right edge, or at the left edge after an
            // end-anchored text; its relative y starts at the bottom. Keep this expression
            // identical to the one in prv_walk_all, because float rounding could otherwise make
            // the two walks differ.
            w->base_x = prv_anchored_end(r) ? box[2] - (box[2] - box[0]) : box[2];
            w->base_y = box[3];
            off += subtree;
        } else {
            off += own;
        }
    }
    // Reached when the target was skipped with a hidden or non-layout ancestor, or lies outside
    // the range walked.
    return PELU_ERR_INVALID;
}

// The union of the corners of the element's laid-out descendants.
struct tPrvBounds {
    // Starting with the minimum above the maximum makes an untouched axis recognisable:
    // prv_position reports a box with min above max as undefined.
    float min_x = 2147483648.0f, min_y = 2147483648.0f;
    float max_x = -2147483648.0f, max_y = -2147483648.0f;
    void add(float x, float y) {
        min_x = x < min_x ? x : min_x;
        max_x = x > max_x ? x : max_x;
        min_y = y < min_y ? y : min_y;
        max_y = y > max_y ? y : max_y;
    }
    void add_x(float x) {
        min_x = x < min_x ? x : min_x;
        max_x = x > max_x ? x : max_x;
    }
};

bool prv_listed(uint32_t kind, uint32_t count, const uint32_t* kinds) {
    // An empty list accepts each kind. Otherwise the whole 20-bit kind value must match, not just
    // the index.
    if (count == 0) return true;
    for (uint32_t k = 0; k < count; k++) {
        if ((kinds[k] & PELU_KIND_VALUE_MASK) == kind) return true;
    }
    return false;
}

// Declared ahead because it and prv_flexible_override call each other. nesting counts the flexible
// containers being measured inside one another.
int32_t prv_content(PELUview* view, PELUelementOffset offset, int32_t rw, int32_t rh, float* vertexes,
                    uint32_t kind_count, const uint32_t* kinds, uint32_t nesting);

// The width and height fields a flexible descendant container gets from its
// own content (written into the record unless it is read-only).
int32_t prv_flexible_override(PELUview* view, PELUelementOffset off, const uint8_t* r, int32_t rw, int32_t rh,
                              uint32_t kind_count, const uint32_t* kinds, uint32_t nesting, tPrvOverride* over) {
    uint32_t i = prv_index(r);
    uint32_t at = 0;
    // Past 16 nested measurements the stored fields are used as they are, which bounds the
    // recursion. Kinds without width and height fields leave here too.
    if (nesting > 16 || !(prv_canvas_like(i) || i == k_section || i == k_image) || !prv_box_fields(i, &at)) return 0;
    uint8_t d = prv_effective_display(view, off);
    if (!prv_flexible_width(d) && !prv_flexible_height(d)) return 0;
    // The content is measured as if the flexible sides were free.
    float c[8];
    // A free side has no reference, so percentages along it turn into the base position instead of
    // depending on the size being computed. The fixed side keeps the reference of the surrounding
    // level.
    int32_t cw = prv_flexible_width(d) ? PELU_SIZE_UNDEFINED : rw;
    int32_t ch = prv_flexible_height(d) ? PELU_SIZE_UNDEFINED : rh;
    if (prv_content(view, off, cw, ch, c, kind_count, kinds, nesting + 1) != 0) {
        glueReportError(PELU_ERR_INVALID, "get_content_vertexes", 1023);
        return PELU_ERR_INVALID;
    }
    if (c[0] > c[2]) return 0;  // nothing laid out inside
    uint8_t* rec = get_svgml_buffer_pointer(view, off);
    bool writable = rec != nullptr && !(view->flags_b & PELU_VIEW_B_READ_ONLY);
    if (prv_flexible_width(d)) {
        // The size is the extent of the content, without its distance from the container's origin:
        // content from 10 to 60 gives 50. set_flexible_element_size differs here and stores the
        // far edge, 60.
        over->width = prv_pixels(prv_round(std::fabs(c[2] - c[0])));
        // Writing the size back means that a measurement can change the document's records. The
        // override carries the same value for the box computed right after.
        if (writable) pelu_wr32(rec + at + 8, over->width);
    }
    if (prv_flexible_height(d)) {
        over->height = prv_pixels(prv_round(std::fabs(c[5] - c[1])));
        if (writable) pelu_wr32(rec + at + 12, over->height);
    }
    return 0;
}

int32_t prv_content(PELUview* view, PELUelementOffset offset, int32_t rw, int32_t rh, float* vertexes,
                    uint32_t kind_count, const uint32_t* kinds, uint32_t nesting) {
    const uint8_t* er = prv_record(view, offset);
    if (er == nullptr) return PELU_ERR_INVALID;
    bool flag12 = glueGetFlag(view->glue, k_flag_text_box_metrics) != 0;
    tPrvWalk w;
    prv_walk_begin(&w, view, rw, rh);
    tPrvBounds bounds;
    PELUelementOffset end = offset + pelu_rec_subtree(er);
    // Starting behind the element's own record leaves its position and size out, so the bounds are
    // in the coordinates of its content.
    PELUelementOffset off = offset + pelu_rec_own(er);
    while (off < end) {
        prv_walk_leave(&w, off);
        const uint8_t* r = prv_record(view, off);
        if (r == nullptr) return PELU_ERR_INVALID;
        uint32_t kind = pelu_rec_kind(r);
        uint32_t i = kind & PELU_KIND_INDEX_MASK;
        uint32_t own = pelu_rec_own(r), subtree = pelu_rec_subtree(r);
        bool presentation = (kind & PELU_KIND_PRESENTATION) != 0;
        // The kind filter drops the whole subtree of an unlisted kind. With a list that lacks `g`,
        // listed elements inside a group are not counted either.
        if (!prv_listed(kind, kind_count, kinds) || (presentation && r[k_display] == k_display_none) || i == k_style ||
            (!presentation && i != k_a && i != k_link && i != k_section)) {
            off += subtree;
            continue;
        }
        if (i == k_a || i == k_link) {
            off += own;
            continue;
        }
        if (i == k_g) {
            // There is no target here, so the group is entered as one being passed through and is
            // undone when the walk leaves it.
            prv_walk_group(&w, off, r, false);
            off += own;
            continue;
        }
        tPrvOverride over;
        if (prv_flexible_override(view, off, r, w.ref_w, w.ref_h, kind_count, kinds, nesting, &over) != 0) {
            return PELU_ERR_INVALID;
        }
        // The record is taken afresh because the override step may just have rewritten its width
        // and height.
        r = prv_record(view, off);
        if (r == nullptr) return PELU_ERR_INVALID;
        float box[4];
        prv_box(view, off, r, w.base_x, w.base_y, w.ref_w, w.ref_h, over, box);
        float scratch[16], c[8];
        prv_corners(prv_walk_matrix(&w, scratch), box, c);
        // Offset 76 is the y field of a text. When it is undefined, y was derived by centring in
        // the reference height and says nothing about the content's own height, so the text counts
        // for the width alone.
        if (i == k_text && flag12 && pelu_rd32(r + 76) == k_undef) {
            for (int k = 0; k < 4; k++) bounds.add_x(c[2 * k]);
        } else {
            for (int k = 0; k < 4; k++) bounds.add(c[2 * k], c[2 * k + 1]);
        }
        w.base_x = prv_anchored_end(r) ? box[0] : box[2];
        w.base_y = box[3];
        // Contents of a laid-out element are not visited: its box stands for them, even if they
        // reach beyond it.
        off += subtree;
    }
    const float box[4] = {bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y};
    // Same corner order as prv_corners, so prv_position can read either one.
    const float pts[8] = {box[0], box[1], box[2], box[1], box[2], box[3], box[0], box[3]};
    std::memcpy(vertexes, pts, sizeof(pts));
    return 0;
}

// Position and size from four corners; undefined when nothing was laid out.
void prv_position(const float* c, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    // One empty axis makes all four results undefined, for example when the content is made up of
    // texts that counted for the width alone. Position and size are rounded separately: edges at
    // 10.4 and 20.6 give x 10 and width 10.
    bool empty = c[0] > c[2] || c[1] > c[5];
    if (x != nullptr) *x = empty ? PELU_SIZE_UNDEFINED : prv_round(c[0]);
    if (y != nullptr) *y = empty ? PELU_SIZE_UNDEFINED : prv_round(c[1]);
    if (width != nullptr) *width = empty ? PELU_SIZE_UNDEFINED : prv_round(std::fabs(c[2] - c[0]));
    if (height != nullptr) *height = empty ? PELU_SIZE_UNDEFINED : prv_round(std::fabs(c[5] - c[1]));
}

// One walk that gives every element the box prv_walk_to gives it as its
// target. The walk to a target reaches each of its ancestors in the state the
// walk to that ancestor has there, so the walk forks at each element: into its
// children as a walk to a target inside them, and past it as a walk to a later
// target. visit is null past an element (nothing is reported there).
struct tPrvAllBoxes {
    tPeluBoxVisitor visit;
    void* arg;
};

// Has to match the target branch of prv_walk_to, including the zeros for kinds without a box, so
// that both ways of asking give the same numbers.
void prv_report_box(tPrvWalk* w, PELUelementOffset off, const uint8_t* r, uint32_t i, const tPrvAllBoxes* all) {
    float c[8];
    if (i == k_a || i == k_g || i == k_link) {
        std::memset(c, 0, sizeof(c));
    } else {
        float box[4];
        prv_box(w->view, off, r, w->base_x, w->base_y, w->ref_w, w->ref_h, tPrvOverride{}, box);
        float scratch[16];
        prv_corners(prv_walk_matrix(w, scratch), box, c);
    }
    int32_t x, y, width, height;
    prv_position(c, &x, &y, &width, &height);
    all->visit(all->arg, off, x, y, width, height);
}

// False when the walk met a damaged record, which ends every walk through it.
bool prv_walk_all(tPrvWalk* w, PELUelementOffset off, PELUelementOffset end, const tPrvAllBoxes* all) {
    PELUview* view = w->view;
    while (off < end) {
        prv_walk_leave(w, off);
        const uint8_t* r = prv_record(view, off);
        if (r == nullptr) return false;
        uint32_t kind = pelu_rec_kind(r);
        uint32_t i = kind & PELU_KIND_INDEX_MASK;
        uint32_t own = pelu_rec_own(r), subtree = pelu_rec_subtree(r);
        // The report comes before the display test, so a hidden element is visited while its
        // descendants are not. The root is left out because the caller has already reported it
        // with the viewport size.
        if (all != nullptr && off != view->start) prv_report_box(w, off, r, i, all);
        // False during a silent walk, which saves the forks when there is nothing to report.
        const bool inside = all != nullptr && subtree > own;  // targets below this element
        bool presentation = (kind & PELU_KIND_PRESENTATION) != 0;
        if ((presentation && r[k_display] == k_display_none) || i == k_style ||
            (!presentation && i != k_a && i != k_link && i != k_section)) {
            off += subtree;
            continue;
        }
        if (i == k_a || i == k_link) {
            off += own;
            continue;
        }
        if (i == k_g) {
            if (inside) {
                // The contents of a group are walked twice. The copy applies the transform as for
                // a target inside and reports boxes; the walk itself then passes through silently
                // to find where the next sibling starts. An element is thus handled once, plus
                // once for each `g` around it.
                tPrvWalk held = *w;
                prv_walk_group(&held, off, r, true);
                (void)prv_walk_all(&held, off + own, off + subtree, all);
            }
            prv_walk_group(w, off, r, false);
            if (all != nullptr) {
                // A damaged record met here ends this walk, since the base position behind the
                // group would be unknown. The reporting fork's result is ignored because it
                // affects nothing outside that fork.
                if (!prv_walk_all(w, off + own, off + subtree, nullptr)) return false;
                off += subtree;
            } else {
                off += own;
            }
            continue;
        }
        float box[4];
        prv_box(view, off, r, w->base_x, w->base_y, w->ref_w, w->ref_h, tPrvOverride{}, box);
        if (inside) {
            // The copy is taken before the base moves past this element. Children of a
            // non-container start from that earlier base, as they do in prv_walk_to.
            tPrvWalk held = *w;
            if (prv_container(i)) {
                translate_matrix(held.matrix, box[0], box[1], 0.0f);
                held.ref_w = static_cast<int32_t>(box[2] - box[0]);
                held.ref_h = static_cast<int32_t>(box[3] - box[1]);
                held.base_x = held.base_y = 0.0f;
            }
            (void)prv_walk_all(&held, off + own, off + subtree, all);
        }
        if (off == view->start) {
            // the walk never goes past the root: everything is inside it
            return true;
        }
        // Must stay the same as the step past an element in prv_walk_to, so that later siblings
        // get identical boxes.
        w->base_x = prv_anchored_end(r) ? box[2] - (box[2] - box[0]) : box[2];
        w->base_y = box[3];
        off += subtree;
    }
    return true;
}

}  // namespace

int32_t get_container_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height) {
    if (view == nullptr || view->data == nullptr) return prv_fail(__LINE__, "get_container_size");
    // Without an offset the viewport is the answer. Otherwise these are the starting values that
    // percentages on the way down are taken from.
    int32_t cw = static_cast<int32_t>(view->data->viewport_width);
    int32_t ch = static_cast<int32_t>(view->data->viewport_height);
    if (offset != k_undef) {
        const uint8_t* r = prv_record(view, offset);
        if (r == nullptr) return prv_fail(__LINE__, "get_container_size");
        uint32_t i = prv_index(r);
        uint32_t at = 0;
        bool quick = (prv_canvas_like(i) || i == k_image || i == k_section) && prv_box_fields(i, &at);
        uint32_t wl = quick ? pelu_rd32(r + at + 8) : k_undef, hl = quick ? pelu_rd32(r + at + 12) : k_undef;
        // Two defined sizes in plain pixels depend on nothing above them, so the walk down can be
        // skipped.
        if (quick && wl != k_undef && hl != k_undef && !(wl & k_special_bits) && !(hl & k_special_bits) &&
            prv_pct(wl) == 0 && prv_pct(hl) == 0) {
            cw = prv_px(wl);
            ch = prv_px(hl);
        } else {
            // From the top-level element holding the offset down to the element.
            uint32_t above_w = k_undef, above_h = k_undef;
            PELUelementOffset off = view->start;
            while (off < view->end) {
                const uint8_t* lr = prv_record(view, off);
                if (lr == nullptr) return prv_fail(__LINE__, "get_container_size");
                // Siblings that do not hold the element are stepped over whole, so the loop
                // follows the single line of ancestors down to it.
                if (off != offset && !prv_contains(lr, off, offset)) {
                    off += pelu_rec_subtree(lr);
                    continue;
                }
                uint32_t li = prv_index(lr);
                uint32_t lat = 0;
                // Kinds without a box of their own, such as `g` and `a`, pass the size on
                // unchanged.
                uint32_t lw = k_percent_100, lh = k_percent_100;
                if ((prv_canvas_like(li) || li == k_section || li == k_image) && prv_box_fields(li, &lat)) {
                    lw = pelu_rd32(lr + lat + 8);
                    lh = pelu_rd32(lr + lat + 12);
                    if (prv_canvas_like(li)) {
                        uint8_t d = prv_effective_display(view, off);
                        // A flexible side whose pixel part is 0 or less takes the length of the
                        // level above, if that one is defined. A pure percentage also has a pixel
                        // part of 0 and is replaced in the same way.
                        if (prv_flexible_width(d) && lw != k_undef && prv_px(lw) <= 0 && above_w != k_undef)
                            lw = above_w;
                        if (prv_flexible_height(d) && lh != k_undef && prv_px(lh) <= 0 && above_h != k_undef)
                            lh = above_h;
                    }
                }
                // The size narrows level by level: a viewport width of 1000 with 50% inside 50%
                // gives 500 and then 250. An undefined or inherited length leaves it as it was.
                if (lw != k_undef && !(lw & k_special_bits)) cw = prv_resolve_int(lw, cw);
                if (lh != k_undef && !(lh & k_special_bits)) ch = prv_resolve_int(lh, ch);
                above_w = lw;
                above_h = lh;
                if (off == offset) break;
                off += pelu_rec_own(lr);
            }
        }
    }
    if (width != nullptr) *width = cw;
    if (height != nullptr) *height = ch;
    return 0;
}

int32_t get_element_container_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height) {
    return get_container_size(view, offset, width, height);
}

int32_t get_elem_box(PELUview* view, PELUelementOffset offset, float base_x, float base_y, int32_t reference_width,
                     int32_t reference_height, float* x1, float* y1, float* x2, float* y2) {
    const uint8_t* r = prv_record(view, offset);
    if (r == nullptr) return prv_fail(__LINE__, "get_elem_box");
    float box[4];
    prv_box(view, offset, r, base_x, base_y, reference_width, reference_height, tPrvOverride{}, box);
    if (x1 != nullptr) *x1 = box[0];
    if (y1 != nullptr) *y1 = box[1];
    if (x2 != nullptr) *x2 = box[2];
    if (y2 != nullptr) *y2 = box[3];
    return 0;
}

int32_t apply_group_transform(float* matrix, const uint8_t* group, int32_t reference_width, int32_t reference_height) {
    if (matrix == nullptr || group == nullptr) return PELU_ERR_INVALID;
    // The caller must pass the record of a `g`; the kind is not checked. From here lie three
    // translation lengths, four rotation values at +12 and three scale values at +28.
    const uint8_t* t = group + k_group_transform;
    uint32_t tx = pelu_rd32(t), ty = pelu_rd32(t + 4), tz = pelu_rd32(t + 8);
    if (tx != k_undef || ty != k_undef || tz != k_undef) {
        float x = (tx == k_undef || (tx & k_special_bits)) ? 0.0f : prv_resolve(tx, reference_width);
        float y = (ty == k_undef || (ty & k_special_bits)) ? 0.0f : prv_resolve(ty, reference_height);
        float z = (tz == k_undef || (tz & k_special_bits)) ? 0.0f : static_cast<float>(prv_px(tz));
        // Translation, rotation and scale are applied in this order, and swapping them changes the
        // result. z uses its pixel part alone, since there is no depth to take a percentage of,
        // and its sign is flipped.
        translate_matrix(matrix, x, y, -z);
    }
    bool any_rotate = false;
    float rv[4];
    for (int k = 0; k < 4; k++) {
        uint32_t v = pelu_rd32(t + 12 + 4 * k);
        any_rotate = any_rotate || v != k_undef;
        // Rotation and scale values are 16.16 fixed point: 0x005A0000 is 90.0. Unset ones count as
        // 0, and the matrix is left alone when all four are undefined.
        rv[k] = (v == k_undef || v == 0xC0000000u) ? 0.0f : static_cast<int32_t>(v) / 65536.0f;
    }
    if (any_rotate) rotate_matrix(matrix, rv[0], rv[1], rv[2], rv[3]);
    uint32_t sx = pelu_rd32(t + 28), sy = pelu_rd32(t + 32), sz = pelu_rd32(t + 36);
    if (sx != k_undef || sy != k_undef || sz != k_undef) {
        auto value = [](uint32_t v) { return static_cast<int32_t>(v) / 65536.0f; };
        bool sx_set = sx != k_undef && sx != 0xC0000000u;
        float fx = sx_set ? value(sx) : 1.0f;
        // A missing y or z scale follows x, so x of 2.0 alone scales by 2, 2, 2. With y of 3.0
        // alone the factors are 1, 3, 1.
        float fy = (sy != k_undef && sy != 0xC0000000u) ? value(sy) : fx;
        float fz = (sz != k_undef && sz != 0xC0000000u) ? value(sz) : fx;
        scale_matrix(matrix, fx, fy, fz);
    }
    return 0;
}

int32_t get_elem_vertexes(PELUview* view, PELUelementOffset origin, int32_t* origin_width, int32_t* origin_height,
                          PELUelementOffset target, uint32_t count, float* vertexes) {
    if (count != 8 || vertexes == nullptr) return prv_fail(1166, "get_elem_vertexes");
    if (target == k_undef) return prv_fail(1169, "get_elem_vertexes");
    if (view == nullptr || view->data == nullptr) return prv_fail(1169, "get_elem_vertexes");
    int32_t rw = static_cast<int32_t>(view->data->viewport_width);
    int32_t rh = static_cast<int32_t>(view->data->viewport_height);
    PELUelementOffset start = view->start;
    // An origin other than the root supplies its own size as the reference and starts the walk
    // there. For the root and for an undefined origin the viewport is used; they differ in that an
    // undefined origin adds the root's own position.
    if (origin != k_undef && origin != view->start) {
        if (get_container_size(view, origin, &rw, &rh) != 0) return prv_fail(1187, "get_elem_vertexes");
        start = origin;
    }
    // Written before the walk, so the caller gets the origin size even when the target is not
    // found.
    if (origin_width != nullptr) *origin_width = rw;
    if (origin_height != nullptr) *origin_height = rh;
    tPrvWalk w;
    prv_walk_begin(&w, view, rw, rh);
    return prv_walk_to(&w, start, origin, target, vertexes);
}

int32_t get_elem_position_and_size(PELUview* view, PELUelementOffset offset, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height) {
    // The defaults are written first, so a failed call leaves 0, 0 and the viewport size in the
    // outputs. For the root these are the final answer.
    if (x != nullptr) *x = 0;
    if (y != nullptr) *y = 0;
    if (view != nullptr && view->data != nullptr) {
        if (width != nullptr) *width = static_cast<int32_t>(view->data->viewport_width);
        if (height != nullptr) *height = static_cast<int32_t>(view->data->viewport_height);
    }
    if (view != nullptr && offset == view->start) return 0;
    if (offset == k_undef || view == nullptr) return prv_fail(1675, "get_elem_position_and_size");
    float c[8];
    if (get_elem_vertexes(view, k_undef, nullptr, nullptr, offset, 8, c) != 0) {
        return prv_fail(1681, "get_elem_position_and_size");
    }
    prv_position(c, x, y, width, height);
    return 0;
}

// Gives the boxes of get_elem_position_and_size in one pass, in document order with the root
// first. Boxes may already have been delivered when an error is returned. A result of 0 does not
// prove that each element was visited: hidden subtrees are left out, and damage below a container
// ends that branch alone.
int32_t get_all_elem_positions_and_sizes(PELUview* view, tPeluBoxVisitor visit, void* arg) {
    if (view == nullptr || view->data == nullptr || visit == nullptr) {
        return prv_fail(1690, "get_all_elem_positions_and_sizes");
    }
    if (prv_record(view, view->start) == nullptr) return PELU_ERR_INVALID;
    visit(arg, view->start, 0, 0, static_cast<int32_t>(view->data->viewport_width),
          static_cast<int32_t>(view->data->viewport_height));
    tPrvWalk w;
    prv_walk_begin(&w, view, static_cast<int32_t>(view->data->viewport_width),
                   static_cast<int32_t>(view->data->viewport_height));
    const tPrvAllBoxes all = {visit, arg};
    return prv_walk_all(&w, view->start, view->end, &all) ? 0 : PELU_ERR_INVALID;
}

int32_t get_element_position_and_size(PELUview* view, PELUelementOffset offset, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height) {
    return get_elem_position_and_size(view, offset, x, y, width, height);
}

int32_t get_elem_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height) {
    return get_elem_position_and_size(view, offset, nullptr, nullptr, width, height);
}

int32_t get_elem_position_and_size_in_frame(PELUview* view, PELUelementOffset frame, int32_t* frame_width,
                                            int32_t* frame_height, PELUelementOffset offset, int32_t* x, int32_t* y,
                                            int32_t* width, int32_t* height) {
    if (offset == k_undef || view == nullptr) return prv_fail(1718, "get_elem_position_and_size_in_frame");
    // An undefined frame means the root as origin, so the root's own position is not part of x and
    // y. In get_elem_position_and_size it is.
    if (frame == k_undef) frame = view->start;
    float c[8];
    if (get_elem_vertexes(view, frame, frame_width, frame_height, offset, 8, c) != 0) {
        return prv_fail(1725, "get_elem_position_and_size_in_frame");
    }
    prv_position(c, x, y, width, height);
    return 0;
}

// With nothing laid out the call still returns 0, and the corners come back with the left edge
// right of the right edge. Flexible containers inside may have their stored width and height
// updated unless the view is read-only.
int32_t get_content_vertexes(PELUview* view, PELUelementOffset offset, int32_t reference_width,
                             int32_t reference_height, float* vertexes, uint32_t kind_count, const uint32_t* kinds) {
    if (vertexes == nullptr) return prv_fail(832, "get_content_vertexes");
    if (kind_count > 0 && kinds == nullptr) return prv_fail(835, "get_content_vertexes");
    if (offset == k_undef || view == nullptr) return prv_fail(838, "get_content_vertexes");
    return prv_content(view, offset, reference_width, reference_height, vertexes, kind_count, kinds, 0);
}

int32_t get_content_position_and_size(PELUview* view, PELUelementOffset offset, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height, uint32_t flags, const uint32_t* kinds, uint32_t kind_count) {
    if (offset == k_undef || view == nullptr) return prv_fail(1770, "get_content_position_and_size");
    int32_t rw = 0, rh = 0;
    if (get_container_size(view, offset, &rw, &rh) != 0) return prv_fail(1774, "get_content_position_and_size");
    // A free side is measured without a reference, so content sized in percent along it does not
    // stretch the result.
    if (flags & PELU_CONTENT_FREE_WIDTH) rw = PELU_SIZE_UNDEFINED;
    if (flags & PELU_CONTENT_FREE_HEIGHT) rh = PELU_SIZE_UNDEFINED;
    float c[8];
    if (get_content_vertexes(view, offset, rw, rh, c, kind_count, kinds) != 0) {
        return prv_fail(1791, "get_content_position_and_size");
    }
    prv_position(c, x, y, width, height);
    return 0;
}

int32_t get_root_container_size(PELUview* view, PELUelementOffset offset, int32_t* width, int32_t* height) {
    // 0x21401 has index 1, the `a` element. It must be listed, or `svg` and `use` elements inside
    // links would be skipped along with it.
    static constexpr uint32_t k_root_kinds[] = {PELU_KIND_USE, PELU_KIND_SVG, 0x21401};
    return get_content_position_and_size(view, offset, nullptr, nullptr, width, height, 0, k_root_kinds, 3);
}

// record must belong to the element at offset: the old size is cleared through record, and the new
// one is written at offset. The result is 0 on failure too, so success can be judged by the stored
// size alone.
int32_t set_flexible_element_size(PELUview* view, PELUelementOffset offset, uint8_t* record, uint8_t display) {
    if (record == nullptr || !prv_canvas_like(prv_index(record))) {
        glueReportError(PELU_ERR_INVALID, "set_flexible_element_size", 1826);
        return 0;
    }
    constexpr uint32_t k_width = 72, k_height = 76;
    uint32_t flags = 0;
    if (prv_flexible_width(display)) {
        // Cleared before measuring, so the side stays 0 when the measurement fails or finds no
        // content.
        pelu_wr32(record + k_width, 0);
        flags |= PELU_CONTENT_FREE_WIDTH;
    }
    if (prv_flexible_height(display)) {
        pelu_wr32(record + k_height, 0);
        flags |= PELU_CONTENT_FREE_HEIGHT;
    }
    if (flags == 0) return 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (get_content_position_and_size(view, offset, &x, &y, &w, &h, flags, nullptr, 0) != 0) return 0;
    uint8_t* r = get_svgml_buffer_pointer(view, offset);
    if (r == nullptr) return 0;
    if ((flags & PELU_CONTENT_FREE_WIDTH) && x != PELU_SIZE_UNDEFINED && w != PELU_SIZE_UNDEFINED) {
        // Stores the right edge of the content, so space before it is kept: content at x 10 with
        // width 50 makes the element 60 wide.
        pelu_wr32(r + k_width, prv_pixels(x + w));
    }
    if ((flags & PELU_CONTENT_FREE_HEIGHT) && y != PELU_SIZE_UNDEFINED && h != PELU_SIZE_UNDEFINED) {
        pelu_wr32(r + k_height, prv_pixels(y + h));
    }
    return 0;
}

int32_t invalidate_svgml_rendering_surface(PELUview* view, PELUelementOffset offset) {
    PELUcanvas* canvas = view != nullptr ? glueGetCanvasContext(view->glue) : nullptr;
    if (canvas == nullptr) return prv_fail(34, "invalidate_svgml_rendering_surface");
    auto mark = [canvas](const uint8_t* r) {
        // Canvas-like records are the ones read for a surface number here. -1 and
        // PELU_SIZE_UNDEFINED both mean that there is no surface to invalidate.
        if (!prv_canvas_like(prv_index(r))) return;
        int32_t surface = static_cast<int32_t>(pelu_rd32(pelu_viewport_surface(r)));
        if (surface != -1 && surface != PELU_SIZE_UNDEFINED) invalidate_canvas_surface(canvas, surface);
    };
    const uint8_t* r = prv_record(view, offset);
    if (r == nullptr) return prv_fail(__LINE__, "invalidate_svgml_rendering_surface");
    PELUelementOffset end = offset + pelu_rec_subtree(r);
    for (PELUelementOffset up = offset; up != k_undef;) {
        const uint8_t* ur = prv_record(view, up);
        if (ur == nullptr) return prv_fail(__LINE__, "invalidate_svgml_rendering_surface");
        mark(ur);
        PELUelementOffset parent = pelu_rec_parent(ur);
        // Offsets must fall on the way up. This check stops a damaged parent link from sending the
        // loop round in circles; surfaces marked before that point stay marked.
        if (parent != k_undef && parent >= up) return prv_fail(__LINE__, "invalidate_svgml_rendering_surface");
        up = parent;
    }
    // The upward loop has already handled the element itself, so this one starts at its first
    // child. Stepping by own size visits each descendant, including hidden ones that layout would
    // skip.
    for (PELUelementOffset off = offset + pelu_rec_own(r); off < end;) {
        const uint8_t* dr = prv_record(view, off);
        if (dr == nullptr) return prv_fail(__LINE__, "invalidate_svgml_rendering_surface");
        mark(dr);
        off += pelu_rec_own(dr);
    }
    return 0;
}
