/*
 * Tests the host that runs JavaScript applications and services, from reading the manifest to
 * dispatching messages to the script's modules. A test writes manifest.json, and often app.js,
 * into the simulated assets, brings up a context, passes messages to the host and reads the
 * outcome back by evaluating expressions. What the host reports upwards arrives in the hooks,
 * which store it in the fixture's record through s_seen, under a mutex because some tests run the
 * host on a thread of its own. Most tests call the host's functions directly with a null gui; the
 * out-of-memory test runs the real main function over a small framework with a queue and a loop.
 */
#include "products/common/src/qx_apps/runjs/shared_js_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/runjs/src/runjs_app.h"
#include "products/common/src/vimo_stubs/qx_service_sensorhub_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"
#include "qx_libs/plumojs/src/api/qx_js_api_system.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport_filetransfer.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_service/qx_service_location.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mt_msg_q.h"
#include "tests/support/qx_test_settings.h"

namespace {

// What the host told the tools above it.
struct tSeen {
    // Guards the other fields. It is not recursive, so a test must not hold it while it calls into
    // the host, whose hooks take it too.
    std::mutex mutex;
    std::vector<std::string> console;  // console port lines
    std::vector<std::string> bridge;   // console messages to the developer
    std::vector<std::vector<uint32_t>> statuses;
    // Tells a result that was reported as empty from no report at all. RunJsHost::Eval clears it
    // before each evaluation.
    bool eval_called = false;
    bool eval_ok = false;
    std::string eval_text;
    // A null text is stored as an empty string, so this flag keeps the difference.
    bool eval_text_null = false;
    uint64_t eval_request = 0;
    std::vector<uint32_t> lifecycle;
};
// The hooks are plain functions without a context argument and find the record through this
// pointer. They use it unchecked, so it must be set before they are installed and cleared only
// after they are removed.
tSeen* s_seen = nullptr;

eQxStatus prv_eval_result(bool ok, const char* text, uint64_t request) {
    std::lock_guard<std::mutex> lock(s_seen->mutex);
    s_seen->eval_called = true;
    s_seen->eval_ok = ok;
    s_seen->eval_text_null = text == nullptr;
    s_seen->eval_text = text != nullptr ? text : "";
    s_seen->eval_request = request;
    return kqx_ok;
}
// Only the kind is kept. The tests expect 1 for a started application and 3 for a started service.
eQxStatus prv_lifecycle(uint32_t, uint32_t kind) {
    std::lock_guard<std::mutex> lock(s_seen->mutex);
    s_seen->lifecycle.push_back(kind);
    return kqx_ok;
}
eQxStatus prv_console_message(uint32_t, const char* text) {
    std::lock_guard<std::mutex> lock(s_seen->mutex);
    s_seen->bridge.push_back(text);
    return kqx_ok;
}
int32_t prv_bridge_state() { return 4; }
// Copies four words, so the record passed in need not outlive the call. The out-of-memory test
// reads them as application id, state, animation and reason.
void prv_app_status(const uint32_t* record) {
    std::lock_guard<std::mutex> lock(s_seen->mutex);
    s_seen->statuses.push_back({record[0], record[1], record[2], record[3]});
}
// Filled by position, so the order has to follow the fields of the struct. The last two hooks are
// left unset.
const tQxPlumoportHostHooks kHooks = {
    prv_eval_result, prv_lifecycle, prv_console_message, prv_bridge_state, prv_app_status, nullptr, nullptr};
void prv_console(uint32_t, const char* text) {
    std::lock_guard<std::mutex> lock(s_seen->mutex);
    s_seen->console.push_back(text);
}

// A small stand-in for the application framework: a queue, the hooks, a loop.
struct tFakeGui {
    tQxVosMsgQueueHandle queue;
    const tQxRunJsDescriptor* descriptor;
    // Set by prv_dispatch after the exit hook has run, and checked by prv_run_loop before each
    // receive.
    bool closing;
    // Types are noted before the handler is called, so the list shows what the host let through to
    // the dispatcher, whatever the handler made of it.
    std::vector<uint16_t> dispatched;
};
tFakeGui* s_gui = nullptr;
// The only piece of the framework that the test thread polls while the application thread is still
// starting. It is 0 until the queue exists and again after prv_deinit, hence the atomic.
std::atomic<tQxVosMsgQueueHandle> s_gui_queue{0};

void* prv_on_create(const tQxRunJsDescriptor* descriptor) {
    s_gui = new tFakeGui{Qx_Vos_MsgQueueCreate("appqtest", 15, 32), descriptor, false, {}};
    // Published before the created hook runs, so a test may post from here on. The messages wait
    // in the queue until the loop starts.
    s_gui_queue = s_gui->queue;
    descriptor->created(s_gui);
    return s_gui;
}
eQxStatus prv_dispatch(void* gui, uint16_t type, uint16_t subtype, const void* payload) {
    tFakeGui* g = static_cast<tFakeGui*>(gui);
    g->dispatched.push_back(type);
    eQxStatus rc = g->descriptor->message(gui, type, subtype, payload);
    // Launcher subtype 2 asks the application to leave. The message handler sees it first, then
    // the exit hook runs, and the loop ends when it next checks closing.
    if (type == kqx_msg_launcher && subtype == 2) {
        g->descriptor->exit(gui);
        g->closing = true;
    }
    return rc;
}
void prv_run_loop(void* gui) {
    tFakeGui* g = static_cast<tFakeGui*>(gui);
    while (!g->closing) {
        uint16_t type = 0, subtype = 0;
        uint32_t time = 0, length = 0;
        uint8_t payload[QX_VOS_MSG_MAX_SIZE] = {};
        // Blocks until a message comes. A failed receive also ends the loop, so it cannot spin on
        // a dead queue.
        if (Qx_Vos_MsgQueueReceive(g->queue, -1, &type, &subtype, &time, payload, sizeof(payload), &length) != kqx_ok) {
            return;
        }
        // A message without data is passed on as a null payload, the same form the other tests use
        // when they call the handler directly.
        prv_dispatch(gui, type, subtype, length > 0 ? payload : nullptr);
    }
}
// Deletes the queue but keeps the object, because the test still reads the list of dispatched
// types after the application's thread has ended. TearDown frees it.
void prv_deinit(void* gui) {
    tFakeGui* g = static_cast<tFakeGui*>(gui);
    Qx_Vos_MsgQueueDelete(g->queue);
    s_gui_queue = 0;
}
int32_t prv_queue(void* gui) { return static_cast<tFakeGui*>(gui)->queue; }
void* prv_glue(void*) { return nullptr; }
bool prv_closing(void* gui) { return static_cast<tFakeGui*>(gui)->closing; }
// Also filled by position. It is installed only by the test that runs the real main function.
const tQxRunJsFramework kFramework = {prv_on_create, prv_run_loop, prv_deinit, prv_dispatch,
                                      prv_queue,     prv_glue,     prv_closing};

class RunJsHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QxTestSettings_Init(); }
    void SetUp() override {
        s_seen = &seen_;
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        Qx_Plumoport_SetHostHooks(&kHooks);
        Qx_Plumoport_Console_SetObserver(prv_console);
        Qx_JsRepl_Init();
    }
    // The context is destroyed while the hooks still work, in case its teardown reports something.
    // Then the hooks are removed, and s_seen is cleared last, since a hook called without it would
    // use a null pointer.
    void TearDown() override {
        // Tests that destroy their context themselves, or whose manifest is refused, arrive here
        // without one.
        if (Qx_JContext_GetState() != kqx_plumojs_state_none) {
            Qx_JContext_Destroy();
        }
        Qx_Plumoport_Console_SetObserver(nullptr);
        Qx_Plumoport_SetHostHooks(nullptr);
        Qxapp_RunJs_SetFramework(nullptr);
        delete s_gui;
        s_gui = nullptr;
        s_seen = nullptr;
    }
    // Goes through the simulated file system's own path resolution, so the host later finds the
    // file under the same virtual path. Opening with "wb" truncates, so a short manifest leaves
    // nothing behind of a longer one from an earlier loop pass.
    void WriteAsset(const char* name, const std::string& text) {
        std::string path = std::string("/mnt/assets/") + name;
        char host[kQxVfsHostPathMax] = {};
        eQxVfsAccess access = kqx_vfs_access_none;
        ASSERT_EQ(kqx_ok, Qx_Vfs_ResolveHostPath(path.c_str(), host, &access));
        FILE* f = fopen(host, "wb");
        ASSERT_NE(nullptr, f);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // extra is placed right after the last member, so it must be empty or begin with a comma: ',
    // "apiVersion": "6.0.0"' gives a valid object.
    static std::string Manifest(const std::string& extra) {
        return "{\"svgMain\": \"index.view\", \"svgWidgets\": \"widget.defs\", \"main\": \"app.js\", "
               "\"appType\": \"app\"" +
               extra + "}";
    }
    // The created hook as the framework calls it; true when a context runs.
    bool Create() {
        // The hook's outcome is judged by the context's state. A refused manifest leaves no
        // running context, and the function returns false.
        Qxapp_RunJs_OnCreated(nullptr);
        return Qx_JContext_GetState() == kqx_plumojs_state_running;
    }
    // Compares whole lines, not parts of them.
    bool SawConsole(const std::string& text) {
        std::lock_guard<std::mutex> lock(seen_.mutex);
        for (const std::string& line : seen_.console) {
            if (line == text) return true;
        }
        return false;
    }
    std::string Eval(const char* expression, uint64_t request = 7) {
        // With a wait of 0 this succeeds only if the semaphore is free, so every call also checks
        // that the evaluation before it gave it back.
        EXPECT_EQ(kqx_ok, Qx_JsRepl_Acquire(0));
        Qx_JsRepl_SetExpression(expression);
        {
            // The lock is held just for the reset. prv_eval_result takes the same mutex during the
            // handler call below, and holding it across that call would deadlock.
            std::lock_guard<std::mutex> lock(seen_.mutex);
            seen_.eval_called = false;
        }
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_js_eval, 0, &request));
        std::lock_guard<std::mutex> lock(seen_.mutex);
        return seen_.eval_called ? seen_.eval_text : "<none>";
    }
    tSeen seen_;
};

