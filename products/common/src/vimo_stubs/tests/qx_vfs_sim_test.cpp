// The virtual file system: path mapping per process, overlay, refusals of the
// checked calls, attributes, trees. Each test process runs in a fresh working
// folder, which is the file-system root.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_process.h"

namespace fs = std::filesystem;

namespace {

std::string Root() {
    char root[kQxVfsPathMax];
    Qx_Vfs_GetRootPath(root);
    return root;
}

// What a resolved host path must be: the root-relative path with links resolved.
std::string Expected(const std::string& rel) {
    if (rel.empty()) {
        return "";
    }
    return fs::weakly_canonical(fs::path(Root()) / rel).string();
}

std::string Resolve(const char* path) {
    char host[kQxVfsHostPathMax];
    eQxVfsAccess access;
    Qx_Vfs_ResolveHostPath(path, host, &access);
    return host;
}

void WriteHostFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadVirtual(const char* path) {
    FILE* f = Qx_Vfs_Fopen(path, "rb");
    if (f == nullptr) {
        return "<none>";
    }
    std::string text;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        text.append(buf, n);
    }
    Qx_Vfs_Fclose(f);
    return text;
}

// Runs body as application id with the view its process start gives it.
void AsApp(uint8_t id, uint32_t generation, const std::function<void()>& body) {
    QxTest_RunAsProcess(id, [&] {
        std::string dir = "apps/" + std::to_string(id) + "/";
        uint64_t count = 0;
        const tQxVfsMountRow* rows = Qx_Vfs_GetGenerationRows(generation, &count);
        Qx_Vfs_Init(dir.c_str(), "/private/data/", rows, count);
        body();
    });
}

// The host path of path as the main process (112) or as application process
// sees it, with the view its process start gives it.
std::string ResolveInProcess(uint8_t process, const char* path) {
    if (process == 112) {
        return Resolve(path);
    }
    std::string got;
    AsApp(process, 0, [&] { got = Resolve(path); });
    return got;
}

class VfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty working folder, as in a process of its own.
        for (const fs::directory_entry& e : fs::directory_iterator(QxTest_WorkDir())) fs::remove_all(e.path());
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_SetOverlayRoot(nullptr);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    }
    void TearDown() override { Qx_Vfs_SetOverlayRoot(nullptr); }
};

}  // namespace

TEST_F(VfsTest, RootIsTheWorkingFolderWithoutABundle) {
    EXPECT_EQ(fs::weakly_canonical(Root()), fs::weakly_canonical(QxTest_WorkDir()));
    EXPECT_EQ(Root().back(), '/');
}

TEST_F(VfsTest, NormalizeCases) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/", ""},
        {"/a/..", ""},
        {"/a/./b", "/a/b"},
        {"/a//b", "/a/b"},
        {"/a/c/../b", "/a/b"},
        {"/a/b/", "/a/b"},
        {"./Resources/x", "/Resources/x"},
        {"\\a\\b", "/a/b"},
        {"/../../a", "/a"},
        // In place the text never grows: a relative path keeps every segment.
        {"x/y", "x/y"},
        {"ab/./c", "ab/c"},
    };
    for (const Case& c : cases) {
        char buf[64];
        snprintf(buf, sizeof(buf), "%s", c.in);
        Qx_Vfs_NormalizePath(buf);
        EXPECT_STREQ(buf, c.out) << "input " << c.in;
    }
}

