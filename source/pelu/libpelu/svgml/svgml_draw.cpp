// Drawing documents onto the canvas.
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_text.h"

#include <cmath>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"
#include "source/pelu/libpelu/graphics/graphics_surface.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/canvas_draw.h"
#include "source/pelu/libpelu/svgml/canvas_text.h"
#include "source/pelu/libpelu/svgml/drawing_context.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Marks a 32-bit field as having no value. Sixteen-bit fields use 0x8000 and byte fields 0x80 in
// the same way, so each width needs its own test.
constexpr uint32_t k_unset = 0x80000000u;

// Kind indices.
enum : uint32_t {
    // These numbers are compared with the low bits of a record's stored kind word. They are part
    // of the record format and cannot be renumbered here alone.
    k_arc = 5,
    k_canvas = 7,
    k_circle = 8,
    k_feblur = 10,
    k_g = 12,
    k_gradient_arc = 13,
    k_gradient_rect = 14,
    k_image = 15,
    k_line = 17,
    k_mask = 19,
    k_path = 20,
    k_rect = 21,
    k_section = 22,
    k_svg = 25,
    k_symbol = 26,
    k_text = 27,
    k_text_arc = 28,
    k_text_area = 29,
    k_use = 31,
    k_drawing_record = 41,
    k_tspan = 42,
    k_mask_instance = 44,
};

// Presentation group fields.
constexpr uint32_t k_display = 29, k_layer = 30, k_brightness = 32, k_opacity = 34, k_fill_opacity = 36;
// Byte offsets from the start of a record, meaningful only when the kind word carries
// PELU_KIND_PRESENTATION. Other records use the same bytes differently: a section keeps its box at
// 20 to 35, across k_display and k_layer.
constexpr uint32_t k_rendering_hint = 38, k_fill = 40, k_mask_name = 44, k_visibility = 46;
// Read only after PELU_KIND_INTERACTION has been tested, since other records need not hold this
// field.
constexpr uint32_t k_pointer_events = 25;
// Text group fields.
constexpr uint32_t k_font_family = 48, k_font_size = 50, k_font_weight = 47, k_text_decoration = 58;
constexpr uint32_t k_min_font_size = 52, k_font_step_size = 54, k_line_increment = 56, k_text_transform = 59;
constexpr uint32_t k_letter_spacing = 60, k_writing_mode = 66;
constexpr uint32_t k_text_anchor = 68, k_text_overflow = 69, k_max_tspans = 92;
constexpr uint32_t k_text_start = 62, k_text_length = 64;
// Viewport kinds.
constexpr uint32_t k_vp_overflow = 60, k_vp_filter = 62, k_vp_x = 64, k_vp_y = 68, k_vp_width = 72, k_vp_height = 76;
// Offset 92 is also k_max_tspans, and 60 is both k_vp_overflow and k_letter_spacing. The kind must
// therefore be known before any of these offsets is used.
constexpr uint32_t k_vp_fill = 92;

constexpr uint8_t k_overflow_visible = 1;
constexpr uint8_t k_load_sync = 62, k_load_async = 61;
constexpr uint8_t k_pointer_interior = 46;
constexpr uint8_t k_writing_bidi = 'R';
// Limits how many elements can be open at once in a walk. Deeper nesting ends the walk with
// PELU_ERR_INVALID instead of writing past tWalk::open.
constexpr int32_t k_max_open = 64;