TEST_F(RunJsHost, HeapBudgetFollowsTheApiVersionAndTheVersionLineIsLogged) {
    // The larger heap begins right after 5.1.0: 5.1.1 already gets 256 KB. A manifest without a
    // version is treated like an old one.
    struct {
        const char* extra;
        uint32_t kb;
    } const cases[] = {
        {"", 128},
        {", \"apiVersion\": \"5.1.0\"", 128},
        {", \"apiVersion\": \"5.1.1\"", 256},
        {", \"apiVersion\": \"6.0.0\"", 256},
    };
    for (const auto& c : cases) {
        WriteAsset("manifest.json", Manifest(c.extra));
        ASSERT_TRUE(Create()) << c.extra;
        EXPECT_EQ(c.kb, Qx_JContext_GetRecord()->heap_size_kb) << c.extra;
        tQxJsHeapStats stats = {};
        Qx_JsEngine_GetHeapStats(&stats);
        // The record holds kilobytes and the engine's budget bytes, so 128 becomes 131072.
        EXPECT_EQ(c.kb * 1024ull, stats.budget) << c.extra;
        // Each pass needs a context of its own, because the budget is set when the context is
        // created.
        Qx_JContext_Destroy();
    }
    // A service gets the small heap even with the current API version, so the kind of process
    // counts before the version.
    EXPECT_EQ(128u, Qx_JContext_HeapSizeKb(kqx_plumoport_process_service, Qx_JsAPI_Version_GetCurrent()));
}

