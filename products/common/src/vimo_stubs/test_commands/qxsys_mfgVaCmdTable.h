#pragma once
// The console's "va" menu and its "build" sub-table (the root table names the
// first with its other sub-tables). The popup manager answers "open" on the
// system application's thread: start-up installs the request that reaches it.
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

// The "build" rows below "va": a response assembled part by part, then sent.
extern const tQxMftestCmd qxsys_mfgBuildCmdTable[];

// The voice-assistant shortcut request; null (the start) sends nothing.
typedef eQxStatus (*tQxMfgVaShortcutFn)();
void Qx_MfgVa_SetShortcutRequest(tQxMfgVaShortcutFn request);
