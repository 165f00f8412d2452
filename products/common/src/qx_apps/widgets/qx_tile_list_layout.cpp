// The tile list's layout and item animations: placing the entries, the edges,
// the anchor, the visible range and the current item, direction and selection
// events, scroll indicators; growing, shrinking, fading and shifting items
// on the 10 ms animation tick; insert, show, hide and redraw.
#include <cstdlib>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_scroll.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"

namespace {

// The select code does double duty: it is the state word sent to an item with QX_EV_SETSTATE, and
// also the event code posted to the list itself with the item's position. The forward and backward
// codes go out from the layout's step 15.
constexpr uint32_t k_ev_forward = 28, k_ev_backward = 29, k_ev_select = 20, k_ev_unselect = 21;
constexpr uint32_t k_state_enable = 26, k_state_disable = 27;
// Bounds the layout's repeat loop. A round that fetched virtual tiles starts over, so a source
// that keeps adding tiles would otherwise hold the loop forever.
constexpr int32_t k_max_rounds = 16;

// One entry as the current layout round placed it. The layout collects these so that a late
// correction can move the entries without walking the links again, and so that the visible range
// is judged on final positions.
struct tPlaced {
    int32_t element;
    int32_t y;
    int32_t height;  // laid out
    // Counts from first_virtual and does not advance past an entry being removed, so such an entry
    // shares its number with the one after it. `raw` counts each linked entry from 0, hidden and
    // leaving ones too.
    int32_t position;
    int32_t raw;
    // An entry with false here is still moved by the corrections, unless it is the lifted one, but
    // cannot become the current item, the focus or an end of the visible range.
    bool counted;  // neither hidden nor being removed nor dragged
};

// Widens both factors before multiplying. Two 16.16 values of 1.0 give 65536 * 65536 = 2^32, which
// no longer fits 32 bits.
int64_t prv_mul(int64_t a, int64_t b) { return a * b; }

// The drag state of one layout (Part of the reorder).
struct tDrag {
    int32_t item = 0;
    int32_t height = 0;
    int32_t top = 0, bottom = 0, centre = 0;
    // Latches the first correction found in a round; later entries and the drop below the last
    // entry leave it as it is. The layout adds it to the distance the other entries are moved.
    bool correction_found = false;
    int32_t correction = 0;
    bool upper_hit = false, lower_hit = false;
    bool any_below = false;
};

// Sends an entry's shift towards `target` (16.16 pixels). The comparison is with where a running
// animation is heading, not with the present shift: each layout of a drag calls this again, and a
// restart every time would keep the animation at its beginning. A change of direction starts from
// the present shift, so the entry does not jump.
void prv_shift_to(TileListData* d, TileListItemData* i, int64_t time, int32_t target) {
    bool active = i->shift_anim.start != QX_TL_TIME_NONE;
    int32_t heading = active ? i->shift_anim.to : i->shift;
    if (heading == target) return;
    TileListAnimStart(&i->shift_anim, time, i->shift, target);
    (void)d;
}

// The drop rules for one shown entry other than the lifted one.
void prv_drop_rules(TileListData* d, tDrag* g, TileListItemData* i, int32_t raw, int32_t y, int32_t a, int32_t base,
                    int32_t cumulative, bool first_other, int64_t time) {
    // The lifted tile has been pulled above the bottom of the upper boundary entry, so the drop
    // lands just behind that entry. The correction moves the list so that the two touch: with top
    // 150, y 100, a 80 and base 0 it is 150 - 180 = -30, and the boundary entry then ends at 150.
    if (g->top < y + a && raw == d->upper_boundary) {
        d->drop_position = raw + 1;
        d->drop_gap = 0;
        g->upper_hit = true;
        if (!g->correction_found) {
            g->correction_found = true;
            g->correction = g->top + base - (y + a);
        }
    } else if (first_other && g->bottom < y) {
        // The lifted tile lies wholly above the first other entry. The drop goes in front of that
        // entry, and the negative correction draws the list up to the lifted tile's lower edge.
        d->drop_position = raw;
        d->drop_gap = 0;
        if (!g->correction_found) {
            g->correction_found = true;
            g->correction = g->top + g->height + base - y;
        }
    } else if (y < g->bottom && raw == d->lower_boundary) {
        // The mirror case: the lifted tile reaches below the top of the lower boundary entry. The
        // drop stays in front of it and the positive correction pushes the list down until that
        // entry starts at the lifted tile's lower edge.
        d->drop_position = raw;
        d->drop_gap = 0;
        g->lower_hit = true;
        if (!g->correction_found) {
            g->correction_found = true;
            g->correction = base + g->bottom - y;
        }
    }
    // True when the entry's middle lies below the lifted tile's centre. With centre 200 and an
    // entry 100 high at y 160, 200 - 50 = 150 is less than 160, so it is below; at y 140 it is
    // not.
    bool below = g->centre - a / 2 < y;
    // Entries up to and including the upper boundary, and from the lower boundary on, keep their
    // sides: the first are not shifted down to open the gap and the second are not sent back up.
    // QX_TL_NONE means no boundary on that side.
    bool after_upper = d->upper_boundary == QX_TL_NONE || raw > d->upper_boundary;
    bool before_lower = d->lower_boundary == QX_TL_NONE || raw < d->lower_boundary;
    int32_t h16 = g->height * QX_TL_ONE;
    // Entries below the lifted tile move down by its height and so open the gap; those above go
    // back to 0. A boundary hit overrides the comparison of centres for the entries that follow it
    // in the walk.
    if (after_upper && (below || g->upper_hit)) {
        prv_shift_to(d, i, time, h16);
    } else if (before_lower && (!below || g->lower_hit)) {
        prv_shift_to(d, i, time, 0);
    }
    // The first entry below marks the slot, unless a boundary rule has already chosen one. The gap
    // is the distance from the slot's resting top to the lifted tile's top; `cumulative` leaves
    // out the lifted tile, so it is where the slot begins.
    if (below && !g->any_below) {
        g->any_below = true;
        if (d->drop_position == QX_TL_NONE) {
            d->drop_position = raw;
            d->drop_gap = g->top - (base + cumulative + d->scroll_offset);
        }
    }
}

// The candidate, focus position and visible range over the placed entries.
void prv_rules(const std::vector<tPlaced>& placed, int32_t H, bool update, int32_t* candidate, int32_t* candidate_raw,
               int32_t* candidate_position, int32_t* focus, int32_t* first_visible, int32_t* last_visible) {
    *candidate = 0;
    *candidate_raw = QX_TL_NONE;
    *candidate_position = QX_TL_NONE;
    *focus = QX_TL_NONE;
    *first_visible = *last_visible = QX_TL_NONE;
    int32_t fallback = QX_TL_NONE;
    // Relies on `placed` being in list order: the first match wins for the candidate, the focus
    // and the first visible entry, while the last visible entry is overwritten until the walk
    // ends.
    for (const tPlaced& p : placed) {
        if (!p.counted) continue;
        // The candidate is the first entry that starts inside the container or still reaches down
        // to 3/8 of its height. With H 800 that line is at 300: an entry ending at 250 is passed
        // over for the next one, one ending at 320 is kept although its top is cut off.
        if (update && *candidate == 0 && (p.y >= 0 || p.y + p.height >= 3 * H / 8)) {
            *candidate = p.element;
            *candidate_raw = p.raw;
            *candidate_position = p.position;
        }
        // The focus is the entry across the middle line. If a gap lies there, the first entry
        // starting in the lower half stands in; the focus remains QX_TL_NONE when neither exists.
        if (*focus == QX_TL_NONE && p.y <= H / 2 && H / 2 <= p.y + p.height) *focus = p.position;
        if (fallback == QX_TL_NONE && H / 2 <= p.y && p.y < H) fallback = p.position;
        if (p.y < H && p.y + p.height > 0) {
            if (*first_visible == QX_TL_NONE) *first_visible = p.position;
            *last_visible = p.position;
        }
    }
    if (*focus == QX_TL_NONE) *focus = fallback;
}

}  // namespace