TEST_F(RunJsHost, ApplicationWithoutApiVersionRunsAsCompatibility100) {
    WriteAsset("manifest.json", Manifest(""));
    testing::internal::CaptureStdout();
    // Nothing is asserted between starting and ending the capture, so a failure cannot leave
    // standard output redirected.
    bool created = Create();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(created);
    EXPECT_NE(std::string::npos, out.find("JS Application Compatibility Version: 1.0.0")) << out;
    // The version the modules see must agree with the one in the log line.
    tQxJsApiVersion v = plumo_util_get_api_version();
    EXPECT_EQ(1, v.major);
    EXPECT_EQ(0, v.minor);
    EXPECT_EQ(0, v.patch);
}

TEST_F(RunJsHost, BrokenOrUnsupportedManifestsAreRefusedAndLeaveNoContext) {
    // Each text breaks one rule: a manifest padded with 2049 characters, an application type other
    // than "app", no main script, version 0.0.0, a version above 8.2.0, a version with a suffix,
    // and one with only two parts.
    const std::string cases[] = {
        Manifest(", \"pad\": \"" + std::string(2049, 'x') + "\""),
        "{\"svgMain\": \"a\", \"svgWidgets\": \"b\", \"main\": \"app.js\", \"appType\": \"watchface\"}",
        "{\"svgMain\": \"a\", \"svgWidgets\": \"b\", \"appType\": \"app\"}",
        Manifest(", \"apiVersion\": \"0.0.0\""),
        Manifest(", \"apiVersion\": \"8.2.1\""),
        Manifest(", \"apiVersion\": \"4.1.0-beta\""),
        Manifest(", \"apiVersion\": \"4.1\""),
    };
    for (const std::string& text : cases) {
        WriteAsset("manifest.json", text);
        // The text is cut to 120 characters, so the padded manifest does not flood a failure
        // message.
        EXPECT_FALSE(Create()) << text.substr(0, 120);
        EXPECT_EQ(nullptr, Qx_Plumoport_GetContext()) << text.substr(0, 120);
        EXPECT_FALSE(Qx_JsEngine_Exists());
    }
    std::lock_guard<std::mutex> lock(seen_.mutex);
    // At least one message for each of the seven texts. The bound is not exact, so a refusal may
    // also take more than one line.
    EXPECT_GE(seen_.bridge.size(), 7u);  // each refusal is told to the developer
}

TEST_F(RunJsHost, DescriptorNeedsSvgMainAndSvgWidgets) {
    // Starts zeroed, so that a field still null after the refusal is known not to have been
    // written.
    tQxRunJsDescriptor d = {};
    WriteAsset("manifest.json", "{\"svgWidgets\": \"w\", \"main\": \"m\", \"appType\": \"app\"}");
    EXPECT_NE(kqx_ok, Qxapp_RunJs_SetupAppDescriptor(nullptr, nullptr, &d));
    // The manifest does name the widgets, yet a refused setup leaves the field null and hands out
    // nothing half filled.
    EXPECT_EQ(nullptr, d.svg_widgets);
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_EQ(kqx_ok, Qxapp_RunJs_SetupAppDescriptor(nullptr, nullptr, &d));
    // The names from the manifest come back as paths relative to the application's folder, with
    // "./" in front.
    EXPECT_STREQ("./index.view", d.svg_main);
    EXPECT_STREQ("./widget.defs", d.svg_widgets);
    EXPECT_NE(nullptr, d.created);
    EXPECT_EQ(nullptr, d.foreground);
    EXPECT_EQ(nullptr, Qx_Plumoport_GetContext());  // the reading context is gone again
    // Belongs to the successful setup above and takes back what the descriptor holds.
    Qxapp_RunJs_ReleaseDescriptor(&d);
}

