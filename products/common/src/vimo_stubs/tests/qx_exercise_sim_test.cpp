/*
 * Drives the simulated exercise detection, swim laps and pool length setting, and checks the
 * messages they post to a queue. The fixture resets both simulations and creates that queue for
 * each test, under a fake clock that moves only when told to, so lap times are exact. Draining
 * between steps keeps old messages out of the next check.
 */
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"

#include <gtest/gtest.h>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"

namespace {

constexpr int64_t kStart = 1767225600;

class Exercise : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(kStart, 0);
        Qxsys_ActivitySim_ResetForTest();
        Qx_ExerciseSim_ResetForTest();
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        app = Qx_Vos_MsgQueueCreate("exapp", 8, 32);
        ASSERT_GT(app, 0);
    }
    void TearDown() override { FakeClock_Uninstall(); }
    // The milliseconds wrap at 2^32 before the division, so the result runs from 0 to 4294967. The
    // lap record's mark_s is compared with it and has to wrap the same way.
    uint32_t NowS() const {
        return static_cast<uint32_t>(static_cast<uint64_t>(FakeClock_NowMs()) % 0x100000000ull / 1000);
    }
    tQxVosMsgQueueHandle app = 0;
};

TEST_F(Exercise, AutodetectPostsOnlyEnabledAndWantedEvents) {
    // The console's "s.autodetect" types 0..4.
    const uint32_t kTypeEvents[] = {1, 2, 4, 8, 16};
    // 0x1F holds all five event bits, so the mask is not what keeps four of the injected events
    // from being posted.
    ASSERT_EQ(Qxsys_ExerciseDetect_Register(app, 0x1F), kqx_ok);
    for (uint32_t event : kTypeEvents) {
        ASSERT_EQ(Qxsys_ExerciseDetect_Inject(event), kqx_ok);
    }
    std::vector<QxTestMsg> posts = QxTest_Drain(app);
    ASSERT_EQ(posts.size(), 1u) << "pause and stop detection are never enabled";
    EXPECT_EQ(posts[0].type, kqx_msg_exercise_detect);
    EXPECT_EQ(posts[0].subtype, 16);
    EXPECT_TRUE(posts[0].payload.empty());

    // Enabling pause lets event 1 through while 4 stays held back. 3 combines two bits of the
    // mask, yet it posts nothing and still returns kqx_ok.
    ASSERT_EQ(Qxsys_ExerciseDetect_SetPauseEnabled(1), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseDetect_Inject(1), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseDetect_Inject(4), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseDetect_Inject(3), kqx_ok) << "not an event";
    posts = QxTest_Drain(app);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].subtype, 1);

    // Registering the same queue again replaces its mask: 16 was posted under 0x1F and is now
    // dropped. Event 1 is still enabled and in the new mask, so its silence further down comes
    // from unregistering alone.
    ASSERT_EQ(Qxsys_ExerciseDetect_Register(app, 0x01), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseDetect_Inject(16), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(app).empty()) << "run not in the mask";
    ASSERT_EQ(Qxsys_ExerciseDetect_Unregister(app), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseDetect_Inject(1), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(app).empty());
}

TEST_F(Exercise, LapBeforeStartPostsNothing) {
    EXPECT_EQ(Qxsys_SwimSim_Lap(QX_SWIM_SUBTYPE_LAP), kqx_ok);
    EXPECT_EQ(Qxsys_SwimSim_LapEnd(), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(app).empty());
}

TEST_F(Exercise, LapsReportDistanceSpeedAndMark) {
    ASSERT_EQ(Qxsys_SwimSim_Start(app), kqx_ok);
    uint32_t start_s = NowS();
    FakeClock_AdvanceMs(30000);
    ASSERT_EQ(Qxsys_SwimSim_Lap(QX_SWIM_SUBTYPE_LAP), kqx_ok);
    ASSERT_EQ(Qxsys_SwimSim_LapEnd(), kqx_ok);  // within the same second
    std::vector<QxTestMsg> posts = QxTest_Drain(app);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].type, kqx_msg_exercise_stats);
    EXPECT_EQ(posts[0].subtype, QX_SWIM_SUBTYPE_LAP);
    ASSERT_EQ(posts[0].payload.size(), 21u);
    tQxSwimLapRecord lap = posts[0].As<tQxSwimLapRecord>();
    EXPECT_EQ(lap.laps, 1);
    EXPECT_EQ(lap.distance, 3200u);
    // Speed is the lap's distance over its whole seconds, in integers: 3200 / 30 = 106.
    EXPECT_EQ(lap.speed, 3200u / 30);
    EXPECT_EQ(lap.mark_s, start_s);
    EXPECT_EQ(lap.seconds, 30);
    EXPECT_EQ(lap.kind, 32);
    EXPECT_EQ(lap.one, 1);

    EXPECT_EQ(posts[1].subtype, QX_SWIM_SUBTYPE_LAP_END);
    // The lap end counts as a lap of its own, adding another 3200. Its mark is the time of the
    // previous lap, and with zero seconds elapsed the speed must be 0 instead of a division by
    // zero.
    tQxSwimLapRecord end = posts[1].As<tQxSwimLapRecord>();
    EXPECT_EQ(end.laps, 2);
    EXPECT_EQ(end.distance, 6400u);
    EXPECT_EQ(end.speed, 0u) << "no whole second since the last lap";
    EXPECT_EQ(end.mark_s, start_s + 30);

    ASSERT_EQ(Qxsys_SwimSim_Stop(), kqx_ok);
    ASSERT_EQ(Qxsys_SwimSim_Lap(QX_SWIM_SUBTYPE_LAP), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(app).empty());
}

TEST_F(Exercise, PoolLengthInYardsIsStoredAsMetresQ7) {
    ASSERT_EQ(Qxpub_UserSettings_SetPoolLength(25, 0), kqx_ok);
    // The stored length shows in the lap distance.
    ASSERT_EQ(Qxsys_SwimSim_Start(app), kqx_ok);
    ASSERT_EQ(Qxsys_SwimSim_Lap(QX_SWIM_SUBTYPE_LAP), kqx_ok);
    std::vector<QxTestMsg> posts = QxTest_Drain(app);
    ASSERT_EQ(posts.size(), 1u);
    // In Q7 a metre is 128, so 2924 is about 22.84 m for 25 yards, where 25 m gives 3200.
    EXPECT_EQ(posts[0].As<tQxSwimLapRecord>().distance, 2924u);

    struct Case {
        uint8_t length;
        uint8_t metric;
    };
    const Case cases[] = {{25, 0}, {25, 1}, {50, 1}, {50, 0}, {0, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(Qxpub_UserSettings_SetPoolLength(c.length, c.metric), kqx_ok);
        // 9 is neither of the valid flags, so a getter that leaves metric unwritten fails the
        // check.
        uint8_t length = 0, metric = 9;
        ASSERT_EQ(Qxpub_UserSettings_GetPoolLength(&length, &metric), kqx_ok);
        EXPECT_EQ(length, c.length) << static_cast<int>(c.length) << (c.metric ? " m" : " yd");
        EXPECT_EQ(metric, c.metric);
    }
    uint8_t untouched = 77;
    ASSERT_EQ(Qxpub_UserSettings_GetPoolLength(&untouched, nullptr), kqx_ok);
    EXPECT_EQ(untouched, 77) << "nothing written without both outs";
}

}  // namespace
