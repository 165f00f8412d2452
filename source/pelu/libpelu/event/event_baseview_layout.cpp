// The scrolling list's layout pass and motion: sections and extents, the walk
// that places the parts, focus, selection, highlight, pull commands, sticky
// headers and scroll indicators; the press, drag, release, fling, snap, the
// spring ticks and scrolling to an index.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_baseview_internal.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_live_records.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_scroll_indicators.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

// Undefined value for 64-bit event words and attribute reads; U below plays the same part for
// 32-bit items, indices and positions. The two are compared separately, so a value has to be
// tested against the one of its own width.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t U = PELU_BV_UNDEF;
constexpr uint32_t k_ev_highlight = 22, k_ev_unhighlight = 23, k_ev_enable = 26, k_ev_disable = 27, k_ev_forward = 28;
constexpr int16_t k_paging_curve[4] = {192, 0, 64, 256};

int32_t prv_sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Picks the coordinate on the scrolling axis; the other one matters only to the drag decision in
// baseview_detect_drag.
int32_t prv_along(const tBaseview& bv, int32_t x, int32_t y) { return baseview_vertical_list(bv) ? y : x; }

// An item whose record cannot be read ends the chain just as the last item does, so the walks over
// the list stop there instead of going on from a stale link.
int32_t prv_next(const tBaseview& bv, int32_t item) {
    PELUbaseviewItemData d{};
    if (!baseview_item_get(bv.view, item, &d)) return U;
    return static_cast<int32_t>(d.next);
}

bool prv_cyclic(const tBaseview& bv) { return bv.st.modes[kpelu_bv_wrap] == 2; }

// The result keeps the sign of v: with L = 100, 130 gives 30 and -130 gives -30. A length of zero
// or less leaves v as it is and avoids a division by zero. prv_into_turn differs in that its
// result is never positive.
int32_t prv_mod(int64_t v, int64_t L) {
    if (L <= 0) return static_cast<int32_t>(v);
    int64_t r = v % L;
    return static_cast<int32_t>(r);
}

// Into (-L, 0].
int32_t prv_into_turn(int64_t v, int64_t L) {
    if (L <= 0) return static_cast<int32_t>(v);
    // The remainder takes the sign of v, so a positive one has to go back a turn: with L = 100,
    // 130 gives 30 and then -70, while -130 gives -30 and 100 gives 0.
    int64_t r = v % L;
    if (r > 0) r -= L;
    return static_cast<int32_t>(r);
}

// Added to an index among the listed elements to get the row number that handlers and the value
// attribute see. Without a window the two are the same.
int32_t prv_window_start(const tBaseview& bv) { return bv.st.window != nullptr ? bv.st.window->start : 0; }

// Unlike prv_call, this does not store and reload the list state around the call, so it suits
// events that need no answer within the current pass.
void prv_post(tBaseview* bv, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    post_event_handler(bv->view, bv->list, target, time, code, w1, w2, w3);
}

// A handler called at once may come back to this list: the state goes out first.
void prv_call(tBaseview* bv, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    baseview_store(bv);
    call_event_handler(bv->view, bv->list, target, time, code, w1, w2, w3);
    baseview_reload(bv);
}

// Headers and items are the parts that form sections and count towards the content length. The
// part kind is written even when the answer is false.
bool prv_section_part(const tBaseview& bv, int32_t e, int32_t* part) {
    *part = baseview_part_of(bv, e);
    return *part == kpelu_bv_header || *part == kpelu_bv_item;
}

// How far a part moves the running position.
int32_t prv_advance(const tBaseview& bv, int32_t e, int32_t part, int32_t length) {
    // Items in layout mode 2 or 3 take up no room: the part after them starts where they did. With
    // the running position at 500, an 80 long item in one of these modes leaves it at 500, any
    // other moves it to 580.
    if (part != kpelu_bv_item) return length;
    int32_t lm = baseview_item_layout_mode(bv, e);
    return lm == 2 || lm == 3 ? 0 : length;
}

// Receives the pointer events once baseview_take_pointer has captured the pointer. It is given
// just a view and an element, so it opens the list state itself and stores it again whatever
// status the event handling returns.
int32_t prv_capture_callback(PELUview* view, int32_t element, void*, int64_t time, uint32_t code, int64_t x, int64_t y,
                             int64_t value) {
    tBaseview bv{};
    if (baseview_open(view, element, &bv, false) != 0) return PELU_ERR_INVALID;
    int32_t status = baseview_pointer_event(&bv, time, code, x, y, value);
    baseview_store(&bv);
    return status;
}

// The eased distance a paging gesture has covered for a pointer movement c.
int32_t prv_paging_distance(tBaseview* bv, int32_t c, int32_t V, bool update) {
    // r is the distance of the pages already turned and s the signed length of the page being
    // turned, both kept between calls. With update set they are first brought in line with c;
    // without it the stored pair is used as it stands, which is how baseview_release gets the
    // distance for the last gesture.
    int32_t r = bv->st.page_remainder, s = bv->st.page_step;
    if (update) {
        // Moving in the positive direction uncovers the section before the highlighted one, so
        // that section's length sets the page step; moving the other way uses the highlighted
        // section itself. The view length serves when no section with a length is found.
        int32_t k = ((c < 0 && c >= r) || (c >= 0 && c > r)) ? 1 : 0;
        tBaseviewSection sec{};
        int32_t L = V;
        int32_t hi = bv->st.highlighted_index == U ? 0 : bv->st.highlighted_index;
        if (find_section(bv, bv->st.modes[kpelu_bv_section], V, hi - k, U, &sec) == 0 && sec.length > 0) L = sec.length;
        // The pointer has come back over a finished page, which is taken off again: with pages of
        // 300 and r = 300, c = 250 gives s = 300 and r = 0, so the easing is again that of the
        // first page.
        if (std::abs(c) < std::abs(r)) {
            s = prv_sign(c) * L;
            r = r - s;
        } else {
            // The movement has outrun the current page, so that page is added to the finished
            // distance. With r = 0 and s = 300, c = 350 gives r = 300, and 50 of the next page are
            // under way.
            if (std::abs(s) < std::abs(c - r)) {
                r = r + s;
                s = prv_sign(c) * L;
            }
            // The pointer crossed its starting point without outrunning the step, so the step has
            // to turn round with it: r = 0, s = 300 and c = -20 give a negative step.
            if (prv_sign(s) != prv_sign(c)) s = prv_sign(c) * L;
        }
        bv->st.page_remainder = r;
        bv->st.page_step = s;
    }
    // Progress is a fraction of 65536 over the current page. Finished pages count in full, so the
    // result joins up from one page to the next; the product is taken in 64 bits to keep it from
    // overflowing.
    int32_t progress = get_easing_progress(std::abs(c - r), 0, std::abs(s), k_paging_curve);
    return r + static_cast<int32_t>(static_cast<int64_t>(prv_sign(c - r)) * std::abs(s) * progress / 65536);
}

// Moves item elements of a window from the end the finger leaves to the end it goes to.
void prv_move_window(tBaseview* bv, int32_t* working, int32_t V, int32_t content) {
    // The caller passes the drawn position in working, which differs from the stored offset while
    // a spring or a drag is running. A shift changes the offset, and the same change is made to
    // working, so the parts that stay listed do not move on the screen.
    PELUbaseviewWindow* w = bv->st.window;
    if (w == nullptr) return;
    bool check;
    if (bv->st.flags & PELU_BV_POINTER_DOWN) {
        int32_t c = prv_along(*bv, bv->st.pointer_current[0], bv->st.pointer_current[1]);
        int32_t moved = w->last_coordinate - c;
        // A new direction needs more than 10 units of movement against the old one, so a trembling
        // finger does not send elements back and forth. Below that, last_coordinate is left alone
        // and small movements add up; while the finger keeps its direction, last_coordinate
        // follows it.
        if (w->direction == 0 || prv_sign(moved) != prv_sign(w->direction)) {
            if (std::abs(moved) > 10) {
                w->direction = prv_sign(moved);
                w->last_coordinate = c;
            }
        } else {
            w->last_coordinate = c;
        }
        check = w->direction != 0;
    } else {
        // With no finger down, the difference between working and the offset is what the spring
        // still has to travel. A working position above the offset means the content is still
        // moving forward, which has to agree with the direction of the last drag.
        check = (*working > bv->st.offset && w->direction > 0) || (*working < bv->st.offset && w->direction < 0);
    }
    if (!check) return;
    // At most one full round of the elements is moved in a pass, so the loop ends even if the
    // balance below is not reached.
    for (int32_t guard = 0; guard < bv->st.item_count; ++guard) {
        int32_t first = *working, end = *working + content;
        // Compares the content left beyond the view with the content hidden before it. With V =
        // 100, content 300 and working -150, 50 remain after and 150 lie before, so the first
        // element moves to the end; if it is 60 long, working becomes -90, the two sides are 110
        // and 90, and the loop stops.
        if (w->direction > 0 && end - V < -first) {
            int32_t before = bv->st.offset;
            if (!baseview_shift_window_forward(bv)) break;
            *working += bv->st.offset - before;
        } else if (w->direction < 0 && -first < end - V) {
            int32_t before = bv->st.offset;
            if (!baseview_shift_window_backward(bv)) break;
            *working += bv->st.offset - before;
        } else {
            break;
        }
    }
}

