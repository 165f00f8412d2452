// Tray handle, tray monitor and tray observer classes.
#include "source/pelu/libpelu/event/event_trays.h"

#include <cmath>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/pelu_internal.h"

namespace {

// Runs trays and swipes as small state machines, each kept in a record attached to its widget. A
// press on a handle captures the pointer, moves shift the topmost element's x or y attribute, and
// the release picks open (position 0) or closed (plus or minus the viewport extent). Spring steps
// on a timer then carry the tray there and may end in an action on the view. Handlers copy the
// record in, change the copy and write it back, so the copy has to be stored before a call that
// can re-enter them. The monitor turns a press and its moves into one activation.
constexpr uint32_t k_load = 8, k_mousemove = 12, k_mousedown = 13, k_mouseup = 14, k_longtap = 22, k_timer = 34,
                   k_forward = 42, k_backward = 43, k_activate = 45, k_setmode = 49, k_getmode = 50;
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
// In the handle's `current` field this value means that the position has not been read yet. Zero
// cannot serve for that, as it is the open position.
constexpr int32_t k_undef32 = PELU_UNDEFINED_VALUE;
// Digits are taken from the units upward: 11412 gives start 2, end action 1 (unload), direction 4,
// press 1, forward 1 and, past its last digit, spring preset 0.
constexpr int32_t k_handle_default = 11412, k_monitor_default = 1111;
// A distance counts as movement from 21 on, in either direction. A release velocity beyond 500
// settles open or closed whatever the position is.
constexpr int32_t k_step_ms = 10, k_slop = 20, k_flick = 500;

// Busy shuts out nested calls, armed is a press that has not moved far enough to drag, dragging
// means the tray follows the captured pointer, and told means the observers heard a start but no
// end yet.
constexpr uint16_t k_busy = 1u << 0, k_armed = 1u << 1, k_dragging = 1u << 2, k_told = 1u << 3;

// The handle's private data (the record keeps it unaligned; it is copied in and out).
struct tTrayHandle {
    uint16_t flags;
    uint8_t digit[6];  // start, end action, direction, press, forward, spring preset
    // What the timer does once the target is reached: 0 nothing, otherwise a value from
    // prv_close_action.
    uint8_t end_action;
    uint8_t unused;
    // -1 means there is no reference point yet; the next pointer event with value 1 supplies it.
    int16_t press_x;
    int16_t press_y;
    // The spring is computed from the time elapsed since this moment and not step by step, so late
    // timer ticks do not slow the animation down.
    int64_t start_time;
    int32_t start_velocity;
    int32_t start_position;
    int32_t target;
    int32_t current;
    // The topmost element's "y" or "x" attribute, picked at load. With 0 the position lives in
    // `current` alone.
    uint32_t attribute;
};
// prv_save copies sizeof(T) bytes without checking the room. With 8-byte alignment of int64_t the
// fields end at 44 and pad to 48, so a larger record needs more room in the widget context too.
static_assert(sizeof(tTrayHandle) <= 48, "tray handle data fits its 48 bytes");

// A digit of 1 lets the reference point follow the finger in that direction, so no distance builds
// up that way and that swipe is not recognised. With the default 1111 all four are off.
struct tTrayMonitor {
    uint16_t flags;
    uint8_t digit[4];  // down, up, right, left
    int16_t ref_x;
    int16_t ref_y;
};
static_assert(sizeof(tTrayMonitor) <= 12, "tray monitor data fits its 12 bytes");

// Searches the class table by name; the row found tells peluGetWidgetContext which class's data is
// wanted. An unknown name gives nullptr.
const PELUwidgetClass* prv_row(const char* name) {
    const PELUwidgetClassTable& t = pelu_library_classes();
    for (uint32_t i = 0; i < t.count; ++i) {
        if (std::strcmp(t.rows[i].name, name) == 0) return &t.rows[i];
    }
    return nullptr;
}

// On success `where` keeps the address for the matching prv_save. On failure the element has no
// data of this class and `out` stays unset, so callers must leave at once.
template <typename T>
bool prv_load(PELUview* view, uint32_t element, const char* name, T* out, void** where) {
    *where = peluGetWidgetContext(view, element, prv_row(name));
    if (*where == nullptr) return false;
    std::memcpy(out, *where, sizeof(T));
    return true;
}

// Writes the whole record, so whatever a nested handler stored since prv_load is overwritten by
// the caller's copy.
template <typename T>
void prv_save(void* where, const T& data) {
    std::memcpy(where, &data, sizeof(T));
}

int32_t prv_default(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                    int64_t first, int64_t second) {
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// Directions 1 and 2 slide along y, 3 and 4 along x.
bool prv_vertical(const tTrayHandle& t) { return t.digit[2] == 1 || t.digit[2] == 2; }

int32_t prv_extent(PELUview* view, const tTrayHandle& t) {
    int32_t w = 0, h = 0;
    peluGetViewportSize(view, &w, &h);
    return prv_vertical(t) ? h : w;
}

// Directions 1 and 3 close toward negative coordinates, the others toward positive ones: in a
// viewport 1080 wide, direction 3 closes at -1080 and direction 4 at 1080.
int32_t prv_closed(PELUview* view, const tTrayHandle& t) {
    int32_t e = prv_extent(view, t);
    return (t.digit[2] == 1 || t.digit[2] == 3) ? -e : e;
}

bool prv_topmost(PELUview* view) { return (peluGetViewState(view) & (1u << 2)) != 0; }

void prv_read_digits(PELUview* view, uint32_t element, uint8_t* digits, uint32_t count, int32_t fallback) {
    int32_t mode = get_widget_mode_attribute(view, element);
    for (uint32_t n = 1; n <= count; ++n) digits[n - 1] = static_cast<uint8_t>(pelu_mode_digit(mode, fallback, n));
}

// Reads the attribute once and afterwards answers from `current`, which prv_set_position keeps in
// step with it.
int32_t prv_get_position(PELUview* view, uint32_t element, tTrayHandle& t) {
    (void)element;
    if (t.current != k_undef32) return t.current;
    // Stands as the result when there is no attribute, it cannot be read or it is undefined: such
    // a tray counts as open.
    t.current = 0;
    PELUlengthValue length = {};
    PELUelementHandle top = peluGetTopmostElement(view);
    if (top != 0 && t.attribute != 0 && peluGetLengthAttributeValue(view, top, t.attribute, &length) == 0 &&
        !(length.flags & PELU_LENGTH_FLAG_UNDEFINED)) {
        float extent = static_cast<float>(prv_extent(view, t));
        // Percentage and pixels add up: 50% plus 20 pixels of an extent of 1080 is 560.
        t.current = static_cast<int32_t>(std::lround(extent * length.percentage / 100.0f + length.pixels));
    }
    return t.current;
}

// Moves the tray and asks for a redraw. The position is held between 0 and the closed end, so
// neither a drag nor a spring overshoot carries it past them.
void prv_set_position(PELUview* view, tTrayHandle& t, int32_t p) {
    if (p == t.current) return;
    int32_t closed = prv_closed(view, t);
    // The closed end may lie on either side of 0, so the bounds are sorted first: -1080..0 or
    // 0..1080.
    int32_t lo = closed < 0 ? closed : 0, hi = closed < 0 ? 0 : closed;
    p = p < lo ? lo : (p > hi ? hi : p);
    t.current = p;
    PELUelementHandle top = peluGetTopmostElement(view);
    if (top != 0 && t.attribute != 0) {
        PELUlengthValue length = {0, 0.0f, static_cast<float>(p)};
        peluSetLengthAttributeValue(view, top, t.attribute, &length);
    }
    peluPostRedisplay(view);
}

bool prv_is_observer(PELUview* view, PELUelementHandle e) {
    const char* type = peluGetWidgetType(view, e);
    return (type != nullptr && std::strcmp(type, "tray-observer") == 0) || peluIsPositionObserver(view, e) != 0;
}

// Kinds 1 (start) and 2 (end) are paired through k_told: a drag that runs on into an animation
// gives one start and one end. Kind 3 (moved) is passed on each time. The flag changes in the
// caller's copy, which has to be saved afterwards.
void prv_notify(PELUview* view, uint32_t element, tTrayHandle& t, int64_t time, uint32_t kind) {
    if (kind == 1) {
        if (t.flags & k_told) return;
        t.flags |= k_told;
    } else if (kind == 2) {
        if (!(t.flags & k_told)) return;
        t.flags &= static_cast<uint16_t>(~k_told);
    }
    PELUelementHandle parent = peluGetParentElement(view, element, "*");
    // Observers are looked for among the handle's siblings, or among its own children when it has
    // no parent.
    PELUelementHandle scope = parent != 0 ? parent : element;
    int32_t extent = prv_extent(view, t);
    // A drag can start before anything read the position: the observers get
    // the tray's place, never the "not read yet" mark.
    int32_t position = prv_get_position(view, element, t);
    for (PELUelementHandle c = peluGetFirstChildElement(view, scope, "*"); c != 0;
         c = peluGetNextSiblingElement(view, c, "*")) {
        if (prv_is_observer(view, c)) peluSendPositionObserverData(view, element, c, time, kind, position, extent);
    }
}

// Takes the pointer over for the handle. The caller still has to save the record, or the next
// event would not know of the drag.
void prv_start_drag(PELUview* view, uint32_t element, tTrayHandle& t, int64_t time) {
    peluResetPointer(view);
    peluCapturePointer(view, element, nullptr, tray_handle_drag);
    prv_notify(view, element, t, time, 1);
    t.flags |= k_dragging;
    // A drag begun by load or "forward" has no press point. Dropping it makes tray_handle_drag
    // start from the first pressed position it sees, so the tray does not jump.
    t.press_x = -1;
}

// Only notes where the spring starts and ends; nothing moves until the caller saves the record and
// sets the widget timer.
void prv_animate_to(PELUview* view, uint32_t element, tTrayHandle& t, int64_t time, int32_t target, int32_t velocity,
                    uint8_t end_action) {
    t.end_action = end_action;
    t.start_time = time;
    t.start_velocity = velocity;
    t.start_position = prv_get_position(view, element, t);
    t.target = target;
}

// What a closed handle does: 1 unloads its view, 2 activates the handle, 3
// tells the application "backward" from the handle (a back-swipe observer,
// whose view then goes its own way).
uint8_t prv_close_action(const tTrayHandle& t) { return t.digit[1] == 1 || t.digit[1] == 3 ? t.digit[1] : 2; }

int32_t prv_axis(const tTrayHandle& t, int64_t x, int64_t y) { return static_cast<int32_t>(prv_vertical(t) ? y : x); }

// An event that an element inside the handle passes on to it (a list telling
// that it scrolled forward or backward) is that element's news, not a command
// to the handle.
bool prv_from_inside(PELUview* view, uint32_t source, uint32_t element) {
    return pelu_elem_contains(view, pelu_api_offset(view, element), pelu_api_offset(view, source));
}

}  // namespace

// Each digit falls back by itself: mode 20 with default 11412 gives 2 for n = 1 (from the
// default), 2 for n = 2 (from the mode) and 4 for n = 3 (from the default). Signs are ignored.
uint32_t pelu_mode_digit(int32_t mode, int32_t fallback, uint32_t n) {
    // Widened before negating, since the lowest int32_t has no positive counterpart in 32 bits.
    int64_t m = mode < 0 ? -static_cast<int64_t>(mode) : mode;
    int64_t f = fallback < 0 ? -static_cast<int64_t>(fallback) : fallback;
    for (uint32_t i = 1; i < n; ++i) {
        m /= 10;
        f /= 10;
    }
    auto d = static_cast<uint32_t>(m % 10);
    return d != 0 ? d : static_cast<uint32_t>(f % 10);
}

// A missing attribute, a failed read and an undefined value all give 0, which makes
// pelu_mode_digit use the default for every digit.
int32_t get_widget_mode_attribute(PELUview* view, uint32_t element) {
    PELUattributeHandle a = peluGetAttribute(view, element, "mode");
    int32_t mode = k_undef32;
    if (a == 0 || peluGetIntAttributeValue(view, element, a, &mode) != 0 || mode == k_undef32) return 0;
    return mode;
}

// Mode 11412 with value 200 becomes 11212: the hundreds are replaced and the zeros of the value
// leave the other digits alone. A digit can therefore not be set to 0 this way.
int32_t set_widget_mode_digit(PELUview* view, uint32_t element, int32_t value) {
    int64_t mode = get_widget_mode_attribute(view, element);
    int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
    int64_t result = 0, scale = 1;
    // Ten digits cover the whole int32_t range.
    for (int i = 0; i < 10; ++i) {
        int64_t dv = (v / scale) % 10;
        int64_t dm = (mode / scale) % 10;
        result += (dv != 0 ? dv : dm) * scale;
        scale *= 10;
    }
    auto stored = static_cast<int32_t>(result);
    PELUattributeHandle a = peluGetAttribute(view, element, "mode");
    // Without a "mode" attribute nothing is stored, but the merged number is still returned.
    if (a != 0) peluSetIntAttributeValue(view, element, a, stored);
    return stored;
}

// Reached both from tray_handle_event and straight from the pointer capture, so it loads and saves
// the record itself. Dragging and armed decide what a move or a release means.
int32_t tray_handle_drag(PELUview* view, uint32_t, uint32_t element, void*, int64_t time, uint32_t code, int64_t x,
                         int64_t y, int64_t value) {
    tTrayHandle t;
    void* where = nullptr;
    if (!prv_load(view, element, "tray-handle", &t, &where)) return PELU_ERR_INVALID;
    if (t.flags & k_busy) return 0;
    // Stored before any work, because resetting or capturing the pointer and telling observers may
    // call back into this handler; such a call then returns without touching the record.
    t.flags |= k_busy;
    prv_save(where, t);
    bool pointer = code == k_mousemove || code == k_mousedown || code == k_mouseup;
    if (pointer && value == 1 && t.press_x == -1 && x != k_undef && y != k_undef) {
        t.press_x = static_cast<int16_t>(x);
        t.press_y = static_cast<int16_t>(y);
    }
    if (code == k_mousedown && value == 1) {
        t.press_x = static_cast<int16_t>(x);
        t.press_y = static_cast<int16_t>(y);
        // Press digit 2 waits for a swipe before it drags. Digit 3 waits only while the tray rests
        // at its target, so a tray still in motion is caught at once. Other digits drag at once.
        if (t.digit[3] == 2 || (t.digit[3] == 3 && prv_get_position(view, element, t) == t.target)) {
            t.flags |= k_armed;
        } else if (!(t.flags & k_dragging)) {
            prv_start_drag(view, element, t, time);
            // The press is where the drag starts: the tray follows the finger
            // from there. A busy machine can hand the handle the finger's
            // moves folded into one, and a first move taken as the start
            // would lose the whole way the finger went.
            t.press_x = static_cast<int16_t>(x);
            t.press_y = static_cast<int16_t>(y);
        }
    } else if (code == k_mousemove && value == 1 && (t.flags & k_dragging)) {
        int32_t from = prv_axis(t, t.press_x, t.press_y);
        int32_t to = prv_axis(t, x, y);
        int32_t before = prv_get_position(view, element, t);
        // Each move adds the way since the last event, and the reference point then advances, so
        // the steps sum up to the finger's path.
        prv_set_position(view, t, before + (to - from));
        t.press_x = static_cast<int16_t>(x);
        t.press_y = static_cast<int16_t>(y);
        // A move beyond either end is clamped back to the old position, and the observers then
        // hear nothing.
        if (t.current != before) prv_notify(view, element, t, time, 3);
    } else if (code == k_mousemove && value == 1 && (t.flags & k_armed)) {
        auto dx = static_cast<int32_t>(x - t.press_x);
        auto dy = static_cast<int32_t>(y - t.press_y);
        // The armed press becomes a drag when the finger goes more than 20 toward the tray's
        // closed side: for direction 4 a dx of 21 does it, 20 does not.
        bool opening = (t.digit[2] == 1 && dy <= -(k_slop + 1)) || (t.digit[2] == 2 && dy > k_slop) ||
                       (t.digit[2] == 3 && dx <= -(k_slop + 1)) || (t.digit[2] == 4 && dx > k_slop);
        if (opening) {
            // The drag is measured from here, so the distance used up in recognising it does not
            // make the tray jump.
            t.press_x = static_cast<int16_t>(x);
            t.press_y = static_cast<int16_t>(y);
            t.flags |= k_dragging;
            peluResetPointer(view);
            peluCapturePointer(view, element, nullptr, tray_handle_drag);
            prv_notify(view, element, t, time, 1);
        }
        // Leaving the slop in whatever direction ends the waiting, so a finger that first moved
        // another way cannot start a drag later in the same press.
        if (dx < -k_slop || dx > k_slop || dy < -k_slop || dy > k_slop) t.flags &= static_cast<uint16_t>(~k_armed);
    } else if (code == k_mouseup && value == 1 && (t.flags & k_dragging)) {
        t.flags &= static_cast<uint16_t>(~k_dragging);
        peluReleasePointer(view, element);
        float vx = 0.0f, vy = 0.0f;
        peluGetPointerVelocity(view, &vx, &vy);
        auto v = static_cast<int32_t>(prv_vertical(t) ? vy : vx);
        int32_t r = prv_get_position(view, element, t);
        int32_t closed = prv_closed(view, t);
        bool open;
        // A fast release decides by its direction, a slow one by the nearer end. With closed at
        // -1080 and v = 0, r = -500 opens and r = -600 closes; v = 600 opens from both. The other
        // branch mirrors this for a positive closed end.
        if (t.digit[2] == 1 || t.digit[2] == 3) {
            open = v >= -k_flick && (v > k_flick || r > closed / 2);
        } else {
            open = v <= k_flick && (r < closed / 2 || v < -k_flick);
        }
        if (open) {
            prv_animate_to(view, element, t, time, 0, v, 0);
        } else {
            prv_animate_to(view, element, t, time, closed, v, prv_close_action(t));
        }
        peluSetWidgetTimer(view, element, k_step_ms, 0);
    } else if (code == k_mouseup && !(t.flags & k_dragging)) {
        // A lifted finger (or a pointer reset) ends the press: an armed handle
        // that kept it would take the next finger's first moves, measured
        // from where this one was pressed, for a drag it never began.
        t.flags &= static_cast<uint16_t>(~k_armed);
    } else if (code == k_longtap) {
        if (t.flags & k_dragging) peluReleasePointer(view, element);
        prv_notify(view, element, t, time, 2);
        t.flags &= static_cast<uint16_t>(~(k_armed | k_dragging | k_told));
    }
    t.flags &= static_cast<uint16_t>(~k_busy);
    prv_save(where, t);
    return 0;
}

// Load prepares the record, pointer events go to tray_handle_drag, and the timer drives the
// animation that a release or "backward" began.
int32_t tray_handle_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    tTrayHandle t;
    void* where = nullptr;
    if (!prv_load(view, element, "tray-handle", &t, &where)) {
        return prv_default(view, source, element, time, code, value, first, second);
    }
    // Must come before the switch, where these two codes would start a drag or close the tray.
    if ((code == k_forward || code == k_backward) && prv_from_inside(view, source, element)) {
        return prv_default(view, source, element, time, code, value, first, second);
    }
    switch (code) {
        case k_load:
            // Load comes in two passes, told apart by `second`: the first builds the record, the
            // second may start a drag right away when the start digit is 1.
            if (second == 1) {
                std::memset(&t, 0, sizeof(t));
                t.current = k_undef32;
                t.press_x = t.press_y = -1;
                prv_read_digits(view, element, t.digit, 6, k_handle_default);
                // Digits 5 to 9 name no direction and are treated as 4. This has to precede the
                // attribute lookup, which depends on the axis.
                if (t.digit[2] < 1 || t.digit[2] > 4) t.digit[2] = 4;
                PELUelementHandle top = peluGetTopmostElement(view);
                t.attribute = top != 0 ? peluGetAttribute(view, top, prv_vertical(t) ? "y" : "x") : 0;
                prv_save(where, t);
            } else if (second == 2 && t.digit[0] == 1 && !(t.flags & k_dragging) && prv_topmost(view)) {
                prv_start_drag(view, element, t, time);
                prv_save(where, t);
            }
            return prv_default(view, source, element, time, code, value, first, second);
        case k_mousemove:
        case k_mousedown:
        case k_mouseup:
        case k_longtap:
            // A pointer event carries x in `value`, y in `first` and its own value in `second`,
            // hence the shifted arguments.
            return tray_handle_drag(view, PELU_HANDLE_SYSTEM, element, nullptr, time, code, value, first, second);
        case k_timer: {
            // The finger has taken over, so the timer is not set again; the release starts a new
            // spring.
            if (t.flags & k_dragging) return 0;
            float p = 0.0f, v = 0.0f;
            int32_t before = prv_get_position(view, element, t);
            // The spring works on the distance from the target and settles at 0. Starting at 400
            // with target 1080 it begins at -680, and p = -200.7 puts the tray at 880.
            peluStepSpring(time - t.start_time, &p, &v, t.digit[5], static_cast<float>(t.start_position - t.target),
                           static_cast<float>(t.start_velocity));
            // The cast drops the fraction, so a remainder below 1 already counts as arrived and
            // the animation comes to an end.
            int32_t next = static_cast<int32_t>(p) + t.target;
            if (next != before) {
                prv_set_position(view, t, next);
                prv_notify(view, element, t, time, 3);
            }
            if (t.current == t.target) {
                prv_notify(view, element, t, time, 2);
                uint8_t action = t.end_action;
                // After these two actions the view may live on, so the handle goes back to its
                // idle state and reads the position afresh next time.
                if (action == 2 || action == 3) {
                    t.current = k_undef32;
                    t.flags = 0;
                }
                // Saved before the action, which can unload the view or send this handler another
                // event.
                prv_save(where, t);
                if (action == 1) return peluUnloadView(view);
                if (action == 2)
                    return prv_default(view, element, element, time, k_activate, k_undef, k_undef, k_undef);
                if (action == 3) {
                    return peluCallWidgetEventHandler(view, element, PELU_HANDLE_APPLICATION, time, k_backward, k_undef,
                                                      k_undef, k_undef);
                }
                return 0;
            }
            prv_save(where, t);
            // The timer fires once, so each step that has not arrived asks for the next.
            return peluSetWidgetTimer(view, element, k_step_ms, 0);
        }
        case k_forward:
            // Ignored unless the forward digit is 2 and the handle is idle: a press, a drag or a
            // start already told to the observers keeps flags from being 0.
            if (t.digit[4] == 2 && t.flags == 0 && prv_topmost(view)) {
                prv_start_drag(view, element, t, time);
                prv_save(where, t);
            }
            return 0;
        case k_backward:
            prv_animate_to(view, element, t, time, prv_closed(view, t), 0, prv_close_action(t));
            // Closing without a drag needs its own start, or the end at the target would not be
            // passed on.
            prv_notify(view, element, t, time, 1);
            prv_save(where, t);
            return peluSetWidgetTimer(view, element, k_step_ms, 0);
        case k_setmode:
            set_widget_mode_digit(view, element, static_cast<int32_t>(second));
            prv_read_digits(view, element, t.digit, 4, k_handle_default);
            if (t.digit[2] < 1 || t.digit[2] > 4) t.digit[2] = 4;
            prv_save(where, t);
            return 0;
        case k_getmode:
            // `second` holds the address the mode is written to; null and undefined words are
            // passed over.
            if (second != 0 && second != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = get_widget_mode_attribute(view, element);
            }
            return 0;
        default: return prv_default(view, source, element, time, code, value, first, second);
    }
}

