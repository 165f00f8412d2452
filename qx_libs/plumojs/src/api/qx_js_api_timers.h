#pragma once
// The script timers (setTimeout, setInterval, clearTimeout, clearInterval: one
// list sorted by due time behind one system timer), the clock module with its
// second, minute and hour ticks, and the animation frames run once per frame.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Timers_Init();
// Makes the timers' port timer on the application's queue.
void Qx_JsAPI_Timers_Start();
void Qx_JsAPI_Timers_Deinit();
// The timers' system timer expired: runs every timer that is due.
void Qx_JsAPI_Timers_Expire();

// The clock module (row "clock").
void Qx_JsAPI_Clock_Init();
tQxJsValue Qx_JsAPI_Clock_Get();
void Qx_JsAPI_Clock_Deinit();
// A tick at the given time (seconds since 1970); a forced tick ignores the
// display state (first start and resume).
void Qx_JsAPI_Clock_Tick(uint64_t seconds, bool forced);

void Qx_JsAPI_AnimationFrames_Init();
void Qx_JsAPI_AnimationFrames_Deinit();
// The pre-frame tick: runs the requests made since the last frame.
void Qx_JsAPI_AnimationFrames_Run();
