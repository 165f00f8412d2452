// The motion sensor modules: accelerometer, gyroscope and orientation, one
// family over the sensor base and the motion part of the sensor port.
#include <cstddef>

#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensors.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"

// Applications at this version or later get a default sensor on the module object, which
// prv_module_ctor defines.
static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
// From this version on a missing sensor is hidden from the application. For older applications
// prv_absent reports nothing as absent, so the classes are defined even without the hardware.
static const tQxJsApiVersion kV41 = {4, 1, 0, ""};

// The values index kKinds, kOps and kHandlers, so the rows of all three tables must keep this
// order. kFamily is the length of the tables, not a sensor.
enum : uint32_t { kAccel = 0, kGyro = 1, kOrient = 2, kFamily = 3 };

// Accelerometer and gyroscope keep x, y, z; orientation scalar, i, j, k.
struct tMotionRecord {
    // The base must stay the first member: records are handed around as tQxJsSensor* and cast to
    // tMotionRecord*, which works only while both share one address.
    tQxJsSensor base;
    // Four floats so that a quaternion fits; accelerometer and gyroscope records leave index 3
    // unused.
    float values[4];
    uint32_t timestamp;
    // Set to 1 with the first sample and not cleared again by the code here. It lets the getters
    // tell a measured zero from no reading yet.
    uint8_t has_reading;
};

struct tMotionKind {
    const char* module_name;
    const char* sensor_name;
    // Used by prv_motion to fetch the record of a script object; it has to match the first column
    // of the kOps row at the same index.
    uint32_t kind;
    // The number the port's availability query takes. It is not the family index: the gyroscope is
    // 1 in the enum but 3 here.
    uint32_t presence_type;
    const char* out_of_memory;
};

static const tMotionKind kKinds[kFamily] = {
    {"AccelerometerModule", "Accelerometer", kqx_js_sensor_accelerometer, 0, "Couldn't create AccelerationSensor"},
    {"GyroscopeModule", "Gyroscope", kqx_js_sensor_gyroscope, 3, "Couldn't create GyroscopeSensor"},
    {"OrientationSensorModule", "OrientationSensor", kqx_js_sensor_orientation, 4, "Couldn't create OrientationSensor"},
};

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The version test comes first, so the port is not asked at all for applications older than 4.1.0.
// prv_init and prv_get both rely on this answer and must agree, because a module whose classes
// were not defined cannot be constructed.
static bool prv_absent(uint32_t which) {
    return Qx_JsAPI_Version_IsSupportedByApp(&kV41) && !Qx_Plumoport_Sensor_IsAvailable(kKinds[which].presence_type);
}

// ---- samples into the record and the readings ----

