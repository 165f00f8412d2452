// The 2D canvas: context stack, transforms, clipping, filters, effects and surfaces.
#include "source/pelu/libpelu/svgml/canvas.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/graphics/graphics_effects.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_select.h"
#include "source/pelu/libpelu/graphics/graphics_surface.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"

namespace {

// The markers are declared unsigned in the header, while most arguments here are int32_t. These
// signed copies allow direct comparison; as a signed number, unset is the lowest 32-bit value.
constexpr int32_t k_unset32 = static_cast<int32_t>(PELU_CANVAS_UNSET);
constexpr int32_t k_inherit32 = static_cast<int32_t>(PELU_CANVAS_INHERIT);

// Reports the code and hands it back, so a failing path can report and return in one statement.
int32_t prv_error(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

bool prv_unset_or_inherit32(int32_t v) { return v == k_unset32 || v == k_inherit32; }
// The mask drops bit 6, the only bit in which 0x80 and 0xC0 differ, so one test catches both. The
// none marker 0xE0 becomes 0xA0 and does not match, so callers store it like an ordinary value.
bool prv_unset_or_inherit8(uint8_t v) { return (v & 0xBF) == 0x80; }

// Product of two 16.16 numbers. The operands are widened first because the raw product carries 32
// fraction bits: 0x8000 x 0x8000 is 0x40000000, and the shift brings it to 0x4000, a quarter.
int32_t prv_mul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16); }

// A factor multiplied down the tree: unset keeps it, inherit squares it.
int32_t prv_combine(int32_t inherited, int32_t own) {
    if (own == k_unset32) return inherited;
    // With an inherited 0x8000 (one half), inherit gives 0x4000, unset gives 0x8000, and an own
    // factor of 0x10000 also gives 0x8000.
    if (own == k_inherit32) return prv_mul(inherited, inherited);
    return prv_mul(inherited, own);
}

// The base context at index 0 has no parent, so callers must handle null.
PELUcanvasContext* prv_parent(PELUcanvas* canvas) {
    return canvas->index > 0 ? &canvas->contexts[canvas->index - 1] : nullptr;
}

void prv_init_context(PELUcanvas* canvas, PELUcanvasContext* c) {
    // Pens, layer, filters, rotation, clip flags and the effect count start at zero; the lines
    // below set what must start otherwise.
    std::memset(c, 0, sizeof(*c));
    c->width = canvas->width;
    c->height = canvas->height;
    c->depth = canvas->depth;
    // Scales and factors are multiplied into later, so they must start at one; a zero would stay
    // zero through every product.
    c->scale_x = c->scale_y = c->scale_z = PELU_CANVAS_ONE;
    c->axis_z = PELU_CANVAS_ONE;
    // The base context's coordinates are the canvas's, so its clip rectangle is
    // the whole canvas: clipping children intersect with it in their own frame.
    c->clip_flags = PELU_CLIP_WHOLE | PELU_CLIP_VALID;
    c->front_face = 1;
    c->display = PELU_DISPLAY_INLINE;
    c->visibility = 1;
    // Zero would be taken for a surface number, so the screen has to be set explicitly.
    c->surface = -1;
    c->brightness = PELU_CANVAS_ONE;
    c->opacity = PELU_CANVAS_ONE;
    c->fill_opacity = PELU_CANVAS_ONE;
    c->font_family = "";
    c->font_size = 32;
    c->min_font_size = static_cast<int16_t>(PELU_CANVAS_UNSET16);
    c->font_step_size = static_cast<int16_t>(PELU_CANVAS_UNSET16);
    c->line_increment = static_cast<int16_t>(PELU_CANVAS_UNSET16);
    c->overflow_visible = 1;
    c->clip_left = 0;
    c->clip_top = 0;
    c->clip_right = canvas->width;
    c->clip_bottom = canvas->height;
}

// Derives both canvas flags anew from the current context's filters, leaving the selecting flag
// alone. It has to run after any change to those filters or to the index, since
// is_canvas_layer_drawn reads only the flags.
void prv_sync_filter_flags(PELUcanvas* canvas) {
    const uint16_t f = canvas->contexts[canvas->index].filters;
    canvas->flags = static_cast<uint8_t>(canvas->flags & ~(PELU_CANVAS_LAYER_FILTER | PELU_CANVAS_ALPHA_FILTER));
    if (f & 0x20) canvas->flags |= PELU_CANVAS_LAYER_FILTER;
    if (f & 0x08) canvas->flags |= PELU_CANVAS_ALPHA_FILTER;
}

void prv_renderer_filters(PELUgraphics* g, uint16_t bits, bool on) {
    if (g == nullptr) return;
    // The renderer takes one filter per call, so the mask is split into its six low bits: 0x28
    // becomes a call for 0x08 and one for 0x20.
    for (int32_t bit = 1; bit <= 0x20; bit <<= 1) {
        if ((bits & bit) == 0) continue;
        if (on)
            enable_graphics_filter(g, bit);
        else
            disable_graphics_filter(g, bit);
    }
}

}  // namespace

