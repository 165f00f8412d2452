/*
 * Exercises the simulated sensor hub through its service calls: samples go in with InjectSample,
 * gather in one batch per sensor, and come out oldest first with ReadBatch, which empties the
 * batch. A registered application gets a wake-up message on its queue for an accepted sample and
 * fetches the data itself. Registration hands out a handle tied to one sensor and one application,
 * and the tests probe who may use or end it. The hub's state outlives a test, so the fixture
 * resets it and makes a new queue before each one. Injecting and reading also work with no
 * subscriber, and several tests rely on that.
 */
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"

namespace {

// A batch of one sample, as the control server builds it.
tQxSensorBatch prv_one_sample(uint32_t time, int16_t x) {
    // Value-initialised, so the axes and samples not set below are zero instead of stack
    // leftovers.
    tQxSensorBatch batch{};
    batch.timestamp = time;
    batch.count = 1;
    batch.samples[0].time = time;
    batch.samples[0].axes[0] = x;
    return batch;
}

// Tests may end while still registered or with samples unread. A second registration is refused as
// busy, so without the reset in SetUp one test's subscription would fail the next.
class SensorHub : public ::testing::Test {
protected:
    void SetUp() override {
        // IsRegistered takes no application id and judges by the calling process, so this thread
        // has to count as the application that most tests register for.
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_ServiceSensorHub_Init();
        Qx_ServiceSensorHub_ResetForTest();
        // Room for 32 messages: a full batch causes 14 wake-ups, so kqx_queue_full cannot get
        // mixed into tests about the batch itself.
        app_queue = Qx_Vos_MsgQueueCreate("sensapp", 32, 16);
        ASSERT_GT(app_queue, 0);
    }
    void TearDown() override { Qx_Vos_MsgQueueDelete(app_queue); }
    tQxVosMsgQueueHandle app_queue = 0;
};

// A batch holds 14 samples. The loop stamps them 1000 to 1013, so the newest time, 1013, is also
// the timestamp expected of the batch.
TEST_F(SensorHub, FifteenthSampleRefusedUntilBatchIsRead) {
    tQxHandle handle = 0;
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, app_queue, QXAPPID_SYSTEM, 100, &handle), kqx_ok);
    for (uint32_t i = 0; i < QX_SENSOR_BATCH_SAMPLES; ++i) {
        tQxSensorBatch one = prv_one_sample(1000 + i, static_cast<int16_t>(i));
        ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &one), kqx_ok) << i;
    }
    // Time 2000 is later than all the accepted ones, so if the refused sample left a trace, the
    // timestamp read below would be 2000 and not 1013.
    tQxSensorBatch fifteenth = prv_one_sample(2000, 99);
    EXPECT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &fifteenth), kqx_busy);

    // Every accepted sample woke the subscriber with subtype 4.
    std::vector<QxTestMsg> wakes = QxTest_Drain(app_queue);
    // Exactly 14 wake-ups: the refused sample must not send one. The messages carry no payload,
    // since the subscriber reads the data from the hub.
    ASSERT_EQ(wakes.size(), QX_SENSOR_BATCH_SAMPLES);
    for (const QxTestMsg& wake : wakes) {
        EXPECT_EQ(wake.type, kqx_msg_accelerometer);
        EXPECT_EQ(wake.subtype, QX_SENSOR_SUBTYPE_DATA);
        EXPECT_TRUE(wake.payload.empty());
    }

    tQxSensorBatch read{};
    ASSERT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &read), kqx_ok);
    EXPECT_EQ(read.count, QX_SENSOR_BATCH_SAMPLES);
    EXPECT_EQ(read.timestamp, 1013u);
    for (uint32_t i = 0; i < QX_SENSOR_BATCH_SAMPLES; ++i) {
        EXPECT_EQ(read.samples[i].time, 1000 + i) << "oldest first";
        EXPECT_EQ(read.samples[i].axes[0], static_cast<int16_t>(i));
    }
    // The same sample that was refused now fits, because the read emptied the batch.
    EXPECT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &fifteenth), kqx_ok);
}

// 10 samples are held and 5 more would make 15, one above the limit of 14. The hub must not take
// the 4 that would fit, or the sender could not tell which ones to send again.
TEST_F(SensorHub, BatchThatDoesNotFitIsRefusedWhole) {
    tQxSensorBatch ten{};
    ten.count = 10;
    ten.timestamp = 10;
    ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_gyroscope, &ten), kqx_ok);
    tQxSensorBatch five{};
    five.count = 5;
    five.timestamp = 99;
    EXPECT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_gyroscope, &five), kqx_busy);
    tQxSensorBatch read{};
    ASSERT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_gyroscope, &read), kqx_ok);
    EXPECT_EQ(read.count, 10);
    EXPECT_EQ(read.timestamp, 10u) << "a refused batch leaves the timestamp alone";
}

