// Pagination dots and cog tracking (see the header).
#include "products/common/src/qx_apps/widgets/qx_scroll_indicators.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_live_records.h"
#include "source/pelu/libpelu/event/event_scroll_indicators.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Turns the list's scroll record into attribute changes on dots and cog parts. For the dots, each
// setvalue yields a page count and a position: the dots are laid out again when the count differs
// from the stored one, the highlight is moved, and both numbers are packed into the widget's value
// word for the next event to compare with. The cog tracker looks up its button once, at load, and
// keeps the offset in its private data, so load has to come before the first setvalue. Both
// handlers take a record only through prv_record and change nothing when it is refused.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_one = 0x10000;  // 1.0 in 16.16

// Returns the code it reports, so a caller can report and leave in one statement.
int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// The scroll record behind a data word: only a record the library is
// handing out right now, and only with the record's tag.
const PELUscrollData* prv_record(int64_t word) {
    // The null test has to come first: the tag may be read only from a record the lookup accepted.
    auto* r = static_cast<const PELUscrollData*>(pelu_live_record(word, sizeof(PELUscrollData)));
    return r != nullptr && r->tag == PELU_SCROLL_DATA_TAG ? r : nullptr;
}

bool prv_is(PELUview* view, int32_t e, const char* id) { return std::strcmp(pelu_elem_id_text(view, e), id) == 0; }

// A failed lookup gives 0, the same answer as an empty container.
int32_t prv_container(PELUview* view, int32_t e, bool height) {
    int32_t w = 0, h = 0;
    if (get_element_container_size(view, static_cast<uint32_t>(e), &w, &h) != 0) return 0;
    return height ? h : w;
}

// Prefers the measured size; when measuring fails, resolves the width or height attribute against
// the container instead.
int32_t prv_size(PELUview* view, int32_t e, bool height) {
    int32_t w = 0, h = 0;
    if (get_elem_size(view, static_cast<uint32_t>(e), &w, &h) == 0) return height ? h : w;
    return Qx_Widget_Resolve(Qx_Widget_Word(view, e, height ? kpelu_attr_height : kpelu_attr_width),
                             prv_container(view, e, height));
}

}  // namespace

// Shows the first `pages` dots in document order and hides the rest, adding up the shown sizes.
// Only the first shown dot gets a real offset; the others are relative and follow it.
void PaginationDots_Layout(PELUview* view, int32_t element, int32_t pages, int32_t page_size, int32_t mode) {
    bool column = mode == QX_DOTS_COLUMN;
    uint32_t along = column ? kpelu_attr_y : kpelu_attr_x;
    // The division truncates: 320 shared by 3 pages gives 106 each and leaves 2 over. The pages
    // test keeps a count of zero away from the division.
    int32_t shared = mode == QX_DOTS_ROW_SHARED && pages > 0 ? page_size / pages : 0;
    int32_t left = pages, row = 0, first = PELU_REF_UNDEFINED;
    // Offset plus subtree size is the offset just past the last descendant, which keeps the walk
    // inside this widget.
    int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
    int32_t e = pelu_elem_next(view, element);
    while (pelu_elem_valid(view, e) && e < end) {
        if (!prv_is(view, e, "pagination-dot")) {
            // The step enters the children of an element that is not a dot, so dots nested in
            // groups are found too.
            e = pelu_elem_next(view, e);
            continue;
        }
        // Done for hidden dots as well, so no offset from an earlier layout stays behind.
        Qx_Widget_SetWord(view, e, along, QX_LENGTH_RELATIVE);
        if (left > 0) {
            int32_t size = 0;
            if (mode == QX_DOTS_ROW_SHARED) {
                Qx_Widget_SetWord(view, e, kpelu_attr_width, Qx_Length(0, shared));
                size = shared;
            } else {
                size = prv_size(view, e, column);
            }
            Qx_Widget_SetDisplay(view, e, QX_WIDGET_SHOWN);
            if (first == PELU_REF_UNDEFINED) first = e;
            --left;
            row += size;
        } else {
            Qx_Widget_SetDisplay(view, e, QX_WIDGET_HIDDEN);
        }
        e = pelu_elem_skip(view, e);
    }
    // Moves the start back from the middle by half the total: four dots of 10 make 40, so the
    // first sits at 50 with -20. With no dot shown there is nothing to anchor.
    if (first != PELU_REF_UNDEFINED) Qx_Widget_SetWord(view, first, along, Qx_Length(50, -row / 2));
}

