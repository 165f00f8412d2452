#pragma once
// The console's "gfx" menu: touches, taps, swipes, control and custom swipes and
// drag-and-drop injected into the window manager's touch entry, the wrist and
// double-tap gestures, window-manager window rows and display-state queries.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_GFX_ROW_COUNT = 44;
constexpr int32_t QX_MFG_GFX_SCREEN_MAX = 335;
constexpr int32_t QX_MFG_GFX_LONGTAP_MS = 500;

extern const tQxMftestCmd qxsys_mfgGfxCmdTable[QX_MFG_GFX_ROW_COUNT + 1];

// Where the rows send their touches and how they pause: Qx_WM_InjectTouch and
// Qx_Vos_Sleep unless a test replaces them (null restores either).
struct tQxMfgGfxOps {
    eQxStatus (*inject_touch)(uint32_t type, int16_t x, int16_t y, uint32_t time);
    eQxStatus (*sleep)(uint32_t ms);
};
void Qx_MfgGfx_SetOps(const tQxMfgGfxOps* ops);

// The system application's shutdown, state and launch, which start-up installs
// (the console's tables link without the system application); without them
// "shutdown" and "launchsys" fail.
struct tQxMfgGfxSystemAppOps {
    eQxStatus (*shutdown)(uint32_t limit_ms);
    eQxStatus (*is_running)(bool* running);
    eQxStatus (*launch)();
};
void Qx_MfgGfx_SetSystemAppOps(const tQxMfgGfxSystemAppOps* ops);

void Qx_MfgGfx_PrintSymbols();
// A speed word's duration in ms; false after printing the refusal and FAIL 1.
bool Qx_MfgGfx_ParseSpeed(const char* word, int32_t* out);
// axis 'x' or 'y'; false after printing the refusal and FAIL 1.
bool Qx_MfgGfx_ParseCoordinate(const char* word, char axis, int32_t* out);
// After the caller's down: moves and the up, then the sleep; prints the result.
eQxStatus Qx_MfgGfx_Drag(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, int32_t duration, int32_t moves,
                         uint32_t sleep_ms, int32_t traces);
