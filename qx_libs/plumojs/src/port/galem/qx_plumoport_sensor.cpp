/*
 * Registers the application's queue with the platform's motion, altimeter, body-presence,
 * heart-rate, PPG and ECG services and turns what they deliver into samples for the JavaScript
 * sensor modules. Sensor calls go through the replaceable table s_platform, while handles,
 * counters and buffers live in the sensor part of the current port context. Motion, barometer and
 * body-presence data is fetched when a caller asks; heart rate, PPG and ECG are pushed to
 * Qx_JsAPI_Sensor_Dispatch, and heart rate to the exercise code too. A dispatch can stop the
 * sensor being read, so the PPG and ECG loops check their state again after it. Deinit stops
 * everything and still needs the context.
 */
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.h"

#include <cstring>

#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "qx_libs/plumojs/src/api/qx_js_api_sensor.h"
#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_small.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_button.h"
#include "qx_private/qx_settings/qx_settings_mgr.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Handed to the assert in place of __FILE__, so the reported path does not depend on the directory
// of the build.
static constexpr char kQxSource[] = "qx_libs/plumojs/src/port/galem/qx_plumoport_sensor.cpp";
// The condition often holds a real call, such as creating or deleting the barometer's timer, so it
// has to be evaluated in every kind of build.
#define SENSOR_ASSERT(cond) Qx_Plumoport_Assert((cond), #cond, kQxSource, __LINE__)

// The hub delivers this many samples a second whatever rate is asked for.
static constexpr int32_t kHubRate = 100;
// The raw, still negative return of ecg_register that Qx_Plumoport_Ecg_Start reports as
// kqx_plumoport_ecg_exclusive instead of a plain failure.
static constexpr int32_t kEcgExclusive = -6;
static constexpr uint32_t kEcgMode = 2;
// Counts consecutive retries: 16 are allowed, and the 17th such answer in a row ends the read.
static constexpr uint32_t kEcgReadRetries = 16;
static constexpr int32_t kPermissionUserProfile = 1;
// These subtypes belong to separate messages, so 128 can stand for a heart-rate sample in one
// handler and for PPG data in the other.
static constexpr uint16_t kHrmSample = 128;
static constexpr uint16_t kHrmNoSample = 129;
static constexpr uint16_t kPpgData = 128;

// ---- the platform ----

static int32_t prv_motion_register(uint32_t sensor, tQxVosMsgQueueHandle queue) {
    // The sensor number is also the index into the context's motion array. In this and the next
    // four helpers any number other than accelerometer or gyroscope goes to orientation, so a new
    // motion sensor needs a case in each of them.
    switch (sensor) {
        case kqx_plumoport_motion_accelerometer: return Qxpub_Accelerometer_Register(queue);
        case kqx_plumoport_motion_gyroscope: return Qxpub_Gyroscope_Register(queue);
        default: return Qxpub_Orientation_Register(queue);
    }
}
static eQxStatus prv_motion_start(uint32_t sensor, int32_t handle) {
    switch (sensor) {
        case kqx_plumoport_motion_accelerometer: return Qxpub_Accelerometer_Start(handle);
        case kqx_plumoport_motion_gyroscope: return Qxpub_Gyroscope_Start(handle);
        default: return Qxpub_Orientation_Start(handle);
    }
}
static eQxStatus prv_motion_stop(uint32_t sensor, int32_t handle) {
    switch (sensor) {
        case kqx_plumoport_motion_accelerometer: return Qxpub_Accelerometer_Stop(handle);
        case kqx_plumoport_motion_gyroscope: return Qxpub_Gyroscope_Stop(handle);
        default: return Qxpub_Orientation_Stop(handle);
    }
}
static eQxStatus prv_motion_unregister(uint32_t sensor, int32_t handle) {
    switch (sensor) {
        case kqx_plumoport_motion_accelerometer: return Qxpub_Accelerometer_Unregister(handle);
        case kqx_plumoport_motion_gyroscope: return Qxpub_Gyroscope_Unregister(handle);
        default: return Qxpub_Orientation_Unregister(handle);
    }
}
// max counts samples, not bytes. The buffer comes untyped and is cast to the sensor's own sample
// type, so the caller must read it back through the matching member.
static eQxStatus prv_motion_read(uint32_t sensor, int32_t handle, uint32_t max, uint32_t* count, void* samples) {
    switch (sensor) {
        case kqx_plumoport_motion_accelerometer:
            return Qxpub_Accelerometer_ReadBatch(handle, max, count, static_cast<tQxpubMotionSample*>(samples));
        case kqx_plumoport_motion_gyroscope:
            return Qxpub_Gyroscope_ReadBatch(handle, max, count, static_cast<tQxpubMotionSample*>(samples));
        default: return Qxpub_Orientation_ReadBatch(handle, max, count, static_cast<tQxpubOrientationSample*>(samples));
    }
}
// A sensor counts as present when the query itself succeeds and its flag is set; a failed query
// means absent. Two locals are needed because the accelerometer's query writes a bool and the
// others a uint8_t.
static bool prv_is_present(uint32_t type) {
    uint8_t present = 0;
    bool flag = false;
    switch (type) {
        case 0: return Qxpub_Accelerometer_IsAvailable(&flag) == kqx_ok && flag;
        case 1: return Qxpub_Altimeter_IsAvailable(&present) == kqx_ok && present != 0;
        case 3: return Qxpub_Gyroscope_IsAvailable(&present) == kqx_ok && present != 0;
        case 4: return Qxpub_Orientation_IsAvailable(&present) == kqx_ok && present != 0;
        default: return false;
    }
}
// Leaves *out untouched when the platform reports an error, so the caller must look at the status
// before it uses the reading.
static eQxStatus prv_altimeter_get_reading(int32_t handle, tQxPlumoportAltimeterReading* out) {
    tQxpubAltimeterReading reading = {};
    eQxStatus rc = Qxpub_Altimeter_GetReading(handle, &reading);
    if (rc == kqx_ok) {
        out->timestamp = reading.time;
        out->pressure = reading.pressure;
    }
    return rc;
}
static eQxStatus prv_ppg_read(int32_t handle, uint32_t channel_count, void* buffer) {
    return Qxpub_HrPpg_ReadBatch(handle, buffer, channel_count);
}
// Reads into a single local sample, so max must not exceed 1, which is what Qx_Plumoport_Ecg_Read
// passes. *out is written only if the read succeeded and count says a sample arrived; with success
// and a count of 0 it keeps its old content.
static eQxStatus prv_ecg_read(int32_t handle, uint32_t first, uint32_t max, uint32_t* count,
                              tQxPlumoportEcgPlatformSample* out) {
    tQxpubEcgSample sample = {};
    eQxStatus rc = Qxpub_Ecg_Read(handle, first, max, count, &sample);
    if (rc == kqx_ok && count != nullptr && *count > 0) {
        *out = {sample.timestamp, sample.sample_index, sample.millivolts, sample.leads_off};
    }
    return rc;
}

