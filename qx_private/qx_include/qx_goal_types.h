#pragma once
// The activity goals, by index: shared by the goals service and the activity
// source below it, which asks the service to recompute one of them.
#include <cstdint>

enum eQxGoalType : uint32_t {
    kqx_goal_step = 0,
    kqx_goal_calorie = 1,
    kqx_goal_distance = 2,
    kqx_goal_altitude = 3,
    kqx_goal_activeMin = 4,
    kqx_goal_activeZoneMinDaily = 5,
    kqx_goal_activeZoneMinWeekly = 6,
};
