// Draw gating and window snapshots: the points where frames hand over to them.
// No snapshot can be requested until that module is in.
#include "qx_private/qx_gui/qx_gui_wm_private.h"

void TakeSnapshotIfRequested() {}
bool WM_IsSnapshotRequested() { return false; }
