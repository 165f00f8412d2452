#pragma once
// Calls of the public interface into the resource cache (the release of one
// entry) and the renderer (the projection after an orientation change).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Releases one entry of the resource cache (its slot number), so the next open
// of its path loads the file again: 0; 22 for an id the cache never gave; the
// busy code while the entry is held open.
int32_t release_cached_resource(PELUglueContext* ctx, uint32_t resource);
// Rebuilds the renderer's projection from the canvas rectangle and the
// orientation option: 0, 22 without a canvas or a renderer.
int32_t rebuild_display_projection(PELUglueContext* ctx);