// The entries are positional and must follow the member order of tQxPlumoportSensorPlatform. Two
// neighbours with the same signature, such as a start and a stop taking a handle, would still
// compile if swapped.
static const tQxPlumoportSensorPlatform kDefaultPlatform = {
    prv_motion_register,
    prv_motion_start,
    prv_motion_stop,
    prv_motion_unregister,
    prv_motion_read,
    prv_is_present,
    Qxpub_Altimeter_Start,
    Qxpub_Altimeter_Stop,
    Qxpub_Altimeter_RequestReading,
    prv_altimeter_get_reading,
    Qxpub_BodyPresence_Register,
    Qxpub_BodyPresence_Start,
    Qxpub_BodyPresence_Stop,
    Qxpub_BodyPresence_Unregister,
    Qxpub_BodyPresence_GetState,
    Qxpub_HeartRate_Register,
    Qxpub_HeartRate_Start,
    Qxpub_HeartRate_Stop,
    Qxpub_HeartRate_Unregister,
    Qxpub_HeartRate_GetZone,
    Qxpub_HrPpg_GetBatchCapacity,
    Qxpub_HrPpg_Register,
    Qxpub_HrPpg_Start,
    Qxpub_HrPpg_Stop,
    Qxpub_HrPpg_Unregister,
    prv_ppg_read,
    Qxpub_Ecg_Register,
    Qxpub_Ecg_SetConfig,
    Qxpub_Ecg_Start,
    Qxpub_Ecg_Stop,
    Qxpub_Ecg_Unregister,
    prv_ecg_read,
    Qxpub_Button_SetEcgSensitivity,
    Qxpub_Button_UpdateSensitivity,
};

// One pointer for the whole program, whereas the handles belong to a context. Changing the table
// while a sensor runs would pass a handle from one platform to the functions of another.
static const tQxPlumoportSensorPlatform* s_platform = &kDefaultPlatform;

// Gives a replacement table something to copy, so that it can override single entries and keep the
// rest.
const tQxPlumoportSensorPlatform* Qx_Plumoport_Sensor_DefaultPlatform() { return &kDefaultPlatform; }

// Keeps the pointer and not a copy, so the table must live as long as it is installed. Null brings
// back the default.
void Qx_Plumoport_Sensor_SetPlatform(const tQxPlumoportSensorPlatform* platform) {
    s_platform = platform != nullptr ? platform : &kDefaultPlatform;
}

// Looks the context up on each call, so every function here works on the context that is current
// at that moment. There must be one.
static tQxPlumoportSensorCtx* prv_ctx() {
    tQxPlumoportCtx* ctx = Qx_Plumoport_GetContext();
    SENSOR_ASSERT(ctx != nullptr);
    return &ctx->sensor;
}

// Registration calls return a handle of at least 1 or a negated status. Negating the result again
// gives the plain status for logs and comparisons: -6 becomes 6.
static int32_t prv_neg(int32_t value) { return -value; }

bool Qx_Plumoport_Sensor_IsAvailable(uint32_t type) {
    // Filters the type before the table is asked, so a replacement's is_present sees just 0, 1, 3
    // and 4. A type added here also needs a case in prv_is_present.
    switch (type) {
        case 0:
        case 1:
        case 3:
        case 4: return s_platform->is_present(type);
        default: return false;
    }
}

// ---- motion sensors ----

