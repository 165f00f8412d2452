// Pointer input, hit testing and pointer events.
#include "source/pelu/libpelu/event/event_pointer.h"

#include <cstdlib>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_keys.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Turns host pointer, wheel and timer callbacks into events on elements. Each callback enters the
// loop, updates the shared event context and calls dispatch_system_event, which scales the point
// to the topmost view and records it for the velocity. A pointer event then goes to the active
// capture, if there is one, or else to the view. send_mouse_event hit-tests the point and derives
// over, out, focus and click from the elements tracked per view. Handlers may set the view's stop
// flag, so it is looked at again after they run.
constexpr int32_t k_undef = PELU_REF_UNDEFINED;
// Passed to public capture callbacks when the pointer is reset, in place of a code mapped from the
// internal one.
constexpr uint32_t k_public_mouseup = 14;
// How far a finger goes before a press inside a list becomes the list's drag.
constexpr int32_t k_drag_slop = 20;
constexpr int32_t k_cursor_hidden = static_cast<int32_t>(0xE0000000u);

// Relies on the pointer codes being numbered as one run from mousemove to wheel. A code outside
// this test reaches dispatch_system_event's view without scaling, history or capture.
bool prv_pointer_code(uint32_t code) {
    return (code >= kpelu_ev_mousemove && code <= kpelu_ev_wheel) || code == kpelu_ev_contextmenu;
}

// Missing, inherit and 0x80000000 all mean that the element decides nothing itself, so a lookup
// has to go on to its ancestors or the fallback.
bool prv_set(uint32_t v) { return v != PELU_PROP_MISSING && v != PELU_PROP_INHERIT && v != 0x80000000u; }

// An "a" that reacts to clicks lends visiblePainted and the pointer cursor to
// what it contains when it sets neither itself.
bool prv_click_link(PELUview* view, int32_t e) {
    if (pelu_elem_kind_index(view, e) != PELU_KIND_INDEX_A) return false;
    uint32_t actuate = pelu_elem_attr(view, e, kpelu_attr_actuate, 0x80000000u);
    // A link without an actuate value counts as one that reacts to clicks.
    return actuate == 0x80000000u || actuate == 0xFF || actuate == kpelu_ev_click;
}

// The fallback is PELU_PROP_MISSING so that prv_set can tell an absent attribute from a real
// value.
uint32_t prv_own(PELUview* view, int32_t e, uint32_t attribute) {
    return pelu_elem_attr(view, e, attribute, PELU_PROP_MISSING);
}

// Inherited property: own value, else the nearest ancestor's; `carrier` gets the element.
uint32_t prv_inherited(PELUview* view, int32_t e, uint32_t attribute, uint32_t fallback, bool link_lends,
                       uint32_t link_value, int32_t* carrier) {
    for (int32_t a = e; pelu_elem_valid(view, a); a = pelu_elem_parent(view, a)) {
        uint32_t v = prv_own(view, a, attribute);
        if (prv_set(v)) {
            if (carrier != nullptr) *carrier = a;
            return v;
        }
        // An element's own value has been tried first, so an explicit setting beats the link. For
        // the cursor the link also lends to itself; for pointer events it lends only to what it
        // contains. A text inside a link therefore answers with the link as carrier, and the link
        // gets the click.
        if (link_lends && prv_click_link(view, a) && (a != e || attribute == kpelu_attr_cursor)) {
            if (carrier != nullptr) *carrier = a;
            return link_value;
        }
    }
    // When nobody on the way up decides, the root element is the carrier. This is how a hit on a
    // plain shape ends up at the document root.
    if (carrier != nullptr) *carrier = static_cast<int32_t>(view->start);
    return fallback;
}

// Own property, inherited only when set to inherit.
uint32_t prv_own_or_inherit(PELUview* view, int32_t e, uint32_t attribute, uint32_t fallback) {
    // A missing attribute gives the fallback at once and the parents are not asked. Only an
    // explicit inherit climbs, to the nearest ancestor that has a real value.
    uint32_t v = prv_own(view, e, attribute);
    if (v == PELU_PROP_INHERIT) {
        for (int32_t a = pelu_elem_parent(view, e); pelu_elem_valid(view, a); a = pelu_elem_parent(view, a)) {
            uint32_t p = prv_own(view, a, attribute);
            if (prv_set(p)) return p;
        }
        return fallback;
    }
    return prv_set(v) ? v : fallback;
}

// Converts from display units to the view's viewport units. With a target width of 1280 and a
// viewport width of 640, x 100 becomes 50. An undefined coordinate stays undefined, and an unset
// or zero target size leaves that axis as it is.
void prv_scale(PELUview* view, int64_t* x, int64_t* y) {
    const svgmlumem* d = view->data;
    if (d->target_width != PELUundefined && d->target_width != 0 && *x != PELU_WORD_UNDEFINED) {
        *x = *x * d->viewport_width / d->target_width;
    }
    if (d->target_height != PELUundefined && d->target_height != 0 && *y != PELU_WORD_UNDEFINED) {
        *y = *y * d->viewport_height / d->target_height;
    }
}

// The way back from prv_scale. Both divisions truncate, so a round trip can lose a pixel: with a
// viewport of 640 and a target of 960, 100 becomes 66 and then 99.
void prv_unscale(PELUview* view, int64_t* x, int64_t* y) {
    const svgmlumem* d = view->data;
    if (d->target_width != PELUundefined && d->viewport_width != 0 && *x != PELU_WORD_UNDEFINED) {
        *x = *x * d->target_width / d->viewport_width;
    }
    if (d->target_height != PELUundefined && d->viewport_height != 0 && *y != PELU_WORD_UNDEFINED) {
        *y = *y * d->target_height / d->viewport_height;
    }
}

