/*
 * Checks the simulated battery and charger through the messages they post to registered queues and
 * the values they read back. The fixture gives each test fresh registrations and two queues; a
 * test registers a queue, changes the level or the charger state, then drains the queue and
 * compares what arrived. Registering posts the current state at once, so tests drain that message
 * before looking for the effect of a later change. Battery queues are unregistered by handle,
 * charger queues by the id that registration returned. The last test runs registration against a
 * second thread that keeps changing the state.
 */
#include "products/common/src/vimo_stubs/qx_power_sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_queue.h"

namespace {

// Returns the subtypes in arrival order, so callers can compare the sequence as well as the set.
// It uses EXPECT because ASSERT needs a function that returns void.
std::vector<uint16_t> prv_subtypes(const std::vector<QxTestMsg>& msgs) {
    std::vector<uint16_t> subtypes;
    for (const QxTestMsg& msg : msgs) {
        EXPECT_EQ(msg.type, kqx_msg_charger);
        EXPECT_TRUE(msg.payload.empty());
        subtypes.push_back(msg.subtype);
    }
    return subtypes;
}

class Power : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        // Drops what an earlier test registered and restarts the charger ids, which the test of
        // registration ids relies on when it expects 1 and 2.
        Qx_PowerSim_ResetForTest();
        a = Qx_Vos_MsgQueueCreate("powa", 16, 8);
        b = Qx_Vos_MsgQueueCreate("powb", 16, 8);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
    }
    tQxVosMsgQueueHandle a = 0;
    tQxVosMsgQueueHandle b = 0;
};

TEST_F(Power, BatteryRegistrationPostsLevelAtOnceAndListsQueueOnce) {
    ASSERT_EQ(Qxpub_Battery_RegisterLevelQueue(a), kqx_ok);
    ASSERT_EQ(Qxpub_Battery_RegisterLevelQueue(a), kqx_ok);
    std::vector<QxTestMsg> first = QxTest_Drain(a);
    ASSERT_EQ(first.size(), 2u) << "each registration posts the level";
    EXPECT_EQ(first[0].type, kqx_msg_battery);
    EXPECT_EQ(first[0].subtype, 0);
    // The level comes first, followed by a zero byte.
    EXPECT_EQ(first[0].payload, (std::vector<uint8_t>{QX_BATTERY_INITIAL_LEVEL, 0}));

    // Level 0 is valid. A queue listed twice by the two registrations would receive this change
    // twice.
    ASSERT_EQ(Qxpub_Battery_SetLevel(0), kqx_ok);
    std::vector<QxTestMsg> set = QxTest_Drain(a);
    ASSERT_EQ(set.size(), 1u) << "listed once";
    EXPECT_EQ(set[0].payload, (std::vector<uint8_t>{0, 0}));
}

TEST_F(Power, BatteryLevelAbove100ChangesNothing) {
    ASSERT_EQ(Qxpub_Battery_RegisterLevelQueue(a), kqx_ok);
    // Removes the message posted by the registration, so an empty queue below means that the
    // refused level posted nothing.
    QxTest_Drain(a);
    EXPECT_EQ(Qxpub_Battery_SetLevel(101), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Battery_GetLevel(), QX_BATTERY_INITIAL_LEVEL);
    EXPECT_TRUE(QxTest_Drain(a).empty());
    ASSERT_EQ(Qxpub_Battery_SetLevel(100), kqx_ok);
    EXPECT_EQ(Qxpub_Battery_GetLevel(), 100);
}

