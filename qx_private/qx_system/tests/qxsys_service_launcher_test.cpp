// The JavaScript service supervisor with real service processes (the process
// manager's threads) running a small service body: the one slot, pings and the
// restart after ten unanswered ones, exits and their restarts, stop requests.
// The test stands in for the "JsServices" thread: it owns the "service" queue
// and hands its messages to the supervisor.
#include "qx_private/qx_system/qxsys_service_launcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxsys_process_mgr_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

// A service's process id equals its application id here: the exit log expected below reads
// "proc_id 30", and GetAppIdByProcess is asked with kService.
constexpr uint32_t kService = 30;
constexpr uint32_t kOtherService = 31;
// Registered in SetUp with a type other than the JS service one, so IsRunning must refuse it
// although the application manager knows it.
constexpr uint32_t kClockFace = 32;

// How the service body behaves.
std::atomic<bool> g_answer_pings{false};
// Each run subtracts one, even below zero. fetch_sub gives the value before the subtraction, so
// with 1 the first run sees 1 and leaves, while the second sees 0 and stays.
std::atomic<int32_t> g_exit_at_once{0};  // runs still to leave at once
// Read once when a run begins. A change made later reaches the next run, not the current one.
std::atomic<int32_t> g_exit_status{0};
// Bodies that have entered and not yet finished. TearDown polls it, so a body has to lower it as
// its last shared act.
std::atomic<int32_t> g_live{0};
std::atomic<int32_t> g_most_live{0};
std::atomic<int32_t> g_runs{0};

// Runs on a process manager thread while the test reads the counters from its own, which is why
// they are atomic. It ends on an exit message, on a failed receive, or before its first receive
// when g_exit_at_once asks for that.
int32_t prv_service_body(int32_t, char**) {
    int32_t live = ++g_live;
    int32_t most = g_most_live.load();
    // Raises the maximum without a lock. A failed exchange reloads most, so the loop ends either
    // when this value is stored or when another thread has already stored one at least as high.
    while (live > most && !g_most_live.compare_exchange_weak(most, live)) {
    }
    ++g_runs;
    char name[16];
    // The hexadecimal process id keeps queue names apart: service 30 gets "appq1e" and service 31
    // "appq1f".
    snprintf(name, sizeof(name), "appq%x", Qx_Vos_GetCurrentProcessId());
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate(name, 15, 32);
    // Registration comes before the decision to leave, so even a run that ends at once announces
    // its queue. StartService waits for this message.
    Qxsys_ServiceLauncher_RegisterServiceQueue(queue);
    int32_t status = g_exit_status.load();
    bool leave = g_exit_at_once.fetch_sub(1) > 0;
    while (!leave) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[32];
        // Any result but kqx_ok ends the run, including 30 seconds without a message, so a
        // forgotten service cannot block its thread for good.
        if (Qx_Vos_MsgQueueReceive(queue, 30000, &type, &subtype, &time, payload, sizeof(payload), &length) != kqx_ok) {
            break;
        }
        if (type == kqx_msg_launcher && subtype == QXSYS_SERVICE_TO_SERVICE_EXIT) {
            break;
        }
        // With g_answer_pings off the ping is still taken from the queue and then dropped. The
        // queue stays empty while the supervisor's count of unanswered pings grows.
        if (type == kqx_msg_launcher && subtype == QXSYS_SERVICE_TO_SERVICE_PING && g_answer_pings.load()) {
            Qxsys_ServiceLauncher_NotifyService(QXSYS_SERVICE_MSG_PONG);
        }
    }
    // The queue goes before g_live drops, so whoever sees g_live at zero knows that this body no
    // longer uses its queue.
    Qx_Vos_MsgQueueDelete(queue);
    --g_live;
    return status;
}

