// The installed-application table over a real store 114: index rules, the
// built-in identity of the system range, string limits, allocation, the cache
// against the store, display names and locales, listing and permission queries.
#include "qx_private/qx_system/qxsys_app_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// Same packing as the stored locale codes, first character in the top byte. A language-only code
// needs explicit zeros: "en\0\0" gives 0x656E0000.
constexpr uint32_t Loc(const char* s) {
    return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
           (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

// Gives 16 consecutive byte values starting at seed * 31 + 1, modulo 256; seed 6 starts at 187.
// Since 31 is odd, seeds below 256 differ in their first byte, and the result cannot be all zero,
// which the manager refuses.
void MakeUuid(uint32_t seed, uint8_t* uuid) {
    for (int i = 0; i < 16; ++i) {
        uuid[i] = static_cast<uint8_t>(seed * 31 + i + 1);
    }
}

// Runs the manager over a real store file. Install and Uninstall build table states through the
// manager's own setters, while direct store calls plant or inspect bytes behind its back.
class AppMgrTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // 112 is the first index of the system range, which is why the permission check on the
        // caller succeeds later on.
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
    }

    // Every test starts from an empty table in a fresh store file.
    void SetUp() override {
        // The manager must let go of the store before its file is removed. On the first test
        // nothing has been started yet, so the status is not checked.
        Qxsys_Appmgr_Deinit();
        char host[kQxVfsHostPathMax];
        // The file is named by its path inside the simulated file system and has to be turned into
        // a host path before the standard library can delete it.
        Qx_Vfs_ResolveHostPath("/mnt/sysassets/vimo_em_kv_114.bin", host, nullptr);
        // A file that does not exist is no error for this call, which covers the first run.
        std::filesystem::remove(host);
        ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
    }

    void TearDown() override { Qxsys_Appmgr_Deinit(); }

    // Registers an installed application the way the install steps leave it.
    void Install(uint32_t index, bool preinstalled = false, const char* name = "App") {
        uint8_t uuid[16];
        MakeUuid(index, uuid);
        ASSERT_EQ(Qxsys_Appmgr_SetUuid(index, uuid), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetPreinstalled(index, preinstalled), kqx_ok);
        ASSERT_EQ(Qxsys_Appmgr_SetAppName(index, name), kqx_ok);
        // An initialised set is stored even though the tests grant nothing, because a missing one
        // is a different case that makes some listings fail.
        tQxPermissionSet granted;
        Qxsys_Permissions_Init(&granted);
        ASSERT_EQ(Qxsys_Appmgr_SetGrantedPermissions(index, &granted), kqx_ok);
        // Read, change and write back, so the bits of applications installed earlier are kept.
        tQxAppmanInfo info;
        ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
        // The installed bit comes after the properties, so the index does not count as installed
        // before its UUID and name exist. The application count in the same record is not touched
        // here.
        Qxutil_Bitset128_Set(&info.installed, index);
        ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
    }

    void Uninstall(uint32_t index) {
        tQxAppmanInfo info;
        ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
        Qxutil_Bitset128_Clear(&info.installed, index);
        ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
        // Just the UUID key is deleted, and directly in the store, so the name and the flags of
        // the index stay behind.
        Qx_Kv_Delete(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(index, kqx_app_prop_uuid));
        // The deletion above bypassed the manager, so without this call a cached UUID could still
        // be returned for the index.
        ASSERT_EQ(Qxsys_Appmgr_ClearCacheEntry(index), kqx_ok);
        uint8_t uuid[16];
        EXPECT_EQ(Qxsys_Appmgr_GetAppUuidByIndex(index, uuid), kqx_kv_key_not_found) << "no stale cached UUID";
    }

    // The stored length of a property, read past the table.
    uint16_t StoredLength(uint32_t index, uint16_t property) {
        uint8_t buffer[256];
        uint16_t length = 0;
        // 256 bytes exceed every string length the tests store, so the whole value fits and the
        // length is the stored one.
        Qx_Kv_Read(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(index, property), sizeof(buffer), &length,
                   buffer);
        return length;
    }
};

}  // namespace

