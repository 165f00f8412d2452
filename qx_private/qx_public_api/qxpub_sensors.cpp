/*
 * Gives applications the simulated sensor services through plain calls. The three motion sensors
 * share one path: the macro family registers, starts and stops them at the hub, and each ReadBatch
 * fetches a whole batch through prv_read, then converts the samples asked for into the caller's
 * array. The altimeter and body presence calls forward to their own services, and the raw
 * heart-rate calls report failure. The heart-rate part fetches the zone limits anew on each call
 * and sorts a rate into zones 0 to 3; no state is kept here.
 */
#include "qx_private/qx_public_api/qxpub_sensors.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

// Raw full scale and its value in application units (20 fraction bits).
static constexpr int64_t kRawFullScale = 32767;
// 4 * 9.80665 * 2^20, rounded down.
static constexpr int64_t kAccelFullScale = 41132071;  // 4 g in m/s^2
// 2000 * pi / 180 * 2^20, rounded down.
static constexpr int64_t kGyroFullScale = 36602207;   // 2000 degrees per second in rad/s

// ---- the hub's three sensors ----

static int32_t prv_register(uint32_t sensor, tQxVosMsgQueueHandle queue) {
    tQxHandle handle = 0;
    const eQxStatus rc =
        Qx_ServiceSensorHub_Register(sensor, queue, Qx_Vos_GetCurrentProcessId(), QXPUB_SENSOR_PERIOD, &handle);
    // The sign keeps the two results apart: a refusal with status 7, for example, comes back as
    // -7.
    return rc == kqx_ok ? static_cast<int32_t>(handle) : -static_cast<int32_t>(rc);
}

static uint32_t prv_frequency(uint32_t sensor) {
    // A period of 0 gives frequency 0 instead of a division by zero. Otherwise microseconds become
    // whole hertz, rounded down: 25000 gives 40 and 30000 gives 33.
    const uint32_t period = Qx_ServiceSensorHub_GetPeriodUs(sensor);
    return period == 0 ? 0 : 1000000u / period;
}

// Reads the hub's batch; the number of samples to convert, or the failure.
static eQxStatus prv_read(uint32_t sensor, uint32_t count, uint32_t* out_count, tQxSensorBatch* batch, uint32_t* n) {
    // This refusal comes before the hub is read and leaves out_count as it was, whereas a failed
    // read sets it to 0.
    if (count > QXPUB_SENSOR_MAX_SAMPLES) {
        return kqx_invalid_param;
    }
    const eQxStatus rc = Qx_ServiceSensorHub_ReadBatch(sensor, batch);
    if (rc != kqx_ok) {
        if (out_count != nullptr) {
            *out_count = 0;
        }
        return rc;
    }
    *n = count < batch->count ? count : batch->count;
    // The number is the smaller of the two counts: 10 asked for with 14 in the batch gives 10, and
    // 14 asked for with 5 in the batch gives 5. out_count may be null.
    if (out_count != nullptr) {
        *out_count = *n;
    }
    return kqx_ok;
}

// samples needs room for count entries; those past the number reported in out_count are not
// written.
static eQxStatus prv_read_motion(uint32_t sensor, int64_t full_scale, uint32_t count, uint32_t* out_count,
                                 tQxpubMotionSample* samples) {
    tQxSensorBatch batch = {};
    uint32_t n = 0;
    const eQxStatus rc = prv_read(sensor, count, out_count, &batch, &n);
    if (rc != kqx_ok) {
        return rc;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const tQxSensorSample& in = batch.samples[i];
        samples[i].time = in.time;
        // The 64-bit full_scale makes the product 64 bits wide, which it needs: 32767 * 41132071
        // is about 1.35e12. Multiplying before dividing keeps the precision, so for the
        // accelerometer raw 32767 gives 41132071 and raw 16384 gives 20566663.
        samples[i].x = static_cast<int32_t>(in.axes[0] * full_scale / kRawFullScale);
        samples[i].y = static_cast<int32_t>(in.axes[1] * full_scale / kRawFullScale);
        samples[i].z = static_cast<int32_t>(in.axes[2] * full_scale / kRawFullScale);
    }
    return kqx_ok;
}