// What one prv_walk found out, for baseview_layout to check and to finish the placing. The end
// less the beginning is the length really walked, which has to match the content length before the
// pass goes on.
struct tWalk {
    int32_t start;  // where the list's first part lies
    int32_t begin;  // where the walk began
    int32_t end;
    // The last header whose own position is before the view's start, or U. The walk writes its
    // natural position first; baseview_layout moves it to its sticky place afterwards.
    int32_t pinned;
    int32_t pinned_position;
    int32_t pinned_length;
    // The first header after the pinned one that starts at or beyond the view's start, or U. Its
    // position limits how long the pinned header can stay in place.
    int32_t next_header;
    int32_t next_position;
    bool restart;
    bool ok;
};

}  // namespace

// ---- sections and extents ----

int32_t find_section(tBaseview* bv, int32_t unit, int32_t view_length, int32_t index, int32_t position,
                     tBaseviewSection* out) {
    *out = tBaseviewSection{-1, 0, 0, 0, U, k_undef};
    // Unit 1 makes a section of each shown header or item, unit 2 makes pages. The search goes by
    // index, or by position if the index is undefined; with both undefined, or when nothing
    // matches, the last section comes back. An empty list gives index -1 with status 0, so callers
    // that need a real section have to look at the index or the length.
    if (unit != 1 && unit != 2) {
        glueReportError(PELU_ERR_INVALID, "find_section", __LINE__);
        return PELU_ERR_INVALID;
    }
    PELUview* view = bv->view;
    int32_t R = 0, header = 0, i = 0;
    tBaseviewSection last = *out;
    if (unit == 1) {
        for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = prv_next(*bv, e)) {
            int32_t part = 0;
            if (!baseview_shown(view, e) || !prv_section_part(*bv, e, &part)) continue;
            int32_t len = baseview_part_length(*bv, e, view_length);
            int32_t adv = prv_advance(*bv, e, part, len);
            tBaseviewSection s{};
            // A header forms a section of length zero that keeps its own length apart, so the item
            // after it can start at the same position.
            if (part == kpelu_bv_header) {
                s = {i, R, 0, len, e, k_undef};
            } else {
                // The start is pulled back by the header's length, so that scrolling there leaves
                // the item below the pinned header. With a 40 long header followed by two items of
                // 100, the items lie at 40 and 140 but their sections start at 0 and 100.
                s = {i, R - header, adv, header, e, pelu_widget_int(view, e, kpelu_attr_mode)};
            }
            if (index != U) {
                if (index == i) {
                    *out = s;
                    return 0;
                }
            } else if (position != U) {
                // A header section has no length, so a position equal to its start would fall
                // through to the item that follows. The second test lets the header keep that
                // position while it is the current section.
                bool inside = position < s.start + s.length ||
                              (part == kpelu_bv_header && position == s.start && i == bv->st.current_index);
                if (inside) {
                    *out = s;
                    return 0;
                }
            }
            last = s;
            if (part == kpelu_bv_header) header = len;
            R += adv;
            ++i;
        }
        *out = last;
        return 0;
    }
    // Pages of the view's length, less a header lying in the page; parts are never split.
    int32_t page_start = 0, page_header = 0, page_element = U;
    bool any = false;
    // Closes the page that ends at the given position and remembers it as the last one. True means
    // it was the page looked for and the search is over; false moves on to the next page index.
    auto emit = [&](int32_t end) -> bool {
        tBaseviewSection s{
            i, page_start,   end - page_start,
            0, page_element, page_element == U ? k_undef : pelu_widget_int(view, page_element, kpelu_attr_mode)};
        last = s;
        if ((index != U && index == i) || (index == U && position != U && position < s.start + s.length)) {
            *out = s;
            return true;
        }
        ++i;
        return false;
    };
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = prv_next(*bv, e)) {
        int32_t part = 0;
        if (!baseview_shown(view, e) || !prv_section_part(*bv, e, &part)) continue;
        int32_t len = baseview_part_length(*bv, e, view_length);
        int32_t adv = prv_advance(*bv, e, part, len);
        // The first section part opens the first page; as long as there is none, no page is
        // reported at all.
        if (!any) {
            any = true;
            page_element = e;
        }
        // A part that would cross the page's end opens a new page, unless the page is still empty.
        // With a view of 100 and parts of 60, 30 and 50, the third would end at 140, so the first
        // page is 0 to 90 and the next starts at 90.
        if (R > page_start && R + adv > page_start + view_length - page_header) {
            if (emit(R)) return 0;
            page_start = R;
            page_header = 0;
            page_element = e;
        }
        // Set after the test above, so a header shortens the room for the parts that follow it and
        // not for itself: a 20 long header in a view of 100 leaves its page an end limit of 80.
        if (part == kpelu_bv_header) page_header = len;
        R += adv;
        // An item longer than a page (a strip of pages side by side) cannot end a
        // page inside the view: it is cut into pages of the view's length, and
        // its last page holds its rest and what follows it.
        while (part != kpelu_bv_header && view_length > 0 && R - page_start > view_length) {
            // An item 250 long in a view of 100 yields the pages 0 to 100 and 100 to 200, and its
            // last 50 stay in the open page. The test for a positive view length matters, as a
            // view of zero would leave page_start where it is and loop for good.
            if (emit(page_start + view_length)) return 0;
            page_start += view_length;
            page_header = 0;
            page_element = e;
        }
    }
    // No following part closes the last page, so it is closed here. Skipping this for an empty
    // list keeps the index at -1, and the section count at 0.
    if (any && emit(R)) return 0;
    *out = last;
    return 0;
}

// The four values are cached in the list state and computed together when one of them is
// undefined, so whatever changes lengths or order has to clear them first. Output pointers may be
// null. After a failure the outputs have not been written.
int32_t baseview_get_extents(tBaseview* bv, int32_t* count, int32_t* content, int32_t* minimum, int32_t* maximum) {
    PELUbaseviewState& st = bv->st;
    if (st.section_count == U || st.content_length == U || st.minimum_offset == PELU_BASEVIEW_EXTENT_UNDEFINED ||
        st.maximum_offset == PELU_BASEVIEW_EXTENT_UNDEFINED) {
        int32_t V = baseview_view_length(*bv);
        int32_t unit = st.modes[kpelu_bv_section];
        tBaseviewSection last{};
        if (find_section(bv, unit, V, U, U, &last) != 0) return PELU_ERR_INVALID;
        st.section_count = last.index + 1;
        // An item's section start was pulled back by its header's length, so that length is added
        // again. With a 40 long header and two items of 100, the last section gives 100 + 100 + 40
        // = 240.
        int64_t L = static_cast<int64_t>(last.start) + last.length + last.header_length;
        st.content_length = static_cast<int32_t>(L);
        bool centred = st.modes[kpelu_bv_alignment] == 2;
        int64_t low = 0, high = 0;
        // With this limit the last section may be brought right to the view's start, or to its
        // middle when centred. For a view of 300 and a last section at 800 with length 100, the
        // lowest offset is -800, or -800 + 150 - 50 = -700 when centred.
        if (st.modes[kpelu_bv_end_limit] == 2) {
            low = -static_cast<int64_t>(last.start) + (centred ? V / 2 - last.length / 2 : 0);
            if (centred) {
                tBaseviewSection first{};
                find_section(bv, unit, V, 0, U, &first);
                // A centred first section needs a positive offset: with a view of 300 and a first
                // section of 100, it is 150 - 50 = 100.
                high = V / 2 - first.length / 2;
            }
        } else {
            // Otherwise the content's end stops at the view's end: content of 1000 in a view of
            // 300 gives -700. Content shorter than the view gives 0, so there is nothing to
            // scroll.
            low = L > V ? V - L : 0;
        }
        st.minimum_offset = baseview_clamp_extent(low);
        st.maximum_offset = baseview_clamp_extent(high);
        st.range_min_position = 0;
        // The range starts at the section of this index. prv_indicators leaves what lies before it
        // out of the scroll record and hides the indicators while the view starts there.
        if (st.range_min_index != U) {
            tBaseviewSection r{};
            find_section(bv, unit, V, st.range_min_index, U, &r);
            st.range_min_position = r.start;
        }
    }
    if (count != nullptr) *count = st.section_count;
    if (content != nullptr) *content = st.content_length;
    if (minimum != nullptr) *minimum = st.minimum_offset;
    if (maximum != nullptr) *maximum = st.maximum_offset;
    return 0;
}

// ---- focus, selection, commands ----

void baseview_set_focus_item(tBaseview* bv, int32_t item, int32_t fraction, uint32_t bits) {
    // The focus item is the list's anchor: prv_walk compares the stored focus position with where
    // the item lands and moves the offset to make them agree. Both focus bits come off the old
    // item first, even when it is the same one, so an earlier application focus does not survive
    // unless it is passed again in bits.
    auto old = static_cast<int32_t>(bv->st.focus_item);
    if (old != U) {
        baseview_item_set_state(bv->view, old,
                                baseview_item_state(bv->view, old) & ~(PELU_BV_ITEM_FOCUS | PELU_BV_ITEM_APP_FOCUS));
    }
    if (item == U) {
        bv->st.focus_item = PELU_BV_UNDEF_U;
        bv->st.focus_fraction = 0;
        bv->st.focus_position = U;
        return;
    }
    baseview_item_set_state(bv->view, item, baseview_item_state(bv->view, item) | PELU_BV_ITEM_FOCUS | bits);
    int32_t len = baseview_part_length(*bv, item, baseview_view_length(*bv));
    bv->st.focus_item = static_cast<uint32_t>(item);
    bv->st.focus_fraction = fraction;
    // The anchor is a point inside the item, with 65536 standing for its end. An item at 40 with
    // length 200 and fraction 32768 gives 140. The item's written position is used, so the list
    // should have been laid out before.
    bv->st.focus_position =
        baseview_part_position(*bv, item) + static_cast<int32_t>(static_cast<int64_t>(fraction) * len / 65536);
}

