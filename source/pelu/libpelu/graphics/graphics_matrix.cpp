/*
 * Builds and combines 4 x 4 float matrices and keeps the renderer's current transform in a
 * model-view stack held by the graphics object. The plain matrix functions work on the array they
 * are given. The stack functions apply them to the entry at stack_index and set matrix_dirty when
 * its contents may have changed. Projection times model-view, followed by a divide by w, turns a
 * point into window coordinates, and the offscreen tests compare those with the window's edges.
 */
#include "source/pelu/libpelu/graphics/graphics_matrix.h"

#include <cmath>
#include <cstring>

#include "source/pelu/libpelu/pelulib/pelu_log.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int32_t kFullTurn = 0x1680000;  // 360 degrees in 16.16

// Replaces m with m x t. Every result column mixes all four old columns of m, so the product is
// built in r and copied back at the end; writing straight into m would spoil values still to be
// read.
void prv_post_multiply(float* m, const float* t) {
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += m[4 * k + row] * t[4 * c + k];
            }
            r[4 * c + row] = sum;
        }
    }
    memcpy(m, r, sizeof(r));
}

// Whether every corner lies beyond one of the bounds.
int32_t prv_offscreen(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h, float margin) {
    // An empty rectangle covers nothing, so it counts as offscreen wherever it lies.
    if (w == 0 || h == 0) {
        return 1;
    }
    float m[16];
    multiply_matrix(m, graphics_modelview(graphics), graphics->projection);
    const float corners[4][2] = {{static_cast<float>(x), static_cast<float>(y)},
                                 {static_cast<float>(x), static_cast<float>(y + h)},
                                 {static_cast<float>(x + w), static_cast<float>(y + h)},
                                 {static_cast<float>(x + w), static_cast<float>(y)}};
    // The margin moves all four edges outward: with width 320 and margin 1 the right edge is
    // tested at 321 and the left one at -1.
    const float right = graphics->width + margin;
    const float bottom = graphics->height + margin;
    // One counter per edge: a rectangle is rejected only when the same edge excludes all four
    // corners. One that surrounds the window has corners beyond different edges, so it is kept.
    int above = 0, below = 0, left_of = 0, right_of = 0;
    for (const auto& corner : corners) {
        float wx = 0.0f, wy = 0.0f;
        graphics_window_point(graphics, m, corner[0], corner[1], 0.0f, &wx, &wy);
        above += wy <= -margin;
        below += wy >= bottom;
        left_of += wx <= -margin;
        right_of += wx >= right;
    }
    return (above == 4 || below == 4 || left_of == 4 || right_of == 4) ? 1 : 0;
}

}  // namespace

void load_identity_matrix(float* m) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void transform_vector(float* out, const float* m, const float* v) {
    float r[4];
    for (int row = 0; row < 4; ++row) {
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    }
    memcpy(out, r, sizeof(r));
}

void multiply_matrix(float* out, const float* a, const float* b) {
    float r[16];
    // Works on a copy of b and writes out last, so a is still intact while it is read, even when
    // out is the same array.
    memcpy(r, b, sizeof(r));
    prv_post_multiply(r, a);
    memcpy(out, r, sizeof(r));
}

// Only the fourth column changes, by x, y and z times the first three, so the offset runs along
// the matrix's current axes. After a scale by 2, a move by 5 shifts the result by 10.
void translate_matrix(float* m, float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        m[12 + row] += x * m[row] + y * m[4 + row] + z * m[8 + row];
    }
}

void scale_matrix(float* m, float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

void rotate_matrix(float* m, float degrees, float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0.0f)) {
        return;
    }
    x /= len;
    y /= len;
    z /= len;
    const float c = std::cos(degrees * kPi / 180.0f);
    const float s = std::sin(degrees * kPi / 180.0f);
    const float k = 1.0f - c;
    // Axis-angle rotation, listed column by column. For 90 degrees about +z, c is 0 and s is 1, so
    // the first column is (0, 1, 0) and the x axis turns onto the y axis.
    const float r[16] = {x * x * k + c,
                         x * y * k + z * s,
                         x * z * k - y * s,
                         0.0f,
                         x * y * k - z * s,
                         y * y * k + c,
                         y * z * k + x * s,
                         0.0f,
                         x * z * k + y * s,
                         y * z * k - x * s,
                         z * z * k + c,
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         1.0f};
    prv_post_multiply(m, r);
}

void frustum_matrix(float* m, float l, float r, float b, float t, float n, float f) {
    if (f == n || t == b || r == l || n <= 0.0f || f <= 0.0f) {
        return;
    }
    // The -1 in the third column puts -z into w, so the later divide by w shrinks things with
    // distance. A point at z = -n ends at depth -1, one at z = -f at 1.
    const float fr[16] = {2 * n / (r - l),
                          0.0f,
                          0.0f,
                          0.0f,
                          0.0f,
                          2 * n / (t - b),
                          0.0f,
                          0.0f,
                          (r + l) / (r - l),
                          (t + b) / (t - b),
                          -(f + n) / (f - n),
                          -1.0f,
                          0.0f,
                          0.0f,
                          -2 * f * n / (f - n),
                          0.0f};
    prv_post_multiply(m, fr);
}

