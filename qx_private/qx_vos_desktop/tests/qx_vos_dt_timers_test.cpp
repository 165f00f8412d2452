// Software timers against a hand-set clock: the service thread runs for real and
// posts its expiries to a queue the test reads.
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_timers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos/qx_vos_timer_utils.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"

namespace {

// Monday 2026-12-21 12:00:00 UTC (the zone is UTC).
constexpr int64_t kNoon = 1798243200 - 5 * 86400 + 12 * 3600;
constexpr int64_t kMs = 1000000;

struct Expiry {
    eQxStatus rc;
    uint16_t type;
    uint16_t subtype;
    uint32_t length;
    uint32_t id;
};

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
        Qx_VosTimers_ResetForTest();
        queue_ = Qx_Vos_MsgQueueCreate("timerTestQ", 8, 8);
        ASSERT_GT(queue_, 0);
        FakeClock_Install(kNoon, 300 * kMs);
        service_ = std::thread([] { Qx_VosTimers_Service(nullptr); });
        ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&kicker_, queue_, 999));
    }
    void TearDown() override {
        Qx_VosTimers_Stop();
        service_.join();
        FakeClock_Uninstall();
    }
    // Moving the clock makes the service look at it again; a timer armed an
    // hour on after the move must neither fire nor hold back what is due.
    void Kick() { Qx_Vos_TimerEnableRelNow(kicker_, 3600 * 1000); }
    Expiry Receive(int32_t timeout_ms = 2000) {
        Expiry e{};
        uint8_t payload[8] = {};
        uint32_t time = 0;
        e.rc =
            Qx_Vos_MsgQueueReceive(queue_, timeout_ms, &e.type, &e.subtype, &time, payload, sizeof(payload), &e.length);
        memcpy(&e.id, payload, sizeof(e.id));
        return e;
    }
    static uint32_t Ms32(int64_t seconds, int64_t ms) { return static_cast<uint32_t>(seconds * 1000 + ms); }

    tQxVosMsgQueueHandle queue_ = 0;
    tQxVosTimerHandle kicker_ = 0;
    std::thread service_;
};

TEST_F(TimersTest, RelativeTimerPostsTimerTypeOwnerSubtypeAndId) {
    tQxVosTimerHandle id = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 42));
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(id));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(id, 0));
    Expiry e = Receive();
    ASSERT_EQ(kqx_ok, e.rc);
    EXPECT_EQ(kqx_msg_timer, e.type);
    EXPECT_EQ(42, e.subtype);
    EXPECT_EQ(4u, e.length);
    EXPECT_EQ(id, e.id);
    // One-shot: disarmed after it fired, nothing more arrives.
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(id));
    EXPECT_EQ(kqx_timeout, Receive(50).rc);
}

TEST_F(TimersTest, RelativeTimerWaitsForItsDueTime) {
    tQxVosTimerHandle id = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 1));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(id, 1500));
    EXPECT_EQ(Ms32(kNoon + 1, 800), Qx_Vos_TimerGetExpiryMs(id));
    EXPECT_EQ(kqx_timeout, Receive(50).rc);
    // No enable follows: the clock's move alone brings the expiry.
    FakeClock_AdvanceMs(1500);
    EXPECT_EQ(id, Receive().id);
}

TEST_F(TimersTest, SecondClockTimerFiresOnWholeSeconds) {
    tQxVosTimerHandle id = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 2));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelClock(id, kqx_Sec));  // enabled at 12:00:00.300
    EXPECT_EQ(Ms32(kNoon + 1, 0), Qx_Vos_TimerGetExpiryMs(id));
    EXPECT_EQ(kqx_timeout, Receive(50).rc);
    for (int n = 1; n <= 3; ++n) {
        FakeClock_Set(kNoon + n, 0);
        Kick();
        ASSERT_EQ(id, Receive().id) << n;
        EXPECT_EQ(Ms32(kNoon + n + 1, 0), Qx_Vos_TimerGetExpiryMs(id));
    }
}