void find_pointed_item(tBaseview* bv, int32_t x, int32_t y, uint32_t bits) {
    int32_t axis = bv->st.modes[kpelu_bv_axis];
    if (axis > 4) {
        glueReportError(static_cast<int32_t>(0x80000000u), "find_pointed_item", __LINE__);
        return;
    }
    // x and y are relative to the list, as the parts' positions are; prv_begin_press takes off the
    // list's own place before calling.
    int32_t c = prv_along(*bv, x, y);
    int32_t V = baseview_view_length(*bv);
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = prv_next(*bv, e)) {
        if (!baseview_shown(bv->view, e) || baseview_part_of(*bv, e) != kpelu_bv_item) continue;
        // Items in the other layout modes are passed over, so an overlapping item does not become
        // the anchor.
        if (baseview_item_layout_mode(*bv, e) != 1) continue;
        int32_t pos = baseview_part_position(*bv, e);
        int32_t len = baseview_part_length(*bv, e, V);
        // The point lies before this item and in none of the earlier ones, for example on a
        // header, so the item's beginning becomes the anchor. A point beyond the last suitable
        // item leaves the focus as it was.
        if (c < pos) {
            baseview_set_focus_item(bv, e, 0, bits);
            return;
        }
        if (c < pos + len) {
            // A point at 90 in an item at 40 with length 200 gives 50 * 65536 / 200 = 16384, a
            // quarter of the way in.
            int32_t fraction = len < 1 ? 0 : static_cast<int32_t>(static_cast<int64_t>(c - pos) * 65536 / len);
            baseview_set_focus_item(bv, e, fraction, bits);
            return;
        }
    }
}

void baseview_set_selected_item(tBaseview* bv, int32_t item, int32_t index, int64_t time, uint32_t mode) {
    // The item and the index are handled separately, since a window can keep an index and change
    // its element, or have no element for the row yet. The old item's unselect event is posted
    // before the new item's select event.
    auto old = static_cast<int32_t>(bv->st.selected_item);
    if (old != U && old != item) {
        baseview_item_set_state(bv->view, old, baseview_item_state(bv->view, old) & ~PELU_BV_ITEM_SELECTED);
        prv_post(bv, old, time, kpelu_ev_unselect, 0, mode, 0);
        bv->st.selected_item = PELU_BV_UNDEF_U;
    }
    if (item != U && old != item) {
        bv->st.selected_item = static_cast<uint32_t>(item);
        baseview_item_set_state(bv->view, item, baseview_item_state(bv->view, item) | PELU_BV_ITEM_SELECTED);
        prv_post(bv, item, time, kpelu_ev_select, 0, mode, 0);
    }
    // An undefined index clears the value attribute and the current index without an event to the
    // list.
    if (index == U) {
        pelu_set_widget_int(bv->view, bv->list, kpelu_attr_value, U);
        bv->st.current_index = U;
        return;
    }
    // The attribute and the event carry the row number, current_index the place among the listed
    // elements: index 3 with a window starting at row 40 is shown as 43.
    int32_t shown = index + prv_window_start(*bv);
    // baseview_release and baseview_scroll_to_index set current_index before the layout pass that
    // selects, so by then the index alone can look unchanged. Comparing the attribute as well is
    // what still lets the event out.
    if (pelu_widget_int(bv->view, bv->list, kpelu_attr_value) != shown || bv->st.current_index != index) {
        pelu_set_widget_int(bv->view, bv->list, kpelu_attr_value, shown);
        bv->st.current_index = index;
        prv_post(bv, bv->list, time, kpelu_ev_select, k_undef, mode, shown);
    }
}

void update_command_item(tBaseview* bv, int64_t time, int32_t command, int32_t offset, int32_t view_length,
                         uint32_t bits) {
    // Places a pull command against the drawn offset and works out how much of it shows. The
    // position is written in any case; the enable and disable events depend on the bits of the
    // pass.
    if (command == U) return;
    if (!pelu_is_widget_element(bv->view, command)) {
        glueReportError(0, "update_command_item", __LINE__);
        return;
    }
    int32_t G = baseview_part_length(*bv, command, view_length);
    int64_t mode = pelu_widget_int(bv->view, command, kpelu_attr_mode);
    int32_t position = 0, revealed = 0;
    // A command at the start ends where the content begins and stops at the maximum offset. With a
    // length of 60 and a maximum of 0, an offset of 25 puts it at -35 with 25 revealed, and an
    // offset of 80 puts it at 0 with all 60 revealed.
    if (mode == 1 || mode == k_undef) {
        position = std::min(offset - G, static_cast<int32_t>(bv->st.maximum_offset));
        revealed = G + position;
    } else {
        // A command at the end begins where the content ends. With a view of 300, a length of 60
        // and a minimum offset of -700, an offset of -740 puts it at 260 with 40 revealed; it goes
        // no further than 240, where it shows in full.
        position = std::max(offset + view_length - bv->st.minimum_offset, view_length - G);
        revealed = view_length - position;
    }
    baseview_write_position(*bv, command, position);
    bool enabled = static_cast<int32_t>(bv->st.active_command) == command;
    ePeluCommandChange change = baseview_command_change(revealed, G, enabled);
    if (change == kPeluCommandDisable && (bits & PELU_BV_L_DISABLE)) {
        bv->st.active_command = PELU_BV_UNDEF_U;
        prv_post(bv, command, time, k_ev_disable, 0, 0, 0);
    } else if (change == kPeluCommandEnable && (bits & PELU_BV_L_ENABLE)) {
        // One command is active at a time, so the one that was active gets its disable event
        // before the new one is enabled.
        if (bv->st.active_command != PELU_BV_UNDEF_U) {
            prv_post(bv, static_cast<int32_t>(bv->st.active_command), time, k_ev_disable, 0, 0, 0);
        }
        bv->st.active_command = static_cast<uint32_t>(command);
        prv_post(bv, command, time, k_ev_enable, 0, 0, 0);
    }
}

// ---- the layout pass ----

