#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_flags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"
#include "tests/support/qx_test_wait.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t prv_elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// The group's bits as a zero-timeout any-wait on each bit sees them.
uint32_t prv_bits(tQxVosEventFlags* group) {
    uint32_t actual = 0;
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (Qx_Vos_EventFlagsWait(group, bit, &actual, 0, 0, 0) == kqx_ok) {
            return actual;
        }
    }
    return 0;
}

// Blocks until some thread is queued on the group.
void prv_wait_for_waiter(tQxVosEventFlags* group) {
    for (int i = 0; i < 5000; i++) {
        pthread_mutex_lock(&group->mutex);
        const bool queued = !Qxutil_List_IsEmpty(&group->waiters);
        pthread_mutex_unlock(&group->mutex);
        if (queued) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "no waiter queued";
}

struct VosFlags : ::testing::Test {
    void SetUp() override { ASSERT_EQ(Qx_Vos_EventFlagsCreate(&group, "SysIntEG"), kqx_ok); }
    void TearDown() override { EXPECT_EQ(Qx_Vos_EventFlagsDelete(&group), kqx_ok); }
    tQxVosEventFlags group;
};

TEST_F(VosFlags, WaitAllTimesOutWhileOneBitIsMissing) {
    ASSERT_EQ(Qx_Vos_EventFlagsSet(&group, 0x3, 1), kqx_ok);
    uint32_t actual = 0xDEAD;
    const auto start = Clock::now();
    EXPECT_EQ(Qx_Vos_EventFlagsWait(&group, 0x6, &actual, 1, 0, 20), kqx_timeout);
    const int64_t elapsed = prv_elapsed_ms(start);
    EXPECT_GE(elapsed, 14);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(actual, 0xDEADu) << "a timed-out wait leaves actual alone";
    EXPECT_EQ(Qx_Vos_EventFlagsWait(&group, 0x6, nullptr, 1, 0, 0), kqx_timeout) << "timeout 0 only tests";
}

TEST_F(VosFlags, SatisfiedWaitReturnsAtOnceAndClearsOnlyTheMask) {
    struct Case {
        uint32_t mask;
        uint8_t all;
        uint8_t clear;
        eQxStatus expected;
        uint32_t bits_after;
    };
    const Case cases[] = {
        {0x6, 0, 0, kqx_ok, 0x3},       // any: bit 1 is enough
        {0x6, 0, 1, kqx_ok, 0x1},       // any with clear: 0x2 goes, 0x1 stays
        {0x3, 1, 1, kqx_ok, 0x0},       // all with clear
        {0x6, 1, 1, kqx_timeout, 0x3},  // not satisfied: nothing cleared
        {0x8, 0, 1, kqx_timeout, 0x3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Qx_Vos_EventFlagsSet(&group, 0, 0), kqx_ok);
        ASSERT_EQ(Qx_Vos_EventFlagsSet(&group, 0x3, 1), kqx_ok);
        uint32_t actual = 0;
        EXPECT_EQ(Qx_Vos_EventFlagsWait(&group, c.mask, &actual, c.all, c.clear, 0), c.expected) << c.mask;
        if (c.expected == kqx_ok) {
            EXPECT_EQ(actual, 0x3u) << "actual is the flags before clearing";
        }
        EXPECT_EQ(prv_bits(&group), c.bits_after) << c.mask << " all " << int(c.all) << " clear " << int(c.clear);
    }
}

TEST_F(VosFlags, SetWithoutOrMasksTheFlags) {
    Qx_Vos_EventFlagsSet(&group, 0x3, 1);
    Qx_Vos_EventFlagsSet(&group, 0x1, 0);
    EXPECT_EQ(prv_bits(&group), 0x1u);
    Qx_Vos_EventFlagsSet(&group, ~0x1u, 0);
    EXPECT_EQ(prv_bits(&group), 0x0u);
}

TEST_F(VosFlags, SetWakesABlockedWaiterOnlyWhenItsWaitHolds) {
    const uint32_t timeouts[] = {QX_VOS_WAIT_FOREVER, 5000};
    for (uint32_t timeout : timeouts) {
        Qx_Vos_EventFlagsSet(&group, 0, 0);
        std::atomic<bool> done{false};
        eQxStatus status = kqx_error;
        uint32_t actual = 0;
        std::thread waiter([&] {
            status = Qx_Vos_EventFlagsWait(&group, 0x5, &actual, 1, 1, timeout);
            done = true;
        });
        prv_wait_for_waiter(&group);
        Qx_Vos_EventFlagsSet(&group, 0x1, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(done) << "half of an all-wait must not wake it";
        Qx_Vos_EventFlagsSet(&group, 0x4 | 0x8, 1);
        waiter.join();
        EXPECT_EQ(status, kqx_ok);
        EXPECT_EQ(actual, 0xDu);
        EXPECT_EQ(prv_bits(&group), 0x8u) << "only the waiter's mask is cleared";
    }
}

TEST_F(VosFlags, TwoWaitersClearingTheSameBitBothWake) {
    uint32_t actual[2] = {0, 0};
    eQxStatus status[2] = {kqx_error, kqx_error};
    std::thread first([&] { status[0] = Qx_Vos_EventFlagsWait(&group, 0x2, &actual[0], 0, 1, 5000); });
    prv_wait_for_waiter(&group);
    std::thread second([&] { status[1] = Qx_Vos_EventFlagsWait(&group, 0x2, &actual[1], 0, 1, QX_VOS_WAIT_FOREVER); });
    // Wait until both are queued: the list then has two nodes.
    for (int i = 0; i < 5000; i++) {
        pthread_mutex_lock(&group.mutex);
        tQxutilListNode* last = nullptr;
        tQxutilListNode* first_node = nullptr;
        Qxutil_List_GetFirst(&group.waiters, &first_node);
        Qxutil_List_GetLast(&group.waiters, &last);
        pthread_mutex_unlock(&group.mutex);
        if (first_node != nullptr && first_node != last) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Qx_Vos_EventFlagsSet(&group, 0x2, 1);
    first.join();
    second.join();
    EXPECT_EQ(status[0], kqx_ok);
    EXPECT_EQ(status[1], kqx_ok);
    EXPECT_EQ(actual[0], 0x2u);
    EXPECT_EQ(actual[1], 0x2u);
    EXPECT_EQ(prv_bits(&group), 0u);
}

// A setter that satisfies a clearing wait takes the bits on the waiter's behalf;
// if it comes during the last step before the deadline, the waiter must still
// report success, or the bits are gone and nobody saw them.
TEST_F(VosFlags, BitsTakenForAWaiterNearItsDeadlineAreNeverLost) {
    for (int round = 0; round < 120; round++) {
        Qx_Vos_EventFlagsSet(&group, 0, 0);
        eQxStatus status = kqx_error;
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            status = Qx_Vos_EventFlagsWait(&group, 0x1, nullptr, 1, 1, 8);
            done = true;
        });
        // On a loaded machine the 8 ms wait may come and go before it is seen
        // queued; then this round's race is already decided without a setter.
        for (int i = 0; i < 5000 && !done; i++) {
            pthread_mutex_lock(&group.mutex);
            const bool queued = !Qxutil_List_IsEmpty(&group.waiters);
            pthread_mutex_unlock(&group.mutex);
            if (queued) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 16)));
        Qx_Vos_EventFlagsSet(&group, 0x1, 1);
        waiter.join();
        const uint32_t left = prv_bits(&group);
        if (status == kqx_ok) {
            EXPECT_EQ(left, 0u) << "round " << round;
        } else {
            ASSERT_EQ(status, kqx_timeout);
            EXPECT_EQ(left, 0x1u) << "round " << round << ": the bit was taken but the wait reported a timeout";
        }
    }
}