// Overwrites whatever the slot was doing, so the caller passes the present value as `from` when a
// running animation is to turn smoothly. `start` may lie in the future, which gives a delay.
void TileListAnimStart(TileListAnim* slot, int64_t start, int32_t from, int32_t to) {
    slot->start = start;
    slot->from = from;
    slot->to = to;
}

// Returns 0 and leaves *value untouched for an idle slot, else 1 with the value for `time`. A slot
// still waiting for its start yields `from` and counts as running, which keeps the tick alive
// through the delay.
int32_t TileListAnimStep(TileListAnim* slot, const TileListAnimParams* setting, int64_t time, int32_t* value) {
    if (slot->start == QX_TL_TIME_NONE) return 0;
    // The end value is handed out once, exactly, and the slot then goes idle; the next call
    // returns 0. Callers use that later 0 as the sign to finish up. A zero duration ends at the
    // first step from the start time on.
    if (time >= slot->start + setting->duration) {
        *value = slot->to;
        slot->start = QX_TL_TIME_NONE;
        return 1;
    }
    if (time > slot->start) {
        int16_t easing[4];
        for (int k = 0; k < 4; ++k) {
            int32_t v = setting->easing[k];
            // Easing words lose their low 8 bits to fit 16 bits, so 0x8000 becomes 0x80. The
            // undefined word needs its own case: shifted and cut it would turn into a plain 0 and
            // lose its meaning.
            easing[k] = v == static_cast<int32_t>(QX_TL_UNDEFINED_WORD) ? static_cast<int16_t>(0x8000)
                                                                        : static_cast<int16_t>(v >> 8);
        }
        // Progress is a 16.16 share of the way. From 55705 (0.85) to 65536 at progress 32768, the
        // distance 9831 gives 4915 after truncation, so the value is 60620.
        int32_t p = get_easing_progress(time, slot->start, setting->duration, easing);
        *value = slot->from + static_cast<int32_t>(prv_mul(slot->to - slot->from, p) / QX_TL_ONE);
        return 1;
    }
    *value = slot->from;
    return 1;
}

// Adds full heights, where the layout's own total adds the heights as laid. An entry halfway
// through growing thus counts in full here, and the two sums can differ during an animation.
int32_t TileListContentHeight(TileListInfo* info, PELUview* view) {
    int32_t list = info->element, total = 0;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        if (!TileListHidden(view, e)) total += TileListFullHeight(info, view, e);
    }
    return total;
}

// Sends `state` to the scroll indicators found inside the list. Does nothing for a list without
// QX_TL_INDICATORS, which spares the walk.
void TileListNotifyScrollIndicators(TileListInfo* info, PELUview* view, uint32_t state) {
    if ((info->data->flags & QX_TL_INDICATORS) == 0) return;
    int32_t list = info->element;
    for (int32_t c = pelu_elem_next(view, list); c != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, c);
         c = pelu_elem_skip(view, c)) {
        if (is_scroll_indicator(view, c) > 0) {
            call_event_handler(view, list, c, glueGetTicks(), QX_EV_SETSTATE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                               state);
        }
    }
}

// `force` lifts the conditions on list state and height, but not the need for QX_TL_INDICATORS.
// Without it, values go out during a scroll, a press or a deferring reorder.
void TileListUpdateScrollIndicators(TileListInfo* info, PELUview* view, int32_t extra, int32_t content, bool force) {
    TileListData* d = info->data;
    if (!force) {
        if ((d->flags & QX_TL_INDICATORS) == 0) return;
        if ((d->flags & (QX_TL_DEFER | QX_TL_SCROLLING | QX_TL_PRESSED)) == 0) return;
        if (info->height == QX_TL_NONE) return;
        // With the defer flag set, `extra` is the movement to report, so zero means there is
        // nothing new to show.
        if (extra == 0 && (d->flags & QX_TL_DEFER) != 0) return;
    }
    if ((d->flags & QX_TL_INDICATORS) == 0) return;
    int32_t H = TileListContainerHeight(info, view);
    int32_t moved = (d->flags & QX_TL_DEFER) != 0 ? extra : d->displacement;
    int32_t list = info->element;
    for (int32_t c = pelu_elem_next(view, list); c != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, c);
         c = pelu_elem_skip(view, c)) {
        if (is_scroll_indicator(view, c) > 0) {
            // scroll_offset falls below 0 as the list moves up, and the indicator wants a positive
            // distance: offset -120 with a displacement of -30 is sent as 150.
            send_indicator_value(view, list, c, glueGetTicks(), -(d->scroll_offset + moved), H, content, 0);
        }
    }
}

