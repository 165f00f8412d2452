// The exercise history over files the tests write: which file entries load, the
// ring of three, the seven-day count against local midnight and the saves.
#include "qx_private/qx_system/qxsys_exercise_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_util/qx_smo.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"

namespace {

// Wednesday 3 January 2024, 12:00 UTC.
constexpr int64_t kDay = 86400;
// 1704067200 is midnight UTC on 1 January 2024, so two days more give midnight of the 3rd,
// 1704240000. kNow adds twelve hours and comes to 1704283200.
constexpr int64_t kToday = 1704067200 + 2 * kDay;
constexpr int64_t kNow = kToday + 12 * 3600;

// The values differ from one another so that a member lost or swapped between save and load shows
// up when EveryFieldSurvivesARestart compares whole entries.
tQxExerciseHistoryEntry Entry(uint32_t start, uint16_t type) {
    tQxExerciseHistoryEntry e{};
    e.start_time = start;
    e.active_ms = 1800000;
    e.type = type;
    e.avg_hr = 120;
    e.peak_hr = 160;
    e.distance_mm = 5000000;
    e.elevation = 12;
    e.calories = 300;
    e.steps = 6000;
    e.unit = 1;
    e.pace_min = 6;
    e.pace_sec = 7;
    e.max_speed = 14400;
    e.avg_speed = 2777;
    return e;
}

// A file entry with every member; skip leaves one out, and over replaces one value.
tQxSmo* FileEntry(int64_t start, const char* skip = nullptr, const char* over = nullptr, int64_t value = 0) {
    tQxSmo* map = Qx_Smo_CreateObject(nullptr);
    const struct {
        const char* key;
        int64_t value;
    } members[] = {{"t", start}, {"e", 60000}, {"x", 3}, {"ah", 100}, {"ph", 150}, {"d", 1000}, {"eg", 2},
                   {"cb", 50},   {"s", 900},   {"u", 0}, {"pm", 5},   {"ps", 30},  {"as", 2000}};
    // The list has no key for the maximum speed; FileWithoutMaximumSpeedLoadsZero depends on that,
    // so adding one here would empty that test of its meaning.
    for (const auto& m : members) {
        if (skip != nullptr && std::strcmp(skip, m.key) == 0) {
            // The key is left out altogether rather than written as 0, so the loader meets an
            // absent member and not a zero value.
            continue;
        }
        // The replacement is a full int64_t, so a test can write a negative or too large number.
        // An over that matches no key in the list changes nothing.
        const int64_t v = over != nullptr && std::strcmp(over, m.key) == 0 ? value : m.value;
        Qx_Smo_AddChild(map, m.key, 0, Qx_Smo_CreateInteger(nullptr, v));
    }
    return map;
}

// Builds the tree with the version under "v" and the entries under "h", in the order given, and
// replaces the history file. It returns void because gtest's ASSERT macros need that; a failed one
// leaves this helper only.
void WriteFile(int64_t version, const std::vector<tQxSmo*>& entries) {
    tQxSmo* root = Qx_Smo_CreateObject(nullptr);
    Qx_Smo_AddChild(root, "v", 0, Qx_Smo_CreateInteger(nullptr, version));
    tQxSmo* list = Qx_Smo_CreateArray(nullptr);
    for (tQxSmo* e : entries) {
        Qx_Smo_AddChild(list, nullptr, 0, e);
    }
    Qx_Smo_AddChild(root, "h", 0, list);
    uint32_t size = 0;
    // The first call has no buffer and just reports the size needed; the second fills a buffer of
    // exactly that size.
    ASSERT_EQ(Qx_Smo_Serialize_CBOR(root, nullptr, &size), kqx_ok);
    std::vector<char> bytes(size);
    ASSERT_EQ(Qx_Smo_Serialize_CBOR(root, bytes.data(), &size), kqx_ok);
    // Only the root is deleted, since the entries hang below the list and the list below the root.
    // Callers must not use an entry after passing it in.
    Qx_Smo_Delete(root);
    ASSERT_EQ(Qx_Vfs_MkdirRecursive(QXSYS_EXHIST_FOLDER, 0777), kqx_ok);
    ASSERT_EQ(Qxutil_FileSystem_WriteFile(QXSYS_EXHIST_PATH, bytes.data(), size), kqx_ok);
}

// Reads the slots by index, newest first, and leaves out those that hold nothing. An empty result
// therefore means an empty history, and a shorter one a ring that is not yet full.
std::vector<uint32_t> Starts() {
    std::vector<uint32_t> starts;
    tQxExerciseHistoryEntry e;
    for (uint32_t n = 0; n < QXSYS_EXHIST_SLOTS; ++n) {
        if (Qxsys_ExerciseHistory_Get(n, &e) == kqx_ok) {
            starts.push_back(e.start_time);
        }
    }
    return starts;
}

// Gives each test a fixed clock, UTC as time zone and no history file. Init is left to the tests,
// because some of them must first write a file or change the time zone.
class ExerciseHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set for each test anew because one test moves the zone to two hours east and does not
        // put it back. The C library takes up the changed variable at tzset.
        setenv("TZ", "UTC0", 1);
        tzset();
        FakeClock_Install(kNow, 0);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        // The result is ignored: there may be no file to remove.
        Qxutil_FileSystem_Remove(QXSYS_EXHIST_PATH);
    }
    void TearDown() override { FakeClock_Uninstall(); }
};

