// Cycle view, transition cycle and tumbler view (see the header).
#include "products/common/src/qx_apps/widgets/qx_cycle_views.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

namespace {

// Runs three document widgets by answering events. The cycle view stacks its items as page-high
// rows and scrolls them with a damped spring stepped by timer events; the transition cycle swaps
// items by firing highlight, unhighlight, expand and collapse at them; the tumbler view pads short
// numbers with leading zeroes. The first two keep their state in the element's private data block:
// handlers load a copy, change it and store it back, so a copy held across a call that stores must
// be loaded again. Selection events go out when a move has come to rest, or at once if it is not
// animated.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_none = PELU_REF_UNDEFINED;
constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_cycle_views";
// Event codes. Several of them, such as k_select and k_unselect, also travel as the new state in
// the last argument of a QX_EV_SETSTATE event.
constexpr uint32_t k_keypress = 4, k_click = 10, k_activate = 17, k_select = 20, k_unselect = 21, k_highlight = 22,
                   k_unhighlight = 23, k_expand = 24, k_collapse = 25, k_contextmenu = 39, k_change = 52,
                   k_settext = 58, k_gettext = 59, k_enable = 26, k_disable = 27;

// Returns the error it reports, so a caller can report and leave in one statement.
int32_t prv_report(const char* name, int32_t line) {
    glueReportError(PELU_ERR_INVALID, name, line);
    return PELU_ERR_INVALID;
}

bool prv_inside(PELUview* view, int32_t element, int32_t source) {
    return source >= 0 && pelu_elem_contains(view, element, source);
}

// Gives events a target even at the top of the document: without a valid parent they go to the
// application.
int32_t prv_parent_or_application(PELUview* view, int32_t element) {
    int32_t p = pelu_elem_parent(view, element);
    return pelu_elem_valid(view, p) ? p : PELU_REF_APPLICATION;
}

bool prv_of_type(PELUview* view, int32_t e, const char* type) {
    if (!pelu_is_widget_element(view, e) || pelu_elem_type(view, e) == 0) return false;
    const char* t = get_svgelem_type(view, static_cast<uint32_t>(e));
    return t != nullptr && std::strcmp(t, type) == 0;
}

// The shown items of a type below root, in document order: the walk skips
// defs, mask and symbol subtrees and subtrees whose display is none.
std::vector<int32_t> prv_items(PELUview* view, int32_t root, const char* type) {
    // Offsets rise in document order, so root plus its subtree size bounds the walk. A matching
    // item's own subtree is skipped as well, so an item nested inside another of the same type is
    // not listed.
    std::vector<int32_t> out;
    int32_t end = root + static_cast<int32_t>(pelu_elem_subtree(view, root));
    int32_t e = pelu_elem_next(view, root);
    while (pelu_elem_valid(view, e) && e < end) {
        if (pelu_elem_skipped_kind(view, e) || Qx_Widget_Display(view, e) == QX_WIDGET_HIDDEN) {
            e = pelu_elem_skip(view, e);
        } else if (prv_of_type(view, e, type)) {
            out.push_back(e);
            e = pelu_elem_skip(view, e);
        } else {
            e = pelu_elem_next(view, e);
        }
    }
    return out;
}

// Copies the block out, and fails unless its size is exactly the expected one. The caller works on
// a copy: nothing it changes reaches the element until prv_store.
template <typename T>
bool prv_load(PELUview* view, int32_t element, uint32_t size, T* out) {
    if (Qx_Widget_DataSize(view, element) != size) return false;
    uint8_t* d = Qx_Widget_Data(view, element);
    if (d == nullptr) return false;
    std::memcpy(out, d, sizeof *out);
    return true;
}
// Does not check the block's size; callers get here after a prv_load of the same type has accepted
// it.
template <typename T>
void prv_store(PELUview* view, int32_t element, const T& in) {
    uint8_t* d = Qx_Widget_Data(view, element);
    if (d != nullptr) std::memcpy(d, &in, sizeof in);
}

// The height of one row of the cycle view. A failed size query yields 0, which the layout must
// cope with.
int32_t prv_page(PELUview* view, int32_t element) {
    int32_t w = 0, h = 0;
    if (get_element_container_size(view, static_cast<uint32_t>(element), &w, &h) != 0) return 0;
    return h;
}

int64_t prv_int(PELUview* view, int32_t element) { return pelu_widget_int(view, element, kpelu_attr_value); }

// ---- cycle view ----

bool prv_running(const CycleviewCb& cb) { return (cb.flags & QX_CYCLE_ANIMATING) != 0; }

// The spring's present offset and speed, worked out from the stored start values rather than from
// the last step, so late or missed timer steps do not distort the motion. At rest both are 0.
void prv_spring_now(const CycleviewCb& cb, int32_t* x, int32_t* v) {
    if (!prv_running(cb)) {
        *x = 0;
        *v = 0;
        return;
    }
    // start_time is stored cut to 32 bits, so the tick count is cut the same way before the two
    // are subtracted.
    int64_t dt = static_cast<int64_t>(static_cast<uint32_t>(glueGetTicks()) - cb.start_time);
    Qx_Cycle_Spring(cb.x, cb.v, dt, x, v);
}

// The count is undefined until the load event has counted the items; until then it is taken as 0.
int32_t prv_count(const CycleviewCb& cb) { return cb.count == k_none ? 0 : cb.count; }

}  // namespace

