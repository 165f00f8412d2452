#pragma once
// The UI runtime's event loop bound to the application framework's calls.
#include "qx_private/qx_gui/qx_gui_app_ui.h"

const tQxGuiAppUiOps* Qx_Gui_App_PeluUiOps();
