// The exercise annotation library: counters, laps, swims, the plural wording and
// the records it writes, read back from a wrapper around the ring log.
#include "products/common/src/qx_apps/lib/qx_apps_lib_exercise_annot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_exercise_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_system/qxsys_exercise_history.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_test_fatal.h"

using Record = std::array<uint8_t, QX_EXERCISE_ANNOT_SIZE>;
// Both vectors grow by one entry per write and in the same order, so s_records[i] went to the ring
// in s_rings[i]. SetUp empties them. A test that looks up records by index in each of several
// cases has to clear s_records between the cases.
static std::vector<Record> s_records;
static std::vector<uint32_t> s_rings;

// Every record the library writes is kept here instead of the ring log.
extern "C" eQxStatus __wrap__Z18Qx_FlashRing_WritejPKhi(uint32_t ring_id, const uint8_t* bytes, int32_t length) {
    // The linker's wrap option sends calls of a symbol to the same name with __wrap_ in front,
    // here the mangled name of Qx_FlashRing_Write. The parameter types are part of that name (j,
    // PKh, i), so a changed signature there needs a new name here, or the writes no longer arrive.
    // extern "C" keeps this name from being mangled a second time.
    EXPECT_EQ(length, static_cast<int32_t>(QX_EXERCISE_ANNOT_SIZE));
    Record r{};
    std::memcpy(r.data(), bytes, r.size());
    s_records.push_back(r);
    s_rings.push_back(ring_id);
    return kqx_ok;
}

namespace {

constexpr int64_t kNow = 1704283200;  // Wednesday 3 January 2024, 12:00 UTC

// Gives each test a clock that moves only through FakeClock_AdvanceMs, empty record lists and a
// reset workout w. The exercise type reaches the library in the bytes of w.annotation, so a test
// that depends on the type has to call Template first.
class ExerciseAnnotTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeClock_Install(kNow, 0);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qxsys_ExerciseHistory_Init();
        s_records.clear();
        s_rings.clear();
        // The pattern goes in before the reset so that a counter the reset forgets reads as 0xEE
        // bytes and fails a test, where zeroed memory would hide it.
        std::memset(&w, 0xEE, sizeof(w));
        Qxapps_Lib_ExerciseAnnotReset(&w);
    }
    void TearDown() override { FakeClock_Uninstall(); }

    // The owner's template: header bytes, exercise type and its own payload bytes.
    void Template(uint16_t type) {
        // Each byte gets a value that tells its offset, such as 0x58 at 8 and 0x60 at 16, so a
        // test can see which bytes of a record still come from the template. Byte 4 keeps 0x54
        // here because the library puts the record's code there.
        for (uint32_t i = 0; i < QX_EXERCISE_ANNOT_SIZE; ++i) {
            w.annotation[i] = static_cast<uint8_t>(0x50 + i);
        }
        w.annotation[0] = 0xA1;
        w.annotation[1] = 0xA2;
        w.annotation[2] = 0xA3;
        w.annotation[3] = 0xA4;
        // The type is stored low byte first: 113 becomes 0x71 in byte 5 and 0 in byte 6.
        w.annotation[5] = static_cast<uint8_t>(type);
        w.annotation[6] = static_cast<uint8_t>(type >> 8);
        w.annotation[7] = 0xA7;
        w.ring_id = 1;
    }

    tQxExerciseWorkout w;
};

