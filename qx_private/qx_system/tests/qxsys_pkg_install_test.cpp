// Installing packages end to end: validation refusals, the files and the assets
// manifest, upgrades with their announcements, partial updates, removal, and
// what start-up makes of the table it finds.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <csignal>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "products/common/src/vimo_stubs/qx_crypto_sim.h"
#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_asset_manifest.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_app_mgr_install.h"
#include "qx_private/qx_system/qxsys_app_mgr_notify.h"
#include "qx_private/qx_system/qxsys_app_stage.h"
#include "qx_private/qx_system/qxsys_pkg_assets.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_appmgr_listener.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr char kUuid[] = "0123abcd-0000-4000-8000-00000000beef";
constexpr char kOtherUuid[] = "0123abcd-0000-4000-8000-00000000cafe";

struct PkgSpec {
    std::string uuid = kUuid;
    std::string build = "1";
    std::string type = "app";
    std::string name = "Weather";
    std::string extra;                   // more manifest members, each with a leading comma
    std::string main = "manifest.json";  // the script it starts from: a file every package holds
};

std::string Manifest(const PkgSpec& spec) {
    std::string text = "{\"uuid\": \"" + spec.uuid + "\", \"name\": \"" + spec.name + "\", \"buildId\": \"" +
                       spec.build + "\", \"main\": \"" + spec.main + "\", \"apiVersion\": \"1.2.3\"";
    if (!spec.type.empty()) {
        text += ", \"appType\": \"" + spec.type + "\"";
    }
    return text + spec.extra + "}";
}

std::vector<QxTestZipMember> Files(const PkgSpec& spec, std::vector<QxTestZipMember> files) {
    files.insert(files.begin(), QxTestZipMember{"manifest.json", Manifest(spec)});
    return files;
}

std::string HostPath(const std::string& virtual_path) {
    char host[kQxVfsHostPathMax];
    eQxVfsAccess access = kqx_vfs_access_none;
    Qx_Vfs_ResolveHostPath(virtual_path.c_str(), host, &access);
    return host;
}

bool Exists(const std::string& virtual_path) {
    struct stat st;
    return Qx_Vfs_Stat(virtual_path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& virtual_path) {
    std::ifstream in(HostPath(virtual_path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Assets(uint32_t index) { return "/system/apps/" + std::to_string(index) + "/assets/"; }

struct ManifestRecord {
    std::string path;
    std::string digest;
};

std::vector<ManifestRecord> ReadManifest(uint32_t index) {
    std::vector<ManifestRecord> records;
    tQxAppAssetManifest* manifest = nullptr;
    if (Qxsys_AppAssetManifest_Open(index, &manifest) != kqx_ok) {
        return records;
    }
    char path[QXSYS_ASSET_MANIFEST_PATH_SIZE];
    uint8_t digest[QXSYS_ASSET_DIGEST_SIZE];
    while (Qxsys_AppAssetManifest_Next(manifest, path, digest) == kqx_ok) {
        records.push_back({path, std::string(reinterpret_cast<char*>(digest), sizeof(digest))});
    }
    Qxsys_AppAssetManifest_Close(manifest);
    return records;
}

std::string Sha256(const std::string& data) {
    uint8_t out[QX_CRYPTO_SHA256_SIZE] = {};
    Qxpub_Crypto_Sha256(data.data(), data.size(), out);
    return std::string(reinterpret_cast<char*>(out), sizeof(out));
}

bool Listed(uint32_t index) {
    tQxBitset128 set;
    return Qxsys_Appmgr_GetInstalledSet(&set) == kqx_ok && Qxutil_Bitset128_Test(&set, index) != 0;
}

// Raw keys of an index in store 114, as a restart would find them.
uint32_t StoredKeys(uint32_t index) {
    uint32_t count = 0;
    for (uint32_t p = 0; p < QXSYS_APPMGR_KEYS_PER_INDEX; ++p) {
        uint8_t buffer[kQxKvMaxValue];
        uint16_t length = 0;
        if (Qx_Kv_Read(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(index, p), sizeof(buffer), &length,
                       buffer) == kqx_ok) {
            ++count;
        }
    }
    return count;
}

uint16_t AppCount() {
    tQxAppmanInfo info = {};
    Qxsys_Appmgr_ReadInfo(&info);
    return info.app_count;
}

// True when another thread can take the lock within a generous bound.
bool FreeFromAnotherThread(void (*take_and_release)()) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t([&] {
        take_and_release();
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    const bool ok = cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    lock.unlock();
    if (ok) {
        t.join();
    } else {
        t.detach();
    }
    return ok;
}

class PkgInstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }

    void SetUp() override { startup_output_ = QxTestPkgEnv_StartAppmgr(); }

    // Each test starts from a device that has never had an application installed.
    void TearDown() override { QxTestPkgEnv_StopAppmgrAndForget(); }

    // A process restart as far as the table is concerned.
    void Restart() {
        Qxsys_Appmgr_Deinit();
        startup_output_ = QxTestPkgEnv_StartAppmgr();
    }

    eQxStatus Install(const std::vector<QxTestZipMember>& members) {
        paths_.push_back("/system/cache/pkg" + std::to_string(paths_.size()) + ".zip");
        EXPECT_TRUE(QxTestZip_WriteVirtual(paths_.back(), QxTestZip_Build(members)));
        return QxTestPkgEnv_Install(paths_.back());
    }

    // The same through another step table.
    eQxStatus InstallWith(const std::vector<QxTestZipMember>& members, const tQxBundleInstallSteps* steps) {
        paths_.push_back("/system/cache/pkg" + std::to_string(paths_.size()) + ".zip");
        EXPECT_TRUE(QxTestZip_WriteVirtual(paths_.back(), QxTestZip_Build(members)));
        tQxAppBundle bundle;
        std::memset(&bundle, 0, sizeof(bundle));
        eQxStatus status = Qx_AppBundle_Open(paths_.back().c_str(), &bundle);
        if (status == kqx_ok) {
            Qxsys_PkgMgr_Lock();
            status = Qxsys_PkgMgr_InstallBundle(&bundle, steps, QXSYS_PKG_CLIENT_NONE);
            Qxsys_PkgMgr_Unlock();
            Qx_AppBundle_Close(&bundle);
        }
        return status;
    }

    std::string startup_output_;
    std::vector<std::string> paths_;
};

const std::vector<QxTestZipMember> kThreeFiles = {
    {"a.js", "console.log('hello');"},
    {"res/b.png", std::string(3000, '\x7f')},
};

TEST_F(PkgInstallTest, InstalledPackageIsListedWithFilesAndDigestsAndSurvivesRestart) {
    PkgSpec spec;
    spec.extra = ", \"iconFile\": \"res/b.png\"";
    const uint16_t count = AppCount();
    ASSERT_EQ(Install(Files(spec, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    ASSERT_TRUE(Qx_AppId_IsApp(index));

    char name[QXSYS_APPMGR_NAME_SIZE] = {};
    uint64_t build = 0;
    uint32_t type = 0;
    EXPECT_EQ(Qxsys_Appmgr_GetAppName(index, name), kqx_ok);
    EXPECT_STREQ(name, "Weather");
    EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 1u);
    EXPECT_EQ(Qxsys_Appmgr_GetAppType(index, &type), kqx_ok);
    EXPECT_EQ(type, kqx_app_type_app);
    EXPECT_EQ(AppCount(), count + 1);

    // Archive order, manifest.json included, digests of the contents.
    const std::vector<ManifestRecord> records = ReadManifest(index);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].path, "manifest.json");
    EXPECT_EQ(records[1].path, "a.js");
    EXPECT_EQ(records[2].path, "res/b.png");
    EXPECT_EQ(records[1].digest, Sha256("console.log('hello');"));
    EXPECT_EQ(ReadAll(Assets(index) + "res/b.png"), std::string(3000, '\x7f'));
    EXPECT_EQ(records[2].digest, Sha256(std::string(3000, '\x7f')));
    EXPECT_TRUE(Exists("/system/approot/" + std::to_string(index) + "/outgoing/pending"));

    Restart();
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), index);
    EXPECT_TRUE(Listed(index));
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "console.log('hello');");
    EXPECT_EQ(ReadManifest(index).size(), 3u);
    EXPECT_EQ(AppCount(), 2u);  // start-up counts the installed set: the built-in application and this one
}