// A null canvas yields a null renderer. Functions below that do not test the canvas themselves
// rely on this, and reach into it only after the renderer proved non-null.
PELUgraphics* get_canvas_graphics(PELUcanvas* canvas) {
    return canvas != nullptr ? glueGetGraphicsContext(canvas->glue) : nullptr;
}

int32_t resolve_canvas_length(uint32_t length, int32_t reference) {
    // The low 16 bits are a signed pixel count.
    const int32_t pixels = static_cast<int16_t>(length & 0xFFFF);
    // The left shift pushes out the top four bits, which hold the kind of length, and the
    // arithmetic right shift sign-extends the 12-bit percentage from bits 16 to 27. For 0x0032000A
    // and a reference of 200 this gives 50 percent and 10 pixels, so 100 + 10 = 110.
    const int32_t percent = static_cast<int32_t>(length << 4) >> 20;
    // The product is taken in 64 bits so a large reference cannot overflow it; the division rounds
    // toward zero.
    return pixels + static_cast<int32_t>(static_cast<int64_t>(percent) * reference / 100);
}

int32_t resolve_canvas_position(uint32_t length, int32_t reference, int32_t* pen) {
    // With the pen at 30, a relative 5 pixels returns 35 and leaves the pen at 30; a plain 5 sets
    // the pen to 0 and returns 5. The pen is not advanced by the value, so callers move it
    // themselves.
    if (!is_canvas_relative(length)) *pen = 0;
    return *pen + resolve_canvas_length(length, reference);
}

int32_t canvas_factor_from_short(uint16_t value) {
    // The markers are tested before scaling because their bit patterns are also valid negative
    // 16-bit numbers.
    if (value == 0x8000) return k_unset32;
    if (value == 0xC000) return k_inherit32;
    // Going from 8 to 16 fraction bits is a factor of 256: 0x0180, which is 1.5, becomes 0x18000.
    return static_cast<int32_t>(static_cast<int16_t>(value)) * 256;
}

PELUcanvas* create_canvas(PELUglueContext* glue, int32_t width, int32_t height, int32_t depth, int32_t dx, int32_t dy) {
    auto* canvas = static_cast<PELUcanvas*>(glueCallocMemory(glue, PELU_MEM_CANVAS, 1, sizeof(PELUcanvas)));
    if (canvas == nullptr) {
        prv_error(PELU_ERR_NO_MEMORY, "create_canvas", __LINE__);
        return nullptr;
    }
    // The glue pointer and sizes must be in place before reset_canvas, which finds the renderer
    // through the one and builds the base context from the others.
    canvas->glue = glue;
    canvas->width = width;
    canvas->height = height;
    canvas->depth = depth;
    canvas->viewport_dx = dx;
    canvas->viewport_dy = dy;
    glueSetCanvasContext(glue, canvas);
    if (reset_canvas(canvas) != 0) {
        // A failed reset takes back the registration before the memory goes, so the glue context
        // is not left pointing at a freed canvas.
        glueSetCanvasContext(glue, nullptr);
        glueFreeMemory(glue, canvas);
        return nullptr;
    }
    return canvas;
}

int32_t delete_canvas(PELUcanvas* canvas) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "delete_canvas", __LINE__);
    // The reset pops the renderer matrices that still open contexts had pushed, which is no longer
    // possible once the record is freed.
    reset_canvas(canvas);
    // Another canvas may have been registered since; its registration is left alone.
    if (glueGetCanvasContext(canvas->glue) == canvas) glueSetCanvasContext(canvas->glue, nullptr);
    glueFreeMemory(canvas->glue, canvas);
    return 0;
}

int32_t reset_canvas(PELUcanvas* canvas) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "reset_canvas", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    // Each pushed context also pushed one renderer matrix, so both stacks are unwound in step down
    // to the base.
    while (canvas->index > 0) {
        if (g != nullptr) pop_graphics_matrix(g);
        canvas->index--;
    }
    canvas->index = 0;
    // Only the selecting flag survives, so a reset in the middle of a selection pass does not end
    // that pass.
    canvas->flags = static_cast<uint8_t>(canvas->flags & PELU_CANVAS_SELECTING);
    prv_init_context(canvas, &canvas->contexts[0]);
    // Lifts the renderer's clip to match the base context, which covers the whole canvas.
    if (g != nullptr) set_graphics_clip_rect(g, 0, 0, PELU_UNDEFINED, PELU_UNDEFINED);
    return 0;
}

int32_t resize_canvas(PELUcanvas* canvas, int32_t width, int32_t height, int32_t depth, int32_t dx, int32_t dy) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "resize_canvas", __LINE__);
    // An unset argument keeps the present value, so a caller can change a single dimension.
    if (width != k_unset32) canvas->width = width;
    if (height != k_unset32) canvas->height = height;
    if (depth != k_unset32) canvas->depth = depth;
    if (dx != k_unset32) canvas->viewport_dx = dx;
    if (dy != k_unset32) canvas->viewport_dy = dy;
    // The reset follows the new sizes because the base context copies them. It also drops every
    // pushed context, so a resize belongs outside a push and pop pair.
    reset_canvas(canvas);
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) {
        return set_graphics_viewport(g, canvas->width, canvas->height, canvas->depth, canvas->viewport_dx,
                                     canvas->viewport_dy);
    }
    return 0;
}

