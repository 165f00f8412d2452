#pragma once
// The sensor port: the device side of the JavaScript sensor modules. It
// registers the application with the platform's sensor services, starts and
// stops them, reads and converts their samples and hands them to the sensor
// base (Qx_JsAPI_Sensor_Dispatch). Motion sensors, the barometer (altimeter
// and a polling timer), body presence, heart rate (shared with the exercise
// port by reference counts), heart-rate PPG and the electrode (ECG). Its state
// is the port context's sensor record; everything runs on the application's
// thread.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_public_api/qxpub_sensors.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

// ---- samples handed to the sensor modules ----

struct tQxPlumoportMotionSample {
    float x;
    float y;
    float z;
    uint32_t timestamp;
};

struct tQxPlumoportOrientationSample {
    float scalar;
    float i;
    float j;
    float k;
    uint32_t timestamp;
};

struct tQxPlumoportBarometerSample {
    float pressure;
    uint32_t timestamp;
};

struct tQxPlumoportBodyPresenceSample {
    uint8_t present;
    uint32_t timestamp;  // ms
};

struct tQxPlumoportHeartRateSample {
    float heart_rate;  // bpm
    float confidence;
    uint32_t timestamp;  // ms
};

// Flags: bit 0 invalid, bit 1 discontinuity.
struct tQxPlumoportPpgChannel {
    float tx;
    float rx;
    float ambient;
    uint8_t flags;
};

struct tQxPlumoportPpgSample {
    uint32_t timestamp;  // ms
    tQxPlumoportPpgChannel green;
    tQxPlumoportPpgChannel red;
    tQxPlumoportPpgChannel ir;
};

struct tQxPlumoportEcgSample {
    float milli_volts;
    uint32_t sample_index;
    uint8_t leads_off;  // 0 or 1
    uint32_t timestamp;
};

// ---- the platform's PPG and ECG data ----

constexpr uint32_t kQxPlumoportPpgRecordSamples = 25;
// Spacing of the samples of one PPG record.
constexpr uint32_t kQxPlumoportPpgSamplePeriodMs = 40;

struct tQxPlumoportPpgHeader {
    uint16_t channel_count;
    uint16_t sample_count;
    uint32_t reserved0;
    uint32_t timestamp;  // ms, of the first sample
    uint32_t reserved1;
};

enum eQxPlumoportPpgChannelType : uint32_t {
    kqx_plumoport_ppg_green = 0,
    kqx_plumoport_ppg_red = 1,
    kqx_plumoport_ppg_infrared = 2,
};

struct tQxPlumoportPpgRecord {
    float tx[kQxPlumoportPpgRecordSamples];
    float rx[kQxPlumoportPpgRecordSamples];
    float ambient[kQxPlumoportPpgRecordSamples];
    uint32_t type;  // eQxPlumoportPpgChannelType
    uint8_t flags;
};

struct tQxPlumoportEcgPlatformSample {
    uint32_t timestamp;
    uint32_t sample_index;
    float milli_volts;
    uint32_t leads_off;
};

// ---- the port's state in the port context ----

constexpr uint32_t kQxPlumoportMotionMaxSamples = QXPUB_SENSOR_MAX_SAMPLES;

enum eQxPlumoportMotion : uint32_t {
    kqx_plumoport_motion_accelerometer = 0,
    kqx_plumoport_motion_gyroscope = 1,
    kqx_plumoport_motion_orientation = 2,
};
constexpr uint32_t kQxPlumoportMotionCount = 3;

struct tQxPlumoportMotion {
    int32_t handle;  // sensor hub registration
    union {
        tQxpubMotionSample motion[kQxPlumoportMotionMaxSamples];
        tQxpubOrientationSample orientation[kQxPlumoportMotionMaxSamples];
    } buffer;
    uint16_t rate;      // samples per second taken, 1..100
    int32_t countdown;  // decimation counter
};

struct tQxPlumoportAltimeterReading {
    uint32_t timestamp;
    uint32_t pressure;
};