TEST_F(AppMgrTest, IndicesOutsideTheTable) {
    // Values in the key blocks that 0, 127 and 128 (which wraps to 0) would
    // reach: a getter that skipped the index check would answer with them.
    for (uint32_t block : {0u, 127u}) {
        // Properties 1 to 35 are the ones the manager owns, so every getter would find something
        // in these blocks.
        for (uint16_t p = 1; p <= 35; ++p) {
            // The component table gets its full 164 bytes and the rest 40, so a getter that went
            // on to read would not fail merely because of a short value.
            std::vector<uint8_t> bytes(p == kqx_app_prop_components ? 164 : 40, 1);
            // Six bytes include the terminator, which makes each planted value readable as the
            // string "Stale" too.
            std::memcpy(bytes.data(), "Stale", 6);
            Qx_Kv_Write(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(block, p),
                        static_cast<uint16_t>(bytes.size()), bytes.data());
        }
    }
    for (uint32_t index : {0u, 127u, 128u}) {
        SCOPED_TRACE(index);
        char text[256];
        uint8_t uuid[16];
        uint32_t type = 0;
        uint64_t build_id = 0;
        bool flag = true;
        tQxAppVersion version;
        tQxAppComponent component;
        tQxAppVfsOverrides overrides;
        tQxPermissionSet granted;
        tQxPermissionRequest requested;
        // The calls run in order while the list is built and share their output variables, so only
        // the statuses mean anything here.
        const std::vector<std::pair<const char*, eQxStatus>> refused = {
            {"name", Qxsys_Appmgr_GetAppName(index, text)},
            {"uuid", Qxsys_Appmgr_GetAppUuidByIndex(index, uuid)},
            {"api version", Qxsys_Appmgr_GetApiVersion(index, &version)},
            {"build id", Qxsys_Appmgr_GetBuildId(index, &build_id)},
            {"type", Qxsys_Appmgr_GetAppType(index, &type)},
            {"preinstalled", Qxsys_Appmgr_IsPreinstalled(index, &flag)},
            {"all locales", Qxsys_Appmgr_GetAllLocalesFlag(index, &flag)},
            {"component", Qxsys_Appmgr_GetComponent(index, 0, &component)},
            {"icon", Qxsys_Appmgr_GetIconFile(index, text)},
            {"wipe colour", Qxsys_Appmgr_GetWipeColor(index, text)},
            {"hidden", Qxsys_Appmgr_IsHidden(index, &flag)},
            {"vfs overrides", Qxsys_Appmgr_GetVfsOverrides(index, &overrides)},
            {"developer id", Qxsys_Appmgr_GetDeveloperId(index, uuid)},
            {"clusters", Qxsys_Appmgr_GetAppClusters(index, text)},
            {"granted", Qxsys_Appmgr_GetGrantedPermissions(index, &granted)},
            {"display name", Qxsys_Appmgr_GetDisplayNameByLocale(index, Loc("enus"), text)},
            {"set name", Qxsys_Appmgr_SetAppName(index, "x")},
        };
        for (const auto& [what, status] : refused) {
            EXPECT_EQ(status, kqx_invalid_param) << what;
        }
        // Preset to true so that the false checked below has to come from the call.
        flag = true;
        // These two queries do not refuse a bad index; they succeed and answer false, so a caller
        // cannot use their status to validate an index.
        EXPECT_EQ(Qxsys_Appmgr_IsJsApp(index, &flag), kqx_ok);
        EXPECT_FALSE(flag);
        flag = true;
        EXPECT_EQ(Qxsys_Appmgr_IsSideloaded(index, &flag), kqx_ok);
        EXPECT_FALSE(flag);
        // The third way of answering: a bad index looks like a missing property, although bytes
        // were planted in its block.
        EXPECT_EQ(Qxsys_Appmgr_GetRequestedPermissions(index, &requested), kqx_kv_key_not_found);
    }
}

TEST_F(AppMgrTest, SystemRangeHasTheBuiltinUuid) {
    uint8_t builtin[16];
    ASSERT_TRUE(Qx_Uuid_FromString("00000001-0000-4000-8000-0000005c0a93", builtin));
    // Whatever the store holds under those indices.
    uint8_t other[16];
    MakeUuid(9, other);
    // Plants a foreign UUID under one system index; the loop below shows that it is ignored.
    Qx_Kv_Write(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(116, kqx_app_prop_uuid), 16, other);
    for (uint32_t index = 112; index <= 126; ++index) {
        uint8_t uuid[16] = {};
        ASSERT_EQ(Qxsys_Appmgr_GetAppUuidByIndex(index, uuid), kqx_ok) << index;
        EXPECT_EQ(std::memcmp(uuid, builtin, 16), 0) << index;
    }
    uint8_t index = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetAppIndexByUuid(builtin, &index), kqx_ok);
    // All 15 system indices share one UUID, so the reverse lookup cannot be exact and gives the
    // lowest of them.
    EXPECT_EQ(index, 112);
    tQxPermissionSet granted;
    ASSERT_EQ(Qxsys_Appmgr_GetGrantedPermissions(120, &granted), kqx_ok);
    // No granted set was ever stored for index 120, so the answer comes from its place in the
    // system range.
    EXPECT_TRUE(Qxsys_Permissions_Has(&granted, 255));
    EXPECT_TRUE(Qxsys_Appmgr_AppHasPermission(113, 42));
    EXPECT_TRUE(Qxsys_Appmgr_CallerHasPermission(42)) << "the test runs as the system";
    // Permission 0 is refused even to the system, which holds the others tried here.
    EXPECT_FALSE(Qxsys_Appmgr_CallerHasPermission(0));
}