void prv_history(PELUeventContext* ec, uint32_t code, int64_t t, int64_t x, int64_t y, int64_t value) {
    int32_t n = ec->history_newest;
    bool moved = x != ec->history_x[n] || y != ec->history_y[n];
    // A point equal to the newest one only refreshes that slot's time. The time span to the oldest
    // slot then grows while the distance does not, so a finger resting before it lifts has a lower
    // velocity.
    int32_t slot = moved ? (n + 1) % static_cast<int32_t>(PELU_HISTORY) : n;
    auto put = [&](int32_t s, int64_t px, int64_t py) {
        ec->history_time[s] = t;
        ec->history_x[s] = static_cast<int16_t>(px);
        ec->history_y[s] = static_cast<int16_t>(py);
        ec->history_newest = s;
    };
    // Moves count only while pressed (value 1); hovering must not feed the velocity.
    if ((code == kpelu_ev_mousemove && value == 1) || code == kpelu_ev_mouseup) {
        put(slot, x, y);
    } else if (code == kpelu_ev_wheel) {
        // Wheel steps carry distances, so they are added to the newest position to form a path
        // like that of a finger.
        put(slot, x + ec->history_x[n], y + ec->history_y[n]);
    } else if (code == kpelu_ev_mousedown || code == kpelu_ev_wheelbegin) {
        // A new gesture fills the whole ring with its start point and time. Nothing of the
        // previous gesture can then enter the velocity, which stays zero until a later sample
        // arrives.
        for (int32_t s = 0; s < static_cast<int32_t>(PELU_HISTORY); ++s) put(s, x, y);
        ec->history_newest = 0;
    }
}

// With the rotation option the point is mirrored on both axes, using the size of the last view in
// the list. A second call undoes the first, which send_mouse_event relies on.
void prv_turn(PELUglueContext* ctx, int32_t* x, int32_t* y) {
    if (!glueGetFlag(ctx, PELU_OPT_ROTATED)) return;
    PELUview* last = pelu_last_view(ctx);
    if (last == nullptr) return;
    int32_t w = 0, h = 0;
    pelu_view_size(last, &w, &h);
    *x = w - *x;
    *y = h - *y;
}

// One delivery from the system; false once the view's stop flag is set.
bool prv_deliver(PELUview* view, int32_t e, int64_t t, uint32_t code, int64_t x, int64_t y, int64_t value, bool animate,
                 bool links) {
    // An undefined element is no error: nothing is sent and the caller may go on, which covers a
    // pointer over empty ground.
    if (!pelu_elem_valid(view, e)) return view->data->stop == 0;
    call_event_handler(view, PELU_REF_SYSTEM, e, t, code, x, y, value);
    // The handler may have reset the pointer, which sets stop. The animations and links of an
    // event that was cut short must not run.
    if (view->data->stop) return false;
    if (animate) trigger_event_animations(view, static_cast<uint32_t>(e), t, code, 0);
    if (links) follow_svgml_links(view, e, code, x, y, nullptr, nullptr, 1);
    return view->data->stop == 0;
}

int32_t prv_capture(PELUview* view, int32_t element, void* user, PELUcapturePublic pub, PELUcaptureInternal internal,
                    const char* name) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr || !pelu_elem_valid(view, element) || (pub == nullptr && internal == nullptr)) {
        return glueReportError(PELU_ERR_INVALID, name, __LINE__), PELU_ERR_INVALID;
    }
    for (PELUcaptureSlot& slot : ec->captures) {
        // The used slots have no gaps, so the first free one lies on top of the stack. The depth
        // is not raised here: a capture taken while slot 0 is in use lands in slot 1 and sees only
        // events dispatched from within slot 0's callback.
        if (slot.public_callback != nullptr || slot.internal_callback != nullptr) continue;
        slot.view = view;
        // The slot keeps a persistent handle instead of an offset; the offset is looked up afresh
        // for each event. prv_remove_capture deletes the handle.
        slot.element = create_persistent_xml_elem_handle(view, static_cast<uint32_t>(element));
        slot.user = user;
        slot.public_callback = pub;
        slot.internal_callback = internal;
        return 0;
    }
    // Reached when every slot is taken; the capture is refused and existing ones stay as they are.
    return glueReportError(PELU_ERR_INVALID, name, __LINE__), PELU_ERR_INVALID;
}

bool prv_slot_used(const PELUcaptureSlot& slot) {
    return slot.public_callback != nullptr || slot.internal_callback != nullptr;
}

// A view deleted without finishing leaves its captures behind: their view
// pointer must not be followed, so a slot counts only while its view is listed.
bool prv_view_listed(PELUglueContext* ctx, const PELUview* view) {
    if (ctx == nullptr || view == nullptr) return false;
    // Compares addresses only and never reads through the pointer being looked for.
    for (PELUview* v = pelu_first_view(ctx); v != nullptr; v = v->next) {
        if (v == view) return true;
    }
    return false;
}

// The handle is the view's to delete, so a slot whose view is gone only leaves the stack.
void prv_remove_capture(PELUeventContext* ec, uint32_t index, bool view_alive = true) {
    PELUcaptureSlot& slot = ec->captures[index];
    if (view_alive && slot.element != 0) delete_xml_elem_handle(slot.view, slot.element);
    // Removing a slot below the current depth moves the running one down by one, so the depth
    // follows. With depth 2, removing slot 0 puts slot 1 in its place and gives depth 1.
    if (static_cast<int32_t>(index) < ec->capture_depth) --ec->capture_depth;
    // Closing the gap keeps the used slots in one run from 0. The search for a free slot and the
    // test for an active one both depend on it.
    for (uint32_t i = index; i + 1 < PELU_CAPTURES; ++i) ec->captures[i] = ec->captures[i + 1];
    ec->captures[PELU_CAPTURES - 1] = PELUcaptureSlot{};
}

int32_t prv_call_capture(PELUview* view, const PELUcaptureSlot& slot, int32_t element, int64_t t, uint32_t code,
                         int64_t x, int64_t y, int64_t value) {
    // Public callbacks get a handle and a mapped event code, internal ones the element offset and
    // the internal code. A handle made just for this call is deleted once the callback returns.
    if (slot.public_callback != nullptr) {
        bool temporary = false;
        uint32_t h = pelu_offset_to_handle(view, element, &temporary);
        int64_t f = x, s = y;
        uint32_t pcode = map_xml_event_to_pelu_event(code);
        int32_t status = slot.public_callback(view, PELU_HANDLE_SYSTEM, h, slot.user, t, pcode, f, s, value);
        if (temporary) delete_xml_elem_handle(view, h);
        return status;
    }
    return slot.internal_callback(view, element, slot.user, t, code, x, y, value);
}