struct tQxPlumoportSensorCtx {
    int32_t body_presence_handle;  // 0 or less: none
    int32_t hrm_handle;
    int8_t hrm_ref_counter_exercise;
    int8_t hrm_ref_counter;
    int32_t hr_ppg_handle;  // 0 or less: none
    void* hr_ppg_data;
    uint16_t hr_ppg_channel_count;
    tQxPlumoportMotion motion[kQxPlumoportMotionCount];
    int32_t altim_handle;
    tQxPlumoportAltimeterReading altim_reading;
    tQxVosTimerHandle altim_timer_handle;
    int32_t ecg_handle;
    uint8_t ecg_reading;
    uint32_t ecg_saved_airplane_mode;
    uint8_t ecg_radios_disabled;
};

// ---- the platform calls the port makes ----

// The public application interface by default; a test replaces entries to play
// the platform's other answers (null restores the default table).
struct tQxPlumoportSensorPlatform {
    // Motion sensors by eQxPlumoportMotion; samples are tQxpubMotionSample or,
    // for orientation, tQxpubOrientationSample.
    int32_t (*motion_register)(uint32_t sensor, tQxVosMsgQueueHandle queue);
    eQxStatus (*motion_start)(uint32_t sensor, int32_t handle);
    eQxStatus (*motion_stop)(uint32_t sensor, int32_t handle);
    eQxStatus (*motion_unregister)(uint32_t sensor, int32_t handle);
    eQxStatus (*motion_read)(uint32_t sensor, int32_t handle, uint32_t max, uint32_t* count, void* samples);
    // Presence by the type of Qx_Plumoport_Sensor_IsAvailable (0, 1, 3, 4).
    bool (*is_present)(uint32_t type);
    int32_t (*altimeter_register)(tQxVosMsgQueueHandle queue);
    eQxStatus (*altimeter_unregister)(int32_t handle);
    eQxStatus (*altimeter_request_reading)(int32_t handle);
    eQxStatus (*altimeter_get_reading)(int32_t handle, tQxPlumoportAltimeterReading* out);
    int32_t (*body_presence_register)(tQxVosMsgQueueHandle queue);
    eQxStatus (*body_presence_start)(int32_t handle);
    eQxStatus (*body_presence_stop)();
    eQxStatus (*body_presence_unregister)(int32_t handle);
    eQxStatus (*body_presence_get_state)(int32_t handle, uint8_t* state);
    eQxStatus (*heart_rate_register)(tQxVosMsgQueueHandle queue, int32_t* handle);
    eQxStatus (*heart_rate_start)(int32_t handle);
    eQxStatus (*heart_rate_stop)(int32_t handle);
    eQxStatus (*heart_rate_unregister)(int32_t handle);
    uint8_t (*heart_rate_get_zone)(uint8_t bpm);
    uint32_t (*ppg_channel_count)();
    int32_t (*ppg_register)(tQxVosMsgQueueHandle queue);
    eQxStatus (*ppg_start)(int32_t handle);
    eQxStatus (*ppg_stop)();
    eQxStatus (*ppg_unregister)(int32_t handle);
    // Fills a tQxPlumoportPpgHeader and channel_count records.
    eQxStatus (*ppg_read)(int32_t handle, uint32_t channel_count, void* buffer);
    int32_t (*ecg_register)(tQxVosMsgQueueHandle queue, uint32_t mode);
    eQxStatus (*ecg_set_config)(int32_t handle, uint32_t first, uint32_t second);
    eQxStatus (*ecg_start)(int32_t handle, uint32_t mode);
    eQxStatus (*ecg_stop)();
    eQxStatus (*ecg_unregister)(int32_t handle);
    eQxStatus (*ecg_read)(int32_t handle, uint32_t first, uint32_t max, uint32_t* count,
                          tQxPlumoportEcgPlatformSample* out);
    eQxStatus (*button_set_ecg_sensitivity)();
    eQxStatus (*button_update_sensitivity)();
};
const tQxPlumoportSensorPlatform* Qx_Plumoport_Sensor_DefaultPlatform();
void Qx_Plumoport_Sensor_SetPlatform(const tQxPlumoportSensorPlatform* platform);

// ---- the port ----