// Two threads hand a bit back and forth without a time limit, each set racing
// the other thread on its way to sleep: a set that lands between the waiter's
// last look and its sleep must still wake it, or the hand-over stops for good.
// A thread stuck that way is left behind (it ends with the test's process), so
// the groups and counters outlive the test; each run of the test starts them
// afresh (--gtest_repeat).
TEST(VosFlagsRace, SetsRacingAWaiterOnItsWayToSleepAreNeverLost) {
    static tQxVosEventFlags ping;
    static tQxVosEventFlags pong;
    ASSERT_EQ(Qx_Vos_EventFlagsCreate(&ping, "ping"), kqx_ok);
    ASSERT_EQ(Qx_Vos_EventFlagsCreate(&pong, "pong"), kqx_ok);
    constexpr int kRounds = 20000;
    static std::atomic<int> answered{0};
    static std::atomic<int> rounds{0};
    answered = 0;
    rounds = 0;
    std::thread other([] {
        for (int i = 0; i < kRounds; i++) {
            Qx_Vos_EventFlagsWait(&ping, 0x4, nullptr, 0, 1, QX_VOS_WAIT_FOREVER);
            Qx_Vos_EventFlagsSet(&pong, 0x8, 1);
            answered++;
        }
    });
    std::thread one([] {
        for (int i = 0; i < kRounds; i++) {
            Qx_Vos_EventFlagsSet(&ping, 0x4, 1);
            Qx_Vos_EventFlagsWait(&pong, 0x8, nullptr, 0, 1, QX_VOS_WAIT_FOREVER);
            rounds++;
        }
    });
    const bool finished = QxTest_WaitUntil([] { return rounds.load() == kRounds; });
    EXPECT_TRUE(finished) << "stopped after " << rounds.load() << " rounds and " << answered.load() << " answers";
    if (!finished) {
        other.detach();
        one.detach();
        return;
    }
    other.join();
    one.join();
    EXPECT_EQ(Qx_Vos_EventFlagsDelete(&ping), kqx_ok);
    EXPECT_EQ(Qx_Vos_EventFlagsDelete(&pong), kqx_ok);
}

