/*
 * Runs the cluster storage as installed applications would use it, and checks the return codes,
 * the files under /system/clusterstorage and the messages that reach the applications. The fixture
 * installs small packages whose manifest names a developer and a cluster, and the storage gives
 * applications with the same pair a common folder. A change travels in two steps: Put, Remove or
 * Clear queues a notice for the service queue, and only when the test takes that notice and
 * dispatches it do subscribed applications get their message. Tests that check messages must
 * therefore call Deliver, or dispatch by hand, before reading an application's queue.
 */
#include "qx_private/qx_system/qxsys_cluster_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_service_launcher.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_process.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_zip.h"

namespace {

// Install writes this id into the manifest as text; the test that bypasses packages parses it into
// 16 bytes instead.
constexpr char kDeveloper[] = "0badc0de-1111-4222-8333-444455556666";
// Not a complete folder name: the storage appends _gallery or _sideload, so each test adds the
// suffix it expects. The id in it must stay equal to kDeveloper, or the path checks look in a
// folder the storage does not use.
constexpr char kDeveloperFolder[] = "/system/clusterstorage/0badc0de-1111-4222-8333-444455556666";

// Gives each test a started application manager, a service queue and, through TearDown, an empty
// storage root. Googletest makes a new fixture object for each test, so the fields start afresh,
// while the package environment set up for the suite is shared.
class ClusterStorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }

    void SetUp() override {
        QxTestPkgEnv_StartAppmgr();
        // The test stands in for the "JsServices" thread: it owns the queue the
        // storage posts its change notices to.
        service_ = Qx_Vos_MsgQueueCreate("service", 20, 8);
        ASSERT_GT(service_, 0);
        Qx_DebugLog_SetLevel(0);
    }

    // Installed applications go first, while the storage still holds their records; then the
    // remaining records, the queues and finally the files on the host. The application manager is
    // shut down last because the earlier steps clean up around it.
    void TearDown() override {
        QxTestPkgEnv_RemoveInstalled();
        // What is left of the clusters (records made without an installed
        // application, files written past the storage) goes with the test.
        Qxsys_ClusterStorage_ResetForTest();
        for (tQxVosMsgQueueHandle queue : app_queues_) Qx_Vos_MsgQueueDelete(queue);
        app_queues_.clear();
        Qx_Vos_MsgQueueDelete(service_);
        // The virtual path has to be turned into a host path before the standard library can
        // delete it. The error_code overload keeps a failed delete from throwing out of TearDown.
        char host[kQxVfsHostPathMax] = {};
        eQxVfsAccess access = kqx_vfs_access_none;
        if (Qx_Vfs_ResolveHostPath("/system/clusterstorage", host, &access) == kqx_ok && host[0] != '\0') {
            std::error_code ignored;
            std::filesystem::remove_all(host, ignored);
        }
        // The root was just deleted with its contents, so it is made again, empty, for the next
        // test.
        Qxutil_FileSystem_EnsureDir("/system/clusterstorage");
        Qxsys_Appmgr_Deinit();
    }

    // Installs an application of the developer naming the cluster; its index.
    uint8_t Install(const char* uuid, const char* cluster, const char* developer = kDeveloper) {
        std::string manifest = std::string("{\"uuid\": \"") + uuid + "\", \"name\": \"app" + std::to_string(count_) +
                               "\", \"buildId\": \"1\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\"," +
                               " \"appType\": \"app\"";
        // With a null cluster both fields are left out, which gives an application that has
        // neither a developer id nor a cluster.
        if (cluster != nullptr) {
            manifest +=
                std::string(", \"developerProfileId\": \"") + developer + "\", \"appClusters\": [\"" + cluster + "\"]";
        }
        manifest += "}";
        // The name above reads count_ and this line advances it, so both carry the same number:
        // the first package of a test is app0 in cluster0.zip, the second app1 in cluster1.zip.
        const std::string path = "/system/cache/cluster" + std::to_string(count_++) + ".zip";
        EXPECT_TRUE(QxTestZip_WriteVirtual(path, QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "1;"}})));
        QxTestQuietStdout quiet;
        EXPECT_EQ(QxTestPkgEnv_Install(path), kqx_ok);
        return QxTestPkgEnv_IndexOf(uuid);
    }

    // Every package installs as sideloaded here; a gallery application is made by
    // turning the flag off and telling the storage again.
    void MakeGallery(uint8_t index) {
        Qxsys_ClusterStorage_OnUninstall(index);
        ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(index, false), kqx_ok);
        Qxsys_ClusterStorage_OnInstall(index, false);
    }

    // What the "JsServices" thread does with the notices queued so far.
    uint32_t Deliver() {
        uint32_t delivered = 0;
        for (QxTestMsg m = QxTest_Receive(service_); m.status == kqx_ok; m = QxTest_Receive(service_)) {
            EXPECT_EQ(m.type, kqx_msg_cluster_storage);
            Qxsys_ClusterStorage_DispatchEvent();
            ++delivered;
        }
        return delivered;
    }

    // A queue and a subscription made by the application itself.
    tQxVosMsgQueueHandle Subscribe(uint8_t index, tQxHandle* handle) {
        tQxVosMsgQueueHandle queue = 0;
        QxTest_RunAsProcess(index, [&] {
            queue = Qx_Vos_MsgQueueCreate(("app" + std::to_string(index)).c_str(), 10, 80);
            ASSERT_GT(queue, 0);
            app_queues_.push_back(queue);
            ASSERT_EQ(Qxsys_ClusterStorage_Subscribe(queue, handle), kqx_ok);
            EXPECT_GT(*handle, 0);
        });
        return queue;
    }

    // Writes with the application as the calling process, which is what keeps the writer from
    // hearing its own change. Calling Put directly from the test thread counts as a system change
    // and the application named by the index is told as well.
    static eQxStatus PutAs(uint8_t index, const std::string& key, const std::string& data) {
        // Starts as an error so that a lambda that never ran cannot pass for a successful write.
        eQxStatus status = kqx_error;
        QxTest_RunAsProcess(index, [&] {
            status = Qxsys_ClusterStorage_Put(index, key.c_str(), data.data(), static_cast<uint32_t>(data.size()));
        });
        return status;
    }

    // Receives the storage's notices; the applications' messages go to the queues made by
    // Subscribe.
    tQxVosMsgQueueHandle service_ = 0;
    std::vector<tQxVosMsgQueueHandle> app_queues_;  // made by Subscribe
    uint32_t count_ = 0;
};