static bool prv_motion_start_at(uint32_t sensor, int32_t frequency) {
    // Registers if there is no handle yet, then starts. The result is false only when the platform
    // answers kqx_not_available; other failures are logged and still give true, so true does not
    // prove that samples will come. Calling it on a running sensor reuses the handle and changes
    // the rate.
    tQxPlumoportMotion* m = &prv_ctx()->motion[sensor];
    int32_t rate = frequency < kHubRate ? frequency : kHubRate;
    if (rate < 1) {
        rate = 1;  // the modules never ask for less; a stray 0 must not divide
    }
    // The first samples after a start are dropped: one step plus 13. At 25 Hz the step is 100 / 25
    // = 4 and the countdown 17, so the 18th sample is the first one kept. At 100 Hz the countdown
    // is 14 and the 15th is kept.
    m->countdown = kHubRate / rate + 13;
    int32_t handle = m->handle;
    if (handle < 1) {
        handle = s_platform->motion_register(sensor, Qx_Plumoport_GetAppQueue());
        if (handle < 1) {
            Qx_Js_LogMessage(3, "failed to register sensor: %d\n", prv_neg(handle));
            // The handle in the context stays below 1 here, so reads return nothing and the next
            // start registers again.
            return prv_neg(handle) != static_cast<int32_t>(kqx_not_available);
        }
    }
    eQxStatus rc = s_platform->motion_start(sensor, handle);
    if (rc != kqx_ok) {
        Qx_Js_LogMessage(3, "failed to start sensor: %d\n", static_cast<int>(rc));
        // A registration that could not be started is given back at once, so a stored handle
        // stands for a started sensor.
        s_platform->motion_unregister(sensor, handle);
        m->handle = 0;
        return rc != kqx_not_available;
    }
    m->handle = handle;
    // Stored only after a successful start. prv_motion_read_at divides by this rate and treats 0
    // as not running.
    m->rate = static_cast<uint16_t>(rate);
    return true;
}

static void prv_motion_stop_at(uint32_t sensor) {
    tQxPlumoportMotion* m = &prv_ctx()->motion[sensor];
    if (m->handle == 0) {
        return;
    }
    // Errors from stop and unregister are logged but do not end the function. The handle is
    // cleared in any case, so the next start makes a new registration instead of reusing a
    // doubtful one.
    eQxStatus rc = s_platform->motion_stop(sensor, m->handle);
    if (rc != kqx_ok) {
        Qx_Js_LogMessage(3, "failed to stop sensor: %d\n", static_cast<int>(rc));
    }
    rc = s_platform->motion_unregister(sensor, m->handle);
    if (rc != kqx_ok) {
        Qx_Js_LogMessage(3, "failed to unregister sensor: %d\n", static_cast<int>(rc));
    }
    m->handle = 0;
    m->rate = 0;
    m->countdown = 0;
}

// Reads the queued samples and keeps one in every 100 / rate; the counter
// carries over between reads. Calls take(buffer index, out index) per kept one.
template <typename Take>
static uint32_t prv_motion_read_at(uint32_t sensor, Take take) {
    // take runs while m->buffer still holds this batch and must copy what it needs, because the
    // next read overwrites the buffer. The return value is the number of samples kept, which can
    // be 0 even when the platform delivered some.
    tQxPlumoportMotion* m = &prv_ctx()->motion[sensor];
    if (m->handle < 1 || m->rate == 0) {
        return 0;
    }
    uint32_t count = 0;
    eQxStatus rc = s_platform->motion_read(sensor, m->handle, kQxPlumoportMotionMaxSamples, &count, &m->buffer);
    if (rc != kqx_ok) {
        Qx_Js_LogMessage(3, "failed to get sensor samples: %d\n", static_cast<int>(rc));
        return 0;
    }
    // The loop indexes a buffer of fixed size, so a larger count from the platform is cut to what
    // fits.
    if (count > kQxPlumoportMotionMaxSamples) {
        count = kQxPlumoportMotionMaxSamples;
    }
    // Integer division makes some rates faster than asked: 30 Hz gives a step of 3, about 33
    // samples a second, and 60 Hz gives a step of 1, which keeps all 100.
    int32_t step = kHubRate / m->rate;
    uint32_t out = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (m->countdown <= 0) {
            take(i, out++);
            // The kept sample itself counts as one of the step, hence the minus one. With a step
            // of 4 the countdown becomes 3, three samples are skipped and the fourth is taken.
            // With a step of 1 it stays at 0 and every sample is taken.
            m->countdown += step - 1;
        } else {
            --m->countdown;
        }
    }
    return out;
}

// Platform values carry 20 fraction bits.
static constexpr float kFixedScale = 9.5367431640625e-07f;

static uint32_t prv_read_motion(uint32_t sensor, tQxPlumoportMotionSample* samples) {
    tQxPlumoportMotion* m = &prv_ctx()->motion[sensor];
    return prv_motion_read_at(sensor, [&](uint32_t i, uint32_t o) {
        const tQxpubMotionSample& in = m->buffer.motion[i];
        // The scale is 2 to the power of -20, so a raw 1048576 becomes 1.0 and a raw 524288
        // becomes 0.5.
        samples[o] = {static_cast<float>(in.x) * kFixedScale, static_cast<float>(in.y) * kFixedScale,
                      static_cast<float>(in.z) * kFixedScale, in.time};
    });
}

