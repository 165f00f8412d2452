#pragma once
// Saving what the renderer last presented as an 8-bit RGB PNG image.
#include <cstdint>
#include <cstdio>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

// Writes the display to file (opened for binary writing by the caller, who also
// closes it) under the GL context the caller holds: 0, or 22 on any failure.
int32_t save_graphics_image(PELUgraphics* graphics, FILE* file);