// Keeps every payload byte, including the zero that ends a key, so expected strings need that zero
// too.
std::string Text(const QxTestMsg& m) { return std::string(m.payload.begin(), m.payload.end()); }

// Covers the whole path of a write between two gallery applications: the file in the common
// folder, one notice, one message to the other application, and the value read back through the
// other index.
TEST_F(ClusterStorageTest, GalleryAppsShareOneFolderAndOnlyTheOtherHearsAWrite) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    const uint8_t b = Install("00000000-0000-4000-8000-00000000000b", "shared");
    MakeGallery(a);
    MakeGallery(b);
    tQxHandle ha = 0;
    tQxHandle hb = 0;
    const tQxVosMsgQueueHandle qa = Subscribe(a, &ha);
    const tQxVosMsgQueueHandle qb = Subscribe(b, &hb);

    ASSERT_EQ(PutAs(a, "greeting", "hello"), kqx_ok);
    EXPECT_TRUE(Qxutil_FileSystem_Exists((std::string(kDeveloperFolder) + "_gallery/shared/greeting").c_str()));
    EXPECT_EQ(Deliver(), 1u);

    const QxTestMsg to_b = QxTest_Receive(qb);
    ASSERT_EQ(to_b.status, kqx_ok);
    EXPECT_EQ(to_b.type, kqx_msg_cluster_storage);
    EXPECT_EQ(to_b.subtype, kqx_cluster_change_write);
    // The payload is the key with its terminator: 8 letters and a zero make 9 bytes. A plain
    // "greeting" would convert to 8 bytes and not match.
    EXPECT_EQ(Text(to_b), std::string("greeting", 9));
    EXPECT_EQ(QxTest_Receive(qa).status, kqx_queue_empty);

    // The other application reads what the first wrote.
    char buffer[16] = {};
    uint32_t size = 0;
    EXPECT_EQ(Qxsys_ClusterStorage_Get(b, "greeting", buffer, sizeof(buffer), &size), kqx_ok);
    EXPECT_EQ(std::string(buffer, size), "hello");
    // The wrong owner tries first. Had that call removed the subscription, the owner's own call on
    // the next line would fail.
    QxTest_RunAsProcess(b, [&] { EXPECT_EQ(Qxsys_ClusterStorage_Unsubscribe(ha), kqx_invalid_param); });
    QxTest_RunAsProcess(a, [&] { EXPECT_EQ(Qxsys_ClusterStorage_Unsubscribe(ha), kqx_ok); });
    QxTest_RunAsProcess(b, [&] { EXPECT_EQ(Qxsys_ClusterStorage_Unsubscribe(hb), kqx_ok); });
    EXPECT_FALSE(Qxsys_ClusterStorage_IsSubscribed(ha, false));
}

