// "dynamic-resize" (an element that follows its content's size and tells its
// parent) and "swipe-right" (an item dragged left to reveal an action, flung
// away to collapse, tapped to click).
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_widget_class_util.h"
#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_trays.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"

namespace {

// Keeps an element as large as its content while passing its events up the tree, and builds an
// item that can be dragged left on top of that. swipe_right_event does its own work first and then
// hands the event to dynamic_resize_event. Pointer events reach SwipeRight_Track through
// swipe_right_event or, once a gesture has captured the pointer, as the capture callback. Both
// ways share one SwipeRightCb block, whose busy flag stops one call from running inside another. A
// fling posts collapse to the parent, and activate follows when an animation ends.
static constexpr char kQxSource[] = "products/common/src/qx_apps/widgets/qx_swipe_right";
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_undef32 = PELU_UNDEFINED_VALUE;
// Bits of the "mode" attribute: the first sends taps to the parent in the element's own name, the
// second stops resizing and swiping.
constexpr int32_t k_mode_forward = 0x1, k_mode_suspended = 0x2;
constexpr int64_t k_state_enabled = 8, k_state_disabled = 9;
constexpr uint32_t k_markup_activate = 17, k_markup_click = 10, k_markup_collapse = 25, k_markup_setsize = 54;
constexpr int32_t k_slop = 20, k_restart = 335, k_screen = 336, k_expand_min = 9;
constexpr float k_projection = 0.217f;

// Gesture flags. A press sets k_tracking; a move past the slop adds k_dragging to the left or
// k_passed to the right. k_flung outlives the gesture and waits for the end of the animation.
// k_uninit holds from load phase 1 to phase 2.
constexpr uint32_t k_busy = 0x1, k_tracking = 0x2, k_dragging = 0x4, k_passed = 0x8, k_flung = 0x10,
                   k_uninit = 0x80000000u;

// The private data of a swipe-right element (kept unaligned by the library;
// copied in and out).
struct SwipeRightCb {
    // The pointer position that movement is measured from. It starts at the press and is moved
    // when the slop is taken off or the drag restarts.
    int32_t start_x;
    int32_t start_y;
    // The item's x at the press; the item is placed at this plus the pointer's movement.
    int32_t start_offset;
    uint32_t flags;
    // Width of the item in pixels, read when a drag begins; it decides how the indicator follows.
    int32_t width;
    // A handle created for the drag and deleted when it ends; 0 means none.
    uint32_t indicator;
};
static_assert(sizeof(SwipeRightCb) <= 28, "swipe-right data fits its 28 bytes");

int32_t prv_default(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                    int64_t first, int64_t second) {
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

// An element without a parent answers to the application, so posted events always have a target.
uint32_t prv_parent(PELUview* view, uint32_t element) {
    PELUelementHandle p = peluGetParentElement(view, element, "*");
    return p != 0 ? p : PELU_HANDLE_APPLICATION;
}

// Tells whether an event came from the element's subtree. With strictly set, the element itself no
// longer matches by equality. Handles up to PELU_HANDLE_APPLICATION stand for no element and are
// never inside.
bool prv_from_inside(PELUview* view, uint32_t source, uint32_t element, bool strictly) {
    if (source <= PELU_HANDLE_APPLICATION) return false;
    int32_t s = Qx_Class_Offset(view, source), e = Qx_Class_Offset(view, element);
    if (!pelu_elem_valid(view, s) || !pelu_elem_valid(view, e)) return false;
    return (!strictly && s == e) || pelu_elem_contains(view, e, s);
}

bool prv_source_is_animate(PELUview* view, uint32_t source) {
    if (source <= PELU_HANDLE_APPLICATION) return false;
    const char* tag = peluGetElementTagName(view, source);
    return tag != nullptr && std::strcmp(tag, "animate") == 0;
}

int32_t prv_mode(PELUview* view, uint32_t element) {
    int32_t raw = k_undef32;
    // An element with no mode yet is given mode 0, so that later bit changes start from a defined
    // value.
    if (Qx_Class_GetInt(view, element, "mode", &raw) == 0 && raw == k_undef32) {
        (void)set_widget_mode_digit(view, element, 0);
        (void)Qx_Class_SetInt(view, element, "mode", 0);
    }
    return get_widget_mode_attribute(view, element);
}

// Takes over the measured size as pixel lengths and then tells the parent, so that nested elements
// of this kind resize from the inside out.
int32_t prv_resize(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                   int64_t first, int64_t second) {
    int32_t w = 0, h = 0;
    (void)get_root_container_size(view, static_cast<PELUelementOffset>(Qx_Class_Offset(view, element)), &w, &h);
    if (Qx_Class_SetLength(view, element, "width", 0.0f, static_cast<float>(w)) != 0 ||
        Qx_Class_SetLength(view, element, "height", 0.0f, static_cast<float>(h)) != 0) {
        glueReportError(PELU_ERR_INVALID, "dynamic_resize_event", 140);
        return PELU_ERR_INVALID;
    }
    (void)Qx_Class_Post(view, element, prv_parent(view, element), time, k_markup_setsize, k_undef, k_undef, k_undef);
    return prv_default(view, source, element, time, code, value, first, second);
}

// Events of the element or of its subtree go on to its parent; the rest to the default handling.
int32_t prv_pass_on(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                    int64_t first, int64_t second) {
    if (!prv_from_inside(view, source, element, false)) {
        return prv_default(view, source, element, time, code, value, first, second);
    }
    // The parent gets markup codes, so the state needs mapping as well as the event code.
    if (code == QX_LIB_SETSTATE) second = map_pelu_state_to_xml_state(second);
    (void)Qx_Class_Post(view, source, prv_parent(view, element), time, map_pelu_event_to_xml_event(code), value, first,
                        second);
    return 0;
}

// Hands out a copy together with the address it came from; changes last only once prv_save writes
// them to that address.
bool prv_load(PELUview* view, uint32_t element, SwipeRightCb* cb, void** where) {
    *where = peluGetWidgetContext(view, element, Qx_Widgets_ClassRow("swipe-right"));
    if (*where == nullptr) return false;
    std::memcpy(cb, *where, sizeof(*cb));
    return true;
}

void prv_save(void* where, const SwipeRightCb& cb) { std::memcpy(where, &cb, sizeof(cb)); }

int32_t prv_x(PELUview* view, uint32_t element, bool* pixels_only) {
    PELUlengthValue l;
    bool defined = Qx_Class_GetLength(view, element, "x", &l);
    // An x with a percentage part is not a plain pixel position, so the drag rewrites it even if
    // the pixels already match. An undefined x reads as 0 and not pixels only.
    if (pixels_only != nullptr) *pixels_only = defined && l.percentage == 0.0f;
    return defined ? static_cast<int32_t>(l.pixels) : 0;
}

void prv_find_indicator(PELUview* view, uint32_t element, SwipeRightCb& cb) {
    PELUelementHandle parent = peluGetParentElement(view, element, "*");
    // The indicator is looked up from the item's parent, so it can be a sibling of the item. If
    // there is none, the drag goes on without it.
    PELUelementHandle found = parent != 0 ? peluGetElementById(view, parent, "swipe-action-indicator", "*") : 0;
    if (found == 0) return;
    if (cb.indicator != 0) (void)peluDeleteElementHandle(view, cb.indicator);
    cb.indicator = peluCreateElementHandle(view, found);
    PELUlengthValue w;
    cb.width = Qx_Class_GetLength(view, element, "width", &w) ? static_cast<int32_t>(w.pixels) : 0;
    (void)Qx_Class_SetText(view, cb.indicator, "display", "inline");
}

void prv_begin_drag(PELUview* view, uint32_t element, SwipeRightCb& cb) {
    (void)peluResetPointer(view);
    (void)peluCapturePointer(view, element, nullptr, SwipeRight_Track);
    // From here on the captured pointer reports to SwipeRight_Track directly.
    cb.flags |= k_dragging;
    prv_find_indicator(view, element, cb);
}

void prv_release_indicator(PELUview* view, SwipeRightCb& cb) {
    if (cb.indicator != 0) (void)peluDeleteElementHandle(view, cb.indicator);
    cb.indicator = 0;
}

}  // namespace

int32_t DynamicResize_Register() { return 0; }

// Works on plain elements too, which have no mode and so can only resize or pass events on. For
// widget elements the mode can suspend resizing and add tap forwarding.
int32_t dynamic_resize_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    if (code == 0 || code == QX_LIB_MOUSEMOVE) return 0;
    if ((code == QX_LIB_ANIMATIONEND || code == QX_LIB_ANIMATIONITERATION) && prv_source_is_animate(view, source)) {
        // The end or repeat of an "animate" element may have changed the size, so the parent hears
        // of it as a set-size event.
        return prv_pass_on(view, source, element, time, QX_LIB_SETSIZE, value, first, second);
    }
    if (!Qx_Class_IsWidgetElement(view, element)) {
        if (code == QX_LIB_SETSIZE) return prv_resize(view, source, element, time, code, value, first, second);
        return prv_pass_on(view, source, element, time, code, value, first, second);
    }
    int32_t mode = prv_mode(view, element);
    if (code == QX_LIB_SETSIZE) {
        // While suspended the size stays and the parent is not told either.
        if ((mode & k_mode_suspended) != 0) return 0;
        return prv_resize(view, source, element, time, code, value, first, second);
    }
    // Only a state set on the element from itself or from outside switches the suspension; a state
    // event from a descendant is just passed on.
    if (code == QX_LIB_SETSTATE && !prv_from_inside(view, source, element, true)) {
        if (second == k_state_disabled) {
            (void)Qx_Class_SetInt(view, element, "mode", mode | k_mode_suspended);
        } else if (second == k_state_enabled) {
            (void)Qx_Class_SetInt(view, element, "mode", mode & ~k_mode_suspended);
            // Catches up with size changes that were ignored during the suspension.
            return prv_resize(view, source, element, time, code, value, first, second);
        }
        return prv_pass_on(view, source, element, time, code, value, first, second);
    }
    if ((mode & k_mode_forward) != 0 && (code == QX_LIB_LONGTAP || code == QX_LIB_CLICK)) {
        (void)Qx_Class_Post(view, element, prv_parent(view, element), time, map_pelu_event_to_xml_event(code), value,
                            first, second);
    }
    return prv_pass_on(view, source, element, time, code, value, first, second);
}