TEST_F(VfsTest, PathMappingTable) {
    const std::string longname(300, 'n');
    const std::string too_long = "/private/data/" + longname;
    struct Case {
        uint8_t process;  // 112: main
        uint32_t generation;
        std::string path;
        std::string host;  // relative to the root; empty: unmapped
    } cases[] = {
        {112, 0, "/system/cachefoo/x", "cache/foo/x"},
        {112, 0, "/mnt/sysassets/a.png", "Resources/a.png"},
        {112, 0, "/mnt/assets/Resources/fonts/f.ttf", "Resources/fonts/f.ttf"},
        {112, 0, "/system/clusterstorage/k", "clusterstorage/k"},
        {112, 0, "/etc/passwd", ""},
        {7, 2, "/mnt/sysassets/a.png", "Resources/v2/a.png"},
        {7, 1, "/mnt/sysassets/a.png", "Resources/v1/a.png"},
        {5, 0, "/mnt/sysassets/a.png", "Resources/a.png"},
        {5, 0, "notes.txt", "apps/5/private/data/notes.txt"},
        {5, 0, "./Resources/fonts/x.ttf", "Resources/fonts/x.ttf"},
        {5, 0, "/mnt/cache/v.cache", "apps/5/assets/cache/v.cache"},
        {5, 0, "/mnt/assets/img.png", "apps/5/assets/img.png"},
        {5, 0, "/outgoing/pending/f", "apps/5/outgoing/pending/f"},
        {5, 0, "/system/apps/5/bin/app.bundle", "apps/5/bin/app.bundle"},
        {5, 0, "../../x.png", ""},
        {5, 0, "/private/data/../../../etc/passwd", ""},
        {5, 0, "/system/apps/6/private/data/secret", ""},
        {5, 0, "/system/approot/6/private/data/secret", ""},
        {5, 0, too_long, ""},
    };
    for (const Case& c : cases) {
        std::string got;
        auto body = [&] { got = Resolve(c.path.c_str()); };
        if (c.process == 112) {
            body();
        } else {
            AsApp(c.process, c.generation, body);
        }
        EXPECT_EQ(got, Expected(c.host)) << "process " << int(c.process) << " path " << c.path.substr(0, 60);
    }
}

TEST_F(VfsTest, HostPathInsideTheTreeReadsAsAssets) {
    std::string host = Root() + "Resources/a.png";
    char out[kQxVfsPathMax];
    EXPECT_STREQ(Qx_Vfs_MakeAbsolutePath(host.c_str(), out), "/mnt/assets/Resources/a.png");
}

TEST_F(VfsTest, InitCreatesTheMountFolders) {
    EXPECT_TRUE(fs::is_directory(Root() + "cache"));
    EXPECT_TRUE(fs::is_directory(Root() + "Resources/fonts"));
    EXPECT_FALSE(fs::exists(Root() + "apps/9"));
    AsApp(9, 2, [] {});
    EXPECT_TRUE(fs::is_directory(Root() + "apps/9/private/data"));
    EXPECT_TRUE(fs::is_directory(Root() + "apps/9/outgoing/pending"));
    EXPECT_TRUE(fs::is_directory(Root() + "Resources/v2"));
}

TEST_F(VfsTest, OverlaySuppliesWhatTheRootLacks) {
    std::string overlay = QxTest_MakeTempDir("overlay");
    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay.c_str()), kqx_ok);
    WriteHostFile(overlay + "/Resources/only_overlay.txt", "overlay");
    WriteHostFile(overlay + "/Resources/both.txt", "overlay copy");
    WriteHostFile(Root() + "Resources/both.txt", "root");

    EXPECT_EQ(ReadVirtual("/mnt/sysassets/only_overlay.txt"), "overlay");
    EXPECT_EQ(ReadVirtual("/mnt/sysassets/both.txt"), "root");

    struct Seen {
        int both = 0;
        off_t both_size = -1;
        bool overlay_only = false;
    } seen;
    auto cb = [](const tQxutilDirEntry* e, void* ctx) {
        Seen* s = static_cast<Seen*>(ctx);
        if (strcmp(e->name, "both.txt") == 0) {
            ++s->both;
            s->both_size = e->st.st_size;
        }
        if (strcmp(e->name, "only_overlay.txt") == 0) {
            s->overlay_only = true;
        }
        return true;
    };
    EXPECT_EQ(Qxutil_FileSystem_ForEachEntry("/mnt/sysassets", cb, &seen), 0);
    EXPECT_EQ(seen.both, 1);
    EXPECT_EQ(seen.both_size, static_cast<off_t>(strlen("overlay copy"))) << "a name in both comes from the overlay";
    EXPECT_TRUE(seen.overlay_only);
}

TEST_F(VfsTest, InitWithOverlayCreatesMissingFoldersThere) {
    std::string overlay = QxTest_MakeTempDir("overlay");
    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay.c_str()), kqx_ok);
    fs::remove_all(Root() + "staging");
    Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(fs::is_directory(overlay + "/staging"));
    EXPECT_FALSE(fs::exists(Root() + "staging"));
}

