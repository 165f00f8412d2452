// The application grid's classes: "switcher-grid", "grid-page", "grid-item" and
// the scroll observer that tells the grid when the view's paging starts and ends.
#include "products/common/src/qx_apps/switcher/switcher_grid.h"

#include <cstdio>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

static constexpr char kQxSource[] = "products/common/src/qx_apps/switcher/switcher_grid";

namespace {

// The one error value that the functions here return, whatever went wrong; the failing function
// and line reach the log through glueReportError.
constexpr int32_t kFail = PELU_ERR_INVALID;
// Stands for "no page change is waiting". It is smaller than any real time, so a plain comparison
// with the clock would take it for long overdue; callers test for it before they compare.
constexpr int64_t kNoDue = INT64_MIN;
// Library event codes.
constexpr uint32_t kEvLoad = 8, kEvUnload = 9, kEvMove = 12, kEvUp = 14, kEvLongTap = 22, kEvPointer23 = 23;
constexpr uint32_t kEvAnimBegin = 29, kEvAnimEnd = 30, kEvAnimStep = 31, kEvTimer = 34;
constexpr uint32_t kEvEnable = 36, kEvDisable = 37, kEvExpand = 38, kEvCollapse = 39, kEvHighlight = 40;
constexpr uint32_t kEvUnhighlight = 41, kEvForward = 42, kEvBackward = 43, kEvCustom = 44, kEvActivate = 45;
constexpr uint32_t kEvState = 48, kEvSetValue = 51, kEvGetValue = 52, kEvChanged = 57;
// Codes for the owner's callback, numbered apart from the library's events above: 36 means
// "picked" here but is kEvEnable there, so the two sets must not be mixed.
constexpr uint32_t kOwnerPicked = 36, kOwnerEnded = 37, kOwnerPage = 51;

// Reports and hands back kFail, so that a caller can log and return in one statement. Functions
// that return a handle write "prv_fail(...), 0" to log the error and still return the empty
// handle.
int32_t prv_fail(const char* func, int32_t line) {
    glueReportError(kFail, func, line);
    return kFail;
}

// The due time is kept as two 32-bit words. kNoDue, for instance, is stored as high word
// 0x80000000 and low word 0, and joins up again to INT64_MIN.
int64_t prv_due(const tSwitcherGridData* d) {
    return static_cast<int64_t>((static_cast<uint64_t>(d->due_hi) << 32) | d->due_lo);
}
// Writes both halves together; code that set one word alone would leave a time that prv_due joins
// up wrongly.
void prv_set_due(tSwitcherGridData* d, int64_t due) {
    d->due_lo = static_cast<uint32_t>(static_cast<uint64_t>(due));
    d->due_hi = static_cast<uint32_t>(static_cast<uint64_t>(due) >> 32);
}
// The callback's address is split over two words in the same way as the due time. Two zero words
// give a null pointer, which prv_call_owner takes as "no owner to tell".
tSwitcherGridOwnerCb prv_owner_cb(const tSwitcherGridData* d) {
    const uintptr_t p = (static_cast<uint64_t>(d->owner_cb_hi) << 32) | d->owner_cb_lo;
    return reinterpret_cast<tSwitcherGridOwnerCb>(p);
}
void prv_set_owner_cb(tSwitcherGridData* d, tSwitcherGridOwnerCb cb) {
    const uint64_t p = reinterpret_cast<uintptr_t>(cb);
    d->owner_cb_lo = static_cast<uint32_t>(p);
    d->owner_cb_hi = static_cast<uint32_t>(p >> 32);
}

// Deletes a held handle and zeroes the field, so releasing the same field twice does nothing the
// second time and a later test against 0 sees it as empty.
void prv_release(PELUview* view, uint32_t* handle) {
    if (*handle != 0) {
        (void)peluDeleteElementHandle(view, *handle);
        *handle = 0;
    }
}

// Makes a further handle to the same element, which the caller must give back through prv_release.
// An empty handle stays empty, so the result of a failed lookup can be passed straight in.
uint32_t prv_keep(PELUview* view, uint32_t element) {
    return element != 0 ? peluCreateElementHandle(view, element) : 0;
}

// Two empty handles do not count as the same element. Callers rely on this when they compare with
// reorder_tile, which is 0 while no tile is held: then no tile matches.
bool prv_same(PELUview* view, uint32_t a, uint32_t b) { return a != 0 && b != 0 && peluIsSameElement(view, a, b) != 0; }

bool prv_tag(PELUview* view, uint32_t element, const char* tag) {
    const char* t = peluGetElementTagName(view, element);
    return t != nullptr && strcmp(t, tag) == 0;
}

bool prv_type(PELUview* view, uint32_t element, const char* type) {
    const char* t = peluGetWidgetType(view, element);
    return t != nullptr && strcmp(t, type) == 0;
}

bool prv_id(PELUview* view, uint32_t element, const char* id) {
    const char* t = peluGetElementId(view, element);
    return t != nullptr && strcmp(t, id) == 0;
}

// Widget data is looked up for "svg" and "use" elements alone; any other tag is reported under the
// caller's name and line and gives null. The class decides which kind of block comes back, so the
// caller's cast has to match it.
void* prv_context(PELUview* view, uint32_t element, eSwitcherClass which, const char* func, int32_t line) {
    if (!prv_tag(view, element, "svg") && !prv_tag(view, element, "use")) {
        glueReportError(kFail, func, line);
        return nullptr;
    }
    return peluGetWidgetContext(view, element, Switcher_ClassRow(which));
}

// Null when the element is neither "svg" nor "use". The loops over the tile list take that as the
// end of the walk.
tSwitcherGridItem* prv_item(PELUview* view, uint32_t tile) {
    return static_cast<tSwitcherGridItem*>(prv_context(view, tile, kswitcher_class_grid_item, "GetElemInfo", __LINE__));
}

// A length attribute resolved against a reference size.
bool prv_length(PELUview* view, uint32_t element, const char* name, int32_t reference, int32_t* out) {
    // A length can carry pixels and a percentage at once, and both are added: 10 pixels plus 25
    // percent of a reference of 400 gives 110. On failure the output is left alone, so the value
    // the caller put there beforehand serves as the default.
    PELUlengthValue v = {};
    if (peluGetLengthAttributeValue(view, element, peluGetAttribute(view, element, name), &v) != 0 ||
        (v.flags & PELU_LENGTH_FLAG_UNDEFINED) != 0) {
        return false;
    }
    *out = static_cast<int32_t>(v.pixels + v.percentage * static_cast<float>(reference) / 100.0f);
    return true;
}

// Writes a plain pixel length with no percentage part, which prv_length then reads back the same
// for any reference size.
int32_t prv_set_px(PELUview* view, uint32_t element, const char* name, int32_t px) {
    const PELUlengthValue v = {0, 0.0f, static_cast<float>(px)};
    return peluSetLengthAttributeValue(view, element, peluGetAttribute(view, element, name), &v);
}

int32_t prv_int(PELUview* view, uint32_t element, const char* name, int32_t* out) {
    return peluGetIntAttributeValue(view, element, peluGetAttribute(view, element, name), out);
}

// Any nonzero answer from the callback becomes kFail, and a grid without a callback counts as
// success. The callback can act on the grid, so callers that go on afterwards fetch the data
// again.
int32_t prv_call_owner(PELUview* view, tSwitcherGridData* d, int64_t time, uint32_t event, int64_t argument) {
    QX_CHECK_AT(view != nullptr, kQxSource, __LINE__);
    tSwitcherGridOwnerCb cb = prv_owner_cb(d);
    if (cb == nullptr) {
        return 0;
    }
    return cb(view, d->owner, 0, time, event, 0, 0, argument) != 0 ? kFail : 0;
}

// Brings the grid back to its state before any tile was placed. Width, height, slot tables,
// container, scroller and owner are left as they are, because BuildApplicationGrid calls this
// after InitializeSlotInformation has filled them in.
void prv_reset(PELUview* view, uint32_t grid, tSwitcherGridData* d) {
    d->flags = 0;
    d->tiles = 0;
    int32_t value = 0;
    // A value that is missing or unset becomes 0; one that is already there survives the reset.
    if (prv_int(view, grid, "value", &value) != 0 || value == kSwitcherGridUnset) {
        (void)peluSetIntAttributeValue(view, grid, peluGetAttribute(view, grid, "value"), 0);
    }
    prv_set_due(d, kNoDue);
    d->start_x = d->start_y = d->pointer_x = d->pointer_y = kSwitcherGridUnset;
    d->origin_x = d->origin_y = kSwitcherGridUnset;
    d->tile_start_x = d->tile_start_y = kSwitcherGridUnset;
    d->current_page = kSwitcherGridUnset;
    d->vacancy_quadrant = kSwitcherGridUnset;
    // Cleared but not released: reorder_tile borrows the handle that the tile's own data holds.
    d->reorder_tile = 0;
    // These fields must hold either a handle or 0 by now, since whatever is in them is deleted.
    // That is why prv_grid zeroes a fresh block before it comes here.
    prv_release(view, &d->pending_page);
    prv_release(view, &d->vacancy_page);
    prv_release(view, &d->first_page);
    prv_release(view, &d->first_tile);
    prv_release(view, &d->page_transform);
    // Defaults for the three settings that BuildApplicationGrid can replace from "var" elements
    // inside the grid.
    d->swap_distance = 168;
    d->pagination_margin = 56;
    d->pagination_delay = 500;
}

// A block still in the library's initial fill is cleared before first use.
tSwitcherGridData* prv_grid(PELUview* view, uint32_t grid) {
    auto* d = static_cast<tSwitcherGridData*>(prv_context(view, grid, kswitcher_class_grid, "GetElemInfo", __LINE__));
    // The flags word tells a fresh block from one in use. The clearing removes the mark, so it
    // happens once and later calls return the block untouched. Width and height are then marked
    // unset, and BuildApplicationGrid refuses to run until they have been given.
    if (d != nullptr && d->flags == 0x80000000u) {
        memset(d, 0, sizeof(*d));
        prv_reset(view, grid, d);
        d->width = d->height = kSwitcherGridUnset;
    }
    return d;
}

// Follows the page list to the page with this index and returns the handle in its data, which the
// caller must not delete. An index past either end gives 0, which is how a missing neighbour page
// shows.
uint32_t prv_page_at(PELUview* view, tSwitcherGridData* d, int32_t index) {
    uint32_t page = d->first_page;
    while (page != 0) {
        tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
        if (p == nullptr) {
            return 0;
        }
        if (p->index == index) {
            return p->self;
        }
        page = p->next;
    }
    return 0;
}

// Counts by walking the list each time, so the number is right after a rebuild without a counter
// to keep in step.
int32_t prv_page_count(PELUview* view, tSwitcherGridData* d) {
    int32_t n = 0;
    for (uint32_t page = d->first_page; page != 0;) {
        tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
        if (p == nullptr) {
            break;
        }
        ++n;
        page = p->next;
    }
    return n;
}

// Slots number the order in which tiles fill a page, quadrants number the places on it (0 and 1 on
// top, 2 and 3 below). The mask keeps the index within the table of four.
int32_t prv_quadrant_of_slot(const tSwitcherGridData* d, int32_t slot) { return d->quadrant_by_slot[slot & 3]; }

// Starts the animations bound to an event on the grid, its pages and every tile
// but the one being dragged.
void prv_animate_all(PELUview* view, uint32_t grid, tSwitcherGridData* d, uint32_t code) {
    (void)peluAnimateWidget(view, grid, code, 1);
    for (uint32_t page = d->first_page; page != 0;) {
        tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
        if (p == nullptr) {
            break;
        }
        (void)peluAnimateWidget(view, p->self, code, 1);
        page = p->next;
    }
    for (uint32_t tile = d->first_tile; tile != 0;) {
        tSwitcherGridItem* it = prv_item(view, tile);
        if (it == nullptr) {
            break;
        }
        // The held tile is left out, which is why it matters to callers whether reorder_tile is
        // set before or after this runs.
        if (!prv_same(view, it->self, d->reorder_tile)) {
            (void)peluAnimateWidget(view, it->self, code, 1);
        }
        tile = it->next;
    }
}

// Changes the end value of one of the tile's own move animations. A tile without that animation is
// passed over silently.
void prv_set_move_to(PELUview* view, uint32_t tile, const char* id, int32_t px) {
    const uint32_t anim = peluGetElementById(view, tile, id, "*");
    if (anim != 0) {
        // The longest 32-bit number, "-2147483648", takes 12 characters with its terminator, so 16
        // are enough.
        char text[16];
        snprintf(text, sizeof(text), "%d", px);
        (void)peluSetElementAttributeValue(view, anim, "to", text);
    }
}

// Moves a tile between quadrants of pages, with or without its move animation.
int32_t MoveTileToSlot(PELUview* view, tSwitcherGridData* d, uint32_t from_page, int32_t from_quadrant,
                       uint32_t to_page, int32_t to_quadrant, bool animate) {
    tSwitcherGridPage* src = SwitcherGrid_PageData(view, from_page);
    tSwitcherGridPage* dst = SwitcherGrid_PageData(view, to_page);
    // The destination must be empty, or the tile there would drop out of the page's table and be
    // lost to the grid.
    if (src == nullptr || dst == nullptr || dst->quadrant[to_quadrant] != 0) {
        return prv_fail("MoveTileToSlot", __LINE__);
    }
    // Both tables are changed before anything moves on screen. From here on they say where the
    // tile belongs, even while its animation is still under way. An empty source is no error:
    // there is simply nothing to move.
    const uint32_t tile = src->quadrant[from_quadrant];
    src->quadrant[from_quadrant] = 0;
    dst->quadrant[to_quadrant] = tile;
    if (tile == 0) {
        return 0;
    }
    const int32_t slot = d->slot_by_quadrant[to_quadrant];
    // Pages lie side by side in grid coordinates. With a width of 400, slot x 200 on the page with
    // index 2 is at 400 * 2 + 200 = 1000.
    const int32_t x = d->width * dst->index + d->slot_x[slot];
    const int32_t y = d->slot_y[slot];
    // The new end values are written before the forward event is sent, so that the move it starts
    // runs to the new place and not to the one before.
    if (animate) {
        (void)peluAnimateWidget(view, tile, kEvBackward, 0);
        prv_set_move_to(view, tile, "move-x", x);
        prv_set_move_to(view, tile, "move-y", y);
        (void)peluAnimateWidget(view, tile, kEvForward, 1);
    } else {
        (void)prv_set_px(view, tile, "x", x);
        (void)prv_set_px(view, tile, "y", y);
        (void)peluSetElementAttributeValue(view, tile, "display", "inline");
    }
    return 0;
}

// Puts the tile the drag has just reached into its place.
void prv_place_tile(PELUview* view, tSwitcherGridData* d, uint32_t tile, int32_t page_index, int32_t quadrant) {
    // Uses the same position formula as MoveTileToSlot but leaves the page tables alone; the
    // caller has already entered the tile there.
    const int32_t slot = d->slot_by_quadrant[quadrant];
    (void)prv_set_px(view, tile, "x", d->width * page_index + d->slot_x[slot]);
    (void)prv_set_px(view, tile, "y", d->slot_y[slot]);
    (void)peluSetElementAttributeValue(view, tile, "display", "inline");
}

// Decides whether the pointer rests in one of the strips that turn the page. With a margin of 56,
// x = 55 is in the left strip and x = 56 is not; the right strip starts exactly 56 before the
// display's edge.
void prv_evaluate_margins(tSwitcherGridData* d) {
    const int32_t x = d->pointer_x;
    d->flags &= ~(kswitcher_grid_left_margin | kswitcher_grid_right_margin);
    const bool left = x < d->pagination_margin;
    const bool right = x >= static_cast<int32_t>(kSwitcherGridDisplayWidth) - d->pagination_margin;
    if (!left && !right) {
        // Outside both strips the guard is lifted, and from then on entering a strip counts.
        d->flags &= ~kswitcher_grid_margin_guard;
        return;
    }
    // The guard is set when a tile is picked up. A tile picked close to the edge would otherwise
    // turn the page at once, before the finger has gone anywhere.
    if ((d->flags & kswitcher_grid_margin_guard) != 0) {
        return;
    }
    d->flags |= left ? kswitcher_grid_left_margin : kswitcher_grid_right_margin;
}

void prv_pointer_to_grid(PELUview* view, uint32_t grid, tSwitcherGridData* d, int32_t x, int32_t y, int32_t* gx,
                         int32_t* gy) {
    int32_t sx = 0, sy = 0;
    (void)prv_length(view, d->scroller, "x", d->width, &sx);
    (void)prv_length(view, d->scroller, "y", d->height, &sy);
    // Worked out once and then reused. Testing x is enough, since both values are set together and
    // prv_reset unsets both.
    if (d->origin_x == kSwitcherGridUnset) {
        // The grid's place on the screen, wherever the view has scrolled it
        // to: what is left once the scroller's own position is taken off holds
        // for every later position of the scroller.
        int32_t ex = 0, ey = 0;
        if (get_element_position_and_size(view, pelu_handle_to_offset(view, grid), &ex, &ey, nullptr, nullptr) != 0) {
            (void)prv_length(view, grid, "x", d->width, &ex);
            (void)prv_length(view, grid, "y", d->height, &ey);
        }
        // Example: scroller at 0 and grid at 10 on the screen give an origin of -10, so pointer x
        // 50 is grid x 40. With the scroller later at -400, the same pointer gives 50 - 10 + 400 =
        // 440.
        d->origin_x = sx - ex;
        d->origin_y = sy - ey;
    }
    *gx = x + d->origin_x - sx;
    *gy = y + d->origin_y - sy;
}

// A due time that has already passed gives a delay of 0, not a negative one.
void prv_arm_timer(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t now) {
    const int64_t due = prv_due(d);
    (void)peluSetWidgetTimer(view, grid, due > now ? due - now : 0, 0);
}

int32_t UpdateReorderDrag(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time);

// Turns to the next (direction 1) or previous (-1) page during a drag. The near tile of the target
// page changes places with the gap: it fills the far end of the page being left, and the gap turns
// up on the target page, as close to vacancy_slot as its tiles allow.
int32_t prv_change_page(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time, int32_t direction,
                        int32_t vacancy_slot) {
    // From now on UpdateReorderDrag only makes the tile follow the finger. The flag stays until
    // the scroll observer hears that paging has ended, so no second page change can start on top
    // of this one.
    d->flags |= kswitcher_grid_transition;
    prv_set_due(d, kNoDue);
    // Going forward, the tile leaves slot 0 of the next page and enters slot 3 of the current one;
    // going back, it leaves slot 3 of the previous page and enters slot 0.
    const int32_t entry_slot = direction < 0 ? 3 : 0;
    const int32_t exit_slot = direction < 0 ? 0 : 3;
    const uint32_t current = prv_page_at(view, d, d->current_page);
    const uint32_t target = prv_page_at(view, d, d->current_page + direction);
    if (current == 0 || target == 0) {
        return prv_fail("UpdateReorderDrag", __LINE__);
    }
    // The entry slot is emptied first, so that the shift on the target page further down has a
    // free place to start from.
    tSwitcherGridPage* tp = SwitcherGrid_PageData(view, target);
    const int32_t entry_q = prv_quadrant_of_slot(d, entry_slot);
    const uint32_t moving = tp->quadrant[entry_q];
    tp->quadrant[entry_q] = 0;
    if (moving != 0) {
        (void)peluAnimateWidget(view, moving, kEvCustom, 0);
    }
    // The current page: its tiles close up toward the vacancy, the exit slot takes the tile.
    if (d->vacancy_quadrant != kSwitcherGridUnset && prv_same(view, d->vacancy_page, current)) {
        // With a gap in slot 2 and direction 1, the tile in slot 3 moves to slot 2 and slot 3 is
        // free for the newcomer. If the gap is already the exit slot, nothing has to move.
        const int32_t v = d->slot_by_quadrant[d->vacancy_quadrant];
        if (v != exit_slot) {
            const int32_t step = exit_slot > v ? 1 : -1;
            // Works outward from the gap, so that each move goes into the slot the previous one
            // has just freed; MoveTileToSlot refuses an occupied one.
            for (int32_t s = v; s != exit_slot; s += step) {
                if (MoveTileToSlot(view, d, current, prv_quadrant_of_slot(d, s + step), current,
                                   prv_quadrant_of_slot(d, s), true) != 0) {
                    return prv_fail("UpdateReorderDrag", __LINE__);
                }
            }
        }
    }
    tSwitcherGridPage* cp = SwitcherGrid_PageData(view, current);
    const int32_t exit_q = prv_quadrant_of_slot(d, exit_slot);
    // The exit slot has to be free by now, since storing the newcomer over another tile would lose
    // that tile.
    if (cp->quadrant[exit_q] != 0) {
        return prv_fail("UpdateReorderDrag", __LINE__);
    }
    cp->quadrant[exit_q] = moving;
    if (moving != 0) {
        // MoveTileToSlot cannot do this step, because the tile has already been taken out of its
        // old page's table. The same animation is therefore set up by hand.
        const int32_t slot = exit_slot;
        const int32_t x = d->width * cp->index + d->slot_x[slot];
        (void)peluAnimateWidget(view, moving, kEvBackward, 0);
        prv_set_move_to(view, moving, "move-x", x);
        prv_set_move_to(view, moving, "move-y", d->slot_y[slot]);
        (void)peluAnimateWidget(view, moving, kEvForward, 1);
    }
    // The target page: its tiles move up from the entry slot toward V.
    tp = SwitcherGrid_PageData(view, target);
    // Example for direction 1, target tiles E F G H and vacancy_slot 2: E has left, F moves to
    // slot 0, G to slot 1, H stays in slot 3, and the gap ends up in slot 2.
    if (vacancy_slot != entry_slot) {
        const int32_t step = vacancy_slot > entry_slot ? 1 : -1;
        for (int32_t s = entry_slot; s != vacancy_slot; s += step) {
            tp = SwitcherGrid_PageData(view, target);
            // On a partly filled page there may be nothing to move up. With only E and F there, F
            // moves to slot 0 and the other steps are skipped, which leaves slot 1 as the first
            // gap.
            if (tp->quadrant[prv_quadrant_of_slot(d, s + step)] == 0) {
                continue;
            }
            if (MoveTileToSlot(view, d, target, prv_quadrant_of_slot(d, s + step), target, prv_quadrant_of_slot(d, s),
                               false) != 0) {
                return prv_fail("UpdateReorderDrag", __LINE__);
            }
        }
    }
    tp = SwitcherGrid_PageData(view, target);
    // The gap is looked up afresh and not taken from vacancy_slot, because on a partly filled page
    // it can be in an earlier slot.
    d->vacancy_quadrant = kSwitcherGridUnset;
    for (int32_t s = 0; s < 4; ++s) {
        const int32_t q = prv_quadrant_of_slot(d, s);
        if (tp->quadrant[q] == 0) {
            d->vacancy_quadrant = q;
            break;
        }
    }
    prv_release(view, &d->vacancy_page);
    d->vacancy_page = prv_keep(view, target);
    // Also sets the tiles that have not changed slots, so that every tile in the target's table is
    // shown at its place.
    for (int32_t q = 0; q < 4; ++q) {
        if (tp->quadrant[q] != 0) {
            prv_place_tile(view, d, tp->quadrant[q], tp->index, q);
        }
    }
    // The page just left is remembered, and prv_compact_pending tidies it once the view has come
    // to rest.
    prv_release(view, &d->pending_page);
    d->pending_page = prv_keep(view, current);
    // Counted on before the owner is called, because the owner is given the new page's index.
    d->current_page += direction;
    return prv_call_owner(view, d, time, kOwnerPage, d->current_page);
}

// The heart of the drag: moves the held tile to the pointer, swaps it with a tile it covers, and
// turns the page after a long enough stay in a margin. Pointer moves, the grid's timer, the end of
// the pop and the scroll observer all come here, so it works from the stored pointer position and
// not from an event's.
int32_t UpdateReorderDrag(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time) {
    if (d->reorder_tile == 0) {
        return 0;
    }
    int32_t gx = 0, gy = 0;
    prv_pointer_to_grid(view, grid, d, d->pointer_x, d->pointer_y, &gx, &gy);
    // Grid coordinates include the scroller's position, so the tile stays under a still finger
    // while the view scrolls. With a tile start of 40, a pointer start of 100 and the pointer now
    // at 130, the tile goes to 70.
    const int32_t tx = d->tile_start_x + (gx - d->start_x);
    const int32_t ty = d->tile_start_y + (gy - d->start_y);
    (void)prv_set_px(view, d->reorder_tile, "x", tx);
    (void)prv_set_px(view, d->reorder_tile, "y", ty);
    // While the page is turning, the tables already describe the new page but the view has not
    // arrived, so neither swaps nor a further page change are considered.
    if ((d->flags & kswitcher_grid_transition) != 0) {
        return 0;
    }
    // The centre of the tile's image, not the finger, decides which place the tile covers.
    const int32_t cx = tx + d->image_dx;
    const int32_t cy = ty + d->image_dy;
    const int32_t pages = prv_page_count(view, d);
    // The search is limited to the current page: with a width of 400, page 1 covers 400 to 799. A
    // tile held over the page's edge therefore still counts for this page and does not swap with a
    // neighbour page's tile.
    int32_t lo = 0, hi = d->width * pages - 1;
    if (d->current_page != kSwitcherGridUnset) {
        lo = d->current_page * d->width;
        hi = lo + d->width - 1;
    }
    const int32_t kx = cx < lo ? lo : (cx > hi ? hi : cx);
    const int32_t ky = cy < 0 ? 0 : (cy > d->height - 1 ? d->height - 1 : cy);
    const int32_t page_index = d->width > 0 ? kx / d->width : 0;
    const uint32_t page = prv_page_at(view, d, page_index);
    if (page == 0) {
        return 0;
    }
    const int32_t quadrant = PageCoordinatesToQuadrantIndex(d->width, d->height, kx % d->width, ky);
    const bool in_margin = (d->flags & (kswitcher_grid_left_margin | kswitcher_grid_right_margin)) != 0;
    tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
    // An empty quadrant needs no swap: it is the gap itself or an unused place on a partly filled
    // page.
    if (p->quadrant[quadrant] != 0 && d->vacancy_page != 0) {
        // The middle of the covered quadrant in grid coordinates. With a width of 400, quadrant 3
        // on page 1 has its middle at x = 400 + 100 + 200 = 700.
        int64_t qx = page_index * d->width + d->width / 4 + ((quadrant & 1) ? d->width / 2 : 0);
        int64_t qy = d->height / 4 + ((quadrant & 2) ? d->height / 2 : 0);
        const int64_t dx = cx - qx, dy = cy - qy;
        const int64_t swap = d->swap_distance;
        // Compares squares, which saves the root; the 64-bit values leave room for the products.
        // In a margin the distance does not matter and the swap happens at once.
        if (dx * dx + dy * dy < swap * swap || in_margin) {
            tSwitcherGridPage* vp = SwitcherGrid_PageData(view, d->vacancy_page);
            if (vp != nullptr && d->vacancy_quadrant != kSwitcherGridUnset &&
                MoveTileToSlot(view, d, page, quadrant, vp->self, d->vacancy_quadrant, true) == 0) {
                // The covered tile has gone to the old gap, so its former place is the new gap.
                // This is done only after the move has succeeded, which keeps the record in step
                // with the tables.
                d->vacancy_quadrant = quadrant;
                prv_release(view, &d->vacancy_page);
                d->vacancy_page = prv_keep(view, page);
            }
        }
    }
    // Leaving the strip drops the wait, so coming back to it starts the full delay again.
    if (!in_margin) {
        prv_set_due(d, kNoDue);
        return 0;
    }
    const int32_t direction = (d->flags & kswitcher_grid_left_margin) != 0 ? -1 : 1;
    const int32_t target = d->current_page + direction;
    // On the first page the left strip leads nowhere, and on the last page the right one; no wait
    // is started there.
    if (d->current_page == kSwitcherGridUnset || target < 0 || target >= pages) {
        prv_set_due(d, kNoDue);
        return 0;
    }
    // The time is set on entering the strip and kept while the finger stays there; otherwise each
    // small movement would put the page change off. Entered at 1000 with a delay of 500, it falls
    // due at 1500. The timer is needed because a finger held still sends no moves to bring the
    // code back here.
    if (prv_due(d) == kNoDue) {
        prv_set_due(d, d->pagination_delay <= 20 ? time : time + d->pagination_delay);
        prv_arm_timer(view, grid, d, time);
    }
    // With a delay of 20 or less the due time is the present one, so the page turns in this same
    // call.
    if (time < prv_due(d)) {
        return 0;
    }
    // The gap is asked for in the slot it has now, so that it appears at the same place on the new
    // page. Without a known gap, the slot under the tile serves.
    const int32_t vacancy_slot = d->vacancy_quadrant != kSwitcherGridUnset ? d->slot_by_quadrant[d->vacancy_quadrant]
                                                                           : d->slot_by_quadrant[quadrant];
    return prv_change_page(view, grid, d, time, direction, vacancy_slot);
}

// Tiles of the page left behind close up in quadrant order once the view rests.
void prv_compact_pending(PELUview* view, tSwitcherGridData* d) {
    tSwitcherGridPage* p = SwitcherGrid_PageData(view, d->pending_page);
    if (p != nullptr) {
        // The tiles are collected before the table is rewritten: a table of A, empty, C, D becomes
        // A, C, D, empty.
        uint32_t tiles[4] = {};
        int32_t n = 0;
        for (int32_t q = 0; q < 4; ++q) {
            if (p->quadrant[q] != 0) {
                tiles[n++] = p->quadrant[q];
            }
        }
        for (int32_t q = 0; q < 4; ++q) {
            p->quadrant[q] = q < n ? tiles[q] : 0;
            if (q < n) {
                prv_place_tile(view, d, tiles[q], p->index, q);
            }
        }
    }
    prv_release(view, &d->pending_page);
}

// The tile list in the grid's new order: pages in order, slots 0 to 3, up to
// the first empty slot of each page.
void prv_relink(PELUview* view, tSwitcherGridData* d) {
    // Carried over from page to page, so that the last tile of one page is linked to the first of
    // the next.
    uint32_t previous = 0;
    uint32_t first = 0;
    for (uint32_t page = d->first_page; page != 0;) {
        tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
        if (p == nullptr) {
            break;
        }
        uint32_t next_page = p->next;
        // The "next" links take over handles from the page tables. They are borrowed from the
        // tiles' own data, so replacing a link releases nothing.
        for (int32_t s = 0; s < 4; ++s) {
            const uint32_t tile = p->quadrant[prv_quadrant_of_slot(d, s)];
            if (tile == 0) {
                break;
            }
            if (previous == 0) {
                first = tile;
            } else if (tSwitcherGridItem* it = prv_item(view, previous)) {
                it->next = tile;
            }
            previous = tile;
        }
        page = next_page;
    }
    // The new last tile may have stood in the middle before. If its old link stayed, the list
    // would run on into tiles already visited.
    if (previous != 0) {
        if (tSwitcherGridItem* it = prv_item(view, previous)) {
            it->next = 0;
        }
    }
    // The head is a handle of the grid's own, so the old one is released and a new one made. If no
    // tile was found, the old head stays.
    if (first != 0) {
        prv_release(view, &d->first_tile);
        d->first_tile = prv_keep(view, first);
    }
}

// Declared ahead because the calls form a circle: this function leads to prv_long_tap, which
// registers the capture callback, which comes back here.
int32_t FindItemSelectedForReordering(PELUview* view, uint32_t system, uint32_t grid, void* user, int64_t time,
                                      uint32_t code, int64_t x, int64_t y, int64_t value);

int32_t prv_capture_cb(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time, uint32_t code,
                       int64_t x, int64_t y, int64_t value) {
    return FindItemSelectedForReordering(view, system, element, user, time, code, x, y, value);
}

// Picks up the tile under the pointer. The drag itself begins later, when the tile's pop animation
// has ended; until then the grid is in the "picked" state.
int32_t prv_long_tap(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time, int32_t x, int32_t y) {
    int32_t gx = 0, gy = 0;
    prv_pointer_to_grid(view, grid, d, x, y, &gx, &gy);
    const int32_t pages = prv_page_count(view, d);
    uint32_t tile = 0;
    uint32_t page = 0;
    int32_t quadrant = 0;
    if (gx >= 0 && gy >= 0 && gx < d->width * pages && gy < d->height) {
        page = prv_page_at(view, d, gx / d->width);
        quadrant = PageCoordinatesToQuadrantIndex(d->width, d->height, gx % d->width, gy);
        tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
        tile = p != nullptr ? p->quadrant[quadrant] : 0;
    }
    // A long tap beside the tiles or on an empty place picks nothing and is no error.
    if (tile == 0) {
        d->reorder_tile = 0;
        prv_release(view, &d->vacancy_page);
        return 0;
    }
    (void)peluAnimateWidget(view, tile, kEvBackward, 0);
    (void)prv_length(view, tile, "x", d->width, &d->tile_start_x);
    (void)prv_length(view, tile, "y", d->height, &d->tile_start_y);
    // The pointer is captured once per pick, so that moves and the release still arrive when the
    // finger leaves the grid. The flag tells prv_pointer_up that there is a capture to give back.
    if ((d->flags & kswitcher_grid_capture) == 0) {
        (void)peluReleasePointer(view, grid);
        (void)peluResetPointer(view);
        (void)peluCapturePointer(view, grid, nullptr, prv_capture_cb);
        // Fetched again after the calls into the library, and not carried across them; the same is
        // done after the owner's callback and after animations are started.
        d = prv_grid(view, grid);
        d->flags |= kswitcher_grid_capture;
    }
    tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
    // The held tile is in no page's table from here until it is dropped. Its old place becomes the
    // gap that the other tiles move into.
    d->reorder_tile = tile;
    d->vacancy_quadrant = quadrant;
    prv_release(view, &d->vacancy_page);
    d->vacancy_page = prv_keep(view, page);
    d->current_page = p->index;
    p->quadrant[quadrant] = 0;
    (void)peluAnimateWidget(view, tile, kEvHighlight, 1);
    // The pop is begun here, on this tile alone: bound to an event, it would
    // run on every tile each time the list highlights the grid's item.
    const uint32_t pop = peluGetElementById(view, tile, "reordered-item-pop", "*");
    if (pop != 0) {
        (void)peluBeginElementAnimation(view, pop);
    }
    d = prv_grid(view, grid);
    const int32_t rc = prv_call_owner(view, d, time, kOwnerPicked, 0);
    d = prv_grid(view, grid);
    // The owner has been told by now and may have ended the pick. The starting points are recorded
    // only if a tile is still held.
    if (d->reorder_tile != 0) {
        d->start_x = gx;
        d->start_y = gy;
        d->pointer_x = x;
        d->pointer_y = y;
        // The guard has to be set before the margins are evaluated; the evaluation lifts it
        // straight away if the pointer is outside both strips.
        d->flags |= kswitcher_grid_picked | kswitcher_grid_margin_guard;
        prv_evaluate_margins(d);
    }
    return rc;
}

// Drops the held tile into the gap, clears the drag state, puts the tile list in its new order and
// tells the owner. It also covers a finger lifted before the pop has ended, when the gap is still
// the place the tile came from.
int32_t prv_pointer_up(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time) {
    if (d->reorder_tile != 0) {
        const uint32_t tile = d->reorder_tile;
        (void)peluAnimateWidget(view, tile, kEvUnhighlight, 1);
        tSwitcherGridPage* vp = SwitcherGrid_PageData(view, d->vacancy_page);
        // The tile is entered only where nothing else stands. Its move then runs from where the
        // finger left it to the slot's position.
        if (vp != nullptr && d->vacancy_quadrant != kSwitcherGridUnset && vp->quadrant[d->vacancy_quadrant] == 0) {
            vp->quadrant[d->vacancy_quadrant] = tile;
            const int32_t slot = d->slot_by_quadrant[d->vacancy_quadrant];
            const int32_t tx = d->width * vp->index + d->slot_x[slot];
            (void)peluAnimateWidget(view, tile, kEvBackward, 0);
            prv_set_move_to(view, tile, "move-x", tx);
            prv_set_move_to(view, tile, "move-y", d->slot_y[slot]);
            (void)peluAnimateWidget(view, tile, kEvForward, 1);
            // Where the tile comes to rest once its move ends.
            (void)prv_set_px(view, tile, "x", tx);
            (void)prv_set_px(view, tile, "y", d->slot_y[slot]);
        }
        prv_release(view, &d->vacancy_page);
    }
    // Cleared before the expand animations start, because prv_animate_all leaves out the held tile
    // and the dropped one has to take part as well.
    d->reorder_tile = 0;
    prv_animate_all(view, grid, d, kEvExpand);
    d = prv_grid(view, grid);
    d->flags &= ~(kswitcher_grid_picked | kswitcher_grid_dragging);
    prv_set_due(d, kNoDue);
    d->tile_start_x = d->tile_start_y = kSwitcherGridUnset;
    d->current_page = kSwitcherGridUnset;
    d->start_x = d->start_y = d->pointer_x = d->pointer_y = kSwitcherGridUnset;
    // Must come after the tile has been entered in its page's table; the list is read from the
    // tables, and the tile would be missing from it.
    prv_relink(view, d);
    if ((d->flags & kswitcher_grid_capture) != 0) {
        (void)peluReleasePointer(view, grid);
        d = prv_grid(view, grid);
        d->flags &= ~kswitcher_grid_capture;
    }
    // Comes last, so that the owner finds the tiles in their new order and no reorder in progress.
    return prv_call_owner(view, d, time, kOwnerEnded, 0);
}

// Handles the pointer events, whether they come through the grid's event handler or through the
// capture callback. A long tap leads to "picked", the end of the pop to "dragging", and lifting
// the finger ends either state. Moves and releases outside a reorder are ignored.
int32_t FindItemSelectedForReordering(PELUview* view, uint32_t system, uint32_t grid, void* user, int64_t time,
                                      uint32_t code, int64_t x, int64_t y, int64_t value) {
    (void)system;
    (void)user;
    (void)value;
    tSwitcherGridData* d = prv_grid(view, grid);
    if (d == nullptr) {
        return prv_fail("FindItemSelectedForReordering", __LINE__);
    }
    // Calls made from inside, such as capturing the pointer or calling the owner, can send events
    // back to the grid. Those are dropped, so that a step is not begun while another is half done.
    if ((d->flags & kswitcher_grid_busy) != 0) {
        return 0;
    }
    d->flags |= kswitcher_grid_busy;
    int32_t rc = 0;
    const bool reordering = (d->flags & (kswitcher_grid_picked | kswitcher_grid_dragging)) != 0;
    if (code == kEvLongTap) {
        rc = prv_long_tap(view, grid, d, time, static_cast<int32_t>(x), static_cast<int32_t>(y));
    } else if (code == kEvMove && reordering) {
        // Stored while the pop is still running too, so that the drag starts from where the finger
        // has got to by then.
        d->pointer_x = static_cast<int32_t>(x);
        d->pointer_y = static_cast<int32_t>(y);
        if ((d->flags & kswitcher_grid_dragging) != 0) {
            prv_evaluate_margins(d);
            rc = UpdateReorderDrag(view, grid, d, time);
        }
    } else if (code == kEvUp && reordering) {
        rc = prv_pointer_up(view, grid, d, time);
    }
    // The flag has to go whatever the result was, or the grid would ignore every later pointer
    // event.
    d = prv_grid(view, grid);
    if (d != nullptr) {
        d->flags &= ~kswitcher_grid_busy;
    }
    return rc;
}

// The pop animation of a picked tile has ended: the drag begins.
int32_t prv_pop_ended(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time) {
    // If the finger was lifted during the pop, both flags are already clear and no drag begins.
    if ((d->flags & (kswitcher_grid_picked | kswitcher_grid_dragging)) == 0) {
        return 0;
    }
    d->flags &= ~kswitcher_grid_picked;
    if (d->reorder_tile == 0) {
        d->flags &= ~(kswitcher_grid_picked | kswitcher_grid_dragging);
        return 0;
    }
    // Measures the image to find the point that UpdateReorderDrag tests. An image at x 20 with
    // width 100 gives an offset of 70 from the tile's left edge. Without an image the offsets are
    // 0 and the tile's corner is used.
    const uint32_t image = peluGetElementById(view, d->reorder_tile, "image", "*");
    int32_t ix = 0, iy = 0, iw = 0, ih = 0, tx = 0, ty = 0;
    (void)prv_length(view, d->reorder_tile, "x", d->width, &tx);
    (void)prv_length(view, d->reorder_tile, "y", d->height, &ty);
    if (image != 0) {
        (void)prv_length(view, image, "x", d->width, &ix);
        (void)prv_length(view, image, "y", d->height, &iy);
        (void)prv_length(view, image, "width", d->width, &iw);
        (void)prv_length(view, image, "height", d->height, &ih);
    }
    // The image's position is relative to its tile.
    d->image_dx = ix + iw / 2;
    d->image_dy = iy + ih / 2;
    // Set before the update below, which also brings the tile to the last stored pointer position.
    // Movement during the pop is thus made up for at once.
    d->flags |= kswitcher_grid_dragging;
    prv_animate_all(view, grid, d, kEvCollapse);
    d = prv_grid(view, grid);
    return UpdateReorderDrag(view, grid, d, time);
}

// ---- the page-transform group and the tiles' transforms ----

constexpr int32_t kFixedOne = 0x10000;
// Marks in a transform word that stand for "no value of its own". The readers below replace them
// with the neutral value: 0 for a translation, 1.0 for a scale.
constexpr uint32_t kNoWord = 0x80000000u, kInheritWord = 0xC0000000u;
// Byte offsets within the element's transform value.
constexpr uint32_t kTranslateX = 0, kTranslateY = 4, kTranslateZ = 8, kScaleX = 28, kScaleY = 32, kScaleZ = 36;
// Animation record: begin time (i64), duration (ms), run state, easing (four 8.8 values).
constexpr uint32_t kAnimBegin = 24, kAnimDur = 48, kAnimState = 73, kAnimEasing = 76;
// In either of these states the move animation is not running, and the tile's x and y attributes
// give its place.
constexpr uint8_t kAnimIdle = 1, kAnimEnded = 4;

// Copies byte by byte, so the address need not be aligned for a 32-bit read.
uint32_t prv_rd32(const uint8_t* p) {
    uint32_t v = 0;
    memcpy(&v, p, sizeof(v));
    return v;
}
void prv_wr32(uint8_t* p, uint32_t v) { memcpy(p, &v, sizeof(v)); }

// The transform value of a "g" element; null for any other element.
uint8_t* prv_transform(PELUview* view, uint32_t element) {
    if (element == 0 || !prv_tag(view, element, "g")) {
        return nullptr;
    }
    const PELUelementOffset at = get_xml_elem_handle_offset(view, element);
    return static_cast<int32_t>(at) != PELU_REF_UNDEFINED
               ? pelu_elem_attr_pointer(view, static_cast<int32_t>(at), kpelu_attr_transform)
               : nullptr;
}

// Only the low 16 bits hold the number, with its sign: 0x0000FFF6 reads as -10.
int32_t prv_translation(const uint8_t* t, uint32_t at) {
    const uint32_t v = prv_rd32(t + at);
    return v == kNoWord || v == kInheritWord ? 0 : static_cast<int16_t>(v & 0xFFFFu);
}

// Scales are fixed-point numbers with 16 fraction bits, so 0x8000 is one half.
int32_t prv_scale(const uint8_t* t, uint32_t at) {
    const uint32_t v = prv_rd32(t + at);
    return v == kNoWord || v == kInheritWord ? kFixedOne : static_cast<int32_t>(v);
}

// 16.16 product, truncated.
int32_t prv_mul(int32_t fixed, int32_t value) {
    // The product is formed in 64 bits, so it cannot overflow before the division. The division
    // cuts toward zero: one half of 5 gives 2 and one half of -5 gives -2.
    return static_cast<int32_t>((static_cast<int64_t>(fixed) * value) / kFixedOne);
}

const uint8_t* prv_anim_record(PELUview* view, uint32_t animation) {
    PELUelementOffset at = 0;
    return get_xml_elem_handle_pointer(view, animation, &at);
}

// The scaled left edge of a box of width w at x, about the centre of its page.
int32_t prv_scaled_left(const tSwitcherGridData* d, int32_t sx, int32_t x, int32_t w) {
    // At least 1, because the remainder by the page width is taken next.
    const int32_t page_w = d->width > 0 ? d->width : 1;
    // The centre of the page that x lies on. Example with page width 400, x 500, w 100 and scale
    // one half: the centre is 600, the box's centre moves from 550 to 575, and half of the scaled
    // width, 25, is taken off, which gives 550.
    const int32_t cx = x - (x % page_w) + page_w / 2;
    return cx + prv_mul(sx, x + w / 2 - cx) - prv_mul(sx, w / 2);
}
int32_t prv_scaled_top(const tSwitcherGridData* d, int32_t sy, int32_t y, int32_t h) {
    // All pages lie in one row, so the vertical centre is the same for each and no page has to be
    // found first.
    const int32_t cy = d->height / 2;
    return cy + prv_mul(sy, y + h / 2 - cy) - prv_mul(sy, h / 2);
}

}  // namespace