// Runs the callback of capture slot d with the depth raised, so that an event
// it dispatches consults the next slot. The callback may release captures, its
// own among them, and every release of a slot below the raised depth lowers it:
// afterwards the depth is that of this capture's slot now, or, when the capture
// is gone, that of the slot that moved into its place. A plain decrement would
// take it to -1 after a callback that released its own capture.
void prv_run_capture(PELUeventContext* ec, uint32_t d, int32_t element, int64_t t, uint32_t code, int64_t x, int64_t y,
                     int64_t value, bool reset) {
    // Works on a copy, because a release inside the callback shifts the array and the entry at d
    // may then belong to another capture.
    const PELUcaptureSlot slot = ec->captures[d];
    ec->capture_depth = static_cast<int32_t>(d) + 1;
    if (reset && slot.public_callback != nullptr) {
        bool temporary = false;
        uint32_t h = pelu_offset_to_handle(slot.view, element, &temporary);
        slot.public_callback(slot.view, PELU_HANDLE_SYSTEM, h, slot.user, t, k_public_mouseup, x, y, value);
        if (temporary) delete_xml_elem_handle(slot.view, h);
    } else {
        prv_call_capture(slot.view, slot, element, t, code, x, y, value);
    }
    // The capture is recognised by view and handle, since its index may have changed. From slot 1
    // the depth is 2; if the callback releases slot 0 the depth drops to 1, the capture is still
    // found, and the result is 0, where it now sits. If it releases only itself from slot 0, the
    // depth goes from 1 to 0 and nothing more is taken off.
    bool kept = false;
    for (const PELUcaptureSlot& s : ec->captures) {
        kept = kept || (prv_slot_used(s) && s.view == slot.view && s.element == slot.element);
    }
    int32_t depth = ec->capture_depth - (kept ? 1 : 0);
    ec->capture_depth = depth < 0 ? 0 : (depth > static_cast<int32_t>(PELU_CAPTURES) ? PELU_CAPTURES : depth);
}

// The slot the pointer is captured by now, or -1: slots whose view has gone are dropped on the way.
int32_t prv_active_capture(PELUeventContext* ec) {
    // The depth is also the index of the next capture to ask: 0 outside callbacks, one more for
    // each callback that is running.
    int32_t d = ec->capture_depth;
    while (d >= 0 && d < static_cast<int32_t>(PELU_CAPTURES) && prv_slot_used(ec->captures[d])) {
        if (prv_view_listed(ec->glue, ec->captures[d].view)) return d;
        // The slots above move down, so the loop looks at the same index again. The handle is left
        // alone because its view is no longer listed.
        prv_remove_capture(ec, static_cast<uint32_t>(d), false);
    }
    return -1;
}

}  // namespace

// ---- properties ----

uint8_t get_svgml_focusable(PELUview* view, int32_t element) {
    // Not inherited by default: a child of a focusable element is not focusable itself, which is
    // why a click searches upwards for the element to focus.
    return static_cast<uint8_t>(prv_own_or_inherit(view, element, kpelu_attr_focusable, PELU_FOCUSABLE_FALSE));
}
uint8_t get_svgml_system_events(PELUview* view, int32_t element) {
    return static_cast<uint8_t>(prv_own_or_inherit(view, element, kpelu_attr_system_events, PELU_PROP_NONE));
}
uint8_t get_svgml_script_events(PELUview* view, int32_t element) {
    return static_cast<uint8_t>(prv_own_or_inherit(view, element, kpelu_attr_script_events, PELU_PROP_NONE));
}
uint8_t get_svgml_display(PELUview* view, int32_t element) {
    return static_cast<uint8_t>(prv_own_or_inherit(view, element, kpelu_attr_display, 2));
}
uint8_t get_svgml_cursor(PELUview* view, int32_t element) {
    return static_cast<uint8_t>(
        prv_inherited(view, element, kpelu_attr_cursor, PELU_CURSOR_DEFAULT, true, PELU_CURSOR_POINTER, nullptr));
}
uint8_t get_svgml_visibility(PELUview* view, int32_t element) {
    return static_cast<uint8_t>(prv_inherited(view, element, kpelu_attr_visibility, 1, false, 0, nullptr));
}
uint32_t get_svgml_fill(PELUview* view, int32_t element) {
    // Takes the nearest fill that is neither 0x80000000 nor 0x40000000; with none up to the root
    // the answer is 0.
    for (int32_t a = element; pelu_elem_valid(view, a); a = pelu_elem_parent(view, a)) {
        if (!pelu_elem_has_attr(view, a, kpelu_attr_fill)) continue;
        uint32_t v = pelu_elem_attr(view, a, kpelu_attr_fill, 0x80000000u);
        if (v != 0x80000000u && v != 0x40000000u) return v;
    }
    return 0;
}

// Answers which element receives pointer events for a drawn element: the carrier of the
// pointer-events value, often an ancestor, or undefined when the point should fall through to what
// lies beneath.
int32_t get_pointer_event_target(PELUview* view, int32_t element) {
    if (!pelu_elem_has_attr(view, element, kpelu_attr_pointer_events)) return k_undef;
    int32_t candidate = k_undef;
    uint32_t value = prv_inherited(view, element, kpelu_attr_pointer_events, PELU_PE_VISIBLE_PAINTED, true,
                                   PELU_PE_VISIBLE_PAINTED, &candidate);
    // Display is looked up on the drawn element itself, not on the carrier, and so are visibility
    // and fill below.
    if (value == PELU_PROP_NONE || get_svgml_display(view, element) == PELU_PROP_NONE) return k_undef;
    bool visible = get_svgml_visibility(view, element) != 0;
    bool painted = get_svgml_fill(view, element) != PELU_COLOUR_NONE;
    // The first group takes the pointer even when the shape is hidden or unfilled. A shape with
    // fill none under visiblePainted gives undefined, while the same shape under visible is still
    // hit as long as it is visible.
    switch (value) {
        case PELU_PE_FILL:
        case PELU_PE_ALL:
        case PELU_PE_INTERIOR:
        case PELU_PE_MONITOR:
        case PELU_PE_PASSTHROUGH: return candidate;
        case PELU_PE_VISIBLE: return visible ? candidate : k_undef;
        case PELU_PE_PAINTED: return painted ? candidate : k_undef;
        case PELU_PE_VISIBLE_PAINTED: return visible && painted ? candidate : k_undef;
        default: return k_undef;
    }
}

