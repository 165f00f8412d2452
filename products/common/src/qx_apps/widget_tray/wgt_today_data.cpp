/*
 * Keeps one process-wide pointer to the record of calls the today tiles read through, starting at
 * a constant table of the system's own functions. A tile fetches the pointer and calls through it,
 * so a replacement record changes what it reads without touching its code. The pointer is atomic,
 * and the record behind it is neither copied nor owned here.
 */
#include "products/common/src/qx_apps/widget_tray/wgt_today_data.h"

#include <atomic>

#include "products/common/src/vimo_stubs/qx_activity_sim.h"
#include "products/common/src/vimo_stubs/qx_user_profile_sim.h"
#include "qx_private/qx_public_api/qxpub_activity.h"
#include "qx_private/qx_public_api/qxpub_apps.h"
#include "qx_private/qx_public_api/qxpub_user_config.h"
#include "qx_private/qx_system/qxsys_goals.h"

namespace {

uint8_t prv_resting() { return static_cast<uint8_t>(Qxpub_UserProfile_GetRestingHeartRate()); }

// The today model's cycle-status record is its cycle details.
eQxStatus prv_cycle_status(tQxTodayCycleDetails* out) { return Qxpub_Today_GetCycleDetails(out); }

// Filled by position, so the order must follow tWgtTodaySource exactly. Neighbours of the same
// signature, such as steps and distance, would swap without a compile error.
const tWgtTodaySource kSystem = {
    Qxpub_Today_GetSleepBasic,
    Qxpub_Today_GetFoodBasic,
    Qxpub_Today_GetWaterBasic,
    Qxpub_Today_GetExerciseBasic,
    Qxpub_Today_GetWeightBasic,
    Qxpub_Today_GetSummary,
    Qxpub_Today_GetCurrentCyclePhase,
    prv_cycle_status,
    Qxpub_Today_GetReadiness,
    Qxpub_Activity_GetSteps,
    Qxpub_Activity_GetDistance,
    Qxpub_Activity_GetCalories,
    Qxpub_Activity_GetElevation,
    Qxpub_Activity_GetActiveZoneMinutes,
    Qxpub_Goals_GetThreshold,
    Qxpub_Goals_GetProgress,
    Qxpub_UserProfile_GetBmr,
    prv_resting,
    Qxapps_Lib_HeartRateGetLastSample,
    Qxapps_Lib_HeartRateSampleZone,
    Qxapps_Lib_HeartRateHasCustomZones,
    Qxapps_Lib_HeartRateIsAvailable,
    Qxsys_HourlyActivity_IsAvailable,
    Qxsys_HourlyActivity_CycleSimScenario,
    Qxsys_HourlyActivity_GetHoursMet,
    Qxsys_HourlyActivity_GetHourState,
    Qxsys_HourlyActivity_GetStepsThisHour,
    Qxsys_HourlyActivity_GetHourlyStepGoal,
    Qxpub_UserConfig_DistanceUnitGet,
    Qxpub_UserConfig_ClockTypeGet,
    Qxpub_UserConfig_FirstDayOfWeekGet,
    Qxpub_UserConfig_Get,
};

// Set by tests on their own thread before the tray's thread reads it.
std::atomic<const tWgtTodaySource*> s_source{&kSystem};

}  // namespace

const tWgtTodaySource* Wgt_Today_Source() { return s_source.load(); }
const tWgtTodaySource* Wgt_Today_DefaultSource() { return &kSystem; }
// Storing the default for null means Wgt_Today_Source never returns null unless its callers can
// skip the check.
void Wgt_Today_SetSource(const tWgtTodaySource* source) { s_source = source != nullptr ? source : &kSystem; }
