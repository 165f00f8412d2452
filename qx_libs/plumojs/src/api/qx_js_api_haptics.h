#pragma once
// The haptics module (row "haptics"): named vibration patterns played through
// the vibration port.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Haptics_Init();
tQxJsValue Qx_JsAPI_Haptics_Get();
void Qx_JsAPI_Haptics_Deinit();
