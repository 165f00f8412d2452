// The tile list's scrolling and touch: the pointer callback (press, drag, tap,
// fling, long press), stopping and settling the spring, scrolling to an item,
// the list's value, the peek rule and the saved scroll state; the reorder
// gesture (lift, drag with auto-scroll, drop) and the order file of a list.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_order.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_scroll.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

// Passed to TileListNotifyScrollIndicators: enable when a press begins or TileListSettle starts a
// spring, disable at release and at a reorder drop.
constexpr uint32_t k_state_enable = 26, k_state_disable = 27;

// Turns a pointer y into one measured from the list's top. On failure `out` is left untouched, so
// a caller that ignores the status must preset it, as prv_move does.
int32_t prv_relative_y(PELUview* view, int32_t list, int32_t y, int32_t* out) {
    int32_t lx = 0, ly = 0, w = 0, h = 0;
    int32_t status = get_element_position_and_size(view, static_cast<PELUelementOffset>(list), &lx, &ly, &w, &h);
    if (status != 0) return status;
    *out = y - ly;
    return 0;
}

// A limit of 0 or less means no limit. With max 500, -900 becomes -500 and 300 stays 300.
int32_t prv_clamp_velocity(int32_t v, int32_t max) {
    if (max <= 0) return v;
    return v > max ? max : v < -max ? -max : v;
}

// The laid-out entries as the scrolling arithmetic sees them.
std::vector<tQxTileSpan> prv_spans(TileListInfo* info, PELUview* view) {
    // Hidden entries stay in the vector with height 0, so an index here equals the entry's place
    // in the walk over the list.
    std::vector<tQxTileSpan> out;
    int32_t list = info->element;
    // The list element itself marks both ends of the walk: asking for the entry after the list
    // gives the first one, and the walk is over when the list comes back.
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        bool shown = !TileListHidden(view, e);
        out.push_back({TileListItemY(view, e), shown ? TileListLaidHeight(info, view, e) : 0, shown});
    }
    return out;
}

// Freezes a running scroll, anchors the layout to the touched entry, and in peek mode notes which
// entry the tap would bring into view. PRESSED and TAP are raised last; prv_move decides from them
// whether the gesture stays a tap.
void prv_press(TileListInfo* info, PELUview* view, int64_t time, int32_t x, int32_t y, int32_t* status) {
    TileListData* d = info->data;
    int32_t list = info->element;
    // Has to come first: it folds the spring's displacement into the offset and lays out again, so
    // the entry tops read below are those of the halted content.
    TileListStopScroll(info, view, time);
    int32_t py = 0;
    if (prv_relative_y(view, list, y, &py) == 0) {
        for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
            if (TileListHidden(view, e)) continue;
            int32_t lh = TileListLaidHeight(info, view, e);
            int32_t ey = TileListItemY(view, e);
            // The zero height test also protects the division below. Both edges count as a hit, so
            // a touch on the border of two entries goes to the earlier one.
            if (lh == 0 || py < ey || py > ey + lh) continue;
            // The touched height within the entry as a percentage, stored above bit 16. An entry
            // at 100 with height 80, touched at 140, gives 40 * 100 / 80 = 50, the same anchor
            // that TileListScrollToItem uses for centring.
            int32_t pct = (py - ey) * 100 / lh;
            TileListSetAnchor(info, view, e, static_cast<int32_t>((static_cast<uint32_t>(pct) & 0xFFF) << 16));
            break;
        }
        // A press on an element of an item that takes presses itself (a
        // button) is that element's: the list scrolls no partly shown item
        // into view for it, and takes the finger only past the drag slop.
        const auto pressed = static_cast<int32_t>(pelu_view_tracked(view, kpelu_tracked_pressed));
        const bool own = !pelu_elem_valid(view, pressed) || pressed == list;
        if ((d->flags & QX_TL_PEEK) != 0 && own) {
            int32_t position = QX_TL_NONE, delta = 0;
            int32_t s = TileListPeekDelta(info, view, py, &position, &delta);
            if (s != 0) {
                *status = s;
                return;
            }
            // Kept for the release, which scrolls only if the finger lifts over the same entry.
            d->peek_position = position;
            if (delta != 0) TileListTakeCapture(info, view);
        }
    }
    d->flags |= QX_TL_PRESSED | QX_TL_TAP;
    TileListNotifyScrollIndicators(info, view, k_state_enable);
    d->press_x = d->last_x = x;
    d->press_y = d->last_y = y;
}

