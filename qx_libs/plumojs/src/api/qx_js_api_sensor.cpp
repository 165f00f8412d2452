/*
 * Implements the sensor base class and the native side shared by the device sensors. Each sensor
 * object has a native record, linked into a list whose head lives in the module state that
 * Qx_JsAPI_Sensor_Init allocates. Native data enters through Qx_JsAPI_Sensor_Dispatch, which walks
 * that list and calls on_data of the matching records; Qx_JsAPI_Sensor_AccumulateSamples turns
 * samples into latest values, readings arrays and notifications. Those notifications run script
 * code that may release sensors or change their options in the middle of a walk, so records
 * released during a dispatch are only marked and are freed once the outermost dispatch ends.
 */
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"

#include <cmath>
#include <cstring>

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"

static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/qx_js_api_sensor.cpp";

static const tQxJsApiVersion kV3 = {3, 0, 0, ""};
static const tQxJsApiVersion kV5 = {5, 0, 0, ""};
static const tQxJsApiVersion kV8 = {8, 0, 0, ""};

// All sensor classes share this one type, so a match proves only that the record starts with
// tQxJsSensor. Code that needs a subclass's fields must also compare ops->kind, as
// Qx_JsAPI_Sensor_RecordOf does.
const tQxJsNativeInfo plumo_sensor_native_info = {Qx_JsAPI_Sensor_OnRelease};

// The names this module reads and defines, looked up once.
struct tSensorNames {
    // The initialiser in prv_names fills these fields by position, so a new name must be put at
    // the same place in both lists.
    uint32_t sensor, start, stop, activated, frequency, readings, batch, set_options;
    uint32_t onreading, onactivate, reading, activate, timestamp, default_;
};
static const tSensorNames& prv_names() {
    static const tSensorNames names = {
        plumo_magic_id_of("Sensor"),     plumo_magic_id_of("start"),      plumo_magic_id_of("stop"),
        plumo_magic_id_of("activated"),  plumo_magic_id_of("frequency"),  plumo_magic_id_of("readings"),
        plumo_magic_id_of("batch"),      plumo_magic_id_of("setOptions"), plumo_magic_id_of("onreading"),
        plumo_magic_id_of("onactivate"), plumo_magic_id_of("reading"),    plumo_magic_id_of("activate"),
        plumo_magic_id_of("timestamp"),  plumo_magic_id_of("default"),
    };
    return names;
}

// Null once Qx_JsAPI_Sensor_Deinit has freed the slot. Objects can be released after that, so the
// release path has to allow for it.
static tQxJsSensorState* prv_state() {
    return static_cast<tQxJsSensorState*>(Qx_JsAPI_ModuleState_Get(kqx_jsapi_slot_sensor_base));
}

// Null for a this without a native record. A plain Sensor is such a case, because prv_ctor
// attaches none; only Qx_JsAPI_Sensor_Construct does.
static tQxJsSensor* prv_record(tQxJsValue this_value) {
    void* native = nullptr;
    if (!Qx_JsEngine_IsObject(this_value) ||
        !plumo_object_has_native_type(this_value, &native, &plumo_sensor_native_info)) {
        return nullptr;
    }
    return static_cast<tQxJsSensor*>(native);
}

static tQxJsValue prv_no_record() { return plumo_error_create(kqx_js_error_common, "No internal sensor obj"); }

// ---- the class ----