// These three lists have no lock, unlike the atomics above, so they suit only hooks that are
// called on the test's own thread.
std::vector<uint32_t> g_sleeps;
std::vector<std::string> g_console;
std::vector<uint32_t> g_lifecycle;
// Records the delay instead of waiting, so the 1000 ms before a restart can be checked without
// spending them.
void prv_sleep(uint32_t ms) { g_sleeps.push_back(ms); }
// Joins kind and text into one string, so that a whole console line can be compared at once, as in
// "1:Service Closed".
void prv_console(uint32_t kind, const char* text) { g_console.push_back(std::to_string(kind) + ":" + text); }
// Keeps the kind and drops the application id. The tests expect a single 4 when a running service
// is closed.
eQxStatus prv_lifecycle(uint32_t, uint32_t kind) {
    g_lifecycle.push_back(kind);
    return kqx_ok;
}
// Filled by position, so the order must follow the members of tQxServiceLauncherHooks. The four
// process functions are the real ones; lifecycle, console and sleep go to the recorders above.
const tQxServiceLauncherHooks kHooks = {Qxsys_ProcessMgr_CreateProcess,
                                        Qxsys_ProcessMgr_KillProcess,
                                        Qxsys_ProcessMgr_ReleaseProcess,
                                        Qxsys_ProcessMgr_RegisterExitQueue,
                                        prv_lifecycle,
                                        prv_console,
                                        prv_sleep};

class ServiceLauncher : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Qx_Vos_Init(nullptr);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
    }
    // The application manager must be up before types are set, and the queue must exist before it
    // is registered for exits. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetAppType(kService, QXSYS_APP_TYPE_JS_SERVICE), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetAppType(kOtherService, QXSYS_APP_TYPE_JS_SERVICE), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetAppType(kClockFace, 17), kqx_ok);
        // Room for 20 messages of 8 bytes, the size of the payload buffer in Pump. Registrations
        // and pongs from the service threads arrive here.
        queue_ = Qx_Vos_MsgQueueCreate("service", 20, 8);
        ASSERT_GT(queue_, 0);
        // Exits go to the same queue as registrations and pongs, so Pump hands them all over in
        // the order they were queued.
        ASSERT_EQ(Qxsys_ProcessMgr_RegisterExitQueue(queue_), kqx_ok);
        Qxsys_ProcessMgr_SetServiceRunner(prv_service_body);
        Qxsys_ServiceLauncher_SetHooks(&kHooks);
        // The slot keeps its application id after a stop, so it has to be emptied between tests:
        // one of them expects Stop to fail for a service that was never started.
        Qxsys_ServiceLauncher_Init();
        // Several tests look for log lines in the captured standard output, so the level is set
        // low enough for them to be printed.
        Qx_DebugLog_SetLevel(kQxDebugLogLevel_Debug);
        g_answer_pings = false;
        // Together with the lines around it this undoes what the previous test left. g_live is not
        // reset, because TearDown has waited for it to reach zero.
        g_exit_at_once = 0;
        g_exit_status = 0;
        g_most_live = 0;
        g_runs = 0;
        g_sleeps.clear();
        g_console.clear();
        g_lifecycle.clear();
    }
    void TearDown() override {
        // Whatever still runs is asked to leave and awaited.
        for (uint32_t id : {kService, kOtherService}) {
            // The result is ignored: for an id that does not hold the slot Stop gives kqx_error,
            // which is expected for at least one of the two.
            Qxsys_ServiceLauncher_Stop(id);
        }
        // Up to 3000 waits of 10 ms, so 30 seconds at most before the teardown goes on regardless.
        for (int i = 0; i < 3000 && g_live.load() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Exits already queued are handled while the hooks, the queue and the application manager
        // still exist.
        Pump(0);
        // Unregistered before it is deleted, so the process manager is not left with the handle of
        // a queue that is gone.
        Qxsys_ProcessMgr_UnregisterExitQueue(queue_);
        Qx_Vos_MsgQueueDelete(queue_);
        Qxsys_ServiceLauncher_SetHooks(nullptr);
        Qxsys_ProcessMgr_SetServiceRunner(nullptr);
        Qxsys_Appmgr_Deinit();
    }
    // Hands queued messages to the supervisor; with a wait, until one of the
    // given type arrived (or 30 s passed). The count of that type handled.
    uint32_t Pump(int32_t wait_ms, uint16_t until_type = 0, uint16_t until_subtype = 0xFFFF) {
        uint32_t seen = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        for (;;) {
            uint16_t type = 0, subtype = 0;
            uint32_t time = 0, length = 0;
            uint8_t payload[8] = {};
            // Negative once the deadline has passed. The receive below then gets 0 and just polls.
            int32_t left = static_cast<int32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count());
            // Waits only until the first match, then drains what is left without waiting. With
            // 30000 ms given and an unrelated message after 200 ms, the next wait is about 29800
            // ms.
            eQxStatus rc = Qx_Vos_MsgQueueReceive(queue_, seen == 0 && left > 0 ? left : 0, &type, &subtype, &time,
                                                  payload, sizeof(payload), &length);
            if (rc != kqx_ok) {
                return seen;
            }
            // Messages of other types are handed over too, not just those being waited for. An
            // empty message is passed on with a null payload.
            Qxsys_ServiceLauncher_HandleMessage(type, subtype, length > 0 ? payload : nullptr, length);
            // 0xFFFF accepts any subtype, which is how the tests wait for a process exit.
            if (type == until_type && (until_subtype == 0xFFFF || subtype == until_subtype)) {
                ++seen;
            }
        }
    }
    // Starts the service and waits until it registered its queue.
    void StartService(uint32_t app_id = kService) {
        // The service runs on its own thread, so a ping sent before its registration was handled
        // could find no queue. A failed ASSERT in this helper leaves the helper, not the calling
        // test.
        ASSERT_EQ(Qxsys_ServiceLauncher_Start(app_id, nullptr, 0), kqx_ok);
        ASSERT_EQ(1u, Pump(30000, kqx_msg_launcher, QXSYS_SERVICE_MSG_REGISTER_QUEUE));
    }
    static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
    tQxVosMsgQueueHandle queue_ = 0;
};

