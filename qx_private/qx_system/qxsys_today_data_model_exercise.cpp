// Exercise: the weekly goal and progress; on request the first three activities
// with their active zone minutes.
#include <cstring>

#include "qx_private/qx_system/qxsys_today_data_model_files.h"

// hashId keeps only its low 32 bits, sign-extended.
static int64_t prv_hash(const tQxSmo* tree) { return static_cast<int64_t>(Qxsys_Today_GetInt(tree, "hashId")); }

// Both checks come before the block is touched, so a tree without the weekly map costs an
// assertion but no stored data. The numbers are copied out, and nothing here frees the tree.
eQxStatus Qxsys_Today_ParseExerciseBasic(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseExerciseBasic), __LINE__,
                              "Qxsys_Today_ParseExerciseBasic", "0");
        return kqx_invalid_param;
    }
    const tQxSmo* weekly = Qx_Smo_GetChildByName(tree, "weeklySummary");
    if (weekly == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseExerciseBasic), __LINE__,
                              "Qxsys_Today_ParseExerciseBasic", "0");
        return kqx_error;
    }
    tQxTodayExerciseBasic& block = snapshot->exercise;
    block = {};
    block.sent_time = static_cast<uint32_t>(Qxsys_Today_GetInt(tree, "sentTime"));
    block.hash_id = prv_hash(tree);
    // GetInt's -1 for a missing or non-numeric member becomes 255 in this cast, so an absent goal
    // does not read as 0. Larger values keep their low 8 bits: 300 is stored as 44.
    block.weekly_goal = static_cast<uint8_t>(Qxsys_Today_GetInt(weekly, "weeklyGoal"));
    block.progress = static_cast<uint8_t>(Qxsys_Today_GetInt(weekly, "progress"));
    return kqx_ok;
}

// Fills one slot that the caller has set to 0xFF bytes. The 16-bit casts turn GetInt's -1 for a
// missing member into 65535, the same pattern as an untouched field, and cut larger numbers: a
// distance of 70000 is stored as 4464.
static void prv_parse_activity(const tQxSmo* item, tQxTodayActivity* activity) {
    activity->active_duration = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "activeDuration"));
    activity->start_time = static_cast<uint32_t>(Qxsys_Today_GetInt(item, "startTime"));
    activity->activity_name = Qxsys_Today_GetInt(item, "activityName");
    activity->average_heart_rate = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "averageHeartRate"));
    activity->calories = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "calories"));
    activity->distance = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "distance"));
    activity->duration = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "duration"));
    activity->elevation_gain = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "elevationGain"));
    activity->pace = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "pace"));
    activity->pool_length = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "poolLength"));
    activity->speed = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "speed"));
    activity->steps = static_cast<uint16_t>(Qxsys_Today_GetInt(item, "steps"));
    // Without the map the activity reads as if it were empty.
    const tQxSmo* azm = Qx_Smo_GetChildByName(item, "activeZoneMinutes");
    activity->total_minutes = static_cast<uint16_t>(Qxsys_Today_GetInt(azm, "totalMinutes"));
    uint16_t count = 0;
    // Only a stored 0 skips the periods; a missing total is held as 65535 and still leads to the
    // lookup.
    if (activity->total_minutes != 0) {
        for (const tQxSmo* period = Qx_Smo_FindChild(azm, "periods");
             period != nullptr && count < QX_TODAY_ZONE_PERIODS; period = Qx_Smo_GetNext(period), ++count) {
            activity->periods[count].minutes = static_cast<uint16_t>(Qxsys_Today_GetInt(period, "minutes"));
            activity->periods[count].zone_name = Qxsys_Today_GetInt(period, "zoneName");
        }
    }
    // Written on both paths, since the 0xFF fill would otherwise remain as the count. Period slots
    // from this index on are still all ones.
    activity->period_count = count;
}

// Takes void* to fit the callback of Qxsys_Today_ReadPrivateFile, which deletes the tree right
// afterwards, so no pointer into it may be kept. On kqx_error the time and hash are already stored
// while activity_count is still the fill value.
static eQxStatus prv_parse_exercise_extended(const tQxSmo* tree, void* out) {
    tQxTodayExercise* record = static_cast<tQxTodayExercise*>(out);
    record->sent_time = Qxsys_Today_GetInt(tree, "sentTime");
    record->hash_id = prv_hash(tree);
    const tQxSmo* item = Qx_Smo_FindChild(tree, "activities");
    if (item == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&prv_parse_exercise_extended), __LINE__,
                              "prv_parse_exercise_extended", "0");
        return kqx_error;
    }
    uint8_t count = 0;
    for (; item != nullptr && count < QX_TODAY_EXERCISE_ACTIVITIES; item = Qx_Smo_GetNext(item), ++count) {
        prv_parse_activity(item, &record->activities[count]);
    }
    record->activity_count = count;
    return kqx_ok;
}

eQxStatus Qxsys_Today_ParseExerciseExtended(tQxTodayExercise* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    // The fill has to precede the read. If the file does not open or parse, the whole record stays
    // all ones, activity_count included, so callers must check the status before looping over
    // activities.
    memset(record, 0xFF, sizeof(*record));
    return Qxsys_Today_ReadPrivateFile("exercise.cbor", prv_parse_exercise_extended, record);
}