TEST_F(RunJsHost, EvalSendsTheResultTextOrAFailureAndGivesTheSemaphoreBack) {
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_TRUE(Create());
    // The request id travels in the message's payload and must come back unchanged with the
    // result, so that an answer can be matched to its question.
    EXPECT_EQ("2", Eval("1+1", 42));
    {
        std::lock_guard<std::mutex> lock(seen_.mutex);
        EXPECT_TRUE(seen_.eval_ok);
        EXPECT_EQ(42u, seen_.eval_request);
    }
    EXPECT_EQ("", Eval("throw new TypeError('x')"));
    {
        std::lock_guard<std::mutex> lock(seen_.mutex);
        EXPECT_FALSE(seen_.eval_ok);
        EXPECT_TRUE(seen_.eval_text_null);
    }
    EXPECT_TRUE(SawConsole("Unhandled exception: TypeError: x"));
    EXPECT_EQ(kqx_ok, Qx_JsRepl_Acquire(0));  // given back after each evaluation
    Qx_JsRepl_Release();
}

TEST_F(RunJsHost, MessagesWithoutARunningContextAreDroppedButHandled) {
    // Without a context the message still counts as handled, but no result is reported.
    EXPECT_EQ("<none>", Eval("1+1"));
    // Eval took the semaphore and the dropped message led to no evaluation that would end by
    // giving it back. The request is ended by hand here, so that the next Eval can acquire it.
    Qx_JsRepl_EvalDone();
    WriteAsset("manifest.json", Manifest(""));
    // Counts its own runs in a global, so a second evaluation of the script would show as 2.
    WriteAsset("app.js", "var runs = (typeof runs === 'number' ? runs : 0) + 1;");
    ASSERT_TRUE(Create());
    // Between the created hook and the first start: dispatched, no script yet.
    EXPECT_EQ("undefined", Eval("typeof runs"));
    // Launcher subtype 0 starts the application, and only then is the main script evaluated.
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_launcher, 0, nullptr));
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_launcher, 0, nullptr));
    EXPECT_EQ("1", Eval("runs"));  // a second start does not rerun it
    // Taken after the last Eval, which locks the same mutex.
    std::lock_guard<std::mutex> lock(seen_.mutex);
    // The second start is silent as well: one notice to the developer and one lifecycle report.
    EXPECT_EQ(1, std::count(seen_.bridge.begin(), seen_.bridge.end(), std::string("App Started")));
    EXPECT_EQ((std::vector<uint32_t>{1}), seen_.lifecycle);
}

TEST_F(RunJsHost, ScreenSizeDecidesCompatibilityMode) {
    // Only a declared 336 x 336 screen turns compatibility mode off, and the size then stays 0.
    // Without a declared size 300 x 300 is assumed, while another declared size, such as 300 x
    // 250, is kept as given.
    struct {
        const char* extra;
        uint8_t mode;
        uint16_t w, h;
    } const cases[] = {
        {"", 1, 300, 300},
        {", \"supports\": {\"other\": 1}", 1, 300, 300},
        {", \"supports\": {\"screenSize\": {\"w\": 336, \"h\": 336}}", 0, 0, 0},
        {", \"supports\": {\"screenSize\": {\"w\": 300, \"h\": 250}}", 1, 300, 250},
    };
    for (const auto& c : cases) {
        WriteAsset("manifest.json", Manifest(c.extra));
        ASSERT_TRUE(Create()) << c.extra;
        // No case expects 9, so a call that succeeds without writing the mode is noticed.
        uint8_t mode = 9;
        ASSERT_EQ(0u, Qx_JContext_GetCompatMode(&mode));
        EXPECT_EQ(c.mode, mode) << c.extra;
        uint16_t w = Qx_JContext_GetRuntime()->compat_width;
        uint16_t h = Qx_JContext_GetRuntime()->compat_height;
        EXPECT_EQ(c.w, w) << c.extra;
        EXPECT_EQ(c.h, h) << c.extra;
        Qx_JContext_Destroy();
    }
}

