// Incoming files over the real virtual file system: registrations of receiving
// queues, delivery to "stage" or "pending", the staged file handed out as a data
// object and the pending one moving up when it is released, and names that
// would leave the application's folder.
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_vfs.h"

namespace {

constexpr uint32_t kApp = 5;

std::string prv_read(const std::string& path) {
    std::vector<char> bytes(4096);
    uint32_t size = 0;
    if (Qxutil_FileSystem_ReadFile(path.c_str(), bytes.data(), bytes.size(), &size) != kqx_ok) {
        return "<missing>";
    }
    return std::string(bytes.data(), size);
}

class AppFileTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_Kv_Init();
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        // The application's own queue, as an application sets it up.
        QxTest_RunAsProcess(kApp, [&] {
            Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
            queue_ = Qx_Vos_MsgQueueCreate("appq5", 16, 16);
        });
        ASSERT_GT(queue_, 0);
        for (const char* folder : {"transfer", "stage", "pending"}) {
            ASSERT_EQ(Qxutil_FileSystem_EnsureDir(Folder(folder).c_str()), kqx_ok);
        }
    }
    // The application's queue and the process's objects go with the test.
    void TearDown() override {
        if (queue_ > 0) {
            QxTest_RunAsProcess(kApp, [&] { Qx_Vos_MsgQueueDelete(queue_); });
        }
        for (tQxVosMsgQueueHandle queue : extra_queues_) {
            Qx_Vos_MsgQueueDelete(queue);
        }
        Qx_AppData_Deinit();
        // So do the files it left in the applications' folders.
        QxTestVfs_RemoveTree("/system/approot");
    }

    static std::string Folder(const char* folder, uint32_t app = kApp) {
        return "/system/approot/" + std::to_string(app) + "/" + folder;
    }

    // A file that the phone link has just put into the transfer folder.
    static std::string Arrive(const std::string& name, const std::string& content, uint32_t app = kApp) {
        const std::string path = Folder("transfer", app) + "/" + name;
        EXPECT_EQ(Qxutil_FileSystem_EnsureParentDir(path.c_str()), kqx_ok);
        EXPECT_EQ(Qxutil_FileSystem_WriteFile(path.c_str(), content.data(), content.size()), kqx_ok);
        return path;
    }

    void RegisterApp() {
        QxTest_RunAsProcess(kApp, [&] { ASSERT_EQ(Qxpub_AppFileTransfer_Register(queue_), kqx_ok); });
    }

    // The next message on the queue announces a file for app.
    void ExpectIncoming(uint32_t app) {
        const QxTestMsg msg = QxTest_Receive(queue_);
        ASSERT_EQ(msg.status, kqx_ok);
        EXPECT_EQ(msg.type, kqx_msg_appfiletransfer);
        EXPECT_EQ(msg.subtype, kqx_appft_msg_incoming);
        EXPECT_EQ(msg.As<uint32_t>(), app);
    }

    tQxVosMsgQueueHandle queue_ = 0;
    // The further queues a test made, deleted with it.
    std::vector<tQxVosMsgQueueHandle> extra_queues_;
};

TEST_F(AppFileTransfer, RegistrationRules) {
    struct Bad {
        tQxVosMsgQueueHandle queue;
        uint32_t app;
    } bad[] = {{0, kApp}, {-1, kApp}, {queue_, 0}, {queue_, QXAPPID_INVALID}, {queue_, 200}};
    for (const Bad& b : bad) {
        EXPECT_EQ(Qx_AppFileTransfer_Register(b.queue, b.app), kqx_invalid_param) << b.queue << " " << b.app;
    }
    QxTest_RunAsProcess(kApp, [&] {
        ASSERT_EQ(Qxpub_AppFileTransfer_Register(queue_), kqx_ok);
        EXPECT_EQ(Qxpub_AppFileTransfer_Register(queue_), kqx_object_unavailable)
            << "only the system adds applications to a registered queue";
    });
    EXPECT_EQ(Qx_AppFileTransfer_Register(queue_, 6), kqx_ok);
    EXPECT_EQ(Qx_AppFileTransfer_Register(queue_, 6), kqx_busy);
    for (uint32_t app = 7; app <= 9; ++app) {
        EXPECT_EQ(Qx_AppFileTransfer_Register(queue_, app), kqx_ok);
    }
    EXPECT_EQ(Qx_AppFileTransfer_Register(queue_, 10), kqx_no_resources) << "five applications per queue";

    // Both applications' files are announced on the shared queue.
    EXPECT_EQ(Qx_AppFileTransfer_NotifyIncoming(kApp), kqx_ok);
    EXPECT_EQ(Qx_AppFileTransfer_NotifyIncoming(6), kqx_ok);
    ExpectIncoming(kApp);
    ExpectIncoming(6);
    EXPECT_EQ(Qx_AppFileTransfer_NotifyIncoming(42), kqx_not_found);
    const tQxAppFileTransferOutgoingStatus status{2, 17, 0};
    EXPECT_EQ(Qx_AppFileTransfer_NotifyOutgoing(42, &status), kqx_not_found);
    EXPECT_EQ(Qx_AppFileTransfer_NotifyOutgoing(6, &status), kqx_ok);
    const QxTestMsg msg = QxTest_Receive(queue_);
    EXPECT_EQ(msg.subtype, kqx_appft_msg_outgoing);
    EXPECT_EQ(msg.As<tQxAppFileTransferOutgoingStatus>().status, 2u);
    EXPECT_EQ(msg.As<tQxAppFileTransferOutgoingStatus>().file_id, 17u);
}

