/*
 * Clears the current colour buffer and runs a chain of effect passes over a surface, leaving the
 * result in that same surface. Both operations return 0 without drawing while selection mode is
 * non-zero, and both flush the batch before touching GL state. The effect chain passes its shader
 * type, parameters and pixel size to the draw calls through fields of the graphics object.
 */
#include "source/pelu/libpelu/graphics/graphics_effects.h"

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"
#include "source/pelu/libpelu/graphics/graphics_surface.h"

namespace {

bool prv_blending() {
    GLboolean on = GL_FALSE;
    Qx_ServiceSdl_GlFunctions.glGetBooleanv(GL_BLEND, &on);
    return on != GL_FALSE;
}

}  // namespace

int32_t clear_graphics(PELUgraphics* graphics, uint32_t colour) {
    if (graphics == nullptr) {
        return PELU_ERR_INVALID;
    }
    if (graphics->selection_mode != 0) {
        return 0;
    }
    // Alpha is the top byte and red the lowest, so 0xFF0000FF clears to opaque red; zero alpha
    // leaves the buffer untouched.
    const uint32_t alpha = colour >> 24;
    if (alpha == 0) {
        return 0;
    }
    flush_graphics_batch();
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    gl.glDisable(GL_MULTISAMPLE);
    const bool opaque = alpha == 0xFF;
    const bool blending = prv_blending();
    if (opaque) {
        gl.glDisable(GL_BLEND);
    }
    gl.glClearColor(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(alpha) / 255.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    if (opaque && blending) {
        gl.glEnable(GL_BLEND);
    }
    gl.glEnable(GL_MULTISAMPLE);
    return 0;
}

int32_t apply_graphics_effects(PELUgraphics* graphics, int32_t surface, int32_t width, int32_t height,
                               const PELUgraphicsEffect* effects, int32_t count) {
    if (graphics == nullptr || (count > 0 && effects == nullptr)) {
        return PELU_ERR_INVALID;
    }
    if (graphics->selection_mode != 0 || count <= 0) {
        return 0;
    }
    flush_graphics_batch();
    const int32_t scratch = new_graphics_surface(graphics, width, height);
    // Nothing has been changed yet apart from the flush, so this exit needs no cleanup.
    if (scratch == PELU_UNDEFINED) {
        return PELU_ERR_NO_MEMORY;
    }
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    const bool blending = prv_blending();
    gl.glDisable(GL_BLEND);
    graphics->effect_pixel_size[0] = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
    graphics->effect_pixel_size[1] = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    int32_t rc = push_graphics_matrix(graphics);
    // Remembered separately because rc may later hold a pass failure, and the pop must match a
    // successful push only.
    const bool pushed = rc == 0;
    if (pushed) {
        float identity[16];
        load_identity_matrix(identity);
        load_graphics_matrix(graphics, identity);
    }
    for (int32_t i = 0; i < count && rc == 0; ++i) {
        // Ping-pong between the two surfaces: even passes read the source.
        const bool even = (i & 1) == 0;
        rc = set_graphics_target(graphics, even ? scratch : surface, 1);
        if (rc != 0) {
            break;
        }
        graphics->effect_shader_type = effects[i].type;
        for (int k = 0; k < 4; ++k) {
            graphics->effect_parameter[k] = effects[i].parameter[k];
        }
        rc = draw_graphics_surface(graphics, even ? surface : scratch);
    }
    // An odd count ends in scratch: three passes go surface to scratch, back, then to scratch
    // again, so one copy brings the result home. Two passes already end in surface.
    if (rc == 0 && (count & 1) != 0) {
        rc = set_graphics_target(graphics, surface, 1);
        if (rc == 0) {
            graphics->effect_shader_type = EFFECT_COPY_SHADER;
            rc = draw_graphics_surface(graphics, scratch);
        }
    }
    // Failures above fall through to here, so scratch, matrix and blend state are restored while
    // rc keeps the first error.
    if (pushed) {
        pop_graphics_matrix(graphics);
    }
    free_graphics_surface(graphics, scratch);
    graphics->effect_shader_type = 0;
    if (blending) {
        gl.glEnable(GL_BLEND);
    }
    set_graphics_target(graphics, -1, 0);
    return rc;
}