// Adds the swipe to dynamic_resize_event, which gets the event afterwards unless an error returned
// early. Pointer events and animation ends are skipped while the element is suspended.
int32_t swipe_right_event(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    if (!Qx_Class_IsWidgetElement(view, element)) {
        (void)ASSERT_Log(2, reinterpret_cast<uintptr_t>(&swipe_right_event), kQxSource, 340, "swipe_right_event",
                         "false");
        glueReportError(PELU_ERR_INVALID, "swipe_right_event", 341);
        return PELU_ERR_INVALID;
    }
    SwipeRightCb cb;
    void* where = nullptr;
    if (!prv_load(view, element, &cb, &where)) {
        glueReportError(PELU_ERR_INVALID, "swipe_right_event", 347);
        return PELU_ERR_INVALID;
    }
    if (code == QX_LIB_LOAD && second == 1) {
        std::memset(&cb, 0, sizeof(cb));
        // Until load phase 2 clears this flag, SwipeRight_Track ignores pointer events.
        cb.flags = k_uninit;
        prv_save(where, cb);
    } else if (code == QX_LIB_LOAD && second == 2) {
        (void)Qx_Class_SetLength(view, element, "x", 0.0f, 0.0f);
        cb.flags = 0;
        cb.indicator = 0;
        prv_save(where, cb);
    } else if ((prv_mode(view, element) & k_mode_suspended) == 0) {
        if (code == QX_LIB_ANIMATIONEND) {
            // Only the flight of an item flung away ends in "activate": an item
            // that slid back home (or an animation of its content) leaves the
            // owner's item where it is.
            if ((cb.flags & k_flung) != 0) {
                // Cleared and saved before posting, so one fling gives one activate.
                cb.flags &= ~k_flung;
                prv_save(where, cb);
                (void)Qx_Class_Post(view, element, PELU_HANDLE_APPLICATION, time, k_markup_activate, k_undef, k_undef,
                                    k_undef);
            }
        } else if (peluIsPointerEvent(view, code) == 1) {
            (void)SwipeRight_Track(view, PELU_HANDLE_SYSTEM, element, nullptr, time, code, value, first, second);
        }
    }
    return dynamic_resize_event(view, source, element, time, code, value, first, second);
}

