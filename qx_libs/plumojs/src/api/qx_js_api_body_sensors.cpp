// The heart-rate, barometer, body-presence, heart-rate PPG and electrode
// modules over the sensor base and the sensor port. Apart from the barometer
// they get their samples with the dispatch, one per call; those that need an
// application permission name it on the console when it is missing and then
// deliver nothing.
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensors.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"

static const tQxJsApiVersion kV2 = {2, 0, 0, ""};
static const tQxJsApiVersion kV4 = {4, 0, 0, ""};
static const tQxJsApiVersion kV41 = {4, 1, 0, ""};
static const tQxJsApiVersion kV81 = {8, 1, 0, ""};

// Runtime permission indexes.
static constexpr int32_t kPermActivity = 0;
static constexpr int32_t kPermHeartRate = 2;
// Guards the PPG sensor and also the confidence values of the heart-rate sensor.
static constexpr int32_t kPermRawPpg = 7;
static constexpr int32_t kPermEcg = 13;

static uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// Null lets a script tell "no reading yet" from a reading that is false.
static tQxJsValue prv_bool_or_null(bool has_reading, bool value) {
    return has_reading ? Qx_JsEngine_Boolean(value) : Qx_JsEngine_Null();
}

// A module object; "default" is the sensor class when always is set or the
// application is of API version 2.0.0 or later.
static void prv_module_default(tQxJsValue this_value, const char* sensor_name, bool always) {
    if (always || Qx_JsAPI_Version_IsSupportedByApp(&kV2)) {
        Qx_JsAPI_Sensor_DefineDefault(this_value, prv_id(sensor_name));
    }
}

// Declares a native property getter. Only this_value gets a name, because the bodies need neither
// the function object nor the arguments.
#define QX_GETTER(name) static tQxJsValue name(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t)

// ==== heart rate ====

struct tHeartRateRecord {
    // Has to stay the first member: the callbacks receive a tQxJsSensor pointer and cast it to the
    // whole record. The same holds for the other record types below.
    tQxJsSensor base;
    float heart_rate;
    float confidence;
    uint32_t timestamp;
    // Becomes 1 with the first sample in prv_hr_latest and is not set back here, so the getters go
    // on showing the last reading.
    uint8_t has_reading;
};

// Takes both an application of API version 4.0.0 or later and the raw PPG permission; the
// heart-rate permission alone is not enough. The accessor, the level table and the batch array all
// depend on this one answer, so they appear or stay away together.
static bool prv_confidence_offered() {
    return Qx_JsAPI_Version_IsSupportedByApp(&kV4) && Qx_Plumoport_HasPermission(kPermRawPpg);
}

// Spreads a run of count samples over the arrays in readings, starting at index. The samples are
// structs lying one after another, so from a field of the first one the stride leads to the same
// field of the next. One call per field thus turns rows of samples into one column per property.
static void prv_hr_copy(const void* run, tQxJsValue readings, uint32_t index, uint32_t count) {
    const tQxPlumoportHeartRateSample* s = static_cast<const tQxPlumoportHeartRateSample*>(run);
    const uint32_t stride = sizeof(*s);
    Qx_JsAPI_Sensor_CopySamples(&s->heart_rate, stride, prv_id("heartRate"), readings, index, count,
                                kqx_js_typed_float32);
    // Only readings made with a confidence array take one.
    Qx_JsAPI_Sensor_CopySamples(&s->confidence, stride, prv_id("confidence"), readings, index, count,
                                kqx_js_typed_float32);
    // The array type must be the one prv_hr_make created the array with, here and for the fields
    // above.
    Qx_JsAPI_Sensor_CopySamples(&s->timestamp, stride, prv_id("timestamp"), readings, index, count,
                                Qx_JsAPI_Sensor_TimestampArrayType());
}

// Keeps the newest sample in the record, where the property getters find it whether or not the
// script asked for batches.
static void prv_hr_latest(tQxJsSensor* record, const void* sample) {
    tHeartRateRecord* r = reinterpret_cast<tHeartRateRecord*>(record);
    const tQxPlumoportHeartRateSample* s = static_cast<const tQxPlumoportHeartRateSample*>(sample);
    r->heart_rate = s->heart_rate;
    r->confidence = s->confidence;
    r->timestamp = s->timestamp;
    r->has_reading = 1;
}

// Builds the object that holds one batch, with an array for each field. The names and types have
// to agree with prv_hr_copy, which looks the arrays up by name.
static tQxJsValue prv_hr_make(tQxJsSensor* record) {
    tQxJsValue readings = Qx_JsEngine_Object();
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("heartRate"), kqx_js_typed_float32);
    if (prv_confidence_offered()) {
        Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("confidence"), kqx_js_typed_float32);
    }
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("timestamp"), Qx_JsAPI_Sensor_TimestampArrayType());
    return readings;
}

