// Settings handles: providers and their refusals, the slot and per-application
// limits, change messages to every subscriber, channels closed under a handle, and
// the settings pushed into the platform when they change.
#include "qx_private/qx_settings/qx_settings_mgr.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_settings.h"

// The platform's receivers of the applied settings, replaced at link time (the
// wrapped names are the functions' linker names).
static std::vector<int32_t> g_utc_offsets;
static std::vector<uint8_t> g_hrm_values;
// The part after __wrap_ is the mangled name, where ij stands for the int and unsigned int
// parameters. Changing either type renames the symbol, and this replacement would no longer catch
// the call.
extern "C" eQxStatus __wrap__Z19Qx_Vos_SetUtcOffsetij(int32_t seconds, uint32_t second_argument) {
    EXPECT_EQ(second_argument, 10u);
    g_utc_offsets.push_back(seconds);
    return kqx_ok;
}
extern "C" void __wrap__Z19Qx_Hrm_ApplySettingh(uint8_t value) { g_hrm_values.push_back(value); }

namespace {

constexpr uint8_t kApp = 5;

// Gives each test a started settings manager at a fixed time with no change pending, and releases
// the handles and queues that were made through its helpers.
class SettingsMgr : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(1800000000, 0);
        ASSERT_EQ(QxTestSettings_Init(), kqx_ok);
        // Nothing stored and no change waiting, whatever an earlier test left.
        QxSystemSettings_ResetForTest();
        QxTestSettings_ServiceQueue();
        QxTestSettings_DeliverChanges();
        // Cleared last, because the start and reset above may push values of their own and the
        // tests compare the whole list.
        g_utc_offsets.clear();
        g_hrm_values.clear();
    }
    void TearDown() override {
        // Handles are closed before the queues their subscriptions send to are deleted. A handle
        // the test closed itself just answers kqx_object_unavailable, which is ignored here.
        for (int32_t h : opened) {
            Qx_SettingsMgr_Close(h);
        }
        for (tQxVosMsgQueueHandle queue : queues) {
            Qx_Vos_MsgQueueDelete(queue);
        }
        FakeClock_Uninstall();
    }
    // A subscriber's queue, deleted with the test.
    tQxVosMsgQueueHandle Queue(const char* name) {
        const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, 8, 4);
        if (queue > 0) {
            queues.push_back(queue);
        }
        return queue;
    }
    // Passes a refusal (0 or negative) through to the test but records only real handles, so
    // opened[4] is the fifth successful open.
    int32_t Open(tQxVosMsgQueueHandle queue = 0) {
        const int32_t h = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, queue);
        if (h > 0) {
            opened.push_back(h);
        }
        return h;
    }
    std::vector<int32_t> opened;
    std::vector<tQxVosMsgQueueHandle> queues;
};

// Setting ids of the change messages queued for a subscriber.
std::vector<uint16_t> Changes(tQxVosMsgQueueHandle queue) {
    // Reading empties the queue, so a second call returns only what arrived since the first. The
    // payload is a 16-bit setting id.
    std::vector<uint16_t> ids;
    for (const QxTestMsg& m : QxTest_Drain(queue)) {
        EXPECT_EQ(m.type, kqx_msg_settings);
        EXPECT_EQ(m.subtype, 0);
        EXPECT_EQ(m.payload.size(), 2u);
        ids.push_back(m.As<uint16_t>());
    }
    return ids;
}

TEST_F(SettingsMgr, OnlyTheSystemProviderGivesHandlesAndRefusalsTakeNoSlot) {
    // A refused provider or process gives a negative number, while a full table gives 0, so a
    // caller has to test for a handle greater than 0.
    EXPECT_EQ(Qx_SettingsMgr_Open(0, 0), -9) << "the empty provider refuses a system process with 9";
    EXPECT_EQ(Qx_SettingsMgr_Open(2, 0), -1);
    QxTest_RunAsProcess(kApp, [] { EXPECT_EQ(Qx_SettingsMgr_Open(0, 0), -1); });
    // Filling every slot after three refused opens shows that none of them kept one; otherwise the
    // last round would already fail.
    for (uint32_t i = 0; i < QX_SETTINGS_HANDLES; ++i) {
        ASSERT_GT(Open(), 0) << i;
    }
    EXPECT_EQ(Open(), 0) << "the twelfth open";
    EXPECT_EQ(Qx_SettingsMgr_Close(opened[4]), kqx_ok);
    EXPECT_EQ(Qx_SettingsMgr_Close(opened[4]), kqx_object_unavailable);
    const int32_t again = Open();
    EXPECT_GT(again, 0) << "a closed slot is free again";
    // A reused slot must come back under a different number, or whoever still holds the closed
    // handle would reach the new owner's.
    EXPECT_NE(again, opened[4]) << "with a new handle";
}

