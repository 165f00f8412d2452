#pragma once
// The "cbor" module: encode(value) → ArrayBuffer, decode(buffer) → value, and
// the class Float whose instances encode as CBOR doubles.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Cbor_Init();
tQxJsValue Qx_JsAPI_Cbor_Get();
void Qx_JsAPI_Cbor_Deinit();