// The port call reports no result, so starting counts as successful. The sensor's frequency is not
// passed on, unlike in prv_baro_start.
static bool prv_hr_start(tQxJsSensor*) {
    Qx_Plumoport_HeartRate_StartForJs();
    return true;
}
static void prv_hr_stop(tQxJsSensor*) { Qx_Plumoport_HeartRate_StopForJs(); }
static bool prv_hr_data(tQxJsSensor* record, const void* data) {
    // An inactive sensor, or a dispatch without a sample, is turned away with false and leaves the
    // record and the batch untouched.
    if (!record->active || data == nullptr) {
        return false;
    }
    // Hands over exactly one sample with the three callbacks that know its layout: one to fill the
    // batch arrays, one to keep the latest values and one to make the arrays.
    Qx_JsAPI_Sensor_AccumulateSamples(record, 1, data, sizeof(tQxPlumoportHeartRateSample), prv_hr_copy, prv_hr_latest,
                                      prv_hr_make);
    return true;
}

static const tQxJsSensorOps kHeartRateOps = {kqx_js_sensor_heart_rate, prv_hr_start, prv_hr_stop, prv_hr_data};
// Carries the same sensor type as the normal table, so a sensor made without the permission is
// still found by prv_hr and its properties can be read; only starting, stopping and data handling
// differ.
static const tQxJsSensorOps kHeartRateNoPermissionOps = {kqx_js_sensor_heart_rate, Qx_JsAPI_Sensor_NoPermissionStart,
                                                         Qx_JsAPI_Sensor_NoPermissionStop,
                                                         Qx_JsAPI_Sensor_NoPermissionOnData};

static tQxJsValue prv_hr_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    // The permission is looked up at each construction, and the chosen table decides how this
    // sensor behaves from then on.
    const tQxJsSensorOps* ops =
        Qx_Plumoport_HasPermission(kPermHeartRate) ? &kHeartRateOps : &kHeartRateNoPermissionOps;
    // The record size is that of the whole tHeartRateRecord, not of the base, so that the casts in
    // the callbacks stay within the record. cls exists only during this call, while the ops tables
    // are static.
    const tQxJsSensorClass cls = {sizeof(tHeartRateRecord),          ops,        1, 0, true, nullptr,
                                  "Couldn't create HeartRateSensor", prv_hr_make};
    tQxJsSensor* record = nullptr;
    return Qx_JsAPI_Sensor_Construct(this_value, argc, args, &cls, ops, &record);
}

static tQxJsValue prv_hr_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    // With false, an application older than API version 2.0.0 gets a module object without a
    // default export.
    prv_module_default(this_value, "HeartRateSensor", false);
    return Qx_JsEngine_Undefined();
}

// Finds the record by object and sensor type, so the cast can only meet a heart-rate record. When
// there is none, the getters below answer undefined.
static tHeartRateRecord* prv_hr(tQxJsValue this_value) {
    return reinterpret_cast<tHeartRateRecord*>(Qx_JsAPI_Sensor_RecordOf(this_value, kqx_js_sensor_heart_rate));
}
QX_GETTER(prv_hr_heart_rate) {
    tHeartRateRecord* r = prv_hr(this_value);
    // Two kinds of absence are kept apart: an object without a record gives undefined, while a
    // record still without a sample is reported through has_reading.
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->heart_rate);
}
QX_GETTER(prv_hr_confidence) {
    tHeartRateRecord* r = prv_hr(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->confidence);
}
QX_GETTER(prv_hr_timestamp) {
    tHeartRateRecord* r = prv_hr(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->timestamp);
}