int32_t get_canvas_size(PELUcanvas* canvas, int32_t* width, int32_t* height) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    if (width != nullptr) *width = canvas->width;
    if (height != nullptr) *height = canvas->height;
    return 0;
}

int32_t clear_canvas(PELUcanvas* canvas, uint32_t colour) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "clear_canvas", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    // Without a renderer there is nothing to clear, and that counts as success.
    if (g == nullptr) return 0;
    // In selection mode the renderer only keeps the colour.
    return clear_graphics(g, colour);
}

int32_t prepare_canvas(PELUcanvas* canvas, int32_t value) {
    if (canvas == nullptr || value != 0) return prv_error(PELU_ERR_INVALID, "prepare_canvas", __LINE__);
    return 0;
}

int32_t finish_canvas_frame(PELUcanvas* canvas) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "finish_canvas_frame", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr ? finish_graphics_frame(g) : 0;
}

// The result points into the canvas's own array. After a pop and a new push the same slot
// describes another context, so the pointer should not be kept across them.
PELUcanvasContext* get_canvas_context(PELUcanvas* canvas) {
    return canvas != nullptr ? &canvas->contexts[canvas->index] : nullptr;
}

int32_t push_canvas_context(PELUcanvas* canvas) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "push_canvas_context", __LINE__);
    // A full stack refuses the push and keeps the index where it is, so a
    // caller that does not pop after a failed push leaves the stack balanced.
    if (canvas->index >= PELU_CANVAS_CONTEXTS - 1) return prv_error(PELU_ERR_INVALID, "push_canvas_context", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    // The renderer's matrix is pushed before the index moves, so if it refuses, both stacks still
    // have the same depth.
    if (g != nullptr && push_graphics_matrix(g) != 0) {
        return prv_error(PELU_ERR_INVALID, "push_canvas_context", __LINE__);
    }
    // The reference stays bound to the old slot after the index moves, since the contexts are a
    // fixed array inside the canvas.
    const PELUcanvasContext& parent = canvas->contexts[canvas->index];
    canvas->index++;
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    std::memcpy(c, &parent, sizeof(*c));
    // The copy hands down box, pen, style, layer, filters and surface. Scale and rotation restart
    // because the renderer's matrix already holds the parent's; these fields describe just this
    // context's own step, which pop_canvas_context needs to map the pen back. Effects belong to a
    // single context and are not inherited.
    c->scale_x = c->scale_y = c->scale_z = PELU_CANVAS_ONE;
    c->rotation_angle = 0;
    c->effect_count = 0;
    c->overflow_visible = 1;
    // The translated and renderer bits tell what a context did itself. If a child inherited them,
    // its pop would move the parent's pen or restore a clip the child had never set.
    c->clip_flags = static_cast<uint8_t>(c->clip_flags & (PELU_CLIP_VALID | PELU_CLIP_WHOLE));
    return 0;
}