// Every file comes out whole with its digest, in archive order, however it is
// written: a package of one file on the installing thread, others through the
// writer thread, with files larger than one piece, empty files and stored ones.
TEST_F(PkgInstallTest, FilesOfAnySizeAreInstalledWholeWithTheirDigests) {
    std::string big(200000, '\0');
    uint32_t x = 7;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    struct Case {
        const char* what;
        std::vector<QxTestZipMember> files;
    };
    const Case cases[] = {
        {"the manifest alone", {}},
        {"a file of several pieces among small ones",
         {{"a.js", "first"}, {"res/big.bin", big}, {"res/empty.txt", ""}, {"z.js", "last"}}},
        {"stored and deflated files", {{"s.bin", big, false}, {"d.bin", big}, {"t.txt", "tail", false}}},
        // Two and three pieces: a file's last piece lands where its first did
        // only for some lengths, and the writer must not take the name from it.
        {"files of every few pieces in a row",
         {{"p1.bin", big.substr(0, 60000)},
          {"p2.bin", big.substr(0, 100000)},
          {"p3.bin", big.substr(0, 150000), false},
          {"p4.bin", big},
          {"p1b.bin", big.substr(1, 1000)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QxTestZipMember> members = Files(PkgSpec{}, c.files);
        ASSERT_EQ(Install(members), kqx_ok);
        const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
        ASSERT_TRUE(Qx_AppId_IsApp(index));
        const std::vector<ManifestRecord> records = ReadManifest(index);
        ASSERT_EQ(records.size(), members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(records[i].path, members[i].name);
            // The digest of no bytes is the standard one; the helper refuses empty input.
            static const std::string kEmptyDigest =
                "\xe3\xb0\xc4\x42\x98\xfc\x1c\x14\x9a\xfb\xf4\xc8\x99\x6f\xb9\x24"
                "\x27\xae\x41\xe4\x64\x9b\x93\x4c\xa4\x95\x99\x1b\x78\x52\xb8\x55";
            const std::string want = members[i].data.empty() ? kEmptyDigest : Sha256(members[i].data);
            EXPECT_EQ(records[i].digest, want) << members[i].name;
            EXPECT_TRUE(ReadAll(Assets(index) + members[i].name) == members[i].data) << members[i].name;
        }
        QxTestPkgEnv_RemoveInstalled();
    }
}

TEST_F(PkgInstallTest, RemovalLeavesNothingForAnIndexUsedAgain) {
    PkgSpec spec;
    spec.extra =
        ", \"iconFile\": \"res/b.png\", \"wipeColor\": \"#ff8800\", \"developerProfileId\": "
        "\"fedcba98-7654-3210-0123-456789abcdef\", \"appClusters\": [\"c1\"], \"i18n\": {\"en\": {\"name\": \"W\"}}";
    ASSERT_EQ(Install(Files(spec, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    ASSERT_TRUE(Qx_AppId_IsApp(index));

    const uint16_t count = AppCount();
    FakeAppmgrListener listener;
    ASSERT_EQ(Qxsys_Appmgr_RemoveApp(index), kqx_ok);
    EXPECT_EQ(listener.codes_after(3), (std::vector<uint16_t>{3, 4, 5}));
    EXPECT_FALSE(Listed(index));
    EXPECT_FALSE(Exists("/system/apps/" + std::to_string(index)));
    EXPECT_FALSE(Exists("/system/approot/" + std::to_string(index)));
    EXPECT_EQ(StoredKeys(index), 0u);
    EXPECT_EQ(AppCount(), count - 1);
    uint8_t gone[QX_UUID_SIZE] = {};
    EXPECT_NE(Qxsys_Appmgr_GetAppUuidByIndex(index, gone), kqx_ok) << "the cache forgot the index too";

    PkgSpec other;
    other.uuid = kOtherUuid;
    other.name = "Plain";
    ASSERT_EQ(Install(Files(other, {{"x.js", "1"}})), kqx_ok);
    ASSERT_EQ(QxTestPkgEnv_IndexOf(kOtherUuid), index);  // the lowest free index again
    // Neither the store nor the table's cache may answer with the removed
    // application's values: checked before and after a restart.
    for (const char* when : {"before a restart", "after a restart"}) {
        SCOPED_TRACE(when);
        char icon[QXSYS_APPMGR_ICON_FILE_SIZE] = {};
        char wipe[QXSYS_APPMGR_WIPE_COLOR_SIZE] = {};
        char clusters[QXSYS_APPMGR_CLUSTERS_SIZE] = {};
        uint8_t developer[QX_UUID_SIZE] = {};
        EXPECT_EQ(Qxsys_Appmgr_GetIconFile(index, icon), kqx_kv_key_not_found);
        EXPECT_EQ(Qxsys_Appmgr_GetWipeColor(index, wipe), kqx_kv_key_not_found);
        EXPECT_EQ(Qxsys_Appmgr_GetAppClusters(index, clusters), kqx_kv_key_not_found);
        EXPECT_NE(Qxsys_Appmgr_GetDeveloperId(index, developer), kqx_ok);
        char display[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = {};
        EXPECT_NE(Qxsys_Appmgr_GetDisplayNameByLocale(index, 0x656e7573, display), kqx_ok);
        EXPECT_FALSE(Exists(Assets(index) + "a.js"));
        Restart();
    }
}

TEST_F(PkgInstallTest, SameBuildTwiceIsAlreadyInstalledAndTouchesNothing) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    // Left-over work that a clean would remove, so that a clean would show.
    const uint8_t left_over = 60;
    ASSERT_EQ(Qxsys_Appmgr_SetAppName(left_over, "Left"), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_MarkIncomplete(&left_over, 1), kqx_ok);
    FakeAppmgrListener listener;
    EXPECT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_msg_handled);
    // Code 9 waits for its answer, so every earlier announcement has been read
    // by then: no start (2), no on_error (8), no clean (3, 4).
    Qxsys_Appmgr_BroadcastAppsChanged();
    EXPECT_EQ(listener.codes(), (std::vector<uint16_t>{kqx_appmgr_event_apps_changed}));
    tQxBitset128 incomplete;
    ASSERT_EQ(Qxsys_Appmgr_GetIncompleteSet(&incomplete), kqx_ok);
    EXPECT_TRUE(Qxutil_Bitset128_Test(&incomplete, left_over)) << "clean did not run";
    EXPECT_TRUE(Listed(index));
    EXPECT_EQ(ReadManifest(index).size(), 3u);
}

TEST_F(PkgInstallTest, NewBuildUpgradesInPlaceWithItsAnnouncements) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const uint16_t count = AppCount();
    FakeAppmgrListener listener;
    PkgSpec v2;
    v2.build = "2";
    v2.name = "Weather Two";
    ASSERT_EQ(Install(Files(v2, {{"a.js", "v2"}})), kqx_ok);
    // Code 9 waits for its answer: nothing the install announced is still unread.
    Qxsys_Appmgr_BroadcastAppsChanged();
    EXPECT_EQ(listener.codes(), (std::vector<uint16_t>{2, 6, 7, kqx_appmgr_event_apps_changed}));
    for (const FakeAppmgrNotice& n : listener.notices()) {
        if (n.code != kqx_appmgr_event_apps_changed) {
            EXPECT_EQ(n.index, index);
        }
    }
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), index);
    EXPECT_EQ(AppCount(), count);
    uint64_t build = 0;
    Qxsys_Appmgr_GetBuildId(index, &build);
    EXPECT_EQ(build, 2u);
    // A full package replaces every file.
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "v2");
    EXPECT_FALSE(Exists(Assets(index) + "res/b.png"));
    EXPECT_EQ(ReadManifest(index).size(), 2u);
}

TEST_F(PkgInstallTest, NewBuildIsAnUpgradeWhateverTheStoredSideloadFlag) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    // Recorded as not sideloaded, unlike what this desktop reports for a bundle.
    ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(index, false), kqx_ok);
    EXPECT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_msg_handled) << "the same build";
    PkgSpec v2;
    v2.build = "2";
    EXPECT_EQ(Install(Files(v2, {{"a.js", "v2"}})), kqx_ok);
    uint64_t build = 0;
    EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 2u) << "a new build is installed, not answered as already there";
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "v2");
}

