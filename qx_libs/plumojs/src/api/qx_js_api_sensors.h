#pragma once
// The sensor modules of the module table: "accelerometer", "gyroscope",
// "orientation", "heart-rate", "barometer", "body-presence", the heart-rate
// PPG module ("internal/heart-rate-ppg", "heart-rate-ppg") and "electrode".
// Each init takes the Sensor prototype; get makes the module object.
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

tQxJsValue Qx_JsAPI_Accelerometer_Get();
void Qx_JsAPI_Accelerometer_Init(tQxJsValue sensor_base);
void Qx_JsAPI_Accelerometer_Deinit();
tQxJsValue Qx_JsAPI_Gyroscope_Get();
void Qx_JsAPI_Gyroscope_Init(tQxJsValue sensor_base);
tQxJsValue Qx_JsAPI_Orientation_Get();
void Qx_JsAPI_Orientation_Init(tQxJsValue sensor_base);

tQxJsValue Qx_JsAPI_HeartRate_Get();
void Qx_JsAPI_HeartRate_Init(tQxJsValue sensor_base);
tQxJsValue Qx_JsAPI_Barometer_Get();
void Qx_JsAPI_Barometer_Init(tQxJsValue sensor_base);
tQxJsValue Qx_JsAPI_BodyPresence_Get();
void Qx_JsAPI_BodyPresence_Init(tQxJsValue sensor_base);
tQxJsValue Qx_JsAPI_HrPpg_Get();
void Qx_JsAPI_HrPpg_Init(tQxJsValue sensor_base);
tQxJsValue Qx_JsAPI_Electrode_Get();
void Qx_JsAPI_Electrode_Init(tQxJsValue sensor_base);