// Places the highlight in the same coordinates as the row of dots: it starts at the middle, goes
// back half of pages times dot size, then forward by the scrolled share.
int32_t update_highlight_dot_position(PELUview* view, int32_t element, int32_t pages, int32_t position,
                                      int32_t page_size, int32_t mode) {
    int32_t dot = Qx_Widget_FindBelow(view, element, "pagination-highlight-dot");
    if (dot == PELU_REF_UNDEFINED) return prv_report("update_highlight_dot_position", 186);
    // Hiding is a normal result, not an error, and the test also guards the divisions by pages and
    // page_size below.
    if (pages == 0 || page_size == 0) {
        Qx_Widget_SetDisplay(view, dot, QX_WIDGET_HIDDEN);
        return 0;
    }
    bool column = mode == QX_DOTS_COLUMN;
    int32_t m = 0;
    if (column) {
        m = prv_size(view, dot, true);
    } else if (mode == QX_DOTS_ROW_SHARED) {
        m = page_size / pages;
        Qx_Widget_SetWord(view, dot, kpelu_attr_width, Qx_Length(0, m));
    } else {
        m = prv_size(view, dot, false);
    }
    // Widened to 64 bits so the products of size and position below do not overflow.
    int64_t P = page_size;
    int64_t whole = static_cast<int64_t>(m) * (position / P);
    // Adding P before dividing by 2P rounds to the nearest pixel. With m 10, P 320, position 480
    // and 4 pages: whole is 10, part is (3200 + 320) / 640 = 5, and the offset is 15 - 20 = -5,
    // halfway between the second and third dots.
    int64_t part = (static_cast<int64_t>(m) * (position % P) * 2 + P) / (2 * P);  // rounded
    auto offset = static_cast<int32_t>(whole + part - static_cast<int64_t>(pages) * m / 2);
    Qx_Widget_SetWord(view, dot, column ? kpelu_attr_y : kpelu_attr_x, Qx_Length(50, offset));
    Qx_Widget_SetDisplay(view, dot, QX_WIDGET_SHOWN);
    return 0;
}