// Closed form of a critically damped spring: x = (x0 + (v0 + 16 x0) t) e^(-16t), with t in units
// of 1024 ticks and the speed per such unit. From x0 = 320, v0 = 0 after 64 ticks: t = 1/16, m =
// 320, E = 0.368, giving x = 235 and v = -1883. A negative dt is taken as 0.
void Qx_Cycle_Spring(int32_t x0, int32_t v0, int64_t dt, int32_t* x, int32_t* v) {
    double d = static_cast<double>(dt < 0 ? 0 : dt);
    double E = std::exp(-16.0 * d / 1024.0);
    double m = (static_cast<double>(v0) + 16.0 * x0) * d / 1024.0;
    double xf = (x0 + m) * E;
    double vf = (v0 - 16.0 * m) * E;
    *x = static_cast<int32_t>(std::trunc(xf + 0.5));
    *v = static_cast<int32_t>(std::trunc(vf + 0.5));
    // The animation ends when x and v are both 0. Near the end x already rounds to 0 while v, 16
    // times larger in scale, does not; dropping the remaining speed here ends the timer steps
    // sooner.
    if (*x == 0 && std::fabs(m * E) < 1.0) *v = 0;
}

int32_t count_cycleview_items(PELUview* view, int32_t element, int32_t* count) {
    if (!pelu_is_widget_element(view, element)) return prv_report("count_cycleview_items", 229);
    *count = static_cast<int32_t>(prv_items(view, element, "cycleview-item").size());
    return 0;
}