// Ties the scroll position to one point of one entry: later layouts correct scroll_offset until
// that point is back at anchor_y. The walk clears the flag from other entries, so at most one
// carries it. Item 0, or QX_TL_NONE for the item or the length, drops the anchor.
void TileListSetAnchor(TileListInfo* info, PELUview* view, int32_t item, int32_t length) {
    TileListData* d = info->data;
    int32_t list = info->element;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        if (e == item) {
            i->flags |= QX_TI_ANCHOR;
        } else {
            i->flags &= ~QX_TI_ANCHOR;
        }
    }
    if (item == 0 || item == QX_TL_NONE || length == QX_TL_NONE) {
        d->anchor_length = QX_TL_NONE;
        d->anchor_y = 0;
        return;
    }
    d->anchor_length = length;
    int32_t point = TileListResolve(static_cast<uint32_t>(length), TileListLaidHeight(info, view, item));
    // The spring's displacement is taken out, as the layout does when it measures the point again.
    // With it left in, the anchor would work against a running scroll. An entry at y 100 during a
    // displacement of 30, anchored at its top, gives 70.
    d->anchor_y = TileListItemY(view, item) + point - d->displacement;
}

// Moves the current mark from `old` to `item`; item 0 just clears the old one. The flag is tested
// before each change, so a repeated call sends no second select or unselect, and the old item
// hears of its loss before the new one is told.
void TileListSetCurrentItem(TileListInfo* info, PELUview* view, int32_t item, int32_t position, int32_t old,
                            int64_t time) {
    int32_t list = info->element;
    if (old != 0 && old != item) {
        TileListItemData* o = TileList_ItemData(view, old);
        if (o != nullptr && (o->flags & QX_TI_CURRENT) != 0) {
            o->flags &= ~QX_TI_CURRENT;
            call_event_handler(view, list, old, time, QX_EV_SETSTATE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                               k_ev_unselect);
        }
    }
    if (item == 0) return;
    TileListItemData* n = TileList_ItemData(view, item);
    if (n == nullptr || (n->flags & QX_TI_CURRENT) != 0) return;
    n->flags |= QX_TI_CURRENT;
    call_event_handler(view, list, item, time, QX_EV_SETSTATE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, k_ev_select);
    post_event_handler(view, list, list, time, k_ev_select, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, position);
}