// An application never reaches a host path outside its mount rows.
TEST_F(VfsTest, ApplicationRefusals) {
    const fs::path escape = fs::weakly_canonical(fs::path(Root()) / "../../x.png");
    const bool existed = fs::exists(escape);
    WriteHostFile(Root() + "apps/6/private/data/secret.txt", "app 6 only");
    AsApp(6, 0, [] {});
    AsApp(5, 0, [&] {
        struct Case {
            const char* path;
            const char* mode;
        } cases[] = {
            {"../../x.png", "wb"},
            {"/etc/passwd", "r"},
            {"/system/apps/6/private/data/secret.txt", "r"},
            {"/system/approot/6/private/data/secret.txt", "rb"},
            {"/mnt/assets/x", "w"},
            {"/mnt/sysassets/vimo_em_kv_112.bin", "r+"},
        };
        for (const Case& c : cases) {
            errno = 0;
            FILE* f = Qx_Vfs_FopenChecked(c.path, c.mode);
            EXPECT_EQ(f, nullptr) << c.path;
            EXPECT_EQ(errno, EACCES) << c.path;
            if (f != nullptr) {
                Qx_Vfs_Fclose(f);
            }
        }
        // The unchecked open gives an application no literal host path either.
        EXPECT_EQ(Qx_Vfs_Fopen("../../x.png", "wb"), nullptr);
        EXPECT_EQ(Qx_Vfs_Fopen("/etc/passwd", "r"), nullptr);
        FILE* own = Qx_Vfs_FopenChecked("/private/data/mine.txt", "w");
        EXPECT_NE(own, nullptr);
        if (own != nullptr) {
            Qx_Vfs_Fclose(own);
        }
    });
    EXPECT_EQ(fs::exists(escape), existed);
    EXPECT_TRUE(fs::exists(Root() + "apps/5/private/data/mine.txt"));
}

TEST_F(VfsTest, SystemProcessKeepsHostPaths) {
    std::string outside = QxTest_MakeTempDir("host") + "/plain.txt";
    WriteHostFile(outside, "host file");
    EXPECT_EQ(ReadVirtual(outside.c_str()), "host file");
}

TEST_F(VfsTest, LinksOutOfTheApplicationFolderResolveToNothing) {
    std::string outside = QxTest_MakeTempDir("outside");
    AsApp(5, 0, [] {});
    std::string data = Root() + "apps/5/private/data";
    fs::create_directories(Root() + "apps/5/private/data2");
    fs::create_symlink(outside, data + "/out");
    fs::create_symlink(Root() + "apps/5/private/data2", data + "/sibling");
    fs::create_symlink(outside + "/not_there", data + "/dangling");
    AsApp(5, 0, [&] {
        for (const char* path : {"/private/data/out", "/private/data/out/f.txt", "/private/data/sibling/f.txt",
                                 "/private/data/dangling"}) {
            EXPECT_EQ(Resolve(path), "") << path;
            errno = 0;
            EXPECT_EQ(Qx_Vfs_FopenChecked(path, "w"), nullptr) << path;
            EXPECT_EQ(errno, EACCES) << path;
        }
    });
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_empty(Root() + "apps/5/private/data2"));
}

// Resolved folders are kept between calls: a folder swapped for a link, or a
// link below it made later, must still be seen on the next call.
TEST_F(VfsTest, FolderChangedAfterAResolutionIsSeenOnTheNextOne) {
    AsApp(5, 0, [] {});
    const std::string app = Root() + "apps/5/private/";
    fs::create_directories(app + "data2");
    const std::string real_app = fs::canonical(app).string() + "/";
    AsApp(5, 0, [&] {
        EXPECT_EQ(Resolve("/private/data/f.txt"), real_app + "data/f.txt");
        fs::rename(app + "data", app + "data_old");
        fs::create_directory_symlink(app + "data2", app + "data");
        EXPECT_EQ(Resolve("/private/data/f.txt"), real_app + "data2/f.txt");
        fs::create_directory_symlink(QxTest_MakeTempDir("elsewhere"), app + "data2/out");
        EXPECT_EQ(Resolve("/private/data/out/f.txt"), "");
    });
}

