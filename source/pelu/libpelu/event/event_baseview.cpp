// The scrolling list: state, loading, the item list and its operations, and
// the handlers of the list's part types (see the header).
#include "source/pelu/libpelu/event/event_baseview.h"

#include <cstdio>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_baseview_internal.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Two markers for "no value": k_undef for the 64-bit event words and widget integers, U for 32-bit
// element offsets and indices. A value that crosses from one width to the other is tested against
// the first and replaced by the second.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t U = PELU_BV_UNDEF;
// Widget records keep their data-size at byte 104 and the data area from byte 112.
constexpr uint32_t k_data_size_field = 104;
constexpr uint32_t k_data_area = 112;
// Byte offsets of the geometry words in a widget record. Each is a 32-bit word;
// baseview_part_length shows how pixels and a percentage share it.
constexpr uint32_t k_x = 64, k_y = 68, k_width = 72, k_height = 76;
constexpr uint8_t k_display_none = 0xE0;
// Also the default when an element has no display attribute, so such an element counts as shown.
constexpr uint8_t k_display_shown = 2;
constexpr uint32_t k_ev_highlight = 22, k_ev_unhighlight = 23, k_ev_expand = 24, k_ev_collapse = 25;
constexpr uint32_t k_ev_enable = 26, k_ev_disable = 27;
constexpr uint32_t k_ev_animation_start = 42, k_ev_animation_iteration = 44;
// The mode handed to animations, scrolling and layout when a caller asks for a change without
// animation (quiet not 0, or animate 0); 0 is the animated form.
constexpr uint32_t k_quiet = 3;

// The order is a contract: phase 1 of the load fills type_handles in this order, and
// baseview_part_of returns the index, which is compared with the kpelu_bv_ part constants.
const char* const k_part_names[5] = {"baseview-background", "baseview-command", "baseview-header",
                                     "baseview-animated-header", "baseview-item"};

// Reports and returns in one step, so a caller can write "return prv_bad(...)". The line is the
// caller's own __LINE__, not a line in here.
int32_t prv_bad(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

// The size the record claims for its data, read as a signed 16-bit number. A record too short to
// reach the data area gives 0 instead of a read past its end.
int32_t prv_data_size(PELUview* view, int32_t element) {
    const uint8_t* r = pelu_elem(view, element);
    if (r == nullptr || pelu_elem_own(view, element) < k_data_area) return 0;
    return static_cast<int16_t>(pelu_rd16(r + k_data_size_field));
}

// Null unless the record really holds `size` bytes of data. It checks room only, not the claimed
// size; where the exact size matters, callers compare prv_data_size as well.
uint8_t* prv_data(PELUview* view, int32_t element, uint32_t size) {
    uint8_t* r = pelu_elem(view, element);
    if (r == nullptr || pelu_elem_own(view, element) < k_data_area + size) return nullptr;
    return r + k_data_area;
}

// The format must take exactly two %d, first the wanted size and then the found one. Text beyond
// 95 characters is cut off.
void prv_report_size(PELUview* view, const char* format, int32_t want, int32_t have) {
    char message[96];
    std::snprintf(message, sizeof message, format, static_cast<int>(want), static_cast<int>(have));
    glueReportDocumentError(view->data != nullptr ? view->data->name : nullptr, 0, PELU_ERR_INVALID, message, "",
                            nullptr);
}

// An element without a valid parent passes its events to the application, so the chain of posts
// from item to list to parent always has a target.
int32_t prv_parent(PELUview* view, int32_t element) {
    int32_t p = pelu_elem_parent(view, element);
    return pelu_elem_valid(view, p) ? p : PELU_REF_APPLICATION;
}

// A prefix test: "scroll-indicator" has 16 characters, so longer type names that begin with it
// match too. Elements without a type are ruled out before their type name is asked for.
bool prv_is_indicator(PELUview* view, int32_t e) {
    if (pelu_elem_type(view, e) == 0) return false;
    const char* type = get_svgelem_type(view, e);
    return type != nullptr && std::strncmp(type, "scroll-indicator", 16) == 0;
}

// Missing item data reads as "no next", which ends a walk instead of failing it. The listed items
// and the parked ones use the same link, so this serves both lists.
uint32_t prv_next_of(PELUview* view, int32_t item) {
    PELUbaseviewItemData d{};
    const uint8_t* p = prv_data(view, item, sizeof d);
    if (p == nullptr) return PELU_BV_UNDEF_U;
    std::memcpy(&d, p, sizeof d);
    return d.next;
}

// Meaningful for listed items only: parked items are chained by `next` alone and keep `previous`
// undefined.
uint32_t prv_previous_of(PELUview* view, int32_t item) {
    PELUbaseviewItemData d{};
    const uint8_t* p = prv_data(view, item, sizeof d);
    if (p == nullptr) return PELU_BV_UNDEF_U;
    std::memcpy(&d, p, sizeof d);
    return d.previous;
}

// Reads the whole item data, changes the links and writes it back, so the state and the other
// fields survive. With a wrong data size nothing is written.
void prv_set_links(PELUview* view, int32_t item, uint32_t previous, uint32_t next) {
    PELUbaseviewItemData d{};
    if (!baseview_item_get(view, item, &d)) return;
    d.previous = previous;
    d.next = next;
    baseview_item_put(view, item, d);
}

// An item keeps this bit from the request to remove it until baseview_finish_removal. Meanwhile it
// is still linked, but the public index functions pass over it.
bool prv_removing(PELUview* view, int32_t item) {
    return (baseview_item_state(view, item) & PELU_BV_ITEM_REMOVING) != 0;
}

// Caches where the first and last elements lie, for baseview_insert_item to decide whether a new
// row falls inside the window. Linking and unlinking call it before the next layout, so the values
// are those of the last layout. An empty list gives zeros; a list without a window is left alone.
void prv_window_ends(tBaseview* bv) {
    PELUbaseviewWindow* w = bv->st.window;
    if (w == nullptr) return;
    int32_t V = baseview_view_length(*bv);
    auto first = static_cast<int32_t>(bv->st.first_item);
    auto last = static_cast<int32_t>(bv->st.last_item);
    w->first_position = first == U ? 0 : baseview_part_position(*bv, first);
    w->first_length = first == U ? 0 : baseview_part_length(*bv, first, V);
    w->last_position = last == U ? 0 : baseview_part_position(*bv, last);
    w->last_length = last == U ? 0 : baseview_part_length(*bv, last, V);
}

void prv_animate(tBaseview* bv, int32_t element, int64_t time, uint32_t code, uint32_t mode) {
    trigger_event_animations(bv->view, static_cast<uint32_t>(element), time, code, mode);
}

// The raw list position of the index-th item that is not being removed.
int32_t prv_raw_index(tBaseview* bv, int32_t index) {
    // Example: items A, B (being removed), C. Index 1 means C among the live items, and its raw
    // position is 2. An index equal to the live count gives the full length of the list, which
    // baseview_link_item takes as "append".
    int32_t raw = 0, live = 0;
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        if (!prv_removing(bv->view, e)) {
            if (live == index) return raw;
            ++live;
        }
        ++raw;
    }
    return raw;
}

// Counted by a walk because item_count still includes items whose removal has not finished.
int32_t prv_live_count(tBaseview* bv) {
    int32_t n = 0;
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        n += prv_removing(bv->view, e) ? 0 : 1;
    }
    return n;
}

// A negative index or one past the last live item gives U.
int32_t prv_live_at(tBaseview* bv, int32_t index) {
    if (index < 0) return U;
    int32_t live = 0;
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        if (prv_removing(bv->view, e)) continue;
        if (live++ == index) return e;
    }
    return U;
}

bool prv_hidden(tBaseview* bv, int32_t item) {
    for (auto e = static_cast<int32_t>(bv->st.first_hidden); e != U;
         e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        if (e == item) return true;
    }
    return false;
}

// Clears the item's bit and the list's reference together, as the two must agree. No unselect
// event is posted from here.
void prv_clear_selection(tBaseview* bv, int32_t item) {
    if (static_cast<int32_t>(bv->st.selected_item) != item) return;
    baseview_item_set_state(bv->view, item, baseview_item_state(bv->view, item) & ~PELU_BV_ITEM_SELECTED);
    bv->st.selected_item = PELU_BV_UNDEF_U;
}