// Developer and cluster name are not enough to share data: the sideloaded flag takes part as well.
// Both applications store the same key, so a common folder would make the gallery application read
// back s instead of g.
TEST_F(ClusterStorageTest, SideloadedAppOfTheSameClusterGetsItsOwnFolder) {
    const uint8_t gallery = Install("00000000-0000-4000-8000-00000000000a", "shared");
    const uint8_t sideloaded = Install("00000000-0000-4000-8000-00000000000b", "shared");
    MakeGallery(gallery);
    ASSERT_EQ(Qxsys_ClusterStorage_Put(gallery, "k", "g", 1), kqx_ok);
    ASSERT_EQ(Qxsys_ClusterStorage_Put(sideloaded, "k", "s", 1), kqx_ok);
    EXPECT_TRUE(Qxutil_FileSystem_Exists((std::string(kDeveloperFolder) + "_gallery/shared/k").c_str()));
    EXPECT_TRUE(Qxutil_FileSystem_Exists((std::string(kDeveloperFolder) + "_sideload/shared/k").c_str()));
    char value = 0;
    uint32_t size = 0;
    ASSERT_EQ(Qxsys_ClusterStorage_Get(gallery, "k", &value, 1, &size), kqx_ok);
    EXPECT_EQ(value, 'g');
}

// The quota is 125 blocks of 4096 bytes, and a value takes whole blocks however short it is. So
// 125 values of one byte fill the cluster although they hold only 125 bytes.
TEST_F(ClusterStorageTest, QuotaCountsWholeBlocks) {
    const uint8_t app = Install("00000000-0000-4000-8000-00000000000a", "shared");
    for (int i = 0; i < 125; ++i) {
        ASSERT_EQ(Qxsys_ClusterStorage_Put(app, ("k" + std::to_string(i)).c_str(), "x", 1), kqx_ok) << i;
    }
    EXPECT_EQ(Qxsys_ClusterStorage_Put(app, "one-more", "x", 1), kqx_insufficient_space);
    EXPECT_FALSE(Qxutil_FileSystem_Exists((std::string(kDeveloperFolder) + "_sideload/shared/one-more").c_str()));
    const std::string block(4096, 'b');
    // Replacing a value is charged by the difference. k0 already owns one block and 4096 bytes
    // still fit in one, so this passes in a full cluster; 4097 bytes need two, which would make
    // 126.
    EXPECT_EQ(Qxsys_ClusterStorage_Put(app, "k0", block.data(), 4096), kqx_ok);
    EXPECT_EQ(Qxsys_ClusterStorage_Put(app, "k0", (block + "b").data(), 4097), kqx_insufficient_space);
    uint32_t size = 0;
    // The refused write must leave the old value whole, so the size is still that of the last
    // successful one.
    EXPECT_EQ(Qxsys_ClusterStorage_GetKeySize(app, "k0", &size), kqx_ok);
    EXPECT_EQ(size, 4096u);
    // Removing one key makes room again.
    EXPECT_EQ(Qxsys_ClusterStorage_Remove(app, "k1"), kqx_ok);
    EXPECT_EQ(Qxsys_ClusterStorage_Put(app, "one-more", "x", 1), kqx_ok);
}