// Stores the low size bytes of value from offset at, lowest byte first, as the records hold their
// numbers: 2000000 is 0x1E8480 and becomes 80 84 1E 00. The offset is not checked, so at + size
// must stay within the record, and size may be 4 at most.
void Put(Record& r, uint32_t at, uint32_t value, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) {
        r[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

TEST_F(ExerciseAnnotTest, StepsCountOnlyWhatGrewWhileRunning) {
    const struct {
        uint32_t running;
        uint32_t reading;
        uint32_t total;
    } steps[] = {
        {0, 100, 0},                 // the first reading only becomes the last
        {1, 150, 50}, {1, 120, 50},  // a daily reset: nothing added, the new last reading
        {1, 130, 60}, {0, 200, 60},  // paused: only the last reading moves
        {1, 210, 70},
    };
    // The rows depend on each other, since w is not reset between them. The total runs 0, then 150
    // - 100 = 50, then nothing for the fall to 120, then 130 - 120 = 10 more, nothing while paused
    // at 200, and 210 - 200 = 10 more, which gives 70.
    for (const auto& s : steps) {
        w.running = s.running;
        ASSERT_EQ(Qxsys_ActivitySim_SetSteps(s.reading), kqx_ok);
        Qxapps_Lib_ExerciseAnnotUpdateSteps(&w);
        EXPECT_EQ(w.totals.steps, s.total) << s.reading;
        EXPECT_EQ(w.last.steps, s.reading);
    }
}

TEST_F(ExerciseAnnotTest, ActiveTimeGrowsOnlyWhileRunning) {
    Qxapps_Lib_ExerciseAnnotUpdateTime(&w);
    FakeClock_AdvanceMs(5000);
    // This update while paused adds nothing but still moves the last time forward. Without that,
    // the first running update would count the pause too and give 6500 ms where 1500 is expected.
    Qxapps_Lib_ExerciseAnnotUpdateTime(&w);
    EXPECT_EQ(w.totals.active_ms, 0u);
    w.running = 1;
    FakeClock_AdvanceMs(1500);
    Qxapps_Lib_ExerciseAnnotUpdateTime(&w);
    EXPECT_EQ(w.totals.active_ms, 1500u);
}

// Speeds are in 1/128 m/s, so the cap of 2620 is about 20.5 m/s. The last argument decides what
// happens while paused: with true the old speed of 1000 stays, with false the 500 is taken. The
// lap's maximum is kept in lap_start next to the workout's own.
TEST_F(ExerciseAnnotTest, SpeedIsCappedAndRaisesBothMaxima) {
    w.running = 1;
    Qxapps_Lib_ExerciseAnnotUpdateSpeed(&w, 3000, true);
    EXPECT_EQ(w.totals.speed, 2620u);
    EXPECT_EQ(w.totals.max_speed, 2620u);
    EXPECT_EQ(w.lap_start.max_speed, 2620u);
    Qxapps_Lib_ExerciseAnnotUpdateSpeed(&w, 1000, true);
    EXPECT_EQ(w.totals.speed, 1000u);
    EXPECT_EQ(w.totals.max_speed, 2620u);
    w.running = 0;
    Qxapps_Lib_ExerciseAnnotUpdateSpeed(&w, 500, true);
    EXPECT_EQ(w.totals.speed, 1000u);
    Qxapps_Lib_ExerciseAnnotUpdateSpeed(&w, 500, false);
    EXPECT_EQ(w.totals.speed, 500u);
}

TEST_F(ExerciseAnnotTest, HeartRateCountsValidSamplesWhileRunning) {
    // Byte 4 is the rate and byte 5 tells whether it is valid. A paused workout still stores the
    // sample but does not count it. While running, only 140 and 160 count, so the sum is 300 over
    // 2 samples, and the invalid 180 must not become the maximum.
    uint8_t sample[16] = {};
    sample[4] = 140;
    sample[5] = 1;
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(&w, sample);  // not running
    EXPECT_EQ(w.totals.hr_count, 0u);
    EXPECT_EQ(w.totals.hr_sample[4], 140);
    w.running = 1;
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(&w, sample);
    sample[4] = 180;
    sample[5] = 0;  // not valid
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(&w, sample);
    sample[4] = 160;
    sample[5] = 1;
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(&w, sample);
    EXPECT_EQ(w.totals.hr_count, 2u);
    EXPECT_EQ(w.totals.hr_sum, 300u);
    EXPECT_EQ(w.totals.hr_max, 160);
    EXPECT_EQ(w.totals.hr_max_set, 1);
    EXPECT_EQ(w.lap_start.hr_max, 160);
}

TEST_F(ExerciseAnnotTest, TwelfthLapOverwritesTheLastEntry) {
    w.running = 1;
    uint32_t steps = 0;
    for (uint32_t lap = 1; lap <= 12; ++lap) {
        // The reading is cumulative and lap n adds 10 * n to it, so a lap's steps tell which lap
        // an entry holds. Nothing else in the loop updates the steps, so ending the lap has to
        // take in the new reading itself.
        steps += lap * 10;
        ASSERT_EQ(Qxsys_ActivitySim_SetSteps(steps), kqx_ok);
        Qxapps_Lib_ExerciseAnnotEndLap(&w, true);
    }
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetLapCount(&w), 12u);
    // The lap count goes on to 12 while the index stops at 10, the last entry that is used. Code
    // that reads w.lap must go by the index, as the count can lie past the end.
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetLapIndex(&w), 10u);
    EXPECT_EQ(w.lap[9].steps, 100u);
    EXPECT_EQ(w.lap[10].steps, 120u);  // lap 12; lap 11 is gone
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetLapCount(nullptr), 0u);
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetLapIndex(nullptr), 0u);
}