// Places the entries for `time` and returns the sum of their laid heights, or PELU_ERR_INVALID
// when fetching virtual tiles fails. `extra` is a passing offset on top of scroll_offset, such as
// a finger's movement; *applied reports the offset left after the corrections. `mode` decides
// whether the current item may change, direction events are held back and missing tiles are left
// alone.
int32_t TileListLayout(TileListInfo* info, PELUview* view, int64_t time, int32_t extra, int32_t* applied,
                       uint32_t mode) {
    TileListData* d = info->data;
    int32_t list = info->element;
    std::vector<tPlaced> placed;
    int32_t total = 0, u = 0, disp = 0;
    int32_t current_seen = 0;
    bool update_current = false;
    // Tiles fetched in step 12 change heights and positions, so the round starts again from the
    // scroll animation. Values gathered per round are reset inside the loop; an anchor correction
    // already added to scroll_offset is kept, and the next round measures against it.
    for (int32_t round = 0;; ++round) {
        // 1. the scroll animation
        disp = 0;
        if ((d->flags & QX_TL_SCROLLING) != 0) {
            // A scroll without a start time, or with one in the future, begins at this layout, so
            // the spring is not evaluated for a negative time.
            if (d->scroll_start == QX_TL_TIME_NONE || d->scroll_start > time) d->scroll_start = time;
            int32_t v = 0;
            TileListSpring_Eval(d->spring_distance, d->spring_velocity, d->scroll_start, time, &disp, &v);
            // The spring yields the displacement still left and its speed. Both must be 0 to end
            // the scroll: a displacement of 0 alone may be a pass through the resting point at
            // speed.
            if (disp == 0 && v == 0) {
                d->flags &= ~QX_TL_SCROLLING;
                TileListNotifyScrollIndicators(info, view, k_state_disable);
            }
        }
        // The current item may change once the scroll has come to rest. This is read after the
        // spring, so the very layout that ends a scroll can already choose it.
        update_current = (mode & QX_TM_CURRENT) != 0 && (d->flags & QX_TL_SCROLLING) == 0;
        d->displacement = disp;
        int32_t B = extra + disp;
        // 2. the container
        int32_t H = TileListContainerHeight(info, view);
        int32_t W = TileListContainerWidth(info, view);
        // 3. a reorder drag
        tDrag drag;
        bool dragging = d->dragged_position != QX_TL_NONE;
        if (dragging) {
            drag.item = TileListEntryAtRaw(view, list, d->dragged_position);
            // dragged_position is a raw index. If no entry stands there any more, this layout goes
            // on as if nothing were dragged.
            if (drag.item == 0) {
                dragging = false;
            } else {
                drag.height = TileListFullHeight(info, view, drag.item);
                // The lifted tile follows the pointer by the distance since the press: centre 300,
                // press at 310 and pointer at 350 give 340. At height 80 it then spans 300 to 380.
                drag.centre = d->dragged_centre + (d->last_y - d->press_y);
                drag.top = drag.centre - drag.height / 2;
                drag.bottom = drag.top + drag.height;
            }
        }
        // 4.
        d->first_tile_top = d->last_tile_bottom = QX_TL_NONE;
        d->drop_position = d->drop_gap = QX_TL_NONE;
        int32_t position = d->first_virtual;
        int32_t cumulative = 0;
        int32_t anchor_point = QX_TL_NONE;
        bool first_other = true;
        current_seen = 0;
        placed.clear();
        // 5. the entries
        int32_t raw = 0;
        for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e), ++raw) {
            TileListItemData* i = TileList_ItemData(view, e);
            if (i == nullptr) break;
            if ((i->flags & QX_TI_CURRENT) != 0) {
                // A second entry with the current mark takes over: the one seen before is
                // unselected and the later one stays.
                if (current_seen != 0) TileListSetCurrentItem(info, view, 0, QX_TL_NONE, current_seen, time);
                current_seen = e;
            }
            bool removing = (i->flags & QX_TI_REMOVING) != 0;
            int32_t p = position;
            if (!removing) ++position;
            bool hidden = TileListHidden(view, e);
            eQxTileKind kind = TileListKind(view, e);
            // Hidden items take no part, though `raw` still counts them through the loop header. A
            // hidden header or footer goes on with height 0, so it can still mark the ends of the
            // list.
            if (hidden && kind == kQxTileKindItem) continue;
            int32_t lh = hidden ? 0 : TileListLaidHeight(info, view, e);
            if (dragging && e == drag.item) {
                // The lifted tile sits at the pointer and skips the rest: it adds nothing to
                // `cumulative`, so the others close up as if it were gone, and the shifts then
                // open the gap for the drop.
                TileListSetItemY(view, e, drag.top);
                placed.push_back({e, drag.top, lh, p, raw, false});
                continue;
            }
            // The shift moves where an entry is shown without entering `cumulative`, so the
            // content height and the slots stay steady while tiles make way.
            int32_t y = B + cumulative + d->scroll_offset + i->shift / QX_TL_ONE;
            TileListSetItemY(view, e, y);
            if ((i->flags & (QX_TI_GROW | QX_TI_SHRINK)) != 0) {
                int32_t g = TileListGroup(view, e);
                if (g != 0) {
                    int64_t a = TileListFullHeight(info, view, e);
                    // `a` is the full height, G the part of it granted now and `s` the group's
                    // scale. The group shrinks towards its origin, so `tx` puts it back in the
                    // middle: width 400 at scale 0.75 gives 50.
                    int64_t G = a * i->height_fraction / QX_TL_ONE;
                    int64_t s = TileListGroupScale(view, g);
                    int64_t w = TileListResolve(pelu_elem_attr(view, e, kpelu_attr_width, QX_TL_UNDEFINED_WORD), W);
                    int64_t tx = w * (QX_TL_ONE - s) / 2 / QX_TL_ONE;
                    int64_t ty = 0;
                    // Three ways to fit the scaled tile into the granted height. With a 200, G 100
                    // and s 0.75: kept at the top it lies 25 down, as in its full box; kept at the
                    // bottom it moves by -100 + 25 = -75, so the box's lower edge follows the
                    // granted one; otherwise it is centred at (100 - 150) / 2 = -25.
                    if ((i->flags & QX_TI_KEEP_TOP) != 0) {
                        ty = a * (QX_TL_ONE - s) / 2 / QX_TL_ONE;
                    } else if ((i->flags & QX_TI_KEEP_BOTTOM) != 0) {
                        ty = (G - a) + a * (QX_TL_ONE - s) / 2 / QX_TL_ONE;
                    } else {
                        ty = (G - a * s / QX_TL_ONE) / 2;
                    }
                    TileListGroupSetTranslate(view, g, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
                }
            }
            if (d->first_tile_top == QX_TL_NONE) d->first_tile_top = y;
            d->last_tile_bottom = y + lh;
            if ((i->flags & QX_TI_ANCHOR) != 0 && d->anchor_length != QX_TL_NONE) {
                // Measured without the spring's displacement, to match anchor_y.
                anchor_point = y + TileListResolve(static_cast<uint32_t>(d->anchor_length), lh) - disp;
            }
            if (dragging && !hidden) {
                prv_drop_rules(d, &drag, i, raw, y, lh, B, cumulative, first_other, time);
                first_other = false;
            }
            placed.push_back({e, y, lh, p, raw, !hidden && !removing});
            cumulative += lh;
        }
        total = cumulative;
        // 6. the drop when nothing lies below the lifted item
        if (dragging && !drag.any_below && !drag.lower_hit) {
            // `raw` now equals the number of linked entries, so the drop goes behind the last. The
            // gap is counted from the end of the content.
            d->drop_position = raw;
            d->drop_gap = drag.top - (B + total + d->scroll_offset);
            // The lifted tile is clear below the last entry, so the list is drawn down to it: a
            // last bottom of 500 and a top of 540 give a correction of 40 and no gap.
            if (d->last_tile_bottom != QX_TL_NONE && d->last_tile_bottom < drag.top && !drag.lower_hit) {
                d->drop_gap = 0;
                if (!drag.correction_found) {
                    drag.correction_found = true;
                    drag.correction = drag.top - d->last_tile_bottom;
                }
            }
        }
        // 7. the anchor
        int32_t o = 0;
        if (anchor_point != QX_TL_NONE && d->anchor_length != QX_TL_NONE) {
            // The entries were placed with the old scroll_offset, so the correction goes into the
            // offset for later layouts and also into `t` for this one. If tiles above shrank by
            // 20, the point is at 80 instead of 100: an offset of -200 becomes -180 and the
            // anchored entry stays where it was.
            o = d->anchor_y - anchor_point;
            d->scroll_offset += o;
        }
        // 8.
        int32_t t = o + (drag.correction_found ? drag.correction : 0);
        // 9. the edges
        u = 0;
        // The edges do not hold during a drag, where the boundary corrections place the list
        // instead.
        if (!dragging && d->first_tile_top != QX_TL_NONE) {
            int32_t top = d->first_tile_top + d->separator_top;
            int32_t C = top + t;
            if (d->top_observer != nullptr) {
                // The observer is kept as an untyped pointer, so whatever is stored there must
                // have exactly this signature. It is told the top edge before the edge correction
                // and may be called again in a later round.
                reinterpret_cast<void (*)(PELUview*, int32_t, int32_t, int32_t, int32_t, int32_t*)>(d->top_observer)(
                    view, list, d->last_x, d->last_y, C, nullptr);
            }
            // Content taller than the container with its top at or above 0 can leave a gap at the
            // bottom alone: with H 800 and a bottom of 760, u is 40 and the list moves down by it.
            // In the other case, a short list or a gap at the top, the first entry is set to 0.
            // `u` is kept for the overscroll step; scroll_offset is not changed here.
            if (total > H && C <= 0) {
                int32_t b = d->last_tile_bottom - d->separator_bottom + t;
                if (b < H) {
                    u = H - b;
                    t += u;
                }
            } else {
                u = -C;
                t = -(d->first_tile_top + d->separator_top);
            }
        }
        // 10.
        if (t != 0) {
            if (d->first_tile_top != QX_TL_NONE) d->first_tile_top += t;
            if (d->last_tile_bottom != QX_TL_NONE) d->last_tile_bottom += t;
            for (tPlaced& p : placed) {
                // The lifted tile stays under the pointer while the others are corrected.
                if (dragging && p.element == drag.item) continue;
                p.y += t;
                TileListSetItemY(view, p.element, p.y);
            }
        }
        // 11.
        d->flags &= ~QX_TL_PENDING;
        if (applied != nullptr) *applied = B + t;
        // 12. missing tiles of a virtual list
        if (d->virtual_total != QX_TL_NONE && (mode & QX_TM_NO_TILES) == 0) {
            bool got = false;
            // A failure leaves at once, so the visible range, the events and the redisplay request
            // of this layout are skipped.
            if (VirtualListRetrieveMissingTiles(info, view, &got) != 0) return PELU_ERR_INVALID;
            if (got) {
                // After the last permitted round the layout goes on with the places it has; tiles
                // added in that round are not among them until a later layout.
                if (round + 1 < k_max_rounds) continue;
                pelu_log("WARNING: Tile List Widget: tiles were still being added after %d layout rounds",
                         k_max_rounds);
            }
        }
        break;
    }
    int32_t H = TileListContainerHeight(info, view);
    int32_t candidate = 0, candidate_raw = QX_TL_NONE, candidate_position = QX_TL_NONE, focus = QX_TL_NONE;
    int32_t first_visible = QX_TL_NONE, last_visible = QX_TL_NONE;
    prv_rules(placed, H, update_current, &candidate, &candidate_raw, &candidate_position, &focus, &first_visible,
              &last_visible);
    // 13. overscroll
    if (u != 0 && d->overscroll_observer != nullptr && (d->flags & QX_TL_CAPTURE) != 0) {
        int32_t take = 0;
        // Called while the touch is captured and the edges corrected the list by `u`. A nonzero
        // answer in `take` means the observer wants the gesture, and the list gives up its
        // capture. The signature must match this cast too.
        reinterpret_cast<void (*)(PELUview*, int32_t, int32_t, int32_t, int32_t, int32_t*)>(d->overscroll_observer)(
            view, list, d->last_x, d->last_y, u, &take);
        if (take != 0) TileListReleaseCapture(info, view);
    }
    // 14.
    d->first_visible = first_visible;
    d->last_visible = last_visible;
    // 15. direction events
    if ((mode & QX_TM_NO_DIRECTION) == 0) {
        // When nothing is near the middle, as with a short list, the last visible entry is
        // reported. The index is stored before the event is posted, so an unchanged focus stays
        // silent on the next layout. A first report counts as forward.
        int32_t reported = focus != QX_TL_NONE ? focus : last_visible;
        if (reported != QX_TL_NONE && (d->flags & QX_TL_DIRECTION_EVENTS) != 0 && reported != d->direction_index) {
            int32_t old = d->direction_index;
            d->direction_index = reported;
            uint32_t code = (old == QX_TL_NONE || reported > old) ? k_ev_forward : k_ev_backward;
            post_event_handler(view, list, list, time, code, first_visible, reported, last_visible);
        }
    }
    // 16. the current item
    if (update_current && candidate != 0) {
        // `value` holds the raw index, while the event carries the position that leaves out
        // entries being removed.
        d->value = candidate_raw;
        TileListSetCurrentItem(info, view, candidate, candidate_position, current_seen, time);
    }
    // 17, 18.
    TileListUpdateScrollIndicators(info, view, extra, total, false);
    gluePostRedisplay(view->glue);
    return total;
}