int32_t prv_error(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

uint32_t prv_index(const uint8_t* r) { return pelu_rec_kind(r) & PELU_KIND_INDEX_MASK; }
// Bytes from a record to its next sibling: the subtree size if that is larger, otherwise the
// record's own size. With subtree 0 and own 40 the result is 40, and with both 0 it is 1, so
// stepping by a span moves forward even over an empty record.
uint32_t prv_span(const uint8_t* r) {
    const uint32_t subtree = pelu_rec_subtree(r);
    const uint32_t own = pelu_rec_own(r);
    return subtree > own ? subtree : (own != 0 ? own : 1);
}
// These kinds get a canvas context of their own in prv_walk, which prv_close pops. A kind added
// here needs no pop of its own in prv_element.
bool prv_is_container(uint32_t index) {
    return index == k_canvas || index == k_g || index == k_image || index == k_section || index == k_svg ||
           index == k_use || index == k_mask_instance;
}
// Only these records have a surface word and surface flags, so this test must come before
// pelu_viewport_surface is used. It is a subset of the containers: groups, images and sections get
// a context but no surface.
bool prv_is_viewport(uint32_t index) {
    return index == k_canvas || index == k_svg || index == k_use || index == k_mask_instance;
}
bool prv_is_styled(const uint8_t* r) { return (pelu_rec_kind(r) & PELU_KIND_PRESENTATION) != 0; }
int32_t prv_i32(const uint8_t* p) { return static_cast<int32_t>(pelu_rd32(p)); }
int16_t prv_i16(const uint8_t* p) { return static_cast<int16_t>(pelu_rd16(p)); }

// Collects the presentation fields in the form the canvas calls take, turning the 16-bit
// brightness and opacities into canvas factors. A record without the presentation group yields the
// unset style, because its bytes at these offsets mean something else.
PELUcanvasStyle prv_style(const uint8_t* r) {
    PELUcanvasStyle s = canvas_style_unset();
    if (!prv_is_styled(r)) return s;
    s.layer = prv_i16(r + k_layer);
    s.display = r[k_display];
    s.visibility = r[k_visibility];
    s.brightness = canvas_factor_from_short(pelu_rd16(r + k_brightness));
    s.opacity = canvas_factor_from_short(pelu_rd16(r + k_opacity));
    s.fill = pelu_rd32(r + k_fill);
    s.fill_opacity = canvas_factor_from_short(pelu_rd16(r + k_fill_opacity));
    return s;
}

// An unset layer counts as 0, which places the element on its parent's layer, as prv_walk adds
// this number to the layer of the current context.
int16_t prv_layer_of(const uint8_t* r) {
    if (!prv_is_styled(r)) return 0;
    const uint16_t v = pelu_rd16(r + k_layer);
    return v == 0x8000 ? 0 : static_cast<int16_t>(v);
}

// One element whose range the walk is still inside. The end is the offset just past its subtree:
// an element at 100 with a span of 200 has end 300 and is closed when the walk reaches 300.
struct tOpen {
    PELUelementOffset offset;
    PELUelementOffset end;
    uint32_t index;
    bool pushed;
    bool surface;  // a rendering surface to finish at the close
};

// State of one walk over a range for a single layer. The next field collects the lowest layer
// above this one that any visited element asks for. The open array is a stack of which only the
// first depth entries hold valid data.
struct tWalk {
    PELUview* view;
    PELUcanvas* canvas;
    int16_t layer;
    int16_t next;
    int32_t depth;
    int64_t ticks;
    bool name_elements;
    tOpen open[k_max_open];
};

// The canvas element whose draw callback runs, for immediate drawing contexts.
// Every application thread draws its own documents.
thread_local PELUview* s_drawing_view = nullptr;
// Set only while prv_enter_viewport draws a canvas element and put back afterwards, so outside
// that time it reads k_unset.
thread_local PELUelementOffset s_drawing_canvas = k_unset;

uint8_t* prv_record(PELUview* view, PELUelementOffset offset) { return get_svgml_buffer_pointer(view, offset); }

// Marks the nearest open ancestor that renders into a surface for a redraw.
void prv_mark_redraw(tWalk* w) {
    // Goes from the innermost open element outwards, passing over groups and viewports whose
    // surface word is -1, and stops at the first one with a surface. Without such an ancestor
    // nothing is marked.
    for (int32_t i = w->depth - 1; i >= 0; --i) {
        if (!prv_is_viewport(w->open[i].index)) continue;
        uint8_t* r = prv_record(w->view, w->open[i].offset);
        if (r != nullptr && prv_i32(pelu_viewport_surface(r)) != -1) {
            r[PELU_VIEWPORT_SURFACE_FLAGS] |= PELU_SURFACE_REDRAW_PENDING;
            return;
        }
    }
}

// Ends drawing into an element's surface: the target goes back to the enclosing surface or to the
// canvas, then the surface is drawn there. It must run before the element's context is popped,
// because the parent is looked up one place below the current context.
void prv_finish_surface(tWalk* w, const tOpen& o) {
    uint8_t* r = prv_record(w->view, o.offset);
    if (r == nullptr) return;
    const int32_t surface = prv_i32(pelu_viewport_surface(r));
    if (surface <= 0) return;
    PELUcanvas* canvas = w->canvas;
    PELUgraphics* g = get_canvas_graphics(canvas);
    // The retain doubles as a test that the handle is still valid, and takes an extra use that is
    // released further down once the surface has been drawn.
    if (retain_canvas_surface(canvas, surface) != surface) {
        // The renderer took the surface back: render afresh next time.
        pelu_wr32(pelu_viewport_surface(r), 0xFFFFFFFFu);
        return;
    }
    // Inside another element's surface the drawing goes back into that one,
    // whose surface mode stays on.
    const PELUcanvasContext* parent = canvas->index > 0 ? &canvas->contexts[canvas->index - 1] : nullptr;
    // Filter bit 0x20 is the one prv_enter_viewport turns on when it starts drawing into a
    // surface, so finding it on the parent context means that this surface lies inside another.
    const bool nested = parent != nullptr && (parent->filters & 0x20) != 0;
    // 0x2A is 0x20 + 0x08 + 0x02: the surface bit, the bit a mask instance sets on entry and the
    // one prv_close sets after a mask instance. All three end with the surface, so that none of
    // them affects what is drawn next.
    if (!nested) disable_canvas_filters(canvas, 0x2A);
    set_canvas_surface(canvas, nested ? static_cast<int32_t>(parent->surface) : -1, 0);
    // The tree is walked once for each layer, so without this test the surface would be drawn
    // again in the passes for other layers.
    if (is_canvas_layer_drawn(canvas, static_cast<int16_t>(PELU_CANVAS_UNSET16))) {
        uint8_t& flags = r[PELU_VIEWPORT_SURFACE_FLAGS];
        // Once the surface has been drawn, the flag is set and later frames reuse the treated
        // surface as it is. prv_enter_viewport clears the flag when it creates a new surface, so
        // the effects run on fresh contents.
        if ((flags & PELU_SURFACE_EFFECTS_APPLIED) == 0) apply_canvas_effects(canvas, surface);
        if (flags & PELU_SURFACE_REDRAW_PENDING) {
            flags = static_cast<uint8_t>(flags & ~PELU_SURFACE_REDRAW_PENDING);
        } else {
            flags |= PELU_SURFACE_EFFECTS_APPLIED;
            draw_canvas_surface(canvas, surface);
        }
    }
    // The element keeps the one use it took at creation.
    if (g != nullptr) release_graphics_surface(g, surface);
    // While selecting, the use taken at creation is given back too and the word returns to -1. The
    // next ordinary frame then finds no surface and builds a new one.
    if (is_canvas_selecting(canvas)) {
        if (g != nullptr) release_graphics_surface(g, surface);
        pelu_wr32(pelu_viewport_surface(r), 0xFFFFFFFFu);
    }
}

// Undoes what the walk set up for the innermost open element. The order matters: the surface is
// finished while the element's context still exists, and bit 0x02 is set after the pop so that it
// lands on the surrounding context, where the content following the mask is drawn.
void prv_close(tWalk* w) {
    const tOpen o = w->open[--w->depth];
    if (o.surface) prv_finish_surface(w, o);
    if (o.pushed) pop_canvas_context(w->canvas);
    if (o.index == k_mask_instance) enable_canvas_filters(w->canvas, 0x02);
}

// The mask 0xBF drops bit 0x40, so both 0x80 (unset) and 0xC0 count as not given. In that case the
// root element gets 0, which clips, while nested viewports are treated as visible. Any other
// stored value is used as it stands.
uint8_t prv_root_overflow(tWalk* w, const uint8_t* r, PELUelementOffset offset) {
    const uint8_t v = r[k_vp_overflow];
    if ((v & 0xBF) == 0x80) return offset == w->view->start ? 0 : k_overflow_visible;
    return v;
}

bool prv_surface_alive(PELUcanvas* canvas, int32_t surface) {
    // Renderer handles are positive; the renderer's own "undefined" answer is
    // negative too, so a negative word must never count as a live surface.
    if (surface <= 0) return false;
    // A retain that answers with the same handle proves that the surface still exists. The release
    // right after it keeps the use count unchanged, so this check can be made any number of times.
    if (retain_canvas_surface(canvas, surface) != surface) return false;
    release_graphics_surface(get_canvas_graphics(canvas), surface);
    return true;
}

// The text line or area of a text element with its styled runs.
int32_t prv_runs(tWalk* w, const uint8_t* r, PELUelementOffset offset, PELUtextRun* runs) {
    // Run 0 covers the whole text in the element's own style, and each tspan with a positive
    // length adds a run that overrides part of it. The result is the number of runs filled, at
    // least 1.
    const PELUcanvasStyle own = prv_style(r);
    auto short_of = [](const uint8_t* p) { return static_cast<int16_t>(pelu_rd16(p)); };
    runs[0].length = static_cast<int16_t>(pelu_rd16(r + k_text_length));
    runs[0].start = 0;
    runs[0].next = 0;
    runs[0].brightness = short_of(r + k_brightness);
    runs[0].opacity = short_of(r + k_opacity);
    runs[0].fill_opacity = short_of(r + k_fill_opacity);
    runs[0].fill = own.fill;
    int32_t count = 1;
    // An unset limit of 0x8000 reads as -32768 in a signed short, so it takes this exit as well
    // and the tspans are ignored.
    if (prv_i16(r + k_max_tspans) < 1) return count;
    const PELUelementOffset end = offset + prv_span(r);
    PELUelementOffset child = offset + pelu_rec_own(r);
    // The run array holds PELU_CANVAS_TEXT_RUNS entries including run 0. Further tspans are left
    // out and their text keeps the element's own style.
    while (child < end && count < PELU_CANVAS_TEXT_RUNS) {
        const uint8_t* c = prv_record(w->view, child);
        if (c == nullptr) break;
        if (prv_index(c) == k_tspan) {
            const uint16_t start = pelu_rd16(c + k_text_start);
            // A tspan without a start position ends the scan, so the tspans after it are not used
            // either. One with a length of 0 or less is merely passed over.
            if (start == 0x8000) break;
            const int16_t length = static_cast<int16_t>(pelu_rd16(c + k_text_length));
            if (length > 0) {
                PELUtextRun& run = runs[count++];
                // Starting from a copy of run 0 gives every field a usable value, and the lines
                // below replace only what the tspan sets itself.
                run = runs[0];
                run.start = static_cast<int16_t>(start);
                run.length = length;
                auto pick = [](uint16_t v, int16_t fallback) {
                    // Clearing bit 0x4000 lets one comparison catch two patterns: 0x8000 stays
                    // 0x8000 and 0xC000 becomes 0x8000. Both fall back to the element's value.
                    return (v & 0xBFFF) == 0x8000 ? fallback : static_cast<int16_t>(v);
                };
                run.brightness = pick(pelu_rd16(c + k_brightness), runs[0].brightness);
                run.opacity = pick(pelu_rd16(c + k_opacity), runs[0].opacity);
                run.fill_opacity = pick(pelu_rd16(c + k_fill_opacity), runs[0].fill_opacity);
                const uint32_t fill = pelu_rd32(c + k_fill);
                run.fill = fill == k_unset || fill == 0xC0000000u ? runs[0].fill : fill;
            }
        }
        child += prv_span(c);
    }
    return count;
}

void prv_draw_text(tWalk* w, const uint8_t* r, PELUelementOffset offset, uint32_t index) {
    PELUcanvas* canvas = w->canvas;
    // The run array belongs to the canvas and is filled again for each text element, so the runs
    // hold good only until the next text is drawn.
    PELUtextRun* runs = canvas->runs;
    const int32_t count = prv_runs(w, r, offset, runs);
    // Offset of the characters in the record, which differs by kind. A textArc has a 4-byte radius
    // and a 4-byte start angle that plain text lacks, hence 114 instead of 106.
    const uint32_t buffer = index == k_text ? 106 : index == k_text_arc ? 114 : 112;
    const char* text = reinterpret_cast<const char*>(r + buffer);
    const int32_t length = pelu_rd16(r + k_text_length);
    const char* family = get_svgml_name_string(w->view, pelu_rd16(r + k_font_family));
    const int16_t layer = prv_layer_of(r);
    if (index == k_text_area) {
        PELUcanvasTextArea a = {};
        a.display = r[k_display];
        a.visibility = r[k_visibility];
        a.font_family = family;
        a.font_size = prv_i16(r + k_font_size);
        a.font_weight = r[k_font_weight];
        a.text_decoration = r[k_text_decoration];
        a.text_transform = r[k_text_transform];
        a.letter_spacing = prv_i16(r + k_letter_spacing);
        a.text_overflow = r[k_text_overflow];
        a.text_anchor = r[k_text_anchor];
        a.display_align = r[102];
        a.writing_mode = r[k_writing_mode];
        a.baseline = prv_i16(r + 94);
        a.line_increment = prv_i16(r + k_line_increment);
        a.rows = prv_i16(r + 96);
        a.run_count = count;
        a.runs = runs;
        a.text = text;
        a.length = length;
        if (a.writing_mode == k_writing_bidi) {
            // the full layout lives in the element's line cache between frames
            a.layout_cache = get_textarea_line_cache(const_cast<uint8_t*>(r));
            draw_canvas_bidi_textarea(canvas, layer, pelu_rd32(r + 72), pelu_rd32(r + 76), pelu_rd32(r + 80),
                                      pelu_rd32(r + 84), &a, nullptr);
        } else {
            draw_canvas_textarea(canvas, layer, pelu_rd32(r + 72), pelu_rd32(r + 76), pelu_rd32(r + 80),
                                 pelu_rd32(r + 84), &a);
        }
        return;
    }
    PELUcanvasText t = {};
    // Plain text and textArc share this path. With radius and angle unset, the canvas call is told
    // that there is no arc to follow.
    t.radius = index == k_text_arc ? pelu_rd32(r + 96) : k_unset;
    t.start_angle = index == k_text_arc ? pelu_rd32(r + 100) : k_unset;
    t.display = r[k_display];
    t.visibility = r[k_visibility];
    t.font_family = family;
    t.font_size = prv_i16(r + k_font_size);
    t.min_font_size = prv_i16(r + k_min_font_size);
    t.font_step_size = prv_i16(r + k_font_step_size);
    t.font_weight = r[k_font_weight];
    t.text_decoration = r[k_text_decoration];
    t.text_transform = r[k_text_transform];
    t.letter_spacing = prv_i16(r + k_letter_spacing);
    t.text_overflow = r[k_text_overflow];
    t.text_anchor = r[k_text_anchor];
    t.writing_mode = r[k_writing_mode];
    // Both cache pointers lead into the record itself, so measurements made while drawing stay
    // with the element. This is why the const is cast away, and why the record must remain in
    // place during the call.
    t.cache = const_cast<uint8_t*>(r) + 94;
    // A textArc keeps its second measurement after its radius and start angle.
    t.cache_size = const_cast<uint8_t*>(r) + (index == k_text_arc ? 104 : 96);
    t.run_count = count;
    t.runs = runs;
    t.text = text;
    t.length = length;
    draw_canvas_text(canvas, layer, pelu_rd32(r + 72), pelu_rd32(r + 76), pelu_rd32(r + 80), pelu_rd32(r + 84), &t);
}

// Reads the gradient block shared by both gradient kinds: the type at 47, four coordinates from
// 48, four colours at 64, 68, 72 and 76, and four opacities at 80, 82, 84 and 86. The shape's own
// fields follow from 88.
PELUcanvasGradient prv_gradient(const uint8_t* r) {
    PELUcanvasGradient gr;
    gr.type = r[47];
    gr.x1 = pelu_rd32(r + 48);
    gr.y1 = pelu_rd32(r + 52);
    gr.x2 = pelu_rd32(r + 56);
    gr.y2 = pelu_rd32(r + 60);
    for (int i = 0; i < 4; ++i) {
        gr.colours[i] = pelu_rd32(r + 64 + 4 * i);
        gr.opacities[i] = pelu_rd16(r + 80 + 2 * i);
    }
    return gr;
}

// The image element's picture over its box; false ends the walk.
bool prv_draw_image(tWalk* w, uint8_t* r) {
    PELUcanvas* canvas = w->canvas;
    set_canvas_box(canvas, pelu_rd32(r + 48), pelu_rd32(r + 52), pelu_rd32(r + 56), pelu_rd32(r + 60), 1);
    const char* href = reinterpret_cast<const char*>(r + 72);
    // An image without a source is not an error: its box has been set, nothing is drawn and the
    // walk goes on.
    if (href[0] == '\0') return true;
    char path[256];
    if (make_svgml_path(w->view->data->name, href, path, sizeof(path)) != 0) return false;
    int32_t rom = prv_i32(r + 64);
    const bool sync = r[47] == k_load_sync;
    const int32_t rc = draw_canvas_image(canvas, sync ? 2 : 1, path, &rom);
    // The draw call may change this word, so it is stored back before the result is looked at, and
    // the next frame starts from the updated value.
    pelu_wr32(r + 64, static_cast<uint32_t>(rom));
    // A failed draw does not end the walk. A synchronous image is switched to asynchronous loading
    // here, so that later frames do not ask for the synchronous load again.
    if (rc != 0) {
        prv_mark_redraw(w);
        if (sync) r[47] = k_load_async;
    }
    return true;
}

// A viewport element after its box is set; false skips its subtree.
bool prv_enter_viewport(tWalk* w, uint8_t* r, PELUelementOffset offset, uint32_t index, tOpen* entry) {
    PELUcanvas* canvas = w->canvas;
    // Prepares the box, surface and filters of a viewport. The checks that can skip the subtree
    // come first, so no surface is created for an element that will not be drawn.
    const uint8_t overflow = prv_root_overflow(w, r, offset);
    set_canvas_box(canvas, pelu_rd32(r + k_vp_x), pelu_rd32(r + k_vp_y), pelu_rd32(r + k_vp_width),
                   pelu_rd32(r + k_vp_height), overflow == k_overflow_visible ? 1 : 0);
    PELUcanvasContext* c = get_canvas_context(canvas);
    // Only a clipped viewport can be skipped by its box, since with visible overflow the children
    // may draw outside it. An empty width or height is tested as 1, so that a viewport without a
    // size is not dropped for that reason alone.
    if (overflow != k_overflow_visible) {
        const int32_t bw = c->width > 0 ? c->width : 1;
        const int32_t bh = c->height > 0 ? c->height : 1;
        if (resolve_canvas_rect(canvas, 0, 0, bw, bh)) return false;
    }
    // In selection, such an element answers for its whole box: one filled rectangle is drawn under
    // its name and the children are skipped, so a hit anywhere inside reports the element and not
    // a child.
    if (is_canvas_selecting(canvas) && (pelu_rd32(r) & PELU_KIND_INTERACTION) &&
        r[k_pointer_events] == k_pointer_interior) {
        PELUgraphics* g = get_canvas_graphics(canvas);
        if (g != nullptr) draw_graphics_rect(g, 0, 0, 0, 0, c->width, c->height, 0xFFFFFFFFu, PELU_CANVAS_ONE);
        return false;
    }
    const int32_t surface = prv_i32(pelu_viewport_surface(r));
    if (prv_surface_alive(canvas, surface)) {
        // Drawn from the surface at the close; the children stay as they were.
        entry->surface = true;
        return false;
    }
    const bool on_layer = is_canvas_layer_drawn(canvas, static_cast<int16_t>(PELU_CANVAS_UNSET16));
    const bool hinted =
        prv_is_styled(r) && (pelu_rd16(r + k_rendering_hint) & 0x100) != 0 && pelu_rd16(r + k_rendering_hint) != 0x8000;
    const bool filtered = pelu_rd16(r + k_vp_filter) != 0 || (prv_is_styled(r) && pelu_rd16(r + k_mask_name) != 0);
    // A cached element inside another one's surface draws straight into it.
    const bool in_surface = (canvas->flags & PELU_CANVAS_LAYER_FILTER) != 0;
    // A new surface is made only in the pass for the element's own layer, never while selecting,
    // and not inside another surface. Mask instances draw directly as well. In all these cases the
    // children are simply drawn into the current target.
    if (on_layer && (hinted || filtered) && index != k_mask_instance && !is_canvas_selecting(canvas) && !in_surface) {
        r[PELU_VIEWPORT_SURFACE_FLAGS] =
            static_cast<uint8_t>(r[PELU_VIEWPORT_SURFACE_FLAGS] & ~PELU_SURFACE_EFFECTS_APPLIED);
        const int32_t created = new_canvas_surface(canvas);
        if (created != PELU_UNDEFINED && created >= 0) {
            pelu_wr32(pelu_viewport_surface(r), static_cast<uint32_t>(created));
            if (set_canvas_surface(canvas, created, 1) == 0) {
                enable_canvas_filters(canvas, 0x20);
                reset_canvas_clip(canvas);
                entry->surface = true;
            }
        }
    }
    // Bit 0x08 is set in the layer 0 pass only. prv_finish_surface clears it again, together with
    // the 0x02 that prv_close adds, when an enclosing surface that is not itself nested is
    // finished.
    if (index == k_mask_instance && canvas->rendering_layer == 0) {
        enable_canvas_filters(canvas, 0x08);
        translate_canvas(canvas, pelu_rd32(r + k_vp_x), pelu_rd32(r + k_vp_y), k_unset);
    }
    if (index == k_canvas) {
        // The old values are kept and restored instead of being reset, so that a draw callback
        // which leads to another canvas being drawn on this thread leaves the outer one in force.
        // The drawing contexts come before the callback, so the callback draws over them.
        const PELUelementOffset saved = s_drawing_canvas;
        PELUview* saved_view = s_drawing_view;
        s_drawing_canvas = offset;
        s_drawing_view = w->view;
        draw_svgml_drawing_contexts(w->view, offset);
        if (w->view->data->callback != nullptr) {
            draw_canvas_callback(canvas, r[k_display], w->view, offset, w->ticks, PELU_EVENT_CANVAS_DRAW,
                                 w->view->data->callback);
        }
        s_drawing_canvas = saved;
        s_drawing_view = saved_view;
    }
    return true;
}

// Draws one element; false skips its subtree (the element's context, if it
// pushed one, stays open until its range ends).
bool prv_element(tWalk* w, uint8_t* r, PELUelementOffset offset, uint32_t index, tOpen* entry, int32_t* status) {
    PELUcanvas* canvas = w->canvas;
    // Built for every kind, also for those that ignore it, as prv_style gives the unset style to
    // records without presentation fields. The offsets in the cases below are fixed by the record
    // layout of each kind.
    const PELUcanvasStyle style = prv_style(r);
    switch (index) {
        case k_arc:
            draw_canvas_arc(canvas, &style, pelu_rd32(r + 48), pelu_rd32(r + 52), pelu_rd32(r + 56), pelu_rd32(r + 60),
                            pelu_rd32(r + 64), pelu_rd32(r + 68), prv_i16(r + 72));
            break;
        case k_circle:
            draw_canvas_circle(canvas, &style, pelu_rd32(r + 48), pelu_rd32(r + 52), pelu_rd32(r + 56));
            break;
        case k_line:
            draw_canvas_line(canvas, &style, pelu_rd32(r + 48), pelu_rd32(r + 52), pelu_rd32(r + 56), pelu_rd32(r + 60),
                             pelu_rd32(r + 64), r[47]);
            break;
        case k_path: draw_canvas_path(canvas, &style, r + 57, pelu_rd32(r + 48), r[47]); break;
        case k_rect:
            draw_canvas_rect(canvas, &style, pelu_rd32(r + 48), pelu_rd32(r + 52), pelu_rd32(r + 56), pelu_rd32(r + 60),
                             pelu_rd32(r + 64), pelu_rd32(r + 68));
            break;
        case k_gradient_rect: {
            const PELUcanvasGradient gr = prv_gradient(r);
            draw_canvas_gradient_rect(canvas, &style, pelu_rd32(r + 88), pelu_rd32(r + 92), pelu_rd32(r + 96),
                                      pelu_rd32(r + 100), &gr);
            break;
        }
        case k_gradient_arc: {
            const PELUcanvasGradient gr = prv_gradient(r);
            draw_canvas_gradient_arc(canvas, &style, pelu_rd32(r + 88), pelu_rd32(r + 92), pelu_rd32(r + 96),
                                     pelu_rd32(r + 100), pelu_rd32(r + 104), pelu_rd32(r + 108), prv_i16(r + 112), &gr);
            break;
        }
        case k_text:
        case k_text_arc:
        case k_text_area: prv_draw_text(w, r, offset, index); break;
        case k_image:
            if (!prv_draw_image(w, r)) *status = prv_error(PELU_ERR_INVALID, "draw_one_svgml_layer", __LINE__);
            // The children of an image are not walked, whether or not the picture could be drawn.
            // Only a path that cannot be built sets the status, which ends the walk.
            return false;
        case k_drawing_record: {
            const PELUtextureRecord* t = nullptr;
            // The record holds a pointer to the texture record. It is copied out bytewise because
            // a record need not be aligned for a pointer. A null pointer draws nothing, and an
            // unknown format is logged without ending the walk.
            std::memcpy(&t, r + 72, sizeof(t));
            if (t != nullptr && t->type != 8 && t->type != 0x565 && t->type != 0x8888) {
                pelu_log("Not supported texture format = %d for the texture element", static_cast<int>(t->type));
            } else if (t != nullptr) {
                const uint32_t format = t->type == 8 ? 0x00080008u : t->type == 0x565 ? 0x00100565u : 0x00208888u;
                draw_canvas_texture(canvas, &style, pelu_rd32(r + 48), pelu_rd32(r + 52), pelu_rd32(r + 56),
                                    pelu_rd32(r + 60), static_cast<uint16_t>(PELU_CANVAS_UNSET16), format,
                                    static_cast<int32_t>(t->width), static_cast<int32_t>(t->height),
                                    static_cast<int32_t>(t->bytes_per_row * t->height), t->pixels);
            }
            break;
        }
        case k_feblur: {
            const int16_t radius = prv_i16(r + 20);
            const uint16_t step = pelu_rd16(r + 22);
            const uint16_t angle = pelu_rd16(r + 24);
            if (radius >= 1 && radius != static_cast<int16_t>(0x8000) && step != 0x8000 && angle != 0x8000) {
                const int16_t s = static_cast<int16_t>(step);
                // The angle is stored in degrees and passed on as a direction: 0 gives (1, 0) and
                // 90 gives about (0, 1). A step below 1 is raised to 1. A radius below 1 adds no
                // effect at all.
                const double a = static_cast<int16_t>(angle) * 3.14159265358979323846 / 180.0;
                PELUcanvasEffect e = {
                    radius, s > 1 ? s : 1, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 8, 0};
                add_canvas_effect(canvas, &e);
            }
            break;
        }
        case k_g: {
            // Move, turn and scale do not commute, so changing the order of these calls would
            // shift or distort every group that uses more than one of them.
            translate_canvas(canvas, pelu_rd32(r + 60), pelu_rd32(r + 64), pelu_rd32(r + 68));
            rotate_canvas(canvas, prv_i32(r + 72), prv_i32(r + 76), prv_i32(r + 80), prv_i32(r + 84));
            const int32_t sx = prv_i32(r + 88), sy = prv_i32(r + 92), sz = prv_i32(r + 96);
            if (static_cast<uint32_t>(sx) != k_unset || static_cast<uint32_t>(sy) != k_unset ||
                static_cast<uint32_t>(sz) != k_unset) {
                scale_canvas(canvas, sx, sy, sz);
            }
            break;
        }
        case k_section: {
            set_canvas_box(canvas, pelu_rd32(r + 20), pelu_rd32(r + 24), pelu_rd32(r + 28), pelu_rd32(r + 32), 1);
            const PELUcanvasContext* c = get_canvas_context(canvas);
            // A section whose box falls outside the visible area is skipped with everything in it.
            // As for viewports, an empty side is tested as 1.
            if (resolve_canvas_rect(canvas, 0, 0, c->width > 0 ? c->width : 1, c->height > 0 ? c->height : 1)) {
                return false;
            }
            break;
        }
        case k_canvas:
        case k_svg:
        case k_use:
        case k_mask_instance: return prv_enter_viewport(w, r, offset, index, entry);
        default: break;
    }
    return true;
}

// Debug overlay: a red outline along the inspected element's box, the far
// edges two pixels in; relative positions stay relative.
void prv_outline_box(tWalk* w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    PELUcanvasStyle s = canvas_style_unset();
    s.display = PELU_DISPLAY_INLINE;
    s.visibility = 1;
    s.opacity = PELU_CANVAS_ONE;
    s.fill = 0x000000FFu;
    s.fill_opacity = PELU_CANVAS_ONE;
    PELUcanvas* canvas = w->canvas;
    draw_canvas_line(canvas, &s, left, top, right, top, 1, 'D');
    draw_canvas_line(canvas, &s, right, top, right, bottom, 1, 'D');
    draw_canvas_line(canvas, &s, right, bottom, left, bottom, 1, 'D');
    draw_canvas_line(canvas, &s, left, bottom, left, top, 1, 'D');
}

// Adds two packed lengths: pixels in the low 16 bits, percent in the next 12 and flags in the top
// 4, taken from the position. 25% plus 50% gives 0x190000 and 0x320000, so 75% with -2 pixels, or
// 0x004BFFFE. The cast to 16 bits keeps the negative pixels from borrowing from the percent.
uint32_t prv_far_edge(uint32_t position, uint32_t size) {
    const uint32_t base = position == k_unset ? 0 : position;
    const uint32_t pixels = static_cast<uint16_t>((base & 0xFFFF) + (size & 0xFFFF) - 2);
    const uint32_t percent = (((base >> 16) & 0xFFF) + ((size >> 16) & 0xFFF)) & 0xFFF;
    return (base & 0xF0000000u) | (percent << 16) | pixels;
}

void prv_outline(tWalk* w, const uint8_t* r, bool container) {
    PELUcanvasContext* c = get_canvas_context(w->canvas);
    // Drawing lines moves the pen, which later elements may take their position from. It is saved
    // here and restored at the end so that the overlay leaves the picture's layout alone.
    const int32_t pen_x = c->pen_x, pen_y = c->pen_y;
    if (container) {
        // The element's box is its own context by now.
        prv_outline_box(w, 0, 0, static_cast<uint16_t>(c->width - 2), static_cast<uint16_t>(c->height - 2));
    } else {
        auto length = [r](uint32_t id) {
            const uint32_t at = get_elem_attribute_offset(r, id, nullptr);
            return at == k_unset ? k_unset : pelu_rd32(r + at);
        };
        const uint32_t x = length(kpelu_attr_x), y = length(kpelu_attr_y);
        const uint32_t width = length(kpelu_attr_width), height = length(kpelu_attr_height);
        // Elements without both a width and a height, such as circles and lines, get no outline. A
        // missing position counts as 0.
        if (width != k_unset && height != k_unset) {
            prv_outline_box(w, x == k_unset ? 0 : x, y == k_unset ? 0 : y, prv_far_edge(x, width),
                            prv_far_edge(y, height));
        }
    }
    // The outline is no part of the layout.
    c->pen_x = pen_x;
    c->pen_y = pen_y;
}

// A flexible viewport takes the size of what it holds before it draws; a
// resized root resizes the view's viewport.
void prv_size_flexible(PELUview* view, PELUelementOffset off, uint8_t* r) {
    const uint8_t display = r[k_display];
    if (display != PELU_DISPLAY_FLEXIBLE && display != PELU_DISPLAY_FLEXIBLE_WIDTH &&
        display != PELU_DISPLAY_FLEXIBLE_HEIGHT) {
        return;
    }
    set_flexible_element_size(view, off, r, display);
    // Only the root element decides the size of the view. Nested flexible viewports have been
    // resized in their own records by now and need nothing more.
    if (off != view->start) return;
    constexpr uint32_t k_root_width = 72, k_root_height = 76;
    // The low 16 bits are the pixel part of the length. A root that is flexible in one direction
    // only leaves the other side of the viewport as it was.
    if (display != PELU_DISPLAY_FLEXIBLE_HEIGHT) view->data->viewport_width = pelu_rd32(r + k_root_width) & 0xFFFF;
    if (display != PELU_DISPLAY_FLEXIBLE_WIDTH) view->data->viewport_height = pelu_rd32(r + k_root_height) & 0xFFFF;
}

int32_t prv_walk(tWalk* w, PELUelementOffset first, PELUelementOffset end) {
    PELUview* view = w->view;
    PELUcanvas* canvas = w->canvas;
    int32_t status = 0;
    PELUelementOffset off = first;
    // Entries below this depth belong to the caller, so the closing loops stop here and this walk
    // closes only what it opened itself.
    const int32_t base = w->depth;
    while (off < end && status == 0) {
        uint8_t* r = prv_record(view, off);
        if (r == nullptr) {
            status = prv_error(PELU_ERR_INVALID, "draw_one_svgml_layer", __LINE__);
            break;
        }
        const uint32_t kind = pelu_rec_kind(r);
        const uint32_t index = kind & PELU_KIND_INDEX_MASK;
        // Records lie in the buffer in document order, each followed by its children. Adding the
        // span skips a subtree, and adding the own size enters it: for a record at 100 with own
        // size 40 and span 200, the first child is at 140 and the next sibling at 300.
        const PELUelementOffset next = off + prv_span(r);
        while (w->depth > base && off >= w->open[w->depth - 1].end) prv_close(w);
        if (kind & PELU_KIND_NOT_DRAWN) {
            off = next;
            continue;
        }
        const bool styled = (kind & PELU_KIND_PRESENTATION) != 0;
        // Elements that are not displayed are left before a context is pushed or their layer is
        // counted, so a layer used only by hidden elements costs no extra pass.
        if (styled && r[k_display] == PELU_CANVAS_NONE8) {
            off = next;
            continue;
        }
        if (styled && prv_is_viewport(index)) prv_size_flexible(view, off, r);
        // The element's offset serves as its selection name, so a hit can be traced back to the
        // record that was drawn.
        if (w->name_elements) set_canvas_select_name(canvas, static_cast<intptr_t>(off));
        const int16_t own_layer = prv_layer_of(r);
        // Layers add up along the ancestors, the context holding the sum so far. The lowest total
        // above the current layer is kept: on layer 0, elements on 5 and 2 leave 2 for the next
        // pass. This must come before the push, while the context is still the parent's.
        const int32_t total = get_canvas_layer(canvas) + own_layer;
        if (total > w->layer && total < w->next) w->next = static_cast<int16_t>(total);
        const bool container = prv_is_container(index);
        const bool has_children = next > off + pelu_rec_own(r);
        if (container) {
            if (push_canvas_context(canvas) != 0) {
                status = PELU_ERR_INVALID;
                break;
            }
            if (styled) {
                // The container's own values go into the new context, where its children inherit
                // them, and vanish with the pop. Font settings follow only for kinds that carry
                // the text group.
                set_canvas_layer(canvas, own_layer);
                const PELUcanvasStyle s = prv_style(r);
                set_canvas_color(canvas, s.display, s.visibility, s.brightness, s.opacity, s.fill, s.fill_opacity);
                if (kind & PELU_KIND_TEXT) {
                    set_canvas_font(canvas, get_svgml_name_string(view, pelu_rd16(r + k_font_family)),
                                    prv_i16(r + k_font_size), prv_i16(r + k_min_font_size),
                                    prv_i16(r + k_font_step_size), prv_i16(r + k_line_increment), r[k_font_weight],
                                    r[k_text_decoration], r[k_text_transform], 'P');
                }
            }
        }
        uint16_t hint_filters = 0;
        if (styled) {
            const uint16_t hint = pelu_rd16(r + k_rendering_hint);
            if (hint != 0x8000 && (hint & 5) != 0) {
                // The returned bits are kept, and exactly those are turned off after the element.
                // For a container they are set in its own context and end with it.
                hint_filters = static_cast<uint16_t>(enable_canvas_filters(canvas, static_cast<uint16_t>(hint & 5)));
            }
        }
        tOpen entry = {off, next, index, container, false};
        const bool walk_children = prv_element(w, r, off, index, &entry, &status);
        if (off == view->data->inspected && w->layer == 0 && glueGetFlag(view->glue, kpelu_option_grid)) {
            prv_outline(w, r, container);
        }
        // Hint filters end with the element, or with its context for viewports.
        if (hint_filters != 0 && !prv_is_viewport(index)) {
            if (!container) disable_canvas_filters(canvas, hint_filters);
        }
        // A container is entered on the stack even when it has no children, so that finishing its
        // surface and popping its context happen in one place, prv_close.
        if (container || has_children) {
            if (w->depth >= k_max_open) {
                status = prv_error(PELU_ERR_INVALID, "draw_one_svgml_layer", __LINE__);
                // This element is not on the stack yet, so the closing loop at the end would miss
                // its context. It has to be popped here to keep pushes and pops balanced.
                if (container) pop_canvas_context(canvas);
                break;
            }
            w->open[w->depth++] = entry;
            if (!walk_children) {
                prv_close(w);
                off = next;
                continue;
            }
            // Continues with the first child. For a container without children this is already the
            // next sibling, and the element is closed when the loop gets there.
            off += pelu_rec_own(r);
            continue;
        }
        off = next;
    }
    while (w->depth > base) prv_close(w);
    return status;
}

// Sets every field except the open array, whose entries are written before they are read. A next
// still equal to PELU_NO_LAYER after the walk means that no higher layer is in use.
void prv_init_walk(tWalk* w, PELUview* view, PELUcanvas* canvas, int16_t layer) {
    w->view = view;
    w->canvas = canvas;
    w->layer = layer;
    w->next = PELU_NO_LAYER;
    w->depth = 0;
    w->ticks = static_cast<int64_t>(glueGetTicks());
    w->name_elements = is_canvas_selecting(canvas) && (view->flags_a & 0x80000000u) == 0;
}

uint32_t prv_root_kind_ok(const uint8_t* r) {
    const uint32_t index = prv_index(r);
    return index == k_svg || index == k_use;
}

}  // namespace

