/*
 * Exercises the alarm table against a simulated store and a fake clock, with Monday 2 March 2026,
 * 06:00 local, as the starting moment. The fixture empties the store and loads the table before
 * each test; tests then add alarms through the interface or write raw records, and run
 * Qx_UserAlarms_Init again to act out a restart. A plain listener function collects change reports
 * in a global vector, so a test clears it just before the call it wants to observe. The occurrence
 * tests reuse the same fixture and check which time the table reports as next or previous.
 */
#include "qx_private/qx_system/qx_alarms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qx_private/qx_system/tests/qx_alarm_test_env.h"

using namespace alarmtest;

namespace {

// Packs the time of day in seconds above an enabled flag in bit 0: 07:15 enabled is 26100 * 2 + 1
// = 52201. In day_flags bit 0 is Monday and bit 4 Friday, while 0x80 makes the alarm repeat, so
// 0x9F rings Monday to Friday every week and 0x02 is a single Tuesday.
tQxAlarm Weekly(uint32_t hour, uint32_t minute, uint8_t day_flags, bool enabled = true) {
    tQxAlarm a{};
    a.time = ((hour * 3600 + minute * 60) << 1) | (enabled ? 1u : 0u);
    a.day_flags = day_flags;
    a.snooze_sec = 540;
    a.snooze_num = 3;
    return a;
}

struct tListenerCall {
    uint32_t kind;
    uint64_t id;
};
// Global because Record is passed as a plain function and has no fixture to write to; it outlives
// each test, so SetUp empties it.
std::vector<tListenerCall> g_calls;
// A null id is recorded as 0, so a report without an alarm can still be counted.
void Record(uint32_t, uint32_t kind, const uint64_t* id) { g_calls.push_back({kind, id != nullptr ? *id : 0}); }

class AlarmTable : public ::testing::Test {
protected:
    // The order matters: the store is emptied and the clock set before Init, because Init loads
    // the records and drops dated alarms according to the current time. Listening starts last, on
    // an empty call list.
    void SetUp() override {
        InitPlatformOnce();
        Qx_UserAlarms_ResetForTest();  // an empty store, as on a watch that never had alarms
        FakeClock_Install(Monday0600(), 0);
        Qx_UserAlarms_Init();
        g_calls.clear();
        ASSERT_EQ(kqx_ok, Qx_UserAlarms_RegisterListener(Record));
    }
    void TearDown() override { FakeClock_Uninstall(); }

    // Takes the alarm by value because SetNew wants a pointer it may write through. A failed
    // ASSERT leaves just this helper, not the test that called it.
    void Add(tQxAlarm a) { ASSERT_EQ(kqx_ok, Qx_UserAlarms_SetNew(&a, Monday0600())); }

