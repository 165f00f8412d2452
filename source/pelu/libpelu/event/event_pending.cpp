// Smallest bodies of the engine calls the runtime makes (see the header).
#include "source/pelu/libpelu/event/event_pending.h"

#include <cstdlib>

#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

constexpr uint32_t k_pick_max = 64;
struct tPick {
    int32_t x = 0;
    int32_t y = 0;
    PELUcanvas* canvas = nullptr;
    bool selecting = false;  // the renderer's selection pass, else element boxes
    uint32_t count = 0;
    int32_t hits[k_pick_max] = {};
};
// Pick mode is entered and left within one call on the application thread.
thread_local tPick s_pick;

// The elements whose boxes hold the point, in document order, from one walk of
// the document; more than fit leave the list unknown.
constexpr uint32_t k_under_max = 256;
struct tUnder {
    int32_t x = 0;
    int32_t y = 0;
    bool turned = false;
    int32_t viewport_width = 0;
    int32_t viewport_height = 0;
    uint32_t count = 0;
    bool overflow = false;
    PELUelementOffset at[k_under_max] = {};
};

bool prv_holds(const tUnder& u, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (u.turned) {
        // drawn turned by 180 degrees, as the renderer does with this option
        x = u.viewport_width - x - w + 1;
        y = u.viewport_height - y - h + 1;
    }
    return u.x >= x && u.y >= y && u.x < x + w && u.y < y + h;
}

void prv_collect_under(void* arg, PELUelementOffset offset, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* u = static_cast<tUnder*>(arg);
    if (!prv_holds(*u, x, y, w, h)) return;
    if (u->count == k_under_max) {
        u->overflow = true;
        return;
    }
    u->at[u->count++] = offset;
}

// Without a renderer (a document drawn nowhere) the element boxes stand in.
void prv_pick_boxes(PELUview* view) {
    static thread_local tUnder u;
    u = tUnder{};
    u.x = s_pick.x;
    u.y = s_pick.y;
    u.turned = glueGetFlag(view->glue, PELU_OPT_ROTATED) != 0;
    u.viewport_width = static_cast<int32_t>(view->data->viewport_width);
    u.viewport_height = static_cast<int32_t>(view->data->viewport_height);
    // One walk finds the boxes under the point; the elements past a damaged
    // record, or too many under the point, are boxed one by one as before.
    const bool listed = get_all_elem_positions_and_sizes(view, prv_collect_under, &u) == 0 && !u.overflow;
    uint32_t next = 0;
    // Document order is drawing order: later elements lie on top.
    int32_t e = static_cast<int32_t>(view->start);
    while (pelu_elem_valid(view, e)) {
        if (pelu_elem_skipped_kind(view, e)) {
            e = pelu_elem_skip(view, e);
            continue;
        }
        bool hit = false;
        if (listed) {
            while (next < u.count && u.at[next] < static_cast<PELUelementOffset>(e)) ++next;
            hit = next < u.count && u.at[next] == static_cast<PELUelementOffset>(e);
        } else {
            int32_t x, y, w, h;
            hit = get_elem_position_and_size(view, static_cast<uint32_t>(e), &x, &y, &w, &h) == 0 &&
                  prv_holds(u, x, y, w, h);
        }
        if (hit && s_pick.count < k_pick_max) s_pick.hits[s_pick.count++] = e;
        e = pelu_elem_next(view, e);
    }
}

}  // namespace

int32_t set_canvas_viewport(PELUcanvas* canvas, int32_t width, int32_t height, int32_t, int32_t, int32_t) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    if (width != static_cast<int32_t>(0x80000000u)) canvas->width = width;
    if (height != static_cast<int32_t>(0x80000000u)) canvas->height = height;
    return 0;
}

int32_t begin_canvas_pick(PELUcanvas* canvas, int32_t x, int32_t y) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    s_pick = tPick{};
    s_pick.x = x;
    s_pick.y = y;
    s_pick.canvas = canvas;
    // The selection pass draws the document without painting: every shape
    // tests the point against its outline under the transforms in force.
    s_pick.selecting = get_canvas_graphics(canvas) != nullptr && begin_canvas_selection(canvas, x, y) == 0;
    return 0;
}

int32_t draw_svgml_pick(PELUview* view) {
    if (view == nullptr) return PELU_ERR_INVALID;
    if (!s_pick.selecting) {
        prv_pick_boxes(view);
        return 0;
    }
    // Each element is named by its offset before it draws, so a hit names it.
    const uint32_t drawn = view->flags_b & (PELU_VIEW_B_DRAWN | PELU_VIEW_B_DRAWN_PLAIN);
    if (drawn == 0) view->flags_b |= PELU_VIEW_B_DRAWN;
    const int32_t rc = draw_one_svgml(view);
    if (drawn == 0) view->flags_b &= ~PELU_VIEW_B_DRAWN;
    return rc;
}

int32_t end_canvas_pick(PELUcanvas* canvas) {
    if (canvas == nullptr) return PELU_ERR_INVALID;
    if (s_pick.selecting && s_pick.canvas == canvas) {
        end_canvas_selection(canvas);
        // topmost first, as the renderer keeps its hits
        for (int32_t i = 0; s_pick.count < k_pick_max; ++i) {
            const intptr_t name = get_canvas_selection(canvas, i, 0);
            if (name == 0) break;
            s_pick.hits[s_pick.count++] = static_cast<int32_t>(name);
        }
        // the list above is already topmost first; the box list is read from its end
        for (uint32_t a = 0, b = s_pick.count; a + 1 < b; ++a, --b) {
            const int32_t t = s_pick.hits[a];
            s_pick.hits[a] = s_pick.hits[b - 1];
            s_pick.hits[b - 1] = t;
        }
        s_pick.selecting = false;
    }
    return 0;
}

int32_t get_canvas_pick(PELUcanvas*, int32_t index, int32_t fallback) {
    if (index < 0 || static_cast<uint32_t>(index) >= s_pick.count) return fallback;
    return s_pick.hits[s_pick.count - 1 - static_cast<uint32_t>(index)];
}