// Handles three states in turn: a reorder drag only records the finger, a tap candidate is tested
// against the slop, and a captured press scrolls the content.
void prv_move(TileListInfo* info, PELUview* view, int64_t time, int32_t x, int32_t y) {
    TileListData* d = info->data;
    // The content is not scrolled here during a reorder drag; TileListAutoScroll later reads the
    // recorded last_y.
    if ((d->flags & QX_TL_DRAGGING) != 0) {
        d->last_x = x;
        d->last_y = y;
        return;
    }
    if ((d->flags & (QX_TL_PRESSED | QX_TL_TAP)) == (QX_TL_PRESSED | QX_TL_TAP)) {
        int32_t dy = y - d->press_y;
        int32_t H = TileListContainerHeight(info, view);
        // Starts as the raw y, which stays in use if the list's position can't be read.
        int32_t in_list = y;  // the finger's height within the list's box
        (void)prv_relative_y(view, info->element, y, &in_list);
        // Leaving the list's box starts the drag even when the finger has moved less than the
        // slop.
        if (in_list < 0 || in_list > H || std::abs(dy) > QX_TILE_DRAG_SLOP) {
            if ((d->flags & QX_TL_CAPTURE) == 0) {
                // Captures held by other elements are cancelled first, so that the list alone
                // follows the rest of the gesture. A capture already taken at the press, for a
                // peek, skips this.
                cancel_event_pointer_captures(view);
                TileListTakeCapture(info, view);
            }
            d->flags &= ~QX_TL_TAP;
            d->flags |= QX_TL_CAPTURE;
            // Moves the press point by the slop, so the content doesn't jump when the drag starts.
            // Press at 200 and move to 235: the slop is 20, press_y and last_y become 220, and a
            // next move to 240 scrolls 20. If the finger left the box after only 5 pixels, those 5
            // are taken instead.
            int32_t slop = dy < -QX_TILE_DRAG_SLOP  ? -QX_TILE_DRAG_SLOP
                           : dy > QX_TILE_DRAG_SLOP ? QX_TILE_DRAG_SLOP
                                                    : dy;
            d->press_y += slop;
            d->last_x = d->press_x;
            d->last_y = d->press_y;
            return;  // the slop is taken: nothing scrolls yet
        } else if (std::abs(x - d->press_x) > QX_TILE_DRAG_SLOP) {
            d->flags &= ~QX_TL_TAP;
        }
    }
    if ((d->flags & (QX_TL_PRESSED | QX_TL_CAPTURE)) == (QX_TL_PRESSED | QX_TL_CAPTURE)) {
        int32_t step = y - d->last_y;
        // With a velocity limit the step shrinks in proportion: a step of 30 at speed 3000 with
        // limit 1000 becomes 10. The product is formed in 64 bits so it can't overflow. last_y
        // still takes the full finger position, so the part left out is not made up later.
        if (d->max_velocity > 0) {
            int32_t vx = 0, vy = 0;
            get_pointer_velocity(view, &vx, &vy);
            int32_t size = std::abs(vy);
            if (size > d->max_velocity)
                step = static_cast<int32_t>(static_cast<int64_t>(step) * d->max_velocity / size);
        }
        // scroll_offset and anchor_y have to change by the same amount, here and wherever else the
        // content is moved. The offset is not bounded during the drag; TileListSettle does that
        // after the release.
        d->scroll_offset += step;
        d->anchor_y += step;
        TileListLayout(info, view, time, 0, nullptr, 0);
        d->last_x = x;
        d->last_y = y;
    }
}

