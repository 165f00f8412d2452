#pragma once
// The console's "goals" menu: read and set the daily goals. Console thread only.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"

constexpr uint32_t QX_MFG_GOALS_ROW_COUNT = 7;

extern const tQxMftestCmd qxsys_mfgGoalsCmdTable[QX_MFG_GOALS_ROW_COUNT + 1];

eQxStatus Qx_MfgCmd_goals_act(int32_t count, char** words);
eQxStatus Qx_MfgCmd_goals_get(int32_t count, char** words);
eQxStatus Qx_MfgCmd_goals_getState(int32_t count, char** words);
eQxStatus Qx_MfgCmd_goals_getProgress(int32_t count, char** words);
eQxStatus Qx_MfgCmd_goals_getPrimary(int32_t count, char** words);
eQxStatus Qx_MfgCmd_goals_set(int32_t count, char** words);
eQxStatus Qx_MfgCmd_goals_update(int32_t count, char** words);