TEST_F(RunJsHost, OutOfMemoryIsFatalAndThenOnlyWindowAndLauncherMessagesAreServed) {
    WriteAsset("manifest.json", Manifest(""));
    // Every object stays reachable through the array, so collecting garbage cannot help and the
    // heap budget is certain to run out.
    WriteAsset("app.js", "var hog = []; for (;;) hog.push({n: hog.length});");
    Qxapp_RunJs_SetFramework(&kFramework);
    // The argument is the application id, which comes back as the first word of the status record
    // checked below.
    char arg0[] = "5";
    char* argv[] = {arg0, nullptr};
    std::thread app([&] { Qxapp_RunJs_Main(1, argv); });
    // The application's thread creates the queue, so there is nowhere to post until its handle has
    // been published.
    while (s_gui_queue.load() <= 0) {
        std::this_thread::yield();
    }
    tQxVosMsgQueueHandle q = s_gui_queue.load();
    // Queued in the order they are to be served: the start, whose script uses up the heap, then a
    // jobs message, a window message and the request to leave, which ends the loop so that the
    // join returns.
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(q, kqx_msg_launcher, 0, 0, nullptr, 0));
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(q, kqx_msg_js_jobs, 0, 0, nullptr, 0));
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(q, kqx_msg_window, 4, 0, nullptr, 0));
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(q, kqx_msg_launcher, 2, 0, nullptr, 0));
    app.join();
    EXPECT_TRUE(SawConsole("Fatal Jerryscript Error: ERR_OUT_OF_MEMORY"));
    // The thread has ended, so the list of dispatched types, which has no lock of its own, can be
    // read as well.
    std::lock_guard<std::mutex> lock(seen_.mutex);
    ASSERT_EQ(1u, seen_.statuses.size());
    EXPECT_EQ((std::vector<uint32_t>{5, 9, 0, 1}), seen_.statuses[0]) << "app id, state, animation, reason";
    // The jobs message after the failure never reached the dispatcher.
    EXPECT_EQ((std::vector<uint16_t>{kqx_msg_launcher, kqx_msg_window, kqx_msg_launcher}), s_gui->dispatched);
    EXPECT_EQ(nullptr, Qx_Plumoport_GetContext());
}

TEST_F(RunJsHost, ApplicationEndingWithAnEvaluationPendingGivesTheSemaphoreBack) {
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_TRUE(Create());
    ASSERT_EQ(kqx_ok, Qx_JsRepl_Acquire(0));
    Qx_JsRepl_SetExpression("1");
    // The expression is stored but no message was sent for it, so no evaluation will release the
    // semaphore. The exit has to do it, or the console would stay blocked for the next
    // application.
    Qxapp_RunJs_OnExit(nullptr);
    EXPECT_EQ(kqx_ok, Qx_JsRepl_Acquire(0));
    Qx_JsRepl_Release();
}

TEST_F(RunJsHost, ApplicationAndServiceOnTwoThreadsKeepTheirOwnContexts) {
    WriteAsset("manifest.json", Manifest(", \"apiVersion\": \"6.0.0\""));
    std::atomic<int> ready{0};
    std::string seen[2];
    uint32_t heap[2] = {};
    // n is both the index of the results and the kind of context: 0 for the application, 1 for the
    // service. Assertions in here return from this thread's body only.
    auto body = [&](int n) {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        tQxJContextOptions options = {};
        options.service = static_cast<uint32_t>(n);
        options.init_hook = Qxapp_RunJs_PrepareContext;
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
        heap[n] = Qx_JContext_GetRecord()->heap_size_kb;
        // The trailing 0 makes the value of the script a plain number.
        std::string set = n == 0 ? "var app = 1; 0" : "var service = 1; 0";
        Qx_JsEngine_Release(Qx_JsEngine_Eval(set.c_str(), set.size(), "t.js"));
        // Neither thread reads before both have set their variable. If the contexts shared their
        // globals, both would then report number,number, and without the wait a fast reader could
        // miss it.
        ++ready;
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        const char* read = "typeof app + ',' + typeof service";
        tQxJsValue v = Qx_JsEngine_Eval(read, strlen(read), "t.js");
        char buf[64] = {};
        plumo_value_to_cstring(v, buf, sizeof(buf));
        seen[n] = buf;
        // The value belongs to this thread's engine, so it is released before the context is
        // destroyed.
        Qx_JsEngine_Release(v);
        Qx_JContext_Destroy();
    };
    std::thread app(body, 0);
    std::thread service(body, 1);
    app.join();
    service.join();
    EXPECT_EQ("number,undefined", seen[0]);
    EXPECT_EQ("undefined,number", seen[1]);
    // Both read the same manifest with version 6.0.0. The application gets the larger heap that
    // goes with it and the service does not.
    EXPECT_EQ(256u, heap[0]);
    EXPECT_EQ(128u, heap[1]);
}

}  // namespace