// Where the focus goes when an item appears or goes: the item itself when it
// lies wholly in the view, else the highlighted item.
void prv_focus_on(tBaseview* bv, int32_t item, bool only_when_none) {
    int32_t V = baseview_view_length(*bv);
    // The caller must have laid the list out first, or the position is that of the previous
    // layout.
    auto pos = static_cast<int16_t>(baseview_part_position(*bv, item));
    int32_t len = baseview_part_length(*bv, item, V);
    if (pos >= 0 && pos < V && len < V) {
        int64_t fraction = 0;
        if (bv->st.modes[kpelu_bv_snap] == 1 && V - len > 0) {
            // The focus point as a share of the free space, in 1/65536. With a view of 400 and an
            // item of 100, position 150 gives 150 * 65536 / 300 = 32768, the middle. An item at
            // 350 begins in the view but ends beyond it: it gives 76458, which the limit below
            // cuts to 65536.
            fraction = static_cast<int64_t>(pos) * 65536 / (V - len);
            if (fraction > 65536) fraction = 65536;
        }
        baseview_set_focus_item(bv, item, static_cast<int32_t>(fraction), 0);
    } else if (!only_when_none || bv->st.focus_item == PELU_BV_UNDEF_U) {
        if (bv->st.highlighted_item != PELU_BV_UNDEF_U) {
            baseview_set_focus_item(bv, static_cast<int32_t>(bv->st.highlighted_item), 0, 0);
        }
    }
}

// The time an item's "collapse" animation takes, 0 when it has none.
int64_t prv_collapse_time(PELUview* view, int32_t item) {
    // Looks through all descendants of the item, not just its children. The first element with the
    // id "collapse" decides, and if it is not an animation the answer is 0.
    int32_t end = item + static_cast<int32_t>(pelu_elem_subtree(view, item));
    for (int32_t e = pelu_elem_next(view, item); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (std::strcmp(pelu_elem_id_text(view, e), "collapse") != 0) continue;
        if ((pelu_elem_kind_word(view, e) & PELU_KIND_ANIMATION) == 0) return 0;
        int64_t total = 0;
        const uint8_t* begin = pelu_elem_attr_pointer(view, e, kpelu_attr_begin);
        if (begin != nullptr) {
            // The offset is the second 32-bit word of the begin attribute. Offset and duration are
            // added, and an undefined one counts as 0: offset 100 and duration 300 give 400.
            // Repeats are not counted.
            uint32_t offset = pelu_rd32(begin + 4);
            if (offset != PELU_BV_UNDEF_U) total += static_cast<int32_t>(offset);
        }
        uint32_t dur = pelu_elem_attr(view, e, kpelu_attr_dur, PELU_BV_UNDEF_U);
        if (dur != PELU_BV_UNDEF_U) total += static_cast<int32_t>(dur);
        return total;
    }
    return 0;
}

// Runs when baseview_open finds the flags word still undefined. After the zero fill, every element
// reference must get the undefined marker, because the walks stop at that marker and not at 0.
void prv_init_state(PELUview* view, int32_t list, PELUbaseviewState* st) {
    std::memset(st, 0, sizeof *st);
    // PELU_BV_INITIAL_VALUE makes phase 2 of the load scroll to the list's value attribute once;
    // phase 2 clears it again.
    st->flags = PELU_BV_CONTINUED_PRESS | PELU_BV_INITIAL_VALUE;
    st->reserved0 = PELU_BV_UNDEF_U;
    st->focus_item = PELU_BV_UNDEF_U;
    st->current_index = U;
    st->selected_item = PELU_BV_UNDEF_U;
    st->highlighted_item = PELU_BV_UNDEF_U;
    st->active_command = PELU_BV_UNDEF_U;
    st->section_count = U;
    st->content_length = U;
    st->minimum_offset = PELU_BASEVIEW_EXTENT_UNDEFINED;
    st->maximum_offset = PELU_BASEVIEW_EXTENT_UNDEFINED;
    st->first_item = st->last_item = st->first_hidden = PELU_BV_UNDEF_U;
    st->background = st->start_command = st->end_command = PELU_BV_UNDEF_U;
    st->focus_fraction = 0;
    st->focus_position = U;
    st->range_min_index = U;
    for (uint8_t& m : st->modes) m = 1;
    // Without a value attribute the first load would scroll to an undefined index, so the list
    // starts at index 0.
    if (pelu_widget_int(view, list, kpelu_attr_value) == k_undef) pelu_set_widget_int(view, list, kpelu_attr_value, 0);
}

// A direct `var` child's integer value by id.
int64_t prv_var(PELUview* view, int32_t list, const char* id) {
    // Starts behind the list's own record and then skips whole subtrees, so a `var` inside an item
    // is not mistaken for one of the list's. k_undef means there is no such child, and the callers
    // then keep their default.
    int32_t end = list + static_cast<int32_t>(pelu_elem_subtree(view, list));
    for (int32_t e = list + static_cast<int32_t>(pelu_elem_own(view, list)); pelu_elem_valid(view, e) && e < end;
         e = pelu_elem_skip(view, e)) {
        const char* kind = get_svgml_kind_name(pelu_elem_kind_word(view, e));
        if (kind == nullptr || std::strcmp(kind, "var") != 0) continue;
        if (std::strcmp(pelu_elem_id_text(view, e), id) == 0) return pelu_widget_int(view, e, kpelu_attr_value);
        if (pelu_elem_skip(view, e) == PELU_REF_UNDEFINED) break;
    }
    return k_undef;
}

