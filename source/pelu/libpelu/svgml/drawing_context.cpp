// Drawing contexts of canvas elements.
#include "source/pelu/libpelu/svgml/drawing_context.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_path.h"
#include "source/pelu/libpelu/svgml/canvas.h"
#include "source/pelu/libpelu/svgml/canvas_draw.h"
#include "source/pelu/libpelu/svgml/canvas_text.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_draw.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Turns drawing calls on a canvas element either into elements of a private document or into
// immediate canvas drawing. The mode is fixed by private_view: when it is set, calls append
// elements under the current group and draw_svgml_drawing_contexts renders them later; when it is
// null, calls go straight to the canvas and are accepted only while that canvas element is being
// drawn. Both modes take colour, line and font from the top entry of one state stack. Contexts sit
// on a list held by the view, one per element offset, until delete_svgml_drawing_contexts frees
// them.
constexpr uint32_t k_index_canvas = 7;
constexpr uint32_t k_kind_rect = 0x23415, k_kind_circle = 0x23408, k_kind_line = 0x23411, k_kind_arc = 0x23405;
constexpr uint32_t k_kind_image = 0x2340F, k_kind_text = 0x6F41B, k_kind_g = 0x2740C, k_kind_path = 0x23414;
constexpr uint32_t k_kind_texture = 0x23429;
// Byte offset in a texture element's record at which drawing_context_draw_texture stores the
// address of the caller's texture.
constexpr uint32_t k_texture_pointer = 72;
constexpr uint32_t k_private_flags = 128;
constexpr const char* k_private_name = "drawing_context_svgml";
constexpr uint32_t k_unset = 0x80000000u;

// Returns the code it reports, so a failing path can report and return in one expression. Helpers
// pass on the name of the public call that reached them, while the line is the helper's own.
int32_t prv_error(int32_t code, const char* name, int32_t line) {
    glueReportError(code, name, line);
    return code;
}

// Drops the fraction toward zero and keeps the low 16 bits: 12.9 gives 12, and -3.7 gives -3,
// stored as 0xFFFD. The upper half stays zero, so a coordinate can't turn into k_unset. The float
// must fit an int32_t, because a conversion outside that range is undefined.
uint32_t prv_px(float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFFu; }
// 16.16 fixed point: 1.5 becomes 98304. The input must stay below 32768 in magnitude for the
// product to fit.
int32_t prv_fixed(float v) { return static_cast<int32_t>(v * 65536.0f); }

// Resolves the persistent handle on every call, so contexts are matched by the element's current
// offset and not by one remembered from creation.
PELUelementOffset prv_element_offset(PELUdrawingContext* c) { return get_xml_elem_handle_offset(c->view, c->element); }

PELUview* prv_new_private(PELUview* view) {
    // Read before create_svgml so that the glue's first view can be compared and put back
    // afterwards.
    PELUview* first = glueGetSvgmlContext(view->glue);
    PELUview* pv = create_svgml(view->glue, k_private_name, static_cast<int32_t>(view->data->viewport_width),
                                static_cast<int32_t>(view->data->viewport_height), k_private_flags, 0, 0, 0, nullptr);
    // The private document is never on the view list; it must not become its first view.
    if (pv != nullptr && glueGetSvgmlContext(view->glue) != first) glueSetSvgmlContext(view->glue, first);
    return pv;
}

void prv_delete_private(PELUdrawingContext* c) {
    if (c->private_view == nullptr) return;
    // Goes through all slots, not just those up to state_index. The handles belong to the private
    // document, so they are released before it is deleted, and zeroing them keeps a later call
    // from releasing them twice.
    for (int32_t i = 0; i < PELU_DRAWING_STATES; ++i) {
        if (c->states[i].push_group != 0) {
            delete_xml_elem_handle(c->private_view, c->states[i].push_group);
            c->states[i].push_group = 0;
        }
    }
    if (c->group != 0) delete_xml_elem_handle(c->private_view, c->group);
    c->group = 0;
    // Taken out now because the glue is still needed once the document that holds the pointer has
    // been deleted.
    PELUglueContext* glue = c->private_view->glue;
    PELUview* first = glueGetSvgmlContext(glue);
    delete_svgml(c->private_view);
    // The earlier first view is put back unless it was the private document itself, since that
    // would leave the glue pointing at a deleted view.
    if (first != c->private_view) glueSetSvgmlContext(glue, first);
    c->private_view = nullptr;
}

