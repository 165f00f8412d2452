// The console's view commands where no GUI context exists, the console side of
// the GUI context mutexes, and the naming of dump files.
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_mftest.h"

namespace {

// Checks the view commands in a process without a GUI, where each tried command must refuse
// cleanly, and then the context mutexes and dump file names by direct calls. The simulated file
// system, the OS layer and the XML table are initialised once for the suite, and the tests share
// them. A second thread plays the GUI side in the lock test.
const std::string kFail1 = "*hdr,result,error_code|*dat,FAIL,1\r\n";

class MfgViewCommands : public testing::Test {
protected:
    // Runs once before the first test. The XML table is initialised last, after the OS layer has
    // reported success.
    static void SetUpTestSuite() {
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qx_MfgSimXml_Init();
    }
    static std::string Console(const std::string& line) { return QxTest_MftestLine(qxsys_mfgCmdTable, line); }
};

TEST_F(MfgViewCommands, NoContextRefusesEveryCommand) {
    struct Case {
        const char* line;
        const char* word;
    } cases[] = {
        {"xml -app", "xml"},           {"xml view1 -sys", "xml"},        {"xmlelem id -app", "xmlelem"},
        {"xmlget id fill", "xmlget"},  {"xmlset id fill red", "xmlset"}, {"xmlevent id click", "xmlevent"},
        {"xmltap id - 500", "xmltap"}, {"xmlautotest 0", "xmlautotest"},
    };
    // The lines carry their usual arguments, so the refusal comes from the missing context; the
    // prefix is the command's own word.
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.word) + ": no app is running\r\n" + kFail1, Console(c.line)) << c.line;
    }
}

TEST_F(MfgViewCommands, PickDropsTheContextWord) {
    char w0[] = "xml", w1[] = "name", w2[] = "-sys";
    char* words[] = {w0, w1, w2};
    int32_t count = 3;
    // 9 is neither flag value, so the checks for 0 and 1 prove that the call writes it.
    uint8_t app = 9;
    EXPECT_EQ(nullptr, Qx_MfgSimXml_PickGuiContextEx(&count, words, &app));
    EXPECT_EQ(2, count);
    EXPECT_EQ(0, app);
    char w3[] = "-app";
    // The call edits the word list and count in place, so both are set up again before the second
    // pick.
    words[2] = w3;
    count = 3;
    Qx_MfgSimXml_PickGuiContextEx(&count, words, &app);
    EXPECT_EQ(1, app);
}

// A GUI thread holding its mutex past the limit: the console reports it and gives
// up holding nothing instead of ending the process.
TEST_F(MfgViewCommands, ConsoleLockGivesUpAfterTheLimit) {
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread gui([&] {
        // The first argument selects the context, 1 for App, and the second is 0 on the GUI side
        // and 1 for the console, whose wait is limited.
        Qx_MfgSimXml_LockGuiContext(1, 0);
        held = true;
        while (!done) {
            std::this_thread::yield();
        }
        Qx_MfgSimXml_UnlockGuiContext(1);
    });
    // The console may try only once the other thread owns the mutex; otherwise it could win the
    // lock and never time out.
    while (!held) {
        std::this_thread::yield();
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(kqx_timeout, Qx_MfgSimXml_LockGuiContext(1, 1));
    EXPECT_EQ("ERROR: CLI thread failed to obtain App mutex lock in 5000ms\r\n",
              testing::internal::GetCapturedStdout());
    // The other context's mutex is free all along.
    EXPECT_EQ(kqx_ok, Qx_MfgSimXml_LockGuiContext(0, 1));
    Qx_MfgSimXml_UnlockGuiContext(0);
    done = true;
    gui.join();
    // Succeeds only if the timed-out attempt left the mutex usable and the GUI thread has released
    // it.
    EXPECT_EQ(kqx_ok, Qx_MfgSimXml_LockGuiContext(1, 1));
    Qx_MfgSimXml_UnlockGuiContext(1);
}

TEST_F(MfgViewCommands, OutputFileNames) {
    // The folder name avoids the word "autotest", so the name passed in decides whether the suffix
    // is added.
    const std::string dir = QxTest_MakeTempDir("xmlout");
    ASSERT_EQ(0, setenv("AUTOTEST_OUTPUT", dir.c_str(), 1));
    struct Case {
        const char* name;
        std::string file;
        bool added;
    } cases[] = {
        {"view1", dir + "/view1.xml.autotest", true},
        {"autotest-view1", dir + "/autotest-view1.xml", false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        FILE* file = Qx_MfgSimXml_OpenOutputFile(c.name);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(nullptr, file) << out;
        Qx_Vfs_Fclose(file);
        EXPECT_EQ(c.added, out.find("-- adding it") != std::string::npos) << out;
        EXPECT_EQ(0, access(c.file.c_str(), F_OK)) << c.file << "\n" << out;
    }
    unsetenv("AUTOTEST_OUTPUT");
}

}  // namespace