// Phase 1 reads the mode and rebuilds both item lists from the document tree, forgetting earlier
// links. It computes no positions; phase 2 does the layout.
int32_t prv_load_phase_1(tBaseview* bv, PELUview* view, int32_t list) {
    PELUbaseviewState& st = bv->st;
    // Stays set until phase 2. While it is set, baseview_event does not lay the list out on size
    // and animation events, since the item list is only half built.
    st.flags |= PELU_BV_REBUILDING;
    st.reserved1 = PELU_BV_UNDEF_U;
    PELUbaseviewModes m{};
    if (baseview_read_mode(pelu_widget_int(view, list, kpelu_attr_mode), &m) != 0) {
        glueReportError(PELU_ERR_INVALID, "baseview_load_phase_1_event", __LINE__);
        glueReportError(PELU_ERR_INVALID, "baseview_event", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (m.highlight_set) {
        glueReportDocumentError(nullptr, 0, 0,
                                "baseview: highlight mode (digit 7 from the right) is deprecated, consider "
                                "setting to '0' in 'mode' attribute",
                                nullptr, view->data != nullptr ? view->data->name : nullptr);
    }
    // The same byte order is read back in baseview_modes_from_state and indexed by the kpelu_bv_
    // mode constants, so a change here must be made in those places too.
    uint8_t digits[8] = {m.wrap, m.axis, m.section, m.snap, m.end_limit, m.alignment, m.step, m.overscroll};
    std::memcpy(st.modes, digits, sizeof digits);
    st.wheel_enabled = baseview_wheel_input(m) ? 1 : 0;
    bv->modes = m;
    st.flags &= ~PELU_BV_HAS_INDICATORS;
    int64_t range = prv_var(view, list, "scroll-indicator-range-min");
    st.range_min_index = range == k_undef ? U : static_cast<int32_t>(range);
    // Must come before the walk below, which recognises parts by these handles. Only 16 bits are
    // kept because element types are compared as 16-bit numbers.
    for (uint32_t i = 0; i < 5; ++i) {
        st.type_handles[i] = search_type_callback(view, k_part_names[i], nullptr, nullptr, nullptr, nullptr) & 0xFFFFu;
    }
    baseview_clear_extents(bv);
    st.first_item = st.last_item = st.first_hidden = PELU_BV_UNDEF_U;
    st.item_count = st.hidden_count = 0;
    st.background = st.start_command = st.end_command = PELU_BV_UNDEF_U;
    bool vertical = baseview_vertical(m);
    int32_t cursor = U, type = 0;
    // PELU_BV_NEXT_TREE holds the walk to the document. Without it, the walk would switch to the
    // links as soon as the first item raised item_count, and follow a list that is still being
    // built. PELU_BV_NEXT_HIDDEN brings in the hidden items, which have to be parked.
    for (int32_t e = get_next_baseview_element(bv, &cursor, &type, PELU_BV_NEXT_TREE | PELU_BV_NEXT_HIDDEN); e != U;
         e = get_next_baseview_element(bv, &cursor, &type, PELU_BV_NEXT_TREE | PELU_BV_NEXT_HIDDEN)) {
        int32_t part = baseview_part_of(*bv, e);
        // In a tree walk the only elements returned without a part index are the scroll
        // indicators, so nothing more needs to be tested.
        if (part < 0) {
            st.flags |= PELU_BV_HAS_INDICATORS;
            continue;
        }
        if (part == kpelu_bv_background) {
            st.background = static_cast<uint32_t>(e);
            continue;
        }
        if (part == kpelu_bv_command) {
            // Mode 2 marks the end command and any other mode the start command. When several have
            // the same role, the last one in the document is used.
            if (pelu_widget_int(view, e, kpelu_attr_mode) == 2) {
                st.end_command = static_cast<uint32_t>(e);
            } else {
                st.start_command = static_cast<uint32_t>(e);
            }
            continue;
        }
        PELUbaseviewItemData d{};
        // One item with the wrong data size stops the load: it has no room for links, so it cannot
        // be chained.
        if (!baseview_item_get(view, e, &d)) {
            glueReportError(PELU_ERR_INVALID, "get_element_cb", __LINE__);
            glueReportError(PELU_ERR_INVALID, "baseview_event", __LINE__);
            return PELU_ERR_INVALID;
        }
        if (part != kpelu_bv_animated_header) {
            // An undefined state becomes 0 before bits are set in it. Exactly one fit bit is left,
            // for the scrolling direction: a vertical list fits item heights, a horizontal one
            // widths. baseview_item_event acts on the bit when the size changes. Animated headers
            // keep their state.
            uint32_t s = d.state == U ? 0u : static_cast<uint32_t>(d.state);
            s &= ~(PELU_BV_ITEM_FIT_WIDTH | PELU_BV_ITEM_FIT_HEIGHT);
            s |= vertical ? PELU_BV_ITEM_FIT_HEIGHT : PELU_BV_ITEM_FIT_WIDTH;
            d.state = static_cast<int32_t>(s);
        }
        baseview_item_put(view, e, d);
        if (!baseview_shown(view, e)) {
            // Parking pushes to the front, so the parked items end up in reverse document order.
            // They count in hidden_count and not in item_count.
            baseview_park_item(bv, e);
        } else {
            // Appends by hand rather than through baseview_link_item, which would also mark the
            // item as new and refresh the window.
            prv_set_links(view, e, st.last_item, PELU_BV_UNDEF_U);
            if (st.last_item != PELU_BV_UNDEF_U) {
                PELUbaseviewItemData l{};
                baseview_item_get(view, static_cast<int32_t>(st.last_item), &l);
                l.next = static_cast<uint32_t>(e);
                baseview_item_put(view, static_cast<int32_t>(st.last_item), l);
            } else {
                st.first_item = static_cast<uint32_t>(e);
            }
            st.last_item = static_cast<uint32_t>(e);
            ++st.item_count;
        }
    }
    return 0;
}

// Phase 2 settles the item states, scrolls to the first value and lays the list out. It relies on
// the links, handles and modes that phase 1 stored.
void prv_load_phase_2(tBaseview* bv, PELUview* view, int32_t list, int64_t time) {
    PELUbaseviewState& st = bv->st;
    st.flags &= ~PELU_BV_REBUILDING;
    int64_t distance = prv_var(view, list, "distance");
    // `distance` is cut to 16 bits and `damping` to 8; without the `var` child the stored value
    // stays.
    if (distance != k_undef) st.distance = static_cast<uint16_t>(distance);
    int64_t damping = prv_var(view, list, "damping");
    if (damping != k_undef) st.damping = static_cast<uint8_t>(damping & 0xFF);
    // At most one item may be selected, one highlighted and one in focus. The first in list order
    // wins. If items 2 and 5 both claim the selection, 2 keeps it, and 5 loses its bit and is sent
    // an unselect event so that it can change its looks.
    bool have_selected = false, have_highlighted = false, have_focus = false;
    for (auto e = static_cast<int32_t>(st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(view, e))) {
        int32_t part = baseview_part_of(*bv, e);
        // Animated headers hold no selection, highlight or focus here, so their state is not
        // touched.
        if (part != kpelu_bv_header && part != kpelu_bv_item) continue;
        uint32_t s = baseview_item_state(view, e);
        if (s & PELU_BV_ITEM_SELECTED) {
            if (!have_selected) {
                have_selected = true;
                st.selected_item = static_cast<uint32_t>(e);
            } else {
                s &= ~PELU_BV_ITEM_SELECTED;
                post_event_handler(view, list, e, time, kpelu_ev_unselect, 0, 3, 0);
            }
        }
        if (s & PELU_BV_ITEM_HIGHLIGHTED) {
            if (!have_highlighted) {
                have_highlighted = true;
                st.highlighted_item = static_cast<uint32_t>(e);
            } else {
                s &= ~PELU_BV_ITEM_HIGHLIGHTED;
                post_event_handler(view, list, e, time, k_ev_unhighlight, 0, 3, 0);
            }
        }
        if (s & PELU_BV_ITEM_FOCUS) {
            if (!have_focus) {
                have_focus = true;
                st.focus_item = static_cast<uint32_t>(e);
                st.focus_fraction = 0;
                st.focus_position = baseview_part_position(*bv, e);
            } else {
                // A surplus focus is dropped without an event, unlike a selection or highlight.
                s &= ~(PELU_BV_ITEM_FOCUS | PELU_BV_ITEM_APP_FOCUS);
            }
        }
        baseview_item_set_state(view, e, s);
        uint8_t display = static_cast<uint8_t>(pelu_elem_attr(view, e, kpelu_attr_display, 2));
        if (display == PELU_DISPLAY_FLEXIBLE || display == PELU_DISPLAY_FLEXIBLE_WIDTH ||
            display == PELU_DISPLAY_FLEXIBLE_HEIGHT) {
            set_flexible_element_size(view, static_cast<PELUelementOffset>(e), pelu_elem(view, e), display);
        }
    }
    // The flag is cleared before the scroll, so a later load does not jump back to the value
    // attribute.
    if (st.flags & PELU_BV_INITIAL_VALUE) {
        st.flags &= ~PELU_BV_INITIAL_VALUE;
        int64_t value = pelu_widget_int(view, list, kpelu_attr_value);
        baseview_scroll_to_index(bv, time, value == k_undef ? U : static_cast<int32_t>(value), k_quiet);
    }
    if (st.flags & PELU_BV_ANIMATING) baseview_animation_tick(bv, time);
    // The extents go last, after the sizes and the scroll position are settled, so that the layout
    // does not use values from before.
    baseview_clear_extents(bv);
    baseview_layout(bv, time, 0x12E, k_quiet);
}

// A getvalue event carries the address of the result in w3. Both undefined and 0 mean there is
// nowhere to write.
bool prv_writes_value(int64_t w3) { return w3 != k_undef && w3 != 0; }

}  // namespace

// ---- state and part access ----

int32_t baseview_open(PELUview* view, int32_t list, tBaseview* bv, bool check_type) {
    // With check_type, used by the public operations, a wrong element is refused without a report;
    // the event handler passes false, and there a wrong element is reported.
    if (view == nullptr || !pelu_is_widget_element(view, list)) {
        if (check_type) return PELU_ERR_INVALID;
        return prv_bad("get_baseview_info", __LINE__);
    }
    if (check_type) {
        const char* type = pelu_elem_type(view, list) != 0 ? get_svgelem_type(view, list) : nullptr;
        if (type == nullptr || std::strcmp(type, "baseview") != 0) return PELU_ERR_INVALID;
    }
    int32_t have = prv_data_size(view, list);
    const uint8_t* p = prv_data(view, list, PELU_BV_DATA_SIZE);
    // The size must match exactly, because the data is copied to and from the state struct as a
    // block.
    if (have != static_cast<int32_t>(PELU_BV_DATA_SIZE) || p == nullptr) {
        prv_report_size(view, "baseview: expected data size %d, have %d", PELU_BV_DATA_SIZE, have);
        return prv_bad("get_baseview_info", __LINE__);
    }
    bv->view = view;
    bv->list = list;
    // bv->st is a copy of the record's data. Changes take effect for others only after
    // baseview_store, so each operation that changes the state has to end with it.
    std::memcpy(&bv->st, p, sizeof bv->st);
    if (bv->st.flags == PELU_BV_UNDEF_U) {
        prv_init_state(view, list, &bv->st);
        // Stored at once, so that the next open finds a defined flags word and does not initialise
        // again.
        baseview_store(bv);
    }
    baseview_modes_from_state(bv);
    return 0;
}

// Writes the whole state over the record. If two copies of one list are open at the same time, the
// last store wins and the other's changes are lost.
void baseview_store(tBaseview* bv) {
    uint8_t* p = prv_data(bv->view, bv->list, PELU_BV_DATA_SIZE);
    if (p != nullptr) std::memcpy(p, &bv->st, sizeof bv->st);
}

// Takes up what nested calls have stored in the record meanwhile. Changes in the copy that were
// not stored are dropped.
void baseview_reload(tBaseview* bv) {
    const uint8_t* p = prv_data(bv->view, bv->list, PELU_BV_DATA_SIZE);
    if (p != nullptr) std::memcpy(&bv->st, p, sizeof bv->st);
    baseview_modes_from_state(bv);
}

void baseview_modes_from_state(tBaseview* bv) {
    const uint8_t* d = bv->st.modes;
    // The ninth member has no byte in the stored state, so it is false here; only the mode read in
    // phase 1 can set it.
    bv->modes = PELUbaseviewModes{d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], false};
}