// A chain of folders under host_dir whose full path is longer than the host's
// path limit, with a file at its end: a recursive removal reaches it but cannot
// remove it by name.
const std::string kDeepName(200, 'd');
constexpr int kDeepLevels = 24;

void MakeTooDeep(const std::string& host_dir) {
    int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kDeepLevels; ++i) {
        ASSERT_EQ(mkdirat(fd, kDeepName.c_str(), 0777), 0);
        const int next = openat(fd, kDeepName.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = openat(fd, "old.js", O_CREAT | O_WRONLY, 0644);
    EXPECT_GE(file, 0);
    close(file);
    close(fd);
}

// Removes what is left of the chain, folder by folder relative to its parent.
void RemoveTooDeep(int dir_fd) {
    unlinkat(dir_fd, "old.js", 0);
    const int sub = openat(dir_fd, kDeepName.c_str(), O_RDONLY | O_DIRECTORY);
    if (sub >= 0) {
        RemoveTooDeep(sub);
        close(sub);
        unlinkat(dir_fd, kDeepName.c_str(), AT_REMOVEDIR);
    }
}

// The new version is written to a folder of its own, so an old file that
// cannot be deleted is never served as part of it.
TEST_F(PkgInstallTest, OldAssetsThatCannotBeDeletedStayOutOfTheNewVersion) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    MakeTooDeep(HostPath(Assets(index)));
    PkgSpec v2;
    v2.build = "2";
    EXPECT_EQ(Install(Files(v2, {{"a.js", "v2"}})), kqx_ok);
    EXPECT_TRUE(Listed(index));
    uint64_t build = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 2u);
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "v2");
    EXPECT_FALSE(Exists(Assets(index) + kDeepName));
    EXPECT_FALSE(Exists(Assets(index) + "res/b.png"));
    // What the removal of the old folder could not reach waits there; the
    // next start-up removes the rest.
    const std::string old_assets = HostPath("/system/apps/" + std::to_string(index) + ".old/assets");
    const int fd = open(old_assets.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        RemoveTooDeep(fd);
        close(fd);
    }
    Restart();
    EXPECT_FALSE(Exists("/system/apps/" + std::to_string(index) + ".old"));
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "v2");
}

TEST_F(PkgInstallTest, UpgradeRefusedAtStartKeepsTheOldVersionUntouched) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const std::string old_file = ReadAll(Assets(index) + "res/b.png");
    const std::string old_manifest = ReadAll("/system/apps/" + std::to_string(index) + "/assets.manifest");
    // Another install is left incomplete while this one waits for its answer.
    FakeAppmgrListener listener("FakeAppLsn", [](uint16_t code) {
        if (code == kqx_appmgr_event_install_pending) {
            const uint8_t other = 50;
            Qxsys_Appmgr_MarkIncomplete(&other, 1);
        }
    });
    PkgSpec v2;
    v2.build = "2";
    v2.name = "Broken";
    EXPECT_EQ(Install(Files(v2, {{"a.js", "v2"}})), kqx_appmgr_busy);

    EXPECT_TRUE(Listed(index));
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), index);
    uint64_t build = 0;
    Qxsys_Appmgr_GetBuildId(index, &build);
    EXPECT_EQ(build, 1u);
    char name[QXSYS_APPMGR_NAME_SIZE] = {};
    Qxsys_Appmgr_GetAppName(index, name);
    EXPECT_STREQ(name, "Weather");
    EXPECT_EQ(ReadAll(Assets(index) + "res/b.png"), old_file);
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "console.log('hello');");
    EXPECT_EQ(ReadAll("/system/apps/" + std::to_string(index) + "/assets.manifest"), old_manifest);
    EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
    EXPECT_TRUE(FreeFromAnotherThread([] {
        Qxsys_Appmgr_Lock();
        Qxsys_Appmgr_Unlock();
    }));
}

TEST_F(PkgInstallTest, UpgradeFailingInItsRegisterStepPutsTheOldPropertiesBack) {
    PkgSpec v1;
    v1.extra = ", \"iconFile\": \"res/b.png\"";
    ASSERT_EQ(Install(Files(v1, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    PkgSpec v2;
    v2.build = "2";
    v2.name = "Half Written";
    v2.type = "clockface";
    v2.extra = ", \"developerProfileId\": \"fedcba98-7654-3210-0123-456789abcdef\"";  // clusters missing
    EXPECT_EQ(Install(Files(v2, {{"a.js", "v2"}})), kqx_error);

    EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
    for (int pass = 0; pass < 2; ++pass) {  // as cached, then as stored
        SCOPED_TRACE(pass);
        char name[QXSYS_APPMGR_NAME_SIZE] = {};
        char icon[QXSYS_APPMGR_ICON_FILE_SIZE] = {};
        uint64_t build = 0;
        uint32_t type = 0;
        EXPECT_EQ(Qxsys_Appmgr_GetAppName(index, name), kqx_ok);
        EXPECT_STREQ(name, "Weather");
        EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
        EXPECT_EQ(build, 1u);
        EXPECT_EQ(Qxsys_Appmgr_GetAppType(index, &type), kqx_ok);
        EXPECT_EQ(type, kqx_app_type_app);
        EXPECT_EQ(Qxsys_Appmgr_GetIconFile(index, icon), kqx_ok);
        EXPECT_STREQ(icon, "res/b.png");
        EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "console.log('hello');");
        Restart();
    }
    // The old build is still the one installed, so the new one is an upgrade again.
    v2.extra.clear();
    EXPECT_EQ(Install(Files(v2, {{"a.js", "v2"}})), kqx_ok);
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "v2");
}

TEST_F(PkgInstallTest, ApplicationLimitRefusesNewInstallsButNotUpgrades) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    tQxAppmanInfo info = {};
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    info.app_count = QXSYS_APPMGR_APP_LIMIT;
    ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
    PkgSpec other;
    other.uuid = kOtherUuid;
    EXPECT_EQ(Install(Files(other, {})), kqx_appmgr_no_room);
    tQxAppmanInfo after = {};
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&after), kqx_ok);
    EXPECT_EQ(std::memcmp(&info, &after, sizeof(info)), 0);
    PkgSpec v2;
    v2.build = "2";
    EXPECT_EQ(Install(Files(v2, {})), kqx_ok);
    EXPECT_EQ(AppCount(), QXSYS_APPMGR_APP_LIMIT);
}

struct Refusal {
    const char* what;
    PkgSpec spec;
    uint32_t total_bytes;  // of the package's files, manifest included
    eQxStatus status;
};

TEST_F(PkgInstallTest, ValidationRefusalsLeaveNothingBehind) {
    auto spec = [](const char* uuid, const char* type) {
        PkgSpec s;
        s.uuid = uuid;
        s.type = type;
        return s;
    };
    const Refusal cases[] = {
        {"10 MiB exactly", spec(kUuid, "app"), 10485760, kqx_ok},
        {"one byte over 10 MiB", spec(kUuid, "app"), 10485761, kqx_insufficient_space},
        {"all-zero UUID", spec("00000000-0000-0000-0000-000000000000", "app"), 0, kqx_error},
        {"UUID of application 1", spec("00000001-0000-4000-8000-0000005c0a93", "app"), 0, kqx_object_unavailable},
        {"UUID of application 2", spec("00000002-0000-4000-8000-0000005c0a93", "app"), 0, kqx_object_unavailable},
        {"unknown type", spec(kUuid, "watchface"), 0, kqx_error},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QxTestZipMember> members = Files(c.spec, {});
        if (c.total_bytes != 0) {
            members.push_back({"big.bin", std::string(c.total_bytes - members[0].data.size(), 'z')});
        }
        EXPECT_EQ(Install(members), c.status);
        if (c.status == kqx_ok) {
            const uint8_t index = QxTestPkgEnv_IndexOf(c.spec.uuid.c_str());
            ASSERT_TRUE(Qx_AppId_IsApp(index));
            ASSERT_EQ(Qxsys_Appmgr_RemoveApp(index), kqx_ok);
            continue;
        }
        for (uint32_t index = 1; index < QXAPPID_LAST_APP; ++index) {
            EXPECT_FALSE(Exists("/system/apps/" + std::to_string(index))) << index;
            EXPECT_EQ(StoredKeys(index), 0u) << index;
        }
        EXPECT_TRUE(FreeFromAnotherThread([] {
            Qxsys_Appmgr_Lock();
            Qxsys_Appmgr_Unlock();
        }));
        EXPECT_TRUE(FreeFromAnotherThread([] {
            uint8_t uuid[QX_UUID_SIZE];
            Qxsys_Appmgr_GetAppUuidByIndex(5, uuid);  // takes "AppProp"
        }));
    }
}

