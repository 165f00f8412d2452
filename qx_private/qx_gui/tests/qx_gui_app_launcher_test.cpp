// The launcher on a test thread that plays the system application: it feeds the
// owner queue's messages to the launcher and posts what an application would.
// Applications are real processes whose runner blocks until the test lets it end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/switcher/switcher_main.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_gui/qx_gui_tool_hooks.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "tests/support/fake_app_runner.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_wait.h"

namespace {

// Guards g_statuses and g_console, which the hooks append to and the tests read. It is not
// recursive, so a test must not call the launcher while holding it: a hook that fired then would
// wait for its own thread.
std::mutex g_mutex;
std::vector<tQxLauncherStateMsg> g_statuses;  // what the control server was told
std::vector<std::string> g_console;           // developer console messages
// Run number n, counted from 0, blocks until this is greater than n. Storing 1 therefore frees the
// first run and leaves the second blocked (1 > 1 is false), while 1000 frees every run a test
// could start.
std::atomic<int32_t> g_released{0};           // runs allowed to end, in start order
// Also hands each run its number, so it counts threads that entered the runner, not launches that
// were accepted.
std::atomic<int32_t> g_started{0};

eQxStatus prv_status(const void* record) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The record arrives untyped and is copied under the lock, so the stored entry does not depend
    // on how long the caller keeps its own.
    tQxLauncherStateMsg m;
    memcpy(&m, record, sizeof(m));
    g_statuses.push_back(m);
    return kqx_ok;
}
eQxStatus prv_bridge_state(int32_t* state) {
    *state = 4;
    return kqx_ok;
}
eQxStatus prv_console(uint32_t kind, uint32_t severity, const char* text) {
    (void)kind;
    (void)severity;
    // Only the text is kept, because the tests compare whole messages and count them; the kind and
    // the severity play no part.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_console.emplace_back(text);
    return kqx_ok;
}
// Filled by position: the functions must stay in the places of the members they stand for, and the
// null entries are hooks this test does not supply.
const tQxGuiToolHooks kHooks = {nullptr,     nullptr, prv_status, nullptr, prv_bridge_state,
                                prv_console, nullptr, nullptr,    nullptr};

// Lets the tests launch bare ids such as 5 to 8 without installing anything. One test swaps in a
// stricter check half way through.
bool prv_always_installed(uint32_t app_id) {
    (void)app_id;
    return true;
}

