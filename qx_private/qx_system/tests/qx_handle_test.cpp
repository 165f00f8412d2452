#include "qx_private/qx_system/qx_handle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_resource_mgr.h"

namespace {

// Tables stay registered with the resource manager for the whole process, so
// each test takes fresh ones from this static stock, and the next test forgets
// them and starts the stock again.
constexpr uint32_t kStock = 40;
std::array<tQxHandleTable, kStock> s_tables;
std::array<std::array<tQxHandleEntry, QX_HANDLE_MAX_ENTRIES>, kStock> s_entries;
uint32_t s_next_table = 0;

tQxHandleTable* prv_new_table(uint32_t count, uint32_t per_app, uint32_t system, const char* name = nullptr) {
    uint32_t i = s_next_table++;
    EXPECT_LT(i, kStock);
    char made[QX_HANDLE_NAME_SIZE];
    std::snprintf(made, sizeof(made), "T%u", i);
    EXPECT_EQ(Qx_Handle_Init(&s_tables[i], s_entries[i].data(), count, per_app, system, 0, name ? name : made), kqx_ok);
    return &s_tables[i];
}

uint32_t prv_slot(tQxHandle h) { return static_cast<uint32_t>(h) & QX_HANDLE_INDEX_MASK; }
uint32_t prv_generation(tQxHandle h) { return static_cast<uint32_t>(h) >> QX_HANDLE_GEN_SHIFT; }

int s_objects[16];

// Counts the release callbacks and the objects they were given.
std::vector<void*> s_released;
eQxStatus prv_record_release(void* object) {
    s_released.push_back(object);
    return kqx_ok;
}
eQxStatus prv_failing_release(void* object) {
    s_released.push_back(object);
    return kqx_error;
}

class HandleTable : public ::testing::Test {
protected:
    void SetUp() override {
        s_released.clear();
        for (uint32_t i = 0; i < s_next_table && i < kStock; ++i) {
            Qx_Handle_ForgetForTest(&s_tables[i]);
        }
        s_next_table = 0;
    }
};

TEST_F(HandleTable, TwoEntryTableRefusesTheThirdCreate) {
    tQxHandleTable* t = prv_new_table(2, 2, 2);
    tQxHandle a = Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, nullptr);
    tQxHandle b = Qx_Handle_Create(t, &s_objects[1], 5, 5, 0, nullptr);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(Qx_Handle_Create(t, &s_objects[2], 5, 5, 0, nullptr), kqx_handle_err_full);
    EXPECT_EQ(Qx_Handle_Create(t, &s_objects[2], 112, 5, 1, nullptr), kqx_handle_err_full);
    EXPECT_EQ(Qx_Handle_GetInUse(t), 2);
    EXPECT_EQ(Qx_Handle_GetMaxUsed(t), 2);
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 5), 2);
    // A refused creation for an application with no handles must not keep a quota row.
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 112), 0);
}

TEST_F(HandleTable, DeleteAndCreateReuseTheSlotWithTheNextGeneration) {
    tQxHandleTable* t = prv_new_table(2, 2, 2);
    tQxHandle first = Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, nullptr);
    ASSERT_GT(Qx_Handle_Create(t, &s_objects[1], 5, 5, 0, nullptr), 0);
    ASSERT_EQ(Qx_Handle_Delete(t, first, 5), kqx_ok);

    tQxHandle again = Qx_Handle_Create(t, &s_objects[2], 5, 5, 0, nullptr);
    ASSERT_GT(again, 0);
    EXPECT_EQ(prv_slot(again), prv_slot(first));
    EXPECT_EQ(prv_generation(again), prv_generation(first) + 1);

    EXPECT_EQ(Qx_Handle_Get(t, first, 5, 5), nullptr);
    EXPECT_EQ(Qx_Handle_Check(t, first, 5, 5), kqx_object_unavailable);
    EXPECT_EQ(Qx_Handle_Delete(t, first, 5), kqx_object_unavailable);
    EXPECT_EQ(Qx_Handle_GetOwner(t, first), QXAPPID_INVALID);
    EXPECT_EQ(Qx_Handle_Get(t, again, 5, 5), &s_objects[2]);
    EXPECT_EQ(Qx_Handle_GetMaxUsed(t), 2);
}