namespace {

// One walk over the listed parts from `ws`; false when the walk must restart
// (the focus item was moved back to its place).
bool prv_walk(tBaseview* bv, int64_t time, uint32_t bits, int32_t ws, int32_t V, int32_t L, int32_t* working,
              bool* focus_fixed, tWalk* out) {
    PELUview* view = bv->view;
    PELUbaseviewState& st = bv->st;
    *out = tWalk{ws, ws, ws, U, 0, 0, U, 0, false, true};
    bool cyclic = prv_cyclic(*bv) && L > 0;
    auto first = static_cast<int32_t>(st.first_item);
    int32_t begin = first, begin_row = 0;
    int32_t R = ws;
    if (cyclic) {
        // The first part that does not fit in the view starts the walk, one turn earlier.
        int32_t r = ws, live = 0;
        // With V = 300, L = 1000, parts of 100 and the list starting at -50, the fifth part would
        // lie at 350, outside the view. The walk then begins with it at -650, places six parts up
        // to -50, and goes on with the first part there.
        for (int32_t e = first; e != U; e = prv_next(*bv, e)) {
            int32_t part = 0;
            if (!baseview_shown(view, e)) continue;
            if (r >= V && prv_section_part(*bv, e, &part)) {
                begin = e;
                begin_row = live;
                R = r - L;
                break;
            }
            if (!prv_section_part(*bv, e, &part)) continue;
            r += prv_advance(*bv, e, part, baseview_part_length(*bv, e, V));
            // Items being removed keep their room but have no row number, so the row at which the
            // walk begins is counted without them.
            if (!(baseview_item_state(view, e) & PELU_BV_ITEM_REMOVING)) ++live;
        }
    }
    // Recorded apart from the list's start, because a cyclic walk may begin elsewhere; the walked
    // length is measured from here.
    out->begin = R;
    int32_t row = cyclic ? begin_row : 0;
    bool window_first = true;
    auto focus = static_cast<int32_t>(st.focus_item);
    int32_t e = begin;
    bool wrapped = false;
    for (int32_t guard = 0; guard <= st.item_count + 1; ++guard) {
        if (e == U) {
            // A plain list ends here. A cyclic one goes round once to the parts skipped at the
            // beginning, with row numbers starting again at 0, and stops when it meets the part it
            // began with.
            if (!cyclic || wrapped || begin == first) break;
            wrapped = true;
            row = 0;
            e = first;
        }
        if (wrapped && e == begin) break;
        int32_t next = prv_next(*bv, e);
        if (!baseview_shown(view, e)) {
            e = next;
            continue;
        }
        int32_t part = baseview_part_of(*bv, e);
        // An animated header takes no room. The walk just notes whether its place is before the
        // view's start and marks a change; prv_indicators sends the event later, so a walk that
        // has to restart does not send it several times.
        if (part == kpelu_bv_animated_header) {
            if (bits & PELU_BV_L_FEED) {
                uint32_t s = baseview_item_state(view, e);
                uint32_t before = R < 0 ? 1u : 0u;
                uint32_t n = (s & ~PELU_BV_HEADER_BEFORE_VIEW) | before;
                if (before != (s & PELU_BV_HEADER_BEFORE_VIEW) || (s & PELU_BV_HEADER_ANNOUNCE)) {
                    n |= PELU_BV_HEADER_ANNOUNCE;
                    st.flags |= PELU_BV_HEADERS_CHANGED;
                }
                baseview_item_set_state(view, e, n);
            }
            e = next;
            continue;
        }
        if (part != kpelu_bv_header && part != kpelu_bv_item) {
            e = next;
            continue;
        }
        int32_t len = baseview_part_length(*bv, e, V);
        int32_t lm = baseview_item_layout_mode(*bv, e);
        // A mode 3 item ends at the running position instead of starting there: at 500 with length
        // 80 it is placed at 420, over the part before it.
        int32_t pos = part == kpelu_bv_item && lm == 3 ? R - len : R;
        if (part == kpelu_bv_header) {
            if (R < 0) {
                // A later header has also passed the view's start. The one pinned until now is
                // placed right before it, and the search for a next header starts over.
                if (out->pinned != U) baseview_write_position(*bv, out->pinned, R - out->pinned_length);
                out->pinned = e;
                out->pinned_position = R;
                out->pinned_length = len;
                out->next_header = U;
            } else if (out->pinned != U && out->next_header == U) {
                out->next_header = e;
                out->next_position = R;
            }
        }
        baseview_write_position(*bv, e, pos);
        uint32_t state = baseview_item_state(view, e);
        // The difference between ws and the offset is what a spring, a drag or overscroll adds for
        // drawing. The focus position is kept relative to the stored offset, so this difference
        // has to be added before it can be compared with where the item lands.
        if (e == focus && st.focus_position != U) {
            int32_t at = pos + static_cast<int32_t>(static_cast<int64_t>(st.focus_fraction) * len / 65536);
            if (*focus_fixed) {
                // The focus was set anew for a vanished item, so its position is taken from the
                // list, and the list is not moved to suit it.
                st.focus_position = at - (ws - st.offset);
            } else {
                // A difference arises when lengths before the focus item changed: if 50 were
                // inserted before it, D is -50 and the offset goes down by 50, so the item stays
                // where the user sees it.
                int64_t D = static_cast<int64_t>(st.focus_position) + (ws - st.offset) - at;
                if (cyclic) {
                    // In a cyclic list whole turns make no visible difference and are dropped, so
                    // offsets and focus positions that went round differently still agree.
                    D = prv_mod(D, L);
                } else if (D != 0 && !(st.flags & (PELU_BV_POINTER_DOWN | PELU_BV_PAGING)) &&
                           !(state & PELU_BV_ITEM_APP_FOCUS)) {
                    // Reduced, never turned round: an offset already outside
                    // the limits (a window's fling on its way) is left alone.
                    int64_t reduced = D;
                    if (D > 0) reduced = std::min<int64_t>(D, std::max<int64_t>(0, st.maximum_offset - st.offset));
                    if (D < 0) reduced = std::max<int64_t>(D, std::min<int64_t>(0, st.minimum_offset - st.offset));
                    // The part of the correction that the limits refuse is given up in the focus
                    // position too; otherwise the restarted walk would find the same difference
                    // again. With D = -50, an offset of -680 and a minimum of -700, D becomes -20
                    // and the focus position moves by 30.
                    st.focus_position += static_cast<int32_t>(reduced - D);
                    D = reduced;
                }
                if (D != 0) {
                    // The offset and the drawn position move together, so their difference stays
                    // the same and the next walk finds the focus item in place. Positions written
                    // so far belong to the old offset, hence the restart.
                    st.offset += static_cast<int32_t>(D);
                    *working += static_cast<int32_t>(D);
                    out->restart = true;
                    return false;
                }
            }
        }
        if ((state & PELU_BV_ITEM_NEW) && !(state & PELU_BV_ITEM_REMOVING)) {
            // The bit is cleared before the handler runs, because the handler may come back to
            // this list and a layout inside it would announce the item again. A handler that
            // changes lengths is noticed by baseview_layout, which compares the walked length with
            // the content length.
            baseview_item_set_state(view, e, state & ~PELU_BV_ITEM_NEW);
            prv_call(bv, e, time, k_ev_forward, k_undef, 0, row + prv_window_start(*bv));
        }
        // The window keeps the place of the first and the last part that was laid out; the last
        // one is overwritten until the walk ends.
        if (st.window != nullptr) {
            if (window_first) {
                st.window->first_position = pos;
                st.window->first_length = len;
                window_first = false;
            }
            st.window->last_position = pos;
            st.window->last_length = len;
        }
        R += prv_advance(*bv, e, part, len);
        if (!(state & PELU_BV_ITEM_REMOVING)) ++row;
        e = next;
    }
    out->end = R;
    return true;
}

void prv_indicators(tBaseview* bv, int64_t time, uint32_t bits, uint32_t mode, int32_t working, int32_t V) {
    PELUbaseviewState& st = bv->st;
    // The indicators hear about a pass only if the list has some and the pass asks for it. Changed
    // animated headers alone are enough to come past the next line, but then the indicator
    // elements are left alone.
    bool feed = (bits & (PELU_BV_L_FEED | PELU_BV_L_SHOW | PELU_BV_L_HIDE)) != 0 && (st.flags & PELU_BV_HAS_INDICATORS);
    if (!(st.flags & PELU_BV_HEADERS_CHANGED) && !feed) return;
    // If a pass carries both requests, hiding wins.
    if (bits & PELU_BV_L_HIDE) {
        st.flags &= ~PELU_BV_INDICATORS_REQUESTED;
    } else if (bits & PELU_BV_L_SHOW) {
        st.flags |= PELU_BV_INDICATORS_REQUESTED;
    }
    // Handlers get the address of this local record, which is valid until the function returns.
    // That is why it goes out with prv_call and not with prv_post.
    PELUscrollData record{PELU_SCROLL_DATA_TAG, 0, 0, 0};
    PeluLiveRecordGuard live(&record, sizeof record);
    int32_t L = st.content_length, rmp = st.range_min_position;
    if (st.window == nullptr) {
        // The range's beginning counts as the start of the content: with content 1000, a range
        // from 100 and the list at -250, the total is 900 and the position 150.
        record.total = L - rmp;
        record.visible = std::min(V, record.total);
        record.position = -(working + rmp);
    } else if (st.window->row_count > 0 && st.item_count > 0) {
        // A window knows just its own elements, so the whole length is estimated from their
        // average. Content 2000 in 20 elements is 100 a row; 500 rows give 50000, and row 40 with
        // the list at -250 gives a position of 4250.
        int32_t per = L / st.item_count;
        record.total = st.window->row_count * per;
        // The visible part is at least a sixteenth of the total: a view of 600 in a total of 50000
        // is reported as 3125, so the indicator does not shrink away in a long list.
        int32_t visible = std::max(V, record.total / 16);
        record.visible = std::min(visible, record.total);
        record.position = st.window->start * per - (working + rmp);
    }
    int64_t state = 0;
    // The view starts before the range, so the indicators go away whatever was requested. Clearing
    // the shown flag but not the request lets them be enabled again when the list returns into the
    // range.
    if (st.range_min_index != U && -working < rmp) {
        if (st.flags & PELU_BV_INDICATORS_IN_RANGE) state = k_ev_disable;
        mode = 3;
        st.flags &= ~(PELU_BV_INDICATORS_SHOWN | PELU_BV_INDICATORS_IN_RANGE);
    } else {
        st.flags |= PELU_BV_INDICATORS_IN_RANGE;
        bool requested = (st.flags & PELU_BV_INDICATORS_REQUESTED) != 0;
        bool shown = (st.flags & PELU_BV_INDICATORS_SHOWN) != 0;
        if (shown && !requested) {
            st.flags &= ~PELU_BV_INDICATORS_SHOWN;
            state = k_ev_disable;
        } else if (requested && !shown) {
            st.flags |= PELU_BV_INDICATORS_SHOWN | PELU_BV_INDICATORS_IN_RANGE;
            state = k_ev_enable;
        }
    }
    if (feed) {
        int32_t cursor = U, type = 0;
        for (int32_t e = get_next_baseview_element(bv, &cursor, &type, PELU_BV_NEXT_TREE); e != U;
             e = get_next_baseview_element(bv, &cursor, &type, PELU_BV_NEXT_TREE)) {
            // Elements whose part kind is 0 or above are passed over. The others get the state
            // change before the new values.
            if (baseview_part_of(*bv, e) >= 0) continue;
            if (state != 0) prv_call(bv, e, time, kpelu_ev_setstate, 0, mode, state);
            if (bits & PELU_BV_L_FEED) {
                prv_call(bv, e, time, kpelu_ev_setvalue, 1, mode,
                         static_cast<int64_t>(reinterpret_cast<intptr_t>(&record)));
            }
        }
    }
    for (auto e = static_cast<int32_t>(st.first_item); e != U; e = prv_next(*bv, e)) {
        if (baseview_part_of(*bv, e) != kpelu_bv_animated_header) continue;
        uint32_t s = baseview_item_state(bv->view, e);
        if (!(s & PELU_BV_HEADER_ANNOUNCE)) continue;
        // Takes up the marks left by the walk. The mark is cleared as the event goes out, and the
        // event says enabled for a header before the view's start and disabled for one after it.
        baseview_item_set_state(bv->view, e, s & ~PELU_BV_HEADER_ANNOUNCE);
        prv_post(bv, e, time, kpelu_ev_setstate, k_undef, mode,
                 (s & PELU_BV_HEADER_BEFORE_VIEW) ? k_ev_enable : k_ev_disable);
    }
    st.flags &= ~PELU_BV_HEADERS_CHANGED;
}

}  // namespace

