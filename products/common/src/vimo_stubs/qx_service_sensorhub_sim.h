#pragma once
// The simulated motion sensors: accelerometer, gyroscope and orientation. A test
// tool injects samples into each sensor's batch; the one subscribed application
// is woken and reads every sample injected since its last read.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qx_handle.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

enum eQxSensor : uint32_t {
    kqx_sensor_accelerometer = 0,
    kqx_sensor_gyroscope = 1,
    kqx_sensor_orientation = 2,
};
constexpr uint32_t QX_SENSOR_COUNT = 3;
constexpr uint32_t QX_SENSOR_BATCH_SAMPLES = 14;
constexpr uint32_t QX_SENSOR_HANDLES = 128;

// Subtype posted to the subscriber when samples are waiting.
constexpr uint16_t QX_SENSOR_SUBTYPE_DATA = 4;

// Accelerometer axes: 32767 is 39.2266 m/s^2; gyroscope axes: 32767 is 2000
// degrees per second; orientation: a quaternion scaled by 2^30. Unused bytes are 0.
struct tQxSensorSample {
    uint32_t time;
    union {
        int16_t axes[3];
        int32_t quaternion[4];
        uint8_t bytes[16];
    };
};
static_assert(sizeof(tQxSensorSample) == 20, "sensor samples are 20 bytes");

// The same layout for injection and for reading.
struct tQxSensorBatch {
    uint32_t timestamp;  // the newest sample time seen
    uint8_t count;       // 0..14
    uint8_t reserved[3];
    tQxSensorSample samples[QX_SENSOR_BATCH_SAMPLES];
};
static_assert(sizeof(tQxSensorBatch) == 288, "sensor batches are 288 bytes");

// Creates the "SmSnsHb" handle table and the three "shubmtx" mutexes and clears
// the subscribers; a failure ends the process.
void Qx_ServiceSensorHub_Init();
// Ends every subscription (its handle is deleted), empties the batches, forgets
// the frequencies and the notify queue. For tests.
void Qx_ServiceSensorHub_ResetForTest();
// 1; kqx_object_unavailable for a null out.
eQxStatus Qx_ServiceSensorHub_IsPresent(uint8_t* present);
// kqx_busy when the sensor already has a subscriber; kqx_invalid_param for an
// unknown sensor or null out; kqx_no_resources when no handle is left.
eQxStatus Qx_ServiceSensorHub_Register(uint32_t sensor, tQxVosMsgQueueHandle queue, uint32_t process_id,
                                       uint16_t frequency, tQxHandle* handle);
// True when the handle, looked up for the calling process, names this sensor.
bool Qx_ServiceSensorHub_IsRegistered(uint32_t sensor, tQxHandle handle);
// kqx_object_unavailable without a subscriber or when the handle is not this
// sensor's handle of process_id (nothing changes); else the handle delete's status.
eQxStatus Qx_ServiceSensorHub_Unregister(uint32_t sensor, uint32_t process_id, tQxHandle handle);
// Empties the batch and reports subtype 0 with the 4-byte frequency.
eQxStatus Qx_ServiceSensorHub_Start(uint32_t sensor);
// Reports subtype 1.
eQxStatus Qx_ServiceSensorHub_Stop(uint32_t sensor);
// kqx_object_unavailable when no sample is held (out untouched); else the whole
// batch, which is then empty.
eQxStatus Qx_ServiceSensorHub_ReadBatch(uint32_t sensor, tQxSensorBatch* out);
// kqx_busy when the held and injected samples would exceed 14 (nothing added);
// else appends them and wakes the subscriber, returning that post's status.
eQxStatus Qx_ServiceSensorHub_InjectSample(uint32_t sensor, const tQxSensorBatch* batch);
// 1000000 / frequency; 0 for a sensor never registered (no frequency).
uint32_t Qx_ServiceSensorHub_GetPeriodUs(uint32_t sensor);
eQxStatus Qx_ServiceSensorHub_SetOption(uint32_t option, uint32_t value);
eQxStatus Qx_ServiceSensorHub_SetNotifyQueue(tQxVosMsgQueueHandle queue);