// Links that stay inside the tree resolve to where they lead, wherever they sit
// on the path: below the mount folder, as the mount folder, or above the root
// (an overlay root reached through a link).
TEST_F(VfsTest, LinksThatStayInsideResolveToTheirTargets) {
    AsApp(5, 0, [] {});
    const std::string data = Root() + "apps/5/private/data/";
    fs::create_directories(data + "real/deeper");
    fs::create_directory_symlink(data + "real", data + "alias");
    fs::create_directory_symlink(Root() + "Resources/fonts", Root() + "Resources/typefaces");
    const std::string overlay = QxTest_MakeTempDir("overlay_target");
    const std::string overlay_link = QxTest_MakeTempDir("overlay_link") + "/via";
    fs::create_directory_symlink(overlay, overlay_link);
    WriteHostFile(overlay + "/Resources/only_overlay.txt", "overlay");
    const std::string real_data = fs::canonical(data).string() + "/";
    struct Case {
        uint8_t process;
        const char* path;
        std::string host;
    } cases[] = {
        {5, "/private/data/alias/f.txt", real_data + "real/f.txt"},
        {5, "/private/data/alias/deeper/new/f.txt", real_data + "real/deeper/new/f.txt"},
        {5, "/private/data/alias", real_data + "real"},
        {112, "/mnt/sysassets/typefaces/a.ttf", Expected("Resources/fonts/a.ttf")},
        // Only in the overlay, so resolved there.
        {112, "/mnt/sysassets/only_overlay.txt", fs::canonical(overlay).string() + "/Resources/only_overlay.txt"},
    };
    for (const Case& c : cases) {
        if (c.host.find(fs::canonical(overlay).string()) == 0) {
            ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay_link.c_str()), kqx_ok);
        }
        EXPECT_EQ(ResolveInProcess(c.process, c.path), c.host) << c.path;
    }
}

// An application's system path is answered by one look-up through "apps";
// what it proves must still hold when "apps" changes between two calls: made a
// link into the system's own folders (which puts other applications' folders
// there), taken away, or made a file, with a link out of the tree on the path.
TEST_F(VfsTest, AppsFolderChangedBetweenTwoCallsIsSeenByTheSecond) {
    AsApp(5, 0, [] {});
    const std::string root = Root();
    WriteHostFile(root + "Resources/fonts/a.ttf", "font");
    WriteHostFile(root + "Resources/7/private/data/secret.txt", "seven");
    const std::string outside = QxTest_MakeTempDir("beyond");
    // A path of its own in each step below, so no step leans on what an
    // earlier one's look-up learnt of it.
    for (const char* name : {"/x.ttf", "/y.ttf", "/z.ttf"}) {
        WriteHostFile(outside + name, "outside");
    }
    fs::create_directory_symlink(outside, root + "Resources/typefaces");
    const std::string real_root = fs::canonical(root).string() + "/";
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* path;
        std::string host;
    } steps[] = {
        {"apps a folder", [] {}, "/mnt/sysassets/7/private/data/secret.txt",
         real_root + "Resources/7/private/data/secret.txt"},
        {"apps a folder", [] {}, "/mnt/sysassets/fonts/a.ttf", real_root + "Resources/fonts/a.ttf"},
        {"apps a link into the system's folder",
         [&] {
             fs::rename(root + "apps", root + "apps_real");
             fs::create_directory_symlink(root + "Resources", root + "apps");
         },
         "/mnt/sysassets/7/private/data/secret.txt", ""},
        {"apps a link into the system's folder", [] {}, "/mnt/sysassets/7/private/data/new.txt", ""},
        {"apps a folder again",
         [&] {
             fs::remove(root + "apps");
             fs::rename(root + "apps_real", root + "apps");
         },
         "/mnt/sysassets/7/private/data/secret.txt", real_root + "Resources/7/private/data/secret.txt"},
        {"apps a folder, a link out on the path", [] {}, "/mnt/sysassets/typefaces/x.ttf", ""},
        {"no apps, a link out on the path", [&] { fs::rename(root + "apps", root + "apps_real"); },
         "/mnt/sysassets/typefaces/y.ttf", ""},
        {"no apps", [] {}, "/mnt/sysassets/fonts/a.ttf", real_root + "Resources/fonts/a.ttf"},
        {"apps a file, a link out on the path", [&] { WriteHostFile(root + "apps", "not a folder"); },
         "/mnt/sysassets/typefaces/z.ttf", ""},
        {"apps a file", [] {}, "/mnt/sysassets/fonts/a.ttf", real_root + "Resources/fonts/a.ttf"},
    };
    // One thread for every step, as an application's look-ups keep what they
    // learnt from one call to the next.
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        for (Step& step : steps) {
            step.change();
            // Twice: the second call may take a shortcut the first one made.
            EXPECT_EQ(Resolve(step.path), step.host) << step.what << ": " << step.path;
            EXPECT_EQ(Resolve(step.path), step.host) << step.what << ": " << step.path << " (again)";
        }
    });
    // "apps" a folder again, as the tests after this one find it.
    fs::remove(root + "apps");
    fs::rename(root + "apps_real", root + "apps");
}

