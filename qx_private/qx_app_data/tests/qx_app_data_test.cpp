// Data objects over real files of the virtual file system and lent memory: the
// slot and per-application limits, reads at the edges, moving a temporary file,
// who may use a handle, and that the creator's callback runs exactly once.
#include "qx_private/qx_app_data/qx_app_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_resource_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"

namespace {

constexpr uint32_t kApp = 5;
constexpr uint32_t kOtherApp = 6;

struct tCalls {
    int count = 0;
    std::string last_path;
    const void* last_buffer = nullptr;
};

void prv_done(const char* path, void* context) {
    auto* calls = static_cast<tCalls*>(context);
    ++calls->count;
    calls->last_path = path;
}

void prv_free(void* buffer, void* context) {
    auto* calls = static_cast<tCalls*>(context);
    ++calls->count;
    calls->last_buffer = buffer;
}

std::string prv_read_file(const char* path) {
    std::vector<char> bytes(4096);
    uint32_t size = 0;
    if (Qxutil_FileSystem_ReadFile(path, bytes.data(), bytes.size(), &size) != kqx_ok) {
        return "<missing>";
    }
    return std::string(bytes.data(), size);
}

class AppData : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qxutil_FileSystem_EnsureDir("/system/approot/5/stage"), kqx_ok);
    }
    // The slots are the process's: what a test leaves would count against the next one.
    void TearDown() override { Qx_AppData_Deinit(); }

    static void Write(const char* path, const std::string& text) {
        ASSERT_EQ(Qxutil_FileSystem_EnsureParentDir(path), kqx_ok);
        ASSERT_EQ(Qxutil_FileSystem_WriteFile(path, text.data(), text.size()), kqx_ok);
    }
};

TEST_F(AppData, SlotsAndPerApplicationQuotaRefuseWithTwoAndLeaveTheSourceAlone) {
    static char byte = 'x';
    tCalls calls;
    std::vector<tQxHandle> handles;
    for (uint32_t i = 0; i < QX_APPDATA_PER_APP; ++i) {
        handles.push_back(Qx_AppData_NewFromMemory(&byte, 1, kApp, prv_free, &calls));
        ASSERT_GT(handles.back(), 0);
    }
    EXPECT_EQ(Qx_AppData_NewFromMemory(&byte, 1, kApp, prv_free, &calls), -kqx_no_resources)
        << "an 11th object of one application while slots are free";
    for (uint32_t i = 0; i < QX_APPDATA_MAX_OBJECTS - QX_APPDATA_PER_APP; ++i) {
        handles.push_back(Qx_AppData_NewFromMemory(&byte, 1, QXAPPID_SYSTEM, prv_free, &calls));
        ASSERT_GT(handles.back(), 0);
    }
    EXPECT_EQ(Qx_AppData_NewFromMemory(&byte, 1, QXAPPID_SYSTEM, prv_free, &calls), -kqx_no_resources)
        << "a 21st object";
    EXPECT_EQ(Qx_AppData_NewFromFile("/system/approot/5/stage/a", true, kOtherApp, prv_done, &calls),
              -kqx_no_resources);
    EXPECT_EQ(calls.count, 0) << "a refused creation must not run the creator's callback";

    // A freed slot is usable again.
    ASSERT_EQ(Qx_AppData_Release(handles.back()), kqx_ok);
    EXPECT_EQ(calls.count, 1);
    handles.back() = Qx_AppData_NewFromMemory(&byte, 1, QXAPPID_SYSTEM, prv_free, &calls);
    EXPECT_GT(handles.back(), 0);
    // The slots are the process's: give them back while their callbacks' record lives.
    for (tQxHandle h : handles) Qx_AppData_Release(h);
}

TEST_F(AppData, MemoryReadsStopAtTheEnd) {
    static char text[] = "abcdef";
    const tQxHandle handle = Qx_AppData_NewFromMemory(text, 6, QXAPPID_SYSTEM, nullptr, nullptr);
    ASSERT_GT(handle, 0);
    tQxAppDataInfo info{};
    ASSERT_EQ(Qx_AppData_GetInfo(handle, &info), kqx_ok);
    EXPECT_EQ(info.element_count, 6u);
    EXPECT_EQ(info.element_size, 1u);

    struct Case {
        uint64_t offset;
        uint64_t length;
        std::string expected;
    } cases[] = {{0, 6, "abcdef"}, {4, 10, "ef"}, {6, 4, ""}, {9, 4, ""}, {2, 0, ""}};
    for (const Case& c : cases) {
        char buffer[16] = {};
        uint64_t read = 99;
        EXPECT_EQ(Qx_AppData_Read(handle, c.offset, buffer, c.length, &read), kqx_ok) << c.offset;
        EXPECT_EQ(std::string(buffer, read), c.expected) << "offset " << c.offset << " length " << c.length;
    }
}