PELUelementOffset get_svgml_drawing_canvas(PELUview* view) {
    // Answers k_unset for any view other than the one being drawn on this thread, and also when no
    // canvas element is being drawn.
    return view != nullptr && view == s_drawing_view ? s_drawing_canvas : k_unset;
}

int32_t draw_svgml_range(PELUview* view, PELUelementOffset first, PELUelementOffset end, int16_t* next) {
    PELUcanvas* canvas = view != nullptr ? glueGetCanvasContext(view->glue) : nullptr;
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "draw_svgml_range", __LINE__);
    tWalk* w = static_cast<tWalk*>(glueAllocMemory(view->glue, PELU_MEM_CANVAS, sizeof(tWalk)));
    if (w == nullptr) return prv_error(PELU_ERR_NO_MEMORY, "draw_svgml_range", __LINE__);
    // Uses the canvas's current rendering layer and does not reset the canvas, so the range is
    // drawn into whatever context is in force. The walk state is allocated, and is freed after the
    // walk whatever its result.
    prv_init_walk(w, view, canvas, canvas->rendering_layer);
    const int32_t rc = prv_walk(w, first, end);
    if (next != nullptr) *next = w->next;
    glueFreeMemory(view->glue, w);
    return rc;
}

int32_t draw_one_svgml_layer(PELUview* view, int16_t layer, int16_t* next) {
    PELUcanvas* canvas = view != nullptr ? glueGetCanvasContext(view->glue) : nullptr;
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "draw_one_svgml_layer", __LINE__);
    tWalk w;
    prv_init_walk(&w, view, canvas, layer);
    // One pass over the whole document for one layer. The caller must have set the same number as
    // the canvas's rendering layer, because the canvas calls and prv_enter_viewport go by that
    // value.
    const int32_t rc = prv_walk(&w, view->start, view->end);
    if (next != nullptr) *next = w.next;
    return rc;
}

