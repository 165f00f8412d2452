#pragma once
// The user modules of the module table: "user-activity" (today's totals,
// goals, histories and the "reachgoal" event), "user-profile" (body measures,
// strides, heart rates and zones) and "user-settings" (units, pool length,
// language, airplane mode, clock display, first day of the week).
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

tQxJsValue Qx_JsAPI_UserActivity_Get();
void Qx_JsAPI_UserActivity_Init();
void Qx_JsAPI_UserActivity_Deinit();
// A goal event that met daily goals, weekly goals or both: "reachgoal" on
// goals, and on weekGoals for applications of 8.1.0 or later.
void Qx_JsAPI_UserActivity_OnGoals(bool daily, bool weekly);

tQxJsValue Qx_JsAPI_UserProfile_Get();
void Qx_JsAPI_UserProfile_Init();
tQxJsValue Qx_JsAPI_UserSettings_Get();
void Qx_JsAPI_UserSettings_Init();
