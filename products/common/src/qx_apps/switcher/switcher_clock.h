#pragma once
// The switcher's clock faces: which one runs, its launch with retries, the
// launcher's reports about it, its position as a clock state, and the no-clock
// and install progress views.
#include <cstdint>

struct tQxGuiAppContext;
struct tSwitcherAppData;

// Install view states.
enum eSwitcherClockInstallView : uint32_t {
    kswitcher_clock_view_running = 0,
    kswitcher_clock_view_none = 1,
    kswitcher_clock_view_installing = 2,
    kswitcher_clock_view_success = 3,
    kswitcher_clock_view_failure = 4,
    kswitcher_clock_view_finished = 5,
};

// True when the installed application's type is 17 or 19; false, recorded and
// logged, when its type cannot be read.
bool Switcher_IsAppClock(uint32_t app_id);
uint32_t Switcher_Clock_GetClockId(tQxGuiAppContext* context);
// 0 view not loaded, 1 clock fully shown at rest, 2 clock away at rest, 3 partly
// shown, 4 moving with the clock away.
uint32_t Switcher_GetClockState(tQxGuiAppContext* context);
bool Switcher_IsClockShown(tQxGuiAppContext* context);
void Switcher_LaunchClock(tQxGuiAppContext* context);
void Switcher_KillClock(tQxGuiAppContext* context);
void Switcher_ClockLaunched(tQxGuiAppContext* context, uint32_t app_id);
void Switcher_ClockForegrounded(tQxGuiAppContext* context);
// The old was-killed value.
bool Switcher_ClockTerminated(tQxGuiAppContext* context);
void Switcher_Clock_SelectionChanged(tQxGuiAppContext* context);
uint32_t UpdateClockID(tQxGuiAppContext* context);
uint32_t VerifyClockId(tSwitcherAppData* data);
void Switcher_UpdateClockInstallView(tSwitcherAppData* data, uint32_t state);
void Switcher_ShowNoClockView(tSwitcherAppData* data, bool show);
// A view loaded again (as a language change does) comes back as its markup has
// it: shows the no-clock view again when no clock can run, recording nothing.
void Switcher_RestoreNoClockView(tSwitcherAppData* data);
