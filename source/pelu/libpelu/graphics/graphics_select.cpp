#include "source/pelu/libpelu/graphics/graphics_select.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "source/pelu/libpelu/graphics/graphics_matrix.h"

namespace {

void prv_eye_point(const float* m, float x, float y, float z, float* out) {
    const float v[4] = {x, y, z, 1.0f};
    transform_vector(out, m, v);
}

// A plane through a, b and c (c one unit out of the display), and its opposite
// through far: the pair bounds one direction of the clip rectangle.
void prv_plane_pair(const float* m, const float a_xy[2], const float b_xy[2], const float far_xy[2], float* plane,
                    float* opposite) {
    float a[4], b[4], c[4], far_point[4];
    prv_eye_point(m, a_xy[0], a_xy[1], 0.0f, a);
    prv_eye_point(m, b_xy[0], b_xy[1], 0.0f, b);
    prv_eye_point(m, a_xy[0], a_xy[1], 1.0f, c);
    prv_eye_point(m, far_xy[0], far_xy[1], 0.0f, far_point);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    plane[0] = n[0];
    plane[1] = n[1];
    plane[2] = n[2];
    plane[3] = -(n[0] * a[0] + n[1] * a[1] + n[2] * a[2]);
    opposite[0] = -n[0];
    opposite[1] = -n[1];
    opposite[2] = -n[2];
    opposite[3] = n[0] * far_point[0] + n[1] * far_point[1] + n[2] * far_point[2];
}

}  // namespace

int32_t set_graphics_clip_rect(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h) {
    const bool undefined = w == PELU_UNDEFINED || h == PELU_UNDEFINED;
    if (graphics->selection_mode != 0) {
        graphics->clipped_away = 0;
        if (!undefined) {
            PELUvertex corners[4] = {};
            const float xy[4][2] = {{static_cast<float>(x), static_cast<float>(y)},
                                    {static_cast<float>(x), static_cast<float>(y + h)},
                                    {static_cast<float>(x + w), static_cast<float>(y + h)},
                                    {static_cast<float>(x + w), static_cast<float>(y)}};
            for (int i = 0; i < 4; ++i) {
                corners[i].x = xy[i][0];
                corners[i].y = xy[i][1];
                corners[i].z = 1.0f;
                corners[i].spare = 1.0f;
            }
            if (hit_test_polygon(graphics, 4, corners) == 0) {
                graphics->clipped_away = 1;
            }
        }
        return 0;
    }
    if (undefined) {
        graphics->clipping_enabled = 0;
        return 0;
    }
    // The planes are fixed in eye space now: later transforms move drawing, not the clip.
    const float* m = graphics_modelview(graphics);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fr = static_cast<float>(x + w), fb = static_cast<float>(y + h);
    const float top_left[2] = {fx, fy}, bottom_left[2] = {fx, fb}, bottom_right[2] = {fr, fb}, top_right[2] = {fr, fy};
    prv_plane_pair(m, top_left, bottom_left, bottom_right, graphics->clip_planes[0], graphics->clip_planes[1]);
    prv_plane_pair(m, bottom_left, bottom_right, top_right, graphics->clip_planes[2], graphics->clip_planes[3]);
    graphics->clipping_enabled = 1;
    return 0;
}

int32_t enable_graphics_filter(PELUgraphics* graphics, int32_t filter) {
    if (graphics->selection_mode != 0) {
        return 0;
    }
    // Queued shapes are drawn with the masks and blending they were queued under.
    flush_graphics_batch();
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    switch (filter) {
        case PELU_FILTER_DITHER: gl.glEnable(GL_DITHER); break;
        case PELU_FILTER_COLOUR_ONLY: gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); break;
        case PELU_FILTER_ALPHA_ONLY: gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE); break;
        case PELU_FILTER_LAYER: {
            if (push_graphics_matrix(graphics) == 0) {
                float identity[16];
                load_identity_matrix(identity);
                load_graphics_matrix(graphics, identity);
            }
            gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
            break;
        }
        default: break;
    }
    return 0;
}

int32_t disable_graphics_filter(PELUgraphics* graphics, int32_t filter) {
    if (graphics->selection_mode != 0) {
        return 0;
    }
    // Queued shapes are drawn with the masks and blending they were queued under.
    flush_graphics_batch();
    const auto& gl = Qx_ServiceSdl_GlFunctions;
    switch (filter) {
        case PELU_FILTER_DITHER: gl.glDisable(GL_DITHER); break;
        case PELU_FILTER_COLOUR_ONLY:
        case PELU_FILTER_ALPHA_ONLY: gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); break;
        case PELU_FILTER_LAYER:
            pop_graphics_matrix(graphics);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default: break;
    }
    return 0;
}