// A lap's counts are the totals minus their values at the lap's start, but a maximum cannot be
// found by subtraction. It is therefore tracked apart in lap_start and restarted with each lap.
// After the first lap's 150 the second lap reports 120, while the workout's maximum stays 150.
TEST_F(ExerciseAnnotTest, LapTakesTheDifferencesAndRestartsItsMaxima) {
    w.running = 1;
    uint8_t sample[16] = {};
    sample[4] = 150;
    sample[5] = 1;
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(&w, sample);
    Qxapps_Lib_ExerciseAnnotUpdateSpeed(&w, 2000, true);
    FakeClock_AdvanceMs(10000);
    Qxapps_Lib_ExerciseAnnotEndLap(&w, true);
    EXPECT_EQ(w.lap[0].max_hr, 150);
    EXPECT_EQ(w.lap[0].max_speed, 2000u);
    EXPECT_EQ(w.lap[0].avg_hr, 150);
    EXPECT_EQ(w.lap[0].avg_valid, 1);
    EXPECT_EQ(w.lap_start.max_speed, 0u);
    sample[4] = 120;
    Qxapps_Lib_ExerciseAnnotUpdateHeartRate(&w, sample);
    Qxapps_Lib_ExerciseAnnotEndLap(&w, true);
    EXPECT_EQ(w.lap[1].max_hr, 120);   // the lap's own maximum
    EXPECT_EQ(w.lap[1].hr_count, 1u);  // only the lap's samples
    EXPECT_EQ(w.totals.hr_max, 150);
}

TEST_F(ExerciseAnnotTest, SwimLengthsGiveTheDistance) {
    // A length is cut to whole 1/128 m before it is multiplied: 22.85 * 128 = 2924.8 becomes 2924,
    // and four lengths give 11696. Multiplying first would give 11699.
    const struct {
        uint8_t pool;
        uint8_t metric;
        uint16_t lengths;
        uint32_t distance;  // 1/128 m
    } cases[] = {
        {25, 1, 4, 12800},     // 100 m
        {25, 0, 4, 4 * 2924},  // 25 yd = 22.85 m, one length 2924/128 m
        {50, 1, 1, 6400},
    };
    for (const auto& c : cases) {
        // The sample carries a running count of lengths and only its growth adds distance. Without
        // the reset, the second case's 4 lengths would equal the first case's and add nothing.
        Qxapps_Lib_ExerciseAnnotReset(&w);
        ASSERT_EQ(Qxpub_UserSettings_SetPoolLength(c.pool, c.metric), kqx_ok);
        tQxExerciseSwimSample sample{};
        sample.lengths = c.lengths;
        sample.speed = 800;
        w.running = 1;
        Qxapps_Lib_ExerciseAnnotUpdateSwim(&w, &sample);
        EXPECT_EQ(w.totals.distance, c.distance) << int(c.pool) << " " << int(c.metric);
        EXPECT_EQ(w.totals.swim_lengths, c.lengths);
        // The open lap's entry already shows the distance, although no lap has been ended.
        EXPECT_EQ(w.lap[0].distance, c.distance);
        EXPECT_EQ(w.totals.speed, 800u);
        // The same count again adds nothing.
        Qxapps_Lib_ExerciseAnnotUpdateSwim(&w, &sample);
        EXPECT_EQ(w.totals.distance, c.distance);
    }
}

