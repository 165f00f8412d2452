// The public interface's calls into the resource cache and the renderer.
#include "source/pelu/libpelu/event/event_api_pending.h"

#include "products/common/src/vimo_stubs/qx_service_sim/qx_gl_context.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/graphics/pelu_graphics.h"
#include "source/pelu/libpelu/svgml/canvas.h"

int32_t release_cached_resource(PELUglueContext* ctx, uint32_t resource) {
    PELUcache* cache = ctx != nullptr ? glueGetCacheContext(ctx) : nullptr;
    if (cache == nullptr || resource == 0 || resource >= static_cast<uint32_t>(cache->slot_count)) {
        return glueReportError(PELU_ERR_INVALID, "release_cached_resource", __LINE__), PELU_ERR_INVALID;
    }
    if (lock_cache(cache) != 0) {
        return PELU_ERR_INVALID;
    }
    PELUcacheSlot* slot = &cache_slots(cache)[resource];
    int32_t status = 0;
    if (slot->busy != 0) {
        // Someone still draws from it: the entry stays until it is let go.
        status = PELU_ERR_BUSY;
    } else {
        // The next open of the same path loads the file again.
        reset_cache_file(slot, 1);
        cache->paths[resource][0] = '\0';
    }
    unlock_cache(cache);
    return status;
}

int32_t rebuild_display_projection(PELUglueContext* ctx) {
    PELUcanvas* canvas = ctx != nullptr ? glueGetCanvasContext(ctx) : nullptr;
    PELUgraphics* graphics = ctx != nullptr ? glueGetGraphicsContext(ctx) : nullptr;
    if (canvas == nullptr || graphics == nullptr) {
        return glueReportError(PELU_ERR_INVALID, "rebuild_display_projection", __LINE__), PELU_ERR_INVALID;
    }
    // The viewport is GL state: the context must be current while it is set.
    Qx_ServiceSdl_GlContextAcquire();
    const int32_t status = set_graphics_viewport(graphics, canvas->width, canvas->height, canvas->depth,
                                                 canvas->viewport_dx, canvas->viewport_dy);
    Qx_ServiceSdl_GlContextRelease();
    return status;
}