// Ends the gesture in one of three ways: a reorder drop, a tap that may bring a partly shown entry
// into view, or a fling. The last two finish in TileListSettle, which bounds the offset and starts
// the spring.
void prv_release(TileListInfo* info, PELUview* view, int64_t time, int32_t x, int32_t y, int64_t value,
                 int32_t* status) {
    TileListData* d = info->data;
    if ((d->flags & QX_TL_DRAGGING) != 0) {
        TileListReorderDrop(info, view, time);
        return;
    }
    // The finger's last stretch, from its last move to where it lifts, counts
    // as a move: the window manager merges a fast finger's moves into its
    // lift, so a fling can reach the list with fewer moves than it made, or
    // none, and the list would stop short of the finger or take it for a tap.
    // A lift beyond the drag slop with no move seen takes the slop first.
    if ((d->flags & QX_TL_PRESSED) != 0 && y != d->last_y) {
        prv_move(info, view, time, x, y);
        // The first call may only have taken the slop, which leaves last_y short of the finger;
        // the second then scrolls the rest. Press at 300 and lift at 250 without a move: the first
        // call sets last_y to 280, the second scrolls by -30. After an ordinary scrolling move
        // last_y equals y and nothing is repeated.
        if ((d->flags & (QX_TL_TAP | QX_TL_CAPTURE)) == QX_TL_CAPTURE && y != d->last_y) {
            prv_move(info, view, time, x, y);
        }
    }
    // Must follow the moves above, because prv_move scrolls only while the CAPTURE flag is set.
    TileListReleaseCapture(info, view);
    TileListNotifyScrollIndicators(info, view, k_state_disable);
    // The fling below and TileListSettle add to the spring distance, so it has to start from zero.
    d->spring_distance = d->spring_velocity = 0;
    if ((d->flags & QX_TL_TAP) != 0) {
        if ((d->flags & QX_TL_PEEK) != 0) {
            int32_t py = 0, position = QX_TL_NONE, delta = 0;
            if (prv_relative_y(view, info->element, y, &py) == 0) {
                int32_t s = TileListPeekDelta(info, view, py, &position, &delta);
                if (s != 0) {
                    *status = s;
                    return;
                }
                // Offset and spring move by opposite amounts, so the visible position, which is
                // their sum, doesn't jump. With delta -40 the offset drops by 40 while the spring
                // starts at +40, and the content glides there as the spring runs down.
                if (position != QX_TL_NONE && position == d->peek_position) {
                    d->spring_velocity = 0;
                    d->spring_distance = -delta;
                    d->scroll_offset += delta;
                    d->anchor_y += delta;
                }
            }
        }
    } else if ((d->flags & QX_TL_PRESSED) != 0) {
        int32_t v = 0;
        // The undefined word in `value` means no velocity is asked for, and the release counts as
        // one at speed 0.
        if (static_cast<uint32_t>(value) != QX_TL_UNDEFINED_WORD) {
            int32_t vx = 0;
            get_pointer_velocity(view, &vx, &v);
        }
        v = prv_clamp_velocity(v, d->max_velocity);
        d->spring_velocity = v;
        std::vector<tQxTileSpan> spans = prv_spans(info, view);
        int32_t distance =
            TileListFling_Distance(v, (d->flags & QX_TL_ALIGN) != 0, spans.data(), static_cast<uint32_t>(spans.size()),
                                   d->separator_top, d->separator_bottom);
        // The offset goes straight to the fling's target and the spring holds the way back. For a
        // distance of 470 the offset gains 470 and the spring starts at -470, so the first frame
        // shows the content where the finger left it.
        d->scroll_offset += distance;
        d->anchor_y += distance;
        d->spring_distance -= distance;
    }
    d->flags &= ~(QX_TL_PRESSED | QX_TL_TAP);
    d->peek_position = QX_TL_NONE;
    // Runs after a plain tap too, since the press may have halted a scroll while the content was
    // beyond its bounds.
    TileListSettle(info, view, time, 0);
}

}  // namespace

// Does nothing if the capture is already held, so callers needn't check first. From here on the
// pointer events come to TileListMouseCallback for the list element.
void TileListTakeCapture(TileListInfo* info, PELUview* view) {
    if ((info->data->flags & QX_TL_CAPTURE) != 0) return;
    if (capture_event_pointer(view, info->element, nullptr, TileListMouseCallback) == 0) {
        info->data->flags |= QX_TL_CAPTURE;
    }
}

void TileListReleaseCapture(TileListInfo* info, PELUview* view) {
    if ((info->data->flags & QX_TL_CAPTURE) == 0) return;
    release_event_pointer(view, info->element);
    info->data->flags &= ~QX_TL_CAPTURE;
}