TEST_F(VfsTest, CheckedRemoveAndItsSideFolder) {
    AsApp(5, 0, [] {
        errno = 0;
        EXPECT_EQ(Qx_Vfs_RemoveChecked("/mnt/assets/x"), -1);
        EXPECT_EQ(errno, EACCES);

        FILE* f = Qx_Vfs_FopenChecked("/private/data/x", "w");
        ASSERT_NE(f, nullptr);
        Qx_Vfs_Fclose(f);
        ASSERT_EQ(Qx_Vfs_SetVersionAttr(Qx_Vfs_GetAttrVolume(), "/private/data/x", 0x1234), 0);
        uint16_t version = 0;
        EXPECT_EQ(Qx_Vfs_GetVersionAttr(0, "/private/data/x", &version), 0);
        EXPECT_EQ(version, 0x1234);
        // The side folder must exist first, or its absence afterwards proves nothing.
        ASSERT_TRUE(fs::is_directory(Root() + "apps/5/private/data/x.xattr"));
        EXPECT_EQ(Qx_Vfs_RemoveChecked("/private/data/x"), 0);
    });
    EXPECT_FALSE(fs::exists(Root() + "apps/5/private/data/x"));
    EXPECT_FALSE(fs::exists(Root() + "apps/5/private/data/x.xattr"));
}

TEST_F(VfsTest, CheckedRightsFollowTheOpenMode) {
    AsApp(5, 0, [] {
        // /mnt/assets is read-only for its application: reading is granted, any writing is not.
        FILE* w = Qx_Vfs_FopenChecked("/mnt/assets/x", "r+");
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(Qx_Vfs_MkdirChecked("/mnt/assets/d", 0777), -1);
        EXPECT_EQ(Qx_Vfs_RenameChecked("/private/data/a", "/mnt/assets/a"), -1);
        EXPECT_EQ(errno, EACCES);
    });
    WriteHostFile(Root() + "apps/5/assets/readme.txt", "asset");
    AsApp(5, 0, [] {
        FILE* r = Qx_Vfs_FopenChecked("/mnt/assets/readme.txt", "r");
        EXPECT_NE(r, nullptr);
        if (r != nullptr) {
            Qx_Vfs_Fclose(r);
        }
        EXPECT_EQ(Qx_Vfs_ExistsChecked("/mnt/assets/readme.txt"), 0);
    });
}

TEST_F(VfsTest, DiskUsageRoundsEachFileToBlocks) {
    WriteHostFile(Root() + "clusterstorage/du/one", std::string(1, 'a'));
    WriteHostFile(Root() + "clusterstorage/du/sub/big", std::string(4097, 'b'));
    uint64_t bytes = 0;
    EXPECT_EQ(Qx_Vfs_GetDiskUsage("/system/clusterstorage/du", &bytes), kqx_ok);
    EXPECT_EQ(bytes, 12288u);
    EXPECT_EQ(Qx_Vfs_GetDiskUsage("/system/clusterstorage/none", &bytes), kqx_error);
}

TEST_F(VfsTest, PathAppendCases) {
    struct Case {
        const char* dst;
        const char* src;
        uint32_t size;
        eQxStatus status;
        const char* out;
    } cases[] = {
        {"a", "b", 64, kqx_ok, "a/b"},
        {"a/", "/b", 64, kqx_ok, "a/b"},
        {"", "/b", 64, kqx_ok, "/b"},
        {"a", "", 64, kqx_ok, "a"},
        {"abc", "def", 7, kqx_no_resources, "abc"},
        {"abc", "def", 8, kqx_ok, "abc/def"},
    };
    for (const Case& c : cases) {
        char buf[64];
        snprintf(buf, sizeof(buf), "%s", c.dst);
        EXPECT_EQ(Qx_Vfs_PathAppend(buf, c.size, c.src, 64), c.status) << c.dst << " + " << c.src;
        EXPECT_STREQ(buf, c.out);
    }
    EXPECT_EQ(Qx_Vfs_PathAppend(nullptr, 4, "a", 4), kqx_invalid_param);
}