TEST_F(PkgInstallTest, SideloadPolicyDecidesWhetherAServiceMayInstall) {
    PkgSpec service;
    service.type = "service";
    ASSERT_EQ(Qxsys_Appmgr_SetSideloadFlags(4), kqx_ok);
    EXPECT_EQ(Install(Files(service, {})), kqx_cluster_no_cluster);
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID);
    PkgSpec clock;
    clock.uuid = kOtherUuid;
    clock.type = "clockface";
    EXPECT_EQ(Install(Files(clock, {})), kqx_ok);  // the maker's own kinds are not limited
    ASSERT_EQ(Qxsys_Appmgr_SetSideloadFlags(6), kqx_ok);
    EXPECT_EQ(Install(Files(service, {})), kqx_ok);
    bool hidden = false;
    EXPECT_EQ(Qxsys_Appmgr_IsHidden(QxTestPkgEnv_IndexOf(kUuid), &hidden), kqx_ok);
    EXPECT_TRUE(hidden);  // services never show in the grid
}

TEST_F(PkgInstallTest, PartialUpdateReplacesItsMembersAndDeletesOnlyTheListedNames) {
    ASSERT_EQ(Install(Files(PkgSpec{}, {{"a.js", "old"}, {"res/b.png", "png"}, {"keep.txt", "kept"}})), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    PkgSpec v2;
    v2.build = "2";
    ASSERT_EQ(Install(Files(v2, {{"a.js", "new"}, {".partial.json", R"({"delete": ["res/b.png"]})"}})), kqx_ok);
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "new");
    EXPECT_EQ(ReadAll(Assets(index) + "keep.txt"), "kept");
    EXPECT_FALSE(Exists(Assets(index) + "res/b.png"));
    EXPECT_FALSE(Exists(Assets(index) + "res"));
    EXPECT_FALSE(Exists(Assets(index) + ".partial.json"));
    std::vector<std::string> paths;
    std::string a_digest;
    for (const ManifestRecord& r : ReadManifest(index)) {
        paths.push_back(r.path);
        if (r.path == "a.js") {
            a_digest = r.digest;
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"manifest.json", "a.js", "keep.txt"}));
    EXPECT_EQ(a_digest, Sha256("new"));
}

TEST_F(PkgInstallTest, PartialListLeavingTheAssetsIsRefusedAndDeletesNothing) {
    ASSERT_EQ(Install(Files(PkgSpec{}, {{"a.js", "old"}, {"keep.txt", "kept"}})), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/apps/x", "outside"));
    PkgSpec v2;
    v2.build = "2";
    for (const char* list : {R"({"delete": ["keep.txt", "../x"]})", R"({"delete": ["/system/apps/x"]})"}) {
        SCOPED_TRACE(list);
        EXPECT_EQ(Install(Files(v2, {{"a.js", "new"}, {".partial.json", list}})), kqx_bundle_malformed_value);
        EXPECT_TRUE(Exists("/system/apps/x"));
        EXPECT_EQ(ReadAll(Assets(index) + "keep.txt"), "kept");
        EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "old");
        EXPECT_TRUE(Listed(index));
    }
}

TEST_F(PkgInstallTest, PartialDeleteOfANameLeavingTheAssetsIsMalformed) {
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/apps/x", "outside"));
    ASSERT_TRUE(QxTestZip_WriteVirtual(Assets(5) + "x", "inside"));
    tQxPkgPartialDeleteCtx ctx = {nullptr, 5, &qxsys_pkg_mgr_app_steps};
    for (const char* name : {"../x", "../../x", "/system/apps/x", "a/../../x", "..\\x"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Qxsys_PkgMgr_DeletePartialAsset(name, &ctx), kqx_bundle_malformed_value);
    }
    EXPECT_TRUE(Exists("/system/apps/x"));
    EXPECT_EQ(Qxsys_PkgMgr_DeletePartialAsset("x", &ctx), kqx_ok);
    EXPECT_FALSE(Exists(Assets(5) + "x"));
}

TEST_F(PkgInstallTest, PartialListNamingAMissingFileFailsTheInstall) {
    ASSERT_EQ(Install(Files(PkgSpec{}, {{"a.js", "old"}})), kqx_ok);
    PkgSpec v2;
    v2.build = "2";
    EXPECT_EQ(Install(Files(v2, {{"a.js", "new"}, {".partial.json", R"({"delete": ["gone.txt"]})"}})),
              kqx_file_copy_destination_failed);
}

TEST_F(PkgInstallTest, FreshStartPrintsTheResetBannerAndRegistersTheBuiltinApplication) {
    std::string banner =
        "\nCongratulations!  Your Pomel has been selected to take part in an exciting\r\nnew opportunity called "
        "_Appmgr_RemoveAllApps().\r\n\nThis may take a few minutes.  Thank you for your patience.\r\n\n";
    for (int index = 1; index <= 111; ++index) {
        banner += "\rCompletion Percentage:  " + std::to_string(index) + "%";
        if (index > 100) {
            banner += " (Pomel always gives 111%)";
        }
    }
    banner += "\r" + std::string(59, ' ') + "\r_Appmgr_RemoveAllApps() is complete.\n";
    // Log lines interleave with the progress lines on the same output.
    static const std::regex log_line(R"(\[[A-Z]\]\[[^\]\n]*\]\[[^\]\n]*\][^\n]*\n)");
    const std::string printed = std::regex_replace(startup_output_, log_line, "");
    EXPECT_NE(printed.find(banner), std::string::npos) << printed;
    uint8_t uuid[QX_UUID_SIZE];
    char text[37];
    ASSERT_EQ(Qxsys_Appmgr_GetAppUuidByIndex(111, uuid), kqx_ok);
    Qx_Uuid_ToString(uuid, text);
    EXPECT_STREQ(text, "000013ff-0000-4000-8000-0000005c0a93");
    bool preinstalled = false;
    EXPECT_EQ(Qxsys_Appmgr_IsPreinstalled(111, &preinstalled), kqx_ok);
    EXPECT_TRUE(preinstalled);
    EXPECT_TRUE(Listed(111));

    Restart();
    EXPECT_EQ(startup_output_.find("Congratulations"), std::string::npos);
    EXPECT_TRUE(Listed(111));
    EXPECT_EQ(AppCount(), 1u);
}

TEST_F(PkgInstallTest, InterruptedInstallsAndRemovalsAreCleanedAtTheNextStart) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t removed = QxTestPkgEnv_IndexOf(kUuid);
    // An install that stopped after writing some of its files and properties.
    const uint8_t half = 60;
    ASSERT_TRUE(QxTestZip_WriteVirtual(Assets(half) + "a.js", "half"));
    ASSERT_EQ(Qxsys_Appmgr_SetAppName(half, "Half"), kqx_ok);
    const uint8_t both[] = {removed, half};
    ASSERT_EQ(Qxsys_Appmgr_MarkIncomplete(both, 2), kqx_ok);

    Restart();
    for (uint8_t index : both) {
        EXPECT_FALSE(Listed(index));
        EXPECT_FALSE(Exists("/system/apps/" + std::to_string(index)));
        EXPECT_EQ(StoredKeys(index), 0u);
    }
    tQxBitset128 incomplete;
    ASSERT_EQ(Qxsys_Appmgr_GetIncompleteSet(&incomplete), kqx_ok);
    EXPECT_EQ(Qxutil_Bitset128_Count(&incomplete), 0u);
    EXPECT_EQ(AppCount(), 1u);
}