// Entry point for the list's pointer events. It finds the list's data, shuts out nested calls, and
// hands the event to the press, move, release or long press step. A failure from one of these is
// logged and returned.
int32_t TileListMouseCallback(PELUview* view, int32_t element, void* user, int64_t time, uint32_t code, int64_t x,
                              int64_t y, int64_t value) {
    (void)user;
    TileListInfo info;
    if (GetTileListInfo(view, element, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    // The flag lives in the list's data, so an event raised for the same list while one is being
    // handled is dropped with status 0. It must be cleared on the way out, or the list would
    // ignore all later events.
    if ((d->flags & QX_TL_IN_CALLBACK) != 0) return 0;
    if (code < QX_EV_MOUSEMOVE || code > 39) return 0;
    d->flags |= QX_TL_IN_CALLBACK;
    auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    int32_t status = 0;
    // Code 39 is handled exactly like a mouse down.
    if (code == QX_EV_MOUSEDOWN || code == 39) {
        prv_press(&info, view, time, px, py, &status);
    } else if (code == QX_EV_MOUSEMOVE) {
        prv_move(&info, view, time, px, py);
    } else if (code == QX_EV_MOUSEUP) {
        prv_release(&info, view, time, px, py, value, &status);
    } else if (code == QX_EV_LONGTAP) {
        TileListStopScroll(&info, view, time);
        if ((d->flags & QX_TL_REORDER) != 0) TileListReorderLift(&info, view, time, px, py);
        // Set even when the list can't be reordered: later moves are then only recorded, and the
        // release goes to TileListReorderDrop, which resets the gesture when no entry was lifted.
        // A long press is thus not taken for a tap or a fling.
        d->flags |= QX_TL_DRAGGING;
    }
    d->flags &= ~QX_TL_IN_CALLBACK;
    if (status != 0) glueReportError(status, "TileListMouseCallback", __LINE__);
    return status;
}

// Halts the spring where the content is now and returns the velocity it had, 0 if nothing was
// scrolling. TileListScrollToItem passes that velocity on to its own spring, so a new target
// doesn't make the motion stutter.
int32_t TileListStopScroll(TileListInfo* info, PELUview* view, int64_t time) {
    TileListData* d = info->data;
    int32_t v = 0;
    if ((d->flags & QX_TL_SCROLLING) != 0) {
        int32_t disp = 0;
        // A scroll whose start time is not set yet is evaluated as if it began now.
        int64_t start = d->scroll_start == QX_TL_TIME_NONE ? time : d->scroll_start;
        TileListSpring_Eval(d->spring_distance, d->spring_velocity, start, time, &disp, &v);
        // The visible position is offset plus displacement, so adding the displacement keeps the
        // picture still once the spring is gone. An offset of 470 with -200 still to go becomes
        // 270.
        d->scroll_offset += disp;
        d->anchor_y += disp;
        d->flags &= ~QX_TL_SCROLLING;
        TileListLayout(info, view, time, 0, nullptr, 0);
    }
    d->scroll_start = QX_TL_TIME_NONE;
    d->spring_distance = d->spring_velocity = 0;
    return v;
}

// Brings the offset within its bounds without a visible jump and then either starts the spring or
// lays out the final state. Callers set the offset, spring distance and velocity beforehand.
void TileListSettle(TileListInfo* info, PELUview* view, int64_t time, uint32_t flags) {
    TileListData* d = info->data;
    int32_t h = TileListLayout(info, view, time, 0, nullptr, 2);
    int32_t H = TileListContainerHeight(info, view);
    int32_t s = d->scroll_offset, delta = 0;
    int32_t n = TileListSettle_Offset(s, h, H, d->separator_top, d->separator_bottom, &delta);
    d->scroll_offset = n;
    // Whatever the offset loses, the spring gains. If an offset of 50 is brought back to 0, delta
    // is 50: the content is still drawn at 50 and springs back from there.
    d->spring_distance += delta;
    d->anchor_y -= delta;
    bool defer = (flags & QX_TF_DEFER) != 0;
    // A velocity alone is enough to start the spring, even when the distance is 0.
    if (d->spring_distance != 0 || d->spring_velocity != 0) {
        d->flags |= QX_TL_SCROLLING;
        TileListNotifyScrollIndicators(info, view, k_state_enable);
        d->scroll_start = time;
        TileListScheduleTick(info, view);
        TileListLayout(info, view, time, 0, nullptr, defer ? (2 | QX_TM_NO_TILES) : 0);
    } else {
        TileListLayout(info, view, time, 0, nullptr, defer ? (2 | QX_TM_NO_TILES) : QX_TM_CURRENT);
    }
}

// Brings an entry's content to the top, centre (2) or bottom (3) of the view. A hidden entry is
// replaced by the next shown one; if there is none, nothing is scrolled. Ignored with status 0
// while an entry is being dragged.
int32_t TileListScrollToItem(TileListInfo* info, PELUview* view, int64_t time, int32_t item, int32_t alignment,
                             uint32_t flags) {
    TileListData* d = info->data;
    int32_t list = info->element;
    if ((d->flags & QX_TL_DRAGGING) != 0) return 0;
    int32_t v = TileListStopScroll(info, view, time);
    while (item != list && item != 0 && TileListHidden(view, item)) item = TileListNext(view, list, item);
    if (item == list || item == 0) return 0;
    int32_t H = TileListContainerHeight(info, view);
    int32_t y = TileListItemY(view, item);
    // Alignment concerns the content without its separators: c is its height and e the distance of
    // its top from the view's top, which is how far the content has to travel.
    int32_t c = TileListLaidHeight(info, view, item) - d->separator_top - d->separator_bottom;
    int32_t e = d->separator_top + y;
    // With content top at 310, height 100 and view height 400, centring gives e = 310 - 150 = 160,
    // which puts the content at 150 with 150 left below. Bottom alignment gives e = 10 and puts it
    // at 300 to 400.
    if (alignment == 2) {
        e += (c - H) / 2;
        TileListSetAnchor(info, view, item, static_cast<int32_t>(50u << 16));
    } else if (alignment == 3) {
        e += c - H;
        TileListSetAnchor(info, view, item, static_cast<int32_t>(100u << 16));
    } else {
        TileListSetAnchor(info, view, item, 0);
    }
    d->scroll_offset -= e;
    d->anchor_y -= e;
    if ((flags & QX_TF_NO_ANIM) != 0) {
        TileListLayout(info, view, time, 0, nullptr, (flags & QX_TF_DEFER) != 0 ? (2 | QX_TM_NO_TILES) : QX_TM_CURRENT);
    } else {
        // The offset has already moved by -e, so a spring of +e starts from the old picture. The
        // bounds are applied by TileListSettle, on this animated path only.
        d->spring_distance = e;
        d->spring_velocity = prv_clamp_velocity(v, d->max_velocity);
        TileListSettle(info, view, time, flags);
    }
    return 0;
}

// Makes a position the list's value and, unless QX_TF_KEEP is given, scrolls to it. In a virtual
// list a position outside the loaded tiles first rebuilds them around it.
int32_t SetTileListValue(TileListInfo* info, PELUview* view, int64_t time, int32_t position, uint32_t flags,
                         int32_t alignment) {
    TileListData* d = info->data;
    int32_t list = info->element;
    if (position == QX_TL_NONE) position = 0;
    if (d->virtual_total != QX_TL_NONE) {
        int32_t first = d->first_virtual, end = d->first_virtual + d->item_count;
        if (position < first || position >= end) {
            // Read before the reset, which replaces the tiles these positions refer to.
            int32_t old_first_visible = d->first_visible, old_last_visible = d->last_visible;
            if (TileListResetVirtual(info, view, time, position) != 0) return PELU_ERR_INVALID;
            // The reset has already started the tiles at this position with offset 0, so top
            // alignment without animation needs no further scroll.
            if ((flags & QX_TF_NO_ANIM) != 0 && alignment == 1) {
                d->value = 0;
                return 0;
            }
            if ((flags & QX_TF_NO_ANIM) == 0) {
                // jump next to the old visible range and animate from there
                int32_t nf = d->first_virtual, nl = d->first_virtual + d->item_count - 1;
                // Picks a start next to the target, on the side the user comes from. Old tiles 40
                // to 49 with 42 to 46 visible, target 10, new tiles 5 to 20: h is 42, and the
                // start is the smaller of 41 and 20, so 20 is put at the bottom and the list then
                // moves up to 10.
                int32_t h = old_first_visible != QX_TL_NONE && old_first_visible > first ? old_first_visible : first;
                int32_t target = 0, align = 1;
                if (position < h) {
                    target = h - 1 < nl ? h - 1 : nl;
                    align = 3;
                } else {
                    int32_t l = old_last_visible == QX_TL_NONE || old_last_visible < first || old_last_visible >= end
                                    ? end - 1
                                    : old_last_visible;
                    // Going forward, say to 90 with new tiles 85 to 100, the start is 85 at the
                    // top. If the new tiles reach back before the old last visible one, the start
                    // is the position just after that one.
                    target = nf < l ? l + 1 : nf;
                    align = 1;
                }
                int32_t e = 0;
                // If the start tile isn't found, only this jump is dropped; the scroll to the
                // target below still takes place.
                if (TileListFindItem(view, list, target, nullptr, 3, &e, nullptr, nullptr) == 0) {
                    TileListScrollToItem(info, view, time, e, align, QX_TF_NO_ANIM);
                }
            }
        }
    }
    int32_t e = 0, local = 0;
    int32_t status = TileListFindItem(view, list, position, nullptr, 3, &e, &local, nullptr);
    if (status != 0) {
        glueReportError(status, "SetTileListValue", __LINE__);
        return status;
    }
    if ((flags & QX_TF_KEEP) == 0) {
        status = TileListScrollToItem(info, view, time, e, alignment, flags);
        if (status != 0) {
            glueReportError(status, "SetTileListValue", __LINE__);
            return status;
        }
    }
    // The value kept is the index that TileListFindItem reports for the entry, not the position
    // passed in.
    d->value = local;
    return 0;
}

// `pointer_y` is measured from the list's top, as prv_relative_y gives it. Press and release both
// call this, and the tap takes effect only if they get the same position.
int32_t TileListPeekDelta(TileListInfo* info, PELUview* view, int32_t pointer_y, int32_t* position, int32_t* delta) {
    std::vector<tQxTileSpan> spans = prv_spans(info, view);
    TileListPeek_Delta(spans.data(), static_cast<uint32_t>(spans.size()), pointer_y,
                       TileListContainerHeight(info, view), info->data->separator_top, info->data->separator_bottom,
                       position, delta);
    return 0;
}

// ---- reordering ----

void TileListReorderLift(TileListInfo* info, PELUview* view, int64_t time, int32_t x, int32_t y) {
    TileListData* d = info->data;
    int32_t list = info->element;
    glueVibrate(view->glue, "vibe-reorder");
    TileListLayout(info, view, time, 0, nullptr, 2);
    int32_t py = 0;
    if (prv_relative_y(view, list, y, &py) != 0) {
        glueReportError(PELU_ERR_INVALID, "TileListMouseCallback", __LINE__);
        return;
    }
    int32_t lifted = 0, raw = 0, lifted_raw = QX_TL_NONE, lifted_height = 0;
    d->upper_boundary = d->lower_boundary = QX_TL_NONE;
    // Indices count hidden entries too. The upper boundary ends up as the last header or footer
    // before the lifted item, the lower one as the first after it: with headers at 0 and 3 and a
    // footer at 5, lifting item 4 gives 3 and 5.
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e), ++raw) {
        eQxTileKind kind = TileListKind(view, e);
        bool shown = !TileListHidden(view, e);
        bool boundary = kind == kQxTileKindHeader || kind == kQxTileKindFooter;
        if (lifted == 0) {
            if (boundary) d->upper_boundary = raw;
            int32_t ey = TileListItemY(view, e), lh = TileListLaidHeight(info, view, e);
            if (shown && kind == kQxTileKindItem && py >= ey && py <= ey + lh) {
                lifted = e;
                lifted_raw = raw;
                lifted_height = TileListFullHeight(info, view, e);
                d->dragged_position = raw;
                d->dragged_centre = ey + lh / 2;
            }
        } else if (boundary && d->lower_boundary == QX_TL_NONE) {
            d->lower_boundary = raw;
        }
    }
    // Without a hit the walk has left the list's last header or footer here, so it must be
    // cleared.
    if (lifted == 0) d->upper_boundary = QX_TL_NONE;
    // shifts: the lifted item takes no room, the entries after it move down by its height
    raw = 0;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e), ++raw) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        // Running shift animations are dropped for every entry walked, so that none overwrites the
        // shift set here. The comparison includes the lifted item itself.
        i->shift_anim.start = QX_TL_TIME_NONE;
        i->shift = (lifted != 0 && raw >= lifted_raw && !TileListHidden(view, e)) ? lifted_height * QX_TL_ONE : 0;
    }
    d->flags |= QX_TL_DRAGGING;
    if (lifted == 0) {
        d->dragged_position = QX_TL_NONE;
        return;
    }
    TileListTakeCapture(info, view);
    d->flags |= QX_TL_HOLD | QX_TL_DEFER | QX_TL_CAPTURE;
    d->press_x = d->last_x = x;
    d->press_y = d->last_y = y;
    d->spring_velocity = 0;
    TileListSetAnchor(info, view, 0, QX_TL_NONE);
    TileListItemData* li = TileList_ItemData(view, lifted);
    TileListSaveLayer(view, lifted, li, +1);
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        if (TileListHidden(view, e)) continue;
        TileListItemData* i = TileList_ItemData(view, e);
        int32_t g = TileListGroup(view, e);
        // Entries without a group have nothing to animate.
        if (i == nullptr || g == 0) continue;
        if (e == lifted) {
            // Each animation starts from the group's current value, so lifting in the middle of
            // another animation causes no jump. The lifted item moves 45 to the right while the
            // others fade to 0xC000; TileListReorderDrop undoes both.
            TileListAnimStart(&i->scale, time, TileListGroupScale(view, g), QX_TL_ONE);
            TileListAnimStart(&i->translate_y, time, TileListGroupTranslateY(view, g), 0);
            TileListAnimStart(&i->translate_x, time, 0, 45 * QX_TL_ONE);
        } else {
            TileListAnimStart(&i->opacity, time, TileListGroupOpacity(view, g), 0xC000);
        }
    }
    d->drop_position = QX_TL_NONE;
    // Starting the clock here makes the first elapsed time in TileListAutoScroll count from the
    // lift.
    d->autoscroll_time = time;
    d->autoscroll_accumulator = 0;
    d->autoscroll_step = 0;
    TileListLayout(info, view, time, 0, nullptr, 0);
    TileListScheduleTick(info, view);
}