TEST_F(VfsTest, RecursiveRemoveAndCopy) {
    WriteHostFile(Root() + "clusterstorage/tree/a/b/c.txt", "deep");
    EXPECT_EQ(Qx_Vfs_CopyFile("/system/clusterstorage/tree/a/b/c.txt", "/system/clusterstorage/copy.txt"), kqx_ok);
    EXPECT_EQ(ReadVirtual("/system/clusterstorage/copy.txt"), "deep");
    EXPECT_EQ(Qx_Vfs_CopyFile("/system/clusterstorage/missing", "/system/clusterstorage/c2"),
              kqx_file_copy_source_failed);
    EXPECT_EQ(qx_vfs_rm_r("/system/clusterstorage/tree"), kqx_ok);
    EXPECT_FALSE(fs::exists(Root() + "clusterstorage/tree"));
}

// Removal climbs while folders come out empty and stops at the first one that does not.
TEST_F(VfsTest, RemoveWithParentsStopsAtTheFirstFailure) {
    WriteHostFile(Root() + "clusterstorage/keep.txt", "stays");
    WriteHostFile(Root() + "clusterstorage/rwp/a/b/f.txt", "gone");
    EXPECT_EQ(Qx_Vfs_RemoveWithParents("/system/clusterstorage/rwp/a/b/f.txt"), kqx_error);
    EXPECT_FALSE(fs::exists(Root() + "clusterstorage/rwp"));
    EXPECT_TRUE(fs::exists(Root() + "clusterstorage/keep.txt"));
    EXPECT_EQ(Qx_Vfs_RemoveWithParents(""), kqx_object_unavailable);
    EXPECT_EQ(Qx_Vfs_RemoveWithParents(nullptr), kqx_invalid_param);
}

TEST_F(VfsTest, AutotestInputRemapsOnlyForSystemProcesses) {
    std::string input = QxTest_MakeTempDir("autotest");
    WriteHostFile(input + "/scripts/run.cli", "remapped");
    ASSERT_EQ(Qx_Vfs_SetAutotestInputDir(input.c_str()), kqx_ok);
    std::string asked = Root() + "scripts/run.cli";
    EXPECT_EQ(ReadVirtual(asked.c_str()), "remapped");
    AsApp(5, 0, [&] { EXPECT_EQ(ReadVirtual(asked.c_str()), "<none>"); });
    Qx_Vfs_SetAutotestInputDir(nullptr);
}

namespace {

std::string ResolveAs(uint32_t process, const char* path) {
    char host[kQxVfsHostPathMax];
    Qx_Vfs_ResolveHostPathAs(process, path, host, nullptr);
    return host;
}

}  // namespace

// A thread keeps what it copied of the roots and of a process's record between
// resolutions: a working folder, a resource generation or an overlay root set
// since, on this thread or another, must be what the next resolution uses.
TEST_F(VfsTest, SettingsChangedSinceTheLastResolutionAreUsedByTheNext) {
    AsApp(7, 2, [] {});
    const std::string overlay_a = QxTest_MakeTempDir("overlay_a");
    const std::string overlay_b = QxTest_MakeTempDir("overlay_b");
    WriteHostFile(overlay_a + "/Resources/only_here.txt", "a");
    WriteHostFile(overlay_b + "/Resources/only_here.txt", "b");

    EXPECT_EQ(ResolveAs(7, "notes.txt"), Expected("apps/7/private/data/notes.txt"));
    EXPECT_EQ(ResolveAs(7, "/mnt/sysassets/a.png"), Expected("Resources/v2/a.png"));
    // Process 7 starts again, elsewhere and of the other generation.
    QxTest_RunAsProcess(7, [] { Qx_Vfs_Init("apps/7/", "/mnt/cache/", qx_vfs_resource_gen1_rows, 1); });
    EXPECT_EQ(ResolveAs(7, "notes.txt"), Expected("apps/7/assets/cache/notes.txt"));
    EXPECT_EQ(ResolveAs(7, "/mnt/sysassets/a.png"), Expected("Resources/v1/a.png"));

    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay_a.c_str()), kqx_ok);
    EXPECT_EQ(ReadVirtual("/mnt/sysassets/only_here.txt"), "a");
    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay_b.c_str()), kqx_ok);
    EXPECT_EQ(ReadVirtual("/mnt/sysassets/only_here.txt"), "b");
    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(nullptr), kqx_ok);
    EXPECT_EQ(Resolve("/mnt/sysassets/only_here.txt"), Expected("Resources/only_here.txt"));
}