TEST_F(HandleTable, OwnerCheckAdmitsOwnerSystemAndSharedOnly) {
    tQxHandleTable* t = prv_new_table(4, 4, 4);
    tQxHandle own = Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, nullptr);
    tQxHandle shared = Qx_Handle_Create(t, &s_objects[1], 112, 5, 1, nullptr);
    ASSERT_GT(own, 0);
    ASSERT_GT(shared, 0);
    struct Case {
        tQxHandle handle;
        uint32_t caller;
        bool found;
    };
    const Case cases[] = {
        {own, 5, true},    {own, 112, true},  {own, 126, true},     {own, 6, false},
        {own, 111, false}, {own, 127, false}, {own, 0, false},      {own, 5, true},  // after the refusals
        {shared, 6, true}, {shared, 1, true}, {shared, 127, false},
    };
    for (const Case& c : cases) {
        void* got = Qx_Handle_Get(t, c.handle, c.caller, 5);
        EXPECT_EQ(got != nullptr, c.found) << "handle " << c.handle << " caller " << c.caller;
    }
    EXPECT_EQ(Qx_Handle_GetOwner(t, own), 5u);
}

TEST_F(HandleTable, TypeZeroMatchesAnyExpectedType) {
    tQxHandleTable* t = prv_new_table(4, 4, 4);
    tQxHandle any = Qx_Handle_Create(t, &s_objects[0], 5, 0, 0, nullptr);
    tQxHandle queue = Qx_Handle_Create(t, &s_objects[1], 5, 5, 0, nullptr);
    struct Case {
        tQxHandle handle;
        uint8_t expected;
        bool found;
    };
    const Case cases[] = {{any, 5, true}, {any, 21, true}, {any, 0, true}, {queue, 5, true}, {queue, 21, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Handle_Get(t, c.handle, 5, c.expected) != nullptr, c.found)
            << "handle " << c.handle << " as type " << int(c.expected);
    }
    EXPECT_EQ(Qx_Handle_GetType(t, queue), 5);
    EXPECT_EQ(Qx_Handle_GetType(t, 0), 0);
}

TEST_F(HandleTable, CreateRefusesBadArguments) {
    static tQxHandleTable never_initialised;
    tQxHandleTable* t = prv_new_table(4, 4, 4);
    struct Case {
        tQxHandleTable* table;
        void* object;
        uint32_t app;
        uint8_t shared;
        tQxHandle expected;
    };
    const Case cases[] = {
        {&never_initialised, &s_objects[0], 5, 0, kqx_handle_err_not_initialised},
        {t, nullptr, 5, 0, kqx_handle_err_bad_argument},
        {t, &s_objects[0], 127, 0, kqx_handle_err_bad_argument},
        {t, &s_objects[0], 0, 0, kqx_handle_err_bad_argument},
        {t, &s_objects[0], 200, 0, kqx_handle_err_bad_argument},
        {t, &s_objects[0], 5, 1, kqx_handle_err_not_permitted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Handle_Create(c.table, c.object, c.app, 5, c.shared, nullptr), c.expected) << "app " << c.app;
    }
    EXPECT_EQ(Qx_Handle_GetInUse(t), 0);
    EXPECT_EQ(Qx_Handle_Delete(&never_initialised, 1, 5), kqx_error);
    EXPECT_EQ(Qx_Handle_GetOwner(&never_initialised, 1), QXAPPID_INVALID);
    EXPECT_EQ(Qx_Handle_GetType(&never_initialised, 1), 127);
    EXPECT_EQ(Qx_Handle_FromEntry(&never_initialised, nullptr), kqx_handle_err_not_initialised);
}

