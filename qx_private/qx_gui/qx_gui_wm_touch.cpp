// Touch routing and gestures: the points where frames hand over to it. The
// routing itself comes with its own module; until then touches are not routed.
#include "qx_private/qx_gui/qx_gui_wm_private.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_idle.h"

void WM_ResetTouchState() {}
void WM_ProcessTouchRecords() { g_qx_wm.touch_pending = false; }
void WM_TopSwipeStep() {}
void WM_EndCoverSuppression() {}
void WM_ForgetInputWindow(tQxWmWindow* w) { (void)w; }

// Until touches are routed to windows, an injected touch keeps the display
// awake and is logged where it landed.
eQxStatus Qx_WM_InjectTouch(uint32_t type, int16_t x, int16_t y, uint32_t time) {
    (void)time;
    Qxsys_AppIdle_DisplayTimeoutPokeEvent();
    Qx_DebugLog(kQxDebugLogLevel_Info, "WM touch %u at %d,%d", type, static_cast<int>(x), static_cast<int>(y));
    return kqx_ok;
}