int32_t begin_graphics_selection(PELUgraphics* graphics, int32_t x, int32_t y) {
    graphics->selection_mode = 1;
    graphics->selection_x = static_cast<int16_t>(x);
    graphics->selection_y = static_cast<int16_t>(y);
    graphics->hit = 0;
    graphics->current_name = 0;
    graphics->hit_count = 0;
    return 0;
}

int32_t set_graphics_selection_name(PELUgraphics* graphics, intptr_t name) {
    if (graphics->selection_mode != 0 && graphics->hit != 0 && graphics->hit_count != -1) {
        if (graphics->hit_count >= PELU_GRAPHICS_HIT_STACK) {
            graphics->hit_count = -1;
        } else {
            graphics->hit_stack[graphics->hit_count++] = graphics->current_name;
        }
        graphics->hit = 0;
    }
    graphics->current_name = name;
    return 0;
}

int32_t end_graphics_selection(PELUgraphics* graphics) {
    set_graphics_selection_name(graphics, 0);
    graphics->selection_mode = 0;
    return graphics->hit_count == -1 ? PELU_ERR_INVALID : 0;
}

int32_t push_graphics_name(PELUgraphics* graphics, intptr_t name) {
    // After an overflow the count no longer says where the stack ends.
    if (graphics->selection_mode != 0 || graphics->hit_count < 0) {
        glueReportError(PELU_ERR_INVALID, "push_graphics_name", __LINE__);
        return PELU_ERR_INVALID;
    }
    if (graphics->hit_count >= PELU_GRAPHICS_HIT_STACK) {
        glueReportError(PELU_ERR_NO_MEMORY, "push_graphics_name", __LINE__);
        return PELU_ERR_NO_MEMORY;
    }
    graphics->hit_stack[graphics->hit_count++] = name;
    return 0;
}

intptr_t get_graphics_select(PELUgraphics* graphics, int32_t index, intptr_t fallback) {
    if (graphics->hit_count == -1) {
        glueReportError(static_cast<int32_t>(fallback), "get_graphics_select", __LINE__);
        return fallback;
    }
    if (index >= 0 && index < graphics->hit_count) {
        const intptr_t name = graphics->hit_stack[graphics->hit_count - 1 - index];
        if (name != 0) {
            return name;
        }
    }
    return fallback;
}

int32_t hit_test_polygon(PELUgraphics* graphics, int32_t count, PELUvertex* points) {
    if (count < 1) {
        return PELU_ERR_INVALID;
    }
    if (graphics->clipped_away != 0) {
        return 0;
    }
    if (graphics->matrix_dirty != 0) {
        multiply_matrix(graphics->cached_mvp, graphics_modelview(graphics), graphics->projection);
        graphics->matrix_dirty = 0;
    }
    // Every shape is drawn on the display's plane (a shape's brightness only
    // scales its colour), so its outline is tested there: at the depth a point
    // carries the perspective would pull it a pixel in fifty towards the
    // centre, and touches on a full-screen view's outer pixels would miss.
    for (int32_t i = 0; i < count; ++i) {
        float wx = 0.0f, wy = 0.0f;
        graphics_window_point(graphics, graphics->cached_mvp, points[i].x, points[i].y, 0.0f, &wx, &wy);
        points[i].x = wx;
        points[i].y = wy;
    }
    // Even-odd rule, at the centre of the pixel touched: a touch on the
    // display's first column or row would lie on the outline of a shape that
    // starts there, a rounding error to either side of it.
    const float px = graphics->selection_x + 0.5f;
    const float py = graphics->selection_y + 0.5f;
    int32_t inside = 0;
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        const float xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
        if ((py < yi) != (py < yj) && px < (py - yi) * (xj - xi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

int32_t graphics_select_polygon(PELUgraphics* graphics, int32_t count, const float* xy, float z, int32_t value) {
    constexpr int32_t kMaxPoints = 17;
    PELUvertex points[kMaxPoints] = {};
    if (count > kMaxPoints) {
        count = kMaxPoints;
    }
    for (int32_t i = 0; i < count; ++i) {
        points[i].x = xy[2 * i];
        points[i].y = xy[2 * i + 1];
        points[i].z = z;
        points[i].spare = 1.0f;
    }
    if (hit_test_polygon(graphics, count, points) != 1) {
        return 0;
    }
    graphics->hit = value;
    return 1;
}