static void prv_copy_xyz(const void* run, tQxJsValue readings, uint32_t index, uint32_t count) {
    // The run is an array of whole samples while scripts get one array per field. Each call
    // therefore passes the address of a field in the first sample, with the sample size as the
    // step to the same field of the next one. Index and count go unchanged to every field, so one
    // sample's x, y, z and timestamp stay at the same position.
    const tQxPlumoportMotionSample* s = static_cast<const tQxPlumoportMotionSample*>(run);
    const uint32_t stride = sizeof(tQxPlumoportMotionSample);
    Qx_JsAPI_Sensor_CopySamples(&s->x, stride, prv_id("x"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->y, stride, prv_id("y"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->z, stride, prv_id("z"), readings, index, count, kqx_js_typed_float32);
    // The array type has to be the one prv_make_readings asked for, so both take it from the same
    // function instead of naming it.
    Qx_JsAPI_Sensor_CopySamples(&s->timestamp, stride, prv_id("timestamp"), readings, index, count,
                                Qx_JsAPI_Sensor_TimestampArrayType());
}

static void prv_copy_quaternion(const void* run, tQxJsValue readings, uint32_t index, uint32_t count) {
    // Works as prv_copy_xyz does, but on the orientation sample, whose size and therefore stride
    // belong to another type.
    const tQxPlumoportOrientationSample* s = static_cast<const tQxPlumoportOrientationSample*>(run);
    const uint32_t stride = sizeof(tQxPlumoportOrientationSample);
    Qx_JsAPI_Sensor_CopySamples(&s->scalar, stride, prv_id("scalar"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->i, stride, prv_id("i"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->j, stride, prv_id("j"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->k, stride, prv_id("k"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->timestamp, stride, prv_id("timestamp"), readings, index, count,
                                Qx_JsAPI_Sensor_TimestampArrayType());
}

static void prv_latest_xyz(tQxJsSensor* record, const void* sample) {
    // Copies the values out of the sample, since prv_on_data frees the sample buffer right after
    // the accumulate call.
    tMotionRecord* r = reinterpret_cast<tMotionRecord*>(record);
    const tQxPlumoportMotionSample* s = static_cast<const tQxPlumoportMotionSample*>(sample);
    r->values[0] = s->x;
    r->values[1] = s->y;
    r->values[2] = s->z;
    r->timestamp = s->timestamp;
    r->has_reading = 1;
}

static void prv_latest_quaternion(tQxJsSensor* record, const void* sample) {
    tMotionRecord* r = reinterpret_cast<tMotionRecord*>(record);
    const tQxPlumoportOrientationSample* s = static_cast<const tQxPlumoportOrientationSample*>(sample);
    // This order, scalar first, is also the order of the array a script reads, because
    // prv_orient_quaternion copies the values by index.
    r->values[0] = s->scalar;
    r->values[1] = s->i;
    r->values[2] = s->j;
    r->values[3] = s->k;
    r->timestamp = s->timestamp;
    r->has_reading = 1;
}

// Builds the object that the copy functions later fill: one float array per field name plus the
// timestamps. The names must be the ones the matching copy function looks up, for example "scalar"
// here and in prv_copy_quaternion. The caller owns the returned object.
static tQxJsValue prv_make_readings(tQxJsSensor* record, const char* const* fields, uint32_t field_count) {
    tQxJsValue readings = Qx_JsEngine_Object();
    for (uint32_t f = 0; f < field_count; ++f) {
        Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id(fields[f]), kqx_js_typed_float32);
    }
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("timestamp"), Qx_JsAPI_Sensor_TimestampArrayType());
    return readings;
}

static tQxJsValue prv_make_xyz(tQxJsSensor* record) {
    static const char* const kFields[] = {"x", "y", "z"};
    // The count is written by hand and must follow the length of kFields.
    return prv_make_readings(record, kFields, 3);
}

static tQxJsValue prv_make_quaternion(tQxJsSensor* record) {
    static const char* const kFields[] = {"scalar", "i", "j", "k"};
    return prv_make_readings(record, kFields, 4);
}

// ---- operations ----

static bool prv_on_data(uint32_t which, tQxJsSensor* record) {
    // An inactive sensor leaves before anything is allocated or read from the port.
    if (!record->active) {
        return false;
    }
    // Orientation takes its own branch because its samples have a different type, reader and set
    // of callbacks.
    if (which == kOrient) {
        // The read call gets no buffer length, so the buffer has to hold the largest number of
        // samples the port names.
        auto* samples = static_cast<tQxPlumoportOrientationSample*>(
            Qx_Plumoport_Alloc(Qx_Plumoport_Orientation_MaxSamples() * sizeof(tQxPlumoportOrientationSample)));
        if (samples == nullptr) {
            return false;
        }
        uint32_t n = Qx_Plumoport_Orientation_Read(samples);
        // An empty read is not a failure: nothing is accumulated, but the result is still true.
        // False is left for an inactive sensor or a failed allocation.
        if (n > 0) {
            Qx_JsAPI_Sensor_AccumulateSamples(record, n, samples, sizeof(*samples), prv_copy_quaternion,
                                              prv_latest_quaternion, prv_make_quaternion);
        }
        Qx_Plumoport_Free(samples);
        return true;
    }
    // Accelerometer and gyroscope share the sample type and the callbacks. Only the size query and
    // the read depend on the sensor, and both must pick the same one, or the buffer could be too
    // small for the read.
    uint32_t max = which == kAccel ? Qx_Plumoport_Accelerometer_MaxSamples() : Qx_Plumoport_Gyroscope_MaxSamples();
    auto* samples = static_cast<tQxPlumoportMotionSample*>(Qx_Plumoport_Alloc(max * sizeof(tQxPlumoportMotionSample)));
    if (samples == nullptr) {
        return false;
    }
    uint32_t n = which == kAccel ? Qx_Plumoport_Accelerometer_Read(samples) : Qx_Plumoport_Gyroscope_Read(samples);
    if (n > 0) {
        Qx_JsAPI_Sensor_AccumulateSamples(record, n, samples, sizeof(*samples), prv_copy_xyz, prv_latest_xyz,
                                          prv_make_xyz);
    }
    Qx_Plumoport_Free(samples);
    return true;
}

// These thin wrappers give the port calls the signatures kOps needs. Start passes the record's
// frequency, while stop has no argument to pass because the port call takes none.
static bool prv_accel_start(tQxJsSensor* r) { return Qx_Plumoport_Accelerometer_Start(r->frequency); }
static void prv_accel_stop(tQxJsSensor*) { Qx_Plumoport_Accelerometer_Stop(); }
// The data pointer of the operation is ignored; prv_on_data fetches the samples from the port
// itself.
static bool prv_accel_data(tQxJsSensor* r, const void*) { return prv_on_data(kAccel, r); }
static bool prv_gyro_start(tQxJsSensor* r) { return Qx_Plumoport_Gyroscope_Start(r->frequency); }
static void prv_gyro_stop(tQxJsSensor*) { Qx_Plumoport_Gyroscope_Stop(); }
static bool prv_gyro_data(tQxJsSensor* r, const void*) { return prv_on_data(kGyro, r); }
static bool prv_orient_start(tQxJsSensor* r) { return Qx_Plumoport_Orientation_Start(r->frequency); }
static void prv_orient_stop(tQxJsSensor*) { Qx_Plumoport_Orientation_Stop(); }
static bool prv_orient_data(tQxJsSensor* r, const void*) { return prv_on_data(kOrient, r); }

static const tQxJsSensorOps kOps[kFamily] = {
    {kqx_js_sensor_accelerometer, prv_accel_start, prv_accel_stop, prv_accel_data},
    {kqx_js_sensor_gyroscope, prv_gyro_start, prv_gyro_stop, prv_gyro_data},
    {kqx_js_sensor_orientation, prv_orient_start, prv_orient_stop, prv_orient_data},
};

// ---- classes ----

static tQxJsValue prv_construct(uint32_t which, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    // The record size covers the whole tMotionRecord, not just the base, so that values, timestamp
    // and has_reading have room behind it. The last entry selects the readings builder, which must
    // fit the copy function that prv_on_data passes for the same sensor.
    const tQxJsSensorClass cls = {sizeof(tMotionRecord),
                                  &kOps[which],
                                  10,
                                  0,
                                  true,
                                  nullptr,
                                  kKinds[which].out_of_memory,
                                  which == kOrient ? prv_make_quaternion : prv_make_xyz};
    // Receives the new record; nothing is done with it here, as motion sensors set up no fields
    // beyond what the shared constructor does.
    tQxJsSensor* record = nullptr;
    return Qx_JsAPI_Sensor_Construct(this_value, argc, args, &cls, &kOps[which], &record);
}

static tQxJsValue prv_module_ctor(uint32_t which, tQxJsValue this_value) {
    // The default is defined under the name of the sensor class, for instance "Gyroscope", on the
    // module object being constructed. Older applications get a module object without it.
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        Qx_JsAPI_Sensor_DefineDefault(this_value, prv_id(kKinds[which].sensor_name));
    }
    return Qx_JsEngine_Undefined();
}

// Callers must handle null, which every getter turns into undefined. The kind passed along comes
// from the table, so a getter asks only for records of its own sensor.
static tMotionRecord* prv_motion(tQxJsValue this_value, uint32_t which) {
    return reinterpret_cast<tMotionRecord*>(Qx_JsAPI_Sensor_RecordOf(this_value, kKinds[which].kind));
}

// The index is not checked; callers pass 0 to 2. A missing record gives undefined, whereas a
// record without a sample is passed on with has_reading 0 for the shared helper to decide.
static tQxJsValue prv_value(tQxJsValue this_value, uint32_t which, uint32_t index) {
    tMotionRecord* r = prv_motion(this_value, which);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->values[index]);
}

static tQxJsValue prv_timestamp(tQxJsValue this_value, uint32_t which) {
    tMotionRecord* r = prv_motion(this_value, which);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->timestamp);
}

// A native handler receives only script values and a count, so it cannot be told which sensor it
// serves. The macro makes one set of functions per sensor with the family index built in.
#define QX_MOTION_HANDLERS(prefix, which)                                                           \
    static tQxJsValue prefix##_ctor(tQxJsValue, tQxJsValue t, const tQxJsValue* a, uint32_t n) {    \
        return prv_construct(which, t, a, n);                                                       \
    }                                                                                               \
    static tQxJsValue prefix##_module_ctor(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { \
        return prv_module_ctor(which, t);                                                           \
    }                                                                                               \
    static tQxJsValue prefix##_timestamp(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) {   \
        return prv_timestamp(t, which);                                                             \
    }