TEST_F(HandleTable, QuotaLimitsEachApplicationApartFromTheSystem) {
    tQxHandleTable* t = prv_new_table(6, 1, 3);
    ASSERT_GT(Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, nullptr), 0);
    EXPECT_EQ(Qx_Handle_Create(t, &s_objects[1], 5, 5, 0, nullptr), kqx_handle_err_full);
    EXPECT_GT(Qx_Handle_Create(t, &s_objects[2], 6, 5, 0, nullptr), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(Qx_Handle_Create(t, &s_objects[3 + i], 112, 5, 0, nullptr), 0);
    }
    EXPECT_EQ(Qx_Handle_Create(t, &s_objects[6], 112, 5, 0, nullptr), kqx_handle_err_full);
    // Each system id has its own row against the system limit.
    EXPECT_GT(Qx_Handle_Create(t, &s_objects[7], 113, 5, 0, nullptr), 0);
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 5), 1);
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 112), 3);
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 7), 0);
}

TEST_F(HandleTable, AnEleventhApplicationWaitsForAQuotaRow) {
    tQxHandleTable* t = prv_new_table(20, 2, 20);
    std::vector<tQxHandle> held;
    for (uint32_t app = 1; app <= QX_HANDLE_QUOTA_ROWS; ++app) {
        held.push_back(Qx_Handle_Create(t, &s_objects[0], app, 0, 0, nullptr));
        ASSERT_GT(held.back(), 0);
    }
    EXPECT_EQ(Qx_Handle_Create(t, &s_objects[0], 11, 0, 0, nullptr), kqx_handle_err_full);
    ASSERT_EQ(Qx_Handle_Delete(t, held[0], 1), kqx_ok);  // application 1's row is free again
    EXPECT_GT(Qx_Handle_Create(t, &s_objects[0], 11, 0, 0, nullptr), 0);
}

TEST_F(HandleTable, DeleteChecksThePermissionOfTheCaller) {
    tQxHandleTable* t = prv_new_table(4, 4, 4);
    tQxHandle own = Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, prv_record_release);
    tQxHandle shared = Qx_Handle_Create(t, &s_objects[1], 112, 5, 1, prv_record_release);

    EXPECT_EQ(Qx_Handle_Delete(t, own, 6), kqx_object_unavailable);
    EXPECT_EQ(Qx_Handle_Delete(t, shared, 5), kqx_cluster_no_cluster);
    EXPECT_EQ(Qx_Handle_Delete(t, own, 0), kqx_object_unavailable);
    EXPECT_EQ(Qx_Handle_Delete(t, 0, 5), kqx_object_unavailable);
    EXPECT_EQ(Qx_Handle_Delete(t, static_cast<tQxHandle>(200), 5), kqx_object_unavailable);  // slot beyond the table
    EXPECT_TRUE(s_released.empty());
    EXPECT_EQ(Qx_Handle_Get(t, own, 5, 5), &s_objects[0]);

    // The system may delete an application's handle; the owner's quota row is freed.
    EXPECT_EQ(Qx_Handle_Delete(t, own, 112), kqx_ok);
    EXPECT_EQ(Qx_Handle_Delete(t, shared, 113), kqx_ok);
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 5), 0);
    EXPECT_EQ(Qx_Handle_GetInUse(t), 0);
    EXPECT_EQ(s_released, (std::vector<void*>{&s_objects[0], &s_objects[1]}));
}

TEST_F(HandleTable, ReleaseRunsOnceEvenWhenItFails) {
    tQxHandleTable* t = prv_new_table(2, 2, 2);
    tQxHandle h = Qx_Handle_Create(t, &s_objects[3], 5, 5, 0, prv_failing_release);
    EXPECT_EQ(Qx_Handle_Delete(t, h, 5), kqx_ok);
    EXPECT_EQ(Qx_Handle_Delete(t, h, 5), kqx_object_unavailable);
    EXPECT_EQ(s_released, std::vector<void*>{&s_objects[3]});
}

