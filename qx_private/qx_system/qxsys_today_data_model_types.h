#pragma once
// The records of the today data model: what the phone's companion sends about
// the user's day (sleep, cycles, water, weight, profile, exercise, readiness,
// food, heart rate), as the model's snapshot keeps it and as the on-request
// readers fill a caller's record. A missing value is all ones in its field.
#include <cstdint>

constexpr uint32_t QX_TODAY_CYCLE_COUNT = 4;
constexpr uint32_t QX_TODAY_SLEEP_ENTRIES = 5;
constexpr uint32_t QX_TODAY_WATER_LOGS = 7;
constexpr uint32_t QX_TODAY_WEIGHT_LOGS = 30;
constexpr uint32_t QX_TODAY_NAME_SIZE = 64;
constexpr uint32_t QX_TODAY_EXERCISE_ACTIVITIES = 3;
constexpr uint32_t QX_TODAY_ZONE_PERIODS = 3;
constexpr uint32_t QX_TODAY_READINESS_HISTORY = 7;
constexpr uint32_t QX_TODAY_WEEKDAYS = 7;
constexpr uint32_t QX_TODAY_FOOD_CALORIES = 10;
constexpr uint32_t QX_TODAY_HR_DAYS = 7;
constexpr uint32_t QX_TODAY_HR_ZONES = 4;

struct tQxTodayCycle {
    int32_t sent_time;
    int64_t hash_id;
    uint8_t valid;
    uint8_t enabled;
    uint8_t empty;
    int32_t start_date;
    int32_t end_date;
    int32_t period_start;
    int32_t period_end;
    int32_t fertile_start;
    int32_t fertile_end;
    int32_t ovulation_start;
    int32_t ovulation_end;
};

struct tQxTodayCycleDetails {
    int32_t sent_time;
    int64_t hash_id;
    int32_t current_start;
    int32_t current_end;
    int32_t phase;  // 0 period, 1 period in the fertile window, 2 before fertile, 3 fertile, 4 after, 5 none
    int32_t upcoming_period_start;
    int32_t upcoming_period_end;
    int32_t upcoming_fertile_start;
    int32_t upcoming_fertile_end;
    int32_t previous_start;
    int32_t previous_end;
    int32_t previous_period_start;
    int32_t previous_period_end;
    int32_t previous_ovulation_start;
    int32_t previous_ovulation_end;
};

struct tQxTodaySleepBasic {
    uint32_t sent_time;
    int64_t hash_id;
    uint16_t total_asleep;  // minutes
    int16_t goal;           // minutes
    uint8_t main_score;     // 255 when no main sleep has a score
    uint8_t reserved[3];
};

struct tQxTodaySleepReserved {
    uint16_t value;
    uint8_t extra;
};

struct tQxTodaySleepEntry {
    int32_t start_date;
    int32_t end_date;
    uint16_t light;  // minutes of each stage
    uint16_t deep;
    uint16_t rem;
    uint16_t wake;
    uint16_t restless;
    uint16_t awake;
    uint16_t asleep;
    uint8_t awake_count;
    uint8_t restless_count;
};

struct tQxTodaySleep {
    int32_t sent_time;
    int64_t hash_id;
    uint16_t total_asleep;
    int16_t goal;
    tQxTodaySleepReserved reserved_pairs[6];
    uint16_t reserved;
    uint8_t main_score;
    tQxTodaySleepEntry entries[QX_TODAY_SLEEP_ENTRIES];
};

struct tQxTodayFoodBasic {
    uint32_t sent_time;
    int64_t hash_id;
    int32_t goal;
    int32_t calories_in;
};

struct tQxTodayMacros {
    uint16_t carbs;
    uint16_t fat;
    uint16_t protein;
    uint16_t fiber;
};

// Calories in the order of the keys of "cals_entry".
enum eQxTodayFoodCalories : uint32_t {
    kqx_today_cals_goal = 0,
    kqx_today_cals_in = 1,
    kqx_today_cals_out = 2,
    kqx_today_cals_breakfast = 3,
    kqx_today_cals_morning_snack = 4,
    kqx_today_cals_lunch = 5,
    kqx_today_cals_afternoon_snack = 6,
    kqx_today_cals_dinner = 7,
    kqx_today_cals_evening_snack = 8,
    kqx_today_cals_anytime = 9,
};