static tQxJsValue prv_ctor(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

// The handler property runs before the registered listeners, and neither gets any event data.
// has_listeners lets a caller that notifies many times look the listeners up once.
static void prv_notify(tQxJsValue object, tQxJsValue handler, uint32_t event_id, bool has_listeners) {
    if (Qx_JsEngine_IsFunction(handler)) {
        plumo_call_and_report(handler, object, nullptr, 0);
    }
    if (has_listeners) {
        Qx_JsAPI_Events_Emit(object, event_id, kQxJsNoValue);
    }
}

static tQxJsValue prv_start(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsSensor* record = prv_record(this_value);
    if (record == nullptr) {
        return prv_no_record();
    }
    // Starting a running sensor does nothing, so it sends no second activate notification.
    if (record->active) {
        return Qx_JsEngine_Undefined();
    }
    // Set before the notification, so an onactivate handler sees activated as true, and a start
    // call made inside it returns at once.
    record->active = 1;
    if (record->ops->start(record)) {
        const tSensorNames& n = prv_names();
        tQxJsValue handler = plumo_get_property(this_value, n.onactivate);
        prv_notify(this_value, handler, n.activate, true);
        Qx_JsEngine_Release(handler);
    } else {
        plumo_log(4, "Sensor start failed");
    }
    return Qx_JsEngine_Undefined();
}

static tQxJsValue prv_stop(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsSensor* record = prv_record(this_value);
    if (record == nullptr) {
        return prv_no_record();
    }
    // ops->stop is reached only for an active record, so repeated stop calls from a script do not
    // pass through to the native sensor.
    if (record->active) {
        record->active = 0;
        record->ops->stop(record);
    }
    return Qx_JsEngine_Undefined();
}

// Resetting the field to undefined keeps a later release from giving up the same reference twice.
static void prv_drop_readings(tQxJsSensor* record) {
    Qx_JsEngine_Release(record->readings);
    record->readings = Qx_JsEngine_Undefined();
}

static tQxJsValue prv_set_options(tQxJsValue, tQxJsValue this_value, const tQxJsValue* args, uint32_t argc) {
    tQxJsSensor* record = prv_record(this_value);
    if (record == nullptr) {
        return prv_no_record();
    }
    // -1 marks an option that was not given. It cannot clash with a real value, as parsing accepts
    // only frequencies from 1 and batches from 0.
    int32_t frequency = -1;
    int32_t batch = -1;
    tQxJsValue error = Qx_JsAPI_Sensor_ParseOptions(argc, args, &frequency, &batch);
    if (!Qx_JsEngine_IsUndefined(error)) {
        return error;
    }
    if (frequency == -1) {
        frequency = record->frequency;
    }
    if (batch == -1) {
        batch = record->batch;
    }
    // Options that change nothing must not interrupt a running sensor, so the stop and restart
    // below are skipped.
    if (frequency == record->frequency && batch == record->batch) {
        return Qx_JsEngine_Undefined();
    }
    // Calls the stop and start operations directly instead of prv_stop and prv_start: active stays
    // set throughout, and the script gets no activate notification for the restart.
    bool was_active = record->active != 0;
    if (was_active) {
        record->ops->stop(record);
    }
    // Stored while the sensor is stopped, so the start operation finds the new values in the
    // record.
    record->frequency = frequency;
    // Without batching there is no readings object, so the old one is let go now. Between two
    // nonzero batch sizes it stays visible until the next sample replaces it.
    if (batch == 0 && record->batch != 0) {
        record->filled = 0;
        prv_drop_readings(record);
    }
    // The next sample starts a readings object of the new length.
    record->batch = batch;
    // A filled count equal to batch means full to Qx_JsAPI_Sensor_AccumulateSamples. Going from
    // batch 4 to 10 sets filled to 10, so the next sample drops the 4-element arrays, makes
    // 10-element ones and counts from 0 again.
    record->filled = batch;
    if (was_active && !record->ops->start(record)) {
        return plumo_error_create(kqx_js_error_common, "Sensor start failed");
    }
    return Qx_JsEngine_Undefined();
}

// The getters answer undefined for a this without a record, whereas the methods give an error.
static tQxJsValue prv_get_activated(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsSensor* record = prv_record(this_value);
    return record == nullptr ? Qx_JsEngine_Undefined() : Qx_JsEngine_Boolean(record->active != 0);
}

static tQxJsValue prv_get_frequency(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsSensor* record = prv_record(this_value);
    return record == nullptr ? Qx_JsEngine_Undefined() : Qx_JsEngine_Number(record->frequency);
}

static tQxJsValue prv_get_batch(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsSensor* record = prv_record(this_value);
    return record == nullptr ? Qx_JsEngine_Undefined() : Qx_JsEngine_Number(record->batch);
}

// The script gets a reference of its own, so a batch it has kept outlives the record's release of
// it when the next batch begins.
static tQxJsValue prv_get_readings(tQxJsValue, tQxJsValue this_value, const tQxJsValue*, uint32_t) {
    tQxJsSensor* record = prv_record(this_value);
    return record == nullptr ? Qx_JsEngine_Undefined() : Qx_JsEngine_Copy(record->readings);
}

tQxJsValue Qx_JsAPI_Sensor_Init() {
    tQxJsSensorState* state = static_cast<tQxJsSensorState*>(
        Qx_JsAPI_ModuleState_Alloc(kqx_jsapi_slot_sensor_base, sizeof(tQxJsSensorState)));
    state->head = nullptr;
    const tSensorNames& n = prv_names();
    tQxJsValue proto = plumo_create_global_class(n.sensor, prv_ctor);
    Qx_JsAPI_Events_InheritEventTarget(proto);
    plumo_add_function_if_absent(proto, n.start, prv_start);
    plumo_add_function_if_absent(proto, n.stop, prv_stop);
    plumo_define_accessor(proto, n.activated, prv_get_activated, nullptr);
    plumo_define_accessor(proto, n.frequency, prv_get_frequency, nullptr);
    plumo_define_accessor(proto, n.readings, prv_get_readings, nullptr);
    plumo_define_accessor(proto, n.batch, prv_get_batch, nullptr);
    // For applications below 5.0.0 the method is not defined at all, so frequency and batch stay
    // as constructed.
    if (Qx_JsAPI_Version_IsSupportedByApp(&kV5)) {
        plumo_add_function_if_absent(proto, n.set_options, prv_set_options);
    }
    return proto;
}

void Qx_JsAPI_Sensor_Deinit() {
    tQxJsSensorState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    // Only what the records hold is released here. The records stay with their objects: when one
    // is released later, Qx_JsAPI_Sensor_OnRelease finds no state, has nothing to unlink and frees
    // the record.
    for (tQxJsSensor* r = state->head; r != nullptr; r = r->next) {
        if (r->active) {
            r->ops->stop(r);
        }
        prv_drop_readings(r);
    }
    Qx_JsAPI_ModuleState_Free(kqx_jsapi_slot_sensor_base);
}

// ---- records and the registry ----

void Qx_JsAPI_Sensor_InitRecord(tQxJsSensor* record, tQxJsValue object, const tQxJsSensorOps* ops, int32_t frequency,
                                int32_t batch) {
    // The reference is weak because the record belongs to the object; a strong one would keep
    // every sensor object alive for good.
    record->js_object = Qx_JsEngine_WeakCreate(object);
    record->ops = ops;
    record->frequency = frequency;
    record->active = 0;
    record->filled = 0;
    record->removal_pending = 0;
    record->readings = Qx_JsEngine_Undefined();
    // Applications below 3.0.0 have no batching: whatever was asked for, they get one notification
    // per sample and no readings.
    record->batch = Qx_JsAPI_Version_IsSupportedByApp(&kV3) ? batch : 0;
}

void Qx_JsAPI_Sensor_Register(tQxJsSensor* record) {
    tQxJsSensorState* state = prv_state();
    Qx_Plumoport_Assert(state != nullptr, "state", kQxSource, __LINE__);
    // Inserting at the head also means that a sensor constructed by a handler during a dispatch
    // lies behind the walk, so it is first served by the next dispatch.
    record->next = state->head;
    state->head = record;
}

void Qx_JsAPI_Sensor_Unregister(tQxJsSensor* record) {
    tQxJsSensorState* state = prv_state();
    if (state == nullptr) {
        return;
    }
    // Walks the links rather than the records, so removing the head needs no special case. A
    // record that is not in the list changes nothing.
    for (tQxJsSensor** link = &state->head; *link != nullptr; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

void Qx_JsAPI_Sensor_OnRelease(void* native) {
    tQxJsSensor* record = static_cast<tQxJsSensor*>(native);
    if (record == nullptr) {
        return;
    }
    Qx_JsEngine_WeakRelease(record->js_object);
    record->js_object = kQxJsNoWeak;
    // The readings object would otherwise stay held for the application's life.
    Qx_JsEngine_Release(record->readings);
    record->readings = Qx_JsEngine_Undefined();
    tQxJsSensorState* state = prv_state();
    // A dispatch may be standing on this very record and still has to read its next link. It is
    // therefore only marked, and Qx_JsAPI_Sensor_Dispatch unlinks and frees it after the walk.
    if (state != nullptr && state->dispatching != 0) {
        record->removal_pending = 1;
        state->removal_pending = 1;
        return;
    }
    Qx_JsAPI_Sensor_Unregister(record);
    Qx_Plumoport_Free(record);
}

// ---- options ----

// A number rounded half up; NaN and values beyond 32 bits are the smallest int.
static int32_t prv_round(tQxJsValue value) {
    // Anything but a number counts as 0, null and numeric strings included. As a frequency that is
    // rejected, as a batch it means no batching.
    double d = Qx_JsEngine_IsNumber(value) ? Qx_JsEngine_GetNumber(value) : 0.0;
    // NaN needs its own test: both range comparisons below are false for it, and converting it to
    // an integer is undefined.
    if (std::isnan(d)) {
        return INT32_MIN;
    }
    // 2.5 gives 3 and -0.5 gives 0. A frequency of 0.5 thus becomes 1 and is accepted, while 0.4
    // becomes 0 and is refused.
    double r = std::floor(d + 0.5);
    if (r < static_cast<double>(INT32_MIN) || r > static_cast<double>(INT32_MAX)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(r);
}

// Reads one option: undefined leaves the value alone; below the least value
// gives the error text's Error.
static tQxJsValue prv_option(tQxJsValue options, uint32_t id, int32_t least, const char* error, int32_t* value) {
    // Reading the property can itself yield an error, which is handed on in place of the option's
    // own message.
    tQxJsValue v = Qx_JsEngine_GetById(options, id);
    if (Qx_JsEngine_IsError(v)) {
        return v;
    }
    tQxJsValue r = Qx_JsEngine_Undefined();
    if (!Qx_JsEngine_IsUndefined(v)) {
        // INT32_MIN, which prv_round gives for unusable numbers, lies below either least value, so
        // those end in the same error.
        int32_t n = prv_round(v);
        if (n < least) {
            r = plumo_error_create(kqx_js_error_common, "%s", error);
        } else {
            *value = n;
        }
    }
    Qx_JsEngine_Release(v);
    return r;
}

tQxJsValue Qx_JsAPI_Sensor_ParseOptions(uint32_t argc, const tQxJsValue* args, int32_t* frequency, int32_t* batch) {
    tQxJsValue options = Qx_JsEngine_Undefined();
    tPlumoArgDesc desc[1] = {{&options, kqx_plumo_arg_any, 1, 0}};
    tQxJsValue error = plumo_args_parse(argc, args, desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(error)) {
        return error;
    }
    Qx_JsEngine_Release(error);
    tQxJsValue r = Qx_JsEngine_Undefined();
    // Options that are not an object are ignored. The caller's values then stand, so it must fill
    // them in beforehand, with defaults or with -1.
    if (Qx_JsEngine_IsObject(options)) {
        const tSensorNames& n = prv_names();
        r = prv_option(options, n.frequency, 1, "Invalid sensor frequency option", frequency);
        // Batch is read only when frequency was fine. On a batch error the frequency may already
        // have been written, so callers must discard both values.
        if (Qx_JsEngine_IsUndefined(r)) {
            r = prv_option(options, n.batch, 0, "Invalid sensor batch option", batch);
        }
    }
    return r;  // options is the caller's (borrowed)
}

// ---- readings ----

eQxJsTypedArrayKind Qx_JsAPI_Sensor_TimestampArrayType() {
    // Older applications get floats, which are exact only up to 2^24: a timestamp of 16777217
    // reads back as 16777216.
    return Qx_JsAPI_Version_IsSupportedByApp(&kV8) ? kqx_js_typed_uint32 : kqx_js_typed_float32;
}

void Qx_JsAPI_Sensor_AddReadingArray(const tQxJsSensor* record, tQxJsValue readings, uint32_t name_id,
                                     eQxJsTypedArrayKind kind) {
    // The arrays take their length from the record, so batch must be set before the readings are
    // made.
    uint32_t length = record->batch > 0 ? static_cast<uint32_t>(record->batch) : 0;
    tQxJsValue array = Qx_JsEngine_TypedArray(kind, length);
    uint8_t* data = nullptr;
    uint32_t count = 0;
    // Fails as well when the array could not be created; the readings object then goes without
    // this property.
    if (Qx_JsEngine_TypedArrayOfKind(array, kind, &data, &count)) {
        switch (kind) {
            case kqx_js_typed_float32: {
                // Slots not yet reached by a sample stay recognisable: NaN in float arrays,
                // 4294967295 in uint32 arrays and 255 in uint8 arrays.
                const float empty = NAN;
                for (uint32_t i = 0; i < count; ++i) {
                    memcpy(data + i * sizeof(float), &empty, sizeof(float));
                }
                break;
            }
            case kqx_js_typed_uint32: memset(data, 0xFF, count * sizeof(uint32_t)); break;
            case kqx_js_typed_uint8: memset(data, 0xFF, count); break;
        }
        plumo_define_data_property(readings, name_id, array, false);
    }
    Qx_JsEngine_Release(array);
}

void Qx_JsAPI_Sensor_CopySamples(const void* first, uint32_t stride, uint32_t name_id, tQxJsValue target,
                                 uint32_t index, uint32_t count, eQxJsTypedArrayKind kind) {
    // first points at one field inside the first sample, and stride leads to the same field in the
    // next. If the target has no array of this name and kind, nothing is copied.
    tQxJsValue array = Qx_JsEngine_GetById(target, name_id);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    // The arrays are the module's own, but the copy still stays inside the one
    // it finds: nothing is written past its end.
    if (Qx_JsEngine_TypedArrayOfKind(array, kind, &data, &length) && index <= length && count <= length - index) {
        const uint8_t* in = static_cast<const uint8_t*>(first);
        // Samples carry the timestamp as an integer, so its bits must be converted by value;
        // copied as they are, they would read as an unrelated float. Other float fields are
        // already floats.
        bool timestamp_as_float = kind == kqx_js_typed_float32 && name_id == prv_names().timestamp;
        for (uint32_t i = 0; i < count; ++i, in += stride) {
            switch (kind) {
                case kqx_js_typed_float32: {
                    float f;
                    if (timestamp_as_float) {
                        uint32_t u;
                        // Copied through memcpy, so the field's address needs no particular
                        // alignment.
                        memcpy(&u, in, sizeof(u));
                        f = static_cast<float>(u);
                    } else {
                        memcpy(&f, in, sizeof(f));
                    }
                    memcpy(data + (index + i) * sizeof(float), &f, sizeof(f));
                    break;
                }
                case kqx_js_typed_uint32: memcpy(data + (index + i) * sizeof(uint32_t), in, sizeof(uint32_t)); break;
                case kqx_js_typed_uint8: data[index + i] = *in; break;
            }
        }
    }
    Qx_JsEngine_Release(array);
}

void Qx_JsAPI_Sensor_AccumulateSamples(tQxJsSensor* record, uint32_t count, const void* samples, uint32_t stride,
                                       tQxJsSensorCopyFields copy_fields, tQxJsSensorSetLatest set_latest,
                                       tQxJsSensorMakeReadings make_readings) {
    if (count == 0) {
        return;
    }
    // Held for the run: the handlers below may drop the script's last reference.
    tQxJsValue object = Qx_JsEngine_WeakGet(record->js_object);
    if (Qx_JsEngine_IsUndefined(object)) {
        return;
    }
    const tSensorNames& n = prv_names();
    // The handler and the listener flag are looked up once per call. A handler that replaces
    // onreading takes effect with the next block of samples.
    tQxJsValue onreading = plumo_get_property(object, n.onreading);
    bool has_listeners = Qx_JsAPI_Events_HasListeners(object, n.reading);
    const uint8_t* base = static_cast<const uint8_t*>(samples);
    const uint8_t* run = base;
    uint32_t pending = 0;
    // With batch 4, nothing filled and 6 samples, the fourth completes the batch: four are copied,
    // filled becomes 4 and one notification goes out. The fifth starts new readings. After the
    // loop samples five and six are copied and filled is 2, so the next call needs two more
    // samples to complete that batch.
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* sample = base + i * stride;
        if (record->filled == record->batch) {
            // With batch 0 both counts are 0 and this outer test holds for every sample, but no
            // readings object must be made.
            if (record->filled != 0) {
                record->filled = 0;
                prv_drop_readings(record);
                record->readings = make_readings(record);
            }
            // A handler may have changed the batch in the middle of a run; the
            // samples still to copy always start here.
            run = sample;
            pending = 0;
        }
        // pending counts the samples since run that have not been copied yet; they are copied in
        // one go when the batch is complete or the call ends.
        ++pending;
        if (record->batch == 0 || record->filled + static_cast<int32_t>(pending) == record->batch) {
            // The latest values and the arrays are brought up to date before the notification, so
            // the handler sees the sample that triggered it.
            set_latest(record, sample);
            if (!Qx_JsEngine_IsUndefined(record->readings)) {
                copy_fields(run, record->readings, static_cast<uint32_t>(record->filled), pending);
                record->filled += static_cast<int32_t>(pending);
                pending = 0;
            }
            prv_notify(object, onreading, n.reading, has_listeners);
        }
    }
    Qx_JsEngine_Release(onreading);
    // The latest reading follows the last sample even when it leaves a batch incomplete, which
    // sends no notification.
    set_latest(record, base + (count - 1) * stride);
    // Stores the unfinished batch, since the sample memory belongs to the caller and the next call
    // brings its own. The length test keeps the copy within the batch.
    if (pending != 0 && !Qx_JsEngine_IsUndefined(record->readings) &&
        record->filled + static_cast<int32_t>(pending) <= record->batch) {
        copy_fields(run, record->readings, static_cast<uint32_t>(record->filled), pending);
        record->filled += static_cast<int32_t>(pending);
    }
    Qx_JsEngine_Release(object);
}

// ---- dispatch ----

static bool prv_alive(const tQxJsSensor* record) {
    // The weak reference yields a real one for the moment of the test, and it must be released
    // again or the object would never be collected.
    tQxJsValue object = Qx_JsEngine_WeakGet(record->js_object);
    bool alive = !Qx_JsEngine_IsUndefined(object);
    Qx_JsEngine_Release(object);
    return alive;
}

uint32_t Qx_JsAPI_Sensor_Dispatch(uint32_t kind, const void* data) {
    tQxJsSensorState* state = prv_state();
    if (state == nullptr) {
        return 0;
    }
    // A counter rather than a flag, because a handler may cause a dispatch inside this one.
    // Records must stay allocated until the outermost walk has finished.
    ++state->dispatching;
    // The next link is read after on_data has run. That works even when a handler released this
    // sensor, as its record is still allocated and linked.
    for (tQxJsSensor* r = state->head; r != nullptr; r = r->next) {
        // An object the collector found dead but has not finalised yet is passed
        // over like one whose removal waits.
        if (r->removal_pending || r->ops->kind != kind || !prv_alive(r)) {
            continue;
        }
        // A false result ends the walk for the older sensors, but the counter is still lowered and
        // the cleanup below still runs.
        if (!r->ops->on_data(r, data)) {
            break;
        }
    }
    --state->dispatching;
    if (state->dispatching == 0 && state->removal_pending) {
        tQxJsSensor** link = &state->head;
        while (*link != nullptr) {
            tQxJsSensor* r = *link;
            // After a removal link stays where it is, as it now points at the following record;
            // two marked neighbours are thus both freed.
            if (r->removal_pending) {
                *link = r->next;
                Qx_Plumoport_Free(r);
            } else {
                link = &r->next;
            }
        }
        state->removal_pending = 0;
    }
    return 0;
}

// ---- without permission ----

bool Qx_JsAPI_Sensor_NoPermissionStart(tQxJsSensor*) { return false; }
void Qx_JsAPI_Sensor_NoPermissionStop(tQxJsSensor*) {}
bool Qx_JsAPI_Sensor_NoPermissionOnData(tQxJsSensor*, const void*) { return true; }

// ---- what the subclasses share ----

tQxJsValue Qx_JsAPI_Sensor_Construct(tQxJsValue this_value, uint32_t argc, const tQxJsValue* args,
                                     const tQxJsSensorClass* cls, const tQxJsSensorOps* ops, tQxJsSensor** out) {
    *out = nullptr;
    // Everything that can be refused because of the arguments or of this is checked before the
    // allocation, so those errors leave nothing behind.
    int32_t frequency = cls->frequency;
    int32_t batch = cls->batch;
    if (cls->takes_options) {
        tQxJsValue error = Qx_JsAPI_Sensor_ParseOptions(argc, args, &frequency, &batch);
        if (!Qx_JsEngine_IsUndefined(error)) {
            return error;
        }
    }
    // Tests the requested batch, not the stored one. The version rule in
    // Qx_JsAPI_Sensor_InitRecord may later turn it into 0 without an error.
    if (cls->zero_batch_error != nullptr && batch == 0) {
        return plumo_error_create(kqx_js_error_common, "%s", cls->zero_batch_error);
    }
    // Attaching a second record would leave the first one in the registry without an object that
    // could release it.
    if (prv_record(this_value) != nullptr) {
        return plumo_error_create(kqx_js_error_type, "%s", "Sensor already constructed");
    }
    tQxJsSensor* record = static_cast<tQxJsSensor*>(Qx_Plumoport_Alloc(cls->record_size));
    if (record == nullptr) {
        return plumo_error_out_of_memory(cls->out_of_memory);
    }
    // The subclass's fields behind the common part start as zero, so its has_reading flag is false
    // until a sample arrives.
    memset(record, 0, cls->record_size);
    // On failure no object owns the record, so it is freed here. After success the object's
    // release frees it.
    if (!Qx_JsEngine_SetNative(this_value, record, &plumo_sensor_native_info)) {
        Qx_Plumoport_Free(record);
        return plumo_error_create(kqx_js_error_type, "%s", "Sensor constructor requires 'new'");
    }
    Qx_JsAPI_Sensor_InitRecord(record, this_value, ops, frequency, batch);
    // Uses the record's batch, which the version rule may have cleared. The first arrays are made
    // here because filled starts at 0, and accumulating makes new ones only when a batch is full.
    if (record->batch > 0) {
        record->readings = cls->make_readings(record);
    }
    Qx_JsAPI_Sensor_Register(record);
    *out = record;
    return Qx_JsEngine_Undefined();
}

tQxJsSensor* Qx_JsAPI_Sensor_RecordOf(tQxJsValue this_value, uint32_t kind) {
    tQxJsSensor* record = prv_record(this_value);
    // The kind has to match before a subclass casts to its own record: a getter taken from one
    // sensor class can be called on an object of another, whose fields differ.
    return record != nullptr && record->ops->kind == kind ? record : nullptr;
}

tQxJsValue Qx_JsAPI_Sensor_CreateClasses(tQxJsValue sensor_base, uint32_t module_id, tQxJsNativeHandler module_ctor,
                                         uint32_t sensor_id, tQxJsNativeHandler sensor_ctor,
                                         tQxJsValue* module_proto_out) {
    tQxJsValue module_proto = plumo_create_global_class(module_id, module_ctor);
    tQxJsValue sensor_proto = plumo_create_class(module_proto, sensor_id, sensor_ctor);
    // This link gives the subclass start, stop, the event methods and the common accessors.
    // sensor_base remains the caller's reference and is not released here.
    plumo_set_prototype(sensor_proto, sensor_base);
    if (module_proto_out != nullptr) {
        *module_proto_out = module_proto;
    } else {
        Qx_JsEngine_Release(module_proto);
    }
    return sensor_proto;
}

void Qx_JsAPI_Sensor_DefineDefault(tQxJsValue module_object, uint32_t sensor_id) {
    // Looks the class up on the module object, so Qx_JsAPI_Sensor_CreateClasses must have put it
    // on the module prototype first. Both names then lead to the same class.
    tQxJsValue cls = plumo_get_property(module_object, sensor_id);
    plumo_define_data_property(module_object, prv_names().default_, cls, false);
    Qx_JsEngine_Release(cls);
}

tQxJsValue Qx_JsAPI_Sensor_Number(bool has_reading, double value) {
    return has_reading ? Qx_JsEngine_Number(value) : Qx_JsEngine_Null();
}