void Qx_JsAPI_HeartRate_Init(tQxJsValue sensor_base) {
    tQxJsValue module_proto = kQxJsNoValue;
    tQxJsValue proto = Qx_JsAPI_Sensor_CreateClasses(sensor_base, prv_id("HeartRateModule"), prv_hr_module_ctor,
                                                     prv_id("HeartRateSensor"), prv_hr_ctor, &module_proto);
    plumo_define_accessor(proto, prv_id("heartRate"), prv_hr_heart_rate, nullptr);
    // Asked once, so the accessor and the level table below cannot disagree.
    bool confidence = prv_confidence_offered();
    if (confidence) {
        plumo_define_accessor(proto, prv_id("confidence"), prv_hr_confidence, nullptr);
    }
    plumo_define_accessor(proto, prv_id("timestamp"), prv_hr_timestamp, nullptr);
    if (confidence) {
        // The position is the value scripts compare with: invalid is 0, tentative 1, good 2,
        // microstill 3 and max 4. Reordering the names would change their meaning, and the loop
        // bound of 5 has to follow the number of names.
        static const char* const kLevels[] = {"invalid", "tentative", "good", "microstill", "max"};
        tQxJsValue levels = Qx_JsEngine_Object();
        for (uint32_t i = 0; i < 5; ++i) {
            tQxJsValue v = Qx_JsEngine_Number(i);
            plumo_define_data_property(levels, prv_id(kLevels[i]), v, false);
            Qx_JsEngine_Release(v);
        }
        // The table goes on the module's prototype, not the sensor's, since the sensor property of
        // the same name is a reading.
        plumo_define_data_property(module_proto, prv_id("confidence"), levels, false);
        Qx_JsEngine_Release(levels);
    }
    Qx_JsEngine_Release(module_proto);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_HeartRate_Get() {
    // A missing permission is only reported here. The module is still made, and prv_hr_ctor gives
    // its sensors the table without the permission.
    if (!Qx_Plumoport_HasPermission(kPermHeartRate)) {
        plumo_print_no_permission("heart rate");
    }
    return plumo_construct(prv_id("HeartRateModule"), nullptr, 0);
}

// ==== barometer ====

struct tBarometerRecord {
    tQxJsSensor base;
    float pressure;
    uint32_t timestamp;
    uint8_t has_reading;
};

// True only for applications of API version 4.1.0 or later on a device without the sensor. Older
// applications still get the module there, and their sensor fails when it is started.
static bool prv_no_altimeter() {
    return Qx_JsAPI_Version_IsSupportedByApp(&kV41) && !Qx_Plumoport_Sensor_IsAvailable(1);
}

static void prv_baro_copy(const void* run, tQxJsValue readings, uint32_t index, uint32_t count) {
    const tQxPlumoportBarometerSample* s = static_cast<const tQxPlumoportBarometerSample*>(run);
    const uint32_t stride = sizeof(*s);
    Qx_JsAPI_Sensor_CopySamples(&s->pressure, stride, prv_id("pressure"), readings, index, count, kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->timestamp, stride, prv_id("timestamp"), readings, index, count,
                                Qx_JsAPI_Sensor_TimestampArrayType());
}

// Copies the sample's fields into the record, which matters here because prv_baro_data passes a
// local sample that is gone once it returns.
static void prv_baro_latest(tQxJsSensor* record, const void* sample) {
    tBarometerRecord* r = reinterpret_cast<tBarometerRecord*>(record);
    const tQxPlumoportBarometerSample* s = static_cast<const tQxPlumoportBarometerSample*>(sample);
    r->pressure = s->pressure;
    r->timestamp = s->timestamp;
    r->has_reading = 1;
}

static tQxJsValue prv_baro_make(tQxJsSensor* record) {
    tQxJsValue readings = Qx_JsEngine_Object();
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("pressure"), kqx_js_typed_float32);
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("timestamp"), Qx_JsAPI_Sensor_TimestampArrayType());
    return readings;
}

static bool prv_baro_start(tQxJsSensor* record) {
    // Older applications can get this far on a device without the sensor, because prv_no_altimeter
    // does not hold the module back from them. The false return reports that nothing was started.
    if (!Qx_Plumoport_Sensor_IsAvailable(1)) {
        return false;
    }
    // Among the sensors here, only this one hands the script's frequency to the port.
    Qx_Plumoport_Barometer_Start(record->frequency);
    return true;
}
static void prv_baro_stop(tQxJsSensor*) { Qx_Plumoport_Barometer_Stop(); }
static bool prv_baro_data(tQxJsSensor* record, const void*) {
    if (!record->active) {
        return false;
    }
    // The dispatch brings no sample for this sensor, so its data argument is ignored and the
    // current value is read from the port. Each dispatch therefore adds one sample per active
    // sensor.
    tQxPlumoportBarometerSample sample = {};
    Qx_Plumoport_Barometer_Read(&sample);
    Qx_JsAPI_Sensor_AccumulateSamples(record, 1, &sample, sizeof(sample), prv_baro_copy, prv_baro_latest,
                                      prv_baro_make);
    return true;
}

// The one sensor here without a second table, as it asks for no permission; its constructor has
// nothing to choose.
static const tQxJsSensorOps kBarometerOps = {kqx_js_sensor_barometer, prv_baro_start, prv_baro_stop, prv_baro_data};

static tQxJsValue prv_baro_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    const tQxJsSensorClass cls = {sizeof(tBarometerRecord),          &kBarometerOps, 1, 0, true, nullptr,
                                  "Couldn't create BarometerSensor", prv_baro_make};
    tQxJsSensor* record = nullptr;
    return Qx_JsAPI_Sensor_Construct(this_value, argc, args, &cls, &kBarometerOps, &record);
}

static tQxJsValue prv_baro_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    prv_module_default(this_value, "Barometer", false);
    return Qx_JsEngine_Undefined();
}

static tBarometerRecord* prv_baro(tQxJsValue this_value) {
    return reinterpret_cast<tBarometerRecord*>(Qx_JsAPI_Sensor_RecordOf(this_value, kqx_js_sensor_barometer));
}
QX_GETTER(prv_baro_pressure) {
    tBarometerRecord* r = prv_baro(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->pressure);
}
QX_GETTER(prv_baro_timestamp) {
    tBarometerRecord* r = prv_baro(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->timestamp);
}

