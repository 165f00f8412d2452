/*
 * Tests the section cache by itself and then the lookups and iterators built on it. The cache
 * collects inserts and deletions until a commit, which puts the entries in order and changes the
 * generation number. A random test repeats the same changes on a plain map and set and compares
 * both after each commit. The data access tests store real records and check that iteration stops
 * once the cache has changed underneath it.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "qx_private/qx_switchboard/qx_switchboard_data_access.h"
#include "qx_private/qx_switchboard/qx_switchboard_section_cache.h"
#include "qx_private/qx_switchboard/tests/qx_switchboard_fixture.h"

using namespace swbtest;

TEST(SwbSectionCache, RandomAdmitAndDeleteKeepOrderAndIndex) {
    Qx_Switchboard_SectionCache_Init();
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // The map is sorted by section id, the order the cache must give, so both can be walked in
    // step below.
    std::map<uint32_t, uint32_t> model;  // section id -> record id
    std::set<uint32_t> records;
    uint32_t next_record = 1;
    for (int round = 0; round < 400; ++round) {
        // About two rounds in three add a record. With nothing to delete, a round always tries to
        // add.
        if (records.empty() || rng() % 3 != 0) {
            uint32_t record = next_record++;
            uint32_t n = 1 + rng() % 6;
            // Checked before the first insert, so that a record is not left half inserted. The
            // skipped record id is simply not used.
            if (Qx_Switchboard_SectionCache_GetFreeCount() < n) {
                continue;
            }
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t section = 0;
                // Draws again until the id is unused, because the cache refuses a section id it
                // already holds.
                do {
                    section = 1 + rng() % 100000;
                } while (model.count(section) != 0);
                ASSERT_EQ(kqx_ok, Qx_Switchboard_SectionCache_InsertSection(section, record, 32 + rng() % 9,
                                                                            rng() % 2001, rng() % 2001));
                model[section] = record;
            }
            records.insert(record);
        } else {
            auto it = records.begin();
            std::advance(it, rng() % records.size());
            ASSERT_EQ(kqx_ok, Qx_Switchboard_SectionCache_MarkRecordDeleted(*it));
            for (auto m = model.begin(); m != model.end();) {
                // erase returns the next element, so the iterator stays valid while the deleted
                // record's sections are removed.
                m = m->second == *it ? model.erase(m) : std::next(m);
            }
            records.erase(it);
        }
        Qx_Switchboard_SectionCache_Commit();
        ASSERT_EQ(model.size(), Qx_Switchboard_SectionCache_GetCount());
        // Section order and lookups.
        uint16_t pos = QX_SWB_CACHE_START;
        auto expect = model.begin();
        while (const tQxSwbSectionCacheEntry* e = Qx_Switchboard_SectionCache_NextEntry(&pos)) {
            // Stops before expect->first would be read past the end, if the cache returns more
            // entries than the model has.
            ASSERT_NE(expect, model.end());
            // The entries are packed: copy the fields out before comparing.
            const uint32_t section_id = e->section_id;
            const uint32_t record_id = e->record_id;
            ASSERT_EQ(expect->first, section_id);
            ASSERT_EQ(expect->second, record_id);
            ASSERT_EQ(e, Qx_Switchboard_SectionCache_Find(e->section_id));
            ++expect;
        }
        // Catches the opposite case, a cache walk that ends too soon.
        ASSERT_EQ(expect, model.end());
        // Record index: ascending records, each with exactly its sections.
        uint16_t rpos = QX_SWB_CACHE_START;
        auto rec = records.begin();
        // Id 0 ends the walk, which is why the model numbers its records from 1.
        while (uint32_t id = Qx_Switchboard_SectionCache_NextRecordId(&rpos)) {
            ASSERT_NE(rec, records.end());
            ASSERT_EQ(*rec, id);
            size_t seen = 0;
            uint16_t spos = QX_SWB_CACHE_START;
            while (const tQxSwbSectionCacheEntry* e = Qx_Switchboard_SectionCache_NextOfRecord(id, &spos)) {
                const uint32_t record_id = e->record_id;  // packed: copy before comparing
                ASSERT_EQ(id, record_id);
                ++seen;
            }
            size_t want = 0;
            for (const auto& m : model) {
                want += m.second == id ? 1 : 0;
            }
            ASSERT_EQ(want, seen);
            ++rec;
        }
        ASSERT_EQ(rec, records.end());
    }
}

TEST(SwbSectionCache, InsertRulesAndCommitOfDeletedOnly) {
    Qx_Switchboard_SectionCache_Init();
    // 2000 is the largest value accepted for either of the last two arguments; 2001 is refused in
    // both places.
    EXPECT_EQ(kqx_invalid_param, Qx_Switchboard_SectionCache_InsertSection(1, 1, 32, 2001, 0));
    EXPECT_EQ(kqx_invalid_param, Qx_Switchboard_SectionCache_InsertSection(1, 1, 32, 0, 2001));
    EXPECT_EQ(kqx_ok, Qx_Switchboard_SectionCache_InsertSection(7, 1, 32, 2000, 2000));
    // The first insert counts at once, even before a commit, and the other record id makes no
    // difference.
    EXPECT_EQ(kqx_busy, Qx_Switchboard_SectionCache_InsertSection(7, 2, 32, 0, 0)) << "same id before a commit";
    EXPECT_EQ(kqx_ok, Qx_Switchboard_SectionCache_MarkRecordDeleted(1));
    EXPECT_EQ(kqx_not_found, Qx_Switchboard_SectionCache_MarkRecordDeleted(1));
    EXPECT_EQ(kqx_ok, Qx_Switchboard_SectionCache_InsertSection(7, 2, 32, 0, 0)) << "after the first was flagged";
    Qx_Switchboard_SectionCache_MarkRecordDeleted(2);
    // Both entries for section 7 are flagged by now, so this commit has nothing to keep. It must
    // still empty the cache and raise the generation by one.
    uint32_t gen = Qx_Switchboard_SectionCache_GetGeneration();
    Qx_Switchboard_SectionCache_Commit();
    EXPECT_EQ(0u, Qx_Switchboard_SectionCache_GetCount());
    EXPECT_EQ(900u, Qx_Switchboard_SectionCache_GetFreeCount());
    EXPECT_EQ(gen + 1, Qx_Switchboard_SectionCache_GetGeneration());
    // Nothing is committed in this loop, so pending inserts use up the 900 places too. The ids run
    // from 100 to 999, so 5000 is refused for lack of room and not as a duplicate.
    for (uint32_t i = 0; i < 900; ++i) {
        ASSERT_EQ(kqx_ok, Qx_Switchboard_SectionCache_InsertSection(100 + i, 5, 33, 0, 0));
    }
    EXPECT_EQ(kqx_no_resources, Qx_Switchboard_SectionCache_InsertSection(5000, 5, 33, 0, 0));
}

class SwbDataAccess : public SwbTest {};

TEST_F(SwbDataAccess, RecordWithASectionPastByte2000IsRefused) {
    const uint32_t R = kPhone | 1;
    // The padding makes the first section longer than 2000 bytes by itself, so the second starts
    // beyond that point.
    std::string pad = LenField(5, std::string(2100, 'x'));
    std::string bytes = Record(R, {}, {Section(R + 1, 36, pad), Section(R + 2, 36, LenField(5, "t"))});
    EXPECT_EQ(kqx_object_unavailable, Store(R, bytes));
    EXPECT_EQ("<missing>", ReadFile(RecordPath(R)));
    uint32_t type = 0;
    // The record is refused as a whole; none of its short second section may remain in the cache.
    EXPECT_EQ(kqx_not_found, Qx_Switchboard_DataAccess_GetSectionType(R + 2, &type));
}

TEST_F(SwbDataAccess, IteratorFailsAfterACommitAndFiltersByClass) {
    const uint32_t A = kPhone | 100;
    ASSERT_EQ(kqx_ok, Store(A, Record(A, {Section(A + 1, 33, Ttl(0))}, {Section(A + 2, 41, "")})));
    tQxSwbRecordIter it = {};
    ASSERT_EQ(kqx_ok, Qx_Switchboard_DataAccess_RecordIterInit(&it, 0));
    const uint32_t B = kPhone | 200;
    // Storing B commits the cache and may move entries, so the iterator started before it must
    // report the change and not go on from an old position.
    ASSERT_EQ(kqx_ok, Store(B, Record(B, {}, {Section(B + 1, 36, "")})));
    uint32_t id = 0;
    EXPECT_EQ(kqx_swb_cache_changed, Qx_Switchboard_DataAccess_RecordIterNext(&it, &id));

    tQxSwbSectionIter sit = {};
    // The 1 and the type 32 are refused together; the same call with 0 in the last place works.
    EXPECT_EQ(kqx_invalid_param, Qx_Switchboard_DataAccess_SectionIterInit(&sit, 0, 1, 32));
    ASSERT_EQ(kqx_ok, Qx_Switchboard_DataAccess_SectionIterInit(&sit, 0, 1, 0));
    std::vector<uint32_t> seen;
    uint32_t sid = 0;
    while (Qx_Switchboard_DataAccess_SectionIterNext(&sit, &sid, nullptr) == kqx_ok) {
        seen.push_back(sid);
    }
    // The iterator was started after B was stored, so it is current. It passes over A's type 41
    // section and B's type 36 section and gives just the type 33 one.
    EXPECT_EQ(std::vector<uint32_t>({A + 1}), seen) << "type 41 has no class";
}
