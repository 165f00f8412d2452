#include "products/common/src/vimo_stubs/qx_service_alt_sim.h"

#include <gtest/gtest.h>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

class Altimeter : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_ServiceAlt_ResetForTest();
        app = Qx_Vos_MsgQueueCreate("altapp", 8, 16);
        ASSERT_GT(app, 0);
    }
    void TearDown() override { Qx_Vos_MsgQueueDelete(app); }
    tQxVosMsgQueueHandle app = 0;
};

TEST_F(Altimeter, OneSubscriberAtATime) {
    EXPECT_EQ(Qx_ServiceAlt_Stop(), kqx_object_unavailable);
    ASSERT_EQ(Qx_ServiceAlt_Start(app), kqx_ok);
    EXPECT_EQ(Qx_ServiceAlt_Start(app), kqx_busy);
    ASSERT_EQ(Qx_ServiceAlt_Stop(), kqx_ok);
    EXPECT_EQ(Qx_ServiceAlt_Start(app), kqx_ok);
}

TEST_F(Altimeter, InjectedReadingWakesSubscriberAndIsKept) {
    tQxAltimeterReading reading{1234, 101325, 0};
    EXPECT_EQ(Qx_ServiceAlt_InjectReading(&reading), kqx_ok) << "no subscriber: stored only";
    EXPECT_TRUE(QxTest_Drain(app).empty());

    ASSERT_EQ(Qx_ServiceAlt_Start(app), kqx_ok);
    reading.pressure = 99000;
    ASSERT_EQ(Qx_ServiceAlt_InjectReading(&reading), kqx_ok);
    std::vector<QxTestMsg> wakes = QxTest_Drain(app);
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_EQ(wakes[0].type, kqx_msg_altimeter);
    EXPECT_EQ(wakes[0].subtype, 0);
    EXPECT_TRUE(wakes[0].payload.empty());

    tQxAltimeterReading read{};
    ASSERT_EQ(Qx_ServiceAlt_GetReading(&read), kqx_ok);
    EXPECT_EQ(read.timestamp, 1234u);
    EXPECT_EQ(read.pressure, 99000);
}

TEST_F(Altimeter, AvailabilityNeedsOut) {
    uint8_t available = 0;
    EXPECT_EQ(Qx_ServiceAlt_IsAvailable(nullptr), kqx_object_unavailable);
    ASSERT_EQ(Qx_ServiceAlt_IsAvailable(&available), kqx_ok);
    EXPECT_EQ(available, 1);
}

}  // namespace
