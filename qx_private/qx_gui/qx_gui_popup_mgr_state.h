#pragma once
// The popup manager's view of the system state, as the application framework
// reads it.

// True while an application (not the switcher) is running in the foreground.
bool Qxgui_PopupMgr_IsAppRunning();