int32_t pop_canvas_context(PELUcanvas* canvas) {
    // The base context is never popped; reset_canvas rebuilds it instead.
    if (canvas == nullptr || canvas->index <= 0) return prv_error(PELU_ERR_INVALID, "pop_canvas_context", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    PELUcanvasContext* p = &canvas->contexts[canvas->index - 1];
    // A translated context drew in its own coordinates, so its final pen is carried into the
    // parent's. If translate_canvas left the parent's pen at 20 and the child's pen ends at 50,
    // the parent's becomes 70; with the child scaled by two it becomes 120.
    if (c->clip_flags & PELU_CLIP_TRANSLATED) {
        float px = static_cast<float>(c->pen_x);
        float py = static_cast<float>(c->pen_y);
        // Without rotation or scale the pen offset is the same in both frames, and the matrix work
        // is skipped.
        if (c->rotation_angle != 0 || c->scale_x != PELU_CANVAS_ONE || c->scale_y != PELU_CANVAS_ONE) {
            float m[16];
            load_identity_matrix(m);
            if (c->rotation_angle != 0) {
                // Angle and axis are 16.16, so dividing by 65536 gives the float values.
                rotate_matrix(m, static_cast<float>(c->rotation_angle) / 65536.0f, c->axis_x / 65536.0f,
                              c->axis_y / 65536.0f, c->axis_z / 65536.0f);
            }
            if (c->scale_x != PELU_CANVAS_ONE || c->scale_y != PELU_CANVAS_ONE) {
                scale_matrix(m, c->scale_x / 65536.0f, c->scale_y / 65536.0f, c->scale_z / 65536.0f);
            }
            // Only x and y go through the matrix; the depth pen is added further down as it
            // stands.
            const float v[4] = {px, py, 0.0f, 1.0f};
            float out[4];
            transform_vector(out, m, v);
            px = out[0];
            py = out[1];
        }
        // The cast cuts toward zero, so a transformed offset of 12.7 moves the pen by 12.
        p->pen_x += static_cast<int32_t>(px);
        p->pen_y += static_cast<int32_t>(py);
        p->pen_z += c->pen_z;
    }
    // Filters are compared in both directions. With 0x28 here and 0x21 in the parent, 0x08 is
    // switched off, 0x01 is switched on again, and the shared 0x20 is not touched.
    const uint16_t own = static_cast<uint16_t>(c->filters & ~p->filters);
    const uint16_t parents = static_cast<uint16_t>(p->filters & ~c->filters);
    prv_renderer_filters(g, own, false);
    const bool own_clip = (c->clip_flags & PELU_CLIP_RENDERER) != 0;
    const uint8_t face = c->front_face;
    canvas->index--;
    prv_renderer_filters(g, parents, true);
    // This reads the current context, so it has to come after the index has moved to the parent.
    prv_sync_filter_flags(canvas);
    int32_t rc = 0;
    if (g != nullptr) {
        if (face != p->front_face) set_graphics_front_face(g, p->front_face);
        // The renderer holds one clip rectangle, so a context that replaced it must put back the
        // one before it. The search goes from the parent down to the base for the nearest context
        // that set a renderer clip which still holds.
        if (own_clip) {
            bool restored = false;
            for (int32_t i = canvas->index; i >= 0; --i) {
                const PELUcanvasContext& a = canvas->contexts[i];
                if ((a.clip_flags & PELU_CLIP_RENDERER) && (a.clip_flags & PELU_CLIP_VALID)) {
                    // The stored rectangle is in that ancestor's coordinates, so the matrix in
                    // force when it was set is loaded first.
                    load_graphics_matrix(g, a.saved_matrix);
                    set_graphics_clip_rect(g, a.clip_left, a.clip_top, a.clip_right - a.clip_left,
                                           a.clip_bottom - a.clip_top);
                    restored = true;
                    break;
                }
            }
            // No ancestor had a renderer clip, so clipping is lifted.
            if (!restored) set_graphics_clip_rect(g, 0, 0, PELU_UNDEFINED, PELU_UNDEFINED);
        }
        // The pop comes last because the clip restore may have overwritten the top matrix; popping
        // discards that and brings back the parent's. If it fails, the index has already gone down
        // all the same.
        if (pop_graphics_matrix(g) != 0) rc = prv_error(PELU_ERR_INVALID, "pop_canvas_context", __LINE__);
    }
    return rc;
}

int32_t set_canvas_box(PELUcanvas* canvas, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int32_t overflow) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "set_canvas_box", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    PELUcanvasContext* p = prv_parent(canvas);
    // The context's width and height still hold the values copied from the parent, so percentages
    // refer to the parent's box. They are overwritten only after all four lengths are resolved.
    const int32_t gx = resolve_canvas_position(x, c->width, &c->pen_x);
    const int32_t gy = resolve_canvas_position(y, c->height, &c->pen_y);
    if (g != nullptr) translate_graphics(g, gx, gy, 0);
    // An unset size takes the whole inherited one, while a resolved negative size becomes an empty
    // box below.
    int32_t w = width == PELU_CANVAS_UNSET ? c->width : resolve_canvas_length(width, c->width);
    int32_t h = height == PELU_CANVAS_UNSET ? c->height : resolve_canvas_length(height, c->height);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    c->width = w;
    c->height = h;
    // The box's own coordinates start at its corner.
    c->pen_x = 0;
    c->pen_y = 0;
    // The parent's pen moves to the box's far corner so that a relative sibling continues from
    // there: pen 10, relative x of 5 and width 100 put the box at 15 and the pen at 115. A box
    // with display none takes no room.
    if (p != nullptr && c->display != PELU_CANVAS_NONE8) {
        p->pen_x = gx + w;
        p->pen_y = gy + h;
    }
    const bool parent_clip = p != nullptr ? (p->clip_flags & PELU_CLIP_VALID) != 0 : false;
    int32_t pl = 0, pt = 0, pr = 0, pb = 0;
    // Moves the parent's clip rectangle into the box's coordinates. With the box at x = 100, a
    // parent clip from 0 to 300 becomes -100 to 200.
    if (parent_clip) {
        pl = p->clip_left - gx;
        pt = p->clip_top - gy;
        pr = p->clip_right - gx;
        pb = p->clip_bottom - gy;
    }
    // A box that lets its content overflow adds no clip of its own. It only carries the parent's
    // rectangle over, and the renderer's clip stays as it was.
    if (overflow != 0) {
        if (parent_clip) {
            c->clip_left = pl;
            c->clip_top = pt;
            c->clip_right = pr;
            c->clip_bottom = pb;
        }
        return 0;
    }
    c->overflow_visible = 0;
    int32_t l = 0, t = 0, r = w, b = h;
    // The clip is the overlap of the box and the parent's rectangle: a 250 wide box against -100
    // to 200 leaves 0 to 200.
    if (parent_clip) {
        l = l > pl ? l : pl;
        t = t > pt ? t : pt;
        r = r < pr ? r : pr;
        b = b < pb ? b : pb;
        // When the two do not overlap, the edges are joined so that the width and height passed on
        // are zero, not negative.
        if (r < l) r = l;
        if (b < t) b = t;
    }
    c->clip_left = l;
    c->clip_top = t;
    c->clip_right = r;
    c->clip_bottom = b;
    c->clip_flags |= PELU_CLIP_VALID;
    // Still the whole canvas when the box holds all of the parent's, which was.
    const bool whole = parent_clip && (p->clip_flags & PELU_CLIP_WHOLE) && 0 <= pl && 0 <= pt && w >= pr && h >= pb;
    // A box that cuts nothing off the canvas needs no renderer clip, which also spares the restore
    // on pop.
    if (whole) {
        c->clip_flags |= PELU_CLIP_WHOLE;
        return 0;
    }
    c->clip_flags = static_cast<uint8_t>((c->clip_flags & ~PELU_CLIP_WHOLE) | PELU_CLIP_RENDERER);
    if (g != nullptr) {
        set_graphics_clip_rect(g, l, t, r - l, b - t);
        // The matrix is saved after the translation above, so it matches the frame of the
        // rectangle; pop_canvas_context loads the two together.
        get_graphics_matrix(g, c->saved_matrix);
    }
    return 0;
}