void ortho_matrix(float* m, float l, float r, float b, float t, float n, float f) {
    if (r == l || t == b || f == n) {
        return;
    }
    // Maps each pair of planes onto -1 to 1 and keeps w at 1. With l = 0 and r = 320, x = 0 gives
    // -1 and x = 320 gives 2 - 1 = 1.
    const float o[16] = {2 / (r - l),
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         2 / (t - b),
                         0.0f,
                         0.0f,
                         0.0f,
                         0.0f,
                         -2 / (f - n),
                         0.0f,
                         -(r + l) / (r - l),
                         -(t + b) / (t - b),
                         -(f + n) / (f - n),
                         1.0f};
    prv_post_multiply(m, o);
}

void print_matrix(const float* m) {
    for (int row = 0; row < 4; ++row) {
        pelu_log("% 12f % 12f % 12f % 12f", static_cast<double>(m[row]), static_cast<double>(m[4 + row]),
                 static_cast<double>(m[8 + row]), static_cast<double>(m[12 + row]));
    }
}

// Returns a pointer into the stack, not a copy: writes through it change the current entry, and
// after a push or pop it no longer points at the top.
float* graphics_modelview(PELUgraphics* graphics) { return graphics->modelview[graphics->stack_index]; }

void graphics_window_point(const PELUgraphics* graphics, const float* m, float x, float y, float z, float* wx,
                           float* wy) {
    // After the divide by w, -1 to 1 spans the window and y is flipped. With width 320, x = 0
    // lands on 160; y = 1 lands on 0, the top edge.
    const float v[4] = {x, y, z, 1.0f};
    float out[4];
    transform_vector(out, m, v);
    *wx = (out[0] / out[3] + 1.0f) * graphics->width / 2.0f;
    *wy = (1.0f - out[1] / out[3]) * graphics->height / 2.0f;
}

int32_t push_graphics_matrix(PELUgraphics* graphics) {
    if (graphics->stack_index >= PELU_GRAPHICS_STACK_DEPTH - 1) {
        glueReportError(PELU_ERR_INVALID, "push_graphics_matrix", __LINE__);
        return PELU_ERR_INVALID;
    }
    memcpy(graphics->modelview[graphics->stack_index + 1], graphics->modelview[graphics->stack_index],
           sizeof(graphics->modelview[0]));
    // The new top equals the old one, so the transform in force does not change and matrix_dirty
    // can stay as it is.
    ++graphics->stack_index;
    return 0;
}

int32_t pop_graphics_matrix(PELUgraphics* graphics) {
    if (graphics->stack_index <= 0) {
        glueReportError(PELU_ERR_INVALID, "pop_graphics_matrix", __LINE__);
        return PELU_ERR_INVALID;
    }
    // The entry underneath may differ from the one dropped, so the matrix has to be marked as
    // changed.
    --graphics->stack_index;
    graphics->matrix_dirty = 1;
    return 0;
}

int32_t load_graphics_matrix(PELUgraphics* graphics, const float* m) {
    memcpy(graphics_modelview(graphics), m, sizeof(graphics->modelview[0]));
    graphics->matrix_dirty = 1;
    return 0;
}

int32_t get_graphics_matrix(PELUgraphics* graphics, float* out) {
    memcpy(out, graphics_modelview(graphics), sizeof(graphics->modelview[0]));
    return 0;
}

int32_t translate_graphics(PELUgraphics* graphics, int32_t x, int32_t y, int32_t z) {
    // Without depth, z is dropped before the zero test, so a move along z alone returns early and
    // leaves the matrix unmarked.
    if (graphics->depth == 0) {
        z = 0;
    }
    if (x == 0 && y == 0 && z == 0) {
        return 0;
    }
    graphics->matrix_dirty = 1;
    // Selection maps points with z pointing the other way.
    const int32_t tz = graphics->selection_mode != 0 ? -z : z;
    translate_matrix(graphics_modelview(graphics), static_cast<float>(x), static_cast<float>(y),
                     static_cast<float>(tz));
    return 0;
}

int32_t rotate_graphics(PELUgraphics* graphics, int32_t angle, int32_t x, int32_t y, int32_t z) {
    // Turning about -z equals turning the other way about +z, so both signs change together: 90
    // degrees about (0, 0, -1) becomes -90 about (0, 0, 1).
    if (x == 0 && y == 0 && z < 0) {
        angle = static_cast<int32_t>(angle * (-1.0 / 65536.0) * 65536.0);
        z = static_cast<int32_t>(z * (-1.0 / 65536.0) * 65536.0);
    }
    if (angle % kFullTurn == 0) {
        return 0;
    }
    graphics->matrix_dirty = 1;
    rotate_matrix(graphics_modelview(graphics), angle / 65536.0f, x / 65536.0f, y / 65536.0f, z / 65536.0f);
    return 0;
}

int32_t scale_graphics(PELUgraphics* graphics, int32_t x, int32_t y, int32_t z) {
    if (graphics->depth == 0) {
        z = PELU_FIXED_ONE;
    }
    if (x == PELU_FIXED_ONE && y == PELU_FIXED_ONE && z == PELU_FIXED_ONE) {
        return 0;
    }
    graphics->matrix_dirty = 1;
    scale_matrix(graphics_modelview(graphics), x / 65536.0f, y / 65536.0f, z / 65536.0f);
    return 0;
}

// Uses the window's exact edges; a rectangle that only touches an edge from outside counts as
// offscreen, since the comparisons include equality.
int32_t is_rect_offscreen(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h) {
    return prv_offscreen(graphics, x, y, w, h, 0.0f);
}

// Adds one logical unit on every side, so a rectangle that only touches an edge from outside is
// still treated as visible.
int32_t is_rect_offscreen_margin(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h) {
    return prv_offscreen(graphics, x, y, w, h, 1.0f);
}