// The body leaves pings unanswered because SetUp cleared g_answer_pings. Nine pings raise the
// count step by step, and the tenth replaces the process.
TEST_F(ServiceLauncher, NeverAnsweringServiceIsWarnedAboutThenReplacedByOneCopy) {
    StartService();
    const std::string warning = "Js Service is not responding after ";
    for (uint32_t ping = 1; ping <= 9; ++ping) {
        testing::internal::CaptureStdout();
        Qxsys_ServiceLauncher_Ping();
        std::string out = testing::internal::GetCapturedStdout();
        std::string expected = warning + std::to_string(ping) + " pings, will terminate after 10 pings! (app_id " +
                               std::to_string(kService) + ")";
        // Checks both directions: the text must be missing for pings 1 to 3 and present from 4 to
        // 9, with the current number in it.
        EXPECT_EQ(ping >= 4, Has(out, expected)) << "ping " << ping << ": " << out;
        EXPECT_EQ(ping, Qxsys_ServiceLauncher_GetPingCount());
    }
    Qxsys_ServiceLauncher_Ping();  // the tenth: stop, then start again
    EXPECT_EQ(0u, Qxsys_ServiceLauncher_GetPingCount());
    // StartService already consumed the first registration, so this one can only come from the new
    // copy.
    ASSERT_EQ(1u, Pump(30000, kqx_msg_launcher, QXSYS_SERVICE_MSG_REGISTER_QUEUE));
    EXPECT_EQ(2, g_runs.load());
    EXPECT_EQ(1, g_most_live.load()) << "the old copy ended before the new one started";
    // The old copy's exit (queued before the new copy started) started nothing.
    Pump(0);
    bool running = false;
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kService, &running));
    EXPECT_TRUE(running);
    EXPECT_EQ(2, g_runs.load());
    EXPECT_EQ((std::vector<uint32_t>{4}), g_lifecycle);  // one serviceClosed
}

TEST_F(ServiceLauncher, AnsweredPingsKeepTheCountLow) {
    // Set before the start, so the body answers from the first ping on.
    g_answer_pings = true;
    StartService();
    // Twelve rounds go past the limit of ten: if the pongs did not clear the count, the service
    // would be restarted and g_runs would reach 2.
    for (int i = 0; i < 12; ++i) {
        Qxsys_ServiceLauncher_Ping();
        // The pong takes effect when Pump hands it over, so the count goes from 0 to 1 and back to
        // 0 in each round.
        EXPECT_LE(Qxsys_ServiceLauncher_GetPingCount(), 1u);
        Pump(30000, kqx_msg_launcher, QXSYS_SERVICE_MSG_PONG);
        EXPECT_EQ(0u, Qxsys_ServiceLauncher_GetPingCount());
    }
    EXPECT_EQ(1, g_runs.load());
}