bool element_accepts_event(PELUview* view, int32_t element, uint32_t code) {
    if (code == kpelu_ev_keypress) return get_svgml_focusable(view, element) == PELU_FOCUSABLE_TRUE;
    // The element has to be its own target; one that merely inherits the value from an ancestor
    // does not accept the event. Like the test for system events below, this depends on the
    // numeric order of the codes.
    if (code >= kpelu_ev_mousemove && code <= kpelu_ev_wheel) return get_pointer_event_target(view, element) == element;
    if (code >= kpelu_ev_activate && code <= kpelu_ev_resume) {
        return get_svgml_system_events(view, element) == PELU_SYSTEM_EVENTS_ALL;
    }
    return false;
}

int32_t pelu_hit_test(PELUview* view, int32_t x, int32_t y) {
    PELUcanvas* canvas = glueGetCanvasContext(view->glue);
    if (canvas == nullptr) return k_undef;
    // The renderer's selection pass draws the view as the display shows it,
    // scaled from its viewport to its target size, and tests outlines on the
    // screen: it is asked about the point where the display has it. The
    // element boxes that stand in without a renderer are in the view's units.
    int64_t px = x, py = y;
    if (get_canvas_graphics(canvas) != nullptr) prv_unscale(view, &px, &py);
    // The pick has to be begun, drawn and ended before its hits are read, because ending it is
    // what puts a renderer's hits in the list.
    if (begin_canvas_pick(canvas, static_cast<int32_t>(px), static_cast<int32_t>(py)) != 0) return k_undef;
    draw_svgml_pick(view);
    end_canvas_pick(canvas);
    // Hits come topmost first. One without an event target is looked through, so a decoration
    // above a button does not block it; running out of hits means undefined.
    for (int32_t i = 0;; ++i) {
        int32_t e = get_canvas_pick(canvas, i, k_undef);
        if (e == k_undef) return k_undef;
        int32_t target = get_pointer_event_target(view, e);
        if (target != k_undef) return target;
    }
}

// The scrolling list round a pressed element that is not the list itself (a
// button on one of its items), or undefined.
int32_t prv_list_round(PELUview* view, int32_t pressed) {
    // A press on the list itself needs no sharing, since the list already gets those events as the
    // target.
    if (!pelu_elem_valid(view, pressed) || is_touch_list(view, pressed)) return k_undef;
    for (int32_t e = pelu_elem_parent(view, pressed); pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        if (is_touch_list(view, e)) return e;
    }
    return k_undef;
}

// The pressed element lets go without a click. Its lift is for the element
// alone: one with no handler of its own inside the list (a row's text, an
// item's ground) would hand it on to the list, which holds the finger now and
// would take it for the end of the drag it has just begun.
void prv_cancel_press(PELUview* view, int32_t list, int64_t t, int64_t x, int64_t y) {
    // Both tracked entries are cleared before any handler runs, so a handler that resets the
    // pointer does not send a second lift, and the later real lift finds nothing to click.
    PELUelementOffset& pressed = pelu_view_tracked(view, kpelu_tracked_pressed);
    auto p = static_cast<int32_t>(pressed);
    pressed = PELUundefined;
    pelu_view_tracked(view, kpelu_tracked_click_candidate) = PELUundefined;
    if (pelu_elem_valid(view, p) && p != list) {
        if (event_receiver(view, p) != list) {
            // The undefined value marks a lift that is no click; a real lift is delivered with the
            // value 1.
            call_event_handler(view, PELU_REF_SYSTEM, p, t, kpelu_ev_mouseup, x, y, PELU_WORD_UNDEFINED);
        }
        trigger_event_animations(view, static_cast<uint32_t>(p), t, kpelu_ev_mouseup, 0);
    }
}

// A finger put on an element inside a list is the list's as well: the list
// sees the press, the moves and the lift, and once it takes the pointer (the
// finger went past the drag slop) the element's press is cancelled, so the
// drag scrolls and nothing is clicked. True when the list took the pointer.
bool prv_offer_to_list(PELUview* view, int32_t list, int64_t t, uint32_t code, int64_t x, int64_t y, int64_t value) {
    if (!pelu_elem_valid(view, list)) return false;
    PELUeventContext* ec = pelu_view_event_context(view);
    // With a capture already active the pointer belongs to someone else, and the list is not
    // asked.
    if (ec == nullptr || prv_active_capture(ec) >= 0) return false;
    call_event_handler(view, PELU_REF_SYSTEM, list, t, code, x, y, value);
    // The list takes the pointer by making a capture in its handler, so an active capture after
    // the call is the sign that it did.
    if (prv_active_capture(ec) < 0) return false;
    prv_cancel_press(view, list, t, x, y);
    return true;
}

// ---- host callbacks ----

int32_t glue_mouse(PELUglueContext* ctx, uint32_t tick, int32_t button, int32_t state, int32_t x, int32_t y) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    // Turned before it is stored, so the pointer position, the long tap origin and the event all
    // use the same orientation.
    prv_turn(ctx, &x, &y);
    ec->pointer_x = x;
    ec->pointer_y = y;
    if (button == 0 && (state == 0 || state == 1)) ec->pointer_down = state == 0 ? 1 : 0;
    PELUview* list = pelu_first_view(ctx);
    if (button == 0 && state == 0) {
        bool pending = ec->longtap_due != 0;
        ec->longtap_due = static_cast<int64_t>(tick) + PELU_LONGTAP_MS;
        ec->longtap_x = static_cast<int16_t>(x);
        ec->longtap_y = static_cast<int16_t>(y);
        // A press that finds a deadline still set only moves it. The timer already running sees
        // the later deadline when it fires and waits for the rest.
        if (!pending) glueTimerFunc(ctx, PELU_LONGTAP_MS, longtap_timer_callback, 0);
        dispatch_system_event(list, tick, kpelu_ev_mousedown, x, y, 1);
    } else if (button == 0 && state == 1) {
        // Zero means no long tap is waited for. The timer is not cancelled; it fires, finds zero
        // and does nothing.
        ec->longtap_due = 0;
        dispatch_system_event(list, tick, kpelu_ev_mouseup, x, y, 1);
    } else if (button == 1 && state == 0) {
        dispatch_system_event(list, tick, kpelu_ev_contextmenu, x, y, 2);
    }
    // A nested call leaves this to the outer one, which entered the loop and has to close it.
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