QX_MOTION_HANDLERS(prv_accel, kAccel)
QX_MOTION_HANDLERS(prv_gyro, kGyro)
QX_MOTION_HANDLERS(prv_orient, kOrient)

static tQxJsValue prv_accel_x(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { return prv_value(t, kAccel, 0); }
static tQxJsValue prv_accel_y(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { return prv_value(t, kAccel, 1); }
static tQxJsValue prv_accel_z(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { return prv_value(t, kAccel, 2); }
static tQxJsValue prv_gyro_x(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { return prv_value(t, kGyro, 0); }
static tQxJsValue prv_gyro_y(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { return prv_value(t, kGyro, 1); }
static tQxJsValue prv_gyro_z(tQxJsValue, tQxJsValue t, const tQxJsValue*, uint32_t) { return prv_value(t, kGyro, 2); }

// A new [scalar, i, j, k] on every read.
static tQxJsValue prv_orient_quaternion(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tMotionRecord* r = prv_motion(this_value, kOrient);
    if (r == nullptr) {
        return Qx_JsEngine_Undefined();
    }
    // Null means that the sensor exists but has no sample yet, as opposed to undefined for an
    // object without a record.
    if (!r->has_reading) {
        return Qx_JsEngine_Null();
    }
    tQxJsValue array = Qx_JsEngine_Array(4);
    for (uint32_t i = 0; i < 4; ++i) {
        tQxJsValue v = Qx_JsEngine_Number(r->values[i]);
        // Storing an element returns a value of its own that must be released, and the number's
        // reference is released separately after it.
        Qx_JsEngine_Release(Qx_JsEngine_SetIndex(array, i, v));
        Qx_JsEngine_Release(v);
    }
    return array;
}

// The handlers that each of the three sensors has under the same role; the axis and quaternion
// getters differ and are chosen in prv_init.
struct tMotionClassHandlers {
    tQxJsNativeHandler module_ctor;
    tQxJsNativeHandler sensor_ctor;
    tQxJsNativeHandler timestamp;
};
static const tMotionClassHandlers kHandlers[kFamily] = {
    {prv_accel_module_ctor, prv_accel_ctor, prv_accel_timestamp},
    {prv_gyro_module_ctor, prv_gyro_ctor, prv_gyro_timestamp},
    {prv_orient_module_ctor, prv_orient_ctor, prv_orient_timestamp},
};

static void prv_init(uint32_t which, tQxJsValue sensor_base) {
    if (prv_absent(which)) {
        return;
    }
    const tMotionKind& k = kKinds[which];
    // The prototype that comes back is owned here: the accessors are put on it, so all instances
    // share them, and it is released at the end.
    tQxJsValue proto = Qx_JsAPI_Sensor_CreateClasses(sensor_base, prv_id(k.module_name), kHandlers[which].module_ctor,
                                                     prv_id(k.sensor_name), kHandlers[which].sensor_ctor);
    switch (which) {
        case kAccel:
            plumo_define_accessor(proto, prv_id("x"), prv_accel_x, nullptr);
            plumo_define_accessor(proto, prv_id("y"), prv_accel_y, nullptr);
            plumo_define_accessor(proto, prv_id("z"), prv_accel_z, nullptr);
            break;
        case kGyro:
            plumo_define_accessor(proto, prv_id("x"), prv_gyro_x, nullptr);
            plumo_define_accessor(proto, prv_id("y"), prv_gyro_y, nullptr);
            plumo_define_accessor(proto, prv_id("z"), prv_gyro_z, nullptr);
            break;
        // Orientation is the default case and has a single accessor for all four components
        // instead of one per axis.
        default: plumo_define_accessor(proto, prv_id("quaternion"), prv_orient_quaternion, nullptr); break;
    }
    plumo_define_accessor(proto, prv_id("timestamp"), kHandlers[which].timestamp, nullptr);
    Qx_JsEngine_Release(proto);
}

// An absent sensor gives an empty object instead of an error, so a script can require the module
// and find no sensor class in it. Otherwise prv_init must have run first, since the module class
// is looked up by name.
static tQxJsValue prv_get(uint32_t which) {
    if (prv_absent(which)) {
        return Qx_JsEngine_Object();
    }
    return plumo_construct(prv_id(kKinds[which].module_name), nullptr, 0);
}

tQxJsValue Qx_JsAPI_Accelerometer_Get() { return prv_get(kAccel); }
void Qx_JsAPI_Accelerometer_Init(tQxJsValue sensor_base) { prv_init(kAccel, sensor_base); }
// Nothing to undo: the module keeps no state of its own outside the sensor records.
void Qx_JsAPI_Accelerometer_Deinit() {}
tQxJsValue Qx_JsAPI_Gyroscope_Get() { return prv_get(kGyro); }
void Qx_JsAPI_Gyroscope_Init(tQxJsValue sensor_base) { prv_init(kGyro, sensor_base); }
tQxJsValue Qx_JsAPI_Orientation_Get() { return prv_get(kOrient); }
void Qx_JsAPI_Orientation_Init(tQxJsValue sensor_base) { prv_init(kOrient, sensor_base); }
