// Application processes: their own thread, process id and file view, the exit
// message to the registered queues, and the release of what they held.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_app_runner.h"
#include "tests/support/qx_test_fatal.h"

namespace {

class ProcessMgr : public ::testing::Test {
protected:
    void SetUp() override {
        static bool os_ready = false;
        if (!os_ready) {
            Qx_Vos_Init(nullptr);
            Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
            os_ready = true;
        }
        FakeAppRunner_Reset();
        exit_a_ = Qx_Vos_MsgQueueCreate("exitA", 8, 16);
        exit_b_ = Qx_Vos_MsgQueueCreate("exitB", 8, 16);
        ASSERT_GT(exit_a_, 0);
        ASSERT_GT(exit_b_, 0);
    }

    void TearDown() override {
        Qx_Vos_MsgQueueDelete(exit_a_);
        Qx_Vos_MsgQueueDelete(exit_b_);
    }

    // Waits (generously) for the exit message of app_id on queue.
    static void ExpectExit(tQxVosMsgQueueHandle queue, uint32_t app_id) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        tQxProcessExit payload = {};
        ASSERT_EQ(Qx_Vos_MsgQueueReceive(queue, 10000, &type, &subtype, &time, &payload, sizeof(payload), &length),
                  kqx_ok);
        EXPECT_EQ(type, kqx_msg_proc_state_change);
        EXPECT_EQ(subtype, QX_PROCESS_STATE_EXIT);
        EXPECT_EQ(length, sizeof(tQxProcessExit));
        uint32_t process = payload.process_id;
        int32_t status = payload.status;
        EXPECT_EQ(process, app_id);
        EXPECT_EQ(status, 0);
        // The process still tells the other registered queues after this one:
        // the test ends (and the next one registers its queues) only once it
        // has ended, or its report could reach the next test's queues.
        EXPECT_TRUE(Qxsys_ProcessMgr_WaitEnded(app_id, 10000));
    }

    tQxVosMsgQueueHandle exit_a_ = 0;
    tQxVosMsgQueueHandle exit_b_ = 0;
};

TEST_F(ProcessMgr, RunsTheRunnerOnItsOwnProcessAndTellsBothExitQueues) {
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_b_), kqx_ok);
    const char* args[] = {"a", "b", nullptr};
    uint16_t pid = 0;
    ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(5, QX_PROCESS_KIND_GUI_APP, args, &pid), kqx_ok);
    EXPECT_EQ(pid, 5);
    ExpectExit(exit_a_, 5);
    ExpectExit(exit_b_, 5);

    std::vector<tFakeAppRun> runs = FakeAppRunner_Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{"5", "a", "b"}));
    EXPECT_EQ(runs[0].process_id, 5u);
    char root[kQxVfsPathMax] = {};
    Qx_Vfs_GetRootPath(root);
    EXPECT_EQ(runs[0].notes_host_path, std::string(root) + "apps/5/private/data/notes.txt");

    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_b_);
}

// A kill waits for the process's threads to end: a wait that gives up before its
// limit drops a process that still runs, one that misses the last thread's end
// hangs the kill for its whole limit.
TEST_F(ProcessMgr, WaitEndedGivesUpAtItsLimitAndWakesWhenTheProcessEnds) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FakeAppRunner_SetBody([released](int32_t, char**) { released.wait(); });
    ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(6, QX_PROCESS_KIND_GUI_APP, nullptr, nullptr), kqx_ok);
    EXPECT_TRUE(Qxsys_ProcessMgr_IsAlive(6));
    EXPECT_FALSE(Qxsys_ProcessMgr_WaitEnded(6, 0)) << "a zero limit only looks";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Qxsys_ProcessMgr_WaitEnded(6, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << "gave up before its limit";

    std::thread ender([&release] { release.set_value(); });
    EXPECT_TRUE(Qxsys_ProcessMgr_WaitEnded(6, 10000));
    ender.join();
    EXPECT_FALSE(Qxsys_ProcessMgr_IsAlive(6));
    EXPECT_TRUE(Qxsys_ProcessMgr_WaitEnded(6, 0));
    FakeAppRunner_SetBody(nullptr);
}

TEST_F(ProcessMgr, NullArgumentsGiveTheIdAlone) {
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    uint16_t pid = 0;
    ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(42, QX_PROCESS_KIND_GUI_APP, nullptr, &pid), kqx_ok);
    ExpectExit(exit_a_, 42);
    std::vector<tFakeAppRun> runs = FakeAppRunner_Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv, (std::vector<std::string>{"42"}));
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
}