TEST_F(ExerciseAnnotTest, PluralCategory) {
    // Values are in 1/128 and the category follows the number as shown: 0 for zero, 1 for exactly
    // one, 2 for the rest. So 127 (0.992) is 2 with two decimals but 1 with one. 134 is 1.047,
    // which becomes 1.05 and then 1.1; rounded straight to tenths it would be 1.0 and category 1.
    // A value of 1 with no decimals shows as 0.
    const struct {
        uint32_t value;
        uint32_t decimals;
        uint32_t category;
    } cases[] = {
        {128, 2, 1}, {129, 2, 2}, {0, 2, 0},   {256, 2, 2}, {127, 2, 2}, {127, 1, 1},  // 0.99 shows as 1.0
        {134, 1, 2},                                                                   // 1.05 shows as 1.1
        {127, 0, 1}, {160, 0, 1}, {192, 0, 2},                                         // 1.5 rounds up to 2
        {1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetPluralCategory(c.value, c.decimals), c.category)
            << c.value << " with " << c.decimals << " decimals";
    }
}

TEST_F(ExerciseAnnotTest, PacesPerUnitLength) {
    // A speed of zero gives pace 0 and no division by zero.
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetCurrentPace(&w), 0u);
    w.totals.speed = 256;  // 2 m/s in 1/128 metre per second
    w.unit = 1;
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetCurrentPace(&w), 500u);  // 1 km at 2 m/s
    w.unit = 0;
    // Paces are whole seconds, rounded down: 1609 / 2 = 804.5 gives 804, and 100 yd, or 91.44 m,
    // at 2 m/s gives 45.
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetCurrentPace(&w), 804u);  // 1 mile
    // Template changes only the annotation bytes and the ring, so the speed of 256 set above still
    // holds. The pool type alone turns the unit length from a mile or kilometre into 100 yd or 100
    // m.
    Template(QX_EXERCISE_TYPE_POOL_SWIM);
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetCurrentPace(&w), 45u);  // 100 yd
    w.unit = 1;
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetCurrentPace(&w), 50u);  // 100 m
    w.totals.distance = 128 * 300;                               // 300 m in 100 s: 3 m/s
    w.totals.active_ms = 100000;
    uint32_t remainder = 7;
    // The average speed is 300000 mm in 100 s, or 3000 mm/s. 100 m is 100000 mm, which divides
    // into 33 s with 1000 left over, and that rest comes back in remainder.
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetAveragePace(&w, &remainder), 33u);
    EXPECT_EQ(remainder, 100000u % 3000u);
}

// The current speed is kept in 1/128 metre per second and the average comes
// from a distance in 1/128 metre: at a steady speed both give one pace.
TEST_F(ExerciseAnnotTest, CurrentAndAveragePacesAgreeAtASteadySpeed) {
    const struct {
        const char* what;
        uint16_t type;
        uint8_t unit;
        uint32_t speed;   // 1/128 m/s
        uint32_t metres;  // covered in 1000 s at that speed
        uint32_t pace;    // s per km, mile, 100 m or 100 yd
    } cases[] = {
        {"1 m/s per km", 3, 1, 128, 1000, 1000},
        {"1 m/s per mile", 3, 0, 128, 1000, 1609},
        {"4 m/s per km", 3, 1, 512, 4000, 250},
        {"1 m/s per 100 m of a pool", QX_EXERCISE_TYPE_POOL_SWIM, 1, 128, 1000, 100},
        {"1 m/s per 100 yd of a pool", QX_EXERCISE_TYPE_POOL_SWIM, 0, 128, 1000, 91},
    };
    for (const auto& c : cases) {
        Template(c.type);
        w.unit = c.unit;
        w.totals.speed = c.speed;
        // With 1000 s of active time the distance in metres is 1000 times the speed in m/s: 512 /
        // 128 = 4 m/s goes with 4000 m, and both pace routines must give 1000 / 4 = 250 s per km.
        w.totals.distance = 128 * c.metres;
        w.totals.active_ms = 1000000;
        EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetCurrentPace(&w), c.pace) << c.what;
        EXPECT_EQ(Qxapps_Lib_ExerciseAnnotGetAveragePace(&w, nullptr), c.pace) << c.what;
    }
}