void Qx_JsAPI_Barometer_Init(tQxJsValue sensor_base) {
    // No classes are registered in this case, and Qx_JsAPI_Barometer_Get has to make the same
    // check.
    if (prv_no_altimeter()) {
        return;
    }
    tQxJsValue proto = Qx_JsAPI_Sensor_CreateClasses(sensor_base, prv_id("BarometerModule"), prv_baro_module_ctor,
                                                     prv_id("Barometer"), prv_baro_ctor);
    plumo_define_accessor(proto, prv_id("pressure"), prv_baro_pressure, nullptr);
    plumo_define_accessor(proto, prv_id("timestamp"), prv_baro_timestamp, nullptr);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Barometer_Get() {
    // BarometerModule does not exist here, because Init made the same test and returned early. The
    // script gets an empty object, so it can load the module and find that Barometer is missing.
    if (prv_no_altimeter()) {
        return Qx_JsEngine_Object();
    }
    return plumo_construct(prv_id("BarometerModule"), nullptr, 0);
}

// ==== body presence ====

struct tBodyPresenceRecord {
    tQxJsSensor base;
    uint8_t present;
    uint32_t timestamp;
    uint8_t has_reading;
};

static void prv_bp_copy(const void*, tQxJsValue, uint32_t, uint32_t) {}  // batch is always 0

// The timestamp and the state are stored together, so a script reading both properties sees values
// from the same sample.
static void prv_bp_latest(tQxJsSensor* record, const void* sample) {
    tBodyPresenceRecord* r = reinterpret_cast<tBodyPresenceRecord*>(record);
    const tQxPlumoportBodyPresenceSample* s = static_cast<const tQxPlumoportBodyPresenceSample*>(sample);
    r->present = s->present;
    r->timestamp = s->timestamp;
    r->has_reading = 1;
}

// An empty object, as this sensor has no batch arrays; prv_bp_copy correspondingly does nothing.
static tQxJsValue prv_bp_make(tQxJsSensor*) { return Qx_JsEngine_Object(); }

static bool prv_bp_start(tQxJsSensor*) {
    Qx_Plumoport_BodyPresence_Start();
    // The sensor is already marked active, so the current state reaches it
    // (and the other active ones) before its activate notification.
    tQxPlumoportBodyPresenceSample sample = {};
    // Gives the script a state at once instead of leaving present null until the next sample
    // arrives. If the port has no state to offer, it stays null.
    if (Qx_Plumoport_BodyPresence_GetState(&sample)) {
        // The dispatch goes by sensor type and comes back through prv_bp_data, which accepts the
        // sample only for sensors that are active.
        Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_body_presence, &sample);
    }
    return true;
}
static void prv_bp_stop(tQxJsSensor*) { Qx_Plumoport_BodyPresence_Stop(); }
static bool prv_bp_data(tQxJsSensor* record, const void* data) {
    if (!record->active || data == nullptr) {
        return false;
    }
    Qx_JsAPI_Sensor_AccumulateSamples(record, 1, data, sizeof(tQxPlumoportBodyPresenceSample), prv_bp_copy,
                                      prv_bp_latest, prv_bp_make);
    return true;
}

static const tQxJsSensorOps kBodyPresenceOps = {kqx_js_sensor_body_presence, prv_bp_start, prv_bp_stop, prv_bp_data};
static const tQxJsSensorOps kBodyPresenceNoPermissionOps = {
    kqx_js_sensor_body_presence, Qx_JsAPI_Sensor_NoPermissionStart, Qx_JsAPI_Sensor_NoPermissionStop,
    Qx_JsAPI_Sensor_NoPermissionOnData};

static tQxJsValue prv_bp_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    // Body presence depends on the activity permission, the same index Qx_JsAPI_BodyPresence_Get
    // checks before it prints its message.
    const tQxJsSensorOps* ops =
        Qx_Plumoport_HasPermission(kPermActivity) ? &kBodyPresenceOps : &kBodyPresenceNoPermissionOps;
    const tQxJsSensorClass cls = {sizeof(tBodyPresenceRecord),          ops,        1, 0, false, nullptr,
                                  "Couldn't create BodyPresenceSensor", prv_bp_make};
    tQxJsSensor* record = nullptr;
    return Qx_JsAPI_Sensor_Construct(this_value, argc, args, &cls, ops, &record);
}

static tQxJsValue prv_bp_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    // With true the default export is there for every application, whatever its API version.
    prv_module_default(this_value, "BodyPresenceSensor", true);
    return Qx_JsEngine_Undefined();
}

