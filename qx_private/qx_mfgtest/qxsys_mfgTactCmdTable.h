#pragma once
// The console's "tact" menu: presses, releases, clicks, extended and double
// presses of the three buttons injected into the window manager's button entry,
// the button service's double-press window, and a counter of real presses.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_TACT_ROW_COUNT = 18;
constexpr uint32_t QX_MFG_TACT_EXTENDED_MS = 500;

extern const tQxMftestCmd qxsys_mfgTactCmdTable[QX_MFG_TACT_ROW_COUNT + 1];

// Where the rows send their event words and how they pause: the window
// manager's button entry and Qx_Vos_Sleep unless a test replaces them (null
// restores either).
struct tQxMfgTactOps {
    eQxStatus (*inject_button)(uint32_t event);
    eQxStatus (*sleep)(uint32_t ms);
};
void Qx_MfgTact_SetOps(const tQxMfgTactOps* ops);

// The press counter's interceptor on the button service: counts presses while
// counting, returns 0.
eQxStatus Qx_MfgTact_OnButton(uint32_t event);
void Qx_MfgTact_PrintCounts();
// Tests only: the counter as a new process has it (never started, no counts).
void Qx_MfgTact_ResetForTest();