struct tQxTodayFoodWeek {
    int32_t sent_time;  // of today's file
    uint8_t reserved[12];
    int32_t calories[QX_TODAY_FOOD_CALORIES];  // today's, eQxTodayFoodCalories
    int32_t average_out;                       // weekly average of "cals_out"
    tQxTodayMacros macros[QX_TODAY_WEEKDAYS];  // Sunday first
};

struct tQxTodayWeightBasic {
    uint32_t sent_time;
    int64_t hash_id;
    int32_t goal_weight;
    int32_t latest_weight;
    int32_t goal_type;  // 3 without a goal
    uint32_t reserved;
};

struct tQxTodayWeightLog {
    int32_t date;
    int32_t weight;
};

struct tQxTodayWeight {
    int32_t sent_time;
    int64_t hash_id;
    int32_t goal_weight;
    int32_t latest_weight;
    int32_t goal_type;
    int32_t fat;
    int32_t goal_date;
    tQxTodayWeightLog logs[QX_TODAY_WEIGHT_LOGS];
};

struct tQxTodayWaterBasic {
    uint32_t sent_time;
    int64_t hash_id;
    int32_t goal;
    int32_t today_amount;
};

struct tQxTodayWater {
    int32_t sent_time;
    int64_t hash_id;
    int32_t goal;
    int32_t values[QX_TODAY_WATER_LOGS];
};

struct tQxTodayExerciseBasic {
    uint32_t sent_time;
    int64_t hash_id;
    uint8_t weekly_goal;
    uint8_t progress;
    uint8_t reserved[6];
};

struct tQxTodayZonePeriod {
    uint16_t minutes;
    int32_t zone_name;
};

struct tQxTodayActivity {
    uint16_t active_duration;
    uint32_t start_time;
    uint8_t reserved;
    tQxTodayZonePeriod periods[QX_TODAY_ZONE_PERIODS];
    uint16_t total_minutes;
    uint16_t period_count;
    int32_t activity_name;
    uint16_t average_heart_rate;
    uint16_t calories;
    uint16_t duration;
    uint16_t distance;
    uint16_t elevation_gain;
    uint16_t pool_length;
    uint16_t speed;
    uint16_t steps;
    uint16_t pace;
};

struct tQxTodayExercise {
    int32_t sent_time;
    int64_t hash_id;
    uint8_t activity_count;
    tQxTodayActivity activities[QX_TODAY_EXERCISE_ACTIVITIES];
};

// The user's profile: units and names.
struct tQxTodaySummary {
    int32_t s_time;
    int64_t hash_id;
    int32_t water_unit;        // 0 fluid ounces, 1 millilitres, 2 cups
    int32_t temperature_unit;  // 1 when the file does not say
    uint8_t reserved[64];
    char first_name[QX_TODAY_NAME_SIZE];
    char last_name[QX_TODAY_NAME_SIZE];
    char nickname[QX_TODAY_NAME_SIZE];
};

struct tQxTodayReadiness {
    int64_t hash_id;
    int32_t sent_time;
    int32_t date;
    uint8_t score;
    int32_t state;
    int32_t activity;
    int32_t sleep_debt;
    int32_t hrv;
    uint8_t history[QX_TODAY_READINESS_HISTORY];
    uint8_t wear_for_days;
    uint8_t feature_enabled;
};

struct tQxTodayHrZone {
    int16_t type;
    uint8_t reserved[2];
    int16_t minutes;
    int16_t calories;
};

struct tQxTodayHrDay {
    int32_t timestamp;
    tQxTodayHrZone zones[QX_TODAY_HR_ZONES];
    int16_t resting_hr;
};

struct tQxTodayHeartRate {
    int32_t sent_time;
    int64_t hash_id;
    int16_t min_hr;
    int16_t max_hr;
    int16_t custom_zone_min;
    int16_t custom_zone_max;
    tQxTodayHrDay days[QX_TODAY_HR_DAYS];
};

// The model's snapshot of every companion file.
struct tQxTodayData {
    tQxTodayCycle cycles[QX_TODAY_CYCLE_COUNT];
    tQxTodaySleepBasic sleep;
    tQxTodayFoodBasic food;
    tQxTodayWeightBasic weight[2];  // by unit index
    tQxTodayWaterBasic water;
    tQxTodayExerciseBasic exercise;
    tQxTodaySummary summary;
    tQxTodayReadiness readiness;
};

// One water, weight or temperature entry for the phone.
struct tQxTodayLogEntry {
    uint32_t time;  // set by the logging call
    float value;
    int32_t unit;
};