// Moves the origin and splits the pen between parent and child, so that adding the child's pen on
// pop gives the right place in the parent. The three axes follow the same rules in one loop.
int32_t translate_canvas(PELUcanvas* canvas, uint32_t x, uint32_t y, uint32_t z) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "translate_canvas", __LINE__);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    PELUcanvasContext* p = prv_parent(canvas);
    const uint32_t values[3] = {x, y, z};
    int32_t* own_pen[3] = {&c->pen_x, &c->pen_y, &c->pen_z};
    // The base context has no parent, so writes meant for the parent's pen land in these throwaway
    // values.
    int32_t dummy[3] = {0, 0, 0};
    int32_t* parent_pen[3] = {p != nullptr ? &p->pen_x : &dummy[0], p != nullptr ? &p->pen_y : &dummy[1],
                              p != nullptr ? &p->pen_z : &dummy[2]};
    const int32_t references[3] = {c->width, c->height, c->depth};
    int32_t t[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const uint32_t v = values[i];
        // An unset axis does not move, and the child keeps its pen. The parent gives up that
        // amount because the pop adds it back: with both pens at 40, the parent's drops to 0, and
        // a child pen that ends at 55 brings it to 55.
        if (v == PELU_CANVAS_UNSET) {
            *parent_pen[i] -= *own_pen[i];
            t[i] = 0;
        } else if (is_canvas_relative(v)) {
            *parent_pen[i] += static_cast<int16_t>(v & 0xFFFF);
            // A relative move starts at the pen: pen 40 and 10 pixels translate by 50. The child's
            // pen restarts at zero there, and the parent's stands at 50 as well.
            t[i] = resolve_canvas_length(v, references[i]) + *own_pen[i];
            *own_pen[i] = 0;
        } else {
            // An absolute move ignores the earlier pen, and the parent's pen is set to the new
            // origin.
            t[i] = resolve_canvas_length(v, references[i]);
            *own_pen[i] = 0;
            *parent_pen[i] = t[i];
        }
    }
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) translate_graphics(g, t[0], t[1], t[2]);
    // The translated bit makes the pop carry the pen back. The clip rectangle was in the old
    // coordinates, so it is marked as no longer holding, and resolve_canvas_rect then leaves the
    // decision to the renderer.
    c->clip_flags = static_cast<uint8_t>((c->clip_flags | PELU_CLIP_TRANSLATED) & ~(PELU_CLIP_VALID | PELU_CLIP_WHOLE));
    return 0;
}

int32_t rotate_canvas(PELUcanvas* canvas, int32_t angle, int32_t x, int32_t y, int32_t z) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "rotate_canvas", __LINE__);
    if (prv_unset_or_inherit32(angle)) return 0;
    // One missing component discards the whole axis in favour of z, which turns the drawing within
    // its plane.
    if (prv_unset_or_inherit32(x) || prv_unset_or_inherit32(y) || prv_unset_or_inherit32(z)) {
        x = 0;
        y = 0;
        z = PELU_CANVAS_ONE;
    }
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) rotate_graphics(g, angle, x, y, z);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // Kept for pop_canvas_context, which rotates the final pen by the same angle and axis.
    c->rotation_angle = angle;
    c->axis_x = x;
    c->axis_y = y;
    c->axis_z = z;
    // An upright rectangle does not describe the same area in turned coordinates, so the stored
    // clip no longer holds.
    c->clip_flags = static_cast<uint8_t>(c->clip_flags & ~(PELU_CLIP_VALID | PELU_CLIP_WHOLE));
    return 0;
}