TEST_F(ExerciseHistoryTest, FileEntriesThatFailTheChecksAreSkipped) {
    // The first four entries each break one rule: a start one second ahead of the clock, no "cb",
    // a "u" of 2 and a negative "s". The next four are good, one more than the ring holds, so kNow
    // - 70 finds no room. A rejected entry must not use up a slot.
    WriteFile(1, {FileEntry(kNow + 1),         // in the future
                  FileEntry(kNow - 10, "cb"),  // a member missing
                  FileEntry(kNow - 20, nullptr, "u", 2), FileEntry(kNow - 30, nullptr, "s", -1), FileEntry(kNow - 40),
                  FileEntry(kNow - 50), FileEntry(kNow - 60), FileEntry(kNow - 70)});
    // The slots take kNow - 40, - 50 and - 60 in file order, which makes the first slot the
    // newest. Reading then steps backwards round the ring: index 1 wraps to the last slot, - 60,
    // and index 2 gives - 50. Entries are thus not sorted by start.
    Qxsys_ExerciseHistory_Init();
    // The first three good entries fill the slots; the newest is the latest start.
    EXPECT_EQ(Starts(), (std::vector<uint32_t>{kNow - 40, kNow - 60, kNow - 50}));
}

TEST_F(ExerciseHistoryTest, OtherVersionsAndDamagedFilesLoadNothing) {
    // The same entry loads from a version 1 file in another test, so here the version alone keeps
    // it out.
    WriteFile(2, {FileEntry(kNow - 40)});
    Qxsys_ExerciseHistory_Init();
    EXPECT_TRUE(Starts().empty());
    const char garbage[] = "\xbf\x61v\x01\x61h";
    // The minus one leaves out the literal's terminating zero, so the file holds just the bytes
    // written above.
    ASSERT_EQ(Qxutil_FileSystem_WriteFile(QXSYS_EXHIST_PATH, garbage, sizeof(garbage) - 1), kqx_ok);
    Qxsys_ExerciseHistory_Init();
    EXPECT_TRUE(Starts().empty());
    tQxExerciseHistoryEntry e;
    // Index 0 is in range but its slot is empty, which gives kqx_not_found; an index past the
    // slots gives kqx_invalid_param, as RingKeepsTheLastThree checks.
    EXPECT_EQ(Qxsys_ExerciseHistory_Get(0, &e), kqx_not_found);
}

TEST_F(ExerciseHistoryTest, RingKeepsTheLastThree) {
    Qxsys_ExerciseHistory_Init();
    EXPECT_EQ(Qxsys_ExerciseHistory_Add(nullptr), kqx_invalid_param);
    // Four entries go into three slots, with starts from kNow - 999 to kNow - 996. The fourth
    // overwrites the first, so - 996, - 997 and - 998 remain, newest first.
    for (uint32_t i = 1; i <= 4; ++i) {
        const tQxExerciseHistoryEntry e = Entry(static_cast<uint32_t>(kNow - 1000 + i), static_cast<uint16_t>(i));
        ASSERT_EQ(Qxsys_ExerciseHistory_Add(&e), kqx_ok);
    }
    tQxExerciseHistoryEntry got{};
    ASSERT_EQ(Qxsys_ExerciseHistory_Get(0, &got), kqx_ok);
    EXPECT_EQ(got.type, 4);
    EXPECT_EQ(Starts(), (std::vector<uint32_t>{kNow - 996, kNow - 997, kNow - 998}));
    EXPECT_EQ(Qxsys_ExerciseHistory_Get(3, &got), kqx_invalid_param);
    EXPECT_EQ(Qxsys_ExerciseHistory_Get(0, nullptr), kqx_invalid_param);
}

TEST_F(ExerciseHistoryTest, RecentMeansSinceLocalMidnightSixDaysBack) {
    // Two hours east of UTC: local midnight of today is 22:00 UTC of the day before.
    setenv("TZ", "UTC-2", 1);
    // In a POSIX zone string the number is what must be added to local time to get UTC, so "UTC-2"
    // lies two hours ahead of UTC.
    tzset();
    Qxsys_ExerciseHistory_Init();
    // Today's local midnight is 22:00 UTC on 2 January; six days earlier is 22:00 UTC on 27
    // December, local midnight of the 28th. Today and the six days before it make the seven.
    const uint32_t limit = static_cast<uint32_t>(kToday - 2 * 3600 - 6 * kDay);
    const tQxExerciseHistoryEntry on_limit = Entry(limit, 1);
    const tQxExerciseHistoryEntry before = Entry(limit - 1, 2);
    // One second before the limit does not count, while a start exactly on it does.
    ASSERT_EQ(Qxsys_ExerciseHistory_Add(&before), kqx_ok);
    EXPECT_EQ(Qxsys_ExerciseHistory_CountRecent(), 0u);
    ASSERT_EQ(Qxsys_ExerciseHistory_Add(&on_limit), kqx_ok);
    EXPECT_EQ(Qxsys_ExerciseHistory_CountRecent(), 1u);
    const tQxExerciseHistoryEntry now = Entry(static_cast<uint32_t>(kNow), 3);
    ASSERT_EQ(Qxsys_ExerciseHistory_Add(&now), kqx_ok);
    EXPECT_EQ(Qxsys_ExerciseHistory_CountRecent(), 2u);
}

