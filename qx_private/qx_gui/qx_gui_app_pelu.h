#pragma once
// The UI runtime's event loop bound to the application framework's calls.
#include "qx_private/qx_gui/qx_gui_app_ui.h"

const tQxGuiAppUiOps* Qx_Gui_App_PeluUiOps();

// Places the root element of every top-level document of the context at
// (x, y), the documents above the first one that is being removed excepted.
void Qx_Gui_App_PlaceViews(PELUglueContext* glue, int16_t x, int16_t y);