void prv_init_state(PELUdrawingState* s) {
    // Zeroing also clears push_group, and 0 there means that no handle is held, so the release
    // code skips the slot. A font_family of 0 likewise makes recorded text leave out the family
    // attribute.
    std::memset(s, 0, sizeof(*s));
    s->fill = 0;
    s->fill_opacity = 0x100;
    s->line_width = 1;
    s->line_cap = 'D';
    s->font_family = 0;
    s->font_text = "";
    s->font_size = 32;
}

PELUdrawingState* prv_state(PELUdrawingContext* c) { return &c->states[c->state_index]; }

int32_t prv_set(PELUview* pv, PELUelementHandle h, uint32_t id, uint32_t type, const void* data, uint32_t length) {
    // The attribute key carries the type above the low eight bits and the id within them: type 2
    // with id 5 gives 0x205. An id of 256 or more would run into the type.
    return set_xml_elem_attribute(pv, h, (type << 8) | id, data, length);
}
int32_t prv_set_length(PELUview* pv, PELUelementHandle h, uint32_t id, uint32_t value) {
    return prv_set(pv, h, id, kpelu_type_length, &value, 4);
}

// The x, y, width and height of a boxed element, in pixels.
int32_t prv_set_box(PELUview* pv, PELUelementHandle e, float x, float y, float w, float h) {
    // Each step runs only while rc is still 0, so the first failure is the one kept and later
    // attributes stay unwritten. The recording branches below continue the same chain and end in
    // prv_finish, which must run on failure too.
    int32_t rc = prv_set_length(pv, e, kpelu_attr_x, prv_px(x));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_y, prv_px(y));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_width, prv_px(w));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_height, prv_px(h));
    return rc;
}

// Appends one element under the current group; its temporary handle or 0.
PELUelementHandle prv_append(PELUdrawingContext* c, uint32_t kind, const char* name) {
    PELUelementHandle h = append_xml_elem_to_svgml_buffer(c->private_view, c->group, kind);
    // Reported here, so callers that get 0 just return the error code without reporting it a
    // second time. A nonzero handle is theirs to release, normally through prv_finish.
    if (h == 0) prv_error(PELU_ERR_NO_MEMORY, name, __LINE__);
    return h;
}

int32_t prv_paint(PELUdrawingContext* c, PELUelementHandle h) {
    const PELUdrawingState* s = prv_state(c);
    int32_t rc = prv_set(c->private_view, h, kpelu_attr_fill, kpelu_type_color, &s->fill, 4);
    if (rc == 0) rc = prv_set(c->private_view, h, kpelu_attr_fill_opacity, kpelu_type_shortfixed, &s->fill_opacity, 2);
    return rc;
}

// Last step of a recorded element. It releases the temporary handle whether or not the attributes
// were written; the element itself stays in the document. Any nonzero rc reaches the caller as
// PELU_ERR_NO_MEMORY, whatever the original code was.
int32_t prv_finish(PELUdrawingContext* c, PELUelementHandle h, int32_t rc, const char* name) {
    delete_xml_elem_handle(c->private_view, h);
    return rc != 0 ? prv_error(PELU_ERR_NO_MEMORY, name, __LINE__) : 0;
}

PELUcanvasStyle prv_style(PELUdrawingContext* c) {
    const PELUdrawingState* s = prv_state(c);
    // Immediate counterpart of prv_paint: fields not assigned below keep their unset value, and
    // the stored two-byte opacity goes through canvas_factor_from_short because the canvas takes
    // factors in another form than the attribute does.
    PELUcanvasStyle style = canvas_style_unset();
    style.display = PELU_DISPLAY_INLINE;
    style.visibility = 1;
    style.brightness = PELU_CANVAS_ONE;
    style.opacity = PELU_CANVAS_ONE;
    style.fill = s->fill;
    style.fill_opacity = canvas_factor_from_short(static_cast<uint16_t>(s->fill_opacity));
    return style;
}