// Type 0 accelerometer, 1 altimeter, 3 gyroscope, 4 orientation; others false.
bool Qx_Plumoport_Sensor_IsAvailable(uint32_t type);

// Motion sensors. Start fails only when the platform says the sensor is not
// available (18); Read gives the samples passed on at the started rate.
bool Qx_Plumoport_Accelerometer_Start(int32_t frequency);
void Qx_Plumoport_Accelerometer_Stop();
uint32_t Qx_Plumoport_Accelerometer_MaxSamples();
uint32_t Qx_Plumoport_Accelerometer_Read(tQxPlumoportMotionSample* samples);
bool Qx_Plumoport_Gyroscope_Start(int32_t frequency);
void Qx_Plumoport_Gyroscope_Stop();
uint32_t Qx_Plumoport_Gyroscope_MaxSamples();
uint32_t Qx_Plumoport_Gyroscope_Read(tQxPlumoportMotionSample* samples);
bool Qx_Plumoport_Orientation_Start(int32_t frequency);
void Qx_Plumoport_Orientation_Stop();
uint32_t Qx_Plumoport_Orientation_MaxSamples();
uint32_t Qx_Plumoport_Orientation_Read(tQxPlumoportOrientationSample* samples);

// Barometer: the altimeter and a polling timer on the application's queue.
void Qx_Plumoport_Barometer_Start(int32_t frequency);
void Qx_Plumoport_Barometer_Stop();
// The timer's expiry (kqx_msg_timer, kqx_msg_altim_service): asks for a reading.
void Qx_Plumoport_Barometer_OnTimer();
// The last reading; zeros when it cannot be fetched.
void Qx_Plumoport_Barometer_Read(tQxPlumoportBarometerSample* sample);
// The period code a frequency polls at: 1 one second, 2 500 ms, else 100 ms.
uint32_t Qx_Plumoport_Barometer_PeriodCode(int32_t frequency);

void Qx_Plumoport_BodyPresence_Start();
void Qx_Plumoport_BodyPresence_Stop();
bool Qx_Plumoport_BodyPresence_GetState(tQxPlumoportBodyPresenceSample* sample);

// Heart rate: one registration while either of its users counts.
void Qx_Plumoport_HeartRate_Start();
void Qx_Plumoport_HeartRate_StartForJs();
void Qx_Plumoport_HeartRate_StartForExercise();
void Qx_Plumoport_HeartRate_StopForJs();
void Qx_Plumoport_HeartRate_StopForExercise();
void Qx_Plumoport_HeartRate_StopIfUnused();
// kqx_msg_hrm: subtype 128 {bpm, confidence}, 129 no sample.
void Qx_Plumoport_HeartRate_OnMessage(uint16_t subtype, const void* payload);
// 0 without "access_user_profile"; else the user's zone of the rate plus one,
// 5 above the top zone.
uint8_t Qx_Plumoport_HeartRate_GetZone(uint8_t heart_rate);

void Qx_Plumoport_HrPpg_Start();
void Qx_Plumoport_HrPpg_Stop();
// kqx_msg_hr_ppg: subtype 128 reads the records and dispatches each sample.
void Qx_Plumoport_HrPpg_Read(uint16_t subtype);

enum eQxPlumoportEcgStart : uint32_t {
    kqx_plumoport_ecg_started = 0,
    kqx_plumoport_ecg_failed = 1,
    kqx_plumoport_ecg_exclusive = 2,  // another client holds the sensor
};
uint32_t Qx_Plumoport_Ecg_Start();
void Qx_Plumoport_Ecg_Stop();
// kqx_msg_ecg: subtype 0 reads and dispatches every waiting sample.
void Qx_Plumoport_Ecg_Read(uint16_t subtype);

// Ends every registration still held when the port context goes: sensor
// objects that were released while running leave theirs behind.
void Qx_Plumoport_Sensor_Deinit();

// The exercise port's heart-rate entry: every sample while an exercise uses
// the sensor, valid or not.
void Qx_Plumoport_Exercise_OnHeartRate(const tQxPlumoportHeartRateSample* sample);
