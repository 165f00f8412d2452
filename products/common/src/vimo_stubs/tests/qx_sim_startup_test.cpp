// Start-up in-process: the option table, the fixed start-up order up to all nine
// stages, the service thread's dispatch and a window shell that cannot open.
#include "products/common/src/vimo_stubs/qx_sim_startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_service_sim/qx_service_sdl.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_init_tracking.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

// Holds a command line in the form main receives it: the program name first, then the given
// arguments. The pointers lead into this object's own strings, so it must outlive their use, and a
// copy's pointers would still lead into the source.
struct Argv {
    explicit Argv(std::vector<std::string> args) : text(std::move(args)) {
        // The name goes in before the pointers are taken, because an insertion moves the strings
        // and short ones keep their characters inside the string object.
        text.insert(text.begin(), "quorix-sim");
        for (std::string& t : text) ptrs.push_back(&t[0]);
        // Stands for argv[argc], which C promises to be null. argc() counts text rather than ptrs,
        // so it leaves this entry out: no arguments give 1, the name alone.
        ptrs.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(text.size()); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> text;
    std::vector<char*> ptrs;
};

// Lets a pointer that may be null be compared as text: null becomes "(null)" and fails the check,
// where building a std::string from it would be undefined.
std::string Str(const char* text) { return text != nullptr ? text : "(null)"; }

// Start-up and the service thread start threads that run until the process ends,
// and the checks that no thread was started need a process where none runs yet:
// such a test runs its body in a child process of its own. The child prints the
// checks that failed on its standard error (the parent shows it), says whether
// they all held and leaves at once, without running the destructors of statics
// under the threads it started.
void RunInChildProcess(const std::function<void()>& body) {
    // A check that fails in the child marks only the child's copy of the test result, so the
    // verdict travels back as the exit status and the last line on standard error; the parent asks
    // for both. A failed ASSERT in body merely returns from body, so the report below still runs.
    EXPECT_EXIT(
        {
            body();
            const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
            for (int i = 0; i < result->total_part_count(); ++i) {
                const testing::TestPartResult& part = result->GetTestPartResult(i);
                // True for fatal and non-fatal failures alike; other parts are passed over.
                if (part.failed()) {
                    std::fprintf(stderr, "%s:%d: %s\n", Str(part.file_name()).c_str(), part.line_number(),
                                 part.message());
                }
            }
            const bool held = !testing::Test::HasFailure();
            std::fputs(held ? "child checks held\n" : "child checks failed\n", stderr);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(held ? 0 : 1);
        },
        testing::ExitedWithCode(0), "child checks held\n");
}

// One command line with the exact text that parsing it prints and a check of the fields that
// matter to the row.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string output;  // everything printed, exactly
    std::function<void(const tQxSimOptions&)> check;
};