// Immediate commands draw only while their canvas element is being drawn.
PELUcanvas* prv_immediate_canvas(PELUdrawingContext* c, const char* name) {
    // A call made outside any canvas draw, or while another canvas element is drawing, fails this
    // comparison. The error is reported here, so callers only need to return on null.
    if (get_svgml_drawing_canvas(c->view) != prv_element_offset(c)) {
        prv_error(PELU_ERR_INVALID, name, __LINE__);
        return nullptr;
    }
    PELUcanvas* canvas = glueGetCanvasContext(c->view->glue);
    if (canvas == nullptr) prv_error(PELU_ERR_INVALID, name, __LINE__);
    return canvas;
}

// A "g" with a transform: translate, rotate or scale (the other parts unset).
int32_t prv_group(PELUdrawingContext* c, const uint32_t* translate, const int32_t* rotate, const int32_t* scale,
                  bool state_push, const char* name) {
    PELUelementHandle h = prv_append(c, k_kind_g, name);
    if (h == 0) return PELU_ERR_NO_MEMORY;
    // Slots 0 to 2 hold the translation, 3 to 6 the rotation and 7 to 9 the scale, 40 bytes in
    // all. Starting from unset leaves the parts a caller passes as null without a value; a push
    // passes all three as null, so its group only marks a nesting level.
    uint32_t transform[10];
    for (uint32_t& v : transform) v = k_unset;
    if (translate != nullptr) {
        transform[0] = translate[0];
        transform[1] = translate[1];
        transform[2] = translate[2];
    }
    if (rotate != nullptr) {
        for (int i = 0; i < 4; ++i) transform[3 + i] = static_cast<uint32_t>(rotate[i]);
    }
    if (scale != nullptr) {
        for (int i = 0; i < 3; ++i) transform[7 + i] = static_cast<uint32_t>(scale[i]);
    }
    int32_t rc = prv_set(c->private_view, h, kpelu_attr_transform, kpelu_type_transform, transform, 40);
    if (rc != 0) return prv_finish(c, h, rc, name);
    // The temporary handle is used to find the element's offset, and a persistent one made from
    // that offset takes its place, because the group has to stay reachable across later drawing
    // calls.
    const PELUelementOffset off = get_xml_elem_handle_offset(c->private_view, h);
    PELUelementHandle group = create_persistent_xml_elem_handle(c->private_view, off);
    delete_xml_elem_handle(c->private_view, h);
    if (group == 0) return prv_error(PELU_ERR_NO_MEMORY, name, __LINE__);
    // A push needs a second handle of its own to the same group: later transforms replace and
    // release c->group, yet the pop must still find the group that the push opened.
    if (state_push) {
        PELUdrawingState* s = prv_state(c);
        s->push_group = create_persistent_xml_elem_handle(c->private_view, off);
    }
    // Switched only after the new group is complete, so an earlier failure leaves the current
    // group in place. Just the old handle is released; the new group was appended inside the old
    // one, so a translate followed by a scale nests the scale within the translation.
    if (c->group != 0) delete_xml_elem_handle(c->private_view, c->group);
    c->group = group;
    return 0;
}

}  // namespace