static tBodyPresenceRecord* prv_bp(tQxJsValue this_value) {
    return reinterpret_cast<tBodyPresenceRecord*>(Qx_JsAPI_Sensor_RecordOf(this_value, kqx_js_sensor_body_presence));
}
QX_GETTER(prv_bp_present) {
    tBodyPresenceRecord* r = prv_bp(this_value);
    // Gives three answers for a sensor: null before the first sample, then true or false.
    return r == nullptr ? Qx_JsEngine_Undefined() : prv_bool_or_null(r->has_reading, r->present != 0);
}
QX_GETTER(prv_bp_timestamp) {
    tBodyPresenceRecord* r = prv_bp(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->timestamp);
}

void Qx_JsAPI_BodyPresence_Init(tQxJsValue sensor_base) {
    tQxJsValue proto = Qx_JsAPI_Sensor_CreateClasses(sensor_base, prv_id("BodyPresenceModule"), prv_bp_module_ctor,
                                                     prv_id("BodyPresenceSensor"), prv_bp_ctor);
    plumo_define_accessor(proto, prv_id("present"), prv_bp_present, nullptr);
    plumo_define_accessor(proto, prv_id("timestamp"), prv_bp_timestamp, nullptr);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_BodyPresence_Get() {
    // As with the heart rate, only the message depends on the permission here; the module object
    // is made either way.
    if (!Qx_Plumoport_HasPermission(kPermActivity)) {
        plumo_print_no_permission("body presence");
    }
    return plumo_construct(prv_id("BodyPresenceModule"), nullptr, 0);
}

// ==== heart-rate PPG ====

struct tPpgRecord {
    tQxJsSensor base;
    // Records only that a sample came. No sample values are kept beside it, since
    // Qx_JsAPI_HrPpg_Init defines no value properties on the sensor and the data reaches scripts
    // through batches.
    uint8_t has_reading;
};

// The native block of a HeartRatePPGChannel.
struct tPpgChannelFlags {
    // Both marks gather over the samples of a batch: once set by prv_ppg_latest, they stay set for
    // as long as this channel object lives.
    uint8_t invalid;
    uint8_t discontinuity;
};

static void prv_channel_free(void* native) { Qx_Plumoport_Free(native); }
// Does two jobs: it names the function that frees a channel's flags, and its address marks an
// object as a channel, which prv_flags and prv_ppg_latest check before they cast.
static const tQxJsNativeInfo kChannelInfo = {prv_channel_free};

// The order has to match prv_channel_of, where 0 is green, 1 is red and the remaining index is ir.
// Swapping names here would put one channel's samples under another's name.
static const char* const kChannelNames[3] = {"green", "red", "ir"};

static const tQxPlumoportPpgChannel* prv_channel_of(const tQxPlumoportPpgSample* s, uint32_t c) {
    return c == 0 ? &s->green : c == 1 ? &s->red : &s->ir;
}

static void prv_ppg_copy(const void* run, tQxJsValue readings, uint32_t index, uint32_t count) {
    const tQxPlumoportPpgSample* s = static_cast<const tQxPlumoportPpgSample*>(run);
    const uint32_t stride = sizeof(*s);
    for (uint32_t c = 0; c < 3; ++c) {
        // Each channel is an object of its own inside readings, so rx, tx and ambient go into
        // arrays there. The timestamp is common to the three and is copied once, after the loop.
        tQxJsValue channel = plumo_get_property(readings, prv_id(kChannelNames[c]));
        const tQxPlumoportPpgChannel* part = prv_channel_of(s, c);
        Qx_JsAPI_Sensor_CopySamples(&part->rx, stride, prv_id("rx"), channel, index, count, kqx_js_typed_float32);
        Qx_JsAPI_Sensor_CopySamples(&part->tx, stride, prv_id("tx"), channel, index, count, kqx_js_typed_float32);
        // Channels made for applications before 8.1.0 have no ambient array.
        Qx_JsAPI_Sensor_CopySamples(&part->ambient, stride, prv_id("ambient"), channel, index, count,
                                    kqx_js_typed_float32);
        Qx_JsEngine_Release(channel);
    }
    Qx_JsAPI_Sensor_CopySamples(&s->timestamp, stride, prv_id("timestamp"), readings, index, count,
                                Qx_JsAPI_Sensor_TimestampArrayType());
}

static void prv_ppg_latest(tQxJsSensor* record, const void* sample) {
    const tQxPlumoportPpgSample* s = static_cast<const tQxPlumoportPpgSample*>(sample);
    // Without a batch there are no channel objects to carry the flags, and only has_reading is
    // updated.
    if (!Qx_JsEngine_IsUndefined(record->readings)) {
        for (uint32_t c = 0; c < 3; ++c) {
            tQxJsValue channel = plumo_get_property(record->readings, prv_id(kChannelNames[c]));
            void* native = nullptr;
            // A channel can be missing, because prv_ppg_make leaves out one it could not
            // construct, or can lack its flag block. The sample's flags for it are then dropped
            // while the other channels still get theirs.
            if (plumo_object_has_native_type(channel, &native, &kChannelInfo)) {
                tPpgChannelFlags* flags = static_cast<tPpgChannelFlags*>(native);
                uint8_t bits = prv_channel_of(s, c)->flags;
                // Bit 0 means invalid and bit 1 discontinuity: a value of 2 sets only
                // discontinuity, 3 sets both. The OR keeps a mark from an earlier sample when
                // later samples come without it, so one marked sample marks the whole batch.
                flags->invalid |= bits & 1u;
                flags->discontinuity |= (bits >> 1) & 1u;
            }
            Qx_JsEngine_Release(channel);
        }
    }
    reinterpret_cast<tPpgRecord*>(record)->has_reading = 1;
}

static tQxJsValue prv_ppg_make(tQxJsSensor* record) {
    tQxJsValue readings = Qx_JsEngine_Object();
    // Applications before API version 8.1.0 get channels with rx and tx only.
    bool ambient = Qx_JsAPI_Version_IsSupportedByApp(&kV81);
    for (uint32_t c = 0; c < 3; ++c) {
        tQxJsValue channel = plumo_construct(prv_id("HeartRatePPGChannel"), nullptr, 0);
        // One channel that cannot be made does not cost the whole batch: its error is released and
        // the loop goes on with the next name.
        if (Qx_JsEngine_IsError(channel)) {
            Qx_JsEngine_Release(channel);
            continue;
        }
        Qx_JsAPI_Sensor_AddReadingArray(record, channel, prv_id("rx"), kqx_js_typed_float32);
        Qx_JsAPI_Sensor_AddReadingArray(record, channel, prv_id("tx"), kqx_js_typed_float32);
        if (ambient) {
            Qx_JsAPI_Sensor_AddReadingArray(record, channel, prv_id("ambient"), kqx_js_typed_float32);
        }
        plumo_define_data_property(readings, prv_id(kChannelNames[c]), channel, false);
        // readings holds the channel from here on, so the reference from the construction is
        // dropped.
        Qx_JsEngine_Release(channel);
    }
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("timestamp"), Qx_JsAPI_Sensor_TimestampArrayType());
    return readings;
}

