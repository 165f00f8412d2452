#pragma once
// The "scientific" module: element-wise arithmetic and statistics over
// Float32Array values, computed at once into new arrays or numbers.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Scientific_Init();
tQxJsValue Qx_JsAPI_Scientific_Get();