PELUdrawingContext* get_drawing_context(PELUview* view, PELUelementHandle element, int32_t immediate) {
    if (view == nullptr || view->data == nullptr) {
        prv_error(PELU_ERR_INVALID, "get_drawing_context", __LINE__);
        return nullptr;
    }
    PELUelementOffset offset = PELUundefined;
    const uint8_t* r = get_xml_elem_handle_pointer(view, element, &offset);
    // An element handle that doesn't resolve and an element of another kind are refused alike. The
    // mask reduces the record's kind to its index before the comparison.
    if (r == nullptr || (pelu_rec_kind(r) & PELU_KIND_INDEX_MASK) != k_index_canvas) {
        prv_error(PELU_ERR_INVALID, "get_drawing_context", __LINE__);
        return nullptr;
    }
    if (immediate && get_svgml_drawing_canvas(view) != offset) {
        prv_error(PELU_ERR_INVALID, "get_drawing_context", __LINE__);
        return nullptr;
    }
    for (PELUdrawingContext* c = view->data->drawing_contexts; c != nullptr; c = c->next) {
        if (prv_element_offset(c) != offset) continue;
        // An existing context can't change mode. With a private document present and immediate
        // set, the test is false != true and the request is refused; with both sides equal, the
        // existing context is returned with its states and path intact.
        if ((c->private_view == nullptr) != (immediate != 0)) {
            prv_error(PELU_ERR_INVALID, "get_drawing_context", __LINE__);
            return nullptr;
        }
        return c;
    }
    // The zeroed allocation matters: group, state_index and private_view must start at 0, and a
    // private_view left null is what marks the context as immediate.
    auto* c = static_cast<PELUdrawingContext*>(
        glueCallocMemory(view->glue, PELU_MEM_DRAWING_CONTEXT, 1, sizeof(PELUdrawingContext)));
    if (c == nullptr) {
        prv_error(PELU_ERR_NO_MEMORY, "create_drawing_context", __LINE__);
        return nullptr;
    }
    c->view = view;
    c->element = create_persistent_xml_elem_handle(view, offset);
    prv_init_state(&c->states[0]);
    path_init_d_buffer(c->path, sizeof(c->path));
    // The private document is created only for a recording context and only once the element
    // handle exists. On failure there is thus no document to delete, just the element handle, if
    // it was obtained, and the block itself.
    if (c->element == 0 || (!immediate && (c->private_view = prv_new_private(view)) == nullptr)) {
        if (c->element != 0) delete_xml_elem_handle(view, c->element);
        glueFreeMemory(view->glue, c);
        prv_error(PELU_ERR_NO_MEMORY, "create_drawing_context", __LINE__);
        return nullptr;
    }
    // Linked in only after every step has succeeded, so the failure path above can free the
    // context without taking it off the list.
    c->next = view->data->drawing_contexts;
    view->data->drawing_contexts = c;
    return c;
}

int32_t drawing_context_reset(PELUdrawingContext* c) {
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, "drawing_context_reset", __LINE__);
    // An immediate context has no recorded elements to drop, so it returns success with its state
    // stack unchanged.
    if (c->private_view == nullptr) return 0;
    // Releases the group handles along with the old document. The index then goes back to the base
    // state, since the pushed entries refer to groups that no longer exist. The path buffer is not
    // touched.
    prv_delete_private(c);
    c->state_index = 0;
    prv_init_state(&c->states[0]);
    c->private_view = prv_new_private(c->view);
    return c->private_view != nullptr ? 0 : prv_error(PELU_ERR_NO_MEMORY, "drawing_context_reset", __LINE__);
}