namespace {

// The host hands the runtime's own messages and hooks to the timers, the
// animation frames and the display module.
TEST_F(RunJsHost, TimerMessagesPreFrameTicksAndDisplayChangesReachTheScript) {
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_TRUE(Create());
    // Expressions are at most 127 characters each.
    Eval("var log = []; setTimeout(function () { log.push('timer'); }, 0); 1");
    // Asking for a frame runs nothing yet. The callback waits for the tick that the test gives
    // below.
    Eval("requestAnimationFrame(function () { log.push('frame'); }); 1");
    Eval("var d = require('display').display; d.onchange = function () { log.push('change'); }; 1");
    // The test does not wait for a real timer: the handler is given the message that a due timer
    // would send.
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_timer, kqx_msg_js_timer, nullptr));
    Qxapp_RunJs_OnPreFrameTick(nullptr);
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_display, 0, nullptr));
    // Each callback ran once, in the order of the three calls, so none of the messages reached the
    // wrong module or ran a callback twice.
    EXPECT_EQ("timer,frame,change", Eval("log.join()"));
    // A resume gives an immediate tick, whatever the display's state.
    // Without an "apiVersion" the module object is the clock itself.
    EXPECT_EQ("seconds",
              Eval("var m = require('clock'); var c = m.clock || m; c.granularity = 'seconds'; c.granularity"));
    // c is the global left by the evaluation above. The entry 'tick' also requires that the event
    // carries a real Date.
    Eval("c.ontick = function (e) { log.push(e.date instanceof Date ? 'tick' : 'x'); }; 1");
    Qxapp_RunJs_OnPaused(nullptr);
    Qxapp_RunJs_OnResumed(nullptr);
    EXPECT_EQ("timer,frame,change,tick", Eval("log.join()"));
}

// The motion sensors' announcements reach the newest sensor of their kind.
TEST_F(RunJsHost, MotionSensorMessagesReachTheirSensors) {
    Qx_ServiceSensorHub_Init();
    // The accelerometer is listed twice, because its data may be announced under message type 1 as
    // well as under its own type, and both have to reach the sensor.
    struct Case {
        const char* create;
        uint32_t sensor;
        uint16_t type;
    } const cases[] = {
        {"var s = new (require('accelerometer').Accelerometer)({frequency: 100}); s.start(); 1",
         kqx_sensor_accelerometer, kqx_msg_accelerometer},
        {"var s = new (require('accelerometer').Accelerometer)({frequency: 100}); s.start(); 1",
         kqx_sensor_accelerometer, 1},
        {"var s = new (require('gyroscope').Gyroscope)({frequency: 100}); s.start(); 1", kqx_sensor_gyroscope,
         kqx_msg_gyroscope},
        {"var s = new (require('orientation').OrientationSensor)({frequency: 100}); s.start(); 1",
         kqx_sensor_orientation, kqx_msg_orientation},
    };
    for (const auto& c : cases) {
        WriteAsset("manifest.json", Manifest(", \"apiVersion\": \"8.2.0\""));
        ASSERT_TRUE(Create());
        EXPECT_EQ("1", Eval(c.create));
        tQxSensorBatch b = {};
        b.count = 14;  // dropped by the port after a start
        // The samples get the times 1 to 14, so a timestamp in that range would show that one of
        // the dropped samples had got through.
        for (uint32_t i = 0; i < 14; ++i) b.samples[i].time = i + 1;
        Qx_ServiceSensorHub_InjectSample(c.sensor, &b);
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, c.type, 4, nullptr));
        b.count = 1;
        // The batch is reused with a count of 1, so only the first sample is valid. Its time of 15
        // continues the series, and it is the first one the script may see.
        b.samples[0].time = 15;
        Qx_ServiceSensorHub_InjectSample(c.sensor, &b);
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, c.type, 4, nullptr));
        // s is the sensor made by the case's script. Its timestamp is that of the last reading it
        // was given.
        EXPECT_EQ("15", Eval("s.timestamp")) << c.type;
        Qx_JContext_Destroy();
    }
}

// A goal event's mask reaches the activity module's goals.
TEST_F(RunJsHost, GoalMessagesRaiseReachGoal) {
    WriteAsset("manifest.json", Manifest(", \"apiVersion\": \"8.2.0\""));
    ASSERT_TRUE(Create());
    EXPECT_EQ("1", Eval("var g = require('user-activity').goals, n = 0; g.onreachgoal = function () { ++n; }; 1"));
    // Each mask has a single bit set. The handler receives a pointer to it as the message's
    // payload.
    const uint32_t steps = 1, elevation = 8, weekly = 64;
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_goals, 0, &steps));
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_goals, 0, &weekly));
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_goals, 0, &elevation));
    // Three messages were handled but only two raised the event, so a mask can be accepted without
    // the script hearing of it.
    EXPECT_EQ("2", Eval("n"));
}