// Scrolls the list while a lifted item is held near the top or bottom. The accumulator holds the
// whole scroll since the hold ended, not one step, and the layout gets it as an extra on top of
// scroll_offset, which changes only at the drop.
void TileListAutoScroll(TileListInfo* info, PELUview* view, int64_t time) {
    TileListData* d = info->data;
    int32_t H = TileListContainerHeight(info, view);
    int32_t y = d->last_y;
    if ((d->flags & QX_TL_HOLD) != 0) {
        // A lifted item held still must not scroll the list, even near an edge: scrolling waits
        // until the finger has moved 20 pixels or left the view.
        if (std::abs(y - d->press_y) > 19 || y < 0 || y >= H) d->flags &= ~QX_TL_HOLD;
    }
    int64_t E = 0;
    if ((d->flags & QX_TL_HOLD) != 0) {
        d->autoscroll_accumulator = 0;
    } else {
        // q is a quarter of the half height. For H = 400 it is 50, so nothing scrolls between 150
        // and 250, and the speed grows with the distance outside that band.
        int32_t q = static_cast<int32_t>(static_cast<int64_t>(H / 2) * 65536 / 262144);
        int32_t hi = H / 2 - q, lo = H / 2 + q;
        int32_t L = y < hi ? hi - y : y > lo ? lo - y : 0;
        L = static_cast<int16_t>(L);
        // The speed has 16 fraction bits and reaches 375 pixels a second at the top edge: with H =
        // 400 and y = 75, L is 75 of 150, which gives 187.5. The sign is positive near the top and
        // negative near the bottom. A view too low to have an edge zone gives 0.
        if (hi > 0) E = (static_cast<int64_t>(L) * 65536 / hi) * 375;
        int64_t elapsed = (time - d->autoscroll_time) * 65536 / 1000;
        d->autoscroll_accumulator += static_cast<int32_t>(E * elapsed / 65536);
    }
    d->autoscroll_time = time;
    int32_t extra = d->autoscroll_accumulator / QX_TL_ONE;
    int32_t applied = extra;
    TileListLayout(info, view, time, extra, &applied, 0);
    d->autoscroll_step = applied;
    // The layout applied less than asked, so the accumulator restarts from what was applied, plus
    // one view height in the direction of travel. This keeps it from growing without limit while
    // the finger rests at the end of the list.
    if (applied != extra) {
        int32_t acc = applied * QX_TL_ONE;
        if (E > 0 && applied < extra) acc += H * QX_TL_ONE;
        if (E < 0 && applied > extra) acc -= H * QX_TL_ONE;
        d->autoscroll_accumulator = acc;
    }
}

