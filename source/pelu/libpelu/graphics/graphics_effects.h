#pragma once
// Clearing the render target and the effect passes (blur and copy) run over a
// surface between two render targets.
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

// One effect pass: shader type and its four parameters.
struct PELUgraphicsEffect {
    int32_t type;
    float parameter[4];
};

// In selection mode nothing; a colour with alpha 0 clears nothing, alpha 0xFF
// clears with blending off, any other alpha with blending as it is.
int32_t clear_graphics(PELUgraphics* graphics, uint32_t colour);
// Runs the passes over the surface (width x height): even passes render into a
// temporary surface, odd ones back into the source; after an odd count a copy
// pass brings the result home. Ends with the display as the render target.
int32_t apply_graphics_effects(PELUgraphics* graphics, int32_t surface, int32_t width, int32_t height,
                               const PELUgraphicsEffect* effects, int32_t count);