// Separates three limits: what the setter accepts, how many bytes it stores, and how much the
// getter gives back. A string can be stored whole and still come back shortened.
TEST_F(AppMgrTest, StringLimitsAndStoredLengths) {
    struct Case {
        const char* what;
        eQxStatus (*set)(uint32_t, const char*);
        eQxStatus (*get)(uint32_t, char*);
        uint32_t getter_size;
        size_t length;
        eQxStatus set_status;
        uint16_t stored;
        size_t read_back;
    };
    // The stored length is the text plus its terminator, rounded up to an even number: 4
    // characters give 5, stored as 6, and 66 give 67, stored as 68. A name of 32 is accepted, but
    // 30 characters come back.
    const std::vector<Case> cases = {
        {"name of 4", Qxsys_Appmgr_SetAppName, Qxsys_Appmgr_GetAppName, QXSYS_APPMGR_NAME_SIZE, 4, kqx_ok, 6, 4},
        {"name of 5", Qxsys_Appmgr_SetAppName, Qxsys_Appmgr_GetAppName, QXSYS_APPMGR_NAME_SIZE, 5, kqx_ok, 6, 5},
        {"name of 32", Qxsys_Appmgr_SetAppName, Qxsys_Appmgr_GetAppName, QXSYS_APPMGR_NAME_SIZE, 32, kqx_ok, 34, 30},
        {"name of 33", Qxsys_Appmgr_SetAppName, Qxsys_Appmgr_GetAppName, QXSYS_APPMGR_NAME_SIZE, 33, kqx_invalid_param,
         0, 0},
        {"icon file of 129", Qxsys_Appmgr_SetIconFile, Qxsys_Appmgr_GetIconFile, QXSYS_APPMGR_ICON_FILE_SIZE, 129,
         kqx_ok, 130, 129},
        {"icon file of 130", Qxsys_Appmgr_SetIconFile, Qxsys_Appmgr_GetIconFile, QXSYS_APPMGR_ICON_FILE_SIZE, 130,
         kqx_invalid_param, 0, 0},
        {"wipe colour of 9", Qxsys_Appmgr_SetWipeColor, Qxsys_Appmgr_GetWipeColor, QXSYS_APPMGR_WIPE_COLOR_SIZE, 9,
         kqx_ok, 10, 9},
        {"clusters of 66", Qxsys_Appmgr_SetAppClusters, Qxsys_Appmgr_GetAppClusters, QXSYS_APPMGR_CLUSTERS_SIZE, 66,
         kqx_ok, 68, 64},
    };
    // Incremented before use, so the eight cases take indices 2 to 9 and none sees a value left by
    // another.
    uint32_t index = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        std::string text;
        for (size_t i = 0; i < c.length; ++i) {
            // The letters run through the alphabet, so text cut or shifted by a few characters
            // does not match the expected prefix.
            text += static_cast<char>('a' + i % 26);
        }
        EXPECT_EQ(c.set(index, text.c_str()), c.set_status);
        if (c.set_status != kqx_ok) {
            continue;
        }
        // The setter's address tells which property to look up, which keeps a separate column out
        // of the table.
        const uint16_t property = c.set == Qxsys_Appmgr_SetAppName     ? kqx_app_prop_name
                                  : c.set == Qxsys_Appmgr_SetIconFile  ? kqx_app_prop_icon_file
                                  : c.set == Qxsys_Appmgr_SetWipeColor ? kqx_app_prop_wipe_color
                                                                       : kqx_app_prop_app_clusters;
        EXPECT_EQ(StoredLength(index, property), c.stored);
        // Eight guard bytes follow the size promised to the getter; the last check of the loop
        // looks at the first of them.
        std::vector<char> out(c.getter_size + 8, '#');
        ASSERT_EQ(c.get(index, out.data()), kqx_ok);
        EXPECT_EQ(std::string(out.data()), text.substr(0, c.read_back));
        EXPECT_EQ(out[c.getter_size], '#') << "nothing written past the getter's buffer";
    }
}

TEST_F(AppMgrTest, DeveloperIdRoundTripsAsText) {
    uint8_t uuid[16];
    MakeUuid(3, uuid);
    ASSERT_EQ(Qxsys_Appmgr_SetDeveloperId(7, uuid), kqx_ok);
    uint8_t back[16] = {};
    ASSERT_EQ(Qxsys_Appmgr_GetDeveloperId(7, back), kqx_ok);
    EXPECT_EQ(std::memcmp(uuid, back, 16), 0);
    ASSERT_EQ(Qxsys_Appmgr_SetStringProperty(8, kqx_app_prop_developer_id, "nonsense", 37), kqx_ok);
    // Text that does not parse as a UUID is reported as kqx_wm_hidden, not as a missing key or a
    // bad parameter.
    EXPECT_EQ(Qxsys_Appmgr_GetDeveloperId(8, back), kqx_wm_hidden);
}

TEST_F(AppMgrTest, AllocationTakesTheLowestFreeIndexAndStopsAtTheLimit) {
    Install(1);
    Install(2);
    Install(4);
    uint8_t index = 0;
    ASSERT_EQ(Qxsys_Appmgr_AllocateIndex(&index), kqx_ok);
    // Allocation only proposes an index. Nothing is marked, so the caller has to set the installed
    // bit itself, and 3 is still free afterwards.
    EXPECT_EQ(index, 3);

    Uninstall(2);
    ASSERT_EQ(Qxsys_Appmgr_AllocateIndex(&index), kqx_ok);
    EXPECT_EQ(index, 2) << "a removed application's index is free again";
    uint8_t uuid[16];
    MakeUuid(2, uuid);
    EXPECT_EQ(Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index), kqx_appmgr_not_installed);
    // 127 is the value for no index; it is written on failure as well, so the output does not keep
    // its earlier content.
    EXPECT_EQ(index, 127);

    // 40 user applications with low indices still free.
    for (uint32_t i = 10; i < 48; ++i) {
        // Indices 10 to 47 are 38 applications; with 1 and 4 still installed that makes the 40
        // counted below.
        Install(i);
    }
    uint32_t users = 0;
    ASSERT_EQ(Qxsys_Appmgr_CountUserApps(&users), kqx_ok);
    ASSERT_EQ(users, 40u);
    // Indices 2 and 3 are free, so it is the number of user applications that stops the allocation
    // and not a lack of indices.
    EXPECT_EQ(Qxsys_Appmgr_AllocateIndex(&index), kqx_appmgr_no_room);
    EXPECT_EQ(index, 127);

    // Preinstalled applications do not count against the limit.
    Uninstall(47);
    // The same index comes back as preinstalled, which lowers the user count to 39 and opens the
    // way to index 2 again.
    Install(47, true);
    ASSERT_EQ(Qxsys_Appmgr_AllocateIndex(&index), kqx_ok);
    EXPECT_EQ(index, 2);
    uint32_t preinstalled = 0;
    ASSERT_EQ(Qxsys_Appmgr_CountPreinstalledApps(&preinstalled), kqx_ok);
    EXPECT_EQ(preinstalled, 1u);
}