bool Qx_Plumoport_Accelerometer_Start(int32_t frequency) {
    return prv_motion_start_at(kqx_plumoport_motion_accelerometer, frequency);
}
void Qx_Plumoport_Accelerometer_Stop() { prv_motion_stop_at(kqx_plumoport_motion_accelerometer); }
uint32_t Qx_Plumoport_Accelerometer_MaxSamples() { return kQxPlumoportMotionMaxSamples; }
// The caller's array must have room for Qx_Plumoport_Accelerometer_MaxSamples() entries, because
// at 100 Hz a full batch can pass without a sample being dropped. The same holds for the gyroscope
// and orientation reads.
uint32_t Qx_Plumoport_Accelerometer_Read(tQxPlumoportMotionSample* samples) {
    return prv_read_motion(kqx_plumoport_motion_accelerometer, samples);
}

bool Qx_Plumoport_Gyroscope_Start(int32_t frequency) {
    return prv_motion_start_at(kqx_plumoport_motion_gyroscope, frequency);
}
void Qx_Plumoport_Gyroscope_Stop() { prv_motion_stop_at(kqx_plumoport_motion_gyroscope); }
uint32_t Qx_Plumoport_Gyroscope_MaxSamples() { return kQxPlumoportMotionMaxSamples; }
uint32_t Qx_Plumoport_Gyroscope_Read(tQxPlumoportMotionSample* samples) {
    return prv_read_motion(kqx_plumoport_motion_gyroscope, samples);
}

bool Qx_Plumoport_Orientation_Start(int32_t frequency) {
    return prv_motion_start_at(kqx_plumoport_motion_orientation, frequency);
}
void Qx_Plumoport_Orientation_Stop() { prv_motion_stop_at(kqx_plumoport_motion_orientation); }
uint32_t Qx_Plumoport_Orientation_MaxSamples() { return kQxPlumoportMotionMaxSamples; }
uint32_t Qx_Plumoport_Orientation_Read(tQxPlumoportOrientationSample* samples) {
    tQxPlumoportMotion* m = &prv_ctx()->motion[kqx_plumoport_motion_orientation];
    return prv_motion_read_at(kqx_plumoport_motion_orientation, [&](uint32_t i, uint32_t o) {
        // The platform's order is i, j, k, scalar; the modules' scalar first.
        const tQxpubOrientationSample& in = m->buffer.orientation[i];
        // Index 3 is the platform's scalar and moves to the front: raw components {0, 0, 0,
        // 1048576} come out as {1.0, 0, 0, 0}.
        samples[o] = {static_cast<float>(in.components[3]) * kFixedScale,
                      static_cast<float>(in.components[0]) * kFixedScale,
                      static_cast<float>(in.components[1]) * kFixedScale,
                      static_cast<float>(in.components[2]) * kFixedScale, in.time};
    });
}

// ---- barometer ----

uint32_t Qx_Plumoport_Barometer_PeriodCode(int32_t frequency) {
    // Only 1 and 2 have periods of their own. Everything else, including 0, negative values and
    // rates such as 5, runs at 100 ms, which is ten ticks a second.
    switch (frequency) {
        case 1: return kqx_Sec;
        case 2: return kqx_500ms;
        default: return kqx_100ms;
    }
}

static uint32_t prv_sanitize_barometer_sampling_rate(int32_t frequency) {
    return Qx_Plumoport_Barometer_PeriodCode(frequency);
}

void Qx_Plumoport_Barometer_Start(int32_t sampling_rate_hz) {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // The altimeter is polled: a timer on the application's queue sets the pace and each tick asks
    // for a reading. If registration fails, the function returns before any timer exists. A second
    // start reuses handle and timer and just sets the new period.
    if (ctx->altim_handle < 1) {
        int32_t handle = s_platform->altimeter_register(Qx_Plumoport_GetAppQueue());
        if (handle < 1) {
            return;
        }
        ctx->altim_handle = handle;
    }
    tQxVosMsgQueueHandle queue_handle = Qx_Plumoport_GetAppQueue();
    if (ctx->altim_timer_handle < 1) {
        SENSOR_ASSERT(Qx_Vos_TimerCreate(&ctx->altim_timer_handle, queue_handle, kqx_msg_altim_service) == kqx_ok);
    }
    SENSOR_ASSERT(Qx_Vos_TimerEnableRelClock(ctx->altim_timer_handle,
                                             prv_sanitize_barometer_sampling_rate(sampling_rate_hz)) == kqx_ok);
}

void Qx_Plumoport_Barometer_Stop() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // The timer goes first, disabled and then deleted, so no new tick is produced for an altimeter
    // that is already unregistered.
    if (ctx->altim_timer_handle >= 1) {
        SENSOR_ASSERT(Qx_Vos_TimerDisable(ctx->altim_timer_handle) == kqx_ok);
        SENSOR_ASSERT(Qx_Vos_TimerDelete(ctx->altim_timer_handle) == kqx_ok);
    }
    if (ctx->altim_handle >= 1) {
        s_platform->altimeter_unregister(ctx->altim_handle);
    }
    ctx->altim_handle = 0;
    ctx->altim_timer_handle = 0;
}

void Qx_Plumoport_Barometer_OnTimer() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // A tick may still wait in the queue when the barometer is stopped; without a handle it is
    // ignored. This only issues the request, and the value is fetched by
    // Qx_Plumoport_Barometer_Read.
    if (ctx->altim_handle >= 1) {
        s_platform->altimeter_request_reading(ctx->altim_handle);
    }
}

