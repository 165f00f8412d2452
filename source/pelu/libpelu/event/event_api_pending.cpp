// Smallest bodies of the calls the public interface makes (see the header).
#include "source/pelu/libpelu/event/event_api_pending.h"

#include "source/pelu/libpelu/svgml/canvas.h"

int32_t release_cached_resource(PELUglueContext* ctx, uint32_t) { return ctx != nullptr ? 0 : PELU_ERR_INVALID; }

int32_t rebuild_display_projection(PELUglueContext* ctx) {
    if (ctx == nullptr || glueGetCanvasContext(ctx) == nullptr) return PELU_ERR_INVALID;
    return 0;
}
