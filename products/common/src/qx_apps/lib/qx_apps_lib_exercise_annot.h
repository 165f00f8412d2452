#pragma once
// Running totals of one exercise workout (active time, steps, calories,
// elevation, active zone minutes, heart rate, distance, speed, swim lengths),
// its laps, and the 37-byte annotation records of its events, written to the
// ring log from where they reach the phone. The end of a workout also adds it to
// the exercise history. The workout record belongs to the caller.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_EXERCISE_ANNOT_SIZE = 37;
constexpr uint32_t QX_EXERCISE_ANNOT_EXTENSION = 25;
constexpr uint32_t QX_EXERCISE_LAPS = 11;
constexpr uint32_t QX_EXERCISE_LAST_LAP = 10;
constexpr uint32_t QX_EXERCISE_MAX_SPEED = 2620;
constexpr uint16_t QX_EXERCISE_TYPE_POOL_SWIM = 38;
constexpr uint16_t QX_EXERCISE_TYPE_EXTENDED_START = 113;

// Operation kinds of Qxapps_Lib_ExerciseAnnotWrite with a meaning of their own;
// kinds 0 and 8 write code 1, 1 and 3 codes 3 and 5, 2 and 4 codes 4 and 6.
constexpr uint32_t QX_EXERCISE_ANNOT_KIND_LAP = 5;
constexpr uint32_t QX_EXERCISE_ANNOT_KIND_END = 6;
constexpr uint32_t QX_EXERCISE_ANNOT_KIND_SPLIT = 7;
constexpr uint32_t QX_EXERCISE_ANNOT_KIND_LAST = 8;

// The totals, and the block a lap start copies of them.
struct tQxExerciseTotals {
    uint32_t active_ms;
    uint32_t steps;
    uint16_t calories;
    uint16_t elevation;
    uint16_t azm_fat_burn;
    uint16_t azm_cardio;
    uint16_t azm_peak;
    uint16_t azm_total;
    uint8_t hr_sample[16];  // the last sample: byte 4 the heart rate, byte 5 non-zero when valid
    uint8_t hr_max;
    uint8_t hr_max_set;
    uint32_t hr_sum;
    uint32_t hr_count;
    uint32_t distance;   // 1/128 m
    uint32_t speed;      // current speed in 1/128 metre per second, at most 2,620
    uint32_t max_speed;  // in 1/128 metre per second
    uint16_t swim_lengths;
    uint32_t active_ms_at_distance;  // active time at the last distance update
    uint64_t owner_words[4];         // set by the owner, copied by each lap
    uint32_t owner_word;
};

struct tQxExerciseLap {
    uint32_t duration_ms;
    uint32_t steps;
    uint16_t calories;
    uint16_t elevation;
    uint8_t avg_hr;
    uint8_t avg_valid;
    uint8_t max_hr;
    uint32_t hr_sum;
    uint32_t hr_count;
    uint32_t distance;  // 1/128 m
    uint32_t speed;     // mm/s over the duration
    uint32_t max_speed;
    uint16_t swim_lengths;
    uint32_t active_ms_at_distance;
    uint64_t owner_words[4];
    uint32_t owner_word;
};

// The sources' last readings.
struct tQxExerciseReadings {
    uint32_t ms;
    uint32_t steps;
    uint16_t calories;
    uint16_t elevation;
    uint32_t distance;
    uint16_t azm_fat_burn;
    uint16_t azm_cardio;
    uint16_t azm_peak;
    uint16_t azm_total;
    uint16_t swim_lengths;
};

struct tQxExerciseWorkout {
    uint32_t running;  // the totals grow only while set
    tQxExerciseTotals totals;
    uint8_t lengths_per_split;
    uint32_t mode;
    uint8_t extra_annotation;
    tQxExerciseTotals lap_start;  // also keeps the lap's heart-rate and speed maxima
    uint32_t laps;                // finished laps
    tQxExerciseLap lap[QX_EXERCISE_LAPS];
    tQxExerciseReadings last;
    uint32_t unit;  // 1 metric
    uint32_t ring_id;
    // Bytes 0..3 and 7 the owner's header, 5..6 the exercise type (little-endian).
    uint8_t annotation[QX_EXERCISE_ANNOT_SIZE];
    uint8_t extension[QX_EXERCISE_ANNOT_EXTENSION];
    uint32_t start_time;
};

// The swim sample of Qxapps_Lib_ExerciseAnnotUpdateSwim.
struct tQxExerciseSwimSample {
    int32_t speed;
    uint8_t reserved[10];
    uint16_t lengths;  // byte 14
};
static_assert(sizeof(tQxExerciseSwimSample) == 16, "the swim sample is 16 bytes");

void Qxapps_Lib_ExerciseAnnotReset(tQxExerciseWorkout* workout);
// Steps, calories, elevation, active time and active zone minutes.
void Qxapps_Lib_ExerciseAnnotUpdate(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateSteps(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateCalories(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateElevation(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateTime(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateAzm(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateGpsDistance(tQxExerciseWorkout* workout);
void Qxapps_Lib_ExerciseAnnotUpdateSpeed(tQxExerciseWorkout* workout, uint32_t speed, bool only_while_running);
void Qxapps_Lib_ExerciseAnnotUpdateHeartRate(tQxExerciseWorkout* workout, const uint8_t* sample);
void Qxapps_Lib_ExerciseAnnotUpdateSwim(tQxExerciseWorkout* workout, const tQxExerciseSwimSample* sample);
// Closes the current lap; with next the following lap starts from the totals now.
void Qxapps_Lib_ExerciseAnnotEndLap(tQxExerciseWorkout* workout, bool next);
eQxStatus Qxapps_Lib_ExerciseAnnotEndLapAndAnnotate(tQxExerciseWorkout* workout, bool next);
// The lap entry in use (at most 10) and the number of laps; 0 for a null workout.
uint32_t Qxapps_Lib_ExerciseAnnotGetLapIndex(const tQxExerciseWorkout* workout);
uint32_t Qxapps_Lib_ExerciseAnnotGetLapCount(const tQxExerciseWorkout* workout);
// The records of one kind (0..8; above ends the process); 1 for a null workout,
// else the ring log's status of the last record.
eQxStatus Qxapps_Lib_ExerciseAnnotWrite(tQxExerciseWorkout* workout, uint32_t kind);
// Seconds per unit length (100 m or 100 yd for pool swims, else 1 km or 1 mi) at
// the current speed; 0 at speed 0.
uint32_t Qxapps_Lib_ExerciseAnnotGetCurrentPace(const tQxExerciseWorkout* workout);
// The same at the average speed, with the division's remainder.
uint32_t Qxapps_Lib_ExerciseAnnotGetAveragePace(const tQxExerciseWorkout* workout, uint32_t* remainder);
// 0, 1 or 2: the wording of a distance (1/128 units) shown with 0, 1 or 2 decimals.
uint32_t Qxapps_Lib_ExerciseAnnotGetPluralCategory(uint32_t distance, uint32_t decimals);