// A finished 2 km workout of 10 minutes.
void Finished(tQxExerciseWorkout* w) {
    // Sets the unit to metric, so a test that wants another unit has to set it after this call.
    // The figures work out to 1500 / 10 = 150 for the average heart rate and 2000000 mm / 600 s =
    // 3333 mm/s for the average speed. The annotation is not touched, so Template is needed as
    // well.
    w->unit = 1;
    w->start_time = static_cast<uint32_t>(kNow - 600);
    w->totals.active_ms = 600000;
    w->totals.distance = 128 * 2000;
    w->totals.hr_sum = 1500;
    w->totals.hr_count = 10;
    w->totals.hr_max = 170;
    w->totals.elevation = 25;
    w->totals.calories = 200;
    w->totals.steps = 2500;
    w->totals.max_speed = 640;  // 5 m/s
    w->totals.swim_lengths = 80;
}

TEST_F(ExerciseAnnotTest, EndWritesSummaryAndTotalsAndAddsTheHistoryEntry) {
    Template(3);
    Finished(&w);
    ASSERT_EQ(Qxapps_Lib_ExerciseAnnotWrite(&w, QX_EXERCISE_ANNOT_KIND_END), kqx_ok);
    ASSERT_EQ(s_records.size(), 2u);

    Record summary{};
    std::memcpy(summary.data(), w.annotation, summary.size());
    // The summary starts from the whole template and replaces only the code, the active time and
    // the distance in mm, so the bytes from 16 on stay the owner's.
    summary[4] = 2;
    Put(summary, 8, 600000, 4);
    Put(summary, 12, 2000000, 4);
    EXPECT_EQ(s_records[0], summary);

    Record totals{};
    // The totals record takes only the first 8 bytes from the template. The rest starts at zero,
    // and as whole records are compared, a template byte left in the unused tail would fail the
    // test.
    std::memcpy(totals.data(), w.annotation, 8);
    totals[4] = 9;
    totals[8] = 1;               // metric
    Put(totals, 9, 2000000, 4);  // mm
    totals[13] = 150;            // average heart rate
    totals[14] = 170;            // maximum
    Put(totals, 15, 25, 2);      // elevation
    Put(totals, 17, 200, 2);     // calories
    Put(totals, 19, 2500, 2);    // steps
    // The pace comes from the average speed: 1000000 mm / 3333 mm/s is 300 s, stored as 5 minutes
    // at byte 21 and 0 seconds at byte 23.
    Put(totals, 21, 5, 2);       // pace 5:00 per km at 3333 mm/s
    Put(totals, 23, 0, 2);
    Put(totals, 25, 3333, 4);   // average speed
    Put(totals, 29, 18000, 4);  // 5 m/s is 18 km/h
    EXPECT_EQ(s_records[1], totals);
    EXPECT_EQ(s_rings, (std::vector<uint32_t>{1, 1}));

    tQxExerciseHistoryEntry entry{};
    ASSERT_EQ(Qxsys_ExerciseHistory_Get(0, &entry), kqx_ok);
    EXPECT_EQ(entry.start_time, static_cast<uint32_t>(kNow - 600));
    EXPECT_EQ(entry.type, 3);
    EXPECT_EQ(entry.distance_mm, 2000000u);
    EXPECT_EQ(entry.avg_hr, 150);
    EXPECT_EQ(entry.peak_hr, 170);
    EXPECT_EQ(entry.pace_min, 5);
    EXPECT_EQ(entry.max_speed, 18000);
    EXPECT_EQ(entry.avg_speed, 3333);
}