// Shows that joining a cluster counts the files already in its folder, rather than starting from
// zero.
TEST_F(ClusterStorageTest, QuotaIsMeasuredFromTheFolderAtStartUp) {
    const uint8_t app = Install("00000000-0000-4000-8000-00000000000a", "shared");
    // One byte past 100 blocks, 409601 bytes in all, so the size has to be rounded up to 101
    // blocks.
    const std::string big(100 * 4096 + 1, 'b');
    ASSERT_EQ(Qxsys_ClusterStorage_Put(app, "big", big.data(), static_cast<uint32_t>(big.size())), kqx_ok);
    // The record is made again from what is on disk: 101 blocks are in use.
    Qxsys_ClusterStorage_OnUninstall(app);
    // The only member has left, which removes the folder, so the file is put back without going
    // through the storage. It must be there before OnInstall, which is when the folder is
    // measured.
    ASSERT_TRUE(QxTestZip_WriteVirtual(std::string(kDeveloperFolder) + "_sideload/shared/big", big));
    Qxsys_ClusterStorage_OnInstall(app, false);
    // 101 blocks in use plus these 24 make exactly 125. Had the measurement rounded down to 100,
    // one block would remain and the last Put would succeed.
    const std::string rest(24 * 4096, 'r');
    EXPECT_EQ(Qxsys_ClusterStorage_Put(app, "rest", rest.data(), static_cast<uint32_t>(rest.size())), kqx_ok);
    EXPECT_EQ(Qxsys_ClusterStorage_Put(app, "x", "x", 1), kqx_insufficient_space);
}

// One row of the key table. The same status is expected from Put, Get and Remove, so a key is
// either usable in all three or refused by all three.
struct KeyCase {
    const char* what;
    std::string key;
    eQxStatus status;
    const char* log;  // a line the check writes, or null
};

TEST_F(ClusterStorageTest, KeyCheck) {
    const uint8_t app = Install("00000000-0000-4000-8000-00000000000a", "shared");
    // The limit of 64 includes the terminator: 63 characters need 64 bytes and pass, 64 characters
    // need 65, which is the 65 > 64 in the expected log line.
    const std::string k63(63, 'a');
    const std::string k64(64, 'a');
    const KeyCase cases[] = {
        {"slash", "a/b", kqx_invalid_param, "Cluster key contains invalid characters: a/b"},
        {"63 characters", k63, kqx_ok, nullptr},
        {"64 characters", k64, kqx_invalid_param, "is too long: 65 > 64"},
        {"empty", "", kqx_invalid_param, nullptr},
        {"parent folder", "..", kqx_invalid_param, "Cluster key contains invalid characters: .."},
        {"this folder", ".", kqx_invalid_param, "Cluster key contains invalid characters: ."},
        {"every allowed mark", "!#$%&'()-@^_`{}~+,.;=[] Az9", kqx_ok, nullptr},
        {"backslash", "a\\b", kqx_invalid_param, "invalid characters"},
        {"colon", "a:b", kqx_invalid_param, "invalid characters"},
    };
    for (const KeyCase& c : cases) {
        // Only Put is captured, so the log text is checked for that call alone. The capture has to
        // end before the checks, since their messages print the log.
        testing::internal::CaptureStdout();
        const eQxStatus put = Qxsys_ClusterStorage_Put(app, c.key.c_str(), "v", 1);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(put, c.status) << c.what;
        if (c.log != nullptr) {
            EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
        }
        uint32_t size = 0;
        char buffer[4];
        EXPECT_EQ(Qxsys_ClusterStorage_Get(app, c.key.c_str(), buffer, sizeof(buffer), &size),
                  c.status == kqx_ok ? kqx_ok : c.status)
            << c.what;
        EXPECT_EQ(Qxsys_ClusterStorage_Remove(app, c.key.c_str()), c.status) << c.what;
    }
    // The invalid names touched nothing around the cluster.
    EXPECT_TRUE(Qxutil_FileSystem_DirExists((std::string(kDeveloperFolder) + "_sideload/shared").c_str()));
}

