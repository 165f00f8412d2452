// Until the popup manager keeps its own state, an application counts as running
// while the launcher has one in the foreground.
#include "qx_private/qx_gui/qx_gui_popup_mgr_state.h"

#include "qx_private/qx_gui/qx_gui_app_launcher.h"

bool Qxgui_PopupMgr_IsAppRunning() { return Qx_Gui_Launcher_GetForegroundAppIdNoLock() != QX_LAUNCHER_NO_APP; }