TEST_F(Power, BatteryUnregisterStopsPosts) {
    EXPECT_EQ(Qxpub_Battery_RegisterLevelQueue(0), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Battery_UnregisterLevelQueue(0), kqx_invalid_param);
    // A usable handle that was never registered is not found, while handle 0 is refused as an
    // argument.
    EXPECT_EQ(Qxpub_Battery_UnregisterLevelQueue(a), kqx_not_found);
    ASSERT_EQ(Qxpub_Battery_RegisterLevelQueue(a), kqx_ok);
    ASSERT_EQ(Qxpub_Battery_RegisterLevelQueue(b), kqx_ok);
    ASSERT_EQ(Qxpub_Battery_UnregisterLevelQueue(a), kqx_ok);
    QxTest_Drain(a);
    QxTest_Drain(b);
    ASSERT_EQ(Qxpub_Battery_SetLevel(42), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(a).empty());
    EXPECT_EQ(QxTest_Drain(b).size(), 1u);
}

TEST_F(Power, ChargerEventsFollowMaskConnectionFirst) {
    struct Case {
        uint32_t mask;
        std::vector<uint16_t> subtypes;
    };
    // Bit 0 of the mask selects subtype 0 and bit 1 selects subtype 1, the connection event, which
    // arrives first when both are chosen. Bits 2 and 3 are accepted but add no event here: 15
    // gives the same as 3, and 12 gives nothing.
    const Case cases[] = {{0, {}}, {1, {0}}, {2, {1}}, {3, {1, 0}}, {15, {1, 0}}, {12, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("chg", 8, 4);
        ASSERT_GT(q, 0);
        int32_t id = Qxpub_Charger_RegisterQueue(q, c.mask);
        ASSERT_GT(id, 0);
        EXPECT_EQ(prv_subtypes(QxTest_Drain(q)), c.subtypes) << "at registration";
        // From the second case on this repeats the state already set, and the events are still
        // expected: each successful call posts, whether or not the value differs.
        ASSERT_EQ(Qxpub_Charger_SetState(kqx_charger_charging, 1), kqx_ok);
        EXPECT_EQ(prv_subtypes(QxTest_Drain(q)), c.subtypes) << "on a change";
        // Unregistered before the queue is deleted, so the next case's change is not posted to a
        // dead handle.
        ASSERT_EQ(Qxpub_Charger_UnregisterQueue(id), kqx_ok);
        ASSERT_EQ(Qx_Vos_MsgQueueDelete(q), kqx_ok);
    }
}

TEST_F(Power, ChargerUnregisterTakesRegistrationId) {
    EXPECT_EQ(Qxpub_Charger_RegisterQueue(0, 3), QX_CHARGER_ERR_BAD_ARGUMENT);
    // 16 is the first bit above the accepted range of 0 to 15.
    EXPECT_EQ(Qxpub_Charger_RegisterQueue(a, 16), QX_CHARGER_ERR_BAD_ARGUMENT);
    // Queue handles and registration ids are both small numbers; a third queue
    // keeps them apart.
    tQxVosMsgQueueHandle c = Qx_Vos_MsgQueueCreate("powc", 16, 8);
    // Above 2, the handle cannot equal either id handed out below, so passing it as an id must
    // find nothing.
    ASSERT_GT(c, 2);
    int32_t first = Qxpub_Charger_RegisterQueue(c, 2);
    int32_t second = Qxpub_Charger_RegisterQueue(b, 3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // The mask of 1 given here is ignored. The change below still yields subtype 1, from the first
    // mask of 2, and not subtype 0.
    EXPECT_EQ(Qxpub_Charger_RegisterQueue(c, 1), first) << "a listed queue keeps its record";
    QxTest_Drain(c);
    ASSERT_EQ(Qxpub_Charger_SetState(kqx_charger_connected, 1), kqx_ok);
    EXPECT_EQ(prv_subtypes(QxTest_Drain(c)), std::vector<uint16_t>{1}) << "and its first mask";

    EXPECT_EQ(Qxpub_Charger_UnregisterQueue(c), kqx_not_found) << "the queue is not the id";
    EXPECT_EQ(Qxpub_Charger_UnregisterQueue(0), kqx_invalid_param);
    EXPECT_EQ(Qxpub_Charger_UnregisterQueue(first), kqx_ok);
    EXPECT_EQ(Qxpub_Charger_UnregisterQueue(first), kqx_not_found);
    QxTest_Drain(b);
    ASSERT_EQ(Qxpub_Charger_SetState(kqx_charger_disconnected, 0), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(c).empty());
    EXPECT_EQ(QxTest_Drain(b).size(), 2u);
    // Id 1 is free again by now, but the count goes on after 2, so an old id cannot remove a newer
    // registration.
    EXPECT_EQ(Qxpub_Charger_RegisterQueue(c, 3), 3) << "ids are not reused";
}

TEST_F(Power, ChargerStateReadsBack) {
    struct Case {
        uint32_t state;
        uint8_t connected;
        bool charging;
    };
    // Charging follows the state alone and connection follows the flag alone: state 3 with the
    // flag at 0 reads as charging but not connected.
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {3, 0, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(Qxpub_Charger_SetState(c.state, c.connected), kqx_ok);
        // Starts at a value no case uses, so a getter that returned success without writing would
        // be caught.
        uint32_t state = 99;
        ASSERT_EQ(Qxpub_Charger_GetState(&state), kqx_ok);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(Qxpub_Charger_IsCharging(), c.charging) << c.state;
        EXPECT_EQ(Qxpub_Charger_IsConnected(), c.connected != 0) << c.state;
    }
    EXPECT_EQ(Qxpub_Charger_GetState(nullptr), kqx_invalid_param);
}

TEST_F(Power, TemperatureFaultAcceptsOnlyKnownValues) {
    const uint32_t known[] = {1, 2, 3, 12, 0};
    for (uint32_t fault : known) {
        ASSERT_EQ(Qxpub_Charger_SetTemperatureFault(fault), kqx_ok) << fault;
        uint32_t read = 99;
        ASSERT_EQ(Qxpub_Charger_GetTemperatureFault(&read), kqx_ok);
        EXPECT_EQ(read, fault);
    }
    // Gives the refused values below something to leave untouched; the final read must still
    // return it.
    ASSERT_EQ(Qxpub_Charger_SetTemperatureFault(kqx_charger_fault_cold), kqx_ok);
    // 4 and 11 are the two ends of the gap between the accepted 3 and 12, and 13 is the first
    // value above them.
    for (uint32_t fault : {4u, 11u, 13u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Qxpub_Charger_SetTemperatureFault(fault), kqx_invalid_param) << fault;
    }
    uint32_t read = 0;
    ASSERT_EQ(Qxpub_Charger_GetTemperatureFault(&read), kqx_ok);
    EXPECT_EQ(read, static_cast<uint32_t>(kqx_charger_fault_cold));
    EXPECT_EQ(Qxpub_Charger_GetTemperatureFault(nullptr), kqx_invalid_param);
}

// Applications register and unregister on their own threads while the control
// server pushes levels: the walk must never meet a freed record.
TEST_F(Power, RegistrationsWhileLevelsArePushed) {
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        uint8_t level = 0;
        while (!stop.load()) {
            Qxpub_Battery_SetLevel(level);
            Qxpub_Charger_SetState(level % 4, level & 1);
            // Runs 0 to 100 and back to 0, so no level is refused, while level % 4 steps through
            // the four charger states.
            level = static_cast<uint8_t>((level + 1) % 101);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(Qxpub_Battery_RegisterLevelQueue(a), kqx_ok);
        int32_t id = Qxpub_Charger_RegisterQueue(b, 3);
        ASSERT_GT(id, 0);
        ASSERT_EQ(Qxpub_Battery_UnregisterLevelQueue(a), kqx_ok);
        ASSERT_EQ(Qxpub_Charger_UnregisterQueue(id), kqx_ok);
        // Emptied in every round so that messages from the setter do not pile up over the 2000
        // rounds.
        QxTest_Drain(a);
        QxTest_Drain(b);
    }
    // Must come before the join, since the setter loops until it sees the flag.
    stop.store(true);
    setter.join();
}

}  // namespace