int32_t baseview_layout(tBaseview* bv, int64_t time, uint32_t bits, uint32_t mode) {
    // One pass works out the drawn position from the offset, spring and pointer, walks the parts
    // until the result is consistent, then places what depends on it and sends the events. The
    // bits decide which side effects are allowed, and mode is handed on with most events. A frozen
    // or empty list is left alone.
    PELUbaseviewState& st = bv->st;
    if ((st.flags & PELU_BV_FROZEN) || st.item_count == 0) return 0;
    int32_t V = baseview_view_length(*bv);
    int32_t N = 0, L = 0, m = 0, M = 0;
    if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
    int32_t working = st.offset;
    // The stored offset is already the place of rest and the spring adds what remains to be
    // travelled: an offset of -500 with 80 left is drawn at -420.
    if (!(bits & PELU_BV_L_HOLD) && (st.flags & PELU_BV_ANIMATING)) {
        int32_t x = 0, v = 0;
        bool step = st.modes[kpelu_bv_step] == 2;
        bool crossed = false;
        spring_step(&x, &v, st.spring_displacement, st.spring_velocity, time - st.animation_start, st.damping);
        // In step mode the list stops dead at its goal. A sign of x opposite to the starting
        // displacement means the spring has swung past it.
        if (step && ((x < 0 && st.spring_displacement > 0) || (x > 0 && st.spring_displacement < 0))) {
            x = v = 0;
            st.spring_displacement = st.spring_velocity = 0;
            crossed = true;
        }
        working = st.offset + x;
        // What remains of the spring goes into the offset and the focus position, so the list
        // stays where it is drawn. The remainder is also kept as displacement and velocity, and
        // baseview_release uses it to go on from the motion that was interrupted.
        if ((bits & PELU_BV_L_COMMIT) || (x == 0 && v == 0) || crossed) {
            st.flags &= ~(PELU_BV_ANIMATING | PELU_BV_APP_ANIMATION);
            if (st.focus_position != U) st.focus_position += x;
            st.offset += x;
            st.animation_start = time;
            st.spring_displacement = x;
            st.spring_velocity = v;
            if (x == 0 && v == 0) bits |= PELU_BV_L_SELECT;
        }
    }
    int32_t along = prv_along(*bv, st.pointer_current[0], st.pointer_current[1]) -
                    prv_along(*bv, st.pointer_start[0], st.pointer_start[1]);
    // A paging gesture that snaps is drawn with the eased distance, which also updates the page
    // state; any other gesture moves the list as far as the pointer moved.
    if ((st.flags & PELU_BV_PAGING) && st.modes[kpelu_bv_snap] == 2) {
        working += prv_paging_distance(bv, along, V, true);
    } else if (st.flags & (PELU_BV_POINTER_DOWN | PELU_BV_PAGING)) {
        working += along;
    }
    bool cyclic = prv_cyclic(*bv) && L > 0;
    // Elements change places before the walk, so that it lays them out in their new order.
    if (!cyclic && st.window != nullptr) prv_move_window(bv, &working, V, L);
    bool focus_fixed = false;
    if (st.focus_item != PELU_BV_UNDEF_U && !baseview_shown(bv->view, static_cast<int32_t>(st.focus_item))) {
        // The focus item went away: the part before it holds its end where it is.
        int32_t before = U;
        for (auto e = static_cast<int32_t>(st.first_item); e != U && e != static_cast<int32_t>(st.focus_item);
             e = prv_next(*bv, e)) {
            int32_t part = 0;
            if (baseview_shown(bv->view, e) && prv_section_part(*bv, e, &part)) before = e;
        }
        // With no shown part before the focus item, the first listed one takes over.
        if (before == U) before = static_cast<int32_t>(st.first_item);
        baseview_set_focus_item(bv, before, 65536, 0);
        // Makes the walk take the focus position from where the new item lands, without moving the
        // list.
        focus_fixed = true;
    }
    tWalk walk{};
    int32_t restarts = 0;
    for (;;) {
        int32_t ws = working;
        if (cyclic) {
            // Brings the list's start within one turn, then moves it on if the content would end
            // inside the view: with L = 400, V = 300 and a working position of -150 the end would
            // be at 250, so the list starts at 250 and the walk fills the space before it.
            ws = prv_into_turn(working, L);
            if (ws + L < V) ws += L;
        } else {
            // The correction applies to the drawn place and is not stored in the offset here;
            // baseview_release makes it permanent when the finger lifts.
            ws += baseview_overscroll_correction(bv->modes, m, M, V, ws);
        }
        bool done = prv_walk(bv, time, bits, ws, V, L, &working, &focus_fixed, &walk);
        // The walk counts if the length it covered is the content length the pass started from. A
        // difference means that the cached extents no longer fit, for instance because a handler
        // changed a length.
        if (done && walk.end - walk.begin == L) break;
        // Handlers could change the list on every walk, so the number of restarts is limited.
        // Giving up leaves the positions of the last walk and skips the steps below, including the
        // selection and the events.
        if (++restarts > PELU_BV_MAX_RESTARTS) return 0;
        if (done) {
            baseview_resync_hidden(bv, time);
            baseview_clear_extents(bv);
            if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
            // The new extents have to agree with what was just walked; then one more walk runs
            // with the new limits. If they still differ, the pass ends here.
            if (walk.end - walk.begin != L) return 0;
            cyclic = prv_cyclic(*bv) && L > 0;
        }
    }
    int32_t drawn = walk.start;
    if (!cyclic) drawn = working + baseview_overscroll_correction(bv->modes, m, M, V, working);
    if (st.background != PELU_BV_UNDEF_U) {
        auto bg = static_cast<int32_t>(st.background);
        int32_t G = baseview_part_length(*bv, bg, V);
        int32_t p = baseview_background_position(G, pelu_widget_int(bv->view, bg, kpelu_attr_value), drawn, m, M, V, L);
        baseview_write_position(*bv, bg, p);
    }
    update_command_item(bv, time, static_cast<int32_t>(st.start_command), drawn, V, bits);
    update_command_item(bv, time, static_cast<int32_t>(st.end_command), drawn, V, bits);
    // This has to wait for the end of the walk, when the header that may push the pinned one is
    // known. It replaces the natural position written by the walk.
    if (walk.pinned != U) {
        int32_t p =
            baseview_sticky_header_position(walk.pinned_position, walk.pinned_length, 0,
                                            walk.next_header == U ? PELU_BASEVIEW_NO_HEADER : walk.next_position);
        baseview_write_position(*bv, walk.pinned, p);
    }
    // Without a fling this finds the section at which the list would rest from the drawn position,
    // and both selection and highlight use it. Snap positions count upwards as the offset goes
    // down, hence the sign.
    int32_t target = 0, index = U, element = U;
    baseview_find_snap_target(bv, -drawn, 0, st.modes[kpelu_bv_snap], &target, &index, &element);
    if (bits & PELU_BV_L_SELECT) baseview_set_selected_item(bv, element, index, time, mode);
    if (bits & PELU_BV_L_HIGHLIGHT) {
        // The item and the index are compared separately: after a window shift the same element
        // can have another index, and the same index another element. The unhighlight event goes
        // out before the highlight event.
        if (static_cast<int32_t>(st.highlighted_item) != element) {
            auto old = static_cast<int32_t>(st.highlighted_item);
            if (old != U) {
                baseview_item_set_state(bv->view, old, baseview_item_state(bv->view, old) & ~PELU_BV_ITEM_HIGHLIGHTED);
                prv_post(bv, old, time, k_ev_unhighlight, 0, mode, 0);
            }
            st.highlighted_item = static_cast<uint32_t>(element);
            if (element != U) {
                baseview_item_set_state(bv->view, element,
                                        baseview_item_state(bv->view, element) | PELU_BV_ITEM_HIGHLIGHTED);
                prv_post(bv, element, time, k_ev_highlight, 0, mode, 0);
            }
        }
        if (index == U) {
            st.highlighted_index = U;
        } else if (index != st.highlighted_index) {
            st.highlighted_index = index;
            prv_post(bv, bv->list, time, k_ev_highlight, k_undef, mode, index + prv_window_start(*bv));
        }
    }
    // Comes after the two commands were updated, so a command that was disabled in this pass is no
    // longer activated.
    if ((bits & PELU_BV_L_ACTIVATE) && st.active_command != PELU_BV_UNDEF_U) {
        prv_post(bv, static_cast<int32_t>(st.active_command), time, kpelu_ev_activate, 0, 0, 0);
    }
    prv_indicators(bv, time, bits, mode, drawn, V);
    gluePostRedisplay(bv->view->glue);
    return 0;
}

// ---- window shifts ----

bool baseview_shift_window_forward(tBaseview* bv) {
    PELUbaseviewWindow* w = bv->st.window;
    // Refuses when there is no window, when the last row is already covered, or when the list is
    // empty; callers end their loops on false.
    if (w == nullptr || w->start + bv->st.item_count >= w->row_count || bv->st.first_item == PELU_BV_UNDEF_U) {
        return false;
    }
    // The first element is reused for the row after the window. The rest of the content now starts
    // later by its length, and the offset makes up for that: -150 with a first element of 60
    // becomes -90.
    auto e = static_cast<int32_t>(bv->st.first_item);
    int32_t len = baseview_part_length(*bv, e, baseview_view_length(*bv));
    baseview_unlink_item(bv, e);
    baseview_link_item(bv, bv->st.item_count, e);
    ++w->start;
    bv->st.offset += len;
    return true;
}

