// Outgoing files over the real virtual file system and installed-application
// table: ids round the ring, the per-application and application limits, a
// replaced name, the phone's complete and expire, the frozen list and its CRC,
// restarts, and files in a stage folder that were never staged.
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer_outgoing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_util/qx_crc.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_fatal.h"
#include "tests/support/qx_test_vfs.h"

namespace {

constexpr uint32_t kApp = 5;

std::string prv_read(const std::string& path) {
    std::vector<char> bytes(1 << 16);
    uint32_t size = 0;
    if (Qxutil_FileSystem_ReadFile(path.c_str(), bytes.data(), bytes.size(), &size) != kqx_ok) {
        return "<missing>";
    }
    return std::string(bytes.data(), size);
}

std::string prv_staged(uint32_t app, const std::string& name) {
    return "/system/approot/" + std::to_string(app) + "/outgoing/stage/" + name;
}

class Outgoing : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_MsgQueueInit(), kqx_ok);
        Qx_Kv_Init();
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        QxTest_RunAsProcess(kApp, [&] {
            Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
            queue_ = Qx_Vos_MsgQueueCreate("appq5", 32, 16);
            ASSERT_GT(queue_, 0);
            ASSERT_EQ(Qxpub_AppFileTransfer_Register(queue_), kqx_ok);
        });
        Source("small", std::string(10, 's'));
    }
    // The application's queue, the process's objects and the files a test staged
    // go with it.
    void TearDown() override {
        if (queue_ > 0) {
            QxTest_RunAsProcess(kApp, [&] { Qx_Vos_MsgQueueDelete(queue_); });
        }
        Qx_AppData_Deinit();
        QxTestVfs_RemoveTree("/system/approot");
    }

    // A file of the application's own that it wants to send.
    static std::string Source(const std::string& name, const std::string& content) {
        const std::string path = "/system/clusterstorage/" + name;
        EXPECT_EQ(Qxutil_FileSystem_EnsureParentDir(path.c_str()), kqx_ok);
        EXPECT_EQ(Qxutil_FileSystem_WriteFile(path.c_str(), content.data(), content.size()), kqx_ok);
        return path;
    }

    static uint16_t Stage(const std::string& name, uint32_t app = kApp,
                          const char* source = "/system/clusterstorage/small") {
        uint16_t id = 0;
        EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage(source, name.c_str(), app, &id), kqx_ok) << name;
        return id;
    }

    // The next status message on the application's queue.
    tQxAppFileTransferOutgoingStatus NextStatus() {
        const QxTestMsg msg = QxTest_Receive(queue_);
        EXPECT_EQ(msg.status, kqx_ok);
        EXPECT_EQ(msg.type, kqx_msg_appfiletransfer);
        EXPECT_EQ(msg.subtype, kqx_appft_msg_outgoing);
        return msg.As<tQxAppFileTransferOutgoingStatus>();
    }

    static void Install(uint32_t index, uint64_t build_id) {
        uint8_t uuid[16];
        for (int i = 0; i < 16; ++i) {
            uuid[i] = static_cast<uint8_t>(index * 16 + i);
        }
        ASSERT_EQ(Qxsys_Appmgr_SetUuid(index, uuid), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetBuildId(index, build_id), kqx_ok);
    }

    tQxVosMsgQueueHandle queue_ = 0;
};

TEST_F(Outgoing, IdsStartAtOneAndWrapFromEightHundredToOne) {
    EXPECT_EQ(Stage("a.txt"), 1);
    EXPECT_EQ(Stage("b.txt"), 2);
    // Restaging one name frees its id each time, so the ring comes round.
    uint16_t id = 0;
    for (int i = 3; i <= QX_APPFT_OUT_MAX_FILE_ID; ++i) {
        id = Stage("a.txt");
    }
    EXPECT_EQ(id, QX_APPFT_OUT_MAX_FILE_ID);
    EXPECT_EQ(Stage("a.txt"), 1) << "after 800 the search wraps, skipping 2 which b.txt holds";
    EXPECT_EQ(Stage("c.txt"), 3);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Count(), 3u);
}