// Puts the lifted item in its new place, saves the order, and animates the entries from where they
// are drawn to where they now belong. Without a lifted item it only resets the gesture.
void TileListReorderDrop(TileListInfo* info, PELUview* view, int64_t time) {
    TileListData* d = info->data;
    int32_t list = info->element;
    TileListReleaseCapture(info, view);
    TileListNotifyScrollIndicators(info, view, k_state_disable);
    int32_t lifted = d->dragged_position != QX_TL_NONE ? TileListEntryAtRaw(view, list, d->dragged_position) : 0;
    int32_t gap = d->drop_gap == QX_TL_NONE ? 0 : d->drop_gap;
    if (lifted != 0 && d->drop_position != QX_TL_NONE) {
        // The drop position counts the lifted item as still in its old place. In A B C D with B
        // lifted, 3 means after C and gives A C B D; 2 names B itself as the predecessor, so
        // nothing moves; 1 gives C as the successor, which leaves the order as it was.
        int32_t before = d->drop_position == 0 ? list : TileListEntryAtRaw(view, list, d->drop_position - 1);
        if (before != 0 && before != lifted) {
            int32_t successor = TileListNext(view, list, before);
            if (successor == lifted) successor = TileListNext(view, list, lifted);
            TileListMoveBefore(info, view, lifted, successor);
        }
        TileListSaveOrder(info, view);
    }
    d->flags &= ~(QX_TL_DRAGGING | QX_TL_PRESSED | QX_TL_TAP);
    d->dragged_position = QX_TL_NONE;
    d->drop_position = d->drop_gap = QX_TL_NONE;
    d->press_x = d->press_y = QX_TL_NONE;
    d->spring_distance = d->spring_velocity = 0;
    if (lifted == 0) return;
    int32_t lifted_height = TileListFullHeight(info, view, lifted) * QX_TL_ONE;
    bool after = false;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        if (TileListHidden(view, e)) continue;
        int32_t g = TileListGroup(view, e);
        if (e == lifted) {
            after = true;
            if (g != 0) {
                TileListAnimStart(&i->scale, time, TileListGroupScale(view, g), QX_TL_ONE);
                // The gap is added to the item's current translation, so that it starts from where
                // it was held and glides to its new place. The translation is also set at once, so
                // the item isn't drawn at its final place before the animation runs.
                int32_t ty = TileListGroupTranslateY(view, g) + gap * QX_TL_ONE;
                TileListGroupSetTranslate(view, g, 45, ty / QX_TL_ONE);
                TileListAnimStart(&i->translate_y, time, ty, 0);
                TileListAnimStart(&i->translate_x, time, 45 * QX_TL_ONE, 0);
            }
            i->shift_anim.start = QX_TL_TIME_NONE;
            i->shift = 0;
            continue;
        }
        if ((i->flags & QX_TI_COLLAPSED) != 0) {
            TileListGroupSetScale(view, g, QX_TL_ONE);
            TileListGroupSetTranslate(view, g, 0, 0);
            i->shift_anim.start = QX_TL_TIME_NONE;
            i->shift = 0;
            continue;
        }
        if (g != 0) {
            TileListAnimStart(&i->opacity, time, TileListGroupOpacity(view, g), QX_TL_ONE);
            TileListGroupSetScale(view, g, QX_TL_ONE);
            TileListGroupSetTranslate(view, g, 0, 0);
        }
        // During the drag the lifted item took no room, but now it does, and the layout moves the
        // entries after it down by its height. Taking the same height off their shift keeps them
        // still: a shift of 80 with an item 80 high becomes 0. A running animation needs both its
        // ends changed the same way.
        if (after) {
            i->shift -= lifted_height;
            if (i->shift_anim.start != QX_TL_TIME_NONE) {
                i->shift_anim.from -= lifted_height;
                i->shift_anim.to -= lifted_height;
            }
        }
        // An animation that hasn't begun by now is dropped along with its shift; otherwise a
        // remaining shift runs down to 0.
        if (i->shift_anim.start != QX_TL_TIME_NONE && i->shift_anim.start > time) {
            i->shift_anim.start = QX_TL_TIME_NONE;
            i->shift = 0;
        } else if (i->shift != 0) {
            TileListAnimStart(&i->shift_anim, time, i->shift, 0);
        } else {
            i->shift_anim.start = QX_TL_TIME_NONE;
        }
    }
    TileListScheduleTick(info, view);
    // Makes the drag's scrolling permanent. It must come before TileListSettle, which bounds the
    // offset.
    d->scroll_offset += d->autoscroll_step;
    d->anchor_y += d->autoscroll_step;
    d->autoscroll_step = 0;
    d->autoscroll_accumulator = 0;
    TileListSettle(info, view, time, 0);
}