int32_t draw_one_svgml(PELUview* view) {
    if (view == nullptr) return prv_error(PELU_ERR_INVALID, "draw_one_svgml", __LINE__);
    // An empty view, or one with neither drawn flag set, counts as success and leaves the canvas
    // untouched.
    if (view->end <= view->start || (view->flags_b & (PELU_VIEW_B_DRAWN | PELU_VIEW_B_DRAWN_PLAIN)) == 0) return 0;
    PELUcanvas* canvas = glueGetCanvasContext(view->glue);
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "draw_one_svgml", __LINE__);
    reset_canvas(canvas);
    const int32_t vw = static_cast<int32_t>(view->data->viewport_width);
    const int32_t vh = static_cast<int32_t>(view->data->viewport_height);
    int32_t pushed = 0;
    // A portrait document on a landscape canvas, such as 240x320 on 320x240, is turned by a
    // quarter; the branch below handles the reverse. A square document or canvas is never turned.
    if (vw < vh && canvas->height < canvas->width) {
        if (push_canvas_context(canvas) == 0) {
            ++pushed;
            set_canvas_box(canvas, 0, 0, static_cast<uint32_t>(vw), static_cast<uint32_t>(vh), 1);
            rotate_canvas(canvas, -90 * PELU_CANVAS_ONE, 0, 0, PELU_CANVAS_ONE);
            // The quarter turn would leave the picture outside the canvas, so it is moved back by
            // the viewport width. The mask keeps the sign out of the percent and flag bits of a
            // packed length: -240 becomes 0xFF10.
            translate_canvas(canvas, static_cast<uint32_t>(-vw) & 0xFFFF, 0, k_unset);
        }
    } else if (vh < vw && canvas->width < canvas->height) {
        if (push_canvas_context(canvas) == 0) {
            ++pushed;
            set_canvas_box(canvas, 0, 0, static_cast<uint32_t>(vw), static_cast<uint32_t>(vh), 1);
            rotate_canvas(canvas, 90 * PELU_CANVAS_ONE, 0, 0, PELU_CANVAS_ONE);
            translate_canvas(canvas, 0, static_cast<uint32_t>(-vh) & 0xFFFF, k_unset);
        }
    }
    const uint32_t tw = view->data->target_width, th = view->data->target_height;
    if (tw != k_unset && th != k_unset && (static_cast<int32_t>(tw) != vw || static_cast<int32_t>(th) != vh) &&
        vw > 0 && vh > 0) {
        // A context already pushed for the rotation is used for the scale as well. If no context
        // could be pushed, the document is drawn unscaled, since scaling the base context could
        // not be undone by a pop.
        if (pushed == 0 && push_canvas_context(canvas) == 0) {
            ++pushed;
            set_canvas_box(canvas, 0, 0, static_cast<uint32_t>(vw), static_cast<uint32_t>(vh), 1);
        }
        if (pushed != 0) {
            // The factor is 16.16: a target of 480 for a viewport of 320 gives 0x18000, or 1.5.
            // The shift is done in 64 bits because it would overflow a signed 32-bit value from a
            // width of 32768 on.
            scale_canvas(canvas, static_cast<int32_t>((static_cast<int64_t>(tw) << 16) / vw),
                         static_cast<int32_t>((static_cast<int64_t>(th) << 16) / vh), PELU_CANVAS_ONE);
        }
    }
    int32_t rc = 0;
    const uint8_t* root = prv_record(view, view->start);
    if (root == nullptr || !prv_root_kind_ok(root)) {
        rc = prv_error(PELU_ERR_INVALID, "draw_one_svgml", __LINE__);
    } else {
        const uint32_t fill = pelu_rd32(root + k_vp_fill);
        if (fill != k_unset && fill != PELU_CANVAS_COLOUR_NONE) {
            const PELUcanvasContext* c = get_canvas_context(canvas);
            const uint32_t xl = pelu_rd32(root + k_vp_x), yl = pelu_rd32(root + k_vp_y);
            const uint32_t wl = pelu_rd32(root + k_vp_width), hl = pelu_rd32(root + k_vp_height);
            const int32_t x = resolve_canvas_length(xl, vw), y = resolve_canvas_length(yl, vh);
            const int32_t w = wl == k_unset ? vw : resolve_canvas_length(wl, vw);
            const int32_t h = hl == k_unset ? vh : resolve_canvas_length(hl, vh);
            // The fill is painted here only if the root's box leaves part of the viewport
            // uncovered. In a viewport 320 wide, a box at x 10 with width 310 is painted. A
            // missing width or height stands for that of the viewport.
            if (!(x <= 0 && y <= 0 && x + w >= vw && y + h >= vh) && w > 0 && h > 0) {
                PELUgraphics* g = get_canvas_graphics(canvas);
                (void)c;
                if (g != nullptr && !is_canvas_selecting(canvas)) {
                    draw_graphics_rect(g, x, y, 0, 0, w, h, fill | 0xFF000000u, PELU_CANVAS_ONE);
                }
            }
        }
        // Layer 0 is drawn first, and each pass reports the next higher layer in use, so a
        // document with layers 0, 5 and 2 takes three passes in the order 0, 2, 5. The check that
        // next is above layer guarantees that the loop ends.
        int16_t layer = 0;
        while (rc == 0) {
            set_canvas_rendering_layer(canvas, layer);
            int16_t next = PELU_NO_LAYER;
            rc = draw_one_svgml_layer(view, layer, &next);
            if (next == PELU_NO_LAYER || next <= layer) break;
            layer = next;
        }
        set_canvas_rendering_layer(canvas, 0);
    }
    while (pushed-- > 0) pop_canvas_context(canvas);
    return rc;
}

