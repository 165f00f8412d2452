#pragma once
// The activity port: today's activity totals and the goals of the public
// application interface, the minute and day histories, and the goal-event
// subscription of the application's queue. Every operation needs
// "access_activity" and gives false without it (or when the value cannot be
// read); values come back through a u32 out-argument.
#include <cstdint>

// A history record: -1 (all bits set) in a field means absent.
struct tQxActivityHistoryRecord {
    int32_t distance;  // metres
    int32_t calories;
    int32_t steps;
    int32_t elevation_gain;  // floors
    int32_t average_heart_rate;
    int32_t resting_heart_rate;
};

// The goal subscription in the port context.
struct tQxPlumoportActivityCtx {
    int32_t goals_handle;  // below 1: none
    uint32_t daily_mask;   // 6 bits
    uint32_t weekly_mask;  // 64 or 0
};

bool Qx_Plumoport_Activity_GetSteps(uint32_t* out, bool adjusted);
bool Qx_Plumoport_Activity_GetDistance(uint32_t* out, bool adjusted);
// A signed 16-bit value in the u32.
bool Qx_Plumoport_Activity_GetCalories(uint32_t* out, bool adjusted);
bool Qx_Plumoport_Activity_GetElevationGain(uint32_t* out, bool adjusted);
bool Qx_Plumoport_Activity_GetActiveMinutes(uint32_t* out, bool adjusted);
bool Qx_Plumoport_Activity_GetActiveZoneMinutes(uint32_t* out, bool adjusted);
bool Qx_Plumoport_Activity_GetWeekActiveZoneMinutes(uint32_t* out, bool adjusted);
bool Qx_Plumoport_Activity_GetFatBurnMinutes(uint32_t* out);
bool Qx_Plumoport_Activity_GetCardioMinutes(uint32_t* out);
bool Qx_Plumoport_Activity_GetPeakMinutes(uint32_t* out);

bool Qx_Plumoport_Goals_GetSteps(uint32_t* out);
bool Qx_Plumoport_Goals_GetDistance(uint32_t* out);
bool Qx_Plumoport_Goals_GetCalories(uint32_t* out);
bool Qx_Plumoport_Goals_GetElevationGain(uint32_t* out);
bool Qx_Plumoport_Goals_GetActiveMinutes(uint32_t* out);
bool Qx_Plumoport_Goals_GetActiveZoneMinutes(uint32_t* out);
bool Qx_Plumoport_Goals_GetWeekActiveZoneMinutes(uint32_t* out);
// Goal 0 to 5; another number fails.
bool Qx_Plumoport_Goals_GetPrimary(uint32_t* out);

uint32_t Qx_Plumoport_Activity_MinuteHistoryMax();
uint32_t Qx_Plumoport_Activity_DayHistoryMax();
// Record 0 is the newest.
bool Qx_Plumoport_Activity_ReadMinuteHistory(tQxActivityHistoryRecord* records, uint32_t count);
bool Qx_Plumoport_Activity_ReadDayHistory(tQxActivityHistoryRecord* records, uint32_t count);

void Qx_Plumoport_Goals_Subscribe(uint32_t daily_mask, bool weekly);
void Qx_Plumoport_Goals_Unsubscribe();
// A goal event's mask (kqx_msg_goals): "reachgoal" on goals and weekGoals.
void Qx_Plumoport_Goals_HandleEvent(uint32_t mask);