// A service runs the service runner; its result is the exit status, and the
// release joins its thread.
int32_t prv_failing_service(int32_t argc, char** argv) { return argc == 1 && argv[0][0] == '4' ? 7 : 0; }

TEST_F(ProcessMgr, ServiceKindRunsTheServiceRunnerAndReportsItsStatus) {
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    Qxsys_ProcessMgr_SetServiceRunner(prv_failing_service);
    uint16_t pid = 0;
    ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(43, QX_PROCESS_KIND_JS_SERVICE, nullptr, &pid), kqx_ok);
    EXPECT_EQ(Qxsys_ProcessMgr_KillProcess(43), kqx_ok);
    EXPECT_EQ(Qxsys_ProcessMgr_ReleaseProcess(43), kqx_ok);
    EXPECT_FALSE(Qxsys_ProcessMgr_IsAlive(43));
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    tQxProcessExit payload = {};
    ASSERT_EQ(Qx_Vos_MsgQueueReceive(exit_a_, 10000, &type, &subtype, &time, &payload, sizeof(payload), &length),
              kqx_ok);
    uint32_t process = payload.process_id;
    int32_t status = payload.status;
    EXPECT_EQ(process, 43u);
    EXPECT_EQ(status, 7);
    EXPECT_TRUE(FakeAppRunner_Runs().empty()) << "the application runner is not the service's";
    Qxsys_ProcessMgr_SetServiceRunner(nullptr);
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
}

TEST_F(ProcessMgr, EndedApplicationReleasesItsQueue) {
    // An application may own one queue: a second run can make its queue only
    // if the first run's queue was released when it ended.
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    std::vector<tQxVosMsgQueueHandle> made;
    std::mutex made_mutex;
    FakeAppRunner_SetBody([&](int32_t, char**) {
        std::lock_guard<std::mutex> lock(made_mutex);
        made.push_back(Qx_Vos_MsgQueueCreate("appq9", 4, 16));
    });
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(9, QX_PROCESS_KIND_GUI_APP, nullptr, nullptr), kqx_ok);
        ExpectExit(exit_a_, 9);
    }
    std::lock_guard<std::mutex> lock(made_mutex);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_GT(made[0], 0);
    EXPECT_GT(made[1], 0) << "the first run's queue was never released";
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
}

TEST_F(ProcessMgr, SameQueueTwiceTakesBothSlotsAndAThirdIsFatal) {
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    EXPECT_DEATH(Qxsys_ProcessMgr_RegisterExitQueue(exit_b_),
                 QX_TEST_FATAL_AT("products/common/src/vimo_stubs/qxsys_process_mgr_sim", 165));
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
}

TEST_F(ProcessMgr, UnregisteringAnUnknownQueueIsFatal) {
    EXPECT_DEATH(Qxsys_ProcessMgr_UnregisterExitQueue(exit_b_),
                 QX_TEST_FATAL_AT("products/common/src/vimo_stubs/qxsys_process_mgr_sim", 172));
}

// The process id is a byte and argv[0] holds three digits: an id beyond the
// application and system range would run under another id, or none.
TEST_F(ProcessMgr, IdsOutsideTheProcessRangeAreRefused) {
    for (uint32_t id : {0u, 127u, 255u, 256u, 261u, 1000u}) {
        uint16_t pid = 77;
        EXPECT_EQ(Qxsys_ProcessMgr_CreateProcess(id, QX_PROCESS_KIND_GUI_APP, nullptr, &pid), kqx_invalid_param) << id;
        EXPECT_EQ(pid, 77) << id;
    }
    EXPECT_TRUE(FakeAppRunner_Runs().empty());
}

// What the standby's hooks saw, on whichever thread ran them.
struct StandbyProbe {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<tQxVosThreadHandle> prepared;   // the threads that prepared, in order
    std::vector<tQxVosThreadHandle> discarded;  // the threads that discarded, in order
    bool discarding = false;
    bool prepared_during_a_discard = false;
    bool prepared_before_an_end = false;  // a thread that had discarded still ran
};
StandbyProbe g_probe;

void prv_probe_prepare() {
    const tQxVosThreadHandle self = Qx_Vos_ThreadGetCurrent();
    std::lock_guard<std::mutex> lock(g_probe.mutex);
    g_probe.prepared_during_a_discard |= g_probe.discarding;
    for (tQxVosThreadHandle thread : g_probe.discarded) {
        bool ended = false;
        g_probe.prepared_before_an_end |= Qx_Vos_ThreadIsTerminated(thread, &ended) != kqx_ok || !ended;
    }
    g_probe.prepared.push_back(self);
    g_probe.changed.notify_all();
}