TEST_F(TimersTest, ClockPeriodsAlignToTheirGrid) {
    struct {
        uint32_t code;
        int64_t start_ns;
        int64_t first_s;  // relative to noon
        int64_t first_ms;
    } cases[] = {
        {kqx_25ms, 10 * kMs, 0, 25},    {kqx_25ms, 990 * kMs, 1, 0},  // the grid wraps into the next second
        {kqx_500ms, 300 * kMs, 0, 500}, {kqx_100ms, 300 * kMs, 0, 400},
        {kqx_10Sec, 300 * kMs, 10, 0},  {kqx_Min, 300 * kMs, 60, 0},
        {kqx_Hour, 300 * kMs, 3600, 0}, {kqx_Day, 300 * kMs, 12 * 3600, 0},  // next midnight UTC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FakeClock_Set(kNoon, c.start_ns);
        tQxVosTimerHandle id = 0;
        ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 3));
        ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelClock(id, c.code));
        EXPECT_EQ(Ms32(kNoon + c.first_s, c.first_ms), Qx_Vos_TimerGetExpiryMs(id));
        Qx_Vos_TimerDelete(id);
    }
}

TEST_F(TimersTest, TwentyFiveMsTimerStaysOnTheGrid) {
    FakeClock_Set(kNoon, 10 * kMs);
    tQxVosTimerHandle id = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 4));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelClock(id, kqx_25ms));
    for (int64_t tick = 25; tick <= 100; tick += 25) {
        FakeClock_Set(kNoon, (tick + 3) * kMs);
        Kick();
        ASSERT_EQ(id, Receive().id) << tick;
        EXPECT_EQ(Ms32(kNoon, tick + 25), Qx_Vos_TimerGetExpiryMs(id));
    }
}

TEST_F(TimersTest, FullQueueIsLoggedAndTheTimerKeepsRunning) {
    tQxVosMsgQueueHandle tiny = 0;
    // The fixture's process already owns queues as a system process; a second is allowed.
    tiny = Qx_Vos_MsgQueueCreate("timerTiny", 1, 4);
    ASSERT_GT(tiny, 0);
    tQxVosTimerHandle id = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, tiny, 5));
    FakeClock_Set(kNoon, 10 * kMs);
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelClock(id, kqx_25ms));
    for (int64_t tick = 25; tick <= 50; tick += 25) {
        FakeClock_Set(kNoon, tick * kMs);
        Kick();
        // Wait until the service has reloaded past this tick.
        for (int i = 0; i < 400 && Qx_Vos_TimerGetExpiryMs(id) != Ms32(kNoon, tick + 25); ++i) {
            Qx_Vos_Sleep(5);
        }
        ASSERT_EQ(Ms32(kNoon, tick + 25), Qx_Vos_TimerGetExpiryMs(id));
    }
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(id));
    uint32_t used = 0;
    Qx_Vos_MsgQueueGetCounts(tiny, &used, nullptr);
    EXPECT_EQ(1u, used);
}

TEST_F(TimersTest, DailyRepeatingTimerRearmsForTheNextMaskedDay) {
    struct {
        uint16_t mask;
        int64_t days_to_next;
    } cases[] = {
        {0x81, 7},  // Monday only: one week later
        {0x89, 3},  // Monday and Thursday: Thursday
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        FakeClock_Set(kNoon, 0);
        tQxVosTimerHandle id = 0;
        ASSERT_EQ(kqx_ok, Qx_Vos_DailyTimerCreate(&id, queue_, 6));
        ASSERT_EQ(kqx_ok, Qx_Vos_DailyTimerEnable(id, 12, 0, 5, c.mask));
        EXPECT_EQ(Ms32(kNoon + 5, 0), Qx_Vos_TimerGetExpiryMs(id));
        FakeClock_Set(kNoon + 5, 0);
        Kick();
        ASSERT_EQ(id, Receive().id);
        EXPECT_TRUE(Qx_Vos_DailyTimerIsEnabled(id));
        EXPECT_EQ(Ms32(kNoon + 5 + c.days_to_next * 86400, 0), Qx_Vos_TimerGetExpiryMs(id));
        Qx_Vos_DailyTimerDelete(id);
    }
}