static bool prv_ppg_start(tQxJsSensor*) {
    Qx_Plumoport_HrPpg_Start();
    return true;
}
static void prv_ppg_stop(tQxJsSensor*) { Qx_Plumoport_HrPpg_Stop(); }
static bool prv_ppg_data(tQxJsSensor* record, const void* data) {
    if (!record->active || data == nullptr) {
        return false;
    }
    // The stride must be the size of the full sample with its three channels, since prv_ppg_copy
    // and prv_ppg_latest both read it as that struct.
    Qx_JsAPI_Sensor_AccumulateSamples(record, 1, data, sizeof(tQxPlumoportPpgSample), prv_ppg_copy, prv_ppg_latest,
                                      prv_ppg_make);
    return true;
}

static const tQxJsSensorOps kPpgOps = {kqx_js_sensor_hr_ppg, prv_ppg_start, prv_ppg_stop, prv_ppg_data};
static const tQxJsSensorOps kPpgNoPermissionOps = {kqx_js_sensor_hr_ppg, Qx_JsAPI_Sensor_NoPermissionStart,
                                                   Qx_JsAPI_Sensor_NoPermissionStop,
                                                   Qx_JsAPI_Sensor_NoPermissionOnData};

static tQxJsValue prv_ppg_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    const tQxJsSensorOps* ops = Qx_Plumoport_HasPermission(kPermRawPpg) ? &kPpgOps : &kPpgNoPermissionOps;
    // Unlike the heart-rate, barometer and body-presence classes, this one supplies a message for
    // a batch option that is not greater than 0. Without a batch the script could not see any
    // sample values.
    const tQxJsSensorClass cls = {sizeof(tPpgRecord),
                                  ops,
                                  25,
                                  25,
                                  true,
                                  "HR PPG expects the sensor batch option to be greater than 0",
                                  "Couldn't create HrmPPGSensor",
                                  prv_ppg_make};
    tQxJsSensor* record = nullptr;
    return Qx_JsAPI_Sensor_Construct(this_value, argc, args, &cls, ops, &record);
}

static tQxJsValue prv_ppg_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    prv_module_default(this_value, "HeartRatePPGSensor", true);
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_channel_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tPpgChannelFlags* flags = static_cast<tPpgChannelFlags*>(Qx_Plumoport_Alloc(sizeof(tPpgChannelFlags)));
    if (flags == nullptr) {
        return plumo_error_out_of_memory("Couldn't create HeartRatePPGChannel");
    }
    *flags = {0, 0};
    // Once attached, the block belongs to the object and is freed through prv_channel_free. If
    // attaching fails it must be freed here, and the two flag getters then answer undefined for
    // that channel.
    if (!Qx_JsEngine_SetNative(this_value, flags, &kChannelInfo)) {
        Qx_Plumoport_Free(flags);
    }
    return Qx_JsEngine_Undefined();
}

