#pragma once
// Daily goals and their progress.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// The goals, by index.
enum eQxGoalType : uint32_t {
    kqx_goal_step = 0,
    kqx_goal_calorie = 1,
    kqx_goal_distance = 2,
    kqx_goal_altitude = 3,
    kqx_goal_activeMin = 4,
    kqx_goal_activeZoneMinDaily = 5,
    kqx_goal_activeZoneMinWeekly = 6,
};

// Creates the "Goals" handle table and loads the goals.
eQxStatus Qxsys_Goals_Init();
// Recomputes one goal from the activity values after one of them changed and
// announces it when it is reached.
void Qxsys_Goals_UpdateProgress(uint32_t goal);
