// Start-up stage tracking on the real event-flag group.
#include "qx_private/qx_system/qxsys_init_tracking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

// Init runs before each test and clears the stages, so a test begins with none set although the
// group is shared by the whole process.
class InitTrackingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
        Qxsys_InitTracking_Init();
    }
};

TEST_F(InitTrackingTest, StageAboveEightIsRefusedAndSetsNothing) {
    EXPECT_EQ(kqx_invalid_param, Qxsys_InitTracking_SetStage(9));
    EXPECT_EQ(kqx_invalid_param, Qxsys_InitTracking_SetStage(31));
    EXPECT_EQ(0u, Qxsys_InitTracking_GetStages());
    EXPECT_EQ(kqx_ok, Qxsys_InitTracking_SetStage(8));
    // Stage n is bit n, so stage 8 alone reads as 0x100.
    EXPECT_EQ(0x100u, Qxsys_InitTracking_GetStages());
}

TEST_F(InitTrackingTest, TimedWaitsTimeOutWhileAStageIsMissing) {
    for (uint32_t stage = 0; stage < 8; ++stage) {
        ASSERT_EQ(kqx_ok, Qxsys_InitTracking_SetStage(stage));
    }
    // Stages 0 to 7 are set, which satisfies the mask 0x0FF. Waiting for all, or for 0x101, still
    // lacks bit 8 and runs into its timeout.
    EXPECT_EQ(kqx_timeout, Qxsys_InitTracking_WaitAllTimeout(20));
    EXPECT_EQ(kqx_ok, Qxsys_InitTracking_WaitMaskTimeout(0x0FF, 20));
    EXPECT_EQ(kqx_timeout, Qxsys_InitTracking_WaitMaskTimeout(0x101, 20));
    ASSERT_EQ(kqx_ok, Qxsys_InitTracking_SetStage(8));
    EXPECT_EQ(kqx_ok, Qxsys_InitTracking_WaitAllTimeout(20));
    // Waiting consumes nothing: every later waiter still sees all stages.
    EXPECT_EQ(kqx_ok, Qxsys_InitTracking_WaitAll());
    EXPECT_EQ(QXSYS_INIT_STAGES_ALL, Qxsys_InitTracking_GetStages());
}

TEST_F(InitTrackingTest, EveryWaiterWakesWhenTheLastStageArrives) {
    std::atomic<int> woken{0};
    std::thread a([&] {
        Qxsys_InitTracking_WaitAll();
        ++woken;
    });
    std::thread b([&] {
        // Stages 0 and 8 together. Stage 8 is set last, so both threads depend on the same final
        // step.
        Qxsys_InitTracking_WaitMask(0x101);
        ++woken;
    });
    // Nothing makes the threads wait before the stages are set. A thread that starts late returns
    // at once because the bits stay set, so the result does not depend on timing.
    for (uint32_t stage = 0; stage <= 8; ++stage) {
        Qxsys_InitTracking_SetStage(stage);
    }
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());
}

TEST_F(InitTrackingTest, NoInitThreadOnTheDesktop) {
    EXPECT_TRUE(Qxsys_InitTracking_NoInitThread());
    EXPECT_TRUE(Qxsys_InitTracking_IsInitThreadDone());
}

}  // namespace