void Qx_Plumoport_Barometer_Read(tQxPlumoportBarometerSample* sample) {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // A failed read gives pressure 0 and timestamp 0, not the previous reading that is still held
    // in altim_reading.
    if (s_platform->altimeter_get_reading(ctx->altim_handle, &ctx->altim_reading) == kqx_ok) {
        *sample = {static_cast<float>(ctx->altim_reading.pressure), ctx->altim_reading.timestamp};
    } else {
        *sample = {0.0f, 0};
    }
}

// ---- body presence ----

void Qx_Plumoport_BodyPresence_Start() {
    // Reuses an existing registration and starts it again. A failed start gives the registration
    // back, so a handle above 0 means the sensor was started, which is what GetState relies on.
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->body_presence_handle <= 0) {
        int32_t handle = s_platform->body_presence_register(Qx_Plumoport_GetAppQueue());
        if (handle <= 0) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register body presence sensor: %d", prv_neg(handle));
            ctx->body_presence_handle = 0;
            return;
        }
        ctx->body_presence_handle = handle;
    }
    eQxStatus rc = s_platform->body_presence_start(ctx->body_presence_handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to start body presence sensor: %d", static_cast<int>(rc));
        s_platform->body_presence_unregister(ctx->body_presence_handle);
        ctx->body_presence_handle = 0;
    }
}

void Qx_Plumoport_BodyPresence_Stop() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->body_presence_handle <= 0) {
        return;
    }
    // The platform's stop takes no handle, but unregister does, so the handle is cleared only
    // after both calls. Their errors are logged and do not stop the cleanup.
    eQxStatus rc = s_platform->body_presence_stop();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to stop body presence sensor: %d", static_cast<int>(rc));
    }
    rc = s_platform->body_presence_unregister(ctx->body_presence_handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister body presence sensor: %d", static_cast<int>(rc));
    }
    ctx->body_presence_handle = 0;
}

// Returns false, with the sample untouched, for a null sample or when the sensor is not started.
bool Qx_Plumoport_BodyPresence_GetState(tQxPlumoportBodyPresenceSample* sample) {
    if (sample == nullptr) {
        return false;
    }
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->body_presence_handle <= 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Body Presence Sensor is not valid! Make sure BPS is started.");
        return false;
    }
    // The timestamp in the sample is the time of this call, not a time given by the platform.
    uint8_t state = 0;
    s_platform->body_presence_get_state(ctx->body_presence_handle, &state);
    *sample = {state, Qx_Vos_GetTimeMs()};
    return true;
}

// ---- heart rate ----

void Qx_Plumoport_HeartRate_Start() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // Scripts and the exercise code share one registration, so a start while either of them counts
    // as a user does nothing. This function changes no counter itself; the two wrappers below do.
    if (ctx->hrm_ref_counter >= 1 || ctx->hrm_ref_counter_exercise >= 1) {
        return;
    }
    int32_t handle = 0;
    // This registration returns its status and hands the handle out separately, unlike the other
    // sensors, so both are checked.
    eQxStatus rc = s_platform->heart_rate_register(Qx_Plumoport_GetAppQueue(), &handle);
    if (rc != kqx_ok || handle < 1) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register heart-rate sensor: %d", static_cast<int>(rc));
        ctx->hrm_handle = 0;
        return;
    }
    rc = s_platform->heart_rate_start(handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to start heart-rate sensor: %d", static_cast<int>(rc));
        s_platform->heart_rate_unregister(handle);
        ctx->hrm_handle = 0;
        return;
    }
    ctx->hrm_handle = handle;
}

void Qx_Plumoport_HeartRate_StartForJs() {
    // The start must come before the increment, because it returns early once a counter is 1. The
    // count rises even if the start failed, so each StartForJs needs one StopForJs; with no handle
    // the final stop then does nothing.
    Qx_Plumoport_HeartRate_Start();
    ++prv_ctx()->hrm_ref_counter;
}

void Qx_Plumoport_HeartRate_StartForExercise() {
    Qx_Plumoport_HeartRate_Start();
    ++prv_ctx()->hrm_ref_counter_exercise;
}

void Qx_Plumoport_HeartRate_StopForJs() {
    --prv_ctx()->hrm_ref_counter;
    Qx_Plumoport_HeartRate_StopIfUnused();
}

void Qx_Plumoport_HeartRate_StopForExercise() {
    // With one script user and one exercise user, this leaves the counters at 1 and 0 and the
    // sensor keeps running; only the later StopForJs shuts it down.
    --prv_ctx()->hrm_ref_counter_exercise;
    Qx_Plumoport_HeartRate_StopIfUnused();
}

void Qx_Plumoport_HeartRate_StopIfUnused() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // A negative counter means more stops than starts.
    SENSOR_ASSERT(ctx->hrm_ref_counter >= 0 && ctx->hrm_ref_counter_exercise >= 0);
    if (ctx->hrm_ref_counter != 0 || ctx->hrm_ref_counter_exercise != 0 || ctx->hrm_handle == 0) {
        return;
    }
    eQxStatus rc = s_platform->heart_rate_stop(ctx->hrm_handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to stop heart-rate sensor: %d", static_cast<int>(rc));
    }
    rc = s_platform->heart_rate_unregister(ctx->hrm_handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister heart-rate sensor: %d", static_cast<int>(rc));
    }
    ctx->hrm_handle = 0;
}