// Refused input is not an error status: parsing returns kqx_ok for every row, and a refusal shows
// only in the printed line and in the field keeping its default. The output is compared byte for
// byte, so the mix of "\n" and "\r\n" endings counts.
TEST(SimOptions, TableOfCommandLines) {
    const OptionCase cases[] = {
        {"defaults",
         {},
         "",
         [](const tQxSimOptions& o) {
             EXPECT_EQ(0, o.app_autotest);
             // The refused and missing delays further down expect this same 2000, which shows that
             // they left the default alone.
             EXPECT_EQ(2000, o.script_delay_ms);
             EXPECT_FALSE(o.control_server);
             EXPECT_FALSE(o.headless);
             EXPECT_FALSE(o.script_abort_on_error);
             EXPECT_EQ(nullptr, o.app_args);
         }},
        {"delay zero is refused",
         {"--simulator-script-delay", "0"},
         "main: invalid --simulator-script-delay argument (0)\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(2000, o.script_delay_ms); }},
        {"delay taken",
         {"--simulator-script-delay", "750"},
         "",
         [](const tQxSimOptions& o) { EXPECT_EQ(750, o.script_delay_ms); }},
        {"app autotest alone",
         {"--simulator-app-autotest"},
         "main: running app in app autotest mode\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(1, o.app_autotest); }},
        {"both autotests",
         {"--simulator-app-autotest", "--simulator-autotest"},
         "main: running app in app autotest mode\nmain: running app in autotest mode\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(0, o.app_autotest); }},
        {"both autotests reversed",
         {"--simulator-autotest", "--simulator-app-autotest"},
         "main: running app in app autotest mode\nmain: running app in autotest mode\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(0, o.app_autotest); }},
        {"args twice takes the last tail",
         {"--args", "a", "b", "--args", "c", "d"},
         "",
         [](const tQxSimOptions& o) {
             // The tail starts after the last "--args", so a and b are gone and c, d remain. The
             // count is an ASSERT because the lines below index the array.
             ASSERT_EQ(2, o.app_arg_count);
             EXPECT_STREQ("c", o.app_args[0]);
             EXPECT_STREQ("d", o.app_args[1]);
         }},
        {"args last is ignored",
         {"--args", "x", "--args"},
         "",
         [](const tQxSimOptions& o) {
             // Nothing follows the second "--args", so the first one stays in force and its tail
             // is everything after it: "x" and the literal "--args", hence 2.
             ASSERT_EQ(2, o.app_arg_count);
             EXPECT_STREQ("x", o.app_args[0]);
         }},
        {"script missing",
         {"--simulator-script"},
         "main: --simulator-script expects an argument\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(nullptr, o.script); }},
        {"alias script missing",
         {"--simulator-alias-script"},
         "main: --simulator-alias-script expects an argument\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(nullptr, o.alias_script); }},
        {"delay missing",
         {"--simulator-script-delay"},
         "main: --simulator-script-delay expects an argument\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(2000, o.script_delay_ms); }},
        {"locale missing",
         {"--simulator-locale"},
         "main: --simulator-locale expects an argument\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(nullptr, o.locale); }},
        {"autotest input missing",
         {"--simulator-autotest-input"},
         "main: --simulator-autotest-input expects an argument\r\n",
         [](const tQxSimOptions& o) { EXPECT_EQ(nullptr, o.autotest_input); }},
        {"values",
         {"--simulator-locale", "dede", "--simulator-script", "s.txt", "--simulator-alias-script", "a.txt",
          "--simulator-script-abort-on-error", "--headless", "--vfs-overlay-root", "/ov"},
         "",
         [](const tQxSimOptions& o) {
             EXPECT_EQ("dede", Str(o.locale));
             EXPECT_EQ("s.txt", Str(o.script));
             EXPECT_EQ("a.txt", Str(o.alias_script));
             EXPECT_TRUE(o.script_abort_on_error);
             EXPECT_TRUE(o.headless);
             EXPECT_EQ("/ov", Str(o.vfs_overlay_root));
         }},
        {"first occurrence counts",
         {"--simulator-locale", "frfr", "--simulator-locale", "dede"},
         "",
         [](const tQxSimOptions& o) { EXPECT_EQ("frfr", Str(o.locale)); }},
        {"port alone",
         {"--simulator-control-port", "7000"},
         "",
         [](const tQxSimOptions& o) {
             // Either the port or the host switches the control server on by itself, and the one
             // not given takes its default: here the host, in the next row the port, 63981.
             EXPECT_TRUE(o.control_server);
             EXPECT_EQ("127.0.0.1", Str(o.control_host));
             EXPECT_EQ(7000, o.control_port);
         }},
        {"host alone",
         {"--simulator-control-host", "0.0.0.0"},
         "",
         [](const tQxSimOptions& o) {
             EXPECT_TRUE(o.control_server);
             EXPECT_EQ("0.0.0.0", Str(o.control_host));
             EXPECT_EQ(63981, o.control_port);
         }},
        {"port above 16 bits",
         {"--simulator-control-port", "70000"},
         "main: invalid --simulator-control-port argument (70000)\r\n",
         [](const tQxSimOptions& o) { EXPECT_FALSE(o.control_server); }},
        {"port zero lets the system choose",
         {"--simulator-control-port", "0"},
         "",
         [](const tQxSimOptions& o) {
             // Zero is a valid port, unlike a zero script delay, which is refused. The accepted
             // range is 0 to 65535, with both ends in the table.
             EXPECT_TRUE(o.control_server);
             EXPECT_EQ(0, o.control_port);
         }},
        {"port not a number",
         {"--simulator-control-port", "x1"},
         "main: invalid --simulator-control-port argument (x1)\r\n",
         [](const tQxSimOptions& o) { EXPECT_FALSE(o.control_server); }},
        {"port with trailing text",
         {"--simulator-control-port", "80x"},
         "main: invalid --simulator-control-port argument (80x)\r\n",
         [](const tQxSimOptions& o) { EXPECT_FALSE(o.control_server); }},
        {"port highest",
         {"--simulator-control-port", "65535"},
         "",
         [](const tQxSimOptions& o) { EXPECT_EQ(65535, o.control_port); }},
    };
    for (const OptionCase& c : cases) {
        // Adds the row's name to each failure below, including those raised inside the check
        // function, which would otherwise not tell which row they belong to.
        SCOPED_TRACE(c.name);
        Argv a(c.args);
        // A fresh object for each row, so nothing parsed earlier can satisfy a later check.
        tQxSimOptions o;
        testing::internal::CaptureStdout();
        EXPECT_EQ(kqx_ok, Qx_Sim_ParseOptions(a.argc(), a.argv(), &o));
        EXPECT_EQ(c.output, testing::internal::GetCapturedStdout());
        // Runs while the Argv is still in scope, so fields that point into the command line can be
        // read.
        c.check(o);
    }
}

// Guards the step list, which the hook fills during start-up and the check reads afterwards.
std::mutex g_steps_mutex;
std::vector<uint32_t> g_steps;
uint32_t g_pid_at_threads = 0;
// Starts as a value the check does not accept, as does the zero id above: if step 32 never came,
// both checks would fail instead of passing unnoticed.
eQxStatus g_timers_before_threads = kqx_ok;

// Start-up's step hook: keeps the numbers in order of arrival and takes a snapshot at step 32, the
// last moment before the threads of the table exist. Looking later could not tell whether the
// process id was set before or after them.
void RecordStep(uint32_t step) {
    std::lock_guard<std::mutex> lock(g_steps_mutex);
    g_steps.push_back(step);
    if (step == 32) {
        g_pid_at_threads = Qx_Vos_GetCurrentProcessId();
        tQxVosThreadHandle h = 0;
        g_timers_before_threads = Qx_Vos_ThreadFindByName("VOSTimers", &h);
    }
}

void CheckStartupReachesEveryStage() {
    // Input from an empty file: the poll thread must not end this process.
    ASSERT_NE(nullptr, freopen("/dev/null", "r", stdin));
    // SDL's offscreen driver opens a window without a display, so the test also runs on a machine
    // that has none.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Must be in place before start-up runs, or the first steps would be missing from the list.
    Qx_Sim_SetStepHook(RecordStep);
    // The OS layer's own default is already 112: start from another id so that
    // only start-up's own setting can make the threads' check below pass.
    Qx_Vos_SetDefaultProcessId(0);
    // Start-up puts the folder it found into the environment, over any old value.
    setenv("AUTOTEST_INPUT", "stale", 1);
    Argv a({"--headless"});
    tQxSimOptions o;
    Qx_Sim_ParseOptions(a.argc(), a.argv(), &o);
    ASSERT_EQ(kqx_ok, Qx_Sim_Startup(&o));
    const std::string folder = Str(getenv("AUTOTEST_INPUT"));
    // Compares the last five characters: "/x/apps" has 7, so substr(2) gives "/apps". A shorter
    // text is taken whole, since its size minus 5 would wrap round and make substr throw.
    EXPECT_EQ("/apps", folder.substr(folder.size() < 5 ? 0 : folder.size() - 5)) << folder;
    struct stat info {};
    EXPECT_TRUE(stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << folder;
    // Stages may still be completing on other threads when start-up returns, so they get up to
    // 2000 ms before the mask is compared.
    EXPECT_EQ(kqx_ok, Qxsys_InitTracking_WaitAllTimeout(2000));
    EXPECT_EQ(QXSYS_INIT_STAGES_ALL, Qxsys_InitTracking_GetStages());
    {
        std::lock_guard<std::mutex> lock(g_steps_mutex);
        std::vector<uint32_t> expected;
        // Comparing whole lists catches a step that is missing, repeated or out of order, not just
        // a wrong total.
        for (uint32_t s = 1; s <= 33; ++s) expected.push_back(s);
        EXPECT_EQ(expected, g_steps);
    }
    // The process id was the system's before the first table thread existed.
    EXPECT_EQ(112u, g_pid_at_threads);
    EXPECT_EQ(kqx_not_found_handle, g_timers_before_threads);
    // Each row of the table must now have a running thread that can be found by its name; the
    // tests below use the same look-up to show that none was started.
    for (const tQxVosThreadDesc& row : qx_sim_thread_table) {
        tQxVosThreadHandle h = 0;
        EXPECT_EQ(kqx_ok, Qx_Vos_ThreadFindByName(row.name, &h)) << row.name;
    }
    uint32_t outside = 0;
    // A plain std::thread is not created through the OS layer, so it shows the default process id
    // that start-up left behind. The join comes before the read of outside.
    std::thread([&] { outside = Qx_Vos_GetCurrentProcessId(); }).join();
    EXPECT_EQ(112u, outside);
    // Only index 0 has a queue; another index gives 0 as its handle.
    EXPECT_NE(0, Qxsys_ServiceThread_GetQueue(0));
    EXPECT_EQ(0, Qxsys_ServiceThread_GetQueue(1));
}

TEST(SimStartup, ReachesEveryStageInOrderAsTheSystemProcess) { RunInChildProcess(CheckStartupReachesEveryStage); }

TEST(SimStartup, WindowThatCannotOpenEndsMainWithItsStatusBeforeAnyThread) {
    RunInChildProcess([] {
        // SDL has no driver of this name, so the window cannot open, and main must return 3 rather
        // than go on to start threads.
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        Argv a({});
        EXPECT_EQ(3, Qx_Sim_Main(a.argc(), a.argv()));
        for (const tQxVosThreadDesc& row : qx_sim_thread_table) {
            tQxVosThreadHandle h = 0;
            EXPECT_EQ(kqx_not_found_handle, Qx_Vos_ThreadFindByName(row.name, &h)) << row.name;
        }
    });
}

// With an OpenGL entry point missing nothing could draw: start-up says which one,
// ends main with a failure status and starts none of the system's threads.
TEST(SimStartup, MissingGlEntryPointEndsMainWithAFailureBeforeAnyThread) {
    RunInChildProcess([] {
        ASSERT_NE(nullptr, freopen("/dev/null", "r", stdin));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Only glFlush is reported missing; the other names go to SDL's real loader, so the
        // failure has this single cause. It must be set before main loads the functions.
        Qx_ServiceSdl_SetGlProcLoader([](const char* name) -> void* {
            return strcmp(name, "glFlush") == 0 ? nullptr : SDL_GL_GetProcAddress(name);
        });
        Argv a({"--headless"});
        testing::internal::CaptureStdout();
        const int status = Qx_Sim_Main(a.argc(), a.argv());
        // Pushes out text still held in the stdio buffer before the capture is read.
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        // Any failure status will do here; the message below is what identifies the cause.
        EXPECT_NE(0, status);
        EXPECT_NE(out.find("Couldn't load GL function glFlush"), std::string::npos) << out;
        for (const tQxVosThreadDesc& row : qx_sim_thread_table) {
            tQxVosThreadHandle h = 0;
            EXPECT_EQ(kqx_not_found_handle, Qx_Vos_ThreadFindByName(row.name, &h)) << row.name;
        }
    });
}

// One dispatch as the hook saw it: the message's type and subtype, and the name of the handler
// chosen, or "dropped" where there was none.
struct Dispatched {
    uint16_t type;
    uint16_t subtype;
    std::string handler;
    bool operator==(const Dispatched& o) const {
        return type == o.type && subtype == o.subtype && handler == o.handler;
    }
};

std::mutex g_dispatch_mutex;
std::vector<Dispatched> g_dispatched;

// Called by the service thread while the test thread reads the list, hence the lock. A null
// handler name means that no handler took the message.
void RecordDispatch(uint16_t type, uint16_t subtype, const char* handler) {
    std::lock_guard<std::mutex> lock(g_dispatch_mutex);
    g_dispatched.push_back({type, subtype, handler != nullptr ? handler : "dropped"});
}

// Brings up just the OS layer, the queue and one thread instead of the whole start-up. The queue
// and the hook come before the thread, so it finds its queue and no dispatch goes unrecorded.
void CheckMessagesReachTheirHandlers() {
    Qx_Vos_SetDefaultProcessId(112);
    ASSERT_EQ(kqx_ok, Qx_Vos_Init(nullptr));
    Qxsys_ServiceThread_CreateQueue();
    Qx_ServiceThread_SetDispatchHook(RecordDispatch);
    tQxVosThreadHandle thread = 0;
    // The test relies on row 5 of the table being the thread that drains queue 0; if the rows are
    // reordered, this index must follow.
    ASSERT_EQ(kqx_ok, Qx_Vos_ThreadCreate(&qx_sim_thread_table[5], nullptr, &thread));
    // Messages are posted in this order and compared by position, which works because one thread
    // takes them from one queue. The subtype matters as much as the type: 22/24 has a handler
    // while 22/23 is dropped.
    const std::vector<Dispatched> expected = {
        {13, 5, "Qx_ServiceButton_HandleMsg"},
        {13, 23, "Qx_AlarmMgr_driver_service"},
        {22, 24, "Qx_AlarmMgr_driver_service"},
        {13, 91, "Qx_Switchboard_Scheduler_HandleTimer"},
        {13, 117, "Qx_Switchboard_EndpointSnooze_HandleTimer"},
        {13, 122, "Qx_Switchboard_Ttl_HandleTimer"},
        {46, 2, "Qx_ServiceButton_HandleMsg"},  // buttons 0 to 2; a larger index is fatal
        {56, 9, "Qxsys_AppIdle_HandleAppIdleMsg"},
        {79, 0, "Qx_SettingsMgr_HandleChangeMsg"},
        {94, 2, "Qx_Switchboard_ServiceEndpointMsg"},
        {95, 100, "Qx_Switchboard_RecordStore_HandleMsg"},
        {13, 77, "dropped"},
        {22, 23, "dropped"},
        {99, 1, "dropped"},
    };
    tQxVosMsgQueueHandle queue = Qxsys_ServiceThread_GetQueue(0);
    for (const Dispatched& d : expected) {
        // A restart request carries the address of its requester's record, which
        // the alarm manager clears once it is on: this one names no record.
        const bool restart = d.type == 22 && d.subtype == 24;
        const uint64_t no_record = 0;
        const uint32_t id = 7;
        // Payload and length hang on the same flag so that they agree: 8 bytes of zero for a
        // restart, the 4 bytes of id otherwise.
        const void* payload = restart ? static_cast<const void*>(&no_record) : &id;
        const uint32_t length = restart ? sizeof(no_record) : sizeof(id);
        // The queue holds 20; the service drains it while we post.
        while (Qx_Vos_MsgQueueSend(queue, d.type, d.subtype, 0, payload, length) == kqx_queue_full) {
            Qx_Vos_Sleep(1);
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_dispatch_mutex);
            // The lock is held for this look only, so the hook can add records during the sleep.
            // Running out of time is not reported here: the size check below fails instead.
            if (g_dispatched.size() >= expected.size() || std::chrono::steady_clock::now() > deadline) break;
        }
        Qx_Vos_Sleep(5);
    }
    std::lock_guard<std::mutex> lock(g_dispatch_mutex);
    // An ASSERT, because the loop below indexes both lists by the same position.
    ASSERT_EQ(expected.size(), g_dispatched.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].type, g_dispatched[i].type) << i;
        EXPECT_EQ(expected[i].subtype, g_dispatched[i].subtype) << i;
        EXPECT_EQ(expected[i].handler, g_dispatched[i].handler) << i;
    }
}

TEST(SimServiceThread, MessagesReachTheHandlersOfTheDispatchTable) {
    RunInChildProcess(CheckMessagesReachTheirHandlers);
}

// Their expiries post display events back to the same queue, so they are checked
// by the table alone.
TEST(SimServiceThread, IdleTimersReachTheIdlePolicy) {
    // Asks the table for a name without running the handler, so no queue or thread is needed; a
    // pair without an entry gives null, as 13/18 does below.
    EXPECT_STREQ(Qx_ServiceThread_FindHandler(13, 57), "Qxsys_AppIdle_HandleTimerAlarmMsg");
    EXPECT_STREQ(Qx_ServiceThread_FindHandler(13, 58), "Qxsys_AppIdle_HandleTimerAlarmMsg");
    EXPECT_EQ(Qx_ServiceThread_FindHandler(13, 18), nullptr);
}

}  // namespace
