/*
 * Exercises the life of a stored record: admission, refusal, eviction, reference counting,
 * deferred deletion and recovery after a restart. Most tests store a record and then compare what
 * the different parts know of it: the file in the record folder, the section cache, the reference
 * count and the notices on the popup queue. Reading the popup queue also empties it, so a test
 * calls PopupMessages once to discard earlier notices before the step it wants to observe. Some
 * work runs from a queue and shows its effect after Pump.
 */
#include <gtest/gtest.h>

#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_record_store.h"
#include "qx_private/qx_switchboard/qx_switchboard_router.h"
#include "qx_private/qx_switchboard/qx_switchboard_section_cache.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"

using namespace swbtest;

namespace {
// A plain notification with an expiry, so that it can be evicted.
std::string Plain(uint32_t id, int64_t expiry) {
    // The expiry sits in section id + 1 and the text in id + 2, which is why the tests probe R + 2
    // to see whether a record is cached.
    return Record(id, {Section(id + 1, 33, Ttl(2, expiry))}, {Section(id + 2, 36, LenField(5, "hello"))});
}

bool InCache(uint32_t section_id) {
    uint32_t type = 0;
    return Qx_Switchboard_DataAccess_GetSectionType(section_id, &type) == kqx_ok;
}

// The router's removal and addition notices that reached the popup queue: (subtype, record id).
std::vector<std::pair<uint16_t, uint32_t>> Notices(const std::vector<QxTestMsg>& msgs) {
    std::vector<std::pair<uint16_t, uint32_t>> out;
    for (const QxTestMsg& m : msgs) {
        // For subtype 1, a routed event, the second value is the event id at offset 4; the other
        // subtypes carry the record id at offset 0.
        out.push_back({m.subtype, m.As<uint32_t>(m.subtype == 1 ? 4 : 0)});
    }
    return out;
}
}  // namespace

class SwbStore : public SwbTest {};

TEST_F(SwbStore, DuplicateIdGives17AndKeepsTheOldRecord) {
    const uint32_t R = kPhone | 16;
    std::string first = Plain(R, kStart + 1000);
    ASSERT_EQ(kqx_ok, Store(R, first));
    // The second record differs in its expiry alone, so comparing the file's bytes shows whether
    // it was overwritten.
    EXPECT_EQ(kqx_busy, Store(R, Plain(R, kStart + 5000)));
    EXPECT_EQ(first, ReadFile(RecordPath(R)));
    EXPECT_TRUE(InCache(R + 2));
}

TEST_F(SwbStore, RefusedRecordsAreRemoved) {
    struct Case {
        const char* what;
        uint32_t id;
        std::string bytes;
    };
    const uint32_t P = kPhone | 40;
    // Each case breaks one rule. The namespace is the top two bits of the id, so 40 is in
    // namespace 0 and 0xC0000040 in namespace 3.
    const Case cases[] = {
        {"namespace 0", 40, Record(40, {}, {})},
        {"namespace 3", 0xC0000040u, Record(0xC0000040u, {}, {})},
        {"id inside differs from the name", P, Plain(P + 100, kStart + 100)},
        {"expired one second ago", P + 10, Plain(P + 10, kStart - 1)},
        {"kind 2 without an expiry", P + 20, Record(P + 20, {Section(P + 21, 33, Ttl(2))}, {})},
    };
    for (const Case& c : cases) {
        EXPECT_NE(kqx_ok, Store(c.id, c.bytes)) << c.what;
        EXPECT_EQ("<missing>", ReadFile(RecordPath(c.id))) << c.what;
        // A stored record that nobody holds gives 0, so -99 shows that the store keeps no entry
        // for a refused id.
        EXPECT_EQ(-99, RefCount(c.id)) << c.what;
    }
}

TEST_F(SwbStore, ThirtyFirstRecordOnlyAfterEvictingTheOldest) {
    // Ids lie ten apart, so the section ids, record id + 1 and + 2, do not collide. At i == 5 the
    // id is kPhone | 150 and the expiry kStart + 100, well before kStart + 1000 and later for the
    // rest.
    for (uint32_t i = 0; i < 30; ++i) {
        // The fifth expires first, so it is the one to go.
        int64_t expiry = i == 5 ? kStart + 100 : kStart + 1000 + i;
        ASSERT_EQ(kqx_ok, Store(kPhone | (100 + i * 10), Plain(kPhone | (100 + i * 10), expiry))) << i;
    }
    PopupMessages();
    const uint32_t N = kPhone | 900;
    ASSERT_EQ(kqx_ok, Store(N, Plain(N, kStart + 5000)));
    EXPECT_EQ("<missing>", ReadFile(RecordPath(kPhone | 150)));
    EXPECT_FALSE(InCache((kPhone | 150) + 2));
    EXPECT_TRUE(InCache(N + 2));
    EXPECT_EQ(0, RefCount(N));
}

