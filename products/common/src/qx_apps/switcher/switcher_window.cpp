/*
 * Works out what the switcher window should do as four calculations that touch nothing but their
 * arguments. Each one clears its output struct, then fills it from a snapshot of the current
 * state, testing conditions in order of precedence so that the first match usually decides.
 * Nothing is remembered between calls: the caller stores the resulting flags and touch mode and
 * hands them back as prev_flags and stored_mode. The frame and touch calculations reject null
 * pointers with a status, while the button and background ones return nothing and need valid
 * pointers.
 */
#include "products/common/src/qx_apps/switcher/switcher_window.h"

namespace {

// These base values are sums of the header's low presentation bits and must fit
// kSwitcherFlagsValueMask (0x1F), or a transition would cut them when it keeps the old value. For
// example 6 is 0x02 + 0x04 and 10 is 0x02 + 0x08.
constexpr uint32_t kValueApp = 4;
constexpr uint32_t kValueClockShown = 6;
constexpr uint32_t kValueNoApp = 10;
constexpr uint32_t kValueClockPartial = 11;
constexpr uint32_t kValueClockHidden = 22;
constexpr uint32_t kResultUnhandled = 6;
constexpr uint32_t kResultNotHandled = 12;

// The final step: what the window manager gets back for a button.
uint32_t prv_button_final(const tSwitcherButtonInput* in, uint32_t result) {
    if (!in->app_running) {
        return result == kResultUnhandled ? kswitcher_input_return_unhandled : kswitcher_input_not_handled;
    }
    // With an app running and no popup, the result passed in no longer matters.
    if (!in->popup_displayed) {
        return kswitcher_input_return_unhandled;
    }
    if (result == kResultUnhandled || in->tray_shown_unstacked) {
        return kswitcher_input_return_unhandled;
    }
    return kswitcher_input_not_handled;
}

// A solid tray keeps the button; a see-through one lets it go on.
uint32_t prv_tray_check(const tSwitcherButtonInput* in) {
    if (!in->tray_transparent) {
        return kswitcher_input_swallowed;
    }
    return prv_button_final(in, kResultNotHandled);
}

}  // namespace