// Pins down which code belongs to which case: reading a missing key is kqx_error, asking its size
// is kqx_not_found, and removing it succeeds. An application without a cluster gets
// kqx_cluster_no_cluster from the key operations.
TEST_F(ClusterStorageTest, MissingKeysAndAppsWithoutCluster) {
    const uint8_t app = Install("00000000-0000-4000-8000-00000000000a", "shared");
    const uint8_t lone = Install("00000000-0000-4000-8000-00000000000c", nullptr);
    char buffer[8];
    // Not zero at the start, so that the 0 checked below must have been written by the failing
    // Get.
    uint32_t size = 7;
    EXPECT_EQ(Qxsys_ClusterStorage_Get(app, "nothing", buffer, sizeof(buffer), &size), kqx_error);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Qxsys_ClusterStorage_GetKeySize(app, "nothing", &size), kqx_not_found);
    EXPECT_EQ(Qxsys_ClusterStorage_Remove(app, "nothing"), kqx_ok);
    EXPECT_EQ(Deliver(), 0u);  // nothing changed, nothing announced
    ASSERT_EQ(Qxsys_ClusterStorage_Put(app, "long", "0123456789", 10), kqx_ok);
    // Ten bytes do not fit in the buffer of 8, and Get reports that instead of returning a
    // shortened value.
    EXPECT_EQ(Qxsys_ClusterStorage_Get(app, "long", buffer, sizeof(buffer), &size), kqx_insufficient_space);

    EXPECT_EQ(Qxsys_ClusterStorage_Put(lone, "k", "v", 1), kqx_cluster_no_cluster);
    EXPECT_EQ(Qxsys_ClusterStorage_Get(lone, "k", buffer, sizeof(buffer), &size), kqx_cluster_no_cluster);
    EXPECT_EQ(Qxsys_ClusterStorage_Clear(lone), kqx_cluster_no_cluster);
    uint32_t count = 0;
    EXPECT_EQ(Qxsys_ClusterStorage_GetKeyCount(lone, &count), kqx_cluster_no_cluster);
    EXPECT_EQ(Qxsys_ClusterStorage_GetKeyCount(QXAPPID_SYSTEM, &count), kqx_cluster_no_cluster);
    tQxClusterMountInfo* info = nullptr;
    // Having no cluster is not an error here, unlike in the calls above: the status is kqx_ok and
    // the pointer stays null, so callers must test the pointer as well.
    EXPECT_EQ(Qxsys_ClusterStorage_GetMountInfo(lone, &info), kqx_ok);
    EXPECT_EQ(info, nullptr);
}

TEST_F(ClusterStorageTest, KeysAreCountedAndNamedInAlphabeticalOrder) {
    const uint8_t app = Install("00000000-0000-4000-8000-00000000000a", "shared");
    // Stored out of order on purpose, so the alphabetical result cannot come from the order of
    // insertion.
    for (const char* key : {"pear", "apple", "fig"}) {
        ASSERT_EQ(Qxsys_ClusterStorage_Put(app, key, "v", 1), kqx_ok);
    }
    uint32_t count = 0;
    ASSERT_EQ(Qxsys_ClusterStorage_Count(app, &count), kqx_ok);
    EXPECT_EQ(count, 3u);
    char name[64];
    const char* expected[] = {"apple", "fig", "pear"};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(Qxsys_ClusterStorage_GetKeyAt(app, i, name, sizeof(name)), kqx_ok);
        EXPECT_STREQ(name, expected[i]);
    }
    // Indices start at 0, so with three keys index 3 is the first one past the end.
    EXPECT_EQ(Qxsys_ClusterStorage_GetKeyName(app, 3, name, sizeof(name)), kqx_not_found);
    // A key name, unlike a value, is cut to fit and still reported as kqx_ok: three bytes hold two
    // letters of pear and the terminator.
    char small[3];
    ASSERT_EQ(Qxsys_ClusterStorage_GetKeyName(app, 2, small, sizeof(small)), kqx_ok);
    EXPECT_STREQ(small, "pe");

    ASSERT_EQ(Qxsys_ClusterStorage_Clear(app), kqx_ok);
    ASSERT_EQ(Qxsys_ClusterStorage_GetKeyCount(app, &count), kqx_ok);
    EXPECT_EQ(count, 0u);
}

