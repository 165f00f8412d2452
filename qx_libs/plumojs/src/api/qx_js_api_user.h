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
// A kqx_msg_goals message's goal mask (the host's dispatch).
void Qx_JsAPI_UserActivity_OnGoals(uint32_t mask);

tQxJsValue Qx_JsAPI_UserProfile_Get();
void Qx_JsAPI_UserProfile_Init();
tQxJsValue Qx_JsAPI_UserSettings_Get();
void Qx_JsAPI_UserSettings_Init();