// ---- the order file of a list ----

namespace {
// Lists the entries in document order. When `items` is given it is filled in step, so the same
// index names the entry in both vectors; TileListReadOrder depends on that.
std::vector<tQxTileOrderEntry> prv_order_entries(TileListInfo* info, PELUview* view, std::vector<int32_t>* items) {
    std::vector<tQxTileOrderEntry> entries;
    int32_t list = info->element;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        eQxTileKind k = TileListKind(view, e);
        if (items != nullptr) items->push_back(e);
        entries.push_back({pelu_elem_id_text(view, e),
                           static_cast<uint8_t>(k == kQxTileKindHeader   ? kQxTileHeader
                                                : k == kQxTileKindFooter ? kQxTileFooter
                                                                         : kQxTileItem),
                           (i->flags & QX_TI_REMOVING) != 0});
    }
    return entries;
}

// Looks inside the list for an element with this id and returns its value. The answer is 1 if
// there is none or it is of another kind.
int32_t prv_items_before_headers(PELUview* view, int32_t list) {
    for (int32_t e = pelu_elem_next(view, list); e != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, e);
         e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), "items-before-headers") != 0) continue;
        if (pelu_elem_kind_index(view, e) != 32) return 1;
        return static_cast<int32_t>(pelu_elem_attr(view, e, kpelu_attr_value, 1));
    }
    return 1;
}
}  // namespace

