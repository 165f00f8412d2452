#pragma once
// The console's "hv" menu (its table is named with the root table's
// sub-tables). The popup manager answers "open" on the system application's
// thread: start-up installs the request that reaches it.
#include "qx_private/qx_include/qx_status.h"

// The Halvon assistant shortcut request; null (the start) answers 3, not sent.
typedef eQxStatus (*tQxMfgHvShortcutFn)();
void Qx_MfgHv_SetShortcutRequest(tQxMfgHvShortcutFn request);