// Arms the 10 ms timer unless a tick is already due now or later. The next time is reckoned from
// the previous one, which keeps the rhythm: previous 1000 and now 1003 give 1010, a wait of 7 ms.
// After a long pause it would lie in the past, so it becomes `now` with a wait of 0.
void TileListScheduleTick(TileListInfo* info, PELUview* view) {
    TileListData* d = info->data;
    int64_t now = glueGetTicks();
    bool armed = (d->flags & QX_TL_TICK) != 0;
    int64_t base = d->next_tick == QX_TL_TIME_NONE ? now : d->next_tick;
    int64_t next = base + 10 > now ? base + 10 : now;
    if (armed && d->next_tick != QX_TL_TIME_NONE && d->next_tick >= now) return;  // already on its way
    d->next_tick = next;
    d->flags |= QX_TL_TICK;
    TileListUpdateScrollIndicators(info, view, 0, TileListContentHeight(info, view), false);
    set_event_timer(view, info->element, next - now > 0 ? next - now : 0, 0);
}

// Common path of growing and shrinking. Height, scale and opacity are 16.16 shares. It sets the
// start state, lays the list out to learn the new content height, settles the scroll position and
// then either applies the end state or starts the animations. *recycled becomes 1 if the item was
// removed on the spot.
int32_t TileListAnimateItem(TileListInfo* info, PELUview* view, int32_t position, int32_t item, int64_t time,
                            uint32_t mode, int32_t height_from, int32_t height_to, int32_t scale_from, int32_t scale_to,
                            int32_t opacity_from, int32_t opacity_to, int32_t delay, int32_t alignment, uint32_t flags,
                            int32_t* recycled) {
    TileListData* d = info->data;
    if (recycled != nullptr) *recycled = 0;
    TileListItemData* i = TileList_ItemData(view, item);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t g = TileListGroup(view, item);
    // 2. deferred while a reorder runs
    if ((d->flags & QX_TL_DEFER) != 0) {
        // The animation is noted in the item's flags for TileListRunDeferredAnimations. The grow
        // and shrink bits are left out, since the layout and the tick would take them for a
        // running animation. A tile to grow waits collapsed at height 0; one to shrink keeps its
        // place until then.
        i->flags = (i->flags & (QX_TI_CURRENT | QX_TI_ANCHOR | QX_TI_REMOVING)) | (mode & ~(QX_TI_GROW | QX_TI_SHRINK));
        if ((flags & QX_TF_NO_ANIM) != 0 || g == 0) i->flags |= QX_TI_NO_ANIM;
        if ((mode & QX_TI_GROW) != 0) {
            i->flags |= QX_TI_COLLAPSED;
            i->height_fraction = 0;
            TileListGroupSetTranslate(view, g, 0, 0);
            TileListGroupSetScale(view, g, QX_TL_ONE);
        }
        if ((mode & QX_TI_SHRINK) != 0) i->flags |= QX_TI_DEFER_SHRINK;
        return 0;
    }
    // 3.
    i->height.start = i->scale.start = i->opacity.start = QX_TL_TIME_NONE;
    // Without a transform group there is nothing to scale or fade, and the removal of a hidden
    // tile has nothing to show, so both take the immediate path.
    if (g == 0) flags |= QX_TF_NO_ANIM;
    if ((mode & (QX_TI_SHRINK | QX_TI_REMOVING)) == (QX_TI_SHRINK | QX_TI_REMOVING) && TileListHidden(view, item)) {
        flags |= QX_TF_NO_ANIM;
    }
    bool animate = (flags & QX_TF_NO_ANIM) == 0;
    // 4.
    if (!animate) {
        // The end values are set at once. Even a tile about to vanish is shown for now, so that
        // the layout below can measure it; step 8 hides it.
        TileListSetAnchor(info, view, 0, QX_TL_NONE);
        TileListSetDisplay(view, item, QX_WIDGET_SHOWN);
        i->flags &= ~QX_TI_ANIM_BITS;
        i->height_fraction = height_to;
        TileListGroupSetTranslate(view, g, 0, 0);
        TileListGroupSetScale(view, g, scale_to);
        TileListGroupSetOpacity(view, g, opacity_to);
    } else if ((i->flags & (QX_TI_GROW | QX_TI_SHRINK)) == 0) {
        TileListSetDisplay(view, item, QX_WIDGET_SHOWN);
        i->height_fraction = height_from;
        TileListGroupSetTranslate(view, g, 0, 0);
        TileListGroupSetScale(view, g, scale_from);
        TileListGroupSetOpacity(view, g, opacity_from);
        if (i->saved_layer == QX_TL_NONE) TileListSaveLayer(view, item, i, -1);
    }
    // 5.
    i->shift = 0;
    i->flags = (i->flags & ~QX_TI_ANIM_BITS) | mode;
    // With alignment 3 the full height is granted from the start; only scale and opacity are left
    // to change visibly.
    if ((mode & QX_TI_GROW) != 0 && alignment == 3) i->height_fraction = height_to;
    // 6.
    int32_t content =
        TileListLayout(info, view, time, 0, nullptr, 2 | ((flags & QX_TF_DEFER) != 0 ? QX_TM_NO_TILES : 0));
    // 7. keeping the view
    if ((flags & QX_TF_KEEP) != 0) {
        // Holds the view still by anchoring the top of the first visible entry. Flags 3 look it up
        // by virtual position and pass over entries being removed.
        int32_t first = 0;
        TileListFindItem(view, info->element, d->first_visible, nullptr, 3, &first, nullptr, nullptr);
        if (first != 0 && first != QX_TL_NONE) TileListSetAnchor(info, view, first, 0);
    } else if ((mode & QX_TI_SHRINK) != 0) {
        TileListSetAnchor(info, view, item, 0);
        int32_t s = d->scroll_offset;
        int32_t H = TileListContainerHeight(info, view);
        int32_t y = TileListItemY(view, item);
        // Brings the shrinking tile towards the top, but no further than the content left without
        // it can scroll. With content 1000, H 500, offset -200 and a tile 100 high at y 300, the
        // limit is -200 + 1000 - 100 - 500 = 200, so the offset becomes -400 and the anchor 100.
        // Raising `r` to `s` keeps the new offset from passing 0.
        int32_t limit = s + content - TileListLaidHeight(info, view, item) - H;
        int32_t r = y < limit ? y : limit;
        if (r < s) r = s;
        d->scroll_offset = s - r;
        d->anchor_y -= r;
    } else {
        TileListScrollToItem(info, view, time, item, alignment, QX_TF_NO_ANIM | (flags & QX_TF_DEFER));
    }
    // 8.
    if (!animate) {
        // With no animation there is no later tick to finish the work, so hiding, recycling and
        // saving the order happen here.
        if ((mode & QX_TI_SHRINK) != 0) {
            TileListSetDisplay(view, item, QX_WIDGET_HIDDEN);
            if ((mode & QX_TI_REMOVING) != 0) {
                TileListShiftIndices(d, position, -1);
                RecycleTileListItem(info, view, item);
                TileListSaveOrder(info, view);
                if (recycled != nullptr) *recycled = 1;
            }
        }
        i->flags &= ~QX_TI_ANIM_BITS;
    } else {
        TileListScheduleTick(info, view);
        int64_t start = time + delay;
        // Each animation starts from the present value, which is the start value for a resting
        // tile and the point reached for one that was turned around.
        TileListAnimStart(&i->height, start, i->height_fraction, height_to);
        TileListAnimStart(&i->scale, start, TileListGroupScale(view, g), scale_to);
        TileListAnimStart(&i->opacity, start, TileListGroupOpacity(view, g), opacity_to);
    }
    // 9.
    if ((flags & QX_TF_DEFER) != 0) {
        // The caller asked to put off the layout. The mark stays until the next TileListLayout,
        // which clears it.
        d->flags |= QX_TL_PENDING;
    } else {
        TileListLayout(info, view, time, 0, nullptr, QX_TM_CURRENT);
    }
    return 0;
}

