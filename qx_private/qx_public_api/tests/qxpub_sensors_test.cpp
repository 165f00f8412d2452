/*
 * Feeds made-up batches into the simulated sensor hub and checks what the public accelerometer,
 * gyroscope and orientation calls hand back, plus the heart-rate zone lookup. The fixture starts
 * the OS layer and the hub and creates a queue; a test then registers with that queue, injects raw
 * samples and reads them converted through the handle. The zone test needs no queue, since it sets
 * its defaults and configuration directly and compares the answers with them.
 */
#include "qx_private/qx_public_api/qxpub_sensors.h"

#include <gtest/gtest.h>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {
class Sensors : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qx_ServiceSensorHub_Init();
        // The counter is static and outlives each fixture object, so the queues are named snsQ1,
        // snsQ2 and so on, and no two tests share a name.
        queue_ = Qx_Vos_MsgQueueCreate(("snsQ" + std::to_string(++n_)).c_str(), 16, 16);
        ASSERT_GT(queue_, 0);
    }
    void TearDown() override { Qx_Vos_MsgQueueDelete(queue_); }

    // The samples must fit the batch's fixed array, as the loop copies without a bound and the
    // count is narrowed to eight bits.
    void Inject(uint32_t sensor, const std::vector<tQxSensorSample>& samples) {
        tQxSensorBatch batch = {};
        batch.count = static_cast<uint8_t>(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            batch.samples[i] = samples[i];
        }
        Qx_ServiceSensorHub_InjectSample(sensor, &batch);
    }

    static tQxSensorSample Axes(uint32_t time, int16_t x, int16_t y, int16_t z) {
        tQxSensorSample s = {};
        s.time = time;
        s.axes[0] = x;
        s.axes[1] = y;
        s.axes[2] = z;
        return s;
    }

    static inline int n_ = 0;
    tQxVosMsgQueueHandle queue_ = 0;
};
}  // namespace

TEST_F(Sensors, AccelerometerSamplesInMetresPerSecondSquared) {
    const int32_t handle = Qxpub_Accelerometer_Register(queue_);
    ASSERT_GT(handle, 0);
    EXPECT_TRUE(Qxpub_Accelerometer_IsRegistered(handle, 0));
    EXPECT_FALSE(Qxpub_Gyroscope_IsRegistered(handle, 0));
    // A queue that is already registered gets no second handle; callers tell the two apart by
    // sign, with handles above zero.
    EXPECT_LT(Qxpub_Accelerometer_Register(queue_), 0) << "the hub's refusal, negated";
    EXPECT_EQ(Qxpub_Accelerometer_GetFrequency(), 100u);
    ASSERT_EQ(Qxpub_Accelerometer_Start(handle), kqx_ok);
    Inject(kqx_sensor_accelerometer, {Axes(7, 32767, -32767, 1), Axes(8, 0, -1, 2)});
    tQxpubMotionSample samples[QXPUB_SENSOR_MAX_SAMPLES] = {};
    // The odd start value shows that the read itself wrote the count.
    uint32_t count = 99;
    ASSERT_EQ(Qxpub_Accelerometer_ReadBatch(handle, 14, &count, samples), kqx_ok);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(samples[0].time, 7u);
    // One raw step is worth about 1255.29, so 32767 becomes 41132071, while 1 loses its fraction
    // and gives 1255.
    EXPECT_EQ(samples[0].x, 41132071);
    EXPECT_EQ(samples[0].y, -41132071);
    EXPECT_EQ(samples[0].z, 1255);
    EXPECT_EQ(samples[1].y, -1255) << "truncated toward zero";
    // The first read drained the batch, so the next one has nothing to give and sets the count to
    // 0.
    EXPECT_EQ(Qxpub_Accelerometer_ReadBatch(handle, 14, &count, samples), kqx_object_unavailable);
    EXPECT_EQ(count, 0u);
    // Fourteen samples are the most a read may ask for; fifteen is refused as a parameter error.
    EXPECT_EQ(Qxpub_Accelerometer_ReadBatch(handle, 15, &count, samples), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Accelerometer_Unregister(handle), kqx_ok);
    bool available = false;
    EXPECT_EQ(Qxpub_Accelerometer_IsAvailable(&available), kqx_ok);
    EXPECT_TRUE(available);
    EXPECT_EQ(Qxpub_Accelerometer_IsAvailable(nullptr), kqx_object_unavailable);
}

