#pragma once
// The renderer's 4 x 4 matrices (column-major, element (r, c) at 4c + r) and its
// model-view stack. Post-multiplying means M = M x T, so T acts first on points.
#include <cstdint>

#include "source/pelu/libpelu/graphics/pelu_graphics.h"

void load_identity_matrix(float* m);
// out = m x v; out may be v.
void transform_vector(float* out, const float* m, const float* v);
// out = b x a; out may be a or b.
void multiply_matrix(float* out, const float* a, const float* b);
void translate_matrix(float* m, float x, float y, float z);
void scale_matrix(float* m, float x, float y, float z);
// An axis of length 0 (or NaN) changes nothing.
void rotate_matrix(float* m, float degrees, float x, float y, float z);
// Degenerate planes change nothing.
void frustum_matrix(float* m, float left, float right, float bottom, float top, float near_plane, float far_plane);
void ortho_matrix(float* m, float left, float right, float bottom, float top, float near_plane, float far_plane);
void print_matrix(const float* m);

// Stack operations; all return 0 unless stated.
int32_t push_graphics_matrix(PELUgraphics* graphics);  // 22 with 16 entries in use
int32_t pop_graphics_matrix(PELUgraphics* graphics);   // 22 at the base entry
int32_t load_graphics_matrix(PELUgraphics* graphics, const float* m);
int32_t get_graphics_matrix(PELUgraphics* graphics, float* out);
int32_t translate_graphics(PELUgraphics* graphics, int32_t x, int32_t y, int32_t z);
// Angle and axis in 16.16; rotations about -z become rotations about +z.
int32_t rotate_graphics(PELUgraphics* graphics, int32_t angle, int32_t x, int32_t y, int32_t z);
int32_t scale_graphics(PELUgraphics* graphics, int32_t x, int32_t y, int32_t z);
// Counter-clockwise front faces for mode 1, clockwise otherwise.
int32_t set_graphics_front_face(PELUgraphics* graphics, int32_t mode);
// 1 when the rectangle is certainly not visible.
int32_t is_rect_offscreen(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t is_rect_offscreen_margin(PELUgraphics* graphics, int32_t x, int32_t y, int32_t w, int32_t h);

// Maps (x, y, z, 1) through m to logical window coordinates (y downward).
void graphics_window_point(const PELUgraphics* graphics, const float* m, float x, float y, float z, float* wx,
                           float* wy);