    // Writes raw table and map records, as an older system would have left them.
    void Store(const std::vector<uint8_t>& table, const std::vector<uint8_t>* map) {
        // The length comes from the vector, so a test can store records of any version or size.
        ASSERT_EQ(kqx_ok,
                  Qx_Kv_Write(SystemStore(), kqx_kv_key_alarms, static_cast<uint16_t>(table.size()), table.data()));
        // The old map goes first, so that a null map really leaves a table without one. The result
        // is ignored because there may be nothing to delete.
        Qx_Kv_Delete(SystemStore(), kqx_kv_key_alarm_app_map);
        if (map != nullptr) {
            ASSERT_EQ(kqx_ok, Qx_Kv_Write(SystemStore(), kqx_kv_key_alarm_app_map, static_cast<uint16_t>(map->size()),
                                          map->data()));
        }
    }
};

// Both lengths grow by a fixed step for each alarm: the table is 16 + 46 * n bytes (108 for two,
// 154 for three) and the map 4 + 8 * n (20 and 28).
TEST_F(AlarmTable, SavedLengthsFollowTheCountAndLoadBackUnchanged) {
    struct {
        int alarms;
        uint16_t table_length;
        uint16_t map_length;
    } const cases[] = {{2, 108, 20}, {3, 154, 28}};
    for (const auto& c : cases) {
        // Init at the end of the previous round has loaded its alarms again; without this the
        // second round would hold five instead of three.
        Qx_UserAlarms_Clear(0);
        for (int i = 0; i < c.alarms; i++) {
            Add(Weekly(7, i, 0x9F));
        }
        ASSERT_EQ(kqx_ok, Qx_UserAlarms_Save());
        EXPECT_EQ(c.table_length, StoredLength(kqx_kv_key_alarms)) << c.alarms;
        EXPECT_EQ(c.map_length, StoredLength(kqx_kv_key_alarm_app_map)) << c.alarms;
        // GetByIndex points into the live table, which Init is about to refill, so the comparison
        // needs a copy. Copying from index 0 relies on the alarms lying one after another.
        std::vector<tQxAlarm> before(c.alarms);
        memcpy(before.data(), Qx_UserAlarms_GetByIndex(0), sizeof(tQxAlarm) * c.alarms);
        Qx_UserAlarms_Init();
        ASSERT_EQ(c.alarms, Qx_UserAlarms_GetCount());
        EXPECT_EQ(0, memcmp(before.data(), Qx_UserAlarms_GetByIndex(0), sizeof(tQxAlarm) * c.alarms));
        EXPECT_EQ(c.alarms, Qx_UserAlarms_GetAppMap()->map_count);
    }
}

TEST_F(AlarmTable, VersionOneRecordMigratesWithFreshIdsAndItsMap) {
    // A version-one record has no version field here: four bytes, then the count in byte 4, then
    // eight bytes for each alarm.
    std::vector<uint8_t> v1 = {0, 0, 0, 0, 3};
    for (uint8_t i = 0; i < 3; i++) {
        tQxAlarm a = Weekly(6 + i, 30, 0x9F);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
        v1.insert(v1.end(), p, p + 8);
    }
    // 5 + 3 * 8 is 29 bytes, and this brings the record to 30.
    v1.push_back(0);  // even length
    // Count 2, then eight bytes for each entry: the alarm index, three zero bytes and the
    // application id, low byte first. Alarm 0 belongs to 5 and alarm 1 to 112; the third alarm has
    // no entry.
    std::vector<uint8_t> map = {2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 112, 0, 0, 0};
    Store(v1, &map);
    std::string log = LogDuring([] { Qx_UserAlarms_Init(); });
    EXPECT_NE(std::string::npos, log.find("Qx_UserAlarms_Read: Alarms migrated from V1 to V5.")) << log;
    ASSERT_EQ(3, Qx_UserAlarms_GetCount());
    for (uint8_t i = 0; i < 3; i++) {
        const tQxAlarm* a = Qx_UserAlarms_GetByIndex(i);
        // Migration numbers the alarms from 1 in the low half of the id and starts the high half
        // at 1. The unary plus hands the macro a copied value, since a packed field could not be
        // bound to a reference.
        EXPECT_EQ(QxAlarm_MakeId(1, i + 1u), +a->id);
        EXPECT_EQ(i, a->index);
        EXPECT_EQ(QX_ALARM_NO_ENTRY, a->entry_slot);
        EXPECT_EQ((6u + i) * 3600 + 1800, QxAlarm_TimeOfDay(a));
        EXPECT_EQ(540, +a->snooze_sec);
    }
    const tQxAlarmAppMap* m = Qx_UserAlarms_GetAppMap();
    ASSERT_EQ(2, m->map_count);
    EXPECT_EQ(5u, +m->entries[0].app_id);
    EXPECT_EQ(1, m->entries[1].alarm_index);
    EXPECT_EQ(112u, +m->entries[1].app_id);
}

TEST_F(AlarmTable, VersionFiveKeepsHeaderAndFieldsUpToSmartWake) {
    // The repeat bit matters: Init clears the days of one-shot alarms, which would spoil the byte
    // comparison below.
    tQxAlarm a = Weekly(7, 15, 0x81);
    a.id = QxAlarm_MakeId(4, 9);
    a.creation_ts = 1234;
    a.smart_wake_mins = 20;
    // The header is 17 bytes: last evaluation time at 0, the bytes 00 AA at 4, the version at 6, a
    // mask at 8, the next id at 12 and the count at 16. The next id, 10, is one above the alarm's
    // own 9.
    std::vector<uint8_t> v5(17, 0);
    uint32_t last_eval = 777, mask = 0, next_id = 10;
    memcpy(&v5[0], &last_eval, 4);
    v5[4] = 0x00;
    v5[5] = 0xAA;
    v5[6] = 5;
    memcpy(&v5[8], &mask, 4);
    memcpy(&v5[12], &next_id, 4);
    v5[16] = 1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
    // An entry of this version is the first 39 bytes of today's struct, so fields behind them,
    // such as has_date, are not in the record and must come back as zero.
    v5.insert(v5.end(), p, p + 39);
    std::vector<uint8_t> map = {0, 1, 0, 0, 0, 0, 0, 0, 112, 0, 0, 0};
    Store(v5, &map);
    Qx_UserAlarms_Init();
    ASSERT_EQ(1, Qx_UserAlarms_GetCount());
    const tQxAlarm* b = Qx_UserAlarms_GetByIndex(0);
    EXPECT_EQ(0, memcmp(&a, b, 39));
    EXPECT_EQ(0, b->has_date);
    EXPECT_EQ(777u, Qx_UserAlarms_GetLastEvalTime());
}

TEST_F(AlarmTable, BrokenRecordsEmptyTheTableWithTheirLogLine) {
    // A count of 18 is one more than the table holds, for either version, while version 3 is
    // rejected although its count is fine.
    struct {
        uint8_t version;
        uint8_t count;
        const char* line;
    } const cases[] = {
        {6, 18, "Qx_UserAlarms_Read: Invalid V6 entry in KV store!"},
        {5, 18, "Qx_UserAlarms_Read: Invalid V5 entry in KV store!"},
        {3, 1, "Qx_UserAlarms_Read: Invalid version in KV store!"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> record(18 + 46, 0);
        record[4] = 0x00;
        record[5] = 0xAA;
        record[6] = c.version;
        record[16] = c.count;
        // An empty map is stored too, so the failure comes from the table record and not from a
        // missing map.
        std::vector<uint8_t> map(4, 0);
        Store(record, &map);
        std::string log = LogDuring([] { Qx_UserAlarms_Init(); });
        EXPECT_NE(std::string::npos, log.find(c.line)) << log;
        EXPECT_NE(std::string::npos, log.find("Any Alarms have been purged.")) << log;
        EXPECT_EQ(0, Qx_UserAlarms_GetCount());
    }
}

// A missing map used to wipe every alarm; the alarms now stay, owned by the system.
TEST_F(AlarmTable, TableWithoutItsMapKeepsItsAlarmsAsSystemAlarms) {
    Add(Weekly(7, 0, 0x9F));
    Add(Weekly(8, 0, 0x9F));
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_Save());
    ASSERT_EQ(kqx_ok, Qx_Kv_Delete(SystemStore(), kqx_kv_key_alarm_app_map));
    Qx_UserAlarms_Init();
    ASSERT_EQ(2, Qx_UserAlarms_GetCount());
    const tQxAlarmAppMap* m = Qx_UserAlarms_GetAppMap();
    ASSERT_EQ(2, m->map_count);
    EXPECT_EQ(1, m->entries[1].alarm_index);
    EXPECT_EQ(QXAPPID_SYSTEM, +m->entries[1].app_id);
    // Clean removes alarms whose application is gone, so this shows that the system id counts as
    // present.
    EXPECT_EQ(kqx_ok, Qx_UserAlarms_Clean());
    EXPECT_EQ(2, Qx_UserAlarms_GetCount());
}

TEST_F(AlarmTable, CleanDeletesAlarmsOfApplicationsThatAreGone) {
    Add(Weekly(7, 0, 0x9F));
    Add(Weekly(8, 0, 0x9F));
    // Alarm 0, at 07:00, changes owner while the one at 08:00 keeps its own. After Clean the
    // survivor moves from index 1 to 0, and its map entry has to follow.
    Qx_UserAlarms_AppMapSet(0, 42);  // never installed here
    EXPECT_EQ(kqx_ok, Qx_UserAlarms_Clean());
    ASSERT_EQ(1, Qx_UserAlarms_GetCount());
    EXPECT_EQ(8u * 3600, QxAlarm_TimeOfDay(Qx_UserAlarms_GetByIndex(0)));
    EXPECT_EQ(0, Qx_UserAlarms_GetAppMap()->entries[0].alarm_index);
}

TEST_F(AlarmTable, DeletingTheFirstRenumbersSlotsAndMap) {
    for (int i = 0; i < 3; i++) {
        Add(Weekly(7, i, 0x9F));
    }
    // Held by value, because after the deletion index 1 refers to a different alarm.
    uint64_t second = Qx_UserAlarms_GetByIndex(1)->id;
    g_calls.clear();
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_Delete(0, 0));
    ASSERT_EQ(2, Qx_UserAlarms_GetCount());
    EXPECT_EQ(0, Qx_UserAlarms_GetByIndex(0)->index);
    EXPECT_EQ(1, Qx_UserAlarms_GetByIndex(1)->index);
    EXPECT_EQ(second, +Qx_UserAlarms_GetByIndex(0)->id);
    const tQxAlarmAppMap* m = Qx_UserAlarms_GetAppMap();
    ASSERT_EQ(2, m->map_count);
    EXPECT_EQ(0, m->entries[0].alarm_index);
    EXPECT_EQ(1, m->entries[1].alarm_index);
    // The freed entry behind the last one is marked as unused, not left with its old index.
    EXPECT_EQ(QX_ALARM_NO_ENTRY, m->entries[2].alarm_index);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(uint32_t{kqx_alarm_change_deleted}, g_calls[0].kind);
    // Two alarms remain, so index 2 is just past the end.
    EXPECT_EQ(kqx_error, Qx_UserAlarms_Delete(2, 0));
}