// Messages go in through owner_ and come out through switcher_ and app_queues_. The launcher
// handles an event only when Pump, Post, WaitExit or Heartbeat passes it on, so states change at
// known points of the test and can be checked straight after the call.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_Init(nullptr);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        // The runs and reports of an earlier test in this process are over.
        {
            // The inner scope gives the lock back before the launcher is started, since the hooks
            // take the same mutex.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_statuses.clear();
            g_console.clear();
        }
        g_released.store(0);
        g_started.store(0);
        FakeAppRunner_SetBody([](int32_t, char**) {
            // fetch_add returns the count before the addition, so the first run gets 0 and ends
            // once g_released reaches 1. The number is captured by value because each thread waits
            // for its own.
            const int32_t mine = g_started.fetch_add(1);
            QxTest_WaitUntil([mine] { return g_released.load() > mine; });
        });
        // The hooks and the installed check are in place before Init, so nothing the launcher does
        // from its start on can miss them.
        Qx_GuiTools_SetHooks(&kHooks);
        Qx_Gui_Launcher_SetInstalledCheck(prv_always_installed);
        owner_ = Qx_Vos_MsgQueueCreate("sysq", 60, 32);
        switcher_ = Qx_Vos_MsgQueueCreate("swq", 60, 32);
        // The switcher makes its queue known when its context is created.
        switcher_context_.queue = switcher_;
        Switcher_Main_SetQueue(switcher_);
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown.
        ASSERT_EQ(Qx_Gui_Launcher_Init(owner_), kqx_ok);
    }

    void TearDown() override {
        // Frees whatever is still blocked. Without it the wait below could not see the exits of
        // applications a test left running.
        g_released.store(1000);
        // Every application thread reports its end before the queues go.
        QxTest_WaitUntil([this] {
            // Counts the exits without feeding them. An exit that reached the launcher could start
            // a waiting application, and the number of processes to wait for would grow.
            Pump(false);
            return exits_ >= ProcessesCreated();
        });
        // The launcher and the switcher let go of their queues first; only then are the queues
        // deleted, so neither is left holding a dead handle.
        Qx_Gui_Launcher_Deinit();
        Switcher_Main_SetQueue(0);
        Qx_GuiTools_SetHooks(nullptr);
        Qx_Gui_Launcher_SetInstalledCheck(nullptr);
        for (tQxVosMsgQueueHandle q : app_queues_) {
            Qx_Vos_MsgQueueDelete(q);
        }
        Qx_Vos_MsgQueueDelete(owner_);
        Qx_Vos_MsgQueueDelete(switcher_);
        FakeAppRunner_Reset();
    }

    // Processes created so far: each entered state 1 once.
    static int32_t ProcessesCreated() {
        // Counted from the status hook's records rather than from g_started, so a process whose
        // thread has not yet reached the runner is waited for too. The lock must not already be
        // held by the caller.
        std::lock_guard<std::mutex> lock(g_mutex);
        int32_t n = 0;
        for (const tQxLauncherStateMsg& m : g_statuses) {
            n += m.state == kqx_app_state_creating ? 1 : 0;
        }
        return n;
    }

    // Feeds what waits on the owner queue to the launcher (the timer's own
    // heartbeats are left out: tests give heartbeats themselves).
    void Pump(bool feed = true) {
        // Runs until the queue gives nothing more, so messages the launcher posts to its own queue
        // while handling one are taken in the same call.
        for (;;) {
            uint8_t payload[32] = {};
            uint16_t type = 0, subtype = 0;
            uint32_t time = 0;
            if (Qx_Vos_MsgQueueReceive(owner_, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) !=
                kqx_ok) {
                return;
            }
            // Counted ahead of the feed test, so that TearDown, which feeds nothing, still sees
            // the exits.
            if (type == kqx_msg_proc_state_change) {
                ++exits_;
            }
            if (type == kqx_msg_timer || !feed) {
                continue;
            }
            // Keeps the answer to the last message fed. When one Pump handles several, the earlier
            // answers are overwritten.
            last_result_ = Qx_Gui_Launcher_ProcessEvent(type, subtype, payload);
        }
    }

    // Waits for the next application thread to end and lets the launcher see it.
    void WaitExit() {
        // The target is relative to the exits already seen: with exits_ at 1 it waits for 2. An
        // exit that an earlier Pump took in does not count again, so a test raises g_released and
        // calls this directly, with no Post in between.
        const int32_t want = exits_ + 1;
        // A fatal assertion in a helper leaves only the helper. The calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(QxTest_WaitUntil([&] {
            Pump();
            return exits_ >= want;
        }));
    }

    // Sends the words as one message, 4 bytes each, and pumps at once, so the launcher has handled
    // it when this returns. The 32-byte payload buffer in Pump holds at most eight words; an empty
    // list sends a message without data, as the stop request does.
    void Post(uint16_t subtype, std::vector<uint32_t> words) {
        ASSERT_EQ(Qx_Vos_MsgQueueSend(owner_, kqx_msg_launcher, subtype, Qx_Vos_GetTicksMs(), words.data(),
                                      static_cast<uint32_t>(words.size() * 4)),
                  kqx_ok);
        Pump();
    }

    // The application reports its context, as OnCreate does.
    tQxVosMsgQueueHandle Created(uint32_t app_id) {
        tQxVosMsgQueueHandle q = Qx_Vos_MsgQueueCreate("appq", 30, 32);
        // Remembered before the report is posted, so TearDown deletes the queue even if the post
        // fails. The launcher sends its next request to this queue, where Requests finds it.
        app_queues_.push_back(q);
        Post(kqx_launcher_msg_app_created, {app_id, 9, static_cast<uint32_t>(q)});
        return q;
    }

    // Takes an application through creation and the foreground acknowledgement. The broadcasts of
    // that road stay in the switcher's queue, so a test that compares later ones exactly calls
    // Broadcasts first to discard them.
    void Foreground(uint32_t app_id) {
        ASSERT_EQ(Qx_Gui_Launcher_Launch(app_id, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
        Created(app_id);
        Post(kqx_launcher_msg_foreground_done, {app_id});
        // Starts at 0 so that a query which writes nothing cannot pass the check below.
        uint32_t state = 0;
        Qx_Gui_Launcher_GetAppState(app_id, &state);
        ASSERT_EQ(state, kqx_app_state_foreground);
    }

    void Heartbeat() {
        // Handed straight to the launcher instead of through owner_. Since Pump drops the real
        // timer's messages, ten calls are exactly ten heartbeats.
        last_result_ = Qx_Gui_Launcher_ProcessEvent(kqx_msg_timer, QX_LAUNCHER_TIMER_HEARTBEAT, nullptr);
    }

    // The launcher subtypes an application queue received.
    static std::vector<uint16_t> Requests(tQxVosMsgQueueHandle q) {
        // Empties the queue as it reads, so a second call returns only what came in between.
        std::vector<uint16_t> out;
        uint8_t payload[32];
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0;
        while (Qx_Vos_MsgQueueReceive(q, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
            // State broadcasts are left out so that the exact comparisons of requests do not
            // depend on them.
            if (type == kqx_msg_launcher && subtype != kqx_launcher_msg_state) {
                out.push_back(subtype);
            }
        }
        return out;
    }

    // The state broadcasts the switcher received: {app, state, animation, source or reason}.
    std::vector<tQxLauncherStateMsg> Broadcasts() {
        // Drains the queue and throws away everything that is not a state broadcast. A test that
        // looks for another message, such as the close request, has to read switcher_ itself.
        std::vector<tQxLauncherStateMsg> out;
        tQxLauncherStateMsg m;
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0;
        while (Qx_Vos_MsgQueueReceive(switcher_, 0, &type, &subtype, &time, &m, sizeof(m), nullptr) == kqx_ok) {
            if (type == kqx_msg_launcher && subtype == kqx_launcher_msg_state) {
                out.push_back(m);
            }
        }
        return out;
    }
    static std::vector<uint32_t> States(const std::vector<tQxLauncherStateMsg>& b) {
        std::vector<uint32_t> out;
        for (const auto& m : b) {
            out.push_back(m.state);
        }
        return out;
    }

    tQxVosMsgQueueHandle owner_ = 0;
    tQxVosMsgQueueHandle switcher_ = 0;
    // Only the queue member is filled in. It lives in the fixture, so it lasts as long as the
    // launcher under test runs.
    tQxGuiAppContext switcher_context_ = {};
    // In order of creation: entry 0 belongs to the first instance, and a relaunch adds another
    // entry.
    std::vector<tQxVosMsgQueueHandle> app_queues_;
    // GoogleTest builds a new fixture for each test, so the count starts at 0 every time and only
    // grows within one.
    int32_t exits_ = 0;
    eQxStatus last_result_ = kqx_ok;
};

TEST_F(Launcher, LaunchRoadGoesThroughItsStatesWithBroadcasts) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 7, nullptr), kqx_ok);
    tQxVosMsgQueueHandle q = Created(5);
    EXPECT_EQ(Requests(q), std::vector<uint16_t>{kqx_launcher_msg_to_foreground});
    // 127 is the answer when no application is in front. It holds until foreground_done arrives,
    // although the request to come to the foreground has already been sent.
    EXPECT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), 127) << "foregrounding is not yet the foreground";
    Post(kqx_launcher_msg_foreground_done, {5});
    const auto b = Broadcasts();
    // Creating (1) comes from the launch, foregrounding (4) from the context report and foreground
    // (5) from the acknowledgement.
    EXPECT_EQ(States(b), (std::vector<uint32_t>{1, 4, 5}));
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b[0].app_id, 5u);
    EXPECT_EQ(b[0].animation, 7u);
    EXPECT_EQ(b[0].source_or_reason, static_cast<uint32_t>(kqx_launch_source_console));
    EXPECT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), 5);
    // Taken after the last call into the launcher and released when the body ends, before TearDown
    // needs it in ProcessesCreated.
    std::lock_guard<std::mutex> lock(g_mutex);
    ASSERT_EQ(g_statuses.size(), 3u);
    EXPECT_EQ(g_statuses[2].app_id, 5u);
    EXPECT_EQ(g_statuses[2].state, 5u);
}