// Defines the calls that are alike for the three sensors. The sensor is fixed by the family, so
// Start and Stop ignore the handle and act on the sensor itself, while IsRegistered and Unregister
// pass the handle on to the hub. Unregister also names the current process, as registration did.
#define QXPUB_MOTION_FAMILY(Name, sensor)                                                                            \
    int32_t Qxpub_##Name##_Register(tQxVosMsgQueueHandle queue) { return prv_register(sensor, queue); }              \
    bool Qxpub_##Name##_IsRegistered(int32_t handle, uint32_t) {                                                     \
        return Qx_ServiceSensorHub_IsRegistered(sensor, static_cast<tQxHandle>(handle));                             \
    }                                                                                                                \
    eQxStatus Qxpub_##Name##_Start(int32_t) { return Qx_ServiceSensorHub_Start(sensor); }                            \
    eQxStatus Qxpub_##Name##_Stop(int32_t) { return Qx_ServiceSensorHub_Stop(sensor); }                              \
    eQxStatus Qxpub_##Name##_Unregister(int32_t handle) {                                                            \
        return Qx_ServiceSensorHub_Unregister(sensor, Qx_Vos_GetCurrentProcessId(), static_cast<tQxHandle>(handle)); \
    }                                                                                                                \
    uint32_t Qxpub_##Name##_GetFrequency() { return prv_frequency(sensor); }

QXPUB_MOTION_FAMILY(Accelerometer, kqx_sensor_accelerometer)
QXPUB_MOTION_FAMILY(Gyroscope, kqx_sensor_gyroscope)
QXPUB_MOTION_FAMILY(Orientation, kqx_sensor_orientation)

eQxStatus Qxpub_Accelerometer_ReadBatch(int32_t, uint32_t count, uint32_t* out_count, tQxpubMotionSample* samples) {
    return prv_read_motion(kqx_sensor_accelerometer, kAccelFullScale, count, out_count, samples);
}

eQxStatus Qxpub_Gyroscope_ReadBatch(int32_t, uint32_t count, uint32_t* out_count, tQxpubMotionSample* samples) {
    return prv_read_motion(kqx_sensor_gyroscope, kGyroFullScale, count, out_count, samples);
}

eQxStatus Qxpub_Orientation_ReadBatch(int32_t, uint32_t count, uint32_t* out_count, tQxpubOrientationSample* samples) {
    tQxSensorBatch batch = {};
    uint32_t n = 0;
    const eQxStatus rc = prv_read(kqx_sensor_orientation, count, out_count, &batch, &n);
    if (rc != kqx_ok) {
        return rc;
    }
    static constexpr int kOrder[4] = {1, 2, 3, 0};  // the hub's components 2, 3, 4 and 1
    for (uint32_t i = 0; i < n; ++i) {
        samples[i].time = batch.samples[i].time;
        // Moves the hub's first component to the end, so components[3] comes from quaternion[0].
        // The division drops the remainder: 3000 becomes 2.
        for (int c = 0; c < 4; ++c) {
            samples[i].components[c] = batch.samples[i].quaternion[kOrder[c]] / 1024;
        }
    }
    return kqx_ok;
}

// Answers true without asking the hub, unlike the gyroscope and orientation calls below, and takes
// a bool where they take a uint8_t.
eQxStatus Qxpub_Accelerometer_IsAvailable(bool* available) {
    if (available == nullptr) {
        return kqx_object_unavailable;
    }
    *available = true;
    return kqx_ok;
}

eQxStatus Qxpub_Gyroscope_IsAvailable(uint8_t* available) { return Qx_ServiceSensorHub_IsPresent(available); }
eQxStatus Qxpub_Orientation_IsAvailable(uint8_t* available) { return Qx_ServiceSensorHub_IsPresent(available); }

// The simulated hub takes no parameters.
eQxStatus Qxpub_Accelerometer_SetParameters(uint32_t, uint32_t) { return kqx_ok; }

// ---- altimeter ----

// The simulated altimeter serves one client, whose handle is this.
static constexpr int32_t kAltimeterHandle = 1;

bool Qxpub_Altimeter_IsSupported() { return true; }

int32_t Qxpub_Altimeter_Start(tQxVosMsgQueueHandle queue) {
    const eQxStatus rc = Qx_ServiceAlt_Start(queue);
    // The service returns only a status, so success is turned into the fixed handle and a failure
    // into the negated status, as with the motion sensors.
    return rc == kqx_ok ? kAltimeterHandle : -static_cast<int32_t>(rc);
}

eQxStatus Qxpub_Altimeter_Stop(int32_t) { return Qx_ServiceAlt_Stop(); }
eQxStatus Qxpub_Altimeter_Reserved(int32_t) { return kqx_ok; }
eQxStatus Qxpub_Altimeter_RequestReading(int32_t) { return kqx_ok; }