TEST_F(AppMgrTest, AllocationStopsWhenNoUserIndexIsLeft) {
    tQxAppmanInfo info;
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    // Fills indices 1 to 111, everything below the system range. Only the bits are set; none of
    // these indices has properties.
    Qxutil_Bitset128_SetRange(&info.installed, 111, 1);
    ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
    uint8_t index = 0;
    EXPECT_EQ(Qxsys_Appmgr_AllocateIndex(&index), kqx_appmgr_no_room);
    EXPECT_EQ(index, 127);
}

TEST_F(AppMgrTest, LookupByUuidIncludesApplicationsBeingRemoved) {
    Install(5);
    Install(6);
    uint8_t indices[] = {6};
    // Marking does not clear the installed bit. From here on index 6 is both installed and
    // incomplete, and the queries below differ in how they treat that.
    ASSERT_EQ(Qxsys_Appmgr_MarkIncomplete(indices, 1), kqx_ok);
    uint8_t uuid[16];
    uint8_t index = 0;
    MakeUuid(6, uuid);
    // The UUID lookup still finds it, so an application halfway through removal is not taken for
    // an absent one.
    ASSERT_EQ(Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index), kqx_ok);
    EXPECT_EQ(index, 6);
    tQxBitset128 listing;
    ASSERT_EQ(Qxsys_Appmgr_GetInstalledSet(&listing), kqx_ok);
    EXPECT_TRUE(Qxutil_Bitset128_Test(&listing, 5));
    EXPECT_FALSE(Qxutil_Bitset128_Test(&listing, 6)) << "the listing leaves incomplete ones out";
    EXPECT_FALSE(Qxsys_Appmgr_IsInstalledAndIdle(6));
    EXPECT_TRUE(Qxsys_Appmgr_IsInstalledAndIdle(5));

    uint8_t zero[16] = {};
    // A zero UUID is refused both as a search key and as a value to store, with the same status.
    EXPECT_EQ(Qxsys_Appmgr_GetAppIndexByUuid(zero, &index), kqx_object_unavailable);
    EXPECT_EQ(Qxsys_Appmgr_SetUuid(5, zero), kqx_object_unavailable);

    uint32_t next = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetFirstInstalled(&next), kqx_ok);
    EXPECT_EQ(next, 5u);
    ASSERT_EQ(Qxsys_Appmgr_GetNextInstalled(5, &next), kqx_ok);
    // Walking by first and next does include the incomplete index, unlike the listing set above,
    // so a caller that needs usable applications has to filter.
    EXPECT_EQ(next, 6u);
    // The end of the walk is reported as kqx_appmgr_not_installed; a loop should treat that status
    // as its normal end.
    EXPECT_EQ(Qxsys_Appmgr_GetNextInstalled(6, &next), kqx_appmgr_not_installed);
    ASSERT_EQ(Qxsys_Appmgr_GetFirstIncomplete(&next), kqx_ok);
    EXPECT_EQ(next, 6u);
}

TEST_F(AppMgrTest, PropertiesSurviveReopeningTheStore) {
    Install(9);
    uint8_t uuid[16];
    MakeUuid(9, uuid);
    const tQxAppVersion version = {2, 7, 1};
    ASSERT_EQ(Qxsys_Appmgr_SetApiVersion(9, &version), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetBuildId(9, 0x1122334455667788ull), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(9, kqx_app_type_clockface), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetJsApp(9, true), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetSideloaded(9, true), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetHidden(9, true), kqx_ok);
    tQxPermissionRequest requested = {};
    // 0x10 is bit 4 of byte 0, hence permission 4, which the queries after the restart find while
    // 5 is absent.
    requested.bits[0] = 0x10;  // access_location
    ASSERT_EQ(Qxsys_Appmgr_SetRequestedPermissions(9, &requested), kqx_ok);

    // Stopping and starting again drops what the manager held in memory, so the reads below have
    // to be served from the store.
    ASSERT_EQ(Qxsys_Appmgr_Deinit(), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);

    uint8_t back[16] = {};
    ASSERT_EQ(Qxsys_Appmgr_GetAppUuidByIndex(9, back), kqx_ok);
    EXPECT_EQ(std::memcmp(back, uuid, 16), 0);
    tQxAppVersion v = {};
    ASSERT_EQ(Qxsys_Appmgr_GetApiVersion(9, &v), kqx_ok);
    // Folds the three parts into one number, 2 * 10000 + 7 * 100 + 1 = 20701, so one comparison
    // covers them.
    EXPECT_EQ(v.major * 10000 + v.minor * 100 + v.patch, 20701);
    uint64_t build_id = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetBuildId(9, &build_id), kqx_ok);
    EXPECT_EQ(build_id, 0x1122334455667788ull);
    ASSERT_EQ(Qxsys_Appmgr_GetBuildIdWithSideloadBit(9, &build_id), kqx_ok);
    // The stored build id has bit 63 clear and the sideloaded flag is kept apart from it. This
    // getter merges the two, giving 0x9122334455667788.
    EXPECT_EQ(build_id, 0x1122334455667788ull | (1ull << 63));
    uint32_t type = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetAppType(9, &type), kqx_ok);
    EXPECT_EQ(type, kqx_app_type_clockface);
    bool flag = false;
    EXPECT_EQ(Qxsys_Appmgr_IsJsApp(9, &flag), kqx_ok);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Qxsys_Appmgr_IsHidden(9, &flag), kqx_ok);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Qxsys_Appmgr_AppRequested(9, 4));
    EXPECT_FALSE(Qxsys_Appmgr_AppRequested(9, 5));
    uint8_t index = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetAppIndexByUuid(uuid, &index), kqx_ok);
    EXPECT_EQ(index, 9);

    // The key layout others rely on: property p of index i is (i & 0x7F) * 64 + p.
    uint8_t raw[16] = {};
    uint16_t length = 0;
    // The key is spelled out as 9 * 64 + 2 = 578 on purpose: using the key function here would
    // hide a change in the layout.
    ASSERT_EQ(Qx_Kv_Read(Qxsys_Appmgr_GetKvHandle(), 9 * 64 + 2, sizeof(raw), &length, raw), kqx_ok);
    EXPECT_EQ(std::memcmp(raw, uuid, 16), 0);

    tQxAppIdentity identity;
    ASSERT_EQ(Qxsys_Appmgr_GetIdentityWithSideloadBit(9, &identity), kqx_ok);
    // The lookup by identity compares build ids with the sideload bit included, so the identity
    // has to come from the getter that sets it.
    ASSERT_EQ(Qxsys_Appmgr_GetIndexByIdentity(&identity, &index), kqx_ok);
    EXPECT_EQ(index, 9);
    ASSERT_EQ(Qxsys_Appmgr_GetIdentity(9, &identity), kqx_ok);
    // For a sideloaded application the plain identity does not lead back to its index; the output
    // is set to 127.
    EXPECT_EQ(Qxsys_Appmgr_GetIndexByIdentity(&identity, &index), kqx_object_unavailable) << "sideload bit differs";
    EXPECT_EQ(index, 127);
}