int32_t scale_canvas(PELUcanvas* canvas, int32_t sx, int32_t sy, int32_t sz) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "scale_canvas", __LINE__);
    // The order matters: x is settled first because y and z fall back on it. A call with only x
    // given as 0x8000 halves all three axes.
    if (prv_unset_or_inherit32(sx)) sx = PELU_CANVAS_ONE;
    if (prv_unset_or_inherit32(sy)) sy = sx;
    if (prv_unset_or_inherit32(sz)) sz = sx;
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // Repeated calls within one context multiply up: two halvings leave 0x4000.
    c->scale_x = prv_mul(c->scale_x, sx);
    c->scale_y = prv_mul(c->scale_y, sy);
    c->scale_z = prv_mul(c->scale_z, sz);
    PELUgraphics* g = get_canvas_graphics(canvas);
    // Mirroring along just one of x and y reverses the winding of shapes, so front and back swap.
    // Two negative factors amount to a half turn and keep it; z plays no part. The pop restores
    // the parent's face if it differs.
    if ((sx < 0) != (sy < 0)) {
        c->front_face = c->front_face == 1 ? 2 : 1;
        if (g != nullptr) set_graphics_front_face(g, c->front_face);
    }
    if (g != nullptr) scale_graphics(g, sx, sy, sz);
    c->clip_flags = static_cast<uint8_t>(c->clip_flags & ~(PELU_CLIP_VALID | PELU_CLIP_WHOLE));
    return 0;
}

int32_t set_canvas_color(PELUcanvas* canvas, uint8_t display, uint8_t visibility, int32_t brightness, int32_t opacity,
                         uint32_t fill, int32_t fill_opacity) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "set_canvas_color", __LINE__);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // The none marker passes this test and is stored, which is how set_canvas_box learns that a
    // box takes no room.
    if (!prv_unset_or_inherit8(display)) c->display = display;
    if (!prv_unset_or_inherit8(visibility)) c->visibility = visibility;
    // Brightness and opacity multiply down the tree, so half inside half gives a quarter. Fill and
    // fill opacity simply replace the inherited value.
    c->brightness = prv_combine(c->brightness, brightness);
    c->opacity = prv_combine(c->opacity, opacity);
    if (fill != PELU_CANVAS_UNSET && fill != PELU_CANVAS_INHERIT) c->fill = fill;
    if (!prv_unset_or_inherit32(fill_opacity)) c->fill_opacity = fill_opacity;
    return 0;
}

int32_t set_canvas_font(PELUcanvas* canvas, const char* family, int16_t size, int16_t min_size, int16_t step_size,
                        int16_t line_increment, uint8_t weight, uint8_t decoration, uint8_t transform,
                        uint8_t writing_mode) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "set_canvas_font", __LINE__);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // Clearing bit 14 folds the inherit marker 0xC000 onto the unset marker 0x8000, so both keep
    // the inherited value.
    auto skip16 = [](int16_t v) { return (static_cast<uint16_t>(v) & 0xBFFF) == 0x8000; };
    // Only the pointer is stored, and pushes copy it on, so the text must live as long as any
    // context that uses it.
    if (family != nullptr && family[0] != '\0') c->font_family = family;
    if (!skip16(size)) c->font_size = size;
    if (!skip16(min_size)) c->min_font_size = min_size;
    if (!skip16(step_size)) c->font_step_size = step_size;
    if (!skip16(line_increment)) c->line_increment = line_increment;
    // Bits 0 and 1 hold the weight, bit 3 the decoration, bit 4 the writing mode and bits 5 to 7
    // the transform. A value that matches no branch leaves its bits as inherited.
    int32_t f = c->font_flags;
    if (weight == 'N')
        f = (f & ~3) | 2;
    else if (weight == 'M')
        f = (f & ~3) | 1;
    else if (weight == 'L')
        f &= ~3;
    if (decoration == 'O')
        f |= 1 << 3;
    else if (decoration == PELU_CANVAS_NONE8)
        f &= ~(1 << 3);
    if (transform == 'U')
        f |= 1 << 6;
    else if (transform == 'V')
        f |= 1 << 5;
    else if (transform == 'W')
        f |= 1 << 7;
    else if (transform == PELU_CANVAS_NONE8)
        f &= ~0xE0;
    // Two of the letters share the cleared state, so the flag alone cannot tell them apart.
    if (writing_mode == 'Q')
        f |= 1 << 4;
    else if (writing_mode == 'P' || writing_mode == 'R')
        f &= ~(1 << 4);
    c->font_flags = static_cast<int16_t>(f);
    return 0;
}

int32_t set_canvas_layer(PELUcanvas* canvas, int16_t layer) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "set_canvas_layer", __LINE__);
    // Layers add up through nesting: a layer of 1 inside a context on layer 2 gives 3.
    if (static_cast<uint16_t>(layer) != PELU_CANVAS_UNSET16) {
        PELUcanvasContext* c = &canvas->contexts[canvas->index];
        c->layer = static_cast<int16_t>(c->layer + layer);
    }
    return 0;
}

int32_t set_canvas_rendering_layer(PELUcanvas* canvas, int16_t layer) {
    // Testing the top bit refuses negative layers and the unset marker at once.
    if (canvas == nullptr || (static_cast<uint16_t>(layer) & 0x8000) != 0) {
        return prv_error(PELU_ERR_INVALID, "set_canvas_rendering_layer", __LINE__);
    }
    canvas->rendering_layer = layer;
    return 0;
}

