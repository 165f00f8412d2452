/*
 * Checks the simulated heart-rate source from the subscriber's side: a test registers a message
 * queue, sets rates, and compares the drained messages and returned statuses with fixed
 * expectations. The fixture resets the simulator before each test, which is why the first handle
 * is 1 and the first rate 65. Tests drain the queue between steps, because registering already
 * posts one reading.
 */
#include "products/common/src/vimo_stubs/qx_heart_rate_sim.h"

#include <gtest/gtest.h>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"

namespace {

constexpr int64_t kNow = 1767225600;  // 2026-01-01T00:00:00Z

class HeartRate : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(kNow, 0);
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_HeartRateSim_ResetForTest();
        app = Qx_Vos_MsgQueueCreate("hrapp", 8, 8);
        ASSERT_GT(app, 0);
    }
    void TearDown() override {
        Qx_Vos_MsgQueueDelete(app);
        FakeClock_Uninstall();
    }
    tQxVosMsgQueueHandle app = 0;
};

TEST_F(HeartRate, RegisteringPostsCurrentReadingAtOnce) {
    int32_t handle = 0;
    ASSERT_EQ(Qxpub_HeartRate_Register(app, &handle), kqx_ok);
    EXPECT_EQ(handle, 1);
    std::vector<QxTestMsg> posts = QxTest_Drain(app);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].type, kqx_msg_hrm);
    EXPECT_EQ(posts[0].subtype, QX_HEART_RATE_SUBTYPE_READING);
    EXPECT_EQ(posts[0].time, static_cast<uint32_t>(kNow)) << "stamped in RTC seconds";
    ASSERT_EQ(posts[0].payload.size(), 4u);
    // The bytes are rate, confidence, status and a zero. No rate has been set since the reset, so
    // 65 is the starting value.
    EXPECT_EQ(posts[0].payload, (std::vector<uint8_t>{65, 2, 0x11, 0}));
}

TEST_F(HeartRate, ReadingQualityFollowsRate) {
    struct Case {
        uint8_t bpm;
        uint8_t confidence;
        uint8_t status;
    };
    // The pairs sit on the edges: 50 still gets confidence 2 and 49 drops to 1, while 254 counts
    // as a good rate and 255 alone gets 0. A rate of 0 is handled like any other low one.
    const Case cases[] = {{65, 2, 0x11}, {50, 2, 0x11},  {49, 1, 0x09}, {40, 1, 0x09},
                          {0, 1, 0x09},  {254, 2, 0x11}, {255, 0, 0x01}};
    int32_t handle = 0;
    ASSERT_EQ(Qxpub_HeartRate_Register(app, &handle), kqx_ok);
    // Drops the reading posted by the registration, so each round below finds exactly one message.
    QxTest_Drain(app);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bpm));
        ASSERT_EQ(Qx_HeartRateSim_SetValue(c.bpm), kqx_ok);
        EXPECT_EQ(Qx_HeartRateSim_GetValue(), c.bpm);
        std::vector<QxTestMsg> posts = QxTest_Drain(app);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].payload, (std::vector<uint8_t>{c.bpm, c.confidence, c.status, 0}));
    }
}

TEST_F(HeartRate, UnregisteredValueIsOnlyStored) {
    int32_t handle = 0;
    ASSERT_EQ(Qxpub_HeartRate_Register(app, &handle), kqx_ok);
    ASSERT_EQ(Qxpub_HeartRate_Unregister(handle), kqx_ok);
    // Clears the reading left from registering; whatever is found after this could only come from
    // the new value.
    QxTest_Drain(app);
    EXPECT_EQ(Qx_HeartRateSim_SetValue(90), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(app).empty());
    EXPECT_EQ(Qx_HeartRateSim_GetValue(), 90);
}

TEST_F(HeartRate, FullSubscriberQueueIsReturned) {
    tQxVosMsgQueueHandle one = Qx_Vos_MsgQueueCreate("hrone", 1, 4);
    ASSERT_GT(one, 0);
    int32_t handle = 0;
    ASSERT_EQ(Qxpub_HeartRate_Register(one, &handle), kqx_ok) << "the first reading fills it";
    EXPECT_EQ(Qx_HeartRateSim_SetValue(70), kqx_queue_full);
}

}  // namespace
