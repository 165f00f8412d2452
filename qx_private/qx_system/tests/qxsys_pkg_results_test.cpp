// The install results record: loading or resetting it at start-up, and the two
// lists' adding, moving, filtering and clearing as the store sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_system/qxsys_pkg_results.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"

namespace {

tQxInstallResult Entry(uint8_t tag, uint64_t build = 1, uint32_t kind = 4) {
    tQxInstallResult entry = {};
    entry.uuid[0] = tag;
    entry.uuid[15] = 0x5a;
    entry.build_id = build;
    entry.kind = kind;
    return entry;
}

eQxStatus AddFailed(tQxInstallResult e) { return Qxsys_PkgMgr_AddFailedInstall(&e); }
eQxStatus AddInstalling(tQxInstallResult e) { return Qxsys_PkgMgr_AddInstalling(&e); }
eQxStatus RemoveFailed(tQxInstallResult e) { return Qxsys_PkgMgr_RemoveFailedInstall(&e); }
eQxStatus IsInstalling(tQxInstallResult e, bool* out) { return Qxsys_PkgMgr_IsInstalling(&e, out); }

class PkgResultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Vos_Init(nullptr);
        Qx_Kv_Init();
        Qxsys_PkgMgr_Init();
        ASSERT_EQ(Qx_Kv_Open(kqx_kv_store_system, &store_), kqx_ok);
    }

    // Clearing leaves an entry's other fields: each test starts from a record of zeros.
    void SetUp() override {
        const tQxInstallResults empty = {};
        ASSERT_EQ(Qx_Kv_Write(store_, QXSYS_PKG_RESULTS_KEY, sizeof(empty), &empty), kqx_ok);
        ASSERT_EQ(Qxsys_PkgMgr_InitResults(), kqx_ok);
    }

    // The record as stored, read past the module.
    static tQxInstallResults Stored() {
        tQxInstallResults record = {};
        uint16_t length = 0;
        EXPECT_EQ(Qx_Kv_Read(store_, QXSYS_PKG_RESULTS_KEY, sizeof(record), &length, &record), kqx_ok);
        EXPECT_EQ(length, sizeof(record));
        return record;
    }

    static std::vector<tQxInstallResult> Failed(uint32_t kind = 0) {
        std::vector<tQxInstallResult> out(QXSYS_PKG_RESULTS_PER_LIST);
        uint32_t count = 0;
        EXPECT_EQ(Qxsys_PkgMgr_ListFailedInstalls(kind, out.data(), &count), kqx_ok);
        out.resize(count);
        return out;
    }

    static std::vector<tQxInstallResult> Installing(uint32_t kind = 0) {
        std::vector<tQxInstallResult> out(QXSYS_PKG_RESULTS_PER_LIST);
        uint32_t count = 0;
        EXPECT_EQ(Qxsys_PkgMgr_ListInstalling(kind, out.data(), &count), kqx_ok);
        out.resize(count);
        return out;
    }

    static tQxHandle store_;
};

tQxHandle PkgResultsTest::store_ = 0;

TEST_F(PkgResultsTest, RecordOfAnotherSizeIsResetToEmptyListsAtStart) {
    ASSERT_EQ(AddFailed(Entry(1)), kqx_ok);
    std::vector<uint8_t> short_record(2630, 0xAB);
    ASSERT_EQ(Qx_Kv_Write(store_, QXSYS_PKG_RESULTS_KEY, short_record.size(), short_record.data()), kqx_ok);
    ASSERT_EQ(Qxsys_PkgMgr_InitResults(), kqx_ok);
    const tQxInstallResults record = Stored();
    const tQxInstallResults empty = {};
    EXPECT_EQ(std::memcmp(&record, &empty, sizeof(record)), 0);
    EXPECT_TRUE(Failed().empty());
}

TEST_F(PkgResultsTest, RecordOfTheRightSizeIsKeptAtStart) {
    ASSERT_EQ(AddInstalling(Entry(7)), kqx_ok);
    ASSERT_EQ(Qxsys_PkgMgr_InitResults(), kqx_ok);
    ASSERT_EQ(Installing().size(), 1u);
    EXPECT_EQ(Installing()[0].uuid[0], 7);
}

