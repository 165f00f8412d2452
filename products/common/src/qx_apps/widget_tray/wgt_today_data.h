#pragma once
// Where the today tiles take their figures: the today model's records, the
// day's activity, goals and profile, the heart-rate library, the hourly
// activity service and the unit settings, as one record of calls. The
// system's own calls are the default; tests hand in a record of their own.
#include <cstdint>

#include "products/common/src/qx_apps/lib/qx_apps_lib_heart_rate.h"
#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_today_data_model_types.h"

// Goals the tiles read.
constexpr uint32_t kWgtGoalSteps = 0, kWgtGoalCalories = 1, kWgtGoalDistance = 2, kWgtGoalFloors = 3, kWgtGoalAzm = 5;
// The user setting of the weight unit (0 pounds, 1 kilograms, 2 stones).
constexpr uint32_t kWgtSettingWeightUnit = 3;

struct tWgtTodaySource {
    // the today model (11: no cycle covers now)
    eQxStatus (*sleep)(tQxTodaySleepBasic* out);
    eQxStatus (*food)(tQxTodayFoodBasic* out);
    eQxStatus (*water)(tQxTodayWaterBasic* out);
    eQxStatus (*exercise)(tQxTodayExerciseBasic* out);
    eQxStatus (*weight)(tQxTodayWeightBasic* out, uint32_t index);  // 0 pounds, 1 kilograms
    eQxStatus (*summary)(tQxTodaySummary* out);
    eQxStatus (*cycle)(tQxTodayCycle* out);
    eQxStatus (*cycle_status)(tQxTodayCycleDetails* out);
    eQxStatus (*readiness)(tQxTodayReadiness* out);
    // the day's activity (argument 1: today's adjusted figures)
    uint32_t (*steps)(uint8_t day);
    uint32_t (*distance)(uint8_t day);
    uint16_t (*calories)(uint8_t day);
    uint16_t (*elevation)(uint8_t day);
    uint16_t (*azm)(uint8_t day);
    uint32_t (*goal_threshold)(uint32_t goal);
    uint8_t (*goal_progress)(uint32_t goal);
    uint16_t (*bmr)();
    uint8_t (*resting_heart_rate)();
    // heart rate
    void (*hr_last_sample)(tQxGuiAppContext* context, tQxAppsHrSample* out);
    uint8_t (*hr_sample_zone)(const tQxAppsHrSample* sample);
    bool (*hr_custom_zones)();
    bool (*hr_available)();
    // hourly activity
    bool (*hourly_available)();
    bool (*hourly_cycle_scenario)();
    uint32_t (*hourly_hours_met)();
    uint32_t (*hourly_hour_state)(uint32_t hour);
    uint32_t (*hourly_steps_this_hour)();
    uint32_t (*hourly_step_goal)();
    // settings
    eQxStatus (*distance_unit)(void* buffer, uint32_t size, uint32_t* length);
    eQxStatus (*clock_type)(void* buffer, uint32_t size, uint32_t* length);
    eQxStatus (*first_day_of_week)(void* buffer, uint32_t size, uint32_t* length);
    eQxStatus (*user_config)(uint32_t id, void* buffer, uint32_t size, uint32_t* length);
};

// The record in use.
const tWgtTodaySource* Wgt_Today_Source();
// The system's calls.
const tWgtTodaySource* Wgt_Today_DefaultSource();
// Null brings the system's calls back; the record must outlive its use.
void Wgt_Today_SetSource(const tWgtTodaySource* source);