int32_t draw_svgml(PELUview* view) {
    if (view == nullptr) return prv_error(PELU_ERR_NO_ENTRY, "draw_svgml", __LINE__);
    PELUcanvas* canvas = glueGetCanvasContext(view->glue);
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "draw_svgml", __LINE__);
    PELUview* last = view;
    while (last->next != nullptr) last = last->next;
    PELUview* bottom = nullptr;
    // Searches from the top view downwards for the lowest one to draw. A visible view with bit 21
    // of flags_b set ends the search, so nothing beneath it is drawn. Hidden views are passed
    // over, even if they carry that bit.
    for (PELUview* v = last; v != nullptr; v = v->previous) {
        if ((v->flags_b & PELU_VIEW_B_VISIBLE) == 0) continue;
        bottom = v;
        if (v->flags_b & (1u << 21)) break;
    }
    if (bottom == nullptr) return prv_error(PELU_ERR_NO_ENTRY, "draw_svgml", __LINE__);
    const uint8_t* root = prv_record(bottom, bottom->start);
    if (root == nullptr || !prv_root_kind_ok(root)) return prv_error(PELU_ERR_INVALID, "draw_svgml", __LINE__);
    const uint32_t fill = pelu_rd32(root + k_vp_fill);
    uint32_t clear = 0;
    if (fill == 0xFF000000u)
        clear = 0;
    else if (fill != k_unset && fill != PELU_CANVAS_COLOUR_NONE)
        clear = fill | 0xFF000000u;
    // With the benchmark option the whole picture, including the clear, is drawn several times
    // before the frame is finished. A count below 1 still gives one pass.
    int32_t passes = 1;
    if (glueGetFlag(view->glue, kpelu_option_benchmark)) {
        passes = static_cast<int32_t>(view->glue->value12);
        if (passes < 1) passes = 1;
    }
    int32_t rc = 0;
    PELUview* drawn = bottom;
    for (int32_t pass = 0; pass < passes; ++pass) {
        clear_canvas(canvas, clear);
        for (PELUview* v = bottom; v != nullptr; v = v->next) {
            if (v != bottom && (v->flags_b & PELU_VIEW_B_VISIBLE) == 0) continue;
            // A view's error ends its own drawing only.
            const int32_t status = draw_one_svgml(v);
            // The first error is the one returned, while the views above the failing one are still
            // drawn.
            if (status != 0 && rc == 0) rc = status;
            // Remembers the topmost view drawn, whose viewport gives the grid its size.
            drawn = v;
        }
    }
    if (glueGetFlag(view->glue, kpelu_option_grid)) {
        // Brings the canvas back to its starting state, so that the grid is not affected by the
        // transforms or layers the views used.
        reset_canvas(canvas);
        set_canvas_rendering_layer(canvas, 0);
        const int32_t vw = static_cast<int32_t>(drawn->data->viewport_width);
        const int32_t vh = static_cast<int32_t>(drawn->data->viewport_height);
        PELUcanvasStyle s = canvas_style_unset();
        s.fill = 0x0000FF00u;
        for (int32_t x = 0; x < vw; x += 8) {
            // Lines are 8 pixels apart and every fourth is stronger: x 32 gets 0x8000, one half in
            // 16.16, while x 40 gets 0x4000, one quarter.
            s.opacity = x % 32 == 0 ? 0x8000 : 0x4000;
            draw_canvas_line(canvas, &s, static_cast<uint32_t>(x), 0, static_cast<uint32_t>(x),
                             static_cast<uint32_t>(vh), 1, 'D');
        }
        for (int32_t y = 0; y < vh; y += 8) {
            s.opacity = y % 32 == 0 ? 0x8000 : 0x4000;
            draw_canvas_line(canvas, &s, 0, static_cast<uint32_t>(y), static_cast<uint32_t>(vw),
                             static_cast<uint32_t>(y), 1, 'D');
        }
    }
    // Reached once per call, after all views and the grid, even if a view failed. The early error
    // returns above leave without finishing a frame.
    finish_canvas_frame(canvas);
    return rc;
}
