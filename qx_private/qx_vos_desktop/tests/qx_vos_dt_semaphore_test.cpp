/*
 * Checks the OS layer's counting semaphore: how units are given and taken, how a take ends when
 * there are none, and how null is handled. Most tests compare returned statuses with the count
 * read back afterwards. One test releases a taker known to be blocked, and another lets givers and
 * takers race and then balances the totals.
 */
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_semaphore.h"

#include <gtest/gtest.h>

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

TEST(VosSemaphore, CountOneGivesOneUnitThenRefuses) {
    tQxVosSemaphore sem;
    ASSERT_EQ(Qx_Vos_SemaphoreCreate(&sem, "handover", 1), kqx_ok);
    EXPECT_STREQ(sem.name, "handover");
    EXPECT_EQ(Qx_Vos_SemaphoreTake(&sem, 0), kqx_ok);
    // A take with timeout 0 does not wait and reports unavailable, a different status from the
    // timeout that a real wait ends with below.
    EXPECT_EQ(Qx_Vos_SemaphoreTake(&sem, 0), kqx_semaphore_unavailable);

    const auto start = Clock::now();
    EXPECT_EQ(Qx_Vos_SemaphoreTake(&sem, 50), kqx_timeout);
    const int64_t elapsed = prv_elapsed_ms(start);
    // The wait of 50 ms may end up to 5 ms early.
    EXPECT_GE(elapsed, 45);
    EXPECT_LT(elapsed, 2000);

    EXPECT_EQ(Qx_Vos_SemaphoreGive(&sem), kqx_ok);
    EXPECT_EQ(Qx_Vos_SemaphoreGetCount(&sem), 1u);
    EXPECT_EQ(Qx_Vos_SemaphoreTake(&sem, 0), kqx_ok);
    EXPECT_EQ(Qx_Vos_SemaphoreGetCount(&sem), 0u);
    EXPECT_EQ(Qx_Vos_SemaphoreDelete(&sem), kqx_ok);
}

TEST(VosSemaphore, GiveCeilingStopsAtTheCeiling) {
    struct Case {
        uint32_t initial;
        uint32_t ceiling;
        uint32_t expected;
    };
    // A give at the ceiling still returns ok but adds nothing. With {3, 1, 3} the count starts
    // above the ceiling and is not pulled down to it, and a ceiling of 0 keeps an empty semaphore
    // empty.
    const Case cases[] = {{1, 1, 1}, {0, 1, 1}, {1, 2, 2}, {3, 1, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        tQxVosSemaphore sem;
        ASSERT_EQ(Qx_Vos_SemaphoreCreate(&sem, "ceiling", c.initial), kqx_ok);
        EXPECT_EQ(Qx_Vos_SemaphoreGiveCeiling(&sem, c.ceiling), kqx_ok);
        EXPECT_EQ(Qx_Vos_SemaphoreGetCount(&sem), c.expected) << c.initial << " under " << c.ceiling;
        Qx_Vos_SemaphoreDelete(&sem);
    }
}

TEST(VosSemaphore, GiveWakesABlockedTaker) {
    const uint32_t timeouts[] = {QX_VOS_WAIT_FOREVER, static_cast<uint32_t>(QX_TEST_WAIT_LIMIT_MS)};
    for (uint32_t timeout : timeouts) {
        tQxVosSemaphore sem;
        ASSERT_EQ(Qx_Vos_SemaphoreCreate(&sem, "wake", 0), kqx_ok);
        eQxStatus status = kqx_error;
        std::atomic<pid_t> taker_id{0};
        std::thread taker([&] {
            taker_id = QxTest_ThreadId();
            status = Qx_Vos_SemaphoreTake(&sem, timeout);
        });
        // The give must find the taker blocked, or no wake-up is tested.
        EXPECT_TRUE(QxTest_WaitBlocked(&taker_id));
        // The clock starts after the taker is seen blocked, so just the wake-up is timed.
        const auto start = Clock::now();
        Qx_Vos_SemaphoreGive(&sem);
        taker.join();
        EXPECT_EQ(status, kqx_ok) << timeout;
        EXPECT_LT(prv_elapsed_ms(start), 2000) << timeout;
        // The given unit went to the taker and must not also remain in the count.
        EXPECT_EQ(Qx_Vos_SemaphoreGetCount(&sem), 0u);
        Qx_Vos_SemaphoreDelete(&sem);
    }
}

// Every unit given reaches exactly one taker, with givers and takers racing.
TEST(VosSemaphore, NoUnitIsLostOrDoubledUnderContention) {
    constexpr int kThreads = 4;
    constexpr int kUnitsEach = 2000;
    tQxVosSemaphore sem;
    ASSERT_EQ(Qx_Vos_SemaphoreCreate(&sem, "contended", 0), kqx_ok);
    std::vector<std::thread> threads;
    // Sized before the threads start, so it never reallocates under them. Each taker writes its
    // own element, which makes a lock unnecessary.
    std::vector<int> taken(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&sem] {
            for (int i = 0; i < kUnitsEach; i++) {
                Qx_Vos_SemaphoreGive(&sem);
            }
        });
        threads.emplace_back([&sem, &taken, t] {
            for (int i = 0; i < kUnitsEach; i++) {
                // Odd rounds wait forever and even ones up to 10000 ms, so both ways of waiting
                // compete for the same units.
                const uint32_t timeout = (i % 2) ? QX_VOS_WAIT_FOREVER : 10000;
                if (Qx_Vos_SemaphoreTake(&sem, timeout) == kqx_ok) {
                    taken[t]++;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    int total = 0;
    for (int n : taken) {
        total += n;
    }
    // Four givers of 2000 units make 8000. A lost unit would leave a taker short or waiting, and a
    // doubled one would show in the total or the remaining count.
    EXPECT_EQ(total, kThreads * kUnitsEach);
    EXPECT_EQ(Qx_Vos_SemaphoreGetCount(&sem), 0u);
    Qx_Vos_SemaphoreDelete(&sem);
}

// These calls report null as an error and carry on, whereas delete ends the process.
TEST(VosSemaphore, NullSemaphoreIsAnError) {
    EXPECT_EQ(Qx_Vos_SemaphoreCreate(nullptr, "x", 0), kqx_error);
    EXPECT_EQ(Qx_Vos_SemaphoreTake(nullptr, 0), kqx_error);
    EXPECT_EQ(Qx_Vos_SemaphoreGive(nullptr), kqx_error);
    EXPECT_EQ(Qx_Vos_SemaphoreGiveCeiling(nullptr, 1), kqx_error);
}

TEST(VosSemaphoreDeathTest, DeletingNullIsFatal) {
    EXPECT_DEATH(Qx_Vos_SemaphoreDelete(nullptr), "qx_vos_dt_semaphore");
}

}  // namespace