TEST_F(ExerciseHistoryTest, SaveWritesOnlyAfterAChange) {
    Qxsys_ExerciseHistory_Init();
    EXPECT_EQ(Qxsys_ExerciseHistory_Save(), kqx_ok);
    EXPECT_FALSE(Qxutil_FileSystem_Exists(QXSYS_EXHIST_PATH));
    const tQxExerciseHistoryEntry e = Entry(static_cast<uint32_t>(kNow - 60), 5);
    ASSERT_EQ(Qxsys_ExerciseHistory_Add(&e), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseHistory_Save(), kqx_ok);
    ASSERT_TRUE(Qxutil_FileSystem_Exists(QXSYS_EXHIST_PATH));
    // With the file gone, a second save that wrote anything would bring it back. This shows that a
    // successful save also clears the mark of a change.
    ASSERT_TRUE(Qxutil_FileSystem_Remove(QXSYS_EXHIST_PATH));
    EXPECT_EQ(Qxsys_ExerciseHistory_Save(), kqx_ok);
    EXPECT_FALSE(Qxutil_FileSystem_Exists(QXSYS_EXHIST_PATH));
}

TEST_F(ExerciseHistoryTest, EveryFieldSurvivesARestart) {
    Qxsys_ExerciseHistory_Init();
    const tQxExerciseHistoryEntry older = Entry(static_cast<uint32_t>(kNow - 7200), 9);
    tQxExerciseHistoryEntry newer = Entry(static_cast<uint32_t>(kNow - 60), 38);
    newer.max_speed = 9876;  // unlike the pace seconds, so a mix-up shows
    newer.avg_speed = -1;    // the average speed is not checked
    ASSERT_EQ(Qxsys_ExerciseHistory_Add(&older), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseHistory_Add(&newer), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseHistory_Save(), kqx_ok);
    // A second Init stands in for the restart: it must take the entries from the file, and index 0
    // must again be the newest.
    Qxsys_ExerciseHistory_Init();
    tQxExerciseHistoryEntry got{};
    ASSERT_EQ(Qxsys_ExerciseHistory_Get(0, &got), kqx_ok);
    EXPECT_EQ(std::memcmp(&got, &newer, sizeof(got)), 0);
    ASSERT_EQ(Qxsys_ExerciseHistory_Get(1, &got), kqx_ok);
    EXPECT_EQ(std::memcmp(&got, &older, sizeof(got)), 0);
}

TEST_F(ExerciseHistoryTest, FileWithoutMaximumSpeedLoadsZero) {
    WriteFile(1, {FileEntry(kNow - 40)});
    Qxsys_ExerciseHistory_Init();
    tQxExerciseHistoryEntry got{};
    // A value other than 0 beforehand makes sure that the 0 checked below comes from the call.
    got.max_speed = 5;
    ASSERT_EQ(Qxsys_ExerciseHistory_Get(0, &got), kqx_ok);
    EXPECT_EQ(got.max_speed, 0);
    EXPECT_EQ(got.pace_sec, 30);
}

TEST_F(ExerciseHistoryTest, CurrentExerciseWord) {
    Qxsys_ExerciseHistory_Init();
    uint64_t word = 7;
    ASSERT_EQ(Qxsys_ExerciseHistory_GetCurrentExercise(&word), kqx_ok);
    EXPECT_EQ(word, 0u);
    // The value needs more than 32 bits, so a word cut to half its width on the way would not
    // compare equal.
    const uint64_t running = 0x123400000026ull;
    ASSERT_EQ(Qxsys_ExerciseHistory_SetCurrentExercise(&running), kqx_ok);
    ASSERT_EQ(Qxsys_ExerciseHistory_GetCurrentExercise(&word), kqx_ok);
    EXPECT_EQ(word, running);
    EXPECT_EQ(Qxsys_ExerciseHistory_SetCurrentExercise(nullptr), kqx_invalid_param);
    EXPECT_EQ(Qxsys_ExerciseHistory_GetCurrentExercise(nullptr), kqx_invalid_param);
    // None running again, as at the process's start, for a later run (--gtest_repeat).
    const uint64_t none = 0;
    EXPECT_EQ(Qxsys_ExerciseHistory_SetCurrentExercise(&none), kqx_ok);
}

}  // namespace
