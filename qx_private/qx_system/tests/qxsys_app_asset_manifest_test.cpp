// The assets manifest file: its byte layout, digests overwritten in place,
// compaction of records whose files are gone, and refusal of damaged files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_app_asset_manifest.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr uint32_t kIndex = 9;
const std::string kPath = "/system/apps/9/assets.manifest";

std::string Host(const std::string& virtual_path) {
    char host[kQxVfsHostPathMax];
    eQxVfsAccess access = kqx_vfs_access_none;
    Qx_Vfs_ResolveHostPath(virtual_path.c_str(), host, &access);
    return host;
}

// Reads the file from the host's disk without going through the manifest code, so the layout is
// checked independently. A file that does not exist reads as empty.
std::string Bytes() {
    std::ifstream in(Host(kPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a record as the file stores it: the length of the path in two bytes, low byte first, the
// path without a terminator, then the digest, here one byte repeated. The record of "a.js" thus
// begins with the bytes 4 and 0.
std::string Record(const std::string& path, uint8_t fill) {
    std::string r;
    r += static_cast<char>(path.size() & 0xFF);
    r += static_cast<char>(path.size() >> 8);
    return r + path + std::string(QXSYS_ASSET_DIGEST_SIZE, static_cast<char>(fill));
}

// The length is given because the literal contains zero bytes; without it the string would end
// after the first byte.
const std::string kVersion("\x01\x00\x00\x00", 4);

class AssetManifestTest : public ::testing::Test {
protected:
    // Runs once for the suite, so asset files written by one test are still there for the next.
    static void SetUpTestSuite() {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Vfs_MkdirRecursive("/system/apps/9/assets", 0777);
    }
    // The result is ignored because deleting fails when there is no manifest, which is no problem
    // here.
    void SetUp() override { Qxsys_AppAssetManifest_Delete(kIndex); }

    eQxStatus Put(tQxAppAssetManifest* m, const std::string& path, uint8_t fill) {
        std::vector<uint8_t> digest(QXSYS_ASSET_DIGEST_SIZE, fill);
        return Qxsys_AppAssetManifest_Put(m, path.c_str(), digest.data());
    }
};

TEST_F(AssetManifestTest, RecordsAreLaidOutAndUpdatedInPlace) {
    tQxAppAssetManifest* m = nullptr;
    ASSERT_EQ(Qxsys_AppAssetManifest_OpenOrCreate(kIndex, &m), kqx_ok);
    EXPECT_EQ(m->created, 1);
    ASSERT_EQ(Put(m, "manifest.json", 1), kqx_ok);
    ASSERT_EQ(Put(m, "a.js", 2), kqx_ok);
    ASSERT_EQ(Qxsys_AppAssetManifest_Close(m), kqx_ok);
    EXPECT_EQ(Bytes(), kVersion + Record("manifest.json", 1) + Record("a.js", 2));

    // An existing manifest: same path overwritten, a longer look-alike appended.
    ASSERT_EQ(Qxsys_AppAssetManifest_OpenOrCreate(kIndex, &m), kqx_ok);
    EXPECT_EQ(m->created, 0);
    // The record is found by its path and only its digest changes from 2 to 7, so a.js stays in
    // second place.
    ASSERT_EQ(Put(m, "a.js", 7), kqx_ok);
    ASSERT_EQ(Put(m, "a.jsx", 8), kqx_ok);
    ASSERT_EQ(Qxsys_AppAssetManifest_Close(m), kqx_ok);
    EXPECT_EQ(Bytes(), kVersion + Record("manifest.json", 1) + Record("a.js", 7) + Record("a.jsx", 8));

    ASSERT_EQ(Qxsys_AppAssetManifest_Open(kIndex, &m), kqx_ok);
    char path[QXSYS_ASSET_MANIFEST_PATH_SIZE];
    uint8_t digest[QXSYS_ASSET_DIGEST_SIZE];
    std::vector<std::string> paths;
    eQxStatus status;
    // Next returns kqx_ok for each record and kqx_msg_handled after the last, which sets a normal
    // end apart from the kqx_error of a damaged record.
    while ((status = Qxsys_AppAssetManifest_Next(m, path, digest)) == kqx_ok) {
        paths.push_back(path);
    }
    EXPECT_EQ(status, kqx_msg_handled);
    EXPECT_EQ(paths, (std::vector<std::string>{"manifest.json", "a.js", "a.jsx"}));
    Qxsys_AppAssetManifest_Close(m);
}

TEST_F(AssetManifestTest, PathLongerThan126IsRefused) {
    tQxAppAssetManifest* m = nullptr;
    ASSERT_EQ(Qxsys_AppAssetManifest_OpenOrCreate(kIndex, &m), kqx_ok);
    EXPECT_EQ(Put(m, std::string(126, 'p'), 1), kqx_ok);
    // One byte over the limit. The comparison below shows that the refusal leaves no part of a
    // record behind.
    EXPECT_EQ(Put(m, std::string(127, 'p'), 1), kqx_error);
    Qxsys_AppAssetManifest_Close(m);
    EXPECT_EQ(Bytes(), kVersion + Record(std::string(126, 'p'), 1));
}

TEST_F(AssetManifestTest, CompactionDropsRecordsOfMissingFilesAndTruncates) {
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/apps/9/assets/keep1", "1"));
    ASSERT_TRUE(QxTestZip_WriteVirtual("/system/apps/9/assets/sub/keep2", "2"));
    // Record paths are relative to the assets directory. A missing file precedes each kept one, so
    // both kept records must move forward: keep1 from second place to first, sub/keep2 from fourth
    // to second. Without truncation the old tail would remain after them.
    ASSERT_TRUE(QxTestZip_WriteVirtual(
        kPath, kVersion + Record("gone", 1) + Record("keep1", 2) + Record("sub/gone", 3) + Record("sub/keep2", 4)));
    tQxAppAssetManifest* m = nullptr;
    ASSERT_EQ(Qxsys_AppAssetManifest_OpenOrCreate(kIndex, &m), kqx_ok);
    ASSERT_EQ(Qxsys_AppAssetManifest_Compact(m, &qxsys_pkg_mgr_app_steps), kqx_ok);
    // Compaction leaves the manifest open, so the caller still has to close it.
    ASSERT_NE(m->file, nullptr);
    Qxsys_AppAssetManifest_Close(m);
    EXPECT_EQ(Bytes(), kVersion + Record("keep1", 2) + Record("sub/keep2", 4));
}

TEST_F(AssetManifestTest, DamagedManifestsAreRefused) {
    // A bad header is noticed on opening, a bad record only when Next reaches it. The overlong
    // record has all of its 127 + 32 bytes, so it is refused for its length and not for missing
    // data. The one cut short keeps 20 bytes: 2 of length, 3 of path and 15 of the digest.
    const struct {
        const char* what;
        std::string bytes;
        eQxStatus open;  // of Qxsys_AppAssetManifest_Open
        eQxStatus next;  // of the first Next when it opens
    } cases[] = {
        {"another version", std::string("\x02\x00\x00\x00", 4), kqx_error, kqx_ok},
        {"too short", std::string("\x01\x00", 2), kqx_error, kqx_ok},
        {"record longer than 126", kVersion + std::string("\x7f\x00", 2) + std::string(127 + 32, 'x'), kqx_ok,
         kqx_error},
        {"record cut short", kVersion + Record("abc", 1).substr(0, 20), kqx_ok, kqx_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QxTestZip_WriteVirtual(kPath, c.bytes));
        tQxAppAssetManifest* m = nullptr;
        ASSERT_EQ(Qxsys_AppAssetManifest_Open(kIndex, &m), c.open);
        // When Open refuses, m stays null and there is nothing to read or close, so the next value
        // of those cases is not used.
        if (m != nullptr) {
            char path[QXSYS_ASSET_MANIFEST_PATH_SIZE];
            uint8_t digest[QXSYS_ASSET_DIGEST_SIZE];
            EXPECT_EQ(Qxsys_AppAssetManifest_Next(m, path, digest), c.next);
            Qxsys_AppAssetManifest_Close(m);
        }
    }
    ASSERT_EQ(Qxsys_AppAssetManifest_Delete(kIndex), kqx_ok);
    tQxAppAssetManifest* m = nullptr;
    // An absent manifest gives kqx_not_found and a damaged one kqx_error, so a caller can tell
    // them apart.
    EXPECT_EQ(Qxsys_AppAssetManifest_Open(kIndex, &m), kqx_not_found);
    EXPECT_EQ(Qxsys_AppAssetManifest_Delete(kIndex), kqx_error);
    // A damaged one is replaced by a fresh, empty manifest when an install opens it.
    ASSERT_TRUE(QxTestZip_WriteVirtual(kPath, std::string("\x02\x00\x00\x00", 4)));
    ASSERT_EQ(Qxsys_AppAssetManifest_OpenOrCreate(kIndex, &m), kqx_ok);
    // The flag is set for a replaced file too, not just when none existed.
    EXPECT_EQ(m->created, 1);
    Qxsys_AppAssetManifest_Close(m);
    EXPECT_EQ(Bytes(), kVersion);
}

}  // namespace
