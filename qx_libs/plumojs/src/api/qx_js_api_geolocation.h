#pragma once
// The "geolocation" module: getCurrentPosition, watchPosition and clearWatch
// with success and error callbacks, the "timeout" and "maximumAge" options, the
// last good position for "maximumAge", and one timer for the request deadlines.
// The list of pending requests keeps the application's queue subscribed to
// position updates while it is not empty.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

void Qx_JsAPI_Geolocation_Init();
tQxJsValue Qx_JsAPI_Geolocation_Get();
void Qx_JsAPI_Geolocation_Deinit();
// kqx_msg_location subtype 2: answers every pending request.
void Qx_JsAPI_Geolocation_OnLocation();
// kqx_msg_timer subtype kqx_msg_js_geolocation_timeout: the requests whose deadline has come.
void Qx_JsAPI_Geolocation_OnTimeout();