TEST_F(AppFileTransfer, TenQueuesAtMostAndUnregisterFreesARegistration) {
    std::vector<tQxVosMsgQueueHandle> queues{queue_};
    for (int i = 1; i <= 10; ++i) {
        const std::string name = "ftq" + std::to_string(i);
        queues.push_back(Qx_Vos_MsgQueueCreate(name.c_str(), 4, 16));
        ASSERT_GT(queues.back(), 0);
        extra_queues_.push_back(queues.back());
    }
    for (uint32_t i = 0; i < QX_APPFT_MAX_REGISTRATIONS; ++i) {
        ASSERT_EQ(Qx_AppFileTransfer_Register(queues[i], i + 1), kqx_ok);
    }
    EXPECT_EQ(Qx_AppFileTransfer_Register(queues[10], 11), kqx_no_resources) << "an 11th queue";
    EXPECT_EQ(Qxpub_AppFileTransfer_Unregister(queues[10]), kqx_object_unavailable);
    EXPECT_EQ(Qxpub_AppFileTransfer_Unregister(0), kqx_invalid_param);
    ASSERT_EQ(Qxpub_AppFileTransfer_Unregister(queues[3]), kqx_ok);
    EXPECT_EQ(Qx_AppFileTransfer_NotifyIncoming(4), kqx_not_found);
    EXPECT_EQ(Qx_AppFileTransfer_Register(queues[10], 11), kqx_ok);
}

TEST_F(AppFileTransfer, ArrivedFileIsStagedAndAnnounced) {
    RegisterApp();
    const std::string path = Arrive("a.txt", "first");
    ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(path.c_str(), kApp), kqx_ok);
    EXPECT_EQ(prv_read(Folder("stage") + "/a.txt"), "first");
    EXPECT_FALSE(Qxutil_FileSystem_Exists(path.c_str()));
    ExpectIncoming(kApp);

    char buffer[QX_APPFT_PATH_BUFFER];
    ASSERT_EQ(Qx_AppFileTransfer_GetStagedFile(kApp, buffer, sizeof(buffer), false), kqx_ok);
    EXPECT_STREQ(buffer, "/stage/a.txt");
    ASSERT_EQ(Qx_AppFileTransfer_GetStagedFile(kApp, buffer, sizeof(buffer), true), kqx_ok);
    EXPECT_STREQ(buffer, "/system/approot/5/stage/a.txt");
}

TEST_F(AppFileTransfer, NamesThatLeaveTheApplicationsFolderAreRefusedAndNothingMoves) {
    RegisterApp();
    ASSERT_EQ(Qxutil_FileSystem_EnsureDir(Folder("transfer").c_str()), kqx_ok);
    struct Case {
        std::string path;
        eQxStatus expected;
    } cases[] = {
        {Folder("transfer") + "/../x", kqx_invalid_param},
        {Folder("transfer") + "/sub/../../x", kqx_invalid_param},
        {Folder("transfer") + "//x", kqx_invalid_param},
        {Folder("transfer") + "/a\\b", kqx_invalid_param},
        {Folder("transfer") + "/", kqx_invalid_param},
        {Folder("stage") + "/x", kqx_invalid_param},  // no "/transfer/" at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_AppFileTransfer_DeliverIncoming(c.path.c_str(), kApp), c.expected) << c.path;
    }
    EXPECT_EQ(QxTest_Receive(queue_).status, kqx_queue_empty) << "nobody is told of a refused file";

    // Folders inside the name are fine, also when a second one waits in pending.
    ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(Arrive("sub/b.txt", "nested").c_str(), kApp), kqx_ok);
    EXPECT_EQ(prv_read(Folder("stage") + "/sub/b.txt"), "nested");
    ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(Arrive("sub/b.txt", "newer").c_str(), kApp), kqx_ok);
    EXPECT_EQ(prv_read(Folder("pending") + "/sub/b.txt"), "newer");
    ASSERT_EQ(Qx_AppFileTransfer_StagedFileDone((Folder("stage") + "/sub/b.txt").c_str(), kApp), kqx_ok);
    EXPECT_EQ(prv_read(Folder("stage") + "/sub/b.txt"), "newer");
}