int32_t get_canvas_layer(PELUcanvas* canvas) { return canvas != nullptr ? canvas->contexts[canvas->index].layer : 0; }

bool is_canvas_layer_drawn(PELUcanvas* canvas, int16_t layer) {
    // While a surface or an alpha mask is being drawn, elements of every layer go into it. The
    // canvas must not be null here.
    if (canvas->flags & (PELU_CANVAS_LAYER_FILTER | PELU_CANVAS_ALPHA_FILTER)) return true;
    const int32_t own = static_cast<uint16_t>(layer) == PELU_CANVAS_UNSET16 ? 0 : layer;
    const int32_t total = own + canvas->contexts[canvas->index].layer;
    // Elements below zero have no pass of their own and are drawn with layer 0: own -3 in a
    // context on layer 1 totals -2 and appears there, while a total of 2 waits for rendering layer
    // 2.
    return total == canvas->rendering_layer || (total < 0 && canvas->rendering_layer == 0);
}

int32_t enable_canvas_filters(PELUcanvas* canvas, uint16_t filters) {
    if (canvas == nullptr) return 0;
    // This value means no filters and turns off all six, returning the bits switched off. It has
    // to be tested first, since its low six bits are zero and the next line would ignore it.
    if (filters == 0xE000) return disable_canvas_filters(canvas, 0x3F);
    if (filters == PELU_CANVAS_UNSET16 || (filters & 0x3F) == 0) return 0;
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // Only filters not yet on are switched and returned, so a caller can pass the result to
    // disable_canvas_filters and undo exactly its own change. Asking for 0x28 while 0x20 is on
    // returns 0x08.
    const uint16_t on = static_cast<uint16_t>(filters & 0x3F & ~c->filters);
    prv_renderer_filters(get_canvas_graphics(canvas), on, true);
    c->filters |= on;
    prv_sync_filter_flags(canvas);
    return on & 0xFF;
}

int32_t disable_canvas_filters(PELUcanvas* canvas, uint16_t filters) {
    if (canvas == nullptr) return 0;
    if (filters == PELU_CANVAS_UNSET16 || (filters & 0x3F) == 0) return 0;
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // Inherited filters can be switched off as well; the parent's own bits are unchanged, and
    // pop_canvas_context turns them on again.
    const uint16_t off = static_cast<uint16_t>(filters & 0x3F & c->filters);
    prv_renderer_filters(get_canvas_graphics(canvas), off, false);
    c->filters = static_cast<uint16_t>(c->filters & ~off);
    prv_sync_filter_flags(canvas);
    return off & 0xFF;
}

int32_t add_canvas_effect(PELUcanvas* canvas, const PELUcanvasEffect* effect) {
    if (canvas == nullptr || effect == nullptr) return prv_error(PELU_ERR_INVALID, "add_canvas_effect", __LINE__);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // The context has room for two effects; a third is refused and the first two stay.
    if (c->effect_count >= 2) return prv_error(PELU_ERR_INVALID, "add_canvas_effect", __LINE__);
    c->effects[c->effect_count++] = *effect;
    return 0;
}

int32_t apply_canvas_effects(PELUcanvas* canvas, int32_t surface) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "apply_canvas_effects", __LINE__);
    // A selection pass looks for what lies at a point, so image effects are skipped and this
    // counts as success.
    if (canvas->flags & PELU_CANVAS_SELECTING) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    const PELUcanvasContext* c = &canvas->contexts[canvas->index];
    if (g == nullptr || c->effect_count == 0) return 0;
    // Sized to the limit kept by add_canvas_effect, so the loop cannot run past it.
    PELUgraphicsEffect passes[2];
    for (int32_t i = 0; i < c->effect_count; ++i) {
        passes[i].type = c->effects[i].type;
        passes[i].parameter[0] = static_cast<float>(c->effects[i].radius);
        passes[i].parameter[1] = static_cast<float>(c->effects[i].steps);
        passes[i].parameter[2] = c->effects[i].cosine;
        passes[i].parameter[3] = c->effects[i].sine;
    }
    const int32_t rc = apply_graphics_effects(g, surface, c->width, c->height, passes, c->effect_count);
    // The passes end on the display; the context's own target takes the drawing again.
    if (c->surface != -1) set_graphics_target(g, static_cast<int32_t>(c->surface), 0);
    return rc;
}

int32_t new_canvas_surface(PELUcanvas* canvas) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g == nullptr) return PELU_UNDEFINED;
    const PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // The surface takes the size of the current box, so the element's box must be set before this
    // call.
    return new_graphics_surface(g, c->width, c->height);
}