TEST_F(Launcher, FirstPaintIsRecordedForTheRunningApplicationOnly) {
    Foreground(5);
    EXPECT_FALSE(Qx_Gui_Launcher_HasPainted(5));
    // A paint report naming 6 while 5 runs must be neither credited to 5 nor kept for later.
    Post(kqx_launcher_msg_first_paint, {6});
    EXPECT_FALSE(Qx_Gui_Launcher_HasPainted(5));
    Post(kqx_launcher_msg_first_paint, {5});
    EXPECT_TRUE(Qx_Gui_Launcher_HasPainted(5));
}

TEST_F(Launcher, AlwaysOnGranularityBelongsToTheInstanceInFront) {
    // 77 is a value no step sets, so the later check for 1 shows that the query really wrote its
    // answer.
    uint32_t mode = 77;
    EXPECT_EQ(Qx_Gui_Launcher_GetAodTickMode(&mode), kqx_msg_handled) << "nothing in front";
    EXPECT_EQ(Qx_Gui_Launcher_SetAodTickMode(1), kqx_msg_handled);
    Foreground(5);
    EXPECT_EQ(Qx_Gui_Launcher_GetAodTickMode(&mode), kqx_not_found) << "none registered yet";
    ASSERT_EQ(Qx_Gui_Launcher_SetAodTickMode(1), kqx_ok);
    ASSERT_EQ(Qx_Gui_Launcher_GetAodTickMode(&mode), kqx_ok);
    EXPECT_EQ(mode, 1u);
    // A new instance starts without the old one's registration.
    EXPECT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_pending);
    Heartbeat();
    // Frees run 0, the old instance. Its exit starts the waiting launch as run 1, which stays
    // blocked, and Created then reports the context of that new instance.
    g_released.store(1);
    WaitExit();
    Created(5);
    Post(kqx_launcher_msg_foreground_done, {5});
    EXPECT_EQ(Qx_Gui_Launcher_GetAodTickMode(&mode), kqx_not_found);
}