// The discard is the last step of a standby's thread: it lingers a while, so
// that a successor preparing before that thread has ended is seen doing so.
void prv_probe_discard() {
    std::unique_lock<std::mutex> lock(g_probe.mutex);
    g_probe.discarding = true;
    const size_t prepared = g_probe.prepared.size();
    g_probe.changed.wait_for(lock, std::chrono::milliseconds(300),
                             [prepared] { return g_probe.prepared.size() > prepared; });
    g_probe.discarding = false;
    g_probe.discarded.push_back(Qx_Vos_ThreadGetCurrent());
    g_probe.changed.notify_all();
}

bool prv_probe_wait(size_t prepared, size_t discarded) {
    std::unique_lock<std::mutex> lock(g_probe.mutex);
    return g_probe.changed.wait_for(lock, std::chrono::seconds(20), [prepared, discarded] {
        return g_probe.prepared.size() >= prepared && g_probe.discarded.size() >= discarded;
    });
}

// The application ran on the standby's thread; its release makes the next
// standby, which prepares only once the ended thread has run its last step and
// ended; the end of the standbys waits for the waiting one to end and makes
// the next process run on a thread of its own.
TEST_F(ProcessMgr, TheNextStandbyPreparesOnlyOnceTheEndedApplicationsThreadHasEnded) {
    {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        g_probe.prepared.clear();
        g_probe.discarded.clear();
        g_probe.prepared_during_a_discard = false;
        g_probe.prepared_before_an_end = false;
    }
    ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(exit_a_), kqx_ok);
    std::atomic<tQxVosThreadHandle> ran_on{0};
    FakeAppRunner_SetBody([&ran_on](int32_t, char**) { ran_on = Qx_Vos_ThreadGetCurrent(); });
    Qxsys_ProcessMgr_SetStandbyHooks(prv_probe_prepare, prv_probe_discard);
    Qxsys_ProcessMgr_StartStandby();
    ASSERT_TRUE(prv_probe_wait(1, 0)) << "the first standby never prepared";

    ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(7, QX_PROCESS_KIND_GUI_APP, nullptr, nullptr), kqx_ok);
    ExpectExit(exit_a_, 7);
    const tQxVosThreadHandle first = g_probe.prepared[0];
    EXPECT_EQ(ran_on.load(), first) << "the application did not run on the standby's thread";
    ASSERT_EQ(FakeAppRunner_Runs().size(), 1u);
    EXPECT_EQ(FakeAppRunner_Runs()[0].process_id, 7u);

    EXPECT_EQ(Qxsys_ProcessMgr_ReleaseProcess(7), kqx_ok);
    ASSERT_TRUE(prv_probe_wait(2, 1)) << "no standby after the application's release";
    {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        EXPECT_EQ(g_probe.discarded, std::vector<tQxVosThreadHandle>{first});
        EXPECT_NE(g_probe.prepared[1], first);
        EXPECT_FALSE(g_probe.prepared_during_a_discard) << "the next standby prepared beside the ended one's last step";
        EXPECT_FALSE(g_probe.prepared_before_an_end) << "the next standby prepared before the ended thread had ended";
    }

    const tQxVosThreadHandle second = g_probe.prepared[1];
    Qxsys_ProcessMgr_EndStandby();
    bool ended = false;
    ASSERT_EQ(Qx_Vos_ThreadIsTerminated(second, &ended), kqx_ok);
    EXPECT_TRUE(ended) << "the end of the standbys returned before the waiting one had ended";
    {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        EXPECT_EQ(g_probe.discarded, (std::vector<tQxVosThreadHandle>{first, second}));
    }

    // Ended for good: the next process runs on a thread of its own.
    Qxsys_ProcessMgr_StartStandby();
    ASSERT_EQ(Qxsys_ProcessMgr_CreateProcess(8, QX_PROCESS_KIND_GUI_APP, nullptr, nullptr), kqx_ok);
    ExpectExit(exit_a_, 8);
    EXPECT_EQ(Qxsys_ProcessMgr_ReleaseProcess(8), kqx_ok);
    EXPECT_NE(ran_on.load(), second);
    {
        std::lock_guard<std::mutex> lock(g_probe.mutex);
        EXPECT_EQ(g_probe.prepared.size(), 2u);
    }
    Qxsys_ProcessMgr_SetStandbyHooks(nullptr, nullptr);
    FakeAppRunner_SetBody(nullptr);
    Qxsys_ProcessMgr_UnregisterExitQueue(exit_a_);
}

}  // namespace
