// The button service's state machine under a fake clock: debounce, press, long
// press, single and double presses in both double-press modes, the interceptor
// slots and the long-press statistics of the middle button.
#include "qx_private/qx_service/qx_service_button.h"

#include <gtest/gtest.h>

#include <vector>

#include "products/common/src/vimo_stubs/qx_drivers_button_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_public_api/qxpub_button.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_timers.h"

namespace {

constexpr int64_t kStartS = 1800000000;

// One report as an interceptor received it. The word is the button index in its low bits plus
// event bits; in mode 0 these are 8 pressed, 16 long press, 32 single press, 64 released and 128
// double press.
struct Event {
    uint32_t at_ms;  // after the start
    uint32_t word;
    bool operator==(const Event& o) const { return at_ms == o.at_ms && word == o.word; }
};
// Lets a failed comparison print times and words instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << "{" << e.at_ms << " ms, " << e.word << "}"; }

// Global because an interceptor is a plain function without a context argument.
std::vector<Event> g_events;
uint32_t g_start_ticks = 0;

// Stamps each report with the time since SetUp. It has to return kqx_ok, as an interceptor that
// fails ends the process.
eQxStatus Record(uint32_t word) {
    g_events.push_back({Qx_Vos_GetTicksMs() - g_start_ticks, word});
    return kqx_ok;
}

class ButtonService : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        FakeClock_Install(kStartS, 0);
        // Read after the fake clock is installed, so that the test's times count from the fake
        // clock's start.
        g_start_ticks = Qx_Vos_GetTicksMs();
        queue_ = Qx_Vos_MsgQueueCreate("btnTestQ", 16, 4);
        ASSERT_GT(queue_, 0);
        Qx_ServiceButton_ResetForTest();
        ASSERT_EQ(Qx_ServiceButton_Init(112, queue_), kqx_ok);
        // Takes one of the two interceptor slots, which leaves one for the tests.
        ASSERT_EQ(Qx_ServiceButton_RegisterInterceptor(Record), kqx_ok);
        g_events.clear();
        // Set for each test, because the sequence test leaves mode 1 behind.
        Qxpub_Button_SetDoublePressMode(0);
    }
    void TearDown() override { FakeClock_Uninstall(); }

    // Hands what the driver posted to the service, as the service thread does.
    void Deliver() {
        for (const QxTestMsg& m : QxTest_Drain(queue_)) {
            ASSERT_EQ(m.type, kqx_msg_button);
            Qx_ServiceButton_HandleMsg(m.type, m.subtype, m.time, nullptr);
        }
    }
    // Runs the service's timer up to at_ms after the start.
    void RunTo(uint32_t at_ms) {
        // The first callback delivers what the driver queued; the second turns an expired timer
        // into the service's timer message without looking at the handle.
        QxTest_RunTimersTo(
            kStartS, g_start_ticks, at_ms, [this] { Deliver(); },
            [](tQxVosTimerHandle) { Qx_ServiceButton_HandleMsg(kqx_msg_timer, QX_BUTTON_TIMER_SUBTYPE, 0, nullptr); });
    }
    // The button goes down or up at at_ms.
    void Set(uint32_t button, bool down, uint32_t at_ms) {
        // Timers due before this edge must run first: for a release at 300 ms, the debounce step
        // of a press at 0 has to be handled at 10 ms.
        RunTo(at_ms);
        Qx_ButtonDriver_Inject(button, down ? 1 : 0);
        Deliver();
    }
    tQxVosMsgQueueHandle queue_ = 0;
};

// The times follow from three delays: 10 ms debounce, 500 ms more to a long press (10 + 500 = 510)
// and a 200 ms window after a release. A release at 300 is thus reported as single at 500, while a
// second press at 150 after a release at 100 becomes a double at 250. In mode 1 a single press
// reports 64 alone, and a double press reports 32 where mode 0 reports 128.
TEST_F(ButtonService, EventSequencesOfPressesInBothDoublePressModes) {
    struct Step {
        uint32_t at_ms;
        bool down;
    };
    struct Case {
        const char* what;
        uint32_t mode;
        std::vector<Step> steps;
        std::vector<Event> events;
    } cases[] = {
        {"a 5 ms bounce", 0, {{0, true}, {5, false}}, {}},
        {"a 300 ms press", 0, {{0, true}, {300, false}}, {{10, 8}, {500, 32}, {500, 64}}},
        {"two presses within the window",
         0,
         {{0, true}, {100, false}, {150, true}, {250, false}},
         {{10, 8}, {250, 128}, {250, 64}}},
        {"a 600 ms hold", 0, {{0, true}, {600, false}}, {{10, 8}, {510, 16}, {600, 64}}},
        {"a second press after the window",
         0,
         {{0, true}, {50, false}, {300, true}, {350, false}},
         {{10, 8}, {250, 32}, {250, 64}, {310, 8}, {550, 32}, {550, 64}}},
        {"a single press in mode 1", 1, {{0, true}, {300, false}}, {{10, 8}, {500, 64}}},
        {"a double press in mode 1",
         1,
         {{0, true}, {100, false}, {150, true}, {250, false}},
         {{10, 8}, {250, 32}, {250, 64}}},
    };
    // Cases share one clock that only moves forward, so each starts 10 s after the one before and
    // its expected times are shifted by base. The third case's report at 250 is expected at 20250.
    uint32_t base = 0;
    for (const Case& c : cases) {
        Qxpub_Button_SetDoublePressMode(c.mode);
        g_events.clear();
        for (const Step& s : c.steps) {
            Set(0, s.down, base + s.at_ms);
        }
        // Runs well past the last release, so a late or extra report would be recorded too.
        RunTo(base + 5000);
        std::vector<Event> expected;
        for (const Event& e : c.events) {
            expected.push_back({base + e.at_ms, e.word});
        }
        EXPECT_EQ(g_events, expected) << c.what;
        EXPECT_EQ(QxTest_NextTimer().id, 0u) << c.what << ": the timer stops once nothing is pending";
        base += 10000;
    }
}

