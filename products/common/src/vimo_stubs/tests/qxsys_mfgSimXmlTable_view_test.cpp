// The console's view commands on a markup view of a test application: the UI
// library runs in the test's process and the GUI framework's contexts are the
// test's own.
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "source/pelu/libpelu/event/event_autotest.h"
#include "tests/support/qx_test_queue.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_mftest.h"

namespace {

// Runs the view commands against a real markup view held in the test's own process. Console lines
// go through the real command table, which asks the operations in kOps for the contexts and the
// topmost view, and those answer from s_view. Commands that forward a line, such as "xmltap",
// reach a small root table that records it. The fixture installs these hooks after opening the
// view and removes them before the view goes away.
const std::string kFail1 = "*hdr,result,error_code|*dat,FAIL,1\r\n";

// The hooks read this pointer on each call; null makes them report that no app is running.
PELUview* s_view = nullptr;
int s_context = 0;
std::vector<std::string>& DispatchedLines() {
    static std::vector<std::string> lines;
    return lines;
}

bool prv_running() { return s_view != nullptr; }
// Only the address of s_context matters: it gives the console a non-null App context, which
// prv_top ignores.
void* prv_app() { return s_view != nullptr ? &s_context : nullptr; }
void* prv_sys() { return nullptr; }
PELUview* prv_top(void*) { return s_view; }
int32_t prv_window(void*) { return 0; }
const tQxMfgSimXmlGuiOps kOps = {prv_running, prv_app, prv_sys, prv_top, prv_window};

// What "xmltap" hands to the root table.
eQxStatus prv_record_gfx(int32_t count, char** words) {
    std::string line;
    for (int32_t i = 0; i < count; ++i) line += (i > 0 ? " " : "") + std::string(words[i]);
    DispatchedLines().push_back(line);
    return kqx_ok;
}
// "gfx" is the only command here, so a forwarded tap is recorded and needs no display. The null
// row ends the table.
const tQxMftestCmd kRoot[] = {{"gfx", "", prv_record_gfx, 0x00}, {nullptr, nullptr, nullptr, 0}};

class MfgViewCommandsOnAView : public EventTestEnv {
protected:
    void SetUp() override {
        // The initialiser of a function-local static runs once per process, so later tests skip
        // the OS and table setup.
        static bool once = [] {
            Qx_Vos_Init(nullptr);
            Qx_MfgSimXml_Init();
            return true;
        }();
        (void)once;
        EventTestEnv::SetUp();
        s_view = Open("/mnt/assets/console/main.view",
                      "<svg id=\"main\"><rect id=\"box\" type=\"test-recorder\" pointer-events=\"all\" x=\"20\" "
                      "y=\"40\" width=\"100\" height=\"60\" fill=\"#ff0000\"/></svg>");
        ASSERT_NE(s_view, nullptr);
        Qx_MfgSimXml_SetGuiOps(&kOps);
        Qx_MfgSimXml_SetRootTable(kRoot);
        DispatchedLines().clear();
    }
    void TearDown() override {
        // The hooks are withdrawn first, so no console command can reach the view while the base
        // class tears its environment down.
        Qx_MfgSimXml_SetGuiOps(nullptr);
        Qx_MfgSimXml_SetRootTable(nullptr);
        s_view = nullptr;
        EventTestEnv::TearDown();
    }
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
    static bool Failed(const std::string& out) { return out.find("*dat,FAIL") != std::string::npos; }
};

TEST_F(MfgViewCommandsOnAView, XmlWritesTheViewToAnAutotestFileUnderTheOutputFolder) {
    const std::string dir = QxTest_MakeTempDir("xmlview");  // no "autotest" in the path
    ASSERT_EQ(0, setenv("AUTOTEST_OUTPUT", dir.c_str(), 1));
    const std::string out = Console("xml view1");
    unsetenv("AUTOTEST_OUTPUT");
    // "view1" does not contain "autotest", so the command appends the suffix, says so, and the
    // file is view1.xml.autotest.
    EXPECT_NE(out.find("-- adding it"), std::string::npos) << out;
    EXPECT_FALSE(Failed(out)) << out;
    std::ifstream in(dir + "/view1.xml.autotest");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("main"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("box"), std::string::npos) << text.str();
}

TEST_F(MfgViewCommandsOnAView, XmlgetPrintsTheValueAndTheLineThatSetsItAgain) {
    const std::string out = Console("xmlget box width");
    // Two lines are expected: the current value, and a ready "xmlset" command that would restore
    // it.
    EXPECT_NE(out.find("width='100'\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("xmlset box width \"100\"\r\n"), std::string::npos) << out;
    EXPECT_FALSE(Failed(out)) << out;
    // a line of that form sets the attribute
    EXPECT_FALSE(Failed(Console("xmlset box width 70")));
    EXPECT_NE(Console("xmlget box width").find("width='70'"), std::string::npos);
    // A missing attribute and a missing element give different messages, and the attribute is
    // looked up only on an element that exists.
    EXPECT_EQ(Console("xmlget box nosuch"), "xmlget: cannot find the attribute \"nosuch\"\r\n" + kFail1);
    EXPECT_EQ(Console("xmlget nobox width"), "xmlget: cannot find \"nobox\" in topmost visible view\r\n" + kFail1);
}

TEST_F(MfgViewCommandsOnAView, XmleventRefusesAnUnknownEventName) {
    const std::string out = Console("xmlevent box tap");
    EXPECT_NE(out.find("xmlevent: unknown event name \"tap\"\r\n" + kFail1), std::string::npos) << out;
    // The same element accepts "click", so the refusal above was about the event name and not the
    // target.
    EXPECT_FALSE(Failed(Console("xmlevent box click")));
}

TEST_F(MfgViewCommandsOnAView, XmltapTapsTheWidgetsCentreAtTheDefaultSpeedAndWaits) {
    const auto start = std::chrono::steady_clock::now();
    // "-" leaves the speed at its default of 150, and 500 is the wait in milliseconds that the
    // command itself has to spend before it returns.
    const std::string out = Console("xmltap box - 500");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_FALSE(Failed(out)) << out;
    ASSERT_EQ(DispatchedLines().size(), 1u);
    // The box starts at 20,40 and measures 100 by 60, so its centre is 20+50 and 40+30, which is
    // 70,70.
    EXPECT_EQ(DispatchedLines()[0], "gfx txy 70 70 150");
    EXPECT_GE(waited.count(), 500);
}

TEST_F(MfgViewCommandsOnAView, XmlFailsAfterTheLockLimitWhileAGuiThreadHoldsTheAppMutex) {
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread gui([&] {
        Qx_MfgSimXml_LockGuiContext(1, 0);
        held = true;
        while (!done) std::this_thread::yield();
        Qx_MfgSimXml_UnlockGuiContext(1);
    });
    while (!held) std::this_thread::yield();
    // The view is present, so the command gets past the context check and fails at the mutex,
    // after blocking for the full limit.
    const std::string out = Console("xml -app");
    // The holder is released only after the console has given up, which keeps the timeout certain.
    done = true;
    gui.join();
    EXPECT_NE(out.find("ERROR: CLI thread failed to obtain App mutex lock in 5000ms\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(kFail1), std::string::npos) << out;
}

// The console starts the view autotest and waits while the application
// thread (here the test's) runs it: the views are rendered during the wait.
TEST_F(MfgViewCommandsOnAView, XmlautotestStartsTheRunAndWaitsWhileTheGuiThreadRunsIt) {
    Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
    ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
    tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("xmlatq", 32, 32);
    ASSERT_GT(queue, 0);
    host_.queue = queue;
    // Signals raised by the UI context now arrive in this queue, where the loop below takes the
    // part of the application thread.
    glueSignalFunc(ctx_, glue_signal);
    Markup("/mnt/assets/console/at/x.view", "<svg id=\"tested\"/>");
    // AUTOTEST_INPUT gets the view's folder as the host sees it, while AUTOTEST_PREFIX names the
    // same folder by its in-app path.
    const std::string input = HostPath("/mnt/assets/console/at/x.view");
    const std::string output = QxTest_MakeTempDir("xmlautotest");
    setenv("AUTOTEST_INPUT", input.substr(0, input.rfind('/')).c_str(), 1);
    setenv("AUTOTEST_OUTPUT", output.c_str(), 1);
    setenv("AUTOTEST_PREFIX", "/mnt/assets/console/at", 1);
    std::string out;
    std::chrono::milliseconds waited{0};
    // The command blocks while it waits, so it needs its own thread. It writes out and waited,
    // which the test may read only after the join.
    std::thread console([&] {
        const auto start = std::chrono::steady_clock::now();
        out = Console("xmlautotest");
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    });
    bool ended = false;
    // Two bounds keep a broken run from hanging: at most 50 messages, and 30 seconds for each. A
    // failed receive leaves ended false.
    for (int i = 0; i < 50 && !ended; ++i) {
        QxTestMsg msg = QxTest_Receive(queue, 30000);
        if (msg.status != kqx_ok) break;
        const uint64_t value = msg.As<uint64_t>(16);
        // the application thread's turn, under its side of the console mutex
        Qx_MfgSimXml_LockGuiContext(1, 0);
        glueProcessEventSignal(ctx_, value);
        RunTimersAfter(1000);
        Qx_MfgSimXml_UnlockGuiContext(1);
        // The signal with value 3 is still processed in full before the loop ends.
        ended = value == 3;
    }
    console.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(Failed(out)) << out;
    // The command holds the console for at least five seconds while the run proceeds.
    EXPECT_GE(waited.count(), 5000);
    std::ifstream xml(output + "/x.view.xml");
    std::stringstream text;
    text << xml.rdbuf();
    EXPECT_NE(text.str().find("tested"), std::string::npos);
    // The finished run must leave no autotest context attached to the UI context.
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    unsetenv("AUTOTEST_INPUT");
    unsetenv("AUTOTEST_OUTPUT");
    unsetenv("AUTOTEST_PREFIX");
    // The host forgets the queue before it is deleted, so a late signal is not sent to a dead
    // handle.
    host_.queue = 0;
    Qx_Vos_MsgQueueDelete(queue);
}

}  // namespace
