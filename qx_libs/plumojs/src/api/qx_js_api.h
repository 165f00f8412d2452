#pragma once
// The API's initialisation and teardown, the main script's run and the promise
// job entries the host calls. The module table, require, script loading with
// snapshots and the promise module build on these.
#include "qx_libs/plumojs/src/api/qx_js_api_version.h"

// Builds the API on the context's global; it may run before the context
// belongs to its application (a context made ahead). Start then ties it to the
// application (its queue), once the port context is the application's.
void Qx_JsAPI_Init(const tQxJsApiVersion* app_version);
void Qx_JsAPI_Start();
void Qx_JsAPI_Deinit();
// Runs the context's main script once (read through the file port).
void Qx_JsAPI_RunMainScript();
// Promise jobs: one jobs message per job. HasPending is true when a job waits
// because posting its message failed; RunJobs runs one job and posts the next
// message when more wait (true when it did).
void Qx_JsAPI_Promises_Init();
void Qx_JsAPI_Promises_Deinit();
void Qx_JsAPI_Promises_OnEnqueued();
bool Qx_JsAPI_Promises_HasPending();
bool Qx_JsAPI_Promises_RunJobs();