void Qx_Plumoport_HeartRate_OnMessage(uint16_t subtype, const void* payload) {
    // For kHrmNoSample the sample stays at zero and the payload is not looked at. For kHrmSample
    // the payload must hold at least two bytes, rate and then confidence.
    tQxPlumoportHeartRateSample sample = {};
    bool valid = false;
    if (subtype == kHrmSample) {
        if (payload == nullptr) {
            return;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(payload);
        sample.heart_rate = static_cast<float>(bytes[0]);
        sample.confidence = static_cast<float>(bytes[1]);
        // A confidence of 0 marks the rate as not valid. A payload of 72 and 0 is withheld from
        // scripts, while the exercise code still receives 72 with confidence 0.
        valid = bytes[1] != 0;
    } else if (subtype != kHrmNoSample) {
        return;
    }
    sample.timestamp = Qx_Vos_GetTimeMs();
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->hrm_ref_counter != 0 && valid) {
        Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_heart_rate, &sample);
    }
    // The exercise code is also told when there is no valid rate, so it sees gaps in the signal
    // that scripts do not.
    if (ctx->hrm_ref_counter_exercise != 0) {
        Qx_Plumoport_Exercise_OnHeartRate(&sample);
    }
}

uint8_t Qx_Plumoport_HeartRate_GetZone(uint8_t heart_rate) {
    // 0 stands for no permission and cannot be confused with a zone, since real results start at
    // 1.
    if (!Qx_Plumoport_HasPermission(kPermissionUserProfile)) {
        return 0;
    }
    uint8_t zone = s_platform->heart_rate_get_zone(heart_rate);
    // The platform's 0 to 3 become 1 to 4, and anything higher becomes 5. Comparing before adding
    // also keeps 255 from wrapping round to 0.
    return zone > 3 ? 5 : static_cast<uint8_t>(zone + 1);
}

// ---- heart-rate PPG ----

static uint32_t prv_ppg_buffer_size(uint32_t channels) {
    // The platform's buffer is one header followed directly by one record per channel;
    // Qx_Plumoport_HrPpg_Read walks it with the same layout.
    return static_cast<uint32_t>(sizeof(tQxPlumoportPpgHeader) + channels * sizeof(tQxPlumoportPpgRecord));
}

void Qx_Plumoport_HrPpg_Start() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->hr_ppg_handle > 0) {
        return;
    }
    uint32_t channels = s_platform->ppg_channel_count();
    // The count is stored in 16 bits. Without the limit, 0x10001 channels would be stored as 1.
    if (channels > 0xFFFF) {
        channels = 0xFFFF;
    }
    ctx->hr_ppg_channel_count = static_cast<uint16_t>(channels);
    Qx_Plumoport_Free(ctx->hr_ppg_data);
    // The buffer is allocated before registering, so it is in place when the first data message
    // arrives. It is sized from the stored channel count, the same one the read passes to the
    // platform.
    ctx->hr_ppg_data = Qx_Plumoport_Alloc(prv_ppg_buffer_size(ctx->hr_ppg_channel_count));
    if (ctx->hr_ppg_data == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to allocate memory for HR PPG sensor data");
        return;
    }
    int32_t handle = s_platform->ppg_register(Qx_Plumoport_GetAppQueue());
    if (handle <= 0) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register HR PPG sensor: %d", prv_neg(handle));
        ctx->hr_ppg_handle = 0;
    } else {
        eQxStatus rc = s_platform->ppg_start(handle);
        if (rc == kqx_ok) {
            // The handle is stored only once the sensor runs. All other ways out of the
            // registration fall through to the release of the buffer below.
            ctx->hr_ppg_handle = handle;
            return;
        }
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to start HR PPG sensor: %d", static_cast<int>(rc));
        s_platform->ppg_unregister(handle);
        ctx->hr_ppg_handle = 0;
    }
    Qx_Plumoport_Free(ctx->hr_ppg_data);
    ctx->hr_ppg_data = nullptr;
}

void Qx_Plumoport_HrPpg_Stop() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->hr_ppg_handle <= 0) {
        return;
    }
    eQxStatus rc = s_platform->ppg_stop();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to stop HR PPG sensor: %d", static_cast<int>(rc));
    }
    rc = s_platform->ppg_unregister(ctx->hr_ppg_handle);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister HR PPG sensor: %d", static_cast<int>(rc));
    }
    ctx->hr_ppg_handle = 0;
    // Released after unregistering. A data message still in the queue then finds no handle and no
    // buffer, and Qx_Plumoport_HrPpg_Read returns.
    Qx_Plumoport_Free(ctx->hr_ppg_data);
    ctx->hr_ppg_data = nullptr;
}

// Returns a pointer into the caller's sample, or null for a channel type that is to be skipped.
static tQxPlumoportPpgChannel* prv_ppg_part(tQxPlumoportPpgSample* sample, uint32_t type) {
    switch (type) {
        case kqx_plumoport_ppg_green: return &sample->green;
        case kqx_plumoport_ppg_red: return &sample->red;
        case kqx_plumoport_ppg_infrared: return &sample->ir;
        default: return nullptr;  // the sample has no place for another channel
    }
}

