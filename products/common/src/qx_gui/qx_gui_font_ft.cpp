#include "products/common/src/qx_gui/qx_gui_font_ft.h"

// Fonts are read from the resource tree, which installs never change here.
void Qx_Gui_Fonts_Changed(uint32_t package) { (void)package; }