TEST_F(PkgInstallTest, DirectoryDamagedAfterOpeningFailsTheInstallInsteadOfAPartialSuccess) {
    // Noise ahead of the directory, so that reading members moves the reader's
    // buffer away from it and the walk reads the damaged directory from disk.
    std::string noise(64 * 1024, '\0');
    uint32_t x = 1;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const std::string zip =
        QxTestZip_Build(Files(PkgSpec{}, {{"noise.bin", noise}, {"a.js", "1"}, {"b.js", "2"}, {"c.js", "3"}}));
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/cache/damaged.zip", zip));
    tQxAppBundle bundle;
    std::memset(&bundle, 0, sizeof(bundle));
    ASSERT_EQ(Qx_AppBundle_Open("/system/cache/damaged.zip", &bundle), kqx_ok);
    // The fourth central directory header loses its signature on disk.
    size_t header = zip.find("PK\x01\x02");
    for (int i = 0; i < 3; ++i) {
        header = zip.find("PK\x01\x02", header + 1);
    }
    ASSERT_NE(header, std::string::npos);
    {
        std::fstream file(HostPath("/system/cache/damaged.zip"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(header));
        file.write("XX", 2);
    }
    Qxsys_PkgMgr_Lock();
    EXPECT_NE(Qxsys_PkgMgr_InstallBundle(&bundle, &qxsys_pkg_mgr_app_steps, QXSYS_PKG_CLIENT_NONE), kqx_ok);
    Qxsys_PkgMgr_Unlock();
    Qx_AppBundle_Close(&bundle);
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID);
    EXPECT_FALSE(Exists("/system/apps/1"));
}

TEST_F(PkgInstallTest, FailedInstallIsUndoneAndItsLocksReleased) {
    // Developer id without clusters fails the register step.
    PkgSpec spec;
    spec.extra = ", \"developerProfileId\": \"fedcba98-7654-3210-0123-456789abcdef\"";
    FakeAppmgrListener listener;
    EXPECT_EQ(Install(Files(spec, kThreeFiles)), kqx_error);
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID);
    EXPECT_EQ(listener.codes_after(6), (std::vector<uint16_t>{2, 0, 8, 3, 4, 5}));
    EXPECT_EQ(StoredKeys(1), 0u);
    EXPECT_FALSE(Exists("/system/apps/1"));
    EXPECT_TRUE(FreeFromAnotherThread([] {
        Qxsys_Appmgr_Lock();
        Qxsys_Appmgr_Unlock();
    }));
}

// Every file of an installed application, by path below its folder, with its bytes.
std::map<std::string, std::string> AppFiles(uint32_t index) {
    std::map<std::string, std::string> files;
    const std::filesystem::path root = HostPath("/system/apps/" + std::to_string(index));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[std::filesystem::relative(entry.path(), root).string()] = bytes.str();
        }
    }
    return files;
}

// A name in the deletion list that is not there removes nothing, so the failed
// upgrade has touched none of the old version: it stays installed as it was.
TEST_F(PkgInstallTest, PartialListNamingAMissingFileKeepsTheOldVersion) {
    ASSERT_EQ(Install(Files(PkgSpec{}, {{"a.js", "old"}, {"keep.txt", "kept"}})), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const std::map<std::string, std::string> before = AppFiles(index);
    ASSERT_EQ(before.at("assets/a.js"), "old");
    PkgSpec v2;
    v2.build = "2";
    EXPECT_EQ(Install(Files(v2, {{"a.js", "new"}, {".partial.json", R"({"delete": ["gone.txt"]})"}})),
              kqx_file_copy_destination_failed);
    EXPECT_TRUE(Listed(index));
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), index);
    EXPECT_EQ(AppFiles(index), before);
    uint64_t build = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 1u);
}

// What an application keeps in its private data, which no install may touch.
std::string PrivateDataPath(uint32_t index) {
    return "/system/approot/" + std::to_string(index) + "/private/data/save.txt";
}

// The left-overs an upgrade may make beside the application's folder.
bool NothingStagedBeside(uint32_t index) {
    const std::string base = "/system/apps/" + std::to_string(index);
    return !Exists(base + ".stage") && !Exists(base + ".old") && !Exists(base + ".props") &&
           !Exists(base + ".props.tmp");
}

// Twenty files with the application's main script among them.
std::vector<QxTestZipMember> TwentyFiles(const std::string& tag) {
    std::vector<QxTestZipMember> files = {{"index.js", "main " + tag}};
    for (int i = 1; i < 20; ++i) {
        files.push_back({"res/f" + std::to_string(i) + ".txt", QxTestZip_Text(3000, i) + tag});
    }
    return files;
}

struct BrokenUpgrade {
    const char* what;
    std::vector<QxTestZipMember> members;  // the whole package, manifest included
    bool fill_disk;  // a file-size limit comes down as the member "big.bin" is about to be written
    eQxStatus status;
    const char* why;  // what the log says
};

rlimit g_file_size_limit;

// The disk fills up: the large member's writes fail, and so does the table's
// own record, which lies beyond the limit in its store.
eQxStatus FillDiskAtBigMember(char*, const char* path, uint32_t) {
    if (std::strstr(path, "big.bin") != nullptr) {
        const rlimit full = {1 << 20, g_file_size_limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
    }
    return kqx_ok;
}

// A package that fails while it is being installed over an earlier build
// leaves that build listed, launchable, byte for byte as it was, with its
// private data, and nothing staged after the next start; the next good
// upgrade still goes through.
TEST_F(PkgInstallTest, BrokenUpgradesKeepTheOldVersionItsFilesAndItsData) {
    PkgSpec v1;
    v1.build = "0x500";
    v1.main = "index.js";
    ASSERT_EQ(Install(Files(v1, TwentyFiles("v1"))), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    ASSERT_TRUE(QxTestZip_WriteVirtual(PrivateDataPath(index), "saved game"));
    const std::map<std::string, std::string> before = AppFiles(index);

    PkgSpec v2 = v1;
    v2.build = "0x501";
    std::vector<QxTestZipMember> bad_crc = Files(v2, TwentyFiles("v2"));
    bad_crc[10].crc_xor = 1;
    // A member inside a folder whose name another member already holds as a file.
    std::vector<QxTestZipMember> dot_member = Files(v2, TwentyFiles("v2"));
    dot_member.insert(dot_member.begin() + 10, QxTestZipMember{"index.js/x", "x"});
    std::vector<QxTestZipMember> no_main = Files(v2, TwentyFiles("v2"));
    no_main.erase(no_main.begin() + 1);
    PkgSpec v2_view = v2;
    v2_view.extra += ", \"svgMain\": \"resources/index.view\"";
    std::vector<QxTestZipMember> big = Files(v2, TwentyFiles("v2"));
    big.insert(big.begin() + 10, QxTestZipMember{"big.bin", std::string(3 << 20, 'z')});
    const BrokenUpgrade cases[] = {
        {"a member in the middle fails its CRC", bad_crc, false, kqx_error, "fails its CRC"},
        {"a member below a file cannot be created", dot_member, false, kqx_file_create_failed, "Installer error 2854"},
        {"main names a file the package lacks", no_main, false, kqx_bundle_malformed_value, "\"main\" names index.js"},
        {"the main view is not in the package", Files(v2_view, TwentyFiles("v2")), false, kqx_bundle_malformed_value,
         "\"svgMain\" names resources/index.view"},
        {"the disk fills up", big, true, kqx_file_write_incomplete, "Installer error 2851"},
    };
    tQxBundleInstallSteps filling = qxsys_pkg_mgr_app_steps;
    filling.asset_path_hook = FillDiskAtBigMember;
    for (const BrokenUpgrade& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &g_file_size_limit), 0);
        auto* previous = signal(SIGXFSZ, SIG_IGN);
        testing::internal::CaptureStdout();
        const eQxStatus status = InstallWith(c.members, c.fill_disk ? &filling : &qxsys_pkg_mgr_app_steps);
        const std::string printed = testing::internal::GetCapturedStdout();
        setrlimit(RLIMIT_FSIZE, &g_file_size_limit);
        signal(SIGXFSZ, previous);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(printed.find(c.why), std::string::npos) << printed;
        EXPECT_NE(printed.find("abandoned; the installed version stays"), std::string::npos) << printed;
        for (const char* when : {"at once", "after a restart"}) {
            SCOPED_TRACE(when);
            EXPECT_TRUE(Listed(index));
            uint64_t build = 0;
            ASSERT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
            EXPECT_EQ(build, 0x500u);
            EXPECT_EQ(AppFiles(index), before);
            EXPECT_EQ(ReadAll(PrivateDataPath(index)), "saved game");
            Restart();
        }
        EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
        EXPECT_TRUE(NothingStagedBeside(index));
    }
    ASSERT_EQ(Install(Files(v2, TwentyFiles("v2"))), kqx_ok);
    EXPECT_EQ(ReadAll(Assets(index) + "index.js"), "main v2");
    EXPECT_EQ(ReadAll(PrivateDataPath(index)), "saved game") << "an upgrade keeps the private data";
    EXPECT_EQ(Qxsys_AppAssetManifest_Verify(index, nullptr), kqx_ok);
    EXPECT_TRUE(NothingStagedBeside(index));
}