void Qx_Plumoport_HrPpg_Read(uint16_t subtype) {
    if (subtype != kPpgData) {
        return;
    }
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (ctx->hr_ppg_handle <= 0 || ctx->hr_ppg_data == nullptr) {
        return;
    }
    // The platform delivers one record per channel, each with up to 25 samples. The loops below
    // turn that round: one output sample per moment, with green, red and infrared side by side. A
    // channel that has no record keeps its zeros.
    eQxStatus rc = s_platform->ppg_read(ctx->hr_ppg_handle, ctx->hr_ppg_channel_count, ctx->hr_ppg_data);
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to get HR PPG sensor data: %d", static_cast<int>(rc));
        return;
    }
    tQxPlumoportPpgHeader header;
    memcpy(&header, ctx->hr_ppg_data, sizeof(header));
    // A record holds 25 samples, whatever count the header claims.
    uint32_t samples =
        header.sample_count < kQxPlumoportPpgRecordSamples ? header.sample_count : kQxPlumoportPpgRecordSamples;
    // With a header count of 40 the limit gives 25; with 0 there is nothing to dispatch.
    if (samples == 0) {
        return;
    }
    const uint8_t* records = static_cast<const uint8_t*>(ctx->hr_ppg_data) + sizeof(tQxPlumoportPpgHeader);
    tQxPlumoportPpgSample sample = {};
    for (uint32_t i = 0; i < samples; ++i) {
        for (uint32_t c = 0; c < ctx->hr_ppg_channel_count; ++c) {
            tQxPlumoportPpgRecord record;
            // Copying the record out avoids any demand on its alignment within the byte buffer.
            memcpy(&record, records + c * sizeof(tQxPlumoportPpgRecord), sizeof(record));
            tQxPlumoportPpgChannel* part = prv_ppg_part(&sample, record.type);
            if (part == nullptr) {
                continue;
            }
            *part = {record.tx[i], record.rx[i], record.ambient[i], static_cast<uint8_t>(record.flags & 3u)};
        }
        // The header's time belongs to the first sample, and each later one adds one sample
        // period, so sample 3 lies three periods after it.
        sample.timestamp = header.timestamp + kQxPlumoportPpgSamplePeriodMs * i;
        Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_hr_ppg, &sample);
        // The dispatch may have stopped the sensor and freed the records.
        if (ctx->hr_ppg_data == nullptr || ctx->hr_ppg_handle <= 0) {
            return;
        }
        // A script may have stopped the sensor and started it again during the dispatch, which
        // replaces the buffer, so the pointer is derived anew.
        records = static_cast<const uint8_t*>(ctx->hr_ppg_data) + sizeof(tQxPlumoportPpgHeader);
    }
}

// ---- electrode (ECG) ----

static void prv_ecg_restore_radios(tQxPlumoportSensorCtx* ctx, const char* failure) {
    // Does nothing unless Ecg_Start switched airplane mode on. failure is the log's format string
    // and must take exactly one integer.
    if (!ctx->ecg_radios_disabled) {
        return;
    }
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    eQxStatus rc = Qx_SettingsMgr_SetAirplaneMode(port->settings_handle, &ctx->ecg_saved_airplane_mode,
                                                  sizeof(ctx->ecg_saved_airplane_mode));
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, failure, static_cast<int>(rc));
    } else {
        // Cleared only after the saved setting was written back, so a failed write leaves the
        // radios marked as disabled.
        ctx->ecg_radios_disabled = 0;
    }
}

uint32_t Qx_Plumoport_Ecg_Start() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // Measuring needs several steps in order: save airplane mode, switch it on, set the buttons'
    // sensitivity, register, configure, start. A failure undoes the steps already taken in reverse
    // order. A second call while running changes nothing and reports started.
    if (ctx->ecg_handle > 0) {
        return kqx_plumoport_ecg_started;
    }
    tQxPlumoportCtx* port = Qx_Plumoport_GetContext();
    // The user's setting must be read before it is overwritten, or the restore would write back
    // the 1 set here.
    eQxStatus ret = Qx_SettingsMgr_Get(port->settings_handle, kqx_system_setting_airplane_mode,
                                       &ctx->ecg_saved_airplane_mode, sizeof(ctx->ecg_saved_airplane_mode), nullptr);
    SENSOR_ASSERT(ret == kqx_ok);
    const uint32_t on = 1;
    ret = Qx_SettingsMgr_SetAirplaneMode(port->settings_handle, &on, sizeof(on));
    SENSOR_ASSERT(ret == kqx_ok);
    ctx->ecg_radios_disabled = 1;

    uint32_t result = kqx_plumoport_ecg_failed;
    eQxStatus rc = s_platform->button_set_ecg_sensitivity();
    if (rc != kqx_ok) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to update button sensitivity : %d", static_cast<int>(rc));
    } else {
        int32_t handle = s_platform->ecg_register(Qx_Plumoport_GetAppQueue(), kEcgMode);
        if (handle < 1) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to register ECG sensor: %d", prv_neg(handle));
            // Other returns below 1, including 0, are reported as a plain failure.
            result = handle == kEcgExclusive ? kqx_plumoport_ecg_exclusive : kqx_plumoport_ecg_failed;
        } else {
            rc = s_platform->ecg_set_config(handle, 0, 0);
            if (rc != kqx_ok) {
                Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to set ECG sensor config: %d", static_cast<int>(rc));
            } else {
                rc = s_platform->ecg_start(handle, 0);
                if (rc != kqx_ok) {
                    Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to start ECG sensor: %d", static_cast<int>(rc));
                }
            }
            // rc is ok here only if both the configuration and the start succeeded, because the
            // start is skipped after a failed configuration.
            if (rc == kqx_ok) {
                ctx->ecg_handle = handle;
                ctx->ecg_reading = 1;
                return kqx_plumoport_ecg_started;
            }
            s_platform->ecg_unregister(handle);
        }
        // Reached only when the ECG sensitivity had been set. If setting it failed, there is
        // nothing to take back on the buttons and just the radios are restored.
        rc = s_platform->button_update_sensitivity();
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to update button sensitivity : %d", static_cast<int>(rc));
        }
    }
    prv_ecg_restore_radios(ctx, "Failed to restore radios: %d");
    ctx->ecg_handle = 0;
    ctx->ecg_reading = 0;
    return result;
}