// The storage holds at most five undelivered changes. The first half mixes deliveries with new
// changes to check the order, the second half fills the buffer to check what happens to the sixth.
TEST_F(ClusterStorageTest, ChangesArriveInOrderAndTheSixthIsDropped) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    const uint8_t b = Install("00000000-0000-4000-8000-00000000000b", "shared");
    tQxHandle hb = 0;
    const tQxVosMsgQueueHandle qb = Subscribe(b, &hb);

    // Entries freed by one delivery are reused by later changes: the order must
    // still be the order of the changes.
    ASSERT_EQ(PutAs(a, "first", "1"), kqx_ok);
    ASSERT_EQ(PutAs(a, "second", "2"), kqx_ok);
    // Takes a single notice by hand instead of calling Deliver, so that one entry is freed while
    // the change to second is still waiting. The Remove that follows can then reuse the freed
    // entry, and reading entries by position would deliver it too early.
    QxTestMsg m = QxTest_Receive(service_);
    ASSERT_EQ(m.status, kqx_ok);
    Qxsys_ClusterStorage_DispatchEvent();
    QxTest_RunAsProcess(a, [&] { ASSERT_EQ(Qxsys_ClusterStorage_Remove(a, "second"), kqx_ok); });
    // Two notices remain: the write of second, queued before the hand delivery, and its removal,
    // queued after.
    EXPECT_EQ(Deliver(), 2u);
    struct Expected {
        uint16_t subtype;
        const char* key;
    };
    // Subtype 0 arrives for the two writes and 1 for the removal. The key second appears twice, so
    // the subtype is what tells its two messages apart.
    for (const Expected& e : {Expected{0, "first"}, Expected{0, "second"}, Expected{1, "second"}}) {
        m = QxTest_Receive(qb);
        ASSERT_EQ(m.status, kqx_ok) << e.key;
        EXPECT_EQ(m.subtype, e.subtype) << e.key;
        EXPECT_EQ(Text(m), std::string(e.key) + '\0');
    }

    // The earlier changes have all been delivered, so the buffer is empty and these five fill it
    // exactly.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(PutAs(a, "k" + std::to_string(i), "v"), kqx_ok);
    }
    testing::internal::CaptureStdout();
    ASSERT_EQ(PutAs(a, "sixth", "v"), kqx_ok);  // stored, only its notice is lost
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Failed to queue event. Event Buffer is full!"), std::string::npos) << log;
    // Five notices for six successful writes: the dropped change does not reach the service queue,
    // and the empty queue checked below shows that the subscriber never learns of sixth.
    EXPECT_EQ(Deliver(), 5u);
    for (int i = 0; i < 5; ++i) {
        m = QxTest_Receive(qb);
        ASSERT_EQ(m.status, kqx_ok);
        EXPECT_EQ(Text(m), "k" + std::to_string(i) + '\0');
    }
    EXPECT_EQ(QxTest_Receive(qb).status, kqx_queue_empty);

    // A clear carries an empty key.
    ASSERT_EQ(Qxsys_ClusterStorage_Clear(a), kqx_ok);
    Deliver();
    m = QxTest_Receive(qb);
    EXPECT_EQ(m.subtype, kqx_cluster_change_clear);
    EXPECT_EQ(m.payload, std::vector<uint8_t>{0});
}

// A change made from a system process has no application to leave out, so a hears the write to its
// own cluster, as b does. The third application has the same developer but another cluster and
// must hear nothing.
TEST_F(ClusterStorageTest, SystemChangeReachesOnlyTheChangedCluster) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    const uint8_t b = Install("00000000-0000-4000-8000-00000000000b", "shared");
    const uint8_t other = Install("00000000-0000-4000-8000-00000000000c", "elsewhere");
    tQxHandle ha = 0;
    tQxHandle hb = 0;
    tQxHandle ho = 0;
    const tQxVosMsgQueueHandle qa = Subscribe(a, &ha);
    const tQxVosMsgQueueHandle qb = Subscribe(b, &hb);
    const tQxVosMsgQueueHandle qo = Subscribe(other, &ho);
    // The test thread is a system process, as the console is.
    ASSERT_EQ(Qxsys_ClusterStorage_Put(a, "k", "v", 1), kqx_ok);
    Deliver();
    EXPECT_EQ(QxTest_Receive(qa).status, kqx_ok);
    EXPECT_EQ(QxTest_Receive(qb).status, kqx_ok);
    EXPECT_EQ(QxTest_Receive(qo).status, kqx_queue_empty);
}

// Folders go when their last user does, one level at a time. Removing a changes nothing because b
// still uses shared; removing b deletes shared but not the developer's folder, which c still needs
// for second; removing c deletes that too, and the storage root stays.
TEST_F(ClusterStorageTest, LastAppLeavingRemovesTheFolders) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    const uint8_t b = Install("00000000-0000-4000-8000-00000000000b", "shared");
    const uint8_t c = Install("00000000-0000-4000-8000-00000000000c", "second");
    const std::string developer = std::string(kDeveloperFolder) + "_sideload";
    ASSERT_EQ(Qxsys_ClusterStorage_Put(a, "k", "v", 1), kqx_ok);

    QxTestQuietStdout quiet;
    ASSERT_EQ(Qxsys_Appmgr_RemoveApp(a), kqx_ok);
    EXPECT_TRUE(Qxutil_FileSystem_Exists((developer + "/shared/k").c_str()));
    ASSERT_EQ(Qxsys_Appmgr_RemoveApp(b), kqx_ok);
    EXPECT_FALSE(Qxutil_FileSystem_Exists((developer + "/shared").c_str()));
    EXPECT_TRUE(Qxutil_FileSystem_Exists((developer + "/second").c_str()));
    ASSERT_EQ(Qxsys_Appmgr_RemoveApp(c), kqx_ok);
    EXPECT_FALSE(Qxutil_FileSystem_Exists(developer.c_str()));
    EXPECT_TRUE(Qxutil_FileSystem_Exists("/system/clusterstorage"));
}

