#pragma once
// The font system: every font file of the watch, turned into glyphs on request.
#include <cstdint>

// Told after an installation may have changed the installed fonts.
void Qx_Gui_Fonts_Changed(uint32_t package);
