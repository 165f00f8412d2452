/*
 * Keeps one record per simulated sensor and moves samples through it: InjectSample appends to the
 * record's batch and posts to the subscriber's queue, and ReadBatch hands the batch out and
 * empties it. Register ties a queue to a sensor and returns a handle whose object is the record
 * itself, which is how IsRegistered and Unregister tell one sensor's handle from another's. Start
 * and Stop report to a separate notify queue. Init has to run first, since prv_record refuses
 * every sensor until then.
 */
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"

#include <atomic>
#include <cstring>

#include "products/common/src/vimo_stubs/qx_sim_device_report.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "products/common/src/vimo_stubs/qx_service_sensorhub_sim";

struct tQxSensorRecord {
    tQxVosMutex lock;
    // Kept after Unregister, so Start and GetPeriodUs go on using the last rate asked for.
    uint32_t frequency;
    tQxVosMsgQueueHandle subscriber;  // 0: none
    tQxSensorBatch batch;
};

// Indexed by eQxSensor, so the order must stay accelerometer 0, gyroscope 1, orientation 2;
// swapped entries would post one sensor's data under another's message type.
static constexpr uint16_t kSensorMsgType[QX_SENSOR_COUNT] = {kqx_msg_accelerometer, kqx_msg_gyroscope,
                                                             kqx_msg_orientation};

static tQxSensorRecord s_sensors[QX_SENSOR_COUNT];
static tQxHandleEntry s_handle_entries[QX_SENSOR_HANDLES];
static tQxHandleTable s_handles;
static std::atomic<bool> s_initialised{false};
static std::atomic<tQxVosMsgQueueHandle> s_notify_queue{0};

// The shared gate of the calls that take a sensor number: null for 3 or more, or before Init has
// created the mutexes. A non-null result also proves the number is a valid index into
// kSensorMsgType.
static tQxSensorRecord* prv_record(uint32_t sensor) {
    if (sensor >= QX_SENSOR_COUNT || !s_initialised.load()) {
        return nullptr;
    }
    return &s_sensors[sensor];
}

// Leaves the timestamp alone, so the newest time seen survives a read or a Start; ResetForTest
// clears it with the whole batch. The caller holds the record's lock.
static void prv_empty_batch(tQxSensorBatch* batch) {
    batch->count = 0;
    memset(batch->samples, 0, sizeof(batch->samples));
}

void Qx_ServiceSensorHub_Init() {
    if (s_initialised.load()) {
        return;
    }
    QX_CHECK_AT(Qx_Handle_Init(&s_handles, s_handle_entries, QX_SENSOR_HANDLES, QX_SENSOR_HANDLES, QX_SENSOR_HANDLES, 0,
                               "SmSnsHb") == kqx_ok,
                kQxSource, __LINE__);
    for (tQxSensorRecord& record : s_sensors) {
        QX_CHECK_AT(Qx_Vos_MutexCreate(&record.lock, "shubmtx") == kqx_ok, kQxSource, __LINE__);
        record.frequency = 0;
        record.subscriber = 0;
        memset(&record.batch, 0, sizeof(record.batch));
    }
    s_initialised.store(true);
}

void Qx_ServiceSensorHub_ResetForTest() {
    if (!s_initialised.load()) {
        return;
    }
    for (tQxSensorRecord& record : s_sensors) {
        tQxVosLock lock(&record.lock);
        record.frequency = 0;
        record.subscriber = 0;
        memset(&record.batch, 0, sizeof(record.batch));
    }
    for (tQxHandle handle = Qx_Handle_FindNext(&s_handles, 0, QXAPPID_INVALID, 0); handle > 0;
         handle = Qx_Handle_FindNext(&s_handles, 0, QXAPPID_INVALID, 0)) {
        if (Qx_Handle_Delete(&s_handles, handle, QXAPPID_SYSTEM) != kqx_ok) {
            // Each search starts again from 0, so a handle that cannot be deleted could be found
            // for ever; the loop stops instead.
            break;
        }
    }
    s_notify_queue.store(0);
}

eQxStatus Qx_ServiceSensorHub_IsPresent(uint8_t* present) {
    if (present == nullptr) {
        return kqx_object_unavailable;
    }
    *present = 1;
    return kqx_ok;
}

eQxStatus Qx_ServiceSensorHub_Register(uint32_t sensor, tQxVosMsgQueueHandle queue, uint32_t process_id,
                                       uint16_t frequency, tQxHandle* handle) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr || handle == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "SensorHub: register of sensor %u refused", static_cast<unsigned>(sensor));
        return kqx_invalid_param;
    }
    tQxVosLock lock(&record->lock);
    if (record->subscriber != 0) {
        return kqx_busy;
    }
    // Made before the subscriber is stored: when no handle is left, the sensor stays free for a
    // later attempt.
    tQxHandle made = Qx_Handle_Create(&s_handles, record, process_id, kqx_handle_type_any, 0, nullptr);
    if (!QX_HANDLE_IS_VALID(made)) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "SensorHub: no handle for sensor %u (%d)", static_cast<unsigned>(sensor),
                    static_cast<int>(made));
        return kqx_no_resources;
    }
    record->subscriber = queue;
    record->frequency = frequency;
    *handle = made;
    return kqx_ok;
}