// Gives a tile the scale of the page group and moves it so that it keeps its place on its shrunken
// page. It runs for each step of the page scaling and of the tile's own move, so both can go on at
// the same time.
int32_t UpdateTileScaleAndTranslation(PELUview* view, uint32_t tile, tSwitcherGridData* d, uint32_t group,
                                      int64_t time) {
    const uint32_t item = peluGetElementById(view, tile, "item-transform", "*");
    const uint32_t move_x = peluGetElementById(view, tile, "move-x", "*");
    const uint32_t move_y = peluGetElementById(view, tile, "move-y", "*");
    const uint8_t* g = prv_transform(view, group);
    uint8_t* t = prv_transform(view, item);
    if (g == nullptr || t == nullptr || move_x == 0 || move_y == 0 || !prv_tag(view, move_x, "animate") ||
        !prv_tag(view, move_y, "animate")) {
        return prv_fail("UpdateTileScaleAndTranslation", __LINE__);
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    (void)prv_length(view, tile, "x", d->width, &x);
    (void)prv_length(view, tile, "y", d->height, &y);
    (void)prv_length(view, tile, "width", d->width, &w);
    (void)prv_length(view, tile, "height", d->height, &h);
    const int32_t sx = prv_scale(g, kScaleX);
    const int32_t sy = prv_scale(g, kScaleY);
    // The timing of move-y stands for both directions: begin, duration and easing are read from it
    // alone, so move-x has to run in step with it.
    const uint8_t* ry = prv_anim_record(view, move_y);
    const uint8_t state = ry != nullptr ? ry[kAnimState] : kAnimIdle;
    int32_t left = 0, top = 0;
    if (ry == nullptr || state == kAnimIdle || state == kAnimEnded) {
        left = prv_scaled_left(d, sx, x, w);
        top = prv_scaled_top(d, sy, y, h);
    } else {
        // A missing "from" or "to" falls back to the tile's own position, which means no movement
        // in that direction.
        int32_t fx = x, tx = x, fy = y, ty = y;
        (void)prv_length(view, move_x, "from", d->width, &fx);
        (void)prv_length(view, move_x, "to", d->width, &tx);
        (void)prv_length(view, move_y, "from", d->height, &fy);
        (void)prv_length(view, move_y, "to", d->height, &ty);
        int64_t begin = 0;
        memcpy(&begin, ry + kAnimBegin, sizeof(begin));
        const uint32_t dur = prv_rd32(ry + kAnimDur);
        int32_t progress = 0;
        // Progress runs from 0 to kFixedOne. Before the begin time it is 0; with no duration, or
        // once that has passed, the tile counts as arrived, which also keeps the easing from being
        // asked about a zero length.
        if (time <= begin) {
            progress = 0;
        } else if (dur == 0 || dur == kNoWord || time >= begin + dur) {
            progress = kFixedOne;
        } else {
            int16_t easing[4];
            memcpy(easing, ry + kAnimEasing, sizeof(easing));
            progress = get_easing_progress(time, begin, dur, easing);
        }
        // Both ends of the move are scaled first and the tile is set between them. With ends at
        // 100 and 300 and a progress of one half, the left edge is at 200.
        const int32_t l0 = prv_scaled_left(d, sx, fx, w), l1 = prv_scaled_left(d, sx, tx, w);
        const int32_t t0 = prv_scaled_top(d, sy, fy, h), t1 = prv_scaled_top(d, sy, ty, h);
        left = l0 + prv_mul(progress, l1 - l0);
        top = t0 + prv_mul(progress, t1 - t0);
    }
    // Written straight into the transform's bytes and not through an attribute call, hence the
    // request for a redisplay at the end.
    prv_wr32(t + kScaleX, static_cast<uint32_t>(sx));
    prv_wr32(t + kScaleY, static_cast<uint32_t>(sy));
    prv_wr32(t + kScaleZ, static_cast<uint32_t>(prv_scale(g, kScaleZ)));
    // The tile is already drawn at its x, so only the difference goes into the translation. In a
    // case where the scaled edge is 550 and x is 500, that is 50, plus the group's own
    // translation.
    const int32_t dx = prv_translation(g, kTranslateX) + left - x;
    const int32_t dy = prv_translation(g, kTranslateY) + top - y;
    // Cut to 16 bits with the upper half left zero, which is the form prv_translation reads. A
    // negative value therefore cannot be mistaken for one of the marks.
    prv_wr32(t + kTranslateX, static_cast<uint16_t>(static_cast<int16_t>(dx)));
    prv_wr32(t + kTranslateY, static_cast<uint16_t>(static_cast<int16_t>(dy)));
    if (prv_rd32(t + kTranslateZ) == kNoWord) {
        prv_wr32(t + kTranslateZ, 0);
    }
    (void)peluPostRedisplay(view);
    return 0;
}

namespace {

// Tiles follow the page-transform group while the pages scale and fade.
int32_t UpdateTilesForPageAnimation(PELUview* view, uint32_t grid, tSwitcherGridData* d, uint32_t animation, bool fade,
                                    int64_t time) {
    // The animation's parent is the group being animated; its current scale, translation or
    // opacity is what the pages and tiles copy.
    const uint32_t group = peluGetParentElement(view, animation, "*");
    if (group == 0 || !prv_tag(view, group, "g")) {
        return prv_fail("UpdateTilesForPageAnimation", __LINE__);
    }
    (void)grid;
    if (!fade) {
        const uint8_t* g = prv_transform(view, group);
        if (g == nullptr) {
            return prv_fail("UpdateTilesForPageAnimation", __LINE__);
        }
        // Pages are resized directly about their centre: at scale one half, a page 400 wide
        // becomes 200 wide and its left edge moves in by 100. Tiles get a transform instead, so
        // their x and y stay the true slot positions.
        const int32_t sx = prv_scale(g, kScaleX), sy = prv_scale(g, kScaleY);
        const int32_t tx = prv_translation(g, kTranslateX), ty = prv_translation(g, kTranslateY);
        for (uint32_t page = d->first_page; page != 0;) {
            tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
            if (p == nullptr) {
                break;
            }
            // What is still needed from the page's data is copied out before the attributes are
            // set.
            const uint32_t self = p->self;
            const int32_t index = p->index;
            page = p->next;
            (void)prv_set_px(view, self, "x", index * d->width + tx + (d->width - prv_mul(sx, d->width)) / 2);
            (void)prv_set_px(view, self, "y", ty + (d->height - prv_mul(sy, d->height)) / 2);
            (void)prv_set_px(view, self, "width", prv_mul(sx, d->width));
            (void)prv_set_px(view, self, "height", prv_mul(sy, d->height));
        }
    }
    // If the group's opacity cannot be read, the tiles are shown in full.
    float opacity = 1.0f;
    if (fade) {
        (void)peluGetFloatAttributeValue(view, group, peluGetAttribute(view, group, "opacity"), &opacity);
    }
    for (uint32_t tile = d->first_tile; tile != 0;) {
        tSwitcherGridItem* it = prv_item(view, tile);
        if (it == nullptr) {
            break;
        }
        const uint32_t self = it->self;
        tile = it->next;
        // The held tile keeps its full size and opacity while the pages behind it shrink and fade.
        if (prv_same(view, self, d->reorder_tile)) {
            continue;
        }
        const uint32_t transform = peluGetElementById(view, self, "item-transform", "*");
        if (transform == 0 || !prv_tag(view, transform, "g")) {
            continue;
        }
        if (fade) {
            (void)peluSetFloatAttributeValue(view, transform, peluGetAttribute(view, transform, "opacity"), opacity);
        } else {
            (void)UpdateTileScaleAndTranslation(view, self, d, group, time);
        }
    }
    return 0;
}

// 0 when consumed.
int32_t HandleAnimationEvent(PELUview* view, uint32_t grid, tSwitcherGridData* d, uint32_t animation, int64_t time,
                             uint32_t code, uint32_t* out_code) {
    *out_code = code;
    // The animation's id decides what its steps mean for the grid. An event from an animation
    // without an id, or with one not named below, goes on to the default handler unchanged.
    const char* id = peluGetElementId(view, animation);
    if (id == nullptr) {
        return 0;
    }
    if ((strcmp(id, "page-scale") == 0 || strcmp(id, "page-fade") == 0) &&
        (code == kEvAnimEnd || code == kEvAnimStep)) {
        *out_code = 0;
        return UpdateTilesForPageAnimation(view, grid, d, animation, strcmp(id, "page-fade") == 0, time);
    }
    if (strcmp(id, "reordered-item-pop") == 0) {
        *out_code = 0;
        // The list starts the highlight animations of its whole subtree each
        // time its page changes, every tile's pop among them: only the pop of
        // the tile picked up ends the pick.
        const uint32_t tile = peluGetParentElement(view, animation, "*");
        const bool picked = prv_same(view, tile, d->reorder_tile);
        (void)peluDeleteElementHandle(view, tile);
        return code == kEvAnimEnd && picked ? prv_pop_ended(view, grid, d, time) : 0;
    }
    if ((strcmp(id, "move-x") == 0 || strcmp(id, "move-y") == 0) && (code == kEvAnimEnd || code == kEvAnimStep)) {
        *out_code = 0;
        const uint32_t tile = peluGetParentElement(view, animation, "*");
        const uint32_t item = tile != 0 ? peluGetElementById(view, tile, "item-transform", "*") : 0;
        // The held tile is left out because the drag sets its position. Without a page-transform
        // group there is no scale to follow either.
        if (item != 0 && prv_tag(view, item, "g") && !prv_same(view, tile, d->reorder_tile) && d->page_transform != 0) {
            return UpdateTileScaleAndTranslation(view, tile, d, d->page_transform, time);
        }
    }
    return 0;
}

// Reads the grid's children into the page list and the tile list, then deals the tiles out in
// document order, four to a page. InitializeSlotInformation must have run first, as the page size
// and the slot tables come from there.
int32_t BuildApplicationGrid(PELUview* view, uint32_t grid) {
    tSwitcherGridData* d = prv_grid(view, grid);
    if (d == nullptr) {
        return prv_fail("BuildApplicationGrid", __LINE__);
    }
    prv_reset(view, grid, d);
    struct {
        const char* id;
        int32_t* field;
    } vars[] = {{"tile-swap-distance", &d->swap_distance},
                {"pagination-margin", &d->pagination_margin},
                {"pagination-delay-ms", &d->pagination_delay}};
    // Each setting is optional: the default from the reset stands when its element is missing, is
    // not a "var" or has no usable value.
    for (auto& v : vars) {
        const uint32_t e = peluGetElementById(view, grid, v.id, "*");
        int32_t value = 0;
        if (e != 0 && prv_tag(view, e, "var") && prv_int(view, e, "value", &value) == 0 &&
            value != kSwitcherGridUnset) {
            *v.field = value;
        }
    }
    if (d->width == kSwitcherGridUnset || d->height == kSwitcherGridUnset || d->width <= 0 || d->height <= 0) {
        return prv_fail("BuildApplicationGrid", __LINE__);
    }
    d->page_transform = prv_keep(view, peluGetElementById(view, grid, "page-transform", "*"));
    uint32_t last_page = 0, last_tile = 0;
    int32_t page_index = 0;
    uint32_t child = peluGetFirstChildElement(view, grid, "*");
    while (child != 0) {
        if (prv_type(view, child, "grid-page")) {
            auto* p = static_cast<tSwitcherGridPage*>(
                prv_context(view, child, kswitcher_class_grid_page, "BuildApplicationGrid", __LINE__));
            if (p == nullptr) {
                return kFail;
            }
            // The page's data holds this handle until the page is unloaded. The lists and tables
            // borrow it, so it has to stay the same for as long as they are used.
            const uint32_t self = prv_keep(view, child);
            // A fresh block holds no handles of its own yet.
            memset(p, 0, sizeof(*p));
            p->self = self;
            p->index = page_index++;
            p->previous = last_page;
            // The links borrow the neighbours' handles, while the grid's first_page is a separate
            // handle that a reset can release without spoiling the page's own.
            if (last_page != 0) {
                SwitcherGrid_PageData(view, last_page)->next = self;
            } else {
                d = prv_grid(view, grid);
                d->first_page = prv_keep(view, self);
            }
            last_page = self;
        } else if (prv_type(view, child, "grid-item")) {
            tSwitcherGridItem* it = prv_item(view, child);
            if (it == nullptr) {
                return kFail;
            }
            const uint32_t self = prv_keep(view, child);
            it->self = self;
            it->next = 0;
            if (last_tile != 0) {
                // Linked in document order for now; prv_relink rebuilds the order after a tile has
                // been moved.
                prv_item(view, last_tile)->next = self;
            } else {
                d = prv_grid(view, grid);
                d->first_tile = prv_keep(view, self);
            }
            last_tile = self;
        }
        // The walk's own handles go as it moves on: a grid of 100 tiles would
        // otherwise hold a good part of the view's handle slots.
        const uint32_t next = peluGetNextSiblingElement(view, child, "*");
        (void)peluDeleteElementHandle(view, child);
        child = next;
    }
    d = prv_grid(view, grid);
    int32_t i = 0;
    for (uint32_t tile = d->first_tile; tile != 0; ++i) {
        tSwitcherGridItem* it = prv_item(view, tile);
        if (it == nullptr) {
            return prv_fail("BuildApplicationGrid", __LINE__);
        }
        const uint32_t next = it->next;
        const uint32_t self = it->self;
        // Example: the sixth tile has i = 5 and goes to page index 1, slot 1.
        const int32_t p_index = i / 4;
        const int32_t slot = i % 4;
        const uint32_t page = prv_page_at(view, d, p_index);
        tSwitcherGridPage* p = SwitcherGrid_PageData(view, page);
        // Reached when there are more tiles than the pages can hold, for instance a fifth tile
        // with a single page.
        if (p == nullptr) {
            return prv_fail("BuildApplicationGrid", __LINE__);
        }
        // The first tile of a page also sets the page's box and widens the grid to include it:
        // with a width of 400, the tile with i = 4 makes the grid 800 wide. A page that gets no
        // tile is not laid out here.
        if (slot == 0) {
            (void)prv_set_px(view, page, "x", p_index * d->width);
            (void)prv_set_px(view, page, "y", 0);
            (void)prv_set_px(view, page, "width", d->width);
            (void)prv_set_px(view, page, "height", d->height);
            (void)prv_set_px(view, grid, "width", d->width + p_index * d->width);
            (void)prv_set_px(view, grid, "height", d->height);
            d = prv_grid(view, grid);
            p = SwitcherGrid_PageData(view, page);
        }
        const int32_t q = d->quadrant_by_slot[slot];
        // The page tables started out empty, so a taken place means that two slots lie in the same
        // quadrant.
        if (p->quadrant[q] != 0) {
            return prv_fail("BuildApplicationGrid", __LINE__);
        }
        p->quadrant[q] = self;
        (void)prv_set_px(view, self, "x", p_index * d->width + d->slot_x[slot]);
        (void)prv_set_px(view, self, "y", d->slot_y[slot]);
        d = prv_grid(view, grid);
        // Kept up to date on the way, as SwitcherGrid_AddApplicationTile numbers the next tile and
        // page from this count.
        d->tiles = i + 1;
        tile = next;
    }
    return 0;
}

int32_t prv_timer(PELUview* view, uint32_t grid, tSwitcherGridData* d, int64_t time) {
    int32_t rc = 0;
    if (prv_due(d) != kNoDue) {
        // A timer that goes off slightly early still counts as due: with a due time of 1500 and a
        // call at 1497, the update is given 1500 and turns the page. Otherwise it would find the
        // time not yet reached.
        const int64_t at = time > prv_due(d) ? time : prv_due(d);
        rc = UpdateReorderDrag(view, grid, d, at);
        d = prv_grid(view, grid);
    }
    // If the wait is still on after the update, the timer is set again, since each call is armed
    // for one delay.
    if ((d->flags & kswitcher_grid_transition) == 0 && prv_due(d) != kNoDue) {
        if (prv_due(d) - time <= 20) {
            prv_set_due(d, time);
        }
        prv_arm_timer(view, grid, d, time);
    }
    return rc;
}

// Appends a numbered copy of a symbol to the grid and returns a handle that the caller must
// release, or 0 on failure.
uint32_t InsertSymbolToEnd(PELUview* view, uint32_t grid, const char* symbol, int32_t number) {
    char id[40];
    // Symbol, dash and number must fit in 39 characters. A shortened id could be the same as
    // another element's, so a longer one is refused.
    if (snprintf(id, sizeof(id), "%s-%d", symbol, number) >= static_cast<int>(sizeof(id))) {
        return prv_fail("InsertSymbolToEnd", __LINE__), 0;
    }
    const uint32_t source = peluSearchElementById(view, symbol, "*");
    if (source == 0) {
        return prv_fail("InsertSymbolToEnd", __LINE__), 0;
    }
    const uint32_t copy = peluAppendChildElement(view, grid, source);
    (void)peluDeleteElementHandle(view, source);
    if (copy == 0) {
        return prv_fail("InsertSymbolToEnd", __LINE__), 0;
    }
    // The handle from the append is exchanged for a kept one and then deleted, so one handle per
    // copy remains.
    uint32_t kept = prv_keep(view, copy);
    (void)peluDeleteElementHandle(view, copy);
    if (kept == 0 || peluSetElementAttributeValue(view, kept, "id", id) != 0) {
        prv_release(view, &kept);
        return prv_fail("InsertSymbolToEnd", __LINE__), 0;
    }
    return kept;
}

}  // namespace

// Halves the page in both directions: on a page of 400 by 400, the point 200, 199 is in quadrant
// 1, as the middle line belongs to the right and lower halves.
int32_t PageCoordinatesToQuadrantIndex(int32_t width, int32_t height, int32_t x, int32_t y) {
    const int32_t q = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
    // A point outside the page is reported, but a quadrant from 0 to 3 still comes back, so the
    // result can index the tables in any case.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        glueReportError(q, "PageCoordinatesToQuadrantIndex", __LINE__);
    }
    return q;
}