TEST_F(ExerciseAnnotTest, TheEndRecordsMaximumSpeedIsInTheWorkoutsUnit) {
    const struct {
        uint8_t unit;
        uint32_t max_speed;                // of 5 m/s
    } cases[] = {{1, 18000}, {0, 11184}};  // metres per hour; 18 km/h is 11.184 mph
    for (const auto& c : cases) {
        s_records.clear();
        Qxapps_Lib_ExerciseAnnotReset(&w);
        Template(3);
        Finished(&w);
        // The unit goes in after Finished, which would set it back to metric. In miles, 18000 /
        // 1.609344 = 11184.7 is cut to 11184.
        w.unit = c.unit;
        ASSERT_EQ(Qxapps_Lib_ExerciseAnnotWrite(&w, QX_EXERCISE_ANNOT_KIND_END), kqx_ok);
        ASSERT_EQ(s_records.size(), 2u);
        uint32_t max_speed = 0;
        // Offset 29 is not aligned for a 32-bit read, so the value is copied out. This reads it
        // correctly only on a little-endian host.
        std::memcpy(&max_speed, &s_records[1][29], 4);
        EXPECT_EQ(max_speed, c.max_speed) << "unit " << int{c.unit};
    }
}

TEST_F(ExerciseAnnotTest, EndOfPoolSwimAddsTheSwimRecord) {
    ASSERT_EQ(Qxpub_UserSettings_SetPoolLength(25, 1), kqx_ok);
    Template(QX_EXERCISE_TYPE_POOL_SWIM);
    Finished(&w);
    ASSERT_EQ(Qxapps_Lib_ExerciseAnnotWrite(&w, QX_EXERCISE_ANNOT_KIND_END), kqx_ok);
    ASSERT_EQ(s_records.size(), 3u);
    Record swim{};
    std::memcpy(swim.data(), w.annotation, 8);
    // Code 10 is followed by the lengths swum (80), the pool length (25) and its metric flag. The
    // record comes third, after the summary and the totals.
    swim[4] = 10;
    Put(swim, 8, 80, 2);
    Put(swim, 10, 25, 2);
    swim[12] = 1;
    EXPECT_EQ(s_records[2], swim);
    // The pace of a swim is per 100 m: 100 m at 3333 mm/s is 30 s.
    EXPECT_EQ(s_records[1][21], 0);
    EXPECT_EQ(s_records[1][23], 30);
}

TEST_F(ExerciseAnnotTest, ExtraRecordOnlyForItsTypesWithTheFlag) {
    const struct {
        uint16_t type;
        uint8_t flag;
        size_t records;
    } cases[] = {{2, 1, 3}, {4, 1, 3}, {21, 1, 3}, {37, 1, 3}, {2, 0, 2}, {3, 1, 2}};
    for (const auto& c : cases) {
        s_records.clear();
        Qxapps_Lib_ExerciseAnnotReset(&w);
        Template(c.type);
        w.extra_annotation = c.flag;
        // No time or distance is set here, so this also needs the end records to be written for an
        // empty workout without a failure.
        ASSERT_EQ(Qxapps_Lib_ExerciseAnnotWrite(&w, QX_EXERCISE_ANNOT_KIND_END), kqx_ok);
        ASSERT_EQ(s_records.size(), c.records) << c.type;
        if (c.records == 3) {
            EXPECT_EQ(s_records[2][4], 11);
            // The template holds 0x58 to 0x5B in these four bytes, so zero in all of them shows
            // that the record does not carry them over.
            EXPECT_EQ(s_records[2][8] | s_records[2][9] | s_records[2][10] | s_records[2][11], 0);
        }
    }
}