TEST_F(Outgoing, RestagingANameDeletesTheOldFileAndTellsTheApplicationRemoved) {
    const uint16_t first = Stage("a.txt");
    Source("other", "new content");
    const uint16_t second = Stage("a.txt", kApp, "/system/clusterstorage/other");
    EXPECT_NE(first, second);
    const tQxAppFileTransferOutgoingStatus status = NextStatus();
    EXPECT_EQ(status.status, kqx_appft_out_removed);
    EXPECT_EQ(status.file_id, first);
    EXPECT_EQ(prv_read(prv_staged(kApp, "a.txt")), "new content");
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Count(), 1u);
}

TEST_F(Outgoing, BadArgumentsAndNamesWithFoldersGiveOne) {
    const std::string long_name(65, 'n');
    const std::string longest(64, 'n');
    uint16_t id = 0;
    struct Case {
        const char* source;
        std::string name;
        uint16_t* id;
    } cases[] = {
        {"", "a", &id},
        {nullptr, "a", &id},
        {"/system/clusterstorage/small", "", &id},
        {"/system/clusterstorage/small", long_name, &id},
        {"/system/clusterstorage/small", "a", nullptr},
        {"/system/clusterstorage/small", "../x", &id},
        {"/system/clusterstorage/small", "sub/x", &id},
        {"/system/clusterstorage/small", "a\\b", &id},
        {"/system/clusterstorage/small", "..", &id},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage(c.source, c.name.c_str(), kApp, c.id), kqx_invalid_param) << c.name;
    }
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Count(), 0u);
    EXPECT_GT(Stage(longest), 0);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/missing", "m", kApp, &id),
              kqx_file_copy_source_failed);
}

TEST_F(Outgoing, TwentyFirstFileGivesTwentyTwoAndFortyFirstApplicationGivesTwo) {
    for (int i = 0; i < 20; ++i) {
        Stage("f" + std::to_string(i));
    }
    uint16_t id = 0;
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "f20", kApp, &id),
              kqx_insufficient_space);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "f0", kApp, &id), kqx_ok)
        << "replacing a staged name does not count as a 21st";
    for (uint32_t app = 10; app < 10 + QX_APPFT_OUT_MAX_APPS - 1; ++app) {
        Stage("x", app);
    }
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "x", 60, &id), kqx_no_resources);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "g", 10, &id), kqx_ok)
        << "an application already staging is not a new one";

    // The counts are rebuilt from the disk on a restart.
    Qx_AppFileTransferOutgoing_Deinit();
    ASSERT_EQ(Qx_AppFileTransferOutgoing_Init(), kqx_ok);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "x", 60, &id), kqx_no_resources);
    ASSERT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "h", 11, &id), kqx_ok);
    EXPECT_EQ(id, 1) << "freed when f0 was replaced";
    ASSERT_EQ(Qx_AppFileTransferOutgoing_Stage("/system/clusterstorage/small", "i", 11, &id), kqx_ok);
    EXPECT_EQ(id, 62) << "ids in use on the disk are not handed out again";
}

TEST_F(Outgoing, PhoneCompleteAndExpireDeleteTheFileAndTellTheApplication) {
    struct Case {
        uint32_t action;
        eQxStatus result;
        uint32_t told;  // 0: nothing told and the file stays
    } cases[] = {
        {kqx_appft_phone_complete, kqx_ok, kqx_appft_out_transferred},
        {kqx_appft_phone_expire, kqx_ok, kqx_appft_out_expired},
        {kqx_appft_phone_none, kqx_not_found_handle, 0},
        {7, kqx_not_found_handle, 0},
    };
    for (const Case& c : cases) {
        const uint16_t id = Stage("a.txt");
        EXPECT_EQ(Qx_AppFileTransferOutgoing_OnPhoneAction(id, c.action), c.result) << c.action;
        if (c.told != 0) {
            const tQxAppFileTransferOutgoingStatus status = NextStatus();
            EXPECT_EQ(status.status, c.told);
            EXPECT_EQ(status.file_id, id);
            EXPECT_FALSE(Qxutil_FileSystem_Exists(prv_staged(kApp, "a.txt").c_str()));
        } else {
            EXPECT_EQ(QxTest_Receive(queue_).status, kqx_queue_empty);
            EXPECT_TRUE(Qxutil_FileSystem_Exists(prv_staged(kApp, "a.txt").c_str()));
            ASSERT_EQ(Qx_AppFileTransferOutgoing_NotifyApp(id, kqx_appft_out_removed), kqx_ok);
            NextStatus();
        }
    }
    const uint16_t id = Stage("b.txt");
    EXPECT_EQ(Qx_AppFileTransferOutgoing_NotifyApp(id, kqx_appft_out_in_progress), kqx_ok);
    EXPECT_EQ(NextStatus().status, kqx_appft_out_in_progress);
    EXPECT_TRUE(Qxutil_FileSystem_Exists(prv_staged(kApp, "b.txt").c_str())) << "in progress keeps the file";
    EXPECT_EQ(Qx_AppFileTransferOutgoing_NotifyApp(id, 0), kqx_error);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_NotifyApp(799, kqx_appft_out_transferred), kqx_ok) << "unknown id";
}

