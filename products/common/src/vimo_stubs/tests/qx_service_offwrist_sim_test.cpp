#include "products/common/src/vimo_stubs/qx_service_offwrist_sim.h"

#include <gtest/gtest.h>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

class OffWrist : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_ServiceOffWrist_ResetForTest();
        app = Qx_Vos_MsgQueueCreate("wristapp", 8, 8);
        ASSERT_GT(app, 0);
    }
    void TearDown() override { Qx_Vos_MsgQueueDelete(app); }
    tQxVosMsgQueueHandle app = 0;
};

TEST_F(OffWrist, SecondSubscriberGetsMinus17) {
    EXPECT_EQ(Qx_ServiceOffWrist_Unregister(), kqx_object_unavailable);
    EXPECT_EQ(Qx_ServiceOffWrist_Register(app), 1);
    EXPECT_EQ(Qx_ServiceOffWrist_Register(app), -17);
    EXPECT_EQ(Qx_ServiceOffWrist_Unregister(), kqx_ok);
    EXPECT_EQ(Qx_ServiceOffWrist_Register(app), 1);
}

TEST_F(OffWrist, PresenceChangesReachSubscriber) {
    struct Case {
        uint8_t present;
        uint16_t subtype;
        uint8_t stored;
    };
    const Case cases[] = {
        {1, QX_OFFWRIST_SUBTYPE_ON, 1}, {0, QX_OFFWRIST_SUBTYPE_OFF, 0}, {7, QX_OFFWRIST_SUBTYPE_ON, 1}};
    ASSERT_EQ(Qx_ServiceOffWrist_Register(app), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.present));
        ASSERT_EQ(Qx_ServiceOffWrist_SetState(c.present), kqx_ok);
        std::vector<QxTestMsg> posts = QxTest_Drain(app);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].type, kqx_msg_offwrist);
        EXPECT_EQ(posts[0].subtype, c.subtype);
        uint8_t present = 9;
        ASSERT_EQ(Qx_ServiceOffWrist_GetState(&present), kqx_ok);
        EXPECT_EQ(present, c.stored);
    }
}

TEST_F(OffWrist, WithoutSubscriberNothingIsPosted) {
    uint8_t present = 9;
    ASSERT_EQ(Qx_ServiceOffWrist_GetState(&present), kqx_ok);
    EXPECT_EQ(present, 0) << "off the wrist at start";
    EXPECT_EQ(Qx_ServiceOffWrist_SetState(1), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(app).empty());
    ASSERT_EQ(Qx_ServiceOffWrist_GetState(&present), kqx_ok);
    EXPECT_EQ(present, 1);
}

}  // namespace