static tPpgChannelFlags* prv_flags(tQxJsValue this_value) {
    void* native = nullptr;
    // A script can apply the getter to any value, so this_value is checked to be an object before
    // its native block is looked up. Anything that is not a channel gives null, and the getters
    // turn that into undefined.
    if (!Qx_JsEngine_IsObject(this_value) || !plumo_object_has_native_type(this_value, &native, &kChannelInfo)) {
        return nullptr;
    }
    return static_cast<tPpgChannelFlags*>(native);
}
QX_GETTER(prv_channel_invalid) {
    tPpgChannelFlags* f = prv_flags(this_value);
    return f == nullptr ? Qx_JsEngine_Undefined() : Qx_JsEngine_Boolean(f->invalid != 0);
}
QX_GETTER(prv_channel_discontinuity) {
    tPpgChannelFlags* f = prv_flags(this_value);
    return f == nullptr ? Qx_JsEngine_Undefined() : Qx_JsEngine_Boolean(f->discontinuity != 0);
}

void Qx_JsAPI_HrPpg_Init(tQxJsValue sensor_base) {
    // A plain class that does not build on the sensor base, since a channel is only a holder of
    // arrays and flags. prv_ppg_make constructs it by this name, so it has to be registered before
    // the first batch is made.
    tQxJsValue channel = plumo_create_global_class(prv_id("HeartRatePPGChannel"), prv_channel_ctor);
    plumo_define_accessor(channel, prv_id("invalid"), prv_channel_invalid, nullptr);
    plumo_define_accessor(channel, prv_id("discontinuity"), prv_channel_discontinuity, nullptr);
    Qx_JsEngine_Release(channel);
    tQxJsValue proto = Qx_JsAPI_Sensor_CreateClasses(sensor_base, prv_id("HeartRatePPGModule"), prv_ppg_module_ctor,
                                                     prv_id("HeartRatePPGSensor"), prv_ppg_ctor);
    // Released at once, because no properties are added to the sensor's prototype.
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_HrPpg_Get() {
    if (!Qx_Plumoport_HasPermission(kPermRawPpg)) {
        plumo_print_no_permission("heart rate ppg");
    }
    return plumo_construct(prv_id("HeartRatePPGModule"), nullptr, 0);
}

// ==== electrode ====

struct tElectrodeRecord {
    tQxJsSensor base;
    float milli_volts;
    uint32_t sample_index;
    uint8_t leads_off;
    uint32_t timestamp;
    uint8_t has_reading;
};

static void prv_ecg_copy(const void* run, tQxJsValue readings, uint32_t index, uint32_t count) {
    const tQxPlumoportEcgSample* s = static_cast<const tQxPlumoportEcgSample*>(run);
    const uint32_t stride = sizeof(*s);
    Qx_JsAPI_Sensor_CopySamples(&s->milli_volts, stride, prv_id("milliVolts"), readings, index, count,
                                kqx_js_typed_float32);
    Qx_JsAPI_Sensor_CopySamples(&s->sample_index, stride, prv_id("sampleIndex"), readings, index, count,
                                kqx_js_typed_uint32);
    Qx_JsAPI_Sensor_CopySamples(&s->leads_off, stride, prv_id("leadsOff"), readings, index, count, kqx_js_typed_uint8);
    // The array type is fixed to uint32 here and in prv_ecg_make, whereas the other sensors ask
    // Qx_JsAPI_Sensor_TimestampArrayType. Both places have to change together.
    Qx_JsAPI_Sensor_CopySamples(&s->timestamp, stride, prv_id("timestamp"), readings, index, count,
                                kqx_js_typed_uint32);
}

static void prv_ecg_latest(tQxJsSensor* record, const void* sample) {
    tElectrodeRecord* r = reinterpret_cast<tElectrodeRecord*>(record);
    const tQxPlumoportEcgSample* s = static_cast<const tQxPlumoportEcgSample*>(sample);
    r->milli_volts = s->milli_volts;
    r->sample_index = s->sample_index;
    r->leads_off = s->leads_off;
    r->timestamp = s->timestamp;
    r->has_reading = 1;
}

static tQxJsValue prv_ecg_make(tQxJsSensor* record) {
    tQxJsValue readings = Qx_JsEngine_Object();
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("milliVolts"), kqx_js_typed_float32);
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("sampleIndex"), kqx_js_typed_uint32);
    // In a batch leadsOff holds the raw byte as a number, while the property of the same name on
    // the sensor gives a boolean.
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("leadsOff"), kqx_js_typed_uint8);
    Qx_JsAPI_Sensor_AddReadingArray(record, readings, prv_id("timestamp"), kqx_js_typed_uint32);
    return readings;
}