// Goes through prv_grid, so that a first access from outside also sets up a fresh block.
tSwitcherGridData* SwitcherGrid_Data(PELUview* view, uint32_t grid) { return prv_grid(view, grid); }

tSwitcherGridPage* SwitcherGrid_PageData(PELUview* view, uint32_t page) {
    // The empty handle is the normal end of a page walk or an unset field, and gives null without
    // an error report.
    if (page == 0) {
        return nullptr;
    }
    return static_cast<tSwitcherGridPage*>(prv_context(view, page, kswitcher_class_grid_page, "GetElemInfo", __LINE__));
}

// Adds the elements alone. The tile enters the tile list and gets its place when
// BuildApplicationGrid runs. The returned handle belongs to the caller.
uint32_t SwitcherGrid_AddApplicationTile(PELUview* view, uint32_t grid, const char* page_symbol,
                                         const char* tile_symbol) {
    tSwitcherGridData* d = prv_grid(view, grid);
    if (d == nullptr) {
        return prv_fail("SwitcherGrid_AddApplicationTile", __LINE__), 0;
    }
    const int32_t n = d->tiles;
    // Every fourth tile opens a page: with 4 tiles present, page number 2 is added and then tile
    // number 5. The page's handle is not needed afterwards and is released at once.
    if (n % 4 == 0) {
        uint32_t page = InsertSymbolToEnd(view, grid, page_symbol, n / 4 + 1);
        if (page == 0) {
            return prv_fail("SwitcherGrid_AddApplicationTile", __LINE__), 0;
        }
        prv_release(view, &page);
    }
    const uint32_t tile = InsertSymbolToEnd(view, grid, tile_symbol, n + 1);
    if (tile == 0) {
        return prv_fail("SwitcherGrid_AddApplicationTile", __LINE__), 0;
    }
    d = prv_grid(view, grid);
    d->tiles = n + 1;
    return tile;
}