TEST_F(PkgResultsTest, SameEntryIsAddedOnceAndAFullListRefusesWithoutWriting) {
    ASSERT_EQ(AddFailed(Entry(1)), kqx_ok);
    const tQxInstallResults once = Stored();
    ASSERT_EQ(AddFailed(Entry(1)), kqx_ok);
    const tQxInstallResults again = Stored();
    EXPECT_EQ(std::memcmp(&once, &again, sizeof(once)), 0);
    // Same UUID but another build or kind is another entry.
    ASSERT_EQ(AddFailed(Entry(1, 2)), kqx_ok);
    ASSERT_EQ(AddFailed(Entry(1, 1, 5)), kqx_ok);
    for (uint8_t tag = 2; Failed().size() < QXSYS_PKG_RESULTS_PER_LIST; ++tag) {
        ASSERT_EQ(AddFailed(Entry(tag)), kqx_ok);
    }
    // The 48th also stays on the first list: the move is not written either.
    ASSERT_EQ(AddInstalling(Entry(200)), kqx_ok);
    const tQxInstallResults full = Stored();
    EXPECT_EQ(AddFailed(Entry(200)), kqx_no_resources);
    const tQxInstallResults after = Stored();
    EXPECT_EQ(std::memcmp(&full, &after, sizeof(full)), 0);
    EXPECT_EQ(Installing().size(), 1u);
}

TEST_F(PkgResultsTest, FailedInstallMovesOffTheFirstListInOneWrite) {
    ASSERT_EQ(AddInstalling(Entry(3)), kqx_ok);
    ASSERT_EQ(AddInstalling(Entry(4)), kqx_ok);
    bool installing = false;
    ASSERT_EQ(IsInstalling(Entry(3), &installing), kqx_ok);
    EXPECT_TRUE(installing);
    ASSERT_EQ(AddFailed(Entry(3)), kqx_ok);
    const tQxInstallResults record = Stored();
    EXPECT_EQ(record.installing[0].uuid[0], 0);  // freed: UUID cleared
    EXPECT_EQ(record.installing[1].uuid[0], 4);
    EXPECT_EQ(record.failed[0].uuid[0], 3);
    ASSERT_EQ(IsInstalling(Entry(3), &installing), kqx_ok);
    EXPECT_FALSE(installing);
    // A freed entry is the first one taken again.
    ASSERT_EQ(AddInstalling(Entry(9)), kqx_ok);
    EXPECT_EQ(Stored().installing[0].uuid[0], 9);
}

TEST_F(PkgResultsTest, ListingFiltersOnTheKindsLowByteAndCopiesTheWholeKind) {
    ASSERT_EQ(AddFailed(Entry(1, 1, 4)), kqx_ok);
    ASSERT_EQ(AddFailed(Entry(2, 1, 0x030204)), kqx_ok);
    ASSERT_EQ(AddFailed(Entry(3, 1, 5)), kqx_ok);
    const struct {
        uint32_t kind;
        std::vector<uint8_t> tags;
    } cases[] = {{0, {1, 2, 3}}, {4, {1, 2}}, {5, {3}}, {6, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<uint8_t> tags;
        for (const tQxInstallResult& e : Failed(c.kind)) {
            tags.push_back(e.uuid[0]);
        }
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(Qxsys_PkgMgr_HasFailedInstalls(c.kind), !c.tags.empty());
    }
    EXPECT_EQ(Failed(4)[1].kind, 0x030204u);
    EXPECT_FALSE(Qxsys_PkgMgr_HasInstalling(0));
}

TEST_F(PkgResultsTest, ClearingEmptiesOnlyItsList) {
    ASSERT_EQ(AddInstalling(Entry(1)), kqx_ok);
    ASSERT_EQ(AddFailed(Entry(2)), kqx_ok);
    ASSERT_EQ(Qxsys_PkgMgr_ClearFailedInstalls(), kqx_ok);
    EXPECT_TRUE(Failed().empty());
    EXPECT_EQ(Installing().size(), 1u);
    ASSERT_EQ(AddFailed(Entry(2)), kqx_ok);
    ASSERT_EQ(Qxsys_PkgMgr_ClearInstalling(), kqx_ok);
    EXPECT_TRUE(Installing().empty());
    EXPECT_EQ(Failed().size(), 1u);
    ASSERT_EQ(RemoveFailed(Entry(2)), kqx_ok);
    EXPECT_TRUE(Failed().empty());
}

TEST_F(PkgResultsTest, MissingOrZeroEntriesAreRefused) {
    const tQxInstallResult zero = {};
    using Op = eQxStatus (*)(const tQxInstallResult*);
    const Op ops[] = {Qxsys_PkgMgr_AddInstalling, Qxsys_PkgMgr_RemoveInstalling, Qxsys_PkgMgr_AddFailedInstall,
                      Qxsys_PkgMgr_RemoveFailedInstall};
    for (Op op : ops) {
        EXPECT_EQ(op(nullptr), kqx_invalid_param);
        EXPECT_EQ(op(&zero), kqx_invalid_param);
    }
    uint32_t count = 0;
    EXPECT_EQ(Qxsys_PkgMgr_ListFailedInstalls(0, nullptr, &count), kqx_invalid_param);
    const tQxInstallResults empty = {};
    const tQxInstallResults stored = Stored();
    EXPECT_EQ(std::memcmp(&empty, &stored, sizeof(empty)), 0);
}

}  // namespace