// Follows one gesture from press to release. It works on a copy of the block and writes it back at
// the end, overwriting what was stored there in between.
int32_t SwipeRight_Track(PELUview* view, uint32_t system, uint32_t element, void* user, int64_t time, uint32_t code,
                         int64_t x, int64_t y, int64_t value) {
    (void)system;
    (void)user;
    SwipeRightCb cb;
    void* where = nullptr;
    if (!prv_load(view, element, &cb, &where)) return PELU_ERR_INVALID;
    if (cb.flags == k_uninit || (cb.flags & k_busy) != 0) return 0;
    cb.flags |= k_busy;
    // The busy flag has to be in the block before any call below, since a nested call looks for it
    // there and returns at once.
    prv_save(where, cb);
    auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    if (code == QX_LIB_MOUSEDOWN) {
        // A new press cancels the activate still pending from an earlier fling.
        cb.flags &= ~k_flung;
        cb.start_offset = prv_x(view, element, nullptr);
        cb.start_x = px;
        cb.start_y = py;
        cb.flags |= k_tracking;
        // An item that is not at rest follows the finger at once, without the slop.
        if (cb.start_offset != 0) prv_begin_drag(view, element, cb);
    } else if ((code == QX_LIB_MOUSEMOVE || code == QX_LIB_MOUSEUP) && (cb.flags & k_tracking) != 0) {
        int32_t d = px - cb.start_x;
        int32_t h = d + cb.start_offset;
        if ((cb.flags & k_dragging) != 0) {
            // Dragged too far right, the item jumps back to rest and the drag restarts from the
            // present pointer position. Pressed at 10 and moved to 346, h is 336 and becomes 0; a
            // next move to 340 gives -6.
            if (h > k_restart) {
                cb.start_x = px;
                cb.start_offset = 0;
                h = 0;
            }
        } else if ((cb.flags & k_passed) == 0) {
            int32_t dy = py - cb.start_y;
            // A mainly vertical movement, such as 10 across and 25 down, is not a swipe; tracking
            // ends and later moves are ignored until the next press.
            if (value == k_undef || (std::abs(dy) > k_slop && std::abs(d) < std::abs(dy))) {
                cb.flags &= ~k_tracking;
            } else if (d <= -(k_slop + 1)) {
                prv_begin_drag(view, element, cb);
                // the item starts where the slop ends: one pixel past it is one pixel left of its rest
                cb.start_x -= k_slop;
                // Moved along with start_x so that this event and the next agree. Pressed at 100
                // and moved to 79, h goes from -21 to -1 and start_x to 80; a move to 70 then
                // gives -10.
                h += k_slop;
            } else if (d > k_slop) {
                (void)peluCapturePointer(view, element, nullptr, SwipeRight_Track);
                // A swipe to the right does not move the item, but it rules out a drag or a click
                // for the rest of the gesture.
                cb.flags |= k_passed;
            }
        }
        if ((cb.flags & k_dragging) != 0) {
            bool pixels_only = false;
            // Skips the redraw when the item is already at h in plain pixels.
            if (prv_x(view, element, &pixels_only) != h || !pixels_only) {
                (void)Qx_Class_SetLength(view, element, "x", 0.0f, static_cast<float>(h));
                // At rest the indicator sits at 100 per cent. It then moves half as far as the
                // item until the item has moved its own width, and the full distance from there
                // on. With width 300, h -100 gives 100 per cent minus 50 pixels, and h -320 gives
                // -320 pixels.
                if (cb.indicator != 0) {
                    if (h >= 0) {
                        (void)Qx_Class_SetLength(view, cb.indicator, "x", 100.0f, 0.0f);
                    } else if (-h < cb.width) {
                        (void)Qx_Class_SetLength(view, cb.indicator, "x", 100.0f, static_cast<float>(h / 2));
                    } else {
                        (void)Qx_Class_SetLength(view, cb.indicator, "x", 0.0f, static_cast<float>(h));
                    }
                }
                (void)peluPostRedisplay(view);
            }
        }
        if (code == QX_LIB_MOUSEUP) {
            if ((cb.flags & k_dragging) != 0) {
                float vx = 0.0f, vy = 0.0f;
                (void)peluGetPointerVelocity(view, &vx, &vy);
                // Projects where the item would come to rest and picks the nearer end, 0 or -336,
                // so the border is -168. Released at -100 without speed it returns; with a speed
                // of -400 it projects to -186.8 and is flung.
                float p = static_cast<float>(h) + k_projection * static_cast<float>(static_cast<int32_t>(vx));
                if (std::abs(p) < std::abs(p + static_cast<float>(k_screen))) {
                    if (cb.indicator != 0) (void)Qx_Class_SetLength(view, cb.indicator, "x", 100.0f, 0.0f);
                    if (h > k_expand_min) {
                        (void)peluAnimateWidget(view, element, QX_LIB_EXPAND, 1);
                    } else {
                        (void)Qx_Class_SetLength(view, element, "x", 0.0f, 0.0f);
                    }
                } else {
                    // Remembered past the release so that swipe_right_event posts activate when
                    // the animation ends.
                    cb.flags |= k_flung;
                    (void)Qx_Class_Post(view, element, prv_parent(view, element), time, k_markup_collapse, k_undef,
                                        k_undef, k_undef);
                }
                // The handle was needed for the reset above and is given back with the drag.
                prv_release_indicator(view, cb);
            } else if (value == 1 && (cb.flags & k_passed) == 0) {
                (void)peluResetPointer(view);
                (void)Qx_Class_Post(view, element, prv_parent(view, element), time, k_markup_click, k_undef, k_undef,
                                    k_undef);
            }
            // Dragging and passed are the two cases that captured the pointer, so only they
            // release it.
            if ((cb.flags & (k_dragging | k_passed)) != 0) (void)peluReleasePointer(view, element);
            // Ends the gesture but leaves k_flung set for the animation end.
            cb.flags &= ~(k_tracking | k_dragging | k_passed);
        }
    }
    cb.flags &= ~k_busy;
    prv_save(where, cb);
    return 0;
}
