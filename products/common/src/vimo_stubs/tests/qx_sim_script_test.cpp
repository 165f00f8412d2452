// The "./sim" script's run on a checkout of its own: a git repository holding
// the script, a build folder whose "build" only rewrites one resource file, and
// a binary that prints its arguments. Each step changes something and runs
// ./sim, which must leave a laid-out resource tree as it was only when it still
// holds the build's files, whether the start built or not, and never remove or
// change a file the running system wrote into the tree (the grid order): that
// file is the user's. A run folder's files are its own: what is written through
// one reaches neither the build's files nor another run folder's, in the tree
// ./sim lays out and in the test fixture's roots alike.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/qx_sim_root.h"

namespace fs = std::filesystem;

namespace {

void prv_write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string prv_read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ino_t prv_inode(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Replaced as a build replaces an output: a new file renamed over the old one.
void prv_replace(const fs::path& file, const std::string& text) {
    prv_write(file.string() + ".new", text);
    fs::rename(file.string() + ".new", file);
}

std::string prv_run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
    *status = pclose(pipe);
    return out;
}

class SimScript : public ::testing::Test {
public:
    void SetUp() override {
        root_ = fs::absolute("sim_script");
        top_ = root_ / "top";
        build_ = root_ / "build";
        run_ = root_ / "run";
        // Each test has a checkout of its own, in one process as in many.
        fs::remove_all(root_);
        fs::create_directories(top_ / "tools");
        fs::copy_file(QX_SIM_SCRIPT, top_ / "sim");
        prv_write(top_ / "tools/packages.txt", "# none\n");
        prv_write(top_ / "source.txt", "one\n");
        int status = 0;
        const std::string git = "cd '" + top_.string() +
                                "' && git -c init.defaultBranch=main init -q && git add -A && " +
                                "git -c user.name=t -c user.email=t@t commit -q -m start";
        std::string said = prv_run(git, &status);
        ASSERT_EQ(status, 0) << said;

        // The packages were checked; the build graph's one real step gives the
        // resource "a/built.txt" a new file, as a rebuild of it does.
        fs::create_directories(build_);
        fs::copy_file(top_ / "tools/packages.txt", build_ / ".packages-checked");
        prv_write(build_ / "build.ninja",
                  "rule regen\n"
                  "  command = cat Resources/a/built.txt > Resources/a/built.txt.new && "
                  "echo built >> Resources/a/built.txt.new && mv Resources/a/built.txt.new Resources/a/built.txt\n"
                  "build always: regen\n"
                  "build quorix-sim: phony\n"
                  "build qx_run_resources: phony always\n");
        prv_write(build_ / "quorix-sim", "#!/bin/sh\necho \"ran with $*\"\n");
        fs::permissions(build_ / "quorix-sim", fs::perms::owner_all, fs::perm_options::add);
        prv_write(build_ / "run_resources.txt", "# laid out\na\nb/c\n");
        prv_write(build_ / "Resources/a/one.txt", "1\n");
        prv_write(build_ / "Resources/a/built.txt", "first\n");
        prv_write(build_ / "Resources/a/deep/two.txt", "2\n");
        prv_write(build_ / "Resources/a/deep/face.ttf", "glyphs\n");
        prv_write(build_ / "Resources/b/c/three.txt", "3\n");
        prv_write(build_ / "Resources/b/not_listed.txt", "x\n");
    }

    // ./sim --headless with run folder run (run_ unless named); false when it
    // failed or did not run the binary.
    bool RunSim(const fs::path& run = fs::path()) {
        int status = 0;
        said_ = prv_run("cd '" + root_.string() + "' && env -u DISPLAY -u GIT_DIR -u GIT_WORK_TREE QX_BUILD_DIR='" +
                            build_.string() + "' QX_RUN_DIR='" + (run.empty() ? run_ : run).string() + "' QX_JOBS=1 '" +
                            (top_ / "sim").string() + "' --headless </dev/null",
                        &status);
        return status == 0 && said_.find("ran with --headless") != std::string::npos;
    }

    fs::path Laid(const std::string& rel) const { return run_ / "Contents/Resources" / rel; }
    fs::path Built(const std::string& rel) const { return build_ / "Resources" / rel; }

    // Every file of the listed folders holds the build's bytes, a copy of its
    // own but for the font faces, which are the build's own files; nothing
    // else is there but the files the running system wrote, with their bytes.
    void ExpectLaidAsBuilt() const {
        for (const char* folder : {"a", "b/c"}) {
            std::vector<std::string> laid;
            std::vector<std::string> built;
            for (const auto& e : fs::recursive_directory_iterator(Laid(folder))) {
                laid.push_back(fs::relative(e.path(), Laid(folder)).string());
            }
            for (const auto& e : fs::recursive_directory_iterator(Built(folder))) {
                built.push_back(fs::relative(e.path(), Built(folder)).string());
                if (e.is_regular_file()) {
                    const std::string rel = std::string(folder) + "/" + fs::relative(e.path(), Built(folder)).string();
                    EXPECT_EQ(prv_read(Laid(rel)), prv_read(Built(rel))) << rel;
                    if (QxSim_LinkedResource(rel)) {
                        EXPECT_EQ(prv_inode(Laid(rel)), prv_inode(Built(rel))) << rel << " is not the build's file";
                    } else {
                        EXPECT_NE(prv_inode(Laid(rel)), prv_inode(Built(rel))) << rel << " is the build's file";
                    }
                }
            }
            for (const auto& [rel, text] : written_) {
                if (rel.rfind(std::string(folder) + "/", 0) == 0) {
                    EXPECT_EQ(prv_read(Laid(rel)), text) << rel << ": the system's file was not kept";
                    // The file and the folders it was written into.
                    for (fs::path in = rel.substr(strlen(folder) + 1); !in.empty(); in = in.parent_path()) {
                        built.push_back(in.string());
                    }
                }
            }
            std::sort(laid.begin(), laid.end());
            std::sort(built.begin(), built.end());
            built.erase(std::unique(built.begin(), built.end()), built.end());
            EXPECT_EQ(laid, built) << folder;
        }
        EXPECT_FALSE(fs::exists(Laid("b/not_listed.txt")));
    }