TEST_F(SettingsMgr, AnApplicationHoldsTwoHandlesAndOnlyItsOwn) {
    const int32_t system_handle = Open();
    ASSERT_GT(system_handle, 0);
    QxTest_RunAsProcess(kApp, [&] {
        const int32_t a = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        const int32_t b = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0);
        EXPECT_GT(a, 0);
        EXPECT_GT(b, 0);
        // The limit of two per application has its own answer, -2, and applies although the table
        // still has free slots.
        EXPECT_EQ(Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, 0), -2);
        uint32_t value = 0;
        // Starts at 9 so that the 0 expected below proves a failed Get writes the length too.
        uint32_t length = 9;
        // Another process's handle is treated as if it did not exist: Get and Set answer
        // kqx_not_found, Close answers kqx_object_unavailable.
        EXPECT_EQ(Qx_SettingsMgr_Get(system_handle, kqx_system_setting_vibe, &value, 4, &length), kqx_not_found);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(Qx_SettingsMgr_Set(system_handle, kqx_system_setting_vibe, &value, 4), kqx_not_found);
        EXPECT_EQ(Qx_SettingsMgr_Close(system_handle), kqx_object_unavailable);
        EXPECT_EQ(Qx_SettingsMgr_Get(a, kqx_system_setting_vibe, &value, 4, &length), kqx_ok);
        EXPECT_EQ(value, 1u);
        EXPECT_EQ(length, 4u);
        // Opened directly rather than through Open(), so TearDown does not know these two and they
        // are closed here.
        Qx_SettingsMgr_Close(a);
        Qx_SettingsMgr_Close(b);
    });
    // The refused third open left its slot free: the system fills all the rest.
    for (uint32_t i = 1; i < QX_SETTINGS_HANDLES; ++i) {
        // Counting starts at 1 because system_handle already holds one slot.
        ASSERT_GT(Open(), 0) << i;
    }
}

TEST_F(SettingsMgr, AChangeReachesEverySubscriberOnceAndTheSameValueNone) {
    const tQxVosMsgQueueHandle q1 = Queue("sub1");
    const tQxVosMsgQueueHandle q2 = Queue("sub2");
    const int32_t writer = Open(q1);
    ASSERT_GT(writer, 0);
    ASSERT_GT(Open(q2), 0);
    ASSERT_GT(Open(), 0) << "a handle without a queue hears nothing";
    const uint32_t off = 0;
    // The default is 1, so 0 is a real change. Set only posts the announcement; the subscribers'
    // queues fill when DeliverChanges runs.
    ASSERT_EQ(Qx_SettingsMgr_Set(writer, kqx_system_setting_vibe, &off, 4), kqx_ok);
    // Counts changed settings, not messages sent: one change gives 1 although two queues receive
    // it.
    EXPECT_EQ(QxTestSettings_DeliverChanges(), 1u);
    EXPECT_EQ(Changes(q1), std::vector<uint16_t>{11}) << "the writer's own queue too";
    EXPECT_EQ(Changes(q2), std::vector<uint16_t>{11});
    // Writing the same value again is still a success for the caller; only the announcement is
    // left out.
    ASSERT_EQ(Qx_SettingsMgr_Set(writer, kqx_system_setting_vibe, &off, 4), kqx_ok);
    EXPECT_EQ(QxTestSettings_DeliverChanges(), 0u);
    EXPECT_TRUE(Changes(q1).empty());
    const uint32_t bad = 2;
    EXPECT_EQ(Qx_SettingsMgr_Set(writer, kqx_system_setting_vibe, &bad, 4), kqx_invalid_param);
    uint16_t wrong = 0;
    uint32_t length = 9;
    // The buffer must have exactly the setting's size; 2 bytes for a 4-byte setting is refused and
    // the length set to 0.
    EXPECT_EQ(Qx_SettingsMgr_Get(writer, kqx_system_setting_vibe, &wrong, 2, &length), kqx_invalid_param);
    EXPECT_EQ(length, 0u);
}