// On false, `data` is left as it was. A wrong size is reported here, while the link readers above
// pass over it silently.
bool baseview_item_get(PELUview* view, int32_t item, PELUbaseviewItemData* data) {
    if (!pelu_is_widget_element(view, item)) return false;
    int32_t have = prv_data_size(view, item);
    const uint8_t* p = prv_data(view, item, PELU_BV_ITEM_DATA_SIZE);
    if (have != static_cast<int32_t>(PELU_BV_ITEM_DATA_SIZE) || p == nullptr) {
        prv_report_size(view, "baseview: expected item/header data size %d, have %d", PELU_BV_ITEM_DATA_SIZE, have);
        return false;
    }
    std::memcpy(data, p, sizeof *data);
    return true;
}

void baseview_item_put(PELUview* view, int32_t item, const PELUbaseviewItemData& data) {
    uint8_t* p = prv_data(view, item, PELU_BV_ITEM_DATA_SIZE);
    if (p != nullptr) std::memcpy(p, &data, sizeof data);
}

uint32_t baseview_item_state(PELUview* view, int32_t item) {
    const uint8_t* p = prv_data(view, item, PELU_BV_ITEM_DATA_SIZE);
    if (p == nullptr) return 0;
    // Byte 8 must stay the place of `state` in PELUbaseviewItemData; the setter below writes the
    // same word. An undefined word reads as no bits set, so callers can test bits directly.
    uint32_t s = pelu_rd32(p + 8);
    return s == PELU_BV_UNDEF_U ? 0u : s;
}

void baseview_item_set_state(PELUview* view, int32_t item, uint32_t state) {
    uint8_t* p = prv_data(view, item, PELU_BV_ITEM_DATA_SIZE);
    if (p != nullptr) pelu_wr32(p + 8, state);
}

// Gives -1 for an element without a type or of a foreign type. Before the first load the handles
// are all 0, and a 0 handle matches nothing, so every element is foreign until phase 1 has run.
int32_t baseview_part_of(const tBaseview& bv, int32_t element) {
    uint16_t type = pelu_elem_type(bv.view, element);
    if (type == 0) return -1;
    for (int32_t i = 0; i < 5; ++i) {
        if (bv.st.type_handles[i] != 0 && type == static_cast<uint16_t>(bv.st.type_handles[i])) return i;
    }
    return -1;
}

// Any display value other than "none" counts as shown, the flexible ones included.
bool baseview_shown(PELUview* view, int32_t element) {
    return pelu_elem_attr(view, element, kpelu_attr_display, k_display_shown) != k_display_none;
}

// An element without a display attribute has no byte to change and stays as it is. Showing writes
// the plain value 2, whatever value stood there before the item was hidden.
void baseview_set_shown(PELUview* view, int32_t element, bool shown) {
    uint8_t* p = pelu_elem_attr_pointer(view, element, kpelu_attr_display);
    if (p == nullptr) return;
    *p = shown ? k_display_shown : k_display_none;
    invalidate_svgml_rendering_surface(view, static_cast<PELUelementOffset>(element));
}

bool baseview_vertical_list(const tBaseview& bv) { return baseview_vertical(bv.modes); }

// The length along the scrolling direction. The low 16 bits are signed pixels, the next 12 a
// signed percentage of the view. Example: 0x0032000A is 50 percent plus 10 pixels, so 210 in a
// view of 400; 0x0064FFF6 is 100 percent less 10, so 390. An undefined length, or one with either
// of the two top bits set, counts as 0.
int32_t baseview_part_length(const tBaseview& bv, int32_t element, int32_t view_length) {
    const uint8_t* r = pelu_elem(bv.view, element);
    if (r == nullptr || !pelu_is_widget_element(bv.view, element)) return 0;
    uint32_t l = pelu_rd32(r + (baseview_vertical_list(bv) ? k_height : k_width));
    if (l == PELU_BV_UNDEF_U || (l & 0xC0000000u) != 0) return 0;
    int32_t px = static_cast<int16_t>(l & 0xFFFFu);
    // The left shift drops the top four bits, and the arithmetic right shift then brings the
    // percentage down with its sign.
    int32_t pct = static_cast<int32_t>(l << 4) >> 20;
    return static_cast<int32_t>(static_cast<int64_t>(view_length) * pct / 100) + px;
}

int32_t baseview_part_position(const tBaseview& bv, int32_t element) {
    const uint8_t* r = pelu_elem(bv.view, element);
    if (r == nullptr || !pelu_is_widget_element(bv.view, element)) return 0;
    uint32_t l = pelu_rd32(r + (baseview_vertical_list(bv) ? k_y : k_x));
    if (l == PELU_BV_UNDEF_U) return 0;
    // Only the pixel half is used; a percentage in the position word is ignored. The cast keeps
    // items above or left of the view negative.
    return static_cast<int16_t>(l & 0xFFFFu);
}

void baseview_write_position(const tBaseview& bv, int32_t element, int64_t position) {
    uint8_t* r = pelu_elem(bv.view, element);
    if (r == nullptr || !pelu_is_widget_element(bv.view, element)) return;
    // Layout works in 64 bits but the record holds 16, so the position is limited first. The upper
    // half is written as 0: -5 is stored as 0x0000FFFB and read back as -5.
    auto v = static_cast<uint16_t>(static_cast<int16_t>(baseview_limit_position16(position)));
    pelu_wr32(r + (baseview_vertical_list(bv) ? k_y : k_x), v);
}

int32_t baseview_view_length(const tBaseview& bv) {
    int32_t w = 0, h = 0;
    // Without a container size the view counts as length 0, and percentage lengths then come out
    // as 0.
    if (get_container_size(bv.view, static_cast<PELUelementOffset>(bv.list), &w, &h) != 0) return 0;
    return baseview_vertical_list(bv) ? h : w;
}

int32_t baseview_item_layout_mode(const tBaseview& bv, int32_t element) {
    if (baseview_part_of(bv, element) != kpelu_bv_item) return 1;
    int64_t mode = pelu_widget_int(bv.view, element, kpelu_attr_mode);
    if (mode == k_undef) return 1;
    // Only the last decimal digit counts and the sign is ignored: 123 gives 3, -14 gives 4. The
    // digits 0 and 1 mean layout 1; 5 to 9 are reported and also give 1.
    int64_t digit = (mode < 0 ? -mode : mode) % 10;
    if (digit <= 1) return 1;
    if (digit <= 4) return static_cast<int32_t>(digit);
    glueReportError(1, "get_item_layout_mode", __LINE__);
    return 1;
}

// Marks the cached measures as unknown. Needed before a layout whenever items were added, removed
// or resized.
void baseview_clear_extents(tBaseview* bv) {
    bv->st.section_count = U;
    bv->st.content_length = U;
    bv->st.minimum_offset = PELU_BASEVIEW_EXTENT_UNDEFINED;
    bv->st.maximum_offset = PELU_BASEVIEW_EXTENT_UNDEFINED;
}

// ---- walks and the item list ----