// Status 0 ends the service for good after one run and without a delay. Status 1 brings a second
// run after one delay of 1000 ms.
TEST_F(ServiceLauncher, ExitStatusDecidesTheRestart) {
    struct {
        int32_t status;
        int32_t runs;
        bool running;
        std::vector<uint32_t> sleeps;
    } const cases[] = {{0, 1, false, {}}, {1, 2, true, {1000}}};
    for (const auto& c : cases) {
        // Both cases run inside one SetUp, so the state that they compare has to be reset here.
        g_runs = 0;
        g_sleeps.clear();
        g_exit_at_once = 1;  // a restarted copy stays
        g_exit_status = c.status;
        // Starts directly instead of through StartService, because this copy leaves at once. Its
        // registration and its exit are both handled by the Pump below.
        ASSERT_EQ(Qxsys_ServiceLauncher_Start(kService, nullptr, 0), kqx_ok);
        testing::internal::CaptureStdout();
        Pump(30000, kqx_msg_proc_state_change);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Has(out, "Qx_JsServices_Thread: proc_id 30 exited with status " + std::to_string(c.status))) << out;
        bool running = false;
        ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kService, &running));
        EXPECT_EQ(c.running, running) << c.status;
        EXPECT_EQ(c.sleeps, g_sleeps) << c.status;
        // The body raises g_runs before it registers, so after this wait the count of 2 is
        // settled. Without a restart there is no registration to wait for.
        if (c.running) {
            ASSERT_EQ(1u, Pump(30000, kqx_msg_launcher, QXSYS_SERVICE_MSG_REGISTER_QUEUE));
        }
        EXPECT_EQ(c.runs, g_runs.load()) << c.status;
        Qxsys_ServiceLauncher_Stop(kService);  // waits for the copy to end
        EXPECT_EQ(0, g_live.load());
        // Removes the exit of the copy just stopped. Left in the queue, it would be taken for the
        // exit that the next case waits for.
        Pump(0);
    }
}

TEST_F(ServiceLauncher, AnotherProcessesExitIsNotTheService) {
    StartService();
    // Status 1 is the one that causes a restart, so mistaking process 55 for the service would
    // show as a second run.
    const tQxProcessExit other = {55, 1};
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue_, kqx_msg_proc_state_change, 0, 0, &other, sizeof(other)));
    testing::internal::CaptureStdout();
    Pump(0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Has(out, "Qx_JsServices_Thread: proc_id 55 is not a JS service")) << out;
    EXPECT_EQ(1, g_runs.load());
}

// The refusal comes while service 30 holds the slot, and g_runs staying at 1 shows that no process
// was created for service 31.
TEST_F(ServiceLauncher, OneSlotOnly) {
    StartService();
    testing::internal::CaptureStdout();
    EXPECT_EQ(kqx_busy, Qxsys_ServiceLauncher_Start(kOtherService, nullptr, 0));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Has(out, "A Js service process already running ")) << out;
    EXPECT_EQ(1, g_runs.load());
}

TEST_F(ServiceLauncher, StartAllSkipsTheSecondServiceWhenTheSlotIsBusy) {
    testing::internal::CaptureStdout();
    // The busy slot is not an error for the whole call: 30 gets the slot, 31 is logged and
    // skipped, and the result is still kqx_ok.
    EXPECT_EQ(kqx_ok, Qxsys_ServiceLauncher_StartAll());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Has(out, "Failed to launch JS service ID 31 since all slots are busy, skipping")) << out;
    Pump(30000, kqx_msg_launcher, QXSYS_SERVICE_MSG_REGISTER_QUEUE);
    bool running = false;
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kService, &running));
    EXPECT_TRUE(running);
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kOtherService, &running));
    EXPECT_FALSE(running);
}

TEST_F(ServiceLauncher, IsRunningRefusesWhatIsNoService) {
    // Starts as true, so the false expected at the end proves that the successful call wrote it.
    bool running = true;
    // 127 is also what GetAppIdByProcess stores when it finds nothing, and kClockFace is a known
    // application of another type.
    for (uint32_t id : {127u, 0u, 128u, kClockFace}) {
        EXPECT_EQ(kqx_invalid_param, Qxsys_ServiceLauncher_IsRunning(id, &running)) << id;
    }
    EXPECT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kService, &running));
    EXPECT_FALSE(running);
}