TEST_F(SettingsMgr, AClosedChannelStopsChangesButKeepsTheHandle) {
    const tQxVosMsgQueueHandle queue = Queue("sub");
    const int32_t handle = Open(queue);
    ASSERT_GT(handle, 0);
    // The subscription is the only channel of type 60 on that queue.
    tQxHandle channel = Qx_Handle_FindNext(Qx_Vos_MsgChannelHandleTable(), 0, 127, kqx_msg_settings);
    ASSERT_GT(channel, 0);
    // Closes the subscription's channel without telling the settings manager, whose handle still
    // refers to it.
    ASSERT_EQ(Qx_Vos_MsgChannelClose(channel), kqx_ok);
    const uint32_t dim = 1;
    // The lost channel must not turn a write into an error; only the notification is gone.
    EXPECT_EQ(Qx_SettingsMgr_Set(handle, kqx_system_setting_backlight, &dim, 4), kqx_ok);
    QxTestSettings_DeliverChanges();
    EXPECT_TRUE(Changes(queue).empty());
    uint32_t value = 0;
    EXPECT_EQ(Qx_SettingsMgr_Get(handle, kqx_system_setting_backlight, &value, 4, nullptr), kqx_ok);
    EXPECT_EQ(value, 1u);
}

TEST_F(SettingsMgr, ClosingAHandleClosesItsSubscription) {
    const tQxVosMsgQueueHandle queue = Queue("sub");
    const int32_t handle = Qx_SettingsMgr_Open(QX_SETTINGS_PROVIDER_SYSTEM, queue);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(Qx_SettingsMgr_Close(handle), kqx_ok);
    // The search covers the whole channel table, so it relies on earlier tests having closed their
    // subscriptions in TearDown.
    EXPECT_EQ(Qx_Handle_FindNext(Qx_Vos_MsgChannelHandleTable(), 0, 127, kqx_msg_settings), 0);
    EXPECT_FALSE(Qx_SettingsMgr_IsValidHandle(handle));
}

TEST_F(SettingsMgr, TimeZoneAndHeartRateSettingsReachThePlatform) {
    const int32_t handle = Open();
    g_utc_offsets.clear();
    // The second half is the offset in minutes: 60 becomes 60 * 60 = 3600 seconds in the call to
    // the platform.
    const int16_t zone[2] = {0, 60};
    ASSERT_EQ(Qx_SettingsMgr_Set(handle, kqx_system_setting_time_zone, zone, 4), kqx_ok);
    // The value arrives during Set itself; unlike the change messages it does not wait for
    // DeliverChanges.
    EXPECT_EQ(g_utc_offsets, std::vector<int32_t>{3600});
    const uint32_t hrm = 1;
    ASSERT_EQ(Qx_SettingsMgr_Set(handle, kqx_system_setting_hrm, &hrm, 4), kqx_ok);
    EXPECT_EQ(g_hrm_values, std::vector<uint8_t>{1});
    QxSystemSettings_Reset();
    // The default offset is -480 minutes, so the reset adds -28800 seconds as the second and last
    // call.
    EXPECT_EQ(g_utc_offsets, (std::vector<int32_t>{3600, -480 * 60})) << "a reset applies the default zone";
}

TEST_F(SettingsMgr, TheSystemProviderAnswersItsFurtherOperationsWithFixedStatuses) {
    const int32_t handle = Open();
    EXPECT_EQ(Qx_SettingsMgr_ExtOp1(handle, 0, 0, 0), kqx_nothing_to_do);
    EXPECT_EQ(Qx_SettingsMgr_ExtOp2(handle, 0), kqx_msg_not_handled);
    EXPECT_EQ(Qx_SettingsMgr_ExtOp3(handle, 0, 0), kqx_cluster_no_cluster);
    // Handle 0 gets kqx_not_found instead of the fixed status, so the handle is checked before the
    // operation is answered.
    EXPECT_EQ(Qx_SettingsMgr_ExtOp1(0, 0, 0, 0), kqx_not_found);
    const uint32_t on = 1;
    // This setter and the next take no setting id; reading back by id shows which setting each one
    // writes.
    EXPECT_EQ(Qx_SettingsMgr_SetAirplaneMode(handle, &on, 4), kqx_ok);
    EXPECT_EQ(QxSystemSettings_Get_Primitive(kqx_system_setting_airplane_mode), 1u);
    EXPECT_EQ(Qx_SettingsMgr_SetSetting37(handle, &on, 4), kqx_ok);
    EXPECT_EQ(QxSystemSettings_Get_Primitive(kqx_system_setting_aod_app_available), 1u);
}

}  // namespace