TEST_F(Launcher, BackgroundLaunchIsNeverTheForegroundApplication) {
    // The second argument decides the road: with 1 the context report is answered with
    // to_background, with 0 by to_foreground.
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 1, kqx_launch_source_console, 0, nullptr), kqx_ok);
    tQxVosMsgQueueHandle q = Created(5);
    EXPECT_EQ(Requests(q), std::vector<uint16_t>{kqx_launcher_msg_to_background});
    Post(kqx_launcher_msg_background_done, {5});
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, kqx_app_state_background);
    EXPECT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), 127);
    uint8_t running = 0;
    EXPECT_EQ(Qx_Gui_Launcher_GetRunningAppId(0, &running), kqx_ok);
    EXPECT_EQ(running, 5);
}

TEST_F(Launcher, RelaunchingTheForegroundApplicationEndsItAndStartsItAnew) {
    Foreground(5);
    // Discards 1, 4 and 5 from the first launch, so the next read must hold the 6 alone.
    Broadcasts();
    EXPECT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_pending);
    auto b = Broadcasts();
    ASSERT_EQ(States(b), std::vector<uint32_t>{6});
    EXPECT_EQ(b[0].source_or_reason, static_cast<uint32_t>(kqx_term_reason_requested));
    // The heartbeat asks the ending application to close.
    Heartbeat();
    // The queue still holds the earlier to_foreground request, so only the last entry is compared.
    EXPECT_EQ(Requests(app_queues_[0]).back(), kqx_launcher_msg_close);
    g_released.store(1);
    WaitExit();
    // The exit ends the old instance (7), and the launch that was waiting for its slot begins in
    // the same step (1).
    EXPECT_EQ(States(Broadcasts()), (std::vector<uint32_t>{7, 1}));
    // State 1 is announced before the new thread is sure to have entered the runner, hence the
    // wait.
    EXPECT_TRUE(QxTest_WaitUntil([] { return FakeAppRunner_Runs().size() == 2; })) << "a second process";
}