// A partial update is applied to a copy of what is installed: the installed
// version is untouched until the swap, and the swapped-in one holds the kept
// files, the new ones and a manifest that lists exactly them.
TEST_F(PkgInstallTest, PartialUpgradeIsStagedOnACopyAndSwappedInWhole) {
    ASSERT_EQ(Install(Files(PkgSpec{}, {{"a.js", "old"}, {"res/b.png", "png"}, {"keep.txt", "kept"}})), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const std::map<std::string, std::string> before = AppFiles(index);
    PkgSpec v2;
    v2.build = "2";
    v2.main = "gone.js";
    // Refused after staging: the main script is in neither the package nor what it keeps.
    EXPECT_EQ(Install(Files(v2, {{"a.js", "new"}, {".partial.json", R"({"delete": ["res/b.png"]})"}})),
              kqx_bundle_malformed_value);
    EXPECT_EQ(AppFiles(index), before);
    v2.main = "keep.txt";
    ASSERT_EQ(Install(Files(v2, {{"a.js", "new"}, {".partial.json", R"({"delete": ["res/b.png"]})"}})), kqx_ok);
    EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "new");
    EXPECT_EQ(ReadAll(Assets(index) + "keep.txt"), "kept");
    EXPECT_FALSE(Exists(Assets(index) + "res/b.png"));
    EXPECT_EQ(Qxsys_AppAssetManifest_Verify(index, nullptr), kqx_ok);
    EXPECT_EQ(ReadManifest(index).size(), 3u);
    EXPECT_TRUE(NothingStagedBeside(index));
}

// Where a crash may stop an upgrade, as the folders and the table are left.
enum class CrashPoint { kWritingFiles, kHalfSwapped, kSwappedNotRecorded, kRecordedNotCleaned };

struct Interrupted {
    const char* what;
    CrashPoint point;
    bool new_version;  // what the restart must find
};

// An upgrade cut short at each point of its way, then a restart: the table
// and the files are the old version whole or the new one whole, never a mix,
// with the private data kept and nothing staged left over.
TEST_F(PkgInstallTest, RestartAfterAnInterruptedUpgradeFindsOneVersionWhole) {
    const Interrupted cases[] = {
        {"while the new files are written", CrashPoint::kWritingFiles, false},
        {"in the middle of the swap", CrashPoint::kHalfSwapped, false},
        {"swapped, not yet recorded", CrashPoint::kSwappedNotRecorded, false},
        {"recorded, the old files not yet removed", CrashPoint::kRecordedNotCleaned, true},
    };
    for (const Interrupted& c : cases) {
        SCOPED_TRACE(c.what);
        PkgSpec v1;
        v1.main = "a.js";
        ASSERT_EQ(Install(Files(v1, {{"a.js", "v1"}, {"res/b.png", "png"}})), kqx_ok);
        const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
        ASSERT_TRUE(QxTestZip_WriteVirtual(PrivateDataPath(index), "saved game"));
        const std::map<std::string, std::string> before = AppFiles(index);

        // What the upgrade's steps have done by then: the old record kept, the
        // new one written, the upgrade open in the table, new files staged.
        std::vector<tQxAppStageKey> old_keys;
        for (uint32_t p = 0; p < QXSYS_APPMGR_KEYS_PER_INDEX; ++p) {
            tQxAppStageKey key{kqx_kv_key_app_property(index, p), std::vector<uint8_t>(kQxKvMaxValue)};
            uint16_t length = 0;
            if (Qx_Kv_Read(Qxsys_Appmgr_GetKvHandle(), key.key, kQxKvMaxValue, &length, key.value.data()) != kqx_ok) {
                length = 0;
            }
            key.value.resize(length);
            old_keys.push_back(key);
        }
        ASSERT_EQ(Qxsys_AppStage_Begin(index, old_keys), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetBuildId(index, 2), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetAppName(index, "Weather Two"), kqx_ok);
        tQxAppmanInfo info = {};
        ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
        Qxutil_Bitset128_Set(&info.upgrading, index);
        ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
        const std::string stage = "/system/apps/" + std::to_string(index) + ".stage/";
        ASSERT_TRUE(QxTestZip_WriteVirtual(stage + "assets/a.js", "v2"));
        tQxAppAssetManifest* manifest = nullptr;
        ASSERT_EQ(Qxsys_AppAssetManifest_OpenOrCreate(index, &manifest), kqx_ok);
        const std::string v2_digest = Sha256("v2");
        ASSERT_EQ(Qxsys_AppAssetManifest_Put(manifest, "a.js", reinterpret_cast<const uint8_t*>(v2_digest.data())),
                  kqx_ok);
        Qxsys_AppAssetManifest_Close(manifest);
        const std::string base = "/system/apps/" + std::to_string(index);
        switch (c.point) {
            case CrashPoint::kWritingFiles: break;
            case CrashPoint::kHalfSwapped:
                ASSERT_TRUE(QxTestZip_WriteVirtual(base + ".old/keep", ""));
                ASSERT_EQ(Qx_Vfs_Rename((base + "/assets.manifest").c_str(), (base + ".old/assets.manifest").c_str()),
                          0);
                ASSERT_EQ(Qx_Vfs_Rename((stage + "assets.manifest").c_str(), (base + "/assets.manifest").c_str()), 0);
                ASSERT_EQ(Qx_Vfs_Rename((base + "/assets").c_str(), (base + ".old/assets").c_str()), 0);
                break;
            case CrashPoint::kSwappedNotRecorded: ASSERT_EQ(Qxsys_AppStage_Swap(index), kqx_ok); break;
            case CrashPoint::kRecordedNotCleaned:
                ASSERT_EQ(Qxsys_AppStage_Swap(index), kqx_ok);
                Qxutil_Bitset128_Clear(&info.upgrading, index);
                ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
                break;
        }

        Restart();
        EXPECT_TRUE(Listed(index));
        EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
        uint64_t build = 0;
        char name[QXSYS_APPMGR_NAME_SIZE] = {};
        ASSERT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_GetAppName(index, name), kqx_ok);
        if (c.new_version) {
            EXPECT_EQ(build, 2u);
            EXPECT_STREQ(name, "Weather Two");
            EXPECT_EQ(ReadAll(Assets(index) + "a.js"), "v2");
            EXPECT_FALSE(Exists(Assets(index) + "res/b.png"));
        } else {
            EXPECT_EQ(build, 1u);
            EXPECT_STREQ(name, "Weather");
            EXPECT_EQ(AppFiles(index), before);
        }
        EXPECT_EQ(Qxsys_AppAssetManifest_Verify(index, nullptr), kqx_ok);
        EXPECT_EQ(ReadAll(PrivateDataPath(index)), "saved game");
        EXPECT_TRUE(NothingStagedBeside(index));
        ASSERT_EQ(Qxsys_Appmgr_RemoveApp(index), kqx_ok);
    }
}