// Mouse moves end here; other events go on to the default handler unless a check refuses them.
int32_t pagination_dots_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    if (!pelu_is_widget_element(view, element)) return prv_report("pagination_dots_event", 252);
    if (code == QX_EV_LOAD && second == 1) {
        // Undefined attributes become 0 before they are read, as the undefined marker would
        // otherwise be unpacked as a page count.
        if (pelu_widget_int(view, element, kpelu_attr_mode) == k_undef)
            pelu_set_widget_int(view, element, kpelu_attr_mode, 0);
        if (pelu_widget_int(view, element, kpelu_attr_value) == k_undef)
            pelu_set_widget_int(view, element, kpelu_attr_value, 0);
        auto mode = static_cast<int32_t>(pelu_widget_int(view, element, kpelu_attr_mode));
        // The value word holds pages in the upper 16 bits and position in the lower 16: 0x00050140
        // is 5 pages at position 320.
        auto stored = static_cast<uint32_t>(pelu_widget_int(view, element, kpelu_attr_value));
        PaginationDots_Layout(view, element, static_cast<int32_t>(stored >> 16), 0, mode);
        // The page size is not known at load, so passing 0 keeps the highlight hidden until a
        // setvalue brings a record.
        update_highlight_dot_position(view, element, static_cast<int32_t>(stored >> 16),
                                      static_cast<int16_t>(stored & 0xFFFF), 0, mode);
    } else if (code == QX_EV_SETVALUE) {
        const PELUscrollData* r = prv_record(second);
        if (r == nullptr) return prv_report("pagination_dots_event", 273);
        int64_t m = pelu_widget_int(view, element, kpelu_attr_mode);
        // Undefined counts as 0 here too, so this path does not depend on load having filled the
        // attributes.
        int32_t mode = m == k_undef ? 0 : static_cast<int32_t>(m);
        int64_t old = pelu_widget_int(view, element, kpelu_attr_value);
        int32_t old_pages = old == k_undef ? 0 : static_cast<int32_t>(static_cast<uint32_t>(old) >> 16);
        // Rounds up so a partly filled last page counts: total 1000 and visible 320 give 1319 /
        // 320 = 4.
        int32_t pages = r->visible > 0 ? (r->total + r->visible - 1) / r->visible : 0;
        // A negative total could give a negative count, which would corrupt the packed word below.
        if (pages < 0) pages = 0;
        int32_t position = r->position;
        // In this mode a single page shows no dots, and the zero count hides the highlight as
        // well; the other modes keep their one dot.
        if (pages <= 1 && mode == QX_DOTS_ROW) pages = position = 0;
        if (pages != old_pages) PaginationDots_Layout(view, element, pages, r->visible, mode);
        update_highlight_dot_position(view, element, pages, position, r->visible, mode);
        // Stores 4 pages at position 480 as 0x000401E0. The mask stops a negative position from
        // spilling into the page count; only its low 16 bits are kept.
        pelu_set_widget_int(
            view, element, kpelu_attr_value,
            static_cast<int32_t>(static_cast<uint32_t>(pages) << 16 | (static_cast<uint32_t>(position) & 0xFFFF)));
        gluePostRedisplay(view->glue);
        // The default handler gets code 0, so it does not see this event as a setvalue.
        code = 0;
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// ---- cog tracking ----

namespace {

// The first "combo-button" of the view bound to the id.
int32_t prv_bound_button(PELUview* view, const char* id) {
    // Walks the view from its start and stops at the first match, so document order decides
    // between two buttons with the same binding.
    for (int32_t e = view->start; pelu_elem_valid(view, e); e = pelu_elem_next(view, e)) {
        if (!pelu_is_widget_element(view, e) || pelu_elem_type(view, e) == 0) continue;
        const char* type = get_svgelem_type(view, static_cast<uint32_t>(e));
        if (type == nullptr || std::strcmp(type, "combo-button") != 0) continue;
        // The handle is temporary: it is deleted on every pass, before the match is returned, so
        // none is left over.
        PELUelementHandle h = create_temporary_xml_elem_handle(view, static_cast<uint32_t>(e));
        char binding[64] = {};
        bool match = h != 0 && peluGetElementAttributeValue(view, h, "data-binding", binding, sizeof binding) == 0 &&
                     binding[0] != 0 && std::strcmp(binding, id) == 0;
        if (h != 0) delete_xml_elem_handle(view, h);
        if (match) return e;
    }
    return PELU_REF_UNDEFINED;
}

}  // namespace

// Sets the part at its range's origin plus progress (16.16) times the range's size. Without a
// "move-range" below it, only the opacity changes.
int32_t CogTracking_PlacePart(PELUview* view, int32_t part, int32_t progress, int32_t mode, int32_t opacity) {
    if (!pelu_is_widget_element(view, part)) return PELU_ERR_INVALID;
    int32_t W = 0, H = 0;
    if (get_element_container_size(view, static_cast<uint32_t>(part), &W, &H) != 0) return PELU_ERR_INVALID;
    int32_t range = Qx_Widget_FindBelow(view, part, "move-range");
    if (range != PELU_REF_UNDEFINED) {
        int32_t rx = Qx_Widget_Resolve(Qx_Widget_Word(view, range, kpelu_attr_x), W);
        int32_t ry = Qx_Widget_Resolve(Qx_Widget_Word(view, range, kpelu_attr_y), H);
        int32_t rw = Qx_Widget_Resolve(Qx_Widget_Word(view, range, kpelu_attr_width), W);
        int32_t rh = Qx_Widget_Resolve(Qx_Widget_Word(view, range, kpelu_attr_height), H);
        // The product is taken in 64 bits before the shift. With rx 10, rw 80 and progress 0x4000,
        // x is 10 + 20 = 30.
        auto x = static_cast<int32_t>(rx + (static_cast<int64_t>(progress) * rw >> 16));
        auto y = static_cast<int32_t>(ry + (static_cast<int64_t>(progress) * rh >> 16));
        Qx_Widget_SetWord(view, part, kpelu_attr_x, Qx_Length(0, x));
        Qx_Widget_SetWord(view, part, kpelu_attr_y, Qx_Length(0, y));
        int32_t rotate = Qx_Widget_FindBelow(view, part, "cog-rotate");
        if (rotate != PELU_REF_UNDEFINED && W != 0) {
            // Mode 2 measures from the far end of the range, so its rotation is zero at full
            // progress; other modes measure from the near end. With rw 80, x - rx 20 and W 240,
            // mode 2 travels -60 and rotates by -45.
            int32_t travel = x - rx - (mode == 2 ? rw : 0);
            Qx_Widget_SetFloat(view, rotate, "rotate", 180.0f * static_cast<float>(travel) / static_cast<float>(W));
        }
    }
    Qx_Widget_SetFloat(view, part, "opacity", static_cast<float>(opacity) / k_one);
    return 0;
}

// Finds the target at load and moves its cog parts on setvalue; other events return 0 without
// reaching the default handler.
int32_t CogTrackingObserverEvent(PELUview* view, int32_t, int32_t element, int64_t, uint32_t code, int64_t, int64_t,
                                 int64_t second) {
    // The size has to match CogTrackingCb exactly, since the copies below move that many bytes.
    if (!pelu_is_widget_element(view, element) || Qx_Widget_DataSize(view, element) != 4) return PELU_ERR_INVALID;
    uint8_t* d = Qx_Widget_Data(view, element);
    if (d == nullptr) return PELU_ERR_INVALID;
    CogTrackingCb cb{};
    std::memcpy(&cb, d, sizeof cb);
    if (code == QX_EV_LOAD && second == 1) {
        // Marked as none first and stored even when the id is missing, so a failed load leaves no
        // old offset behind.
        cb.target = 0x80000000u;
        const char* id = pelu_elem_id_text(view, element);
        if (id[0] == '\0') {
            std::memcpy(d, &cb, sizeof cb);
            return PELU_ERR_INVALID;
        }
        // A button that is not found does not fail the load; the undefined reference is stored,
        // and setvalue checks it before use.
        cb.target = static_cast<uint32_t>(prv_bound_button(view, id));
        std::memcpy(d, &cb, sizeof cb);
        return 0;
    }
    if (code != QX_EV_SETVALUE) return 0;
    const PELUscrollData* r = prv_record(second);
    if (r == nullptr) return prv_report("CogTrackingObserverEvent", 285);
    int32_t dpos = r->position, P = r->visible, T = r->total;
    int32_t f = 0;
    if (P != 0) {
        // Limits the position to between 1 - P and T, so scrolling far past either end stops
        // moving the cogs.
        int32_t g = dpos < -P ? 1 - P : (dpos < T ? dpos : T);
        int32_t rem = g % P;
        // C++ remainders take the sign of the dividend: with P 320, -80 gives -80 and becomes 240.
        if (rem < 0) rem += P < 0 ? -P : P;
        // An exact page boundary counts as 1.0, so the progress passed on, 1.0 - f, is 0 there.
        // Position 400 with P 320 leaves 80, so f is 0x4000.
        f = rem == 0 ? k_one : static_cast<int32_t>((static_cast<int64_t>(rem) << 16) / P);
    }
    // The outer part is hidden while the list is pulled before its start; the inner one fades with
    // f and vanishes past the last full page.
    int32_t outer = dpos >= 0 ? k_one : 0;
    int32_t inner = dpos > T - P ? 0 : f;
    auto target = static_cast<int32_t>(cb.target);
    if (!pelu_elem_valid(view, target)) return PELU_ERR_INVALID;
    int32_t end = target + static_cast<int32_t>(pelu_elem_subtree(view, target));
    for (int32_t e = pelu_elem_next(view, target); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        int32_t status = 0;
        if (prv_is(view, e, "cog-outer")) status = CogTracking_PlacePart(view, e, k_one - f, 2, outer);
        if (prv_is(view, e, "cog-inner")) status = CogTracking_PlacePart(view, e, k_one - f, 1, inner);
        // The first part that fails ends the walk, so parts before it have already moved.
        if (status != 0) return PELU_ERR_INVALID;
    }
    return 0;
}