TEST_F(Launcher, SecondApplicationWaitsAndOnlyOtherSourcesReplaceIt) {
    Foreground(5);
    EXPECT_EQ(Qx_Gui_Launcher_Launch(6, 0, kqx_launch_source_console, 0, nullptr), kqx_pending);
    // Answered with pending just like the accepted request, so the answer does not show that it
    // was dropped. Only the application started after the exit does.
    EXPECT_EQ(Qx_Gui_Launcher_Launch(7, 0, kqx_launch_source_switcher, 0, nullptr), kqx_pending);
    Broadcasts();
    Post(kqx_launcher_msg_terminate, {5, kqx_term_reason_requested});
    g_released.store(1);
    WaitExit();
    const auto b = Broadcasts();
    // At least 6 and 7 for the ending application and 1 for its successor.
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b.back().app_id, 6u) << "the switcher's request was dropped, the console's stays";
    EXPECT_EQ(b.back().state, 1u);
}

TEST_F(Launcher, LaterRequestFromAnotherSourceReplacesTheWaitingOne) {
    Foreground(5);
    EXPECT_EQ(Qx_Gui_Launcher_Launch(6, 0, kqx_launch_source_console, 0, nullptr), kqx_pending);
    // A waiting request from the console gives way to one from this source, whereas the switcher's
    // in the test above did not.
    EXPECT_EQ(Qx_Gui_Launcher_Launch(8, 0, kqx_launch_source_devbridge, 0, nullptr), kqx_pending);
    Post(kqx_launcher_msg_terminate, {5, kqx_term_reason_requested});
    g_released.store(1);
    WaitExit();
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(8, &state);
    // Stays at creating because its runner is blocked and the test never posts its context report.
    EXPECT_EQ(state, kqx_app_state_creating);
}

// A waiting application removed before its turn (the console deleting it while a
// control client launches) is replaced by the next request instead of ending the process.
TEST_F(Launcher, RequestReplacesAWaitingApplicationThatWasRemoved) {
    Foreground(5);
    EXPECT_EQ(Qx_Gui_Launcher_Launch(6, 0, kqx_launch_source_console, 0, nullptr), kqx_pending);
    // Swapped only after 6 has been accepted as waiting, so the refusal comes for a request
    // already held. TearDown removes the check again.
    Qx_Gui_Launcher_SetInstalledCheck([](uint32_t app_id) { return app_id != 6; });
    EXPECT_EQ(Qx_Gui_Launcher_Launch(8, 0, kqx_launch_source_devbridge, 0, nullptr), kqx_pending);
    Post(kqx_launcher_msg_terminate, {5, kqx_term_reason_requested});
    g_released.store(1);
    WaitExit();
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(8, &state);
    EXPECT_EQ(state, kqx_app_state_creating);
}