// The batch timestamp is the highest one injected, not the last: 500 followed by 300 stays 500,
// while both samples are kept.
TEST_F(SensorHub, OlderInjectionKeepsNewestTimestamp) {
    tQxSensorBatch newer = prv_one_sample(500, 1);
    tQxSensorBatch older = prv_one_sample(300, 2);
    ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_orientation, &newer), kqx_ok);
    ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_orientation, &older), kqx_ok);
    tQxSensorBatch read{};
    ASSERT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_orientation, &read), kqx_ok);
    EXPECT_EQ(read.timestamp, 500u);
    EXPECT_EQ(read.count, 2);
}

TEST_F(SensorHub, ReadingEmptyBatchGives7AndLeavesBufferAlone) {
    tQxSensorBatch buffer;
    // Filling by memset gives padding bytes the pattern too, so the loop can compare the whole
    // object byte by byte and notice any write.
    memset(&buffer, 0xA5, sizeof(buffer));
    EXPECT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &buffer), kqx_object_unavailable);
    for (size_t i = 0; i < sizeof(buffer); ++i) {
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(&buffer)[i], 0xA5) << i;
    }
    // A read empties the batch: the second read finds nothing.
    tQxSensorBatch one = prv_one_sample(1, 1);
    ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &one), kqx_ok);
    ASSERT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &buffer), kqx_ok);
    EXPECT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &buffer), kqx_object_unavailable);
}

TEST_F(SensorHub, SecondRegistrationRefusedUntilUnregistered) {
    tQxHandle first = 0;
    tQxHandle second = 0;
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_gyroscope, app_queue, QXAPPID_SYSTEM, 100, &first), kqx_ok);
    EXPECT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_gyroscope, app_queue, QXAPPID_SYSTEM, 100, &second), kqx_busy);
    EXPECT_TRUE(Qx_ServiceSensorHub_IsRegistered(kqx_sensor_gyroscope, first));
    EXPECT_FALSE(Qx_ServiceSensorHub_IsRegistered(kqx_sensor_accelerometer, first)) << "handle names one sensor";

    ASSERT_EQ(Qx_ServiceSensorHub_Unregister(kqx_sensor_gyroscope, QXAPPID_SYSTEM, first), kqx_ok);
    EXPECT_FALSE(Qx_ServiceSensorHub_IsRegistered(kqx_sensor_gyroscope, first));
    // Ending a subscription twice is reported, not silently accepted.
    EXPECT_EQ(Qx_ServiceSensorHub_Unregister(kqx_sensor_gyroscope, QXAPPID_SYSTEM, first), kqx_object_unavailable);

    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_gyroscope, app_queue, QXAPPID_SYSTEM, 100, &second), kqx_ok);
    // A new registration gets a new handle, so one kept from the ended subscription cannot pass
    // for the current one.
    EXPECT_NE(second, first);
    EXPECT_TRUE(Qx_ServiceSensorHub_IsRegistered(kqx_sensor_gyroscope, second));
}

TEST_F(SensorHub, HandleBelongsToRegisteringApplication) {
    tQxHandle handle = 0;
    // The owner is the application id passed here, 7, and not the process that makes the call.
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, app_queue, 7, 100, &handle), kqx_ok);
    // Both flags start at the opposite of the expected value, so a lambda that never ran would
    // fail the test.
    bool seen_by_owner = false;
    bool seen_by_other = true;
    QxTest_RunAsProcess(7, [&] { seen_by_owner = Qx_ServiceSensorHub_IsRegistered(kqx_sensor_accelerometer, handle); });
    QxTest_RunAsProcess(8, [&] { seen_by_other = Qx_ServiceSensorHub_IsRegistered(kqx_sensor_accelerometer, handle); });
    EXPECT_TRUE(seen_by_owner);
    EXPECT_FALSE(seen_by_other);
}

TEST_F(SensorHub, OnlyHandleHolderEndsSubscription) {
    tQxHandle accel = 0;
    tQxHandle gyro = 0;
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, app_queue, 7, 100, &accel), kqx_ok);
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_gyroscope, app_queue, 7, 100, &gyro), kqx_ok);
    // Each refusal has one thing wrong: first the right handle with the wrong application, then
    // the right application with the wrong handle. The busy answer afterwards shows that neither
    // attempt ended the subscription.
    EXPECT_EQ(Qx_ServiceSensorHub_Unregister(kqx_sensor_accelerometer, 8, accel), kqx_object_unavailable)
        << "another application";
    EXPECT_EQ(Qx_ServiceSensorHub_Unregister(kqx_sensor_accelerometer, 7, gyro), kqx_object_unavailable)
        << "another sensor's handle";
    tQxHandle again = 0;
    EXPECT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, app_queue, 7, 100, &again), kqx_busy)
        << "still subscribed";
    EXPECT_EQ(Qx_ServiceSensorHub_Unregister(kqx_sensor_accelerometer, 7, accel), kqx_ok);
}