TEST_F(Sensors, ReadsTakeAtMostTheCountAsked) {
    const int32_t handle = Qxpub_Gyroscope_Register(queue_);
    ASSERT_GT(handle, 0);
    // This test reads without calling Start first: registering is enough for injected samples to
    // arrive.
    Inject(kqx_sensor_gyroscope, {Axes(1, 32767, 0, 0), Axes(2, 0, 0, 0), Axes(3, 0, 0, 0)});
    tQxpubMotionSample samples[QXPUB_SENSOR_MAX_SAMPLES] = {};
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_Gyroscope_ReadBatch(handle, 10, &count, samples), kqx_ok);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(samples[0].x, 36602207);
    // Three samples wait but two are asked for, so the request and not the batch sets the count.
    Inject(kqx_sensor_gyroscope, {Axes(1, 0, 0, 0), Axes(2, 0, 0, 0), Axes(3, 0, 0, 0)});
    ASSERT_EQ(Qxpub_Gyroscope_ReadBatch(handle, 2, &count, samples), kqx_ok);
    EXPECT_EQ(count, 2u);
    Qxpub_Gyroscope_Unregister(handle);
}

TEST_F(Sensors, OrientationReordersAndScalesItsComponents) {
    const int32_t handle = Qxpub_Orientation_Register(queue_);
    ASSERT_GT(handle, 0);
    tQxSensorSample s = {};
    s.time = 5;
    // Each component is divided by 1024, truncating toward zero: 4096 gives 4, -1023 gives 0,
    // -1024 gives -1 and 1 << 30 gives 1 << 20. The input order 0, 1, 2, 3 comes out as 1, 2, 3,
    // 0.
    s.quaternion[0] = 4096;   // component 1, last in the answer
    s.quaternion[1] = -1023;  // component 2
    s.quaternion[2] = -1024;
    s.quaternion[3] = 1 << 30;
    Inject(kqx_sensor_orientation, {s});
    tQxpubOrientationSample out[1] = {};
    uint32_t count = 0;
    ASSERT_EQ(Qxpub_Orientation_ReadBatch(handle, 1, &count, out), kqx_ok);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(out[0].components[0], 0);
    EXPECT_EQ(out[0].components[1], -1);
    EXPECT_EQ(out[0].components[2], 1 << 20);
    EXPECT_EQ(out[0].components[3], 4);
    Qxpub_Orientation_Unregister(handle);
}

TEST(SensorZones, ZonesByThresholdsAndTheCustomFlag) {
    // Without the custom flag the thresholds are the profile's defaults.
    const tQxHrZoneDefaults defaults = {100, 130, 160};
    ASSERT_EQ(Qx_HeartRateZones_SetDefaults(&defaults), kqx_ok);
    tQxHrZoneConfig config = {0, 0, 0, 0, 190, 0};
    ASSERT_EQ(Qx_HeartRateZones_SetConfig(&config), kqx_ok);
    // A threshold belongs to the zone above it: 99 is still zone 0 and 100 is already zone 1.
    struct Case {
        uint8_t bpm;
        uint8_t zone;
    } cases[] = {{99, 0}, {100, 1}, {159, 2}, {160, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Qxpub_HeartRate_GetZone(c.bpm), c.zone) << int(c.bpm);
    }
    tQxpubHrZoneThresholds t = {};
    ASSERT_EQ(Qxpub_HeartRate_GetZoneThresholds(&t), kqx_ok);
    EXPECT_EQ(t.thresholds[2], 160);
    EXPECT_EQ(t.max_heart_rate, 190);
    EXPECT_EQ(Qxpub_HeartRate_GetMax(), 190);
    // The thresholds equal the defaults and only the fourth field, the custom flag, differs, so
    // 200 falling to zone 2 instead of 3 is due to the flag alone.
    config = {100, 130, 160, 1, 190, 0};
    ASSERT_EQ(Qx_HeartRateZones_SetConfig(&config), kqx_ok);
    EXPECT_EQ(Qxpub_HeartRate_GetZone(200), 2) << "custom zones end at 2";
    EXPECT_EQ(Qxpub_HeartRate_GetZoneThresholds(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxpub_HeartRate_GetCustomZoneBounds(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxpub_HrPpg_Register(0), -3);
    EXPECT_EQ(Qxpub_HrPpg_GetBatchCapacity(), 0u);
}