TEST_F(AppMgrTest, FallbacksForMissingProperties) {
    const tQxAppVersion version = {1, 2, 3};
    ASSERT_EQ(Qxsys_Appmgr_SetApiVersion(20, &version), kqx_ok);
    uint64_t build_id = 0;
    ASSERT_EQ(Qxsys_Appmgr_GetBuildId(20, &build_id), kqx_ok);
    // With no build id stored, one is made from the API version: 1, 2, 3 gives 0x100020003.
    EXPECT_EQ(build_id, (1ull << 32) | (2ull << 16) | 3ull);

    const uint32_t legacy = 0x4242;
    // Written directly to the store, since this older property is input for the fallback below.
    Qx_Kv_Write(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(21, kqx_app_prop_legacy_app_id), 4, &legacy);
    uint8_t uuid[16] = {};
    // Without a stored UUID the legacy id becomes the first group of a fixed pattern, so 0x4242
    // gives 00004242.
    ASSERT_EQ(Qxsys_Appmgr_GetAppUuidByIndex(21, uuid), kqx_ok);
    uint8_t want[16];
    ASSERT_TRUE(Qx_Uuid_FromString("00004242-0000-4000-8000-0000005c0a93", want));
    EXPECT_EQ(std::memcmp(uuid, want, 16), 0);

    // An arbitrary value, so that a getter writing its output on failure would be noticed.
    uint32_t type = 77;
    EXPECT_EQ(Qxsys_Appmgr_GetAppType(22, &type), kqx_kv_key_not_found);
    EXPECT_EQ(type, 77u) << "left as the caller set it";
    tQxAppVersion none = {};
    EXPECT_EQ(Qxsys_Appmgr_GetApiVersion(22, &none), kqx_kv_key_not_found);
    // The system range has a version of its own, while the same call for user index 22 reports a
    // missing key.
    EXPECT_EQ(Qxsys_Appmgr_GetApiVersion(112, &none), kqx_ok);

    // Preset to values the call must overwrite even though the property is not stored.
    tQxAppVfsOverrides overrides = {9, 9};
    ASSERT_EQ(Qxsys_Appmgr_SetJsApp(22, true), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_GetVfsOverrides(22, &overrides), kqx_ok);
    EXPECT_EQ(overrides.variant, 1u) << "missing: the variant of a JavaScript application";
    tQxAppApiVersion process_view = {};
    // The type of the second argument selects another overload. It succeeds for index 22, where
    // the overload above reported a missing key, and gives generation 1.
    ASSERT_EQ(Qxsys_Appmgr_GetApiVersion(22u, &process_view), kqx_ok);
    EXPECT_EQ(process_view.generation, 1u);

    uint16_t flags = 0;
    // Nothing was stored yet, so a missing value reads as the default and is no error.
    ASSERT_EQ(Qxsys_Appmgr_GetSideloadFlags(&flags), kqx_ok);
    EXPECT_EQ(flags, QXSYS_APPMGR_SIDELOAD_DEFAULT);
    ASSERT_EQ(Qxsys_Appmgr_SetSideloadFlags(2), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_GetSideloadFlags(&flags), kqx_ok);
    EXPECT_EQ(flags, 2);
}