// Places the rows for a scroll offset c from the resting position of cb.index; c = 0 puts that
// item at the top of the page. The index is read from the stored block, so callers must store a
// new index before calling. With notify set, a change of the item at the page's middle is
// announced and stored, which makes the caller's copy of the block stale.
int32_t move_cycleview_items(PELUview* view, int32_t element, int64_t time, int32_t c, bool notify) {
    if (!pelu_is_widget_element(view, element)) return prv_report("move_cycleview_items", 98);
    CycleviewCb cb{};
    if (!prv_load(view, element, QX_CYCLE_SIZE, &cb)) return prv_report("move_cycleview_items", 155);
    std::vector<int32_t> items = prv_items(view, element, "cycleview-item");
    int32_t e = prv_page(view, element);
    auto n = static_cast<int32_t>(items.size());
    // A lone item has no neighbour to scroll in, so it moves out and back instead. With e = 100,
    // as c falls from 100 to 50 the item goes from 0 to -50, and as c falls on to 0 it returns to
    // 0.
    int64_t m = (n == 1 && c < e / 2 ? static_cast<int64_t>(e) - c : c) - static_cast<int64_t>(e) * cb.index;
    int64_t span = static_cast<int64_t>(n) * e;
    // Whole turns of the list change nothing on screen, so the index may run past the count during
    // an animation.
    if (span > 0) m %= span;
    // Brings the first row to 0 or above the page's top, so that the rows that follow cover the
    // page from its top edge down.
    int64_t I = m >= 1 ? m - span : m;
    int32_t centre = k_none;
    auto place = [&](int32_t i, int64_t y) {
        int32_t item = items[static_cast<size_t>(i)];
        Qx_Widget_SetWord(view, item, kpelu_attr_y, Qx_Length(0, static_cast<int32_t>(y)));
        int32_t h = Qx_Widget_Resolve(Qx_Widget_Word(view, item, kpelu_attr_height), e);
        // The item whose extent covers the page's middle is the centre. A row taken up again by
        // the wrapping loop overrides its earlier position.
        if (y <= e / 2 && e / 2 < y + h) centre = i;
    };
    int64_t placed = 0;
    for (int32_t i = 0; i < n; ++i, ++placed) place(i, I + placed * e);
    // with a page height of 0 the rows never reach the page: nothing wraps
    if (n >= 2 && e > 0) {
        // Rows that left at the top are used again at the bottom until the page is filled. With
        // three items, e = 100, index 2 and c = -40, the first pass gives -240, -140 and -40; item
        // 0 is then moved to 60, and the next slot, 160, is off the page.
        for (int32_t i = 0; I + placed * e < e; i = (i + 1) % n, ++placed) place(i, I + placed * e);
    }
    if (notify && centre != k_none && centre != cb.centre) {
        // The stored centre may come from a time when more items were shown, so it is checked
        // against the present list before use.
        if (cb.centre != k_none && cb.centre >= 0 && cb.centre < n) {
            post_event_handler(view, element, items[static_cast<size_t>(cb.centre)], time, QX_EV_SETSTATE, k_undef,
                               k_undef, k_unselect);
        }
        post_event_handler(view, element, items[static_cast<size_t>(centre)], time, QX_EV_SETSTATE, k_undef, k_undef,
                           k_select);
        post_event_handler(view, element, element, time, k_select, k_undef, k_undef, centre);
        cb.centre = centre;
        prv_store(view, element, cb);
    }
    return 0;
}

// Makes value the current item, scrolling to it or jumping. The stored index is the target from
// the start of the animation; the spring offset describes how far the picture still lags behind
// it.
int32_t set_cycleview_value(PELUview* view, int32_t element, int64_t time, int64_t value, bool animate) {
    if (!pelu_is_widget_element(view, element)) return prv_report("set_cycleview_value", 402);
    CycleviewCb cb{};
    if (!prv_load(view, element, QX_CYCLE_SIZE, &cb)) return PELU_ERR_INVALID;
    int32_t count = cb.count == k_none ? 0 : cb.count;
    int64_t c = value == k_undef || count < 1 ? 0 : value;
    // A lower value is reached by going forward through the end of the list. With five items,
    // index 4 and value 1, c becomes 4 + 2 = 6, which is item 1 one turn later; the timer branch
    // folds it back at rest.
    if (c < cb.index && count > 1) c = cb.index + (((c - cb.index) % count) + count) % count;
    // With one item every different value means one step onward, which shows as the out-and-back
    // movement.
    int64_t next = count == 1 && c != cb.index ? cb.index + 1 : c;
    bool running = prv_running(cb);
    if (next == cb.index && ((!animate && !running) || (animate && running))) return 0;
    int32_t x = 0, v = 0;
    if (running) {
        prv_spring_now(cb, &x, &v);
        move_cycleview_items(view, element, time, 0, false);
    }
    int32_t page = prv_page(view, element);
    int32_t old = cb.index;
    cb.index = static_cast<int32_t>(next);
    prv_store(view, element, cb);
    if (animate) {
        // Changing the index shifts the resting position, so the same distance is added to the
        // offset and the picture does not jump. With a page of 100, going from index 1 to 2 while
        // 30 is left gives 130: 130 - 200 equals 30 - 100.
        int32_t d = x + static_cast<int32_t>(next - old) * page;
        move_cycleview_items(view, element, time, d, false);
        if (count >= 2) {
            cb.x = d;
            // Keeping the speed lets a second click during the movement blend into the first
            // instead of starting again from standstill.
            cb.v = v;
        } else {
            // A lone item gets a full page of travel whatever offset was left, since its movement
            // out and back needs the whole range from page down to 0.
            cb.x = next != old ? page : d;
            cb.v = 0;
        }
        cb.start_time = static_cast<uint32_t>(glueGetTicks());
        if (cb.x != 0 || cb.v != 0) {
            // A running animation already has its next step pending, as the timer branch arms it;
            // a second timer would double the steps.
            if (!running) set_event_timer(view, element, QX_CYCLE_STEP_MS, 0);
            cb.flags |= QX_CYCLE_ANIMATING;
            prv_store(view, element, cb);
            return 0;
        }
        // Nothing to animate: the flag is cleared and stored, and control falls through to the
        // final placement, which announces the selection.
        cb.flags &= ~QX_CYCLE_ANIMATING;
        prv_store(view, element, cb);
        x = 0;
    }
    move_cycleview_items(view, element, time, x, true);
    if (!prv_running(cb)) gluePostRedisplay(view->glue);
    return 0;
}