// Height and opacity run from 0 to 1 and the scale from 0.85 (0xD999) to 1, after the 267 ms
// delay.
int32_t TileListGrowIn(TileListInfo* info, PELUview* view, int32_t position, int32_t item, int64_t time,
                       int32_t alignment, uint32_t flags) {
    return TileListAnimateItem(info, view, position, item, time, QX_TI_GROW, 0, QX_TL_ONE, QX_TL_SMALL, QX_TL_ONE, 0,
                               QX_TL_ONE, QX_TL_ANIM_DELAY, alignment, flags, nullptr);
}

// The reverse of TileListGrowIn. `mode` must carry QX_TI_SHRINK; with QX_TI_REMOVING added, the
// entry is recycled at the end instead of staying hidden in the list.
int32_t TileListShrinkOut(TileListInfo* info, PELUview* view, int32_t position, int32_t item, int64_t time,
                          uint32_t mode, int32_t alignment, uint32_t flags) {
    return TileListAnimateItem(info, view, position, item, time, mode, QX_TL_ONE, 0, QX_TL_ONE, QX_TL_SMALL, QX_TL_ONE,
                               0, QX_TL_ANIM_DELAY, alignment, flags, nullptr);
}

// Starts what TileListAnimateItem noted during a reorder. QX_TL_DEFER must be cleared first, or
// each call would merely be noted again.
void TileListRunDeferredAnimations(TileListInfo* info, PELUview* view, int64_t time) {
    int32_t list = info->element;
    int32_t position = 0;
    for (int32_t e = TileListNext(view, list, list); e != list;) {
        // Taken before the call below, because an immediate shrink may recycle the entry and its
        // links could not be followed afterwards.
        int32_t next = TileListNext(view, list, e);
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        uint32_t f = i->flags;
        int32_t p = position;
        if ((f & QX_TI_REMOVING) == 0) ++position;
        if ((f & (QX_TI_COLLAPSED | QX_TI_DEFER_SHRINK)) != 0) {
            // The keep flags turn back into an alignment: 1 for the top, 3 for the bottom, 2 for
            // the middle. QX_TF_KEEP holds the first visible entry in place while several tiles
            // change size together.
            int32_t alignment = (f & QX_TI_KEEP_TOP) != 0 ? 1 : (f & QX_TI_KEEP_BOTTOM) != 0 ? 3 : 2;
            uint32_t flags = QX_TF_KEEP | ((f & QX_TI_NO_ANIM) != 0 ? QX_TF_NO_ANIM : 0);
            if ((f & QX_TI_DEFER_SHRINK) != 0) {
                if ((f & QX_TI_COLLAPSED) != 0) flags |= QX_TF_NO_ANIM;
                TileListShrinkOut(info, view, p + info->data->first_virtual, e, time,
                                  QX_TI_SHRINK | (f & QX_TI_REMOVING), alignment, flags);
            } else {
                TileListGrowIn(info, view, p + info->data->first_virtual, e, time, alignment, flags);
            }
        }
        e = next;
    }
}