// Position updates reach the geolocation module (here without a fix, so as an
// error); the exercise port's location rows, the automatic pause and the
// exercise statistics find no exercise in an application that never loaded it.
TEST_F(RunJsHost, LocationAndExerciseMessagesReachTheirModules) {
    ASSERT_EQ(kqx_ok, Qx_ServiceLocation_Init());
    WriteAsset("manifest.json", Manifest(", \"apiVersion\": \"8.2.0\""));
    ASSERT_TRUE(Create());
    Eval("var got = [], g = require('geolocation').geolocation; 1");
    EXPECT_EQ("1", Eval("g.getCurrentPosition(function () {}, function (e) { got.push(e.message); }); 1"));
    // These subtypes are accepted but must not answer the pending position request, as the empty
    // list afterwards shows.
    for (uint16_t subtype : {1, 4}) {
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_location, subtype, nullptr));
    }
    EXPECT_EQ("", Eval("got.join()"));
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_location, 2, nullptr));
    const std::string heard = Eval("got.join()");
    // Either text is accepted, because which one comes depends on the application's permission and
    // not on the dispatch tested here.
    EXPECT_TRUE(heard == "Permission Denied" || heard == "Position Unavailable") << heard;
    // The request has already been answered, so a late timeout must not call the error handler
    // again. The last comparison in this test confirms it.
    EXPECT_EQ(kqx_msg_handled,
              Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_timer, kqx_msg_js_geolocation_timeout, nullptr));
    for (uint16_t subtype : {1, 2}) {
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_exercise_detect, subtype, nullptr));
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_exercise_stats, subtype, nullptr));
    }
    EXPECT_EQ(heard, Eval("got.join()"));
}

}  // namespace

namespace {

// A received file announced before the script loads the file-transfer module is
// remembered; once loaded, the announcements reach its inbox.
TEST_F(RunJsHost, FileTransferAnnouncementsReachTheInbox) {
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_TRUE(Create());
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_appfiletransfer, 0, nullptr));
    // With no module loaded there is no one to tell, so the port keeps a flag until the script
    // asks for the inbox.
    EXPECT_TRUE(Qx_Plumoport_FileTransfer_IsInboxPending());
    Eval("var log = []; var inbox = require('file-transfer').inbox; 1");
    Eval("inbox.onnewfile = function () { log.push('new'); }; 1");
    // Sent after the handler has been set, so the script can hear of the file that was announced
    // before the module existed.
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_js_port, 1, nullptr));
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_appfiletransfer, 0, nullptr));
    // A report for a file nobody staged changes nothing, whatever its status.
    const uint8_t report[8] = {5, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_appfiletransfer, 1, report));
    // Two announcements give two entries. The report in between adds none.
    EXPECT_EQ("new,new", Eval("log.join()"));
}

// Charger subtype 1 is the charger's connection, subtype 0 and the battery
// message the battery's charge: each reaches only its own object.
TEST_F(RunJsHost, ChargerAndBatteryMessagesReachTheirOwnPowerObjects) {
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_TRUE(Create());
    // The charger uses the handler property and the battery an added listener, so both ways of
    // listening are covered.
    Eval("var log = []; var p = require('power'); 1");
    Eval("p.charger.onchange = function () { log.push('charger'); }; 1");
    Eval("p.battery.addEventListener('change', function () { log.push('battery'); }); 1");
    struct {
        uint16_t type;
        uint16_t subtype;
        const char* log;
    } const cases[] = {
        {kqx_msg_charger, 0, "battery"},
        {kqx_msg_charger, 1, "charger"},
        {kqx_msg_battery, 0, "battery"},
    };
    for (const auto& c : cases) {
        // Emptied before each message, so the comparison shows exactly which object this message
        // reached and that the other stayed silent.
        Eval("log = []; 1");
        EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, c.type, c.subtype, nullptr));
        EXPECT_EQ(c.log, Eval("log.join()")) << c.type << "/" << c.subtype;
    }
}

// The poll ticks and the critical notice of the memory-release callback reach
// the system module's pressure monitor.
void prv_heap_at_90(tQxJsHeapStats* stats) {
    // Gives a heap that is 90 percent full, whatever the engine really uses, so the test does not
    // depend on filling it.
    stats->budget = 100;
    stats->used = 90;
}

TEST_F(RunJsHost, MemoryPressureMessagesReachTheMonitor) {
    WriteAsset("manifest.json", Manifest(""));
    ASSERT_TRUE(Create());
    Qx_JsAPI_System_SetHeapStatsSource(prv_heap_at_90);
    Eval("var log = []; var mon = require('system').memory.monitor; 1");
    Eval("mon.onmemorypressurechange = function () { log.push(mon.pressure); }; 1");
    // Three polls see the same figures, yet the log has one entry: the event marks a change of the
    // level, not each measurement.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kqx_msg_handled,
                  Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_timer, kqx_msg_poll_memory_pressure, nullptr));
    }
    EXPECT_EQ("high", Eval("log.join()"));
    // The engine's callback takes the notice, but the script hears of it only when the port
    // message below is dispatched.
    Qx_JsEngine_ForceFreeUnusedMemoryCallback(1);
    EXPECT_EQ(kqx_msg_handled, Qxapp_RunJs_HandleMessage(nullptr, kqx_msg_js_port, kQxJsPortMemoryCritical, nullptr));
    EXPECT_EQ("high,critical", Eval("log.join()"));
    // The replacement is a setting of the system module and not of this context, so it is taken
    // back for the tests that follow.
    Qx_JsAPI_System_SetHeapStatsSource(nullptr);
}