TEST_F(Outgoing, FrozenListHoldsEveryStagedFileWithSizeAndCrc) {
    const char* path = "unset";
    EXPECT_EQ(Qx_AppFileTransferOutgoing_FreezeList(&path), 0);
    EXPECT_STREQ(path, QX_APPFT_OUT_LIST_PATH);
    EXPECT_FALSE(Qxutil_FileSystem_Exists(QX_APPFT_OUT_LIST_PATH)) << "nothing staged: the file is not touched";

    Install(kApp, 0x1122334455667788ull);
    Install(10, 42);
    Source("digits", "123456789");
    Source("big", std::string(300, 'b'));
    const uint16_t digits = Stage("digits.txt", kApp, "/system/clusterstorage/digits");
    const uint16_t big = Stage("big.bin", 10, "/system/clusterstorage/big");
    EXPECT_EQ(Qx_AppFileTransferOutgoing_FreezeList(&path), 2);
    ASSERT_STREQ(path, QX_APPFT_OUT_LIST_PATH);

    const std::string list = prv_read(QX_APPFT_OUT_LIST_PATH);
    ASSERT_EQ(list.size(), 198u);
    tQxAppFtListElement elements[2];
    memcpy(elements, list.data(), sizeof(elements));
    // The records are packed: fields are read as values (+x), never bound by reference.
    // Application folders in name order: "10" before "5".
    EXPECT_EQ(+elements[0].file_id, big);
    EXPECT_EQ(+elements[0].size, 300u);
    EXPECT_EQ(+elements[0].build_id, 42u);
    EXPECT_EQ(elements[0].uuid[0], 160);
    EXPECT_STREQ(elements[0].name, "big.bin");
    EXPECT_EQ(+elements[1].file_id, digits);
    EXPECT_EQ(+elements[1].size, 9u);
    EXPECT_EQ(+elements[1].crc, 0x373C5870u);
    EXPECT_EQ(+elements[1].build_id, 0x1122334455667788ull);
    EXPECT_STREQ(elements[1].name, "digits.txt");
    uint32_t crc = 0;
    ASSERT_TRUE(Qx_Crc32_File(prv_staged(10, "big.bin").c_str(), &crc));
    EXPECT_EQ(+elements[0].crc, crc);

    char name[QX_APPFT_OUT_NAME_FIELD];
    uint32_t size = 0;
    ASSERT_EQ(Qx_AppFileTransferOutgoing_GetDetails(big, name, &size), kqx_ok);
    EXPECT_STREQ(name, "big.bin");
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_GetDetails(big, nullptr, nullptr), kqx_invalid_param);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_GetDetails(700, name, nullptr), kqx_not_found);
    char bytes[16] = {};
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Read(digits, 4, bytes, sizeof(bytes)), 5u);
    EXPECT_STREQ(bytes, "56789");
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Read(700, 0, bytes, sizeof(bytes)), 0u);
}

