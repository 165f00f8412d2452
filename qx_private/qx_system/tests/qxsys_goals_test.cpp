/*
 * Drives the goals service through its public calls and checks thresholds, states, progress,
 * announcements and the stored record. The fixture clears the stored goals and the simulated
 * activity before Init, so its tests start from the defaults. Tests then set a step count in the
 * simulation, which makes the service check its goals and post a message to the queues subscribed
 * to a goal just reached. Draining a queue shows what was announced since the last drain. The
 * key-value store and the service outlive a single test, so what a test changes there must be
 * cleared or put back.
 */
#include "qx_private/qx_system/qxsys_goals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/tests/qx_alarm_test_env.h"
#include "tests/support/qx_test_queue.h"

using namespace alarmtest;

namespace {

// Before the service has started no handle can be given: registering fails
// with 0, frees its slot and does not wait on itself. The other tests start the
// service and it cannot be stopped, so this one runs in a process of its own
// (the exit status names the first check that failed).
TEST(GoalsBeforeStart, RegisteringFailsWithoutHanging) {
    // In this style gtest starts the test binary afresh for the child and runs just this test in
    // it, so the child does not inherit a service started by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InitPlatformOnce();
            tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("goalsQ0", 8, 4);
            if (queue <= 0) std::exit(1);
            if (Qxpub_Goals_Register(queue, 1) != 0) std::exit(2);
            if (Qxpub_Goals_Register(queue, 1) != 0) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// TearDown drops the subscriptions before it deletes the queue, so that none is left pointing at a
// queue that no longer exists.
class Goals : public ::testing::Test {
protected:
    void SetUp() override {
        InitPlatformOnce();
        FakeClock_Install(Monday0600(), 0);
        queue_ = Qx_Vos_MsgQueueCreate("goalsQ", 32, 4);
        ASSERT_GT(queue_, 0);
        // The defaults, whatever an earlier test stored, and no activity yet.
        Qx_Kv_Delete(SystemStore(), kqx_kv_key_goals);
        Qxsys_ActivitySim_ResetForTest();
        // Must follow the deletion of the record: Init falls back to the defaults only when it
        // finds no stored goals.
        ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
    }
    void TearDown() override {
        Qxsys_Goals_UnregisterAll();
        Qx_Vos_MsgQueueDelete(queue_);
        FakeClock_Uninstall();
    }

    // Empties the queue and returns the goal masks in order of arrival, so a second call sees only
    // newer messages. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::vector<uint32_t> Announced(tQxVosMsgQueueHandle queue) {
        std::vector<uint32_t> out;
        for (const QxTestMsg& m : QxTest_Drain(queue)) {
            EXPECT_EQ(kqx_msg_goals, m.type);
            EXPECT_EQ(0, m.subtype);
            out.push_back(m.As<uint32_t>(0));
        }
        return out;
    }

    tQxVosMsgQueueHandle queue_ = 0;
};

TEST_F(Goals, FreshStoreGetsTheDefaultsWithTheDistanceOfTheMeasurementSystem) {
    struct {
        uint32_t measurement;
        uint32_t distance;
    } const cases[] = {{0, 8045000}, {1, 5000000}};  // the settings keep only 0 and 1
    for (const auto& c : cases) {
        // The setting must be in place before Init, which picks the default distance by it. The
        // record is deleted again because the previous Init has already saved one.
        ASSERT_EQ(kqx_ok, QxSystemSettings_Put(kqx_system_setting_measurementType, &c.measurement, 4));
        Qx_Kv_Delete(SystemStore(), kqx_kv_key_goals);
        ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
        const uint32_t thresholds[QX_GOAL_COUNT] = {10000, 20000, c.distance, 100, 60, 22, 150};
        for (uint32_t goal = 0; goal < QX_GOAL_COUNT; goal++) {
            EXPECT_EQ(thresholds[goal], Qxpub_Goals_GetThreshold(goal)) << goal;
            // Only the weekly goal is active by default; the six daily ones wait for Activate.
            EXPECT_EQ(goal == kqx_goal_activeZoneMinWeekly, Qxpub_Goals_GetState(goal) != kqx_goal_inactive) << goal;
        }
        // 0 is also the index of the step goal, so this value alone does not tell whether a daily
        // goal has been activated.
        EXPECT_EQ(0u, Qxpub_Goals_GetPrimary());
        EXPECT_EQ(sizeof(tQxGoalsRecord), StoredLength(kqx_kv_key_goals)) << "the defaults are saved";
    }
    const uint32_t metric = 0;
    // SetUp clears the goals but not this setting, so it is put back to 0 for the tests that
    // follow.
    QxSystemSettings_Put(kqx_system_setting_measurementType, &metric, 4);
}

TEST_F(Goals, ReachedGoalIsAnnouncedOnceToSubscribersOfItsBit) {
    int32_t steps_sub = Qxpub_Goals_Register(queue_, 1u << kqx_goal_step);
    ASSERT_GT(steps_sub, 0);
    tQxVosMsgQueueHandle other = Qx_Vos_MsgQueueCreate("goalsQ2", 8, 4);
    // This subscriber asks for another goal and must stay silent throughout, which shows that the
    // mask filters the messages.
    ASSERT_GT(Qxpub_Goals_Register(other, 1u << kqx_goal_calorie), 0);
    ASSERT_EQ(kqx_ok, Qxpub_Goals_Activate(kqx_goal_step));
    EXPECT_EQ(0u, Qxpub_Goals_GetPrimary());
    EXPECT_EQ(uint32_t{kqx_goal_in_progress}, Qxpub_Goals_GetState(kqx_goal_step));

    // 9999 of 10000 steps is 99.99 percent; progress is cut to 99, not rounded, so 100 is never
    // shown before the goal is reached.
    Qxsys_ActivitySim_SetSteps(9999);
    EXPECT_EQ(99, Qxpub_Goals_GetProgress(kqx_goal_step));
    EXPECT_TRUE(Announced(queue_).empty());
    // Reaching the threshold exactly is enough. The message carries the goal's bit, 1 shifted by
    // 0, hence 1.
    Qxsys_ActivitySim_SetSteps(10000);
    EXPECT_EQ((std::vector<uint32_t>{1}), Announced(queue_));
    EXPECT_EQ(uint32_t{kqx_goal_notified}, Qxpub_Goals_GetState(kqx_goal_step));
    EXPECT_EQ(100, Qxpub_Goals_GetProgress(kqx_goal_step));
    Qxsys_ActivitySim_SetSteps(12000);
    EXPECT_TRUE(Announced(queue_).empty());
    EXPECT_TRUE(Announced(other).empty());

    // The reset clears progress and the notified state but not the simulated 12000 steps. The next
    // check therefore finds the goal reached once more and announces it.
    Qxsys_Goals_ResetDaily();
    EXPECT_EQ(uint32_t{kqx_goal_in_progress}, Qxpub_Goals_GetState(kqx_goal_step));
    EXPECT_EQ(0, Qxpub_Goals_GetProgress(kqx_goal_step));
    Qxsys_Goals_CheckAll();
    EXPECT_EQ((std::vector<uint32_t>{1}), Announced(queue_)) << "the console's update announces it again";
}

TEST_F(Goals, InactiveGoalFillsItsProgressButIsNeverAnnounced) {
    // 0x7F subscribes to all seven goals, so the silence below is due to the goal's state and not
    // to the mask.
    ASSERT_GT(Qxpub_Goals_Register(queue_, 0x7F), 0);
    Qxsys_ActivitySim_SetSteps(25000);
    // 25000 of 10000 steps would be 250 percent; progress stops at 100.
    EXPECT_EQ(100, Qxpub_Goals_GetProgress(kqx_goal_step));
    EXPECT_EQ(uint32_t{kqx_goal_inactive}, Qxpub_Goals_GetState(kqx_goal_step));
    EXPECT_TRUE(Announced(queue_).empty());
}

TEST_F(Goals, ActivateMakesOneDailyGoalPrimary) {
    ASSERT_EQ(kqx_ok, Qxpub_Goals_Activate(kqx_goal_distance));
    // The loop ends before the weekly goal, which is active from the start and is not touched by
    // the choice of a daily one.
    for (uint32_t goal = 0; goal < 6; goal++) {
        EXPECT_EQ(goal == kqx_goal_distance ? 1u : 0u, Qxpub_Goals_GetState(goal)) << goal;
    }
    EXPECT_EQ(uint32_t{kqx_goal_distance}, Qxpub_Goals_GetPrimary());
    EXPECT_EQ(kqx_invalid_param, Qxpub_Goals_Activate(kqx_goal_activeZoneMinWeekly));
    // Seven goals have indices 0 to 6; an index past them reads as threshold 0.
    EXPECT_EQ(0u, Qxpub_Goals_GetThreshold(7));
}

TEST_F(Goals, SubscriptionsAreLimitedAndFreedByUnregister) {
    // A mask must have at least one of the bits 0 to 6 and nothing above: 0 is empty and 128 is
    // bit 7. A bad mask gives -1, a full table 0, and a valid handle is above 0.
    EXPECT_EQ(-1, Qxpub_Goals_Register(queue_, 0));
    EXPECT_EQ(-1, Qxpub_Goals_Register(queue_, 128));
    std::vector<int32_t> handles;
    for (int i = 0; i < 8; i++) {
        handles.push_back(Qxpub_Goals_Register(queue_, 1));
        ASSERT_GT(handles.back(), 0) << i;
    }
    EXPECT_EQ(0, Qxpub_Goals_Register(queue_, 1));
    EXPECT_TRUE(Qxpub_Goals_IsRegistered(handles[3], true));
    EXPECT_EQ(kqx_ok, Qxpub_Goals_Unregister(handles[3]));
    EXPECT_FALSE(Qxpub_Goals_IsRegistered(handles[3], true));
    EXPECT_EQ(kqx_object_unavailable, Qxpub_Goals_Unregister(handles[3]));
    EXPECT_EQ(kqx_invalid_param, Qxpub_Goals_SetMask(handles[0], 0));
    EXPECT_EQ(kqx_object_unavailable, Qxpub_Goals_SetMask(handles[3], 1));
    // The table was full, so this succeeds only because Unregister gave its slot back.
    EXPECT_GT(Qxpub_Goals_Register(queue_, 1), 0);
}

TEST_F(Goals, StoredRecordsLoadBackIncludingTheEarlierFiveGoalLayout) {
    // Five pairs of threshold and active flag, 40 bytes. The step goal is set to 5000 and active;
    // the two goals this layout lacks must come from the defaults, 22 and 150.
    uint32_t v0[10] = {5000, 1, 1000, 0, 3000, 0, 10, 0, 30, 0};
    ASSERT_EQ(kqx_ok, Qx_Kv_Write(SystemStore(), kqx_kv_key_goals, sizeof v0, v0));
    ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
    EXPECT_EQ(5000u, Qxpub_Goals_GetThreshold(kqx_goal_step));
    EXPECT_NE(uint32_t{kqx_goal_inactive}, Qxpub_Goals_GetState(kqx_goal_step));
    EXPECT_EQ(22u, Qxpub_Goals_GetThreshold(kqx_goal_activeZoneMinDaily));
    EXPECT_EQ(uint32_t{kqx_goal_inactive}, Qxpub_Goals_GetState(kqx_goal_activeZoneMinDaily));
    EXPECT_EQ(150u, Qxpub_Goals_GetThreshold(kqx_goal_activeZoneMinWeekly));
    EXPECT_NE(uint32_t{kqx_goal_inactive}, Qxpub_Goals_GetState(kqx_goal_activeZoneMinWeekly));
    EXPECT_EQ(sizeof v0, StoredLength(kqx_kv_key_goals)) << "not rewritten";

    tQxGoalsRecord record{};
    record.goals[kqx_goal_altitude] = {40, 1};
    // The mask limits the change to the altitude goal. The zeros in the rest of the record are
    // ignored, which is why the step goal still reads 5000 after the reload.
    ASSERT_EQ(kqx_ok, Qxpub_Goals_Set(&record, 1u << kqx_goal_altitude));
    ASSERT_TRUE(Qxsys_Goals_SaveToFlash());
    ASSERT_EQ(kqx_ok, Qxsys_Goals_Init());
    EXPECT_EQ(40u, Qxpub_Goals_GetThreshold(kqx_goal_altitude));
    EXPECT_EQ(5000u, Qxpub_Goals_GetThreshold(kqx_goal_step));
}

}  // namespace
