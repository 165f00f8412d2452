#pragma once
// The scripts' console object: log, info, warn, error and trace.
void Qx_JsAPI_Console_Init();