namespace {
int32_t handle_pointer_motion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y, int32_t pressed) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    prv_turn(ctx, &x, &y);
    ec->pointer_x = x;
    ec->pointer_y = y;
    ec->pointer_down = pressed;
    // Checked on each axis in display units, before any scaling. A finger exactly
    // PELU_LONGTAP_SLOP away still counts as resting; one unit more gives up the long tap.
    if (ec->longtap_due != 0 && (x - ec->longtap_x > PELU_LONGTAP_SLOP || ec->longtap_x - x > PELU_LONGTAP_SLOP ||
                                 y - ec->longtap_y > PELU_LONGTAP_SLOP || ec->longtap_y - y > PELU_LONGTAP_SLOP)) {
        ec->longtap_due = 0;
    }
    // The pressed state travels as the event's value: 1 feeds the velocity history, 0 allows
    // hovering onto new elements.
    dispatch_system_event(pelu_first_view(ctx), tick, kpelu_ev_mousemove, x, y, pressed);
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}
}  // namespace

int32_t glue_motion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y) {
    return handle_pointer_motion(ctx, tick, x, y, 1);
}

int32_t glue_passive_motion(PELUglueContext* ctx, uint32_t tick, int32_t x, int32_t y) {
    return handle_pointer_motion(ctx, tick, x, y, 0);
}

int32_t glue_wheel(PELUglueContext* ctx, uint32_t tick, const PELUwheelRecord* record) {
    if (record == nullptr) return PELU_ERR_INVALID;
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    PELUview* list = pelu_first_view(ctx);
    auto defined = [](int16_t v) { return v != PELU_WHEEL_UNDEFINED; };
    // A record without the begin flag also opens a gesture when none is active, so steps always
    // have a wheel target chosen first. One record may carry begin, step and end, handled in that
    // order.
    if ((record->flags & PELU_WHEEL_BEGIN) || !ec->wheel_active) {
        int64_t x = record->x, y = record->y;
        // If either coordinate is missing both are replaced: by the last pointer position, or by
        // the middle of the top view while pointer_down is still undefined.
        if (!defined(record->x) || !defined(record->y)) {
            if (ec->pointer_down != k_undef) {
                x = ec->pointer_x;
                y = ec->pointer_y;
            } else {
                PELUview* top = get_topmost_svgml_view(list);
                x = top != nullptr ? top->data->viewport_width / 2 : 0;
                y = top != nullptr ? top->data->viewport_height / 2 : 0;
            }
        }
        ec->wheel_active = 1;
        dispatch_system_event(list, tick, kpelu_ev_wheelbegin, x, y, 1);
    }
    if (record->flags & PELU_WHEEL_STEP) {
        dispatch_system_event(list, tick, kpelu_ev_wheel, defined(record->dx) ? record->dx : 0,
                              defined(record->dy) ? record->dy : 0, 1);
    }
    if (record->flags & PELU_WHEEL_END) {
        int32_t vx = record->end_vx, vy = record->end_vy;
        // One missing end velocity is enough to take both from the recorded path.
        if (!defined(record->end_vx) || !defined(record->end_vy)) get_pointer_velocity(list, &vx, &vy);
        dispatch_system_event(list, tick, kpelu_ev_wheelend, vx, vy, 1);
        ec->wheel_active = 0;
    }
    if (entered == 1) pelu_event_leave_actions(ctx, tick);
    return 0;
}

int32_t longtap_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t) {
    int32_t entered = pelu_event_enter_actions(ctx);
    if (entered < 0) return PELU_ERR_INVALID;
    PELUeventContext* ec = pelu_event_context(ctx);
    int64_t t = tick;
    if (ec->longtap_due != 0) {
        // Within 10 ms of the deadline counts as due. With a deadline of 1500, a timer at 1200
        // waits another 300, while one at 1490 fires the long tap.
        if (t + 10 < ec->longtap_due) {
            glueTimerFunc(ctx, static_cast<uint32_t>(ec->longtap_due - t), longtap_timer_callback, 0);
        } else {
            ec->longtap_due = 0;
            PELUview* last = pelu_last_view(ctx);
            // Dropping the click candidate keeps the lift after a long tap from also being a
            // click.
            if (last != nullptr) pelu_view_tracked(last, kpelu_tracked_click_candidate) = PELUundefined;
            dispatch_system_event(pelu_first_view(ctx), t, kpelu_ev_longtap, ec->longtap_x, ec->longtap_y, 0);
        }
    }
    if (entered == 1) pelu_event_leave_actions(ctx, t);
    return 0;
}

// ---- dispatch ----

int32_t dispatch_system_event(PELUview* list, int64_t time, uint32_t code, int64_t x, int64_t y, int64_t value) {
    PELUeventContext* ec = pelu_view_event_context(list);
    // Any view of the context may be passed; the search for the topmost one starts at the bottom
    // of the list.
    PELUview* top = list != nullptr ? get_topmost_svgml_view(pelu_first_view(list->glue)) : nullptr;
    if (ec == nullptr || top == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "dispatch_system_event", __LINE__), PELU_ERR_INVALID;
    }
    if (time == PELU_TIME_NOW) time = glueGetTicks();
    bool pointer = prv_pointer_code(code);
    if (pointer) {
        prv_scale(top, &x, &y);
        // Recorded before captures are asked, so the velocity is also right for a drag that one of
        // them handles.
        prv_history(ec, code, time, x, y, value);
        int32_t d = prv_active_capture(ec);
        if (d >= 0) {
            PELUview* captor = ec->captures[d].view;
            // A captor that is closing or not interactive is passed over, and the event goes to
            // the topmost view instead.
            if ((captor->flags_b & PELU_VIEW_INTERACTIVE) && !(captor->flags_b & PELU_VIEW_CLOSING)) {
                int32_t element = static_cast<int32_t>(get_xml_elem_handle_offset(captor, ec->captures[d].element));
                // The point was scaled for the top view, so it goes back to display units first
                // and then to those of the captor's view, which may have another size.
                prv_unscale(top, &x, &y);
                prv_scale(captor, &x, &y);
                prv_run_capture(ec, static_cast<uint32_t>(d), element, time, code, x, y, value, false);
                return 0;
            }
        }
    }
    if ((top->flags_b & PELU_VIEW_INTERACTIVE) && !(top->flags_b & PELU_VIEW_CLOSING)) {
        send_system_event(top, static_cast<int32_t>(top->start), time, code, x, y, value, 0);
    }
    return 0;
}