int32_t drawing_context_fill_rect(PELUdrawingContext* c, float x, float y, float w, float h) {
    static const char* name = "drawing_context_fill_rect";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    // The two branches here are the pattern for the other drawing calls. Immediate: get the
    // canvas, build a style from the current state, draw. Recording: append an element, write its
    // geometry, paint it, then finish. The conversion to pixels is the same in both.
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        const PELUcanvasStyle s = prv_style(c);
        return draw_canvas_rect(canvas, &s, prv_px(x), prv_px(y), 0, 0, prv_px(w), prv_px(h));
    }
    PELUelementHandle e = prv_append(c, k_kind_rect, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc = prv_set_box(pv, e, x, y, w, h);
    if (rc == 0) rc = prv_paint(c, e);
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_fill_circle(PELUdrawingContext* c, float cx, float cy, float r) {
    static const char* name = "drawing_context_fill_circle";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        const PELUcanvasStyle s = prv_style(c);
        return draw_canvas_circle(canvas, &s, prv_px(cx), prv_px(cy), prv_px(r));
    }
    PELUelementHandle e = prv_append(c, k_kind_circle, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc = prv_set_length(pv, e, kpelu_attr_cx, prv_px(cx));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_cy, prv_px(cy));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_r, prv_px(r));
    if (rc == 0) rc = prv_paint(c, e);
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_draw_line(PELUdrawingContext* c, float x1, float y1, float x2, float y2) {
    static const char* name = "drawing_context_draw_line";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    const PELUdrawingState* st = prv_state(c);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        const PELUcanvasStyle s = prv_style(c);
        return draw_canvas_line(canvas, &s, prv_px(x1), prv_px(y1), prv_px(x2), prv_px(y2), st->line_width,
                                st->line_cap);
    }
    PELUelementHandle e = prv_append(c, k_kind_line, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc = prv_set_length(pv, e, kpelu_attr_x1, prv_px(x1));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_y1, prv_px(y1));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_x2, prv_px(x2));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_y2, prv_px(y2));
    // The width is written as the state holds it, without prv_px, which is also how the immediate
    // branch passes it on.
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_stroke_width, st->line_width);
    if (rc == 0) rc = prv_set(pv, e, kpelu_attr_stroke_linecap, kpelu_type_enum, &st->line_cap, 1);
    // A line takes its colour from the state's fill: prv_paint writes the fill attributes here, as
    // it does for filled shapes.
    if (rc == 0) rc = prv_paint(c, e);
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_draw_arc(PELUdrawingContext* c, float x, float y, float w, float h, float start, float sweep) {
    static const char* name = "drawing_context_draw_arc";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    const PELUdrawingState* st = prv_state(c);
    // The sweep is cut to whole units and keeps its sign, so -90.5 becomes -90, and its two bytes
    // match the short attribute type. The start angle goes through prv_px instead, where -90
    // becomes 0xFFA6.
    const int16_t sweep_degrees = static_cast<int16_t>(static_cast<int32_t>(sweep));
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        const PELUcanvasStyle s = prv_style(c);
        return draw_canvas_arc(canvas, &s, prv_px(x), prv_px(y), prv_px(w), prv_px(h), st->line_width, prv_px(start),
                               sweep_degrees);
    }
    PELUelementHandle e = prv_append(c, k_kind_arc, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc = prv_set_box(pv, e, x, y, w, h);
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_arc_width, st->line_width);
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_start_angle, prv_px(start));
    if (rc == 0) rc = prv_set(pv, e, kpelu_attr_sweep_angle, kpelu_type_short, &sweep_degrees, 2);
    if (rc == 0) rc = prv_paint(c, e);
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_draw_image(PELUdrawingContext* c, const char* path, float x, float y, float w, float h) {
    static const char* name = "drawing_context_draw_image";
    if (c == nullptr || path == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        // A refused push leaves nothing to pop.
        if (push_canvas_context(canvas) != 0) return PELU_ERR_INVALID;
        const PELUdrawingState* st = prv_state(c);
        // Colour and box are set on the canvas's own context, which is why they sit between a push
        // and a pop. The draw result is held in rc so that the pop runs on failure as well.
        set_canvas_color(canvas, PELU_DISPLAY_INLINE, 1, PELU_CANVAS_ONE, PELU_CANVAS_ONE, st->fill,
                         canvas_factor_from_short(static_cast<uint16_t>(st->fill_opacity)));
        set_canvas_box(canvas, prv_px(x), prv_px(y), prv_px(w), prv_px(h), 1);
        int32_t rom = PELU_UNDEFINED;
        const int32_t rc = draw_canvas_image(canvas, 2, path, &rom);
        pop_canvas_context(canvas);
        return rc;
    }
    PELUelementHandle e = prv_append(c, k_kind_image, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    char href[96];
    // strncpy adds no terminator when the path fills the 95 bytes, so the last byte is set by
    // hand. A 120-byte path is recorded as its first 95 bytes, while the immediate branch passes
    // the path whole.
    std::strncpy(href, path, sizeof(href) - 1);
    href[sizeof(href) - 1] = '\0';
    int32_t rc = prv_set_box(pv, e, x, y, w, h);
    if (rc == 0) rc = prv_set(pv, e, kpelu_attr_href, kpelu_type_text, href, static_cast<uint32_t>(std::strlen(href)));
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_draw_texture(PELUdrawingContext* c, const PELUtextureRecord* texture, float x, float y, float w,
                                     float h) {
    static const char* name = "drawing_context_draw_texture";
    if (c == nullptr || texture == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    // Checked before the modes split, so neither accepts another type, and the last arm of the
    // format choice below can stand for 0x8888 without a test.
    if (texture->type != 8 && texture->type != 0x565 && texture->type != 0x8888) {
        return prv_error(PELU_ERR_INVALID, name, __LINE__);
    }
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        const PELUcanvasStyle s = prv_style(c);
        // The low half of the format repeats the texture type: 0x565 gives 0x00100565. The data
        // size passed below is bytes_per_row times height, so 128 bytes per row and 32 rows give
        // 4096.
        const uint32_t format = texture->type == 8 ? 0x00080008u : texture->type == 0x565 ? 0x00100565u : 0x00208888u;
        return draw_canvas_texture(canvas, &s, prv_px(x), prv_px(y), prv_px(w), prv_px(h),
                                   static_cast<uint16_t>(PELU_CANVAS_UNSET16), format,
                                   static_cast<int32_t>(texture->width), static_cast<int32_t>(texture->height),
                                   static_cast<int32_t>(texture->bytes_per_row * texture->height), texture->pixels);
    }
    PELUelementHandle e = prv_append(c, k_kind_texture, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc = prv_set_box(pv, e, x, y, w, h);
    if (rc == 0) {
        // The record is looked up after the box is written, so no record address is held across
        // those calls. What gets copied is the pointer, not the pixels: the caller's texture must
        // stay alive for as long as the private document may be drawn.
        uint8_t* r = get_xml_elem_handle_pointer(pv, e, nullptr);
        if (r == nullptr)
            rc = PELU_ERR_INVALID;
        else
            std::memcpy(r + k_texture_pointer, &texture, sizeof(texture));
    }
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_draw_text(PELUdrawingContext* c, const char* text, float x, float y) {
    static const char* name = "drawing_context_draw_text";
    if (c == nullptr || text == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    const PELUdrawingState* st = prv_state(c);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        // Borrows the canvas's first run slot, overwriting what it held, and describes the whole
        // string as one run in the state's fill. The text line then refers to that slot, so its
        // run count is 1.
        PELUtextRun* run = &canvas->runs[0];
        std::memset(run, 0, sizeof(*run));
        run->length = static_cast<int16_t>(length);
        run->brightness = 0x100;
        run->opacity = 0x100;
        run->fill_opacity = st->fill_opacity;
        run->fill = st->fill;
        // Zero initialisation leaves cache and cache_size null, as there is no element record here
        // to keep measurements in. The minimum size, step size and letter spacing are set to the
        // unset value explicitly, because 0 would count as a real value.
        PELUcanvasText t = {};
        t.radius = k_unset;
        t.start_angle = k_unset;
        t.display = PELU_DISPLAY_INLINE;
        t.visibility = 1;
        t.font_family = st->font_text;
        t.font_size = st->font_size;
        t.min_font_size = static_cast<int16_t>(PELU_CANVAS_UNSET16);
        t.font_step_size = static_cast<int16_t>(PELU_CANVAS_UNSET16);
        t.font_weight = 'L';
        t.text_decoration = PELU_CANVAS_NONE8;
        t.text_transform = PELU_CANVAS_NONE8;
        t.letter_spacing = static_cast<int16_t>(PELU_CANVAS_UNSET16);
        t.text_overflow = 'S';
        t.text_anchor = 'F';
        t.writing_mode = 'P';
        t.run_count = 1;
        t.runs = run;
        t.text = text;
        t.length = length;
        return draw_canvas_text(canvas, 0, prv_px(x), prv_px(y), k_unset, k_unset, &t);
    }
    PELUelementHandle e = prv_append(c, k_kind_text, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc = prv_set_length(pv, e, kpelu_attr_x, prv_px(x));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_y, prv_px(y));
    if (rc == 0) rc = prv_set(pv, e, kpelu_attr_fill, kpelu_type_color, &st->fill, 4);
    if (rc == 0) rc = prv_set(pv, e, kpelu_attr_font_size, kpelu_type_short, &st->font_size, 2);
    // A recorded element takes the font as a two-byte name id, the immediate branch as font_text.
    // Id 0 means no family was chosen, so the attribute is left out.
    if (rc == 0 && st->font_family != 0) {
        rc = prv_set(pv, e, kpelu_attr_font_family, kpelu_type_name, &st->font_family, 2);
    }
    if (rc == 0) rc = set_text_buffer_attribute(pv, e, text, static_cast<uint32_t>(length), 0);
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_stroke(PELUdrawingContext* c) {
    static const char* name = "drawing_context_stroke";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    // Nothing to draw until a path holds commands.
    if (path_d_buffer_size(c->path) <= 2) return 0;
    // Neither branch below clears the path, so a second stroke works from the same buffer, with
    // whatever colour, width and cap the state holds by then.
    const PELUdrawingState* st = prv_state(c);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        const PELUcanvasStyle s = prv_style(c);
        return draw_canvas_path(canvas, &s, c->path, st->line_width, st->line_cap);
    }
    PELUelementHandle e = prv_append(c, k_kind_path, name);
    if (e == 0) return PELU_ERR_NO_MEMORY;
    PELUview* pv = c->private_view;
    int32_t rc =
        prv_set(pv, e, kpelu_attr_d, kpelu_type_path, c->path, static_cast<uint32_t>(path_d_buffer_size(c->path)));
    if (rc == 0) rc = prv_set_length(pv, e, kpelu_attr_stroke_width, st->line_width);
    if (rc == 0) rc = prv_set(pv, e, kpelu_attr_stroke_linecap, kpelu_type_enum, &st->line_cap, 1);
    if (rc == 0) rc = prv_paint(c, e);
    return prv_finish(c, e, rc, name);
}

int32_t drawing_context_push_state(PELUdrawingContext* c) {
    static const char* name = "drawing_context_push_state";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    // Slot 0 is the base state, so one push fewer than the number of slots can be open: with 4
    // slots, three pushes fit and the fourth is refused before anything changes.
    if (c->state_index + 1 >= PELU_DRAWING_STATES) return prv_error(PELU_ERR_NO_MEMORY, name, __LINE__);
    c->states[c->state_index + 1] = c->states[c->state_index];
    c->state_index++;
    PELUdrawingState* s = prv_state(c);
    // The copy above duplicated the outer state's group handle. It is cleared so that one state
    // alone owns the handle and it isn't released twice.
    s->push_group = 0;
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) {
            c->state_index--;
            return PELU_ERR_INVALID;
        }
        PELUgraphics* g = get_canvas_graphics(canvas);
        // The matrix goes into the new state, not the outer one, so the pop must load it from the
        // current slot before lowering the index.
        if (g != nullptr) get_graphics_matrix(g, s->matrix);
        return 0;
    }
    const int32_t rc = prv_group(c, nullptr, nullptr, nullptr, true, name);
    // Undoes the increment, so a failed push leaves the outer state current and needs no matching
    // pop.
    if (rc != 0) c->state_index--;
    return rc;
}

int32_t drawing_context_pop_state(PELUdrawingContext* c) {
    static const char* name = "drawing_context_pop_state";
    if (c == nullptr || c->state_index == 0) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    PELUdrawingState* s = prv_state(c);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        PELUgraphics* g = get_canvas_graphics(canvas);
        if (g != nullptr) load_graphics_matrix(g, s->matrix);
        c->state_index--;
        return 0;
    }
    // Leave the group the matching push opened, closing the transforms since.
    PELUview* pv = c->private_view;
    // Suppose a push opened group A and a translate then opened B inside it. The current group is
    // B, but the pop starts from A's own handle and moves to A's parent, leaving both at once.
    // Without a parent handle the group becomes 0, the value a fresh context starts with.
    PELUelementHandle parent = s->push_group != 0 ? get_xml_elem_parent_handle(pv, s->push_group) : 0;
    PELUelementHandle group = 0;
    if (parent != 0) {
        group = create_persistent_xml_elem_handle(pv, get_xml_elem_handle_offset(pv, parent));
        delete_xml_elem_handle(pv, parent);
    }
    if (c->group != 0) delete_xml_elem_handle(pv, c->group);
    c->group = group;
    // Released only now, because the parent lookup above needed it.
    if (s->push_group != 0) delete_xml_elem_handle(pv, s->push_group);
    s->push_group = 0;
    c->state_index--;
    return 0;
}

int32_t drawing_context_translate(PELUdrawingContext* c, float x, float y) {
    static const char* name = "drawing_context_translate";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        PELUgraphics* g = get_canvas_graphics(canvas);
        // Applied straight to the graphics matrix in whole units, so 2.7 moves by 2. It stays in
        // force for later immediate drawing until a pop loads the matrix saved by its push.
        return g != nullptr ? translate_graphics(g, static_cast<int32_t>(x), static_cast<int32_t>(y), 0) : 0;
    }
    const uint32_t t[3] = {prv_px(x), prv_px(y), 0};
    return prv_group(c, t, nullptr, nullptr, false, name);
}