TEST_F(SwbStore, ThirtyFirstRecordFailsWhenNothingCanBeEvicted) {
    for (uint32_t i = 0; i < 30; ++i) {
        uint32_t id = kPhone | (100 + i * 10);
        // These records have no type 33 section and so no expiry, which leaves eviction nothing to
        // choose from.
        ASSERT_EQ(kqx_ok, Store(id, Record(id, {}, {Section(id + 1, 36, "")}))) << i;
    }
    const uint32_t N = kPhone | 900;
    // The new record is the one that gives way: the store is full, and the file written for it is
    // removed.
    EXPECT_EQ(kqx_no_resources, Store(N, Record(N, {}, {Section(N + 1, 36, "")})));
    EXPECT_EQ("<missing>", ReadFile(RecordPath(N)));
}

TEST_F(SwbStore, DeletingThirtyOneIdsGives1AndDeletesNothing) {
    const uint32_t R = kPhone | 16;
    ASSERT_EQ(kqx_ok, Store(R, Plain(R, kStart + 1000)));
    // The limit applies to the number of entries, not to distinct ids. It is checked before any
    // deletion, so R survives although its id is valid.
    std::vector<uint32_t> ids(31, R);
    EXPECT_EQ(kqx_invalid_param, Qx_Switchboard_RecordStore_DeleteRecords(ids.data(), 31, kqx_swb_client_mfgcmd));
    EXPECT_NE("<missing>", ReadFile(RecordPath(R)));
}

TEST_F(SwbStore, DeleteWhileReferencedWaitsForTheLastRelease) {
    const uint32_t R = kPhone | 16;
    ASSERT_EQ(kqx_ok, Store(R, Plain(R, kStart + 1000)));
    // Discards the addition notice, so that the single notice expected at the end is the removal.
    PopupMessages();
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_TakeReference(R, kqx_swb_client_popup_mgr));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_TakeReference(R, kqx_swb_client_notification_center));
    // With two references held, a successful delete only marks the record; file and cache entry
    // stay until both are given back.
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteRecord(R, kqx_swb_client_mfgcmd));
    EXPECT_TRUE(Qx_Switchboard_RecordStore_IsDeletePending(R));
    EXPECT_TRUE(InCache(R + 2)) << "still readable";
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_ReleaseReference(R, kqx_swb_client_popup_mgr));
    // Pumping after the first release as well proves that no removal was queued too early.
    Pump();
    EXPECT_TRUE(InCache(R + 2)) << "one reference left";
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_ReleaseReference(R, kqx_swb_client_notification_center));
    Pump();
    EXPECT_FALSE(InCache(R + 2));
    EXPECT_EQ("<missing>", ReadFile(RecordPath(R)));
    EXPECT_FALSE(Qx_Switchboard_RecordStore_IsDeletePending(R));
    auto notices = Notices(PopupMessages());
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(std::make_pair(uint16_t{2}, R), notices[0]);
}

TEST_F(SwbStore, ReferenceCountsNeverGoBelowZero) {
    const uint32_t R = kPhone | 16;
    ASSERT_EQ(kqx_ok, Store(R, Plain(R, kStart + 1000)));
    EXPECT_EQ(0, RefCount(R)) << "every reader gave its reference back";
    // A release at count 0 is an error and leaves the count alone. An id that is not stored gives
    // kqx_not_found instead.
    EXPECT_EQ(kqx_error, Qx_Switchboard_RecordStore_ReleaseReference(R, kqx_swb_client_popup_mgr));
    EXPECT_EQ(0, RefCount(R));
    EXPECT_EQ(kqx_not_found, Qx_Switchboard_RecordStore_ReleaseReference(kPhone | 999, kqx_swb_client_popup_mgr));
}

TEST_F(SwbStore, SeveralRemovalsGiveOneNoticeWithIdZero) {
    uint32_t ids[3] = {kPhone | 100, kPhone | 200, kPhone | 300};
    for (uint32_t id : ids) {
        ASSERT_EQ(kqx_ok, Store(id, Plain(id, kStart + 1000)));
    }
    PopupMessages();
    ASSERT_EQ(kqx_ok, Qx_Switchboard_RecordStore_DeleteRecords(ids, 3, kqx_swb_client_mfgcmd));
    auto notices = Notices(PopupMessages());
    ASSERT_EQ(1u, notices.size());
    // A batch is announced once, and id 0 takes the place of a single record's id. Compare the
    // deferred delete above, whose notice carries R.
    EXPECT_EQ(std::make_pair(uint16_t{2}, 0u), notices[0]);
}

