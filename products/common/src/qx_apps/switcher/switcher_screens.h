#pragma once
// The switcher's screens as its application shell uses them: the transition of
// a launch or an exit, the pages, the device lock, the clock face's launch and
// state, the clock rectangle, the grid and the widget tray. Until the home
// screen's views are in, there is no view: every step that would touch one is
// skipped and the transitions run their no-view course.
#include <cstdint>

#include "products/common/src/qx_apps/switcher/switcher_main.h"

// Feeds an event to the transition (0 only asks); true while one is in progress.
bool Switcher_CheckTransition(tQxGuiAppContext* context, uint32_t event);
void Switcher_StartAppLaunch(PELUview* view, tQxGuiAppContext* context, uint32_t app_id);
void Switcher_AppExitTransition(tQxGuiAppContext* context, uint32_t app_id, uint32_t reason);
// What the switcher's own view does with a signal; here only what the shell needs.
void Switcher_Screens_OnSignal(tQxGuiAppContext* context, uint64_t value);

void Switcher_ReturnToClock(tQxGuiAppContext* context, bool animate);
void Switcher_ForceReturnToClock(tQxGuiAppContext* context);
uint32_t Switcher_GetCurrentPage(tQxGuiAppContext* context);
void Switcher_GoToPage(tQxGuiAppContext* context, uint32_t page);

void Switcher_LockDevice(tQxGuiAppContext* context);
void Switcher_UnlockDevice(tQxGuiAppContext* context);
void Switcher_InvokeDeviceUnlockPopup(tQxGuiAppContext* context);

// 0 view not loaded, 1 clock fully shown at rest, 2 clock away at rest, 3 partly
// shown, 4 moving with the clock away.
uint32_t Switcher_GetClockState(tQxGuiAppContext* context);
void Switcher_LaunchClock(tQxGuiAppContext* context);
void Switcher_ClockLaunched(tQxGuiAppContext* context, uint32_t app_id);
void Switcher_ClockForegrounded(tQxGuiAppContext* context);
// The old was-killed value.
bool Switcher_ClockTerminated(tQxGuiAppContext* context);
void Switcher_KillClock(tQxGuiAppContext* context);

// The clock's rectangle inside the switcher's view.
eQxStatus SwitcherWidget_GetClockPositionAndSize(tQxGuiAppContext* context, int16_t* x, int16_t* y, uint16_t* w,
                                                 uint16_t* h);
bool SwitcherGrid_IsReordering();
void Wgt_ReturnToClock(tQxGuiAppContext* context);
