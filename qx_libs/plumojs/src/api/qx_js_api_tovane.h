#pragma once
// The application module (row "tovane"): the running application's identity,
// permissions, launch arguments, inactivity time-out, unload notification and
// self-exit.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Tovane_Init();
tQxJsValue Qx_JsAPI_Tovane_Get();
void Qx_JsAPI_Tovane_Deinit();
// The API's teardown: "onunload" and the "unload" listeners, once (never after
// an engine failure).
void Qx_JsAPI_Tovane_Unload();
