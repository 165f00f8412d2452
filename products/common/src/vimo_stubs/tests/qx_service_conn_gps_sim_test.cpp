#include "products/common/src/vimo_stubs/qx_service_conn_gps_sim.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_fatal.h"

namespace {

std::vector<int32_t> s_statuses_a;
std::vector<int32_t> s_statuses_b;
void prv_status_a(int32_t status) { s_statuses_a.push_back(status); }
void prv_status_b(int32_t status) { s_statuses_b.push_back(status); }

TEST(ConnGps, StopTellsEveryFilledSlotThenReports) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
    // The notify queue is set once a process: forget what an earlier test set.
    Qx_ServiceConnGps_ResetForTest();
    s_statuses_a.clear();
    s_statuses_b.clear();
    tQxVosMsgQueueHandle notify = Qx_Vos_MsgQueueCreate("gpsnotif", 8, 8);
    ASSERT_GT(notify, 0);
    ASSERT_EQ(Qx_ServiceConnGps_SetNotifyQueue(notify), kqx_ok);

    tQxConnGpsCallbacks a{prv_status_a, nullptr};
    tQxConnGpsCallbacks b{prv_status_b, nullptr};
    ASSERT_EQ(Qx_ServiceConnGps_SetCallbacks(&a, 0), kqx_ok);
    ASSERT_EQ(Qx_ServiceConnGps_SetCallbacks(&b, QX_CONN_GPS_SLOT_LOCATION), kqx_ok);
    EXPECT_EQ(Qx_ServiceConnGps_SetCallbacks(&b, QX_CONN_GPS_SLOTS), kqx_invalid_param);

    ASSERT_EQ(Qx_ServiceConnGps_NotifyStop(), kqx_ok);
    EXPECT_EQ(s_statuses_a, std::vector<int32_t>{0});
    EXPECT_EQ(s_statuses_b, std::vector<int32_t>{0});
    std::vector<QxTestMsg> reports = QxTest_Drain(notify);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, kqx_msg_gps);
    EXPECT_EQ(reports[0].subtype, 1);

    // A cleared slot is not called again.
    ASSERT_EQ(Qx_ServiceConnGps_SetCallbacks(nullptr, 0), kqx_ok);
    ASSERT_EQ(Qx_ServiceConnGps_NotifyStop(), kqx_ok);
    EXPECT_EQ(s_statuses_a.size(), 1u);
    EXPECT_EQ(s_statuses_b.size(), 2u);
}

TEST(ConnGps, LastFixStaysZero) {
    const tQxConnGpsFix* fix = Qx_ServiceConnGps_GetLastFix();
    ASSERT_NE(fix, nullptr);
    for (uint8_t byte : fix->bytes) {
        EXPECT_EQ(byte, 0);
    }
}

TEST(ConnGpsDeathTest, SecondNotifyQueueEndsProcess) {
    EXPECT_DEATH(
        {
            Qx_ServiceConnGps_SetNotifyQueue(5);
            Qx_ServiceConnGps_SetNotifyQueue(6);
        },
        QX_TEST_FATAL_AT("products/common/src/vimo_stubs/qx_service_conn_gps_sim", 48));
}

}  // namespace