// Start-up says why about what it finds wrong. An open upgrade whose old record
// is lost goes; an application whose files no longer match their manifest stays
// (its folder holds the user's data), marked with the file, until an install of
// the same build writes its files anew.
TEST_F(PkgInstallTest, StartupKeepsEditedAppsMarkedAndRemovesLostUpgrades) {
    PkgSpec damaged;
    damaged.main = "a.js";
    const std::vector<QxTestZipMember> package = Files(damaged, {{"a.js", "1"}, {"b.js", "2"}});
    ASSERT_EQ(Install(package), kqx_ok);
    const uint8_t first = QxTestPkgEnv_IndexOf(kUuid);
    PkgSpec lost;
    lost.uuid = kOtherUuid;
    ASSERT_EQ(Install(Files(lost, {{"a.js", "1"}})), kqx_ok);
    const uint8_t second = QxTestPkgEnv_IndexOf(kOtherUuid);
    ASSERT_TRUE(QxTestZip_WriteVirtual(Assets(first) + "b.js", "changed"));
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/approot/" + std::to_string(first) + "/private/data/keep", "mine"));
    tQxAppmanInfo info = {};
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    Qxutil_Bitset128_Set(&info.upgrading, second);
    ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);

    Restart();
    EXPECT_NE(startup_output_.find("App " + std::to_string(first) +
                                   " does not match its assets manifest (b.js); it will not start until it is "
                                   "installed again"),
              std::string::npos)
        << startup_output_;
    EXPECT_NE(startup_output_.find("Upgrade of app " + std::to_string(second) +
                                   " was interrupted and its old record is lost; removing it"),
              std::string::npos)
        << startup_output_;
    EXPECT_FALSE(Listed(second));
    EXPECT_FALSE(Exists("/system/apps/" + std::to_string(second)));
    EXPECT_TRUE(Listed(first));
    EXPECT_TRUE(Exists("/system/approot/" + std::to_string(first) + "/private/data/keep"));
    char file[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
    EXPECT_TRUE(Qxsys_Appmgr_GetDamagedFile(first, file, sizeof(file)));
    EXPECT_STREQ(file, "b.js");

    // The same build again is no "already installed": it repairs the files.
    ASSERT_EQ(Install(package), kqx_ok);
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), first);
    EXPECT_FALSE(Qxsys_Appmgr_GetDamagedFile(first, nullptr, 0));
    EXPECT_EQ(Qxsys_AppAssetManifest_Verify(first, nullptr), kqx_ok);
    EXPECT_TRUE(Exists("/system/approot/" + std::to_string(first) + "/private/data/keep"));
    Restart();
    EXPECT_EQ(startup_output_.find("does not match its assets manifest"), std::string::npos) << startup_output_;
}

// Files an installed application lost on the host, by hand or between runs,
// while the table still lists it.
struct LostFiles {
    const char* what;
    const char* removed;  // below /system/apps/<index>/, or the applications' folder itself when empty
    const char* build;    // of the install that follows: the same one or a new one
    bool data_kept;       // the application's data shares its folder
};

// An install over an application whose files are gone, partly or whole, is no
// "already installed": it writes them anew at the same index, as an upgrade
// (no change to the app count), keeping whatever data is left.
TEST_F(PkgInstallTest, InstallOverLostFilesWritesThemAnewAtTheSameIndex) {
    const LostFiles cases[] = {
        {"its folder", ".", "1", false},
        {"its folder, before a new build", ".", "2", false},
        {"the applications' folder", "", "1", false},
        {"its assets", "assets", "1", true},
        {"its assets manifest", "assets.manifest", "1", true},
        {"one of its files", "assets/res/b.png", "1", true},
    };
    for (const LostFiles& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
        const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
        const std::string folder = "/system/apps/" + std::to_string(index) + "/";
        const std::string data = "/system/approot/" + std::to_string(index) + "/private/data/keep";
        ASSERT_TRUE(QxTestZip_WriteVirtual(data, "mine"));
        const uint16_t count = AppCount();
        std::error_code ec;
        std::filesystem::remove_all(HostPath(c.removed[0] != '\0' ? folder + c.removed : "/system/apps/"), ec);
        ASSERT_FALSE(ec) << ec.message();

        PkgSpec spec;
        spec.build = c.build;
        ASSERT_EQ(Install(Files(spec, kThreeFiles)), kqx_ok);
        EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), index);
        EXPECT_TRUE(Listed(index));
        EXPECT_EQ(AppCount(), count);
        uint64_t build = 0;
        EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
        EXPECT_EQ(build, std::stoull(c.build));
        EXPECT_EQ(ReadAll(Assets(index) + "res/b.png"), std::string(3000, '\x7f'));
        EXPECT_EQ(Qxsys_AppAssetManifest_Verify(index, nullptr), kqx_ok);
        EXPECT_EQ(ReadManifest(index).size(), 3u);
        EXPECT_FALSE(Qxsys_Appmgr_GetDamagedFile(index, nullptr, 0));
        EXPECT_EQ(Exists(data), c.data_kept);
        EXPECT_TRUE(Exists("/system/approot/" + std::to_string(index) + "/outgoing/pending"));
        EXPECT_TRUE(NothingStagedBeside(index));
        // Whole again, the same build is already installed once more.
        EXPECT_EQ(Install(Files(spec, kThreeFiles)), kqx_pkg_already_installed);
        ASSERT_EQ(Qxsys_Appmgr_RemoveApp(index), kqx_ok);
    }
}

// A partial update changes what is installed, so installed files that are
// gone make it fail with its own status; the table keeps the installed build,
// marked as refused at launch, until a whole package installs it again.
TEST_F(PkgInstallTest, PartialUpdateOverLostFilesFailsAndKeepsTheInstalledBuild) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    std::error_code ec;
    std::filesystem::remove(HostPath(Assets(index) + "a.js"), ec);
    PkgSpec v2;
    v2.build = "2";
    const std::vector<QxTestZipMember> partial =
        Files(v2, {{"c.js", "new"}, {".partial.json", R"({"delete": ["res/b.png"]})"}});
    EXPECT_EQ(Install(partial), kqx_file_copy_source_failed);
    uint64_t build = 0;
    EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 1u);
    EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
    char file[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
    EXPECT_TRUE(Qxsys_Appmgr_GetDamagedFile(index, file, sizeof(file)));
    EXPECT_STREQ(file, "a.js");
    EXPECT_TRUE(NothingStagedBeside(index));

    ASSERT_EQ(Install(Files(v2, kThreeFiles)), kqx_ok);
    EXPECT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 2u);
    EXPECT_FALSE(Qxsys_Appmgr_GetDamagedFile(index, nullptr, 0));
    EXPECT_EQ(Qxsys_AppAssetManifest_Verify(index, nullptr), kqx_ok);
}

// Start-up keeps an application whose folder is gone (its key-value store
// lives elsewhere), says so and marks it, and an install of the same build
// brings it back.
TEST_F(PkgInstallTest, StartupMarksAnAppWhoseFolderIsGone) {
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const std::string folder = "/system/apps/" + std::to_string(index) + "/";
    std::error_code ec;
    std::filesystem::remove_all(HostPath(folder), ec);

    Restart();
    EXPECT_NE(startup_output_.find("App " + std::to_string(index) + " has lost " + folder +
                                   "; it will not start until it is installed again"),
              std::string::npos)
        << startup_output_;
    EXPECT_TRUE(Listed(index));
    char file[QXSYS_ASSET_MANIFEST_PATH_SIZE] = {};
    EXPECT_TRUE(Qxsys_Appmgr_GetDamagedFile(index, file, sizeof(file)));
    EXPECT_EQ(std::string(file), folder);
    ASSERT_EQ(Install(Files(PkgSpec{}, kThreeFiles)), kqx_ok);
    EXPECT_FALSE(Qxsys_Appmgr_GetDamagedFile(index, nullptr, 0));
    EXPECT_EQ(Qxsys_AppAssetManifest_Verify(index, nullptr), kqx_ok);
    Restart();
    EXPECT_EQ(startup_output_.find("has lost"), std::string::npos) << startup_output_;
}

struct WrongType {
    const char* what;
    std::string member;  // replaces or joins the manifest's members
    eQxStatus status;
};