TEST_F(AppFileTransfer, SecondArrivalOfAStagedNameWaitsInPendingAndMovesUpOnRelease) {
    RegisterApp();
    ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(Arrive("a.txt", "one").c_str(), kApp), kqx_ok);
    ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(Arrive("a.txt", "two").c_str(), kApp), kqx_ok);
    ASSERT_EQ(Qx_AppFileTransfer_DeliverIncoming(Arrive("a.txt", "three").c_str(), kApp), kqx_ok);
    EXPECT_EQ(prv_read(Folder("stage") + "/a.txt"), "one");
    EXPECT_EQ(prv_read(Folder("pending") + "/a.txt"), "three") << "only the newest waits";
    for (int i = 0; i < 3; ++i) {
        ExpectIncoming(kApp);
    }

    QxTest_RunAsProcess(kApp, [&] {
        Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
        char small[QX_APPFT_PATH_BUFFER - 1];
        EXPECT_EQ(Qxpub_AppFileTransfer_TakeStagedFile(small, sizeof(small)), -kqx_invalid_param);
        char buffer[QX_APPFT_PATH_BUFFER];
        const tQxHandle handle = Qxpub_AppFileTransfer_TakeStagedFile(buffer, sizeof(buffer));
        ASSERT_GT(handle, 0);
        EXPECT_STREQ(buffer, "/stage/a.txt");
        char content[8] = {};
        uint64_t read = 0;
        ASSERT_EQ(Qx_AppData_Read(handle, 0, content, sizeof(content), &read), kqx_ok);
        EXPECT_EQ(std::string(content, read), "one");
        ASSERT_EQ(Qx_AppData_Release(handle), kqx_ok);
    });
    EXPECT_EQ(prv_read(Folder("stage") + "/a.txt"), "three");
    EXPECT_FALSE(Qxutil_FileSystem_Exists((Folder("pending") + "/a.txt").c_str()));
    ExpectIncoming(kApp);

    QxTest_RunAsProcess(kApp, [&] {
        Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
        char buffer[QX_APPFT_PATH_BUFFER];
        const tQxHandle handle = Qxpub_AppFileTransfer_TakeStagedFile(buffer, sizeof(buffer));
        ASSERT_GT(handle, 0);
        ASSERT_EQ(Qx_AppData_MoveToFile(handle, "/private/data/a.txt"), kqx_ok);
        EXPECT_EQ(Qxpub_AppFileTransfer_TakeStagedFile(buffer, sizeof(buffer)), -kqx_not_found);
    });
    EXPECT_EQ(prv_read("/system/approot/5/private/data/a.txt"), "three");
    EXPECT_EQ(QxTest_Receive(queue_).status, kqx_queue_empty);
}

TEST_F(AppFileTransfer, BuiltPathsStopAtOneHundredAndOneCharacters) {
    char buffer[QX_APPFT_PATH_BUFFER];
    ASSERT_EQ(Qx_AppFileTransfer_BuildTransferPath("x.bin", kApp, buffer, sizeof(buffer)), kqx_ok);
    EXPECT_STREQ(buffer, "/system/approot/5/transfer/x.bin");
    EXPECT_EQ(Qx_AppFileTransfer_BuildTransferPath("x.bin", kApp, buffer, sizeof(buffer) - 1), kqx_invalid_param);
    const std::string long_name(120, 'n');
    EXPECT_EQ(Qx_AppFileTransfer_BuildTransferPath(long_name.c_str(), kApp, buffer, sizeof(buffer)), kqx_error);
    const std::string fits(85, 'n');  // "/transfer/" and 85 fit, the base pushes it past 101
    ASSERT_EQ(Qx_AppFileTransfer_BuildTransferPath(fits.c_str(), kApp, buffer, sizeof(buffer)), kqx_ok);
    EXPECT_EQ(std::string(buffer).size(), QX_APPFT_PATH_MAX);
}

TEST_F(AppFileTransfer, PortRefusesEveryPath) {
    EXPECT_TRUE(Qx_AppFileTransfer_CanAccess(nullptr));
    EXPECT_FALSE(Qx_AppFileTransfer_CanAccess("/stage/a.txt"));
}

}  // namespace
