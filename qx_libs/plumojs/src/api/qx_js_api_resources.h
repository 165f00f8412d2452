#pragma once
// The "resources" and "i18n" modules: the application's localised strings.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Resources_Init();
tQxJsValue Qx_JsAPI_Resources_Get();
void Qx_JsAPI_I18n_Init();
tQxJsValue Qx_JsAPI_I18n_Get();
