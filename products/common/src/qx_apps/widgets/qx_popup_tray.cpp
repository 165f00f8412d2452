// The "popup-tray" class: a tray pulled into the screen from the top or the
// bottom that follows the finger and settles open, closed or half open (peek)
// with an eased animation, handing the touch to its content while it is open.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_popup_tray.h"
#include "products/common/src/qx_apps/widgets/qx_widget_class_util.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_trays.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

using namespace popup_tray;

namespace {

static constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_popup_tray";
// An argument that carries nothing holds this value in 64 bits. The 32-bit twin on the next line
// marks a start or target position that is not set, which PopupTray_Animate tests before it
// interpolates.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_undef32 = PELU_UNDEFINED_VALUE;
// A nested tray sends this in place of coordinates to the tray around it. MouseCallback compares x
// with it and then ignores that touch until its release, so two trays do not follow the same
// finger.
constexpr int64_t k_sentinel = -12345;
// k_slop is the distance a finger must exceed before a touch counts as a swipe, so 20 is still a
// tap and 21 is not. k_full_ms is the time for a move over the tray's whole height; shorter moves
// take a proportional share.
constexpr int32_t k_slop = 20, k_step_ms = 10, k_full_ms = 500;
// Factor on the pointer velocity at release, which gives the distance added to the tray's position
// before the nearer end is chosen. A velocity of 1000 adds 217.
constexpr float k_projection = 0.217f;
constexpr uint32_t k_no_duration = 0x80000000u;

// Markup codes the tray sends.
constexpr uint32_t k_mk_mousemove = 5, k_mk_mousedown = 6, k_mk_mouseup = 7, k_mk_activate = 17, k_mk_setstate = 55;

// Tray states (library state codes).
constexpr int64_t k_state_open = 2, k_state_closed = 3, k_state_peek = 99;

// One tray's data for the length of a call.
struct tTray {
    PELUview* view;
    uint32_t element;
    // The stored block that outlives the call; cb below is only a working copy of it. Any call
    // that may come back into the tray needs save() before it, so the nested call sees current
    // flags, and a copy back from here after it, so changes made meanwhile are not overwritten.
    void* where;
    PopupTrayCb cb;
    void save() const { std::memcpy(where, &cb, sizeof(cb)); }
};

// Fills t with a copy of the stored block. When it returns false the copy has not been filled, so
// callers must leave before they read cb. Changes to the copy are lost unless save() follows.
bool prv_load(PELUview* view, uint32_t element, tTray* t) {
    t->view = view;
    t->element = element;
    t->where = peluGetWidgetContext(view, element, Qx_Widgets_ClassRow("popup-tray"));
    if (t->where == nullptr) return false;
    std::memcpy(&t->cb, t->where, sizeof(t->cb));
    return true;
}

int32_t prv_default(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                    int64_t first, int64_t second) {
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// ---- reading and writing the parts ----

int32_t SetPosition(PELUview* view, uint32_t element, int32_t y) {
    if (element == 0) return glueReportError(PELU_ERR_INVALID, "SetPosition", 209), PELU_ERR_INVALID;
    if (peluGetAttribute(view, element, "y") == 0) {
        return glueReportError(PELU_ERR_INVALID, "SetPosition", 216), PELU_ERR_INVALID;
    }
    int32_t status = Qx_Class_SetLength(view, element, "y", 0.0f, static_cast<float>(y));
    if (status != 0) glueReportError(PELU_ERR_INVALID, "SetPosition", 223);
    return status;
}

// Returns the pixel part of the height and leaves a percentage out; HeightValue is the one that
// resolves percentages. Failure also gives 0, so a caller cannot tell it from a height of zero and
// has to cope with 0, as the divisions by height do.
int32_t ReadHeight(PELUview* view, uint32_t element) {
    PELUlengthValue l;
    if (element == 0) return glueReportError(PELU_ERR_INVALID, "ReadHeight", 146), 0;
    if (peluGetAttribute(view, element, "height") == 0) return glueReportError(PELU_ERR_INVALID, "ReadHeight", 151), 0;
    if (!Qx_Class_GetLength(view, element, "height", &l))
        return glueReportError(PELU_ERR_INVALID, "ReadHeight", 155), 0;
    return static_cast<int32_t>(l.pixels);
}

int32_t ReadPosition(PELUview* view, uint32_t element) {
    PELUlengthValue l;
    if (element == 0) return glueReportError(PELU_ERR_INVALID, "ReadPosition", 188), 0;
    if (peluGetAttribute(view, element, "y") == 0) return glueReportError(PELU_ERR_INVALID, "ReadPosition", 193), 0;
    if (!Qx_Class_GetLength(view, element, "y", &l)) return glueReportError(PELU_ERR_INVALID, "ReadPosition", 197), 0;
    return static_cast<int32_t>(l.pixels);
}

// Resolves a height made of a percentage of reference plus pixels. The percentage is cut to a
// whole number and the division truncates: 50% and -20 pixels against 801 give 400 - 20 = 380.
int32_t HeightValue(PELUview* view, uint32_t element, int32_t reference) {
    PELUlengthValue l;
    if (element == 0) return glueReportError(PELU_ERR_INVALID, "HeightValue", 167), 0;
    if (peluGetAttribute(view, element, "height") == 0) return glueReportError(PELU_ERR_INVALID, "HeightValue", 172), 0;
    if (!Qx_Class_GetLength(view, element, "height", &l))
        return glueReportError(PELU_ERR_INVALID, "HeightValue", 176), 0;
    return static_cast<int32_t>(l.percentage) * reference / 100 + static_cast<int32_t>(l.pixels);
}

// The direction decides the signs everywhere: content rests at y = 0 when open, at a negative
// extent when a top tray is closed and at a positive one when a bottom tray is closed.
bool prv_top(const PopupTrayCb& cb) { return (cb.flags & k_bottom) == 0; }
int32_t prv_height(const tTray& t) { return ReadHeight(t.view, t.cb.tray); }
int32_t prv_content_y(const tTray& t) { return ReadPosition(t.view, t.cb.content); }

// Clears the handle after giving it back, so a second release of the same field does nothing.
void prv_release(PELUview* view, uint32_t* handle) {
    if (*handle != 0) (void)peluDeleteElementHandle(view, *handle);
    *handle = 0;
}

void prv_release_all(tTray& t) {
    for (uint32_t* h :
         {&t.cb.tray, &t.cb.content, &t.cb.tracking, &t.cb.background, &t.cb.page_background, &t.cb.parent_tray}) {
        prv_release(t.view, h);
    }
}

// Takes a handle of the tray's own, to be paired with prv_release. A zero input stays zero, which
// lets optional parts be passed in without a test.
uint32_t prv_keep(PELUview* view, uint32_t handle) { return handle != 0 ? peluCreateElementHandle(view, handle) : 0; }

// A pointer event from the system to the content.
void prv_to_content(tTray& t, int64_t time, uint32_t markup, int64_t x, int64_t y, int64_t data) {
    if (t.cb.content == 0) return;
    // MouseCallback returns at once while the stored block has this flag, so a pointer event that
    // the content hands back to the tray is not processed a second time.
    t.cb.flags |= k_forward_call;
    t.save();
    int32_t c = Qx_Class_Offset(t.view, t.cb.content);
    if (pelu_elem_valid(t.view, c)) (void)call_event_handler(t.view, PELU_REF_SYSTEM, c, time, markup, x, y, data);
    // The handler may have changed the stored block, so the copy is read again before the flag is
    // taken off. The stored flag goes away with the caller's next save.
    std::memcpy(&t.cb, t.where, sizeof(t.cb));
    t.cb.flags &= ~k_forward_call;
}

// Ends forwarding with a release at the last point.
void prv_stop_forwarding(tTray& t, int64_t time) {
    if ((t.cb.flags & k_forwarding) == 0) return;
    // Cleared before the call, because prv_to_content stores the flags and reads them back; a
    // nested call then already finds forwarding ended and cannot send a second release.
    t.cb.flags &= ~k_forwarding;
    prv_to_content(t, time, k_mk_mouseup, t.cb.last_x, t.cb.last_y, 1);
}

// Calls the application synchronously, with the copy stored before and read again after. Flags
// changed in t before the call survive it, but values the caller took from t.cb earlier may be out
// of date afterwards.
int32_t prv_to_application(tTray& t, int64_t time, uint32_t markup, int64_t x, int64_t y, int64_t data) {
    t.save();
    int32_t status = Qx_Class_Call(t.view, t.element, PELU_HANDLE_APPLICATION, time, markup, x, y, data);
    std::memcpy(&t.cb, t.where, sizeof(t.cb));
    return status;
}

// Content position for the half open state, or 0, the same as open, when no tracking element is
// bound. A top tray moves up by the tracking element's y, so 300 gives -300. A bottom tray of
// height 800 with a separator of 10 and a tracking height of 50% gives 10 + 800 - 400 = 410.
int32_t prv_peek_position(const tTray& t) {
    if (t.cb.tracking == 0) return 0;
    int32_t h = prv_height(t);
    if (prv_top(t.cb)) return -ReadPosition(t.view, t.cb.tracking);
    int32_t s = 0;
    PELUelementHandle var = peluGetElementById(t.view, t.cb.content, "separator-height-bottom", "*");
    if (var != 0) {
        int32_t v = k_undef32;
        if (Qx_Class_GetInt(t.view, var, "value", &v) == 0 && v != k_undef32) s = v;
    }
    return std::max(0, s + h - HeightValue(t.view, t.cb.tracking, h));
}

void prv_update_background(tTray& t, int32_t d) {
    if (t.cb.background == 0) return;
    // A tray of no height has no way to go: the background stays at its start.
    float progress = t.cb.extent != 0 ? static_cast<float>(t.cb.extent - d) / static_cast<float>(t.cb.extent) : 0.0f;
    if (progress < 0.0f) progress = 0.0f;
    float value = 0.0f;
    if (peluGetFloatAnimationValue(t.view, t.cb.background, &value, progress) != 0) return;
    char name[32] = {};
    if (peluGetElementAttributeValue(t.view, t.cb.background, "attributeName", name, sizeof name) != 0) return;
    // The background element is an animation that does not run on its own clock here: its value at
    // this progress is computed and written to the attribute it names on its parent.
    PELUelementHandle parent = peluGetParentElement(t.view, t.cb.background, "*");
    if (parent != 0 && name[0] != '\0') (void)Qx_Class_SetFloat(t.view, parent, name, value);
}

void prv_move_content(tTray& t, int32_t y) {
    (void)SetPosition(t.view, t.cb.content, y);
    prv_update_background(t, y);
}

// Limits how far a top tray travels to the lower edge of its tracking element. With a tray height
// of 800 and a tracking element at y = 100 with height 500, the extent becomes -600. Bottom trays
// and trays without a tracking element keep the full height set in prv_setup.
void PopupTray_UpdateReach(tTray& t) {
    if (!prv_top(t.cb) || t.cb.tracking == 0) return;
    int32_t h = prv_height(t);
    int32_t reach = HeightValue(t.view, t.cb.tracking, h) + ReadPosition(t.view, t.cb.tracking);
    t.cb.extent = -std::min(h, reach);
    if (t.cb.page_background != 0) {
        (void)Qx_Class_SetLength(t.view, t.cb.page_background, "height", 0.0f, static_cast<float>(-t.cb.extent));
    }
    // A closed tray rests at the extent, so it has to move along when the extent changes. In other
    // states the content stays where it is and only the background, whose progress depends on the
    // extent, is computed again.
    if ((t.cb.flags & k_state_bits) == k_is_closed) {
        prv_move_content(t, t.cb.extent);
    } else {
        prv_update_background(t, prv_content_y(t));
    }
}

// Routes further pointer events to MouseCallback. The flag keeps capture and release paired, so
// calling this again during the same touch is harmless to that pairing.
void prv_capture(tTray& t) {
    if ((t.cb.flags & k_captured) != 0) return;
    (void)peluCapturePointer(t.view, t.element, nullptr, MouseCallback);
    t.cb.flags |= k_captured;
}

void prv_release_capture(tTray& t) {
    if ((t.cb.flags & k_captured) != 0) (void)peluReleasePointer(t.view, t.element);
    t.cb.flags &= ~k_captured;
}

// The finger catches the tray: the content follows it from where it stands.
void prv_start_drag(tTray& t, int64_t time) {
    prv_capture(t);
    // All state bits go, as a tray in the hand is neither open, closed nor peeking until
    // prv_drag_to reaches an end. Dropping k_animating also makes PopupTrayEvent ignore a timer
    // that is still to fire.
    t.cb.flags &= ~(k_tracking | k_animating | k_state_bits | k_armed | k_quiet);
    t.cb.flags |= k_dragging;
    t.cb.start_position = prv_content_y(t);
    // Comes last because it may store the copy and call the content, which should then find the
    // drag fully set up.
    prv_stop_forwarding(t, time);
}

// Content position that puts the tray's moving edge under the finger. For a top tray with an
// extent of -800 and a touch at 100 it is -700; for a bottom tray it is the touch position itself.
int32_t prv_finger(const tTray& t) { return t.cb.touch_y + (prv_top(t.cb) ? t.cb.extent : 0); }

bool prv_between(int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Starts watching the finger afresh from its last point, after a press on a resting tray or when a
// move ends while the finger is still down. In the second case the same touch can go on to scroll
// the content or pull the tray back without being lifted.
void PopupTray_ResumeTracking(tTray& t, int64_t time) {
    if ((t.cb.flags & k_pressed) == 0) return;
    t.cb.flags |= k_tracking;
    t.cb.flags &= ~(k_dragging | k_armed | k_quiet);
    t.cb.touch_x = t.cb.last_x;
    t.cb.touch_y = t.cb.last_y;
    if ((t.cb.flags & k_is_open) != 0 && (t.cb.flags & k_forwarding) == 0 && t.cb.tracking != 0) {
        // Set before the call so that it is in the block prv_to_content stores and reads back. The
        // content gets a press of its own here, since it has not seen the one that began on the
        // tray.
        t.cb.flags |= k_forwarding;
        prv_to_content(t, time, k_mk_mousedown, t.cb.last_x, t.cb.last_y, 1);
    }
}

PELUview* prv_topmost_view(PELUview* view) {
    PELUview* top = view;
    for (PELUview* up = get_next_view(top); up != nullptr; up = get_next_view(up)) top = up;
    return top;
}

// Ends a move, reached from PopupTray_Animate at the target or straight from PopupTray_SetState
// when there is no distance to cover. The application hears of the new state only if no finger is
// down; otherwise tracking resumes and the news waits until the release settles the tray again.
void PopupTray_FinishMove(tTray& t, int64_t time) {
    // A finger was waiting for the moving edge. PopupTray_Animate has set the target to the
    // finger's position, so arriving there turns the animation into a drag instead of a finished
    // state.
    if ((t.cb.flags & (k_pressed | k_armed)) == (k_pressed | k_armed)) {
        if (prv_content_y(t) == t.cb.target) prv_start_drag(t, time);
        return;
    }
    uint32_t event = 0;
    if ((t.cb.flags & k_is_closed) != 0) {
        event = QX_LIB_UNSELECT;
    } else if ((t.cb.flags & k_is_open) != 0) {
        event = QX_LIB_SELECT;
    } else if ((t.cb.flags & k_is_peek) != 0) {
        event = QX_LIB_CUSTOM;
    }
    QX_CHECK_AT(event != 0, kQxSource, 570);
    if ((t.cb.flags & k_pressed) == 0) {
        // Stored before the handlers run, so that PopupTrayEvent drops state requests, timers and
        // pointer events sent back to the tray during the notification.
        t.cb.flags |= k_notifying;
        t.save();
        // A quiet move skips the widget animations, yet the application is still told of the state
        // below.
        if ((t.cb.flags & k_quiet) == 0) {
            (void)peluAnimateWidget(t.view, t.element, event, 1);
            // Only a tray with no tray around it animates the root of the topmost view, so nested
            // trays leave the page as a whole alone.
            if (t.cb.parent_tray == 0) {
                PELUview* top = prv_topmost_view(t.view);
                PELUelementHandle root = top != nullptr ? peluGetTopmostElement(top) : 0;
                if (root != 0) (void)peluAnimateWidget(top, root, event, 1);
            }
        }
        (void)prv_to_application(t, time, map_pelu_event_to_xml_event(event), k_undef, k_undef, k_undef);
        t.cb.flags &= ~(k_notifying | k_cancelled | k_quiet);
    }
    t.cb.flags &= ~(k_armed | k_animating);
    PopupTray_ResumeTracking(t, time);
}

// Runs one frame. With k_start it records start, duration and easing and draws the start position;
// without it, on each timer event, it works out the position for time. Until the target is reached
// it asks for another timer, and PopupTray_FinishMove ends the chain. Callers must set the target
// first and store the copy afterwards.
int32_t PopupTray_Animate(tTray& t, int64_t time, uint32_t how) {
    int32_t position = 0;
    if ((how & k_start) != 0) {
        t.cb.start_position = prv_content_y(t);
        t.cb.start_time = static_cast<uint64_t>(time);
        int32_t h = prv_height(t);
        int64_t distance = std::abs(static_cast<int64_t>(t.cb.target) - t.cb.start_position);
        // 16.16 share of the tray's height; a tray of no height settles at once.
        int64_t share = h > 0 ? (distance << 16) / h : 0;
        // The speed is even for long and short moves: in a tray of height 800, a distance of 200
        // is a share of 16384 in 16.16, and 500 * 16384 >> 16 gives 125 ms.
        t.cb.duration = static_cast<uint32_t>((k_full_ms * share) >> 16);
        int32_t e[4] = {};
        if (parse_four_values(&e[0], &e[1], &e[2], &e[3],
                              (t.cb.flags & k_fling) != 0 ? "qx-ease-in" : "qx-ease-in-out") != 0) {
            return PELU_ERR_INVALID;
        }
        // Dropping the low eight bits lets each curve value fit the 16-bit field.
        for (int k = 0; k < 4; ++k) t.cb.easing[k] = static_cast<uint16_t>(e[k] >> 8);
        position = t.cb.start_position;
    } else {
        int64_t start = static_cast<int64_t>(t.cb.start_time);
        // The tests run from missing data to finished moves, so the curve is evaluated only with
        // both ends known and a nonzero duration. A late frame lands exactly on the target instead
        // of past it.
        if (t.cb.start_position == k_undef32) {
            position = t.cb.target;
        } else if (t.cb.target == k_undef32) {
            position = t.cb.start_position;
        } else if (time < start) {
            position = t.cb.start_position;
        } else if (t.cb.duration == 0 || t.cb.duration == k_no_duration || time >= start + t.cb.duration) {
            position = t.cb.target;
        } else {
            int16_t easing[4];
            for (int k = 0; k < 4; ++k) easing[k] = static_cast<int16_t>(t.cb.easing[k]);
            int64_t p = get_easing_progress(time, start, t.cb.duration, easing);
            // p is a 16.16 fraction. From -800 to 0 with p = 32768 the step is 800 * 32768 >> 16 =
            // 400, so the content is at -400. The product is formed in 64 bits to keep it from
            // overflowing.
            position = t.cb.start_position +
                       static_cast<int32_t>((static_cast<int64_t>(t.cb.target - t.cb.start_position) * p) >> 16);
        }
    }
    if ((t.cb.flags & (k_pressed | k_armed)) == (k_pressed | k_armed)) {
        int32_t f = prv_finger(t);
        // Tests the whole stretch from the start, not just the last step, so a frame that jumps
        // past the finger still catches it. Making the finger's position the target too sends the
        // code into PopupTray_FinishMove, which starts the drag.
        if (prv_between(f, position, t.cb.start_position)) t.cb.target = position = f;
    }
    prv_move_content(t, position);
    if (position == t.cb.target) {
        PopupTray_FinishMove(t, time);
    } else {
        t.cb.flags |= k_animating;
        // Counted from the time of this frame, so time already spent is taken off: a frame stamped
        // 1000 and handled at 1004 waits 6 ms. A frame that is later than the step waits 0.
        int64_t delay = std::max<int64_t>(0, time + k_step_ms - glueGetTicks());
        if (peluSetWidgetTimer(t.view, t.element, delay, 0) != 0) return PELU_ERR_INVALID;
    }
    (void)peluPostRedisplay(t.view);
    return 0;
}

// Carries out every change of state, from events as well as from the finger. It settles the
// position, sets the state bit at the start of the move and then animates, or finishes at once if
// the content is already there. The bit has to be set first because PopupTray_FinishMove picks its
// event from it.
int32_t PopupTray_SetState(tTray& t, int64_t time, int64_t state, uint32_t request) {
    if ((request & k_req_peek_on) != 0) t.cb.flags |= k_peek_enabled;
    if ((request & k_req_peek_off) != 0) t.cb.flags &= ~k_peek_enabled;
    // With peek enabled, a request to open stops half way. The switches above are applied before
    // this test, so one request can turn peek off and open fully. State 0 changes the switches
    // alone.
    if (state == k_state_open && (t.cb.flags & k_peek_enabled) != 0) state = k_state_peek;
    if (state == 0) return 0;
    int32_t position = 0;
    uint32_t event = 0, bit = 0;
    if (state == k_state_open) {
        position = 0;
        event = QX_LIB_SELECT;
        bit = k_is_open;
    } else if (state == k_state_peek) {
        position = prv_peek_position(t);
        event = QX_LIB_CUSTOM;
        bit = k_is_peek;
    } else if (state == k_state_closed) {
        position = t.cb.extent;
        event = QX_LIB_UNSELECT;
        bit = k_is_closed;
        // The content is told before the tray begins to close. Its handler may come back into the
        // tray, hence the store before and the copy after.
        if (t.cb.tracking != 0 && t.cb.content != 0) {
            t.save();
            (void)Qx_Class_Call(t.view, t.element, t.cb.content, time, k_mk_setstate, k_undef, request & k_req_content,
                                prv_top(t.cb) ? 9999 : 0);
            std::memcpy(&t.cb, t.where, sizeof(t.cb));
        }
    } else {
        return PELU_ERR_INVALID;
    }
    // While a finger is down, an ordinary request does not move the tray. Cancel takes the touch
    // away; force keeps it and is what prv_drag_to uses when the finger itself has reached an end.
    if ((request & (k_req_cancel | k_req_force)) != 0 || (t.cb.flags & k_pressed) == 0) {
        t.cb.flags = (t.cb.flags & ~k_state_bits) | bit;
        if ((request & k_req_quiet) == 0) {
            (void)peluAnimateWidget(t.view, t.element, event, 1);
            if (t.cb.content != 0) (void)peluAnimateWidget(t.view, t.cb.content, event, 1);
            t.cb.flags &= ~k_quiet;
        } else {
            t.cb.flags |= k_quiet;
        }
        if ((request & k_req_cancel) != 0) {
            if ((t.cb.flags & k_pressed) != 0) {
                // Part of the flags that prv_stop_forwarding stores, so MouseCallback returns at
                // once if the content sends pointer events back while its touch is being ended.
                t.cb.flags |= k_busy;
                if ((t.cb.flags & k_captured) != 0) {
                    prv_release_capture(t);
                } else {
                    (void)peluResetPointer(t.view);
                }
                if ((t.cb.flags & k_forwarding) != 0) prv_stop_forwarding(t, time);
                t.cb.flags &= ~k_busy;
            }
            t.cb.flags &= ~(k_pressed | k_tracking | k_captured | k_dragging | k_armed);
            // Makes MouseCallback refuse a press for as long as this move runs.
            // PopupTray_FinishMove clears it after the notification, and so does a later request
            // without cancel.
            t.cb.flags |= k_cancelled;
        } else {
            t.cb.flags &= ~k_cancelled;
        }
        if (prv_content_y(t) == position) {
            prv_update_background(t, position);
            PopupTray_FinishMove(t, time);
        } else {
            t.cb.target = position;
            (void)PopupTray_Animate(t, time, k_start);
        }
    }
    // Cleared only now, since PopupTray_Animate has read it to choose the easing. It applies to
    // this one move.
    t.cb.flags &= ~k_fling;
    return 0;
}

// Builds the block anew on load. Modes 1 and 2 make a top and a bottom tray; with other modes the
// tray handle stays 0, which is how the rest of the code recognises an inactive tray. The block is
// cleared first, so a tracking element has to be bound after this has run.
int32_t prv_setup(tTray& t) {
    PELUview* view = t.view;
    uint32_t element = t.element;
    // The handles are cleared, not released: "unload" released them, and
    // what the block holds now may name a view that is gone.
    std::memset(&t.cb, 0, sizeof(t.cb));
    t.cb.flags = k_is_closed;
    t.cb.duration = k_no_duration;
    int32_t mode = get_widget_mode_attribute(view, element);
    if (mode != 1 && mode != 2) {
        if (mode != 0) (void)Qx_Class_SetInt(view, element, "mode", 0);
        (void)Qx_Class_SetLength(view, element, "y", 0.0f, 0.0f);
        return 0;
    }
    int32_t w = 0, h = 0;
    (void)get_root_container_size(view, static_cast<PELUelementOffset>(Qx_Class_Offset(view, element)), &w, &h);
    (void)Qx_Class_SetLength(view, element, "width", 0.0f, static_cast<float>(w));
    (void)Qx_Class_SetLength(view, element, "height", 0.0f, static_cast<float>(h));
    PELUelementHandle content = 0;
    // Looks at direct children only and takes the first widget with this id. Without one the setup
    // fails and the tray stays inactive.
    for (PELUelementHandle c = peluGetFirstChildElement(view, element, "*"); c != 0;
         c = peluGetNextSiblingElement(view, c, "*")) {
        const char* id = peluGetElementId(view, c);
        if (id != nullptr && std::strcmp(id, "content") == 0 && Qx_Class_IsWidgetElement(view, c)) {
            content = c;
            break;
        }
    }
    if (content == 0) {
        glueReportError(PELU_ERR_INVALID, "PopupTrayEvent", 1569);
        return PELU_ERR_INVALID;
    }
    // Finds the nearest tray around this one, at any depth. MouseCallback tells it to ignore
    // touches that begin here.
    PELUelementHandle parent = 0;
    for (PELUelementHandle p = peluGetParentElement(view, element, "*"); p != 0;
         p = peluGetParentElement(view, p, "*")) {
        const char* type = peluGetWidgetType(view, p);
        if (type != nullptr && std::strcmp(type, "popup-tray") == 0) {
            parent = p;
            break;
        }
    }
    t.cb.content = prv_keep(view, content);
    t.cb.background = prv_keep(view, peluGetElementById(view, element, "background-animate", "*"));
    t.cb.page_background = prv_keep(view, peluGetElementById(view, element, "page-background", "*"));
    t.cb.parent_tray = prv_keep(view, parent);
    t.cb.tray = prv_keep(view, element);
    // Content and tray are required, the others may be 0. On failure everything taken so far is
    // given back, so the tray handle is 0 and the block counts as inactive.
    if (t.cb.content == 0 || t.cb.tray == 0) {
        prv_release(view, &t.cb.content);
        prv_release(view, &t.cb.background);
        prv_release(view, &t.cb.page_background);
        prv_release(view, &t.cb.parent_tray);
        prv_release(view, &t.cb.tray);
        glueReportError(PELU_ERR_INVALID, "PopupTrayEvent", 1604);
        return PELU_ERR_INVALID;
    }
    if (mode == 2) t.cb.flags |= k_bottom;
    // Full height until a tracking element narrows it. It must be set before prv_move_content,
    // which divides by it to place the background.
    t.cb.extent = mode == 1 ? -h : h;
    t.cb.target = t.cb.extent;
    prv_move_content(t, t.cb.extent);
    return 0;
}

// Whether a move with the finger already captured takes the content along.
bool prv_drags(tTray& t, int64_t time, bool towards_open, int64_t x, int64_t y) {
    // With peek enabled, only a move towards closed takes the tray along, whatever its state.
    if ((t.cb.flags & k_peek_enabled) != 0) return !towards_open;
    if ((t.cb.flags & k_is_open) != 0) {
        if (towards_open) return false;
        if (t.cb.tracking == 0) return true;
        if (prv_top(t.cb)) {
            int32_t h = prv_height(t);
            // The content scrolls first and the tray follows once the lower edge of the tracking
            // element is in view. With a tray height of 800 and a tracking height of 1200, y =
            // -300 leaves the edge at 900 and the content keeps the move; at y = -400 the tray
            // takes it.
            return HeightValue(t.view, t.cb.tracking, h) + ReadPosition(t.view, t.cb.tracking) <= h;
        }
        // The mirror case: a bottom tray closes downwards, so it waits until the top of the
        // tracking element has been scrolled back into view.
        return ReadPosition(t.view, t.cb.tracking) >= 0;
    }
    if ((t.cb.flags & k_is_closed) != 0) return towards_open;
    if ((t.cb.flags & k_is_peek) != 0 && towards_open) {
        // Filled in by the application through the address passed as data. It is a local, so the
        // address is valid only during the call. A nonzero answer keeps the tray in peek and drops
        // the touch.
        int32_t stop = 0;
        int32_t rc =
            prv_to_application(t, time, k_mk_activate, x, y, static_cast<int64_t>(reinterpret_cast<intptr_t>(&stop)));
        if (rc != 0) {
            (void)ASSERT_Log(2, reinterpret_cast<uintptr_t>(&PopupTrayEvent), kQxSource, 1210, "MouseCallback", "!rc");
        }
        if (stop != 0) {
            prv_stop_forwarding(t, time);
            prv_release_capture(t);
            t.cb.flags &= ~(k_pressed | k_tracking | k_captured | k_dragging | k_armed);
            return false;
        }
        return true;
    }
    return true;
}

// Places the content at its start plus the finger's travel and stops at either end. For a top tray
// with extent -600 that started there, a dy of 250 gives -350 and no state; a dy of 700 gives 100,
// held at 0, and the tray becomes open.
void prv_drag_to(tTray& t, int64_t time, int32_t dy) {
    int32_t h = prv_height(t);
    int32_t target = dy + t.cb.start_position;
    bool top = prv_top(t.cb);
    target = top ? std::max(target, -h) : std::min(target, h);
    int32_t open = (t.cb.flags & k_peek_enabled) != 0 ? prv_peek_position(t) : 0;
    int64_t state = 0;
    int64_t open_state = (t.cb.flags & k_peek_enabled) != 0 ? k_state_peek : k_state_open;
    if (top ? target >= open : target <= open) {
        target = open;
        state = open_state;
    } else if (top ? target <= t.cb.extent : target >= t.cb.extent) {
        target = t.cb.extent;
        state = k_state_closed;
    }
    t.cb.target = target;
    prv_move_content(t, target);
    (void)peluPostRedisplay(t.view);
    // Settles the state with the finger still down, which is why force is needed.
    // PopupTray_FinishMove then resumes tracking, so the touch passes on to the content or can
    // start a drag the other way.
    if (state != 0) (void)PopupTray_SetState(t, time, state, k_req_force);
}

void prv_release_touch(tTray& t, int64_t time, int64_t x, int64_t y, int64_t data) {
    // Both flags are read before they are cleared below, because how the touch was being used
    // decides what its release means.
    bool armed = (t.cb.flags & k_armed) != 0;
    bool forwarded = (t.cb.flags & k_forwarding) != 0;
    prv_stop_forwarding(t, time);
    bool captured = (t.cb.flags & k_captured) != 0;
    t.cb.flags &= ~(k_pressed | k_tracking | k_captured | k_dragging | k_armed);
    // Without capture the touch was a tap or a sideways swipe, so the application gets the release
    // and the tray keeps its state.
    if (!captured) {
        (void)prv_to_application(t, time, k_mk_mouseup, x, y, data);
        return;
    }
    (void)peluReleasePointer(t.view, t.element);
    // The finger was waiting for an edge that did not reach it. The running animation is left to
    // go on to its own target.
    if (armed) return;
    int64_t state = k_state_open;
    if (!forwarded) {
        float vx = 0.0f, vy = 0.0f;
        (void)peluGetPointerVelocity(t.view, &vx, &vy);
        auto v = static_cast<int32_t>(vy);
        if (v != 0) t.cb.flags |= k_fling;
        // Estimates where the tray would come to rest. With a target of -500, an extent of -800
        // and a velocity of 1000 the point is -283, nearer to 0 than to -800, so the tray opens.
        // An exact tie closes it. If the content had the touch, this is skipped and the tray stays
        // open.
        float p = static_cast<float>(t.cb.target) + static_cast<float>(v) * k_projection;
        bool peek = (t.cb.flags & k_peek_enabled) != 0;
        float o = static_cast<float>(peek ? prv_peek_position(t) : 0);
        state = std::abs(o - p) < std::abs(static_cast<float>(t.cb.extent) - p) ? (peek ? k_state_peek : k_state_open)
                                                                                : k_state_closed;
    }
    (void)PopupTray_SetState(t, time, state, 0);
}

}  // namespace

int32_t PopupTray_Register() { return 0; }

// Handles each pointer event of the tray, whether it comes through capture or from PopupTrayEvent.
// A press starts tracking or catches a moving tray; moves then decide between tap, scrolling and
// drag; the release settles the state. It works on its own copy of the block and stores it at the
// end.
int32_t MouseCallback(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time, uint32_t code,
                      int64_t x, int64_t y, int64_t value) {
    (void)system;
    (void)user;
    tTray t;
    if (!prv_load(view, element, &t) || t.cb.tray == 0) return 0;
    if ((t.cb.flags & (k_busy | k_forward_call)) != 0) return 0;
    if (code != QX_LIB_MOUSEDOWN && code != QX_LIB_MOUSEUP && !(code == QX_LIB_MOUSEMOVE && value == 1)) return 0;
    // The rest of a touch that belongs to an inner tray. The release is swallowed as well and ends
    // the ignoring, so the next press is handled normally.
    if ((t.cb.flags & k_ignore_touch) != 0) {
        if (code == QX_LIB_MOUSEUP) {
            t.cb.flags &= ~k_ignore_touch;
            t.save();
        }
        return 0;
    }
    if (x == k_sentinel) {
        t.cb.flags |= k_ignore_touch;
        t.save();
        return 0;
    }
    // Stored before any handler is called, so a pointer event that arrives from within this one
    // returns at once instead of changing the same touch.
    t.cb.flags |= k_busy;
    t.cb.last_x = static_cast<int32_t>(x);
    t.cb.last_y = static_cast<int32_t>(y);
    t.save();
    // An armed tray that is still moving takes the first event it gets as the press, even a move,
    // so a finger that was already down can catch it.
    bool press = code == QX_LIB_MOUSEDOWN ||
                 ((t.cb.flags & (k_armed | k_animating)) == (k_armed | k_animating) && (t.cb.flags & k_pressed) == 0);
    if (press) {
        if (t.cb.parent_tray != 0) {
            t.save();
            int32_t p = Qx_Class_Offset(view, t.cb.parent_tray);
            if (pelu_elem_valid(view, p)) {
                (void)call_event_handler(view, PELU_REF_SYSTEM, p, time, map_pelu_event_to_xml_event(code), k_sentinel,
                                         k_sentinel, k_sentinel);
            }
            std::memcpy(&t.cb, t.where, sizeof(t.cb));
        }
        (void)prv_to_application(t, time, k_mk_mousedown, x, y, value);
        t.cb.flags |= k_pressed;
        t.cb.touch_x = static_cast<int32_t>(x);
        t.cb.touch_y = static_cast<int32_t>(y);
        bool armed = (t.cb.flags & k_armed) != 0;
        bool animating = (t.cb.flags & k_animating) != 0;
        if (!armed && !animating) {
            // A tray moved by a cancelling request must not be caught, so the press is withdrawn
            // and the move goes on.
            PopupTray_ResumeTracking(t, time);
        } else if (!armed && (t.cb.flags & k_cancelled) != 0) {
            (void)peluResetPointer(view);
            t.cb.flags &= ~k_pressed;
        } else if (!armed) {
            prv_start_drag(t, time);
        } else if (prv_between(prv_finger(t), prv_content_y(t), t.cb.start_position)) {
            prv_start_drag(t, time);
        } else {
            prv_capture(t);
        }
    } else if ((t.cb.flags & k_pressed) != 0) {
        auto dy = static_cast<int32_t>(y - t.cb.touch_y);
        auto dx = static_cast<int32_t>(x - t.cb.touch_x);
        bool towards_open = prv_top(t.cb) ? dy > 0 : dy < 0;
        bool release = code == QX_LIB_MOUSEUP;
        if ((t.cb.flags & k_tracking) != 0) {
            if ((t.cb.flags & k_captured) == 0) {
                // A mostly sideways move, such as dx = 30 with dy = 10, ends the tray's interest
                // and is treated as a release. Equal distances count as vertical.
                if (std::abs(dx) > k_slop && std::abs(dy) < std::abs(dx)) {
                    release = true;
                } else if (std::abs(dy) > k_slop) {
                    (void)peluResetPointer(view);
                    prv_capture(t);
                }
            } else if (dy != 0 && prv_drags(t, time, towards_open, x, y)) {
                prv_start_drag(t, time);
                (void)prv_to_application(t, time, k_mk_mousemove, x, y, value);
            }
        }
        if ((t.cb.flags & k_pressed) != 0 && !release) {
            if ((t.cb.flags & k_dragging) != 0) {
                prv_drag_to(t, time, dy);
            } else if ((t.cb.flags & k_captured) != 0) {
                // Keeps the reference point at the finger while the tray is not moving. When a
                // drag starts, dy is then only the last step, and the tray does not jump by the
                // slop or by the distance already scrolled.
                t.cb.touch_y = static_cast<int32_t>(y);
            }
        }
        if (release && (t.cb.flags & k_pressed) != 0 && !(value == k_undef && (t.cb.flags & k_armed) != 0)) {
            prv_release_touch(t, time, x, y, value);
        }
    }
    // The content gets the same event only if forwarding is still on after the steps above. A
    // press is left out because PopupTray_ResumeTracking has sent one, and a release because
    // prv_stop_forwarding has.
    if ((t.cb.flags & k_forwarding) != 0 && !press) {
        prv_to_content(t, time, map_pelu_event_to_xml_event(code), x, y, value);
    }
    t.cb.flags &= ~k_busy;
    t.save();
    return 0;
}

int32_t setPopupTrayTrackingWidgetv2(PELUview* view, uint32_t tray, uint32_t tracking) {
    if (!Qx_Class_IsWidgetElement(view, tray)) {
        glueReportError(PELU_ERR_INVALID, "setPopupTrayTrackingWidgetv2", 1741);
        return PELU_ERR_INVALID;
    }
    if (!Qx_Class_IsWidgetElement(view, tracking)) {
        glueReportError(PELU_ERR_INVALID, "setPopupTrayTrackingWidgetv2", 1747);
        return PELU_ERR_INVALID;
    }
    tTray t;
    if (!prv_load(view, tray, &t)) {
        glueReportError(PELU_ERR_INVALID, "setPopupTrayTrackingWidgetv2", 1753);
        return PELU_ERR_INVALID;
    }
    prv_release(view, &t.cb.tracking);
    t.cb.tracking = prv_keep(view, tracking);
    // An inactive tray has no size to work with, so it only keeps the handle.
    if (t.cb.tray != 0) PopupTray_UpdateReach(t);
    t.save();
    return 0;
}

// Entry point for the tray's events. Reports from elements inside are passed outwards first, then
// load, unload and mode changes are handled, as these must work on an inactive tray too; only
// after that come the events that need a running tray.
int32_t PopupTrayEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                       int64_t first, int64_t second) {
    if (!Qx_Class_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "PopupTrayEvent", 1464);
        return PELU_ERR_INVALID;
    }
    tTray t;
    if (!prv_load(view, element, &t)) {
        glueReportError(PELU_ERR_INVALID, "PopupTrayEvent", 1470);
        return PELU_ERR_INVALID;
    }
    if (source > PELU_HANDLE_APPLICATION) {
        int32_t s = Qx_Class_Offset(view, source), e = Qx_Class_Offset(view, element);
        if (pelu_elem_valid(view, s) && (s == e || pelu_elem_contains(view, e, s))) {
            // A size change inside may have moved the edge of the tracking element, so the extent
            // is computed again before the event travels on.
            if (code == QX_LIB_SETSIZE && t.cb.tray != 0 && t.cb.tracking != 0) {
                PopupTray_UpdateReach(t);
                t.save();
            }
            PELUelementHandle parent = peluGetParentElement(view, element, "*");
            int64_t data = code == QX_LIB_SETSTATE ? map_pelu_state_to_xml_state(second) : k_undef;
            (void)Qx_Class_Post(view, source, parent != 0 ? parent : PELU_HANDLE_APPLICATION, time,
                                map_pelu_event_to_xml_event(code), k_undef, k_undef, data);
            return 0;
        }
    }
    if (code == QX_LIB_SETMODE) {
        (void)set_widget_mode_digit(view, element, static_cast<int32_t>(second));
        // A mode change runs the same setup as a load, so the tray starts again closed with the
        // direction of the new mode.
        code = QX_LIB_LOAD;
        second = 2;
    }
    if (code == QX_LIB_LOAD && second == 2) {
        int32_t status = prv_setup(t);
        t.save();
        if (status != 0) return status;
        return prv_default(view, source, element, time, code, value, first, second);
    }
    if (code == QX_LIB_UNLOAD) {
        // Also for an inactive tray: its tracking element's handle is the
        // application's binding.
        prv_release_all(t);
        t.save();
        return prv_default(view, source, element, time, code, value, first, second);
    }
    if (t.cb.tray == 0) return prv_default(view, source, element, time, code, value, first, second);
    if ((t.cb.flags & k_notifying) != 0) return 0;
    if (code == QX_LIB_TIMER) {
        // A timer can still arrive after a drag has taken over the move. Running a frame then
        // would pull the content away from the finger.
        if ((t.cb.flags & k_animating) == 0) return 0;
        int32_t status = PopupTray_Animate(t, time, 0);
        t.save();
        return status;
    }
    // MouseCallback loads and stores the block itself. The copy in t is stale afterwards and must
    // not be saved.
    if (peluIsPointerEvent(view, code) == 1) {
        (void)MouseCallback(view, PELU_HANDLE_SYSTEM, element, nullptr, time, code, value, first, second);
        return 0;
    }
    switch (code) {
        case QX_LIB_ACTIVATE:
            if ((t.cb.flags & k_pressed) == 0) {
                t.cb.flags |= k_armed;
                t.save();
            } else {
                (void)ASSERT_Log(2, reinterpret_cast<uintptr_t>(&PopupTrayEvent), kQxSource, 1668, "PopupTrayEvent",
                                 "false");
            }
            return 0;
        case QX_LIB_SETSTATE: {
            int64_t state = second;
            auto request = static_cast<uint32_t>(first);
            // The request may be packed into one argument: bit 20 marks it, the low eight bits are
            // the state and the bits from 21 up are the request. 0x300002 gives state 2, open, and
            // request 1. The undefined value is excluded first so that its bits are not read as a
            // request.
            if (second != k_undef && (second & 0x100000) != 0) {
                state = second & 0xFF;
                request = static_cast<uint32_t>(static_cast<uint64_t>(second) >> 21) | (first == 3 ? 3u : 0u);
            }
            if (first == k_undef && (second & 0x100000) == 0) request = 0;
            int32_t status = PopupTray_SetState(t, time, state, request);
            t.save();
            if (status != 0) return prv_default(view, source, element, time, code, value, first, second);
            return 0;
        }
        case QX_LIB_GETMODE:
            // The argument carries the address of an int32_t for the answer; zero and the
            // undefined value mean there is nowhere to write.
            if (second != 0 && second != k_undef) {
                *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = get_widget_mode_attribute(view, element);
            }
            return 0;
        default: break;
    }
    // Events in this code range concern what the tray shows, so they go to the content and its
    // status is returned.
    if (code >= QX_LIB_SETVALUE && code <= QX_LIB_SETSIZE) {
        return Qx_Class_Call(view, source, t.cb.content, time, map_pelu_event_to_xml_event(code), value, first, second);
    }
    return prv_default(view, source, element, time, code, value, first, second);
}
