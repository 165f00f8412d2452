// The autotest of views run on the application thread of a test: its thread
// walks real folders and hands each view over through the test's queue.
#include "source/pelu/libpelu/event/event_autotest.h"

#include <filesystem>
#include <fstream>
#include <chrono>
#include <sstream>
#include <thread>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_queue.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing output fails the text
// searches below instead of throwing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The id is what the tests search for in the written XML, so it tells which view a given output
// file came from.
std::string ViewMarkup(const char* id) {
    return std::string("<svg id=\"") + id + "\"><rect id=\"box\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></svg>";
}

// Each test writes its views under one shared input folder, starts the run from a base view and
// then plays the application's part by taking the thread's signals off queue_. The environment
// variables must be set before autotest_views, so tests that need other folders overwrite them
// first.
class Autotest : public EventTestEnv {
protected:
    void SetUp() override {
        EventTestEnv::SetUp();
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("autotq", 32, 32);
        ASSERT_GT(queue_, 0);
        host_.queue = queue_;
        glueSignalFunc(ctx_, glue_signal);
        // HostPath turns the view path into the real folder the thread walks. Only the parent is
        // used, so x.view need not exist. AUTOTEST_PREFIX below names the same folder as views are
        // addressed.
        input_ = fs::path(HostPath("/mnt/assets/at/x.view")).parent_path().string();
        output_ = QxTest_MakeTempDir("autotest-out");
        setenv("AUTOTEST_INPUT", input_.c_str(), 1);
        setenv("AUTOTEST_OUTPUT", output_.c_str(), 1);
        setenv("AUTOTEST_PREFIX", "/mnt/assets/at", 1);
    }
    void TearDown() override {
        unsetenv("AUTOTEST_INPUT");
        unsetenv("AUTOTEST_OUTPUT");
        unsetenv("AUTOTEST_PREFIX");
        std::error_code ec;
        // The input path is the same for every test, so leftover views would be picked up by the
        // next one. The error code keeps a folder that was never made from throwing here.
        fs::remove_all(input_, ec);
        // The host forgets the queue before it is deleted, so the base teardown does not run with
        // a handle to a deleted queue.
        host_.queue = 0;
        Qx_Vos_MsgQueueDelete(queue_);
        EventTestEnv::TearDown();
    }

    PELUview* Base() { return Open("/mnt/assets/main.view", one_button_markup()); }

    // Delivers the run's signals on this thread, letting each tested view's
    // settle timer fire, until the run's final re-read (signal 3). The number
    // of hand-overs, or -1 when the thread stops talking.
    int32_t Pump() {
        int32_t handovers = 0;
        // The bound keeps a run that signals without ever ending from hanging the test; it then
        // returns -1 like a silent thread.
        for (int32_t i = 0; i < 200; ++i) {
            QxTestMsg msg = QxTest_Receive(queue_, 30000);
            if (msg.status != kqx_ok) return -1;
            uint64_t value = msg.As<uint64_t>(16);
            // The signal is handled before its value is checked, so when Pump returns the final
            // re-read has already been done.
            glueProcessEventSignal(ctx_, value);
            if (value == 3) return handovers;
            // The end of the run arrives as this signal too, so the count is the views wanted plus
            // one: three views give 4, an empty run gives 1.
            if (value == PELU_AUTOTEST_SIGNAL) ++handovers;
            RunTimersAfter(1000);
        }
        return -1;
    }

    tQxVosMsgQueueHandle queue_ = 0;
    std::string input_;
    std::string output_;
};