// RequestStop only sends the wish, so the exit has to be pumped before the slot shows as stopped.
// Stop, by contrast, waits for the process to end.
TEST_F(ServiceLauncher, StopRequestAsksTheServiceToLeaveAndItStaysStopped) {
    StartService();
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_RequestStop(kService));
    Pump(30000, kqx_msg_proc_state_change);
    bool running = true;
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_IsRunning(kService, &running));
    EXPECT_FALSE(running);
    EXPECT_EQ(1, g_runs.load());
    // No recorded delay means that no restart was even prepared.
    EXPECT_TRUE(g_sleeps.empty());
    uint32_t app_id = 0;
    EXPECT_EQ(kqx_ok, Qxsys_ServiceLauncher_GetAppIdByProcess(kService, &app_id));  // the slot keeps its id
    EXPECT_EQ(kService, app_id);
    EXPECT_EQ(kqx_not_found, Qxsys_ServiceLauncher_GetAppIdByProcess(55, &app_id));
    // A failed lookup overwrites the result with 127, so the earlier 30 does not survive in it.
    EXPECT_EQ(127u, app_id);
}

TEST_F(ServiceLauncher, StopOfAnotherOrAStoppedServiceChangesNothing) {
    EXPECT_EQ(kqx_error, Qxsys_ServiceLauncher_Stop(kService));  // never started: not the slot's
    StartService();
    EXPECT_EQ(kqx_error, Qxsys_ServiceLauncher_Stop(kOtherService));
    EXPECT_EQ(kqx_ok, Qxsys_ServiceLauncher_Stop(kService));
    // The slot still belongs to service 30, so this gives kqx_ok where the very first Stop gave
    // kqx_error. It reports nothing again, which is why one lifecycle event and one console line
    // are expected below.
    EXPECT_EQ(kqx_ok, Qxsys_ServiceLauncher_Stop(kService));  // not running any more
    EXPECT_EQ((std::vector<uint32_t>{4}), g_lifecycle);
    EXPECT_EQ((std::vector<std::string>{"1:Service Closed"}), g_console);
}

// A ping that cannot be delivered counts as unanswered and is reported: a full
// queue to the developer as well, a missing one only in the log.
TEST_F(ServiceLauncher, UndeliveredPingsAreReported) {
    StartService();
    // Keeps the service's real queue, to be put back at the end.
    tQxVosMsgQueueHandle own = 0;
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_GetServiceQueue(kService, &own));
    tQxVosMsgQueueHandle full = Qx_Vos_MsgQueueCreate("fullq", 1, 8);
    ASSERT_GT(full, 0);
    // The queue holds a single message, so this empty one fills it and the ping that follows
    // cannot be queued.
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(full, 1, 0, 0, nullptr, 0));
    struct {
        tQxVosMsgQueueHandle queue;
        const char* log;
        size_t console_lines;
    } const cases[] = {
        {full, "App 30 has a full message queue", 1},
        {0, "Can't comunicate with js service 30", 0},
    };
    for (const auto& c : cases) {
        g_console.clear();
        ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_SetServiceQueue(kService, c.queue));
        // Compared relative to the value before, because the count carries over: the first case
        // takes it from 0 to 1, the second from 1 to 2.
        uint32_t before = Qxsys_ServiceLauncher_GetPingCount();
        testing::internal::CaptureStdout();
        Qxsys_ServiceLauncher_Ping();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Has(out, c.log)) << out;
        EXPECT_EQ(before + 1, Qxsys_ServiceLauncher_GetPingCount());
        ASSERT_EQ(c.console_lines, g_console.size());
        if (c.console_lines > 0) {
            // Position 0 means that the line starts with this text. What stands between it and the
            // ending checked next is left open.
            EXPECT_EQ(0u, g_console[0].find("3:Js Services msg queue full, see ")) << g_console[0];
            EXPECT_TRUE(Has(g_console[0], " for recommendations.")) << g_console[0];
        }
    }
    // The slot must stop referring to the full queue before that is deleted, and TearDown needs
    // the real queue to ask the service to leave.
    ASSERT_EQ(kqx_ok, Qxsys_ServiceLauncher_SetServiceQueue(kService, own));
    Qx_Vos_MsgQueueDelete(full);
}

}  // namespace
