// The asset monitor on real folders: the change callback's copies and its
// reload signal on the test's queue, the list parsing, the start checks, and
// the live thread on inotify.
#include "source/pelu/libpelu/event/event_asset_monitor.h"

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_wait.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int32_t ThreadCount() {
    int32_t n = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
    return n;
}

class AssetMonitor : public EventTestEnv {
protected:
    void SetUp() override {
        EventTestEnv::SetUp();
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        queue_ = Qx_Vos_MsgQueueCreate("assetq", 32, 32);
        ASSERT_GT(queue_, 0);
        host_.queue = queue_;
        root_ = QxTest_MakeTempDir("assets");
        src_ = root_ + "/src";
        dst_ = root_ + "/dst";
        fs::create_directories(src_);
        fs::create_directories(dst_);
    }
    void TearDown() override {
        stop_asset_monitor(ctx_);
        unsetenv("RESOURCES_DIRECTORY");
        unsetenv("RESOURCES_TARGET");
        host_.queue = 0;
        Qx_Vos_MsgQueueDelete(queue_);
        EventTestEnv::TearDown();
    }

    // A monitor record on the test's folders, for the callback alone.
    PELUassetMonitor Monitor() {
        PELUassetMonitor m = {};
        m.glue = ctx_;
        std::snprintf(m.sources[0], PELU_ASSET_PATH_BYTES, "%s", src_.c_str());
        std::snprintf(m.targets[0], PELU_ASSET_PATH_BYTES, "%s", dst_.c_str());
        return m;
    }
    int32_t Changed(PELUassetMonitor* m, const std::string& folder) {
        const char* paths[] = {folder.c_str()};
        return event_stream_callback(m, 1, paths);
    }
    // The reload signals queued now.
    int32_t Reloads() {
        int32_t n = 0;
        for (const QxTestMsg& msg : QxTest_Drain(queue_)) n += msg.As<uint64_t>(16) == 2 ? 1 : 0;
        return n;
    }
    // Waits (at most 30 s) for the first reload signal, then counts what the same
    // change signals after it.
    int32_t ReloadsAfterChange() {
        QxTestMsg first = QxTest_Receive(queue_, 30000);
        if (first.status != kqx_ok || first.As<uint64_t>(16) != 2) return 0;
        return 1 + ReloadsUntilSentinel();
    }
    // Changes the sentinel file, which the target has too, and counts the reload
    // signals before the sentinel's own. The monitor reads its folders' events in
    // order: once the sentinel is copied and the monitor is between batches,
    // every change made before it has been handled and signalled.
    int32_t ReloadsUntilSentinel() {
        const std::string text = "sentinel " + std::to_string(++sentinels_);
        Write(src_ + "/sentinel/s.view", text);
        auto* monitor = static_cast<PELUassetMonitor*>(glueGetThreadContext(ctx_));
        EXPECT_NE(monitor, nullptr);
        if (monitor == nullptr) return -1;
        EXPECT_TRUE(QxTest_WaitUntil([&] {
            return Read(dst_ + "/sentinel/s.view") == text && __atomic_load_n(&monitor->busy, __ATOMIC_ACQUIRE) == 0;
        })) << "the sentinel's change was not handled";
        return Reloads() - 1;
    }
    void StartOnTestFolders() {
        fs::create_directories(src_ + "/sentinel");
        fs::create_directories(dst_ + "/sentinel");
        Write(src_ + "/sentinel/s.view", "sentinel 0");
        Write(dst_ + "/sentinel/s.view", "sentinel 0");
        setenv("RESOURCES_DIRECTORY", src_.c_str(), 1);
        setenv("RESOURCES_TARGET", dst_.c_str(), 1);
        ASSERT_EQ(start_asset_monitor(ctx_), 0);
    }

    tQxVosMsgQueueHandle queue_ = 0;
    std::string root_, src_, dst_;
    int32_t sentinels_ = 0;
};