int32_t get_next_baseview_element(tBaseview* bv, int32_t* cursor, int32_t* type, uint32_t flags) {
    // One step of a walk: start with *cursor at U and call again until U comes back, which also
    // resets the cursor. It walks the document in tree mode and the item links otherwise.
    PELUview* view = bv->view;
    if (type != nullptr) *type = 0;
    // With no listed items the links lead nowhere, so the document is searched even when the
    // caller did not ask for it.
    if ((flags & PELU_BV_NEXT_TREE) || bv->st.item_count == 0) {
        int32_t end = bv->list + static_cast<int32_t>(pelu_elem_subtree(view, bv->list));
        // Going on from a found part skips its whole subtree, so parts nested inside an item are
        // not taken for the list's own.
        int32_t e = *cursor == U ? pelu_elem_next(view, bv->list) : pelu_elem_skip(view, *cursor);
        while (pelu_elem_valid(view, e) && e < end && e > bv->list) {
            // Skipping instead of stepping leaves out everything below a hidden element as well.
            if (pelu_elem_skipped_kind(view, e) || (!(flags & PELU_BV_NEXT_HIDDEN) && !baseview_shown(view, e))) {
                e = pelu_elem_skip(view, e);
                continue;
            }
            if (pelu_is_widget_element(view, e)) {
                int32_t part = baseview_part_of(*bv, e);
                if (part >= 0 || ((flags & PELU_BV_NEXT_TREE) && prv_is_indicator(view, e))) {
                    *cursor = e;
                    if (type != nullptr) *type = part >= 0 ? static_cast<int32_t>(bv->st.type_handles[part]) : 0;
                    return e;
                }
            }
            // An element that is not a part is entered, so parts wrapped in groups are found too.
            e = pelu_elem_next(view, e);
        }
        *cursor = U;
        return U;
    }
    int32_t e =
        *cursor == U ? static_cast<int32_t>(bv->st.first_item) : static_cast<int32_t>(prv_next_of(view, *cursor));
    bool wrapped = false;
    // The bound allows two full rounds. It ends the walk even if the links form a ring, and covers
    // a wrapping walk in which every item is hidden.
    for (int32_t guard = 0; guard <= 2 * bv->st.item_count + 2; ++guard) {
        if (e == U) {
            // Wraps once only; the second end of the list stops the search. With a single shown
            // item, a wrapping walk returns that same item again.
            if (!(flags & PELU_BV_NEXT_WRAP) || wrapped) break;
            wrapped = true;
            e = static_cast<int32_t>(bv->st.first_item);
            continue;
        }
        // A listed item can have been hidden since the last baseview_resync_hidden, so the display
        // is checked here as well.
        if (baseview_shown(view, e)) {
            *cursor = e;
            int32_t part = baseview_part_of(*bv, e);
            if (type != nullptr && part >= 0) *type = static_cast<int32_t>(bv->st.type_handles[part]);
            return e;
        }
        e = static_cast<int32_t>(prv_next_of(view, e));
    }
    *cursor = U;
    return U;
}

bool baseview_is_listed(tBaseview* bv, int32_t item) {
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        if (e == item) return true;
    }
    return false;
}

// Takes an item out of the chain and leaves it in neither list: the caller must park it or link it
// again. The item must be linked, because one with undefined links on both sides would reset
// first_item and last_item.
void baseview_unlink_item(tBaseview* bv, int32_t item) {
    PELUview* view = bv->view;
    PELUbaseviewItemData d{};
    if (!baseview_item_get(view, item, &d)) return;
    if (d.previous != PELU_BV_UNDEF_U) {
        // Each neighbour keeps its outer link and gets only the inner one changed.
        prv_set_links(view, static_cast<int32_t>(d.previous), prv_previous_of(view, static_cast<int32_t>(d.previous)),
                      d.next);
    } else {
        bv->st.first_item = d.next;
    }
    if (d.next != PELU_BV_UNDEF_U) {
        prv_set_links(view, static_cast<int32_t>(d.next), d.previous, prv_next_of(view, static_cast<int32_t>(d.next)));
    } else {
        bv->st.last_item = d.previous;
    }
    prv_window_ends(bv);
    // The focus must not point to an element that is no longer in the list.
    if (static_cast<int32_t>(bv->st.focus_item) == item) baseview_set_focus_item(bv, U, 0, 0);
    d.previous = d.next = PELU_BV_UNDEF_U;
    baseview_item_put(view, item, d);
    if (bv->st.item_count > 0) --bv->st.item_count;
}

// Expects an item that is already unlinked, because its links are overwritten here. Without that,
// its old neighbours would lead into the parked chain.
void baseview_park_item(tBaseview* bv, int32_t item) {
    baseview_set_shown(bv->view, item, false);
    prv_set_links(bv->view, item, PELU_BV_UNDEF_U, bv->st.first_hidden);
    bv->st.first_hidden = static_cast<uint32_t>(item);
    ++bv->st.hidden_count;
}

// Takes the item out of the parked chain and shows it, but does not link it; the callers do that
// next. An item that is not parked is left alone.
void baseview_unpark_item(tBaseview* bv, int32_t item) {
    uint32_t previous = PELU_BV_UNDEF_U;
    for (auto e = static_cast<int32_t>(bv->st.first_hidden); e != U;
         e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        if (e == item) {
            uint32_t next = prv_next_of(bv->view, e);
            if (previous == PELU_BV_UNDEF_U) {
                bv->st.first_hidden = next;
            } else {
                prv_set_links(bv->view, static_cast<int32_t>(previous), PELU_BV_UNDEF_U, next);
            }
            prv_set_links(bv->view, e, PELU_BV_UNDEF_U, PELU_BV_UNDEF_U);
            if (bv->st.hidden_count > 0) --bv->st.hidden_count;
            baseview_set_shown(bv->view, item, true);
            return;
        }
        previous = static_cast<uint32_t>(e);
    }
}

// Inserts an item that is in neither list before the raw position `index`, which counts items
// under removal too. 0 or less means the front, item_count or more the end, and U the place by
// document order.
void baseview_link_item(tBaseview* bv, int32_t index, int32_t item) {
    PELUview* view = bv->view;
    int32_t before = U;
    if (index == U) {
        for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(view, e))) {
            // Element offsets grow in document order, so the first listed item with a larger
            // offset is the right neighbour: item 200 goes between 100 and 300.
            if (e > item) {
                before = e;
                break;
            }
        }
    } else if (index <= 0) {
        before = static_cast<int32_t>(bv->st.first_item);
    } else if (index < bv->st.item_count) {
        int32_t i = 0;
        for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(view, e))) {
            if (i++ == index) {
                before = e;
                break;
            }
        }
    }
    // Read before the links are changed below, since `before` then points back to the new item.
    uint32_t previous = before == U ? bv->st.last_item : prv_previous_of(view, before);
    prv_set_links(view, item, previous, before == U ? PELU_BV_UNDEF_U : static_cast<uint32_t>(before));
    if (previous != PELU_BV_UNDEF_U) {
        prv_set_links(view, static_cast<int32_t>(previous), prv_previous_of(view, static_cast<int32_t>(previous)),
                      static_cast<uint32_t>(item));
    } else {
        bv->st.first_item = static_cast<uint32_t>(item);
    }
    if (before != U) {
        prv_set_links(view, before, static_cast<uint32_t>(item), prv_next_of(view, before));
    } else {
        bv->st.last_item = static_cast<uint32_t>(item);
    }
    baseview_item_set_state(view, item, baseview_item_state(view, item) | PELU_BV_ITEM_NEW);
    ++bv->st.item_count;
    prv_window_ends(bv);
}

// Brings the two lists back in line after an animation or other code changed display values
// directly. Without it, hidden items would keep their place in the layout and shown ones would get
// none.
void baseview_resync_hidden(tBaseview* bv, int64_t time) {
    PELUview* view = bv->view;
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U;) {
        // Taken first, because unlinking and parking overwrite the item's next link.
        auto next = static_cast<int32_t>(prv_next_of(view, e));
        if (!baseview_shown(view, e)) {
            prv_animate(bv, e, time, k_ev_collapse, k_quiet);
            baseview_unlink_item(bv, e);
            baseview_park_item(bv, e);
        }
        e = next;
    }
    for (auto e = static_cast<int32_t>(bv->st.first_hidden); e != U;) {
        auto next = static_cast<int32_t>(prv_next_of(view, e));
        // Only the plain shown value brings a parked item back. It returns to its place in
        // document order, since its former index is not kept.
        if (pelu_elem_attr(view, e, kpelu_attr_display, k_display_shown) == k_display_shown) {
            baseview_unpark_item(bv, e);
            baseview_link_item(bv, U, e);
            prv_animate(bv, e, time, k_ev_expand, k_quiet);
        }
        e = next;
    }
}