TEST_F(AppMgrTest, ComponentSlots) {
    const tQxAppComponent first = {0x21, {1, 2, 3, 4, 5, 6}};
    const tQxAppComponent second = {0x22, {6, 5, 4, 3, 2, 1}};
    ASSERT_EQ(Qxsys_Appmgr_SetComponent(30, 3, &first), kqx_ok);
    // Writes slot 3 a second time: the entry is replaced, and the count checked below stays at 1.
    ASSERT_EQ(Qxsys_Appmgr_SetComponent(30, 3, &second), kqx_ok);
    tQxAppComponents stored = {};
    uint16_t length = 0;
    ASSERT_EQ(Qx_Kv_Read(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(30, kqx_app_prop_components),
                         sizeof(stored), &length, &stored),
              kqx_ok);
    // The whole table is stored as one value of fixed size, however few slots are in use.
    EXPECT_EQ(length, 164);
    EXPECT_EQ(stored.count, 1u) << "rewriting a slot does not add an entry";
    tQxAppComponent back = {};
    ASSERT_EQ(Qxsys_Appmgr_GetComponent(30, 3, &back), kqx_ok);
    EXPECT_EQ(back.id, 0x22);
    // Slot 4 is a valid slot without an entry, while slot 20 lies outside the table, and the two
    // are told apart by status.
    EXPECT_EQ(Qxsys_Appmgr_GetComponent(30, 4, &back), kqx_object_unavailable);
    EXPECT_EQ(Qxsys_Appmgr_GetComponent(30, 20, &back), kqx_invalid_param);
    EXPECT_EQ(Qxsys_Appmgr_GetComponent(115, 0, &back), kqx_invalid_param);
    ASSERT_EQ(Qxsys_Appmgr_SetPreinstalled(30, true), kqx_ok);
    // The component is still stored, but a preinstalled application is refused before it is looked
    // at.
    EXPECT_EQ(Qxsys_Appmgr_GetComponent(30, 3, &back), kqx_invalid_param);
}

TEST_F(AppMgrTest, BuiltinApplicationAnswersFromTheList) {
    // Install stores the name "App" for both indices, so any other answer below cannot come from
    // the store.
    Install(111, true);
    Install(50, true);
    char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE];
    ASSERT_EQ(Qxsys_Appmgr_GetAppName(111, name), kqx_ok);
    EXPECT_STREQ(name, "RunJS");
    ASSERT_EQ(Qxsys_Appmgr_GetLocalizedName(111, name), kqx_ok);
    EXPECT_STREQ(name, "RunJS");
    // Being preinstalled is what refuses the stored name; only an index on the built-in list has
    // another one to offer.
    EXPECT_EQ(Qxsys_Appmgr_GetAppName(50, name), kqx_invalid_param) << "preinstalled but not built in";
    char path[QXSYS_APPMGR_PATH_SIZE];
    ASSERT_EQ(Qxsys_Appmgr_GetAssetsPath(111, path), kqx_ok);
    // The built-in application's assets lie below the directory of system index 112, not below one
    // for 111.
    EXPECT_STREQ(path, "/system/apps/112/assets/Resources/runjs/");
    Install(12);
    ASSERT_EQ(Qxsys_Appmgr_GetAssetsPath(12, path), kqx_ok);
    EXPECT_STREQ(path, "/system/apps/12/assets/");
    ASSERT_EQ(Qxsys_Appmgr_GetShortName(12, name), kqx_ok);
    EXPECT_STREQ(name, "QApp");
    ASSERT_EQ(Qxsys_Appmgr_GetExecutablePath(12, path), kqx_ok);
    EXPECT_STREQ(path, "/system/apps/12/bin/app.bundle");
    ASSERT_EQ(Qxsys_Appmgr_SetJsApp(12, true), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(12, kqx_app_type_service), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_GetExecutablePath(12, path), kqx_ok);
    // Once index 12 is a JavaScript service, it shares one runtime executable and its own bundle
    // path is no longer returned.
    EXPECT_STREQ(path, "/system/mostinjs/mostinjs.elf");
}

TEST_F(AppMgrTest, DisplayNamesByLocale) {
    const uint32_t en = Loc("en\0\0");
    ASSERT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(40, Loc("enus"), "Color"), kqx_ok);
    tQxDisplayNameHeader header = {};
    uint16_t length = 0;
    ASSERT_EQ(Qx_Kv_Read(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(40, kqx_app_prop_display_name_header),
                         sizeof(header), &length, &header),
              kqx_ok);
    // Plain copies of the fields, so the macros below bind to ordinary variables and not to
    // members of the struct.
    const uint32_t signature = header.signature;
    const uint32_t count = header.count;
    const uint32_t area_length = header.area_length;
    EXPECT_EQ(signature, QXSYS_APPMGR_DISPLAY_SIGNATURE);
    EXPECT_EQ(count, 1u);
    // An entry takes 12 bytes beside its text, and "Color" adds 5, so the area is 17 bytes long
    // with no terminator counted.
    EXPECT_EQ(area_length, 12u + 5u);
    // A language-only entry serves as fallback for its language: "engb" has no entry at index 40
    // and gets this name, while "enus" keeps its exact one.
    ASSERT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(40, en, "Colour"), kqx_ok);

    struct Case {
        const char* locale;
        eQxStatus status;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"enus", kqx_ok, "Color"},
        {"engb", kqx_ok, "Colour"},
        {"frfr", kqx_kv_key_not_found, ""},
    };
    for (const Case& c : cases) {
        char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE] = "junk";
        EXPECT_EQ(Qxsys_Appmgr_GetDisplayNameByLocale(40, Loc(c.locale), name), c.status) << c.locale;
        if (c.status == kqx_ok) {
            EXPECT_STREQ(name, c.name) << c.locale;
        }
    }

    // An exact entry after a language-only one wins.
    ASSERT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(41, en, "Generic"), kqx_ok);
    // The exact entry is appended second on purpose: a search that stopped at the first match by
    // language would return "Generic".
    ASSERT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(41, Loc("engb"), "British"), kqx_ok);
    char name[QXSYS_APPMGR_LOCALIZED_NAME_SIZE];
    ASSERT_EQ(Qxsys_Appmgr_GetDisplayNameByLocale(41, Loc("engb"), name), kqx_ok);
    EXPECT_STREQ(name, "British");

    // A name over 30 bytes is cut at a character boundary, and still found.
    const std::string long_name = std::string(29, 'x') + "\xc3\xa9" + "tail";  // é straddles byte 30
    ASSERT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(42, Loc("frfr"), long_name.c_str()), kqx_ok);
    // The 29 letters are followed by a two-byte character in bytes 30 and 31. Cutting at 30 would
    // leave half of it, so the name ends after 29.
    ASSERT_EQ(Qxsys_Appmgr_GetDisplayNameByLocale(42, Loc("frfr"), name), kqx_ok);
    EXPECT_EQ(std::string(name), std::string(29, 'x'));
    // An empty name is refused and not stored as an entry without text.
    EXPECT_EQ(Qxsys_Appmgr_AppendDisplayNameByLocale(42, Loc("frfr"), ""), kqx_object_unavailable);

    // Done after the display names were added, so that index 40 also has the plain name "App" to
    // fall back on.
    Install(40);
    ASSERT_EQ(Qxsys_Appmgr_GetLocalizedName(40, name), kqx_ok);
    EXPECT_STREQ(name, "Color") << "the current locale is enus";
    ASSERT_EQ(Qxsys_Appmgr_DeleteDisplayNames(40), kqx_ok);
    EXPECT_EQ(Qxsys_Appmgr_GetDisplayNameByLocale(40, Loc("enus"), name), kqx_kv_key_not_found);
    ASSERT_EQ(Qxsys_Appmgr_GetLocalizedName(40, name), kqx_ok);
    EXPECT_STREQ(name, "App") << "no display names: the name";
}