// First sets up a block that is not ready, then lays out again on size and animation events,
// passes on events that come from inside, and handles its own. Load events and those it does not
// know end in default_widget_event.
int32_t cycleview_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                        int64_t first, int64_t second) {
    if (code == QX_EV_MOUSEMOVE) return 0;
    if (!pelu_is_widget_element(view, element)) return prv_report("cycleview_event", 484);
    CycleviewCb cb{};
    if (!prv_load(view, element, QX_CYCLE_SIZE, &cb)) return prv_report("cycleview_event", 488);
    // The block counts as not set up when the ready bit is missing or flags holds exactly
    // 0x80000000. Count and centre then start as undefined, not 0, since 0 would be a valid item.
    if ((cb.flags & QX_CYCLE_READY) == 0 || cb.flags == 0x80000000u) {
        uint8_t* d = Qx_Widget_Data(view, element);
        std::memset(d, 0, QX_CYCLE_SIZE);
        cb = CycleviewCb{};
        cb.flags = QX_CYCLE_READY;
        cb.count = k_none;
        cb.centre = k_none;
        prv_store(view, element, cb);
        if (prv_int(view, element) == k_undef) pelu_set_widget_int(view, element, kpelu_attr_value, 0);
        move_cycleview_items(view, element, time, 0, false);
        set_cycleview_value(view, element, time, prv_int(view, element), false);
        prv_load(view, element, QX_CYCLE_SIZE, &cb);
    }
    if ((code >= QX_EV_ANIMATIONSTART && code <= QX_EV_ANIMATIONITERATION) || code == QX_EV_SETSIZE) {
        move_cycleview_items(view, element, time, 0, true);
    }
    // Events from elements inside are sent on to the parent with their source kept, so the
    // branches below see only events from elsewhere.
    if (prv_inside(view, element, source)) {
        post_event_handler(view, source, prv_parent_or_application(view, element), time, code, value, first, second);
        return 0;
    }
    // The count is taken in this load step and kept in the block, while the layout walks the items
    // anew each time. The value logic uses the kept count.
    if (code == QX_EV_LOAD && second == 1) {
        int32_t n = 0;
        if (count_cycleview_items(view, element, &n) != 0) return prv_report("cycleview_event", 521);
        prv_load(view, element, QX_CYCLE_SIZE, &cb);
        cb.count = n;
        prv_store(view, element, cb);
    } else if (code == QX_EV_LOAD && second == 2) {
        if (prv_running(cb)) {
            // A block that is marked as animating at load needs a new timer, as the steps would
            // otherwise never go on.
            set_event_timer(view, element, QX_CYCLE_STEP_MS, 0);
        } else {
            move_cycleview_items(view, element, time, 0, true);
        }
    } else if ((code == k_keypress && (value == 32 || value == 13)) || code == k_click || code == k_activate) {
        set_cycleview_value(view, element, time, static_cast<int64_t>(cb.index) + 1, true);
        return 0;
    } else if (code == QX_EV_TIMER) {
        if (!prv_running(cb)) return 0;
        int32_t x = 0, v = 0;
        prv_spring_now(cb, &x, &v);
        if (x != 0 || v != 0) {
            move_cycleview_items(view, element, time, x, false);
            // The time already spent since this event is taken off the step, so the steps keep
            // their pace; a late one is followed at once, with a delay of 0.
            int64_t delay = time + QX_CYCLE_STEP_MS - glueGetTicks();
            set_event_timer(view, element, delay > 0 ? delay : 0, 0);
        } else {
            cb.flags &= ~QX_CYCLE_ANIMATING;
            int32_t n = prv_count(cb);
            // Folds an index that ran past the end, such as 6 of five items to 1. The rows stay
            // where they are, because the layout repeats after n pages. It must be stored before
            // the move, which reads the index from the block and announces the new centre.
            cb.index = n >= 2 ? cb.index % n : 0;
            prv_store(view, element, cb);
            move_cycleview_items(view, element, time, 0, true);
        }
        gluePostRedisplay(view->glue);
        return 0;
    } else if (code == QX_EV_SETVALUE) {
        // Bit 1 of first asks for a jump; an undefined first means animate.
        bool animate = first == k_undef || (first & 0x2) == 0;
        set_cycleview_value(view, element, time, second, animate);
        return 0;
    } else if (code == QX_EV_GETVALUE) {
        int32_t n = prv_count(cb);
        // second carries the address of the int32_t that receives the index. During an animation
        // that is the target item, and with no items it is 0.
        if (second != 0 && second != k_undef) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = n < 1 ? 0 : cb.index % n;
        }
        return 0;
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

int32_t cycleview_item_event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    if (!pelu_is_widget_element(view, element)) return prv_report("cycleview_item_event", 29);
    if (code == QX_EV_LOAD && second == 1) {
        // Looks at the direct children, stepping over their subtrees. An item with none shown
        // hides itself, which also makes prv_items leave it out of count and layout.
        bool shown = false;
        int32_t end = element + static_cast<int32_t>(pelu_elem_subtree(view, element));
        for (int32_t c = pelu_elem_next(view, element); pelu_elem_valid(view, c) && c < end;
             c = pelu_elem_skip(view, c)) {
            if (Qx_Widget_Display(view, c) != QX_WIDGET_HIDDEN) shown = true;
        }
        if (!shown) Qx_Widget_SetDisplay(view, element, QX_WIDGET_HIDDEN);
    }
    return baseview_item_event(view, source, element, time, code, value, first, second);
}

