#pragma once
// The "exercise" module: one Exercise object that records a workout (type and
// options, start, pause, resume, stop, laps), its live statistics read from the
// exercise port at every access and gated by the application's permissions, and
// its "statechange" and "swimlength" events.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Exercise_Init();
// Undefined when the application may not use the module.
tQxJsValue Qx_JsAPI_Exercise_Get();
void Qx_JsAPI_Exercise_Deinit();
// kqx_msg_exercise_detect: the automatic pause (subtype 1) or resume (subtype 2).
void Qx_JsAPI_Exercise_OnAutoPause(bool resume);
// kqx_msg_exercise_stats subtypes 1 and 2, after the port's update: a swim length.
void Qx_JsAPI_Exercise_OnSwimLength();
