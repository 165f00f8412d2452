/*
 * Keeps a small table of use-counted offscreen textures and switches drawing between them and the
 * display. A new handle starts with one use, retain adds one, and free or release drops one until
 * the slot can be taken again. Making a handle just records the wanted size; texture storage is
 * made when the surface first becomes the target. A surface is therefore targeted and drawn into
 * before it is composited onto another target. The lookups share one check, so a stale handle is
 * refused.
 */
#include "source/pelu/libpelu/graphics/graphics_surface.h"

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_shapes.h"

namespace {

constexpr int16_t kMaxUses = 32767;

// The unsigned remainder keeps the index in range: handles 5 and 13 both give slot 5.
PELUsurface* prv_slot(PELUgraphics* graphics, int32_t handle) {
    return &graphics->surfaces[static_cast<uint32_t>(handle) % PELU_GRAPHICS_SURFACES];
}

// The slot that holds exactly this handle with a use, or null.
PELUsurface* prv_valid(PELUgraphics* graphics, int32_t handle) {
    if (handle < 0) {
        return nullptr;
    }
    PELUsurface* surface = prv_slot(graphics, handle);
    // The full handle is compared because slots are shared: once 11 takes slot 3, handle 3 no
    // longer matches. The count matters too, since a freed slot still holds its last handle.
    return surface->handle == handle && surface->use_count > 0 ? surface : nullptr;
}

}  // namespace

// Tries one candidate per slot, starting after the last handle tried, so a number is not handed
// out again until the range wraps.
int32_t new_graphics_surface(PELUgraphics* graphics, int32_t width, int32_t height) {
    const int32_t last = graphics->last_surface_handle;
    // Restarting at 0 avoids signed overflow and keeps the slot order, as 0x7FFFFFFF falls in slot
    // 7 and 0 in slot 0.
    int32_t candidate = last < -1 || last == 0x7FFFFFFF ? 0 : last + 1;
    for (int32_t tries = 0; tries < PELU_GRAPHICS_SURFACES; ++tries) {
        PELUsurface* surface = prv_slot(graphics, candidate);
        if (surface->use_count == 0) {
            graphics->last_surface_handle = candidate;
            surface->handle = candidate;
            surface->use_count = 1;
            surface->requested_width = width;
            surface->requested_height = height;
            return candidate;
        }
        // The last try does not advance, so candidate stays on a handle that was tested. With last
        // at 5 and all slots busy, 6 to 13 are tried, 13 is stored and the next call starts at 14.
        if (tries + 1 < PELU_GRAPHICS_SURFACES) {
            candidate = candidate == 0x7FFFFFFF ? 0 : candidate + 1;
        }
    }
    graphics->last_surface_handle = candidate;
    glueReportError(PELU_UNDEFINED, "new_graphics_surface", __LINE__);
    return PELU_UNDEFINED;
}

int32_t retain_graphics_surface(PELUgraphics* graphics, int32_t handle) {
    PELUsurface* surface = prv_valid(graphics, handle);
    if (surface == nullptr) {
        return PELU_UNDEFINED;
    }
    // The count must never wrap round into one that frees a slot still in use.
    if (surface->use_count >= kMaxUses) {
        return PELU_ERR_INVALID;
    }
    ++surface->use_count;
    return handle;
}