bool baseview_shift_window_backward(tBaseview* bv) {
    PELUbaseviewWindow* w = bv->st.window;
    if (w == nullptr || w->start <= 0 || bv->st.last_item == PELU_BV_UNDEF_U) return false;
    // The mirror image: the last element takes the row before the window, and the offset goes down
    // by its length so that the other parts stay in place.
    auto e = static_cast<int32_t>(bv->st.last_item);
    int32_t len = baseview_part_length(*bv, e, baseview_view_length(*bv));
    baseview_unlink_item(bv, e);
    baseview_link_item(bv, 0, e);
    --w->start;
    bv->st.offset -= len;
    return true;
}

// ---- snapping ----

int32_t baseview_find_snap_target(tBaseview* bv, int32_t position, int32_t fling, int32_t snap, int32_t* target,
                                  int32_t* index, int32_t* element) {
    *target = 0;
    *index = U;
    *element = U;
    // Positions here are negated offsets, so the reachable range is from -M to -m and a caller
    // sets the offset to minus the target. The index counts among the listed elements. An empty
    // list leaves the target at 0 and the index and element undefined.
    int32_t V = baseview_view_length(*bv);
    int32_t N = 0, L = 0, m = 0, M = 0;
    if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
    if (N <= 0) return 0;
    const PELUbaseviewState& st = bv->st;
    bool centred = st.modes[kpelu_bv_alignment] == 2;
    bool cyclic = prv_cyclic(*bv) && L > 0;
    int32_t unit = st.modes[kpelu_bv_section];
    int64_t C = centred ? V / 2 : 0;
    int64_t Fs = 0;
    int64_t p = position;
    // In step mode the fling does not move the position; it just helps to choose between a section
    // and its neighbour below. Otherwise it does, with a negative fling leading to a higher
    // position.
    if (st.modes[kpelu_bv_step] == 2) {
        Fs = fling;
    } else {
        p -= fling;
    }
    int64_t t = p, W = 0;
    // Splits the position into a place within one turn and whole turns W, which are added back to
    // the target so the spring keeps its full way. With M = 0 and L = 1000, 2300 gives t = 300 and
    // W = 2000.
    if (cyclic) {
        int64_t r = (p + M) % L;
        if (r < 0) r += L;
        t = r - M;
        W = p - t;
    } else {
        // A window reaches on into the rows its elements will be moved to.
        int64_t lo = -M, hi = -m;
        const PELUbaseviewWindow* win = st.window;
        if (win != nullptr && win->direction != 0 && st.item_count > 0) {
            // The rows outside the window are estimated at the average length of the listed ones,
            // so a fling may aim beyond the present elements.
            int64_t per = L / st.item_count;
            lo -= static_cast<int64_t>(win->start) * per;
            hi += std::max<int64_t>(0, win->row_count - win->start - st.item_count) * per;
            if (t < lo) t = lo;
            if (t > hi) t = hi;
            if ((t < -M || t > -m) && per > 0) {
                // Rounds to the nearest row, with the extra 1 making the division round down for
                // negative values. With rows of 100, t = -260 gives -210 / 100 = -2, then -3, a
                // target of -300. Such an index can lie outside the listed elements, which is why
                // the element stays undefined.
                int64_t row = (t + per / 2) / per - (t + per / 2 < 0 && (t + per / 2) % per != 0 ? 1 : 0);
                int64_t T = snap == 1 || t <= lo || t >= hi ? t : row * per;
                *target = static_cast<int32_t>(T);
                *index = static_cast<int32_t>(row);
                return 0;
            }
        }
        if (t < -M) t = -M;
        if (t > -m) t = -m;
    }
    int64_t point = C + t;
    if (cyclic && point >= L) {
        point -= L;
        // The section found lies a turn earlier than the position, so a target taken from its
        // start needs the turn added. With snap 1 the target is t itself, which was not moved.
        if (snap != 1) W += L;
    }
    tBaseviewSection s{};
    if (find_section(bv, unit, V, U, static_cast<int32_t>(point), &s) != 0) return PELU_ERR_INVALID;
    // The tens digit of the section's mode overrides the list's snapping: 2 keeps the position
    // reached, 3 aligns to a section.
    if (s.mode != k_undef) {
        int64_t tens = (s.mode < 0 ? -s.mode : s.mode) / 10 % 10;
        if (tens == 2) snap = 1;
        if (tens == 3) snap = 2;
    }
    int64_t P = s.start, Q = s.length;
    int32_t i = s.index;
    // The next section is considered if the list is cyclic, or if this one is not the last and
    // ends within reach of the limit.
    if (N >= 2 && (cyclic || (i < N - 1 && P + Q <= C - m))) {
        int32_t pick = 0;
        if (!centred) {
            // Picks the next section when its start is nearer than this one's. For a section from
            // 200 to 300, t = 260 is 40 from the end and 60 from the start, so it moves on; in
            // step mode t = 220 with a fling of -40 gives the same.
            if ((P + Fs + Q - t) < (t - Fs - P)) pick = 1;
        } else {
            int64_t into = t + V / 2 - P;
            if (cyclic && t >= P + L) into -= L;
            // When centred, the section under the centre stays unless a fling in step mode leaves
            // it. With a length of 100 and the centre 70 into it, a fling of -40 is beyond the 30
            // that remain and picks the next section; 40 the other way does not reach the previous
            // one.
            if (Fs < 0 && Fs < into - Q) pick = 1;
            if (Fs > 0 && into < Fs && (cyclic || i > 0)) pick = -1;
        }
        if (pick != 0 && (cyclic || (i + pick >= 0 && i + pick < N))) {
            int32_t j = i + pick;
            // Stepping over an end of a cyclic list goes on at the other end, and the turn is
            // added to W, so the list keeps moving the same way instead of running back.
            if (j >= N) {
                j -= N;
                W += L;
            } else if (j < 0) {
                j += N;
                W -= L;
            }
            tBaseviewSection n{};
            if (find_section(bv, unit, V, j, U, &n) == 0 && n.index >= 0) {
                s = n;
                P = s.start;
                Q = s.length;
                i = s.index;
            }
        }
    }
    int64_t T;
    if (snap == 1) {
        T = t + W;
    } else if (!cyclic && (t <= -M || t >= -m)) {
        T = t;
    } else {
        // Aligns the section's start with the view's start, or centre with centre: a section at
        // 200 with length 100 in a view of 300 gives 200 + 50 - 150 = 100.
        T = centred ? W + P + Q / 2 - V / 2 : W + P;
    }
    if (!cyclic) {
        if (T < -M) T = -M;
        if (T > -m) T = -m;
    }
    *target = static_cast<int32_t>(T);
    *index = i;
    *element = s.element;
    return 0;
}

// ---- pointer, release, ticks ----

void baseview_take_pointer(tBaseview* bv) {
    // Unsaved changes are stored before the pointer is reset and captured, and the state is read
    // back afterwards, as in prv_call. From here on the pointer events arrive through
    // prv_capture_callback.
    baseview_store(bv);
    reset_event_pointer(bv->view);
    reset_longtap_detection(bv->view->glue);
    capture_event_pointer(bv->view, bv->list, nullptr, prv_capture_callback);
    baseview_reload(bv);
}

void baseview_detect_drag(tBaseview* bv, int32_t x, int32_t y) {
    PELUbaseviewState& st = bv->st;
    // Splits the movement since the press into the part along the list and the part across it, and
    // the decision is taken from both.
    bool vertical = baseview_vertical_list(*bv);
    int32_t along = vertical ? y - st.pointer_start[1] : x - st.pointer_start[0];
    int32_t across = vertical ? x - st.pointer_start[0] : y - st.pointer_start[1];
    int32_t shift = 0;
    ePeluDragDecision d = baseview_detect_drag_decision(along, across, &shift);
    if (d == kPeluDragGiveUp) {
        // Without the undecided flag this press can no longer turn into a drag by moving on.
        st.flags &= ~(PELU_BV_UNDECIDED | PELU_BV_CONTINUED_PRESS);
        return;
    }
    if (d == kPeluDragUndecided) return;
    if (!(st.flags & PELU_BV_DRAGGING)) baseview_take_pointer(bv);
    st.flags &= ~(PELU_BV_UNDECIDED | PELU_BV_DRAGGING | PELU_BV_CONTINUED_PRESS);
    st.flags |= PELU_BV_DRAGGING;
    // The press point moves by the shift and the current point is set to it, so the drag begins at
    // distance 0 and the list does not jump. With a start of 100 and a shift of 12, a finger at
    // 130 has dragged 18.
    st.pointer_start[vertical ? 1 : 0] += shift;
    st.pointer_current[0] = st.pointer_start[0];
    st.pointer_current[1] = st.pointer_start[1];
}