TEST_F(AlarmTable, OddLengthTokenIsStoredEvenAndReadBackTerminated) {
    Add(Weekly(7, 0, 0x9F));
    uint64_t before = Qx_UserAlarms_GetByIndex(0)->id;
    // Both lengths include the terminator. The message has an even 8 bytes and is stored whole;
    // the token has 5 and is stored as 4, without its terminator.
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_SetMsgAndToken(0, "wake up", 8, "abcd", 5));
    EXPECT_EQ(4, StoredLength(kqx_kv_key_alarm_token_base));
    EXPECT_EQ(8, StoredLength(kqx_kv_key_alarm_message_base));
    // The high half of the id counts changes, and setting two texts raises it by 2.
    EXPECT_EQ(QxAlarm_IdHi(before) + 2, QxAlarm_IdHi(+Qx_UserAlarms_GetByIndex(0)->id));
    char buffer[64];
    // Filled with a visible character so that the terminator must come from the read; in a zeroed
    // buffer a missing one would go unnoticed.
    memset(buffer, 'x', sizeof buffer);
    uint16_t length = 0;
    EXPECT_EQ(kqx_ok, Qx_UserAlarms_GetAlertToken(0, sizeof buffer, buffer, &length));
    EXPECT_STREQ("abcd", buffer);
    EXPECT_EQ(5, length);
    char small[4];
    // A short buffer gets what fits, still terminated: three characters and the zero byte.
    EXPECT_EQ(kqx_kv_more_data_than_allocated, Qx_UserAlarms_GetAlertMessage(0, sizeof small, small, &length));
    EXPECT_STREQ("wak", small);
    // With size 0 and no buffer the call acts as a length query and reports the full 8.
    EXPECT_EQ(kqx_kv_more_data_than_allocated, Qx_UserAlarms_GetAlertMessage(0, 0, nullptr, &length));
    EXPECT_EQ(8, length);
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_Delete(0, 0));
    EXPECT_EQ(0, StoredLength(kqx_kv_key_alarm_token_base)) << "side entries go with the alarm";
}

