#pragma once
// Offscreen surfaces: eight slots, each with a texture made with the renderer,
// rendered through one shared frame buffer object at 8 x 8 device pixels per
// logical pixel. Handles are non-negative; handle n lives in slot n mod 8 and is
// valid while that slot holds exactly it.
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

// A handle, or PELU_UNDEFINED (reported) when all eight slots are in use.
int32_t new_graphics_surface(PELUgraphics* graphics, int32_t width, int32_t height);
// The handle; 22 when the count would pass 32767; PELU_UNDEFINED for an invalid handle.
int32_t retain_graphics_surface(PELUgraphics* graphics, int32_t handle);
// 0; 22 for an invalid handle (reported) or a count that had overflowed.
int32_t free_graphics_surface(PELUgraphics* graphics, int32_t handle);
// Drops one use of a valid handle in use; always 0.
int32_t release_graphics_surface(PELUgraphics* graphics, int32_t handle);
// -1 targets the display. 22 when the handle's slot does not hold it in use.
int32_t set_graphics_target(PELUgraphics* graphics, int32_t handle, int32_t clear);
// Draws the surface at the current origin; 22 (reported) for an invalid handle.
int32_t draw_graphics_surface(PELUgraphics* graphics, int32_t handle);