namespace {

// A press at (x, y): undecided while the list is still, else the pointer is
// taken at once and the running animation stops where it shows.
void prv_begin_press(tBaseview* bv, int64_t time, int32_t x, int32_t y) {
    PELUbaseviewState& st = bv->st;
    // Has to be asked before the layout below, which can end the animation.
    if (!(st.flags & PELU_BV_ANIMATING)) {
        st.flags |= PELU_BV_UNDECIDED;
    } else if (!(st.flags & PELU_BV_DRAGGING)) {
        baseview_take_pointer(bv);
        st.flags |= PELU_BV_DRAGGING;
    }
    // Start and current point are equal, so the pass below adds no drag distance.
    st.pointer_start[0] = st.pointer_current[0] = x;
    st.pointer_start[1] = st.pointer_current[1] = y;
    if (st.window != nullptr) {
        // Forgets the direction of the last gesture; it takes a movement of more than 10 units
        // before elements change ends again.
        st.window->direction = 0;
        st.window->last_coordinate = prv_along(*bv, x, y);
    }
    // Runs before the pointed item is looked up, because that search reads the positions written
    // by the layout.
    baseview_layout(bv, time, 0x262, 0);
    int32_t lx = 0, ly = 0, lw = 0, lh = 0;
    get_elem_position_and_size(bv->view, static_cast<PELUelementOffset>(bv->list), &lx, &ly, &lw, &lh);
    find_pointed_item(bv, x - lx, y - ly, 0);
}

}  // namespace

int32_t baseview_pointer_event(tBaseview* bv, int64_t time, uint32_t code, int64_t w1, int64_t w2, int64_t w3) {
    // Mouse and wheel events go through the same steps: begin a press, decide on a drag, follow
    // the movement, release. A wheel gesture or context menu works as paging without a pressed
    // pointer.
    PELUbaseviewState& st = bv->st;
    if (st.flags & PELU_BV_FROZEN) return 0;
    bool wheel = st.wheel_enabled != 0;
    // The wheel position is brought up to date before the busy test below, so wheel steps that
    // arrive during a nested call still count.
    if (wheel && code == kpelu_ev_wheelbegin) {
        st.wheel_position[0] = w1 == k_undef ? 0 : static_cast<int32_t>(w1);
        st.wheel_position[1] = w2 == k_undef ? 0 : static_cast<int32_t>(w2);
        st.velocity_override[0] = st.velocity_override[1] = U;
    } else if (wheel && code == kpelu_ev_wheel) {
        st.wheel_position[0] += w1 == k_undef ? 0 : static_cast<int32_t>(w1);
        st.wheel_position[1] += w2 == k_undef ? 0 : static_cast<int32_t>(w2);
    }
    // Layout passes call handlers at once, and those may send events back to this list. Such
    // events end here instead of changing a gesture halfway through.
    if (st.flags & PELU_BV_BUSY) return 0;
    st.flags |= PELU_BV_BUSY;
    int32_t x = w1 == k_undef ? st.wheel_position[0] : static_cast<int32_t>(w1);
    int32_t y = w2 == k_undef ? st.wheel_position[1] : static_cast<int32_t>(w2);
    bool was_paging = (st.flags & PELU_BV_PAGING) != 0;
    bool press = code == kpelu_ev_mousedown || code == kpelu_ev_contextmenu || (wheel && code == kpelu_ev_wheelbegin);
    // A context menu event during paging with no pointer down ends the gesture; it is released
    // further down and does not begin a new one.
    if (code == kpelu_ev_contextmenu && was_paging && !(st.flags & PELU_BV_POINTER_DOWN)) press = false;
    int32_t status = 0;
    if (press) {
        if (code == kpelu_ev_mousedown) {
            st.flags |= PELU_BV_POINTER_DOWN | PELU_BV_BUSY;
            st.flags &= ~(PELU_BV_CONTINUED_PRESS | PELU_BV_PAGING);
            st.velocity_override[0] = st.velocity_override[1] = U;
        } else {
            st.flags &= ~PELU_BV_CONTINUED_PRESS;
            st.flags |= PELU_BV_PAGING;
            st.page_step = st.page_remainder = 0;
        }
        prv_begin_press(bv, time, x, y);
    }
    bool up = code == kpelu_ev_mouseup;
    int32_t mx = x, my = y;
    // A release without a value counts as having happened at the press point, so its distance is
    // zero and it causes neither a drag nor a fling.
    if (up && w3 == k_undef) {
        mx = st.pointer_start[0];
        my = st.pointer_start[1];
    }
    // A press carried on from elsewhere becomes a drag at once, with no threshold, and its
    // distance counts from this point.
    if (code == kpelu_ev_mousemove && w3 == 1 && (st.flags & PELU_BV_CONTINUED_PRESS)) {
        if (!(st.flags & PELU_BV_DRAGGING)) baseview_take_pointer(bv);
        st.flags |= PELU_BV_POINTER_DOWN | PELU_BV_DRAGGING;
        st.flags &= ~(PELU_BV_UNDECIDED | PELU_BV_CONTINUED_PRESS | PELU_BV_PAGING);
        st.velocity_override[0] = st.velocity_override[1] = U;
        st.pointer_start[0] = st.pointer_current[0] = x;
        st.pointer_start[1] = st.pointer_current[1] = y;
    }
    uint32_t down_undecided = PELU_BV_POINTER_DOWN | PELU_BV_UNDECIDED;
    // The release is tested as well, since it may be the first event that shows the movement.
    if ((code == kpelu_ev_mousemove || up) && (st.flags & down_undecided) == down_undecided) {
        baseview_detect_drag(bv, mx, my);
    }
    if (wheel && code == kpelu_ev_wheel &&
        (st.flags & (PELU_BV_PAGING | PELU_BV_UNDECIDED)) == (PELU_BV_PAGING | PELU_BV_UNDECIDED)) {
        baseview_detect_drag(bv, st.wheel_position[0], st.wheel_position[1]);
    }
    bool moving = (code == kpelu_ev_mousemove && (st.flags & PELU_BV_POINTER_DOWN)) ||
                  (code == kpelu_ev_wheel && (st.flags & PELU_BV_PAGING));
    // The current point changes only while dragging; until the drag is decided the list stays
    // still under the finger.
    if (moving && (st.flags & PELU_BV_DRAGGING)) {
        if (code == kpelu_ev_wheel) {
            st.pointer_current[0] = st.wheel_position[0];
            st.pointer_current[1] = st.wheel_position[1];
        } else {
            st.pointer_current[0] = x;
            st.pointer_current[1] = y;
        }
        baseview_layout(bv, time, 0x2E, 0);
    }
    if ((up || code == kpelu_ev_longtap || code == kpelu_ev_contextmenu) && (st.flags & PELU_BV_POINTER_DOWN)) {
        status = baseview_release(bv, time, mx, my);
        // A long tap stops the list where it is, but the finger is still down
        // there: the gesture goes on as from a new press, so the list follows
        // the finger when it moves on. Whether a move made just past the
        // long-tap time reaches the list before the long tap does is up to the
        // threads (and on a busy machine the moves may reach it only merged
        // into the release), so a drag that paused first must not be lost.
        if (code == kpelu_ev_longtap && status == 0) {
            st.flags |= PELU_BV_POINTER_DOWN;
            prv_begin_press(bv, time, x, y);
        }
    } else if (((code == kpelu_ev_contextmenu && !press) || code == kpelu_ev_wheelend) && (st.flags & PELU_BV_PAGING) &&
               !(st.flags & PELU_BV_POINTER_DOWN)) {
        if (code == kpelu_ev_wheelend) {
            // The end of the wheel gesture brings its own velocity, which baseview_release prefers
            // to the measured pointer velocity.
            st.velocity_override[0] = w1 == k_undef ? U : static_cast<int32_t>(w1);
            st.velocity_override[1] = w2 == k_undef ? U : static_cast<int32_t>(w2);
        }
        status = baseview_release(bv, time, st.wheel_position[0], st.wheel_position[1]);
    }
    // No path returns between setting this flag and clearing it. A return added in between would
    // make the list ignore all further events.
    st.flags &= ~PELU_BV_BUSY;
    return status;
}

