// Application processes: their own thread, process id and file view, the exit
// message to the registered queues, and the release of what they held.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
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
        EXPECT_EQ(Qxsys_ProcessMgr_CreateProcess(id, QX_PROCESS_KIND_GUI_APP, nullptr, &pid), kqx_invalid_param)
            << id;
        EXPECT_EQ(pid, 77) << id;
    }
    EXPECT_TRUE(FakeAppRunner_Runs().empty());
}

}  // namespace