// Takes over what the layout needs from outside: page size, slot positions, container, scroller
// and owner. It has to succeed before BuildApplicationGrid can.
int32_t InitializeSlotInformation(PELUview* view, uint32_t grid, uint32_t container, uint32_t scroller,
                                  tSwitcherGridOwnerCb owner_cb, uint32_t owner) {
    tSwitcherGridData* d = prv_grid(view, grid);
    if (d == nullptr) {
        return prv_fail("InitializeSlotInformation", __LINE__);
    }
    const uint32_t observer = peluGetElementById(view, container, "grid-scroll-observer", "*");
    if (observer != 0) {
        // The observer's data is a single handle to the grid, which is how its events find their
        // way to the grid's state.
        auto* held = static_cast<uint32_t*>(
            prv_context(view, observer, kswitcher_class_scroll_observer, "InitializeSlotInformation", __LINE__));
        if (held != nullptr) {
            *held = prv_keep(view, grid);
        }
    }
    d = prv_grid(view, grid);
    prv_release(view, &d->container);
    prv_release(view, &d->scroller);
    d->container = prv_keep(view, container);
    d->scroller = prv_keep(view, scroller);
    // The page is as large as the element around the container. Percentages in the slot rectangles
    // are resolved against this size.
    const uint32_t outer = peluGetParentElement(view, container, "*");
    int32_t w = 0, h = 0;
    if (outer == 0 || peluGetElementSize(view, outer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return prv_fail("InitializeSlotInformation", __LINE__);
    }
    d->width = w;
    d->height = h;
    // One bit for each slot found; all four are needed, which makes 0xF.
    uint32_t known = 0;
    for (uint32_t child = peluGetFirstChildElement(view, grid, "*"); child != 0;) {
        const uint32_t next = peluGetNextSiblingElement(view, child, "*");
        int k = 0;
        const char* id = peluGetElementId(view, child);
        const bool slot = prv_tag(view, child, "rect") && id != nullptr && sscanf(id, "slot-%d", &k) == 1;
        if (!slot) {
            (void)peluDeleteElementHandle(view, child);
            child = next;
            continue;
        }
        // Also keeps the table indexes below within 0 to 3.
        if (k < 1 || k > 4) {
            return prv_fail("InitializeSlotInformation", __LINE__);
        }
        int32_t x = 0, y = 0;
        (void)prv_length(view, child, "x", w, &x);
        (void)prv_length(view, child, "y", h, &y);
        d->slot_x[k - 1] = x;
        d->slot_y[k - 1] = y;
        // The rectangle's top left corner decides its quadrant. On a page of 400 by 400, "slot-2"
        // at 200, 0 gives quadrant 1, so quadrant 1 maps to slot index 1 and back. The two tables
        // must remain inverse to each other, since the drag converts in both directions.
        const int32_t q = PageCoordinatesToQuadrantIndex(w, h, x, y);
        d->slot_by_quadrant[q] = static_cast<uint8_t>(k - 1);
        d->quadrant_by_slot[k - 1] = static_cast<uint8_t>(q);
        known |= 1u << (k - 1);
        (void)peluDeleteElementHandle(view, child);
        child = next;
    }
    if (known != 0xF) {
        return prv_fail("InitializeSlotInformation", __LINE__);
    }
    // The owner is taken on only after the layout has been found complete.
    prv_set_owner_cb(d, owner_cb);
    prv_release(view, &d->owner);
    d->owner = prv_keep(view, owner);
    return 0;
}

// Passing 0 starts the walk, and a result of 0 ends it. The handles belong to the grid and its
// tiles; the caller must not delete them.
uint32_t SwitcherGrid_GetNextTile(PELUview* view, uint32_t grid, uint32_t tile) {
    QX_CHECK_AT(view != nullptr, kQxSource, __LINE__);
    if (tile == 0) {
        tSwitcherGridData* d = prv_grid(view, grid);
        return d != nullptr ? d->first_tile : 0;
    }
    tSwitcherGridItem* it = prv_item(view, tile);
    if (it == nullptr) {
        return prv_fail("SwitcherGrid_GetNextTile", __LINE__), 0;
    }
    return it->next;
}

uint32_t SwitcherGrid_GetFirstTile(PELUview* view, uint32_t grid) {
    QX_CHECK_AT(view != nullptr, kQxSource, __LINE__);
    return SwitcherGrid_GetNextTile(view, grid, 0);
}

// Looks through the tiles in list order, so the first of several with the same value wins. A tile
// whose value cannot be read is passed over, and 0 means that none matched.
uint32_t SwitcherGrid_FindTileByValue(PELUview* view, uint32_t grid, int32_t value) {
    QX_CHECK_AT(view != nullptr, kQxSource, __LINE__);
    for (uint32_t tile = SwitcherGrid_GetFirstTile(view, grid); tile != 0;
         tile = SwitcherGrid_GetNextTile(view, grid, tile)) {
        int32_t v = 0;
        if (peluGetWidgetValue(view, tile, &v) == 0 && v == value) {
            return tile;
        }
    }
    return 0;
}

// True from the moment the tile is picked until it is dropped, the pop animation included.
bool SwitcherGrid_IsReordering(PELUview* view, uint32_t grid) {
    QX_CHECK_AT(view != nullptr && grid != 0, kQxSource, __LINE__);
    tSwitcherGridData* d = prv_grid(view, grid);
    return d != nullptr && (d->flags & (kswitcher_grid_picked | kswitcher_grid_dragging)) != 0;
}

// Sorts the grid's events: animation events drive the tiles, loading builds the grid, the timer
// turns pages and pointer events run the reorder. The rest goes to the library's default handler.
int32_t SwitcherGridEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    tSwitcherGridData* d = prv_grid(view, element);
    if (d == nullptr) {
        return kFail;
    }
    // Has to come before the test for inner sources: the animations sit inside the grid, and their
    // events would otherwise go straight to the default handler.
    if (code >= kEvAnimBegin && code <= 32) {
        uint32_t pass = code;
        const int32_t rc = HandleAnimationEvent(view, element, d, source, time, code, &pass);
        if (rc != 0) {
            return rc;
        }
        return peluDefaultWidgetEventHandler(view, source, element, time, pass, value, first, second);
    }
    if (source == element || peluIsSameElement(view, source, element) != 0 ||
        (source > PELU_HANDLE_APPLICATION && peluElementContains(view, element, source) != 0)) {
        return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
    }
    // Loading arrives in two steps. The grid is built in the first, and in the second the parent
    // is told of a change, by which time the tiles are in place.
    if (code == kEvLoad && second == 1) {
        const int32_t rc = BuildApplicationGrid(view, element);
        return rc != 0 ? rc : peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
    }
    if (code == kEvLoad && second == 2) {
        const uint32_t parent = peluGetParentElement(view, element, "*");
        if (parent != 0) {
            (void)post_event_handler(view, pelu_handle_to_offset(view, element), pelu_handle_to_offset(view, parent),
                                     time, map_pelu_event_to_xml_event(kEvChanged), 0, 0, 0);
        }
    } else if (code == kEvTimer) {
        return prv_timer(view, element, d, time);
    } else if (code == kEvUnload) {
        prv_release(view, &d->owner);
        prv_release(view, &d->page_transform);
        prv_release(view, &d->container);
        prv_release(view, &d->scroller);
    } else if (peluIsPointerEvent(view, code) != 0 || code == kEvPointer23) {
        return FindItemSelectedForReordering(view, PELU_HANDLE_SYSTEM, element, nullptr, time, code, value, first,
                                             second);
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// Events that start inside the tile are passed up to its parent, while events from outside are
// handled here for the tile itself.
int32_t GridItemEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second) {
    const bool inside = source == element || peluIsSameElement(view, source, element) != 0 ||
                        (source > PELU_HANDLE_APPLICATION && peluElementContains(view, element, source) != 0);
    if (inside) {
        // Pressing the inner start button counts as activating the tile, so the event is raised
        // again with the tile as its source.
        if (code == kEvActivate && source != element && prv_id(view, source, "start-button")) {
            return peluDefaultWidgetEventHandler(view, element, element, time, kEvActivate, value, first, second);
        }
        const uint32_t parent = peluGetParentElement(view, element, "*");
        if (parent == 0) {
            return 0;
        }
        // Copies, because the mapping call is given their addresses and can change them along with
        // the event code.
        int64_t a = first, b = second;
        const uint32_t internal = map_pelu_event_to_xml_event_args(code, &a, &b);
        return post_event_handler(view, pelu_handle_to_offset(view, source), pelu_handle_to_offset(view, parent), time,
                                  internal, value, a, b);
    }
    if (code == kEvUnload) {
        if (tSwitcherGridItem* it = prv_item(view, element)) {
            prv_release(view, &it->self);
        }
    } else if (code == kEvGetValue || code == kEvSetValue) {
        int32_t v = 0;
        if (code == kEvGetValue) {
            // For a read, this argument carries the address that receives the value. The tile's
            // value is written there only if it could be read and an address was given.
            if (prv_int(view, element, "value", &v) == 0 && second != 0 && second != PELU_WORD_UNDEFINED) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = v;
            }
        } else {
            (void)peluSetIntAttributeValue(view, element, peluGetAttribute(view, element, "value"),
                                           static_cast<int32_t>(second));
        }
        // The request has been dealt with, so the default handler is given event 0 in its place.
        return peluDefaultWidgetEventHandler(view, source, element, time, 0, value, first, second);
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

int32_t GridPageEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second) {
    if (code == kEvUnload) {
        if (tSwitcherGridPage* p = SwitcherGrid_PageData(view, element)) {
            // The neighbours' links and the grid's lists hold this same handle without owning it,
            // so they must not be followed once the page has gone.
            prv_release(view, &p->self);
        }
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

int32_t GridScrollObserverEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                                int64_t value, int64_t first, int64_t second) {
    (void)source;
    (void)value;
    (void)first;
    auto* held =
        static_cast<uint32_t*>(prv_context(view, element, kswitcher_class_scroll_observer, "GetElemInfo", __LINE__));
    // Until InitializeSlotInformation has stored a grid here, the observer has nobody to tell and
    // ignores its events.
    if (held == nullptr || *held == 0 || *held == 0x80808080u || *held == 0x80000000u) {
        return 0;
    }
    const uint32_t grid = *held;
    if (code == kEvUnload) {
        prv_release(view, held);
        return 0;
    }
    tSwitcherGridData* d = prv_grid(view, grid);
    if (d == nullptr) {
        return 0;
    }
    // Paging has begun, by a swipe or by the drag itself; either way swaps wait until the view
    // rests.
    if (code == kEvEnable || (code == kEvState && second == 8)) {
        d->flags |= kswitcher_grid_transition;
    } else if (code == kEvDisable || (code == kEvState && second == 9)) {
        // Cleared before the update at the end of this branch, which would otherwise stop after
        // moving the tile.
        d->flags &= ~kswitcher_grid_transition;
        if (d->pending_page != 0) {
            prv_compact_pending(view, d);
        }
        // A finger still resting in the margin starts a new wait, so holding it there turns page
        // after page, each after the full delay.
        if ((d->flags & kswitcher_grid_dragging) != 0 &&
            (d->flags & (kswitcher_grid_left_margin | kswitcher_grid_right_margin)) != 0) {
            prv_set_due(d, d->pagination_delay <= 20 ? time : time + d->pagination_delay);
            prv_arm_timer(view, grid, d, time);
        }
        // The view has moved under a still finger, so the drag is worked out again without waiting
        // for a pointer event.
        return UpdateReorderDrag(view, grid, d, time);
    } else if (code == kEvSetValue && (d->flags & kswitcher_grid_dragging) != 0) {
        // A new scroll value shifts the grid beneath the finger; the held tile is set again from
        // the scroller's present position to stay with it.
        return UpdateReorderDrag(view, grid, d, time);
    }
    return 0;
}