TEST_F(AssetMonitor, CopiesOnlyChangedFilesTheTargetAlreadyHasAndSignalsOncePerBatch) {
    struct Row {
        const char* what;
        const char* name;
        const char* source;
        const char* target;  // null: the target has no such file
        const char* target_after;
        int32_t copied;
    } rows[] = {
        {"changed content", "a.view", "new text", "old text", "new text", 1},
        {"same start, longer", "b.png", "xxxxxxxxxx", "xxxxxxxxx", "xxxxxxxxxx", 1},
        {"unchanged", "c.view", "same", "same", "same", 0},
        {"new in the source only", "d.view", "fresh", nullptr, nullptr, 0},
        {"editor backup", "#e.view#", "edited", "old", "old", 0},
        {"hidden editor file", ".f.view.swp", "edited", "old", "old", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(src_);
        fs::remove_all(dst_);
        Write(src_ + "/" + r.name, r.source);
        fs::create_directories(dst_);
        if (r.target != nullptr) Write(dst_ + "/" + r.name, r.target);
        PELUassetMonitor m = Monitor();
        EXPECT_EQ(Changed(&m, src_), r.copied);
        EXPECT_EQ(Reloads(), r.copied > 0 ? 1 : 0);
        if (r.target_after != nullptr)
            EXPECT_EQ(Read(dst_ + "/" + r.name), r.target_after);
        else
            EXPECT_FALSE(fs::exists(dst_ + "/" + r.name));
    }
}

// A target that is one name of a file others share (a run folder laid out as
// links to the build's files) takes the change as a file of its own: the
// build's file and the other folder's name keep their bytes, the target keeps
// its mode, and nothing of the copy is left beside it.
TEST_F(AssetMonitor, ATargetSharedByLinksIsReplacedAndTheOthersKeepTheirBytes) {
    const std::string built = root_ + "/build/a.view";
    const std::string other = root_ + "/other/a.view";
    Write(built, "built text");
    fs::create_directories(root_ + "/other");
    fs::create_hard_link(built, dst_ + "/a.view");
    fs::create_hard_link(built, other);
    fs::permissions(built, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Write(src_ + "/a.view", "edited text");
    PELUassetMonitor m = Monitor();
    EXPECT_EQ(Changed(&m, src_), 1);
    EXPECT_EQ(Reloads(), 1);
    EXPECT_EQ(Read(dst_ + "/a.view"), "edited text");
    EXPECT_EQ(Read(built), "built text");
    EXPECT_EQ(Read(other), "built text");
    EXPECT_EQ(fs::status(dst_ + "/a.view").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dst_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.view"});
}

TEST_F(AssetMonitor, ALargeFileIsCopiedWholeAndSubfoldersMapToTheTargetsSubfolders) {
    std::string big;
    for (int i = 0; i < 1000; ++i) big += static_cast<char>('a' + i % 26);
    Write(src_ + "/fonts/big.bin", big);
    Write(dst_ + "/fonts/big.bin", big.substr(0, 999) + "!");
    Write(src_ + "/both.view", "1");
    Write(dst_ + "/both.view", "0");
    PELUassetMonitor m = Monitor();
    const std::string fonts = src_ + "/fonts";
    const char* paths[] = {src_.c_str(), fonts.c_str()};
    EXPECT_EQ(event_stream_callback(&m, 2, paths), 2);
    EXPECT_EQ(Reloads(), 1);  // one signal for the whole batch
    EXPECT_EQ(Read(dst_ + "/fonts/big.bin"), big);

    // a subfolder the target lacks is skipped
    Write(src_ + "/extra/x.view", "x");
    EXPECT_EQ(Changed(&m, src_ + "/extra"), 0);
    EXPECT_FALSE(fs::exists(dst_ + "/extra"));
    // a folder that matches no source entry abandons the call
    EXPECT_EQ(Changed(&m, "elsewhere"), 22);
    EXPECT_EQ(Reloads(), 0);
}

TEST_F(AssetMonitor, ListsParseAgainstTheWorkPath) {
    char work[PELU_ASSET_PATH_BYTES] = {};
    ASSERT_EQ(glueGetWorkPath(ctx_, work, sizeof(work)), 0);
    std::string w = work;
    if (w.size() > 1 && w.back() == '/') w.pop_back();
    std::string parent = w.substr(0, w.find_last_of('/'));
    std::string grand = parent.substr(0, parent.find_last_of('/'));
    struct Row {
        std::string list;
        std::vector<std::string> want;
    } rows[] = {
        {"/abs/one/:/abs/two", {"/abs/one", "/abs/two", "", "", ""}},
        {"Resources", {w + "/Resources", "", "", "", ""}},
        {"../up:../../upup/x/", {parent + "/up", grand + "/upup/x", "", "", ""}},
        {"C:/drive:/b", {"C:/drive", "/b", "", "", ""}},
        {"/1:/2:/3:/4:/5:/6", {"/1", "/2", "/3", "/4", "/5"}},
        {"", {"", "", "", "", ""}},
    };
    for (const Row& r : rows) {
        PELUassetPaths out;
        ASSERT_EQ(update_resource_directory(ctx_, r.list.c_str(), out), 0);
        for (uint32_t i = 0; i < PELU_ASSET_DIRECTORIES; ++i) EXPECT_EQ(out[i], r.want[i]) << r.list << " entry " << i;
    }
}

TEST_F(AssetMonitor, ThreeSourcesWithTwoTargetsDoNotStart) {
    setenv("RESOURCES_DIRECTORY", "/a:/b:/c", 1);
    setenv("RESOURCES_TARGET", "/x:/y", 1);
    const int32_t threads = ThreadCount();
    EXPECT_EQ(start_asset_monitor(ctx_), 22);
    EXPECT_FALSE(Reports("Invalid path").empty());
    EXPECT_EQ(glueGetThreadContext(ctx_), nullptr);
    EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(AssetMonitor, LiveSavesInPlaceOrRenamedOverGiveOneReloadAndUnchangedSavesNone) {
    Write(src_ + "/main.view", "v1");
    Write(dst_ + "/main.view", "v1");
    StartOnTestFolders();
    Write(src_ + "/main.view", "v2");
    EXPECT_EQ(ReloadsAfterChange(), 1);
    EXPECT_EQ(Read(dst_ + "/main.view"), "v2");

    // an editor's save: a temporary file renamed over the old one
    Write(src_ + "/.main.view.tmp", "v3");
    fs::rename(src_ + "/.main.view.tmp", src_ + "/main.view");
    EXPECT_EQ(ReloadsAfterChange(), 1);
    EXPECT_EQ(Read(dst_ + "/main.view"), "v3");

    // a file in a subfolder made after the start is watched too
    fs::create_directories(dst_ + "/late");
    Write(dst_ + "/late/a.view", "old");
    fs::create_directories(src_ + "/late");
    EXPECT_EQ(ReloadsUntilSentinel(), 0) << "the new folder is watched once its creation is handled";
    Write(src_ + "/late/a.view", "new");
    EXPECT_EQ(ReloadsAfterChange(), 1);
    EXPECT_EQ(Read(dst_ + "/late/a.view"), "new");

    // saved unchanged: nothing is copied and nothing signalled
    Write(src_ + "/main.view", "v3");
    EXPECT_EQ(ReloadsUntilSentinel(), 0);
}

TEST_F(AssetMonitor, TwentyContextsStartedAndEndedLeaveTheThreadCountUnchanged) {
    setenv("RESOURCES_DIRECTORY", src_.c_str(), 1);
    setenv("RESOURCES_TARGET", dst_.c_str(), 1);
    const int32_t threads = ThreadCount();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(start_asset_monitor(ctx_), 0);
        EXPECT_NE(glueGetThreadContext(ctx_), nullptr);
        EXPECT_EQ(stop_asset_monitor(ctx_), 0);
        EXPECT_EQ(glueGetThreadContext(ctx_), nullptr);
    }
    // a detached thread leaves the task list a moment after it is done
    for (int i = 0; i < 3000 && ThreadCount() != threads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ThreadCount(), threads);
}

}  // namespace