TEST_F(AlarmTable, EighteenthAlarmIsRefused) {
    for (int i = 0; i < 17; i++) {
        Add(Weekly(7, i, 0x9F));
    }
    tQxAlarm extra = Weekly(9, 0, 0x9F);
    // A full table answers with invalid_param, unlike an alarm with contradictory fields, which
    // gives kqx_error.
    EXPECT_EQ(kqx_invalid_param, Qx_UserAlarms_SetNew(&extra, 0));
    EXPECT_EQ(17, Qx_UserAlarms_GetCount());
    EXPECT_EQ(17, Qx_UserAlarms_GetAppMap()->map_count);
}

TEST_F(AlarmTable, ChangesCallListenersOnlyWhenSomethingChanged) {
    Add(Weekly(7, 0, 0x9F, false));
    tQxAlarm copy = *Qx_UserAlarms_GetByIndex(0);
    uint64_t id = copy.id;
    g_calls.clear();
    // Setting identical contents succeeds but is no change: the new time 500 is not taken over,
    // the id stays and nobody is called.
    EXPECT_EQ(kqx_ok, Qx_UserAlarms_SetAlarm(0, &copy, 500));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(id, +Qx_UserAlarms_GetByIndex(0)->id);

    copy.time |= 1;  // enable
    copy.is_smart_wake = 1;
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_SetAlarm(0, &copy, 900));
    const tQxAlarm* a = Qx_UserAlarms_GetByIndex(0);
    EXPECT_EQ(900u, +a->creation_ts);
    // The smart wake flag set above is not kept for this alarm, whose smart_wake_mins is 0.
    EXPECT_EQ(0, a->is_smart_wake);
    // A real change raises the high half from 1 to 2 and leaves the low half alone, so the low
    // half still identifies the alarm.
    EXPECT_EQ(QxAlarm_MakeId(2, QxAlarm_IdLo(id)), +a->id);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(id, +g_calls[0].id) << "listeners get the id from before the change";

    // Unlike SetAlarm, SetEnabled reports an error when the alarm is already in the requested
    // state.
    EXPECT_EQ(kqx_error, Qx_UserAlarms_SetEnabled(0, true, 1000)) << "already enabled";
    EXPECT_EQ(kqx_ok, Qx_UserAlarms_SetEnabled(0, false, 1000));
    EXPECT_EQ(900u, +Qx_UserAlarms_GetByIndex(0)->creation_ts) << "disabling keeps the creation time";

    tQxAlarm bad = Weekly(7, 0, 0x80);
    EXPECT_EQ(kqx_error, Qx_UserAlarms_SetNew(&bad, 0)) << "repeating without days";
    bad.day_flags = 0x81;
    bad.has_date = 1;
    EXPECT_EQ(kqx_error, Qx_UserAlarms_SetAlarm(0, &bad, 0)) << "repeating with a date";
}