bool Qx_ServiceSensorHub_IsRegistered(uint32_t sensor, tQxHandle handle) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr) {
        return false;
    }
    return Qx_Handle_Get(&s_handles, handle, Qx_Vos_GetCurrentProcessId(), kqx_handle_type_any) == record;
}

eQxStatus Qx_ServiceSensorHub_Unregister(uint32_t sensor, uint32_t process_id, tQxHandle handle) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&record->lock);
    if (record->subscriber == 0) {
        return kqx_object_unavailable;
    }
    // Only the holder of this sensor's handle may end the subscription; another
    // application's call must not silence the subscriber.
    if (Qx_Handle_Get(&s_handles, handle, process_id, kqx_handle_type_any) != record) {
        Qx_DebugLog(kQxDebugLogLevel_Warning, "SensorHub: unregister of sensor %u by process %u with handle %d refused",
                    static_cast<unsigned>(sensor), static_cast<unsigned>(process_id), static_cast<int>(handle));
        return kqx_object_unavailable;
    }
    // Cleared under the lock, so a later InjectSample stores its samples without posting to the
    // old queue.
    record->subscriber = 0;
    return Qx_Handle_Delete(&s_handles, handle, process_id);
}

eQxStatus Qx_ServiceSensorHub_Start(uint32_t sensor) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    uint32_t frequency = 0;
    {
        tQxVosLock lock(&record->lock);
        prv_empty_batch(&record->batch);
        frequency = record->frequency;
    }
    // Sent after the lock is released, from the local copy of the frequency, so the record is not
    // held during the report.
    return Qx_SimDevice_Report(s_notify_queue.load(), kSensorMsgType[sensor], 0, &frequency, sizeof(frequency),
                               kQxSource);
}

// Leaves the batch and the subscription as they are: samples already held can still be read until
// the next Start empties them.
eQxStatus Qx_ServiceSensorHub_Stop(uint32_t sensor) {
    if (prv_record(sensor) == nullptr) {
        return kqx_invalid_param;
    }
    return Qx_SimDevice_Report(s_notify_queue.load(), kSensorMsgType[sensor], 1, nullptr, 0, kQxSource);
}

eQxStatus Qx_ServiceSensorHub_ReadBatch(uint32_t sensor, tQxSensorBatch* out) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr || out == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&record->lock);
    if (record->batch.count == 0) {
        return kqx_object_unavailable;
    }
    *out = record->batch;
    prv_empty_batch(&record->batch);
    return kqx_ok;
}

eQxStatus Qx_ServiceSensorHub_InjectSample(uint32_t sensor, const tQxSensorBatch* batch) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr || batch == nullptr) {
        return kqx_invalid_param;
    }
    tQxVosLock lock(&record->lock);
    uint32_t held = record->batch.count;
    // The sum is formed in 32 bits, so it cannot wrap at 255. With 10 held, 4 more give 14 and
    // fit, while 5 more give 15 and the whole batch is refused.
    if (held + batch->count > QX_SENSOR_BATCH_SAMPLES) {
        return kqx_busy;
    }
    memcpy(&record->batch.samples[held], batch->samples, batch->count * sizeof(tQxSensorSample));
    record->batch.count = static_cast<uint8_t>(held + batch->count);
    // An older batch adds its samples but keeps the later timestamp.
    if (batch->timestamp > record->batch.timestamp) {
        record->batch.timestamp = batch->timestamp;
    }
    if (record->subscriber <= 0) {
        return kqx_ok;
    }
    // The message carries no samples; the subscriber fetches them with ReadBatch. If the post
    // fails, the samples stay in the batch and can still be read.
    return Qx_Vos_MsgQueueSend(record->subscriber, kSensorMsgType[sensor], QX_SENSOR_SUBTYPE_DATA, 0, nullptr, 0);
}

uint32_t Qx_ServiceSensorHub_GetPeriodUs(uint32_t sensor) {
    tQxSensorRecord* record = prv_record(sensor);
    if (record == nullptr) {
        return 0;
    }
    tQxVosLock lock(&record->lock);
    // Integer division drops the fraction: a frequency of 60 gives 16666. Zero is answered before
    // the division.
    return record->frequency == 0 ? 0 : 1000000u / record->frequency;
}

eQxStatus Qx_ServiceSensorHub_SetOption(uint32_t option, uint32_t value) {
    (void)option;
    (void)value;
    return kqx_ok;
}

eQxStatus Qx_ServiceSensorHub_SetNotifyQueue(tQxVosMsgQueueHandle queue) {
    s_notify_queue.store(queue);
    return kqx_ok;
}
