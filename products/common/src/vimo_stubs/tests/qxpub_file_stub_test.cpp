// The public file interface of applications: checked opens, directory ids,
// per-owner clean-up, and folder creation and removal.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxpub_file_stub.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"

namespace fs = std::filesystem;

namespace {

std::string Root() {
    char root[kQxVfsPathMax];
    Qx_Vfs_GetRootPath(root);
    return root;
}

void AsApp(uint8_t id, const std::function<void()>& body) {
    QxTest_RunAsProcess(id, [&] {
        std::string dir = "apps/" + std::to_string(id) + "/";
        Qx_Vfs_Init(dir.c_str(), "/private/data/", nullptr, 0);
        body();
    });
}

bool FdOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

class PubFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    }
};

}  // namespace

TEST_F(PubFileTest, OpenIsCheckedAgainstTheMountRow) {
    AsApp(5, [] {
        errno = 0;
        EXPECT_LT(Qxpub_File_open("/mnt/assets/x", O_WRONLY | O_CREAT), 0);
        EXPECT_EQ(errno, EACCES);
        int fd = Qxpub_File_open("/private/data/x", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(Qxpub_File_write(fd, "hello", 5), 5);
        tQxpubFileInfo info;
        EXPECT_EQ(Qxpub_File_fstat(fd, &info), 0);
        EXPECT_EQ(info.size, 5u);
        EXPECT_EQ(Qxpub_File_close(fd), 0);
        EXPECT_TRUE(Qxpub_File_exists("/private/data/x"));
        EXPECT_EQ(Qxpub_File_stat("x", &info), 0);
        EXPECT_EQ(info.size, 5u);
        EXPECT_NE(info.mtime, 0u);
    });
}

TEST_F(PubFileTest, SixthOpendirRunsOutOfIds) {
    AsApp(5, [] {
        std::vector<int> ids;
        for (int i = 0; i < 5; ++i) {
            ids.push_back(Qxpub_File_opendir("/private/data"));
            EXPECT_EQ(ids.back(), i);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(Qxpub_File_opendir("/private/data"), -1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Out of directory ids"), std::string::npos);
        EXPECT_EQ(Qxpub_File_closedir(2), 0);
        EXPECT_EQ(Qxpub_File_opendir("/private/data"), 2);
        for (int id : {0, 1, 2, 3, 4}) {
            Qxpub_File_closedir(id);
        }
    });
}

TEST_F(PubFileTest, OpendirIsPermissionChecked) {
    fs::create_directories(Root() + "apps/6/private/data");
    AsApp(5, [] {
        errno = 0;
        EXPECT_EQ(Qxpub_File_opendir("/etc"), -1);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(Qxpub_File_opendir("/system/apps/6/private/data"), -1);
    });
}

TEST_F(PubFileTest, ReaddirListsNames) {
    AsApp(5, [] {
        int fd = Qxpub_File_open("/private/data/listed.txt", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        Qxpub_File_close(fd);
        int id = Qxpub_File_opendir("/private/data");
        ASSERT_GE(id, 0);
        bool found = false;
        tQxpubDirEntry entry;
        tQxpubDirEntry* out = nullptr;
        while (Qxpub_File_readdir(id, &entry, &out) == 0 && out != nullptr) {
            found = found || std::string(out->name) == "listed.txt";
        }
        EXPECT_TRUE(found);
        Qxpub_File_closedir(id);
        EXPECT_EQ(Qxpub_File_readdir(id, &entry, &out), 0);
        EXPECT_EQ(out, nullptr);
    });
}

TEST_F(PubFileTest, CloseAllClosesOnlyTheCallersFiles) {
    int fd5 = -1;
    int dir5 = -1;
    AsApp(5, [&] {
        fd5 = Qxpub_File_open("/private/data/a", O_WRONLY | O_CREAT);
        dir5 = Qxpub_File_opendir("/private/data");
    });
    int fd6 = -1;
    AsApp(6, [&] {
        fd6 = Qxpub_File_open("/private/data/b", O_WRONLY | O_CREAT);
        ASSERT_GE(Qxpub_File_opendir("/private/data"), 0);
        EXPECT_EQ(Qxpub_File_closeAll(), 0);
    });
    ASSERT_GE(fd5, 0);
    ASSERT_GE(fd6, 0);
    EXPECT_TRUE(FdOpen(fd5));
    EXPECT_FALSE(FdOpen(fd6));
    AsApp(5, [&] {
        tQxpubDirEntry entry;
        tQxpubDirEntry* out = nullptr;
        Qxpub_File_readdir(dir5, &entry, &out);
        EXPECT_NE(out, nullptr) << "application 5's folder must still be open";
        EXPECT_EQ(Qxpub_File_closeAll(), 0);
    });
    EXPECT_FALSE(FdOpen(fd5));
}

TEST_F(PubFileTest, MkdirAndRemoveTreesRoundTrip) {
    AsApp(5, [] {
        EXPECT_EQ(Qxpub_File_mkdir_r("/private/data/tree/b/c"), 0);
        int fd = Qxpub_File_open("/private/data/tree/b/c/leaf.txt", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        Qxpub_File_close(fd);
        EXPECT_EQ(Qxpub_File_mkdir("/private/data/tree/d"), 0);
    });
    EXPECT_TRUE(fs::exists(Root() + "apps/5/private/data/tree/b/c/leaf.txt"));
    EXPECT_TRUE(fs::is_directory(Root() + "apps/5/private/data/tree/d"));
    AsApp(5, [] {
        EXPECT_EQ(Qxpub_File_rm_r("/private/data/tree"), 0);
        errno = 0;
        EXPECT_EQ(Qxpub_File_mkdir_r("/mnt/assets/x/y"), -1);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(Qxpub_File_rm_r("/mnt/sysassets"), -1);
    });
    EXPECT_FALSE(fs::exists(Root() + "apps/5/private/data/tree"));
    EXPECT_FALSE(fs::exists(Root() + "apps/5/assets/x"));
    EXPECT_TRUE(fs::is_directory(Root() + "Resources"));
}

TEST_F(PubFileTest, CopyNeedsReadAndWriteRights) {
    fs::create_directories(Root() + "Resources");
    std::ofstream(Root() + "Resources/vimo_em_kv_112.bin") << "system";
    AsApp(5, [] {
        int fd = Qxpub_File_open("/private/data/src", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        Qxpub_File_write(fd, "app", 3);
        Qxpub_File_close(fd);
        EXPECT_EQ(Qxpub_File_copy("/private/data/src", "/private/data/dst"), 0);
        EXPECT_EQ(Qxpub_File_copy("/private/data/src", "/mnt/sysassets/vimo_em_kv_112.bin"), -1);
        EXPECT_EQ(Qxpub_File_rename("/private/data/dst", "/private/data/moved"), 0);
        EXPECT_EQ(Qxpub_File_remove("/private/data/moved"), 0);
    });
    EXPECT_EQ(fs::file_size(Root() + "Resources/vimo_em_kv_112.bin"), 6u);
}

TEST_F(PubFileTest, RealpathIsTheAbsoluteVirtualPath) {
    AsApp(5, [] {
        char out[256];
        EXPECT_EQ(Qxpub_File_realpath("sub/../notes.txt", out, sizeof(out)), 0);
        EXPECT_STREQ(out, "/private/data/notes.txt");
    });
}

TEST_F(PubFileTest, CopyOntoItselfKeepsTheFile) {
    AsApp(5, [] {
        int fd = Qxpub_File_open("/private/data/notes.txt", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(Qxpub_File_write(fd, "twelve bytes", 12), 12);
        Qxpub_File_close(fd);
        // The same host file reached by an absolute and a relative name.
        EXPECT_EQ(Qxpub_File_copy("/private/data/notes.txt", "notes.txt"), 0);
        EXPECT_EQ(Qxpub_File_copy("notes.txt", "notes.txt"), 0);
    });
    std::ifstream in(Root() + "apps/5/private/data/notes.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "twelve bytes");
}

// Descriptors are host numbers any thread could guess: each call must check that
// the calling application opened the one it names.
TEST_F(PubFileTest, AnotherApplicationsDescriptorIsRefused) {
    int fd6 = -1;
    AsApp(6, [&] {
        fd6 = Qxpub_File_open("/private/data/secret", O_RDWR | O_CREAT);
        ASSERT_GE(fd6, 0);
        ASSERT_EQ(Qxpub_File_write(fd6, "secret", 6), 6);
        ASSERT_EQ(Qxpub_File_lseek(fd6, 0, SEEK_SET), 0);
    });
    ASSERT_GE(fd6, 0);
    struct Case {
        const char* name;
        std::function<int(int)> call;
    };
    const Case cases[] = {
        {"read",
         [](int fd) {
             char buf[8];
             return static_cast<int>(Qxpub_File_read(fd, buf, sizeof(buf)));
         }},
        {"write", [](int fd) { return static_cast<int>(Qxpub_File_write(fd, "x", 1)); }},
        {"lseek", [](int fd) { return static_cast<int>(Qxpub_File_lseek(fd, 3, SEEK_SET)); }},
        {"fstat",
         [](int fd) {
             tQxpubFileInfo info;
             return Qxpub_File_fstat(fd, &info);
         }},
        {"close", [](int fd) { return Qxpub_File_close(fd); }},
    };
    AsApp(5, [&] {
        for (const Case& c : cases) {
            errno = 0;
            EXPECT_EQ(c.call(fd6), -1) << c.name;
            EXPECT_EQ(errno, EBADF) << c.name;
        }
    });
    EXPECT_TRUE(FdOpen(fd6));
    AsApp(6, [&] {
        char buf[8] = {};
        EXPECT_EQ(Qxpub_File_read(fd6, buf, sizeof(buf)), 6) << "the owner's position must be where it left it";
        EXPECT_STREQ(buf, "secret");
        EXPECT_EQ(Qxpub_File_close(fd6), 0);
    });
    // A system process keeps its reach over every descriptor.
    int fd5 = -1;
    AsApp(5, [&] { fd5 = Qxpub_File_open("/private/data/mine", O_WRONLY | O_CREAT); });
    ASSERT_GE(fd5, 0);
    QxTest_RunAsProcess(112, [&] {
        tQxpubFileInfo info;
        EXPECT_EQ(Qxpub_File_fstat(fd5, &info), 0);
        EXPECT_EQ(Qxpub_File_close(fd5), 0);
    });
}