TEST_F(AlarmTable, StartUpCheckClearsOneShotDaysAndDropsDatesThatCannotRing) {
    // Tuesday without the repeat bit; the next alarm is a Monday one, so clearing cannot depend on
    // the day being today.
    tQxAlarm one_shot = Weekly(7, 0, 0x02);
    Add(one_shot);
    Add(Weekly(8, 0, 0x01));
    tQxAlarm past = Weekly(5, 0, 0);  // dated 05:00 today, already gone at 06:00
    past.has_date = 1;
    // Dates are written day, month, year, so the later {2, 13, 2026} has an impossible month.
    past.date = {2, 3, 2026};
    Add(past);
    tQxAlarm bad_date = Weekly(5, 0, 0);
    bad_date.has_date = 1;
    bad_date.date = {2, 13, 2026};
    Add(bad_date);
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_Save());
    Qx_UserAlarms_Init();
    ASSERT_EQ(2, Qx_UserAlarms_GetCount());
    EXPECT_EQ(0, Qx_UserAlarms_GetByIndex(0)->day_flags);
    EXPECT_EQ(0, Qx_UserAlarms_GetByIndex(1)->day_flags) << "every one-shot alarm loses its days";
    // A second load gives the same two alarms, which shows the purge did not stay in memory alone.
    Qx_UserAlarms_Init();
    EXPECT_EQ(2, Qx_UserAlarms_GetCount()) << "the cleaned table was saved";
}