int32_t set_canvas_surface(PELUcanvas* canvas, int32_t surface, int32_t clear) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "set_canvas_surface", __LINE__);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // Nothing is sent to the renderer when the surface is already the target, and the clear
    // argument has no effect in that case.
    if (c->surface == surface) return 0;
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) {
        const int32_t rc = set_graphics_target(g, surface, clear);
        // The surface is recorded only once the renderer has accepted it, so the context keeps
        // naming the previous target after a failure.
        if (rc != 0) return prv_error(rc, "set_canvas_surface", __LINE__);
    }
    c->surface = surface;
    return 0;
}

int32_t retain_canvas_surface(PELUcanvas* canvas, int32_t surface) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    // Negative numbers, among them -1 for the screen, are not surfaces that can be retained.
    if (g == nullptr || surface < 0) return PELU_UNDEFINED;
    return retain_graphics_surface(g, surface);
}

int32_t release_canvas_surface(PELUcanvas* canvas, int32_t surface) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g == nullptr) return PELU_ERR_INVALID;
    return free_graphics_surface(g, surface);
}

int32_t invalidate_canvas_surface(PELUcanvas* canvas, int32_t surface) {
    if (canvas == nullptr || surface == -1) return prv_error(PELU_ERR_INVALID, "invalidate_canvas_surface", __LINE__);
    PELUgraphics* g = get_canvas_graphics(canvas);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // If the surface is the current target, drawing goes back to the screen before the release.
    if (c->surface == surface) {
        if (g != nullptr) set_graphics_target(g, -1, 0);
        // Pushes copy the surface number, so outer contexts may name it too. All of them are set
        // back to the screen, or set_canvas_surface could later take the number for the current
        // target and skip the switch.
        for (int32_t i = 0; i <= canvas->index; ++i) {
            if (canvas->contexts[i].surface == surface) canvas->contexts[i].surface = -1;
        }
    }
    if (g != nullptr) release_graphics_surface(g, surface);
    return 0;
}

int32_t reset_canvas_clip(PELUcanvas* canvas) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "reset_canvas_clip", __LINE__);
    PELUcanvasContext* c = &canvas->contexts[canvas->index];
    // The rectangle becomes the context's own box, in its own coordinates.
    c->clip_left = 0;
    c->clip_top = 0;
    c->clip_right = c->width;
    c->clip_bottom = c->height;
    c->overflow_visible = 1;
    c->clip_flags = static_cast<uint8_t>((c->clip_flags | PELU_CLIP_VALID | PELU_CLIP_WHOLE) & ~PELU_CLIP_RENDERER);
    PELUgraphics* g = get_canvas_graphics(canvas);
    if (g != nullptr) set_graphics_clip_rect(g, 0, 0, PELU_UNDEFINED, PELU_UNDEFINED);
    return 0;
}

bool resolve_canvas_rect(PELUcanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
    const PELUcanvasContext* c = &canvas->contexts[canvas->index];
    if (c->clip_flags & PELU_CLIP_VALID) {
        // Edges that merely touch count as outside: with a right clip edge of 100, a rectangle
        // starting at x = 100 is hidden, and one starting at 99 is not.
        if (x >= c->clip_right || y >= c->clip_bottom || x + w <= c->clip_left || y + h <= c->clip_top) return true;
    }
    PELUgraphics* g = get_canvas_graphics(canvas);
    // Reached when the clip rectangle does not hold or does not exclude the rectangle. Without a
    // renderer the answer is then that it is visible.
    return g != nullptr && is_rect_offscreen(g, x, y, w, h) != 0;
}

int32_t begin_canvas_selection(PELUcanvas* canvas, int32_t x, int32_t y) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "begin_canvas_selection", __LINE__);
    // The selection pass starts from the base context, so contexts left open by earlier drawing
    // are dropped first.
    reset_canvas(canvas);
    canvas->flags |= PELU_CANVAS_SELECTING;
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr ? begin_graphics_selection(g, x, y) : 0;
}

int32_t end_canvas_selection(PELUcanvas* canvas) {
    if (canvas == nullptr) return prv_error(PELU_ERR_INVALID, "end_canvas_selection", __LINE__);
    // Only the flag and the renderer's mode change; the context stack stays as the pass left it.
    canvas->flags = static_cast<uint8_t>(canvas->flags & ~PELU_CANVAS_SELECTING);
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr ? end_graphics_selection(g) : 0;
}

bool is_canvas_selecting(PELUcanvas* canvas) {
    return canvas != nullptr && (canvas->flags & PELU_CANVAS_SELECTING) != 0;
}

// A null canvas or a lacking renderer returns the error code without reporting it.
int32_t set_canvas_select_name(PELUcanvas* canvas, intptr_t name) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr ? set_graphics_selection_name(g, name) : PELU_ERR_INVALID;
}

int32_t push_canvas_name(PELUcanvas* canvas, intptr_t name) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    return g != nullptr ? push_graphics_name(g, name) : PELU_ERR_INVALID;
}

intptr_t get_canvas_selection(PELUcanvas* canvas, int32_t index, intptr_t fallback) {
    PELUgraphics* g = get_canvas_graphics(canvas);
    // The fallback is also the answer when there is no canvas or renderer to ask.
    return g != nullptr ? get_graphics_select(g, index, fallback) : fallback;
}
