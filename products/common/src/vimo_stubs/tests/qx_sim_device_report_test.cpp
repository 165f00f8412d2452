// The start and stop reports every simulated device sends to the control server's
// notification queue: test tools wait for them before they feed readings.
#include "products/common/src/vimo_stubs/qx_sim_device_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"
#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"
#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"
#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

// One row of the device table. The actions are `std::function` so that lambdas capturing a queue
// or sensor id and lambdas capturing nothing fit the same fields.
struct DeviceCase {
    const char* name;
    uint16_t type;
    std::function<void(tQxVosMsgQueueHandle)> set_notify_queue;
    std::function<void()> start;
    std::function<void()> stop;
    // True for the sensor hub's devices, whose start report has a 4-byte payload with the
    // registered frequency; the other devices send an empty start report.
    bool start_carries_frequency;
};

class DeviceReports : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body but still run `TearDown`, which is
    // why both handles start at 0.
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_ServiceSensorHub_Init();
        // No device has a notify queue or a subscriber from an earlier test.
        Qx_ServiceSensorHub_ResetForTest();
        Qx_ServiceConnGps_ResetForTest();
        Qx_ServiceAlt_ResetForTest();
        Qx_ServiceOffWrist_ResetForTest();
        Qx_HeartRateSim_ResetForTest();
        // Room for 64 messages of up to 32 bytes. Seven devices sending a start and a stop each
        // make 14 reports, so this queue doesn't fill even when nothing is drained in between.
        notify = Qx_Vos_MsgQueueCreate("SimControlNotif", 64, 32);
        app = Qx_Vos_MsgQueueCreate("devapp", 8, 16);
        ASSERT_GT(notify, 0);
        ASSERT_GT(app, 0);
    }
    // The devices may still hold the handle deleted here; the resets in the next `SetUp` clear it
    // before a device is started again.
    void TearDown() override {
        Qx_Vos_MsgQueueDelete(notify);
        Qx_Vos_MsgQueueDelete(app);
    }
    tQxVosMsgQueueHandle notify = 0;
    tQxVosMsgQueueHandle app = 0;
};

// Builds the table for the current test. The start actions copy `app`, so the fixture's queue must
// exist before this is called and while the actions run.
std::vector<DeviceCase> prv_devices(tQxVosMsgQueueHandle app) {
    // Makes the row for one hub sensor. The hub has one notify queue for all its sensors, so
    // setting it through the accelerometer's row also sets it for the gyroscope and orientation.
    auto hub = [app](uint32_t sensor, const char* name, uint16_t type) {
        return DeviceCase{name,
                          type,
                          [](tQxVosMsgQueueHandle q) { Qx_ServiceSensorHub_SetNotifyQueue(q); },
                          [app, sensor] {
                              tQxHandle handle = 0;
                              // The 100 is the frequency that the start report must carry back.
                              // The handle is not kept, because start and stop both go by sensor
                              // id.
                              Qx_ServiceSensorHub_Register(sensor, app, QXAPPID_SYSTEM, 100, &handle);
                              Qx_ServiceSensorHub_Start(sensor);
                          },
                          [sensor] { Qx_ServiceSensorHub_Stop(sensor); },
                          true};
    };
    return {
        hub(kqx_sensor_accelerometer, "accelerometer", kqx_msg_accelerometer),
        hub(kqx_sensor_gyroscope, "gyroscope", kqx_msg_gyroscope),
        hub(kqx_sensor_orientation, "orientation", kqx_msg_orientation),
        {"altimeter", kqx_msg_altimeter, [](tQxVosMsgQueueHandle q) { Qx_ServiceAlt_SetNotifyQueue(q); },
         [app] { Qx_ServiceAlt_Start(app); }, [] { Qx_ServiceAlt_Stop(); }, false},
        {"gps", kqx_msg_gps, [](tQxVosMsgQueueHandle q) { Qx_ServiceConnGps_SetNotifyQueue(q); },
         [] { Qx_ServiceConnGps_NotifyStart(); }, [] { Qx_ServiceConnGps_NotifyStop(); }, false},
        {"offwrist", kqx_msg_offwrist, [](tQxVosMsgQueueHandle q) { Qx_ServiceOffWrist_SetNotifyQueue(q); },
         [] { Qx_ServiceOffWrist_NotifyStart(); }, [] { Qx_ServiceOffWrist_NotifyStop(); }, false},
        {"heart rate", kqx_msg_hrm, [](tQxVosMsgQueueHandle q) { Qx_HeartRateSim_SetNotifyQueue(q); },
         [] { Qxpub_HeartRate_Start(1); }, [] { Qxpub_HeartRate_Stop(1); }, false},
    };
}

