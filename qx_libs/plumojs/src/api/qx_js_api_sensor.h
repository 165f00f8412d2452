#pragma once
// The sensor base class "Sensor" that every device sensor class derives from,
// and the machinery behind it: the native record of each sensor object, the
// registry of live sensor objects (newest first), the options frequency and
// batch, start and stop with the "activate" notification, the accumulation of
// native samples into the latest values and the batched readings arrays with
// the "reading" notification, and the dispatch through which the host and the
// sensor port hand native data to every sensor object of one kind.
#include <cstdint>

#include "qx_libs/plumojs/src/engine/qx_js_engine.h"

enum eQxJsSensorKind : uint32_t {
    kqx_js_sensor_accelerometer = 0,
    kqx_js_sensor_heart_rate = 2,
    kqx_js_sensor_gyroscope = 3,
    kqx_js_sensor_orientation = 4,
    kqx_js_sensor_barometer = 5,
    kqx_js_sensor_body_presence = 6,
    kqx_js_sensor_hr_ppg = 7,
    kqx_js_sensor_electrode = 8,
};

struct tQxJsSensor;

// One constant table per sensor module.
struct tQxJsSensorOps {
    uint32_t kind;  // eQxJsSensorKind
    // True when the native sensor runs (or counts as running).
    bool (*start)(tQxJsSensor* record);
    void (*stop)(tQxJsSensor* record);
    // One dispatch's data (one sample record, or null for the sensors that fetch
    // their own); true lets the dispatch go on to the next sensor object.
    bool (*on_data)(tQxJsSensor* record, const void* data);
};

// The common part of a sensor object's native record; the subclass's latest
// reading and its has_reading flag follow it.
struct tQxJsSensor {
    tQxJsSensor* next;    // registry link
    tQxJsWeak js_object;  // the sensor's own object (not kept alive by this)
    uint8_t active;
    int32_t frequency;  // at least 1
    int32_t batch;      // 0: one notification per sample, no readings
    int32_t filled;
    tQxJsValue readings;  // held; undefined when none
    uint8_t removal_pending;
    const tQxJsSensorOps* ops;
};

// The module state (state slot 19).
struct tQxJsSensorState {
    tQxJsSensor* head;
    uint8_t dispatching;  // dispatches in progress (one may start another)
    uint8_t removal_pending;
};

// The one native type of every sensor object.
extern const tQxJsNativeInfo plumo_sensor_native_info;

// Builds the "Sensor" class; its prototype (a new reference) goes to every
// sensor module's init.
tQxJsValue Qx_JsAPI_Sensor_Init();
// Stops every active sensor and releases the readings; records stay until
// their objects are released.
void Qx_JsAPI_Sensor_Deinit();
void Qx_JsAPI_Sensor_InitRecord(tQxJsSensor* record, tQxJsValue object, const tQxJsSensorOps* ops, int32_t frequency,
                                int32_t batch);
void Qx_JsAPI_Sensor_Register(tQxJsSensor* record);
void Qx_JsAPI_Sensor_Unregister(tQxJsSensor* record);
// Undefined, or the Error to throw.
tQxJsValue Qx_JsAPI_Sensor_ParseOptions(uint32_t argc, const tQxJsValue* args, int32_t* frequency, int32_t* batch);
// The timestamp arrays' kind for the application (Uint32Array from 8.0.0).
eQxJsTypedArrayKind Qx_JsAPI_Sensor_TimestampArrayType();
// A new typed array of batch elements, filled with the kind's empty value and
// defined on the readings object under the name.
void Qx_JsAPI_Sensor_AddReadingArray(const tQxJsSensor* record, tQxJsValue readings, uint32_t name_id,
                                     eQxJsTypedArrayKind kind);
// Copies count values of one field, stride bytes apart, into the target's
// typed array of that name from index on (a timestamp copied into a
// Float32Array is converted from u32).
void Qx_JsAPI_Sensor_CopySamples(const void* first, uint32_t stride, uint32_t name_id, tQxJsValue target,
                                 uint32_t index, uint32_t count, eQxJsTypedArrayKind kind);

typedef void (*tQxJsSensorCopyFields)(const void* run, tQxJsValue readings, uint32_t index, uint32_t count);
typedef void (*tQxJsSensorSetLatest)(tQxJsSensor* record, const void* sample);
typedef tQxJsValue (*tQxJsSensorMakeReadings)(tQxJsSensor* record);
void Qx_JsAPI_Sensor_AccumulateSamples(tQxJsSensor* record, uint32_t count, const void* samples, uint32_t stride,
                                       tQxJsSensorCopyFields copy_fields, tQxJsSensorSetLatest set_latest,
                                       tQxJsSensorMakeReadings make_readings);
// Offers the data to the live sensor objects of the kind, newest first; 0.
uint32_t Qx_JsAPI_Sensor_Dispatch(uint32_t kind, const void* data);
// The engine's release of a sensor object.
void Qx_JsAPI_Sensor_OnRelease(void* native);

// The operations of a sensor whose application lacks the permission: start
// fails, stop does nothing, data is taken and passed on.
bool Qx_JsAPI_Sensor_NoPermissionStart(tQxJsSensor* record);
void Qx_JsAPI_Sensor_NoPermissionStop(tQxJsSensor* record);
bool Qx_JsAPI_Sensor_NoPermissionOnData(tQxJsSensor* record, const void* data);

// A subclass constructor's common work.
struct tQxJsSensorClass {
    uint32_t record_size;  // the subclass's whole record
    const tQxJsSensorOps* ops;
    int32_t frequency;  // defaults
    int32_t batch;
    bool takes_options;
    const char* zero_batch_error;  // null: batch 0 is allowed
    const char* out_of_memory;     // follows "Out of memory: "
    tQxJsSensorMakeReadings make_readings;
};
// Parses the options, allocates and attaches the record, registers it; the
// record comes back in out (zero-filled past the common part). Undefined, or
// the error to throw (then nothing was made).
tQxJsValue Qx_JsAPI_Sensor_Construct(tQxJsValue this_value, uint32_t argc, const tQxJsValue* args,
                                     const tQxJsSensorClass* cls, const tQxJsSensorOps* ops, tQxJsSensor** out);
// The record of a this of that kind, else null.
tQxJsSensor* Qx_JsAPI_Sensor_RecordOf(tQxJsValue this_value, uint32_t kind);
// Creates a module's classes: the registered module class, the sensor class as
// a property of its prototype, chained to the Sensor prototype. Gives the
// sensor prototype (a new reference), and the module prototype (a new
// reference) when asked for.
tQxJsValue Qx_JsAPI_Sensor_CreateClasses(tQxJsValue sensor_base, uint32_t module_id, tQxJsNativeHandler module_ctor,
                                         uint32_t sensor_id, tQxJsNativeHandler sensor_ctor,
                                         tQxJsValue* module_proto = nullptr);
// A module constructor's work: "default" as the sensor class property.
void Qx_JsAPI_Sensor_DefineDefault(tQxJsValue module_object, uint32_t sensor_id);
// A float field as a number, null before the first sample.
tQxJsValue Qx_JsAPI_Sensor_Number(bool has_reading, double value);
