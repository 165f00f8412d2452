// Touch routing and gestures: the points where frames hand over to it. The
// routing itself comes with its own module; until then touches are not routed.
#include "qx_private/qx_gui/qx_gui_wm_private.h"

void WM_ResetTouchState() {}
void WM_ProcessTouchRecords() { g_qx_wm.touch_pending = false; }
void WM_TopSwipeStep() {}
void WM_EndCoverSuppression() {}
void WM_ForgetInputWindow(tQxWmWindow* w) { (void)w; }