TEST_F(SwbStore, AdmissionAnnouncesCacheThenSchedulerThenRouter) {
    const uint32_t R = kPhone | 16;
    // A kind 0 scheduler section is dispatched during the save, which puts its event on the same
    // queue as the addition notice and so makes the order visible.
    std::string bytes = Record(R, {Section(R + 1, 32, Scheduler(0, {Event(48, R + 3)}))},
                               {Section(R + 3, 34, LenField(1, Event(49, 1)))});
    ASSERT_EQ(kqx_ok, Store(R, bytes));
    // The scheduler found the section in the cache and routed event 48 before the
    // router told the popup queue of the addition.
    auto notices = Notices(PopupMessages());
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(std::make_pair(uint16_t{1}, 48u), notices[0]);
    EXPECT_EQ(std::make_pair(uint16_t{3}, R), notices[1]);
}

TEST_F(SwbStore, RestartRemovesMarkedRecordsAndRebuildsTheCache) {
    const uint32_t A = kPhone | 100;
    const uint32_t B = kPhone | 200;
    ASSERT_EQ(kqx_ok, Store(A, Plain(A, kStart + 1000)));
    ASSERT_EQ(kqx_ok, Store(B, Plain(B, kStart + 1000)));
    // An empty file named after the id in this folder is the mark of a pending delete. Writing it
    // by hand stands for a delete that was cut short by the restart.
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile(
                          (std::string(QX_SWB_DELETE_PENDING_FOLDER) + "/" + std::to_string(A)).c_str(), "", 0));
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile((std::string(QX_SWB_RECORD_FOLDER) + "/notes.txt").c_str(), "x", 1));
    const uint32_t Broken = kPhone | 300;
    // Two bytes are too short for a record, so the restart has to remove this file. The name is a
    // valid id, unlike notes.txt and the names with a leading zero, which stay.
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile(RecordPath(Broken).c_str(), "\x0d\x01", 2));
    // Names with a leading zero are no record's file name, even when their
    // digits read as a stored record's id: they must not touch that record.
    const std::string zero_b = std::string(QX_SWB_RECORD_FOLDER) + "/0" + std::to_string(B);
    const std::string zero_c = std::string(QX_SWB_RECORD_FOLDER) + "/0" + std::to_string(kPhone | 400);
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile(zero_b.c_str(), "\x0d\x01", 2));
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile(zero_c.c_str(), "\x0d\x01", 2));
    // A restart: the subsystem starts again over the same folder.
    Qx_Switchboard_EarlyInit();
    ASSERT_EQ(kqx_ok, Qx_Switchboard_Init());
    // Init leaves the files unread; the cache is filled by queued work that runs in the Pump
    // below.
    EXPECT_FALSE(InCache(B + 2)) << "the cache starts empty";
    Pump();
    EXPECT_EQ("<missing>", ReadFile(RecordPath(A)));
    EXPECT_EQ("<missing>", ReadFile(RecordPath(Broken)));
    EXPECT_FALSE(Qx_Switchboard_RecordStore_IsDeletePending(A));
    EXPECT_TRUE(InCache(B + 2));
    EXPECT_FALSE(InCache(A + 2));
    EXPECT_EQ(0, RefCount(B));
    EXPECT_EQ("x", ReadFile(std::string(QX_SWB_RECORD_FOLDER) + "/notes.txt"));
    EXPECT_NE("<missing>", ReadFile(RecordPath(B)));
    EXPECT_EQ("\x0d\x01", ReadFile(zero_b)) << "skipped like any file that is no record";
    EXPECT_EQ("\x0d\x01", ReadFile(zero_c));
}

TEST_F(SwbStore, TruncatedFileGives14AndReleasesItsReference) {
    const uint32_t R = kPhone | 16;
    ASSERT_EQ(kqx_ok, Store(R, Plain(R, kStart + 1000)));
    // The file is replaced behind the store's back, so the cache still lists R + 2. The lookup
    // gets as far as the file, finds it too short and must give back its reference on that failure
    // path too.
    ASSERT_EQ(kqx_ok, Qxutil_FileSystem_WriteFile(RecordPath(R).c_str(), "\x0d", 1));
    uint32_t rid = 0, len = 0;
    FILE* f = nullptr;
    EXPECT_EQ(kqx_not_found, Qx_Switchboard_DataAccess_GetSectionById(R + 2, &rid, &f, &len, kqx_swb_client_mfgcmd));
    EXPECT_EQ(0, RefCount(R));
}