TEST_F(Launcher, TerminationAskedDuringCreationTakesEffectAfterTheCreationReport) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    Post(kqx_launcher_msg_terminate, {5, kqx_term_reason_requested});
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, kqx_app_state_creating) << "nothing to end before the application exists";
    // The context report is what sets off the termination held since the request: 1 goes straight
    // to 6, with no 4 or 5 between.
    Created(5);
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, kqx_app_state_terminating);
    // It went to 6 without passing through the foreground states' broadcasts.
    EXPECT_EQ(States(Broadcasts()), (std::vector<uint32_t>{1, 6}));
}

// An application asked to end while being created that ends before its creation
// report takes its deferred termination with it: the next one's is its own.
TEST_F(Launcher, DeferredTerminationEndsWithAnApplicationThatNeverReportedItsContext) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    Post(kqx_launcher_msg_terminate, {5, kqx_term_reason_requested});
    // Ends run 0 before any Created(5), so the termination held for it never gets the report it
    // was waiting for.
    g_released.store(1);
    WaitExit();
    uint32_t state = 0;
    ASSERT_EQ(Qx_Gui_Launcher_Launch(6, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    // Application 6 is asked to end while still being created, and its own context report must
    // carry that out. A deferral left behind by 5 must not stand in its way.
    Post(kqx_launcher_msg_terminate, {6, kqx_term_reason_requested});
    Created(6);
    Qx_Gui_Launcher_GetAppState(6, &state);
    EXPECT_EQ(state, kqx_app_state_terminating);
}

// The fake runner has no stop hook: like a native application busy in its own
// code, it cannot be stopped, so it is reported and keeps its slot until it ends.
TEST_F(Launcher, ApplicationThatNeverAnswersIsStoppedAtTheTenthHeartbeatAndKeepsItsSlotUntilItEnds) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    // Nine heartbeats without an answer change nothing; the tenth, below, ends the patience.
    for (int i = 0; i < 9; ++i) {
        Heartbeat();
    }
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, kqx_app_state_creating);
    Heartbeat();
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, kqx_app_state_terminating) << "the slot is kept while the thread runs";
    {
        // Held in a scope of its own, because the heartbeats that follow may call the console
        // hook, which needs the mutex.
        std::lock_guard<std::mutex> lock(g_mutex);
        ASSERT_FALSE(g_console.empty());
        EXPECT_EQ(g_console.back(), "Terminating app: Unresponsive");
    }
    for (int i = 0; i < 20; ++i) {
        Heartbeat();  // no second kill, no second report
    }
    g_released.store(1);
    WaitExit();
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, 0u) << "the slot is released with the exit";
    EXPECT_EQ(Qx_Gui_Launcher_GetLastTerminationReason(), static_cast<uint32_t>(kqx_term_reason_unresponsive));
    std::lock_guard<std::mutex> lock(g_mutex);
    // Counts over the whole console, so a repeat during the twenty further heartbeats would show
    // as 2.
    EXPECT_EQ(std::count(g_console.begin(), g_console.end(), std::string("Terminating app: Unresponsive")), 1);
}

TEST_F(Launcher, RelaunchOfAStoppingApplicationWaitsUntilItsThreadHasEnded) {
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_ok);
    // Without this wait the thread might not have started yet, and the count of 1 below would
    // depend on timing.
    ASSERT_TRUE(QxTest_WaitUntil([] { return g_started.load() == 1; }));
    for (int i = 0; i < 10; ++i) {
        Heartbeat();
    }
    // The slot is still taken by the instance being ended, so the launch is kept and starts only
    // when that thread's exit is handled.
    EXPECT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_console, 0, nullptr), kqx_pending);
    EXPECT_EQ(g_started.load(), 1) << "no second copy beside the first";
    g_released.store(1);  // the first instance's thread returns at last
    WaitExit();
    // Not asserted here: the comparison on the next line reports the number actually reached.
    QxTest_WaitUntil([] { return g_started.load() == 2; });
    EXPECT_EQ(g_started.load(), 2);
    Created(5);
    Post(kqx_launcher_msg_foreground_done, {5});
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, kqx_app_state_foreground);
    EXPECT_EQ(Qx_Gui_Launcher_GetForegroundAppId(), 5);
}

