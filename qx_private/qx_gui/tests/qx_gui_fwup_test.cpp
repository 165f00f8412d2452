// Firmware-update progress as its registered client sees it, with the
// animation's pauses moving the fake clock.
#include "qx_private/qx_gui/qx_gui_fwup.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_queue.h"

namespace {

struct Sent {
    uint32_t state;
    uint32_t percent;
    int64_t at;  // fake milliseconds
    bool operator==(const Sent& o) const { return state == o.state && percent == o.percent && at == o.at; }
};

std::vector<std::pair<int64_t, int64_t>> g_times;

void FakeSleep(uint32_t ms) { FakeClock_AdvanceMs(ms); }

class Fwup : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(1700000000, 0);
        Qx_Vos_MsgQueueInit();
        start_ = FakeClock_NowMs();
        Qx_gui_fwup_SetSleepFn(&FakeSleep);
        Qx_gui_fwup_ResetForTest();
        queue_ = Qx_Vos_MsgQueueCreate("fwuptest", 60, 32);
        ASSERT_EQ(kqx_ok, Qx_gui_fwup_RegisterClient(queue_));
    }
    void TearDown() override {
        Qx_gui_fwup_UnregisterClient(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
        Qx_gui_fwup_SetSleepFn(nullptr);
        FakeClock_Uninstall();
    }
    // Every message so far as (state, percent); at is not recorded by the queue, so 0.
    std::vector<std::pair<uint32_t, uint32_t>> Drain() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (;;) {
            QxTestMsg m = QxTest_Receive(queue_);
            if (m.status != kqx_ok) {
                return out;
            }
            EXPECT_EQ(kqx_msg_fwup, m.type);
            out.emplace_back(m.subtype, m.As<uint32_t>());
        }
    }
    tQxVosMsgQueueHandle queue_ = 0;
    int64_t start_ = 0;
};

using Msgs = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(Fwup, JumpIsShownInStepsHundredMsApart) {
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_Begin());
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetTotal(100));
    EXPECT_EQ((Msgs{{1, 0}}), Drain());
    int64_t begun = FakeClock_NowMs();
    // Within 100 ms of the last message nothing is sent but the percent still moves.
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetProgress(50));
    tQxGuiFwupStatus status{};
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_GetStatus(&status));
    EXPECT_EQ(25u, status.percent);
    EXPECT_EQ(2u, status.state);
    EXPECT_EQ((Msgs{}), Drain());
    EXPECT_EQ(begun, FakeClock_NowMs());
    // 100 ms later a jump from 25 to 50 of the bar: 35, 45, 50 with a pause after the first two.
    FakeClock_AdvanceMs(100);
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetProgress(100));
    EXPECT_EQ((Msgs{{2, 35}, {2, 45}, {2, 50}}), Drain());
    EXPECT_EQ(begun + 300, FakeClock_NowMs());
}

TEST_F(Fwup, FreshProgressSendsTenTwentyTwentyFive) {
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_Begin());
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetTotal(100));
    Drain();
    int64_t begun = FakeClock_NowMs();
    FakeClock_AdvanceMs(100);
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetProgress(50));
    EXPECT_EQ((Msgs{{2, 10}, {2, 20}, {2, 25}}), Drain());
    EXPECT_EQ(begun + 300, FakeClock_NowMs());
    // Past the whole transfer the bar is full.
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetProgress(200));
    tQxGuiFwupStatus status{};
    Qx_gui_fwup_GetStatus(&status);
    EXPECT_EQ(100u, status.percent);
    Drain();
    // A begin while in progress does nothing.
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_Begin());
    EXPECT_EQ((Msgs{}), Drain());
}

TEST_F(Fwup, EndStates) {
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_Begin());
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetTotal(100));
    FakeClock_AdvanceMs(100);
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_AddPercent(40));
    Drain();
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetState(5));
    EXPECT_EQ((Msgs{{5, 40}}), Drain());
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetState(5));
    EXPECT_EQ((Msgs{}), Drain());
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetState(3));
    EXPECT_EQ((Msgs{{3, 100}}), Drain());
    // Progress outside state 2 does nothing.
    ASSERT_EQ(kqx_ok, Qx_gui_fwup_SetProgress(10));
    EXPECT_EQ((Msgs{}), Drain());
}

TEST(FwupDeath, SetStateTwoIsFatal) {
    EXPECT_DEATH(Qx_gui_fwup_SetState(2), QX_TEST_FATAL_AT("qx_private/qx_gui/qx_gui_fwup.cpp", 160));
}

}  // namespace