// Does nothing unless the list can be reordered. The order is stored under the list's own element
// id.
void TileListSaveOrder(TileListInfo* info, PELUview* view) {
    if ((info->data->flags & QX_TL_REORDER) == 0) return;
    std::vector<tQxTileOrderEntry> entries = prv_order_entries(info, view, nullptr);
    SaveItemOrder(view->glue, pelu_elem_id_text(view, info->element), entries.data(),
                  static_cast<uint32_t>(entries.size()));
}

void TileListReadOrder(TileListInfo* info, PELUview* view) {
    std::vector<int32_t> items;
    std::vector<tQxTileOrderEntry> entries = prv_order_entries(info, view, &items);
    if (items.empty()) return;
    std::vector<uint32_t> order(items.size());
    int32_t list = info->element;
    if (ReadAndSetItemOrder(view->glue, pelu_elem_id_text(view, list), entries.data(),
                            static_cast<uint32_t>(entries.size()), prv_items_before_headers(view, list) != 0,
                            order.data()) != 0) {
        return;
    }
    // Each entry is moved to the end in turn, so after the last move the list follows `order`. For
    // A B C and 2, 0, 1 the steps give A B C, then B C A, then C A B. If reading the order fails,
    // the document order stays.
    for (uint32_t i : order) TileListMoveBefore(info, view, items[i], list);
}
