#pragma once
// The switcher's main view "Switcher": the clock page and the grid pages, the
// lock overlay, the status bar and their handlers; the launch and exit
// transitions, the device lock, the keys and the saving of a reordered grid.
#include <cstdint>

#include "products/common/src/qx_apps/switcher/switcher_main.h"

// Feeds an event to the transition (0 only asks); true while one is in progress.
bool Switcher_CheckTransition(tQxGuiAppContext* context, uint32_t event);
void Switcher_StartAppLaunch(PELUview* view, tQxGuiAppContext* context, uint32_t app_id);
void Switcher_AppExitTransition(tQxGuiAppContext* context, uint32_t app_id, uint32_t reason);
void Switcher_LaunchFromGrid(PELUview* view, tQxGuiAppContext* context, uint32_t app_id, int32_t x, int32_t y);
void Switcher_LaunchAppByUuid(tQxGuiAppContext* context, const uint8_t* uuid, const char* argument);
// Creation: posts the start-up notice that runs the first load's steps when no
// view has loaded by then.
void Switcher_Screens_Created(tQxGuiAppContext* context);
void Switcher_Screens_OnStartupNotice(tQxGuiAppContext* context);
// A signal that reached the switcher's window without its view.
void Switcher_Screens_OnSignal(tQxGuiAppContext* context, uint64_t value);

void Switcher_ReturnToClock(tQxGuiAppContext* context, bool animate);
void Switcher_ForceReturnToClock(tQxGuiAppContext* context);
uint32_t Switcher_GetCurrentPage(tQxGuiAppContext* context);
void Switcher_GoToPage(tQxGuiAppContext* context, uint32_t page);
void SetVisible(tQxGuiAppContext* context, bool visible);

void Switcher_LockDevice(tQxGuiAppContext* context);
void Switcher_UnlockDevice(tQxGuiAppContext* context);
void Switcher_InvokeDeviceUnlockPopup(tQxGuiAppContext* context);

// 0, or 22 when the UI library has no "value" attribute.
int32_t PopulateApplicationGrid(PELUview* view, uint32_t grid);
// The view's event callback.
int32_t Switcher_MainCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                              int64_t value, int64_t first, int64_t second);
// The grid's owner callback: saves a reordered grid.
int32_t ReorderControl(PELUview* view, uint32_t owner, uint32_t zero, int64_t time, uint32_t event, int64_t value,
                       int64_t first, int64_t argument);
// The launch tile colour of a wipe colour text: "#RRGGBB" gives 0x00BBGGRR;
// false for a text that does not begin with "#".
bool Switcher_ParseWipeColor(const char* text, int32_t* colour);
// The keys 'c', 'i', 'l', 'u' and 'f' of the wallet act only with the
// simulator's switcher debug keys on ("QX_SIM_SWITCHER_DEBUG_KEYS" 1, or set here).
void Switcher_SetDebugKeys(bool on);
bool Switcher_DebugKeysOn();
int32_t HandleKeyPressEvent(PELUview* view, tQxGuiAppContext* context, int64_t key);

// The clock's rectangle inside the switcher's view (the whole display without it).
eQxStatus SwitcherWidget_GetClockPositionAndSize(tQxGuiAppContext* context, int16_t* x, int16_t* y, uint16_t* w,
                                                 uint16_t* h);
bool SwitcherGrid_IsReordering(tQxGuiAppContext* context);
// The widget tray's and the quick settings' entry points used by the shell.
void Wgt_ReturnToClock(tQxGuiAppContext* context);
// The switcher's application definition: its view and the class rows.
const void* Switcher_GetDocument();
