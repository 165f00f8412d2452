// Food, one file per weekday: today's goal and intake; on request the week's
// macronutrients, today's calories and the weekly average burnt.
#include <cstdio>
#include <cstring>

#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_today_data_model_files.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_time.h"

// Turns food files into today's figures and a weekly record. The basic parser works on a tree it
// is handed and writes into the shared snapshot, while the week reader opens the seven weekday
// files itself and fills the caller's record. Both judge a file by its "sentTime", the first
// against today and the second against the current week, so an old file under the same weekday
// name does not count. The week reader frees each tree it has read before it moves on.
static constexpr uint32_t kWeekSeconds = 604800;
// The epoch fell on a Thursday, so three days added before dividing put the week's edge on Monday:
// Monday 5 January 1970 is day 4, and 4 + 3 = 7 opens week 1. For Sunday the shift is four days.
static constexpr uint32_t kMondayShift = 259200;
static constexpr uint32_t kSundayShift = 345600;

// The position is the index into the record's calories, so the order must match
// eQxTodayFoodCalories.
static const char* const kCalorieKeys[QX_TODAY_FOOD_CALORIES] = {"cals_goal",
                                                                 "cals_in",
                                                                 "cals_out",
                                                                 "cals_breakfast",
                                                                 "cals_morning_snack",
                                                                 "cals_lunch",
                                                                 "cals_afternoon_snack",
                                                                 "cals_dinner",
                                                                 "cals_evening_snack",
                                                                 "cals_anytime"};

eQxStatus Qxsys_Today_ParseFoodBasic(const tQxSmo* tree, tQxTodayData* snapshot) {
    if (tree == nullptr || snapshot == nullptr) {
        Qxsys_Today_AssertLog(reinterpret_cast<uintptr_t>(&Qxsys_Today_ParseFoodBasic), __LINE__,
                              "Qxsys_Today_ParseFoodBasic", "0");
        return kqx_invalid_param;
    }
    tQxTodayFoodBasic& block = snapshot->food;
    // Yesterday's numbers are not today's: a stale file shows as nothing.
    if (Qxsys_Today_HasInt(tree, "sentTime") && !Qxsys_Today_IsToday(Qxsys_Today_GetInt(tree, "sentTime"))) {
        // All ones mark each number as missing, yet the status is ok because a stale file is not a
        // parse error. A tree without "sentTime" skips this branch and is read as usual.
        block.sent_time = 0xFFFFFFFFu;
        block.hash_id = 0;
        block.goal = -1;
        block.calories_in = -1;
        return kqx_ok;
    }
    block.sent_time = static_cast<uint32_t>(Qxsys_Today_GetInt(tree, "sentTime"));
    block.hash_id = Qxsys_Today_GetInt64(tree, "hashId");
    const tQxSmo* cals = Qx_Smo_GetChildByName(tree, "cals_entry");
    block.goal = Qxsys_Today_GetInt(cals, "cals_goal");
    block.calories_in = Qxsys_Today_GetInt(cals, "cals_in");
    return kqx_ok;
}

// The shift that makes weeks start on Monday (setting 1) or Sunday.
static uint32_t prv_week_shift() {
    uint32_t value = 0;
    uint32_t length = 0;
    // A failed read and any value other than 1 both fall through to Sunday.
    if (Qxpub_UserConfig_FirstDayOfWeekGet(&value, sizeof(value), &length) == kqx_ok && value == 1) {
        return kMondayShift;
    }
    return kSundayShift;
}

static uint32_t prv_week_of(uint32_t t, uint32_t shift) { return (t + shift) / kWeekSeconds; }

eQxStatus Qxsys_Today_ParseFoodWeek(tQxTodayFoodWeek* record) {
    if (record == nullptr) {
        return kqx_invalid_param;
    }
    record->sent_time = -1;
    // Bytes of 0xFF make each calorie value -1 and each macro 65535, which is what a skipped day
    // keeps.
    memset(record->calories, 0xFF, sizeof(record->calories));
    record->average_out = 0;
    memset(record->macros, 0xFF, sizeof(record->macros));

    const uint32_t shift = prv_week_shift();
    const uint32_t this_week = prv_week_of(Qx_Vos_GetLocalSeconds(nullptr), shift);
    const uint32_t today = Qxsys_Today_LocalWeekday();
    int64_t sum = 0;
    uint32_t counted = 0;
    for (uint32_t day = 0; day < QX_TODAY_WEEKDAYS; ++day) {
        char path[QX_TODAY_PATH_SIZE];
        snprintf(path, sizeof(path), "%s%s", QX_TODAY_PRIVATE_DATA, Qxsys_Today_FoodFileName(day));
        Qx_DebugLog(kQxDebugLogLevel_Debug, "Deserializing the following file: %s", path);
        tQxSmo* tree = nullptr;
        // An unreadable day is no failure of the whole week; it just adds nothing to the average.
        if (Qxsys_Today_ReadCborFile(Qxsys_Today_GetHeap(), path, &tree) != kqx_ok) {
            continue;
        }
        // Both times go through the same shift, so they fall in one week exactly when their
        // quotients match. Last week's file for a later weekday is dropped here.
        if (!Qxsys_Today_HasInt(tree, "sentTime") ||
            prv_week_of(static_cast<uint32_t>(Qxsys_Today_GetInt(tree, "sentTime")), shift) != this_week) {
            Qx_Smo_Delete(tree);
            continue;
        }
        const tQxSmo* macros = Qx_Smo_GetChildByName(tree, "macronutrients_entry");
        // The slot follows the file's weekday, not the user's first day of the week, which only
        // decides which files count.
        tQxTodayMacros& entry = record->macros[day];
        entry.carbs = static_cast<uint16_t>(Qxsys_Today_GetInt(macros, "carbs"));
        entry.fat = static_cast<uint16_t>(Qxsys_Today_GetInt(macros, "fat"));
        entry.protein = static_cast<uint16_t>(Qxsys_Today_GetInt(macros, "protein"));
        entry.fiber = static_cast<uint16_t>(Qxsys_Today_GetInt(macros, "fiber"));
        const tQxSmo* cals = Qx_Smo_GetChildByName(tree, "cals_entry");
        // Days without a value stay out of the divisor too, so they do not pull the average down.
        if (Qxsys_Today_HasInt(cals, "cals_out") && Qxsys_Today_GetInt(cals, "cals_out") != -1) {
            sum += Qxsys_Today_GetInt(cals, "cals_out");
            ++counted;
        }
        if (day == today) {
            record->sent_time = Qxsys_Today_GetInt(tree, "sentTime");
            for (uint32_t i = 0; i < QX_TODAY_FOOD_CALORIES; ++i) {
                record->calories[i] = Qxsys_Today_GetInt(cals, kCalorieKeys[i]);
            }
        }
        Qx_Smo_Delete(tree);
    }
    // The status speaks for "cals_out" alone: macros and today's calories may already be filled in
    // when this returns.
    if (counted == 0) {
        return kqx_nothing_there;
    }
    // The division drops the fraction: 2000, 2101 and 2200 sum to 6301 and give 2100.
    record->average_out = static_cast<int32_t>(sum / counted);
    return kqx_ok;
}
