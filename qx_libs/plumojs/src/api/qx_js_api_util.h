#pragma once
// The util module (row "util"): interpolateTemplate, and the template
// expansion the resources module shares.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Util_Init();
tQxJsValue Qx_JsAPI_Util_Get();
// "{name}" takes the first context object's defined property of that name
// (nothing when none has it); "\{" is a literal brace. A new string.
tQxJsValue Qx_JsAPI_Util_InterpolateTemplate(const char* text, const tQxJsValue* contexts, uint32_t count);