TEST_F(HandleTable, CleanupReleasesOnlyThatApplicationsHandlesAndFreesItsQuota) {
    tQxHandleTable* t = prv_new_table(8, 3, 8);
    std::vector<tQxHandle> of5;
    for (int i = 0; i < 3; ++i) {
        of5.push_back(Qx_Handle_Create(t, &s_objects[i], 5, 5, 0, prv_record_release));
    }
    tQxHandle of6 = Qx_Handle_Create(t, &s_objects[5], 6, 5, 0, prv_record_release);
    tQxHandle of112 = Qx_Handle_Create(t, &s_objects[6], 112, 5, 1, prv_record_release);
    EXPECT_EQ(Qx_Handle_Create(t, &s_objects[4], 5, 5, 0, nullptr), kqx_handle_err_full);

    EXPECT_EQ(Qx_Handle_CleanupHandlesForApp(5, t), kqx_ok);
    for (tQxHandle h : of5) {
        EXPECT_EQ(Qx_Handle_Get(t, h, 5, 5), nullptr);
    }
    EXPECT_EQ(s_released.size(), 3u);
    EXPECT_EQ(Qx_Handle_GetAppCount(t, 5), 0);
    EXPECT_EQ(Qx_Handle_Get(t, of6, 6, 5), &s_objects[5]);
    EXPECT_EQ(Qx_Handle_Get(t, of112, 6, 5), &s_objects[6]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(Qx_Handle_Create(t, &s_objects[i], 5, 5, 0, nullptr), 0);
    }
}

TEST_F(HandleTable, AnEndedApplicationIsCleanedUpInEveryTable) {
    tQxHandleTable* a = prv_new_table(4, 1, 4);
    tQxHandleTable* b = prv_new_table(4, 1, 4);
    tQxHandle in_a = Qx_Handle_Create(a, &s_objects[0], 9, 0, 0, prv_record_release);
    tQxHandle in_b = Qx_Handle_Create(b, &s_objects[1], 9, 0, 0, prv_record_release);
    tQxHandle other = Qx_Handle_Create(b, &s_objects[2], 10, 0, 0, prv_record_release);

    EXPECT_EQ(Qxsys_ResourceMgr_CleanupApp(9), kqx_ok);
    EXPECT_EQ(Qx_Handle_Get(a, in_a, 9, 0), nullptr);
    EXPECT_EQ(Qx_Handle_Get(b, in_b, 9, 0), nullptr);
    EXPECT_EQ(Qx_Handle_Get(b, other, 10, 0), &s_objects[2]);
    EXPECT_EQ(s_released.size(), 2u);
    EXPECT_GT(Qx_Handle_Create(a, &s_objects[0], 9, 0, 0, nullptr), 0);
}

TEST_F(HandleTable, FindNextWalksMatchingHandlesInSlotOrder) {
    tQxHandleTable* t = prv_new_table(6, 6, 6);
    tQxHandle h0 = Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, nullptr);
    tQxHandle h1 = Qx_Handle_Create(t, &s_objects[1], 6, 5, 0, nullptr);
    tQxHandle h2 = Qx_Handle_Create(t, &s_objects[2], 5, 21, 0, nullptr);
    tQxHandle h3 = Qx_Handle_Create(t, &s_objects[3], 5, 5, 0, nullptr);
    ASSERT_EQ(Qx_Handle_Delete(t, h1, 6), kqx_ok);

    std::vector<tQxHandle> all;
    for (tQxHandle h = Qx_Handle_FindNext(t, 0, QXAPPID_INVALID, 0); h != 0; h = Qx_Handle_FindNext(t, h, 127, 0)) {
        all.push_back(h);
    }
    EXPECT_EQ(all, (std::vector<tQxHandle>{h0, h2, h3}));
    EXPECT_EQ(Qx_Handle_FindNext(t, h0, 5, 5), h3);
    EXPECT_EQ(Qx_Handle_FindNext(t, h3, 5, 0), 0);
    EXPECT_EQ(Qx_Handle_FindNext(t, 0, 6, 0), 0);

    EXPECT_EQ(Qx_Handle_FromEntry(t, &t->entries[2]), h2);
    EXPECT_EQ(Qx_Handle_FromEntry(t, &t->entries[1]), 0);      // freed
    EXPECT_EQ(Qx_Handle_FromEntry(t, &t->entries[0] + 6), 0);  // past the table
}