// Every member the system reads must have its type: a list where a number is
// wanted, an object where a text is, a permission list that names nothing are
// refused before anything is written, and the installed build stays.
TEST_F(PkgInstallTest, ManifestMembersOfTheWrongTypeAreRefused) {
    PkgSpec v1;
    v1.build = "0x500";
    ASSERT_EQ(Install(Files(v1, {{"index.js", "1"}})), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    const std::map<std::string, std::string> before = AppFiles(index);
    const WrongType cases[] = {
        {"buildId as a list", R"("buildId": [1, 2])", kqx_bundle_malformed_value},
        {"buildId with trailing text", R"("buildId": "12abc")", kqx_bundle_malformed_value},
        {"name as an object", R"("name": {"a": 1})", kqx_bundle_malformed_value},
        {"apiVersion as a number", R"("apiVersion": 7)", kqx_bundle_malformed_value},
        {"apiVersion past 16 bits", R"("apiVersion": "70000.1.1")", kqx_error},
        {"apiVersion with a negative part", R"("apiVersion": "1.-1.0")", kqx_error},
        {"main as a list", R"("main": ["a"])", kqx_bundle_malformed_value},
        {"main leaving the package", R"("main": "../x.js")", kqx_bundle_malformed_value},
        {"main naming a file not in the package", R"("main": "app.js")", kqx_bundle_malformed_value},
        {"svgWidgets as a number", R"("svgWidgets": 3)", kqx_bundle_malformed_value},
        {"requestedPermissions naming nothing", R"("requestedPermissions": "all")", kqx_bundle_malformed_value},
        {"requestedPermissions with a number", R"("requestedPermissions": ["access_location", 4])",
         kqx_bundle_malformed_value},
        {"supports as a list", R"("supports": [1])", kqx_bundle_malformed_value},
        {"screenSize of width 0", R"("supports": {"screenSize": {"w": 0, "h": 336}})", kqx_bundle_malformed_value},
        {"i18n as a text", R"("i18n": "en")", kqx_bundle_malformed_value},
        {"appClusters with an object", R"("appClusters": [{"c": 1}])", kqx_bundle_malformed_value},
        {"iconFile as a literal", R"("iconFile": true)", kqx_bundle_malformed_value},
        // The icon is read from the installed package: a path that leaves it is refused.
        {"iconFile in a parent folder", R"("iconFile": "../icon.png")", kqx_bundle_malformed_value},
        {"iconFile leaving through a folder", R"("iconFile": "images/../../icon.png")", kqx_bundle_malformed_value},
        {"iconFile as an absolute path", R"("iconFile": "/system/icon.png")", kqx_bundle_malformed_value},
        {"appType as a list", R"("appType": ["app"])", kqx_bundle_malformed_value},
    };
    const std::string uuid = std::string("\"uuid\": \"") + kUuid + "\"";
    for (const WrongType& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> members = {{"\"uuid\"", uuid},
                                                      {"\"name\"", R"("name": "Weather")"},
                                                      {"\"buildId\"", R"("buildId": "0x501")"},
                                                      {"\"apiVersion\"", R"("apiVersion": "1.2.3")"},
                                                      {"\"appType\"", R"("appType": "app")"},
                                                      {"\"main\"", R"("main": "index.js")"}};
        members[c.member.substr(0, c.member.find(':'))] = c.member;
        std::string manifest = "{";
        for (const auto& m : members) {
            manifest += (manifest.size() > 1 ? ", " : "") + m.second;
        }
        manifest += "}";
        EXPECT_EQ(Install({{"manifest.json", manifest}, {"index.js", "2"}}), c.status) << manifest;
        uint64_t build = 0;
        ASSERT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
        EXPECT_EQ(build, 0x500u);
        EXPECT_EQ(AppFiles(index), before);
        EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(index));
    }
    // The forms the system reads do install: a lone known permission, a build
    // id as a JSON number, the runtime's own members naming installed files.
    const std::string good = "{" + uuid +
                             R"(, "name": "Weather", "buildId": 1282, "apiVersion": "1.2.3", "appType": "app",)"
                             R"( "requestedPermissions": "access_location", "main": "index.js",)"
                             R"( "svgMain": "res/index.view", "iconFile": "res/icon.png",)"
                             R"( "supports": {"screenSize": {"w": 336, "h": 336}}})";
    EXPECT_EQ(Install({{"manifest.json", good}, {"index.js", "2"}, {"res/index.view", "<svg/>"}}), kqx_ok);
    uint64_t build = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetBuildId(index, &build), kqx_ok);
    EXPECT_EQ(build, 1282u);
}

// Two files whose names agree in the 63 bytes a member record keeps would be
// installed to one path: the package is invalid and nothing is installed.
TEST_F(PkgInstallTest, NamesAlikeInTheirKeptBytesMakeThePackageInvalid) {
    const std::string stem(63, 'a');
    EXPECT_EQ(Install(Files(PkgSpec{}, {{stem + "1", "one"}, {stem + "2", "two"}})), kqx_error);
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID);
}

// Runs body with standard error on a pseudo-terminal, where the log sink writes
// its assertion records, and returns what reached the terminal.
std::string StderrOnTerminal(const std::function<void()>& body) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    static const std::string kEnd = "--end of body--";
    std::string text;
    std::thread reader([&] {
        char piece[512];
        while (text.find(kEnd) == std::string::npos) {
            const ssize_t n = read(master, piece, sizeof(piece));
            if (n <= 0) {
                break;
            }
            text.append(piece, static_cast<size_t>(n));
        }
    });
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(terminal, STDERR_FILENO);
    body();
    fprintf(stderr, "%s\n", kEnd.c_str());
    fflush(stderr);
    reader.join();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(terminal);
    close(master);
    return text.substr(0, text.find(kEnd));
}

// A manifest refused at registration: the undo removes only what this install
// made, and asserts nothing about the identity of an index never registered.
TEST_F(PkgInstallTest, RegistrationRefusalIsUndoneWithoutAssertions) {
    const std::string manifest =
        std::string("{\"uuid\": \"") + kUuid +
        "\", \"name\": \"Weather\", \"buildId\": \"1\", \"main\": \"a.js\", \"apiVersion\": \"1.0\", "
        "\"appType\": \"app\"}";
    const uint16_t count = AppCount();
    eQxStatus status = kqx_ok;
    testing::internal::CaptureStdout();
    const std::string records = StderrOnTerminal([&] {
        status = Install({{"manifest.json", manifest}, {"a.js", "x"}});
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, kqx_error);
    EXPECT_EQ(records.find("ASSERT_Log"), std::string::npos) << records;
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID);
    EXPECT_EQ(AppCount(), count);
    // Nothing of the refused install is left in the way of a good one.
    EXPECT_EQ(Install(Files(PkgSpec{}, {{"a.js", "x"}})), kqx_ok);
}

// The first start of a device wipes every index, used or not: a free index has
// no identity to read, and its removal asserts nothing. Removing an installed
// application that lost its identity still does.
TEST_F(PkgInstallTest, WipingFreeIndicesAssertsNothingButALostIdentityDoes) {
    QxTestPkgEnv_StopAppmgrAndForget();
    std::string printed;
    std::string records = StderrOnTerminal([&] { printed = QxTestPkgEnv_StartAppmgr(); });
    EXPECT_NE(printed.find("_Appmgr_RemoveAllApps() is complete."), std::string::npos) << printed;
    EXPECT_EQ(records.find("ASSERT_Log"), std::string::npos) << records;

    ASSERT_EQ(Install(Files(PkgSpec{}, {{"a.js", "x"}})), kqx_ok);
    const uint8_t index = QxTestPkgEnv_IndexOf(kUuid);
    ASSERT_NE(index, QXAPPID_INVALID);
    records = StderrOnTerminal([&] {
        testing::internal::CaptureStdout();
        Qxsys_Appmgr_DeleteAppProperties(index);
        Qxsys_Appmgr_RemoveApp(index);
        testing::internal::GetCapturedStdout();
    });
    EXPECT_NE(records.find("Qxsys_Appmgr_GetAppUuidByIndex(index, uuid) == kqx_ok"), std::string::npos) << records;
    EXPECT_EQ(QxTestPkgEnv_IndexOf(kUuid), QXAPPID_INVALID);
}

}  // namespace
