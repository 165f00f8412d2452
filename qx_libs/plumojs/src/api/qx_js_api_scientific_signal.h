#pragma once
// The "scientific/signal" module: LinearFilter, a linear time-invariant digital
// filter in transposed direct form II that keeps its state between blocks.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

// The native record behind a LinearFilter object.
struct tQxLinearFilter {
    float* b;    // n numerator coefficients, normalised
    float* a;    // n denominator coefficients, a[0] = 1
    float* z;    // n - 1 state values
    uint32_t n;  // the longer coefficient list's length
};

extern const tQxJsNativeInfo Qx_JsAPI_LinearFilter_NativeInfo;

void Qx_JsAPI_ScientificSignal_Init();
tQxJsValue Qx_JsAPI_ScientificSignal_Get();
