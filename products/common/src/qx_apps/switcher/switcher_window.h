#pragma once
// The switcher window's decisions: before each frame, which window is in front
// with which presentation flags and input focus; where a touch goes; what a
// button press does. The decisions are kept apart from the window-manager and
// popup calls that carry them out, so each can be checked on its own.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Presentation flags.
constexpr uint32_t kSwitcherFlagsUndetermined = 16;  // the next pre-paint always applies
constexpr uint32_t kSwitcherFlagsValueMask = 0x1F;
constexpr uint32_t kSwitcherFlagViewVisible = 0x02;
constexpr uint32_t kSwitcherFlagFrontResumed = 0x04;
constexpr uint32_t kSwitcherFlagBackground = 0x08;
constexpr uint32_t kSwitcherFlagTransition = 0x20;
constexpr uint32_t kSwitcherFlagPopup = 0x40;
constexpr uint32_t kSwitcherFlagPopupKind = 0x80;
constexpr uint32_t kSwitcherFlagSnapshotRedraw = 0x100;

enum eSwitcherFocus : uint32_t {
    kswitcher_focus_active = 0,
    kswitcher_focus_frozen = 1,
    kswitcher_focus_inactive = 2,
};

struct tSwitcherFrameInput {
    bool front_valid;       // a valid front application
    bool front_is_clock;    // it is the running clock face
    uint32_t clock_state;   // 1 to 4 while the clock is in front
    bool tray_or_qs_shown;  // the widget tray or the quick settings
    bool aod_active;
    bool transition;  // a transition is in progress
    bool popup_displayed;
    bool tray_shown_unstacked;  // the widget tray is shown with nothing above it
    bool aod_app_available;
    bool popup_state_bit27;
    uint32_t prev_flags;
};

struct tSwitcherFrame {
    uint32_t flags;
    uint32_t focus;           // eSwitcherFocus
    bool apply;               // the flags differ from the stored ones (or a redraw is due)
    bool changed;             // the stored flags change
    bool release_desktop_bg;  // the clock in state 3 or 4 drops the desktop background
};

// 0 and the frame; kqx_invalid_param for the clock in front in a state other
// than 1 to 4 (the caller's broken invariant).
eQxStatus Switcher_Window_ComputeFrame(const tSwitcherFrameInput* in, tSwitcherFrame* out);

// Where a touch goes (the touch mode).
enum eSwitcherTouchMode : uint32_t {
    kswitcher_touch_swallow = 1,
    kswitcher_touch_switcher = 2,
    kswitcher_touch_clock = 3,
    kswitcher_touch_app = 4,
};

constexpr uint32_t kSwitcherTouchDown = 1;
constexpr uint32_t kSwitcherTouchUp = 2;
constexpr uint32_t kSwitcherTouchSwipeUp = 32;
constexpr uint32_t kSwitcherTouchCancel = 1024;

struct tSwitcherTouchInput {
    uint32_t subtype;
    uint32_t stored_mode;  // the touch mode of the touch in progress
    bool popup_displayed;
    bool tray_shown_unstacked;
    bool transition;
    bool app_running;
    uint32_t double_press_mode;
    bool locked;
    bool clock_shown_state1;  // a clock face is shown in clock state 1
};

struct tSwitcherTouch {
    uint32_t subtype;   // subtype 32 becomes 2 (up)
    uint32_t mode;      // the new stored mode, which routes this touch
    int32_t cancel;     // -1 none, else the WM_TouchCancelCurrent argument (0 or 1)
    bool unlock_popup;  // a touch-down on a locked device while swallowing
};

// 0 and the routing; kqx_not_found for a cancel, which is left to the view.
eQxStatus Switcher_Window_RouteTouch(const tSwitcherTouchInput* in, tSwitcherTouch* out);

// Button event word: index in bits 0 and 1, then these bits.
constexpr uint32_t kSwitcherButtonPressed = 0x08;
constexpr uint32_t kSwitcherButtonLongPress = 0x10;
constexpr uint32_t kSwitcherButtonClick = 0x20;
constexpr uint32_t kSwitcherButtonReleased = 0x40;
constexpr uint32_t kSwitcherButtonDoublePress = 0x80;

enum eSwitcherInputOutcome : uint32_t {
    kswitcher_input_swallowed = 1,         // back to the window manager as swallowed (handled)
    kswitcher_input_return_unhandled = 2,  // back to the window manager as unhandled (handled)
    kswitcher_input_not_handled = 3,       // 12 to the caller
};

enum eSwitcherForceQuit : uint32_t {
    kswitcher_force_quit_keep = 0,
    kswitcher_force_quit_start = 1,
    kswitcher_force_quit_stop = 2,
};

struct tSwitcherButtonInput {
    uint32_t event;  // tQxWmButtonEvent word
    uint32_t state;  // button-state word
    bool grid_reordering;
    bool locked;
    bool expired_queued;  // popup 1 ("Expired") is queued
    uint32_t double_press_setting;
    bool app_running;
    bool popup_displayed;
    bool transition;
    uint32_t clock_state;
    bool wm_button_flag;  // the window manager's flag for this button and event
    bool tray_transparent;
    bool tray_shown_unstacked;
};

struct tSwitcherButton {
    uint32_t force_quit;   // eSwitcherForceQuit
    int32_t shortcut;      // -1 none
    int32_t show_expired;  // -1 none, else the reason given with popup 1
    bool unlock_popup;
    bool clock_mode_press;
    uint32_t outcome;  // eSwitcherInputOutcome
};

void Switcher_Window_RouteButton(const tSwitcherButtonInput* in, tSwitcherButton* out);

// The switcher's background paint: one fill of the window outside the clock's
// place, and the desktop background (or the launch snapshot) copied into that
// place. Rectangles are window coordinates.
struct tSwitcherRect {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

struct tSwitcherBackgroundInput {
    tSwitcherRect window;       // the switcher window's own rectangle (its origin is not used)
    tSwitcherRect clock;        // the clock's place inside it
    uint32_t desktop_surface;   // 0: no desktop background
    uint32_t snapshot_surface;  // 0: no launch snapshot
    uint32_t flags;             // presentation flags
};

// The bitmap copy the graphics driver takes (68 bytes).
struct tSwitcherCopyCmd {
    uint32_t kind;  // 1
    tSwitcherRect destination;
    tSwitcherRect source;
    uint32_t surface;
    uint32_t zero[2];
    uint32_t desktop_mark;  // 1 for the desktop background
    uint8_t desktop_alpha;  // 122 for the desktop background
    uint8_t pad[3];
    uint32_t five;  // 5
    uint8_t tail[24];
};
static_assert(sizeof(tSwitcherCopyCmd) == 68, "bitmap copies are 68 bytes");

struct tSwitcherBackground {
    tSwitcherRect fill;  // filled with the background colour (empty: nothing)
    bool copy;           // the command below is queued
    tSwitcherCopyCmd command;
};

void Switcher_Window_PlanBackground(const tSwitcherBackgroundInput* in, tSwitcherBackground* out);