TEST_F(TimersTest, DailyTimerWithoutRepeatFiresOnce) {
    tQxVosTimerHandle id = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_DailyTimerCreate(&id, queue_, 7));
    ASSERT_EQ(kqx_ok, Qx_Vos_DailyTimerEnableSec(id, 12 * 3600 + 10, kQxVosDayMaskOnce));
    FakeClock_Set(kNoon + 10, 0);
    Kick();
    ASSERT_EQ(id, Receive().id);
    EXPECT_FALSE(Qx_Vos_DailyTimerIsEnabled(id));
    // A once timer whose time has passed today stays unarmed.
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_DailyTimerEnableSec(id, 11 * 3600, kQxVosDayMaskOnce));
    EXPECT_FALSE(Qx_Vos_DailyTimerIsEnabled(id));
}

TEST_F(TimersTest, DisabledOrDeletedTimerDoesNotFire) {
    tQxVosTimerHandle a = 0, b = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&a, queue_, 8));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&b, queue_, 9));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(a, 100));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(b, 100));
    EXPECT_EQ(kqx_ok, Qx_Vos_TimerDisable(a));
    EXPECT_EQ(kqx_ok, Qx_Vos_TimerDelete(b));
    EXPECT_EQ(0u, Qx_Vos_TimerGetExpiryMs(b));
    FakeClock_AdvanceMs(200);
    Kick();
    EXPECT_EQ(kqx_timeout, Receive(100).rc);
}

TEST_F(TimersTest, RefusedCallsReportTheirStatus) {
    tQxVosTimerHandle rel = 0, daily = 0;
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&rel, queue_, 1));
    ASSERT_EQ(kqx_ok, Qx_Vos_DailyTimerCreate(&daily, queue_, 1));
    const tQxVosTimerHandle unknown = 0x7FFFFFFF;
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_TimerEnableRelClock(rel, 11));
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_TimerEnableRelClock(rel, 0));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_TimerEnableRelClock(daily, kqx_Sec));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_TimerEnableRelNow(daily, 10));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_DailyTimerEnableSec(rel, 100, 0x81));
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_DailyTimerEnable(daily, 24, 0, 0, 0x81));
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_DailyTimerEnable(daily, 0, 60, 0, 0x81));
    EXPECT_EQ(kqx_invalid_param, Qx_Vos_DailyTimerEnable(daily, 0, 0, 60, 0x81));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_TimerEnableRelNow(unknown, 10));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_TimerDelete(unknown));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_TimerDisable(unknown));
    EXPECT_FALSE(Qx_Vos_TimerIsEnabled(unknown));
    EXPECT_EQ(0u, Qx_Vos_TimerGetExpiryMs(unknown));
}

TEST_F(TimersTest, TableHoldsOneHundredTenTimersAndIdsAreNotReused) {
    std::vector<tQxVosTimerHandle> ids;
    tQxVosTimerHandle id = 0;
    // The fixture's kicker holds one slot already. The size is written out: a
    // table of another size must fail here, not pass with its own constant.
    constexpr uint32_t kTimerSlots = 110;
    for (uint32_t i = 1; i < kTimerSlots; ++i) {
        ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 1)) << i;
        ids.push_back(id);
    }
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_TimerCreate(&id, queue_, 1));
    EXPECT_EQ(kqx_object_unavailable, Qx_Vos_DailyTimerCreate(&id, queue_, 1));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerDelete(ids[10]));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, 1));
    EXPECT_GT(id, ids.back());
}