// An upgrade may name another cluster. The application is the only member of shared, so moving
// away removes that folder with its key, and the new cluster starts empty.
TEST_F(ClusterStorageTest, UpgradeToAnotherClusterLeavesTheOldOne) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    ASSERT_EQ(Qxsys_ClusterStorage_Put(a, "k", "v", 1), kqx_ok);
    // The property has to change before OnInstall is called, since that call works from the
    // cluster name stored there.
    ASSERT_EQ(Qxsys_Appmgr_SetAppClusters(a, "renamed"), kqx_ok);
    Qxsys_ClusterStorage_OnInstall(a, true);
    const std::string developer = std::string(kDeveloperFolder) + "_sideload";
    EXPECT_FALSE(Qxutil_FileSystem_Exists((developer + "/shared").c_str()));
    EXPECT_TRUE(Qxutil_FileSystem_DirExists((developer + "/renamed").c_str()));
    // Starts at 1 so that the 0 expected below has to come from the call.
    uint32_t count = 1;
    ASSERT_EQ(Qxsys_ClusterStorage_GetKeyCount(a, &count), kqx_ok);
    EXPECT_EQ(count, 0u);
}

// Joined to the developer's folder, this name would lead out to the storage root shared by all
// developers. The application still installs, which the ASSERT confirms, but it is left without a
// cluster.
TEST_F(ClusterStorageTest, ClusterNameThatLeavesItsFolderGivesNoCluster) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "..");
    ASSERT_TRUE(Qx_AppId_IsApp(a));
    EXPECT_EQ(Qxsys_ClusterStorage_Put(a, "k", "v", 1), kqx_cluster_no_cluster);
}

// There are 40 cluster records. An application that finds none free is logged and goes without a
// cluster, until another one frees its record and it asks again.
TEST_F(ClusterStorageTest, FortyFirstClusterLeavesTheAppWithout) {
    // The table's properties are written directly: the store takes fewer packages
    // than there are cluster records.
    Qxsys_ClusterStorage_Init();
    // No package holds these indices: their properties go with the test, or the
    // next test's application at one of them would find a cluster it never asked for.
    struct ForgetProperties {
        ~ForgetProperties() {
            for (uint32_t index = 1; index <= 41; ++index) Qxsys_Appmgr_DeleteAppProperties(index);
        }
    } forget;
    uint8_t developer[16];
    ASSERT_TRUE(Qx_Uuid_FromString(kDeveloper, developer));
    for (uint32_t index = 1; index <= 41; ++index) {
        ASSERT_EQ(Qxsys_Appmgr_SetDeveloperId(index, developer), kqx_ok);
        // Each index gets a cluster name of its own, c1 to c41. With the same developer, a
        // repeated name would join an existing record and the table would never fill.
        ASSERT_EQ(Qxsys_Appmgr_SetAppClusters(index, ("c" + std::to_string(index)).c_str()), kqx_ok);
        testing::internal::CaptureStdout();
        Qxsys_ClusterStorage_CreateForApp(index);
        const std::string log = testing::internal::GetCapturedStdout();
        if (index == 41) {
            EXPECT_NE(log.find("no free cluster for appID 41"), std::string::npos) << log;
        }
    }
    for (uint32_t index = 1; index <= 40; ++index) {
        EXPECT_EQ(Qxsys_ClusterStorage_Put(index, "k", "v", 1), kqx_ok) << index;
    }
    EXPECT_EQ(Qxsys_ClusterStorage_Put(41, "k", "v", 1), kqx_cluster_no_cluster);
    // A freed record is used by the next application that asks.
    Qxsys_ClusterStorage_OnUninstall(1);
    Qxsys_ClusterStorage_CreateForApp(41);
    EXPECT_EQ(Qxsys_ClusterStorage_Put(41, "k", "v", 1), kqx_ok);
}

