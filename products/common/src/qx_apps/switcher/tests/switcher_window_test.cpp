// The switcher window's decisions: presentation flags and focus per front window,
// kept flags across a transition, repeat frames that change nothing, touch
// routing and its mode changes mid-touch, and the button routes.
#include <gtest/gtest.h>

#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_window.h"

namespace {

// Baseline input: a valid front window that is not the clock, with nothing else set. The
// undetermined previous flags keep a computed frame from counting as a repeat, which is why the
// table test can expect apply to be true in its rows.
tSwitcherFrameInput App() {
    tSwitcherFrameInput in = {};
    in.front_valid = true;
    in.prev_flags = kSwitcherFlagsUndetermined;
    return in;
}
// Builds on App(), so front_valid and the undetermined previous flags carry over. States 1 to 4
// are accepted by the frame computation; 0 and 5 are passed in only to see them refused.
tSwitcherFrameInput Clock(uint32_t state) {
    tSwitcherFrameInput in = App();
    in.front_is_clock = true;
    in.clock_state = state;
    return in;
}

// The flags are a bit set and read more easily in hex: an application gives 0x04, clock state 1
// gives 0x06, state 2 gives 0x0B, states 3 and 4 give 0x16. A popup that counts adds 0x40, so
// state 2 goes from 0x0B to 0x4B, and the bit-27 kind adds 0x80 as well, making 0xC4 over an
// application.
TEST(SwitcherFrame, FlagsAndFocusPerFrontWindow) {
    struct Case {
        const char* what;
        tSwitcherFrameInput in;
        uint32_t flags;
        uint32_t focus;
        bool release_bg;
    };
    tSwitcherFrameInput none = App();
    none.front_valid = false;
    // Differs from tray_no_aod only in aod_active, and that alone takes the flags from 11 to 6
    // while the focus stays 2. The tray without always-on gives the same result as bare clock
    // state 2.
    tSwitcherFrameInput tray_aod = Clock(2);
    tray_aod.tray_or_qs_shown = true;
    tray_aod.aod_active = true;
    tSwitcherFrameInput tray_no_aod = Clock(2);
    tray_no_aod.tray_or_qs_shown = true;
    tSwitcherFrameInput popup = App();
    popup.popup_displayed = true;
    tSwitcherFrameInput popup27 = popup;
    popup27.popup_state_bit27 = true;
    // What lies under a popup decides the focus: over clock state 2 it stays 2, as it is without
    // the popup, while over clock state 1 or an application it moves from 0 to 1.
    tSwitcherFrameInput popup_clock2 = Clock(2);
    popup_clock2.popup_displayed = true;
    tSwitcherFrameInput popup_clock1 = Clock(1);
    popup_clock1.popup_displayed = true;
    // The unstacked tray cancels the popup's effect completely: the result is 4 with focus 0, the
    // same as the plain application.
    tSwitcherFrameInput popup_under_tray = popup;
    popup_under_tray.tray_shown_unstacked = true;
    // Always-on hides the popup only together with an available always-on application. The sibling
    // popup_aod_no_app leaves that field false and keeps 0x44 with focus 1.
    tSwitcherFrameInput popup_under_aod_app = popup;
    popup_under_aod_app.aod_active = true;
    popup_under_aod_app.aod_app_available = true;
    tSwitcherFrameInput popup_aod_no_app = popup;
    popup_aod_no_app.aod_active = true;
    const Case cases[] = {
        {"no front application", none, 10, 2, false},
        {"application", App(), 4, 0, false},
        {"clock fully shown", Clock(1), 6, 0, false},
        {"clock state 2", Clock(2), 11, 2, false},
        {"clock state 2, tray under always-on", tray_aod, 6, 2, false},
        {"clock state 2, tray", tray_no_aod, 11, 2, false},
        {"clock state 3", Clock(3), 22, 1, true},
        {"clock state 4", Clock(4), 22, 2, true},
        {"popup over application", popup, 0x44, 1, false},
        {"popup of the bit-27 kind", popup27, 0xC4, 2, false},
        {"popup over clock state 2", popup_clock2, 0x4B, 2, false},
        {"popup over clock state 1", popup_clock1, 0x46, 1, false},
        {"popup under an unstacked tray", popup_under_tray, 4, 0, false},
        {"popup under always-on application", popup_under_aod_app, 4, 0, false},
        {"popup in always-on without its application", popup_aod_no_app, 0x44, 1, false},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a field the computation fails to write cannot inherit a value
        // from the row before.
        tSwitcherFrame out = {};
        // ASSERT ends the test on a refused row before its output is compared; the streamed name
        // tells which row failed, since the rows share these lines.
        ASSERT_EQ(kqx_ok, Switcher_Window_ComputeFrame(&c.in, &out)) << c.what;
        EXPECT_EQ(c.flags, out.flags) << c.what;
        EXPECT_EQ(c.focus, out.focus) << c.what;
        EXPECT_EQ(c.release_bg, out.release_desktop_bg) << c.what;
        EXPECT_TRUE(out.apply) << c.what << ": the undetermined flags always apply";
    }
}

// A transition keeps the low bits of the previous flags, drops the popup bit 0x40 and adds 0x20,
// so 0x46 becomes 0x26. The front window is an application, which would give 0x04 by itself, so
// the 0x02 in the result can only come from the previous frame.
TEST(SwitcherFrame, TransitionKeepsThePreviousPresentation) {
    tSwitcherFrameInput in = App();
    in.transition = true;
    in.prev_flags = 0x46;  // clock shown with a popup
    tSwitcherFrame out = {};
    ASSERT_EQ(kqx_ok, Switcher_Window_ComputeFrame(&in, &out));
    EXPECT_EQ(0x26u, out.flags);
    // With undetermined flags there is no presentation to keep, so the application's own 0x04 is
    // the base and 0x20 is added to it.
    in.prev_flags = kSwitcherFlagsUndetermined;
    ASSERT_EQ(kqx_ok, Switcher_Window_ComputeFrame(&in, &out));
    EXPECT_EQ(0x24u, out.flags);
}

// An application computes to 4, equal to the previous flags, so the first frame is a true repeat.
TEST(SwitcherFrame, RepeatFrameChangesNothingUnlessRedrawAsked) {
    tSwitcherFrameInput in = App();
    in.prev_flags = 4;
    tSwitcherFrame out = {};
    ASSERT_EQ(kqx_ok, Switcher_Window_ComputeFrame(&in, &out));
    EXPECT_FALSE(out.apply);
    EXPECT_FALSE(out.changed);
    // The redraw request travels in the previous flags. It forces apply although the presentation
    // is the same, and it is missing from the result, so feeding that 4 back as the next
    // prev_flags makes a plain repeat again.
    in.prev_flags = 4 | kSwitcherFlagSnapshotRedraw;
    ASSERT_EQ(kqx_ok, Switcher_Window_ComputeFrame(&in, &out));
    EXPECT_TRUE(out.apply);
    EXPECT_EQ(4u, out.flags);
}

TEST(SwitcherFrame, ClockInUnknownStateIsRefused) {
    // The two values just outside the accepted range of 1 to 4. The rest of the input is valid, so
    // the refusal comes from the state alone.
    for (uint32_t state : {0u, 5u}) {
        const tSwitcherFrameInput in = Clock(state);
        tSwitcherFrame out = {};
        EXPECT_EQ(kqx_invalid_param, Switcher_Window_ComputeFrame(&in, &out)) << state;
    }
}

// The rows fix which condition wins on a touch down. Locked beats the clock (mode 1, not 3), and a
// popup turns the application's mode 4 into 2 unless the unstacked tray is shown, which brings 4
// back. A transition by itself gives mode 1 without asking for the unlock popup; adding the lock
// asks for it.
TEST(SwitcherTouch, RoutesByWhatIsOnScreen) {
    struct Case {
        const char* what;
        tSwitcherTouchInput in;
        uint32_t mode;
        uint32_t subtype;
        bool unlock;
    };
    // Lets a row name only the fields that matter to it. The setter runs after the subtype is
    // filled in, so a row can replace it, as the swipe-up row does.
    auto down = [](auto set) {
        tSwitcherTouchInput in = {};
        in.subtype = kSwitcherTouchDown;
        set(in);
        return in;
    };
    const Case cases[] = {
        {"clock shown", down([](auto& i) { i.clock_shown_state1 = true; }), 3, 1, false},
        {"grid", down([](auto&) {}), 2, 1, false},
        {"transition", down([](auto& i) { i.transition = true; }), 1, 1, false},
        {"transition, locked", down([](auto& i) {
             i.transition = true;
             i.locked = true;
         }),
         1, 1, true},
        {"locked", down([](auto& i) {
             // The clock is set too, so this row proves the order of the two checks and not just
             // the effect of the lock.
             i.locked = true;
             i.clock_shown_state1 = true;
         }),
         1, 1, true},
        {"application", down([](auto& i) { i.app_running = true; }), 4, 1, false},
        {"application in double-press mode", down([](auto& i) {
             i.app_running = true;
             // The one difference from the plain application row; it takes the mode from 4 to 1,
             // yet no unlock popup is asked for.
             i.double_press_mode = 1;
         }),
         1, 1, false},
        {"popup over application", down([](auto& i) {
             i.app_running = true;
             i.popup_displayed = true;
         }),
         2, 1, false},
        {"popup under unstacked tray", down([](auto& i) {
             i.app_running = true;
             i.popup_displayed = true;
             i.tray_shown_unstacked = true;
         }),
         4, 1, false},
        {"swipe up during a transition", down([](auto& i) {
             i.subtype = kSwitcherTouchSwipeUp;
             // A swipe up belongs to a touch that already has a mode, so the stored 2 survives a
             // transition that would send a touch down to mode 1.
             i.stored_mode = 2;
             i.transition = true;
         }),
         2, 2, false},
    };
    for (const Case& c : cases) {
        tSwitcherTouch out = {};
        ASSERT_EQ(kqx_ok, Switcher_Window_RouteTouch(&c.in, &out)) << c.what;
        EXPECT_EQ(c.mode, out.mode) << c.what;
        EXPECT_EQ(c.subtype, out.subtype) << c.what;
        EXPECT_EQ(c.unlock, out.unlock_popup) << c.what;
        // No row here changes the mode of a touch already under way, so no cancel is expected.
        EXPECT_EQ(-1, out.cancel) << c.what;
    }
}

// The screen changes under a touch that started in the stored mode. Going from 3 or 4 to mode 1
// gives cancel 1, going from 4 to 2 gives cancel 0, and leaving the swallowed mode 1 cancels
// nothing. A grid touch keeps mode 2 even when the clock comes up, so a drag is not handed over
// halfway.
TEST(SwitcherTouch, ModeChangesMidTouch) {
    struct Case {
        const char* what;
        uint32_t stored;
        bool app_running, popup, clock1, transition;
        uint32_t mode;
        int32_t cancel;
    };
    const Case cases[] = {
        {"popup appears over the app", 4, true, true, false, false, 2, 0},
        {"clock shown while dragging the grid", 2, false, false, true, false, 2, -1},
        {"transition ends under a swallowed touch", 1, true, false, false, false, 4, -1},
        {"app starts under a clock touch", 3, true, false, false, false, 1, 1},
        {"transition starts under an app touch", 4, false, false, false, true, 1, 1},
        {"nothing changed", 4, true, false, false, false, 4, -1},
    };
    for (const Case& c : cases) {
        tSwitcherTouchInput in = {};
        in.subtype = 4;  // a move
        in.stored_mode = c.stored;
        in.app_running = c.app_running;
        in.popup_displayed = c.popup;
        in.clock_shown_state1 = c.clock1;
        in.transition = c.transition;
        tSwitcherTouch out = {};
        ASSERT_EQ(kqx_ok, Switcher_Window_RouteTouch(&in, &out)) << c.what;
        EXPECT_EQ(c.mode, out.mode) << c.what;
        EXPECT_EQ(c.cancel, out.cancel) << c.what;
        EXPECT_FALSE(out.unlock_popup) << c.what;
    }
    // A cancel event has no route: the call answers kqx_not_found, and the output is not looked
    // at.
    tSwitcherTouchInput cancel = {};
    cancel.subtype = kSwitcherTouchCancel;
    tSwitcherTouch out = {};
    EXPECT_EQ(kqx_not_found, Switcher_Window_RouteTouch(&cancel, &out));
}

// Force quit, shortcut, Expired and outcome are separate results of one event. Only the first row
// starts the force quit; the others expect a stop, whatever else the event does. A shortcut or
// Expired value of -1 means none is asked for.
TEST(SwitcherButton, Routes) {
    struct Case {
        const char* what;
        tSwitcherButtonInput in;
        uint32_t force_quit;
        int32_t shortcut;
        int32_t expired;
        bool unlock;
        bool clock_press;
        uint32_t outcome;
    };
    auto with = [](auto set) {
        tSwitcherButtonInput in = {};
        // Clock state 1 is preset, so a row that sets neither app_running nor clock_state is a
        // press on the clock. The last row overrides it with 2 to stand on the grid.
        in.clock_state = 1;
        set(in);
        return in;
    };
    const Case cases[] = {
        {"two buttons held", with([](auto& i) {
             i.event = 0x08;
             // 0x0D is binary 1101 and the next row's 0x05 is 0101, the same without bit 0x08.
             // Between these two rows force quit goes from start to stop, and both events are
             // swallowed.
             i.state = 0x0D;
         }),
         kswitcher_force_quit_start, -1, -1, false, false, kswitcher_input_swallowed},
        {"one of the two released", with([](auto& i) {
             i.event = 0x40;
             i.state = 0x05;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_swallowed},
        {"grid reordering", with([](auto& i) {
             i.event = 0x20;
             // The same click 0x20 is left not handled on the plain clock; reordering the grid is
             // what swallows it.
             i.grid_reordering = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_swallowed},
        {"long press button 0", with([](auto& i) { i.event = 0x10; }), kswitcher_force_quit_stop, 8, -1, false, false,
         kswitcher_input_swallowed},
        {"long press button 1 with Expired queued", with([](auto& i) {
             i.event = 0x11;
             // The queued Expired is reported as 17 beside shortcut 2, so one long press yields
             // both results, and the event is left not handled instead of swallowed.
             i.expired_queued = true;
             i.tray_transparent = true;
         }),
         kswitcher_force_quit_stop, 2, 17, false, false, kswitcher_input_not_handled},
        {"long press button 1 locked", with([](auto& i) {
             i.event = 0x11;
             // The lock takes the place of the shortcut: no 2 is reported, only the unlock popup.
             i.locked = true;
         }),
         kswitcher_force_quit_stop, -1, -1, true, false, kswitcher_input_swallowed},
        {"long press button 2", with([](auto& i) { i.event = 0x12; }), kswitcher_force_quit_stop, -1, -1, false, false,
         kswitcher_input_swallowed},
        {"double press on", with([](auto& i) {
             i.event = 0x81;
             // Shortcut 11 depends on this setting. The next row leaves it 0 and gets no shortcut,
             // but the event is still swallowed.
             i.double_press_setting = 1;
         }),
         kswitcher_force_quit_stop, 11, -1, false, false, kswitcher_input_swallowed},
        {"double press off", with([](auto& i) { i.event = 0x85; }), kswitcher_force_quit_stop, -1, -1, false, false,
         kswitcher_input_swallowed},
        {"double press locked", with([](auto& i) {
             i.event = 0x81;
             i.double_press_setting = 1;
             i.locked = true;
         }),
         kswitcher_force_quit_stop, -1, -1, true, false, kswitcher_input_swallowed},
        {"click 0 with popup over application", with([](auto& i) {
             i.event = 0x20;
             i.app_running = true;
             i.popup_displayed = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_not_handled},
        {"click 0 with popup over application under unstacked tray", with([](auto& i) {
             i.event = 0x20;
             i.app_running = true;
             i.popup_displayed = true;
             // Only this field differs from the row above, and it moves the outcome to the one an
             // application without a popup gets.
             i.tray_shown_unstacked = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_return_unhandled},
        {"click 0 over application", with([](auto& i) {
             i.event = 0x20;
             i.app_running = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_return_unhandled},
        {"click 1 on the clock", with([](auto& i) {
             // 33 is 0x21, the value after click 0's 0x20. This is the only row that expects
             // clock_mode_press.
             i.event = 33;
             i.tray_transparent = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, true, kswitcher_input_not_handled},
        {"click 0 locked", with([](auto& i) {
             i.event = 0x20;
             i.locked = true;
         }),
         kswitcher_force_quit_stop, -1, -1, true, false, kswitcher_input_swallowed},
        {"click 0 on the clock with the WM flag", with([](auto& i) {
             i.event = 0x20;
             // The flag changes the outcome on the clock only: there it gives return_unhandled,
             // while the last row sets it with clock state 2 and still gets not_handled.
             i.wm_button_flag = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_return_unhandled},
        {"click 0 on the clock", with([](auto& i) { i.event = 0x20; }), kswitcher_force_quit_stop, -1, -1, false, false,
         kswitcher_input_not_handled},
        {"click 0 on the grid with the WM flag", with([](auto& i) {
             i.event = 0x20;
             i.clock_state = 2;
             i.wm_button_flag = true;
         }),
         kswitcher_force_quit_stop, -1, -1, false, false, kswitcher_input_not_handled},
    };
    for (const Case& c : cases) {
        tSwitcherButton out = {};
        Switcher_Window_RouteButton(&c.in, &out);
        EXPECT_EQ(c.force_quit, out.force_quit) << c.what;
        EXPECT_EQ(c.shortcut, out.shortcut) << c.what;
        EXPECT_EQ(c.expired, out.show_expired) << c.what;
        EXPECT_EQ(c.unlock, out.unlock_popup) << c.what;
        EXPECT_EQ(c.clock_press, out.clock_mode_press) << c.what;
        EXPECT_EQ(c.outcome, out.outcome) << c.what;
    }
}

}  // namespace

namespace {

// Yields a single bool, so a failed check prints no coordinates by itself; the fill check below
// streams them for that reason.
bool SameRect(const tSwitcherRect& a, const tSwitcherRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The fill is the one strip of the 336 by 336 window that the clock's rectangle leaves uncovered.
// A clock at y -100 ends at row 236, leaving 100 rows from there; one at x -200 ends at column
// 136, leaving 200 columns. When nothing is left over, or nothing is copied, the fill is the whole
// window.
TEST(SwitcherBackground, FillLeavesTheClocksPlaceToTheDesktopBackground) {
    struct Case {
        const char* what;
        tSwitcherRect clock;
        uint32_t desktop;
        tSwitcherRect fill;
        bool copy;
    };
    const Case cases[] = {
        {"no desktop background: the whole window", {0, 100, 336, 100}, 0, {0, 0, 336, 336}, false},
        {"clock covers the window", {0, 0, 336, 336}, 9, {0, 0, 336, 336}, true},
        {"spans the width from the top: rows below", {0, -100, 336, 336}, 9, {0, 236, 336, 100}, true},
        {"spans the width lower down: rows above", {0, 200, 336, 336}, 9, {0, 0, 336, 200}, true},
        {"moved right: the columns left of it", {120, 0, 336, 336}, 9, {0, 0, 120, 336}, true},
        {"moved left: the columns right of it", {-200, 0, 336, 336}, 9, {136, 0, 200, 336}, true},
        {"scrolled fully away: no copy", {336, 0, 336, 336}, 9, {0, 0, 336, 336}, false},
    };
    for (const Case& c : cases) {
        tSwitcherBackgroundInput in = {};
        in.window = {0, 0, 336, 336};
        in.clock = c.clock;
        in.desktop_surface = c.desktop;
        tSwitcherBackground out = {};
        Switcher_Window_PlanBackground(&in, &out);
        EXPECT_TRUE(SameRect(out.fill, c.fill))
            << c.what << ": " << out.fill.x << "," << out.fill.y << " " << out.fill.width << "x" << out.fill.height;
        EXPECT_EQ(out.copy, c.copy) << c.what;
        // The command is checked only when a copy is planned. Both its rectangles equal the
        // clock's own, not clipped to the window, so a y of -100 passes through unchanged.
        if (c.copy) {
            EXPECT_TRUE(SameRect(out.command.destination, c.clock)) << c.what;
            EXPECT_TRUE(SameRect(out.command.source, c.clock)) << c.what;
        }
    }
}

// Checks the command by byte offset, which pins its layout as well as its values: moving a field
// breaks this test even if the planning is unchanged.
TEST(SwitcherBackground, CopyCommandCarriesTheDesktopMarksButNotForTheSnapshot) {
    tSwitcherBackgroundInput in = {};
    in.window = {0, 0, 336, 336};
    in.clock = {0, 0, 336, 336};
    in.desktop_surface = 7;
    // Different from the desktop's 7, so the surface word shows which of the two was chosen.
    in.snapshot_surface = 8;
    tSwitcherBackground out = {};
    Switcher_Window_PlanBackground(&in, &out);
    ASSERT_TRUE(out.copy);
    // Points into out, so the second plan is read through the same pointer. Copying with memcpy
    // avoids alignment and aliasing trouble when a word is read from raw bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&out.command);
    uint32_t word = 0;
    memcpy(&word, bytes, 4);
    EXPECT_EQ(word, 1u);
    memcpy(&word, bytes + 20, 4);
    EXPECT_EQ(word, 7u) << "without bit 0x40 the desktop background is drawn";
    memcpy(&word, bytes + 32, 4);
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(bytes[36], 122);
    memcpy(&word, bytes + 40, 4);
    EXPECT_EQ(word, 5u);

    // The bit a popup adds to the frame flags. It switches the source to the snapshot surface.
    // Since out is not cleared between the calls, the zeros below prove that the plan overwrites
    // the earlier 1 and 122 and does not merely leave them unset.
    in.flags = 0x40;
    Switcher_Window_PlanBackground(&in, &out);
    memcpy(&word, bytes + 20, 4);
    EXPECT_EQ(word, 8u);
    memcpy(&word, bytes + 32, 4);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(bytes[36], 0);
    memcpy(&word, bytes + 40, 4);
    EXPECT_EQ(word, 5u);
}

}  // namespace