void Qx_Plumoport_Ecg_Stop() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    // Buttons and radios are put back only if a measurement was running, so repeated calls, as
    // from Deinit, do no harm to the user's settings.
    if (ctx->ecg_handle > 0) {
        eQxStatus rc = s_platform->ecg_stop();
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to stop ECG sensor: %d", static_cast<int>(rc));
        }
        rc = s_platform->ecg_unregister(ctx->ecg_handle);
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to unregister ECG sensor: %d", static_cast<int>(rc));
        }
        rc = s_platform->button_update_sensitivity();
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to update button sensitivity : %d", static_cast<int>(rc));
        }
        prv_ecg_restore_radios(ctx, "Failed to restore radios : %d");
    }
    // Clearing these two also ends a loop in Qx_Plumoport_Ecg_Read when a script calls stop from
    // within the dispatch.
    ctx->ecg_reading = 0;
    ctx->ecg_handle = 0;
}

void Qx_Plumoport_Ecg_Read(uint16_t subtype) {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    if (subtype != 0) {
        return;
    }
    // A discontinuity or a configuration change is followed by data; a platform
    // that keeps answering so must not hold the application's thread.
    uint32_t retries = 0;
    // Takes one sample per round and runs until the platform has no more, an error occurs or the
    // sensor is stopped. The condition is read from the context each time because the dispatch
    // below can change it.
    while (ctx->ecg_reading && ctx->ecg_handle > 0) {
        uint32_t count = 0;
        tQxPlumoportEcgPlatformSample in = {};
        eQxStatus rc = s_platform->ecg_read(ctx->ecg_handle, 0, 1, &count, &in);
        if (rc == kqx_not_available || rc == kqx_ecg_config_changed) {
            Qx_DebugLog(kQxDebugLogLevel_Debug, rc == kqx_not_available
                                                    ? "an ECG discontinuity occurred, continue to read"
                                                    : "an ECG config has changed, continue to read");
            if (++retries > kEcgReadRetries) {
                return;
            }
            continue;
        }
        // Any other answer breaks the run, so scattered discontinuities in a long batch do not add
        // up to the limit.
        retries = 0;
        if (rc != kqx_ok) {
            Qx_DebugLog(kQxDebugLogLevel_Error, "Failed to read ECG sensor data: %d", static_cast<int>(rc));
            return;
        }
        if (count == 0) {
            return;
        }
        // leads_off is reduced to 0 or 1, whatever non-zero value the platform uses.
        tQxPlumoportEcgSample sample = {in.milli_volts, in.sample_index, static_cast<uint8_t>(in.leads_off != 0),
                                        in.timestamp};
        Qx_JsAPI_Sensor_Dispatch(kqx_js_sensor_electrode, &sample);
    }
}

void Qx_Plumoport_Sensor_Deinit() {
    tQxPlumoportSensorCtx* ctx = prv_ctx();
    for (uint32_t sensor = 0; sensor < kQxPlumoportMotionCount; ++sensor) {
        // A sensor that was not started has handle 0 and is skipped. The loop relies on the motion
        // sensors being numbered from 0 without gaps.
        prv_motion_stop_at(sensor);
    }
    if (ctx->altim_handle >= 1 || ctx->altim_timer_handle >= 1) {
        Qx_Plumoport_Barometer_Stop();
    }
    Qx_Plumoport_BodyPresence_Stop();
    // Outstanding users are dropped by force. With a counter left above 0, StopIfUnused would
    // return and the registration would outlive the context's use.
    ctx->hrm_ref_counter = 0;
    ctx->hrm_ref_counter_exercise = 0;
    Qx_Plumoport_HeartRate_StopIfUnused();
    Qx_Plumoport_HrPpg_Stop();
    // Qx_Plumoport_HrPpg_Stop returns early without a handle and then leaves the buffer alone, so
    // it is released here in any case.
    Qx_Plumoport_Free(ctx->hr_ppg_data);
    ctx->hr_ppg_data = nullptr;
    Qx_Plumoport_Ecg_Stop();
}