TEST_F(AppMgrTest, SupportedLocales) {
    Install(60);
    const char* names[] = {"enus", "engb", "dede", "frfr", "itit", "eses",
                           "nlnl", "svse", "jajp", "kokr", "zhcn", "ptbr"};
    std::vector<uint32_t> codes;
    for (const char* n : names) {
        codes.push_back(Loc(n));
    }
    // The list only points at the codes, so the vector must stay alive and unchanged until the
    // call returns.
    const tUifwkI18nList list = {static_cast<uint32_t>(codes.size()), codes.data()};
    ASSERT_EQ(Qxsys_Appmgr_SetLocales(60, &list), kqx_ok);
    for (const char* n : names) {
        bool supported = false;
        ASSERT_EQ(Qxsys_Appmgr_SupportsLocale(60, Loc(n), &supported), kqx_ok) << n;
        EXPECT_TRUE(supported) << n;
    }
    bool supported = true;
    ASSERT_EQ(Qxsys_Appmgr_SupportsLocale(60, Loc("ruru"), &supported), kqx_ok);
    EXPECT_FALSE(supported);
    // The flag takes precedence over the list: "ruru" is still not in it but now counts as
    // supported.
    ASSERT_EQ(Qxsys_Appmgr_SetAllLocalesFlag(60, true), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SupportsLocale(60, Loc("ruru"), &supported), kqx_ok);
    EXPECT_TRUE(supported);
    // Reset to false, because the previous query left true behind and would hide a call that wrote
    // nothing.
    supported = false;
    ASSERT_EQ(Qxsys_Appmgr_SupportsLocale(118, Loc("ruru"), &supported), kqx_ok);
    EXPECT_TRUE(supported) << "the system range supports every locale";
}

namespace {

// Context for the listing callback. With the default limit the callback never stops the listing.
struct Listed {
    std::vector<tQxAppListEntry> entries;
    size_t stop_after = SIZE_MAX;
};

// Copies each entry so the test can examine it after the listing is over. Once the limit is
// reached it returns 99, a status chosen to be recognisable when the listing passes it on.
eQxStatus Collect(const tQxAppListEntry* entry, void* context) {
    auto* listed = static_cast<Listed*>(context);
    listed->entries.push_back(*entry);
    return listed->entries.size() >= listed->stop_after ? QxStatus(99) : kqx_ok;
}

}  // namespace

TEST_F(AppMgrTest, ListingFillsTheAskedFields) {
    Install(3, false, "Three");
    Install(70, false, "Seventy");
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(3, kqx_app_type_app), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_SetAppType(70, kqx_app_type_clockface), kqx_ok);
    for (uint32_t index : {3u, 70u}) {
        // Install stored a granted set, so it is taken away again to produce the missing case.
        Qx_Kv_Delete(Qxsys_Appmgr_GetKvHandle(), kqx_kv_key_app_property(index, kqx_app_prop_granted_permissions));
    }
    Listed listed;
    ASSERT_EQ(
        Qxsys_Appmgr_ListApps(Collect, &listed,
                              kqx_app_list_index | kqx_app_list_name | kqx_app_list_granted | kqx_app_list_app_type),
        kqx_ok)
        << "missing granted sets are passed over when the type reads";
    ASSERT_EQ(listed.entries.size(), 2u);
    EXPECT_EQ(listed.entries[0].index, 3u);
    EXPECT_STREQ(listed.entries[0].name, "Three");
    EXPECT_EQ(listed.entries[1].app_type, kqx_app_type_clockface);
    // The entry is delivered all the same, with the unread set left at zero.
    EXPECT_EQ(listed.entries[1].granted.version, 0u);
    uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(listed.entries[0].uuid, zero, 16), 0) << "fields not asked for stay zero";

    Listed without_type;
    // The same missing set now makes the whole listing fail, since no application type was asked
    // for.
    EXPECT_EQ(Qxsys_Appmgr_ListApps(Collect, &without_type, kqx_app_list_granted), kqx_kv_key_not_found);

    Listed stopped;
    stopped.stop_after = 1;
    EXPECT_EQ(Qxsys_Appmgr_ListApps(Collect, &stopped, kqx_app_list_index), QxStatus(99));
    // The entry on which the callback stops has already been delivered, so one is collected, not
    // none.
    EXPECT_EQ(stopped.entries.size(), 1u);
    // A missing callback is treated as a programming error and ends the process, so no status
    // comes back to the caller.
    EXPECT_DEATH(Qxsys_Appmgr_ListApps(nullptr, nullptr, 0), QX_TEST_FATAL_AT("qxsys_app_mgr.cpp", 12));
}