TEST_F(ExerciseAnnotTest, StartAndProgressRecordsKeepTheTemplate) {
    Template(113);
    for (uint32_t i = 0; i < QX_EXERCISE_ANNOT_EXTENSION; ++i) {
        w.extension[i] = static_cast<uint8_t>(0xC0 + i);
    }
    w.start_time = 0x11223344;
    w.totals.active_ms = 0x01020304;
    w.totals.distance = 128;  // 1 m
    // The order matches codes below. Kinds 0 and 8 share code 1 but differ in their payload: kind
    // 0 keeps the template's byte 8 and places the extension from byte 12, while kind 8 writes the
    // start time at byte 8.
    for (uint32_t kind : {0u, 8u, 1u, 2u, 3u, 4u}) {
        ASSERT_EQ(Qxapps_Lib_ExerciseAnnotWrite(&w, kind), kqx_ok);
    }
    ASSERT_EQ(s_records.size(), 6u);
    const uint8_t codes[] = {1, 1, 3, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s_records[i][4], codes[i]);
        EXPECT_EQ(s_records[i][7], 0xA7);
    }
    EXPECT_EQ(s_records[0][8], 0x58);   // the template's own byte
    EXPECT_EQ(s_records[0][12], 0xC0);  // the extension of type 113
    EXPECT_EQ(s_records[0][36], 0xC0 + 24);
    EXPECT_EQ(s_records[1][8], 0x44);  // the start time
    EXPECT_EQ(s_records[1][11], 0x11);
    EXPECT_EQ(s_records[2][8], 0x04);   // active time
    EXPECT_EQ(s_records[2][12], 0xE8);  // 1000 mm
    EXPECT_EQ(s_records[2][13], 0x03);
    EXPECT_EQ(s_records[2][16], 0x50 + 16);
    EXPECT_EQ(s_records[3][8], 0x58);
    EXPECT_EQ(Qxapps_Lib_ExerciseAnnotWrite(nullptr, 0), kqx_invalid_param);
}

TEST_F(ExerciseAnnotTest, LapAndSplitRecords) {
    Template(3);
    w.unit = 0;
    w.mode = 2;
    w.lengths_per_split = 4;
    w.running = 1;
    // As a little-endian word, 0x0907 puts 7 in the lower byte and 9 in the next. The split record
    // stores the 7 at byte 8 and works out its number from the 9.
    w.totals.owner_words[0] = 0x0907;  // first byte 7, the next 9
    w.totals.distance = 128 * 1000;
    w.totals.active_ms_at_distance = 400000;
    FakeClock_AdvanceMs(1);
    // Brings the last time up to the clock before active_ms is set by hand. The clock then stands
    // still, so a later time update finds nothing to add to the 500000.
    Qxapps_Lib_ExerciseAnnotUpdateTime(&w);
    w.totals.active_ms = 500000;
    ASSERT_EQ(Qxapps_Lib_ExerciseAnnotEndLapAndAnnotate(&w, true), kqx_ok);
    ASSERT_EQ(Qxapps_Lib_ExerciseAnnotWrite(&w, QX_EXERCISE_ANNOT_KIND_SPLIT), kqx_ok);
    ASSERT_EQ(s_records.size(), 2u);
    const Record& lap = s_records[0];
    EXPECT_EQ(lap[4], 7);
    EXPECT_EQ(lap[8], 2);   // mode
    EXPECT_EQ(lap[17], 1);  // modes 2 and 4
    uint32_t speed = 0;
    std::memcpy(&speed, &lap[27], 4);
    EXPECT_EQ(speed, 2500u);  // 1000 m over the 400 s at the last distance
    EXPECT_EQ(lap[35], 0);
    const Record& split = s_records[1];
    EXPECT_EQ(split[4], 8);
    EXPECT_EQ(split[8], 7);
    EXPECT_EQ(split[17], 0);  // the distance unit
    std::memcpy(&speed, &split[27], 4);
    EXPECT_EQ(speed, 2000u);  // over the lap's 500 s
    // Splits are counted from 1 with 4 lengths in each: lengths 1 to 4 are split 1, 5 to 8 split
    // 2, and length 9 opens split 3.
    EXPECT_EQ(split[35], 3);  // (9 - 1) / 4 + 1
}

TEST_F(ExerciseAnnotTest, KindAboveEightEndsTheProcess) {
    Template(3);
    // Kind 8 is accepted above, so 9 is the first one past the range. The statement runs in a
    // child process, so the test itself goes on. The expected text is tied to the library's source
    // name and the number 407, and both have to agree with what the library reports.
    EXPECT_DEATH(Qxapps_Lib_ExerciseAnnotWrite(&w, 9), QX_TEST_FATAL_AT("qx_apps_lib_exercise_annot.cpp", 407));
}

}  // namespace