// A service on the real engine: it tells the developer it started, registers
// its queue with the supervisor, answers the supervisor's pings and leaves when
// asked to. The test owns the supervisor's "service" queue.
void* prv_calloc(void*, uint32_t size) { return calloc(1, size); }
// Releases the blocks of prv_calloc, so the two are passed as a pair. Both ignore their first
// argument.
void prv_free_block(void*, void* block) { free(block); }

TEST_F(RunJsHost, ServiceRegistersAnswersPingsAndLeavesWhenAsked) {
    WriteAsset("manifest.json", Manifest(", \"apiVersion\": \"6.0.0\""));
    WriteAsset("app.js", "var started = true;");
    // Created before the service's thread starts, because the service registers with this queue as
    // soon as it is up.
    tQxVosMsgQueueHandle supervisor = Qx_Vos_MsgQueueCreate("service", 20, 8);
    ASSERT_GT(supervisor, 0);
    // Starts as an error, so success can only come from the service's main function. It is read
    // after the join, when the thread no longer writes it.
    eQxStatus result = kqx_error;
    std::thread service([&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        result = Qxapp_RunJs_ServiceMain(prv_calloc, prv_free_block);
    });
    // Waits up to 30 seconds for the next message from the service, so a service that fails to
    // start ends in a failed expectation and not in a hang. The record is two 32-bit words, the 8
    // bytes of the receive.
    auto receive = [&](uint16_t* subtype, int32_t* record) {
        uint16_t type = 0;
        uint32_t time = 0, length = 0;
        EXPECT_EQ(kqx_ok, Qx_Vos_MsgQueueReceive(supervisor, 30000, &type, subtype, &time, record, 8, &length));
        EXPECT_EQ(kqx_msg_launcher, type);
    };
    uint16_t subtype = 0;
    int32_t record[2] = {0, 0};
    receive(&subtype, record);
    ASSERT_EQ(QXSYS_SERVICE_MSG_REGISTER_QUEUE, subtype);
    // The second word of the registration is the handle of the service's own queue, the only way
    // for the test to reach it.
    tQxVosMsgQueueHandle queue = record[1];
    ASSERT_GT(queue, 0);
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, QXSYS_SERVICE_TO_SERVICE_PING, 0, nullptr, 0));
    receive(&subtype, record);
    EXPECT_EQ(QXSYS_SERVICE_MSG_PONG, subtype);
    // The pong has been received by now, so the exit cannot overtake the ping.
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(queue, kqx_msg_launcher, QXSYS_SERVICE_TO_SERVICE_EXIT, 0, nullptr, 0));
    service.join();
    EXPECT_EQ(kqx_ok, result);
    Qx_Vos_MsgQueueDelete(supervisor);
    std::lock_guard<std::mutex> lock(seen_.mutex);
    // Searched for rather than compared, since other messages may stand beside it.
    EXPECT_NE(seen_.bridge.end(), std::find(seen_.bridge.begin(), seen_.bridge.end(), "Service Started"));
    EXPECT_NE(seen_.lifecycle.end(), std::find(seen_.lifecycle.begin(), seen_.lifecycle.end(), 3u));
}

// A service whose main script never returns can still be stopped: the
// interrupt ends the script and the service takes its exit request.
TEST_F(RunJsHost, InterruptedServiceLeavesAScriptThatNeverReturns) {
    WriteAsset("manifest.json", Manifest(", \"apiVersion\": \"6.0.0\""));
    // The script never gives control back, so without an interrupt the service would not look at
    // its queue again.
    WriteAsset("app.js", "for (;;) {}");
    tQxVosMsgQueueHandle supervisor = Qx_Vos_MsgQueueCreate("service", 20, 8);
    ASSERT_GT(supervisor, 0);
    // Lets the test thread watch for the end without a join, which would block for as long as the
    // script runs.
    std::atomic<bool> done{false};
    std::thread service([&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        Qxapp_RunJs_ServiceMain(prv_calloc, prv_free_block);
        done = true;
    });
    uint16_t type = 0, subtype = 0;
    uint32_t time = 0, length = 0;
    int32_t record[2] = {0, 0};
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueReceive(supervisor, 30000, &type, &subtype, &time, record, 8, &length));
    ASSERT_EQ(QXSYS_SERVICE_MSG_REGISTER_QUEUE, subtype);
    // Queued while the script may still be running. The service can take it only after the
    // interrupt has ended the script.
    ASSERT_EQ(kqx_ok, Qx_Vos_MsgQueueSend(record[1], kqx_msg_launcher, QXSYS_SERVICE_TO_SERVICE_EXIT, 0, nullptr, 0));
    // The script may not have started when the first request comes: ask until it ends.
    for (int i = 0; i < 3000 && !done.load(); ++i) {
        // Asked for up to 3000 times with a pause of 10 ms, which is about 30 seconds at most. A
        // request that comes too early is simply followed by another.
        Qxapp_RunJs_InterruptService();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Checked before the join, so a service that is still running is reported even if the join
    // then blocks.
    EXPECT_TRUE(done.load());
    service.join();
    Qx_Vos_MsgQueueDelete(supervisor);
}

}  // namespace