// The second half of a removal, called directly or by the timer that baseview_remove_widget_item
// sets. The test makes a late timer harmless: an item that was inserted again in the meantime no
// longer has the removing bit.
void baseview_finish_removal(tBaseview* bv, int64_t time, int32_t item) {
    if (!baseview_is_listed(bv, item) || !prv_removing(bv->view, item)) return;
    prv_animate(bv, item, time, k_ev_collapse, k_quiet);
    baseview_unlink_item(bv, item);
    PELUbaseviewWindow* w = bv->st.window;
    // A virtual list has fewer elements than rows, so the freed element is used again for a
    // further row. With 10 elements and 50 rows, 9 remain after the unlinking, 9 < 50, and the
    // element goes to the end.
    if (w != nullptr && bv->st.item_count < w->row_count) {
        baseview_item_set_state(bv->view, item, baseview_item_state(bv->view, item) & ~PELU_BV_ITEM_REMOVING);
        baseview_link_item(bv, bv->st.item_count, item);
        baseview_clear_extents(bv);
        // Laid out first, so that the expand animation starts with the element at its new place.
        baseview_layout(bv, time, 0xA3, 0);
        prv_animate(bv, item, time, k_ev_expand, 0);
    } else {
        baseview_item_set_state(bv->view, item, baseview_item_state(bv->view, item) & ~PELU_BV_ITEM_REMOVING);
        baseview_park_item(bv, item);
        baseview_clear_extents(bv);
        baseview_layout(bv, time, 0xA3, 0);
    }
}

// Makes the list virtual: a fixed set of elements stands for any number of rows, and `start` is
// the row of the first element. The window lasts until the unload event frees it. Without memory
// the list stays as it was.
void baseview_set_row_count(tBaseview* bv, int64_t time, int32_t rows) {
    if (bv->st.window == nullptr) {
        auto* w = static_cast<PELUbaseviewWindow*>(glueAllocMemory(bv->view->glue, 0, sizeof(PELUbaseviewWindow)));
        if (w == nullptr) {
            glueReportError(PELU_ERR_NO_MEMORY, "baseview_set_row_count", __LINE__);
            return;
        }
        std::memset(w, 0, sizeof *w);
        bv->st.window = w;
    }
    baseview_scroll_to_index(bv, time, 0, k_quiet);
    if (rows < 0) rows = 0;
    bv->st.window->row_count = rows;
    bv->st.window->start = 0;
    bv->st.flags |= PELU_BV_REBUILDING;
    // Elements beyond the row count are parked, and parked ones come back while rows lack an
    // element. With 12 elements, 8 rows park 4; 20 rows later bring those 4 back, and 12 elements
    // serve 20 rows.
    while (bv->st.item_count > rows && bv->st.last_item != PELU_BV_UNDEF_U) {
        auto last = static_cast<int32_t>(bv->st.last_item);
        prv_animate(bv, last, time, k_ev_collapse, k_quiet);
        baseview_unlink_item(bv, last);
        baseview_park_item(bv, last);
    }
    while (bv->st.item_count < rows && bv->st.first_hidden != PELU_BV_UNDEF_U) {
        auto e = static_cast<int32_t>(bv->st.first_hidden);
        baseview_unpark_item(bv, e);
        baseview_link_item(bv, bv->st.item_count, e);
        prv_animate(bv, e, time, k_ev_expand, k_quiet);
    }
    for (auto e = static_cast<int32_t>(bv->st.first_item); e != U; e = static_cast<int32_t>(prv_next_of(bv->view, e))) {
        // Every element now stands for a row counted from 0 again, so all of them are marked as
        // new and not only those just linked.
        baseview_item_set_state(bv->view, e, baseview_item_state(bv->view, e) | PELU_BV_ITEM_NEW);
    }
    baseview_clear_extents(bv);
    baseview_layout(bv, time, 0xA3, k_quiet);
    bv->st.flags &= ~PELU_BV_REBUILDING;
}

// ---- handlers ----

// The list's own highlight animations: those whose target is the list itself.
// Its items' animations are theirs (a grid of tiles in an item holds dozens),
// so they are left alone when an item reports its highlight.
static void prv_start_own_highlight(PELUview* view, int32_t list, int64_t time, uint32_t mode) {
    const int32_t end = list + static_cast<int32_t>(pelu_elem_subtree(view, list));
    // Visits direct children only, by skipping subtrees, so no animation inside an item is
    // reached.
    for (int32_t child = list + static_cast<int32_t>(pelu_elem_own(view, list));
         child < end && child != PELU_REF_UNDEFINED; child = pelu_elem_skip(view, child)) {
        if ((pelu_elem_kind_word(view, child) & PELU_KIND_ANIMATION) != 0) {
            start_event_animation(view, child, time, k_ev_highlight, mode);
        }
    }
}