std::atomic<uint32_t> g_stopped_process{0};
// Plays a stop that succeeds: it notes which process was named, lets the runs end and returns at
// once, leaving the exit to arrive later as a message.
bool prv_stop_by_release(uint32_t process) {
    g_stopped_process = process;
    g_released.store(1000);
    return true;
}

TEST_F(Launcher, KillAsksTheStopHookAndReturnsWithoutWaitingForTheThread) {
    // This body ignores its run number and ends only at 1000, a value the hook stores, so the
    // thread cannot end before the hook has been called. It has to be set before the launch that
    // uses it.
    FakeAppRunner_SetBody([](int32_t, char**) {
        g_started.fetch_add(1);
        QxTest_WaitUntil([] { return g_released.load() >= 1000; });
    });
    g_stopped_process = 0;
    Qxsys_ProcessMgr_SetStopHook(prv_stop_by_release);
    Foreground(5);
    ASSERT_EQ(Qx_Gui_Launcher_TerminateApp(5), kqx_ok);
    // The process is named by the same number as the application here.
    EXPECT_EQ(g_stopped_process.load(), 5u);
    WaitExit();
    uint32_t state = 0;
    Qx_Gui_Launcher_GetAppState(5, &state);
    EXPECT_EQ(state, 0u);
    // Neither SetUp nor TearDown touches this hook, so the test takes it out itself to keep it
    // from the tests that follow.
    Qxsys_ProcessMgr_SetStopHook(nullptr);
}