// One set wakes every waiter it satisfies, however many there are, and none
// that it does not. As above, a waiter that never wakes is left behind with
// the group and counters it uses; each run starts them afresh.
TEST(VosFlagsMany, OneSetWakesEveryWaiterItSatisfiesAndNoOther) {
    static tQxVosEventFlags group;
    ASSERT_EQ(Qx_Vos_EventFlagsCreate(&group, "many"), kqx_ok);
    constexpr int kWaiters = 20;
    static std::atomic<int> woken{0};
    static std::atomic<int> other_woken{0};
    woken = 0;
    other_woken = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; i++) {
        waiters.emplace_back([] {
            uint32_t actual = 0;
            Qx_Vos_EventFlagsWait(&group, 0x10, &actual, 0, 0, QX_VOS_WAIT_FOREVER);
            if (actual == 0x30) {
                woken++;
            }
        });
    }
    std::thread other_bit([] {
        Qx_Vos_EventFlagsWait(&group, 0x1, nullptr, 0, 1, QX_VOS_WAIT_FOREVER);
        other_woken++;
    });
    // Every waiter queued: the list has kWaiters + 1 nodes.
    const bool all_queued = QxTest_WaitUntil([] {
        pthread_mutex_lock(&group.mutex);
        int queued = 0;
        tQxutilListNode* node = nullptr;
        for (eQxStatus walk = Qxutil_List_GetFirst(&group.waiters, &node); walk == kqx_ok && node != nullptr;
             walk = Qxutil_List_GetNext(&group.waiters, &node)) {
            queued++;
        }
        pthread_mutex_unlock(&group.mutex);
        return queued == kWaiters + 1;
    });
    ASSERT_TRUE(all_queued);
    Qx_Vos_EventFlagsSet(&group, 0x30, 1);
    const bool all_woken = QxTest_WaitUntil([] { return woken.load() == kWaiters; });
    EXPECT_TRUE(all_woken) << woken.load() << " of " << kWaiters << " woke";
    EXPECT_EQ(other_woken.load(), 0) << "the waiter on another bit woke";
    Qx_Vos_EventFlagsSet(&group, 0x1, 1);
    EXPECT_TRUE(QxTest_WaitUntil([] { return other_woken.load() == 1; }));
    for (std::thread& t : waiters) {
        if (all_woken) {
            t.join();
        } else {
            t.detach();
        }
    }
    other_bit.join();
    EXPECT_EQ(prv_bits(&group), 0x30u);
    if (all_woken) {
        EXPECT_EQ(Qx_Vos_EventFlagsDelete(&group), kqx_ok);
    }
}

TEST(VosFlagsDeathTest, DeletingAGroupWithAWaiterIsFatal) {
    EXPECT_DEATH(
        {
            static tQxVosEventFlags group;
            Qx_Vos_EventFlagsCreate(&group, "doomed");
            std::thread([] { Qx_Vos_EventFlagsWait(&group, 0x1, nullptr, 0, 0, QX_VOS_WAIT_FOREVER); }).detach();
            prv_wait_for_waiter(&group);
            Qx_Vos_EventFlagsDelete(&group);
        },
        "qx_vos_dt_flags");
}

}  // namespace