// Events that the list itself or something inside it sends are passed up to the parent. All others
// are addressed to the list: they are handled in the switch and then go to the default widget
// handler, as kpelu_ev_null when nothing more should happen there.
int32_t baseview_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                       int64_t w2, int64_t w3) {
    tBaseview bv{};
    if (baseview_open(view, target, &bv, false) != 0) return PELU_ERR_INVALID;
    // Comes before the source tests, because these events mostly arrive from the items, whose
    // animations and size changes can hide, show or resize them.
    if ((code >= k_ev_animation_start && code <= k_ev_animation_iteration) || code == kpelu_ev_setsize) {
        baseview_resync_hidden(&bv, time);
        if (!(bv.st.flags & PELU_BV_REBUILDING)) {
            baseview_clear_extents(&bv);
            baseview_layout(&bv, time, 0x12E, k_quiet);
        }
        // Stored before the event is passed on, so that a handler further up which opens the list
        // sees the new layout.
        baseview_store(&bv);
    }
    if (source == target) return post_event_handler(view, source, prv_parent(view, target), time, code, w1, w2, w3);
    if (pelu_elem_contains(view, target, source)) {
        if (code == k_ev_highlight) {
            // Only the two low bits of w2 are the animation mode; an undefined word means 0.
            prv_start_own_highlight(view, target, time, w2 == k_undef ? 0u : static_cast<uint32_t>(w2) & 3u);
        }
        return post_event_handler(view, source, prv_parent(view, target), time, code, w1, w2, w3);
    }
    switch (code) {
        case kpelu_ev_unload:
            bv.st.focus_item = bv.st.selected_item = bv.st.highlighted_item = bv.st.active_command = PELU_BV_UNDEF_U;
            if (bv.st.window != nullptr) {
                glueFreeMemory(view->glue, bv.st.window);
                bv.st.window = nullptr;
            }
            // Without this store the record would keep the address of the freed window.
            baseview_store(&bv);
            break;
        case kpelu_ev_load:
            // The load comes in two passes, told apart by w3: 1 builds the lists, 2 lays them out.
            if (w3 == 1) {
                int32_t status = prv_load_phase_1(&bv, view, target);
                // Stored before the status is looked at, so what a failed phase has set is kept as
                // well.
                baseview_store(&bv);
                if (status != 0) return status;
            } else if (w3 == 2) {
                prv_load_phase_2(&bv, view, target, time);
                baseview_store(&bv);
            }
            break;
        case kpelu_ev_mousemove:
        case kpelu_ev_mousedown:
        case kpelu_ev_mouseup:
        case kpelu_ev_mouseover:
        case kpelu_ev_mouseout:
        case kpelu_ev_click:
        case kpelu_ev_longtap:
        case kpelu_ev_wheelbegin:
        case kpelu_ev_wheelend:
        case kpelu_ev_wheel:
        case kpelu_ev_contextmenu: {
            int32_t status = baseview_pointer_event(&bv, time, code, w1, w2, w3);
            baseview_store(&bv);
            if (status != 0) return status;
            // The list has used the pointer event, so the default handler must not act on it
            // again.
            code = kpelu_ev_null;
            break;
        }
        case k_ev_enable:
            if (bv.st.flags & PELU_BV_FROZEN) {
                // While frozen, animation_start holds the time already elapsed instead of a start
                // time, and the same subtraction converts both ways. Start 1000, disabled at 1300:
                // 300 is stored. Enabled at 5000: 4700, so the animation goes on at 300. The
                // PELU_BV_FROZEN test keeps a repeated event from converting twice.
                bv.st.animation_start = time - bv.st.animation_start;
                bv.st.flags &= ~PELU_BV_FROZEN;
                if (bv.st.flags & (PELU_BV_POINTER_DOWN | PELU_BV_PAGING)) {
                    // A press or paging that was under way when the list froze is ended at the
                    // last known pointer position.
                    baseview_release(&bv, time, bv.st.pointer_current[0], bv.st.pointer_current[1]);
                }
                baseview_store(&bv);
            }
            break;
        case k_ev_disable:
            if (!(bv.st.flags & PELU_BV_FROZEN)) {
                bv.st.animation_start = time - bv.st.animation_start;
                bv.st.flags |= PELU_BV_FROZEN;
                baseview_store(&bv);
            }
            break;
        case kpelu_ev_timer:
            // A timer with a value finishes the removal of the item at that offset, as set by
            // baseview_remove_widget_item; one without a value is a step of the scroll animation.
            if (w3 != 0 && w3 != k_undef) {
                baseview_finish_removal(&bv, time, static_cast<int32_t>(w3));
            } else {
                baseview_animation_tick(&bv, time);
            }
            baseview_store(&bv);
            code = kpelu_ev_null;
            break;
        case kpelu_ev_setvalue:
            baseview_scroll_to_index(&bv, time, w3 == k_undef ? U : static_cast<int32_t>(w3),
                                     w2 == k_undef ? 0u : static_cast<uint32_t>(w2));
            baseview_store(&bv);
            code = kpelu_ev_null;
            break;
        case kpelu_ev_getvalue:
            if (prv_writes_value(w3)) *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) = bv.st.current_index;
            code = kpelu_ev_null;
            break;
        case kpelu_ev_setdata:
            if (w1 == 10) {
                baseview_set_row_count(&bv, time, w3 == k_undef ? 0 : static_cast<int32_t>(w3));
                baseview_store(&bv);
            }
            break;
        default: break;
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

int32_t baseview_item_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1,
                            int64_t w2, int64_t w3) {
    if (!pelu_is_widget_element(view, target)) return prv_bad("baseview_item_event", __LINE__);
    // A fitted item takes its size from its content before the event goes on, so the list lays it
    // out with the new size. The size reaches from the item's edge to the content's end: content
    // at 8 with width 200 gives 208. The write also clears the percentage half of the word.
    if (code == kpelu_ev_setsize && prv_data_size(view, target) == static_cast<int32_t>(PELU_BV_ITEM_DATA_SIZE)) {
        uint32_t s = baseview_item_state(view, target);
        if (s & (PELU_BV_ITEM_FIT_WIDTH | PELU_BV_ITEM_FIT_HEIGHT)) {
            int32_t x = U, y = U, w = U, h = U;
            get_content_position_and_size(view, static_cast<PELUelementOffset>(target), &x, &y, &w, &h, 0, nullptr, 0);
            uint8_t* r = pelu_elem(view, target);
            if (r != nullptr && (s & PELU_BV_ITEM_FIT_WIDTH) && x != U && w != U) {
                pelu_wr32(r + k_width, static_cast<uint16_t>(x + w));
            }
            if (r != nullptr && (s & PELU_BV_ITEM_FIT_HEIGHT) && y != U && h != U) {
                pelu_wr32(r + k_height, static_cast<uint16_t>(y + h));
            }
        }
    }
    if (source == target || pelu_elem_contains(view, target, source)) {
        return post_event_handler(view, source, prv_parent(view, target), time, code, w1, w2, w3);
    }
    switch (code) {
        case kpelu_ev_setstate:
            // The default handler runs first, because the new state can change what the item
            // shows. The size event then goes to the parent with the item as its source, which
            // makes the list lay itself out again. The code becomes null so the default handler
            // does not run twice.
            default_widget_event(view, source, target, time, code, w1, w2, w3);
            post_event_handler(view, target, prv_parent(view, target), time, kpelu_ev_setsize, k_undef, k_undef,
                               k_undef);
            code = kpelu_ev_null;
            break;
        case kpelu_ev_getvalue:
            if (prv_writes_value(w3)) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
                    static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value));
            }
            break;
        case kpelu_ev_setvalue: pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3)); break;
        default: break;
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

// In the first load pass the size is checked and the state replaced by the announce bit alone. All
// events go on to the default handler.
int32_t baseview_animated_header_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                       int64_t w1, int64_t w2, int64_t w3) {
    if (code == kpelu_ev_load && w3 == 1) {
        int32_t have = prv_data_size(view, target);
        if (have != static_cast<int32_t>(PELU_BV_ITEM_DATA_SIZE) ||
            prv_data(view, target, PELU_BV_ITEM_DATA_SIZE) == nullptr) {
            prv_report_size(view, "baseview-animated-header: expected data size %d, have %d", PELU_BV_ITEM_DATA_SIZE,
                            have);
            return prv_bad("baseview_animated_header_event", __LINE__);
        }
        baseview_item_set_state(view, target, PELU_BV_HEADER_ANNOUNCE);
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

// Swallows every event: nothing is passed to the list or to the default handler.
int32_t baseview_background_event(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    return 0;
}

// ---- list operations ----

int32_t baseview_is_idle(PELUview* view, int32_t list) {
    // Returns 1 or 0, or PELU_ERR_INVALID for an element that is not a list, so callers must not
    // treat every non-zero result as "idle".
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    return (bv.st.flags & (PELU_BV_DRAGGING | PELU_BV_ANIMATING | PELU_BV_APP_ANIMATION)) == 0 ? 1 : 0;
}

int32_t baseview_is_virtual(PELUview* view, int32_t list) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    return bv.st.window != nullptr ? 1 : 0;
}

int32_t baseview_get_item_count(PELUview* view, int32_t list) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    // Rows for a virtual list, elements otherwise. Items being removed do not count, even while
    // their collapse animation still runs.
    return bv.st.window != nullptr ? bv.st.window->row_count : prv_live_count(&bv);
}

int32_t baseview_get_first_item(PELUview* view, int32_t list) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    return prv_live_at(&bv, 0);
}

int32_t baseview_get_last_item(PELUview* view, int32_t list) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    for (auto e = static_cast<int32_t>(bv.st.last_item); e != U; e = static_cast<int32_t>(prv_previous_of(view, e))) {
        if (!prv_removing(view, e)) return e;
    }
    return U;
}

int32_t baseview_get_next_item(PELUview* view, int32_t list, int32_t item) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    // The links of a parked item lead through the parked chain, so only listed items may be used
    // as a starting point. An item under removal is still listed and works as one.
    if (!baseview_is_listed(&bv, item)) return U;
    for (auto e = static_cast<int32_t>(prv_next_of(view, item)); e != U;
         e = static_cast<int32_t>(prv_next_of(view, e))) {
        if (!prv_removing(view, e)) return e;
    }
    return U;
}

int32_t baseview_get_previous_item(PELUview* view, int32_t list, int32_t item) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    if (!baseview_is_listed(&bv, item)) return U;
    for (auto e = static_cast<int32_t>(prv_previous_of(view, item)); e != U;
         e = static_cast<int32_t>(prv_previous_of(view, e))) {
        if (!prv_removing(view, e)) return e;
    }
    return U;
}

// Counts elements and not rows: in a virtual list, index 0 is the element at the window's first
// row.
int32_t baseview_get_item_at(PELUview* view, int32_t list, int32_t index) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    return prv_live_at(&bv, index);
}

