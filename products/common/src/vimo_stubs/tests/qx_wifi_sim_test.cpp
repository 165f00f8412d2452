/*
 * Exercises the simulated Wi-Fi calls against a frozen clock and a real message queue. Each test
 * gets a freshly created queue, but it receives state messages only once the test registers it.
 * The tests then change the state through the public calls and compare the return codes, the
 * filled buffers and the messages drained from the queue. The fixture itself sets no Wi-Fi state,
 * so a test that depends on one sets it first.
 */
#include "products/common/src/vimo_stubs/qx_wifi_sim.h"

#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"

namespace {

constexpr int64_t kNow = 1767225600;

class Wifi : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(kNow, 0);
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        // The queue system has to be up before a queue can be created. A failed assertion here
        // makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        listener = Qx_Vos_MsgQueueCreate("wifiq", 8, 8);
        ASSERT_GT(listener, 0);
    }
    void TearDown() override { FakeClock_Uninstall(); }
    tQxVosMsgQueueHandle listener = 0;
};

TEST_F(Wifi, IpTextOnlyWhileConnected) {
    char buffer[16] = {};
    uint32_t length = 0;
    ASSERT_EQ(Qxpub_Wifi_SetState(kqx_wifi_state_disconnected), kqx_ok);
    EXPECT_EQ(Qxpub_Wifi_GetIpText(buffer, sizeof(buffer), &length), kqx_error);
    ASSERT_EQ(Qxpub_Wifi_ConnectDefault(), kqx_ok);
    ASSERT_EQ(Qxpub_Wifi_GetIpText(buffer, sizeof(buffer), &length), kqx_ok);
    EXPECT_STREQ(buffer, "192.168.1.141");
    EXPECT_EQ(length, 13u);
    // The text needs only 14 bytes with its terminator, yet 15 is refused: the size check allows
    // for the longest IPv4 text, 15 characters plus the terminator, whatever the current address.
    EXPECT_EQ(Qxpub_Wifi_GetIpText(buffer, 15, &length), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Wifi_GetIpText(buffer, sizeof(buffer), nullptr), kqx_invalid_param);
    uint8_t has = 0;
    uint32_t address = 0;
    ASSERT_EQ(Qxpub_Wifi_GetIp(&has, &address), kqx_ok);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(address, QX_WIFI_IP_ADDRESS);
}

TEST_F(Wifi, MacTextNeedsEighteenBytes) {
    // Six hex pairs and five colons make 17 characters, and the terminator makes 18; the reported
    // length leaves the terminator out.
    char buffer[18] = {};
    uint32_t length = 0;
    EXPECT_EQ(Qxpub_Wifi_GetMacText(buffer, 17, &length), kqx_invalid_param);
    ASSERT_EQ(Qxpub_Wifi_GetMacText(buffer, sizeof(buffer), &length), kqx_ok);
    EXPECT_STREQ(buffer, "02:34:56:78:9A:BC");
    EXPECT_EQ(length, 17u);
}

TEST_F(Wifi, StateChangesReachListener) {
    ASSERT_EQ(Qxpub_Wifi_SetState(3), kqx_ok) << "no listener yet";
    EXPECT_TRUE(QxTest_Drain(listener).empty());
    ASSERT_EQ(Qxpub_Wifi_RegisterQueue(listener), kqx_ok);
    EXPECT_EQ(Qxpub_Wifi_SetState(4), kqx_invalid_param);
    ASSERT_EQ(Qxpub_Wifi_SetState(2), kqx_ok);
    ASSERT_EQ(Qxpub_Wifi_Disconnect(), kqx_ok);
    std::vector<QxTestMsg> events = QxTest_Drain(listener);
    // Two messages, from SetState(2) and Disconnect: the rejected state 4 posts nothing, and the 3
    // set before registration is not replayed.
    ASSERT_EQ(events.size(), 2u);
    for (const QxTestMsg& event : events) {
        EXPECT_EQ(event.type, kqx_msg_wifi);
        EXPECT_EQ(event.subtype, QX_WIFI_SUBTYPE_STATE);
        EXPECT_EQ(event.time, static_cast<uint32_t>(kNow));
        EXPECT_EQ(event.As<int32_t>(4), QX_WIFI_EVENT_SIGNAL);
    }
    EXPECT_EQ(events[0].As<uint32_t>(), 2u);
    EXPECT_EQ(events[1].As<uint32_t>(), 1u);
    ASSERT_EQ(Qxpub_Wifi_UnregisterStatusQueue(listener), kqx_ok);
    ASSERT_EQ(Qxpub_Wifi_SetState(3), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(listener).empty());
}

TEST_F(Wifi, FailingAndForcedConnections) {
    ASSERT_EQ(Qxpub_Wifi_RegisterQueue(listener), kqx_ok);
    ASSERT_EQ(Qxpub_Wifi_Connect(nullptr, 1), kqx_ok);
    EXPECT_EQ(Qxpub_Wifi_GetStateRaw(), 3u);
    EXPECT_EQ(Qxpub_Wifi_Connect(nullptr, 3), kqx_invalid_param);

    ASSERT_EQ(Qxpub_Wifi_SetFailing(1), kqx_ok);
    EXPECT_EQ(Qxpub_Wifi_GetStateRaw(), 0u);
    EXPECT_FALSE(Qxpub_Wifi_IsConnected());
    // Filled with 9 so that the 0 expected in status[1] must have been written by the call.
    uint8_t status[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(Qxpub_Wifi_GetStatus(status), kqx_ok);
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[1], 0);

    // While forced, Connect's answer follows the failing flag alone: failed with 1, ok with 0, and
    // the state stays 0 both times.
    Qxpub_Wifi_SetForced(1);
    EXPECT_EQ(Qxpub_Wifi_Connect(nullptr, 0), kqx_wifi_connect_failed);
    ASSERT_EQ(Qxpub_Wifi_SetFailing(0), kqx_ok);
    EXPECT_EQ(Qxpub_Wifi_Connect(nullptr, 0), kqx_ok);
    EXPECT_EQ(Qxpub_Wifi_GetStateRaw(), 0u) << "a forced answer connects nothing";

    std::vector<QxTestMsg> events = QxTest_Drain(listener);
    // Only the first Connect (3) and SetFailing(1) (0) post; the invalid argument, the forced
    // connects and SetFailing(0) add nothing.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].As<uint32_t>(), 3u);
    EXPECT_EQ(events[1].As<uint32_t>(), 0u);
    // Unforced again, as at the process's start, for a later run (--gtest_repeat).
    Qxpub_Wifi_SetForced(0);
}

TEST_F(Wifi, FixedRecords) {
    tQxWifiTestRecord record{};
    ASSERT_EQ(Qxpub_Wifi_GetTestRecord(&record), kqx_ok);
    EXPECT_EQ(record.first, 123);
    EXPECT_EQ(record.second, 456);
    EXPECT_EQ(record.third, 789u);
    uint32_t quality = 0;
    ASSERT_EQ(Qxpub_Wifi_GetSignalQuality(&quality), kqx_ok);
    EXPECT_EQ(quality, 25u);
    EXPECT_EQ(Qxpub_Wifi_GetState(nullptr), kqx_invalid_param);
}

}  // namespace