int32_t drawing_context_scale(PELUdrawingContext* c, float sx, float sy) {
    static const char* name = "drawing_context_scale";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        PELUgraphics* g = get_canvas_graphics(canvas);
        return g != nullptr ? scale_graphics(g, prv_fixed(sx), prv_fixed(sy), PELU_CANVAS_ONE) : 0;
    }
    // The third factor stays unset, so the recorded transform carries only the two given scales.
    // The cast to a signed value is reversed in prv_group, which brings back the bits of k_unset.
    const int32_t s[3] = {prv_fixed(sx), prv_fixed(sy), static_cast<int32_t>(k_unset)};
    return prv_group(c, nullptr, nullptr, s, false, name);
}

int32_t drawing_context_rotate(PELUdrawingContext* c, float angle) {
    static const char* name = "drawing_context_rotate";
    if (c == nullptr) return prv_error(PELU_ERR_INVALID, name, __LINE__);
    if (c->private_view == nullptr) {
        PELUcanvas* canvas = prv_immediate_canvas(c, name);
        if (canvas == nullptr) return PELU_ERR_INVALID;
        PELUgraphics* g = get_canvas_graphics(canvas);
        return g != nullptr ? rotate_graphics(g, prv_fixed(angle), 0, 0, PELU_CANVAS_ONE) : 0;
    }
    // The same four values that the immediate branch passes, in the same order, the angle first in
    // 16.16 form: an angle of 90 becomes 5898240.
    const int32_t r[4] = {prv_fixed(angle), 0, 0, PELU_CANVAS_ONE};
    return prv_group(c, nullptr, r, nullptr, false, name);
}