// Without a window, `item` is U for the next parked element, a parked item, or a listed item to be
// moved; for anything else nothing happens. With a window `item` is ignored, a row is added, and
// an element is moved only when that row falls inside the window.
int32_t baseview_insert_item(PELUview* view, int32_t list, int32_t index, int32_t item, int32_t quiet) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    int64_t time = glueGetTicks();
    uint32_t mode = quiet == 0 ? 0u : k_quiet;
    PELUbaseviewWindow* w = bv.st.window;
    int32_t inserted = U;
    if (w == nullptr) {
        int32_t live = prv_live_count(&bv);
        if (index == U || index > live) index = live;
        if (index < 0) index = 0;
        // The caller's index counts live items, the links count all of them.
        int32_t raw = prv_raw_index(&bv, index);
        if (item == U || prv_hidden(&bv, item)) {
            inserted = item == U ? static_cast<int32_t>(bv.st.first_hidden) : item;
            if (inserted == U) return 0;
            baseview_unpark_item(&bv, inserted);
            baseview_link_item(&bv, raw, inserted);
        } else if (baseview_is_listed(&bv, item)) {
            inserted = item;
            bool before = false;
            // Finds out whether the item stands before its target. If so, unlinking it moves the
            // target one place forward. Example: A B C D, A to index 2: raw becomes 1, and the
            // result is B A C D, so A stands before the former index 2.
            for (auto e = static_cast<int32_t>(bv.st.first_item), i = 0; e != U && i < raw;
                 e = static_cast<int32_t>(prv_next_of(view, e)), ++i) {
                if (e == item) before = true;
            }
            uint32_t s = baseview_item_state(view, item);
            if (s & PELU_BV_ITEM_REMOVING) {
                // Inserting an item that is still collapsing cancels its removal; with the bit
                // gone, the pending timer does nothing.
                baseview_item_set_state(view, item, s & ~PELU_BV_ITEM_REMOVING);
                prv_animate(&bv, item, time, k_ev_collapse, k_quiet);
            }
            if (before) --raw;
            prv_clear_selection(&bv, item);
            baseview_unlink_item(&bv, item);
            baseview_link_item(&bv, raw, item);
        } else {
            return 0;
        }
        baseview_clear_extents(&bv);
        baseview_layout(&bv, time, 0xA2, mode);
    } else {
        if (index == U || index > w->row_count) index = w->row_count;
        if (index < 0) index = 0;
        ++w->row_count;
        int32_t elements = bv.st.item_count + bv.st.hidden_count;
        int32_t V = baseview_view_length(bv);
        // A row above the window only shifts it: start 10 and index 4 give start 11, and the
        // elements go on showing the same rows. The same holds directly at the start when the
        // first element is not at position 0.
        if (index < w->start || (index == w->start && w->first_position != 0)) {
            ++w->start;
            baseview_store(&bv);
            return 0;
        }
        // A row behind the window changes only the count. The exception is the place right after
        // the last element while the view still has room there: the last one ends at 300 in a view
        // of 400.
        if (index >= w->start + elements && !(index == w->start + elements && w->last_position + w->last_length < V)) {
            baseview_store(&bv);
            return 0;
        }
        // Chooses the element for the new row: a parked one if there is any, else the first one if
        // it lies wholly before the view, else the last one.
        if (bv.st.first_hidden != PELU_BV_UNDEF_U) {
            inserted = static_cast<int32_t>(bv.st.first_hidden);
            baseview_unpark_item(&bv, inserted);
        } else if (w->first_position + w->first_length <= 0 && bv.st.first_item != PELU_BV_UNDEF_U) {
            inserted = static_cast<int32_t>(bv.st.first_item);
            prv_animate(&bv, inserted, time, k_ev_collapse, k_quiet);
            int32_t length = baseview_part_length(bv, inserted, V);
            baseview_unlink_item(&bv, inserted);
            // Taking the first element away would move the rest by its length, so the offset makes
            // up for it and the window starts one row later. The index passed to
            // baseview_link_item is computed after this, from the new start.
            bv.st.offset += length;
            ++w->start;
        } else {
            inserted = static_cast<int32_t>(bv.st.last_item);
            if (inserted == U) {
                baseview_store(&bv);
                return 0;
            }
            prv_animate(&bv, inserted, time, k_ev_collapse, k_quiet);
            baseview_unlink_item(&bv, inserted);
        }
        baseview_link_item(&bv, index - w->start, inserted);
        baseview_clear_extents(&bv);
        baseview_layout(&bv, time, 0xA3, mode);
    }
    // After the layout, because the choice depends on the item's new position.
    prv_focus_on(&bv, inserted, true);
    prv_animate(&bv, inserted, time, k_ev_expand, mode);
    baseview_store(&bv);
    return 0;
}

// Takes a list with an index, or an item or header itself, in which case the index is ignored. The
// item is only marked here and leaves the list in baseview_finish_removal, at once or when its
// collapse animation is over.
int32_t baseview_remove_widget_item(PELUview* view, int32_t element, int32_t index, int32_t animate) {
    tBaseview bv{};
    int32_t item = U;
    const char* type = pelu_elem_valid(view, element) && pelu_elem_type(view, element) != 0
                           ? get_svgelem_type(view, element)
                           : nullptr;
    if (type != nullptr && std::strcmp(type, "baseview") == 0) {
        if (baseview_open(view, element, &bv, true) != 0) return PELU_ERR_INVALID;
        PELUbaseviewWindow* w = bv.st.window;
        if (w != nullptr) {
            // In a virtual list the index is a row. A row outside the elements changes only the
            // counts; one above the window also moves its start back, so the same rows stay on
            // show.
            if (index < w->start) {
                if (w->start > 0) --w->start;
                if (w->row_count > 0) --w->row_count;
                baseview_store(&bv);
                return 0;
            }
            if (index >= w->start + bv.st.item_count) {
                if (index < w->row_count) --w->row_count;
                baseview_store(&bv);
                return 0;
            }
            item = prv_live_at(&bv, index - w->start);
            if (item == U) {
                if (w->row_count > 0) --w->row_count;
                baseview_store(&bv);
                return 0;
            }
        } else {
            item = prv_live_at(&bv, index);
            if (item == U) return 0;
        }
    } else if (type != nullptr &&
               (std::strcmp(type, "baseview-item") == 0 || std::strcmp(type, "baseview-header") == 0)) {
        int32_t parent = pelu_elem_parent(view, element);
        if (baseview_open(view, parent, &bv, true) != 0) return prv_bad("baseview_remove_widget_item", __LINE__);
        // An item that is parked already counts as removed, so the call succeeds.
        if (!baseview_is_listed(&bv, element)) return 0;
        item = element;
    } else {
        return prv_bad("baseview_remove_widget_item", __LINE__);
    }
    int64_t time = glueGetTicks();
    prv_clear_selection(&bv, item);
    prv_focus_on(&bv, item, false);
    // From here on the counts and indices pass over the item, while it stays linked and keeps its
    // place during the animation.
    baseview_item_set_state(view, item, baseview_item_state(view, item) | PELU_BV_ITEM_REMOVING);
    prv_animate(&bv, item, time, k_ev_collapse, animate != 0 ? 0u : k_quiet);
    int64_t wait = animate != 0 ? prv_collapse_time(view, item) : 0;
    if (wait > 0) {
        // The item's offset travels as the timer value and comes back to baseview_event in w3.
        set_event_timer(view, bv.list, wait, static_cast<uint64_t>(item));
    } else {
        baseview_finish_removal(&bv, time, item);
    }
    if (bv.st.window != nullptr && bv.st.window->row_count > 0) --bv.st.window->row_count;
    baseview_store(&bv);
    return 0;
}

// The item is removed without animation, which finishes the removal before the insert begins.
int32_t baseview_move_item(PELUview* view, int32_t list, int32_t from, int32_t to, int32_t quiet) {
    tBaseview bv{};
    if (baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    int32_t item = prv_live_at(&bv, from);
    if (item == U) return PELU_ERR_INVALID;
    int32_t status = baseview_remove_widget_item(view, list, from, 0);
    if (status != 0) return status;
    // `to` refers to the order before the move. Moving B from 1 to 3 in A B C D leaves A C D, so
    // the insert goes to 2 and gives A C B D: B stands before D, the former index 3.
    return baseview_insert_item(view, list, from < to ? to - 1 : to, item, quiet);
}

int32_t baseview_capture_pointer(PELUview* view, int32_t list, int32_t x, int32_t y) {
    tBaseview bv{};
    if (view == nullptr || baseview_open(view, list, &bv, true) != 0) return PELU_ERR_INVALID;
    baseview_take_pointer(&bv);
    // The list enters the drag directly, with the question of press or drag already decided. Start
    // and current point are equal, so the drag begins with no movement.
    bv.st.flags |= PELU_BV_POINTER_DOWN | PELU_BV_DRAGGING;
    bv.st.flags &= ~(PELU_BV_UNDECIDED | PELU_BV_CONTINUED_PRESS);
    bv.st.pointer_start[0] = bv.st.pointer_current[0] = x;
    bv.st.pointer_start[1] = bv.st.pointer_current[1] = y;
    baseview_store(&bv);
    return 0;
}