// ---- transition cycle ----

int32_t TransitionCycle_UpdateSelection(PELUview* view, int32_t element, int64_t time, int32_t s) {
    TransitionCycleCb cb{};
    if (!prv_load(view, element, QX_TC_SIZE, &cb)) return PELU_ERR_INVALID;
    std::vector<int32_t> items = prv_items(view, element, "transition-cycle-item");
    int32_t index = k_none;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == s || pelu_elem_contains(view, items[i], s)) index = static_cast<int32_t>(i);
    }
    if (index == k_none) return 0;
    if (cb.selected != index && cb.selected >= 0 && cb.selected < static_cast<int32_t>(items.size())) {
        post_event_handler(view, element, items[static_cast<size_t>(cb.selected)], time, QX_EV_SETSTATE, k_undef,
                           k_undef, k_unselect);
    }
    post_event_handler(view, element, items[static_cast<size_t>(index)], time, QX_EV_SETSTATE, k_undef, k_undef,
                       k_select);
    cb.selected = index;
    prv_store(view, element, cb);
    post_event_handler(view, element, element, time, k_select, k_undef, k_undef, index);
    return 0;
}

// Shows item b and hides the others, wrapping at both ends: with four items, 4 leads to 0 and -1
// to 3. Without bit 1 in mode the selection is left for TransitionCycleEvent to update when an
// animation ends.
int32_t TransitionCycle_SetIndex(PELUview* view, int32_t element, int64_t time, int64_t b, uint32_t mode) {
    int64_t ov = prv_int(view, element);
    int64_t old = ov == k_undef ? 0 : ov;
    std::vector<int32_t> items = prv_items(view, element, "transition-cycle-item");
    auto count = static_cast<int64_t>(items.size());
    int64_t next = count > 0 ? ((b % count) + count) % count : 0;
    // When the shown item does not change, as with a single item, bit 1 makes the selection update
    // happen here.
    if (next == old) mode |= 3;
    // Compares the value before wrapping, so that going from the last item to the first still
    // counts as forward and from the first to the last as back.
    bool back = b < old;
    for (int64_t i = 0; i < count; ++i) {
        int32_t item = items[static_cast<size_t>(i)];
        if (i == next) {
            Qx_Widget_Fire(view, item, time, back ? k_expand : k_highlight, mode);
        } else {
            // Just the item being left uses the caller's mode; the rest were not showing, so they
            // get both low bits as well.
            Qx_Widget_Fire(view, item, time, back ? k_collapse : k_unhighlight, i == old ? mode : mode | 3);
        }
    }
    pelu_set_widget_int(view, element, kpelu_attr_value, static_cast<int32_t>(next));
    if ((mode & 0x2) != 0 && count > 0) {
        TransitionCycle_UpdateSelection(view, element, time, items[static_cast<size_t>(next)]);
    }
    return 0;
}