int32_t draw_svgml_drawing_contexts(PELUview* view, PELUelementOffset canvas_element) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    int32_t rc = 0;
    for (PELUdrawingContext* c = view->data->drawing_contexts; c != nullptr; c = c->next) {
        // Immediate contexts are passed over because they hold no document; their drawing went to
        // the canvas during the calls themselves.
        if (c->private_view == nullptr || prv_element_offset(c) != canvas_element) continue;
        PELUview* pv = c->private_view;
        // A document without content has end equal to start and is skipped, which counts as
        // success.
        if (pv->end > pv->start) {
            const int32_t status = draw_svgml_range(pv, pv->start, pv->end, nullptr);
            // Keeps the first failure while the loop goes on, so one failing document doesn't stop
            // the remaining contexts.
            if (status != 0 && rc == 0) rc = status;
        }
    }
    return rc;
}

void delete_svgml_drawing_contexts(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return;
    PELUdrawingContext* c = view->data->drawing_contexts;
    // The list is detached before anything is freed, so a lookup through the view can't reach a
    // context that is being torn down.
    view->data->drawing_contexts = nullptr;
    while (c != nullptr) {
        PELUdrawingContext* next = c->next;
        prv_delete_private(c);
        // Both modes own an element handle, so it is released even where prv_delete_private had no
        // document to delete. It belongs to the main view, which must therefore still be usable
        // here.
        delete_xml_elem_handle(view, c->element);
        glueFreeMemory(view->glue, c);
        c = next;
    }
}