// Whether the root or the overlay root serves a path depends on what the root
// holds at the moment of the call: a file made or removed under the root, or a
// folder of the path removed, is seen by the very next resolution.
TEST_F(VfsTest, FileMadeOrRemovedUnderTheRootIsSeenByTheNextResolution) {
    const std::string overlay = QxTest_MakeTempDir("overlay");
    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay.c_str()), kqx_ok);
    const std::string in_overlay = fs::canonical(overlay).string() + "/Resources/sub/f.txt";
    WriteHostFile(overlay + "/Resources/sub/f.txt", "overlay");
    const char* path = "/mnt/sysassets/sub/f.txt";

    EXPECT_EQ(Resolve(path), in_overlay);
    WriteHostFile(Root() + "Resources/sub/f.txt", "root");
    EXPECT_EQ(Resolve(path), Expected("Resources/sub/f.txt"));
    EXPECT_EQ(ReadVirtual(path), "root");
    fs::remove(Root() + "Resources/sub/f.txt");
    EXPECT_EQ(Resolve(path), in_overlay);
    WriteHostFile(Root() + "Resources/sub/f.txt", "root again");
    EXPECT_EQ(ReadVirtual(path), "root again");
    fs::remove_all(Root() + "Resources/sub");
    EXPECT_EQ(ReadVirtual(path), "overlay");
    // A file where the path needs a folder cannot be read through: the overlay serves.
    WriteHostFile(Root() + "Resources/sub", "a file, not a folder");
    EXPECT_EQ(Resolve(path), in_overlay);
}

// Dots are taken away from the text before any host look-up, and a prefix that
// ends inside a name leaves a rest that normalises against the row's folder:
// none of it may reach outside the row, whatever the host holds.
TEST_F(VfsTest, DotsAndPartNamesStayInsideTheirRow) {
    AsApp(5, 0, [] {});
    const std::string data = Root() + "apps/5/private/data/";
    fs::create_directories(data + "real");
    fs::create_directory_symlink(QxTest_MakeTempDir("outside"), data + "away");
    struct Case {
        uint8_t process;
        const char* path;
        std::string host;
    } cases[] = {
        // "away" is a link out of the folder, but ".." takes it away from the text first.
        {5, "/private/data/away/../real/f.txt", Expected("apps/5/private/data/real/f.txt")},
        {5, "/private/data/real/./../f.txt", Expected("apps/5/private/data/f.txt")},
        {5, "/private/data/real/../../data/f.txt", Expected("apps/5/private/data/f.txt")},
        // Read as /private/data2/f.txt, which the prefix "/private/data" begins.
        {5, "/private/data/../data2/f.txt", Expected("apps/5/private/data/2/f.txt")},
        {5, "/private/data/../../f.txt", ""},
        // The prefix "/system/cache" ends inside these names.
        {112, "/system/cache..", ""},
        {112, "/system/cache.", Expected("cache")},
        {112, "/system/cache../x", ""},
        {112, "/system/cache./x", Expected("cache/x")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveInProcess(c.process, c.path), c.host) << c.path;
    }
}

// A link anywhere on the path is resolved, whatever it names and wherever it
// sits: in the middle, at the end naming a file, or as the row's own folder,
// and a folder swapped for one between two resolutions is seen on the second.
TEST_F(VfsTest, LinksAnywhereOnThePathAreResolvedEachTime) {
    AsApp(5, 0, [] {});
    const std::string data = Root() + "apps/5/private/data/";
    const std::string outside = QxTest_MakeTempDir("outside");
    WriteHostFile(data + "real/target.txt", "target");
    WriteHostFile(outside + "/secret.txt", "secret");
    fs::create_symlink(data + "real/target.txt", data + "file_link");
    fs::create_symlink(outside + "/secret.txt", data + "secret_link");
    fs::create_directory_symlink(data + "real", data + "mid");
    const std::string real_data = fs::canonical(data).string() + "/";
    AsApp(5, 0, [&] {
        EXPECT_EQ(Resolve("/private/data/file_link"), real_data + "real/target.txt");
        EXPECT_EQ(Resolve("/private/data/secret_link"), "");
        EXPECT_EQ(Resolve("/private/data/mid/target.txt"), real_data + "real/target.txt");
        EXPECT_EQ(Resolve("/private/data/mid/new/deeper.txt"), real_data + "real/new/deeper.txt");
    });

    // A system row's folder swapped for a link out of the row, and back.
    const std::string fonts = Root() + "Resources/fonts";
    EXPECT_EQ(Resolve("/mnt/sysassets/fonts/x.ttf"), Expected("Resources/fonts/x.ttf"));
    fs::rename(fonts, fonts + ".old");
    fs::create_directory_symlink(outside, fonts);
    EXPECT_EQ(Resolve("/mnt/sysassets/fonts/x.ttf"), "");
    EXPECT_EQ(Resolve("/mnt/sysassets/fonts/secret.txt"), "");
    fs::remove(fonts);
    fs::rename(fonts + ".old", fonts);
    EXPECT_EQ(Resolve("/mnt/sysassets/fonts/x.ttf"), Expected("Resources/fonts/x.ttf"));
}