// Index 2 is combined with each event bit, so the press arrives as 2 | 8 = 10. After a long press
// the release is reported at once, at 600, without waiting for the double-press window.
TEST_F(ButtonService, EventsCarryTheButtonIndex) {
    Set(2, true, 0);
    Set(2, false, 600);
    RunTo(2000);
    EXPECT_EQ(g_events, (std::vector<Event>{{10, 2 | 8}, {510, 2 | 16}, {600, 2 | 64}}));
}

TEST_F(ButtonService, TheDoublePressWindowCanBeChanged) {
    Qx_ServiceButton_SetDoubleClickTime(400);
    EXPECT_EQ(Qx_ServiceButton_GetDoubleClickTime(), 400);
    Set(0, true, 0);
    Set(0, false, 100);
    // The gap is 300 ms (400 - 100), too long for the 200 ms window the other tests see but inside
    // the new one.
    Set(0, true, 400);  // within 400 ms of the release
    Set(0, false, 450);
    RunTo(2000);
    EXPECT_EQ(g_events, (std::vector<Event>{{10, 8}, {450, 128}, {450, 64}}));
}

// SetUp already holds the first slot, so the first call here fills the second and the next is
// refused. With Record in both slots each bit shows up twice. The single press comes at 220, the
// release at 20 plus the 200 ms window.
TEST_F(ButtonService, TwoInterceptorsAtMost) {
    EXPECT_EQ(Qx_ServiceButton_RegisterInterceptor(Record), kqx_ok);
    EXPECT_EQ(Qx_ServiceButton_RegisterInterceptor(Record), kqx_error);
    Set(1, true, 0);
    Set(1, false, 20);
    RunTo(1000);
    EXPECT_EQ(g_events, (std::vector<Event>{
                            {10, 1 | 8}, {10, 1 | 8}, {220, 1 | 32}, {220, 1 | 32}, {220, 1 | 64}, {220, 1 | 64}}))
        << "both get the first bit, then both the release";
}

eQxStatus Refuse(uint32_t word) { return kqx_error; }

TEST_F(ButtonService, AnInterceptorThatFailsEndsTheProcess) {
    // The statement runs in a child process, so the failing interceptor stays out of this one. The
    // press reaches it at 10 ms, which is why running to 20 is enough; the child's error output
    // must contain the given text.
    EXPECT_DEATH(
        {
            Qx_ServiceButton_RegisterInterceptor(Refuse);
            Set(0, true, 0);
            RunTo(20);
        },
        "qx_service_button");
}

// The second press ends as a single at 1300, where 32 and 64 come together, so it adds no
// duration. The one duration kept runs from the long-press report to the release.
TEST_F(ButtonService, StatisticsCountEventsAndTimeTheMiddleButtonAfterALongPress) {
    Set(1, true, 0);
    Set(1, false, 700);  // long press at 510, release at 700
    Set(1, true, 1000);
    Set(1, false, 1100);
    RunTo(3000);  // single at 1300
    tQxButtonStats stats = Qx_ServiceButton_GetStats();
    EXPECT_EQ(stats.long_press[1], 1);
    EXPECT_EQ(stats.single[1], 1);
    EXPECT_EQ(stats.duration_count, 1u) << "the release of the long press is the only 64-only report";
    EXPECT_EQ(stats.durations[0][0], 190) << "700 - 510";
    Qx_ServiceButton_FlushStats();
    // The statistics are returned by value, so they must be fetched again to see the effect of the
    // flush.
    stats = Qx_ServiceButton_GetStats();
    EXPECT_EQ(stats.single[1], 0);
    EXPECT_EQ(stats.duration_count, 0u);
}

TEST(ButtonServiceHooks, DriverSettingsTheSimulatorLacksAreUnavailable) {
    EXPECT_EQ(Qxpub_Button_SetEcgSensitivity(), kqx_not_available);
    EXPECT_EQ(Qxpub_Button_UpdateSensitivity(), kqx_not_available);
    EXPECT_EQ(Qxpub_Button_Hook3(), kqx_not_available);
    EXPECT_EQ(Qxpub_Button_Hook4(), kqx_not_available);
}

}  // namespace