TEST_F(AppData, FileObjectReadsFromAnOffsetAndReportsAMissingFile) {
    Write("/system/approot/5/stage/f.txt", "0123456789");
    const tQxHandle handle = Qx_AppData_NewFromFile("/system/approot/5/stage/f.txt", false, kApp, nullptr, nullptr);
    ASSERT_GT(handle, 0);
    tQxAppDataInfo info{};
    ASSERT_EQ(Qx_AppData_GetInfo(handle, &info), kqx_ok);
    EXPECT_EQ(info.element_count, 10u);
    char buffer[8] = {};
    uint64_t read = 0;
    ASSERT_EQ(Qx_AppData_Read(handle, 7, buffer, sizeof(buffer), &read), kqx_ok);
    EXPECT_EQ(std::string(buffer, read), "789");

    ASSERT_TRUE(Qxutil_FileSystem_Remove("/system/approot/5/stage/f.txt"));
    EXPECT_EQ(Qx_AppData_GetInfo(handle, &info), kqx_error);
    EXPECT_EQ(Qx_AppData_Read(handle, 0, buffer, sizeof(buffer), &read), kqx_error);
}

TEST_F(AppData, TemporaryFileMovedToAPathIsRenamedAndNotDeletedOnRelease) {
    const char* staged = "/system/approot/5/stage/t.txt";
    const char* kept = "/system/approot/5/private/data/t.txt";
    Write(staged, "payload");
    ASSERT_EQ(Qxutil_FileSystem_EnsureParentDir(kept), kqx_ok);
    Write(kept, "older content is replaced");
    tCalls calls;
    const tQxHandle handle = Qx_AppData_NewFromFile(staged, true, QXAPPID_SYSTEM, prv_done, &calls);
    ASSERT_GT(handle, 0);

    ASSERT_EQ(Qx_AppData_MoveToFile(handle, kept), kqx_ok);
    EXPECT_FALSE(Qxutil_FileSystem_Exists(staged)) << "renamed, not copied";
    EXPECT_EQ(prv_read_file(kept), "payload");
    EXPECT_FALSE(Qx_AppData_IsValid(handle)) << "moving releases the handle";
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.last_path, staged) << "the callback gets the object's own path";
    EXPECT_EQ(prv_read_file(kept), "payload") << "the release must not delete the moved file";
}

TEST_F(AppData, ReleaseDeletesOnlyTemporaryFilesAndKeptFilesAreCopied) {
    const char* temporary = "/system/approot/5/stage/tmp.txt";
    const char* kept = "/system/approot/5/stage/kept.txt";
    const char* copy = "/system/approot/5/stage/copy.txt";
    Write(temporary, "t");
    Write(kept, "k");
    tCalls calls;
    const tQxHandle t = Qx_AppData_NewFromFile(temporary, true, QXAPPID_SYSTEM, prv_done, &calls);
    const tQxHandle k = Qx_AppData_NewFromFile(kept, false, QXAPPID_SYSTEM, prv_done, &calls);
    ASSERT_GT(t, 0);
    ASSERT_GT(k, 0);
    ASSERT_EQ(Qx_AppData_Release(t), kqx_ok);
    EXPECT_FALSE(Qxutil_FileSystem_Exists(temporary));
    ASSERT_EQ(Qx_AppData_MoveToFile(k, copy), kqx_ok);
    EXPECT_EQ(prv_read_file(kept), "k");
    EXPECT_EQ(prv_read_file(copy), "k");
    EXPECT_EQ(calls.count, 2);
    EXPECT_EQ(Qx_AppData_Release(k), kqx_object_unavailable) << "released once only";
    EXPECT_EQ(calls.count, 2);
}