int32_t TransitionCycleEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    if (!pelu_is_widget_element(view, element)) return prv_report("GetTransitionCycleInfo", 70);
    TransitionCycleCb cb{};
    if (!prv_load(view, element, QX_TC_SIZE, &cb)) return prv_report("GetTransitionCycleInfo", 74);
    // Same test for an unprepared block as in the cycle view. No item is selected yet, hence the
    // undefined last field.
    if ((cb.flags & QX_TC_READY) == 0 || cb.flags == 0x80000000u) {
        std::memset(Qx_Widget_Data(view, element), 0, QX_TC_SIZE);
        cb = TransitionCycleCb{QX_TC_READY, 0, 0, k_none};
        prv_store(view, element, cb);
        if (prv_int(view, element) == k_undef) pelu_set_widget_int(view, element, kpelu_attr_value, 0);
    }
    // This completes an animated change: the end of an animation with the id "select" inside an
    // item selects that item. It must come before the forwarding below, which returns for events
    // from inside.
    if (code == QX_EV_ANIMATIONEND && prv_inside(view, element, source) &&
        std::strcmp(pelu_elem_id_text(view, source), "select") == 0) {
        TransitionCycle_UpdateSelection(view, element, time, source);
    }
    if (prv_inside(view, element, source)) {
        post_event_handler(view, source, prv_parent_or_application(view, element), time, code, value, first, second);
        return 0;
    }
    if (code == QX_EV_LOAD && second == 2) {
        TransitionCycle_SetIndex(view, element, time, prv_int(view, element), 3);
        return default_widget_event(view, source, element, time, code, value, first, second);
    }
    if ((code >= QX_EV_MOUSEMOVE && code <= 14) || code == k_contextmenu) {
        // SetIndex fires events while a pointer event is being handled. The busy bit, stored
        // before any of that, makes pointer events arriving in the meantime return without effect.
        if ((cb.flags & QX_TC_BUSY) != 0) return 0;
        cb.flags |= QX_TC_BUSY;
        prv_store(view, element, cb);
        // A long tap counts as press with second 6 and as release with second 7, so tap and swipe
        // work the same way for it.
        bool down = code == QX_EV_MOUSEDOWN || code == k_contextmenu || (code == QX_EV_LONGTAP && second == 6);
        bool up = (code == QX_EV_MOUSEUP && second == 1) || (code == QX_EV_LONGTAP && second == 7);
        if (down) {
            cb.flags |= QX_TC_PRESSED;
            cb.down_x = static_cast<int32_t>(value);
            cb.down_y = static_cast<int32_t>(first);
            prv_store(view, element, cb);
        } else if (up && (cb.flags & QX_TC_PRESSED) != 0) {
            cb.flags &= ~QX_TC_PRESSED;
            prv_store(view, element, cb);
            int64_t dx = value - cb.down_x, dy = first - cb.down_y;
            int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
            int64_t index = prv_int(view, element);
            if (index == k_undef) index = 0;
            // Movement of at most 19 in both directions is a tap and steps forward.
            if (ax <= 19 && ay <= 19) {
                // A swipe needs at least 21 sideways and a slope of 1.5: 30 across and 20 down
                // passes (60 >= 60), 30 and 21 does not (60 < 63). Leftward goes back, rightward
                // goes on; SetIndex wraps an index of -1. Other movements do nothing.
                TransitionCycle_SetIndex(view, element, time, index + 1, 0);
            } else if (ax >= 21 && 2 * ax >= 3 * ay) {
                // |dx / dy| >= 1.5, compared without dividing (dy may be 0)
                TransitionCycle_SetIndex(view, element, time, dx < 1 ? index - 1 : index + 1, 0);
            }
        }
        // SetIndex may have stored a new selection in the block. Writing back the older copy would
        // lose it, so the block is loaded again before the busy bit is cleared.
        prv_load(view, element, QX_TC_SIZE, &cb);
        cb.flags &= ~QX_TC_BUSY;
        prv_store(view, element, cb);
        return 0;
    }
    if (code == QX_EV_SETVALUE) {
        // The low byte of first becomes the mode; undefined gives 0, which leaves the selection to
        // the end of the animation.
        TransitionCycle_SetIndex(view, element, time, second,
                                 first == k_undef ? 0u : static_cast<uint32_t>(first) & 0xFF);
        return 0;
    }
    if (code == QX_EV_GETVALUE) {
        if (second != 0 && second != k_undef) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = static_cast<int32_t>(prv_int(view, element));
        }
        return 0;
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// Keeps the item's selected state in its value attribute, 0 or not 0, and turns changes of it into
// select and unselect. An invalid element is reported but answered with 0, unlike in the other
// handlers here.
int32_t TransitionCycleItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second) {
    if (!pelu_is_widget_element(view, element)) {
        glueReportError(PELU_ERR_INVALID, "TransitionCycleItemEvent", 546);
        return 0;
    }
    int64_t v = prv_int(view, element);
    if (v == k_undef) {
        v = 0;
        pelu_set_widget_int(view, element, kpelu_attr_value, 0);
    }
    // Done before the forwarding below, so the item takes its container's height whatever the
    // event's source.
    if (code == QX_EV_SETSIZE) {
        int32_t w = 0, h = 0;
        if (get_element_container_size(view, static_cast<uint32_t>(element), &w, &h) == 0) {
            Qx_Widget_SetWord(view, element, kpelu_attr_height, Qx_Length(0, h));
        }
    }
    if (source == element || prv_inside(view, element, source)) {
        post_event_handler(view, source, prv_parent_or_application(view, element), time, code, value, first, second);
        return 0;
    }
    // Starting from the old value means that events other than a state or value change leave the
    // attribute alone.
    int64_t next = v;
    if (code == QX_EV_LOAD && second == 1) {
        default_widget_event(view, source, element, time, QX_EV_SETSTATE, k_undef, k_undef,
                             v != 0 ? k_select : k_unselect);
    } else if (code == k_highlight || code == k_unhighlight) {
        widget_container_event(view, source, element, time, code, value, first, second);
    } else if (code == QX_EV_SETSTATE) {
        if (second == k_select || second == k_unselect) {
            next = second == k_select ? 1 : 0;
        } else {
            default_widget_event(view, source, element, time, code, value, first, second);
            // Any other state may affect the layout, so the parent is asked to size itself again
            // after the default handling.
            post_event_handler(view, element, prv_parent_or_application(view, element), time, QX_EV_SETSIZE, k_undef,
                               k_undef, k_undef);
            return 0;
        }
    } else if (code == QX_EV_SETVALUE) {
        next = second == k_undef ? 0 : second;
    } else if (code == QX_EV_GETVALUE) {
        if (second != 0 && second != k_undef)
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = static_cast<int32_t>(v);
    }
    if (next != v) {
        pelu_set_widget_int(view, element, kpelu_attr_value, static_cast<int32_t>(next));
        // A value set with either low bit in first is applied as a state change; otherwise, and
        // for a select or unselect state, the select or unselect event itself is raised. The
        // attribute is written first, so it is already current when that is handled.
        if (code == QX_EV_SETVALUE && first != k_undef && (first & 0x3) != 0) {
            default_widget_event(view, source, element, time, QX_EV_SETSTATE, k_undef, first,
                                 next != 0 ? k_select : k_unselect);
        } else {
            default_widget_event(view, source, element, time, next != 0 ? k_select : k_unselect, k_undef, k_undef,
                                 k_undef);
        }
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// ---- tumbler view ----

namespace {

int32_t prv_limit_var(PELUview* view, int32_t tumbler) {
    return Qx_Widget_FindBelow(view, tumbler, "leading-zero-limit");
}

bool prv_is_var(PELUview* view, int32_t e) {
    // The kind of "var" is looked up once and kept. Both sides are masked, so only the index part
    // of the kind word counts.
    static const uint32_t k_var = get_svgml_kind_by_name("var", 3);
    return (pelu_elem_kind_word(view, e) & PELU_KIND_INDEX_MASK) == (k_var & PELU_KIND_INDEX_MASK);
}

}  // namespace

// After the base handling, reacts to a change reported by an element that holds a "value" text and
// a "leading-zeroes" text, and fills the latter up to the document's limit. Whatever is lacking,
// the base view's status is returned unchanged.
int32_t TumblerviewEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                         int64_t first, int64_t second) {
    int32_t status = baseview_event(view, source, element, time, code, value, first, second);
    if (status != 0 || code != k_change || !pelu_elem_valid(view, source)) return status;
    // The padding below writes to an element with this id, so a change coming from it must not
    // start another round.
    if (std::strcmp(pelu_elem_id_text(view, source), "leading-zeroes") == 0) return status;
    int32_t var = prv_limit_var(view, element);
    if (var == k_none || !prv_is_var(view, var)) return status;
    int64_t o = prv_int(view, var);
    // A limit outside 1 to 4 turns padding off. The upper bound also keeps pad within its five
    // bytes: at most three zeroes and the terminator are used.
    if (o == k_undef || o < 1 || o > 4) return status;
    int32_t text = Qx_Widget_FindBelow(view, source, "value");
    int32_t zeroes = Qx_Widget_FindBelow(view, source, "leading-zeroes");
    if (text == k_none || zeroes == k_none) return status;
    char buffer[10] = {};
    int32_t length = 0;
    if (default_widget_event(view, element, text, time, k_gettext, sizeof buffer,
                             static_cast<int64_t>(reinterpret_cast<intptr_t>(&length)),
                             static_cast<int64_t>(reinterpret_cast<intptr_t>(buffer))) != 0) {
        return status;
    }
    // With a limit of 3, the text "7" has length 1 and gets "00". An empty text, or one that is
    // long enough, writes nothing.
    if (length > 0 && length < o) {
        char pad[5] = {};
        for (int64_t i = 0; i < o - length; ++i) pad[i] = '0';
        default_widget_event(view, element, zeroes, time, k_settext, o - length, k_undef,
                             static_cast<int64_t>(reinterpret_cast<intptr_t>(pad)));
    }
    return status;
}

int32_t TumblerviewWidget_SetLeadingZeroLimit(PELUview* view, int32_t element, int32_t limit) {
    if (view == nullptr) QX_Assert_Fatal(kQxSource, 152, "TumblerviewWidget_SetLeadingZeroLimit", "view");
    // Element 0 means a search from the start of the document.
    int32_t root = element == 0 ? static_cast<int32_t>(view->start) : element;
    int32_t var = prv_limit_var(view, root);
    if (var == k_none) return prv_report("TumblerviewWidget_SetLeadingZeroLimit", 156);
    if (!prv_is_var(view, var)) return prv_report("TumblerviewWidget_SetLeadingZeroLimit", 161);
    // The limit is stored without a range check; TumblerviewEvent ignores values outside 1 to 4,
    // so 0 can be used to stop padding.
    return pelu_set_widget_int(view, var, kpelu_attr_value, limit);
}

int32_t TumblerviewWidget_SetLeadingZeroLimitHandle(PELUview* view, PELUelementHandle element, int32_t limit) {
    if (view == nullptr) QX_Assert_Fatal(kQxSource, 152, "TumblerviewWidget_SetLeadingZeroLimit", "view");
    int32_t e = pelu_handle_to_offset(view, element);
    // A handle that no longer leads to a valid element falls back to 0, and with it to the search
    // through the whole document.
    return TumblerviewWidget_SetLeadingZeroLimit(view, pelu_elem_valid(view, e) ? e : 0, limit);
}

int32_t TumblerOverlayTriggerEvent(PELUview* view, int32_t, int32_t, int64_t time, uint32_t code, int64_t, int64_t,
                                   int64_t second) {
    if (code != QX_EV_SETSTATE || (second != k_enable && second != k_disable)) return 0;
    // Searches from the document's start, so the overlay need not lie near the trigger. Enabling
    // the trigger unhighlights the overlay and disabling it highlights it; a document without an
    // overlay is left as it is.
    int32_t overlay = Qx_Widget_FindBelow(view, static_cast<int32_t>(view->start), "tumbler-overlay");
    if (overlay != k_none) Qx_Widget_Fire(view, overlay, time, second == k_enable ? k_unhighlight : k_highlight, 1);
    return 0;
}