eQxStatus Qxpub_Altimeter_GetReading(int32_t, tQxpubAltimeterReading* out) {
    tQxAltimeterReading reading = {};
    const eQxStatus rc = Qx_ServiceAlt_GetReading(&reading);
    // out is written only after a successful read. A null out is accepted, and the caller then
    // gets just the service's status.
    if (rc == kqx_ok && out != nullptr) {
        out->pressure = static_cast<uint32_t>(reading.pressure);
        out->time = reading.timestamp;
    }
    return rc;
}

eQxStatus Qxpub_Altimeter_IsAvailable(uint8_t* available) { return Qx_ServiceAlt_IsAvailable(available); }

// ---- body presence ----

int32_t Qxpub_BodyPresence_Register(tQxVosMsgQueueHandle queue) { return Qx_ServiceOffWrist_Register(queue); }
// The service's calls take no handle, so the one passed in here and in the calls below is ignored.
eQxStatus Qxpub_BodyPresence_Unregister(int32_t) { return Qx_ServiceOffWrist_Unregister(); }
eQxStatus Qxpub_BodyPresence_Start(int32_t) { return Qx_ServiceOffWrist_NotifyStart(); }
eQxStatus Qxpub_BodyPresence_Stop() { return Qx_ServiceOffWrist_NotifyStop(); }
eQxStatus Qxpub_BodyPresence_GetState(int32_t, uint8_t* state) { return Qx_ServiceOffWrist_GetState(state); }

// ---- raw heart-rate sensor ----

uint32_t Qxpub_HrPpg_GetBatchCapacity() { return 0; }
// The negated kqx_error, in the same form as a failed registration of the other sensors.
int32_t Qxpub_HrPpg_Register(tQxVosMsgQueueHandle) { return -3; }
eQxStatus Qxpub_HrPpg_Unregister(int32_t) { return kqx_error; }
eQxStatus Qxpub_HrPpg_Start(int32_t) { return kqx_error; }
eQxStatus Qxpub_HrPpg_Stop() { return kqx_error; }
eQxStatus Qxpub_HrPpg_ReadBatch(int32_t, void*, uint32_t) { return kqx_error; }

// ---- heart-rate zones ----

eQxStatus Qxpub_HeartRate_GetZoneThresholds(tQxpubHrZoneThresholds* out) {
    tQxHrZoneConfig config = {};
    // A null output and a configuration that cannot be read give the same status, and in both
    // cases nothing is written.
    if (out == nullptr || Qx_HeartRateZones_GetConfig(&config) != kqx_ok) {
        return kqx_invalid_param;
    }
    *out = {{config.zone1, config.zone2, config.zone3}, config.flags, Qx_HeartRateZones_GetMaxHeartRate()};
    return kqx_ok;
}

eQxStatus Qxpub_HeartRate_GetCustomZoneBounds(tQxpubHrCustomZoneBounds* out) {
    if (out == nullptr) {
        return kqx_invalid_param;
    }
    tQxUserProfileCustomZone zone = {};
    // The two bounds are packed into one 16-bit value, the first in the low byte: 120 and 150 give
    // 120 + 150 * 256 = 38520.
    Qx_UserProfile_GetCustomZoneBounds(&zone);
    *out = {static_cast<uint16_t>(zone.bounds[0] | (zone.bounds[1] << 8)), zone.upper};
    return kqx_ok;
}

uint8_t Qxpub_HeartRate_GetZone(uint8_t heart_rate) {
    tQxpubHrZoneThresholds z = {};
    Qxpub_HeartRate_GetZoneThresholds(&z);
    if (heart_rate < z.thresholds[0]) {
        return 0;
    }
    if (heart_rate < z.thresholds[1]) {
        return 1;
    }
    // The condition is the whole "or" expression, so bit 0 of flags caps the result at 2. With
    // thresholds 100, 130 and 160, a rate of 170 gives 3, or 2 when the bit is set.
    return heart_rate < z.thresholds[2] || (z.flags & 1u) != 0 ? 2 : 3;
}

uint8_t Qxpub_HeartRate_GetMax() { return Qx_HeartRateZones_GetMaxHeartRate(); }

uint8_t Qxpub_HeartRate_GetCustomZone(uint8_t heart_rate) {
    tQxUserProfileCustomZone zone = {};
    Qx_UserProfile_GetCustomZoneBounds(&zone);
    // The upper limit is tested first and belongs to zone 3. With bounds 120 and 150 and upper
    // 180, a rate of 119 gives 0, 120 gives 1, 150 gives 2 and 180 gives 3.
    if (heart_rate >= zone.upper) {
        return 3;
    }
    if (heart_rate < zone.bounds[0]) {
        return 0;
    }
    return heart_rate < zone.bounds[1] ? 1 : 2;
}