    // A file the running system writes into its tree, as it writes it.
    void SystemWrites(const std::string& rel, const std::string& text) {
        prv_write(Laid(rel), text);
        written_[rel] = text;
    }

    fs::path root_, top_, build_, run_;
    std::string said_;
    std::map<std::string, std::string> written_;  // by path below Contents/Resources
};

struct tSimStep {
    const char* what;
    std::function<void(SimScript*)> change;
    bool builds;       // the start must build (the sources differ from the last build's)
    bool laid_afresh;  // the start must lay the tree out again
};

TEST_F(SimScript, LaysTheTreeOutAgainOnlyWhenItNoLongerHoldsTheBuildsFiles) {
    const auto nothing = [](SimScript*) {};
    const tSimStep steps[] = {
        {"first run", nothing, true, true},
        {"nothing changed", nothing, false, false},
        {"a laid-out file removed", [](SimScript* t) { fs::remove(t->Laid("a/deep/two.txt")); }, false, true},
        {"a laid-out file rewritten in place", [](SimScript* t) { prv_write(t->Laid("a/one.txt"), "edited\n"); }, false,
         true},
        // The system's own files are not the build's: the tree is still as laid
        // out, and no later lay-out removes or changes them.
        {"the system wrote its grid order",
         [](SimScript* t) { t->SystemWrites("a/grid_order.cfg", "0123abcd-0000-4000-8000-0000000b0002\r\n"); }, false,
         false},
        {"the system wrote a file in a folder of its own",
         [](SimScript* t) { t->SystemWrites("b/c/saved/state.bin", "s\n"); }, false, false},
        {"the system rewrote its grid order",
         [](SimScript* t) { t->SystemWrites("a/grid_order.cfg", "0123abcd-0000-4000-8000-0000000b0001\r\n"); }, false,
         false},
        {"a build file replaced", [](SimScript* t) { prv_replace(t->Built("a/one.txt"), "1 again\n"); }, false, true},
        {"a file the build dropped", [](SimScript* t) { fs::remove(t->Built("b/c/three.txt")); }, false, true},
        {"a folder the build dropped", [](SimScript* t) { fs::remove_all(t->Built("a/deep")); }, false, true},
        {"a laid-out folder removed",
         [](SimScript* t) {
             fs::remove_all(t->Laid("b"));
             t->written_.erase("b/c/saved/state.bin");
         },
         false, true},
        // A tree laid out before ./sim kept a record of what it laid out: the
        // build's files are laid out afresh, every other file is kept.
        {"a tree laid out without a record", [](SimScript* t) { fs::remove(t->run_ / ".laid-out-resources"); }, false,
         true},
        // The tree is checked while git runs, before the build: that answer
        // ("as the build's") must not outlive the build that replaced a file.
        {"a source changed", [](SimScript* t) { prv_write(t->top_ / "source.txt", "two\n"); }, true, true},
        {"nothing changed after the build", nothing, false, false},
    };
    for (const tSimStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(this);
        const std::string built_before = prv_read(Built("a/built.txt"));
        const ino_t folder_before = prv_inode(Laid("a"));
        ASSERT_TRUE(RunSim()) << said_;
        EXPECT_EQ(prv_read(Built("a/built.txt")) != built_before, step.builds);
        if (!step.laid_afresh) {
            EXPECT_EQ(prv_inode(Laid("a")), folder_before) << "the untouched tree was laid out again";
        }
        ExpectLaidAsBuilt();
    }
}

// A file rewritten in place through one run folder, as an editor saves it,
// changes that folder only: the build's file and another run folder's keep
// their bytes. The same for two roots of the test fixture, which lays out
// what ./sim does.
TEST_F(SimScript, AFileRewrittenThroughOneRunFolderLeavesTheBuildAndTheOthers) {
    const fs::path other = root_ / "other";
    ASSERT_TRUE(RunSim()) << said_;
    ASSERT_TRUE(RunSim(other)) << said_;
    const fs::path binary = build_ / "quorix-sim";
    const fs::path root_a = root_ / "root_a", root_b = root_ / "root_b";
    ASSERT_FALSE(QxSim_MakeRootIn(root_a.string(), binary.string()).empty());
    ASSERT_FALSE(QxSim_MakeRootIn(root_b.string(), binary.string()).empty());
    const struct {
        const char* what;
        fs::path written, untouched;
    } cases[] = {
        {"./sim's run folders", run_ / "Contents/Resources", other / "Contents/Resources"},
        {"the fixture's roots", root_a / "Contents/Resources", root_b / "Contents/Resources"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* rel : {"a/one.txt", "a/deep/two.txt", "b/c/three.txt"}) {
            const std::string before = prv_read(Built(rel));
            ASSERT_EQ(prv_read(c.written / rel), before) << rel;
            {
                std::ofstream in_place(c.written / rel, std::ios::binary | std::ios::in | std::ios::out);
                ASSERT_TRUE(in_place.good()) << rel;
                in_place << "X";
            }
            EXPECT_NE(prv_read(c.written / rel), before) << rel << " was not written";
            EXPECT_EQ(prv_read(Built(rel)), before) << rel << ": the build's file changed";
            EXPECT_EQ(prv_read(c.untouched / rel), before) << rel << ": the other folder's file changed";
        }
    }
}

}  // namespace