// The service on the host's own clock, sleeping until the nearest due time:
// whatever order timers are armed in, and however an enable meets the service
// on its way to sleep or out of it, no expiry may be lost. Each wait below is
// an upper bound for a loaded machine, never a measure.
class TimersOnTheHostClock : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
        Qx_VosTimers_ResetForTest();
        queue_ = Qx_Vos_MsgQueueCreate("timerHostQ", 16, 8);
        ASSERT_GT(queue_, 0);
        service_ = std::thread([] { Qx_VosTimers_Service(nullptr); });
    }
    void TearDown() override {
        Qx_VosTimers_Stop();
        service_.join();
    }
    tQxVosTimerHandle Make(uint16_t subtype) {
        tQxVosTimerHandle id = 0;
        EXPECT_EQ(kqx_ok, Qx_Vos_TimerCreate(&id, queue_, subtype));
        return id;
    }
    // The id of the next expiry, 0 when none came within the bound.
    uint32_t Next(int32_t bound_ms = kBoundMs) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0, id = 0;
        if (Qx_Vos_MsgQueueReceive(queue_, bound_ms, &type, &subtype, &time, &id, sizeof(id), &length) != kqx_ok) {
            return 0;
        }
        return id;
    }
    static constexpr int32_t kBoundMs = 20000;
    tQxVosMsgQueueHandle queue_ = 0;
    std::thread service_;
};

// The service sleeps towards the later timer: the sooner one armed after it
// must move that wake-up forward, and the later one must not fire with it.
TEST_F(TimersOnTheHostClock, ASoonerTimerArmedWhileTheServiceSleepsFiresFirst) {
    const tQxVosTimerHandle later = Make(1);
    const tQxVosTimerHandle sooner = Make(2);
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(later, 3600 * 1000));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(sooner, 20));
    EXPECT_EQ(sooner, Next());
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(later));
    // And a later one armed while a sooner one is pending holds nothing back.
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(sooner, 20));
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(later, 3600 * 1000));
    EXPECT_EQ(sooner, Next());
    // A clock timer armed while the service sleeps on a one-shot an hour away.
    const tQxVosTimerHandle ticking = Make(3);
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelClock(ticking, kqx_25ms));
    EXPECT_EQ(ticking, Next());
    EXPECT_EQ(ticking, Next());
    Qx_Vos_TimerDisable(ticking);
}

// Owners that arm their timer again as each expiry reaches them, as the
// display's light sampling does, meet the service at every point of its way
// to sleep: three such timers, each re-armed for 0 to 3 ms, keep arriving.
TEST_F(TimersOnTheHostClock, TimersReArmedAsTheyFireKeepFiring) {
    const tQxVosTimerHandle ids[3] = {Make(4), Make(5), Make(6)};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(ids[i], i));
    }
    std::vector<int> fired(3, 0);
    for (int n = 0; n < 600; ++n) {
        const uint32_t id = Next();
        ASSERT_NE(0u, id) << "an expiry was lost after " << n << " (" << fired[0] << ", " << fired[1] << ", "
                          << fired[2] << ")";
        for (uint32_t i = 0; i < 3; ++i) {
            if (ids[i] == id) {
                ++fired[i];
                ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(id, static_cast<uint32_t>(n % 4)));
            }
        }
    }
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_GT(fired[i], 0) << i;
        Qx_Vos_TimerDisable(ids[i]);
    }
}

// A service asked to stop while it sleeps with nothing armed, or towards a
// timer a day away, returns (the fixture's join would hang otherwise); one
// started again finds the timers armed meanwhile.
TEST_F(TimersOnTheHostClock, StopEndsAServiceAsleepAndANewOneTakesOver) {
    const tQxVosTimerHandle far = Make(7);
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(far, 86400 * 1000));
    Qx_VosTimers_Stop();
    service_.join();
    const tQxVosTimerHandle near = Make(8);
    ASSERT_EQ(kqx_ok, Qx_Vos_TimerEnableRelNow(near, 0));
    EXPECT_EQ(0u, Next(100)) << "fired with no service";
    service_ = std::thread([] { Qx_VosTimers_Service(nullptr); });
    EXPECT_EQ(near, Next());
    EXPECT_TRUE(Qx_Vos_TimerIsEnabled(far));
}

}  // namespace