eQxStatus Switcher_Window_ComputeFrame(const tSwitcherFrameInput* in, tSwitcherFrame* out) {
    if (in == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    *out = {};
    uint32_t value = 0;
    uint32_t focus = kswitcher_focus_inactive;
    if (!in->front_valid) {
        value = kValueNoApp;
    } else if (!in->front_is_clock) {
        value = kValueApp;
        focus = kswitcher_focus_active;
    } else {
        switch (in->clock_state) {
            case 1:
                value = kValueClockShown;
                focus = kswitcher_focus_active;
                break;
            // Focus stays inactive in state 2 on either branch, even when the clock gets the same
            // value as in state 1.
            case 2: value = in->tray_or_qs_shown && in->aod_active ? kValueClockShown : kValueClockPartial; break;
            case 3:
            case 4:
                // Set before the transition step below, so the background is released even on a
                // frame whose flags are held back.
                out->release_desktop_bg = true;
                value = kValueClockHidden;
                focus = in->clock_state == 3 ? kswitcher_focus_frozen : kswitcher_focus_inactive;
                break;
            default: return kqx_invalid_param;
        }
    }
    // Only the flags are kept; focus still follows the current front window. With prev_flags 0x46
    // the mask leaves 0x06 and the result is 0x26, so the old popup bit is gone and returns below
    // only if the popup is still visible.
    if (in->transition) {
        // While a transition runs, the windows keep the presentation they had.
        const uint32_t kept =
            in->prev_flags == kSwitcherFlagsUndetermined ? value : (in->prev_flags & kSwitcherFlagsValueMask);
        value = kept | kSwitcherFlagTransition;
    }
    const bool popup_hidden_by_tray = in->tray_shown_unstacked;
    const bool popup_hidden_by_aod = in->aod_active && in->aod_app_available;
    if (in->popup_displayed && !popup_hidden_by_tray && !popup_hidden_by_aod) {
        if (in->popup_state_bit27) {
            value |= kSwitcherFlagPopup | kSwitcherFlagPopupKind;
            focus = kswitcher_focus_inactive;
        } else {
            value |= kSwitcherFlagPopup;
            const bool clock_dim =
                in->front_valid && in->front_is_clock && (in->clock_state == 2 || in->clock_state == 4);
            focus = clock_dim ? kswitcher_focus_inactive : kswitcher_focus_frozen;
        }
    }
    out->flags = value;
    out->focus = focus;
    // A stored 16 always applies, because no path above yields exactly 16. A pending redraw also
    // forces it: prev_flags 0x106 with value 6 matches in the low byte, yet bit 0x100 makes apply
    // true, and storing 6 then clears that bit.
    out->apply = value != (in->prev_flags & 0xFF) || (in->prev_flags & kSwitcherFlagSnapshotRedraw) != 0;
    out->changed = out->apply && value != in->prev_flags;
    return kqx_ok;
}

// First finds the mode that fits the current state, then, for anything but a touch-down,
// reconciles it with the mode the touch already has. A popup outranks a transition, which outranks
// a running app, which outranks the lock.
eQxStatus Switcher_Window_RouteTouch(const tSwitcherTouchInput* in, tSwitcherTouch* out) {
    if (in == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    *out = {};
    out->subtype = in->subtype;
    out->cancel = -1;
    if (in->subtype == kSwitcherTouchCancel) {
        out->mode = in->stored_mode;
        return kqx_not_found;
    }
    uint32_t mode = 0;
    if (in->popup_displayed && !in->tray_shown_unstacked) {
        mode = kswitcher_touch_switcher;
        if (in->subtype == kSwitcherTouchSwipeUp) {
            out->subtype = kSwitcherTouchUp;
        }
    } else if (in->subtype == kSwitcherTouchSwipeUp) {
        out->subtype = kSwitcherTouchUp;
        mode = kswitcher_touch_switcher;
    } else if (in->transition) {
        mode = kswitcher_touch_swallow;
    } else if (in->app_running) {
        mode = in->double_press_mode == 1 ? kswitcher_touch_swallow : kswitcher_touch_app;
    } else if (in->locked) {
        mode = kswitcher_touch_swallow;
    } else {
        mode = in->clock_shown_state1 ? kswitcher_touch_clock : kswitcher_touch_switcher;
    }
    if (in->subtype == kSwitcherTouchDown) {
        out->mode = mode;
        // A locked device also gets the popup when the touch was swallowed for a transition or for
        // the double-press mode, not only for the lock itself.
        out->unlock_popup = mode == kswitcher_touch_swallow && in->locked;
        return kqx_ok;
    }
    out->mode = in->stored_mode;
    if (mode != in->stored_mode) {
        // Tested before the swallowed case, so a touch going from swallowed to the switcher still
        // reports cancel 0.
        if (mode == kswitcher_touch_switcher) {
            out->cancel = 0;
            out->mode = kswitcher_touch_switcher;
        } else if (mode == kswitcher_touch_clock && in->stored_mode == kswitcher_touch_switcher) {
            // A drag that began on the switcher's view stays there.
        } else if (in->stored_mode == kswitcher_touch_swallow) {
            // Cancel stays -1 here: a move with stored mode 1 while an app is running simply
            // becomes mode 4.
            out->mode = mode;
        } else {
            // The touch began elsewhere: end it for that window and eat the rest.
            out->cancel = 1;
            out->mode = kswitcher_touch_swallow;
        }
    }
    return kqx_ok;
}

void Switcher_Window_RouteButton(const tSwitcherButtonInput* in, tSwitcherButton* out) {
    *out = {};
    out->shortcut = -1;
    out->show_expired = -1;
    const uint32_t button = in->event & 3u;
    if ((in->state & 1u) != 0) {
        // Two buttons held together start the force quit; anything else stops it.
        out->force_quit = (in->state & 0x0Cu) == 0x0Cu ? kswitcher_force_quit_start : kswitcher_force_quit_stop;
        out->outcome = kswitcher_input_swallowed;
        return;
    }
    out->force_quit = kswitcher_force_quit_stop;
    if (in->grid_reordering) {
        out->outcome = kswitcher_input_swallowed;
        return;
    }
    if ((in->event & kSwitcherButtonLongPress) != 0) {
        // Button 2 is swallowed whether or not the device is locked, but only button 1 asks for
        // the unlock popup. Button 0 passes this test and keeps its shortcut on a locked device.
        if (button == 2 || (button == 1 && in->locked)) {
            out->unlock_popup = button == 1;
            out->outcome = kswitcher_input_swallowed;
            return;
        }
        if (button == 0) {
            out->shortcut = 8;
        } else if (button == 1) {
            out->shortcut = 2;
            if (in->expired_queued) {
                out->show_expired = 17;
            }
        }
        out->outcome = prv_tray_check(in);
        return;
    }
    // Whole words are compared: button 1 with the double-press bit, without or with bit 2. Any
    // other bit in the word makes the event fall through to the tests below.
    if (in->event == 0x81 || in->event == 0x85) {
        if (in->double_press_setting == 1) {
            if (in->locked) {
                out->unlock_popup = true;
                out->outcome = kswitcher_input_swallowed;
                return;
            }
            out->shortcut = 11;
        }
        if (in->expired_queued) {
            out->show_expired = 129;
        }
        out->outcome = prv_tray_check(in);
        return;
    }
    // This is the same state bit that the shift below tests for button 1 (4 + 1 = 5), taken early
    // so that it also wins over a running app or popup.
    if (button == 1 && (in->state & 0x20u) != 0) {
        out->outcome = prv_tray_check(in);
        return;
    }
    if (in->app_running || in->popup_displayed) {
        out->outcome = prv_button_final(in, kResultNotHandled);
        return;
    }
    if ((in->state & (1u << (4 + button))) != 0 || in->transition) {
        out->outcome = prv_tray_check(in);
        return;
    }
    // 33 is the click bit plus button 1. It comes before the lock test, so the clock gets this
    // press on a locked device too.
    if (in->event == 33 && in->clock_state == 1) {
        out->clock_mode_press = true;
        out->outcome = prv_tray_check(in);
        return;
    }
    if (in->locked) {
        out->unlock_popup = (in->event & kSwitcherButtonClick) != 0;
        out->outcome = prv_tray_check(in);
        return;
    }
    // No app is running and no popup is displayed by now, so the result alone decides: 6 returns
    // the press as unhandled, 12 reports it as not handled.
    const uint32_t result = in->clock_state == 1 && in->wm_button_flag ? kResultUnhandled : kResultNotHandled;
    out->outcome = prv_button_final(in, result);
}

namespace {

constexpr uint32_t kBackgroundCopyKind = 1;
constexpr uint32_t kBackgroundCopyFive = 5;
constexpr uint8_t kDesktopAlpha = 122;

// Takes edges rather than sizes. Crossed or equal edges give a zero size, which keeps a negative
// difference from wrapping in the unsigned fields.
tSwitcherRect prv_rect(int32_t x, int32_t y, int32_t right, int32_t bottom) {
    if (right <= x || bottom <= y) {
        return tSwitcherRect{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0};
    }
    return tSwitcherRect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(right - x),
                         static_cast<uint16_t>(bottom - y)};
}

}  // namespace

void Switcher_Window_PlanBackground(const tSwitcherBackgroundInput* in, tSwitcherBackground* out) {
    *out = {};
    const int32_t ww = in->window.width;
    const int32_t wh = in->window.height;
    const tSwitcherRect whole = prv_rect(0, 0, ww, wh);
    if (in->desktop_surface == 0) {
        out->fill = whole;
        return;
    }
    const int32_t cx = in->clock.x;
    const int32_t cy = in->clock.y;
    const int32_t cr = cx + in->clock.width;
    const int32_t cb = cy + in->clock.height;
    const bool spans_width = cx <= 0 && cr >= ww;
    const bool spans_height = cy <= 0 && cb >= wh;
    if (spans_width && spans_height) {
        out->fill = whole;
    } else if (spans_width) {
        // From the top: the rows below it; lower down: the rows above it.
        out->fill = cy <= 0 ? prv_rect(0, cb < 0 ? 0 : cb, ww, wh) : prv_rect(0, 0, ww, cy > wh ? wh : cy);
    } else if (cx <= 0) {
        out->fill = prv_rect(cr < 0 ? 0 : cr, 0, ww, wh);
    } else {
        out->fill = prv_rect(0, 0, cx > ww ? ww : cx, wh);
    }
    // Edges are half open, so a clock that ends exactly at 0 or starts at the window's width does
    // not meet it and nothing is copied.
    const bool meets = in->clock.width > 0 && in->clock.height > 0 && cx < ww && cr > 0 && cy < wh && cb > 0;
    if (!meets) {
        return;
    }
    out->copy = true;
    tSwitcherCopyCmd& c = out->command;
    c.kind = kBackgroundCopyKind;
    c.destination = in->clock;
    c.source = in->clock;
    c.five = kBackgroundCopyFive;
    // The snapshot is used only under a popup, and only when a desktop background exists, since
    // the early return above has handled the other case. Its mark and alpha stay 0 from the
    // clearing at the top.
    if (in->snapshot_surface != 0 && (in->flags & kSwitcherFlagPopup) != 0) {
        c.surface = in->snapshot_surface;
    } else {
        c.surface = in->desktop_surface;
        c.desktop_mark = 1;
        c.desktop_alpha = kDesktopAlpha;
    }
}