int32_t baseview_release(tBaseview* bv, int64_t time, int32_t x, int32_t y) {
    // Turns the gesture into a resting place and a spring: the drag goes into the offset, the
    // fling and snapping choose the target, and the way left becomes the displacement.
    PELUbaseviewState& st = bv->st;
    int32_t N = 0, L = 0, m = 0, M = 0;
    if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
    int32_t V = baseview_view_length(*bv);
    // Brings the list up to the present moment before the spring values are read below.
    baseview_layout(bv, time, 0x32, 0);
    bool vertical = baseview_vertical_list(*bv);
    int32_t v = 0, delta = 0;
    bool dragging = (st.flags & PELU_BV_DRAGGING) != 0;
    if (dragging) {
        st.pointer_current[0] = x;
        st.pointer_current[1] = y;
        int32_t over = st.velocity_override[vertical ? 1 : 0];
        if (over != U) {
            v = over;
        } else {
            int32_t vx = 0, vy = 0;
            get_pointer_velocity(bv->view, &vx, &vy);
            v = vertical ? vy : vx;
        }
        delta = prv_along(*bv, x, y) - prv_along(*bv, st.pointer_start[0], st.pointer_start[1]);
        if ((st.flags & PELU_BV_PAGING) && st.modes[kpelu_bv_snap] == 2)
            delta = prv_paging_distance(bv, delta, V, false);
    }
    st.flags &= ~(PELU_BV_POINTER_DOWN | PELU_BV_PAGING);
    // If a pass ended a running spring early, these hold what was left of it.
    int32_t u = st.spring_displacement, w = st.spring_velocity;
    // Below the drag threshold the gesture counts as a tap: the old motion and the velocity are
    // dropped, and the list settles from where it is.
    if (std::abs(delta) < PELU_BASEVIEW_DRAG_THRESHOLD) {
        st.spring_displacement = st.spring_velocity = 0;
        v = 0;
    } else if (std::abs(u) > 19 && prv_sign(u) == prv_sign(delta)) {
        st.spring_displacement = st.spring_velocity = 0;
    }
    // The pointer flags were cleared above, so later passes do not add the drag a second time.
    st.offset += delta;
    if (st.focus_position != U) st.focus_position += delta;
    if (dragging) {
        release_event_pointer(bv->view, bv->list);
        st.flags &= ~PELU_BV_DRAGGING;
    }
    if (prv_cyclic(*bv) && L > 0) {
        st.offset = prv_mod(st.offset, L);
        if (st.focus_position != U) st.focus_position = prv_mod(st.focus_position, L);
    }
    int32_t F = fling_distance(v, st.distance);
    int32_t T = 0, index = U, element = U;
    // The search starts from where the earlier motion would have ended: an offset of -470 with 80
    // left gives 550.
    if (baseview_find_snap_target(bv, st.spring_displacement - st.offset, F, st.modes[kpelu_bv_snap], &T, &index,
                                  &element) != 0) {
        return PELU_ERR_INVALID;
    }
    // Stores the correction that the layout had been adding for drawing, so the spring starts from
    // the place the user sees.
    int32_t correction = baseview_overscroll_correction(bv->modes, m, M, V, st.offset);
    st.offset += correction;
    if (st.focus_position != U) st.focus_position += correction;
    st.current_index = index;
    int32_t D;
    if (u == 0 && delta == 0 && w == 0) {
        D = st.spring_displacement;
    } else {
        // The offset jumps to the goal and the displacement makes up for it: an offset of -470 and
        // a target of 600 give an offset of -600 and a displacement of 130, still drawn at -470.
        // The focus position moves with the offset.
        D = st.offset + T;
        st.offset = -T;
        st.spring_displacement = D;
        st.spring_velocity = v;
        if (st.focus_position != U) st.focus_position -= D;
    }
    st.flags &= ~(PELU_BV_POINTER_DOWN | PELU_BV_UNDECIDED | PELU_BV_CONTINUED_PRESS | PELU_BV_PAGING);
    if (D == 0 && st.spring_velocity == 0) {
        baseview_layout(bv, time, 0xA3, 0);
    } else {
        st.animation_start = time;
        // Set before the layout, which would otherwise draw the list at its goal for one frame.
        st.flags |= PELU_BV_ANIMATING;
        baseview_layout(bv, time, 0x22, 0);
        set_event_timer(bv->view, bv->list, PELU_BASEVIEW_TICK_MS, 0);
    }
    return 0;
}

int32_t baseview_animation_tick(tBaseview* bv, int64_t time) {
    PELUbaseviewState& st = bv->st;
    if (!(st.flags & PELU_BV_ANIMATING)) return 0;
    // Read before the layout, which clears the flag when the animation ends.
    bool app = (st.flags & PELU_BV_APP_ANIMATION) != 0;
    baseview_layout(bv, time, app ? 0x122 : 0x22, 0);
    if (st.flags & PELU_BV_ANIMATING) {
        // The time already spent on this tick is taken off the delay: when the clock is 4 past the
        // tick's time, the next one is set 4 earlier. A late tick is followed by the next without
        // delay.
        int64_t delay = time + PELU_BASEVIEW_TICK_MS - static_cast<int64_t>(glueGetTicks());
        set_event_timer(bv->view, bv->list, delay > 0 ? delay : 0, 0);
        return 0;
    }
    int32_t L = st.content_length;
    // Turns gathered on the way are removed once the list rests; doing it during the motion would
    // change the way the spring still has to go.
    if (prv_cyclic(*bv) && L > 0) st.offset = prv_into_turn(st.offset, L);
    baseview_layout(bv, time, app ? 0x1AB : 0xAB, 0);
    return 0;
}

int32_t baseview_scroll_to_index(tBaseview* bv, int64_t time, int32_t index, uint32_t mode) {
    PELUbaseviewState& st = bv->st;
    if ((st.flags & PELU_BV_FROZEN) || st.item_count == 0) return 0;
    if (index == U) {
        baseview_set_selected_item(bv, U, U, time, mode);
        return 0;
    }
    bool animating = (st.flags & PELU_BV_ANIMATING) != 0;
    int32_t x = 0, v = 0;
    if (animating) {
        // Taken before the layout, which may end the animation; the new motion goes on from this
        // displacement and velocity.
        spring_step(&x, &v, st.spring_displacement, st.spring_velocity, time - st.animation_start, st.damping);
        baseview_layout(bv, time, 0x122, mode);
    }
    int32_t N = 0, L = 0, m = 0, M = 0;
    if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
    int32_t V = baseview_view_length(*bv);
    bool cyclic = prv_cyclic(*bv) && L > 0;
    PELUbaseviewWindow* w = st.window;
    if (cyclic) {
        // Negative indices count back from the end: -1 in a list of 10 sections gives 9.
        index = N > 0 ? ((index % N) + N) % N : 0;
    } else if (w != nullptr) {
        w->direction = 0;
        if (index < 0) index = 0;
        if (w->row_count > 0 && index >= w->row_count) index = w->row_count - 1;
        int32_t count = st.item_count;
        bool jumped = false;
        // A distant target moves the window close by before elements are shifted one at a time.
        // With 20 elements and the window at 200, index 50 sets the start to 70 and 20 shifts
        // bring it to 50; index 300 sets it to 261 and 20 shifts bring it to 281.
        if (index < w->start && w->start - index > count) {
            w->start = index + count;
            jumped = true;
        } else if (index >= w->start + 2 * count) {
            w->start = index - 2 * count + 1;
            jumped = true;
        }
        if (w->start + count > w->row_count) w->start = std::max(0, w->row_count - count);
        if (jumped) {
            for (auto e = static_cast<int32_t>(st.first_item); e != U; e = prv_next(*bv, e)) {
                // After a jump the elements stand for other rows without having been relinked, so
                // the next walk has to announce their new row numbers.
                baseview_item_set_state(bv->view, e, baseview_item_state(bv->view, e) | PELU_BV_ITEM_NEW);
            }
        }
        for (int32_t guard = 0; guard < w->row_count && index < w->start; ++guard) {
            if (!baseview_shift_window_backward(bv)) break;
        }
        for (int32_t guard = 0; guard < w->row_count && index >= w->start + count; ++guard) {
            if (!baseview_shift_window_forward(bv)) break;
        }
        // From here on the index counts among the listed elements, as find_section expects.
        index -= w->start;
        baseview_clear_extents(bv);
        if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
    } else if (index < 0) {
        index = 0;
    }
    tBaseviewSection s{};
    if (find_section(bv, st.modes[kpelu_bv_section], V, index, U, &s) != 0) return PELU_ERR_INVALID;
    int32_t h = st.modes[kpelu_bv_alignment] == 2 ? s.start + s.length / 2 - V / 2 : s.start;
    if (w != nullptr && !cyclic) {
        // Fill the view below the target from the rows after the window.
        for (int32_t guard = 0; guard < st.item_count && h + V > L; ++guard) {
            auto first = static_cast<int32_t>(st.first_item);
            int32_t len = first == U ? 0 : baseview_part_length(*bv, first, V);
            if (!baseview_shift_window_forward(bv)) break;
            h -= len;
            --s.index;
        }
        baseview_clear_extents(bv);
        if (baseview_get_extents(bv, &N, &L, &m, &M) != 0) return PELU_ERR_INVALID;
    }
    // A target beyond a limit is replaced by the place where the list would rest at that limit.
    if (!cyclic && (h > -m || h < -M)) {
        int32_t T = 0, i = U, e = U;
        baseview_find_snap_target(bv, h > -m ? -m : -M, 0, st.modes[kpelu_bv_snap], &T, &i, &e);
        h = T;
    }
    st.current_index = s.index;
    // During a gesture the new index is recorded but the offset is left to the finger.
    if (st.flags & (PELU_BV_POINTER_DOWN | PELU_BV_PAGING)) return 0;
    int32_t D = -(st.offset + h);
    bool immediate = (mode & 2u) != 0;
    if (immediate || !cyclic) {
        st.offset = -h;
    } else {
        int32_t nd = 0, no = 0;
        baseview_cyclic_scroll(st.offset, h, L, x, &nd, &no);
        D = nd;
        st.offset = no;
    }
    // The spring and the focus are cleared so that the next pass places the parts at the goal
    // without a correction from the old anchor. The item found at the list's start then becomes
    // the anchor, marked so that prv_walk does not hold its corrections to the limits.
    st.spring_displacement = st.spring_velocity = 0;
    baseview_set_focus_item(bv, U, 0, 0);
    baseview_layout(bv, time, 0x500, 3);
    find_pointed_item(bv, 0, 0, PELU_BV_ITEM_APP_FOCUS);
    uint32_t bits = 0x1AB;
    if (!immediate) {
        st.animation_start = time;
        // Makes the list start from where it was drawn: from offset -200 to a target of 500, D is
        // -300 and the displacement 300, so the new offset of -500 is drawn at -200. What the
        // earlier spring had left is added.
        st.spring_displacement = x - D;
        st.spring_velocity = v;
        st.flags |= PELU_BV_ANIMATING | PELU_BV_APP_ANIMATION;
        if (st.spring_displacement == 0 && st.spring_velocity == 0) {
            bits = 0x1A2;
        } else {
            bits = 0x162;
            // An animation that was already running has its tick timer set, so a second one would
            // double the ticks.
            if (!animating) set_event_timer(bv->view, bv->list, PELU_BASEVIEW_TICK_MS, 0);
        }
    }
    baseview_layout(bv, time, bits, mode);
    return 0;
}