// One animation step: advances the entries, finishes those that are done, starts deferred work,
// lays the list out if something moved and arms the next tick while there is more to do.
void TileListTick(TileListInfo* info, PELUview* view, int64_t time) {
    TileListData* d = info->data;
    int32_t list = info->element;
    // Cleared first, so that TileListScheduleTick can arm again from inside this step.
    d->flags &= ~QX_TL_TICK;
    bool active = false, moving = false;
    bool dragging = d->dragged_position != QX_TL_NONE;
    int32_t position = d->first_virtual;
    for (int32_t e = TileListNext(view, list, list); e != list;) {
        // Read ahead, since a finished removal recycles the entry below.
        int32_t next = TileListNext(view, list, e);
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        int32_t p = position;
        if ((i->flags & QX_TI_REMOVING) == 0) ++position;
        if (TileListHidden(view, e)) {
            e = next;
            continue;
        }
        int32_t v = 0;
        if (TileListAnimStep(&i->shift_anim, &d->shift, time, &v)) {
            i->shift = v;
            active = true;
        }
        int32_t g = TileListGroup(view, e);
        // An entry that is neither growing nor shrinking runs its opacity, translation and scale
        // on the `move` setting; the other branch uses the settings for appearing, disappearing
        // and height.
        if ((i->flags & (QX_TI_GROW | QX_TI_SHRINK)) == 0) {
            bool tx_active = false, ty_active = false;
            if (g != 0) {
                if (TileListAnimStep(&i->opacity, &d->move, time, &v)) {
                    TileListGroupSetOpacity(view, g, v);
                    active = true;
                }
                int32_t tx = 0, ty = 0;
                uint8_t* r = pelu_elem(view, g);
                (void)r;
                tx_active = TileListAnimStep(&i->translate_x, &d->move, time, &tx) != 0;
                ty_active = TileListAnimStep(&i->translate_y, &d->move, time, &ty) != 0;
                if (tx_active || ty_active) {
                    int32_t cur_y = TileListGroupTranslateY(view, g);
                    // The translation is set as a pair, so an axis at rest needs a value too: x
                    // takes its animation's target, y what the group has now.
                    TileListGroupSetTranslate(view, g, tx_active ? tx / QX_TL_ONE : (i->translate_x.to / QX_TL_ONE),
                                              ty_active ? ty / QX_TL_ONE : cur_y / QX_TL_ONE);
                    active = true;
                }
                if (TileListAnimStep(&i->scale, &d->move, time, &v)) {
                    TileListGroupSetScale(view, g, v);
                    active = true;
                }
            }
            // A moving tile holds back the deferred animations in step 4. Opacity alone does not;
            // it keeps the tick going through `active`.
            if (tx_active || ty_active || i->scale.start != QX_TL_TIME_NONE) moving = true;
            // The tile drops back to its own layer once it has come to rest and no drag is under
            // way.
            if (!dragging && !tx_active && !ty_active && i->scale.start == QX_TL_TIME_NONE) {
                TileListRestoreLayer(view, e, i);
            }
        } else {
            bool grow = (i->flags & QX_TI_GROW) != 0;
            const TileListAnimParams* fade = grow ? &d->appear : &d->disappear;
            bool h_active = TileListAnimStep(&i->height, &d->height_change, time, &v) != 0;
            if (h_active) i->height_fraction = v;
            bool s_active = false;
            if (g != 0) {
                if (TileListAnimStep(&i->opacity, fade, time, &v)) TileListGroupSetOpacity(view, g, v);
                s_active = TileListAnimStep(&i->scale, fade, time, &v) != 0;
                if (s_active) TileListGroupSetScale(view, g, v);
            }
            // TileListAnimStep still returns 1 on its last value, so that value is laid out first
            // and the finishing branch follows on the next tick. Opacity is not asked:
            // TileListAnimateItem starts it together with the scale and both use the same setting,
            // so they end together.
            if (h_active || s_active) {
                active = true;
                moving = moving || s_active;
            } else {
                TileListRestoreLayer(view, e, i);
                if (!grow) {
                    TileListSetDisplay(view, e, QX_WIDGET_HIDDEN);
                    if ((i->flags & QX_TI_REMOVING) != 0) {
                        RecycleTileListItem(info, view, e);
                        TileListSaveOrder(info, view);
                        TileListShiftIndices(d, p + 1, -1);
                    }
                }
                i->flags &= ~QX_TI_ANIM_BITS;
            }
        }
        e = next;
    }
    // 4. deferred animations once nothing moves
    if ((d->flags & QX_TL_DEFER) != 0 && !dragging && !moving) {
        // The flag goes before the run, because TileListAnimateItem tests it and would defer the
        // animations once more.
        d->flags &= ~QX_TL_DEFER;
        TileListRunDeferredAnimations(info, view, time);
    }
    // 5.
    if (dragging) {
        TileListAutoScroll(info, view, time);
    } else if ((d->flags & QX_TL_SCROLLING) != 0 || active) {
        // Runs without QX_TM_CURRENT, so an animation step does not change the current item.
        TileListLayout(info, view, time, 0, nullptr, 0);
    }
    // A reload left its layout to this tick, which may find nothing moving (a
    // press stopped the scroll it was armed for).
    if (!dragging && (d->flags & QX_TL_LAYOUT_OWED) != 0) {
        TileListRelayout(info, view, time);
    }
    // The scroll flag is read again here because the layout above may just have ended the scroll.
    if (!active && (d->flags & QX_TL_SCROLLING) == 0 && d->dragged_position == QX_TL_NONE) {
        d->flags &= ~QX_TL_TICK;
        return;
    }
    TileListScheduleTick(info, view);
}

