#pragma once
// The UI library's OpenGL renderer context, one per application, kept in the
// glue context's graphics slot. The renderer's own state follows the fields the
// other modules read first.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

struct PELUgraphics {
    PELUglueContext* glue;  // owner; all memory comes from it
    int16_t width;          // logical display size in pixels (336 x 336 on this host)
    int16_t height;
};