TEST_F(Autotest, RendersEveryViewOfTheTreeSkippingAppFoldersAndHiddenFilesWithTheClockFrozen) {
    Markup("/mnt/assets/at/x.view", ViewMarkup("first"));
    Markup("/mnt/assets/at/b.view", ViewMarkup("bee"));
    Markup("/mnt/assets/at/.hidden.view", ViewMarkup("hidden"));
    Markup("/mnt/assets/at/notes.txt", "not a view");
    // a subfolder's file of the same name lands on the same output files
    Markup("/mnt/assets/at/deep.views/x.view", ViewMarkup("second"));
    Markup("/mnt/assets/at/a.app/y.view", ViewMarkup("inapp"));
    PELUview* base = Base();
    ASSERT_NE(base, nullptr);
    // Taken before the clock is frozen, so the check after the run can show that time has not
    // stayed at the frozen value or gone backwards.
    const int64_t before = glueGetTime(ctx_);
    InLoop([&] { EXPECT_EQ(autotest_views(base), 0); });
    // The clock constant is in seconds and glueGetTime in milliseconds, hence the factor.
    EXPECT_EQ(glueGetTime(ctx_), PELU_AUTOTEST_CLOCK_SECONDS * 1000);
    EXPECT_EQ(glueGetFlag(ctx_, PELU_OPT_AUTOTEST), 1);
    PELUview* own = pelu_last_view(ctx_);
    // The run opens a view of its own above the base view; if it had not, the checks on its id and
    // opener would be looking at base.
    ASSERT_NE(own, base);
    EXPECT_STREQ(get_view_id(own), "autotest");
    EXPECT_EQ(own->opener, base);

    // a second start while this one runs changes nothing
    PELUview* top = pelu_last_view(ctx_);
    InLoop([&] { EXPECT_EQ(autotest_views(base), PELU_ERR_EXISTS); });
    EXPECT_EQ(pelu_last_view(ctx_), top);
    EXPECT_EQ(glueGetAutotestContext(ctx_) != nullptr, true);

    // b.view, x.view, then deep.views/x.view, then the end
    EXPECT_EQ(Pump(), 4);
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    EXPECT_EQ(glueGetFlag(ctx_, PELU_OPT_AUTOTEST), 0);
    // A test time of 0 means that the clock is no longer held.
    EXPECT_EQ(glueGetTestTime(ctx_), 0);
    EXPECT_GE(glueGetTime(ctx_), before);
    EXPECT_EQ(pelu_last_view(ctx_), base);  // every view of the run has gone

    // Both x.view files write x.view.xml. The subfolder is walked after the files beside it, so
    // its text, "second", is the one that remains.
    EXPECT_NE(ReadAll(output_ + "/x.view.xml").find("second"), std::string::npos);
    EXPECT_NE(ReadAll(output_ + "/b.view.xml").find("bee"), std::string::npos);
    EXPECT_FALSE(fs::exists(output_ + "/y.view.xml"));
    EXPECT_FALSE(fs::exists(output_ + "/.hidden.view.xml"));
    EXPECT_FALSE(fs::exists(output_ + "/notes.txt.xml"));
    // Output names use only the file name, so the subfolder is not recreated in the output folder.
    EXPECT_FALSE(fs::exists(output_ + "/deep.views"));
}

TEST_F(Autotest, OutputEqualToInputRendersNothingAndFinishesAtOnce) {
    Markup("/mnt/assets/at/x.view", ViewMarkup("first"));
    // The added "/./" makes the two texts differ while the folder stays the same, so the run has
    // to compare normalised paths to notice it.
    setenv("AUTOTEST_OUTPUT", (input_ + "/./").c_str(), 1);
    PELUview* base = Base();
    ASSERT_NE(base, nullptr);
    InLoop([&] { EXPECT_EQ(autotest_views(base), 0); });
    EXPECT_EQ(Pump(), 1);  // only the end
    EXPECT_FALSE(fs::exists(input_ + "/x.view.xml"));
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    EXPECT_EQ(glueGetTestTime(ctx_), 0);
}

TEST_F(Autotest, WithTheExitOptionTheApplicationEndsAfterTheRun) {
    setenv("AUTOTEST_OUTPUT", input_.c_str(), 1);  // nothing to render
    PELUview* base = Base();
    ASSERT_NE(base, nullptr);
    glueSetFlag(ctx_, kpelu_option_autotest, 1);
    InLoop([&] { EXPECT_EQ(autotest_views(base), 0); });
    // the thread's end signal, then the application's exit: the host's callbacks are gone
    QxTestMsg msg = QxTest_Receive(queue_, 30000);
    ASSERT_EQ(msg.status, kqx_ok);
    glueProcessEventSignal(ctx_, msg.As<uint64_t>(16));
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    EXPECT_EQ(host_.glue.callbacks.signal, nullptr);
}

// Linux lists each thread of the process as a folder under /proc/self/task, so this also counts
// threads the test did not start; only a comparison with an earlier count means anything.
int32_t ThreadCount() {
    int32_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) n += e.is_directory() ? 1 : 0;
    return n;
}

