/*
 * Exercises registration, notification and state reading for the comms indicator, and the device
 * name copy. The fixture creates two message queues, so a test can let one hold the single
 * registration slot while the other tries to take it. That slot outlives a test, so it must be
 * released before the next one starts.
 */
#include "products/common/src/vimo_stubs/qx_comms_indicator_sim.h"

#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

class CommsIndicator : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        first_ = Qx_Vos_MsgQueueCreate("commsA", 4, 8);
        second_ = Qx_Vos_MsgQueueCreate("commsB", 4, 8);
        ASSERT_GT(first_, 0);
        ASSERT_GT(second_, 0);
    }
    void TearDown() override {
        // The status is ignored because a test may have released first_ already or never
        // registered it. Unregistering before the delete keeps the slot from naming a deleted
        // queue.
        Qxpub_CommsIndicator_Unregister(first_);
        Qx_Vos_MsgQueueDelete(first_);
        Qx_Vos_MsgQueueDelete(second_);
    }
    tQxVosMsgQueueHandle first_ = 0;
    tQxVosMsgQueueHandle second_ = 0;
};

TEST_F(CommsIndicator, SecondRegistrationIsRefusedAndTheFirstQueueKeepsTheState) {
    ASSERT_EQ(Qxpub_CommsIndicator_Register(first_), kqx_ok);
    EXPECT_EQ(Qxpub_CommsIndicator_Register(second_), kqx_invalid_param);
    EXPECT_EQ(Qxpub_CommsIndicator_Unregister(second_), kqx_invalid_param);

    ASSERT_EQ(Qxsys_CommsIndicator_NotifyState(), kqx_ok);
    QxTestMsg msg = QxTest_Receive(first_);
    ASSERT_EQ(msg.status, kqx_ok);
    EXPECT_EQ(msg.type, kqx_msg_comms_indicator);
    EXPECT_EQ(msg.subtype, 0);
    ASSERT_EQ(msg.payload.size(), 4u);
    EXPECT_EQ(msg.As<uint32_t>(), 2u);
    EXPECT_EQ(QxTest_Receive(second_).status, kqx_queue_empty);

    uint32_t state = 0;
    EXPECT_EQ(Qxpub_CommsIndicator_GetState(&state), kqx_ok);
    EXPECT_EQ(state, 2u);
}

TEST_F(CommsIndicator, NotifyWithoutARegisteredQueueReportsIt) {
    EXPECT_EQ(Qxsys_CommsIndicator_NotifyState(), kqx_no_registered_queue);
    ASSERT_EQ(Qxpub_CommsIndicator_Register(first_), kqx_ok);
    ASSERT_EQ(Qxpub_CommsIndicator_Unregister(first_), kqx_ok);
    EXPECT_EQ(Qxsys_CommsIndicator_NotifyState(), kqx_no_registered_queue);
    EXPECT_EQ(Qxpub_CommsIndicator_Register(second_), kqx_ok) << "unregistering frees the slot";
    // TearDown unregisters first_ alone, so second_ has to give up the slot here.
    Qxpub_CommsIndicator_Unregister(second_);
}

TEST(DeviceName, IsCutToTheBufferAndAlwaysTerminated) {
    struct Case {
        size_t size;
        const char* expected;
    };
    const Case cases[] = {{1, ""}, {4, "Arv"}, {5, "Arvo"}, {6, "Arvok"}, {64, "Arvok"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Four spare bytes follow the size passed on. With size 4, "Arv" and its terminator fill
        // indexes 0 to 3, and index 4 must still hold 'Z'.
        std::string buffer(c.size + 4, 'Z');
        ASSERT_EQ(Qxpub_Device_GetName(buffer.data(), c.size), kqx_ok);
        EXPECT_STREQ(buffer.c_str(), c.expected);
        EXPECT_EQ(buffer[c.size], 'Z') << "nothing is written past the buffer";
    }
    char one = 'x';
    // Size 0 leaves no room even for the terminator, so the call is refused and the byte stays
    // unchanged.
    EXPECT_EQ(Qxpub_Device_GetName(&one, 0), kqx_invalid_param);
    EXPECT_EQ(one, 'x');
}

}  // namespace