TEST_F(HandleTable, InitTwiceKeepsTheTableAsItIs) {
    tQxHandleTable* t = prv_new_table(2, 2, 2);
    tQxHandle h = Qx_Handle_Create(t, &s_objects[0], 5, 5, 0, nullptr);
    EXPECT_EQ(Qx_Handle_Init(t, t->entries, 2, 2, 2, 0, "again"), kqx_ok);
    EXPECT_EQ(Qx_Handle_Get(t, h, 5, 5), &s_objects[0]);
    EXPECT_EQ(Qx_Handle_GetInUse(t), 1);
}

TEST_F(HandleTable, DumpPrintsTheTableAndDumpAllSkipsTheQueueTable) {
    tQxHandleTable* t = prv_new_table(3, 2, 3, "Dumped");
    tQxHandle h = Qx_Handle_Create(t, &s_objects[0], 5, 7, 0, nullptr);
    prv_new_table(1, 1, 1, "MQueue");

    ::testing::internal::CaptureStdout();
    Qx_Handle_DumpAll("Dumped");
    std::string out = ::testing::internal::GetCapturedStdout();
    char resource[16];
    std::snprintf(resource, sizeof(resource), "#%08X",
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&s_objects[0])));
    std::string expected =
        "Handles: Dumped\r\n"
        "Number of handles: 3, in use: 1, max used: 1, max app: 2  \r\n"
        "Appid: 5 handles used: 1\r\n"
        "Index: 0 HANDLE: " +
        std::to_string(h) + " APP: 5 TYPE: 7 RESOURCE: " + resource + "\r\n\r\n\r\n";
    EXPECT_EQ(out, expected);

    ::testing::internal::CaptureStdout();
    Qx_Handle_DumpAll("MQueue");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(HandleTable, ConcurrentCreateAndDeleteKeepTheCountsWhole) {
    tQxHandleTable* t = prv_new_table(64, 16, 64);
    std::vector<std::thread> threads;
    for (uint32_t app = 112; app < 116; ++app) {
        threads.emplace_back([t, app] {
            for (int round = 0; round < 2000; ++round) {
                tQxHandle h = Qx_Handle_Create(t, &s_objects[app - 112], app, 0, 0, nullptr);
                ASSERT_GT(h, 0);
                ASSERT_EQ(Qx_Handle_Get(t, h, app, 0), &s_objects[app - 112]);
                ASSERT_EQ(Qx_Handle_Delete(t, h, app), kqx_ok);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(Qx_Handle_GetInUse(t), 0);
    EXPECT_LE(Qx_Handle_GetMaxUsed(t), 4);
    for (uint32_t app = 112; app < 116; ++app) {
        EXPECT_EQ(Qx_Handle_GetAppCount(t, app), 0);
    }
}

using HandleTableDeathTest = HandleTable;

TEST_F(HandleTableDeathTest, MisconfiguredTablesEndTheProcess) {
    static tQxHandleTable t;
    static std::array<tQxHandleEntry, 4> entries;
    EXPECT_DEATH(Qx_Handle_Init(&t, entries.data(), 4, 1, 1, 0, "TooLongX"), "qx_handle.*\n.*line: 188");
    EXPECT_DEATH(Qx_Handle_Init(&t, entries.data(), 0, 0, 0, 0, "Zero"), "line: 203");
    EXPECT_DEATH(Qx_Handle_Init(&t, entries.data(), 4, 5, 1, 0, "Limit"), "line: 203");
    EXPECT_DEATH(Qx_Handle_Init(&t, nullptr, 4, 1, 1, 0, "NoMem"), "line: 203");
}

}  // namespace