TEST_F(AppMgrTest, StartUpKeepsOldGrantedSetsWithoutRules) {
    Install(80);
    tQxPermissionSet old = {};
    old.version = 0;
    // Byte 1, bit 2 is permission 1 * 8 + 2 = 10.
    old.bits[1] = 0x04;  // permission 10
    ASSERT_EQ(Qxsys_Appmgr_SetGrantedPermissions(80, &old), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Deinit(), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
    tQxPermissionSet back = {};
    ASSERT_EQ(Qxsys_Appmgr_GetGrantedPermissions(80, &back), kqx_ok);
    // Compared as raw bytes, so the version must stay 0 as well: start-up does not silently raise
    // it.
    EXPECT_EQ(std::memcmp(&back, &old, sizeof(old)), 0);
    EXPECT_TRUE(Qxsys_Appmgr_AppHasPermission(80, 10));
    EXPECT_FALSE(Qxsys_Appmgr_AppHasPermission(80, 11));
}

TEST_F(AppMgrTest, StartUpResetsATableOfAnotherLayout) {
    Install(4);
    tQxAppmanInfo info;
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    // Any value but QXSYS_APPMGR_INFO_VERSION serves here; the restart then discards the table
    // instead of trying to convert it.
    info.version = 4;
    ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Deinit(), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    EXPECT_EQ(info.version, QXSYS_APPMGR_INFO_VERSION);
    EXPECT_EQ(Qxutil_Bitset128_Count(&info.installed), 0u);

    // A count that disagrees with the installed set is corrected.
    Install(4);
    Install(5);
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    // Two applications are installed, so 9 is plainly wrong. The layout version is right this
    // time, and start-up repairs the count to 2 without a reset.
    info.app_count = 9;
    ASSERT_EQ(Qxsys_Appmgr_WriteInfo(&info), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Deinit(), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_Init(), kqx_ok);
    ASSERT_EQ(Qxsys_Appmgr_ReadInfo(&info), kqx_ok);
    EXPECT_EQ(info.app_count, 2);
}

TEST(AppMgrKeys, ManagerKeys) {
    // 8191 is 127 * 64 + 63, the highest key the layout can form. It belongs to the manager even
    // though property 63 lies outside 1 to 35.
    EXPECT_TRUE(Qxsys_Appmgr_IsManagerKey(8191));
    EXPECT_TRUE(Qxsys_Appmgr_IsManagerKey(kqx_kv_key_app_property(5, 1)));
    EXPECT_TRUE(Qxsys_Appmgr_IsManagerKey(kqx_kv_key_app_property(5, 35)));
    EXPECT_FALSE(Qxsys_Appmgr_IsManagerKey(kqx_kv_key_app_property(5, 36)));
    EXPECT_FALSE(Qxsys_Appmgr_IsManagerKey(kqx_kv_key_app_property(5, 0)));
    // The index is masked to seven bits, so 130 becomes 2. The key function does not reject a bad
    // index; its callers have to.
    EXPECT_EQ(kqx_kv_key_app_property(130, 2), kqx_kv_key_app_property(2, 2));
}

// The utilities answer from the table the manager installs when it starts.
TEST_F(AppMgrTest, AppInfoLookupsForwardToApplicationManager) {
    // Begins with a zero byte but is not a zero UUID, so it is searched for and simply not found.
    const uint8_t kCounting[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The system range answers with the built-in UUID of application id 1 and
    // that UUID leads back to the first system index.
    uint8_t uuid[16];
    ASSERT_EQ(Qxutil_AppInfo_GetUuid(116, uuid), kqx_ok);
    uint8_t builtin[16];
    Qxutil_AppInfo_AppIdToUuid(1, builtin);
    EXPECT_TRUE(Qx_Uuid_IsEqual(uuid, builtin));
    uint8_t index = 0;
    EXPECT_EQ(Qxutil_AppInfo_GetIndex(uuid, &index), kqx_ok);
    EXPECT_EQ(index, 112);

    EXPECT_EQ(Qxutil_AppInfo_GetUuid(127, uuid), kqx_invalid_param);
    EXPECT_EQ(Qxutil_AppInfo_GetUuid(0, uuid), kqx_invalid_param);
    const uint8_t zero[16] = {};
    // A zero UUID and an unknown one fail with different statuses; the unknown one also sets the
    // index to 127.
    EXPECT_EQ(Qxutil_AppInfo_GetIndex(zero, &index), kqx_object_unavailable);
    EXPECT_EQ(Qxutil_AppInfo_GetIndex(kCounting, &index), kqx_appmgr_not_installed);
    EXPECT_EQ(index, 127);
}