// Looking a path up opens nothing: a pipe with no reader at the end of it would
// hold any open for writing (or reading) for ever.
TEST_F(VfsTest, ResolvingAPipeOpensNothing) {
    AsApp(5, 0, [] {});
    const std::string pipe = Root() + "apps/5/private/data/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string overlay = QxTest_MakeTempDir("overlay");
    ASSERT_EQ(Qx_Vfs_SetOverlayRoot(overlay.c_str()), kqx_ok);
    std::string got = "<still resolving>";
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread resolver([&] {
        std::string host = ResolveAs(5, "/private/data/pipe");
        std::lock_guard<std::mutex> lock(mutex);
        got = host;
        done = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            // Give the stuck open its other end, so the thread can be joined.
            lock.unlock();
            int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            resolver.join();
            if (fd >= 0) {
                close(fd);
            }
            FAIL() << "resolving a pipe did not come back";
        }
    }
    resolver.join();
    EXPECT_EQ(got, fs::canonical(pipe).string());
}

// A granted checked call acts on the host path its unchecked twin would use.
TEST_F(VfsTest, CheckedCallsActOnTheResolvedHostPath) {
    AsApp(5, 0, [] {});
    const std::string data = Root() + "apps/5/private/data/";
    AsApp(5, 0, [&] {
        EXPECT_EQ(Qx_Vfs_MkdirChecked("/private/data/d", 0777), 0);
        EXPECT_TRUE(fs::is_directory(data + "d"));
        struct stat st;
        EXPECT_EQ(Qx_Vfs_StatChecked("/private/data/d", &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        DIR* dir = Qx_Vfs_OpendirChecked("/private/data/d");
        EXPECT_NE(dir, nullptr);
        if (dir != nullptr) {
            closedir(dir);
        }

        const int fd = Qx_Vfs_OpenChecked("/private/data/d/f.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "12345", 5), 5);
        close(fd);
        EXPECT_EQ(Qx_Vfs_StatChecked("/private/data/d/f.txt", &st), 0);
        EXPECT_EQ(st.st_size, 5);
        EXPECT_EQ(Qx_Vfs_ExistsChecked("/private/data/d/f.txt"), 0);

        EXPECT_EQ(Qx_Vfs_RenameChecked("/private/data/d/f.txt", "/private/data/g.txt"), 0);
        EXPECT_TRUE(fs::exists(data + "g.txt"));
        EXPECT_FALSE(fs::exists(data + "d/f.txt"));
        ASSERT_EQ(Qx_Vfs_SetVersionAttr(0, "/private/data/g.txt", 7), 0);
        ASSERT_TRUE(fs::is_directory(data + "g.txt.xattr"));
        EXPECT_EQ(Qx_Vfs_UnlinkChecked("/private/data/g.txt"), 0);
        EXPECT_FALSE(fs::exists(data + "g.txt"));
        EXPECT_FALSE(fs::exists(data + "g.txt.xattr"));
        EXPECT_EQ(Qx_Vfs_ExistsChecked("/private/data/g.txt"), -1);

        EXPECT_EQ(Qx_Vfs_RmdirChecked("/private/data/d"), 0);
        EXPECT_FALSE(fs::exists(data + "d"));
        errno = 0;
        EXPECT_EQ(Qx_Vfs_StatChecked("/private/data/d", &st), -1);
        EXPECT_EQ(errno, ENOENT);
    });
}
