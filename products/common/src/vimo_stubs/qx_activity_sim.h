#pragma once
// Simulated activity data and heart-rate zones. Each quantity of the day is either
// a value a test tool injected or one derived from the time of day and a
// simulated heart-rate pattern; active zone minutes accumulate from the simulated
// heart rate. Also the canned hourly-activity scenario and daily history.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The record the zone getter and setter exchange.
struct tQxHrZoneConfig {
    uint8_t zone1;  // bpm thresholds
    uint8_t zone2;
    uint8_t zone3;
    uint8_t flags;   // QX_HR_ZONE_FLAG_CUSTOM
    uint8_t max_hr;  // 0 in a record given to SetConfig keeps the current one
    uint8_t reserved;
};
static_assert(sizeof(tQxHrZoneConfig) == 6, "zone records are 6 bytes");
constexpr uint8_t QX_HR_ZONE_FLAG_CUSTOM = 0x01;

struct tQxHrZoneDefaults {
    uint8_t default1;
    uint8_t default2;
    uint8_t default3;
};

// Active zone minute kinds.
enum eQxAzmKind : uint32_t {
    kqx_azm_fat_burn = 0,
    kqx_azm_cardio = 1,
    kqx_azm_peak = 2,
    kqx_azm_total = 3,
};

struct tQxAzmRecord {
    uint16_t fat_burn;
    uint16_t cardio;
    uint16_t peak;
    uint16_t total;
};

constexpr uint32_t QX_ACTIVITY_HISTORY_DAYS = 14;
constexpr uint32_t QX_ACTIVITY_HISTORY_KINDS = 7;
constexpr uint32_t QX_HOURLY_ACTIVITY_HOURS = 14;
// Steps are derived as distance / this.
constexpr uint32_t QX_ACTIVITY_DISTANCE_PER_STEP = 800;

// Activity values: adjusted 0 gives today's local value, 1 the adjusted one. Every
// setter but the elevation ones marks the values injected; each recomputes its goal.
// The goals service recomputes a goal from the values (Qxsys_Goals_UpdateProgress,
// installed by Qxsys_Goals_Init); without it no goal is recomputed.
typedef void (*tQxActivityGoalHook)(uint32_t goal);
void Qxsys_ActivitySim_SetGoalHook(tQxActivityGoalHook hook);
// Forgets injected values, accumulated minutes and zones and the scenario: a
// fresh process's simulation, for tests (the goal hook stays).
void Qxsys_ActivitySim_ResetForTest();
eQxStatus Qxsys_ActivitySim_SetDistance(uint32_t distance);
eQxStatus Qxsys_ActivitySim_SetDistanceAdjusted(uint32_t distance);
uint32_t Qxsys_ActivitySim_GetDistance(uint8_t adjusted);
// Sets the local and the adjusted steps.
eQxStatus Qxsys_ActivitySim_SetSteps(uint32_t steps);
eQxStatus Qxsys_ActivitySim_SetStepsAdjusted(uint32_t steps);
uint32_t Qxsys_ActivitySim_GetSteps(uint8_t adjusted);
eQxStatus Qxsys_ActivitySim_SetCalories(uint16_t calories);
eQxStatus Qxsys_ActivitySim_SetCaloriesAdjusted(uint16_t calories);
uint16_t Qxsys_ActivitySim_GetCaloriesTotal(uint8_t adjusted);
eQxStatus Qxsys_ActivitySim_SetGoalCalories(uint16_t calories);
eQxStatus Qxsys_ActivitySim_SetGoalCaloriesAdjusted(uint16_t calories);
uint16_t Qxsys_ActivitySim_GetCalories(uint8_t adjusted);
// Tenths of the control server's unit.
eQxStatus Qxsys_ActivitySim_SetElevation(uint16_t elevation);
eQxStatus Qxsys_ActivitySim_SetElevationAdjusted(uint16_t elevation);
uint16_t Qxsys_ActivitySim_GetFloors(uint8_t adjusted);
eQxStatus Qxsys_ActivitySim_SetActiveMinutes(uint16_t minutes);
eQxStatus Qxsys_ActivitySim_SetActiveMinutesAdjusted(uint16_t minutes);
uint16_t Qxsys_ActivitySim_GetActiveMinutes(uint8_t adjusted);
// The derived active minutes, injected or not.
uint16_t Qxsys_ActivitySim_GetActiveMinutesBase();
// Advances and returns the derived distance that steps, calories and elevation
// follow while nothing is injected.
uint32_t Qxsys_ActivitySim_GetBaseDistance();
bool Qxsys_ActivitySim_IsInjected();
// The activity reference constant applications scale their displays by: 70.
uint32_t Qxsys_ActivitySim_GetReferenceValue();