int32_t send_mouse_event(PELUview* view, int64_t t, uint32_t code, int64_t x, int64_t y, int64_t value) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr || glueGetCanvasContext(view->glue) == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "send_mouse_event", __LINE__), PELU_ERR_INVALID;
    }
    PELUglueContext* ctx = view->glue;
    svgmlumem* d = view->data;
    // The lift compares against these: the height tells a drag from a click, and the time rejects
    // a click dated before its press.
    if (code == kpelu_ev_mousedown) {
        d->press_time = t;
        d->press_x = static_cast<int32_t>(x);
        d->press_y = static_cast<int32_t>(y);
    }
    auto hx = static_cast<int32_t>(x == PELU_WORD_UNDEFINED ? ec->pointer_x : x);
    auto hy = static_cast<int32_t>(y == PELU_WORD_UNDEFINED ? ec->pointer_y : y);
    // Takes back the turn made by the host callback, because the pick works on the document as it
    // is drawn, which is turned as well.
    prv_turn(ctx, &hx, &hy);
    int32_t hit = pelu_hit_test(view, hx, hy);
    PELUelementOffset& target = pelu_view_tracked(view, kpelu_tracked_pointer_target);
    // The pointer target is set at the start of a gesture and kept until its end, so monitors go
    // on hearing a finger that has left them.
    if (code == kpelu_ev_mousedown || code == kpelu_ev_longtap || code == kpelu_ev_wheelbegin) {
        target = static_cast<PELUelementOffset>(hit);
    }
    d->stop = 0;
    auto pt = static_cast<int32_t>(target);
    // Monitors hear the event first, from the target up to the root, whatever becomes of it
    // afterwards.
    for (int32_t e = pt; pelu_elem_valid(view, e); e = pelu_elem_parent(view, e)) {
        if (prv_own(view, e, kpelu_attr_pointer_events) == PELU_PE_MONITOR) {
            call_event_handler(view, PELU_REF_SYSTEM, e, t, code, x, y, value);
        }
    }
    uint32_t own_target = pelu_elem_valid(view, pt) ? prv_own(view, pt, kpelu_attr_pointer_events) : 0;
    uint32_t own_hit = pelu_elem_valid(view, hit) ? prv_own(view, hit, kpelu_attr_pointer_events) : 0;
    // A passthrough element lets the view below have the event too, with the point converted to
    // that view's units. The call repeats there, so several stacked views can each pass it on.
    if (own_target == PELU_PE_PASSTHROUGH || own_hit == PELU_PE_PASSTHROUGH) {
        PELUview* below = get_svgml_view_below(view);
        if (below != nullptr && (below->flags_b & PELU_VIEW_INTERACTIVE)) {
            int64_t bx = x, by = y;
            prv_unscale(view, &bx, &by);
            prv_scale(below, &bx, &by);
            send_mouse_event(below, t, code, bx, by, value);
        }
    }
    // When the target itself is a monitor or passthrough it has had its share above, and this view
    // does no hover, press or click handling.
    if (own_target == PELU_PE_MONITOR || own_target == PELU_PE_PASSTHROUGH) d->stop = 1;
    // Cleared before the early return, or the target would outlive its gesture; pt still holds the
    // old value.
    if (code == kpelu_ev_mouseup || code == kpelu_ev_wheelend) target = PELUundefined;
    if (d->stop) return 0;
    glueNotifyUiEvent(ctx, pelu_elem_valid(view, hit) ? get_svgml_cursor(view, hit) : PELU_CURSOR_DEFAULT, nullptr);
    PELUelementOffset& hovered = pelu_view_tracked(view, kpelu_tracked_hovered);
    PELUelementOffset& pressed = pelu_view_tracked(view, kpelu_tracked_pressed);
    PELUelementOffset& candidate = pelu_view_tracked(view, kpelu_tracked_click_candidate);
    PELUelementOffset& wheel = pelu_view_tracked(view, kpelu_tracked_wheel_target);
    // The first pointer event after keyboard use replays the mouseover animation of the element
    // still hovered.
    if (ec->keyboard_mode) {
        ec->keyboard_mode = 0;
        if (hovered != PELUundefined) trigger_event_animations(view, hovered, t, kpelu_ev_mouseover, 0);
    }
    // Out goes before over. Leaving the element also drops the click candidate, so sliding off a
    // button and back onto it before lifting does not click.
    if (hovered != PELUundefined && static_cast<int32_t>(hovered) != hit) {
        auto old = static_cast<int32_t>(hovered);
        call_event_handler(view, PELU_REF_SYSTEM, old, t, kpelu_ev_mouseout, x, y, value);
        if (!d->stop) {
            trigger_event_animations(view, static_cast<uint32_t>(old), t, kpelu_ev_mouseout, 0);
            follow_svgml_links(view, old, kpelu_ev_mouseout, x, y, nullptr, nullptr, 1);
        }
        hovered = PELUundefined;
        candidate = PELUundefined;
        if (d->stop) return 0;
    }
    // A new element is hovered only by an unpressed pointer or by the press itself; a finger
    // dragged across other elements does not light them up.
    if (hit != k_undef && static_cast<int32_t>(hovered) != hit &&
        (value == 0 || (code == kpelu_ev_mousedown && value == 1))) {
        hovered = static_cast<PELUelementOffset>(hit);
        if (!prv_deliver(view, hit, t, kpelu_ev_mouseover, x, y, value, true, true)) return 0;
    }
    // At mousedown the pressed entry is still that of an earlier gesture, so the list is looked up
    // from the new hit further down instead.
    const int32_t list = code == kpelu_ev_mousedown ? k_undef : prv_list_round(view, static_cast<int32_t>(pressed));
    switch (code) {
        case kpelu_ev_mouseup: {
            // The list hears the lift before the element is clicked, which may
            // take the view away. A finger that went past the drag slop before
            // it lifted (its moves folded into the lift) dragged the list.
            if (pelu_elem_valid(view, list)) {
                (void)prv_offer_to_list(view, list, t, code, x, y, value);
                // Only the vertical distance counts. Pressed at 300 and lifted at 325, the finger
                // moved 25 and the press is cancelled; lifted at 320 it is still a click.
                if (y != PELU_WORD_UNDEFINED && std::abs(static_cast<int32_t>(y) - d->press_y) > k_drag_slop) {
                    prv_cancel_press(view, list, t, x, y);
                }
            }
            if (pressed != PELUundefined) {
                auto p = static_cast<int32_t>(pressed);
                // Cleared before delivery so that a reset made by the handler does not lift the
                // same element twice.
                pressed = PELUundefined;
                if (!prv_deliver(view, p, t, kpelu_ev_mouseup, x, y, 1, true, true)) return 0;
            }
            // A click needs the lift to hit the element that was pressed and a value that is set
            // and not zero.
            if (candidate != PELUundefined && static_cast<int32_t>(candidate) == hit && value != PELU_WORD_UNDEFINED &&
                value != 0) {
                // Focus goes to the nearest focusable element from the hit upwards; when there is
                // none the present focus is removed.
                int32_t focus = hit;
                while (pelu_elem_valid(view, focus) && get_svgml_focusable(view, focus) != PELU_FOCUSABLE_TRUE) {
                    focus = pelu_elem_parent(view, focus);
                }
                if (pelu_elem_valid(view, focus)) {
                    set_event_focus(view, focus, 1, 1, x, y, value);
                } else {
                    set_event_focus(view, k_undef, 0, 0, x, y, value);
                }
                // Checked again because changing the focus may have stopped the view.
                if (!d->stop && t >= d->press_time) {
                    candidate = PELUundefined;
                    if (!prv_deliver(view, hit, t, kpelu_ev_click, x, y, PELU_WORD_UNDEFINED, true, true)) return 0;
                }
            }
            pressed = PELUundefined;
            candidate = PELUundefined;
            break;
        }
        case kpelu_ev_mousemove:
            // Once the list has taken the pointer, the element under the finger no longer sees
            // this move.
            if (prv_offer_to_list(view, list, t, code, x, y, value)) break;
            prv_deliver(view, hit, t, kpelu_ev_mousemove, x, y, value, false, false);
            break;
        case kpelu_ev_mousedown:
        case kpelu_ev_longtap:
            // A long tap shares the delivery but leaves the pressed element alone, so it does not
            // start a second press.
            if (code == kpelu_ev_mousedown) {
                pressed = static_cast<PELUelementOffset>(hit);
                candidate = static_cast<PELUelementOffset>(hit);
            }
            if (!prv_deliver(view, hit, t, code, x, y, value, true, true)) break;
            if (code == kpelu_ev_mousedown)
                (void)prv_offer_to_list(view, prv_list_round(view, hit), t, code, x, y, value);
            break;
        case kpelu_ev_wheel:
            // Steps go to the element chosen at wheelbegin, even if scrolling has since moved
            // another one under the pointer. Missing distances count as 0.
            if (wheel != PELUundefined) {
                prv_deliver(view, static_cast<int32_t>(wheel), t, kpelu_ev_wheel, x == PELU_WORD_UNDEFINED ? 0 : x,
                            y == PELU_WORD_UNDEFINED ? 0 : y, value, false, false);
            }
            break;
        case kpelu_ev_wheelend:
            // An end with value 0 or undefined is dropped without telling the element, but the
            // wheel target is cleared either way.
            if (value != PELU_WORD_UNDEFINED && value != 0 && wheel != PELUundefined) {
                call_event_handler(view, PELU_REF_SYSTEM, static_cast<int32_t>(wheel), t, kpelu_ev_wheelend, x, y,
                                   value);
                if (pelu_elem_valid(view, hit)) trigger_event_animations(view, static_cast<uint32_t>(hit), t, code, 0);
            }
            wheel = PELUundefined;
            break;
        case kpelu_ev_wheelbegin:
            if (hit != k_undef) {
                // Set before the handler runs, so a reset inside it also clears the new wheel
                // target.
                wheel = static_cast<PELUelementOffset>(hit);
                prv_deliver(view, hit, t, code, x == PELU_WORD_UNDEFINED ? ec->pointer_x : x,
                            y == PELU_WORD_UNDEFINED ? ec->pointer_y : y, value, true, false);
            }
            break;
        case kpelu_ev_contextmenu:
            reset_event_pointer(view);
            // The reset has just set stop to break off events in progress. It must be cleared
            // here, or prv_deliver would return before the animations and links of the context
            // menu.
            d->stop = 0;
            if (hit != k_undef) {
                prv_deliver(view, hit, t, code, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, true,
                            true);
            }
            break;
        default: break;
    }
    return 0;
}