TEST_F(Launcher, ExitStatusGivesTheTerminationReason) {
    struct Case {
        uint32_t status;
        uint32_t reason;
    };
    // 10, 11 and 12 have reasons of their own. 0 and 3 stand for the remaining statuses and both
    // count as an ordinary exit.
    const Case cases[] = {{10, kqx_term_reason_bad_syscall},
                          {11, kqx_term_reason_requested},
                          {12, kqx_term_reason_memory_fault},
                          {0, kqx_term_reason_exited},
                          {3, kqx_term_reason_exited}};
    for (const Case& c : cases) {
        Foreground(5);
        const uint32_t exit[2] = {5, c.status};
        // Passed directly, so exits_ does not move. The count changes only when Pump receives the
        // thread's own report, which is the one WaitExit waits for below.
        EXPECT_EQ(Qx_Gui_Launcher_ProcessEvent(kqx_msg_proc_state_change, QX_PROCESS_STATE_EXIT, exit),
                  kqx_msg_handled);
        EXPECT_EQ(Qx_Gui_Launcher_GetLastTerminationReason(), c.reason) << "status " << c.status;
        // The thread has not really returned: its own exit comes later and is
        // taken for the report just handled.
        g_released.store(g_released.load() + 1);
        WaitExit();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Five endings but two messages: a requested end and an ordinary exit write nothing to the
    // console.
    EXPECT_EQ(g_console, (std::vector<std::string>{"Terminating app: Bad syscall",
                                                   "Terminating app: Memory fault (stack overflow?)"}));
}

TEST_F(Launcher, EndOfTheFirstApplicationStopsTheSystem) {
    // The launch source marks this application as the one whose end ends the system; in the other
    // tests an exit only frees the slot.
    ASSERT_EQ(Qx_Gui_Launcher_Launch(5, 0, kqx_launch_source_first_app, 0, nullptr), kqx_ok);
    Created(5);
    Post(kqx_launcher_msg_foreground_done, {5});
    // Clears the switcher's queue, so the close request found below can only come from the
    // application's end.
    Broadcasts();
    g_released.store(1);
    WaitExit();
    // The exit makes the launcher post a stop to its own queue. The Pump that fed the exit feeds
    // that too, and its answer is the last one kept.
    EXPECT_EQ(last_result_, kqx_nothing_there) << "the stop request followed the slot's end";
    EXPECT_EQ(Qx_Gui_Launcher_Launch(6, 0, kqx_launch_source_console, 0, nullptr), kqx_not_available);
    uint8_t payload[32];
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0;
    bool closed = false;
    // Read directly, because Broadcasts would discard the close request.
    while (Qx_Vos_MsgQueueReceive(switcher_, 0, &type, &subtype, &time, payload, sizeof(payload), nullptr) == kqx_ok) {
        closed = closed || (type == kqx_msg_launcher && subtype == kqx_launcher_msg_close);
    }
    EXPECT_TRUE(closed) << "the switcher is told to close";
}

TEST_F(Launcher, MessagesNamingAnotherApplicationAreConsumedAndChangeNothing) {
    Foreground(5);
    Broadcasts();
    // An application that is not running, and 127 and 0, which Launch refuses as ids, are all
    // consumed without a state change.
    for (uint32_t id : {6u, 112u, 127u, 0u}) {
        Post(kqx_launcher_msg_foreground_done, {id});
        EXPECT_EQ(last_result_, kqx_msg_handled) << id;
    }
    EXPECT_TRUE(Broadcasts().empty());
}

TEST_F(Launcher, FourthLaunchByUuidWithinThirtySecondsIsRefused) {
    // The clock stands still unless the test moves it, so the limit is checked at exact times and
    // without waiting.
    FakeClock_Install(1700000000, 0);
    uint8_t uuid[16] = {};
    ASSERT_EQ(Qxsys_Appmgr_GetAppUuidByIndex(QXAPPID_SYSTEM, uuid), kqx_ok);
    // A stopped launcher starts nothing, so each switch the rate limit lets
    // through answers 15; the count is what matters.
    Post(kqx_launcher_msg_stop, {});
    EXPECT_EQ(Qx_Gui_Launcher_LaunchAppByUuid(uuid, nullptr, 1), kqx_wm_hidden);
    FakeClock_AdvanceMs(10000);
    EXPECT_EQ(Qx_Gui_Launcher_LaunchAppByUuid(uuid, nullptr, 1), kqx_wm_hidden);
    EXPECT_EQ(Qx_Gui_Launcher_LaunchAppByUuid(uuid, nullptr, 1), kqx_wm_hidden);
    // Launches were let through at 0 s and twice at 10 s. This brings the clock to 29 s, still
    // inside the window that began with the first, and 2 s more make 31 s, which is outside it.
    FakeClock_AdvanceMs(19000);
    EXPECT_EQ(Qx_Gui_Launcher_LaunchAppByUuid(uuid, nullptr, 1), kqx_error) << "the fourth within 30 s";
    FakeClock_AdvanceMs(2000);
    EXPECT_EQ(Qx_Gui_Launcher_LaunchAppByUuid(uuid, nullptr, 1), kqx_wm_hidden) << "a new window starts";
    FakeClock_Uninstall();
}

TEST_F(Launcher, InvalidLaunchesAreRefused) {
    // 0 and 127 fail on the id, the latter being the answer for no application. The third call has
    // a valid id and fails on its second argument, which is neither 0 nor 1.
    EXPECT_EQ(Qx_Gui_Launcher_Launch(0, 0, 2, 0, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_Launcher_Launch(127, 0, 2, 0, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_Gui_Launcher_Launch(5, 2, 2, 0, nullptr), kqx_invalid_param);
    // The refusal comes before a process is created, so no runner thread has begun.
    EXPECT_EQ(g_started.load(), 0);
}

}  // namespace