TEST_F(Outgoing, AFileWithoutAFileIdIsNeverListedCountedOrRead) {
    Install(kApp, 1);
    const std::string by_hand = prv_staged(kApp, "hand.txt");
    ASSERT_EQ(Qxutil_FileSystem_EnsureParentDir(by_hand.c_str()), kqx_ok);
    ASSERT_EQ(Qxutil_FileSystem_WriteFile(by_hand.c_str(), "h", 1), kqx_ok);
    const std::string bad_id = prv_staged(kApp, "bad.txt");
    ASSERT_EQ(Qxutil_FileSystem_WriteFile(bad_id.c_str(), "b", 1), kqx_ok);
    ASSERT_EQ(Qx_Vfs_SetVersionAttr(0, bad_id.c_str(), 801), 0);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Count(), 0u);
    const char* path = nullptr;
    EXPECT_EQ(Qx_AppFileTransferOutgoing_FreezeList(&path), 0);
    const uint16_t id = Stage("real.txt");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Count(), 1u);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_FreezeList(&path), 1);
    char bytes[4];
    EXPECT_EQ(Qx_AppFileTransferOutgoing_Read(801, 0, bytes, sizeof(bytes)), 0u);
    QxTest_RunAsProcess(kApp, [&] {
        Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
        tQxAppFtOutboundRecord records[20];
        uint32_t count = 0;
        ASSERT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(20, records, &count), kqx_ok);
        ASSERT_EQ(count, 1u);
        EXPECT_STREQ(records[0].name, "real.txt");
    });
}

TEST_F(Outgoing, AnApplicationStagesListsAndUnstagesItsOwnFiles) {
    QxTest_RunAsProcess(kApp, [&] {
        Qx_Vfs_Init("apps/5/", nullptr, nullptr, 0);
        const std::string mine = "/private/data/mine.txt";
        ASSERT_EQ(Qxutil_FileSystem_EnsureParentDir(mine.c_str()), kqx_ok);
        ASSERT_EQ(Qxutil_FileSystem_WriteFile(mine.c_str(), "mine", 4), kqx_ok);
        uint16_t first = 0;
        uint16_t second = 0;
        ASSERT_EQ(Qxpub_AppFileTransfer_StageOutbound(mine.c_str(), "one", &first), kqx_ok);
        ASSERT_EQ(Qxpub_AppFileTransfer_StageOutbound(mine.c_str(), "two", &second), kqx_ok);

        tQxAppFtOutboundRecord records[20];
        uint32_t count = 0;
        EXPECT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(0, records, &count), kqx_invalid_param);
        EXPECT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(21, records, &count), kqx_invalid_param);
        ASSERT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(1, records, &count), kqx_ok);
        EXPECT_EQ(count, 1u) << "capacity bounds the list";
        ASSERT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(20, records, &count), kqx_ok);
        ASSERT_EQ(count, 2u);
        EXPECT_STREQ(records[0].name, "one");
        EXPECT_EQ(records[0].file_id, first);
        EXPECT_EQ(records[1].file_id, second);

        EXPECT_EQ(Qxpub_AppFileTransfer_UnstageOutbound(0), kqx_invalid_param);
        EXPECT_EQ(Qxpub_AppFileTransfer_UnstageOutbound(700), kqx_not_found);
        ASSERT_EQ(Qxpub_AppFileTransfer_UnstageOutbound(first), kqx_ok);
        ASSERT_EQ(Qxpub_AppFileTransfer_EnumerateOutbound(20, records, &count), kqx_ok);
        EXPECT_EQ(count, 1u);
    });
    EXPECT_TRUE(Qxutil_FileSystem_Exists(prv_staged(kApp, "two").c_str())) << "own files live in the index's folder";
    const tQxAppFileTransferOutgoingStatus status = NextStatus();
    EXPECT_EQ(status.status, kqx_appft_out_removed);
    EXPECT_EQ(status.file_id, 1);
}

TEST_F(Outgoing, ReleasingAConnectionNeverRequestedIsFatal) {
    EXPECT_DEATH(Qx_AppFileTransferOutgoing_ReleaseConnection(),
                 QX_TEST_FATAL_AT("qx_app_file_transfer_outgoing.cpp", 706));
    ASSERT_EQ(Qx_AppFileTransferOutgoing_RequestConnection(), kqx_ok);
    EXPECT_EQ(Qx_AppFileTransferOutgoing_ReleaseConnection(), kqx_ok);
}

}  // namespace
