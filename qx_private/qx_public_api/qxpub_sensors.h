#pragma once
// The public motion and body sensors: accelerometer, gyroscope and orientation of
// the sensor hub with their samples converted to application units, the altimeter,
// body presence, the raw heart-rate sensor (not offered here) and the user's
// heart-rate zones. The calling application is the current process.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"

constexpr uint32_t QXPUB_SENSOR_MAX_SAMPLES = 14;
// Sampling period asked of the hub at registration.
constexpr uint16_t QXPUB_SENSOR_PERIOD = 100;

// Accelerometer: m/s^2 with 20 fraction bits (full scale 4 g); gyroscope: rad/s
// with 20 fraction bits (full scale 2000 degrees per second).
struct tQxpubMotionSample {
    uint32_t time;
    int32_t x;
    int32_t y;
    int32_t z;
};

// The hub's quaternion components 2, 3, 4 and 1, each divided by 1024.
struct tQxpubOrientationSample {
    uint32_t time;
    int32_t components[4];
};

struct tQxpubAltimeterReading {
    uint32_t pressure;
    uint32_t time;
};

struct tQxpubHrZoneThresholds {
    uint8_t thresholds[3];  // zone 1, 2 and 3 (bpm)
    uint8_t flags;          // bit 0: custom zones
    uint8_t max_heart_rate;
};

struct tQxpubHrCustomZoneBounds {
    uint16_t bounds;  // two u8 bounds
    uint16_t upper;
};

// One family per motion sensor. Register answers the handle (> 0) or the hub's
// status negated; ReadBatch refuses more than 14 samples with 1.
int32_t Qxpub_Accelerometer_Register(tQxVosMsgQueueHandle queue);
bool Qxpub_Accelerometer_IsRegistered(int32_t handle, uint32_t ignored);
eQxStatus Qxpub_Accelerometer_Start(int32_t handle);
eQxStatus Qxpub_Accelerometer_Stop(int32_t handle);
eQxStatus Qxpub_Accelerometer_Unregister(int32_t handle);
uint32_t Qxpub_Accelerometer_GetFrequency();
eQxStatus Qxpub_Accelerometer_ReadBatch(int32_t handle, uint32_t count, uint32_t* out_count,
                                        tQxpubMotionSample* samples);
eQxStatus Qxpub_Accelerometer_IsAvailable(bool* available);
eQxStatus Qxpub_Accelerometer_SetParameters(uint32_t first, uint32_t second);

int32_t Qxpub_Gyroscope_Register(tQxVosMsgQueueHandle queue);
bool Qxpub_Gyroscope_IsRegistered(int32_t handle, uint32_t ignored);
eQxStatus Qxpub_Gyroscope_Start(int32_t handle);
eQxStatus Qxpub_Gyroscope_Stop(int32_t handle);
eQxStatus Qxpub_Gyroscope_Unregister(int32_t handle);
uint32_t Qxpub_Gyroscope_GetFrequency();
eQxStatus Qxpub_Gyroscope_ReadBatch(int32_t handle, uint32_t count, uint32_t* out_count, tQxpubMotionSample* samples);
eQxStatus Qxpub_Gyroscope_IsAvailable(uint8_t* available);

int32_t Qxpub_Orientation_Register(tQxVosMsgQueueHandle queue);
bool Qxpub_Orientation_IsRegistered(int32_t handle, uint32_t ignored);
eQxStatus Qxpub_Orientation_Start(int32_t handle);
eQxStatus Qxpub_Orientation_Stop(int32_t handle);
eQxStatus Qxpub_Orientation_Unregister(int32_t handle);
uint32_t Qxpub_Orientation_GetFrequency();
eQxStatus Qxpub_Orientation_ReadBatch(int32_t handle, uint32_t count, uint32_t* out_count,
                                      tQxpubOrientationSample* samples);
eQxStatus Qxpub_Orientation_IsAvailable(uint8_t* available);

bool Qxpub_Altimeter_IsSupported();
int32_t Qxpub_Altimeter_Start(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_Altimeter_Stop(int32_t ignored);
eQxStatus Qxpub_Altimeter_Reserved(int32_t ignored);
// Asks for a new measurement; the simulated altimeter has nothing to ask (0).
eQxStatus Qxpub_Altimeter_RequestReading(int32_t handle);
eQxStatus Qxpub_Altimeter_GetReading(int32_t handle, tQxpubAltimeterReading* out);
eQxStatus Qxpub_Altimeter_IsAvailable(uint8_t* available);

int32_t Qxpub_BodyPresence_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_BodyPresence_Unregister(int32_t ignored);
eQxStatus Qxpub_BodyPresence_Start(int32_t ignored);
eQxStatus Qxpub_BodyPresence_Stop();
eQxStatus Qxpub_BodyPresence_GetState(int32_t ignored, uint8_t* state);

// The raw heart-rate sensor is not offered in the simulation.
uint32_t Qxpub_HrPpg_GetBatchCapacity();
int32_t Qxpub_HrPpg_Register(tQxVosMsgQueueHandle queue);
eQxStatus Qxpub_HrPpg_Unregister(int32_t handle);
eQxStatus Qxpub_HrPpg_Start(int32_t handle);
eQxStatus Qxpub_HrPpg_Stop();
eQxStatus Qxpub_HrPpg_ReadBatch(int32_t handle, void* buffer, uint32_t count);

eQxStatus Qxpub_HeartRate_GetZoneThresholds(tQxpubHrZoneThresholds* out);
eQxStatus Qxpub_HeartRate_GetCustomZoneBounds(tQxpubHrCustomZoneBounds* out);
// 0 below the first threshold, 1 below the second, 2 below the third or with
// custom zones, else 3.
uint8_t Qxpub_HeartRate_GetZone(uint8_t heart_rate);
uint8_t Qxpub_HeartRate_GetMax();
uint8_t Qxpub_HeartRate_GetCustomZone(uint8_t heart_rate);