int32_t free_graphics_surface(PELUgraphics* graphics, int32_t handle) {
    // Checked as a retain would be, without reading its result: a retain that
    // refuses answers 22, which is also a valid handle.
    PELUsurface* surface = prv_valid(graphics, handle);
    if (surface == nullptr) {
        glueReportError(PELU_ERR_INVALID, "free_graphics_surface", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (surface->use_count >= kMaxUses) {
        return PELU_ERR_INVALID;
    }
    // One use fewer; the slot is free again at 0 and keeps its texture.
    --surface->use_count;
    return 0;
}

// The quiet counterpart of free: an invalid handle is ignored without a report.
int32_t release_graphics_surface(PELUgraphics* graphics, int32_t handle) {
    PELUsurface* surface = prv_valid(graphics, handle);
    if (surface != nullptr) {
        --surface->use_count;
    }
    return 0;
}

int32_t set_graphics_target(PELUgraphics* graphics, int32_t handle, int32_t clear) {
    if (graphics->selection_mode != 0) {
        return 0;
    }
    // Flushed before the frame buffer and viewport change, so that pending drawing still lands on
    // the old target.
    flush_graphics_batch();
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    if (handle == -1) {
        // The display is the shell's frame buffer (the window's own one, or the
        // device-size one a scaled window presents from).
        gl.glBindFramebuffer(GL_FRAMEBUFFER, Qx_ServiceSdl_DisplayFramebuffer());
        gl.glViewport(0, 0, PELU_DISPLAY_SCALE * graphics->width, PELU_DISPLAY_SCALE * graphics->height);
    } else {
        // The slot must hold this very handle: a stale one would draw into
        // whichever surface took its slot since.
        PELUsurface* surface = prv_valid(graphics, handle);
        if (surface == nullptr) {
            return PELU_ERR_INVALID;
        }
        gl.glBindFramebuffer(GL_FRAMEBUFFER, graphics->frame_buffer);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, surface->texture);
        // A requested size of zero or less never counts as a change, so it causes no allocation by
        // itself.
        const bool width_changed = surface->requested_width > 0 && surface->requested_width != surface->allocated_width;
        const bool height_changed =
            surface->requested_height > 0 && surface->requested_height != surface->allocated_height;
        if (width_changed || height_changed) {
            // Eight texels per logical pixel: a width of 100 gives 800.
            const auto w = static_cast<GLsizei>(static_cast<float>(surface->requested_width) * 2 * 4);
            const auto h = static_cast<GLsizei>(static_cast<float>(surface->requested_height) * 2 * 4);
            // Null data leaves the new contents undefined, so a caller that needs a blank surface
            // must pass clear.
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            surface->allocated_width = surface->requested_width;
            surface->allocated_height = surface->requested_height;
        }
        // Attached on each switch because the surfaces share one frame buffer. GL counts the
        // viewport from the bottom left: with a surface 100 high and a display 200 high, y is -800
        // and the height 1600, so the top edge meets the texture's top at 800.
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->texture, 0);
        // The display's logical coordinates are kept, with its top-left corner
        // on the surface's top-left corner.
        gl.glViewport(0, PELU_SURFACE_SCALE * (surface->requested_height - graphics->height),
                      PELU_SURFACE_SCALE * graphics->width, PELU_SURFACE_SCALE * graphics->height);
    }
    // glClear ignores the viewport, so texels outside it are cleared to transparent as well.
    if (clear != 0) {
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }
    return 0;
}

int32_t draw_graphics_surface(PELUgraphics* graphics, int32_t handle) {
    PELUsurface* surface = prv_valid(graphics, handle);
    if (surface == nullptr) {
        glueReportError(PELU_ERR_INVALID, "draw_graphics_surface", __LINE__);
        return PELU_ERR_INVALID;
    }
    const float w = static_cast<float>(surface->requested_width);
    const float h = static_cast<float>(surface->requested_height);
    if (graphics->selection_mode != 0) {
        graphics_select_rect(graphics, 0.0f, 0.0f, w, h, 0.0f, -1);
        return 0;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, surface->texture);
    PELUdrawState state;
    init_graphics_draw_state(&state, 0xFFFFFFFFu, PELU_FIXED_ONE);
    int32_t shader = TEXTURED_SURFACE_SHADER;
    // Any other effect type falls back to the plain surface shader, and its parameters are not
    // passed on.
    if (graphics->effect_shader_type == EFFECT_COPY_SHADER || graphics->effect_shader_type == EFFECT_BLUR_SHADER) {
        shader = graphics->effect_shader_type;
        for (int i = 0; i < 4; ++i) {
            state.effect_parameter[i] = graphics->effect_parameter[i];
        }
        state.effect_pixel_size[0] = graphics->effect_pixel_size[0];
        state.effect_pixel_size[1] = graphics->effect_pixel_size[1];
    }
    float placement[16];
    // The box has the requested logical size, not the texel size: 100 by 60 is centred on (50,
    // 30).
    graphics_box_placement(placement, 0.0f, 0.0f, w, h);
    return draw_geometry(graphics, shader, &state, graphics_modelview(graphics), placement,
                         &graphics->geometry[PELU_GEOMETRY_TEXTURED_QUAD]);
}