// ---- captures and resets ----

int32_t capture_event_pointer(PELUview* view, int32_t element, void* user, PELUcaptureInternal callback) {
    return prv_capture(view, element, user, nullptr, callback, "capture_event_pointer");
}

int32_t capture_pointer_events(PELUview* view, int32_t element, void* user, PELUcapturePublic callback) {
    return prv_capture(view, element, user, callback, nullptr, "capture_pointer_events");
}

// Frees the first slot that this view and element hold, so an element that captured twice has to
// release twice. Finding none still answers 0.
int32_t release_event_pointer(PELUview* view, int32_t element) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return PELU_ERR_INVALID;
    for (uint32_t i = 0; i < PELU_CAPTURES; ++i) {
        PELUcaptureSlot& slot = ec->captures[i];
        if (slot.view == view && prv_slot_used(slot) &&
            static_cast<int32_t>(get_xml_elem_handle_offset(view, slot.element)) == element) {
            prv_remove_capture(ec, i);
            return 0;
        }
    }
    return 0;
}

int32_t cancel_event_pointer_captures(PELUview* view) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return PELU_ERR_INVALID;
    for (uint32_t i = 0; i < PELU_CAPTURES;) {
        PELUcaptureSlot& slot = ec->captures[i];
        if (slot.view == view && prv_slot_used(slot)) {
            // The index stays put after a removal, since the next slot has moved into this place.
            prv_remove_capture(ec, i);
        } else {
            ++i;
        }
    }
    return 0;
}