TEST_F(AlarmTable, DatedAlarmPendingSinceTheLastEvaluationSurvivesTheStartUpCheck) {
    tQxAlarm dated = Weekly(7, 0, 0);
    dated.has_date = 1;
    dated.date = {2, 3, 2026};
    Add(dated);
    // The evaluation time is part of the saved record, so it has to be set before Save for Init to
    // see it.
    Qx_UserAlarms_SetLastEvalTime(Monday0600());
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_Save());
    // Ten minutes after the alarm's 07:00, but the last evaluation was at 06:00: the alarm fell in
    // between and has not been handled, so it must stay. Once the evaluation time is 07:05, the
    // same alarm is finished and is dropped.
    FakeClock_Set(Local(2026, 3, 2, 7, 10), 0);
    Qx_UserAlarms_Init();
    EXPECT_EQ(1, Qx_UserAlarms_GetCount());
    Qx_UserAlarms_SetLastEvalTime(Local(2026, 3, 2, 7, 5));  // it has been processed
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_Save());
    Qx_UserAlarms_Init();
    EXPECT_EQ(0, Qx_UserAlarms_GetCount());
}

// --- Occurrences ---

class AlarmOccurrence : public AlarmTable {};

// Next is strictly later than t, previous is at or before it: on Friday at exactly 07:00 the
// Monday and Friday alarm gives next Monday and that same Friday. Without days or a date the alarm
// counts as possible on any day, and 0 means there is no such time.
TEST_F(AlarmOccurrence, NextAndPreviousTimesOfOneAlarm) {
    tQxAlarm weekdays = Weekly(7, 0, 0x80 | 0x11);  // Monday and Friday
    tQxAlarm once = Weekly(7, 0, 0);
    tQxAlarm dated = Weekly(7, 0, 0);
    dated.has_date = 1;
    dated.date = {4, 3, 2026};
    struct {
        const tQxAlarm* alarm;
        uint32_t t;
        uint32_t next;
        uint32_t prev;
    } const cases[] = {
        {&weekdays, Local(2026, 3, 4, 10, 0), Local(2026, 3, 6, 7, 0), Local(2026, 3, 2, 7, 0)},
        {&weekdays, Local(2026, 3, 6, 7, 0), Local(2026, 3, 9, 7, 0), Local(2026, 3, 6, 7, 0)},
        {&weekdays, Local(2026, 3, 8, 23, 0), Local(2026, 3, 9, 7, 0), Local(2026, 3, 6, 7, 0)},
        {&once, Local(2026, 3, 2, 7, 0), Local(2026, 3, 3, 7, 0), Local(2026, 3, 2, 7, 0)},
        {&once, Local(2026, 3, 2, 6, 59), Local(2026, 3, 2, 7, 0), Local(2026, 3, 1, 7, 0)},
        {&dated, Local(2026, 3, 2, 6, 0), Local(2026, 3, 4, 7, 0), 0},
        {&dated, Local(2026, 3, 5, 6, 0), 0, Local(2026, 3, 4, 7, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.next, Qx_UserAlarms_GetNextTime(c.alarm, c.t)) << c.t;
        EXPECT_EQ(c.prev, Qx_UserAlarms_GetPrevTime(c.alarm, c.t)) << c.t;
    }
}

TEST_F(AlarmOccurrence, FindNextGivesTheEarliestWithItsWeekdayAndDueMask) {
    tQxAlarm a = Weekly(7, 0, 0x80 | 0x11);
    Add(a);
    // The pointer leads into the live table, so this moves the creation time to long before the
    // search starts.
    Qx_UserAlarms_GetByIndex(0)->creation_ts = 1;
    tQxAlarmNext r{};
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_FindNext(Local(2026, 3, 4, 10, 0), 0, &r, false));
    EXPECT_EQ(Local(2026, 3, 6, 7, 0), +r.time);
    // Weekdays count from Monday as 1 here, so Friday is 5, although its bit in day_flags is bit
    // 4.
    EXPECT_EQ(5, r.weekday);
    EXPECT_EQ(7u * 3600, r.time_of_day);
    EXPECT_EQ(1u, r.due_mask);

    Add(Weekly(7, 0, 0x80 | 0x10));
    Qx_UserAlarms_GetByIndex(1)->creation_ts = 1;
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_FindNext(Local(2026, 3, 4, 10, 0), 0, &r, false));
    // Each alarm due at the reported time sets the bit of its index: alarms 0 and 1 give 1 + 2 =
    // 3.
    EXPECT_EQ(3u, r.due_mask) << "two alarms at the same time";
    // The second argument is an upper bound, with 0 for none. Friday 6 March lies well before the
    // bound of 20 March, yet nothing is found.
    EXPECT_EQ(kqx_no_resources, Qx_UserAlarms_FindNext(Local(2026, 3, 4, 10, 0), Local(2026, 3, 20, 0, 0), &r, false))
        << "with a bound, weekly alarms are never reported";
}

