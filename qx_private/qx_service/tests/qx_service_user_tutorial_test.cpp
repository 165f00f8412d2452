// The user tutorial service over real queues and channels.
#include "qx_private/qx_service/qx_service_user_tutorial.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

// Each test starts with three fresh queues and an initialised service. The service has room for
// two clients, so the third queue is always the odd one out.
class UserTutorial : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
        ASSERT_EQ(kqx_ok, Qx_ServiceUserTutorial_Init());
        for (int i = 0; i < 3; ++i) {
            char name[16];
            snprintf(name, sizeof(name), "tutq%d", i);
            queues_[i] = Qx_Vos_MsgQueueCreate(name, 4, 16);
            ASSERT_GT(queues_[i], 0);
        }
    }
    // The service's two slots outlive a test: the next one starts with both free.
    void TearDown() override {
        for (tQxVosMsgQueueHandle q : queues_) {
            // The array starts as zeros, so if SetUp stopped part-way, the queues it never created
            // are skipped here.
            if (q > 0) {
                // The status is ignored because a test may have left this queue unregistered.
                // Unregistering comes before the delete so the service does not keep a queue that
                // is gone.
                Qx_ServiceUserTutorial_Unregister(q);
                Qx_Vos_MsgQueueDelete(q);
            }
        }
    }
    tQxVosMsgQueueHandle queues_[3] = {};
};

TEST_F(UserTutorial, EventsReachEveryClientAndAThirdClientIsRefused) {
    ASSERT_EQ(kqx_ok, Qx_ServiceUserTutorial_Register(queues_[0]));
    ASSERT_EQ(kqx_ok, Qx_ServiceUserTutorial_Register(queues_[1]));
    EXPECT_EQ(kqx_no_resources, Qx_ServiceUserTutorial_Register(queues_[2]));

    uint32_t value = 0xA1B2C3D4u;
    // The 1 passed here is expected back as the subtype. No length is passed, yet each client must
    // see the four bytes of value.
    EXPECT_EQ(kqx_ok, Qx_ServiceUserTutorial_SendEvent(&value, 1));
    for (int q = 0; q < 2; ++q) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[16] = {};
        ASSERT_EQ(kqx_ok,
                  Qx_Vos_MsgQueueReceive(queues_[q], 0, &type, &subtype, &time, payload, sizeof(payload), &length));
        EXPECT_EQ(kqx_msg_user_tutorial, type);
        EXPECT_EQ(1, subtype);
        EXPECT_EQ(4u, length);
        uint32_t got = 0;
        memcpy(&got, payload, sizeof(got));
        EXPECT_EQ(value, got);
    }
}

TEST_F(UserTutorial, UnregisterFreesTheSlotAndRefusesAStranger) {
    ASSERT_EQ(kqx_ok, Qx_ServiceUserTutorial_Register(queues_[0]));
    ASSERT_EQ(kqx_ok, Qx_ServiceUserTutorial_Register(queues_[1]));
    EXPECT_EQ(kqx_invalid_param, Qx_ServiceUserTutorial_Unregister(queues_[2]));
    EXPECT_EQ(kqx_ok, Qx_ServiceUserTutorial_Unregister(queues_[0]));
    // Both slots were taken above, so this succeeds only if the unregister really freed one and
    // the refused stranger changed nothing.
    EXPECT_EQ(kqx_ok, Qx_ServiceUserTutorial_Register(queues_[2]));
    const char data[] = "longer payload";
    // sizeof counts the terminator, 15 bytes in all, so the received payload can be compared as a
    // string below and still fits the 16-byte buffer.
    EXPECT_EQ(kqx_ok, Qx_ServiceUserTutorial_SendEventData(2, data, sizeof(data)));
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    uint8_t payload[16] = {};
    // The queue that left must see nothing, while the one that took its place gets the event.
    EXPECT_EQ(kqx_queue_empty,
              Qx_Vos_MsgQueueReceive(queues_[0], 0, &type, &subtype, &time, payload, sizeof(payload), &length));
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueReceive(queues_[2], 0, &type, &subtype, &time, payload, sizeof(payload), &length));
    EXPECT_EQ(sizeof(data), length);
    EXPECT_STREQ(data, reinterpret_cast<const char*>(payload));
}

}  // namespace
