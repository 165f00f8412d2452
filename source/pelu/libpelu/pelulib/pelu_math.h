#pragma once
// Fast approximate math of the UI library, the same on every target (single
// precision unless noted).
#include <cstdint>

// Largest integer <= x, computed through an integer.
float pelu_floorf(float x);
double pelu_floor(double x);  // through a 64-bit integer
float pelu_ceilf(float x);
// Nearest integer, halves away from zero.
float pelu_roundf(float x);
// a / b to the nearest, halves away from zero, with the sign of a; b <= 1 gives a.
int32_t pelu_div_round(int32_t a, int32_t b);
// e^x from a quadratic of the fraction placed under the exponent of 2^n.
float pelu_fast_expf(float x);
// 1 / (inverse square root after three Newton steps); exactly 1 near 1.
float pelu_fast_sqrtf(float x);
// sin from a table of whole degrees plus the first-order step to x.
float pelu_fast_sinf(float x);
float pelu_fast_cosf(float x);
float pelu_fast_asinf(float x);
// x - floor(x / y) * y, mirrored for negative x.
float pelu_fmodf(float x, float y);
float pelu_fabsf(float x);
