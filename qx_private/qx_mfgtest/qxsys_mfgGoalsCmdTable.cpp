#include "qx_private/qx_mfgtest/qxsys_mfgGoalsCmdTable.h"

#include <cstdlib>

#include "qx_private/qx_system/qxsys_goals.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

static const char* const kGoalNames[QX_GOAL_COUNT] = {
    "kqx_goal_step",
    "kqx_goal_calorie",
    "kqx_goal_distance",
    "kqx_goal_altitude",
    "kqx_goal_activeMin",
    "kqx_goal_activeZoneMinDaily",
    "kqx_goal_activeZoneMinWeekly",
};
static const char* const kStateNames[] = {"kqx_goal_inactive", "kqx_goal_in_progress", "kqx_goal_reached",
                                          "kqx_goal_notified"};
static constexpr uint32_t QX_MFG_GOALS_LAST_STATE = kqx_goal_notified;

// The goal named by word 1; false after the INVALID GOAL record and FAIL 2.
static bool prv_goal(char** words, uint32_t* goal) {
    const long value = atol(words[1]);
    if (value < 0 || value >= static_cast<long>(QX_GOAL_COUNT)) {
        Qx_Mftest_Data(1, "INVALID GOAL", kqx_mftest_text, "Check qxpub_goals");
        Qx_Mftest_Fail(2);
        return false;
    }
    *goal = static_cast<uint32_t>(value);
    return true;
}

// Activation can be refused (goal 6 is weekly): only a goal that changed is saved.
eQxStatus Qx_MfgCmd_goals_act(int32_t count, char** words) {
    (void)count;
    uint32_t goal = 0;
    if (!prv_goal(words, &goal)) {
        return kqx_invalid_param;
    }
    const eQxStatus rc = Qxpub_Goals_Activate(goal);
    if (rc == kqx_ok) {
        Qxsys_Goals_SaveToFlash();
    }
    Qx_Mftest_Result(static_cast<int32_t>(rc));
    return rc;
}

eQxStatus Qx_MfgCmd_goals_get(int32_t count, char** words) {
    (void)count;
    uint32_t goal = 0;
    if (!prv_goal(words, &goal)) {
        return kqx_invalid_param;
    }
    Qx_Mftest_DataResult(0, 1, "Threshold", kqx_mftest_u32, Qxpub_Goals_GetThreshold(goal));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_goals_getState(int32_t count, char** words) {
    (void)count;
    uint32_t goal = 0;
    if (!prv_goal(words, &goal)) {
        return kqx_invalid_param;
    }
    const uint32_t state = Qxpub_Goals_GetState(goal);
    if (state > QX_MFG_GOALS_LAST_STATE) {
        Qx_Mftest_Data(1, "INVALID STATE", kqx_mftest_u32, state);
        Qx_Mftest_Fail(3);
        return kqx_error;
    }
    Qx_Mftest_DataResult(0, 1, "State", kqx_mftest_text, kStateNames[state]);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_goals_getProgress(int32_t count, char** words) {
    (void)count;
    uint32_t goal = 0;
    if (!prv_goal(words, &goal)) {
        return kqx_invalid_param;
    }
    Qx_Mftest_DataResult(0, 1, "Progress", kqx_mftest_u32, static_cast<uint32_t>(Qxpub_Goals_GetProgress(goal) & 0xFF));
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_goals_getPrimary(int32_t count, char** words) {
    (void)count;
    (void)words;
    const uint32_t primary = Qxpub_Goals_GetPrimary();
    if (primary >= QX_GOAL_COUNT) {
        Qx_Mftest_Data(1, "INVALID PrimaryGoal", kqx_mftest_u32, primary);
        Qx_Mftest_Fail(2);
        return kqx_error;
    }
    Qx_Mftest_DataResult(0, 1, "PrimaryGoal", kqx_mftest_text, kGoalNames[primary]);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_goals_set(int32_t count, char** words) {
    (void)count;
    uint32_t goal = 0;
    if (!prv_goal(words, &goal)) {
        return kqx_invalid_param;
    }
    tQxGoalsRecord record = {};
    record.goals[goal].threshold = static_cast<uint32_t>(strtoul(words[2], nullptr, 10));
    record.goals[goal].active = Qxpub_Goals_GetState(goal);
    Qxpub_Goals_Set(&record, 1u << goal);
    Qxsys_Goals_SaveToFlash();
    Qx_Mftest_Pass();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_goals_update(int32_t count, char** words) {
    (void)count;
    (void)words;
    Qxsys_Goals_CheckAll();
    Qx_Mftest_Pass();
    return kqx_ok;
}

const tQxMftestCmd qxsys_mfgGoalsCmdTable[QX_MFG_GOALS_ROW_COUNT + 1] = {
    {"act", "Activate a goal <goal>", Qx_MfgCmd_goals_act, 0x22},
    {"get", "Get a goal value <goal>", Qx_MfgCmd_goals_get, 0x22},
    {"getState", "Get a goal state <goal>", Qx_MfgCmd_goals_getState, 0x22},
    {"getProgress", "Get a goal progress <goal>", Qx_MfgCmd_goals_getProgress, 0x22},
    {"getPrimary", "Get the primary goal", Qx_MfgCmd_goals_getPrimary, 0x01},
    {"set", "Set a goal value <goal> <value>", Qx_MfgCmd_goals_set, 0x33},
    {"update", "Update goals status - may trigger celebration", Qx_MfgCmd_goals_update, 0x01},
    {nullptr, nullptr, nullptr, 0},
};
