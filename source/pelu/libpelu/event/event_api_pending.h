#pragma once
// Calls of the public interface into modules that are not in the tree yet:
// the resource cache's release of one entry and the renderer's projection.
// Each has the smallest body; the owning module replaces it when it lands
// (and this file loses that entry).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// Releases one entry of the resource cache: 0, or 22 for an id the cache never gave.
int32_t release_cached_resource(PELUglueContext* ctx, uint32_t resource);
// Rebuilds the renderer's projection from the canvas rectangle and the
// orientation option: 0, 22 without a canvas.
int32_t rebuild_display_projection(PELUglueContext* ctx);