TEST_F(Autotest, AnApplicationEndingMidRunStopsTheThreadAndPutsTheClockBack) {
    Markup("/mnt/assets/at/a.view", ViewMarkup("first"));
    Markup("/mnt/assets/at/b.view", ViewMarkup("second"));
    PELUview* base = Base();
    ASSERT_NE(base, nullptr);
    // The baseline has to be read before the run starts its thread.
    const int32_t threads = ThreadCount();
    InLoop([&] { EXPECT_EQ(autotest_views(base), 0); });
    // the first view is wanted; the application ends instead of showing it
    QxTestMsg msg = QxTest_Receive(queue_, 30000);
    ASSERT_EQ(msg.status, kqx_ok);
    EXPECT_EQ(end_autotest(ctx_), 0);
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
    EXPECT_EQ(glueGetTestTime(ctx_), 0);
    EXPECT_EQ(glueGetFlag(ctx_, PELU_OPT_AUTOTEST), 0);
    // The thread may leave the task list a little after end_autotest returns, so this polls for up
    // to 3000 x 10 ms, about 30 s.
    for (int i = 0; i < 3000 && ThreadCount() != threads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ThreadCount(), threads);
    // Checked only after the wait for the thread, so a late hand-over would be found here too.
    EXPECT_TRUE(QxTest_Drain(queue_).empty());  // nothing more was handed over
    EXPECT_EQ(end_autotest(ctx_), 0);           // no run: nothing to do
}

TEST_F(Autotest, AViewThatDoesNotReadIsSkippedAndTheWalkGoesOn) {
    // The markup breaks off inside the rect, so this view cannot be read.
    Markup("/mnt/assets/at/a.view", "<svg id=\"broken\"><rect");
    Markup("/mnt/assets/at/b.view", ViewMarkup("bee"));
    PELUview* base = Base();
    ASSERT_NE(base, nullptr);
    InLoop([&] { EXPECT_EQ(autotest_views(base), 0); });
    // The broken view is still handed over and counted: a.view, b.view and the end make 3.
    EXPECT_EQ(Pump(), 3);
    EXPECT_NE(ReadAll(output_ + "/b.view.xml").find("bee"), std::string::npos);
    // The view that failed to open has left nothing above the base view.
    EXPECT_EQ(pelu_last_view(ctx_), base);
}

TEST_F(Autotest, AMissingInputFolderEndsTheRunWithNoViews) {
    // Replaces the folder set in SetUp with one that does not exist; the run still starts and
    // reports the failure from its walk.
    setenv("AUTOTEST_INPUT", (input_ + "/missing").c_str(), 1);
    PELUview* base = Base();
    ASSERT_NE(base, nullptr);
    InLoop([&] { EXPECT_EQ(autotest_views(base), 0); });
    EXPECT_EQ(Pump(), 1);
    EXPECT_FALSE(Reports("Cannot open file").empty());
    EXPECT_EQ(glueGetAutotestContext(ctx_), nullptr);
}

// In "a/../../b" the first ".." cancels a and the second has nothing left to cancel, so a relative
// path keeps it: "../b". An absolute path drops it, so "/../a" becomes "/a". Joining an absolute
// name discards the folder.
TEST(AutotestPaths, NormaliseAndJoin) {
    struct Row {
        const char* path;
        const char* name;  // null: normalise only
        const char* want;
    } rows[] = {
        {"/a//b/./c/", nullptr, "/a/b/c"},
        {"/a/b/../c", nullptr, "/a/c"},
        {"/../a", nullptr, "/a"},
        {"a/../../b", nullptr, "../b"},
        {"", nullptr, ""},
        {"/in", "x.view", "/in/x.view"},
        {"", "x.view", "x.view"},
        {"/in", "", "/in"},
        {"/in", "/abs/y.view", "/abs/y.view"},
        {"/in/sub", "../x.view", "/in/x.view"},
        {"C:/in", "x.view", "C:/in/x.view"},
    };
    for (const Row& r : rows) {
        char path[PELU_AUTOTEST_PATH_BYTES];
        // Both functions change the path in place, so each row is first copied into a writable
        // buffer of the full path size.
        std::snprintf(path, sizeof(path), "%s", r.path);
        if (r.name == nullptr)
            autotest_normalise_path(path);
        else
            autotest_join_path(path, r.name);
        EXPECT_STREQ(path, r.want) << r.path << " + " << (r.name != nullptr ? r.name : "(none)");
    }
}

}  // namespace