// A write that fails on disk must not be charged to the quota or announced to anyone.
TEST_F(ClusterStorageTest, FailedWriteKeepsTheCountAndReportsAnError) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    // A folder where the key's file would go cannot be written over.
    ASSERT_EQ(Qxutil_FileSystem_EnsureDir((std::string(kDeveloperFolder) + "_sideload/shared/blocked").c_str()),
              kqx_ok);
    EXPECT_EQ(Qxsys_ClusterStorage_Put(a, "blocked", "v", 1), kqx_error);
    EXPECT_EQ(Qxsys_ClusterStorage_Remove(a, "blocked"), kqx_error);
    EXPECT_EQ(Deliver(), 0u);
    // The full 125 blocks are still available after the failed write. If it had been charged one
    // block, the last of these writes, k124, would be refused.
    for (int i = 0; i < 125; ++i) {
        ASSERT_EQ(Qxsys_ClusterStorage_Put(a, ("k" + std::to_string(i)).c_str(), "x", 1), kqx_ok) << i;
    }
}

// Checks the arguments of Subscribe, the limit on subscriptions and the reuse of a released one.
TEST_F(ClusterStorageTest, SubscriptionsAreLimitedAndCheckedByOwner) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    tQxHandle handle = 0;
    EXPECT_EQ(Qxsys_ClusterStorage_Subscribe(0, &handle), kqx_invalid_param);
    EXPECT_EQ(Qxsys_ClusterStorage_Subscribe(service_, nullptr), kqx_invalid_param);
    QxTest_RunAsProcess(a, [&] {
        const tQxVosMsgQueueHandle queue = Qx_Vos_MsgQueueCreate("subs", 4, 80);
        std::vector<tQxHandle> handles;
        for (uint32_t i = 0; i < QXSYS_CLUSTER_SUBSCRIPTIONS; ++i) {
            ASSERT_EQ(Qxsys_ClusterStorage_Subscribe(queue, &handle), kqx_ok);
            handles.push_back(handle);
        }
        EXPECT_EQ(Qxsys_ClusterStorage_Subscribe(queue, &handle), kqx_no_resources);
        // The handle still held the last valid value, so a zero here shows that a failed Subscribe
        // clears it.
        EXPECT_EQ(handle, 0);
        EXPECT_TRUE(Qxsys_ClusterStorage_IsSubscribed(handles[0], true));
        EXPECT_EQ(Qxsys_ClusterStorage_Unsubscribe(handles[0]), kqx_ok);
        EXPECT_FALSE(Qxsys_ClusterStorage_IsSubscribed(handles[0], false));
        // A handle is good for one Unsubscribe; the second call finds nothing under it.
        EXPECT_EQ(Qxsys_ClusterStorage_Unsubscribe(handles[0]), kqx_invalid_param);
        EXPECT_EQ(Qxsys_ClusterStorage_Subscribe(queue, &handle), kqx_ok);
        // The new handle takes the place of the released one, so the loop below releases each live
        // subscription exactly once.
        handles[0] = handle;
        for (tQxHandle h : handles) {
            EXPECT_EQ(Qxsys_ClusterStorage_Unsubscribe(h), kqx_ok);
        }
        Qx_Vos_MsgQueueDelete(queue);
    });
}

// The full folder is the root, a slash and the relative path, so the relative path has no leading
// slash. The structure is handed to the caller, who gives it back with FreeMountInfo.
TEST_F(ClusterStorageTest, MountInfoDescribesTheClusterFolder) {
    const uint8_t a = Install("00000000-0000-4000-8000-00000000000a", "shared");
    tQxClusterMountInfo* info = nullptr;
    ASSERT_EQ(Qxsys_ClusterStorage_GetMountInfo(a, &info), kqx_ok);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->folder, (std::string(kDeveloperFolder) + "_sideload/shared").c_str());
    EXPECT_STREQ(info->relative, "clusterstorage/0badc0de-1111-4222-8333-444455556666_sideload/shared");
    EXPECT_STREQ(info->name, "shared");
    EXPECT_STREQ(info->root, "/system");
    Qxsys_ClusterStorage_FreeMountInfo(info);
}

}  // namespace