// Active zone minutes. GetAzm runs UpdateAzm first while nothing is injected.
uint16_t Qxsys_ActivitySim_GetAzm(uint32_t kind, uint8_t adjusted);
eQxStatus Qxsys_ActivitySim_GetAzmAll(uint8_t adjusted, tQxAzmRecord* out);
// The total without the adjustment; the argument (which day) is not used.
uint16_t Qxsys_ActivitySim_GetAzmTotal(uint8_t day = 1);
eQxStatus Qxsys_ActivitySim_SetAzmZone(uint32_t zone, uint16_t minutes);
// The control server's name for SetAzmZone.
eQxStatus Qxsys_ActivitySim_SetAzmMinutes(uint32_t zone, uint16_t minutes);
eQxStatus Qxsys_ActivitySim_SetAzmAdjustedTotal(uint32_t kind, uint16_t minutes);
eQxStatus Qxsys_ActivitySim_AddAzmZone(uint32_t zone, uint16_t minutes);
// Credits active zone minutes for the time since the last run at the simulated
// heart rate; the control server runs it after every injected heart rate.
eQxStatus Qxsys_ActivitySim_UpdateAzm();
// The goals service brackets its changes with these; nothing to do here.
void Qxsys_ActivitySim_Lock();
void Qxsys_ActivitySim_Unlock();
// The goals service asks both before reading; the simulation is always ready.
bool Qxsys_ActivitySim_IsTodayValid();
bool Qxsys_ActivitySim_IsReady();

// Heart-rate zones.
// Clears the zone flags, sets the maximum heart rate to 220 - age and computes the
// default thresholds from the user profile.
void Qx_HeartRateZones_Init();
// Stores the record; without the custom bit the active thresholds are then the
// defaults. kqx_invalid_param for null.
eQxStatus Qx_HeartRateZones_SetConfig(const tQxHrZoneConfig* config);
eQxStatus Qx_HeartRateZones_GetConfig(tQxHrZoneConfig* out);
eQxStatus Qx_HeartRateZones_SetDefaults(const tQxHrZoneDefaults* defaults);
eQxStatus Qx_HeartRateZones_GetDefaults(tQxHrZoneDefaults* out);
bool Qx_HeartRateZones_IsCustom();
uint8_t Qx_HeartRateZones_GetMaxHeartRate();
// 0..3 on the active thresholds; custom zones end at 2.
uint8_t Qx_HeartRateZones_ZoneOf(uint8_t bpm);
// 0..3 on the default thresholds.
uint8_t Qx_HeartRateZones_DefaultZoneOf(uint8_t bpm);

// The heart-rate pattern: a ten-minute cycle from the local time, rising from 60
// to about 180 and back.
uint8_t Qx_HeartRateSim_GetDefault();
// Distance units per second at the pattern heart rate; 0 below 66 bpm.
uint32_t Qx_HeartRateSim_GetBurnRate();

// The canned hourly-activity scenario (0, 1 or 2).
// Whether hourly data exists: always on the desktop.
bool Qxsys_HourlyActivity_IsAvailable();
// Moves to the next scenario; true when it is now 2.
bool Qxsys_HourlyActivity_CycleSimScenario();
uint32_t Qxsys_HourlyActivity_GetHoursMet();
// 0 for an hour above 13.
uint32_t Qxsys_HourlyActivity_GetHourState(uint32_t hour);
uint32_t Qxsys_HourlyActivity_GetStepsThisHour();
uint32_t Qxsys_HourlyActivity_GetHourlyStepGoal();

// Fills min(count, 14) values, day i getting start + i x step of the kind;
// kqx_invalid_param for a null buffer, kind above 6 or count 0.
eQxStatus Qx_ActivitySim_GetDailyHistory(uint32_t kind, int32_t* values, uint32_t count);
// No minute records or series are simulated: nothing is filled.
eQxStatus Qx_ActivitySim_GetMinuteRecord(uint32_t minute, uint32_t kind, void* buffer, uint32_t length);
eQxStatus Qx_ActivitySim_GetSeries(uint32_t kind, void* buffer, uint32_t bytes);