static bool prv_ecg_start(tQxJsSensor*) {
    // The start can fail, and false reports that to the sensor base. Only a refusal because
    // another client has exclusive access is explained on the console; other failures leave no
    // message.
    switch (Qx_Plumoport_Ecg_Start()) {
        case kqx_plumoport_ecg_started: return true;
        case kqx_plumoport_ecg_exclusive:
            plumo_tracef(2, "%s", "Access is permitted to at most one exclusive client at a time.");
            return false;
        default: return false;
    }
}
static void prv_ecg_stop(tQxJsSensor*) { Qx_Plumoport_Ecg_Stop(); }
static bool prv_ecg_data(tQxJsSensor* record, const void* data) {
    if (!record->active || data == nullptr) {
        return false;
    }
    // The same path as for the other sensors: prv_ecg_copy fills the arrays that prv_ecg_make
    // created, and prv_ecg_latest updates the record behind the properties.
    Qx_JsAPI_Sensor_AccumulateSamples(record, 1, data, sizeof(tQxPlumoportEcgSample), prv_ecg_copy, prv_ecg_latest,
                                      prv_ecg_make);
    return true;
}

static const tQxJsSensorOps kElectrodeOps = {kqx_js_sensor_electrode, prv_ecg_start, prv_ecg_stop, prv_ecg_data};
static const tQxJsSensorOps kElectrodeNoPermissionOps = {kqx_js_sensor_electrode, Qx_JsAPI_Sensor_NoPermissionStart,
                                                         Qx_JsAPI_Sensor_NoPermissionStop,
                                                         Qx_JsAPI_Sensor_NoPermissionOnData};

static tQxJsValue prv_ecg_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    const tQxJsSensorOps* ops = Qx_Plumoport_HasPermission(kPermEcg) ? &kElectrodeOps : &kElectrodeNoPermissionOps;
    // Like the PPG sensor, this one comes with a message for a batch that is not greater than 0,
    // although its latest sample can also be read from properties.
    const tQxJsSensorClass cls = {sizeof(tElectrodeRecord),
                                  ops,
                                  250,
                                  250,
                                  true,
                                  "BioPotential expects the sensor batch to be greater than 0",
                                  "Couldn't create BioPotential Sensor",
                                  prv_ecg_make};
    tQxJsSensor* record = nullptr;
    return Qx_JsAPI_Sensor_Construct(this_value, argc, args, &cls, ops, &record);
}

static tQxJsValue prv_ecg_module_ctor(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    // The name must be the one Qx_JsAPI_Electrode_Init registers the sensor class under, since the
    // default export is found by it. It differs from the module's own name, ElectrodeModule.
    prv_module_default(this_value, "BioPotentialSensor", true);
    return Qx_JsEngine_Undefined();
}

static tElectrodeRecord* prv_ecg(tQxJsValue this_value) {
    return reinterpret_cast<tElectrodeRecord*>(Qx_JsAPI_Sensor_RecordOf(this_value, kqx_js_sensor_electrode));
}
QX_GETTER(prv_ecg_milli_volts) {
    tElectrodeRecord* r = prv_ecg(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->milli_volts);
}
QX_GETTER(prv_ecg_sample_index) {
    tElectrodeRecord* r = prv_ecg(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->sample_index);
}
QX_GETTER(prv_ecg_leads_off) {
    tElectrodeRecord* r = prv_ecg(this_value);
    // Null until the first sample, then true for any nonzero byte.
    return r == nullptr ? Qx_JsEngine_Undefined() : prv_bool_or_null(r->has_reading, r->leads_off != 0);
}
QX_GETTER(prv_ecg_timestamp) {
    tElectrodeRecord* r = prv_ecg(this_value);
    return r == nullptr ? Qx_JsEngine_Undefined() : Qx_JsAPI_Sensor_Number(r->has_reading, r->timestamp);
}

void Qx_JsAPI_Electrode_Init(tQxJsValue sensor_base) {
    tQxJsValue proto = Qx_JsAPI_Sensor_CreateClasses(sensor_base, prv_id("ElectrodeModule"), prv_ecg_module_ctor,
                                                     prv_id("BioPotentialSensor"), prv_ecg_ctor);
    // The accessors sit on the prototype and take their values from the record of the sensor they
    // are read on, so two sensors keep separate readings.
    plumo_define_accessor(proto, prv_id("milliVolts"), prv_ecg_milli_volts, nullptr);
    plumo_define_accessor(proto, prv_id("sampleIndex"), prv_ecg_sample_index, nullptr);
    plumo_define_accessor(proto, prv_id("leadsOff"), prv_ecg_leads_off, nullptr);
    plumo_define_accessor(proto, prv_id("timestamp"), prv_ecg_timestamp, nullptr);
    Qx_JsEngine_Release(proto);
}

tQxJsValue Qx_JsAPI_Electrode_Get() {
    // Without the permission the script still gets a module and can construct sensors, which then
    // use kElectrodeNoPermissionOps and never start the port's measurement.
    if (!Qx_Plumoport_HasPermission(kPermEcg)) {
        plumo_print_no_permission("electrode");
    }
    return plumo_construct(prv_id("ElectrodeModule"), nullptr, 0);
}