// ---- insert, show, hide, redraw ----

int32_t TileListWidget_InsertItem(PELUview* view, int32_t tile_list, int32_t item, int32_t position, int32_t alignment,
                                  uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    TileListItemData* i = TileList_ItemData(view, item);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Fresh item data is recognised by the undefined word in its flags and is set up before its
    // bits are read.
    if (i->flags == QX_TL_UNDEFINED_WORD) TileListItemInit(view, item, i);
    // the successor
    int32_t successor = 0;
    // An empty virtual list may begin at a position other than 0, so its first position also means
    // the front.
    if (position == 0 || (position == d->first_virtual && d->item_count == 0)) {
        successor = TileListNext(view, tile_list, tile_list);
    } else if (position == d->item_count + d->first_virtual) {
        // For the place behind the last entry, the successor is whatever follows that entry. It is
        // the list itself when nothing does, and linking in front of the list puts the item last.
        int32_t before = 0;
        if (TileListFindItem(view, tile_list, position - 1, nullptr, 3, &before, nullptr, nullptr) == 0) {
            successor = TileListNext(view, tile_list, before);
        }
    } else {
        int32_t at = 0;
        if (TileListFindItem(view, tile_list, position, nullptr, 3, &at, nullptr, nullptr) == 0) successor = at;
    }
    // A position outside the list finds no entry. This is checked before the counts and links
    // change, so a refused call leaves them as they were.
    if (successor == 0 || successor == QX_TL_NONE) {
        glueReportError(PELU_ERR_INVALID, "TileListWidget_InsertItem", __LINE__);
        return PELU_ERR_INVALID;
    }
    // An entry already linked and staying is moved: its old position is closed in the index
    // records and the counts remain. One from elsewhere, or one on its way out, is counted in
    // anew; clearing QX_TI_REMOVING calls off the removal, and the grow below continues from the
    // height it has reached.
    bool in_list = TileListRawIndex(view, tile_list, item) != QX_TL_NONE;
    if (in_list && (i->flags & QX_TI_REMOVING) == 0) {
        int32_t p = d->first_virtual;
        for (int32_t e = TileListNext(view, tile_list, tile_list); e != item; e = TileListNext(view, tile_list, e)) {
            TileListItemData* x = TileList_ItemData(view, e);
            if (x != nullptr && (x->flags & QX_TI_REMOVING) == 0) ++p;
        }
        TileListShiftIndices(d, p, -1);
    } else {
        i->flags &= ~QX_TI_REMOVING;
        d->item_count += 1;
        if (d->virtual_total != QX_TL_NONE) d->virtual_total += 1;
    }
    // An item cannot be linked in front of itself, so the entry behind it serves as successor.
    if (successor == item) successor = TileListNext(view, tile_list, item);
    if (TileListMoveBefore(&info, view, item, successor) != 0) return PELU_ERR_INVALID;
    VerifyOneList(view, tile_list);
    TileListSaveOrder(&info, view);
    TileListShiftIndices(d, position, 1);
    int32_t status = TileListGrowIn(&info, view, position, item, glueGetTicks(), alignment, flags);
    VerifyNumberOfItems(&info, view);
    return status;
}

int32_t TileListWidget_ShowItem(PELUview* view, int32_t tile_list, int32_t item, int32_t alignment, uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListItemData* i = TileList_ItemData(view, item);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t status = 0;
    // A tile that is visible and not on its way out needs nothing, and the call returns 0. One
    // still shrinking counts as gone and is turned around.
    if (TileListHidden(view, item) || (i->flags & (QX_TI_SHRINK | QX_TI_DEFER_SHRINK)) != 0) {
        int32_t raw = TileListRawIndex(view, tile_list, item);
        status = TileListGrowIn(&info, view, raw, item, glueGetTicks(), alignment, flags);
    }
    VerifyNumberOfItems(&info, view);
    return status;
}

int32_t TileListWidget_HideItem(PELUview* view, int32_t tile_list, int32_t item, uint32_t flags) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    TileListItemData* i = TileList_ItemData(view, item);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        return PELU_ERR_INVALID;
    }
    int32_t status = 0;
    // Covers a tile still growing or waiting collapsed as well as a shown one. The mode lacks
    // QX_TI_REMOVING, so the entry stays linked, keeps its position and can return through
    // TileListWidget_ShowItem.
    if (!TileListHidden(view, item) || (i->flags & (QX_TI_GROW | QX_TI_COLLAPSED)) != 0) {
        int32_t raw = TileListRawIndex(view, tile_list, item);
        status = TileListShrinkOut(&info, view, raw, item, glueGetTicks(), QX_TI_SHRINK, 1, flags);
    }
    VerifyNumberOfItems(&info, view);
    return status;
}

int32_t TileListWidget_Redraw(PELUview* view, int32_t tile_list) {
    if (view == nullptr) return QX_TILE_LIST_NO_VIEW;
    TileListInfo info;
    if (GetTileListInfo(view, tile_list, &info) != 0) return PELU_ERR_INVALID;
    // Lays the list out at once instead of waiting for a tick, and lets the current item change if
    // no scroll is running.
    TileListLayout(&info, view, glueGetTicks(), 0, nullptr, QX_TM_CURRENT);
    return 0;
}