TEST_F(DeviceReports, StartAndStopReachNotifyQueueWithSubtypes) {
    for (const DeviceCase& device : prv_devices(app)) {
        SCOPED_TRACE(device.name);
        device.set_notify_queue(notify);
        device.start();
        device.stop();
        // Draining once per device leaves the queue empty for the next, so the count of two
        // belongs to this device alone.
        std::vector<QxTestMsg> reports = QxTest_Drain(notify);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].type, device.type);
        EXPECT_EQ(reports[0].subtype, 0);
        EXPECT_EQ(reports[1].type, device.type);
        EXPECT_EQ(reports[1].subtype, 1);
        EXPECT_TRUE(reports[1].payload.empty());
        if (device.start_carries_frequency) {
            // The size is asserted first because the next line reads the payload as a `uint32_t`.
            ASSERT_EQ(reports[0].payload.size(), 4u);
            EXPECT_EQ(reports[0].As<uint32_t>(), 100u);
        } else {
            EXPECT_TRUE(reports[0].payload.empty());
        }
    }
}

// Depends on the resets in `SetUp`: a notify queue left over from an earlier test would still
// receive these reports.
TEST_F(DeviceReports, NothingIsSentBeforeNotifyQueueIsSet) {
    for (const DeviceCase& device : prv_devices(app)) {
        SCOPED_TRACE(device.name);
        device.start();
        device.stop();
    }
    EXPECT_TRUE(QxTest_Drain(notify).empty());
}

// A test tool that stops reading must not take the watch down: the report is
// dropped and the device carries on.
TEST_F(DeviceReports, FullOrGoneNotifyQueueDropsReport) {
    tQxVosMsgQueueHandle one_slot = Qx_Vos_MsgQueueCreate("oneslot", 1, 8);
    ASSERT_GT(one_slot, 0);
    // This report takes the only slot. The next one also returns `kqx_ok`, so callers can't tell
    // from the status that it was dropped.
    ASSERT_EQ(Qx_SimDevice_Report(one_slot, kqx_msg_hrm, 0, nullptr, 0, "test"), kqx_ok);
    EXPECT_EQ(Qx_SimDevice_Report(one_slot, kqx_msg_hrm, 1, nullptr, 0, "test"), kqx_ok);
    std::vector<QxTestMsg> kept = QxTest_Drain(one_slot);
    ASSERT_EQ(kept.size(), 1u);
    // Subtype 0 is the first report: a full queue keeps what it has and loses the newcomer.
    EXPECT_EQ(kept[0].subtype, 0);

    ASSERT_EQ(Qx_Vos_MsgQueueDelete(one_slot), kqx_ok);
    // The device now holds the handle of a deleted queue, and its start must still succeed.
    Qx_ServiceOffWrist_SetNotifyQueue(one_slot);
    EXPECT_EQ(Qx_ServiceOffWrist_NotifyStart(), kqx_ok);

    // A payload larger than the queue's messages is refused by the queue and dropped too.
    uint32_t frequency = 100;
    // Four free slots but only 2 bytes per message, so the 4-byte frequency is refused for its
    // size and not for lack of room.
    tQxVosMsgQueueHandle small = Qx_Vos_MsgQueueCreate("small", 4, 2);
    ASSERT_GT(small, 0);
    EXPECT_EQ(Qx_SimDevice_Report(small, kqx_msg_accelerometer, 0, &frequency, sizeof(frequency), "test"), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(small).empty());
}

// Every device, not only the shared helper: a report the notify queue cannot take
// is dropped with a warning naming the device's source, and the device goes on.
TEST_F(DeviceReports, EveryDeviceDropsWhatAFullNotifyQueueCannotTake) {
    tQxVosMsgQueueHandle full = Qx_Vos_MsgQueueCreate("fullnotif", 1, 8);
    ASSERT_GT(full, 0);
    // Takes the only slot with a type that no device in the table reports, so the check at the end
    // can tell this message from a device's report.
    ASSERT_EQ(Qx_Vos_MsgQueueSend(full, kqx_msg_internal, 0, 0, nullptr, 0), kqx_ok);
    const std::vector<DeviceCase> devices = prv_devices(app);
    testing::internal::CaptureStdout();
    for (const DeviceCase& device : devices) {
        device.set_notify_queue(full);
        device.start();
        device.stop();
    }
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    size_t warnings = 0;
    // Counts each occurrence of the word; searching on from `at + 1` keeps the same hit from being
    // found twice.
    for (size_t at = out.find("dropped"); at != std::string::npos; at = out.find("dropped", at + 1)) {
        ++warnings;
    }
    // Start and stop each lose one report: 2 * 7 devices = 14 warnings, with the word appearing
    // once in each.
    EXPECT_EQ(warnings, 2 * devices.size()) << out;
    // Five sources cover seven devices, as the three hub sensors share one.
    for (const char* source : {"qx_service_sensorhub_sim", "qx_service_alt_sim", "qx_service_conn_gps_sim",
                               "qx_service_offwrist_sim", "qx_heart_rate_sim"}) {
        EXPECT_NE(out.find(source), std::string::npos) << source << "\n" << out;
    }
    std::vector<QxTestMsg> kept = QxTest_Drain(full);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].type, kqx_msg_internal);
}

}  // namespace