// Follows one press at a time and activates its element with x, y and the swipe's number: 1 down,
// 2 up, 3 right, 4 left.
int32_t tray_monitor_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                           int64_t value, int64_t first, int64_t second) {
    tTrayMonitor m;
    void* where = nullptr;
    if (!prv_load(view, element, "tray-monitor", &m, &where)) {
        return prv_default(view, source, element, time, code, value, first, second);
    }
    switch (code) {
        case k_load:
            if (second == 1) {
                std::memset(&m, 0, sizeof(m));
                prv_read_digits(view, element, m.digit, 4, k_monitor_default);
                prv_save(where, m);
            }
            return prv_default(view, source, element, time, code, value, first, second);
        case k_getmode:
            if (second != 0 && second != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = get_widget_mode_attribute(view, element);
            }
            return 0;
        case k_setmode:
            set_widget_mode_digit(view, element, static_cast<int32_t>(second));
            prv_read_digits(view, element, m.digit, 4, k_monitor_default);
            prv_save(where, m);
            return 0;
        default: break;
    }
    if (peluIsPointerEvent(view, code) != 1 && code != k_longtap) {
        return prv_default(view, source, element, time, code, value, first, second);
    }
    // The activation below may lead back here while the outer call still holds its copy of the
    // record.
    if (m.flags & k_busy) return 0;
    auto x = static_cast<int32_t>(value);
    auto y = static_cast<int32_t>(first);
    if (code == k_mousedown) {
        // Bit 1 marks a press that can still become a swipe.
        m.flags |= 2;
        m.ref_x = static_cast<int16_t>(x);
        m.ref_y = static_cast<int16_t>(y);
        prv_save(where, m);
    } else if (code == k_mousemove && (m.flags & 2)) {
        // The reference moves along before the distance is taken: with the down digit 1, going
        // from y = 100 to 150 and back to 120 gives dy = -30 and so an upward swipe.
        if (m.digit[0] == 1 && y > m.ref_y) m.ref_y = static_cast<int16_t>(y);
        if (m.digit[1] == 1 && y < m.ref_y) m.ref_y = static_cast<int16_t>(y);
        if (m.digit[2] == 1 && x > m.ref_x) m.ref_x = static_cast<int16_t>(x);
        if (m.digit[3] == 1 && x < m.ref_x) m.ref_x = static_cast<int16_t>(x);
        int32_t dx = x - m.ref_x, dy = y - m.ref_y;
        int32_t swipe = 0;
        // The vertical test comes first, so dx = 40 with dy = 25 counts as a downward swipe.
        if (dy > k_slop) {
            swipe = 1;
        } else if (dy < -k_slop) {
            swipe = 2;
        } else if (dx > k_slop) {
            swipe = 3;
        } else if (dx <= -(k_slop + 1)) {
            swipe = 4;
        }
        // One press yields at most one swipe; the next needs a new mouse-down.
        if (swipe != 0) m.flags &= static_cast<uint16_t>(~2u);
        m.flags |= k_busy;
        prv_save(where, m);
        if (swipe != 0) prv_default(view, element, element, time, k_activate, x, y, swipe);
        m.flags &= static_cast<uint16_t>(~k_busy);
        prv_save(where, m);
    } else if (code == k_mouseup || code == k_longtap) {
        m.flags &= static_cast<uint16_t>(~2u);
        prv_save(where, m);
    }
    return 0;
}

// Passes each event on to the application unchanged, with the observer as its source.
int32_t tray_observer_event(PELUview* view, uint32_t, uint32_t element, int64_t time, uint32_t code, int64_t value,
                            int64_t first, int64_t second) {
    return peluCallWidgetEventHandler(view, element, PELU_HANDLE_APPLICATION, time, code, value, first, second);
}