TEST_F(SensorHub, UnknownSensorIsRefused) {
    tQxHandle handle = 0;
    tQxSensorBatch one = prv_one_sample(1, 1);
    EXPECT_EQ(Qx_ServiceSensorHub_Register(3, app_queue, QXAPPID_SYSTEM, 100, &handle), kqx_invalid_param);
    EXPECT_EQ(Qx_ServiceSensorHub_InjectSample(3, &one), kqx_invalid_param);
    // The sensor is valid here, so the refusal can only come from the null batch.
    EXPECT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_ServiceSensorHub_ReadBatch(3, &one), kqx_invalid_param);
    EXPECT_FALSE(Qx_ServiceSensorHub_IsRegistered(3, handle));
}

TEST_F(SensorHub, PeriodFollowsRegisteredFrequency) {
    EXPECT_EQ(Qx_ServiceSensorHub_GetPeriodUs(kqx_sensor_accelerometer), 0u) << "never registered";
    tQxHandle handle = 0;
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, app_queue, QXAPPID_SYSTEM, 100, &handle), kqx_ok);
    // 1,000,000 microseconds divided by 100 samples a second is 10,000.
    EXPECT_EQ(Qx_ServiceSensorHub_GetPeriodUs(kqx_sensor_accelerometer), 10000u);
}

TEST_F(SensorHub, StartEmptiesBatch) {
    tQxSensorBatch one = prv_one_sample(1, 1);
    ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &one), kqx_ok);
    ASSERT_EQ(Qx_ServiceSensorHub_Start(kqx_sensor_accelerometer), kqx_ok);
    tQxSensorBatch read{};
    EXPECT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &read), kqx_object_unavailable);
}

TEST_F(SensorHub, FullSubscriberQueueIsReportedButSampleKept) {
    // Room for one message, and nobody drains it: the first wake-up fills the queue and the second
    // finds it full.
    tQxVosMsgQueueHandle tiny = Qx_Vos_MsgQueueCreate("tiny", 1, 4);
    ASSERT_GT(tiny, 0);
    tQxHandle handle = 0;
    ASSERT_EQ(Qx_ServiceSensorHub_Register(kqx_sensor_accelerometer, tiny, QXAPPID_SYSTEM, 100, &handle), kqx_ok);
    tQxSensorBatch one = prv_one_sample(1, 1);
    ASSERT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &one), kqx_ok);
    // Unlike kqx_busy, kqx_queue_full means the sample was stored and only the wake-up was lost. A
    // caller that injected it again would store it twice.
    EXPECT_EQ(Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &one), kqx_queue_full);
    tQxSensorBatch read{};
    ASSERT_EQ(Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &read), kqx_ok);
    EXPECT_EQ(read.count, 2) << "the reader still gets every injected sample";
}

// Injection on the control server's thread while the application reads on its
// own: nothing may be lost or read twice.
TEST_F(SensorHub, ConcurrentInjectAndReadLoseNothing) {
    // Far more than the 14 a batch holds, so the injector runs into a full batch unless the reader
    // keeps emptying it.
    constexpr uint32_t kSamples = 2000;
    std::atomic<bool> done{false};
    std::vector<uint32_t> seen;
    std::thread reader([&] {
        tQxSensorBatch read{};
        for (;;) {
            // Read once more after the injector finished, so the last batch is taken.
            bool finished = done.load();
            if (Qx_ServiceSensorHub_ReadBatch(kqx_sensor_accelerometer, &read) == kqx_ok) {
                for (uint32_t i = 0; i < read.count; ++i) {
                    seen.push_back(read.samples[i].time);
                }
            } else if (finished) {
                // Reached only when a read that began after the flag was set found nothing.
                // Checking the flag after the empty read instead could miss samples injected in
                // between.
                return;
            }
        }
    });
    for (uint32_t t = 1; t <= kSamples; ++t) {
        tQxSensorBatch one = prv_one_sample(t, 0);
        // Only a full batch is retried. Any other refusal leaves the loop and shows up below as a
        // missing sample.
        while (Qx_ServiceSensorHub_InjectSample(kqx_sensor_accelerometer, &one) == kqx_busy) {
            std::this_thread::yield();
        }
    }
    done.store(true);
    // The reader alone touches the vector until this join, which is why it needs no lock.
    reader.join();
    ASSERT_EQ(seen.size(), kSamples);
    for (uint32_t i = 0; i < kSamples; ++i) {
        // Times run from 1 without gaps, so this one comparison finds a lost, repeated or
        // misplaced sample.
        ASSERT_EQ(seen[i], i + 1);
    }
}

}  // namespace