TEST_F(AppData, MemorySavedToAPathOrRefusedWhereTheCallerMayNotWrite) {
    static char text[] = "memory";
    const tQxHandle handle = Qx_AppData_NewFromMemory(text, 6, QXAPPID_SYSTEM, nullptr, nullptr);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Qx_AppData_MoveToFile(handle, "/system/approot/5/stage/m.bin"), kqx_error) << "a read-only mount";
    EXPECT_TRUE(Qx_AppData_IsValid(handle)) << "a failed move keeps the object";
    ASSERT_EQ(Qxutil_FileSystem_EnsureDir("/system/clusterstorage"), kqx_ok);
    ASSERT_EQ(Qx_AppData_MoveToFile(handle, "/system/clusterstorage/m.bin"), kqx_ok);
    EXPECT_EQ(prv_read_file("/system/clusterstorage/m.bin"), "memory");
}

TEST_F(AppData, AnotherApplicationsHandleGivesSevenAndASystemProcessMayUseIt) {
    static char text[] = "mine";
    tCalls calls;
    const tQxHandle handle = Qx_AppData_NewFromMemory(text, 4, kApp, prv_free, &calls);
    ASSERT_GT(handle, 0);
    QxTest_RunAsProcess(kOtherApp, [&] {
        tQxAppDataInfo info{};
        char buffer[4];
        uint64_t read = 0;
        EXPECT_FALSE(Qx_AppData_IsValid(handle));
        EXPECT_EQ(Qx_AppData_GetInfo(handle, &info), kqx_object_unavailable);
        EXPECT_EQ(Qx_AppData_Read(handle, 0, buffer, 4, &read), kqx_object_unavailable);
        EXPECT_EQ(Qx_AppData_MoveToFile(handle, "/private/data/x"), kqx_object_unavailable);
        EXPECT_EQ(Qx_AppData_Release(handle), kqx_object_unavailable);
    });
    EXPECT_EQ(calls.count, 0);
    QxTest_RunAsProcess(kApp, [&] {
        char buffer[4];
        uint64_t read = 0;
        EXPECT_EQ(Qx_AppData_Read(handle, 0, buffer, 4, &read), kqx_ok);
        EXPECT_EQ(std::string(buffer, read), "mine");
    });
    EXPECT_TRUE(Qx_AppData_IsValid(handle)) << "the system process passes the owner check";
    EXPECT_EQ(Qx_AppData_Release(handle), kqx_ok);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(calls.last_buffer, text);
}

TEST_F(AppData, EndOfTheOwningApplicationRunsEachOfItsCallbacksOnce) {
    static char text[] = "x";
    tCalls calls;
    tCalls other_calls;
    Write("/system/approot/5/stage/e.txt", "e");
    ASSERT_GT(Qx_AppData_NewFromMemory(text, 1, kApp, prv_free, &calls), 0);
    ASSERT_GT(Qx_AppData_NewFromFile("/system/approot/5/stage/e.txt", true, kApp, prv_done, &calls), 0);
    const tQxHandle other = Qx_AppData_NewFromMemory(text, 1, kOtherApp, prv_free, &other_calls);
    ASSERT_GT(other, 0);

    Qxsys_ResourceMgr_CleanupApp(kApp);
    EXPECT_EQ(calls.count, 2);
    EXPECT_FALSE(Qxutil_FileSystem_Exists("/system/approot/5/stage/e.txt")) << "a temporary file goes with it";
    EXPECT_EQ(other_calls.count, 0);
    EXPECT_TRUE(Qx_AppData_IsValid(other));
    // Their slots and quota are free again.
    for (uint32_t i = 0; i < QX_APPDATA_PER_APP; ++i) {
        EXPECT_GT(Qx_AppData_NewFromMemory(text, 1, kApp, nullptr, nullptr), 0);
    }

    Qx_AppData_Deinit();
    EXPECT_EQ(other_calls.count, 1) << "deinit releases what is left";
    ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
    EXPECT_FALSE(Qx_AppData_IsValid(other));
}

TEST_F(AppData, DiscardTakesBackAnApplicationsObjectForTheSystem) {
    static char text[] = "x";
    tCalls calls;
    const tQxHandle handle = Qx_AppData_NewFromMemory(text, 1, kApp, prv_free, &calls);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Qx_AppData_Discard(handle), kqx_ok);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(Qx_AppData_Discard(handle), kqx_object_unavailable);
}

}  // namespace