// Ends whatever gesture is under way in this view and in those before it in the list, by sending
// the lifts and outs that would otherwise never come. Their value is undefined so that they can be
// told from real input.
void reset_event_pointer(PELUview* view) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return;
    int64_t t = glueGetTicks();
    int64_t x = ec->pointer_x, y = ec->pointer_y;
    for (PELUview* v = view; v != nullptr; v = v->previous) {
        if (!(v->flags_b & PELU_VIEW_INTERACTIVE)) continue;
        if (!ec->keyboard_mode) glueNotifyUiEvent(v->glue, PELU_CURSOR_DEFAULT, nullptr);
        // Cleared ahead of the handlers, so the lifts sent below cannot leave a click pending.
        pelu_view_tracked(v, kpelu_tracked_click_candidate) = PELUundefined;
        auto pt = static_cast<int32_t>(pelu_view_tracked(v, kpelu_tracked_pointer_target));
        for (int32_t e = pt; pelu_elem_valid(v, e); e = pelu_elem_parent(v, e)) {
            if (prv_own(v, e, kpelu_attr_pointer_events) == PELU_PE_MONITOR) {
                call_event_handler(v, PELU_REF_SYSTEM, e, t, kpelu_ev_mouseup, x, y, PELU_WORD_UNDEFINED);
            }
        }
        for (ePeluTracked which : {kpelu_tracked_pressed, kpelu_tracked_wheel_target}) {
            auto e = static_cast<int32_t>(pelu_view_tracked(v, which));
            // Monitors are left out here because the walk up from the pointer target serves them.
            if (pelu_elem_valid(v, e) && prv_own(v, e, kpelu_attr_pointer_events) != PELU_PE_MONITOR) {
                call_event_handler(v, PELU_REF_SYSTEM, e, t, kpelu_ev_mouseup, x, y, PELU_WORD_UNDEFINED);
                trigger_event_animations(v, static_cast<uint32_t>(e), t, kpelu_ev_mouseup, 0);
            }
        }
        auto hovered = static_cast<int32_t>(pelu_view_tracked(v, kpelu_tracked_hovered));
        if (pelu_elem_valid(v, hovered)) {
            call_event_handler(v, PELU_REF_SYSTEM, hovered, t, kpelu_ev_mouseout, x, y, PELU_WORD_UNDEFINED);
            trigger_event_animations(v, static_cast<uint32_t>(hovered), t, kpelu_ev_mouseout, 0);
        }
        int32_t d = prv_active_capture(ec);
        // A capture held by another view is left for that view's turn in the loop, or untouched if
        // the loop does not reach it.
        if (d >= 0 && ec->captures[d].view == v) {
            int32_t element = static_cast<int32_t>(get_xml_elem_handle_offset(v, ec->captures[d].element));
            prv_run_capture(ec, static_cast<uint32_t>(d), element, t, kpelu_ev_mouseup, x, y, PELU_WORD_UNDEFINED,
                            true);
        }
        // Cleared only after the handlers have run, which also removes anything they set on the
        // way.
        for (ePeluTracked which : {kpelu_tracked_pointer_target, kpelu_tracked_pressed, kpelu_tracked_hovered,
                                   kpelu_tracked_click_candidate, kpelu_tracked_wheel_target}) {
            pelu_view_tracked(v, which) = PELUundefined;
        }
        // Tells a send_mouse_event still running further up the stack to give up; the next event
        // clears the flag.
        v->data->stop = 1;
    }
}

void reset_longtap_detection(PELUglueContext* ctx) {
    PELUeventContext* ec = pelu_event_context(ctx);
    if (ec != nullptr) ec->longtap_due = 0;
}

int32_t get_pointer_position(PELUview* view, int32_t* x, int32_t* y) {
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "get_pointer_position", __LINE__), PELU_ERR_INVALID;
    // The position is the one stored by the host callbacks: turned if need be, but in display
    // units, not scaled to the view. Either pointer may be null.
    if (x != nullptr) *x = ec->pointer_x;
    if (y != nullptr) *y = ec->pointer_y;
    return 0;
}

int32_t get_pointer_velocity(PELUview* view, int32_t* vx, int32_t* vy) {
    // Zeroed first, so an error or a path too short to measure leaves 0 in both.
    if (vx != nullptr) *vx = 0;
    if (vy != nullptr) *vy = 0;
    PELUeventContext* ec = pelu_view_event_context(view);
    if (ec == nullptr) return glueReportError(PELU_ERR_INVALID, "get_pointer_velocity", __LINE__), PELU_ERR_INVALID;
    int32_t n = ec->history_newest;
    // In a full ring the slot after the newest is the oldest, and a press fills every slot, so
    // this one holds a valid sample from then on.
    int32_t o = (n + 1) % static_cast<int32_t>(PELU_HISTORY);
    // Subtracting as unsigned 32-bit values survives the tick counter wrapping round: from
    // 0xFFFFFFF0 to 5 is 21 ms.
    auto dt =
        static_cast<int32_t>(static_cast<uint32_t>(ec->history_time[n]) - static_cast<uint32_t>(ec->history_time[o]));
    // Right after a press all times are equal; returning here avoids dividing by zero.
    if (dt <= 0) return 0;
    // The unit is distance per 1024 ms: 50 in 100 ms gives 512.
    int32_t cx = (ec->history_x[n] - ec->history_x[o]) * 1024 / dt;
    int32_t cy = (ec->history_y[n] - ec->history_y[o]) * 1024 / dt;
    // Slow drift counts as standing still. Over 100 ms, a distance of 9 gives 92 and becomes 0,
    // while 10 gives 102 and is kept.
    if (vx != nullptr) *vx = (cx > 99 || cx < -99) ? cx : 0;
    if (vy != nullptr) *vy = (cy > 99 || cy < -99) ? cy : 0;
    return 0;
}