TEST_F(AlarmOccurrence, OneShotCreatedAfterItsTimeRingsTomorrowAndAbsoluteAtFromIsSkipped) {
    uint32_t nine = Local(2026, 3, 2, 9, 0);
    tQxAlarm once = Weekly(8, 0, 0);
    // The creation time of 09:00 is what matters: the search starts at 06:00, but 08:00 today is
    // earlier than the alarm itself, so the answer is 3 March.
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_SetNew(&once, nine));
    tQxAlarmNext r{};
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_FindNext(Local(2026, 3, 2, 6, 0), 0, &r, false));
    EXPECT_EQ(Local(2026, 3, 3, 8, 0), +r.time);
    EXPECT_EQ(1, r.weekday) << "a one-shot alarm moved on keeps today's weekday";

    Qx_UserAlarms_Clear(0);
    tQxAlarm absolute = Weekly(0, 0, 0);
    // With unix_time set, the alarm rings at one fixed moment and the zero time of day given above
    // is replaced by the local one, 09:00 or 32400 seconds.
    absolute.unix_time = nine;
    Add(absolute);
    EXPECT_EQ(8u * 3600 + 3600, QxAlarm_TimeOfDay(Qx_UserAlarms_GetByIndex(0))) << "time of day from unix_time";
    // The start of the search is excluded, so an alarm at exactly that second is not found.
    // Starting one second earlier finds it, and with the bound equal to its time, which shows that
    // the bound is included.
    EXPECT_EQ(kqx_no_resources, Qx_UserAlarms_FindNext(nine, 0, &r, false));
    ASSERT_EQ(kqx_ok, Qx_UserAlarms_FindNext(nine - 1, nine, &r, false));
    EXPECT_EQ(nine, +r.time);
    EXPECT_EQ(kqx_no_resources, Qx_UserAlarms_FindNext(0x7FFF0000u, 0, &r, false));
}

}  // namespace
